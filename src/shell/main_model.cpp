/*
 * Turns the user and session events arriving through ActionExecute into connection states, and
 * each state into a status-line colour and text, a window title, and the start or end of the value
 * sets and signals. TMainStatus holds the status line's fields and sends meStatusChanged through
 * the model's publisher; BeginUpdate/EndUpdate pairs fold several field changes into one notice.
 * SetState drives the rest. Working starts the value sets and rebuilds the title from the user's
 * profile. Disconnecting and LoggedOut save and stop the sets and signals and go back to the plain
 * product title.
 */
#include "shell/main_model.h"

#include "trading/transactions.h"

#include "core/events.h"
#include "core/guard.h"
#include "core/translator.h"
#include "core/user_profile.h"
#include "data/finder.h"
#include "data/trade_data.h"
#include "data/value_sets.h"
#include "net/profile.h"
#include "net/sys_time.h"
#include "net/user.h"
#include "shell/product_title.h"
#include "signals/signal_manager.h"

namespace {

// Status words come from the "Consts" section, with the English text handed to GetText as its
// third argument.
QString Const(const char* key, const char* english) {
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

// Inside a BeginUpdate/EndUpdate pair this only marks the change as pending; outside one, the
// views hear at once.
void TMainStatus::Changed() {
    if (updates_ > 0) {
        pending_ = true;
        return;
    }
    model_.Notify(TMainModel::meStatusChanged);
}

// Only the outermost EndUpdate sends, and only if something changed. With two nested pairs and one
// change, the inner EndUpdate takes updates_ from 2 to 1 and sends nothing; the outer one takes it
// to 0 and sends one meStatusChanged. An unmatched EndUpdate does nothing, because updates_ > 0 is
// tested before the decrement.
void TMainStatus::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0 && pending_) {
        pending_ = false;
        model_.Notify(TMainModel::meStatusChanged);
    }
}

// Like every setter below, ignores an unchanged value, so repeating a state raises no notice.
void TMainStatus::SetColour(uint32_t colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    Changed();
}

void TMainStatus::SetTimeText(const QString& text) {
    if (time_ == text) return;
    time_ = text;
    Changed();
}

void TMainStatus::SetDateText(const QString& text) {
    if (date_ == text) return;
    date_ = text;
    Changed();
}

void TMainStatus::SetText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    Changed();
}

void TMainStatus::SetProgress(int32_t progress) {
    if (progress_ == progress) return;
    progress_ = progress;
    Changed();
}

TMainModel::TMainModel()
    : title_(ProductTitle()), transactions_(std::make_unique<TTransactions>()),
      valueSets_(ObjectFactory().CreateObject<TValueSetsManager>()) {
    // Points ValueSets at this model's manager. The destructor clears it only if it still points
    // here.
    ValueSets = valueSets_.get();
    // Reports to publisher_, which is declared first in the class and so is already built when the
    // constructor body runs.
    signals_ = std::make_unique<TSignalManager>(publisher_);
    finder_ = std::make_unique<TFinder>();  // the last part made
    finder_->OnTextChanged = [this] { Notify(meDataActions); };
    // Registers each event class that ActionExecute below tells apart with As<>.
    AddAction<TOnUserConnecting>();
    AddAction<TOnUserDisconnecting>();
    AddAction<TOnUserLoggedIn>();
    AddAction<TOnUserLoggedOut>();
    AddAction<TOnSysTimeChange>();
    AddAction<TOnLoadUserProfile>();
    AddAction<TOnApplyUserProfile>();
    AddAction<TOnInitialization>();
    AddAction<TOnBeginingWork>();
    AddAction<TOnSelectLanguage>();
    // state_ starts at 0, so this is a real change: red-orange "Disconnected", the product title,
    // and meStateChanged. EndValueSets returns at once because valueSetsStarted_ is still false.
    SetState(msLoggedOut);
}

TMainModel::~TMainModel() {
    // A window closed without a log-off keeps the sets all the same.
    EndValueSets();
    // Both calls return early when already ended, so one that ran at the log-off is not repeated
    // here.
    EndSignals();
    // Leaves ValueSets alone if it points at some other manager by now.
    if (ValueSets == valueSets_.get()) ValueSets = nullptr;
}

