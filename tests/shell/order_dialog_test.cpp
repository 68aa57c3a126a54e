// The order dialog through the main window: opened with F2 from a book's row, typed into, sent
// with Enter, and the order edited and copied from its row in the orders table.

#include "session_fixture.h"

#include "cache/cache_snapshot.h"
#include "core/params.h"
#include "core/translator.h"
#include "net/profile.h"
#include "ravosim/server.h"
#include "shell/last_results_status.h"
#include "shell/order_dialog.h"
#include "tables/trd_table.h"
#include "trading/confirmation_model.h"
#include "trading/order_model.h"
#include "typed_number.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QLabel>
#include <QTabBar>

namespace {

class OrderDialog : public TSessionTest {
protected:
    void TearDown() override {
        // The confirmation callback captures this fixture, so it is cleared here, before the base
        // teardown, so that no later confirmation can reach a test object that is gone.
        SetConfirmUI(nullptr);
        TSessionTest::TearDown();
    }
    // Any test that sends an order calls this first. An ASSERT failing in here returns only from
    // Start, not from the test, so the test body goes on running after a failed connect.
    void Start(TfrmMain& window) {
        // Over the window's own confirmation dialog.
        SetConfirmUI([this](TConfirmationModel&) {
            ++confirmations;
            return static_cast<int>(crYes);
        });
        Wire(window);
        window.show();
        AnswerLogOn("demo1");
        window.Action("Connect")->trigger();
        ASSERT_TRUE(window.Working()) << messages.Texts().join("\n").toStdString();
        // Confirmation is switched on after the connect, so the confirmation counter only counts
        // what the test itself sends.
        Profile->SetSyncTrans(false);  // the server's answers go to the status line, not a box
        Profile->SetConfirmTrans(true);
    }
    // The row of the window's table for which `match` holds; 0 when there is none.
    static int FindRow(TTableWindow* window, const std::function<bool(TTrdTable&)>& match) {
        // Rows are numbered from 1, as SetRecNo takes them. On return the table stays on the
        // matched row, or on the last row when nothing matched. A match callback that never
        // returns true therefore visits every row.
        TTrdTable* table = window->Table();
        for (int r = 1; r <= table->GetRecordCount(); ++r) {
            table->SetRecNo(r);
            if (match(*table)) return r;
        }
        return 0;
    }
    void Select(TfrmMain& window, TTableWindow* table, int row) {
        // The window is activated before its grid is looked up and focused, so that the actions
        // enabled by the current row are worked out for this table.
        window.Sheets().ActivateWindow(table, true);
        TRavoGridView* grid = TSheets::GridOf(table);
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        // FindRow gives a 1-based row and the grid model is 0-based, so row 3 becomes model index
        // 2.
        grid->setCurrentIndex(grid->model()->index(row - 1, 0));
        Run(100);
    }
    int64_t CountOrders(const QString& condition) {
        // Counts rows in the cache's copy of ORDERS. Its table name comes from CacheAlias, so
        // `condition` must use that table's column names.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(CacheAlias("ORDERS"), condition))
            .toLongLong();
    }
    QString CacheAlias(const QString& name) {
        // The alias is empty when there is no cache snapshot or when the snapshot has no such
        // table.
        const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindTable(name, QString()) : nullptr;
        return item ? item->Alias() : QString();
    }
    // Incremented by the callback set in Start, once for each confirmation asked for.
    int confirmations = 0;
};

}  // namespace

