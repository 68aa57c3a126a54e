#pragma once

// The options dialog's working copy of the settings: the connection profiles, the language and
// options of the machine-wide profile, and the logged-on user's caption and signal switches.
// Nothing reaches the profiles or the disk before Commit.

#include "core/dobject.h"
#include "core/publisher.h"
#include "core/translator.h"

#include <QString>

#include <functional>
#include <memory>

class TNetwork;
class TNetworks;
class TProfile;
class TShowInTitle;
class TSignals;
class TUserProfile;

class TSetupModel : public TDObject {
public:
    // Publisher events.
    enum : int32_t { evNetwork = 1, evShowInTitle = 2, evSignals = 3 };

    // The user profile is null while nobody is logged on.
    TSetupModel(TProfile& profile, TUserProfile* userProfile);
    ~TSetupModel() override;

    TDPublisher& Publisher() { return publisher_; }

    // Copies the settings; the copies report their changes through the publisher.
    void Load();
    // Writes the copy back, each profile saved once; the user profile is then applied.
    void Commit();

    QString Language;
    bool AutoLogon = false;
    bool ConfirmQuit = false;
    bool ConfirmTrans = false;
    bool SyncTrans = false;
    bool CheckUsTradeDates = false;

    TNetworks& Networks() { return *networks_; }
    TShowInTitle& ShowInTitle() { return *showInTitle_; }
    TSignals& Signals() { return *signals_; }
    bool HasUserProfile() const { return userProfile_ != nullptr; }

    // A user is logged on and has a user profile.
    bool Logged() const;
    // Logged with a role that may trade (not a viewer).
    bool MayTrade() const;

    // Changes the copy's selected network and reports it; nothing without a selection.
    void EditSelected(const std::function<void(TNetwork&)>& edit);
    void SelectIndex(int index);
    int SelectedIndex() const;
    // More than one network: the last one is never deleted.
    bool CanDelete() const;
    // Deletes the selected network and selects the one before it (the first when it was first).
    void DeleteSelected();
    // The copy can be written: a selected network with name, server path and port (and, when it
    // signs, signing host 1 and port 1), and a language.
    bool CanCommit() const;

private:
    void CutRoutes();

    TProfile& profile_;
    TUserProfile* userProfile_;
    TDPublisher publisher_;
    std::unique_ptr<TNetworks> networks_;
    std::unique_ptr<TShowInTitle> showInTitle_;
    std::unique_ptr<TSignals> signals_;
};

// The caption items and signal events, in the order of their switches' rows.
class TSetupStrConsts : public TBaseStrConsts {
public:
    using TBaseStrConsts::TBaseStrConsts;
    void Load() override;
    QString UserId, UserName, UserRole, ProfileName;
    QString EventNegdeals, EventReports, EventUsTrades;
};
