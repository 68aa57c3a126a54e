/*
 * Unit tests for the metadata model, loaded from the kMetadata text through TTestMetaData, plus
 * the fixed-width writing of transaction parameters. The tests check that tables gain standard
 * fields after the server's own, that some tables are added only when another is present, and that
 * constants and captions resolve. They also check that captions change with the language index,
 * that malformed text fails with one message naming the file, and that the version is read from
 * the file's first bytes only. The transaction tests show how TTransactionParams::Piece turns each
 * typed value into an exact-width piece or refuses it. ParamsText joins those pieces, and
 * DefineMemTable maps field types to in-memory columns.
 */
#include "meta/metadata.h"
#include "core/exception.h"
#include "core/quoted_value.h"
#include "memtable/memory_table.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// A metadata model that loads in a chosen interface language.
class TTestMetaData : public TBasicMetaData {
public:
    // Defaults to language index 0. UkrainianAdjustmentsOnlyUnderUkrainian shows that index 2 gets
    // the Ukrainian adjustments, while index 1 differs from 0 only in the CURRENCYID caption.
    explicit TTestMetaData(int language = 0) : language_(language) {}

protected:
    // Overrides the index the base class uses, so LoadText applies the adjustments for the
    // language passed in.
    int LanguageIndex() const override { return language_; }

private:
    int language_;
};

// The fixture spells "orders" in lower case to test lookups. TRADES sends its own CURRENCYID,
// EXT_ORDERBOOK has server keys, EMPTY has no fields at all, ORDER has one parameter with an empty
// name and NOTE has a default. TBuySell is a LIST rather than a COMBO.
const char* kMetadata = R"({"version":"20261212000001",
 "tables":[
  {"name":"orders","caption":"Orders","updateable":true,"fields":[
     {"name":"ORDERNO","type":"INTEGER","size":16,"isKey":true,"caption":"Order","isVisible":true},
     {"name":"PRICE","type":"FIXED","size":12,"decimals":2,"caption":"Прибутковість та прибутковість","description":"Ціна за один цінний папір","isVisible":true}],
   "params":[{"name":"SECBOARD","type":"CHAR","size":4}]},
  {"name":"TRADES","fields":[{"name":"TRADENO","type":"INTEGER","size":16},{"name":"CURRENCYID","type":"CHAR","size":3,"caption":"Own"}]},
  {"name":"SEC_SETTLECODE","fields":[{"name":"SETTLECODE","type":"CHAR","size":12,"isKey":true},
     {"name":"REPOTERM","type":"INTEGER","size":4,"caption":"Term"}]},
  {"name":"REPO2PARAMS","fields":[{"name":"ID","type":"INTEGER","size":9,"isKey":true}]},
  {"name":"EXT_ORDERBOOK","isOrderbook":true,"fields":[
     {"name":"SECBOARD","type":"CHAR","size":4,"isKey":true},{"name":"SECCODE","type":"CHAR","size":12,"isKey":true},
     {"name":"BUYSELL","type":"CHAR","size":1,"isKey":true},{"name":"PRICE","type":"FIXED","size":12,"isKey":true},
     {"name":"ACTIVATIONTIME","type":"TIME","size":6,"isKey":true},{"name":"QUANTITY","type":"INTEGER","size":10}]},
  {"name":"EMPTY"}],
 "transactions":[
  {"name":"ORDER","caption":"Order","params":[
     {"name":"SECBOARD","type":"CHAR","size":4},{"name":"BUYSELL","type":"CHAR","size":1,"enumType":"TBuySell"},
     {"name":"PRICE","type":"FIXED","size":8,"decimals":3},{"name":"QUANTITY","type":"INTEGER","size":5},
     {"name":"VALUE","type":"FLOAT","size":6},{"name":"SETTLEDATE","type":"DATE","size":8},
     {"name":"TIME","type":"TIME","size":6},{"name":"","type":"CHAR","size":3},{"name":"NOTE","type":"CHAR","size":5,"defValue":"hi"}]},
  {"name":"CHANGE_LANGUAGE","caption":"Language","params":[{"name":"LANGUAGEID","type":"CHAR","size":1}]}],
 "types":[
  {"name":"TQuoteBasis","kind":"COMBO","size":1,"consts":[{"name":"Price","value":"P","caption":"Price"},{"name":"Any","value":"A","caption":"Any"}]},
  {"name":"TSecType","kind":"COMBO","size":1,"consts":[{"name":"Share","value":"1","caption":"Share"},{"name":"X","value":"M","caption":"Багатобічний"}]},
  {"name":"TBuySell","kind":"LIST","size":1,"consts":[{"name":"Buy","value":"B","caption":"Buy"}]}]})";

