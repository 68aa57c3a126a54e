#pragma once

// Once a second: which subscribed tables changed? One poll at a time; one
// refresh thread per changed table.

#include "core/dobject.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class TTablesRefreshClient;
class TTableList;

class TTablesRefresh : public TDObject {
public:
    TTablesRefresh();
    ~TTablesRefresh() override;
    bool ActionExecute(TDAction* action) override;

    // The list polled (the trade data's unless set).
    void SetTableList(TTableList* list) { list_ = list; }
    bool StartRefresh();
    // No poll starts afterwards; a running one is aborted and joined.
    void Stop();
    bool Running() const { return running_.load(); }
    bool Stopped() const { return stopped_.load(); }
    int Polls() const { return polls_.load(); }

private:
    TTableList* List() const;
    void Run();

    std::mutex lock_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<int> polls_{0};
    std::thread thread_;
    std::shared_ptr<TTablesRefreshClient> client_;
    TTableList* list_ = nullptr;
};

extern TTablesRefresh* TablesRefresh;
