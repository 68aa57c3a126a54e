// The packet dialog over the user's packets: what its grids show of every status, Add and Edit
// through the real order dialog, Delete of the checked lines or else the focused one, a file
// loaded and saved back through its commands, and the lines handed to the run.

#include "packet_fixture.h"
#include "transaction_dialogs_fixture.h"

#include "data/classifier.h"
#include "packets/packet_journal.h"
#include "packets/packet_model.h"
#include "shell/calc_yield_result_dialog.h"
#include "shell/dialog_runs.h"
#include "shell/order_dialog.h"
#include "shell/packet_dialog.h"
#include "shell/packet_grid_model.h"
#include "shell/work_progress_dialog.h"
#include "support/locale_scope.h"
#include "support/modal_answer.h"
#include "tables/param_set.h"
#include "trading/order_model.h"
#include "typed_number.h"
#include "views/controls/drawing.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Packet dialog tests over a fixture window and home folder. The dialog under test is held in
// `dialog` so that TearDown can close it, and so a test can close it itself to check what the file
// holds after.
class PacketDialog : public TTransactionDialogsTest {
protected:
    void SetUp() override {
        TTransactionDialogsTest::SetUp();
        // Creates the files folder of the home, where the CSV files of the load and save tests are
        // written.
        QDir().mkpath(File(QString()));
    }
    void TearDown() override {
        // The run hook may capture a test's locals, so it is cleared before anything else goes.
        SetPacketRunDialog(nullptr);
        // The dialog is closed before the wait below, so any save it starts on closing is one of
        // those waited for.
        dialog.reset();
        TPacketModel::WaitForSavesOfGone();  // before the home folder goes
        TTransactionDialogsTest::TearDown();
    }
    // The dialog over the user's packets, every kind allowed unless told otherwise, once it has
    // put in every record of the file.
    TdlgPacket& Open(TPacketRights rights = [](const QString&) { return true; }) {
        // The dialog is parented to the fixture window. The returned reference stays valid until
        // `dialog` is reset or replaced.
        dialog = std::make_unique<TdlgPacket>(std::move(rights), window.get());
        dialog->show();
        // Loading is true while the packet file is still being read. An EXPECT is used, not an
        // ASSERT, because an ASSERT could not return from this function.
        EXPECT_TRUE(WaitUntil([this] { return !dialog->Model().Loading(); }));
        return *dialog;
    }
    // Kinds count from 1, with orders as kind 1 and deals as kind 2.
    TPacket& Packet(int kind) const { return *dialog->Model().PacketOfKind(kind); }
    QVariant Shown(int kind, int row, const char* column, int role = Qt::DisplayRole) const {
        TPacketGridModel* model = dialog->GridModel(kind);
        // Columns are found by name. An unknown name is reported here by the EXPECT.
        const int c = model->ColumnOf(QString::fromLatin1(column));
        EXPECT_GE(c, 0) << column;
        return model->data(model->index(row, c), role);
    }
    QString Text(int kind, int row, const char* column) const { return Shown(kind, row, column).toString(); }
    QColor Background(int kind, int row, const char* column) const {
        return Shown(kind, row, column, Qt::BackgroundRole).value<QColor>();
    }
    // Clicks the line's check box as the user does.
    void ClickCheck(int kind, int row) const {
        QTableView* grid = dialog->Grid(kind);
        // Clicks the middle of column 0 of the row, the check box, through the viewport so the
        // view handles it as a real click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
    }
    void Focus(int kind, int row) const {
        QTableView* grid = dialog->Grid(kind);
        // Column 2 is used so that making the row current never touches its check box in column 0.
        grid->setCurrentIndex(grid->model()->index(row, 2));
    }
    QString File(const QString& name) const { return home.Path() + QStringLiteral("/files/") + name; }
    static QString Quantities(const TPacket& packet) {
        QStringList q;
        // The quantities in record order, for example "1,2,4", so a delete can be checked in a
        // single compare.
        for (int row = 0; row < packet.RecordCount(); ++row) q << Cell(packet, row, "QUANTITY");
        return q.join(',');
    }
    // Orders of PLAG with quantities 1 to n.
    static void FillOrders(TPacket& packet, int n) {
        for (int q = 1; q <= n; ++q)
            AddRecord(packet, {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}, {"BUYSELL", "B"}, {"QUANTITY", q}});
        // Added records reach the dialog's grids only once Publish is called.
        packet.Publish();
    }
    static QString ModelFile() {
        // A fresh model whose file names are set up, used only to learn the file the dialog will
        // read.
        TPacketModel model;
        model.InitFileNames();
        return model.FileName();
    }
    // "packet.json" with n orders, each fourth entered and each fifth refused; their GUIDs.
    static QStringList WriteOrders(int n) {
        TPacketModel model;
        model.Init();
        TPacket& orders = *model.PacketOfKind(1);
        for (int q = 1; q <= n; ++q)
            AddRecord(orders, {{"SECCODE", "PLAG"},
                               {"SECBOARD", "EQBR"},
                               {"BUYSELL", "B"},
                               {"QUANTITY", q},
                               {"TRANSTATUS", q % 4 == 0   ? psEntered
                                              : q % 5 == 0 ? psFailed
                                                           : psNotEntered}});
        QStringList guids;
        for (int row = 0; row < n; ++row) guids << orders.Guid(row);
        return guids;
    }
    std::unique_ptr<TdlgPacket> dialog;
};

}  // namespace

