// Rows per second of the cache's queued write path against a raw prepared upsert on the same
// driver and file, and the time of the first load of 10,000 securities.
//   build/bin/cache_bench [--results FILE]

#include "bench_support.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/dobject.h"
#include "core/guarded_application.h"
#include "meta/metadata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <thread>

namespace {

constexpr int kRows = 100000;
constexpr int kSecurities = 10000;
const QChar D(127);

const char* kSecuritiesColumns[] = {"SECBOARD",
                                    "SECCODE",
                                    "SECNAME",
                                    "REMARKS",
                                    "SHORTNAME",
                                    "STATUS",
                                    "TRADINGSTATUS",
                                    "MARKETCODE",
                                    "INSTRID",
                                    "LOTSIZE",
                                    "MINSTEP",
                                    "FACEVALUE",
                                    "FACEUNIT",
                                    "PREVDATE",
                                    "PREVPRICE",
                                    "DECIMALS",
                                    "YIELD",
                                    "ACCRUEDINT",
                                    "PRIMARYDIST",
                                    "MATDATE",
                                    "PREVWAPRICE",
                                    "YIELDATPREVWAPRICE",
                                    "CURRENCYID",
                                    "AGENTID",
                                    "QUOTEBASIS",
                                    "ISIN",
                                    "PREVLASTBID",
                                    "PREVLASTOFFER",
                                    "SECTYPE",
                                    "ACTIVATIONDATE",
                                    "BID",
                                    "BIDDEPTH",
                                    "BIDDEPTHT",
                                    "NUMBIDS",
                                    "OFFER",
                                    "OFFERDEPTH",
                                    "OFFERDEPTHT",
                                    "NUMOFFERS",
                                    "OPEN",
                                    "HIGH",
                                    "LOW",
                                    "LAST",
                                    "CHANGE",
                                    "QTY",
                                    "TIME",
                                    "VOLTODAY",
                                    "VALTODAY",
                                    "VALUE",
                                    "WAPRICE",
                                    "HIGHBID",
                                    "LOWOFFER",
                                    "NUMTRADES",
                                    "YIELDATWAPRICE",
                                    "PRICEMINUSPREVWAPRICE",
                                    "CLOSEPRICE",
                                    "CLOSEYIELD",
                                    "LASTBID",
                                    "LASTOFFER",
                                    "LASTSETTLECODE",
                                    "WARNPRICE",
                                    "WARNPRICEPCT",
                                    "WARNPRICETYPE",
                                    "MARKETPRICE",
                                    "MARKETPRICETODAY",
                                    "DURATION",
                                    "SETTLECODE",
                                    "OPENPERIODPRICE",
                                    "COUNTERPRICE",
                                    "MIN_CURR_LAST"};

// ORDERS with 25 fields of the usual kinds, and SECURITIES with the columns of its first load.
QByteArray Metadata() {
    QByteArray orders = R"({"name":"ORDERS","fields":[{"name":"ORDERNO","type":"INTEGER","size":12,"isKey":true})";
    const char* types[] = {"CHAR", "INTEGER", "FIXED", "CHAR", "INTEGER"};
    for (int i = 1; i < 25; ++i) {
        const char* t = types[i % 5];
        orders += QByteArray(R"(,{"name":"F)") + QByteArray::number(i) + R"(","type":")" + t + R"(","size":)" +
                  (QByteArray(t) == "CHAR" ? "12" : "12") + R"(,"decimals":2})";
    }
    orders += "]}";
    QByteArray secs = R"({"name":"SECURITIES","fields":[)";
    for (int i = 0; i < 69; ++i) {
        const bool key = i < 2;
        secs += QByteArray(i ? "," : "") + R"({"name":")" + kSecuritiesColumns[i] + R"(","type":"CHAR","size":40)" +
                (key ? R"(,"isKey":true)" : "") + "}";
    }
    secs += "]}";
    return R"({"version":"20261212000001","tables":[)" + orders + "," + secs + R"(],"transactions":[],"types":[]})";
}

QString OrderRecord(int row, int variant) {
    QStringList pieces;
    pieces << QStringLiteral("00%1").arg(row);
    for (int i = 1; i < 25; ++i) {
        switch (i % 5) {
        case 0:
        case 3: pieces << QStringLiteral("%1S%2").arg(i, 2, 10, QLatin1Char('0')).arg(variant); break;
        case 2:
            pieces << QStringLiteral("%1%2.%3").arg(i, 2, 10, QLatin1Char('0')).arg(row % 1000).arg(variant % 100);
            break;
        default: pieces << QStringLiteral("%1%2").arg(i, 2, 10, QLatin1Char('0')).arg(row + variant); break;
        }
    }
    return pieces.join(D);
}

double RawRateOnWriter(TCacheData& cache, int batch, int rowCount);

double RawRate(TCacheData& cache, int batch, int rowCount = kRows) {
    // On the writer's thread, where its connection belongs.
    double rate = 0;
    cache.Writer()->Run([&] { rate = RawRateOnWriter(cache, batch, rowCount); });
    return rate;
}

double RawRateOnWriter(TCacheData& cache, int batch, int rowCount) {
    TCacheConnection& db = cache.Writer()->Connection();
    QStringList columns, marks;
    columns << "ORDERNO";
    for (int i = 1; i < 25; ++i) columns << QStringLiteral("F%1").arg(i);
    columns << "VER";
    for (int i = 0; i < columns.size(); ++i) marks << "?";
    const QString sql = QStringLiteral("UPDATE OR INSERT INTO RAWORDERS (%1) VALUES (%2) MATCHING (ORDERNO)")
                            .arg(columns.join(", "), marks.join(", "));
    std::vector<QStringList> rows;
    for (int row = 0; row < rowCount; ++row) rows.push_back(OrderRecord(row, 1).split(D));
    QElapsedTimer timer;
    timer.start();
    for (int start = 0; start < rowCount; start += batch) {
        db.StartTransaction();
        QSqlQuery q(db.Database());
        q.prepare(sql);
        for (int row = start; row < std::min(rowCount, start + batch); ++row) {
            const QStringList& pieces = rows[static_cast<size_t>(row)];
            for (int i = 0; i < 25; ++i) q.bindValue(i, pieces[i].mid(2));
            q.bindValue(25, row);
            q.exec();
        }
        db.Commit();
    }
    return rowCount * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

double QueuedRate(TCacheData& cache) {
    // The record strings as a refresh answer brings them.
    QStringList records;
    for (int row = 0; row < kRows; ++row) records << OrderRecord(row, 2);
    QElapsedTimer timer;
    timer.start();
    // A refresh thread pushes; the writer's thread writes.
    std::thread producer([&cache, &records] {
        for (int row = 0; row < kRows; ++row) {
            cache.InsertRecord("ORDERS", "", row == kRows - 1, "bench", row + 1, kRows, records[row], "ORDERS");
        }
    });
    TCacheTableItem* orders = CacheSnapshot->Tables().FindByAlias("ORDERS");
    while (orders->Version() != kRows) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    producer.join();
    return kRows * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

double SecuritiesSeconds(TCacheData& cache) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSecurities; ++i) {
        QStringList pieces;
        for (int c = 0; c < 69; ++c) pieces << QStringLiteral("%1V%2C%3").arg(c, 2, 10, QLatin1Char('0')).arg(i).arg(c);
        cache.InsertSecurityRecordSynch(pieces.join(D), 3, i == kSecurities - 1, i == 0, "bench", i + 1);
    }
    return timer.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.path().toLocal8Bit());
    AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
    AppFolders->SetUser("BENCH");
    AppFolders->CreateFolders();
    auto meta = ObjectFactory().CreateObject<TBasicMetaData>();
    meta->LoadText(Metadata(), "bench.json");
    CacheSnapshot = ObjectFactory().CreateObject<TCacheSnapshot>().release();
    TSnapshotLogon logon;
    logon.UserID = "BENCH";
    logon.TradeDate = QDateTime(QDate(2026, 12, 12), QTime(0, 0));
    logon.StartTime = "1";
    logon.MetaVersion = "20261212000001";
    logon.Version = "1";
    logon.Boards = {"EQBR"};
    CacheSnapshot->SetLogon(logon);
    CacheSnapshot->Init();
    CacheData = ObjectFactory().CreateObject<TCacheData>().release();
    CacheData->SetMeta(meta.get());
    if (!CacheData->Init() || !CacheData->CreateTable("ORDERS", "", "ORDERS") ||
        !CacheData->CreateTable("ORDERS", "", "RAWORDERS") || !CacheData->CreateTable("SECURITIES", "", "SECURITIES")) {
        std::fprintf(stderr, "cache_bench: the cache could not be set up\n");
        return 1;
    }
    const int batch = CacheData->Writer()->BatchLimit;
    const double raw = RawRate(*CacheData, batch);
    const double queued = QueuedRate(*CacheData);
    const double perRow = RawRate(*CacheData, 1, 3000);
    const double secs = SecuritiesSeconds(*CacheData);
    std::printf("cache_bench: %d ORDERS rows of 25 fields, commits per %d rows\n", kRows, batch);
    std::printf("  raw prepared upsert      %9.0f rows/s\n", raw);
    std::printf("  queued record strings    %9.0f rows/s  (%.0f%% of raw; goal 70%%)\n", queued, 100.0 * queued / raw);
    std::printf("  raw, one commit per row  %9.0f rows/s  (for comparison)\n", perRow);
    std::printf("  first load of %d securities: %.2f s (goal under 2 s)\n", kSecurities, secs);
    const TBenchResults results{TBenchArgs(argc, argv)};
    results.Add("queued_pct", 100.0 * queued / raw);
    results.Add("securities_s", secs);
    FreeAndNil(CacheData);
    FreeAndNil(CacheSnapshot);
    FreeAndNil(AppFolders);
    return queued >= 0.7 * raw && secs < 2.0 ? 0 : 2;
}
