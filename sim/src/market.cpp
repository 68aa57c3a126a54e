// The market: positions and books seeded from the scenario, the matching engine (price, then
// time priority), the activity generator and the trading day's clock.
#include "exchange_impl.h"
#include "profitability.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace ravo::sim {

// Records the steady-clock instant and the exchange-day seconds it stands for; now() counts from
// both. The offset added by advance() is not reset here.
void Clock::begin(int startSeconds) {
    start_ = std::chrono::steady_clock::now();
    startSeconds_ = startSeconds;
}

int Clock::now() const {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
    return static_cast<int>(std::clamp<int64_t>(startSeconds_ + elapsed + offset_.load(), 0, 86399));
}

// The trade date plus the settle code's business days; an unknown code settles on the trade date
// itself.
Date Exchange::Impl::settleDate(const std::string& code) const {
    const ScSettleCode* c = sc.settleCode(code);
    return sc.tradeDate.plusBusinessDays(c ? c->days : 0);
}

// Prices are integers in units of 10^-decimals of the currency, so value in cents is price × lots
// × lotSize × 100 / 10^decimals. Example: price 10150 with 2 decimals (101.50), 3 lots of 10 gives
// 10150 × 3000 / 100 = 304500 cents, 3045.00.
int64_t Exchange::Impl::valueCents(const SecState& s, int64_t price, int64_t lots) const {
    return mulDiv(price, lots * s.info->lotSize * 100, pow10(s.info->decimals));
}

// The same formula as valueCents with the per-security accrued interest in place of the price, so
// it scales with lots alone.
int64_t Exchange::Impl::accruedCents(const SecState& s, int64_t lots) const {
    return mulDiv(s.accruedUnits, lots * s.info->lotSize * 100, pow10(s.info->decimals));
}

