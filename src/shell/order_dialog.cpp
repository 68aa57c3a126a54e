/*
 * Shows and edits one order through a TOrderModel. Each control's input is pushed into the model,
 * and the model's data and mode events come back through OnNotify to ShowModel, which rewrites
 * every control from the model. While ShowModel runs, the showing_ flag is set and every handler
 * checks it, so writing the controls does not feed back into the model. TfrmOrderBasic owns the
 * model, routes its events and tracks the Ctrl key for the adding quantity buttons; TdlgOrder
 * builds the side panel, lays it out by mode, and sends, restores or repeats the order.
 * ExecuteOrderDialog sets the mode before loading the parameter set and writes the result back
 * only for mode 4.
 */
#include "shell/order_dialog.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "shell/dialog_runs.h"
#include "tables/param_set.h"
#include "trading/order_model.h"
#include "trading/profit_calculator_hook.h"
#include "views/controls/drawing.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"
#include "views/forms/dialog_positions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Each value becomes one quantity button, in this order; its index is also used to look the value
// up again in the click handler.
constexpr int64_t kQuantities[] = {1, 10, 50, 100, 500, 1000};

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("dlgOrder"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Const(const char* key, const char* english) {
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// An empty edit gives no value (nullopt) rather than zero, so the model can tell "not entered"
// from "entered as 0".
TOptInt ValueOf(const TRavoNumberEdit* edit) {
    if (edit->IsNull()) return std::nullopt;
    return edit->AsInt64();
}

// A missing value clears the edit. An edit that already holds the same integer is not rewritten,
// so only real differences reach SetScaled.
void Show(TRavoNumberEdit* edit, TOptInt value) {
    if (!value)
        edit->SetNull();
    else if (!edit->IsNull() && edit->AsInt64() == *value)
        return;
    else
        edit->SetScaled(*value);
}

// Every numeric entry starts non-negative, with a 20-character limit; callers can narrow this
// afterwards, as the quantity edit does with 12.
TRavoNumberEdit* NumberEdit(QWidget* parent, const char* name, int decimals) {
    auto* edit = new TRavoNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDecimals(decimals);
    edit->SetMinValue(0);
    edit->SetMaxValue(9999999999999999);
    edit->SetMaxLength(20);
    return edit;
}

}  // namespace

// ---- TfrmOrderBasic ----

TfrmOrderBasic::TfrmOrderBasic(std::unique_ptr<TOrderModel> model, QWidget* parent)
    : TfrmBasic(parent), model_(std::move(model)) {
    // Both events end in OnNotify; these are the only paths by which the model's changes reach the
    // controls.
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventDataChanged);
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventModeChanged);
}

TfrmOrderBasic::~TfrmOrderBasic() = default;

void TfrmOrderBasic::OnNotify(int32_t eventId, intptr_t param) {
    if (eventId == TBaseOrderDlgModel::EventModeChanged) {
        // A mode change first re-lays-out the buttons and hint, then refills the values, because
        // ShowModel's enabling rules depend on the mode.
        ArrangeMode();
        ShowModel();
    } else if (eventId == TBaseOrderDlgModel::EventDataChanged) {
        ShowModel();
    } else {
        TfrmBasic::OnNotify(eventId, param);
    }
}

void TfrmOrderBasic::keyPressEvent(QKeyEvent* event) {
    // Ctrl+R repeats the last order from anywhere in the window; the check requires exactly Ctrl,
    // so Ctrl+Shift+R is passed on.
    if (event->key() == Qt::Key_R && event->modifiers() == Qt::ControlModifier) {
        RepeatLast();
        return;
    }
    TfrmBasic::keyPressEvent(event);
}

void TfrmOrderBasic::keyReleaseEvent(QKeyEvent* event) { TfrmBasic::keyReleaseEvent(event); }

bool TfrmOrderBasic::event(QEvent* event) {
    // Holding Ctrl turns the quantity buttons into adding ones, wherever the focus is.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // ShortcutOverride is included so the Ctrl press still counts when a focused child would
        // otherwise consume it. A press or override sets adding mode and a release clears it.
        if (key->key() == Qt::Key_Control) model_->SetAdding(event->type() != QEvent::KeyRelease);
    } else if (event->type() == QEvent::WindowDeactivate) {
        // If the window loses focus while Ctrl is held, the release goes elsewhere; clearing
        // adding mode here keeps it from staying stuck on.
        model_->SetAdding(false);
    }
    return TfrmBasic::event(event);
}

