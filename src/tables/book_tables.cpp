/*
 * Windows over the server's book tables: the order, quote and negotiated-deal books of one
 * security, and the repo quote book of one board. TBookTable::Open reuses or adds the subscription
 * under the parameters' key text, finds the cache entry, board and security, then opens the base
 * table and sets the caption. Each refresh is ordered by side and price, and AfterRefresh
 * recomputes HasOwn and BoundaryRow for the rows read. Subclasses declare their columns with the
 * buy side mirrored around the price, choose the default action from the current row's side, map
 * action parameter names onto column names, and, in the quote books, flip the side so that an
 * action answers the row.
 */
#include "tables/book_tables.h"

#include "cache/cache_snapshot.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "data/trade_data.h"
#include "meta/sql_names.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/table_texts.h"

#include <cmath>

namespace {

// Wraps GetText, reading group and key as Latin-1 and the text as UTF-8.
QString Tr(const char* group, const char* key, const char* text) {
    return GetText(QString::fromLatin1(group), QString::fromLatin1(key), QString::fromUtf8(text));
}

// Caption words shared by the per-side columns of several books.
QString LotsText() { return Tr("config.xml", "Enum.ValParam.Qty.ShortName", "Lots"); }
QString YieldText() { return Tr("config.xml", "Table.Negdealbook.Yield.Caption", "Yield"); }
QString FirmIdText() { return Tr("Negdealbook.Columns", "FirmId", "Firm ID"); }
QString FirmText() { return Tr("config.xml", "Enum.FirmType.Member.LongName", "Firm"); }
QString SettleCodeText() { return Tr("Consts", "ValueSetSettleCodes", "Settlement code"); }

// Caption and hint alike.
TTrdField* Titled(TTrdField* f, const QString& text) { return f->SetCaption(text)->SetHint(text); }

// Excluding this option drops foVisible, so a column holds data without being shown.
constexpr TTrdFieldOptions Hidden = Opt(foVisible);

}  // namespace

// Each %s is filled by Format; for example, BuyFormat with LotsText gives "(B) Lots" when no
// translation exists.
QString TBookTable::BuyFormat() { return Tr("Consts", "BuyShortFormat", "(B) %s"); }
QString TBookTable::SellFormat() { return Tr("Consts", "SellShortFormat", "(S) %s"); }

// The lookup is cached in cacheItem_, hence the const_cast; with no parameters or no CacheSnapshot
// the name stays empty.
QString TBookTable::GetCacheTableName() const {
    if (!cacheItem_ && Params() && CacheSnapshot) {
        // The entry appears with the subscription; look again until it does.
        auto* self = const_cast<TBookTable*>(this);
        self->cacheItem_ = CacheSnapshot->Tables().FindTable(GetServerTableName(), Params()->GetKeyText());
    }
    return cacheItem_ ? cacheItem_->Alias() : QString();
}

// Any failure here is logged under the subclass's error name and shown to the user, and the table
// is left unopened.
void TBookTable::Open() {
    try {
        Descending = true;
        HasOwn = false;
        if (!Params()) throw Exception(QStringLiteral("The book has no parameters."));
        const QString key = Params()->GetKeyText();
        if (TradeData) {
            // An existing subscription with the same server table and key is reused, so two
            // windows on the same book share one.
            subscription_ = TradeData->TableList().FindTable(GetServerTableName(), key);
            if (!subscription_) subscription_ = TradeData->TableList().AddUserTable(GetServerTableName(), key);
        }
        // The cache entry is sought only once a subscription exists.
        if (subscription_ && CacheSnapshot) cacheItem_ = CacheSnapshot->Tables().FindTable(GetServerTableName(), key);
        if (Classifier) {
            // Repo books find their board through BOARDID and have no security; the other books
            // use SECBOARD and SECCODE. Both are set before the base Open and the caption.
            board_ = Classifier->Boards().Find(
                Params()->Text(RepoBook() ? QStringLiteral("BOARDID") : QStringLiteral("SECBOARD")));
            security_ = RepoBook() ? nullptr : Classifier->Securities().Find(Params()->Text(QStringLiteral("SECCODE")));
        }
        TTrdTable::Open();
        SetCaption(BookCaption());
        // Only books with toBook (here the order book) get the lots info text.
        if (HasOption(toBook)) InfoText = Tr("Consts", "SecInfoVolume", "Lots");
        SetDescription(GetCaption());
    } catch (const std::exception& e) {
        LogError(InitErrorName(), e);
        ShowError(ExceptionMessage(e));
    }
}

