#pragma once

// Owner of the table list: the initial load of the cache at log-on, the user
// tables closed at disconnect.

#include "core/dobject.h"
#include "data/table_list.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TTradeData : public TDObject {
public:
    TTradeData();
    ~TTradeData() override;
    bool ActionExecute(TDAction* action) override;

    // The initial load, on a thread of its own; the list then holds the periodic common tables,
    // SECURITIES and the user tables. Its progress reaches the main thread's subscribers queued,
    // and so does `done` at its end (the main thread keeps serving its event loop meanwhile).
    void StartInit(std::function<void(bool ok)> done);
    // The initial load, waited for on the calling thread (tools and tests).
    bool Init();
    bool Loading() const { return loader_.joinable() && !loaded_.load(); }
    // The initial load has run to its end, well or not.
    bool Loaded() const { return loaded_.load(); }
    // Progress of the load for the main window (first subscriber only); any thread.
    void DoOnInitialization(const QString& text, int32_t progress);

    TTableList& TableList() { return list_; }

    struct TCommonTable {
        const char* Name;
        const char* Params;
        bool Periodic;
        bool MemberOnly;
    };
    static const std::vector<TCommonTable>& CommonTables();

private:
    bool Load();
    TTableList list_;
    std::thread loader_;
    std::atomic<bool> loaded_{false};
    std::atomic<bool> loadedOk_{false};
    // Points at the object while it lives (main thread): what the loader hands over later finds it gone.
    std::shared_ptr<TTradeData*> self_;
};

extern TTradeData* TradeData;
