// A change of the interface language reaches every open window at once: each dialog and small
// window, open over a logged-on terminal, reads wholly in Russian, then in Ukrainian, then in
// English again, with no two of its controls sharing a mnemonic. Choosing the language in the
// options does it without a restart and says so in the new language; the role's name follows.

#include "core/events.h"
#include "core/translator.h"
#include "core/user_profile.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "data/value_sets.h"
#include "net/profile.h"
#include "net/select_boards_model.h"
#include "net/user.h"
#include "packets/packet_model.h"
#include "shell/about_dialog.h"
#include "shell/finder_toolbar.h"
#include "shell/logon_dialog.h"
#include "shell/main_window.h"
#include "shell/network_dialog.h"
#include "shell/packet_dialog.h"
#include "shell/profit_calculator_dialog.h"
#include "shell/select_boards_dialog.h"
#include "shell/server_info_dialog.h"
#include "shell/setup_dialog.h"
#include "shell/store_packet_dialog.h"
#include "shell/trd_acc_info_dialog.h"
#include "shell/value_set_edit_dialog.h"
#include "shell/value_sets_dialog.h"
#include "shell/work_progress_dialog.h"
#include "shown_texts.h"
#include "table_fixture.h"
#include "trading/trd_acc_info_model.h"
#include "views/lookups/lookup_dialog.h"
#include "views/sheets/edit_sheet_dialog.h"
#include "views/sheets/go_to_window_dialog.h"
#include "views/sheets/setup_sheets_dialog.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheet_menus.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Counts the language-change events a widget gets.
class TLanguageEvents : public QObject {
public:
    explicit TLanguageEvents(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) ++Count;
        return false;
    }
    int Count = 0;
};

// What each window needs that is not the program's own text.
struct TWindowCase {
    const char* Name;
    // Makes the window; `keep` holds what it works on for as long as the test.
    std::function<QWidget*(std::vector<std::shared_ptr<void>>& keep)> Make;
    // Controls showing the user's or the server's values.
    QStringList Data;
};

template <class T>
std::shared_ptr<void> Kept(std::unique_ptr<T> object) {
    return std::shared_ptr<T>(std::move(object));
}

class LanguageSwitch : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        // The connection's name is the user's: one that reads the same in every language.
        Profile->Networks().Selected()->SetName(QStringLiteral("RAVO 1"));
        messages.Messages.clear();
    }
    void TearDown() override {
        Translator->SelectLanguage(QStringLiteral("English"));
        TPacketModel::WaitForSavesOfGone();  // the packet dialog's, before the home folder goes
        TTablesTest::TearDown();
    }

    // Switches the language and waits until the window has been told.
    static void Switch(int language, QWidget* window, TLanguageEvents& events) {
        const int before = events.Count;
        Translator->SelectLanguage(TLanguages::NameOf(language));
        ASSERT_EQ(Translator->Languages().Index(), language);
        QTRY_VERIFY_WITH_TIMEOUT(events.Count > before, 5000);
        (void)window;
    }

    // Every text of the window in the language, and its mnemonics unique.
    static void ExpectOneLanguage(QWidget* window, const QStringList& data, int language) {
        for (const TShownText& shown : ShownTexts(window, data))
            EXPECT_EQ(ForeignPart(shown.Text, language), QString())
                << TLanguages::NameOf(language).toStdString() << " " << shown.Where.toStdString() << ": \""
                << shown.Text.toStdString() << '"';
        const QStringList shared = SharedMnemonics(window);
        EXPECT_TRUE(shared.isEmpty()) << TLanguages::NameOf(language).toStdString() << ": "
                                      << shared.join(QStringLiteral(", ")).toStdString();
    }
};

}  // namespace

