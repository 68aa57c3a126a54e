// The quote and deal forms over the simulator: opened by the action table's rows, typed into,
// and what they send found in the cache; the repo deal asked first, the edit modes' band.

#include "table_fixture.h"

#include "core/params.h"
#include "net/profile.h"
#include "shell/negdeal_dialog.h"
#include "shell/quote_dialog.h"
#include "shell/repo2params_dialog.h"
#include "shell/repo_dialogs.h"
#include "shell/transaction_dialogs.h"
#include "support/modal_answer.h"
#include "tables/param_sets.h"
#include "trading/confirmation_model.h"
#include "trading/negdeal_model.h"
#include "trading/profit_calculator_hook.h"
#include "trading/quote_model.h"
#include "trading/repo_models.h"
#include "trading/transactions.h"
#include "typed_number.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Opens the quote, negotiated-deal and repo forms through the action table, fills them in as a
// user would, and checks what reached the simulator by counting rows in the local cache. SetUp
// picks the boards before the base fixture starts, answers every confirmation with Yes, turns off
// synchronous transactions and registers the shell's transaction dialogs on a main window;
// TearDown undoes this in reverse order. Open runs one action with a parameter set and hands the
// form it opens to a fill callback. That callback must close the form itself, because the action
// does not return while the form is modal.
class DealDialogs : public TTablesTest {
protected:
    void SetUp() override {
        // ui.Boards is set before the base SetUp runs, so the base fixture already sees these
        // three boards.
        ui.Boards = {"EQQT", "EQN2", "REPO"};
        TTablesTest::SetUp();
        // Every confirmation answers Yes, so OK in a form goes on to sending without a dialog.
        SetConfirmUI([](TConfirmationModel&) { return static_cast<int>(crYes); });
        Profile->SetSyncTrans(false);
        dialogs = std::make_unique<TShellTransactionDialogs>(&window);
        RegisterTransactionDialogs(*dialogs);
    }
    void TearDown() override {
        // The dialogs are destroyed before the confirm UI is cleared and the base fixture torn
        // down, the reverse of SetUp.
        dialogs.reset();
        SetConfirmUI(nullptr);
        TTablesTest::TearDown();
    }
    static std::unique_ptr<TBaseParamSet> Set(TParamSetKind kind,
                                              std::initializer_list<std::pair<const char*, QVariant>> values) {
        return MakeSet(kind, values);
    }
    // Runs the action with the set; `fill` answers the form it opens.
    template <class TForm>
    bool Open(const char* action, TBaseParamSet* set, std::function<void(TForm&)> fill) {
        // opened stays false when the action shows no form, or a form of another type; such a form
        // is closed so that the action can return.
        bool opened = false;
        AnswerNextModal([&](QWidget* w) {
            auto* form = qobject_cast<TForm*>(w);
            opened = form != nullptr;
            if (!form) {
                w->close();
                return;
            }
            fill(*form);
        });
        TTransactions actions;
        actions.Execute(QString::fromLatin1(action), set, false);
        return opened;
    }
    qint64 Count(const QString& alias, const QString& condition) {
        // Counts the rows of a cache table that match a raw SQL condition. The condition is pasted
        // in as it stands, so string values need their own quotes.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(alias, condition)).toLongLong();
    }
    QString Errors() const { return messages.Texts().join('\n'); }
    // The parent window for the registered dialogs. It is declared before dialogs, so it is
    // destroyed after them.
    QMainWindow window;
    std::unique_ptr<TShellTransactionDialogs> dialogs;
};

