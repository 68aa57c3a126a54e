// The market's and the firm's trading windows: all trades, orders, quotes, trades,
// unsettled trades, negotiated deals, reports and asset withdrawals.

#include "tables/plain_tables.h"
#include "tables/table_texts.h"

using namespace Qt::Literals::StringLiterals;
using namespace PlainTables;

namespace {

// Sets foHideZero on the column and returns the same field, so further calls can chain on it, as
// SetDecimals(2) does on the VALUE column of the transfers.
TTrdField* HideZero(TTrdField* field) { return field->Include(Opts(foHideZero)); }

// SECCODE with foSecCode and a value filter over the Secs list; callers pick a width from 72 to
// 90. The transfers window adds its SECCODE directly, without foSecCode.
TTrdField* SecCodeColumn(TTrdFields& f, int width) {
    return LookupFilter(f.Add(u"SECCODE"_s, width)->Include(Opts(foSecCode)), u"Secs"_s);
}

// BUYSELL as a TBUYSELL enum coloured by side; the Map functions below rename it to BS for the
// parameters.
TTrdField* BuySellColumn(TTrdFields& f, int width) {
    return f.AddEnum(u"BUYSELL"_s, width, u"TBUYSELL"_s)->Include(Opts(foSideColour));
}

// A column with the given name, resolved through FIRMS from FIRMID to FIRMNAME. LookupFilter and
// foFixed are left to each caller; the quotes window adds it with neither.
TTrdField* FirmLookup(TTrdFields& f, const QString& name, int width) {
    return f.AddLookup(name, width, QString(), u"FIRMID"_s, u"FIRMNAME"_s, u"FIRMS"_s);
}

// USERID shown as USERNAME from USERS, with foUser and a Users value filter. Unlike FirmLookup,
// its column name is fixed and its key argument is left empty.
TTrdField* UserLookup(TTrdFields& f, int width) {
    return LookupFilter(
        f.AddLookup(u"USERID"_s, width, QString(), QString(), u"USERNAME"_s, u"USERS"_s)->Include(Opts(foUser)),
        u"Users"_s);
}

// The counterparty's code beside its name.
TTrdField* CpFirmCode(TTrdFields& f) {
    // Each caller adds it right after a CPFIRMID lookup, so the counterparty appears as a name and
    // then as a code. The caption comes from Reports.Columns, with Cpty. ID when that text is
    // missing.
    return CaptionAndHint(f.Add(u"CPFIRM"_s, 86, u"CPFIRMID"_s),
                          TableText(u"Reports.Columns"_s, u"CpFirmId"_s, u"Cpty. ID"_s));
}

// Read by the deal dialogs from the row; never shown or offered.
void AddHiddenColumns(TTrdFields& f, std::initializer_list<QString> names) {
    // Each name gets width 0. The sent negdeals pass EXPIRY as well, which the received ones leave
    // out.
    for (const QString& name : names) Hidden(f.Add(name, 0)->Include(Opts(foNoSetup)));
}

// Turns a column name into a parameter name: BUYSELL becomes BS, and SECBOARD becomes BOARDID, the
// name AddBoardColumn selects the board code as. Any other name passes through unchanged, e.g.
// PRICE stays PRICE.
QString MapSideAndBoard(const QString& name) {
    if (name == u"BUYSELL"_s) return u"BS"_s;
    if (name == u"SECBOARD"_s) return u"BOARDID"_s;
    return name;
}

// TRADERID is tested first and becomes USR_ID. Anything else goes through MapSideAndBoard, so
// BUYSELL still becomes BS. Used by the sent negdeals, the quotes and the orders.
QString MapSideBoardAndTrader(const QString& name) {
    return name == u"TRADERID"_s ? u"USR_ID"_s : MapSideAndBoard(name);
}

// Deals and quotes of a repo board open the repo dialogs, the others the negotiated-deal ones.
void AddDealBoardTag(const TTrdTable& table, QStringList& tags) {
    // A row whose board the classifier does not know gets no tag at all, rather than falling to
    // Negdeals.
    if (!RowBoardKnown(table)) return;
    // Method 10 picks RepoQuotes. Any other known board, whatever its methods, gets Negdeals.
    tags << (RowBoardHas(table, 10) ? u"RepoQuotes"_s : u"Negdeals"_s);
}

void AddActiveTag(const TTrdTable& table, const QString& statusColumn, QStringList& tags) {
    // The count check keeps GetChar from reading a row of an empty table. 'O' is the picture the
    // transaction log gives a done transaction, that of an active order. Callers pass OS or a raw
    // alias such as RS.
    if (table.GetRecordCount() > 0 && table.GetChar(statusColumn) == QLatin1Char('O')) tags << u"Active"_s;
}

}  // namespace

