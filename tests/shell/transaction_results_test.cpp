// The server's answer to every transaction, as the trader sees it through the main window: the
// status line and the list of last results tell it (refusals in red, lost answers as unknown),
// no box opens unless the user asked for it, and the confirmation sends with Enter.

#include "session_fixture.h"

#include "core/translator.h"
#include "meta/metadata.h"
#include "net/profile.h"
#include "ravosim/server.h"
#include "shell/last_results_model.h"
#include "shell/last_results_status.h"
#include "shell/last_results_window.h"
#include "shell/order_dialog.h"
#include "tables/param_sets.h"
#include "tables/trd_table.h"
#include "trading/confirmation_model.h"
#include "trading/order_model.h"
#include "trading/trans_log.h"
#include "trading/transaction_executor.h"
#include "typed_number.h"
#include "views/controls/number_edit.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <QTreeWidget>

namespace {

class TransactionResults : public TSessionTest {
protected:
    void TearDown() override {
        SetConfirmUI(nullptr);
        TSessionTest::TearDown();
    }
    // Start wires the window, shows it, queues the answer for the demo1 log-on and then triggers
    // Connect. The answer must be queued first because Connect's log-on step consumes it.
    void Start(TfrmMain& window) {
        Wire(window);
        window.show();
        AnswerLogOn("demo1");
        window.Action("Connect")->trigger();
        // If the session does not reach Working, the collected message texts are printed to show
        // why.
        ASSERT_TRUE(window.Working()) << messages.Texts().join("\n").toStdString();
        // Confirmation and the results option are both switched off, so each test turns on only
        // what it checks: the first test turns on confirmation, the second turns the results
        // option on and off.
        Profile->SetConfirmTrans(false);
        Profile->SetSyncTrans(false);
    }
    // The status line is found by its object name, and Status returns null if the window has none,
    // so each test asserts on the result before using it.
    static TLastResultStatus* Status(TfrmMain& window) {
        return window.findChild<TLastResultStatus*>(QStringLiteral("TranResult"));
    }
    // List returns the first results window among the main window's children, or null while none
    // has been opened. The second test relies on that null before its click.
    static TfrmLastResults* List(TfrmMain& window) { return window.findChild<TfrmLastResults*>(); }
    // A limit order of TRADER1's account on EQBR PLAG (price step 0.0005, ten shares a lot).
    static std::unique_ptr<TBaseParamSet> Order(char side, int64_t price, int64_t lots) {
        // The set is initialised before any field is filled.
        auto set = NewParamSet(TParamSetKind::Order);
        set->Init();
        // Char fields take the first character of the string, and an empty string becomes a blank.
        // Every other field takes the variant unchanged: "L" becomes 'L', while PRICE and QUANTITY
        // stay qint64.
        const auto put = [&](const char* name, const QVariant& value) {
            TMemField* field = set->FindField(QString::fromLatin1(name));
            if (field->DataType() == mftChar)
                field->SetAsChar(value.toString().isEmpty() ? QLatin1Char(' ') : value.toString().at(0));
            else
                field->SetAsVariant(value);
        };
        put("SECBOARD", "EQBR");
        put("SECCODE", "PLAG");
        put("BUYSELL", QString(QLatin1Char(side)));
        put("MKTLIMIT", "L");
        put("SPLITFLAG", "S");
        put("IMMCANCEL", " ");
        // The price is counted in ten-thousandths: 32000 is 3.2000, a multiple of the 0.0005 step,
        // while 32001 is 3.2001, which is off the step.
        put("PRICE", QVariant::fromValue<qint64>(price));
        put("QUANTITY", QVariant::fromValue<qint64>(lots));
        put("ACCOUNT", "T010001");
        return set;
    }
    // Reads the record at RecordCount() - 1, so the log must hold at least one transaction when it
    // is called.
    static TLoggedTransaction LastLogged() { return TransLog->Record(TransLog->RecordCount() - 1); }
};

}  // namespace

