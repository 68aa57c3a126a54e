/*
 * Runs the options dialog as four tabs over a TSetupModel, which loads a copy of the profile's
 * settings. Widget signals write into that model, and the model's publisher calls OnNotify back to
 * refresh the OK and Delete buttons. Widgets are filled from the model once, on the first show.
 * During that fill, filling_ stops the resulting change signals from being written back. Translate
 * sets every text, and it finds most controls by object name through kCaptions, so those names
 * must match. ExecuteSetupDlg opens the dialog over the global profiles, and SetNetworkEditor
 * replaces the editor that new dialogs copy.
 */
#include "shell/setup_dialog.h"

#include "core/translator.h"
#include "core/user_profile.h"
#include "net/profile.h"
#include "shell/connection_fields.h"
#include "shell/setup_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// A function-local static holds the editor that SetNetworkEditor replaces. Each dialog copies it
// into EditNetwork when constructed, so a replacement reaches only dialogs created afterwards.
TNetworkEditor& DefaultNetworkEditor() {
    static TNetworkEditor editor;
    return editor;
}

QLabel* Label(QWidget* parent, const char* name, QWidget* buddy) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The buddy makes the label's mnemonic move focus to that control.
    label->setBuddy(buddy);
    return label;
}

QCheckBox* Check(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A caption of the dialog: the control's name, its language key and its built-in text.
struct TCaption {
    // Compared with object names through findChild in Translate.
    const char* Name;
    const char* Group;
    const char* Key;
    // The fallback text GetText returns when the language has no entry for Group and Key.
    const char* English;
};

// Each Name must equal an objectName set by the Build functions. When none matches, findChild
// yields null, qobject_cast of null yields null, and nothing is set. Group and Key do not always
// follow the Name: DontShowAllMessages reads the Consts group without a ".Caption" suffix.
const TCaption kCaptions[] = {
    {"Profile", "BaseSetup", "Profile.Caption", "Active profile:"},
    {"ConnectionAppend", "BaseSetup", "ConnectionAppend.Caption", "Add..."},
    {"ConnectionModify", "BaseSetup", "ConnectionModify.Caption", "Modify..."},
    {"ConnectionDelete", "BaseSetup", "ConnectionDelete.Caption", "Delete"},
    {"Language", "BaseSetup", "Language.Caption", "Application language:"},
    {"AutoLogon", "BaseSetup", "AutoLogon.Caption", "Show Login dialog at program startup"},
    {"ConfirmQuit", "BaseSetup", "ConfirmQuit.Caption", "Request quit confirmation"},
    {"ShowInTitle", "BaseSetup", "ShowInTitle.Caption", " Show in main window caption "},
    {"ConfirmTrans", "BaseSetup", "ConfirmTrans.Caption", "Request confirmation before transaction execution"},
    {"SyncTrans", "BaseSetup", "SyncTrans.Caption", "Show a box when a transaction is refused or its answer is lost"},
    {"CheckUsTradeDates", "SetupSE", "CheckUsTradeDates.Caption", "Check trade settlement dates when entering reports"},
    {"SignalSoundOn", "BaseSetup", "SignalSoundOn.Caption", "Enable sounds"},
    {"ShowUrgentMessages", "BaseSetup", "ShowUrgentMessages.Caption", "Interrupt when urgent message received"},
    {"SignalTaskButton", "BaseSetup", "SignalTaskButton.Caption",
     "Flash application button on the taskbar when application is inactive"},
    {"RepeatSignalsOnReconnect", "BaseSetup", "RepeatSignalsOnReconnect.Caption", "Repeat signals when reconnected"},
    {"DontShowAllMessages", "Consts", "DontShowAllMessages",
     "Do not show an alert when receiving messages addressed to all recipients"},
    {"SignalEvents", "SetupSE", "Events.Caption", " Signal Events"},
};

// The signal switches' boxes, in the order the page shows them.
const std::pair<const char*, int> kSignalBoxes[] = {
    {"SignalSoundOn", TSignals::SoundOn},       {"ShowUrgentMessages", TSignals::ShowUrgent},
    {"SignalTaskButton", TSignals::FlashOn},    {"RepeatSignalsOnReconnect", TSignals::Replay},
    {"DontShowAllMessages", TSignals::DontAll},
};

void SetCaption(QWidget* widget, const QString& text) {
    // The setter is chosen by widget kind. QAbstractButton covers both push buttons and check
    // boxes; any other widget gets no text.
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        box->setTitle(text);
}

QString UserNotRegistered() {
    return GetText(QStringLiteral("Consts"), QStringLiteral("UserNotRegistered"),
                   QStringLiteral("User is not registered"));
}

}  // namespace

