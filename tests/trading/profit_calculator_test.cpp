// The profit calculator's model: the request's text, the date checks that send nothing, the
// settlement date of a deal board, and price to yield to price against the simulator.

#include "table_fixture.h"

#include "support/message_recorder.h"

#include "data/classifier.h"
#include "net/profile.h"
#include "net/profit_client.h"
#include "net/user.h"
#include "trading/profit_calculator_model.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

const QChar kSep(0x7F);

// ParamText gives the head, then CDATE and DDATE from the two dates, then PRICE for cdToYield or
// PA for cdToPrice, then SECID and FLAG, with kSep between pairs and none after the last. The
// price arrives in the calculator's 10^-4 units and is written with four decimals: 98.5 * 10000 =
// 985000 gives PRICE=98.5000, and 12345678 gives PRICE=1234.5678. The yield direction writes its
// value with two decimals, so 8.256 gives PA=8.26.
TEST(ProfitCalculatorText, ParametersGoAsTheServerReadsThem) {
    using M = TProfitCalculatorModel;
    struct TCase {
        const char* What;
        QString Got, Want;
    };
    // The request text starts with CALC and 21 blanks, so the first pair begins after 25
    // characters.
    const QString head = QStringLiteral("CALC") + QString(21, QLatin1Char(' '));
    const TCase cases[] = {
        {"price to yield", M::ParamText(QDate(2030, 1, 15), QDate(2026, 1, 10), M::cdToYield, 98.5 * 10000, 0, "X", 0),
         head + "CDATE=2030-01-15" + kSep + "DDATE=2026-01-10" + kSep + "PRICE=98.5000" + kSep + "SECID=X" + kSep +
             "FLAG=0"},
        {"yield to price, with accrued interest",
         M::ParamText(QDate(2030, 1, 15), QDate(2026, 1, 10), M::cdToPrice, 0, 8.256, "UA4000900011", 1),
         head + "CDATE=2030-01-15" + kSep + "DDATE=2026-01-10" + kSep + "PA=8.26" + kSep + "SECID=UA4000900011" + kSep +
             "FLAG=1"},
        // No thousands separator whatever the size.
        {"large price", M::ParamText(QDate(2030, 1, 15), QDate(2026, 1, 10), M::cdToYield, 12345678.0, 0, "X", 0),
         head + "CDATE=2030-01-15" + kSep + "DDATE=2026-01-10" + kSep + "PRICE=1234.5678" + kSep + "SECID=X" + kSep +
             "FLAG=0"},
    };
    // All cases share one loop, so What is streamed to name the case that failed.
    for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
}

// CalcPriceToUnits rescales from the calculator's four decimals to the security's own and rounds
// half away from zero. With 2 decimals, 985400 gives 9854 and 985450 (9854.5) gives 9855. With 0
// decimals, 98.54 gives 99.
TEST(ProfitCalculatorText, PricesCrossByTheSecuritysDecimals) {
    // 98.54 held as 985400 by the calculator is 9854 for a price of two decimals.
    EXPECT_EQ(CalcPriceToUnits(985400, 2), 9854);
    EXPECT_EQ(CalcPriceToUnits(123450, 4), 123450);
    EXPECT_EQ(CalcPriceToUnits(985450, 2), 9855) << "halves away from zero";
    EXPECT_EQ(CalcPriceToUnits(985400, 0), 99);
    // UnitsToCalcPrice goes back to four decimals: 9854 with 2 decimals gives 985400. 1234567 with
    // 6 decimals is 1.234567, which rounds to 1.2346, that is 12346.
    EXPECT_EQ(UnitsToCalcPrice(9854, 2), 985400);
    EXPECT_EQ(UnitsToCalcPrice(123450, 4), 123450);
    EXPECT_EQ(UnitsToCalcPrice(1234567, 6), 12346);
}

