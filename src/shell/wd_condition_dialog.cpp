/*
 * Provides the frame for withdraw-by-condition dialogs built on a TWdConditionModel. The
 * constructor creates the side tabs, the both-sides box, the coloured panel with its board and
 * security rows, and an unplaced trader box. A subclass then adds its rows to Grid() and calls
 * Finish, which lays everything out and shows the model. Control edits are written into the model,
 * and its data and mode events come back through OnNotify to ShowModel. The showing_ flag marks
 * the time when controls are being filled from the model, so their change signals are not fed back
 * into it.
 */
#include "shell/wd_condition_dialog.h"

#include "core/translator.h"
#include "data/db_lookup.h"
#include "shell/dialog_runs.h"
#include "trading/wd_condition_model.h"
#include "views/controls/lookup_combo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Each helper reads one translation section and falls back to the English text when the key has no
// translation.
QString Sides(const char* key, const char* english) {
    return GetText(QStringLiteral("BaseTEBuySell"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Sec(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemSec"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Trader(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemTrader"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Base(const char* key, const char* english) {
    return GetText(QStringLiteral("Base"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// Any side value other than sdBuy gets the Sell caption.
QString SideCaption(int side) { return side == TWdConditionModel::sdBuy ? Sides("Buy", "Buy") : Sides("Sell", "Sell"); }

}  // namespace

TfrmWdCondition::TfrmWdCondition(std::unique_ptr<TWdConditionModel> model, QWidget* parent)
    : TfrmBasic(parent), model_(std::move(model)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Look-ups are prepared before any box is created, because AddCombo binds each box to one of
    // them.
    model_->InitLookups();
    // Both data changes and mode changes are handled in OnNotify.
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventDataChanged);
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventModeChanged);

    sides_ = new QTabBar(this);
    sides_->setObjectName(QStringLiteral("tabSide"));
    sides_->setDrawBase(false);
    sides_->setExpanding(false);
    both_ = new QCheckBox(this);
    both_->setObjectName(QStringLiteral("chkWdBuySell"));
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("panSide"));
    panel_->setAutoFillBackground(true);
    grid_ = new QGridLayout(panel_);
    const int m = Scale(10);
    grid_->setContentsMargins(m, m, m, m);
    grid_->setHorizontalSpacing(Scale(8));
    grid_->setVerticalSpacing(Scale(5));
    grid_->setColumnStretch(1, 1);

    TWdConditionModel* mdl = model_.get();
    boardLabel_ = AddLabel("lblBoard");
    board_ = AddCombo("cbBoard", mdl->Boards(), [mdl](const QString& key) { mdl->SetBoard(key); });
    AddRow(boardLabel_, board_);
    securityLabel_ = AddLabel("lblSecurity");
    security_ = AddCombo("cbSecurity", mdl->Securities(), [mdl](const QString& key) { mdl->SetSecurity(key); });
    AddRow(securityLabel_, security_);
    traderLabel_ = AddLabel("lblTrader");
    // The trader box is created but not placed in a row; each dialog adds it with AddRow at the
    // place its layout needs.
    trader_ = AddCombo("cbTrader", mdl->Traders(), [mdl](const QString& key) { mdl->SetTrader(key); });

    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("btnOk"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnClose"));
    // Not auto-default, so the default button stays whichever one ShowModel chooses.
    for (QPushButton* b : {ok_, close_}) b->setAutoDefault(false);

    connect(sides_, &QTabBar::currentChanged, this, [this](int index) {
        // Ignored while ShowModel sets the current tab, and when the tab bar becomes empty (index
        // -1).
        if (showing_ || index < 0) return;
        model_->SetSide(static_cast<uint8_t>(sides_->tabData(index).toInt()));
        // Refused while both sides are chosen: the tabs show the model again.
        ShowModel();
    });
    connect(both_, &QCheckBox::toggled, this, [this](bool on) {
        // Only a toggle made by the user reaches the model.
        if (!showing_) model_->SetBothSides(on);
    });
    connect(ok_, &QPushButton::clicked, this, [this] { Withdraw(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
}

TfrmWdCondition::~TfrmWdCondition() {
    // The boxes point at the model's look-ups, which go with the model.
    for (TRavoLookupCombo* c : combos_) c->SetLookup(nullptr);
}

QLabel* TfrmWdCondition::AddLabel(const char* name) {
    auto* label = new QLabel(panel_);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

TRavoLookupCombo* TfrmWdCondition::AddCombo(const char* name, TLookup* lookup,
                                            std::function<void(const QString&)> set) {
    auto* box = new TRavoLookupCombo(panel_);
    box->setObjectName(QString::fromLatin1(name));
    box->SetLookup(lookup);
    combos_.push_back(box);
    // Sends the chosen key after a user change. It sends an empty key when the box has no look-up
    // or its text is blank, so clearing the text clears the value in the model.
    connect(box, &TRavoLookupCombo::LookupChanged, this, [this, box, set = std::move(set)] {
        if (showing_) return;
        TLookup* l = box->Lookup();
        set(l && !box->text().trimmed().isEmpty() ? l->KeyValue() : QString());
    });
    // Enter in any look-up box tries to withdraw, just as OK does.
    connect(box, &TRavoLookupCombo::EnterPressed, this, [this] { Withdraw(); });
    return box;
}

void TfrmWdCondition::AddRow(QLabel* label, QWidget* field) {
    // Each call appends a row below the existing ones, so rows appear in the order they are added.
    const int row = grid_->rowCount();
    grid_->addWidget(label, row, 0);
    grid_->addWidget(field, row, 1);
    // The buddy lets the "&" shortcut in the label move focus to the field.
    label->setBuddy(field);
}

void TfrmWdCondition::Finish() {
    auto* top = new QHBoxLayout;
    top->setSpacing(Scale(12));
    top->addWidget(sides_);
    top->addStretch(1);
    top->addWidget(both_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(6));
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(close_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(Scale(8), Scale(8), Scale(8), Scale(8));
    root->setSpacing(0);
    root->addLayout(top);
    root->addWidget(panel_, 1);
    root->addSpacing(Scale(8));
    root->addLayout(buttons);
    setMinimumWidth(Scale(420));

    // Initialize and the first ShowModel run only after every row exists, because ShowFields uses
    // the controls the subclass built.
    Initialize();
    ShowModel();
}

void TfrmWdCondition::OnNotify(int32_t eventId, intptr_t param) {
    // A mode change can change captions, so the texts are redone before the controls are filled.
    if (eventId == TBaseOrderDlgModel::EventModeChanged) {
        Translate(true);
        ShowModel();
    } else if (eventId == TBaseOrderDlgModel::EventDataChanged) {
        ShowModel();
    } else {
        TfrmBasic::OnNotify(eventId, param);
    }
}

void TfrmWdCondition::Translate(bool) {
    setWindowTitle(CaptionText());
    both_->setText(BothSidesText());
    ok_->setText(OkText());
    close_->setText(Base("Close.Caption", "Close"));
    boardLabel_->setText(Sec("Board.Caption", "&Board:"));
    securityLabel_->setText(Sec("Sec.Caption", "&Security:"));
    traderLabel_->setText(Trader("Trader.Caption", "&Trader:"));
    TranslateFields();
    // The tabs' captions are the language's too.
    for (int i = 0; i < sides_->count(); ++i) sides_->setTabText(i, SideCaption(sides_->tabData(i).toInt()));
    ShowModel();
    // Button widths are set after the texts, because they depend on the translated captions.
    for (QPushButton* b : {ok_, close_}) b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
}

void TfrmWdCondition::ShowSides() {
    const std::vector<uint8_t> sides = model_->Sides();
    // Tabs are rebuilt only when the model's list of sides differs from the tab data in count or
    // order. For example, tabs [buy, sell] against sides [buy] are all removed and one buy tab is
    // added.
    bool same = sides_->count() == static_cast<int>(sides.size());
    for (int i = 0; same && i < sides_->count(); ++i) same = sides_->tabData(i).toInt() == sides[i];
    if (!same) {
        while (sides_->count() > 0) sides_->removeTab(0);
        for (uint8_t side : sides) {
            const int i = sides_->addTab(SideCaption(side));
            // Each tab stores its side value, so matching tabs to the model does not depend on tab
            // order.
            sides_->setTabData(i, side);
        }
    }
    // Both sides: no tab stands out.
    int current = -1;
    for (int i = 0; i < sides_->count(); ++i)
        if (sides_->tabData(i).toInt() == model_->Side()) current = i;
    // When no tab matches the model's side, the current tab is left unchanged.
    if (current >= 0) sides_->setCurrentIndex(current);
    sides_->setEnabled(!model_->BothSides());
    both_->setChecked(model_->BothSides());
    // The panel colour follows the model's side.
    PaintSidePanel(*panel_, model_->Side());
}

void TfrmWdCondition::ShowModel() {
    // Nested calls made by control signals during an update return at once.
    if (showing_) return;
    // The rollback sets showing_ back to false when the scope ends.
    const QScopedValueRollback<bool> done(showing_, true);
    ShowSides();
    board_->SetKeyValue(model_->Board());
    security_->SetKeyValue(model_->SecCode());
    trader_->SetKeyValue(model_->Trader());
    ShowFields();
    // OK is disabled while a request is running. OK is the default button only when it can be
    // used; otherwise Close is the default.
    const bool can = model_->CanExecute() && !executing_;
    ok_->setEnabled(can);
    ok_->setDefault(can);
    close_->setDefault(!can);
}

void TfrmWdCondition::keyPressEvent(QKeyEvent* event) {
    // Return and Enter anywhere in the dialog go to Withdraw, which ignores them when it cannot
    // run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Withdraw();
        return;
    }
    TfrmBasic::keyPressEvent(event);
}

void TfrmWdCondition::Withdraw() {
    // Refuses a second entry during a run, calls made while the dialog is disabled, and a model
    // that cannot execute.
    if (executing_ || !isEnabled() || !model_->CanExecute()) return;
    executing_ = true;
    // Execute runs through RunDisabled under that name; a result of 0 means the request went
    // through.
    const int result = RunDisabled(QStringLiteral("WdCondition.Execute"), [this] { return model_->Execute(); });
    executing_ = false;
    if (result == 0)
        accept();
    else
        ShowModel();  // stays open with what was entered
}

bool ExecuteWdDialog(TfrmWdCondition& dialog, QWidget* parent, TBaseParamSet* set) {
    PlaceDialog(dialog, parent);
    // The model is loaded from the set after placement and before the dialog runs; without a set,
    // the model keeps what it already holds.
    if (set) dialog.BaseModel().LoadFromParamSet(*set);
    // Returns the result of ExecAndKeepPlace.
    return ExecAndKeepPlace(dialog, parent);
}