// A simple yield to maturity, in per cent, for securities that have one.
std::string Exchange::Impl::yieldText(const SecState& s, int64_t price) const {
    // Gives "0.00" for anything that is not a bond, has no maturity, or has a non-positive price
    // or face value. Otherwise face and price are turned from price units into currency, and the
    // yield is clamped to ±999 before being printed with two decimals.
    const ScSecurity& i = *s.info;
    if (!i.isBond() || !i.maturity || price <= 0 || i.faceValue <= 0) return "0.00";
    double years = yearsLeft(i.maturity->days() - sc.tradeDate.days());
    double scale = static_cast<double>(pow10(i.decimals));
    double face = static_cast<double>(i.faceValue) / scale, p = static_cast<double>(price) / scale;
    double y = std::clamp(simpleYield(face, p, yearlyCoupon(i), years), -999.0, 999.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", y);
    return buf;
}

// Builds the starting state from the scenario. Securities come first because negdeals and indexes
// look their boards up in secIndex, and at() throws when a pair is missing. Each security gets one
// SecState per board it trades on, with the generator's fair price starting at the previous price.
void Exchange::Impl::seed() {
    for (const auto& info : sc.securities) {
        for (const auto& b : info.boards) {
            SecState s;
            s.info = &info;
            s.board = sc.board(b);
            s.key = b + "|" + info.code;
            s.fair = info.prevPrice;
            // Accrued interest is the share of the coupon period already gone. Days left are
            // clamped to 0..period. Example: a 4000-cent coupon, 182-day period, 91 days left
            // gives 2000 cents; with 2 decimals that is 2000 price units.
            if (info.couponPeriod > 0 && info.couponCents > 0 && info.nextCoupon) {
                int64_t left = std::clamp<int64_t>(info.nextCoupon->days() - sc.tradeDate.days(), 0, info.couponPeriod);
                int64_t cents = mulDiv(info.couponCents, info.couponPeriod - left, info.couponPeriod);
                s.accruedUnits = mulDiv(cents, pow10(info.decimals), 100);
            }
            // The index is taken before push_back, so it equals the new element's position in
            // secs.
            secIndex[s.key] = secs.size();
            secs.push_back(std::move(s));
        }
    }
    // Money accounts open and stand at their opening balance, with nothing yet reserved for
    // orders.
    for (const auto& b : sc.bankAccounts)
        money[b.id] = Money{b.firm, b.id, b.currency, b.description, b.openCents, b.openCents, 0, 0};
    for (const auto& a : sc.accounts)
        for (const auto& [sec, qty] : a.holdings)
            holdings[a.id + "|" + sec] = Holding{a.firm, a.id, sec, qty, qty, 0, 0, 0, 0};
    // Unsettled trades with status M are skipped. The rest add lots × lotSize to the buyer's usBuy
    // and the seller's usSell; a holding is created on demand, so its names are set on every
    // visit.
    for (const auto& u : sc.unsettledTrades) {
        if (u.status == "M") continue;
        int64_t n = u.quantity * sc.security(u.security)->lotSize;
        auto& hb = holdings[u.buyerAccount + "|" + u.security];
        hb.firm = u.buyer, hb.account = u.buyerAccount, hb.security = u.security, hb.usBuy += n;
        auto& hs = holdings[u.sellerAccount + "|" + u.security];
        hs.firm = u.seller, hs.account = u.sellerAccount, hs.security = u.security, hs.usSell += n;
    }
    // Quote numbers follow scenario order from kFirstQuoteNo, so a quote's number minus that base
    // is its index. An empty side defaults to B.
    for (const auto& q : sc.quotes) {
        Quote x;
        x.no = kFirstQuoteNo + static_cast<int64_t>(quotes.size());
        x.time = q.time, x.side = q.side.empty() ? 'B' : q.side[0], x.board = q.board, x.security = q.security;
        x.settleCode = q.settleCode, x.firm = q.firm, x.user = q.user, x.price = q.price, x.quantity = q.quantity;
        x.repo = q.repo, x.repoRate = q.repoRate, x.repoTerm = q.repoTerm;
        quotes.push_back(x);
    }
    // Deal value and accrued interest come from the security on the deal's own board. The client
    // code is always taken from the named account.
    for (const auto& n : sc.negdeals) {
        Negdeal d;
        d.no = kFirstDealNo + static_cast<int64_t>(negdeals.size());
        d.time = n.time, d.side = n.side.empty() ? 'B' : n.side[0], d.firm = n.firm, d.user = n.user, d.cpFirm = n.to;
        d.board = n.board, d.security = n.security, d.settleCode = n.settleCode, d.account = n.account;
        d.clientCode = sc.account(n.account)->clientCode, d.brokerRef = n.brokerRef, d.matchRef = n.matchRef;
        d.price = n.price, d.quantity = n.quantity;
        const SecState& s = secs[secIndex.at(d.board + "|" + d.security)];
        d.valueCents = valueCents(s, d.price, d.quantity);
        d.accruedCents = accruedCents(s, d.quantity);
        negdeals.push_back(d);
    }
    for (const auto& m : sc.messages) {
        Message x;
        x.no = static_cast<int64_t>(messages.size()) + 1;
        x.time = m.time, x.urgency = m.urgency.empty() ? 'N' : m.urgency[0], x.from = m.from, x.toUser = m.toUser;
        x.toFirm = m.toFirm, x.text = m.text;
        messages.push_back(x);
    }
    // Each member counts once, on the first of its boards that has an order book. A member with no
    // such board is left out of the index.
    for (const auto& ix : sc.indexes) {
        IndexState st;
        st.info = &ix;
        for (const auto& m : ix.members)
            for (const auto& b : sc.security(m)->boards)
                if (sc.board(b)->orderBook()) {
                    st.members.push_back(secIndex.at(b + "|" + m));
                    break;
                }
        st.open = st.current = ix.prevValue;
        indexes.push_back(st);
    }
    // Every schedule event starts as W and is set by tick() from the clock.
    eventStatus.assign(sc.schedule.size(), 'W');
}

// Start-of-day books: a few resting orders of the simulated firms around the previous price.
void Exchange::Impl::seedBooks() {
    // Without activity firms there is nobody to place orders. Five levels a side are placed on
    // each open order-book board: bids at prevPrice − level × step, asks at prevPrice + level ×
    // step. Each order is flushed on its own.
    if (sc.activityFirms.empty()) return;
    for (std::size_t i = 0; i < secs.size(); ++i) {
        if (!secs[i].board->orderBook() || secs[i].board->status != "A") continue;
        for (int level = 1; level <= 5; ++level)
            for (char sd : {'B', 'S'}) {
                Dirty d;
                placeRobotOrder(i, sd, secs[i].info->prevPrice + (sd == 'B' ? -level : level) * secs[i].info->minStep,
                                d);
                flush(d);
            }
    }
}

// Until tick() has filled boardStatus, a board counts as open when its static status is A; after
// that, only when its trading status is T.
bool Exchange::Impl::boardOpen(const ScBoard& b) const {
    auto it = boardStatus.find(b.id);
    return it == boardStatus.end() ? b.status == "A" : it->second == 'T';
}

// Adds (sign +1) or removes (sign −1) an order's remaining balance in planned holdings and, for
// priced orders, in money reserved for orders. Callers remove before a change and add after it, so
// reservations follow the balance. Closed or exhausted orders contribute nothing, and market
// orders (price 0) reserve no money.
void Exchange::Impl::exposure(const Order& o, int sign, Dirty& d) {
    if (o.status != 'O' || o.balance <= 0) return;
    const SecState& s = secs[o.sec];
    int64_t n = o.balance * s.info->lotSize * sign;
    std::string hk = o.account + "|" + s.info->code;
    Holding& h = holdings[hk];
    if (h.account.empty()) h.firm = o.firm, h.account = o.account, h.security = s.info->code;
    (o.side == 'B' ? h.planBuy : h.planSell) += n;
    d.holdings.insert(hk);
    if (o.price > 0) {
        const ScAccount* a = sc.account(o.account);
        auto m = money.find(a->bankAccount);
        if (m != money.end()) {
            (o.side == 'B' ? m->second.orderBuy : m->second.orderSell) += valueCents(s, o.price, o.balance) * sign;
            d.money.insert(a->bankAccount);
        }
    }
}

// All checks throw std::invalid_argument before any state changes. The order is then appended and
// matched against the opposite book, and any remainder either rests or is cancelled. Order numbers
// are kFirstOrderNo plus the index in orders.
std::size_t Exchange::Impl::enter(const OrderEntry& e, Dirty& d) {
    auto si = secIndex.find(e.board + "|" + e.security);
    if (si == secIndex.end()) throw std::invalid_argument("no security " + e.security + " on board " + e.board);
    SecState& s = secs[si->second];
    if (!s.board->orderBook()) throw std::invalid_argument("board " + e.board + " has no order book");
    const ScAccount* acc = sc.account(e.account);
    if (!acc || acc->firm != e.firm) throw std::invalid_argument("account " + e.account + " is not of " + e.firm);
    const ScUser* user = sc.user(e.user);
    if (!user || user->firm != e.firm) throw std::invalid_argument("user " + e.user + " is not of " + e.firm);
    if (e.side != 'B' && e.side != 'S') throw std::invalid_argument("side must be B or S");
    if (e.quantity <= 0) throw std::invalid_argument("quantity must be positive");
    // A market order skips the price check and is stored with price 0.
    bool market = e.mktLimit == 'M';
    if (!market && (e.price <= 0 || e.price % s.info->minStep != 0))
        throw std::invalid_argument("price must be a positive multiple of the price step");

    Order o;
    o.no = kFirstOrderNo + static_cast<int64_t>(orders.size());
    o.time = now();
    o.side = e.side, o.mktLimit = market ? 'M' : 'L', o.immCancel = e.immCancel, o.sec = si->second;
    o.settleCode = s.board->settleCode, o.account = e.account, o.user = e.user, o.firm = e.firm;
    o.clientCode = e.clientCode.empty() ? acc->clientCode : e.clientCode, o.brokerRef = e.brokerRef;
    o.extRef = e.extRef, o.splitFlag = e.splitFlag == 'O' ? 'O' : 'S';
    o.price = market ? 0 : e.price, o.quantity = o.balance = e.quantity;
    // The order's period follows the security's trading status: O while opening, C while closing,
    // N otherwise.
    o.period = s.tradingStatus == 'O' ? 'O' : (s.tradingStatus == 'C' ? 'C' : 'N');
    std::size_t idx = orders.size();
    orders.push_back(o);
    ordersByFirm[e.firm].push_back(idx);
    d.orders.insert(idx);

    // book.begin() is always the best price, since asks sort ascending and bids descending through
    // std::greater. A limit order stops at the first level it does not cross; a market order takes
    // any level. Trades print at the resting level's price, and the oldest order at the front of
    // the queue fills first.
    auto match = [&](auto& book, auto crosses) {
        std::optional<int64_t> onePrice;  // an order of one price stops where that price ends
        while (orders[idx].balance > 0 && !book.empty()) {
            auto level = book.begin();
            if (!market && !crosses(level->first)) break;
            // An order flagged O fills at one price only, so it stops when the next level differs
            // from the first price it traded at.
            if (o.splitFlag == 'O' && onePrice && *onePrice != level->first) break;
            onePrice = level->first;
            auto& queue = level->second;
            std::size_t restIdx = queue.front();
            Order& rest = orders[restIdx];
            Order& in = orders[idx];
            // The resting order's exposure is removed before its balance changes and added back
            // after, shifting it by the filled quantity. Example: resting sell of 10 lots against
            // a buy of 4 goes −10 then +6 lots of planSell.
            int64_t qty = std::min(in.balance, rest.balance);
            exposure(rest, -1, d);
            Trade t;
            t.no = kFirstTradeNo + static_cast<int64_t>(trades.size());
            t.time = in.time, t.period = in.period, t.aggressor = in.side, t.sec = in.sec;
            t.price = level->first, t.quantity = qty;
            t.valueCents = valueCents(s, t.price, qty), t.accruedCents = accruedCents(s, qty);
            t.buyOrder = in.side == 'B' ? idx : restIdx;
            t.sellOrder = in.side == 'B' ? restIdx : idx;
            // Both sides lose the traded quantity and gain its value. A side that reaches zero
            // balance becomes M, which also makes the following exposure(+1) add nothing.
            for (Order* x : {&in, &rest}) {
                x->balance -= qty;
                x->valueCents += t.valueCents;
                x->accruedCents += t.accruedCents;
                if (x->balance == 0) x->status = 'M';
            }
            exposure(rest, +1, d);
            d.orders.insert(restIdx);
            std::size_t tix = trades.size();
            trades.push_back(t);
            const Order& buy = orders[t.buyOrder];
            const Order& sell = orders[t.sellOrder];
            // Per-firm trade lists hold trade × 2 for the buy side and trade × 2 + 1 for the sell
            // side, so a firm on both sides gets two entries.
            tradesByFirm[buy.firm].push_back(tix * 2);
            tradesByFirm[sell.firm].push_back(tix * 2 + 1);
            // Day statistics of the security.
            if (!s.open) s.open = t.price;
            // A low of 0 means no trade yet, so the first trade sets it outright.
            s.high = std::max(s.high, t.price);
            s.low = s.low ? std::min(s.low, t.price) : t.price;
            s.last = t.price, s.lastQty = qty, s.lastTime = t.time, s.numTrades++;
            s.volume += qty * s.info->lotSize;
            s.valueCents += t.valueCents, s.lastValueCents = t.valueCents;
            s.sumPriceQty += t.price * qty, s.sumQty += qty;
            // Settlement: securities one way, money (with accrued interest) the other.
            int64_t secsMoved = qty * s.info->lotSize, cash = t.valueCents + t.accruedCents;
            // The buyer gains lots × lotSize securities and pays value plus accrued interest; the
            // seller the reverse. Money moves only when the account's bank account is in the money
            // map.
            for (const Order* x : {&buy, &sell}) {
                std::string hk = x->account + "|" + s.info->code;
                Holding& h = holdings[hk];
                if (h.account.empty()) h.firm = x->firm, h.account = x->account, h.security = s.info->code;
                h.current += x == &buy ? secsMoved : -secsMoved;
                d.holdings.insert(hk);
                const std::string& bank = sc.account(x->account)->bankAccount;
                auto m = money.find(bank);
                if (m != money.end()) {
                    m->second.current += x == &buy ? -cash : cash;
                    d.money.insert(bank);
                }
            }
            // Trades are published at once, while orders, books and statistics wait in Dirty for
            // one flush at the end of the action.
            publishTrade(trades[tix]);
            // A level's queue drops its front only once that order is filled, and an empty level
            // is erased, so the next pass reads the next best price.
            if (rest.balance == 0) {
                queue.pop_front();
                if (queue.empty()) book.erase(level);
            }
            d.books.insert(in.sec);
            d.stats.insert(in.sec);
            d.indexes = true;
        }
    };
    // A buy crosses asks at or below its price, a sell crosses bids at or above it.
    if (e.side == 'B')
        match(s.asks, [&](int64_t ask) { return ask <= orders[idx].price; });
    else
        match(s.bids, [&](int64_t bid) { return bid >= orders[idx].price; });

    // A remainder is cancelled (status C, withdrawn at entry time) for market orders and for
    // immCancel N or W. Otherwise it joins the back of its price level, reserves exposure, becomes
    // a withdrawal candidate and updates the bid or offer statistics, where a lowOffer of 0 means
    // none yet.
    Order& in = orders[idx];
    if (in.balance > 0) {
        if (market || in.immCancel == 'N' || in.immCancel == 'W') {
            in.status = 'C';
            in.withdrawTime = in.time;
        } else {
            (in.side == 'B' ? s.bids[in.price] : s.asks[in.price]).push_back(idx);
            exposure(in, +1, d);
            activeOrders.push_back(idx);
            if (in.side == 'B') {
                s.lastBid = in.price;
                s.highBid = std::max(s.highBid, in.price);
            } else {
                s.lastOffer = in.price;
                s.lowOffer = s.lowOffer ? std::min(s.lowOffer, in.price) : in.price;
            }
            d.books.insert(in.sec);
            d.stats.insert(in.sec);
        }
    }
    return idx;
}

// Only open orders can be withdrawn; anything else returns false with no change. Exposure is
// released first, while the status is still O, because exposure() ignores orders that are not
// open.
bool Exchange::Impl::withdraw(std::size_t idx, Dirty& d) {
    Order& o = orders[idx];
    if (o.status != 'O') return false;
    SecState& s = secs[o.sec];
    exposure(o, -1, d);
    auto erase = [&](auto& book) {
        auto level = book.find(o.price);
        if (level == book.end()) return;
        auto& q = level->second;
        q.erase(std::remove(q.begin(), q.end(), idx), q.end());
        if (q.empty()) book.erase(level);
    };
    if (o.side == 'B')
        erase(s.bids);
    else
        erase(s.asks);
    o.status = 'W';
    o.withdrawTime = now();
    d.orders.insert(idx);
    d.books.insert(o.sec);
    d.stats.insert(o.sec);
    return true;
}

// Prefers the firm's first user with an empty password, falls back to its first user, and gives
// null when the firm has none.
const ScUser* Exchange::Impl::robotOf(const std::string& firm) const {
    const ScUser* any = nullptr;
    for (const auto& u : sc.users) {
        if (u.firm != firm) continue;
        if (u.password.empty()) return &u;
        if (!any) any = &u;
    }
    return any;
}

// Skips the account named EXT and accounts whose bank account is in another currency. Prefers type
// M, else the first match, else null.
const ScAccount* Exchange::Impl::accountOf(const std::string& firm, const std::string& currency) const {
    const ScAccount* any = nullptr;
    for (const auto& a : sc.accounts) {
        if (a.firm != firm || a.id == "EXT" || sc.bankAccount(a.bankAccount)->currency != currency) continue;
        if (a.type == "M") return &a;
        if (!any) any = &a;
    }
    return any;
}

// Picks a firm with probability proportional to its weight, negative weights counting as zero.
// Example: weights A 3, B 1 draw r in 0..3; 0–2 pick A and 3 picks B. A zero total draws r = 0.
// activityFirms must not be empty because of front().
const std::string& Exchange::Impl::pickFirm() {
    int total = 0;
    for (const auto& [f, w] : sc.activityFirms) total += std::max(0, w);
    int r = static_cast<int>(rng() % static_cast<uint64_t>(std::max(1, total)));
    for (const auto& [f, w] : sc.activityFirms) {
        if (r < w) return f;
        r -= std::max(0, w);
    }
    return sc.activityFirms.front().first;
}

// Lots are the target amount over one lot's currency value, clamped to 1..1 000 000. Example:
// price 10000 with 2 decimals and lot 10 makes a lot worth 1000, so a 20 000 target gives 20 lots.
int64_t Exchange::Impl::lotsFor(const SecState& s, int64_t price) {
    // Order sizes spread log-uniformly between about 2 000 and 400 000 of the currency.
    double target = std::exp(std::log(2000.0) + (std::log(400000.0) - std::log(2000.0)) * unit());
    double perLot = static_cast<double>(std::max<int64_t>(1, price)) * s.info->lotSize /
                    static_cast<double>(pow10(s.info->decimals));
    return std::clamp<int64_t>(static_cast<int64_t>(target / perLot), 1, 1000000);
}

// Returns false, placing nothing, when the picked firm lacks an account in the security's currency
// or a user. The price is rounded down to a multiple of the step, never below one step. Market
// orders (price 0) are sized on the fair price instead.
bool Exchange::Impl::placeRobotOrder(std::size_t sec, char sd, int64_t price, Dirty& d) {
    SecState& s = secs[sec];
    const std::string& firm = pickFirm();
    const ScAccount* acc = accountOf(firm, s.info->currency);
    const ScUser* user = robotOf(firm);
    if (!acc || !user) return false;
    OrderEntry e;
    e.firm = firm, e.user = user->id, e.account = acc->id, e.board = s.board->id, e.security = s.info->code;
    e.price = std::max(s.info->minStep, price / s.info->minStep * s.info->minStep);
    int64_t ref = price > 0 ? e.price : s.fair;
    e.quantity = lotsFor(s, ref);
    // Simulated firms trade within what they hold: a sale needs the securities, a purchase the money.
    auto h = holdings.find(acc->id + "|" + s.info->code);
    // Free lots are current holdings less those planned for sale. Spare cash is the current
    // balance less money reserved for buys, divided by the cost of one lot with accrued interest.
    int64_t freeLots = h == holdings.end() ? 0 : (h->second.current - h->second.planSell) / s.info->lotSize;
    auto m = money.find(acc->bankAccount);
    int64_t cash = m == money.end() ? 0 : m->second.current - m->second.orderBuy;
    int64_t affordable = cash / std::max<int64_t>(1, valueCents(s, ref, 1) + accruedCents(s, 1));
    // A sale without free lots turns into a purchase. A purchase that cannot be paid turns into a
    // sale if lots are free, and is abandoned otherwise. A mirrored limit price sits as far above
    // fair as it was below. Example: fair 10000, buy at 9970 becomes sell at 10030.
    if (sd == 'S' && freeLots < 1) sd = 'B';
    if (sd == 'B' && affordable < 1) {
        if (freeLots < 1) return false;
        sd = 'S';
        if (price > 0) e.price = s.fair + (s.fair - e.price);  // mirror the price to the other side
        e.price = std::max(s.info->minStep, e.price / s.info->minStep * s.info->minStep);
    }
    // The size is capped by what the side can actually deliver or pay for.
    e.quantity = std::min(e.quantity, sd == 'S' ? freeLots : affordable);
    e.side = sd;
    if (price <= 0) e.mktLimit = 'M';
    enter(e, d);
    return true;
}

// Keeps the top 53 bits of the 64-bit draw and scales them by 2^-53, giving evenly spaced doubles
// in [0, 1).
double Exchange::Impl::unit() { return static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0); }