TEST_F(PacketDialog, EveryStatusShowsItsTextAndColourBesideTheServersAnswer) {
    // Only the ORD and NEG rights are granted, so only the first two of the five tabs are enabled.
    TdlgPacket& d = Open([](const QString& right) { return right == "ORD" || right == "NEG"; });
    EXPECT_EQ(d.windowTitle(), "Enter Packet");
    // The tabs follow the user's rights.
    QTabWidget* tabs = d.Tabs();
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(0), "Orders");
    const bool allowed[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs->isTabEnabled(i), allowed[i]) << i;
    // Kind 3 is not allowed, so asking for it shows the first allowed tab instead.
    d.ShowKind(3);
    EXPECT_EQ(tabs->currentIndex(), 0) << "a kind not allowed gives way to the first allowed";

    TPacket& orders = Packet(1);
    // One record for each status from psNotEntered up to psUnknown. The four rows checked below
    // show that range holds four statuses, and the side alternates, B on even statuses and S on
    // odd ones.
    for (int status = psNotEntered; status <= psUnknown; ++status)
        AddRecord(orders, {{"SECCODE", "PLAG"},
                           {"SECBOARD", "EQBR"},
                           {"BUYSELL", status % 2 ? "S" : "B"},
                           {"MKTLIMIT", "L"},
                           {"PRICE", 32000},
                           {"QUANTITY", 1500},
                           {"TRANSTATUS", status}});
    // SetRecNo counts from 1, so record 3 is grid row 2. That row, shown as Error, gets the
    // server's text, and row 0 gets none.
    orders.Records().SetRecNo(3);
    orders.Records().SetAsString("TEXT", "(412) Not enough money.");
    orders.Publish();

    ASSERT_EQ(d.Grid(1)->model()->rowCount(), 4);
    struct TStatus {
        const char* Text;
        QColor Fill, Ink;
    };
    const TStatus statuses[] = {{"", QColor(), QColor()},
                                {"Success", ColourOf(0x9EFB00), QColor(Qt::black)},
                                {"Error", ColourOf(0x052BFF), QColor(Qt::white)},
                                {"Unknown", QColor(), QColor()}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Text(1, row, "TRANSTATUS"), statuses[row].Text);
        EXPECT_EQ(Background(1, row, "TRANSTATUS"), statuses[row].Fill);
        EXPECT_EQ(Shown(1, row, "TRANSTATUS", Qt::ForegroundRole).value<QColor>(), statuses[row].Ink);
        // The side colour follows the side. Row 0 is a buy, so it is SideColour(true).
        EXPECT_EQ(Background(1, row, "BUYSELL"), SideColour(row % 2 == 0));
    }
    // Shows that ColourOf takes the lowest byte as red and the highest as blue.
    EXPECT_EQ(ColourOf(0x9EFB00), QColor(0x00, 0xFB, 0x9E)) << "red in the low byte";
    EXPECT_EQ(Text(1, 2, "TEXT"), "(412) Not enough money.");
    EXPECT_EQ(Text(1, 0, "TEXT"), "");

    // The board by its name, the price by the security's decimals, enumerations by their names
    // with the long caption as the hint, amounts grouped and on the right.
    EXPECT_EQ(Text(1, 0, "SECBOARD"), Classifier->Boards().Find("EQBR")->DisplayName());
    EXPECT_NE(Text(1, 0, "SECBOARD"), "EQBR");
    // PRICE 32000 is shown with the security's four decimals as 3.2000. QUANTITY 1500 is grouped
    // with a space.
    EXPECT_EQ(Text(1, 0, "PRICE"), "3.2000");
    EXPECT_EQ(Text(1, 0, "QUANTITY"), "1 500");
    EXPECT_EQ(Shown(1, 0, "QUANTITY", Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(Text(1, 0, "BUYSELL"), "Buy");
    EXPECT_EQ(Text(1, 1, "BUYSELL"), "Sell");
    EXPECT_EQ(Text(1, 0, "MKTLIMIT"), "Limit");
    EXPECT_EQ(Shown(1, 0, "MKTLIMIT", Qt::ToolTipRole).toString(), "Limit order");
    EXPECT_FALSE(Shown(1, 0, "QUANTITY", Qt::ToolTipRole).isValid()) << "numbers have no hint";

    // The columns: no caption over the check boxes, the kind's widths scaled.
    TPacketGridModel* model = d.GridModel(1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model->headerData(model->ColumnOf("TRANSTATUS"), Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
    EXPECT_EQ(model->headerData(model->ColumnOf("TEXT"), Qt::Horizontal, Qt::DisplayRole).toString(), "Result");
    QHeaderView* header = d.Grid(1)->horizontalHeader();
    // Each column width comes from the kind's own width passed through the dialog's Scale, so the
    // check is the same at any screen scale.
    EXPECT_EQ(header->sectionSize(model->ColumnOf("PRICE")), d.Scale(100));
    EXPECT_EQ(header->sectionSize(model->ColumnOf("CLIENTCODE")), d.Scale(120));
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);

    // A deal shows its price or its amount, as it was entered.
    TPacket& deals = Packet(2);
    // ENTRYTYPE V shows the amount and leaves the price empty. A blank entry type shows the price
    // and leaves the amount empty. "VALUE" is given in quotes, just as the column is named.
    AddRecord(
        deals,
        {{"SECCODE", "PLAG"}, {"SECBOARD", "EQN2"}, {"ENTRYTYPE", "V"}, {"PRICE", 10000}, {"\"VALUE\"", 12345.5}});
    AddRecord(
        deals,
        {{"SECCODE", "PLAG"}, {"SECBOARD", "EQN2"}, {"ENTRYTYPE", " "}, {"PRICE", 10000}, {"\"VALUE\"", 12345.5}});
    deals.Publish();
    EXPECT_EQ(Text(2, 0, "PRICE"), "");
    EXPECT_EQ(Text(2, 0, "\"VALUE\""), "12 345.50");
    EXPECT_EQ(Text(2, 1, "PRICE"), "1.0000");
    EXPECT_EQ(Text(2, 1, "\"VALUE\""), "");
    EXPECT_TRUE(d.Grid(2)->isColumnHidden(d.GridModel(2)->ColumnOf("REFUNDRATE")));
}

TEST_F(PacketDialog, ALineWhoseAnswerNeverCameIsMarkedByTheUser) {
    TdlgPacket& d = Open();
    TPacket& orders = Packet(1);
    FillOrders(orders, 3);
    QAction* entered = d.Action("acMarkEntered");
    QAction* notEntered = d.Action("acMarkNotEntered");
    // The mark actions only show when some line has status psUnknown.
    EXPECT_FALSE(entered->isVisible()) << "nothing to mark";
    orders.SetStatus(1, psUnknown);
    orders.SetStatus(2, psUnknown);
    orders.Publish();
    EXPECT_TRUE(entered->isVisible());
    Focus(1, 0);
    // Row 0 still has its own status, so it cannot be marked entered.
    EXPECT_FALSE(entered->isEnabled()) << "the focused line was answered";

    Focus(1, 1);
    ASSERT_TRUE(entered->isEnabled());
    // Marking a line entered asks nothing, so no message is recorded.
    entered->trigger();
    EXPECT_EQ(orders.Status(1), psEntered);
    EXPECT_TRUE(messages.Messages.empty());

    // Marked not entered it would go out again: the user is asked first.
    ClickCheck(1, 2);
    ASSERT_TRUE(notEntered->isEnabled());
    messages.Answer = TMessageAnswer::No;
    notEntered->trigger();
    EXPECT_EQ(orders.Status(2), psUnknown);
    messages.Answer = TMessageAnswer::Yes;
    notEntered->trigger();
    EXPECT_EQ(orders.Status(2), psNotEntered);
    ASSERT_EQ(messages.Messages.size(), 2u);
    EXPECT_TRUE(messages.Messages.back().Text.startsWith("Mark 1 line as not entered?"))
        << messages.Messages.back().Text.toStdString();
    // With no psUnknown line left, the mark actions are hidden again.
    EXPECT_FALSE(entered->isVisible());
}

TEST_F(PacketDialog, AddAndEditGoThroughTheOrderDialogAndSendNothing) {
    TdlgPacket& d = Open();
    TPacket& orders = Packet(1);
    // The count of exec requests so far. Neither Add nor Edit may raise it.
    const int sent = Requests("exec");
    AnswerNextModal(
        [](QWidget* w) {
            auto* form = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(form, nullptr);
            // Opened from the packet, OK is captioned "To packet" and hands the order to the
            // packet rather than to the server.
            EXPECT_EQ(form->OkButton()->text(), "To packet");
            TOrderModel& m = form->Model();
            m.SetSide(TOrderModel::sdSell);
            m.SetBoard("EQBR");
            m.SetSecurity("PLAG");
            m.SetAccount("T010001");
            TypeNumber(form->PriceEdit(), 20000, 4);
            TypeNumber(form->QuantityEdit(), 7, 0);
            form->OkButton()->click();
            // Should the dialog still be open after OK, it is rejected so the trigger cannot hang.
            if (form->isVisible()) form->reject();
        },
        "TdlgOrder");
    d.Action("acAdd")->trigger();
    ASSERT_EQ(orders.RecordCount(), 1) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(Cell(orders, 0, "PRICE"), "20000");
    EXPECT_EQ(Cell(orders, 0, "QUANTITY"), "7");
    EXPECT_EQ(Cell(orders, 0, "BUYSELL"), "S");
    EXPECT_EQ(Cell(orders, 0, "ACCOUNT"), "T010001");
    EXPECT_EQ(d.Grid(1)->model()->rowCount(), 1);
    const QString guid = orders.Guid(0);
    EXPECT_FALSE(guid.isEmpty());
    // Set now so the check after the edit can show that editing keeps the status rather than
    // resetting it.
    orders.SetStatus(0, psFailed);

    // A double click opens the line in the dialog; it keeps its GUID and status.
    AnswerNextModal(
        [](QWidget* w) {
            auto* form = qobject_cast<TdlgOrder*>(w);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->Model().Price(), 20000);
            EXPECT_EQ(form->Model().Quantity(), 7);
            TypeNumber(form->QuantityEdit(), 9, 0);
            form->OkButton()->click();
            if (form->isVisible()) form->reject();
        },
        "TdlgOrder");
    QTableView* grid = d.Grid(1);
    const QPoint cell = grid->visualRect(grid->model()->index(0, 3)).center();
    // A click first makes the cell current, then the double click opens that line in the order
    // dialog.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(orders.RecordCount(), 1);
    EXPECT_EQ(Cell(orders, 0, "QUANTITY"), "9");
    EXPECT_EQ(Text(1, 0, "QUANTITY"), "9");
    EXPECT_EQ(orders.Guid(0), guid);
    EXPECT_EQ(orders.Status(0), psFailed);
    // Add and Edit only changed the packet, so the exec count is the same as before.
    EXPECT_EQ(Requests("exec"), sent) << "a packet's line is not sent";
}

TEST_F(PacketDialog, DeleteTakesTheCheckedLinesOrElseTheFocusedOne) {
    TdlgPacket& d = Open();
    TPacket& orders = Packet(1);
    FillOrders(orders, 4);
    QAction* edit = d.Action("acEdit");
    QAction* remove = d.Action("acDelete");
    // With nothing checked and no current line, Delete has no line to work on.
    EXPECT_FALSE(remove->isEnabled()) << "nothing checked or focused";

    ClickCheck(1, 2);
    EXPECT_EQ(Shown(1, 2, "SELECTED", Qt::CheckStateRole).toInt(), int(Qt::Checked));
    Focus(1, 0);
    EXPECT_TRUE(edit->isEnabled());
    ClickCheck(1, 3);
    // Edit needs exactly one line, and now there are two checked.
    EXPECT_FALSE(edit->isEnabled()) << "two checked";
    ClickCheck(1, 3);
    messages.Answer = TMessageAnswer::No;
    remove->trigger();
    // Answered No, so the delete is called off and the quantities stay as they were.
    EXPECT_EQ(Quantities(orders), "1,2,3,4");
    messages.Answer = TMessageAnswer::Yes;
    remove->trigger();
    EXPECT_EQ(messages.Messages.back().Text, "Delete 1 record?");
    // Row 2 (quantity 3) is checked and row 0 is focused. The checked line wins, so only 3 goes.
    EXPECT_EQ(Quantities(orders), "1,2,4") << "the checked line, not the focused one";

    Focus(1, 0);
    // No line is checked any more, so the focused row 0 (quantity 1) goes. The answer is still Yes
    // from before.
    remove->trigger();
    EXPECT_EQ(Quantities(orders), "2,4");
    EXPECT_EQ(d.Grid(1)->model()->rowCount(), 2);

    // Ctrl+A checks every line.
    d.Grid(1)->setFocus();
    // Ctrl+A only works with the grid focused, which is why setFocus comes first.
    QTest::keyClick(d.Grid(1), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(orders.CheckedCount(), 2);
    EXPECT_EQ(Shown(1, 1, "SELECTED", Qt::CheckStateRole).toInt(), int(Qt::Checked));
    remove->trigger();
    EXPECT_EQ(messages.Messages.back().Text, "Delete 2 records?");
    EXPECT_EQ(orders.RecordCount(), 0);
    EXPECT_FALSE(d.Action("acClear")->isEnabled());
}

TEST_F(PacketDialog, AnOrderFileLoadedThroughTheDialogIsSavedBackByteForByte) {
    // English locale, so the numbers in the file read and write with a dot as the decimal point.
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray file =
        "SECCODE;SECBOARD;ACCOUNT;BUYSELL;MKTLIMIT;PRICE;QUANTITY;CLIENTCODE;BROKERREF;ACTIVATIONTIME;SPLITFLAG;"
        "IMMCANCEL;PRICEYIELDENTERTYPE;MMORDER;MFO;P_ACCNT;P_CODE\r\n"
        "PLAG;EQBR;T010001;B;L;3.2;100;;;;S;N;P;;;;;;\r\n"
        "BRST;EQBR;T010001;S;L;12.345;50;;\"Ref;A\";;S;N;P;;;;;;\r\n"
        "KRPE;EQBR;T010002;B;L;46.1;10;C0100001;Клієнт Петренко;;S;N;P;;;;;;\r\n"
        "RVIF;EQBR;T010001;B;L;123.45;1;;;30.12.1899 10:30:00;S;N;P;;;;;;\r\n"
        "PLAG;EQBR;T010001;S;M;0;7;;;;S;Y;P;;;;;;\r\n";
    // The file's line endings, its quoted field holding a semicolon and its Cyrillic text all have
    // to come back unchanged on save.
    WriteFileBytes(File("orders.csv"), file);
    TdlgPacket& d = Open();
    TPacket& orders = Packet(1);
    // The file dialog is answered ahead of time with the file to load, as with the modal answers.
    AnswerFileDialog(File("orders.csv"));
    d.Action("acLoad")->trigger();
    ASSERT_EQ(orders.RecordCount(), 5) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(d.Grid(1)->model()->rowCount(), 5);
    EXPECT_EQ(Text(1, 1, "BROKERREF"), "Ref;A");
    EXPECT_EQ(Text(1, 2, "BROKERREF"), "Клієнт Петренко");
    EXPECT_EQ(Text(1, 3, "PRICE"), "123.45");
    // ACTIVATIONTIME is kept exactly as it was written, so it can be saved back byte for byte.
    EXPECT_EQ(Cell(orders, 3, "ACTIVATIONTIME"), "30.12.1899 10:30:00");

    AnswerFileDialog(File("again.csv"));
    d.Action("acSave")->trigger();
    // The save must give back the very bytes that were loaded, including the quoting around
    // "Ref;A".
    EXPECT_EQ(ReadFileBytes(File("again.csv")), file);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(PacketDialog, LinesLoadedAfterTheDialogOpenedWidenTheColumnsTheyNeed) {
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    TdlgPacket& d = Open();
    QTableView* grid = d.Grid(1);
    TPacketGridModel* model = d.GridModel(1);
    QHeaderView* header = grid->horizontalHeader();
    const int board = model->ColumnOf("SECBOARD"), reference = model->ColumnOf("BROKERREF");
    const int account = model->ColumnOf("ACCOUNT");
    // What the user set stays.
    header->resizeSection(account, d.Scale(400));
    const int boardBefore = header->sectionSize(board), referenceBefore = header->sectionSize(reference);

    const QByteArray header17 =
        "SECCODE;SECBOARD;ACCOUNT;BUYSELL;MKTLIMIT;PRICE;QUANTITY;CLIENTCODE;BROKERREF;ACTIVATIONTIME;SPLITFLAG;"
        "IMMCANCEL;PRICEYIELDENTERTYPE;MMORDER;MFO;P_ACCNT;P_CODE\r\n";
    WriteFileBytes(File("wide.csv"), header17 +
                                         "PLAG;EQBR;T010001;B;L;3.2;100;;Клієнт Петренко О.П.;;S;N;P;;;;;;\r\n"
                                         "UA4000900011;BNDS;T010001;S;L;98.54;1;;;;S;N;P;;;;;;\r\n"
                                         "BRST;EQBR;T010001;B;L;12.345;50;;REF-1;;S;N;P;;;;;;\r\n");
    // Loaded directly, without the file dialog. The columns already had their sizes before the
    // rows came in.
    d.Load(File("wide.csv"));
    ASSERT_EQ(model->rowCount(), 3) << messages.Texts().join('\n').toStdString();
    EXPECT_GT(header->sectionSize(board), boardBefore) << "the boards' names are wider than the kind's width";
    EXPECT_GT(header->sectionSize(reference), referenceBefore);
    // Every visible cell must fit its column. Column 0, the check boxes, and the last column are
    // left out of the check.
    for (int row = 0; row < model->rowCount(); ++row)
        for (int c = 1; c < model->columnCount() - 1; ++c) {
            if (grid->isColumnHidden(c)) continue;
            EXPECT_GE(header->sectionSize(c), grid->sizeHintForIndex(model->index(row, c)).width())
                << row << ' ' << model->ColumnName(c).toStdString() << ": "
                << model->index(row, c).data().toString().toStdString();
        }
    EXPECT_EQ(header->sectionSize(account), d.Scale(400)) << "never narrowed";

    // A line added later widens its columns too.
    const int widened = header->sectionSize(reference);
    // A longer reference than any loaded before, so its column has to grow once more.
    AddRecord(Packet(1), {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}, {"BROKERREF", "ЗАМОВЛЕННЯ ШВИДКЕ-77"}});
    Packet(1).Publish();
    EXPECT_GT(header->sectionSize(reference), widened);
}

TEST_F(PacketDialog, TheRunGetsTheCheckedLinesOrTheWholePacket) {
    TdlgPacket& d = Open();
    TPacket& orders = Packet(1);
    FillOrders(orders, 5);
    struct TRun {
        int ToRun, Total;
        bool All;
    };
    std::vector<TRun> runs;
    // Stands in for the run dialog: it records what each run would run and reports success.
    SetPacketRunDialog([&runs](TPacket& p) {
        runs.push_back({p.Progress.ToRun, p.Progress.Total, p.RunAll});
        return true;
    });
    QAction* selected = d.Action("acEnterSelectedOrders");
    EXPECT_EQ(selected->text(), "Enter Selected Orders");
    EXPECT_FALSE(selected->isEnabled());
    ClickCheck(1, 1);
    ClickCheck(1, 3);
    ASSERT_TRUE(selected->isEnabled());
    // Rows 1 and 3 are checked, so this run gets 2 lines and All is false. The whole-packet run
    // gets all 5 lines with All true.
    selected->trigger();
    d.Action("acEnterWholePacket")->trigger();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].ToRun, 2);
    EXPECT_FALSE(runs[0].All);
    EXPECT_EQ(runs[1].ToRun, 5);
    EXPECT_TRUE(runs[1].All);
}

