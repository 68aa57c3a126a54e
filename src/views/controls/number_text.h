#pragma once

// The number edit's text rules: a scaled 64-bit value and its text, converted on the digits as
// integers so that prices with up to 12 decimals stay exact.

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

// The extreme values a number edit accepts as its limits.
inline constexpr int64_t RavoNumberLowest = -9999999999999999LL;
inline constexpr int64_t RavoNumberHighest = 9999999999999999LL;
inline constexpr int RavoNumberMaxDecimals = 12;

// 10 to the power of 0..18.
int64_t PowerOfTen(int exponent);

// The value as the edit shows it: the integer, or with decimals the "%.*f" form with the separator.
QString ScaledToText(int64_t value, int decimals, QChar separator);

// The value of a text the edit accepted as typed: the part before the separator read as an
// integer (0 when it is not one) times 10^decimals plus the part after it padded to the decimals.
int64_t ScaledFromTypedText(const QString& text, int decimals, QChar separator);

// A decimal text ("-12.345", "1e-3", with "." or the separator) scaled and rounded half away from
// zero; nothing when it is not a number or does not fit.
std::optional<int64_t> ScaledFromDecimalText(const QString& text, int decimals, QChar separator);

// Limits a typed text must keep.
struct TNumberTextRules {
    int Decimals = 0;
    int64_t MinValue = 0;
    int64_t MaxValue = 999999999;
    QChar Separator = QLatin1Char('.');
};

// Whether the edit may hold the text: digits, one separator when there are decimals, a leading
// "-" when negative values are allowed, and no more digits than the limits' texts.
bool NumberTextFits(const QString& text, const TNumberTextRules& rules);