TdlgSetup::TdlgSetup(TProfile& profile, TUserProfile* userProfile, QWidget* parent)
    : TfrmBasic(parent), model_(std::make_unique<TSetupModel>(profile, userProfile)),
      consts_(CreateStrConsts<TSetupStrConsts>()) {
    setObjectName(QStringLiteral("dlgSetup"));
    // Loaded before subscribing, so the loading itself reaches no handler of this dialog.
    model_->Load();
    for (int32_t id : {TSetupModel::evNetwork, TSetupModel::evShowInTitle, TSetupModel::evSignals})
        Subscribe(&model_->Publisher(), id);
    // The lambda reads fields_ only when called, so it works even though fields_ is created later,
    // in BuildConnectionPage.
    ChooseKeyFile = [this] { return fields_->AskKeyFile(); };
    // A copy of the default, so a dialog can replace its own editor without touching the shared
    // one.
    EditNetwork = DefaultNetworkEditor();

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    connectionPage_ = BuildConnectionPage();
    toolsPage_ = BuildToolsPage();
    actionsPage_ = BuildActionsPage();
    signalsPage_ = BuildSignalsPage();
    // Tabs start without text; Translate names them.
    for (QWidget* page : {connectionPage_, toolsPage_, actionsPage_, signalsPage_}) pages_->addTab(page, QString());

    buttons_ = NewOkCancelButtons(this);
    // Together with autoDefault being off on the connection buttons, this keeps Enter bound to OK.
    buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons_, &QDialogButtonBox::accepted, this, &TdlgSetup::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &TdlgSetup::reject);

    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(8);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(pages_, 1);
    layout->addWidget(buttons_);

    // Centred after Initialize, so the centring uses whatever size it leaves.
    Initialize();
    CenterOnScreen(*this);
}

TdlgSetup::~TdlgSetup() {
    // This runs before model_ is destroyed with the members, so the publisher still exists while
    // it is unsubscribed.
    for (int32_t id : {TSetupModel::evNetwork, TSetupModel::evShowInTitle, TSetupModel::evSignals})
        Unsubscribe(&model_->Publisher(), id);
}

QWidget* TdlgSetup::BuildConnectionPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("GeneralPage"));
    cbProfile_ = new QComboBox(page);
    cbProfile_->setObjectName(QStringLiteral("cbProfile"));
    profileLabel_ = Label(page, "Profile", cbProfile_);
    append_ = new QPushButton(page);
    append_->setObjectName(QStringLiteral("ConnectionAppend"));
    modify_ = new QPushButton(page);
    modify_->setObjectName(QStringLiteral("ConnectionModify"));
    delete_ = new QPushButton(page);
    delete_->setObjectName(QStringLiteral("ConnectionDelete"));
    // Without this, a focused push button would become the auto-default and take Enter away from
    // OK.
    for (QPushButton* b : {append_, modify_, delete_}) b->setAutoDefault(false);

    fields_ = new TConnectionFields(page);

    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(profileLabel_);
    profileRow->addWidget(cbProfile_, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton* b : {append_, modify_, delete_}) buttonRow->addWidget(b);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(profileRow);
    layout->addLayout(buttonRow);
    layout->addWidget(fields_);
    layout->addStretch();

    connect(cbProfile_, &QComboBox::currentIndexChanged, this, &TdlgSetup::ProfileChosen);
    connect(append_, &QPushButton::clicked, this, &TdlgSetup::AppendNetwork);
    connect(modify_, &QPushButton::clicked, this, &TdlgSetup::ModifyNetwork);
    connect(delete_, &QPushButton::clicked, this, &TdlgSetup::DeleteNetwork);
    connect(fields_, &TConnectionFields::BrowseClicked, this, &TdlgSetup::BrowseKeyFile);
    // Every edit in the connection fields is written to the selected network of the model's copy.
    connect(fields_, &TConnectionFields::Changed, this, &TdlgSetup::FieldChanged);
    return page;
}

