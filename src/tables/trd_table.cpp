#include "tables/trd_table.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/exception.h"
#include "core/fifo.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "data/classifier.h"
#include "data/trade_data.h"
#include "meta/metadata.h"
#include "meta/metadata_classes.h"
#include "meta/sql_names.h"
#include "net/alert_monitor.h"
#include "net/user.h"
#include "tables/param_set.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <algorithm>

// A read handed to the cache reader's thread: what to read, planned on the main thread, and
// what was read, handed back. The reader's job holds it, never the table.
struct TTrdTable::TRead {
    using TParams = std::vector<std::pair<QString, QVariant>>;
    bool keepPosition = false;
    bool incremental = false;
    QString sql;
    TParams params;
    QString keysSql;  // incremental under a condition: the keys of every row that changed
    TParams keysParams;
    std::vector<std::pair<int, bool>> order;
    int key = -1;
    bool sortHeld = false;  // a new order of the rows held, made on the reader's thread
    qint64 stamped = 0;
    int clears = 0;
    int firstPage = 0;  // rows handed over before the rest (0: all at once)

    std::mutex mutex;
    std::condition_variable cv;
    TRowSet page;
    bool pageReady = false;
    TRowSet rows, changed;
    // Incremental: the window's rows when the read began (shared, not copied), and the result of
    // merging the newer rows into them, made on the reader's thread.
    TRowSet base, merged;
    bool mergedOk = false;
    TRowSet::TLoadTimes times;
    qint64 mergeNs = 0;
    int queries = 0;
    bool done = false;
    bool stopped = false;  // given up: the table or the cache went away
    std::exception_ptr error;
    std::atomic<bool> cancelled{false};
};

namespace {

// Rows of a big table handed over before the rest, so the window shows them at once.
constexpr int kFirstPage = 200;

struct TReadStopped {};

void ReadInto(TDataSetItem& ds, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params,
              TRowSet& into, const std::function<bool()>& keepGoing, int firstPage = 0,
              const std::function<void(const TRowSet&)>& onPage = {}, TRowSet::TLoadTimes* times = nullptr) {
    ds.SetSQL(sql);
    for (const auto& [name, value] : params) ds.SetParam(name, value);
    TCacheConnection& db = ds.Transaction();
    db.StartTransaction();
    try {
        ds.Open();
        if (!into.Load(ds, firstPage, onPage, keepGoing, times)) throw TReadStopped();
        ds.Close();
        // Each query reads the cache as it stands now.
        db.Commit();
    } catch (...) {
        if (ds.Active()) ds.Close();
        db.Rollback();
        throw;
    }
}

}  // namespace

namespace {

std::vector<TTrdTable*>& LiveTables() {
    static std::vector<TTrdTable*> tables;
    return tables;
}

}  // namespace

TTrdTable::TTrdTable() : fields_(std::make_unique<TTrdFields>(this)), self_(std::make_shared<TTrdTable*>(this)) {
    LiveTables().push_back(this);
}

TTrdTable::~TTrdTable() {
    std::erase(LiveTables(), this);
    StopWatch();
    // A read still running stops, and what it hands over finds nobody.
    *self_ = nullptr;
    if (read_) read_->cancelled = true;
}

void TTrdTable::SetParams(std::unique_ptr<TBaseParamSet> params) { params_ = std::move(params); }

QString TTrdTable::UserId() { return User ? User->Login().trimmed() : QString(); }

QString TTrdTable::UserFirmId() { return User ? User->FirmId().trimmed() : QString(); }

