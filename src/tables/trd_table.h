#pragma once

// A trade table: the model behind one table window. It declares its columns,
// builds one query over the cache (values always bound, never written into the
// text), keeps the whole result, answers the grid per cell (text, hint, colour,
// bold, icon), follows the cache version of its table every 500 ms, turns the
// current row into transaction parameters and exports itself as text.
// Main thread only.

#include "tables/row_set.h"
#include "tables/trd_field.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTimer;
class TBaseParamSet;
class TDataSetItem;
class TMemTable;
struct TMDTableItem;

// Table options.
enum TTrdTableOption : int { toColourSides = 2, toBook = 3, toBookNoStatus = 4 };
using TTrdTableOptions = uint32_t;

// Colours are 0x00BBGGRR values.
using TColorRef = uint32_t;
namespace TableColours {
constexpr TColorRef White = 0xFFFFFF;
constexpr TColorRef Own = 0x99FFFF;
constexpr TColorRef Buy = 0xD5FFD5;
constexpr TColorRef Sell = 0xD5D5FF;
constexpr TColorRef Boundary = 0x808080;
}  // namespace TableColours

// A named parameter of an action: a value text, or null.
struct TActionParam {
    QString Name;
    QVariant Value;
};
using TActionParams = std::vector<TActionParam>;

// A search hit: the display text and the 1-based row.
struct TFoundRecord {
    QString Text;
    int Row = 0;
};

class TTrdTable {
public:
    TTrdTable();
    virtual ~TTrdTable();
    TTrdTable(const TTrdTable&) = delete;
    TTrdTable& operator=(const TTrdTable&) = delete;

    // What the table shows (every concrete table supplies these).
    virtual QString GetServerTableName() const = 0;
    virtual QString GetCacheTableName() const = 0;
    virtual QString GetWatchTableName() const { return GetCacheTableName(); }
    virtual int GetIconIndex() const = 0;
    virtual int GetBadgeCount() const { return 0; }

    virtual QString GetCaption() const;
    virtual bool IsOwnRecord() const;
    virtual bool IsBoldRecord() const { return false; }
    virtual bool IsAlertRecord() const;
    virtual void SetCaption(const QString& text);
    virtual void SetDescription(const QString& text) { Description = text; }
    virtual void SetWhere(const QString& text) { Where = text; }
    virtual void SetOrderBy(const QString& text) { OrderBy = text; }
    virtual void SetDefaultAction(const QString& name);
    virtual void IncludeOptions(TTrdTableOptions options) { Options |= options; }
    virtual void ExcludeOptions(TTrdTableOptions options) { Options &= ~options; }
    virtual void NeedDataSet(bool& need) { (void)need; }
    virtual void DeclareFields() {}
    virtual void AfterDeclareFields();
    virtual void BeforeRefresh() {}
    virtual void AfterRefresh() {}
    virtual int GetRecordCount() const;
    virtual int GetRecNo() const;
    virtual void SetRecNo(int recNo);
    virtual QString GetText(const TTrdField* field) const;
    virtual QString GetHint(const TTrdField* field) const;
    virtual QChar GetChar(const QString& column) const;
    virtual QString GetString(const QString& column, bool trimmed = true) const;
    virtual qint64 GetInteger(const QString& column) const;
    virtual double GetFloat(const QString& column) const;
    virtual QDateTime GetDateTime(const QString& column) const;
    // Context tags of the current row.
    virtual void FillContext(QStringList& tags) { (void)tags; }
    virtual QString MapParamField(const QString& name) const { return name; }
    virtual void ConvertParamValue(const QString& name, QVariant& value) const {
        (void)name;
        (void)value;
    }
    virtual QVariant GetDefaultParamValue(const QString& name, uint32_t actionMask) const {
        (void)name;
        (void)actionMask;
        return QVariant();
    }
    virtual bool CheckAction(uint32_t actionMask) const;
    // Values an action takes from the current row beyond those it names (an order from a book
    // level takes the level's price).
    virtual void AddRowParams(const QString& action, TActionParams& params) const {
        (void)action;
        (void)params;
    }
    // An action on the current row in words: the verb its question names, or why it cannot run
    // on that row (both empty: the action's own question says it).
    struct TRowAction {
        QString Verb;
        QString Refusal;
    };
    virtual TRowAction DescribeRowAction(const QString& action) const {
        (void)action;
        return {};
    }
    virtual void BeginUpdate() { ++UpdateLock; }
    virtual void EndUpdate();
    virtual void Open();

