/*
 * Keeps a table of records in memory whose fields are declared at run time, reads and writes typed
 * field values, and looks records up or sorts them by one field. TMemFields turns a declaration
 * into a layout: each record holds a byte buffer for fixed-size values, one null flag per field
 * and one optional string per TEXT field. A field reads and writes through Access, which needs a
 * finished declaration and a current record: the table's cursor or, for an index's own field, the
 * record that index last located. TMemFieldIndex keeps sorted key texts that point at records, so
 * Delete and Clear drop those keys before records go. Fields are declared first; AddField puts the
 * fields back into the declaring state until EndDeclare lays them out again.
 */
#include "memtable/memory_table.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/text_compare.h"
#include "memtable/date_time_text.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// size is the byte count in the declared layout (offsets and record size). keyDigits is the width
// that integer key texts are zero-padded to. min and max bound the numbers KeyText accepts for an
// integer type.
struct TTypeInfo {
    const char* name;
    int size;       // declared bytes
    int keyDigits;  // digits of the key text of the integer types
    qint64 min;
    qint64 max;
};

constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

// Indexed by type number.
const TTypeInfo TypeInfo[] = {
    {"", 0, 0, 0, 0},
    {"BYTE", 1, 3, 0, 255},
    {"WORD", 2, 5, 0, 65535},
    {"CARDINAL", 4, 10, 0, 4294967295LL},
    {"SHORTINT", 1, 4, -128, 127},
    {"SMALLINT", 2, 6, -32768, 32767},
    {"INTEGER", 4, 11, -2147483648LL, 2147483647LL},
    {"INT64", 8, 20, Int64Min, Int64Max},
    {"SINGLE", 4, 0, 0, 0},
    {"DOUBLE", 8, 0, 0, 0},
    {"DATETIME", 8, 0, 0, 0},
    {"CHAR", 1, 0, 0, 0},
    {"STRING", 1, 0, 0, 0},
    {"TEXT", 1, 0, 0, 0},
    {"BOOLEAN", 1, 0, 0, 0},
};

// Type numbers from mftByte to mftBoolean index TypeInfo; anything outside, such as mftNone, has
// no name, size or layout.
bool KnownType(int type) { return type >= mftByte && type <= mftBoolean; }

// BOOLEAN lies outside this range, so its keys are "0" and "1" rather than padded numbers.
bool IntegerType(int type) { return type >= mftByte && type <= mftInt64; }

// Bytes a value takes in our record buffer: characters are 16-bit, TEXT lies beside it.
int StorageSize(int type, int length) {
    switch (type) {
    case mftChar: return 2;
    // A STRING of length 10 takes 22 bytes: ten 16-bit characters plus a zero terminator. TEXT
    // values live in the record's text slots and take no buffer bytes.
    case mftString: return (length + 1) * 2;
    case mftText: return 0;
    default: return KnownType(type) ? TypeInfo[type].size : 0;
    }
}

// Key texts put the largest unit first with fixed widths, so for four-digit years their text order
// is the time order.
const QString DateTimeDisplayFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
const QString DateTimeKeyFormat = QStringLiteral("yyyy-mm-dd-hh-nn-ss-zzz");

[[noreturn]] void Raise(const QString& text) { throw Exception(text); }

[[noreturn]] void RaiseNotDeclared() { Raise(QStringLiteral("Table's fields was not declared.")); }

[[noreturn]] void RaiseNotValid() {
    Raise(QStringLiteral("Cannot append field. Field's declaration string is not valid."));
}

[[noreturn]] void RaiseInvalidRecNo(int recNo) {
    Raise(Format(QStringLiteral("Invalid record number. RecNo=%d"), {recNo}));
}

