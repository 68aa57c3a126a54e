/*
 * A base dialog for entering a deal through a TDealDlgModel that it owns. It is built in three
 * steps. The constructor lays out the board, security and settlement-code rows, plus optional
 * counterparty rows, in a tinted panel. Further rows may then be added through AddRow, AddWide,
 * AddLayout or AddReferences. Finish adds the quantity and the buttons, attaches the model's
 * look-ups and shows the model. Edits go into the model's setters, and the model's
 * EventDataChanged and EventModeChanged come back through ShowModel. The showing_ flag keeps
 * ShowModel's own widget updates from being sent back to the model.
 */
#include "shell/deal_dialog_base.h"
#include "shell/dialog_runs.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/mem_lookup.h"
#include "shell/main_window.h"
#include "tables/param_set.h"
#include "trading/deal_dlg_model.h"
#include "trading/settle_code_lookup.h"
#include "views/controls/drawing.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"
#include "views/forms/dialog_positions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kBuyColour = 13890003;   // pale green
constexpr uint32_t kSellColour = 13421817;  // pale red

// Texts shared with other dialogs come from the Consts section; the deal dialog's own texts come
// from dlgDeal.
QString Const(const char* key, const char* english) {
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("dlgDeal"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

TfrmDealBasic::TfrmDealBasic(std::unique_ptr<TDealDlgModel> model, QWidget* parent)
    : TfrmBasic(parent), model_(std::move(model)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Both notifications arrive in OnNotify; a mode change rearranges the buttons before the model
    // is shown again.
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventDataChanged);
    Subscribe(&model_->Publisher(), TBaseOrderDlgModel::EventModeChanged);

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("lblEditHint"));
    hint_->setWordWrap(true);
    hint_->setAutoFillBackground(true);
    QPalette hintPalette = hint_->palette();
    hintPalette.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC2));
    hintPalette.setColor(QPalette::WindowText, Qt::black);
    hint_->setPalette(hintPalette);
    hint_->setContentsMargins(Scale(8), Scale(6), Scale(8), Scale(6));
    sides_ = new QTabBar(this);
    sides_->setObjectName(QStringLiteral("tabSide"));
    sides_->setDrawBase(false);
    sides_->setExpanding(false);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("panSide"));
    panel_->setAutoFillBackground(true);
    grid_ = new QGridLayout(panel_);
    const int m = Scale(10);
    grid_->setContentsMargins(m, m, m, m);
    grid_->setHorizontalSpacing(Scale(8));
    grid_->setVerticalSpacing(Scale(5));
    grid_->setColumnStretch(1, 1);

    boardLabel_ = Label("lblBoard");
    securityLabel_ = Label("lblSecurity");
    settleLabel_ = Label("lblSettleCode");
    quantityLabel_ = Label("lblQuantity");
    board_ = Combo("cbBoard");
    security_ = Combo("cbSecurity");
    settle_ = Combo("cbSettleCode");
    refresh_ = Button("btnQuerySettleCodes");
    settleLine_ = Label("lblSettleLine");
    lotLine_ = Label("lblLot");
    // Quantity is a whole number, with no decimals and at most 12 characters.
    quantity_ = Number("edQuantity", 0);
    quantity_->SetMaxLength(12);
    // Rows appear in call order: board, security, settlement code with Refresh beside it, then the
    // settlement-date line.
    AddRow(boardLabel_, board_);
    AddRow(securityLabel_, security_);
    AddRow(settleLabel_, settle_, refresh_);
    AddWide(settleLine_);
    // The counterparty rows exist only when the model asks for them. Otherwise firm_, account_ and
    // client_ stay null, and later code tests firm_ for all three.
    if (model_->HasCounterparty()) {
        firmLabel_ = Label("lblFirm");
        accountLabel_ = Label("lblAccount");
        clientLabel_ = Label("lblClient");
        firm_ = Combo("cbFirm");
        account_ = Combo("cbAccount");
        client_ = Combo("cbClient");
        AddRow(firmLabel_, firm_);
        AddRow(accountLabel_, account_);
        AddRow(clientLabel_, client_);
    }

    TDealDlgModel* dm = model_.get();
    // Wires one combo: a change of look-up sets the model field, with an empty string when the
    // visible text is blank, and Enter tries the deal.
    auto pick = [this](TRavoLookupCombo* box, auto apply) {
        connect(box, &TRavoLookupCombo::LookupChanged, this, [this, box, apply] {
            // Ignored while ShowModel is writing into the combos, and while the combo has no
            // look-up yet, which holds until Finish.
            if (showing_ || !box->Lookup()) return;
            apply(box->text().trimmed().isEmpty() ? QString() : box->Lookup()->KeyValue());
        });
        connect(box, &TRavoLookupCombo::EnterPressed, this, [this] { EnterDeal(); });
    };
    pick(board_, [dm](const QString& v) { dm->SetBoard(v); });
    pick(security_, [dm](const QString& v) { dm->SetSecurity(v); });
    pick(settle_, [dm](const QString& v) { dm->SetSettleCode(v); });
    if (firm_) {
        pick(firm_, [dm](const QString& v) { dm->SetCpFirm(v); });
        pick(account_, [dm](const QString& v) { dm->SetAccount(v); });
        pick(client_, [dm](const QString& v) { dm->SetClientCode(v); });
    }
    connect(refresh_, &QPushButton::clicked, this,
            [this] { Guarded(QStringLiteral("dlgDeal.QuerySettleCodes"), [&] { model_->QuerySettleCodes(); }); });
    connect(quantity_, &TRavoNumberEdit::EnterPressed, this, [this] { EnterDeal(); });
    connect(sides_, &QTabBar::currentChanged, this, [this, dm](int index) {
        // Tab changes made by ShowSides, and the -1 sent when the last tab is removed, are not
        // passed to the model.
        if (showing_ || index < 0) return;
        // Each tab carries its side code as data, so the index is turned back into that code.
        dm->SetSide(static_cast<uint8_t>(sides_->tabData(index).toInt()));
    });
}

