// Positions: money by bank account, securities of the firm, securities by trading account.

#include "core/exception.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/trade_data.h"
#include "tables/plain_tables.h"
#include "tables/table_texts.h"

using namespace Qt::Literals::StringLiterals;
using namespace PlainTables;

// The texts of the account-positions window.
class TTableStrConsts : public TBaseStrConsts {
public:
    using TBaseStrConsts::TBaseStrConsts;
    // Each text is read by section and key, with the English default used when no translation is
    // found.
    void Load() override {
        // Ampersands are stripped so that the text reads as plain words when used as the caption
        // and description.
        Caption = WithoutAmpersands(GetText(u"Main"_s, u"FirmSecAccountPosAll.Caption"_s,
                                            u"Current positions on securities on trading accounts"_s));
        // This text becomes the caption of the computed PLANNED column.
        PlannedCaption = GetText(u"AccountBalance.Columns"_s, u"Planned.Caption"_s, u"Planned remainder"_s);
    }
    QString Caption;
    QString PlannedCaption;
};

namespace {
TTrdField* HideZeroNoHint(TTrdField* field) { return field->Include(Opts(foHideZero))->SetHint(QString()); }
}  // namespace

// ---- POSITIONS ----

TPositionsTable::TPositionsTable() {
    // The window's default bounds are set here. Rows are sorted by currency and then by bank
    // account.
    Bounds = QRect(0, 0, 1064, 576);
    SortFields = {{u"CURRCODE"_s, false}, {u"BANKACCID"_s, false}};
}

QString TPositionsTable::GetServerTableName() const { return u"POSITIONS"_s; }
QString TPositionsTable::GetCacheTableName() const {
    // The snapshot is searched for POSITIONS under a key of twelve spaces; FIRM_HOLDING_TOTAL
    // below uses twenty-four. When there is no match, the cache name is empty.
    return SnapshotTable(u"POSITIONS"_s, QString(12, QLatin1Char(' ')));
}
int TPositionsTable::GetIconIndex() const { return 160; }

void TPositionsTable::DeclareFields() {
    TTrdFields& f = Fields();
    f.Add(u"BANKACCID"_s, 96);
    LookupFilter(f.Add(u"CURRCODE"_s, 50), u"Currency"_s);
    // The three balance columns share width 124 and have no hint, and zero is still shown in them.
    // The order columns below hide zero.
    for (const QString& name : {u"OPENBAL"_s, u"CURRENTPOS"_s, u"PLANNEDPOS"_s}) f.Add(name, 124)->SetHint(QString());
    HideZeroNoHint(f.Add(u"ORDERBUY"_s, 124));
    HideZeroNoHint(f.Add(u"ORDERSELL"_s, 124));
    f.Add(u"NETTO"_s, 124)->SetHint(QString());
}

void TPositionsTable::Open() {
    // The base Open runs first, and the caption and description are then set from one translated
    // text.
    TTrdTable::Open();
    const QString text = WithoutAmpersands(TableText(u"Main"_s, u"Positions.Caption"_s, u"Positions by Money"_s));
    SetCaption(text);
    SetDescription(text);
}

// ---- SECPOS ----

TSecPosTable::TSecPosTable() {
    Bounds = QRect(0, 0, 712, 856);
    SortFields = {{u"SECCODE"_s, false}};
    // The only related action opens positions by trading account.
    RelatedActions = {u"SecAccountPosAll"_s};
}

QString TSecPosTable::GetServerTableName() const { return u"FIRM_HOLDING_TOTAL"_s; }
QString TSecPosTable::GetCacheTableName() const {
    // The cached table is looked up with a key of twenty-four spaces.
    return SnapshotTable(u"FIRM_HOLDING_TOTAL"_s, QString(24, QLatin1Char(' ')));
}
int TSecPosTable::GetIconIndex() const { return 162; }

void TSecPosTable::DeclareFields() {
    TTrdFields& f = Fields();
    LookupFilter(f.Add(u"SECCODE"_s, 80), u"secs"_s);
    f.Add(u"OPENBAL"_s, 96)->SetHint(QString());
    f.Add(u"CURRENTPOS"_s, 96)->SetHint(QString());
    // The planned and quantity columns hide zero and clear their hints.
    for (const QString& name : {u"PLANNEDPOSBUY"_s, u"PLANNEDPOSSELL"_s, u"USQTYB"_s, u"USQTYS"_s})
        HideZeroNoHint(f.Add(name, 96));
}

void TSecPosTable::Open() {
    TTrdTable::Open();
    const QString text = WithoutAmpersands(TableText(u"Main"_s, u"SecPos.Caption"_s, u"Positions by Securities"_s));
    SetCaption(text);
    SetDescription(text);
}

