/*
 * Reads a packet file, ".pkt" JSON or ".csv" text, into content that the main thread later appends
 * to a packet. The constructor runs on the main thread and copies into a TLayout all it needs from
 * the packet, the transaction metadata and the classifier, so that Read can run on another thread
 * without touching them. ReadPkt gathers the JSON records of the packet's transaction as they
 * stand. ReadCsv converts each line through a TCsvLine, which checks each value against its field
 * type and the transaction's parameter, and holds the price back until the security is known.
 * Either reader reports failures as texts in the content's Errors and then keeps no records.
 */
#include "packets/packet_file.h"

#include "core/exception.h"
#include "core/json.h"
#include "data/classifier.h"
#include "memtable/date_time_text.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "meta/transaction.h"
#include "packets/file_text.h"
#include "packets/packet.h"
#include "packets/packet_csv.h"
#include "packets/packet_texts.h"
#include "tables/param_set.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <limits>
#include <optional>

namespace {

// Refused lines listed in the message; the rest are counted.
constexpr int kListedErrors = 20;
// Day counts up to the last day of the year 9999.
constexpr double kMaxDayCount = 2958466;

}  // namespace

// The suffix is compared with case, so a name ending in ".CSV" is neither kind and the reader
// refuses it.
bool IsCsvFileName(const QString& fileName) { return fileName.endsWith(QLatin1String(".csv")); }
bool IsPktFileName(const QString& fileName) { return fileName.endsWith(QLatin1String(".pkt")); }

// A ".pkt" content holds its records as one JSON array under "ParamSet"; a ".csv" content holds
// converted value lists.
int TPacketFileContent::RecordCount() const {
    if (ParamSets) {
        const auto array = ParamSets->find("ParamSet");
        return array != ParamSets->end() ? static_cast<int>(array->size()) : 0;
    }
    return static_cast<int>(Records.size());
}

// What the reading thread needs, copied from the packet on the main thread.
struct TPacketFileReader::TLayout {
    struct TField {
        // The field's position among the packet's record fields; Type and Length are copied from
        // that field.
        int Index = -1;
        int Type = mftNone;
        int Length = 0;
        std::optional<TMDFieldItem> Param;  // the transaction's parameter of that name
    };

    QString FileName;
    bool Csv = false;
    QString TableName;
    std::vector<TField> Fields;
    // A file column's name (upper case, no quotes) to its field.
    QHash<QString, int> ByColumn;
    // These are indexes into Fields, -1 when the packet has no field of that name.
    int PriceField = -1;
    int PriceDecimalsField = -1;
    // Upper-case security codes to their price decimals.
    QHash<QString, int> Decimals;

    // A column of the file's header, looked up once for all its lines.
    struct TColumn {
        QString Name;  // as the header gives it
        QString Upper;
        int Field = -1;  // into Fields; -1: no field of that name
    };
    TColumn Column(const QString& name) const;

    TPacketFileContent ReadCsv(const TPacketReadProgress& progress, const std::atomic<bool>* cancel) const;
    TPacketFileContent ReadPkt(const TPacketReadProgress& progress, const std::atomic<bool>* cancel) const;
};