// Marks key fields with a trailing star, so a key field ORDERNO reads "ORDERNO*". This lets one
// list comparison check both the order of fields and which one is the key.
QStringList FieldNames(const TMDFields& fields) {
    QStringList names;
    for (const auto& f : fields) names << f->name + (f->isKey ? "*" : "");
    return names;
}

}  // namespace

TEST(MetaData, TablesGetTheFieldsEveryCacheTableCarries) {
    TTestMetaData md;
    md.LoadText(kMetadata, "m.json");
    EXPECT_EQ(md.Version(), "20261212000001");
    // Lookup ignores the surrounding spaces and the case: " Orders " finds the table sent as
    // "orders".
    TMDTableItem* orders = md.FindTable(" Orders ");
    ASSERT_NE(orders, nullptr);
    // The server's fields come first, followed by CURRENCYID, VER, USR_I, USR_S and USR_SGN.
    // ORDERNO stays the key, so VER is not marked.
    EXPECT_EQ(FieldNames(orders->fields),
              (QStringList{"ORDERNO*", "PRICE", "CURRENCYID", "VER", "USR_I", "USR_S", "USR_SGN"}));
    TMDFieldItem* currency = TBasicMetaData::FindField(orders->fields, "currencyid");
    ASSERT_NE(currency, nullptr);
    // The appended CURRENCYID brings its own default, caption and size of 4. It does not take the
    // size of 3 that TRADES sends.
    EXPECT_EQ(currency->defValue, "UAH");
    EXPECT_EQ(currency->caption, "Settle Currency");
    EXPECT_EQ(currency->size, 4);
    EXPECT_EQ(FieldNames(orders->params), QStringList{"SECBOARD"}) << "parameter fields get nothing appended";

    // A field the server sent is not added twice; VER is the key of a table without one.
    EXPECT_EQ(FieldNames(md.FindTable("TRADES")->fields),
              (QStringList{"TRADENO", "CURRENCYID", "VER*", "USR_I", "USR_S", "USR_SGN"}));
    EXPECT_EQ(md.FindTable("TRADES")->fields.Find("CURRENCYID")->caption, "Own");
    // SEC_SETTLECODE additionally gains a DESCRIPTION field before the standard ones.
    EXPECT_EQ(FieldNames(md.FindTable("SEC_SETTLECODE")->fields),
              (QStringList{"SETTLECODE*", "REPOTERM", "DESCRIPTION", "VER", "USR_I", "USR_S", "USR_SGN"}));
    TMDTableItem* repo2 = md.FindTable("REPO2PARAMS");
    EXPECT_EQ(FieldNames(repo2->fields),
              (QStringList{"ID*", "REPO2AMOUNT", "REPO2COUPONS", "VER", "USR_I", "USR_S", "USR_SGN"}));
    // The added REPO2AMOUNT is a hidden amount with two decimals.
    EXPECT_EQ(repo2->fields.Find("REPO2AMOUNT")->decimals, 2);
    EXPECT_FALSE(repo2->fields.Find("REPO2AMOUNT")->isVisible);
    // A table with no "fields" entry still gets the four standard fields, with VER as its key. Its
    // params list is empty rather than missing.
    EXPECT_EQ(FieldNames(md.FindTable("EMPTY")->fields), (QStringList{"VER*", "USR_I", "USR_S", "USR_SGN"}));
    EXPECT_EQ(md.FindTable("EMPTY")->params.Count(), 0);

    // The order book is keyed by VER alone.
    EXPECT_EQ(FieldNames(md.FindTable("EXT_ORDERBOOK")->fields),
              (QStringList{"SECBOARD", "SECCODE", "BUYSELL", "PRICE", "ACTIVATIONTIME", "QUANTITY", "VER*", "USR_I",
                           "USR_S", "USR_SGN"}));
}

