#pragma once

// The program's own small record store: fields declared at run time by name and
// type, fixed-size record buffers, a current record, typed access by field name,
// display texts, a key index per field for lookups and an in-place sort.
// Not thread-safe: memory tables live in the main thread.

#include "core/collection.h"
#include "core/dobject.h"

#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Field type numbers. Their names (MemFieldTypeName) are those of the declaration lines.
enum TMemFieldType : int {
    mftNone = 0,  // no memory-table type: the field only displays empty text
    mftByte = 1,
    mftWord = 2,
    mftCardinal = 3,
    mftShortInt = 4,
    mftSmallInt = 5,
    mftInteger = 6,
    mftInt64 = 7,
    mftSingle = 8,
    mftDouble = 9,
    mftDateTime = 10,
    mftChar = 11,
    mftString = 12,
    mftText = 13,
    mftBoolean = 14,
};

// "BYTE" ... "BOOLEAN"; empty for a number outside 1..14.
QString MemFieldTypeName(int type);
// The type number of a name (trimmed, any case); mftNone when it names no type.
int MemFieldTypeByName(const QString& name);
// Bytes of a field in the record buffer: STRING the length plus one, TEXT 1, unknown 0.
int MemFieldTypeSize(int type, int length);

class TMemTable;
class TMemFields;
class TMemFieldIndex;

// One record: the values of the declared fields, their NULL flags and the TEXT values.
class TMemRecord {
public:
    TMemRecord(int dataSize, int fieldCount, int textCount);
    TMemRecord(const TMemRecord&) = delete;
    TMemRecord& operator=(const TMemRecord&) = delete;

private:
    friend class TBaseMemField;
    friend class TMemFields;
    void Grow(int dataSize, int fieldCount, int textCount);

    std::vector<uint8_t> data_;
    std::vector<uint8_t> nulls_;
    std::vector<std::optional<QString>> texts_;  // one per TEXT field; absent = NULL
};

// A field's description and its typed access to one record.
class TBaseMemField : public TDCollectionItem {
public:
    TBaseMemField() = default;

    QString Name() const override { return name_; }
    const QString& DisplayLabel() const { return displayLabel_; }
    void SetDisplayLabel(const QString& value) { displayLabel_ = value; }
    int DataType() const { return type_; }
    int Size() const { return size_; }
    int Offset() const { return offset_; }
    // The declared length of a STRING field (characters); 0 for the other types.
    int Length() const { return length_; }
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& value) { displayFormat_ = value; }

    virtual bool IsNull() const;
    virtual void SetNull(bool value);

    // Each reader and writer requires declared fields, a current record and the
    // field's own type; writers clear the NULL state.
    quint8 AsByte() const;
    void SetAsByte(quint8 value);
    quint16 AsWord() const;
    void SetAsWord(quint16 value);
    quint32 AsCardinal() const;
    void SetAsCardinal(quint32 value);
    qint8 AsShortInt() const;
    void SetAsShortInt(qint8 value);
    qint16 AsSmallInt() const;
    void SetAsSmallInt(qint16 value);
    qint32 AsInteger() const;
    void SetAsInteger(qint32 value);
    qint64 AsInt64() const;
    void SetAsInt64(qint64 value);
    float AsSingle() const;
    void SetAsSingle(float value);
    double AsDouble() const;
    void SetAsDouble(double value);
    // A null date-time stands for the day count 0.
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& value);
    QChar AsChar() const;
    void SetAsChar(QChar value);
    QString AsString() const;
    // Accepts STRING (cut to the declared length) and TEXT fields.
    void SetAsString(const QString& value);
    // Lines joined by CR LF, without trailing line breaks.
    QString AsText() const;
    void SetAsText(const QString& value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);

    QString DisplayText() const;
    QVariant AsVariant() const;
    // Writes a value converted to the field's type; a null variant makes the field NULL.
    // Dates and times stand for date-times (a time on the day count 0); texts are trimmed.
    void SetAsVariant(const QVariant& value);

    // Copies name, type, size, offset and display format.
    void Assign(const TBaseMemField& source);