TEST_F(DealDialogs, AQuoteIsTypedWithItsSettleCodeAndSentWithEnter) {
    auto set = Set(TParamSetKind::Quote, {{"SECBOARD", "EQQT"}, {"SECCODE", "KRPE"}, {"BUYSELL", "B"}});
    bool closed = false;
    ASSERT_TRUE(Open<TdlgQuote>("QuoteFromMenu", set.get(), [&](TdlgQuote& form) {
        EXPECT_EQ(form.windowTitle(), "Quote");
        EXPECT_EQ(form.OkButton()->text(), "Enter quote");
        // A new quote shows no band.
        EXPECT_FALSE(form.Band()->isVisible());
        form.Model().SetSettleCode("T1");
        // The price goes in as 455000 with four decimals, the same figure the cache row holds
        // below.
        TypeNumber(form.PriceEdit(), 455000, 4);
        TypeNumber(form.QuantityEdit(), 30, 0);
        EXPECT_TRUE(form.OkButton()->isEnabled());
        // Enter in the quantity box sends the quote, just as OK does.
        QTest::keyClick(form.QuantityEdit(), Qt::Key_Return);
        closed = !form.isVisible();
        // A form that is still open is rejected so that Open can return; closed then reports the
        // failure.
        if (!closed) form.reject();
    }));
    EXPECT_TRUE(closed) << Errors().toStdString();
    Settle();
    // Exactly one cache row must match the settle code, price and quantity typed.
    EXPECT_EQ(Count(CacheAlias("QUOTES", QString(12, QLatin1Char(' '))),
                    "SECCODE = 'KRPE' AND SETTLECODE = 'T1' AND PRICE = 455000 AND QUANTITY = 30"),
              1);
}

TEST_F(DealDialogs, RepeatLastThePacketModeAndRestoreTakeWhatWasKept) {
    const QString quotes = CacheAlias("QUOTES", QString(12, QLatin1Char(' ')));
    const QString mine = "SECCODE = 'KRPE' AND SETTLECODE = 'T1' AND PRICE = 455000 AND QUANTITY = 30";
    auto first = Set(TParamSetKind::Quote, {{"SECBOARD", "EQQT"}, {"SECCODE", "KRPE"}, {"BUYSELL", "B"}});
    ASSERT_TRUE(Open<TdlgQuote>("QuoteFromMenu", first.get(), [&](TdlgQuote& form) {
        EXPECT_FALSE(form.findChild<QPushButton*>("btnRestore")->isVisible()) << "nothing to restore in a new quote";
        form.Model().SetSettleCode("T1");
        TypeNumber(form.PriceEdit(), 455000, 4);
        TypeNumber(form.QuantityEdit(), 30, 0);
        form.OkButton()->click();
        if (form.isVisible()) form.reject();
    }));
    Settle();
    // Status O marks the quote just sent; its number is read back further down.
    ASSERT_EQ(Count(quotes, mine + " AND STATUS = 'O'"), 1) << Errors().toStdString();

    // Repeat Last (and Ctrl+R) fills an empty form with the quote just sent.
    auto empty = Set(TParamSetKind::Quote, {});
    ASSERT_TRUE(Open<TdlgQuote>("QuoteFromMenu", empty.get(), [&](TdlgQuote& form) {
        QPushButton* repeat = form.findChild<QPushButton*>("btnRepeatLast");
        ASSERT_TRUE(repeat->isVisible());
        ASSERT_TRUE(repeat->isEnabled());
        // Ctrl+R fills the empty set's form from the last quote sent, as the Repeat Last button
        // would.
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        TDealDlgModel& m = form.Model();
        EXPECT_EQ(m.Board(), "EQQT");
        EXPECT_EQ(m.SecCode(), "KRPE");
        EXPECT_EQ(m.SettleCode(), "T1");
        EXPECT_EQ(m.Price().value_or(0), 455000);
        EXPECT_EQ(m.Quantity().value_or(0), 30);
        form.reject();
    }));

    // In packet mode OK sends nothing: the set given takes the form's values.
    auto packet = Set(TParamSetKind::Quote, {{"SECBOARD", "EQQT"}, {"SECCODE", "KRPE"}, {"BUYSELL", "S"}});
    bool stored = false;
    AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TdlgQuote*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->OkButton()->text(), "To packet");
        form->Model().SetSettleCode("T1");
        TypeNumber(form->PriceEdit(), 466000, 4);
        TypeNumber(form->QuantityEdit(), 7, 0);
        form->OkButton()->click();
        stored = !form->isVisible();
        if (!stored) form->reject();
    });
    // ExecuteQuoteDialog is called directly with mode 4. OK then reads To packet and only writes
    // the form's values into packet.
    EXPECT_TRUE(ExecuteQuoteDialog(&window, packet.get(), 4));
    EXPECT_TRUE(stored);
    EXPECT_EQ(packet->AsInt64("PRICE"), 466000);
    EXPECT_EQ(packet->AsInt64("QUANTITY"), 7);
    EXPECT_EQ(packet->Text("SETTLECODE"), "T1");
    Settle();
    EXPECT_EQ(Count(quotes, "PRICE = 466000"), 0) << "a packet's quote is not sent";

    // Editing withdraws the quote first; Restore enters it again as it was.
    const qint64 number =
        Scalar(QStringLiteral("SELECT QUOTENO FROM %1 WHERE %2 AND STATUS = 'O'").arg(quotes, mine)).toLongLong();
    auto edit = Set(TParamSetKind::EditQuote, {{"QUOTENO", number},
                                               {"SECBOARD", "EQQT"},
                                               {"SECCODE", "KRPE"},
                                               {"BUYSELL", "B"},
                                               {"PRICE", 455000},
                                               {"QUANTITY", 30},
                                               {"SETTLECODE", "T1"}});
    bool restored = false;
    ASSERT_TRUE(Open<TdlgQuote>("EditQuote", edit.get(), [&](TdlgQuote& form) {
        QPushButton* restore = form.findChild<QPushButton*>("btnRestore");
        ASSERT_TRUE(restore->isVisible());
        TypeNumber(form.PriceEdit(), 450000, 4);  // changed, then thought better of
        restore->click();
        restored = !form.isVisible();
        if (!restored) form.reject();
    }));
    EXPECT_TRUE(restored) << Errors().toStdString();
    Settle();
    // The original number is now withdrawn (W), and one open quote with the same values exists, so
    // Restore entered it again as a new quote.
    EXPECT_EQ(Count(quotes, mine + " AND QUOTENO = " + QString::number(number) + " AND STATUS = 'W'"), 1);
    EXPECT_EQ(Count(quotes, mine + " AND STATUS = 'O'"), 1) << "the same quote entered again";
    EXPECT_EQ(Count(quotes, "PRICE = 450000"), 0);
}

