#include "memtable/date_time_text.h"

#include <gtest/gtest.h>

TEST(DayCount, ConvertsBothWays) {
    const struct {
        double days;
        QDateTime moment;
    } cases[] = {
        {45356.5, QDateTime(QDate(2024, 3, 5), QTime(12, 0))},
        {1, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
        {0.75, QDateTime(QDate(1899, 12, 30), QTime(18, 0))},
        // Before the base day the fraction still counts forward from midnight.
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {45292 + (3600000.0 + 1) / 86400000, QDateTime(QDate(2024, 1, 1), QTime(1, 0, 0, 1))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayCountToDateTime(c.days), c.moment) << c.days;
        EXPECT_DOUBLE_EQ(DateTimeToDayCount(c.moment), c.days);
    }
    // The count 0 is "no date".
    EXPECT_TRUE(DayCountToDateTime(0).isNull());
    EXPECT_EQ(DateTimeToDayCount(QDateTime()), 0);
    // A time that rounds up to midnight is the next day.
    EXPECT_EQ(DayCountToDateTime(45292 - 1e-10), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_TRUE(DayCountToDateTime(1e300).isNull());
}

TEST(DayCount, Formats) {
    const QDate date(2024, 3, 5);
    const QTime time(7, 8, 9, 45);
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"dd.mm.yyyy hh:nn:ss", "05.03.2024 07:08:09"},
        {"d.m.yy h:n:s z", "5.3.24 7:8:9 45"},
        {"hh:mm", "07:08"},  // m right after an hour means minutes
        {"yyyy-mm-dd-hh-nn-ss-zzz", "2024-03-05-07-08-09-045"},
        {"DD/MM/YYYY", "05/03/2024"},
        {"'day' d \"of\" m", "day 5 of 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.format), date, time), QString::fromLatin1(c.text)) << c.format;
    }
    EXPECT_EQ(FormatDayCount(QStringLiteral("dd.mm.yyyy hh:nn:ss"), 0), QStringLiteral("30.12.1899 00:00:00"));
}
