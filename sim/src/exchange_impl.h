// Inside of the exchange: market state, views of it as server tables, sessions.
#pragma once

#include "metadata.h"
#include "ravosim/exchange.h"
#include "scenario.h"
#include "text.h"
#include "versioned_table.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ravo::sim {

// Numbers the exchange hands out; far apart so a number tells what it numbers.
constexpr int64_t kFirstOrderNo = 1000001;
constexpr int64_t kFirstTradeNo = 2000001;
constexpr int64_t kFirstQuoteNo = 3000001;
constexpr int64_t kFirstDealNo = 5000001;
constexpr int64_t kFirstWithdrawalNo = 9000001;
// Unsettled trades made for measurements, clear of a scenario's own (7000001...).
constexpr int64_t kFirstFillUsTradeNo = 7100001;

enum class Kind {
    Markets,
    Boards,
    Exchanges,
    Currency,
    Instruments,
    TrdTimeTypes,
    Securities,
    SettleCodes,
    ClientCodes,
    TrdAccClientCode,
    TrdAcc,
    TradeTime,
    Indexes,
    BcMessages,
    Users,
    Firms,
    UsTrades,
    AllTrades,
    Trades,
    Reports,
    Negdeals,
    Positions,
    FirmHoldingTotal,
    AccountBalance,
    Quotes,
    Orders,
    OneOrder,
    SecSettleCode,
    Repo2Params,
    ExtOrderbook,
    Quotebook,
    Negdealbook,
    RepoQuotebook
};

enum class Scope { Public, Firm, User };

struct TableKind {
    Kind kind;
    const TableDef* def = nullptr;
    Scope scope = Scope::Public;
    bool stateless = false;  // computed per request from data that never changes during a run
    bool keyless = false;    // the terminal keys its rows on the version alone
    std::string name;
};

// Parameters of a table request, parsed and checked; canon() tells equal requests apart.
struct ViewParams {
    std::string kind;  // DESCRIPTIONS, WITHDRAW, SENDED, RECEIVED or empty
    std::string board, security, firm, account, settleCode;
    int64_t orderNo = 0;
    int depth = 0;
    int termFrom = -1, termTo = -1;
    int64_t rateFrom = -1, rateTo = -1;
    int repoTerm = 0;
    int64_t quantity = 0, repoRate = 0, repoValue = 0, startDiscount = 0;
    std::string canon() const;
};

struct View {
    const TableKind* kind = nullptr;
    ViewParams params;
    std::string scopeId;  // firm or user the view is computed for; empty when public
    std::string key;      // NAME|canon|scope
    VersionedTable data;
    const std::vector<int>* subset = nullptr;
    bool eager = false;
    int openers = 0;
    int64_t lastAccess = 0;  // steady seconds
    std::vector<std::string> topics;
    explicit View(bool keyless) : data(keyless) {}
};

struct Session {
    int32_t id = 0;
    const ScUser* user = nullptr;
    const ScFirm* firm = nullptr;
    Language language = Language::English;
    std::string address;
    std::vector<std::string> boards;
    std::set<std::string> opened;  // keys of the views opened by this session
    int64_t lastSeen = 0;
};

struct Order {
    int64_t no = 0;
    int time = 0, withdrawTime = -1;
    char status = 'O', side = 'B', period = 'N', mktLimit = 'L', immCancel = ' ', splitFlag = 'S';
    std::size_t sec = 0;  // index into secs
    std::string settleCode, account, clientCode, brokerRef, extRef, user, firm;
    int64_t price = 0, quantity = 0, balance = 0;
    int64_t valueCents = 0, accruedCents = 0;  // of the traded part
};

struct Trade {
    int64_t no = 0;
    int time = 0;
    char period = 'N', aggressor = 'B';
    std::size_t sec = 0;
    int64_t price = 0, quantity = 0, valueCents = 0, accruedCents = 0;
    std::size_t buyOrder = 0, sellOrder = 0;  // indexes into orders
};

struct Quote {
    int64_t no = 0;
    int time = 0, withdrawTime = -1;
    char status = 'O', side = 'B', withdrawFlag = 'N';
    std::string board, security, settleCode, firm, user;
    int64_t price = 0, quantity = 0;
    bool repo = false;
    int64_t repoRate = 0;  // 0.0001 %
    int repoTerm = 0;
};

struct Negdeal {
    int64_t no = 0;
    int time = 0, withdrawTime = -1;
    char status = 'O', side = 'B';
    std::string firm, user, cpFirm, board, security, settleCode, account, clientCode, brokerRef, matchRef;
    int64_t price = 0, quantity = 0, valueCents = 0, accruedCents = 0;
};

struct Message {
    int64_t no = 0;
    int time = 0;
    char urgency = 'N';
    std::string from, toUser, toFirm, text;
};

struct Holding {
    std::string firm, account, security;
    int64_t open = 0, current = 0, planBuy = 0, planSell = 0, usBuy = 0, usSell = 0;  // securities
};

