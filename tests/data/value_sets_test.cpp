// The data sets: their file, the values common to several boards, and what order entry reads.

#include "data/value_sets.h"
#include "core/app_folders.h"
#include "core/json.h"
#include "core/translator.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Creates the global AppFolders for user TESTER and frees it on destruction. Because home is a
// member, it is set up before the constructor body creates the folders, and torn down only after
// the destructor body frees AppFolders. File() names the datasets.json in the user roaming folder,
// the file the manager reads and writes.
struct TFolders {
    TFolders() {
        AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
        AppFolders->SetUser(QStringLiteral("TESTER"));
        AppFolders->CreateFolders();
    }
    ~TFolders() { FreeAndNil(AppFolders); }
    QString File() const { return AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("datasets.json")); }
    TTempHome home;
};

// Every manager in these tests knows the same three boards, B1 to B3. They are declared before the
// caller runs Init, so loaded lists and presets can name them.
std::unique_ptr<TValueSetsManager> NewManager() {
    auto manager = ObjectFactory().CreateObject<TValueSetsManager>();
    manager->InitBoards({{"B1", "Board 1"}, {"B2", "Board 2"}, {"B3", "Board 3"}});
    return manager;
}

// FindList with true creates the board's list when it is missing, then each value is added in the
// given order. An empty values list leaves a list that exists with nothing added, which the later
// tests read as "all".
void SetList(TVSSet& set, const QString& board, const QStringList& values) {
    TVSList* list = set.FindList(board, true);
    for (const QString& value : values) list->IDs.Add(value);
}

// Records every event id the publisher delivers, so the editor test can check which notifications
// arrived.
struct TEvents : TDObject {
    void Notify(int32_t id, intptr_t) override { ids.push_back(id); }
    std::vector<int32_t> ids;
};

}  // namespace

// Writes one manager's state to datasets.json, inspects the raw JSON, then loads the file into a
// fresh manager and compares.
TEST(ValueSets, FileRoundTripKeepsListsDefaultsExcludeAndActive) {
    TFolders folders;
    TMessageRecorder messages;
    {
        auto manager = NewManager();
        ASSERT_TRUE(manager->Init());
        SetList(manager->SetOf(vsSecs), "B1", {"A", "B"});
        manager->SetOf(vsSecs).FindList("B1", true)->Exclude = false;
        manager->SetOf(vsFirms).FindDefault("B2", true)->Value = "F1";
        manager->SetOf(vsFirms).FindDefault("B3", true);  // empty presets are not written
        manager->SetActive(true);
        ASSERT_TRUE(manager->Save());
    }
    TJson saved;
    ASSERT_TRUE(TPersistedObject::LoadJson(folders.File(), saved));
    // The file holds five data sets in a fixed order, Secs first and ClientCodes last. Secs has no
    // presets, so the single entry at index 1 is the Firms preset for B2; the empty B3 preset was
    // left out.
    ASSERT_EQ(saved["Datasets"].size(), 5u);
    EXPECT_EQ(saved["Datasets"][0]["Id"], "Secs");
    EXPECT_EQ(saved["Datasets"][4]["Id"], "ClientCodes");
    EXPECT_EQ(saved["Datasets"][1]["Defaults"].size(), 1u);

    auto loaded = NewManager();
    ASSERT_TRUE(loaded->Init());
    EXPECT_TRUE(loaded->Active());
    const TVSList* list = loaded->SetOf(vsSecs).FindList("B1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->IDs.Values(), QStringList({"A", "B"}));
    // A list read back with values is not "all". The Exclude flag set to false survives the round
    // trip.
    EXPECT_FALSE(list->IDs.All());
    EXPECT_FALSE(list->Exclude);
    EXPECT_EQ(loaded->DefaultValue(vsFirms, "B2"), "F1");
    // The B3 preset was never written, so the reload has no entry for it at all.
    EXPECT_EQ(loaded->SetOf(vsFirms).FindDefault("B3"), nullptr);
    EXPECT_TRUE(messages.Messages.empty());
}

// Each damaged piece is skipped on its own. These are the id 7 that is not an object, the list
// whose Board is a number, the preset without an Id, the "garbage" entry, the unknown "Nothing"
// set and the Firms Lists given as a number. Init still returns false and raises exactly one
// message, and that message names the file.
TEST(ValueSets, DamagedFileLoadsWhatItCanAndSaysSoOnce) {
    TFolders folders;
    TMessageRecorder messages;
    WriteFileBytes(folders.File(), R"({"Active": true, "Datasets": [
        {"Id": "Secs", "Lists": [{"Board": "B1", "Exclude": 0, "Ids": [{"Id": "A"}, 7, {"Id": "B"}]},
                                 {"Board": 12}],
                       "Defaults": [{"Board": "B1", "Id": "A"}, {"Board": "B2"}]},
        "garbage",
        {"Id": "Nothing", "Lists": [{"Board": "B1", "Ids": [{"Id": "X"}]}]},
        {"Id": "Firms", "Lists": 5, "Defaults": [{"Board": "B2", "Id": "F"}]}]})");
    auto manager = NewManager();
    EXPECT_FALSE(manager->Init());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains(folders.File()));
    EXPECT_TRUE(manager->Active());
    const TVSList* list = manager->SetOf(vsSecs).FindList("B1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->IDs.Values(), QStringList({"A", "B"}));
    // Exclude written as 0 in the file reads as false.
    EXPECT_FALSE(list->Exclude);
    EXPECT_EQ(manager->DefaultValue(vsSecs, "B1"), "A");
    EXPECT_EQ(manager->DefaultValue(vsFirms, "B2"), "F");
    // The B2 preset of Secs lacked an Id and was dropped, while the B1 preset beside it loaded.
    EXPECT_EQ(manager->SetOf(vsSecs).FindDefault("B2"), nullptr);

    // Text that is not JSON at all: nothing loaded, one message.
    messages.Messages.clear();
    WriteFileBytes(folders.File(), "{\"Active\": tru");
    auto broken = NewManager();
    EXPECT_FALSE(broken->Init());
    EXPECT_EQ(messages.Messages.size(), 1u);
    // Because the parse fails as a whole, even the Active flag at the start of the text stays
    // false.
    EXPECT_FALSE(broken->Active());
    EXPECT_TRUE(broken->SetOf(vsSecs).Lists().empty());
}

