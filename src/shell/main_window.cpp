#include "shell/main_window.h"

#include "core/app_folders.h"
#include "core/guard.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "core/user_profile.h"
#include "data/classifier.h"
#include "meta/access_manager.h"
#include "net/profile.h"
#include "net/user.h"
#include "shell/about_dialog.h"
#include "shell/main_actions.h"
#include "shell/product_title.h"
#include "shell/server_info_dialog.h"
#include "shell/setup_dialog.h"
#include "shell/splash_form.h"
#include "tables/trd_table.h"
#include "views/forms/dialog_positions.h"
#include "views/pager/mdi_pager.h"
#include "views/sheets/desktop.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"
#include "views/sheets/user_layout.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

QString MainText(const char* key, const char* english) {
    return GetText(QStringLiteral("Main"), QString::fromLatin1(key) + QStringLiteral(".Caption"),
                   QString::fromUtf8(english));
}

// The order methods of the user's boards, joined.
uint32_t SelectedBoardMethods() {
    uint32_t methods = 0;
    if (!Classifier || !User) return methods;
    const QStringList selected = User->SelectedBoards();
    const TBoards& boards = Classifier->Boards();
    for (int i = 0; i < boards.Count(); ++i) {
        const TBoard* board = boards.At(i);
        if (selected.isEmpty() || selected.contains(board->Code())) methods |= board->OrderMethods();
    }
    return methods;
}

QString LayoutFile(int folder) {
    return AppFolders ? AppFolders->FileName(folder, QStringLiteral("layout.json")) : QString();
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), list_(std::make_unique<TSheetList>()), desktop_(std::make_unique<TDesktop>()),
      dialogs_(std::make_unique<TDialogs>()), context_(std::make_unique<TMainContext>()),
      sheets_(std::make_unique<TSheets>(*list_)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProductTitle());
    resize(1280, 800);
    actions_ = new TMainActions(this, *sheets_);
    for (QAction* a : actions_->List()) addAction(a);  // shortcuts work while a toolbar is hidden

    centre_ = new QStackedWidget(this);
    auto* idle = new QLabel(GetText(QStringLiteral("Main"), QStringLiteral("Idle"),
                                    QStringLiteral("Log on to start work (Session, Log On).")),
                            centre_);
    idle->setObjectName(QStringLiteral("panDefault"));
    idle->setAlignment(Qt::AlignCenter);
    idle->setEnabled(false);
    pager_ = new TRavoMdiPager(centre_);
    pager_->setObjectName(QStringLiteral("Pager"));
    centre_->addWidget(idle);
    centre_->addWidget(pager_);
    setCentralWidget(centre_);

    BuildMenus();
    BuildToolbars();
    BuildStatus();
    BindSheets();
    desktop_->SetMainWindow(this);
    context_->SetActionList(actions_->List());
    context_->RebuildRights(false, TContextRights());

    const auto on = [this](const char* name, auto&& handler) {
        if (QAction* a = Action(name)) connect(a, &QAction::triggered, this, handler);
    };
    on("Connect", [this] {
        if (LogOn && LogOn()) BeginWork();
        UpdateState();
    });
    on("Disconnect", [this] {
        EndWork();
        if (LogOff) LogOff();
        UpdateState();
    });
    on("Quit", [this] { close(); });
    on("ServerInfo", [] { ShowServerInfo(); });
    on("HelpAbout", [] { ShowAbout(); });
    on("Preferences", [this] {
        if (ExecuteSetupDlg()) UpdateState();  // the caption items may have changed
    });
    UpdateState();

    // Two seconds after the start the splash goes and, when the profile says so, the log-on opens.
    QTimer::singleShot(2000, this, [this] {
        HideSplash();
        if (AutoLogonAtStart && Profile && Profile->AutoLogon() && !working_)
            if (QAction* connect = Action("Connect"); connect && connect->isEnabled()) connect->trigger();
    });
}

TfrmMain::~TfrmMain() {
    sheets_->CloseAll();
    list_->Clear();
}

QAction* TfrmMain::Action(const char* name) const { return actions_->Find(QString::fromLatin1(name)); }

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

void TfrmMain::BuildMenus() {
    AddMenu("SessionMenu", "&Session",
            {"Connect", "ChangePwd", "TransLog", "ServerInfo", "", "Disconnect", "", "Quit"});
    AddMenu(
        "ViewMenu", "&View",
        {"NewSheet", "NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet", "", "LargeIcons", "FullScreen"});
    QMenu* actions = AddMenu("ActionMenu", "&Actions", {});
    actions->menuAction()->setObjectName(QStringLiteral("TraderActionsMenu"));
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
    actions->addSeparator();
    for (const char* a :
         {"RavoTransferNoParams", "SendMessage", "ViewerSendMessage", "", "OrderPacket", "SaveToPacket"}) {
        if (!*a)
            actions->addSeparator();
        else if (QAction* action = Action(a))
            actions->addAction(action);
    }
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

QToolBar* TfrmMain::AddToolbar(const char* name, const char* caption, Qt::ToolBarArea area,
                               std::initializer_list<const char*> actions) {
    auto* bar = new QToolBar(GetText(QStringLiteral("BaseMain"), QString::fromLatin1(name) + QStringLiteral(".Caption"),
                                     QString::fromUtf8(caption)),
                             this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* a : actions)
        if (QAction* action = Action(a)) bar->addAction(action);
    addToolBar(area, bar);
    desktop_->RegisterToolbar(bar);
    return bar;
}

void TfrmMain::BuildToolbars() {
    AddToolbar("StandardToolbar", "Standard", Qt::TopToolBarArea, {"Connect", "Disconnect"});
    addToolBarBreak(Qt::TopToolBarArea);
    AddToolbar("ActionsToolbar", "Actions", Qt::TopToolBarArea, {"EnterGroup", "EditGroup", "WdGroup", "SendMessage"});
    AddToolbar("ExchangeTablesToolbar", "Exchange Tables", Qt::TopToolBarArea, {"Secs", "OrderbookGroup", "AllTrades"});
    AddToolbar(
        "FirmTablesToolbar", "Firm Tables", Qt::TopToolBarArea,
        {"Orders", "SentNegdeals", "ReceivedNegdeals", "Trades", "USTrades", "Positions", "SecPos", "BCMessages"});
    sheetsToolbar_ = new TSheetsToolbar(this);
    addToolBar(Qt::BottomToolBarArea, sheetsToolbar_);
    desktop_->RegisterToolbar(sheetsToolbar_);
}

void TfrmMain::BuildStatus() {
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("StatusText"));
    statusPanel_ = new QLabel(this);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->addWidget(statusText_);
    statusBar()->addWidget(statusPanel_, 1);
}

