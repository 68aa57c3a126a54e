// Reference windows: boards, schedule, firms, currencies, securities, indexes,
// users, client codes, trading accounts and bridge clients.

#include "data/classifier.h"
#include "tables/plain_tables.h"
#include "tables/table_texts.h"

using namespace Qt::Literals::StringLiterals;
using namespace PlainTables;

namespace {
// Texts read from this file are looked up by key with an English default.
const QString ConfigTexts = u"config.xml"_s;

// Caption and hint come from different keys but share the same English default. Both securities
// tables use them for CURRENCYID.
QString SecsCurrencyCaption() { return TableText(ConfigTexts, u"Table.Secs.Currency.Caption"_s, u"Settle currency"_s); }
QString SecsCurrencyHint() {
    return TableText(ConfigTexts, u"Table.Secs.Currency.Description"_s, u"Settle currency"_s);
}
}  // namespace

// ---- BOARDS ----

TBoardsTable::TBoardsTable() {
    Bounds = QRect(0, 0, 542, 332);
    RelatedActions = {u"RepoQuotebook"_s};
    // The repo quote book is both the only related action and the default action.
    DefaultAction = u"RepoQuotebook"_s;
}

QString TBoardsTable::GetServerTableName() const { return u"BOARDS"_s; }
QString TBoardsTable::GetCacheTableName() const { return u"BOARDS"_s; }
int TBoardsTable::GetIconIndex() const { return 132; }

void TBoardsTable::DeclareFields() {
    TTrdFields& f = Fields();
    // The board name has a Latin alternative in LATNAME.
    f.Add(u"BOARDNAME"_s, 190)->SetLatinField(u"LATNAME"_s);
    LookupFilter(f.Add(u"BOARDID"_s, 72), u"Boards"_s);
    f.AddEnum(u"STATUS"_s, 44, u"TSTATUS"_s);
    // MARKETID is hidden and kept out of setup by foNoSetup, but it still carries a Markets value
    // filter.
    Hidden(
        LookupFilter(f.AddLookup(u"MARKETID"_s, 158, QString(), QString(), u"MARKETNAME"_s, u"MARKETS"_s), u"Markets"_s)
            ->Include(Opts(foNoSetup)));
}

// The only action offered from a board is its repo quote book.
void TBoardsTable::FillContext(QStringList& tags) {
    // Without a current row or a known board, no tag is added and the repo quote book action is
    // not offered.
    if (RowBoardHas(*this, 10)) tags << u"RepoQuotes"_s;
}

// A parameter named SECBOARD is matched to this table's BOARDID; every other name passes through
// unchanged.
QString TBoardsTable::MapParamField(const QString& name) const { return name == u"SECBOARD"_s ? u"BOARDID"_s : name; }

// ---- TRADETIME ----

TTradeTimeTable::TTradeTimeTable() {
    Bounds = QRect(0, 0, 900, 744);
    // Rows are sorted by time, then by board, then by security.
    SortFields = {{u"TIME"_s, false}, {u"BOARDID"_s, false}, {u"SECCODE"_s, false}};
}

QString TTradeTimeTable::GetServerTableName() const { return u"TRADETIME"_s; }
QString TTradeTimeTable::GetCacheTableName() const { return u"TRADETIME"_s; }
int TTradeTimeTable::GetIconIndex() const { return 136; }

void TTradeTimeTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"TIME"_s, 74);
    // Each type shows its DESCRIPTION from TRDTIMETYPES, and the column can be filtered by the
    // TradeTimeTypes list.
    LookupFilter(f.AddLookup(u"TYPE"_s, 282, QString(), QString(), u"DESCRIPTION"_s, u"TRDTIMETYPES"_s),
                 u"TradeTimeTypes"_s);
    f.AddEnum(u"STATUS"_s, 48, u"TTIMESTATUS"_s);
    LookupFilter(f.AddLookup(u"BOARDID"_s, 200, QString(), QString(), u"BOARDNAME"_s, u"BOARDS"_s), u"Boards"_s);
    LookupFilter(f.Add(u"SECCODE"_s, 106), u"Secs"_s);
    LookupFilter(f.AddLookup(u"MARKETID"_s, 166, QString(), QString(), u"MARKETNAME"_s, u"MARKETS"_s), u"Markets"_s);
    LookupFilter(f.AddLookup(u"INSTRID"_s, 166, QString(), QString(), u"INSTRNAME"_s, u"INSTRUMENTS"_s),
                 u"Instruments"_s);
}