void TTrdTable::Open() {
    QString name = GetCacheTableName();
    if (name.isEmpty()) name = GetServerTableName();
    if (!name.isEmpty() && MetaData) {
        const TMDTableItem* t = MetaData->FindTable(GetCacheTableName());
        if (!t) t = MetaData->FindTable(GetServerTableName());
        if (t) {
            MetaTable = t;
            Caption = t->caption;
            Description = t->description;
        }
    }
    bool need = true;
    NeedDataSet(need);
    needRows_ = need;
    fields_->BeginUpdate();
    fields_->Clear();
    try {
        DeclareFields();
    } catch (...) {
        fields_->EndUpdate();
        throw;
    }
    fields_->EndUpdate();
    AfterDeclareFields();
    if (!GetWatchTableName().isEmpty() && !timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(500);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { CheckCacheVersion(); });
        timer_->start();
    }
}

void TTrdTable::AfterDeclareFields() {
    try {
        Refresh(false);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTable.AfterDeclareFields error"), e);
        ShowError(ExceptionMessage(e));
    }
}

void TTrdTable::StopWatch() {
    if (!timer_) return;
    timer_->stop();
    timer_.reset();
}

bool TTrdTable::CheckCacheVersion() {
    if (AlertMonitor && AlertMonitor->Fired()) {
        // The connection is gone: the window keeps its last rows until it is opened again.
        // The timer may be the caller, so it is released once control returns to the loop.
        if (timer_) {
            timer_->stop();
            timer_.release()->deleteLater();
        }
        return false;
    }
    try {
        if (!CacheSnapshot) return false;
        const TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(GetWatchTableName());
        if (!item || item->Version() == CacheVersion) return false;
        CacheVersion = item->Version();
    } catch (...) {
        return false;
    }
    Refresh(true);
    return true;
}

bool TTrdTable::IncrementalRefresh = true;

