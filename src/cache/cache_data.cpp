/*
 * Keeps a local database cache of server tables, written through a writer worker and read through
 * a reader worker, each with its own connection. Records arrive as strings of pieces split by a
 * control character, each piece normally starting with a two-digit field index. MakeScript turns a
 * record into a parameterised statement using a per-table shape cached under a lock, and completes
 * some tables with a currency field. Rows are written in one of three ways: queued with
 * PushScript, written at once through Run, or in a bulk load (BeginBulk, InsertRecordSynch or
 * ClearTableSynch, then EndBulk). A bulk load posts chunks of 2000 to the writer, commits one
 * transaction, and only then stamps table versions in the snapshot.
 */
#include "cache/cache_data.h"

#include "cache/cache_snapshot.h"
#include "cache/security_currency_map.h"
#include "core/app_folders.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"

#include <QElapsedTimer>
#include <QFile>

TCacheData* CacheData = nullptr;
ISecurityCurrencyMap* SecurityCurrencyMap = nullptr;

namespace {

// Separates a record's pieces. Splitting skips empty parts, so two separators in a row never yield
// an empty field.
constexpr QChar kSeparator(127);

// True only when position exists in s and holds A to Z. It checks that a piece carries letters at
// positions 3 to 5 before they are taken as a currency.
bool IsLatinUpper(const QString& s, int position) {
    return s.size() > position && s[position] >= QLatin1Char('A') && s[position] <= QLatin1Char('Z');
}

// Strips trailing spaces only, unlike trimmed(), so the leading two-digit index stays in place.
// For example, "05ABC  " becomes "05ABC".
QString RightTrimmed(const QString& s) {
    int n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

// A piece of a record string: the two-digit field index and the value.
QString FieldPiece(int index, const QString& value) {
    // For example, FieldPiece(7, "X") gives "07X", which PieceIndex reads back as 7.
    return QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0')) + value;
}

// The two-digit field index a piece starts with, or -1.
int PieceIndex(const QString& piece) {
    // For example, "12ABC" gives 12, while "1A" or "X" gives -1.
    if (piece.size() < 2 || !piece[0].isDigit() || !piece[1].isDigit()) return -1;
    return piece.left(2).toInt();
}

}  // namespace

// ---- TBaseCacheData ----

TBaseCacheData::TBaseCacheData() = default;

TBaseCacheData::~TBaseCacheData() {
    writer_.reset();  // writes what is queued, then closes
    reader_.reset();
}

QString TBaseCacheData::FileName() const {
    // An explicitly set name wins. Without AppFolders the result is an empty name.
    if (!fileName_.isEmpty()) return fileName_;
    return AppFolders ? AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("cachedata.fdb")) : QString();
}

void TBaseCacheData::InitWorkers() {
    // The workers are created once and reused. Every call sets their index and owner again, then
    // connects and starts both. Index 0 is the reader and 1 the writer, and WriteSecuritiesBeside
    // uses 2 for its own side worker.
    if (!reader_) reader_ = ObjectFactory().CreateObject<TCacheReader>();
    if (!writer_) writer_ = ObjectFactory().CreateObject<TCacheWriter>();
    reader_->Index = 0;
    reader_->Owner = this;
    writer_->Index = 1;
    writer_->Owner = this;
    reader_->Connect();
    writer_->Connect();
    reader_->Start();
    writer_->Start();
}

// Returns true also when no file exists. It returns false only when removal fails or anything else
// throws, after the error is logged and shown.
bool TBaseCacheData::Drop() {
    // Not a plain guard: the message shown names the operation too.
    try {
        const QString file = FileName();
        if (QFile::exists(file)) {
            if (!QFile::remove(file))
                throw Exception(Format(QStringLiteral("Can not delete cache data file \"%s\"."), {file}));
            Log(Format(QStringLiteral("Cache data file \"%s\" was deleted."), {file}), llDebug);
        }
        return true;
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("CacheData.Drop error"), e);
        ShowError(QStringLiteral("CacheData.Drop error: ") + ExceptionMessage(e));
        return false;
    }
}

// ---- TCacheData ----

TCacheData::TCacheData() = default;

TCacheData::~TCacheData() {
    // The writer writes what is still queued as it goes, and its steps reach this object's
    // members: it must go while they exist.
    writer_.reset();
    reader_.reset();
}

TBasicMetaData* TCacheData::Meta() const { return meta_ ? meta_ : MetaData; }

// Every write path goes through this, so a call before Init throws a readable error instead of
// dereferencing a null writer.
TCacheWriter& TCacheData::Writing() const {
    if (!writer_) throw Exception(QStringLiteral("The cache is not initialised."));
    return *writer_;
}

// A load's chunks in flight on the writer's thread, and whether one of them failed.
struct TCacheData::TBulkState {
    std::mutex mutex;
    std::condition_variable cv;
    int inFlight = 0;
    int rows = 0;
    qint64 writeNs = 0;
    bool failed = false;
    QString error;  // the first statement refused
};

