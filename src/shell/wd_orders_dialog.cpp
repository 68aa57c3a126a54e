/*
 * Withdraws orders by condition on a TWdOrdersModel. Below the board and security rows it adds a
 * settlement note line, the account, the client, the frame's trader, a condition choice and a
 * price, and then calls Finish. Edits go to the model setters only when showing_ is clear.
 * ShowFields writes the values back and keeps the price edit's decimals and step in line with the
 * model.
 */
#include "shell/wd_orders_dialog.h"

#include "core/translator.h"
#include "data/db_lookup.h"
#include "trading/wd_orders_model.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TransWdOrdersA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString TrdAcc(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemTrdAcc"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Client(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemTrdAccGroup"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Price(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemPriceBase"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Settle(const char* key, const char* english) {
    return GetText(QStringLiteral("TransElemSecSettlA"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

TdlgWdOrders::TdlgWdOrders(QWidget* parent) : TfrmWdCondition(std::make_unique<TWdOrdersModel>(), parent) {
    setObjectName(QStringLiteral("dlgWdOrders"));
    TWdOrdersModel* m = &Model();
    settleLine_ = AddLabel("lblSettleCode");
    settleLine_->setTextFormat(Qt::PlainText);
    // The note line sits in column 1 of its own row, without a label.
    Grid()->addWidget(settleLine_, Grid()->rowCount(), 1);
    accountLabel_ = AddLabel("lblAccount");
    account_ = AddCombo("cbAccount", m->TrdAccs(), [m](const QString& key) { m->SetAccount(key); });
    AddRow(accountLabel_, account_);
    clientLabel_ = AddLabel("lblClient");
    client_ = AddCombo("cbClient", m->Clients(), [m](const QString& key) { m->SetClientCode(key); });
    AddRow(clientLabel_, client_);
    AddRow(traderLabel_, trader_);

    conditionLabel_ = AddLabel("lblCondition");
    condition_ = new QComboBox(SidePanel());
    condition_->setObjectName(QStringLiteral("cbCondition"));
    // The item index is passed to the model as the condition (0 blank, 1 "=", 2 "<", 3 ">").
    // ShowFields sets the index back from Condition(), so the order here must match the model's.
    condition_->addItems({QString(), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")});
    AddRow(conditionLabel_, condition_);
    priceLabel_ = AddLabel("lblPrice");
    price_ = new TRavoNumberEdit(SidePanel());
    price_->setObjectName(QStringLiteral("edPrice"));
    price_->SetMinValue(0);
    price_->SetMaxValue(9999999999999999);
    price_->SetMaxLength(20);
    AddRow(priceLabel_, price_);

    connect(condition_, &QComboBox::currentIndexChanged, this, [this, m](int index) {
        if (!showing_ && index >= 0) m->SetCondition(static_cast<uint8_t>(index));
    });
    connect(price_, &TRavoNumberEdit::ChangeValue, this, [this, m] {
        if (showing_) return;
        // An empty edit sends an empty TOptInt, so clearing the price clears it in the model
        // instead of sending zero.
        m->SetPrice(price_->IsNull() ? TOptInt() : TOptInt(price_->AsInt64()));
    });
    // Enter in the price edit runs Withdraw, just as it does in the look-up boxes.
    connect(price_, &TRavoNumberEdit::EnterPressed, this, [this] { Withdraw(); });
    Finish();
}

TdlgWdOrders::~TdlgWdOrders() = default;

TWdOrdersModel& TdlgWdOrders::Model() const { return static_cast<TWdOrdersModel&>(BaseModel()); }

QString TdlgWdOrders::CaptionText() const { return Text("Caption", "Withdraw Orders by Condition"); }
QString TdlgWdOrders::BothSidesText() const { return Text("WdBuySell.Caption", "&Withdraw buy and sell orders"); }
QString TdlgWdOrders::OkText() const { return Text("Ok.Caption", "Withdraw Orders"); }

void TdlgWdOrders::TranslateFields() {
    accountLabel_->setText(TrdAcc("TrdAcc.Caption", "Trd. &account:"));
    clientLabel_->setText(Client("Client.Caption", "C&lient:"));
    conditionLabel_->setText(Text("Condition.Caption", "Co&ndition:"));
    priceLabel_->setText(Price("Price.Caption", "&Price:"));
}

void TdlgWdOrders::ShowFields() {
    TWdOrdersModel& m = Model();
    account_->SetKeyValue(m.Account());
    client_->SetKeyValue(m.ClientCode());
    settleLine_->setText(
        m.SettleNote(Settle("SettleCode.Caption", "Face value: %s, Settle code: %s, Settle currency: %s")));
    // The note line is hidden when the model gives an empty note.
    settleLine_->setVisible(!settleLine_->text().isEmpty());
    condition_->setCurrentIndex(m.Condition());
    // On a change of decimals the old value is cleared first, so it is not read again at the new
    // scale; the model's price is written back below.
    if (price_->Decimals() != m.Decimals()) {
        price_->SetNull();
        price_->SetDecimals(m.Decimals());
    }
    const int64_t step = m.MinStep();
    // The increment must fit in int32. A step of zero or below, or one above INT32_MAX, falls back
    // to 1; for example, step 0 gives 1 and step 5 stays 5.
    price_->SetIncrement(step > 0 && step <= INT32_MAX ? static_cast<int32_t>(step) : 1);
    // A missing model price clears the edit. Otherwise the edit is written only when its value
    // differs, so a redraw leaves an edit that already matches untouched.
    if (!m.Price())
        price_->SetNull();
    else if (price_->IsNull() || price_->AsInt64() != *m.Price())
        price_->SetScaled(*m.Price());
    // The price edit and its label follow the model's PriceEnabled.
    price_->setEnabled(m.PriceEnabled());
    priceLabel_->setEnabled(m.PriceEnabled());
}

bool ExecuteWdOrdersDialog(QWidget* parent, TBaseParamSet* set, int) {
    // Uses the active window when there is no parent; ExecuteWdDialog loads the set and runs the
    // dialog.
    TdlgWdOrders dialog(parent ? parent : QApplication::activeWindow());
    return ExecuteWdDialog(dialog, parent, set);
}
