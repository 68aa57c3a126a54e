// The desktop after a restart of the terminal: a new main window and a new log-on find the
// sheets, windows, sort, filters, column widths and the main window's own place as the user left
// them; a place saved on a larger screen is brought onto this one.

#include "core/app_folders.h"
#include "core/json.h"
#include "shell/main_window.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/grid/grid_filters.h"
#include "views/grid/grid_view.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_window.h"
#include "views/pager/mdi_wnd_item.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QTest>

#include <map>
#include <memory>

namespace {

// What the user sees of one window.
struct TWindowState {
    // Bounds are the window's normal bounds, kept even while it is maximised or minimised. Widths
    // are the pixels on screen and Units are the field's own widths. The defaulted comparison
    // covers every field, so Widths must be made equal before two states are compared whole.
    QString Code;
    QRect Bounds;
    TMdiWindowState State = TMdiWindowState::Normal;
    bool LeftCaption = false;
    QString Order;
    QStringList Columns;            // in the order shown
    std::map<QString, int> Widths;  // of the visible columns, on screen
    std::map<QString, int> Units;   // the same as the layout keeps them
    std::map<QString, QString> Filters;
    bool operator==(const TWindowState&) const = default;
};

struct TSheetState {
    QString Caption;
    std::vector<TWindowState> Windows;
    // The index of the sheet's active window among its windows.
    int Active = -1;
    bool operator==(const TSheetState&) const = default;
};

// Prints a state in gtest's failure messages. LeftCaption and Units are not printed.
std::ostream& operator<<(std::ostream& out, const TWindowState& w) {
    out << w.Code.toStdString() << " [" << w.Bounds.x() << "," << w.Bounds.y() << " " << w.Bounds.width() << "x"
        << w.Bounds.height() << "] state " << int(w.State) << " order \"" << w.Order.toStdString() << "\" columns "
        << w.Columns.join(",").toStdString() << " widths";
    for (const auto& [name, width] : w.Widths) out << " " << name.toStdString() << "=" << width;
    for (const auto& [name, filter] : w.Filters) out << " filter " << name.toStdString() << "=" << filter.toStdString();
    return out;
}

std::ostream& operator<<(std::ostream& out, const TSheetState& s) {
    out << "sheet " << s.Caption.toStdString() << " active " << s.Active << ":";
    for (const TWindowState& w : s.Windows) out << "\n  " << w;
    return out;
}

class LayoutRestart : public TTablesTest {
protected:
    void TearDown() override {
        // Puts back the application font that the test changes.
        QApplication::setFont(font_);
        TTablesTest::TearDown();
    }

    // Walks the sheets in list order and each sheet's windows in order, so two desktops can be
    // compared entry by entry.
    static std::vector<TSheetState> Desktop(TfrmMain& main) {
        std::vector<TSheetState> out;
        TSheetList& list = main.SheetList();
        for (int i = 0; i < list.Count(); ++i) {
            TSheetItem* sheet = list.At(i);
            TSheetState s;
            s.Caption = sheet->Caption();
            s.Active = sheet->Windows().IndexOf(sheet->Windows().Active());
            for (int k = 0; k < sheet->Windows().Count(); ++k) {
                TTableWindow* window = sheet->Windows().At(k);
                TWindowState w;
                w.Code = window->Code();
                EXPECT_NE(window->WndItem, nullptr) << w.Code.toStdString();
                // A window without its item is reported and left out, which then shows as a
                // difference in count.
                if (!window->WndItem) continue;
                TRavoMdiWindow* mdi = window->WndItem->Window();
                w.Bounds = mdi->NormalBounds();
                w.State = mdi->State();
                w.LeftCaption = mdi->CaptionPosition() == TMdiCaptionPosition::Left;
                w.Order = window->Table()->SortText();
                TRavoGridView* grid = window->WndItem->Grid();
                QHeaderView* header = grid->horizontalHeader();
                for (int v = 0; v < header->count(); ++v) {
                    // Maps the visual position v to the logical column c. Hidden flags and sizes
                    // are looked up by logical index, so Columns comes out in the order shown.
                    const int c = header->logicalIndex(v);
                    if (header->isSectionHidden(c)) continue;
                    const TTrdField* field = grid->Column(c).Field;
                    w.Columns << field->Name;
                    w.Widths[field->Name] = header->sectionSize(c);
                    w.Units[field->Name] = field->Width;
                    if (field->Filter() && !field->Filter()->Values.isEmpty())
                        w.Filters[field->Name] = field->Filter()->Values.join(',');
                }
                s.Windows.push_back(std::move(w));
            }
            out.push_back(std::move(s));
        }
        return out;
    }