// The version hooks read and write the snapshot's table items by alias. StampVersion returns false
// for an unregistered alias, and StampedVersion gives 0 then. The enum tables are made after the
// workers are connected because they are written through the writer.
bool TCacheData::Init() {
    return Guarded(QStringLiteral("CacheData.Init error"), [&] {
        InitWorkers();
        writer_->StampVersion = [](const QString& alias, int32_t version) {
            TCacheTableItem* t = CacheSnapshot ? CacheSnapshot->Tables().FindByAlias(alias) : nullptr;
            if (t) t->SetVersion(version);
            return t != nullptr;
        };
        writer_->StampedVersion = [](const QString& alias) -> int32_t {
            TCacheTableItem* t = CacheSnapshot ? CacheSnapshot->Tables().FindByAlias(alias) : nullptr;
            return t ? static_cast<int32_t>(t->Version()) : 0;
        };
        writer_->TableCleared = [this](const QString& alias) { NoteCleared(alias); };
        CreateEnumTables();
    });
}

bool TCacheData::TableExists(const QString& name) {
    // Uses the writer's synchronous connection without Run of its own. Both callers in this file
    // call it inside the writer's Run.
    TCacheConnection& db = Writing().SyncQuery().Transaction();
    TDataSetItem check(&db);
    TTransactionScope transaction(db);
    check.SetSQL(QStringLiteral("select 1 from RDB$RELATIONS where (RDB$RELATION_NAME=:NAME)"));
    check.SetParam(QStringLiteral("NAME"), name);
    check.Open();
    const bool exists = check.Next();
    check.Close();
    transaction.Commit();
    return exists;
}

void TCacheData::ExecuteSync(const QString& sql) {
    // During a bulk load, a call from outside the writer's thread joins the load's chunks, so its
    // statement falls inside the load's transaction. On the writer's own thread, or outside a
    // load, it runs and commits at once.
    if (bulk_ && !Writing().OnOwnThread()) {
        auto script = std::make_unique<TScript>();
        script->SQL = sql;
        AddToBulk(std::move(script));
        return;
    }
    TCacheWriter& writer = Writing();
    writer.Run([&] {
        TQueryItem& q = writer.SyncQuery();
        TTransactionScope transaction(q.Transaction());
        q.SetSQL(sql);
        q.Execute();
        transaction.Commit();
    });
}

void TCacheData::WriteNow(const TScript& script) {
    TCacheWriter& writer = Writing();
    writer.Run([&] {
        TQueryItem& q = writer.SyncQuery();
        TTransactionScope transaction(q.Transaction());
        writer.Write(q, script);
        transaction.Commit();
    });
}

// The alias is checked as an SQL name because it is put into the statement text, not bound. For
// example, alias " trades " gives "select first 1 1 from TRADES". The table counts as empty when
// no row came back.
bool TCacheData::TableIsEmpty(const QString& alias) {
    CheckSqlName(alias);
    bool empty = false;
    TCacheWriter& writer = Writing();
    writer.Run([&] {
        TCacheConnection& db = writer.SyncQuery().Transaction();
        TDataSetItem check(&db);
        TTransactionScope transaction(db);
        check.SetSQL(QStringLiteral("select first 1 1 from %1").arg(alias.trimmed().toUpper()));
        check.Open();
        empty = !check.Next();
        check.Close();
        transaction.Commit();
    });
    return empty;
}

// Only rows whose alias matches this one, uppercased and trimmed, use the plain insert during the
// current load. BeginBulk clears it, so it must be set after BeginBulk.
void TCacheData::BulkIntoEmpty(const QString& alias) { bulkEmptyAlias_ = alias.trimmed().toUpper(); }

void TCacheData::BeginBulk() {
    bulk_ = true;
    bulkEmptyAlias_.clear();
    bulkFailed_ = false;
    bulkStamps_.clear();
    bulkChunk_.clear();
    // A fresh state object per load, so a late job of an earlier load counts into its own state
    // and never into this one.
    bulkState_ = std::make_shared<TBulkState>();
    bulkMakeNs_ = bulkWaitNs_ = 0;
}

// Once a writer job has failed, the script is dropped and bulkFailed_ is set. From then on
// InsertRecordSynch returns false at once and EndBulk rolls back.
void TCacheData::AddToBulk(std::unique_ptr<TScript> script) {
    {
        std::lock_guard lock(bulkState_->mutex);
        if (bulkState_->failed) {
            bulkFailed_ = true;  // the rest of the load is skipped
            return;
        }
    }
    bulkChunk_.push_back(std::move(script));
    // For example, the 2000th queued script triggers a flush, and EndBulk flushes whatever remains
    // below that.
    if (bulkChunk_.size() >= 2000) FlushBulk();
}

