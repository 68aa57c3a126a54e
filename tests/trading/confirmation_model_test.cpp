// The confirmation's subject, rows, colours and buttons for parameter sets over the simulator's
// metadata and reference data.

#include "trading/confirmation_model.h"

#include "core/translator.h"
#include "meta/metadata.h"
#include "table_fixture.h"
#include "tables/param_set.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

// A parameter set of any transaction with the listed fields to confirm.
class TTestSet : public TBaseParamSet {
public:
    // Init runs in this constructor's body, after tran_, confirm_ and extra_ are set, so any
    // virtual call it makes reaches the overrides below. Called from the base constructor, the
    // same calls would reach the base versions. The confirm list is stored joined with CRLF.
    explicit TTestSet(QString tran = QStringLiteral("ORDER"), QStringList confirm = {}, QString extra = {})
        : tran_(std::move(tran)), confirm_(confirm.join(QStringLiteral("\r\n"))), extra_(std::move(extra)) {
        Init();
    }
    QString TranName() const override { return tran_; }
    QString ConfirmFields() const override { return confirm_; }
    // With no extra definitions the base list comes back unchanged. Otherwise the extras follow it
    // after a CRLF, as "REPOVALUE DOUBLE" does for the repo quote below.
    QString ExtraFieldDefs() const override {
        return extra_.isEmpty() ? TBaseParamSet::ExtraFieldDefs()
                                : TBaseParamSet::ExtraFieldDefs() + QStringLiteral("\r\n") + extra_;
    }

private:
    // The values given to the constructor, returned as they are by the overrides above.
    QString tran_, confirm_, extra_;
};

// Any value into any field: the typed setters insist on the field's own type.
void Set(TBaseParamSet& set, const char* field, const QVariant& value) { set.FieldByName(field)->SetAsVariant(value); }

// The order of this list is the order the rows must come in. Its eleven fields plus the value row
// make the 12 rows that the dialog test counts.
const QStringList OrderFields = {"BUYSELL",    "SECBOARD",  "SECCODE",  "PRICE",     "QUANTITY", "ACCOUNT",
                                 "CLIENTCODE", "BROKERREF", "MKTLIMIT", "IMMCANCEL", "SPLITFLAG"};

// Fills every field of OrderFields. The value row of the order test comes from these numbers:
// 123.4500 × 15 = 1851.75.
void FillOrder(TBaseParamSet& set, const char* side) {
    Set(set, "BUYSELL", side);
    Set(set, "SECBOARD", "EQBR");
    Set(set, "SECCODE", "BRST");
    Set(set, "PRICE", qint64(1234500));  // 123.4500 at four decimals
    Set(set, "QUANTITY", 15);
    Set(set, "ACCOUNT", "T010001");
    Set(set, "CLIENTCODE", "C0001");
    Set(set, "BROKERREF", "desk 7");
    Set(set, "MKTLIMIT", "L");
    // A single blank, not an empty string: the rows test expects the caption of the metadata
    // constant keyed by " ".
    Set(set, "IMMCANCEL", " ");
    Set(set, "SPLITFLAG", "S");
}

// Returns the first row whose name matches. The "<missing>" marker makes an absent row fail every
// comparison, where an empty string could match an expected empty value.
QString ValueOf(const TConfirmationModel& model, const QString& caption) {
    for (const auto& row : model.Rows())
        if (row.Name == caption) return row.Value;
    return QStringLiteral("<missing>");
}

// The captions of the rows, in the model's order, for comparison with whole expected lists.
QStringList Names(const TConfirmationModel& model) {
    QStringList names;
    for (const auto& row : model.Rows()) names << row.Name;
    return names;
}

// Dereferences FindField without a check, so the field must exist in the set.
QString Label(const TBaseParamSet& set, const char* field) { return set.FindField(field)->DisplayLabel(); }

// A number as digits and its point, whatever separates its thousands.
QString Digits(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

}  // namespace

// The fixture's data and metadata are shared by every test here.
class ConfirmationModelTest : public TTablesTest {};

