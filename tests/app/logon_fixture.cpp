/*
 * Gives the log-on tests a headless terminal wired to an in-process exchange simulator, plus ways
 * to wait for it and to compare its cache with the server. SetUp starts the simulator, makes the
 * builder's start services and points the selected network at the simulator's port; TearDown logs
 * out and destroys the server last. A log callback counts every answered request by resource in a
 * structure shared with the simulator. Settle and CaughtUp poll both sides until no refresh is
 * pending and no open table lags. The Expect methods read the cache on its reader and check it row
 * by row against the simulator's table answers.
 */
#include "logon_fixture.h"

#include "app/builder.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/json.h"
#include "core/log.h"
#include "core/version.h"
#include "data/tables_refresh.h"
#include "data/trade_data.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "net/profile.h"
#include "net/select_boards_model.h"
#include "net/user.h"
#include "ravosim/exchange.h"
#include "tables/trd_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <map>
#include <mutex>
#include <sstream>

// Returns false without calling Choose when Boards is empty, so clearing Boards makes the board
// selection fail.
bool TTestLogonUI::AskBoards(TSelectBoardsModel& model) { return !Boards.isEmpty() && model.Choose(Boards); }

void TLogonTest::SetUp() {
    // The server must be running before the network is set, because a requested port of 0 is only
    // known after start.
    StartServer();
    Builder().LogonUI = &ui;
    Builder().CreateStartServices();
    TNetwork* n = Profile->Networks().Selected();
    n->Host = "127.0.0.1";
    n->Port = static_cast<uint16_t>(port);
    Profile->SetLanguage("English");
    messages.Messages.clear();
    User->LogoffPause = 0;
}

// Logging out only when a session exists, and before the services are freed, lets the log-off
// still reach the server that is reset last.
void TLogonTest::TearDown() {
    if (User && User->IsLogged()) Builder().ExecuteLogout();
    Builder().FreeStartServices();
    Builder().ShowAlert();
    Builder().LogonUI = nullptr;
    server.reset();
}

// Shared between the fixture and the simulator's log callback; the mutex guards the map whenever
// either side reads or writes it.
struct TLogonTest::TRequestCounts {
    std::mutex lock;
    std::map<std::string, int> counts;
};

int TLogonTest::Requests(const std::string& resource) const {
    // Zero before any server started and for a resource never seen.
    if (!requests_) return 0;
    std::lock_guard guard(requests_->lock);
    const auto it = requests_->counts.find(resource);
    return it == requests_->counts.end() ? 0 : it->second;
}

void TLogonTest::StartServer(int requested) {
    ravo::sim::ServerOptions options;
    // A fresh map on every start, so a restart counts from zero; the lambda keeps its own shared
    // pointer, so the map outlives a later reassignment of requests_.
    requests_ = std::make_shared<TRequestCounts>();
    // "<date> <time> <address> <method> <resource> ...", written before the answer goes out.
    options.log = [counts = requests_](const std::string& line) {
        std::istringstream words(line);
        std::string date, time, address, method, resource;
        // Lines with fewer than five words are not counted.
        if (!(words >> date >> time >> address >> method >> resource)) return;
        std::lock_guard guard(counts->lock);
        ++counts->counts[resource];
    };
    options.port = requested;
    options.exchange.terminalVersion = ProgramVersion();
    options.metadataText = MetadataText;
    options.scenarioText = ScenarioText;
    server = std::make_unique<ravo::sim::Server>(options);
    server->start();
    // Reads the port back, since a requested 0 leaves the choice to the server.
    port = server->port();
}

