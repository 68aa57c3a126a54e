/*
 * Adds the settlement code of quotes to the shared withdraw-by-condition frame: a look-up box with
 * a Refresh button, and a plain-text line with the settlement date. The model is created here and
 * handed to the frame, and `Model()` casts the frame's model back to it. Picking a code goes
 * straight into the model, and Refresh asks the model to reload its codes. `ShowFields` copies the
 * model back into the fields, and `TranslateFields` only sets captions.
 */
#include "shell/wd_quotes_dialog.h"

#include "core/format.h"
#include "core/translator.h"
#include "trading/wd_quotes_model.h"
#include "views/controls/lookup_combo.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

// Each helper below looks up a key in one translation section and falls back to the English text
// given.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TransWdQuotesA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Withdrawing(const char* key, const char* english) {
    return GetText(QStringLiteral("TransWdOrdersA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Settle(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemSecSettl"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString SettleDate(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemSettleCodeA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

TdlgWdQuotes::TdlgWdQuotes(QWidget* parent) : TfrmWdCondition(std::make_unique<TWdQuotesModel>(), parent) {
    setObjectName(QStringLiteral("dlgWdQuotes"));
    TWdQuotesModel* m = &Model();
    settleLabel_ = AddLabel("lblSettleCode");
    // A pick in the box is passed to the model as its key value; the box shows the model's list of
    // codes.
    settleCode_ = AddCombo("cbSettleCode", m->SettleCodes(), [m](const QString& key) { m->SetSettleCode(key); });
    // Not auto-default, so focusing Refresh does not make it the button that Enter presses.
    refresh_ = new QPushButton(SidePanel());
    refresh_->setObjectName(QStringLiteral("btnRefreshSettleCodes"));
    refresh_->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->setSpacing(Scale(4));
    row->addWidget(settleCode_, 1);
    row->addWidget(refresh_);
    // The code row goes under the rows already in the grid: label in column 0, box and button
    // together in column 1.
    const int r = Grid()->rowCount();
    Grid()->addWidget(settleLabel_, r, 0);
    Grid()->addLayout(row, r, 1);
    settleLabel_->setBuddy(settleCode_);
    settleDate_ = AddLabel("lblSettleDate");
    settleDate_->setTextFormat(Qt::PlainText);
    // The date line sits alone in column 1 of the next free row, under the box.
    Grid()->addWidget(settleDate_, Grid()->rowCount(), 1);
    AddRow(traderLabel_, trader_);
    connect(refresh_, &QPushButton::clicked, this, [m] { m->RefreshSettleCodes(); });
    // Called last, once every field of this dialog has been placed.
    Finish();
}

TdlgWdQuotes::~TdlgWdQuotes() = default;

TWdQuotesModel& TdlgWdQuotes::Model() const { return static_cast<TWdQuotesModel&>(BaseModel()); }

QString TdlgWdQuotes::CaptionText() const { return Text("Caption", "Withdraw Quotes by Condition"); }
QString TdlgWdQuotes::BothSidesText() const {
    return Withdrawing("WdBuySell.Caption", "&Withdraw buy and sell orders");
}
QString TdlgWdQuotes::OkText() const { return Withdrawing("Ok.Caption", "Withdraw Orders"); }

void TdlgWdQuotes::TranslateFields() {
    settleLabel_->setText(Settle("SettleCode.Caption", "Sett&lement code:"));
    refresh_->setText(Text("Refresh.Caption", "Re&fresh"));
}

// The box, its label and Refresh are enabled or disabled together, as the model says.
void TdlgWdQuotes::ShowFields() {
    TWdQuotesModel& m = Model();
    settleCode_->SetKeyValue(m.SettleCode());
    const bool enabled = m.SettleCodeEnabled();
    for (QWidget* w :
         {static_cast<QWidget*>(settleCode_), static_cast<QWidget*>(settleLabel_), static_cast<QWidget*>(refresh_)})
        w->setEnabled(enabled);
    const QDate date = m.SettleDate();
    // Hidden when the model has no valid date; the text is still formatted either way.
    settleDate_->setVisible(date.isValid());
    settleDate_->setText(Format(SettleDate("SettleDate.Caption", "Settlement date: %s"), {DateText(date)}));
}

// The dialog mode is not used; with no parent, the active window is the parent.
bool ExecuteWdQuotesDialog(QWidget* parent, TBaseParamSet* set, int) {
    TdlgWdQuotes dialog(parent ? parent : QApplication::activeWindow());
    return ExecuteWdDialog(dialog, parent, set);
}
