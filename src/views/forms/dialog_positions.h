#pragma once

// Where each dialog was last, and the main window's place: kept by name, saved with the user's
// layout.

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

struct TDialogItem {
    QString Name;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A top-level window's place: its bounds in the normal state (the frame left out), whether it was
// maximised, and the name of the screen it was on.
struct TWindowPlace {
    QRect Normal;
    bool Maximized = false;
    QString Screen;
    bool operator==(const TWindowPlace&) const = default;
};

class TDialogs {
public:
    // Remembers a dialog's place when it closes.
    void Store(const QString& name, const QRect& rect);
    // The place a dialog had; none when it has never been stored.
    std::optional<QRect> Find(const QString& name) const;
    const std::vector<TDialogItem>& Items() const { return items_; }
    // Replaces every entry (loading the layout); entries without a name or with a negative size
    // are dropped.
    void Assign(std::vector<TDialogItem> items);
    void Clear() { items_.clear(); }
    // A rectangle moved (never resized) to lie inside the desktop as far as it can: moved left
    // when it passes the right edge, then right to the left edge; likewise vertically.
    static QRect KeptInside(const QRect& rect, const QRect& desktop);
    // A rectangle made no larger than the area, then kept inside it.
    static QRect FittedInside(const QRect& rect, const QRect& area);

    // The main window's place; none until it has been saved.
    std::optional<TWindowPlace> MainWindow;

private:
    std::vector<TDialogItem> items_;
};
