/*
 * Shows the second-leg figures the model reads for a repo entry, in two group boxes, one per leg.
 * Each leg's Calculate button sits in the same grid cell as its yield label. After a successful
 * Calculate, the label shows the yield and the button hides. ShowRepo2Params reads first and opens
 * the window modally only when Read succeeds.
 */
#include "shell/repo2params_dialog.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/translator.h"
#include "trading/repo2params_model.h"
#include "trading/repo_models.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("dlgRepo2Params"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The labels are right-aligned and selectable with the mouse, so the figures can be copied. The
// object name lets Value() find a label later.
QLabel* NumberLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

TdlgRepo2Params::TdlgRepo2Params(const TRepoDlgModel& repo, QWidget* parent)
    : TfrmBasic(parent), model_(std::make_unique<TRepo2ParamsModel>(repo)) {
    setObjectName(QStringLiteral("dlgRepo2Params"));
    // Only a title and a close button are kept in the window frame.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    first_ = new QGroupBox(this);
    second_ = new QGroupBox(this);
    auto caption = [](QWidget* parent) { return new QLabel(parent); };
    valueCaption_ = caption(first_);
    quantityCaption_ = caption(first_);
    discountCaption_ = caption(first_);
    priceCaption_ = caption(first_);
    price2Caption_ = caption(second_);
    value2Caption_ = caption(second_);
    amountCaption_ = caption(second_);
    couponsCaption_ = caption(second_);
    value_ = NumberLabel(first_, "lblRepoOrderValue");
    quantity_ = NumberLabel(first_, "lblQuantity");
    discount_ = NumberLabel(first_, "lblStartDiscount");
    price_ = NumberLabel(first_, "lblPrice");
    yield1_ = NumberLabel(first_, "lblYield");
    price2_ = NumberLabel(second_, "lblPrice2");
    yield2_ = NumberLabel(second_, "lblYield2");
    value2_ = NumberLabel(second_, "lblRepo2Value");
    amount_ = NumberLabel(second_, "lblRepo2Amount");
    coupons_ = NumberLabel(second_, "lblRepo2Coupons");
    calc1_ = new QPushButton(first_);
    calc1_->setObjectName(QStringLiteral("btnCalculate"));
    calc2_ = new QPushButton(second_);
    calc2_->setObjectName(QStringLiteral("btnCalculate2"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnClose"));

    // Each leg's Calculate button and yield label share one cell, (3,2) in the first leg and (0,2)
    // in the second. Only one of the two is made visible at a time.
    auto* g1 = new QGridLayout(first_);
    g1->addWidget(valueCaption_, 0, 0);
    g1->addWidget(value_, 0, 1);
    g1->addWidget(quantityCaption_, 1, 0);
    g1->addWidget(quantity_, 1, 1);
    g1->addWidget(discountCaption_, 2, 0);
    g1->addWidget(discount_, 2, 1);
    g1->addWidget(priceCaption_, 3, 0);
    g1->addWidget(price_, 3, 1);
    g1->addWidget(calc1_, 3, 2);
    g1->addWidget(yield1_, 3, 2);
    g1->setColumnStretch(1, 1);
    auto* g2 = new QGridLayout(second_);
    g2->addWidget(price2Caption_, 0, 0);
    g2->addWidget(price2_, 0, 1);
    g2->addWidget(calc2_, 0, 2);
    g2->addWidget(yield2_, 0, 2);
    g2->addWidget(value2Caption_, 1, 0);
    g2->addWidget(value2_, 1, 1);
    g2->addWidget(amountCaption_, 2, 0);
    g2->addWidget(amount_, 2, 1);
    g2->addWidget(couponsCaption_, 3, 0);
    g2->addWidget(coupons_, 3, 1);
    g2->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* root = new QVBoxLayout(this);
    root->addWidget(first_);
    root->addWidget(second_);
    root->addLayout(buttons);
    // The start discount is read but not offered, as in the repo quote.
    discount_->setVisible(false);
    discountCaption_->setVisible(false);
    yield1_->setVisible(false);
    yield2_->setVisible(false);
    // false asks for the first leg's yield and true for the second leg's.
    connect(calc1_, &QPushButton::clicked, this, [this] { Calculate(false); });
    connect(calc2_, &QPushButton::clicked, this, [this] { Calculate(true); });
    connect(close_, &QPushButton::clicked, this, [this] { accept(); });
    Initialize();
}

TdlgRepo2Params::~TdlgRepo2Params() = default;

// Looks a label up by its object name, such as "lblPrice2". It returns null when no child has that
// name.
QLabel* TdlgRepo2Params::Value(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

void TdlgRepo2Params::Translate(bool) {
    setWindowTitle(Text("Caption", "REPO Order Parameters"));
    first_->setTitle(Text("FirstLeg", "First leg"));
    second_->setTitle(Text("SecondLeg", "Second leg"));
    valueCaption_->setText(Text("Value", "Amount:"));
    quantityCaption_->setText(Text("Quantity", "Lots:"));
    discountCaption_->setText(Text("StartDiscount", "Start discount:"));
    priceCaption_->setText(Text("Price", "Price:"));
    // The first leg and the second leg share the same "Price" and "Value" keys.
    price2Caption_->setText(Text("Price", "Price:"));
    value2Caption_->setText(Text("Value", "Amount:"));
    amountCaption_->setText(Text("Repo2Amount", "Amount to be fulfilled:"));
    couponsCaption_->setText(Text("Repo2Coupons", "Amount of coupon payments during the REPO term:"));
    calc1_->setText(Text("Calculate", "&Calculate"));
    calc2_->setText(Text("Calculate2", "C&alculate"));
    close_->setText(Text("Close", "Close"));
}

bool TdlgRepo2Params::Read() {
    const bool read = model_->Read();
    // The values are shown even when reading fails, so the labels always reflect what the model
    // holds.
    ShowValues();
    return read;
}

void TdlgRepo2Params::ShowValues() {
    const TRepo2Params& v = model_->Values();
    // Amounts use 2 decimals and prices and the discount use 4.
    value_->setText(AmountText(v.OrderValue, 2));
    quantity_->setText(AmountText(qint64(v.Quantity)));
    discount_->setText(AmountText(v.StartDiscount, 4));
    price_->setText(AmountText(v.Price, 4));
    price2_->setText(AmountText(v.Price2, 4));
    value2_->setText(AmountText(v.Repo2Value, 2));
    amount_->setText(AmountText(v.Repo2Amount, 2));
    coupons_->setText(AmountText(v.Repo2Coupons, 2));
    // The amount-to-fulfil and coupon rows, with their captions, are hidden whenever their value
    // is exactly 0.
    for (auto [caption, label, value] :
         {std::tuple{amountCaption_, amount_, v.Repo2Amount}, std::tuple{couponsCaption_, coupons_, v.Repo2Coupons}}) {
        caption->setVisible(value != 0);
        label->setVisible(value != 0);
    }
    // Only bonds have a yield, and only with a calculator.
    calc1_->setVisible(model_->CanCalculate() && !yield1_->isVisible());
    calc2_->setVisible(model_->CanCalculate() && !yield2_->isVisible());
}

void TdlgRepo2Params::Calculate(bool secondLeg) {
    double yield = 0;
    bool done = false;
    // done stays false unless the model's Yield sets it true, so on failure nothing on screen
    // changes.
    Guarded(QStringLiteral("dlgRepo2Params.Calculate"), [&] { done = model_->Yield(secondLeg, yield); });
    if (!done) return;
    QLabel* label = secondLeg ? yield2_ : yield1_;
    // A yield of 7.5 shows as the number with 4 decimals followed by " %". The label then takes
    // over the button's shared cell.
    label->setText(AmountText(yield, 4) + QStringLiteral(" %"));
    label->setVisible(true);
    (secondLeg ? calc2_ : calc1_)->setVisible(false);
}

void ShowRepo2Params(QWidget* parent, const TRepoDlgModel& repo) {
    TdlgRepo2Params dialog(repo, parent);
    // When Read fails the dialog is destroyed without ever being shown.
    if (!dialog.Read()) return;
    dialog.exec();
}