protected:
    virtual TMemRecord* CurrentRecord() const = 0;
    virtual TMemFields* OwnerFields() const = 0;

private:
    friend class TMemFields;
    friend class TMemFieldIndex;

    TMemRecord& Access(int type, int otherType = -1) const;
    bool IsNullIn(const TMemRecord& rec) const;
    qint64 IntegerIn(const TMemRecord& rec) const;
    double FloatIn(const TMemRecord& rec) const;
    QString StringIn(const TMemRecord& rec) const;
    QChar CharIn(const TMemRecord& rec) const;
    QString DisplayTextIn(const TMemRecord& rec) const;
    QString FormatText(const QString& text) const;
    QString KeyTextIn(const TMemRecord& rec) const;
    int CompareIn(const TMemRecord& a, const TMemRecord& b) const;
    void WriteString(TMemRecord& rec, const QString& value) const;
    template <class T>
    T Read(const TMemRecord& rec) const;
    template <class T>
    void Write(TMemRecord& rec, T value) const;

    QString name_;
    QString displayLabel_;
    QString displayFormat_;
    int type_ = mftNone;
    int size_ = 0;
    int offset_ = 0;
    int length_ = 0;
    // Where the value lies in a record: text is kept in 16-bit characters, so the
    // buffer position differs from the declared offset.
    int dataOffset_ = 0;
    int dataSize_ = 0;
    int fieldNo_ = 0;    // the NULL flag's position
    int textSlot_ = -1;  // the TEXT value's position
};

// A declared field of a table; reads and writes the table's current record.
class TMemField : public TBaseMemField {
public:
    TMemField();
    ~TMemField() override;
    // The field's key index, created on first use.
    TMemFieldIndex* KeyIndex();
    TMemFieldIndex* FindKeyIndex() const { return index_.get(); }

protected:
    TMemRecord* CurrentRecord() const override;
    TMemFields* OwnerFields() const override;

private:
    std::unique_ptr<TMemFieldIndex> index_;
};

// A copy of a field's description that reads the record its index points at.
class TMemIndexField : public TBaseMemField {
public:
    explicit TMemIndexField(TMemFieldIndex* index) : index_(index) {}

protected:
    TMemRecord* CurrentRecord() const override;
    TMemFields* OwnerFields() const override;

private:
    TMemFieldIndex* index_;
};

// The fields of a table, in declaration order.
class TMemFields : public TDTypedCollection<TMemField> {
public:
    enum TDeclareState : uint8_t { dsNotDeclared = 0, dsDeclaring = 1, dsDeclared = 2 };

    explicit TMemFields(TMemTable* table) : table_(table) {}
    TMemTable* Table() const { return table_; }
    TDeclareState State() const { return state_; }
    bool Declared() const { return state_ == dsDeclared; }

    // Removes the table's records, its fields and their indexes.
    void BeginDeclare();
    // Name trimmed and upper-cased; length counts only for STRING.
    TMemField* AddField(const QString& name, int type, int length = 0);
    // One line "NAME TYPE" or "NAME STRING(n)", in any case.
    TMemField* AddFieldDecl(const QString& line);
    // Each line of a text of declaration lines (CR LF, CR or LF between them).
    void AddFieldDecls(const QString& lines);
    // Lays the fields out in declaration order.
    void EndDeclare();

    // The field or null; the name is trimmed and its case ignored.
    TMemField* FindField(const QString& name) const;
    TMemField* Field(int index) const { return At(index); }
    // Bytes of a record as the field sizes add up, after the declaration.
    int RecordSize() const { return recordSize_; }

    void Remove(TDCollectionItem* item) override;

private:
    friend class TMemTable;
    std::unique_ptr<TMemRecord> NewRecord() const;

    TMemTable* table_;
    TDeclareState state_ = dsNotDeclared;
    QHash<QString, TDCollectionItem*> byName_;  // key: upper-case name
    int recordSize_ = 0;
    int dataSize_ = 0;
    int declaredCount_ = 0;
    int textCount_ = 0;
};

