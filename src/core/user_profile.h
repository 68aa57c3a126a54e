#pragma once

// The user's own settings: title items, signal switches and selected boards ("profile.json").

#include "core/persisted.h"
#include "core/publisher.h"

#include <QStringList>

#include <array>

// Where the user's selected boards live (the user record); the profile stores and restores them.
class IUserBoards {
public:
    virtual ~IUserBoards() = default;
    virtual QStringList SelectedBoards() const = 0;
    virtual void SetSelectedBoards(const QStringList& boards) = 0;
};
extern IUserBoards* UserBoards;

// A child made of named Boolean switches.
class TSwitchesChild : public TPersistedChild {
public:
    bool Get(int index) const { return values_.at(static_cast<size_t>(index)); }
    void Set(int index, bool value);
    int Count() const { return static_cast<int>(names_.size()); }
    bool LoadJson(const TJson& json) override;
    TJson SaveJson() const override;

protected:
    explicit TSwitchesChild(std::vector<const char*> names);
    // Stores without saving.
    void Assign(int index, bool value) { values_.at(static_cast<size_t>(index)) = value; }

private:
    std::vector<const char*> names_;
    std::vector<bool> values_;
};

class TShowInTitle : public TSwitchesChild {
public:
    enum : int { UserID = 0, UserName = 1, UserRole = 2, ProfileName = 3 };
    TShowInTitle();
    bool SetDefaults() override;
};

class TSignals : public TSwitchesChild {
public:
    enum : int { SoundOn = 0, FlashOn, Replay, ShowUrgent, UsTrades, Reports, Negdeals, DontAll };
    TSignals();
    bool SetDefaults() override;
};

class TUserProfile : public TPersistedObject {
public:
    TUserProfile();
    ~TUserProfile() override;
    bool ActionExecute(TDAction* action) override;

    void InitFileNames() override;
    bool SetDefaults() override;
    bool Init() override;
    bool Load() override;
    bool Save() override;
    bool Apply() override;

    TShowInTitle& ShowInTitle() { return *showInTitle_; }
    TSignals& Signals() { return *signals_; }
    TDPublisher& Publisher() { return publisher_; }

    // The user's boards (the user record's when there is one).
    QStringList Boards() const;
    void SetBoards(const QStringList& boards);

private:
    void DoLoad();
    TDPublisher publisher_;
    std::unique_ptr<TShowInTitle> showInTitle_;
    std::unique_ptr<TSignals> signals_;
    QStringList ownBoards_;
};

extern TUserProfile* UserProfile;
