// A load that is not finished says so: while the orders are still on their way into the cache,
// their window's caption says it is loading instead of a count, and the status line names the
// table instead of saying the terminal is connected and done.

#include "cache/cache_snapshot.h"
#include "data/trade_data.h"
#include "ravosim/server.h"
#include "shell/main_window.h"
#include "table_fixture.h"
#include "tables/trd_table.h"
#include "views/pager/mdi_window.h"
#include "views/pager/mdi_wnd_item.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>

TEST_F(TTablesTest, AWindowAndTheStatusLineSayATableIsStillLoading) {
    Settle();
    // The server holds back every table's rows, and the orders are to be downloaded afresh, as
    // at a first log-on of the day.
    ravo::sim::Fault hold;
    hold.kind = ravo::sim::FaultKind::Silence;
    hold.resource = "table";
    server->addFault(hold);
    TCacheTableItem* cached = CacheSnapshot->Tables().FindTable("ORDERS", QString());
    ASSERT_NE(cached, nullptr);
    cached->SetVersion(0);
    TradeData->TableList().FindTable("ORDERS", QString())->SetVersion(0);

    TfrmMain window;
    window.show();
    window.BeginWork();
    auto* status = window.findChild<QLabel*>("StatusPanel");
    auto* progress = window.findChild<QProgressBar*>("ProgressBar");
    ASSERT_TRUE(status && progress);
    ASSERT_TRUE(WaitUntil([&] { return status->text().contains("Orders"); })) << status->text().toStdString();
    EXPECT_TRUE(status->text().startsWith("Loading")) << status->text().toStdString();
    EXPECT_TRUE(progress->isVisible());

    window.Action("Orders")->trigger();
    TTableWindow* orders = window.Sheets().ActiveWindow();
    ASSERT_NE(orders, nullptr);
    TTrdTable* table = orders->Table();
    TRavoMdiWindow* frame = orders->WndItem->Window();
    ASSERT_TRUE(WaitUntil([&] { return table->RowsComplete(); }));
    Run(300);
    EXPECT_TRUE(table->Loading());
    EXPECT_EQ(frame->Caption(), table->Caption + " (loading...)") << "no count that would pass for the table's";

    // The rows come: the count, and the terminal is done.
    server->clearFaults();
    ASSERT_TRUE(WaitUntil([&] { return !table->Loading(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return frame->Caption() == table->GetCaption(); }));
    EXPECT_TRUE(frame->Caption().startsWith(QString::number(table->GetRecordCount()) + " - "))
        << frame->Caption().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return status->text() == "Connected"; })) << status->text().toStdString();
    EXPECT_FALSE(progress->isVisible());
}
