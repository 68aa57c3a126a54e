// Actions take the row the user chose, as it was when the key was pressed: on a live orders
// window, with orders arriving a hundred a second, Delete asks about and withdraws exactly the
// order the user clicked, every time.

#include "core/format.h"
#include "data/tables_refresh.h"
#include "net/profile.h"
#include "shell/deal_dialog_base.h"
#include "shell/main_window.h"
#include "shell/order_dialog.h"
#include "support/modal_answer.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "trading/deal_dlg_model.h"
#include "trading/order_model.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

class RowActions : public TTablesTest {
protected:
    void SetUp() override {
        ui.Boards = {"EQBR", "EQQT", "REPO"};
        TTablesTest::SetUp();
        Profile->SetConfirmTrans(false);
        Profile->SetSyncTrans(false);  // answers go to the status line
    }
    // Runs the loop until the condition holds, asking the server for changes and reading the
    // window's table as soon as they are in (the once-a-second poll and the window's half-second
    // watch are not waited for).
    static bool Until(TTrdTable* table, const std::function<bool()>& condition, int timeoutMs = 15000) {
        QElapsedTimer sincePoll;
        sincePoll.start();
        return WaitUntil(
            [&] {
                if (sincePoll.elapsed() >= 100 && !TablesRefresh->Running()) {
                    TablesRefresh->StartRefresh();
                    sincePoll.restart();
                }
                table->CheckCacheVersion();
                return condition();
            },
            timeoutMs);
    }
    static qint64 OrderAt(TTrdTable* table, int row) {
        if (row < 0) return -1;
        table->SetRecNo(row + 1);
        return table->GetInteger("ORDERNO");
    }
    // The orders the cache holds as withdrawn.
    int WithdrawnCount() {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE STATUS = 'W'").arg(OrdersAlias())).toInt();
    }
    QString StatusOf(qint64 number) {
        return Scalar(QStringLiteral("SELECT STATUS FROM %1 WHERE ORDERNO = :N").arg(OrdersAlias()), {{"N", number}})
            .toString()
            .trimmed();
    }
    QString OrdersAlias() { return CacheAlias("ORDERS", QString()); }
};

}  // namespace

TEST_F(RowActions, DeleteWithdrawsTheClickedOrderWhileOrdersArriveAHundredASecond) {
    // The user's resting orders, far below the market.
    QList<qint64> mine;
    for (int i = 0; i < 100; ++i) mine << EnterOrder(*server, "TRADER1", 'B', 10005 + i * 5, 1 + i % 9);
    ASSERT_FALSE(mine.contains(0));

    TfrmMain window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.BeginWork();
    ASSERT_TRUE(window.Working());
    window.Action("Orders")->trigger();
    TTableWindow* orders = window.Sheets().ActiveWindow();
    ASSERT_NE(orders, nullptr);
    TTrdTable* table = orders->Table();
    TRavoGridView* grid = TSheets::GridOf(orders);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(Until(table, [&] { return table->FindRow(QString::number(mine.last())) >= 0; }));

    // A colleague's orders, a hundred a second, for as long as the user works.
    int arrived = 0;
    QTimer colleague;
    QObject::connect(&colleague, &QTimer::timeout, &colleague, [&] {
        if (EnterOrder(*server, "MANAGER1", 'B', 10000 - arrived % 50 * 5, 1) > 0) ++arrived;
    });
    colleague.start(10);

    QRandomGenerator random(24);
    QList<qint64> asked;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // Half the time the newest order first, so every arrival pushes the rows down.
        if (round == 50) {
            grid->SetPopupColumn(grid->ColumnIndexByName("ORDERNO"));
            grid->SetPopupSort(2);
            ASSERT_TRUE(table->WaitForRead());
        }
        const qint64 target = mine.takeAt(random.bounded(mine.size()));
        const int row = table->FindRow(QString::number(target));
        ASSERT_GE(row, 0);
        const QModelIndex index = grid->GridModel()->index(row, grid->ColumnIndexByName("PRICE"));
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        ASSERT_EQ(OrderAt(table, grid->FocusedRow()), target);

        // Orders arrive and the window reads them before the key is pressed.
        const int before = table->GetRecordCount();
        ASSERT_TRUE(Until(table, [&] { return !table->Reading() && table->GetRecordCount() > before; }))
            << "count " << table->GetRecordCount() << " before " << before << " reading " << table->Reading()
            << " arrived " << arrived << " polls " << TablesRefresh->Polls() << " running " << TablesRefresh->Running()
            << " complete " << table->RowsComplete() << " refreshes " << table->RefreshCount() << " "
            << messages.Texts().join("|").toStdString();
        ASSERT_TRUE(window.Action("WdOrders")->isEnabled());

        const size_t questions = messages.Messages.size();
        QTest::keyClick(grid, Qt::Key_Delete);
        ASSERT_EQ(messages.Messages.size(), questions + 1) << messages.Texts().join("\n").toStdString();
        const QString question = messages.Messages.back().Text;
        EXPECT_TRUE(question.contains(QStringLiteral("#%1").arg(target))) << question.toStdString();
        asked << target;
    }
    colleague.stop();
    EXPECT_GE(arrived, 500) << "the window changed all along";

    // The server withdrew exactly the orders asked about: none of the colleague's, none other.
    TablesRefresh->StartRefresh();
    Settle();
    for (qint64 number : asked) EXPECT_EQ(StatusOf(number), "W") << number;
    EXPECT_EQ(WithdrawnCount(), asked.size());
}