// Returns the simulator's raw answer; the session is logged out after the transaction whatever the
// answer.
std::string TLogonTest::ExecAs(const std::string& login, const std::string& tran,
                               const std::map<std::string, std::string>& values, const std::string& boards) {
    ravo::sim::Exchange& exchange = server->exchange();
    const TJson session = TJson::parse(exchange.login(login, "demo1", "EN", "127.0.0.1"));
    const int64_t sid = session.at("sessionid").get<int64_t>();
    if (!boards.empty()) exchange.selectBoards(sid, boards);
    // CHAR padded with blanks to its width (in characters), numbers with zeros in front.
    const TJson description = TJson::parse(MetadataText.empty() ? ravo::sim::builtinMetadataText() : MetadataText);
    std::string text;
    for (const auto& t : description.at("transactions")) {
        if (t.at("name").get<std::string>() != tran) continue;
        for (const auto& p : t.at("params")) {
            // Each parameter is an array of name, type and width; a parameter missing from values
            // is sent empty.
            const std::string name = p[0], type = p[1];
            const std::size_t size = p[2];
            const auto it = values.find(name);
            const std::string v = it == values.end() ? std::string() : it->second;
            std::size_t chars = 0;
            // Counts UTF-8 characters by skipping continuation bytes: "Ж1" is three bytes but two
            // characters, so with width 5 it gets three blanks.
            for (unsigned char c : v) chars += (c & 0xC0) != 0x80;
            // Empty values are blank-padded even for numeric types; numbers are zero-filled by
            // bytes, so "42" in width 6 becomes "000042", and a value wider than its width is sent
            // whole.
            if (type == "CHAR" || v.empty())
                text += v + std::string(size > chars ? size - chars : 0, ' ');
            else
                text += std::string(size > v.size() ? size - v.size() : 0, '0') + v;
        }
    }
    const std::string answer = exchange.exec(sid, tran, text, "", false);
    exchange.logout(sid);
    return answer;
}

// True only when the dialog succeeded, the user is logged and the trade data service exists.
bool TLogonTest::LogOn() { return Builder().ExecuteLoginDlg() && User->IsLogged() && TradeData != nullptr; }

void TLogonTest::LogOff() { Builder().ExecuteLogout(); }

void TLogonTest::Run(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        // Each pass handles events for at most 20 ms and sleeps 2 ms, so the loop can overrun the
        // limit by about one pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

bool TLogonTest::CaughtUp() {
    // With no session there is nothing to wait for.
    if (!TradeData || !User || !User->IsLogged()) return true;
    if (TradeData->TableList().RunningRefreshes() > 0 || (TablesRefresh && TablesRefresh->Running())) return false;
    // Asks the server for each listed table's rows newer than the version held; any record with a
    // higher version means a refresh is still due.
    for (const TTableItemPtr& item : TradeData->TableList().Items()) {
        const qint64 held = item->Version();
        std::string answer;
        try {
            answer =
                server->exchange().table(User->SessionId(), item->Name.toStdString(), item->Params.toStdString(), held);
        } catch (const std::exception&) {
            continue;  // parameters the server refuses: nothing will come
        }
        // Parsing without exceptions turns an answer that is not JSON into a skipped table rather
        // than a failure.
        const TJson json = TJson::parse(answer, nullptr, false);
        if (json.is_discarded() || !json.contains("records")) continue;  // a table the server refuses
        for (const auto& r : json["records"])
            if (r.contains("v") && r["v"].get<qint64>() > held) return false;
    }
    return true;
}

void TLogonTest::Settle(int limitMs) {
    // The server has nothing newer than the terminal holds and no refresh is on its way.
    WaitUntil([this] { return CaughtUp(); }, limitMs);
    // What the refreshes queued is written, and its stamps reach the main thread.
    if (CacheData && CacheData->Writer()) CacheData->Writer()->Run([] {});
    // Posted events are delivered before the tables are polled, so stamps sent by the writer are
    // already seen.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Every open table has read what the cache now holds (its watch looks every half second).
    WaitUntil(
        [] {
            for (const TTrdTable* table : TTrdTable::Live())
                if (!table->UpToDate()) return false;
            return true;
        },
        limitMs);
}

QList<qint64> TLogonTest::ServerVersions(const QString& name, const QString& params) {
    // QMap keys come out in ascending order.
    return ServerRows(name, params).keys();  // sorted
}

QList<qint64> TLogonTest::CacheVersions(const QString& name, const QString& params) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, params);
    // A single -1 marks a table absent from the cache, which can never equal the server's list.
    if (!t) return {-1};
    QList<qint64> versions;
    // The dataset is added, used and removed inside the reader's task.
    CacheData->Reader()->Run([&] {
        TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
        ds->SetSQL(QStringLiteral("SELECT VER FROM %1 ORDER BY VER").arg(t->Alias()));
        ds->Open();
        while (ds->Next()) versions << ds->Value(0).toLongLong();
        ds->Close();
        CacheData->Reader()->DataSets().Remove(ds);
    });
    return versions;
}

