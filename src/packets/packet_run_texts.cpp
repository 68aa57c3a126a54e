/*
 * Texts shown to the user by packet runs. Each is looked up through GetText under a section and a
 * key, with its English wording passed along. Format fills the %s and %d places from the list of
 * values in order; FormatPlural also takes a count, which picks among the %[...;...;...] forms.
 */
#include "packets/packet_run_texts.h"

#include "core/format.h"
#include "core/translator.h"

namespace PacketRunTexts {

namespace {

// Texts of the run itself, under the "PacketRun" section; the key is read as Latin-1, the English
// as UTF-8.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("PacketRun"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// The texts about a transaction are looked up under "Transactions", not "PacketRun".
QString TransactionText(const char* key, const char* english) {
    return GetText(QStringLiteral("Transactions"), QString::fromLatin1(key), QString::fromUtf8(english));
}

}  // namespace

QString NotAllowed(const QString& tranName) {
    return Format(TransactionText("NotAllowed", "Your role does not allow the transaction \"%s\"."), {tranName});
}

QString UnknownBoard(const QString& board) {
    return Format(Text("UnknownBoard", "The board \"%s\" is unknown."), {board});
}

QString BoardRefuses(const QString& board, const QString& tranName) {
    return Format(Text("BoardRefuses", "The board \"%s\" does not take the transaction %s."), {board, tranName});
}

QString NoMarketOrders(const QString& board) {
    return Format(Text("NoMarketOrders", "The board \"%s\" does not take market orders."), {board});
}

QString NoLimitOrders(const QString& board) {
    return Format(Text("NoLimitOrders", "The board \"%s\" does not take limit orders."), {board});
}

QString NoBuying(const QString& board) {
    return Format(Text("NoBuying", "The board \"%s\" does not take purchases."), {board});
}

QString NoSelling(const QString& board) {
    return Format(Text("NoSelling", "The board \"%s\" does not take sales."), {board});
}

QString NotSelected(const QString& board) {
    return Format(Text("NotSelected", "The board \"%s\" is not among the selected boards."), {board});
}

QString NoTransaction(const QString& tranName) {
    return Format(TransactionText("NoTransaction", "The trading server does not describe the transaction \"%s\"."),
                  {tranName});
}

QString Declined() { return Text("Declined", "Not confirmed."); }

// `reason` is either the sender's error or RunCutOffReason, so it reads inside the parentheses.
QString OutcomeUnknown(const QString& reason) {
    return Format(Text("OutcomeUnknown",
                       "Outcome unknown: the answer was lost (%s). Look at the orders table, then mark the line."),
                  {reason});
}

// A lower-case fragment. It goes into OutcomeUnknown, and it also stands alone as the reason a run
// is broken when a signature is refused without a reason of its own.
QString RunCutOffReason() { return Text("RunCutOffReason", "the run was cut off"); }

// The same count fills %d and picks the forms: with 1, "1 line went out ... is marked".
QString RunCutOff(int unknownLines) {
    return FormatPlural(Text("RunCutOff",
                             "A packet run was cut off: %d %[line;lines;lines] went out without an "
                             "answer and %[is;are;are] marked \"Unknown\".\n\nLook at the orders table "
                             "to see whether they were entered, then mark them in the packet."),
                        {unknownLines}, unknownLines, unknownLines);
}

QString ResendQuestion(int lines) {
    return FormatPlural(Text("ResendQuestion",
                             "%d %[line was;lines were;lines were] entered already and will be "
                             "sent again. Continue?"),
                        {lines}, lines, lines);
}

// The values come in this order: with 7 processed of 10, 5 entered and 2 failed, this reads
// "Packet run: 7 of 10 done, 5 registered, 2 errors."
QString SummaryHead(int processed, int toRun, int succeeded, int failed) {
    return Format(Text("SummaryHead", "Packet run: %d of %d done, %d registered, %d errors."),
                  {processed, toRun, succeeded, failed});
}

// `line` is the row numbered from 1, since LineDone passes row + 1.
QString SummaryLine(int line, const QString& text) { return Format(Text("SummaryLine", "Line %d: %s"), {line, text}); }

// Counts the lines past the 20 the summary names: with 25 listed lines, this gives "... and 5 more
// lines."
QString SummaryMore(int lines) {
    return FormatPlural(Text("SummaryMore", "... and %d more %[line;lines;lines]."), {lines}, lines, lines);
}

QString SummaryStopped() { return Text("SummaryStopped", "The run was stopped."); }

QString SummaryLost() { return Text("SummaryLost", "The run stopped: the connection to the trading server failed."); }

// The lines left Unknown, which runs pass over until the user marks them.
QString SummaryUnknown(int lines) {
    return FormatPlural(Text("SummaryUnknown",
                             "%d %[line has;lines have;lines have] an unknown outcome: look at "
                             "the orders table, then mark %[it;them;them] in the packet."),
                        {lines}, lines, lines);
}

}  // namespace PacketRunTexts