// ---- FIRMS ----

TFirmsTable::TFirmsTable() {
    Bounds = QRect(0, 0, 828, 664);
    SortFields = {{u"FIRMNAME"_s, false}};
    // The only related action is the firm's quotes.
    RelatedActions = {u"FirmQuotes"_s};
}

QString TFirmsTable::GetServerTableName() const { return u"FIRMS"_s; }
QString TFirmsTable::GetCacheTableName() const { return u"FIRMS"_s; }
int TFirmsTable::GetIconIndex() const { return 137; }

void TFirmsTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"FIRMNAME"_s, 228);
    LookupFilter(f.Add(u"FIRMID"_s, 98), u"Firms"_s);
    // STATUS is shown through the TSTATUS enum, which is also used by the boards, users and
    // trading accounts tables.
    f.AddEnum(u"STATUS"_s, 52, u"TSTATUS"_s);
    f.Add(u"EDRPOU"_s, 94);
    f.Add(u"PHONE"_s, 240);
}

// ---- CURRENCY ----

TCurrencyTable::TCurrencyTable() {
    Bounds = QRect(0, 0, 446, 110);
    // Rows are sorted by currency code.
    SortFields = {{u"CURRCODE"_s, false}};
}

QString TCurrencyTable::GetServerTableName() const { return u"CURRENCY"_s; }
QString TCurrencyTable::GetCacheTableName() const { return u"CURRENCY"_s; }
int TCurrencyTable::GetIconIndex() const { return -1; }

void TCurrencyTable::DeclareFields() {
    TTrdFields& f = Fields();
    // With the rate stored in units of 1/10000, a stored 275000 is shown as 27.5000.
    f.Add(u"CURRCODE"_s, 66);
    f.Add(u"CURRENCYNAME"_s, 140);
    // The cache keeps the rate as an integer in units of 1/10000.
    f.Add(u"CROSSRATE"_s, 108)
        ->SetSqlExpr(u"CAST(CAST(%0:sCROSSRATE as bigint) as numeric(11, 4)) / 10000"_s)
        ->SetTypeName(u"FLOAT"_s)
        ->SetSize(10)
        ->SetDecimals(4);
    f.Add(u"QUANTITY"_s, 106);
}

// ---- SECUNIQ ----

TSecsTable::TSecsTable() {
    Bounds = QRect(0, 0, 1000, 668);
    SortFields = {{u"SECCODE"_s, false}};
    // The only related action is the profit calculator.
    RelatedActions = {u"ProfitCalculatorC"_s};
}

QString TSecsTable::GetServerTableName() const { return u"SECURITIES"_s; }
// This reads the same server table as the securities window but takes the snapshot table cached
// under the DESCRIPTIONS key. The name is empty when the snapshot has none.
QString TSecsTable::GetCacheTableName() const { return SnapshotTable(u"SECURITIES"_s, u"DESCRIPTIONS"_s); }
int TSecsTable::GetIconIndex() const { return 133; }

void TSecsTable::DeclareFields() {
    // For example, a FACEVALUE of 100000 with DECIMALS 2 shows as 1000.00.
    TTrdFields& f = Fields();
    LookupFilter(f.Add(u"SECCODE"_s, 62), u"Secs"_s);
    f.Add(u"SECNAME"_s, 180);
    // The face value is kept scaled like a price; unscaled it has decimals, whatever the server's type.
    f.Add(u"FACEVALUE"_s, 68)
        ->SetSqlExpr(u"T0.FACEVALUE / power(10,T0.DECIMALS)"_s)
        ->SetTypeName(u"FLOAT"_s)
        ->SetDecimals(2);
    // DECIMALS stays declared while hidden, because the FACEVALUE expression reads it.
    Hidden(f.Add(u"DECIMALS"_s, 50));
    f.Add(u"FACEUNIT"_s, 50);
    f.Add(u"CURRENCYID"_s, 50)->SetCaption(SecsCurrencyCaption())->SetHint(SecsCurrencyHint());
    f.Add(u"MATDATE"_s, 70);
    f.Add(u"ISSUESIZE"_s, 70);
    // Coupon value and period show empty when they are zero.
    f.Add(u"COUPONVALUE"_s, 90)->Include(Opts(foHideZero));
    f.Add(u"COUPONPERIOD"_s, 80)->Include(Opts(foHideZero));
    f.Add(u"NEXTCOUPON"_s, 70);
    f.Add(u"BUYBACKDATE"_s, 80)->SetHint(QString());
    f.Add(u"REGNUMBER"_s, 80);
    f.Add(u"ISIN"_s, 90);
    f.AddEnum(u"SECTYPE"_s, 70, u"TSECTYPE"_s);
    f.AddEnum(u"QUOTEBASIS"_s, 60, u"TQUOTEBASIS"_s);
}

