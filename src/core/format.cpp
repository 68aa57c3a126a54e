/*
 * Turns printf-like templates and numbers into the program's display texts. Format walks the
 * template once: it copies plain characters, and for each specifier it reads an optional '-', a
 * width and a '.precision', converts the next argument by its type letter and pads it through Pad.
 * The amount functions share one path. First the digits of the magnitude are made, then Signed
 * adds the sign, the whole part grouped by GroupThousands, and the fraction. CharacterCount and
 * the identifier and date helpers stand alone.
 */
#include "core/format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Pads with blanks up to the width, on the right when left is set. A text that already fills the
// width, or a width of -1, comes back unchanged.
QString Pad(QString text, int width, bool left) {
    if (width > text.size()) {
        const QString fill(width - text.size(), QLatin1Char(' '));
        text = left ? text + fill : fill + text;
    }
    return text;
}

}  // namespace

QString Format(const QString& format, const QVariantList& args) {
    QString out;
    out.reserve(format.size() + 16);
    // Index of the argument that the next converting specifier takes. "%%", unknown letters and
    // specifiers copied as written leave it where it is.
    int next = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // "%%" gives one percent sign and takes no argument.
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false;
        int width = -1, precision = -1;
        if (j < n && format[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int w = 0;
        bool hasWidth = false;
        while (j < n && format[j].isDigit()) {
            w = w * 10 + format[j].digitValue();
            hasWidth = true;
            ++j;
        }
        // Width stays -1 when there are no digits, so Pad leaves the text alone; "%-8s" with "ab"
        // gives "ab" followed by six blanks.
        if (hasWidth) width = w;
        // A dot with no digits after it sets precision 0: "%.f" rounds to whole numbers and "%.s"
        // gives an empty text.
        if (j < n && format[j] == QLatin1Char('.')) {
            ++j;
            int p = 0;
            while (j < n && format[j].isDigit()) {
                p = p * 10 + format[j].digitValue();
                ++j;
            }
            precision = p;
        }
        // A template that ends inside a specifier, or a specifier with no argument left, is copied
        // as written. The "+1" takes in the type letter only when there is one, and the loop's ++i
        // then moves past it.
        if (j >= n || next >= args.size()) {
            out += format.mid(i, j - i + (j < n ? 1 : 0));
            i = j;
            continue;
        }
        // Type letters ignore case, so "%X" and "%x" both give upper-case hex digits.
        const QChar type = format[j].toLower();
        const QVariant& arg = args[next];
        QString text;
        switch (type.unicode()) {
        case 'd': {
            const qlonglong v = arg.toLongLong();
            // The magnitude is formatted alone so that zero padding goes between the sign and the
            // digits: "%.4d" with -42 gives "42", then "0042", then "-0042".
            text = QString::number(v < 0 ? -v : v);
            if (precision > 0 && text.size() < precision) text = text.rightJustified(precision, QLatin1Char('0'));
            if (v < 0) text.prepend(QLatin1Char('-'));
        } break;
        case 'u': text = QString::number(arg.toULongLong()); break;
        case 'x':
            // The argument is read as unsigned 64 bits, and the precision only pads, never cuts:
            // "%.4x" with 255 gives "00FF".
            text = QString::number(arg.toULongLong(), 16).toUpper();
            if (precision > 0) text = text.rightJustified(precision, QLatin1Char('0'));
            break;
        // Default precisions are 2 decimals for %f and %n, 6 for %e and 15 significant digits for
        // %g.
        case 'f': text = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision); break;
        case 'e': text = QString::number(arg.toDouble(), 'e', precision < 0 ? 6 : precision); break;
        case 'g': text = QString::number(arg.toDouble(), 'g', precision < 0 ? 15 : precision); break;
        case 'n': {
            // The C locale, with its number options reset to the defaults so that group separators
            // are on, writes commas between thousands; they become blanks, so 1234.5 gives "1
            // 234.50".
            QLocale c = QLocale::c();
            c.setNumberOptions(QLocale::DefaultNumberOptions);
            text = c.toString(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
            text.replace(QLatin1Char(','), QLatin1Char(' '));
            break;
        }
        case 's':
            text = arg.toString();
            // For %s the precision cuts the text to that many QChar units.
            if (precision >= 0) text = text.left(precision);
            break;
        // An unknown type letter is copied together with its flags and width, and it takes no
        // argument.
        default:
            out += format.mid(i, j - i + 1);
            i = j;
            continue;
        }
        ++next;
        out += Pad(text, width, left);
        i = j;
    }
    return out;
}

// Counts every QChar except a low surrogate that follows a high one. A surrogate pair counts once
// and a lone surrogate counts as one, so "a" followed by an emoji gives 2.
qsizetype CharacterCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) ++count;
    return count;
}

