/*
 * Holds an editable copy of the options: plain fields, a detached list of networks, and copies of
 * the user's caption and signal switches. Load fills the copies from the profiles, then connects
 * callbacks that report each change through the model's publisher. Commit writes everything back
 * inside update scopes, switches the language first and finally applies the user profile.
 * CanCommit and CanDelete decide when OK and Delete may be used. CutRoutes runs before reloading
 * and on destruction, so no callback fires into a model being refilled or destroyed.
 */
#include "shell/setup_model.h"
#include "core/guard.h"
#include "core/translator.h"

#include "core/user_profile.h"
#include "meta/access_manager.h"
#include "net/profile.h"
#include "net/user.h"

namespace {

// A list of connection profiles that belongs to no profile: it never saves, it reports.
class TNetworksCopy : public TNetworks {
public:
    // Set by Load and cleared by CutRoutes.
    std::function<void()> OnChange;
    void Changed(TDCollectionItem*) override {
        // Nothing is reported inside an update batch, so AssignNetworks does not report once per
        // copied network.
        if (!Updating() && OnChange) OnChange();
    }
};

// Every field of a network, the identifier included.
void CopyNetwork(const TNetwork& from, TNetwork& to) {
    to.Host = from.Host;
    to.Port = from.Port;
    to.Server = from.Server;
    to.Scheme = from.Scheme;
    to.CaFile = from.CaFile;
    to.Signing = from.Signing;
    to.KeyFile = from.KeyFile;
    to.Host1 = from.Host1;
    to.Port1 = from.Port1;
    to.Host2 = from.Host2;
    to.Port2 = from.Port2;
    to.Users = from.Users;
}

// Replaces the target's networks by copies of the source's and selects the same identifier.
void AssignNetworks(const TNetworks& from, TNetworks& to) {
    to.BeginUpdate();
    // Deselected before Clear, so the selection never points at a removed network.
    to.Select(nullptr);
    to.Clear();
    for (int i = 0; i < from.Count(); ++i)
        CopyNetwork(*from.At(i), *to.Add(from.At(i)->Identifier, from.At(i)->Name()));
    to.EndUpdate();
    // The selection is restored by identifier after the batch ends; if the source has none
    // selected, the target stays unselected.
    if (const TNetwork* selected = from.Selected()) to.Select(to.FindByIdentifier(selected->Identifier));
}

void AssignSwitches(const TSwitchesChild& from, TSwitchesChild& to) {
    // Switches are copied by position, 0 to from.Count() - 1, so both sets must share the same
    // layout.
    for (int i = 0; i < from.Count(); ++i) to.Set(i, from.Get(i));
}

// Ends an update of a persisted object also when the work in it raises.
class TUpdateScope {
public:
    // Begins on construction and ends in the destructor, so every exit from the scope closes the
    // update.
    explicit TUpdateScope(TPersistedObject& object) : object_(object) { object_.BeginUpdate(); }
    ~TUpdateScope() { object_.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TPersistedObject& object_;
};

}  // namespace

TSetupModel::TSetupModel(TProfile& profile, TUserProfile* userProfile)
    : profile_(profile), userProfile_(userProfile), networks_(std::make_unique<TNetworksCopy>()),
      showInTitle_(std::make_unique<TShowInTitle>()), signals_(std::make_unique<TSignals>()) {}

// Cut first, because the callbacks capture this and would otherwise outlive the model.
TSetupModel::~TSetupModel() { CutRoutes(); }

void TSetupModel::CutRoutes() {
    static_cast<TNetworksCopy&>(*networks_).OnChange = nullptr;
    showInTitle_->OnChange = nullptr;
    signals_->OnChange = nullptr;
}

void TSetupModel::Load() {
    // Cut before refilling, so the copies are rebuilt without reporting each step.
    CutRoutes();
    Language = profile_.Language();
    AutoLogon = profile_.AutoLogon();
    ConfirmQuit = profile_.ConfirmQuit();
    ConfirmTrans = profile_.ConfirmTrans();
    SyncTrans = profile_.SyncTrans();
    CheckUsTradeDates = profile_.CheckUsTradeDates();
    AssignNetworks(profile_.Networks(), *networks_);
    // Connected only after the copy, with the selected network's pointer as the event parameter.
    static_cast<TNetworksCopy&>(*networks_).OnChange = [this] {
        publisher_.Notify(evNetwork, reinterpret_cast<intptr_t>(networks_->Selected()));
    };
    // Without a user profile, the switch copies keep their initial values and report nothing.
    if (userProfile_) {
        AssignSwitches(userProfile_->ShowInTitle(), *showInTitle_);
        AssignSwitches(userProfile_->Signals(), *signals_);
        showInTitle_->OnChange = [this] { publisher_.Notify(evShowInTitle); };
        signals_->OnChange = [this] { publisher_.Notify(evSignals); };
    }
}

void TSetupModel::Commit() {
    // The interface takes a new language at once (every open window follows), so the hint the
    // profile shows for the change already reads in it.
    if (Translator && Language != profile_.Language())
        Guarded(QStringLiteral("Translator.SelectLanguage"), [&] { Translator->SelectLanguage(Language); });
    {
        TUpdateScope update(profile_);
        profile_.SetLanguage(Language);
        profile_.SetAutoLogon(AutoLogon);
        profile_.SetConfirmQuit(ConfirmQuit);
        profile_.SetConfirmTrans(ConfirmTrans);
        profile_.SetSyncTrans(SyncTrans);
        profile_.SetCheckUsTradeDates(CheckUsTradeDates);
        AssignNetworks(*networks_, profile_.Networks());
    }
    // Views that list the profiles (the log-on dialog) read the new list.
    profile_.Publisher().Notify(2);
    // Without a user profile, only the profile itself is written.
    if (!userProfile_) return;
    {
        TUpdateScope update(*userProfile_);
        AssignSwitches(*showInTitle_, userProfile_->ShowInTitle());
        AssignSwitches(*signals_, userProfile_->Signals());
    }
    // Applied after the update scope has closed, so it works on the finished switch values.
    userProfile_->Apply();
}

bool TSetupModel::Logged() const { return userProfile_ && User && User->IsLogged(); }

// Trading needs a logged-on user with a non-zero role that is not a viewer.
bool TSetupModel::MayTrade() const { return Logged() && User->Role() && !TAccessManager::IsViewer(User->Role()); }

void TSetupModel::EditSelected(const std::function<void(TNetwork&)>& edit) {
    TNetwork* selected = networks_->Selected();
    if (!selected) return;
    edit(*selected);
    // Changed is called explicitly, so edits made straight on the fields are still reported.
    networks_->Changed(selected);
}

void TSetupModel::SelectIndex(int index) {
    // An index out of range clears the selection instead of failing.
    networks_->Select(index >= 0 && index < networks_->Count() ? networks_->At(index) : nullptr);
}

int TSetupModel::SelectedIndex() const { return networks_->Selected() ? networks_->Selected()->Index() : -1; }

// At least one network must always remain.
bool TSetupModel::CanDelete() const { return networks_->Count() > 1; }

void TSetupModel::DeleteSelected() {
    TNetwork* selected = networks_->Selected();
    if (!selected || !CanDelete()) return;
    const int index = selected->Index();
    delete selected;
    // For example, deleting index 3 selects index 2, and deleting index 0 selects the new first
    // network.
    SelectIndex(std::max(0, index - 1));
}

bool TSetupModel::CanCommit() const {
    const TNetwork* n = networks_->Selected();
    // OK needs a selected network with a name, a server and a non-zero port, plus a chosen
    // language. A signing network also needs Host1 and a non-zero Port1; for example, signing with
    // an empty Host1 is refused.
    if (!n || n->Name().isEmpty() || n->Server.isEmpty() || n->Port == 0 || Language.isEmpty()) return false;
    return !n->Signing || (!n->Host1.isEmpty() && n->Port1 != 0);
}

// Reads the list texts in the current language; the dialog calls this from Translate before
// rewriting its rows.
void TSetupStrConsts::Load() {
    const QString title = QStringLiteral("AppTitleConsts"), events = QStringLiteral("SetupSE");
    UserId = GetText(title, QStringLiteral("UserId"), QStringLiteral("User Identifier"));
    UserName = GetText(title, QStringLiteral("UserName"), QStringLiteral("User Name"));
    UserRole = GetText(title, QStringLiteral("UserRole"), QStringLiteral("User Type"));
    ProfileName = GetText(title, QStringLiteral("ProfileName"), QStringLiteral("Connection Profile Name"));
    EventNegdeals = GetText(events, QStringLiteral("EventNegdeals"), QStringLiteral("Received negdeals"));
    EventReports = GetText(events, QStringLiteral("EventReports"), QStringLiteral("Received reports"));
    EventUsTrades = GetText(events, QStringLiteral("EventUsTrades"), QStringLiteral("Pending unsettled trades"));
}
