#pragma once

// Date-times as day counts and as texts in the program's date-time formats.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// A day count is the number of days since 30.12.1899 with the time of day as the
// fraction (the magnitude of the fraction for days before that date). Memory tables
// and the program's files keep date-times this way; the count 0 stands for "no date".
double DateTimeToDayCount(const QDateTime& value);  // a null date-time gives 0
QDateTime DayCountToDateTime(double days);          // 0 gives a null date-time
void DecodeDayCount(double days, QDate& date, QTime& time);

// Date-time text by a format of the letters d, m, y, h, n, s and z:
// d dd ddd dddd (day, two digits, short and long day name), m mm mmm mmmm (month;
// minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz; letters in any case;
// text in single or double quotes and every other character are copied as they are.
// Example: "dd.mm.yyyy hh:nn:ss".
QString FormatDateTime(const QString& format, const QDate& date, const QTime& time);
QString FormatDayCount(const QString& format, double days);