// ---- ALLTRADES ----

TAllTradesTable::TAllTradesTable() {
    Bounds = QRect(0, 0, 1348, 216);
    // Of the tables in this file, only this one sets no RelatedActions and no DefaultAction.
    SortFields = {{u"TRADENO"_s, false}};
}

QString TAllTradesTable::GetServerTableName() const { return u"ALL_TRADES"_s; }
QString TAllTradesTable::GetCacheTableName() const { return u"ALL_TRADES"_s; }
int TAllTradesTable::GetIconIndex() const { return 139; }

void TAllTradesTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"TRADENO"_s, 70);
    f.Add(u"TRADETIME"_s, 52);
    f.AddEnum(u"PERIOD"_s, 56, u"TPERIOD"_s);
    AddBoardColumn(f, 84);
    SecCodeColumn(f, 80);
    BuySellColumn(f, 28);
    f.AddPrice(u"PRICE"_s, 74);
    f.Add(u"CURRENCYID"_s, 80);
    HideZero(f.Add(u"YIELD"_s, 74));
    f.Add(u"QUANTITY"_s, 74);
    f.Add(u"VALUE"_s, 92);
    HideZero(f.Add(u"ACCRUEDINT"_s, 92));
    // Appends VALUE_ACCINT and PRICE_ACCINT right after ACCRUEDINT, the same place each table of
    // this file gives them.
    AddAccruedPair(f);
    LookupFilter(f.Add(u"SETTLECODE"_s, 80), u"SettleCodes"_s);
    HideZero(f.Add(u"REPOTERM"_s, 60));
    HideZero(f.AddPrice(u"REPORATE"_s, 92));
    HideZero(f.Add(u"REPOVALUE"_s, 120));
    HideZero(f.Add(u"REPO2VALUE"_s, 120));
    f.AddEnum(u"STATUS"_s, 44, u"TTRADESTATUS"_s);
}

QString TAllTradesTable::MapParamField(const QString& name) const { return MapSideAndBoard(name); }

// ---- SENTREPORTS ----

TSentReportsTable::TSentReportsTable() {
    Bounds = QRect(0, 0, 1188, 248);
    SortFields = {{u"REPORTNO"_s, false}};
    RelatedActions = {u"ReportWd"_s, u"ReportWdOwn"_s};
}

QString TSentReportsTable::GetServerTableName() const { return u"REPORTS"_s; }
// Sent and received reports share the REPORTS server table but read different cache tables, chosen
// by the subscription parameter SENDED or RECEIVED. The name is empty when the cache has no such
// table.
QString TSentReportsTable::GetCacheTableName() const { return SnapshotTable(u"REPORTS"_s, u"SENDED"_s); }
int TSentReportsTable::GetIconIndex() const { return 154; }

void TSentReportsTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"REPORTNO"_s, 72);
    f.Add(u"REPORTTIME"_s, 60);
    // RS is the name FillContext reads the raw status code by, through GetChar.
    f.AddEnum(u"STATUS"_s, 44, u"TREPORTSTATUS"_s)->SetRawAlias(u"RS"_s);
    f.Add(u"VALUE"_s, 110);
    f.Add(u"CURRENCYID"_s, 80);
    LookupFilter(f.Add(u"TRDACCID"_s, 106), u"TrdAcc"_s);
    LookupFilter(FirmLookup(f, u"CPFIRMID"_s, 210), u"Firms"_s);
    CpFirmCode(f);
    f.Add(u"CPTRDACCID"_s, 140);
    f.Add(u"WITHDRAWTIME"_s, 60);
    LookupFilter(f.Add(u"USERID"_s, 90), u"Users"_s);
    f.Add(u"REPORTDATE"_s, 74);
}

// Adds Active only when the RS character is 'O'. The received reports override no FillContext, so
// they never get this tag from here.
void TSentReportsTable::FillContext(QStringList& tags) { AddActiveTag(*this, u"RS"_s, tags); }

