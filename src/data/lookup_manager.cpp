/*
 * Holds the lookup definitions the program can open. On each login it reads lookup.json from the
 * user's roaming folder. It uses the built-in catalogue resource when that file is absent, cannot
 * be opened or lacks a "lookup" array. Each definition is validated, and invalid ones or ones with
 * a code already taken are skipped and counted; one error message covers the whole file. items_
 * holds the parsed items and sources_ the matching JSON in the same order, and SaveText and Save
 * write sources_ back.
 */
#include "data/lookup_manager.h"

#include "core/app_folders.h"
#include "core/events.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/persisted.h"
#include "core/translator.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"

#include <QFile>

// Starts null; the destructor clears it when it names the manager being destroyed.
TLookupManager* LookupManager = nullptr;

namespace {

const QString kFileName = QStringLiteral("lookup.json");
const QString kCatalogueResource = QStringLiteral(":/catalogues/LOOKUP");

// A non-string member is always rejected. An absent, null or blank member passes only when
// optional, and any other text must pass the SQL name rule.
bool IsName(const TJson& object, const char* member, bool optional) {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return optional;
    if (!it->is_string()) return false;
    const QString text = FromStd(it->get<std::string>()).trimmed();
    return text.isEmpty() ? optional : IsValidSqlName(text);
}

// A missing, null or string member passes; any other JSON type fails.
bool IsOptionalText(const TJson& object, const char* member) {
    auto it = object.find(member);
    return it == object.end() || it->is_null() || it->is_string();
}

// Every name a definition gives goes into SQL: one that fails the name rule makes
// the whole definition unusable, as does a key or caption column it does not list.
bool IsValidDefinition(const TJson& d) {
    if (!d.is_object()) return false;
    if (JsonString(d, "code").trimmed().isEmpty() || !IsOptionalText(d, "code")) return false;
    if (!IsName(d, "tableName", true) || !IsOptionalText(d, "tableParam")) return false;
    if (!IsName(d, "keyColumn", false) || !IsName(d, "captionColumn", false) || !IsName(d, "filterColumn", true))
        return false;
    auto columns = d.find("columns");
    if (columns == d.end() || !columns->is_array() || columns->empty()) return false;
    QStringList names;
    for (const TJson& c : *columns) {
        if (!c.is_object() || !IsName(c, "fieldName", false) || !IsName(c, "latName", true)) return false;
        for (const char* m : {"type", "format", "alignment"})
            if (!IsOptionalText(c, m)) return false;
        // A width, when given, must be an integer from 0 to 100000; visible, when given, must be a
        // boolean.
        auto width = c.find("width");
        if (width != c.end() &&
            !(width->is_number_integer() && width->get<long long>() >= 0 && width->get<long long>() <= 100000))
            return false;
        auto visible = c.find("visible");
        if (visible != c.end() && !visible->is_boolean()) return false;
        // Field names are gathered in upper case, so the key, caption and filter columns below
        // match regardless of case.
        names << JsonString(c, "fieldName").trimmed().toUpper();
    }
    for (const char* m : {"keyColumn", "captionColumn", "filterColumn"}) {
        const QString name = JsonString(d, m).trimmed().toUpper();
        if (!name.isEmpty() && !names.contains(name)) return false;
    }
    return true;
}

// Expects a definition that IsValidDefinition accepted, so reading columns and width meets the
// shape already checked. Names are upper-cased to match the field names a statement returns.
std::unique_ptr<TLookupItem> MakeItem(const TJson& d) {
    auto item = std::make_unique<TLookupItem>();
    item->Code = JsonString(d, "code").trimmed();
    item->TableName = JsonString(d, "tableName").trimmed();
    item->TableParam = JsonString(d, "tableParam");
    // Server metadata supplies the table and field captions. With no metadata or no table name,
    // every column stays known.
    const TMDTableItem* table = MetaData && !item->TableName.isEmpty() ? MetaData->FindTable(item->TableName) : nullptr;
    if (table) item->Caption = table->caption;
    bool first = true;
    for (const TJson& c : d.at("columns")) {
        TColumnItem column;
        column.FieldName = JsonString(c, "fieldName").trimmed().toUpper();
        const TMDFieldItem* field = table ? TBasicMetaData::FindField(table->fields, column.FieldName) : nullptr;
        if (table && !field) {
            // Not in the server's table: kept by name only, never shown or selected.
            column.Known = false;
            item->Columns.push_back(column);
            first = false;
            continue;
        }
        if (field) column.Caption = field->caption;
        column.Type = JsonString(c, "type");
        column.Width = c.contains("width") ? static_cast<int32_t>(c.at("width").get<long long>()) : 0;
        column.DisplayFormat = JsonString(c, "format");
        column.LatName = JsonString(c, "latName").trimmed().toUpper();
        column.Visible = JsonBool(c, "visible", true);
        column.Alignment = ParseAlignment(JsonString(c, "alignment"));
        // The first column becomes the default ascending sort. An unknown first column also uses
        // up that place, so no column then has a default sort.
        column.DefaultSort = first;
        column.SortDirection = first ? sdAscending : sdNone;
        first = false;
        item->Columns.push_back(column);
    }
    item->KeyColumn = JsonString(d, "keyColumn").trimmed().toUpper();
    item->CaptionColumn = JsonString(d, "captionColumn").trimmed().toUpper();
    item->FilterColumn = JsonString(d, "filterColumn").trimmed().toUpper();
    // Without a filter column, filtering uses the key column.
    if (item->FilterColumn.isEmpty()) item->FilterColumn = item->KeyColumn;
    return item;
}

}  // namespace