struct Money {
    std::string firm, account, currency, description;
    int64_t open = 0, current = 0, orderBuy = 0, orderSell = 0;  // cents
};

struct SecState {
    const ScSecurity* info = nullptr;
    const ScBoard* board = nullptr;
    std::string key;  // BOARD|SECURITY
    std::map<int64_t, std::deque<std::size_t>, std::greater<int64_t>> bids;
    std::map<int64_t, std::deque<std::size_t>> asks;
    char tradingStatus = 'N';
    int64_t open = 0, high = 0, low = 0, last = 0, lastQty = 0, volume = 0, numTrades = 0;
    int64_t valueCents = 0, lastValueCents = 0, highBid = 0, lowOffer = 0, lastBid = 0, lastOffer = 0;
    int64_t sumPriceQty = 0, sumQty = 0;  // for the average price
    int lastTime = -1;
    int64_t fair = 0;          // the generator's idea of the price
    int64_t accruedUnits = 0;  // accrued interest per security, price units
};

struct IndexState {
    const ScIndex* info = nullptr;
    std::vector<std::size_t> members;  // secs
    int64_t open = 0, current = 0;
    int time = 0;
};

// The changes of one market action, published to the views once at its end.
struct Dirty {
    std::unordered_set<std::size_t> orders, books, stats;
    std::unordered_set<std::string> holdings, money;
    bool indexes = false;
};

class Clock {
public:
    void begin(int startSeconds);
    int now() const;  // seconds of the exchange day
    void advance(int seconds) { offset_ += seconds; }

private:
    std::chrono::steady_clock::time_point start_;
    int startSeconds_ = 0;
    std::atomic<int> offset_{0};
};

struct Exchange::Impl {
    Impl(std::shared_ptr<const Metadata> md, const Scenario& sc, ExchangeOptions opt);

    std::shared_ptr<const Metadata> md;
    Scenario sc;
    ExchangeOptions opt;
    mutable std::mutex mu;
    VersionCounter versions;
    Clock clock;
    std::string startTime, terminalVersion;
    std::mt19937_64 rng;

    std::unordered_map<std::string, TableKind> kinds;
    std::vector<int> securitiesSubset, descriptionsSubset;

    std::vector<SecState> secs;
    std::unordered_map<std::string, std::size_t> secIndex;  // BOARD|SECURITY
    std::vector<Order> orders;
    std::unordered_map<std::string, std::vector<std::size_t>> ordersByFirm;
    std::vector<std::size_t> activeOrders;  // candidates for withdrawal, pruned lazily
    std::vector<Trade> trades;
    std::unordered_map<std::string, std::vector<std::size_t>> tradesByFirm;  // trade * 2 + (1 for the sell side)
    std::vector<Quote> quotes;
    std::vector<Negdeal> negdeals;
    std::vector<Message> messages;
    std::map<std::string, Holding> holdings;  // ACCOUNT|SECURITY
    std::map<std::string, Money> money;       // money account
    std::vector<IndexState> indexes;
    std::vector<char> eventStatus;
    std::unordered_map<std::string, int> loggedOn;  // user -> live sessions
    std::unordered_map<std::string, std::string> lastAddress;

    std::unordered_map<std::string, std::unique_ptr<View>> views;
    std::unordered_map<std::string, std::vector<View*>> topics;
    std::unordered_map<int32_t, std::unique_ptr<Session>> sessions;

    uint64_t changedRows = 0, actions = 0;

    std::thread thread;
    std::mutex threadMu;
    std::condition_variable threadCv;
    bool stopping = false, running = false;
    std::atomic<double> activity{0};

    // unsettled_trades.cpp: the unsettled trades by number, and those the USTRADES rate moves.
    std::unordered_map<int64_t, std::size_t> usTradeIndex;  // TRADENO -> position in sc.unsettledTrades
    int64_t lastUsTradeNo = 7000000;
    std::optional<UsTradeParties> usParties;
    std::vector<std::size_t> usMoving;  // the parties' trades, made by the fill or the rate
    bool usNextBuys = true;
    std::mt19937_64 usRng;  // apart from the market's, so the same seed makes the same changes at any activity
    std::atomic<double> usTradesRate{0};
    uint64_t usTradeChanges = 0;
    void indexUsTrades();
    ScUsTrade* usTrade(int64_t tradeNo);  // null when there is none
    const ScUsTrade* usTrade(int64_t tradeNo) const;
    void addUsTrade(ScUsTrade u);  // joins the planned positions and the views
    void newUsTrade();             // one of the parties', settling on the trade date
    void changeUsTrade();          // one change of the USTRADES rate

    // exchange.cpp
    Session& session(int64_t id);  // throws NoSession; marks it seen
    void endSession(Session& s);
    void expireSessions();

