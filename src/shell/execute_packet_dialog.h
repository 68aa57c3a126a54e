#pragma once

// "Enter Packet": the options of a run kept between sessions, the run started and stopped with one
// button, and its counters and progress while it goes. During a run the dialog can not be closed
// and its button reads "Stop"; a run that went through with "close after" set closes it (502).

#include "views/forms/basic_form.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TPacket;
class TPacketRun;
class TPacketSettings;

class TdlgExecutePacket : public TfrmBasic {
    Q_OBJECT
public:
    // Over a packet whose Progress is prepared (ExecuteAll, ExecuteSelected).
    explicit TdlgExecutePacket(TPacket& packet, QWidget* parent = nullptr);
    ~TdlgExecutePacket() override;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;
    // Not while a run goes on.
    void reject() override;

    // "Enter": the options stored and a run started (after asking when it would send entered
    // lines again); "Stop" during a run.
    void StartStop();

    // The controls, for tests and screenshots.
    QPushButton* StartStopButton() const { return startStop_; }
    QPushButton* CloseButton() const { return close_; }
    QCheckBox* DeleteExecutedBox() const { return deleteExecuted_; }
    QCheckBox* ExecuteAgainBox() const { return executeAgain_; }
    QCheckBox* AskConfirmationBox() const { return askConfirmation_; }
    QCheckBox* ShowSuccessBox() const { return showSuccess_; }
    QLabel* StatusLabel() const { return status_; }
    QLabel* DoneLabel() const { return done_; }
    QLabel* RegisteredLabel() const { return registered_; }
    QLabel* ErrorsLabel() const { return errors_; }
    QProgressBar* ProgressBar() const { return progress_; }
    // The run under way or the last one; null before the first.
    TPacketRun* Run() const { return run_.get(); }

private:
    void Start();
    void Refresh();

    TPacket& packet_;
    std::unique_ptr<TPacketSettings> settings_;
    std::unique_ptr<TPacketRun> run_;
    QLabel* status_;
    QProgressBar* progress_;
    QGroupBox* options_;
    QCheckBox *deleteExecuted_, *executeAgain_, *askConfirmation_, *showSuccess_;
    QLabel *doneCaption_, *registeredCaption_, *errorsCaption_;
    QLabel *done_, *registered_, *errors_;
    QPushButton *startStop_, *close_;
};

// The execution dialog over the packet, modal; true when a run closed it (502). The packets'
// runs open it (SetPacketRunDialog).
bool ExecutePacketRunDialog(TPacket& packet);
