// A terminal logged on to the simulator sends transactions through the execute step: signed,
// answered, logged, and seen again through the normal refresh.

#include "logon_fixture.h"
#include "table_fixture.h"

#include "app/builder.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/json.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "net/profile.h"
#include "net/user.h"
#include "ravosim/server.h"
#include "tables/param_sets.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "trading/confirmation_model.h"
#include "trading/ecp_client.h"
#include "trading/trans_log.h"
#include "trading/transaction_executor.h"
#include "trading/transactions.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

// A key pair made with the system's openssl: the private key's file and the public key as the
// scenario keeps it.
QString MakeKey(const QString& file) {
    QProcess gen;
    gen.start("openssl", {"genpkey", "-algorithm", "ed25519", "-out", file});
    // A process that cannot start or does not finish within 20 seconds, or exits nonzero, gives an
    // empty string. The callers assert that the string is not empty, so a machine without openssl
    // fails the test at that point instead of later.
    if (!gen.waitForFinished(20000) || gen.exitCode() != 0) return QString();
    QProcess pub;
    pub.start("openssl", {"pkey", "-in", file, "-pubout", "-outform", "DER"});
    if (!pub.waitForFinished(20000) || pub.exitCode() != 0) return QString();
    // The DER form of an Ed25519 public key ends with the 32 raw key bytes. Only those bytes are
    // base64-encoded, in the form the scenario's users carry.
    return QString::fromLatin1(pub.readAllStandardOutput().right(32).toBase64());
}

// Writes one parameter by field name and fails the test when the set has no such field. The field
// name is put on the failure message.
void Set(TBaseParamSet& set, const QString& name, const QVariant& value) {
    TMemField* field = set.FindField(name);
    ASSERT_NE(field, nullptr) << name.toStdString();
    // Character fields take only the first character of the text, and empty text becomes a space.
    // So "L" stores 'L', and "" stores ' '.
    if (field->DataType() == mftChar)
        field->SetAsChar(value.toString().isEmpty() ? QLatin1Char(' ') : value.toString().at(0));
    else
        field->SetAsVariant(value);
}

