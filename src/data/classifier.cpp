/*
 * Fills eight code-keyed reference lists from cache tables. Init runs on the cache reader's thread
 * and borrows one data set from the reader's pool. For each list in Records order, LoadList builds
 * "SELECT columns FROM alias" from the table's alias in the cache snapshot and turns every row
 * into a QVariantList. The list passes that row to its item type's Load, which picks values by
 * position. Helpers turn the columns into trimmed text, dates, first characters and bit flags.
 * After that, lookups by code work on the lists alone.
 */
#include "data/classifier.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "meta/sql_names.h"

#include <QStringList>

TClassifier* Classifier = nullptr;

namespace {

// An index past the row's end gives an empty string, so short rows load blank fields.
QString Text(const QVariantList& row, int i) { return i < row.size() ? row.at(i).toString().trimmed() : QString(); }

QChar FirstChar(const QString& text, QChar none) { return text.isEmpty() ? none : text.at(0); }

// Null for NULL or anything that is not a date.
QDate DateOf(const QVariantList& row, int i) {
    // Other values are parsed as yyyy-MM-dd. Text in any other form yields an invalid QDate.
    if (i >= row.size() || row.at(i).isNull()) return QDate();
    const QVariant& v = row.at(i);
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return QDate::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
}

// Bit i set when character i of the text is "1"; only the first `count` characters count.
uint32_t FlagsOf(const QString& text, int count) {
    uint32_t flags = 0;
    // For example, "1010" sets bits 0 and 2, giving 5. Any character other than '1' counts as 0. A
    // count of at most 32 keeps the shift inside uint32_t.
    for (int i = 0; i < text.size() && i < count; ++i)
        if (text.at(i) == QLatin1Char('1')) flags |= 1u << i;
    return flags;
}

// Market and board names follow the interface language: the Latin name in English.
bool LatinNames() { return !Translator || Translator->Languages().Index() == 0; }

}  // namespace

int MarketKindOf(const QString& marketCode) {
    // For example, " fond " becomes "FOND" and gives 1. "EQBL" and any unknown code both give 0.
    static const QStringList kinds = {"EQBL", "FOND", "PSBL", "RPS", "SCVC"};
    const QString code = marketCode.trimmed().toUpper();
    const int i = static_cast<int>(kinds.indexOf(code));
    return i < 0 ? 0 : i;
}

void TClassifierRecords::AddRow(const QVariantList& row) {
    // AddNew makes the item through the list's NewItem, whose item type the static_cast relies on.
    auto* item = static_cast<TClassifierItem*>(AddNew());
    item->Load(row);
    // Loading gave the item its code: keep the order unless the caller is adding many.
    ChangeStep();
}

// MARKETID, MARKETNAME, LATNAME
void TMarketItem::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    // LATNAME is used when there is no Translator or the interface language has index 0.
    name_ = LatinNames() ? Text(row, 2) : Text(row, 1);
    marketKind_ = MarketKindOf(code_);
}

// BOARDID, BOARDNAME, LATNAME, MARKETID, ORDERMETHODS
void TBoard::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    name_ = LatinNames() ? Text(row, 2) : Text(row, 1);
    marketId_ = Text(row, 3);
    marketKind_ = MarketKindOf(marketId_);
    orderMethods_ = FlagsOf(Text(row, 4), 32);
}

bool TBoard::HasOrderMethod(int method) const {
    // The range check keeps a negative method or one of 32 or more from reaching the shift, and
    // such methods give false.
    return method >= 0 && method < 32 && (orderMethods_ >> method & 1u) != 0;
}

// INSTRID, INSTRNAME, STATUS, INSTRTYPE, QUOTEBASIS
void TInstrument::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    name_ = Text(row, 1);
    // A missing status counts as 'S', so only a leading 'A' marks the instrument active.
    active_ = FirstChar(Text(row, 2), QLatin1Char('S')) == QLatin1Char('A');
    const QString type = Text(row, 3);
    // For example, "S" gives 2 and "Z" gives 4. An empty type or an unknown letter falls back to
    // 2.
    const int kind = type.isEmpty() ? -1 : QStringLiteral("CWSIZ").indexOf(type.at(0));
    instrKind_ = kind < 0 ? 2 : kind;
    quoteBasis_ = FirstChar(Text(row, 4), QLatin1Char(' '));
}

