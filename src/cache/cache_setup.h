#pragma once

// The cache of a log-on: reused whole when its snapshot belongs to the same
// log-on, otherwise deleted whole and built anew.

#include "cache/cache_snapshot.h"

class TBasicMetaData;

struct TCacheOpenOptions {
    bool NoCache = false;                   // the user asked not to load cached tables
    const TSnapshotLogon* Logon = nullptr;  // the user record's log-on when null
    TBasicMetaData* Meta = nullptr;         // the global metadata when null
};

// Creates CacheSnapshot and CacheData and opens them; false after a failure (already shown).
bool OpenCache(const TCacheOpenOptions& options);
// Frees CacheData, then CacheSnapshot.
void CloseCache();