int64_t NumberIn(const QString& text) {
    // Takes the first "#" followed by digits in the text. "(205) Order #5 entered." gives 5, and
    // text without such a number gives 0, which the callers reject with ASSERT_GT.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("#(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

class Transactions : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        // Stands in for the confirmation dialog. It counts each question and keeps its subject,
        // and it answers with confirmAnswer, which starts as crYes, so transactions go ahead
        // unless a test changes it.
        SetConfirmUI([this](TConfirmationModel& model) {
            ++confirmations;
            lastSubject = model.Subject();
            return confirmAnswer;
        });
        // Every test starts with both switches on. EveryKindOfAnswerGetsItsResultAndLogEntry
        // changes SyncTrans for each case.
        Profile->SetSyncTrans(true);
        Profile->SetConfirmTrans(true);
    }
    void TearDown() override {
        // The hook captures this, so it is removed before the fixture goes away. This keeps a
        // later confirmation from calling into a destroyed test object.
        SetConfirmUI(nullptr);
        TTablesTest::TearDown();
    }

    // The demo scenario with a public key for a user: that user's transactions must be signed.
    void RestartWithKey(const QString& user, const QString& publicKey) {
        nlohmann::json scenario = nlohmann::json::parse(ravo::sim::demoScenarioText());
        // Only the user whose id matches gets the key. The other users in the scenario stay as the
        // demo has them.
        for (auto& u : scenario["users"])
            if (u["id"] == user.toStdString()) u["publicKey"] = publicKey.toStdString();
        ScenarioText = scenario.dump();
        // The running server is dropped before a new one starts with the edited scenario text.
        server.reset();
        StartServer();
        // The restarted server's port is copied into the selected network, so the next LogOn
        // connects to the new server.
        Profile->Networks().Selected()->Port = static_cast<uint16_t>(port);
    }
    void SignWith(const QString& keyFile) {
        TNetwork* n = Profile->Networks().Selected();
        // An empty key file also switches signing off. SigningThatCannotStartEndsTheLogOn sets
        // Signing back on by hand after calling this.
        n->Signing = !keyFile.isEmpty();
        n->KeyFile = keyFile;
    }

    // Builds a limit order for one board, security and account. Only the side, price and quantity
    // change between calls.
    std::unique_ptr<TBaseParamSet> Order(char side, int64_t price, int64_t quantity) {
        auto set = NewParamSet(TParamSetKind::Order);
        set->Init();
        Set(*set, "SECBOARD", "EQBR");
        Set(*set, "SECCODE", "PLAG");
        Set(*set, "BUYSELL", QString(QLatin1Char(side)));
        Set(*set, "MKTLIMIT", "L");
        Set(*set, "SPLITFLAG", "S");
        Set(*set, "IMMCANCEL", " ");
        // Price and quantity are passed as qint64 variants, so the numeric fields get 64-bit
        // values.
        Set(*set, "PRICE", QVariant::fromValue<qint64>(price));
        Set(*set, "QUANTITY", QVariant::fromValue<qint64>(quantity));
        Set(*set, "ACCOUNT", "T010001");
        return set;
    }

    struct TLogged {
        QString Name, Params, Message, Outcome;
        bool Status = false;
    };
    // The transaction log as it stands, first to last.
    static std::vector<TLogged> Logged() {
        std::vector<TLogged> out;
        // When there is no transaction log, the result is empty, and CountLogged then gives 0.
        if (!TransLog) return out;
        TMemTable& t = TransLog->Table();
        // Record numbers start at 1. SetRecNo moves the table's cursor, so each field read below
        // comes from record i.
        for (int i = 1; i <= t.RecordCount(); ++i) {
            t.SetRecNo(i);
            out.push_back({t.DisplayText("TRANSACTION").trimmed(), t.FieldByName("PARAMS")->AsText(),
                           t.DisplayText("MESSAGE").trimmed(), t.DisplayText("OUTCOME").trimmed(),
                           t.AsBoolean("STATUS")});
        }
        return out;
    }
    static int CountLogged(const QString& name) {
        int n = 0;
        // Each match adds true, which counts as 1, so the result is the number of entries with
        // that exact name.
        for (const TLogged& l : Logged()) n += l.Name == name;
        return n;
    }
    void Relogon() {
        LogOff();
        // If the log-on fails, the texts of the collected messages are shown with the failure.
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    }

    QVariant OrderStatus(int64_t orderNo) {
        const QString alias = CacheAlias("ORDERS", QString());
        // When no ORDERS cache exists, the result is a null QVariant. Its toString() is empty, so
        // a status check fails instead of crashing.
        if (alias.isEmpty()) return QVariant();
        return Scalar(QStringLiteral("SELECT STATUS FROM %1 WHERE ORDERNO = :n").arg(alias),
                      {{QStringLiteral("n"), QVariant::fromValue<qint64>(orderNo)}});
    }

    int confirmations = 0;
    // The answer the confirmation hook gives. It starts as crYes, so the question never stops a
    // transaction unless a test sets another value.
    int confirmAnswer = crYes;
    QString lastSubject;
};

}  // namespace