void TSentReportsTable::Open() {
    // The base Open runs first and the caption and description are set after it, the order
    // TTransLogTable::Open also keeps for its translated captions, so this text is the one that
    // stays.
    TTrdTable::Open();
    const QString text = TableText(u"Reports"_s, u"SentReports.Caption"_s, u"Sent Reports"_s);
    SetCaption(text);
    SetDescription(text);
}

// ---- RECEIVEDREPORTS ----

TReceivedReportsTable::TReceivedReportsTable() {
    Bounds = QRect(0, 0, 984, 248);
    SortFields = {{u"REPORTNO"_s, false}};
    RelatedActions = {u"ReportAccept"_s};
}

QString TReceivedReportsTable::GetServerTableName() const { return u"REPORTS"_s; }
QString TReceivedReportsTable::GetCacheTableName() const { return SnapshotTable(u"REPORTS"_s, u"RECEIVED"_s); }
int TReceivedReportsTable::GetIconIndex() const { return 155; }

void TReceivedReportsTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"REPORTNO"_s, 72);
    f.Add(u"REPORTTIME"_s, 60);
    f.Add(u"VALUE"_s, 110);
    f.Add(u"CURRENCYID"_s, 80);
    // Unlike the sent reports, TRDACCID here has no TrdAcc value filter, and there is no STATUS
    // column.
    f.Add(u"TRDACCID"_s, 106);
    LookupFilter(FirmLookup(f, u"CPFIRMID"_s, 210), u"Firms"_s);
    CpFirmCode(f);
    f.Add(u"CPTRDACCID"_s, 140);
    f.Add(u"REPORTDATE"_s, 74);
}

void TReceivedReportsTable::Open() {
    TTrdTable::Open();
    const QString text = TableText(u"Reports"_s, u"ReceivedReports.Caption"_s, u"Received Reports"_s);
    SetCaption(text);
    SetDescription(text);
}

// ---- USTRADES ----

TUsTradesTable::TUsTradesTable() {
    Bounds = QRect(0, 0, 1328, 240);
    SortFields = {{u"TRADENO"_s, false}};
    // The "-" entries sit between three groups of actions. The default action, Report, is the
    // first entry.
    RelatedActions = {u"Report"_s,   u"UsTerminate"_s, u"UsCorrection"_s,           u"-"_s,         u"UsTradesAccept"_s,
                      u"ReportWd"_s, u"-"_s,           u"ExtRepoNegdealUsTrades"_s, u"TrdAccInfo"_s};
    DefaultAction = u"Report"_s;
}

QString TUsTradesTable::GetServerTableName() const { return u"USTRADES"_s; }
QString TUsTradesTable::GetCacheTableName() const { return u"USTRADES"_s; }
int TUsTradesTable::GetIconIndex() const { return 153; }

void TUsTradesTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"TRADENO"_s, 70)->Include(Opts(foFixed));
    // FillContext switches on the raw alias TS.
    f.AddEnum(u"STATUS"_s, 44, u"TUSTRADESTATUS"_s)->Include(Opts(foFixed))->SetRawAlias(u"TS"_s);
    // TYPE is read through the alias USTYPE and is kept out of the value filters.
    f.AddEnum(u"TYPE"_s, 34, u"TUSTRADETYPE"_s)
        ->SetRawAlias(u"USTYPE"_s)
        ->Include(Opts(foFixed))
        ->Exclude(Opts(foValueFilter));
    // The counterparty lookup gets the raw alias CPFIRM here. The report and received-deal tables
    // add a separate CPFIRM code column through CpFirmCode instead.
    LookupFilter(FirmLookup(f, u"CPFIRMID"_s, 90)->Include(Opts(foFixed)), u"Firms"_s)->SetRawAlias(u"CPFIRM"_s);
    f.Add(u"TRADEDATE"_s, 72)->Include(Opts(foFixed));
    // A trade that settles today and is not matched yet is an alert row.
    f.Add(u"SETTLEDATE"_s, 72)->Include(Opts(foFixed, foTradeDate));
    f.Add(u"REPOTRADENO"_s, 80)->Include(Opts(foFixed));
    AddBoardColumn(f, 90);
    SecCodeColumn(f, 72);
    BuySellColumn(f, 28);
    f.Add(u"AMOUNT"_s, 110);
    f.Add(u"BALANCE"_s, 80);
    f.Add(u"REPORTNO"_s, 64);
    HideZero(f.Add(u"CPREPORTNO"_s, 70));
    f.AddPrice(u"PRICE"_s, 84);
    f.Add(u"CURRENCYID"_s, 80);
    f.Add(u"QUANTITY"_s, 80);
    f.Add(u"VALUE"_s, 100);
    HideZero(f.Add(u"ACCRUEDINT"_s, 90));
    AddAccruedPair(f);
    LookupFilter(f.Add(u"TRDACCID"_s, 95), u"TrdAcc"_s);
    f.Add(u"CPTRDACCID"_s, 100);
    f.Add(u"BROKERREF"_s, 84);
    HideZero(f.AddPrice(u"PRICE1"_s, 92));
    HideZero(f.AddPrice(u"PRICE2"_s, 92));
    LookupFilter(f.Add(u"CLIENTCODE"_s, 80), u"Client"_s);
    LookupFilter(f.Add(u"SETTLECODE"_s, 54), u"SettleCodes"_s);
    HideZero(f.Add(u"REPOTERM"_s, 50));
    f.AddPrice(u"REPORATE"_s, 90);
    HideZero(f.Add(u"REPOVALUE"_s, 80));
    HideZero(f.Add(u"RETURNVALUE"_s, 90));
    HideZero(f.Add(u"REPO2VALUE"_s, 90));
    f.Add(u"SETTLETIME"_s, 80);
    f.Add(u"ORDERNO"_s, 100);
}

