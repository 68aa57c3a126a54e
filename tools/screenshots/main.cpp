// ravo-screenshots: logs on to an exchange simulator as the terminal does, lays out a sheet with
// four windows over the live data and renders it in each interface language and as a new main
// window brings it back, each message kind, the confirmation of an order and the about window to
// PNG files, so the look can be reviewed at any scale.

#include "app/builder.h"
#include "core/dobject.h"
#include "core/guarded_application.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "data/tables_refresh.h"
#include "data/trade_data.h"
#include "data/value_sets.h"
#include "memtable/memory_table.h"
#include "net/calc_yield_client.h"
#include "net/profile.h"
#include "net/select_boards_model.h"
#include "net/user.h"
#include "packets/packet.h"
#include "packets/packet_model.h"
#include "packets/packet_run.h"
#include "probe/console_logon.h"
#include "shell/about_dialog.h"
#include "shell/calc_yield_result_dialog.h"
#include "shell/change_pwd_dialog.h"
#include "shell/confirmation_dialog.h"
#include "shell/execute_packet_dialog.h"
#include "shell/logon_dialog.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/negdeal_dialog.h"
#include "shell/order_dialog.h"
#include "shell/packet_dialog.h"
#include "shell/profit_calculator_dialog.h"
#include "shell/quote_dialog.h"
#include "shell/repo2params_dialog.h"
#include "shell/repo_dialogs.h"
#include "shell/select_boards_dialog.h"
#include "shell/send_message_dialog.h"
#include "shell/server_info_dialog.h"
#include "shell/setup_dialog.h"
#include "shell/store_packet_dialog.h"
#include "shell/value_set_edit_dialog.h"
#include "shell/value_sets_dialog.h"
#include "shell/view_message_dialog.h"
#include "shell/wd_negdeals_dialog.h"
#include "shell/wd_orders_dialog.h"
#include "shell/wd_quotes_dialog.h"
#include "shell/withdrawal_dialog.h"
#include "tables/column_filter_model.h"
#include "tables/param_set.h"
#include "tables/param_sets.h"
#include "tables/scalar_filter.h"
#include "tables/table_broker.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "trading/confirmation_model.h"
#include "trading/negdeal_model.h"
#include "trading/order_model.h"
#include "trading/profit_calculator_model.h"
#include "trading/repo_models.h"
#include "trading/view_message.h"
#include "trading/wd_negdeals_model.h"
#include "trading/wd_orders_model.h"
#include "trading/wd_quotes_model.h"
#include "trading/withdrawal_model.h"
#include "views/grid/grid_view.h"
#include "views/lookups/lookup_dialog.h"
#include "views/lookups/typed_filter_dialog.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_window.h"
#include "views/pager/mdi_wnd_item.h"
#include "views/search/grid_search_model.h"
#include "views/search/search_dialog.h"
#include "views/sheets/browse_setup.h"
#include "views/sheets/browse_setup_dialog.h"
#include "views/sheets/go_to_window_dialog.h"
#include "views/sheets/setup_sheets_dialog.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <cstdio>

namespace {

// The message goes to stderr and the function returns 1, so a caller can report a failure and
// record it with one `code = Fail(...)`. Later failures overwrite code with the same 1.
int Fail(const QString& text) {
    std::fprintf(stderr, "ravo-screenshots: %s\n", text.toUtf8().constData());
    return 1;
}

// The wait keeps processing events, in slices of at most 20 ms, so timers, network replies and
// repaints still happen. A plain sleep would freeze the GUI, and the following grab would show
// stale content.
void Wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Every picture except the packet run's passes through here. Waiting 200 ms first lets pending
// layouts and paints settle before grab() renders the widget. The file is the name plus ".png" in
// the output folder. Its path is printed on stdout only when the save succeeded.
bool Save(QWidget& widget, const QDir& out, const QString& name) {
    Wait(200);
    const QString file = out.filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(file)) return false;
    std::printf("%s\n", file.toUtf8().constData());
    return true;
}

// The board goes into whichever of SECBOARD and BOARDID the set has, so either field layout works.
// If the broker makes no ORDERBOOK set, null is returned, and the book window is then opened with
// null parameters.
std::unique_ptr<TBaseParamSet> BookOf(const QString& board, const QString& security) {
    auto set = TrdTablesBroker->MakeTableParamSet(QStringLiteral("ORDERBOOK"));
    if (!set) return nullptr;
    for (const char* field : {"SECBOARD", "BOARDID"})
        if (set->FindField(QString::fromLatin1(field))) set->SetAsString(QString::fromLatin1(field), board);
    set->SetAsString(QStringLiteral("SECCODE"), security);
    return set;
}