TEST_F(Transactions, ASignedOrderTradesThroughTheRoadAndTheLogSurvivesARestart) {
    QTemporaryDir keys;
    const QString good = keys.filePath("trader1.key"), other = keys.filePath("other.key");
    const QString publicKey = MakeKey(good);
    ASSERT_FALSE(publicKey.isEmpty());
    // The second key is valid but is not registered for any user. It is used to sign a transaction
    // that the exchange must refuse.
    ASSERT_FALSE(MakeKey(other).isEmpty());
    LogOff();
    // Log-off first, so the restart with TRADER1's public key does not happen under an open
    // session.
    RestartWithKey("TRADER1", publicKey);

    // Signed with a key the exchange does not know: refused, logged as failed.
    SignWith(other);
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    ASSERT_TRUE(EcpClient->HasContext());
    // The log-on itself logs one CHANGE_LANGUAGE entry, so the log is not empty before any order.
    EXPECT_EQ(CountLogged("CHANGE_LANGUAGE"), 1);
    messages.Messages.clear();
    EXPECT_EQ(ExecuteParamSet(*Order('B', 500, 7)), erFailed);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    // The question was asked once before the refused send. The refusal came after confirmation,
    // not instead of it.
    EXPECT_EQ(confirmations, 1);
    ASSERT_FALSE(Logged().empty());
    EXPECT_EQ(Logged().back().Name, "ORDER");
    // A refused transaction is still logged, with a false status.
    EXPECT_FALSE(Logged().back().Status);

    // With the user's own key: done, and the order comes back through the refresh.
    SignWith(good);
    Relogon();
    EXPECT_EQ(CountLogged("CHANGE_LANGUAGE"), 1) << "once a day per language";
    EXPECT_EQ(CountLogged("ORDER"), 1) << "the day's log is reloaded";
    messages.Messages.clear();
    EXPECT_EQ(ExecuteParamSet(*Order('B', 500, 7)), erSucceeded);
    EXPECT_TRUE(messages.Messages.empty()) << "a success never opens a box";
    // The order number is read from the server's result message, for example "#5" in "Order #5
    // entered."
    const int64_t orderNo = NumberIn(Logged().back().Message);
    ASSERT_GT(orderNo, 0) << Logged().back().Message.toStdString();
    EXPECT_TRUE(Logged().back().Status);
    // The order shows up only through the normal refresh. Settle gives the refresh time to bring
    // the order into the ORDERS cache, where status "O" is expected.
    Settle();
    EXPECT_EQ(OrderStatus(orderNo).toString(), "O");

    // Withdrawn by number from the orders table's row, after the question.
    auto withdrawal = NewParamSet(TParamSetKind::WdOrderByNumber);
    withdrawal->Init();
    Set(*withdrawal, "ORDERNO", QVariant::fromValue<qint64>(orderNo));
    TTransactions actions;
    messages.Messages.clear();
    // The withdrawal asks its own question through messages, not through the confirmation hook,
    // and it is answered Yes here.
    messages.Answer = TMessageAnswer::Yes;
    // The action is named "WdOrders" and takes the prepared set, as a row of the orders table
    // would supply it.
    actions.Execute("WdOrders", withdrawal.get());
    ASSERT_FALSE(messages.Messages.empty());
    // The question names the order being withdrawn, so its text must contain the number.
    EXPECT_TRUE(messages.Messages[0].Text.contains(QString::number(orderNo)));
    EXPECT_EQ(Logged().back().Name, "WD_ORDER_BY_NUMBER");
    EXPECT_TRUE(Logged().back().Status) << Logged().back().Message.toStdString();
    Settle();
    // After the next refresh, the same row shows status "W".
    EXPECT_EQ(OrderStatus(orderNo).toString(), "W");

    // The next log-on of the day shows the whole log in its window.
    Relogon();
    // The log-off folded the day's journal into translog.json: both orders, the header first.
    const QString file = AppFolders->FileName(TAppFolders::fUserRoaming, "translog.json");
    const QByteArray text = ReadFileBytes(file);
    // The saved log starts with a header object that carries the user and the trade date, before
    // any entry.
    EXPECT_TRUE(text.startsWith("{\"UserID\":\"TRADER1\",\"TradeDate\":\"")) << text.left(60).toStdString();
    // There are two ORDER entries: the one refused for the unknown key and the one that was done.
    EXPECT_EQ(text.count("\"Transaction\": \"ORDER\""), 2) << text.toStdString();
    EXPECT_EQ(text.count("\"Transaction\": \"WD_ORDER_BY_NUMBER\""), 1);
    EXPECT_FALSE(QFile::exists(file + ".journal"));
    const int logged = static_cast<int>(Logged().size());
    // At least four entries: the day's CHANGE_LANGUAGE, two orders and one withdrawal. The log may
    // hold more.
    EXPECT_GE(logged, 4);
    // The window's table, opened, has the log written into the cache through the writer's queue.
    std::unique_ptr<TTrdTable> window = TrdTablesBroker->MakeTable("TRANSLOG", nullptr);
    ASSERT_NE(window, nullptr);
    CacheData->Writer()->Run([] {});
    window->Refresh(false);
    ASSERT_TRUE(window->WaitForRead());
    // The window shows exactly as many records as the in-memory log held after the reload.
    EXPECT_EQ(window->GetRecordCount(), logged);
}

// The questions follow the interface's language as it is when they are asked.
TEST_F(Transactions, TheWithdrawalsQuestionIsInTheLanguageChosenSinceTheStart) {
    // The same TTransactions object is used for both languages, so the question text must be
    // looked up each time it is asked.
    TTransactions actions;  // made before the switch, as the main window's are
    auto withdrawal = NewParamSet(TParamSetKind::WdOrderByNumber);
    withdrawal->Init();
    Set(*withdrawal, "ORDERNO", QVariant::fromValue<qint64>(1000007));
    // Answering No means only the question is checked in this test.
    messages.Answer = TMessageAnswer::No;
    const QString before = Translator->Languages().Name();
    // For each language, the verb of the question that is expected in the message text.
    for (const auto& [language, verb] : {std::pair{"Ukrainian", "зняти заявку"}, {"Russian", "снять заявку"}}) {
        Translator->SelectLanguage(QString::fromLatin1(language));
        messages.Messages.clear();
        actions.Execute("WdOrders", withdrawal.get());
        ASSERT_EQ(messages.Messages.size(), 1u) << language;
        EXPECT_TRUE(messages.Messages[0].Text.contains(QString::fromUtf8(verb)))
            << messages.Messages[0].Text.toStdString();
    }
    // The language from before the loop is restored, so the tests that follow start in the same
    // language.
    Translator->SelectLanguage(before);
}