QWidget* TdlgSetup::BuildToolsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ToolsPage"));
    cbLang_ = new QComboBox(page);
    cbLang_->setObjectName(QStringLiteral("cbLang"));
    languageLabel_ = Label(page, "Language", cbLang_);
    autoLogon_ = Check(page, "AutoLogon");
    confirmQuit_ = Check(page, "ConfirmQuit");
    showInTitle_ = new QGroupBox(page);
    showInTitle_->setObjectName(QStringLiteral("ShowInTitle"));
    vtTitleConsts_ = new QListWidget(showInTitle_);
    vtTitleConsts_->setObjectName(QStringLiteral("vtTitleConsts"));
    (new QVBoxLayout(showInTitle_))->addWidget(vtTitleConsts_);

    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(languageLabel_);
    languageRow->addWidget(cbLang_, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(languageRow);
    layout->addWidget(autoLogon_);
    layout->addWidget(confirmQuit_);
    layout->addWidget(showInTitle_, 1);

    connect(cbLang_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // While FillOnShow clears and refills the box, the index changes it emits must not
        // overwrite the model's language.
        if (filling_) return;
        if (index < 0 && cbLang_->count() > 0) {
            cbLang_->setCurrentIndex(0);  // comes back here with the first entry
            return;
        }
        // The item data holds the profile's name for the language. If the list is empty, this
        // stores an empty name, and CanCommit then refuses OK.
        model_->Language = cbLang_->currentData().toString();
        UpdateOkState();
    });
    // No filling_ guard is needed here, since during the fill these only write back the value just
    // read from the model.
    connect(autoLogon_, &QCheckBox::toggled, this, [this](bool on) { model_->AutoLogon = on; });
    connect(confirmQuit_, &QCheckBox::toggled, this, [this](bool on) { model_->ConfirmQuit = on; });
    // Both lists share one handler, which tells them apart by the item's list widget.
    connect(vtTitleConsts_, &QListWidget::itemChanged, this, &TdlgSetup::SwitchChanged);
    return page;
}

QWidget* TdlgSetup::BuildActionsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ActionsPage"));
    confirmTrans_ = Check(page, "ConfirmTrans");
    syncTrans_ = Check(page, "SyncTrans");
    checkUsTradeDates_ = Check(page, "CheckUsTradeDates");
    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* box : {confirmTrans_, syncTrans_, checkUsTradeDates_}) layout->addWidget(box);
    layout->addStretch();
    connect(confirmTrans_, &QCheckBox::toggled, this, [this](bool on) { model_->ConfirmTrans = on; });
    connect(syncTrans_, &QCheckBox::toggled, this, [this](bool on) { model_->SyncTrans = on; });
    connect(checkUsTradeDates_, &QCheckBox::toggled, this, [this](bool on) { model_->CheckUsTradeDates = on; });
    return page;
}

QWidget* TdlgSetup::BuildSignalsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SignalsPage"));
    auto* layout = new QVBoxLayout(page);
    for (const auto& [name, signal] : kSignalBoxes) {
        QCheckBox* box = Check(page, name);
        layout->addWidget(box);
        // The box is kept with its switch id so that FillOnShow can check each box from the model.
        signalBoxes_.emplace_back(box, signal);
        // The structured binding is bound again by name because C++17 cannot capture it directly.
        connect(box, &QCheckBox::toggled, this, [this, signal = signal](bool on) {
            // Without a user profile there are no switches to write.
            if (!filling_ && model_->HasUserProfile()) model_->Signals().Set(signal, on);
        });
    }
    signalEvents_ = new QGroupBox(page);
    signalEvents_->setObjectName(QStringLiteral("SignalEvents"));
    vtSignalEvents_ = new QListWidget(signalEvents_);
    vtSignalEvents_->setObjectName(QStringLiteral("vtSignalEvents"));
    (new QVBoxLayout(signalEvents_))->addWidget(vtSignalEvents_);
    layout->addWidget(signalEvents_, 1);
    connect(vtSignalEvents_, &QListWidget::itemChanged, this, &TdlgSetup::SwitchChanged);
    return page;
}

