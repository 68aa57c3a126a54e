/*
 * Runs the security search from typed text. Find gets the "Finder" lookup from the global lookup
 * manager, binds the text, opens the lookup and passes its rows to the ShowResults callback. Each
 * way out returns a TResult that tells how far the search got. A chosen code is kept in chosen_
 * and shown to the user. Exceptions thrown during the search are logged, shown and returned as
 * frFailed.
 */
#include "data/finder.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"

namespace {

// Gets a user-facing string from the "Consts" section of the translator, passing the English text
// along with the key.
QString Const(const char* key, const char* english) {
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

void TFinder::SetText(const QString& text) {
    // An unchanged text returns early, so the subscriber only hears of real changes.
    if (text == text_) return;
    text_ = text;
    if (OnTextChanged) OnTextChanged();
}

TFinder::TResult TFinder::Find() {
    if (!CanFind()) return frNothing;
    try {
        // With no manager set, lookup stays null and takes the same not-loaded path as when
        // CreateLookup gives no lookup.
        std::unique_ptr<TDBFinder> lookup =
            LookupManager ? LookupManager->CreateLookup<TDBFinder>(QStringLiteral("Finder")) : nullptr;
        if (!lookup) {
            ShowError(Const("FinderNotLoaded", "Finder lookup not loaded, please update your lookup.json file"));
            return frNotLoaded;
        }
        // The text goes to the statement as a bound value, never as SQL.
        lookup->SetSearchText(text_);
        lookup->Open();
        if (!lookup->IsOpen()) return frFailed;  // the lookup has shown why
        if (lookup->RecordCount() == 0) {
            ShowMessage(
                TMessageKind::Information,
                Format(Const("SecFindNone", "No financial instrument has \"%s\" in its code or ISIN."), {text_}));
            return frNoRows;
        }
        // A missing ShowResults callback counts as a cancel, so no code can be chosen without it.
        if (!ShowResults || !ShowResults(*lookup)) return frCancelled;
        QString code = lookup->KeyValue();
        // A drop-down that only moved to the row still names it.
        if (code.isEmpty() && lookup->Key() && lookup->RecNo() > 0) code = lookup->ValueText(lookup->Key()->FieldName);
        if (code.isEmpty()) return frCancelled;
        chosen_ = code;
        ShowMessage(TMessageKind::Information, Format(Const("SecCodeChosen", "SecCode: %s"), {code}));
        return frChosen;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TFinder.Find error"), e);
        ShowError(ExceptionMessage(e));
        return frFailed;
    }
}