void TSecsTable::Open() {
    TTrdTable::Open();
    // The caption and description are set after the base Open and come from the config text, not
    // from Main.
    const QString text = TableText(ConfigTexts, u"Table.SecUniq.Caption"_s, u"Security Descriptions"_s);
    SetCaption(text);
    SetDescription(text);
}

// ---- INDEXES ----

TIndexesTable::TIndexesTable() {
    Bounds = QRect(0, 0, 1158, 82);
    // Rows are sorted by the index's short name.
    SortFields = {{u"SHORTNAME"_s, false}};
}

QString TIndexesTable::GetServerTableName() const { return u"INDEXES"_s; }
QString TIndexesTable::GetCacheTableName() const { return u"INDEXES"_s; }
int TIndexesTable::GetIconIndex() const { return 138; }

void TIndexesTable::DeclareFields() {
    TTrdFields& f = Fields();
    // This helper adds a float column computed from an SQL expression, with the given decimals.
    auto computed = [&f](const QString& name, int width, const QString& sql, int decimals) {
        return f.Add(name, width)->SetSqlExpr(sql)->SetTypeName(u"FLOAT"_s)->SetDecimals(decimals);
    };
    // This helper reads a text from the config file with an English default.
    auto text = [](const QString& key, const QString& english) { return TableText(ConfigTexts, key, english); };
    f.Add(u"SHORTNAME"_s, 64);
    f.Add(u"INDEXCODE"_s, 74);
    // Index values are kept scaled by their own decimals.
    computed(u"OPENVALUE"_s, 64, u"T0.OPENVALUE / power(10,T0.DECIMALS)"_s, 4)->Include(Opts(foHideZero));
    // For example, a LASTVALUE of 123456 with DECIMALS 2 shows as 1234.5600.
    computed(u"LASTVALUE"_s, 68, u"T0.LASTVALUE / power(10,T0.DECIMALS)"_s, 4)->Include(Opts(foHideZero));
    computed(u"CURRENTVALUE"_s, 68, u"T0.CURRENTVALUE / power(10,T0.DECIMALS)"_s, 4)->Include(Opts(foHideZero));
    // The server sends no last change: a constant 0 that shows empty.
    CaptionAndHint(computed(u"CURRENTCHANGE"_s, 80, u"0.000"_s, 4)->Include(Opts(foHideZero)),
                   text(u"Table.Indexes.Change.Caption"_s, u"Last change"_s));
    // The change to close is computed as (CURRENTVALUE - LASTVALUE) unscaled, and it is 0 when
    // there is no last value. For example, current 125000, last 120000 and DECIMALS 2 give
    // 50.0000. This column has no foHideZero, so a zero is shown.
    CaptionAndHint(
        computed(u"CURRENTTOLAST"_s, 80,
                 u"iif(T0.LASTVALUE = 0, 0.0000, (T0.CURRENTVALUE - T0.LASTVALUE) / power(10,T0.DECIMALS))"_s, 4),
        text(u"Table.Indexes.ToLast.Caption"_s, u"To close"_s));
    // The percent change is computed on the raw values, so the scale cancels: 5000 * 100 / 120000
    // gives 4.17. NULLIF also keeps a zero last value from being a divisor.
    CaptionAndHint(
        computed(
            u"CURRENTTOLASTPCT"_s, 80,
            u"iif(T0.LASTVALUE = 0, 0.00, (CAST(T0.CURRENTVALUE - T0.LASTVALUE AS DOUBLE PRECISION) * 100) / NULLIF(T0.LASTVALUE, 0))"_s,
            2),
        text(u"Table.Indexes.ToLastPct.Caption"_s, u"To close, %"_s));
    // This mirrors the change to close but against the opening value, and it hides zero.
    CaptionAndHint(
        computed(u"CURRENTTOOPEN"_s, 80,
                 u"iif(T0.OPENVALUE = 0, 0.0000, (T0.CURRENTVALUE - T0.OPENVALUE) / power(10,T0.DECIMALS))"_s, 4)
            ->Include(Opts(foHideZero)),
        text(u"Table.Indexes.ToOpen.Caption"_s, u"To open"_s));
    // For example, current 125000 and open 100000 give 25.00. A zero opening value gives 0.00,
    // which is hidden.
    CaptionAndHint(
        computed(
            u"CURRENTTOOPENPCT"_s, 80,
            u"iif(T0.OPENVALUE = 0, 0.00, (CAST(T0.CURRENTVALUE - T0.OPENVALUE AS DOUBLE PRECISION) * 100) / NULLIF(T0.OPENVALUE, 0))"_s,
            2)
            ->Include(Opts(foHideZero)),
        text(u"Table.Indexes.ToOpenPct.Caption"_s, u"To open, %"_s));
    // TIME, NAME and LATNAME are plain columns.
    f.Add(u"TIME"_s, 110);
    f.Add(u"NAME"_s, 130);
    f.Add(u"LATNAME"_s, 130);
}

