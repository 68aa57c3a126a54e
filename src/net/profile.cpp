/*
 * Keeps the machine-wide settings and the list of connection profiles, and reads and writes them
 * as one JSON document with a "config" object and a "networks" array. TNetworks owns the TNetwork
 * items and tracks the selected one. Its changes reach the owning TProfile's Changed only outside
 * a BeginUpdate/EndUpdate bracket, while each selection is published at once as notification 1.
 * Load takes the user's file, else the defaults file, else writes the defaults; a damaged file is
 * salvaged over the defaults and rewritten. Init sets the file names, loads and publishes
 * TOnLoadProfile, and Apply hands the selected connection to the clients through TOnApplyProfile.
 */
#include "net/profile.h"

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "net/network_client.h"

#include <QFile>
#include <QUuid>

#include <algorithm>

// Starts null; nothing in this file assigns it.
TProfile* Profile = nullptr;

// ---- TNetwork ----

void TNetwork::SetName(const QString& value) {
    name_ = value;
    KeyChanged();
}

void TNetwork::AddUser(const QString& login) {
    // Empty logins are ignored, and duplicates are matched case-insensitively: after "ivan",
    // adding "IVAN" changes nothing.
    if (login.isEmpty() || Users.contains(login, Qt::CaseInsensitive)) return;
    Users << login;
    Users.sort(Qt::CaseInsensitive);
    // For a TNetworks collection this reaches TNetworks::Changed, which marks the profile changed
    // unless an update is under way.
    if (Collection()) Collection()->Changed(this);
}

QString TNetwork::RootURL() const { return TNetworkClient::MakeRootURL(Host, Port, Server, Scheme); }

// ---- TNetworks ----

TNetwork* TNetworks::Add(const QString& identifier, const QString& name) {
    // The update bracket keeps the SetName below from reporting a change of a half-built item.
    BeginUpdate();
    TNetwork* n = AddItem();
    // Without an identifier the item gets a fresh UUID, upper case and without braces.
    n->Identifier = identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : identifier;
    n->SetName(name);
    EndUpdate();
    return n;
}

void TNetworks::Select(TNetwork* network) {
    // Selecting the current item again neither marks a change nor notifies.
    if (network == selected_) return;
    selected_ = network;
    Changed(network);
    // Notification 1 carries the network pointer, which is null when the selection is cleared; it
    // is sent even during an update.
    if (profile_) profile_->Publisher().Notify(1, reinterpret_cast<intptr_t>(network));
}

TNetwork* TNetworks::FindByIdentifier(const QString& identifier) const {
    // A linear, case-insensitive search; the first match wins, and null comes back when none
    // matches.
    for (int i = 0; i < Count(); ++i)
        if (At(i)->Identifier.compare(identifier, Qt::CaseInsensitive) == 0) return At(i);
    return nullptr;
}

void TNetworks::FillNames(QStringList& names) const {
    names.clear();
    for (int i = 0; i < Count(); ++i) names << At(i)->Name();
}

QString TNetworks::RootURL() const {
    if (!selected_) {
        throw Exception(GetText(QStringLiteral("Consts"), QStringLiteral("NoSelectedNetwork"),
                                QStringLiteral("Can not get root URL. There is not selected network profile.")));
    }
    return selected_->RootURL();
}

// The selection is cleared before the item goes, so selected_ never points at a removed item.
void TNetworks::Remove(TDCollectionItem* item) {
    if (item == selected_) selected_ = nullptr;
    TDTypedCollection<TNetwork>::Remove(item);
    Changed(nullptr);
}

void TNetworks::Changed(TDCollectionItem*) {
    // A collection without a profile, or one inside an update, only records nothing.
    if (profile_ && !Updating()) profile_->Changed();
}

// ---- TProfile ----

TProfile::TProfile() : networks_(ObjectFactory().CreateObject<TNetworks>(this)) { ProfileLanguage = this; }

TProfile::~TProfile() {
    SetState(psDestroying);
    // The global is cleared only if it still points here, so a newer profile that took it over
    // keeps it.
    if (ProfileLanguage == this) ProfileLanguage = nullptr;
}

