/*
 * Loads the confirmation and warning texts from the translator once, in the constructor, each
 * under a group and key with its English text as fallback. Question and Warning then turn those
 * stored texts into finished message-box text without changing them, so one instance serves
 * repeated calls. Question fills an action's "%s" with a number and sets the action into
 * ConfirmNoParams; Warning resolves plural alternatives and line markers.
 */
#include "trading/tran_str_consts.h"

#include "core/format.h"
#include "core/translator.h"

#include <QRegularExpression>

namespace {

// Group and key are read as Latin-1; the English fallback is read as UTF-8, so non-ASCII fallback
// text is kept.
QString Text(const char* group, const char* key, const char* english) {
    return GetText(QString::fromLatin1(group), QString::fromLatin1(key), QString::fromUtf8(english));
}

}  // namespace

// Most texts sit under the "Consts" group; the two own-item confirmations come from "Main" and the
// two warnings from "Reports".
TTranStrConsts::TTranStrConsts()
    : ConfirmNoParams(Text("Consts", "ConfirmNoParams", "Do you really want to %s?")),
      ConfirmWdOrder(Text("Consts", "ConfirmWdOrder", "withdraw order #%s")),
      ConfirmWdOwnOrders(Text("Consts", "ConfirmWdOwnOrders", "withdraw all own orders")),
      ConfirmWdAllOrders(
          Text("Consts", "ConfirmWdAllOrders", "WITHDRAW ORDERS OF ALL USERS OF THE FIRM ON ALL BOARDS")),
      ConfirmWdSecOrders(Text("Consts", "ConfirmWdSecOrders", "withdraw orders by security")),
      ConfirmWdQuote(Text("Consts", "ConfirmWdQuote", "withdraw quote #%s")),
      ConfirmWdOwnQuotes(Text("Consts", "ConfirmWdOwnQuotes", "withdraw all own quotes")),
      WdQuoteQBConfirmation(Text("Main", "WdQuoteQB.Confirmation", "withdraw own quote")),
      ConfirmWdAllQuotes(Text("Consts", "ConfirmWdAllQuotes", "WITHDRAW QUOTES OF ALL USERS OF THE FIRM")),
      ConfirmWdNegdeal(Text("Consts", "ConfirmWdNegdeal", "withdraw negdeal #%s")),
      ConfirmWdOwnNegdeals(Text("Consts", "ConfirmWdOwnNegdeals", "withdraw all own negdeals")),
      NegdealWDNBConfirmation(Text("Main", "NegdealWDNB.Confirmation", "withdraw own negdeal")),
      ConfirmWdSentNegdeals(Text("Consts", "ConfirmWdSentNegdeals", "WITHDRAW NEGDEALS OF ALL USERS OF THE FIRM")),
      ConfirmWdSecNegdeals(Text("Consts", "ConfirmWdSecNegdeals", "withdraw negdeals by security")),
      ConfirmNegdealReject(Text("Consts", "ConfirmNegdealReject", "reject negdeal #%s")),
      ConfirmWdRecvNegdeals(Text("Consts", "ConfirmWdRecvNegdeals", "reject all received negdeals")),
      ConfirmRavoReport(Text("Consts", "ConfirmRavoReport", "enter execution report for trade #%s")),
      ConfirmReportWd(Text("Consts", "ConfirmReportWd", "withdraw report #%s")),
      ConfirmReportWdOwn(Text("Consts", "ConfirmReportWdOwn", "withdraw all own reports")),
      ConfirmReportWdAll(Text("Consts", "ConfirmReportWdAll", "WITHDRAW REPORTS OF ALL USERS OF THE FIRM")),
      ConfirmAcceptReport(Text("Consts", "ConfirmAcceptReport", "accept report for trade #%s")),
      NotUrgentWarning(
          Text("Reports", "NotUrgentWarning", "No urgent trades are included in report.|Continue operation?")),
      CpReportWarning(Text("Reports", "CpReportWarning",
                           "You have received counterparty report #%s for %[choosen trade;choosen trades] "
                           "already.|Your report can prevent %[trade;trades] settlement. Continue operation?")) {
    // The language file marks the emphasis of the action; the question box has none.
    ConfirmNoParams.remove(QStringLiteral("\\b ")).remove(QStringLiteral("\\b0"));
}

QString TTranStrConsts::Question(const QString& action, const QString& number) const {
    // An action without "%s", such as ConfirmWdOwnOrders, ignores the number. Example: "withdraw
    // order #%s" with "42" gives "withdraw order #42", then "Do you really want to withdraw order
    // #42?".
    const QString verb = action.contains(QLatin1String("%s")) ? Format(action, {number}) : action;
    return Format(ConfirmNoParams, {verb});
}

QString TTranStrConsts::Warning(const QString& text) {
    // Static, so the pattern is built once. It needs a ";" inside the brackets: "%[trade]" without
    // one is left as it stands.
    static const QRegularExpression alternatives(QStringLiteral("%\\[([^;\\]]*);[^\\]]*\\]"));
    QString result = text;
    // Example: "prevent %[trade;trades] settlement" becomes "prevent trade settlement".
    result.replace(alternatives, QStringLiteral("\\1"));
    // Example: "included in report.|Continue operation?" becomes two lines.
    result.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return result;
}