// CURRCODE, CURRENCYNAME
void TCurrency::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    name_ = Text(row, 1);
}

// TYPE, DESCRIPTION
void TTrdTimeType::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    name_ = Text(row, 1);
}

// FIRMID, FIRMNAME, TYPE, EDRPOU
void TFirm::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    name_ = Text(row, 1);
    firmKinds_ = FlagsOf(Text(row, 2), 20);
    edrpou_ = Text(row, 3);
}

// SETTLECODE, DESCRIPTION, SETTLEDATE
void TSettleCode::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    name_ = Text(row, 1);
    settleDate_ = DateOf(row, 2);
}

// SECCODE, SECNAME, DECIMALS, QUOTEBASIS, SECTYPE, FACEVALUE, FACEUNIT, ISIN, MATDATE, CURRENCYID, NEXTCOUPON
void TSecurity::Load(const QVariantList& row) {
    code_ = Text(row, 0);
    name_ = Text(row, 1);
    // A value that is not a number gives 0 decimals.
    decimals_ = row.size() > 2 ? row.at(2).toInt() : 0;
    quoteBasis_ = FirstChar(Text(row, 3), QLatin1Char(' '));
    // A blank is not in the string, so a missing type gives 0. For example, "A" gives 9 and "M"
    // gives 12.
    const int type = QStringLiteral("123456789ABCM").indexOf(FirstChar(Text(row, 4), QLatin1Char(' ')));
    secType_ = type < 0 ? 0 : type;
    faceValue_ = row.size() > 5 ? row.at(5).toDouble() : 0;
    faceUnit_ = Text(row, 6);
    matDate_ = DateOf(row, 8);
    currency_ = Text(row, 9);
    nextCoupon_ = DateOf(row, 10);
}

// ---- TClassifier ----

TClassifier::TClassifier()
    : lists_{&markets_, &boards_, &instruments_, &currencies_, &trdTimeTypes_, &firms_, &settleCodes_, &securities_} {}

TClassifier::~TClassifier() = default;

const std::array<TClassifierRec, TClassifier::ListCount>& TClassifier::Records() {
    // Entry i must describe the list at lists_[i] and TList value i, because LoadList uses one
    // index for both. Only SECURITIES has a table parameter.
    static const std::array<TClassifierRec, ListCount> records = {{
        {"MARKETS", "", "MARKETID, MARKETNAME, LATNAME"},
        {"BOARDS", "", "BOARDID, BOARDNAME, LATNAME, MARKETID, ORDERMETHODS"},
        {"INSTRUMENTS", "", "INSTRID, INSTRNAME, STATUS, INSTRTYPE, QUOTEBASIS"},
        {"CURRENCY", "", "CURRCODE, CURRENCYNAME"},
        {"TRDTIMETYPES", "", "TYPE, DESCRIPTION"},
        {"FIRMS", "", "FIRMID, FIRMNAME, TYPE, EDRPOU"},
        {"SETTLECODES", "", "SETTLECODE, DESCRIPTION, SETTLEDATE"},
        {"SECURITIES", "DESCRIPTIONS",
         "SECCODE, SECNAME, DECIMALS, QUOTEBASIS, SECTYPE, FACEVALUE, FACEUNIT, ISIN, MATDATE, CURRENCYID, NEXTCOUPON"},
    }};
    return records;
}

