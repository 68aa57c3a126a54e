/*
 * Holds the state of an order entry dialog (board, security, account, client, price, quantity,
 * value and order flags) and keeps it consistent with database look-ups and with the order methods
 * the board allows. Each setter stores a trimmed code, then a …Selected routine rebinds and
 * reopens the look-ups in a fixed order, drops choices no longer offered, reads lot size, decimals
 * and accrued interest from the current securities row and recalculates the amounts. Amounts are
 * scaled integers: prices and accrued interest in units of 10^-decimals, values in hundredths, and
 * OrderMath converts between them in 128-bit arithmetic with rounding and saturation. Edits are
 * announced through publisher_. TOrderModel adds side and order flags, moves the order to and from
 * a param set, executes it through the dialog registry and remembers the last account per board.
 */
#include "trading/order_model.h"

#include "cache/cache_snapshot.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/params.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "data/value_sets.h"
#include "memtable/memory_table.h"
#include "meta/sql_names.h"
#include "tables/param_sets.h"
#include "trading/transaction_executor.h"

#include <QRegularExpression>

#include <limits>

namespace {

using i128 = __int128;
// Upper bound of every clamped amount; the lower bound is its negation, not the int64 minimum.
constexpr int64_t kOverflow = std::numeric_limits<int64_t>::max();

// Halves away from zero; den > 0.
i128 RoundDiv(i128 num, i128 den) {
    // C++ division truncates toward zero, so q and r share num's sign and each branch rounds the
    // remainder's magnitude. Example: 7/2 gives q 3, r 1, 2 ≥ 2 so 4; −7/2 gives q −3, r −1, 2 ≥ 2
    // so −4; 5/3 gives q 1, r 2, 4 ≥ 3 so 2.
    const i128 q = num / den;
    const i128 r = num % den;
    if (r == 0) return q;
    if (num >= 0) return 2 * r >= den ? q + 1 : q;
    return -2 * r >= den ? q - 1 : q;
}

// Saturates instead of wrapping: 2^63 comes back as kOverflow and −2^63 as −kOverflow.
int64_t Clamp(i128 v) {
    if (v > static_cast<i128>(kOverflow)) return kOverflow;
    if (v < -static_cast<i128>(kOverflow)) return -kOverflow;
    return static_cast<int64_t>(v);
}

// An empty amount is never over the limit, and the test is strict, so a value equal to
// OrderValueLimit passes.
bool Over(const TOptInt& value) { return value && *value > OrderValueLimit; }

// Looks up the key in the dlgOrder section, passing the English text along with it.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("dlgOrder"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The cache table's name as SQL writes it; raises when the cache has no such table.
QString Table(const QString& name) {
    // Without a cache snapshot every name raises the same exception as an unknown table.
    const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindTable(name, QString()) : nullptr;
    if (!item || item->Alias().isEmpty())
        throw Exception(
            Format(QStringLiteral("Cannot define alias of cache table \"%s\" with params \"%s\"."), {name, QString()}));
    CheckSqlName(item->Alias());
    return WrittenName(item->Alias());
}

// Both finders return null when the classifier is missing or the code empty, so callers fall back
// to defaults such as no currency, type −1 or no board methods.
const TSecurity* SecurityOf(const QString& code) {
    return Classifier && !code.isEmpty() ? Classifier->Securities().Find(code) : nullptr;
}

const TBoard* BoardOf(const QString& code) {
    return Classifier && !code.isEmpty() ? Classifier->Boards().Find(code) : nullptr;
}

// Moves the look-up to the row whose key is the code; false (and nowhere) when there is none.
bool LocateKey(TLookup& lookup, const QString& code) {
    // A linear scan from row 1: the first row whose key field equals the trimmed code, ignoring
    // case, wins.
    if (code.isEmpty() || !lookup.Key()) return false;
    const QString key = lookup.Key()->FieldName;
    for (int i = 1; i <= lookup.RecordCount(); ++i) {
        lookup.MoveTo(i);
        if (lookup.ValueText(key).compare(code.trimmed(), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Integral conversion first, so large integers keep full precision; only when it fails is the
// value read as a double and rounded half away from zero, e.g. 12.5 gives 13, and a value that
// converts neither way gives 0.
int64_t ToInt64(const QVariant& v) {
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok) return n;
    return static_cast<int64_t>(std::llround(v.toDouble()));
}

}  // namespace

// ---- arithmetic ----

namespace OrderMath {

// The exponent is clamped to 0..18 because 10^18 is the largest power of ten in int64; a negative
// d gives 1.
int64_t Pow10(int d) {
    int64_t p = 1;
    for (int i = 0; i < std::clamp(d, 0, 18); ++i) p *= 10;
    return p;
}

// Clean price plus accrued interest, with a negative price counted as 0: price 10100 and accrued
// 50 give 10150. An empty price stays empty.
TOptInt PriceAIFromPrice(TOptInt price, int64_t accrued) {
    if (!price) return std::nullopt;
    return Clamp(static_cast<i128>(accrued) + std::max<int64_t>(0, *price));
}

// Inverse of PriceAIFromPrice, floored at 0: priceAI 10150 with accrued 50 gives 10100, while
// priceAI 30 with accrued 50 gives 0, not a negative price.
TOptInt PriceFromPriceAI(TOptInt priceAI, int64_t accrued) {
    if (!priceAI) return std::nullopt;
    return std::max<int64_t>(0, Clamp(static_cast<i128>(*priceAI) - accrued));
}

// Value in hundredths = priceAI × quantity × lotSize × 100 / 10^d, rounded half away from zero.
// With d 2, priceAI 10150 and 3 lots of 10: 30450 × 10 × 100 / 100 = 304500, i.e. 3045.00. Either
// input empty gives an empty value.
TOptInt ValueFromPriceAI(TOptInt priceAI, TOptInt quantity, int64_t lotSize, int d) {
    if (!priceAI || !quantity) return std::nullopt;
    const i128 units = static_cast<i128>(*priceAI) * *quantity;
    // Beyond any limit already: the product with the lot size could leave 128 bits.
    if (units > static_cast<i128>(kOverflow) * 1000 || units < -static_cast<i128>(kOverflow) * 1000) return kOverflow;
    return Clamp(RoundDiv(units * lotSize * 100, Pow10(d)));
}

// Whole lots the value buys, truncated: with d 2, lot 10 and priceAI 10150, value 304500 gives
// 30450000 / 10150000 = 3 and value 300000 gives 2. An empty value stays empty, a missing or
// non-positive priceAI gives 0 lots, a lot below 1 counts as 1 and a negative value as 0.
TOptInt QuantityFromValue(TOptInt value, TOptInt priceAI, int64_t lotSize, int d) {
    if (!value) return std::nullopt;
    if (!priceAI || *priceAI <= 0) return 0;
    const i128 den = static_cast<i128>(*priceAI) * std::max<int64_t>(1, lotSize) * 100;
    const i128 num = static_cast<i128>(std::max<int64_t>(0, *value)) * Pow10(d);
    return Clamp(num / den);
}

// Clean price from a total value: an empty value stays empty, a missing or non-positive quantity
// gives 0.
TOptInt PriceFromValue(TOptInt value, TOptInt quantity, int64_t lotSize, int64_t accrued, int d) {
    if (!value) return std::nullopt;
    if (!quantity || *quantity <= 0) return 0;
    const i128 pieces = static_cast<i128>(*quantity) * std::max<int64_t>(1, lotSize);
    // (Value / pieces - AccruedInt) x 10^d with Value in hundredths and AccruedInt in price units.
    const i128 num = static_cast<i128>(*value) * Pow10(d) - static_cast<i128>(accrued) * pieces * 100;
    // Accrued interest alone already reaches the value, so the clean price is 0. Otherwise, with d
    // 2, 30 pieces, value 304500 and accrued 50: num = 30450000 − 150000 = 30300000, divided by
    // 3000 gives 10100.
    if (num <= 0) return 0;
    return Clamp(RoundDiv(num, pieces * 100));
}

// With groups false the formatted text is passed through PlainAmountText.
QString Text(int64_t units, int d, bool groups) {
    const QString text = ScaledAmountText(units, d);
    return groups ? text : PlainAmountText(text);
}

}  // namespace OrderMath

// ---- TBaseOrderDlgModel ----

TBaseOrderDlgModel::TBaseOrderDlgModel() = default;
TBaseOrderDlgModel::~TBaseOrderDlgModel() = default;

std::unique_ptr<TDBLookup> TBaseOrderDlgModel::MakeLookup(const QString& code) {
    return CreateDefinedLookup<TDBLookup>(code);
}

QString TBaseOrderDlgModel::CacheTable(const QString& name) { return Table(name); }

// Must run before SetAccount or SetClientCode, which use the account lookups without a null check.
// Boards open with SECCODE null, listing every board in the mask that has a security; securities
// open with SECBOARD null, which makes the query report ACCRUEDINT as 0.
void TBaseOrderDlgModel::InitLookups() {
    boards_ = MakeLookup(QStringLiteral("Boards"));
    securities_ = MakeLookup(QStringLiteral("Securities"));
    trdAccs_ = MakeLookup(QStringLiteral("TrdAcc"));
    clients_ = MakeLookup(QStringLiteral("Client"));
    // Strict is set on all four before any of them is opened.
    for (TDBLookup* l : {boards_.get(), securities_.get(), trdAccs_.get(), clients_.get()}) l->Strict = true;
    boards_->SetParam(QStringLiteral("SECCODE"), QString());
    Bind(*boards_, BoardsSQL(BoardMask()), Classifier ? Classifier->BoardCodes(BoardMask()) : QStringList(), -1);
    boards_->Open();
    securities_->SetParam(QStringLiteral("SECBOARD"), QString());
    Bind(*securities_, SecuritiesSQL(BoardMask(), QString(), QString()),
         Classifier ? Classifier->BoardCodes(BoardMask()) : QStringList(), vsSecs);
    securities_->Open();
    // Built last; with no security chosen CurrencyId is empty, so accounts and clients open
    // without a currency filter.
    RebuildAccountLookups();
}

// Turns a SQL template into the lookup's statement: %BOARDS% becomes a list of :B1, :B2…
// parameters holding the board codes, and %FILTER% becomes the value-set condition for the current
// board or nothing.
void TBaseOrderDlgModel::Bind(TDBLookup& lookup, const QString& sql, const QStringList& boards, int valueSetKind) {
    QString text = sql;
    // B1..B64 are cleared first so parameters left from an earlier, longer board list do not stay
    // bound.
    for (int i = 0; i < 64; ++i) lookup.ClearParam(QStringLiteral("B") + QString::number(i + 1));
    QStringList places;
    for (int i = 0; i < boards.size(); ++i) {
        const QString name = QStringLiteral("B") + QString::number(i + 1);
        places << QLatin1Char(':') + name;
        lookup.SetParam(name, boards.at(i));
    }
    // An empty board list becomes IN (NULL), which matches no row, so the lookup opens empty
    // rather than unfiltered.
    text.replace(QLatin1String("%BOARDS%"),
                 places.isEmpty() ? QStringLiteral("NULL") : places.join(QStringLiteral(", ")));
    // The user's value sets narrow the list for the board; their values go in as parameters.
    QString filter;
    lookup.ValueSetsApplied = false;
    // Runs only when a kind is given (−1 skips it), value sets are loaded and a board is chosen;
    // otherwise %FILTER% vanishes and ValueSetsApplied stays false.
    if (valueSetKind >= 0 && ValueSets && !board_.isEmpty()) {
        const QStringList values = ValueSets->ConditionValues(valueSetKind, board_);
        // Wider than the column's type, so that a value from the file never breaks the statement.
        QString named = ValueSetNamedSql(ValueSets->Condition(valueSetKind, board_));
        // Every placeholder is rewritten, e.g. :VS2 becomes CAST(:VS2 AS VARCHAR(255)).
        named.replace(QRegularExpression(QStringLiteral(":(VS\\d+)")), QStringLiteral("CAST(:\\1 AS VARCHAR(255))"));
        // Parameter VSn takes the n-th condition value, cut to 255 characters to fit the cast.
        for (int i = 0; i < values.size(); ++i)
            lookup.SetParam(QStringLiteral("VS") + QString::number(i + 1), values.at(i).left(255));
        filter = named;
        // True when a non-empty condition was inserted, whether or not the value set had values.
        lookup.ValueSetsApplied = !filter.isEmpty();
    }
    text.replace(QLatin1String("%FILTER%"), filter.isEmpty() ? QString() : QLatin1Char(' ') + filter);
    lookup.SetSQL(text);
}

// Joining securities to boards lists only boards with at least one security, and the GROUP BY
// folds the one row per security back to one per board. A null :SECCODE lists every such board in
// the mask, a set one only the boards trading that security. The name column follows
// LookupsInEnglish under the same alias, and there is no %FILTER%, so value sets never narrow
// boards.
QString TBaseOrderDlgModel::BoardsSQL(int) {
    const QString name = LookupsInEnglish() ? QStringLiteral("b.LATNAME") : QStringLiteral("b.BOARDNAME");
    return QStringLiteral("SELECT ") + name + QStringLiteral(" AS BOARDNAME, b.BOARDID FROM ") +
           Table(QStringLiteral("SECURITIES")) + QStringLiteral(" s INNER JOIN ") + Table(QStringLiteral("BOARDS")) +
           QStringLiteral(
               " b ON (s.SECBOARD = b.BOARDID) WHERE (s.SECBOARD IN (%BOARDS%)) AND "
               "((CAST(:SECCODE AS VARCHAR(255)) IS NULL) OR (s.SECCODE = CAST(:SECCODE AS VARCHAR(255)))) "
               "GROUP BY b.LATNAME, b.BOARDNAME, b.BOARDID");
}

// While :SECBOARD is null the query lists securities from every board in the mask and reports
// ACCRUEDINT as 0, so no accrued interest is read until a board is set. The currency clause and
// its :CURRENCY parameter appear only for a non-empty currency.
QString TBaseOrderDlgModel::SecuritiesSQL(int, const QString&, const QString& currency) {
    return QStringLiteral(
               "SELECT DISTINCT s.SHORTNAME, s.SECCODE, s.REMARKS, s.MINSTEP, "
               "IIF(CAST(:SECBOARD AS VARCHAR(255)) IS NULL, 0, s.ACCRUEDINT) AS ACCRUEDINT, s.LOTSIZE, "
               "s.FACEVALUE, s.FACEUNIT, s.MARKETPRICE FROM ") +
           Table(QStringLiteral("SECURITIES")) + QStringLiteral(" s WHERE (s.SECTYPE <> 'M') AND ") +
           (currency.isEmpty() ? QString() : QStringLiteral("(s.CURRENCYID = CAST(:CURRENCY AS VARCHAR(255))) AND ")) +
           QStringLiteral(
               "(s.SECBOARD IN (%BOARDS%)) AND "
               "((CAST(:SECBOARD AS VARCHAR(255)) IS NULL) OR (s.SECBOARD = CAST(:SECBOARD AS VARCHAR(255))))%FILTER%");
}

// The LEFT JOIN keeps accounts without a client link while :CLIENTCODE is null; a set client keeps
// only accounts linked to it, and the GROUP BY folds an account linked to several clients into one
// row. The EXT account is never offered.
QString TBaseOrderDlgModel::TrdAccSQL(const QString&, const QString& currency) {
    return QStringLiteral("SELECT t.TRDACCID, t.DESCRIPTION, t.TRDACCTYPE FROM ") + Table(QStringLiteral("TRDACC")) +
           QStringLiteral(" t LEFT JOIN ") + Table(QStringLiteral("TRDACC_CLIENTCODE")) +
           QStringLiteral(" tc ON (t.TRDACCID = tc.ACCOUNT) WHERE (t.TRDACCID <> 'EXT') AND ") +
           (currency.isEmpty() ? QString() : QStringLiteral("(t.CURRENCYID = CAST(:CURRENCY AS VARCHAR(255))) AND ")) +
           QStringLiteral(
               "((CAST(:CLIENTCODE AS VARCHAR(255)) IS NULL) OR (tc.CLIENTCODE = CAST(:CLIENTCODE AS "
               "VARCHAR(255))))%FILTER% "
               "GROUP BY t.TRDACCID, t.DESCRIPTION, t.TRDACCTYPE");
}

// The INNER JOIN lists only clients linked to an account; a set :ACCOUNT narrows them to that
// account's clients, and the currency is matched on the link row, not on the client.
QString TBaseOrderDlgModel::ClientSQL(const QString&, const QString& currency) {
    return QStringLiteral("SELECT c.CLIENTCODE, c.CLIENTTYPE, c.DETAILS FROM ") + Table(QStringLiteral("CLIENTCODES")) +
           QStringLiteral(" c INNER JOIN ") + Table(QStringLiteral("TRDACC_CLIENTCODE")) +
           QStringLiteral(
               " tc ON (c.CLIENTCODE = tc.CLIENTCODE) WHERE "
               "((CAST(:ACCOUNT AS VARCHAR(255)) IS NULL) OR (tc.ACCOUNT = CAST(:ACCOUNT AS VARCHAR(255))))") +
           (currency.isEmpty() ? QString() : QStringLiteral(" AND (tc.CURRENCYID = CAST(:CURRENCY AS VARCHAR(255)))")) +
           QStringLiteral("%FILTER% GROUP BY c.CLIENTCODE, c.CLIENTTYPE, c.DETAILS");
}

// Mode changes go out as EventModeChanged, apart from data changes; SetSide and the Can… checks
// read mode_ on their next call.
void TBaseOrderDlgModel::SetMode(int mode) {
    mode_ = mode;
    publisher_.Notify(EventModeChanged);
}

void TBaseOrderDlgModel::Changed() { publisher_.Notify(EventDataChanged); }

// −1 without a security; Validate treats any step ≤ 0 as no step.
int64_t TBaseOrderDlgModel::MinStep() const { return secCode_.isEmpty() ? -1 : minStep_; }

QString TBaseOrderDlgModel::CurrencyId() const {
    const TSecurity* s = SecurityOf(secCode_);
    return s ? s->Currency().trimmed() : QString();
}

// Scaled by the security's decimals: faceValue_ 100000 with decimals_ 2 gives 1000.0.
double TBaseOrderDlgModel::FaceValue() const {
    return secCode_.isEmpty() ? 0 : faceValue_ / static_cast<double>(OrderMath::Pow10(decimals_));
}

QString TBaseOrderDlgModel::FaceUnit() const { return secCode_.isEmpty() ? QString() : faceUnit_; }

// −1 when the security is not in the classifier.
int TBaseOrderDlgModel::SecTypeIndex() const {
    const TSecurity* s = SecurityOf(secCode_);
    return s ? s->SecType() : -1;
}

// The types whose books show a yield are those priced with accrued interest.
bool TBaseOrderDlgModel::IsBondType() const { return TClassifier::HasYield(SecTypeIndex()); }

// Fixed-width key: board padded to 4 characters and security to 12, so board AB and code XYZ give
// "AB  XYZ" followed by nine spaces. Longer codes stay whole, since leftJustified does not
// truncate by default. Empty when either code is missing.
QString TBaseOrderDlgModel::SettleCodeKey() const {
    if (board_.isEmpty() || secCode_.isEmpty()) return QString();
    return board_.leftJustified(4, QLatin1Char(' ')) + secCode_.leftJustified(12, QLatin1Char(' '));
}

bool TBaseOrderDlgModel::BoardHas(int method) const {
    const TBoard* b = BoardOf(board_);
    return b && b->HasOrderMethod(method);
}

// Only the entered and derived amounts go; the security particulars stay.
void TBaseOrderDlgModel::EmptyAmounts() {
    price_.reset();
    quantity_.reset();
    priceAI_.reset();
    value_.reset();
    pieces_ = 0;
}

// Reads the securities lookup's current row, so BoardSelected and SecuritySelected position it on
// secCode_ first. Decimals come from the classifier clamped to 0..12, accrued interest is floored
// at 0, and the lot size is at least 1, so the OrderMath divisions never see a zero lot. Without a
// security every particular returns to a neutral default and pieces_ is left as it was.
void TBaseOrderDlgModel::TakeSecurityParticulars() {
    if (secCode_.isEmpty()) {
        accrued_ = 0;
        lotSize_ = 1;
        decimals_ = 0;
        minStep_ = -1;
        faceValue_ = 0;
        faceUnit_.clear();
        return;
    }
    const TSecurity* s = SecurityOf(secCode_);
    decimals_ = s ? std::clamp(s->Decimals(), 0, 12) : 0;
    accrued_ = std::max<int64_t>(0, ToInt64(securities_->ValueVariant(QStringLiteral("ACCRUEDINT"))));
    lotSize_ = std::max<int64_t>(1, ToInt64(securities_->ValueVariant(QStringLiteral("LOTSIZE"))));
    minStep_ = ToInt64(securities_->ValueVariant(QStringLiteral("MINSTEP")));
    faceValue_ = securities_->ValueVariant(QStringLiteral("FACEVALUE")).toDouble();
    faceUnit_ = securities_->ValueText(QStringLiteral("FACEUNIT"));
    // pieces_ counts single units: lots × lot size.
    pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
}

// Does nothing until InitLookups has created both lookups. Each is filtered by the other's current
// choice, accounts by clientCode_ and clients by account_, plus the security's currency when there
// is one.
void TBaseOrderDlgModel::RebuildAccountLookups() {
    if (!trdAccs_ || !clients_) return;
    const QString currency = CurrencyId();
    for (TDBLookup* l : {trdAccs_.get(), clients_.get()}) {
        if (currency.isEmpty())
            l->ClearParam(QStringLiteral("CURRENCY"));
        else
            l->SetParam(QStringLiteral("CURRENCY"), currency);
    }
    trdAccs_->SetParam(QStringLiteral("CLIENTCODE"), clientCode_);
    Bind(*trdAccs_, TrdAccSQL(board_, currency), {}, vsTrdAccs);
    trdAccs_->Open();
    clients_->SetParam(QStringLiteral("ACCOUNT"), account_);
    Bind(*clients_, ClientSQL(board_, currency), {}, vsClientCodes);
    clients_->Open();
    // An account or client of another currency is not offered any more.
    if (!account_.isEmpty() && !LocateKey(*trdAccs_, account_)) account_.clear();
    if (!clientCode_.isEmpty() && !LocateKey(*clients_, clientCode_)) clientCode_.clear();
}

// Fills the board's preset security, client and account from the value sets.
void TBaseOrderDlgModel::ApplyValueSetDefaults() {
    if (!ValueSets || board_.isEmpty()) return;
    // Presets fill what is still empty; a value taken from a row or typed stays.
    const QString security = ValueSets->DefaultValue(vsSecs, board_);
    // The code is copied from the located row, so its spelling follows the database, not the
    // preset.
    if (secCode_.isEmpty() && !security.isEmpty() && LocateKey(*securities_, security))
        secCode_ = securities_->ValueText(QStringLiteral("SECCODE"));
    const QString client = ValueSets->DefaultValue(vsClientCodes, board_);
    if (clientCode_.isEmpty() && !client.isEmpty()) {
        // The client preset names the client by its details.
        for (int i = 1; i <= clients_->RecordCount(); ++i) {
            clients_->MoveTo(i);
            if (clients_->ValueText(QStringLiteral("DETAILS")) == client) {
                clientCode_ = clients_->ValueText(QStringLiteral("CLIENTCODE"));
                break;
            }
        }
    }
    const QString account = ValueSets->DefaultValue(vsTrdAccs, board_);
    // Unlike the security, the account keeps the preset's own spelling.
    if (account_.isEmpty() && !account.isEmpty() && LocateKey(*trdAccs_, account)) account_ = account;
}

void TBaseOrderDlgModel::SetBoard(const QString& code) {
    const QString board = code.trimmed();
    // An unchanged code is ignored except while loading_ is set, when the full reselection still
    // runs.
    if (board == board_ && !loading_) return;
    board_ = board;
    BoardSelected();
}

// Order matters: the board is checked, boards and securities are rebound for it, account lookups
// rebuilt, presets applied, and only then are the particulars read and the amounts recalculated.
void TBaseOrderDlgModel::BoardSelected() {
    if (!boards_) return;
    // The boards list may be narrowed to one security, so a board missing from it is looked up
    // again in the unnarrowed list before it is dropped.
    if (!board_.isEmpty() && !LocateKey(*boards_, board_)) {
        // Not offered for this security: the board is only narrowed when the security is the filter.
        boards_->SetParam(QStringLiteral("SECCODE"), QString());
        boards_->Open();
        if (!LocateKey(*boards_, board_)) board_.clear();
    }
    const QStringList boards = Classifier ? Classifier->BoardCodes(BoardMask()) : QStringList();
    // Boards are narrowed to the security only while no board is chosen; with a board chosen the
    // full list stays.
    boards_->SetParam(QStringLiteral("SECCODE"), board_.isEmpty() ? secCode_ : QString());
    Bind(*boards_, BoardsSQL(BoardMask()), boards, -1);
    boards_->Open();
    LocateKey(*boards_, board_);

    securities_->SetParam(QStringLiteral("SECBOARD"), board_);
    Bind(*securities_, SecuritiesSQL(BoardMask(), board_, QString()), boards, vsSecs);
    securities_->Open();
    // A security this board does not trade is dropped; an entered price becomes 0, while an empty
    // one stays empty.
    if (!secCode_.isEmpty() && !LocateKey(*securities_, secCode_)) {
        secCode_.clear();
        if (price_) price_ = 0;
    }
    // This first rebuild gives the presets below the accounts and clients of the current currency
    // to search.
    RebuildAccountLookups();
    ApplyValueSetDefaults();
    // Presets may have moved the securities cursor or set secCode_, so the row is located again
    // before particulars are read, and the second rebuild follows the security's currency and any
    // client a preset set.
    if (!secCode_.isEmpty()) LocateKey(*securities_, secCode_);
    RebuildAccountLookups();
    // Board methods come before Recalc, because a market-only board empties price_.
    ApplyBoardMethods();
    TakeSecurityParticulars();
    // Price and quantity are kept; priceAI and value are recomputed with the new lot size and
    // accrued interest.
    if (!board_.isEmpty() && !secCode_.isEmpty())
        Recalc(rcPrice);
    else {
        EmptyAmounts();
        Changed();
    }
    AfterSelection();
}

void TBaseOrderDlgModel::SetSecurity(const QString& code) {
    const QString security = code.trimmed();
    if (security == secCode_ && !loading_) return;
    secCode_ = security;
    SecuritySelected();
}

// The securities lookup is not reopened here: secCode_ must be in its current, board-filtered list
// or it is dropped.
void TBaseOrderDlgModel::SecuritySelected() {
    if (!securities_) return;
    const QStringList boards = Classifier ? Classifier->BoardCodes(BoardMask()) : QStringList();
    // Boards are narrowed to those trading the new security only while no board is chosen.
    boards_->SetParam(QStringLiteral("SECCODE"), board_.isEmpty() ? secCode_ : QString());
    Bind(*boards_, BoardsSQL(BoardMask()), boards, -1);
    boards_->Open();
    if (!board_.isEmpty()) LocateKey(*boards_, board_);
    if (!secCode_.isEmpty() && !LocateKey(*securities_, secCode_)) {
        secCode_.clear();
        if (price_) price_ = 0;
    }
    TakeSecurityParticulars();
    // The account lookups follow the new security's currency and drop an account or client of
    // another currency.
    RebuildAccountLookups();
    if (!board_.isEmpty() && !secCode_.isEmpty())
        Recalc(rcPrice);
    else {
        EmptyAmounts();
        Changed();
    }
    AfterSelection();
}

// Only an account in the current accounts list is kept. The clients list is then narrowed to it,
// and the client is cleared when there is no account or the client is not linked to it.
void TBaseOrderDlgModel::SetAccount(const QString& code) {
    const QString account = code.trimmed();
    if (account == account_ && !loading_) return;
    account_ = account;
    if (!account_.isEmpty() && !LocateKey(*trdAccs_, account_)) account_.clear();
    clients_->SetParam(QStringLiteral("ACCOUNT"), account_);
    // Only the parameter changes, so reopening without Bind keeps the current SQL and value-set
    // filter.
    clients_->Open();
    if (account_.isEmpty() || (!clientCode_.isEmpty() && !LocateKey(*clients_, clientCode_))) clientCode_.clear();
    Changed();
}

void TBaseOrderDlgModel::SetClientCode(const QString& code) {
    const QString client = code.trimmed();
    // Same unchanged-code rule as SetBoard.
    if (client == clientCode_ && !loading_) return;
    clientCode_ = client;
    if (!clientCode_.isEmpty() && !LocateKey(*clients_, clientCode_)) clientCode_.clear();
    trdAccs_->SetParam(QStringLiteral("CLIENTCODE"), clientCode_);
    trdAccs_->Open();
    // Clearing the client clears the account too, except while loading_ is set, so an account
    // taken from a loaded order survives an empty client.
    if (clientCode_.isEmpty()) {
        if (!loading_) account_.clear();
    } else if (trdAccs_->RecordCount() == 1) {
        trdAccs_->MoveTo(1);
        account_ = trdAccs_->ValueText(QStringLiteral("TRDACCID"));
    } else if (!account_.isEmpty() && !LocateKey(*trdAccs_, account_)) {
        account_.clear();
    }
    Changed();
}

// Recomputes the amounts that follow from the field named by trigger; returns false and restores
// the amounts as they stood on entry when the value stays above OrderValueLimit.
bool TBaseOrderDlgModel::Recalc(TRecalc trigger) {
    using namespace OrderMath;
    // Taken after the caller has stored its new field, so a restore brings that new field back
    // too.
    const TAmounts before = SavedAmounts();
    refusal_.clear();
    // Each step runs at most twice: the second time with the entered field at 0.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // rcPrice derives priceAI then value; rcQuantity keeps priceAI; rcValueToPrice derives the
        // clean price from value and quantity; rcValueToLots derives lots from value and priceAI;
        // rcPriceAIToPrice strips accrued interest. Each ends by recomputing value, so rounding
        // shows: value 300000 with priceAI 10150, lot 10 and d 2 gives 2 lots and a value of
        // 203000.
        switch (trigger) {
        case rcPrice:
            priceAI_ = PriceAIFromPrice(price_, accrued_);
            value_ = ValueFromPriceAI(priceAI_, quantity_, lotSize_, decimals_);
            break;
        case rcQuantity: value_ = ValueFromPriceAI(priceAI_, quantity_, lotSize_, decimals_); break;
        case rcValueToPrice:
            price_ = PriceFromValue(value_, quantity_, lotSize_, accrued_, decimals_);
            priceAI_ = PriceAIFromPrice(price_, accrued_);
            value_ = ValueFromPriceAI(priceAI_, quantity_, lotSize_, decimals_);
            break;
        case rcValueToLots:
            quantity_ = QuantityFromValue(value_, priceAI_, lotSize_, decimals_);
            value_ = ValueFromPriceAI(priceAI_, quantity_, lotSize_, decimals_);
            break;
        case rcPriceAIToPrice:
            price_ = PriceFromPriceAI(priceAI_, accrued_);
            priceAI_ = PriceAIFromPrice(price_, accrued_);
            value_ = ValueFromPriceAI(priceAI_, quantity_, lotSize_, decimals_);
            break;
        }
        if (!Over(value_)) break;
        if (attempt == 1) {
            RefuseOverLimit(before);
            return false;
        }
        // The entered field goes back to 0 and the step runs once more.
        if (trigger == rcPrice || trigger == rcValueToPrice) {
            price_ = 0;
            trigger = rcPrice;
        } else {
            quantity_ = 0;
            if (trigger == rcPriceAIToPrice) trigger = rcQuantity;
        }
    }
    // Pieces follow the final quantity only on success; a refusal restores the saved pieces_.
    pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
    Changed();
    return true;
}

// Puts back all five amounts from the snapshot; refusal_ keeps the message until the next Recalc
// clears it. The limit is formatted with 2 decimals because values are in hundredths.
void TBaseOrderDlgModel::RefuseOverLimit(const TAmounts& before) {
    price_ = before.Price;
    priceAI_ = before.PriceAI;
    value_ = before.Value;
    quantity_ = before.Quantity;
    pieces_ = before.Pieces;
    refusal_ =
        Format(Text("ValueLimit", "The value of an order may not exceed %s."), {OrderMath::Text(OrderValueLimit, 2)});
    Changed();
    ShowMessage(TMessageKind::Warning, refusal_);
}

bool TBaseOrderDlgModel::LocateCode(TLookup& lookup, const QString& code) { return LocateKey(lookup, code); }

// 0 means the set names no side; LoadFromParamSet then keeps the current one.
uint8_t TBaseOrderDlgModel::SideOf(const TBaseParamSet& set) {
    const QString side = set.Text(QStringLiteral("BUYSELL"));
    if (side == QLatin1String("B")) return 1;
    if (side == QLatin1String("S")) return 2;
    return 0;
}

// Security first, so that BoardSelected then reopens securities for the board and drops the
// security if the board does not trade it. An empty field leaves that selection as it is; codes
// are not trimmed, and the reselection runs even when a code is unchanged.
void TBaseOrderDlgModel::SelectFromSet(const TBaseParamSet& set) {
    const QString board = set.Text(QStringLiteral("SECBOARD"));
    const QString security = set.Text(QStringLiteral("SECCODE"));
    if (!security.isEmpty()) {
        secCode_ = security;
        SecuritySelected();
    }
    if (!board.isEmpty()) {
        board_ = board;
        BoardSelected();
    }
}

// An unchanged price returns true without recalculating.
bool TBaseOrderDlgModel::SetPrice(TOptInt price) {
    if (price == price_) return true;
    const TOptInt old = price_;
    price_ = price;
    if (Recalc(rcPrice)) return true;
    // Recalc restored the amounts it saw on entry, which already held the new price, so the
    // previous price is put back here and announced again.
    price_ = old;
    Changed();
    return false;
}

bool TBaseOrderDlgModel::SetQuantity(TOptInt quantity) {
    if (quantity == quantity_) return true;
    const TOptInt old = quantity_;
    quantity_ = quantity;
    if (Recalc(rcQuantity)) return true;
    quantity_ = old;
    Changed();
    return false;
}

// Stored as typed without deriving anything; ValueToPrice or ValueToLots then turns it into a
// price or a number of lots.
void TBaseOrderDlgModel::SetValue(TOptInt value) {
    if (value == value_) return;
    value_ = value;
    Changed();
}

// Also stored alone; PriceAIToPrice derives the clean price from it.
void TBaseOrderDlgModel::SetPriceAI(TOptInt priceAI) {
    if (priceAI == priceAI_) return;
    priceAI_ = priceAI;
    Changed();
}

// Needs a non-zero quantity to divide by; otherwise returns false with no message.
bool TBaseOrderDlgModel::ValueToPrice() {
    if (!quantity_ || *quantity_ == 0) return false;
    return Recalc(rcValueToPrice);
}

// Needs a non-zero priceAI to divide by; otherwise returns false with no message.
bool TBaseOrderDlgModel::ValueToLots() {
    if (!priceAI_ || *priceAI_ == 0) return false;
    return Recalc(rcValueToLots);
}

bool TBaseOrderDlgModel::PriceAIToPrice() { return Recalc(rcPriceAIToPrice); }

// With adding, number is added to the current quantity, e.g. 10 plus 5 gives 15; without adding,
// or with no current quantity, number replaces it. SetQuantity applies the limit check and
// restore.
bool TBaseOrderDlgModel::QuantityButton(int64_t number, bool adding) {
    TOptInt quantity = number;
    if (adding && quantity_) quantity = *quantity_ + number;
    return SetQuantity(quantity);
}

// ---- TOrderModel ----

TOrderModel::TOrderModel(TDialogParams* registry) : registry_(registry) {}
TOrderModel::~TOrderModel() = default;

// Falls back to the global dialog params when the constructor got none; null when neither exists.
TDialogParams* TOrderModel::Registry() const {
    return registry_ ? registry_ : (Params ? Params->DialogParams() : nullptr);
}

// The ORDER set of the registry; throws when there is no registry at all.
TBaseParamSet* TOrderModel::RegistrySet() const {
    TDialogParams* params = Registry();
    if (!params) throw Exception(Format(QStringLiteral("no dialog params for %s"), {QStringLiteral("ORDER")}));
    return DialogParamSet(*params, QStringLiteral("ORDER"));
}

namespace {

// The dialogs' last values keep, beside the last order, the account last used on each board.
const QString kAccountsEntry = QStringLiteral("ORDERACCOUNTS");

// JSON is parsed without exceptions, so an empty, malformed or wrongly shaped entry yields an
// empty Accounts object.
TJson AccountsOf(const TDialogParam* item) {
    if (!item || item->Json.isEmpty()) return TJson::object();
    const TJson stored = TJson::parse(item->Json.toStdString(), nullptr, false);
    return stored.is_object() && stored.contains("Accounts") && stored["Accounts"].is_object() ? stored["Accounts"]
                                                                                               : TJson::object();
}

}  // namespace

// The board is trimmed and upper-cased, matching the key RememberAccount writes.
QString TOrderModel::LastAccount(const QString& board) const {
    const TDialogParams* params = Registry();
    if (!params || board.trimmed().isEmpty()) return QString();
    return JsonString(AccountsOf(params->Find(kAccountsEntry)), ToStd(board.trimmed().toUpper()).c_str());
}

// Rewrites the entry's whole JSON: Name plus the earlier Accounts with this board's account
// replaced, e.g. {"Name":"ORDERACCOUNTS","Accounts":{"AB":"ACC1"}}. Creates the entry on first
// use; needs both a board and an account.
void TOrderModel::RememberAccount() {
    TDialogParams* params = Registry();
    if (!params || board_.isEmpty() || account_.isEmpty()) return;
    TDialogParam* item = params->Find(kAccountsEntry);
    if (!item) {
        item = params->AddItem();
        item->SetName(kAccountsEntry);
    }
    TJson element = TJson::object();
    element["Name"] = ToStd(kAccountsEntry);
    element["Accounts"] = AccountsOf(item);
    element["Accounts"][ToStd(board_.toUpper())] = ToStd(account_);
    item->Json = QByteArray::fromStdString(element.dump());
}

// Ignored in mode 1, for an unchanged side, or for values above sdSell.
void TOrderModel::SetSide(uint8_t side) {
    if (mode_ == 1 || side == side_ || side > sdSell) return;
    side_ = side;
    Changed();
}

// A market order has no price, so price, value and priceAI are emptied and the remainder is
// withdrawn; a limit order goes back to queueing. The quantity stays.
void TOrderModel::SetOrderType(uint8_t type) {
    if (type == orderType_ || type > otMarket) return;
    orderType_ = type;
    if (type == otMarket) {
        price_.reset();
        value_.reset();
        priceAI_.reset();
        remainder_ = rmWithdraw;
    } else {
        remainder_ = rmQueue;
    }
    Changed();
}

// Values above rmImmediate are ignored.
void TOrderModel::SetRemainderMode(uint8_t mode) {
    if (mode == remainder_ || mode > rmImmediate) return;
    remainder_ = mode;
    Changed();
}

// Values above spNoSplit are ignored.
void TOrderModel::SetSplitMode(uint8_t mode) {
    if (mode == split_ || mode > spNoSplit) return;
    split_ = mode;
    Changed();
}

void TOrderModel::SetActivationTime(const QTime& time) {
    activation_ = time;
    Changed();
}

void TOrderModel::SetReference(const QString& text) {
    // Cut to 20 characters, as LoadFromParamSet does with BROKERREF.
    reference_ = text.left(20);
    Changed();
}

void TOrderModel::SetAdding(bool adding) {
    if (adding == adding_) return;
    adding_ = adding;
    Changed();
}

// Forces the flags into what the board accepts, with the same method codes the Can… checks test:
// limit 1, market 0, queue 4, withdraw 5, immediate 9, split 8, no-split 7. Without a board
// nothing changes.
void TOrderModel::ApplyBoardMethods() {
    if (board_.isEmpty()) return;
    if (!BoardHas(1) && BoardHas(0)) {
        orderType_ = otMarket;
        price_.reset();
    }
    // When queueing is not allowed, withdraw is preferred over immediate; if the board allows
    // neither, remainder_ keeps its value.
    if (!BoardHas(4)) {
        if (BoardHas(5))
            remainder_ = rmWithdraw;
        else if (BoardHas(9))
            remainder_ = rmImmediate;
    }
    // No-split is forced when splitting is not allowed or the order is market, provided the board
    // offers no-split.
    if ((!BoardHas(8) || orderType_ == otMarket) && BoardHas(7)) split_ = spNoSplit;
}

// Mode 1 offers none of the flag choices and an empty board offers all; queue, immediate and both
// split choices also need a limit order.
bool TOrderModel::CanLimit() const { return mode_ != 1 && (board_.isEmpty() || BoardHas(1)); }
bool TOrderModel::CanMarket() const { return mode_ != 1 && (board_.isEmpty() || BoardHas(0)); }
bool TOrderModel::CanQueue() const { return mode_ != 1 && orderType_ == otLimit && (board_.isEmpty() || BoardHas(4)); }
bool TOrderModel::CanWithdrawRest() const { return mode_ != 1 && (board_.isEmpty() || BoardHas(5)); }
bool TOrderModel::CanImmediate() const {
    return mode_ != 1 && orderType_ == otLimit && (board_.isEmpty() || BoardHas(9));
}
bool TOrderModel::CanSplit() const { return mode_ != 1 && orderType_ == otLimit && (board_.isEmpty() || BoardHas(8)); }
bool TOrderModel::CanNoSplit() const {
    return mode_ != 1 && orderType_ == otLimit && (board_.isEmpty() || BoardHas(7));
}

// In modes 1 to 3 the side is fixed and only the current one is offered; otherwise board codes 14
// and 15 decide buy and sell.
bool TOrderModel::CanBuy() const {
    if (mode_ >= 1 && mode_ <= 3) return side_ == sdBuy;
    return board_.isEmpty() || BoardHas(14);
}

bool TOrderModel::CanSell() const {
    if (mode_ >= 1 && mode_ <= 3) return side_ == sdSell;
    return board_.isEmpty() || BoardHas(15);
}

// Sending needs board, security, account and a positive quantity, plus a positive price for a
// limit order; the client is optional.
bool TOrderModel::CanExecute() const {
    if (board_.isEmpty() || secCode_.isEmpty() || account_.isEmpty()) return false;
    if (!quantity_ || *quantity_ <= 0) return false;
    if (orderType_ == otMarket) return true;
    return price_ && *price_ > 0;
}

// Passes at once without a price or for a market order. Otherwise a price off the step grid asks
// the user: step 5 and price 10152 leave 2, so the confirmation shows the step scaled by
// decimals_.
bool TOrderModel::Validate() const {
    if (!price_ || orderType_ == otMarket) return true;
    const int64_t step = MinStep();
    // Without a step there is nothing to check against.
    if (step <= 0) return true;
    if (*price_ % step == 0) return true;
    const QString question =
        GetText(QStringLiteral("Consts"), QStringLiteral("MinStepMismatchM"),
                QStringLiteral("Enter an order with the price, not a multiple of min. price step?"));
    const QString detail = Format(GetText(QStringLiteral("Consts"), QStringLiteral("MinStepMismatchT"),
                                          QStringLiteral("The value must be a multiple of the minimum price change "
                                                         "step: %s")),
                                  {OrderMath::Text(step, decimals_)});
    // Confirming lets a price off the step through.
    return Confirm(question + QStringLiteral("\r\n\r\n") + detail);
}

// A set with no records leaves the model unchanged.
void TOrderModel::LoadFromParamSet(const TBaseParamSet& set) {
    if (set.RecordCount() == 0) return;
    // A copy of the same fields: an order read back from the server also has its number and balance.
    const bool edited = set.FindField(QStringLiteral("ORDERNO")) && set.FindField(QStringLiteral("BALANCE"));
    // The copy goes to source_ for Restore, replacing any earlier one.
    auto copy = NewParamSet(edited ? TParamSetKind::EditOrder : TParamSetKind::Order);
    copy->Init();
    copy->AssignRecord(set);
    source_ = std::move(copy);
    TBaseParamSet& s = *source_;
    // Only an edited order starts with its unfilled balance; a copy keeps the order's quantity.
    if (edited && !s.IsEmptyValue(QStringLiteral("BALANCE")) && mode_ == 1)
        s.SetAsInt64(QStringLiteral("QUANTITY"), s.AsInt64(QStringLiteral("BALANCE")));
    else if (edited && !set.IsNull(QStringLiteral("QUANTITY")))
        s.SetAsInt64(QStringLiteral("QUANTITY"), set.AsInt64(QStringLiteral("QUANTITY")));

    // The guard is given loading_ and lives to the end of the method; whenever loading_ is set,
    // the setters below skip their unchanged-code check and SetClientCode keeps the account for an
    // empty client.
    const TLoading loading(loading_);
    if (const uint8_t side = SideOf(s)) side_ = side;
    SelectFromSet(s);
    // The set's account wins; otherwise the account last used on this board fills an empty one.
    // The client comes after, and a client with a single account can still replace the account.
    if (!s.Text(QStringLiteral("ACCOUNT")).isEmpty())
        SetAccount(s.Text(QStringLiteral("ACCOUNT")));
    else if (account_.isEmpty() && !LastAccount(board_).isEmpty())
        SetAccount(LastAccount(board_));
    if (!s.Text(QStringLiteral("CLIENTCODE")).isEmpty()) SetClientCode(s.Text(QStringLiteral("CLIENTCODE")));
    const QString mktLimit = s.Text(QStringLiteral("MKTLIMIT"));
    // An unknown MKTLIMIT, IMMCANCEL or SPLITFLAG letter keeps the current flag; these are
    // assigned after the board was selected, so ApplyBoardMethods does not revise them.
    if (mktLimit == QLatin1String("L")) orderType_ = otLimit;
    if (mktLimit == QLatin1String("M")) orderType_ = otMarket;
    if (s.FindField(QStringLiteral("IMMCANCEL")) && !s.IsNull(QStringLiteral("IMMCANCEL"))) {
        const QChar c = s.AsChar(QStringLiteral("IMMCANCEL"));
        if (c == QLatin1Char(' ')) remainder_ = rmQueue;
        if (c == QLatin1Char('W')) remainder_ = rmWithdraw;
        if (c == QLatin1Char('N')) remainder_ = rmImmediate;
    }
    const QString split = s.Text(QStringLiteral("SPLITFLAG"));
    if (split == QLatin1String("S")) split_ = spSplit;
    if (split == QLatin1String("O")) split_ = spNoSplit;
    // A price is taken only for a limit order and only when positive, a quantity only when
    // positive; otherwise the earlier value stays.
    if (s.FindField(QStringLiteral("PRICE")) && !s.IsNull(QStringLiteral("PRICE")) &&
        s.AsInt64(QStringLiteral("PRICE")) > 0 && orderType_ == otLimit)
        price_ = s.AsInt64(QStringLiteral("PRICE"));
    if (s.FindField(QStringLiteral("QUANTITY")) && !s.IsNull(QStringLiteral("QUANTITY")) &&
        s.AsInt64(QStringLiteral("QUANTITY")) > 0)
        quantity_ = s.AsInt64(QStringLiteral("QUANTITY"));
    if (s.FindField(QStringLiteral("ACTIVATIONTIME")) && !s.IsEmptyValue(QStringLiteral("ACTIVATIONTIME")))
        activation_ = s.AsDateTime(QStringLiteral("ACTIVATIONTIME")).time();
    reference_ = s.Text(QStringLiteral("BROKERREF")).left(20);
    // Kept as a double, or as an invalid QVariant when the set has no yield.
    yield_ = s.FindField(QStringLiteral("YIELD")) && !s.IsNull(QStringLiteral("YIELD"))
                 ? QVariant(s.AsDouble(QStringLiteral("YIELD")))
                 : QVariant();
    // Recalc derives priceAI and value here; its over-limit retry or refusal still applies, and
    // its result is not checked.
    if (!board_.isEmpty() && !secCode_.isEmpty()) {
        Recalc(rcPrice);
    } else {
        pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
        Changed();
    }
}

// Writes into the first record, appending one to an empty set. The text helper skips fields the
// set lacks and gives a one-character field the first letter, or a space for an empty value.
void TOrderModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    auto text = [&](const char* name, const QString& value) {
        TMemField* field = set.FindField(QString::fromLatin1(name));
        if (!field) return;
        if (field->DataType() == mftChar)
            field->SetAsChar(value.isEmpty() ? QLatin1Char(' ') : value.at(0));
        else
            field->SetAsString(value);
    };
    text("BUYSELL", side_ == sdBuy ? QStringLiteral("B") : side_ == sdSell ? QStringLiteral("S") : QStringLiteral(" "));
    text("SECBOARD", board_);
    text("SECCODE", secCode_);
    text("ACCOUNT", account_);
    text("CLIENTCODE", clientCode_);
    // No price is stored as null; a market order always writes 0.
    if (!price_) {
        set.SetAsInt64(QStringLiteral("PRICE"), 0);
        set.SetNull(QStringLiteral("PRICE"), true);
    } else {
        set.SetAsInt64(QStringLiteral("PRICE"), orderType_ == otMarket ? 0 : *price_);
    }
    if (set.FindField(QStringLiteral("PRICEDECIMALS"))) set.SetAsInteger(QStringLiteral("PRICEDECIMALS"), decimals_);
    if (quantity_)
        set.SetAsInt64(QStringLiteral("QUANTITY"), *quantity_);
    else
        set.SetNull(QStringLiteral("QUANTITY"), true);
    // Letters mirror LoadFromParamSet: L/M for type, space/W/N for the remainder, S/O for
    // splitting.
    text("MKTLIMIT", orderType_ == otMarket ? QStringLiteral("M") : QStringLiteral("L"));
    text("IMMCANCEL", remainder_ == rmWithdraw    ? QStringLiteral("W")
                      : remainder_ == rmImmediate ? QStringLiteral("N")
                                                  : QStringLiteral(" "));
    text("SPLITFLAG", split_ == spNoSplit ? QStringLiteral("O") : QStringLiteral("S"));
    if (set.FindField(QStringLiteral("ACTIVATIONTIME"))) {
        // The time is paired with a fixed date so only the time of day varies; an invalid time is
        // stored as null.
        if (activation_.isValid())
            set.SetAsDateTime(QStringLiteral("ACTIVATIONTIME"), QDateTime(QDate(1899, 12, 30), activation_));
        else
            set.SetNull(QStringLiteral("ACTIVATIONTIME"), true);
    }
    text("BROKERREF", reference_.trimmed());
}

// Returns 0 on success and 1 otherwise, including when the user declines the step confirmation, in
// which case nothing is written.
int TOrderModel::Execute() {
    if (!Validate()) return 1;
    TBaseParamSet* set = RegistrySet();
    StoreToParamSet(*set);
    set->DialogMode = mode_;
    const int result = ExecuteParamSet(*set);
    // Only a successful order updates the account remembered for the board.
    if (result == erSucceeded) RememberAccount();
    Changed();
    return result == erSucceeded ? 0 : 1;
}

// The same writing as Execute, without validation or execution.
void TOrderModel::StoreToPacket() {
    TBaseParamSet* set = RegistrySet();
    StoreToParamSet(*set);
    set->DialogMode = mode_;
}

// Reloads the order kept by LoadFromParamSet and executes it; 1 when nothing was loaded.
int TOrderModel::Restore() {
    if (!source_) return 1;
    // Loading replaces the kept set: load from a copy of it.
    const bool edited = source_->FindField(QStringLiteral("ORDERNO")) != nullptr;
    auto copy = NewParamSet(edited ? TParamSetKind::EditOrder : TParamSetKind::Order);
    copy->Init();
    copy->AssignRecord(*source_);
    LoadFromParamSet(*copy);
    return Execute();
}

// Picks the registry as Registry() does; true when the ORDER entry exists with a holder or stored
// JSON.
bool TOrderModel::CanRepeatLast() const {
    TDialogParams* params = registry_ ? registry_ : (Params ? Params->DialogParams() : nullptr);
    if (!params) return false;
    const TDialogParam* item = params->Find(QStringLiteral("ORDER"));
    return item && (item->Holder() || !item->Json.isEmpty());
}

// Loads the last stored order into the model without executing it; throws the same exception as
// RegistrySet when there is nothing to repeat.
void TOrderModel::RepeatLast() {
    if (!CanRepeatLast()) throw Exception(Format(QStringLiteral("no dialog params for %s"), {QStringLiteral("ORDER")}));
    TBaseParamSet* set = RegistrySet();
    auto copy = NewParamSet(TParamSetKind::Order);
    copy->Init();
    copy->AssignRecord(*set);
    LoadFromParamSet(*copy);
}
