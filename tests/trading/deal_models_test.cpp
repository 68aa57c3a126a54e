// The quote and deal models: the overall-amount arithmetic, whole-number conversions of repo
// values, the second leg's key, and quotes and deals sent to the simulator and answered there.

#include "table_fixture.h"

#include "support/message_recorder.h"

#include "core/params.h"
#include "data/db_lookup.h"
#include "net/profile.h"
#include "tables/param_sets.h"
#include "trading/confirmation_model.h"
#include "trading/negdeal_model.h"
#include "trading/profit_calculator_hook.h"
#include "trading/quote_model.h"
#include "trading/repo_models.h"
#include "trading/settle_code_lookup.h"
#include "trading/transactions.h"

#include <gtest/gtest.h>
#include <ravosim/server.h>
#include <nlohmann/json.hpp>

namespace {

// ---- the overall-amount entry, with a security's particulars set by hand ----

class TDealAmounts : public TNegdealModel {
public:
    // Sets the security's particulars directly on the model's members, so the arithmetic runs
    // without a lookup. Value entry is turned on.
    TDealAmounts(int64_t accrued, int64_t lotSize, int decimals, int64_t minStep = 1) {
        accrued_ = accrued;
        lotSize_ = lotSize;
        decimals_ = decimals;
        minStep_ = minStep;
        board_ = "EQN2";
        secCode_ = "TEST";
        SetValueEntry(true);
    }
    // Stores the four values as they are, without recomputing. Each case then runs a single step
    // on exactly these inputs.
    void Put(TOptInt price, TOptInt priceAI, TOptInt quantity, TOptInt value) {
        price_ = price;
        priceAI_ = priceAI;
        quantity_ = quantity;
        value_ = value;
    }
};

// The recorder catches any message. The checks further down expect it to stay empty.
TEST(DealAmounts, TheOverallAmountGivesThePriceByLotSizeAndAccruedInterest) {
    TMessageRecorder messages;
    // 10 lots for 10 500.00 with 50.00 accrued: 1 050.00 with interest, 1 000.00 without.
    TDealAmounts deal(5000, 1, 2);
    ASSERT_TRUE(deal.EnterQuantity(10));
    ASSERT_TRUE(deal.EnterAmount(1050000));
    // 1050000 over 10 pieces gives 105000 with interest. Less the 5000 accrued, that is a price of
    // 100000.
    EXPECT_EQ(deal.PriceAI(), 105000);
    EXPECT_EQ(deal.Price(), 100000);
    EXPECT_EQ(deal.Pieces(), 10);

    struct TCase {
        const char* What;
        int64_t LotSize;
        TOptInt Price, PriceAI, Quantity, Value;
        bool (TNegdealModel::*Step)();
        TOptInt WantPrice, WantPriceAI, WantQuantity, WantValue;
    };
    // Accrued is 50 (0.50) in every case. For "to lots", 10 000.00 at 125.00 a piece in lots of 10
    // buys exactly 8 lots. The price then comes from the value: 1000000 / 80 = 12500, less 50, is
    // 12450.
    const TCase cases[] = {
        // "-> price": the value from the price (10 lots of 10 at 12.00 + 0.50), then back.
        {"to price, lots of 10", 10, 1200, 1250, 10, 999, &TNegdealModel::ToPrice, 1200, 1250, 10, 125000},
        // "-> lots": 10 000.00 buys 8 lots of 10 at 125.00 a piece; the price then follows the value.
        {"to lots, lots of 10", 10, 12000, 12500, 3, 1000000, &TNegdealModel::ToLots, 12450, 12500, 8, 1000000},
        {"to lots without a quantity", 10, 12000, 12500, 0, 1000000, &TNegdealModel::ToLots, 12000, 12500, 0, 1000000},
        // "-> price" by the price with interest: the value of 7 lots of 10 at 20.50.
        {"price with interest", 10, 0, 2050, 7, 1, &TNegdealModel::AIToPrice, 2000, 2050, 7, 143500},
    };
    for (const TCase& c : cases) {
        TDealAmounts m(50, c.LotSize, 2);
        m.Put(c.Price, c.PriceAI, c.Quantity, c.Value);
        // Calls the step under test through the member pointer on this case's model.
        ASSERT_TRUE((m.*c.Step)()) << c.What;
        EXPECT_EQ(m.Price(), c.WantPrice) << c.What;
        EXPECT_EQ(m.PriceAI(), c.WantPriceAI) << c.What;
        EXPECT_EQ(m.Quantity(), c.WantQuantity) << c.What;
        EXPECT_EQ(m.Value(), c.WantValue) << c.What;
    }

    // Past the value limit the entered price goes to 0 once; the rest stays.
    TDealAmounts huge(0, 1, 0);
    huge.Put(OrderValueLimit, std::nullopt, 1000, std::nullopt);
    ASSERT_TRUE(huge.ToPrice());
    EXPECT_EQ(huge.Price(), 0);
    EXPECT_EQ(huge.Value(), 0);
    huge.Put(std::nullopt, OrderValueLimit, 1000, std::nullopt);
    ASSERT_TRUE(huge.AIToPrice());
    EXPECT_EQ(huge.PriceAI(), 0);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // An amount beyond the limit is refused and the previous one kept.
    EXPECT_FALSE(deal.EnterAmount(OrderValueLimit + 1));
    EXPECT_EQ(deal.Value(), 1050000);
}

TEST(DealAmounts, NoStepIsCheckedWithoutAMinimumStep) {
    TMessageRecorder messages;
    // The recorder answers No to any question the validation asks.
    messages.Answer = TMessageAnswer::No;
    // A minimum step of 0 turns the step check off, so 12345 passes.
    TDealAmounts zero(0, 1, 2, 0);
    zero.SetValueEntry(false);
    ASSERT_TRUE(zero.EnterPrice(12345));
    EXPECT_TRUE(zero.Validate());
    TDealAmounts five(0, 1, 2, 5);
    five.SetValueEntry(false);
    // 12346 is not a multiple of 5, so the check fails with exactly one message.
    ASSERT_TRUE(five.EnterPrice(12346));
    EXPECT_FALSE(five.Validate());
    EXPECT_EQ(messages.Messages.size(), 1u);
}

TEST(DealAmounts, PricesCrossToTheCalculatorByTheSecuritysDecimals) {
    // The calculator works in 10^-4: two decimals multiply by 100, four by 1 and six divide by
    // 100.
    EXPECT_DOUBLE_EQ(PriceToCalculator(98540, 2), 9854000) << "985.40 in 10^-4";
    EXPECT_DOUBLE_EQ(PriceToCalculator(123456, 4), 123456);
    EXPECT_DOUBLE_EQ(PriceToCalculator(1, 6), 0.01);
    EXPECT_EQ(PriceFromCalculator(9854000, 2), 98540);
    // 9854050 / 100 = 98540.5, which rounds up to 98541.
    EXPECT_EQ(PriceFromCalculator(9854050, 2), 98541) << "halves away from zero";
    EXPECT_EQ(PriceFromCalculator(123456, 4), 123456);
}

// ---- against the simulator ----

class DealModels : public TTablesTest {
protected:
    void SetUp() override {
        // The boards go into ui before the base SetUp runs.
        ui.Boards = {"EQQT", "EQN2", "REPO", "CANC"};
        TTablesTest::SetUp();
        // Every confirmation is answered Yes and its subject kept in confirmed, so the tests can
        // read what was asked.
        SetConfirmUI([this](TConfirmationModel& m) {
            confirmed << m.Subject();
            return crYes;
        });
        Profile->SetSyncTrans(true);
    }
    // Clears both hooks, whose lambdas may refer to this fixture, before the fixture goes away.
    void TearDown() override {
        SetConfirmUI(nullptr);
        SetProfitCalculatorOpener(nullptr);
        TTablesTest::TearDown();
    }
    template <class T>
    std::unique_ptr<T> Model(int mode = 0) {
        auto m = std::make_unique<T>(&registry);
        m->InitLookups();
        m->SetMode(mode);
        return m;
    }
    static std::unique_ptr<TBaseParamSet> Set(TParamSetKind kind,
                                              std::initializer_list<std::pair<const char*, QVariant>> values) {
        return MakeSet(kind, values);
    }
    // Logs on again as another trader.
    void Become(const char* login, const char* password) {
        LogOff();
        ui.Login = login;
        ui.Password = password;
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
        Settle();
    }
    // NEGDEALS is read under two aliases: the deals this trader sent and the deals this trader
    // received.
    QString Sent() { return CacheAlias("NEGDEALS", "SENDED"); }
    QString Received() { return CacheAlias("NEGDEALS", "RECEIVED"); }
    QString Errors() const { return messages.Texts().join('\n'); }
    TDialogParams registry;
    QStringList confirmed;
};

TEST_F(DealModels, ASecurityThatSettlesByNoCodeIsToldSoWhenItsCodesAreReadAgain) {
    // A market without the cancel code: the termination board's securities settle by none.
    nlohmann::json scenario = nlohmann::json::parse(ravo::sim::demoScenarioText());
    auto& codes = scenario["settleCodes"];
    // erase returns the next element, so the iterator advances only when nothing is removed.
    for (auto it = codes.begin(); it != codes.end();) it = (*it)["code"] == "CANCEL" ? codes.erase(it) : it + 1;
    for (auto& b : scenario["boards"])
        if (b["id"] == "CANC") b["settleCode"] = "T0";
    // The server restarts on the edited scenario. The selected network is given its port before
    // logging on again.
    LogOff();
    ScenarioText = scenario.dump();
    server.reset();
    StartServer();
    Profile->Networks().Selected()->Port = static_cast<uint16_t>(port);
    ASSERT_TRUE(LogOn()) << Errors().toStdString();

    auto m = Model<TNegdealModel>();
    m->SetBoard("CANC");
    m->SetSecurity("BRST");
    ASSERT_EQ(m->SecCode(), "BRST");
    EXPECT_TRUE(m->SettleCode().isEmpty());
    messages.Messages.clear();
    // Asking for the codes fails with a single message, and the deal cannot then be executed.
    EXPECT_FALSE(m->QuerySettleCodes());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages.front().Text, "No settlement codes defined for security.");
    EXPECT_FALSE(m->CanExecute());
    // A security that has codes reads them without a word.
    m->SetBoard("EQN2");
    m->SetSecurity("BRST");
    messages.Messages.clear();
    EXPECT_TRUE(m->QuerySettleCodes());
    EXPECT_TRUE(messages.Messages.empty()) << Errors().toStdString();
}

