// The security finder over a cache filled by a real log-on: what it finds, what it tells the user,
// and typed text that must stay text.

#include "data/finder.h"
#include "core/format.h"
#include "core/json.h"
#include "core/translator.h"
#include "data/lookup.h"
#include "data/lookup_manager.h"
#include "table_fixture.h"

#include <algorithm>

namespace {

// Fetches a text of the Consts section by key, passing the English text along, so the expectations
// follow the translator.
QString Const(const char* key, const char* english) { return GetText("Consts", key, english); }

class FinderTest : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        Settle();
        // The base setup's log-on may have shown messages. They are cleared so each test counts
        // only its own.
        messages.Messages.clear();
        ASSERT_TRUE(LookupManager);
        // Stands in for the drop-down: records the rows and picks the row of `pick`, if any.
        finder.ShowResults = [this](TLookup& lookup) {
            ++shown;
            rows.clear();
            names.clear();
            for (int r = 1; r <= lookup.RecordCount(); ++r) {
                lookup.MoveTo(r);
                rows << lookup.ValueText("SECCODE");
                names << lookup.ValueText("SECNAME");
            }
            caption = lookup.Caption();
            // When `pick` is not among the rows, nothing is chosen and false is returned.
            // Otherwise the lookup moves to that row, counted from 1, and the key takes its code.
            const qsizetype at = rows.indexOf(pick);
            if (at < 0) return false;
            lookup.MoveTo(static_cast<int>(at) + 1);
            lookup.Key()->Value = rows[at];
            return true;
        };
    }
    // Adds a security to the cached SECURITIES table on board EQBR, with the values bound as
    // parameters.
    void AddSecurity(const QString& code, const QString& name, const QString& isin) {
        Exec("INSERT INTO " + CacheAlias("SECURITIES") +
                 " (SECBOARD, SECCODE, SECNAME, ISIN) VALUES (:P1, :P2, :P3, :P4)",
             {QVariant("EQBR"), code, name, isin});
    }
    TFinder::TResult Find(const QString& text) {
        finder.SetText(text);
        return finder.Find();
    }
    // The rows come in the lookup's order, so they are sorted before comparing.
    QStringList SortedRows() const {
        QStringList sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    TFinder finder;
    QString pick;
    int shown = 0;
    QStringList rows, names;
    QString caption;
};

TEST_F(FinderTest, FindsCodesAndIsinsIgnoringCaseAndTellsTheChosenCode) {
    struct Case {
        const char* text;
        QStringList found;
    } cases[] = {
        {"brst", {"BRST", "BRSTB1"}},
        {"BrSt", {"BRST", "BRSTB1"}},
        {"ua910000001", {"BRST"}},  // ISIN UA9100000011
        {"ua400090003", {"UA4000900037"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row matches `pick`, so each search ends cancelled after recording its rows.
        EXPECT_EQ(Find(c.text), TFinder::frCancelled);
        EXPECT_EQ(SortedRows(), c.found);
    }
    EXPECT_EQ(caption, Const("SecFind", "Found financial instruments"));
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    pick = "BRSTB1";
    // Picking BRSTB1 makes the search chosen and tells the user the code in a single information
    // message.
    EXPECT_EQ(Find("bRsT"), TFinder::frChosen);
    EXPECT_EQ(finder.Chosen(), "BRSTB1");
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Information);
    EXPECT_EQ(messages.Messages[0].Text, Format(Const("SecCodeChosen", "SecCode: %s"), {"BRSTB1"}));
}

TEST_F(FinderTest, TypedTextIsNeverPattern) {
    AddSecurity("AB%CD", "Percent", "XX0000000001");
    AddSecurity("ABXCD", "No percent", "XX0000000002");
    AddSecurity("A_B", "Underscore", "XX0000000003");
    AddSecurity("AXB", "No underscore", "XX0000000004");
    AddSecurity("O'NEIL", "Quote's name", "XX0000000005");
    struct Case {
        const char* text;
        QStringList found;
    } cases[] = {
        {"b%c", {"AB%CD"}},
        {"a_b", {"A_B"}},
        {"o'n", {"O'NEIL"}},
        // The demo's bill whose name holds a quote comes back whole.
        {"0900037", {"UA4000900037"}},
    };
    // Percent, underscore and quote match only themselves. b%c finds AB%CD but not ABXCD, and a_b
    // finds A_B but not AXB.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Find(c.text), TFinder::frCancelled);
        EXPECT_EQ(SortedRows(), c.found);
    }
    // The last search found one row, and its name keeps the apostrophe.
    EXPECT_EQ(names.value(0), QString::fromUtf8("Казначейські зобов'язання 03.2027"));
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // Text that would end the string in a pasted statement finds nothing and breaks nothing.
    shown = 0;
    const QString attack = "x') OR (1=1) OR ('";
    // The text matches no code or ISIN, so no drop-down is shown and one message tells the user. A
    // normal search right after still works.
    EXPECT_EQ(Find(attack), TFinder::frNoRows);
    EXPECT_EQ(shown, 0) << "no empty drop-down";
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Information);
    EXPECT_EQ(messages.Messages[0].Text,
              Format(Const("SecFindNone", "No financial instrument has \"%s\" in its code or ISIN."), {attack}));
    EXPECT_EQ(Find("brst"), TFinder::frCancelled);
    EXPECT_EQ(SortedRows(), (QStringList{"BRST", "BRSTB1"}));
}

TEST_F(FinderTest, ShortTextFindsNothingAndOnlyNewTextsAreTold) {
    int told = 0;
    finder.OnTextChanged = [&] { ++told; };
    finder.SetText("br");
    // Two characters are too short to search; three are enough.
    EXPECT_FALSE(finder.CanFind());
    EXPECT_EQ(finder.Find(), TFinder::frNothing);
    finder.SetText("br");
    finder.SetText("brs");
    EXPECT_TRUE(finder.CanFind());
    // Setting "br" a second time is not a new text, so three calls notify twice.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(FinderTest, MissingDefinitionIsReported) {
    // The user's catalogue without the finder.
    TJson catalogue = TJson::parse(TLookupManager::CatalogueText().toStdString());
    TJson& items = catalogue["lookup"];
    // Drops the item whose code is Finder and loads the rest. Find then reports frNotLoaded with
    // one error and no drop-down.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const TJson& item) { return item.value("code", std::string()) == "Finder"; }),
                items.end());
    LookupManager->LoadText(QByteArray::fromStdString(catalogue.dump()));
    ASSERT_FALSE(LookupManager->Find("Finder"));

    EXPECT_EQ(Find("brst"), TFinder::frNotLoaded);
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(messages.Messages[0].Text,
              Const("FinderNotLoaded", "Finder lookup not loaded, please update your lookup.json file"));
}

}  // namespace