TEST_F(DealDialogs, ADealIsEnteredByItsOverallAmount) {
    auto set = Set(TParamSetKind::Negdeal, {{"SECBOARD", "EQN2"}, {"SECCODE", "BRST"}, {"BUYSELL", "S"}});
    bool closed = false;
    ASSERT_TRUE(Open<TdlgNegdeal>("NegdealFromMenu", set.get(), [&](TdlgNegdeal& form) {
        EXPECT_EQ(form.windowTitle(), "Enter RPS Negdeal");
        TDealDlgModel& m = form.Model();
        m.SetCpFirm("FIRM02");
        EXPECT_EQ(form.FirmBox()->text(), "Lviv Invest LLC") << "the firm's Latin name on an English screen";
        m.SetAccount("T010001");
        m.SetSettleCode("T2");
        // The amount button switches the form to typing the total value. The price then follows
        // from the value divided by the quantity.
        form.AmountButton()->click();
        EXPECT_FALSE(form.PriceAIEdit()->isVisible()) << "the price box holds it by the amount";
        TypeNumber(form.QuantityEdit(), 10, 0);
        TypeNumber(form.ValueEdit(), 12600, 2);
        EXPECT_EQ(m.Price(), 126000) << "126.00 for 10 shares: 12.6000 a share";
        EXPECT_EQ(form.PriceEdit()->AsInt64(), 1260) << "12.60 with interest, in 2 decimals";
        form.OkButton()->click();
        closed = !form.isVisible();
        if (!closed) form.reject();
    }));
    EXPECT_TRUE(closed) << Errors().toStdString();
    Settle();
    // The sent deal carries the price derived from the amount, 126000 for 10 shares worth 126.00.
    EXPECT_EQ(Count(CacheAlias("NEGDEALS", "SENDED"), "CPFIRMID = 'FIRM02' AND PRICE = 126000 AND QUANTITY = 10"), 1);
}