TEST_F(DealModels, AQuoteGoesWithItsSettleCodeAndAnEditIsConfirmedAsEntered) {
    // With confirmation on, each Execute passes through the fixture's callback.
    Profile->SetConfirmTrans(true);
    auto m = Model<TQuoteModel>();
    m->LoadFromParamSet(*Set(TParamSetKind::Quote, {{"SECBOARD", "EQQT"}, {"SECCODE", "BRST"}}));
    ASSERT_EQ(m->Board(), "EQQT");
    ASSERT_EQ(m->SecCode(), "BRST");
    ASSERT_EQ(m->SettleCodes().Count(), 3) << "T0, T1 and T2";
    m->SetSettleCode("T1");
    EXPECT_EQ(m->SettleDate(), m->SettleCodes().SettleDate());
    m->SetSide(TQuoteModel::sdSell);
    ASSERT_TRUE(m->SetPrice(123400));
    ASSERT_TRUE(m->SetQuantity(70));
    ASSERT_TRUE(m->CanExecute());
    ASSERT_EQ(m->Execute(), 0) << Errors().toStdString();
    Settle();
    // The quotes cache is named with a second part of twelve blanks.
    const QString quotes = CacheAlias("QUOTES", QString(12, QLatin1Char(' ')));
    const QVariant number = Scalar(QStringLiteral("SELECT QUOTENO FROM %1 WHERE SECCODE = 'BRST' AND SECBOARD = "
                                                  "'EQQT' AND SETTLECODE = 'T1' AND PRICE = 123400 AND QUANTITY = 70")
                                       .arg(quotes));
    ASSERT_FALSE(number.isNull());

    // Edited: the quote read back and sent again; the confirmation speaks of entering.
    confirmed.clear();
    auto edit = Set(TParamSetKind::EditQuote, {{"SECBOARD", "EQQT"},
                                               {"SECCODE", "BRST"},
                                               {"SETTLECODE", "T1"},
                                               {"BUYSELL", "S"},
                                               {"PRICE", 123400},
                                               {"QUANTITY", 70},
                                               {"QUOTENO", number}});
    // Mode 1 edits the quote read back. This test expects the subject to speak of entering.
    auto again = Model<TQuoteModel>(1);
    again->LoadFromParamSet(*edit);
    EXPECT_EQ(again->SettleCode(), "T1");
    EXPECT_EQ(again->Price(), 123400);
    ASSERT_TRUE(again->SetQuantity(90));
    ASSERT_EQ(again->Execute(), 0) << Errors().toStdString();
    ASSERT_EQ(confirmed.size(), 1);
    // Looks for the English word, so this check needs the untranslated texts.
    EXPECT_TRUE(confirmed.first().contains("enter")) << confirmed.first().toStdString();

    // A code the new security lacks is cleared; the board's preset would fill it.
    again->SetBoard("EQN2");
    // EQN2 is not a quote board, so the board is left empty.
    EXPECT_TRUE(again->Board().isEmpty()) << "no quote board";
}

