/*
 * Runs a job on its own thread while the modal window runs its event loop in `Run`. Progress
 * reports from the thread are queued to the main thread for the bar. When the job ends, a queued
 * `Finished` joins the thread and either closes the window or starts the main-thread steps on
 * timers. An exception from the job or a step is kept and raised again from `Run` after the window
 * closes. Cancel sets an atomic flag that the job reads, and calls `OnCancel` once.
 */
#include "shell/work_progress_dialog.h"

#include "core/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Milliseconds between two main-thread steps.
constexpr int kStepPauseMs = 5;

}  // namespace

// Application modal, with only a title bar: there is no close button, and closing goes through
// `reject`.
TdlgWorkProgress::TdlgWorkProgress(const QString& text, QWidget* parent)
    : TfrmBasic(parent), text_(text), label_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(this)) {
    setObjectName(QStringLiteral("dlgWorkProgress"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    label_->setObjectName(QStringLiteral("labText"));
    bar_->setObjectName(QStringLiteral("Progress"));
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    bar_->setRange(0, 0);  // busy until the first report
    bar_->setMinimumWidth(Scale(300));
    connect(cancel_, &QPushButton::clicked, this, &TdlgWorkProgress::CancelForm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    auto* root = new QVBoxLayout(this);
    root->addWidget(label_);
    root->addWidget(bar_);
    root->addLayout(buttons);
    Initialize();
}

// The job's thread holds `this`, so it is told to stop and joined before the members go.
TdlgWorkProgress::~TdlgWorkProgress() {
    cancelled_ = true;
    if (worker_.joinable()) worker_.join();
}

void TdlgWorkProgress::Translate(bool) {
    setWindowTitle(GetText(QStringLiteral("WorkProgress"), QStringLiteral("Caption"), QStringLiteral("Please wait")));
    label_->setText(text_);
    cancel_->setText(GetText(QStringLiteral("Base"), QStringLiteral("Cancel.Caption"), QStringLiteral("Cancel")));
}

bool TdlgWorkProgress::Run(TWork work) { return Run(std::move(work), nullptr); }

// State is reset so one dialog can be run more than once. The thread starts before `exec`, and its
// queued calls run inside the loop of `exec`.
bool TdlgWorkProgress::Run(TWork work, TStep step) {
    cancelled_ = false;
    error_ = nullptr;
    step_ = std::move(step);
    stepping_ = false;
    running_ = true;
    cancel_->setEnabled(true);
    worker_ = std::thread([this, work = std::move(work)] {
        try {
            work(
                [this](qint64 done, qint64 total) {
                    // Called on the job's thread, so the bar is updated through a queued call on
                    // the main thread.
                    QMetaObject::invokeMethod(
                        this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
                },
                cancelled_);
        } catch (...) {
            // Kept here, then raised again by `Run` on the main thread.
            error_ = std::current_exception();
        }
        // Queued even after an exception, so `exec` always ends.
        QMetaObject::invokeMethod(
            this, [this] { Finished(); }, Qt::QueuedConnection);
    });
    exec();
    if (worker_.joinable()) worker_.join();
    running_ = false;
    stepping_ = false;
    step_ = nullptr;
    if (error_) std::rethrow_exception(error_);
    return !cancelled_;
}

void TdlgWorkProgress::ShowProgress(qint64 done, qint64 total) {
    // A total of zero or less leaves the bar in its busy state.
    if (total <= 0) return;
    // The bar counts in thousandths: totals in bytes pass an int's range.
    bar_->setRange(0, 1000);
    // Worked example: 3,000,000,000 done of 6,000,000,000 gives 500. A done larger than the total
    // is capped, so 7 of 5 gives 1000.
    bar_->setValue(static_cast<int>(std::min<qint64>(done, total) * 1000 / total));
}

void TdlgWorkProgress::Finished() {
    // The thread posted this call as its last act, so the join ends at once.
    if (worker_.joinable()) worker_.join();
    // Steps run only when they were given and the job neither was cancelled nor raised; Cancel is
    // off while they run.
    if (step_ && !cancelled_ && !error_) {
        stepping_ = true;
        cancel_->setEnabled(false);
        QTimer::singleShot(0, this, &TdlgWorkProgress::Step);
        return;
    }
    running_ = false;
    QDialog::done(cancelled_ ? QDialog::Rejected : QDialog::Accepted);
}

void TdlgWorkProgress::Step() {
    bool more = false;
    try {
        more = step_([this](qint64 done, qint64 total) { ShowProgress(done, total); });
    } catch (...) {
        // A step that raises ends the steps with `more` still false; `Run` then raises the error
        // again.
        error_ = std::current_exception();
    }
    // A short pause, not a zero timer: the views lay out and paint what the step changed before
    // the next one (a chain of zero timers would run every step first).
    if (more) {
        QTimer::singleShot(kStepPauseMs, this, &TdlgWorkProgress::Step);
        return;
    }
    running_ = false;
    QDialog::done(QDialog::Accepted);
}

void TdlgWorkProgress::CancelForm() {
    // Steps cannot be cancelled. When no job is running, Cancel just closes the window.
    if (stepping_) return;
    if (!running_) {
        QDialog::reject();
        return;
    }
    // Only the first cancel disables the button and calls `OnCancel`.
    if (cancelled_.exchange(true)) return;
    cancel_->setEnabled(false);
    if (OnCancel) OnCancel();
}

// Escape and the window's close button cancel the work; the window stays until it has ended.
void TdlgWorkProgress::reject() { CancelForm(); }
