/*
 * Tests TTableSignals, the seen-key file: one list of keys per known signal name, saved with a
 * trade date and read back. Keys keep the order they were added, a key is held once, and an
 * unknown list name throws. Each damaged file in the cases is logged once and read as empty. Each
 * test logs to its own file, opened in SetUp and closed in TearDown.
 */
#include "signals/table_signals.h"

#include "core/log.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {
const QDate kToday(2026, 12, 14);

class TableSignals : public ::testing::Test {
protected:
    void SetUp() override { SetLogFileName(home.Path() + QStringLiteral("/test.log")); }
    void TearDown() override { CloseLog(); }
    QString FileName() const { return home.Path() + QStringLiteral("/signals.json"); }
    TTempHome home;
    TMessageRecorder messages;
};

std::vector<qint64> Keys(const TTableSignals& file, const char* name) { return file.List(name).Keys(); }
}  // namespace

TEST_F(TableSignals, SavedListsComeBackInOrderUnderTheDay) {
    TTableSignals file(FileName());
    // With no file there is no saved date to match.
    EXPECT_FALSE(file.BelongsToday(kToday)) << "no file";
    file.List("BCMessages").Add(30);
    file.List("BCMessages").Add(10);
    EXPECT_FALSE(file.List("BCMessages").Add(30)) << "a key is held once";
    file.List("USTrades").Add(7000001);
    file.Save(kToday);

    const QByteArray bytes = ReadFileBytes(FileName());
    // The trade date comes near the start of the file, in ISO form.
    EXPECT_TRUE(bytes.left(30).contains("\"TradeDate\":\"2026-12-14\"")) << bytes.toStdString();
    // Readable and writable by the owner only.
    EXPECT_EQ(FileMode(FileName()), 0600u);
    EXPECT_TRUE(file.BelongsToday(kToday));
    EXPECT_FALSE(file.BelongsToday(kToday.addDays(-1)));

    TTableSignals again(FileName());
    again.Load();
    // Keys come back in the order they were added, 30 before 10, and the duplicate 30 appears
    // once.
    EXPECT_EQ(Keys(again, "BCMessages"), (std::vector<qint64>{30, 10}));
    EXPECT_EQ(Keys(again, "USTrades"), (std::vector<qint64>{7000001}));
    EXPECT_TRUE(Keys(again, "ReceivedReports").empty());
    EXPECT_TRUE(again.List("BCMessages").Contains(10));
    EXPECT_THROW(again.List("Other"), std::exception);

    // Delete removes the file and also empties the lists in memory.
    again.Delete();
    EXPECT_FALSE(QFile::exists(FileName()));
    EXPECT_TRUE(Keys(again, "BCMessages").empty());
}

TEST_F(TableSignals, DamagedFileIsLoggedAndReadAsEmpty) {
    // Each text is wrong in a different way: cut short, not an object, no signals, a list that is
    // an object, a string key beside an otherwise good list, and empty.
    const char* cases[] = {
        "{\"TradeDate\":\"2026-12-14\",\"signals\":{\"bcMessages\":[{\"Id\":1}",  // cut short
        "[1,2]",
        "{\"TradeDate\":\"2026-12-14\"}",
        "{\"TradeDate\":\"2026-12-14\",\"signals\":{\"bcMessages\":{\"Id\":1}}}",
        "{\"TradeDate\":\"2026-12-14\",\"signals\":{\"usTrades\":[{\"Id\":1}],\"bcMessages\":[{\"Id\":\"x\"}]}}",
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        WriteFileBytes(FileName(), text);
        const int errors = LoggedErrors();
        TTableSignals file(FileName());
        // A key added before Load must be gone after it, so a damaged file leaves nothing behind,
        // not even what memory held.
        file.List("USTrades").Add(5);
        file.Load();
        EXPECT_EQ(LoggedErrors(), errors + 1);
        EXPECT_TRUE(Keys(file, "USTrades").empty()) << "nothing of a damaged file is kept";
        EXPECT_TRUE(Keys(file, "BCMessages").empty());
        file.List("BCMessages").Add(2);
        // Saving over the damaged text writes a good file, so the reload below logs no new error.
        file.Save(kToday);
        TTableSignals saved(FileName());
        saved.Load();
        EXPECT_EQ(LoggedErrors(), errors + 1) << "the next save replaced it";
        EXPECT_EQ(Keys(saved, "BCMessages"), (std::vector<qint64>{2}));
    }
    EXPECT_TRUE(messages.Messages.empty()) << "no box for a damaged file";
    // The log is closed before it is read back.
    CloseLog();
    EXPECT_TRUE(ReadFileBytes(home.Path() + QStringLiteral("/test.log")).contains("TTableSignals.Load error"));
}
