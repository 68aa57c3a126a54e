/*
 * Timer 1 starts one poll thread that asks the server which subscribed tables changed, and that
 * thread hands each returned key to the table list, which starts the refresh of that table.
 * StartRefresh and Stop share lock_; running_ keeps polls to one at a time, and stopped_ is never
 * cleared here, so after Stop or a disconnect no poll starts again.
 */
#include "data/tables_refresh.h"

#include "cache/cache_data.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/log.h"
#include "data/table_list.h"
#include "data/trade_data.h"
#include "net/reference_clients.h"

TTablesRefresh* TablesRefresh = nullptr;

TTablesRefresh::TTablesRefresh() {
    AddAction<TOnTimerTick>();
    AddAction<TOnUserDisconnecting>();
}

TTablesRefresh::~TTablesRefresh() { Stop(); }

// A list set by SetTableList takes precedence over the trade data's; null when neither exists, and
// StartRefresh then returns false.
TTableList* TTablesRefresh::List() const {
    if (list_) return list_;
    return TradeData ? &TradeData->TableList() : nullptr;
}

bool TTablesRefresh::ActionExecute(TDAction* action) {
    try {
        if (auto* tick = As<TOnTimerTick>(action)) {
            if (tick->TimerId == 1 && !stopped_) StartRefresh();
            return true;
        }
        if (As<TOnUserDisconnecting>(action)) {
            Stop();
            // Order on disconnect: the poll first, so no new refresh starts, then the table
            // refreshes, then the cache's threads.
            if (TTableList* list = List()) list->StopRefreshes();
            if (CacheData) CacheData->TerminateThreads();
            return true;
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TablesRefresh.ActionExecute error"), e);
    }
    return false;
}

bool TTablesRefresh::StartRefresh() {
    std::lock_guard lock(lock_);
    if (stopped_ || running_) return false;
    TTableList* list = List();
    if (!list) return false;
    // running_ is false here, so the previous poll has finished its work; joining it is required
    // before thread_ is reassigned, since assigning over a joinable std::thread terminates.
    if (thread_.joinable()) thread_.join();  // the last poll has ended
    auto client = std::make_shared<TTablesRefreshClient>(list->Monitor);
    client->RootURL = list->RootURL;
    // Kept so Stop can abort this poll's transfer.
    client_ = client;
    running_ = true;
    thread_ = std::thread([this, client, list] {
        try {
            QStringList keys;
            if (!stopped_) client->ExecuteRefresh(list->MakeRefreshRequest(), keys);
            for (const QString& key : keys) {
                if (stopped_) break;
                list->RefreshTable(key);
            }
        } catch (const std::exception& e) {
            ::LogError(QStringLiteral("TablesRefreshThread.Execute error"), e);
        }
        ++polls_;
        // Cleared last, after polls_ is counted, so the next tick may start a new poll.
        running_ = false;
    });
    return true;
}

void TTablesRefresh::Stop() {
    std::thread poll;
    {
        std::lock_guard lock(lock_);
        stopped_ = true;  // whether or not a poll runs: none starts after this
        if (client_) client_->Abort();
        // Joined outside lock_, so a StartRefresh racing with Stop is not held for the whole poll;
        // it sees stopped_ and returns.
        poll = std::move(thread_);
    }
    if (poll.joinable()) poll.join();
    Log(QStringLiteral("TablesRefresh terminated."), llDebug);
}