    // views.cpp
    void defineKinds();
    const TableKind& kindOf(const std::string& name) const;  // throws NoTable
    ViewParams parseParams(const TableKind& k, const std::string& params, const Session* s) const;
    std::string scopeOf(const TableKind& k, const Session* s) const;
    View* findView(const TableKind& k, const ViewParams& p, const std::string& scope);
    View& viewFor(const TableKind& k, const ViewParams& p, const std::string& scope);  // creates when needed
    void fill(View& v, bool fresh = true);  // not fresh: rows are upserted over the ones there
    // The views of a topic (those with that parameter kind, when given) computed again; for
    // tables whose rows only come or change.
    void refill(const std::string& topic, const char* paramsKind = nullptr);
    void dropView(View& v);
    void evictViews();
    void staticRows(const TableKind& k, const ViewParams& p, std::vector<std::string>& out) const;
    void countChanged(bool changed, std::size_t rows = 1) {
        if (changed) changedRows += rows;
    }

    void publishOrder(const Order& o);
    void publishTrade(const Trade& t);
    void publishSecurity(const SecState& s);
    void publishBook(const SecState& s);
    void publishHolding(const std::string& account, const std::string& security);
    void publishMoney(const std::string& account);
    void publishQuote(const Quote& q);
    void publishNegdeal(const Negdeal& d);
    void publishIndex(const IndexState& i);
    void publishMessage(const Message& m);
    void publishUsTrade(const ScUsTrade& u);  // the one row, in the buyer's and the seller's views
    void publishUser(const std::string& user);
    void publishEvent(std::size_t event);
    void flush(Dirty& d);

    std::string orderRecord(const TableDef& t, const Order& o) const;
    std::string allTradeRecord(const TableDef& t, const Trade& tr) const;
    std::string tradeRecord(const TableDef& t, const Trade& tr, char side) const;
    std::string indexRecord(const TableDef& t, const IndexState& i) const;
    std::string securityRecord(const SecState& s, const std::vector<int>* subset) const;
    std::vector<std::pair<std::string, std::string>> bookRows(const View& v, const SecState& s) const;
    std::string holdingTotalRecord(const View& v, const std::string& firm, const std::string& security) const;
    std::string balanceRecord(const View& v, const Holding& h) const;
    std::string moneyRecord(const View& v, const Money& m) const;
    std::string quoteRecord(const View& v, const Quote& q) const;
    bool quoteVisible(const View& v, const Quote& q) const;
    std::string negdealRecord(const View& v, const Negdeal& d) const;
    bool negdealVisible(const View& v, const Negdeal& d) const;
    bool messageVisible(const View& v, const Message& m) const;
    std::string userRecord(const View& v, const ScUser& u) const;
    std::string usTradeRecord(const TableDef& t, const ScUsTrade& u, char side) const;

    // transactions.cpp
    struct Tx;
    std::string runTransaction(Session& s, const std::string& name, const std::string& params, const std::string& sign,
                               bool before);
    std::string txOrder(Tx& t);
    std::string txWithdrawOrder(Tx& t);
    std::string txWithdrawOrders(Tx& t);
    std::string txQuote(Tx& t, bool repo);
    std::string txWithdrawQuote(Tx& t, bool byNumber);
    std::string txNegdeal(Tx& t, bool repo);
    std::string txWithdrawNegdeal(Tx& t, bool byNumber);
    std::string txReport(Tx& t);
    std::string txWithdrawReport(Tx& t);
    std::string txAssetWithdrawal(Tx& t);
    std::string txMessage(Tx& t);
    std::string txLanguage(Tx& t);

    // market.cpp
    void seed();
    void seedBooks();
    std::unordered_map<std::string, char> boardStatus;  // board -> trading status
    const ScUser* robotOf(const std::string& firm) const;
    const ScAccount* accountOf(const std::string& firm, const std::string& currency) const;
    const std::string& pickFirm();
    int64_t lotsFor(const SecState& s, int64_t price);
    bool placeRobotOrder(std::size_t sec, char side, int64_t price, Dirty& d);  // price 0: a market order
    double unit();                                                              // uniform in [0, 1)
    void quoteAction(const std::vector<std::size_t>& open, char kind);          // Q firm quote, R repo quote
    void negdealAction(const std::vector<std::size_t>& open);
    const ScSettleCode* settle(const std::string& code) const { return sc.settleCode(code); }
    Date settleDate(const std::string& settleCode) const;
    int64_t valueCents(const SecState& s, int64_t price, int64_t lots) const;
    int64_t accruedCents(const SecState& s, int64_t lots) const;
    std::string yieldText(const SecState& s, int64_t price) const;
    std::size_t enter(const OrderEntry& e, Dirty& d);
    bool withdraw(std::size_t order, Dirty& d);
    void exposure(const Order& o, int sign, Dirty& d);
    void generate(bool force);  // one market change
    bool boardOpen(const ScBoard& b) const;
    void tick();  // schedule statuses and trading status
    void run();   // the background thread
    void recomputeIndexes();
    int now() const { return clock.now(); }
};

// Trims and upper-cases a table name; the terminal always sends upper case.
std::string tableName(const std::string& name);

}  // namespace ravo::sim
