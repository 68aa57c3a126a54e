// The simulated trading server behind the HTTP front: sessions, the market with its matching
// engine and activity generator, and one store of versioned tables that answers the terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ravo::sim {

class Metadata;
struct Scenario;

// An error the terminal is told about: answered as {"error":"(code) text"}.
class ProtocolError : public std::runtime_error {
public:
    ProtocolError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Error codes of the simulator's answers.
namespace err {
constexpr int BadRequest = 100;     // body is not a JSON object
constexpr int BadMember = 101;      // a member is missing or of the wrong type
constexpr int NoSession = 102;      // unknown, expired or closed session
constexpr int BadLogon = 103;       // wrong user or password
constexpr int UserLocked = 104;     // user not active
constexpr int LogonsRefused = 105;  // log-ons refused for now
constexpr int TooLarge = 106;       // request body over the limit
constexpr int NoResource = 107;     // unknown resource
constexpr int BadMethod = 108;      // wrong HTTP method
constexpr int Internal = 109;       // unexpected failure
constexpr int NoTable = 201;        // unknown table
constexpr int BadParams = 202;      // parameters that name nothing
constexpr int Denied = 203;         // another firm's data
constexpr int TooManyTables = 204;  // the server's table limit
constexpr int BadBoards = 205;      // board selection refused
constexpr int NoData = 206;         // a computation lacks what it needs
}  // namespace err

struct ExchangeOptions {
    uint64_t seed = 1;
    double activity = 0;          // market changes per second of the background generator
    std::string terminalVersion;  // announced in the log-on; the terminal's own version means "no update"
    std::chrono::seconds sessionIdle{1800};
    std::chrono::seconds viewIdle{600};
    std::size_t maxViews = 20000;
    std::optional<int> clockStart;  // seconds of the day the exchange clock starts at
};

// One order for the matching engine (tests and the generator).
struct OrderEntry {
    std::string firm, user, account, board, security, clientCode, brokerRef, extRef;
    char side = 'B';       // B or S
    char mktLimit = 'L';   // L limit, M market
    char immCancel = ' ';  // blank queue, W withdraw remainder, N immediate or cancel
    char splitFlag = 'S';  // S may trade at several prices, O at the first price it meets only
    int64_t price = 0;     // units of 10^-decimals
    int64_t quantity = 0;  // lots
};

// The two firms of the unsettled trades made for measurements, with their accounts, in one security.
struct UsTradeParties {
    std::string firm, account, cpFirm, cpAccount, board, security;
};

struct ExchangeStats {
    uint64_t changedRows = 0;  // rows that got a new version in any table
    uint64_t actions = 0;      // market changes made
    uint64_t trades = 0;
    uint64_t usTradeChanges = 0;  // unsettled trades made or changed by the USTRADES rate
    int32_t version = 0;          // the server's last version
    std::size_t views = 0, sessions = 0;
};

class Exchange {
public:
    Exchange(std::shared_ptr<const Metadata> metadata, const Scenario& scenario, ExchangeOptions options);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // The background thread: activity generator, schedule, session expiry.
    void start();
    void stop();

    // Resources. Each returns the answer body or throws ProtocolError.
    std::string login(const std::string& userid, const std::string& password, const std::string& language,
                      const std::string& remoteAddress);
    std::string logout(int64_t sessionId);
    std::string checkVersion(int64_t sessionId, const std::string& version);
    std::string metadata(int64_t sessionId);
    std::string time() const;
    std::string selectBoards(int64_t sessionId, const std::string& boards);
    std::string table(int64_t sessionId, const std::string& name, const std::string& params, int64_t version);
    std::string read(int64_t sessionId, const std::string& name, const std::string& params);
    std::string open(int64_t sessionId, const std::string& name, const std::string& params);
    std::string close(int64_t sessionId, const std::string& name, const std::string& params);
    struct TableKey {
        std::string name, params;
        int64_t version = 0;
    };
    std::string refresh(int64_t sessionId, const std::vector<TableKey>& tables);
    std::string securities(int64_t sessionId);
    std::string settlementCurrencies(int64_t sessionId);
    std::string bridgeClients(int64_t sessionId);
    // "info" with "infoservice/profitability": the parameter text "CALC", blanks, then NAME=VALUE
    // pieces parted by character 127 (CDATE, DDATE, PRICE or PA, SECID, FLAG).
    std::string profitability(int64_t sessionId, const std::string& params);
    // One item of "batchcalc": a price in units of 10^-decimals of the security.
    struct YieldItem {
        int64_t idx = 0;
        std::string security;
        int64_t price = 0;
        std::string settleCode;
    };
    // "batchcalc": {"items":[{"idx","yield"}]}, the yield of each bond item by the calculator's
    // formula, settled by its settlement code; items with no yield are left out.
    std::string batchCalc(int64_t sessionId, const std::vector<YieldItem>& items);

    // The login of a live session, for the request log; empty when there is none.
    std::string sessionUser(int64_t sessionId) const;

    // Market control.
    void stepActivity(int changes);  // that many generator changes now, whatever the schedule
    // Forgets every session, as a restart does: each terminal's next request is told NoSession.
    void dropSessions();
    void setActivity(double perSecond);
    // Unsettled trades of the parties' firm, alternately buying and selling, settling on the trade
    // date; the parties are also those of the trades the USTRADES rate adds later.
    void addUsTrades(const UsTradeParties& parties, int count);
    // USTRADES rows made or changed a second by the background thread: mostly a trade of the
    // parties moving its settlement date or flipping its status, now and then a new one.
    void setUsTradesRate(double perSecond);
    void stepUsTrades(int changes);  // that many of those changes now
    void advanceClock(int seconds);
    int64_t enterOrder(const OrderEntry& order);  // the order number; throws std::invalid_argument
    // A transaction of the session's user ("exec", or with `before` its check alone, "beforeexec"):
    // {"result":"(nnn) text","code":n}, code 0 when done (or, before, when it could be done) and
    // negative when refused. Throws ProtocolError only for a session that is not there.
    std::string exec(int64_t sessionId, const std::string& tranName, const std::string& params, const std::string& sign,
                     bool before);
    bool withdrawOrder(int64_t orderNo);
    ExchangeStats stats() const;
    const std::string& startTime() const;
    const std::string& metaVersion() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ravo::sim
