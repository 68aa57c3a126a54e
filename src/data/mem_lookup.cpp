/*
 * Serves lookup values from a memory table that the lookup owns. AfterAssign has the metadata
 * declare the table's fields for the lookup's table name and applies each column's display format.
 * Open then fills the table from the server, and TakeRows copies the shown text of every record
 * into the rows the type-ahead reads. The lookup keeps its own 1-based current record in recNo_.
 * Field moves the table's cursor to that record before a value is read, so ValueText, ValueVariant
 * and IsNull read the lookup's record rather than wherever the table was left.
 */
#include "data/mem_lookup.h"

#include "core/exception.h"
#include "data/mem_table_reader.h"
#include "memtable/date_time_text.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"

TMemLookup::TMemLookup() : table_(std::make_unique<TMemTable>()) {}

TMemLookup::~TMemLookup() = default;

// The table is released while DefineMemTable runs and is taken back into table_ whether the
// definition succeeds or not. Display formats are set only after a successful definition.
void TMemLookup::AfterAssign(const TLookupItem&) {
    TMemTable* table = table_.release();
    if (!MetaData || !MetaData->DefineMemTable(tableName_, QString(), table)) {
        table_.reset(table);
        return;
    }
    table_.reset(table);
    for (const TColumnItem& c : columns_)
        if (TMemField* f = table_->FindField(c.FieldName)) f->SetDisplayFormat(c.DisplayFormat);
}

TMemField* TMemLookup::Field(const QString& fieldName) const {
    // Gives null before the fields are declared, or when recNo_ is outside 1..RecordCount, such as
    // recNo_ 0 after TakeRows on an empty table. The cursor moves only when the field exists, so a
    // const call still changes the table's current record.
    if (!table_->Fields()->Declared() || recNo_ < 1 || recNo_ > table_->RecordCount()) return nullptr;
    TMemField* field = table_->FindField(fieldName);
    if (field && table_->RecNo() != recNo_) table_->SetRecNo(recNo_);
    return field;
}

QString TMemLookup::ValueText(const QString& fieldName) const {
    const TMemField* f = Field(fieldName);
    if (!f || f->IsNull()) return QString();
    // A date-time with a display format is formatted from the value itself. An invalid date-time
    // then gives empty text, not the table's display text.
    if (f->DataType() == mftDateTime && !f->DisplayFormat().isEmpty()) {
        const QDateTime at = f->AsDateTime();
        return at.isValid() ? FormatDateTime(f->DisplayFormat(), at.date(), at.time()) : QString();
    }
    return f->DisplayText().trimmed();
}

QVariant TMemLookup::ValueVariant(const QString& fieldName) const {
    const TMemField* f = Field(fieldName);
    return f ? f->AsVariant() : QVariant();
}

bool TMemLookup::IsNull(const QString& fieldName) const {
    const TMemField* f = Field(fieldName);
    return !f || f->IsNull();
}

void TMemLookup::MoveTo(int recNo) {
    // A number outside 1..RecordCount is ignored and the current record stays.
    if (recNo >= 1 && recNo <= table_->RecordCount()) recNo_ = recNo;
}

bool TMemLookup::Locate(const QString& fieldName, const QString& value) {
    if (!table_->FindField(fieldName)) throw Exception(QStringLiteral("no memory field ") + fieldName);
    // Each record is tried by making it current, so recNo_ has to be put back when nothing
    // matches.
    const int previous = recNo_;
    for (int r = 1; r <= table_->RecordCount(); ++r) {
        recNo_ = r;
        // QString::contains is true for an empty value, so an empty value matches record 1.
        if (ValueText(fieldName).contains(value, Qt::CaseSensitive)) return true;
    }
    recNo_ = previous;
    return false;
}

void TMemLookup::TakeRows() {
    // The type-ahead reads the shown texts; ValueText and ValueVariant go to the table itself.
    fieldNames_.clear();
    rows_.clear();
    // Without declared fields there are no rows and no current record.
    if (!table_->Fields()->Declared()) {
        recNo_ = 0;
        return;
    }
    // Names are upper-cased, so the type-ahead's column names do not follow the table's case.
    for (int i = 0; i < table_->Fields()->Count(); ++i) fieldNames_ << table_->Fields()->Field(i)->Name().toUpper();
    const int count = table_->RecordCount();
    for (int r = 1; r <= count; ++r) {
        recNo_ = r;
        QVariantList row;
        for (const QString& name : std::as_const(fieldNames_)) row << ValueText(name);
        rows_.push_back(std::move(row));
    }
    // The scan left recNo_ on the last record. It is set back to the first record, or to 0 when
    // there are none.
    recNo_ = count > 0 ? 1 : 0;
}

void TMemLookup::Open() {
    // With undeclared fields the server is not asked, but the rows are still cleared.
    if (table_->Fields()->Declared()) MakeMemTable(tableName_, QString(), *table_);
    TakeRows();
}

void TMemLookup::Refresh() {
    if (!table_->Fields()->Declared() || table_->RecordCount() == 0) return;
    for (const TColumnItem& c : columns_) {
        if (c.SortDirection == sdNone) continue;
        // A sort column the table lacks ends the refresh before TakeRows, so the rows stay as they
        // were.
        if (!table_->FindField(c.FieldName)) return;
        TMemFieldIndex* index = table_->FieldIndex(c.FieldName, true);
        if (c.SortDirection == sdAscending)
            index->SortAscending();
        else
            index->SortDescending();
        // Only the first column with a direction sorts; later ones are ignored.
        break;
    }
    TakeRows();
}
