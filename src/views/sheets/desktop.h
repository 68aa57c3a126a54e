#pragma once

// The main window's toolbars as the user placed them: which dock, row and position, shown or
// not. The layout file keeps them; applying puts the registered toolbars there.

#include <QString>

#include <vector>

class QMainWindow;
class QToolBar;

struct TBar {
    QString Name;
    bool Visible = true;
    int DockRow = 0;
    int DockPos = 0;
    QString CurrentDock = QStringLiteral("dkTop");
};

class TDesktop {
public:
    enum TBarsMode { bmClosed, bmLoading, bmApplied };

    // The window whose tool bar areas are the docks "dkTop", "dkBottom", "dkLeft", "dkRight".
    void SetMainWindow(QMainWindow* window) { window_ = window; }
    // Toolbars are known by their object names.
    void RegisterToolbar(QToolBar* toolbar);
    void UnregisterAll() { toolbars_.clear(); }
    QToolBar* FindToolbar(const QString& name) const;

    const std::vector<TBar>& Bars() const { return bars_; }
    TBarsMode Mode() const { return mode_; }
    // Bars change only between BeginLoad and Apply, or once applied.
    void BeginLoad();
    // Updates (or adds) the bar of that name; false when the bars are closed for edits.
    bool SetBar(const TBar& bar);
    // Puts every registered toolbar where its bar says.
    void Apply();
    // Reads the toolbars' places back into the bars (before saving).
    void ReadBack();
    // Hides every registered toolbar but the main menu and the status bar.
    void HideToolbars();
    // The default places and the small pictures.
    void ResetBars();

    bool LargeIcons = false;

    static bool IsDockName(const QString& name);

private:
    QMainWindow* window_ = nullptr;
    std::vector<QToolBar*> toolbars_;
    std::vector<TBar> bars_;
    TBarsMode mode_ = bmClosed;
};
