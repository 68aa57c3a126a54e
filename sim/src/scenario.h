// The market a simulator run starts from: reference data, firms, users, accounts, positions and
// the day's resting quotes, deals and reports, read from a scenario file.
#pragma once

#include "text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ravo::sim {

struct ScMarket {
    std::string id, name, latName, status, description;
};

// orderBook() asks has() about order methods 0 and 1 and is true when either is present, so a
// board whose methods list holds neither has no order book.
struct ScBoard {
    std::string id, name, latName, market, status, description, settleCode;
    std::vector<int> methods;
    bool has(int method) const;
    std::string methodsText() const;  // character i is "1" when order method i applies
    bool orderBook() const { return has(0) || has(1); }
    // Deals here end or amend an unsettled trade; nobody trades on them by chance.
    bool amendsTrades() const { return id == "CANC" || id == "CORR"; }
};

struct ScInstrument {
    std::string id, name, latName, type, quoteBasis, status;
};

struct ScCurrency {
    std::string code, name, latName;
    // At 1/10000 per unit, a cross rate of 41.25 is stored as 412500.
    int64_t crossRate = 0;  // units of 1/10000
    int quantity = 1;
};

struct ScSettleCode {
    std::string code, name;
    int days = 0, repoTerm = 0;
};

// Read-only reference data for one security; the boards list names the boards it may appear on.
struct ScSecurity {
    std::string code, name, shortName, latName, isin, type, instrument, faceUnit, currency, quoteBasis, regNumber;
    std::vector<std::string> boards;
    // decimals sets the scale of the int64 prices below. With decimals 2, a price of 101.25 is
    // held as 10125, and the default minStep of 1 is then 0.01.
    int decimals = 0, lotSize = 1, couponPeriod = 0;
    int64_t minStep = 1, faceValue = 0, prevPrice = 0, issueSize = 0, buybackPrice = 0;  // prices in 10^-decimals
    int64_t couponCents = 0;                                                             // coupon per security
    // Each of these dates may be absent; an empty optional stands for no such date, not a
    // placeholder value.
    std::optional<Date> maturity, nextCoupon, buybackDate;
    // Only the type codes 3, 4, 5, 6, 8 and C count as bonds; any other code, an empty one
    // included, does not.
    bool isBond() const {
        return type == "3" || type == "4" || type == "5" || type == "6" || type == "8" || type == "C";
    }
};

struct ScEvent {
    int time = 0;
    std::string type, board, security, market, instrument;
};

struct ScEventType {
    std::string type, description;
};

struct ScFirm {
    std::string id, name, latName, type, edrpou, phone;
};

struct ScUser {
    std::string id, name, firm, type, password, status;
    std::string publicKey;  // raw Ed25519 key (32 bytes); set: every signed transaction must carry a signature
};

struct ScBankAccount {
    std::string id, firm, currency, description;
    // An opening balance in whole cents, so 1500.75 is held as 150075.
    int64_t openCents = 0;
};

struct ScAccount {
    std::string id, firm, description, type, bankAccount, depoAccount, clientCode;
    std::map<std::string, int64_t> holdings;  // security -> securities
};

struct ScClientCode {
    std::string code, firm, type, details;
    std::vector<std::string> accounts;
};

struct ScBridgeClient {
    std::string code, name;
};

struct ScIndex {
    std::string code, shortName, name, latName;
    int decimals = 2;
    int64_t prevValue = 0;
    std::vector<std::string> members;
};

struct ScMessage {
    int time = 0;
    std::string from, urgency, toUser, toFirm, text;
};

struct ScQuote {
    std::string firm, user, board, security, side, settleCode;
    int time = 0, repoTerm = 0;
    // At 0.0001 % per unit, a repo rate of 12.5 % is held as 125000.
    int64_t price = 0, quantity = 0, repoRate = 0;  // repo rate in units of 0.0001 %
    bool repo = false;
};

struct ScNegdeal {
    std::string firm, user, to, board, security, side, settleCode, account, matchRef, brokerRef;
    int time = 0;
    int64_t price = 0, quantity = 0;
};

struct ScUsTrade {
    int64_t tradeNo = 0, price = 0, quantity = 0;
    std::string buyer, buyerAccount, seller, sellerAccount, kind, board, security, status, settleCode;
    std::string buyerRef, sellerRef, buyerClient, sellerClient;
    Date tradeDate, settleDate;
};

struct ScReport {
    int64_t reportNo = 0, tradeNo = 0;
    std::string from, user, to, status;
    int time = 0, withdrawTime = -1;
};

struct ScWithdrawal {
    std::string firm, user, account, security;  // security: a currency code for money
    int64_t quantity = 0;                       // securities, or cents of money
    int time = 0;
    std::string cpFirm;  // empty: the firm itself
};

// Holds the whole parsed scenario in plain lists, one per kind of item. The private maps keep text
// keys against std::size_t positions, so a position is meaningful only while its list keeps its
// order and size.
struct Scenario {
    std::string exchangeId, exchangeName, exchangeLatName;
    Date tradeDate;
    // The value is seconds after midnight: 10 * 3600 + 30 * 60 = 37800 is 10:30.
    int clockStart = 10 * 3600 + 30 * 60;
    std::string minTerminalVersion = "1.0.0.0";
    std::vector<ScMarket> markets;
    std::vector<ScBoard> boards;
    std::vector<ScInstrument> instruments;
    std::vector<ScCurrency> currencies;
    std::vector<ScSettleCode> settleCodes;
    std::vector<ScSecurity> securities;
    std::vector<ScEvent> schedule;
    std::vector<ScEventType> eventTypes;
    std::vector<ScFirm> firms;
    std::vector<ScUser> users;
    std::vector<ScBankAccount> bankAccounts;
    std::vector<ScAccount> accounts;
    std::vector<ScClientCode> clientCodes;
    std::vector<ScBridgeClient> bridgeClients;
    std::vector<ScIndex> indexes;
    std::vector<ScMessage> messages;
    std::vector<std::pair<std::string, int>> activityFirms;
    std::vector<std::string> activityMessages;
    std::vector<ScQuote> quotes;
    std::vector<ScNegdeal> negdeals;
    std::vector<ScUsTrade> unsettledTrades;
    std::vector<ScReport> reports;
    std::vector<ScWithdrawal> withdrawals;

    // Reads and checks a scenario; throws std::runtime_error naming the faulty item.
    static Scenario parse(std::string_view json);

    // Each lookup takes its key as a string_view and hands back a pointer to const, so callers
    // read items but cannot change the scenario through it.
    const ScBoard* board(std::string_view id) const;
    const ScSecurity* security(std::string_view code) const;
    const ScFirm* firm(std::string_view id) const;
    const ScUser* user(std::string_view id) const;
    const ScAccount* account(std::string_view id) const;
    const ScBankAccount* bankAccount(std::string_view id) const;
    const ScSettleCode* settleCode(std::string_view code) const;
    const ScMarket* market(std::string_view id) const;

private:
    // There is one map for each kind of item that has a lookup method above, eight in all.
    std::unordered_map<std::string, std::size_t> boardIx_, secIx_, firmIx_, userIx_, accIx_, bankIx_, settleIx_,
        marketIx_;
    void index();
    // check() is const, so it can only inspect the parsed data and refuse it; it cannot repair the
    // data.
    void check() const;
};

}  // namespace ravo::sim