// ---- SECACCOUNTPOS ----

void TSecAccountPosParams::Init() {
    // The parameters take the server table's name and declare a single GUID field. The first
    // record is appended before the GUID is set, so each new parameter set has its own id.
    DeclareTableParams(u"ACCOUNT_BALANCE"_s, u"GUID STRING(48)"_s);
    AppendFirstRecord();
    SetAsString(u"GUID"_s, NewGuid());
}

QString TSecAccountPosParams::GetTitle() const {
    // Worked cases: ACCOUNT "A1" with no SECCODE gives "A1"; both set gives "A1 - XYZ"; only
    // SECCODE gives "XYZ"; neither gives an empty title.
    const QString account = Text(u"ACCOUNT"_s);
    const QString secCode = Text(u"SECCODE"_s);
    if (secCode.isEmpty()) return account;
    return account.isEmpty() ? secCode : account + u" - "_s + secCode;
}

QString TSecAccountPosParams::GetKeyText() const {
    // The key is three pieces, each padded to 12, in the order account, firm, security. Open uses
    // this key both to find or add the subscription and to name the cached table.
    return PadKey(Text(u"ACCOUNT"_s), 12) + PadKey(Text(u"FIRMID"_s), 12) + PadKey(Text(u"SECCODE"_s), 12);
}

TSecAccountPosTable::TSecAccountPosTable() {
    Bounds = QRect(0, 0, 1128, 808);
    SortFields = {{u"SECCODE"_s, false}, {u"ACCOUNT"_s, false}};
    // The only related action opens the trading accounts table.
    RelatedActions = {u"TrdAcc"_s};
}

TSecAccountPosTable::~TSecAccountPosTable() = default;

QString TSecAccountPosTable::GetServerTableName() const { return u"ACCOUNT_BALANCE"_s; }
// This stays empty until Open finds or adds the subscription and the snapshot knows its table.
QString TSecAccountPosTable::GetCacheTableName() const { return cacheTable_; }
int TSecAccountPosTable::GetIconIndex() const { return 163; }

// consts_ exists only inside Open. When fields are declared at any other time, the PLANNED caption
// falls back to the English default.
void TSecAccountPosTable::DeclareFields() {
    TTrdFields& f = Fields();
    LookupFilter(f.Add(u"SECCODE"_s, 80), u"Secs"_s);
    LookupFilter(f.Add(u"ACCOUNT"_s, 100), u"TrdAcc"_s);
    f.Add(u"OPENBAL"_s, 112)->SetHint(QString());
    f.Add(u"CURRENTPOS"_s, 112)->SetHint(QString());
    HideZeroNoHint(f.Add(u"PLANNEDPOSBUY"_s, 112));
    HideZeroNoHint(f.Add(u"PLANNEDPOSSELL"_s, 112));
    // What stays on the account once the planned sales are done.
    f.Add(u"PLANNED"_s, 112)
        ->SetCaption(consts_ ? consts_->PlannedCaption : u"Planned remainder"_s)
        ->SetHint(QString())
        ->SetSqlExpr(u"(T0.CURRENTPOS - coalesce(T0.PLANNEDPOSSELL, 0))"_s)
        ->SetTypeName(u"INTEGER"_s)
        ->SetSize(16);
    HideZeroNoHint(f.Add(u"USQTYB"_s, 112));
    // The quantity columns hide zero, like the planned columns above.
    HideZeroNoHint(f.Add(u"USQTYS"_s, 112));
}

void TSecAccountPosTable::Open() {
    try {
        // Without parameters the key is empty, so the whole table's subscription is looked up.
        const QString key = Params() ? Params()->GetKeyText() : QString();
        const QString server = GetServerTableName();
        // The window subscribes its own account's balance; a second window shares the subscription.
        if (TradeData) {
            // An existing table item for this server name and key is reused; otherwise a user
            // table is added. The cache name is taken only when one of the two succeeds. Without
            // TradeData, the cache name keeps its earlier value.
            TTableItemPtr item = TradeData->TableList().FindTable(server, key);
            if (!item) item = TradeData->TableList().AddUserTable(server, key);
            if (item) cacheTable_ = SnapshotTable(server, key);
        }
        // The texts are created before the base Open so that field declaration during that call
        // can use them. They are released once the captions are set, so the table does not keep
        // them afterwards.
        consts_ = CreateStrConsts<TTableStrConsts>();
        TTrdTable::Open();
        SetCaption(consts_->Caption);
        SetDescription(consts_->Caption);
        consts_.reset();
    } catch (const std::exception& e) {
        consts_.reset();
        LogError(u"SecAccountPosTable.Init error"_s, e);
        ShowError(ExceptionMessage(e));
    }
}