// ---- USERS ----

TUsersTable::TUsersTable() {
    Bounds = QRect(0, 0, 600, 200);
    // Rows are sorted by user name.
    SortFields = {{u"USERNAME"_s, false}};
}

QString TUsersTable::GetServerTableName() const { return u"USERS"_s; }
QString TUsersTable::GetCacheTableName() const { return u"USERS"_s; }
int TUsersTable::GetIconIndex() const { return 137; }

void TUsersTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"USERID"_s, 100);
    f.Add(u"USERNAME"_s, 226);
    f.AddEnum(u"STATUS"_s, 44, u"TSTATUS"_s);
    // LOGGEDON is shown through the TBOOLINT enum.
    f.AddEnum(u"LOGGEDON"_s, 60, u"TBOOLINT"_s);
    f.Add(u"IPCLIENT"_s, 130);
}

// ---- CLIENTCODES ----

TClientCodesTable::TClientCodesTable() {
    Bounds = QRect(0, 0, 364, 408);
    SortFields = {{u"CLIENTCODE"_s, false}};
}

QString TClientCodesTable::GetServerTableName() const { return u"CLIENTCODES"_s; }
QString TClientCodesTable::GetCacheTableName() const { return u"CLIENTCODES"_s; }
int TClientCodesTable::GetIconIndex() const { return 158; }

void TClientCodesTable::DeclareFields() {
    TTrdFields& f = Fields();
    // Client codes can be filtered by the Client lookup list.
    LookupFilter(f.Add(u"CLIENTCODE"_s, 110), u"Client"_s);
    f.Add(u"DETAILS"_s, 180);
}

// ---- TRDACC ----

TTrdAccTable::TTrdAccTable() {
    Bounds = QRect(0, 0, 416, 560);
    // EXT is the exchange's technical account, never one to trade on.
    Where = u"(T0.TRDACCID != 'EXT')"_s;
    // Rows are sorted by trading account id.
    SortFields = {{u"TRDACCID"_s, false}};
    RelatedActions = {u"SecAccountPosAll"_s};
}

QString TTrdAccTable::GetServerTableName() const { return u"TRDACC"_s; }
QString TTrdAccTable::GetCacheTableName() const { return u"TRDACC"_s; }
int TTrdAccTable::GetIconIndex() const { return 164; }

void TTrdAccTable::DeclareFields() {
    TTrdFields& f = Fields();
    LookupFilter(f.Add(u"TRDACCID"_s, 100), u"TrdAcc"_s);
    f.Add(u"CURRENCYID"_s, 80);
    f.Add(u"DESCRIPTION"_s, 230);
    f.AddEnum(u"STATUS"_s, 42, u"TSTATUS"_s);
}

// A parameter named ACCOUNT is matched to TRDACCID; every other name passes through unchanged.
QString TTrdAccTable::MapParamField(const QString& name) const { return name == u"ACCOUNT"_s ? u"TRDACCID"_s : name; }

// ---- SECS ----

