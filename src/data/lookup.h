#pragma once

// Lookups: small pick lists read from the local cache, with the rules the lookup
// combo box completes typed text by.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

enum TLookupAlignment : int { laLeft = 0, laRight = 1, laCenter = 2 };
enum TSortDirection : uint8_t { sdNone = 0, sdAscending = 1, sdDescending = 2 };

// "left", "right", "center" in any case; anything else is left.
TLookupAlignment ParseAlignment(const QString& text);
QString AlignmentText(TLookupAlignment alignment);

class TColumnItem {
public:
    QString FieldName;
    QString Caption;
    QString Type;
    int32_t Width = 0;
    bool DefaultSort = false;
    uint8_t SortDirection = sdNone;
    QString Value;
    int32_t SelStart = 0;
    int32_t SelLength = 0;
    int32_t Alignment = laLeft;
    QString DisplayFormat;
    QString LatName;
    bool Visible = true;
    // False for a column of a known table that has no such field: it is never selected.
    bool Known = true;
};

using TColumnList = std::vector<TColumnItem>;

class TLookupItem {
public:
    TColumnList Columns;
    QString Code;
    QString Caption;
    QString TableName;
    QString TableParam;
    QString KeyColumn;
    QString CaptionColumn;
    QString FilterColumn;
};

// The row the combo box shows for typed text: the first whose caption starts with it
// (case ignored) or whose key equals it exactly; -1 for an empty text or no match.
int FirstMatchingRow(const QStringList& keys, const QStringList& captions, const QString& text);

// What the combo box shows of a lookup: put back when a choice is cancelled.
struct TLookupState {
    QString Key, Caption, Typed;
    int32_t SelStart = 0, SelLength = 0;
    int RecNo = 0;
};

class TLookup {
public:
    // Only the enumeration filter picks the shared "Enum" definition.
    static constexpr bool UsesEnumDefinition = false;

    virtual ~TLookup() = default;
    TLookup(const TLookup&) = delete;
    TLookup& operator=(const TLookup&) = delete;

    virtual int RecNo() const;
    virtual int RecordCount() const;
    virtual QString FieldText(int column) const;
    virtual QString ValueText(const QString& fieldName) const;
    virtual QVariant ValueVariant(const QString& fieldName) const;
    virtual int ValueInt(const QString& fieldName) const;
    virtual bool IsNull(const QString& fieldName) const;
    virtual void MoveTo(int recNo);
    virtual void SetParamText(int index, const QString& text);
    virtual void SetParam(const QString& name, const QString& text);
    virtual void SetParamInt(const QString& name, int value);
    virtual void ClearParam(const QString& name);
    virtual QString Caption() const { return caption_; }
    virtual void AfterAssignInit() {}
    virtual bool Locate(const QString& fieldName, const QString& value);
    virtual void Open() = 0;
    virtual void AfterAssign(const TLookupItem&) {}
    virtual void Refresh() { Open(); }

    void Assign(const TLookupItem& item);
    QString KeyValue() const { return Key() ? Key()->Value : QString(); }
    QString CaptionValue() const { return CaptionCol() ? CaptionCol()->Value : QString(); }
    const TColumnList& Columns() const { return columns_; }
    TColumnItem* Key() const { return keyIndex_ < 0 ? nullptr : const_cast<TColumnItem*>(&columns_[keyIndex_]); }
    TColumnItem* CaptionCol() const {
        return captionIndex_ < 0 ? nullptr : const_cast<TColumnItem*>(&columns_[captionIndex_]);
    }
    QString Code() const { return code_; }
    QString TableName() const { return tableName_; }
    QString TableParam() const { return tableParam_; }
    QString TypedText() const { return typedText_; }
    bool Strict = true;
    bool Sortable = true;
    bool ValueSetsApplied = false;

    // Type-ahead over the rows read: the row index or -1; key and caption values follow it.
    int LocateText(const QString& text);
    void UpdateSelection(const QString& text);
    // A key in the combo box, whose text is `text`; `character` is what a printable key types
    // in the current keyboard layout. True when the key was dealt with here.
    bool KeyPress(int key, const QString& text, QChar character = QChar());
    // none -> ascending -> descending -> ascending; other columns lose their direction.
    void ToggleSort(int column);
    // The record (1-based) chosen from the list: key and caption values from it, nothing
    // selected, the typed text is the caption.
    void Choose(int recNo);
    // The row (0-based) whose key equals the text exactly, or -1.
    int FindKey(const QString& key) const;
    TLookupState State() const;
    void SetState(const TLookupState& state);

protected:
    TLookup() = default;
    int ColumnIndex(const QString& fieldName) const;
    int FieldIndex(const QString& fieldName) const;

    TColumnList columns_;
    QString code_, caption_, tableName_, tableParam_;
    int keyIndex_ = -1;
    int captionIndex_ = -1;
    int recNo_ = 0;  // 1-based; 0 with no rows
    QString typedText_;

    // The rows read, by field names as the statement gave them (upper case).
    QStringList fieldNames_;
    std::vector<QVariantList> rows_;
    // Bound values: by name (upper case) and by position.
    std::vector<std::pair<QString, QVariant>> namedParams_;
    std::vector<std::pair<int, QVariant>> indexedParams_;
};
