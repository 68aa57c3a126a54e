/*
 * Gives a memory table the behaviour of a transaction's or a table key's parameter set. It copies
 * another table's current record field by field with conversion by target type, and compares such
 * records. It saves the records to a JSON "ParamSet" array, either in one call or split into a
 * snapshot taken on the owner's thread and a static step that builds the JSON. Loading reads
 * members back with the matching conversions. It also declares fields from metadata, and renders
 * field values as transaction parameter text through ValueText and the Put helpers.
 */
#include "tables/param_set.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "memtable/date_time_text.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "net/profile.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <vector>

// Calling AfterCreate here gives a fresh set the same flags as a reused set that AfterCreate
// resets.
TBaseParamSet::TBaseParamSet() { AfterCreate(); }

// ConfirmMode 0 hands the confirmation decision back to the profile. SetConfirm later switches to
// mode 1 with its own flag.
void TBaseParamSet::AfterCreate() {
    ShowResult = true;
    AutoAppend = true;
    DialogMode = 0;
    MessageKind = 2;
    ConfirmVerb.clear();
    confirm_ = false;
    ConfirmMode = 0;
}

void TBaseParamSet::FillTransaction(TTransaction&) const {}

bool TBaseParamSet::NeedConfirm() const {
    switch (ConfirmMode) {
    // Without a profile the safer answer is to ask.
    case 0: return Profile ? Profile->ConfirmTrans() : true;
    // Mode 1 is set by SetConfirm. Any other mode never asks.
    case 1: return confirm_;
    default: return false;
    }
}