TEST_F(DealDialogs, TheCounterpartysEditShowsTheBandAndKeepsTheCounterparty) {
    auto set = Set(TParamSetKind::EditNegdeal, {{"SECBOARD", "EQN2"},
                                                {"SECCODE", "BRST"},
                                                {"BUYSELL", "S"},
                                                {"CPFIRMID", "FIRM02"},
                                                {"SETTLECODE", "T2"},
                                                {"PRICE", 125000},
                                                {"QUANTITY", 4},
                                                {"DEALNO", 99999}});
    // This is the counterparty's edit of a received deal: firm and board are locked, and the side
    // is the opposite of the received S.
    ASSERT_TRUE(Open<TdlgNegdeal>("NegdealCpEdit", set.get(), [&](TdlgNegdeal& form) {
        EXPECT_TRUE(form.Band()->isVisible());
        EXPECT_EQ(form.Band()->text(), "Counterparty order is still active");
        EXPECT_FALSE(form.FirmBox()->isEnabled());
        EXPECT_FALSE(form.BoardBox()->isEnabled());
        EXPECT_EQ(form.Model().Mode(), 2);
        EXPECT_EQ(form.Model().Side(), TDealDlgModel::sdBuy) << "the other side of the received deal";
        form.reject();
    }));
}

TEST_F(DealDialogs, ARepoDealIsSentAfterTheServersAnswerIsConfirmed) {
    auto set = Set(TParamSetKind::RepoNegdeal, {{"SECBOARD", "REPO"}, {"SECCODE", "UA4000900011"}, {"BUYSELL", "B"}});
    bool closed = false;
    ASSERT_TRUE(Open<TdlgRepoNegdeal>("ExtRepoNegdealFromMenu", set.get(), [&](TdlgRepoNegdeal& form) {
        TDealDlgModel& m = form.Model();
        m.SetCpFirm("FIRM02");
        m.SetAccount("T010001");
        m.SetSettleCode("R007");
        // Settle code R007 gives the repo model a term of 7, which is read through the repo
        // model's interface.
        EXPECT_EQ(static_cast<TRepoDlgModel&>(m).RepoTerm(), 7);
        TypeNumber(form.QuantityEdit(), 20, 0);
        TypeNumber(form.RateEdit(), 145000, 4);
        TypeNumber(form.AmountEdit(), 1970000, 2);
        ASSERT_TRUE(form.OkButton()->isEnabled());
        // OK brings one message, the server's answer ending in the question whether to continue;
        // the deal is sent after it.
        form.OkButton()->click();
        closed = !form.isVisible();
        if (!closed) form.reject();
    }));
    EXPECT_TRUE(closed) << Errors().toStdString();
    ASSERT_EQ(messages.Messages.size(), 1u) << Errors().toStdString();
    EXPECT_TRUE(messages.Messages.front().Text.endsWith("\r\n\r\nContinue submitting the order?"));
    Settle();
    EXPECT_EQ(Count(CacheAlias("NEGDEALS", "SENDED"), "SECBOARD = 'REPO' AND CPFIRMID = 'FIRM02' AND QUANTITY = 20"),
              1);
}