// The main window at work: the sheet a trader starts the day with (the market, the own orders,
// the trades and one book), then the sheets' dialogs.
bool RenderSheet(const QDir& out, const QString& board, const QString& security) {
    // BeginWork must run before the sheets are touched. The EndWork at the end of this function is
    // what RenderRestart later relies on.
    TfrmMain frame;
    frame.resize(1280, 800);
    frame.show();
    frame.BeginWork();
    TSheets& sheets = frame.Sheets();
    TSheetList& list = frame.SheetList();
    // BeginWork has to leave at least one sheet. The first sheet is renamed and a second one,
    // "Firm", is added next to it.
    if (list.Count() == 0) return false;
    list.At(0)->SetCaption(QStringLiteral("Market"));
    list.Add(QString(), QStringLiteral("Firm"), false, 3);
    Wait(300);
    TRavoMdiPager* pager = sheets.Pager();
    const int w = pager->width(), h = pager->height();
    // Clearing the low three bits rounds each size down to a multiple of 8. For example, a pager
    // 1000 pixels wide gives half = 500 & ~7 = 496. The upper row takes 11/20 of the height, so
    // 700 pixels give 385 & ~7 = 384.
    const int half = (w / 2) & ~7, upper = (h * 11 / 20) & ~7;
    struct Window {
        const char* code;
        QRect bounds;
    };
    // The securities fill the upper row across the whole width. The lower row holds the orders on
    // the left half, the trades in the middle and a 320-pixel book against the right edge.
    const Window windows[] = {
        {"SECS", QRect(0, 0, w, upper)},
        {"ORDERS", QRect(0, upper, half, h - upper)},
        {"ALLTRADES", QRect(half, upper, w - half - 320, h - upper)},
        {"ORDERBOOK", QRect(w - 320, upper, 320, h - upper)},
    };
    std::vector<TTableWindow*> opened;
    for (const Window& win : windows) {
        // Only the book gets parameters. `params` owns them until the end of this iteration, after
        // OpenWindow has been handed the raw pointer.
        auto params = QLatin1String(win.code) == QLatin1String("ORDERBOOK") ? BookOf(board, security) : nullptr;
        TTableWindow* t = sheets.OpenWindow(QString::fromLatin1(win.code), params.get());
        if (!t) return false;
        // Without a WndItem the window keeps the place the pager gave it.
        if (t->WndItem) t->WndItem->Window()->SetBounds(win.bounds);
        opened.push_back(t);
    }
    // Each table's read must finish before the grabs, so the windows show rows rather than empty
    // grids.
    for (TTableWindow* t : opened) t->Table()->WaitForRead();
    Wait(2500);  // the book and the trades refresh meanwhile
    sheets.ActivateWindow(opened[1], true);
    // The same sheet in each interface language, switched while it is open; the sheets' names are
    // the user's, given in the language. The plain "sheet" is the Russian one.
    const QString before = Translator->Languages().Name();
    struct Language {
        const char* name;
        const char* suffix;
        const char* market;
        const char* firm;
    };
    bool saved = true;
    // In each language the interface is switched while the frame stays open, and both sheets are
    // renamed before the grab. Because `&& saved` comes after the Save call, every Save still runs
    // after an earlier one has failed.
    for (const Language& l :
         {Language{"English", "en", "Market", "Firm"}, Language{"Ukrainian", "uk", "Ринок", "Фірма"},
          Language{"Russian", "ru", "Рынок", "Фирма"}}) {
        Translator->SelectLanguage(QString::fromLatin1(l.name));
        list.At(0)->SetCaption(QString::fromUtf8(l.market));
        list.At(1)->SetCaption(QString::fromUtf8(l.firm));
        Wait(300);
        saved = Save(frame, out, QStringLiteral("sheet-") + QLatin1String(l.suffix)) && saved;
    }
    saved = Save(frame, out, QStringLiteral("sheet")) && saved;
    {
        // Each dialog takes the frame as its parent and is destroyed at the end of its block,
        // before EndWork.
        TdlgSetupSheets setup(&frame, TSheetsSetup::Of(list));
        setup.show();
        saved = Save(setup, out, QStringLiteral("setup-sheets")) && saved;
    }
    {
        TdlgGoToWindow go(&frame, list);
        go.show();
        saved = Save(go, out, QStringLiteral("go-to-window")) && saved;
    }
    frame.EndWork();
    Translator->SelectLanguage(before);
    return saved;
}

// After a restart the layout comes back as it was left: a new main window reads the layout the
// last one saved at its end of work (sheets, windows, their places, the window's own bounds).
bool RenderRestart(const QDir& out) {
    // The frame is not resized here, because its bounds are meant to come from the layout saved by
    // RenderSheet's EndWork.
    TfrmMain frame;
    frame.show();
    frame.BeginWork();
    // Every window on every restored sheet must finish its first read before the grab.
    for (int i = 0; i < frame.SheetList().Count(); ++i) {
        TSheetItem* sheet = frame.SheetList().At(i);
        for (int k = 0; k < sheet->Windows().Count(); ++k) sheet->Windows().At(k)->Table()->WaitForRead();
    }
    Wait(2500);
    const bool saved = Save(frame, out, QStringLiteral("sheet-after-restart"));
    frame.EndWork();
    return saved;
}

// Each message kind is shown in its own dialog. Only the confirmation has check text; the others
// pass an empty one.
bool RenderMessages(const QDir& out) {
    struct Sample {
        TMessageKind kind;
        const char* name;
        const char* text;
        const char* check;
    };
    const Sample samples[] = {
        {TMessageKind::Error, "message-error", "The trading server did not answer within 30 seconds.", ""},
        {TMessageKind::Information, "message-information",
         "The order book of BRST is not traded on the boards you selected.", ""},
        {TMessageKind::Confirmation, "message-confirmation", "Are you sure you want to quit?", "Don't ask again"},
        {TMessageKind::QuestionCancel, "message-question",
         "The packet holds 12 orders that were not sent.\nSave them before closing?", ""},
        {TMessageKind::Warning, "message-warning",
         "Parts of the layout could not be restored:\nSheet \"Market\": no table kind \"FUTURES\"", ""},
    };
    // A fresh dialog is built for each sample. Unlike most renders, the first failed save ends
    // this one at once with false.
    for (const Sample& s : samples) {
        TdlgDialog dialog;
        dialog.SetKind(s.kind);
        dialog.SetMessage(QString::fromUtf8(s.text));
        dialog.SetCheckText(QString::fromUtf8(s.check));
        dialog.show();
        if (!Save(dialog, out, QString::fromLatin1(s.name))) return false;
        dialog.hide();
    }
    return true;
}

