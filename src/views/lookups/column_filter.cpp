/*
 * Opens the filter editor for one field of a table window's table and writes the user's choice
 * back into that field's filter. A filter whose kind is not the values kind goes to the
 * typed-condition dialog, which is seeded from the current cell. A values filter is turned into a
 * checkable lookup, taken from the filter's enumeration or lookup name, preset with the values in
 * force and shown through ExecuteLookupDialog. Errors thrown inside are logged and shown, and the
 * result is then false, so a caller re-reads the table only on true.
 */
#include "views/lookups/column_filter.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "meta/metadata.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/lookups/lookup_dialog.h"
#include "views/lookups/typed_filter_dialog.h"
#include "views/sheets/table_window.h"

#include <memory>

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("LookupPopup"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// An enumeration name wins over the lookup name, and its type must be described in the metadata. A
// named lookup must have its table described. Both cases throw a translated message, as does a
// missing lookup manager. The result is null only when the manager makes no lookup for the name.
std::unique_ptr<TDBFilter> FilterLookup(const TTrdFieldFilter& filter) {
    if (!LookupManager) throw Exception(Text("NotLoaded", "The lookups are not loaded."));
    if (!filter.EnumName().isEmpty()) {
        if (!MetaData || !MetaData->FindType(filter.EnumName()))
            throw Exception(
                Format(Text("NoType", "The type \"%s\" is not described by the trading server."), {filter.EnumName()}));
        return LookupManager->CreateLookup<TDBFilterEnum>(filter.EnumName());
    }
    std::unique_ptr<TDBFilter> lookup = LookupManager->CreateLookup<TDBFilter>(filter.LookupName());
    if (lookup && (!MetaData || !MetaData->FindTable(lookup->TableName())))
        throw Exception(
            Format(Text("NoTable", "The table \"%s\" is not described by the trading server."), {lookup->TableName()}));
    return lookup;
}

}  // namespace

bool ChooseColumnFilter(TTableWindow* window, int fieldIndex, QWidget* anchor) {
    // No window, no table, a field index out of range or a field without a filter all give false
    // without any dialog.
    if (!window || !window->Table()) return false;
    TTrdFields& fields = window->Table()->Fields();
    if (fieldIndex < 0 || fieldIndex >= fields.Count()) return false;
    TTrdFieldFilter* filter = fields.Field(fieldIndex)->Filter();
    if (!filter) return false;
    try {
        if (filter->Kind() != fkValues) {
            TTrdTable* table = window->Table();
            TTrdField* field = fields.Field(fieldIndex);
            // The current cell proposes the value.
            const QString proposed = table->MoveToCurrent() ? table->FieldDisplayText(field) : QString();
            return EditTypedFilter(field->TypeName, table->GetSecurityDecimals(), filter->Kind(), proposed,
                                   filter->Values);
        }
        // A values filter that names neither a lookup nor an enumeration has nothing to list.
        if (filter->LookupName().isEmpty() && filter->EnumName().isEmpty()) return false;
        std::unique_ptr<TDBFilter> lookup = FilterLookup(*filter);
        if (!lookup) {
            ShowError(Format(Text("NoLookup", "The lookup \"%s\" is not loaded, please update your lookup.json file."),
                             {filter->LookupName()}));
            return false;
        }
        if (!lookup->IsOpen()) return false;  // its error is shown already
        // The values in force come first, checked.
        lookup->SetSelection(filter->Values);
        if (!ExecuteLookupDialog(*lookup, anchor)) return false;
        // The filter's values are written only on OK; a cancelled dialog leaves them as they were.
        filter->Values = lookup->SelectedText();
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("ChooseColumnFilter error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}