// An empty Ids array loads as an "all" list. Such a list adds no condition for order entry, even
// with Exclude set to 1 and the manager active.
TEST(ValueSets, ListWithoutValuesLoadsAsAll) {
    TFolders folders;
    TMessageRecorder messages;
    WriteFileBytes(
        folders.File(),
        R"({"Active": true, "Datasets": [{"Id": "Firms", "Lists": [{"Board": "B1", "Exclude": 1, "Ids": []}]}]})");
    auto manager = NewManager();
    ASSERT_TRUE(manager->Init());
    EXPECT_TRUE(manager->SetOf(vsFirms).FindList("B1")->IDs.All());
    EXPECT_TRUE(manager->Condition(vsFirms, "B1").isEmpty());
}

// Each case is one selection of boards. CommonValueList intersects the selected boards' lists in
// the first listed board's order, and a board with no list or an "all" list takes no part.
// CommonDefaultValue returns a preset only when the presets it considers agree; per the cases,
// presets outside the common list are passed over. An empty intersection, an emptied first list
// and an empty selection all come back as All with no values.
TEST(ValueSets, CommonListAndDefaultOverSelectedBoards) {
    struct TBoardData {
        QString Board;
        bool HasList;
        QStringList Values;  // an empty list that exists is "all" unless Emptied
        bool Emptied;
        QString Default;
    };
    struct TCase {
        const char* Name;
        std::vector<TBoardData> Boards;
        bool CommonAll;
        QStringList Common;
        QString CommonDefault;
    };
    const std::vector<TCase> cases = {
        {"one board, its list and preset", {{"B1", true, {"A", "B"}, false, "B"}}, false, {"A", "B"}, "B"},
        {"overlap in the first board's order",
         {{"B1", true, {"C", "B", "A"}, false, ""}, {"B2", true, {"A", "B"}, false, ""}},
         false,
         {"B", "A"},
         ""},
        {"an 'all' board changes nothing",
         {{"B1", true, {"A", "B"}, false, ""}, {"B2", true, {}, false, ""}, {"B3", true, {"B", "C"}, false, ""}},
         false,
         {"B"},
         ""},
        {"a board without a list counts as 'all'",
         {{"B1", false, {}, false, ""}, {"B2", true, {"X"}, false, "X"}},
         false,
         {"X"},
         "X"},
        {"every list 'all'", {{"B1", true, {}, false, ""}, {"B2", false, {}, false, ""}}, true, {}, ""},
        {"same preset over 'all' lists", {{"B1", false, {}, false, "P"}, {"B2", false, {}, false, "P"}}, true, {}, "P"},
        {"different presets over 'all' lists",
         {{"B1", false, {}, false, "P"}, {"B2", false, {}, false, "Q"}},
         true,
         {},
         ""},
        {"a board without a preset breaks it",
         {{"B1", false, {}, false, "P"}, {"B2", false, {}, false, ""}},
         true,
         {},
         ""},
        {"different presets inside the common list",
         {{"B1", true, {"A", "B"}, false, "A"}, {"B2", true, {"A", "B"}, false, "B"}},
         false,
         {"A", "B"},
         ""},
        {"a preset outside the common list is passed over",
         {{"B1", true, {"A", "B"}, false, "A"}, {"B2", true, {"B"}, false, "B"}},
         false,
         {"B"},
         "B"},
        {"disjoint lists leave nothing in common",
         {{"B1", true, {"A"}, false, ""}, {"B2", true, {"B"}, false, ""}},
         true,
         {},
         ""},
        {"an emptied first list", {{"B1", true, {}, true, ""}, {"B2", true, {"B"}, false, ""}}, true, {}, ""},
        {"no board selected", {}, true, {}, ""},
    };
    // Each case builds a fresh vsFirms set, so no state passes between cases. HasList false leaves
    // the board without a list, Emptied calls Clear on the list, and a non-empty Default creates
    // the preset.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TVSSet set(vsFirms);
        QStringList boards;
        for (const TBoardData& b : c.Boards) {
            boards << b.Board;
            if (b.HasList) SetList(set, b.Board, b.Values);
            // A cleared list is distinct from one created without values. In "an emptied first
            // list" it still makes the result All with no values, like the disjoint case.
            if (b.Emptied) set.FindList(b.Board, true)->IDs.Clear();
            if (!b.Default.isEmpty()) set.FindDefault(b.Board, true)->Value = b.Default;
        }
        const TVSIDs common = CommonValueList(set, boards);
        EXPECT_EQ(common.All(), c.CommonAll);
        EXPECT_EQ(common.Values(), c.Common);
        EXPECT_EQ(CommonDefaultValue(set, boards, common), c.CommonDefault);
    }
}

