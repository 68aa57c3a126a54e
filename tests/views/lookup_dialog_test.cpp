// The lookup list, the lookup combo and the grid's value filters over a cache filled by a real
// log-on.

#include "views/lookups/lookup_dialog.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "ravosim/exchange.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/controls/lookup_combo.h"
#include "views/lookups/column_filter.h"
#include "views/sheets/table_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

// Sends the press and then the release through QApplication::sendEvent, which delivers each one
// synchronously, so the widget has handled both before Key returns; `text` is the character the
// key would type, and keys that only navigate leave it empty.
void Key(QWidget& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&w, &release);
}

// Each character becomes one press-and-release pair: the key code is the uppercased character's
// code and the text is the character as given. For example, "pl" sends Key_P with text "p", then
// Key_L with text "l", which is how a keyboard reports lower-case letters.
void Type(QWidget& w, const QString& text) {
    for (QChar c : text) Key(w, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// Runs `act` on the lookup list once it is up; a list `act` leaves open is cancelled.
void OnDialog(std::function<void(TdlgLookup&)> act) {
    // The timer has no parent and polls every 10 ms. The call that opens the list runs after
    // OnDialog returns and keeps the modal list up in its own event loop, so the action can only
    // run from ticks delivered inside that loop. OnDialog must therefore come before each call
    // that opens a list.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<TdlgLookup*>(QApplication::activeModalWidget());
        // Ticks that fire before the list is up, or while some other kind of modal widget is
        // active, do nothing, and polling goes on.
        if (!dialog) return;
        // The timer is stopped and scheduled for deletion before `act` runs, so one OnDialog call
        // runs its action at most once; deleteLater frees the parentless timer when control is
        // back in an event loop.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
        // Closing a list that `act` left open lets the open call return, so the test cannot hang
        // on the modal loop; such a list counts as cancelled.
        if (dialog->isVisible()) dialog->reject();
    });
    timer->start();
}

// Reads the display text of the grid's model at a row and column, so after a header sort it sees
// the rows in the order shown.
QString CellText(TdlgLookup& d, int row, int column) { return d.Grid()->model()->index(row, column).data().toString(); }

// A linear scan over the shown rows: it returns the first row whose cell equals `text` exactly, or
// -1 when none does.
int RowOf(TdlgLookup& d, int column, const QString& text) {
    for (int r = 0; r < d.Grid()->model()->rowCount(); ++r)
        if (CellText(d, r, column) == text) return r;
    return -1;
}

class LookupDialog : public TTablesTest {
protected:
    // Messages gathered while the fixture logs on and settles are cleared, so later checks that
    // expect no messages, and the texts printed on failure, cover only the test's own steps.
    void SetUp() override {
        TTablesTest::SetUp();
        Settle();
        messages.Messages.clear();
        ASSERT_TRUE(LookupManager);
    }
    // Returns null when the manager cannot create the "Securities" lookup, and opens the lookup
    // only when it exists; callers still check IsOpen because the open itself can fail.
    std::unique_ptr<TDBLookup> Securities() {
        auto lookup = LookupManager->CreateLookup<TDBLookup>("Securities");
        if (lookup) lookup->Open();
        return lookup;
    }
};

