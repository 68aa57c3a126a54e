/*
 * Keeps the six packet-run flags in a JSON file. One table pairs each flag's JSON key with its
 * settings member and with the matching run-option member. Load, Save, SetDefaults, ToOptions and
 * FromOptions all walk that table through pointers to members, so one row covers the file key and
 * the option mapping at once. Load and Save do their file work inside Guarded, each with its own
 * error caption.
 */
#include "packets/packet_settings.h"

#include "core/app_folders.h"
#include "core/exception.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/publisher.h"
#include "packets/packet_texts.h"
#include "packets/process_info.h"

#include <QFile>

namespace {

// The members in the file's order, with the run option each one gives.
struct TMember {
    const char* Name;
    bool TPacketSettings::*Value;
    bool TInputProcessInfo::*Option;
};
constexpr TMember kMembers[] = {
    {"DeleteAfterSuccess", &TPacketSettings::DeleteAfterSuccess, &TInputProcessInfo::DeleteExecuted},
    {"ExecuteAgainSuccess", &TPacketSettings::ExecuteAgainSuccess, &TInputProcessInfo::ExecuteAgain},
    {"ValidateParameters", &TPacketSettings::ValidateParameters, &TInputProcessInfo::ValidateParams},
    {"RequireEntryConfirm", &TPacketSettings::RequireEntryConfirm, &TInputProcessInfo::AskConfirmation},
    {"ShowSuccessExecResults", &TPacketSettings::ShowSuccessExecResults, &TInputProcessInfo::ShowSuccess},
    {"CloseDialogAfterExec", &TPacketSettings::CloseDialogAfterExec, &TInputProcessInfo::CloseDone},
};

}  // namespace

TPacketSettings::TPacketSettings() : publisher_(std::make_unique<TDPublisher>()) {}

TPacketSettings::~TPacketSettings() = default;

void TPacketSettings::InitFileNames() {
    SetFileNames(AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("packetsettings.json")));
}

bool TPacketSettings::SetDefaults() {
    for (const TMember& m : kMembers) this->*m.Value = false;
    return true;
}

bool TPacketSettings::Load() {
    // Defaults are set before anything can fail, so a missing or rejected file leaves every flag
    // false.
    SetDefaults();
    return Guarded(QStringLiteral("PacketSettings.Load error"), [&] {
        if (FileName().isEmpty()) InitFileNames();
        // A missing file is written with the defaults just set, and Load returns what Save
        // returns.
        if (!QFile::exists(FileName())) return Save();
        TJson json;
        if (!LoadJson(FileName(), json) || !json.is_object() || !json.contains("PacketSettings") ||
            !json["PacketSettings"].is_object())
            throw Exception(PacketTexts::SettingsFormatError(FileName()));
        const TJson& settings = json["PacketSettings"];
        // Only the listed keys are read; other keys in the object are ignored.
        for (const TMember& m : kMembers) this->*m.Value = JsonBool(settings, m.Name);
        return true;
    });
}

bool TPacketSettings::Save() {
    return Guarded(QStringLiteral("PacketSettings.Save error"), [&] {
        if (FileName().isEmpty()) InitFileNames();
        TJson settings = TJson::object();
        // Built fresh on each save, so the file ends up holding only "PacketSettings" with the
        // listed keys.
        for (const TMember& m : kMembers) settings[m.Name] = this->*m.Value;
        TJson json = TJson::object();
        json["PacketSettings"] = std::move(settings);
        return SaveJson(json, FileName());
    });
}

void TPacketSettings::ToOptions(TInputProcessInfo& options) const {
    for (const TMember& m : kMembers) options.*m.Option = this->*m.Value;
}

void TPacketSettings::FromOptions(const TInputProcessInfo& options) {
    for (const TMember& m : kMembers) this->*m.Value = options.*m.Option;
}