// A name that is neither ".csv" nor ".pkt" throws before anything is read. Without metadata, or
// without the transaction, no field gets a parameter, and CheckParam then checks nothing.
TPacketFileReader::TPacketFileReader(const TPacket& packet, const QString& fileName) {
    auto layout = std::make_unique<TLayout>();
    layout->FileName = fileName;
    layout->Csv = IsCsvFileName(fileName);
    if (!layout->Csv && !IsPktFileName(fileName)) throw Exception(PacketTexts::WrongFileFormat());
    layout->TableName = packet.TableName();
    const TMDTransactionItem* transaction = MetaData ? MetaData->FindTransaction(layout->TableName) : nullptr;
    const TMemFields& fields = *packet.Records().Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const TMemField* f = fields.Field(i);
        TLayout::TField field;
        field.Index = i;
        field.Type = f->DataType();
        field.Length = f->Length();
        if (transaction)
            if (const TMDFieldItem* p = transaction->params.Find(BareName(f->Name()))) field.Param = *p;
        layout->Fields.push_back(field);
        // A column names the field in double quotes first: VALUE is the deal's "VALUE".
        const QString column = BareName(f->Name()).toUpper();
        // Among fields of one bare name, a quoted one takes the column whatever its order;
        // otherwise the first field keeps it.
        if (!layout->ByColumn.contains(column) || f->Name().startsWith(QLatin1Char('"')))
            layout->ByColumn.insert(column, i);
    }
    layout->PriceField = layout->ByColumn.value(QStringLiteral("PRICE"), -1);
    if (const TMemField* f = fields.FindField(QStringLiteral("PRICEDECIMALS"))) layout->PriceDecimalsField = f->Index();
    // Security decimals are gathered only for ".csv" and only when a classifier exists, and a code
    // listed twice keeps its later decimals. Without them, PutPrice refuses every non-zero price.
    if (layout->Csv && Classifier) {
        const TSecurities& securities = Classifier->Securities();
        for (int i = 0; i < securities.Count(); ++i)
            layout->Decimals.insert(securities.At(i)->Code().toUpper(), securities.At(i)->Decimals());
    }
    layout_ = std::move(layout);
}

// Header names are matched ignoring case but not blanks, so a header " PRICE" names no field and
// is not taken as the price.
TPacketFileReader::TLayout::TColumn TPacketFileReader::TLayout::Column(const QString& name) const {
    TColumn column;
    column.Name = name;
    column.Upper = name.toUpper();
    column.Field = ByColumn.value(column.Upper, -1);
    return column;
}

TPacketFileReader::~TPacketFileReader() = default;
TPacketFileReader::TPacketFileReader(TPacketFileReader&&) noexcept = default;

// Runs on the reading thread. `cancel` may be null, and `progress` gets (done, total) in bytes for
// ".pkt" and in characters for ".csv".
TPacketFileContent TPacketFileReader::Read(const TPacketReadProgress& progress, const std::atomic<bool>* cancel) const {
    return layout_->Csv ? layout_->ReadCsv(progress, cancel) : layout_->ReadPkt(progress, cancel);
}

// ---- ".pkt" ----

TPacketFileContent TPacketFileReader::TLayout::ReadPkt(const TPacketReadProgress& progress,
                                                       const std::atomic<bool>* cancel) const {
    TPacketFileContent content;
    content.FileName = FileName;
    TFileBytes file = ReadCheckedFile(FileName, false);
    if (!file.Error.isEmpty()) {
        content.Errors << file.Error;
        return content;
    }
    const qint64 total = file.Bytes.size();
    if (progress) progress(0, total);
    // The JSON reader checks the text inside strings; bytes outside them fail the syntax anyway.
    TJson json = TJson::parse(file.Bytes.constBegin(), file.Bytes.constEnd(), nullptr, false);
    // The bytes are dropped before the records are copied, so the raw file and the parsed JSON are
    // not both held during the copy.
    file.Bytes.clear();
    const auto dialogParams = json.is_object() ? json.find("DialogParams") : json.end();
    if (json.is_discarded() || !json.is_object() || dialogParams == json.end() || !dialogParams->is_array()) {
        content.Errors << PacketTexts::ErrorReading(FileName);
        return content;
    }
    // Cancelling is looked at only once, between parsing and copying.
    if (cancel && cancel->load()) {
        content.Cancelled = true;
        return content;
    }
    TJson records = TJson::array();
    for (const TJson& element : *dialogParams) {
        // Elements of other transactions (names compared exactly) and elements without a ParamSet
        // array are passed over; the records of several matching elements are joined in file
        // order.
        if (!element.is_object() || JsonString(element, "Name") != TableName) continue;
        const auto set = element.find("ParamSet");
        if (set == element.end() || !set->is_array()) continue;
        for (const TJson& record : *set)
            if (record.is_object()) records.push_back(record);
        // The limit is checked after each element, so an element that goes over it is copied whole
        // before the file is refused; then no record is kept.
        if (records.size() > static_cast<size_t>(PacketFileMaxLines)) {
            content.Errors << PacketTexts::TooManyRecords(FileName);
            return content;
        }
    }
    // The records are wrapped as {"ParamSet": [...]}, the form RecordCount reads.
    auto sets = std::make_shared<TJson>(TJson::object());
    (*sets)["ParamSet"] = std::move(records);
    content.ParamSets = std::move(sets);
    if (progress) progress(total, total);
    return content;
}