// A blank goes before each digit at index i > 0 where n - i is a multiple of 3. For "1234567" (n
// 7) that is before indexes 1 and 4. Callers pass digits only and add the sign afterwards, as
// Signed does.
QString GroupThousands(const QString& digits) {
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return out;
}

namespace {

// An empty fraction leaves out the decimal point as well.
QString Signed(bool negative, const QString& whole, const QString& fraction) {
    QString text = negative ? QStringLiteral("-") : QString();
    text += GroupThousands(whole);
    if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
    return text;
}

}  // namespace

QString AmountText(qint64 value) {
    // Unsigned, so the lowest 64-bit value has a magnitude too.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    return Signed(value < 0, QString::number(magnitude), QString());
}

// Six decimals first, then the trailing zeros and a bare point are cut: 1000.0 gives "1
// 000.000000", then "1 000.", then "1 000".
QString TrimmedAmountText(double value) {
    QString text = AmountText(value, 6);
    // Only a non-finite value, which AmountText shows as an empty text, has no point here, so the
    // chopping below never eats zeros of the whole part.
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QString AmountText(double value, int decimals) {
    if (!std::isfinite(value)) return QString();
    // Decimals are held to 0..18. The magnitude is formatted so that grouping sees digits only.
    const QString text = QString::number(std::fabs(value), 'f', std::clamp(decimals, 0, 18));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    bool nonZero = false;
    // The minus is shown only when some digit of the rounded text is non-zero: -0.004 at 2
    // decimals gives "0.00".
    for (const QChar c : text) nonZero = nonZero || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    return Signed(value < 0 && nonZero, whole, fraction);
}

// The last `decimals` digits of the magnitude are the fraction. Shorter runs are zero-filled to
// decimals + 1 digits so the whole part is at least "0": 5 at 2 gives "005" and so "0.05", and
// -123456 at 2 gives "-1 234.56". At 0 decimals the fraction is empty and no point shows.
QString ScaledAmountText(qint64 units, int decimals) {
    decimals = std::clamp(decimals, 0, 18);
    const bool negative = units < 0;
    // Unsigned negation also gives a magnitude for the lowest qint64.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(units) : static_cast<quint64>(units);
    QString digits = QString::number(magnitude);
    if (digits.size() <= decimals) digits = digits.rightJustified(decimals + 1, QLatin1Char('0'));
    return Signed(negative, digits.left(digits.size() - decimals), digits.right(decimals));
}

// Every blank goes, not only the group separators.
QString PlainAmountText(QString shown) { return shown.remove(QLatin1Char(' ')); }

// Compared trimmed and upper-cased. A name longer than two characters that ends in "NO", or
// exactly "VER", counts; "NO" alone does not.
bool IsIdentifierNumber(const QString& name) {
    const QString n = name.trimmed().toUpper();
    return (n.size() > 2 && n.endsWith(QLatin1String("NO"))) || n == QLatin1String("VER");
}

// An invalid date, including a null one, gives an empty text.
QString DateText(const QDate& date) { return date.isValid() ? date.toString(DateForm()) : QString(); }