TEST_F(ConfirmationModelTest, SubjectNamesTheVerbAndTheNounOrTheSetsOwnText) {
    // Looks up a key in the "Consts" section and falls back to the English text given with it.
    const auto text = [](const char* key, const char* english) { return GetText("Consts", key, english); };
    // Removes the two marker sequences from the template, so it can be compared with the plain
    // subject the model builds.
    const QString question = text("ConfirmWithParams", "Do you really want to %s with the following parameters?")
                                 .remove("\\b0 ")
                                 .remove("\\b ");
    // Copies the template before replace(), because QString::replace changes its object in place
    // and would spend the template on the first case.
    const auto ask = [&](const QString& phrase) { return QString(question).replace("%s", phrase); };
    struct TCase {
        const char* Tran;
        int Mode;
        QString Verb;
        QString Expected;
    };
    const QString enter = text("ConfirmEnter", "enter"), order = text("ConfirmOrder", "order");
    const TCase cases[] = {
        {"ORDER", 0, "", ask(enter + " " + order)},
        {"ORDER", 1, "", ask(text("ConfirmEdit", "change") + " " + order)},
        {"WD_ORDERS", 5, "", ask(text("ConfirmWithdraw", "withdraw") + " " + order)},
        {"NEGDEAL", 3, "", ask(text("ConfirmAccept", "accept") + " " + text("ConfirmRpsNegdeal", "RPS negdeal"))},
        {"EXT_REPO_NEGDEAL", 2, "", ask(enter + " " + text("ConfirmExtRepoNegdeal", "REPO negdeal"))},
        {"QUOTE", 4, "", ask(enter + " " + text("ConfirmRpsQuote", "RPS Quote"))},
        {"EXT_REPO_QUOTE", 0, "", ask(enter + " " + text("ConfirmExtRepoQuote", "REPO quote"))},
        // The withdrawal's noun is the whole phrase; a verb of the set's own stands alone.
        {"ASSET_WITHDRAWAL", 0, "", ask(GetText("TransRavoTransferA", "ConfirmRavoTransfer", "withdraw asset"))},
        {"WD_ORDERS", 5, "withdraw orders by security", ask("withdraw orders by security")},
        // No noun for other transactions: the verb alone, without a trailing blank.
        {"WD_REPORT", 0, "", ask(enter)},
    };
    for (const TCase& c : cases) {
        TTestSet set(c.Tran);
        // In this table mode 1 gives "change", mode 3 "accept" and mode 5 "withdraw". Modes 0, 2
        // and 4 all give "enter".
        set.DialogMode = c.Mode;
        // A non-empty ConfirmVerb replaces the whole phrase, noun included.
        set.ConfirmVerb = c.Verb;
        EXPECT_EQ(TConfirmationModel(set).Subject(), c.Expected) << c.Tran << " mode " << c.Mode;
    }
    // The literal English text is checked only when no translation is loaded.
    if (!Translator->Languages().Translated()) {
        EXPECT_EQ(ask(enter + " " + order), "Do you really want to enter order with the following parameters?");
    }

    // A TEXT value stands in for the whole question and is trimmed of its outer blanks.
    TTestSet own("ORDER");
    Set(own, "TEXT", "  Send the packet of 12 orders?  ");
    EXPECT_EQ(TConfirmationModel(own).Subject(), "Send the packet of 12 orders?");
}

