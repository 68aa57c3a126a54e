/*
 * Builds a message form (recipient kind, recipient look-up, text, and word-wrap and urgency
 * options) and mirrors it to a TSendMessageModel that it owns. Edits flow one way, from the
 * control handlers into the model's setters. The model's EventDataChanged comes back through
 * ShowModel, which rewrites every control. showing_ keeps the two directions apart: while it is
 * set, the handlers do not write back. Sending leaves the dialog open, and the openers at the end
 * report whether any message was sent.
 */
#include "shell/send_message_dialog.h"

#include "core/guard.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "shell/dialog_runs.h"
#include "tables/param_set.h"
#include "trading/send_message_model.h"
#include "views/controls/lookup_combo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Looks up a caption in the dialog's translation group, falling back to the English text given.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TdlgSendMessage"), QString::fromLatin1(key), QString::fromUtf8(english));
}

}  // namespace

// The order matters. The controls must exist before the model's look-up is attached to the
// recipient box, and ShowModel runs last to fill every control from the model's starting state.
TdlgSendMessage::TdlgSendMessage(QWidget* parent, TDialogParams* registry)
    : TfrmBasic(parent), model_(std::make_unique<TSendMessageModel>(registry)) {
    setObjectName(QStringLiteral("dlgSendMessage"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Build();
    model_->InitLookups();
    recipient_->SetLookup(model_->Recipients());
    Subscribe(&model_->Publisher(), TSendMessageModel::EventDataChanged);
    Initialize();
    ShowModel();
}

TdlgSendMessage::~TdlgSendMessage() {
    // The combo points at one of the model's look-ups, which go with the model.
    recipient_->SetLookup(nullptr);
}

void TdlgSendMessage::Build() {
    to_ = new QGroupBox(this);
    to_->setObjectName(QStringLiteral("grpTo"));
    firm_ = new QRadioButton(to_);
    firm_->setObjectName(QStringLiteral("rbFirm"));
    user_ = new QRadioButton(to_);
    user_->setObjectName(QStringLiteral("rbUser"));
    // The group keeps Firm and User mutually exclusive; the toggled handlers below act only on the
    // button turned on, so each switch makes one SetRecipientKind call.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(firm_);
    kinds->addButton(user_);
    recipient_ = new TRavoLookupCombo(to_);
    recipient_->setObjectName(QStringLiteral("cbRecipient"));
    auto* toLayout = new QGridLayout(to_);
    toLayout->setHorizontalSpacing(Scale(8));
    toLayout->addWidget(firm_, 0, 0);
    toLayout->addWidget(user_, 0, 1);
    // The recipient box spans three columns; stretching the otherwise empty third column keeps the
    // two radio buttons at their natural width on the left.
    toLayout->addWidget(recipient_, 1, 0, 1, 3);
    toLayout->setColumnStretch(2, 1);

    textLabel_ = new QLabel(this);
    textLabel_->setObjectName(QStringLiteral("lblText"));
    length_ = new QLabel(this);
    length_->setObjectName(QStringLiteral("lblLength"));
    length_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("memText"));
    // Tab leaves the text box instead of inserting a tab character, so the tab order set at the
    // end of Build passes through it.
    text_->setTabChangesFocus(true);
    text_->setMinimumSize(Scale(380), Scale(110));
    textLabel_->setBuddy(text_);
    wrap_ = new QCheckBox(this);
    wrap_->setObjectName(QStringLiteral("chkWordWrap"));
    urgent_ = new QCheckBox(this);
    urgent_->setObjectName(QStringLiteral("chkUrgent"));
    send_ = new QPushButton(this);
    send_->setObjectName(QStringLiteral("btnSend"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnClose"));
    // Neither button becomes the default just by taking focus; ShowModel chooses the default
    // itself.
    send_->setAutoDefault(false);
    close_->setAutoDefault(false);

    auto* textHeader = new QHBoxLayout;
    textHeader->addWidget(textLabel_);
    textHeader->addStretch(1);
    textHeader->addWidget(length_);
    auto* checks = new QHBoxLayout;
    checks->addWidget(wrap_);
    checks->addSpacing(Scale(12));
    checks->addWidget(urgent_);
    checks->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send_);
    buttons->addWidget(close_);
    auto* root = new QVBoxLayout(this);
    const int m = Scale(10);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(Scale(6));
    root->addWidget(to_);
    root->addLayout(textHeader);
    root->addWidget(text_, 1);
    root->addLayout(checks);
    root->addSpacing(Scale(4));
    root->addLayout(buttons);

    // Each handler returns while showing_ is set, so the setChecked and setText calls in ShowModel
    // do not feed back into the model.
    connect(firm_, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !showing_) model_->SetRecipientKind(TSendMessageModel::rkFirm);
    });
    connect(user_, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !showing_) model_->SetRecipientKind(TSendMessageModel::rkUser);
    });
    connect(recipient_, &TRavoLookupCombo::LookupChanged, this, [this] {
        if (showing_) return;
        TDBLookup* l = model_->Recipients();
        // An empty or blank box, or no look-up at all, clears the recipient; otherwise the
        // look-up's current key is taken.
        model_->SetRecipient(l && !recipient_->text().trimmed().isEmpty() ? l->KeyValue() : QString());
    });
    connect(recipient_, &TRavoLookupCombo::EnterPressed, this, [this] { text_->setFocus(); });
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_) return;
        // At most 256 characters, as the server takes them (a line break counts as one).
        const QString typed = text_->toPlainText();
        // For example, a paste that brings the text to 300 characters with the cursor at 300 keeps
        // the first MaxLength characters and puts the cursor at MaxLength; a cursor at 10 stays at
        // 10. showing_ makes the nested textChanged from setPlainText return early, so the model
        // receives the cut text once.
        if (typed.size() > TSendMessageModel::MaxLength) {
            QTextCursor cursor = text_->textCursor();
            const int position = std::min(cursor.position(), TSendMessageModel::MaxLength);
            showing_ = true;
            text_->setPlainText(typed.left(TSendMessageModel::MaxLength));
            showing_ = false;
            cursor = text_->textCursor();
            cursor.setPosition(position);
            text_->setTextCursor(cursor);
            model_->SetText(text_->toPlainText());
            return;
        }
        model_->SetText(typed);
    });
    connect(wrap_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) model_->SetWordWrap(on);
    });
    connect(urgent_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) model_->SetUrgent(on);
    });
    connect(send_, &QPushButton::clicked, this, [this] { SendMessage(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });

    setTabOrder(firm_, user_);
    setTabOrder(user_, recipient_);
    setTabOrder(recipient_, text_);
    setTabOrder(text_, wrap_);
    setTabOrder(wrap_, urgent_);
    setTabOrder(urgent_, send_);
    setTabOrder(send_, close_);
}

