// The order dialog's model: exact money arithmetic, the look-ups over the simulator's cache,
// loading and storing the order's set, and sending it.

#include "table_fixture.h"

#include "support/message_recorder.h"

#include "core/params.h"
#include "data/value_sets.h"
#include "memtable/memory_table.h"
#include "net/profile.h"
#include "tables/param_sets.h"
#include "trading/confirmation_model.h"
#include "trading/order_model.h"

#include <gtest/gtest.h>

namespace {

using namespace OrderMath;

// ---- arithmetic ----

TEST(OrderMath, DerivedValuesAreExactAndRoundHalvesAwayFromZero) {
    struct TCase {
        const char* What;
        TOptInt Got, Want;
    };
    const TCase cases[] = {
        // 123.45 with 3.50 accrued: 126.95 a piece, 10 lots of 1: 1 269.50.
        {"price with accrued", PriceAIFromPrice(12345, 350), 12695},
        {"value of 10 lots", ValueFromPriceAI(12695, 10, 1, 2), 126950},
        {"negative price counts as 0", PriceAIFromPrice(-5, 350), 350},
        {"price from price with accrued", PriceFromPriceAI(12695, 350), 12345},
        {"below the accrued interest: 0", PriceFromPriceAI(300, 350), 0},
        // Value 1 000.00 at 300.00: 3 lots, rounded down.
        {"lots from value", QuantityFromValue(100000, 30000, 1, 2), 3},
        // With 10 pieces a lot the same value buys 3 lots of 3.00, not 33.
        {"lots from value, 10 a lot", QuantityFromValue(10000, 300, 10, 2), 3},
        {"lots from value, no price", QuantityFromValue(10000, 0, 10, 2), 0},
        {"lots from value, no lot size counts 1", QuantityFromValue(10000, 300, 0, 2), 33},
        // 1 269.50 for 1 lot of 10 with 3.50 accrued: 126.95 - 3.50 = 123.45.
        {"price from value, 10 a lot", PriceFromValue(126950, 1, 10, 350, 2), 12345},
        {"price from value, no quantity", PriceFromValue(126950, 0, 10, 350, 2), 0},
        {"price from value below the accrued", PriceFromValue(100, 1, 1, 350, 2), 0},
        // Halves: 1.00 for 8 pieces is 0.125 -> 0.13; 0.124... -> 0.12.
        {"price half rounds up", PriceFromValue(100, 8, 1, 0, 2), 13},
        {"price below half rounds down", PriceFromValue(99, 8, 1, 0, 2), 12},
        // 4 decimals: 1.2350 a piece is 1.235 -> 1.24; 1.2349 -> 1.23.
        {"value half rounds up", ValueFromPriceAI(12350, 1, 1, 4), 124},
        {"value below half rounds down", ValueFromPriceAI(12349, 1, 1, 4), 123},
        {"value with lot size", ValueFromPriceAI(32150, 3, 10, 4), 9645},
        {"empty price: empty value", ValueFromPriceAI(std::nullopt, 3, 10, 4), std::nullopt},
        {"empty quantity: empty value", ValueFromPriceAI(32150, std::nullopt, 10, 4), std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;

    // A value beyond 64 bits is beyond the limit, never wrapped round.
    const TOptInt huge = ValueFromPriceAI(INT64_MAX / 2, INT64_MAX / 2, 1000, 0);
    ASSERT_TRUE(huge.has_value());
    EXPECT_GT(*huge, OrderValueLimit);
}

TEST(OrderMath, TextsGroupThousandsAndKeepTheDecimals) {
    EXPECT_EQ(Text(126950, 2), "1 269.50");
    EXPECT_EQ(Text(5, 4), "0.0005");
    EXPECT_EQ(Text(-123456789, 0), "-123 456 789");
    EXPECT_EQ(Text(OrderValueLimit, 2), "99 999 999 999 999.00");
    EXPECT_EQ(Text(1234567, 3, false), "1234.567");
}

// The model's amounts without look-ups: a security's particulars set by hand.
class TAmounts : public TOrderModel {
public:
    TAmounts(int64_t accrued, int64_t lotSize, int decimals, int64_t minStep = 1) {
        accrued_ = accrued;
        lotSize_ = lotSize;
        decimals_ = decimals;
        minStep_ = minStep;
        board_ = "EQBR";
        secCode_ = "TEST";
    }
};

TEST(OrderAmounts, TheButtonsAndTheLimitKeepTheValuesConsistent) {
    TMessageRecorder messages;
    TAmounts m(350, 10, 2);
    ASSERT_TRUE(m.SetPrice(12345));
    ASSERT_TRUE(m.SetQuantity(10));
    EXPECT_EQ(m.PriceAI(), 12695);
    EXPECT_EQ(m.Value(), 1269500);
    EXPECT_EQ(m.Pieces(), 100);

    // Typing a value changes nothing else until a button takes it.
    m.SetValue(1000000);
    EXPECT_EQ(m.Quantity(), 10);
    ASSERT_TRUE(m.ValueToLots());
    EXPECT_EQ(m.Quantity(), 7) << "10 000.00 / (126.95 x 10)";
    EXPECT_EQ(m.Value(), 888650);
    EXPECT_EQ(m.Pieces(), 70);

    m.SetValue(1000000);
    ASSERT_TRUE(m.ValueToPrice());
    EXPECT_EQ(m.Price(), 13936) << "10 000.00 / 70 - 3.50 = 139.357... -> 139.36";
    EXPECT_EQ(m.PriceAI(), 14286);
    EXPECT_EQ(m.Value(), 1000020);

    m.SetPriceAI(20350);
    ASSERT_TRUE(m.PriceAIToPrice());
    EXPECT_EQ(m.Price(), 20000);
    EXPECT_EQ(m.Value(), 1424500);

    // A quantity whose value passes the limit becomes 0; the price stays.
    EXPECT_TRUE(m.SetQuantity(int64_t(1) << 50));
    EXPECT_EQ(m.Quantity(), 0);
    EXPECT_EQ(m.Value(), 0);
    EXPECT_TRUE(messages.Messages.empty());

    // Quantity buttons: a number, or added while Ctrl is held.
    EXPECT_TRUE(m.QuantityButton(50, false));
    EXPECT_TRUE(m.QuantityButton(10, true));
    EXPECT_EQ(m.Quantity(), 60);
}

TEST(OrderAmounts, AnEntryTheLimitRefusesTwiceLeavesThePreviousValues) {
    TMessageRecorder messages;
    // Without a price the quantity has no value to check against.
    TAmounts m(10'000'000, 1, 2);
    ASSERT_TRUE(m.SetQuantity(int64_t(2'000'000'000'000)));
    EXPECT_FALSE(m.Value().has_value());
    // The price makes it too big; at price 0 the accrued interest alone still does.
    EXPECT_FALSE(m.SetPrice(100));
    EXPECT_FALSE(m.Price().has_value()) << "the previous values stay";
    EXPECT_EQ(m.Quantity(), int64_t(2'000'000'000'000));
    EXPECT_FALSE(m.LastRefusal().isEmpty());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Warning);
}

TEST(OrderAmounts, TheMinimumStepIsCheckedOnlyWhenThereIsOne) {
    TMessageRecorder messages;
    messages.Answer = TMessageAnswer::No;
    struct TCase {
        int64_t Step, Price;
        bool Asks, Passes;
    } const cases[] = {
        {5, 32150, false, true},
        {5, 32151, true, false},
        {0, 32151, false, true},
        {-1, 32151, false, true},
    };
    for (const TCase& c : cases) {
        messages.Messages.clear();
        TAmounts m(0, 10, 4, c.Step);
        m.SetPrice(c.Price);
        EXPECT_EQ(m.Validate(), c.Passes) << c.Step << " " << c.Price;
        EXPECT_EQ(messages.Messages.size(), c.Asks ? 1u : 0u) << c.Step << " " << c.Price;
        if (c.Asks) {
            EXPECT_TRUE(messages.Messages[0].Text.contains("0.0005")) << messages.Texts().join('\n').toStdString();
        }
    }
    TAmounts market(0, 10, 4, 5);
    market.SetPrice(32151);
    market.SetOrderType(TOrderModel::otMarket);
    EXPECT_FALSE(market.Price().has_value());
    EXPECT_TRUE(market.Validate());
    EXPECT_EQ(market.RemainderMode(), TOrderModel::rmWithdraw);
}

// ---- against the simulator ----

class OrderModel : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        SetConfirmUI([](TConfirmationModel&) { return crYes; });
        Profile->SetSyncTrans(true);
    }
    void TearDown() override {
        SetConfirmUI(nullptr);
        ValueSets = nullptr;
        TTablesTest::TearDown();
    }
    std::unique_ptr<TOrderModel> Model(int mode = 0) {
        auto m = std::make_unique<TOrderModel>(&registry);
        m->InitLookups();
        m->SetMode(mode);
        return m;
    }
    static QStringList Keys(TLookup& lookup) {
        QStringList keys;
        for (int i = 1; i <= lookup.RecordCount(); ++i) {
            lookup.MoveTo(i);
            keys << lookup.ValueText(lookup.Key()->FieldName);
        }
        return keys;
    }
    TDialogParams registry;
};