TEST_F(Transactions, SigningThatCannotStartEndsTheLogOn) {
    LogOff();
    SignWith(QString());
    // SignWith turned signing off because the key file is empty. It is switched back on so that
    // signing has no key to start with.
    Profile->Networks().Selected()->Signing = true;  // switched on, no key file
    messages.Messages.clear();
    EXPECT_FALSE(LogOn());
    EXPECT_FALSE(User->IsLogged());
    // The log-on fails, the user is not left logged in, and the reason is reported.
    EXPECT_FALSE(messages.Messages.empty());
}

TEST_F(Transactions, AnotherFirmsTraderCannotWithdrawTheOrder) {
    // The order is placed directly on the server as TRADER1, before the terminal logs in as
    // TRADER2.
    const int64_t orderNo = EnterOrder(*server, "TRADER1", 'B', 400, 3);
    LogOff();
    ui.Login = "TRADER2";
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    auto withdrawal = NewParamSet(TParamSetKind::WdOrderByNumber);
    withdrawal->Init();
    Set(*withdrawal, "ORDERNO", QVariant::fromValue<qint64>(orderNo));
    messages.Messages.clear();
    EXPECT_EQ(ExecuteParamSet(*withdrawal), erFailed);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    // The server refuses the withdrawal, and that refusal is still logged with a false status.
    EXPECT_FALSE(Logged().back().Status);
}

TEST_F(Transactions, APasswordChangeLeavesNoPasswordBehind) {
    const QString fresh = "Kv7#pLx2";
    auto set = NewParamSet(TParamSetKind::ChangePwd);
    set->Init();
    set->ConfirmMode = 2;
    Set(*set, "CURRENTPW", "demo1");
    Set(*set, "NEWPW", fresh);
    EXPECT_EQ(ExecuteParamSet(*set), erSucceeded) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(Logged().back().Name, "CHANGE_PASSWORD");
    // Neither the old password nor the new one may appear in the logged parameters.
    EXPECT_FALSE(Logged().back().Params.contains("demo1"));
    EXPECT_FALSE(Logged().back().Params.contains(fresh));
    LogOff();
    ui.Password = fresh;
    // Logging in with the new password shows that the server really changed it.
    ASSERT_TRUE(LogOn()) << "the server took the new password";
    LogOff();
    // Every file under the home folder, in subfolders too, except .fdb files, is searched for the
    // raw UTF-8 bytes of both passwords.
    QDirIterator it(home.Path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".fdb")) continue;
        const QByteArray bytes = ReadFileBytes(path);
        EXPECT_FALSE(bytes.contains("demo1")) << path.toStdString();
        EXPECT_FALSE(bytes.contains(fresh.toUtf8())) << path.toStdString();
    }
}

