/*
 * Checks the transaction texts. Question puts an order number into the withdraw confirmation, or
 * is called with none. Warning returns a text that Format fills, here with report number 12, or
 * that is shown as it stands.
 */
#include "trading/tran_str_consts.h"

#include "core/format.h"

#include <gtest/gtest.h>

TEST(TranStrConsts, QuestionsCarryTheNumberAndWarningsTheFirstForm) {
    const TTranStrConsts texts;
    EXPECT_EQ(texts.Question(texts.ConfirmWdOrder, QStringLiteral("1000007")),
              QStringLiteral("Do you really want to withdraw order #1000007?"));
    EXPECT_EQ(texts.Question(texts.ConfirmWdOwnOrders),
              QStringLiteral("Do you really want to withdraw all own orders?"));
    EXPECT_EQ(Format(TTranStrConsts::Warning(texts.CpReportWarning), {QStringLiteral("12")}),
              QStringLiteral("You have received counterparty report #12 for choosen trade already.\n"
                             "Your report can prevent trade settlement. Continue operation?"));
    EXPECT_EQ(TTranStrConsts::Warning(texts.NotUrgentWarning),
              QStringLiteral("No urgent trades are included in report.\nContinue operation?"));
}
