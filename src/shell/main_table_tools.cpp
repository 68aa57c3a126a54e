// The main window's table tools: find, the column filters and the window's properties.

#include "shell/main_actions.h"

#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/grid/grid_view.h"
#include "views/search/search_dialog.h"
#include "views/sheets/browse_setup_dialog.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QWidget>

void TMainActions::BindTableTools() {
    TSheets* sheets = &sheets_;
    QWidget* owner = qobject_cast<QWidget*>(parent());
    const auto search = [sheets, owner](const QString& text) {
        ShowSearch(text, nullptr, owner, [sheets] { return sheets->ActiveWindow(); });
    };
    Bind("TableFind", [search] { search(QString()); });
    // A character typed in a grid starts the search with it.
    sheets_.OnSearchTyped = [this, search](TTableWindow*, const QString& text) {
        if (QAction* find = Find(QStringLiteral("TableFind")); find && find->isEnabled()) search(text);
    };

    const auto setup = [sheets, owner](int page) {
        ExecuteBrowseSetup(sheets->ActiveWindow(), page, owner, [sheets](TTableWindow& w) { sheets->ApplyLook(w); });
    };
    Bind("SetupStyles", [setup] { setup(0); });
    Bind("EditColumns", [setup] { setup(1); });

    Bind("FilterColumn", [sheets] {
        TTableWindow* window = sheets->ActiveWindow();
        TRavoGridView* grid = TSheets::GridOf(window);
        if (!grid || !window->Table() || window->CurrentColumn < 0 ||
            window->CurrentColumn >= window->Table()->Fields().Count())
            return;
        const int column = grid->ColumnIndexByName(window->Table()->Fields().Field(window->CurrentColumn)->Name);
        if (column < 0) return;
        grid->SetPopupColumn(column);
        grid->ClickPopupFilter();
    });
    // Both turn every filter of the window off; "Filter Active" is ticked while one is on.
    const auto clear = [sheets] {
        if (TRavoGridView* grid = TSheets::GridOf(sheets->ActiveWindow())) grid->ClearFilters();
    };
    Bind("FilterClear", clear);
    if (QAction* active = Find(QStringLiteral("FilterActive"))) active->setCheckable(true);
    Bind("FilterActive", clear);
}
