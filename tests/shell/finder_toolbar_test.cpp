// The finder's toolbar in the main window: the button follows the text, Enter searches, and the
// code chosen in the drop-down is told to the user.

#include "shell/finder_toolbar.h"
#include "core/format.h"
#include "core/translator.h"
#include "data/lookup.h"
#include "shell/main_window.h"
#include "table_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

TEST_F(TTablesTest, FinderToolbarSearchesFromTheBoxAndTellsTheChosenCode) {
    // Settle first, then clear messages, so the only messages counted later come from the
    // searches.
    Settle();
    messages.Messages.clear();
    TfrmMain window;
    window.show();
    window.BeginWork();
    auto* bar = window.findChild<TFinderToolbar*>("SecFinderToolbar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isHidden()) << "hidden until the user shows it";
    bar->show();
    QLineEdit* box = bar->SearchBox();
    QAction* find = window.Action("SecFind");
    ASSERT_TRUE(find);
    EXPECT_EQ(bar->FindAction(), find);
    EXPECT_FALSE(box->placeholderText().isEmpty());

    int shown = 0;
    QWidget* anchor = nullptr;
    QStringList rows;
    // Stands in for showing the lookup. It walks records 1 to RecordCount, collects each SECCODE
    // and chooses BRST by moving to it and setting the key. It returns false when BRST is absent.
    // `anchor` records the widget the lookup would be shown at.
    bar->ShowLookup = [&](TLookup& lookup, QWidget* at, const QString&) {
        ++shown;
        anchor = at;
        rows.clear();
        int brst = 0;
        for (int r = 1; r <= lookup.RecordCount(); ++r) {
            lookup.MoveTo(r);
            rows << lookup.ValueText("SECCODE");
            if (rows.last() == "BRST") brst = r;
        }
        if (!brst) return false;
        lookup.MoveTo(brst);
        lookup.Key()->Value = "BRST";
        return true;
    };

    // Two characters leave Find disabled, and Return then opens no lookup.
    QTest::keyClicks(box, "Br");
    EXPECT_FALSE(find->isEnabled()) << "two characters";
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shown, 0);
    // The third character enables Find.
    QTest::keyClick(box, 'S');
    EXPECT_TRUE(find->isEnabled()) << "three characters";

    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(anchor, box);
    EXPECT_TRUE(rows.contains("BRST") && rows.contains("BRSTB1")) << rows.join(' ').toStdString();
    ASSERT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
    // The one message is the translated SecCodeChosen text with the chosen code filled in.
    EXPECT_EQ(messages.Messages[0].Text, Format(GetText("Consts", "SecCodeChosen", "SecCode: %s"), {"BRST"}));

    // The button runs the same search, and only the finder's own handler answers it.
    auto* button = bar->findChild<QToolButton*>("btSecFind");
    ASSERT_TRUE(button);
    // The button runs the same search. One more lookup and exactly one more message show that a
    // single handler answered.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(messages.Messages.size(), 2u) << messages.Texts().join('\n').toStdString();

    // Back to two characters, Find is disabled again.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_FALSE(find->isEnabled());
}

TEST_F(TTablesTest, FinderToolbarShownByTheUserComesBackWithTheLayout) {
    {
        TfrmMain window;
        window.show();
        window.BeginWork();
        auto* bar = window.findChild<TFinderToolbar*>("SecFinderToolbar");
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isHidden());
        bar->show();
        window.EndWork();
    }
    // Runs the pending deferred deletions, so objects left by the first window are gone before the
    // second one is built.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfrmMain again;
    again.show();
    again.BeginWork();
    auto* bar = again.findChild<TFinderToolbar*>("SecFinderToolbar");
    ASSERT_TRUE(bar);
    // The bar the user showed earlier is restored as shown.
    EXPECT_FALSE(bar->isHidden());
    again.EndWork();
}