// One market action on boards with status A that do not amend trades and are open now, or any such
// board when force is set. r chooses the action: below 0.01 a message, up to 0.06 a quote (Q below
// 0.045, R above), up to 0.08 a negotiated deal, up to 0.27 a withdrawal, otherwise order-book
// activity. Without messages or candidates, the draw falls through to the next branch.
void Exchange::Impl::generate(bool force) {
    Dirty d;
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < secs.size(); ++i)
        if (secs[i].board->status == "A" && !secs[i].board->amendsTrades() && (force || boardOpen(*secs[i].board)))
            open.push_back(i);
    if (open.empty()) return;  // the market is closed
    ++actions;
    double r = unit();
    if (r < 0.01 && !sc.activityMessages.empty()) {
        Message m;
        m.no = static_cast<int64_t>(messages.size()) + 1;
        m.time = now();
        m.urgency = unit() < 0.2 ? 'U' : 'N';
        // The sender is the first scenario message's sender, or the first user when there are no
        // scenario messages.
        m.from = sc.messages.empty() ? sc.users.front().id : sc.messages.front().from;
        m.text = sc.activityMessages[rng() % sc.activityMessages.size()];
        messages.push_back(m);
        publishMessage(messages.back());
    } else if (r < 0.06) {
        quoteAction(open, r < 0.045 ? 'Q' : 'R');
    } else if (r < 0.08) {
        negdealAction(open);
    } else if (r < 0.27 && !activeOrders.empty()) {
        // Withdraw a resting order; stale entries of the candidate list are dropped on the way.
        for (int tries = 0; tries < 8 && !activeOrders.empty(); ++tries) {
            // The picked candidate is swapped with the last and popped, which removes it in
            // constant time; candidates that are no longer open are simply discarded.
            std::size_t pick = rng() % activeOrders.size();
            std::size_t idx = activeOrders[pick];
            activeOrders[pick] = activeOrders.back();
            activeOrders.pop_back();
            if (orders[idx].status == 'O') {
                if (force || boardOpen(*secs[orders[idx].sec].board)) withdraw(idx, d);
                break;
            }
        }
    } else {
        std::vector<std::size_t> books;
        for (std::size_t i : open)
            if (secs[i].board->orderBook()) books.push_back(i);
        if (!books.empty()) {
            std::size_t si = books[rng() % books.size()];
            SecState& s = secs[si];
            int64_t step = s.info->minStep;
            // With 35% chance the fair price moves one step. Beyond 8% above prevPrice it moves
            // down 70% of the time, beyond 8% below it moves up likewise, and otherwise either way
            // evenly. Example: prevPrice 10000, fair 10900 exceeds 10800, so drift is −1. Fair
            // never drops below ten steps.
            if (unit() < 0.35) {
                int64_t drift =
                    s.fair > s.info->prevPrice * 108 / 100 ? -1 : (s.fair < s.info->prevPrice * 92 / 100 ? 1 : 0);
                int64_t move = drift ? (unit() < 0.7 ? drift : -drift) : (unit() < 0.5 ? -1 : 1);
                s.fair = std::max(step * 10, s.fair + move * step);
            }
            char sd = unit() < 0.5 ? 'B' : 'S';
            // Keep books readable: past 40 resting orders on a side the farthest one leaves instead.
            auto farthest = [](const auto& side) -> std::optional<std::size_t> {
                // rbegin() is the price farthest from the spread on either side, and its front is
                // the oldest order there.
                std::size_t resting = 0;
                for (const auto& [p, q] : side) resting += q.size();
                if (resting <= 40) return std::nullopt;
                return side.rbegin()->second.front();
            };
            auto victim = sd == 'B' ? farthest(s.bids) : farthest(s.asks);
            if (victim) {
                withdraw(*victim, d);
            } else if (unit() < 0.08) {
                placeRobotOrder(si, sd, 0, d);  // market order
            } else {
                // k runs from −2 to 10 steps behind fair on the order's own side. Negative k puts
                // the order past fair, so it can cross. Example: fair 10000, step 10, a sell with
                // k −2 is priced 9980.
                int64_t k = static_cast<int64_t>(rng() % 13) - 2;
                placeRobotOrder(si, sd, s.fair + (sd == 'B' ? -k : k) * step, d);
            }
        }
    }
    // A single flush per action publishes everything collected in d. Messages, quotes and deals
    // were already published directly.
    flush(d);
}

