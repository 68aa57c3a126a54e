#pragma once

// The road of one transaction to the trading server: signed, sent with "exec", its answer read,
// logged and reported.

#include <QDateTime>
#include <QString>

class TBaseParamSet;
class TTransaction;
struct TTransactionRec;

// What the execute step of a parameter set gives back.
enum TExecuteResult : int { erSucceeded = 0, erFailed = 1, erAborted = 2 };

class TTransactionExecutor {
public:
    // Signs and sends the transaction and logs the answer. True when the server answered;
    // its code and message are then in the transaction.
    static bool Execute(TTransaction& transaction);
    // The unsigned check "beforeexec": nothing is logged, the answer is stored as it came.
    static bool BeforeExecute(TTransaction& transaction);

    // Execute in two halves, for a caller that sends the request itself (from a thread of its
    // own). Prepare: the request, signed, and the moment it goes out; false when it must not go
    // (signing failed: the user was told, or with `error` it says why). TakeAnswer: what came back into the transaction
    // and the log, as Execute does; boxes only when `tell`. True when the server answered.
    static bool Prepare(TTransaction& transaction, TTransactionRec& rec, QDateTime& sent, QString* error = nullptr);
    static bool TakeAnswer(TTransaction& transaction, const TTransactionRec& rec, bool answered, const QDateTime& sent,
                           bool tell);
};

// Confirms (when asked to), builds, signs, sends, reports and logs a parameter set.
int ExecuteParamSet(TBaseParamSet& set);

// A message without its leading code: "(205) Order entered." gives "Order entered.".
QString WithoutLeadingCode(const QString& message);
// The server's text as the user reads it: from the code after a ": (" marker on, trailing
// blanks removed and a run of dots at the end cut to one.
QString AnswerText(const QString& result);