TfrmDealBasic::~TfrmDealBasic() {
    // The combos point at the model's look-ups, which go with the model.
    for (TRavoLookupCombo* c : {board_, security_, settle_, firm_, account_, client_})
        if (c) c->SetLookup(nullptr);
}

QLabel* TfrmDealBasic::Label(const char* name) {
    auto* l = new QLabel(panel_);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Number fields are non-negative, at most 9999999999999999 and at most 20 characters; the decimals
// are set per field.
TRavoNumberEdit* TfrmDealBasic::Number(const char* name, int decimals) {
    auto* edit = new TRavoNumberEdit(panel_);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDecimals(decimals);
    edit->SetMinValue(0);
    edit->SetMaxValue(9999999999999999);
    edit->SetMaxLength(20);
    return edit;
}

TRavoLookupCombo* TfrmDealBasic::Combo(const char* name) {
    auto* c = new TRavoLookupCombo(panel_);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* TfrmDealBasic::Button(const char* name) {
    auto* b = new QPushButton(panel_);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// With an extra widget, the field takes column 1 and the extra takes column 2; without one, the
// field spans both. row_ only grows, so rows appear in the order they are added.
void TfrmDealBasic::AddRow(QLabel* label, QWidget* field, QWidget* extra) {
    grid_->addWidget(label, row_, 0);
    if (extra) {
        grid_->addWidget(field, row_, 1);
        grid_->addWidget(extra, row_, 2);
    } else {
        grid_->addWidget(field, row_, 1, 1, 2);
    }
    label->setBuddy(field);
    ++row_;
}

void TfrmDealBasic::AddWide(QWidget* field) { grid_->addWidget(field, row_++, 1, 1, 2); }

void TfrmDealBasic::AddLayout(QLayout* layout) { grid_->addLayout(layout, row_++, 1, 1, 2); }

// Adds the reference rows. Called before Finish, ok_ is still null and Finish sets the texts
// later. Called after, the new rows are translated and filled at once.
void TfrmDealBasic::AddReferences() {
    referenceLabel_ = Label("lblReference");
    matchLabel_ = Label("lblMatchRef");
    reference_ = new QLineEdit(panel_);
    reference_->setObjectName(QStringLiteral("edReference"));
    reference_->setMaxLength(20);
    matchRef_ = new QLineEdit(panel_);
    matchRef_->setObjectName(QStringLiteral("edMatchRef"));
    matchRef_->setMaxLength(10);
    AddRow(referenceLabel_, reference_);
    AddRow(matchLabel_, matchRef_);
    TDealDlgModel* dm = model_.get();
    // textEdited fires only on user edits, not on setText, so ShowModel's updates do not feed back
    // into the model.
    connect(reference_, &QLineEdit::textEdited, this, [this, dm](const QString& text) {
        if (!showing_) dm->SetReference(text);
    });
    connect(matchRef_, &QLineEdit::textEdited, this, [this, dm](const QString& text) {
        if (!showing_) dm->SetMatchRef(text);
    });
    for (QLineEdit* e : {reference_, matchRef_}) connect(e, &QLineEdit::returnPressed, this, [this] { EnterDeal(); });
    if (ok_) {
        Translate(true);
        ShowModel();
    }
}

void TfrmDealBasic::Finish() {
    // The quantity row and the lot line go below every row added before this call.
    AddRow(quantityLabel_, quantity_);
    AddWide(lotLine_);
    repeat_ = new QPushButton(this);
    repeat_->setObjectName(QStringLiteral("btnRepeatLast"));
    restore_ = new QPushButton(this);
    restore_->setObjectName(QStringLiteral("btnRestore"));
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("btnOk"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnClose"));
    // No button takes the default role through focus; ShowModel chooses between OK and Close.
    for (QPushButton* b : {restore_, repeat_, ok_, close_}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(6));
    buttons->addWidget(repeat_);
    buttons->addWidget(restore_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(close_);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(Scale(8), Scale(8), Scale(8), Scale(8));
    root->setSpacing(0);
    root->addWidget(hint_);
    root->addSpacing(Scale(4));
    root->addWidget(sides_);
    root->addWidget(panel_, 1);
    root->addSpacing(Scale(8));
    root->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { EnterDeal(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    connect(restore_, &QPushButton::clicked, this, [this] { RestoreDeal(); });
    connect(repeat_, &QPushButton::clicked, this, [this] { RepeatLast(); });

    // The combos get their look-ups only after the model has built them.
    model_->InitLookups();
    board_->SetLookup(model_->Boards());
    security_->SetLookup(model_->Securities());
    settle_->SetLookup(model_->SettleCodes().Codes());
    if (firm_) {
        firm_->SetLookup(model_->Firms());
        account_->SetLookup(model_->TrdAccs());
        client_->SetLookup(model_->Clients());
    }
    Initialize();
    ArrangeMode();
    // The first ShowModel that does anything: every earlier call returned because ok_ was null.
    ShowModel();
}

void TfrmDealBasic::OnNotify(int32_t eventId, intptr_t param) {
    if (eventId == TBaseOrderDlgModel::EventModeChanged) {
        ArrangeMode();
        ShowModel();
    } else if (eventId == TBaseOrderDlgModel::EventDataChanged) {
        ShowModel();
    } else {
        TfrmBasic::OnNotify(eventId, param);
    }
}

QString TfrmDealBasic::BandText() const {
    return Const("EditHint", "Your order is withdrawn. Click \"Restore\" to restore it");
}

// Translates the shared rows and buttons, then TranslateOwn. It then rearranges and reshows, so
// texts that depend on the mode, such as OK's, follow the language.
void TfrmDealBasic::Translate(bool) {
    boardLabel_->setText(Text("Board", "&Board:"));
    securityLabel_->setText(Text("Security", "&Security:"));
    settleLabel_->setText(Text("SettleCode", "Settle &code:"));
    quantityLabel_->setText(Text("Quantity", "&Lots:"));
    refresh_->setText(Text("QuerySettleCodes", "Re&fresh"));
    refresh_->setToolTip(Text("QuerySettleCodesHint", "Read the security's settlement codes again"));
    if (firm_) {
        firmLabel_->setText(Text("Firm", "Counterpart&y:"));
        accountLabel_->setText(Text("Account", "&Account:"));
        clientLabel_->setText(Text("Client", "Cl&ient:"));
    }
    if (reference_) {
        referenceLabel_->setText(Text("Reference", "Refere&nce:"));
        matchLabel_->setText(Text("MatchRef", "Matc&h reference:"));
    }
    repeat_->setText(Text("RepeatLast", "Repeat Last"));
    restore_->setText(Const("RestoreButton", "Restore"));
    close_->setText(Text("Close", "Close"));
    TranslateOwn();
    ArrangeMode();
    ShowModel();
}

void TfrmDealBasic::ArrangeMode() {
    const int mode = model_->Mode();
    // Modes 1 to 3 show the hint band; mode 1 alone also shows Restore.
    const bool editing = mode >= 1 && mode <= 3;
    hint_->setVisible(editing);
    hint_->setText(BandText());
    restore_->setVisible(mode == 1);
    // Repeat Last is hidden in modes 1 to 3, 8 and 9.
    repeat_->setVisible(!editing && mode != 8 && mode != 9);
    // In mode 4 OK reads To packet; every other mode uses OkText.
    ok_->setText(mode == 4 ? Const("ToPacketButton", "To packet") : OkText());
    for (QPushButton* b : {ok_, close_, restore_, repeat_})
        b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
}

void TfrmDealBasic::ShowSides() {
    std::vector<std::pair<uint8_t, QString>> tabs;
    if (model_->CanBuy()) tabs.emplace_back(TDealDlgModel::sdBuy, Text("Buy", "B&uy"));
    if (model_->CanSell()) tabs.emplace_back(TDealDlgModel::sdSell, Text("Sell", "S&ell"));
    // Tabs are rebuilt only when the allowed sides or their captions differ, so an unchanged bar
    // keeps its index without extra currentChanged signals.
    bool same = sides_->count() == static_cast<int>(tabs.size());
    for (int i = 0; same && i < sides_->count(); ++i)
        same = sides_->tabData(i).toInt() == tabs[i].first && sides_->tabText(i) == tabs[i].second;
    if (!same) {
        while (sides_->count() > 0) sides_->removeTab(0);
        for (const auto& [side, caption] : tabs) sides_->setTabData(sides_->addTab(caption), side);
    }
    for (int i = 0; i < sides_->count(); ++i)
        if (sides_->tabData(i).toInt() == model_->Side()) sides_->setCurrentIndex(i);
    QPalette p = panel_->palette();
    const uint8_t side = model_->Side();
    // The panel is tinted by side; any other side value uses the dialog's own window colour.
    p.setColor(QPalette::Window, side == TDealDlgModel::sdBuy    ? ColourOf(kBuyColour)
                                 : side == TDealDlgModel::sdSell ? ColourOf(kSellColour)
                                                                 : palette().color(QPalette::Window));
    panel_->setPalette(p);
}

QString TfrmDealBasic::SettleLine() const {
    const QDate date = model_->SettleDate();
    return date.isValid() ? Format(Text("SettleDate", "Settlement date: %s"), {DateText(date)}) : QString();
}

void TfrmDealBasic::ShowModel() {
    // Returns while a show is already running, so setters triggered by widget signals cannot
    // recurse, and before Finish, while ok_ is null.
    if (showing_ || !ok_) return;
    showing_ = true;
    // The guard resets showing_ whenever the function leaves, an exception included.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{showing_};
    TDealDlgModel& m = *model_;
    const int mode = m.Mode();
    // Modes 1 to 3, 8 and 9 lock the board and the security.
    const bool editing = (mode >= 1 && mode <= 3) || mode == 8 || mode == 9;
    ShowSides();
    // The side tabs are locked in modes 1, 8 and 9, and the settlement code in modes 8 and 9.
    sides_->setEnabled(mode != 1 && mode != 8 && mode != 9);
    board_->SetKeyValue(m.Board());
    security_->SetKeyValue(m.SecCode());
    settle_->SetKeyValue(m.SettleCode());
    board_->setEnabled(!editing);
    security_->setEnabled(!editing);
    settle_->setEnabled(mode != 8 && mode != 9);
    // Refresh needs both a board and a security, and an editable settlement code.
    refresh_->setEnabled(!m.Board().isEmpty() && !m.SecCode().isEmpty() && settle_->isEnabled());
    settleLine_->setText(SettleLine());
    if (firm_) {
        firm_->SetKeyValue(m.CpFirm());
        account_->SetKeyValue(m.Account());
        client_->SetKeyValue(m.ClientCode());
        // The counterparty of the deal answered, or of the trade ended or amended, stays.
        firm_->setEnabled(mode != 2 && mode != 3 && mode != 8 && mode != 9);
    }
    if (m.Quantity()) {
        // The edit is rewritten only when its value differs, so a number being typed is not reset
        // by a notification carrying the same value.
        if (quantity_->IsNull() || quantity_->AsInt64() != *m.Quantity()) quantity_->SetScaled(*m.Quantity());
    } else {
        quantity_->SetNull();
    }
    // Empty until a security is chosen.
    lotLine_->setText(m.SecCode().isEmpty()
                          ? QString()
                          : Format(Text("LotLine", "Lot size: %s, securities: %s"),
                                   {AmountText(qint64(m.LotSize())), AmountText(qint64(m.Pieces()))}));
    // The text is set only when it differs, which keeps the cursor where it is while the user
    // types.
    if (reference_ && reference_->text() != m.Reference()) reference_->setText(m.Reference());
    if (matchRef_ && matchRef_->text() != m.MatchRef()) matchRef_->setText(m.MatchRef());
    repeat_->setEnabled(m.CanRepeatLast());
    ShowOwn();
    const bool can = m.CanExecute() && !Busy();
    // In mode 4, OK stays enabled even when CanExecute is false, because OK then stores into the
    // packet.
    ok_->setEnabled(can || mode == 4);
    // Enter's default button is OK when the deal can go, and Close otherwise.
    ok_->setDefault(can);
    close_->setDefault(!can);
}

void TfrmDealBasic::EnterDeal() {
    if (Busy() || !isEnabled()) return;
    TDealDlgModel& m = *model_;
    // Outside mode 4 the model must allow execution; mode 4 stores into the packet without that
    // check.
    if (m.Mode() != 4 && !m.CanExecute()) return;
    const int result = RunDisabled(QStringLiteral("dlgDeal.Execute"), [&] {
        // Execute's result decides; storing into the packet always counts as 0.
        if (m.Mode() != 4) return m.Execute();
        m.StoreToPacket();
        return 0;
    });
    if (result == 0)
        accept();
    else
        ShowModel();  // stays open with what was entered
}

void TfrmDealBasic::RestoreDeal() {
    if (Busy()) return;
    // Restore closes the dialog only when the model returns 0.
    if (RunDisabled(QStringLiteral("dlgDeal.Restore"), [&] { return model_->Restore(); }) == 0) accept();
}

void TfrmDealBasic::keyPressEvent(QKeyEvent* event) {
    // Ctrl+R with no other modifier repeats the last deal; every other key goes to the base class.
    if (event->key() == Qt::Key_R && event->modifiers() == Qt::ControlModifier) {
        RepeatLast();
        return;
    }
    TfrmBasic::keyPressEvent(event);
}

void TfrmDealBasic::RepeatLast() {
    const int mode = model_->Mode();
    // Refused in the modes where ArrangeMode hides the button, and whenever the model cannot
    // repeat; this check is what stops Ctrl+R in those modes.
    if ((mode >= 1 && mode <= 3) || mode == 8 || mode == 9 || !model_->CanRepeatLast()) return;
    Guarded(QStringLiteral("dlgDeal.RepeatLast"), [&] { model_->RepeatLast(); });
}

// The mode is set first, then the parameter set is loaded into the model, then focus is picked
// from what is still empty.
bool TfrmDealBasic::Run(TfrmDealBasic& form, QWidget* parent, TBaseParamSet* set, int mode) {
    PlaceDialog(form, parent);
    form.Model().SetMode(mode);
    if (set) form.Model().LoadFromParamSet(*set);
    form.FocusFirstToFill();
    const bool ok = ExecAndKeepPlace(form, parent);
    // The model is written back into the parameter set only in mode 4, and only on OK.
    if (ok && mode == 4 && set) form.Model().StoreToParamSet(*set);
    return ok;
}

void TfrmDealBasic::FocusFirstToFill() {
    const TDealDlgModel& m = *model_;
    // Focus goes to the first enabled combo whose model value is empty, in the order board,
    // security, settlement code, firm, account; if none is empty, it goes to quantity. Combos that
    // were never created are null and skipped.
    const std::pair<QWidget*, bool> boxes[] = {{board_, m.Board().isEmpty()},
                                               {security_, m.SecCode().isEmpty()},
                                               {settle_, m.SettleCode().isEmpty()},
                                               {firm_, firm_ && m.CpFirm().isEmpty()},
                                               {account_, account_ && m.Account().isEmpty()}};
    for (const auto& [box, empty] : boxes)
        if (box && empty && box->isEnabled()) {
            box->setFocus(Qt::OtherFocusReason);
            return;
        }
    quantity_->setFocus(Qt::OtherFocusReason);
}
