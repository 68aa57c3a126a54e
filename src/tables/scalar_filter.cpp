/*
 * Converts a column filter's values between typed values and a stored text. Text writes the
 * operator and the first value separated by '|', and a third part for "between". SetText splits on
 * '|' and reads the values back through ReadValue. Dates and times are written in fixed forms and
 * read first in those forms, then in the locale's short and long forms. Unreadable numbers become
 * 0, dates today and times now.
 */
#include "tables/scalar_filter.h"

#include "tables/trd_field.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>

namespace {

// These forms are used by WriteValue and tried first when reading, so what Text writes reads back
// the same.
const char* const kDateForm = "dd.MM.yyyy";
const char* const kTimeForm = "HH:mm:ss";

QDate ReadDate(const QString& text) {
    const QString t = text.trimmed();
    // Tries the zero-padded form, then the unpadded form, then ISO; the first valid date wins.
    for (const char* form : {kDateForm, "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(form));
        if (d.isValid()) return d;
    }
    const QLocale locale;
    for (QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDate d = locale.toDate(t, format);
        if (!d.isValid()) continue;
        // A two-digit year reads as 19yy: the dates here are this century's.
        if (d.year() < 1950 && !t.contains(QString::number(d.year()))) d = d.addYears(100);
        return d;
    }
    return {};
}

QTime ReadTime(const QString& text) {
    const QString t = text.trimmed();
    // Covers times with and without seconds and with and without a leading zero.
    for (const char* form : {kTimeForm, "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime v = QTime::fromString(t, QString::fromLatin1(form));
        if (v.isValid()) return v;
    }
    const QLocale locale;
    for (QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime v = locale.toTime(t, format);
        if (v.isValid()) return v;
    }
    return {};
}

}  // namespace

int TScalarFilter::EffectiveKind() const { return Operator == opEN || Operator == opNN ? 0 : Kind; }

QVariant TScalarFilter::ReadValue(int kind, const QString& text, bool integer) {
    switch (kind) {
    // Drops plain, non-breaking and narrow no-break spaces and turns a comma into a point, so "1
    // 234,5" reads as 1234.5.
    case fkNumber: {
        QString t = text;
        t.remove(QLatin1Char(' '));
        t.remove(QChar(0x00A0));
        t.remove(QChar(0x202F));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        // Tries a whole number first and otherwise rounds a decimal, so "2.6" gives 3. Anything
        // unreadable gives 0.
        if (integer) {
            const qlonglong v = t.toLongLong(&ok);
            if (ok) return v;
            const double d = t.toDouble(&ok);
            return ok ? qlonglong(qRound64(d)) : qlonglong(0);
        }
        const double d = t.toDouble(&ok);
        return ok ? d : 0.0;
    }
    case fkDate: {
        const QDate d = ReadDate(text);
        return d.isValid() ? d : QDate::currentDate();
    }
    case fkTime: {
        const QTime v = ReadTime(text);
        return v.isValid() ? v : QTime::currentTime();
    }
    case fkString: return text;
    default: return {};
    }
}

QString TScalarFilter::WriteValue(int kind, const QVariant& value) {
    if (value.isNull()) return {};
    switch (kind) {
    case fkNumber:
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return QString::number(value.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
            .replace(QLatin1Char(','), QLatin1Char('.'));
    case fkDate: return value.toDate().toString(QString::fromLatin1(kDateForm));
    case fkTime: return value.toTime().toString(QString::fromLatin1(kTimeForm));
    case fkString: return value.toString();
    default: return {};
    }
}

QString TScalarFilter::Text() const {
    if (Kind < fkNumber || Kind > fkString) return {};
    QString text = QString::number(Operator) + QLatin1Char('|') + WriteValue(Kind, Value1);
    // Only "between" writes a second value.
    if (Operator == opBW) text += QLatin1Char('|') + WriteValue(Kind, Value2);
    return text;
}

void TScalarFilter::SetText(const QString& text) {
    if (text.isEmpty() || text.contains(QLatin1String("[field]"))) return;
    QString plain = text;
    // Line breaks are removed before splitting, so a stored text broken across lines still parses.
    plain.remove(QLatin1Char('\r'));
    plain.remove(QLatin1Char('\n'));
    const QStringList parts = plain.split(QLatin1Char('|'));
    bool ok = false;
    // Splitting a non-empty text always yields a first part. An unreadable operator becomes opEQ.
    Operator = parts.at(0).trimmed().toInt(&ok);
    if (!ok) Operator = opEQ;
    const bool integer = TypeName == QLatin1String("INTEGER");
    // The operator is set even for a kind outside the range, but the values are then left as they
    // were.
    if (Kind < fkNumber || Kind > fkString) return;
    // A missing part reads as an empty string, which gives 0, today or the current time.
    Value1 = ReadValue(Kind, parts.value(1), integer);
    if (Operator == opBW) Value2 = ReadValue(Kind, parts.value(2), integer);
}