    static std::unique_ptr<TBaseParamSet> Book(const char* security) {
        // A parameter set for one order book on board EQBR. The caller owns it, and OpenWindow
        // gets only its raw pointer for the duration of the call.
        auto set = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
        set->SetAsString("SECBOARD", "EQBR");
        set->SetAsString("SECCODE", security);
        return set;
    }

    static void Show(TfrmMain& main) {
        main.show();
        // Waits until the window is exposed, so its geometry is real.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    // Lets the windows settle after the main window changed its place or state.
    void Idle() { Run(200); }

    // A user's day: two sheets, windows moved, sized, maximised, collapsed and with the caption
    // at the left; a sort, a filter, a wider and a moved column; the main window maximised.
    void ArrangeDesktop(TfrmMain& main, const QRect& normal) {
        // The normal geometry is set before the window is maximised at the end, so it is kept as
        // the place to restore. The test checks it after the restart.
        main.setGeometry(normal);
        Idle();
        main.BeginWork();
        // The desktop can only be arranged once work has begun.
        ASSERT_TRUE(main.Working());
        TSheets& sheets = main.Sheets();
        main.SheetList().At(0)->SetCaption("Market");
        TTableWindow* orders = sheets.OpenWindow("ORDERS", nullptr);
        TTableWindow* secs = sheets.OpenWindow("SECS", nullptr);
        TTableWindow* book = sheets.OpenWindow("ORDERBOOK", Book("PLAG").get());
        ASSERT_TRUE(orders && secs && book);
        // The orders must be read before their grid's columns are changed.
        ASSERT_TRUE(orders->Table()->WaitForRead());
        orders->WndItem->Window()->SetBounds(QRect(8, 16, 480, 240));
        book->WndItem->Window()->SetBounds(QRect(312, 160, 320, 296));
        sheets.SetCaptionLeft(book, true);
        secs->WndItem->Window()->Maximize();

        TRavoGridView* grid = orders->WndItem->Grid();
        TTrdTable& table = *orders->Table();
        const int status = grid->ColumnIndexByName("STATUS");
        const int price = grid->ColumnIndexByName("PRICE");
        ASSERT_TRUE(status >= 0 && price >= 0);
        table.Fields().FieldByName("STATUS")->Filter()->Values = QStringList{"O", "M"};
        grid->SetPopupColumn(price);
        grid->SetPopupSort(2);  // descending: the table reads again, with the filter
        ASSERT_TRUE(table.WaitForRead());
        QHeaderView* header = grid->horizontalHeader();
        // PRICE becomes 37 pixels wider, and QUANTITY moves to visual position 5.
        header->resizeSection(price, header->sectionSize(price) + 37);
        header->moveSection(header->visualIndex(grid->ColumnIndexByName("QUANTITY")), 5);
        // Makes orders the active window of "Market".
        sheets.ActivateWindow(orders, true);

        TSheetItem* firm = sheets.NewSheet("Firm", 2);
        ASSERT_NE(firm, nullptr);
        TTableWindow* trades = sheets.OpenWindow("ALLTRADES", nullptr);
        TTableWindow* accounts = sheets.OpenWindow("TRDACC", nullptr);
        ASSERT_TRUE(trades && accounts);
        trades->WndItem->Window()->SetBounds(QRect(24, 32, 560, 320));
        trades->WndItem->Window()->Minimize();
        accounts->WndItem->Window()->SetBounds(QRect(200, 120, 416, 400));
        sheets.ActivateWindow(trades, true);
        // Returns to the first sheet, which must be active after the restart.
        main.SheetList().SetActive(main.SheetList().At(0));
        main.showMaximized();
        Idle();
    }

    // Taken when the fixture is built. The test uses it as the base font, and TearDown restores
    // it.
    const QFont font_ = QApplication::font();
};

}  // namespace

TEST_F(LayoutRestart, TheDesktopComesBackAfterARestart) {
    // The fonts of 96 and 144 dots per inch: 9 points are 12 and 18 pixels.
    for (int pixels : {12, 18}) {
        SCOPED_TRACE(pixels);
        QFont font = font_;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        // The normal place of the main window, which must come back even though it is saved
        // maximised.
        const QRect normal(40, 24, 640, 480);
        std::vector<TSheetState> left;
        {
            TfrmMain main;
            Show(main);
            ArrangeDesktop(main, normal);
            ASSERT_TRUE(main.isMaximized());
            left = Desktop(main);
            main.close();  // the layout is saved as the user quits
        }
        // Deletes the closed window's objects before logging off, so nothing of it remains for the
        // second log-on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LogOff();
        // A failing log-on prints the messages it left.
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();

        // The saved layout is removed after the second window closes, so the next font size starts
        // from no layout.
        const QString file = AppFolders->FileName(TAppFolders::fUserRoaming, "layout.json");
        {
            TfrmMain again;
            Show(again);
            again.BeginWork();
            Idle();
            EXPECT_TRUE(again.isMaximized());
            EXPECT_EQ(again.normalGeometry(), normal);
            const std::vector<TSheetState> back = Desktop(again);
            ASSERT_EQ(back.size(), left.size());
            for (size_t i = 0; i < back.size(); ++i) {
                ASSERT_EQ(back[i].Windows.size(), left[i].Windows.size()) << back[i];
                for (size_t k = 0; k < back[i].Windows.size(); ++k) {
                    TWindowState expected = left[i].Windows[k];
                    TWindowState got = back[i].Windows[k];
                    // Kept units must come back exactly. Only pixels may differ by rounding.
                    EXPECT_EQ(got.Units, expected.Units) << got;
                    // A width on screen comes back from the kept units: at most a pixel of rounding.
                    for (auto& [name, width] : got.Widths) {
                        EXPECT_NEAR(width, expected.Widths[name], 1)
                            << got.Code.toStdString() << " " << name.toStdString();
                        // The checked width is copied over, so the whole-state comparison below
                        // does not fail on rounding alone.
                        width = expected.Widths[name];
                    }
                    EXPECT_EQ(got, expected) << "left: " << expected << "\nback: " << got;
                }
                EXPECT_EQ(back[i].Caption, left[i].Caption);
                EXPECT_EQ(back[i].Active, left[i].Active) << back[i].Caption.toStdString();
            }
            EXPECT_EQ(again.SheetList().Active(), again.SheetList().At(0));
            // The restored filter shows as active in its header.
            TTableWindow* orders = again.SheetList().At(0)->Windows().At(0);
            TRavoGridView* grid = TSheets::GridOf(orders);
            ASSERT_NE(grid, nullptr);
            const TRavoGridFilter* filter = grid->Filters().FindByColumn(grid->ColumnIndexByName("STATUS"));
            ASSERT_NE(filter, nullptr);
            EXPECT_TRUE(filter->Active());
            again.close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LogOff();
        // Removing the layout must succeed, which also proves it was written.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(LogOn());
    }
}

TEST_F(LayoutRestart, TheMainWindowFitsTheScreenAndAPlaceOffItIsBroughtBack) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    QString file;
    {
        // The first start: the window's first size fits the screen with its frame.
        TfrmMain main;
        Show(main);
        Idle();
        // frameGeometry includes the window frame, so the whole window must lie within the
        // available area.
        EXPECT_TRUE(available.contains(main.frameGeometry()))
            << main.frameGeometry().width() << "x" << main.frameGeometry().height();
        main.BeginWork();
        // The file name is taken while work is in progress.
        file = AppFolders->FileName(TAppFolders::fUserRoaming, "layout.json");
        main.close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LogOff();

    // The layout was last saved on a larger monitor, right of this one.
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    read.close();
    TJson root = TJson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // On failure, the saved file is printed whole.
    ASSERT_TRUE(root["Desktop"].contains("MainWindow")) << bytes.constData();
    // The saved place starts 200 pixels right of the available area and is not maximised.
    root["Desktop"]["MainWindow"] = {{"Left", available.right() + 200},
                                     {"Top", 300},
                                     {"Width", 2400},
                                     {"Height", 1500},
                                     {"IsMaximized", false},
                                     {"Screen", "DP-9"}};
    QFile write(file);
    ASSERT_TRUE(write.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written with an indent of 2 in place of the saved layout.
    write.write(QByteArray::fromStdString(root.dump(2)));
    write.close();

    ASSERT_TRUE(LogOn());
    TfrmMain again;
    Show(again);
    again.BeginWork();
    Idle();
    EXPECT_FALSE(again.isMaximized());
    // The whole frame must come back inside the available area, both in position and in size.
    EXPECT_TRUE(available.contains(again.frameGeometry()))
        << again.frameGeometry().x() << "," << again.frameGeometry().y() << " " << again.frameGeometry().width() << "x"
        << again.frameGeometry().height();
    // Ends the work begun after the window was shown.
    again.EndWork();
}