void TCacheData::FlushBulk() {
    if (bulkChunk_.empty()) return;
    TCacheWriter& writer = Writing();
    auto state = bulkState_;
    {
        // Making statements is quicker than writing them: at most two chunks wait, so a big
        // load never holds all its statements at once.
        QElapsedTimer waited;
        waited.start();
        std::unique_lock lock(state->mutex);
        // Waits while two chunks are queued or being written. inFlight drops only at the end of a
        // job, so a third chunk waits until one of them is done.
        state->cv.wait(lock, [&] { return state->inFlight < 2; });
        ++state->inFlight;
        bulkWaitNs_ += waited.nsecsElapsed();
    }
    // The chunk moves into a shared pointer captured by the job, so it lives until the job has
    // run. The moved-from vector is cleared so it is reused in a known empty state.
    auto chunk = std::make_shared<std::vector<std::unique_ptr<TScript>>>(std::move(bulkChunk_));
    bulkChunk_.clear();
    // The load's transaction stays open on the writer's connection until EndBulk.
    writer.Post([&writer, state, chunk] {
        // Checks failure when the job runs. Chunks posted before a failure are skipped but still
        // decrement inFlight, so FlushBulk never waits forever.
        bool skip;
        {
            std::lock_guard lock(state->mutex);
            skip = state->failed;
        }
        if (!skip) {
            TQueryItem& q = writer.SyncQuery();
            QElapsedTimer written;
            written.start();
            try {
                q.Transaction().StartTransaction();
                for (const auto& script : *chunk) writer.Write(q, *script);
                std::lock_guard lock(state->mutex);
                state->rows += static_cast<int>(chunk->size());
                state->writeNs += written.nsecsElapsed();
            } catch (const std::exception& e) {
                // The failure is recorded for EndBulk. Later chunks skip, so error keeps this
                // first message.
                q.Transaction().Rollback();
                ::LogError(QStringLiteral("CacheData.InsertRecordSynch error"), e);
                std::lock_guard lock(state->mutex);
                state->failed = true;
                state->error = ExceptionMessage(e);
            }
        }
        {
            std::lock_guard lock(state->mutex);
            --state->inFlight;
        }
        // Notifying after the lock is released wakes a FlushBulk waiting for a free slot.
        state->cv.notify_all();
    });
}

// ok starts false when the main side already lost a row, and then the remaining chunk is not
// flushed. The final Run rolls back if either side failed, and otherwise commits the load's
// transaction and records timings. Versions noted during the load are stamped only after a
// successful commit, so a failed load leaves every table at its previous version.
bool TCacheData::EndBulk() {
    bool ok = !bulkFailed_;
    if (ok) ok = Guarded(QStringLiteral("CacheData.EndBulk error"), [&] { FlushBulk(); });
    // Bulk mode ends here, before the commit, so writes that come later go straight to the writer.
    bulk_ = false;
    bulkEmptyAlias_.clear();
    bulkChunk_.clear();
    const bool ended = Guarded(QStringLiteral("CacheData.EndBulk error"), [&] {
        TCacheWriter& writer = Writing();
        auto state = bulkState_;
        writer.Run([&] {
            TCacheConnection& db = writer.SyncQuery().Transaction();
            bool failed;
            QString error;
            {
                std::lock_guard lock(state->mutex);
                failed = state->failed;
                error = state->error;
            }
            if (!ok || failed) {
                db.Rollback();
                ok = false;
                // The throw reaches the outer Guarded, which shows it, and ended becomes false.
                if (failed) throw Exception(error);  // logged where it happened; shown once here
                return;
            }
            QElapsedTimer commit;
            commit.start();
            try {
                db.Commit();
            } catch (...) {
                db.Rollback();
                throw;
            }
            std::lock_guard lock(state->mutex);
            // Times are in milliseconds. For example, 3,500,000,000 ns of writing is stored as
            // 3500. The order is rows, make, wait, write, commit.
            bulkTimes_ = {state->rows, bulkMakeNs_ / 1000000, bulkWaitNs_ / 1000000, state->writeNs / 1000000,
                          commit.elapsed()};
        });
    });
    if (!ended) ok = false;
    if (ok)
        for (const TStamp& s : bulkStamps_) SetTableVersion(s.name, s.params, s.version, s.alias);
    bulkStamps_.clear();
    bulkFailed_ = false;
    bulkState_.reset();
    return ok;
}

// Requires a non-empty name that exists in the metadata and an alias that is a valid SQL name.
// Inside one writer Run it creates the table, its key and its comment (empty statements skipped)
// plus an index on VER, unless a table of that alias already exists. The snapshot registration
// happens in both cases.
bool TCacheData::CreateTable(const QString& name, const QString& params, const QString& alias) {
    return Guarded(QStringLiteral("CacheData.CreateTable error"), [&] {
        if (name.trimmed().isEmpty()) throw Exception(QStringLiteral("Empty Table name."));
        TBasicMetaData* md = Meta();
        if (!md || !md->FindTable(name))
            throw Exception(Format(QStringLiteral("Table \"%s\" not found in MetaData."), {name.trimmed()}));
        CheckSqlName(alias);
        Writing().Run([&] {
            if (TableExists(alias.trimmed().toUpper())) return;
            for (TSqlKind kind : {skCreateTable, skPrimaryKey, skComment}) {
                const QString sql = md->BuildSQL(kind, name, params, alias);
                if (!sql.isEmpty()) ExecuteSync(sql);
            }
            // Windows of big tables read only the rows above a version.
            const QString table = alias.trimmed().toUpper();
            // The index name is IV_ plus at most 28 characters of the alias. For example, a
            // 40-character alias yields a 31-character name.
            ExecuteSync(QStringLiteral("CREATE INDEX IV_%1 ON %2 (VER)").arg(table.left(28), table));
        });
        if (CacheSnapshot) CacheSnapshot->Tables().Register(name, params, alias);
    });
}

