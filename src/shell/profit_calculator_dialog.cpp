/*
 * Runs a modal profit calculator dialog over TProfitCalculatorModel. Widgets write the user's
 * edits into the model, and the model's data and mode events redraw every widget through
 * ShowModel. A showing_ flag stops that redraw from coming back as edits. Yield and price
 * calculations run on a worker thread with a profit client, and the answer is queued back to the
 * window's thread, where the thread is joined and the model updated. Order, Negdeal and Apply
 * store the chosen open kind before closing, and ExecuteProfitCalculator copies the model back
 * into the caller's record on OK.
 */
#include "shell/profit_calculator_dialog.h"
#include "shell/dialog_runs.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/translator.h"
#include "net/profit_client.h"
#include "shell/main_window.h"
#include "trading/profit_calculator_model.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace {

// Gives translated text in the dialog's own context, with the English text as fallback.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TdlgProfitCalculator"), QString::fromLatin1(key), QString::fromLatin1(english));
}

struct TResultRow {
    const char* Name;
    const char* Key;
    const char* English;
};

// Caption rows of the result panel in display order. Index i pairs captions_[i] with results_[i],
// whose name is "ed" plus the name after "lab" (labFormula gives edFormula).
const TResultRow kResults[6] = {
    {"labFormula", "labFormula.Caption", "Formula:"},
    {"labFaceValue", "labFaceValue.Caption", "Face value:"},
    {"labCouponDate", "labCouponDate.Caption", "Coupon date:"},
    {"labCouponValue", "labCouponValue.Caption", "Coupon value:"},
    {"labAccruedInt", "labAccruedInt.Caption", "Accrued interest:"},
    {"labDays", "labDays.Caption", "Days to pay:"},
};

// Both edits share the upper bound and length. The price cannot go below zero, while the yield
// may.
TRavoNumberEdit* NumberEdit(QWidget* parent, const char* name, int decimals, int64_t min) {
    auto* edit = new TRavoNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDecimals(decimals);
    edit->SetMinValue(min);
    edit->SetMaxValue(99999999999999);
    edit->SetMaxLength(18);
    return edit;
}

// Rounds to the edit's whole value and writes only on change, so an unchanged model value leaves
// the edit as it is.
void Show(TRavoNumberEdit* edit, double scaled) {
    const int64_t value = std::llround(scaled);
    if (edit->IsNull() || edit->AsInt64() != value) edit->SetScaled(value);
}

// A cleared edit counts as 0 for the model.
double Scaled(const TRavoNumberEdit* edit) { return edit->IsNull() ? 0.0 : static_cast<double>(edit->AsInt64()); }

// The main window keeps the dialogs' places.
TfrmMain* MainWindow() {
    // Returns the first top-level widget that is the main window, or null when there is none.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<TfrmMain*>(w)) return main;
    return nullptr;
}

}  // namespace

// Order matters here. The model is set up and loaded before the widgets are built, and the lookups
// are attached after Build creates the combos. The events are subscribed before the first
// ShowModel so that later model changes redraw.
TdlgProfitCalculator::TdlgProfitCalculator(int mode, const TProfitCalculatorRecord& record, QWidget* parent)
    : TfrmBasic(parent), model_(std::make_unique<TProfitCalculatorModel>()) {
    setObjectName(QStringLiteral("dlgProfitCalculator"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    model_->SetMode(mode);
    model_->InitLookups();
    model_->LoadRecord(record);
    Build();
    security_->SetLookup(model_->Securities());
    settleCode_->SetLookup(model_->SettleCodes());
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventDataChanged);
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventModeChanged);
    Initialize();
    ShowModel();
}

// The worker holds this pointer, so it must be joined before members go. The lookups come from the
// model, which is destroyed before the base class deletes the child combos, so they are detached
// first.
TdlgProfitCalculator::~TdlgProfitCalculator() {
    if (worker_.joinable()) {
        // A request still out is abandoned: its answer has no window to go to.
        if (client_) client_->Abort();
        worker_.join();
    }
    security_->SetLookup(nullptr);
    settleCode_->SetLookup(nullptr);
}

// Returns null outside 0 to 5.
QLabel* TdlgProfitCalculator::ResultLabel(int index) const {
    return index >= 0 && index < 6 ? results_[index] : nullptr;
}