void TProfile::InitFileNames() {
    SetFileNames(AppFolders->FileName(TAppFolders::fRoaming, QStringLiteral("config.json")),
                 AppFolders->FileName(TAppFolders::fDefaults, QStringLiteral("config.json")));
}

bool TProfile::SetDefaults() {
    const uint8_t old = State();
    // The previous state is restored at the end, so SetDefaults can run inside a load without
    // ending it.
    SetState(psLoading);
    language_ = QStringLiteral("Russian");
    lastUser_.clear();
    autoLogon_ = true;
    confirmQuit_ = true;
    confirmTrans_ = syncTrans_ = checkUsTradeDates_ = false;
    std::fill(std::begin(Bounds), std::end(Bounds), 0);
    networks_->BeginUpdate();
    // Clearing the selection before Clear keeps selected_ from pointing at a freed item; both
    // Select calls still publish notification 1.
    networks_->Select(nullptr);
    networks_->Clear();
    TNetwork* n = networks_->Add(QString(), QStringLiteral("Default Connection"));
    networks_->Select(n);
    networks_->EndUpdate();
    SetState(old);
    return true;
}

void TProfile::SetLanguage(const QString& value) {
    // Empty values and repeats are ignored; during a load the hint below is not shown.
    if (value.isEmpty() || value == language_) return;
    language_ = value;
    Changed();
    if (State() != psLoading) {
        ShowMessage(TMessageKind::Information,
                    GetText(QStringLiteral("Consts"), QStringLiteral("LangChangeHint"),
                            QStringLiteral("You have changed application interface language. Table and column "
                                           "captions that come from the trading server change at the next log-on.")));
    }
}

// Each setter goes through SetValue, so only a real change marks the profile changed.
void TProfile::SetLastUser(const QString& value) { SetValue(lastUser_, value); }
void TProfile::SetAutoLogon(bool value) { SetValue(autoLogon_, value); }
void TProfile::SetConfirmQuit(bool value) { SetValue(confirmQuit_, value); }
void TProfile::SetConfirmTrans(bool value) { SetValue(confirmTrans_, value); }
void TProfile::SetSyncTrans(bool value) { SetValue(syncTrans_, value); }
void TProfile::SetCheckUsTradeDates(bool value) { SetValue(checkUsTradeDates_, value); }

namespace {

// Only an integer from 1 to 65535 counts: 70000, 0 or the text "8008" all give the fallback.
uint16_t JsonPort(const TJson& object, const char* name, uint16_t fallback) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    const auto v = it->get<int64_t>();
    return v > 0 && v < 65536 ? static_cast<uint16_t>(v) : fallback;
}

// A missing or non-integer member reads 0.
int32_t JsonInt(const TJson& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_number_integer() ? it->get<int32_t>() : 0;
}

}  // namespace

