#pragma once

// What tells a person which transaction a log record is, in a few words.

#include <QString>

// Side, security, lots and price, then the number of what it withdraws or answers, from the
// record's NAME=value lines: "Buy PLAG 3 @ 0.0400", "#1000123". Empty when none is there.
QString TransactionSummary(const QString& tranName, const QString& paramLines);
// The transaction's name as the metadata gives it; the server's name when it has none.
QString TransactionCaption(const QString& tranName);
