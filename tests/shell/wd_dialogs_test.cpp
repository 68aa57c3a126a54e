// The withdrawal dialogs through the main window's actions against the simulator: orders
// withdrawn by condition, received deals rejected by condition, and securities and money
// withdrawn from trading accounts.

#include "session_fixture.h"

#include "cache/cache_snapshot.h"
#include "core/translator.h"
#include "net/profile.h"
#include "net/user.h"
#include "shell/wd_negdeals_dialog.h"
#include "shell/wd_orders_dialog.h"
#include "shell/wd_quotes_dialog.h"
#include "shell/withdrawal_dialog.h"
#include "table_fixture.h"
#include "tables/param_sets.h"
#include "trading/confirmation_model.h"
#include "trading/transaction_executor.h"
#include "trading/transactions.h"
#include "trading/wd_negdeals_model.h"
#include "trading/wd_orders_model.h"
#include "trading/wd_quotes_model.h"
#include "trading/withdrawal_model.h"
#include "typed_number.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>

namespace {

// Runs the dialogs in a real session against the simulator server, counting confirmations.
class WdDialogs : public TSessionTest {
protected:
    // The confirmation hook is removed before the base teardown, so the lambda that captures this
    // is not called once the fixture is going away.
    void TearDown() override {
        SetConfirmUI(nullptr);
        TSessionTest::TearDown();
    }
    // The hook counts every confirmation and answers yes. It is installed before wiring and
    // log-on, and with confirmation turned on afterwards, every transaction sent in the test
    // passes through it.
    void Start(TfrmMain& window, const char* login = "trader1") {
        SetConfirmUI([this](TConfirmationModel&) {
            ++confirmations;
            return static_cast<int>(crYes);
        });
        Wire(window);
        window.show();
        LogOnWindow(window, login);
        Profile->SetSyncTrans(false);  // the server's answers go to the status line, not a box
        Profile->SetConfirmTrans(true);
    }
    // Looks up the alias in the current snapshot, returning an empty string when there is no
    // snapshot or no such table.
    QString CacheAlias(const QString& name, const QString& params = QString()) {
        const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindTable(name, params) : nullptr;
        return item ? item->Alias() : QString();
    }
    // The condition is pasted into the statement as text, so callers quote their own literals.
    int Count(const QString& table, const QString& params, const QString& condition) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(CacheAlias(table, params), condition))
            .toInt();
    }
    int Orders(const QString& condition) { return Count("ORDERS", QString(), condition); }
    // The quotes table is kept under twelve blanks.
    int Quotes(const QString& condition) { return Count("QUOTES", QString(12, QLatin1Char(' ')), condition); }
    // Counted across the whole test by the hook installed in Start.
    int confirmations = 0;
};