void TMainModel::StartSignals() {
    // Starts only once work has begun, only with a profile, and not while already active. Failures
    // go to Guarded under the given message.
    if (state_ != msWorking || !UserProfile || signals_->Active()) return;
    Guarded(QStringLiteral("MainModel.StartSignals error"), [&] { signals_->Start(UserProfile->Signals()); });
}

void TMainModel::EndSignals() {
    if (!signals_->Active()) return;
    Guarded(QStringLiteral("MainModel.EndSignals error"), [&] {
        signals_->SaveSeen();
        signals_->StopSignals();
    });
}

void TMainModel::StartValueSets() {
    if (valueSetsStarted_) return;
    // Set before Init runs, so the sets count as started even if Init fails, and EndValueSets will
    // still save and unload them. Unload first drops anything still loaded before the fresh read.
    valueSetsStarted_ = true;
    Guarded(QStringLiteral("MainModel.ValueSets.Init error"), [&] {
        valueSets_->Unload();
        valueSets_->Init();
    });
}

void TMainModel::EndValueSets() {
    if (!valueSetsStarted_) return;
    valueSetsStarted_ = false;
    Guarded(QStringLiteral("MainModel.ValueSets.Unload error"), [&] {
        valueSets_->Save();
        valueSets_->Unload();
    });
}

bool TMainModel::UseValueSets() const { return valueSets_->Active(); }

// Changes only the in-memory flag; the manager's subscribers get EventChanged and the data actions
// are refreshed.
void TMainModel::SetUseValueSets(bool on) {
    if (valueSets_->Active() == on) return;
    valueSets_->SetActive(on);
    valueSets_->Publisher().Notify(TValueSetsManager::EventChanged);
    Notify(meDataActions);
}

// Returns false without showing anything before work begins. Init reads the copy from what Save
// has just written, so it starts equal to the live sets. The live sets are reloaded and recomputed
// only when show returns true and the copy saves; on cancel, accepted stays false.
bool TMainModel::EditValueSets(const std::function<bool(TValueSetsManager& copy)>& show) {
    if (!valueSetsStarted_) return false;
    bool accepted = false;
    Guarded(QStringLiteral("MainModel.EditValueSets error"), [&] {
        valueSets_->Save();
        auto copy = ObjectFactory().CreateObject<TValueSetsManager>();
        copy->Init();
        if (!show(*copy)) return;
        // The copy's Active is the file's, which is ours: saved just above.
        if (!copy->Save()) return;
        valueSets_->Load();
        valueSets_->Recompute();
        valueSets_->Publisher().Notify(TValueSetsManager::EventChanged);
        accepted = true;
    });
    return accepted;
}

