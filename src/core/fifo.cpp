#include "core/fifo.h"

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
    while (TQueueItem* item = Pop()) delete item;
}

void TBaseQueue::Push(TQueueItem* item) {
    if (!item) return;
    item->Next = nullptr;
    {
        std::lock_guard lock(lock_);
        if (tail_)
            tail_->Next = item;
        else
            head_ = item;
        tail_ = item;
    }
    if (semaphore_) semaphore_->Signal();
}

TQueueItem* TBaseQueue::Pop() {
    std::lock_guard lock(lock_);
    TQueueItem* item = head_;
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

TFifoHandleThread::TFifoHandleThread(TBaseQueue* queue, TSemaphore* semaphore)
    : queue_(queue), semaphore_(semaphore) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        context_ = std::make_unique<QObject>();
        if (context_->thread() != app->thread()) context_->moveToThread(app->thread());
    }
}

TFifoHandleThread::~TFifoHandleThread() {
    Terminate();
    WaitFor();
}

void TFifoHandleThread::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void TFifoHandleThread::Run() {
    try {
        InitHandler();
        while (semaphore_) {
            if (!semaphore_->WaitFor(WaitTimeout)) {
                Synchronize();
                if (!Continue) break;
            } else if (terminated_) {
                FinishHandler();
                break;
            }
        }
    } catch (...) {
        // A failed step ends the handler, as a failed thread would.
    }
    {
        std::lock_guard lock(stepMutex_);
        finished_ = true;
    }
    stepCv_.notify_all();
}

void TFifoHandleThread::Synchronize() {
    if (!context_) {
        ProcessItem();
        return;
    }
    {
        std::lock_guard lock(stepMutex_);
        stepPending_ = true;
        stepError_ = nullptr;
    }
    stepCv_.notify_all();
    QMetaObject::invokeMethod(context_.get(), [this] { RunPendingStep(); }, Qt::QueuedConnection);
    std::unique_lock lock(stepMutex_);
    stepCv_.wait(lock, [this] { return !stepPending_; });
    if (stepError_) std::rethrow_exception(std::exchange(stepError_, nullptr));
}

void TFifoHandleThread::RunPendingStep() {
    {
        std::lock_guard lock(stepMutex_);
        if (!stepPending_ || inStep_) return;
        inStep_ = true;
    }
    std::exception_ptr error;
    try {
        ProcessItem();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(stepMutex_);
        inStep_ = false;
        stepPending_ = false;
        stepError_ = error;
    }
    stepCv_.notify_all();
}

void TFifoHandleThread::WaitFor() {
    if (!thread_.joinable()) return;
    if (context_ && IsMainThread()) {
        // The thread may be waiting for us: serve its steps until it ends.
        for (;;) {
            RunPendingStep();
            std::unique_lock lock(stepMutex_);
            if (finished_) break;
            stepCv_.wait_for(lock, std::chrono::milliseconds(20),
                             [this] { return finished_ || (stepPending_ && !inStep_); });
            if (finished_) break;
        }
    }
    thread_.join();
}

// ---- TFifo ----

TFifo::TFifo() : semaphore_(0, INT_MAX), queue_(&semaphore_) {}

TFifo::~TFifo() {
    StopHandler();
}

void TFifo::StopHandler() {
    if (!handler_) return;
    handler_->Terminate();
    handler_->WaitFor();
    handler_.reset();
}
