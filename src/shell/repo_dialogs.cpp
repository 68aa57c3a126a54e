/*
 * Adds the repo rows to the deal form and builds two forms on them. Both forms route their edits
 * into a repo model: TdlgRepoQuote keeps the quote's repo value and hides the start discount.
 * TdlgRepoNegdeal adds lower and upper discounts and references, and keeps the repo order value.
 * Each subclass supplies SetAmount and ShowOwn, and ShowRepo receives the amount that subclass's
 * model holds.
 */
#include "shell/repo_dialogs.h"

#include "core/format.h"
#include "core/translator.h"
#include "data/mem_lookup.h"
#include "shell/repo2params_dialog.h"
#include "trading/repo_models.h"
#include "trading/settle_code_lookup.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"

#include <QLabel>
#include <QPushButton>

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("dlgRepo"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// An empty edit becomes an empty TOptInt, and any other edit becomes its int64 value.
TOptInt ValueOf(const TRavoNumberEdit* edit) { return edit->IsNull() ? TOptInt() : TOptInt(edit->AsInt64()); }

// An empty value clears the edit. A set value is written only when the edit is empty or holds a
// different number.
void Show(TRavoNumberEdit* edit, TOptInt value) {
    if (!value)
        edit->SetNull();
    else if (edit->IsNull() || edit->AsInt64() != *value)
        edit->SetScaled(*value);
}

}  // namespace

// ---- TfrmRepoBasic ----

TRepoDlgModel& TfrmRepoBasic::Repo() const { return static_cast<TRepoDlgModel&>(*model_); }

void TfrmRepoBasic::AddRepoRows() {
    termLabel_ = Label("lblRepoTerm");
    rateLabel_ = Label("lblRepoRate");
    amountLabel_ = Label("lblRepoValue");
    discountLabel_ = Label("lblStartDiscount");
    term_ = Combo("cbRepoTerm");
    rate_ = Number("edRepoRate", 4);
    amount_ = Number("edRepoValue", 2);
    discount_ = Number("edStartDiscount", 4);
    AddRow(termLabel_, term_);
    AddRow(rateLabel_, rate_);
    AddRow(amountLabel_, amount_);
    AddRow(discountLabel_, discount_);
    params_ = Button("btnRepo2Params");
    AddWide(params_);
    // The lambdas keep a raw pointer to the model, which the form itself owns through model_.
    TRepoDlgModel* model = &Repo();
    connect(params_, &QPushButton::clicked, this, [this, model] { ShowRepo2Params(this, *model); });
    connect(term_, &TRavoLookupCombo::LookupChanged, this, [this, model] {
        // Nothing happens while the form is being filled or while the combo has no lookup. Blank
        // combo text sets the term to -1, and otherwise the lookup's key is taken as an int.
        if (showing_ || !term_->Lookup()) return;
        model->SetRepoTerm(term_->text().trimmed().isEmpty() ? -1 : term_->Lookup()->KeyValue().toInt());
    });
    connect(rate_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_) model->SetRepoRate(ValueOf(rate_));
    });
    connect(amount_, &TRavoNumberEdit::ChangeValue, this, [this] {
        // The amount goes through the virtual SetAmount, so each form stores it in its own model
        // field.
        if (!showing_) SetAmount(ValueOf(amount_));
    });
    connect(discount_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_) model->SetStartDiscount(ValueOf(discount_));
    });
    connect(quantity_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_) model->SetQuantity(ValueOf(quantity_));
    });
    for (TRavoNumberEdit* e : {rate_, amount_, discount_})
        connect(e, &TRavoNumberEdit::EnterPressed, this, [this] { EnterDeal(); });
    connect(term_, &TRavoLookupCombo::EnterPressed, this, [this] { EnterDeal(); });
}

void TfrmRepoBasic::TranslateRepo() {
    // TranslateRepo and ShowRepo do nothing until AddRepoRows has created the rows, since
    // discount_ is set there.
    if (!discount_) return;
    termLabel_->setText(Text("RepoTerm", "Ter&m, days:"));
    rateLabel_->setText(Text("RepoRate", "&Rate, %:"));
    amountLabel_->setText(Text("RepoValue", "Am&ount:"));
    discountLabel_->setText(Text("StartDiscount", "Start &discount:"));
    params_->setText(Text("Repo2Params", "Calculate REPO order parame&ters..."));
}

