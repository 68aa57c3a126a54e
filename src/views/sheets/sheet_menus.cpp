/*
 * Builds the popup menus of table windows: a grid header's sort and filter menu, a grid's rows
 * menu, and the caption menu the pager shows. Bind connects a grid's and its header's context-menu
 * requests to HeaderMenu and RowsMenu and pops the result at the mouse. HeaderMenu, RowsMenu and
 * WindowMenu build through Fresh, which holds one menu at a time and replaces it on the next
 * request. The actions work through the grid's popup column or through TSheets, so the stored
 * window flags and the pager stay in step. FindAction, when set, lends the main window's own
 * commands to the rows menu.
 */
#include "views/sheets/sheet_menus.h"

#include "core/translator.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/grid/grid_filters.h"
#include "views/grid/grid_view.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QHeaderView>
#include <QMenu>

namespace {

// Looks the key up in the "SheetMenus" context, with the English text as fallback.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("SheetMenus"), QString::fromLatin1(key), QString::fromUtf8(english));
}

}  // namespace

// Parented to the sheets object, so Qt deletes it with it, and sheets_ stays valid for its whole
// life.
TSheetMenus::TSheetMenus(TSheets& sheets) : QObject(&sheets), sheets_(sheets) {}

// Menus from Fresh have no parent, so the last one is deleted here.
TSheetMenus::~TSheetMenus() { delete menu_; }

// A pointer returned earlier is only good until the next call, because that call schedules it for
// deletion.
QMenu* TSheetMenus::Fresh() {
    // The menu shown before may still be closing: it goes with the next pass of the event loop.
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu();
    return menu_;
}

// A window without a pager item has no grid, and nothing is bound. The grid is the context of both
// connections, so they end with it. Header positions are mapped from the header. Grid positions
// are mapped from the viewport, because a scroll area reports its context-menu position in
// viewport coordinates.
void TSheetMenus::Bind(TTableWindow& window) {
    TRavoGridView* grid = TSheets::GridOf(&window);
    if (!grid) return;
    TTableWindow* target = &window;
    QHeaderView* header = grid->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, grid, [this, target, header](const QPoint& pos) {
        HeaderMenu(*target, header->logicalIndexAt(pos))->popup(header->mapToGlobal(pos));
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, grid, [this, target, grid](const QPoint& pos) {
        RowsMenu(*target, grid->columnAt(pos.x()))->popup(grid->viewport()->mapToGlobal(pos));
    });
}

// A click past the last section gives column -1, so every entry is disabled. The popup column is
// set first, because the grid's popup commands act on it. Sorting needs a clickable column.
// "Column Filter" needs a filter for the column. Turning it off needs that filter to be active.
QMenu* TSheetMenus::HeaderMenu(TTableWindow& window, int column) {
    QMenu* menu = Fresh();
    TRavoGridView* grid = TSheets::GridOf(&window);
    if (!grid) return menu;
    grid->SetPopupColumn(column);
    const bool known = column >= 0 && column < grid->ColumnCount();
    const bool sortable = known && grid->Column(column).AllowClick;
    const TRavoGridFilter* filter = known ? grid->Filters().FindByColumn(column) : nullptr;
    menu->addAction(Text("SortAscending", "Sort Ascending"), grid, [grid] { grid->SetPopupSort(1); })
        ->setEnabled(sortable);
    menu->addAction(Text("SortDescending", "Sort Descending"), grid, [grid] { grid->SetPopupSort(2); })
        ->setEnabled(sortable);
    menu->addAction(Text("NoSort", "Do not Sort"), grid, [grid] { grid->SetPopupSort(0); })->setEnabled(sortable);
    menu->addSeparator();
    menu->addAction(Text("ColumnFilter", "Column Filter..."), grid, [grid] { grid->ClickPopupFilter(); })
        ->setEnabled(filter != nullptr);
    menu->addAction(Text("FilterOff", "Turn off column filter"), grid, [grid] { grid->ClearPopupFilter(); })
        ->setEnabled(filter && filter->Active());
    menu->addSeparator();
    QAction* fit = menu->addAction(Text("FitWidth", "Fit Columns to Width"));
    fit->setCheckable(true);
    fit->setChecked(window.FitWidth);
    TTableWindow* target = &window;
    // The toggle goes through the sheets object, so the window's stored FitWidth and the grid
    // change together.
    connect(fit, &QAction::toggled, grid, [this, target](bool on) { sheets_.SetFitWidth(target, on); });
    return menu;
}

