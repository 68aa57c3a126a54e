#pragma once

// The questions asked before a withdrawal or a report goes out without a dialog, in the
// active language.

#include <QString>

struct TTranStrConsts {
    TTranStrConsts();

    QString ConfirmNoParams;
    QString ConfirmWdOrder;
    QString ConfirmWdOwnOrders;
    QString ConfirmWdAllOrders;
    QString ConfirmWdSecOrders;
    QString ConfirmWdQuote;
    QString ConfirmWdOwnQuotes;
    QString WdQuoteQBConfirmation;
    QString ConfirmWdAllQuotes;
    QString ConfirmWdNegdeal;
    QString ConfirmWdOwnNegdeals;
    QString NegdealWDNBConfirmation;
    QString ConfirmWdSentNegdeals;
    QString ConfirmWdSecNegdeals;
    QString ConfirmNegdealReject;
    QString ConfirmWdRecvNegdeals;
    QString ConfirmRavoReport;
    QString ConfirmReportWd;
    QString ConfirmReportWdOwn;
    QString ConfirmReportWdAll;
    QString ConfirmAcceptReport;
    QString NotUrgentWarning;
    QString CpReportWarning;

    // "Do you really want to <action>?", the action formatted with the number where it has "%s".
    QString Question(const QString& action, const QString& number = QString()) const;
    // "|" becomes a line break and each "%[one;many]" its first form.
    static QString Warning(const QString& text);
};
