// The main window's table tools over a window of orders: Find and typing in the grid open the
// search, "Column Filter..." opens the typed filter of a price column, "Clear Filters" turns it
// off, and "Columns..." and "Properties..." change the window's columns and header.

#include "cache/cache_data.h"
#include "sheets_window_fixture.h"
#include "support/modal_answer.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/controls/number_edit.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"
#include "views/lookups/column_filter.h"
#include "views/search/search_dialog.h"
#include "views/search/search_model.h"
#include "views/sheets/table_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Orders are rewritten before each test so the grid holds exactly 14 known rows.
class TableTools : public TSheetsWindowTest {
protected:
    void SetUp() override {
        TSheetsWindowTest::SetUp();
        Settle();
        const QString orders = CacheAlias("ORDERS", "");
        ASSERT_FALSE(orders.isEmpty());
        Exec("DELETE FROM " + orders);
        // Quantities 1 100, 5, 110, 2 100, 1 100, ...; every price twice.
        const int quantities[] = {1100, 5, 110, 2100, 1100, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        // Order n gets price 30000 + n % 7, so n = 1…14 gives 30001…30006, 30000 twice over, and
        // VER equal to n. Rows 1 and 8, for example, both hold 30001.
        for (int n = 1; n <= 14; ++n)
            Exec("UPDATE OR INSERT INTO " + orders +
                     " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                     "VALUES (:P1, 'O', 'PLAG', 'EQBR', 'B', :P2, :P3, 'TRADER2', :P1) MATCHING (ORDERNO)",
                 {n, 30000 + n % 7, quantities[n - 1]});
        CacheData->NoteCleared(orders);
        SetUpSheets({"A"});
        // "Column Filter..." is routed to ChooseColumnFilter with no parent; its modal is answered
        // through AnswerNextModal by the test.
        sheets->FilterHandler = [](TTableWindow* w, int field) { return ChooseColumnFilter(w, field, nullptr); };
        A("Orders")->trigger();
        orderWindow = sheets->ActiveWindow();
        ASSERT_NE(orderWindow, nullptr);
        table = orderWindow->Table();
        // The wait lasts until all 14 written orders have been read, so row indexes below match
        // the quantities array.
        ASSERT_TRUE(WaitUntil([&] { return table->Active() && !table->Reading() && table->GetRecordCount() == 14; }));
        grid = TSheets::GridOf(orderWindow);
        ASSERT_NE(grid, nullptr);
        QApplication::processEvents();
    }
    // Search windows are top-level and would otherwise outlive the test.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TdlgSearch*>(w)) delete w;
        TSheetsWindowTest::TearDown();
    }
    int Column(const char* name) const { return grid->ColumnIndexByName(QString::fromLatin1(name)); }
    void Focus(int row, const char* column) {
        grid->FocusCell(row, Column(column));
        QApplication::processEvents();
    }
    // Null once the search has closed, which is how the Escape step is checked.
    static TdlgSearch* SearchWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TdlgSearch*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    QString Cell(int row, const char* column) const {
        return grid->GridModel()->data(grid->GridModel()->index(row, Column(column)), Qt::DisplayRole).toString();
    }

    TTableWindow* orderWindow = nullptr;
    TTrdTable* table = nullptr;
    TRavoGridView* grid = nullptr;
};

}  // namespace

TEST_F(TableTools, FindSearchesTheSelectedColumnAndTypingInTheGridStartsIt) {
    // Row 1 holds quantity 5; the search takes the focused column.
    Focus(1, "QUANTITY");
    A("TableFind")->trigger();
    TdlgSearch* search = SearchWindow();
    ASSERT_NE(search, nullptr);
    auto* edit = search->findChild<QLineEdit*>(QStringLiteral("edSearch"));
    auto* next = search->findChild<QPushButton*>(QStringLiteral("FindNext"));
    ASSERT_TRUE(edit && next);
    EXPECT_TRUE(search->findChild<QCheckBox*>(QStringLiteral("StartsWith"))->isChecked());
    EXPECT_TRUE(search->windowTitle().contains(table->Fields().FieldByName("QUANTITY")->Caption));

    // A number column is tried again with the text's blanks dropped: "1 100", "110", "1 100", "11".
    QTest::keyClicks(edit, QStringLiteral("1 1"));
    // The search runs after the pause.
    ASSERT_TRUE(WaitUntil([&] { return !search->Model().Searching() && search->Model().Hits().size() == 4; }, 5000));
    // "1 1" starts rows 0 (1 100), 2 (110), 4 (1 100) and, with blanks dropped as "11", row 9
    // (11). 2 100 matches neither. The first hit, row 0, takes the focus.
    EXPECT_EQ(grid->FocusedRow(), 0);
    EXPECT_TRUE(next->isEnabled());
    QTest::keyClick(edit, Qt::Key_Right);
    // Right moves to the next hit, row 2. Two Lefts go back to row 0 and then wrap round to the
    // last hit, row 9.
    EXPECT_EQ(grid->FocusedRow(), 2);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(grid->FocusedRow(), 9) << "Back from the first hit goes to the last";
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([] { return SearchWindow() == nullptr; }));

    // A character typed in the grid opens the search with it, the caret after it.
    grid->setFocus();
    // Focus stays on the QUANTITY column, so the search opens on it.
    QTest::keyClick(grid, Qt::Key_5);
    search = SearchWindow();
    ASSERT_NE(search, nullptr);
    edit = search->findChild<QLineEdit*>(QStringLiteral("edSearch"));
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    EXPECT_EQ(edit->cursorPosition(), 1);
    // Only row 1 (quantity 5) starts with "5", so there is a single hit and Find Next stays
    // disabled.
    ASSERT_TRUE(WaitUntil([&] { return !search->Model().Searching() && search->Model().Hits().size() == 1; }, 5000));
    EXPECT_EQ(grid->FocusedRow(), 1);
    EXPECT_FALSE(search->findChild<QPushButton*>(QStringLiteral("FindNext"))->isEnabled()) << "one hit";
}

