/*
 * Converts between QDateTime values and day counts, whose whole part counts days from 30.12.1899
 * and whose fraction is the time of day, and renders dates and times as text by a letter format.
 * DecodeDayCount turns a count into a date and a time. DayCountToDateTime and FormatDayCount both
 * go through it and treat an invalid date from it as no value.
 */
#include "memtable/date_time_text.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr qint64 MSecsPerDay = 86400000;

QDate Epoch() { return QDate(1899, 12, 30); }

QString Digits(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

}  // namespace

double DateTimeToDayCount(const QDateTime& value) {
    if (!value.isValid()) return 0;
    const qint64 days = Epoch().daysTo(value.date());
    const double fraction = static_cast<double>(value.time().msecsSinceStartOfDay()) / MSecsPerDay;
    // Days before the epoch subtract the fraction. So 29.12.1899 06:00 gives -1 - 0.25 = -1.25,
    // while 31.12.1899 12:00 gives 1 + 0.5 = 1.5.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

void DecodeDayCount(double days, QDate& date, QTime& time) {
    // Beyond this the count is no calendar date (and would not fit the day arithmetic).
    if (!std::isfinite(days) || std::fabs(days) > 1e8) {
        date = QDate();
        time = QTime();
        return;
    }
    // Truncation keeps the day's sign, and the fraction's magnitude is the time: -1.25 gives day
    // -1 and 21600000 ms, i.e. 06:00 on 29.12.1899.
    const double whole = std::trunc(days);
    qint64 day = static_cast<qint64>(whole);
    qint64 ms = std::llround(std::fabs(days - whole) * MSecsPerDay);
    // Rounding a fraction just below one can reach a whole day; that carries into the following
    // day instead of making an invalid time.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++day;
    }
    date = Epoch().addDays(day);
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime DayCountToDateTime(double days) {
    // The count 0 means no date, not midnight of 30.12.1899.
    if (days == 0) return QDateTime();
    QDate date;
    QTime time;
    DecodeDayCount(days, date, time);
    if (!date.isValid()) return QDateTime();
    return QDateTime(date, time);
}

QString FormatDateTime(const QString& format, const QDate& date, const QTime& time) {
    // Day and month names come from the default locale.
    const QLocale locale;
    QString out;
    out.reserve(format.size() + 8);
    QChar lastLetter;  // an m right after an hour means minutes
    const int n = format.size();
    int i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = format.indexOf(c, i + 1);
            // An unclosed quote copies the rest of the format literally and ends formatting.
            if (end < 0) {
                out += format.mid(i + 1);
                break;
            }
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar letter = c.toUpper();
        if (!QStringLiteral("DMYHNSZ").contains(letter)) {
            out += c;
            ++i;
            continue;
        }
        int count = 1;
        while (i + count < n && format[i + count].toUpper() == letter) ++count;
        i += count;
        QChar token = letter;
        // lastLetter is kept across separators and quoted text, so in "hh:mm" and "h 'at' m" the m
        // is minutes, while in "yyyy mm" it is the month.
        if (token == QLatin1Char('M') && lastLetter == QLatin1Char('H')) token = QLatin1Char('N');
        lastLetter = letter;
        switch (token.unicode()) {
        case 'D':
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                out += Digits(date.day(), 2);
            else
                out += locale.dayName(date.dayOfWeek(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'M':
            if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                out += Digits(date.month(), 2);
            else
                out += locale.monthName(date.month(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        // One or two y give the last two digits and three or more give four, so 2024 prints as
        // "24" or "2024".
        case 'Y': out += count <= 2 ? Digits(date.year() % 100, 2) : Digits(date.year(), 4); break;
        case 'H': out += count == 1 ? QString::number(time.hour()) : Digits(time.hour(), 2); break;
        case 'N': out += count == 1 ? QString::number(time.minute()) : Digits(time.minute(), 2); break;
        case 'S': out += count == 1 ? QString::number(time.second()) : Digits(time.second(), 2); break;
        // One or two z give the plain millisecond count, three or more pad it to three digits.
        case 'Z': out += count < 3 ? QString::number(time.msec()) : Digits(time.msec(), 3); break;
        default: break;
        }
    }
    return out;
}

QString FormatDayCount(const QString& format, double days) {
    QDate date;
    QTime time;
    DecodeDayCount(days, date, time);
    if (!date.isValid()) return QString();
    return FormatDateTime(format, date, time);
}
