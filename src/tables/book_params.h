#pragma once

// The parameter sets of the books: what a book shows, its title and the
// parameter text its server table is subscribed under.

#include "tables/param_set.h"

class TBoard;
class TSecurity;

// Declares the parameter fields of a server table and a GUID.
class TBookParams : public TBaseParamSet {
public:
    explicit TBookParams(QString serverTable) : serverTable_(std::move(serverTable)) {}
    void Init() override;
    const QString& ServerTable() const { return serverTable_; }

protected:
    // "SECCODE (currency) - board name", or "SECCODE - board name" for an unknown security.
    QString SecurityTitle() const;

private:
    QString serverTable_;
};

class TOrderbookParams : public TBookParams {
public:
    TOrderbookParams() : TBookParams(QStringLiteral("EXT_ORDERBOOK")) {}
    QString GetTitle() const override { return SecurityTitle(); }
    QString GetKeyText() const override;
};

class TQuotebookParams : public TBookParams {
public:
    TQuotebookParams() : TBookParams(QStringLiteral("QUOTEBOOK")) {}
    QString GetTitle() const override { return SecurityTitle(); }
    QString GetKeyText() const override;
};

class TNegdealbookParams : public TBookParams {
public:
    TNegdealbookParams() : TBookParams(QStringLiteral("NEGDEALBOOK")) {}
    QString GetTitle() const override { return SecurityTitle(); }
    QString GetKeyText() const override;
};

class TRepoQuotebookParams : public TBookParams {
public:
    TRepoQuotebookParams() : TBookParams(QStringLiteral("REPO_QUOTEBOOK")) {}
    // Raises "Empty Board ID parameter" without a board.
    QString GetTitle() const override;
    QString GetKeyText() const override;
};