// Names come in the table's RelatedActions order. Hidden, disabled, unknown or already-added
// actions are skipped.
bool TSheetMenus::AddRowActions(QMenu& menu, const TTableWindow& window) {
    const TTrdTable* table = window.Table();
    if (!FindAction || !table) return false;
    const auto resolve = [this](const QString& name) -> QAction* {
        QAction* a = FindAction(name);
        // A group shows as the item it would run, with that item's key.
        if (a && !a->property("items").toStringList().isEmpty()) a = GroupItem(*a, FindAction);
        return a;
    };
    // Copied, so prepending the order entry leaves the table's list unchanged.
    QStringList names = table->RelatedActions;
    // The order from the row (F2) for rows that name a security, where the window offers no entry
    // of its own.
    if (!table->IsBook() && !names.contains(QStringLiteral("EnterGroup")) &&
        table->Fields().FieldByName(QStringLiteral("SECCODE")))
        names.prepend(QStringLiteral("OrderFromMenu"));
    QList<QAction*> added;
    bool separator = false;
    // A "-" only sets a pending separator, and only once something was added. The separator is
    // written before the next action added, so leading, trailing and repeated separators never
    // appear. Example: "-", A, "-", "-", B, "-" gives A, separator, B.
    for (const QString& name : names) {
        if (name == QLatin1String("-")) {
            separator = !added.isEmpty();
            continue;
        }
        QAction* a = resolve(name);
        if (!a || !a->isVisible() || !a->isEnabled() || added.contains(a)) continue;
        if (separator) menu.addSeparator();
        separator = false;
        menu.addAction(a);
        added << a;
        // A matching default action becomes the menu's default entry.
        if (!table->DefaultAction.isEmpty() && name == table->DefaultAction) menu.setDefaultAction(a);
    }
    return !added.isEmpty();
}

// The separator after the row commands is added only when some were added. Without FindAction or
// its commands, the table's own copies are used: Copy needs a current row, and Copy Table needs at
// least one record.
QMenu* TSheetMenus::RowsMenu(TTableWindow& window, int column) {
    QMenu* menu = Fresh();
    TRavoGridView* grid = TSheets::GridOf(&window);
    if (!grid || !window.Table()) return menu;
    // The commands act on the active window: the one clicked becomes it (its row is already the
    // clicked one).
    if (sheets_.ActiveWindow() != &window) sheets_.ActivateWindow(&window, true);
    grid->SetPopupColumn(column);
    TTrdTable* table = window.Table();
    if (AddRowActions(*menu, window)) menu->addSeparator();
    // The main window's copy commands where there are some (their keys shown), else the table's.
    QAction* copyCell = FindAction ? FindAction(QStringLiteral("CopyCell")) : nullptr;
    QAction* copyTable = FindAction ? FindAction(QStringLiteral("ExportToClipboard")) : nullptr;
    if (copyCell)
        menu->addAction(copyCell);
    else
        menu->addAction(Text("CopyCell", "Copy"), grid, [table] { table->CopyCell(); })
            ->setEnabled(table->CurrentRow >= 0);
    if (copyTable)
        menu->addAction(copyTable);
    else
        menu->addAction(Text("CopyTable", "Copy Table"), grid, [table] { table->CopyTable(); })
            ->setEnabled(table->GetRecordCount() > 0);
    // As in the header menu, the filter entry works only for a known column with an active filter.
    const TRavoGridFilter* filter =
        column >= 0 && column < grid->ColumnCount() ? grid->Filters().FindByColumn(column) : nullptr;
    menu->addSeparator();
    menu->addAction(Text("FilterOff", "Turn off column filter"), grid, [grid] { grid->ClearPopupFilter(); })
        ->setEnabled(filter && filter->Active());
    return menu;
}

QMenu* TSheetMenus::WindowMenu(TTableWindow& window) {
    QMenu* menu = Fresh();
    FillWindowMenu(*menu, window);
    return menu;
}

// Cleared first, because the pager's caption menu is the same object, refilled each time it shows.
// The menu is the context of every action's connection. Both caption entries are checkable, and
// exactly one of them is checked from LeftAlign on each fill. "Move to Sheet" lists every sheet
// except the window's own by caption, and is disabled when there is no other sheet.
void TSheetMenus::FillWindowMenu(QMenu& into, TTableWindow& window) {
    QMenu* menu = &into;
    menu->clear();
    TTableWindow* target = &window;
    TSheets* sheets = &sheets_;
    QAction* top = menu->addAction(Text("CaptionTop", "Caption at the Top"), menu,
                                   [sheets, target] { sheets->SetCaptionLeft(target, false); });
    QAction* left = menu->addAction(Text("CaptionLeft", "Caption at the Left"), menu,
                                    [sheets, target] { sheets->SetCaptionLeft(target, true); });
    top->setCheckable(true);
    left->setCheckable(true);
    top->setChecked(!window.LeftAlign);
    left->setChecked(window.LeftAlign);
    menu->addSeparator();
    menu->addAction(Text("CopyWindow", "Copy Window"), menu, [sheets, target] { sheets->CopyWindow(target); });
    QMenu* move = menu->addMenu(Text("MoveToSheet", "Move to Sheet"));
    TSheetList& list = sheets_.List();
    TSheetItem* own = list.SheetOf(&window);
    for (int i = 0; i < list.Count(); ++i) {
        TSheetItem* sheet = list.At(i);
        if (sheet == own) continue;
        move->addAction(sheet->Caption(), menu, [sheets, target, sheet] { sheets->MoveWindowToSheet(target, sheet); });
    }
    move->setEnabled(!move->isEmpty());
    menu->addSeparator();
    menu->addAction(Text("CloseWindow", "Close Window"), menu, [sheets, target] { sheets->CloseWindow(target); });
}