namespace {

bool IsOrderedKind(TRowSet::TKind kind) {
    return kind == TRowSet::rkInt || kind == TRowSet::rkFloat || kind == TRowSet::rkDate || kind == TRowSet::rkTime ||
           kind == TRowSet::rkDateTime;
}

bool HasNull(const TRowSet& rows, int column) {
    for (int r = 0; r < rows.RowCount(); ++r)
        if (rows.IsNull(r, column)) return true;
    return false;
}

int CompareNumbers(const TRowSet& a, int ra, const TRowSet& b, int rb, int column) {
    if (a.Kind(column) == TRowSet::rkInt && b.Kind(column) == TRowSet::rkInt) {
        const qint64 x = a.Int(ra, column), y = b.Int(rb, column);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.Kind(column) == TRowSet::rkFloat || b.Kind(column) == TRowSet::rkFloat) {
        const double x = a.Float(ra, column), y = b.Float(rb, column);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QPartialOrdering d = QVariant::compare(a.Value(ra, column), b.Value(rb, column));
    return d == QPartialOrdering::Less ? -1 : (d == QPartialOrdering::Greater ? 1 : 0);
}

// The query's order over numbers, then its integer key, as the database sorts them.
TRowSet::TCompare OrderCompare(const std::vector<std::pair<int, bool>>& order, int key) {
    return [order, key](const TRowSet& a, int ra, const TRowSet& b, int rb) {
        for (const auto& [c, descending] : order) {
            const int d = CompareNumbers(a, ra, b, rb, c);
            if (d != 0) return descending ? -d : d;
        }
        const qint64 x = a.Int(ra, key), y = b.Int(rb, key);
        return x < y ? -1 : (x > y ? 1 : 0);
    };
}

// The statement without its order, to tell a new order of the same rows.
QString WithoutOrder(const QString& sql) {
    const int at = sql.indexOf(QLatin1String("\r\norder by\r\n"));
    return at < 0 ? sql : sql.left(at);
}

}  // namespace

const std::vector<TTrdTable*>& TTrdTable::Live() { return LiveTables(); }

bool TTrdTable::UpToDate() const {
    if (read_ || readAgain_) return false;
    if (!timer_) return true;  // not following the cache
    const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindByAlias(GetWatchTableName()) : nullptr;
    return !item || item->Version() == CacheVersion;
}

// Every row up to the stamped version of the cache table is there (the stamp follows the commit);
// rows above it may be there in part, so a read from it on takes them again.
qint64 TTrdTable::StampedVersion() const {
    const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindByAlias(GetCacheTableName()) : nullptr;
    return item ? item->Version() : 0;
}

// Only the rows above the stamped version last read are read and merged in by the query's order.
// This holds while the query is the same, the cache table was not emptied meanwhile (rows only come
// with newer versions otherwise), the table has one integer key and it is ordered by numbers alone,
// which the merge compares as the database does.
bool TTrdTable::PlanNewerRows(const QString& sql, TRead& read) {
    if (!IncrementalRefresh || !active_ || !complete_ || IsBook() || sql != lastSql_ || queryParams_ != lastParams_)
        return false;
    if (rows_.RowCount() < 1000 || lastVersion_ <= 0 || !CacheData) return false;
    if (CacheData->ClearCount(GetCacheTableName()) != clearsSeen_) return false;
    std::vector<std::pair<int, bool>> order;
    int key = -1;
    if (!NumericOrder(order, key)) return false;
    const qint64 stamped = StampedVersion();
    if (stamped < lastVersion_) return false;
    sinceVersion_ = lastVersion_;
    const QString since = BuildSQL();
    sinceVersion_ = 0;
    if (since.isEmpty()) return false;
    read.incremental = true;
    read.sql = since;
    read.params = queryParams_;
    read.order = std::move(order);
    read.key = key;
    read.stamped = stamped;
    // Under a condition, a row that changed may have left the query: its key goes too.
    if (!Where.isEmpty() || fields_->HasActiveFilter()) {
        const QString keyName = rows_.ColumnName(key);
        const TTrdField* keyField = fields_->FieldByName(keyName);
        if (!keyField) return false;
        CheckSqlName(GetCacheTableName());
        CheckSqlName(keyField->SourceField);
        queryParams_.clear();
        read.keysSql = QStringLiteral("select T0.%1 from %2 T0 where (T0.VER > %3)")
                           .arg(WrittenName(keyField->SourceField), GetCacheTableName(), Bind(lastVersion_));
        read.keysParams = queryParams_;
    }
    queryParams_ = lastParams_;
    return true;
}

bool TTrdTable::NumericOrder(std::vector<std::pair<int, bool>>& order, int& key) const {
    key = -1;
    for (const auto& f : *fields_) {
        if (!f->MetaField || !f->MetaField->isKey || !f->LookupTable.isEmpty()) continue;
        if (key >= 0) return false;  // one key column only
        key = rows_.ColumnIndex(f->Name);
        if (key < 0 || rows_.Kind(key) != TRowSet::rkInt) return false;
    }
    if (key < 0) return false;
    order.clear();
    for (const auto& [name, descending] : SortFields) {
        const TTrdField* f = fields_->FieldByName(name);
        if (!f || !f->SqlExpr.isEmpty() || !f->EnumType.isEmpty() || !f->LookupTable.isEmpty()) return false;
        // A price is ordered by its value, which the query selects beside it.
        int c = rows_.ColumnIndex(ValueColumn(*f));
        if (c < 0) c = rows_.ColumnIndex(f->Name);
        if (c < 0 || !IsOrderedKind(rows_.Kind(c)) || HasNull(rows_, c)) return false;
        order.emplace_back(c, descending);
    }
    return true;
}

bool TTrdTable::SortInMemory = true;

// A big window sorted anew by numbers holds every row the new order needs: they are put in that
// order on the reader's thread instead of the database sorting the joined rows again. The rows
// keep their version, so the next version move reads what came meanwhile.
bool TTrdTable::PlanHeldSort(const QString& sql, TRead& read) {
    if (!SortInMemory || !active_ || !complete_ || IsBook() || sql == lastSql_ || queryParams_ != lastParams_)
        return false;
    if (WithoutOrder(sql) != WithoutOrder(lastSql_) || rows_.RowCount() < 1000 || !CacheData) return false;
    if (CacheData->ClearCount(GetCacheTableName()) != clearsSeen_) return false;
    if (!NumericOrder(read.order, read.key)) return false;
    read.sortHeld = true;
    read.sql = sql;
    read.params = queryParams_;
    read.stamped = lastVersion_;
    read.clears = clearsSeen_;
    read.base = rows_;
    return true;
}

void TTrdTable::SortHeldRows(TRead& read) {
    QElapsedTimer sorting;
    sorting.start();
    std::vector<int> order(static_cast<size_t>(read.base.RowCount()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    const TRowSet::TCompare compare = OrderCompare(read.order, read.key);
    const TRowSet& held = read.base;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(held, a, held, b) < 0; });
    TRowSet sorted = held.Permuted(order);
    std::lock_guard lock(read.mutex);
    read.rows = std::move(sorted);
    read.base.Clear();
    read.queries = 0;
    read.mergeNs = sorting.nsecsElapsed();
}

bool TTrdTable::MergeNewerRows(TRowSet& rows, const TRead& read) {
    const TRowSet& fresh = read.rows;
    if (!rows.CanMerge(fresh)) return false;
    for (const auto& [c, descending] : read.order)
        if (HasNull(fresh, c) || (fresh.RowCount() > 0 && !IsOrderedKind(fresh.Kind(c)))) return false;
    const int key = read.key;
    if (fresh.RowCount() > 0 && fresh.Kind(key) != TRowSet::rkInt) return false;
    QSet<qint64> gone;
    for (int r = 0; r < read.changed.RowCount(); ++r) gone.insert(read.changed.Int(r, 0));
    if (fresh.RowCount() > 0 || !gone.isEmpty()) rows.MergeSorted(fresh, key, OrderCompare(read.order, key), gone);
    return true;
}

void TTrdTable::Refresh(bool keepPosition) {
    if (!needRows_ || UpdateLock > 0) return;
    if (read_) {
        // One read at a time: another follows the one running.
        readAgain_ = true;
        readAgainKeep_ = readAgainKeep_ && keepPosition;
        return;
    }
    StartRead(keepPosition, false);
}

void TTrdTable::StartRead(bool keepPosition, bool whole) {
    auto read = std::make_shared<TRead>();
    read->keepPosition = keepPosition;
    try {
        if (!CacheData || !CacheData->Reader()) throw Exception(QStringLiteral("The cache is not open."));
        BeforeRefresh();
        const QString sql = BuildSQL();
        if (!whole && !keepPosition && PlanHeldSort(sql, *read)) {
            // The rows held, in the new order.
        } else if (whole || !(keepPosition && PlanNewerRows(sql, *read))) {
            read->incremental = false;
            read->sql = BuildSQL();
            read->params = queryParams_;
            read->clears = CacheData->ClearCount(GetCacheTableName());
            read->stamped = StampedVersion();
            // A window that keeps its rows swaps the whole result in at once; a new one shows
            // its first rows while the rest are read.
            read->firstPage = active_ && keepPosition ? 0 : kFirstPage;
        } else {
            read->clears = clearsSeen_;
            read->base = rows_;
        }
    } catch (const std::exception&) {
        read->error = std::current_exception();
        read->done = true;
        read_ = read;
        FinishRead(read);
        return;
    }
    read_ = read;
    // Handed to the main thread; the table may be gone by then (the token says so there).
    auto tell = [self = self_, read](bool final) {
        RunOnMainThread([self, read, final] {
            if (TTrdTable* table = *self) final ? table->FinishRead(read) : table->ShowFirstPage(read);
        });
    };
    TCacheReader* reader = CacheData->Reader();
    reader->Post([reader, read, tell] {
        auto keepGoing = [reader, read] { return !read->cancelled && !reader->Stopping(); };
        try {
            if (!keepGoing()) throw TReadStopped();
            if (read->sortHeld) {
                SortHeldRows(*read);
            } else {
                TDataSetItem* ds = reader->DataSets().Add();
                struct TRemove {
                    TCacheReader* reader;
                    TDataSetItem* ds;
                    ~TRemove() { reader->DataSets().Remove(ds); }
                } remove{reader, ds};
                TRowSet rows, changed;
                int queries = 1;
                ReadInto(
                    *ds, read->sql, read->params, rows, keepGoing, read->firstPage,
                    [&](const TRowSet& page) {
                        {
                            std::lock_guard lock(read->mutex);
                            read->page = page;
                            read->pageReady = true;
                        }
                        read->cv.notify_all();
                        tell(false);
                    },
                    &read->times);
                if (!read->keysSql.isEmpty()) {
                    ReadInto(*ds, read->keysSql, read->keysParams, changed, keepGoing);
                    ++queries;
                }
                std::lock_guard lock(read->mutex);
                read->rows = std::move(rows);
                read->changed = std::move(changed);
                read->queries = queries;
                if (read->incremental) {
                    // A big window's rows are copied in the merge: here, not on the main thread.
                    QElapsedTimer merging;
                    merging.start();
                    TRowSet merged = read->base;
                    read->mergedOk = MergeNewerRows(merged, *read);
                    read->mergeNs = merging.nsecsElapsed();
                    if (read->mergedOk) read->merged = std::move(merged);
                    read->base.Clear();
                }
            }
        } catch (const TReadStopped&) {
            std::lock_guard lock(read->mutex);
            read->stopped = true;
        } catch (...) {
            std::lock_guard lock(read->mutex);
            read->error = std::current_exception();
        }
        {
            std::lock_guard lock(read->mutex);
            read->done = true;
        }
        read->cv.notify_all();
        tell(true);
    });
}

void TTrdTable::TakeColumns() {
    secColumn_ = SecField.isEmpty() ? -1 : rows_.ColumnIndex(SecField);
    boardColumn_ = -1;
    if (!BoardField.isEmpty()) {
        const TTrdField* board = fields_->FieldByName(BoardField);
        boardColumn_ = rows_.ColumnIndex(board && !board->RawAlias.isEmpty() ? board->RawAlias : BoardField);
    }
    dateColumn_ = DateField.isEmpty() ? -1 : rows_.ColumnIndex(DateField);
}

void TTrdTable::ShowFirstPage(const std::shared_ptr<TRead>& read) {
    if (read != read_) return;
    {
        std::lock_guard lock(read->mutex);
        if (!read->pageReady || read->done) return;  // the whole result is about to come
        FollowRows(rows_, read->page, false);
        rows_ = std::move(read->page);
        read->pageReady = false;
    }
    active_ = true;
    complete_ = false;
    TakeColumns();
    if (row_ > rows_.RowCount()) row_ = rows_.RowCount();
    if (row_ == 0 && rows_.RowCount() > 0) row_ = 1;
    AfterRefresh();
    if (OnRefreshed) OnRefreshed();
}

void TTrdTable::FinishRead(const std::shared_ptr<TRead>& read) {
    if (read != read_) return;  // already taken, or a later read replaced it
    QElapsedTimer swap;
    swap.start();
    struct TNote {
        TTrdTable& table;
        const TRead& read;
        QElapsedTimer& swap;
        ~TNote() {
            table.readTimes_ = {read.times.fetchNs / 1000000, read.times.convertNs / 1000000, read.mergeNs / 1000000,
                                swap.elapsed()};
        }
    } note{*this, *read, swap};
    read_.reset();
    std::exception_ptr failure;
    bool stopped;
    {
        std::lock_guard lock(read->mutex);
        failure = read->error;
        stopped = read->stopped;
        refreshCount_ += read->queries;
    }
    bool again = false;
    if (stopped) {
        // The cache is closing: the window keeps what it holds.
    } else if (!failure) {
        if (read->incremental) {
            // A table emptied while the newer rows were read, or rows that do not merge: read it whole.
            const bool cleared = CacheData && CacheData->ClearCount(GetCacheTableName()) != read->clears;
            const TMergeFollow follow = PlanMergeFollow(read->rows, read->changed, read->key);
            if (cleared || !read->mergedOk) {
                again = true;
            } else {
                rows_ = std::move(read->merged);
                lastVersion_ = read->stamped;
                ++incrementalCount_;
                ApplyMergeFollow(follow);
            }
        } else {
            FollowRows(rows_, read->rows, true);
            rows_ = std::move(read->rows);
            lastSql_ = read->sql;
            lastParams_ = read->params;
            lastVersion_ = read->stamped;
            clearsSeen_ = read->clears;
            active_ = true;
            TakeColumns();
        }
        complete_ = true;
        if (row_ > rows_.RowCount()) row_ = rows_.RowCount();
        if (row_ == 0 && rows_.RowCount() > 0) row_ = 1;
    } else {
        active_ = false;
        complete_ = true;
        rows_.Clear();
        lastSql_.clear();
        row_ = 0;
        CurrentRow = TopRow = heldCurrent_ = heldTop_ = -1;
        heldRows_.Clear();
        secColumn_ = boardColumn_ = dateColumn_ = -1;
        lastError_ = failure;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("TrdTable.Refresh error"), e);
            Log(Format(QStringLiteral("Refresh SQL: %s"), {read->sql}), llError);
        } catch (...) {
            // The failure stays in lastError_ for the window, whatever it was; the log tells it.
            LogCurrentException(QStringLiteral("TrdTable.Refresh error"));
            Log(Format(QStringLiteral("Refresh SQL: %s"), {read->sql}), llError);
        }
    }
    if (again) {
        StartRead(true, true);
        return;
    }
    AfterRefresh();
    if (OnRefreshed) OnRefreshed();
    if (readAgain_) {
        const bool keep = readAgainKeep_;
        readAgain_ = false;
        readAgainKeep_ = true;
        Refresh(keep);
    }
}