TEST_F(RowActions, AnActionReadsTheChosenRowNotTheLastRowPainted) {
    // Two of the firm's quotes: a firm quote and, below it, a repo quote.
    const QString quotes = CacheAlias("QUOTES", QString(12, QLatin1Char(' ')));
    ASSERT_FALSE(quotes.isEmpty());
    Exec("DELETE FROM " + quotes);
    int version = 800000;
    for (const char* board : {"EQQT", "REPO"})
        Exec("INSERT INTO " + quotes +
                 " (QUOTENO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, FIRMID, VER) "
                 "VALUES (:P1, 'O', 'KRPE', :P2, 'B', 461000, 5, 'TRADER1', 'FIRM01', :P3)",
             {++version, QString::fromLatin1(board), version});

    TfrmMain window;
    window.show();
    window.BeginWork();
    window.Action("Quotes")->trigger();
    TTableWindow* w = window.Sheets().ActiveWindow();
    ASSERT_NE(w, nullptr);
    TTrdTable* table = w->Table();
    ASSERT_TRUE(table->WaitForRead());
    QCoreApplication::processEvents();
    ASSERT_EQ(table->GetRecordCount(), 2);
    TRavoGridView* grid = TSheets::GridOf(w);
    grid->FocusCell(0, 0);
    ASSERT_TRUE(window.Action("CopyQuote")->isEnabled());

    // Painting the rows leaves the table on the last one, the repo quote.
    grid->viewport()->repaint();
    QString opened, board;
    AnswerNextModal([&](QWidget* dialog) {
        opened = QString::fromLatin1(dialog->metaObject()->className());
        if (auto* quote = qobject_cast<TfrmDealBasic*>(dialog)) board = quote->Model().Board();
        dialog->close();
    });
    window.Action("CopyQuote")->trigger();
    // The firm quote's dialog over the firm quote, not the repo quote's.
    EXPECT_EQ(opened, "TdlgQuote");
    EXPECT_EQ(board, "EQQT");
}

namespace {

// The book's row of a level; -1 when there is none.
int LevelRow(TTrdTable* book, char side, qint64 price) {
    for (int r = 0; r < book->GetRecordCount(); ++r) {
        book->SetRecNo(r + 1);
        if (book->GetChar("BS") == QLatin1Char(side) && book->GetInteger("PRICE") == price) return r;
    }
    return -1;
}

}  // namespace

