/*
 * Keeps the user's profile as JSON under a "Profile" object: two sets of named on/off switches
 * (title items and signals) and a list of selected boards. The boards go through the global
 * UserBoards when one is set, and into the profile's own list otherwise. Load writes a defaults
 * file when none exists and otherwise leaves the reading to DoLoad, where a missing section falls
 * back to its defaults. Save rebuilds the whole object from the current values each time. Load,
 * Save, Init and Apply log and show any std::exception and return false.
 */
#include "core/user_profile.h"

#include "core/app_folders.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"

#include <QFile>

IUserBoards* UserBoards = nullptr;
TUserProfile* UserProfile = nullptr;

// ---- switches ----

TSwitchesChild::TSwitchesChild(std::vector<const char*> names) : names_(std::move(names)), values_(names_.size()) {}

// Changed is called only when the stored value really differs, while Assign stores silently.
void TSwitchesChild::Set(int index, bool value) {
    if (Get(index) == value) return;
    Assign(index, value);
    Changed();
}

bool TSwitchesChild::LoadJson(const TJson& json) {
    if (!json.is_object()) return false;
    // A name missing from the object reads as false rather than as its default, so a file naming
    // only some switches turns the rest off. A non-object leaves every value as it was.
    for (size_t i = 0; i < names_.size(); ++i) values_[i] = JsonBool(json, names_[i], false);
    return true;
}

TJson TSwitchesChild::SaveJson() const {
    TJson json = TJson::object();
    // The cast turns the std::vector<bool> proxy reference into a plain bool for the JSON value.
    for (size_t i = 0; i < names_.size(); ++i) json[names_[i]] = static_cast<bool>(values_[i]);
    return json;
}

TShowInTitle::TShowInTitle() : TSwitchesChild({"UserID", "UserName", "UserRole", "ProfileName"}) {}

bool TShowInTitle::SetDefaults() {
    // By default the user's ID, name and role show in the title, and the profile name does not.
    Assign(UserID, true);
    Assign(UserName, true);
    Assign(UserRole, true);
    Assign(ProfileName, false);
    return true;
}

TSignals::TSignals()
    : TSwitchesChild({"SoundOn", "FlashOn", "Replay", "ShowUrgent", "UsTrades", "Reports", "Negdeals", "DontAll"}) {}

bool TSignals::SetDefaults() {
    // The loop relies on the enum order: SoundOn to Negdeals (0 to 6) are switched on, and DontAll
    // (7) is switched off.
    for (int i = SoundOn; i <= Negdeals; ++i) Assign(i, true);
    Assign(DontAll, false);
    return true;
}

// ---- TUserProfile ----

TUserProfile::TUserProfile() {
    AddAction<TOnSelectBoards>();
    showInTitle_ = CreateChild<TShowInTitle>();
    signals_ = CreateChild<TSignals>();
    // Defaults are set here, so the switches hold values before any file is read.
    showInTitle_->SetDefaults();
    signals_->SetDefaults();
}

TUserProfile::~TUserProfile() { SetState(psDestroying); }

void TUserProfile::InitFileNames() {
    // Without AppFolders the name stays empty. Save calls this again whenever the name is empty.
    SetFileNames(AppFolders ? AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("profile.json"))
                            : QString());
}

bool TUserProfile::SetDefaults() {
    showInTitle_->SetDefaults();
    signals_->SetDefaults();
    return true;
}

// While UserBoards is set, ownBoards_ is neither read nor written.
QStringList TUserProfile::Boards() const { return UserBoards ? UserBoards->SelectedBoards() : ownBoards_; }

void TUserProfile::SetBoards(const QStringList& boards) {
    if (UserBoards)
        UserBoards->SetSelectedBoards(boards);
    else
        ownBoards_ = boards;
}

void TUserProfile::DoLoad() {
    if (!QFile::exists(FileName())) {
        SetDefaults();
        return;
    }
    TJson json;
    // The checks short-circuit in order, so operator[] is reached only after contains has found
    // "Profile". That way no empty key is inserted.
    const bool ok =
        LoadJson(FileName(), json) && json.is_object() && json.contains("Profile") && json["Profile"].is_object();
    if (!ok) {
        // The message text comes from GetText, with the built-in text as the fallback, and the
        // file name goes in for %s.
        throw Exception(Format(GetText(QStringLiteral("UserProfile"), QStringLiteral("FormatError"),
                                       QStringLiteral("Ошибочный формат файла настроек пользователя \"%s\".")),
                               {FileName()}));
    }
    const TJson& profile = json["Profile"];
    // psLoading is set only after the format check. The catch below puts psLoaded back before
    // rethrowing, so the state never stays at loading.
    SetState(psLoading);
    try {
        if (profile.contains("ShowInTitle"))
            showInTitle_->LoadJson(profile["ShowInTitle"]);
        else
            showInTitle_->SetDefaults();
        if (profile.contains("Signals"))
            signals_->LoadJson(profile["Signals"]);
        else
            signals_->SetDefaults();
        // A Boards entry that is absent, not an array or empty leaves the current boards
        // untouched. Non-string entries are skipped, and the rest are sorted, so ["FOND","EQBL"]
        // becomes ["EQBL","FOND"].
        if (profile.contains("Boards") && profile["Boards"].is_array() && !profile["Boards"].empty()) {
            QStringList boards;
            for (const auto& b : profile["Boards"])
                if (b.is_string()) boards << FromStd(b.get<std::string>());
            boards.sort();
            SetBoards(boards);
        }
    } catch (...) {
        SetState(psLoaded);
        throw;
    }
    SetState(psLoaded);
}

bool TUserProfile::Load() {
    try {
        // On first use a file of defaults is written, and Load's result is Save's.
        if (!QFile::exists(FileName())) {
            SetDefaults();
            return Save();
        }
        DoLoad();
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UserProfile.Load error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TUserProfile::Save() {
    try {
        if (FileName().isEmpty()) InitFileNames();
        TJson boards = TJson::array();
        for (const QString& b : Boards()) boards.push_back(ToStd(b));
        TJson profile = TJson::object();
        profile["Boards"] = std::move(boards);
        profile["ShowInTitle"] = showInTitle_->SaveJson();
        profile["Signals"] = signals_->SaveJson();
        TJson json = TJson::object();
        json["Profile"] = std::move(profile);
        return SaveJson(json, FileName(), true);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UserProfile.Save error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TUserProfile::Init() {
    try {
        const bool loaded = TPersistedObject::Init();
        if (loaded) Publish<TOnLoadUserProfile>();
        return loaded;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UserProfile.Init error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TUserProfile::Apply() {
    try {
        return Publish<TOnApplyUserProfile>();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UserProfile.Apply error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TUserProfile::ActionExecute(TDAction* action) {
    if (auto* select = As<TOnSelectBoards>(action)) {
        try {
            // An empty string does nothing and saves nothing. Otherwise "EQBL,,FOND" becomes
            // ["EQBL","FOND"] unsorted. When UserBoards is set the string is not stored, and Save
            // writes whatever UserBoards returns. Errors are only logged, and every selection
            // action counts as handled.
            if (select->Boards.isEmpty()) return true;
            if (!UserBoards) ownBoards_ = select->Boards.split(QLatin1Char(','), Qt::SkipEmptyParts);
            Save();
        } catch (const std::exception& e) {
            LogError(QStringLiteral("UserProfile.ActionExecute error"), e);
        }
        return true;
    }
    return false;
}