// Creates every widget as a child and lays them out. Buttons have auto-default off, so Enter in an
// edit runs that edit's own handler instead of pressing a button.
void TdlgProfitCalculator::Build() {
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    labSecurity_ = label("labSecurity");
    labSettleDate_ = label("labSettleDate");
    labSettleCode_ = label("labSettleCode");
    labMatDate_ = label("labMatDate");
    labYield_ = label("labYield");
    matDate_ = label("edMatDate");
    security_ = new TRavoLookupCombo(this);
    security_->setObjectName(QStringLiteral("cbSecurity"));
    settleCode_ = new TRavoLookupCombo(this);
    settleCode_->setObjectName(QStringLiteral("cbSettleCode"));
    settleDate_ = new QDateEdit(this);
    settleDate_->setObjectName(QStringLiteral("edSettleDate"));
    settleDate_->setCalendarPopup(true);
    settleDate_->setDisplayFormat(DateForm());
    priceKind_ = button("btnPriceKind");
    price_ = NumberEdit(this, "edPrice", 4, 0);
    yield_ = NumberEdit(this, "edYield", 2, -99999);
    toYield_ = button("btnToYield");
    toPrice_ = button("btnToPrice");
    order_ = button("btnOrder");
    negdeal_ = button("btnNegdeal");
    apply_ = button("btnApply");
    close_ = button("btnClose");
    // The buddies let the labels' & mnemonics move focus to their controls.
    labSecurity_->setBuddy(security_);
    labSettleDate_->setBuddy(settleDate_);
    labSettleCode_->setBuddy(settleCode_);
    labYield_->setBuddy(yield_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Scale(8));
    grid->setVerticalSpacing(Scale(5));
    int row = 0;
    grid->addWidget(labSecurity_, row, 0);
    grid->addWidget(security_, row++, 1, 1, 2);
    grid->addWidget(labSettleDate_, row, 0);
    grid->addWidget(settleDate_, row++, 1);
    grid->addWidget(labSettleCode_, row, 0);
    grid->addWidget(settleCode_, row++, 1, 1, 2);
    grid->addWidget(labMatDate_, row, 0);
    grid->addWidget(matDate_, row++, 1);
    grid->addWidget(priceKind_, row, 0);
    grid->addWidget(price_, row, 1);
    grid->addWidget(toYield_, row++, 2, Qt::AlignLeft);
    grid->addWidget(labYield_, row, 0);
    grid->addWidget(yield_, row, 1);
    grid->addWidget(toPrice_, row++, 2, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    profit_ = new QGroupBox(this);
    profit_->setObjectName(QStringLiteral("grpProfit"));
    auto* results = new QGridLayout(profit_);
    results->setHorizontalSpacing(Scale(12));
    results->setVerticalSpacing(Scale(3));
    for (int i = 0; i < 6; ++i) {
        captions_[i] = new QLabel(profit_);
        captions_[i]->setObjectName(QString::fromLatin1(kResults[i].Name));
        results_[i] = new QLabel(profit_);
        results_[i]->setObjectName(QStringLiteral("ed") + QString::fromLatin1(kResults[i].Name).mid(3));
        results_[i]->setTextFormat(Qt::PlainText);
        results_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        results_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        results->addWidget(captions_[i], i, 0);
        results->addWidget(results_[i], i, 1);
    }
    results->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(6));
    buttons->addWidget(order_);
    buttons->addWidget(negdeal_);
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(close_);

    auto* root = new QVBoxLayout(this);
    const int m = Scale(10);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(Scale(8));
    root->addLayout(grid);
    root->addWidget(profit_);
    root->addLayout(buttons);
    // The dialog takes its layout's size and resizes as ShowModel hides and shows rows.
    root->setSizeConstraint(QLayout::SetFixedSize);

    TProfitCalculatorModel* model = model_.get();
    // Changes made while ShowModel is writing are the model's own values and are ignored. An empty
    // combo text gives an empty key even when a lookup is still set.
    connect(security_, &TRavoLookupCombo::LookupChanged, this, [this, model] {
        if (showing_) return;
        TLookup* l = security_->Lookup();
        model->SetSecurity(l && !security_->text().trimmed().isEmpty() ? l->KeyValue() : QString());
    });
    connect(settleCode_, &TRavoLookupCombo::LookupChanged, this, [this, model] {
        if (showing_) return;
        TLookup* l = settleCode_->Lookup();
        model->SetSettleCode(l && !settleCode_->text().trimmed().isEmpty() ? l->KeyValue() : QString());
    });
    connect(settleDate_, &QDateEdit::dateChanged, this, [this, model](const QDate& date) {
        if (!showing_) model->SetSettleDate(date);
    });
    connect(price_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_) model->SetPrice(Scaled(price_));
    });
    connect(yield_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        // The model's yield is the edit's whole value over 100, and ShowModel shows it times 100.
        // So edit 525 sets 5.25 and redraws as 525, and nothing changes.
        if (!showing_) model->SetYield(Scaled(yield_) / 100.0);
    });
    // Toggles between price kinds 0 and 1. The model's event then redraws the button text.
    connect(priceKind_, &QPushButton::clicked, this, [model] { model->SetPriceKind(model->PriceKind() == 1 ? 0 : 1); });
    connect(toYield_, &QPushButton::clicked, this, [this] { Calculate(TProfitCalculatorModel::cdToYield); });
    connect(toPrice_, &QPushButton::clicked, this, [this] { Calculate(TProfitCalculatorModel::cdToPrice); });
    // Enter in the price runs the yield calculation only when that button is enabled, meaning the
    // model can calculate and nothing is busy. The yield edit does the same for the price.
    connect(price_, &TRavoNumberEdit::EnterPressed, this, [this] {
        if (toYield_->isEnabled()) Calculate(TProfitCalculatorModel::cdToYield);
    });
    connect(yield_, &TRavoNumberEdit::EnterPressed, this, [this] {
        if (toPrice_->isEnabled()) Calculate(TProfitCalculatorModel::cdToPrice);
    });
    connect(order_, &QPushButton::clicked, this, [this] { Close(TProfitCalculatorModel::okOrder); });
    connect(negdeal_, &QPushButton::clicked, this, [this] { Close(TProfitCalculatorModel::okNegdeal); });
    // On a board's security row the open kind comes from the board; otherwise it comes from the
    // model.
    connect(apply_, &QPushButton::clicked, this,
            [this, model] { Close(model->Mode() == pcmSecurities ? model->OpenKindOfBoard() : model->OpenKind()); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });

    QWidget* const tabs[] = {security_, settleDate_, settleCode_, priceKind_, price_, toYield_,
                             yield_,    toPrice_,    order_,      negdeal_,   apply_, close_};
    // Chains focus through the list in order.
    for (size_t i = 1; i < std::size(tabs); ++i) setTabOrder(tabs[i - 1], tabs[i]);
}