void TProfile::ReadJson(const TJson& json, bool salvaged) {
    // An empty object stands in for a missing "config" or "networks", so the reads below find
    // nothing instead of failing.
    static const TJson kNone = TJson::object();
    const TJson& config = json.contains("config") && json["config"].is_object() ? json["config"] : kNone;
    // A member a salvaged text lacks keeps what is there; an intact file's missing member reads false.
    auto text = [&](const char* name, const QString& current) {
        return JsonString(config, name, salvaged ? current : QString());
    };
    // For example, a salvaged text without "AutoLogon" keeps true, while an intact file without it
    // reads false.
    auto flag = [&](const char* name, bool current) { return JsonBool(config, name, salvaged && current); };
    // The state stays psLoading until the end; if an exception leaves it there, Load's handler
    // sets psLoaded.
    SetState(psLoading);
    language_ = text("Language", language_);
    lastUser_ = text("LastUser", lastUser_);
    autoLogon_ = flag("AutoLogon", autoLogon_);
    confirmQuit_ = flag("ConfirmQuit", confirmQuit_);
    confirmTrans_ = flag("ConfirmTrans", confirmTrans_);
    syncTrans_ = flag("SyncTrans", syncTrans_);
    checkUsTradeDates_ = flag("CheckUsTradeDates", checkUsTradeDates_);
    // An intact file starts from zero bounds, so a coordinate it lacks reads 0; a salvaged text
    // keeps the current one.
    if (!salvaged) std::fill(std::begin(Bounds), std::end(Bounds), 0);
    if (config.contains("Bounds") && config["Bounds"].is_object()) {
        const TJson& b = config["Bounds"];
        const char* names[] = {"X", "Y", "W", "H"};
        for (int i = 0; i < 4; ++i)
            if (!salvaged || b.contains(names[i])) Bounds[i] = JsonInt(b, names[i]);
    }
    const TJson& list = json.contains("networks") && json["networks"].is_array() ? json["networks"] : kNone;
    const bool anyNetwork = std::any_of(list.begin(), list.end(), [](const TJson& e) { return e.is_object(); });
    // An intact file always replaces the list, so one with no network objects leaves it empty with
    // nothing selected; a salvaged text without one keeps the defaults Load set.
    if (!salvaged || anyNetwork) {
        networks_->BeginUpdate();
        networks_->Select(nullptr);
        networks_->Clear();
        for (const TJson& element : list) {
            if (!element.is_object()) continue;
            // A missing "IDN" gives a fresh identifier through Add.
            TNetwork* n = networks_->Add(JsonString(element, "IDN"), JsonString(element, "Name"));
            // Missing members keep the new item's defaults for host, port and path; scheme and
            // certificate file default to empty.
            n->Host = JsonString(element, "Host", n->Host);
            n->Port = JsonPort(element, "Port", n->Port);
            n->Server = JsonString(element, "Server", n->Server);
            n->Scheme = JsonString(element, "Scheme");
            n->CaFile = JsonString(element, "CaFile");
            if (element.contains("ECP") && element["ECP"].is_object()) {
                const TJson& ecp = element["ECP"];
                n->Signing = JsonBool(ecp, "Signing");
                n->KeyFile = JsonString(ecp, "KeyFile");
                n->Host1 = JsonString(ecp, "Host1", n->Host1);
                n->Port1 = JsonPort(ecp, "Port1", n->Port1);
                n->Host2 = JsonString(ecp, "Host2", n->Host2);
                n->Port2 = JsonPort(ecp, "Port2", n->Port2);
            }
            // Each network marked "Active" is selected in turn, so the last one wins.
            if (JsonBool(element, "Active")) networks_->Select(n);
            if (element.contains("Users") && element["Users"].is_array()) {
                for (const TJson& u : element["Users"])
                    if (u.is_string()) n->Users << FromStd(u.get<std::string>());
            }
        }
        // What was read must be usable: a log-on needs a selected connection.
        if (salvaged && !networks_->Selected() && networks_->Count() > 0) networks_->Select(networks_->At(0));
        networks_->EndUpdate();
    }
    SetState(psLoaded);
    // Notification 2 tells listeners that a load has finished.
    publisher_.Notify(2);
}