// Every type is tried even after one fails, because ok is written second in the && and the call
// always runs. The result is false if any type failed. No message is shown here since
// CreateEnumTable already showed each failure.
bool TCacheData::CreateEnumTables() {
    return Guarded(
        QStringLiteral("CacheData.CreateEnumTables error"),
        [&] {
            TBasicMetaData* md = Meta();
            if (!md) throw Exception(QStringLiteral("There is no metadata."));
            bool ok = true;
            for (const auto& type : md->Types()) ok = CreateEnumTable(*type) && ok;
            return ok;
        },
        TShowError::No);
}

bool TCacheData::CreateEnumTable(const TMDTypeItem& type) {
    const QString n = type.name.trimmed().toUpper();
    QString sql;
    // Not a plain guard: the log also tells the statement that failed.
    try {
        TBasicMetaData* md = Meta();
        CheckSqlName(n);
        // Only the first letter of the language code is written as LANG. Without a translator the
        // code is "EN", so "E" is written.
        const QString code = Translator ? Translator->Languages().Code() : QStringLiteral("EN");
        TCacheWriter& writer = Writing();
        writer.Run([&] {
            if (!TableExists(n)) {
                for (TEnumSqlKind kind : {skEnumCreateTable, skEnumPrimaryKey, skEnumComment}) {
                    sql = md->BuildEnumSQL(kind, type.name);
                    if (!sql.isEmpty()) ExecuteSync(sql);
                }
            }
            // The upsert runs for every constant on every call, even when the table already
            // existed. Each constant has its own transaction, so a failure keeps the constants
            // written before it.
            sql = md->BuildEnumSQL(skEnumUpsert, type.name);
            TQueryItem& q = writer.SyncQuery();
            for (const auto& c : type.consts) {
                TTransactionScope transaction(q.Transaction());
                q.SetSQL(sql);
                q.SetParam(QStringLiteral("LANG"), code.left(1));
                q.SetParam(QStringLiteral("VAL"), c->value);
                q.SetParam(QStringLiteral("NAME"), c->name);
                q.SetParam(QStringLiteral("CAPTION"), c->caption);
                q.Execute();
                transaction.Commit();
            }
        });
        return true;
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("CacheData.CreateEnumTable error"), e);
        Log(Format(QStringLiteral("CacheData.CreateEnumTable description. Table: %s. SQL: %s"), {n, sql}), llError);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

namespace {

enum TCompletion : int { cpNone = 0, cpPositions, cpWithdrawTrades, cpTrdAcc, cpTrdAccClientCode, cpSettled };

// For example, TRADES with params WITHDRAW gives cpWithdrawTrades, while TRADES with any other
// params is settled. SECURITIES is settled only with DESCRIPTIONS.
int CompletionOf(const QString& table, const QString& params) {
    static const QStringList settled = {"ALL_TRADES", "USTRADES", "REPORTS", "QUOTES", "NEGDEALS", "ORDERS", "TRADES"};
    if (table == QLatin1String("POSITIONS")) return cpPositions;
    if (table == QLatin1String("TRADES") && params == QLatin1String("WITHDRAW")) return cpWithdrawTrades;
    if (table == QLatin1String("TRDACC")) return cpTrdAcc;
    if (table == QLatin1String("TRDACC_CLIENTCODE")) return cpTrdAccClientCode;
    if (settled.contains(table) || (table == QLatin1String("SECURITIES") && params == QLatin1String("DESCRIPTIONS")))
        return cpSettled;
    return cpNone;
}

}  // namespace

// Builds once per table, params and alias everything MakeScript needs: both statements, value
// names and kinds, and the field-to-slot map. The lock is not held while building, so two threads
// missing the same key may both build, and the later insert replaces the earlier equal shape.
std::shared_ptr<const TCacheData::TUpsertShape> TCacheData::UpsertShape(const TMDTableItem& table,
                                                                        const QString& params, const QString& alias) {
    const QString key = table.name + QLatin1Char('|') + params + QLatin1Char('|') + alias;
    {
        std::lock_guard lock(shapesLock_);
        auto it = shapes_.find(key);
        if (it != shapes_.end()) return it.value();
    }
    auto shape = std::make_shared<TUpsertShape>();
    shape->sql = Meta()->BuildSQL(skUpsert, table.name, params, alias);
    shape->insertSql = Meta()->BuildSQL(skInsert, table.name, params, alias);
    auto index = std::make_shared<TScriptNameIndex>();
    for (const TMDFieldItem* f : Meta()->CachedFields(table, params)) {
        const QString name = WrittenName(f->name);
        // Value slots follow the CachedFields order. When a written name repeats, the index keeps
        // the slot of its first field. The kind is 'i' for INTEGER, 'f' for FIXED or FLOAT, and 0
        // for values kept as text.
        if (!index->contains(name.toUpper())) index->insert(name.toUpper(), static_cast<int>(shape->valueNames.size()));
        shape->valueNames.push_back(name);
        const QString type = f->type.trimmed().toUpper();
        shape->valueKind.push_back(type == QLatin1String("INTEGER")                                   ? 'i'
                                   : type == QLatin1String("FIXED") || type == QLatin1String("FLOAT") ? 'f'
                                                                                                      : char(0));
    }
    // slotOfField maps each table field position, which is the piece index, to its value slot. It
    // holds -1 when the field is not cached, and MakeScript throws on a piece for such a field.
    for (int i = 0; i < table.fields.Count(); ++i) {
        const QString name = WrittenName(table.fields.At(i)->name);
        shape->writtenName.push_back(name);
        shape->slotOfField.push_back(index->value(name.toUpper(), -1));
    }
    shape->index = std::move(index);
    shape->completion = CompletionOf(table.name, params);
    // The completions that need these two positions run only when both are non-negative.
    shape->secIndex = table.fields.IndexOf(table.fields.Find(QStringLiteral("SECCODE")));
    shape->curIndex = table.fields.IndexOf(table.fields.Find(QStringLiteral("CURRENCYID")));
    std::lock_guard lock(shapesLock_);
    shapes_.insert(key, shape);
    return shape;
}

std::unique_ptr<TScript> TCacheData::MakeInsertScript(const QString& name, const QString& params, const QString& record,
                                                      bool indexed, bool last, const QString&, int32_t recordVersion,
                                                      int32_t tableVersion, const QString& alias) {
    return MakeScript(name, params, record, indexed, last, recordVersion, tableVersion, alias, false);
}

std::unique_ptr<TScript> TCacheData::MakeScript(const QString& name, const QString& params, const QString& record,
                                                bool indexed, bool last, int32_t recordVersion, int32_t tableVersion,
                                                const QString& alias, bool intoEmpty) {
    if (name.trimmed().isEmpty()) throw Exception(QStringLiteral("Empty Table name."));
    TBasicMetaData* md = Meta();
    const TMDTableItem* table = md ? md->FindTable(name) : nullptr;
    if (!table) throw Exception(Format(QStringLiteral("Table \"%s\" not found in MetaData."), {name.trimmed()}));
    const std::shared_ptr<const TUpsertShape> shape = UpsertShape(*table, params, alias);

    // A record with fewer than two pieces is rejected. For example, a record holding one field
    // throws.
    QStringList pieces = record.split(kSeparator, Qt::SkipEmptyParts);
    if (pieces.size() < 2) throw Exception(Format(QStringLiteral("Invalid Record string: %s"), {record}));

    // Table-specific completion of the pieces; none reads past the end of a short piece.
    auto currencyOf = [](const QString& s) { return s.mid(3, 3); };
    switch (shape->completion) {
    // For example, if piece 3 trims to "07ABCDEF", position 3 is 'C', so piece 1 becomes "01CDE".
    case cpPositions:
        if (pieces.size() > 3) {
            const QString s = RightTrimmed(pieces[3]);
            if (IsLatinUpper(s, 3)) pieces[1] = QStringLiteral("01") + currencyOf(s);
        }
        break;
    case cpWithdrawTrades:
        // Applies only when piece 10 holds field 10 with the default currency. The currency is
        // then taken from letters 3 to 5 of piece 8, in the same way as for positions.
        if (pieces.size() > 10 && RightTrimmed(pieces[10]) == QLatin1String("10UAH")) {
            const QString s = RightTrimmed(pieces[8]);
            if (IsLatinUpper(s, 3)) pieces[10] = QStringLiteral("10") + currencyOf(s);
        }
        break;
    case cpTrdAcc:
    // The currency comes from piece 0 for TRDACC or piece 1 for TRDACC_CLIENTCODE, or is the
    // default when those letters are missing. The appended piece comes last, so with indexed
    // pieces it replaces any CURRENCYID value sent by the server.
    case cpTrdAccClientCode: {
        const bool account = shape->completion == cpTrdAcc;
        const int from = account ? 0 : 1;
        // The currency goes to the table's own CURRENCYID, wherever the server put it.
        if (pieces.size() > from && shape->curIndex >= 0) {
            const QString s = RightTrimmed(pieces[from]);
            const QString currency = IsLatinUpper(s, 3) ? currencyOf(s) : QStringLiteral("UAH");
            pieces << FieldPiece(shape->curIndex, currency);
        }
        break;
    }
    case cpSettled:
        // The first SECCODE piece with a non-empty code (up to 12 characters after the index,
        // trimmed) picks the currency from the security map, or the default when the map is
        // missing or has none. Only one piece is appended.
        if (shape->secIndex >= 0 && shape->curIndex >= 0) {
            for (const QString& piece : pieces) {
                if (PieceIndex(piece) != shape->secIndex) continue;
                const QString code = piece.mid(2, 12).trimmed();
                if (code.isEmpty()) continue;
                QString currency = SecurityCurrencyMap ? SecurityCurrencyMap->CurrencyOf(code) : QString();
                if (currency.isEmpty()) currency = QStringLiteral("UAH");
                pieces << FieldPiece(shape->curIndex, currency);
                break;
            }
        }
        break;
    default: break;
    }

    std::unique_ptr<TScript> script = NewScript(table->name, params, alias, {});
    script->SQL = shape->sql;
    // Only a load into an empty table uses the plain insert, and the upsert is kept as
    // FallbackSQL.
    if (intoEmpty && !shape->insertSql.isEmpty()) {
        script->SQL = shape->insertSql;
        script->FallbackSQL = shape->sql;
    }
    // Only the record marked last carries the alias and table version, so the stamp travels with
    // the final row.
    if (last) {
        script->Alias = alias;
        script->Version = tableVersion;
    }
    script->Values.Assign(shape->valueNames, shape->index);

    const int fieldCount = static_cast<int>(shape->slotOfField.size());
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        int index = i;
        int from = 0;
        // Indexed pieces name their field in their first two characters, and otherwise the piece's
        // position is the field index. For example, indexed "03abc" sets field 3 to "abc".
        if (indexed) {
            index = PieceIndex(piece);
            if (index < 0)
                throw Exception(Format(QStringLiteral("Cannot extract field index from value \"%s\"."), {piece}));
            from = 2;
        }
        if (index >= fieldCount) {
            throw Exception(Format(QStringLiteral("Field index %d is out of range of table \"%s\" (%d fields)."),
                                   {index, table->name, fieldCount}));
        }
        const int slot = shape->slotOfField[static_cast<size_t>(index)];
        if (slot < 0)
            throw Exception(Format(QStringLiteral("Script value \"%s\" not found."),
                                   {shape->writtenName[static_cast<size_t>(index)]}));
        TScriptValueItem& item = script->Values.At(slot);
        item.Value = from ? piece.mid(from) : piece;
        // Numbers are converted here, on the thread that makes the statement, as the driver would
        // convert the text; a text that is no number is left to the driver as it was.
        const char kind = shape->valueKind[static_cast<size_t>(slot)];
        // The text "null" is never converted. For example, INTEGER "42" gets Typed 42, while "4x"
        // stays untyped text.
        if (kind && item.Value != QLatin1String("null")) {
            bool ok = false;
            if (kind == 'i') {
                const qlonglong n = item.Value.toLongLong(&ok);
                if (ok) item.Typed = n;
            } else {
                const double d = item.Value.toDouble(&ok);
                if (ok) item.Typed = d;
            }
        }
    }
    // Every row gets VER from its record version, added after all the fields.
    script->Values.Add(QStringLiteral("VER"), QString::number(recordVersion));
    return script;
}

