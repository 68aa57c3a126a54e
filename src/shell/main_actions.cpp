/*
 * Creates one QAction per action-catalogue entry and connects each to what it does. Browse entries
 * open or activate a table window, using parameters from the active window's current row. Execute
 * entries send a transaction through Transactions, or pass the name to OnExecute when that is set.
 * Group entries trigger one of their items, picked at the moment of the press. Sheet commands,
 * table tools and a few special actions are then bound by name. The work inside the handlers runs
 * under Guarded with a caption naming the action, and Retranslate re-reads every caption.
 */
#include "shell/main_actions.h"

#include "core/guard.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "net/alert_monitor.h"
#include "shell/action_catalogue.h"
#include "shell/action_looks.h"
#include "shell/packet_store.h"
#include "tables/param_set.h"
#include "tables/param_sets.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "trading/transactions.h"
#include "views/grid/grid_view.h"
#include "views/pager/mdi_page.h"
#include "views/pager/mdi_pager.h"
#include "views/sheets/go_to_window_dialog.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QWidget>

namespace {

// The caption is looked up under "Main" with the entry's name plus ".Caption", with the
// catalogue's own caption as the default text.
QString CaptionOf(const TActionEntry& entry) {
    return GetText(QStringLiteral("Main"), QString::fromLatin1(entry.Name) + QStringLiteral(".Caption"),
                   QString::fromUtf8(entry.Caption));
}

}  // namespace

TMainActions::TMainActions(QWidget* owner, TSheets& sheets) : QObject(owner), sheets_(sheets) {
    // The actions are made in catalogue order, so Find returns the first action with a given name.
    for (const TActionEntry& entry : ActionCatalogue()) list_.push_back(Make(entry, owner));
    BindSheetCommands();
    BindTableTools();
    Bind("UsTerminate", [this] { UsTerminateExecute(); });
    Bind("UsCorrection", [this] { UsCorrectionExecute(); });
    // Both actions share one handler; SaveAllToPacket passes all as true, SaveToPacket as false.
    for (const bool all : {false, true})
        Bind(all ? "SaveAllToPacket" : "SaveToPacket", [this, all, owner] {
            Guarded(QStringLiteral("SaveToPacket error"),
                    [&] { SaveRowsToPacket(sheets_.ActiveWindow(), all, owner); });
        });
}

void TMainActions::UsTerminateExecute() { UsTradeDealExecute(QStringLiteral("UsTerminate"), true); }

void TMainActions::UsCorrectionExecute() { UsTradeDealExecute(QStringLiteral("UsCorrection"), false); }

void TMainActions::UsTradeDealExecute(const QString& name, bool terminate) {
    Guarded(QStringLiteral("UsTradeDealExecute error"), [&] {
        TTableWindow* current = sheets_.ActiveWindow();
        TTrdTable* table = current ? current->Table() : nullptr;
        // Acts only in a USTRADES window, with Transactions present and the current row reachable;
        // otherwise it returns without a message.
        if (!Transactions || !table || current->Code() != QLatin1String("USTRADES") || !table->MoveToCurrent()) return;
        const TActionEntry* entry = FindActionEntry(name.toLatin1().constData());
        std::unique_ptr<TBaseParamSet> set = NewParamSet(TParamSetKind::Negdeal);
        if (!entry || !set) return;
        set->Init();
        table->FillParams(ActionParamsOf(*entry), set.get(), 0);
        // terminate is true for UsTerminate and false for UsCorrection.
        Transactions->UsTradeDeal(*set, terminate);
    });
}

