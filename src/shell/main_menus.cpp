// The main window's menu bar and the Move to Sheet submenu.

#include "shell/main_window.h"

#include "core/translator.h"
#include "shell/main_actions.h"
#include "views/images/image_lists.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Looks the caption up in the "Main" section under the key plus ".Caption", for example
// "SessionMenu.Caption", and hands GetText the English text as its third argument.
QString MainText(const char* key, const char* english) {
    return GetText(QStringLiteral("Main"), QString::fromLatin1(key) + QStringLiteral(".Caption"),
                   QString::fromUtf8(english));
}

}  // namespace

// Adds a menu-bar menu with the translated caption and the object name `name`. In these lists an
// empty string is a separator, unlike the "-" of the item tables. A name that Action cannot
// resolve is skipped, so it leaves no gap and no placeholder.
QMenu* TfrmMain::AddMenu(const char* name, const char* caption, std::initializer_list<const char*> actions) {
    QMenu* menu = menuBar()->addMenu(MainText(name, caption));
    menu->setObjectName(QString::fromLatin1(name));
    for (const char* a : actions) {
        if (!*a) {
            menu->addSeparator();
        } else if (QAction* action = Action(a)) {
            menu->addAction(action);
        }
    }
    return menu;
}

// Builds the menu bar from left to right: Session, View, Actions, Tables, Tools, Data, Window,
// Help. Actions and Tables start empty and are filled by hand because they hold submenus.
void TfrmMain::BuildMenus() {
    AddMenu("SessionMenu", "&Session",
            {"Connect", "ChangePwd", "TransLog", "LastResults", "ServerInfo", "", "Disconnect", "", "Quit"});
    AddMenu(
        "ViewMenu", "&View",
        {"NewSheet", "NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet", "", "LargeIcons", "FullScreen"});
    QMenu* actions = AddMenu("ActionMenu", "&Actions", {});
    // The menu object keeps the name "ActionMenu", while its menu-bar entry, a separate QAction,
    // is named "TraderActionsMenu".
    actions->menuAction()->setObjectName(QStringLiteral("TraderActionsMenu"));
    // Adds a submenu named after its placeholder action. Its caption is the placeholder's text as
    // read now, or the raw name when no such action exists. Items follow AddMenu's rule that an
    // empty string is a separator.
    const auto sub = [this](QMenu* into, const char* placeholder, std::initializer_list<const char*> items) {
        QAction* holder = Action(placeholder);
        QMenu* menu = into->addMenu(holder ? holder->text() : QString::fromLatin1(placeholder));
        for (const char* a : items) {
            if (!*a)
                menu->addSeparator();
            else if (QAction* action = Action(a))
                menu->addAction(action);
        }
        // The placeholder's visibility (the user's rights) is the submenu's.
        if (holder) {
            // The visibility is copied now and again on every QAction::changed; the caption is not
            // followed. The connection's context object is `menu`, so the connection ends when the
            // menu is destroyed.
            menu->menuAction()->setVisible(holder->isVisible());
            connect(holder, &QAction::changed, menu,
                    [menu, holder] { menu->menuAction()->setVisible(holder->isVisible()); });
        }
        return menu;
    };
    sub(actions, "OrdersActions",
        {"OrderFromMenu", "EditOrder", "CopyOrder", "", "WdOrders", "WdOrdersCondition", "WdOrdersOwn", "WdOrdersAll"});
    sub(actions, "QuotesActions",
        {"QuoteFromMenu", "ExtRepoQuoteFromMenu", "EditQuote", "CopyQuote", "", "WdQuote", "WdQuotesCondition",
         "WdOwnQuotes", "WdAllQuotes"});
    sub(actions, "NegdealsActions",
        {"NegdealFromMenu", "ExtRepoNegdealFromMenu", "NegdealEdit", "NegdealCopy", "", "NegdealWd",
         "NegdealWdCondition", "NegdealWdOwn", "NegdealWdSent"});
    sub(actions, "RecvNegdealsActions",
        {"NegdealAccept", "NegdealCpEdit", "NegdealReject", "NegdealRejectCondition", "NegdealWdRecv"});
    sub(actions, "ReportsActions", {"Report", "ReportWd", "ReportWdOwn", "ReportWdAll", "ReportViewSent"});
    sub(actions, "RecvReportsActions", {"ReportAccept", "ReportViewRecv", "UsTradesAccept"});
    // A separator, then the plain actions that come after the submenus.
    actions->addSeparator();
    for (const char* a :
         {"RavoTransferNoParams", "SendMessage", "ViewerSendMessage", "", "OrderPacket", "SaveToPacket"}) {
        if (!*a)
            actions->addSeparator();
        else if (QAction* action = Action(a))
            actions->addAction(action);
    }
    // Tables holds the two table submenus, then a separator and the exchange's reference tables.
    QMenu* tables = AddMenu("TableMenu", "&Tables", {});
    sub(tables, "TraderTables",
        {"Secs",
         "Orderbook",
         "Quotebook",
         "Negdealbook",
         "RepoQuotebook",
         "AllTrades",
         "Indexes",
         "",
         "Orders",
         "Quotes",
         "SentNegdeals",
         "ReceivedNegdeals",
         "Trades",
         "USTrades",
         "SentReports",
         "ReceivedReports",
         "",
         "Positions",
         "SecPos",
         "TrdAcc",
         "SecAccountPosAll",
         "Transfers",
         "",
         "BCMessages",
         "FirmUsers",
         "ClientCodes"});
    sub(tables, "ViewerTables",
        {"Boards", "SecUniq", "Secs", "Orderbook", "TradeTime", "Firms", "Indexes", "Trades", "Currs", "BCMessages"});
    tables->addSeparator();
    // No separators in this list. Actions such as "Boards" also appear in ViewerTables; the same
    // QAction then sits in two menus.
    for (const char* a : {"Boards", "SecUniq", "TradeTime", "Firms", "Currs", "BridgeClients"})
        if (QAction* action = Action(a)) tables->addAction(action);
    AddMenu("ToolsMenu", "Too&ls",
            {"EditValueSets", "UseValueSets", "", "DesktopLoad", "DesktopSave", "SetupSheets", "", "Preferences"});
    AddMenu("DataMenu", "&Data",
            {"CheckMark", "ExchangeReports", "ProfitCalculator", "ProfitCalculatorC", "", "FilterActive",
             "FilterColumn", "FilterClear", "", "TableFind", "CopyCell", "ExportToClipboard", "ExportToFile"});
    AddMenu("WinMenu", "&Window",
            {"CopyWindow", "MoveToSheet", "", "TileWindows", "CascadeWindows", "", "WindowHeaderTop",
             "WindowHeaderLeft", "", "CloseWindow", "SetupStyles", "", "GoToWindow"});
    AddMenu("HelpMenu", "&Help", {"HelpContents", "HelpSupport", "", "HelpAbout"});
}

// Rebuilds the submenu from the sheet list on each call, one item per sheet: its page image, its
// caption, and its Id as the tool tip. clear() drops the previous items; actions made by addAction
// belong to the menu, so their connections go with them.
void TfrmMain::FillMoveToSheet(QMenu* menu) {
    menu->clear();
    // Read once here: each item moves this window, not whichever window is active when the item is
    // clicked.
    TTableWindow* window = sheets_->ActiveWindow();
    for (int i = 0; i < list_->Count(); ++i) {
        TSheetItem* sheet = list_->At(i);
        QAction* item = menu->addAction(ListImage(TImageListKind::PageImages, sheet->ImageIndex()), sheet->Caption());
        item->setToolTip(sheet->Id());
        // Disabled when there is no active window and for the list's active sheet. With three
        // sheets and the second one active, only the first and third are enabled.
        item->setEnabled(window && sheet != list_->Active());
        connect(item, &QAction::triggered, this, [this, window, sheet] {
            // Checked again at click time. A sheet that has left the list since the menu was
            // filled gives IndexOf -1, and the move is skipped.
            if (window && list_->IndexOf(sheet) >= 0) sheets_->MoveWindowToSheet(window, sheet);
        });
    }
}
