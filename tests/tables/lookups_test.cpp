// Lookups over a cache filled by a real log-on, and the type-ahead rules of the lookup combo.

#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "data/mem_lookup.h"
#include "meta/metadata.h"
#include "table_fixture.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// A lookup over rows given by the test: the type-ahead rules without a database.
class TRowsLookup : public TLookup {
public:
    TRowsLookup(const QStringList& keys, const QStringList& captions) {
        TLookupItem item;
        item.Columns.resize(2);
        item.Columns[0].FieldName = "KEY";
        item.Columns[1].FieldName = "NAME";
        item.KeyColumn = "KEY";
        item.CaptionColumn = "NAME";
        Assign(item);
        fieldNames_ = {"KEY", "NAME"};
        for (int i = 0; i < keys.size(); ++i) rows_.push_back({keys[i], captions[i]});
    }
    void Open() override {}
};

TEST(LookupTypeAhead, FirstMatchingRow) {
    const QStringList keys = {"K1", "abc", "K3", "K4"};
    const QStringList captions = {"Alpha", "Beta", "ABC Steel", "abacus"};
    struct Case {
        const char* text;
        int row;
    } cases[] = {
        {"", -1},         // nothing typed
        {"al", 0},        // caption prefix, case ignored
        {"AB", 2},        // the first of two matches
        {"abc", 1},       // the key equals the text exactly, before a later caption prefix
        {"ABC", 2},       // the key match is exact: case counts there
        {"Steel", -1},    // inside a caption is no match
        {"Alphabet", -1}  // longer than the caption
    };
    for (const Case& c : cases) EXPECT_EQ(FirstMatchingRow(keys, captions, c.text), c.row) << c.text;
}

TEST(LookupTypeAhead, StrictCompletesAndRefusesUnknownText) {
    TRowsLookup lookup({"1", "2"}, {"ABC", "XYZ"});
    EXPECT_EQ(lookup.LocateText("ab"), 0);
    lookup.UpdateSelection("ab");
    EXPECT_EQ(lookup.CaptionValue(), "ABC");
    EXPECT_EQ(lookup.KeyValue(), "1");
    EXPECT_EQ(lookup.Key()->SelStart, 2);
    EXPECT_EQ(lookup.Key()->SelLength, 1);

    EXPECT_EQ(lookup.LocateText("abx"), -1);
    EXPECT_EQ(lookup.KeyValue(), "");
    lookup.UpdateSelection("abx");
    EXPECT_EQ(lookup.TypedText(), "");  // nothing shown: a strict lookup takes no free text
    EXPECT_EQ(lookup.Key()->SelLength, 0);
}

// Keys typed one after another into a combo box over the rows; each step shows the text,
// the selected completion and the key value chosen.
TEST(LookupTypeAhead, KeyPresses) {
    struct Step {
        int key;
        QChar character;
        const char* shown;  // caption value
        int selStart, selLength;
        const char* keyValue;
    };
    struct Case {
        bool strict;
        std::vector<Step> steps;
    } cases[] = {
        // Completion, a refused key, backspace over the completion.
        {true,
         {{'A', 'a', "ABC", 1, 2, "1"},
          {'B', 'b', "ABC", 2, 1, "1"},
          {'X', 'x', "ab", 2, 0, ""},
          {8, {}, "ABC", 1, 2, "1"}}},  // "ab" less a letter completes again
        // The exact key shows the caption whole; a space types nothing.
        {true, {{'2', '2', "XYZ", 0, 0, "2"}, {' ', ' ', "XYZ", 0, 0, "2"}}},
        // Free text in a lookup that allows it.
        {false, {{'Q', 'q', "q", 0, 0, ""}, {'W', 'w', "qw", 0, 0, ""}}},
    };
    for (const Case& c : cases) {
        TRowsLookup lookup({"1", "2"}, {"ABC", "XYZ"});
        lookup.Strict = c.strict;
        int n = 0;
        for (const Step& s : c.steps) {
            const QString text = lookup.CaptionValue().isEmpty() ? lookup.TypedText() : lookup.CaptionValue();
            EXPECT_TRUE(lookup.KeyPress(s.key, text, s.character));
            const std::string at = "case strict=" + std::to_string(c.strict) + " step " + std::to_string(++n);
            EXPECT_EQ(lookup.CaptionValue(), s.shown) << at;
            if (c.strict) {
                EXPECT_EQ(lookup.Key()->SelStart, s.selStart) << at;
                EXPECT_EQ(lookup.Key()->SelLength, s.selLength) << at;
            }
            EXPECT_EQ(lookup.KeyValue(), s.keyValue) << at;
        }
    }
}

