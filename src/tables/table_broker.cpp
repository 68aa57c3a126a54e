/*
 * Maps table kind names to the numbers 1..31 and back, and builds tables and their parameter sets
 * by kind number. The four book kinds, 25 to 28, come from their own classes and every other kind
 * from the plain-table makers. The broker methods turn an unknown kind into a translated error,
 * log it and show it, and return null instead of throwing. TBaseScalar runs a one-row query on the
 * cache reader: a subclass fills SQL and Params in PrepareSQL, and Execute leaves the first row's
 * first two values in Value and Value2.
 */
#include "tables/table_broker.h"

#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_workers.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "tables/book_params.h"
#include "tables/book_tables.h"
#include "tables/param_set.h"
#include "tables/plain_tables.h"
#include "tables/trd_table.h"

#include <array>

TTrdTablesBroker* TrdTablesBroker = nullptr;
TScalarBroker* ScalarBroker = nullptr;

namespace {

// A name's position here is its kind number minus one; NewBookTable, NewTableParamSet and
// RefusedTableKind rely on those numbers, so inserting or reordering names shifts them.
const std::array<const char*, TableKindCount>& KindNames() {
    static const std::array<const char*, TableKindCount> names = {
        "BOARDS",          "TRADETIME",  "FIRMS",         "CURRENCY",         "SECUNIQ",         "INDEXES",
        "TRANSFERS",       "BCMESSAGES", "USERS",         "CLIENTCODES",      "ALLTRADES",       "SENTREPORTS",
        "RECEIVEDREPORTS", "USTRADES",   "SENTNEGDEALS",  "RECEIVEDNEGDEALS", "POSITIONS",       "SECPOS",
        "SECACCOUNTPOS",   "QUOTES",     "ORDERS",        "TRADES",           "TRDACC",          "SECS",
        "ORDERBOOK",       "QUOTEBOOK",  "REPOQUOTEBOOK", "NEGDEALBOOK",      "REPONEGDEALBOOK", "TRANSLOG",
        "BRIDGE_CLIENTS"};
    return names;
}

// The kind's number; raises the text of a key (with its English default) for an unknown kind.
int RequireKind(const QString& kind, const char* key, const char* text) {
    const int number = TableKindNumber(kind);
    if (number == 0)
        throw Exception(
            Format(GetText(QStringLiteral("TrdTablesBroker"), QLatin1String(key), QLatin1String(text)), {kind}));
    return number;
}

}  // namespace

int TableKindNumber(const QString& name) {
    const QString n = name.trimmed();
    // Linear, case-insensitive scan over the trimmed name; e.g. " quotes " matches "QUOTES" at
    // index 19 and gives 20.
    for (size_t i = 0; i < KindNames().size(); ++i)
        if (n.compare(QLatin1String(KindNames()[i]), Qt::CaseInsensitive) == 0) return static_cast<int>(i) + 1;
    return 0;
}

QString TableKindName(int number) {
    // Example: 29 gives "REPONEGDEALBOOK"; 0 or 32 give an empty string.
    return number >= 1 && number <= TableKindCount ? QString::fromLatin1(KindNames()[static_cast<size_t>(number - 1)])
                                                   : QString();
}

std::unique_ptr<TTrdTable> NewBookTable(int kind) {
    switch (kind) {
    // In KindNames, 25 to 28 are ORDERBOOK, QUOTEBOOK, REPOQUOTEBOOK and NEGDEALBOOK; 29 has no
    // book class here.
    case 25: return std::make_unique<TOrderbookTable>();
    case 26: return std::make_unique<TQuotebookTable>();
    case 27: return std::make_unique<TRepoQuotebookTable>();
    case 28: return std::make_unique<TNegdealbookTable>();
    default: return nullptr;
    }
}

std::unique_ptr<TBaseParamSet> NewTableParamSet(int kind) {
    std::unique_ptr<TBaseParamSet> set;
    switch (kind) {
    case 25: set = ObjectFactory().CreateObject<TOrderbookParams>(); break;
    case 26: set = ObjectFactory().CreateObject<TQuotebookParams>(); break;
    case 27: set = ObjectFactory().CreateObject<TRepoQuotebookParams>(); break;
    case 28: set = ObjectFactory().CreateObject<TNegdealbookParams>(); break;
    // Every non-book number goes to the plain maker, whose result may be null.
    default: set = NewPlainTableParamSet(kind); break;
    }
    return set;
}