TEST_F(DealModels, ADealToFirm02IsAcceptedThereAndSettlesInBothFirms) {
    auto m = Model<TNegdealModel>();
    m->LoadFromParamSet(*Set(TParamSetKind::Negdeal, {{"SECBOARD", "EQN2"}, {"SECCODE", "BRST"}, {"BUYSELL", "S"}}));
    EXPECT_TRUE(m->Firms()->RecordCount() > 0);
    m->SetCpFirm("FIRM02");
    m->SetAccount("T010001");
    m->SetSettleCode("T2");
    ASSERT_EQ(m->CpFirm(), "FIRM02");
    ASSERT_TRUE(m->EnterPrice(125000));
    ASSERT_TRUE(m->EnterQuantity(10));
    m->SetReference("deal one");
    ASSERT_TRUE(m->CanExecute());
    ASSERT_EQ(m->Execute(), 0) << Errors().toStdString();

    // The same deal by the overall amount: 10 lots for 12 500.00.
    auto byValue = Model<TNegdealModel>();
    byValue->LoadFromParamSet(
        *Set(TParamSetKind::Negdeal, {{"SECBOARD", "EQN2"}, {"SECCODE", "BRST"}, {"BUYSELL", "S"}}));
    byValue->SetValueEntry(true);
    byValue->SetCpFirm("FIRM02");
    byValue->SetAccount("T010001");
    byValue->SetSettleCode("T2");
    ASSERT_TRUE(byValue->EnterQuantity(10));
    ASSERT_TRUE(byValue->EnterAmount(12500));
    EXPECT_EQ(byValue->Price(), 125000) << "12.5000 a share";
    ASSERT_EQ(byValue->Execute(), 0) << Errors().toStdString();
    Settle();
    const QString deals = Sent();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CPFIRMID = 'FIRM02' AND SECCODE = 'BRST' AND "
                                    "PRICE = 125000 AND QUANTITY = 10 AND STATUS = 'O'")
                         .arg(deals))
                  .toInt(),
              2);
    // The first deal is found by its reference. The second deal is then taken to be the next
    // number.
    const qint64 first = Scalar(QStringLiteral("SELECT MIN(DEALNO) FROM %1 WHERE CPFIRMID = 'FIRM02' AND "
                                               "BROKERREF = 'deal one'")
                                    .arg(deals))
                             .toLongLong();
    ASSERT_GT(first, 0);

    // TRADER2 accepts the first: the set the action table gives, the side turned round.
    Become("TRADER2", "demo1");
    // Mode 3 accepts. The set shows the deal from TRADER2's side: the side is reversed and the
    // counterparty is FIRM01.
    auto accept = Model<TNegdealModel>(3);
    accept->LoadFromParamSet(*Set(TParamSetKind::EditNegdeal, {{"SECBOARD", "EQN2"},
                                                               {"SECCODE", "BRST"},
                                                               {"BUYSELL", "B"},
                                                               {"CPFIRMID", "FIRM01"},
                                                               {"SETTLECODE", "T2"},
                                                               {"PRICE", 125000},
                                                               {"QUANTITY", 10},
                                                               {"DEALNO", first}}));
    accept->SetAccount("T020001");
    ASSERT_EQ(accept->CpFirm(), "FIRM01");
    ASSERT_TRUE(accept->CanExecute());
    ASSERT_EQ(accept->Execute(), 0) << Errors().toStdString();
    Settle();
    // %2 is the counterparty firm. The same query counts the trade from each side.
    const QString mine = QStringLiteral(
        "SELECT COUNT(*) FROM %1 WHERE SECCODE = 'BRST' AND PRICE = 125000 AND "
        "QUANTITY = 10 AND CPFIRMID = '%2'");
    EXPECT_EQ(Scalar(mine.arg(CacheAlias("USTRADES"), "FIRM01")).toInt(), 1);

    // The second deal, received, is rejected by its number: a withdrawal would be refused.
    const qint64 second = first + 1;
    auto reject = Set(TParamSetKind::WdNegdealByNumber, {{"DEALNO", second}});
    TTransactions actions;
    // The second deal is rejected through the action table by its number alone.
    actions.Execute("NegdealReject", reject.get(), false);
    Settle();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT STATUS FROM %1 WHERE DEALNO = %2").arg(Received()).arg(second)).toString(),
              "R")
        << Errors().toStdString();

    // Back as TRADER1, the accepted deal shows as one trade with FIRM02.
    Become("TRADER1", "demo1");
    EXPECT_EQ(Scalar(mine.arg(CacheAlias("USTRADES"), "FIRM02")).toInt(), 1);
}