TEST_F(TransactionResults, AnAcceptedOrderIsToldInTheStatusLineAndTheListWithoutABox) {
    TfrmMain window;
    Start(window);
    // Confirmation is switched on here alone, so sending goes through the TdlgConfirmation box
    // handled below.
    Profile->SetConfirmTrans(true);
    TLastResultStatus* status = Status(window);
    ASSERT_NE(status, nullptr);

    // The list, opened from the Session menu, stays open beside the work and follows the log.
    window.Action("LastResults")->trigger();
    TfrmLastResults* list = List(window);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isModal());
    // The row count before sending lets the test check that exactly one row is added.
    const int before = list->Model().rowCount();

    TdlgOrder dialog(&window);
    dialog.show();
    TOrderModel& m = dialog.Model();
    m.SetSide(TOrderModel::sdBuy);
    m.SetBoard("EQBR");
    m.SetSecurity("PLAG");
    m.SetAccount("T010001");
    // Typed with four decimals, 32000 shows as 3.2000; the quantity of 30 has no decimals.
    TypeNumber(dialog.PriceEdit(), 32000, 4);
    TypeNumber(dialog.QuantityEdit(), 30, 0);

    // The window's own confirmation: Yes is the default, so Enter sends what it shows.
    QStringList rows;
    bool yesDefault = false;
    bool answered = false;
    // The handler runs when TdlgConfirmation opens. It waits for Yes to take the focus, records
    // whether Yes is the default, collects each parameter row as caption=value and then presses
    // Return on the focused widget. That press is how Enter is shown to send the order.
    AnswerNextModal(
        [&](QWidget* modal) {
            auto* yes = modal->findChild<QPushButton*>(QStringLiteral("btnYes"));
            ASSERT_NE(yes, nullptr);
            // Focus can settle after the box is shown, so the handler waits instead of checking at
            // once.
            ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == yes; })) << "Yes has the focus";
            yesDefault = yes->isDefault();
            auto* params = modal->findChild<QTreeWidget*>(QStringLiteral("lvParams"));
            for (int i = 0; i < params->topLevelItemCount(); ++i)
                rows << params->topLevelItem(i)->text(0) + "=" + params->topLevelItem(i)->text(1);
            answered = true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        "TdlgConfirmation");
    // Messages are cleared here, so any message found later came from sending.
    messages.Messages.clear();
    // Return in the quantity edit submits the order dialog, which opens the confirmation first.
    QTest::keyClick(dialog.QuantityEdit(), Qt::Key_Return);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(yesDefault);
    // Side, security, lots, price and the value: 30 lots of 10 shares at 3.2000.
    const QString shown = rows.join(" | ");
    EXPECT_TRUE(shown.contains("=" + MetaData->GetConstCaption("TBuySell", "B"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("=PLAG")) << shown.toStdString();
    // Matching "=30 " or a trailing "=30" stops a value such as 300 from passing as 30.
    EXPECT_TRUE(shown.contains("=30 ") || shown.endsWith("=30")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("=3.2000")) << shown.toStdString();
    // The value row is 30 lots × 10 shares × 3.2000 = 960.00. Whitespace is stripped from both the
    // rows and the caption, so the caption's spacing cannot break the match.
    EXPECT_TRUE(rows.join("|")
                    .remove(QRegularExpression("\\s"))
                    .contains(GetText("TransConfirmation", "OrderValue", "Value").remove(QRegularExpression("\\s")) +
                              "=960.00"))
        << shown.toStdString();

    // Sent and accepted: no box anywhere, the answer in the status line and at the list's top.
    EXPECT_FALSE(dialog.isVisible()) << "the dialog closes on success";
    // No box is shown as an empty message list.
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join("\n").toStdString();
    const TLoggedTransaction logged = LastLogged();
    ASSERT_EQ(logged.TranName, "ORDER");
    ASSERT_EQ(logged.Outcome, toSucceeded) << logged.Message.toStdString();
    EXPECT_TRUE(logged.Message.contains("entered")) << logged.Message.toStdString();
    ASSERT_TRUE(status->HasResult());
    EXPECT_TRUE(status->Text().contains(logged.Message)) << status->Text().toStdString();
    EXPECT_TRUE(status->Text().contains("PLAG")) << status->Text().toStdString();
    // The status text begins with the log record's time as HH:mm:ss.
    EXPECT_TRUE(status->Text().startsWith(logged.Time.time().toString("HH:mm:ss")));
    // A success uses the palette's ordinary text colour.
    EXPECT_EQ(status->TextColour(), status->palette().color(QPalette::WindowText)) << "done is not a colour";
    ASSERT_EQ(list->Model().rowCount(), before + 1);
    // The newest result is row 0.
    const QModelIndex top = list->Model().index(0, TLastResultsModel::cMessage);
    EXPECT_EQ(top.data().toString(), logged.Message);
    // A success sets no foreground role, so the row keeps the view's default colour.
    EXPECT_FALSE(top.data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(list->Model().index(0, TLastResultsModel::cOutcome).data().toString(), OutcomeText(toSucceeded));
    EXPECT_TRUE(list->Model().index(0, TLastResultsModel::cSummary).data().toString().contains("PLAG 30 @ 3.2000"));
}

TEST_F(TransactionResults, ARefusalIsRedALostAnswerIsUnknownAndABoxOpensOnlyWhenAskedFor) {
    TfrmMain window;
    Start(window);
    TLastResultStatus* status = Status(window);
    ASSERT_NE(status, nullptr);

    // A price off the step is refused by the exchange: red in the status line, in the list and in
    // the log's window; a box only with the results option on.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "results asked for" : "results not asked for");
        Profile->SetSyncTrans(asked);
        messages.Messages.clear();
        // The price 32001 is off the step, so the exchange refuses the order and ExecuteParamSet
        // returns erFailed.
        EXPECT_EQ(ExecuteParamSet(*Order('B', 32001, 1)), erFailed);
        const TLoggedTransaction logged = LastLogged();
        ASSERT_EQ(logged.Outcome, toFailed);
        ASSERT_FALSE(logged.Message.isEmpty());
        EXPECT_EQ(status->Outcome(), toFailed);
        EXPECT_EQ(status->TextColour(), OutcomeColour(toFailed));
        EXPECT_TRUE(status->Text().contains(logged.Message)) << status->Text().toStdString();
        // A box opens exactly once when results are asked for and never otherwise; any unexpected
        // texts are printed.
        ASSERT_EQ(messages.Messages.size(), asked ? 1u : 0u) << messages.Texts().join("\n").toStdString();
        if (asked) {
            EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
            EXPECT_TRUE(messages.Messages[0].Text.contains(logged.Message));
        }
    }

    // A click on the status line's result opens the list.
    EXPECT_EQ(List(window), nullptr);
    // The click lands 5 pixels from the left edge at half height, on the result text. The list did
    // not exist before the click.
    QTest::mouseClick(status, Qt::LeftButton, Qt::NoModifier, QPoint(5, status->height() / 2));
    TfrmLastResults* list = List(window);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // Row 0 holds the second refusal, the latest transaction so far.
    EXPECT_EQ(list->Model().index(0, TLastResultsModel::cOutcome).data().toString(), OutcomeText(toFailed));
    EXPECT_EQ(list->Model().index(0, TLastResultsModel::cMessage).data(Qt::ForegroundRole).value<QColor>(),
              OutcomeColour(toFailed));

    // The exchange takes the order, the answer is lost on its way: not known, not refused.
    ravo::sim::Fault lost;
    lost.kind = ravo::sim::FaultKind::LoseAnswer;
    lost.resource = "exec";
    lost.count = 1;
    server->addFault(lost);
    Profile->SetSyncTrans(false);
    messages.Messages.clear();
    // The call returns erFailed, but the log records the outcome as toUnknown. With the results
    // option off, no box is expected.
    EXPECT_EQ(ExecuteParamSet(*Order('B', 32000, 1)), erFailed);
    server->clearFaults();
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join("\n").toStdString();
    // The lost transaction's number locates its row in the log window. The test treats lostNo - 1
    // as the second refusal from the loop.
    const int lostNo = LastLogged().TransNo;
    ASSERT_EQ(LastLogged().Outcome, toUnknown);
    EXPECT_EQ(status->Outcome(), toUnknown);
    EXPECT_EQ(status->TextColour(), OutcomeColour(toUnknown));
    EXPECT_NE(OutcomeColour(toUnknown), OutcomeColour(toFailed));
    EXPECT_EQ(list->Model().index(0, TLastResultsModel::cOutcome).data().toString(), OutcomeText(toUnknown));
    EXPECT_NE(OutcomeText(toUnknown), OutcomeText(toFailed));

    // The log's window tells the three apart: done "+", refused "-" in red, lost "unknown".
    window.Action("TransLog")->trigger();
    // The active sheet's windows are scanned for the code TRANSLOG, and the last match wins.
    TTableWindow* log = nullptr;
    for (int i = 0; i < window.SheetList().Active()->Windows().Count(); ++i)
        if (window.SheetList().Active()->Windows().At(i)->Code() == "TRANSLOG")
            log = window.SheetList().Active()->Windows().At(i);
    ASSERT_NE(log, nullptr);
    TTrdTable* table = log->Table();
    // The row lambda scans 1-based record numbers and returns 0 when the number is not found. It
    // moves the table's current record as it scans.
    const auto row = [&](int transNo) {
        for (int r = 1; r <= table->GetRecordCount(); ++r) {
            table->SetRecNo(r);
            if (table->GetInteger("TRANSNO") == transNo) return r;
        }
        return 0;
    };
    // The lost transaction reaches the log window asynchronously, so the test waits for its row to
    // appear.
    ASSERT_TRUE(WaitUntil([&] { return row(lostNo) > 0; })) << "the lost answer reaches the log's window";
    const TTrdField* statusField = table->Fields().FieldByName("STATUS");
    table->SetRecNo(row(lostNo));
    EXPECT_EQ(table->GetText(statusField), GetText("TransLog", "Unknown", "unknown"));
    EXPECT_FALSE(table->IsAlertRecord());
    // The image of the unknown row is kept so it can be compared with the refused row's image.
    const int lostImage = table->FieldImageIndex(statusField, -1);
    table->SetRecNo(row(lostNo - 1));
    EXPECT_EQ(table->GetText(statusField), "-");
    EXPECT_TRUE(table->IsAlertRecord());
    EXPECT_NE(table->FieldImageIndex(statusField, -1), lostImage);

    // A change of language reaches the open list at once.
    const int language = Translator->Languages().Index();
    Translator->Languages().SetIndex(TLanguages::IndexOf("Ukrainian"));
    // LanguageChange is sent directly to the list, so it retranslates without waiting on the event
    // loop.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(list, &change);
    EXPECT_EQ(list->windowTitle(), GetText("LastResults", "Caption", "Last Results"));
    EXPECT_EQ(list->Model().headerData(TLastResultsModel::cTime, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("Час"));
    EXPECT_EQ(list->Model().index(0, TLastResultsModel::cOutcome).data().toString(), QString::fromUtf8("невідомо"));
    Translator->Languages().SetIndex(language);
}
