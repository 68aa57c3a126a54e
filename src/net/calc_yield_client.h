#pragma once

// The yields of a packet's entries, asked of the server ("batchcalc") in parts it accepts.

#include "net/monitored_client.h"

#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One entry of a packet whose yield is asked for.
struct TYieldItem {
    int32_t Idx = -1;  // the record's zero-based index in the packet
    QString Security;
    QString Board;
    QChar BuySell;
    int64_t Price = 0;  // in the security's price units
    QString SettleCode;
    double Yield = 0;  // per cent
    bool HasYield = false;
};
using TYieldList = std::vector<TYieldItem>;

class TCalcYieldClient : public TMonitoredClient {
public:
    // Bound to the server of the current connection, reporting to the application's alert monitor.
    TCalcYieldClient();
    explicit TCalcYieldClient(TAlertMonitor* monitor);

    // The most items the server takes in one request.
    static constexpr std::size_t MaxItems = 500;

    // One request for `count` items of the list from `first` on: the answered items among them
    // get their yield; answer items naming no item of that part, or whose yield is not a number,
    // are ignored. False when the request failed; an answer that could not be read is logged
    // and its text left in AnswerError.
    bool Calculate(int32_t sessionId, TYieldList& list, std::size_t first, std::size_t count);

    // "CalcYieldClient.Execute error: " and why the last answer could not be read; empty otherwise.
    QString AnswerError;
};

// How a yield calculation ended.
struct TCalcYieldOutcome {
    // Some items have a yield; the list holds only those.
    bool Ok = false;
    // An answer that could not be read, shown before the failure; empty when there was none.
    QString Error;
    // For the user when nothing can be shown (the request failed or no item has a yield).
    QString Failure;
};

// Sends the whole list in parts of at most MaxItems, then keeps only the items with a yield; on
// failure the list is left as it was. `progress` (optional) hears the items sent so far after each
// part. Runs on any thread; Abort on the client from another one ends it at the part under way.
TCalcYieldOutcome CalcYields(TCalcYieldClient& client, int32_t sessionId, TYieldList& list,
                             const std::function<void(std::size_t done, std::size_t total)>& progress = {});

// "No position of the packet has a yield", in the user's language.
QString NoYieldText();