TEST_F(DealModels, TheCounterpartyEditRejectsTheReceivedDealBeforeSendingItsOwn) {
    auto m = Model<TNegdealModel>();
    m->LoadFromParamSet(*Set(TParamSetKind::Negdeal, {{"SECBOARD", "EQN2"}, {"SECCODE", "KRPE"}, {"BUYSELL", "B"}}));
    m->SetCpFirm("FIRM02");
    m->SetAccount("T010001");
    m->SetSettleCode("T2");
    ASSERT_TRUE(m->EnterPrice(460000));
    ASSERT_TRUE(m->EnterQuantity(5));
    ASSERT_EQ(m->Execute(), 0) << Errors().toStdString();
    Settle();
    const qint64 dealNo =
        Scalar(QStringLiteral("SELECT MAX(DEALNO) FROM %1 WHERE SECCODE = 'KRPE' AND CPFIRMID = 'FIRM02'").arg(Sent()))
            .toLongLong();

    Become("TRADER2", "demo1");
    // Mode 2 edits the received deal. Sending the new price rejects the original first.
    auto edit = Model<TNegdealModel>(2);
    edit->LoadFromParamSet(*Set(TParamSetKind::EditNegdeal, {{"SECBOARD", "EQN2"},
                                                             {"SECCODE", "KRPE"},
                                                             {"BUYSELL", "S"},
                                                             {"CPFIRMID", "FIRM01"},
                                                             {"SETTLECODE", "T2"},
                                                             {"PRICE", 460000},
                                                             {"QUANTITY", 5},
                                                             {"DEALNO", dealNo}}));
    edit->SetAccount("T020001");
    ASSERT_TRUE(edit->EnterPrice(470000));
    ASSERT_EQ(edit->Execute(), 0) << Errors().toStdString();
    Settle();
    // Read after Become, so this alias refers to TRADER2's sent deals.
    const QString deals = Sent();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT STATUS FROM %1 WHERE DEALNO = %2").arg(Received()).arg(dealNo)).toString(),
              "R");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CPFIRMID = 'FIRM01' AND SECCODE = 'KRPE' AND "
                                    "PRICE = 470000 AND STATUS = 'O'")
                         .arg(deals))
                  .toInt(),
              1);

    // Once rejected it is no longer the counterparty's to edit: nothing new goes.
    auto late = Model<TNegdealModel>(2);
    late->LoadFromParamSet(*Set(TParamSetKind::EditNegdeal, {{"SECBOARD", "EQN2"},
                                                             {"SECCODE", "KRPE"},
                                                             {"BUYSELL", "S"},
                                                             {"CPFIRMID", "FIRM01"},
                                                             {"SETTLECODE", "T2"},
                                                             {"PRICE", 480000},
                                                             {"QUANTITY", 5},
                                                             {"DEALNO", dealNo}}));
    late->SetAccount("T020001");
    messages.Messages.clear();
    // A deal already rejected can no longer be edited: Execute returns 1 and no row with 480000
    // appears.
    EXPECT_EQ(late->Execute(), 1);
    Settle();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PRICE = 480000").arg(deals)).toInt(), 0);
}

