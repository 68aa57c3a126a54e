// What a crash, a power cut or another machine leaves in the user's files never stands in the way
// of the next log-on, and a log-off never leaves a file that throws the next one's cache away.

#include "app/builder.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/json.h"
#include "data/trade_data.h"
#include "logon_fixture.h"
#include "net/user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using LogonFiles = TLogonTest;

}  // namespace

TEST_F(LogonFiles, ALogOffWithSnapshotSavesPendingNeverWritesAnEmptyHeader) {
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    const QString file = CacheSnapshot->FileName();
    const QString header = TCacheSnapshot::Header(CacheSnapshot->Logon());
    LogOff();
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
        ASSERT_EQ(TCacheSnapshot::Header(CacheSnapshot->Logon()), header) << "the same log-on each round";
        // A version moves just before the log-off: its save is still waiting when the user goes.
        TCacheTableItem* table = CacheSnapshot->Tables().FindTable("ALL_TRADES", "");
        ASSERT_NE(table, nullptr);
        const int64_t stamped = table->Version() + 1;
        table->SetVersion(stamped);
        LogOff();

        const QByteArray text = ReadFileBytes(file);
        ASSERT_TRUE(text.startsWith("{" + header.toUtf8() + ",")) << text.left(300).constData();
        const TJson json = TJson::parse(text.constData(), nullptr, false);
        ASSERT_TRUE(json.is_object());
        int64_t saved = -1;
        for (const TJson& t : json["Tables"])
            if (t["Name"] == "ALL_TRADES") saved = t["Version"].get<int64_t>();
        EXPECT_EQ(saved, stamped) << "the last versions are kept under their log-on";
    }
}
