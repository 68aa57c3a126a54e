/*
 * Builds the firm quote form on the shared deal form. It adds a price row, a value line and a
 * withdraw box, and sends each edit to the quote model. ShowOwn copies the model back into the
 * controls. The showing_ checks make sure that copying does not flow back into the model.
 */
#include "shell/quote_dialog.h"

#include "core/format.h"
#include "core/translator.h"
#include "trading/quote_model.h"
#include "views/controls/number_edit.h"

#include <QCheckBox>
#include <QLabel>

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("dlgQuote"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The form is always built with a TQuoteModel in the constructor below, so this downcast of the
// base model matches it.
TQuoteModel& QuoteOf(TDealDlgModel& model) { return static_cast<TQuoteModel&>(model); }

}  // namespace

TdlgQuote::TdlgQuote(QWidget* parent, TDialogParams* registry)
    : TfrmDealBasic(std::make_unique<TQuoteModel>(registry), parent) {
    setObjectName(QStringLiteral("dlgQuote"));
    priceLabel_ = Label("lblPrice");
    price_ = Number("edPrice", 0);
    valueLine_ = Label("lblValue");
    withdraw_ = new QCheckBox(panel_);
    withdraw_->setObjectName(QStringLiteral("chkWithdraw"));
    // Finish runs between the price rows and the withdraw box, so the box comes after whatever
    // Finish lays out. The tab order is then set by hand so focus goes from the lots to the box.
    AddRow(priceLabel_, price_);
    AddWide(valueLine_);
    Finish();
    AddWide(withdraw_);
    setTabOrder(quantity_, withdraw_);
    TDealDlgModel* model = model_.get();
    connect(price_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (showing_) return;
        // When the model answers false, the form is redrawn from the model, so the edit shows what
        // the model kept rather than what was typed.
        if (!model->SetPrice(price_->IsNull() ? TOptInt() : TOptInt(price_->AsInt64()))) ShowModel();
    });
    connect(quantity_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (showing_) return;
        if (!model->SetQuantity(quantity_->IsNull() ? TOptInt() : TOptInt(quantity_->AsInt64()))) ShowModel();
    });
    connect(price_, &TRavoNumberEdit::EnterPressed, this, [this] { EnterDeal(); });
    connect(withdraw_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) QuoteOf(*model_).SetWithdrawFlag(on);
    });
}

void TdlgQuote::TranslateOwn() {
    setWindowTitle(Text("Caption", "Quote"));
    priceLabel_->setText(Text("Price", "&Price:"));
    withdraw_->setText(Text("WithdrawFlag", "&Withdraw when traded"));
}

QString TdlgQuote::OkText() const { return Text("Ok", "Enter quote"); }

void TdlgQuote::ShowOwn() {
    TQuoteModel& m = QuoteOf(*model_);
    // The price is cleared before its decimals change, so an old value is not reread at the new
    // scale.
    if (price_->Decimals() != m.Decimals()) {
        price_->SetNull();
        price_->SetDecimals(m.Decimals());
    }
    const int64_t step = m.MinStep();
    // The step is used as the edit's increment only when it fits an int32 and is positive. For
    // example, a step of 5 gives 5, while 0 or a negative step gives 1.
    price_->SetIncrement(step > 0 && step <= INT32_MAX ? static_cast<int32_t>(step) : 1);
    // The edit is rewritten only when it differs from the model, so a value already shown is left
    // as it is.
    if (!m.Price())
        price_->SetNull();
    else if (price_->IsNull() || price_->AsInt64() != *m.Price())
        price_->SetScaled(*m.Price());
    valueLine_->setText(
        m.Value() ? Format(Text("ValueLine", "Value: %s %s"), {OrderMath::Text(*m.Value(), 2), m.CurrencyId()})
                  : QString());
    withdraw_->setChecked(m.WithdrawFlag());
}

bool ExecuteQuoteDialog(QWidget* parent, TBaseParamSet* set, int mode) {
    TdlgQuote form(parent);
    return TfrmDealBasic::Run(form, parent, set, mode);
}
