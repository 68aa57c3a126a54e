/*
 * Builds the main window and runs it through the log-on session. The constructor makes the central
 * stack (the idle label as page 0, then the pager), the menus, toolbars, status line and waiting
 * panel, and the bindings, then subscribes to the model's events, which arrive in OnNotify. A
 * state change to working calls BeginWork, which loads rights, layout and sheets and shows the
 * pager; a disconnect or log-off calls EndWork, which saves the layout and returns to the idle
 * page. working_ and closing_ are the flags every path checks before starting or ending work, and
 * UpdateState recomputes the actions, menus and toolbars from them after each change.
 */
#include "shell/main_window.h"

#include "shell/confirmation_dialog.h"

#include "core/app_folders.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "core/user_profile.h"
#include "data/classifier.h"
#include "meta/access_manager.h"
#include "net/profile.h"
#include "net/user.h"
#include "shell/about_dialog.h"
#include "shell/desktop_notifier.h"
#include "shell/finder_toolbar.h"
#include "shell/first_loads.h"
#include "shell/help_provider.h"
#include "shell/last_results_window.h"
#include "shell/main_actions.h"
#include "shell/main_model.h"
#include "shell/product_title.h"
#include "shell/profit_calculator_actions.h"
#include "shell/server_info_dialog.h"
#include "shell/setup_dialog.h"
#include "shell/signals_toolbar.h"
#include "shell/splash_form.h"
#include "shell/transaction_dialogs.h"
#include "shell/value_sets_dialog.h"
#include "shell/view_message_dialog.h"
#include "signals/signal_manager.h"
#include "tables/trd_table.h"
#include "views/forms/basic_form.h"
#include "views/forms/dialog_positions.h"
#include "views/forms/window_place.h"
#include "views/images/image_lists.h"
#include "views/lookups/column_filter.h"
#include "views/lookups/lookup_dialog.h"
#include "views/pager/mdi_pager.h"
#include "views/sheets/desktop.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"
#include "views/sheets/user_layout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// The order methods of the user's boards, joined.
uint32_t SelectedBoardMethods() {
    uint32_t methods = 0;
    // With no Classifier or User the result is 0, so no board's methods count.
    if (!Classifier || !User) return methods;
    const QStringList selected = User->SelectedBoards();
    const TBoards& boards = Classifier->Boards();
    for (int i = 0; i < boards.Count(); ++i) {
        const TBoard* board = boards.At(i);
        // An empty selection takes every board. For example, boards with methods 0x1 and 0x4 and
        // nothing selected give 0x5.
        if (selected.isEmpty() || selected.contains(board->Code())) methods |= board->OrderMethods();
    }
    return methods;
}

QString LayoutFile(int folder) {
    // Gives an empty name when AppFolders is absent; BeginWork then deletes no user file.
    return AppFolders ? AppFolders->FileName(folder, QStringLiteral("layout.json")) : QString();
}

}  // namespace

// The order of the steps below matters: actions_ must exist before BuildMenus and BuildToolbars
// look actions up, BuildToolbars makes sheetsToolbar_ before BindSheets attaches it, and
// BuildStatus makes the widgets that UpdateStatus fills at the end.
TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), model_(ObjectFactory().CreateObject<TMainModel>()), list_(std::make_unique<TSheetList>()),
      desktop_(std::make_unique<TDesktop>()), dialogs_(std::make_unique<TDialogs>()),
      context_(std::make_unique<TMainContext>()), sheets_(std::make_unique<TSheets>(*list_)),
      help_(std::make_unique<THelpProvider>()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(model_->Title());
    ResizeWithinScreen(*this, QSize(1280, 800));
    actions_ = new TMainActions(this, *sheets_);
    actions_->Transactions = &model_->Transactions();
    InstallConfirmationDialog(this);
    tranDialogs_ = std::make_unique<TShellTransactionDialogs>(this);
    RegisterTransactionDialogs(*tranDialogs_);
    for (QAction* a : actions_->List()) addAction(a);  // shortcuts work while a toolbar is hidden

    centre_ = new QStackedWidget(this);
    auto* idle = new QLabel(IdleText(), centre_);
    idle->setObjectName(QStringLiteral("panDefault"));
    idle->setAlignment(Qt::AlignCenter);
    idle->setEnabled(false);
    pager_ = new TRavoMdiPager(centre_);
    pager_->setObjectName(QStringLiteral("Pager"));
    // The idle label must be page 0, because EndWork and UpdateState return to it with widget(0).
    centre_->addWidget(idle);
    centre_->addWidget(pager_);
    setCentralWidget(centre_);

    BuildMenus();
    BuildToolbars();
    BuildStatus();
    BuildWaitPanel();
    BindSheets();
    desktop_->SetMainWindow(this);
    context_->SetActionList(actions_->List());
    context_->RebuildRights(false, TContextRights());
    BindPlainActions();
    BindSignals();

    for (int32_t event : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 14, 12, 13})
        subscriptions_.Subscribe(&model_->Publisher(), event);
    UpdateStatus();
    UpdateState();

    // Two seconds after the start the splash goes, a second terminal asks, and the log-on opens
    // when the profile says so.
    QTimer::singleShot(2000, this, [this] {
        // StartupCheck is false only when the user declines a second instance; Terminate, when
        // set, then ends the program.
        if (!StartupCheck() && Terminate) Terminate();
    });
}