TEST_F(RowActions, F2AndDeleteWorkFromTheBook) {
    // The user's buys at 1.0005 and, twice, 1.0010; a colleague's alone at 1.0020.
    const qint64 lone = EnterOrder(*server, "TRADER1", 'B', 10005, 3);
    const qint64 first = EnterOrder(*server, "TRADER1", 'B', 10010, 2);
    const qint64 second = EnterOrder(*server, "TRADER1", 'B', 10010, 4);
    const qint64 colleagues = EnterOrder(*server, "MANAGER1", 'B', 10020, 5);
    ASSERT_TRUE(lone > 0 && first > 0 && second > 0 && colleagues > 0);
    Settle();  // the orders are in the cache before the book's question counts them

    TfrmMain window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.BeginWork();
    std::unique_ptr<TBaseParamSet> plag = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
    plag->SetAsString("SECBOARD", "EQBR");
    plag->SetAsString("SECCODE", "PLAG");
    TTableWindow* w = window.Sheets().OpenWindow("ORDERBOOK", plag.get());
    ASSERT_NE(w, nullptr);
    TTrdTable* book = w->Table();
    TRavoGridView* grid = TSheets::GridOf(w);
    ASSERT_TRUE(Until(book, [&] { return LevelRow(book, 'B', 10020) >= 0; }));
    auto select = [&](char side, qint64 price) {
        ASSERT_TRUE(Until(book, [&] { return LevelRow(book, side, price) >= 0; }));
        // Shortcuts reach the active window only (a dialog closed a moment ago gives it back).
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        grid->FocusCell(LevelRow(book, side, price), 0);
    };
    qint64 ask = 0;
    for (int r = book->GetRecordCount(); r >= 1; --r) {
        book->SetRecNo(r);
        if (book->GetChar("BS") == QLatin1Char('S')) ask = book->GetInteger("PRICE");
    }
    ASSERT_GT(ask, 0) << "the best offer";

    // F2 on the best offer: a sell at its price; the account is typed, as into the other fields.
    select('S', ask);
    bool answered = false, sentOpen = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(dialog, nullptr);
            TOrderModel& m = dialog->Model();
            EXPECT_EQ(m.Side(), TOrderModel::sdSell);
            EXPECT_EQ(m.Price(), ask);
            EXPECT_EQ(m.Account(), "") << "no order sent on the board yet";
            dialog->AccountBox()->setFocus();
            QTest::keyClicks(dialog->AccountBox(), "T010001");
            EXPECT_EQ(m.Account(), "T010001");
            EXPECT_EQ(dialog->AccountBox()->text(), "T010001");
            dialog->QuantityButton(0)->click();
            answered = true;
            QTest::keyClick(dialog->QuantityEdit(), Qt::Key_Return);
            // Sent, the dialog closes; a refusal would leave it open.
            sentOpen = dialog->isVisible();
            if (sentOpen) dialog->reject();
        },
        "TdlgOrder");
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(sentOpen) << "the order went out";
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();

    // F2 on a bid: its price, and the account of the last order on the board.
    select('B', 10005);
    answered = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Model().Side(), TOrderModel::sdBuy);
            EXPECT_EQ(dialog->Model().Price(), 10005);
            EXPECT_EQ(dialog->Model().Account(), "T010001");
            answered = true;
            dialog->reject();
        },
        "TdlgOrder");
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(answered);

    // Delete on the user's level: the question names it, and its orders go.
    select('B', 10010);
    ASSERT_TRUE(window.Action("WdOrdersOB")->isEnabled());
    messages.Messages.clear();
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(messages.Messages.size(), 1u);
    const QString question = messages.Messages[0].Text;
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Confirmation);
    EXPECT_TRUE(question.contains("buy PLAG at " + AmountText(1.001, 4) + " (orders: 2, lots: 6)"))
        << question.toStdString();
    ASSERT_TRUE(Until(book, [&] { return LevelRow(book, 'B', 10010) < 0; })) << "the level is gone from the book";
    EXPECT_EQ(StatusOf(first), "W");
    EXPECT_EQ(StatusOf(second), "W");
    EXPECT_EQ(StatusOf(lone), "O") << "another level's order stays";

    // A level of the firm that holds none of the user's orders: said so, nothing sent.
    select('B', 10020);
    ASSERT_TRUE(window.Action("WdOrdersOB")->isEnabled()) << "the firm's orders mark the level";
    messages.Messages.clear();
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Information);
    EXPECT_EQ(messages.Messages[0].Text, "You have no active orders to buy PLAG at " + AmountText(1.002, 4) + ".");
    Run(300);
    EXPECT_EQ(StatusOf(colleagues), "O");
}
