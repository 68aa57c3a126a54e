/*
 * Builds a test cache in a real database file from a small JSON metadata text with four tables,
 * and gives tests helpers that write records into those tables, empty them and read rows back.
 * SetUp must run first. It opens the cache, creates each table listed in kTables and registers it
 * in the snapshot under the same alias, so the helpers and the signals find the same table. Each
 * helper maps a table name to its kTables entry and goes through CacheData synchronously.
 */
#include "signal_cache_fixture.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "test_cache.h"

namespace {
const char* kMetadata = R"({"version":"20261212000001",
 "tables":[
  {"name":"BCMESSAGES","fields":[{"name":"FROMUSER","type":"CHAR","size":12},{"name":"URGENCY","type":"CHAR","size":1},
     {"name":"MSGTEXT","type":"CHAR","size":40}]},
  {"name":"NEGDEALS","fields":[{"name":"DEALNO","type":"INTEGER","size":12,"isKey":true},{"name":"SECCODE","type":"CHAR","size":12}]},
  {"name":"REPORTS","fields":[{"name":"REPORTNO","type":"INTEGER","size":12,"isKey":true},{"name":"TRADENO","type":"INTEGER","size":12}]},
  {"name":"USTRADES","fields":[{"name":"TRADENO","type":"INTEGER","size":12,"isKey":true},{"name":"SETTLEDATE","type":"DATE","size":10}]}],
 "transactions":[],"types":[]})";

// Name, parameter string and alias of one cache table. The same triple is used to create,
// register, fill and clear it.
struct TTable {
    const char* name;
    const char* params;
    const char* alias;
};
const TTable kTables[] = {{"BCMESSAGES", "", "BCMSG"},
                          {"NEGDEALS", "RECEIVED", "NEGRECV"},
                          {"REPORTS", "RECEIVED", "REPRECV"},
                          {"USTRADES", "", "USTRD"}};

// Linear lookup by exact name. An unknown name throws, with that name as the message.
const TTable& Table(const char* name) {
    for (const TTable& t : kTables)
        if (qstrcmp(t.name, name) == 0) return t;
    throw std::runtime_error(name);
}

// Joins the pieces of a record with one separator character. Each piece is a two-digit number and
// then the value, numbered in the order the table's fields appear in kMetadata; a message gives 00
// sender, 01 urgency, 02 text.
QString Rec(const QStringList& pieces) { return pieces.join(QChar(127)); }

// Passes the version as both version arguments. ASSERT_TRUE here ends only this helper on failure,
// and the calling test goes on.
void Insert(const char* name, int version, const QString& record) {
    const TTable& t = Table(name);
    ASSERT_TRUE(CacheData->InsertRecordSynch(t.name, t.params, true, true, "test", version, version, record, t.alias));
}
}  // namespace

const QDate TSignalCacheTest::kTradeDate(2026, 12, 12);

void TSignalCacheTest::SetUp() {
    meta = ObjectFactory().CreateObject<TBasicMetaData>();
    meta->LoadText(kMetadata, "meta.json");
    // The recorded messages are printed when the cache fails to open.
    ASSERT_TRUE(OpenTestCache(meta.get())) << messages.Texts().join('\n').toStdString();
    for (const TTable& t : kTables) {
        ASSERT_TRUE(CacheData->CreateTable(t.name, t.params, t.alias));
        // Registering under the same alias the table was created with lets a signal's statement,
        // built from the snapshot, read the rows the helpers write.
        CacheSnapshot->Tables().Register(t.name, t.params, t.alias);
    }
}

void TSignalCacheTest::TearDown() {
    // The cache closes before the metadata it was opened with is freed.
    CloseTestCache();
    meta.reset();
}

QString TSignalCacheTest::Alias(const char* name) const { return Table(name).alias; }

void TSignalCacheTest::Message(int version, const char* fromUser, const char* urgency) {
    Insert("BCMESSAGES", version,
           Rec({QStringLiteral("00") + fromUser, QStringLiteral("01") + urgency,
                QStringLiteral("02message %1").arg(version)}));
}

void TSignalCacheTest::UsTrade(int version, qint64 tradeNo, const QDate& settleDate) {
    Insert("USTRADES", version,
           Rec({QStringLiteral("00%1").arg(tradeNo), QStringLiteral("01") + settleDate.toString(Qt::ISODate)}));
}

void TSignalCacheTest::Negdeal(int version, qint64 dealNo) {
    Insert("NEGDEALS", version, Rec({QStringLiteral("00%1").arg(dealNo), QStringLiteral("01SEC")}));
}

void TSignalCacheTest::Report(int version, qint64 reportNo) {
    Insert("REPORTS", version, Rec({QStringLiteral("00%1").arg(reportNo), QStringLiteral("017000001")}));
}

void TSignalCacheTest::Clear(const char* name) {
    const TTable& t = Table(name);
    ASSERT_TRUE(CacheData->ClearTableSynch(t.name, t.params, t.alias));
}

QStringList TSignalCacheTest::Rows(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params) {
    const TSelectedRows selected = CacheData->Reader()->Select(sql, params);
    QStringList rows;
    for (const QVariantList& row : selected.Rows) {
        QStringList values;
        // Null values print as <null> so they stay apart from empty strings; a row (1, NULL) gives
        // "1|<null>".
        for (const QVariant& v : row) values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        rows << values.join('|');
    }
    return rows;
}