TfrmMain::~TfrmMain() {
    subscriptions_ = TFormSubscriptions(this);  // no more model events while the parts go
    // Both callbacks lead back into this window: Notifier points at notifier_, and ShowUrgent
    // captures this. Clearing them keeps the model from calling into a window being destroyed.
    model_->Signals().Notifier = nullptr;
    model_->Signals().ShowUrgent = nullptr;
    // The sheets close while the list still holds them; the list is cleared after that.
    sheets_->CloseAll();
    list_->Clear();
}

bool TfrmMain::StartupCheck() {
    HideSplash();
    // Another terminal of this machine holds the product's lock.
    if (!instance_.Held() && !instance_.Acquire(ProductTitle()) && instance_.HeldElsewhere()) {
        const QString question = GetText(QStringLiteral("Consts"), QStringLiteral("DupAppInstanceQuery"),
                                         QStringLiteral("Are you sure to start another instance of %s?"))
                                     .replace(QLatin1String("%s"), ProductTitle());
        if (!Confirm(question)) return false;
    }
    if (AutoLogonAtStart && Profile && Profile->AutoLogon() && !working_)
        if (QAction* connect = Action("Connect"); connect && connect->isEnabled()) connect->trigger();
    return true;
}

// Turns the Latin-1 name into the QString key that the action list looks up.
QAction* TfrmMain::Action(const char* name) const { return actions_->Find(QString::fromLatin1(name)); }

// Runs from the constructor, and again from BeginWork when the sheets have no pager. Each run
// assigns the handlers again and replaces the earlier ones.
void TfrmMain::BindSheets() {
    sheets_->Attach(pager_, sheetsToolbar_);
    sheets_->OnSheetSelected = [this](TSheetItem* sheet) {
        context_->SelectSheet(sheet);
        model_->Notify(TMainModel::meSheetSelected);
    };
    sheets_->OnWindowSelected = [this](TSheetItem* sheet) { context_->SelectWindow(sheet); };
    sheets_->OnRecordSelected = [this](TTableWindow*) { context_->SelectRecord(); };
    sheets_->FilterHandler = [](TTableWindow* window, int field) { return ChooseColumnFilter(window, field, nullptr); };
    sheets_->OnDefaultAction = [this](TTableWindow* window) {
        if (!window || !window->Table()) return;
        QAction* a = actions_->Find(window->Table()->DefaultAction);
        // The table's default action runs only when it is enabled and visible, the same test a
        // click on it would meet.
        if (a && a->isEnabled() && a->isVisible()) a->trigger();
    };
}

