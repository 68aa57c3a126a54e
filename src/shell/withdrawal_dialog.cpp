/*
 * Releases securities or money from a trading account, with the model holding every value and the
 * widgets only mirroring it. A user edit goes to a model setter, and the model's change events
 * call `ShowModel`, which rewrites the widgets with `showing_` set so that their change signals
 * are ignored. OK, Enter in a box or Enter in the quantity field all reach `Unblock`. In mode 4
 * that accepts the dialog without running anything, and the opener copies the values into the
 * parameter set. Otherwise the model executes while the dialog is disabled.
 */
#include "shell/withdrawal_dialog.h"

#include "core/format.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "shell/dialog_runs.h"
#include "tables/param_set.h"
#include "trading/withdrawal_model.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// One preset button for each value, in this order; index i of `quantityButtons_` matches index i
// here.
constexpr int64_t kQuantities[] = {1, 10, 50, 100, 500, 1000};

// Each helper below looks up a key in one translation section and falls back to the English text
// given.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TransRavoTransferA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Sec(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemSec"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString TrdAcc(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemTrdAcc"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Qty(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemQtyA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString QtyBase(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemQtyBaseA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Const(const char* key, const char* english) {
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Base(const char* key, const char* english) {
    return GetText(QStringLiteral("Base"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

TdlgTransRavoTransferA::TdlgTransRavoTransferA(QWidget* parent, TDialogParams* registry)
    : TfrmBasic(parent), model_(std::make_unique<TWithdrawalModel>(registry)) {
    setObjectName(QStringLiteral("dlgTransRavoTransferA"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    model_->InitLookups();
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventDataChanged);
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventModeChanged);
    Build();
    Initialize();
    ShowModel();
}

// The model member is destroyed right after this body, while the boxes are deleted later, by the
// base widget, as its children.
TdlgTransRavoTransferA::~TdlgTransRavoTransferA() {
    // The boxes point at the model's look-ups, which go with the model.
    for (TRavoLookupCombo* c : {board_, security_, account_}) c->SetLookup(nullptr);
}

// Out of range gives null: with six presets, index 6 or -1 returns nullptr.
QPushButton* TdlgTransRavoTransferA::QuantityButton(int index) const {
    return index >= 0 && index < static_cast<int>(quantityButtons_.size()) ? quantityButtons_[index] : nullptr;
}

void TdlgTransRavoTransferA::Build() {
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // Enter in any of these boxes does what OK does.
    auto combo = [this](const char* name, TLookup* lookup) {
        auto* c = new TRavoLookupCombo(this);
        c->setObjectName(QString::fromLatin1(name));
        c->SetLookup(lookup);
        connect(c, &TRavoLookupCombo::EnterPressed, this, [this] { Unblock(); });
        return c;
    };
    TWithdrawalModel* m = model_.get();
    accountGroup_ = new QGroupBox(this);
    accountGroup_->setObjectName(QStringLiteral("grpTrdAcc"));
    accountLabel_ = label("lblAccount");
    account_ = combo("cbAccount", m->TrdAccs());
    boardLabel_ = label("lblBoard");
    board_ = combo("cbBoard", m->Boards());
    // Tab 0 is a security and tab 1 is money; the captions come in `Translate`.
    kinds_ = new QTabBar(this);
    kinds_->setObjectName(QStringLiteral("tabKind"));
    kinds_->setDrawBase(false);
    kinds_->setExpanding(false);
    kinds_->addTab(QString());
    kinds_->addTab(QString());
    securityLabel_ = label("lblSecurity");
    security_ = combo("cbSecurity", m->Securities());
    quantityLabel_ = label("lblQuantity");
    // Whole, non-negative values up to sixteen nines, typed in at most 20 characters.
    quantity_ = new TRavoNumberEdit(this);
    quantity_->setObjectName(QStringLiteral("edQuantity"));
    quantity_->SetMinValue(0);
    quantity_->SetMaxValue(9999999999999999);
    quantity_->SetMaxLength(20);
    currency_ = label("lblCurrency");
    lotLine_ = label("lblLot");
    lotLine_->setTextFormat(Qt::PlainText);
    for (int64_t n : kQuantities) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("btnQuantity") + QString::number(n));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        // As wide as the widest caption ("+1000"), so the row does not move while Ctrl is held.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("+10000")) + Scale(12));
        quantityButtons_.push_back(b);
    }
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("btnOk"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnClose"));
    // Neither button is auto-default: `ShowModel` picks the default button itself, from whether OK
    // can run.
    for (QPushButton* b : {ok_, close_}) b->setAutoDefault(false);

    auto* accountRow = new QGridLayout(accountGroup_);
    accountRow->setHorizontalSpacing(Scale(8));
    accountRow->addWidget(accountLabel_, 0, 0);
    accountRow->addWidget(account_, 0, 1);
    accountRow->setColumnStretch(1, 1);

    // Column 1 stretches. Board and security span columns 1 and 2, while the quantity row puts the
    // currency in column 2.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Scale(8));
    grid->setVerticalSpacing(Scale(5));
    grid->setColumnStretch(1, 1);
    grid->addWidget(boardLabel_, 0, 0);
    grid->addWidget(board_, 0, 1, 1, 2);
    grid->addWidget(kinds_, 1, 0, 1, 3);
    grid->addWidget(securityLabel_, 2, 0);
    grid->addWidget(security_, 2, 1, 1, 2);
    grid->addWidget(quantityLabel_, 3, 0);
    grid->addWidget(quantity_, 3, 1);
    grid->addWidget(currency_, 3, 2);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(Scale(4));
    for (QPushButton* b : quantityButtons_) numbers->addWidget(b);
    numbers->addStretch(1);
    grid->addLayout(numbers, 4, 1, 1, 2);
    grid->addWidget(lotLine_, 5, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(6));
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(close_);

    auto* root = new QVBoxLayout(this);
    const int margin = Scale(10);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(Scale(8));
    root->addWidget(accountGroup_);
    root->addLayout(grid);
    root->addStretch(1);
    root->addLayout(buttons);
    setMinimumWidth(Scale(420));

    accountLabel_->setBuddy(account_);
    boardLabel_->setBuddy(board_);
    securityLabel_->setBuddy(security_);
    quantityLabel_->setBuddy(quantity_);

    // A change in a box sends its look-up key to the model, or an empty key when the box's text is
    // blank, so clearing a box clears that value. While `ShowModel` is writing, these changes are
    // dropped.
    auto pick = [this](TRavoLookupCombo* box, std::function<void(const QString&)> set) {
        connect(box, &TRavoLookupCombo::LookupChanged, this, [this, box, set = std::move(set)] {
            if (showing_) return;
            set(box->Lookup() && !box->text().trimmed().isEmpty() ? box->Lookup()->KeyValue() : QString());
        });
    };
    pick(account_, [m](const QString& key) { m->SetAccount(key); });
    pick(board_, [m](const QString& key) { m->SetBoard(key); });
    pick(security_, [m](const QString& key) { m->SetSecurity(key); });
    // Index 1 means money. An index of -1, sent when no tab is current, is ignored.
    connect(kinds_, &QTabBar::currentChanged, this, [this, m](int index) {
        if (!showing_ && index >= 0) m->SetMoney(index == 1);
    });
    connect(quantity_, &TRavoNumberEdit::ChangeValue, this, [this, m] {
        if (showing_) return;
        // When the model refuses the value, the field is rewritten with what the model kept.
        if (!m->SetQuantity(quantity_->IsNull() ? TOptInt() : TOptInt(quantity_->AsInt64()))) ShowModel();
    });
    connect(quantity_, &TRavoNumberEdit::EnterPressed, this, [this] { Unblock(); });
    for (size_t i = 0; i < quantityButtons_.size(); ++i)
        connect(quantityButtons_[i], &QPushButton::clicked, this, [m, i] {
            const bool ctrl = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
            // Ctrl is read at the moment of the click, so a click with Ctrl held passes true even
            // if the model is not in adding mode.
            m->QuantityButton(kQuantities[i], ctrl || m->Adding());
        });
    connect(ok_, &QPushButton::clicked, this, [this] { Unblock(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });

    // The tab order follows the form from top to bottom: account, board, kind, security, quantity,
    // OK, Close.
    setTabOrder(account_, board_);
    setTabOrder(board_, kinds_);
    setTabOrder(kinds_, security_);
    setTabOrder(security_, quantity_);
    setTabOrder(quantity_, ok_);
    setTabOrder(ok_, close_);
}

void TdlgTransRavoTransferA::Translate(bool) {
    setWindowTitle(Text("Caption", "Asset Withdrawal"));
    // Translations lose the blanks around a caption: they are put back here.
    accountGroup_->setTitle(QLatin1Char(' ') + Sec("TrdAccBox.Caption", "Withdraw from account").trimmed() +
                            QLatin1Char(' '));
    accountLabel_->setText(TrdAcc("TrdAcc.Caption", "Trd. &account:"));
    boardLabel_->setText(Sec("Board.Caption", "&Board:"));
    securityLabel_->setText(Sec("Sec.Caption", "&Security:"));
    kinds_->setTabText(0, Sec("Securities.Caption", "Security"));
    kinds_->setTabText(1, Sec("Money.Caption", "Money"));
    for (QPushButton* b : quantityButtons_)
        b->setToolTip(Qty("QtyButton.Hint", "Click to fill Quantity field with this value"));
    close_->setText(Base("Close.Caption", "Close"));
    // The quantity caption and the OK caption depend on the model as well as on the language, so
    // they are set in `ShowModel`.
    ShowModel();
    // Widened after the captions are set, so the size hint fits the new text, and never below 80
    // scaled pixels.
    for (QPushButton* b : {ok_, close_}) b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
}

void TdlgTransRavoTransferA::ShowModel() {
    // No re-entry. `showing_` stays true while widgets are set, so their signal handlers leave the
    // model alone, and the rollback clears it on every way out.
    if (showing_) return;
    const QScopedValueRollback<bool> done(showing_, true);
    TWithdrawalModel& m = *model_;
    const bool money = m.Money();
    account_->SetKeyValue(m.Account());
    board_->SetKeyValue(m.Board());
    security_->SetKeyValue(m.SecCode());
    kinds_->setCurrentIndex(money ? 1 : 0);
    securityLabel_->setVisible(!money);
    security_->setVisible(!money);
    for (QPushButton* b : quantityButtons_) b->setVisible(!money);
    quantityLabel_->setText(money ? Text("frmAmount.Description.Caption", "Descripition")
                                  : QtyBase("Qty.Caption", "&Quantity:"));
    currency_->setVisible(money);
    currency_->setText(m.CurrencyId());
    // Money in hundredths, securities in pieces.
    const int decimals = money ? 2 : 0;
    // Switching between pieces and money clears the field before changing decimals, so an old
    // number is not kept under the other scale.
    if (quantity_->Decimals() != decimals) {
        quantity_->SetNull();
        quantity_->SetDecimals(decimals);
    }
    // An empty model quantity empties the field. The field is written only when it differs from
    // the model, so an edit that already holds the model's value is left as typed.
    if (!m.Quantity())
        quantity_->SetNull();
    else if (quantity_->IsNull() || quantity_->AsInt64() != *m.Quantity())
        quantity_->SetScaled(*m.Quantity());
    for (size_t i = 0; i < quantityButtons_.size(); ++i)
        quantityButtons_[i]->setText((m.Adding() ? QStringLiteral("+") : QString()) + QString::number(kQuantities[i]));
    // The lot size shows only for a security that has been picked and while no quantity is
    // entered.
    lotLine_->setVisible(!money && !m.Quantity() && !m.SecCode().isEmpty());
    lotLine_->setText(Format(Text("LotSize", "Lot size: %s"), {AmountText(qint64(m.LotSize()))}));
    // In mode 4, OK puts the values into a packet instead of running them.
    ok_->setText(m.Mode() == 4 ? Const("ToPacketButton", "To packet") : Text("Ok.Caption", "Unblock"));
    // OK stays off while an execution is under way. The default button is OK when it can run, and
    // Close otherwise.
    const bool can = m.CanExecute() && !executing_;
    ok_->setEnabled(can);
    ok_->setDefault(can);
    close_->setDefault(!can);
}

void TdlgTransRavoTransferA::OnNotify(int32_t eventId, intptr_t param) {
    // Both model events repaint the whole form; any other event goes to the base class.
    if (eventId == TBaseOrderDlgModel::EventDataChanged || eventId == TBaseOrderDlgModel::EventModeChanged)
        ShowModel();
    else
        TfrmBasic::OnNotify(eventId, param);
}

bool TdlgTransRavoTransferA::event(QEvent* event) {
    // Holding Ctrl turns the quantity buttons into adding ones, wherever the focus is.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A press or shortcut check of Ctrl turns adding on, and its release turns it off.
        if (key->key() == Qt::Key_Control) model_->SetAdding(event->type() != QEvent::KeyRelease);
    } else if (event->type() == QEvent::WindowDeactivate) {
        // A Ctrl release that happens while another window is active never comes here, so leaving
        // the window ends adding.
        model_->SetAdding(false);
    }
    return TfrmBasic::event(event);
}

void TdlgTransRavoTransferA::showEvent(QShowEvent* event) {
    TfrmBasic::showEvent(event);
    // The account box takes the focus after the base class has shown the window.
    account_->setFocus();
}

void TdlgTransRavoTransferA::Unblock() {
    // This ignores a second OK or Enter while the model runs, a disabled dialog, and a model that
    // cannot execute yet.
    if (executing_ || !isEnabled() || !model_->CanExecute()) return;
    if (model_->Mode() == 4) {
        // Mode 4 only closes the dialog; the opener then stores the values in the parameter set.
        accept();
        return;
    }
    // While this is set, `ShowModel` keeps OK disabled, and calls to `Unblock` return at once.
    executing_ = true;
    const int result =
        RunDisabled(QStringLiteral("dlgTransRavoTransferA.Execute"), [this] { return model_->Execute(); });
    executing_ = false;
    if (result == 0)
        accept();
    else
        ShowModel();  // stays open with what was entered
}

// The mode is set before the parameter set is loaded, and adding is turned off after it. Only in
// mode 4, closed with OK, are the values written back to the set.
bool ExecuteWithdrawalDialog(QWidget* parent, TBaseParamSet* set, int dialogMode) {
    if (!TWithdrawalModel::TranSelected()) {
        ShowMessage(TMessageKind::Information,
                    Format(Text("NoTranBoard",
                                "Assets are withdrawn through the board %s, which is not among your "
                                "selected boards."),
                           {QStringLiteral("TRAN")}));
        return false;
    }
    TdlgTransRavoTransferA dialog(parent ? parent : QApplication::activeWindow());
    PlaceDialog(dialog, parent);
    dialog.Model().SetMode(dialogMode);
    if (set) dialog.Model().LoadFromParamSet(*set);
    dialog.Model().SetAdding(false);
    const bool ok = ExecAndKeepPlace(dialog, parent);
    if (ok && dialogMode == 4 && set) dialog.Model().StoreToParamSet(*set);
    return ok;
}