TEST_F(ConfirmationModelTest, OrderRowsShowBoardNamePriceDecimalsAndEnumCaptions) {
    TTestSet set("ORDER", OrderFields);
    FillOrder(set, "B");
    set.DialogMode = 0;
    const TConfirmationModel model(set);

    // Every listed field the metadata marks visible, in the listed order; the value after the lots.
    const QString value = GetText("TransConfirmation", "OrderValue", "Value");
    // Builds the expected captions from the set's own labels, with the value caption put in after
    // QUANTITY, where the model inserts it.
    QStringList expected;
    for (const QString& f : OrderFields) {
        expected << Label(set, f.toLatin1().constData());
        if (f == "QUANTITY") expected << value;
    }
    EXPECT_EQ(Names(model), expected);
    // Digits drops whatever separates the thousands, so the check holds under any grouping.
    EXPECT_EQ(Digits(ValueOf(model, value)), "1851.75");

    // Either language's name for the board is accepted, so the check does not depend on the
    // translation loaded.
    const QString board = ValueOf(model, Label(set, "SECBOARD"));
    EXPECT_TRUE(board == "Equities: order book" || board == QString::fromUtf8("Акції: основний режим"))
        << board.toStdString();
    EXPECT_EQ(ValueOf(model, Label(set, "PRICE")), "123.4500");
    EXPECT_EQ(ValueOf(model, Label(set, "QUANTITY")), "15");
    EXPECT_EQ(ValueOf(model, Label(set, "SECCODE")), "BRST");
    EXPECT_EQ(ValueOf(model, Label(set, "BROKERREF")), "desk 7");
    // Enumerated fields show the metadata caption of their code. The check further down confirms
    // that the raw "B" is not shown.
    EXPECT_EQ(ValueOf(model, Label(set, "BUYSELL")), MetaData->GetConstCaption("TBuySell", "B"));
    EXPECT_EQ(ValueOf(model, Label(set, "MKTLIMIT")), MetaData->GetConstCaption("TMktLimit", "L"));
    // The blank remainder mode is a constant of its own ("Queue"), not an empty text.
    EXPECT_EQ(ValueOf(model, Label(set, "IMMCANCEL")), MetaData->GetConstCaption("TImmCancel", " "));
    EXPECT_FALSE(ValueOf(model, Label(set, "IMMCANCEL")).isEmpty());
    EXPECT_NE(ValueOf(model, Label(set, "BUYSELL")), "B");
    // 12 rows (11 fields and the value) at 17 each, plus a fixed 147.
    EXPECT_EQ(model.ClientHeight(), 17 * 12 + 147);

    // Prices follow the security: two decimals for RVIF, none lost or invented; a negative or
    // sub-unit price keeps its sign and leading zero.
    struct TPrice {
        const char* Sec;
        qint64 Units;
        const char* Text;
    };
    // Reuses the filled set. Changing SECCODE alone changes the decimals used: 1234500 reads as 12
    // 345.00 for RVIF but as 123.4500 for BRST. The last case, 999999999999999, must come out
    // digit for digit.
    for (const TPrice& p :
         {TPrice{"RVIF", 1234500, "12 345.00"}, TPrice{"BRST", 5, "0.0005"}, TPrice{"BRST", -1234500, "-123.4500"},
          TPrice{"RVIF", 999999999999999, "9 999 999 999 999.99"}}) {
        Set(set, "SECCODE", p.Sec);
        Set(set, "PRICE", p.Units);
        EXPECT_EQ(ValueOf(TConfirmationModel(set), Label(set, "PRICE")), p.Text) << p.Sec << " " << p.Units;
    }
}

TEST_F(ConfirmationModelTest, TheValueIsWhatTheOrderDialogComputes) {
    // The bond's accrued interest is read from the cached securities table, so the expected value
    // follows whatever data the simulator loaded.
    const QString bondAccrued =
        Scalar(QStringLiteral("SELECT ACCRUEDINT FROM %1 WHERE SECBOARD = 'BNDS' AND SECCODE = 'UA4000900011'")
                   .arg(CacheAlias(QStringLiteral("SECURITIES"))))
            .toString();
    const qint64 accrued = bondAccrued.toLongLong();
    // Without positive accrued interest the bond case would not tell a price with interest from
    // one without.
    ASSERT_GT(accrued, 0) << "a bond between its coupons";
    struct TCase {
        const char* What;
        const char* Board;
        const char* Sec;
        qint64 Price;
        qint64 Lots;
        QString Value;  // empty: no row
    };
    // 30 lots at 32000 give 960.00 because each lot counts ten shares. The bond value is built
    // with the same UnitsText the model uses, so only the arithmetic is under test.
    const TCase cases[] = {
        {"lots of ten shares", "EQBR", "PLAG", 32000, 30, "960.00"},
        // (985.40 + the accrued interest) x 3 bonds.
        {"a bond with its accrued interest", "BNDS", "UA4000900011", 98540, 3,
         TConfirmationModel::UnitsText((98540 + accrued) * 3, 2)},
        {"a market order has none yet", "EQBR", "PLAG", 0, 30, QString()},
        {"a security the board does not trade", "BNDS", "PLAG", 32000, 30, QString()},
    };
    const QString caption = GetText("TransConfirmation", "OrderValue", "Value");
    for (const TCase& c : cases) {
        TTestSet set("ORDER", OrderFields);
        FillOrder(set, "B");
        Set(set, "SECBOARD", c.Board);
        Set(set, "SECCODE", c.Sec);
        Set(set, "PRICE", c.Price);
        Set(set, "QUANTITY", c.Lots);
        const TConfirmationModel model(set);
        // An empty expected value means that no value row may appear at all.
        if (c.Value.isEmpty())
            EXPECT_FALSE(Names(model).contains(caption)) << c.What;
        else
            EXPECT_EQ(Digits(ValueOf(model, caption)), c.Value) << c.What;
    }
}

