// The board selection over a real log-on to the simulator: what it shows, what the keys and
// check boxes do to the choice, and what OK and Cancel leave behind.

#include "shell/select_boards_dialog.h"

#include "app/builder.h"
#include "core/translator.h"
#include "logon_fixture.h"
#include "net/select_boards_model.h"
#include "net/user.h"
#include "support/modal_answer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Fixture over a real log-on; its helpers find the dialog's widgets by object name, so they work
// the same on a dialog a test shows itself and on a modal reached through AnswerNextModal.
class SelectBoardsDialog : public TLogonTest {
protected:
    // Each test takes a fresh model; the dialog is built over *model, so the model is declared
    // first and outlives it.
    std::unique_ptr<TSelectBoardsModel> NewModel() { return ObjectFactory().CreateObject<TSelectBoardsModel>(); }

    // findChild gives null for a renamed widget, and Summary dereferences its label unchecked, so
    // a renamed widget crashes the test rather than failing it.
    static QListWidget* Markets(QWidget* d) { return d->findChild<QListWidget*>(QStringLiteral("lbMarkets")); }
    static QListWidget* Boards(QWidget* d) { return d->findChild<QListWidget*>(QStringLiteral("BoardList")); }
    static QPushButton* Button(QWidget* d, const char* name) {
        return d->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString Summary(QWidget* d) { return d->findChild<QLabel*>(QStringLiteral("Summary"))->text(); }

    // "FOND* RPS | [FOND] EQBR* BNDS ..." : checked markets, then the board list's rows with
    // market headers in brackets and chosen boards starred.
    static QString Rows(QWidget* d) {
        QStringList markets, boards;
        for (int i = 0; i < Markets(d)->count(); ++i) {
            const QListWidgetItem* item = Markets(d)->item(i);
            // Markets are printed by their code role, not their shown text, so the expected
            // strings do not change with the language.
            markets << item->data(TdlgSelectBoards::CodeRole).toString() +
                           (item->checkState() == Qt::Checked ? "*" : "");
        }
        for (int i = 0; i < Boards(d)->count(); ++i) {
            const QListWidgetItem* item = Boards(d)->item(i);
            const QString code = item->data(TdlgSelectBoards::CodeRole).toString();
            // Header rows come out bracketed and board rows starred when checked; any other kind
            // of row is printed by its text, which is how the "<Choose markets first>" placeholder
            // reaches the string.
            switch (item->data(TdlgSelectBoards::KindRole).toInt()) {
            case TdlgSelectBoards::rkMarket: boards << "[" + code + "]"; break;
            case TdlgSelectBoards::rkBoard: boards << code + (item->checkState() == Qt::Checked ? "*" : ""); break;
            default: boards << item->text();
            }
        }
        return markets.join(' ') + " | " + boards.join(' ');
    }

    // A linear search by code; null when the list does not show that code, for example a board
    // whose market is unchecked.
    static QListWidgetItem* Item(QListWidget* list, const QString& code) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(TdlgSelectBoards::CodeRole).toString() == code) return list->item(i);
        return nullptr;
    }
    static void Toggle(QListWidget* list, const QString& code) {
        QListWidgetItem* item = Item(list, code);
        // ASSERT_NE in a void helper returns only from Toggle, so a missing row fails the test but
        // the caller goes on.
        ASSERT_NE(item, nullptr) << code.toStdString();
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    const QString fondBoards = "[FOND] EQBR BNDS EQN2 EQQT TRAN CANC CORR";
};