TEST_F(OrderDialog, EnteredWithF2FromTheBookItTradesAndIsEditedAndCopiedFromItsRow) {
    TfrmMain window;
    Start(window);

    // The bond's book, from its row in the securities.
    window.Action("Secs")->trigger();
    // Securities is the first window of the first sheet. The order book opened later becomes the
    // second window (index 1) and the orders table becomes the third (index 2).
    TTableWindow* secs = window.SheetList().At(0)->Windows().At(0);
    Settle();
    // The bond's accrued interest moves with the trade date, so it is read from its row.
    int64_t accrued = 0;
    // The match keeps ACCRUEDINT for the bond's row, so `accrued` holds that row's value once
    // FindRow returns.
    const int bond = FindRow(secs, [&](TTrdTable& t) {
        if (t.GetBoardId() != "BNDS" || t.GetString("SECCODE") != "UA4000900011") return false;
        accrued = t.GetInteger("ACCRUEDINT");
        return true;
    });
    ASSERT_GT(bond, 0);
    // A zero accrued would let PriceAI equal Price, and the later checks could no longer tell the
    // two apart.
    ASSERT_GT(accrued, 0);
    Select(window, secs, bond);
    // The Orderbook action is only usable with a security row current, which is why Select comes
    // first.
    ASSERT_TRUE(window.Action("Orderbook")->isEnabled());
    window.Action("Orderbook")->trigger();
    TTableWindow* book = window.SheetList().At(0)->Windows().At(1);
    ASSERT_EQ(book->Code(), "ORDERBOOK");
    Settle();
    // The best bid, and a row of the offers to open the dialog from.
    int64_t bestBid = 0;
    // This match never returns true, so FindRow walks every row of the book to keep the highest
    // buy price. `offer` is always 0 and is not used.
    const int offer = FindRow(book, [&](TTrdTable& t) {
        if (t.GetString("BS").trimmed() == "B") bestBid = std::max<int64_t>(bestBid, t.GetInteger("PRICE"));
        return false;
    });
    (void)offer;
    // The first sell row is the one the dialog is opened from, so it should take its side, Sell,
    // from that row.
    const int sellRow = FindRow(book, [](TTrdTable& t) { return t.GetString("BS").trimmed() == "S"; });
    ASSERT_GT(sellRow, 0);
    ASSERT_GT(bestBid, 0);
    Select(window, book, sellRow);

    // F2: the row's side, board and security; a price under the best bid and two lots; Enter.
    const int64_t price = bestBid - 100;
    // Set inside the answer. If it is still false after the trigger, the dialog never opened or
    // the answer stopped early on a failed ASSERT.
    bool answered = false;
    // The answer is queued before the trigger, because the trigger only returns once the modal
    // dialog has closed.
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(dialog, nullptr);
            TOrderModel& m = dialog->Model();
            EXPECT_EQ(m.Side(), TOrderModel::sdSell);
            EXPECT_EQ(m.Board(), "BNDS");
            EXPECT_EQ(m.SecCode(), "UA4000900011");
            EXPECT_EQ(dialog->SideTabs()->tabText(dialog->SideTabs()->currentIndex()).remove('&'),
                      GetText("dlgOrder", "Sell", "S&ell").remove('&'));
            EXPECT_EQ(dialog->BoardBox()->text().isEmpty(), false);
            EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "no price or quantity yet";
            EXPECT_TRUE(dialog->AccruedLine()->isVisible());
            const QString accruedText =
                QStringLiteral("%1.%2").arg(accrued / 100).arg(accrued % 100, 2, 10, QChar('0'));
            EXPECT_TRUE(dialog->AccruedLine()->text().endsWith(accruedText))
                << dialog->AccruedLine()->text().toStdString() << " vs " << accruedText.toStdString();
            m.SetAccount("T010001");
            // With two decimals the price is typed as bestBid - 100 hundredths. The quantity of 2
            // is whole lots, so the value below is (price + accrued) * 2.
            TypeNumber(dialog->PriceEdit(), price, 2);
            TypeNumber(dialog->QuantityEdit(), 2, 0);
            // Value and the price with accrued interest follow what was typed.
            EXPECT_EQ(m.Price(), price);
            EXPECT_EQ(m.PriceAI(), price + accrued);
            EXPECT_EQ(m.Value(), (price + accrued) * 2);
            EXPECT_EQ(dialog->ValueEdit()->AsInt64(), (price + accrued) * 2);
            EXPECT_EQ(dialog->PriceAIEdit()->AsInt64(), price + accrued);
            EXPECT_TRUE(dialog->LotLine()->text().contains("2")) << dialog->LotLine()->text().toStdString();
            ASSERT_TRUE(dialog->OkButton()->isEnabled());
            answered = true;
            // Return in the quantity edit acts as OK: the order is confirmed once and then sent,
            // and the dialog closes, which ends the trigger below.
            QTest::keyClick(dialog->QuantityEdit(), Qt::Key_Return);
        },
        "TdlgOrder");
    window.Action("OrderFromMenu")->trigger();
    ASSERT_TRUE(answered);
    EXPECT_EQ(confirmations, 1);
    // SyncTrans was set to false in Start, so a server answer goes to the status line. Any message
    // box here would mean a failure.
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
    Settle();
    // Settle has let the cache catch up, so the new order is in ORDERS with the exact price typed.
    EXPECT_EQ(CountOrders(QStringLiteral("SECCODE = 'UA4000900011' AND BUYSELL = 'S' AND PRICE = %1").arg(price)), 1);
    // It met the best bid: its trade is in TRADES.
    const QString trades = CacheAlias("TRADES");
    EXPECT_GE(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SECCODE = 'UA4000900011' AND BUYSELL = 'S'").arg(trades))
            .toInt(),
        1);

    // A passive buy of PLAG entered the same way, then edited from its row.
    window.Action("Orders")->trigger();
    TTableWindow* orders = window.SheetList().At(0)->Windows().At(2);
    // Side, board and security are all set on the model inside the answer, so this order does not
    // depend on the row that was current.
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(dialog, nullptr);
            TOrderModel& m = dialog->Model();
            m.SetSide(TOrderModel::sdBuy);
            m.SetBoard("EQBR");
            m.SetSecurity("PLAG");
            m.SetAccount("T010001");
            TypeNumber(dialog->PriceEdit(), 20000, 4);
            // The third quantity button gives 50 lots, and at 10 a lot Pieces comes to 500. The
            // price 20000 with four decimals is 2.0000.
            dialog->QuantityButton(2)->click();  // 50
            EXPECT_EQ(m.Quantity(), 50);
            EXPECT_EQ(m.Pieces(), 500) << "10 a lot";
            QTest::keyClick(dialog->PriceEdit(), Qt::Key_Return);
        },
        "TdlgOrder");
    window.Sheets().ActivateWindow(orders, true);
    window.Action("OrderFromMenu")->trigger();
    Settle();
    // Status O with a price under any offer shows the buy is still resting in the book, so it can
    // be edited from its row.
    ASSERT_EQ(CountOrders("SECCODE = 'PLAG' AND PRICE = 20000 AND STATUS = 'O'"), 1);
    const int passive = FindRow(orders, [](TTrdTable& t) {
        return t.GetString("SECCODE").trimmed() == "PLAG" && t.GetInteger("PRICE") == 20000;
    });
    ASSERT_GT(passive, 0);
    Select(window, orders, passive);
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(dialog, nullptr);
            TOrderModel& m = dialog->Model();
            // Editing opens the dialog in mode 1. The security is locked and only the order's own
            // side tab is left.
            EXPECT_EQ(m.Mode(), 1);
            EXPECT_EQ(m.Quantity(), 50);
            EXPECT_FALSE(dialog->SecurityBox()->isEnabled());
            EXPECT_EQ(dialog->SideTabs()->count(), 1);
            // Only the price changes. The checks below show the edit withdraws the 20000 order and
            // enters a new order at 20100.
            TypeNumber(dialog->PriceEdit(), 20100, 4);
            QTest::keyClick(dialog->PriceEdit(), Qt::Key_Return);
        },
        "TdlgOrder");
    window.Action("EditOrder")->trigger();
    Settle();
    EXPECT_EQ(CountOrders("SECCODE = 'PLAG' AND PRICE = 20000 AND STATUS = 'W'"), 1) << "withdrawn first";
    EXPECT_EQ(CountOrders("SECCODE = 'PLAG' AND PRICE = 20100 AND STATUS = 'O'"), 1);

    // Copied: the same values in a new order.
    const int edited = FindRow(orders, [](TTrdTable& t) {
        return t.GetString("SECCODE").trimmed() == "PLAG" && t.GetInteger("PRICE") == 20100;
    });
    ASSERT_GT(edited, 0);
    Select(window, orders, edited);
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(dialog, nullptr);
            // Copying opens mode 0, a new order holding the edited order's values with the
            // security free to change. Sending it as it is leaves two open orders at 20100.
            EXPECT_EQ(dialog->Model().Mode(), 0);
            EXPECT_EQ(dialog->Model().Price(), 20100);
            EXPECT_TRUE(dialog->SecurityBox()->isEnabled());
            QTest::keyClick(dialog->PriceEdit(), Qt::Key_Return);
        },
        "TdlgOrder");
    window.Action("CopyOrder")->trigger();
    Settle();
    EXPECT_EQ(CountOrders("SECCODE = 'PLAG' AND PRICE = 20100 AND STATUS = 'O'"), 2);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
}