TSecuritiesTable::TSecuritiesTable() {
    Bounds = QRect(0, 0, 1280, 356);
    SortFields = {{u"SECBOARD"_s, false}, {u"SECCODE"_s, false}};
    // The "-" entry sits between the entering and withdrawal groups and the order book and
    // calculator entries.
    RelatedActions = {u"EnterGroup"_s, u"QuoteFromBookGroup"_s, u"WdGroup"_s,
                      u"-"_s,          u"OrderbookGroup"_s,     u"ProfitCalculatorC"_s};
    // The order book group is the default action.
    DefaultAction = u"OrderbookGroup"_s;
}

QString TSecuritiesTable::GetServerTableName() const { return u"SECURITIES"_s; }
QString TSecuritiesTable::GetCacheTableName() const { return u"SECURITIES"_s; }
int TSecuritiesTable::GetIconIndex() const { return 134; }

void TSecuritiesTable::DeclareFields() {
    // Previous price and change only make sense against a sane control price.
    static const QString prevPriceSane =
        u"(coalesce(T0.PREVPRICE, 0) > 0) and ((T0.PREVPRICE / NULLIF(T0.MARKETPRICE, 0)) < 20)"_s;
    TTrdFields& f = Fields();
    // hideZero adds foHideZero and returns the field. price and number add a price or a plain
    // column with that option.
    auto hideZero = [](TTrdField* field) { return field->Include(Opts(foHideZero)); };
    auto price = [&f, &hideZero](const QString& name, int width) { return hideZero(f.AddPrice(name, width)); };
    auto number = [&f, &hideZero](const QString& name, int width) { return hideZero(f.Add(name, width)); };

    // The board, security, status and trading status columns are marked foFixed.
    AddBoardColumn(f, 150)->Include(Opts(foFixed));
    LookupFilter(f.Add(u"SECCODE"_s, 70)->Include(Opts(foFixed, foSecCode)), u"Secs"_s);
    f.AddEnum(u"STATUS"_s, 40, u"TSECSTATUS"_s)->Include(Opts(foFixed));
    f.AddEnum(u"TRADINGSTATUS"_s, 40, u"TTRADINGSTATUS"_s)->Include(Opts(foFixed));
    f.Add(u"LOTSIZE"_s, 76);
    Hidden(f.Add(u"DECIMALS"_s, 50));
    f.AddPrice(u"MINSTEP"_s, 90);
    f.AddPrice(u"FACEVALUE"_s, 100);
    f.Add(u"FACEUNIT"_s, 106);
    f.Add(u"CURRENCYID"_s, 106)->SetCaption(SecsCurrencyCaption())->SetHint(SecsCurrencyHint());
    f.Add(u"MATDATE"_s, 77);
    f.Add(u"PREVDATE"_s, 77);
    // A previous price is shown only when it is positive and less than 20 times the control price.
    // For example, 2500 against a control price of 100 gives a ratio of 25, so 0 is shown and
    // hidden. A zero control price makes the ratio NULL, so the condition fails and 0 is shown.
    price(u"PREVPRICE"_s, 105)->SetSqlExpr(u"iif("_s + prevPriceSane + u", T0.PREVPRICE, 0)"_s);
    price(u"ACCRUEDINT"_s, 105);
    f.AddEnum(u"QUOTEBASIS"_s, 50, u"TQUOTEBASIS"_s);
    f.Add(u"ISIN"_s, 88);
    f.AddEnum(u"SECTYPE"_s, 66, u"TSECTYPE"_s);
    // The caption is English or Ukrainian depending on the active language. For example, BID 1000
    // and OFFER 1010 give a spread of 1.00. With no positive bid the spread is 0.00, which is
    // hidden.
    CaptionAndHint(number(u"SPREAD"_s, 90), EnglishActive() ? u"Spread, %"_s : u"Спред, %"_s)
        ->SetSqlExpr(
            u"iif(coalesce(T0.BID, 0) > 0, (CAST(T0.OFFER - T0.BID AS DOUBLE PRECISION) * 100) / NULLIF(T0.BID, 0), 0.00)"_s)
        ->SetTypeName(u"FLOAT"_s)
        ->SetDecimals(2);
    price(u"BID"_s, 90);
    number(u"BIDDEPTH"_s, 90);
    number(u"BIDDEPTHT"_s, 90);
    number(u"NUMBIDS"_s, 80);
    price(u"OFFER"_s, 90);
    number(u"OFFERDEPTH"_s, 90);
    number(u"OFFERDEPTHT"_s, 90);
    number(u"NUMOFFERS"_s, 80);
    for (const QString& name : {u"OPEN"_s, u"HIGH"_s, u"LOW"_s, u"LAST"_s}) price(name, 110);
    number(u"YIELD"_s, 89);
    // CHANGE uses the same guard as PREVPRICE, so an unreliable previous price also hides the
    // change.
    price(u"CHANGE"_s, 110)->SetSqlExpr(u"iif("_s + prevPriceSane + u", T0.CHANGE, 0)"_s);
    number(u"QTY"_s, 100);
    f.Add(u"TIME"_s, 70);
    number(u"VOLTODAY"_s, 110);
    number(u"VALTODAY"_s, 110);
    number(u"VALUE"_s, 110);
    price(u"HIGHBID"_s, 90);
    price(u"LOWOFFER"_s, 90);
    number(u"NUMTRADES"_s, 80);
    // MARKETPRICE is shown under the control-price caption, with the previous day's closing price
    // as its hint.
    price(u"MARKETPRICE"_s, 110)
        ->SetCaption(TableText(ConfigTexts, u"Table.Secs.PrevClosePrice.Caption"_s, u"Control price"_s))
        ->SetHint(TableText(ConfigTexts, u"Table.Secs.PrevClosePrice.Description"_s,
                            u"Closing price of the previous trading day"_s));
    number(u"DURATION"_s, 110);
    price(u"OPENPERIODPRICE"_s, 110);
}

