// The user's layout over real tables of a logged-on terminal: what is saved comes back, and a
// damaged or foreign file loads what it can, reports the rest once and never crashes.

#include "core/json.h"
#include "support/message_recorder.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/forms/dialog_positions.h"
#include "views/sheets/desktop.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/table_window.h"
#include "views/sheets/user_layout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Fixture over the logged-on tables that TTablesTest provides; each test gets its own temporary
// directory, so a file written by one test never reaches another.
class Layout : public TTablesTest {
protected:
    QTemporaryDir dir;
    // Names a file inside the temporary directory; a name with a folder, such as
    // "user/layout.json", needs that folder made first, as the missing-file test does with mkpath.
    QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Overwrites the file with the bytes exactly as given, adding nothing. An empty string leaves
    // an empty file, which one damaged-file case relies on. A failed open ends the current test
    // through ASSERT_TRUE.
    void Write(const QString& file, const std::string& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // The false argument turns off parse exceptions, so malformed text shows up as a failed
    // is_object check or a missing member rather than an exception thrown out of the test.
    TJson ReadJson(const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        return TJson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    }
};

// Builds the parameter set an ORDERBOOK window opens with. The board goes to whichever of SECBOARD
// or BOARDID the set declares, and SECCODE is always set. In the round trip the set is a temporary
// that dies after Add, yet BRST is still saved, so the window keeps its own copy.
std::unique_ptr<TBaseParamSet> BookParams(const char* board, const char* security) {
    auto set = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
    if (set->FindField("SECBOARD")) set->SetAsString("SECBOARD", board);
    if (set->FindField("BOARDID")) set->SetAsString("BOARDID", board);
    set->SetAsString("SECCODE", security);
    return set;
}

}  // namespace

