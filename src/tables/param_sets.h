#pragma once

// The parameter sets of the server transactions: one class per kind of entry,
// what it declares, what the confirmation lists and what goes to the server.

#include "tables/param_set.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class TDialogParams;

enum class TParamSetKind {
    None,
    SendMessage,
    ViewMessage,
    Withdraw,
    ChangePwd,
    TrdAccInfo,
    ChangeLanguage,
    Order,
    EditOrder,
    WdOrders,
    WdOrdersOwn,
    WdOrdersSecs,
    WdOrderByNumber,
    Quote,
    EditQuote,
    RepoQuote,
    WdQuote,
    WdQuoteOwn,
    WdQuoteByNumber,
    Negdeal,
    EditNegdeal,
    RepoNegdeal,
    WdNegdeal,
    WdNegdealOwn,
    WdNegdealsecs,
    WdNegdealByNumber,
    Report,
    WdReport,
    WdReportOwn,
    WdReportAll,
    TransDetails,
};

// The set of a kind, constructed but not initialised; null for None.
std::unique_ptr<TBaseParamSet> NewParamSet(TParamSetKind kind);
// The server transaction (or table) name of a kind; empty for None.
QString ParamSetTranName(TParamSetKind kind);

// ---- orders ----

class TOrderParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("ORDER"); }
    QString ExtraFieldDefs() const override;
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

// An order read back from the server to be entered again.
class TEditOrderParamSet : public TOrderParamSet {
public:
    QString ExtraFieldDefs() const override;
    void Init() override;
    // Takes the order's values from the server table ONEORDER by ORDERNO.
    void Prepare() override;
    bool PrepareRead(QString& table, QString& params) const override;
    void PrepareFrom(const QStringList& records) override;
};

class TWdOrdersParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("WD_ORDERS"); }
    QString ConfirmFields() const override;
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdOrdersOwnParamSet : public TWdOrdersParamSet {
public:
    QString ConfirmFields() const override { return QString(); }
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdOrdersSecsParamSet : public TWdOrdersParamSet {
public:
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdOrderByNumberParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("WD_ORDER_BY_NUMBER"); }
    QString ConfirmFields() const override { return QStringLiteral("ORDERNO"); }
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

// ---- quotes ----

class TQuoteParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("QUOTE"); }
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TEditQuoteParamSet : public TQuoteParamSet {
public:
    QString ExtraFieldDefs() const override;
};

class TRepoQuoteParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("EXT_REPO_QUOTE"); }
    QString ExtraFieldDefs() const override;
    QString ConfirmFields() const override;
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdQuoteParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("WD_QUOTE"); }
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdQuoteOwnParamSet : public TWdQuoteParamSet {
public:
    QString ConfirmFields() const override { return QString(); }
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdQuoteByNumberParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("WD_QUOTE_BY_NUMBER"); }
    QString ConfirmFields() const override { return QStringLiteral("QUOTENO"); }
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

// ---- negotiated deals ----

class TNegdealParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("NEGDEAL"); }
    QString ExtraFieldDefs() const override;
    // The amount instead of the price when the deal is entered by amount (ENTRYTYPE "V").
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TEditNegdealParamSet : public TNegdealParamSet {
public:
    void Prepare() override;
};

class TRepoNegdealParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("EXT_REPO_NEGDEAL"); }
    QString ExtraFieldDefs() const override;
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
    void Prepare() override;
};

class TWdNegdealParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("WD_NEGDEAL"); }
    QString ExtraFieldDefs() const override;
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdNegdealOwnParamSet : public TWdNegdealParamSet {
public:
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdNegdealsecsParamSet : public TWdNegdealParamSet {
public:
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdNegdealByNumberParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("WD_NEGDEAL_BY_NUMBER"); }
    QString ConfirmFields() const override;
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

// ---- reports ----

class TReportParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("REPORT"); }
    QString ExtraFieldDefs() const override;
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
    // One trade, matched by clearing; the unsettled trade of the report when none is given.
    void Prepare() override;
};

class TWdReportParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("WD_REPORT"); }
    QString ConfirmFields() const override;
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdReportOwnParamSet : public TWdReportParamSet {
public:
    void FillTransaction(TTransaction& transaction) const override;
};

class TWdReportAllParamSet : public TWdReportParamSet {
public:
    void FillTransaction(TTransaction& transaction) const override;
};

// ---- the others ----

class TWithdrawParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("ASSET_WITHDRAWAL"); }
    QString ExtraFieldDefs() const override;
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TSendMessageParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("MESSAGE_SEND"); }
    QString ExtraFieldDefs() const override;
    // The addressee: the user when one is given, else the firm.
    QString ConfirmFields() const override;
    void Init() override;
    void FillTransaction(TTransaction& transaction) const override;
};

// A received message shown in the viewer; never sent.
class TViewMessageParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("MESSAGE_SEND"); }
    QString ExtraFieldDefs() const override;
};

class TChangePwdParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("CHANGE_PASSWORD"); }
    QString ConfirmFields() const override;
    void FillTransaction(TTransaction& transaction) const override;
};

class TChangeLanguageParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("CHANGE_LANGUAGE"); }
    QString ConfirmFields() const override { return QStringLiteral("LANGUAGEID"); }
};

// The key of an account's positions; its fields are those of the server table.
class TTrdAccInfoParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("ACCOUNT_BALANCE"); }
    void Init() override;
};

// A row of the transaction log: the logged transaction's set and its parameters as one line.
class TTransDetailsParamSet : public TBaseParamSet {
public:
    QString TranName() const override { return QStringLiteral("TRANSLOG"); }
    void Init() override;

    // Makes the set of a server transaction name, initialised; null when no class serves it.
    static std::function<std::unique_ptr<TBaseParamSet>(const QString& tranName)> MakeParamSet;

    // The row's values (the set must be initialised).
    void SetRow(const QDateTime& sent, const QString& action, const QString& parameters, int status,
                const QString& reply);
    // The logged transaction's set, filled from the row's parameters; null when no class serves it.
    std::unique_ptr<TBaseParamSet> DetailsParamSet() const;
    // The parameter values in one line, each after a blank.
    QString DetailsText() const;
};

// The set that keeps the last values of a dialog kind, made, initialised and read from the
// stored values on first use. Only ORDER, NEGDEAL, EXT_REPO_NEGDEAL, QUOTE, EXT_REPO_QUOTE,
// ASSET_WITHDRAWAL and MESSAGE_SEND have one; any other name raises. The set lives until the
// collection is cleared (loading "params.json" clears it).
TBaseParamSet* DialogParamSet(TDialogParams& params, const QString& name);
