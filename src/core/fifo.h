#pragma once

// Hand-over of work from any thread: a queue, a counting semaphore and a handler
// thread that has the items processed in push order, on the main thread (the
// default) or on the handler's own thread.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TSemaphore {
public:
    TSemaphore(int32_t initial, int32_t maximum);
    // True when the wait timed out, false when signalled.
    bool WaitFor(int32_t milliseconds);
    // Returns the previous count.
    int32_t Release(int32_t count = 1);
    void Signal() { Release(1); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int32_t count_;
    int32_t maximum_;
};

class TQueueItem {
public:
    virtual ~TQueueItem() = default;
    TQueueItem* Next = nullptr;  // the queue's link while the item is queued (and owned by it)
};

class TBaseQueue {
public:
    explicit TBaseQueue(TSemaphore* semaphore = nullptr) : semaphore_(semaphore) {}
    ~TBaseQueue();
    TBaseQueue(const TBaseQueue&) = delete;
    TBaseQueue& operator=(const TBaseQueue&) = delete;

    // A null item is ignored.
    void Push(std::unique_ptr<TQueueItem> item);
    // The head item, or null.
    std::unique_ptr<TQueueItem> Pop();
    bool Empty() const;

private:
    TSemaphore* semaphore_;
    mutable std::mutex lock_;
    TQueueItem* head_ = nullptr;
    TQueueItem* tail_ = nullptr;
};

class TFifoHandleThread {
public:
    TFifoHandleThread(TBaseQueue* queue, TSemaphore* semaphore);
    virtual ~TFifoHandleThread();
    TFifoHandleThread(const TFifoHandleThread&) = delete;
    TFifoHandleThread& operator=(const TFifoHandleThread&) = delete;

    void Start();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Waits for the thread to end. On the main thread it runs the steps the
    // thread asks for meanwhile, so queued items are still processed there.
    // Inside the handler's own step it returns at once: the thread waits for that step.
    void WaitFor();

protected:
    virtual void InitHandler() {}
    virtual void ProcessItem() {}
    virtual void FinishHandler() {}
    // A step raised; the handler goes on with the next item. The base logs the error
    // under ErrorContext(). What is thrown that is no std::exception comes as "Unknown exception.".
    virtual void StepFailed(const std::exception& error);
    virtual QString ErrorContext() const { return QStringLiteral("Fifo.ProcessItem error"); }
    // The FIFO is being freed inside one of its own steps, so what is still queued can not
    // wait for the handler thread. Runs while the FIFO and its queue still exist; the base
    // frees the items and logs how many were dropped.
    virtual void DropQueued();
    // True once the FIFO was freed inside the running step: the step must not touch it again.
    bool Abandoned() const;

    TBaseQueue* Queue() const { return queue_; }
    // Steps run on the handler's own thread instead of the main thread (call before Start).
    void RunStepsOnOwnThread() { onMainThread_ = false; }
    bool Continue = true;
    int32_t WaitTimeout = 50;

private:
    friend class TFifo;
    struct TStepState;
    static void ThreadMain(TFifoHandleThread* self, std::shared_ptr<TStepState> state);
    static void RunPendingStep(const std::shared_ptr<TStepState>& state);
    void Run();
    // One step, on the main thread when there is one; false once the FIFO went away in it.
    bool Synchronize();
    // ProcessItem with its errors handled.
    void Step();
    // Inside a catch-all: hands what was thrown to StepFailed. Raises nothing, as its callers are
    // the thread's top and steps called from the event loop.
    void HandleFailure() noexcept;
    bool InOwnStep() const;
    // Lets the thread end on its own after the running step, and free this object.
    void Abandon();

    TBaseQueue* queue_;
    TSemaphore* semaphore_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
    bool onMainThread_ = false;  // steps run on the main thread (there is an application)
    // Shared with the thread and with step calls still queued for the main thread, so that
    // neither needs this object to outlive them.
    std::shared_ptr<TStepState> state_;
};

// A queue with its semaphore and handler thread. Handler is a TFifoHandleThread
// descendant constructible from (TFifo*, TBaseQueue*, TSemaphore*).
// A FIFO may be freed inside one of its own steps: the handler thread then ends after
// that step, and items still queued are handed to the handler's DropQueued.
class TFifo {
public:
    TFifo();
    virtual ~TFifo();
    TFifo(const TFifo&) = delete;
    TFifo& operator=(const TFifo&) = delete;

    void Push(std::unique_ptr<TQueueItem> item) { queue_.Push(std::move(item)); }

protected:
    template <class Handler>
    void StartHandler() {
        handler_ = std::make_unique<Handler>(this, &queue_, &semaphore_);
        handler_->Start();
    }
    // Ends the handler after every queued item was processed (descendants call it first in their destructor).
    void StopHandler();
    TFifoHandleThread* Handler() const { return handler_.get(); }
    TBaseQueue* Queue() { return &queue_; }

private:
    TSemaphore semaphore_;
    TBaseQueue queue_;
    std::unique_ptr<TFifoHandleThread> handler_;
};

bool IsMainThread();
// Runs a call on the main thread's event loop, queued from any thread; at once when there is no
// application or the caller is the main thread.
void RunOnMainThread(std::function<void()> call);