// The key column is the caption column too (the securities by code): a refused key leaves the
// typed text shown and no key value, never the typed text posing as a key.
TEST(LookupTypeAhead, RefusedKeyWhenKeyIsTheCaption) {
    TRowsLookup lookup({"BRST", "PLAG"}, {"x", "y"});
    TLookupItem item;
    item.Columns.resize(1);
    item.Columns[0].FieldName = "KEY";
    item.KeyColumn = item.CaptionColumn = "KEY";
    lookup.Assign(item);
    EXPECT_TRUE(lookup.KeyPress('B', "", 'b'));
    EXPECT_EQ(lookup.KeyValue(), "BRST");
    EXPECT_TRUE(lookup.KeyPress('X', lookup.CaptionValue(), 'x'));
    EXPECT_EQ(lookup.KeyValue(), "");
    EXPECT_EQ(lookup.TypedText(), "b");
    EXPECT_EQ(lookup.Key()->SelStart, 1);
    EXPECT_EQ(lookup.Key()->SelLength, 0);
}

TEST(LookupTypeAhead, NonStrictKeepsTypedText) {
    TRowsLookup lookup({"1"}, {"ABC"});
    lookup.Strict = false;
    EXPECT_EQ(lookup.LocateText("zz"), -1);
    lookup.UpdateSelection("zz");
    EXPECT_EQ(lookup.CaptionValue(), "zz");
    EXPECT_EQ(lookup.KeyValue(), "");
    EXPECT_EQ(lookup.TypedText(), "zz");
}

TEST(LookupSort, ToggleCyclesOneColumn) {
    TRowsLookup lookup({}, {});
    lookup.ToggleSort(1);
    EXPECT_EQ(lookup.Columns()[1].SortDirection, sdAscending);
    lookup.ToggleSort(1);
    EXPECT_EQ(lookup.Columns()[1].SortDirection, sdDescending);
    lookup.ToggleSort(1);
    EXPECT_EQ(lookup.Columns()[1].SortDirection, sdAscending);
    lookup.ToggleSort(0);
    EXPECT_EQ(lookup.Columns()[0].SortDirection, sdAscending);
    EXPECT_EQ(lookup.Columns()[1].SortDirection, sdNone);
}

TEST(LookupFinder, PatternTakesWildcardsLiterally) {
    EXPECT_EQ(LikeContainsPattern("brst"), "%brst%");
    EXPECT_EQ(LikeContainsPattern("a%b_c\\d"), "%a\\%b\\_c\\\\d%");
    EXPECT_EQ(LikeContainsPattern("o'k"), "%o'k%");
}

class LookupsTest : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        Settle();
        messages.Messages.clear();
        manager.Load();
    }
    QStringList Column(TLookup& lookup, const QString& field) {
        QStringList values;
        for (int r = 1; r <= lookup.RecordCount(); ++r) {
            lookup.MoveTo(r);
            values << lookup.ValueText(field);
        }
        return values;
    }
    void AddSecurity(const QString& code, const QString& name, const QString& isin) {
        Exec("INSERT INTO " + CacheAlias("SECURITIES") +
                 " (SECBOARD, SECCODE, SECNAME, ISIN) VALUES (:P1, :P2, :P3, :P4)",
             {QVariant("EQBR"), code, name, isin});
    }
    QStringList Find(const QString& text) {
        auto finder = manager.CreateLookup<TDBFinder>("Finder");
        EXPECT_TRUE(finder);
        if (!finder) return {};
        finder->SetSearchText(text);
        finder->Open();
        EXPECT_TRUE(finder->IsOpen()) << messages.Texts().join('\n').toStdString();
        return Column(*finder, "SECCODE");
    }
    TLookupManager manager;
};

TEST_F(LookupsTest, CatalogueLoadsWithMetadataCaptions) {
    const TLookupItem* boards = manager.Find("boards");
    ASSERT_TRUE(boards);
    EXPECT_EQ(boards->TableName, "BOARDS");
    EXPECT_EQ(boards->KeyColumn, "BOARDID");
    EXPECT_FALSE(boards->Caption.isEmpty());
    ASSERT_EQ(boards->Columns.size(), 2u);
    EXPECT_EQ(boards->Columns[0].LatName, "LATNAME");
    EXPECT_TRUE(boards->Columns[0].DefaultSort);
    EXPECT_EQ(boards->Columns[0].SortDirection, sdAscending);
    EXPECT_EQ(boards->Columns[1].SortDirection, sdNone);
    const TLookupItem* enums = manager.Find("Enum");
    ASSERT_TRUE(enums);
    EXPECT_EQ(enums->FilterColumn, "VAL");
    EXPECT_FALSE(manager.Find("NoSuchLookup"));
    EXPECT_FALSE(manager.CreateLookup<TDBLookup>("NoSuchLookup"));
    EXPECT_THROW(manager.CreateLookup<TLookup>("Boards"), Exception);
}

