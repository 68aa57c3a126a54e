// The orders window over orders the market really took: texts by caption, own rows, status icons.

#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

namespace {

using OrdersWindow = TTablesTest;

}  // namespace

// Two orders from different users go into the market. The window must then show them with
// captions, own-row colours and status icons, and show the status change after a withdrawal.
TEST_F(OrdersWindow, ShowsCaptionsOwnRowsAndStatusIcons) {
    const int64_t mine = EnterOrder(*server, "TRADER1", 'B', 10005, 7);         // rests far below the market
    const int64_t colleague = EnterOrder(*server, "MANAGER1", 'S', 999990, 3);  // rests far above it
    ASSERT_GT(mine, 0);
    ASSERT_GT(colleague, 0);
    auto orders = TrdTablesBroker->MakeTable("ORDERS", nullptr);
    if (orders) orders->WaitForRead();
    ASSERT_NE(orders, nullptr);
    Settle();

    // Scans records from 1 and stops on the matching order, so the calls that follow read that
    // row. On a miss it returns false, leaving the last record current.
    auto find = [&](int64_t number) {
        for (int r = 1; r <= orders->GetRecordCount(); ++r) {
            orders->SetRecNo(r);
            if (orders->GetInteger("ORDERNO") == number) return true;
        }
        return false;
    };
    const TTrdField* status = orders->Fields().FieldByName("STATUS");
    const TTrdField* side = orders->Fields().FieldByName("BUYSELL");
    const TTrdField* price = orders->Fields().FieldByName("PRICE");
    const TTrdField* number = orders->Fields().FieldByName("ORDERNO");

    ASSERT_TRUE(find(mine));
    EXPECT_EQ(orders->GetText(status), "Active");
    EXPECT_EQ(orders->GetHint(status), "Active");
    EXPECT_EQ(orders->FieldImageIndex(status, -1), 2);
    EXPECT_EQ(orders->GetText(side), "Buy");
    // PLAG's 4 decimals turn the 10005 entered above into 1.0005.
    EXPECT_EQ(orders->GetText(price), "1.0005");  // PLAG has 4 decimals
    EXPECT_EQ(orders->GetText(orders->Fields().FieldByName("BALANCE")), "7");
    EXPECT_TRUE(orders->IsOwnRecord());
    // On an own row the fixed column takes the own-row colour. The side column keeps its buy
    // colour instead.
    EXPECT_EQ(orders->FieldCellColour(number, false, false, 0), 0xCDF6F6u) << "own row, fixed column";
    EXPECT_EQ(orders->FieldCellColour(side, false, false, 0), TableColours::Buy) << "the side colour wins";
    EXPECT_EQ(orders->GetText(orders->Fields().FieldByName("USERID")), "Олена Коваль");

    ASSERT_TRUE(find(colleague));
    EXPECT_FALSE(orders->IsOwnRecord());
    EXPECT_EQ(orders->FieldCellColour(number, false, false, 0), 0u) << "another user's row keeps the grid's colour";

    // A withdrawn order shows its status and icon once the window has read it again.
    ASSERT_TRUE(server->exchange().withdrawOrder(mine));
    Settle();
    // The order is found again because the window has read its rows afresh since the withdrawal.
    ASSERT_TRUE(find(mine));
    EXPECT_EQ(orders->GetText(status), "Withdrawn");
    EXPECT_EQ(orders->FieldImageIndex(status, -1), 4);
    QStringList tags;
    // GetRecNo counts from one, while SetCurrentRow counts from zero, hence the minus one.
    orders->SetCurrentRow(orders->GetRecNo() - 1);
    orders->FillContext(tags);
    // After the withdrawal, the context tags for this row no longer include the active status.
    EXPECT_FALSE(tags.contains("Active"));
}