void TfrmMain::BindPlainActions() {
    const auto on = [this](const char* name, auto&& handler) {
        if (QAction* a = Action(name)) {
            connect(a, &QAction::triggered, this, handler);
            // The "bound" mark lets the loop at the end skip the actions that already have a
            // handler here.
            a->setProperty("bound", true);
        }
    };
    on("Connect", [this] {
        // The work mode, when the log-on reaches it, starts from the model's state.
        if (LogOn) LogOn();
        UpdateState();
    });
    on("Disconnect", [this] {
        // EndWork saves the desktop before LogOff ends the session, the same order as the other
        // log-off paths here.
        EndWork();
        if (LogOff) LogOff();
        UpdateState();
    });
    on("Quit", [this] { close(); });
    on("ServerInfo", [] { ShowServerInfo(); });
    on("LastResults", [this] { ShowLastResults(this); });
    on("HelpAbout", [] { ShowAbout(); });
    on("HelpContents", [this] { help_->ShowHelp(); });
    on("Preferences", [this] {
        if (ExecuteSetupDlg()) model_->RebuildTitle();  // the caption items may have changed
    });
    for (const char* name : {"FullScreen", "LargeIcons"})
        if (QAction* a = Action(name)) a->setCheckable(true);
    on("FullScreen", [this] { model_->SetFullScreen(!model_->FullScreen()); });
    on("FullScreenRestore", [this] { model_->SetFullScreen(false); });
    on("FullScreenMinimize", [this] { showMinimized(); });
    on("FullScreenClose", [this] {
        // Full-screen close goes through Quit, so it takes the same close path and checks as the
        // menu command.
        if (QAction* quit = Action("Quit")) quit->trigger();
    });
    on("LargeIcons", [this] {
        desktop_->LargeIcons = !desktop_->LargeIcons;
        // Only the desktop's flag flips here; the toolbars change when the model's meToolbarImages
        // event reaches ApplyToolbarImages in OnNotify.
        model_->Notify(TMainModel::meToolbarImages);
    });
    if (QAction* a = Action("UseValueSets")) a->setCheckable(true);
    on("UseValueSets", [this] {
        model_->SetUseValueSets(!model_->UseValueSets());
        // The tick is set from the model's value after the toggle, so it matches the model rather
        // than Qt's own toggling.
        Action("UseValueSets")->setChecked(model_->UseValueSets());
    });
    on("EditValueSets",
       [this] { model_->EditValueSets([this](TValueSetsManager& copy) { return ExecuteValueSetsDlg(copy, this); }); });
    on("ExportToFile", [this] { ExportToFile(); });
    on("DesktopLoad", [this] { LoadDesktop(); });
    on("DesktopSave", [this] { SaveDesktop(); });
    on("TableRefresh", [this] { sheets_->RefreshWindow(sheets_->ActiveWindow()); });
    on("ProfitCalculator", [this] { RunProfitCalculator(*this, false); });
    on("ProfitCalculatorC", [this] { RunProfitCalculator(*this, true); });
    if (QAction* move = Action("MoveToSheet")) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("MoveToSheetMenu"));
        move->setMenu(menu);
        // The menu is refilled each time it opens, so it lists the sheets of that moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillMoveToSheet(menu); });
    }

    // A command this version does not carry yet says so; it never does nothing.
    for (QAction* a : actions_->List()) {
        // Skips actions of the "Menu" category, actions marked "bound" above, and actions that
        // carry a submenu. Every other action gets the "not yet available" message.
        if (a->property("category").toString() == QLatin1String("Menu") || a->property("bound").toBool() || a->menu())
            continue;
        connect(a, &QAction::triggered, this, [a] {
            ShowMessage(TMessageKind::Information,
                        GetText(QStringLiteral("Main"), QStringLiteral("CommandNotYet"),
                                QStringLiteral("\"%s\" is not available in this version of the terminal yet."))
                            .replace(QLatin1String("%s"), a->text().remove(QLatin1Char('&'))));
        });
    }
}

QString TfrmMain::AskFile(const QString& proposed, bool save) {
    // A ChooseFile hook, when set, answers in place of the dialogs.
    if (ChooseFile) return ChooseFile(proposed, save);
    const QString filter = GetText(QStringLiteral("Main"), QStringLiteral("JsonFilter"),
                                   QStringLiteral("JSON files (*.json);;All Files (*)"));
    // A proposed ".csv" name always opens a save dialog with the CSV filter, whatever save says.
    // Any other name opens a save or an open dialog with the JSON filter.
    if (proposed.endsWith(QLatin1String(".csv")))
        return QFileDialog::getSaveFileName(this, QString(), proposed,
                                            GetText(QStringLiteral("Main"), QStringLiteral("CsvFilter"),
                                                    QStringLiteral("CSV files (*.csv);;All Files (*)")));
    return save ? QFileDialog::getSaveFileName(this, QString(), proposed, filter)
                : QFileDialog::getOpenFileName(this, QString(), proposed, filter);
}

