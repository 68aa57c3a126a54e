// The settlement codes of a security as the deal and quote dialogs offer them: read from the
// simulator per board and security, narrowed by the user's value sets, with their repo terms.

#include "table_fixture.h"

#include "core/exception.h"
#include "data/classifier.h"
#include "data/mem_lookup.h"
#include "data/value_sets.h"
#include "memtable/memory_table.h"
#include "trading/settle_code_lookup.h"

#include <gtest/gtest.h>

namespace {

// Walks the lookup's 1-based records through MoveTo and collects one field's text. It leaves the
// cursor on the last record.
QStringList Column(TMemLookup& lookup, const QString& field) {
    QStringList values;
    for (int i = 1; i <= lookup.RecordCount(); ++i) {
        lookup.MoveTo(i);
        values << lookup.ValueText(field);
    }
    return values;
}

// Read takes the board padded to 4 characters followed by the security padded to 12, so "EQQT" and
// "BRST" make a 16-character key.
QString Key(const QString& board, const QString& security) {
    return board.leftJustified(4, QLatin1Char(' ')) + security.leftJustified(12, QLatin1Char(' '));
}

class SettleCodeLookup : public TTablesTest {
protected:
    // One test points the global ValueSets at a manager local to that test; it is reset here so no
    // later test sees a dead object.
    void TearDown() override {
        ValueSets = nullptr;
        TTablesTest::TearDown();
    }
};

// On the quote board BRST gets T0, T1 and T2, sorted and unfiltered. Select matches "t1" to T1 and
// takes its date and description from the classifier. A T code has no repo terms.
TEST_F(SettleCodeLookup, ASecurityBringsItsCodesSortedWithDatesAndRepoTerms) {
    TSecSettleCodeLookup codes;
    ASSERT_TRUE(codes.Read(Key("EQQT", "BRST")));
    EXPECT_EQ(Column(*codes.Codes(), "SETTLECODE"), QStringList({"T0", "T1", "T2"}))
        << "no repo codes and no cancellation on a quote board";
    EXPECT_FALSE(codes.Filtered());

    EXPECT_EQ(codes.Select("t1"), "T1");
    const TSettleCode* t1 = Classifier->SettleCodes().Find("T1");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(codes.SettleDate(), t1->SettleDate());
    EXPECT_EQ(Column(*codes.Codes(), "DESCRIPTION").at(1), t1->DisplayName());
    EXPECT_EQ(codes.Terms()->RecordCount(), 0);

    // Another security: the chosen code stays while it is listed, and goes when it is not.
    ASSERT_TRUE(codes.Read(Key("REPO", "UA4000900011")));
    EXPECT_EQ(Column(*codes.Codes(), "SETTLECODE"), QStringList({"R001", "R007", "R030"}));
    EXPECT_TRUE(codes.Code().isEmpty());
    EXPECT_EQ(codes.SettleDate(), QDate());
    EXPECT_EQ(codes.AccruedInt(), 0);

    EXPECT_EQ(codes.Select("R030"), "R030");
    // R030 offers the single term 30. A term of another code such as 7 is refused with -1, and
    // choosing 30 puts the second date 30 days after the settlement date.
    EXPECT_EQ(Column(*codes.Terms(), "REPOTERM"), QStringList({"30"}));
    EXPECT_EQ(codes.SelectTerm(7), -1) << "a term of another code";
    EXPECT_EQ(codes.SelectTerm(30), 30);
    EXPECT_EQ(codes.SettleDate2(), codes.SettleDate().addDays(30));
    EXPECT_GT(codes.AccruedInt(), 0) << "a coupon bond accrues up to the settlement date";

    // No key: nothing offered, nothing chosen.
    codes.Read(QString());
    EXPECT_EQ(codes.Count(), 0);
    EXPECT_TRUE(codes.Code().isEmpty());
    EXPECT_EQ(codes.Term(), -1);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

// A value-set list for EQQT keeping only T0 and T2 filters that board, and Select then refuses the
// dropped T1. EQN2 has no list, so its codes stay whole and unfiltered.
TEST_F(SettleCodeLookup, TheValueSetsLeaveOutCodesOfTheBoardOnly) {
    TValueSetsManager sets;
    ASSERT_TRUE(sets.Init());
    sets.InitBoards({{"EQQT", "Quotes"}, {"EQN2", "Deals"}});
    TVSList* list = sets.SetOf(vsSettleCodes).FindList("EQQT", true);
    list->IDs.Add("T0");
    list->IDs.Add("T2");
    sets.SetActive(true);
    ValueSets = &sets;

    TSecSettleCodeLookup codes;
    codes.Read(Key("EQQT", "BRST"));
    EXPECT_EQ(Column(*codes.Codes(), "SETTLECODE"), QStringList({"T0", "T2"}));
    EXPECT_TRUE(codes.Filtered());
    EXPECT_TRUE(codes.Select("T1").isEmpty());

    codes.Read(Key("EQN2", "BRST"));
    EXPECT_EQ(Column(*codes.Codes(), "SETTLECODE"), QStringList({"T0", "T1", "T2"}));
    EXPECT_FALSE(codes.Filtered());
}

// Fill sorts the server's rows T2, T0, ZZ9 into T0, T2, ZZ9. A code the classifier knows takes the
// classifier's description, and ZZ9 keeps the server's text.
TEST_F(SettleCodeLookup, ACodeComesInTheLookupsOrderWithTheReferencesDescription) {
    TSecSettleCodeLookup codes;
    TMemTable answer;
    answer.Fields()->BeginDeclare();
    answer.Fields()->AddFieldDecls("SETTLECODE STRING(12)\nSETTLEDATE DATETIME\nDESCRIPTION STRING(30)");
    answer.Fields()->EndDeclare();
    for (const char* code : {"T2", "T0", "ZZ9"}) {
        answer.Append();
        answer.SetAsString("SETTLECODE", code);
        answer.SetAsString("DESCRIPTION", "as the server says");
    }
    codes.Fill(answer, "EQQT");
    EXPECT_EQ(Column(*codes.Codes(), "SETTLECODE"), QStringList({"T0", "T2", "ZZ9"}));
    EXPECT_EQ(Column(*codes.Codes(), "DESCRIPTION"),
              QStringList({Classifier->SettleCodes().Find("T0")->DisplayName(),
                           Classifier->SettleCodes().Find("T2")->DisplayName(), "as the server says"}))
        << "a code the reference lacks keeps the server's words";

    // A look-up column of a kind the copy cannot hold is refused, naming its type.
    TMemFields& fields = *codes.Codes()->Table()->Fields();
    fields.BeginDeclare();
    fields.AddFieldDecls("SETTLECODE STRING(12)\nSETTLEDATE BOOLEAN");
    fields.EndDeclare();
    try {
        codes.Fill(answer, "EQQT");
        FAIL() << "a boolean column was copied";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "wrong memory field data type 14");
    }
}

}  // namespace