// The simulator's demo offers FOND (seven boards) and RPS (REPO); PSBL is suspended.
TEST_F(SelectBoardsDialog, ShowsTheOfferedMarketsAndBoardsWithTheLastChoiceAndFollowsTheChecks) {
    ASSERT_TRUE(LogOn());
    // GONE is not offered and is dropped; EQBR and REPO stay and check their markets, giving 2
    // chosen of the 8 offered boards (seven FOND plus REPO).
    User->SetBoards("REPO,GONE,EQBR");
    auto model = NewModel();
    TdlgSelectBoards dialog(*model);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Board Selection");
    EXPECT_EQ(Rows(&dialog), "FOND* RPS* | [FOND] EQBR* BNDS EQN2 EQQT TRAN CANC CORR [RPS] REPO*");
    EXPECT_EQ(Markets(&dialog)->item(0)->text(), "Stock market");
    EXPECT_EQ(Item(Boards(&dialog), "EQBR")->text(), "Equities: order book");
    EXPECT_EQ(Summary(&dialog), "Boards selected: 2 of 8");
    EXPECT_TRUE(Button(&dialog, "Ok")->isEnabled());
    EXPECT_TRUE(messages.Messages.empty()) << "a stale board is dropped silently";

    // Each step flips one check box and gives the whole dialog state expected after it; the steps
    // build on one another, so their order matters.
    struct Step {
        const char* what;
        bool market;  // a check box of the market list, else of the board list
        const char* code;
        const char* rows;
        const char* summary;
        bool ok;
    } steps[] = {
        {"a board chosen", false, "TRAN", "FOND* RPS* | [FOND] EQBR* BNDS EQN2 EQQT TRAN* CANC CORR [RPS] REPO*",
         "Boards selected: 3 of 8", true},
        {"a market taken off takes its boards", true, "FOND", "FOND RPS* | [RPS] REPO*", "Boards selected: 1 of 8",
         true},
        {"the last board unchecked leaves its market listed", false, "REPO", "FOND RPS* | [RPS] REPO",
         "Boards selected: 0 of 8", false},
        {"no market left", true, "RPS", "FOND RPS | <Choose markets first>", "Boards selected: 0 of 8", false},
        {"a market back comes without its old boards", true, "FOND",
         "FOND* RPS | [FOND] EQBR BNDS EQN2 EQQT TRAN CANC CORR", "Boards selected: 0 of 8", false},
    };
    // Example: after "a board chosen", unchecking FOND removes its eight rows (header and seven
    // boards) with their three choices, leaving only REPO: 1 of 8.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Toggle(s.market ? Markets(&dialog) : Boards(&dialog), QString::fromLatin1(s.code));
        EXPECT_EQ(Rows(&dialog), s.rows);
        EXPECT_EQ(Summary(&dialog), s.summary);
        EXPECT_EQ(Button(&dialog, "Ok")->isEnabled(), s.ok);
    }
    // The model follows the check boxes while the dialog is open, before any OK, so the emptied
    // choice shows in it at once.
    EXPECT_EQ(model->Markets().SelectedCodes(), "");
}

