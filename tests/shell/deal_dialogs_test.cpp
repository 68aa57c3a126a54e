// The quote and deal forms over the simulator: opened by the action table's rows, typed into,
// and what they send found in the cache; the repo deal asked first, the edit modes' band.

#include "table_fixture.h"

#include "core/params.h"
#include "net/profile.h"
#include "shell/negdeal_dialog.h"
#include "shell/quote_dialog.h"
#include "shell/repo_dialogs.h"
#include "shell/transaction_dialogs.h"
#include "support/modal_answer.h"
#include "tables/param_sets.h"
#include "trading/confirmation_model.h"
#include "trading/negdeal_model.h"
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

class DealDialogs : public TTablesTest {
protected:
    void SetUp() override {
        ui.Boards = {"EQQT", "EQN2", "REPO"};
        TTablesTest::SetUp();
        SetConfirmUI([](TConfirmationModel&) { return static_cast<int>(crYes); });
        Profile->SetSyncTrans(false);
        dialogs = std::make_unique<TShellTransactionDialogs>(&window);
        RegisterTransactionDialogs(*dialogs);
    }
    void TearDown() override {
        dialogs.reset();
        SetConfirmUI(nullptr);
        TTablesTest::TearDown();
    }
    static std::unique_ptr<TBaseParamSet> Set(TParamSetKind kind,
                                              std::initializer_list<std::pair<const char*, QVariant>> values) {
        auto set = NewParamSet(kind);
        set->Init();
        for (const auto& [name, value] : values) set->FindField(name)->SetAsVariant(value);
        return set;
    }
    // Runs the action with the set; `fill` answers the form it opens.
    template <class TForm>
    bool Open(const char* action, TBaseParamSet* set, std::function<void(TForm&)> fill) {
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
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(alias, condition)).toLongLong();
    }
    QString Errors() const { return messages.Texts().join('\n'); }
    QMainWindow window;
    std::unique_ptr<TShellTransactionDialogs> dialogs;
};

TEST_F(DealDialogs, AQuoteIsTypedWithItsSettleCodeAndSentWithEnter) {
    auto set = Set(TParamSetKind::Quote, {{"SECBOARD", "EQQT"}, {"SECCODE", "KRPE"}, {"BUYSELL", "B"}});
    bool closed = false;
    ASSERT_TRUE(Open<TdlgQuote>("QuoteFromMenu", set.get(), [&](TdlgQuote& form) {
        EXPECT_EQ(form.windowTitle(), "Quote");
        EXPECT_EQ(form.OkButton()->text(), "Enter quote");
        EXPECT_FALSE(form.Band()->isVisible());
        form.Model().SetSettleCode("T1");
        TypeNumber(form.PriceEdit(), 455000, 4);
        TypeNumber(form.QuantityEdit(), 30, 0);
        EXPECT_TRUE(form.OkButton()->isEnabled());
        QTest::keyClick(form.QuantityEdit(), Qt::Key_Return);
        closed = !form.isVisible();
        if (!closed) form.reject();
    }));
    EXPECT_TRUE(closed) << Errors().toStdString();
    Settle();
    EXPECT_EQ(Count(CacheAlias("QUOTES", QString(12, QLatin1Char(' '))),
                    "SECCODE = 'KRPE' AND SETTLECODE = 'T1' AND PRICE = 455000 AND QUANTITY = 30"),
              1);
}

TEST_F(DealDialogs, ADealIsEnteredByItsOverallAmount) {
    auto set = Set(TParamSetKind::Negdeal, {{"SECBOARD", "EQN2"}, {"SECCODE", "BRST"}, {"BUYSELL", "S"}});
    bool closed = false;
    ASSERT_TRUE(Open<TdlgNegdeal>("NegdealFromMenu", set.get(), [&](TdlgNegdeal& form) {
        EXPECT_EQ(form.windowTitle(), "Enter RPS Negdeal");
        TDealDlgModel& m = form.Model();
        m.SetCpFirm("FIRM02");
        m.SetAccount("T010001");
        m.SetSettleCode("T2");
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
        EXPECT_EQ(static_cast<TRepoDlgModel&>(m).RepoTerm(), 7);
        TypeNumber(form.QuantityEdit(), 20, 0);
        TypeNumber(form.RateEdit(), 145000, 4);
        TypeNumber(form.AmountEdit(), 1970000, 2);
        ASSERT_TRUE(form.OkButton()->isEnabled());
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

}  // namespace