void TfrmMain::ExportToFile() {
    TTableWindow* window = sheets_->ActiveWindow();
    if (!window || !window->Table()) return;
    // The window's caption without the marks of a changed window.
    const QString proposed = window->Table()->GetCaption().remove(QLatin1Char('*')).trimmed() + QStringLiteral(".csv");
    const QString file = AskFile(proposed, true);
    // An empty name means the dialog was cancelled, and nothing is written.
    if (!file.isEmpty()) window->Table()->SaveTable(file);
}

void TfrmMain::LoadDesktop() {
    const QString file = AskFile(QString(), false);
    if (file.isEmpty()) return;
    Guarded(QStringLiteral("MainModel.LoadLayout error"), [&] {
        sheets_->Hide();
        TUserLayout layout(*list_, *desktop_, *dialogs_);
        // When loading fails and no sheet is left, Reset gives the defaults. A failure that leaves
        // sheets loaded keeps them.
        if (!layout.LoadFile(file) && list_->Count() == 0) layout.Reset();
        RestorePlace();
        sheets_->Show();
        UpdateState();
    });
}

void TfrmMain::SaveDesktop() {
    const QString file = AskFile(QStringLiteral("layout.json"), true);
    if (file.isEmpty()) return;
    // KeepPlace first stores the window's place in dialogs_, so the file written carries it.
    KeepPlace();
    Guarded(QStringLiteral("MainModel.SaveLayout error"),
            [&] { TUserLayout(*list_, *desktop_, *dialogs_).SaveFile(file); });
}

void TfrmMain::BeginWork() {
    // A second working notice while work already runs loads nothing twice.
    if (working_) return;
    working_ = true;
    Guarded(QStringLiteral("MainModel.DoBeginWork error"), [&] {
        // Rights are built only when both AccessManager and User exist, from the role and the
        // joined order methods of the selected boards.
        if (AccessManager && User)
            context_->RebuildRights(true, RightsOf(*AccessManager, User->Role(), SelectedBoardMethods()));
        TUserLayout layout(*list_, *desktop_, *dialogs_);
        const QString userFile = LayoutFile(TAppFolders::fUserRoaming);
        // Asked at the log-on: the defaults instead of the last desktop.
        if (Profile && Profile->NoLayout && !userFile.isEmpty()) QFile::remove(userFile);
        // The user's file is loaded, with the roaming file as the second name. Reset runs only
        // when there are no folders, NoLayout is asked, or loading fails, and no sheet came in.
        if (!AppFolders || (Profile && Profile->NoLayout) || !layout.Load(userFile, LayoutFile(TAppFolders::fRoaming)))
            if (list_->Count() == 0) layout.Reset();
        // At the first log-on after the start; later ones leave the window where the user has it.
        if (!placeRestored_) RestorePlace();
        placeRestored_ = true;
        // BindSheets runs again only when the sheets have lost their pager.
        if (!sheets_->Pager()) BindSheets();
        ApplyToolbarImages();  // the user's own toolbars, not the last user's
        sheets_->Show();
        // The restored sheet's active window is the selection the actions start from (it was
        // activated while the sheets loaded, before any sheet was active).
        context_->SelectWindow(list_->Active());
        centre_->setCurrentWidget(pager_);
    });
    // The working state is set after the guarded block has run.
    model_->SetState(TMainModel::msWorking);
    WatchFirstLoads(*model_, this);
    UpdateState();
    // Once the sheets show, their windows read afresh and the signals start counting.
    QTimer::singleShot(300, this, [this] {
        // A log-off within those 300 ms has cleared working_, so no refresh or signal count starts
        // on a closed desktop.
        if (!working_) return;
        if (TSheetItem* sheet = list_->Active())
            for (int i = 0; i < sheet->Windows().Count(); ++i) sheets_->RefreshWindow(sheet->Windows().At(i));
        model_->StartSignals();
    });
}