// ---- ".csv" ----

namespace {

// One line's values, converted and checked; the reasons it is refused.
class TCsvLine {
public:
    // One object per line; the layout must outlive it.
    TCsvLine(const TPacketFileReader::TLayout& layout, int line) : layout_(layout), line_(line) {}

    void Put(const TPacketFileReader::TLayout::TColumn& column, const QString& value);
    // The line's price, once its security is known.
    void PutPrice(const QString& security);

    const QString& SecCode() const { return secCode_; }
    const QString& SecBoard() const { return secBoard_; }
    TPacketRecordValues Values;
    QStringList Errors;

private:
    // The value as the transaction would send it fits its parameter.
    void CheckParam(const TPacketFileReader::TLayout::TField& field, const QString& sent);
    void PutInteger(const TPacketFileReader::TLayout::TField& field, const QString& column, const QString& value);

    const TPacketFileReader::TLayout& layout_;
    int line_;
    QString secCode_, secBoard_;
    std::optional<QString> price_;
};

// Piece is called only for the exception it raises on a value the parameter refuses. Its result is
// dropped, and the message is tagged with the line.
void TCsvLine::CheckParam(const TPacketFileReader::TLayout::TField& field, const QString& sent) {
    if (!field.Param) return;
    try {
        (void)TTransactionParams::Piece(*field.Param, sent, false, layout_.TableName);
    } catch (const std::exception& e) {
        Errors << PacketTexts::LineReason(line_, ExceptionMessage(e));
    }
}

// Only mftInteger is held to 32 bits (message width 10); the other integer types take any 64-bit
// value (width 19). So 3000000000 is too wide in an mftInteger column but kept in an mftInt64
// column.
void TCsvLine::PutInteger(const TPacketFileReader::TLayout::TField& field, const QString& column,
                          const QString& value) {
    bool tooLarge = false;
    const std::optional<int64_t> number = PacketCsv::ReadInteger(value, tooLarge);
    const bool narrow = field.Type == mftInteger;
    if (tooLarge || (number && narrow &&
                     (*number < std::numeric_limits<qint32>::min() || *number > std::numeric_limits<qint32>::max()))) {
        Errors << PacketTexts::TooWide(line_, value, column, narrow ? 10 : 19);
        return;
    }
    if (!number) {
        Errors << PacketTexts::NotANumber(line_, value, column);
        return;
    }
    CheckParam(field, QString::number(*number));
    Values.push_back({field.Index, QVariant::fromValue<qint64>(*number)});
}

void TCsvLine::Put(const TPacketFileReader::TLayout::TColumn& to, const QString& value) {
    const QString& name = to.Upper;
    // The price waits for PutPrice because its decimals depend on the security, which a later
    // column may give.
    if (name == QLatin1String("PRICE")) {
        price_ = value;
        return;
    }
    // Code and board are kept trimmed for the line's check and the decimals lookup, and they still
    // go into their own fields below.
    if (name == QLatin1String("SECCODE")) secCode_ = value.trimmed();
    if (name == QLatin1String("SECBOARD")) secBoard_ = value.trimmed();
    if (to.Field < 0) return;
    const QString& column = to.Name;
    const TPacketFileReader::TLayout::TField& field = layout_.Fields[static_cast<size_t>(to.Field)];
    // An empty value makes the field empty, as an empty field was written.
    if (value.isEmpty()) {
        // Only a value of no characters counts as empty; blanks alone go on to the type checks.
        Values.push_back({field.Index, QVariant()});
        return;
    }
    // Types from mftByte through mftInt64 are read as whole numbers.
    if (field.Type >= mftByte && field.Type <= mftInt64) {
        PutInteger(field, column, value);
        return;
    }
    switch (field.Type) {
    case mftSingle:
    case mftDouble: {
        const std::optional<double> number = PacketCsv::ReadFloat(value);
        if (!number) {
            Errors << PacketTexts::NotANumber(line_, value, column);
            break;
        }
        // The value is checked in the shortest fixed form, such as 0.1, never in exponent form.
        CheckParam(field, QString::number(*number, 'f', QLocale::FloatingPointShortest));
        Values.push_back({field.Index, *number});
        break;
    }
    case mftDateTime: {
        // The written form, or a day count as older files hold it.
        std::optional<double> days = PacketCsv::ReadFloat(value);
        if (!days) {
            const QDateTime moment = TTransactionParams::ReadDateTime(value);
            if (moment.isValid()) days = DateTimeToDayCount(moment);
        }
        // Day counts run from 0 up to, but not including, kMaxDayCount; a negative or later count,
        // or a text that is neither a number nor a date, is refused.
        if (!days || *days < 0 || *days >= kMaxDayCount) {
            Errors << PacketTexts::NotADate(line_, value, column);
            break;
        }
        Values.push_back({field.Index, *days});
        break;
    }
    case mftChar:
        // A char field takes one character; an empty value never reaches here.
        if (value.size() > 1) {
            Errors << PacketTexts::TooWide(line_, value, column, 1);
            break;
        }
        Values.push_back({field.Index, value});
        break;
    case mftBoolean: {
        // Only 0, 1, true and false are taken, ignoring case and surrounding blanks; any other
        // text is reported as not a number.
        const QString t = value.trimmed().toLower();
        if (t != QLatin1String("0") && t != QLatin1String("1") && t != QLatin1String("true") &&
            t != QLatin1String("false")) {
            Errors << PacketTexts::NotANumber(line_, value, column);
            break;
        }
        Values.push_back({field.Index, t == QLatin1String("1") || t == QLatin1String("true")});
        break;
    }
    default: {
        // Blanks past the width are what the transaction drops too.
        QString text = value;
        if (field.Type == mftString)
            while (text.size() > field.Length && text.endsWith(QLatin1Char(' '))) text.chop(1);
        // Only mftString is held to its length; other types reach the parameter check as typed.
        if (field.Type == mftString && text.size() > field.Length) {
            Errors << PacketTexts::TooWide(line_, value, column, field.Length);
            break;
        }
        CheckParam(field, text);
        Values.push_back({field.Index, text});
        break;
    }
    }
}

// Nothing happens without a PRICE value, with a blank one, or when the packet has no PRICE field.
// The price is stored in units of the security's decimals: 101.25 for a security with 2 decimals
// gives 10125, and PRICEDECIMALS gets 2 when the packet has that field.
void TCsvLine::PutPrice(const QString& security) {
    const int price = layout_.PriceField;
    if (!price_ || price_->trimmed().isEmpty() || price < 0) return;
    const QString& value = *price_;
    const auto number = PacketCsv::ReadDecimal(value);
    if (!number) {
        Errors << PacketTexts::NotANumber(line_, value, QStringLiteral("PRICE"));
        return;
    }
    const auto decimals = layout_.Decimals.constFind(security.toUpper());
    const bool known = decimals != layout_.Decimals.constEnd();
    const QString digits = number->Whole + number->Fraction;
    // Without the security's decimals a price can not be read; a zero price needs none.
    if (!known && digits.count(QLatin1Char('0')) != digits.size()) {
        Errors << PacketTexts::UnknownSecurity(line_, security);
        return;
    }
    // An unknown security gets here only with a zero price, which is scaled with no decimals and
    // writes no PRICEDECIMALS.
    const int d = known ? *decimals : 0;
    int64_t units = 0;
    switch (PacketCsv::Scale(*number, d, units)) {
    case PacketCsv::TScale::TooManyDecimals: Errors << PacketTexts::PriceDecimals(line_, value, d, security); return;
    case PacketCsv::TScale::TooLarge: Errors << PacketTexts::TooWide(line_, value, QStringLiteral("PRICE"), 19); return;
    case PacketCsv::TScale::Ok: break;
    }
    const TPacketFileReader::TLayout::TField& field = layout_.Fields[static_cast<size_t>(price)];
    CheckParam(field, QString::number(units));
    // A floating price field gets the whole unit count as well, not the decimal price.
    if (field.Type == mftDouble || field.Type == mftSingle)
        Values.push_back({field.Index, static_cast<double>(units)});
    else
        Values.push_back({field.Index, QVariant::fromValue<qint64>(units)});
    if (layout_.PriceDecimalsField >= 0 && known)
        Values.push_back({layout_.PriceDecimalsField, QVariant::fromValue<qint64>(d)});
}

}  // namespace