void TUsTradesTable::FillContext(QStringList& tags) {
    // An empty table adds no tags, not even the repo tag below.
    if (GetRecordCount() == 0) return;
    // Only P, M and U add a status tag. Any other code adds none, though RepoUsTrade below can
    // still follow.
    switch (GetChar(u"TS"_s).unicode()) {
    case 'P': tags << u"Wait"_s; break;
    case 'M': tags << u"Matched"_s; break;
    case 'U':
        tags << u"Unsettled"_s;
        // The counterparty has reported already and waits for our report.
        if (const TTrdField* cp = Fields().FieldByName(u"CPREPORTNO"_s); cp && !GetText(cp).isEmpty())
            tags << u"CpWait"_s;
        break;
    default: break;
    }
    // Checked for every status, so a row on a method-10 board with an unlisted code carries
    // RepoUsTrade alone.
    if (RowBoardHas(*this, 10)) tags << u"RepoUsTrade"_s;
}

QString TUsTradesTable::MapParamField(const QString& name) const { return MapSideAndBoard(name); }

// A report is made from the counterparty's side of the trade.
void TUsTradesTable::ConvertParamValue(const QString& name, QVariant& value) const {
    // The name arrives as BS because MapParamField renames BUYSELL to it. Any other parameter is
    // left as it is.
    if (name != u"BS"_s) return;
    const QString side = value.toString();
    // B and S swap: a row with BUYSELL B gives BS=S. An empty or any other value passes through
    // unchanged.
    if (side == u"B"_s)
        value = u"S"_s;
    else if (side == u"S"_s)
        value = u"B"_s;
}

// ---- SENTNEGDEALS ----

TSentNegdealsTable::TSentNegdealsTable() {
    Bounds = QRect(0, 0, 1188, 192);
    SortFields = {{u"DEALNO"_s, false}};
    RelatedActions = {
        u"NegdealEdit"_s,  u"NegdealCopy"_s,     u"NegdealWd"_s, u"NegdealWdCondition"_s, u"NegdealWdOwn"_s,  u"-"_s,
        u"SaveToPacket"_s, u"SaveAllToPacket"_s, u"-"_s,         u"Negdealbook"_s,        u"RepoQuotebook"_s, u"-"_s,
        u"TrdAccInfo"_s};
    // The default is TrdAccInfo, the last entry; the "-" entries fall between groups.
    DefaultAction = u"TrdAccInfo"_s;
}

QString TSentNegdealsTable::GetServerTableName() const { return u"NEGDEALS"_s; }
// Same NEGDEALS server table as the received deals, with the SENDED subscription instead of
// RECEIVED.
QString TSentNegdealsTable::GetCacheTableName() const { return SnapshotTable(u"NEGDEALS"_s, u"SENDED"_s); }
int TSentNegdealsTable::GetIconIndex() const { return 143; }

void TSentNegdealsTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"DEALNO"_s, 68)->Include(Opts(foFixed));
    f.Add(u"DEALTIME"_s, 58)->Include(Opts(foFixed));
    f.AddEnum(u"STATUS"_s, 54, u"TORDERSTATUS"_s)->Include(Opts(foFixed, foOrderStatus));
    // The counterparty lookup carries the raw alias CPFIRM. This table has no CpFirmCode column,
    // unlike the received deals.
    LookupFilter(FirmLookup(f, u"CPFIRMID"_s, 105)->Include(Opts(foFixed)), u"Firms"_s)->SetRawAlias(u"CPFIRM"_s);
    SecCodeColumn(f, 74);
    AddBoardColumn(f, 100);
    LookupFilter(f.Add(u"SETTLECODE"_s, 40), u"SettleCodes"_s);
    f.AddEnum(u"PERIOD"_s, 50, u"TPERIOD"_s);
    BuySellColumn(f, 34);
    f.AddPrice(u"PRICE"_s, 84);
    f.Add(u"CURRENCYID"_s, 80);
    HideZero(f.Add(u"YIELD"_s, 80));
    f.Add(u"QUANTITY"_s, 80);
    f.Add(u"VALUE"_s, 90);
    HideZero(f.Add(u"ACCRUEDINT"_s, 90));
    AddAccruedPair(f);
    LookupFilter(f.Add(u"ACCOUNT"_s, 90), u"TrdAcc"_s);
    LookupFilter(f.Add(u"CLIENTCODE"_s, 68), u"Client"_s);
    f.Add(u"BROKERREF"_s, 74);
    f.Add(u"WITHDRAWTIME"_s, 80);
    f.Add(u"MATCHREF"_s, 70);
    UserLookup(f, 150);
    HideZero(f.AddPrice(u"PRICE2"_s, 90));
    HideZero(f.Add(u"REPOTERM"_s, 70));
    HideZero(f.AddPrice(u"REPORATE"_s, 70));
    HideZero(f.Add(u"REPOVALUE"_s, 110));
    HideZero(f.Add(u"REPO2VALUE"_s, 110));
    AddHiddenColumns(
        f, {u"STARTDISCOUNT"_s, u"LOWERDISCOUNT"_s, u"UPPERDISCOUNT"_s, u"REFUNDRATE"_s, u"EXPIRY"_s, u"ENTRYTYPE"_s});
}

// Tags stack: an active deal on a method-10 board gets both Active and RepoQuotes.
void TSentNegdealsTable::FillContext(QStringList& tags) {
    AddActiveTag(*this, u"OS"_s, tags);
    AddDealBoardTag(*this, tags);
}

// Maps TRADERID as well, while the received deals use MapSideAndBoard alone.
QString TSentNegdealsTable::MapParamField(const QString& name) const { return MapSideBoardAndTrader(name); }

void TSentNegdealsTable::Open() {
    TTrdTable::Open();
    const QString text = TableText(u"Main"_s, u"SentNegdeals.Caption"_s, u"Sent Negdeals"_s);
    SetCaption(text);
    SetDescription(text);
}

// ---- RECEIVEDNEGDEALS ----

TReceivedNegdealsTable::TReceivedNegdealsTable() {
    Bounds = QRect(0, 0, 1188, 192);
    SortFields = {{u"DEALNO"_s, false}};
    RelatedActions = {u"NegdealAccept"_s, u"NegdealCpEdit"_s, u"NegdealReject"_s, u"NegdealRejectCondition"_s, u"-"_s,
                      u"Negdealbook"_s,   u"RepoQuotebook"_s};
    DefaultAction = u"NegdealAccept"_s;
}

QString TReceivedNegdealsTable::GetServerTableName() const { return u"NEGDEALS"_s; }
QString TReceivedNegdealsTable::GetCacheTableName() const { return SnapshotTable(u"NEGDEALS"_s, u"RECEIVED"_s); }
int TReceivedNegdealsTable::GetIconIndex() const { return 144; }

void TReceivedNegdealsTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"DEALNO"_s, 68);
    f.Add(u"DEALTIME"_s, 58);
    SecCodeColumn(f, 74);
    AddBoardColumn(f, 100);
    LookupFilter(f.Add(u"SETTLECODE"_s, 40), u"SettleCodes"_s);
    f.AddEnum(u"PERIOD"_s, 50, u"TPERIOD"_s);
    BuySellColumn(f, 34);
    f.AddPrice(u"PRICE"_s, 84);
    f.Add(u"CURRENCYID"_s, 80);
    HideZero(f.Add(u"YIELD"_s, 80));
    f.Add(u"QUANTITY"_s, 80);
    f.Add(u"VALUE"_s, 90);
    HideZero(f.Add(u"ACCRUEDINT"_s, 90));
    AddAccruedPair(f);
    LookupFilter(FirmLookup(f, u"CPFIRMID"_s, 105), u"Firms"_s);
    CpFirmCode(f);
    f.Add(u"MATCHREF"_s, 70);
    HideZero(f.AddPrice(u"PRICE2"_s, 90));
    HideZero(f.Add(u"REPOTERM"_s, 70));
    HideZero(f.AddPrice(u"REPORATE"_s, 70));
    HideZero(f.Add(u"REPOVALUE"_s, 110));
    HideZero(f.Add(u"REPO2VALUE"_s, 110));
    // The same hidden columns as the sent deals, less EXPIRY.
    AddHiddenColumns(f, {u"STARTDISCOUNT"_s, u"LOWERDISCOUNT"_s, u"UPPERDISCOUNT"_s, u"REFUNDRATE"_s, u"ENTRYTYPE"_s});
}

// No Active tag here; only the board decides the tag.
void TReceivedNegdealsTable::FillContext(QStringList& tags) { AddDealBoardTag(*this, tags); }

QString TReceivedNegdealsTable::MapParamField(const QString& name) const { return MapSideAndBoard(name); }

void TReceivedNegdealsTable::Open() {
    TTrdTable::Open();
    const QString text = TableText(u"Main"_s, u"ReceivedNegdeals.Caption"_s, u"Received Negdeals"_s);
    SetCaption(text);
    SetDescription(text);
}

// ---- QUOTES ----

TQuotesTable::TQuotesTable() {
    Bounds = QRect(0, 0, 1424, 176);
    SortFields = {{u"QUOTENO"_s, false}};
    RelatedActions = {u"EditQuote"_s,   u"CopyQuote"_s, u"WdQuote"_s,       u"WdQuotesCondition"_s,
                      u"WdOwnQuotes"_s, u"-"_s,         u"SaveToPacket"_s,  u"SaveAllToPacket"_s,
                      u"-"_s,           u"Orderbook"_s, u"RepoQuotebook"_s, u"Negdealbook"_s};
}

QString TQuotesTable::GetServerTableName() const { return u"QUOTES"_s; }
// The subscription parameter is twelve spaces. The reports and deals pass SENDED or RECEIVED
// instead, and the orders pass an empty string.
QString TQuotesTable::GetCacheTableName() const { return SnapshotTable(u"QUOTES"_s, QString(12, QLatin1Char(' '))); }
int TQuotesTable::GetIconIndex() const { return 148; }

void TQuotesTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"QUOTENO"_s, 68);
    f.Add(u"QUOTETIME"_s, 58);
    f.AddEnum(u"STATUS"_s, 54, u"TORDERSTATUS"_s)->Include(Opts(foOrderStatus));
    SecCodeColumn(f, 90);
    AddBoardColumn(f, 100);
    LookupFilter(f.Add(u"SETTLECODE"_s, 40), u"SettleCodes"_s);
    f.AddEnum(u"PERIOD"_s, 50, u"TPERIOD"_s);
    BuySellColumn(f, 34);
    f.AddPrice(u"PRICE"_s, 100);
    f.Add(u"CURRENCYID"_s, 80);
    f.Add(u"QUANTITY"_s, 80);
    f.AddPrice(u"REPORATE"_s, 70);
    f.AddPrice(u"PRICE2"_s, 100);
    HideZero(f.Add(u"REPOVALUE"_s, 120));
    HideZero(f.Add(u"REPOTERM"_s, 70));
    HideZero(f.Add(u"REPO2VALUE"_s, 120));
    UserLookup(f, 150);
    // The last column, and the only FirmLookup in this file left without a LookupFilter.
    FirmLookup(f, u"FIRMID"_s, 150);
}

void TQuotesTable::FillContext(QStringList& tags) {
    AddActiveTag(*this, u"OS"_s, tags);
    AddDealBoardTag(*this, tags);
}

QString TQuotesTable::MapParamField(const QString& name) const { return MapSideBoardAndTrader(name); }

// ---- ORDERS ----