TEST_F(WdDialogs, OrdersGoByConditionBothSidesOrOnlyThoseUnderThePrice) {
    TfrmMain window;
    Start(window);
    // Far from the market on either side, so none of them trades.
    const struct {
        char Side;
        int64_t Price;
    } entered[] = {{'B', 20000}, {'B', 21000}, {'S', 98000}, {'S', 99000}};
    // One lot each for TRADER1. The prices are scaled to four decimals, so 20000 is 2.0000.
    for (const auto& o : entered) EnterOrder(*server, "TRADER1", o.Side, o.Price, 1);
    // Opening the orders table makes the cache hold the orders counted below.
    window.Action("Orders")->trigger();
    Settle();
    const QString ours = QStringLiteral("SECCODE = 'PLAG' AND PRICE IN (20000, 21000, 98000, 99000)");
    ASSERT_EQ(Orders(ours + " AND STATUS = 'O'"), 4);

    // Buy orders of PLAG under 2.0500: only the one at 2.0000.
    bool answered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgWdOrders*>(w);
            ASSERT_NE(dialog, nullptr);
            TWdOrdersModel& m = dialog->Model();
            EXPECT_EQ(dialog->SideTabs()->count(), 2);
            EXPECT_TRUE(dialog->OkButton()->isEnabled()) << "no board and no security: every order";
            EXPECT_FALSE(dialog->PriceEdit()->isEnabled()) << "no condition yet";
            m.SetBoard("EQBR");
            EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "a board without its security";
            m.SetSecurity("PLAG");
            EXPECT_TRUE(dialog->SettleLine()->isVisible());
            // The index is set from the model's enum, so the combo's item order matches the
            // conditions' order.
            dialog->ConditionBox()->setCurrentIndex(TWdOrdersModel::cnLess);
            ASSERT_TRUE(dialog->PriceEdit()->isEnabled());
            // 20500 at four decimals is typed as 2.0500 with the locale's separator, and the model
            // must read it back as 20500.
            TypeNumber(dialog->PriceEdit(), 20500, 4);
            EXPECT_EQ(m.Price(), 20500);
            dialog->SideTabs()->setCurrentIndex(0);
            EXPECT_EQ(m.Side(), TWdConditionModel::sdBuy);
            answered = true;
            // Return in the price field submits the dialog, just as OK would.
            QTest::keyClick(dialog->PriceEdit(), Qt::Key_Return);
        },
        "TdlgWdOrders");
    window.Action("WdOrdersCondition")->trigger();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
    Settle();
    // Only the buy order at 2.0000 is under 2.0500. The one at 2.1000 and both sell orders stay
    // open.
    EXPECT_EQ(Orders("SECCODE = 'PLAG' AND PRICE = 20000 AND STATUS = 'W'"), 1);
    EXPECT_EQ(Orders("SECCODE = 'PLAG' AND PRICE IN (21000, 98000, 99000) AND STATUS = 'O'"), 3);

    // Both sides, no condition: the rest go.
    answered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgWdOrders*>(w);
            ASSERT_NE(dialog, nullptr);
            TWdOrdersModel& m = dialog->Model();
            m.SetBoard("EQBR");
            m.SetSecurity("PLAG");
            // The sell tab is picked first, to check that the both-sides box overrides it and
            // disables the tabs.
            dialog->SideTabs()->setCurrentIndex(1);
            dialog->BothSidesBox()->click();
            EXPECT_EQ(m.Side(), TWdConditionModel::sdBoth);
            EXPECT_FALSE(dialog->SideTabs()->isEnabled());
            answered = true;
            dialog->OkButton()->click();
        },
        "TdlgWdOrders");
    window.Action("WdOrdersCondition")->trigger();
    ASSERT_TRUE(answered);
    Settle();
    // All four orders are now withdrawn, the three left by the first pass included.
    EXPECT_EQ(Orders(ours + " AND STATUS = 'W'"), 4);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
}

TEST_F(WdDialogs, QuotesGoByTheirSettlementCode) {
    TfrmMain window;
    Start(window);
    // The quotes table is opened so the cache holds the quotes counted below.
    window.Action("Quotes")->trigger();
    Settle();
    // The scenario's own buy quote of CHPT settles T0; one settling T1 is entered beside it.
    auto quote = NewParamSet(TParamSetKind::Quote);
    quote->Init();
    quote->SetAsChar("BUYSELL", QLatin1Char('B'));
    quote->SetAsString("SECBOARD", "EQQT");
    quote->SetAsString("SECCODE", "CHPT");
    quote->SetAsInt64("PRICE", 750000);
    quote->SetAsInt64("QUANTITY", 3);
    quote->SetAsString("SETTLECODE", "T1");
    quote->SetAsChar("WITHDRAWFLAG", QLatin1Char('N'));
    // On failure, prints the collected messages with the server's reason.
    ASSERT_EQ(ExecuteParamSet(*quote), erSucceeded) << messages.Texts().join("\n").toStdString();
    Settle();
    const QString chpt = QStringLiteral("SECCODE = 'CHPT' AND FIRMID = 'FIRM01' AND STATUS = 'O'");
    ASSERT_EQ(Quotes(chpt + " AND SETTLECODE = 'T0'"), 1);
    ASSERT_EQ(Quotes(chpt + " AND SETTLECODE = 'T1'"), 1);

    bool answered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgWdQuotes*>(w);
            ASSERT_NE(dialog, nullptr);
            TWdQuotesModel& m = dialog->Model();
            // The settlement code can be chosen only once both board and security are set.
            EXPECT_FALSE(dialog->SettleCodeBox()->isEnabled()) << "no board and security yet";
            m.SetBoard("EQQT");
            m.SetSecurity("CHPT");
            ASSERT_TRUE(dialog->SettleCodeBox()->isEnabled());
            // Lower-case input is normalised to upper case by the model.
            m.SetSettleCode("t1");
            EXPECT_EQ(m.SettleCode(), "T1");
            EXPECT_TRUE(dialog->SettleDateLine()->isVisible());
            // A refresh reloads the codes offered, and the chosen T1 must survive it.
            dialog->RefreshButton()->click();
            EXPECT_EQ(m.SettleCode(), "T1") << "still offered after a refresh";
            answered = true;
            dialog->OkButton()->click();
        },
        "TdlgWdQuotes");
    window.Action("WdQuotesCondition")->trigger();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
    Settle();
    // Only the T1 quote is withdrawn; the T0 quote of the same security stays open.
    EXPECT_EQ(Quotes(chpt + " AND SETTLECODE = 'T0'"), 1) << "another settlement code stays";
    EXPECT_EQ(Quotes("SECCODE = 'CHPT' AND SETTLECODE = 'T1' AND STATUS = 'W'"), 1);
}