TEST_F(LanguageSwitch, EveryDialogFollowsTheLanguageWhileOpen) {
    TfrmMain window;
    window.BeginWork();
    Settle();
    const std::vector<TWindowCase> cases = {
        {"log-on",
         [](auto&) {
             auto* logon = new TdlgLogon(*Profile, QStringLiteral("TRADER1"));
             logon->ShowOptions(true);
             // What the user ID can not hold is named under it.
             QTest::keyClicks(logon->findChild<QComboBox*>(QStringLiteral("cbUser"))->lineEdit(), QStringLiteral("-"));
             return logon;
         },
         {"cbProfile", "lbConnectTo"}},
        // The languages are offered each in its own name.
        {"options", [](auto&) { return new TdlgSetup(*Profile, UserProfile); }, {"cbProfile", "cbLang"}},
        {"connection profile",
         [](auto&) { return new TdlgNetwork(Profile->Networks(), Profile->Networks().Selected()); },
         {}},
        {"board selection",
         [](auto& keep) {
             auto model = ObjectFactory().CreateObject<TSelectBoardsModel>();
             auto* dialog = new TdlgSelectBoards(*model);
             keep.push_back(Kept(std::move(model)));
             return dialog;
         },
         {"lbMarkets", "BoardList"}},
        {"about", [](auto&) { return new TdlgAbout(0, QStringLiteral("TRADER1")); }, {"RegisteredUser"}},
        {"profit calculator",
         [](auto&) {
             TProfitCalculatorRecord record;
             record.SecCode = QStringLiteral("UA4000900011");
             record.SettleDate = QDateTime::currentDateTime();
             record.Price = 9854000;
             return new TdlgProfitCalculator(pcmMain, record);
         },
         {"cbSecurity", "edSettleDate", "edMatDate", "edPrice", "edYield"}},
        {"connection information",
         [](auto&) {
             return new TdlgServerInfo(QStringLiteral("TradeEngine"), QStringLiteral("127.0.0.1"),
                                       QDateTime::currentDateTime());
         },
         {"labServer", "labServerIp", "labConnectionTime"}},
        {"data sets",
         [](auto& keep) {
             auto manager = ObjectFactory().CreateObject<TValueSetsManager>();
             manager->Init();
             auto* dialog = new TdlgValueSets(*manager);
             dialog->SelectBoards({QStringLiteral("EQBR")});
             keep.push_back(Kept(std::move(manager)));
             return dialog;
         },
         {"lbBoards", "lbValues"}},
        {"data set edit",
         [](auto& keep) {
             auto manager = ObjectFactory().CreateObject<TValueSetsManager>();
             manager->Init();
             for (TVSBoard& board : manager->Boards()) board.Selected = board.Code == QLatin1String("EQBR");
             manager->RefreshSelection();
             manager->SetKind(vsSecs);
             auto* dialog = new TdlgValueSetEdit(*manager);
             keep.push_back(Kept(std::move(manager)));
             return dialog;
         },
         // The caption names the board as the server does.
         {"TdlgValueSetEdit", "lbAvailable", "lbSelected"}},
        {"account information",
         [](auto& keep) {
             auto model = std::make_unique<TTrdAccInfoModel>(nullptr);
             auto* dialog = new TdlgTrdAccInfo(*model);
             keep.push_back(Kept(std::move(model)));
             return dialog;
         },
         {"edAccount", "edSecCode", "edOpenBal", "edCurrentPos", "edPlannedPosBuy", "edPlannedPosSell", "edPlanned"}},
        {"edit sheet", [](auto&) { return new TdlgEditSheet(nullptr, {}, QStringLiteral("1"), 0); }, {}},
        {"go to window",
         [](auto& keep) {
             auto sheets = std::make_unique<TSheetList>();
             sheets->Add(QStringLiteral("S1"), QStringLiteral("1"), true, 0);
             auto* dialog = new TdlgGoToWindow(nullptr, *sheets);
             keep.push_back(Kept(std::move(sheets)));
             return dialog;
         },
         {}},
        {"setup sheets",
         [](auto&) {
             TSheetsSetup setup;
             setup.Sheets.push_back({QStringLiteral("S1"), QStringLiteral("1"), 0});
             return new TdlgSetupSheets(nullptr, setup);
         },
         {}},
        {"column filter picker",
         [](auto& keep) {
             auto filter = LookupManager->CreateLookup<TDBFilter>(QStringLiteral("SetSecs"));
             auto* dialog = new TdlgLookup(*filter);
             keep.push_back(Kept(std::move(filter)));
             return dialog;
         },
         // Its caption is the server's table or type.
         {"dlgLookup"}},
        {"security finder", [&window](auto&) { return new TFinderToolbar(window.Model(), nullptr); }, {}},
        {"sheets bar", [](auto&) { return new TSheetsToolbar; }, {}},
        // The grids' columns are the server's parameters.
        {"packet",
         [](auto&) { return new TdlgPacket([](const QString&) { return true; }); },
         {"Grid1", "Grid2", "Grid3", "Grid4", "Grid5"}},
        // The message names the table, the security and the board.
        {"saving orders to a packet",
         [](auto&) { return new TdlgStoreOrdersToPacket(2, QString(), QString(), QStringLiteral("Orders")); },
         {"labHintMessage"}},
        {"work under way", [](auto&) { return new TdlgWorkProgress(QString(), nullptr); }, {}},
    };
    for (const TWindowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::shared_ptr<void>> keep;
        QWidget* shown = c.Make(keep);
        ASSERT_NE(shown, nullptr);
        std::unique_ptr<QWidget> owned(shown);
        if (shown->objectName().isEmpty()) shown->setObjectName(QString::fromLatin1(shown->metaObject()->className()));
        shown->show();
        TLanguageEvents events(shown);
        for (const int language : {1, 2, 0}) {
            Switch(language, shown, events);
            ExpectOneLanguage(shown, c.Data, language);
        }
        owned.reset();
        keep.clear();
    }
    window.EndWork();
}