TEST_F(PacketDialog, WorkOffTheMainThreadEndsOnCancelAndRaisesWhatItRaised) {
    std::atomic<bool> aborted{false};
    {
        TdlgWorkProgress progress("Reading", window.get());
        progress.OnCancel = [&aborted] { aborted = true; };
        // Cancel is clicked once the progress dialog is shown modally, while the work keeps
        // polling `cancel`.
        AnswerNextModal([](QWidget* w) { static_cast<TdlgWorkProgress*>(w)->CancelButton()->click(); },
                        "TdlgWorkProgress");
        bool sawCancel = false;
        // Run returns false when cancelled. The work ends itself once it sees the flag, and
        // OnCancel has been called as well.
        EXPECT_FALSE(progress.Run([&](const TdlgWorkProgress::TProgress& report, const std::atomic<bool>& cancel) {
            report(1, 10);
            while (!cancel) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawCancel = true;
        }));
        EXPECT_TRUE(sawCancel);
        EXPECT_TRUE(aborted);
    }
    TdlgWorkProgress progress("Reading", window.get());
    EXPECT_TRUE(progress.Run([](const TdlgWorkProgress::TProgress&, const std::atomic<bool>&) {}));
    // What the work throws on its own thread is thrown again from Run on the caller's thread.
    EXPECT_THROW(progress.Run([](const TdlgWorkProgress::TProgress&, const std::atomic<bool>&) {
        throw std::runtime_error("unreadable");
    }),
                 std::runtime_error);
}