TEST_F(OrderModel, TheLookupsNarrowEachOtherAndTheSecurityBringsItsParticulars) {
    auto m = Model();
    EXPECT_GE(m->Boards()->RecordCount(), 2) << "the boards of orders: EQBR and BNDS";
    EXPECT_FALSE(Keys(*m->Boards()).contains("EQN2")) << "a negotiated-deal board takes no orders";

    m->SetBoard("EQBR");
    const QStringList equities = Keys(*m->Securities());
    EXPECT_TRUE(equities.contains("PLAG"));
    EXPECT_FALSE(equities.contains("UA4000900011")) << "a bond of another board";

    m->SetSecurity("PLAG");
    EXPECT_EQ(m->LotSize(), 10);
    EXPECT_EQ(m->Decimals(), 4);
    EXPECT_EQ(m->MinStep(), 5);
    EXPECT_EQ(m->CurrencyId(), "UAH");
    EXPECT_TRUE(Keys(*m->TrdAccs()).contains("T010001"));
    EXPECT_FALSE(Keys(*m->TrdAccs()).contains("EXT"));

    ASSERT_TRUE(m->SetPrice(32150));
    ASSERT_TRUE(m->SetQuantity(3));
    EXPECT_EQ(m->Value(), 9645) << "3.2150 x 3 lots x 10";
    EXPECT_EQ(m->Pieces(), 30);

    // A board the security is not on clears it, and the amounts with it.
    m->SetBoard("BNDS");
    EXPECT_TRUE(m->SecCode().isEmpty());
    EXPECT_FALSE(m->Value().has_value());

    // An unknown key is no choice.
    m->SetBoard("NOPE");
    EXPECT_TRUE(m->Board().isEmpty());
    m->SetSecurity("x' OR '1'='1");
    EXPECT_TRUE(m->SecCode().isEmpty());
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(OrderModel, AValueSetNarrowsTheListsAndPresetsWhatIsEmpty) {
    TValueSetsManager sets;
    ASSERT_TRUE(sets.Init());
    sets.InitBoards({{"EQBR", "Equities"}, {"BNDS", "Bonds"}});
    TVSList* list = sets.SetOf(vsSecs).FindList("EQBR", true);
    list->IDs.Add("PLAG");
    list->IDs.Add("BRST");
    list->IDs.Add("x') OR ('1'='1");
    sets.SetOf(vsSecs).FindDefault("EQBR", true)->Value = "BRST";
    ValueSets = &sets;

    auto plain = Model();
    plain->SetBoard("EQBR");
    const int all = plain->Securities()->RecordCount();
    EXPECT_GT(all, 3);
    EXPECT_TRUE(plain->SecCode().isEmpty()) << "inactive sets preset nothing";

    sets.SetActive(true);
    auto m = Model();
    m->SetBoard("EQBR");
    EXPECT_EQ(Keys(*m->Securities()), QStringList({"BRST", "PLAG"})) << "sorted by the lookup's own order or not";
    EXPECT_TRUE(m->Securities()->ValueSetsApplied);
    EXPECT_EQ(m->SecCode(), "BRST");

    // A security taken from a row stays.
    auto fromRow = Model();
    auto set = NewParamSet(TParamSetKind::Order);
    set->Init();
    set->SetAsString("SECBOARD", "EQBR");
    set->SetAsString("SECCODE", "PLAG");
    fromRow->LoadFromParamSet(*set);
    EXPECT_EQ(fromRow->SecCode(), "PLAG");
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(OrderModel, AnOrderLoadedStoredAndSentComesBackInTheOrdersTable) {
    auto m = Model();
    auto set = NewParamSet(TParamSetKind::Order);
    set->Init();
    set->SetAsString("SECBOARD", "EQBR");
    set->SetAsString("SECCODE", "PLAG");
    set->SetAsChar("BUYSELL", QLatin1Char('S'));
    m->LoadFromParamSet(*set);
    EXPECT_EQ(m->Side(), TOrderModel::sdSell);
    EXPECT_EQ(m->Board(), "EQBR");
    EXPECT_EQ(m->SecCode(), "PLAG");
    EXPECT_FALSE(m->CanExecute()) << "no account, price or quantity yet";
    m->SetAccount("T010001");
    m->SetPrice(99000);
    m->SetQuantity(2);
    m->SetReference("ref with blanks      and more");
    EXPECT_EQ(m->Reference().size(), 20);
    ASSERT_TRUE(m->CanExecute());
    EXPECT_FALSE(m->CanRepeatLast());

    ASSERT_EQ(m->Execute(), 0) << messages.Texts().join('\n').toStdString();
    Settle();
    const QString alias = CacheAlias("ORDERS");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SECCODE = 'PLAG' AND BUYSELL = 'S' AND "
                                    "PRICE = 99000 AND QUANTITY = 2 AND STATUS = 'O'")
                         .arg(alias))
                  .toInt(),
              1);

    // The registry keeps it for "Repeat Last".
    auto again = Model();
    ASSERT_TRUE(again->CanRepeatLast());
    again->RepeatLast();
    EXPECT_EQ(again->Price(), 99000);
    EXPECT_EQ(again->Quantity(), 2);
    EXPECT_EQ(again->Account(), "T010001");
    EXPECT_EQ(again->Side(), TOrderModel::sdSell);

    // Stored back: the server's letters.
    auto out = NewParamSet(TParamSetKind::Order);
    out->Init();
    again->SetOrderType(TOrderModel::otMarket);
    again->StoreToParamSet(*out);
    EXPECT_EQ(out->Text("MKTLIMIT"), "M");
    EXPECT_EQ(out->Text("IMMCANCEL"), "W");
    EXPECT_EQ(out->AsInt64("PRICE"), 0);
    EXPECT_EQ(out->AsInteger("PRICEDECIMALS"), 4);
}

