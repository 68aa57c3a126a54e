#include "core/fifo.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <chrono>
#include <climits>

bool IsMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void RunOnMainThread(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    else
        call();
}

// ---- TSemaphore ----

TSemaphore::TSemaphore(int32_t initial, int32_t maximum) : count_(initial), maximum_(maximum) {}

bool TSemaphore::WaitFor(int32_t milliseconds) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return count_ > 0; })) return true;
    --count_;
    return false;
}

int32_t TSemaphore::Release(int32_t count) {
    int32_t previous;
    {
        std::lock_guard lock(mutex_);
        previous = count_;
        count_ = static_cast<int32_t>(std::min<int64_t>(int64_t(count_) + count, maximum_));
    }
    cv_.notify_all();
    return previous;
}

// ---- TBaseQueue ----

TBaseQueue::~TBaseQueue() {
    // What is still queued goes with the queue, each item as it is popped.
    while (Pop()) {
    }
}

void TBaseQueue::Push(std::unique_ptr<TQueueItem> item) {
    if (!item) return;
    item->Next = nullptr;
    {
        std::lock_guard lock(lock_);
        TQueueItem* queued = item.release();
        if (tail_)
            tail_->Next = queued;
        else
            head_ = queued;
        tail_ = queued;
    }
    if (semaphore_) semaphore_->Signal();
}

std::unique_ptr<TQueueItem> TBaseQueue::Pop() {
    std::lock_guard lock(lock_);
    std::unique_ptr<TQueueItem> item(head_);
    if (item) {
        head_ = item->Next;
        if (!head_) tail_ = nullptr;
        item->Next = nullptr;
    }
    return item;
}

bool TBaseQueue::Empty() const {
    std::lock_guard lock(lock_);
    return head_ == nullptr;
}

// ---- TFifoHandleThread ----

struct TFifoHandleThread::TStepState {
    std::mutex mutex;
    std::condition_variable cv;
    TFifoHandleThread* handler = nullptr;  // null once the handler is gone or abandoned
    bool stepPending = false;
    bool inStep = false;
    std::thread::id stepThread;
    bool finished = false;
    bool abandoned = false;
};

TFifoHandleThread::TFifoHandleThread(TBaseQueue* queue, TSemaphore* semaphore)
    : queue_(queue), semaphore_(semaphore), onMainThread_(QCoreApplication::instance() != nullptr),
      state_(std::make_shared<TStepState>()) {
    state_->handler = this;
}

TFifoHandleThread::~TFifoHandleThread() {
    Terminate();
    WaitFor();
    std::lock_guard lock(state_->mutex);
    state_->handler = nullptr;
}

void TFifoHandleThread::Start() {
    if (!thread_.joinable()) thread_ = std::thread(&TFifoHandleThread::ThreadMain, this, state_);
}

void TFifoHandleThread::ThreadMain(TFifoHandleThread* self, std::shared_ptr<TStepState> state) {
    self->Run();
    bool abandoned;
    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
        abandoned = state->abandoned;
    }
    state->cv.notify_all();
    // Nobody else holds an abandoned handler: its FIFO is gone and the thread was detached.
    if (abandoned) delete self;
}

void TFifoHandleThread::Run() {
    // Nothing may leave the thread's function: it would end the program.
    auto guarded = [this](void (TFifoHandleThread::*call)()) {
        try {
            (this->*call)();
        } catch (...) {
            HandleFailure();
        }
    };
    guarded(&TFifoHandleThread::InitHandler);
    while (semaphore_) {
        if (!semaphore_->WaitFor(WaitTimeout)) {
            if (!Synchronize()) return;  // the FIFO went away in that step: touch none of it
            if (!Continue) break;
        } else if (terminated_) {
            guarded(&TFifoHandleThread::FinishHandler);
            break;
        }
    }
}

