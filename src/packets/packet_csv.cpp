/*
 * Splits and writes semicolon-separated text, and reads its numbers without passing them through
 * binary floating point. TRows walks one shared text with a position and a line counter: Next
 * passes over empty lines, then calls ReadValue for each field and SkipLineEnd at the line's end,
 * and once a quoted value fails to close it stops for good. ReadDecimal keeps a number as digit
 * strings so that Scale can turn it into exact integer units, and ScaledText turns units back into
 * text. ReadInteger and ReadFloat serve whole and floating fields.
 */
#include "packets/packet_csv.h"

#include <QLocale>

#include <cmath>

namespace PacketCsv {

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kSemicolon = QLatin1Char(';');
const QChar kCr = QLatin1Char('\r');
const QChar kLf = QLatin1Char('\n');

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// For example a;"b is written as "a;""b"; a value without those characters, even one with leading
// blanks, goes out unchanged.
QString Field(const QString& value) {
    const bool quoted =
        value.contains(kSemicolon) || value.contains(kQuote) || value.contains(kCr) || value.contains(kLf);
    if (!quoted) return value;
    QString out = value;
    out.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + out + kQuote;
}

bool TRows::AtLineEnd() const { return pos_ >= text_.size() || text_[pos_] == kCr || text_[pos_] == kLf; }

void TRows::SkipLineEnd() {
    if (pos_ >= text_.size()) return;
    // CR LF counts as one line end; a lone CR or a lone LF counts as one too.
    if (text_[pos_] == kCr && pos_ + 1 < text_.size() && text_[pos_ + 1] == kLf) ++pos_;
    ++pos_;
    ++line_;
}

// A quoted value runs from quote to quote, a doubled quote inside standing for one, so "a""b"
// gives a"b; an unquoted value runs to the next ";" or the line's end and keeps its blanks.
bool TRows::ReadValue(QString& value) {
    value.clear();
    if (pos_ < text_.size() && text_[pos_] == kQuote) {
        const int startLine = line_;
        qsizetype i = pos_ + 1;
        for (;;) {
            const qsizetype quote = text_.indexOf(kQuote, i);
            if (quote < 0) {
                // With no closing quote before the text ends, the error names the line the value
                // began on, not the line where reading stopped.
                unclosed_ = startLine;
                return false;
            }
            value += QStringView(text_).mid(i, quote - i);
            if (quote + 1 < text_.size() && text_[quote + 1] == kQuote) {
                value += kQuote;
                i = quote + 2;
                continue;
            }
            // The line breaks inside the value count as lines of the file.
            line_ += static_cast<int>(QStringView(text_).mid(pos_, quote - pos_).count(kLf));
            pos_ = quote + 1;
            break;
        }
        // Only ";" or the line's end may follow the closing quote.
        if (!AtLineEnd() && text_[pos_] != kSemicolon) {
            // Text after a closing quote is reported in the same way as an unclosed value, with
            // the value's first line.
            unclosed_ = startLine;
            return false;
        }
        return true;
    }
    const qsizetype start = pos_;
    while (!AtLineEnd() && text_[pos_] != kSemicolon) ++pos_;
    value = text_.mid(start, pos_ - start);
    return true;
}

bool TRows::Next(TRow& row) {
    row.Values.clear();
    // Once a value failed to close, every later call returns false, so reading stops there.
    if (unclosed_) return false;
    // Empty lines carry no row.
    while (pos_ < text_.size() && (text_[pos_] == kCr || text_[pos_] == kLf)) SkipLineEnd();
    if (pos_ >= text_.size()) return false;
    row.Line = line_;
    QString value;
    for (;;) {
        if (!ReadValue(value)) return false;
        row.Values << value;
        if (AtLineEnd()) break;
        // A trailing ";" yields one more empty value: a;b; gives a, b and an empty string.
        ++pos_;  // the ";"
    }
    SkipLineEnd();
    return true;
}

// Digits before the first "." or "," go to Whole and digits after it go to Fraction. A second
// separator, a sign anywhere but in front, or any other character gives none, as does a text
// without a digit. For example -1,50 gives Negative, Whole 1 and Fraction 50, and 5. gives Whole 5
// with an empty Fraction.
std::optional<TDecimal> ReadDecimal(const QString& text) {
    const QString t = text.trimmed();
    TDecimal n;
    bool point = false;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) n.Negative = t[i++] == QLatin1Char('-');
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (IsDigit(c))
            (point ? n.Fraction : n.Whole) += c;
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (n.Whole.isEmpty() && n.Fraction.isEmpty()) return std::nullopt;
    return n;
}

// Trailing zeros past `decimals` are dropped first, so 12.50 with one decimal becomes 12.5 and
// gives 125 units, while 12.55 with one decimal is TooManyDecimals. The fraction is padded to
// `decimals` (0.5 with 3 decimals gives the digits 0500, then 500), and leading zeros are cut
// before the conversion. A magnitude past 64 bits is TooLarge and leaves `units` as it was.
TScale Scale(const TDecimal& number, int decimals, int64_t& units) {
    QString fraction = number.Fraction;
    while (fraction.size() > decimals && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (fraction.size() > decimals) return TScale::TooManyDecimals;
    QString digits = number.Whole + fraction.leftJustified(decimals, QLatin1Char('0'));
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    bool ok = false;
    // The digits can be empty, as for .0 with no decimals, and that counts as zero.
    const qint64 magnitude = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!digits.isEmpty() && !ok) return TScale::TooLarge;
    units = number.Negative ? -magnitude : magnitude;
    return TScale::Ok;
}

QString ScaledText(int64_t units, int decimals, const QString& point) {
    const bool negative = units < 0;
    // The magnitude of the smallest number does not fit its signed type.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    QString digits = QString::number(magnitude);
    if (decimals <= 0) return negative ? QLatin1Char('-') + digits : digits;
    // Padding to one digit more than `decimals` keeps a whole digit: 5 units with 2 decimals
    // becomes 005, then 0.05; 12300 with 2 decimals becomes 123.
    digits = digits.rightJustified(decimals + 1, QLatin1Char('0'));
    const QString whole = digits.left(digits.size() - decimals);
    QString fraction = digits.right(decimals);
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    QString text = fraction.isEmpty() ? whole : whole + point + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

// A lone sign, an inner blank or any non-digit gives none with `tooLarge` false; only a conversion
// failure on a text of sign and digits sets it.
std::optional<int64_t> ReadInteger(const QString& text, bool& tooLarge) {
    tooLarge = false;
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    if (i >= t.size()) return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (!IsDigit(t[j])) return std::nullopt;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    if (!ok) {
        tooLarge = true;
        return std::nullopt;
    }
    return value;
}

// More than one separator in all, as in 1.000,5, gives none. A single comma is read as the point,
// so 1,5 gives 1.5, and the C locale keeps the reading independent of the user's settings.
std::optional<double> ReadFloat(const QString& text) {
    QString t = text.trimmed();
    if (t.count(QLatin1Char(',')) + t.count(QLatin1Char('.')) > 1) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace PacketCsv