TEST_F(OrderDialog, AFailedOrderKeepsTheDialogOpenAndRepeatLastBringsTheLastOneBack) {
    TfrmMain window;
    Start(window);
    // Here the dialog is built and shown without a modal loop, so after Enter the test can still
    // look at it while it stays open.
    TdlgOrder dialog(&window);
    dialog.show();
    TOrderModel& m = dialog.Model();
    // No order has been sent by this process yet, so Repeat Last has nothing to bring back.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnRepeatLast")->isEnabled());
    m.SetBoard("EQBR");
    m.SetSecurity("PLAG");
    m.SetAccount("T010001");
    TypeNumber(dialog.PriceEdit(), 20000, 4);
    TypeNumber(dialog.QuantityEdit(), 1, 0);
    // The exchange refuses: more than the firm may buy.
    ravo::sim::Fault refusal;
    // The server is made to answer the next exec request, and only that one, with an error body in
    // place of a success.
    refusal.kind = ravo::sim::FaultKind::Reply;
    refusal.resource = "exec";
    refusal.count = 1;
    refusal.body = R"({"result":"(412) Not enough money.","code":-412})";
    server->addFault(refusal);
    // Cleared so that the check after Enter covers only this send.
    messages.Messages.clear();
    QTest::keyClick(dialog.QuantityEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "stays open with what was entered";
    // The failed send left the dialog neither accepted nor rejected, and what was typed is still
    // in its model.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(m.Price(), 20000);
    EXPECT_TRUE(messages.Messages.empty()) << "the refusal is told in the status line, not in a box";
    auto* result = window.findChild<TLastResultStatus*>("TranResult");
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->Text().contains("Not enough money")) << result->Text().toStdString();
    // The fault was set with count 1 and has been used, but it is cleared anyway so nothing is
    // left over for what follows.
    server->clearFaults();

    // Ctrl+R in a new dialog brings the last entered values back.
    TdlgOrder next(&window);
    next.show();
    // A failed send still records its values, so a new dialog can bring them back.
    ASSERT_TRUE(next.findChild<QPushButton*>("btnRepeatLast")->isEnabled());
    QTest::keyClick(&next, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(next.Model().Price(), 20000);
    EXPECT_EQ(next.Model().SecCode(), "PLAG");
    // Ctrl held: the quantity buttons add.
    QTest::keyPress(&next, Qt::Key_Control);
    // While Ctrl is held the button adds its amount and its caption shows a plus. The quantity 1
    // brought back becomes 1 + 10 = 11.
    EXPECT_EQ(next.QuantityButton(1)->text(), "+10");
    next.QuantityButton(1)->click();
    QTest::keyRelease(&next, Qt::Key_Control);
    EXPECT_EQ(next.QuantityButton(1)->text(), "10");
    EXPECT_EQ(next.Model().Quantity(), 11);
}