QAction* TMainActions::Make(const TActionEntry& entry, QWidget* owner) {
    auto* action = new QAction(owner);
    const QString name = QString::fromLatin1(entry.Name);
    action->setObjectName(name);
    action->setProperty("category", QString::fromLatin1(entry.Category));
    action->setText(CaptionOf(entry));
    // An empty shortcut string means no shortcut; WindowShortcut makes the key work only within
    // the owner's window.
    if (*entry.Shortcut) {
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.Shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The lambdas keep a pointer to the catalogue entry, so the entry has to outlive the action.
    const TActionEntry* s = &entry;
    switch (entry.Kind) {
    case TActionKind::Browse:
        connect(action, &QAction::triggered, this, [this, s] {
            // A Browse entry without a table code runs as Execute.
            if (*s->Table)
                Browse(*s);
            else
                Execute(*s);
        });
        break;
    case TActionKind::Execute: connect(action, &QAction::triggered, this, [this, s] { Execute(*s); }); break;
    case TActionKind::Group:
        // The item names are split at commas with empty parts skipped, so "A,,B" gives A and B.
        action->setProperty("items", QString::fromLatin1(entry.Items).split(QLatin1Char(','), Qt::SkipEmptyParts));
        // The item is picked when the button is pressed: the one the selection enables now.
        connect(action, &QAction::triggered, this, [this, action] {
            QAction* item = GroupItem(*action, [this](const QString& name) { return Find(name); });
            // Only an item that is enabled and visible is triggered; otherwise the press does
            // nothing.
            if (item && item->isEnabled() && item->isVisible()) item->trigger();
        });
        break;
    default: break;
    }
    // Every action that is not Simple is marked "bound"; the switch connects no handler for Simple
    // actions.
    if (entry.Kind != TActionKind::Simple) action->setProperty("bound", true);
    DressAction(*action, ActionImageIndex(entry.Name));
    return action;
}

void TMainActions::Retranslate() {
    for (const TActionEntry& entry : ActionCatalogue())
        if (QAction* a = Find(QString::fromLatin1(entry.Name))) a->setText(CaptionOf(entry));
}

QAction* TMainActions::Find(const QString& name) const {
    for (QAction* a : list_)
        if (a->objectName() == name) return a;
    return nullptr;
}

TTableWindow* TMainActions::Browse(const TActionEntry& entry) {
    TTableWindow* shown = nullptr;
    Guarded(QStringLiteral("BrowseTableExecute error"), [&] {
        // Without an active sheet or a broker nothing opens, and null is returned.
        if (!sheets_.List().Active() || !TrdTablesBroker) return;
        const QString code = QString::fromLatin1(entry.Table);
        std::unique_ptr<TBaseParamSet> params = TrdTablesBroker->MakeTableParamSet(code);
        TTableWindow* current = sheets_.ActiveWindow();
        // Parameters from the current row are filled only when the entry lists parameters and the
        // active window has a table.
        if (params && *entry.Params && current && current->Table())
            current->Table()->FillParams(ActionParamsOf(entry), params.get(), 0);
        // A window already open with the same code and parameters is activated instead of a second
        // one being opened.
        if (TTableWindow* open = sheets_.List().FindWindow(code, params.get())) {
            sheets_.ActivateWindow(open, true);
            shown = open;
            return;
        }
        shown = sheets_.OpenWindow(code, params.get());
    });
    return shown;
}

void TMainActions::Execute(const TActionEntry& entry) {
    const QString name = QString::fromLatin1(entry.Name);
    // When OnExecute is set it takes over every Execute action, and nothing below runs.
    if (OnExecute) {
        OnExecute(name, sheets_.ActiveWindow());
        return;
    }
    if (!Transactions) {
        QAction* action = Find(name);
        // The mnemonic marks are removed, so "&Buy" is named as "Buy".
        const QString caption = action ? action->text().remove(QLatin1Char('&')) : name;
        ShowMessage(TMessageKind::Information,
                    GetText(QStringLiteral("Main"), QStringLiteral("TransactionNotYet"),
                            QStringLiteral("\"%s\" can not be sent from this version of the terminal yet."))
                        .replace(QLatin1String("%s"), caption));
        return;
    }
    // Quiet while the alert monitor already tells of the lost connection.
    const TShowError show =
        AlertMonitor && (AlertMonitor->Fired() || AlertMonitor->FailureCount() > 0) ? TShowError::No : TShowError::Box;
    Guarded(
        QStringLiteral("TransactionActionExecute error"),
        [&] {
            TTableWindow* current = sheets_.ActiveWindow();
            TTrdTable* table = current ? current->Table() : nullptr;
            // The row the user chose, as it is now: painting leaves the record pointer anywhere.
            QStringList tags;
            // Tags are read only when the current row can be reached; otherwise they stay empty
            // and repoRow is false.
            if (table && table->MoveToCurrent()) table->FillContext(tags);
            const bool repoRow = tags.contains(QStringLiteral("RepoQuotes"));
            TTrdTable::TRowAction row;
            // A row's refusal stops the action with an information message before any parameter
            // set is made.
            if (table && table->CurrentRow >= 0) row = table->DescribeRowAction(name);
            if (!row.Refusal.isEmpty()) {
                ShowMessage(TMessageKind::Information, row.Refusal);
                return;
            }
            // repoRow is passed both here and to Execute.
            std::unique_ptr<TBaseParamSet> set = Transactions->CreateParamSet(name, repoRow);
            TActionParams params = ActionParamsOf(entry);
            if (table) table->AddRowParams(name, params);
            // The set is filled and prepared only when there is a set, a table and at least one
            // parameter; otherwise it is passed on as created.
            if (set && !params.empty() && table) {
                table->FillParams(params, set.get(), 0);
                set->Prepare();
            }
            // The question names what the action takes from the row.
            if (set && !row.Verb.isEmpty()) set->ConfirmVerb = row.Verb;
            Transactions->Execute(name, set.get(), repoRow);
        },
        show);
}

void TMainActions::BindSheetCommands() {
    TSheets* sheets = &sheets_;
    TSheetList* list = &sheets_.List();
    Bind("NewSheet", [sheets] { sheets->NewSheet(QString(), -1); });
    Bind("NextSheet", [list] { list->Next(); });
    Bind("PrevSheet", [list] { list->Prev(); });
    Bind("FirstSheet", [list] { list->First(); });
    Bind("LastSheet", [list] { list->Last(); });
    Bind("BackSheet", [list] { list->Back(); });
    Bind("SetupSheets", [sheets] { sheets->ExecuteSetup(); });
    Bind("CopyWindow", [sheets] { sheets->CopyWindow(sheets->ActiveWindow()); });
    Bind("CloseWindow", [sheets] { sheets->CloseWindow(sheets->ActiveWindow()); });
    Bind("WindowHeaderTop", [sheets] { sheets->SetCaptionLeft(sheets->ActiveWindow(), false); });
    Bind("WindowHeaderLeft", [sheets] { sheets->SetCaptionLeft(sheets->ActiveWindow(), true); });
    Bind("ColumnsFitAll", [sheets] {
        // Each press toggles fitting the columns to the window's width.
        if (TTableWindow* w = sheets->ActiveWindow()) sheets->SetFitWidth(w, !w->FitWidth);
    });
    Bind("TileWindows", [sheets] {
        if (sheets->Pager() && sheets->Pager()->ActivePage())
            sheets->Pager()->ActivePage()->ArrangeWindows(TArrangeMode::Tile);
    });
    Bind("CascadeWindows", [sheets] {
        if (sheets->Pager() && sheets->Pager()->ActivePage())
            sheets->Pager()->ActivePage()->ArrangeWindows(TArrangeMode::Cascade);
    });
    Bind("GoToWindow", [sheets, list] {
        // Only an accepted dialog with a chosen window activates anything.
        TdlgGoToWindow dialog(sheets->Pager() ? sheets->Pager()->window() : nullptr, *list);
        if (dialog.exec() == QDialog::Accepted && dialog.Chosen()) sheets->ActivateWindow(dialog.Chosen(), true);
    });
    Bind("CopyCell", [sheets] {
        if (TTableWindow* w = sheets->ActiveWindow(); w && w->Table()) w->Table()->CopyCell();
    });
    Bind("ExportToClipboard", [sheets] {
        if (TTableWindow* w = sheets->ActiveWindow(); w && w->Table()) w->Table()->CopyTable();
    });
    // The direction is 1 for ascending, 2 for descending and 0 for none, as the bindings below
    // pass it; with no grid in the active window nothing happens.
    const auto sort = [sheets](int direction) {
        if (TRavoGridView* grid = TSheets::GridOf(sheets->ActiveWindow())) grid->SetPopupSort(direction);
    };
    Bind("SortAscending", [sort] { sort(1); });
    Bind("SortDesceding", [sort] { sort(2); });
    Bind("SortNothing", [sort] { sort(0); });
    Bind("HeaderColumnFilter", [sheets] {
        // As with sorting, nothing happens when the active window has no grid.
        if (TRavoGridView* grid = TSheets::GridOf(sheets->ActiveWindow())) grid->ClickPopupFilter();
    });
}