void TdlgSetup::Translate(bool) {
    const QString setup = QStringLiteral("BaseSetup");
    setWindowTitle(GetText(setup, QStringLiteral("Caption"), QStringLiteral("Options")));
    const std::pair<QWidget*, const char*> pages[] = {{connectionPage_, "GeneralPage"},
                                                      {toolsPage_, "ToolsPage"},
                                                      {actionsPage_, "ActionsPage"},
                                                      {signalsPage_, "SignalsPage"}};
    const char* const english[] = {"Connection", "Tools", "Actions", "Signals"};
    // The count 4 matches both arrays. The tab is looked up by widget, and the key is built as,
    // for example, "GeneralPage.Caption".
    for (int i = 0; i < 4; ++i)
        pages_->setTabText(pages_->indexOf(pages[i].first),
                           GetText(setup, QString::fromLatin1(pages[i].second) + QStringLiteral(".Caption"),
                                   QString::fromLatin1(english[i])));
    for (const TCaption& c : kCaptions)
        SetCaption(findChild<QWidget*>(QString::fromLatin1(c.Name)),
                   GetText(QString::fromLatin1(c.Group), QString::fromLatin1(c.Key), QString::fromLatin1(c.English)));
    fields_->Translate();
    // The constants are reloaded in the active language before the list rows that show them are
    // rewritten.
    consts_->Load();
    TranslateRows();
    // At least the designed client size; more when the language or the font needs it.
    const QSize hint = sizeHint();
    // Unlike the server info dialog, this one gets a fixed size, so the user cannot resize it.
    setFixedSize(std::max(Scale(466), hint.width()), std::max(Scale(464), hint.height()));
}

void TdlgSetup::TranslateRows() {
    // setText emits itemChanged, which must not reach SwitchChanged. The previous value is
    // restored afterwards, so a call during a fill keeps filling_ on.
    const bool filling = std::exchange(filling_, true);
    const QString titleTexts[] = {consts_->UserId, consts_->UserName, consts_->UserRole, consts_->ProfileName};
    for (int i = 0; i < vtTitleConsts_->count(); ++i) {
        QListWidgetItem* item = vtTitleConsts_->item(i);
        const bool row = item->flags() & Qt::ItemIsUserCheckable;
        const int index = item->data(Qt::UserRole).toInt();
        // A row that is not checkable is the placeholder for a logged-off user. A checkable row
        // picks its text by the switch id stored in it, and an id outside 0..3 also gets the
        // placeholder text.
        item->setText(row && index >= 0 && index < 4 ? titleTexts[index] : UserNotRegistered());
    }
    for (int i = 0; i < vtSignalEvents_->count(); ++i) {
        QListWidgetItem* item = vtSignalEvents_->item(i);
        const int index = item->data(Qt::UserRole).toInt();
        // Any id other than Negdeals or Reports gets the unsettled trades text.
        item->setText(index == TSignals::Negdeals  ? consts_->EventNegdeals
                      : index == TSignals::Reports ? consts_->EventReports
                                                   : consts_->EventUsTrades);
    }
    filling_ = filling;
}

void TdlgSetup::showEvent(QShowEvent* event) {
    // The fill runs only on the first show, so hiding and showing the dialog again keeps the
    // user's edits.
    if (!shown_) {
        shown_ = true;
        FillOnShow();
    }
    TfrmBasic::showEvent(event);
}