TEST_F(LookupDialog, TypeAheadLocatesAndEnterChoosesTheRowShown) {
    auto lookup = Securities();
    ASSERT_TRUE(lookup && lookup->IsOpen()) << messages.Texts().join('\n').toStdString();
    QString located, next, top;
    OnDialog([&](TdlgLookup& d) {
        // The title starts with the lookup's record count followed by " - ".
        EXPECT_TRUE(d.windowTitle().startsWith(QString::number(lookup->RecordCount()) + " - "));
        EXPECT_TRUE(d.SearchEdit()->isVisible());
        EXPECT_FALSE(d.CheckAllBox()->isVisible());
        EXPECT_GE(d.width(), 160);
        EXPECT_GE(d.height(), 133);
        // Typing "pl" into the search box moves the current row to a code starting with "PL"; the
        // upper case of the result shows the match ignores case.
        Type(*d.SearchEdit(), "pl");
        ASSERT_GE(d.CurrentRow(), 0);
        located = CellText(d, d.CurrentRow(), 1);  // SECCODE
        EXPECT_TRUE(located.startsWith("PL")) << located.toStdString();
        EXPECT_TRUE(d.SelectButton()->isEnabled());
        // The arrows move the rows while the caret stays in the search box.
        Key(*d.SearchEdit(), Qt::Key_Down);
        next = CellText(d, d.CurrentRow(), 1);
        // Return chooses the row current after the Down arrow, so the lookup ends on `next` rather
        // than `located`.
        Key(*d.SearchEdit(), Qt::Key_Return, Qt::NoModifier, "\r");
    });
    ASSERT_TRUE(ExecuteLookupDialog(*lookup, nullptr));
    // Choosing a row sets the key, the caption and the typed text to the same code.
    EXPECT_EQ(lookup->KeyValue(), next);
    EXPECT_EQ(lookup->CaptionValue(), next);
    EXPECT_EQ(lookup->TypedText(), next);

    // Esc leaves the lookup on the row it stood on, whatever was typed meanwhile.
    OnDialog([&](TdlgLookup& d) {
        EXPECT_EQ(d.SearchEdit()->text(), "br");
        EXPECT_TRUE(CellText(d, d.CurrentRow(), 1).startsWith("BR"));
        Key(*d.SearchEdit(), Qt::Key_Escape);
    });
    // The third argument is the text the search box opens with. The list locates it ("BR…") while
    // open, but Escape makes the call return false and leaves the earlier choice in place.
    EXPECT_FALSE(ExecuteLookupDialog(*lookup, nullptr, "br"));
    EXPECT_EQ(lookup->KeyValue(), next);
    EXPECT_EQ(lookup->CaptionValue(), next);

    // A header click orders the rows by that column; the current row stays current.
    OnDialog([&](TdlgLookup& d) {
        // The list reopens on the row of the lookup's current key, `next`, which Escape left
        // unchanged.
        const int row = d.CurrentRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(CellText(d, row, 1), next);                                // opens on the row of its key
        EXPECT_FALSE(d.Grid()->horizontalHeader()->isSortIndicatorShown());  // read unsorted
        // The first click on a header sorts by that column in ascending order, and the second
        // reverses it; the check below compares the shown codes with a descending std::sort of
        // themselves.
        emit d.Grid()->horizontalHeader()->sectionClicked(1);
        emit d.Grid()->horizontalHeader()->sectionClicked(1);  // descending
        QStringList codes;
        for (int r = 0; r < d.Grid()->model()->rowCount(); ++r) codes << CellText(d, r, 1);
        QStringList sorted = codes;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        EXPECT_EQ(codes, sorted);
        EXPECT_EQ(d.Grid()->horizontalHeader()->sortIndicatorSection(), 1);
        EXPECT_EQ(d.Grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_EQ(CellText(d, d.CurrentRow(), 1), next);
        // A double click chooses.
        top = CellText(d, 0, 1);
        // A double click on row 0 chooses it; after the descending sort that row holds the
        // greatest code.
        emit d.Grid()->doubleClicked(d.Grid()->model()->index(0, 1));
    });
    ASSERT_TRUE(ExecuteLookupDialog(*lookup, nullptr));
    EXPECT_EQ(lookup->KeyValue(), top);
    // The header sort is carried into the query the lookup reopens with, so the chosen order
    // survives the dialog closing.
    EXPECT_TRUE(lookup->OpenedSQL().endsWith("ORDER BY SECCODE DESC")) << lookup->OpenedSQL().toStdString();
}

TEST_F(LookupDialog, FilterChecksApplyOnOkAndEscPutsThemBack) {
    auto filter = LookupManager->CreateLookup<TDBFilter>("SetSecs");
    ASSERT_TRUE(filter && filter->IsOpen()) << messages.Texts().join('\n').toStdString();
    // Starts the filter with one value checked, so the list opens with some rows checked and
    // others not.
    filter->SetSelection({"PLAG"});
    OnDialog([&](TdlgLookup& d) {
        EXPECT_TRUE(d.MultipleChoice());
        EXPECT_FALSE(d.SearchEdit()->isVisible());
        EXPECT_TRUE(d.CheckAllBox()->isVisible());
        // One checked value among many puts the check-all box in the partial state.
        EXPECT_EQ(d.CheckAllBox()->checkState(), Qt::PartiallyChecked);
        // The checked value comes first.
        EXPECT_EQ(CellText(d, 0, 0), "PLAG");
        EXPECT_EQ(d.Grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        const int brst = RowOf(d, 0, "BRST");
        ASSERT_GT(brst, 0);
        d.Grid()->setCurrentIndex(d.Grid()->model()->index(brst, 0));
        // Space toggles the check of the current row; with PLAG already checked, the count in the
        // check-all box's text becomes 2.
        Key(*d.Grid(), Qt::Key_Space, Qt::NoModifier, " ");
        EXPECT_TRUE(d.CheckAllBox()->text().endsWith(": 2")) << d.CheckAllBox()->text().toStdString();
        // Return applies the checks as OK, so the filter's selection becomes both codes.
        Key(*d.Grid(), Qt::Key_Return, Qt::NoModifier, "\r");
    });
    ASSERT_TRUE(ExecuteLookupDialog(*filter, nullptr));
    EXPECT_EQ(filter->SelectedText(), (QStringList{"BRST", "PLAG"}));

    OnDialog([&](TdlgLookup& d) {
        // Each click on the check-all box changes the filter's CheckState at once, while the list
        // is still open (1 after the first click, 0 after the second). The Escape that follows
        // must put the earlier selection back.
        d.CheckAllBox()->click();
        EXPECT_EQ(filter->CheckState(), 1);
        d.CheckAllBox()->click();
        EXPECT_EQ(filter->CheckState(), 0);
        Key(*d.Grid(), Qt::Key_Escape);
    });
    EXPECT_FALSE(ExecuteLookupDialog(*filter, nullptr));
    EXPECT_EQ(filter->SelectedText(), (QStringList{"BRST", "PLAG"}));

    // The button that turns the filter off unchecks everything and closes with OK.
    OnDialog([&](TdlgLookup& d) { d.ClearFilterButton()->click(); });
    EXPECT_TRUE(ExecuteLookupDialog(*filter, nullptr));
    EXPECT_EQ(filter->CheckedCount(), 0);
}

// LookupDialogPlace works on rectangles alone. The list goes below the anchor with left edges
// aligned, above it when the bottom has no room, and shifts to line up right edges or to stay
// inside the area. For example, an anchor at y 700 with height 21 puts a 200-high list at 700 -
// 200 = 500, and an anchor ending at x 850 + 145 = 995 puts a 300-wide list at 995 - 300 = 695.
TEST(LookupDialogPlace, StaysInsideTheArea) {
    const QRect area(0, 0, 1000, 800);
    const QSize size(300, 200);
    struct Case {
        const char* what;
        QRect anchor;
        QPoint at;
    } cases[] = {
        {"below, left edges aligned", QRect(100, 100, 145, 21), QPoint(100, 121)},
        {"above when there is no room below", QRect(100, 700, 145, 21), QPoint(100, 500)},
        {"right edges aligned at the right side", QRect(850, 100, 145, 21), QPoint(695, 121)},
        {"both at the bottom right corner", QRect(850, 770, 145, 21), QPoint(695, 570)},
        {"pulled in when the anchor hangs off the left", QRect(-50, 100, 145, 21), QPoint(0, 121)},
    };
    for (const Case& c : cases) EXPECT_EQ(LookupDialogPlace(size, c.anchor, area).topLeft(), c.at) << c.what;
    // An area smaller than the list: its top left corner wins.
    EXPECT_EQ(LookupDialogPlace(size, QRect(10, 10, 20, 20), QRect(0, 0, 200, 100)).topLeft(), QPoint(0, 0));
}

TEST_F(LookupDialog, OpensAboveAnAnchorAtTheScreensBottom) {
    auto lookup = Securities();
    ASSERT_TRUE(lookup && lookup->IsOpen());
    QWidget host;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The host sits 40 pixels above the bottom of the available screen area, too close for the
    // list to open below it.
    host.setGeometry(screen.right() - 200, screen.bottom() - 40, 150, 30);
    host.show();
    QRect placed;
    OnDialog([&](TdlgLookup& d) { placed = d.frameGeometry(); });
    ExecuteLookupDialog(*lookup, &host);
    ASSERT_TRUE(placed.isValid());
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                         << placed.height();
    // The list's bottom edge is no lower than the host's top edge in global coordinates, so it
    // opened above the host.
    EXPECT_LE(placed.bottom(), host.mapToGlobal(QPoint(0, 0)).y());
}

TEST_F(LookupDialog, ComboCompletesAndTellsEachChangeOnce) {
    auto lookup = Securities();
    ASSERT_TRUE(lookup && lookup->IsOpen());
    TRavoLookupCombo combo;
    combo.SetLookup(lookup.get());
    int told = 0;
    QStringList keys;
    // Each LookupChanged records the key value the lookup holds at that moment; `told` counts the
    // signals.
    QObject::connect(&combo, &TRavoLookupCombo::LookupChanged, [&] {
        ++told;
        keys << lookup->KeyValue();
    });
    combo.show();
    combo.setFocus();

    // Each key typed: the signal comes exactly when the key value moved.
    int changes = 0;
    QString last = lookup->KeyValue();
    for (QChar c : QString("brst")) {
        // Characters are typed one at a time, and a change is counted only when the key value
        // moved. The number of signals must match that count exactly, with no extra signal for
        // keys that locate the same row.
        Type(combo, QString(c));
        if (lookup->KeyValue() != last) ++changes;
        last = lookup->KeyValue();
    }
    EXPECT_EQ(told, changes);
    EXPECT_GE(told, 1);
    EXPECT_TRUE(combo.text().startsWith("BRST")) << combo.text().toStdString();
    EXPECT_TRUE(lookup->KeyValue().startsWith("BRST"));
    // A strict lookup refuses a key no row has: the text stays, and the key value is gone.
    const int toldBefore = told;
    // "~" matches no row: the combo keeps the typed text, the key value is emptied, and that one
    // change is signalled once.
    Type(combo, "~");
    EXPECT_EQ(combo.text(), lookup->TypedText());
    EXPECT_TRUE(lookup->KeyValue().isEmpty());
    EXPECT_EQ(told, toldBefore + 1);

    // Setting a key from outside says nothing.
    told = 0;
    // A key set by code updates the text and the lookup but sends no LookupChanged; only user
    // edits signal.
    combo.SetKeyValue("PLAG");
    EXPECT_EQ(told, 0);
    EXPECT_EQ(combo.text(), "PLAG");
    EXPECT_EQ(lookup->KeyValue(), "PLAG");

    // Pasting a code over the whole text locates it.
    QGuiApplication::clipboard()->setText("KRPE");
    // The whole text is selected, so Ctrl+V replaces it with the clipboard code, which is located
    // as if typed.
    combo.selectAll();
    Key(combo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lookup->KeyValue(), "KRPE");
    EXPECT_EQ(told, 1);

    // F4 opens the list under the combo; a row chosen there shows and is told once.
    QString chosen;
    OnDialog([&](TdlgLookup& d) {
        const int plag = RowOf(d, 1, "PLAG");
        ASSERT_GE(plag, 0);
        d.Grid()->setCurrentIndex(d.Grid()->model()->index(plag, 1));
        chosen = CellText(d, plag, 1);
        d.SelectButton()->click();
    });
    // F4 opens the list modally and Key returns only after it closes. That is why OnDialog was
    // armed before the key was sent.
    Key(combo, Qt::Key_F4);
    EXPECT_EQ(chosen, "PLAG");
    EXPECT_EQ(lookup->KeyValue(), "PLAG");
    EXPECT_EQ(combo.text(), "PLAG");
    EXPECT_EQ(told, 2);
    // Choosing the same row again changes nothing.
    OnDialog([&](TdlgLookup& d) { d.SelectButton()->click(); });
    // Alt+Down opens the same list. Selecting the row that is already the key sends no signal, so
    // `told` stays at 2.
    Key(combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(told, 2);

    // With its lookup detached, the combo still takes typing but sends no further LookupChanged.
    combo.SetLookup(nullptr);
    Type(combo, "x");
    EXPECT_EQ(told, 2);
}

class ColumnFilter : public LookupDialog {
protected:
    // A buy far below the market, so it rests.
    int64_t Enter(const char* security, int64_t price) {
        ravo::sim::OrderEntry order;
        order.firm = "FIRM01";
        order.user = "TRADER1";
        order.account = "T010001";
        order.board = "EQBR";
        order.security = security;
        order.side = 'B';
        order.price = price;
        order.quantity = 7;
        // Returns the exchange's result for the entry; callers treat a value above zero as an
        // accepted order.
        return server->exchange().enterOrder(order);
    }
    // Records are numbered from 1 here. Walking them moves the table's current record, which is
    // left on the last one.
    QStringList Codes(TTrdTable& table) {
        QStringList codes;
        for (int r = 1; r <= table.GetRecordCount(); ++r) {
            table.SetRecNo(r);
            codes << table.GetString("SECCODE");
        }
        return codes;
    }
};

TEST_F(ColumnFilter, ChosenSecuritiesNarrowTheOrders) {
    ASSERT_GT(Enter("PLAG", 10005), 0);
    ASSERT_GT(Enter("BRST", 100000), 0);
    Settle();
    // The window is given a table the broker made for ORDERS; the test reads the window's table
    // after its first read completes.
    TTableWindow window("W1", "ORDERS", TrdTablesBroker->MakeTable("ORDERS", nullptr));
    TTrdTable& table = *window.Table();
    ASSERT_TRUE(table.WaitForRead());
    ASSERT_TRUE(Codes(table).contains("PLAG"));
    ASSERT_TRUE(Codes(table).contains("BRST"));
    TTrdField* field = table.Fields().FieldByName("SECCODE");
    ASSERT_TRUE(field && field->Filter());
    // ChooseColumnFilter takes the column as a position among the table's fields, so the field's
    // index is looked up once and used for both choices.
    const int index = table.Fields().IndexOf(field);

    OnDialog([&](TdlgLookup& d) {
        const int brst = RowOf(d, 0, "BRST");
        ASSERT_GE(brst, 0);
        d.Grid()->setCurrentIndex(d.Grid()->model()->index(brst, 0));
        Key(*d.Grid(), Qt::Key_Space, Qt::NoModifier, " ");
        d.SelectButton()->click();
    });
    // Opens the value list for that column and returns true when it is closed with OK; the texts
    // of any messages are printed if it fails.
    ASSERT_TRUE(ChooseColumnFilter(&window, index, nullptr)) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(field->Filter()->Values, QStringList{"BRST"});
    // The new filter values take effect only when the table is re-read.
    table.Refresh(false);
    ASSERT_TRUE(table.WaitForRead());
    QStringList codes = Codes(table);
    // Duplicates are dropped because several orders may share a code; what matters is that only
    // BRST is left.
    codes.removeDuplicates();
    EXPECT_EQ(codes, QStringList{"BRST"});

    // Cancelled: the filter stays as it was.
    OnDialog([&](TdlgLookup& d) {
        // On reopening, the applied value is checked and shown first.
        EXPECT_EQ(d.Grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        d.CheckAllBox()->click();
        Key(*d.Grid(), Qt::Key_Escape);
    });
    // The check-all click changed the checks in the list, but Escape makes the call return false
    // and leaves the field's filter values as applied.
    EXPECT_FALSE(ChooseColumnFilter(&window, index, nullptr));
    EXPECT_EQ(field->Filter()->Values, QStringList{"BRST"});
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(ColumnFilter, AValueWithAQuoteIsBound) {
    // The code with an apostrophe is written into the cached securities through the parameter :P1,
    // not spliced into the SQL text.
    Exec("INSERT INTO " + CacheAlias("SECURITIES", "DESCRIPTIONS") + " (SECCODE) VALUES (:P1)", {QVariant("O'NEIL")});
    TTableWindow window("W1", "ORDERS", TrdTablesBroker->MakeTable("ORDERS", nullptr));
    TTrdTable& table = *window.Table();
    ASSERT_TRUE(table.WaitForRead());
    TTrdField* field = table.Fields().FieldByName("SECCODE");
    ASSERT_TRUE(field && field->Filter());
    // The filter is set directly, so the list opens with that value checked and first, and OK
    // keeps it.
    field->Filter()->Values = {"O'NEIL"};
    OnDialog([&](TdlgLookup& d) {
        EXPECT_EQ(CellText(d, 0, 0), "O'NEIL");
        EXPECT_EQ(d.Grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        d.SelectButton()->click();
    });
    ASSERT_TRUE(ChooseColumnFilter(&window, table.Fields().IndexOf(field), nullptr))
        << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(field->Filter()->Values, QStringList{"O'NEIL"});
    table.Refresh(false);
    EXPECT_TRUE(table.WaitForRead());
    // The re-read succeeds with no rows, since no order with that code exists, and raises no
    // messages.
    EXPECT_EQ(table.GetRecordCount(), 0);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

}  // namespace
