// Rows of the orders table saved to the packet from the main window: a repo row refused, every
// row read from the server into "packet.json", the file left as it was when the user cancels the
// question or the reads, and a packet file written instead of the user's packet.

#include "packet_fixture.h"

#include "cache/cache_data.h"
#include "core/app_folders.h"
#include "packets/packet_kinds.h"
#include "packets/packet_model.h"
#include "ravosim/server.h"
#include "shell/main_window.h"
#include "shell/packet_dialog.h"
#include "shell/store_packet_dialog.h"
#include "shell/work_progress_dialog.h"
#include "support/modal_answer.h"
#include "tables/param_set.h"
#include "tables/trd_table.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// Drives the main window's orders table through its save-to-packet actions and checks what ends up
// in the user's packet file. SetUp starts with two boards and enters two buy orders on the server.
// It also writes a repo order straight into the cached ORDERS table, opens the orders window, and
// waits until the repo row and the second order both show. Each test focuses a row, queues answers
// for the modal dialogs it expects, and triggers an action. It then inspects the file, the values
// the answers kept (told, shownRows, ordersTab) and the recorded messages. Answers must be queued
// before the trigger, because the dialogs open inside that call.
class PacketStore : public TPacketsTest {
protected:
    void SetUp() override {
        ui.Boards = {"EQBR", "REPO"};
        TPacketsTest::SetUp();
        // Clears any queued modal answers, so only the ones each test queues meet its dialogs.
        DropModalAnswers();
        // The user's resting orders, far below the market.
        first = EnterOrder(*server, "TRADER1", 'B', 10005, 3);
        second = EnterOrder(*server, "TRADER1", 'B', 10010, 4);
        ASSERT_GT(first, 0);
        Settle();
        // A repo order, as the server would list it.
        const QString orders = CacheAlias("ORDERS");
        // UPDATE OR INSERT ... MATCHING keeps a single row for the order even if the cache already
        // holds that number.
        Exec("UPDATE OR INSERT INTO " + orders +
                 " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                 "VALUES (:P1, 'O', 'PLAG', 'REPO', 'B', 10000, 1, 'TRADER1', 1) MATCHING (ORDERNO)",
             {kRepoOrder});
        // The cache is told the alias changed, so the CheckCacheVersion calls in the wait below
        // pick up this direct write.
        CacheData->NoteCleared(orders);
        window = std::make_unique<TfrmMain>();
        window->show();
        window->BeginWork();
        ASSERT_TRUE(window->Working());
        window->Action("Orders")->trigger();
        ordersWindow = window->Sheets().ActiveWindow();
        ASSERT_NE(ordersWindow, nullptr);
        table = ordersWindow->Table();
        // Polls until the table is open and not reading and holds both the repo row and the second
        // order; the first order is not waited for.
        ASSERT_TRUE(WaitUntil([&] {
            table->CheckCacheVersion();
            return table->Active() && !table->Reading() && table->FindRow(QString::number(kRepoOrder)) >= 0 &&
                   table->FindRow(QString::number(second)) >= 0;
        }));
    }
    void TearDown() override {
        DropModalAnswers();
        // Faults a test added are cleared here too, so a failing test cannot leave a delayed read
        // for the next one.
        server->clearFaults();
        window.reset();
        TPacketsTest::TearDown();
    }
    // FindRow's row is passed straight to FocusCell, and processEvents lets the focus change reach
    // the table before CurrentRow is compared.
    void Focus(qint64 order) {
        const int row = table->FindRow(QString::number(order));
        ASSERT_GE(row, 0) << order;
        TRavoGridView* grid = TSheets::GridOf(ordersWindow);
        grid->setFocus();
        grid->FocusCell(row, 1);
        QCoreApplication::processEvents();
        ASSERT_EQ(table->CurrentRow, row);
    }
    // The path compared by every test, in the user's roaming folder.
    static QString PacketFile() { return AppFolders->FileName(TAppFolders::fUserRoaming, "packet.json"); }
    // The order packet as "packet.json" holds it: quantity@price, then the account and the kind
    // of order when there are any.
    static QString Saved() {
        TPacketModel model;
        // Set false so that reading the file here never writes it back when the model goes out of
        // scope.
        model.SaveWhenDestroyed = false;
        model.Init();
        const TPacket& orders = *model.PacketOfKind(1);
        QStringList lines;
        for (int row = 0; row < orders.RecordCount(); ++row) {
            QString line = Cell(orders, row, "QUANTITY") + "@" + Cell(orders, row, "PRICE");
            // A row with no account gives just quantity@price: the line added by hand in the
            // cancel test reads "9@0".
            if (!Cell(orders, row, "ACCOUNT").isEmpty())
                line += " " + Cell(orders, row, "ACCOUNT") + " " + Cell(orders, row, "MKTLIMIT");
            lines << line;
        }
        return lines.join(", ");
    }
    // The store dialog's next answer: a button by its name; its message is kept.
    void AnswerStore(const char* button) {
        // The button is looked up by object name, so a wrong name yields a null pointer rather
        // than a failed lookup message.
        AnswerNextModal(
            [this, button](QWidget* w) {
                auto* store = static_cast<TdlgStoreOrdersToPacket*>(w);
                told = store->Message();
                store->findChild<QPushButton*>(QString::fromLatin1(button))->click();
            },
            "TdlgStoreOrdersToPacket");
    }
    // The packet dialog that follows, closed at once; the lines its order grid showed.
    void AnswerPacketDialog() {
        // Counting waits for the packet model to finish loading, so shownRows is the grid after
        // the file is read; ordersTab holds only when the first tab is both current and enabled.
        AnswerNextModal(
            [this](QWidget* w) {
                auto* packet = static_cast<TdlgPacket*>(w);
                EXPECT_TRUE(WaitUntil([packet] { return !packet->Model().Loading(); }));
                shownRows = packet->Grid(1)->model()->rowCount();
                ordersTab = packet->Tabs()->currentIndex() == 0 && packet->Tabs()->isTabEnabled(0);
                packet->reject();
            },
            "TdlgPacket");
    }

