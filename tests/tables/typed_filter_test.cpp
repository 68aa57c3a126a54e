// The typed column filter: its stored text form is read and written the same whatever the
// locale, the operators offered follow the column's kind, and the value proposed comes from
// the cell the way the grid shows it.

#include "support/locale_scope.h"
#include "tables/column_filter_model.h"
#include "tables/scalar_filter.h"
#include "tables/trd_field.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

// One stored filter text, with the kind and type name it is read under, the values expected after
// reading, and the text expected when it is written back.
struct TFormCase {
    int Kind;
    const char* TypeName;
    const char* Stored;
    QVariant Value1, Value2;
    const char* Written;  // the text written back
};

// Two locales with different number and date conventions. Tests run their cases under both, so
// reading and writing must not depend on the current locale.
const QLocale kLocales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                            QLocale(QLocale::Russian, QLocale::Russia)};

}  // namespace

TEST(TypedFilter, TheTextFormReadsAndWritesTheSameUnderEveryLocale) {
    const TFormCase cases[] = {
        {fkNumber, "PRICE", "10|1.5|2.25", 1.5, 2.25, "10|1.5|2.25"},
        {fkNumber, "INTEGER", "2|1100", qlonglong(1100), {}, "2|1100"},
        {fkNumber, "FLOAT", "0|-0.125", -0.125, {}, "0|-0.125"},
        {fkDate, "DATE", "10|01.02.2026|14.12.2026", QDate(2026, 2, 1), QDate(2026, 12, 14),
         "10|01.02.2026|14.12.2026"},
        {fkDate, "DATE", "0|2026-03-04", QDate(2026, 3, 4), {}, "0|04.03.2026"},
        {fkTime, "TIME", "10|09:30:00|18:45:15", QTime(9, 30), QTime(18, 45, 15), "10|09:30:00|18:45:15"},
        {fkString, "STRING", "6|Bond 2", QString("Bond 2"), {}, "6|Bond 2"},
        // A line break from a hand-edited layout is dropped.
        {fkString, "STRING", "0|PL\r\nAG", QString("PLAG"), {}, "0|PLAG"},
        // Unreadable: the operator "equal", the number 0.
        {fkNumber, "FLOAT", "eq|abc", 0.0, {}, "0|0"},
        // "is null" keeps a value to write.
        {fkNumber, "FIXED", "7|0", 0.0, {}, "7|0"},
    };
    for (const QLocale& locale : kLocales) {
        LocaleScope scope(locale);
        for (const TFormCase& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.Stored);
            TScalarFilter f(c.Kind);
            // TypeName decides the value type: INTEGER reads 1100 as qlonglong, while PRICE and
            // FLOAT read as doubles.
            f.TypeName = QString::fromLatin1(c.TypeName);
            f.SetText(QString::fromUtf8(c.Stored));
            EXPECT_EQ(f.Value1, c.Value1);
            // Value2 is checked only where the case gives one, as for the between conditions.
            if (c.Value2.isValid()) {
                EXPECT_EQ(f.Value2, c.Value2);
            }
            // The written form is fixed: an ISO date such as 2026-03-04 comes back as 04.03.2026,
            // and unreadable input comes back as "0|0".
            EXPECT_EQ(f.Text(), QString::fromUtf8(c.Written));
        }
    }
}

TEST(TypedFilter, TheLocalesOwnShortDateAndTimeAreReadAndWrittenInTheFixedForm) {
    struct TCase {
        QLocale Locale;
        int Kind;
        QVariant Value;
        const char* Written;
    };
    const QDate day(2026, 12, 14);
    const QTime time(9, 5);
    const TCase cases[] = {
        {kLocales[0], fkDate, day, "0|14.12.2026"},
        {kLocales[1], fkDate, day, "0|14.12.2026"},
        {kLocales[0], fkTime, time, "0|09:05:00"},
        {kLocales[1], fkTime, time, "0|09:05:00"},
    };
    for (const TCase& c : cases) {
        LocaleScope scope(c.Locale);
        // The typed text is whatever the current locale shows as a short date or time. It must
        // read back to the same value and be written in the fixed dd.MM.yyyy or hh:mm:ss form.
        const QString shown = c.Kind == fkDate ? QLocale().toString(day, QLocale::ShortFormat)
                                               : QLocale().toString(time, QLocale::ShortFormat);
        SCOPED_TRACE(c.Locale.name().toStdString() + " " + shown.toStdString());
        TScalarFilter f(c.Kind);
        f.SetText(QStringLiteral("0|") + shown);
        EXPECT_EQ(f.Value1, c.Value);
        EXPECT_EQ(f.Text(), QString::fromLatin1(c.Written));
    }
}

