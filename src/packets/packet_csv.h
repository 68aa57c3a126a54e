#pragma once

// The semicolon-separated form of packet files at the level of text: fields, quoting and exact
// decimal numbers.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace PacketCsv {

// A value as a field: quoted, its quotes doubled, when it holds ";", a quote or a line break;
// every other value as it is, so files without such values keep their old form.
QString Field(const QString& value);

struct TRow {
    int Line = 0;  // 1-based line the row starts on
    QStringList Values;
};

// The rows of a text: values split at ";", a value that starts with a quote read up to its
// closing quote (line breaks and ";" included). Lines end with CR LF, LF or CR; empty lines are
// passed over.
class TRows {
public:
    explicit TRows(const QString& text) : text_(text) {}
    // False at the end, or at a quoted value that does not close (Unclosed() then tells its line).
    bool Next(TRow& row);
    int Unclosed() const { return unclosed_; }
    qsizetype Position() const { return pos_; }

private:
    // One value from the position; false when a quoted value does not close.
    bool ReadValue(QString& value);
    bool AtLineEnd() const;
    void SkipLineEnd();

    const QString text_;  // shared, not copied
    qsizetype pos_ = 0;
    int line_ = 1;
    int unclosed_ = 0;
};

// A number as it is typed: a sign, digits, at most one "." or ","  and digits; blanks around it.
struct TDecimal {
    bool Negative = false;
    QString Whole;
    QString Fraction;
};
std::optional<TDecimal> ReadDecimal(const QString& text);

enum class TScale { Ok, TooManyDecimals, TooLarge };
// The number in whole units of 10^-decimals, exactly; decimals beyond them count only when
// they are not zeros.
TScale Scale(const TDecimal& number, int decimals, int64_t& units);
// Units of 10^-decimals as the shortest decimal text ("123.45", "100", "0.5"), with `point`
// before the decimals.
QString ScaledText(int64_t units, int decimals, const QString& point);

// A whole number (a sign and digits); none for anything else. `tooLarge` tells a number beyond
// 64 bits.
std::optional<int64_t> ReadInteger(const QString& text, bool& tooLarge);
// A floating number with "." or "," (an exponent allowed); none unless finite.
std::optional<double> ReadFloat(const QString& text);

}  // namespace PacketCsv
