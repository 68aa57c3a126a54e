#pragma once

// What the windows that follow the transaction log are told: a record was added, or the whole
// log was replaced (loaded at the log-on, cleared, or gone at the log-off). Main thread only.

#include <QDateTime>
#include <QObject>
#include <QString>

// What the server's answer said: done (code 0 or more), refused, or not known because the request
// went out and its answer was lost.
enum TTransOutcome { toSucceeded, toFailed, toUnknown };

// One answered transaction as the log keeps it.
struct TLoggedTransaction {
    int TransNo = 0;
    QDateTime Time;
    // The server's name, upper case.
    QString TranName;
    // NAME=value lines, secrets masked.
    QString Params;
    TTransOutcome Outcome = toSucceeded;
    // The server's text without its leading code.
    QString Message;
};

class TTransLogEvents : public QObject {
    Q_OBJECT
public:
    static TTransLogEvents& Instance();

signals:
    void Added(const TLoggedTransaction& record);
    void Reset();
};
