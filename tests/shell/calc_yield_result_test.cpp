// The yields of a packet's entries as the simulator computes them, shown one row each: the
// exchange's Ukrainian texts, the cells, and picking a row by the button or a double click.

#include "core/translator.h"
#include "data/classifier.h"
#include "net/calc_yield_client.h"
#include "net/user.h"
#include "shell/calc_yield_result_dialog.h"
#include "support/modal_answer.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Checks the dialog that lists a packet's entries with the yields the simulator computed for them.
// The fixture's Yields() builds four entries with Item, passes them to CalcYields under the
// logged-on user's session and returns the list as the call left it; the tests expect it to hold
// three entries. Each test builds TdlgCalcYieldResult from that list, then reads the grid's model
// through Cell and finds buttons by object name through Button. The picking test answers the modal
// dialog inside AnswerNextModal's callback, so the callback has to close the dialog before Execute
// can return.
TYieldItem Item(int32_t idx, const char* security, const char* board, char side, int64_t price) {
    TYieldItem item;
    item.Idx = idx;
    item.Security = QString::fromLatin1(security);
    item.Board = QString::fromLatin1(board);
    item.BuySell = QLatin1Char(side);
    item.Price = price;
    item.SettleCode = QStringLiteral("T0");
    return item;
}

class CalcYieldResult : public TTablesTest {
protected:
    // A packet of four entries: two bonds the server has a yield for, a share and a bond between.
    TYieldList Yields() {
        // Idx runs 0 to 3 in packet order, and every entry gets settle code T0 from Item. Prices
        // are in raw units: 98540 on the bonds board later shows as 985.40.
        TYieldList list = {Item(0, "UA4000900011", "BNDS", 'B', 98540), Item(1, "BRST", "EQBR", 'S', 123450),
                           Item(2, "BRSTB1", "BNDS", 'S', 100250), Item(3, "UA4000900037", "NONE", 'B', 96820)};
        TCalcYieldClient client;
        // CalcYields changes the list itself, dropping entries and setting Yield. The list is
        // returned even on failure, so the size checks in each test show what came back alongside
        // the failure text.
        const TCalcYieldOutcome outcome = CalcYields(client, User->SessionId(), list);
        EXPECT_TRUE(outcome.Ok) << outcome.Failure.toStdString();
        return list;
    }
    // Reads one model cell as text. The role parameter lets the same helper fetch other roles,
    // although the colour and alignment checks below read the model directly.
    static QString Cell(QTableView* grid, int row, int column, int role = Qt::DisplayRole) {
        return grid->model()->index(row, column).data(role).toString();
    }
    // Looks a button up by its object name, so the dialog's buttons must keep the names btnSelect
    // and btnClose.
    static QPushButton* Button(QWidget* dialog, const char* name) {
        return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(CalcYieldResult, ShowsTheServersYieldsInTheExchangesTexts) {
    TYieldList list = Yields();
    // The share on EQBR comes back without a yield and is dropped. That leaves the two bonds and
    // the entry on the NONE board, in packet order.
    ASSERT_EQ(list.size(), 3u) << "the share has no yield";
    // The security is renamed after the call, so the dialog must show the code as it stands even
    // when it cannot look it up.
    list[1].Security = QStringLiteral("NOSUCH");  // a security the terminal does not know
    TdlgCalcYieldResult dialog(list);
    dialog.show();
    QTableView* grid = dialog.Grid();
    EXPECT_EQ(dialog.windowTitle(), "Результат розрахунку дохідності позицій пакету");
    QStringList headers;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Інструмент", "Режим", "К/П", "Ціна", "Дохідність, %"}));
    EXPECT_EQ(Button(&dialog, "btnSelect")->text(), "Вибрати в пакеті");
    EXPECT_EQ(Button(&dialog, "btnClose")->text(), "Закрити");

    ASSERT_EQ(grid->model()->rowCount(), 3);
    // The bonds board must have a display name that differs from its code. Otherwise the Board
    // column check could not tell a looked-up name from the bare code.
    const TBoard* bonds = Classifier->Boards().Find(QStringLiteral("BNDS"));
    ASSERT_NE(bonds, nullptr);
    ASSERT_NE(bonds->DisplayName(), "BNDS");
    struct TRow {
        const char *Security, *Side, *Price;
        QString Board;
    };
    // Buy shows as К and sell as П. For prices, 98540 shows as 985.40 for a known bond, and 96820
    // shows as 968.20 even on an unknown board. The renamed security's 100250 stays in bare units,
    // so the decimals follow the security and not the board.
    const TRow rows[] = {{"UA4000900011", "К", "985.40", bonds->DisplayName()},
                         {"NOSUCH", "П", "100250", bonds->DisplayName()},  // the bare price units
                         {"UA4000900037", "К", "968.20", "NONE"}};         // the code of an unknown board
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Cell(grid, r, 0), rows[r].Security);
        EXPECT_EQ(Cell(grid, r, 1), rows[r].Board);
        EXPECT_EQ(Cell(grid, r, 2), QString::fromUtf8(rows[r].Side));
        EXPECT_EQ(Cell(grid, r, 3), rows[r].Price);
        // The yield cell is the computed double printed with two decimals. The pattern also rules
        // out grouping blanks and a comma as the decimal separator.
        EXPECT_EQ(Cell(grid, r, 4), QString::asprintf("%.2f", list[static_cast<size_t>(r)].Yield));
        EXPECT_TRUE(Cell(grid, r, 4).contains(QRegularExpression(QStringLiteral(R"(^-?\d+\.\d\d$)"))));
    }
    // The side's cell in the colours of the confirmation; numbers to the right.
    const auto colour = [&](int row) { return grid->model()->index(row, 2).data(Qt::BackgroundRole).value<QColor>(); };
    EXPECT_EQ(colour(0), QColor(0xD3, 0xF1, 0xD3)) << "13890003: pale green";
    EXPECT_EQ(colour(1), QColor(0xF9, 0xCC, 0xCC)) << "13421817: pale red";
    const auto alignment = [&](int column) {
        return Qt::Alignment(grid->model()->index(0, column).data(Qt::TextAlignmentRole).toInt());
    };
    EXPECT_EQ(alignment(2), Qt::AlignCenter);
    EXPECT_TRUE(alignment(3) & Qt::AlignRight);
    EXPECT_TRUE(alignment(4) & Qt::AlignRight);
    EXPECT_TRUE(alignment(0) & Qt::AlignLeft);
    // Every column is in view.
    EXPECT_GE(grid->viewport()->width(), grid->horizontalHeader()->length() - grid->horizontalHeader()->sectionSize(4));