void Exchange::Impl::quoteAction(const std::vector<std::size_t>& open, char kind) {
    // Only open quotes of this kind entered by users without a password count as the generator's
    // own. At six or more one is always withdrawn; with fewer it happens 40% of the time when any
    // exist.
    bool repo = kind == 'R';
    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < quotes.size(); ++i)
        if (quotes[i].status == 'O' && quotes[i].repo == repo && !sc.user(quotes[i].user)->password.size())
            active.push_back(i);
    if (active.size() >= 6 || (!active.empty() && unit() < 0.4)) {
        Quote& q = quotes[active[rng() % active.size()]];
        q.status = 'W';
        q.withdrawTime = now();
        publishQuote(q);
        return;
    }
    std::vector<std::size_t> boards;
    for (std::size_t i : open)
        if (repo ? secs[i].board->has(10) : secs[i].board->has(16)) boards.push_back(i);
    if (boards.empty()) return;
    const SecState& s = secs[boards[rng() % boards.size()]];
    const std::string& firm = pickFirm();
    const ScUser* user = robotOf(firm);
    if (!user) return;
    // The fair price comes from an order-book board of the same security, the last one in secs
    // winning, and is prevPrice when there is none.
    int64_t fair = s.info->prevPrice;
    for (const auto& x : secs)
        if (x.info == s.info && x.board->orderBook()) fair = x.fair;
    Quote q;
    q.no = kFirstQuoteNo + static_cast<int64_t>(quotes.size());
    q.time = now();
    q.side = unit() < 0.5 ? 'B' : 'S';
    q.board = s.board->id, q.security = s.info->code, q.firm = firm, q.user = user->id;
    // Bids sit 0–5 steps below fair and offers 0–5 above, never below one step.
    q.price = std::max(s.info->minStep,
                       (fair + (q.side == 'B' ? -1 : 1) * static_cast<int64_t>(rng() % 6) * s.info->minStep));
    q.quantity = lotsFor(s, q.price);
    q.settleCode = s.board->settleCode;
    q.repo = repo;
    // Repo quotes take a 1-, 7- or 30-day term with the matching settle code if the scenario has
    // it, else the board's. The rate, in 0.0001 %, runs from 120000 (12 %) to 199000 (19.9 %).
    if (repo) {
        static const int terms[] = {1, 7, 30};
        q.repoTerm = terms[rng() % 3];
        q.settleCode = q.repoTerm == 1 ? "R001" : (q.repoTerm == 7 ? "R007" : "R030");
        if (!sc.settleCode(q.settleCode)) q.settleCode = s.board->settleCode;
        q.repoRate = 120000 + static_cast<int64_t>(rng() % 80) * 1000;
    }
    quotes.push_back(q);
    publishQuote(quotes.back());
}