TLookupManager::TLookupManager() = default;
TLookupManager::~TLookupManager() {
    if (LookupManager == this) LookupManager = nullptr;
}

bool TLookupManager::ActionExecute(TDAction* action) {
    // Only a login action reloads the definitions; the result is false for every action.
    if (action && As<TOnUserLoggedIn>(action)) Load();
    return false;
}

QString TLookupManager::FileName() {
    // With no roaming folder the name is empty; Load then uses the catalogue and Save returns
    // false.
    if (!AppFolders || AppFolders->Folder(TAppFolders::fUserRoaming).isEmpty()) return QString();
    return AppFolders->FileName(TAppFolders::fUserRoaming, kFileName);
}

QByteArray TLookupManager::CatalogueText() {
    QFile file(kCatalogueResource);
    // A missing catalogue throws the same message as an unreadable file.
    if (!file.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("error reading ") + kFileName);
    return file.readAll();
}

const TLookupItem* TLookupManager::Find(const QString& code) const {
    // The argument is trimmed and matched ignoring case; stored codes were trimmed in MakeItem.
    for (const auto& item : items_)
        if (item->Code.compare(code.trimmed(), Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

void TLookupManager::LoadText(const QByteArray& text, int* skipped) {
    // Parsing runs with exceptions off, so bad JSON yields a discarded value, which the test below
    // turns into an exception.
    TJson json = TJson::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("lookup") || !json.at("lookup").is_array())
        throw Exception(QStringLiteral("error reading ") + kFileName);
    // Old items are cleared only after the top-level shape passes, so a bad file leaves the
    // previous definitions for the catalogue reload.
    items_.clear();
    sources_ = TJson::array();
    int bad = 0;
    for (const TJson& d : json.at("lookup")) {
        // A later definition that reuses a code is counted as bad, so the first one with that code
        // wins.
        if (!IsValidDefinition(d) || Find(JsonString(d, "code"))) {
            ++bad;
            continue;
        }
        items_.push_back(MakeItem(d));
        sources_.push_back(d);
    }
    if (skipped) *skipped = bad;
}

bool TLookupManager::Load() {
    const QString file = FileName();
    try {
        // With no file or no roaming folder, the catalogue loads without a message and the result
        // is true.
        if (file.isEmpty() || !QFile::exists(file)) {
            LoadText(CatalogueText());
            return true;
        }
        QFile f(file);
        int skipped = 0;
        // A file that cannot be opened, or whose text LoadText rejects, is damaged and replaced by
        // the catalogue.
        bool damaged = !f.open(QIODevice::ReadOnly);
        if (!damaged) {
            try {
                LoadText(f.readAll(), &skipped);
            } catch (const std::exception&) {
                damaged = true;
            }
        }
        // If the catalogue itself fails, the outer handler logs the error and the result is false.
        if (damaged) LoadText(CatalogueText());
        if (damaged || skipped > 0) {
            // One message for the whole file, however much of it is wrong.
            const QString message =
                damaged
                    ? Format(GetText(QStringLiteral("LookupManager"), QStringLiteral("FileDamaged"),
                                     QStringLiteral("The file \"%s\" can not be read; the built-in lookups are used.")),
                             {file})
                    : Format(GetText(QStringLiteral("LookupManager"), QStringLiteral("DefinitionsSkipped"),
                                     QStringLiteral("The file \"%s\" is damaged: %d lookups could not be read.")),
                             {file, skipped});
            Log(message, llError);
            ShowError(message);
        }
        // True only when the user's file loaded with no definition skipped.
        return !damaged && skipped == 0;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TLookupManager.Load error"), e);
        return false;
    }
}

// Only accepted definitions are written, so skipped ones disappear from the text; the JSON is
// indented by one space.
QByteArray TLookupManager::SaveText() const {
    TJson json = TJson::object();
    json["lookup"] = sources_;
    return QByteArray::fromStdString(json.dump(1));
}

// Holds the same content as SaveText, written to the user's file through the persisted-object
// helper.
bool TLookupManager::Save() const {
    const QString file = FileName();
    if (file.isEmpty()) return false;
    TJson json = TJson::object();
    json["lookup"] = sources_;
    return TPersistedObject::SaveJson(json, file);
}
