// What the plain tables share, and the factory of the plain kinds.

#include "cache/cache_snapshot.h"
#include "data/classifier.h"
#include "tables/plain_tables.h"
#include "tables/table_broker.h"
#include "tables/table_texts.h"

namespace PlainTables {

// The board column shows BOARDNAME looked up in BOARDS by BOARDID. It also sets LATNAME as the
// Latin field, BOARDID as the raw alias and the foBoard option. The field is returned after the
// filter step so that callers can keep chaining, as the securities table does with foFixed.
TTrdField* AddBoardColumn(TTrdFields& fields, int width) {
    TTrdField* f = fields.AddLookup(QStringLiteral("SECBOARD"), width, QString(), QStringLiteral("BOARDID"),
                                    QStringLiteral("BOARDNAME"), QStringLiteral("BOARDS"));
    f->SetLatinField(QStringLiteral("LATNAME"))->SetRawAlias(QStringLiteral("BOARDID"))->Include(Opts(foBoard));
    return LookupFilter(f, QStringLiteral("Boards"));
}

void AddAccruedPair(TTrdFields& fields) {
    // VALUE_ACCINT is computed as VALUE + ACCRUEDINT and typed as a 16-wide float with 2 decimals.
    // PRICE_ACCINT below first scales the interest to the price scale and then spreads it over the
    // quantity. For example, PRICE 10000, ACCRUEDINT 5, DECIMALS 2 and QUANTITY 10 give 10000 +
    // 500/10 = 10050. NULLIF turns a zero quantity into NULL, so the whole sum becomes NULL
    // instead of dividing by zero.
    CaptionAndHint(fields.Add(QStringLiteral("VALUE_ACCINT"), 110)->Include(Opts(foHideZero)),
                   TableText(QStringLiteral("config.xml"), QStringLiteral("Table.Secs.ValueAccInt.Caption"),
                             QStringLiteral("Value plus accured interest")))
        ->SetSqlExpr(QStringLiteral("(T0.\"VALUE\" + T0.ACCRUEDINT)"))
        ->SetTypeName(QStringLiteral("FLOAT"))
        ->SetSize(16)
        ->SetDecimals(2);
    // The accrued interest is per trade and in money; the price is per lot and scaled.
    CaptionAndHint(fields.AddPrice(QStringLiteral("PRICE_ACCINT"), 110)->Include(Opts(foHideZero)),
                   TableText(QStringLiteral("config.xml"), QStringLiteral("Table.Secs.PriceAccInt.Caption"),
                             QStringLiteral("Price plus accured interest")))
        ->SetSqlExpr(
            QStringLiteral("T0.PRICE + ((T0.ACCRUEDINT * POWER(10, SECS.DECIMALS)) / NULLIF(T0.QUANTITY, 0))"));
}

TTrdField* LookupFilter(TTrdField* field, const QString& lookupName) {
    // This turns on value filtering and names the lookup list the filter offers. The same field is
    // returned for chaining.
    return field->Include(Opts(foValueFilter))->SetFilterLookup(lookupName);
}

// Both the value filter and the typed filter are removed from the field.
TTrdField* NoFilter(TTrdField* field) { return field->Exclude(Opts(foValueFilter, foTypedFilter)); }

// Only the visibility option is cleared; the field stays declared and can still be used by
// expressions and filters.
TTrdField* Hidden(TTrdField* field) { return field->Exclude(Opts(foVisible)); }

// One text serves as both caption and hint.
TTrdField* CaptionAndHint(TTrdField* field, const QString& text) { return field->SetCaption(text)->SetHint(text); }

// Returns an empty name when there is no snapshot or when no cached table matches both the server
// name and the parameter key; otherwise it returns the cached table's alias.
QString SnapshotTable(const QString& serverName, const QString& params) {
    if (!CacheSnapshot) return QString();
    const TCacheTableItem* item = CacheSnapshot->Tables().FindTable(serverName, params);
    return item ? item->Alias() : QString();
}

namespace {
const TBoard* RowBoard(const TTrdTable& table) {
    // A board is looked up only when a classifier exists and the table has rows. The board of the
    // table's current row is used, and an empty id or an unknown board gives nullptr.
    if (!Classifier || table.GetRecordCount() == 0) return nullptr;
    const QString board = table.GetBoardId();
    return board.isEmpty() ? nullptr : Classifier->Boards().Find(board);
}
}  // namespace

bool RowBoardHas(const TTrdTable& table, int method) {
    const TBoard* board = RowBoard(table);
    // Callers pass order-method numbers. With no known board for the row, the answer is false for
    // every method.
    return board && board->HasOrderMethod(method);
}

// True only when the current row's board id is found in the classifier.
bool RowBoardKnown(const TTrdTable& table) { return RowBoard(table) != nullptr; }

}  // namespace PlainTables

std::unique_ptr<TTrdTable> NewPlainTable(int kind) {
    // Each number gives a new table owned by the caller. Numbers 25 to 29, and any other number
    // without a case, fall to the default and give nullptr.
    switch (kind) {
    case 1: return std::make_unique<TBoardsTable>();
    case 2: return std::make_unique<TTradeTimeTable>();
    case 3: return std::make_unique<TFirmsTable>();
    case 4: return std::make_unique<TCurrencyTable>();
    case 5: return std::make_unique<TSecsTable>();
    case 6: return std::make_unique<TIndexesTable>();
    case 7: return std::make_unique<TTransfersTable>();
    case 8: return std::make_unique<TBcMessagesTable>();
    case 9: return std::make_unique<TUsersTable>();
    case 10: return std::make_unique<TClientCodesTable>();
    case 11: return std::make_unique<TAllTradesTable>();
    case 12: return std::make_unique<TSentReportsTable>();
    case 13: return std::make_unique<TReceivedReportsTable>();
    case 14: return std::make_unique<TUsTradesTable>();
    case 15: return std::make_unique<TSentNegdealsTable>();
    case 16: return std::make_unique<TReceivedNegdealsTable>();
    case 17: return std::make_unique<TPositionsTable>();
    case 18: return std::make_unique<TSecPosTable>();
    case 19: return std::make_unique<TSecAccountPosTable>();
    case 20: return std::make_unique<TQuotesTable>();
    case 21: return std::make_unique<TOrdersTable>();
    case 22: return std::make_unique<TTradesTable>();
    case 23: return std::make_unique<TTrdAccTable>();
    case 24: return std::make_unique<TSecuritiesTable>();
    case 30: return std::make_unique<TTransLogTable>();
    case 31: return std::make_unique<TBridgeClientsTable>();
    default: return nullptr;  // the books, the refused kind and unknown numbers
    }
}

std::unique_ptr<TBaseParamSet> NewPlainTableParamSet(int kind) {
    // Only kind 19, the securities-by-account positions table above, comes with a parameter set.
    // Every other kind gives nullptr.
    if (kind == 19) return std::make_unique<TSecAccountPosParams>();
    return nullptr;
}