std::unique_ptr<TScript> TCacheData::NewScript(const QString& name, const QString& params, const QString& alias,
                                               const TFetchTag& fetch) {
    auto script = std::make_unique<TScript>();
    script->CacheData = this;
    script->TableName = name.trimmed().toUpper();
    script->Params = params;
    script->Target = alias.trimmed().toUpper();
    script->Fetch = fetch;
    return script;
}

bool TCacheData::InsertRecord(const QString& name, const QString& params, bool last, const QString& owner,
                              int32_t recordVersion, int32_t tableVersion, const QString& record, const QString& alias,
                              const TFetchTag& fetch) {
    return Guarded(QStringLiteral("CacheData.InsertRecord error"), owner, [&] {
        if (!writer_) throw Exception(QStringLiteral("The cache is not initialised."));
        std::unique_ptr<TScript> script;
        try {
            // MakeInsertScript builds without the fetch tag, so the tag is set on the script
            // below.
            script = MakeInsertScript(name, params, record, true, last, owner, recordVersion, tableVersion, alias);
        } catch (...) {
            // The row is lost for now: the writer must not stamp the table past it.
            std::unique_ptr<TScript> broken = NewScript(name, params, alias, fetch);
            broken->Broken = true;
            writer_->PushScript(std::move(broken));
            throw;
        }
        script->Fetch = fetch;
        writer_->PushScript(std::move(script));
    });
}