TEST(MetaData, OwnTablesComeWithTheSettlementCodes) {
    TTestMetaData md;
    md.LoadText(kMetadata, "m.json");
    // REPOTERM is not in kMetadata. The model adds it, and the md2 check below shows it appears
    // only when SEC_SETTLECODE is present.
    TMDTableItem* repoterm = md.FindTable("REPOTERM");
    ASSERT_NE(repoterm, nullptr);
    EXPECT_EQ(repoterm->caption, "REPO term");
    // The caption matches the one SEC_SETTLECODE gives its REPOTERM field.
    EXPECT_EQ(repoterm->fields.Find("REPOTERM")->caption, "Term");
    // For a field with no caption to draw on, the caption falls back to the field's name instead
    // of failing.
    EXPECT_EQ(repoterm->fields.Find("SETTLEDATE2")->caption, "SETTLEDATE2") << "a missing field does not fail";
    EXPECT_EQ(FieldNames(md.FindTable("TRANSLOG")->fields),
              (QStringList{"TRANSNO", "SENT", "ACTION", "PARAMETERS", "EXECTIME", "STATUS", "REPLY", "VER*", "USR_I",
                           "USR_S", "USR_SGN"}));
    EXPECT_FALSE(md.FindTable("BRIDGE_CLIENTS")->fields.Find("CODE")->isVisible);
    EXPECT_EQ(md.FindTable("BRIDGE_CLIENTS")->fields.Find("NAME")->size, 255);

    // Renaming SEC_SETTLECODE removes both REPOTERM and TRANSLOG, so both depend on that table
    // being sent.
    QByteArray without = kMetadata;
    without.replace("SEC_SETTLECODE", "OTHER_TABLE");
    TTestMetaData md2;
    md2.LoadText(without, "m.json");
    EXPECT_EQ(md2.FindTable("REPOTERM"), nullptr);
    EXPECT_EQ(md2.FindTable("TRANSLOG"), nullptr);
}

TEST(MetaData, TypesConstantsAndTheirCaptions) {
    TTestMetaData md;
    md.LoadText(kMetadata, "m.json");
    // Drops TQuoteBasis "A" and TSecType "M". Without this call, the language test still finds
    // "M".
    md.RemoveObsoleteConsts();
    EXPECT_EQ(md.FindConst("TQuoteBasis", "A"), nullptr);
    EXPECT_NE(md.FindConst("TQuoteBasis", "P"), nullptr);
    EXPECT_EQ(md.FindConst("TSecType", "M"), nullptr);
    // Type names match in any case.
    EXPECT_EQ(md.GetConstCaption("tsectype", "1"), "Share");
    EXPECT_EQ(md.GetConstCaption("TBuySell", "B"), "") << "a LIST has no display captions";
    // TMsgSentRecv is not in the text. The model adds it as a GROUP with two captioned constants,
    // and the upper-case name finds it.
    EXPECT_EQ(md.GetConstCaption("TMsgSentRecv", "S"), "Outgoing");
    EXPECT_EQ(md.GetConstCaption("TMsgSentRecv", "R"), "Incoming");
    EXPECT_EQ(md.FindType("TMSGSENTRECV")->kind, "GROUP");
}

