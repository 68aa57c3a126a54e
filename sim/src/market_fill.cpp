#include "market_fill.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

namespace ravo::sim {

namespace {

using json = nlohmann::json;

// The first security on an active order-book board, and that board; nulls when there is none.
std::pair<const ScSecurity*, const ScBoard*> findBookSecurity(const Scenario& sc) {
    for (const auto& s : sc.securities)
        for (const auto& id : s.boards)
            if (const ScBoard* b = sc.board(id); b && b->orderBook() && b->status == "A") return {&s, b};
    return {nullptr, nullptr};
}

const ScAccount* firstAccount(const Scenario& sc, const std::string& firm) {
    for (const auto& a : sc.accounts)
        if (a.firm == firm) return &a;
    return nullptr;
}

}  // namespace

std::string withMoreSecurities(const std::string& scenarioText, int count) {
    if (count <= 0) return scenarioText;
    // The board is found on the parsed scenario, which also checks the text.
    const Scenario parsed = Scenario::parse(scenarioText);
    const auto [security, board] = findBookSecurity(parsed);
    if (!security) throw std::runtime_error("the market fill needs a security on an active order-book board");
    json sc = json::parse(scenarioText);
    json proto;
    for (const auto& s : sc["securities"])
        if (s.value("code", "") == security->code) proto = s;
    proto["boards"] = json::array({board->id});
    // Registration numbers and index membership stay with the original.
    proto.erase("regNumber");
    for (int i = 0; i < count; ++i) {
        json s = proto;
        char code[16], isin[16];
        std::snprintf(code, sizeof code, "B%05d", i);
        std::snprintf(isin, sizeof isin, "UA99%08d", i);
        s["code"] = code;
        s["isin"] = isin;
        sc["securities"].push_back(std::move(s));
    }
    return sc.dump();
}

void fillMarket(Exchange& exchange, const Scenario& sc, const MarketFill& fill) {
    const bool asked = fill.trades > 0 || fill.orders > 0 || fill.usTrades > 0;
    const ScUser* user = nullptr;
    if (fill.user.empty()) {
        for (const auto& u : sc.users)
            if (!u.password.empty() && u.status == "A" && firstAccount(sc, u.firm)) {
                user = &u;
                break;
            }
    } else {
        user = sc.user(fill.user);
    }
    const ScAccount* account = user ? firstAccount(sc, user->firm) : nullptr;
    // The counterparty: the first user of another firm that has a trading account.
    const ScUser* other = nullptr;
    for (const auto& u : sc.users)
        if (user && u.firm != user->firm && firstAccount(sc, u.firm)) {
            other = &u;
            break;
        }
    const auto [security, board] = findBookSecurity(sc);
    const bool parties = account && other && security;
    // Registered even without a fill: the USTRADES rate may later make trades of the same parties.
    if (parties)
        exchange.addUsTrades(
            {user->firm, account->id, other->firm, firstAccount(sc, other->firm)->id, board->id, security->code},
            fill.usTrades);
    if (!asked) return;
    if (!user)
        throw std::runtime_error("the market fill's user " + fill.user + " is unknown or has no trading account");
    if (!account) throw std::runtime_error("the market fill's user " + user->id + " has no trading account");
    if (!security) throw std::runtime_error("the market fill needs a security on an active order-book board");
    if (!other && (fill.trades > 0 || fill.usTrades > 0))
        throw std::runtime_error("the market fill's trades need a second firm with a trading account");

    OrderEntry own;
    own.firm = user->firm;
    own.user = user->id;
    own.account = account->id;
    own.board = board->id;
    own.security = security->code;
    own.price = security->prevPrice;
    if (fill.trades > 0) {
        OrderEntry buy = own;
        buy.side = 'B';
        OrderEntry sell = buy;
        sell.firm = other->firm;
        sell.user = other->id;
        sell.account = firstAccount(sc, other->firm)->id;
        sell.side = 'S';
        sell.quantity = 1;
        // The book's best bid is the firm's own buy at the previous price, so each sell trades
        // with it: two trades per buy of two lots.
        for (int made = 0; made < fill.trades;) {
            buy.quantity = fill.trades - made >= 2 ? 2 : 1;
            exchange.enterOrder(buy);
            for (int64_t lot = 0; lot < buy.quantity; ++lot, ++made) exchange.enterOrder(sell);
        }
    }
    // Immediate-or-cancel orders away from the book: rows of ORDERS that move nothing else.
    const int64_t step = security->minStep;
    for (int i = 0; i < fill.orders; ++i) {
        OrderEntry o = own;
        o.immCancel = 'N';
        o.side = i % 2 ? 'S' : 'B';
        const int64_t away = (20 + i % 20) * step;
        o.price = o.side == 'S' ? security->prevPrice + away : std::max(step, security->prevPrice - away);
        o.quantity = 1 + i % 7;
        exchange.enterOrder(o);
    }
}

}  // namespace ravo::sim
