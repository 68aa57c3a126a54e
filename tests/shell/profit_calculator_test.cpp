// The profit calculator through the main window and the order dialog: opened on a bond's row,
// price to yield against the simulator, and its price handed to the order dialog in the
// security's own decimals.

#include "session_fixture.h"

#include "shell/order_dialog.h"
#include "shell/profit_calculator_dialog.h"
#include "tables/trd_table.h"
#include "trading/order_model.h"
#include "trading/profit_calculator_model.h"
#include "typed_number.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>

namespace {

// Exercises the profit calculator dialog in three ways it is opened: on a securities row from the
// main window, from the order dialog's profit button, and from the menu. Open wires up a main
// window and logs it on, and OpenBondRow focuses a bond's row in the securities grid. Each test
// queues a modal answer that runs while the dialog is open: it checks the model's mode and the
// buttons, asks the simulator for yield or price, then applies or rejects, and flags set inside
// the answer prove it ran. The calculator keeps prices in 10^-4 units and the order model in the
// bond's two decimals, so 985.40 is 9854000 in one and 98540 in the other.
class ProfitCalculatorDialog : public TSessionTest {
protected:
    void Open(TfrmMain& window) {
        Wire(window);
        window.show();
        LogOnWindow(window);
    }
    // The securities window, on the bond's row of a board.
    TTableWindow* OpenBondRow(TfrmMain& window, const QString& board, const QString& code) {
        window.Action("Secs")->trigger();
        TTableWindow* secs = window.SheetList().At(0)->Windows().At(0);
        Settle();
        TTrdTable* table = secs->Table();
        int row = 0;
        // Records are numbered from one for SetRecNo; row stays 0 when no record matches, and the
        // loop stops at the first match.
        for (int r = 1; r <= table->GetRecordCount() && row == 0; ++r) {
            table->SetRecNo(r);
            if (table->GetBoardId() == board && table->GetString("SECCODE") == code) row = r;
        }
        EXPECT_GT(row, 0);
        window.Sheets().ActivateWindow(secs, true);
        TRavoGridView* grid = TSheets::GridOf(secs);
        grid->setFocus();
        // The grid's index is zero-based, hence row - 1.
        grid->setCurrentIndex(grid->model()->index(row - 1, 0));
        Run(100);
        return secs;
    }
    // "-> Yield" clicked and its answer waited for.
    static void ToYield(TdlgProfitCalculator& dialog) {
        ASSERT_TRUE(dialog.ToYieldButton()->isEnabled());
        dialog.ToYieldButton()->click();
        // Waits for both the end of the busy state and an answered model, so the result fields are
        // read only after the simulator replied.
        ASSERT_TRUE(WaitUntil([&] { return !dialog.Busy() && dialog.Model().Answered(); }));
    }
};

}  // namespace

TEST_F(ProfitCalculatorDialog, OnABondsRowItYieldsAndOpensTheOrderWithTheConvertedPrice) {
    TfrmMain window;
    Open(window);
    OpenBondRow(window, "BNDS", "UA4000900011");

    bool calculated = false, ordered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgProfitCalculator*>(w);
            ASSERT_NE(dialog, nullptr);
            TProfitCalculatorModel& m = dialog->Model();
            EXPECT_EQ(m.Mode(), pcmSecurities);
            EXPECT_EQ(m.SecCode(), "UA4000900011");
            EXPECT_FALSE(dialog->SecurityBox()->isEnabled()) << "the row's security is fixed";
            EXPECT_TRUE(dialog->ApplyButton()->isVisible());
            EXPECT_FALSE(dialog->OrderButton()->isVisible());
            EXPECT_EQ(dialog->ResultLabel(0)->text(), "-");
            // 9854000 typed with four decimals is 985.40, the price the order check below expects.
            TypeNumber(dialog->PriceEdit(), 9854000, 4);
            EXPECT_EQ(m.Price(), 9854000);
            ToYield(*dialog);
            EXPECT_GT(m.Yield(), 0);
            // The yield edit holds two decimals, so it shows the model's yield times 100, rounded.
            EXPECT_EQ(dialog->YieldEdit()->AsInt64(), std::llround(m.Yield() * 100));
            EXPECT_EQ(m.Price(), 9854000) << "the price edit is left alone by its own answer";
            EXPECT_EQ(dialog->ResultLabel(0)->text(), "Effective profit");
            calculated = true;
            // Queued inside the calculator's answer, because Apply opens the order dialog while
            // the calculator is still open.
            AnswerNextModal(
                [&](QWidget* order) {
                    auto* dlg = qobject_cast<TdlgOrder*>(order);
                    ASSERT_NE(dlg, nullptr);
                    EXPECT_EQ(dlg->Model().Board(), "BNDS");
                    EXPECT_EQ(dlg->Model().SecCode(), "UA4000900011");
                    // 985.40 in the bond's two decimals, not the calculator's four.
                    EXPECT_EQ(dlg->Model().Price(), 98540);
                    ordered = true;
                    dlg->reject();
                },
                "TdlgOrder");
            dialog->ApplyButton()->click();
        },
        "TdlgProfitCalculator");
    // This action opens the calculator in securities mode on the focused row; the menu test uses
    // "ProfitCalculator" and gets main mode.
    window.Action("ProfitCalculatorC")->trigger();
    EXPECT_TRUE(calculated);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join("\n").toStdString();
}

