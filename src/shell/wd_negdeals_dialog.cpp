/*
 * Withdraws sent negotiated deals, or rejects received ones, on a TWdNegdealsModel. It adds a
 * counterparty row and then the frame's trader row to the grid before calling Finish. The window
 * caption, the both-sides text and the OK text are all chosen from the model's Rejecting flag.
 * ShowFields enables the trader only for a withdrawal and the counterparty only for a reject.
 */
#include "shell/wd_negdeals_dialog.h"

#include "core/translator.h"
#include "data/db_lookup.h"
#include "trading/wd_negdeals_model.h"
#include "views/controls/lookup_combo.h"

#include <QApplication>
#include <QLabel>

namespace {

QString Withdrawing(const char* key, const char* english) {
    return GetText(QStringLiteral("TransWdOrdersA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Rejecting(const char* key, const char* english) {
    return GetText(QStringLiteral("TransRejectNegdealsA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString WdCaption(const char* key, const char* english) {
    return GetText(QStringLiteral("TransWdNegdeals"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString RejectCaption(const char* key, const char* english) {
    return GetText(QStringLiteral("TransRejectNegdeals"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString CpFirm(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemCpFirm"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

TdlgWdNegdeals::TdlgWdNegdeals(QWidget* parent) : TfrmWdCondition(std::make_unique<TWdNegdealsModel>(), parent) {
    setObjectName(QStringLiteral("dlgWdNegdeals"));
    // The raw model pointer is captured by the setter lambda; the model is owned by the base
    // through its unique_ptr, so it lives as long as the dialog.
    TWdNegdealsModel* m = &Model();
    counterpartyLabel_ = AddLabel("lblCpFirm");
    counterparty_ = AddCombo("cbCpFirm", m->Counterparties(), [m](const QString& key) { m->SetCounterparty(key); });
    AddRow(counterpartyLabel_, counterparty_);
    // The trader row comes after the counterparty row; the base created the trader box without
    // placing it.
    AddRow(traderLabel_, trader_);
    Finish();
}

TdlgWdNegdeals::~TdlgWdNegdeals() = default;

// The cast relies on the constructor passing the base a TWdNegdealsModel.
TWdNegdealsModel& TdlgWdNegdeals::Model() const { return static_cast<TWdNegdealsModel&>(BaseModel()); }

QString TdlgWdNegdeals::CaptionText() const {
    // Reads Rejecting each time it is called; a mode change leads to Translate, which calls these
    // caption methods again.
    return Model().Rejecting() ? RejectCaption("Caption", "Reject Negdeals By Condition")
                               : WdCaption("Caption", "Withdraw Negdeals by Condition");
}

QString TdlgWdNegdeals::BothSidesText() const {
    return Model().Rejecting() ? Rejecting("WdBuySell.Caption", "&Reject buy and sell orders")
                               : Withdrawing("WdBuySell.Caption", "&Withdraw buy and sell orders");
}

QString TdlgWdNegdeals::OkText() const {
    return Model().Rejecting() ? Rejecting("Ok.Caption", "Reject Orders")
                               : Withdrawing("Ok.Caption", "Withdraw Orders");
}

void TdlgWdNegdeals::TranslateFields() { counterpartyLabel_->setText(CpFirm("CpFirm.Caption", "C&ounterparty:")); }

void TdlgWdNegdeals::ShowFields() {
    TWdNegdealsModel& m = Model();
    counterparty_->SetKeyValue(m.Counterparty());
    // The trader is chosen for a withdrawal, the counterparty for a reject.
    trader_->setEnabled(!m.Rejecting());
    traderLabel_->setEnabled(!m.Rejecting());
    counterparty_->setEnabled(m.Rejecting());
    counterpartyLabel_->setEnabled(m.Rejecting());
}

void TdlgWdNegdeals::showEvent(QShowEvent* event) {
    TfrmWdCondition::showEvent(event);
    (Model().Rejecting() ? counterparty_ : trader_)->setFocus();
}

bool ExecuteWdNegdealsDialog(QWidget* parent, TBaseParamSet* set, int) {
    // Uses the active window when there is no parent; the set loaded in ExecuteWdDialog decides
    // whether the dialog withdraws or rejects.
    TdlgWdNegdeals dialog(parent ? parent : QApplication::activeWindow());
    return ExecuteWdDialog(dialog, parent, set);
}
