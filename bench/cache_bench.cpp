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
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <thread>

namespace {

// Rows written by each ORDERS run; the two-table run splits them, half per table, and the
// one-commit-per-row run uses 3000 instead.
constexpr int kRows = 100000;
constexpr int kSecurities = 10000;
// Separator between the pieces of a record string: OrderRecord joins with it and RawRateOn splits
// on it.
const QChar D(127);

// SECURITIES column names; Metadata and SecuritiesSeconds use the first 69, and the first two of
// these become the key.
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
    // ORDERNO is the key; F1 to F24 take their type from i % 5 (0 and 3 CHAR, 1 and 4 INTEGER, 2
    // FIXED), e.g. F7 is FIXED, all of size 12 with two decimals.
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
    // The version text here is the same one main gives the snapshot's log-on as MetaVersion.
    return R"({"version":"20261212000001","tables":[)" + orders + "," + secs + R"(],"transactions":[],"types":[]})";
}

// Piece 0 is "00" plus the row, and piece i is i in two digits plus a value of the kind Typed
// expects: e.g. row 5, variant 1 gives "005", "016", "025.1" and "03S1" for pieces 0 to 3.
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

// How a raw run writes: the statement, and whether values go to the driver typed or as the
// record's texts.
struct TRawWay {
    // Alias of the target table.
    const char* table;
    // True for UPDATE OR INSERT matching ORDERNO, false for a plain INSERT.
    bool upsert;
    // True to bind integers and doubles through Typed, false to bind every value as text.
    bool typed;
};

double RawRateOn(TCacheConnection& db, const TRawWay& way, int batch, int rowCount);

double RawRate(TCacheData& cache, const TRawWay& way, int batch, int rowCount = kRows) {
    // On the writer's thread, where its connection belongs.
    double rate = 0;
    // rate is captured by reference and read as soon as Run returns.
    cache.Writer()->Run([&] { rate = RawRateOn(cache.Writer()->Connection(), way, batch, rowCount); });
    return rate;
}

