// The account information of a table row: the default action of an order fetches the account's
// positions in the order's security and shows them as the exchange keeps them.

#include "core/format.h"
#include "core/translator.h"
#include "data/table_list.h"
#include "data/trade_data.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "shell/main_actions.h"
#include "shell/transaction_dialogs.h"
#include "shell/trd_acc_info_dialog.h"
#include "support/modal_answer.h"
#include "tables/param_set.h"
#include "tables/trd_table.h"
#include "trading/transactions.h"
#include "transaction_dialogs_fixture.h"
#include "views/grid/grid_view.h"
#include "views/pager/mdi_pager.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

namespace {

// Labels and fields are paired by index; the loop in the first test compares them in this order.
const char* const kValueLabels[] = {"edOpenBal", "edCurrentPos", "edPlannedPosBuy", "edPlannedPosSell", "edPlanned"};
const char* const kValueFields[] = {"OPENBAL", "CURRENTPOS", "PLANNEDPOSBUY", "PLANNEDPOSSELL", "PLANNED"};

// What the dialog showed before it was closed.
struct TShown {
    bool Opened = false;
    // WaitCursor starts true, so false can only come from a reading taken inside the dialog
    // handler.
    bool WaitCursor = true;
    QString Title, Account, SecCode, GroupAccount, GroupPositions;
    QStringList Values;
    // Alignment is read from edPlanned only.
    Qt::Alignment Alignment;
};

class TrdAccInfo : public TTransactionDialogsTest {
protected:
    void SetUp() override {
        TTransactionDialogsTest::SetUp();
        // As the main window runs a row's default action.
        sheets->OnDefaultAction = [this](TTableWindow* w) {
            if (!w || !w->Table()) return;
            QAction* a = actions->Find(w->Table()->DefaultAction);
            if (a && a->isEnabled()) a->trigger();
        };
    }
    // Reads the next account-information dialog, then closes it with the key.
    void ReadNextDialog(TShown& shown, Qt::Key closeKey) {
        // The handler records the wait-cursor state at the moment the dialog shows, then the
        // title, the labels, edPlanned's alignment and the two group titles. It then closes the
        // dialog with closeKey: Return in one test, Escape in the other.
        AnswerNextModal(
            [this, &shown, closeKey](QWidget* dialog) {
                shown.Opened = true;
                shown.WaitCursor = messages.WaitCursor;
                shown.Title = dialog->windowTitle();
                auto text = [dialog](const char* name) {
                    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
                    return label ? label->text() : QStringLiteral("<none>");
                };
                shown.Account = text("edAccount");
                shown.SecCode = text("edSecCode");
                for (const char* name : kValueLabels) shown.Values << text(name);
                if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("edPlanned")))
                    shown.Alignment = label->alignment();
                if (auto* group = dialog->findChild<QGroupBox*>(QStringLiteral("grpAccount")))
                    shown.GroupAccount = group->title();
                if (auto* group = dialog->findChild<QGroupBox*>(QStringLiteral("grpPositions")))
                    shown.GroupPositions = group->title();
                QTest::keyClick(dialog, closeKey);
            },
            "TdlgTrdAccInfo");
    }

    // The exchange's row of the account's positions in the security: field name to value.
    QMap<QString, QString> ExchangeBalance(const QString& account, const QString& security) {
        // The key is three 12-character parts: the padded account, twelve blanks and the padded
        // security.
        const QString key = PadKey(account, 12) + QString(12, QLatin1Char(' ')) + PadKey(security, 12);
        const auto rows = ServerRows(QStringLiteral("ACCOUNT_BALANCE"), key);
        QMap<QString, QString> out;
        // The map is empty unless exactly one row matches, and the caller asserts that it is not
        // empty.
        if (rows.size() != 1) return out;
        const TMDTableItem* table = MetaData->FindTable(QStringLiteral("ACCOUNT_BALANCE"));
        const QMap<int, QString> values = rows.first();
        // The row's keys are field indexes; indexes outside the table's fields are skipped. Names
        // are trimmed and upper-cased, and values are trimmed.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key() >= 0 && it.key() < table->fields.Count())
                out.insert(table->fields.At(it.key())->name.trimmed().toUpper(), it.value().trimmed());
        return out;
    }

    // Only the digits are grouped and the sign is put back in front: "-1234567" becomes "-" plus
    // GroupThousands("1234567").
    static QString Grouped(const QString& decimal) {
        const bool negative = decimal.startsWith(QLatin1Char('-'));
        return (negative ? QStringLiteral("-") : QString()) + GroupThousands(negative ? decimal.mid(1) : decimal);
    }
};

}  // namespace