bool TTrdTable::WaitForRead() {
    lastError_ = nullptr;
    while (read_) {
        std::shared_ptr<TRead> read = read_;
        {
            std::unique_lock lock(read->mutex);
            read->cv.wait(lock, [&] { return read->done; });
        }
        FinishRead(read);
    }
    return !lastError_;
}

void TTrdTable::Reload() {
    CacheVersion = 0;
    try {
        if (CacheSnapshot)
            if (TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(GetWatchTableName())) {
                const QString name = item->Name(), params = item->Params();
                item->SetVersion(0);
                if (TradeData)
                    if (auto t = TradeData->TableList().FindTable(name, params)) t->SetVersion(0);
            }
    } catch (...) {
        // A reload is a request: when it fails the table stays as it is, which the log tells.
        LogCurrentException(QStringLiteral("TrdTable.Reload error"));
    }
}

void TTrdTable::EndUpdate() {
    if (UpdateLock > 0) --UpdateLock;
    Refresh(true);
}

QString TTrdTable::GetShortCaption() const {
    return fields_->HasActiveFilter() ? QStringLiteral("* ") + Caption : Caption;
}

QString TTrdTable::GetCaption() const {
    if (IsBook()) return GetShortCaption();
    return Format(QStringLiteral("%s%s - %s"), {fields_->HasActiveFilter() ? QStringLiteral("* ") : QString(),
                                                AmountText(qint64(GetRecordCount())), Caption});
}

