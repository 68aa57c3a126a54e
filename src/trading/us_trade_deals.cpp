#include "trading/us_trade_deals.h"

#include "tables/param_set.h"

#include <QDateTime>

namespace {

void Copy(TBaseParamSet& set, const QString& from, const QString& to) {
    if (!set.FindField(from) || !set.FindField(to)) return;
    if (set.IsNull(from))
        set.SetNull(to, true);
    else
        set.SetAsString(to, set.Text(from));
}

}  // namespace

void PrepareUsTradeDeal(TBaseParamSet& set, bool terminate) {
    if (set.RecordCount() == 0) return;
    if (terminate) {
        set.SetAsString(QStringLiteral("SECBOARD"), QStringLiteral("CANC"));
        set.SetAsString(QStringLiteral("SETTLECODE"), QStringLiteral("CANCEL"));
    } else {
        set.SetAsString(QStringLiteral("SECBOARD"), QStringLiteral("CORR"));
    }
    // The trade's number is the reference the exchange matches the two firms' deals by.
    Copy(set, QStringLiteral("TRADENO"), QStringLiteral("MATCHREF"));
    Copy(set, QStringLiteral("TRDACCID"), QStringLiteral("ACCOUNT"));
    Copy(set, QStringLiteral("CPFIRM"), QStringLiteral("CPFIRMID"));
    // Good for the day it is entered on: a day count of 1 read as a date would be 31.12.1899.
    if (set.FindField(QStringLiteral("EXPIRY")))
        set.SetAsDateTime(QStringLiteral("EXPIRY"), QDateTime(QDate::currentDate(), QTime()));
    set.SetAsChar(QStringLiteral("ENTRYTYPE"), QLatin1Char('V'));
    const QString value = QStringLiteral("VALUE"), withInterest = QStringLiteral("VALUE_ACCINT");
    if (!set.IsEmptyValue(withInterest) &&
        (set.IsEmptyValue(value) || set.AsDouble(value) < set.AsDouble(withInterest)))
        set.SetAsDouble(value, set.AsDouble(withInterest));
}