TEST_F(Transactions, EveryKindOfAnswerGetsItsResultAndLogEntry) {
    using ravo::sim::Fault;
    using ravo::sim::FaultKind;
    // One case per kind of answer. result is the return code, outcome is the log entry's outcome
    // text, and shown tells whether any message box appeared.
    struct Case {
        const char* what;
        FaultKind kind;
        std::string body;
        int result;
        const char* outcome;  // "" for no log entry
        bool shown;
        bool resultBoxes = true;  // the user asked to be told of results
    };
    const Case cases[] = {
        {"an empty text with code 0 is done", FaultKind::Reply, R"({"result":"","code":0})", erSucceeded, "ok", false},
        {"a done order says so in no box", FaultKind::Reply, R"({"result":"(205) Order #5 entered.","code":0})",
         erSucceeded, "ok", false},
        {"a refusal without text", FaultKind::Reply, R"({"result":"","code":-3})", erFailed, "failed", true},
        {"an answer without a code", FaultKind::Reply, R"({"result":"(205) Order #5 entered."})", erFailed, "unknown",
         true},
        {"HTTP 500", FaultKind::Http500, "Internal server error", erFailed, "unknown", true},
        {"a halt", FaultKind::Halt, "", erFailed, "failed", true},
        {"a lost answer", FaultKind::LoseAnswer, "", erFailed, "unknown", true},
        // Not asked for: the status line and the list tell it, no box.
        {"a refusal, no box", FaultKind::Reply, R"({"result":"(412) Not enough money.","code":-412})", erFailed,
         "failed", false, false},
        {"a lost answer, no box", FaultKind::LoseAnswer, "", erFailed, "unknown", false, false},
    };
    // The ORDERS cache is settled first, so the count below is taken before any case sends an
    // order.
    Settle();
    const QString orders = QStringLiteral("SELECT COUNT(*) FROM %1").arg(CacheAlias("ORDERS"));
    const qint64 ordersBefore = Scalar(orders).toLongLong();
    for (const Case& c : cases) {
        Fault fault;
        fault.kind = c.kind;
        fault.resource = "exec";
        // The fault is set for the "exec" resource and removed again at the end of each case, so
        // every case meets only its own fault.
        fault.count = 1;
        fault.halt = 2;
        if (!c.body.empty()) fault.body = c.body;
        server->addFault(fault);
        const size_t before = Logged().size();
        messages.Messages.clear();
        // With resultBoxes false, the last two cases expect no box even for a failure.
        Profile->SetSyncTrans(c.resultBoxes);
        EXPECT_EQ(ExecuteParamSet(*Order('B', 300, 1)), c.result) << c.what;
        EXPECT_EQ(!messages.Messages.empty(), c.shown) << c.what;
        // Each case, HTTP 500 and lost answers included, adds exactly one log entry.
        ASSERT_EQ(Logged().size(), before + 1) << c.what;
        EXPECT_EQ(Logged().back().Outcome, c.outcome) << c.what;
        // When the outcome is unknown and a box is shown, the text points the user to the orders
        // table instead of suggesting a resend.
        if (QLatin1String(c.outcome) == QLatin1String("unknown") && c.shown) {
            ASSERT_FALSE(messages.Messages.empty());
            EXPECT_TRUE(messages.Messages.back().Text.contains("orders table")) << c.what;
        }
        server->clearFaults();
    }
    // Only the orders whose answers were lost reached the market, and only once: nothing is ever
    // sent again by itself.
    Settle();
    // Only the two LoseAnswer cases ("a lost answer" and "a lost answer, no box") reached the
    // market, so the count grows by exactly 2.
    EXPECT_EQ(Scalar(orders).toLongLong(), ordersBefore + 2);
}

TEST_F(Transactions, TheLanguageOfMessagesIsSetOncePerDayAndLanguage) {
    EXPECT_EQ(CountLogged("CHANGE_LANGUAGE"), 1);
    Relogon();
    // A second log-on on the same day in the same language logs no new CHANGE_LANGUAGE entry.
    EXPECT_EQ(CountLogged("CHANGE_LANGUAGE"), 1);
    LogOff();
    Profile->SetLanguage("Ukrainian");
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    // A new language on the same day logs a second entry, with the language passed as the
    // parameter shown below.
    ASSERT_EQ(CountLogged("CHANGE_LANGUAGE"), 2);
    EXPECT_EQ(Logged().back().Params, "LANGUAGEID=U");
    EXPECT_TRUE(Logged().back().Status);
    EXPECT_EQ(Logged().back().Message, QString::fromUtf8("Налаштування мови повідомлень ТС виконано успішно"));
}

TEST_F(Transactions, ARoleWithoutTheRightSendsNothing) {
    LogOff();
    ui.Login = "INVESTOR1";
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    const size_t logged = Logged().size();
    messages.Messages.clear();
    EXPECT_EQ(ExecuteParamSet(*Order('B', 500, 1)), erFailed);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains("ORDER"));
    // The missing right is found before the confirmation question, so the hook is never called.
    EXPECT_EQ(confirmations, 0) << "refused before the question";
    EXPECT_EQ(Logged().size(), logged) << "nothing went to the server";
}

