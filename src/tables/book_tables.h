#pragma once

// The books: the two-sided ladder of one security on one board (order, quote and
// negotiated-deal books) or of one board's repo quotes. Sells come first, each
// side by falling price, with a line between the sides.

#include "data/table_list.h"
#include "tables/trd_table.h"

class TBoard;
class TCacheTableItem;
class TSecurity;

class TBookTable : public TTrdTable {
public:
    QString GetCacheTableName() const override;
    int GetIconIndex() const override { return 141; }
    void Open() override;
    void BeforeRefresh() override;
    void AfterRefresh() override;
    QVariant GetDefaultParamValue(const QString& name, uint32_t actionMask) const override;

    bool Descending = true;
    bool HasOwn = false;
    const TSecurity* Security() const { return security_; }
    const TBoard* Board() const { return board_; }

protected:
    // The book's own texts, read when it is made.
    virtual QString BookCaption() const = 0;
    virtual QString InitErrorName() const = 0;
    virtual bool RepoBook() const { return false; }
    // The three hidden side columns of the security books.
    void DeclareSideColumns();
    // The value a side-dependent column name gets on the current row.
    QString SideName(const QString& name) const;
    bool RowOfUsersFirm() const;

public:
    // "(B) %s" and "(S) %s": the side formats of column captions.
    static QString BuyFormat();
    static QString SellFormat();

protected:
    TTableItemPtr subscription_;
    const TCacheTableItem* cacheItem_ = nullptr;
    const TSecurity* security_ = nullptr;
    const TBoard* board_ = nullptr;
    QString cacheAlias_;
};

class TOrderbookTable : public TBookTable {
public:
    TOrderbookTable();
    QString GetServerTableName() const override { return QStringLiteral("EXT_ORDERBOOK"); }
    // A level is its side and price (its rows are written anew on every change).
    QStringList KeyColumns() const override { return {QStringLiteral("BS"), QStringLiteral("PRICE")}; }
    bool IsOwnRecord() const override;
    void DeclareFields() override;
    void Open() override;
    void AfterRefresh() override;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
    void AddRowParams(const QString& action, TActionParams& params) const override;
    TRowAction DescribeRowAction(const QString& action) const override;

protected:
    QString BookCaption() const override;
    QString InitErrorName() const override { return QStringLiteral("OrderbookTable.Init error"); }
};

class TQuotebookTable : public TBookTable {
public:
    TQuotebookTable();
    QString GetServerTableName() const override { return QStringLiteral("QUOTEBOOK"); }
    void DeclareFields() override;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
    void ConvertParamValue(const QString& name, QVariant& value) const override;

protected:
    QString BookCaption() const override;
    QString InitErrorName() const override { return QStringLiteral("QuotebookTable.Init error"); }
};

class TNegdealbookTable : public TBookTable {
public:
    TNegdealbookTable();
    QString GetServerTableName() const override { return QStringLiteral("NEGDEALBOOK"); }
    void DeclareFields() override;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;

protected:
    QString BookCaption() const override;
    QString InitErrorName() const override { return QStringLiteral("NegdealbookTable.Init error"); }
};

class TRepoQuotebookTable : public TBookTable {
public:
    TRepoQuotebookTable();
    QString GetServerTableName() const override { return QStringLiteral("REPO_QUOTEBOOK"); }
    void DeclareFields() override;
    void FillContext(QStringList& tags) override;
    QString MapParamField(const QString& name) const override;
    void ConvertParamValue(const QString& name, QVariant& value) const override;

protected:
    QString BookCaption() const override;
    QString InitErrorName() const override { return QStringLiteral("RepoQuotebookTable.Init error"); }
    bool RepoBook() const override { return true; }
};
