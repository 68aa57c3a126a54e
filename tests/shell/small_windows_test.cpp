// The splash, the about window and the connection information.

#include "shell/about_dialog.h"
#include "shell/server_info_dialog.h"
#include "shell/splash_form.h"
#include "shell/version_data.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>

// A second ShowSplash keeps the same instance, and a second HideSplash, with no splash left, must
// pass quietly.
TEST(SmallWindowsTest, SplashShowsOnceAndGoes) {
    ShowSplash();
    TfrmSplash* first = Splash();
    ASSERT_NE(first, nullptr);
    ShowSplash();
    EXPECT_EQ(Splash(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(427, 285));
    // The picture is drawn, inside a black frame.
    const QImage image = first->grab().toImage();
    // (426, 284) is the last pixel of the 427 × 285 grab, and (213, 142) is its middle by integer
    // halving: both corners are frame, the middle is picture.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(426, 284), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(213, 142), QColor(Qt::black));
    HideSplash();
    EXPECT_EQ(Splash(), nullptr);
    HideSplash();
}

TEST(SmallWindowsTest, AboutShowsTheLanguagesVersionTextsAndTheUser) {
    struct TCase {
        int Language;
        const char* Login;
        const char* Description;
    };
    // Cases 0 and 2 are languages with texts; 7 has no table, so its description and version lines
    // come out empty.
    const TCase cases[] = {
        {0, "TRADER1", "RAVO Quillet trading terminal"},
        {2, "", "Торговельний термінал RAVO Quillet"},
        {7, "", ""},  // a language without a table leaves the lines empty
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Language);
        TdlgAbout about(c.Language, QString::fromLatin1(c.Login));
        about.show();
        const QStringList lines = about.findChild<QLabel*>(QStringLiteral("AppName"))->text().split(QLatin1Char('\n'));
        // The AppName label holds four lines: the description first, then the file version.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QString::fromUtf8(c.Description));
        EXPECT_EQ(lines[1], ReadVersionData(c.Language).FileVersion);
        // An empty login hides both user labels.
        const bool user = *c.Login != 0;
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("UserId"))->isVisible(), user);
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("RegisteredUser"))->isVisible(), user);
        auto* support = about.findChild<QPushButton*>(QStringLiteral("Support"));
        EXPECT_FALSE(support->isVisible());
        EXPECT_FALSE(support->isEnabled());
    }
    EXPECT_FALSE(ReadVersionData(0).FileVersion.isEmpty());
    EXPECT_TRUE(ReadVersionData(7).CompanyName.isEmpty());
}

TEST(SmallWindowsTest, ConnectionTimeRunsFromTheLogOn) {
    const QDateTime logon(QDate(2024, 3, 1), QTime(9, 0, 0));
    // 3725 s is 1 h 2 min 5 s, shown with two-digit minutes and seconds.
    EXPECT_EQ(TdlgServerInfo::ElapsedText(logon, logon.addSecs(3725)), QStringLiteral("1:02:05"));
    // One day plus 61 s is 86461 s. Hours do not wrap at a day: 24:01:01.
    EXPECT_EQ(TdlgServerInfo::ElapsedText(logon, logon.addDays(1).addSecs(61)), QStringLiteral("24:01:01"));
    // An invalid log-on time gives no text.
    EXPECT_EQ(TdlgServerInfo::ElapsedText(QDateTime(), logon), QString());

    TdlgServerInfo info(QStringLiteral("TradeEngine"), QStringLiteral("10.1.2.3"),
                        QDateTime::currentDateTime().addSecs(-90));
    info.show();
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Connection Information"));
    EXPECT_EQ(info.findChild<QLabel*>(QStringLiteral("labServerIp"))->text(), QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(info.findChild<QLabel*>(QStringLiteral("labServer"))->font().bold());
    // The log-on lies 90 s back, so the text starts with "0:01:" while the seconds may have moved
    // on.
    EXPECT_TRUE(
        info.findChild<QLabel*>(QStringLiteral("labConnectionTime"))->text().startsWith(QStringLiteral("0:01:")));
    // Each value stands 23 pixels after its caption.
    for (const char* pair : {"labServerIp", "labConnectionTime"}) {
        auto* value = info.findChild<QLabel*>(QString::fromLatin1(pair));
        auto* caption = info.findChild<QLabel*>(QString::fromLatin1(pair) + QStringLiteral("Caption"));
        // geometry().right() is x + width − 1, so subtracting one more leaves the pixel gap
        // between caption and value.
        EXPECT_EQ(value->x() - caption->geometry().right() - 1, 23) << pair;
    }
}