TEST(MetaData, UkrainianAdjustmentsOnlyUnderUkrainian) {
    // Only index 2 changes the price captions, the transaction caption and the "M" constant. The
    // CURRENCYID caption differs only at index 0.
    for (int language : {0, 1, 2}) {
        TTestMetaData md(language);
        md.LoadText(kMetadata, "m.json");
        const TMDFieldItem* price = md.FindTable("ORDERS")->fields.Find("PRICE");
        const bool ua = language == 2;
        EXPECT_EQ(price->caption,
                  ua ? QStringLiteral("Дохідність та дохідність") : QStringLiteral("Прибутковість та прибутковість"))
            << language;
        EXPECT_EQ(price->description,
                  ua ? QStringLiteral("Ціна за один лот") : QStringLiteral("Ціна за один цінний папір"));
        EXPECT_EQ(md.FindTransaction("CHANGE_LANGUAGE")->caption,
                  ua ? QStringLiteral("Налаштування мови для повідомлень ТС") : QStringLiteral("Language"));
        EXPECT_EQ(md.FindConst("TSecType", "M")->caption,
                  ua ? QStringLiteral("Угода") : QStringLiteral("Багатобічний"));
        EXPECT_EQ(md.FindTable("ORDERS")->fields.Find("CURRENCYID")->caption,
                  language == 0 ? QStringLiteral("Settle Currency") : QStringLiteral("Валюта розрахунків"));
    }
}

// Covers text that is not JSON, an array at the root, an empty version, missing transactions and
// tables given as an object. Each one must raise the same Exception, naming the path passed to
// LoadText.
TEST(MetaData, FormatErrors) {
    for (const char* bad :
         {"not json", "[]", R"({"version":"","tables":[],"transactions":[],"types":[]})",
          R"({"version":"v","tables":[],"types":[]})", R"({"version":"v","tables":{},"transactions":[],"types":[]})"}) {
        TTestMetaData md;
        try {
            md.LoadText(bad, "/x/MetaData-EN.json");
            FAIL() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибочный формат файла метаданных \"/x/MetaData-EN.json\"."));
        }
    }
}