namespace {

const QString kGuid = QStringLiteral("GUID");

bool IsGuid(const TBaseMemField& field) { return field.Name() == kGuid; }

// The JSON member of a field: its name without the double quotes of a reserved word.
std::string MemberName(const TBaseMemField& field) { return ToStd(BareName(field.Name())); }

// A NULL date-time counts as day 0. CopyValue, ReadMember and ValueText all treat day 0 as "no
// date".
double DayCount(const TBaseMemField& field) { return field.IsNull() ? 0 : DateTimeToDayCount(field.AsDateTime()); }

// Fixed notation with the fewest digits that read back to the same value. For example, 0.1 gives
// "0.1" and 1e20 gives "100000000000000000000", never an exponent.
QString ShortestText(double value) { return QString::number(value, 'f', QLocale::FloatingPointShortest); }

// One value of another field, converted by the type of the target.
void CopyValue(TMemField& target, const TMemField& source) {
    // An ENTRYTYPE char field is never left empty: it gets a blank instead of NULL or code 0.
    const bool entryType = target.Name() == QLatin1String("ENTRYTYPE");
    // A NULL source gives a GUID string field a fresh GUID and an ENTRYTYPE char field a blank.
    // Every other target becomes NULL.
    if (source.IsNull()) {
        if (IsGuid(target) && target.DataType() == mftString)
            target.SetAsString(TBaseParamSet::NewGuid());
        else if (entryType && target.DataType() == mftChar)
            target.SetAsChar(QLatin1Char(' '));
        else
            target.SetNull(true);
        return;
    }
    switch (target.DataType()) {
    case mftInteger:
    case mftInt64:
    case mftDouble:
        if (source.DataType() == mftChar || source.DataType() == mftString || source.DataType() == mftText) {
            // Text that is no number copies as 0, as an empty entry would.
            const QString text = source.DisplayText().trimmed();
            // A failed conversion yields 0. For example, " 12.5 " gives 12.5 in a double target
            // but 0 in an integer target, because toLongLong rejects a fraction.
            if (target.DataType() == mftDouble)
                target.SetAsDouble(text.toDouble());
            else
                target.SetAsVariant(text.toLongLong());
        } else {
            target.SetAsVariant(source.AsVariant());
        }
        break;
    case mftDateTime: {
        // A non-date source is read as a day count through QVariant, so a text that is no number
        // also gives 0, and 0 makes the target NULL.
        const double days = source.DataType() == mftDateTime ? DayCount(source) : source.AsVariant().toDouble();
        if (days == 0)
            target.SetNull(true);
        else
            target.SetAsDateTime(DayCountToDateTime(days));
        break;
    }
    case mftChar: {
        // A non-char source gives its first displayed character. An empty text leaves code 0,
        // which ENTRYTYPE then replaces with a blank.
        QChar c = source.DataType() == mftChar ? source.AsChar() : QChar();
        if (source.DataType() != mftChar) {
            const QString text = source.DisplayText();
            if (!text.isEmpty()) c = text.at(0);
        }
        if (entryType && c.unicode() == 0) c = QLatin1Char(' ');
        target.SetAsChar(c);
        break;
    }
    case mftBoolean:
        target.SetAsBoolean(source.DataType() == mftBoolean ? source.AsBoolean() : source.AsVariant().toBool());
        break;
    case mftString:
    case mftText: {
        const QString text = source.DisplayText();
        // An empty text written to the GUID field becomes a fresh GUID instead.
        target.SetAsString(text.isEmpty() && IsGuid(target) ? TBaseParamSet::NewGuid() : text);
        break;
    }
    default: target.SetAsVariant(source.AsVariant()); break;
    }
}

// A whole number from a JSON number or a numeric string; false for anything else.
bool JsonInteger(const TJson& value, qint64& number) {
    // A float is truncated toward zero, so 3.9 gives 3 and -3.9 gives -3. A string is trimmed and
    // must be a whole number: " 42 " gives 42, while "4.2" fails.
    if (value.is_number_integer()) {
        number = value.get<qint64>();
        return true;
    }
    if (value.is_number_float()) {
        number = static_cast<qint64>(value.get<double>());
        return true;
    }
    if (value.is_string()) {
        bool ok = false;
        number = FromStd(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}

bool JsonNumber(const TJson& value, double& number) {
    if (value.is_number()) {
        number = value.get<double>();
        return true;
    }
    if (value.is_string()) {
        bool ok = false;
        number = FromStd(value.get<std::string>()).trimmed().toDouble(&ok);
        return ok;
    }
    return false;
}

// One field from its member; a member of an unexpected kind leaves the field as it is.
void ReadMember(TMemField& field, const TJson& value) {
    switch (field.DataType()) {
    case mftInteger:
    case mftInt64: {
        if (value.is_string() && FromStd(value.get<std::string>()).trimmed().isEmpty()) {
            field.SetNull(true);  // written from a NULL field
            break;
        }
        qint64 number = 0;
        // A member that is no integer form leaves the field's current value.
        if (!JsonInteger(value, number)) break;
        if (field.DataType() == mftInteger)
            field.SetAsInteger(static_cast<qint32>(number));
        else
            field.SetAsInt64(number);
        break;
    }
    case mftDouble: {
        double number = 0;
        if (JsonNumber(value, number)) field.SetAsDouble(number);
        break;
    }
    case mftDateTime: {
        double days = 0;
        if (!JsonNumber(value, days)) break;
        // Day 0 loads as NULL, which mirrors DayCount saving a NULL date-time as 0.
        if (days == 0)
            field.SetNull(true);
        else
            field.SetAsDateTime(DayCountToDateTime(days));
        break;
    }
    case mftChar:
        // The appended blank makes an empty string load as ' ' rather than index past the end.
        if (value.is_string()) field.SetAsChar((FromStd(value.get<std::string>()) + QLatin1Char(' ')).at(0));
        break;
    case mftBoolean:
        // True for a true boolean, any nonzero number, or "1" or "true" in any case. Any other
        // string gives false, and other JSON kinds leave the field unchanged.
        if (value.is_boolean()) {
            field.SetAsBoolean(value.get<bool>());
        } else if (value.is_number()) {
            field.SetAsBoolean(value.get<double>() != 0);
        } else if (value.is_string()) {
            const QString text = FromStd(value.get<std::string>()).trimmed();
            field.SetAsBoolean(text == QLatin1String("1") ||
                               text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        }
        break;
    case mftString:
    case mftText:
        // Numbers and booleans are stored as their JSON text, so 12 gives "12" and true gives
        // "true".
        if (value.is_string())
            field.SetAsString(FromStd(value.get<std::string>()));
        else if (value.is_number() || value.is_boolean())
            field.SetAsString(FromStd(value.dump()));
        break;
    default:
        if (value.is_string())
            field.SetAsVariant(FromStd(value.get<std::string>()));
        else if (value.is_number())
            field.SetAsVariant(value.get<double>());
        break;
    }
}

}  // namespace

// A missing field throws before any copy and is only logged, so the set stays unchanged. The two
// special copies below run after the by-name pass and overwrite its values for their fields.
void TBaseParamSet::AssignRecord(const TMemTable& source) {
    try {
        // Every field is matched first, so that a set of other fields copies nothing.
        std::vector<std::pair<TMemField*, TMemField*>> pairs;
        for (int i = 0; i < Fields()->Count(); ++i) {
            TMemField* own = Fields()->Field(i);
            const QString name = own->Name();
            TMemField* other = source.FindField(name);
            if (!other) throw Exception(Format(QStringLiteral("field %s not found in assign set"), {name}));
            pairs.emplace_back(own, other);
        }
        for (const auto& [own, other] : pairs) CopyValue(*own, *other);
        // The own amount field's name carries double quotes, as a reserved word is written.
        const QString value = QStringLiteral("\"VALUE\"");
        if (TMemField* accint = source.FindField(QStringLiteral("VALUE_ACCINT")); accint && FindField(value))
            CopyValue(*FindField(value), *accint);
        if (TMemField* balance = source.FindField(QStringLiteral("BALANCE"));
            balance && FindField(QStringLiteral("QUANTITY")))
            CopyValue(*FindField(QStringLiteral("QUANTITY")), *balance);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TBaseParamSet.AssignRecord error"), e);
    }
}

// Compares this set's current record with the other's current record. Fields only the other table
// has are ignored, the GUID field is never compared, and a name missing in the other table or a
// different type gives false.
bool TBaseParamSet::Equals(const TMemTable* other) const {
    if (!other || other->RecordCount() == 0) return false;
    try {
        for (int i = 0; i < Fields()->Count(); ++i) {
            const TMemField* own = Fields()->Field(i);
            const TMemField* theirs = other->FindField(own->Name());
            if (!theirs || theirs->DataType() != own->DataType()) return false;
            if (IsGuid(*own)) continue;
            if (own->DisplayText() != theirs->DisplayText()) return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TBaseParamSet.Equals error"), e);
        return false;
    }
}

// Each record's values in field order: numbers as DoSave writes them, anything else as its text.
struct TBaseParamSet::TSavedValues {
    // vkInteger values are turned back into integers when written. vkDouble covers both doubles
    // and date-times as day counts.
    enum TKind : char { vkInteger, vkDouble, vkText };
    // Each member named once, in field order.
    std::vector<std::string> Names;
    // Per field written: its kind and its member; a field whose member an earlier field took writes
    // that member, as an assignment by name would.
    std::vector<std::pair<TKind, size_t>> Fields;
    // The number of records taken. DoSave writes exactly this many objects.
    int Records = 0;
    // Record by record, in field order: the numbers (integers exactly, as they are 32-bit) and
    // the texts apart, each as compact as it goes.
    std::vector<double> Numbers;
    std::vector<QString> Texts;
};

// Slots are found by name. For example, fields A, B and then a third field whose member is also
// "A" give Names {A, B} and slots 0, 1, 0, so the third field's value is the one written for "A".
// Only 32-bit integers go in as numbers; other integer types fall to text.
std::shared_ptr<const TBaseParamSet::TSavedValues> TBaseParamSet::TakeSavedValues() const {
    auto saved = std::make_shared<TSavedValues>();
    std::vector<const TMemField*> fields;
    size_t texts = 0;
    for (int i = 0; i < Fields()->Count(); ++i) {
        const TMemField* f = Fields()->Field(i);
        // The amount field of the deal sets shares its member with the parameter "VALUE".
        if (f->Name() == QLatin1String("VALUE")) continue;
        std::string name = MemberName(*f);
        const auto same = std::find(saved->Names.begin(), saved->Names.end(), name);
        const auto kind = f->DataType() == mftInteger                                  ? TSavedValues::vkInteger
                          : f->DataType() == mftDouble || f->DataType() == mftDateTime ? TSavedValues::vkDouble
                                                                                       : TSavedValues::vkText;
        saved->Fields.emplace_back(kind, static_cast<size_t>(same - saved->Names.begin()));
        if (same == saved->Names.end()) saved->Names.push_back(std::move(name));
        fields.push_back(f);
        if (kind == TSavedValues::vkText) ++texts;
    }
    saved->Records = RecordCount();
    // Reserves the exact sizes: per record, one text for each text field and one number for each
    // other field.
    saved->Texts.reserve(static_cast<size_t>(RecordCount()) * texts);
    saved->Numbers.reserve(static_cast<size_t>(RecordCount()) * (fields.size() - texts));
    // Walking the records moves the current one; it is put back at the end.
    auto* self = const_cast<TBaseParamSet*>(this);
    const int current = RecNo();
    // Record numbers here run from 1 to RecordCount.
    for (int r = 1; r <= RecordCount(); ++r) {
        self->SetRecNo(r);
        for (const TMemField* f : fields) {
            switch (f->DataType()) {
            case mftInteger: saved->Numbers.push_back(f->IsNull() ? 0 : f->AsInteger()); break;
            case mftDouble: saved->Numbers.push_back(f->IsNull() ? 0.0 : f->AsDouble()); break;
            case mftDateTime: saved->Numbers.push_back(DayCount(*f)); break;
            default: saved->Texts.push_back(f->DisplayText()); break;
            }
        }
    }
    // The record is restored only when there are records, so SetRecNo is never called on an empty
    // table.
    if (RecordCount() > 0) self->SetRecNo(current);
    return saved;
}

// Must consume Numbers and Texts in the same field order that TakeSavedValues filled them, or the
// values would shift between fields. Every slot is assigned each record, because each name came
// from at least one field, so moving members out below leaves none stale.
void TBaseParamSet::DoSave(const TSavedValues& saved, TJson& json) {
    TJson records = TJson::array();
    auto& array = records.get_ref<TJson::array_t&>();
    array.reserve(static_cast<size_t>(saved.Records));
    std::vector<TJson> members(saved.Names.size());
    auto number = saved.Numbers.begin();
    auto text = saved.Texts.begin();
    for (int r = 0; r < saved.Records; ++r) {
        for (const auto& [kind, slot] : saved.Fields) {
            switch (kind) {
            // The cast back to qint64 writes the integer with no fraction in the JSON.
            case TSavedValues::vkInteger: members[slot] = static_cast<qint64>(*number++); break;
            case TSavedValues::vkDouble: members[slot] = *number++; break;
            case TSavedValues::vkText: members[slot] = ToStd(*text++); break;
            }
        }
        // The members go in as they are: their names are known to differ.
        TJson record = TJson::object();
        auto& object = static_cast<TJson::object_t::Container&>(record.get_ref<TJson::object_t&>());
        object.reserve(saved.Names.size());
        for (size_t k = 0; k < saved.Names.size(); ++k) object.emplace_back(saved.Names[k], std::move(members[k]));
        array.push_back(std::move(record));
    }
    // Replaces any "ParamSet" member json already had.
    json["ParamSet"] = std::move(records);
}

// On an error the failure is only logged, and json may be left without the array.
void TBaseParamSet::DoSave(TJson& json) const {
    try {
        DoSave(*TakeSavedValues(), json);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TBaseParamSet.DoSave error"), e);
    }
}

// A non-object json, or a missing or non-array "ParamSet", appends nothing. Each object element
// appends one record, and fields without a member keep the appended record's initial values.
void TBaseParamSet::DoLoad(const TJson& json, bool clear) {
    try {
        if (clear) Clear();
        if (!json.is_object()) return;
        const auto array = json.find("ParamSet");
        if (array == json.end() || !array->is_array()) return;
        for (const TJson& element : *array) {
            if (!element.is_object()) continue;  // nothing to read from it
            Append();
            for (int i = 0; i < Fields()->Count(); ++i) {
                TMemField* f = Fields()->Field(i);
                // Its member, when there is one, is the parameter "VALUE"'s (see DoSave).
                if (f->Name() == QLatin1String("VALUE")) continue;
                const auto member = element.find(MemberName(*f));
                if (member != element.end()) ReadMember(*f, *member);
            }
            TMemField* guid = FindField(kGuid);
            // Without a GUID field, the first record stays appended with its values read, and the
            // rest are skipped because the throw is caught below.
            if (!guid) throw Exception(QStringLiteral("no field GUID"));
            // Each loaded record gets a fresh GUID, never the one that was saved.
            guid->SetAsString(NewGuid());
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TBaseParamSet.DoLoad error"), e);
    }
}

namespace {

// One field per metadata parameter that a memory table can hold, then the extra lines.
void DeclareFromParams(TMemFields& fields, const TMDFields& params, const QString& extraFieldDefs) {
    // Parameters whose type has no memory-table counterpart are skipped. The extra declaration
    // lines are added last, inside the same Begin/EndDeclare pair.
    fields.BeginDeclare();
    for (const auto& p : params) {
        const int type = MemFieldTypeByName(MemTableTypeName(*p));
        if (type == mftNone) continue;
        fields.AddField(WrittenName(p->name), type, p->size)->SetDisplayLabel(p->caption);
    }
    if (!extraFieldDefs.trimmed().isEmpty()) fields.AddFieldDecls(extraFieldDefs);
    fields.EndDeclare();
}

}  // namespace

// CR LF separated declarations, in the text form that AddFieldDecls reads.
QString TBaseParamSet::ExtraFieldDefs() const {
    return QStringLiteral(
        "TEXT STRING(255)\r\nSELECTED INTEGER\r\nTRANSTATUS INTEGER\r\nPRICEDECIMALS INTEGER\r\nGUID STRING(48)");
}

void TBaseParamSet::Init() {
    // Without metadata or a matching transaction no fields are declared, so AppendFirstRecord then
    // appends nothing.
    TMDTransactionItem* t = MetaData ? MetaData->FindTransaction(TranName()) : nullptr;
    if (t) DeclareFromParams(*Fields(), t->params, ExtraFieldDefs());
    SetTableName(TranName());
    AppendFirstRecord();
}

bool TBaseParamSet::DeclareTableFields(const QString& tableName, const QString& extraFieldDefs) {
    TMemTable* self = this;
    if (!MetaData || !MetaData->DefineMemTable(tableName, extraFieldDefs, self)) return false;
    SetTableName(tableName);
    return true;
}

bool TBaseParamSet::DeclareTableParams(const QString& tableName, const QString& extraFieldDefs) {
    TMDTableItem* t = MetaData ? MetaData->FindTable(tableName) : nullptr;
    if (!t) return false;
    DeclareFromParams(*Fields(), t->params, extraFieldDefs);
    SetTableName(tableName);
    return true;
}

void TBaseParamSet::AppendFirstRecord() {
    // The one record is appended only when AutoAppend is on and the fields are declared.
    if (!AutoAppend || !Fields()->Declared()) return;
    Append();
    SetRecNo(1);
}

QString TBaseParamSet::NewGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString TBaseParamSet::Text(const QString& name) const {
    // Both checks are needed so that DisplayText is read only for an existing field on an existing
    // record.
    if (!FindField(name) || RecordCount() == 0) return QString();
    return DisplayText(name).trimmed();
}

void TBaseParamSet::CopyFieldValue(TMemField& target, const TMemField& source) { CopyValue(target, source); }

QString TBaseParamSet::ValueText(const QString& name) const {
    const TMemField* f = FindField(name);
    if (!f || !CurrentRecord() || f->IsNull()) return QString();
    switch (f->DataType()) {
    case mftSingle:
    case mftDouble: return ShortestText(f->AsVariant().toDouble());
    case mftDateTime: {
        const double days = DayCount(*f);
        // A date-time at day 0 gives empty text, the same as NULL.
        return days == 0 ? QString() : TTransactionParams::DateTimeText(f->AsDateTime());
    }
    case mftChar: return f->AsChar().unicode() == 0 ? QString() : QString(f->AsChar());
    case mftString: return f->AsString();
    case mftText: return f->AsText();
    case mftBoolean: return f->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case mftNone: return QString();
    // The remaining integer types are written as plain decimal text through a 64-bit conversion.
    default: return QString::number(f->AsVariant().toLongLong());
    }
}

bool TBaseParamSet::IsEmptyValue(const QString& name) const { return ValueText(name).isEmpty(); }

void TBaseParamSet::Put(TTransaction& transaction, const QString& param, const QString& text) {
    // A parameter the transaction does not have is ignored.
    if (TTransactionParamItem* item = transaction.Params().FindParam(param)) {
        item->value = text;
        item->empty = false;
    }
}

void TBaseParamSet::PutEmpty(TTransaction& transaction, const QString& param) {
    // The log then shows no value that was never sent.
    if (TTransactionParamItem* item = transaction.Params().FindParam(param)) {
        item->value.clear();
        item->empty = true;
    }
}

void TBaseParamSet::PutField(TTransaction& transaction, const QString& name) const {
    if (FindField(name)) Put(transaction, name, ValueText(name));
}

void TBaseParamSet::PutChar(TTransaction& transaction, const QString& name) const {
    // An empty value stays empty: left(1) of empty text is empty.
    if (FindField(name)) Put(transaction, name, ValueText(name).left(1));
}

QString TBaseParamSet::ParamValue(TTransaction& transaction, const QString& param) {
    const TTransactionParamItem* item = transaction.Params().FindParam(param);
    // A parameter marked empty reads as empty text even if it still holds a value.
    return item && !item->empty ? item->value : QString();
}

bool TBaseParamSet::ParamIsEmpty(TTransaction& transaction, const QString& param) {
    return ParamValue(transaction, param).isEmpty();
}

// For example, {"A", "B"} gives "A\r\nB".
QString JoinLines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// For example, ("AB", 5) gives "AB   ", while ("ABCDEF", 3) stays "ABCDEF" because truncation is
// off.
QString PadKey(const QString& value, int width) { return value.leftJustified(width, QLatin1Char(' '), false); }