void TfrmMain::EndWork() {
    // Ending work that is not running does nothing, so the several log-off paths can each call
    // this.
    if (!working_) return;
    working_ = false;
    // The urgent viewer is closed before the layout is saved and the sheets go.
    if (urgentViewer_) urgentViewer_->close();
    Guarded(QStringLiteral("MainWindow.EndWork error"), [&] {
        KeepPlace();
        // The layout is written only when AppFolders exists, and to the user's own file; KeepPlace
        // puts the window's place into it first.
        if (AppFolders) TUserLayout(*list_, *desktop_, *dialogs_).SaveFile(LayoutFile(TAppFolders::fUserRoaming));
    });
    sheets_->Hide();
    list_->Clear();
    context_->SelectSheet(nullptr);
    centre_->setCurrentWidget(centre_->widget(0));
    // Rights go back to the empty set used before any log-on.
    context_->RebuildRights(false, TContextRights());
    UpdateState();
}

void TfrmMain::SessionEnded(const QString& reason) {
    // The dialogs over the window are cancelled first, the last made first; the work ends once
    // their loops have returned, so that nothing they do afterwards reads what the log-off frees.
    const std::vector<TfrmBasic*> forms = TfrmBasic::Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        const std::vector<TfrmBasic*> now = TfrmBasic::Forms();
        // Each form is checked against the current list, because cancelling one form can close
        // others.
        if (std::find(now.begin(), now.end(), *it) != now.end() && (*it)->isVisible()) (*it)->CancelForm();
    }
    const std::vector<TfrmBasic*> left = TfrmBasic::Forms();
    // A modal form still present means its loop has not returned yet.
    const bool waiting = std::any_of(left.begin(), left.end(), [](TfrmBasic* f) { return f->isModal(); });
    // Retries every 20 ms for at most 249 tries, about 5 seconds. After that, the work ends even
    // with a modal form still open.
    if (waiting && ++sessionEndTries_ < 250) {
        QTimer::singleShot(20, this, [this, reason] { SessionEnded(reason); });
        return;
    }
    sessionEndTries_ = 0;
    EndWork();
    if (LogOff) LogOff();
    model_->ShowSessionEnded(reason);
    UpdateState();
    // Offered once the log-off is through; the dialog starts from the same user.
    QTimer::singleShot(0, this, [this] {
        // A zero-delay timer runs this once the current call has returned. It triggers Connect
        // only when it is enabled and work is neither running nor closing.
        if (QAction* connect = Action("Connect"); connect && connect->isEnabled() && !working_ && !closing_)
            connect->trigger();
    });
}

void TfrmMain::OnNotify(int32_t eventId, intptr_t param) {
    switch (eventId) {
    case TMainModel::meStateChanged: {
        const uint8_t state = model_->State();
        // BeginWork runs only when work has not started and the window is not closing.
        if (state == TMainModel::msWorking && !working_ && !closing_) BeginWork();
        // Any log-off (asked for, or the server's) keeps the desktop first.
        if (state == TMainModel::msDisconnecting || state == TMainModel::msLoggedOut) EndWork();
        // Disconnecting shows the waiting panel with the log-out text, and a completed log-out
        // hides it.
        if (state == TMainModel::msDisconnecting)
            ShowWait(GetText(QStringLiteral("Consts"), QStringLiteral("LogoutExecuting"),
                             QStringLiteral("Logging out\r\nPlease Wait ...")));
        else if (state == TMainModel::msLoggedOut)
            HideWait();
        UpdateState();
        break;
    }
    case TMainModel::meStatusChanged: UpdateStatus(); break;
    case TMainModel::meViewChanged: UpdateFullScreen(); break;
    case TMainModel::meTitleChanged: setWindowTitle(model_->Title()); break;
    case TMainModel::meToolbarImages: ApplyToolbarImages(); break;
    case TMainModel::meSignalsToolbar: signalsToolbar_->Rebuild(); break;
    case TMainModel::meSignal: signalsToolbar_->ShowStatus(); break;
    // For meMessage, param carries the signal whose toolbar item is updated.
    case TMainModel::meMessage: signalsToolbar_->UpdateItem(reinterpret_cast<const TDBBaseSignal*>(param)); break;
    case TMainModel::meSheetSelected:
        // Back is enabled only during work and while the sheet list has a sheet to go back to.
        if (QAction* back = Action("BackSheet")) back->setEnabled(working_ && list_->CanGoBack());
        break;
    default: break;
    }
}