    // Query and rows.
    QString BuildSQL();
    // The values bound to the last query built, by parameter name.
    const std::vector<std::pair<QString, QVariant>>& QueryParams() const { return queryParams_; }
    // Reads the rows again on the cache reader's thread; they are swapped in on the main thread
    // when read (a new window over a big table gets its first rows first). A refresh asked for
    // while one runs follows it.
    void Refresh(bool keepPosition);
    // A read is running: the window shows the hourglass.
    bool Reading() const { return read_ != nullptr; }
    // Every row of the last result is held (false while only the first rows are in).
    bool RowsComplete() const { return complete_; }
    // Rows are still coming: the first read runs or has only its first rows in, or the cache does
    // not hold the table's first download yet (a book: not even its cache table).
    bool Loading() const;
    // Blocks until no read runs and the rows are in (for tools and tests, never the windows);
    // false when the last read failed.
    bool WaitForRead();
    void Reload();
    // One tick of the cache watch; true when it re-ran the query.
    bool CheckCacheVersion();
    bool Watching() const { return timer_ != nullptr; }
    // No read runs and the rows held are those of the cache version last stamped for the table.
    bool UpToDate() const;
    // The tables that exist now, oldest first (main thread).
    static const std::vector<TTrdTable*>& Live();
    // Counts queries run (for tests and measurements), and those that read only newer rows.
    // Where the last read's time went (ms): the database's rows, their values into the row store
    // and the merge of newer rows (reader's thread), and the hand-over on the main thread.
    struct TReadTimes {
        qint64 fetchMs = 0, convertMs = 0, mergeMs = 0, swapMs = 0;
    };
    TReadTimes LastReadTimes() const { return readTimes_; }
    int RefreshCount() const { return refreshCount_; }
    int IncrementalCount() const { return incrementalCount_; }
    // A big table whose order is by numbers and its integer key re-reads only the rows newer than
    // those it holds and merges them in; off, every re-read is whole (for comparisons).
    static bool IncrementalRefresh;
    // A big window sorted anew by numbers puts the rows it holds in the new order instead of
    // reading them again; off, every sort reads (for comparisons).
    static bool SortInMemory;
    const TRowSet& Rows() const { return rows_; }
    bool Active() const { return active_; }

    bool IsBook() const { return (Options & ((1u << toBook) | (1u << toBookNoStatus))) != 0; }
    bool HasOption(TTrdTableOption o) const { return (Options & (1u << o)) != 0; }
    QString GetShortCaption() const;
    void SetBounds(const QRect& rect) { Bounds = rect; }
    // The window's focused row and the first row it shows; both follow their rows across reads.
    void SetCurrentRow(int row);
    void SetTopRow(int row);
    void SetCurrentColumn(int column);
    // The result columns that tell a row from the others across reads (an updated row keeps them,
    // while its VER changes): the metadata's key; the whole row when the table has none.
    virtual QStringList KeyColumns() const;
    // The key of a 0-based row; empty when there is no such row.
    QString RowKey(int row) const;
    // The 0-based row of a key; -1 when there is none.
    int FindRow(const QString& key) const;
    // Moves the record pointer to the current row (painting moves it to every row shown); false
    // when there is none.
    bool MoveToCurrent();
    QString SortText() const;
    void SetSortText(const QString& text);
    // Copies values into a transaction's parameter set.
    void FillParams(const TActionParams& params, TMemTable* paramSet, uint32_t actionMask);
    // The table as text: captions, then one line per row.
    QString GetTableCsvText(bool tabSeparated) const;
    // The current cell's text (blanks removed in numeric columns).
    QString CellText() const;
    // Put the current cell, or the table with tabs, on the clipboard; false on a failure (shown).
    bool CopyCell() const;
    bool CopyTable() const;
    // Where copied text goes: the application sets the system clipboard here.
    static std::function<void(const QString& text)> PutOnClipboard;
    bool SaveTable(const QString& fileName) const;
    // Rows first..last (1-based, -1: to the end) whose shown text of the field has the text.
    std::vector<TFoundRecord> FindRecords(int fieldIndex, const QString& text, bool prefixOnly, int first = 1,
                                          int last = -1);
    QString GetBoardId() const;
    int GetSecurityDecimals() const;
    QString FieldDisplayText(const TTrdField* field) const;
    QString FieldHint(const TTrdField* field) const { return GetHint(field); }
    // The fill of a cell; Skip leaves the colour as the grid set it.
    TColorRef FieldCellColour(const TTrdField* field, bool selected, bool skip, TColorRef colour) const;
    int FieldImageIndex(const TTrdField* field, int index) const;
    // The status icon of an "OS" character.
    static int StatusImageIndex(QChar status);
    // Whether the table draws the cell's text itself, and whether the row is drawn bold.
    bool FieldOwnerDraw(const TTrdField* field) const { return field->Has(foOwnerDraw); }
    // The grey line of a book: above this 1-based row.
    bool DrawsBoundaryAbove(int recNo) const { return IsBook() && BoundaryRow > 0 && recNo == BoundaryRow; }
    bool DrawsBoundaryBelow(int recNo) const { return IsBook() && BoundaryRow > 0 && recNo == BoundaryRow - 1; }