bool TCacheData::InsertRecordSynch(const QString& name, const QString& params, bool indexed, bool last,
                                   const QString& owner, int32_t recordVersion, int32_t tableVersion,
                                   const QString& record, const QString& alias) {
    // Once the load has lost a row, every later row returns false without any work.
    if (bulk_ && bulkFailed_) return false;
    return Guarded(QStringLiteral("CacheData.InsertRecordSynch error"), owner, [&] {
        std::unique_ptr<TScript> script;
        try {
            // Plain inserts are used only for the alias named by BulkIntoEmpty, compared trimmed
            // and uppercased.
            const bool intoEmpty = bulk_ && !bulkEmptyAlias_.isEmpty() && alias.trimmed().toUpper() == bulkEmptyAlias_;
            QElapsedTimer made;
            made.start();
            script = MakeScript(name, params, record, indexed, last, recordVersion, tableVersion, alias, intoEmpty);
            if (bulk_) bulkMakeNs_ += made.nsecsElapsed();
        } catch (...) {
            if (bulk_) bulkFailed_ = true;  // a load that lost a row must not be stamped
            throw;
        }
        // Read before the script is moved into a chunk or written, since it cannot be read from
        // the script after the move.
        const QString stampAlias = last ? script->Alias : QString();
        if (bulk_) {
            AddToBulk(std::move(script));
        } else {
            WriteNow(*script);
        }
        if (!stampAlias.isEmpty()) {
            // In bulk the stamp waits for EndBulk's commit. Outside bulk, WriteNow has already
            // committed the row.
            if (bulk_)
                bulkStamps_.push_back({name, params, stampAlias, tableVersion});
            else
                SetTableVersion(name, params, tableVersion, stampAlias);
        }
    });
}