TEST(MetaData, VersionIsReadFromTheFirstBytes) {
    TTempHome home;
    const QString file = home.Path() + "/MetaData-EN.json";
    struct Case {
        QByteArray text;
        const char* version;
        bool current;
    };
    // Only the first case is current: the compact prefix with the version asked for. A different
    // version, a pretty-printed header, a version that is not the first key, or a shorter version
    // that matches exactly all count as not current.
    const Case cases[] = {
        {R"({"version":"20261212000001","tables":[]})", "20261212000001", true},
        {R"({"version":"20261212000001","tables":[]})", "20261212000002", false},
        {"{\r\n  \"version\": \"20261212000001\"}", "20261212000001", false},
        {R"({"tables":[],"version":"20261212000001"})", "20261212000001", false},
        {R"({"version":"2026121200"})", "2026121200", false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(file, c.text);
        EXPECT_EQ(TMetaData::CheckMetaVersion(file, c.version), c.current) << c.text.constData();
    }
    // A missing file is never current.
    EXPECT_FALSE(TMetaData::CheckMetaVersion(home.Path() + "/none.json", "20261212000001"));
}

TEST(Transactions, FixedWidthText) {
    TTestMetaData md;
    md.LoadText(kMetadata, "m.json");
    // Transaction names match in any case. An unknown name returns null rather than throwing.
    auto t = md.CreateTransaction("order");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(md.CreateTransaction("NOPE"), nullptr);
    auto& p = t->Params();
    // The JSON lists nine parameters. The one with an empty name is dropped, leaving eight.
    EXPECT_EQ(p.Count(), 8) << "a parameter without a name is skipped";
    EXPECT_EQ(p.FindParam("note")->value, "hi") << "values start as the defaults";
    // VALUE is stored under its quoted form, and so is TIME below. PRICE is not, which is why the
    // quoted "PRICE" case is skipped.
    EXPECT_EQ(p.FindParam("VALUE"), nullptr) << "a reserved name only in quotes";
    EXPECT_NE(p.FindParam("\"value\""), nullptr);

    struct Case {
        const char* param;
        const char* value;
        const char* piece;
    };
    // With PRICE at 8 wide and 3 decimals, "12,5" becomes 12.500, so the digits 12500 are
    // zero-padded to "00012500". A minus sign takes the first position. An empty number gives
    // zeros, while blanks alone or an empty date give spaces.
    const Case cases[] = {
        {"SECBOARD", "AB", "AB  "},
        {"SECBOARD", "ЦБУ", "ЦБУ "},
        {"BUYSELL", "B ", "B"},
        {"\"PRICE\"", "", ""},
        {"PRICE", "12,5", "00012500"},
        {"PRICE", "7", "00007000"},
        {"PRICE", "-1.234", "-0001234"},
        {"QUANTITY", "-12", "-0012"},
        {"QUANTITY", "42", "00042"},
        {"QUANTITY", " +42 ", "00042"},
        {"QUANTITY", "", "00000"},
        {"\"VALUE\"", "1.5", "000015"},
        {"SETTLEDATE", "31.12.2026", "20261231"},
        {"SETTLEDATE", "", "        "},
        {"QUANTITY", "   ", "     "},
        {"\"TIME\"", "10:15:30", "101530"},
    };
    for (const Case& c : cases) {
        TTransactionParamItem* item = p.FindParam(c.param);
        if (!item) continue;  // "PRICE" in quotes is not a parameter
        EXPECT_EQ(TTransactionParams::Piece(*item->param, QString::fromUtf8(c.value), false, "ORDER"),
                  QString::fromUtf8(c.piece))
            << c.param << " " << c.value;
    }
    // A six-wide FIXED with 2 decimals writes -1.23 as the digits 123 after the sign, giving
    // "-00123". With the third argument true, the value is ignored and the piece is all spaces.
    TMDFieldItem six;
    six.name = "RATE";
    six.type = "FIXED";
    six.size = 6;
    six.decimals = 2;
    EXPECT_EQ(TTransactionParams::Piece(six, "-1.23", false, "X"), "-00123");
    EXPECT_EQ(TTransactionParams::Piece(six, "anything", true, "X"), "      ");

    // Values that do not fit, or are not what the type holds, are refused, naming the
    // parameter and the transaction: a text is never cut to the width (it would send another value).
    for (const auto& [param, value] : std::vector<std::pair<QString, QString>>{{"SECBOARD", "ABCDEF"},
                                                                               {"QUANTITY", "123456"},
                                                                               {"PRICE", "123456,5"},
                                                                               {"PRICE", "-1.23456"},
                                                                               {"SETTLEDATE", "not a date"},
                                                                               {"\"VALUE\"", "1234567"},
                                                                               {"BUYSELL", "BS"},
                                                                               {"QUANTITY", "1e5"},
                                                                               {"QUANTITY", "12a"},
                                                                               {"QUANTITY", "1.5"},
                                                                               {"QUANTITY", "-"},
                                                                               {"QUANTITY", "--1"}}) {
        try {
            TTransactionParams::Piece(*p.FindParam(param)->param, value, false, "ORDER");
            FAIL() << param.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains("ORDER")) << e.Message().toStdString();
            // The parameter must appear in the message without its double quotes, so "\"VALUE\""
            // is looked for as VALUE.
            EXPECT_TRUE(e.Message().contains(QString(param).remove(QLatin1Char(0x22)))) << e.Message().toStdString();
        }
    }

    p.SetValue("SECBOARD", "TQBR");
    p.SetValue("BUYSELL", "B");
    p.SetValue("PRICE", 12.5);
    p.SetValue("QUANTITY", qint64(10));
    p.SetValue("\"VALUE\"", 1e-7);
    // A small double is kept as plain decimal digits, because an exponent would be refused later:
    // FLOAT rejects "1e-7".
    EXPECT_EQ(p.FindParam("\"VALUE\"")->value, "0.0000001") << "never an exponent";
    p.SetValue("\"VALUE\"", "125");
    p.SetValue("SETTLEDATE", QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    p.SetValue("\"TIME\"", "10:00:00");
    // Setting empty makes NOTE go out as five spaces instead of its default "hi".
    p.FindParam("NOTE")->empty = true;
    // The pieces are TQBR, B, 00012500 (PRICE), 00010 (QUANTITY), 000125 (VALUE), 20261231,
    // 100000, then five spaces for NOTE.
    EXPECT_EQ(p.ParamsText(),
              "TQBRB0001250000010000125202612311000"
              "00     ");
    // A two-letter side would have shifted every later field.
    p.SetValue("BUYSELL", "BS");
    // ParamsText refuses the whole text rather than letting an oversized piece shift later fields.
    EXPECT_THROW(p.ParamsText(), Exception);
    p.SetValue("BUYSELL", "B");
    // The lines use unquoted names and the values as set, with the date written in full. Lines are
    // joined by CR LF with none after the last, and NOTE still shows "hi" despite its empty flag.
    EXPECT_EQ(
        p.ParamsLines(),
        "SECBOARD=TQBR\r\nBUYSELL=B\r\nPRICE=12.5\r\nQUANTITY=10\r\nVALUE=125\r\nSETTLEDATE=31.12.2026 00:00:00\r\n"
        "TIME=10:00:00\r\nNOTE=hi");

    // Message drops a leading "(code) " only when text follows it. A bare code, or text with no
    // code, is returned unchanged.
    t->ResultMessage = "(262) Not enough money";
    EXPECT_EQ(t->Message(), "Not enough money");
    t->ResultMessage = "(262)";
    EXPECT_EQ(t->Message(), "(262)");
    t->ResultMessage = "Done";
    EXPECT_EQ(t->Message(), "Done");
}

// Every type reads its value strictly: what it cannot write exactly is refused, naming the
// parameter and the transaction, never cut, never changed into another value.
TEST(Transactions, EachTypeWritesItsValueExactlyOrRefusesIt) {
    struct Case {
        const char* type;
        int size;
        int decimals;
        const char* value;
        const char* piece;    // nullptr: refused
        const char* refusal;  // a part of the refusal's text
    };
    // Widths count characters, not UTF-16 units, so four emoji fit a width of 4 and five do not.
    // Trailing spaces are trimmed before fitting, so "ABCD  " fits.
    const Case cases[] = {
        // Widths count characters: one outside the basic plane is one.
        {"CHAR", 4, 0, "AB", "AB  ", ""},
        {"CHAR", 4, 0, "ЦБУ", "ЦБУ ", ""},
        {"CHAR", 4, 0, "A\U0001F600", "A\U0001F600  ", ""},
        {"CHAR", 4, 0, "\U0001F600\U0001F600\U0001F600\U0001F600", "\U0001F600\U0001F600\U0001F600\U0001F600", ""},
        {"CHAR", 4, 0, "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", nullptr, "does not fit its width of 4"},
        {"CHAR", 4, 0, "ABCD  ", "ABCD", ""},
        {"CHAR", 4, 0, "ABCDE", nullptr, "does not fit"},
        {"CHAR", 4, 0, "", "    ", ""},
        {"TEXT", 5, 0, "ab", "ab   ", ""},
        {"TEXT", 2, 0, "abc", nullptr, "does not fit"},
        // Whole numbers: a sign, digits; leading zeros do not count against the width.
        {"INTEGER", 5, 0, "-12", "-0012", ""},
        {"INTEGER", 5, 0, " +42 ", "00042", ""},
        {"INTEGER", 5, 0, "000000042", "00042", ""},
        {"INTEGER", 5, 0, "-1234", "-1234", ""},
        {"INTEGER", 5, 0, "-0", "00000", ""},
        {"INTEGER", 5, 0, "", "00000", ""},
        {"INTEGER", 5, 0, "   ", "     ", ""},
        {"INTEGER", 5, 0, "123456", nullptr, "does not fit"},
        {"INTEGER", 5, 0, "-12345", nullptr, "does not fit"},
        {"INTEGER", 5, 0, "1e3", nullptr, "not a whole number"},
        {"INTEGER", 5, 0, "1.5", nullptr, "not a whole number"},
        {"INTEGER", 5, 0, "1 0", nullptr, "not a whole number"},
        {"INTEGER", 5, 0, "--1", nullptr, "not a whole number"},
        {"INTEGER", 5, 0, "\u0661\u0662", nullptr, "not a whole number"},
        // Amounts: at most one point, never more decimals than the field has.
        {"FIXED", 8, 2, "12,5", "00001250", ""},
        {"FIXED", 8, 2, "7", "00000700", ""},
        {"FIXED", 8, 2, "-5.5", "-0000550", ""},
        {"FIXED", 8, 2, "10.99", "00001099", ""},
        {"FIXED", 8, 2, "10.990", "00001099", ""},
        {"FIXED", 8, 2, ".5", "00000050", ""},
        {"FIXED", 8, 2, "5.", "00000500", ""},
        {"FIXED", 8, 2, "-0.00", "00000000", ""},
        {"FIXED", 8, 2, "123456.78", "12345678", ""},
        {"FIXED", 8, 2, "1234567.8", nullptr, "does not fit"},
        {"FIXED", 8, 2, "10.999", nullptr, "more than 2 decimals"},
        {"FIXED", 8, 2, "abc", nullptr, "not a number"},
        {"FIXED", 8, 2, "1.2.3", nullptr, "not a number"},
        {"FIXED", 8, 2, "1,2.3", nullptr, "not a number"},
        {"FIXED", 8, 2, "1e3", nullptr, "not a number"},
        {"FIXED", 8, 2, "1 0", nullptr, "not a number"},
        {"FIXED", 8, 2, "-", nullptr, "not a number"},
        {"FIXED", 8, 2, ".", nullptr, "not a number"},
        {"FIXED", 6, 0, "12.0", "000012", ""},
        {"FIXED", 6, 0, "12.5", nullptr, "more than 0 decimals"},
        {"FLOAT", 6, 0, "1.5", "000015", ""},
        {"FLOAT", 6, 0, "-1,5", "-00015", ""},
        {"FLOAT", 6, 0, "1e-7", nullptr, "not a number"},
        {"FLOAT", 6, 0, "1.2.3", nullptr, "not a number"},
        // Dates and times only in their forms; a time is no date, a date no time.
        {"DATE", 8, 0, "31.12.2026", "20261231", ""},
        {"DATE", 8, 0, "2026-12-31", "20261231", ""},
        {"DATE", 8, 0, "20261231", "20261231", ""},
        {"DATE", 8, 0, "31.12.2026 10:00:00", "20261231", ""},
        {"DATE", 8, 0, "2026-12-31T10:00:00", "20261231", ""},
        {"DATE", 8, 0, "", "        ", ""},
        {"DATE", 8, 0, "10:00", nullptr, "not a date"},
        {"DATE", 8, 0, "10:00:00", nullptr, "not a date"},
        {"DATE", 8, 0, "30.12.1899 10:00:00", nullptr, "not a date"},
        {"DATE", 8, 0, "31.02.2026", nullptr, "not a date"},
        {"DATE", 8, 0, "31.12.2026 25:00:00", nullptr, "not a date"},
        {"DATE", 8, 0, "29.02.2024 23:59:59", "20240229", ""},
        {"DATE", 8, 0, " 31.12.2026 10:00:00 ", "20261231", ""},
        {"DATE", 8, 0, "31.02.2026 10:00:00", nullptr, "not a date"},
        {"DATE", 8, 0, "31.12.0000 10:00:00", nullptr, "not a date"},
        {"DATE", 6, 0, "31.12.2026", nullptr, "does not fit"},
        {"TIME", 6, 0, "10:15:30", "101530", ""},
        {"TIME", 6, 0, "10:15", "101500", ""},
        {"TIME", 6, 0, "30.12.1899 10:15:30", "101530", ""},
        {"TIME", 6, 0, "30.12.1899 23:59:60", nullptr, "not a time"},
        {"TIME", 6, 0, "", "      ", ""},
        {"TIME", 6, 0, "31.12.2026", nullptr, "not a time"},
        {"TIME", 6, 0, "20261231", nullptr, "not a time"},
        {"TIME", 6, 0, "25:00", nullptr, "not a time"},
        // A type of its own goes as it is, at its width only.
        {"PRICE", 4, 0, "1234", "1234", ""},
        {"PRICE", 4, 0, "12", nullptr, "not 4 characters wide"},
    };
    // Every accepted case is also written with the empty flag set, which must give spaces as wide
    // as the field.
    for (const Case& c : cases) {
        TMDFieldItem param;
        param.name = "AMOUNT";
        param.type = c.type;
        param.size = c.size;
        param.decimals = c.decimals;
        const QString value = QString::fromUtf8(c.value);
        const std::string what = std::string(c.type) + " " + c.value;
        if (c.piece) {
            EXPECT_EQ(TTransactionParams::Piece(param, value, false, "NEGDEAL"), QString::fromUtf8(c.piece)) << what;
            EXPECT_EQ(TTransactionParams::Piece(param, value, true, "NEGDEAL"), QString(c.size, ' ')) << what;
            continue;
        }
        try {
            const QString piece = TTransactionParams::Piece(param, value, false, "NEGDEAL");
            ADD_FAILURE() << what << " went out as \"" << piece.toStdString() << '"';
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(c.refusal)) << what << ": " << e.Message().toStdString();
            // Each refusal names the parameter and the transaction in one fixed phrase.
            EXPECT_TRUE(e.Message().contains("parameter AMOUNT of transaction NEGDEAL")) << e.Message().toStdString();
        }
    }
}