// The first row is the header, and values are matched to its columns by position. Values past the
// last column are ignored, and a short line leaves its later columns unset. The file is all or
// nothing: any refused line, or a value that does not close, empties the records.
TPacketFileContent TPacketFileReader::TLayout::ReadCsv(const TPacketReadProgress& progress,
                                                       const std::atomic<bool>* cancel) const {
    TPacketFileContent content;
    content.FileName = FileName;
    const TFileBytes file = ReadCheckedFile(FileName, true);
    if (!file.Error.isEmpty()) {
        content.Errors << file.Error;
        return content;
    }
    const QString text = DecodeText(file.Bytes);
    const qint64 total = text.size();
    if (progress) progress(0, total);
    PacketCsv::TRows rows(text);
    PacketCsv::TRow header;
    // An empty file gives content with neither records nor errors.
    if (!rows.Next(header)) {
        if (rows.Unclosed()) content.Errors << PacketTexts::Unclosed(rows.Unclosed());
        return content;
    }
    std::vector<TColumn> columns;
    for (const QString& name : header.Values) columns.push_back(Column(name));
    QStringList errors;
    PacketCsv::TRow row;
    int read = 0;
    while (rows.Next(row)) {
        // A cancelled read keeps no records.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            content.Cancelled = true;
            content.Records.clear();
            return content;
        }
        // Progress is reported every 1000 rows, as characters read so far.
        if (progress && ++read % 1000 == 0) progress(rows.Position(), total);
        TCsvLine line(*this, row.Line);
        const size_t count = std::min(columns.size(), static_cast<size_t>(row.Values.size()));
        for (size_t i = 0; i < count; ++i) line.Put(columns[i], row.Values[static_cast<qsizetype>(i)]);
        // A line without its security or board is no entry.
        if (line.SecCode().isEmpty() || line.SecBoard().isEmpty()) continue;
        // Errors from the values of a line skipped above are never reported; only kept lines are
        // priced and checked.
        line.PutPrice(line.SecCode());
        // After the first refused line, good lines are no longer kept because they would be
        // cleared anyway, while refused lines go on adding their reasons.
        if (!line.Errors.isEmpty())
            errors << line.Errors;
        else if (errors.isEmpty())
            content.Records.push_back(std::move(line.Values));
    }
    // Reading stops at a value that does not close, and its first line is added to the errors.
    if (rows.Unclosed()) errors << PacketTexts::Unclosed(rows.Unclosed());
    if (!errors.isEmpty()) {
        content.Records.clear();
        // The first 20 reasons are listed and the rest are counted: 25 reasons give 20 listed and
        // one line telling of 5 more.
        content.Errors = errors.mid(0, kListedErrors);
        if (errors.size() > kListedErrors)
            content.Errors << PacketTexts::MoreLines(static_cast<int>(errors.size()) - kListedErrors);
    }
    if (progress) progress(total, total);
    return content;
}
