// The data sets editor over a logged-on terminal: lists and presets made in the dialogs reach the
// file and come back at the next log-on, the toggle that applies them, a damaged file, and the
// candidates offered for the chosen boards.

#include "data/value_sets.h"
#include "core/app_folders.h"
#include "core/format.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "shell/main_model.h"
#include "shell/main_window.h"
#include "shell/value_set_edit_dialog.h"
#include "shell/value_sets_dialog.h"
#include "support/modal_answer.h"
#include "table_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The boards are chosen in the constructor, before SetUp runs, so the log-on includes EQBR and
// BNDS.
class ValueSetsTest : public TTablesTest {
protected:
    ValueSetsTest() { ui.Boards = {"EQBR", "BNDS"}; }

    // The roaming user folder's datasets.json, which the tests write directly or expect the editor
    // to have saved.
    static QString File() { return AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("datasets.json")); }

    // Item texts in list order, so comparisons check order as well as contents.
    static QStringList Texts(const QListWidget& list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
        return texts;
    }

    static QStringList ListOf(TValueSetsManager& manager, int kind, const QString& board) {
        const TVSList* list = manager.SetOf(kind).FindList(board);
        return list ? list->IDs.Values() : QStringList{QStringLiteral("<none>")};
    }

    // Empty when the board has no preset for the kind.
    static QString DefaultOf(TValueSetsManager& manager, int kind, const QString& board) {
        const TVSDefault* item = manager.SetOf(kind).FindDefault(board);
        return item ? item->Value : QString();
    }

    // Opens the edit dialog from the editor's button and answers it with the values and preset.
    static void EditWith(QWidget* editor, const QStringList& values, const QString& preset) {
        // The handler is armed for a dialog of class TdlgValueSetEdit before the button is
        // clicked. That name filter is what makes the static_cast below sound.
        AnswerNextModal(
            [values, preset](QWidget* dialog) {
                auto* edit = static_cast<TdlgValueSetEdit*>(dialog);
                edit->Select(values);
                edit->SetDefaultValue(preset);
                edit->findChild<QPushButton*>(QStringLiteral("Ok"))->click();
            },
            "TdlgValueSetEdit");
        auto* button = editor->findChild<QPushButton*>(QStringLiteral("btnEdit"));
        // The ASSERT returns only from this helper, not from the calling test. The failure is
        // still recorded.
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
    }
};

// Records each notified id in arrival order and ignores the second argument, so tests can check
// how many change events fired.
struct TEvents : TDObject {
    void Notify(int32_t id, intptr_t) override { ids.push_back(id); }
    std::vector<int32_t> ids;
};

}  // namespace