// Round trip: three sheets (one without windows) and five windows carrying user changes are saved,
// loaded into fresh objects and compared piece by piece.
TEST_F(Layout, ThreeSheetsAndFiveWindowsComeBackAsSaved) {
    TSheetList sheets;
    TDesktop desktop;
    TDialogs dialogs;
    TUserLayout layout(sheets, desktop, dialogs);

    // The last argument is the sheet's image index; the third sheet's -1 means no icon. Its
    // non-Latin caption checks that text survives the JSON file unchanged.
    TSheetItem* market = sheets.Add(QString(), "Market", true, 3);
    TSheetItem* firm = sheets.Add(QString(), "Firm", false, 5);
    TSheetItem* empty = sheets.Add(QString(), "Пусто", false, -1);
    (void)empty;
    // ALLTRADES gets an empty QRect and must come back empty, so an empty place is stored as it is
    // and not replaced.
    TTableWindow* secs = market->Windows().Add(QString(), "SECS", nullptr, QRect(8, 16, 400, 240), false, false);
    TTableWindow* book = market->Windows().Add(QString(), "ORDERBOOK", BookParams("EQBR", "BRST").get(),
                                               QRect(416, 16, 320, 400), true, true);
    TTableWindow* all = market->Windows().Add(QString(), "ALLTRADES", nullptr, QRect(), false, false);
    TTableWindow* orders = firm->Windows().Add(QString(), "ORDERS", nullptr, QRect(0, 0, 600, 300), false, true);
    TTableWindow* trades = firm->Windows().Add(QString(), "TRADES", nullptr, QRect(0, 304, 600, 200), false, false);
    ASSERT_TRUE(secs && book && all && orders && trades);
    sheets.SetActive(firm);

    // The user's changes: sort, a hidden and a fixed column, a moved one, widths, filters, states.
    TTrdTable& o = *orders->Table();
    // Sort by PRICE, then ORDERNO, each with its own direction flag; after loading, the sort is
    // compared only through SortText.
    o.SortFields = {{"PRICE", true}, {"ORDERNO", false}};
    TTrdField* status = o.Fields().FieldByName("STATUS");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->Filter(), nullptr);
    status->Filter()->Values = QStringList{"O", "M"};
    status->Width = 123;
    // Field flags are bit masks built as 1u << flag: Exclude clears foVisible here and Include
    // sets foFixed below. PRICE is moved to index 0 before being fixed, and the load must give the
    // same column order.
    o.Fields().FieldByName("ORDERTIME")->Exclude(1u << foVisible);
    o.Fields().Move(o.Fields().IndexOf(o.Fields().FieldByName("PRICE")), 0);
    o.Fields().FieldByName("PRICE")->Include(1u << foFixed);
    orders->SetMaximized(true);
    orders->FitWidth = true;
    trades->CaptionVisible = false;
    trades->HeaderVisible = false;
    all->SetMinimized(true);
    dialogs.Store("TdlgOrder", QRect(100, 120, 480, 360));
    desktop.LargeIcons = true;
    // The single bar is saved hidden; the loaded desktop must hold exactly this one bar, still
    // hidden.
    desktop.BeginLoad();
    desktop.SetBar({"SheetsToolbar", false, 0, 522, "dkBottom"});

    const QString file = File("layout.json");
    {
        // Scoped to the save alone, so its texts are printed only when SaveFile fails.
        TMessageRecorder saving;
        ASSERT_TRUE(layout.SaveFile(file)) << saving.Texts().join("\n").toStdString();
    }
    const TJson json = ReadJson(file);
    ASSERT_TRUE(json.is_object());
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    // Key order is checked exactly, so the writer must keep insertion order; sorted keys would
    // give Desktop, DialogParams, Dialogs, Sheets.
    EXPECT_EQ(keys, (std::vector<std::string>{"Desktop", "Sheets", "Dialogs", "DialogParams"}));
    const TJson& savedBook = json["Sheets"][0]["Tables"][1];
    EXPECT_EQ(savedBook["X"], 416);
    // W holds the right edge: X 416 plus width 320 gives 736, and loading must subtract X to get
    // the width back.
    EXPECT_EQ(savedBook["W"], 416 + 320) << "right edge, not width";
    EXPECT_EQ(savedBook["ParamSet"]["SECCODE"], "BRST");
    // IsSelected is written only for the selected sheet; the other sheets leave the key out rather
    // than writing false.
    EXPECT_FALSE(json["Sheets"][0].contains("IsSelected"));
    EXPECT_EQ(json["Sheets"][1]["IsSelected"], true);

    TSheetList restored;
    TDesktop desktop2;
    TDialogs dialogs2;
    TUserLayout again(restored, desktop2, dialogs2);
    // Created before LoadFile so it catches anything the load reports; a clean file must raise no
    // message and no problem.
    TMessageRecorder messages;
    ASSERT_TRUE(again.LoadFile(file));
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join("\n").toStdString();
    EXPECT_TRUE(again.Problems().isEmpty());

    ASSERT_EQ(restored.Count(), 3);
    EXPECT_EQ(restored.At(0)->Caption(), "Market");
    EXPECT_EQ(restored.At(0)->ImageIndex(), 3);
    EXPECT_EQ(restored.At(2)->Caption(), "Пусто");
    EXPECT_EQ(restored.Active(), restored.At(1));
    // Ids persist across save and load, so a reloaded sheet or window can be matched with the one
    // saved.
    EXPECT_EQ(restored.At(0)->Id(), market->Id());
    ASSERT_EQ(restored.At(0)->Windows().Count(), 3);
    ASSERT_EQ(restored.At(1)->Windows().Count(), 2);

    TTableWindow* book2 = restored.At(0)->Windows().At(1);
    EXPECT_EQ(book2->Code(), "ORDERBOOK");
    EXPECT_EQ(book2->Bounds(), QRect(416, 16, 320, 400));
    EXPECT_TRUE(book2->LeftAlign);
    EXPECT_EQ(book2->Table()->Params()->Text("SECCODE"), "BRST");
    EXPECT_EQ(restored.At(0)->Windows().Active(), book2);
    EXPECT_TRUE(restored.At(0)->Windows().At(2)->IsMinimized());
    // ALLTRADES, saved minimized with an empty rect, comes back minimized with empty bounds.
    EXPECT_TRUE(restored.At(0)->Windows().At(2)->Bounds().isEmpty());

    TTableWindow* orders2 = restored.At(1)->Windows().At(0);
    TTrdTable& o2 = *orders2->Table();
    EXPECT_EQ(orders2->Id(), orders->Id());
    EXPECT_TRUE(orders2->IsMaximized());
    EXPECT_TRUE(orders2->FitWidth);
    EXPECT_EQ(o2.SortText(), o.SortText());
    EXPECT_EQ(o2.Fields().Field(0)->Name, "PRICE");
    EXPECT_TRUE(o2.Fields().Field(0)->Has(foFixed));
    EXPECT_FALSE(o2.Fields().FieldByName("ORDERTIME")->Has(foVisible));
    EXPECT_EQ(o2.Fields().FieldByName("STATUS")->Width, 123);
    EXPECT_EQ(o2.Fields().FieldByName("STATUS")->Filter()->Values, (QStringList{"O", "M"}));
    for (int i = 0; i < o.Fields().Count(); ++i) EXPECT_EQ(o2.Fields().Field(i)->Name, o.Fields().Field(i)->Name);
    // The restored sort and the STATUS filter must still form a query the cache can run.
    EXPECT_TRUE(o2.WaitForRead()) << "the restored filter and sort make a query the cache runs";

    TTableWindow* trades2 = restored.At(1)->Windows().At(1);
    EXPECT_FALSE(trades2->CaptionVisible);
    EXPECT_FALSE(trades2->HeaderVisible);
    EXPECT_EQ(dialogs2.Find("TdlgOrder"), QRect(100, 120, 480, 360));
    EXPECT_TRUE(desktop2.LargeIcons);
    ASSERT_EQ(desktop2.Bars().size(), 1u);
    EXPECT_FALSE(desktop2.Bars()[0].Visible);
}

