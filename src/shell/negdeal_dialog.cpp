/*
 * Dialog for a negotiated deal, built on the shared deal form with a TNegdealModel as its model.
 * The deal is entered either by price per lot or by overall amount. In the amount mode the price
 * box shows the price with accrued interest in two decimals, and ToCents and FromCents convert
 * between that and the model's decimals. Each control's change goes into the model, and ShowOwn
 * writes the model back into the controls; the handlers do nothing while showing_ is set, so that
 * write-back is not read as input.
 */
#include "shell/negdeal_dialog.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/translator.h"
#include "trading/negdeal_model.h"
#include "trading/profit_calculator_hook.h"
#include "views/controls/number_edit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The text is looked up in the dlgNegdeal section, with the English as the fallback.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("dlgNegdeal"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The static cast holds because the constructor gives the base a TNegdealModel.
TNegdealModel& DealOf(TDealDlgModel& model) { return static_cast<TNegdealModel&>(model); }

TOptInt ValueOf(const TRavoNumberEdit* edit) { return edit->IsNull() ? TOptInt() : TOptInt(edit->AsInt64()); }

void Show(TRavoNumberEdit* edit, TOptInt value, int decimals) {
    // When the decimals change, the edit is blanked first so the old scaled number is not read at
    // the new scale. The value is then written only when it differs from what the edit holds.
    if (edit->Decimals() != decimals) {
        edit->SetNull();
        edit->SetDecimals(decimals);
    }
    if (!value)
        edit->SetNull();
    else if (edit->IsNull() || edit->AsInt64() != *value)
        edit->SetScaled(*value);
}

// The overall-amount form's price box shows the price with interest in 2 decimals.
TOptInt ToCents(TOptInt units, int d) {
    // Example: d = 0 and 5 gives 500; d = 4 and 123456 gives (123456 + 50) / 100 = 1235, rounded
    // to the nearest cent.
    if (!units) return units;
    if (d <= 2) return *units * OrderMath::Pow10(2 - d);
    const int64_t scale = OrderMath::Pow10(d - 2);
    return (*units + scale / 2) / scale;
}

TOptInt FromCents(TOptInt cents, int d) {
    // Nothing is restored on the way back: with d = 4, 1235 becomes 123500, so a price that went
    // through ToCents loses its last two digits. With d = 0 the division truncates, so 1299 gives
    // 12.
    if (!cents) return cents;
    if (d <= 2) return *cents / OrderMath::Pow10(2 - d);
    return *cents * OrderMath::Pow10(d - 2);
}

}  // namespace