void TTrdTable::SetCaption(const QString& text) {
    Caption = text;
    if (params_) {
        const QString title = params_->GetTitle();
        if (!title.isEmpty()) Caption = title + QStringLiteral(" - ") + text;
    }
}

void TTrdTable::SetDefaultAction(const QString& name) {
    DefaultAction = name;
    if (OnDefaultActionChanged) OnDefaultActionChanged();
}

int TTrdTable::GetRecordCount() const { return active_ ? rows_.RowCount() : 0; }

int TTrdTable::GetRecNo() const { return active_ ? row_ : 0; }

void TTrdTable::SetRecNo(int recNo) {
    if (active_ && recNo >= 1 && recNo <= rows_.RowCount()) row_ = recNo;
}

QVariant TTrdTable::ColumnValue(const QString& column) const {
    if (!active_ || row_ < 1) return QVariant();
    return rows_.Value(row_ - 1, rows_.ColumnIndex(column));
}

QChar TTrdTable::GetChar(const QString& column) const {
    const QString text = GetString(column, false);
    return text.isEmpty() ? QChar() : text.at(0);
}

QString TTrdTable::GetString(const QString& column, bool trimmed) const {
    if (!active_ || row_ < 1) return QString();
    const QString text = rows_.Text(row_ - 1, rows_.ColumnIndex(column));
    return trimmed ? text.trimmed() : text;
}

