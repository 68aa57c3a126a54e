#pragma once

// The road of one transaction to the trading server: signed, sent with "exec", its answer read,
// logged and reported.

#include <QString>

class TBaseParamSet;
class TTransaction;

// What the execute step of a parameter set gives back.
enum TExecuteResult : int { erSucceeded = 0, erFailed = 1, erAborted = 2 };

class TTransactionExecutor {
public:
    // Signs and sends the transaction and logs the answer. True when the server answered;
    // its code and message are then in the transaction.
    static bool Execute(TTransaction& transaction);
    // The unsigned check "beforeexec": nothing is logged, the answer is stored as it came.
    static bool BeforeExecute(TTransaction& transaction);
};

// Confirms (when asked to), builds, signs, sends, reports and logs a parameter set.
int ExecuteParamSet(TBaseParamSet& set);

// A message without its leading code: "(205) Order entered." gives "Order entered.".
QString WithoutLeadingCode(const QString& message);
// The server's text as the user reads it: from the code after a ": (" marker on, trailing
// blanks removed and a run of dots at the end cut to one.
QString AnswerText(const QString& result);
