/*
 * Asks the server for the yields of packet entries. Calculate sends one slice of the list as JSON
 * and writes each answered yield back through the index it was sent with. CalcYields walks the
 * whole list in slices of MaxItems on a copy and keeps only the entries that got a yield.
 * Transport failures reach the alert monitor through the monitored client, while answers that
 * cannot be read are logged and left in AnswerError.
 */
#include "net/calc_yield_client.h"

#include "core/exception.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translator.h"
#include "net/alert_monitor.h"
#include "net/profile.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

TCalcYieldClient::TCalcYieldClient() : TCalcYieldClient(AlertMonitor) {}

TCalcYieldClient::TCalcYieldClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("CalcYieldClient");
    // RootURL is set here only when the profile has a selected network.
    if (Profile && Profile->Networks().Selected()) RootURL = Profile->RootURL();
}

bool TCalcYieldClient::Calculate(int32_t sessionId, TYieldList& list, std::size_t first, std::size_t count) {
    AnswerError.clear();
    // With 700 items, first 400 and count 500, end is 700 and items 400 to 699 are sent; a first
    // at or past the end sends nothing and returns true.
    const std::size_t end = std::min(list.size(), first + count);
    if (first >= end) return true;
    try {
        TJson items = TJson::array();
        // The answer names items by the index they were sent with.
        QHash<int32_t, std::size_t> byIdx;
        for (std::size_t i = first; i < end; ++i) {
            const TYieldItem& item = list[i];
            items.push_back({{"idx", item.Idx},
                             {"security", ToStd(item.Security)},
                             {"price", item.Price},
                             {"settlecode", ToStd(item.SettleCode)}});
            // Two items with the same Idx leave only the later position in the map.
            byIdx.insert(item.Idx, i);
        }
        TJson body = TJson::object();
        body["sessionid"] = sessionId;
        body["items"] = std::move(items);
        QByteArray answer;
        // A failed post returns false with AnswerError still empty.
        if (!Post(QStringLiteral("batchcalc"), MakeBody(body), answer)) return false;
        // The monitor hears of success before the answer is read, so even an unreadable answer
        // clears its failure count.
        Answered();
        if (answer.trimmed().isEmpty()) throw Exception(QStringLiteral("Empty response on yield calculation request."));
        const QString invalid = QStringLiteral("Invalid format of the response JSON data");
        const TJson json = ParseJson(answer, invalid);
        const auto found = json.find("items");
        if (found == json.end() || !found->is_array()) throw Exception(invalid);
        for (const TJson& a : *found) {
            if (!a.is_object()) continue;
            const auto idx = a.find("idx");
            const auto yield = a.find("yield");
            if (idx == a.end() || !idx->is_number_integer() || yield == a.end() || !yield->is_number()) continue;
            const int64_t n = idx->get<int64_t>();
            // Stops an out-of-range index from being cast onto some other item's index.
            if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) continue;
            const auto at = byIdx.constFind(static_cast<int32_t>(n));
            const double value = yield->get<double>();
            if (at == byIdx.constEnd() || !std::isfinite(value)) continue;
            list[*at].Yield = value;
            list[*at].HasYield = true;
        }
        return true;
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("CalcYieldClient.Execute error"), e, LogSource);
        AnswerError = QStringLiteral("CalcYieldClient.Execute error: ") + ExceptionMessage(e);
        return false;
    }
}

QString NoYieldText() {
    return GetText(QStringLiteral("CalcYieldResult"), QStringLiteral("NoYield"),
                   QStringLiteral("Для жодної позиції пакету дохідність не розраховується."));
}

TCalcYieldOutcome CalcYields(TCalcYieldClient& client, int32_t sessionId, TYieldList& list,
                             const std::function<void(std::size_t, std::size_t)>& progress) {
    TCalcYieldOutcome outcome;
    // Worked on aside, so that a failure leaves the caller's list as it was.
    TYieldList work = list;
    for (TYieldItem& item : work) {
        // Cleared so that yields left from an earlier run cannot survive into the result.
        item.HasYield = false;
        item.Yield = 0;
    }
    bool failed = false;
    // For 1200 items, parts start at 0, 500 and 1000, and progress hears 500, 1000 and 1200 of
    // 1200; a failed part ends the loop.
    for (std::size_t first = 0; first < work.size() && !failed; first += TCalcYieldClient::MaxItems) {
        failed = !client.Calculate(sessionId, work, first, TCalcYieldClient::MaxItems);
        if (!failed && progress) progress(std::min(work.size(), first + TCalcYieldClient::MaxItems), work.size());
    }
    if (failed) {
        outcome.Error = client.AnswerError;
    } else {
        work.erase(std::remove_if(work.begin(), work.end(), [](const TYieldItem& item) { return !item.HasYield; }),
                   work.end());
        outcome.Ok = !work.empty();
    }
    // The caller's list changes only when some item has a yield; a failed request or an empty
    // result gives the Failure text instead.
    if (outcome.Ok)
        list = std::move(work);
    else
        outcome.Failure = NoYieldText();
    return outcome;
}
