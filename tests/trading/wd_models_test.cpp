// The withdraw-by-condition models and the asset withdrawal over the simulator's cache: the side
// tabs by the board's order methods, what each model puts into its set, and the currency of an
// account.

#include "table_fixture.h"

#include "core/params.h"
#include "data/classifier.h"
#include "net/profile.h"
#include "tables/param_sets.h"
#include "trading/confirmation_model.h"
#include "trading/wd_negdeals_model.h"
#include "trading/wd_orders_model.h"
#include "trading/withdrawal_model.h"

#include <gtest/gtest.h>

namespace {

using Sides = std::vector<uint8_t>;

// Every model built through Model() gets its lookups initialised, and any confirmation a model
// asks for is answered yes, so no dialog stops a test.
class WdModels : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        // The hook returns crYes for any confirmation. TearDown sets it back to nullptr before the
        // base fixture tears down, so the hook does not outlive the test.
        SetConfirmUI([](TConfirmationModel&) { return crYes; });
    }
    void TearDown() override {
        SetConfirmUI(nullptr);
        TTablesTest::TearDown();
    }
    // InitLookups runs before the model is handed out, because the tests read lookups such as
    // boards, counterparties and securities straight away.
    template <class TModel>
    std::unique_ptr<TModel> Model() {
        auto m = std::make_unique<TModel>();
        m->InitLookups();
        return m;
    }
    // Lookup records are numbered from 1, so the loop runs from 1 to RecordCount inclusive. It
    // moves the lookup's cursor to each record and reads the text of the key field there.
    static QStringList Keys(TLookup& lookup) {
        QStringList keys;
        for (int i = 1; i <= lookup.RecordCount(); ++i) {
            lookup.MoveTo(i);
            keys << lookup.ValueText(lookup.Key()->FieldName);
        }
        return keys;
    }
    // Gives the board these order methods (and its old ones back when the test ends).
    void SetMethods(const QString& board, std::initializer_list<int> methods) {
        TBoard* b = Classifier->Boards().Find(board);
        ASSERT_NE(b, nullptr);
        // Only the first call for a board saves its methods. After several SetMethods calls,
        // RestoreMethods brings back what the board had before the test, not what an earlier case
        // set.
        if (!saved_.contains(board)) saved_.insert(board, b->OrderMethods());
        // Each method number sets one bit. For example, {0, 1, 14} sets bits 0, 1 and 14, which is
        // 0x4003.
        uint32_t bits = 0;
        for (int m : methods) bits |= 1u << m;
        Load(*b, bits);
    }
    // Turns the mask into a 32-character flag string, where character i is '1' when bit i is set.
    // For 0x4003 that means positions 0, 1 and 14. The board is then reloaded with its own code,
    // its display name twice, its market and these flags.
    static void Load(TBoard& b, uint32_t bits) {
        QString flags(32, QLatin1Char('0'));
        for (int i = 0; i < 32; ++i)
            if (bits >> i & 1u) flags[i] = QLatin1Char('1');
        b.Load({b.Code(), b.DisplayName(), b.DisplayName(), b.MarketId(), flags});
    }
    // Reloads each saved board with its saved mask, then empties the map so a later SetMethods
    // saves afresh.
    void RestoreMethods() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) Load(*Classifier->Boards().Find(it.key()), it.value());
        saved_.clear();
    }
    // Maps a board code to the order-method mask it had before the first SetMethods call for it.
    QMap<QString, uint32_t> saved_;
};

