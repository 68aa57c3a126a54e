/*
 * Turns a transaction into a request, signs it, sends it through the user client, and reads the
 * answer into the transaction and the transaction log. Execute is Prepare, the send, then
 * TakeAnswer; a caller that sends from its own thread calls the two halves around its own send.
 * ExecuteParamSet runs in front of all of it: it checks the role, asks for confirmation, builds
 * the transaction from the parameter set, and turns the answer into a TExecuteResult. An answer, a
 * refusal and a lost answer each become a log record; a request that never went out does not, and
 * BeforeExecute logs nothing.
 */
#include "trading/transaction_executor.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "meta/metadata.h"
#include "net/profile.h"
#include "net/sys_time.h"
#include "net/user.h"
#include "net/user_client.h"
#include "tables/param_set.h"
#include "trading/confirmation_model.h"
#include "trading/ecp_client.h"
#include "trading/trans_log.h"
#include "trading/transactions.h"

#include <QDateTime>

namespace {

// Looks up the key in the "Transactions" section of GetText, with the English text passed beside
// it.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("Transactions"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// The hourglass around the server call.
class TWaitCursor {
public:
    // The cursor is set for the object's lifetime, and the destructor resets it on every exit, an
    // exception included; copying is deleted so the reset happens once.
    TWaitCursor() { SetWaitCursor(); }
    ~TWaitCursor() { ResetCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Every answer shows in the status line and the list of last results; a refusal or a lost answer
// also opens a box only when the user asked to be told of results.
bool ResultBoxes() { return Profile && Profile->SyncTrans(); }

// Holds only when there is a Translator and its language index is 2; false without a Translator.
bool UkrainianInterface() { return Translator && Translator->Languages().Index() == 2; }

// The request of a transaction: its name and its fixed-width text (raises when a value does not fit).
TTransactionRec RequestOf(TTransaction& transaction) {
    // Clears the last result first, so a request that raises below leaves no stale message or code
    // behind.
    transaction.ResultMessage.clear();
    transaction.ResultCode = 0;
    // Checked before anything is built, because Execute and BeforeExecute dereference UserClient
    // and User once this returns.
    if (!UserClient || !User) throw Exception(QStringLiteral("There is no session to send the transaction in."));
    TTransactionRec rec;
    // The name goes out trimmed and upper case; TakeAnswer compares this form with
    // "CHANGE_LANGUAGE", and the log keeps it.
    rec.TranName = transaction.Name().trimmed().toUpper();
    rec.Params = transaction.Params().ParamsText();
    return rec;
}

}  // namespace

// Cuts exactly six characters only when the text is longer than six, starts with '(' and has ')'
// at index 4, so three characters between the parentheses and one after are removed; "(12) x" and
// a bare "(205)" come back unchanged.
QString WithoutLeadingCode(const QString& message) {
    if (message.size() > 6 && message.startsWith(QLatin1Char('(')) && message[4] == QLatin1Char(')'))
        return message.mid(6);
    return message;
}

// Skips seven characters from the start of ": (", which covers the marker, a three-character code
// and its ')', then trims: "Error: (205) Order entered.." gives "Order entered.". Without the
// marker the whole text is kept, and "Done..." ends as "Done.".
QString AnswerText(const QString& result) {
    QString text = result;
    const int marker = text.indexOf(QLatin1String(": ("));
    if (marker >= 0) text = text.mid(marker + 7).trimmed();
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    while (text.endsWith(QLatin1String(".."))) text.chop(1);
    return text;
}

// RequestOf may raise here and Prepare does not catch it, so a caller other than Execute must.
// Without an EcpClient the request goes unsigned with an empty Sign.
bool TTransactionExecutor::Prepare(TTransaction& transaction, TTransactionRec& rec, QDateTime& sent, QString* error) {
    rec = RequestOf(transaction);
    QString sign;
    if (EcpClient && !EcpClient->SignTransaction(rec.TranName, rec.Params, sign, error)) return false;
    rec.Sign = sign;
    // On the exchange's clock, as the status line's time panel and the tables show it.
    const QDateTime server = SysTime ? SysTime->Time() : QDateTime();
    // With no SysTime, or an invalid server time, the local clock is used, so `sent` is always a
    // valid moment.
    sent = server.isValid() ? server : QDateTime::currentDateTime();
    return true;
}

bool TTransactionExecutor::TakeAnswer(TTransaction& transaction, const TTransactionRec& rec, bool answered,
                                      const QDateTime& sent, bool tell) {
    // The log keeps these NAME=value lines, not the fixed-width text; ExecuteChangeLanguage's
    // Contains check compares against the same lines.
    const QString lines = transaction.Params().ParamsLines();
    // A refusal or a lost answer opens a box only when both tell and ResultBoxes hold; the plain
    // error of an unsent request needs tell alone.
    const bool boxes = tell && ResultBoxes();
    if (!answered) {
        if (rec.Halted) {
            // The server refused it in so many words: nothing was done.
            transaction.ResultMessage = rec.Error;
            // -1 marks a refusal that came without an answer; rec.Code is not read in this case.
            transaction.ResultCode = -1;
            if (TransLog) TransLog->AddTransaction(rec.TranName, lines, TTransLog::toFailed, rec.Error, sent);
            if (boxes) ShowError(rec.Error);
        } else if (rec.Sent) {
            // The request went out and its answer was lost: the server may have done it. It is
            // never sent again by itself; the user looks first.
            const QString outcome = Text("OutcomeUnknownLog", "outcome unknown: the answer was lost");
            // The log keeps the translated outcome with the transport error in parentheses, as in
            // "outcome unknown: the answer was lost (<error>)".
            if (TransLog)
                TransLog->AddTransaction(rec.TranName, lines, TTransLog::toUnknown,
                                         outcome + QStringLiteral(" (") + rec.Error + QLatin1Char(')'), sent);
            Log(Format(QStringLiteral("Transaction %s: outcome unknown, the answer was lost (%s)."),
                       {rec.TranName, rec.Error}),
                llWarning);
            if (boxes)
                ShowError(Format(Text("OutcomeUnknown",
                                      "The answer of the trading server to the transaction \"%s\" was lost (%s).\n\n"
                                      "The transaction may have been executed. Look at the orders table before "
                                      "you send it again."),
                                 {rec.TranName, rec.Error}));
        } else if (tell && !rec.Error.isEmpty()) {
            // Neither halted nor sent: nothing reached the server, so nothing is logged, and the
            // error shows whenever tell is set.
            ShowError(rec.Error);
        }
        // ResultMessage and ResultCode are set only for a halted request; in the other two cases
        // they keep what RequestOf cleared.
        return false;
    }
    // The user sees AnswerText of the raw result, while the log gets that text with its leading
    // code removed and trimmed.
    transaction.ResultMessage = AnswerText(rec.Result);
    transaction.ResultCode = rec.Code;
    // Only with that interface, for CHANGE_LANGUAGE, and with "(262)" in the raw result, does a
    // fixed text replace the message; the code stays rec.Code.
    if (UkrainianInterface() && rec.TranName == QLatin1String("CHANGE_LANGUAGE") &&
        rec.Result.contains(QLatin1String("(262)")))
        transaction.ResultMessage = QStringLiteral("Налаштування мови повідомлень ТС виконано успішно");
    // The log and the user read the code the same way: only 0 is done.
    if (TransLog)
        TransLog->AddTransaction(rec.TranName, lines, rec.Code == 0 ? TTransLog::toSucceeded : TTransLog::toFailed,
                                 WithoutLeadingCode(transaction.ResultMessage).trimmed(), sent);
    // True even for a refusal: the server answered, and any non-zero code, positive ones included,
    // was logged as toFailed.
    return true;
}

// Any exception from RequestOf, signing or the client becomes a logged error, a box, and false. A
// failed signature without an exception returns false with no box from here.
bool TTransactionExecutor::Execute(TTransaction& transaction) {
    try {
        TTransactionRec rec;
        QDateTime sent;
        if (!Prepare(transaction, rec, sent)) return false;
        const bool answered = UserClient->ExecuteTransaction(User->SessionId(), rec);
        // tell is true: an unsent request's error always shows, and boxes for refusals and lost
        // answers follow ResultBoxes.
        return TakeAnswer(transaction, rec, answered, sent, true);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Transaction.Execute error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

// Unlike Execute, it neither signs nor logs, and it keeps rec.Result as it came instead of passing
// it through AnswerText; an empty error shows no box.
bool TTransactionExecutor::BeforeExecute(TTransaction& transaction) {
    try {
        TTransactionRec rec = RequestOf(transaction);
        if (!UserClient->ExecuteBeforeTransaction(User->SessionId(), rec)) {
            if (!rec.Error.isEmpty()) ShowError(rec.Error);
            return false;
        }
        transaction.ResultMessage = rec.Result;
        transaction.ResultCode = rec.Code;
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Transaction.BeforeExecute error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

int ExecuteParamSet(TBaseParamSet& set) {
    const QString tranName = set.TranName();
    // The role is checked before anything else, so a refused role never sees the confirmation, and
    // a declined confirmation never builds the transaction.
    if (!TTransactions::TransactionAllowed(tranName)) {
        Log(Format(QStringLiteral("Transaction %s refused: the user's role may not send it."), {tranName}), llWarning);
        ShowError(Format(Text("NotAllowed", "Your role does not allow the transaction \"%s\"."), {tranName}));
        return erFailed;
    }
    // Confirmation is asked only when the set wants it and has fields to show; crAbort gives
    // erAborted, and any answer other than crYes gives erFailed.
    if (set.NeedConfirm() && !set.ConfirmFields().trimmed().isEmpty()) {
        const int answer = AskConfirmation(set);
        if (answer == crAbort) return erAborted;
        if (answer != crYes) return erFailed;
    }
    std::unique_ptr<TTransaction> transaction;
    try {
        // Both CreateTransaction and FillTransaction may raise; either way the result is erFailed
        // after a logged error and a box.
        transaction = MetaData ? MetaData->CreateTransaction(tranName) : nullptr;
        if (!transaction)
            throw Exception(Format(
                Text("NoTransaction", "The trading server does not describe the transaction \"%s\"."), {tranName}));
        set.FillTransaction(*transaction);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Transaction.Execute error"), e);
        ShowError(ExceptionMessage(e));
        return erFailed;
    }
    bool answered = false;
    {
        // The hourglass lives only in this block, so it is gone before the refusal box below
        // opens.
        TWaitCursor wait;
        answered = TTransactionExecutor::Execute(*transaction);
    }
    // Not answered: Execute and TakeAnswer already reported it, so no further box opens.
    if (!answered) return erFailed;
    const QString message = WithoutLeadingCode(transaction->ResultMessage).trimmed();
    // Any code other than 0, positive ones included, counts as a refusal; the log already holds it
    // as toFailed.
    if (transaction->ResultCode != 0) {
        QString text = message;
        const int marker = text.indexOf(QLatin1String(": ("));
        // Uses the same seven-character skip as AnswerText: "Rejected: (501) No funds" leaves " No
        // funds". Without the marker the whole message stays.
        if (marker >= 0) text = text.mid(marker + 7);
        // A blank text is replaced by a sentence naming the code, so code 7 gives "...(code 7).".
        if (text.trimmed().isEmpty())
            text = Format(Text("RefusedNoText", "The trading server refused the transaction (code %d)."),
                          {transaction->ResultCode});
        // The box opens only when ResultBoxes holds; the result is erFailed either way.
        if (ResultBoxes()) ShowError(text);
        return erFailed;
    }
    // Done: the status line and the list of last results tell it; a success never opens a box.
    return erSucceeded;
}