TEST_F(TableTools, ColumnFilterOfAPriceOffersBetweenTheCellsValueAndClearFiltersTurnsItOff) {
    Focus(0, "PRICE");
    const QString price = Cell(0, "PRICE");
    bool editorsHidden = false;
    AnswerNextModal(
        [&](QWidget* dialog) {
            // The check runs inside the modal while it is up, so results go through editorsHidden
            // and are tested after trigger returns.
            auto* condition = dialog->findChild<QComboBox*>(QStringLiteral("cbCondition"));
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
            auto* second = dialog->findChild<TRavoNumberEdit*>(QStringLiteral("edNumber2"));
            EXPECT_EQ(condition->findData(opCS), -1) << "no \"contains\" for numbers";
            // The "is null" condition, looked up by its data value, must hide both number editors
            // and still allow OK.
            condition->setCurrentIndex(condition->findData(opEN));
            editorsHidden = !dialog->findChild<TRavoNumberEdit*>(QStringLiteral("edNumber1"))->isVisible() &&
                            !second->isVisible() && ok->isEnabled();
            // Between shows the second editor; the cell's price is expected in it as proposed.
            condition->setCurrentIndex(condition->findData(opBW));
            EXPECT_TRUE(second->isVisible());
            EXPECT_EQ(second->AsFloat(), price.toDouble()) << "the cell's value proposed for both";
            ok->click();
        },
        "TdlgTypedFilter");
    // The trigger returns only after the answered modal has closed, so the filter can be read at
    // once.
    A("FilterColumn")->trigger();
    EXPECT_TRUE(editorsHidden) << "\"is null\" hides the values and allows OK";
    TTrdFieldFilter* filter = table->Fields().FieldByName("PRICE")->Filter();
    ASSERT_EQ(filter->Values.size(), 1);
    EXPECT_TRUE(filter->Values[0].startsWith(QLatin1String("10|"))) << filter->Values[0].toStdString();
    // Between the cell's price and itself keeps the two rows sharing that price, since every price
    // occurs twice.
    ASSERT_TRUE(WaitUntil([&] { return !table->Reading() && table->GetRecordCount() == 2; }));
    EXPECT_TRUE(grid->Filters().FindByColumn(Column("PRICE"))->Active());

    A("FilterClear")->trigger();
    // Clearing empties the filter's values and brings back all 14 rows.
    ASSERT_TRUE(WaitUntil([&] { return !table->Reading() && table->GetRecordCount() == 14; }));
    EXPECT_TRUE(filter->Values.isEmpty());
    EXPECT_FALSE(grid->Filters().FindByColumn(Column("PRICE"))->Active());
}

TEST_F(TableTools, ColumnsAndPropertiesChangeTheWindowOnlyWithAColumnLeftVisible) {
    const QString quantity = table->Fields().FieldByName("QUANTITY")->Title();
    ASSERT_FALSE(grid->isColumnHidden(Column("QUANTITY")));
    // Nothing changed yet leaves OK disabled. DelAll leaves no visible column, which keeps OK and
    // Apply disabled too. UseAll restores every column, and then QUANTITY alone is unchecked,
    // matched by the title in column 1.
    AnswerNextModal(
        [&](QWidget* dialog) {
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
            auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("btnApply"));
            auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("lvFields"));
            EXPECT_FALSE(ok->isEnabled()) << "nothing changed yet";
            dialog->findChild<QPushButton*>(QStringLiteral("DelAll"))->click();
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_FALSE(apply->isEnabled());
            dialog->findChild<QPushButton*>(QStringLiteral("UseAll"))->click();
            QAbstractItemModel* items = list->model();
            for (int row = 0; row < items->rowCount(); ++row)
                if (items->index(row, 1).data().toString() == quantity)
                    items->setData(items->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
            ASSERT_TRUE(apply->isEnabled());
            apply->click();
            // Apply changes the grid while the dialog stays open and disables itself again until
            // the next change. Cancel afterwards does not undo what was applied, as the checks
            // after the trigger show.
            EXPECT_TRUE(grid->isColumnHidden(Column("QUANTITY"))) << "Apply works while the dialog stays";
            EXPECT_FALSE(apply->isEnabled());
            dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        },
        "TdlgBrowseSetup");
    A("EditColumns")->trigger();
    EXPECT_TRUE(grid->isColumnHidden(Column("QUANTITY")));
    EXPECT_FALSE(table->Fields().FieldByName("QUANTITY")->Has(foVisible));

    // "Properties..." answers the same dialog class; with the header switched off and OK, both the
    // window's flag and the grid header follow.
    AnswerNextModal(
        [&](QWidget* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("HeaderShow"))->setChecked(false);
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        },
        "TdlgBrowseSetup");
    A("SetupStyles")->trigger();
    EXPECT_FALSE(orderWindow->HeaderVisible);
    EXPECT_TRUE(grid->horizontalHeader()->isHidden());
}

TEST_F(TableTools, TheToolsAreCommandsOfTheirOwnNotPlaceholders) {
    // The main window answers "not available" for the commands nothing took.
    for (const char* name : {"TableFind", "SetupStyles", "EditColumns", "FilterColumn", "FilterClear", "FilterActive"})
        EXPECT_TRUE(A(name)->property("bound").toBool()) << name;
    EXPECT_TRUE(A("FilterActive")->isCheckable());
}
