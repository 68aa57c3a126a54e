#pragma once

// What the benchmarks read from the cache directly, on its reader's thread.

#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"

#include <QString>

// The rows the cache holds of a server table without parameters; 0 when it has none.
inline qint64 CountRows(const QString& server) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(server, "");
    if (!t) return 0;
    qint64 n = 0;
    CacheData->Reader()->Run([&] {
        TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
        ds->SetSQL(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t->Alias()));
        ds->Open();
        n = ds->Next() ? ds->Value(0).toLongLong() : 0;
        ds->Close();
        if (ds->Transaction().InTransaction()) ds->Transaction().Commit();
        CacheData->Reader()->DataSets().Remove(ds);
    });
    return n;
}
