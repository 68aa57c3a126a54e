#pragma once

// A user's cache on a real database file with the tables the signals watch: BCMESSAGES
// (no key), NEGDEALS|RECEIVED, REPORTS|RECEIVED and USTRADES, under their own aliases.

#include "core/translator.h"
#include "meta/metadata.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <memory>

class TSignalCacheTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A message (sender "null" for none; urgency "U" or " ") with its record and table version.
    void Message(int version, const char* fromUser, const char* urgency = " ");
    // An unsettled trade settling on that date.
    void UsTrade(int version, qint64 tradeNo, const QDate& settleDate);
    void Negdeal(int version, qint64 dealNo);
    void Report(int version, qint64 reportNo);
    // Empties a cache table as a resent table does.
    void Clear(const char* name);
    // Rows of a select on the reader's connection, each as "v1|v2|..." (NULL as "<null>").
    QStringList Rows(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {});
    QString Alias(const char* name) const;

    static const QDate kTradeDate;
    TTempHome home;
    TMessageRecorder messages;
    std::unique_ptr<TBasicMetaData> meta;
};
