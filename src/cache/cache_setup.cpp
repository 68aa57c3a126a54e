#include "cache/cache_setup.h"

#include "cache/cache_data.h"
#include "core/log.h"

namespace {

void CreateCacheData(const TCacheOpenOptions& options) {
    CacheData = ObjectFactory().CreateObject<TCacheData>().release();
    if (options.Meta) CacheData->SetMeta(options.Meta);
}

}  // namespace

bool OpenCache(const TCacheOpenOptions& options) {
    CacheSnapshot = ObjectFactory().CreateObject<TCacheSnapshot>().release();
    if (options.Logon) CacheSnapshot->SetLogon(*options.Logon);
    CacheSnapshot->InitFileNames();
    if (options.NoCache) CacheSnapshot->Delete();
    CreateCacheData(options);
    if (options.NoCache) CacheData->Drop();
    bool current = false;
    try {
        current = CacheSnapshot->CheckVersionData();
    } catch (const std::exception&) {
        current = false;  // logged by the check
    }
    if (!current) {
        CacheSnapshot->Delete();
        CacheData->Drop();
    }
    if (!CacheData->Init()) return false;
    if (CacheSnapshot->Init()) return true;
    if (!CacheSnapshot->BodyCorrupt()) return false;
    // The registry no longer describes the file: both go, and the cache starts afresh.
    Log(QStringLiteral("CacheSnapshot: the snapshot could not be read; the cache is built anew."), llWarning);
    FreeAndNil(CacheData);
    CreateCacheData(options);
    CacheData->Drop();
    CacheSnapshot->Delete();
    return CacheData->Init() && CacheSnapshot->Init();
}

void CloseCache() {
    FreeAndNil(CacheData);
    FreeAndNil(CacheSnapshot);
}