void Exchange::Impl::negdealAction(const std::vector<std::size_t>& open) {
    // The same withdraw-or-add pattern as quotes, capped at five open generator deals.
    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < negdeals.size(); ++i)
        if (negdeals[i].status == 'O' && sc.user(negdeals[i].user)->password.empty()) active.push_back(i);
    if (active.size() >= 5 || (!active.empty() && unit() < 0.4)) {
        Negdeal& d = negdeals[active[rng() % active.size()]];
        d.status = 'W';
        d.withdrawTime = now();
        publishNegdeal(d);
        return;
    }
    std::vector<std::size_t> boards;
    for (std::size_t i : open)
        if (secs[i].board->has(18) || secs[i].board->has(2)) boards.push_back(i);
    if (boards.empty()) return;
    const SecState& s = secs[boards[rng() % boards.size()]];
    const std::string& firm = pickFirm();
    const ScUser* user = robotOf(firm);
    const ScAccount* acc = accountOf(firm, s.info->currency);
    if (!user || !acc) return;
    // Offers go to everybody or to one of the other active firms.
    std::string to = "*Всем";
    // Half the time the counterparty is another picked firm. If that name is no firm in the
    // scenario, the first activity firm is used, or the last when the first is the sender.
    if (unit() < 0.5) {
        const std::string& other = pickFirm();
        if (other != firm) to = other;
    }
    if (!sc.firm(to))
        to = firm == sc.activityFirms.front().first ? sc.activityFirms.back().first : sc.activityFirms.front().first;
    Negdeal d;
    d.no = kFirstDealNo + static_cast<int64_t>(negdeals.size());
    d.time = now();
    d.side = unit() < 0.5 ? 'B' : 'S';
    d.firm = firm, d.user = user->id, d.cpFirm = to, d.board = s.board->id, d.security = s.info->code;
    d.settleCode = s.board->settleCode, d.account = acc->id, d.clientCode = acc->clientCode;
    // The price is within four steps of prevPrice either way, and the size is five ordinary order
    // sizes.
    d.price = s.info->prevPrice + (static_cast<int64_t>(rng() % 9) - 4) * s.info->minStep;
    d.quantity = lotsFor(s, d.price) * 5;
    d.valueCents = valueCents(s, d.price, d.quantity);
    d.accruedCents = accruedCents(s, d.quantity);
    negdeals.push_back(d);
    publishNegdeal(negdeals.back());
}