const QString& TCacheData::SecuritiesInsertSQL() {
    // Built once in a static local: 69 positional parameters :00 to :68 followed by :VER, one for
    // each of the 69 listed columns plus VER. The quoted columns are reserved words.
    static const QString sql = [] {
        QString values;
        for (int i = 0; i < 69; ++i) values += QStringLiteral(":%1,").arg(i, 2, 10, QLatin1Char('0'));
        return QStringLiteral(
                   "INSERT INTO SECURITIES (SECBOARD,SECCODE,SECNAME,REMARKS,SHORTNAME,STATUS,TRADINGSTATUS,MARKETCODE,"
                   "INSTRID,LOTSIZE,MINSTEP,FACEVALUE,FACEUNIT,PREVDATE,PREVPRICE,DECIMALS,YIELD,ACCRUEDINT,"
                   "PRIMARYDIST,"
                   "MATDATE,PREVWAPRICE,YIELDATPREVWAPRICE,CURRENCYID,AGENTID,QUOTEBASIS,ISIN,PREVLASTBID,"
                   "PREVLASTOFFER,"
                   "SECTYPE,ACTIVATIONDATE,BID,BIDDEPTH,BIDDEPTHT,NUMBIDS,OFFER,OFFERDEPTH,OFFERDEPTHT,NUMOFFERS,"
                   "\"OPEN\",HIGH,LOW,LAST,CHANGE,QTY,\"TIME\",VOLTODAY,VALTODAY,\"VALUE\",WAPRICE,HIGHBID,LOWOFFER,"
                   "NUMTRADES,YIELDATWAPRICE,PRICEMINUSPREVWAPRICE,CLOSEPRICE,CLOSEYIELD,LASTBID,LASTOFFER,"
                   "LASTSETTLECODE,WARNPRICE,WARNPRICEPCT,WARNPRICETYPE,MARKETPRICE,MARKETPRICETODAY,DURATION,"
                   "SETTLECODE,OPENPERIODPRICE,COUNTERPRICE,MIN_CURR_LAST,VER) VALUES (") +
               values + QStringLiteral(":VER)");
    }();
    return sql;
}

bool TCacheData::InsertSecurityRecordSynch(const QString& record, int32_t tableVersion, bool last, bool first,
                                           const QString& owner, int32_t recordVersion) {
    // Rows collect across calls: the first call clears, and the last call writes all of them.
    // Calls in between only append and return true.
    if (first) securityRows_.clear();
    securityRows_.push_back({record, recordVersion});
    if (!last) return true;
    // The first load is one transaction, written when its last row has come.
    std::vector<TSecurityRow> rows = std::move(securityRows_);
    securityRows_.clear();
    return Guarded(QStringLiteral("CacheData.InsertSecurityRecordSynch error"), owner, [&] {
        TCacheWriter& writer = Writing();
        writer.Run([&] { WriteSecurityRows(writer.SyncQuery(), rows); });
        // The version is stamped only when the write succeeded, because Guarded stops at the
        // throw.
        SetTableVersion(QStringLiteral("SECURITIES"), QString(), tableVersion, QStringLiteral("SECURITIES"));
    });
}

void TCacheData::WriteSecurityRows(TQueryItem& q, const std::vector<TSecurityRow>& rows) {
    TTransactionScope transaction(q.Transaction());
    q.SetSQL(SecuritiesInsertSQL());
    for (const TSecurityRow& row : rows) {
        const QStringList pieces = row.record.split(kSeparator, Qt::SkipEmptyParts);
        for (int i = 0; i < 69; ++i) {
            QVariant value;
            // The value follows the two-digit field number; "null" there is SQL NULL.
            if (i < pieces.size() && QStringView(pieces[i]).mid(2) != QLatin1String("null"))
                value = pieces[i].mid(2, 255);
            q.SetParam(i, value);
        }
        q.SetParam(QStringLiteral("VER"), row.version);
        try {
            q.Execute();
        } catch (const std::exception& e) {
            // The row is named in the error; the scope takes every row back.
            throw Exception(Format(QStringLiteral("%s sql=\"%s\" p=\"%s\""),
                                   {ExceptionMessage(e), SecuritiesInsertSQL(), row.record}));
        }
    }
    transaction.Commit();
}

// Writes on a worker of its own, so the writer's queue is not blocked by this load. That worker
// lives only for this call. The TRemove destructor removes the added query even when
// WriteSecurityRows throws. No table version is stamped here.
bool TCacheData::WriteSecuritiesBeside(const std::vector<std::pair<int32_t, QString>>& records, const QString& owner) {
    return Guarded(QStringLiteral("CacheData.InsertSecurityRecordSynch error"), owner, [&] {
        std::vector<TSecurityRow> rows;
        rows.reserve(records.size());
        for (const auto& [version, record] : records) rows.push_back({record, version});
        // A worker of its own, with its own connection and thread, for this load only.
        TCacheReader side;
        side.Owner = this;
        side.Index = 2;
        side.Connect();
        side.Run([&] {
            TQueryItem* q = side.Queries().Add();
            struct TRemove {
                TCacheReader& side;
                TQueryItem* q;
                ~TRemove() { side.Queries().Remove(q); }
            } remove{side, q};
            WriteSecurityRows(*q, rows);
        });
    });
}

