#pragma once

// A logged-on user's cache on a real database file, for tests: the folders, the translator,
// the snapshot and the cache of user TRADER1 in the current (temporary) home.

#include <QString>

class TBasicMetaData;

// Opens the globals over `meta`; false (with the messages shown) when the cache could not open.
bool OpenTestCache(TBasicMetaData* meta, const QString& metaVersion = QStringLiteral("20261212000001"));
// Frees what OpenTestCache made, in reverse.
void CloseTestCache();