// Sets the captions for the current language and recomputes the button minimum widths from the new
// text. The model is shown again because the price-kind button's caption is set there.
void TdlgProfitCalculator::Translate(bool) {
    setWindowTitle(Text("Caption", "Profit Calculator"));
    labSecurity_->setText(Text("labSecurity.Caption", "&Security:"));
    labSettleDate_->setText(Text("labSettleDate.Caption", "Settle &date:"));
    labSettleCode_->setText(Text("labSettleCode.Caption", "Settle cod&e:"));
    labMatDate_->setText(Text("labMatDate.Caption", "Maturity:"));
    labYield_->setText(Text("labYield.Caption", "Yie&ld, %:"));
    toYield_->setText(Text("btnToYield.Caption", "-> &Yield"));
    toPrice_->setText(Text("btnToPrice.Caption", "-> &Price"));
    profit_->setTitle(Text("Profit", "Profit"));
    for (int i = 0; i < 6; ++i) captions_[i]->setText(Text(kResults[i].Key, kResults[i].English));
    order_->setText(Text("btnOrder.Caption", "&Order"));
    negdeal_->setText(Text("btnNegdeal.Caption", "&Negdeal"));
    apply_->setText(Text("Apply", "&Apply"));
    close_->setText(Text("btnClose.Caption", "Close"));
    for (QPushButton* b : {order_, negdeal_, apply_, close_})
        b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
    if (model_) ShowModel();
}

void TdlgProfitCalculator::OnNotify(int32_t eventId, intptr_t param) {
    // Both model events redraw everything; other events go to the base form.
    if (eventId == TBaseOrderDlgModel::EventDataChanged || eventId == TBaseOrderDlgModel::EventModeChanged)
        ShowModel();
    else
        TfrmBasic::OnNotify(eventId, param);
}

