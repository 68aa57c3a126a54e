/*
 * Sets up a logged-on terminal whose cache tables tests can fill, and builds test inputs. Exec
 * hands SQL to the cache reader's thread. There ExecOnReader takes a query item from the reader's
 * pool, binds the values and commits, or rolls back on failure. Either way it returns the item to
 * the pool. MakeSet and EnterOrder build a filled parameter set and a simulated order. CacheAlias
 * turns a server table name into its cache table's SQL name through the cache snapshot.
 */
#include "table_fixture.h"

#include "tables/param_sets.h"

#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "ravosim/exchange.h"

void TTablesTest::SetUp() {
    TLogonTest::SetUp();
    // A failed logon stops the test and prints every collected message. Clearing them afterwards
    // lets tests expect an empty message list as a sign of success.
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    messages.Messages.clear();
}

void TTablesTest::Exec(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values) {
    CacheData->Reader()->Run([&] { ExecOnReader(sql, values); });
}

void TTablesTest::ExecOnReader(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values) {
    TQueryItem* q = CacheData->Reader()->Queries().Add();
    TCacheConnection& db = q->Transaction();
    try {
        // A transaction is started only when the query's connection has none open.
        if (!db.InTransaction()) db.StartTransaction();
        q->SetSQL(sql);
        for (const auto& [name, value] : values) q->SetParam(name, value);
        q->Execute();
        db.Commit();
    } catch (...) {
        // On any exception the work is rolled back and the query item is given back before
        // rethrowing, so a failed statement leaves no open transaction and no item taken from the
        // pool.
        if (db.InTransaction()) db.Rollback();
        CacheData->Reader()->Queries().Remove(q);
        throw;
    }
    CacheData->Reader()->Queries().Remove(q);
}

void TTablesTest::Exec(const QString& sql, std::initializer_list<QVariant> values) {
    std::vector<std::pair<QString, QVariant>> named;
    // Names follow position: the size is read before the new entry is added, so the first value
    // binds as :P1 and the third as :P3.
    for (const QVariant& v : values) named.emplace_back(QStringLiteral("P%1").arg(named.size() + 1), v);
    Exec(sql, named);
}

std::unique_ptr<TBaseParamSet> MakeSet(TParamSetKind kind,
                                       std::initializer_list<std::pair<const char*, QVariant>> values) {
    auto set = NewParamSet(kind);
    set->Init();
    for (const auto& [name, value] : values) set->FindField(QString::fromLatin1(name))->SetAsVariant(value);
    return set;
}

int64_t EnterOrder(ravo::sim::Server& server, const char* user, char side, int64_t price, int64_t quantity) {
    ravo::sim::OrderEntry order;
    order.firm = "FIRM01";
    order.user = user;
    order.account = "T010001";
    order.board = "EQBR";
    order.security = "PLAG";
    order.side = side;
    order.price = price;
    order.quantity = quantity;
    return server.exchange().enterOrder(order);
}

QString TTablesTest::CacheAlias(const QString& name, const QString& params) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, params);
    // Empty when the snapshot has no table for that name and those params.
    return t ? t->Alias() : QString();
}