void TdlgSetup::FillOnShow() {
    const bool logged = model_->Logged();
    const bool mayTrade = model_->MayTrade();
    // The Actions tab appears only for a user who may trade, and the Signals tab only for a
    // logged-on user.
    pages_->setTabVisible(pages_->indexOf(actionsPage_), mayTrade);
    pages_->setTabVisible(pages_->indexOf(signalsPage_), logged);
    showInTitle_->setEnabled(logged);
    signalEvents_->setEnabled(logged);

    // FillNetworks manages filling_ itself, so it is called before the flag is set for the rest of
    // the fill.
    FillNetworks();

    filling_ = true;
    QStringList languages;
    TLanguages::FillNames(languages);
    cbLang_->clear();
    // Each language in its own name; the profile keeps the English name.
    for (int i = 0; i < languages.size(); ++i) cbLang_->addItem(TLanguages::OwnNameOf(i), languages[i]);
    // Each entry shows its own-language name and keeps the profile's name as item data.
    cbLang_->setCurrentIndex(TLanguages::IndexOf(model_->Language));
    autoLogon_->setChecked(model_->AutoLogon);
    confirmQuit_->setChecked(model_->ConfirmQuit);

    vtTitleConsts_->clear();
    vtSignalEvents_->clear();
    // Switch rows exist only when logged on; otherwise the title list gets one placeholder row,
    // and the event list stays empty.
    if (logged) {
        const auto addRows = [](QListWidget* list, const QStringList& texts, TSwitchesChild& switches,
                                const std::vector<int>& indexes) {
            for (size_t i = 0; i < indexes.size(); ++i) {
                // texts and indexes are walked in parallel, so they must have the same length.
                auto* item = new QListWidgetItem(texts[static_cast<qsizetype>(i)], list);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setData(Qt::UserRole, indexes[i]);
                item->setCheckState(switches.Get(indexes[i]) ? Qt::Checked : Qt::Unchecked);
            }
        };
        addRows(vtTitleConsts_, {consts_->UserId, consts_->UserName, consts_->UserRole, consts_->ProfileName},
                model_->ShowInTitle(),
                {TShowInTitle::UserID, TShowInTitle::UserName, TShowInTitle::UserRole, TShowInTitle::ProfileName});
        if (mayTrade) {
            // Event rows are added only for a user who may trade; their texts and ids must stay in
            // the same order.
            addRows(vtSignalEvents_, {consts_->EventNegdeals, consts_->EventReports, consts_->EventUsTrades},
                    model_->Signals(), {TSignals::Negdeals, TSignals::Reports, TSignals::UsTrades});
        }
        for (const auto& [box, signal] : signalBoxes_) box->setChecked(model_->Signals().Get(signal));
    } else {
        auto* item = new QListWidgetItem(UserNotRegistered(), vtTitleConsts_);
        // Without the checkable flag, SwitchChanged ignores this row and TranslateRows keeps it as
        // the placeholder.
        item->setFlags(Qt::ItemIsEnabled);
    }
    confirmTrans_->setChecked(model_->ConfirmTrans);
    syncTrans_->setChecked(model_->SyncTrans);
    checkUsTradeDates_->setChecked(model_->CheckUsTradeDates);
    filling_ = false;

    // The dialog always opens on the connection page, even when it was translated or laid out on
    // another.
    pages_->setCurrentWidget(connectionPage_);
    UpdateDeleteState();
    UpdateOkState();
}

void TdlgSetup::FillNetworks() {
    QStringList names;
    model_->Networks().FillNames(names);
    {
        // Blocking keeps the clearing and refilling from calling ProfileChosen with passing
        // indexes. Resetting to -1 makes the next assignment a real change.
        const QSignalBlocker block(cbProfile_);
        cbProfile_->clear();
        cbProfile_->addItems(names);
        cbProfile_->setCurrentIndex(-1);
    }
    // With signals unblocked again, a valid index reaches ProfileChosen through
    // currentIndexChanged.
    cbProfile_->setCurrentIndex(model_->SelectedIndex());
    // Setting the index that is already chosen reports nothing.
    if (cbProfile_->currentIndex() == -1) ProfileChosen(-1);
}

void TdlgSetup::ProfileChosen(int index) {
    // Only an index inside the list counts; -1 or a stale index just disables the address fields.
    const bool chosen = index >= 0 && index < model_->Networks().Count();
    filling_ = true;
    // SetAddressEnabled may emit Changed, which must not be written into the network.
    fields_->SetAddressEnabled(chosen);
    filling_ = false;
    if (!chosen) return;
    model_->SelectIndex(index);
    ShowNetwork();
}