// Every way of trading that the row's board allows, for the actions offered.
void TSecuritiesTable::FillContext(QStringList& tags) {
    // Each tag depends on the current row's board allowing the given order method. Without a row
    // or a known board, none of these tags is added.
    if (RowBoardHas(*this, 0) || RowBoardHas(*this, 1)) tags << u"Orders"_s;
    if (RowBoardHas(*this, 16)) tags << u"Quotes"_s;
    if (RowBoardHas(*this, 10) || RowBoardHas(*this, 20)) tags << u"RepoQuotes"_s;
    if (RowBoardHas(*this, 18)) tags << u"Negdeals"_s;
    if (RowBoardHas(*this, 2)) tags << u"AllNegdeals"_s;
    if (RowBoardHas(*this, 3)) tags << u"Tranfers"_s;
    // The record count is checked first so that an empty table reads no row. OrderExists is added
    // when the row has at least one bid or offer.
    if (GetRecordCount() > 0 && GetInteger(u"NUMBIDS"_s) + GetInteger(u"NUMOFFERS"_s) > 0) tags << u"OrderExists"_s;
}

QString TSecuritiesTable::MapParamField(const QString& name) const {
    // A parameter named SECBOARD is matched to BOARDID, as in the boards table.
    return name == u"SECBOARD"_s ? u"BOARDID"_s : name;
}

// ---- BRIDGE_CLIENTS ----

TBridgeClientsTable::TBridgeClientsTable() { SortFields = {{u"NAME"_s, false}}; }

QString TBridgeClientsTable::GetServerTableName() const { return u"BRIDGE_CLIENTS"_s; }
QString TBridgeClientsTable::GetCacheTableName() const { return u"BRIDGE_CLIENTS"_s; }
int TBridgeClientsTable::GetIconIndex() const { return 207; }

void TBridgeClientsTable::DeclareFields() {
    TTrdFields& f = Fields();
    // The CODE caption is a fixed Ukrainian text, whatever language is active.
    f.Add(u"CODE"_s, 100)->SetCaption(u"Код клієнта"_s);
    // NAME has neither a value filter nor a typed filter.
    NoFilter(f.Add(u"NAME"_s, 340));
}

void TBridgeClientsTable::Open() {
    TTrdTable::Open();
    // These captions are applied after the base Open. For a language other than English, the NAME
    // caption comes from the config with an empty default; in English the declared caption stays.
    if (!EnglishActive()) {
        if (TTrdField* name = Fields().FieldByName(u"NAME"_s))
            name->SetCaption(TableText(ConfigTexts, u"Table.BridgeClients.Name.Caption"_s, QString()));
    }
    // The window caption and description come from the config, with English defaults.
    SetCaption(TableText(ConfigTexts, u"Table.BridgeClients.Caption"_s, u"Bridge clients"_s));
    SetDescription(TableText(ConfigTexts, u"Table.BridgeClients.Hint"_s,
                             u"Clients who are given direct electronic access to exchange trading"_s));
}
