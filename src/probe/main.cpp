// ravo-probe: logs on as the terminal does, keeps the cache refreshed for a while,
// prints what it holds and logs off.

#include "app/builder.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/guarded_application.h"
#include "core/log.h"
#include "data/tables_refresh.h"
#include "data/trade_data.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/user.h"
#include "probe/console_logon.h"
#include "probe/packet_probe.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "trading/transaction_executor.h"
#include "trading/transactions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

// Prints the text with the tool's prefix and returns 1, so callers can write code = Fail(...).
int Fail(const QString& text) {
    std::fprintf(stderr, "ravo-probe: %s\n", text.toUtf8().constData());
    return 1;
}

QStringList Rows(const QString& sql, QStringList* header = nullptr) {
    TCacheReader* reader = CacheData->Reader();
    QStringList rows;
    // The query runs inside the reader's Run. The dataset is removed on both the normal and the
    // exception path, and the exception is passed on.
    reader->Run([&] {
        TDataSetItem* ds = reader->DataSets().Add();
        try {
            ds->SetSQL(sql);
            ds->Open();
            if (header)
                for (int i = 0; i < ds->FieldCount(); ++i) *header << ds->FieldName(i);
            while (ds->Next()) {
                QStringList values;
                for (int i = 0; i < ds->FieldCount(); ++i) {
                    const QVariant v = ds->Value(i);
                    if (v.isNull())
                        values << QString();
                    else if (v.typeId() == QMetaType::Double)
                        values << QString::number(v.toDouble(), 'g', 15);  // decimals come as doubles
                    else
                        values << v.toString();
                }
                // Values are joined by ";", with a null value as an empty string.
                rows << values.join(QLatin1Char(';'));
            }
            ds->Close();
        } catch (...) {
            reader->DataSets().Remove(ds);
            throw;
        }
        reader->DataSets().Remove(ds);
    });
    return rows;
}

void PrintStats() {
    std::printf("%-24s %-26s %10s %10s %10s %12s\n", "table", "params", "rows", "version", "refreshes", "rows recv");
    for (int i = 0; i < CacheSnapshot->Tables().Count(); ++i) {
        const TCacheTableItem* t = CacheSnapshot->Tables().At(i);
        // Only the first value of the count query is used; an empty result prints as an empty
        // string.
        const QString count = Rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t->Alias())).value(0);
        int refreshes = 0;
        qint64 received = 0;
        // The counters come from the trade data's table with the same name and params; without one
        // they print as 0.
        if (TTableItemPtr item = TradeData->TableList().FindTable(t->Name(), t->Params())) {
            refreshes = item->Refreshes.load();
            received = item->RowsReceived.load();
        }
        std::printf("%-24s %-26s %10s %10lld %10d %12lld\n", t->Name().toUtf8().constData(),
                    ("\"" + t->Params() + "\"").toUtf8().constData(), count.toUtf8().constData(),
                    static_cast<long long>(t->Version()), refreshes, static_cast<long long>(received));
    }
}

// Why the session is over, or empty while it goes on: a halt or a lost server logs the user off
// and frees the cache, which nothing may read afterwards.
QString SessionEnded() {
    // All five must still exist for the session to count as live.
    if (User && User->IsLogged() && TradeData && CacheSnapshot && CacheData) return QString();
    // A fired alert with text gives the reason; otherwise the reason is a plain log-off.
    if (AlertMonitor && AlertMonitor->Fired() && !AlertMonitor->AlertText().isEmpty()) return AlertMonitor->AlertText();
    return QStringLiteral("the user was logged off.");
}

// The tables whose first download is not all in the cache yet.
QStringList FirstLoadsPending() {
    QStringList pending;
    if (!TradeData || !CacheSnapshot) return pending;
    for (const TTableItemPtr& item : TradeData->TableList().Items()) {
        const TCacheTableItem* cached = CacheSnapshot->Tables().FindTable(item->Name, item->Params);
        // Version 0 marks a cached table with no finished first download; tables missing from the
        // cache are not listed.
        if (cached && cached->Version() == 0) pending << item->Name;
    }
    // The same name may appear under several params but is listed once.
    pending.removeDuplicates();
    return pending;
}