// The log-on and options dialogs, as a user sees them before logging on.
bool RenderLogonDialogs(const QDir& out) {
    // Profile comes from the start services. Main calls this before the log-on, so the dialogs
    // show the profile as it is saved.
    if (!Profile) return false;
    bool saved = true;
    {
        // The log-on dialog is shown with "TRADER1" as the login.
        TdlgLogon logon(*Profile, QStringLiteral("TRADER1"));
        logon.show();
        saved = Save(logon, out, QStringLiteral("logon")) && saved;
    }
    {
        TdlgSetup setup(*Profile, nullptr);
        setup.show();
        saved = Save(setup, out, QStringLiteral("options")) && saved;
    }
    return saved;
}

// The board selection as the log-on shows it, over the server's markets, the user's boards ticked.
bool RenderSelectBoards(const QDir& out) {
    // The model is made through the object factory and handed to the dialog by reference. It must
    // outlive the dialog, which it does because it is declared first.
    auto model = ObjectFactory().CreateObject<TSelectBoardsModel>();
    TdlgSelectBoards dialog(*model, nullptr);
    dialog.show();
    return Save(dialog, out, QStringLiteral("select-boards"));
}

// An order set as the order dialog leaves it; the order classes are not needed to show one.
class TShotOrderSet : public TBaseParamSet {
public:
    // Init runs in the constructor. RenderConfirmations treats a set that still has no record
    // after it as a failure.
    TShotOrderSet() { Init(); }
    QString TranName() const override { return QStringLiteral("ORDER"); }
    // These are the fields the confirmation lists, in this order, separated by CR LF.
    QString ConfirmFields() const override {
        return QStringLiteral(
            "BUYSELL\r\nSECBOARD\r\nSECCODE\r\nPRICE\r\nQUANTITY\r\nACCOUNT\r\nCLIENTCODE\r\n"
            "BROKERREF\r\nMKTLIMIT\r\nIMMCANCEL\r\nSPLITFLAG");
    }
};

// The confirmation of a buy order and of a sell order in a packet.
bool RenderConfirmations(const QDir& out) {
    struct Sample {
        const char* name;
        const char* side;
        qint64 price;
        qint64 quantity;
        int mode;
    };
    // Price and quantity are written to the fields as raw integers. The two samples also differ in
    // side and in the DialogMode they set.
    const Sample samples[] = {{"confirm-buy-order", "B", 1234500, 250, 0},
                              {"confirm-sell-order", "S", 1229500, 1200, 4}};
    for (const Sample& s : samples) {
        TShotOrderSet set;
        if (set.RecordCount() == 0) return false;
        // The helper silently skips a field the set does not have, so one missing field does not
        // fail the render.
        const auto put = [&](const char* field, const QVariant& value) {
            if (TMemField* f = set.FindField(QString::fromLatin1(field))) f->SetAsVariant(value);
        };
        put("BUYSELL", QString::fromLatin1(s.side));
        put("SECBOARD", QStringLiteral("EQBR"));
        put("SECCODE", QStringLiteral("BRST"));
        put("PRICE", s.price);
        put("QUANTITY", s.quantity);
        put("ACCOUNT", QStringLiteral("T010001"));
        put("CLIENTCODE", QStringLiteral("C0001"));
        put("BROKERREF", QStringLiteral("desk 7"));
        put("MKTLIMIT", QStringLiteral("L"));
        put("IMMCANCEL", QStringLiteral(" "));
        put("SPLITFLAG", QStringLiteral("S"));
        set.DialogMode = s.mode;
        TConfirmationModel model(set);
        TdlgConfirmation dialog(model);
        dialog.show();
        if (!Save(dialog, out, QString::fromLatin1(s.name))) return false;
    }
    return true;
}

// The order dialog over a bond of the simulator: price, lots, value and accrued interest filled.
bool RenderOrderDialog(const QDir& out) {
    // The main window's calculator, so the dialog shows its "Calculate profit".
    SetProfitCalculatorOpener(ExecuteProfitCalculator);
    // The model is filled through the dialog's own Model(), as the dialog's inputs would fill it.
    // Price and quantity go in as raw integers.
    TdlgOrder dialog;
    TOrderModel& m = dialog.Model();
    m.SetSide(TOrderModel::sdBuy);
    m.SetBoard(QStringLiteral("BNDS"));
    m.SetSecurity(QStringLiteral("UA4000900011"));
    m.SetAccount(QStringLiteral("T010001"));
    m.SetPrice(98540);
    m.SetQuantity(12);
    m.SetReference(QStringLiteral("desk 7"));
    dialog.show();
    // adjustSize after show fits the dialog to the size hint of its filled content before the
    // grab.
    dialog.adjustSize();
    const bool saved = Save(dialog, out, QStringLiteral("order-dialog"));
    // The opener is reset after the grab so that it does not stay set for the later renders.
    SetProfitCalculatorOpener(nullptr);
    return saved;
}