TOrdersTable::TOrdersTable() {
    Bounds = QRect(0, 0, 1424, 248);
    SortFields = {{u"ORDERNO"_s, false}};
    RelatedActions = {u"EditOrder"_s,
                      u"CopyOrder"_s,
                      u"WdOrders"_s,
                      u"WdOrdersCondition"_s,
                      u"WdOrdersOwn"_s,
                      u"-"_s,
                      u"SaveToPacket"_s,
                      u"SaveAllToPacket"_s,
                      u"-"_s,
                      u"Orderbook"_s,
                      u"-"_s,
                      u"TrdAccInfo"_s};
    // As in the sent negdeals, the default is TrdAccInfo, the last entry.
    DefaultAction = u"TrdAccInfo"_s;
}

QString TOrdersTable::GetServerTableName() const { return u"ORDERS"_s; }
// Unlike the quotes' twelve spaces, the ORDERS subscription is looked up with an empty parameter.
QString TOrdersTable::GetCacheTableName() const { return SnapshotTable(u"ORDERS"_s, QString()); }
int TOrdersTable::GetIconIndex() const { return 142; }

void TOrdersTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"ORDERNO"_s, 76)->Include(Opts(foFixed));
    f.Add(u"ORDERTIME"_s, 56)->Include(Opts(foFixed));
    f.AddEnum(u"STATUS"_s, 54, u"TORDERSTATUS"_s)->Include(Opts(foFixed, foOrderStatus));
    SecCodeColumn(f, 80)->Include(Opts(foFixed));
    AddBoardColumn(f, 100);
    LookupFilter(f.Add(u"SETTLECODE"_s, 40), u"SettleCodes"_s);
    f.AddEnum(u"PERIOD"_s, 50, u"TPERIOD"_s);
    BuySellColumn(f, 34);
    HideZero(f.AddPrice(u"PRICE"_s, 90));
    f.Add(u"CURRENCYID"_s, 80);
    HideZero(f.Add(u"YIELD"_s, 60));
    f.Add(u"QUANTITY"_s, 80);
    HideZero(f.Add(u"BALANCE"_s, 80));
    f.Add(u"VALUE"_s, 90);
    HideZero(f.Add(u"ACCRUEDINT"_s, 90));
    AddAccruedPair(f);
    LookupFilter(f.Add(u"ACCOUNT"_s, 90), u"TrdAcc"_s);
    LookupFilter(f.Add(u"CLIENTCODE"_s, 68), u"Client"_s);
    f.Add(u"BROKERREF"_s, 74);
    f.Add(u"ACTIVATIONTIME"_s, 64);
    f.Add(u"WITHDRAWTIME"_s, 64);
    UserLookup(f, 150);
    f.AddEnum(u"MKTLIMIT"_s, 40, u"TMKTLIMIT"_s);
    f.AddEnum(u"IMMCANCEL"_s, 50, u"TIMMCANCEL"_s);
    f.AddEnum(u"SPLITFLAG"_s, 50, u"TSPLITFLAG"_s);
}

// Only the Active tag is added. Unlike the quotes and sent deals, the board adds none.
void TOrdersTable::FillContext(QStringList& tags) { AddActiveTag(*this, u"OS"_s, tags); }

QString TOrdersTable::MapParamField(const QString& name) const { return MapSideBoardAndTrader(name); }

// ---- TRADES ----

TTradesTable::TTradesTable() {
    Bounds = QRect(0, 0, 1376, 252);
    SortFields = {{u"TRADENO"_s, false}};
    RelatedActions = {u"OrderbookGroup"_s, u"-"_s, u"TrdAccInfo"_s};
    DefaultAction = u"TrdAccInfo"_s;
}

QString TTradesTable::GetServerTableName() const { return u"TRADES"_s; }
QString TTradesTable::GetCacheTableName() const { return u"TRADES"_s; }
int TTradesTable::GetIconIndex() const { return 149; }

void TTradesTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"TRADENO"_s, 70)->Include(Opts(foFixed));
    f.Add(u"TRADETIME"_s, 52)->Include(Opts(foFixed));
    f.Add(u"ORDERNO"_s, 70)->Include(Opts(foFixed));
    SecCodeColumn(f, 80)->Include(Opts(foFixed));
    AddBoardColumn(f, 84);
    LookupFilter(f.Add(u"SETTLECODE"_s, 60), u"SettleCodes"_s);
    f.AddEnum(u"PERIOD"_s, 56, u"TPERIOD"_s);
    BuySellColumn(f, 28);
    f.AddPrice(u"PRICE"_s, 90);
    f.Add(u"CURRENCYID"_s, 80);
    HideZero(f.Add(u"YIELD"_s, 80));
    f.Add(u"QUANTITY"_s, 80);
    f.Add(u"VALUE"_s, 110);
    HideZero(f.Add(u"ACCRUEDINT"_s, 100));
    AddAccruedPair(f);
    LookupFilter(f.Add(u"ACCOUNT"_s, 90), u"TrdAcc"_s);
    LookupFilter(f.Add(u"CLIENTCODE"_s, 80), u"Client"_s);
    f.Add(u"BROKERREF"_s, 80);
    UserLookup(f, 150);
    LookupFilter(FirmLookup(f, u"CPFIRMID"_s, 104), u"Firms"_s);
    f.AddPrice(u"PRICE2"_s, 90);
    HideZero(f.Add(u"ACCRUED2"_s, 90));
    f.Add(u"REPOTERM"_s, 60);
    f.AddPrice(u"REPORATE"_s, 90);
    f.Add(u"REPOVALUE"_s, 110);
    f.Add(u"REPO2VALUE"_s, 110);
    f.Add(u"SETTLEDATE"_s, 64);
}

// A trade is done one way only: the first way of trading its board allows.
void TTradesTable::FillContext(QStringList& tags) {
    // The chain stops at the first method found, so the order decides: a board with methods 0 and
    // 16 gets Orders only. A board with none of the listed methods, or one that is not known, gets
    // no tag.
    if (RowBoardHas(*this, 0) || RowBoardHas(*this, 1))
        tags << u"Orders"_s;
    else if (RowBoardHas(*this, 16))
        tags << u"Quotes"_s;
    else if (RowBoardHas(*this, 10) || RowBoardHas(*this, 20))
        tags << u"RepoQuotes"_s;
    else if (RowBoardHas(*this, 18))
        tags << u"Negdeals"_s;
    else if (RowBoardHas(*this, 3))
        tags << u"Tranfers"_s;
}

QString TTradesTable::MapParamField(const QString& name) const { return MapSideAndBoard(name); }

// ---- TRANSFERS ----

TTransfersTable::TTransfersTable() {
    Bounds = QRect(0, 0, 832, 220);
    RelatedActions = {u"TrdAccInfo"_s};
    DefaultAction = u"TrdAccInfo"_s;
}

QString TTransfersTable::GetServerTableName() const { return u"TRADES"_s; }
// Same TRADES server table as the trades window, read from the cache table of the WITHDRAW
// subscription. No SortFields are set here.
QString TTransfersTable::GetCacheTableName() const { return SnapshotTable(u"TRADES"_s, u"WITHDRAW"_s); }
int TTransfersTable::GetIconIndex() const { return 152; }

void TTransfersTable::DeclareFields() {
    TTrdFields& f = Fields();
    // Four columns clear their hints with an empty string.
    f.Add(u"TRADETIME"_s, 70)->SetHint(QString());
    f.Add(u"ORDERNO"_s, 100)->SetHint(QString());
    LookupFilter(f.Add(u"SECCODE"_s, 80), u"Secs"_s);
    AddBoardColumn(f, 150);
    HideZero(f.Add(u"QUANTITY"_s, 66));
    // VALUE shows two decimals, and a zero value or quantity shows as hidden.
    HideZero(f.Add(u"VALUE"_s, 130))->SetDecimals(2);
    LookupFilter(f.Add(u"ACCOUNT"_s, 100), u"TrdAcc"_s)->SetHint(QString());
    LookupFilter(f.Add(u"USERID"_s, 96), u"Users"_s)->SetHint(QString());
}

// Only SECBOARD is renamed, to BOARDID. This window has no BUYSELL or TRADERID column to map.
QString TTransfersTable::MapParamField(const QString& name) const {
    return name == u"SECBOARD"_s ? u"BOARDID"_s : name;
}

void TTransfersTable::Open() {
    // The base Open runs first, as in the other windows, and Asset Withdrawal is the text used
    // when the translation is missing.
    TTrdTable::Open();
    const QString text = TableText(u"Main"_s, u"Transfers.Caption"_s, u"Asset Withdrawal"_s);
    SetCaption(text);
    SetDescription(text);
}