TEST_F(ProfitCalculatorDialog, TheOrderDialogsPriceGoesThereAndBackInTheBondsDecimals) {
    TfrmMain window;
    Open(window);
    TdlgOrder order(&window);
    TOrderModel& m = order.Model();
    m.SetBoard("BNDS");
    m.SetSecurity("UA4000900011");
    // 98540 in two decimals is 985.40, which the calculator must show as 9854000.
    ASSERT_TRUE(m.SetPrice(98540));
    ASSERT_FALSE(order.ProfitButton()->isHidden());
    ASSERT_TRUE(order.ProfitButton()->isEnabled());

    double yield = 0;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgProfitCalculator*>(w);
            ASSERT_NE(dialog, nullptr);
            TProfitCalculatorModel& c = dialog->Model();
            EXPECT_EQ(c.Mode(), pcmOrder);
            EXPECT_EQ(c.Price(), 9854000) << "985.40 in the calculator's 10^-4 units";
            EXPECT_TRUE(dialog->ApplyButton()->isVisible());
            // A yield one point higher gives a lower price.
            ToYield(*dialog);
            yield = c.Yield();
            // One point above the answered yield, typed with two decimals like the yield edit.
            TypeNumber(dialog->YieldEdit(), std::llround((yield + 1) * 100), 2);
            ASSERT_TRUE(dialog->ToPriceButton()->isEnabled());
            dialog->ToPriceButton()->click();
            ASSERT_TRUE(WaitUntil([&] { return !dialog->Busy() && c.Answered(); }));
            EXPECT_LT(c.Price(), 9854000);
            dialog->ApplyButton()->click();
        },
        "TdlgProfitCalculator");
    order.ProfitButton()->click();
    ASSERT_GT(yield, 0);
    ASSERT_TRUE(m.Price().has_value());
    EXPECT_LT(*m.Price(), 98540);
    // Units taken over undivided would give a price near 9.85 million; the range 90000 to 98540
    // only admits the hundredth.
    EXPECT_GT(*m.Price(), 90000) << "a hundredth of the calculator's units, not the units themselves";
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join("\n").toStdString();
}

TEST_F(ProfitCalculatorDialog, FromTheMenuItOffersOrderAndDealByTheSettlementDate) {
    TfrmMain window;
    Open(window);
    bool seen = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgProfitCalculator*>(w);
            ASSERT_NE(dialog, nullptr);
            TProfitCalculatorModel& m = dialog->Model();
            EXPECT_EQ(m.Mode(), pcmMain);
            EXPECT_FALSE(dialog->ApplyButton()->isVisible());
            EXPECT_TRUE(dialog->OrderButton()->isVisible());
            EXPECT_FALSE(dialog->ToYieldButton()->isEnabled()) << "no security yet";
            // The security is set on the model directly, not through the disabled lookup box.
            m.SetSecurity("BRSTB1");
            struct TCase {
                QDate Settle;
                bool Order, Negdeal;
            } cases[] = {
                {QDate::currentDate(), true, true},
                {QDate::currentDate().addDays(1), false, true},
                {QDate(2029, 7, 1), false, false},  // past maturity
            };
            // For each date: today enables both buttons, and tomorrow enables only the negotiated
            // deal.
            for (const TCase& c : cases) {
                dialog->SettleDateEdit()->setDate(c.Settle);
                EXPECT_EQ(m.SettleDate(), c.Settle);
                EXPECT_EQ(dialog->OrderButton()->isEnabled(), c.Order) << c.Settle.toString().toStdString();
                EXPECT_EQ(dialog->NegdealButton()->isEnabled(), c.Negdeal) << c.Settle.toString().toStdString();
            }
            seen = true;
            dialog->reject();
        },
        "TdlgProfitCalculator");
    window.Action("ProfitCalculator")->trigger();
    EXPECT_TRUE(seen);
}
