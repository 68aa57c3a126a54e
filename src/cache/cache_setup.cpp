#include "cache/cache_setup.h"

#include "cache/cache_data.h"
#include "cache/firebird_file.h"
#include "core/atomic_file.h"
#include "core/format.h"
#include "core/log.h"

#include <QFile>

namespace {

void CreateCacheData(const TCacheOpenOptions& options) {
    CacheData = ObjectFactory().CreateObject<TCacheData>().release();
    if (options.Meta) CacheData->SetMeta(options.Meta);
}

// The cache is a copy of the server's data: a file whose own bytes are wrong (zeroed, cut short,
// not a database) is moved aside for a look and the cache starts afresh. True when it was.
bool SetAsideDamagedFile(const QString& fileName) {
    if (fileName.isEmpty() || !QFile::exists(fileName)) return false;
    const TDatabaseCheck check = CheckDatabaseFile(fileName);
    if (check.Ok || !check.Damaged) return false;  // anything else is for the open to report
    try {
        MoveAside(fileName, Format(QStringLiteral("CacheData: the cache data file can not be used (%s); the cache "
                                                  "is built anew."),
                                   {check.Message}));
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("CacheData.Init error"), e);
        return false;
    }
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
    // The registry of a database that is gone describes nothing: every table loads afresh.
    if (SetAsideDamagedFile(CacheData->FileName())) CacheSnapshot->Delete();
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