std::unique_ptr<TBaseParamSet> TTrdTablesBroker::MakeTableParamSet(const QString& kind) {
    try {
        const int number = RequireKind(kind, "UnknownParams", "Cannot make table parameters. Table \"%s\" is unknown.");
        std::unique_ptr<TBaseParamSet> set = NewTableParamSet(number);
        // Init runs only when a set was made, so a kind without parameters gives null and shows
        // nothing.
        if (set) set->Init();
        return set;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTablesBroker.MakeTableParamSet error"), e);
        ShowError(ExceptionMessage(e));
        return nullptr;
    }
}

std::unique_ptr<TTrdTable> TTrdTablesBroker::MakeTable(const QString& kind, std::unique_ptr<TBaseParamSet> params) {
    std::unique_ptr<TTrdTable> table;
    try {
        const int number = RequireKind(kind, "UnknownTable", "Cannot make table. Table \"%s\" is unknown.");
        // The refused kind is checked before any table is built; the params passed in are
        // destroyed with this return.
        if (number == RefusedTableKind) {
            ShowMessage(TMessageKind::Information, QStringLiteral("Просмотр твердых котировок РЕПО не реализован."));
            return nullptr;
        }
        table = NewBookTable(number);
        // A book number never reaches the plain maker; any other number tries it, and null from it
        // becomes a null return with nothing shown.
        if (!table) table = NewPlainTable(number);
        if (!table) return nullptr;
        // Ownership of the parameter set passes to the table before it opens.
        table->SetParams(std::move(params));
        table->Open();
        return table;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTablesBroker.MakeTable error"), e);
        ShowError(ExceptionMessage(e));
        // If Open threw, the table already made is returned; if the kind lookup threw, this is
        // still null.
        return table;
    }
}

void TBaseScalar::Execute() {
    // PrepareSQL runs first so a subclass's SQL and Params are in place; it runs even when the
    // cache check below then raises.
    PrepareSQL();
    if (!CacheData || !CacheData->Reader()) throw Exception(QStringLiteral("The cache is not open."));
    TCacheReader* reader = CacheData->Reader();
    // Cleared before the query, so a result with no rows leaves both null instead of an earlier
    // result.
    Value = QVariant();
    Value2 = QVariant();
    reader->Run([&] {
        TDataSetItem* ds = reader->DataSets().Add();
        // The guard's destructor closes the data set, commits a transaction still open and removes
        // the data set from the reader, also when SetSQL, Open or Next raise.
        struct TClose {
            TCacheReader* reader;
            TDataSetItem* ds;
            ~TClose() {
                ds->Close();
                if (ds->Transaction().InTransaction()) ds->Transaction().Commit();
                reader->DataSets().Remove(ds);
            }
        } closer{reader, ds};
        ds->SetSQL(SQL);
        for (const auto& [name, value] : Params) ds->SetParam(name, value);
        ds->Transaction().StartTransaction();
        ds->Open();
        // Only the first row counts; with a single column Value2 stays null.
        if (ds->Next() && ds->FieldCount() > 0) {
            Value = ds->Value(0);
            if (ds->FieldCount() > 1) Value2 = ds->Value(1);
        }
    });
}

void TUstradesScalar::PrepareSQL() {
    SQL = QStringLiteral("SELECT TRADENO, BUYSELL FROM USTRADES WHERE (CPREPORTNO = :REPORTNO)");
    // A report number that is not a number finds nothing.
    bool ok = false;
    const qint64 number = ReportNo.trimmed().toLongLong(&ok);
    // An invalid number is bound as a null of type qint64 rather than left out, so :REPORTNO
    // always has a value; e.g. " 42 " binds 42 and "A1" binds the typed null.
    Params = {{QStringLiteral("REPORTNO"), ok ? QVariant(number) : QVariant(QMetaType::fromType<qint64>())}};
}

// Registers for the log-on action, which ActionExecute below consumes.
TScalarBroker::TScalarBroker() { AddAction<TOnUserLoggedIn>(); }

TScalarBroker::~TScalarBroker() = default;

bool TScalarBroker::ActionExecute(TDAction* action) {
    // The log-on action is reported handled with no further work; every other action goes to
    // TDObject.
    if (As<TOnUserLoggedIn>(action)) return true;
    return TDObject::ActionExecute(action);
}
