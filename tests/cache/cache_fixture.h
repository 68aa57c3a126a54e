#pragma once

// A logged-on user's cache on a real database file, over a small metadata.

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "meta/metadata.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

// The metadata of the cache tests: tables with reserved names, keys, the completion rules' tables.
extern const char* kCacheMetadata;

class TCacheTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows of a select on the reader's connection, each as "v1|v2|..." (NULL as "<null>").
    QStringList Rows(const QString& sql);
    // Runs the main thread's loop until the writer has written everything queued.
    void Drain();
    // Reader's thread only.
    static QStringList ReadRows(const QString& sql);

    TTempHome home;
    TMessageRecorder messages;
    std::unique_ptr<TBasicMetaData> meta;
};
