#pragma once

// The machine-wide configuration ("config.json"): language, options and the
// connection profiles, one of them selected.

#include "core/collection.h"
#include "core/persisted.h"
#include "core/publisher.h"
#include "core/translator.h"

#include <QRect>
#include <QStringList>

class TProfile;

class TNetwork : public TDCollectionItem {
public:
    QString Name() const override { return name_; }
    void SetName(const QString& value) override;

    QString Identifier;
    // A fresh installation looks for the server on this machine; 0.0.0.0 names no server.
    QString Host = QStringLiteral("127.0.0.1");
    uint16_t Port = 8008;
    QString Server = QStringLiteral("TradeEngine");
    // "https" for an encrypted link with verified certificates; empty or "http": plain HTTP.
    QString Scheme;
    // Certificates to trust for "https" besides the system's (a PEM file); empty: the system's.
    QString CaFile;
    bool Signing = false;
    QString KeyFile;
    QString Host1 = QStringLiteral("127.0.0.1");
    uint16_t Port1 = 2024;
    QString Host2 = QStringLiteral("127.0.0.1");
    uint16_t Port2 = 2024;
    QStringList Users;

    // Adds a login once, keeps the list sorted and saves.
    void AddUser(const QString& login);
    QString RootURL() const;

private:
    QString name_;
};

class TNetworks : public TDTypedCollection<TNetwork> {
public:
    explicit TNetworks(TProfile* profile = nullptr) : profile_(profile) {}
    TNetwork* Add(const QString& identifier, const QString& name);
    void Select(TNetwork* network);
    TNetwork* Selected() const { return selected_; }
    TNetwork* FindByIdentifier(const QString& identifier) const;
    void FillNames(QStringList& names) const;
    // Raises without a selection.
    QString RootURL() const;

    void Remove(TDCollectionItem* item) override;
    void Changed(TDCollectionItem* item) override;

private:
    TProfile* profile_;
    TNetwork* selected_ = nullptr;
};

class TProfile : public TPersistedObject, public IProfileLanguage {
public:
    TProfile();
    ~TProfile() override;

    void InitFileNames() override;
    bool SetDefaults() override;
    bool Init() override;
    bool Load() override;
    bool Save() override;
    bool Apply() override;

    QString LanguageName() const override { return language_; }
    TDPublisher& Publisher() { return publisher_; }
    TNetworks& Networks() { return *networks_; }

    QString Language() const { return language_; }
    void SetLanguage(const QString& value);
    QString LastUser() const { return lastUser_; }
    void SetLastUser(const QString& value);
    bool AutoLogon() const { return autoLogon_; }
    void SetAutoLogon(bool value);
    bool ConfirmQuit() const { return confirmQuit_; }
    void SetConfirmQuit(bool value);
    bool ConfirmTrans() const { return confirmTrans_; }
    void SetConfirmTrans(bool value);
    bool SyncTrans() const { return syncTrans_; }
    void SetSyncTrans(bool value);
    bool CheckUsTradeDates() const { return checkUsTradeDates_; }
    void SetCheckUsTradeDates(bool value);
    // Left, top, right, bottom.
    int32_t Bounds[4] = {0, 0, 0, 0};

    // Options of the current log-on, not saved.
    bool NoCache = false;
    bool NoLayout = false;
    bool TurnOnLogging = false;

    QString RootURL() const { return networks_->RootURL(); }

private:
    template <class T>
    void SetValue(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Changed();
    }
    // Reads a file's settings. A salvaged text (what a damaged file still held) changes only the
    // values it holds, and its networks only when it holds one.
    void ReadJson(const TJson& json, bool salvaged);

    TDPublisher publisher_;
    QString language_ = QStringLiteral("Russian");
    QString lastUser_;
    bool autoLogon_ = true;
    bool confirmQuit_ = true;
    bool confirmTrans_ = false;
    bool syncTrans_ = false;
    bool checkUsTradeDates_ = false;
    std::unique_ptr<TNetworks> networks_;
};

extern TProfile* Profile;