TEST_F(DealModels, ARepoDealIsAskedBeforeItGoesAndKeepsItsCents) {
    // Whole-number fields round halves to even; the amount keeps its cents.
    auto loaded = Model<TRepoNegdealModel>();
    // A deal's row keeps the rate as a real number.
    loaded->LoadFromParamSet(*Set(TParamSetKind::EditNegdeal, {{"SECBOARD", "REPO"},
                                                               {"SECCODE", "UA4000900011"},
                                                               {"SETTLECODE", "R007"},
                                                               {"REPOTERM", 7},
                                                               {"REPORATE", 12.7},
                                                               {"REPOORDERVALUE", 98765.43},
                                                               {"STARTDISCOUNT", 2.5},
                                                               {"LOWERDISCOUNT", 0}}));
    // 12.7 rounds to 13, and 2.5 goes to 2 (halves to even). The value is kept in cents: 98765.43
    // becomes 9876543.
    EXPECT_EQ(loaded->RepoRate(), 13);
    EXPECT_EQ(loaded->RepoOrderValue(), 9876543);
    EXPECT_EQ(loaded->StartDiscount(), 2);
    EXPECT_FALSE(loaded->LowerDiscount().has_value()) << "0 reads as none";
    EXPECT_EQ(loaded->RepoTerm(), 7);
    auto stored = NewParamSet(TParamSetKind::RepoNegdeal);
    stored->Init();
    // Storing gives back the whole rate, the value with its cents, and an empty lower discount.
    loaded->StoreToParamSet(*stored);
    EXPECT_EQ(stored->ValueText("REPORATE"), "13");
    EXPECT_EQ(stored->ValueText("REPOORDERVALUE"), "98765.43");
    EXPECT_TRUE(stored->IsEmptyValue("LOWERDISCOUNT"));

    auto m = Model<TRepoNegdealModel>();
    m->LoadFromParamSet(
        *Set(TParamSetKind::RepoNegdeal, {{"SECBOARD", "REPO"}, {"SECCODE", "UA4000900011"}, {"BUYSELL", "S"}}));
    m->SetSettleCode("R030");
    // R030 allows only one term, so choosing the code sets 30.
    EXPECT_EQ(m->RepoTerm(), 30) << "the code's only term";
    EXPECT_GT(m->RepoAccruedInt(), 0);
    m->SetCpFirm("FIRM02");
    m->SetAccount("T010001");
    ASSERT_TRUE(m->SetQuantity(10));
    m->SetRepoRate(155000);
    m->SetRepoOrderValue(985000);
    ASSERT_TRUE(m->CanExecute()) << "an own account needs no client";

    // No: asked, nothing sent.
    messages.Answer = TMessageAnswer::No;
    // Answering No to the question sends nothing and returns 1. The recorded text must not begin
    // with "(".
    EXPECT_EQ(m->Execute(), 1);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages.front().Text.endsWith("Continue submitting the order?"))
        << messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(messages.Messages.front().Text.startsWith("(")) << "the answer's code is left out";
    messages.Answer = TMessageAnswer::Yes;
    messages.Messages.clear();
    ASSERT_EQ(m->Execute(), 0) << Errors().toStdString();
    Settle();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SECBOARD = 'REPO' AND CPFIRMID = 'FIRM02' AND "
                                    "QUANTITY = 10 AND STATUS = 'O'")
                         .arg(Sent()))
                  .toInt(),
              1);

    // A refusal is shown and nothing is asked.
    messages.Messages.clear();
    // A negative rate is refused with a single error and no question, so the one message recorded
    // is of kind Error.
    m->SetRepoRate(-5);
    EXPECT_EQ(m->Execute(), 1);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages.front().Kind, TMessageKind::Error);
}