// Builds a model in the order its calls need: the mode first, then the lookups, then a record that
// picks board, security, settlement and price. The settlement goes in as the given date at noon.
class ProfitCalculator : public TTablesTest {
protected:
    // The settlement defaults to today, and a price of 0 leaves the price unset.
    std::unique_ptr<TProfitCalculatorModel> Model(int mode, const QString& board, const QString& security,
                                                  const QDate& settle = QDate::currentDate(), double price = 0) {
        auto m = std::make_unique<TProfitCalculatorModel>();
        m->SetMode(mode);
        m->InitLookups();
        TProfitCalculatorRecord record;
        record.Board = board;
        record.SecCode = security;
        record.SettleDate = QDateTime(settle, QTime(12, 0));
        record.Price = price;
        m->LoadRecord(record);
        return m;
    }
};

TEST_F(ProfitCalculator, TheListHoldsBondsAndTheBondBringsItsMaturity) {
    auto m = Model(pcmMain, "", "");
    QStringList codes;
    // Lookup records are numbered from 1 and reached through MoveTo, as in every lookup read here.
    for (int i = 1; i <= m->Securities()->RecordCount(); ++i) {
        m->Securities()->MoveTo(i);
        codes << m->Securities()->ValueText("SECCODE");
    }
    EXPECT_TRUE(codes.contains("UA4000900011"));
    EXPECT_TRUE(codes.contains("BRSTB1"));
    EXPECT_FALSE(codes.contains("PLAG")) << "a share has no yield";
    EXPECT_EQ(codes.count("UA4000900011"), 1) << "one row per security, whatever its boards";

    // Choosing a bond fills its maturity and allows calculation. Choosing a share clears the code
    // instead of keeping it, and calculation is off again.
    m->SetSecurity("UA4000900011");
    EXPECT_EQ(m->MatDate(), QDate(2028, 10, 18));
    EXPECT_TRUE(m->CanCalculate());
    m->SetSecurity("PLAG");
    EXPECT_TRUE(m->SecCode().isEmpty());
    EXPECT_FALSE(m->CanCalculate());
}

// The settlement date and the open kind follow mode and board. EQN2 from pcmSecurities settles at
// today plus two and gives okNegdeal, and BNDS settles today and gives okOrder. The order and main
// modes give okNothing.
TEST_F(ProfitCalculator, ADealBoardSettlesTwoDaysLaterAndTheBoardSaysWhatToOpen) {
    const QDate today = QDate::currentDate();
    struct TCase {
        int Mode;
        const char* Board;
        QDate Settle;
        uint8_t OpenKind;
    } cases[] = {
        {pcmSecurities, "EQN2", today.addDays(2), TProfitCalculatorModel::okNegdeal},
        {pcmSecurities, "BNDS", today, TProfitCalculatorModel::okOrder},
        {pcmOrder, "BNDS", today, TProfitCalculatorModel::okNothing},
        {pcmMain, "", today, TProfitCalculatorModel::okNothing},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Board);
        // Every case is built with today; only the EQN2 case ends up on a later date.
        auto m = Model(c.Mode, c.Board, "UA4000900011", today);
        EXPECT_EQ(m->SettleDate(), c.Settle);
        EXPECT_EQ(m->OpenKind(), c.OpenKind);
    }
}

