#pragma once

// Hand-over of work from any thread to the main thread: a queue, a counting
// semaphore and a handler thread that has each item processed on the main
// thread, one per wake-up, in push order.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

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
    TQueueItem* Next = nullptr;
};

class TBaseQueue {
public:
    explicit TBaseQueue(TSemaphore* semaphore = nullptr) : semaphore_(semaphore) {}
    ~TBaseQueue();
    TBaseQueue(const TBaseQueue&) = delete;
    TBaseQueue& operator=(const TBaseQueue&) = delete;

    // Takes ownership; a null item is ignored.
    void Push(TQueueItem* item);
    // The head item (now owned by the caller), or null.
    TQueueItem* Pop();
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
    void WaitFor();

protected:
    virtual void InitHandler() {}
    virtual void ProcessItem() {}
    virtual void FinishHandler() {}

    TBaseQueue* Queue() const { return queue_; }
    bool Continue = true;
    int32_t WaitTimeout = 50;

private:
    void Run();
    void Synchronize();
    void RunPendingStep();

    TBaseQueue* queue_;
    TSemaphore* semaphore_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
    std::unique_ptr<QObject> context_;  // lives on the main thread; receives the step calls
    std::mutex stepMutex_;
    std::condition_variable stepCv_;
    bool stepPending_ = false;
    bool inStep_ = false;
    bool finished_ = false;
    std::exception_ptr stepError_;
};

// A queue with its semaphore and handler thread. Handler is a TFifoHandleThread
// descendant constructible from (TFifo*, TBaseQueue*, TSemaphore*).
class TFifo {
public:
    TFifo();
    virtual ~TFifo();
    TFifo(const TFifo&) = delete;
    TFifo& operator=(const TFifo&) = delete;

    void Push(TQueueItem* item) { queue_.Push(item); }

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