// CommonExclude turns false once a selected board's list has Exclude false, and a board without a
// list, like B3, does not count. In the CommonKindState cases, 2 means every selected board has a
// list with values or a preset, 1 means only some do, and 0 means none do or nothing is selected.
TEST(ValueSets, CommonExcludeAndKindState) {
    TVSSet set(vsTrdAccs);
    SetList(set, "B1", {"A"});
    set.FindList("B2", true);
    EXPECT_TRUE(CommonExclude(set, {"B1", "B2", "B3"}));
    set.FindList("B2")->Exclude = false;
    EXPECT_FALSE(CommonExclude(set, {"B1", "B2"}));
    EXPECT_TRUE(CommonExclude(set, {"B1", "B3"}));

    EXPECT_EQ(CommonKindState(set, {}), 0);
    EXPECT_EQ(CommonKindState(set, {"B1"}), 2);
    EXPECT_EQ(CommonKindState(set, {"B2", "B3"}), 0);
    EXPECT_EQ(CommonKindState(set, {"B1", "B2"}), 1);
    set.FindDefault("B2", true)->Value = "D";
    EXPECT_EQ(CommonKindState(set, {"B1", "B2"}), 2);
}

// Until SetActive(true), every order-entry query answers as if no data set existed: no condition,
// no values, no preset, and every settle code allowed.
TEST(ValueSets, OrderEntryQueriesFollowActive) {
    TFolders folders;
    TMessageRecorder messages;
    auto manager = NewManager();
    ASSERT_TRUE(manager->Init());
    // The second value contains a quote and statement text. The test can then show that it comes
    // back only among the bound values and never inside the condition text.
    SetList(manager->SetOf(vsSecs), "B1", {"A", "B'); DROP TABLE X; --"});
    SetList(manager->SetOf(vsSettleCodes), "B1", {"T0"});
    manager->SetOf(vsFirms).FindList("B2", true)->IDs.Clear();  // emptied with "Remove All"
    manager->SetOf(vsSecs).FindDefault("B1", true)->Value = "A";

    EXPECT_TRUE(manager->Condition(vsSecs, "B1").isEmpty());
    EXPECT_TRUE(manager->ConditionValues(vsSecs, "B1").isEmpty());
    EXPECT_TRUE(manager->DefaultValue(vsSecs, "B1").isEmpty());
    EXPECT_TRUE(manager->IsSettleCodeAllowed("B1", "T5"));

    manager->SetActive(true);
    // Values travel as parameters: the statement carries only placeholders.
    EXPECT_EQ(manager->Condition(vsSecs, "B1"), "AND (SECCODE  IN (?, ?))");
    EXPECT_EQ(manager->ConditionValues(vsSecs, "B1"), QStringList({"A", "B'); DROP TABLE X; --"}));
    // B2 has no Secs list, and its Firms list was emptied with Clear, so neither adds a condition.
    EXPECT_TRUE(manager->Condition(vsSecs, "B2").isEmpty());
    EXPECT_TRUE(manager->Condition(vsFirms, "B2").isEmpty());
    EXPECT_EQ(manager->DefaultValue(vsSecs, "B1"), "A");
    EXPECT_TRUE(manager->IsSettleCodeAllowed("B1", "T0"));
    EXPECT_FALSE(manager->IsSettleCodeAllowed("B1", "T5"));
    // A board with no settle-code list allows any code, while B1's list allows only T0.
    EXPECT_TRUE(manager->IsSettleCodeAllowed("B2", "T5"));
    EXPECT_TRUE(manager->BoardHasDefault("B1"));
    EXPECT_FALSE(manager->BoardHasDefault("B2"));
}