void TfrmMain::BindSheets() {
    sheets_->Attach(pager_, sheetsToolbar_);
    sheets_->OnSheetSelected = [this](TSheetItem* sheet) { context_->SelectSheet(sheet); };
    sheets_->OnWindowSelected = [this](TSheetItem* sheet) { context_->SelectWindow(sheet); };
    sheets_->OnRecordSelected = [this](TTableWindow*) { context_->SelectRecord(); };
    sheets_->OnDefaultAction = [this](TTableWindow* window) {
        if (!window || !window->Table()) return;
        QAction* a = actions_->Find(window->Table()->DefaultAction);
        if (a && a->isEnabled() && a->isVisible()) a->trigger();
    };
}

void TfrmMain::BeginWork() {
    if (working_) return;
    Guarded(QStringLiteral("MainWindow.BeginWork error"), [&] {
        if (AccessManager && User)
            context_->RebuildRights(true, RightsOf(*AccessManager, User->Role(), SelectedBoardMethods()));
        TUserLayout layout(*list_, *desktop_, *dialogs_);
        if (!AppFolders || !layout.Load(LayoutFile(TAppFolders::fUserRoaming), LayoutFile(TAppFolders::fRoaming)))
            if (list_->Count() == 0) layout.Reset();
        if (!sheets_->Pager()) BindSheets();
        sheets_->Show();
        centre_->setCurrentWidget(pager_);
        working_ = true;
    });
    UpdateState();
}

void TfrmMain::EndWork() {
    if (!working_) return;
    working_ = false;
    Guarded(QStringLiteral("MainWindow.EndWork error"), [&] {
        if (AppFolders) TUserLayout(*list_, *desktop_, *dialogs_).SaveFile(LayoutFile(TAppFolders::fUserRoaming));
    });
    sheets_->Hide();
    list_->Clear();
    context_->SelectSheet(nullptr);
    centre_->setCurrentWidget(centre_->widget(0));
    context_->RebuildRights(false, TContextRights());
    UpdateState();
}

void TfrmMain::UpdateState() {
    const bool logged = User && User->IsLogged();
    if (QAction* a = Action("Connect")) a->setEnabled(!logged);
    if (QAction* a = Action("Disconnect")) a->setEnabled(logged);
    for (const char* name : {"ServerInfo", "TransLog", "ChangePwd"})
        if (QAction* a = Action(name)) a->setVisible(working_ && logged);
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        const QString name = bar->objectName();
        if (name == QLatin1String("StandardToolbar")) continue;
        bool shown = true;  // as the desktop keeps it
        for (const TBar& b : desktop_->Bars())
            if (b.Name == name) shown = b.Visible;
        bar->setVisible(working_ && shown);
    }
    setWindowTitle(Title());
    statusText_->setText(
        logged ? GetText(QStringLiteral("Main"), QStringLiteral("Connected"), QStringLiteral("Connected"))
               : GetText(QStringLiteral("Main"), QStringLiteral("Disconnected"), QStringLiteral("Disconnected")));
}

QString TfrmMain::Title() const {
    // Read from the left: login, name, role, connection, product; each as the user chose.
    QString title = ProductTitle();
    if (!User || !User->IsLogged() || !UserProfile) return title;
    const TShowInTitle& show = UserProfile->ShowInTitle();
    const TNetwork* network = Profile ? Profile->Networks().Selected() : nullptr;
    const QString items[] = {User->Login(), User->UserName(), User->RoleName(), network ? network->Name() : QString()};
    for (int i = TShowInTitle::ProfileName; i >= TShowInTitle::UserID; --i)
        if (show.Get(i) && !items[i].isEmpty()) title = items[i] + QStringLiteral(" - ") + title;
    return title;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (Profile && Profile->ConfirmQuit()) {
        bool dontAsk = false;
        if (!ConfirmWithCheck(GetText(QStringLiteral("MainConsts"), QStringLiteral("ConfirmQuit"),
                                      QStringLiteral("Are you sure you want to quit?")),
                              GetText(QStringLiteral("MainConsts"), QStringLiteral("DontAskAgain"),
                                      QStringLiteral("Don't ask again")),
                              dontAsk)) {
            event->ignore();
            return;
        }
        if (dontAsk) Profile->SetConfirmQuit(false);
    }
    if (working_) {
        EndWork();
        if (LogOff) LogOff();
    }
    event->accept();
}
