#include "table_fixture.h"

#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"

void TTablesTest::SetUp() {
    TLogonTest::SetUp();
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    messages.Messages.clear();
}

void TTablesTest::Exec(const QString& sql, std::initializer_list<QVariant> values) {
    TQueryItem* q = CacheData->Reader()->Queries().Add();
    TCacheConnection& db = q->Transaction();
    if (!db.InTransaction()) db.StartTransaction();
    q->SetSQL(sql);
    int i = 1;
    for (const QVariant& v : values) q->SetParam(QStringLiteral("P%1").arg(i++), v);
    q->Execute();
    db.Commit();
    CacheData->Reader()->Queries().Remove(q);
}

QString TTablesTest::CacheAlias(const QString& name, const QString& params) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, params);
    return t ? t->Alias() : QString();
}
