#pragma once

// What the account-information dialog shows: the account and the security of its set, and the
// account's positions in that security as grouped integers.

#include <QString>
#include <QStringList>

class TBaseParamSet;

class TTrdAccInfoModel {
public:
    // The set is not owned and outlives the model; null reads as a set without data.
    explicit TTrdAccInfoModel(const TBaseParamSet* set);

    const TBaseParamSet* ParamSet() const { return set_; }

    QString Account() const;
    QString SecCode() const;

    // The position fields in the order the dialog lists them.
    static const QStringList& ValueFields();
    // Whether any position arrived: until then every value reads "-".
    bool HasData() const;
    // A position field's text: "-" before any data, empty for an empty field, else the integer
    // with blanks between the thousands.
    QString ValueText(const QString& field) const;

    QString OpenBal() const { return ValueText(QStringLiteral("OPENBAL")); }
    QString CurrentPos() const { return ValueText(QStringLiteral("CURRENTPOS")); }
    QString PlannedPosBuy() const { return ValueText(QStringLiteral("PLANNEDPOSBUY")); }
    QString PlannedPosSell() const { return ValueText(QStringLiteral("PLANNEDPOSSELL")); }
    QString Planned() const { return ValueText(QStringLiteral("PLANNED")); }

    // "-1234567" gives "-1 234 567"; a text that is not an integer comes back as it is.
    static QString GroupedInteger(const QString& decimal);

private:
    const TBaseParamSet* set_;
};