qint64 TTrdTable::GetInteger(const QString& column) const {
    if (!active_ || row_ < 1) return 0;
    return rows_.Int(row_ - 1, rows_.ColumnIndex(column));
}

double TTrdTable::GetFloat(const QString& column) const {
    if (!active_ || row_ < 1) return 0;
    return rows_.Float(row_ - 1, rows_.ColumnIndex(column));
}

QDateTime TTrdTable::GetDateTime(const QString& column) const {
    const QVariant v = ColumnValue(column);
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

bool TTrdTable::IsOwnRecord() const {
    if (UserField.isEmpty() || GetRecordCount() == 0 || row_ < 1) return false;
    return GetString(QStringLiteral("USR_ID")).compare(UserId(), Qt::CaseInsensitive) == 0;
}

bool TTrdTable::IsAlertRecord() const {
    if (dateColumn_ < 0 || GetRecordCount() == 0 || row_ < 1) return false;
    if (rows_.Date(row_ - 1, dateColumn_) != QDate::currentDate()) return false;
    return GetChar(QStringLiteral("TS")) != QLatin1Char('M');
}

bool TTrdTable::CheckAction(uint32_t actionMask) const {
    if (actionMask == 0 || BoardField.isEmpty() || boardColumn_ < 0 || row_ < 1) return true;
    const QString board = rows_.Text(row_ - 1, boardColumn_).trimmed();
    if (board.isEmpty() || !Classifier) return true;
    const TBoard* b = Classifier->Boards().Find(board);
    return !b || (b->OrderMethods() & actionMask) != 0;
}

void TTrdTable::SetCurrentColumn(int column) {
    if (column >= -1) CurrentColumn = column;
}

QString TTrdTable::SortText() const {
    QStringList items;
    for (const auto& [name, descending] : SortFields) items << (descending ? name + QStringLiteral(" desc") : name);
    return items.join(QLatin1Char(','));
}

void TTrdTable::SetSortText(const QString& text) {
    SortFields.clear();
    for (QString item : text.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.isEmpty()) continue;
        const int at = item.indexOf(QLatin1String(" desc"), 1, Qt::CaseInsensitive);
        if (at > 0)
            SortFields.emplace_back(item.left(at).trimmed(), true);
        else
            SortFields.emplace_back(item, false);
    }
}

QString TTrdTable::GetBoardId() const { return row_ >= 1 ? GetString(QStringLiteral("BOARDID")) : QString(); }

int TTrdTable::GetSecurityDecimals() const {
    if (secColumn_ < 0 || row_ < 1 || !Classifier) return 0;
    const TSecurity* s = Classifier->Securities().Find(rows_.Text(row_ - 1, secColumn_));
    return s ? s->Decimals() : 0;
}
