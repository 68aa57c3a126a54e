/*
 * Keeps the last values of the transaction dialogs as a "DialogParams" array of JSON objects, one
 * per dialog name. TParams owns a TDialogParams collection but can be pointed at another. Load
 * reads the user's file, or else the defaults file, and feeds each element to LoadElement. Save
 * writes the user's file from SaveElements, and a user disconnecting triggers a save.
 */
#include "core/params.h"

#include "core/app_folders.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"

#include <QFile>

TParams* Params = nullptr;

IDialogParamSet::~IDialogParamSet() = default;

TDialogParam::TDialogParam() = default;
TDialogParam::~TDialogParam() = default;

void TDialogParam::SetHolder(std::unique_ptr<IDialogParamSet> holder) { holder_ = std::move(holder); }

void TDialogParams::LoadElement(const TJson& element) {
    // Non-object elements are skipped; a repeated name reuses the earlier entry, so the last
    // element with that name wins.
    if (!element.is_object()) return;
    const QString name = JsonString(element, "Name");
    TDialogParam* param = Find(name);
    if (!param) {
        param = AddItem();
        param->SetName(name);
    }
    // The text is stored whether or not a holder exists; without a holder it is what SaveElements
    // writes back.
    param->Json = QByteArray::fromStdString(element.dump());
    if (param->Holder()) param->Holder()->Load(element);
}

TJson TDialogParams::SaveElements() const {
    TJson array = TJson::array();
    for (int i = 0; i < Count(); ++i) {
        const TDialogParam* p = At(i);
        // Stored text that no longer parses gives a discarded value, which the object check below
        // turns into an empty object, so the entry is saved with its name only.
        TJson element = p->Holder() ? p->Holder()->Save() : TJson::parse(p->Json.toStdString(), nullptr, false);
        if (!element.is_object()) element = TJson::object();
        TJson out = TJson::object();
        // The name comes from the entry, and any "Name" in the element is skipped; example: entry
        // "Buy" with stored text {"Name":"Old","Qty":5} is saved as {"Name":"Buy","Qty":5}.
        out["Name"] = ToStd(p->Name());
        for (auto it = element.begin(); it != element.end(); ++it)
            if (it.key() != "Name") out[it.key()] = it.value();
        array.push_back(std::move(out));
    }
    return array;
}

TParams::TParams() : own_(ObjectFactory().CreateObject<TDialogParams>()), params_(own_.get()) {
    AddAction<TOnUserDisconnecting>();
}

// Set before own_ is destroyed, so a Changed reached during that teardown does not save.
TParams::~TParams() { SetState(psDestroying); }

void TParams::InitFileNames() {
    const QString own = AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("params.json"));
    SetFileNames(own, AppFolders->FileName(TAppFolders::fDefaults, QStringLiteral("params.json")));
}

bool TParams::Load() {
    try {
        QString source = FileName();
        // The defaults file is read only while the user's file does not exist.
        if (!QFile::exists(source)) source = DefaultFileName();
        if (!QFile::exists(source)) {
            // With neither file present, the defaults are written at once, so the next Load finds
            // the user's file.
            SetDefaults();
            return Save();
        }
        TJson json;
        if (!LoadJson(source, json) || !json.is_object() || !json.contains("DialogParams") ||
            !json["DialogParams"].is_array()) {
            throw Exception(
                Format(GetText(QStringLiteral("Params"), QStringLiteral("FormatError"),
                               QStringLiteral("Ошибочный формат файла последних исполненых ордеров \"%s\".")),
                       {source}));
        }
        // psLoading keeps Changed from saving while the collection is rebuilt; the catch below
        // ends the update and resets the state before rethrowing.
        SetState(psLoading);
        params_->BeginUpdate();
        try {
            params_->Clear();
            for (const auto& element : json["DialogParams"]) params_->LoadElement(element);
        } catch (...) {
            params_->EndUpdate();
            SetState(psLoaded);
            throw;
        }
        params_->EndUpdate();
        SetState(psLoaded);
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Params.Load error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TParams::Save() {
    try {
        TJson json = TJson::object();
        json["DialogParams"] = params_->SaveElements();
        return SaveJson(json, FileName(), true);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Params.Save error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TParams::ActionExecute(TDAction* action) {
    if (As<TOnUserDisconnecting>(action)) {
        Save();
        return true;
    }
    return false;
}