// BUYSELL desc puts 'S' rows before 'B'; for example, sells at 105 and 104 come first, then buys
// at 103 and 102.
void TBookTable::BeforeRefresh() {
    SetOrderBy(Descending ? QStringLiteral("T0.BUYSELL desc, T0.PRICE desc")
                          : QStringLiteral("T0.BUYSELL asc, T0.PRICE asc"));
}

// BoundaryRow becomes r+1 at a side change: for S,S,S,B,B the change is at r=3, giving 4; a
// one-sided book keeps 0.
void TBookTable::AfterRefresh() {
    HasOwn = false;
    int boundary = 0;
    const TRowSet& rows = Rows();
    const int bs = rows.ColumnIndex(QStringLiteral("BS"));
    const int firm = rows.ColumnIndex(QStringLiteral("FIRMID"));
    const QString userFirm = UserFirmId();
    QString previous;
    for (int r = 0; r < GetRecordCount(); ++r) {
        const QString side = rows.Text(r, bs).trimmed();
        // The firm test applies only when the rows have a FIRMID column and the user has a firm,
        // compared without case.
        if (firm >= 0 && !userFirm.isEmpty() &&
            rows.Text(r, firm).trimmed().compare(userFirm, Qt::CaseInsensitive) == 0)
            HasOwn = true;
        if (!previous.isEmpty() && previous != side) boundary = r + 1;
        previous = side;
    }
    BoundaryRow = boundary;
}

// Appends the current row's side letter, so "QUANTITY" on a buy row becomes "QUANTITYB", the
// per-side column name.
QString TBookTable::SideName(const QString& name) const { return name + GetString(QStringLiteral("BS")); }

// A user without a firm owns no rows.
bool TBookTable::RowOfUsersFirm() const {
    const QString firm = UserFirmId();
    return !firm.isEmpty() && GetString(QStringLiteral("FIRMID")).compare(firm, Qt::CaseInsensitive) == 0;
}

// When a mask is given and the board is known but supports none of its methods, no defaults are
// offered; with no board the mask is ignored.
QVariant TBookTable::GetDefaultParamValue(const QString& name, uint32_t actionMask) const {
    if (actionMask != 0 && board_ && (board_->OrderMethods() & actionMask) == 0) return QVariant();
    if (!Params()) return QVariant();
    // The repo book answers SECBOARD from its BOARDID and gives no SECCODE.
    if (name == QLatin1String("SECBOARD"))
        return Params()->Text(RepoBook() ? QStringLiteral("BOARDID") : QStringLiteral("SECBOARD"));
    if (name == QLatin1String("SECCODE") && !RepoBook()) return Params()->Text(QStringLiteral("SECCODE"));
    return QVariant();
}

// Board, code and side are kept for actions and colouring but hidden and left out of the column
// setup.
void TBookTable::DeclareSideColumns() {
    Fields().Add(QStringLiteral("SECBOARD"), 60)->Include(Opts(foBoard, foNoSetup))->Exclude(Hidden);
    Fields().Add(QStringLiteral("SECCODE"), 60)->Include(Opts(foSecCode, foNoSetup))->Exclude(Hidden);
    Fields()
        .AddEnum(QStringLiteral("BUYSELL"), 28, QStringLiteral("TBUYSELL"))
        ->Include(Opts(foSideColour, foNoSetup))
        ->Exclude(Hidden);
}

// The order book.

TOrderbookTable::TOrderbookTable() {
    IncludeOptions(TableOpt(toColourSides) | TableOpt(toBook));
    // Rows lacking a side or a price are not shown.
    Where = QStringLiteral("((T0.BUYSELL is not null) and (T0.PRICE is not null))");
    RelatedActions = {QStringLiteral("OrderBuy"), QStringLiteral("OrderSell"), QStringLiteral("WdOrdersOB"),
                      QStringLiteral("WdOrdersCondition")};
}

QString TOrderbookTable::BookCaption() const { return Tr("config.xml", "Table.ExtOrderbook.Caption", "Orderbook"); }

