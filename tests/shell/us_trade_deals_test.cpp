// An unsettled trade ended or amended from its row: the negotiated-deal dialog opens on CANC or
// CORR with the trade's terms, and what it sends names the trade for the exchange to match.

#include "table_fixture.h"

#include "net/profile.h"
#include "shell/main_window.h"
#include "shell/negdeal_dialog.h"
#include "support/modal_answer.h"
#include "tables/param_sets.h"
#include "tables/trd_table.h"
#include "trading/negdeal_model.h"
#include "trading/us_trade_deals.h"
#include "views/controls/lookup_combo.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Fixture logged on as the firm manager, with the trade's board EQN2 and the two boards the deals
// go to, CANC and CORR, chosen for the session.
class UsTradeDeals : public TTablesTest {
protected:
    // ui is filled before the base SetUp is called so that the log-on uses this login and these
    // boards. The profile flags are changed afterwards, on the profile the base leaves in place;
    // with confirmation off, the one modal answer goes to the deal dialog.
    void SetUp() override {
        ui.Login = "MANAGER1";  // the unsettled trades are the firm manager's
        ui.Boards = {"EQN2", "CANC", "CORR"};
        TTablesTest::SetUp();
        Profile->SetConfirmTrans(false);
        Profile->SetSyncTrans(false);
    }
    // Moves the table's current record through every record (SetRecNo counts from 1, hence r + 1).
    // Returns the 0-based grid row of the first record whose TRADENO matches, or -1 if there is
    // none. The current record is left on the match or on the last record.
    static int RowOf(TTrdTable* table, qint64 tradeNo) {
        for (int r = 0; r < table->GetRecordCount(); ++r) {
            table->SetRecNo(r + 1);
            if (table->GetInteger("TRADENO") == tradeNo) return r;
        }
        return -1;
    }
    // Counts rows of the cached sent-negdeals table (NEGDEALS under SENDED) that meet the
    // condition. The condition is pasted into the statement as text, so callers quote their own
    // literals.
    qint64 SentDeals(const QString& condition) {
        return Scalar(
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(CacheAlias("NEGDEALS", "SENDED"), condition))
            .toLongLong();
    }
};

}  // namespace

// Each case fires its row action on the same trade. It expects the dialog to hold the trade's
// terms with only the mode, board and settlement code differing, and then exactly one matching
// sent deal on that case's board.
TEST_F(UsTradeDeals, ATradeIsTerminatedOnCancAndCorrectedOnCorrWithItsOwnTerms) {
    // Trade 7000001: FIRM01 bought 5,000 lots of PLAG (lot 10) at 3.2000 from FIRM02, on T2.
    struct TCase {
        // The main window action to fire, and the mode, board and settlement code the dialog model
        // must report for it.
        const char* action;
        int mode;
        const char* board;
        const char* settleCode;
    };
    // Ending the trade turns its settlement code into CANCEL, while a correction keeps the trade's
    // own T2.
    const TCase cases[] = {{"UsTerminate", kUsTerminateMode, "CANC", "CANCEL"},
                           {"UsCorrection", kUsCorrectionMode, "CORR", "T2"}};
    TfrmMain window;
    window.show();
    window.BeginWork();
    ASSERT_TRUE(window.Action("USTrades")->isEnabled());
    window.Action("USTrades")->trigger();
    TTableWindow* w = window.Sheets().ActiveWindow();
    ASSERT_NE(w, nullptr);
    TTrdTable* table = w->Table();
    // The read is waited for and events are run, so the grid holds the rows before the trade is
    // searched and focused.
    ASSERT_TRUE(table->WaitForRead());
    QCoreApplication::processEvents();
    // The row is found by trade number rather than by position, and the test stops here if 7000001
    // was not loaded.
    const int row = RowOf(table, 7000001);
    ASSERT_GE(row, 0);
    TRavoGridView* grid = TSheets::GridOf(w);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.action);
        // The trade's row is focused again before each case, and events are run, so that the
        // action's enabled state follows the focused trade.
        grid->FocusCell(row, 0);
        QCoreApplication::processEvents();
        QAction* action = window.Action(c.action);
        ASSERT_TRUE(action->isEnabled());
        // Set from inside the modal handler through the by-reference capture. It stays false if no
        // modal opens or if OK leaves the form open.
        bool sent = false;
        AnswerNextModal([&](QWidget* dialog) {
            auto* form = qobject_cast<TdlgNegdeal*>(dialog);
            // Any other modal, such as a message box, is closed so that trigger returns, and the
            // test then fails on sent.
            if (!form) {
                dialog->close();
                return;
            }
            TDealDlgModel& m = form->Model();
            EXPECT_EQ(m.Mode(), c.mode);
            EXPECT_EQ(m.Board(), c.board);
            EXPECT_EQ(m.SecCode(), "PLAG");
            EXPECT_EQ(m.SettleCode(), c.settleCode);
            EXPECT_EQ(m.CpFirm(), "FIRM02");
            EXPECT_EQ(m.Account(), "T010001");
            EXPECT_EQ(m.Side(), TDealDlgModel::sdBuy);
            EXPECT_EQ(m.Quantity().value_or(0), 5000);
            // Scaled price: 32000 at four decimals is the 3.2000 of the trade.
            EXPECT_EQ(m.Price().value_or(0), 32000) << "the trade's price, from its amount";
            // Trimmed because the reference may be padded; the SQL check below trims MATCHREF as
            // well.
            EXPECT_EQ(m.MatchRef().trimmed(), "7000001");
            // Nothing of the trade itself can be changed here.
            EXPECT_FALSE(form->BoardBox()->isEnabled());
            EXPECT_FALSE(form->FirmBox()->isEnabled());
            EXPECT_FALSE(form->Band()->isVisible());
            EXPECT_TRUE(form->OkButton()->isEnabled());
            form->OkButton()->click();
            // The send counts only if OK closed the form. A form left open is rejected so that the
            // modal loop ends.
            sent = !form->isVisible();
            if (!sent) form->reject();
        });
        action->trigger();
        // On failure, prints the collected messages, which carry the reason the send did not
        // happen.
        EXPECT_TRUE(sent) << messages.Texts().join('\n').toStdString();
        // Lets the transaction's answer reach the cache before the sent deals are counted.
        Settle();
        // Counting exactly one per board keeps the second pass from also matching the first pass's
        // deal on CANC.
        EXPECT_EQ(SentDeals(QStringLiteral("SECBOARD = '%1' AND SECCODE = 'PLAG' AND CPFIRMID = 'FIRM02' AND "
                                           "TRIM(MATCHREF) = '7000001' AND QUANTITY = 5000 AND PRICE = 32000")
                                .arg(QString::fromLatin1(c.board))),
                  1);
    }
}