TEST_F(LookupsTest, FileRoundTripAndDamagedFile) {
    const QString file = TLookupManager::FileName();
    ASSERT_FALSE(file.isEmpty());
    const int count = manager.Count();
    ASSERT_GT(count, 15);
    ASSERT_TRUE(manager.Save());

    TLookupManager other;
    EXPECT_TRUE(other.Load());
    EXPECT_EQ(other.Count(), count);
    EXPECT_EQ(other.SaveText(), manager.SaveText());
    EXPECT_TRUE(messages.Messages.empty());

    // One usable definition, three that are not: a name that would change the SQL,
    // a key column the definition does not list, and no columns at all.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"({"lookup": [
          {"code": "Mine", "tableName": "BOARDS", "keyColumn": "BOARDID", "captionColumn": "BOARDID",
           "columns": [{"fieldName": "BOARDID", "width": 80}]},
          {"code": "Bad1", "tableName": "BOARDS; DROP TABLE X", "keyColumn": "BOARDID", "captionColumn": "BOARDID",
           "columns": [{"fieldName": "BOARDID", "width": 80}]},
          {"code": "Bad2", "tableName": "BOARDS", "keyColumn": "NOPE", "captionColumn": "BOARDID",
           "columns": [{"fieldName": "BOARDID", "width": 80}]},
          {"code": "Bad3", "tableName": "BOARDS", "keyColumn": "BOARDID", "captionColumn": "BOARDID"}
        ]})");
    }
    EXPECT_FALSE(other.Load());
    EXPECT_EQ(other.Count(), 1);
    EXPECT_TRUE(other.Find("Mine"));
    EXPECT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
    auto mine = other.CreateLookup<TDBLookup>("Mine");
    ASSERT_TRUE(mine);
    mine->Open();
    EXPECT_TRUE(Column(*mine, "BOARDID").contains("EQBR"));

    // Not JSON at all: the built-in definitions, and one message.
    messages.Messages.clear();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"lookup\": [ {\"code\": ");
    }
    EXPECT_FALSE(other.Load());
    EXPECT_EQ(other.Count(), count);
    EXPECT_EQ(messages.Messages.size(), 1u);
}

TEST_F(LookupsTest, SecuritiesLookupOpensUnsortedThenOrdersByHeader) {
    auto lookup = manager.CreateLookup<TDBLookup>("Securities");
    ASSERT_TRUE(lookup);
    lookup->Open();
    ASSERT_TRUE(lookup->IsOpen()) << messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(lookup->OpenedSQL().contains("ORDER BY", Qt::CaseInsensitive));
    const QStringList codes = Column(*lookup, "SECCODE");
    EXPECT_TRUE(codes.contains("BRST"));
    EXPECT_TRUE(codes.contains("PLAG"));

    lookup->ToggleSort(1);  // SECCODE
    lookup->ToggleSort(1);  // descending
    lookup->Refresh();
    EXPECT_TRUE(lookup->OpenedSQL().endsWith("ORDER BY SECCODE DESC")) << lookup->OpenedSQL().toStdString();
    QStringList sorted = Column(*lookup, "SECCODE");
    QStringList expected = sorted;
    std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(sorted, expected);

    // Type-ahead follows the order shown: descending, the bond's code comes before the share's.
    EXPECT_EQ(lookup->LocateText("brs"), sorted.indexOf("BRSTB1"));
    EXPECT_EQ(lookup->KeyValue(), "BRSTB1");
    EXPECT_EQ(lookup->LocateText("no such code"), -1);
    EXPECT_EQ(lookup->KeyValue(), "");
}