// Two tables written at once, each on its own connection and thread (the writer's and the
// reader's): rows per second of both together.
double RawRateOnTwo(TCacheData& cache, const TRawWay& a, const TRawWay& b, int batch) {
    QElapsedTimer timer;
    timer.start();
    std::thread other(
        [&] { cache.Reader()->Run([&] { RawRateOn(cache.Reader()->Connection(), b, batch, kRows / 2); }); });
    cache.Writer()->Run([&] { RawRateOn(cache.Writer()->Connection(), a, batch, kRows / 2); });
    other.join();
    // Taking the max with 1 keeps an elapsed time of 0 ms from dividing by zero.
    return kRows * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

// A piece's value as the column takes it: INTEGER columns as numbers, FIXED as doubles.
QVariant Typed(int column, const QString& text) {
    // Column 0 (ORDERNO) and columns with i % 5 of 1 or 4 are INTEGER in Metadata, 2 is FIXED, and
    // 0 and 3 stay text.
    if (column == 0 || column % 5 == 1 || column % 5 == 4) return text.toLongLong();
    if (column % 5 == 2) return text.toDouble();
    return text;
}

double RawRateOn(TCacheConnection& db, const TRawWay& way, int batch, int rowCount) {
    QStringList columns, marks;
    columns << "ORDERNO";
    for (int i = 1; i < 25; ++i) columns << QStringLiteral("F%1").arg(i);
    // 26 columns in all: ORDERNO, F1 to F24 and VER, which gets the row index.
    columns << "VER";
    for (int i = 0; i < columns.size(); ++i) marks << "?";
    const QString sql =
        way.upsert
            ? QStringLiteral("UPDATE OR INSERT INTO %1 (%2) VALUES (%3) MATCHING (ORDERNO)")
                  .arg(way.table, columns.join(", "), marks.join(", "))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(way.table, columns.join(", "), marks.join(", "));
    // Every row's values are built before the timer starts, so only binding, execution and commits
    // are timed.
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(static_cast<size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row) {
        const QStringList pieces = OrderRecord(row, 1).split(D);
        std::vector<QVariant> values;
        for (int i = 0; i < 25; ++i) {
            // mid(2) drops each piece's two-digit prefix, e.g. "025.1" becomes "5.1" and "005"
            // becomes "5".
            const QString text = pieces[i].mid(2);
            values.push_back(way.typed ? Typed(i, text) : QVariant(text));
        }
        values.push_back(row);
        rows.push_back(std::move(values));
    }
    QElapsedTimer timer;
    timer.start();
    // One transaction and one freshly prepared statement per batch, and the last batch may be
    // short: 100,000 rows at a batch of 256 make 391 transactions, the last of 160 rows.
    for (int start = 0; start < rowCount; start += batch) {
        db.StartTransaction();
        QSqlQuery q(db.Database());
        q.prepare(sql);
        for (int row = start; row < std::min(rowCount, start + batch); ++row) {
            const std::vector<QVariant>& values = rows[static_cast<size_t>(row)];
            for (int i = 0; i < 26; ++i) q.bindValue(i, values[static_cast<size_t>(i)]);
            // A failed row is reported but still counted in the rate.
            if (!q.exec()) std::fprintf(stderr, "cache_bench: %s\n", qPrintable(q.lastError().text()));
        }
        db.Commit();
    }
    return rowCount * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

// The first load of a table the way the initial load writes it: record strings made into
// statements on this thread, written on the writer's in one transaction.
double FirstLoadRate(TCacheData& cache, const QString& alias) {
    QStringList records;
    for (int row = 0; row < kRows; ++row) records << OrderRecord(row, 3);
    QElapsedTimer timer;
    timer.start();
    // The emptiness check and the bulk setup fall inside the timed span; BulkIntoEmpty is called
    // only when the table starts empty.
    const bool empty = cache.TableIsEmpty(alias);
    cache.BeginBulk();
    if (empty) cache.BulkIntoEmpty(alias);
    for (int row = 0; row < kRows; ++row)
        cache.InsertRecordSynch("ORDERS", "", true, row == kRows - 1, "bench", row + 1, kRows, records[row], alias);
    const bool ok = cache.EndBulk();
    const qint64 ms = timer.elapsed();
    if (!ok) std::fprintf(stderr, "cache_bench: the first load failed\n");
    // A failed EndBulk reports 0 rather than a rate.
    return ok ? kRows * 1000.0 / std::max<qint64>(1, ms) : 0;
}

double QueuedRate(TCacheData& cache) {
    // The record strings as a refresh answer brings them.
    QStringList records;
    // Variant 2 gives these strings values apart from the raw runs' variant 1 and the first load's
    // variant 3.
    for (int row = 0; row < kRows; ++row) records << OrderRecord(row, 2);
    QElapsedTimer timer;
    timer.start();
    // A refresh thread pushes; the writer's thread writes.
    std::thread producer([&cache, &records] {
        for (int row = 0; row < kRows; ++row) {
            cache.InsertRecord("ORDERS", "", row == kRows - 1, "bench", row + 1, kRows, records[row], "ORDERS");
        }
    });
    // The main thread processes events, up to 50 ms at a time, until the ORDERS table's snapshot
    // version equals kRows, then joins the producer.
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
        // Each piece is the column in two digits, then V, the record index, C and the column
        // again, e.g. record 7, column 3 gives "03V7C3".
        for (int c = 0; c < 69; ++c) pieces << QStringLiteral("%1V%2C%3").arg(c, 2, 10, QLatin1Char('0')).arg(i).arg(c);
        // The first record and the last are flagged, and records are numbered from 1.
        cache.InsertSecurityRecordSynch(pieces.join(D), 3, i == kSecurities - 1, i == 0, "bench", i + 1);
    }
    // Elapsed milliseconds turned into seconds for the under-2 s goal.
    return timer.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    QTemporaryDir home;
    // Both the data and the cache folders point at the same temporary folder.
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
    bool ready = CacheData->Init();
    // The && stops creating tables after the first failure; ORDERS gets the queued writes, LOADED
    // the first load, and the RAW aliases the raw runs.
    for (const char* alias : {"ORDERS", "RAWORDERS", "RAWINSERT", "RAWTYPED", "RAWNOIDX", "LOADED", "RAWA", "RAWB"})
        ready = ready && CacheData->CreateTable("ORDERS", "", alias);
    if (!ready || !CacheData->CreateTable("SECURITIES", "", "SECURITIES")) {
        std::fprintf(stderr, "cache_bench: the cache could not be set up\n");
        return 1;
    }
    // Drops the index of RAWNOIDX on the writer's thread, in its own committed transaction, so
    // that run measures inserts without it.
    CacheData->Writer()->Run([] {
        TQueryItem& q = CacheData->Writer()->SyncQuery();
        TTransactionScope transaction(q.Transaction());
        q.SetSQL("DROP INDEX IV_RAWNOIDX");
        q.Execute();
        transaction.Commit();
    });
    // The raw runs commit every BatchLimit rows, the figure printed as the commit size.
    const int batch = CacheData->Writer()->BatchLimit;
    const double raw = RawRate(*CacheData, {"RAWORDERS", true, false}, batch);
    const double insert = RawRate(*CacheData, {"RAWINSERT", false, false}, batch);
    const double typed = RawRate(*CacheData, {"RAWTYPED", false, true}, batch);
    const double noIndex = RawRate(*CacheData, {"RAWNOIDX", false, false}, batch);
    const double two = RawRateOnTwo(*CacheData, {"RAWA", false, false}, {"RAWB", false, false}, batch);
    const double queued = QueuedRate(*CacheData);
    const double load = FirstLoadRate(*CacheData, "LOADED");
    // RAWORDERS already holds rows 0 to 2999 from the first run, so these 3000 one-row
    // transactions update rows that exist.
    const double perRow = RawRate(*CacheData, {"RAWORDERS", true, false}, 1, 3000);
    const double secs = SecuritiesSeconds(*CacheData);
    std::printf("cache_bench: %d ORDERS rows of 25 fields, commits per %d rows\n", kRows, batch);
    std::printf("  raw prepared upsert               %9.0f rows/s\n", raw);
    std::printf("  raw prepared insert, empty table  %9.0f rows/s  (the raw write limit)\n", insert);
    std::printf("    the same, values typed          %9.0f rows/s\n", typed);
    std::printf("    the same, no version index      %9.0f rows/s\n", noIndex);
    std::printf("    two tables at once, two threads %9.0f rows/s\n", two);
    // E.g. raw 50,000 and queued 40,000 rows/s print 80%.
    std::printf("  queued record strings             %9.0f rows/s  (%.0f%% of the raw upsert; goal 70%%)\n", queued,
                100.0 * queued / raw);
    std::printf("  a first load, one transaction     %9.0f rows/s  (%.0f%% of the raw write limit)\n", load,
                100.0 * load / insert);
    std::printf("  raw, one commit per row           %9.0f rows/s  (for comparison)\n", perRow);
    std::printf("  first load of %d securities: %.2f s (goal under 2 s)\n", kSecurities, secs);
    // The results file is taken from the command line only here, after all runs.
    const TBenchResults results{TBenchArgs(argc, argv)};
    results.Add("queued_pct", 100.0 * queued / raw);
    results.Add("raw_insert_rows_s", insert);
    results.Add("first_load_rows_s", load);
    results.Add("securities_s", secs);
    FreeAndNil(CacheData);
    FreeAndNil(CacheSnapshot);
    FreeAndNil(AppFolders);
    // Exit 0 needs queued writes at 70% of the raw upsert or more and the securities load under 2
    // s; otherwise 2.
    return queued >= 0.7 * raw && secs < 2.0 ? 0 : 2;
}