// A window's table for "KIND[:V1,V2...]": the values fill the kind's parameters in their order.
std::unique_ptr<TTrdTable> MakeView(const QString& wanted, QString& error) {
    const int colon = wanted.indexOf(QLatin1Char(':'));
    const QString kind = (colon < 0 ? wanted : wanted.left(colon)).trimmed();
    const QStringList values = colon < 0 ? QStringList() : wanted.mid(colon + 1).split(QLatin1Char(','));
    // Both a kind number of 0 and RefusedTableKind give "no table kind".
    if (TableKindNumber(kind) == 0 || TableKindNumber(kind) == RefusedTableKind) {
        error = QStringLiteral("no table kind %1.").arg(kind);
        return nullptr;
    }
    std::unique_ptr<TBaseParamSet> set = TrdTablesBroker->MakeTableParamSet(kind);
    if (set) {
        int i = 0;
        for (const QString& v : values) {
            // Values fill the set's fields in order: extra values are dropped, and filling stops
            // at the GUID field.
            if (i >= set->Fields()->Count()) break;
            TMemField* f = set->Fields()->Field(i++);
            if (f->Name() == QLatin1String("GUID")) break;
            set->SetAsString(f->Name(), v.trimmed());
        }
    } else if (!values.isEmpty() && !(values.size() == 1 && values[0].isEmpty())) {
        error = QStringLiteral("the table kind %1 takes no parameters.").arg(kind);
        return nullptr;
    }
    std::unique_ptr<TTrdTable> table = TrdTablesBroker->MakeTable(kind, std::move(set));
    // error is set only on failure; the caller checks the pointer.
    if (!table) error = QStringLiteral("the table %1 could not be made.").arg(kind);
    return table;
}