// The guard returns on reentry, and QScopedValueRollback clears the flag even if a setter throws.
// free is false on a board's security row, which locks the security and the settle date. Settle
// mode shows the settle code in place of the date.
void TdlgProfitCalculator::ShowModel() {
    if (showing_) return;
    const QScopedValueRollback<bool> showing(showing_, true);
    TProfitCalculatorModel& m = *model_;
    const int mode = m.Mode();
    const bool settleMode = m.SettleMode();
    const bool free = mode != pcmSecurities;

    security_->SetKeyValue(m.SecCode());
    security_->setEnabled(free);
    labSettleDate_->setVisible(!settleMode);
    settleDate_->setVisible(!settleMode);
    settleDate_->setEnabled(free);
    if (settleDate_->date() != m.SettleDate()) settleDate_->setDate(m.SettleDate());
    labSettleCode_->setVisible(settleMode);
    settleCode_->setVisible(settleMode);
    settleCode_->SetKeyValue(m.SettleCode());
    // In the form of the settlement date above it.
    matDate_->setText(m.MatDate().isValid() ? m.MatDate().toString(settleDate_->displayFormat()) : QStringLiteral("-"));
    priceKind_->setText(m.PriceKind() == 1 ? Text("labPriceAccInt.Caption", "Price+Accured Interest")
                                           : Text("labPrice.Caption", "Price"));
    Show(price_, m.Price());
    Show(yield_, m.Yield() * 100.0);

    // While Busy() holds, both calculation buttons and the closing buttons are disabled, but Apply
    // stays visible.
    const bool busy = Busy();
    toYield_->setEnabled(m.CanCalculate() && !busy);
    toPrice_->setEnabled(m.CanCalculate() && !busy);
    const QString shown[6] = {m.FormulaText(),     m.FaceValueText(), m.CouponDateText(),
                              m.CouponValueText(), m.AccruedText(),   m.DaysText()};
    for (int i = 0; i < 6; ++i) results_[i]->setText(shown[i]);

    // The plain and unique-security modes offer Order and Negdeal, while the board mode offers
    // Apply.
    const bool choice = mode == pcmMain || mode == pcmSecUniq;
    apply_->setVisible(!choice);
    apply_->setEnabled(!busy);
    order_->setVisible(choice);
    negdeal_->setVisible(choice);
    order_->setEnabled(m.CanOpenOrder() && !busy);
    negdeal_->setEnabled(m.CanOpenNegdeal() && !busy);
}

// Ignored while busy. PrepareCalc runs under Guarded, and on failure no thread starts. The worker
// captures its own copy of the shared client, and client_ keeps it too so the destructor can abort
// it. The session id is read here, on the window's thread.
void TdlgProfitCalculator::Calculate(int direction) {
    if (Busy()) return;
    const auto d = static_cast<TProfitCalculatorModel::TDirection>(direction);
    QString params;
    if (!Guarded(QStringLiteral("TdlgProfitCalculator.Calculate"), [&] { return model_->PrepareCalc(d, params); }))
        return;
    client_ = TProfitCalculatorModel::NewClient();
    const int32_t session = TProfitCalculatorModel::SessionId();
    worker_ = std::thread([this, client = client_, session, params, direction] {
        TProfitResponseRecord answer;
        // Any exception becomes an error text in the answer, so the window gets a reply either
        // way.
        try {
            answer = client->CalcYield(session, params);
        } catch (...) {
            answer.Error = QStringLiteral("TProfitClient.CalcYield error");
        }
        // Handed to the window's thread; dropped there when the window is gone.
        QMetaObject::invokeMethod(
            this, [this, direction, answer] { TakeAnswer(direction, answer); }, Qt::QueuedConnection);
    });
    // Redrawn at once so the buttons reflect Busy() while the request is out.
    ShowModel();
}

// Runs on the window's thread after the worker posts it. The worker is just finishing, so the join
// is short. client_ is released before the model takes the answer and redraws.
void TdlgProfitCalculator::TakeAnswer(int direction, const TProfitResponseRecord& answer) {
    if (worker_.joinable()) worker_.join();
    client_.reset();
    model_->TakeAnswer(static_cast<TProfitCalculatorModel::TDirection>(direction), answer);
    ShowModel();
}

// Ignored while a calculation runs. Otherwise it records which dialog to open and closes with OK.
void TdlgProfitCalculator::Close(uint8_t openKind) {
    if (Busy()) return;
    model_->SetOpenKind(openKind);
    accept();
}

// Windowless mode calculates without any dialog. Otherwise the parent is the active window, or the
// main window when none is active. Errors are caught by Guarded and leave the result false, and
// the caller's record is updated only on OK.
bool ExecuteProfitCalculator(int mode, TProfitCalculatorRecord& record) {
    if (mode == pcmWindowless) return CalculateWindowless(record);
    bool ok = false;
    Guarded(QStringLiteral("TdlgProfitCalculator error"), [&] {
        TfrmMain* main = MainWindow();
        QWidget* parent = QApplication::activeWindow();
        TdlgProfitCalculator dialog(mode, record, parent ? parent : main);
        ok = ExecAtKeptPlace(dialog, main);
        if (ok) dialog.Model().StoreRecord(record);
    });
    return ok;
}