// Both dates fall outside today to maturity. The bond matures on 2028-10-18, so the 19th is past
// it, and yesterday is before today. Each is refused with exactly one error message, a zero yield
// and no answer, and across both cases no info request is made.
TEST_F(ProfitCalculator, DatesOutsideTodayToMaturitySendNothing) {
    const QDate today = QDate::currentDate();
    struct TCase {
        QDate Settle;
        const char* Error;
    } cases[] = {
        {QDate(2028, 10, 19), "Settle date must be less than mat date."},
        {today.addDays(-1), "Settle date must be greater or equal than now."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        // Cleared for each case, so the one-message check counts only that case's messages.
        messages.Messages.clear();
        auto m = Model(pcmMain, "", "UA4000900011", c.Settle, 9854000);
        EXPECT_FALSE(m->Calculate(TProfitCalculatorModel::cdToYield));
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
        EXPECT_EQ(messages.Messages[0].Text, c.Error);
        EXPECT_EQ(m->Yield(), 0);
        EXPECT_FALSE(m->Answered());
    }
    EXPECT_EQ(Requests("info"), 0);
}

// A round trip against the simulator. Price 9854000 goes to a yield, which is compared with the
// market's yield at that price, and that yield then goes back to a price.
TEST_F(ProfitCalculator, PriceToYieldAndBackAgainstTheServer) {
    auto m = Model(pcmMain, "", "UA4000900011", QDate::currentDate(), 9854000);
    // Before any answer the formula text shows '-'.
    EXPECT_EQ(m->FormulaText(), "-");
    ASSERT_TRUE(m->Calculate(TProfitCalculatorModel::cdToYield)) << messages.Texts().join('\n').toStdString();
    // The yield the market shows for the bond at that price.
    const QVariant shown = Scalar("SELECT YIELDATPREVWAPRICE FROM " + CacheAlias("SECURITIES") +
                                  " WHERE SECBOARD = 'BNDS' AND SECCODE = 'UA4000900011'");
    ASSERT_FALSE(shown.isNull());
    // The computed yield must match the cached market value within 0.001.
    EXPECT_NEAR(m->Yield(), shown.toDouble(), 0.001);
    EXPECT_GT(m->AccruedInt(), 0) << "accrued interest in 10^-4 units";
    EXPECT_EQ(m->FormulaText(), "Effective profit");
    EXPECT_EQ(m->FaceValueText(), "1000.00");
    // The next coupon in the terminal's one date form, whatever the machine's locale.
    EXPECT_TRUE(QDate::fromString(m->CouponDateText(), QStringLiteral("dd.MM.yyyy")).isValid())
        << m->CouponDateText().toStdString();

    // A change clears what the answer showed; the yield goes back to a price near the first.
    m->SetPrice(0);
    EXPECT_EQ(m->FormulaText(), "-");
    // The price must come back within 2500 of 9854000, which is 0.25 in the calculator's
    // four-decimal units.
    ASSERT_TRUE(m->Calculate(TProfitCalculatorModel::cdToPrice));
    EXPECT_NEAR(m->Price(), 9854000, 2500);
    // One info request per Calculate: the price-to-yield and yield-to-price calls make two.
    EXPECT_EQ(Requests("info"), 2);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // A bill has no coupons: a simple yield, no coupon date or value.
    auto bill = Model(pcmMain, "", "UA4000900037", QDate::currentDate(), 9682000);
    ASSERT_TRUE(bill->Calculate(TProfitCalculatorModel::cdToYield));
    EXPECT_EQ(bill->FormulaText(), "Simple profit");
    EXPECT_EQ(bill->CouponDateText(), "-");
    EXPECT_EQ(bill->CouponValueText(), "-");
}

// Each case makes the simulator answer the next info request once with the given body. An error of
// null, "null", "NULL" or "" counts as none, and the rest of the answer is used. Any other error
// fails the calculation, even with a full answer after it. The box shows the text without its
// leading (code), with its first letter raised and one closing period. So "not enough data" and
// "(206) Not enough data" both give "Not enough data.".
TEST_F(ProfitCalculator, TheServersErrorsShowInBoxesAndEmptyErrorsAreNone) {
    using ravo::sim::Fault;
    using ravo::sim::FaultKind;
    // The tail shared by the good answers. Percent 7.25 becomes the yield, and nkd "12.34" becomes
    // an accrued interest of 123400 in 10^-4 units.
    const std::string good = R"(,"code":1,"price":98.5,"percent":7.25,"cdate":"2027-04-21","nkd":"12.34",)"
                             R"("cval":"78.50","days":"128","facevalue":"1000.00"})";
    struct TCase {
        std::string Body;
        const char* Error;  // empty: a good answer
    } cases[] = {
        {R"({"error":null)" + good, ""},
        {R"({"error":"null")" + good, ""},
        {R"({"error":"NULL")" + good, ""},
        {R"({"error":"")" + good, ""},
        {R"({"error":"(206) Not enough data"})", "Not enough data."},
        {R"({"error":"not enough data")" + good, "Not enough data."},
        {R"({"error":"(202) The security is not found."})", "The security is not found."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        messages.Messages.clear();
        Fault reply;
        reply.kind = FaultKind::Reply;
        reply.resource = "info";
        reply.count = 1;
        reply.body = c.Body;
        server->addFault(reply);
        auto m = Model(pcmMain, "", "UA4000900011", QDate::currentDate(), 9854000);
        const bool good = m->Calculate(TProfitCalculatorModel::cdToYield);
        // An empty expected error marks a case that must succeed.
        if (*c.Error == '\0') {
            EXPECT_TRUE(good);
            EXPECT_EQ(m->Yield(), 7.25);
            EXPECT_EQ(m->AccruedInt(), 123400);
            EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
        } else {
            EXPECT_FALSE(good);
            // A refused answer leaves no accrued interest from the body behind.
            EXPECT_EQ(m->AccruedInt(), 0);
            EXPECT_EQ(messages.Texts(), QStringList{c.Error});
        }
    }
}

// Settlement mode is on only for EQN2 opened in pcmNegdeal or pcmSecurities. BNDS, or EQN2 in
// pcmMain, leaves it off.
TEST_F(ProfitCalculator, OnADealBoardTheSettlementCodeGivesTheDate) {
    struct TCase {
        int Mode;
        const char* Board;
        bool SettleMode;
    } cases[] = {
        {pcmNegdeal, "EQN2", true},
        {pcmSecurities, "EQN2", true},
        {pcmSecurities, "BNDS", false},
        {pcmMain, "EQN2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Board);
        EXPECT_EQ(Model(c.Mode, c.Board, "BRSTB1")->SettleMode(), c.SettleMode);
    }

    auto m = Model(pcmNegdeal, "EQN2", "BRSTB1", QDate::currentDate(), 10025000);
    // In settlement mode the codes are offered at once, but calculation waits until one is chosen.
    ASSERT_NE(m->SettleCodes(), nullptr);
    EXPECT_GT(m->SettleCodes()->RecordCount(), 0);
    EXPECT_FALSE(m->CanCalculate()) << "no code chosen yet";
    // The code typed as t1 is matched and kept as T1.
    m->SetSettleCode("t1");
    EXPECT_EQ(m->SettleCode(), "T1");
    ASSERT_TRUE(m->CanCalculate());
    ASSERT_TRUE(m->Calculate(TProfitCalculatorModel::cdToYield)) << messages.Texts().join('\n').toStdString();
    TProfitCalculatorRecord record;
    m->StoreRecord(record);
    EXPECT_EQ(record.SettleCode, "T1");
    // The stored date comes from the code's classifier entry, not from the date the model was
    // built with.
    EXPECT_EQ(record.SettleDate.date(), Classifier->SettleCodes().Find("T1")->SettleDate())
        << "the code's date, not the date edit's";
    EXPECT_GT(record.Yield, 0);

    // An unknown code is not kept, and preparing a request with no code throws instead of building
    // the text.
    m->SetSettleCode("NOPE");
    EXPECT_TRUE(m->SettleCode().isEmpty());
    QString params;
    EXPECT_THROW(m->PrepareCalc(TProfitCalculatorModel::cdToYield, params), std::exception);
}

// CalculateWindowless runs price to yield directly on a record. It fills yield and accrued
// interest, keeps the given price and leaves the open kind at 0.
TEST_F(ProfitCalculator, WithoutAWindowPriceToYieldFillsTheRecord) {
    TProfitCalculatorRecord record;
    record.Board = "BNDS";
    record.SecCode = "BRSTB1";
    record.SettleDate = QDateTime::currentDateTime();
    record.Price = 10025000;
    EXPECT_TRUE(CalculateWindowless(record));
    EXPECT_GT(record.Yield, 0);
    EXPECT_GT(record.AccruedInt, 0);
    EXPECT_EQ(record.Price, 10025000);
    EXPECT_EQ(record.OpenKind, 0);
}

}  // namespace