// Shortest text that reads back as the same double; exponent form only for very
// large or very small magnitudes, so that ordinary amounts never show one.
QString FloatText(double value) {
    // Also catches -0.0, which compares equal to 0, so both print as "0".
    if (value == 0) return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    // Fixed notation for magnitudes from 0.0001 up to below 1e15, so 1234.5 stays "1234.5";
    // outside that range the 'g' form may use an exponent.
    if (magnitude >= 1e-4 && magnitude < 1e15) return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The shortest text of the single value (not of its widened double).
QString SingleText(float value) {
    char buffer[64];
    // to_chars on the float gives its own shortest digits, so 0.1f prints as "0.1" instead of the
    // digits of its widened double. One byte is kept back for the terminator.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    return FloatText(std::strtod(buffer, nullptr));
}

QString DoubleKeyText(double value) { return Format(QStringLiteral("%18.8f"), {value}); }

// "%.*d": the sign, then at least `digits` digits.
QString PaddedInteger(qint64 value, int digits) {
    // The magnitude is taken in unsigned arithmetic so that Int64Min negates without overflow. For
    // example, -5 with 3 digits gives "-005".
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    const QString text = QString::number(magnitude).rightJustified(digits, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + text : text;
}

// The character code 0 is a CHAR field's "no character" (a new record holds it).
QString CharText(QChar c) { return c.unicode() == 0 ? QString() : QString(c); }

// A text list's lines joined by CR LF, without trailing line breaks.
QString LinesText(const QString& value) {
    // Example: "a\rb\n\n" becomes "a\r\nb". Every line-break form is first unified to LF, trailing
    // ones are dropped, then CR LF is put back.
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// The lines of a text as a text list takes them: a final line break ends the last line.
QStringList SplitLines(const QString& value) {
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Example: "a\nb\n" gives two lines with no trailing empty one, and an empty text gives no
    // lines at all.
    if (text.endsWith(QLatin1Char('\n')) || text.isEmpty()) lines.removeLast();
    return lines;
}

template <class T>
int Compare3(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A total order for doubles: NaN before every number.
int CompareDouble(double a, double b) {
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    // Two NaNs are equal, which keeps sorting consistent.
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return Compare3(a, b);
}

bool NullVariant(const QVariant& value) { return !value.isValid() || value.isNull(); }

}  // namespace

QString MemFieldTypeName(int type) { return KnownType(type) ? QString::fromLatin1(TypeInfo[type].name) : QString(); }

int MemFieldTypeByName(const QString& name) {
    // Names match after trimming and upper-casing, so " string " is STRING; an unknown name gives
    // mftNone.
    const QString key = name.trimmed().toUpper();
    for (int type = mftByte; type <= mftBoolean; ++type) {
        if (key == QLatin1String(TypeInfo[type].name)) return type;
    }
    return mftNone;
}

int MemFieldTypeSize(int type, int length) {
    // Declared size: a STRING of length 10 gives 11, one byte per character plus one, and a
    // negative length counts as 0. The record buffer uses StorageSize instead.
    if (type == mftString) return std::max(length, 0) + 1;
    return KnownType(type) ? TypeInfo[type].size : 0;
}

// ---- TMemRecord ----

TMemRecord::TMemRecord(int dataSize, int fieldCount, int textCount)
    : data_(static_cast<size_t>(dataSize), 0), nulls_(static_cast<size_t>(fieldCount), 0),
      texts_(static_cast<size_t>(textCount)) {}

// Only ever enlarges. New bytes and null flags are zero, and new text slots are empty, i.e. null.
void TMemRecord::Grow(int dataSize, int fieldCount, int textCount) {
    if (static_cast<size_t>(dataSize) > data_.size()) data_.resize(static_cast<size_t>(dataSize), 0);
    if (static_cast<size_t>(fieldCount) > nulls_.size()) nulls_.resize(static_cast<size_t>(fieldCount), 0);
    if (static_cast<size_t>(textCount) > texts_.size()) texts_.resize(static_cast<size_t>(textCount));
}

// ---- TBaseMemField ----

template <class T>
T TBaseMemField::Read(const TMemRecord& rec) const {
    T value;
    // memcpy rather than a typed pointer because offsets are packed: a BYTE followed by an INTEGER
    // puts the INTEGER at an odd offset.
    std::memcpy(&value, rec.data_.data() + dataOffset_, sizeof value);
    return value;
}

template <class T>
void TBaseMemField::Write(TMemRecord& rec, T value) const {
    std::memcpy(rec.data_.data() + dataOffset_, &value, sizeof value);
    // Any write through here marks the field as not null.
    rec.nulls_[static_cast<size_t>(fieldNo_)] = 0;
}

TMemRecord& TBaseMemField::Access(int type, int otherType) const {
    TMemFields* fields = OwnerFields();
    if (!fields || !fields->Declared()) RaiseNotDeclared();
    TMemRecord* rec = CurrentRecord();
    if (!rec) Raise(QStringLiteral("There is not selected record."));
    // A type below 0 skips the check. Otherwise the field must have the requested type or
    // otherType, which is how SetAsString accepts both STRING and TEXT. Each failed check raises.
    if (type >= 0 && type_ != type && type_ != otherType) {
        Raise(Format(QStringLiteral("Cannot access field '%s' as type %s."), {name_, MemFieldTypeName(type)}));
    }
    return *rec;
}

bool TBaseMemField::IsNullIn(const TMemRecord& rec) const {
    // A TEXT field is null exactly when its slot holds no string; its null flag is not used.
    if (type_ == mftText) return !rec.texts_[static_cast<size_t>(textSlot_)].has_value();
    return rec.nulls_[static_cast<size_t>(fieldNo_)] != 0;
}

bool TBaseMemField::IsNull() const { return IsNullIn(Access(-1)); }

void TBaseMemField::SetNull(bool value) {
    TMemRecord& rec = Access(-1);
    // Clearing null on TEXT stores an empty string. On other types, clearing the flag keeps
    // whatever bytes the field already held.
    if (type_ == mftText) {
        auto& text = rec.texts_[static_cast<size_t>(textSlot_)];
        if (value)
            text.reset();
        else
            text = QString();
        return;
    }
    rec.nulls_[static_cast<size_t>(fieldNo_)] = value ? 1 : 0;
}

qint64 TBaseMemField::IntegerIn(const TMemRecord& rec) const {
    // Each integer type is read at its own width and sign, then widened. Non-numeric types give 0.
    switch (type_) {
    case mftByte: return Read<quint8>(rec);
    case mftWord: return Read<quint16>(rec);
    case mftCardinal: return Read<quint32>(rec);
    case mftShortInt: return Read<qint8>(rec);
    case mftSmallInt: return Read<qint16>(rec);
    case mftInteger: return Read<qint32>(rec);
    case mftInt64: return Read<qint64>(rec);
    // Any nonzero byte counts as true, so comparisons see BOOLEAN only as 0 or 1.
    case mftBoolean: return Read<quint8>(rec) ? 1 : 0;
    default: return 0;
    }
}

double TBaseMemField::FloatIn(const TMemRecord& rec) const {
    switch (type_) {
    case mftSingle: return Read<float>(rec);
    case mftDouble:
    case mftDateTime: return Read<double>(rec);
    default: return static_cast<double>(IntegerIn(rec));
    }
}

QChar TBaseMemField::CharIn(const TMemRecord& rec) const { return QChar(Read<char16_t>(rec)); }

QString TBaseMemField::StringIn(const TMemRecord& rec) const {
    if (type_ == mftText) {
        const auto& text = rec.texts_[static_cast<size_t>(textSlot_)];
        return text ? *text : QString();
    }
    if (type_ != mftString) return QString();
    QString text(length_, Qt::Uninitialized);
    // The area holds length_ characters plus a zero. The text ends at the first zero, so "ab"
    // stored in a length-5 field reads back as "ab".
    std::memcpy(text.data(), rec.data_.data() + dataOffset_, static_cast<size_t>(length_) * 2);
    const int end = text.indexOf(QChar(0));
    if (end >= 0) text.truncate(end);
    return text;
}

void TBaseMemField::WriteString(TMemRecord& rec, const QString& value) const {
    if (type_ == mftText) {
        // TEXT values are stored with CR LF line breaks and no trailing break; STRING values are
        // stored as given.
        rec.texts_[static_cast<size_t>(textSlot_)] = LinesText(value);
        return;
    }
    uint8_t* data = rec.data_.data() + dataOffset_;
    // Zeroing the whole area first, terminator included, leaves no tail of a longer earlier value.
    std::memset(data, 0, static_cast<size_t>(dataSize_));
    // Values longer than the declared length are cut: "abcdef" written into a length-3 field keeps
    // "abc".
    qsizetype count = std::min<qsizetype>(length_, value.size());
    // Never keep half of a character.
    if (count > 0 && count < value.size() && value[count - 1].isHighSurrogate()) --count;
    std::memcpy(data, value.utf16(), static_cast<size_t>(count) * 2);
    rec.nulls_[static_cast<size_t>(fieldNo_)] = 0;
}

// Each typed accessor raises unless the field has exactly that type; only SetAsString also takes a
// TEXT field.
quint8 TBaseMemField::AsByte() const { return Read<quint8>(Access(mftByte)); }
void TBaseMemField::SetAsByte(quint8 value) { Write(Access(mftByte), value); }
quint16 TBaseMemField::AsWord() const { return Read<quint16>(Access(mftWord)); }
void TBaseMemField::SetAsWord(quint16 value) { Write(Access(mftWord), value); }
quint32 TBaseMemField::AsCardinal() const { return Read<quint32>(Access(mftCardinal)); }
void TBaseMemField::SetAsCardinal(quint32 value) { Write(Access(mftCardinal), value); }
qint8 TBaseMemField::AsShortInt() const { return Read<qint8>(Access(mftShortInt)); }
void TBaseMemField::SetAsShortInt(qint8 value) { Write(Access(mftShortInt), value); }
qint16 TBaseMemField::AsSmallInt() const { return Read<qint16>(Access(mftSmallInt)); }
void TBaseMemField::SetAsSmallInt(qint16 value) { Write(Access(mftSmallInt), value); }
qint32 TBaseMemField::AsInteger() const { return Read<qint32>(Access(mftInteger)); }
void TBaseMemField::SetAsInteger(qint32 value) { Write(Access(mftInteger), value); }
qint64 TBaseMemField::AsInt64() const { return Read<qint64>(Access(mftInt64)); }
void TBaseMemField::SetAsInt64(qint64 value) { Write(Access(mftInt64), value); }
float TBaseMemField::AsSingle() const { return Read<float>(Access(mftSingle)); }
void TBaseMemField::SetAsSingle(float value) { Write(Access(mftSingle), value); }
double TBaseMemField::AsDouble() const { return Read<double>(Access(mftDouble)); }
void TBaseMemField::SetAsDouble(double value) { Write(Access(mftDouble), value); }
// A stored day count of 0 reads back as a null QDateTime, and a null QDateTime is stored as 0.
QDateTime TBaseMemField::AsDateTime() const { return DayCountToDateTime(Read<double>(Access(mftDateTime))); }
void TBaseMemField::SetAsDateTime(const QDateTime& value) { Write(Access(mftDateTime), DateTimeToDayCount(value)); }
QChar TBaseMemField::AsChar() const { return CharIn(Access(mftChar)); }
void TBaseMemField::SetAsChar(QChar value) { Write(Access(mftChar), static_cast<char16_t>(value.unicode())); }
QString TBaseMemField::AsString() const { return StringIn(Access(mftString)); }
void TBaseMemField::SetAsString(const QString& value) { WriteString(Access(mftString, mftText), value); }
QString TBaseMemField::AsText() const { return StringIn(Access(mftText)); }
void TBaseMemField::SetAsText(const QString& value) { WriteString(Access(mftText), value); }
bool TBaseMemField::AsBoolean() const { return Read<quint8>(Access(mftBoolean)) != 0; }
void TBaseMemField::SetAsBoolean(bool value) { Write(Access(mftBoolean), static_cast<quint8>(value ? 1 : 0)); }

QString TBaseMemField::FormatText(const QString& text) const {
    // When a display format is set, Format gets the text as its only argument.
    return displayFormat_.isEmpty() ? text : Format(displayFormat_, {text});
}

QString TBaseMemField::DisplayTextIn(const TMemRecord& rec) const {
    if (IsNullIn(rec)) return QString();
    switch (type_) {
    case mftByte:
    case mftWord:
    case mftCardinal:
    case mftShortInt:
    case mftSmallInt:
    case mftInteger:
    case mftInt64: {
        const qint64 value = IntegerIn(rec);
        return displayFormat_.isEmpty() ? QString::number(value) : Format(displayFormat_, {value});
    }
    case mftSingle: {
        const float value = Read<float>(rec);
        return displayFormat_.isEmpty() ? SingleText(value) : Format(displayFormat_, {static_cast<double>(value)});
    }
    case mftDouble: {
        const double value = Read<double>(rec);
        return displayFormat_.isEmpty() ? FloatText(value) : Format(displayFormat_, {value});
    }
    case mftDateTime:
        // A day count that decodes to no valid date gives an empty text.
        return FormatDayCount(displayFormat_.isEmpty() ? DateTimeDisplayFormat : displayFormat_, Read<double>(rec));
    case mftChar: return FormatText(CharText(CharIn(rec)));
    case mftString:
    case mftText: return FormatText(StringIn(rec));
    // BOOLEAN ignores the display format.
    case mftBoolean: return Read<quint8>(rec) ? QStringLiteral("1") : QStringLiteral("0");
    default: return QString();
    }
}

QString TBaseMemField::DisplayText() const { return DisplayTextIn(Access(-1)); }

QVariant TBaseMemField::AsVariant() const {
    const TMemRecord& rec = Access(-1);
    if (IsNullIn(rec)) return QVariant();
    switch (type_) {
    case mftByte: return QVariant::fromValue(Read<quint8>(rec));
    case mftWord: return QVariant::fromValue(Read<quint16>(rec));
    case mftCardinal: return QVariant::fromValue(Read<quint32>(rec));
    case mftShortInt: return QVariant::fromValue(Read<qint8>(rec));
    case mftSmallInt: return QVariant::fromValue(Read<qint16>(rec));
    case mftInteger: return QVariant::fromValue(Read<qint32>(rec));
    case mftInt64: return QVariant::fromValue(Read<qint64>(rec));
    case mftSingle: return QVariant::fromValue(Read<float>(rec));
    case mftDouble: return QVariant::fromValue(Read<double>(rec));
    case mftDateTime: return QVariant(DayCountToDateTime(Read<double>(rec)));
    // The character code 0 comes back as an empty string.
    case mftChar: return QVariant(CharText(CharIn(rec)));
    case mftString:
    // STRING and TEXT values come back through the display format, not as stored.
    case mftText: return QVariant(DisplayTextIn(rec));
    case mftBoolean: return QVariant(Read<quint8>(rec) != 0);
    default: return QVariant();
    }
}

QString TBaseMemField::KeyTextIn(const TMemRecord& rec) const {
    // Keys are compared as text, so integers are zero-padded to the type's width: WORD 42 gives
    // "00042", which sorts after "00007". Null is not checked here; Rebuild leaves null values
    // out.
    if (IntegerType(type_)) return PaddedInteger(IntegerIn(rec), TypeInfo[type_].keyDigits);
    switch (type_) {
    case mftSingle: return SingleText(Read<float>(rec));
    case mftDouble: return DoubleKeyText(Read<double>(rec));
    case mftDateTime: return FormatDayCount(DateTimeKeyFormat, Read<double>(rec));
    case mftChar: return CharText(CharIn(rec));
    case mftString:
    case mftText: return DisplayTextIn(rec);
    case mftBoolean: return Read<quint8>(rec) ? QStringLiteral("1") : QStringLiteral("0");
    default: return QString();
    }
}

int TBaseMemField::CompareIn(const TMemRecord& a, const TMemRecord& b) const {
    const bool nullA = IsNullIn(a), nullB = IsNullIn(b);
    // Null sorts before any value, and two nulls are equal.
    if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (IntegerType(type_) || type_ == mftBoolean) return Compare3(IntegerIn(a), IntegerIn(b));
    switch (type_) {
    case mftSingle:
    case mftDouble:
    case mftDateTime: return CompareDouble(FloatIn(a), FloatIn(b));
    case mftChar: return Compare3(CharIn(a).unicode(), CharIn(b).unicode());
    case mftString:
    case mftText: {
        // Strings compare case-sensitively here.
        const int c = StringIn(a).compare(StringIn(b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: return 0;
    }
}

void TBaseMemField::Assign(const TBaseMemField& source) {
    // The field's index is not copied; only its description and layout are.
    name_ = source.name_;
    type_ = source.type_;
    size_ = source.size_;
    offset_ = source.offset_;
    displayFormat_ = source.displayFormat_;
    // The layout that lets the copy read the same records.
    length_ = source.length_;
    dataOffset_ = source.dataOffset_;
    dataSize_ = source.dataSize_;
    fieldNo_ = source.fieldNo_;
    textSlot_ = source.textSlot_;
}

// ---- TMemField ----

TMemField::TMemField() = default;
TMemField::~TMemField() = default;

TMemFieldIndex* TMemField::KeyIndex() {
    // The index is made on first request and owned by the field. A field outside a table gets an
    // index with no table, which Rebuild leaves without keys.
    if (!index_) {
        TMemFields* fields = OwnerFields();
        index_ = std::make_unique<TMemFieldIndex>(fields ? fields->Table() : nullptr, *this);
    }
    return index_.get();
}

TMemRecord* TMemField::CurrentRecord() const {
    TMemFields* fields = OwnerFields();
    // A field reads the record under the table's cursor; with no table or no cursor there is none,
    // and Access raises.
    return fields && fields->Table() ? fields->Table()->CurrentRecord() : nullptr;
}

TMemFields* TMemField::OwnerFields() const { return static_cast<TMemFields*>(Collection()); }

// ---- TMemIndexField ----

TMemRecord* TMemIndexField::CurrentRecord() const { return index_->Record(); }

// An index's own field reaches the table's fields through the index. Its current record is the one
// the index located, not the table's cursor.
TMemFields* TMemIndexField::OwnerFields() const { return index_->Table() ? index_->Table()->Fields() : nullptr; }

// ---- TMemFields ----

void TMemFields::BeginDeclare() {
    // Records are sized for the old layout: they go with it.
    if (table_) table_->Clear();
    // Names and fields go before the layout is reset, so after this every field must be added
    // again.
    byName_.clear();
    Clear();
    recordSize_ = dataSize_ = declaredCount_ = textCount_ = 0;
    state_ = dsDeclaring;
}

TMemField* TMemFields::AddField(const QString& name, int type, int length) {
    const QString key = name.trimmed().toUpper();
    if (byName_.contains(key)) {
        Raise(Format(QStringLiteral("Cannot append field. Field '%s' already exists."), {key}));
    }
    // A field added after the declaration takes effect when it is ended again.
    state_ = dsDeclaring;
    // The new field's offsets, number and text slot are set only by EndDeclare.
    TMemField* field = AddItem();
    field->name_ = key;
    field->type_ = type;
    // Only STRING keeps a length; other types ignore it.
    field->length_ = type == mftString ? std::max(length, 0) : 0;
    field->size_ = MemFieldTypeSize(type, field->length_);
    byName_.insert(key, field);
    return field;
}

TMemField* TMemFields::AddFieldDecl(const QString& line) {
    QString text = line.trimmed().toUpper();
    // Tabs count as blanks, so "CODE\tSTRING(10)" splits like "CODE STRING(10)".
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (text.isEmpty()) Raise(QStringLiteral("Cannot append field. Field's declaration string is not defined."));
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) RaiseNotValid();
    const QString name = text.left(blank).trimmed();
    const QString typePart = text.mid(blank + 1).trimmed();
    if (typePart.isEmpty()) RaiseNotValid();
    QString typeName = typePart;
    QString lengthText;
    const int paren = typePart.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        typeName = typePart.left(paren).trimmed();
        if (typeName.isEmpty()) RaiseNotValid();
        // Everything from the parenthesis on becomes the length text, and "(10)" turns into "10"
        // once the brackets become blanks. A length is read only for STRING, which needs one above
        // 0; other types ignore it.
        lengthText = typePart.mid(paren);
        lengthText.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
        lengthText = lengthText.trimmed();
    }
    const int type = MemFieldTypeByName(typeName);
    if (type == mftNone) RaiseNotValid();
    int length = 0;
    if (type == mftString) {
        bool ok = false;
        length = lengthText.toInt(&ok);
        if (!ok || length <= 0) RaiseNotValid();
    }
    return AddField(name, type, length);
}

void TMemFields::AddFieldDecls(const QString& lines) {
    const int count = Count();
    const TDeclareState state = state_;
    try {
        // Lines are split as SplitLines does, so a final line break adds no empty declaration. An
        // empty line inside the text raises.
        for (const QString& line : SplitLines(lines)) AddFieldDecl(line);
    } catch (...) {
        // All lines or none.
        while (Count() > count) delete Field(Count() - 1);
        state_ = state;
        throw;
    }
}

void TMemFields::EndDeclare() {
    // Two layouts are built. offset_ sums declared sizes and dataOffset_ sums buffer sizes.
    // Example: BYTE A, STRING(3) B, TEXT C and INTEGER D give offsets 0, 1, 5, 6 and record size
    // 10. They give data offsets 0, 1, 9, 9 and data size 13, and C takes text slot 0.
    int offset = 0, data = 0, texts = 0;
    for (int i = 0; i < Count(); ++i) {
        TMemField* field = Field(i);
        field->offset_ = offset;
        offset += field->size_;
        field->fieldNo_ = i;
        field->dataOffset_ = data;
        field->dataSize_ = StorageSize(field->type_, field->length_);
        data += field->dataSize_;
        field->textSlot_ = field->type_ == mftText ? texts++ : -1;
    }
    recordSize_ = offset;
    dataSize_ = data;
    declaredCount_ = Count();
    textCount_ = texts;
    // Fields appended to a declaration lie after the earlier ones: records only grow.
    if (table_) {
        for (auto& rec : table_->records_) rec->Grow(dataSize_, declaredCount_, textCount_);
    }
    state_ = dsDeclared;
}

TMemField* TMemFields::FindField(const QString& name) const {
    // Names mostly come as they are kept: found without making a copy.
    if (TDCollectionItem* item = byName_.value(name)) return static_cast<TMemField*>(item);
    return static_cast<TMemField*>(byName_.value(name.trimmed().toUpper()));
}

void TMemFields::Remove(TDCollectionItem* item) {
    // Erasing through the iterator keeps the loop valid while every name entry for the item is
    // removed.
    for (auto it = byName_.begin(); it != byName_.end();) {
        if (it.value() == item)
            it = byName_.erase(it);
        else
            ++it;
    }
    TDTypedCollection<TMemField>::Remove(item);
}

std::unique_ptr<TMemRecord> TMemFields::NewRecord() const {
    // Records are sized by the last EndDeclare, not by fields added since then.
    return std::make_unique<TMemRecord>(dataSize_, declaredCount_, textCount_);
}

// ---- TMemFieldIndex ----

TMemFieldIndex::TMemFieldIndex(TMemTable* table, const TBaseMemField& field)
    : table_(table), source_(&field), field_(this) {
    // field_ is built with this index as its owner, so reads through it use the record Locate
    // found. It copies the source field's layout now, and again on Rebuild and Sort.
    field_.Assign(field);
}

// The 1-based position of the located record, found by a linear search; 0 when nothing is located.
int TMemFieldIndex::RecNo() const { return record_ && table_ ? table_->IndexOfRecord(record_) + 1 : 0; }

void TMemFieldIndex::Rebuild() {
    // Copying the layout again picks up any new declaration of the source field.
    field_.Assign(*source_);
    keys_.clear();
    if (!table_) return;
    keys_.reserve(static_cast<size_t>(table_->RecordCount()));
    for (int i = 0; i < table_->RecordCount(); ++i) {
        TMemRecord* rec = table_->Record(i);
        // Records whose value is null get no key, so Locate never finds them.
        if (!field_.IsNullIn(*rec)) keys_.push_back({field_.KeyTextIn(*rec), rec});
    }
    // Stable: equal keys keep table order, so a lookup finds the first of them.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const TKey& a, const TKey& b) { return CompareTextCI(a.text, b.text) < 0; });
}

void TBaseMemField::SetAsVariant(const QVariant& value) {
    if (NullVariant(value)) {
        SetNull(true);
        return;
    }
    switch (type_) {
    // Integer values are narrowed by a plain cast: 300 written into a BYTE stores 44.
    case mftByte: SetAsByte(static_cast<quint8>(value.toUInt())); break;
    case mftWord: SetAsWord(static_cast<quint16>(value.toUInt())); break;
    case mftCardinal: SetAsCardinal(value.toUInt()); break;
    case mftShortInt: SetAsShortInt(static_cast<qint8>(value.toInt())); break;
    case mftSmallInt: SetAsSmallInt(static_cast<qint16>(value.toInt())); break;
    case mftInteger: SetAsInteger(static_cast<qint32>(value.toLongLong())); break;
    case mftInt64: SetAsInt64(value.toLongLong()); break;
    case mftSingle: SetAsSingle(value.toFloat()); break;
    case mftDouble: SetAsDouble(value.toDouble()); break;
    case mftDateTime:
        // A bare date becomes midnight of that day. A bare time is placed on 30.12.1899, so only
        // the time fraction remains in the count.
        if (value.typeId() == QMetaType::QDate)
            SetAsDateTime(QDateTime(value.toDate(), QTime(0, 0)));
        else if (value.typeId() == QMetaType::QTime)
            SetAsDateTime(QDateTime(QDate(1899, 12, 30), value.toTime()));
        else
            SetAsDateTime(value.toDateTime());
        break;
    case mftChar: {
        const QString text = value.toString();
        // An empty text stores a blank, not the character 0.
        SetAsChar(text.isEmpty() ? QLatin1Char(' ') : text.at(0));
        break;
    }
    case mftBoolean: SetAsBoolean(value.toBool()); break;
    case mftString:
    // Texts are trimmed before they are stored, and TEXT fields get their line breaks normalized
    // by WriteString.
    case mftText: SetAsString(value.toString().trimmed()); break;
    default: break;  // no memory-table type: nothing to hold it in
    }
}

QString TMemFieldIndex::KeyText(const QVariant& value) const {
    // Builds the same key text that KeyTextIn makes from a stored value, so Locate compares like
    // with like. An empty result means the value cannot be a key of this field.
    if (NullVariant(value)) return QString();
    const int type = source_->DataType();
    bool ok = false;
    if (IntegerType(type)) {
        const qint64 number = value.toLongLong(&ok);
        // Out-of-range numbers give no key, so 70000 is never found in a WORD field.
        if (!ok || number < TypeInfo[type].min || number > TypeInfo[type].max) return QString();
        return PaddedInteger(number, TypeInfo[type].keyDigits);
    }
    switch (type) {
    case mftSingle: {
        const float number = value.toFloat(&ok);
        return ok ? SingleText(number) : QString();
    }
    case mftDouble: {
        const double number = value.toDouble(&ok);
        return ok ? DoubleKeyText(number) : QString();
    }
    case mftDateTime: {
        double days = 0;
        const int id = value.typeId();
        // Date-times, dates and strings convert as date-times. Any other value is taken as a day
        // count, e.g. 1.5 for 31.12.1899 12:00.
        if (id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QString) {
            const QDateTime dateTime = value.toDateTime();
            if (!dateTime.isValid()) return QString();
            days = DateTimeToDayCount(dateTime);
        } else {
            days = value.toDouble(&ok);
            if (!ok) return QString();
        }
        return FormatDayCount(DateTimeKeyFormat, days);
    }
    case mftChar: {
        const QString text = value.toString();
        return text.isEmpty() ? QString() : CharText(text[0]);
    }
    case mftString:
    // Passes through the display format, as stored STRING and TEXT keys do in DisplayTextIn.
    case mftText: return source_->FormatText(value.toString());
    case mftBoolean: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return QString();
    }
}

bool TMemFieldIndex::Locate(const QVariant& value) {
    const QString key = KeyText(value);
    // An empty key ends the search with false and leaves record_ as it was.
    if (key.isEmpty()) return false;
    // lower_bound on the stably sorted keys finds the first record with an equal key, in table
    // order.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key,
                               [](const TKey& a, const QString& b) { return CompareTextCI(a.text, b) < 0; });
    if (it != keys_.end() && CompareTextCI(it->text, key) == 0) {
        record_ = it->record;
        return true;
    }
    record_ = nullptr;
    return false;
}

void TMemFieldIndex::Forget(const TMemRecord* record) {
    // Called before a record is freed, so that no key is left pointing at it.
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [record](const TKey& k) { return k.record == record; }),
                keys_.end());
    if (record_ == record) record_ = nullptr;
}

void TMemFieldIndex::ClearKeys() {
    keys_.clear();
    record_ = nullptr;
}

void TMemFieldIndex::Sort(int direction) {
    // Sort reorders the table itself. Direction 1 sorts ascending and -1 descending, because it
    // multiplies each comparison.
    if (!table_ || table_->RecordCount() < 2) return;
    field_.Assign(*source_);
    QuickSort(0, table_->RecordCount() - 1, direction);
}

void TMemFieldIndex::QuickSort(int lo, int hi, int direction) {
    auto compare = [&](int a, int b) { return direction * field_.CompareIn(*table_->Record(a), *table_->Record(b)); };
    while (lo < hi) {
        // Hoare partition on positions. The pivot is tracked by position, so swaps that move it
        // keep comparing against the same record.
        int i = lo, j = hi, pivot = (lo + hi) / 2;
        do {
            while (compare(i, pivot) < 0) ++i;
            while (compare(j, pivot) > 0) --j;
            if (i <= j) {
                if (i != j) table_->SwapRecords(i, j);
                // The pivot is a record: follow it when it moves.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller part, loop on the larger.
        if (j - lo < hi - i) {
            if (lo < j) QuickSort(lo, j, direction);
            lo = i;
        } else {
            if (i < hi) QuickSort(i, hi, direction);
            hi = j;
        }
    }
}

// ---- TMemTable ----

TMemTable::TMemTable() : fields_(std::make_unique<TMemFields>(this)) {}

TMemTable::~TMemTable() {
    // Records are freed before the fields and their indexes.
    records_.clear();
    fields_.reset();
}

void TMemTable::RequireDeclared() const {
    if (!fields_->Declared()) RaiseNotDeclared();
}

bool TMemTable::HasRecords() const {
    RequireDeclared();
    return !records_.empty();
}

void TMemTable::UpdateState(bool eof) {
    if (records_.empty()) {
        empty_ = bof_ = eof_ = true;
        return;
    }
    empty_ = false;
    bof_ = current_ == 0;
    // eof_ is set only when the caller asks for it, as Next does on the last record; bof_ holds
    // whenever the cursor is on the first record.
    eof_ = eof;
}

int TMemTable::Append() {
    RequireDeclared();
    // The new record becomes current. Its bytes are zero and not null, while its TEXT slots are
    // null.
    records_.push_back(fields_->NewRecord());
    current_ = RecordCount() - 1;
    UpdateState();
    return RecordCount();
}

int TMemTable::RecNo() const {
    if (!fields_->Declared() || records_.empty() || current_ < 0) return 0;
    return current_ + 1;
}

void TMemTable::SetRecNo(int recNo) {
    RequireDeclared();
    // 0 is allowed and leaves no current record, so field access then raises.
    if (recNo < 0 || recNo > RecordCount()) RaiseInvalidRecNo(recNo);
    current_ = recNo - 1;
    UpdateState();
}

void TMemTable::First() {
    RequireDeclared();
    current_ = records_.empty() ? -1 : 0;
    UpdateState();
}

void TMemTable::Next() {
    RequireDeclared();
    if (records_.empty()) {
        UpdateState();
        return;
    }
    // Next on the last record stays there and sets eof_.
    if (current_ >= RecordCount() - 1) {
        UpdateState(true);
        return;
    }
    ++current_;
    UpdateState();
}

void TMemTable::Delete() {
    RequireDeclared();
    if (records_.empty()) Raise(QStringLiteral("Cannot delete record. Table is empty."));
    if (current_ < 0) Raise(QStringLiteral("Cannot delete record. There is not selected record."));
    const TMemRecord* gone = records_[static_cast<size_t>(current_)].get();
    // Index keys hold record pointers, so they are dropped before the record is erased.
    for (int i = 0; i < fields_->Count(); ++i) {
        if (TMemFieldIndex* index = fields_->Field(i)->FindKeyIndex()) index->Forget(gone);
    }
    records_.erase(records_.begin() + current_);
    // The cursor stays at the same position, now the following record, or moves to the new last
    // one. Deleting the only record leaves -1.
    if (current_ >= RecordCount()) current_ = RecordCount() - 1;
    UpdateState();
}

void TMemTable::SwapRecords(int i, int j) {
    RequireDeclared();
    if (i < 0 || i >= RecordCount()) RaiseInvalidRecNo(i + 1);
    if (j < 0 || j >= RecordCount()) RaiseInvalidRecNo(j + 1);
    std::swap(records_[static_cast<size_t>(i)], records_[static_cast<size_t>(j)]);
    // The current record stays the same record.
    if (current_ == i)
        current_ = j;
    else if (current_ == j)
        current_ = i;
    UpdateState();
}

TMemField* TMemTable::FieldByName(const QString& name) const {
    RequireDeclared();
    TMemField* field = fields_->FindField(name);
    if (!field) Raise(Format(QStringLiteral("Field '%s' is not found."), {name}));
    return field;
}

TMemFieldIndex* TMemTable::FieldIndex(const QString& name, bool rebuild) {
    TMemFieldIndex* index = FieldByName(name)->KeyIndex();
    // Without rebuild, the keys are those of the last Rebuild. Append and value changes don't
    // update them; only Delete and Clear remove keys.
    if (rebuild) index->Rebuild();
    return index;
}

void TMemTable::Clear() {
    // Keys go before the records they point at.
    for (int i = 0; i < fields_->Count(); ++i) {
        if (TMemFieldIndex* index = fields_->Field(i)->FindKeyIndex()) index->ClearKeys();
    }
    records_.clear();
    current_ = -1;
    UpdateState();
}

TMemRecord* TMemTable::CurrentRecord() const {
    // Out-of-range positions give null, which Access reports as no selected record.
    return current_ >= 0 && current_ < RecordCount() ? records_[static_cast<size_t>(current_)].get() : nullptr;
}

TMemRecord* TMemTable::Record(int position) const {
    return position >= 0 && position < RecordCount() ? records_[static_cast<size_t>(position)].get() : nullptr;
}

int TMemTable::IndexOfRecord(const TMemRecord* record) const {
    // A linear search by pointer; -1 when the record is not in the table.
    for (int i = 0; i < RecordCount(); ++i) {
        if (records_[static_cast<size_t>(i)].get() == record) return i;
    }
    return -1;
}

QString TMemTable::DisplayText(const QString& name) const {
    // These shortcuts raise when the fields are undeclared. With no records they return a default
    // or do nothing without looking the name up, so an unknown name raises only once records
    // exist.
    return HasRecords() ? FieldByName(name)->DisplayText() : QString();
}
double TMemTable::AsDouble(const QString& name) const { return HasRecords() ? FieldByName(name)->AsDouble() : 0; }
void TMemTable::SetAsDouble(const QString& name, double value) {
    if (HasRecords()) FieldByName(name)->SetAsDouble(value);
}
qint32 TMemTable::AsInteger(const QString& name) const { return HasRecords() ? FieldByName(name)->AsInteger() : 0; }
void TMemTable::SetAsInteger(const QString& name, qint32 value) {
    if (HasRecords()) FieldByName(name)->SetAsInteger(value);
}
qint64 TMemTable::AsInt64(const QString& name) const { return HasRecords() ? FieldByName(name)->AsInt64() : 0; }
void TMemTable::SetAsInt64(const QString& name, qint64 value) {
    if (HasRecords()) FieldByName(name)->SetAsInt64(value);
}
QDateTime TMemTable::AsDateTime(const QString& name) const {
    return HasRecords() ? FieldByName(name)->AsDateTime() : QDateTime();
}
void TMemTable::SetAsDateTime(const QString& name, const QDateTime& value) {
    if (HasRecords()) FieldByName(name)->SetAsDateTime(value);
}
QChar TMemTable::AsChar(const QString& name) const {
    return HasRecords() ? FieldByName(name)->AsChar() : QChar(QLatin1Char(' '));
}
void TMemTable::SetAsChar(const QString& name, QChar value) {
    if (HasRecords()) FieldByName(name)->SetAsChar(value);
}
bool TMemTable::AsBoolean(const QString& name) const { return HasRecords() ? FieldByName(name)->AsBoolean() : false; }
void TMemTable::SetAsBoolean(const QString& name, bool value) {
    if (HasRecords()) FieldByName(name)->SetAsBoolean(value);
}
void TMemTable::SetAsString(const QString& name, const QString& value) {
    if (HasRecords()) FieldByName(name)->SetAsString(value);
}
bool TMemTable::IsNull(const QString& name) const { return HasRecords() ? FieldByName(name)->IsNull() : false; }
void TMemTable::SetNull(const QString& name, bool value) {
    if (HasRecords()) FieldByName(name)->SetNull(value);
}