bool TCacheData::ClearTable(const QString& name, const QString& params, const QString& owner, const QString& alias,
                            const TFetchTag& fetch) {
    return Guarded(QStringLiteral("CacheData.ClearTable error"), owner, [&] {
        TBasicMetaData* md = Meta();
        if (!md) throw Exception(QStringLiteral("There is no metadata."));
        std::unique_ptr<TScript> script = NewScript(name, params, alias, fetch);
        // Queued to the writer like an insert. ClearsAlias marks the script as a clear of its
        // target table.
        script->SQL = md->BuildSQL(skDelete, name, params, alias);
        script->ClearsAlias = script->Target;
        Writing().PushScript(std::move(script));
    });
}

bool TCacheData::ClearTableSynch(const QString& name, const QString& params, const QString& alias) {
    return Guarded(QStringLiteral("CacheData.ClearTableSynch error"), [&] {
        TBasicMetaData* md = Meta();
        if (!md) throw Exception(QStringLiteral("There is no metadata."));
        std::unique_ptr<TScript> script = NewScript(name, params, alias, {});
        script->SQL = md->BuildSQL(skDelete, name, params, alias);
        script->ClearsAlias = script->Target;
        // An empty delete statement is skipped, but the clear is still counted below.
        if (!script->SQL.isEmpty()) {
            if (bulk_ && !Writing().OnOwnThread()) {
                AddToBulk(std::move(script));
            } else {
                WriteNow(*script);
            }
        }
        // The clear is counted at once, even while in bulk the delete still waits in a chunk.
        NoteCleared(alias);
    });
}

// Queues a script that carries only the alias and version, with no SQL, through the writer's
// queue.
bool TCacheData::StampTableVersion(const QString& name, const QString& params, int32_t version, const QString& alias,
                                   const TFetchTag& fetch) {
    return Guarded(QStringLiteral("CacheData.StampTableVersion error"), [&] {
        CheckSqlName(alias);
        std::unique_ptr<TScript> script = NewScript(name, params, alias, fetch);
        script->Alias = alias;
        script->Version = version;
        Writing().PushScript(std::move(script));
    });
}

// Looks up the table by alias first, then by name and params. Returns false when there is no
// snapshot or no table, and shows no message.
bool TCacheData::SetTableVersion(const QString& name, const QString& params, int32_t version, const QString& alias) {
    if (!CacheSnapshot) return false;
    return Guarded(
        QStringLiteral("CacheData.SetTableVersion error"),
        [&] {
            TCacheTableItem* t = alias.trimmed().isEmpty() ? nullptr : CacheSnapshot->Tables().FindByAlias(alias);
            if (!t) t = CacheSnapshot->Tables().FindTable(name, params);
            if (t) t->SetVersion(version);
            return t != nullptr;
        },
        TShowError::No);
}

bool TCacheData::MarkRow(const QString& name, const QString& params, qint64 version, int mark,
                         std::function<void()> written) {
    return Guarded(QStringLiteral("CacheData.MarkRow error"), [&] {
        const TCacheTableItem* table = CacheSnapshot ? CacheSnapshot->Tables().FindTable(name, params) : nullptr;
        if (!table || table->Alias().isEmpty())
            throw Exception(Format(QStringLiteral("Cannot define alias of cache table \"%s\" with params \"%s\"."),
                                   {name, params}));
        CheckSqlName(table->Alias());
        std::unique_ptr<TScript> script = NewScript(name, params, table->Alias(), {});
        // Sets USR_I on the row whose VER equals version. The alias was checked as an SQL name
        // because it is put into the statement text.
        script->SQL = QStringLiteral("UPDATE %1 SET USR_I = :USR_I WHERE VER = :VER").arg(WrittenName(table->Alias()));
        script->Values.Add(QStringLiteral("USR_I"), QString::number(mark));
        script->Values.Add(QStringLiteral("VER"), QString::number(version));
        TCacheWriter& writer = Writing();
        writer.PushScript(std::move(script));
        // A job runs once the scripts queued before it are committed.
        if (written) writer.Post([written = std::move(written)] { RunOnMainThread(written); });
    });
}

void TCacheData::TerminateThreads() {
    // Only the writer is told to stop here. The reader goes in the destructor.
    if (writer_) writer_->DoOnDestroy();
    Log(QStringLiteral("CacheData threads terminated."), llDebug);
}

// Counts clears per trimmed, uppercased alias under a lock, because writer jobs and the main
// thread both call this. ClearCount gives 0 for an alias never cleared.
void TCacheData::NoteCleared(const QString& alias) {
    std::lock_guard lock(clearsLock_);
    ++clears_[alias.trimmed().toUpper()];
}

int TCacheData::ClearCount(const QString& alias) const {
    std::lock_guard lock(clearsLock_);
    return clears_.value(alias.trimmed().toUpper(), 0);
}