TEST_F(ConfirmationModelTest, RowsSkipHiddenUnlabelledAndExcludedParameters) {
    // EXTREF and ACTIVATIONTIME are not shown by the metadata, TEXT has no label, NOSUCH is not
    // a field.
    TTestSet order("ORDER", {"SECCODE", "EXTREF", "TEXT", "NOSUCH", "ACTIVATIONTIME", "QUANTITY"});
    Set(order, "SECCODE", "PLAG");
    Set(order, "QUANTITY", 3);
    // Only the two shown fields survive: the hidden, unlabelled and unknown names are dropped
    // without a message.
    EXPECT_EQ(Names(TConfirmationModel(order)), QStringList({Label(order, "SECCODE"), Label(order, "QUANTITY")}));

    // The repo quote shows its repo value in place of the order value, groups thousands, and
    // leaves its start discount out, which the repo negotiated deal shows.
    TTestSet quote("EXT_REPO_QUOTE", {"SECCODE", "REPOORDERVALUE", "STARTDISCOUNT"}, "REPOVALUE DOUBLE");
    Set(quote, "SECCODE", "BRST");
    Set(quote, "REPOORDERVALUE", 1);
    Set(quote, "REPOVALUE", 1234567.5);
    Set(quote, "STARTDISCOUNT", 10);
    const TConfirmationModel quoteModel(quote);
    EXPECT_EQ(Names(quoteModel), QStringList({Label(quote, "SECCODE"), Label(quote, "REPOORDERVALUE")}));
    EXPECT_EQ(ValueOf(quoteModel, Label(quote, "REPOORDERVALUE")), "1 234 567.50");

    TTestSet deal("EXT_REPO_NEGDEAL", {"REPOORDERVALUE", "STARTDISCOUNT"});
    Set(deal, "REPOORDERVALUE", 2500);
    Set(deal, "STARTDISCOUNT", 10);
    const TConfirmationModel dealModel(deal);
    EXPECT_EQ(Names(dealModel), QStringList({Label(deal, "REPOORDERVALUE"), Label(deal, "STARTDISCOUNT")}));
    // For the deal the stored 2500 is shown as 2 500.00.
    EXPECT_EQ(ValueOf(dealModel, Label(deal, "REPOORDERVALUE")), "2 500.00");

    // A password is never shown, even where the server's description would show it.
    TMDTransactionItem* change = MetaData->FindTransaction(QStringLiteral("CHANGE_PASSWORD"));
    ASSERT_NE(change, nullptr);
    for (const char* name : {"CURRENTPW", "NEWPW"})
        if (TMDFieldItem* param = change->params.Find(QString::fromLatin1(name))) param->isVisible = true;
    TTestSet password("CHANGE_PASSWORD", {"CURRENTPW", "NEWPW"});
    Set(password, "CURRENTPW", "old-secret");
    Set(password, "NEWPW", "new-secret");
    // With both password rows dropped no row is left.
    EXPECT_TRUE(TConfirmationModel(password).Rows().empty());
}

TEST_F(ConfirmationModelTest, MoneyWithdrawalShowsAmountAndCurrency) {
    const QStringList fields = {"SECBOARD", "SECCODE", "QUANTITY", "ACCOUNT"};
    // BUYSELL, UAH and CURRENCYID are added through the extra definitions. The UAH flag switches
    // between the securities and the money form.
    TTestSet set("ASSET_WITHDRAWAL", fields, "BUYSELL CHAR\r\nUAH BOOLEAN\r\nCURRENCYID STRING(4)");
    Set(set, "SECBOARD", "TRAN");
    Set(set, "SECCODE", "UAH");
    Set(set, "ACCOUNT", "T010001");
    Set(set, "CURRENCYID", "UAH");
    Set(set, "QUANTITY", 123456705);  // hundredths of the currency

    // As securities, the quantity is a grouped whole number: 123 456 705.
    Set(set, "UAH", false);
    const TConfirmationModel securities(set);
    EXPECT_EQ(ValueOf(securities, Label(set, "QUANTITY")), "123 456 705");

    // As money, the quantity row becomes an amount row in the same place, read in hundredths:
    // 123456705 gives 1 234 567.05. The security row shows CURRENCYID, not the XXXX set in
    // SECCODE.
    Set(set, "SECCODE", "XXXX");
    Set(set, "UAH", true);
    const TConfirmationModel money(set);
    const QString amount = GetText("SettledTrades.Columns", "Amount", "Value");
    EXPECT_EQ(Names(money),
              QStringList({Label(set, "SECBOARD"), Label(set, "SECCODE"), amount, Label(set, "ACCOUNT")}));
    EXPECT_EQ(ValueOf(money, amount), "1 234 567.05");
    EXPECT_EQ(ValueOf(money, Label(set, "SECCODE")), "UAH");
}