TEST_F(DealDialogs, ARepoQuotesSecondLegIsShownWithTheYieldsOfBothLegs) {
    QStringList asked;
    // The calculator is replaced by a recorder that notes the mode, price and settle date of each
    // call. It returns a yield only in the windowless mode.
    SetProfitCalculatorOpener([&](int mode, TProfitCalculatorRecord& record) {
        asked << QStringLiteral("%1 %2 %3")
                     .arg(mode)
                     .arg(qint64(record.Price))
                     .arg(record.SettleDate.date().toString(Qt::ISODate));
        // 12.34567 shows as 12.3457 % below, rounded to four decimals.
        record.Yield = mode == pcmWindowless ? 12.34567 : 0;
        return true;
    });
    auto set = Set(TParamSetKind::RepoQuote, {{"SECBOARD", "REPO"}, {"SECCODE", "UA4000900011"}, {"BUYSELL", "S"}});
    QString value, price, price2, yield1, yield2;
    bool second = false, coupons = true;
    bool closed = false;
    ASSERT_TRUE(Open<TdlgRepoQuote>("ExtRepoQuoteFromMenu", set.get(), [&](TdlgRepoQuote& form) {
        TDealDlgModel& m = form.Model();
        m.SetSettleCode("R007");
        TypeNumber(form.QuantityEdit(), 100, 0);
        TypeNumber(form.RateEdit(), 155000, 4);
        TypeNumber(form.AmountEdit(), 9850000, 2);
        ASSERT_TRUE(form.ParamsButton()->isEnabled());
        // The params dialog opens modally from the form, so a nested AnswerNextModal must be set
        // up before its button is clicked.
        AnswerNextModal([&](QWidget* w) {
            auto* params = qobject_cast<TdlgRepo2Params*>(w);
            ASSERT_NE(params, nullptr);
            value = params->Value("lblRepoOrderValue")->text();
            price = params->Value("lblPrice")->text();
            price2 = params->Value("lblPrice2")->text();
            coupons = params->Value("lblRepo2Coupons")->isVisible();
            // Each leg's calculate button calls the recorder once, so two calls are expected.
            // After a call, the button gives way to the yield.
            params->CalculateButton(false)->click();
            params->CalculateButton(true)->click();
            yield1 = params->YieldLabel(false)->text();
            yield2 = params->YieldLabel(true)->text();
            second = params->CalculateButton(true)->isVisible();
            params->accept();
        });
        form.ParamsButton()->click();
        form.OkButton()->click();
        closed = !form.isVisible();
        if (!closed) form.reject();
    }));
    // The opener is cleared before any check runs, so it does not outlive this test.
    SetProfitCalculatorOpener(nullptr);
    EXPECT_TRUE(closed) << Errors().toStdString();
    // The amount typed as 9850000 with two decimals shows as 98 500.00.
    EXPECT_EQ(value, "98 500.00");
    EXPECT_EQ(price, "985.0000") << "98 500.00 for 100 bonds";
    EXPECT_FALSE(price2.isEmpty());
    EXPECT_FALSE(coupons) << "no coupon within 7 days";
    EXPECT_EQ(yield1, "12.3457 %");
    EXPECT_EQ(yield2, "12.3457 %");
    EXPECT_FALSE(second) << "the yield stands in place of its button";
    ASSERT_EQ(asked.size(), 2);
    // The first call prices the first leg by the amount, 9850000 in hundredths.
    EXPECT_TRUE(asked.at(0).startsWith(QStringLiteral("%1 9850000 ").arg(pcmWindowless))) << asked.at(0).toStdString();
    const QDate first = QDate::fromString(asked.at(0).section(' ', 2), Qt::ISODate);
    // The second leg settles seven days after the first, the repo term of R007.
    EXPECT_EQ(asked.at(1).section(' ', 2), first.addDays(7).toString(Qt::ISODate)) << "the second leg's date";
    Settle();
    EXPECT_EQ(Count(CacheAlias("QUOTES", QString(12, QLatin1Char(' '))),
                    "SECBOARD = 'REPO' AND SECCODE = 'UA4000900011' AND QUANTITY = 100 AND SETTLECODE = 'R007'"),
              1);
}

}  // namespace