TdlgNegdeal::TdlgNegdeal(QWidget* parent, TDialogParams* registry)
    : TfrmDealBasic(std::make_unique<TNegdealModel>(registry), parent) {
    setObjectName(QStringLiteral("dlgNegdeal"));
    auto* methods = new QButtonGroup(this);
    perLot_ = new QRadioButton(panel_);
    perLot_->setObjectName(QStringLiteral("rbPerLot"));
    amount_ = new QRadioButton(panel_);
    amount_->setObjectName(QStringLiteral("rbAmount"));
    methods->addButton(perLot_);
    methods->addButton(amount_);
    auto* methodRow = new QHBoxLayout;
    methodRow->addWidget(perLot_);
    methodRow->addWidget(amount_);
    methodRow->addStretch(1);
    AddLayout(methodRow);

    priceLabel_ = Label("lblPrice");
    priceAILabel_ = Label("lblPriceAI");
    valueLabel_ = Label("lblValue");
    price_ = Number("edPrice", 0);
    priceAI_ = Number("edPriceAI", 0);
    value_ = Number("edValue", 2);
    value_->SetIncrement(10000);  // 100.00 a step
    aiToPrice_ = Button("btnAIToPrice");
    toPrice_ = Button("btnValueToPrice");
    toLots_ = Button("btnValueToLots");
    profit_ = Button("btnProfit");
    AddRow(priceLabel_, price_, profit_);
    AddRow(priceAILabel_, priceAI_, aiToPrice_);
    auto* valueButtons = new QHBoxLayout;
    valueButtons->setSpacing(Scale(4));
    valueButtons->addWidget(value_, 1);
    valueButtons->addWidget(toPrice_);
    valueButtons->addWidget(toLots_);
    // The amount row puts its edit and both buttons across columns 1 and 2, and moves the shared
    // row counter on by hand.
    grid_->addWidget(valueLabel_, row_, 0);
    grid_->addLayout(valueButtons, row_++, 1, 1, 2);
    valueLabel_->setBuddy(value_);
    Finish();

    hasExpiry_ = new QCheckBox(panel_);
    hasExpiry_->setObjectName(QStringLiteral("chkExpiry"));
    expiry_ = new QDateEdit(panel_);
    expiry_->setObjectName(QStringLiteral("edExpiry"));
    expiry_->setCalendarPopup(true);
    expiry_->setDisplayFormat(DateForm());
    auto* expiryRow = new QHBoxLayout;
    expiryRow->addWidget(hasExpiry_);
    expiryRow->addWidget(expiry_);
    expiryRow->addStretch(1);
    AddLayout(expiryRow);
    AddReferences();
    TranslateOwn();

    TNegdealModel* model = &DealOf(*model_);
    // Only the button that turns on reports, so one switch of method reaches the model once.
    connect(perLot_, &QRadioButton::toggled, this, [this, model](bool on) {
        if (on && !showing_) model->SetValueEntry(false);
    });
    connect(amount_, &QRadioButton::toggled, this, [this, model](bool on) {
        if (on && !showing_) model->SetValueEntry(true);
    });
    connect(price_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (showing_) return;
        // In the amount mode the box holds cents of the price with interest, so the value is
        // converted back to the model's decimals before it is entered. When the model does not
        // take a value, ShowModel puts the model's values back into the boxes.
        const TOptInt typed = model->ValueEntry() ? FromCents(ValueOf(price_), model->Decimals()) : ValueOf(price_);
        if (!model->EnterPrice(typed)) ShowModel();
    });
    connect(quantity_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_ && !model->EnterQuantity(ValueOf(quantity_))) ShowModel();
    });
    connect(value_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_ && !model->EnterAmount(ValueOf(value_))) ShowModel();
    });
    connect(priceAI_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_) model->SetPriceAI(ValueOf(priceAI_));
    });
    connect(aiToPrice_, &QPushButton::clicked, this, [model] { model->AIToPrice(); });
    connect(toPrice_, &QPushButton::clicked, this, [model] { model->ToPrice(); });
    connect(toLots_, &QPushButton::clicked, this, [model] { model->ToLots(); });
    connect(profit_, &QPushButton::clicked, this,
            [model] { Guarded(QStringLiteral("dlgNegdeal.Profit"), [&] { model->CalculateProfit(); }); });
    connect(hasExpiry_, &QCheckBox::toggled, this, [this, model](bool on) {
        if (!showing_) model->SetExpiry(on, expiry_->date());
    });
    connect(expiry_, &QDateEdit::dateChanged, this, [this, model](const QDate& date) {
        if (!showing_) model->SetExpiry(hasExpiry_->isChecked(), date);
    });
    // Enter in any of the three own number boxes submits the deal.
    for (TRavoNumberEdit* e : {price_, priceAI_, value_})
        connect(e, &TRavoNumberEdit::EnterPressed, this, [this] { EnterDeal(); });
    ShowModel();
}

void TdlgNegdeal::TranslateOwn() {
    setWindowTitle(Text("Caption", "Enter RPS Negdeal"));
    // hasExpiry_ is created after every other own control, so a null hasExpiry_ here and in
    // ShowOwn means the call came before those controls exist; only the title is set then.
    if (!hasExpiry_) return;
    perLot_->setText(Text("PerLot", "Price per L&ot"));
    amount_->setText(Text("Amount", "O&verall Amount"));
    priceLabel_->setText(Text("Price", "&Price:"));
    priceAILabel_->setText(Text("PriceAI", "Price with AI:"));
    valueLabel_->setText(Text("Value", "A&mount:"));
    aiToPrice_->setText(Text("ToPrice", "-> price"));
    // Both arrow buttons read the same ToPrice text.
    toPrice_->setText(Text("ToPrice", "-> price"));
    toLots_->setText(Text("ToLots", "-> lots"));
    profit_->setText(Text("Profit", "Calculate profi&t..."));
    hasExpiry_->setText(Text("Expiry", "E&xpire date:"));
}