void TdlgSetup::ShowNetwork() {
    const TNetwork* n = model_->Networks().Selected();
    if (!n) return;
    filling_ = true;
    fields_->Show(*n);
    filling_ = false;
}

void TdlgSetup::FieldChanged() {
    if (filling_) return;
    // EditSelected copies the fields into the selected network and reports the change. That
    // reaches OnNotify through the model's publisher, which updates both buttons.
    model_->EditSelected([this](TNetwork& n) { fields_->Apply(n); });
}

void TdlgSetup::UpdateOkState() { buttons_->button(QDialogButtonBox::Ok)->setEnabled(model_->CanCommit()); }

void TdlgSetup::UpdateDeleteState() { delete_->setEnabled(model_->CanDelete()); }

void TdlgSetup::OnNotify(int32_t eventId, intptr_t) {
    // Only a network change can alter the count of networks that Delete depends on; every event
    // can alter whether OK is allowed.
    if (eventId == TSetupModel::evNetwork) UpdateDeleteState();
    UpdateOkState();
}

void TdlgSetup::AppendNetwork() {
    QString identifier;
    // An empty identifier asks the editor to add a network; an editor that is unset or returns
    // false leaves everything as it was.
    if (!EditNetwork || !EditNetwork(model_->Networks(), identifier)) return;
    // The added network is selected, so the refill below shows it.
    if (TNetwork* added = model_->Networks().FindByIdentifier(identifier)) model_->Networks().Select(added);
    FillNetworks();
    UpdateDeleteState();
    UpdateOkState();
}

void TdlgSetup::ModifyNetwork() {
    const TNetwork* selected = model_->Networks().Selected();
    if (!selected || !EditNetwork) return;
    // A copy, because the editor may write a different identifier back through it.
    QString identifier = selected->Identifier;
    if (!EditNetwork(model_->Networks(), identifier)) return;
    FillNetworks();
    // If the selected index is unchanged, FillNetworks reports no change, so the fields are
    // refreshed here explicitly.
    ShowNetwork();
    UpdateDeleteState();
    UpdateOkState();
}

void TdlgSetup::DeleteNetwork() {
    // The button state is recomputed first, so the check below sees the current number of
    // networks.
    UpdateDeleteState();
    if (!delete_->isEnabled() || !model_->Networks().Selected()) return;
    // The model then selects the neighbour before the deleted network, and the refill shows it.
    model_->DeleteSelected();
    FillNetworks();
    UpdateOkState();
    UpdateDeleteState();
}

void TdlgSetup::BrowseKeyFile() {
    if (!ChooseKeyFile) return;
    const QString file = ChooseKeyFile();
    // An empty name means the user cancelled, and the key file is left as it was.
    if (file.isEmpty()) return;
    fields_->SetKeyFile(file);
    UpdateOkState();
}

void TdlgSetup::SwitchChanged(QListWidgetItem* item) {
    // Only real user clicks on checkable rows are stored, and only when there is a user profile to
    // store them in.
    if (filling_ || !model_->HasUserProfile() || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    const int index = item->data(Qt::UserRole).toInt();
    const bool on = item->checkState() == Qt::Checked;
    if (item->listWidget() == vtTitleConsts_)
        model_->ShowInTitle().Set(index, on);
    else
        model_->Signals().Set(index, on);
}

void TdlgSetup::accept() {
    UpdateOkState();
    // OK is checked again here, since its button state may be stale; when the model refuses, the
    // dialog stays open.
    if (!model_->CanCommit()) return;
    model_->Commit();
    TfrmBasic::accept();
}

void SetNetworkEditor(TNetworkEditor editor) { DefaultNetworkEditor() = std::move(editor); }

bool ExecuteSetupDlg() {
    // Without a loaded profile, the dialog is not shown and the result is false.
    if (!Profile) return false;
    auto* dialog = new TdlgSetup(*Profile, UserProfile, QApplication::activeWindow());
    // The dialog frees itself on closing, so nothing uses the pointer after exec.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog->exec() == QDialog::Accepted;
}