TEST_F(TrdAccInfo, EnterOnAnOrderShowsTheAccountsPositionsInItsSecurity) {
    const int64_t orderNo = EnterOrder(*server, "TRADER1", 'B', 9000, 1250);
    ASSERT_GT(orderNo, 0);
    // Settle is called before opening the orders window.
    Settle();
    actions->Find("Orders")->trigger();
    TTableWindow* orders = sheets->ActiveWindow();
    ASSERT_NE(orders, nullptr);
    TTrdTable* table = orders->Table();
    ASSERT_TRUE(table->WaitForRead());
    // The orders table's default action must be TrdAccInfo for Return on the grid to reach it
    // through the hook.
    ASSERT_EQ(table->DefaultAction, "TrdAccInfo");
    int row = -1;
    // Record numbers are 1-based, while row is the 0-based grid row later passed to
    // setCurrentIndex.
    for (int i = 0; i < table->GetRecordCount() && row < 0; ++i) {
        table->SetRecNo(i + 1);
        if (table->GetInteger("ORDERNO") == orderNo) row = i;
    }
    ASSERT_GE(row, 0);
    // The action is enabled by hand, as the fixture's Trigger does, so the hook's isEnabled check
    // passes.
    actions->Find("TrdAccInfo")->setEnabled(true);
    TRavoGridView* grid = TSheets::GridOf(orders);
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    // After the current index is set and events are processed, the table's current record is the
    // order's, as the next line checks.
    grid->setCurrentIndex(grid->model()->index(row, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(table->GetInteger("ORDERNO"), orderNo);
    const QString account = table->GetString("ACCOUNT");
    const QString security = table->GetString("SECCODE");
    ASSERT_EQ(account, "T010001");
    ASSERT_EQ(security, "PLAG");

    TShown shown;
    // The handler is queued before Return because the dialog is modal and would block the test.
    ReadNextDialog(shown, Qt::Key_Return);
    // Return on the grid runs the default action through the hook set up in SetUp.
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(shown.Opened);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(shown.WaitCursor) << "the hourglass ends before the dialog shows";
    EXPECT_EQ(shown.Title, GetText("TrdAccInfo", "Caption", "Account Information"));
    // Each group title is the trimmed translation with one space on each side.
    EXPECT_EQ(shown.GroupAccount,
              " " + GetText("TrdAccInfo", "grpAccount.Caption", "Account / Security").trimmed() + " ");
    EXPECT_EQ(shown.GroupPositions, " " + GetText("TrdAccInfo", "grpPositions.Caption", "Positions").trimmed() + " ");
    EXPECT_EQ(shown.Account, account);
    EXPECT_EQ(shown.SecCode, security);
    EXPECT_TRUE(shown.Alignment & Qt::AlignRight);

    const QMap<QString, QString> exchange = ExchangeBalance(account, security);
    ASSERT_FALSE(exchange.isEmpty());
    ASSERT_EQ(shown.Values.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kValueFields[i]);
        ASSERT_TRUE(exchange.contains(kValueFields[i]));
        // Each shown value equals the exchange's value with its thousands grouped.
        EXPECT_EQ(shown.Values[i], Grouped(exchange.value(kValueFields[i])));
    }
    // The order just entered is among the planned positions.
    EXPECT_NE(exchange.value("PLANNEDPOSBUY"), "0");
    // The load subscribed nothing that the poll would keep asking for.
    EXPECT_EQ(TradeData->TableList().FindTable("ACCOUNT_BALANCE",
                                               PadKey(account, 12) + QString(12, ' ') + PadKey(security, 12)),
              nullptr);
}

TEST_F(TrdAccInfo, AnAccountTheExchangeRefusesIsReportedOnceAndShowsDashes) {
    // The parameter set is built and executed directly, with no grid or hook involved.
    std::unique_ptr<TBaseParamSet> set = transactions->CreateParamSet("TrdAccInfo");
    ASSERT_NE(set, nullptr);
    set->SetAsString("ACCOUNT", "T020001");  // another firm's account
    set->SetAsString("SECCODE", "PLAG");
    TShown shown;
    ReadNextDialog(shown, Qt::Key_Escape);
    // The dialog opens even when the exchange refuses the account, and Escape closes it.
    transactions->Execute("TrdAccInfo", set.get());
    ASSERT_TRUE(shown.Opened);
    // Exactly one error is reported, and it names the refused account.
    ASSERT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(messages.Messages[0].Text.contains("T020001")) << messages.Messages[0].Text.toStdString();
    EXPECT_EQ(shown.Account, "T020001");
    // Each of the five values reads "-".
    EXPECT_EQ(shown.Values, QStringList(5, "-"));
    EXPECT_FALSE(messages.WaitCursor);
}