TEST_F(SelectBoardsDialog, KeysMoveToggleAndSelectAll) {
    ASSERT_TRUE(LogOn());
    User->SetBoards("EQBR");
    auto model = NewModel();
    TdlgSelectBoards dialog(*model);
    dialog.show();
    QListWidget* boards = Boards(&dialog);
    // Only EQBR is chosen, so RPS is unchecked and REPO is not listed.
    ASSERT_EQ(Rows(&dialog), "FOND* RPS | [FOND] EQBR* BNDS EQN2 EQQT TRAN CANC CORR");

    // The keys' row starts on the header; arrows move it, Space toggles the board under it.
    QTest::keyClick(boards, Qt::Key_Down);
    // From the header, two Downs reach BNDS; Space checks it, Up returns to EQBR and Space
    // unchecks it, leaving BNDS alone.
    QTest::keyClick(boards, Qt::Key_Down);
    EXPECT_EQ(boards->currentItem()->data(TdlgSelectBoards::CodeRole).toString(), "BNDS");
    QTest::keyClick(boards, Qt::Key_Space);
    QTest::keyClick(boards, Qt::Key_Up);
    QTest::keyClick(boards, Qt::Key_Space);
    EXPECT_EQ(Rows(&dialog), "FOND* RPS | [FOND] EQBR BNDS* EQN2 EQQT TRAN CANC CORR");
    EXPECT_EQ(model->Markets().SelectedCodes(), "BNDS");
    EXPECT_EQ(Summary(&dialog), "Boards selected: 1 of 8");

    // Ctrl+A in the board list takes every board it shows, and only those.
    QTest::keyClick(boards, Qt::Key_A, Qt::ControlModifier);
    // REPO is not shown while RPS is unchecked, so Ctrl+A here reaches 7 of 8; the current row
    // stays on EQBR, where Up left it.
    EXPECT_EQ(Rows(&dialog), "FOND* RPS | [FOND] EQBR* BNDS* EQN2* EQQT* TRAN* CANC* CORR*");
    EXPECT_EQ(Summary(&dialog), "Boards selected: 7 of 8");
    EXPECT_EQ(boards->currentItem()->data(TdlgSelectBoards::CodeRole).toString(), "EQBR") << "the keys' row stays";

    // Ctrl+A in the market list takes every market and every board.
    QListWidget* markets = Markets(&dialog);
    // Checking RPS lists REPO, and it is taken along with everything else: 8 of 8.
    QTest::keyClick(markets, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Rows(&dialog), "FOND* RPS* | [FOND] EQBR* BNDS* EQN2* EQQT* TRAN* CANC* CORR* [RPS] REPO*");
    EXPECT_EQ(Summary(&dialog), "Boards selected: 8 of 8");

    // Space on a market's row takes it off the list with its boards.
    markets->setCurrentRow(1);
    // Row 1 of the market list is RPS.
    QTest::keyClick(markets, Qt::Key_Space);
    EXPECT_EQ(Rows(&dialog), "FOND* RPS | [FOND] EQBR* BNDS* EQN2* EQQT* TRAN* CANC* CORR*");
    EXPECT_EQ(Summary(&dialog), "Boards selected: 7 of 8");
    // Both lists must be reachable with Tab as well as by clicking.
    EXPECT_NE(markets->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_NE(boards->focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(SelectBoardsDialog, OkSendsTheChoiceAndCancelKeepsTheOldOne) {
    ASSERT_TRUE(LogOn());
    // The fixture's log-on leaves EQBR chosen.
    ASSERT_EQ(User->Boards(), "EQBR");
    auto model = NewModel();
    AnswerNextModal([](QWidget* modal) {
        Toggle(Boards(modal), "EQBR");
        Toggle(Markets(modal), "RPS");
        // REPO is listed only once RPS is checked, and it comes unchecked, so this toggle checks
        // it; swapped with the line above it, Toggle would find no row.
        Toggle(Boards(modal), "REPO");
        Toggle(Boards(modal), "BNDS");
        QTest::mouseClick(Button(modal, "Ok"), Qt::LeftButton);
    });
    // OK makes the call return true and store the new choice on the user.
    EXPECT_TRUE(ExecuteSelectBoardsDlg(*model));
    EXPECT_EQ(User->Boards(), "BNDS,REPO") << "in the server's order";
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // Cancel, by button or Escape, changes nothing.
    for (bool escape : {false, true}) {
        // A fresh model for each way of cancelling; Ctrl+A would choose all eight boards, so an
        // unchanged choice shows the cancel threw it away.
        auto again = NewModel();
        AnswerNextModal([escape](QWidget* modal) {
            QTest::keyClick(Markets(modal), Qt::Key_A, Qt::ControlModifier);
            if (escape)
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                QTest::mouseClick(Button(modal, "Cancel"), Qt::LeftButton);
        });
        EXPECT_FALSE(ExecuteSelectBoardsDlg(*again)) << escape;
        EXPECT_EQ(User->Boards(), "BNDS,REPO");
    }
}

TEST_F(SelectBoardsDialog, AFailedSendKeepsTheDialogOpenForAnotherTry) {
    ASSERT_TRUE(LogOn());
    auto model = NewModel();
    TdlgSelectBoards dialog(*model);
    dialog.show();
    Toggle(Boards(&dialog), "BNDS");
    messages.Messages.clear();
    // count=1 fails just the next boards send, so the first OK fails and the second goes through.
    server->addFault(ravo::sim::parseFault("kind=error500,resource=boards,count=1"));
    QTest::mouseClick(Button(&dialog, "Ok"), Qt::LeftButton);
    // The failed send keeps the dialog open, reports once and leaves the user's boards as they
    // were.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(User->Boards(), "EQBR");
    EXPECT_EQ(Rows(&dialog), "FOND* RPS | [FOND] EQBR* BNDS* EQN2 EQQT TRAN CANC CORR") << "the choice stays";

    QTest::mouseClick(Button(&dialog, "Ok"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(User->Boards(), "EQBR,BNDS");
    // Still one message: the successful send adds none.
    EXPECT_EQ(messages.Messages.size(), 1u);
}

TEST_F(SelectBoardsDialog, AFailedLoadLeavesOnlyCancel) {
    ASSERT_TRUE(LogOn());
    messages.Messages.clear();
    // The next table read comes back malformed, so the dialog loads no markets and reports it
    // once.
    server->addFault(ravo::sim::parseFault("kind=malformed,resource=table,count=1"));
    auto model = NewModel();
    TdlgSelectBoards dialog(*model);
    dialog.show();
    EXPECT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(Rows(&dialog), " | <Choose markets first>");
    QTest::keyClick(Markets(&dialog), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A on the two empty lists can choose nothing, so Ok stays disabled.
    QTest::keyClick(Boards(&dialog), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(Button(&dialog, "Ok")->isEnabled());
    EXPECT_TRUE(Button(&dialog, "Cancel")->isEnabled());
}

// The log-on's own question, answered with Cancel: the log-on ends logged off.
class CancellingUI : public TTestLogonUI {
public:
    // The log-on calls this hook to ask for boards; the answer is queued before
    // ExecuteSelectBoardsDlg because that call blocks in the modal until it closes.
    bool AskBoards(TSelectBoardsModel& model) override {
        AnswerNextModal([this](QWidget* modal) {
            Shown = Rows(modal);
            QTest::mouseClick(Button(modal, "Cancel"), Qt::LeftButton);
        });
        return ExecuteSelectBoardsDlg(model);
    }
    // Only the number of markets the dialog listed, enough to show it was filled from the server
    // before Cancel.
    static QString Rows(QWidget* modal) {
        return QString::number(modal->findChild<QListWidget*>(QStringLiteral("lbMarkets"))->count());
    }
    static QPushButton* Button(QWidget* d, const char* name) {
        return d->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString Shown;
};

TEST_F(SelectBoardsDialog, CancelDuringTheLogOnLogsOff) {
    CancellingUI cancelling;
    // Swapped in for this log-on only; the fixture's own UI goes back before the checks, and
    // EXPECT does not leave the test early.
    Builder().LogonUI = &cancelling;
    EXPECT_FALSE(LogOn());
    Builder().LogonUI = &ui;
    EXPECT_EQ(cancelling.Shown, "2") << "the dialog had the server's markets";
    EXPECT_FALSE(User->IsLogged());
}

TEST_F(SelectBoardsDialog, CyrillicCaptionsFitAtBothDensities) {
    ASSERT_TRUE(LogOn());
    const QFont original = QApplication::font();
    for (const char* language : {"Russian", "Ukrainian"}) {
        // The language is switched before the dialog is built, so its captions come translated.
        Translator->Languages().SetIndex(TLanguages::IndexOf(QString::fromLatin1(language)));
        // 9 points are 12 pixels at 96 dots per inch and 18 at 144.
        for (int pixels : {12, 18}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(pixels));
            QFont font = original;
            font.setPixelSize(pixels);
            // Set before the dialog exists, so its layout is worked out at this pixel size.
            QApplication::setFont(font);
            auto model = NewModel();
            TdlgSelectBoards dialog(*model);
            dialog.show();
            EXPECT_NE(dialog.windowTitle(), "Board Selection");
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                // Any Latin letter in a label counts as untranslated text.
                EXPECT_FALSE(label->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                    << "untranslated: " << label->text().toStdString();
                // A wrapping label needs only some width plus the height its text takes at that
                // width; any other label needs its full hinted width.
                EXPECT_GE(label->width(), label->wordWrap() ? 1 : label->sizeHint().width())
                    << label->text().toStdString();
                if (label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                }
            }
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            // Every row is tall enough for its text.
            EXPECT_GE(Boards(&dialog)->visualItemRect(Boards(&dialog)->item(1)).height(),
                      Boards(&dialog)->fontMetrics().height());
            // Row 0 of the market list is a market; the board list is checked at row 1 because its
            // row 0 is a market header.
            EXPECT_GE(Markets(&dialog)->visualItemRect(Markets(&dialog)->item(0)).height(),
                      Markets(&dialog)->fontMetrics().height());
        }
    }
    // The font and language are set back so later tests see the defaults.
    QApplication::setFont(original);
    Translator->Languages().SetIndex(0);
}

}  // namespace