// Each index is prevValue times the mean ratio of each member's last price (prevPrice before any
// trade) to its prevPrice, rounded. Example: prevValue 1000 and ratios 1.02 and 0.99 give 1005.
// The time moves only when the value changes.
void Exchange::Impl::recomputeIndexes() {
    for (auto& i : indexes) {
        if (i.members.empty()) continue;
        double sum = 0;
        for (std::size_t m : i.members) {
            const SecState& s = secs[m];
            sum += static_cast<double>(s.last ? s.last : s.info->prevPrice) / static_cast<double>(s.info->prevPrice);
        }
        int64_t v = std::llround(static_cast<double>(i.info->prevValue) * sum / static_cast<double>(i.members.size()));
        if (v != i.current) {
            i.current = v;
            i.time = now();
        }
    }
}

// The schedule: which events have passed, and which boards trade now.
void Exchange::Impl::tick() {
    // latest is the time of the last passed event met in schedule order. Passed events at that
    // time are A, earlier ones D, future ones W. Only changed statuses are published.
    int t = now();
    int latest = -1;
    for (const auto& e : sc.schedule)
        if (e.time <= t) latest = e.time;
    for (std::size_t i = 0; i < sc.schedule.size(); ++i) {
        const ScEvent& e = sc.schedule[i];
        char st = e.time > t ? 'W' : (e.time == latest ? 'A' : 'D');
        if (st != eventStatus[i]) {
            eventStatus[i] = st;
            publishEvent(i);
        }
    }
    // A board without events trades (T) when its status is A. A scheduled board starts at N and
    // replays its passed events in order: PREO opens (O), OPEN or NEGS trades (T), CLSA closes
    // (C), CLOS or NEGE ends (N). The loop stops at the first future event, so the replay relies
    // on the schedule's order.
    for (const auto& b : sc.boards) {
        char st = b.status == "A" ? 'T' : 'N';
        bool scheduled = false;
        for (const auto& e : sc.schedule) {
            if (e.board != b.id) continue;
            if (!scheduled) st = 'N';
            scheduled = true;
            if (e.time > t) break;
            if (e.type == "PREO") st = 'O';
            if (e.type == "OPEN" || e.type == "NEGS") st = 'T';
            if (e.type == "CLSA") st = 'C';
            if (e.type == "CLOS" || e.type == "NEGE") st = 'N';
        }
        if (b.status != "A") st = 'N';
        boardStatus[b.id] = st;
    }
    // Each security takes its board's status, and only changes are published.
    for (auto& s : secs) {
        char st = boardStatus[s.board->id];
        if (st != s.tradingStatus) {
            s.tradingStatus = st;
            publishSecurity(s);
        }
    }
}