TEST_F(DealModels, TheSecondLegsKeyIsFixedWidthAndRefusesWhatDoesNotFit) {
    TMessageRecorder& said = messages;
    auto m = Model<TRepoQuoteModel>();
    m->LoadFromParamSet(*Set(TParamSetKind::RepoQuote, {{"SECBOARD", "REPO"},
                                                        {"SECCODE", "UA4000900011"},
                                                        {"SETTLECODE", "R007"},
                                                        {"REPOTERM", 7},
                                                        {"QUANTITY", 100},
                                                        {"REPORATE", 155000},
                                                        {"REPOVALUE", 98500.25}}));
    // 98500.25 is kept as 9850025.
    EXPECT_EQ(m->RepoValue(), 9850025) << "the cents stay";
    // A fixed-width key: board, security, the settle code padded with blanks, then the term,
    // quantity, rate and value padded with zeros.
    EXPECT_EQ(m->Repo2ParamsKey(), QStringLiteral("REPOUA4000900011R007        0007"
                                                  "0000000100000155000000000000985002"
                                                  "5000000000"));
    ASSERT_TRUE(m->CanExecute());
    ASSERT_EQ(m->Execute(), 0) << Errors().toStdString();

    m->SetRepoRate(int64_t(1234567890));
    // A rate with too many digits for its field gives an empty key and one message that names the
    // value.
    EXPECT_TRUE(m->Repo2ParamsKey().isEmpty()) << "ten digits for a field of nine";
    ASSERT_EQ(said.Messages.size(), 1u);
    EXPECT_TRUE(said.Messages.front().Text.contains("1234567890"));
}