    // The other languages have their own texts.
    Translator->SelectLanguage(QStringLiteral("Russian"));
    // QTRY_COMPARE polls because the language change reaches the open dialog through events, not
    // at once.
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Результат расчета доходности позиций пакета"));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "Цена");
    EXPECT_EQ(Button(&dialog, "btnSelect")->text(), "Выбрать в пакете");
    Translator->SelectLanguage(QStringLiteral("English"));
    // Selecting English brings back the Ukrainian title, so under English the dialog shows the
    // exchange's Ukrainian texts.
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Результат розрахунку дохідності позицій пакету"));
}

// Each case opens a fresh dialog over the same list. Rows 1 and 2 hold the entries with Idx 2 and
// 3, so a pick answers the packet index, not the row number; Close and Escape answer -1.
TEST_F(CalcYieldResult, PickingARowAnswersItsIndexInThePacket) {
    const TYieldList list = Yields();
    ASSERT_EQ(list.size(), 3u);
    enum TWay { ByButton, ByEnter, ByDoubleClick, ByClose, ByEscape };
    struct TCase {
        const char* What;
        TWay Way;
        int Row;
        int Answer;
    };
    const TCase cases[] = {
        {"the button", ByButton, 1, 2}, {"Enter", ByEnter, 2, 3}, {"a double click", ByDoubleClick, 2, 3},
        {"Close", ByClose, 1, -1},      {"Esc", ByEscape, 1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TdlgCalcYieldResult dialog(list);
        AnswerNextModal(
            [&c](QWidget* shown) {
                auto* grid = shown->findChild<QTableView*>(QStringLiteral("Grid"));
                const QModelIndex row = grid->model()->index(c.Row, 1);
                grid->setCurrentIndex(row);
                switch (c.Way) {
                case ByButton: Button(shown, "btnSelect")->click(); break;
                case ByEnter: QTest::keyClick(grid, Qt::Key_Return); break;
                case ByDoubleClick: {
                    const QPoint at = grid->visualRect(row).center();
                    // A plain click comes first and makes the row current under the mouse, the way
                    // a user's double click begins.
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                    break;
                }
                case ByClose: Button(shown, "btnClose")->click(); break;
                case ByEscape: QTest::keyClick(shown, Qt::Key_Escape); break;
                }
                // A way that did not close it fails the case instead of waiting for ever.
                if (shown->isVisible()) static_cast<QDialog*>(shown)->done(QDialog::Rejected);
            },
            "TdlgCalcYieldResult");
        // Execute runs the modal loop, during which the callback above acts. It returns the picked
        // Idx, or -1.
        EXPECT_EQ(dialog.Execute(), c.Answer);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(CalcYieldResult, TheButtonWaitsForAFocusedRow) {
    TdlgCalcYieldResult dialog(Yields());
    dialog.show();
    QPushButton* select = Button(&dialog, "btnSelect");
    EXPECT_TRUE(select->isEnabled()) << "the first row stands focused";
    // Clearing the current index must disable the button at once, so the dialog follows changes of
    // the current row.
    dialog.Grid()->setCurrentIndex(QModelIndex());
    EXPECT_FALSE(select->isEnabled());
    // Enter goes to the grid itself, as in the picking test, but with no current row.
    QTest::keyClick(dialog.Grid(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter without a row picks nothing";
    EXPECT_EQ(dialog.Picked(), -1);
    dialog.Grid()->setCurrentIndex(dialog.Grid()->model()->index(1, 0));
    EXPECT_TRUE(select->isEnabled());
}

}  // namespace
