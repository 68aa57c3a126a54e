#pragma once

// The popup menus of the table windows: a grid's header (sort and filter of the column under
// the mouse), its rows, and a window's caption.

#include <QObject>

class QMenu;
class QPoint;
class TRavoGridView;
class TSheets;
class TTableWindow;

class TSheetMenus : public QObject {
    Q_OBJECT
public:
    explicit TSheetMenus(TSheets& sheets);
    ~TSheetMenus() override;

    // Gives a window's grid its header and row menus.
    void Bind(TTableWindow& window);
    // The menus, filled for a window and a column (tests trigger their actions).
    QMenu* HeaderMenu(TTableWindow& window, int column);
    QMenu* RowsMenu(TTableWindow& window, int column);
    QMenu* WindowMenu(TTableWindow& window);
    // The caption menu the pager shows, filled for the window it belongs to.
    void FillWindowMenu(QMenu& menu, TTableWindow& window);

private:
    QMenu* Fresh();
    TSheets& sheets_;
    QMenu* menu_ = nullptr;
};