void TfrmMain::BindSignals() {
    notifier_ = std::make_unique<TDesktopNotifier>(this);
    // The notifier is owned here, and the model holds only the pointer, which the destructor
    // clears.
    model_->Signals().Notifier = notifier_.get();
}

void TfrmMain::EnableUrgentMessages() {
    // Asked from within a count: the viewer opens once that is through.
    model_->Signals().ShowUrgent = [this] { QTimer::singleShot(0, this, &TfrmMain::ShowUrgentMessage); };
}

void TfrmMain::ShowUrgentMessage() {
    // A signal never waits on the user: the viewer opens beside the work, one at a time.
    if (!working_ || closing_ || urgentViewer_) return;
    urgentViewer_ = ShowViewMessageDialog(this);
}

void TfrmMain::UpdateState() {
    const bool logged = User && User->IsLogged();
    // Work counts only while not closing, so all the work actions hide as soon as CloseAll starts.
    const bool work = working_ && !closing_;
    setWindowTitle(model_->Title());
    // Connect and Disconnect follow the user's log-on in opposite ways, and both are disabled
    // while closing.
    if (QAction* a = Action("Connect")) a->setEnabled(!closing_ && !logged);
    if (QAction* a = Action("Disconnect")) a->setEnabled(!closing_ && logged);
    for (const char* name : {"ServerInfo", "TransLog", "ChangePwd"})
        if (QAction* a = Action(name)) a->setVisible(work && logged);
    for (const char* name : {"FullScreen", "Preferences", "HelpAbout"})
        if (QAction* a = Action(name)) a->setVisible(!closing_);
    if (QAction* a = Action("HelpContents")) a->setEnabled(help_->HelpExists());
    if (QAction* a = Action("HelpSupport")) a->setVisible(THelpProvider::SupportAvailable());
    for (const char* name : {"NewSheet", "EditValueSets", "UseValueSets", "DesktopLoad", "DesktopSave", "SetupSheets"})
        if (QAction* a = Action(name)) a->setVisible(work);
    for (const char* name : {"SetupSheets", "FirstSheet", "LastSheet", "PrevSheet", "NextSheet", "TransDetails"})
        if (QAction* a = Action(name)) a->setEnabled(work);
    if (QAction* back = Action("BackSheet")) back->setEnabled(work && list_->CanGoBack());
    for (QMenu* menu : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        const QString name = menu->objectName();
        if (name == QLatin1String("DataMenu") || name == QLatin1String("WinMenu")) menu->menuAction()->setVisible(work);
    }
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        const QString name = bar->objectName();
        if (name == QLatin1String("StandardToolbar") || bar == fullScreenBar_) continue;
        bool shown = name != QLatin1String("SecFinderToolbar");  // as the desktop keeps it; the finder hidden at first
        // A toolbar with no entry in the desktop's bars keeps the default; a later matching entry
        // overrides it.
        for (const TBar& b : desktop_->Bars())
            if (b.Name == name) shown = b.Visible;
        // Every toolbar except the standard one and the full-screen bar hides outside work.
        bar->setVisible(work && shown);
    }
    if (QAction* a = Action("FullScreen")) a->setChecked(model_->FullScreen());
    if (QAction* a = Action("LargeIcons")) a->setChecked(desktop_->LargeIcons);
    if (QAction* a = Action("UseValueSets")) a->setChecked(model_->UseValueSets());
    // Leaving work while the pager shows switches back to the idle page.
    if (!work && centre_->currentWidget() == pager_) centre_->setCurrentWidget(centre_->widget(0));
}