QString TdlgNegdeal::OkText() const { return Text("Ok", "Enter deal"); }

QString TdlgNegdeal::BandText() const { return Text("EditBand", "Counterparty order is still active"); }

QString TdlgNegdeal::SettleLine() const {
    const QString line = TfrmDealBasic::SettleLine();
    TNegdealModel& m = DealOf(*model_);
    // Accrued interest is added only for a bond type with a security chosen, written in the
    // model's decimals.
    if (!m.IsBondType() || m.SecCode().isEmpty()) return line;
    return Format(QStringLiteral("%s  %s: %s"),
                  {line, Text("Accrued", "Accrued"), OrderMath::Text(m.AccruedInt(), m.Decimals())});
}

void TdlgNegdeal::ShowOwn() {
    if (!hasExpiry_) return;
    TNegdealModel& m = DealOf(*model_);
    const int d = m.Decimals();
    const bool byAmount = m.ValueEntry();
    const bool chosen = !m.Board().isEmpty() && !m.SecCode().isEmpty();
    perLot_->setChecked(!byAmount);
    amount_->setChecked(byAmount);
    // In modes 8 and 9 the method can not be switched; the amount button follows the per-lot
    // button's state.
    perLot_->setEnabled(m.Mode() != 8 && m.Mode() != 9);
    amount_->setEnabled(perLot_->isEnabled());
    // By the amount the price box holds the price with accrued interest, in 2 decimals.
    Show(price_, byAmount ? ToCents(m.PriceAI(), d) : m.Price(), byAmount ? 2 : d);
    Show(priceAI_, m.PriceAI(), d);
    Show(value_, m.Value(), 2);
    const int64_t step = m.MinStep();
    // The price step is the security's minimum step only in the per-lot mode, and only when that
    // step fits an int32. In the amount mode, where the box holds cents, and in all other cases,
    // the step is 1.
    price_->SetIncrement(!byAmount && step > 0 && step <= INT32_MAX ? static_cast<int32_t>(step) : 1);
    const bool bond = chosen && m.IsBondType();
    // The separate price-with-interest row is hidden in the amount mode, where the price box
    // already shows that value.
    priceAI_->setVisible(!byAmount);
    priceAILabel_->setVisible(!byAmount);
    aiToPrice_->setVisible(!byAmount);
    priceAI_->setEnabled(bond);
    aiToPrice_->setEnabled(bond && m.PriceAI() && *m.PriceAI() > 0);
    value_->setEnabled(chosen);
    // The value-to-price button needs a positive value and a positive quantity; the value-to-lots
    // button needs only a value of zero or more.
    toPrice_->setEnabled(chosen && m.Value() && *m.Value() > 0 && m.Quantity() && *m.Quantity() > 0);
    toLots_->setEnabled(chosen && m.Value() && *m.Value() >= 0);
    // The profit button shows only when HasProfitCalculator() is true, and is enabled only for a
    // chosen bond.
    profit_->setVisible(HasProfitCalculator());
    profit_->setEnabled(bond);
    hasExpiry_->setChecked(m.HasExpiry());
    // The date is set only when it differs from the model's.
    if (expiry_->date() != m.ExpiryDate()) expiry_->setDate(m.ExpiryDate());
    expiry_->setEnabled(m.HasExpiry());
}

bool ExecuteNegdealDialog(QWidget* parent, TBaseParamSet* set, int mode) {
    // The form lives on the stack for the length of the call, and Run's result is returned.
    TdlgNegdeal form(parent);
    return TfrmDealBasic::Run(form, parent, set, mode);
}
