// The user manual: where it is looked for, and a missing one reported rather than crashing.

#include "shell/help_provider.h"

#include "support/message_recorder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(HelpProviderTest, MissingManualIsReportedNotOpened) {
    QTemporaryDir folder;
    TMessageRecorder messages;
    THelpProvider help(folder.path());
    EXPECT_EQ(help.HelpFileName(), folder.path() + QStringLiteral("/RavoQuillet.pdf"));
    EXPECT_FALSE(help.HelpExists());
    EXPECT_FALSE(THelpProvider::SupportAvailable());

    EXPECT_FALSE(help.ShowHelp());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("The file \"%1\" was not found.").arg(help.HelpFileName()));

    // A folder that is not there is named as the fault.
    const QString gone = folder.path() + QStringLiteral("/gone");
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
    EXPECT_FALSE(THelpProvider(QString()).HelpExists());
}