QString TLogonTest::LogText() {
    const QString file = LogFileName();
    // The file is read between CloseLog and OpenLog, so logging goes on afterwards.
    CloseLog();
    const QString text = QString::fromUtf8(ReadFileBytes(file));
    OpenLog();
    return text;
}

void TLogonTest::ExpectCacheEqualsServer() {
    for (const TTableItemPtr& item : TradeData->TableList().Items()) {
        EXPECT_EQ(CacheVersions(item->Name, item->Params), ServerVersions(item->Name, item->Params))
            << item->Name.toStdString() << "|" << item->Params.toStdString();
    }
}

QMap<qint64, QMap<int, QString>> TLogonTest::ServerRows(const QString& name, const QString& params) {
    // Version 0 asks for the whole table.
    const std::string answer = server->exchange().table(User->SessionId(), name.toStdString(), params.toStdString(), 0);
    const TJson json = TJson::parse(answer);
    QMap<qint64, QMap<int, QString>> rows;
    for (const auto& r : json["records"]) {
        if (r["v"].get<qint64>() < 0) continue;  // the table is empty
        QMap<int, QString> fields;
        // A record is split on character 127; each piece is a two-digit field number then the
        // value, so "03ABC" becomes field 3 with "ABC". A repeated version keeps the last record.
        for (const QString& piece :
             QString::fromStdString(r["r"].get<std::string>()).split(QChar(127), Qt::SkipEmptyParts))
            fields.insert(piece.left(2).toInt(), piece.mid(2));
        rows.insert(r["v"].get<qint64>(), fields);
    }
    return rows;
}

namespace {

// A cached value as the server writes it, "null" for NULL.
QString ServerText(const QVariant& v, const QString& type) {
    if (v.isNull()) return QStringLiteral("null");
    if (type == QLatin1String("DATE")) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QLatin1String("TIME")) return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    // Trailing blanks of CHAR values are dropped, matching the server's unpadded text.
    if (type == QLatin1String("CHAR")) {
        QString text = v.toString();
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        return text;
    }
    return v.toString();
}

bool SameValue(const QString& cached, const QString& sent, const QString& type) {
    // Equal texts, two nulls included, match; after that a null never matches.
    if (cached == sent) return true;
    if (cached == QLatin1String("null") || sent == QLatin1String("null")) return false;
    if (type == QLatin1String("FIXED") || type == QLatin1String("FLOAT") || type == QLatin1String("INTEGER")) {
        bool a = false, b = false;
        const double x = cached.toDouble(&a), y = sent.toDouble(&b);
        // Numbers match within a relative 1e-9, never less than 1e-9 absolute: against 1000 the
        // tolerance is 1e-6; text that is not a number never matches.
        return a && b && std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(y));
    }
    if (type == QLatin1String("CHAR")) {
        QString t = sent;
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        return cached == t;
    }
    // Other types, dates and times among them, must match as text exactly.
    return false;
}

}  // namespace

