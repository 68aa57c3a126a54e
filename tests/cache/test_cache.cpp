/*
 * Builds the globals a logged-on cache rests on, in order: the folders for user TRADER1 are
 * created first, then the translator, then a snapshot given a fixed logon, and last the cache data
 * over the given meta. The answer is CacheData->Init's. CloseTestCache frees the four in reverse
 * order.
 */
#include "test_cache.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/translator.h"

bool OpenTestCache(TBasicMetaData* meta, const QString& metaVersion) {
    AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
    AppFolders->SetUser(QStringLiteral("TRADER1"));
    AppFolders->CreateFolders();
    Translator = ObjectFactory().CreateObject<TTranslator>().release();
    CacheSnapshot = ObjectFactory().CreateObject<TCacheSnapshot>().release();
    TSnapshotLogon logon;
    logon.UserID = QStringLiteral("TRADER1");
    logon.TradeDate = QDateTime(QDate(2026, 12, 12), QTime(0, 0));
    logon.StartTime = QStringLiteral("09:00:00");
    logon.MetaVersion = metaVersion;
    logon.Version = QStringLiteral("1.0.0.1");
    logon.Boards = {QStringLiteral("EQBR")};
    CacheSnapshot->SetLogon(logon);
    CacheSnapshot->Init();
    CacheData = ObjectFactory().CreateObject<TCacheData>().release();
    CacheData->SetMeta(meta);
    return CacheData->Init();
}

void CloseTestCache() {
    FreeAndNil(CacheData);
    FreeAndNil(CacheSnapshot);
    FreeAndNil(Translator);
    FreeAndNil(AppFolders);
}
