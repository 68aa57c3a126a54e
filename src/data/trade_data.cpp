/*
 * Holds the table list and runs the initial load on a loader thread: it loads the common tables in
 * order, loads SECURITIES beside them when possible, and then registers the periodic common tables
 * and, for members, the user tables for refresh. self_ is a shared pointer to this that the
 * destructor nulls, so work queued on the main thread skips a destroyed object. Failures from the
 * cache writer are routed into the list, where they rewind the table's version. Refreshes stay
 * disabled while the load runs and are enabled again at its end, whether it succeeded or not.
 */
#include "data/trade_data.h"

#include "cache/cache_data.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/fifo.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/user.h"

#include <atomic>
#include <thread>

TTradeData* TradeData = nullptr;

const std::vector<TTradeData::TCommonTable>& TTradeData::CommonTables() {
    // The order here is the order of loading and of the progress shown; filtering and the periodic
    // registration in Load read the last two fields.
    static const std::vector<TCommonTable> tables = {
        {"BOARDS", "", false, false},
        {"MARKETS", "", false, false},
        {"EXCHANGES", "", false, false},
        {"CURRENCY", "", false, false},
        {"INSTRUMENTS", "", false, false},
        {"TRDTIMETYPES", "", false, false},
        {"SECURITIES", "DESCRIPTIONS", false, false},
        {"SETTLECODES", "", false, false},
        {"CLIENTCODES", "", false, true},
        {"TRDACC_CLIENTCODE", "", false, true},
        {"TRDACC", "", false, true},
        {"TRADETIME", "", true, false},
        {"INDEXES", "", true, false},
        {"BCMESSAGES", "", true, false},
        {"USERS", "", true, false},
        {"FIRMS", "", true, false},
        {"USTRADES", "", true, true},
        {"ALL_TRADES", "", true, false},
        {"TRADES", "", true, true},
        {"TRADES", "WITHDRAW", true, true},
        {"REPORTS", "SENDED", true, true},
        {"REPORTS", "RECEIVED", true, true},
        {"NEGDEALS", "SENDED", true, true},
        {"NEGDEALS", "RECEIVED", true, true},
    };
    return tables;
}

TTradeData::TTradeData() : self_(std::make_shared<TTradeData*>(this)) {
    AddAction<TOnUserDisconnecting>();
    list_.Monitor = AlertMonitor;
    if (User) list_.SessionId = User->SessionId();
    if (Profile && Profile->Networks().Selected()) list_.RootURL = Profile->RootURL();
    const QString role = User ? User->RoleName() : QString();
    // Example: with no User the role is empty, so Member is false and member-only tables are
    // neither loaded nor registered.
    list_.Member = !role.isEmpty() && role != QLatin1String("Investor") && role != QLatin1String("Unknown");
    if (CacheData && CacheData->Writer()) {
        // Both callbacks capture this; the destructor clears them so the writer cannot call into a
        // destroyed list.
        CacheData->Writer()->OnScriptFailed = [this](const QString& table, const QString& params, int32_t held) {
            list_.ScriptFailed(table, params, held);
        };
        CacheData->Writer()->OnTableRecovered = [this](const QString& table, const QString& params) {
            list_.TableRecovered(table, params);
        };
    }
}

TTradeData::~TTradeData() {
    *self_ = nullptr;
    // self_ is nulled first, so the loader's done callback, if still queued on the main thread,
    // does nothing; the loader is joined before refreshes stop, because it still adds tables to
    // the list.
    if (loader_.joinable()) loader_.join();
    list_.StopRefreshes();
    if (CacheData && CacheData->Writer()) {
        CacheData->Writer()->OnScriptFailed = nullptr;
        CacheData->Writer()->OnTableRecovered = nullptr;
    }
}

bool TTradeData::ActionExecute(TDAction* action) {
    if (As<TOnUserDisconnecting>(action)) {
        try {
            // Errors while closing are only logged; the disconnect is still reported as handled.
            list_.CloseAllUserTables();
        } catch (const std::exception& e) {
            LogError(QStringLiteral("TTradeData.ActionExecute error"), e);
        }
        return true;
    }
    return false;
}

void TTradeData::DoOnInitialization(const QString& text, int32_t progress) {
    // self_ is captured by value, so the shared pointer outlives this object and the lambda can
    // tell that it was destroyed.
    RunOnMainThread([self = self_, text, progress] {
        TTradeData* data = *self;
        if (!data) return;
        try {
            data->PublishToFirst<TOnInitialization>([&](TOnInitialization& e) {
                e.Status = text;
                e.Progress = progress;
            });
        } catch (const std::exception& e) {
            LogError(QStringLiteral("TradeData.DoOnInitialization error"), e);
            ShowError(QStringLiteral("TradeData.DoOnInitialization error: ") + ExceptionMessage(e));
        }
    });
}

void TTradeData::StartInit(std::function<void(bool ok)> done) {
    // Only one load at a time: once Init has joined the loader, loader_ is no longer joinable and
    // another load may start.
    if (loader_.joinable()) throw Exception(QStringLiteral("The initial load has already started."));
    loaded_ = false;
    loader_ = std::thread([this, done = std::move(done)] {
        const bool ok = Load();
        // The result is stored before loaded_, so a reader that sees loaded_ true also reads the
        // final result.
        loadedOk_ = ok;
        loaded_ = true;
        // done runs on the main thread, and only while the object is alive.
        RunOnMainThread([self = self_, done, ok] {
            if (*self && done) done(ok);
        });
    });
}