TEST_F(PacketDialog, WhatTheWorkMadeGoesInOnTheMainThreadAStepAtATimePastCancel) {
    TdlgWorkProgress progress("Reading", window.get());
    int made = 0;
    std::vector<bool> steps;
    bool shownWithoutCancel = true;
    qint64 reported = 0;
    // The second callback runs after the work has finished, once per step, and goes on while it
    // returns true. With made = 3 it steps three times.
    EXPECT_TRUE(progress.Run([&](const TdlgWorkProgress::TProgress&, const std::atomic<bool>&) { made = 3; },
                             [&](const TdlgWorkProgress::TProgress& report) {
                                 steps.push_back(QThread::currentThread() == qApp->thread());
                                 shownWithoutCancel = shownWithoutCancel && progress.isVisible() &&
                                                      !progress.CancelButton()->isEnabled();
                                 // The cancel comes after the work is done, so the steps keep
                                 // going and all of what was read goes in.
                                 progress.CancelForm();  // too late: what was read goes in whole
                                 report(static_cast<qint64>(steps.size()), made);
                                 // The last step reports 3 of 3, and the bar then reads 1000, so
                                 // the bar's full scale is 1000.
                                 reported = progress.findChild<QProgressBar*>("Progress")->value();
                                 return static_cast<int>(steps.size()) < made;
                             }));
    EXPECT_EQ(steps, std::vector<bool>(3, true)) << "after the work, on the main thread";
    EXPECT_TRUE(shownWithoutCancel);
    EXPECT_EQ(reported, 1000);

    // Cancelled while working: no step. A step that raises: raised here.
    AnswerNextModal([](QWidget* w) { static_cast<TdlgWorkProgress*>(w)->CancelButton()->click(); }, "TdlgWorkProgress");
    int stepped = 0;
    EXPECT_FALSE(progress.Run(
        [](const TdlgWorkProgress::TProgress&, const std::atomic<bool>& cancel) {
            while (!cancel) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        [&](const TdlgWorkProgress::TProgress&) { return ++stepped < 3; }));
    // The work was cancelled, so no step ran at all.
    EXPECT_EQ(stepped, 0);
    EXPECT_THROW(progress.Run([](const TdlgWorkProgress::TProgress&, const std::atomic<bool>&) {},
                              [](const TdlgWorkProgress::TProgress&) -> bool { throw std::runtime_error("full"); }),
                 std::runtime_error);
}

TEST_F(PacketDialog, TheYieldsOfTheEntriesComeFromTheServerAndThePickedOneIsShown) {
    TdlgPacket& d = Open();
    QAction* yield = d.Action("acCalcYield");
    for (int kind = 1; kind <= 5; ++kind) {
        d.ShowKind(kind);
        // The yield action is only shown for the first three kinds.
        EXPECT_EQ(yield->isVisible(), kind <= 3) << kind;
    }
    d.ShowKind(1);
    EXPECT_FALSE(yield->isEnabled()) << "an empty packet";
    TPacket& orders = Packet(1);
    // Two bonds with a share between them. Prices are in units of four decimals, so 98540 is
    // 9.8540.
    AddRecord(orders, {{"SECCODE", "UA4000900011"}, {"SECBOARD", "BNDS"}, {"BUYSELL", "B"}, {"PRICE", 98540}});
    AddRecord(orders, {{"SECCODE", "BRST"}, {"SECBOARD", "EQBR"}, {"BUYSELL", "S"}, {"PRICE", 123450}});
    AddRecord(orders, {{"SECCODE", "UA4000900029"}, {"SECBOARD", "BNDS"}, {"BUYSELL", "S"}, {"PRICE", 100120}});
    orders.Publish();
    Focus(1, 0);
    ASSERT_TRUE(yield->isEnabled());

    // The share has no yield; the second bond is picked and shown in the packet.
    int listed = -1;
    AnswerNextModal(
        [&listed](QWidget* w) {
            auto* results = static_cast<TdlgCalcYieldResult*>(w);
            listed = results->Grid()->model()->rowCount();
            // The share has no yield, so the list has 2 rows. Picking its second row, the second
            // bond, makes packet row 2 current.
            results->Grid()->setCurrentIndex(results->Grid()->model()->index(1, 0));
            results->findChild<QPushButton*>("btnSelect")->click();
        },
        "TdlgCalcYieldResult");
    yield->trigger();
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(d.Grid(1)->currentIndex().row(), 2);
    EXPECT_EQ(orders.CurrentIndex, 2);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // Nothing to show: the user is told, the packet stays as it was.
    orders.Records().SetRecNo(1);
    // SetRecNo counts from 1. Deleting record 1 moves the rest up, so record 2 is now the second
    // bond. Only the share is left, which has no yield to show.
    orders.Records().Delete();
    orders.Records().SetRecNo(2);
    orders.Records().Delete();
    orders.Publish();
    yield->trigger();
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(messages.Messages[0].Text, NoYieldText());
    EXPECT_EQ(orders.RecordCount(), 1);
}

TEST_F(PacketDialog, ClosingDoesNotWaitForTheFileAndTheDialogOpenedAgainReadsWhatItWrote) {
    Open();
    // 3000 lines make the write long enough for the hold below to matter.
    FillOrders(Packet(1), 3000);
    const QString file = dialog->Model().FileName();
    const QByteArray before = ReadFileBytes(file);
    // The write is held until the dialog has gone: a close that waited for it would never end.
    auto released = std::make_shared<std::atomic<bool>>(false);
    // Holds the background write for up to 10 s, until the test releases it.
    dialog->Model().BeforeBackgroundWrite = [released] {
        for (int i = 0; i < 10000 && !*released; ++i) QThread::msleep(1);
    };
    // This reset has to return while the write is still held, which shows that closing does not
    // wait for the file.
    dialog.reset();
    EXPECT_EQ(ReadFileBytes(file), before) << "written before the dialog went";
    *released = true;

    // Opened at once, it reads the file once the write ended.
    Open();
    ASSERT_EQ(Packet(1).RecordCount(), 3000);
    EXPECT_EQ(dialog->Grid(1)->model()->rowCount(), 3000);
    EXPECT_EQ(Cell(Packet(1), 2999, "QUANTITY"), "3000");
    dialog.reset();
    // Returns true once every write of a closed dialog has ended.
    EXPECT_TRUE(TPacketModel::WaitForSavesOfGone());
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(PacketDialog, OpenedOverABigFileItFillsAsTheRecordsComeAndReplaysTheCutOffRunAfterTheLast) {
    const int n = 5000;
    const QStringList guids = WriteOrders(n);
    {
        TPacketModel model;
        model.InitFileNames();
        TPacketJournal journal(model.RunJournalFileName());
        // The journal holds a run that was cut off. The last-but-one line was sent with no answer,
        // and the last one has its refusal. Both can only be applied once their lines have been
        // read.
        journal.Sent(1, guids[n - 2]);  // the file's last but one: replayed only once it is in
        journal.Done(1, guids[n - 1], psFailed, "(412) Not enough money.", false);
    }
    // Built here without Open, so that the state during loading can be checked.
    dialog = std::make_unique<TdlgPacket>([](const QString&) { return true; }, window.get());
    dialog->show();
    ASSERT_TRUE(dialog->Model().Loading());
    // These actions stay off until the whole file is in.
    for (const char* name : {"acAdd", "acLoad", "acClear", "acEnterWholePacket"})
        EXPECT_FALSE(dialog->Action(name)->isEnabled()) << name << " while the file loads";
    int slices = 0;
    // Counts each insert into the grid. More than one insert shows the rows came in slices.
    QObject::connect(dialog->GridModel(1), &QAbstractItemModel::rowsInserted, dialog.get(), [&slices] { ++slices; });
    ASSERT_TRUE(WaitUntil([this] { return !dialog->Model().Loading(); }, 30000));

    EXPECT_GT(slices, 1) << "the grid fills a slice at a time";
    ASSERT_EQ(dialog->Grid(1)->model()->rowCount(), n);
    for (int row : {0, 3, 4, 2000}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Packet(1).Guid(row), guids[row]);
        // Row r holds q = r + 1. Row 3 is q = 4 (Success), row 4 is q = 5 (Error), and rows 0 and
        // 2000 (q = 1 and 2001) have neither.
        EXPECT_EQ(Text(1, row, "TRANSTATUS"), (row + 1) % 4 == 0 ? "Success" : (row + 1) % 5 == 0 ? "Error" : "");
        EXPECT_EQ(Cell(Packet(1), row, "QUANTITY"), QString::number(row + 1));
    }
    // The line that was sent with no answer becomes psUnknown. The answered line gets psFailed and
    // the server's text.
    EXPECT_EQ(Packet(1).Status(n - 2), psUnknown);
    EXPECT_EQ(Packet(1).Status(n - 1), psFailed);
    EXPECT_EQ(Cell(Packet(1), n - 1, "TEXT"), "(412) Not enough money.");
    // The journal is removed once it has been replayed, and the user gets a single warning about
    // it.
    EXPECT_FALSE(QFile::exists(dialog->Model().RunJournalFileName()));
    ASSERT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Warning);
    EXPECT_TRUE(dialog->Action("acAdd")->isEnabled());
    EXPECT_TRUE(dialog->Action("acEnterWholePacket")->isEnabled());
}