void TClassifier::LoadList(int index, TDataSetItem& dataSet) {
    // at() throws for an index outside 0 to ListCount-1.
    const TClassifierRec& rec = Records().at(static_cast<size_t>(index));
    TClassifierRecords& list = List(index);
    // The list is cleared before the alias check, so a failure leaves it empty.
    list.Clear();

    const TCacheTableItem* table =
        CacheSnapshot ? CacheSnapshot->Tables().FindTable(rec.TableName, rec.Params) : nullptr;
    // A missing snapshot, a missing table and an empty alias all raise the same exception.
    if (!table || table->Alias().isEmpty()) {
        throw Exception(Format(QStringLiteral("Cannot define alias of cache table \"%s\" with params \"%s\"."),
                               {rec.TableName, rec.Params}));
    }
    CheckSqlName(table->Alias());
    // Column names as SQL writes them: some (TYPE) are quoted in the cache tables.
    QStringList columns;
    for (const QString& column : rec.SelectList.split(QLatin1Char(','))) columns << WrittenName(column.trimmed());
    dataSet.SetSQL(Format(QStringLiteral("SELECT %s FROM %s"), {columns.join(QStringLiteral(", ")), table->Alias()}));

    TCacheConnection& db = dataSet.Transaction();
    // Only a transaction begun here is rolled back at the end. An outer one stays with its owner.
    const bool ownTransaction = !db.InTransaction();
    db.StartTransaction();
    list.BeginUpdate();
    // However the load ends, the list is sorted again and its count logged, and a
    // transaction opened here does not stay open to pin an old view of the cache.
    struct TFinish {
        TDataSetItem& dataSet;
        TClassifierRecords& list;
        const QString& name;
        TCacheConnection& db;
        bool ownTransaction;
        ~TFinish() {
            dataSet.Close();
            list.EndUpdate();
            if (ownTransaction) db.Rollback();
            Log(Format(QStringLiteral("Classifier \"%s\" was loaded. Items count: %d."), {name, list.Count()}),
                llDebug);
        }
    } finish{dataSet, list, rec.TableName, db, ownTransaction};

    // Open comes after finish exists, so a throw from Open, Next or AddRow still runs the cleanup.
    dataSet.Open();
    const int count = columns.size();
    QVariantList row;
    while (dataSet.Next()) {
        row.clear();
        // One value per selected column, in select-list order, which is the order the items' Load
        // reads.
        for (int i = 0; i < count; ++i) row << dataSet.Value(i);
        list.AddRow(row);
    }
}

bool TClassifier::Init() {
    // All lists are cleared first, so after a failure the lists not yet reached stay empty rather
    // than keeping old items.
    for (TClassifierRecords* list : lists_) list->Clear();
    bool ok = true;
    try {
        if (!CacheData || !CacheData->Reader()) throw Exception(QStringLiteral("Cache data is not initialized."));
        TCacheReader* reader = CacheData->Reader();
        // Read on the reader's thread; the lists are plain values handed back when it ends.
        reader->Run([&] {
            TDataSets& pool = reader->DataSets();
            TDataSetItem* dataSet = pool.Add();
            // The borrowed data set goes back to the pool even when LoadList throws.
            struct TRemove {
                TDataSets& pool;
                TDataSetItem* ds;
                ~TRemove() { pool.Remove(ds); }
            } remove{pool, dataSet};
            // The first list that throws ends the loop.
            for (int i = 0; i < ListCount; ++i) LoadList(i, *dataSet);
        });
    } catch (const std::exception& e) {
        ok = false;
        LogError(QStringLiteral("Classifier.Init error"), e);
        ShowError(QStringLiteral("Classifier.Init error: ") + ExceptionMessage(e));
    }
    return ok;
}

bool TClassifier::HasOrderMethod(const QString& boardCode, int method) const {
    const TBoard* board = boards_.Find(boardCode);
    return board && board->HasOrderMethod(method);
}

QStringList TClassifier::BoardCodes(uint32_t methods) const {
    QStringList codes;
    for (int i = 0; i < boards_.Count(); ++i) {
        const TBoard* board = boards_.At(i);
        // A board is taken when it shares any bit with the mask. For example, a mask of 9 (bits 0
        // and 3) picks boards with method 0 or method 3.
        if ((board->OrderMethods() & methods) != 0) codes << board->Code();
    }
    return codes;
}

bool TClassifier::IsRegularBoard(const TBoard* board) {
    // The codes are compared ignoring case, so "canc" and "Corr" are also not regular.
    if (!board || board->HasOrderMethod(3)) return false;
    return board->Code().compare(QLatin1String("CANC"), Qt::CaseInsensitive) != 0 &&
           board->Code().compare(QLatin1String("CORR"), Qt::CaseInsensitive) != 0;
}

// These positions are the type letters '3', '4', '5', '6', '8' and 'C' of "123456789ABCM".
bool TClassifier::HasYield(int secType) {
    switch (secType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 11: return true;
    default: return false;
    }
}

QString TClassifier::MarketName(const QString& marketCode) const {
    // A blank code returns early without a lookup. FindItem also trims the code it searches.
    if (marketCode.trimmed().isEmpty()) return QString();
    const TMarketItem* market = markets_.Find(marketCode);
    return market ? market->DisplayName() : QString();
}