bool TTradeData::Init() {
    StartInit({});
    loader_.join();
    return loadedOk_.load();
}

bool TTradeData::Load() {
    bool ok = true;
    // Turned back on at the end of Load even when a table fails, since every failure is caught
    // inside.
    list_.SetRefreshEnabled(false);
    try {
        const bool member = list_.Member;
        const auto& tables = CommonTables();
        const QString caching = GetText(QStringLiteral("MTEConsts"), QStringLiteral("CachingTable"),
                                        QStringLiteral("Caching table \"%s\"..."));
        // A table that could not be loaded whole fails the load: tables loaded once are not
        // refreshed, so working on would leave the terminal without them for the day.
        auto loaded = [](bool ok, const QString& name, const QString& params) {
            if (!ok) {
                throw Exception(Format(GetText(QStringLiteral("MTEConsts"), QStringLiteral("TableNotLoaded"),
                                               QStringLiteral("Table \"%s\" with params \"%s\" could not be loaded.")),
                                       {name, params}));
            }
        };
        // SECURITIES' first load has a connection of its own: it is written beside the other tables.
        const bool securitiesBeside = list_.PrepareSecuritiesBeside();
        // Stays -1 when LoadSecuritiesBeside throws, so that failure fails the load like a
        // reported one.
        std::atomic<int32_t> securitiesStamp{-1};
        std::thread securities;
        // Joins the SECURITIES thread on every way out of the try, including the throw from
        // loaded; the thread uses locals by reference, and a joinable std::thread destroyed
        // unjoined terminates the program.
        struct TJoin {
            std::thread& thread;
            ~TJoin() {
                if (thread.joinable()) thread.join();
            }
        } join{securities};
        if (securitiesBeside)
            securities = std::thread([&] {
                try {
                    securitiesStamp = list_.LoadSecuritiesBeside();
                } catch (...) {
                    LogCurrentException(QStringLiteral("TableList.LoadSecuritiesTable error"));
                }
            });
        std::vector<std::pair<QString, QString>> load;
        for (const TCommonTable& t : tables)
            if (member || !t.MemberOnly) load.emplace_back(QString::fromLatin1(t.Name), QString::fromLatin1(t.Params));
        const int failed = list_.LoadCommonTables(load, [&](int i) {
            // Progress counts loaded tables: with 20 tables, place 4 reports (4 + 1) * 100 / 20 =
            // 25.
            DoOnInitialization(Format(caching, {load[static_cast<size_t>(i)].first}),
                               (i + 1) * 100 / static_cast<int>(load.size()));
        });
        // The returned place indexes load, not tables, since member-only entries may have been
        // skipped; loaded(false, …) throws and ends the load.
        if (failed >= 0)
            loaded(false, load[static_cast<size_t>(failed)].first, load[static_cast<size_t>(failed)].second);
        // Registered only after the whole load succeeded, so refreshes start from versions that
        // the load has set.
        for (const TCommonTable& t : tables) {
            if (t.Periodic && (member || !t.MemberOnly))
                list_.AddCommonTable(QString::fromLatin1(t.Name), QString::fromLatin1(t.Params));
        }
        if (member) {
            list_.AddUserTable(QStringLiteral("ORDERS"), QString());
            list_.AddUserTable(QStringLiteral("QUOTES"), QString(12, QLatin1Char(' ')));
            list_.AddUserTable(QStringLiteral("POSITIONS"), QString(12, QLatin1Char(' ')));
            list_.AddUserTable(QStringLiteral("FIRM_HOLDING_TOTAL"), QString(24, QLatin1Char(' ')));
        }
        // Progress is already 100 while the load waits on SECURITIES.
        DoOnInitialization(Format(caching, {QStringLiteral("SECURITIES")}), 100);
        if (securitiesBeside) {
            securities.join();
            const int32_t stamp = securitiesStamp.load();
            // A positive stamp is written as SECURITIES' cache version; 0 leaves it as it is, and
            // -1 makes loaded throw.
            if (stamp > 0)
                CacheData->SetTableVersion(QStringLiteral("SECURITIES"), QString(), stamp,
                                           QStringLiteral("SECURITIES"));
            loaded(stamp >= 0, QStringLiteral("SECURITIES"), QString());
        } else {
            loaded(list_.LoadSecuritiesTable(), QStringLiteral("SECURITIES"), QString());
        }
        // SECURITIES joins the refreshed tables only once its first load succeeded.
        list_.AddCommonTable(QStringLiteral("SECURITIES"), QString());
        loaded(list_.LoadBridgeUsers(), QStringLiteral("BRIDGE_CLIENTS"), QString());
        // Sent only when every table loaded; any failure skips it.
        DoOnInitialization(QString(), -1);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TradeData.Init error"), e);
        // The exception stops here, so refreshes are still enabled again and the caller gets
        // false.
        ShowError(ExceptionMessage(e));
        ok = false;
    }
    list_.SetRefreshEnabled(true);
    return ok;
}