// With neither the user file nor the common file present, Load builds one active sheet named
// Default with seven bars, and writes the user file at once so the next start finds it.
TEST_F(Layout, WithoutAFileTheUserGetsTheDefaultSheetAndTheFileAtOnce) {
    TSheetList sheets;
    TDesktop desktop;
    TDialogs dialogs;
    TUserLayout layout(sheets, desktop, dialogs);
    const QString file = File("user/layout.json");
    // Only the user folder exists; the common path points into a folder that was never made.
    QDir().mkpath(dir.filePath("user"));
    ASSERT_TRUE(layout.Load(file, File("common/layout.json")));
    ASSERT_EQ(sheets.Count(), 1);
    EXPECT_EQ(sheets.At(0)->Caption(), "Default");
    EXPECT_EQ(sheets.Active(), sheets.At(0));
    EXPECT_EQ(desktop.Bars().size(), 7u);
    EXPECT_TRUE(QFile::exists(file));
}

// Each case is unusable as a whole: broken JSON, a root that is not an object, a Desktop without
// Bars, Sheets as an object, or an empty file. LoadFile must return false and show exactly one
// message, and that message contains the file's path.
TEST_F(Layout, ADamagedFileIsRefusedWithTheFormatMessage) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"Desktop\": "},
        {"not an object", "[1, 2]"},
        {"no bars", R"({"Desktop": {}, "Sheets": [], "Dialogs": [], "DialogParams": []})"},
        {"sheets not an array", R"({"Desktop": {"Bars": []}, "Sheets": {}, "Dialogs": [], "DialogParams": []})"},
        {"empty file", ""},
    };
    // Fresh objects for each case, so a partial load in one case cannot affect the next; the same
    // path is rewritten each time.
    for (const Case& c : cases) {
        TSheetList sheets;
        TDesktop desktop;
        TDialogs dialogs;
        TUserLayout layout(sheets, desktop, dialogs);
        const QString file = File("bad.json");
        Write(file, c.text);
        TMessageRecorder messages;
        EXPECT_FALSE(layout.LoadFile(file)) << c.what;
        ASSERT_EQ(messages.Messages.size(), 1u) << c.what;
        EXPECT_TRUE(messages.Messages[0].Text.contains(
            QStringLiteral("Ошибочный формат файла настроек рабочего стола \"%1\".").arg(file)))
            << c.what << ": " << messages.Messages[0].Text.toStdString();
    }
}

