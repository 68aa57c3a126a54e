/*
 * Runs a packet's transactions from a dialog that shows the stored run options, starts a
 * TPacketRun with them and shows progress and counters from the packet's Progress while it goes.
 * The constructor builds the controls, loads the options and subscribes to the packet's publisher.
 * StartStop either starts a run (Start saves the options, copies them to the packet and creates
 * the run) or asks the running one to stop. Every change of the run, the packet or the language
 * ends in Refresh, which derives all texts and enabled states from Progress and the run; the
 * run-done notification accepts the dialog.
 */
#include "shell/execute_packet_dialog.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "packets/packet.h"
#include "packets/packet_run.h"
#include "packets/packet_run_texts.h"
#include "packets/packet_settings.h"
#include "shell/dialog_runs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Looks the text up in the "ExecutePacket" section, with the English given as the fallback.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("ExecutePacket"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// Changes only the label's text colour and keeps the rest of its palette.
void Colour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

}  // namespace

TdlgExecutePacket::TdlgExecutePacket(TPacket& packet, QWidget* parent)
    : TfrmBasic(parent), packet_(packet), settings_(std::make_unique<TPacketSettings>()) {
    setObjectName(QStringLiteral("dlgExecutePacket"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    status_ = label("lblStatus");
    status_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbProgress"));
    progress_->setTextVisible(false);
    options_ = new QGroupBox(this);
    options_->setObjectName(QStringLiteral("gbExecutionOptions"));
    auto box = [this](const char* name) {
        auto* b = new QCheckBox(options_);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    deleteExecuted_ = box("cbDeleteExecuted");
    executeAgain_ = box("cbExecuteAgain");
    askConfirmation_ = box("cbAskConfirmation");
    showSuccess_ = box("cbShowSuccess");
    doneCaption_ = label("lblTotals");
    registeredCaption_ = label("lblSuccess");
    errorsCaption_ = label("lblErrors");
    done_ = label("lblTotalsNum");
    registered_ = label("lblSuccessNum");
    errors_ = label("lblErrorsNum");
    // The registered caption and count are dark green, the errors dark red.
    for (QLabel* l : {registeredCaption_, registered_}) Colour(*l, QColor(0x00, 0x80, 0x00));
    for (QLabel* l : {errorsCaption_, errors_}) Colour(*l, QColor(0x80, 0x00, 0x00));
    startStop_ = new QPushButton(this);
    startStop_->setObjectName(QStringLiteral("btnStartStop"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnClose"));
    // No button takes Enter through focus. Start/Stop is the only default, so Enter anywhere in
    // the dialog starts the run, as the status line asks.
    startStop_->setAutoDefault(false);
    close_->setAutoDefault(false);
    startStop_->setDefault(true);

    auto* optionsLayout = new QVBoxLayout(options_);
    for (QCheckBox* b : {deleteExecuted_, executeAgain_, askConfirmation_, showSuccess_}) optionsLayout->addWidget(b);
    auto* counters = new QGridLayout;
    counters->setHorizontalSpacing(Scale(8));
    const std::pair<QLabel*, QLabel*> rows[] = {
        {doneCaption_, done_}, {registeredCaption_, registered_}, {errorsCaption_, errors_}};
    for (int row = 0; row < 3; ++row) {
        counters->addWidget(rows[row].first, row, 0);
        counters->addWidget(rows[row].second, row, 1);
    }
    counters->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(startStop_);
    buttons->addWidget(close_);
    auto* root = new QVBoxLayout(this);
    const int m = Scale(10);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(Scale(8));
    root->addWidget(status_);
    root->addWidget(progress_);
    root->addWidget(options_);
    root->addLayout(counters);
    root->addLayout(buttons);
    setMinimumWidth(Scale(380));

    connect(startStop_, &QPushButton::clicked, this, [this] { StartStop(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });

    // The options as the user left them.
    settings_->Init();
    deleteExecuted_->setChecked(settings_->DeleteAfterSuccess);
    executeAgain_->setChecked(settings_->ExecuteAgainSuccess);
    askConfirmation_->setChecked(settings_->RequireEntryConfirm);
    showSuccess_->setChecked(settings_->ShowSuccessExecResults);

    // A packet without a publisher sends no change or run-done notifications, so the dialog then
    // follows only the run's own signals.
    if (TDPublisher* publisher = packet_.Publisher()) {
        Subscribe(publisher, evPacketChanged);
        Subscribe(publisher, evPacketRunDone);
    }
    Initialize();
    // Fills the labels from Progress at once, before any notification arrives.
    Refresh();
}

TdlgExecutePacket::~TdlgExecutePacket() = default;

// Refresh runs here because the status line and the Start/Stop caption are translated there, not
// in this method.
void TdlgExecutePacket::Translate(bool) {
    setWindowTitle(Text("Caption", "Enter Packet"));
    options_->setTitle(Text("ExecutionOptions.Caption", " Execution options "));
    deleteExecuted_->setText(Text("DeleteExecuted.Caption", "Delete from the list after successfull execution"));
    executeAgain_->setText(Text("ExecuteAgain.Caption", "Execute again successfully executed"));
    askConfirmation_->setText(Text("AskConfirmation.Caption", "Require entry confirmation"));
    showSuccess_->setText(Text("ShowSuccess.Caption", "Show successful execution results"));
    doneCaption_->setText(Text("Totals.Caption", "Done:"));
    registeredCaption_->setText(Text("Success.Caption", "Registered:"));
    errorsCaption_->setText(Text("Errors.Caption", "Errors:"));
    close_->setText(GetText(QStringLiteral("Base"), QStringLiteral("Close.Caption"), QStringLiteral("Close")));
    Refresh();
}

void TdlgExecutePacket::OnNotify(int32_t eventId, intptr_t param) {
    // A finished run closes the dialog with accept, so the caller gets true. The base class is not
    // passed this event.
    if (eventId == evPacketRunDone) {
        accept();
        return;
    }
    if (eventId == evPacketChanged) Refresh();
    TfrmBasic::OnNotify(eventId, param);
}

void TdlgExecutePacket::Refresh() {
    const TOutputProcessInfo& p = packet_.Progress;
    // run_ is null before the first Start. A run declined at the resend question exists but was
    // never started.
    const bool running = run_ && run_->Running();
    status_->setText(FormatPlural(
        Text("Status.Caption", "%d %[transactions;transactions;transactions]. Press \"Enter\" to enter packet"),
        {p.Total}, p.Total, p.Total));
    // Once a run began its progress stays in place of the status line.
    status_->setVisible(!p.Running);
    progress_->setVisible(p.Running);
    // A maximum of at least 1 keeps the bar out of a zero range, and the value is clamped to it.
    // ToRun 0 with Processed 0 shows 0 of 1; 7 processed of 5 shows a full bar.
    progress_->setMaximum(std::max(1, p.ToRun));
    progress_->setValue(std::min(p.Processed, std::max(1, p.ToRun)));
    // Processed 3 and ToRun 10 read "3 of 10".
    done_->setText(Format(Text("TotalsNum.Caption", "%d of %d"), {p.Processed, p.ToRun}));
    registered_->setText(QString::number(p.Succeeded));
    errors_->setText(QString::number(p.Failed));
    startStop_->setText(running ? Text("Stop.Caption", "Stop") : Text("StartStop.Caption", "Enter"));
    // Stop is heard once; the run ends when the line in flight is answered.
    startStop_->setEnabled(!running || !run_->StopRequested());
    // Closing and changing the options are blocked for the whole run.
    close_->setEnabled(!running);
    options_->setEnabled(!running);
}

void TdlgExecutePacket::reject() {
    // Covers the Close button and every other path that rejects the dialog, such as Escape; none
    // of them does anything while the run goes.
    if (run_ && run_->Running()) return;
    TfrmBasic::reject();
}

void TdlgExecutePacket::StartStop() {
    // A press during a run only asks the run to stop. Refresh then disables the button until the
    // run ends.
    if (run_ && run_->Running()) {
        run_->Stop();
        Refresh();
        return;
    }
    // Start runs under Guarded with this name. Refresh follows whether Start ran, threw or was
    // declined.
    Guarded(QStringLiteral("dlgExecutePacket.Start"), [&] { Start(); });
    Refresh();
}

void TdlgExecutePacket::Start() {
    // The checkboxes are saved first, so the choice is kept even when the run is then declined or
    // fails.
    settings_->DeleteAfterSuccess = deleteExecuted_->isChecked();
    settings_->ExecuteAgainSuccess = executeAgain_->isChecked();
    settings_->RequireEntryConfirm = askConfirmation_->isChecked();
    settings_->ShowSuccessExecResults = showSuccess_->isChecked();
    settings_->Save();
    // The options the dialog does not show come from the file as they are.
    settings_->ToOptions(packet_.Options);
    // The confirmation choice is also set on the packet directly.
    packet_.AskConfirmation = askConfirmation_->isChecked();
    // A new run replaces the previous one, which is destroyed here together with its connections.
    run_ = std::make_unique<TPacketRun>(packet_);
    connect(run_.get(), &TPacketRun::Progressed, this, [this] { Refresh(); });
    connect(run_.get(), &TPacketRun::Finished, this, [this] { Refresh(); });
    // When the run would send lines again, the user must confirm. A refusal leaves the new run
    // created but not started.
    if (const int again = run_->ResendCount(); again > 0 && !Confirm(PacketRunTexts::ResendQuestion(again))) return;
    run_->Start();
}

bool ExecutePacketRunDialog(TPacket& packet) {
    // The active window, possibly null, is the parent and the anchor for the kept place.
    QWidget* parent = QApplication::activeWindow();
    TdlgExecutePacket dialog(packet, parent);
    // The Start button gets focus so Enter starts the run at once.
    dialog.StartStopButton()->setFocus();
    return ExecAtKeptPlace(dialog, parent);
}
