#pragma once

// Work that may take a while (a file read, a run of server reads) done on a thread of its own
// under a small modal window with a progress bar and Cancel, so the program keeps painting and
// answering meanwhile. The work reports progress from its thread and looks at the cancel flag.

#include "views/forms/basic_form.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

class TdlgWorkProgress : public TfrmBasic {
    Q_OBJECT
public:
    // Called from the work's thread: done of total (bytes, lines, reads).
    using TProgress = std::function<void(qint64 done, qint64 total)>;
    using TWork = std::function<void(const TProgress& progress, const std::atomic<bool>& cancel)>;

    TdlgWorkProgress(const QString& text, QWidget* parent);
    ~TdlgWorkProgress() override;

    // Called on the main thread again and again until it returns false.
    using TStep = std::function<bool(const TProgress& progress)>;

    // Runs the work and waits for its end with the window shown; true when it ran to its end
    // without Cancel. What the work raised is raised here, on the main thread.
    bool Run(TWork work);
    // The same; then, unless cancelled, `step` on the main thread with the window still shown and
    // Cancel off, the program painting and answering between steps (what the work made goes in
    // a piece at a time).
    bool Run(TWork work, TStep step);
    // Called on the main thread when the user cancels (to abort a request under way).
    std::function<void()> OnCancel;

    void Translate(bool translated) override;
    // Cancels the work; the window goes when the work has ended.
    void CancelForm() override;
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void reject() override;

private:
    void ShowProgress(qint64 done, qint64 total);
    void Finished();
    void Step();

    QString text_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    std::atomic<bool> cancelled_{false};
    std::thread worker_;
    std::exception_ptr error_;
    TStep step_;
    bool running_ = false;
    bool stepping_ = false;  // the steps on the main thread: past cancelling
};