// ---- TdlgOrder ----

TdlgOrder::TdlgOrder(QWidget* parent, TDialogParams* registry)
    : TfrmOrderBasic(std::make_unique<TOrderModel>(registry), parent) {
    setObjectName(QStringLiteral("dlgOrder"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The controls must exist before the look-ups are attached to them, and the look-ups only
    // exist after InitLookups.
    Build();
    model_->InitLookups();
    board_->SetLookup(model_->Boards());
    security_->SetLookup(model_->Securities());
    account_->SetLookup(model_->TrdAccs());
    client_->SetLookup(model_->Clients());
    Initialize();
    ArrangeMode();
    // ArrangeMode then ShowModel brings the new dialog up in the model's current mode and values
    // before any event arrives.
    ShowModel();
}

TdlgOrder::~TdlgOrder() {
    // The combos point at the model's look-ups, which go with the model.
    for (TRavoLookupCombo* c : {board_, security_, account_, client_}) c->SetLookup(nullptr);
}

QPushButton* TdlgOrder::QuantityButton(int index) const {
    // An index outside the buttons returns null rather than failing; for example, 6 with six
    // buttons gives null.
    return index >= 0 && index < static_cast<int>(quantityButtons_.size()) ? quantityButtons_[index] : nullptr;
}

void TdlgOrder::Build() {
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("lblEditHint"));
    hint_->setWordWrap(true);
    hint_->setAutoFillBackground(true);
    QPalette hintPalette = hint_->palette();
    // The yellowish background sets the hint apart from the side panel; it is shown only in the
    // editing modes.
    hintPalette.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC2));
    hintPalette.setColor(QPalette::WindowText, Qt::black);
    hint_->setPalette(hintPalette);
    hint_->setContentsMargins(Scale(8), Scale(6), Scale(8), Scale(6));

    sides_ = new QTabBar(this);
    sides_->setObjectName(QStringLiteral("tabSide"));
    sides_->setDrawBase(false);
    sides_->setExpanding(false);
    sidePanel_ = new QWidget(this);
    sidePanel_->setObjectName(QStringLiteral("panSide"));
    sidePanel_->setAutoFillBackground(true);

    auto label = [this](const char* name) {
        auto* l = new QLabel(sidePanel_);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto combo = [this](const char* name) {
        auto* c = new TRavoLookupCombo(sidePanel_);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto line = [this](const char* name) {
        auto* l = new QLabel(sidePanel_);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        QPalette p = l->palette();
        // The info lines use the palette's disabled text colour made darker, so they read as
        // secondary text and not as input.
        p.setColor(QPalette::WindowText, p.color(QPalette::Disabled, QPalette::WindowText).darker(130));
        l->setPalette(p);
        return l;
    };
    auto button = [this](const char* name) {
        auto* b = new QPushButton(sidePanel_);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto radio = [this](const char* name, QButtonGroup* group) {
        auto* r = new QRadioButton(sidePanel_);
        r->setObjectName(QString::fromLatin1(name));
        group->addButton(r);
        return r;
    };

    boardLabel_ = label("lblBoard");
    securityLabel_ = label("lblSecurity");
    accountLabel_ = label("lblAccount");
    clientLabel_ = label("lblClient");
    priceLabel_ = label("lblPrice");
    priceAILabel_ = label("lblPriceAI");
    quantityLabel_ = label("lblQuantity");
    valueLabel_ = label("lblValue");
    referenceLabel_ = label("lblReference");
    board_ = combo("cbBoard");
    security_ = combo("cbSecurity");
    account_ = combo("cbAccount");
    client_ = combo("cbClient");
    securityLine_ = line("lblSecurityLine");
    accruedLine_ = line("lblAccrued");
    lotLine_ = line("lblLot");
    currencyLine_ = line("lblCurrency");

    auto* typeGroup = new QButtonGroup(this);
    auto* restGroup = new QButtonGroup(this);
    auto* splitGroup = new QButtonGroup(this);
    limit_ = radio("rbLimit", typeGroup);
    market_ = radio("rbMarket", typeGroup);
    queue_ = radio("rbQueue", restGroup);
    withdraw_ = radio("rbWithdraw", restGroup);
    immediate_ = radio("rbImmediate", restGroup);
    split_ = radio("rbSplit", splitGroup);
    noSplit_ = radio("rbNoSplit", splitGroup);

    price_ = NumberEdit(sidePanel_, "edPrice", 0);
    priceAI_ = NumberEdit(sidePanel_, "edPriceAI", 0);
    quantity_ = NumberEdit(sidePanel_, "edQuantity", 0);
    // The quantity edit is limited to 12 characters, below the shared limit of 20.
    quantity_->SetMaxLength(12);
    value_ = NumberEdit(sidePanel_, "edValue", 2);
    aiToPrice_ = button("btnAIToPrice");
    valueToPrice_ = button("btnValueToPrice");
    valueToLots_ = button("btnValueToLots");
    for (int64_t n : kQuantities) {
        QPushButton* b = button("btnQuantity");
        b->setObjectName(QStringLiteral("btnQuantity") + QString::number(n));
        b->setFocusPolicy(Qt::TabFocus);
        // As wide as the widest caption ("+1000"), so the row does not move while Ctrl is held.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("+10000")) + Scale(12));
        quantityButtons_.push_back(b);
    }
    activation_ = new QCheckBox(sidePanel_);
    activation_->setObjectName(QStringLiteral("chkActivation"));
    activationTime_ = new QTimeEdit(sidePanel_);
    activationTime_->setObjectName(QStringLiteral("edActivation"));
    activationTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    reference_ = new QLineEdit(sidePanel_);
    reference_->setObjectName(QStringLiteral("edReference"));
    reference_->setMaxLength(20);

    restore_ = new QPushButton(this);
    restore_->setObjectName(QStringLiteral("btnRestore"));
    repeat_ = new QPushButton(this);
    repeat_->setObjectName(QStringLiteral("btnRepeatLast"));
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("btnOk"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnClose"));
    profit_ = new QPushButton(this);
    profit_->setObjectName(QStringLiteral("btnProfit"));
    // None of these buttons becomes default on focus; the default is set explicitly in ShowModel
    // from whether the order can go.
    for (QPushButton* b : {restore_, repeat_, ok_, close_, profit_}) b->setAutoDefault(false);

    // The side panel: captions in the first column, the entries beside them.
    auto* grid = new QGridLayout(sidePanel_);
    const int m = Scale(10);
    grid->setContentsMargins(m, m, m, m);
    grid->setHorizontalSpacing(Scale(8));
    grid->setVerticalSpacing(Scale(5));
    int row = 0;
    grid->addWidget(boardLabel_, row, 0);
    // The board and security combos span columns 1 to 3. The account and client pair share one
    // row, with the client caption right-aligned in column 2.
    grid->addWidget(board_, row++, 1, 1, 3);
    grid->addWidget(securityLabel_, row, 0);
    grid->addWidget(security_, row++, 1, 1, 3);
    grid->addWidget(securityLine_, row++, 1, 1, 3);
    grid->addWidget(accountLabel_, row, 0);
    grid->addWidget(account_, row, 1);
    grid->addWidget(clientLabel_, row, 2, Qt::AlignRight);
    grid->addWidget(client_, row++, 3);
    auto* types = new QHBoxLayout;
    types->addWidget(limit_);
    types->addWidget(market_);
    types->addStretch(1);
    grid->addLayout(types, row++, 1, 1, 3);
    grid->addWidget(priceLabel_, row, 0);
    grid->addWidget(price_, row, 1);
    grid->addWidget(accruedLine_, row++, 2, 1, 2);
    grid->addWidget(priceAILabel_, row, 0);
    grid->addWidget(priceAI_, row, 1);
    grid->addWidget(aiToPrice_, row++, 2, Qt::AlignLeft);
    grid->addWidget(quantityLabel_, row, 0);
    grid->addWidget(quantity_, row, 1);
    auto* quantities = new QHBoxLayout;
    quantities->setSpacing(Scale(2));
    for (QPushButton* b : quantityButtons_) quantities->addWidget(b);
    quantities->addStretch(1);
    grid->addLayout(quantities, row++, 2, 1, 2);
    grid->addWidget(lotLine_, row++, 1, 1, 3);
    grid->addWidget(valueLabel_, row, 0);
    grid->addWidget(value_, row, 1);
    auto* valueButtons = new QHBoxLayout;
    valueButtons->setSpacing(Scale(4));
    valueButtons->addWidget(valueToPrice_);
    valueButtons->addWidget(valueToLots_);
    valueButtons->addWidget(currencyLine_);
    valueButtons->addStretch(1);
    grid->addLayout(valueButtons, row++, 2, 1, 2);
    auto* rests = new QHBoxLayout;
    rests->addWidget(queue_);
    rests->addWidget(withdraw_);
    rests->addWidget(immediate_);
    rests->addStretch(1);
    grid->addLayout(rests, row++, 1, 1, 3);
    auto* splits = new QHBoxLayout;
    splits->addWidget(split_);
    splits->addWidget(noSplit_);
    splits->addStretch(1);
    grid->addLayout(splits, row++, 1, 1, 3);
    auto* activation = new QHBoxLayout;
    activation->addWidget(activation_);
    activation->addWidget(activationTime_);
    activation->addStretch(1);
    grid->addLayout(activation, row++, 1, 1, 3);
    grid->addWidget(referenceLabel_, row, 0);
    grid->addWidget(reference_, row++, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    // Columns 1 and 3 take all the extra width, so the captions in column 0 and the client caption
    // stay at their natural size.
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(6));
    buttons->addWidget(repeat_);
    buttons->addWidget(restore_);
    buttons->addWidget(profit_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(close_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(Scale(8), Scale(8), Scale(8), Scale(8));
    root->setSpacing(0);
    root->addWidget(hint_);
    root->addSpacing(Scale(4));
    root->addWidget(sides_);
    root->addWidget(sidePanel_, 1);
    root->addSpacing(Scale(8));
    root->addLayout(buttons);

    // Input goes to the model; what it makes of it comes back through its events.
    TOrderModel* model = model_.get();
    // Connects one look-up combo to the model. The combo's current key is sent to the setter, or
    // an empty string when the combo's text is blank or it has no look-up, so clearing the text
    // clears the field in the model.
    auto pick = [this](TRavoLookupCombo* box, TDBLookup* (TBaseOrderDlgModel::*lookup)() const,
                       void (TBaseOrderDlgModel::*set)(const QString&)) {
        connect(box, &TRavoLookupCombo::LookupChanged, this, [this, box, lookup, set] {
            if (showing_) return;
            TDBLookup* l = (model_.get()->*lookup)();
            (model_.get()->*set)(l && !box->text().trimmed().isEmpty() ? l->KeyValue() : QString());
        });
    };
    pick(board_, &TBaseOrderDlgModel::Boards, &TBaseOrderDlgModel::SetBoard);
    pick(security_, &TBaseOrderDlgModel::Securities, &TBaseOrderDlgModel::SetSecurity);
    pick(account_, &TBaseOrderDlgModel::TrdAccs, &TBaseOrderDlgModel::SetAccount);
    pick(client_, &TBaseOrderDlgModel::Clients, &TBaseOrderDlgModel::SetClientCode);
    connect(price_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        // When the model rejects the price, ShowModel puts the model's own value back into the
        // edit.
        if (!showing_ && !model->SetPrice(ValueOf(price_))) ShowModel();
    });
    connect(quantity_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        // A rejected quantity is handled the same way: the edit is reset from the model.
        if (!showing_ && !model->SetQuantity(ValueOf(quantity_))) ShowModel();
    });
    connect(value_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        // Value and price-with-accrued changes are sent on without checking a result; the model's
        // data event reflects whatever it made of them.
        if (!showing_) model->SetValue(ValueOf(value_));
    });
    connect(priceAI_, &TRavoNumberEdit::ChangeValue, this, [this, model] {
        if (!showing_) model->SetPriceAI(ValueOf(priceAI_));
    });
    connect(valueToPrice_, &QPushButton::clicked, this, [model] { model->ValueToPrice(); });
    connect(valueToLots_, &QPushButton::clicked, this, [model] { model->ValueToLots(); });
    connect(aiToPrice_, &QPushButton::clicked, this, [model] { model->PriceAIToPrice(); });
    for (size_t i = 0; i < quantityButtons_.size(); ++i)
        connect(quantityButtons_[i], &QPushButton::clicked, this, [model, i] {
            // The click counts as adding when Ctrl is held at click time or adding mode is already
            // on, covering mouse clicks where the key events reached another window.
            const bool ctrl = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
            model->QuantityButton(kQuantities[i], ctrl || model->Adding());
        });
    connect(limit_, &QRadioButton::toggled, this, [this, model](bool on) {
        // Only the button being switched on sends a change. The one switched off in the same group
        // also fires toggled, and that call is ignored.
        if (on && !showing_) model->SetOrderType(TOrderModel::otLimit);
    });
    connect(market_, &QRadioButton::toggled, this, [this, model](bool on) {
        if (on && !showing_) model->SetOrderType(TOrderModel::otMarket);
    });
    const std::pair<QRadioButton*, uint8_t> rests3[] = {
        {queue_, TOrderModel::rmQueue}, {withdraw_, TOrderModel::rmWithdraw}, {immediate_, TOrderModel::rmImmediate}};
    for (const auto& [r, mode] : rests3)
        connect(r, &QRadioButton::toggled, this, [this, model, mode](bool on) {
            if (on && !showing_) model->SetRemainderMode(mode);
        });
    connect(split_, &QRadioButton::toggled, this, [this, model](bool on) {
        if (on && !showing_) model->SetSplitMode(TOrderModel::spSplit);
    });
    connect(noSplit_, &QRadioButton::toggled, this, [this, model](bool on) {
        if (on && !showing_) model->SetSplitMode(TOrderModel::spNoSplit);
    });
    connect(activation_, &QCheckBox::toggled, this, [this, model](bool on) {
        // Unchecking sends an invalid QTime, which is how the model is told there is no activation
        // time; ShowModel reads it back the same way.
        if (!showing_) model->SetActivationTime(on ? activationTime_->time() : QTime());
    });
    connect(activationTime_, &QTimeEdit::timeChanged, this, [this, model](const QTime& time) {
        // Time changes while the box is unchecked stay in the editor only and are sent when the
        // box is checked.
        if (!showing_ && activation_->isChecked()) model->SetActivationTime(time);
    });
    connect(reference_, &QLineEdit::textEdited, this, [this, model](const QString& text) {
        // textEdited fires only on user input, so the setText in ShowModel does not send the
        // reference back.
        if (!showing_) model->SetReference(text);
    });
    connect(sides_, &QTabBar::currentChanged, this, [this, model](int index) {
        // Index -1 happens while ShowSides removes every tab; it must not be sent as a side.
        if (showing_ || index < 0) return;
        // The side code is stored in each tab's data by ShowSides, not in its position, so the tab
        // order does not matter.
        model->SetSide(static_cast<uint8_t>(sides_->tabData(index).toInt()));
    });
    connect(ok_, &QPushButton::clicked, this, [this] { EnterOrder(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    connect(restore_, &QPushButton::clicked, this, [this] { RestoreOrder(); });
    connect(repeat_, &QPushButton::clicked, this, [this] { RepeatLast(); });
    connect(profit_, &QPushButton::clicked, this, [this] { CalculateProfit(); });
    // Enter in any entry sends the order when it can go.
    for (TRavoNumberEdit* e : {price_, priceAI_, quantity_, value_})
        connect(e, &TRavoNumberEdit::EnterPressed, this, [this] { EnterOrder(); });
    for (TRavoLookupCombo* c : {board_, security_, account_, client_})
        connect(c, &TRavoLookupCombo::EnterPressed, this, [this] { EnterOrder(); });
    connect(reference_, &QLineEdit::returnPressed, this, [this] { EnterOrder(); });

    // The focus order runs down the panel to OK, Close and Profit, using only the first radio of
    // each group, since a group is entered as one stop.
    setTabOrder(board_, security_);
    setTabOrder(security_, account_);
    setTabOrder(account_, client_);
    setTabOrder(client_, limit_);
    setTabOrder(limit_, price_);
    setTabOrder(price_, priceAI_);
    setTabOrder(priceAI_, quantity_);
    setTabOrder(quantity_, value_);
    setTabOrder(value_, queue_);
    setTabOrder(queue_, split_);
    setTabOrder(split_, activation_);
    setTabOrder(activation_, activationTime_);
    setTabOrder(activationTime_, reference_);
    setTabOrder(reference_, ok_);
    setTabOrder(ok_, close_);
    setTabOrder(close_, profit_);
}

void TdlgOrder::Translate(bool) {
    setWindowTitle(Text("Caption", "Order"));
    hint_->setText(Const("EditHint", "Your order is withdrawn. Click \"Restore\" to restore it"));
    boardLabel_->setText(Text("Board", "&Board:"));
    securityLabel_->setText(Text("Security", "&Security:"));
    accountLabel_->setText(Text("Account", "&Account:"));
    clientLabel_->setText(Text("Client", "C&lient:"));
    priceLabel_->setText(Text("Price", "&Price:"));
    priceAILabel_->setText(Text("PriceAI", "Price with A&I:"));
    quantityLabel_->setText(Text("Quantity", "&Lots:"));
    valueLabel_->setText(Text("Value", "&Value:"));
    referenceLabel_->setText(Text("Reference", "&Reference:"));
    boardLabel_->setBuddy(board_);
    securityLabel_->setBuddy(security_);
    accountLabel_->setBuddy(account_);
    clientLabel_->setBuddy(client_);
    priceLabel_->setBuddy(price_);
    priceAILabel_->setBuddy(priceAI_);
    quantityLabel_->setBuddy(quantity_);
    valueLabel_->setBuddy(value_);
    referenceLabel_->setBuddy(reference_);
    limit_->setText(Text("Limit", "Li&mit"));
    market_->setText(Text("Market", "Mar&ket"));
    queue_->setText(Text("Queue", "Put into &queue"));
    withdraw_->setText(Text("Withdraw", "&Withdraw the rest"));
    immediate_->setText(Text("Immediate", "Immediately or &cancel"));
    split_->setText(Text("Split", "Spli&t"));
    noSplit_->setText(Text("NoSplit", "Do &not split"));
    activation_->setText(Text("Activation", "Activate a&t"));
    aiToPrice_->setText(Text("ToPrice", "-> price"));
    valueToPrice_->setText(Text("ToPrice", "-> price"));
    valueToLots_->setText(Text("ToLots", "-> lots"));
    restore_->setText(Const("RestoreButton", "Restore"));
    repeat_->setText(Text("RepeatLast", "Repeat Last"));
    profit_->setText(Text("CalculateProfit", "Calculate pro&fit"));
    close_->setText(Text("Close", "Close"));
    // Captions change the buttons' size hints, so ArrangeMode runs again to reset the OK caption
    // and the minimum widths.
    ArrangeMode();
}

void TdlgOrder::ArrangeMode() {
    const int mode = model_->Mode();
    // Modes 1 to 3 are treated as editing: they show the hint and Restore and hide Repeat Last.
    const bool editing = mode >= 1 && mode <= 3;
    hint_->setVisible(editing);
    restore_->setVisible(editing);
    repeat_->setVisible(!editing);
    // Mode 4 sends the order to a packet instead of entering it, and the OK caption says so.
    ok_->setText(mode == 4 ? Const("ToPacketButton", "To packet") : Text("Ok", "Enter order"));
    for (QPushButton* b : {ok_, close_, restore_, repeat_, profit_})
        b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
}

void TdlgOrder::ShowSides() {
    // Tabs by the board's methods; in the edit modes only the order's own side.
    std::vector<std::pair<uint8_t, QString>> tabs;
    if (model_->CanBuy()) tabs.emplace_back(TOrderModel::sdBuy, Text("Buy", "&Buy"));
    if (model_->CanSell()) tabs.emplace_back(TOrderModel::sdSell, Text("Sell", "S&ell"));
    bool same = sides_->count() == static_cast<int>(tabs.size());
    // Tabs are compared by their side codes in order, and are rebuilt only when the list differs,
    // so a refresh with the same sides keeps the existing tabs.
    for (int i = 0; same && i < sides_->count(); ++i) same = sides_->tabData(i).toInt() == tabs[i].first;
    if (!same) {
        while (sides_->count() > 0) sides_->removeTab(0);
        for (const auto& [side, caption] : tabs) {
            const int i = sides_->addTab(caption);
            sides_->setTabData(i, side);
        }
    }
    for (int i = 0; i < sides_->count(); ++i)
        if (sides_->tabData(i).toInt() == model_->Side()) sides_->setCurrentIndex(i);
    PaintSide();
}

void TdlgOrder::PaintSide() { PaintSidePanel(*sidePanel_, model_->Side()); }

void TdlgOrder::ShowModel() {
    // The flag also makes ShowModel non-reentrant: a ShowModel reached from a handler while
    // controls are being written returns at once.
    if (showing_) return;
    showing_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{showing_};
    TOrderModel& m = *model_;
    const int d = m.Decimals();
    const bool editing = m.Mode() >= 1 && m.Mode() <= 3;
    const bool limit = m.OrderType() == TOrderModel::otLimit;
    // A board and a security must both be chosen before value, price-with-accrued and profit
    // controls can be used.
    const bool chosen = !m.Board().isEmpty() && !m.SecCode().isEmpty();

    ShowSides();
    // In mode 1 the side cannot be changed.
    sides_->setEnabled(m.Mode() != 1);
    board_->SetKeyValue(m.Board());
    security_->SetKeyValue(m.SecCode());
    account_->SetKeyValue(m.Account());
    client_->SetKeyValue(m.ClientCode());
    board_->setEnabled(!editing);
    security_->setEnabled(!editing);
    securityLine_->setEnabled(!editing);

    limit_->setChecked(limit);
    market_->setChecked(!limit);
    queue_->setChecked(m.RemainderMode() == TOrderModel::rmQueue);
    withdraw_->setChecked(m.RemainderMode() == TOrderModel::rmWithdraw);
    immediate_->setChecked(m.RemainderMode() == TOrderModel::rmImmediate);
    split_->setChecked(m.SplitMode() == TOrderModel::spSplit);
    noSplit_->setChecked(m.SplitMode() == TOrderModel::spNoSplit);
    limit_->setEnabled(m.CanLimit());
    market_->setEnabled(m.CanMarket());
    queue_->setEnabled(m.CanQueue());
    withdraw_->setEnabled(m.CanWithdrawRest());
    immediate_->setEnabled(m.CanImmediate());
    split_->setEnabled(m.CanSplit());
    noSplit_->setEnabled(m.CanNoSplit());

    for (TRavoNumberEdit* e : {price_, priceAI_}) {
        if (e->Decimals() != d) {
            // The old content is cleared before the scale changes, and Show below writes the
            // model's price at the new number of decimals.
            e->SetNull();
            e->SetDecimals(d);
        }
    }
    const int64_t step = m.MinStep();
    // The price spinner steps by the security's minimum step when it fits in 32 bits and is
    // positive; otherwise it steps by 1 (a step of 0 gives 1).
    price_->SetIncrement(step > 0 && step <= INT32_MAX ? static_cast<int32_t>(step) : 1);
    Show(price_, m.Price());
    Show(priceAI_, m.PriceAI());
    Show(quantity_, m.Quantity());
    Show(value_, m.Value());
    price_->setEnabled(limit);
    const bool valueShown = chosen && limit;
    value_->setEnabled(valueShown);
    currencyLine_->setVisible(valueShown);
    currencyLine_->setText(Format(Text("Currency", "Currency: %s"), {m.CurrencyId()}));
    const bool bond = chosen && m.IsBondType();
    priceAI_->setEnabled(valueShown && bond);
    priceAILabel_->setEnabled(priceAI_->isEnabled());
    // Copying the price with accrued into the price needs that price to be positive, not just
    // entered.
    aiToPrice_->setEnabled(priceAI_->isEnabled() && m.PriceAI() && *m.PriceAI() > 0);
    valueToPrice_->setEnabled(valueShown && m.Value() && *m.Value() > 0 && m.Quantity() && *m.Quantity() > 0);
    // Lots can be derived from a zero value, but the price needs a positive value and a positive
    // quantity, since it is found by dividing by the quantity.
    valueToLots_->setEnabled(valueShown && m.Value() && *m.Value() >= 0 && (!m.Quantity() || *m.Quantity() >= 0));
    accruedLine_->setVisible(bond);
    accruedLine_->setText(
        Format(QStringLiteral("%s: %s"), {Text("Accrued", "Accrued"), OrderMath::Text(m.AccruedInt(), d)}));
    securityLine_->setText(
        m.SecCode().isEmpty()
            ? QString()
            : Format(Text("SecurityLine", "Face value: %s, Settle code: %s"),
                     {TrimmedAmountText(m.FaceValue()) + QLatin1Char(' ') + m.FaceUnit(), m.SettleCode()}));
    lotLine_->setText(m.SecCode().isEmpty() ? QString()
                                            : Format(Text("LotLine", "Lot size: %s\n%s: %s"),
                                                     {AmountText(qint64(m.LotSize())), Text("Secs", "Secs"),
                                                      AmountText(qint64(m.Pieces()))}));
    for (size_t i = 0; i < quantityButtons_.size(); ++i)
        quantityButtons_[i]->setText((m.Adding() ? QStringLiteral("+") : QString()) + QString::number(kQuantities[i]));

    activation_->setChecked(m.ActivationTime().isValid());
    if (m.ActivationTime().isValid()) activationTime_->setTime(m.ActivationTime());
    activation_->setEnabled(m.Mode() != 1);
    // The time editor is usable only while activation is checked, and never in mode 1.
    activationTime_->setEnabled(activation_->isChecked() && m.Mode() != 1);
    // Written only when it differs, so the text being typed and its cursor are not reset on every
    // refresh.
    if (reference_->text() != m.Reference()) reference_->setText(m.Reference());
    repeat_->setEnabled(m.CanRepeatLast());
    profit_->setVisible(HasProfitCalculator() && m.Mode() != 4);
    // The profit button shows when a calculator is available outside mode 4, but works only for a
    // chosen bond while no action is running.
    profit_->setEnabled(bond && !Busy());

    const bool can = m.CanExecute() && !Busy();
    // In mode 4, OK stays enabled even when the order could not be executed, since it only stores
    // the order to a packet.
    ok_->setEnabled(can || m.Mode() == 4);
    ok_->setDefault(can);
    close_->setDefault(!can);
}

void TdlgOrder::EnterOrder() {
    if (Busy() || !isEnabled()) return;
    TOrderModel& m = *model_;
    // The same rule as the OK button: outside mode 4 nothing is sent unless the model says the
    // order can go, so pressing Enter in an entry cannot bypass it.
    if (m.Mode() != 4 && !m.CanExecute()) return;
    const int result = RunDisabled(QStringLiteral("dlgOrder.Execute"), [&] {
        if (m.Mode() != 4) return m.Execute();
        m.StoreToPacket();
        return 0;
    });
    // A result of 0 closes the dialog; mode 4 always returns 0 after storing.
    if (result == 0)
        accept();
    else
        ShowModel();  // stays open with what was entered
}

void TdlgOrder::RestoreOrder() {
    if (Busy()) return;
    if (RunDisabled(QStringLiteral("dlgOrder.Restore"), [&] { return model_->Restore(); }) == 0) accept();
}

void TdlgOrder::RepeatLast() {
    // Repeat Last does nothing in the editing modes, where its button is hidden; this also covers
    // Ctrl+R.
    if (model_->Mode() >= 1 && model_->Mode() <= 3) return;
    if (!model_->CanRepeatLast()) return;
    Guarded(QStringLiteral("dlgOrder.RepeatLast"), [&] { model_->RepeatLast(); });
}

void TdlgOrder::CalculateProfit() {
    TOrderModel& m = *model_;
    if (Busy() || m.SecCode().isEmpty() || !m.IsBondType()) return;
    TProfitCalculatorRecord record;
    record.Board = m.Board();
    record.SecCode = m.SecCode();
    record.SettleDate = QDateTime::currentDateTime();
    // The calculator counts in 10^-4 of the quote, the order in the security's decimals.
    record.Price = m.Price() ? UnitsToCalcPrice(*m.Price(), m.Decimals()) : 0;
    if (!OpenProfitCalculator(pcmOrder, record)) return;
    Guarded(QStringLiteral("dlgOrder.CalculateProfit"), [&] {
        // The calculator may come back with another security; the model switches to it before the
        // price is set, so the price uses that security's decimals.
        if (record.SecCode != m.SecCode()) m.SetSecurity(record.SecCode);
        // If the switch left no security chosen, the returned price is dropped.
        if (m.SecCode().isEmpty()) return;
        // When the calculator reports PriceKind 1, its accrued interest is taken off the returned
        // price before it is converted to the order's units.
        const double price = record.PriceKind == 1 ? record.Price - record.AccruedInt : record.Price;
        m.SetPrice(CalcPriceToUnits(price, m.Decimals()));
    });
}

bool ExecuteOrderDialog(QWidget* parent, TBaseParamSet* set, int mode) {
    TdlgOrder dialog(parent);
    PlaceDialog(dialog, parent);
    // The mode is set before the parameter set is loaded, so loading happens in the right mode.
    dialog.Model().SetMode(mode);
    if (set) dialog.Model().LoadFromParamSet(*set);
    // Adding mode starts off whatever the loaded set held, so the quantity buttons start by
    // setting the quantity rather than adding to it.
    dialog.Model().SetAdding(false);
    const bool ok = ExecAndKeepPlace(dialog, parent);
    // Only an accepted mode-4 run writes the model back into the caller's set; other modes leave
    // the set unchanged.
    if (ok && mode == 4 && set) dialog.Model().StoreToParamSet(*set);
    return ok;
}