// The quote and deal forms over the simulator's securities: a firm quote, a deal to another firm,
// a repo quote with its second leg and a repo deal; then the connection information.
bool RenderDealDialogs(const QDir& out) {
    bool saved = true;
    // The helper shows the dialog, fits it to its content, saves it under the name and folds the
    // result into `saved`.
    const auto show = [&](QWidget& dialog, const char* name) {
        dialog.show();
        dialog.adjustSize();
        saved = Save(dialog, out, QString::fromLatin1(name)) && saved;
    };
    {
        TdlgQuote dialog;
        TDealDlgModel& m = dialog.Model();
        m.SetSide(TDealDlgModel::sdBuy);
        m.SetBoard(QStringLiteral("EQQT"));
        m.SetSecurity(QStringLiteral("KRPE"));
        m.SetSettleCode(QStringLiteral("T1"));
        m.SetPrice(455000);
        m.SetQuantity(30);
        show(dialog, "quote-dialog");
    }
    {
        TdlgNegdeal dialog;
        // Model() is cast without a check to the negotiated-deal model, so this relies on that
        // dialog's model being of that type. The same holds for the two repo dialogs below.
        auto& m = static_cast<TNegdealModel&>(dialog.Model());
        m.SetSide(TDealDlgModel::sdSell);
        m.SetBoard(QStringLiteral("EQN2"));
        m.SetSecurity(QStringLiteral("BRST"));
        m.SetCpFirm(QStringLiteral("FIRM02"));
        m.SetAccount(QStringLiteral("T010001"));
        m.SetSettleCode(QStringLiteral("T2"));
        m.EnterQuantity(10);
        m.EnterPrice(126000);
        m.SetReference(QStringLiteral("desk 7"));
        show(dialog, "negdeal-dialog");
    }
    {
        TdlgRepoQuote dialog;
        auto& m = static_cast<TRepoQuoteModel&>(dialog.Model());
        m.SetSide(TDealDlgModel::sdSell);
        m.SetBoard(QStringLiteral("REPO"));
        m.SetSecurity(QStringLiteral("UA4000900011"));
        m.SetSettleCode(QStringLiteral("R007"));
        m.SetQuantity(100);
        m.SetRepoRate(155000);
        m.SetRepoValue(9850000);
        show(dialog, "repo-quote-dialog");
        // The second-leg parameters are built over the same model `m`. If Read() fails, the render
        // is marked failed and no picture is taken.
        TdlgRepo2Params params(m);
        if (params.Read())
            show(params, "repo-order-parameters");
        else
            saved = false;
    }
    {
        TdlgRepoNegdeal dialog;
        auto& m = static_cast<TRepoNegdealModel&>(dialog.Model());
        m.SetSide(TDealDlgModel::sdBuy);
        m.SetBoard(QStringLiteral("REPO"));
        m.SetSecurity(QStringLiteral("UA4000900011"));
        m.SetCpFirm(QStringLiteral("FIRM02"));
        m.SetAccount(QStringLiteral("T010001"));
        m.SetSettleCode(QStringLiteral("R007"));
        m.SetQuantity(20);
        m.SetRepoRate(145000);
        m.SetRepoOrderValue(1970000);
        show(dialog, "repo-negdeal-dialog");
    }
    {
        // Any of Profile, its selected network or User may be missing. The dialog then gets empty
        // strings or a null time in its place.
        const TNetwork* network = Profile ? Profile->Networks().Selected() : nullptr;
        TdlgServerInfo dialog(network ? network->Server : QString(), network ? network->Host : QString(),
                              User ? User->LogonMoment() : QDateTime());
        show(dialog, "connection-info");
    }
    return saved;
}

// The yields of a packet's entries as the simulator works them out: two bonds and a share that has
// none.
bool RenderYieldResults(const QDir& out) {
    TYieldList items;
    // Each entry gets its index, security, board, side and raw price. Every entry uses settlement
    // code "T0".
    const auto add = [&](int idx, const char* security, const char* board, char side, int64_t price) {
        TYieldItem item;
        item.Idx = idx;
        item.Security = QString::fromLatin1(security);
        item.Board = QString::fromLatin1(board);
        item.BuySell = QLatin1Char(side);
        item.Price = price;
        item.SettleCode = QStringLiteral("T0");
        items.push_back(item);
    };
    add(0, "UA4000900011", "BNDS", 'B', 98540);
    add(1, "BRST", "EQBR", 'S', 123450);
    add(2, "UA4000900029", "BNDS", 'S', 100120);
    TCalcYieldClient client;
    // The yields are asked for with the logged user's session. If there is no user or the result
    // is not Ok, the render ends without a picture.
    if (!User || !CalcYields(client, User->SessionId(), items).Ok) return false;
    TdlgCalcYieldResult dialog(items);
    dialog.show();
    dialog.adjustSize();
    return Save(dialog, out, QStringLiteral("yield-results"));
}

// The packet dialog over four orders, one of each status with the server's answers, and the
// question of saving orders to the packet.
bool RenderPacketDialogs(const QDir& out) {
    bool saved = true;
    {
        // The callback answers true to every question it gets. The dialog shows packet kind 1, the
        // same kind RenderPacketRun fills.
        TdlgPacket dialog([](const QString&) { return true; });
        dialog.ShowKind(1);
        TPacket* packet = dialog.Current();
        // The orders reach the packet through its own CSV import. The header is CsvColumns()
        // without its last character, followed by four ';'-separated rows. The file is written
        // beside the pictures and removed once it has loaded.
        QFile file(out.filePath(QStringLiteral("orders.csv")));
        if (!packet || !file.open(QIODevice::WriteOnly)) return false;
        file.write(packet->CsvColumns().chopped(1).toUtf8() + "\r\n" +
                   "BRST;EQBR;T010001;B;L;12.1;10;;desk 7;;;;;;;;\r\n"
                   "BRST;EQBR;T010001;B;L;12.1003;10;;;;;;;;;;\r\n"
                   "KRPE;EQBR;T010001;S;L;46.5;5;;;;;;;;;;\r\n"
                   "PLAG;EQBR;T010001;S;L;3.215;20;;;;;;;;;;\r\n");
        file.close();
        // If fewer than four records load, the import dropped a row, and the statuses below would
        // address rows that are not there.
        if (!packet->LoadFromFile(file.fileName()) || packet->RecordCount() < 4) return false;
        file.remove();
        // Rows 0 to 2 each get a different status, and rows 0 and 1 get the server's answer texts.
        // Row 3 stays as loaded but is checked. Publish comes after all the edits and before the
        // dialog is shown.
        packet->SetStatus(0, psEntered);
        packet->SetResultText(0, QStringLiteral("(205) Order #1000129 entered."));
        packet->SetStatus(1, psFailed);
        packet->SetResultText(
            1, QStringLiteral("(350) The price must be positive and a multiple of the price step 0.0050."));
        packet->SetStatus(2, psUnknown);
        packet->SetChecked(3, true);
        packet->Publish();
        // At the size it opens with.
        dialog.show();
        saved = Save(dialog, out, QStringLiteral("packet-dialog")) && saved;
    }
    {
        TdlgStoreOrdersToPacket dialog(1, QStringLiteral("BRST"), QStringLiteral("EQBR"), QStringLiteral("Orders"));
        dialog.show();
        dialog.adjustSize();
        saved = Save(dialog, out, QStringLiteral("store-to-packet")) && saved;
    }
    return saved;
}