// A key index of one field: the records under their key texts, sorted ignoring case.
class TMemFieldIndex {
public:
    TMemFieldIndex(TMemTable* table, const TBaseMemField& field);
    TMemFieldIndex(const TMemFieldIndex&) = delete;
    TMemFieldIndex& operator=(const TMemFieldIndex&) = delete;

    TMemTable* Table() const { return table_; }
    // Reads the index's record.
    TMemIndexField* Field() { return &field_; }
    TMemRecord* Record() const { return record_; }
    // The number (1-based) of the index's record in the table; 0 for none.
    int RecNo() const;
    int KeyCount() const { return static_cast<int>(keys_.size()); }

    // Lists every record whose field is not NULL under its key text.
    void Rebuild();
    // Looks the value's key text up; the found record (or none) becomes the index's
    // record. A NULL value, one that does not convert to the field's type and one with
    // an empty key text are not found and leave the index's record as it was.
    bool Locate(const QVariant& value);
    // Reorder the table's records by the field's value; the key list stays as it is.
    void SortAscending() { Sort(1); }
    void SortDescending() { Sort(-1); }

    // The key text of a value of the field's type (empty when it does not convert).
    QString KeyText(const QVariant& value) const;

private:
    friend class TMemTable;
    struct TKey {
        QString text;
        TMemRecord* record;
    };
    void Forget(const TMemRecord* record);
    void ClearKeys();
    void Sort(int direction);
    void QuickSort(int lo, int hi, int direction);

    TMemTable* table_;
    const TBaseMemField* source_;  // the indexed field, which owns the index
    TMemIndexField field_;
    std::vector<TKey> keys_;
    TMemRecord* record_ = nullptr;
};

class TMemTable : public TDObject {
public:
    TMemTable();
    ~TMemTable() override;

    TMemFields* Fields() const { return fields_.get(); }
    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& value) { tableName_ = value.trimmed().toUpper(); }

    int RecordCount() const { return static_cast<int>(records_.size()); }
    bool Empty() const { return empty_; }
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }

    // Each of these requires declared fields.
    int Append();
    int RecNo() const;
    void SetRecNo(int recNo);
    void First();
    void Next();
    void Delete();
    void SwapRecords(int i, int j);
    TMemField* FieldByName(const QString& name) const;
    TMemFieldIndex* FieldIndex(const QString& name, bool rebuild);

    TMemField* FindField(const QString& name) const { return fields_->FindField(name); }
    // Removes every record; the fields stay.
    void Clear();
    TMemRecord* CurrentRecord() const;
    // The record at a 0-based position, or null.
    TMemRecord* Record(int position) const;
    int IndexOfRecord(const TMemRecord* record) const;

    // By name: on a table without records they return the default and change nothing.
    QString DisplayText(const QString& name) const;
    double AsDouble(const QString& name) const;
    void SetAsDouble(const QString& name, double value);
    qint32 AsInteger(const QString& name) const;
    void SetAsInteger(const QString& name, qint32 value);
    qint64 AsInt64(const QString& name) const;
    void SetAsInt64(const QString& name, qint64 value);
    QDateTime AsDateTime(const QString& name) const;
    void SetAsDateTime(const QString& name, const QDateTime& value);
    QChar AsChar(const QString& name) const;
    void SetAsChar(const QString& name, QChar value);
    bool AsBoolean(const QString& name) const;
    void SetAsBoolean(const QString& name, bool value);
    void SetAsString(const QString& name, const QString& value);
    bool IsNull(const QString& name) const;
    void SetNull(const QString& name, bool value);

private:
    friend class TMemFields;
    void RequireDeclared() const;
    // Declared and holding records: the by-name accessors act only then.
    bool HasRecords() const;
    void UpdateState(bool eof = false);

    std::unique_ptr<TMemFields> fields_;
    std::vector<std::unique_ptr<TMemRecord>> records_;
    int current_ = -1;
    bool empty_ = true;
    bool bof_ = true;
    bool eof_ = true;
    QString tableName_;
};