void TfrmMain::UpdateFullScreen() {
    if (model_->FullScreen()) {
        // The maximised state and normal bounds are kept before full screen and applied again on
        // leaving it: showNormal, then the bounds, then maximise if the window was maximised.
        wasMaximised_ = isMaximized();
        normalBounds_ = normalGeometry();
        showFullScreen();
        QTimer::singleShot(300, this, [this] {
            // The flag is checked again, so leaving full screen within the 300 ms never shows the
            // bar.
            if (!model_->FullScreen()) return;
            PlaceFullScreenToolbar();
            fullScreenBar_->show();
            fullScreenBar_->raise();
        });
    } else {
        fullScreenBar_->hide();
        showNormal();
        if (normalBounds_.isValid()) setGeometry(normalBounds_);
        if (wasMaximised_) showMaximized();
    }
    if (QAction* a = Action("FullScreen")) a->setChecked(model_->FullScreen());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Each is checked for null and visibility before it is placed again; the waiting panel is
    // centred the same way as in ShowWait.
    if (fullScreenBar_ && fullScreenBar_->isVisible()) PlaceFullScreenToolbar();
    if (wait_ && wait_->isVisible())
        wait_->move((centre_->width() - wait_->width()) / 2, (centre_->height() - wait_->height()) / 2);
}

QString TfrmMain::Title() const { return model_->Title(); }

void TfrmMain::KeepPlace() {
    // A window never shown has no place of its own: the one loaded stays.
    if (!isVisible()) return;
    TWindowPlace place = PlaceOf(*this);
    if (isFullScreen()) {
        // Full screen is a view of the moment; the place is the one it came from.
        if (normalBounds_.isValid()) place.Normal = normalBounds_;
        place.Maximized = wasMaximised_;
    }
    dialogs_->MainWindow = place;
}

void TfrmMain::RestorePlace() {
    if (!dialogs_->MainWindow) return;
    const TWindowPlace& place = *dialogs_->MainWindow;
    // In full screen the place is only stored, and it is used when full screen ends.
    if (isFullScreen()) {
        // Leaving full screen goes back there.
        normalBounds_ = place.Normal;
        wasMaximised_ = place.Maximized;
        return;
    }
    ApplyPlace(*this, place);
}

void TfrmMain::CloseAll() {
    // closing_ is set first, so UpdateState, BeginWork and the urgent viewer hold back during the
    // teardown.
    closing_ = true;
    try {
        // The forms over the window go first, the last made first.
        const std::vector<TfrmBasic*> forms = TfrmBasic::Forms();
        for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
            const std::vector<TfrmBasic*> now = TfrmBasic::Forms();
            if (std::find(now.begin(), now.end(), *it) == now.end()) continue;
            (*it)->CancelForm();
            // Events are processed after each cancel, so the cancelled form's loop can return
            // before the next form is cancelled.
            QCoreApplication::processEvents();
        }
        EndWork();
        sheets_->CloseAll();
        UpdateState();
    } catch (const std::exception& e) {
        // An error is logged, and close() still runs below.
        LogError(QStringLiteral("MainWindow.CloseAll error"), e);
    }
    close();
}

void TfrmMain::QuitOnSignal() {
    if (closing_) return;
    if (!model_->CanClose()) {
        // Checks again every 200 ms until the model allows closing.
        QTimer::singleShot(200, this, &TfrmMain::QuitOnSignal);
        return;
    }
    Log(QStringLiteral("MainWindow: closing on a signal."), llInfo);
    if (User && User->IsLogged()) {
        EndWork();
        if (LogOff) LogOff();
    }
    CloseAll();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Once CloseAll has set closing_, the window is accepted without any question or log-off.
    if (!closing_) {
        if (!model_->CanClose()) {
            // The log-on's tables are still loading; freeing them now would lose the session.
            statusText_->setText(GetText(QStringLiteral("Main"), QStringLiteral("CloseWhileLoading"),
                                         QStringLiteral("The terminal closes once the tables have loaded.")));
            event->ignore();
            return;
        }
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
            // "Don't ask again" is stored only when the quit is confirmed.
            if (dontAsk) Profile->SetConfirmQuit(false);
        }
        if (User && User->IsLogged()) {
            EndWork();
            if (LogOff) LogOff();
        }
    }
    event->accept();
}