// A refusal never quotes a password, and quotes a long value only in part.
TEST(Transactions, RefusalsQuoteNoPasswordAndNoLongValue) {
    TMDFieldItem pw;
    pw.type = "CHAR";
    pw.size = 8;
    const QString secret = "Sup3r-Secret-Passw0rd";
    // A value for NEWPW or CURRENTPW, in any case, is shown as "****" in the refusal instead of
    // its text.
    for (const char* name : {"NEWPW", "CURRENTPW", "newpw"}) {
        pw.name = name;
        try {
            TTransactionParams::Piece(pw, secret, false, "CHANGE_PASSWORD");
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_FALSE(e.Message().contains("Secret")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("\"****\"")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("parameter %1 of transaction CHANGE_PASSWORD").arg(name)));
        }
    }
    TMDFieldItem text;
    text.name = "MESSAGE";
    text.type = "CHAR";
    text.size = 256;
    // The string holds 100*1024 characters, because the final emoji counts as one. After the first
    // kQuotedValueLimit characters, the message reports exactly the rest as "more characters".
    const QString huge = QString(100 * 1024 - 1, 'x') + QStringLiteral("\U0001F600");
    try {
        TTransactionParams::Piece(text, huge, false, "MESSAGE_SEND");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_LT(e.Message().size(), 500) << "the value is quoted only in part";
        EXPECT_TRUE(e.Message().contains(QString(kQuotedValueLimit, 'x') + "... (" +
                                         QString::number(100 * 1024 - kQuotedValueLimit) + " more characters)"))
            << e.Message().left(400).toStdString();
    }
}

