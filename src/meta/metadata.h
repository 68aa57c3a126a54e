#pragma once

// The server's description of its tables, transactions and types, kept in
// "MetaData-<language>.json" and downloaded once per metadata version.

#include "core/persisted.h"
#include "meta/metadata_classes.h"
#include "meta/transaction.h"

#include <QSet>

#include <memory>
#include <vector>

class TMemTable;

// The cache's statements for a server table, and for the table of an enum type; the two
// kinds share one numbering.
enum TSqlKind : int {
    skCreateTable = 0,
    skPrimaryKey = 1,
    skComment = 2,
    skUpsert = 6,
    skInsert = 7,
    skDelete = 8,
    skSelect = 9
};
enum TEnumSqlKind : int { skEnumCreateTable = 3, skEnumPrimaryKey = 4, skEnumComment = 5, skEnumUpsert = 7 };

// The columns a cache table keeps of a server table, as SQL writes them.
using TMDBaseFilter = QSet<QString>;

class TBasicMetaData : public TPersistedObject {
public:
    TBasicMetaData();
    ~TBasicMetaData() override;

    void InitFileNames() override;
    bool Load() override;
    bool Save() override { return false; }  // the file is the server's text, written on download

    TMDTables& Tables() { return tables_; }
    TMDTransactions& Transactions() { return transactions_; }
    TMDTypes& Types() { return types_; }
    QString Version() const { return version_; }

    TMDTableItem* FindTable(const QString& name) const { return tables_.Find(name); }
    TMDTransactionItem* FindTransaction(const QString& name) const { return transactions_.Find(name); }
    TMDTypeItem* FindType(const QString& name) const { return types_.Find(name); }
    static TMDFieldItem* FindField(const TMDFields& fields, const QString& name) { return fields.Find(name); }
    TMDParamItem* FindConst(const QString& typeName, const QString& value) const;
    QString GetConstCaption(const QString& typeName, const QString& value) const;
    void RemoveConst(const QString& typeName, const QString& value);
    // Declares the memory table's fields from a server table (creating the table when none is
    // given), then the extra definition lines; false when there is no such table.
    bool DefineMemTable(const QString& tableName, const QString& extraFieldDefs, TMemTable*& table);
    // A new transaction with its default values (null when there is none); the caller frees it.
    std::unique_ptr<TTransaction> CreateTransaction(const QString& name);

    // The column filter of a (table, params) pair, or null when every field is kept.
    static const TMDBaseFilter* ColumnFilter(const QString& tableName, const QString& params);
    // The cache's statements for a server table kept in the SQL table `alias`; "" when the
    // statement does not apply or on an error (logged).
    QString MakeSQL(TSqlKind kind, const QString& tableName, const QString& params, const QString& alias) const;
    QString MakeEnumSQL(TEnumSqlKind kind, const QString& enumName) const;
    // The same, raising instead of logging: names that fail the SQL name check are refused.
    QString BuildSQL(TSqlKind kind, const QString& tableName, const QString& params, const QString& alias) const;
    QString BuildEnumSQL(TEnumSqlKind kind, const QString& enumName) const;
    // The fields of a table that its cache table keeps, in field order.
    std::vector<const TMDFieldItem*> CachedFields(const TMDTableItem& table, const QString& params) const;

    // The language code ("EN", "RU", "UA") of the server's texts this session: the interface
    // language of the log-on. The cache's enumeration rows are in it until the next log-on, however
    // the interface language changes meanwhile.
    QString TextsLanguageCode() const;

    // Constants the terminal does not offer (quote basis "A"; security types 8, A, B, C, M).
    void RemoveObsoleteConsts();
    // Parses the metadata text (raises the format error naming the file).
    void LoadText(const QByteArray& text, const QString& fileName);

protected:
    bool quietLoad_ = false;  // a failure is only logged (a retry follows)
    // The interface language while loading: 0 English, 1 Russian, 2 Ukrainian.
    virtual int LanguageIndex() const;

private:
    void ReadFields(const TJson& array, TMDFields& fields);
    QString textsCode_;
    void AppendCommonFields(TMDTableItem& table);
    void AddOwnTables();
    void AdjustUkrainian();

    TMDTables tables_;
    TMDTransactions transactions_;
    TMDTypes types_;
    QString version_;
};

class TMetaData : public TBasicMetaData {
public:
    TMetaData();
    // Uses the file when its version matches the log-on's, else downloads it; then loads.
    bool Init() override;

    // True when the file's first 32 bytes carry this version.
    static bool CheckMetaVersion(const QString& fileName, const QString& version);
    QString StatusText;

private:
    bool Download();
};

extern TMetaData* MetaData;