    // Written straight into the cache by SetUp, never entered through the server.
    static constexpr qint64 kRepoOrder = 990000001;
    qint64 first = 0, second = 0;
    std::unique_ptr<TfrmMain> window;
    TTableWindow* ordersWindow = nullptr;
    TTrdTable* table = nullptr;
    QString told;
    // Stays -1 unless the packet dialog's answer ran, which tells a dialog that never opened apart
    // from an empty grid.
    int shownRows = -1;
    bool ordersTab = false;
};

}  // namespace

TEST_F(PacketStore, ARepoRowIsRefusedAndOnlyTheOrderTablesOfferTheCommands) {
    QAction* save = window->Action("SaveToPacket");
    QAction* saveAll = window->Action("SaveAllToPacket");
    Focus(kRepoOrder);
    ASSERT_TRUE(save->isEnabled());
    ASSERT_TRUE(saveAll->isEnabled());
    QString opened;
    // A catch-all answer records the class of whatever modal opens; it must stay empty, because
    // the repo row is refused before any dialog.
    AnswerNextModal([&opened](QWidget* w) {
        opened = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
    save->trigger();
    // The unused catch-all answer is dropped so it cannot catch a later dialog.
    DropModalAnswers();
    EXPECT_EQ(Errors(), "Repo orders for package not supported.");
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
    EXPECT_FALSE(QFile::exists(PacketFile()));

    // With the securities window active, neither save action is enabled.
    window->Action("Secs")->trigger();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(saveAll->isEnabled());
}

TEST_F(PacketStore, EveryOrderGoesIntoPacketJsonAsTheServerHasItAndTheRepoRowIsPassedOver) {
    Focus(first);
    // Counts every row, the repo row included; the saved lines are expected to be one fewer.
    const int rows = table->GetRecordCount();
    // Answers are queued in the order the dialogs open: the store question first, then the packet
    // dialog.
    AnswerStore("btnOk");
    AnswerPacketDialog();
    window->Action("SaveAllToPacket")->trigger();
    EXPECT_EQ(told, QStringLiteral("There are %1 orders selected in \"%2\" table to be saved to order packet.")
                        .arg(rows)
                        .arg(table->Caption));
    // The account and the order's kind come only with the server's read.
    const QStringList saved = Saved().split(", ");
    EXPECT_EQ(saved.size(), rows - 1) << "all but the repo row";
    EXPECT_TRUE(saved.contains("3@10005 T010001 L")) << saved.join('\n').toStdString();
    EXPECT_TRUE(saved.contains("4@10010 T010001 L"));
    EXPECT_EQ(shownRows, rows - 1);
    EXPECT_TRUE(ordersTab);
    EXPECT_EQ(table->CurrentRow, table->FindRow(QString::number(first))) << "the user's row stays chosen";
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(PacketStore, CancelAtTheQuestionOrAtTheReadsLeavesPacketJsonAsItWas) {
    {
        // This model saves when destroyed, so leaving the block writes the single PLAG line into
        // packet.json.
        TPacketModel model;
        model.Init();
        AddRecord(*model.PacketOfKind(1), {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}, {"QUANTITY", 9}});
    }
    const QByteArray before = ReadFileBytes(PacketFile());
    ASSERT_FALSE(before.isEmpty());
    Focus(first);
    // Reads are counted first, so any read made on the Cancel path would show in the later
    // comparison.
    const int reads = Requests("read");
    // The recorded message box gives Cancel to the clear-packet question.
    messages.Answer = TMessageAnswer::Cancel;
    AnswerStore("btnOk");
    window->Action("SaveToPacket")->trigger();
    EXPECT_EQ(told, "There is 1 order selected for \"PLAG\" on \"EQBR\" board in \"" + table->Caption +
                        "\" table to be saved to order packet.");
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::QuestionCancel);
    EXPECT_EQ(messages.Messages[0].Text,
              "Clear packet before saving orders?\r\n\r\nOrder packet already contains 1 order.");
    EXPECT_EQ(ReadFileBytes(PacketFile()), before);
    EXPECT_EQ(Requests("read"), reads) << "nothing asked of the server";

    // Yes empties the packet, but only once every read came back: cancelled meanwhile, the file
    // keeps its line.
    ravo::sim::Fault slow;
    // Only reads of ONEORDER are held back, for ten seconds, so the progress dialog is still open
    // when its Cancel button is clicked.
    slow.kind = ravo::sim::FaultKind::Delay;
    slow.resource = "read";
    slow.table = "ONEORDER";
    slow.delay = std::chrono::milliseconds(10000);
    server->addFault(slow);
    messages.Answer = TMessageAnswer::Yes;
    AnswerStore("btnOk");
    AnswerNextModal([](QWidget* w) { static_cast<TdlgWorkProgress*>(w)->CancelButton()->click(); }, "TdlgWorkProgress");
    QString opened;
    AnswerNextModal(
        [&opened](QWidget* w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        },
        "TdlgPacket");
    window->Action("SaveAllToPacket")->trigger();
    EXPECT_EQ(ReadFileBytes(PacketFile()), before);
    EXPECT_TRUE(opened.isEmpty()) << "the packet dialog does not open";
    // The packet dialog's answer was never used and is dropped here with the fault.
    DropModalAnswers();
    server->clearFaults();

    // No keeps the line and adds the order after it.
    messages.Answer = TMessageAnswer::No;
    AnswerStore("btnOk");
    AnswerPacketDialog();
    window->Action("SaveToPacket")->trigger();
    // The earlier line, which has no price, stays first and the new order follows it.
    EXPECT_EQ(Saved(), "9@0, 3@10005 T010001 L");
    EXPECT_EQ(shownRows, 2);
}

TEST_F(PacketStore, SaveToFileWritesAPacketFileAndLeavesTheUsersPacketAlone) {
    Focus(second);
    const QString path = FilePath("one.pkt");
    AnswerStore("btnSaveToFile");
    // The file dialog is answered with a path in the test's own folder.
    AnswerFileDialog(path);
    window->Action("SaveToPacket")->trigger();
    ASSERT_TRUE(QFile::exists(path)) << Errors().toStdString();
    // packet.json was never created, so the user's packet is untouched.
    EXPECT_FALSE(QFile::exists(PacketFile()));
    TOrdersPacket read;
    ASSERT_TRUE(read.LoadFromFile(path));
    ASSERT_EQ(read.RecordCount(), 1);
    EXPECT_EQ(Cell(read, 0, "QUANTITY"), "4");
    EXPECT_EQ(Cell(read, 0, "PRICE"), "10010");
    EXPECT_EQ(Cell(read, 0, "ACCOUNT"), "T010001");
    // The raw file is also checked for the packet's name field, not just for what LoadFromFile
    // reads back.
    EXPECT_TRUE(ReadFileBytes(path).contains("\"Name\": \"ORDER\""));
}