void TOrderbookTable::Open() { TBookTable::Open(); }

void TOrderbookTable::DeclareFields() {
    // The yield columns appear only for security types with yield, which is why the width is 488
    // rather than 288: two 100-wide columns.
    const bool yield = security_ && TClassifier::HasYield(security_->SecType());
    for (const char* name : {"MYORDERS", "VOLUME", "VALUE"})
        Fields().Add(QString::fromLatin1(name), 80)->Include(Opt(foNoSetup))->Exclude(Hidden);
    if (yield)
        Titled(
            Fields().Add(QStringLiteral("YIELDB"), 100, QStringLiteral("YIELD"))->Include(Opts(foBuySide, foBlankZero)),
            Format(BuyFormat(), {YieldText()}));
    DeclareSideColumns();
    Titled(Fields().Add(QStringLiteral("QUANTITYB"), 80, QStringLiteral("QUANTITY"))->Include(Opt(foBuySide)),
           Format(BuyFormat(), {LotsText()}));
    // The price caption comes from AddPrice and is reused as the hint, with the security's
    // currency appended when known.
    TTrdField* price = Fields().AddPrice(QStringLiteral("PRICE"), 92)->Include(Opts(foBuySide, foSellSide, foFocused));
    Titled(price, price->Caption);
    if (security_) price->SetCaptionSuffix(QStringLiteral(", ") + security_->Currency().trimmed());
    Titled(Fields().Add(QStringLiteral("QUANTITYS"), 80, QStringLiteral("QUANTITY"))->Include(Opt(foSellSide)),
           Format(SellFormat(), {LotsText()}));
    if (yield)
        Titled(Fields()
                   .Add(QStringLiteral("YIELDS"), 100, QStringLiteral("YIELD"))
                   ->Include(Opts(foSellSide, foBlankZero)),
               Format(SellFormat(), {YieldText()}));
    SetBounds(QRect(0, 0, yield ? 488 : 288, 440));
}

// An empty book has no own record; otherwise a positive MYORDERS count marks the row as the
// user's.
bool TOrderbookTable::IsOwnRecord() const { return GetRecordCount() > 0 && GetInteger(QStringLiteral("MYORDERS")) > 0; }

// The base pass runs first to reset HasOwn and set BoundaryRow; here a positive MYORDERS marks
// HasOwn as well.
void TOrderbookTable::AfterRefresh() {
    TBookTable::AfterRefresh();
    qint64 buy = 0, sell = 0;
    const TRowSet& rows = Rows();
    const int bs = rows.ColumnIndex(QStringLiteral("BS"));
    const int qb = rows.ColumnIndex(QStringLiteral("QUANTITYB"));
    const int qs = rows.ColumnIndex(QStringLiteral("QUANTITYS"));
    const int mine = rows.ColumnIndex(QStringLiteral("MYORDERS"));
    for (int r = 0; r < GetRecordCount(); ++r) {
        const QString side = rows.Text(r, bs).trimmed();
        // Buy lots come from QUANTITYB on B rows and sell lots from QUANTITYS on S rows; for
        // example, buy levels of 5 and 3 give a buy text for 8.
        if (side == QLatin1String("B")) buy += rows.Int(r, qb);
        if (side == QLatin1String("S")) sell += rows.Int(r, qs);
        if (rows.Int(r, mine) > 0) HasOwn = true;
    }
    // A side totalling zero shows no text.
    BuyText = buy > 0 ? AmountText(buy) : QString();
    SellText = sell > 0 ? AmountText(sell) : QString();
}

// The default action trades against the row: a buy level suggests a sell, and a row with no side
// clears it.
void TOrderbookTable::FillContext(QStringList& tags) {
    const QChar side = GetChar(QStringLiteral("BS"));
    if (side == QLatin1Char('B'))
        SetDefaultAction(QStringLiteral("OrderSell"));
    else if (side == QLatin1Char('S'))
        SetDefaultAction(QStringLiteral("OrderBuy"));
    else
        SetDefaultAction(QString());
    // OwnOrders marks a book that holds any of the user's orders; OwnOrder marks the current row.
    if (HasOwn) tags << QStringLiteral("OwnOrders");
    if (GetInteger(QStringLiteral("MYORDERS")) > 0) tags << QStringLiteral("OwnOrder");
}