bool TFifoHandleThread::Synchronize() {
    if (!onMainThread_ || !QCoreApplication::instance()) {
        {
            std::lock_guard lock(state_->mutex);
            state_->inStep = true;
            state_->stepThread = std::this_thread::get_id();
        }
        Step();
        std::lock_guard lock(state_->mutex);
        state_->inStep = false;
        return !state_->abandoned;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->stepPending = true;
    }
    state_->cv.notify_all();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [state = state_] { RunPendingStep(state); }, Qt::QueuedConnection);
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [this] { return !state_->stepPending; });
    return !state_->abandoned;
}

void TFifoHandleThread::RunPendingStep(const std::shared_ptr<TStepState>& state) {
    TFifoHandleThread* handler;
    {
        std::lock_guard lock(state->mutex);
        if (!state->stepPending || state->inStep || !state->handler) return;
        state->inStep = true;
        state->stepThread = std::this_thread::get_id();
        handler = state->handler;
    }
    // The handler may be abandoned during the step; it stays alive until the thread
    // sees the step end, and nothing of it is touched after.
    handler->Step();
    {
        std::lock_guard lock(state->mutex);
        state->inStep = false;
        state->stepPending = false;
    }
    state->cv.notify_all();
}

void TFifoHandleThread::Step() {
    try {
        ProcessItem();
    } catch (...) {
        HandleFailure();
    }
}

void TFifoHandleThread::HandleFailure() noexcept {
    auto report = [this](const std::exception& error) {
        // A handler's own report may need the FIFO, which is gone once abandoned.
        if (Abandoned())
            ::LogError(QStringLiteral("Fifo.ProcessItem error"), error);
        else
            StepFailed(error);
    };
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            report(e);
        } catch (...) {
            report(Exception(QStringLiteral("Unknown exception.")));
        }
    } catch (...) {
        // The report itself failed (the log writer's report writes to its file).
        ::LogCurrentException(QStringLiteral("Fifo.StepFailed error"));
    }
}

void TFifoHandleThread::StepFailed(const std::exception& error) { ::LogError(ErrorContext(), error); }

void TFifoHandleThread::DropQueued() {
    int dropped = 0;
    while (queue_->Pop()) ++dropped;  // each goes as it is popped
    if (dropped > 0) {
        Log(Format(QStringLiteral("Fifo.StopHandler: %d queued item(s) dropped; the queue was freed inside "
                                  "its own step."),
                   {dropped}),
            llError);
    }
}

bool TFifoHandleThread::Abandoned() const {
    std::lock_guard lock(state_->mutex);
    return state_->abandoned;
}

bool TFifoHandleThread::InOwnStep() const {
    std::lock_guard lock(state_->mutex);
    return state_->inStep && state_->stepThread == std::this_thread::get_id();
}

void TFifoHandleThread::Abandon() {
    {
        std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
        state_->handler = nullptr;
    }
    if (thread_.joinable()) {
        thread_.detach();
    } else {
        delete this;  // never started: no thread will free it
    }
}

void TFifoHandleThread::WaitFor() {
    if (!thread_.joinable() || InOwnStep()) return;
    if (onMainThread_ && IsMainThread()) {
        // The thread may be waiting for us: serve its steps until it ends.
        for (;;) {
            RunPendingStep(state_);
            std::unique_lock lock(state_->mutex);
            if (state_->finished) break;
            state_->cv.wait_for(lock, std::chrono::milliseconds(20),
                                [this] { return state_->finished || (state_->stepPending && !state_->inStep); });
            if (state_->finished) break;
        }
    }
    thread_.join();
}

// ---- TFifo ----

TFifo::TFifo() : semaphore_(0, INT_MAX), queue_(&semaphore_) {}

TFifo::~TFifo() { StopHandler(); }

void TFifo::StopHandler() {
    if (!handler_) return;
    handler_->Terminate();
    if (handler_->InOwnStep()) {
        // Freed inside its own step: the thread waits for this very step, so it can not be
        // waited for. It ends after the step and frees the handler; the queue goes now.
        handler_->DropQueued();
        handler_.release()->Abandon();
        return;
    }
    handler_->WaitFor();
    handler_.reset();
}