// Wakes every 10 ms or when notified, releasing threadMu while working so stop requests are not
// held up. Credit grows by rate × elapsed seconds, capped at rate + 1 so a stall cannot burst;
// each whole unit is one change. Example: rate 50 over 10 ms adds 0.5, so every second wake makes
// one change.
void Exchange::Impl::run() {
    using clock_t = std::chrono::steady_clock;
    auto last = clock_t::now();
    auto nextTick = last + std::chrono::seconds(1);
    double credit = 0, usCredit = 0;
    std::unique_lock<std::mutex> lk(threadMu);
    while (!stopping) {
        threadCv.wait_for(lk, std::chrono::milliseconds(10));
        if (stopping) break;
        lk.unlock();
        auto t = clock_t::now();
        const double elapsed = std::chrono::duration<double>(t - last).count();
        last = t;
        double rate = activity.load();
        credit = std::min(credit + rate * elapsed, rate + 1.0);
        const double usRate = usTradesRate.load();
        usCredit = std::min(usCredit + usRate * elapsed, usRate + 1.0);
        // Changes go in small batches so that answers are never held up for long.
        while (credit >= 1.0) {
            std::lock_guard<std::mutex> g(mu);
            // Batches of at most 64 hold mu only briefly, letting requests in between batches.
            for (int i = 0; i < 64 && credit >= 1.0; ++i, credit -= 1.0) generate(false);
        }
        while (usCredit >= 1.0) {
            std::lock_guard<std::mutex> g(mu);
            for (int i = 0; i < 64 && usCredit >= 1.0; ++i, usCredit -= 1.0) changeUsTrade();
        }
        // Once a second the schedule, session expiry and view eviction run under mu.
        if (t >= nextTick) {
            nextTick = t + std::chrono::seconds(1);
            std::lock_guard<std::mutex> g(mu);
            tick();
            expireSessions();
            evictViews();
        }
        // threadMu is taken again before stopping is checked and the next wait.
        lk.lock();
    }
}

}  // namespace ravo::sim