QString TOrderbookTable::MapParamField(const QString& name) const {
    // Order actions ask for QUANTITY, which the book holds per side, and for BUYSELL, which it
    // holds as BS.
    if (name == QLatin1String("QUANTITY")) return SideName(name);
    if (name == QLatin1String("BUYSELL")) return QStringLiteral("BS");
    return name;
}

namespace {

// The actions that open an order entry and so take a price from the level.
bool OrderEntry(const QString& action) {
    return action == QLatin1String("OrderFromMenu") || action == QLatin1String("OrderFromToolbar") ||
           action == QLatin1String("OrderBuy") || action == QLatin1String("OrderSell");
}

}  // namespace

void TOrderbookTable::AddRowParams(const QString& action, TActionParams& params) const {
    // An order from a level starts at the level's price.
    if (!OrderEntry(action)) return;
    // A PRICE already supplied by the caller, matched without case, wins.
    for (const TActionParam& p : params)
        if (p.Name.compare(QLatin1String("PRICE"), Qt::CaseInsensitive) == 0) return;
    params.push_back({QStringLiteral("PRICE"), QStringLiteral("%PRICE")});
}

TTrdTable::TRowAction TOrderbookTable::DescribeRowAction(const QString& action) const {
    // Answers only WdOrdersOB, and only with parameters, rows, and row_ at 1 or more; otherwise it
    // returns an empty pair.
    if (action != QLatin1String("WdOrdersOB") || !Params() || GetRecordCount() == 0 || row_ < 1) return {};
    // The withdrawal takes the user's own active orders at the level: side, price, security, board.
    const bool buy = GetChar(QStringLiteral("BS")) == QLatin1Char('B');
    const qint64 price = GetInteger(QStringLiteral("PRICE"));
    const QString board = Params()->Text(QStringLiteral("SECBOARD")).trimmed();
    const QString security = Params()->Text(QStringLiteral("SECCODE")).trimmed();
    // Prices are integers scaled by the security's decimals; without a known security the scale is
    // 0.
    const int decimals = security_ ? security_->Decimals() : 0;
    const QString priceText = ScaledAmountText(price, decimals);
    QString details;
    // Without an ORDERS cache table no count is made: details stay empty and the confirmation is
    // still offered.
    if (const TCacheTableItem* orders =
            CacheSnapshot ? CacheSnapshot->Tables().FindTable(QStringLiteral("ORDERS"), QString()) : nullptr) {
        // The alias is spliced into the SQL text, so it is checked; every other value goes in as a
        // bound parameter.
        CheckSqlName(orders->Alias());
        TBaseScalar own;
        own.SQL = QStringLiteral(
                      "SELECT COUNT(*), SUM(BALANCE) FROM %1 WHERE (STATUS = 'O') AND (USERID = :USERID) "
                      "AND (SECBOARD = :BOARD) AND (SECCODE = :SECCODE) AND (BUYSELL = :SIDE) "
                      "AND (PRICE = :PRICE)")
                      .arg(orders->Alias());
        own.Params = {{QStringLiteral("USERID"), UserId()},
                      {QStringLiteral("BOARD"), board},
                      {QStringLiteral("SECCODE"), security},
                      {QStringLiteral("SIDE"), buy ? QStringLiteral("B") : QStringLiteral("S")},
                      {QStringLiteral("PRICE"), price}};
        own.Execute();
        // Value holds COUNT(*) and Value2 holds SUM(BALANCE), in the order they are selected.
        const qint64 count = own.Value.toLongLong();
        if (count == 0) {
            const QString refusal =
                buy ? Tr("Consts", "NoOwnBuyOrdersOB", "You have no active orders to buy %s at %s.")
                    : Tr("Consts", "NoOwnSellOrdersOB", "You have no active orders to sell %s at %s.");
            // The pair is {confirmation, refusal}; a zero count fills only the refusal.
            return {QString(), Format(refusal, {security, priceText})};
        }
        // Fills the third %s of the confirmation, as in " (orders: 2, lots: 15)".
        details = Format(Tr("Consts", "OwnOrdersOBCount", " (orders: %s, lots: %s)"),
                         {AmountText(count), AmountText(own.Value2.toLongLong())});
    }
    const QString verb = buy ? Tr("Consts", "ConfirmWdBuyOrdersOB", "withdraw own orders to buy %s at %s%s")
                             : Tr("Consts", "ConfirmWdSellOrdersOB", "withdraw own orders to sell %s at %s%s");
    return {Format(verb, {security, priceText, details}), QString()};
}