TEST(MetaData, DefineMemTableFromATable) {
    TTestMetaData md;
    md.LoadText(kMetadata, "m.json");
    TMemTable* table = nullptr;
    // An unknown table returns false and leaves the out pointer null.
    EXPECT_FALSE(md.DefineMemTable("NOPE", QString(), table));
    EXPECT_EQ(table, nullptr);
    ASSERT_TRUE(md.DefineMemTable("EXT_ORDERBOOK", "NOTE STRING(20)\r\nFLAG BOOLEAN", table));
    // The caller owns the table DefineMemTable creates.
    std::unique_ptr<TMemTable> owned(table);
    struct Case {
        const char* name;
        int type;
    };
    // CHAR of size 4 maps to a string and of size 1 to a char. FIXED maps to a double, TIME to a
    // date-time, INTEGER of size 10 to a 64-bit integer and VER to an integer.
    const Case cases[] = {
        {"SECBOARD", mftString}, {"BUYSELL", mftChar}, {"PRICE", mftDouble}, {"ACTIVATIONTIME", mftDateTime},
        {"QUANTITY", mftInt64},  {"VER", mftInteger},  {"NOTE", mftString},  {"FLAG", mftBoolean},
    };
    for (const Case& c : cases) {
        TMemField* f = owned->FindField(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->DataType(), c.type) << c.name;
    }
    // Twelve fields: the six sent by the server, the four standard ones and the two from the
    // definition text.
    EXPECT_EQ(owned->Fields()->Count(), 12);
    // WrittenName quotes the reserved "value" and keeps its case, while "VALUES" is not reserved.
    EXPECT_EQ(WrittenName("value"), "\"value\"");
    EXPECT_EQ(WrittenName("VALUES"), "VALUES");
}