TEST_F(ValueSetsTest, ListsAndPresetsMadeInTheEditorComeBackAtTheNextLogOn) {
    TfrmMain window;
    window.show();
    window.BeginWork();
    // The global ValueSets must be the window model's own manager, so checks through it see what
    // the editor committed.
    ASSERT_EQ(ValueSets, &window.Model().ValueSetsManager());
    QStringList codes;
    for (const TVSBoard& board : ValueSets->Boards()) codes << board.Code;
    ASSERT_TRUE(codes.contains("EQBR") && codes.contains("BNDS")) << codes.join(",").toStdString();

    QStringList firms;
    bool answered = false;
    // Runs inside the modal editor. answered is set just before OK, so an ASSERT failing earlier
    // in the handler leaves it false and stops the test below.
    AnswerNextModal(
        [&](QWidget* dialog) {
            auto* editor = static_cast<TdlgValueSets*>(dialog);
            auto* values = editor->findChild<QListWidget*>(QStringLiteral("lbValues"));
            auto* edit = editor->findChild<QPushButton*>(QStringLiteral("btnEdit"));
            auto* caption = editor->findChild<QLabel*>(QStringLiteral("lblSelected"));
            // The kind is set before any board is chosen, and the edit button stays off until a
            // board is.
            editor->SetKind(vsSecs);
            EXPECT_FALSE(edit->isEnabled()) << "no board chosen";

            editor->SelectBoards({"EQBR"});
            // Each board gets its own list and preset. The preset is one of the chosen values.
            EditWith(editor, {"BRST", "PLAG"}, "PLAG");
            EXPECT_EQ(Texts(*values), (QStringList{"BRST", "PLAG"}));
            editor->SelectBoards({"BNDS"});
            EditWith(editor, {"BRSTB1", "UA4000900011"}, "BRSTB1");

            // Securities are chosen one board at a time; the common list is what both hold.
            editor->SelectBoards({"EQBR", "BNDS"});
            // For two boards the securities button is off. The common list is empty because the
            // two lists share nothing, and the caption fills the translated MultiSelected text
            // with 2.
            EXPECT_FALSE(edit->isEnabled());
            EXPECT_TRUE(Texts(*values).isEmpty());
            EXPECT_EQ(caption->text(),
                      Format(GetText("ValueSetConsts", "MultiSelected", "Selected (common for %d boards):"),
                             {QStringLiteral("2")}));

            // Counterparties for both boards at once.
            editor->SetKind(vsFirms);
            // Unlike securities, counterparties can be edited for both boards at once.
            ASSERT_TRUE(edit->isEnabled());
            // The first two offered firms, whatever they are, are kept to compare after the next
            // log-on.
            firms = editor->DefaultChoices().mid(0, 2);
            ASSERT_EQ(firms.size(), 2);
            // The second firm becomes the preset. It must show both in the list and in the
            // cbDefault field.
            EditWith(editor, firms, firms[1]);
            EXPECT_EQ(Texts(*values), firms);
            EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("cbDefault"))->text(), firms[1]);
            answered = true;
            editor->findChild<QPushButton*>(QStringLiteral("Ok"))->click();
        },
        "TdlgValueSets");
    window.Action("EditValueSets")->trigger();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();

    // The main sets were read back from the file the editor wrote.
    EXPECT_EQ(ListOf(*ValueSets, vsSecs, "EQBR"), (QStringList{"BRST", "PLAG"}));
    EXPECT_EQ(DefaultOf(*ValueSets, vsSecs, "BNDS"), "BRSTB1");
    // The editor's OK must have written the file that the next log-on reads.
    ASSERT_TRUE(QFile::exists(File()));

    // A Cancel leaves the sets as they were.
    AnswerNextModal(
        [](QWidget* dialog) {
            auto* editor = static_cast<TdlgValueSets*>(dialog);
            editor->SelectBoards({"EQBR"});
            editor->findChild<QToolButton*>(QStringLiteral("btnClear"))->click();
            editor->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        },
        "TdlgValueSets");
    window.Action("EditValueSets")->trigger();
    EXPECT_EQ(ListOf(*ValueSets, vsSecs, "EQBR"), (QStringList{"BRST", "PLAG"}));

    // Working is ended and the session logged off and on again, so the sets checked next can only
    // come from the file.
    window.EndWork();
    LogOff();
    EXPECT_TRUE(ValueSets->Boards().empty()) << "emptied at the log-off";
    ASSERT_TRUE(LogOn());
    window.BeginWork();
    // One edit over both boards gave each of them the same firm list and preset.
    for (const char* board : {"EQBR", "BNDS"}) {
        EXPECT_EQ(ListOf(*ValueSets, vsFirms, board), firms) << board;
        EXPECT_EQ(DefaultOf(*ValueSets, vsFirms, board), firms[1]) << board;
    }
    EXPECT_EQ(ListOf(*ValueSets, vsSecs, "BNDS"), (QStringList{"BRSTB1", "UA4000900011"}));
    EXPECT_EQ(DefaultOf(*ValueSets, vsSecs, "EQBR"), "PLAG");
}

TEST_F(ValueSetsTest, CtrlShiftSpaceTurnsTheSetsOnAndOffForWhatIsBuiltAfterwards) {
    TfrmMain window;
    window.show();
    window.BeginWork();
    // The window is made active so the Ctrl+Shift+Space key press reaches its shortcut.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TValueSetsManager& sets = window.Model().ValueSetsManager();
    // With true, the result is dereferenced at once, so a list and a preset are expected even
    // though EQBR has none yet.
    sets.SetOf(vsSecs).FindList("EQBR", true)->IDs.Add("BRST");
    sets.SetOf(vsSecs).FindDefault("EQBR", true)->Value = "BRST";
    TEvents events;
    sets.Publisher().Subscribe(&events, TValueSetsManager::EventChanged);
    QAction* toggle = window.Action("UseValueSets");
    ASSERT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(toggle->isChecked());
    // While the sets are off, a board with a list still yields no condition.
    EXPECT_TRUE(sets.Condition(vsSecs, "EQBR").isEmpty());

    // The first press turns the sets on: the condition and preset come from the list, and exactly
    // one change event fires.
    QTest::keyClick(&window, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(sets.Active());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(sets.ConditionValues(vsSecs, "EQBR"), QStringList{"BRST"});
    EXPECT_EQ(sets.DefaultValue(vsSecs, "EQBR"), "BRST");
    EXPECT_EQ(events.ids, std::vector<int32_t>{TValueSetsManager::EventChanged});

    // The second press turns them off: the preset reads empty and a second event fires.
    QTest::keyClick(&window, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(sets.Active());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(sets.DefaultValue(vsSecs, "EQBR").isEmpty());
    EXPECT_EQ(events.ids.size(), 2u);
    // Unsubscribed before the log-off below, so later changes are not recorded and the publisher
    // does not keep a pointer to the local object.
    sets.Publisher().Unsubscribe(&events, TValueSetsManager::EventChanged);

    // The flag is the file's from the next save on (the log-off).
    toggle->trigger();
    window.EndWork();
    LogOff();
    ASSERT_TRUE(LogOn());
    window.BeginWork();
    EXPECT_TRUE(window.Model().UseValueSets());
    EXPECT_TRUE(window.Action("UseValueSets")->isChecked());
}

TEST_F(ValueSetsTest, ADamagedFileLoadsWhatItCanAndSaysSoOnce) {
    struct TCase {
        const char* name;
        const char* text;
        QStringList eqbr;  // the securities list read for EQBR
    };
    // The first text mixes entries of the wrong type with valid ones, and only BRST survives. The
    // second is not JSON, so EQBR gets no list at all.
    const TCase cases[] = {
        {"damaged parts",
         R"({"Active": "yes", "Datasets": [{"Id": "Secs", "Lists": [{"Board": "EQBR", "Ids": [{"Id": "BRST"}, 7]},
             "x", {"Exclude": true}], "Defaults": [{"Board": "EQBR"}]}, 12, {"Id": "Nope"}]})",
         {"BRST"}},
        {"not JSON", "{\"Datasets\": [", {"<none>"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Written in its own scope so the QFile is closed before the window reads the file.
            QFile file(File());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.text);
        }
        // Cleared so the count covers only this case's load.
        messages.Messages.clear();
        TfrmMain window;
        window.BeginWork();
        // A damaged file produces exactly one message at load, however many parts are bad.
        EXPECT_EQ(messages.Texts().size(), 1) << messages.Texts().join("\n").toStdString();
        EXPECT_EQ(ListOf(*ValueSets, vsSecs, "EQBR"), c.eqbr);
        // The editor reads the file the model saved before it: nothing more to say.
        AnswerNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); }, "TdlgValueSets");
        window.Action("EditValueSets")->trigger();
        EXPECT_EQ(messages.Texts().size(), 1);
        // Work is ended per case, so the next case loads its own file in a new window.
        window.EndWork();
    }
}