// The first matching class wins. Returns true for every action, whether or not any branch handled
// it.
bool TMainModel::ActionExecute(TDAction* action) {
    if (As<TOnUserConnecting>(action)) {
        SetState(msConnecting);
    } else if (As<TOnUserDisconnecting>(action)) {
        SetState(msDisconnecting);
    } else if (As<TOnUserLoggedIn>(action)) {
        SetState(msLoggedIn);
    } else if (As<TOnUserLoggedOut>(action)) {
        SetState(msLoggedOut);
    } else if (As<TOnSysTimeChange>(action)) {
        // Without SysTime, or with an invalid time, both texts become empty. The pair sends a
        // single notice for time and date together.
        const QDateTime time = SysTime ? SysTime->Time() : QDateTime();
        status_.BeginUpdate();
        status_.SetTimeText(time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString());
        status_.SetDateText(time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        status_.EndUpdate();
    } else if (As<TOnLoadUserProfile>(action) || As<TOnApplyUserProfile>(action) || As<TOnSelectLanguage>(action)) {
        // The role's name and the state's words follow the interface language.
        RebuildTitle();
        // On a language change the status text is re-read for the current state. State 0 has no
        // words, so the text is left as it is.
        if (As<TOnSelectLanguage>(action) && !StateText(state_).isEmpty()) {
            status_.BeginUpdate();
            status_.SetText(StateText(state_));
            status_.EndUpdate();
        }
        if (As<TOnApplyUserProfile>(action) && signals_->Active() && UserProfile)
            Guarded(QStringLiteral("MainModel.ApplySignals error"),
                    [&] { signals_->ApplyOptions(UserProfile->Signals()); });
        // The signals' captions are read in the new language.
        if (As<TOnSelectLanguage>(action)) Notify(meSignalsToolbar);
    } else if (As<TOnBeginingWork>(action)) {
        SetState(msWorking);
    } else if (auto* init = As<TOnInitialization>(action)) {
        status_.BeginUpdate();
        status_.SetText(init->Status);
        status_.SetProgress(init->Progress);
        status_.EndUpdate();
    }
    return true;
}

// Progress is always reset to -1, which hides it. clearTime blanks the time and date.
void TMainModel::ShowState(uint32_t colour, const QString& text, bool clearTime) {
    status_.BeginUpdate();
    status_.SetColour(colour);
    if (clearTime) {
        status_.SetTimeText(QString());
        status_.SetDateText(QString());
    }
    status_.SetText(text);
    status_.SetProgress(-1);
    status_.EndUpdate();
}

// Only the colour and text change; time, date and progress stay. A reason of "  lost \n link "
// gives "Disconnected: lost link", and a blank reason gives just "Disconnected".
void TMainModel::ShowSessionEnded(const QString& reason) {
    QString text = StateText(msLoggedOut);
    if (!reason.trimmed().isEmpty()) text += QStringLiteral(": ") + reason.simplified();
    status_.BeginUpdate();
    status_.SetColour(RedOrangeColour);
    status_.SetText(text);
    status_.EndUpdate();
}

// LoggedIn and Working share "Connected"; 0 and unknown values give an empty string.
QString TMainModel::StateText(uint8_t state) {
    switch (state) {
    case msConnecting: return Const("Connecting", "Connecting...");
    case msDisconnecting: return Const("Disconnecting", "Disconnecting...");
    case msLoggedOut: return Const("Disconnected", "Disconnected");
    case msLoggedIn:
    case msWorking: return Const("Connected", "Connected");
    default: return QString();
    }
}

void TMainModel::SetState(uint8_t state) {
    // Rejecting 0 keeps the model from returning to its initial, unset state.
    if (state == 0 || state == state_) return;
    state_ = state;
    switch (state) {
    case msConnecting: ShowState(YellowColour, StateText(state), true); break;
    // Both leaving states end the sets and signals, restore the plain product title and clear the
    // time; only the colour differs.
    case msDisconnecting:
        EndValueSets();
        EndSignals();
        title_ = ProductTitle();
        Notify(meTitleChanged);
        ShowState(YellowColour, StateText(state), true);
        break;
    case msLoggedOut:
        EndValueSets();
        EndSignals();
        title_ = ProductTitle();
        Notify(meTitleChanged);
        ShowState(RedOrangeColour, StateText(state), true);
        break;
    // LoggedIn keeps the time and date shown.
    case msLoggedIn: ShowState(GreenColour, StateText(state), false); break;
    // Working is the only state that starts the value sets. The signals start separately, through
    // StartSignals.
    case msWorking:
        StartValueSets();
        RebuildTitle();
        ShowState(GreenColour, StateText(state), false);
        break;
    default: break;
    }
    // Sent after the status notice, on every accepted change.
    Notify(meStateChanged);
}

void TMainModel::RebuildTitle() {
    // Read from the left: login, name, role, connection, product; each as the user chose.
    QString title = ProductTitle();
    if (User && User->IsLogged() && UserProfile) {
        const TShowInTitle& show = UserProfile->ShowInTitle();
        const TNetwork* network = Profile ? Profile->Networks().Selected() : nullptr;
        const QString items[] = {User->Login(), User->UserName(), User->RoleCaption(),
                                 network ? network->Name() : QString()};
        // Walks down from the last index and prepends each item, so the result reads in items[]
        // order. With login and role shown, the title becomes login - role - product title. The
        // loop indexes items[] directly by TShowInTitle's indices.
        for (int i = TShowInTitle::ProfileName; i >= TShowInTitle::UserID; --i)
            if (show.Get(i) && !items[i].isEmpty()) title = items[i] + QStringLiteral(" - ") + title;
    }
    // Only a title that differs is stored and announced, so repeated profile events send no
    // notice.
    if (title == title_) return;
    title_ = title;
    Notify(meTitleChanged);
}

void TMainModel::SetFullScreen(bool on) {
    if (fullScreen_ == on) return;
    fullScreen_ = on;
    Notify(meViewChanged);
}

bool TMainModel::CanClose() const {
    // A log-on between its session and its work: the tables must be in before anything is freed.
    return state_ != msLoggedIn || (TradeData && TradeData->Loaded());
}