void TfrmRepoBasic::ShowRepo(TOptInt amount) {
    if (!discount_) return;
    TRepoDlgModel& m = Repo();
    // The term lookup is replaced only when the settle codes offer a different one. A term of -1
    // shows as an empty combo.
    if (term_->Lookup() != m.SettleCodes().Terms()) term_->SetLookup(m.SettleCodes().Terms());
    term_->SetKeyValue(m.RepoTerm() >= 0 ? QString::number(m.RepoTerm()) : QString());
    Show(rate_, m.RepoRate());
    Show(amount_, amount);
    Show(discount_, m.StartDiscount());
    // The parameters button works only when board, security code and settle code are all
    // non-empty.
    params_->setEnabled(!m.Board().isEmpty() && !m.SecCode().isEmpty() && !m.SettleCode().isEmpty());
}

QString TfrmRepoBasic::SettleLine() const {
    const QString line = TfrmDealBasic::SettleLine();
    TRepoDlgModel& m = Repo();
    // Without a settle code the base line is returned as it is. Otherwise the face value and
    // accrued interest are appended, using the model's decimals.
    if (m.SettleCode().isEmpty()) return line;
    return Format(Text("FaceLine", "%s  Face value: %s, accrued: %s"),
                  {line, AmountText(m.RepoFaceValue(), m.Decimals()), AmountText(m.RepoAccruedInt(), m.Decimals())});
}

// ---- TdlgRepoQuote ----

TdlgRepoQuote::TdlgRepoQuote(QWidget* parent, TDialogParams* registry)
    : TfrmRepoBasic(std::make_unique<TRepoQuoteModel>(registry), parent) {
    setObjectName(QStringLiteral("dlgRepoQuote"));
    AddRepoRows();
    // The start discount is kept as typed and not offered here.
    discount_->setVisible(false);
    discountLabel_->setVisible(false);
    Finish();
}

void TdlgRepoQuote::TranslateOwn() {
    setWindowTitle(Text("QuoteCaption", "REPO Quote"));
    TranslateRepo();
}

QString TdlgRepoQuote::OkText() const { return Text("QuoteOk", "Enter quote"); }

void TdlgRepoQuote::SetAmount(TOptInt amount) { static_cast<TRepoQuoteModel&>(*model_).SetRepoValue(amount); }

void TdlgRepoQuote::ShowOwn() { ShowRepo(static_cast<TRepoQuoteModel&>(*model_).RepoValue()); }

// ---- TdlgRepoNegdeal ----

TdlgRepoNegdeal::TdlgRepoNegdeal(QWidget* parent, TDialogParams* registry)
    : TfrmRepoBasic(std::make_unique<TRepoNegdealModel>(registry), parent) {
    setObjectName(QStringLiteral("dlgRepoNegdeal"));
    AddRepoRows();
    lowerLabel_ = Label("lblLowerDiscount");
    upperLabel_ = Label("lblUpperDiscount");
    lower_ = Number("edLowerDiscount", 4);
    upper_ = Number("edUpperDiscount", 4);
    AddRow(lowerLabel_, lower_);
    AddRow(upperLabel_, upper_);
    AddReferences();
    // The lambdas below hold this reference to the model, which lives as long as the form through
    // model_.
    auto& model = static_cast<TRepoNegdealModel&>(*model_);
    connect(lower_, &TRavoNumberEdit::ChangeValue, this, [this, &model] {
        if (!showing_) model.SetLowerDiscount(ValueOf(lower_));
    });
    connect(upper_, &TRavoNumberEdit::ChangeValue, this, [this, &model] {
        if (!showing_) model.SetUpperDiscount(ValueOf(upper_));
    });
    // Finish comes after the discount rows and AddReferences, unlike the repo quote, which calls
    // it right after the repo rows.
    Finish();
}

void TdlgRepoNegdeal::TranslateOwn() {
    setWindowTitle(Text("DealCaption", "REPO Negdeal"));
    TranslateRepo();
    lowerLabel_->setText(Text("LowerDiscount", "Lo&wer discount:"));
    upperLabel_->setText(Text("UpperDiscount", "U&pper discount:"));
}

QString TdlgRepoNegdeal::OkText() const { return Text("DealOk", "Enter deal"); }

void TdlgRepoNegdeal::SetAmount(TOptInt amount) { static_cast<TRepoNegdealModel&>(*model_).SetRepoOrderValue(amount); }

void TdlgRepoNegdeal::ShowOwn() {
    auto& m = static_cast<TRepoNegdealModel&>(*model_);
    ShowRepo(m.RepoOrderValue());
    Show(lower_, m.LowerDiscount());
    Show(upper_, m.UpperDiscount());
}

bool ExecuteRepoQuoteDialog(QWidget* parent, TBaseParamSet* set, int mode) {
    TdlgRepoQuote form(parent);
    return TfrmDealBasic::Run(form, parent, set, mode);
}

bool ExecuteRepoNegdealDialog(QWidget* parent, TBaseParamSet* set, int mode) {
    TdlgRepoNegdeal form(parent);
    return TfrmDealBasic::Run(form, parent, set, mode);
}
