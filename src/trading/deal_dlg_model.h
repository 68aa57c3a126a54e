#pragma once

// What the quote and deal dialogs share beyond the order arithmetic: the side, the security's
// settlement codes (and repo terms), the counterparty, the references, the set the dialog was
// opened with, and the road of the entry into the dialogs' last values and to the server.

#include "trading/order_model.h"

#include <QDate>

#include <memory>

class TSecSettleCodeLookup;
enum class TParamSetKind;

class TDealDlgModel : public TBaseOrderDlgModel {
public:
    enum TSide : uint8_t { sdNoSide = 0, sdBuy = 1, sdSell = 2 };

    explicit TDealDlgModel(TDialogParams* registry);
    ~TDealDlgModel() override;

    void InitLookups() override;

    uint8_t Side() const { return side_; }
    void SetSide(uint8_t side);
    bool CanBuy() const;
    bool CanSell() const;

    TSecSettleCodeLookup& SettleCodes() const { return *settleCodes_; }
    QString SettleCode() const override;
    void SetSettleCode(const QString& code);
    QDate SettleDate() const;
    // The settlement codes read again; false (after telling the user) when none remain.
    bool QuerySettleCodes();

    // The counterparty; empty for models without one.
    TDBLookup* Firms() const { return firms_.get(); }
    QString CpFirm() const { return cpFirm_; }
    void SetCpFirm(const QString& code);

    QString Reference() const { return reference_; }
    void SetReference(const QString& text);
    QString MatchRef() const { return matchRef_; }
    void SetMatchRef(const QString& text);

    // The dialogs' last values of the model's transaction ("QUOTE" ...).
    virtual QString TranName() const = 0;
    // The set a loaded one is copied into: it holds every field the model reads.
    virtual TParamSetKind SourceKind() const = 0;
    virtual bool HasCounterparty() const { return false; }

    void LoadFromParamSet(const TBaseParamSet& set);
    virtual void StoreToParamSet(TBaseParamSet& set) const = 0;
    virtual bool CanExecute() const = 0;
    // Validation, then the registry's set sent; 0 done, 1 failed or declined.
    virtual int Execute();
    void StoreToPacket();
    // The withdrawn entry sent again as it was.
    int Restore();
    bool CanRepeatLast() const;
    // The registry's set loaded; raises when there is none.
    void RepeatLast();
    // An empty price passes; a price off the minimum step asks the user.
    bool Validate() const;

    const TBaseParamSet* SourceSet() const { return source_.get(); }

protected:
    // The model's own values from the copy of the opening set; look-ups are set already.
    virtual void Load(const TBaseParamSet& set) = 0;
    // After the settlement code changed.
    virtual void SettleCodeChanged() {}
    void AfterSelection() override;
    TBaseParamSet* RegistrySet() const;
    TDialogParams* Registry() const;
    // A text field, written as a character field takes it.
    static void PutText(TBaseParamSet& set, const char* name, const QString& value);
    // PRICE (with its decimals) and QUANTITY, or empty.
    void PutPriceAndQuantity(TBaseParamSet& set) const;
    // DEALNO of the opening set, except for a new entry.
    void PutDealNo(TBaseParamSet& set) const;
    void RebuildFirms();

    TDialogParams* registry_;
    // False where the registry's set keeps its own mode (a quote is confirmed as entered).
    bool setsDialogMode_ = true;
    uint8_t side_ = sdBuy;
    std::unique_ptr<TSecSettleCodeLookup> settleCodes_;
    std::unique_ptr<TDBLookup> firms_;
    QString cpFirm_, reference_, matchRef_;
    std::unique_ptr<TBaseParamSet> source_;
};

// A whole number from a set's value of any numeric type, halves to even; empty for an empty field.
TOptInt RoundedField(const TBaseParamSet& set, const QString& name);
// A set's value of any numeric type; 0 for an empty or missing field.
double FieldNumber(const TBaseParamSet& set, const QString& name);
// Written as the field's type takes it; nothing for a missing field.
void PutNumber(TBaseParamSet& set, const QString& name, double value);