// Unlike the damaged cases the structure is sound, so the load succeeds. Each bad value is dropped
// or replaced and recorded in Problems, at least eight here, and all of them are shown as a single
// warning.
TEST_F(Layout, AForeignFileLoadsWhatItCanAndReportsTheRestOnce) {
    // Another version's or a hand-edited file: unknown kinds and columns, values of the wrong type,
    // a filter that is no condition, a sort by a column the table lacks, a name meant for SQL,
    // sizes from a larger screen, more sheets than a user may keep.
    TJson sheetsJson = TJson::array();
    // Name 42 is not a string, so the sheet gets the generated caption "Sheet 1", and Icon -7
    // becomes -1. Of the sort string only "PRICE desc" survives: NOSUCH is no column and the
    // quoted name with the SQL tail is refused.
    sheetsJson.push_back({{"IDN", "A"},
                          {"Name", 42},
                          {"Icon", -7},
                          {"Tables",
                           {{{"IDN", "w1"},
                             {"Code", "ORDERS"},
                             {"Order", "PRICE desc, NOSUCH, \"X\"; DROP TABLE ORDERS"},
                             {"X", 5000000},
                             {"Y", "top"},
                             {"W", 40},
                             {"H", 30},
                             {"IsMaximized", true},
                             {"IsMinimized", true},
                             {"Columns",
                              {{{"Name", "NOSUCH"}, {"Width", 10}},
                               {{"Name", "STATUS"}, {"Width", -5}, {"Filter", "O,M"}},
                               {{"Name", "PRICE"}, {"IsVisible", "yes"}, {"Filter", "99|1|2"}},
                               {{"Name", "BALANCE"}, {"Width", 1e12}}}},
                             {"ParamSet", {{"NOSUCH", "1"}}}},
                            {{"Code", "NOSUCHTABLE"}},
                            {{"Code", "SECS"}, {"CaptionVisible", "no"}},
                            "a window that is text"}}});
    // One sheet plus fourteen more; the load stops at MaxSheets.
    for (int i = 0; i < 14; ++i) sheetsJson.push_back({{"Name", "S" + std::to_string(i)}});
    // The unknown dock dkNowhere becomes dkTop and row 999 is brought to 16 or below. The dialog
    // with width -1 is dropped entirely rather than stored.
    const TJson root = {{"Desktop",
                         {{"Bars", {{{"Name", "SheetsToolbar"}, {"CurrentDock", "dkNowhere"}, {"DockRow", 999}}}},
                          {"LargeIcons", "big"}}},
                        {"Sheets", sheetsJson},
                        {"Dialogs", {{{"Name", "TdlgOrder"}, {"X", 10}, {"Y", 10}, {"W", -1}, {"H", 5}}}},
                        {"DialogParams", TJson::array()}};
    const QString file = File("foreign.json");
    Write(file, root.dump());

    TSheetList sheets;
    TDesktop desktop;
    TDialogs dialogs;
    TUserLayout layout(sheets, desktop, dialogs);
    TMessageRecorder messages;
    EXPECT_TRUE(layout.LoadFile(file));
    ASSERT_EQ(messages.Messages.size(), 1u) << "reported once";
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Warning);
    EXPECT_GE(layout.Problems().size(), 8);

    EXPECT_EQ(sheets.Count(), MaxSheets);
    TSheetItem* first = sheets.At(0);
    EXPECT_EQ(first->Caption(), "Sheet 1");
    EXPECT_EQ(first->ImageIndex(), -1);
    ASSERT_EQ(first->Windows().Count(), 2) << "ORDERS and SECS; the unknown kind and the text are left out";
    TTableWindow* orders = first->Windows().At(0);
    TTrdTable& t = *orders->Table();
    EXPECT_EQ(t.SortText(), "PRICE desc") << "only columns the table has";
    EXPECT_TRUE(orders->IsMaximized());
    EXPECT_FALSE(orders->IsMinimized());
    // W is the right edge, so 40 minus 5000000 gives a negative width, and Y is text; no usable
    // place results, so the stored bounds stay empty. When both IsMaximized and IsMinimized are
    // set, maximized wins.
    EXPECT_TRUE(orders->Bounds().isEmpty()) << "a place that makes no window takes the table's own";
    // The NOSUCH column is skipped, so STATUS, the first known name, lands at index 0. Its width
    // of -5 is clamped to 0, and the comma list "O,M" becomes two filter values.
    EXPECT_EQ(t.Fields().Field(0)->Name, "STATUS");
    EXPECT_EQ(t.Fields().FieldByName("STATUS")->Width, 0);
    EXPECT_EQ(t.Fields().FieldByName("STATUS")->Filter()->Values, (QStringList{"O", "M"}));
    // "yes" is not a boolean, so PRICE keeps its visibility, and "99|1|2" yields no filter values.
    EXPECT_TRUE(t.Fields().FieldByName("PRICE")->Has(foVisible));
    EXPECT_TRUE(t.Fields().FieldByName("PRICE")->Filter() == nullptr ||
                t.Fields().FieldByName("PRICE")->Filter()->Values.isEmpty());
    EXPECT_LE(t.Fields().FieldByName("BALANCE")->Width, 4000);
    EXPECT_TRUE(t.WaitForRead()) << "what was kept makes a query the cache runs";
    // CaptionVisible "no" is not a boolean, so the SECS window keeps its caption visible.
    EXPECT_TRUE(first->Windows().At(1)->CaptionVisible);
    EXPECT_FALSE(dialogs.Find("TdlgOrder").has_value());
    ASSERT_EQ(desktop.Bars().size(), 1u);
    EXPECT_EQ(desktop.Bars()[0].CurrentDock, "dkTop");
    EXPECT_LE(desktop.Bars()[0].DockRow, 16);
}

