#pragma once

// The texts of packet runs, translated: why a line was not sent, what a run ended with.

#include <QString>

namespace PacketRunTexts {

// Why a line was refused before it went out.
QString NotAllowed(const QString& tranName);
QString UnknownBoard(const QString& board);
QString BoardRefuses(const QString& board, const QString& tranName);
QString NoMarketOrders(const QString& board);
QString NoLimitOrders(const QString& board);
QString NoBuying(const QString& board);
QString NoSelling(const QString& board);
QString NotSelected(const QString& board);
QString NoTransaction(const QString& tranName);
QString Declined();
// A line whose answer never came.
QString OutcomeUnknown(const QString& reason);
// The reason of a line in flight when its run was cut off, or ended without waiting for it.
QString RunCutOffReason();
// "The answer of a line was lost ..." of a journal replayed when the packets were opened.
QString RunCutOff(int unknownLines);
// The question before a run that would send entered lines again.
QString ResendQuestion(int lines);

// The summary at a run's end.
QString SummaryHead(int processed, int toRun, int succeeded, int failed);
QString SummaryLine(int line, const QString& text);
QString SummaryMore(int lines);
QString SummaryStopped();
QString SummaryLost();
QString SummaryUnknown(int lines);

}  // namespace PacketRunTexts
