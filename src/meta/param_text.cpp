// The fixed-width text of a transaction's parameters: each type reads its value strictly and
// writes it at its width, or refuses it. Nothing is cut or changed into another value, since the
// server reads every later field by position.

#include "meta/transaction.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/quoted_value.h"
#include "core/translator.h"

#include <algorithm>
#include <optional>

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("Transactions"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// A value that cannot go out as its parameter's type, named with the parameter and the
// transaction. A password is never quoted, a long value only in part.
[[noreturn]] void Refuse(const char* key, const char* english, const TMDFieldItem& param, const QString& value,
                         const QString& transaction, const QVariantList& more = {}) {
    QVariantList args{QuotedParamValue(param.name, value), param.name, transaction};
    args += more;
    throw Exception(Format(Text(key, english), args));
}

[[noreturn]] void DoesNotFit(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    Refuse("ValueDoesNotFit",
           "The value \"%s\" of parameter %s of transaction %s does not fit its width of %d characters.", param, value,
           transaction, {param.size});
}

// A number as it is typed: a sign, digits, at most one decimal point ("," is one too) and
// digits; nothing else, not even a blank inside.
struct TNumberText {
    bool negative = false;
    bool point = false;
    QString whole;
    QString fraction;
};

std::optional<TNumberText> ReadNumber(const QString& value) {
    const QString t = value.trimmed();
    TNumberText n;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) n.negative = t[i++] == QLatin1Char('-');
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            (n.point ? n.fraction : n.whole) += c;
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !n.point)
            n.point = true;
        else
            return std::nullopt;
    }
    if (n.whole.isEmpty() && n.fraction.isEmpty()) return std::nullopt;
    return n;
}

// Zeros on the left up to the width, a leading minus kept in front; leading zeros of the value
// itself do not count against the width.
QString PadNumber(bool negative, QString digits, const TMDFieldItem& param, const QString& value,
                  const QString& transaction) {
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    if (digits == QLatin1String("0")) negative = false;  // no minus zero
    const int width = std::max(0, param.size);
    const qsizetype needed = digits.size() + (negative ? 1 : 0);
    if (needed > width) DoesNotFit(param, value, transaction);
    if (negative) return QLatin1Char('-') + digits.rightJustified(width - 1, QLatin1Char('0'));
    return digits.rightJustified(width, QLatin1Char('0'));
}

QString IntegerPiece(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    if (value.isEmpty()) return PadNumber(false, QStringLiteral("0"), param, value, transaction);
    const std::optional<TNumberText> n = ReadNumber(value);
    // "1e5" or "1.5" would otherwise be padded into a number the server reads differently.
    if (!n || n->point)
        Refuse("NotWholeNumber", "The value \"%s\" of parameter %s of transaction %s is not a whole number.", param,
               value, transaction);
    return PadNumber(n->negative, n->whole, param, value, transaction);
}

[[noreturn]] void NotANumber(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    Refuse("NotANumber", "The value \"%s\" of parameter %s of transaction %s is not a number.", param, value,
           transaction);
}