// The main window's rectangle (here with a negative left, as on a second screen), its flag and its
// screen name are written under Desktop.MainWindow and read back equal.
TEST_F(Layout, TheMainWindowsPlaceIsKeptWithTheDesktop) {
    TSheetList sheets;
    TDesktop desktop;
    TDialogs dialogs;
    sheets.Add(QString(), "Default", true, -1);
    dialogs.MainWindow = TWindowPlace{QRect(-1200, 40, 1000, 700), true, "HDMI-1"};
    const QString file = File("layout.json");
    ASSERT_TRUE(TUserLayout(sheets, desktop, dialogs).SaveFile(file));
    EXPECT_EQ(ReadJson(file)["Desktop"]["MainWindow"]["Left"], -1200);

    TSheetList sheets2;
    TDesktop desktop2;
    TDialogs dialogs2;
    TMessageRecorder messages;
    ASSERT_TRUE(TUserLayout(sheets2, desktop2, dialogs2).LoadFile(file));
    ASSERT_TRUE(dialogs2.MainWindow.has_value());
    EXPECT_EQ(*dialogs2.MainWindow, *dialogs.MainWindow);

    // Each case rewrites the saved file. A missing member or a missing size is passed over
    // silently, while a wrong-typed size or a non-object counts as a problem; in every case no
    // place is taken.
    struct Case {
        const char* what;
        TJson place;  // null: no member at all
        bool problem;
    };
    const std::vector<Case> cases = {
        {"a file written before the place was kept", nullptr, false},
        {"no size", {{"Left", 10}, {"Top", 10}}, false},
        {"a size of the wrong type", {{"Left", 10}, {"Top", 10}, {"Width", "wide"}, {"Height", 600}}, true},
        {"not an object", "maximised", true},
    };
    for (const Case& c : cases) {
        TJson root = ReadJson(file);
        if (c.place.is_null())
            root["Desktop"].erase("MainWindow");
        else
            root["Desktop"]["MainWindow"] = c.place;
        Write(file, root.dump());
        TMessageRecorder recorder;
        // Reuses dialogs2, whose MainWindow the round-trip load above has set, so LoadFile must
        // clear it when the file gives no usable place.
        TUserLayout layout(sheets2, desktop2, dialogs2);
        ASSERT_TRUE(layout.LoadFile(file)) << c.what;
        EXPECT_FALSE(dialogs2.MainWindow.has_value()) << c.what << ": the window stays where it is";
        EXPECT_EQ(!layout.Problems().isEmpty(), c.problem) << c.what;
    }

    // A place from a larger screen is made to fit the area and kept inside it.
    const QRect area(0, 0, 1280, 720);
    // A rect larger than the area shrinks to the whole area (1600x1000 into 1280x720). Otherwise
    // the size is kept and the rect is shifted inside: a left of -300 moves to 0; right edge
    // 900+800=1700 moves back to 1280-800=480; bottom edge 500+600=1100 moves up to 720-600=120.
    EXPECT_EQ(TDialogs::FittedInside(QRect(1500, 900, 1600, 1000), area), area);
    EXPECT_EQ(TDialogs::FittedInside(QRect(-300, 100, 800, 600), area), QRect(0, 100, 800, 600));
    EXPECT_EQ(TDialogs::FittedInside(QRect(900, 500, 800, 600), area), QRect(480, 120, 800, 600));
}

