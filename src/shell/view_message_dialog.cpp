/*
 * Shows the messages of a TViewMessage model one at a time, either as a self-deleting window or as
 * a modal dialog. The constructor builds the header grid, the read-only text and the buttons, and
 * wires Back and Next straight to the model. It then subscribes to the model's data-changed event
 * before asking the model to refresh. Each such event reaches OnNotify, which redraws every
 * control through ShowModel. ShowModel also reports each newly shown message version to the signal
 * manager once.
 */
#include "shell/view_message_dialog.h"

#include "core/translator.h"
#include "shell/dialog_runs.h"
#include "shell/main_window.h"
#include "shell/send_message_dialog.h"
#include "signals/signal_manager.h"
#include "tables/param_set.h"
#include "trading/view_message.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Looks a caption up in the "ViewMessage" translation section and falls back to the English text
// given.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("ViewMessage"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// Value fields use plain text so any markup in a sender or addressee shows literally, and they are
// selectable so the text can be copied.
QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

TdlgViewMessage::TdlgViewMessage(qint64 ver, QWidget* parent)
    : TfrmBasic(parent), model_(std::make_unique<TViewMessage>(ver)) {
    setObjectName(QStringLiteral("dlgViewMessage"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    urgency_ = new QLabel(this);
    urgency_->setObjectName(QStringLiteral("imgUrgency"));
    const int icon = Scale(32);
    urgency_->setFixedSize(icon, icon);
    urgency_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(icon, icon));
    fromLabel_ = new QLabel(this);
    toLabel_ = new QLabel(this);
    timeLabel_ = new QLabel(this);
    timeLabel_->setObjectName(QStringLiteral("lblTime"));
    from_ = ValueLabel(this, "edFrom");
    to_ = ValueLabel(this, "edTo");
    time_ = ValueLabel(this, "edTime");
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("memText"));
    text_->setReadOnly(true);
    text_->setTabChangesFocus(true);
    text_->setMinimumSize(Scale(400), Scale(120));
    wrap_ = new QCheckBox(this);
    wrap_->setObjectName(QStringLiteral("chkWrap"));
    wrap_->setChecked(true);
    // Buttons are not auto-default, so Enter pressed with focus on Back, Next or Reply still goes
    // to Close, the single default button.
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    back_ = button("btnBack");
    next_ = button("btnNext");
    reply_ = button("btnReply");
    close_ = button("btnClose");
    close_->setDefault(true);

    auto* head = new QGridLayout;
    head->setHorizontalSpacing(Scale(8));
    head->setVerticalSpacing(Scale(3));
    head->addWidget(fromLabel_, 0, 0);
    head->addWidget(from_, 0, 1);
    head->addWidget(toLabel_, 1, 0);
    head->addWidget(to_, 1, 1);
    head->addWidget(timeLabel_, 2, 0);
    head->addWidget(time_, 2, 1);
    head->setColumnStretch(1, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(head, 1);
    top->addWidget(urgency_, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(wrap_);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addSpacing(Scale(8));
    buttons->addWidget(reply_);
    buttons->addWidget(close_);
    auto* root = new QVBoxLayout(this);
    const int m = Scale(10);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(Scale(6));
    root->addLayout(top);
    root->addWidget(text_, 1);
    root->addLayout(buttons);

    // Back and Next only move the model; the display follows when the model publishes
    // EventDataChanged.
    connect(back_, &QPushButton::clicked, this, [this] { model_->Back(); });
    connect(next_, &QPushButton::clicked, this, [this] { model_->Next(); });
    connect(reply_, &QPushButton::clicked, this, [this] { Reply(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    connect(wrap_, &QCheckBox::toggled, this,
            [this](bool on) { text_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
    // Back on top and in front whenever the program comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Ignores deactivation and the case where the dialog is hidden, so a closed viewer is not
        // brought back on screen.
        if (state != Qt::ApplicationActive || !isVisible()) return;
        // Adds the stays-on-top flag to the native window again before raising and activating it.
        if (QWindow* window = windowHandle()) window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
        raise();
        activateWindow();
    });
    setTabOrder(text_, wrap_);
    setTabOrder(wrap_, back_);
    setTabOrder(back_, next_);
    setTabOrder(next_, reply_);
    setTabOrder(reply_, close_);

    // The subscription comes before Refresh, so any EventDataChanged that Refresh publishes
    // reaches OnNotify and redraws after the first ShowModel.
    Subscribe(&model_->Publisher(), TViewMessage::EventDataChanged);
    Initialize();
    ShowModel();
    model_->Refresh();
}

TdlgViewMessage::~TdlgViewMessage() = default;

// Ends with ShowModel because the time caption is chosen there and depends on both the language
// and FromMe.
void TdlgViewMessage::Translate(bool) {
    fromLabel_->setText(Text("labFrom.Caption", "From:"));
    toLabel_->setText(Text("labTo.Caption", "To:"));
    wrap_->setText(Text("chkWrap.Caption", "&Wrap words"));
    back_->setText(Text("btnBack.Caption", "< &Back"));
    next_->setText(Text("btnNext.Caption", "&Next >"));
    reply_->setText(Text("btnReply.Caption", "&Reply"));
    close_->setText(Text("btnClose.Caption", "Close"));
    // Each button is at least 80 scaled pixels wide, and wider when the translated caption needs
    // more room.
    for (QPushButton* b : {back_, next_, reply_, close_})
        b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
    ShowModel();
}

// Only EventDataChanged is handled here; every other event goes to the base form.
void TdlgViewMessage::OnNotify(int32_t eventId, intptr_t param) {
    if (eventId == TViewMessage::EventDataChanged)
        ShowModel();
    else
        TfrmBasic::OnNotify(eventId, param);
}

void TdlgViewMessage::ShowModel() {
    const TViewMessage& m = *model_;
    // Current may be null when there is no message. In that case the sender, time and text are
    // cleared, while the caption, addressee, urgency and buttons still come from the model.
    const TViewedMessage* message = m.Current();
    setWindowTitle(m.Caption());
    from_->setText(message ? message->FromUser : QString());
    to_->setText(m.Addressee());
    // Own messages show "Time:", other messages show "Sent:".
    timeLabel_->setText(m.FromMe() ? Text("Time.Caption", "Time:") : Text("SentTimePrompt", "Sent:"));
    // A missing or invalid time leaves the field blank rather than showing a placeholder.
    time_->setText(message && message->Time.isValid() ? message->Time.toString(QStringLiteral("HH:mm:ss")) : QString());
    text_->setPlainText(message ? message->Text : QString());
    urgency_->setVisible(m.Urgent());
    back_->setEnabled(m.CanBack());
    next_->setEnabled(m.CanNext());
    reply_->setEnabled(m.CanReply());
    // A message read here is no news for the signals any more.
    if (message && message->Ver != seen_ && SignalManager) {
        // seen_ keeps the last version reported, so a redraw of the same message, for example
        // after Translate, does not mark it again.
        seen_ = message->Ver;
        SignalManager->MarkSeen(QStringLiteral("BCMessages"), message->Ver);
    }
}

void TdlgViewMessage::Reply() {
    // The method is public, so the check also covers direct calls. Current() is dereferenced after
    // it, so this relies on CanReply being false whenever no message is current.
    if (!model_->CanReply()) return;
    OpenSendMessageDialog(this, model_->Current()->FromUser);
}

TdlgViewMessage* ShowViewMessageDialog(QWidget* parent, qint64 ver) {
    // Closing frees the dialog, so the returned pointer must not be kept past that point.
    auto* dialog = new TdlgViewMessage(ver, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    PlaceDialog(*dialog, parent);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, parent] {
        // The position is saved only when the parent is the main window, whose dialog store keeps
        // it.
        if (auto* main = dynamic_cast<TfrmMain*>(parent)) dialog->SavePosition(main->Dialogs());
    });
    dialog->show();
    return dialog;
}

bool ExecuteViewMessageDialog(QWidget* parent, TBaseParamSet* set, int) {
    qint64 ver = 0;
    // VER stays 0 when there is no set, no VER field or a null value; the constructor takes 0 as
    // "open the default message".
    if (set && set->FindField(QStringLiteral("VER")) && !set->IsNull(QStringLiteral("VER")))
        ver = set->AsInt64(QStringLiteral("VER"));
    // Uses the active window as parent when none is given.
    TdlgViewMessage dialog(ver, parent ? parent : QApplication::activeWindow());
    ExecAtKeptPlace(dialog, parent);
    // Returns true whichever way the dialog was closed.
    return true;
}
