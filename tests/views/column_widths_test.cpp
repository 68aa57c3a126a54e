// Column widths over real tables in each interface language: the catalogue's widths are
// minimums, widened so that captions, statuses, sides and codes show whole; a width the user set
// is kept as it is.

#include "core/translator.h"
#include "net/profile.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/grid/grid_column_widths.h"
#include "views/grid/grid_header.h"
#include "views/grid/grid_view.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_wnd_item.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMainWindow>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace {

class ColumnWidths : public TLogonTest {
protected:
    void TearDown() override {
        if (Translator) Translator->Languages().SetIndex(0);
        TLogonTest::TearDown();
    }

    // Whether a field shows texts that must never be cut: names of an enumeration, or a code.
    static bool ShowsWholeTexts(const TTrdField& f) {
        const bool code = f.TypeName == "CHAR" && f.Size >= 2 && f.Size <= 12 && f.LookupTable.isEmpty();
        return !f.EnumType.isEmpty() || code;
    }

    // Every visible column of the grid shows its caption on at most two lines with no word cut,
    // and every value of an enumeration or code column whole.
    static void ExpectNothingCut(const TRavoGridView& grid, const std::string& where) {
        TRavoGridHeader* header = grid.Header();
        const QFontMetrics captions = header->fontMetrics();
        const QFontMetrics cells(grid.font());
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const TTrdField& field = *grid.Column(c).Field;
            const std::string name = where + " " + field.Name.toStdString();
            // The room the header leaves the title once the column is sorted.
            const int left = header->sectionViewportPosition(c);
            const QRect button = header->FilterButtonRect(c);
            const int right = button.isEmpty() ? left + header->sectionSize(c) - 2 : button.left() - 2;
            const int room = right - (left + 12);
            const QString title = grid.Column(c).Title;
            for (const QString& word : title.split(' ', Qt::SkipEmptyParts))
                EXPECT_LE(captions.horizontalAdvance(word), room) << name << ": \"" << word.toStdString() << "\"";
            const QRect wrapped =
                captions.boundingRect(QRect(0, 0, room, 1000), int(Qt::TextWordWrap | Qt::AlignLeft), title);
            EXPECT_LE(wrapped.height(), 2 * captions.lineSpacing()) << name << " " << title.toStdString();

            if (!ShowsWholeTexts(field)) continue;
            const int icon = field.Has(foOrderStatus) ? 18 : 0;
            for (int row = 0; row < std::min(grid.model()->rowCount(), 300); ++row) {
                const QString text = grid.model()->index(row, c).data().toString();
                EXPECT_LE(cells.horizontalAdvance(text) + 6 + icon, grid.columnWidth(c))
                    << name << ": \"" << text.toStdString() << "\"";
            }
        }
    }
};

}  // namespace

TEST_F(ColumnWidths, CaptionsStatusesSidesAndCodesShowWholeInEachLanguage) {
    const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    for (const char* language : {"English", "Russian", "Ukrainian"}) {
        SCOPED_TRACE(language);
        Profile->SetLanguage(QString::fromLatin1(language));
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
        // Orders of both sides, so that the statuses and sides have rows to show.
        EnterOrder(*server, "TRADER1", 'B', 1000000, 3);
        EnterOrder(*server, "TRADER1", 'S', 1500000, 2);
        Settle();
        {
            QMainWindow window;
            auto* pager = new TRavoMdiPager(&window);
            window.setCentralWidget(pager);
            window.resize(1000, 700);
            window.show();
            TSheetList list;
            TSheets sheets(list);
            list.Add(QString(), "A", true, -1);
            sheets.Attach(pager, nullptr);
            sheets.Show();
            for (const char* code : {"ORDERS", "SECS", "TRDACC", "ALLTRADES", "BOARDS"}) {
                TTableWindow* w = sheets.OpenWindow(QString::fromLatin1(code), nullptr);
                ASSERT_NE(w, nullptr) << code;
                ASSERT_TRUE(w->Table()->WaitForRead()) << code;
                QCoreApplication::processEvents();
                TRavoGridView* grid = TSheets::GridOf(w);
                ASSERT_NE(grid, nullptr);
                EXPECT_GT(grid->model()->rowCount(), 0) << code;
                ExpectNothingCut(*grid, std::string(language) + " " + code);
                if (std::string(language) != "English" && std::string(code) == "ORDERS") {
                    const int status = grid->ColumnIndexByName("STATUS");
                    ASSERT_GE(status, 0);
                    EXPECT_TRUE(grid->Column(status).Title.contains(cyrillic))
                        << "the table speaks the language: " << grid->Column(status).Title.toStdString();
                    EXPECT_TRUE(grid->model()->index(0, status).data().toString().contains(cyrillic));
                }
            }
        }
        LogOff();
    }
}

TEST_F(ColumnWidths, AWidthTheUserSetIsKeptAndTheDeclaredOneIsAMinimum) {
    ASSERT_TRUE(LogOn());
    std::unique_ptr<TTrdTable> table = TrdTablesBroker->MakeTable("ORDERS", nullptr);
    ASSERT_NE(table, nullptr);
    TTrdField* status = table->Fields().FieldByName("STATUS");
    TTrdField* side = table->Fields().FieldByName("BUYSELL");
    TTrdField* price = table->Fields().FieldByName("PRICE");
    ASSERT_TRUE(status && side && price);
    status->Width = 20;  // narrowed by the user and kept by the layout
    TRavoGridView grid;
    grid.resize(800, 400);
    grid.BindTable(table.get());
    const double scale = grid.WidthScale();
    EXPECT_EQ(grid.columnWidth(grid.ColumnIndexByName("STATUS")), std::lround(20 * scale));
    EXPECT_EQ(status->Width, 20) << "widening a column changes nothing the layout keeps";
    const int sideColumn = grid.ColumnIndexByName("BUYSELL");
    EXPECT_GE(grid.columnWidth(sideColumn), std::lround(side->DeclaredWidth * scale));
    EXPECT_GE(grid.columnWidth(sideColumn), NeededColumnWidth(grid, *side, grid.Filters().FindByColumn(sideColumn)));
    EXPECT_EQ(side->Width, side->DeclaredWidth);
    // A column wide enough already keeps the catalogue's width.
    EXPECT_EQ(grid.columnWidth(grid.ColumnIndexByName("PRICE")), std::lround(price->Width * scale));

    // A caption of several words takes two lines at most, and never breaks a word.
    const QFontMetrics metrics(grid.font());
    const QString caption = QStringLiteral("Value plus accrued interest");
    const int width = CaptionWidth(metrics, caption, 2);
    EXPECT_LT(width, metrics.horizontalAdvance(caption));
    EXPECT_GE(width, metrics.horizontalAdvance(QStringLiteral("interest")));
    EXPECT_LE(metrics.boundingRect(QRect(0, 0, width, 1000), int(Qt::TextWordWrap), caption).height(),
              2 * metrics.lineSpacing());
    EXPECT_GT(metrics.boundingRect(QRect(0, 0, width - 1, 1000), int(Qt::TextWordWrap), caption).height(),
              2 * metrics.lineSpacing())
        << "the least such width";
    EXPECT_EQ(CaptionWidth(metrics, QStringLiteral("Account"), 2),
              metrics.horizontalAdvance(QStringLiteral("Account")));
}