void TdlgSendMessage::Translate(bool) {
    setWindowTitle(Text("Caption", "Send Message"));
    // Translations lose the blanks around a caption: they are put back here.
    to_->setTitle(QLatin1Char(' ') + Text("grpTo.Caption", " To ").trimmed() + QLatin1Char(' '));
    firm_->setText(Text("rbFirm.Caption", "&Firm"));
    user_->setText(Text("rbUser.Caption", "&User"));
    textLabel_->setText(Text("lblText.Caption", "&Text:"));
    wrap_->setText(Text("chkWordWrap.Caption", "Auto &word wrap"));
    urgent_->setText(Text("chkUrgent.Caption", "Ur&gent/Important"));
    send_->setText(Text("btnSend.Caption", "&Send"));
    close_->setText(Text("btnClose.Caption", "Close"));
    // The buttons are widened after the new captions are set, so a longer translation still fits
    // and neither button is narrower than Scale(80).
    for (QPushButton* b : {send_, close_}) b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
}

void TdlgSendMessage::OnNotify(int32_t eventId, intptr_t param) {
    // All other events go on to the base form.
    if (eventId == TSendMessageModel::EventDataChanged)
        ShowModel();
    else
        TfrmBasic::OnNotify(eventId, param);
}

void TdlgSendMessage::ShowModel() {
    // A nested call, such as one from a notification raised while the controls are being set,
    // returns at once.
    if (showing_) return;
    showing_ = true;
    const TSendMessageModel& m = *model_;
    firm_->setChecked(m.RecipientKind() == TSendMessageModel::rkFirm);
    user_->setChecked(m.RecipientKind() == TSendMessageModel::rkUser);
    // The look-up is swapped only when the model's differs from the box's, so an unchanged one is
    // not reattached on every refresh.
    if (recipient_->Lookup() != m.Recipients()) recipient_->SetLookup(m.Recipients());
    // A reply may go to a user of another firm, whom the firm's users do not list: the box
    // shows the user's code.
    if (!m.Recipient().isEmpty() && m.Recipients() && m.Recipients()->FindKey(m.Recipient()) < 0)
        recipient_->setText(m.Recipient());
    else
        recipient_->SetKeyValue(m.Recipient());
    length_->setText(m.LengthText());
    wrap_->setChecked(m.WordWrap());
    text_->setLineWrapMode(m.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    urgent_->setChecked(m.Urgent());
    // While a send is running, Send stays disabled. Whenever Send can be pressed it is the default
    // button; otherwise Close is.
    const bool can = m.CanSend() && !sending_;
    send_->setEnabled(can);
    send_->setDefault(can);
    close_->setDefault(!can);
    showing_ = false;
}

void TdlgSendMessage::AddressTo(const QString& user) {
    // Blank or whitespace-only names are ignored; any other name goes to the model as given.
    if (!user.trimmed().isEmpty()) model_->AddressTo(user);
}

void TdlgSendMessage::showEvent(QShowEvent* event) {
    TfrmBasic::showEvent(event);
    // Focus goes where typing is needed next: to the recipient box when no recipient is set,
    // otherwise to the text.
    if (model_->Recipient().isEmpty())
        recipient_->setFocus();
    else
        text_->setFocus();
}

void TdlgSendMessage::SendMessage() {
    // sending_ stops a second send from starting while one is in progress.
    if (sending_ || !model_->CanSend()) return;
    sending_ = true;
    // The whole dialog is disabled during Send, so no edit or click reaches it. result starts at
    // 1, so a guarded call that does not complete counts as a failure.
    setEnabled(false);
    int result = 1;
    Guarded(QStringLiteral("dlgSendMessage.Send"), [&] { result = model_->Send(); });
    setEnabled(true);
    sending_ = false;
    // Sent: the dialog is ready for the next message to the same recipient; a failed send keeps
    // the text.
    if (result == 0) {
        ++sent_;
        // Clearing fires textChanged with showing_ off, so the model's text is emptied as well.
        text_->clear();
    }
    // ShowModel runs after sending_ is cleared, so Send's enabled state and the default button
    // match the state after the send.
    ShowModel();
    text_->setFocus();
}

bool OpenSendMessageDialog(QWidget* parent, const QString& user) {
    // Without a parent, the active window becomes the parent.
    TdlgSendMessage dialog(parent ? parent : QApplication::activeWindow());
    dialog.AddressTo(user);
    ExecAtKeptPlace(dialog, parent);
    // The dialog's result code is not used, since Close rejects it; success is judged by the
    // number of messages sent.
    return dialog.SentCount() > 0;
}

bool ExecuteSendMessageDialog(QWidget* parent, TBaseParamSet* set, int) {
    // A missing set or field leaves the dialog unaddressed; the name is trimmed before use.
    const QString user =
        set && set->FindField(QStringLiteral("FROMUSER")) ? set->Text(QStringLiteral("FROMUSER")) : QString();
    return OpenSendMessageDialog(parent, user.trimmed());
}