TEST_F(OrderModel, AnEditedOrderStartsWithItsBalanceOnItsSide) {
    auto set = NewParamSet(TParamSetKind::EditOrder);
    set->Init();
    set->SetAsString("SECBOARD", "EQBR");
    set->SetAsString("SECCODE", "BRST");
    set->SetAsChar("BUYSELL", QLatin1Char('B'));
    set->SetAsInt64("PRICE", 120000);
    set->SetAsInt64("QUANTITY", 50);
    set->SetAsInt64("BALANCE", 20);
    set->SetAsString("ACCOUNT", "T010001");
    auto m = Model(1);
    m->LoadFromParamSet(*set);
    EXPECT_EQ(m->Quantity(), 20);
    EXPECT_EQ(m->Price(), 120000);
    EXPECT_TRUE(m->CanBuy());
    EXPECT_FALSE(m->CanSell());
    m->SetSide(TOrderModel::sdSell);
    EXPECT_EQ(m->Side(), TOrderModel::sdBuy) << "the side is fixed while editing";
    EXPECT_FALSE(m->CanMarket());

    // Changed, then not wanted: "Restore" sends the withdrawn order's rest as it was.
    m->SetPrice(110000);
    ASSERT_EQ(m->Restore(), 0) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(m->Price(), 120000);
    Settle();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SECCODE = 'BRST' AND PRICE = 120000 AND "
                                    "QUANTITY = 20 AND STATUS = 'O'")
                         .arg(CacheAlias("ORDERS")))
                  .toInt(),
              1);
}

}  // namespace