QString FixedPiece(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    const int decimals = std::max(0, param.decimals);
    if (value.isEmpty()) return PadNumber(false, QStringLiteral("0"), param, value, transaction);
    const std::optional<TNumberText> n = ReadNumber(value);
    if (!n) NotANumber(param, value, transaction);
    QString fraction = n->fraction;
    while (fraction.size() > decimals && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    // Cutting the rest would send another amount than the one entered and logged.
    if (fraction.size() > decimals)
        Refuse("TooManyDecimals", "The value \"%s\" of parameter %s of transaction %s has more than %d decimals.",
               param, value, transaction, {decimals});
    return PadNumber(n->negative, n->whole + fraction.leftJustified(decimals, QLatin1Char('0')), param, value,
                     transaction);
}

QString FloatPiece(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    if (value.isEmpty()) return PadNumber(false, QStringLiteral("0"), param, value, transaction);
    const std::optional<TNumberText> n = ReadNumber(value);
    if (!n) NotANumber(param, value, transaction);
    return PadNumber(n->negative, n->whole + n->fraction, param, value, transaction);
}

// Blanks on the right; never cut: a shorter text would send another value, a wider one shift
// every later field.
QString TextPiece(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    const int width = std::max(0, param.size);
    QString text = value;
    while (CharacterCount(text) > width && text.endsWith(QLatin1Char(' '))) text.chop(1);
    const qsizetype count = CharacterCount(text);
    if (count > width) DoesNotFit(param, value, transaction);
    return text + QString(width - count, QLatin1Char(' '));
}

// The forms a date, a time or both are given in.
struct TDateTimeForm {
    const char* date;  // empty: no date
    char separator;
    const char* time;  // empty: no time
};

const TDateTimeForm kDateTimeForms[] = {
    {"dd.MM.yyyy", ' ', "hh:mm:ss"},
    {"dd.MM.yyyy", ' ', "hh:mm"},
    {"dd.MM.yyyy", 0, ""},
    {"yyyy-MM-dd", ' ', "hh:mm:ss"},
    {"yyyy-MM-dd", 'T', "hh:mm:ss"},
    {"yyyy-MM-dd", 0, ""},
    {"yyyyMMdd", 0, ""},
    {"", 0, "hh:mm:ss"},
    {"", 0, "hh:mm"},
};

// The zero of the date-time type: the day a time alone stands on.
const QDate kZeroDay(1899, 12, 30);

struct TDateTimeParts {
    QDate date;  // invalid when the text gives no date
    QTime time;  // invalid when it gives no time
};

// Two, or four, decimal digits at a position; -1 for anything else.
int DigitsAt(const QString& text, qsizetype at, int count) {
    int n = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "dd.mm.yyyy hh:nn:ss", the form the terminal writes (packet files hold thousands of them), read
// without the general parser; nothing when the text is not exactly in that form.
std::optional<TDateTimeParts> ReadWrittenForm(const QString& text) {
    if (text.size() != 19 || text.at(2) != u'.' || text.at(5) != u'.' || text.at(10) != u' ' || text.at(13) != u':' ||
        text.at(16) != u':')
        return std::nullopt;
    const int day = DigitsAt(text, 0, 2), month = DigitsAt(text, 3, 2), year = DigitsAt(text, 6, 4);
    const int hour = DigitsAt(text, 11, 2), minute = DigitsAt(text, 14, 2), second = DigitsAt(text, 17, 2);
    if (std::min({day, month, year, hour, minute, second}) < 0) return std::nullopt;
    TDateTimeParts parts{QDate(year, month, day), QTime(hour, minute, second)};
    if (!parts.date.isValid() || !parts.time.isValid()) return std::nullopt;
    return parts;
}

TDateTimeParts ReadParts(const QString& value) {
    const QString text = value.trimmed();
    if (const std::optional<TDateTimeParts> written = ReadWrittenForm(text)) return *written;
    for (const TDateTimeForm& form : kDateTimeForms) {
        const QString dateFormat = QString::fromLatin1(form.date);
        const QString timeFormat = QString::fromLatin1(form.time);
        QString datePart = text, timePart = text;
        if (!dateFormat.isEmpty() && !timeFormat.isEmpty()) {
            const qsizetype at = text.indexOf(QLatin1Char(form.separator));
            if (at < 0) continue;
            datePart = text.left(at);
            timePart = text.mid(at + 1);
        }
        TDateTimeParts parts;
        if (!dateFormat.isEmpty()) {
            parts.date = QDate::fromString(datePart, dateFormat);
            if (!parts.date.isValid()) continue;
        }
        if (!timeFormat.isEmpty()) {
            parts.time = QTime::fromString(timePart, timeFormat);
            if (!parts.time.isValid()) continue;
        }
        return parts;
    }
    return {};
}

QString DateTimePiece(bool isDate, const TMDFieldItem& param, const QString& value, const QString& transaction) {
    const TDateTimeParts parts = ReadParts(value);
    QString text;
    if (isDate) {
        // A time alone, or on the zero day, is no date: it went out as 18991230.
        if (!parts.date.isValid() || parts.date == kZeroDay)
            Refuse("NotADate", "The value \"%s\" of parameter %s of transaction %s is not a date.", param, value,
                   transaction);
        text = parts.date.toString(QStringLiteral("yyyyMMdd"));
    } else {
        // A date alone is no time: it went out as 000000.
        if (!parts.time.isValid())
            Refuse("NotATime", "The value \"%s\" of parameter %s of transaction %s is not a time.", param, value,
                   transaction);
        text = parts.time.toString(QStringLiteral("hhmmss"));
    }
    const int width = std::max(0, param.size);
    if (text.size() > width) DoesNotFit(param, value, transaction);
    return text.rightJustified(width, QLatin1Char('0'));
}

}  // namespace

QString TTransactionParams::DateTimeText(const QDateTime& value) {
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QDateTime TTransactionParams::ReadDateTime(const QString& text) {
    const TDateTimeParts parts = ReadParts(text);
    if (!parts.date.isValid() && !parts.time.isValid()) return QDateTime();
    return QDateTime(parts.date.isValid() ? parts.date : kZeroDay, parts.time.isValid() ? parts.time : QTime(0, 0));
}

QString TTransactionParams::Piece(const TMDFieldItem& param, const QString& value, bool empty,
                                  const QString& transaction) {
    const int width = std::max(0, param.size);
    // Blanks stand for "no value", also in a number's or a date's place.
    if (empty || (!value.isEmpty() && value.trimmed().isEmpty())) return QString(width, QLatin1Char(' '));
    const QString type = param.type.trimmed().toUpper();
    if (type == QLatin1String("CHAR") || type == QLatin1String("TEXT")) return TextPiece(param, value, transaction);
    if (type == QLatin1String("INTEGER")) return IntegerPiece(param, value, transaction);
    if (type == QLatin1String("FLOAT")) return FloatPiece(param, value, transaction);
    if (type == QLatin1String("FIXED")) return FixedPiece(param, value, transaction);
    if (value.isEmpty()) return QString(width, QLatin1Char(' '));  // no date, time or text given
    if (type == QLatin1String("DATE") || type == QLatin1String("TIME"))
        return DateTimePiece(type == QLatin1String("DATE"), param, value, transaction);
    // A type of its own goes as it is, but only at its width: any other would shift every later field.
    if (CharacterCount(value) != width)
        Refuse("NotItsWidth", "The value \"%s\" of parameter %s of transaction %s is not %d characters wide.", param,
               value, transaction, {width});
    return value;
}
