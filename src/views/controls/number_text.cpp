/*
 * Converts between scaled 64-bit integers and decimal text, and checks typed text against digit
 * limits. ScaledToText writes a value with a fixed number of fraction digits, and
 * ScaledFromTypedText reads what a user types, taking a trailing separator as a zero fraction.
 * ScaledFromDecimalText reads general decimal text with a sign and an exponent and rounds it to
 * the decimals. NumberTextFits counts the digits before and after the separator against the sizes
 * of the limits.
 */
#include "views/controls/number_text.h"

#include <QLocale>

#include <cmath>
#include <limits>

int64_t PowerOfTen(int exponent) {
    int64_t result = 1;
    // The result is capped at 10^18, the largest power of ten an int64 holds.
    for (int i = 0; i < exponent && i < 18; ++i) result *= 10;
    return result;
}

QString ScaledToText(int64_t value, int decimals, QChar separator) {
    if (decimals <= 0) return QString::number(value);
    const bool negative = value < 0;
    // Unsigned, so the lowest 64-bit value has a magnitude too.
    const uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
    const uint64_t scale = uint64_t(PowerOfTen(decimals));
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / scale);
    text += separator;
    // The fraction is padded with leading zeros to the full width: -5 with 2 decimals gives
    // '-0.05'.
    text += QStringLiteral("%1").arg(magnitude % scale, decimals, 10, QLatin1Char('0'));
    return text;
}

namespace {

// Digits only, at most 18 of them; nothing otherwise.
std::optional<int64_t> Digits(QStringView text) {
    // Eighteen digits always fit an int64, so the loop below cannot overflow.
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

}  // namespace

int64_t ScaledFromTypedText(const QString& text, int decimals, QChar separator) {
    const bool negative = text.startsWith(QLatin1Char('-'));
    QStringView body = QStringView(text).mid(negative ? 1 : 0);
    if (decimals <= 0) {
        const std::optional<int64_t> whole = Digits(body);
        // Text that is not all digits reads as 0.
        return whole ? (negative ? -*whole : *whole) : 0;
    }
    const qsizetype at = body.indexOf(separator);
    const QStringView before = at < 0 ? body : body.left(at);
    QString after = at < 0 ? QString() : body.mid(at + 1).toString();
    // The fraction is cut to the decimals and padded on the right: '3.7' with 2 decimals gives 3 *
    // 100 + 70 = 370.
    after = after.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    const int64_t whole = before.isEmpty() ? 0 : Digits(before).value_or(0);
    const int64_t fraction = Digits(after).value_or(0);
    const int64_t scale = PowerOfTen(decimals);
    // A whole part too large to scale reads as 0.
    if (whole > std::numeric_limits<int64_t>::max() / scale - 1) return 0;
    const int64_t magnitude = whole * scale + fraction;
    return negative ? -magnitude : magnitude;
}

std::optional<int64_t> ScaledFromDecimalText(const QString& input, int decimals, QChar separator) {
    decimals = std::clamp(decimals, 0, RavoNumberMaxDecimals);
    QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    text.replace(separator, QLatin1Char('.'));
    int exponent = 0;
    const qsizetype e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        bool ok = false;
        exponent = text.mid(e + 1).toInt(&ok);
        // Exponents beyond 40 either way are refused; within that range the point moves by the
        // exponent.
        if (!ok || std::abs(exponent) > 40) return std::nullopt;
        text.truncate(e);
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString digits = dot < 0 ? text : text.left(dot) + text.mid(dot + 1);
    // '12.345' with 2 decimals gives pointAt 2 + 2 = 4, so 1234 is kept and the following 5 rounds
    // it to 1235.
    int pointAt = int(dot < 0 ? text.size() : dot) + exponent + decimals;  // digits before the scaled point
    if (digits.isEmpty() || (dot >= 0 && digits.size() == 0)) return std::nullopt;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    // Leading zeros do not count towards the size.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) {
        digits.remove(0, 1);
        --pointAt;
    }
    // More than 18 digits before the scaled point would not fit an int64.
    if (pointAt > 18) return std::nullopt;
    bool roundUp = false;
    QString kept;
    if (pointAt <= 0) {
        // Every digit falls below the scaled point. Only the first can round up, and only when it
        // sits right after the point: 0.005 with 2 decimals strips to '5' at pointAt 0 and gives
        // 1.
        roundUp = pointAt == 0 && digits.at(0) >= QLatin1Char('5');
    } else {
        // Missing digits are zeros: '12' with 2 decimals keeps '1200'.
        kept = digits.left(pointAt).leftJustified(pointAt, QLatin1Char('0'));
        roundUp = digits.size() > pointAt && digits.at(pointAt) >= QLatin1Char('5');
    }
    int64_t magnitude = kept.isEmpty() ? 0 : Digits(kept).value_or(0);
    if (roundUp) ++magnitude;
    return negative ? -magnitude : magnitude;
}

bool NumberTextFits(const QString& text, const TNumberTextRules& rules) {
    const bool negative = text.startsWith(QLatin1Char('-'));
    // A minus is allowed only when the minimum is negative.
    if (negative && rules.MinValue >= 0) return false;
    qsizetype separatorAt = -1;
    for (qsizetype i = negative ? 1 : 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
        if (c != rules.Separator || rules.Decimals == 0 || separatorAt >= 0) return false;
        separatorAt = i;
    }
    const int64_t limitValue = negative ? rules.MinValue : rules.MaxValue;
    // Sizes come from the limit's text, and the minimum's text includes its minus, as the typed
    // text does. With a minimum of -999 and 2 decimals, '-9.99' fits and '-99.9' does not.
    const int limit = int(QString::number(limitValue).size());
    const int wholeLimit = limit - rules.Decimals;
    // Without a separator, the whole text must fit the whole-digit limit: a maximum of 999999999
    // with no decimals allows 9 digits.
    if (separatorAt < 0) return text.size() <= wholeLimit;
    return separatorAt <= wholeLimit && text.size() - separatorAt - 1 <= rules.Decimals;
}
