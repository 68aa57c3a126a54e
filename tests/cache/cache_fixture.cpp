/*
 * Opens a real test cache for each cache test. SetUp loads kCacheMetadata into a fresh
 * TBasicMetaData and opens the cache over it. TearDown closes the cache before it drops the
 * metadata that the cache was given as a raw pointer. Tests read results through Rows, which hands
 * ReadRows to the reader's thread. Drain pushes an empty job through the writer, then runs the
 * main thread's events.
 */
#include "cache_fixture.h"

#include "test_cache.h"

#include "core/app_folders.h"
#include "core/translator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

// Small metadata: keyed and keyless tables, DEALS fields bound to the two COMBO types with
// defaults, and single quotes inside descriptions and defaults.
const char* kCacheMetadata = R"({"version":"20261212000001",
 "tables":[
  {"name":"DEALS","description":"Deals of 'today'","fields":[
     {"name":"DEALNO","type":"INTEGER","size":10,"isKey":true},
     {"name":"DATE","type":"DATE","size":8,"isKey":true},
     {"name":"OPEN","type":"FIXED","size":12,"decimals":2},
     {"name":"VALUE","type":"FLOAT","size":16},
     {"name":"SIDE","type":"CHAR","size":1,"enumType":"TBuySell","defValue":"B"},
     {"name":"NOTE","type":"CHAR","size":20,"defValue":"it's"},
     {"name":"CUR","type":"CHAR","size":3,"enumType":"TCur"},
     {"name":"QTY","type":"INTEGER","size":4},
     {"name":"REMARK","type":"TEXT","size":80}]},
  {"name":"NOKEYS","fields":[{"name":"A","type":"CHAR","size":4},{"name":"B","type":"INTEGER","size":6}]},
  {"name":"ORDERS","fields":[{"name":"ORDERNO","type":"INTEGER","size":12,"isKey":true},
     {"name":"SECCODE","type":"CHAR","size":12},{"name":"PRICE","type":"FIXED","size":12,"decimals":2}]},
  {"name":"TRDACC","fields":[{"name":"TRDACCID","type":"CHAR","size":12,"isKey":true},{"name":"F1","type":"CHAR","size":4},
     {"name":"F2","type":"CHAR","size":4},{"name":"F3","type":"CHAR","size":4},{"name":"F4","type":"CHAR","size":4},
     {"name":"F5","type":"CHAR","size":4},{"name":"F6","type":"CHAR","size":4},{"name":"F7","type":"CHAR","size":4},
     {"name":"F8","type":"CHAR","size":4},{"name":"CURRENCYID","type":"CHAR","size":4}]},
  {"name":"TRDACC_CLIENTCODE","fields":[{"name":"CLIENTCODE","type":"CHAR","size":12,"isKey":true},
     {"name":"ACCOUNT","type":"CHAR","size":12,"isKey":true},{"name":"CURRENCYID","type":"CHAR","size":4}]},
  {"name":"POSITIONS","fields":[{"name":"ID","type":"INTEGER","size":9,"isKey":true},{"name":"CURRENCY","type":"CHAR","size":3},
     {"name":"X","type":"CHAR","size":4},{"name":"ACCOUNT","type":"CHAR","size":12}]},
  {"name":"SECURITIES","fields":[{"name":"SECBOARD","type":"CHAR","size":4,"isKey":true},{"name":"SECCODE","type":"CHAR","size":12,"isKey":true},
     {"name":"SECNAME","type":"CHAR","size":30},{"name":"OPEN","type":"FIXED","size":12,"decimals":2},
     {"name":"COUPONVALUE","type":"FIXED","size":12,"decimals":2},{"name":"CURRENCYID","type":"CHAR","size":4}]}],
 "transactions":[],
 "types":[{"name":"TBuySell","kind":"COMBO","size":1,"description":"Buy or 'sell'","consts":[
     {"name":"Buy","value":"B","caption":"Покупка"},{"name":"Sell","value":"S","caption":"Продажа"}]},
   {"name":"TCur","kind":"COMBO","size":3,"consts":[{"name":"Hryvnia","value":"UA","caption":"UA"}]}]})";

// The metadata must be loaded before the cache opens on it. On failure, the recorded messages are
// joined into the assertion text so the reason for the refused open shows.
void TCacheTest::SetUp() {
    meta = ObjectFactory().CreateObject<TBasicMetaData>();
    meta->LoadText(kCacheMetadata, "meta.json");
    ASSERT_TRUE(OpenTestCache(meta.get())) << messages.Texts().join('\n').toStdString();
}

// Closing the cache first matters: the cache holds meta.get(), so resetting meta earlier would
// leave it pointing at freed metadata.
void TCacheTest::TearDown() {
    CloseTestCache();
    meta.reset();
}

void TCacheTest::Drain() {
    // Everything queued before is written once a job behind it has run; the stamps then wait
    // for the main thread's event loop.
    CacheData->Writer()->Run([] {});
    // Processes pending events for at most 50 ms, enough for the stamps queued by the writer to
    // reach the main thread.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QStringList TCacheTest::Rows(const QString& sql) {
    QStringList rows;
    // ReadRows may only run on the reader's thread, so it is passed to the reader as a job that
    // fills rows by reference.
    CacheData->Reader()->Run([&] { rows = ReadRows(sql); });
    return rows;
}

QStringList TCacheTest::ReadRows(const QString& sql) {
    // The data set is added to the reader's own collection and removed again after the loop, so
    // repeated Rows calls leave none behind.
    TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
    ds->SetSQL(sql);
    ds->Open();
    QStringList rows;
    while (ds->Next()) {
        QStringList values;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const QVariant v = ds->Value(i);
            // NULL becomes "<null>" so it differs from an empty string, e.g. values 1, NULL, "B"
            // give "1|<null>|B".
            values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << values.join('|');
    }
    ds->Close();
    CacheData->Reader()->DataSets().Remove(ds);
    return rows;
}