// The working main window follows a change of language while open: its menus and their items,
// the actions' hints, the toolbars, the sheet bar, the status line and the windows' own menus
// read wholly in the new language (the tables' captions are the server's, the sheets' names the
// user's), and back in English.
TEST_F(LanguageSwitch, TheWorkingMainWindowFollowsTheLanguageWhileOpen) {
    TfrmMain window;
    window.show();
    window.BeginWork();
    Settle();
    std::vector<TTableWindow*> open;
    for (const char* name : {"Secs", "Orders", "Orderbook"}) {
        window.Action(name)->trigger();
        open.push_back(window.Sheets().ActiveWindow());
        ASSERT_NE(open.back(), nullptr) << name;
    }
    QStringList userNames;
    for (int i = 0; i < window.SheetList().Count(); ++i) userNames << window.SheetList().At(i)->Caption();
    TLanguageEvents events(&window);
    for (const int language : {1, 2, 0}) {
        SCOPED_TRACE(TLanguages::NameOf(language).toStdString());
        Switch(language, &window, events);
        std::vector<TShownText> shown = ShownTexts(&window, {"frmMain"});
        for (TTableWindow* w : open) {
            TSheetMenus& menus = window.Sheets().Menus();
            for (QMenu* menu : {menus.HeaderMenu(*w, 0), menus.RowsMenu(*w, 0), menus.WindowMenu(*w)})
                for (const TShownText& text : ShownTexts(menu)) shown.push_back(text);
        }
        int checked = 0;
        for (const TShownText& text : shown) {
            if (userNames.contains(text.Text)) continue;
            ++checked;
            EXPECT_EQ(ForeignPart(text.Text, language), QString())
                << text.Where.toStdString() << ": \"" << text.Text.toStdString() << '"';
        }
        EXPECT_GT(checked, 300) << "the menus, the toolbars and the status line were read";
        for (QAction* top : window.menuBar()->actions()) {
            const QStringList shared = SharedMnemonics(top->menu()->actions());
            EXPECT_TRUE(shared.isEmpty()) << top->text().toStdString() << ": " << shared.join(", ").toStdString();
        }
    }
    window.EndWork();
}

// The options: a new language takes effect at once in every open window, and the hint says so in
// that language, without asking for a restart. The role's name in the caption follows.
TEST_F(LanguageSwitch, ChoosingALanguageInTheOptionsSwitchesAtOnce) {
    TfrmMain window;
    window.BeginWork();
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral(" - Trader - "))) << window.windowTitle().toStdString();
    TdlgServerInfo info(QStringLiteral("TradeEngine"), QStringLiteral("127.0.0.1"), QDateTime::currentDateTime());
    info.show();
    ASSERT_EQ(info.windowTitle(), QStringLiteral("Connection Information"));

    TdlgSetup options(*Profile, UserProfile);
    options.show();
    auto* languages = options.findChild<QComboBox*>(QStringLiteral("cbLang"));
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(languages->itemText(2), QStringLiteral("Українська")) << "each language in its own name";
    languages->setCurrentIndex(2);
    options.accept();
    ASSERT_EQ(options.result(), QDialog::Accepted);

    EXPECT_EQ(Profile->Language(), QStringLiteral("Ukrainian"));
    EXPECT_EQ(Translator->Languages().Index(), 2) << "no restart needed";
    ASSERT_EQ(messages.Messages.size(), 1u);
    const QString hint = messages.Messages.front().Text;
    EXPECT_EQ(ForeignPart(hint, 2), QString()) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("наступного входу"))) << "server captions follow at the next log-on";
    EXPECT_FALSE(hint.contains(QStringLiteral("перезапуст"))) << hint.toStdString();

    QTRY_COMPARE_WITH_TIMEOUT(info.windowTitle(), QStringLiteral("Інформація про підключення"), 5000);
    EXPECT_EQ(User->RoleName(), QStringLiteral("Trader")) << "the id stays for the rules";
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral(" - Трейдер - "))) << window.windowTitle().toStdString();
    window.EndWork();
}