// The quote book.

namespace {

// The firm, settle-code and quantity columns of one side of the quote and negotiated-deal books.
void DeclareFirmSide(TTrdFields& fields, bool buy, int nameWidth, int firmWidth, int settleWidth, int qtyWidth) {
    // Each column name takes the side letter, as in "QUANTITYS", which SideName and MapParamField
    // rely on.
    const QString s = buy ? QStringLiteral("B") : QStringLiteral("S");
    const TTrdFieldOptions side = buy ? Opt(foBuySide) : Opt(foSellSide);
    const QString format = buy ? TBookTable::BuyFormat() : TBookTable::SellFormat();
    auto name = [&] {
        Titled(fields
                   .AddLookup(QStringLiteral("FIRMNAME") + s, nameWidth, QStringLiteral("FIRMID"),
                              QStringLiteral("FIRMID"), QStringLiteral("FIRMNAME"), QStringLiteral("FIRMS"))
                   ->Include(side),
               Format(format, {FirmText()}));
    };
    auto firm = [&] {
        Titled(fields.Add(QStringLiteral("FIRM") + s, firmWidth, QStringLiteral("FIRMID"))->Include(side),
               Format(format, {FirmIdText()}));
    };
    auto settle = [&] {
        Titled(fields.Add(QStringLiteral("SETTLECODE") + s, settleWidth, QStringLiteral("SETTLECODE"))->Include(side),
               Format(format, {SettleCodeText()}));
    };
    auto qty = [&] {
        Titled(fields.Add(QStringLiteral("QUANTITY") + s, qtyWidth, QStringLiteral("QUANTITY"))->Include(side),
               Format(format, {LotsText()}));
    };
    // The sell side is the buy side reversed, so with the price declared between them the
    // quantities sit next to the price on both sides.
    if (buy) {
        name();
        firm();
        settle();
        qty();
    } else {
        qty();
        settle();
        firm();
        name();
    }
}

}  // namespace

TQuotebookTable::TQuotebookTable() {
    // Without toBook, Open gives the quote book no lots info text.
    IncludeOptions(TableOpt(toColourSides) | TableOpt(toBookNoStatus));
    Where = QStringLiteral("((T0.BUYSELL is not null) and (T0.PRICE is not null))");
    RelatedActions = {QStringLiteral("QuoteFromBook"), QStringLiteral("-"),
                      QStringLiteral("NegdealBuy"),    QStringLiteral("NegdealSell"),
                      QStringLiteral("WdQuoteQB"),     QStringLiteral("WdQuotesCondition")};
}

QString TQuotebookTable::BookCaption() const { return WithoutAmpersands(Tr("Main", "Quotebook.Caption", "Quotebook")); }

void TQuotebookTable::DeclareFields() {
    DeclareSideColumns();
    Fields().Add(QStringLiteral("QUOTENO"), 60)->Include(Opt(foNoSetup))->Exclude(Hidden);
    Fields().Add(QStringLiteral("FIRMID"), 60)->Include(Opt(foNoSetup))->Exclude(Hidden);
    // The same widths on both sides keep the two halves symmetric around the 100-wide price.
    DeclareFirmSide(Fields(), true, 180, 90, 96, 62);
    TTrdField* price = Fields().AddPrice(QStringLiteral("PRICE"), 100)->Include(Opts(foBuySide, foSellSide));
    Titled(price, price->Caption);
    if (security_) price->SetCaptionSuffix(QStringLiteral(", ") + security_->Currency().trimmed());
    DeclareFirmSide(Fields(), false, 180, 90, 96, 62);
    SetBounds(QRect(0, 0, 1044, 320));
}