TEST_F(ValueSetsTest, CandidatesAreTheChosenBoardsSecuritiesAndQuotesAreOnlyText) {
    // A security code with a quote in it, as a server could send.
    Exec(QStringLiteral("UPDATE %1 SET SECCODE = :P1 WHERE SECCODE = :P2").arg(CacheAlias("SECURITIES")),
         {QStringLiteral("RV'IF"), QStringLiteral("RVIF")});
    TfrmMain window;
    window.BeginWork();
    // A separate manager with only EQBR chosen. RefreshSelection is called after the Selected
    // flags change, so the manager takes up the new choice.
    auto copy = ObjectFactory().CreateObject<TValueSetsManager>();
    copy->Init();
    for (TVSBoard& board : copy->Boards()) board.Selected = board.Code == "EQBR";
    copy->RefreshSelection();
    copy->SetKind(vsSecs);

    QStringList candidates;
    {
        // The edit dialog lives in this block, so it is gone before the lookups run.
        TdlgValueSetEdit edit(*copy);
        candidates = edit.Candidates();
        // Sorted because the order of candidates is not what the test checks.
        candidates.sort();
        EXPECT_EQ(candidates, (QStringList{"BRST", "CHPT", "KRPE", "PLAG", "RV'IF", "SLBK", "SLBKP", "TVTL"}))
            << "EQBR's securities, none of BNDS";
        // The chosen list keeps the given order, and RV'IF leaves the available list.
        edit.Select({"RV'IF", "BRST"});
        EXPECT_EQ(Texts(*edit.findChild<QListWidget*>("lbSelected")), (QStringList{"RV'IF", "BRST"}));
        EXPECT_FALSE(Texts(*edit.findChild<QListWidget*>("lbAvailable")).contains("RV'IF"));
        // Commits the list with its exclude flag and RV'IF as the preset.
        copy->Commit(edit.List(), edit.Exclude(), "RV'IF");
    }
    // The values go to the cache bound, never written into the statement.
    auto rest = OpenValueSetLookup(vsSecs, {"EQBR"}, copy->CommonList(), true);
    QStringList others = LookupKeys(*rest);
    others.sort();
    EXPECT_EQ(others, (QStringList{"CHPT", "KRPE", "PLAG", "SLBK", "SLBKP", "TVTL"}));
    auto taken = OpenValueSetLookup(vsSecs, {"EQBR"}, copy->CommonList());
    EXPECT_EQ(taken->RecordCount(), 2);
    // Board codes holding quotes match nothing and add no error message.
    auto none = OpenValueSetLookup(vsSecs, {"EQ'B", "'OR'"});
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();

    // Both boards: the securities of either, and the editor's button stays off for them.
    for (TVSBoard& board : copy->Boards()) board.Selected = board.Code == "EQBR" || board.Code == "BNDS";
    copy->RefreshSelection();
    TdlgValueSets editor(*copy);
    EXPECT_FALSE(editor.findChild<QPushButton*>("btnEdit")->isEnabled());
    window.EndWork();
}