    // State.
    TBaseParamSet* Params() const { return params_.get(); }
    void SetParams(std::unique_ptr<TBaseParamSet> params);
    TTrdTableOptions Options = 0;
    QString Caption;
    QString Description;
    QString Where;
    QString OrderBy;
    QString SecField, BoardField, DateField, UserField, SideField, StatusField;
    QString BuyText, InfoText, SellText;
    int BoundaryRow = 0;
    QRect Bounds{0, 0, 300, 200};
    const TMDTableItem* MetaTable = nullptr;
    TTrdFields& Fields() { return *fields_; }
    const TTrdFields& Fields() const { return *fields_; }
    // Column names; true for descending.
    std::vector<std::pair<QString, bool>> SortFields;
    QStringList RelatedActions;
    QString DefaultAction;
    qint64 CacheVersion = 0;
    int CurrentRow = -1;
    int TopRow = -1;
    int CurrentColumn = -1;
    int UpdateLock = 0;
    std::function<void()> OnRefreshed, OnDefaultActionChanged, OnColumnsChanged;

    // Bits of the table options.
    static constexpr TTrdTableOptions TableOpt(TTrdTableOption o) { return TTrdTableOptions(1) << o; }

protected:
    // The current row's value of a result column (null when there is none).
    QVariant ColumnValue(const QString& column) const;
    int ColumnOf(const QString& column) const { return rows_.ColumnIndex(column); }
    // The user's identifier and firm, as the log-on gave them.
    static QString UserId();
    static QString UserFirmId();
    // A bound value for the query being built; returns its placeholder.
    QString Bind(const QVariant& value);
    // Bound values for an IN list: their placeholders joined by ","; "NULL" for none (matches nothing).
    QString BindList(const QStringList& values);
    int row_ = 0;  // current row, 1-based; 0 for none

private:
    struct TRead;
    QString FieldCondition(const TTrdField& field);
    bool PlanNewerRows(const QString& sql, TRead& read);
    bool PlanHeldSort(const QString& sql, TRead& read);
    // The order by numbers alone and the one integer key, as columns of the rows held; false when
    // the order can not be made outside the database the same way.
    bool NumericOrder(std::vector<std::pair<int, bool>>& order, int& key) const;
    // The newer rows of an incremental read merged into `rows` (the window's rows as the read
    // began); on the reader's thread. False when they do not merge.
    static bool MergeNewerRows(TRowSet& rows, const TRead& read);
    // The rows held put in the read's order; on the reader's thread.
    static void SortHeldRows(TRead& read);
    void StartRead(bool keepPosition, bool whole);
    void ShowFirstPage(const std::shared_ptr<TRead>& read);
    void FinishRead(const std::shared_ptr<TRead>& read);
    void TakeColumns();
    qint64 StampedVersion() const;
    // Following rows across reads.
    struct TMergeFollow {
        QString current, top;  // keys of the rows the marks go to
        int currentAt = -1, topAt = -1;
    };
    std::vector<int> KeyIndexes(const TRowSet& rows) const;
    static QString KeyText(const TRowSet& rows, const std::vector<int>& columns, int row);
    static int FindKey(const TRowSet& rows, const std::vector<int>& columns, const QString& key);
    int FollowRow(const TRowSet& old, int row, const TRowSet& fresh) const;
    void FollowRows(TRowSet& old, const TRowSet& fresh, bool complete);
    TMergeFollow PlanMergeFollow(const TRowSet& fresh, const TRowSet& changed, int keyColumn) const;
    void ApplyMergeFollow(const TMergeFollow& plan);
    void ReleaseHeldRows();
    QString TypedCondition(const TTrdField& field, QString column);
    // A price's value in the query: the column divided by its row's scale; empty for a column that
    // is not a scaled price.
    QString ScaledValue(const TTrdField& field, const QString& column) const;
    // The result column holding a price field's value (the price over its row's scale).
    QString ValueColumn(const TTrdField& field) const;
    void StopWatch();

    std::unique_ptr<TTrdFields> fields_;
    std::unique_ptr<TBaseParamSet> params_;
    TRowSet rows_;
    TReadTimes readTimes_;
    bool active_ = false;
    bool complete_ = false;
    bool needRows_ = false;
    std::shared_ptr<TRead> read_;
    bool readAgain_ = false;
    bool readAgainKeep_ = true;
    std::exception_ptr lastError_;
    // Points at the table while it lives (main thread): rows handed over later find it gone.
    std::shared_ptr<TTrdTable*> self_;
    int secColumn_ = -1, boardColumn_ = -1, dateColumn_ = -1;
    std::unique_ptr<QTimer> timer_;
    // The last whole rows, kept while a first page shown lacks the current or the top row.
    TRowSet heldRows_;
    int heldCurrent_ = -1, heldTop_ = -1;
    int refreshCount_ = 0;
    int incrementalCount_ = 0;
    std::vector<std::pair<QString, QVariant>> queryParams_;
    // What the rows held were read with, for reading only newer ones.
    QString lastSql_;
    std::vector<std::pair<QString, QVariant>> lastParams_;
    qint64 lastVersion_ = 0;  // the cache table's stamped version when the rows were read
    int clearsSeen_ = -1;
    qint64 sinceVersion_ = 0;  // BuildSQL reads only rows above this version
    // What a price column is divided by for its value in the query being built (the row's security
    // decimals); empty when the query has no securities to scale by.
    QString valueScale_;
};