// The default action is a negotiated deal against the row's side; FirmQuotes and FirmQuote rest on
// the user's firm.
void TQuotebookTable::FillContext(QStringList& tags) {
    const QChar side = GetChar(QStringLiteral("BS"));
    if (side == QLatin1Char('B'))
        SetDefaultAction(QStringLiteral("NegdealSell"));
    else if (side == QLatin1Char('S'))
        SetDefaultAction(QStringLiteral("NegdealBuy"));
    else
        SetDefaultAction(QString());
    if (HasOwn) tags << QStringLiteral("FirmQuotes");
    if (RowOfUsersFirm()) tags << QStringLiteral("FirmQuote");
}

QString TQuotebookTable::MapParamField(const QString& name) const {
    // Quantity and settlement code exist per side here, so both resolve through the current row's
    // side letter.
    if (name == QLatin1String("QUANTITY") || name == QLatin1String("SETTLECODE")) return SideName(name);
    if (name == QLatin1String("BUYSELL")) return QStringLiteral("BS");
    return name;
}

namespace {
// Only BS is flipped, so an action on a buy quote becomes a sell; other names and unrecognised
// sides pass through unchanged.
void OppositeSide(const QString& name, QVariant& value) {
    if (name != QLatin1String("BS")) return;
    const QString v = value.toString().trimmed();
    if (v == QLatin1String("B"))
        value = QStringLiteral("S");
    else if (v == QLatin1String("S"))
        value = QStringLiteral("B");
}
}  // namespace

void TQuotebookTable::ConvertParamValue(const QString& name, QVariant& value) const { OppositeSide(name, value); }

// The negotiated-deal book.

TNegdealbookTable::TNegdealbookTable() {
    IncludeOptions(TableOpt(toColourSides) | TableOpt(toBookNoStatus));
    Where = QStringLiteral("((T0.BUYSELL is not null) and (T0.PRICE is not null))");
    RelatedActions = {QStringLiteral("NegdealAccept"), QStringLiteral("-"),
                      QStringLiteral("NegdealBuy"),    QStringLiteral("NegdealSell"),
                      QStringLiteral("NegdealWdNB"),   QStringLiteral("NegdealWdCondition")};
    // Set here and again in FillContext, so accepting is the default whatever the row's side.
    DefaultAction = QStringLiteral("NegdealAccept");
}

QString TNegdealbookTable::BookCaption() const {
    return WithoutAmpersands(Tr("Main", "NegdealBook.Caption", "Negdealbook"));
}

void TNegdealbookTable::DeclareFields() {
    const bool yield = security_ && TClassifier::HasYield(security_->SecType());
    DeclareSideColumns();
    Fields().Add(QStringLiteral("ORDERNO"), 60)->Include(Opt(foNoSetup))->Exclude(Hidden);
    Fields().Add(QStringLiteral("FIRMID"), 60)->Include(Opt(foNoSetup))->Exclude(Hidden);
    if (yield)
        Titled(
            Fields().Add(QStringLiteral("YIELDB"), 100, QStringLiteral("YIELD"))->Include(Opts(foBuySide, foBlankZero)),
            Format(BuyFormat(), {YieldText()}));
    DeclareFirmSide(Fields(), true, 160, 80, 106, 62);
    TTrdField* price = Fields().AddPrice(QStringLiteral("PRICE"), 100)->Include(Opts(foBuySide, foSellSide));
    Titled(price, price->Caption);
    if (security_) price->SetCaptionSuffix(QStringLiteral(", ") + security_->Currency().trimmed());
    DeclareFirmSide(Fields(), false, 160, 80, 106, 62);
    if (yield)
        Titled(Fields()
                   .Add(QStringLiteral("YIELDS"), 100, QStringLiteral("YIELD"))
                   ->Include(Opts(foSellSide, foBlankZero)),
               Format(SellFormat(), {YieldText()}));
    // Two optional 100-wide yield columns make the difference between 1004 and 804.
    SetBounds(QRect(0, 0, yield ? 1004 : 804, 308));
}

void TNegdealbookTable::FillContext(QStringList& tags) {
    SetDefaultAction(QStringLiteral("NegdealAccept"));
    if (HasOwn) tags << QStringLiteral("FirmNegdeals");
    if (RowOfUsersFirm()) tags << QStringLiteral("FirmNegdeal");
}