// Back returns to the previously active sheet and gives false once the history is empty.
TEST(Sheets, ReturnToPreviousSheetWalksTheHistoryBack) {
    TSheetList sheets;
    TSheetItem* a = sheets.Add(QString(), "A", true, -1);
    TSheetItem* b = sheets.Add(QString(), "B", false, -1);
    TSheetItem* c = sheets.Add(QString(), "C", false, -1);
    sheets.SetActive(b);
    sheets.SetActive(c);
    ASSERT_TRUE(sheets.Back());
    EXPECT_EQ(sheets.Active(), b);
    ASSERT_TRUE(sheets.Back());
    EXPECT_EQ(sheets.Active(), a);
    EXPECT_FALSE(sheets.Back());

    // A removed sheet leaves the history; the one before it becomes active.
    sheets.SetActive(b);
    sheets.SetActive(c);
    // The history is now A then B; removing B, which is not active, leaves C active, and removing
    // C falls back to A.
    sheets.Remove(b);
    EXPECT_EQ(sheets.Active(), c);
    sheets.Remove(c);
    EXPECT_EQ(sheets.Active(), a);
    EXPECT_FALSE(sheets.Back());
}

// Merge follows the draft's order. A matching id keeps its object, so A is the same pointer; the
// new id N is created; B, absent from the draft, is removed. C takes the caption Cee and icon 4,
// but A's empty caption is not taken.
TEST(Sheets, MergeKeepsIdsTakesCaptionsAndTheDraftOrder) {
    TSheetList sheets;
    TSheetItem* a = sheets.Add("A", "A", true, -1);
    sheets.Add("B", "B", false, -1);
    sheets.Add("C", "C", false, -1);
    sheets.Merge({{"C", "Cee", 4}, {"N", "New", 1}, {"A", "", 2}});
    ASSERT_EQ(sheets.Count(), 3);
    EXPECT_EQ(sheets.At(0)->Caption(), "Cee");
    EXPECT_EQ(sheets.At(0)->ImageIndex(), 4);
    EXPECT_EQ(sheets.At(1)->Caption(), "New");
    EXPECT_EQ(sheets.At(2), a);
    EXPECT_EQ(a->Caption(), "A") << "an empty caption is not taken";
    EXPECT_EQ(sheets.FindById("B"), nullptr);
}