// Drives the editor flow. It chooses a kind, marks boards, and lets RefreshSelection compute the
// common list and preset. Commit then writes the edit to every selected board, and the preset and
// Clear calls act on that same selection.
TEST(ValueSets, EditorSelectionCommitsAndClears) {
    TFolders folders;
    TMessageRecorder messages;
    auto manager = NewManager();
    ASSERT_TRUE(manager->Init());
    TEvents events;
    manager->Publisher().Subscribe(&events, TValueSetsManager::EventChanged);
    manager->SetKind(vsFirms);
    manager->Boards()[0].Selected = true;
    manager->Boards()[2].Selected = true;
    // The Selected flags are set directly on the board entries. RefreshSelection is what turns
    // them into SelectedBoards and the common values checked below.
    manager->RefreshSelection();
    EXPECT_EQ(manager->SelectedBoards(), QStringList({"B1", "B3"}));
    EXPECT_TRUE(manager->CommonList().All());

    TVSIDs edited;
    edited.Add("F1");
    edited.Add("F2");
    // The false argument shows up as CommonExcludeFlag false, and F2 becomes the common preset.
    manager->Commit(edited, false, "F2");
    EXPECT_EQ(manager->CommonList().Values(), QStringList({"F1", "F2"}));
    EXPECT_EQ(manager->CommonDefault(), "F2");
    EXPECT_FALSE(manager->CommonExcludeFlag());
    EXPECT_EQ(manager->SetOf(vsFirms).FindList("B3")->IDs, edited);
    // B2 was not selected, so the commit gave it no list.
    EXPECT_EQ(manager->SetOf(vsFirms).FindList("B2"), nullptr);
    // Only Firms was edited, so Secs keeps state 0 while Firms reaches 2.
    EXPECT_EQ(manager->KindState(vsFirms), 2);
    EXPECT_EQ(manager->KindState(vsSecs), 0);

    manager->SetDefault("F1");
    EXPECT_EQ(manager->CommonDefault(), "F1");
    // DeleteDefault removes the preset entries of the selected boards rather than leaving empty
    // ones behind.
    manager->DeleteDefault();
    EXPECT_TRUE(manager->CommonDefault().isEmpty());
    EXPECT_EQ(manager->SetOf(vsFirms).FindDefault("B1"), nullptr);

    // Clear returns the selected boards' lists to "all", and the Firms state drops back to 0.
    manager->Clear();
    EXPECT_TRUE(manager->CommonList().All());
    EXPECT_EQ(manager->KindState(vsFirms), 0);
    EXPECT_FALSE(events.ids.empty());
    for (int32_t id : events.ids) EXPECT_EQ(id, TValueSetsManager::EventChanged);
    // events is declared after manager and so is destroyed first. Unsubscribing here leaves the
    // publisher without it by then.
    manager->Publisher().Unsubscribe(&events, TValueSetsManager::EventChanged);
}