// "NAME:P1=V1,P2=V2": sent as the terminal sends it; the answer is printed.
bool SendTransaction(const QString& wanted) {
    const int colon = wanted.indexOf(QLatin1Char(':'));
    const QString name = (colon < 0 ? wanted : wanted.left(colon)).trimmed().toUpper();
    std::unique_ptr<TTransaction> transaction = MetaData ? MetaData->CreateTransaction(name) : nullptr;
    if (!transaction) {
        Fail(QStringLiteral("the server describes no transaction %1.").arg(name));
        return false;
    }
    if (colon >= 0) {
        for (const QString& item : wanted.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int eq = item.indexOf(QLatin1Char('='));
            const QString given = item.left(eq).trimmed();
            // A parameter named by a reserved word ("VALUE") is kept under its quoted name.
            const QString param = transaction->Params().FindParam(given) ? given : WrittenName(given.toUpper());
            // An item with no '=' or starting with '=' is refused, quoting the whole item.
            if (eq <= 0 || !transaction->Params().FindParam(param)) {
                Fail(QStringLiteral("%1 has no parameter \"%2\".").arg(name, eq <= 0 ? item : given));
                return false;
            }
            // Everything after the first '=' is the value, so a value may contain '='. It cannot
            // contain ',' because items are split on commas.
            transaction->Params().SetValue(param, item.mid(eq + 1));
        }
    }
    // The role is checked after the parameters, so a bad parameter name is reported first.
    if (!TTransactions::TransactionAllowed(name)) {
        Fail(QStringLiteral("the user's role may not send %1.").arg(name));
        return false;
    }
    // A failed execution prints no code and counts as a failure.
    if (!TTransactionExecutor::Execute(*transaction)) {
        std::printf("exec %s: no result (see the message above)\n", name.toUtf8().constData());
        return false;
    }
    std::printf("exec %s: code %d: %s\n", name.toUtf8().constData(), transaction->ResultCode,
                transaction->ResultMessage.toUtf8().constData());
    std::fflush(stdout);
    // Only result code 0 counts as success.
    return transaction->ResultCode == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ravo-probe"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Logs on to a trading server as the terminal does and reports on the cache."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("H")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("P")});
    parser.addOption({QStringLiteral("path"), QStringLiteral("Server path (TradeEngine)."), QStringLiteral("PATH"),
                      QStringLiteral("TradeEngine")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Login."), QStringLiteral("LOGIN")});
    parser.addOption({QStringLiteral("password-env"), QStringLiteral("Environment variable holding the password."),
                      QStringLiteral("VAR")});
    parser.addOption({QStringLiteral("boards"), QStringLiteral("Boards to select, comma-separated, or all."),
                      QStringLiteral("CODES"), QStringLiteral("all")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long to keep refreshing."), QStringLiteral("N"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("dump"), QStringLiteral("Print the rows of one cache table."),
                      QStringLiteral("TABLE[:PARAMS]")});
    parser.addOption(
        {QStringLiteral("view"),
         QStringLiteral("Print a table kind as its window shows it (repeatable); books take their parameters, "
                        "e.g. ORDERBOOK:EQBR,PLAG."),
         QStringLiteral("KIND[:PARAMS]")});
    parser.addOption({QStringLiteral("stats"), QStringLiteral("Print rows, version and refreshes per table.")});
    parser.addOption(
        {QStringLiteral("exec"),
         QStringLiteral("Send one transaction after the log-on (repeatable), its parameters named, e.g. "
                        "ORDER:SECBOARD=EQBR,SECCODE=BRST,BUYSELL=B,PRICE=1250,QUANTITY=10,ACCOUNT=TRD001. "
                        "Parameters not named keep the server's defaults."),
         QStringLiteral("TRANSACTION:NAME=VALUE,...")});
    parser.addOption(
        {QStringLiteral("packet"),
         QStringLiteral("Enter a packet file (.pkt or .csv, repeatable) as the packet dialog loads it and its "
                        "execution dialog enters it, confirmations answered yes; one line per packet line is printed. "
                        "Exit 3 when a line failed or its outcome is unknown."),
         QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("packet-lines"),
         QStringLiteral("Enter only these lines of the --packet in the same place (repeatable), e.g. 1,3-5."),
         QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("key-file"),
                      QStringLiteral("Sign transactions with this key file (signing is off without it)."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("take-over-lock"),
                      QStringLiteral("Take the user's lock over when another host holds it (only when the terminal "
                                     "there has ended).")});
    parser.process(app);

    // Each missing option ends the run with 1 before any service starts.
    for (const char* required : {"host", "port", "user", "password-env"})
        if (!parser.isSet(QString::fromLatin1(required)))
            return Fail(QStringLiteral("--%1 is required.").arg(QLatin1String(required)));
    bool portOk = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&portOk);
    // Text that is not a number, or "0", or "70000", ends the run with 1.
    if (!portOk || port < 1 || port > 65535) return Fail(QStringLiteral("--port must be 1 to 65535."));
    const QByteArray variable = parser.value(QStringLiteral("password-env")).toLocal8Bit();
    // Only whether the variable is set is checked; an empty value passes.
    if (!qEnvironmentVariableIsSet(variable.constData()))
        return Fail(QStringLiteral("the environment variable %1 is not set.").arg(QString::fromLocal8Bit(variable)));

    TConsoleMessageService messages;
    // From here on, messages go to standard error and are counted. The service is reset to null
    // before main returns.
    SetMessageService(&messages);
    TConsoleLogonUI ui;
    ui.Login = parser.value(QStringLiteral("user"));
    ui.Password = qEnvironmentVariable(variable.constData());
    ui.TakeOverLock = parser.isSet(QStringLiteral("take-over-lock"));
    // "all", in any letter case, leaves Boards empty.
    if (parser.value(QStringLiteral("boards")).compare(QLatin1String("all"), Qt::CaseInsensitive) != 0)
        ui.Boards = parser.value(QStringLiteral("boards")).split(QLatin1Char(','), Qt::SkipEmptyParts);

    int code = 0;
    try {
        Builder().CreateStartServices();
        Builder().LogonUI = &ui;
        // The probe's address is used for this run only: the saved profiles stay as they are.
        Profile->BeginUpdate();
        // Only the selected network is changed.
        TNetwork* n = Profile->Networks().Selected();
        n->Host = parser.value(QStringLiteral("host"));
        n->Port = static_cast<uint16_t>(port);
        n->Server = parser.value(QStringLiteral("path"));
        if (parser.isSet(QStringLiteral("key-file"))) {
            n->Signing = true;
            n->KeyFile = QFileInfo(parser.value(QStringLiteral("key-file"))).absoluteFilePath();
        }
        // The log-on must succeed, leave the user logged on and produce trade data; otherwise the
        // exit code is 1.
        if (!Builder().ExecuteLoginDlg() || !User->IsLogged() || !TradeData) {
            code = Fail(QStringLiteral("the log-on failed."));
        } else {
            // Views are made first, so that the books' tables are subscribed and refreshed meanwhile.
            std::vector<std::unique_ptr<TTrdTable>> views;
            for (const QString& wanted : parser.values(QStringLiteral("view"))) {
                QString error;
                views.push_back(MakeView(wanted, error));
                // A failed view stays in the list as null so the printing loop skips it, and the
                // exit code becomes 1.
                if (!views.back()) code = Fail(error);
            }
            for (const QString& wanted : parser.values(QStringLiteral("exec")))
                if (!SendTransaction(wanted)) code = 3;
            // A nonzero result from the packet run replaces the code.
            if (parser.isSet(QStringLiteral("packet")) || parser.isSet(QStringLiteral("packet-lines")))
                if (const int packets = RunPacketFiles(parser.values(QStringLiteral("packet")),
                                                       parser.values(QStringLiteral("packet-lines"))))
                    code = packets;
            // A negative or unreadable value gives 0, so the timer fires on the loop's first turn.
            const int seconds = std::max(0, parser.value(QStringLiteral("seconds")).toInt());
            QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
            app.exec();
            // Finish the round under way: every first download in, at least one poll done, its
            // refreshes ended and their rows written, before the cache is read. A big market's
            // first load may take a while; a round, a few seconds.
            QElapsedTimer settle, quiet;
            settle.start();
            quiet.start();
            // The loop ends when the session ends or 300 ms pass with nothing busy. It also ends
            // at the settle limit: 15 s, or 180 s while a first download is pending.
            while (SessionEnded().isEmpty() && quiet.elapsed() < 300 &&
                   settle.elapsed() < (FirstLoadsPending().isEmpty() ? 15000 : 180000)) {
                // Events are processed in 20 ms slices so the busy checks run often.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                // Any sign of work restarts the quiet timer: no poll yet, a refresh running, or a
                // first download pending.
                if (!TablesRefresh || TablesRefresh->Polls() < 1 || TablesRefresh->Running() ||
                    (TradeData && TradeData->TableList().RunningRefreshes() > 0) || !FirstLoadsPending().isEmpty())
                    quiet.restart();
            }
            // Running out of time with downloads pending sets 2, but the output is still printed.
            if (const QStringList pending = FirstLoadsPending(); !pending.isEmpty() && SessionEnded().isEmpty()) {
                // What would be printed is not the server's whole table.
                std::fprintf(stderr, "ravo-probe: still loading after %lld s: %s\n",
                             static_cast<long long>(settle.elapsed() / 1000),
                             pending.join(QStringLiteral(", ")).toUtf8().constData());
                // This code may still be replaced by a later failure below.
                code = 2;
            }
            // Refreshing is stopped before the cache is read; processEvents lets the events this
            // causes run.
            if (TablesRefresh) TablesRefresh->Stop();
            QCoreApplication::processEvents();
            const QString ended = SessionEnded();
            if (!ended.isEmpty()) {
                // Nothing of the cache is left to print. A fired alert says why once, below.
                if (!AlertMonitor || !AlertMonitor->Fired() || AlertMonitor->AlertText().isEmpty())
                    std::fprintf(stderr, "ravo-probe: the session ended: %s\n", ended.toUtf8().constData());
                // The views are freed here, so the printing loop below has nothing to print.
                views.clear();
                code = 2;
            } else if (parser.isSet(QStringLiteral("stats"))) {
                PrintStats();
            }
            // The dump is made only while the session lives, since the cache is gone after it
            // ends.
            if (ended.isEmpty() && parser.isSet(QStringLiteral("dump"))) {
                const QString wanted = parser.value(QStringLiteral("dump"));
                const int colon = wanted.indexOf(QLatin1Char(':'));
                const QString name = (colon < 0 ? wanted : wanted.left(colon)).trimmed().toUpper();
                const QString params = colon < 0 ? QString() : wanted.mid(colon + 1);
                // The name is upper-cased, while the params are matched as written.
                const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, params);
                if (!t) {
                    code = Fail(QStringLiteral("the cache holds no table %1 with params \"%2\".").arg(name, params));
                } else {
                    QStringList header;
                    const QStringList rows = Rows(QStringLiteral("SELECT * FROM %1").arg(t->Alias()), &header);
                    std::printf("%s\n", header.join(QLatin1Char(';')).toUtf8().constData());
                    for (const QString& row : rows) std::printf("%s\n", row.toUtf8().constData());
                }
            }
            bool first = true;
            for (auto& view : views) {
                if (!view) continue;
                // The view is refreshed, and its output is printed only once the read has
                // finished.
                view->Refresh(false);
                if (!view->WaitForRead()) {
                    code = Fail(QStringLiteral("the table %1 could not be read (see the log).").arg(view->Caption));
                    continue;
                }
                // Views are separated by a blank line.
                if (!first) std::printf("\n");
                first = false;
                QString text = view->GetTableCsvText(false);
                // CR LF is turned into LF for line-by-line reading.
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                std::printf("%s", text.toUtf8().constData());
            }
            views.clear();
        }
        // Log-off happens only while still logged on, and the services are freed either way.
        if (User && User->IsLogged()) Builder().ExecuteLogout();
        Builder().FreeStartServices();
        Builder().ShowAlert();
    } catch (const std::exception& e) {
        // An exception skips the log-off and freeing and gives exit code 1.
        code = Fail(QString::fromUtf8(e.what()));
    }
    SetMessageService(nullptr);
    // An error on the way (a read time-out, a refused request) makes the output suspect.
    if (code == 0 && (messages.Errors > 0 || LoggedErrors() > 0)) code = 2;
    // 0 means no failure and no error message or logged error. 1 means a bad option, log-on, view
    // or dump. 2 means suspect or incomplete output. 3 means a failed exec. The packet run may
    // return its own code.
    return code;
}
