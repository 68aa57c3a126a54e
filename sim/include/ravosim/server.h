// The exchange simulator as an HTTP server: start it on a host and port (0 = any free port),
// talk to it as the terminal does, stop it. Tests run it in-process; the program wraps it.
#pragma once

#include "ravosim/exchange.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ravo::sim {

enum class FaultKind {
    Delay,        // answer late
    Drop,         // close the connection without an answer
    Http500,      // HTTP 500 with a text body
    Malformed,    // a broken JSON text instead of the answer
    Halt,         // {"halt":N,...}
    RefuseLogon,  // log-ons answered with an error
    Silence,      // never answer (until the fault is cleared or the server stops)
    Reply,        // HTTP 200 with the fault's body instead of the answer; the request is not handled
    LoseAnswer,   // the request is handled, then the connection is closed without the answer
};

struct Fault {
    FaultKind kind = FaultKind::Delay;
    std::string resource;                        // empty: every resource
    std::string table;                           // empty: any; else only requests naming this table
    double rate = 1.0;                           // share of matching requests hit, 0..1
    int count = -1;                              // requests to hit; -1 = no limit
    std::chrono::milliseconds delay{1000};       // Delay
    std::chrono::seconds after{0};               // takes effect this long after it was added
    int halt = 1;                                // Halt
    std::string body = "Internal server error";  // Http500 and Reply
};

// Parses "kind=delay,resource=table,table=TRADES,ms=500,rate=0.5,count=3,after=10,value=1,body=text".
Fault parseFault(const std::string& settings);  // throws std::invalid_argument

// A bigger market than the scenario's, for measurements: made before the server answers.
struct MarketFill {
    int securities = 0;  // more securities like the first one that trades in an order book, on that board only
    int trades = 0;      // trades of the user's firm with another firm, in that security
    int orders = 0;      // orders of the user's firm away from the book, immediate-or-cancel
    int usTrades = 0;    // unsettled trades of the user's firm with that other firm, settling on the trade date
    std::string user;    // empty: the scenario's first user who can log on and has a trading account
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;                            // 0: an ephemeral port
    std::string serverPath = "TradeEngine";  // routed lower-cased: /<path>/cs/<resource>
    std::string scenarioText;                // empty: the demo scenario
    std::string metadataText;                // empty: the built-in description; any other decides
                                             // the tables' fields, their order and their numbers
    ExchangeOptions exchange;
    std::size_t maxBodyBytes = 64 * 1024;
    int threads = 64;                             // each open connection holds one
    std::function<void(const std::string&)> log;  // one line per request; none = silent
    std::vector<Fault> faults;
    std::string tlsCertFile;  // both set: HTTPS with this certificate and key
    std::string tlsKeyFile;
    MarketFill fill;
};

class Server {
public:
    explicit Server(ServerOptions options);  // loads the scenario; throws std::runtime_error
    ~Server();                               // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void start();  // binds and serves in the background; throws std::runtime_error
    void
    stop();  // drops every connection; the market and sessions stay, and start() serves them again on the same port
    int port() const;
    std::string rootUrl() const;  // http://host:port/<path in lower case>

    Exchange& exchange();
    void addFault(const Fault& fault);
    void clearFaults();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// One line of the program's control channel, run against the market; the answer line.
//   activity N   market changes per second from now on     -> ok
//   step N       that many market changes now              -> ok
//   ustrades N   USTRADES rows made or changed a second    -> ok
//   stats        {"changedRows":..,"actions":..,"trades":..,"usTradeChanges":..,"version":..,"sessions":..}
// Anything else answers "error: " and why.
std::string controlCommand(Exchange& exchange, const std::string& line);

// A salted hash of a password, as scenario files keep them.
std::string makePasswordHash(const std::string& password);

// The scenario and description shipped with the simulator.
const std::string& demoScenarioText();
const std::string& builtinMetadataText();
// The built-in description with other layouts (scenarios/metadata-variant.json, which lists them),
// for tests of a terminal that must follow the server's field numbers.
const std::string& variantMetadataText();

}  // namespace ravo::sim