// Method 14 gives only the buy tab, 15 only the sell tab, and both give both tabs. The side the
// model starts on is the first tab offered.
TEST_F(WdModels, TheSideTabsFollowTheBoardAndBothSidesComeBackToTheTabThatWasChosen) {
    struct TCase {
        const char* What;
        std::initializer_list<int> Methods;
        Sides Want;
    };
    const TCase cases[] = {
        {"buy only", {0, 1, 14}, {TWdConditionModel::sdBuy}},
        {"sell only", {0, 1, 15}, {TWdConditionModel::sdSell}},
        {"both", {0, 1, 14, 15}, {TWdConditionModel::sdBuy, TWdConditionModel::sdSell}},
    };
    // m is built before EQBR's methods are changed, and it is only given EQBR after
    // RestoreMethods. It therefore works with the board's own methods.
    auto m = Model<TWdOrdersModel>();
    EXPECT_EQ(m->Sides(), Sides({TWdConditionModel::sdBuy, TWdConditionModel::sdSell})) << "no board: both tabs";
    for (const TCase& c : cases) {
        SetMethods("EQBR", c.Methods);
        // A fresh model per case, so a side picked under one case's methods cannot carry into the
        // next.
        auto fresh = Model<TWdOrdersModel>();
        fresh->SetBoard("EQBR");
        ASSERT_EQ(fresh->Board(), "EQBR") << c.What;
        EXPECT_EQ(fresh->Sides(), c.Want) << c.What;
        // The side is always one the board has a tab for.
        EXPECT_EQ(fresh->Side(), c.Want.front()) << c.What;
    }
    RestoreMethods();

    // Both sides: the tabs are refused; unticked, the side chosen before is back.
    m->SetBoard("EQBR");
    m->SetSide(TWdConditionModel::sdSell);
    // While both sides is on, SetSide changes nothing: Side stays sdBoth after SetSide(sdBuy). The
    // sell side chosen before is kept and returns when both sides is switched off.
    m->SetBothSides(true);
    EXPECT_EQ(m->Side(), TWdConditionModel::sdBoth);
    m->SetSide(TWdConditionModel::sdBuy);
    EXPECT_EQ(m->Side(), TWdConditionModel::sdBoth);
    auto set = NewParamSet(TParamSetKind::WdOrders);
    set->Init();
    // sdBoth is stored as an empty BUYSELL.
    m->StoreToParamSet(*set);
    EXPECT_EQ(set->Text("BUYSELL"), "") << "a blank: both sides";
    m->SetBothSides(false);
    EXPECT_EQ(m->Side(), TWdConditionModel::sdSell);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(WdModels, WithdrawOrdersSendsThePriceOnlyWithACondition) {
    struct TCase {
        uint8_t Condition;
        TOptInt Price;
        const char* WantCondition;
        TOptInt WantPrice;
    };
    const TCase cases[] = {
        {TWdOrdersModel::cnNone, 32150, "", std::nullopt},
        {TWdOrdersModel::cnEqual, 32150, "=", 32150},
        {TWdOrdersModel::cnLess, 32150, "<", 32150},
        {TWdOrdersModel::cnGreater, std::nullopt, ">", std::nullopt},
    };
    // The condition is always set to equal first, then the price is typed, then the case's
    // condition is set. With cnNone, the typed 32150 is disabled and not stored. With cnGreater
    // and no price, CONDITION is ">" while PRICE stays empty.
    for (const TCase& c : cases) {
        auto m = Model<TWdOrdersModel>();
        m->SetBoard("EQBR");
        m->SetSecurity("PLAG");
        // A price typed before the condition was taken back stays unsent.
        m->SetCondition(TWdOrdersModel::cnEqual);
        m->SetPrice(c.Price);
        m->SetCondition(c.Condition);
        EXPECT_EQ(m->PriceEnabled(), c.Condition != TWdOrdersModel::cnNone);
        auto set = NewParamSet(TParamSetKind::WdOrders);
        set->Init();
        m->StoreToParamSet(*set);
        EXPECT_EQ(set->Text("CONDITION"), c.WantCondition) << int(c.Condition);
        EXPECT_EQ(set->IsEmptyValue("CONDITION"), c.Condition == TWdOrdersModel::cnNone) << int(c.Condition);
        EXPECT_EQ(set->IsEmptyValue("PRICE"), !c.WantPrice.has_value()) << int(c.Condition);
        if (c.WantPrice) {
            EXPECT_EQ(set->AsInt64("PRICE"), *c.WantPrice);
        }
        EXPECT_EQ(set->Text("SECBOARD"), "EQBR");
        EXPECT_EQ(set->Text("SECCODE"), "PLAG");
    }

    // OK needs board and security together, or neither; emptied, the condition goes too.
    auto m = Model<TWdOrdersModel>();
    // Neither board nor security is accepted. A board alone is refused. Board plus security is
    // accepted.
    EXPECT_TRUE(m->CanExecute());
    m->SetBoard("EQBR");
    EXPECT_FALSE(m->CanExecute());
    // With no security there is no note. For PLAG on EQBR only the settle-code part, "Settle code:
    // T0", remains of the three-part format.
    EXPECT_TRUE(m->SettleNote("Face value: %s, Settle code: %s, Settle currency: %s").isEmpty());
    m->SetSecurity("PLAG");
    EXPECT_TRUE(m->CanExecute());
    EXPECT_EQ(m->SettleNote("Face value: %s, Settle code: %s, Settle currency: %s"), "Settle code: T0");
    m->SetCondition(TWdOrdersModel::cnGreater);
    m->SetPrice(100);
    // Clearing security and board resets the condition to cnNone and drops the typed price of 100.
    m->SetSecurity(QString());
    m->SetBoard(QString());
    EXPECT_EQ(m->Condition(), TWdOrdersModel::cnNone);
    EXPECT_FALSE(m->Price().has_value());
}

TEST_F(WdModels, ARejectNamesTheCounterpartyAndSaysItIsAReject) {
    auto opening = NewParamSet(TParamSetKind::WdNegdeal);
    opening->Init();
    // 'R' in SENTRECV opens the model for rejecting, with FIRMID as the counterparty. The 'S' case
    // below opens it for withdrawing.
    opening->SetAsChar("SENTRECV", QLatin1Char('R'));
    opening->SetAsString("SECBOARD", "EQN2");
    opening->SetAsString("FIRMID", "FIRM02");
    opening->SetAsString("USERID", "TRADER1");
    auto m = Model<TWdNegdealsModel>();
    m->LoadFromParamSet(*opening);
    ASSERT_TRUE(m->Rejecting());
    EXPECT_EQ(m->Board(), "EQN2");
    EXPECT_EQ(m->Counterparty(), "FIRM02");
    // EQN2 takes deals to everybody (method 19): that "firm" is offered too.
    EXPECT_TRUE(Keys(*m->Counterparties()).contains(QStringLiteral("*Всем")));
    EXPECT_TRUE(m->CanExecute());
    auto set = NewParamSet(TParamSetKind::WdNegdeal);
    set->Init();
    // When rejecting, FIRMID keeps the counterparty and USERID is stored empty.
    m->StoreToParamSet(*set);
    EXPECT_EQ(set->Text("SENTRECV"), "R");
    EXPECT_EQ(set->Text("FIRMID"), "FIRM02");
    EXPECT_EQ(set->Text("USERID"), "") << "the deals' trader is the other firm's";

    // Opened to withdraw: the trader, and no firm filter.
    opening->SetAsChar("SENTRECV", QLatin1Char('S'));
    auto wd = Model<TWdNegdealsModel>();
    wd->LoadFromParamSet(*opening);
    EXPECT_FALSE(wd->Rejecting());
    // Reuses the set filled by the reject. The store overwrites FIRMID with empty and USERID with
    // TRADER1, so nothing from the reject is left.
    wd->StoreToParamSet(*set);
    EXPECT_EQ(set->Text("SENTRECV"), "S");
    EXPECT_EQ(set->Text("FIRMID"), "");
    EXPECT_EQ(set->Text("USERID"), "TRADER1");
    // A security without a board is no condition to send.
    wd->SetBoard(QString());
    wd->SetSecurity("KRPE");
    EXPECT_FALSE(wd->CanExecute());
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(WdModels, AnAssetWithdrawalTakesTheCurrencyFromTheAccountAndAsksForMoneyAsUah) {
    struct TCurrencyCase {
        const char* Account;
        const char* Want;
    };
    const TCurrencyCase currencies[] = {
        {"T010001", "UAH"}, {"TUSD0103", "USD"}, {"TEUR77", "EUR"}, {"", ""}, {"X", "UAH"}, {"Tusd01", "UAH"},
    };
    // Per these cases, TUSD0103 gives USD and TEUR77 gives EUR. An empty account gives an empty
    // currency. "X" and the lowercase "Tusd01" both fall back to UAH.
    for (const TCurrencyCase& c : currencies) EXPECT_EQ(AccountCurrency(c.Account), c.Want) << c.Account;

    TDialogParams registry;
    TWithdrawalModel m(&registry);
    m.InitLookups();
    EXPECT_EQ(m.Board(), "TRAN") << "the only board offered";
    m.SetAccount("T010001");
    m.SetSecurity("PLAG");
    EXPECT_EQ(m.LotSize(), 10);
    // The two presses leave 60 lots. Pieces is then 60 lots × lot size 10 = 600.
    m.QuantityButton(10, false);
    m.QuantityButton(50, true);
    EXPECT_EQ(m.Quantity(), 60);
    EXPECT_EQ(m.Pieces(), 600);
    EXPECT_TRUE(m.CanExecute());

    struct TStoreCase {
        const char* Account;
        bool Money;
        const char* SecCode;
        const char* Currency;
    };
    const TStoreCase stores[] = {
        {"T010001", false, "PLAG", "UAH"},
        {"T010001", true, "UAH", "UAH"},
        {"TUSD0103", true, "UAH", "USD"},
    };
    // Each case builds a new model on the same registry. In money mode SECCODE is stored as "UAH"
    // in place of PLAG and the UAH flag is true. CURRENCYID follows the account, so TUSD0103 sends
    // USD. Board TRAN, counterparty firm FIRM01 and quantity 2500 are the same in every case.
    for (const TStoreCase& c : stores) {
        TWithdrawalModel s(&registry);
        s.InitLookups();
        s.SetAccount(c.Account);
        s.SetSecurity("PLAG");
        s.SetMoney(c.Money);
        s.SetQuantity(2500);
        ASSERT_TRUE(s.CanExecute()) << c.Account << c.Money;
        auto set = NewParamSet(TParamSetKind::Withdraw);
        set->Init();
        s.StoreToParamSet(*set);
        EXPECT_EQ(set->Text("SECBOARD"), "TRAN");
        EXPECT_EQ(set->Text("SECCODE"), c.SecCode) << c.Account << c.Money;
        EXPECT_EQ(set->AsBoolean("UAH"), c.Money);
        EXPECT_EQ(set->Text("CURRENCYID"), c.Currency);
        EXPECT_EQ(set->Text("CPFIRMID"), "FIRM01");
        EXPECT_EQ(set->AsInt64("QUANTITY"), 2500);
    }

    // Switching to money empties the quantity; a dollar account offers dollar securities only.
    m.SetMoney(true);
    EXPECT_FALSE(m.Quantity().has_value());
    EXPECT_FALSE(m.CanExecute());
    // The USD account narrows the securities lookup to dollar securities. The PLAG chosen earlier
    // is cleared because it is no longer in the list.
    m.SetAccount("TUSD0103");
    EXPECT_EQ(m.CurrencyId(), "USD");
    const QStringList dollars = Keys(*m.Securities());
    EXPECT_TRUE(dollars.contains("UA4000900029"));
    EXPECT_FALSE(dollars.contains("PLAG"));
    EXPECT_TRUE(m.SecCode().isEmpty()) << "a hryvnia security is not offered any more";
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

}  // namespace