bool TProfile::Load() {
    try {
        QString source = FileName();
        // The user's own file comes first, and the defaults file is read only when that is
        // missing.
        if (!QFile::exists(source)) source = DefaultFileName();
        if (!QFile::exists(source)) {
            SetDefaults();
            // With neither file present, the defaults are written to the user's file.
            return Save();
        }
        TJson json;
        // A file counts as intact only when it parses to an object with a "config" object and a
        // "networks" array; anything less goes to salvage.
        if (LoadJson(source, json) && json.is_object() && json.contains("config") && json["config"].is_object() &&
            json.contains("networks") && json["networks"].is_array()) {
            ReadJson(json, false);
            return true;
        }
        // Reported once: the settings that could be read go over the defaults and are written
        // anew; the damaged file of the user stays beside it for a look.
        QFile file(source);
        // An unreadable file is salvaged from empty text.
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // The defaults go in first so the salvaged values land on top of them.
        SetDefaults();
        ReadJson(SalvageJson(text), true);
        const Exception error(Format(GetText(QStringLiteral("Profile"), QStringLiteral("FormatError"),
                                             QStringLiteral("Ошибочный формат файла общих настроек \"%s\".")),
                                     {source}));
        LogError(QStringLiteral("Profile.Load error"), error);
        // Only the user's own file is moved aside; a damaged defaults file stays where it is.
        if (source == FileName()) {
            try {
                MoveAside(source, QStringLiteral("Profile: the settings are written anew from what could be read."));
            } catch (const std::exception& e) {
                LogError(QStringLiteral("Profile.Load error"), e);
            }
        }
        Save();
        ShowError(ExceptionMessage(error));
        // The settings are usable here, yet the damage is reported as a failed load.
        return false;
    } catch (const std::exception& e) {
        if (State() == psLoading) SetState(psLoaded);
        LogError(QStringLiteral("Profile.Load error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TProfile::Save() {
    try {
        // File names are set on first use, so Save also works before Init.
        if (FileName().isEmpty()) InitFileNames();
        TJson config = TJson::object();
        // An empty language is written as "Russian".
        config["Language"] = ToStd(language_.isEmpty() ? QStringLiteral("Russian") : language_);
        config["LastUser"] = ToStd(lastUser_);
        config["AutoLogon"] = autoLogon_;
        config["ConfirmQuit"] = confirmQuit_;
        config["ConfirmTrans"] = confirmTrans_;
        config["SyncTrans"] = syncTrans_;
        config["CheckUsTradeDates"] = checkUsTradeDates_;
        config["Bounds"] = {{"X", Bounds[0]}, {"Y", Bounds[1]}, {"W", Bounds[2]}, {"H", Bounds[3]}};
        TJson networks = TJson::array();
        for (int i = 0; i < networks_->Count(); ++i) {
            const TNetwork* n = networks_->At(i);
            TJson e = TJson::object();
            e["IDN"] = ToStd(n->Identifier);
            e["Name"] = ToStd(n->Name());
            e["Host"] = ToStd(n->Host);
            e["Port"] = n->Port;
            e["Server"] = ToStd(n->Server);
            // Scheme and certificate file are left out when empty, which ReadJson reads back as
            // empty.
            if (!n->Scheme.isEmpty()) e["Scheme"] = ToStd(n->Scheme);
            if (!n->CaFile.isEmpty()) e["CaFile"] = ToStd(n->CaFile);
            e["ECP"] = {{"Signing", n->Signing}, {"KeyFile", ToStd(n->KeyFile)}, {"Host1", ToStd(n->Host1)},
                        {"Port1", n->Port1},     {"Host2", ToStd(n->Host2)},     {"Port2", n->Port2}};
            // Only the selected network is written as active, so at most one is.
            e["Active"] = n == networks_->Selected();
            if (!n->Users.isEmpty()) {
                TJson users = TJson::array();
                for (const QString& u : n->Users) users.push_back(ToStd(u));
                e["Users"] = std::move(users);
            }
            networks.push_back(std::move(e));
        }
        TJson json = TJson::object();
        json["config"] = std::move(config);
        json["networks"] = std::move(networks);
        return SaveJson(json, FileName(), true);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Profile.Save error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TProfile::Init() {
    try {
        InitFileNames();
        const bool loaded = Load();
        // The salvage path already set defaults, so this catches only a failure that left no
        // networks; these defaults are not saved.
        if (!loaded && networks_->Count() == 0) SetDefaults();  // at start: the built-in defaults, unsaved
        // Listeners hear of the load even when it failed.
        Publish<TOnLoadProfile>();
        return loaded;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Profile.Init error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TProfile::Apply() {
    try {
        TNetwork* n = networks_->Selected();
        // Without a selection nothing is published.
        if (!n) return false;
        // The certificate file is static and shared by every network client, an empty one
        // included, and is set before the listeners run.
        TNetworkClient::CaFile() = n->CaFile;
        return Publish<TOnApplyProfile>([&](TOnApplyProfile& e) {
            e.Host = n->Host;
            e.Port = n->Port;
            e.ServerPath = n->Server;
            e.Language = language_;
            e.Scheme = n->Scheme;
        });
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Profile.Apply error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}