// The execution dialog in the middle of a run of orders far below the market, every fortieth of
// them refused for its price; the run is stopped once the picture is taken.
bool RenderPacketRun(const QDir& out) {
    // The packet of kind 1 is emptied and refilled with 3000 identical buy orders of quantity 1.
    TPacketModel model;
    model.Init();
    TPacket* packet = model.PacketOfKind(1);
    if (!packet) return false;
    TBaseParamSet& records = packet->Records();
    records.Clear();
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i) {
        records.Append();
        // A char field takes the first character of the value, and any other field takes the whole
        // string. A field the records lack is skipped.
        for (const auto& [name, value] :
             {std::pair{"SECBOARD", "EQBR"}, std::pair{"SECCODE", "PLAG"}, std::pair{"ACCOUNT", "T010001"},
              std::pair{"BUYSELL", "B"}, std::pair{"MKTLIMIT", "L"}, std::pair{"SPLITFLAG", "S"},
              std::pair{"IMMCANCEL", "N"}}) {
            TMemField* field = records.FindField(QString::fromLatin1(name));
            if (field && field->DataType() == mftChar)
                field->SetAsChar(QLatin1Char(value[0]));
            else if (field)
                field->SetAsString(QString::fromLatin1(value));
        }
        // i % 40 == 7 holds for i = 7, 47, 87, …, so 3000 / 40 = 75 rows get 10003 instead of
        // 10000.
        records.SetAsInt64(QStringLiteral("PRICE"), i % 40 == 7 ? 10003 : 10000);
        records.SetAsInt64(QStringLiteral("QUANTITY"), 1);
        // Every row starts as not entered and gets its own new GUID.
        records.SetAsInteger(QStringLiteral("TRANSTATUS"), psNotEntered);
        records.SetAsString(QStringLiteral("GUID"), TBaseParamSet::NewGuid());
    }
    // Progress starts from zero, and both Total and ToRun are set to the record count, 3000.
    packet->RunAll = true;
    packet->Progress = TOutputProcessInfo{};
    packet->Progress.Total = packet->Progress.ToRun = packet->RecordCount();
    TdlgExecutePacket dialog(*packet);
    // Asking for confirmation and deleting executed rows are both switched off, so the run neither
    // stops to ask nor shrinks the list while the picture is taken.
    dialog.AskConfirmationBox()->setChecked(false);
    dialog.DeleteExecutedBox()->setChecked(false);
    dialog.show();
    dialog.adjustSize();
    // StartStop starts the run. The loop then pumps events until a third of the lines (1000) have
    // been processed or 60 s have passed.
    dialog.StartStop();
    QElapsedTimer clock;
    clock.start();
    while (packet->Progress.Processed < kLines / 3 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The picture is grabbed at once, mid-run, rather than through Save, whose 200 ms wait would
    // let the run move on. It is written to disk only after the run has stopped.
    const QPixmap picture = dialog.grab();
    // The run is stopped, and the wait for it to finish ends at the latest 90 s after the clock
    // started.
    if (dialog.Run()) dialog.Run()->Stop();
    while (dialog.Run() && dialog.Run()->Running() && clock.elapsed() < 90000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The 3000 rows are cleared so that they do not stay in the packet of kind 1.
    records.Clear();
    const QString file = out.filePath(QStringLiteral("packet-run.png"));
    // If fewer than 1000 lines were processed in time, the render fails and nothing is saved.
    if (packet->Progress.Processed < kLines / 3 || !picture.save(file)) return false;
    std::printf("%s\n", file.toUtf8().constData());
    return true;
}

// The profit calculator on a bond's row: its price turned into the yield, the answer shown.
bool RenderProfitCalculator(const QDir& out) {
    // The record has a raw integer price and a settlement date of now. Calculate must succeed
    // before the dialog is shown.
    TProfitCalculatorRecord record;
    record.Board = QStringLiteral("BNDS");
    record.SecCode = QStringLiteral("UA4000900011");
    record.SettleDate = QDateTime::currentDateTime();
    record.Price = 9854000;
    TdlgProfitCalculator dialog(pcmSecurities, record);
    if (!dialog.Model().Calculate(TProfitCalculatorModel::cdToYield)) return false;
    dialog.show();
    dialog.adjustSize();
    return Save(dialog, out, QStringLiteral("profit-calculator"));
}

// The typed filter of a price between two values, the search over the securities' codes and the
// properties of their window on both pages.
bool RenderTableTools(const QDir& out) {
    bool saved = true;
    {
        // The filter text uses the same '|'-joined layout as the "between" results in the typed
        // filter test. The model holds a pointer to `filter`, which lives to the end of the block.
        TScalarFilter filter(fkNumber);
        filter.TypeName = QStringLiteral("PRICE");
        filter.SetText(QStringLiteral("10|98.5|101.25"));
        TColumnFilterModel model;
        model.SetFilter(&filter);
        TdlgTypedFilter dialog(model);
        dialog.show();
        saved = Save(dialog, out, QStringLiteral("typed-filter")) && saved;
    }
    // The window owns the SECS table the broker makes. A null table ends the render before the
    // grid is bound.
    auto window = std::make_unique<TTableWindow>(QStringLiteral("SHOT"), QStringLiteral("SECS"),
                                                 TrdTablesBroker->MakeTable(QStringLiteral("SECS"), nullptr));
    TTrdTable* table = window->Table();
    if (!table) return false;
    // The refresh and the wait for the read give the grid rows, so the search has something to
    // find.
    table->Refresh(true);
    table->WaitForRead();
    TRavoGridView grid;
    grid.resize(700, 300);
    grid.BindTable(table);
    grid.UpdateFromTable();
    {
        // The search model is bound to the grid's SECCODE column and moved into the dialog. The
        // dialog then owns it.
        auto model = std::make_unique<TGridSearchModel>(&grid);
        model->SetColumn(grid.ColumnIndexByName(QStringLiteral("SECCODE")));
        TdlgSearch search(std::move(model));
        search.SetSearchText(QStringLiteral("B"));
        // The search runs before the dialog is shown. The 300 ms wait lets its results reach the
        // dialog before the grab.
        search.SearchNow();
        Wait(300);
        search.show();
        saved = Save(search, out, QStringLiteral("search")) && saved;
    }
    // Each page gets a fresh setup loaded from the window. The page decides the file name: the
    // columns page is "column-setup" and the other is "window-properties".
    for (int page : {TdlgBrowseSetup::pgAppearance, TdlgBrowseSetup::pgColumns}) {
        TBrowseSetup setup;
        setup.Load(window.get());
        TdlgBrowseSetup dialog(setup, page);
        dialog.show();
        dialog.adjustSize();
        saved = Save(dialog, out,
                     page == TdlgBrowseSetup::pgColumns ? QStringLiteral("column-setup")
                                                        : QStringLiteral("window-properties")) &&
                saved;
    }
    grid.BindTable(nullptr);
    return saved;
}

// The withdrawal dialogs: orders under a price on both sides, received deals of a firm rejected,
// quotes of one settlement code, and money from a dollar account.
bool RenderWithdrawalDialogs(const QDir& out) {
    bool saved = true;
    {
        TdlgWdOrders dialog;
        TWdOrdersModel& m = dialog.Model();
        m.SetBoard(QStringLiteral("EQBR"));
        m.SetSecurity(QStringLiteral("PLAG"));
        m.SetCondition(TWdOrdersModel::cnLess);
        m.SetPrice(30000);
        m.SetBothSides(true);
        dialog.show();
        dialog.adjustSize();
        saved = Save(dialog, out, QStringLiteral("withdraw-orders")) && saved;
    }
    {
        TdlgWdNegdeals dialog;
        // A withdrawal param set of the negotiated-deal kind is filled with 'R' for SENTRECV, the
        // board and the firm. The dialog's model then loads from it.
        auto set = NewParamSet(TParamSetKind::WdNegdeal);
        set->Init();
        set->SetAsChar(QStringLiteral("SENTRECV"), QLatin1Char('R'));
        set->SetAsString(QStringLiteral("SECBOARD"), QStringLiteral("EQN2"));
        set->SetAsString(QStringLiteral("FIRMID"), QStringLiteral("FIRM02"));
        dialog.Model().LoadFromParamSet(*set);
        dialog.show();
        dialog.adjustSize();
        saved = Save(dialog, out, QStringLiteral("reject-negdeals")) && saved;
    }
    {
        TdlgWdQuotes dialog;
        TWdQuotesModel& m = dialog.Model();
        m.SetBoard(QStringLiteral("EQQT"));
        m.SetSecurity(QStringLiteral("CHPT"));
        m.SetSettleCode(QStringLiteral("T0"));
        dialog.show();
        dialog.adjustSize();
        saved = Save(dialog, out, QStringLiteral("withdraw-quotes")) && saved;
    }
    {
        TdlgTransRavoTransferA dialog;
        TWithdrawalModel& m = dialog.Model();
        m.SetAccount(QStringLiteral("TUSD0103"));
        m.SetMoney(true);
        // The money amount is set as a raw integer.
        m.SetQuantity(1234500);
        dialog.show();
        dialog.adjustSize();
        saved = Save(dialog, out, QStringLiteral("asset-withdrawal")) && saved;
    }
    return saved;
}

// A message being written to a user, the viewer on the newest message, and the password dialog
// half filled.
bool RenderMessageDialogs(const QDir& out) {
    bool saved = true;
    {
        TdlgSendMessage dialog;
        dialog.AddressTo(QStringLiteral("TRADER2"));
        dialog.TextEdit()->setPlainText(QStringLiteral("The bond's settlement moves to tomorrow.\nPlease confirm."));
        dialog.show();
        saved = Save(dialog, out, QStringLiteral("send-message")) && saved;
    }
    {
        TdlgViewMessage dialog;
        QElapsedTimer waited;
        waited.start();
        // The wait for the newest message to load lasts up to 5 s, processing events in 50 ms
        // slices. After a timeout the dialog is shown anyway.
        while (!dialog.Model().Loaded() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        dialog.show();
        saved = Save(dialog, out, QStringLiteral("view-message")) && saved;
    }
    {
        TdlgChangePwd dialog;
        dialog.CurrentEdit()->setText(QStringLiteral("*****"));
        dialog.show();
        saved = Save(dialog, out, QStringLiteral("change-password")) && saved;
    }
    return saved;
}

// The securities lookup as it drops down under a combo, a few letters typed in its search box.
bool RenderLookup(const QDir& out) {
    // Without a lookup manager, or if the lookup cannot be made or opened, the render returns
    // false and nothing is saved.
    if (!LookupManager) return false;
    auto lookup = LookupManager->CreateLookup<TDBLookup>(QStringLiteral("Securities"));
    if (!lookup) return false;
    // One board's securities, as the order dialog offers them.
    lookup->SetCondition(QStringLiteral("SECBOARD = :SECBOARD"));
    lookup->SetParam(QStringLiteral("SECBOARD"), QStringLiteral("EQBR"));
    lookup->Open();
    if (!lookup->IsOpen()) return false;
    TdlgLookup dialog(*lookup);
    // The text "pl" is put in the search box, so the picture shows the list after that search.
    dialog.SetSearchText(QStringLiteral("pl"));
    dialog.show();
    return Save(dialog, out, QStringLiteral("lookup"));
}

// The edit dialog choosing a board's securities and preset, then the data sets editor over that
// board and another.
bool RenderValueSets(const QDir& out) {
    // The sets are initialised from the server's boards. Without any board there is nothing to
    // choose and the render fails.
    auto sets = ObjectFactory().CreateObject<TValueSetsManager>();
    sets->Init();
    if (sets->Boards().empty()) return false;
    const QString board = sets->Boards().front().Code;
    sets->SetKind(vsSecs);
    // Only the first board is selected. RefreshSelection must follow so the sets reflect the new
    // selection.
    for (TVSBoard& b : sets->Boards()) b.Selected = b.Code == board;
    sets->RefreshSelection();
    bool saved = true;
    {
        TdlgValueSetEdit edit(*sets);
        const QStringList candidates = edit.Candidates();
        // At most the first three candidates are selected, min(3, size), and the first becomes the
        // default. An empty candidate list selects nothing and sets no default.
        edit.Select(candidates.mid(0, std::min<qsizetype>(3, candidates.size())));
        if (!candidates.isEmpty()) edit.SetDefaultValue(candidates.front());
        edit.show();
        saved = Save(edit, out, QStringLiteral("value-set-edit")) && saved;
        // Commit runs after the grab. It writes the edit's list, exclusion and default into
        // `sets`, which the data sets dialog below then shows.
        sets->Commit(edit.List(), edit.Exclude(), edit.DefaultValue());
    }
    // With a second board whose list is open, the common list is the first board's.
    QStringList chosen{board};
    // A second board is added only when the server has one. Otherwise the dialog shows the first
    // board alone.
    if (sets->Boards().size() > 1) chosen << sets->Boards()[1].Code;
    TdlgValueSets dialog(*sets);
    dialog.SelectBoards(chosen);
    dialog.show();
    return Save(dialog, out, QStringLiteral("value-sets")) && saved;
}

bool RenderAbout(const QDir& out) {
    // The login is passed only while a user is logged on; otherwise it is empty.
    TdlgAbout about(0, User && User->IsLogged() ? User->Login() : QString());
    about.show();
    return Save(about, out, QStringLiteral("about"));
}

// The toolbars of a trader who logs on after an investor in the same run: the investor's (no
// trading buttons), then the trader's over an active order (enter, edit, withdraw and the book
// enabled). Ends logged on as the trader.
bool RenderToolbarsAfterAnInvestor(const QDir& out, TConsoleLogonUI& ui, const QString& password) {
    // `ui` is the log-on UI main handed to the builder. Changing its login and password decides
    // who the Connect action logs on as. The trader's login is kept so it can be put back.
    const QString trader = ui.Login;
    TfrmMain frame;
    frame.resize(1280, 800);
    // These hooks make Connect and Disconnect go through the builder's log-on and log-off.
    frame.LogOn = [] { return Builder().ExecuteLoginDlg(); };
    frame.LogOff = [] { Builder().ExecuteLogout(); };
    frame.show();
    frame.BeginWork();
    // The run is already logged on as the trader, so the first step is to disconnect.
    frame.Action("Disconnect")->trigger();
    ui.Login = QStringLiteral("INVESTOR1");
    ui.Password = password;  // the demo users share it
    frame.Action("Connect")->trigger();
    // If Connect did not leave the frame working, the log-on failed.
    if (!frame.Working()) return false;
    bool saved = Save(frame, out, QStringLiteral("toolbar-investor"));
    frame.Action("Disconnect")->trigger();
    ui.Login = trader;
    ui.Password = password;
    frame.Action("Connect")->trigger();
    if (!frame.Working()) return false;
    frame.Action("Orders")->trigger();
    TTableWindow* orders = frame.Sheets().ActiveWindow();
    if (!orders || !orders->Table()->WaitForRead()) return false;
    Wait(1500);  // the first refreshes of the new work are done with
    TTrdTable* table = orders->Table();
    // Table records are numbered from 1 and grid rows from 0, hence r - 1. Only the first record
    // with 'O' in OS is selected, and the grid gets focus so that the toolbar follows that row.
    for (int r = 1; r <= table->GetRecordCount(); ++r) {
        table->SetRecNo(r);
        if (table->GetChar(QStringLiteral("OS")) != QLatin1Char('O')) continue;
        TRavoGridView* grid = TSheets::GridOf(orders);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(r - 1, 0));
        break;
    }
    saved = Save(frame, out, QStringLiteral("toolbar-trader-after-investor")) && saved;
    // The trader stays logged on, so main's log-out at the end still applies.
    frame.EndWork();
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    TGuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ravo-screenshots"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the terminal's windows over a simulator to PNG files."));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("H"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("P")});
    parser.addOption(
        {QStringLiteral("user"), QStringLiteral("Login."), QStringLiteral("LOGIN"), QStringLiteral("TRADER1")});
    parser.addOption({QStringLiteral("password-env"), QStringLiteral("Environment variable holding the password."),
                      QStringLiteral("VAR")});
    parser.addOption({QStringLiteral("book"), QStringLiteral("Board and security of the order book."),
                      QStringLiteral("BOARD,SEC"), QStringLiteral("EQBR,BRST")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("language"),
                      QStringLiteral("Interface language from the start (English, Russian, Ukrainian); the profile's "
                                     "by default."),
                      QStringLiteral("NAME")});
    parser.process(app);
    // port, password-env and out have no defaults, so each must be given.
    for (const char* required : {"port", "password-env", "out"})
        if (!parser.isSet(QString::fromLatin1(required)))
            return Fail(QStringLiteral("--%1 is required.").arg(QLatin1String(required)));
    // The password is read from the named environment variable and never appears on the command
    // line. An unset variable ends the run before any service starts.
    const QByteArray variable = parser.value(QStringLiteral("password-env")).toLocal8Bit();
    if (!qEnvironmentVariableIsSet(variable.constData()))
        return Fail(QStringLiteral("the environment variable %1 is not set.").arg(QString::fromLocal8Bit(variable)));
    QDir out(parser.value(QStringLiteral("out")));
    // mkpath(".") creates the output folder together with any missing parents.
    if (!out.mkpath(QStringLiteral("."))) return Fail(QStringLiteral("cannot make %1.").arg(out.path()));
    // The book must split on ',' into exactly two parts. Each part is trimmed when RenderSheet
    // gets it.
    const QStringList book = parser.value(QStringLiteral("book")).split(QLatin1Char(','));
    if (book.size() != 2) return Fail(QStringLiteral("--book takes BOARD,SEC."));

    // The console message service stays installed for the whole run. It is removed before return,
    // because it is a stack object.
    TConsoleMessageService messages;
    SetMessageService(&messages);
    TConsoleLogonUI ui;
    ui.Login = parser.value(QStringLiteral("user"));
    ui.Password = qEnvironmentVariable(variable.constData());
    int code = 0;
    try {
        // Profile and Translator are used right after this, so the services are created first.
        Builder().CreateStartServices();
        if (parser.isSet(QStringLiteral("language"))) {
            // The profile's language is the one the log-on applies and asks the server's texts in.
            const QString language = parser.value(QStringLiteral("language"));
            Profile->SetLanguage(language);
            Translator->SelectLanguage(language);
        }
        // The log-on dialogs are rendered before the builder gets the console log-on UI and before
        // anyone is logged on.
        if (!RenderLogonDialogs(out)) code = Fail(QStringLiteral("the log-on dialogs."));
        Builder().LogonUI = &ui;
        Profile->BeginUpdate();  // this run's address only: the saved profile stays
        TNetwork* n = Profile->Networks().Selected();
        n->Host = parser.value(QStringLiteral("host"));
        // toInt gives 0 for text that is not a number, and that 0 becomes the port.
        n->Port = static_cast<uint16_t>(parser.value(QStringLiteral("port")).toInt());
        // Every render after this needs a logged-on user and the trade data. A failed render sets
        // code but the run goes on, so the later pictures are still made.
        if (!Builder().ExecuteLoginDlg() || !User->IsLogged() || !TradeData) {
            code = Fail(QStringLiteral("the log-on failed."));
        } else {
            if (!RenderSelectBoards(out)) code = Fail(QStringLiteral("the board selection."));
            if (!RenderSheet(out, book[0].trimmed(), book[1].trimmed())) code = Fail(QStringLiteral("the sheet."));
            if (!RenderRestart(out)) code = Fail(QStringLiteral("the layout after a restart."));
            if (!RenderMessages(out)) code = Fail(QStringLiteral("the messages."));
            if (!RenderConfirmations(out)) code = Fail(QStringLiteral("the confirmations."));
            if (!RenderLookup(out)) code = Fail(QStringLiteral("the lookup."));
            if (!RenderAbout(out)) code = Fail(QStringLiteral("the about window."));
            if (!RenderOrderDialog(out)) code = Fail(QStringLiteral("the order dialog."));
            if (!RenderWithdrawalDialogs(out)) code = Fail(QStringLiteral("the withdrawal dialogs."));
            if (!RenderMessageDialogs(out)) code = Fail(QStringLiteral("the message and password dialogs."));
            if (!RenderProfitCalculator(out)) code = Fail(QStringLiteral("the profit calculator."));
            if (!RenderDealDialogs(out)) code = Fail(QStringLiteral("the quote and deal dialogs."));
            if (!RenderYieldResults(out)) code = Fail(QStringLiteral("the yield results."));
            if (!RenderPacketDialogs(out)) code = Fail(QStringLiteral("the packet dialogs."));
            if (!RenderValueSets(out)) code = Fail(QStringLiteral("the data sets."));
            if (!RenderTableTools(out)) code = Fail(QStringLiteral("the filter, search and column setup."));
            if (!RenderPacketRun(out)) code = Fail(QStringLiteral("the packet run."));
            // This render comes last because it logs off and on again and changes the login in
            // `ui`.
            if (!RenderToolbarsAfterAnInvestor(out, ui, qEnvironmentVariable(variable.constData())))
                code = Fail(QStringLiteral("the toolbars after an investor."));
        }
        // Whoever is still logged on is logged out before the services are freed.
        if (User && User->IsLogged()) Builder().ExecuteLogout();
        Builder().FreeStartServices();
    } catch (const std::exception& e) {
        // An exception from any step ends the run with code 1 and prints its text.
        code = Fail(QString::fromUtf8(e.what()));
    }
    SetMessageService(nullptr);
    return code;
}