TEST_F(DealModels, TheProfitCalculatorGetsAndGivesPricesInItsOwnUnits) {
    auto m = Model<TNegdealModel>();
    m->LoadFromParamSet(
        *Set(TParamSetKind::Negdeal, {{"SECBOARD", "EQN2"}, {"SECCODE", "UA4000900011"}, {"SETTLECODE", "T0"}}));
    ASSERT_EQ(m->Decimals(), 2);
    ASSERT_TRUE(m->SetPrice(98540));
    const QDate t0 = m->SettleDate();
    ASSERT_TRUE(t0.isValid());
    TProfitCalculatorRecord asked;
    int mode = -1;
    // Records what the calculator was given and returns 990.00 with interest (PriceKind 1), 10.00
    // accrued and code T1, in the calculator's units.
    SetProfitCalculatorOpener([&](int opened, TProfitCalculatorRecord& record) {
        mode = opened;
        asked = record;
        // With interest: 990.00 less 10.00 accrued, on the next day's code.
        record.Price = 9900000;
        record.PriceKind = 1;
        record.AccruedInt = 100000;
        record.SettleCode = "T1";
        return true;
    });
    ASSERT_TRUE(m->CalculateProfit());
    EXPECT_EQ(mode, pcmNegdeal);
    EXPECT_EQ(asked.Board, "EQN2");
    EXPECT_EQ(asked.SecCode, "UA4000900011");
    EXPECT_DOUBLE_EQ(asked.Price, 9854000) << "985.40 in 10^-4, not 98540";
    EXPECT_EQ(asked.SettleCode, "T0");
    EXPECT_EQ(asked.SettleDate.date(), t0);
    // 9900000 less 100000 is 9800000, which at two decimals reads back as 98000. The settle code
    // comes over as T1.
    EXPECT_EQ(m->Price(), 98000);
    EXPECT_EQ(m->SettleCode(), "T1");

    // Cancelled: nothing changes.
    SetProfitCalculatorOpener([](int, TProfitCalculatorRecord&) { return false; });
    EXPECT_FALSE(m->CalculateProfit());
    EXPECT_EQ(m->Price(), 98000);
}

}  // namespace