// Calls PrepareUsTradeDeal directly on a param set shaped like a trade row, without the dialog.
TEST_F(UsTradeDeals, TheTradesRowBecomesTheDealOfTheRightBoardAndAmount) {
    struct TCase {
        bool terminate;
        double value, withInterest;
        const char *board, *settleCode;
        // The VALUE expected after preparation.
        double sent;
    };
    // The amount never falls below the trade's amount with its accrued interest.
    const TCase cases[] = {{true, 1000.0, 1050.0, "CANC", "CANCEL", 1050.0},
                           {false, 1000.0, 1050.0, "CORR", "T2", 1050.0},
                           {false, 1000.0, 0.0, "CORR", "T2", 1000.0}};
    for (const TCase& c : cases) {
        auto set = NewParamSet(TParamSetKind::Negdeal);
        set->Init();
        set->SetAsString("SECBOARD", "EQN2");
        set->SetAsString("SETTLECODE", "T2");
        set->SetAsInt64("TRADENO", 7000003);
        set->SetAsString("TRDACCID", "T010002");
        set->SetAsString("CPFIRM", "FIRM02");
        set->SetAsDouble("VALUE", c.value);
        // A zero withInterest stands for a trade without accrued interest: the field is made null
        // rather than set to 0.
        if (c.withInterest > 0)
            set->SetAsDouble("VALUE_ACCINT", c.withInterest);
        else
            set->SetNull("VALUE_ACCINT", true);
        // terminate picks the CANC board with code CANCEL; otherwise CORR with the trade's T2 is
        // expected.
        PrepareUsTradeDeal(*set, c.terminate);
        EXPECT_EQ(set->Text("SECBOARD"), c.board);
        EXPECT_EQ(set->Text("SETTLECODE"), c.settleCode);
        // Renamed and moved fields: TRADENO becomes MATCHREF as text, TRDACCID becomes ACCOUNT and
        // CPFIRM becomes CPFIRMID.
        EXPECT_EQ(set->Text("MATCHREF"), "7000003");
        EXPECT_EQ(set->Text("ACCOUNT"), "T010002");
        EXPECT_EQ(set->Text("CPFIRMID"), "FIRM02");
        EXPECT_EQ(set->Text("ENTRYTYPE"), "V");
        // For example, 1000 with 1050 accrued is sent as 1050, in both the cancel and the
        // correction case.
        EXPECT_DOUBLE_EQ(set->AsDouble("VALUE"), c.sent);
        EXPECT_EQ(set->AsDateTime("EXPIRY").date(), QDate::currentDate()) << "good for the day";
    }
}