void TLogonTest::ExpectRowsEqualServer(const QString& name, const QString& params) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, params);
    // An assertion failure returns from this method at once.
    ASSERT_NE(t, nullptr) << name.toStdString() << "|" << params.toStdString();
    const TMDTableItem* table = MetaData->FindTable(name);
    ASSERT_NE(table, nullptr) << name.toStdString();
    const auto server = ServerRows(name, params);
    const std::vector<const TMDFieldItem*> fields = MetaData->CachedFields(*table, params);
    int mismatches = 0;
    QSet<qint64> seen;
    const std::string where = name.toStdString() + "|" + params.toStdString();
    CacheData->Reader()->Run([&] {
        TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
        QStringList columns;
        for (const TMDFieldItem* f : fields) columns << WrittenName(f->name);
        ds->SetSQL(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), t->Alias()));
        ds->Open();
        while (ds->Next()) {
            const qint64 ver = ds->Value(QStringLiteral("VER")).toLongLong();
            seen.insert(ver);
            auto row = server.constFind(ver);
            if (row == server.constEnd()) {
                ADD_FAILURE() << where << ": the cache holds a row of version " << ver << " the server does not";
                continue;
            }
            for (size_t i = 0; i < fields.size(); ++i) {
                // The field's position in the metadata table is the number the server puts in
                // front of each value.
                const int number = table->fields.IndexOf(fields[i]);
                auto sent = row->constFind(number);
                // Fields the server did not send are skipped; VER is the row key, already matched.
                if (sent == row->constEnd() || fields[i]->name == QLatin1String("VER")) continue;
                // The terminal takes an account's currency from its code, whatever the server says.
                if (fields[i]->name == QLatin1String("CURRENCYID") &&
                    (name == QLatin1String("TRDACC") || name == QLatin1String("TRDACC_CLIENTCODE")))
                    continue;
                const QString cached = ServerText(ds->Value(static_cast<int>(i)), fields[i]->type);
                // Every mismatch is counted, but only the first five are reported.
                if (!SameValue(cached, *sent, fields[i]->type) && ++mismatches <= 5) {
                    ADD_FAILURE() << where << " row " << ver << " field " << fields[i]->name.toStdString()
                                  << ": cache \"" << cached.toStdString() << "\", server \"" << sent->toStdString()
                                  << "\"";
                }
            }
        }
        ds->Close();
        CacheData->Reader()->DataSets().Remove(ds);
    });
    // Server rows whose version the cache never produced are reported after the scan.
    for (auto it = server.constBegin(); it != server.constEnd(); ++it)
        if (!seen.contains(it.key())) ADD_FAILURE() << where << ": the cache lacks the row of version " << it.key();
    EXPECT_EQ(mismatches, 0) << where;
}

void TLogonTest::ExpectWholeCacheEqualsServer() {
    for (int i = 0; i < CacheSnapshot->Tables().Count(); ++i) {
        const TCacheTableItem* t = CacheSnapshot->Tables().At(i);
        // Positional, and the terminal's own log.
        if (t->Name() == QLatin1String("BRIDGE_CLIENTS") || t->Name() == QLatin1String("TRANSLOG")) continue;
        ExpectRowsEqualServer(t->Name(), t->Params());
    }
}

QVariant TLogonTest::Scalar(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values) {
    QVariant v;
    // Runs the query as a task on the reader, so callers off the reader thread use this and not
    // ScalarOnReader.
    CacheData->Reader()->Run([&] { v = ScalarOnReader(sql, values); });
    return v;
}

QVariant TLogonTest::ScalarOnReader(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values) {
    TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
    TCacheConnection& db = ds->Transaction();
    QVariant v;
    try {
        // A transaction already open is joined and then committed here; otherwise one is started.
        if (!db.InTransaction()) db.StartTransaction();
        ds->SetSQL(sql);
        for (const auto& [name, value] : values) ds->SetParam(name, value);
        ds->Open();
        if (ds->Next()) v = ds->Value(0);
        ds->Close();
        db.Commit();
    } catch (...) {
        // Any exception rolls back and releases the dataset before it is rethrown, so no dataset
        // is left in the reader's list.
        if (db.InTransaction()) db.Rollback();
        CacheData->Reader()->DataSets().Remove(ds);
        throw;
    }
    CacheData->Reader()->DataSets().Remove(ds);
    return v;
}