TEST_F(PacketDialog, ClosedBeforeItsFileIsWholeItLeavesTheFileAsItWas) {
    WriteOrders(3000);
    const QString file = ModelFile();
    const QByteArray before = ReadFileBytes(file);
    ASSERT_FALSE(before.isEmpty());
    struct TCase {
        const char* When;
        bool FirstRecordsIn;
    };
    // The dialog is closed either before any record is shown or right after the first records are
    // in. In both cases the file must be left byte for byte as it was.
    for (const TCase& c : {TCase{"before the file is read", false}, TCase{"after its first records are in", true}}) {
        SCOPED_TRACE(c.When);
        dialog = std::make_unique<TdlgPacket>([](const QString&) { return true; }, window.get());
        dialog->show();
        // A step at a time: the dialog goes as soon as the first records are shown.
        for (QDeadlineTimer deadline(10000); c.FirstRecordsIn && dialog->Grid(1)->model()->rowCount() == 0;) {
            ASSERT_FALSE(deadline.hasExpired());
            QCoreApplication::processEvents();
        }
        // Checked right before closing, so the close really happens in the middle of the load.
        ASSERT_TRUE(dialog->Model().Loading());
        dialog.reset();
        EXPECT_TRUE(TPacketModel::WaitForSavesOfGone());
        EXPECT_EQ(ReadFileBytes(file), before);
    }
    // Opened again, it shows every line.
    Open();
    // The reads that were cut off changed nothing, so the next open gets all 3000 lines.
    EXPECT_EQ(dialog->Grid(1)->model()->rowCount(), 3000);
}

TEST_F(PacketDialog, ADamagedFileIsKeptAsideAndTheUserToldAsTheDialogOpens) {
    const QString file = ModelFile();
    QDir().mkpath(QFileInfo(file).path());
    // JSON that stops partway, so it cannot be parsed.
    const QByteArray damaged = R"({"DialogParams": [{"Name": "ORDER", "ParamSet": [{"SECCODE": "PL)";
    WriteFileBytes(file, damaged);
    Open();
    EXPECT_EQ(dialog->Grid(1)->model()->rowCount(), 0);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    // The damaged file is moved away from the packet file's name, and exactly one file starting
    // with "packet" is left in the folder, holding the damaged bytes.
    EXPECT_FALSE(QFile::exists(file)) << "moved aside";
    const QStringList kept = QDir(QFileInfo(file).path()).entryList({"packet*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_EQ(ReadFileBytes(QFileInfo(file).path() + "/" + kept[0]), damaged);
}
