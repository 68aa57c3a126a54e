#pragma once

// A lookup over a server table read whole into a memory table: for lists the cache does not hold.

#include "data/lookup.h"

#include <memory>

class TMemField;
class TMemTable;

class TMemLookup : public TLookup {
public:
    TMemLookup();
    ~TMemLookup() override;

    QString ValueText(const QString& fieldName) const override;
    QVariant ValueVariant(const QString& fieldName) const override;
    bool IsNull(const QString& fieldName) const override;
    void MoveTo(int recNo) override;
    // Raises "no memory field NAME" for a field the table does not have. The first record whose
    // text holds the value (case counts) becomes current; with none, the current one stays.
    bool Locate(const QString& fieldName, const QString& value) override;
    // Reads the server table; on a failed read the table keeps what it had.
    void Open() override;
    void AfterAssign(const TLookupItem& item) override;
    // Sorts the rows read by the first column with a direction; nothing is read again.
    void Refresh() override;

    TMemTable* Table() const { return table_.get(); }
    // The rows as the type-ahead reads them, from the memory table's records (tests fill it themselves).
    void TakeRows();

private:
    // The table's field under the name, or null; the table's current record follows the lookup's.
    TMemField* Field(const QString& fieldName) const;
    std::unique_ptr<TMemTable> table_;
};
