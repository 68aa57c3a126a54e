#pragma once

// The popup menus of the table windows: a grid's header (sort and filter of the column under
// the mouse), its rows (the commands the window offers for the row, then copy and filter), and
// a window's caption.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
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

    // The main window's commands by name; without it the rows menu offers copy and filter only.
    std::function<QAction*(const QString& name)> FindAction;

private:
    QMenu* Fresh();
    // The commands the window's table offers (a group as the item it would run), those the
    // selection enables, in the table's order; false when there was none.
    bool AddRowActions(QMenu& menu, const TTableWindow& window);
    TSheets& sheets_;
    QMenu* menu_ = nullptr;
};