TEST_F(WdDialogs, ARejectByConditionLeavesTheReceivedDealRejected) {
    TfrmMain window;
    // TRADER2 sends the offer, then disconnects. The manager of the receiving firm then logs on in
    // the same window.
    Start(window, "trader2");
    // TRADER2 offers KRPE to FIRM01.
    auto deal = NewParamSet(TParamSetKind::Negdeal);
    deal->Init();
    deal->SetAsString("ACCOUNT", "T020001");
    deal->SetAsChar("BUYSELL", QLatin1Char('S'));
    deal->SetAsString("SECBOARD", "EQN2");
    deal->SetAsString("SECCODE", "KRPE");
    deal->SetAsString("CPFIRMID", "FIRM01");
    deal->SetAsInt64("PRICE", 455000);
    deal->SetAsInt64("QUANTITY", 7);
    deal->SetAsString("SETTLECODE", "T2");
    ASSERT_EQ(ExecuteParamSet(*deal), erSucceeded) << messages.Texts().join("\n").toStdString();
    window.Action("Disconnect")->trigger();

    // Rejecting by condition is the firm manager's right.
    LogOnWindow(window, "manager1");
    // The received negdeals table is opened for the cache. FIRM02 is the offer's counterparty as
    // seen from the receiving side.
    window.Action("ReceivedNegdeals")->trigger();
    Settle();
    const QString offered = QStringLiteral("SECCODE = 'KRPE' AND QUANTITY = 7 AND CPFIRMID = 'FIRM02'");
    ASSERT_EQ(Count("NEGDEALS", "RECEIVED", offered + " AND STATUS = 'O'"), 1);
    const QString other = QStringLiteral("SECCODE = 'SLBK' AND CPFIRMID = 'FIRM02' AND STATUS = 'O'");
    // Counted before the reject so that the later count can show these offers untouched.
    const int others = Count("NEGDEALS", "RECEIVED", other);
    ASSERT_GE(others, 1) << "the scenario's own offer of FIRM02";

    bool answered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgWdNegdeals*>(w);
            ASSERT_NE(dialog, nullptr);
            TWdNegdealsModel& m = dialog->Model();
            // Opened from the reject action, the model is in rejecting mode: the counterparty box
            // is on and the trader box is off.
            ASSERT_TRUE(m.Rejecting());
            EXPECT_EQ(dialog->windowTitle(), GetText("TransRejectNegdeals", "Caption", "Reject Negdeals By Condition"));
            EXPECT_TRUE(dialog->CounterpartyBox()->isEnabled());
            EXPECT_FALSE(dialog->TraderBox()->isEnabled());
            m.SetBoard("EQN2");
            m.SetSecurity("KRPE");
            m.SetCounterparty("FIRM02");
            // Both sides are taken, so the offer is rejected whichever side it is on.
            dialog->BothSidesBox()->click();
            answered = true;
            dialog->OkButton()->click();
        },
        "TdlgWdNegdeals");
    window.Action("NegdealRejectCondition")->trigger();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
    Settle();
    EXPECT_EQ(Count("NEGDEALS", "RECEIVED", offered + " AND STATUS = 'R'"), 1) << "rejected, not withdrawn";
    EXPECT_EQ(Count("NEGDEALS", "RECEIVED", other), others) << "another security's offer stays";

    // Opened to withdraw, the same dialog names the trader and not the counterparty.
    window.Action("SentNegdeals")->trigger();
    Settle();
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgWdNegdeals*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->Model().Rejecting());
            EXPECT_EQ(dialog->windowTitle(), GetText("TransWdNegdeals", "Caption", "Withdraw Negdeals by Condition"));
            EXPECT_TRUE(dialog->TraderBox()->isEnabled());
            EXPECT_FALSE(dialog->CounterpartyBox()->isEnabled());
            dialog->reject();
        },
        "TdlgWdNegdeals");
    window.Action("NegdealWdCondition")->trigger();
}