TEST_F(ConfirmationModelTest, SideColourCaptionAndButtons) {
    TTestSet set("ORDER", OrderFields);
    struct TSide {
        const char* Side;
        int Colour;
    };
    // A blank side gets 0. The two other numbers are the model's own values for buy and sell.
    for (const TSide& s : {TSide{"B", 13890003}, TSide{"S", 13421817}, TSide{" ", 0}}) {
        Set(set, "BUYSELL", s.Side);
        EXPECT_EQ(TConfirmationModel(set).SideColour(), s.Colour) << s.Side;
    }

    struct TButtons {
        int Kind, Mode;
        bool View, Abort;
    };
    // Kinds 0 and 1 (with modes 4 and 0) give a view-only window. Kinds 2 and 4 with mode 4 add an
    // abort button; kind 2 with mode 0 adds neither.
    for (const TButtons& b : {TButtons{2, 0, false, false}, TButtons{2, 4, false, true}, TButtons{0, 4, true, false},
                              TButtons{1, 0, true, false}, TButtons{4, 4, false, true}}) {
        set.MessageKind = b.Kind;
        set.DialogMode = b.Mode;
        const TConfirmationModel model(set);
        EXPECT_EQ(model.ViewOnly(), b.View) << b.Kind << "/" << b.Mode;
        EXPECT_EQ(model.HasAbort(), b.Abort) << b.Kind << "/" << b.Mode;
        // The caption follows the view-only flag alone.
        EXPECT_EQ(model.Caption(), b.View ? GetText("Consts", "ShowTransaction", "Transaction")
                                          : GetText("TransConfirmation", "Caption", "Confirmation"));
    }
}

TEST_F(ConfirmationModelTest, AskConfirmationNeedsAnInstalledDialog) {
    TTestSet set("ORDER", OrderFields);
    FillOrder(set, "S");
    // With no dialog installed the answer is crNo, so nothing is confirmed silently.
    SetConfirmUI(nullptr);
    EXPECT_EQ(AskConfirmation(set), crNo);

    int rows = -1;
    SetConfirmUI([&](TConfirmationModel& model) {
        rows = static_cast<int>(model.Rows().size());
        // Answers abort for a sell, which FillOrder(set, "S") makes this order. The 12 rows are
        // the 11 fields plus the value.
        return model.SideColour() == 13421817 ? crAbort : crYes;
    });
    EXPECT_EQ(AskConfirmation(set), crAbort);
    EXPECT_EQ(rows, 12);
    // Removes the callback, which refers to the local rows variable, before that variable goes out
    // of scope.
    SetConfirmUI(nullptr);
}

// Tests UnitsText on its own, without the fixture's data.
TEST(ConfirmationUnits, WholeUnitsBecomeDecimalTextExactly) {
    struct TCase {
        qint64 Units;
        int Decimals;
        bool Grouped;
        const char* Text;
    };
    const TCase cases[] = {
        {0, 2, false, "0.00"},
        {7, 4, false, "0.0007"},
        {-7, 2, false, "-0.07"},
        {1234567, 0, true, "1 234 567"},
        {123456789, 2, true, "1 234 567.89"},
        {100000, 2, true, "1 000.00"},
        {9007199254740993, 2, false, "90071992547409.93"},  // beyond a double's exact integers
    };
    // 9007199254740993 is 2^53 + 1, which no double holds. A result exact to the last digit shows
    // that the text is built from the integer.
    for (const TCase& c : cases)
        EXPECT_EQ(TConfirmationModel::UnitsText(c.Units, c.Decimals, c.Grouped), c.Text) << c.Units;
}