QString TNegdealbookTable::MapParamField(const QString& name) const {
    if (name == QLatin1String("QUANTITY") || name == QLatin1String("SETTLECODE")) return SideName(name);
    // A deal's counterparty is the row's firm, and DEALNO is read from the row's ORDERNO.
    if (name == QLatin1String("CPFIRMID")) return QStringLiteral("FIRMID");
    if (name == QLatin1String("BUYSELL")) return QStringLiteral("BS");
    if (name == QLatin1String("DEALNO")) return QStringLiteral("ORDERNO");
    return name;
}

// The repo quote book.

TRepoQuotebookTable::TRepoQuotebookTable() {
    IncludeOptions(TableOpt(toColourSides) | TableOpt(toBookNoStatus));
    Where = QStringLiteral("((T0.BUYSELL is not null) and (T0.PRICE is not null))");
    RelatedActions = {
        QStringLiteral("ExtRepoQuoteFromBook"), QStringLiteral("-"),         QStringLiteral("ExtRepoNegdealBuy"),
        QStringLiteral("ExtRepoNegdealSell"),   QStringLiteral("WdQuoteQB"), QStringLiteral("WdQuotesCondition")};
}

QString TRepoQuotebookTable::BookCaption() const {
    return WithoutAmpersands(Tr("Main", "RepoQuotebook.Caption", "REPO Quotebook"));
}

// One row per quote with no mirrored halves: every column carries both side options, and side and
// code are visible because a board book spans many securities.
void TRepoQuotebookTable::DeclareFields() {
    const TTrdFieldOptions both = Opts(foBuySide, foSellSide);
    Fields().Add(QStringLiteral("SECBOARD"), 60)->Include(Opts(foBoard, foNoSetup))->Exclude(Hidden);
    Fields().Add(QStringLiteral("QUOTENO"), 60)->Include(Opt(foNoSetup))->Exclude(Hidden);
    Fields().AddEnum(QStringLiteral("BUYSELL"), 28, QStringLiteral("TBUYSELL"))->Include(Opt(foSideColour) | both);
    Fields().Add(QStringLiteral("SECCODE"), 80)->Include(Opt(foSecCode) | both);
    Fields().Add(QStringLiteral("SETTLECODE"), 80)->Include(both);
    Titled(Fields()
               .AddLookup(QStringLiteral("FIRMNAME"), 154, QStringLiteral("FIRMID"), QStringLiteral("FIRMID"),
                          QStringLiteral("FIRMNAME"), QStringLiteral("FIRMS"))
               ->Include(both),
           FirmText());
    Titled(Fields().Add(QStringLiteral("FIRMID"), 76)->Include(both), FirmIdText());
    Fields().Add(QStringLiteral("QUANTITY"), 60)->Include(both);
    Fields().AddPrice(QStringLiteral("PRICE"), 120)->Include(both);
    Fields().AddPrice(QStringLiteral("PRICE2"), 120)->Include(both | Opt(foBlankZero));
    Fields().AddPrice(QStringLiteral("REPORATE"), 100)->Include(both | Opt(foBlankZero));
    Fields().Add(QStringLiteral("REPOTERM"), 70)->Include(both | Opt(foBlankZero));
    Fields().Add(QStringLiteral("REPOVALUE"), 120)->Include(both | Opt(foBlankZero));
    SetBounds(QRect(0, 0, 1200, 320));
}

void TRepoQuotebookTable::FillContext(QStringList& tags) {
    const QChar side = GetChar(QStringLiteral("BS"));
    if (side == QLatin1Char('B'))
        SetDefaultAction(QStringLiteral("ExtRepoNegdealSell"));
    else if (side == QLatin1Char('S'))
        SetDefaultAction(QStringLiteral("ExtRepoNegdealBuy"));
    else
        SetDefaultAction(QString());
    if (HasOwn) tags << QStringLiteral("FirmQuotes");
    if (RowOfUsersFirm()) tags << QStringLiteral("FirmQuote");
}

// QUANTITY and SETTLECODE are single columns here, so only the side and counterparty names are
// mapped.
QString TRepoQuotebookTable::MapParamField(const QString& name) const {
    if (name == QLatin1String("BUYSELL")) return QStringLiteral("BS");
    if (name == QLatin1String("CPFIRMID")) return QStringLiteral("FIRMID");
    return name;
}

void TRepoQuotebookTable::ConvertParamValue(const QString& name, QVariant& value) const { OppositeSide(name, value); }
