// A table window over a big cache: the time from a version move to a re-read table whose
// first 100 rows' display texts are ready, the memory the table holds, and the queries a
// version move costs. Logs on headless to the in-process simulator, then fills the cache.
//   build/bin/tables_bench [--orders N] [--trades N]

#include "bench_logon.h"
#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "app/builder.h"
#include "core/guarded_application.h"
#include "core/version.h"
#include "data/trade_data.h"
#include "net/profile.h"
#include "ravosim/server.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long ResidentKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Copies the table's existing rows with new keys until it holds n rows.
void Fill(const QString& server, const QString& key, int n, int& version) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(server, "");
    const QString table = t->Alias();
    TQueryItem* q = CacheData->Reader()->Queries().Add();
    TCacheConnection& db = q->Transaction();
    TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
    db.StartTransaction();
    ds->SetSQL(QStringLiteral("SELECT COUNT(*), MAX(%1), MAX(VER) FROM %2").arg(key, table));
    ds->Open();
    ds->Next();
    qint64 have = ds->Value(0).toLongLong();
    qint64 next = ds->Value(1).toLongLong() + 1;
    version = std::max(version, ds->Value(2).toInt());
    ds->Close();
    // Column list of the table, the key and VER replaced.
    ds->SetSQL(QStringLiteral("SELECT FIRST 1 * FROM %1").arg(table));
    ds->Open();
    QStringList columns, values;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const QString c = ds->FieldName(i);
        columns << (c == "DATE" || c == "TIME" || c == "VALUE" || c == "OPEN" ? '"' + c + '"' : c);
        values << (c == key ? QStringLiteral(":K") : c == "VER" ? QStringLiteral(":V") : columns.last());
    }
    ds->Close();
    CacheData->Reader()->DataSets().Remove(ds);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = :SRC")
                            .arg(table, columns.join(','), values.join(','), key);
    std::vector<qint64> sources;
    {
        TDataSetItem* keys = CacheData->Reader()->DataSets().Add();
        keys->SetSQL(QStringLiteral("SELECT %1 FROM %2").arg(key, table));
        keys->Open();
        while (keys->Next()) sources.push_back(keys->Value(0).toLongLong());
        keys->Close();
        CacheData->Reader()->DataSets().Remove(keys);
    }
    if (sources.empty()) {
        std::fprintf(stderr, "tables_bench: %s (%s) holds no rows to copy (count %lld)\n", qPrintable(server), qPrintable(table), static_cast<long long>(have));
        std::exit(1);
    }
    q->SetSQL(sql);
    for (size_t i = 0; have < n; ++i, ++have) {
        q->SetParam("K", next++);
        q->SetParam("V", ++version);
        q->SetParam("SRC", sources[i % sources.size()]);
        q->Execute();
        if (have % 20000 == 0) {
            db.Commit();
            db.StartTransaction();
        }
    }
    db.Commit();
    CacheData->Reader()->Queries().Remove(q);
    // As the writer does after a batch: the table's version is the newest row's.
    CacheSnapshot->Tables().FindTable(server, "")->SetVersion(version);
}

// Re-reads after version moves that bring no rows; the time until the first 100 rows' texts are ready.
std::vector<qint64> Rereads(TTrdTable& table, TCacheTableItem* item, int& version) {
    std::vector<qint64> times;
    QElapsedTimer clock;
    for (int round = 0; round < 5; ++round) {
        clock.start();
        item->SetVersion(++version);
        table.CheckCacheVersion();
        int shown = 0;
        for (int r = 1; r <= std::min(100, table.GetRecordCount()); ++r) {
            table.SetRecNo(r);
            for (const auto& f : table.Fields()) shown += static_cast<int>(table.FieldDisplayText(f.get()).size());
        }
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times;
}

void Measure(const char* kind, const QString& server, const QString& key, int rows) {
    int version = 0;
    QElapsedTimer clock;
    clock.start();
    Fill(server, key, rows, version);
    std::printf("%s: %d rows written to the cache in %lld ms\n", kind, rows, static_cast<long long>(clock.elapsed()));
    const long before = ResidentKb();
    clock.restart();
    auto table = TrdTablesBroker->MakeTable(kind, nullptr);
    if (table) table->WaitForRead();
    if (!table) return;
    const qint64 opened = clock.elapsed();
    const long after = ResidentKb();
    TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(table->GetWatchTableName());

    TTrdTable::IncrementalRefresh = false;
    const std::vector<qint64> whole = Rereads(*table, item, version);
    TTrdTable::IncrementalRefresh = true;
    table->Refresh(true);  // the rows held now are those of a whole read
    const std::vector<qint64> newer = Rereads(*table, item, version);

    // Ten new rows and one stamped version cost one query.
    Fill(server, key, rows + 10, version);
    const int queries = table->RefreshCount();
    clock.restart();
    for (int tick = 0; tick < 4; ++tick) table->CheckCacheVersion();
    const qint64 tenRows = clock.elapsed();
    std::printf("  %d rows; opening the window: %lld ms\n"
                "  re-read and first 100 rows shown, whole query: median %lld ms, max %lld ms\n"
                "  re-read and first 100 rows shown, newer rows only: median %lld ms, max %lld ms (goal 150 ms)\n"
                "  a version move adding 10 rows: %lld ms, %d quer%s (goal 1)\n"
                "  held: %.1f MB of values, %.1f MB resident growth at opening (goal 60 MB)\n",
                table->GetRecordCount(), static_cast<long long>(opened), static_cast<long long>(whole[whole.size() / 2]),
                static_cast<long long>(whole.back()), static_cast<long long>(newer[newer.size() / 2]),
                static_cast<long long>(newer.back()), static_cast<long long>(tenRows), table->RefreshCount() - queries,
                table->RefreshCount() - queries == 1 ? "y" : "ies",
                static_cast<double>(table->Rows().MemoryBytes()) / 1e6, static_cast<double>(after - before) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    int orders = 100000, trades = 200000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--orders") orders = atoi(argv[i + 1]);
        if (QByteArray(argv[i]) == "--trades") trades = atoi(argv[i + 1]);
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    ravo::sim::ServerOptions options;
    options.exchange.terminalVersion = ProgramVersion();
    ravo::sim::Server server(options);
    server.start();
    if (BenchLogOn(server, "English") < 0) return 1;
    // The first refresh rounds bring the rows the big tables are made of.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Measure("ORDERS", "ORDERS", "ORDERNO", orders);
    Measure("ALLTRADES", "ALL_TRADES", "TRADENO", trades);
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    return 0;
}