TEST_F(WdDialogs, SecuritiesAndDollarsWithdrawnFromTheirAccountsShowInTheWithdrawals) {
    TfrmMain window;
    // Withdrawing assets is the firm manager's right.
    Start(window, "manager1");
    window.Action("Transfers")->trigger();
    Settle();
    bool answered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgTransRavoTransferA*>(w);
            ASSERT_NE(dialog, nullptr);
            TWithdrawalModel& m = dialog->Model();
            // The dialog opens on the TRAN board with the account box focused. OK stays off until
            // account, security and quantity are set.
            EXPECT_EQ(m.Board(), "TRAN");
            EXPECT_EQ(dialog->focusWidget(), dialog->AccountBox());
            EXPECT_FALSE(dialog->OkButton()->isEnabled());
            m.SetAccount("T010001");
            m.SetSecurity("PLAG");
            // The lot line is visible before any quantity has been entered.
            EXPECT_TRUE(dialog->LotLine()->isVisible()) << "no quantity yet";
            dialog->QuantityButton(2)->click();  // 50
            // Ctrl held: the buttons add.
            QTest::keyPress(dialog, Qt::Key_Control);
            EXPECT_EQ(dialog->QuantityButton(1)->text(), "+10");
            dialog->QuantityButton(1)->click();
            QTest::keyRelease(dialog, Qt::Key_Control);
            EXPECT_EQ(dialog->QuantityButton(1)->text(), "10");
            EXPECT_EQ(m.Quantity(), 60);
            ASSERT_TRUE(dialog->OkButton()->isEnabled());
            answered = true;
            dialog->OkButton()->click();
        },
        "TdlgTransRavoTransferA");
    window.Action("RavoTransferNoParams")->trigger();
    ASSERT_TRUE(answered);
    // One confirmation so far, from the security withdrawal. The hook answered yes.
    EXPECT_EQ(confirmations, 1);

    // 123.45 dollars from the dollar account.
    answered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgTransRavoTransferA*>(w);
            ASSERT_NE(dialog, nullptr);
            TWithdrawalModel& m = dialog->Model();
            m.SetAccount("TUSD0103");
            // The second tab switches to money: the security box and quantity buttons hide, and
            // the currency line shows the account's USD.
            dialog->KindTabs()->setCurrentIndex(1);
            ASSERT_TRUE(m.Money());
            EXPECT_FALSE(dialog->SecurityBox()->isVisible());
            EXPECT_FALSE(dialog->QuantityButton(0)->isVisible());
            EXPECT_TRUE(dialog->CurrencyLine()->isVisible());
            EXPECT_EQ(dialog->CurrencyLine()->text(), "USD");
            // 12345 at two decimals is typed as 123.45, and the model keeps the scaled 12345.
            TypeNumber(dialog->QuantityEdit(), 12345, 2);
            EXPECT_EQ(m.Quantity(), 12345);
            answered = true;
            QTest::keyClick(dialog->QuantityEdit(), Qt::Key_Return);
        },
        "TdlgTransRavoTransferA");
    window.Action("RavoTransferNoParams")->trigger();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
    Settle();
    // Both withdrawals appear in the withdrawals table: PLAG with quantity 60, and USD with the
    // scaled 12345.
    EXPECT_EQ(Count("TRADES", "WITHDRAW", "SECCODE = 'PLAG' AND QUANTITY = 60 AND ACCOUNT = 'T010001'"), 1);
    EXPECT_EQ(Count("TRADES", "WITHDRAW",
                    "SECCODE = 'USD' AND QUANTITY = 12345 AND ACCOUNT = 'TUSD0103' AND CURRENCYID = 'USD'"),
              1);
}

TEST_F(WdDialogs, WithoutTheBoardTranTheWithdrawalSaysSoAndOpensNothing) {
    TfrmMain window;
    Start(window);
    // TRAN is dropped from the boards chosen at log-on, after the log-on itself.
    QStringList boards = User->SelectedBoards();
    boards.removeAll(QStringLiteral("TRAN"));
    User->SetSelectedBoards(boards);
    // Cleared so that exactly one message is counted, and that message is the one from this call.
    messages.Messages.clear();
    // The action is offered by the boards chosen at log-on; the table still leads to the dialog.
    TTransactions().Execute("RavoTransferNoParams", nullptr);
    // The call gives exactly one message naming TRAN and leaves no modal dialog open.
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains("TRAN")) << messages.Texts().join("\n").toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