// ValueSetCandidates builds the query that lists the values a kind can take. Only Secs filters by
// board, and an empty board list becomes IN (NULL), which matches no row. Listed values become IN
// or NOT IN, and every value or board travels as a parameter behind its own question mark.
TEST(ValueSets, CandidateStatementsBindBoardsAndValues) {
    TVSIDs listed;
    listed.Add("A");
    listed.Add("B'");
    struct TCase {
        int Kind;
        QStringList Boards;
        TVSIDs Listed;
        bool Negate;
        QString Sql;
        QStringList Params;
    };
    const std::vector<TCase> cases = {
        {vsSecs,
         {"B1", "B2"},
         TVSIDs(),
         false,
         "SELECT DISTINCT SECCODE FROM SECURITIES WHERE (SECBOARD IN (?, ?))",
         {"B1", "B2"}},
        {vsSecs,
         {"B1"},
         listed,
         false,
         "SELECT DISTINCT SECCODE FROM SECURITIES WHERE (SECBOARD IN (?)) AND (SECCODE  IN (?, ?))",
         {"B1", "A", "B'"}},
        {vsSecs, {}, TVSIDs(), false, "SELECT DISTINCT SECCODE FROM SECURITIES WHERE (SECBOARD IN (NULL))", {}},
        {vsTrdAccs,
         {"B1"},
         listed,
         true,
         "SELECT DISTINCT TRDACCID FROM TRDACC WHERE (TRDACCID != 'EXT') AND (TRDACCID NOT IN (?, ?))",
         {"A", "B'"}},
        {vsFirms, {"B1"}, listed, false, "SELECT DISTINCT FIRMID FROM FIRMS WHERE (FIRMID  IN (?, ?))", {"A", "B'"}},
        {vsClientCodes,
         {},
         listed,
         true,
         "SELECT DISTINCT DETAILS FROM CLIENTCODES WHERE (DETAILS NOT IN (?, ?))",
         {"A", "B'"}},
    };
    // A default-constructed TVSIDs, as in the cases, is "all". Clear gives the emptied state
    // instead, and the final check shows it adds no filter either.
    TVSIDs emptied;
    emptied.Clear();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql.toStdString());
        const TVSStatement statement = ValueSetCandidates(c.Kind, c.Boards, c.Listed, c.Negate);
        EXPECT_EQ(statement.Sql, c.Sql);
        EXPECT_EQ(statement.Params, c.Params);
        // In every case the number of placeholders equals the number of parameters.
        EXPECT_EQ(statement.Sql.count('?'), statement.Params.size());
    }
    // A list emptied with "Remove All" narrows nothing.
    EXPECT_EQ(ValueSetCandidates(vsSettleCodes, {}, emptied).Sql, "SELECT DISTINCT SETTLECODE FROM SETTLECODES");
}

// Two managers share one file. The editor deletes B1's preset, clears its list and saves. main's
// Load must then drop both instead of keeping its in-memory copies.
TEST(ValueSets, ReloadAfterTheEditorSavedDropsWhatItDeleted) {
    TFolders folders;
    TMessageRecorder messages;
    auto main = NewManager();
    ASSERT_TRUE(main->Init());
    SetList(main->SetOf(vsFirms), "B1", {"F1"});
    main->SetOf(vsFirms).FindDefault("B1", true)->Value = "F1";
    ASSERT_TRUE(main->Save());

    auto editor = NewManager();
    ASSERT_TRUE(editor->Init());
    editor->SetKind(vsFirms);
    editor->Boards()[0].Selected = true;
    editor->RefreshSelection();
    editor->DeleteDefault();
    editor->Clear();
    ASSERT_TRUE(editor->Save());

    // Load on a manager that already holds data replaces that data with the file's content.
    ASSERT_TRUE(main->Load());
    EXPECT_EQ(main->SetOf(vsFirms).FindDefault("B1"), nullptr);
    EXPECT_TRUE(main->SetOf(vsFirms).FindList("B1")->IDs.All());
}

// ValueSetNamedSql renames each question mark in order, as :VS1, :VS2 and so on. It skips those
// inside single-quoted literals, doubled quotes included, and inside double-quoted names. Text
// without placeholders comes back unchanged.
TEST(ValueSetNamedSql, NamesEveryPlaceholderOutsideQuotesInOrder) {
    struct TCase {
        const char* sql;
        const char* named;
    };
    const TCase cases[] = {
        {"SELECT A FROM T WHERE (B IN (?, ?))", "SELECT A FROM T WHERE (B IN (:VS1, :VS2))"},
        {"SELECT A FROM T WHERE (C != 'a?b') AND (B IN (?))", "SELECT A FROM T WHERE (C != 'a?b') AND (B IN (:VS1))"},
        {"SELECT \"X?\" FROM T WHERE C = 'it''s?' AND D = ?", "SELECT \"X?\" FROM T WHERE C = 'it''s?' AND D = :VS1"},
        {"SELECT DISTINCT FIRMID FROM FIRMS", "SELECT DISTINCT FIRMID FROM FIRMS"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ValueSetNamedSql(c.sql), c.named) << c.sql;
}
