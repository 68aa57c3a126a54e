#pragma once

// The table windows that are not books: reference lists, the firm's orders,
// trades, deals and positions, messages and the transaction log.

#include "tables/param_set.h"
#include "tables/trd_table.h"

#include <memory>

class TTableStrConsts;

// Overrides shared by every plain table; each class below adds its own.
#define RAVO_PLAIN_TABLE_BASICS                  \
    QString GetServerTableName() const override; \
    QString GetCacheTableName() const override;  \
    int GetIconIndex() const override;           \
    void DeclareFields() override

class TBoardsTable : public TTrdTable {
public:
    TBoardsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
};

class TTradeTimeTable : public TTrdTable {
public:
    TTradeTimeTable();
    RAVO_PLAIN_TABLE_BASICS;
};

class TFirmsTable : public TTrdTable {
public:
    TFirmsTable();
    RAVO_PLAIN_TABLE_BASICS;
};

class TCurrencyTable : public TTrdTable {
public:
    TCurrencyTable();
    RAVO_PLAIN_TABLE_BASICS;
};

// SECUNIQ: one row per security, from the descriptions.
class TSecsTable : public TTrdTable {
public:
    TSecsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void Open() override;
};

class TIndexesTable : public TTrdTable {
public:
    TIndexesTable();
    RAVO_PLAIN_TABLE_BASICS;
};

class TTransfersTable : public TTrdTable {
public:
    TTransfersTable();
    RAVO_PLAIN_TABLE_BASICS;
    QString MapParamField(const QString& name) const override;
    void Open() override;
};

class TBcMessagesTable : public TTrdTable {
public:
    TBcMessagesTable();
    RAVO_PLAIN_TABLE_BASICS;
    bool IsBoldRecord() const override;
};

class TUsersTable : public TTrdTable {
public:
    TUsersTable();
    RAVO_PLAIN_TABLE_BASICS;
};

class TClientCodesTable : public TTrdTable {
public:
    TClientCodesTable();
    RAVO_PLAIN_TABLE_BASICS;
};

class TAllTradesTable : public TTrdTable {
public:
    TAllTradesTable();
    RAVO_PLAIN_TABLE_BASICS;
    QString MapParamField(const QString& name) const override;
};

class TSentReportsTable : public TTrdTable {
public:
    TSentReportsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    void Open() override;
};

class TReceivedReportsTable : public TTrdTable {
public:
    TReceivedReportsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void Open() override;
};

class TUsTradesTable : public TTrdTable {
public:
    TUsTradesTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
    void ConvertParamValue(const QString& name, QVariant& value) const override;
};

class TSentNegdealsTable : public TTrdTable {
public:
    TSentNegdealsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
    void Open() override;
};

class TReceivedNegdealsTable : public TTrdTable {
public:
    TReceivedNegdealsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
    void Open() override;
};

class TPositionsTable : public TTrdTable {
public:
    TPositionsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void Open() override;
};

class TSecPosTable : public TTrdTable {
public:
    TSecPosTable();
    RAVO_PLAIN_TABLE_BASICS;
    void Open() override;
};

// The filter of an account-positions window: account, firm and security.
class TSecAccountPosParams : public TBaseParamSet {
public:
    void Init() override;
    // "ACCOUNT - SECCODE", either part alone when the other is empty.
    QString GetTitle() const override;
    // The subscription text of ACCOUNT_BALANCE: the three values, each padded to 12.
    QString GetKeyText() const override;
};

class TSecAccountPosTable : public TTrdTable {
public:
    TSecAccountPosTable();
    ~TSecAccountPosTable() override;
    RAVO_PLAIN_TABLE_BASICS;
    void Open() override;

private:
    QString cacheTable_;
    std::unique_ptr<TTableStrConsts> consts_;  // only while opening
};

class TQuotesTable : public TTrdTable {
public:
    TQuotesTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
};

class TOrdersTable : public TTrdTable {
public:
    TOrdersTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
};

class TTradesTable : public TTrdTable {
public:
    TTradesTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
};

class TTrdAccTable : public TTrdTable {
public:
    TTrdAccTable();
    RAVO_PLAIN_TABLE_BASICS;
    QString MapParamField(const QString& name) const override;
};

// SECS: the securities by board with their market figures.
class TSecuritiesTable : public TTrdTable {
public:
    TSecuritiesTable();
    RAVO_PLAIN_TABLE_BASICS;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
};

class TTransLogTable : public TTrdTable {
public:
    TTransLogTable();
    ~TTransLogTable() override;
    RAVO_PLAIN_TABLE_BASICS;
    QString GetText(const TTrdField* field) const override;
    QChar GetChar(const QString& column) const override;
    bool IsAlertRecord() const override;
    // Opened, it is one of the log's viewers (translog_viewers.h) until it goes.
    void Open() override;

private:
    bool viewing_ = false;
};

class TBridgeClientsTable : public TTrdTable {
public:
    TBridgeClientsTable();
    RAVO_PLAIN_TABLE_BASICS;
    void Open() override;
};

#undef RAVO_PLAIN_TABLE_BASICS

// The parameter set of a plain kind (only SECACCOUNTPOS has one), not yet initialised; null otherwise.
std::unique_ptr<TBaseParamSet> NewPlainTableParamSet(int kind);

// Shared pieces of the column declarations and context tags.
namespace PlainTables {
// SECBOARD showing the board's name (its Latin name in English), its code selected as BOARDID.
TTrdField* AddBoardColumn(TTrdFields& fields, int width);
// VALUE_ACCINT and PRICE_ACCINT.
void AddAccruedPair(TTrdFields& fields);
// A value filter picking from the named lookup list.
TTrdField* LookupFilter(TTrdField* field, const QString& lookupName);
TTrdField* NoFilter(TTrdField* field);
TTrdField* Hidden(TTrdField* field);
TTrdField* CaptionAndHint(TTrdField* field, const QString& text);
// The cache table of a server table's subscription; empty when the cache has none.
QString SnapshotTable(const QString& serverName, const QString& params);
// Whether the current row's board is known and has the order method.
bool RowBoardHas(const TTrdTable& table, int method);
// Whether the current row names a board that the classifier knows.
bool RowBoardKnown(const TTrdTable& table);
}  // namespace PlainTables