TEST(TypedFilter, NothingIsReadFromAnEmptyOrTemplateTextAndAKindOutsideTheFourIsOff) {
    TScalarFilter f(fkNumber);
    f.SetText(QString());
    // Neither an empty text nor a value in brackets sets a value. The operator stays equal, though
    // the second text names operator 2.
    f.SetText(QStringLiteral("2|[field]"));
    EXPECT_TRUE(f.Value1.isNull());
    EXPECT_EQ(f.Operator, opEQ);
    f.Value1 = 5.0;
    // Kind 0 is none of the four kinds, so nothing is written even with a value set.
    f.Kind = 0;
    EXPECT_EQ(f.Text(), QString());
}

TEST(TypedFilter, OperatorsOfferedFollowTheKind) {
    struct TCase {
        int Kind;
        bool Contains, Between;
    };
    const TCase cases[] = {
        {fkNumber, false, true},
        {fkDate, false, true},
        {fkTime, false, true},
        {fkString, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        TScalarFilter f(c.Kind);
        TColumnFilterModel model;
        model.SetFilter(&f);
        EXPECT_EQ(model.Offers(opCS), c.Contains);
        EXPECT_EQ(model.Offers(opBW), c.Between);
        // Nine operators are common to all kinds. Strings add contains and the other three kinds
        // add between, so each kind offers ten.
        EXPECT_EQ(model.Operators().size(), 9u + (c.Contains ? 1 : 0) + (c.Between ? 1 : 0));
        EXPECT_EQ(model.Operators().front().first, QStringLiteral("equal"));
    }
}

TEST(TypedFilter, TheCellProposesBothValuesAsTheGridShowsIt) {
    struct TCase {
        int Kind;
        const char* TypeName;
        const char* Cell;
        QVariant Proposed;
    };
    const TCase cases[] = {
        {fkNumber, "INTEGER", "1 100", qlonglong(1100)},
        {fkNumber, "PRICE", "1 234.5", 1234.5},
        {fkNumber, "FLOAT", "12,5", 12.5},
        {fkNumber, "FLOAT", "", 0.0},
        {fkDate, "DATE", "14.12.2026", QDate(2026, 12, 14)},
        {fkTime, "TIME", "10:00:01", QTime(10, 0, 1)},
        {fkString, "STRING", "PLAG", QString("PLAG")},
    };
    for (const QLocale& locale : kLocales) {
        LocaleScope scope(locale);
        for (const TCase& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.Cell);
            TScalarFilter f(c.Kind);
            f.TypeName = QString::fromLatin1(c.TypeName);
            // The model gets the cell text as the grid shows it, grouped with a space or with a
            // comma decimal. It proposes the parsed value for both bounds, and an empty number
            // cell gives 0.
            TColumnFilterModel model(QString::fromUtf8(c.Cell));
            model.SetFilter(&f);
            EXPECT_EQ(f.Value1, c.Proposed);
            EXPECT_EQ(f.Value2, c.Proposed);
        }
    }
    // A stored condition keeps its own values.
    TScalarFilter f(fkNumber);
    // The stored condition keeps its 7 as Value1. Only the missing second value comes from the
    // cell, giving 9.
    f.SetText(QStringLiteral("3|7"));
    TColumnFilterModel model(QStringLiteral("9"));
    model.SetFilter(&f);
    EXPECT_EQ(f.Value1, 7.0);
    EXPECT_EQ(f.Value2, 9.0);
}

TEST(TypedFilter, ApplyNeedsTheValuesTheOperatorTakesAndClearTurnsTheFilterOff) {
    TScalarFilter f(fkNumber);
    TColumnFilterModel model(QStringLiteral("5"));
    model.SetFilter(&f);
    int told = 0;
    struct TCounter : TDObject {
        int* n;
        void Notify(int32_t, intptr_t) override { ++*n; }
    } counter;
    counter.n = &told;
    // Four setter calls follow before the count is checked, and the check expects four state
    // notifications.
    model.Publisher().Subscribe(&counter, TColumnFilterModel::EventState);

    // Is null takes no value, so it has no value editor and can apply as it stands.
    model.SetOperator(opEN);
    EXPECT_EQ(f.EffectiveKind(), 0) << "no value editor for \"is null\"";
    EXPECT_TRUE(model.CanApply());
    model.SetOperator(opBW);
    model.SetValue2(QVariant());
    EXPECT_FALSE(model.CanApply()) << "between needs both values";
    model.SetValue2(8.0);
    EXPECT_TRUE(model.CanApply());
    // Between writes both bounds: the cell's 5 and the 8 set here.
    EXPECT_EQ(f.Text(), QStringLiteral("10|5|8"));
    EXPECT_EQ(told, 4);
    model.Clear();
    EXPECT_EQ(f.Text(), QString());
    // Unsubscribing before the local counter is destroyed means the publisher no longer refers to
    // it.
    model.Publisher().Unsubscribe(&counter, TColumnFilterModel::EventState);
}
