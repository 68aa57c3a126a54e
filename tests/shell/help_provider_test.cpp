// The user manual: where it is looked for, and a missing one reported rather than crashing.

#include "shell/help_provider.h"

#include "support/message_recorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

TEST(HelpProviderTest, MissingManualIsReportedNotOpened) {
    QTemporaryDir folder;
    TMessageRecorder messages;
    // The manual's name is the given folder plus "/RavoQuillet.pdf". The temporary folder starts
    // empty, so nothing exists yet.
    THelpProvider help(folder.path());
    EXPECT_EQ(help.HelpFileName(), folder.path() + QStringLiteral("/RavoQuillet.pdf"));
    EXPECT_FALSE(help.HelpExists());
    EXPECT_FALSE(THelpProvider::SupportAvailable());

    // Without the file, ShowHelp returns false and reports one Error naming the file.
    EXPECT_FALSE(help.ShowHelp());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("The file \"%1\" was not found.").arg(help.HelpFileName()));

    // A folder that is not there is named as the fault.
    const QString gone = folder.path() + QStringLiteral("/gone");
    // Asked to open a file in a folder that does not exist, OpenFile returns false and reports the
    // path as invalid.
    EXPECT_FALSE(help.OpenFile(QStringLiteral("manual.pdf"), QString(), true, gone));
    ASSERT_EQ(messages.Messages.size(), 2u);
    EXPECT_EQ(messages.Messages[1].Text, QStringLiteral("The path \"%1\" is invalid.").arg(gone));
}

TEST(HelpProviderTest, ManualBesideTheProgramExists) {
    QTemporaryDir folder;
    THelpProvider help(folder.path());
    QFile manual(help.HelpFileName());
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    EXPECT_TRUE(help.HelpExists());
    // With an empty folder, no manual is found.
    EXPECT_FALSE(THelpProvider(QString()).HelpExists());
}

// Installed, the program lies in <prefix>/bin and the manual in <prefix>/share/ravoquillet.
TEST(HelpProviderTest, ManualBesideTheProgramComesBeforeTheSharedOne) {
    struct Case {
        const char* name;
        bool beside, shared;
        bool sharedChosen;
    };
    // The shared manual is chosen only when it exists and none exists beside the program. With
    // both present, the one beside wins; with neither, the one beside is named.
    const Case cases[] = {
        {"beside only", true, false, false},
        {"shared only", false, true, true},
        {"both", true, true, false},
        {"neither: the one beside is named", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh prefix, so files from earlier cases do not carry over.
        QTemporaryDir prefix;
        const QString bin = prefix.path() + QStringLiteral("/bin");
        const QString share = prefix.path() + QStringLiteral("/share/ravoquillet");
        ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(share));
        const auto put = [](const QString& folder) {
            QFile manual(folder + QStringLiteral("/RavoQuillet.pdf"));
            // Opening for writing creates an empty file, and the QFile closes when it goes out of
            // scope.
            return manual.open(QIODevice::WriteOnly);
        };
        if (c.beside) {
            ASSERT_TRUE(put(bin));
        }
        if (c.shared) {
            ASSERT_TRUE(put(share));
        }
        // Only bin is given; the shared manual is expected at prefix/share/ravoquillet, beside
        // bin.
        const THelpProvider help(bin);
        EXPECT_EQ(help.HelpFileName(), (c.sharedChosen ? share : bin) + QStringLiteral("/RavoQuillet.pdf"));
        EXPECT_EQ(help.HelpExists(), c.beside || c.shared);
    }
}