TEST_F(Transactions, TheCheckBeforeSendingChangesNothingAndLogsNothing) {
    auto set = Order('B', 500, 2);
    std::unique_ptr<TTransaction> transaction = MetaData->CreateTransaction("ORDER");
    // One transaction object is reused in this test. The second FillTransaction overwrites its
    // parameters with the unknown security code.
    set->FillTransaction(*transaction);
    const size_t logged = Logged().size();
    // The check fills the result code and message the way an execution would, but it adds nothing
    // to the log.
    ASSERT_TRUE(TTransactionExecutor::BeforeExecute(*transaction));
    EXPECT_EQ(transaction->ResultCode, 0);
    EXPECT_TRUE(transaction->ResultMessage.startsWith("(100)")) << transaction->ResultMessage.toStdString();
    EXPECT_EQ(Logged().size(), logged);
    // An unknown security code makes the check give a negative code, as the server would on
    // execution.
    Set(*set, "SECCODE", "NOSUCH");
    set->FillTransaction(*transaction);
    ASSERT_TRUE(TTransactionExecutor::BeforeExecute(*transaction));
    EXPECT_LT(transaction->ResultCode, 0) << "refused as the execution would be";
    EXPECT_EQ(Logged().size(), logged);
}

// A value its type cannot write goes nowhere: refused before it is signed or sent, named with
// the parameter and the transaction, and the transaction log keeps nothing of it.
TEST_F(Transactions, AValueItsTypeCannotWriteIsNeverSent) {
    auto deal = NewParamSet(TParamSetKind::Negdeal);
    deal->Init();
    deal->ConfirmMode = 2;
    Set(*deal, "ACCOUNT", "T010001");
    Set(*deal, "BUYSELL", "B");
    Set(*deal, "SECBOARD", "EQN2");
    Set(*deal, "SECCODE", "PLAG");
    Set(*deal, "CPFIRMID", "F0002");
    Set(*deal, "ENTRYTYPE", "V");
    Set(*deal, "QUANTITY", QVariant::fromValue<qint64>(1));
    const struct {
        double value;
        bool sent;
    } cases[] = {{10.99, true}, {10.999, false}, {10.99, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The field name is written with quotes around it, as the deal's parameter set uses it.
        Set(*deal, "\"VALUE\"", c.value);
        // Requests counts the server's "exec" requests, so a refused value must not add one.
        const int execs = Requests("exec");
        const size_t logged = Logged().size();
        messages.Messages.clear();
        ExecuteParamSet(*deal);
        EXPECT_EQ(Requests("exec"), execs + (c.sent ? 1 : 0));
        ASSERT_EQ(Logged().size(), logged + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_TRUE(Logged().back().Params.contains(QStringLiteral("VALUE=%1").arg(c.value)));
            continue;
        }
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
        EXPECT_EQ(messages.Messages[0].Text,
                  "The value \"10.999\" of parameter VALUE of transaction NEGDEAL has more than 2 decimals.");
        // The same text that the user sees is written to the application log after the
        // "Transaction.Execute error: " prefix.
        EXPECT_TRUE(LogText().contains("Transaction.Execute error: " + messages.Messages[0].Text));
    }
}

// A password that cannot go out is refused without being quoted: not in the message, not in
// the log.
TEST_F(Transactions, AnOverWidePasswordIsRefusedWithoutBeingQuoted) {
    // The password is 21 characters, more than the 10-character width that the expected message
    // names.
    const QString secret = "Kv7#pLx2-far-too-wide";
    for (const char* param : {"NEWPW", "CURRENTPW"}) {
        SCOPED_TRACE(param);
        std::unique_ptr<TTransaction> change = MetaData->CreateTransaction("CHANGE_PASSWORD");
        ASSERT_NE(change, nullptr);
        // Both parameters get values that fit. Then only the one under test is given the over-wide
        // secret.
        change->Params().SetValue("CURRENTPW", "demo1");
        change->Params().SetValue("NEWPW", "demo2");
        change->Params().SetValue(param, secret);
        const int execs = Requests("exec");
        const size_t logged = Logged().size();
        messages.Messages.clear();
        // Execute is called directly, without a parameter set or a question. The failure happens
        // before any request or log entry.
        EXPECT_FALSE(TTransactionExecutor::Execute(*change));
        EXPECT_EQ(Requests("exec"), execs);
        EXPECT_EQ(Logged().size(), logged);
        ASSERT_EQ(messages.Messages.size(), 1u);
        // The message shows "****" in place of the value but still names the parameter and the
        // width.
        EXPECT_EQ(messages.Messages[0].Text,
                  QStringLiteral("The value \"****\" of parameter %1 of transaction CHANGE_PASSWORD does not fit its "
                                 "width of 10 characters.")
                      .arg(param));
        const QString log = LogText();
        EXPECT_TRUE(log.contains(messages.Messages[0].Text));
        // The application log has the masked message but never the secret itself.
        EXPECT_FALSE(log.contains(secret));
    }
}