TEST_F(LookupsTest, FinderBindsTheTypedText) {
    AddSecurity("AB%CD", "Percent", "XX0000000001");
    AddSecurity("ABXCD", "No percent", "XX0000000002");
    AddSecurity("A_B", "Underscore", "XX0000000003");
    AddSecurity("AXB", "No underscore", "XX0000000004");
    AddSecurity("O'NEIL", "Quote", "XX0000000005");

    EXPECT_TRUE(Find("brst").contains("BRST"));
    EXPECT_TRUE(Find("BrSt").contains("BRST"));
    EXPECT_EQ(Find("b%c"), QStringList{"AB%CD"});
    EXPECT_EQ(Find("a_b"), QStringList{"A_B"});
    EXPECT_EQ(Find("o'n"), QStringList{"O'NEIL"});
    EXPECT_EQ(Find("xx0000000003"), QStringList{"A_B"});  // by ISIN
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(LookupsTest, FilterPutsCheckedRowsFirst) {
    auto filter = manager.CreateLookup<TDBFilter>("SetSecs");
    ASSERT_TRUE(filter);
    ASSERT_TRUE(filter->IsOpen()) << messages.Texts().join('\n').toStdString();
    const QStringList values = filter->Values();
    ASSERT_TRUE(values.contains("PLAG") && values.contains("BRST"));
    filter->SetSelection({"PLAG", "BRST", "NOT A VALUE"});
    EXPECT_EQ(filter->SelectedText(), (QStringList{"BRST", "PLAG"}));
    EXPECT_EQ(filter->CheckState(), 2);
    EXPECT_TRUE(filter->OpenedSQL().contains("IIF(SECCODE in (:SEL1, :SEL2), 0, 1), SECCODE ASC"))
        << filter->OpenedSQL().toStdString();
    // A code is listed once per board: every row of a checked code comes before the others.
    const QStringList rows = Column(*filter, "SECCODE");
    const qsizetype checked = rows.count("BRST") + rows.count("PLAG");
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(i < checked, rows[i] == "BRST" || rows[i] == "PLAG") << i << " " << rows[i].toStdString();
    EXPECT_THROW(filter->Check("NOT A VALUE", true), Exception);
    filter->CheckAll(1);
    EXPECT_EQ(filter->CheckState(), 1);
}

}  // namespace

namespace {

TEST_F(LookupsTest, EnumFilterReadsTheLanguageRowsOnly) {
    const TMDTypeItem* type = nullptr;
    for (const auto& t : MetaData->Types())
        if (t->consts.Count() > 1) {
            type = t.get();
            break;
        }
    ASSERT_TRUE(type);
    const QString letter = Translator ? Translator->Languages().Code().left(1).toUpper() : QStringLiteral("E");
    const QString other = letter == "Z" ? "Y" : "Z";
    Exec("INSERT INTO " + type->name.toUpper() + " (LANG, VAL, NAME, CAPTION) VALUES (:P1, :P2, :P3, :P4)",
         {other, QVariant("~"), QVariant("O"), QVariant("O")});

    auto filter = manager.CreateLookup<TDBFilterEnum>(type->name);
    ASSERT_TRUE(filter);
    ASSERT_TRUE(filter->IsOpen()) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(filter->TableName(), type->name);
    QStringList expected;
    for (const auto& c : type->consts) expected << c->value.trimmed();
    expected.removeDuplicates();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filter->Values(), expected);
}

}  // namespace

namespace {

// The settlement codes read from the server into memory: texts as shown, the search, the sort.
TEST_F(LookupsTest, MemoryLookupReadsTheServerTable) {
    auto lookup = manager.CreateLookup<TMemLookup>("SettleCodes");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->RecordCount(), 0);
    EXPECT_EQ(lookup->ValueText("SETTLECODE"), "");
    EXPECT_EQ(lookup->ValueInt("SETTLECODE"), -1);
    lookup->Open();
    ASSERT_GT(lookup->RecordCount(), 1) << messages.Texts().join('\n').toStdString();
    const QStringList codes = Column(*lookup, "SETTLECODE");
    for (const QString& date : Column(*lookup, "SETTLEDATE"))
        EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(date).hasMatch()) << date.toStdString();

    // Locate finds a part of the text, case counting; a miss keeps the record.
    const QString last = codes.last();
    ASSERT_TRUE(lookup->Locate("SETTLECODE", last.mid(1)));
    EXPECT_EQ(lookup->ValueText("SETTLECODE"), codes.filter(last.mid(1)).first());
    const int at = lookup->RecNo();
    EXPECT_FALSE(lookup->Locate("SETTLECODE", "no such code"));
    EXPECT_EQ(lookup->RecNo(), at);
    EXPECT_THROW(lookup->Locate("NOFIELD", "x"), Exception);

    // Type-ahead goes by the key; a header sorts the rows read without reading again.
    EXPECT_EQ(lookup->LocateText(last), codes.indexOf(last));
    EXPECT_EQ(lookup->KeyValue(), last);
    ASSERT_EQ(lookup->Columns()[0].SortDirection, sdAscending);  // the first column's default
    lookup->ToggleSort(0);
    lookup->Refresh();
    QStringList expected = codes;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
    EXPECT_EQ(Column(*lookup, "SETTLECODE"), expected);
    EXPECT_EQ(lookup->LocateText(last), static_cast<int>(expected.indexOf(last)));
    lookup->Choose(1);
    EXPECT_EQ(lookup->KeyValue(), expected.first());
    EXPECT_EQ(lookup->TypedText(), expected.first());
}

}  // namespace
