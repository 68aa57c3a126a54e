#pragma once

// One typed condition on a column (equal, between, is null ...) and its stored text form
// "op|v1|v2". Dates and times are written in one fixed form, so a layout saved under one locale
// filters the same under another; the locale's short forms are read as well.

#include <QString>
#include <QVariant>

class TScalarFilter {
public:
    explicit TScalarFilter(int kind) : Kind(kind) {}

    int Operator = 0;  // TTrdFilterOperator
    int Kind = 0;      // TTrdFilterKind: 1 number, 2 date, 3 time, 4 text; 0 none
    QVariant Value1, Value2;
    QString TypeName;
    int Decimals = 0;

    // The kind the value editors follow: none for "is null" and "not null".
    int EffectiveKind() const;
    // Empty for a kind outside 1..4 (the filter is then off).
    QString Text() const;
    // Nothing is read from an empty text or one holding "[field]"; unreadable parts become
    // "equal", 0, today or the current time.
    void SetText(const QString& text);

    // A value of the kind from its text as the user or the stored form gives it.
    static QVariant ReadValue(int kind, const QString& text, bool integer);
    static QString WriteValue(int kind, const QVariant& value);
};
