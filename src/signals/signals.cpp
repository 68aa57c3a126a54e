/*
 * Fills in the per-signal parts of the signals: whom they count for, captions read through the
 * translator, and the conditions and bound values that messages and unsettled trades filter on.
 * Statement packs a signal's table, key, filter and values for TSignalCount. SelectSQL builds a
 * full SELECT over the same rows.
 */
#include "signals.h"

#include "signal_count.h"

#include "core/translator.h"
#include "meta/access_manager.h"
#include "meta/sql_names.h"
#include "net/user.h"

// Without a logged-on user the result is empty and Member is false, so the manager makes only the
// messages signal.
TSignalUser LoggedOnSignalUser() {
    TSignalUser user;
    if (!User) return user;
    user.Login = User->Login();
    user.TradeDate = User->TradeDate().date();
    user.Member = User->Role() && !TAccessManager::IsViewer(User->Role());
    return user;
}

TBaseSignal::~TBaseSignal() = default;
TDBBaseSignal::~TDBBaseSignal() = default;

// Unlike the count, the filter goes into a WHERE, so only passing rows come back. The alias and
// key field are checked as SQL names before they are spliced in.
QString TDBBaseSignal::SelectSQL(const QString& alias) const {
    CheckSqlName(alias);
    CheckSqlName(KeyField());
    QString sql = QStringLiteral("SELECT T.%1 AS ID%2 FROM %3 T")
                      .arg(WrittenName(KeyField()), CountsUrgent() ? QStringLiteral(", T.URGENCY") : QString(), alias);
    if (!Filter().isEmpty()) sql += QStringLiteral(" WHERE (%1)").arg(Filter());
    return sql;
}

TSignalStatement TDBBaseSignal::Statement() const {
    TSignalStatement s;
    s.Name = TableName();
    s.Params = TableParams();
    s.KeyField = KeyField();
    s.Filter = Filter();
    s.Values = FilterValues();
    s.Urgent = CountsUrgent();
    return s;
}

QString TBCMessagesSignal::Caption() const { return GetText("Consts", "PktMessages", "Messages"); }

// A message without a sender counts too: NULL is distinct from the user.
QString TBCMessagesSignal::Filter() const { return QStringLiteral("T.FROMUSER IS DISTINCT FROM :USERID"); }

// login_ is bound to :USERID, so rows whose FROMUSER equals the user's login are left out.
std::vector<std::pair<QString, QVariant>> TBCMessagesSignal::FilterValues() const {
    return {{QStringLiteral("USERID"), login_}};
}

QString TReceivedNegdealsSignal::Caption() const {
    return GetText("Main", "ReceivedNegdeals.Caption", "Received Negdeals");
}

QString TReceivedReportsSignal::Caption() const {
    return GetText("Reports", "ReceivedReports.Caption", "Received Reports");
}

QString TUnsettledTradesSignal::Caption() const {
    // Every '&' in the translated text is removed.
    return GetText("Main", "USTrades.Caption", "Unsettled Trades").remove(QLatin1Char('&'));
}

// Settling today means on the log-on's trade date, not the workstation's calendar.
QString TUnsettledTradesSignal::Filter() const { return QStringLiteral("T.SETTLEDATE = :TRADEDATE"); }

std::vector<std::pair<QString, QVariant>> TUnsettledTradesSignal::FilterValues() const {
    return {{QStringLiteral("TRADEDATE"), tradeDate_}};
}
