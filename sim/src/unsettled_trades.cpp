// Unsettled trades by number, and the measurement trades of two firms that the USTRADES rate
// keeps moving: each change reaches the views as one row, never a whole view built again.
#include "exchange_impl.h"

#include <stdexcept>

namespace ravo::sim {

// Rebuilds the number-to-position map from the scenario's trades and raises lastUsTradeNo to the
// highest number seen, never lowering it, so later trades get numbers above every indexed one.
void Exchange::Impl::indexUsTrades() {
    usTradeIndex.clear();
    for (std::size_t i = 0; i < sc.unsettledTrades.size(); ++i) {
        const int64_t no = sc.unsettledTrades[i].tradeNo;
        usTradeIndex[no] = i;
        lastUsTradeNo = std::max(lastUsTradeNo, no);
    }
}

// Returns a pointer into sc.unsettledTrades, or null for an unknown number; the pointer stays
// valid only until the vector next grows in addUsTrade.
ScUsTrade* Exchange::Impl::usTrade(int64_t tradeNo) {
    auto it = usTradeIndex.find(tradeNo);
    return it == usTradeIndex.end() ? nullptr : &sc.unsettledTrades[it->second];
}

const ScUsTrade* Exchange::Impl::usTrade(int64_t tradeNo) const {
    auto it = usTradeIndex.find(tradeNo);
    return it == usTradeIndex.end() ? nullptr : &sc.unsettledTrades[it->second];
}

void Exchange::Impl::addUsTrade(ScUsTrade u) {
    // The index is written before push_back, so size() here is the new trade's position.
    usTradeIndex[u.tradeNo] = sc.unsettledTrades.size();
    sc.unsettledTrades.push_back(std::move(u));
    const ScUsTrade& t = sc.unsettledTrades.back();
    // Holdings count units, not lots: quantity 3 with lot size 10 adds 30.
    const int64_t n = t.quantity * sc.security(t.security)->lotSize;
    // Each trade touches two holdings, the buyer's usBuy and the seller's usSell, and each is
    // published as its own row.
    for (const bool buyer : {true, false}) {
        const std::string& firm = buyer ? t.buyer : t.seller;
        const std::string& account = buyer ? t.buyerAccount : t.sellerAccount;
        Holding& h = holdings[account + "|" + t.security];
        // A holding just created by operator[] has an empty account, which marks it as new and
        // fills in its identity once.
        if (h.account.empty()) h.firm = firm, h.account = account, h.security = t.security;
        (buyer ? h.usBuy : h.usSell) += n;
        publishHolding(account, t.security);
    }
    publishUsTrade(t);
}

// Requires usParties to be set. Sides alternate between calls, so consecutive trades run in
// opposite directions between the same two accounts.
void Exchange::Impl::newUsTrade() {
    const UsTradeParties& p = *usParties;
    const bool buys = usNextBuys;
    usNextBuys = !usNextBuys;
    ScUsTrade u;
    u.tradeNo = ++lastUsTradeNo;
    u.buyer = buys ? p.firm : p.cpFirm, u.buyerAccount = buys ? p.account : p.cpAccount;
    u.seller = buys ? p.cpFirm : p.firm, u.sellerAccount = buys ? p.cpAccount : p.account;
    u.kind = "N", u.board = p.board, u.security = p.security, u.status = "P";
    u.settleCode = sc.board(p.board)->settleCode;
    u.price = sc.security(p.security)->prevPrice;
    // Quantity cycles with the number: trade 12 gets 1 + 12 % 5 = 3.
    u.quantity = 1 + u.tradeNo % 5;
    u.tradeDate = u.settleDate = sc.tradeDate;
    // Recorded before addUsTrade pushes the trade, so it equals the new trade's index.
    usMoving.push_back(sc.unsettledTrades.size());
    addUsTrade(std::move(u));
}

void Exchange::Impl::changeUsTrade() {
    // The same r chooses the branch here and the kind of change below.
    const double r = static_cast<double>(usRng() >> 11) * (1.0 / 9007199254740992.0);
    // A new trade is made when none exist to change, or when r falls below 0.1.
    if (usParties && (usMoving.empty() || r < 0.1)) {
        newUsTrade();
    } else if (!usMoving.empty()) {
        ScUsTrade& u = sc.unsettledTrades[usMoving[usRng() % usMoving.size()]];
        // Mostly the settlement date moves between today and the next business day: what
        // decides whether the trade settles today.
        if (r < 0.7 || (u.status != "P" && u.status != "U"))
            u.settleDate = u.settleDate == sc.tradeDate ? sc.tradeDate.plusBusinessDays(1) : sc.tradeDate;
        else
            u.status = u.status == "P" ? "U" : "P";
        // Only the trade row is republished, because quantity and parties stay fixed and the
        // holdings are unchanged.
        publishUsTrade(u);
    } else {
        return;  // no parties and nothing of theirs: nothing to change
    }
    // Counts only real changes, since the early return skips this.
    ++usTradeChanges;
}

// Both accounts must belong to their stated, distinct firms and the security must be on the board.
// Otherwise invalid_argument is thrown before any state changes.
void Exchange::addUsTrades(const UsTradeParties& parties, int count) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Impl& m = *impl_;
    const ScAccount* account = m.sc.account(parties.account);
    const ScAccount* cpAccount = m.sc.account(parties.cpAccount);
    if (!account || account->firm != parties.firm || !cpAccount || cpAccount->firm != parties.cpFirm ||
        parties.firm == parties.cpFirm)
        throw std::invalid_argument("unsettled trades need two firms, each with its own account");
    if (!m.secIndex.count(parties.board + "|" + parties.security))
        throw std::invalid_argument("unsettled trades need a security of the board " + parties.board);
    m.usParties = parties;
    // The measurement trades take numbers of their own, after any the scenario has.
    if (count > 0) m.lastUsTradeNo = std::max(m.lastUsTradeNo, kFirstFillUsTradeNo - 1);
    for (int i = 0; i < count; ++i) m.newUsTrade();
}

// Negative rates become 0. Unlike the other entry points, this takes no lock.
void Exchange::setUsTradesRate(double perSecond) { impl_->usTradesRate = std::max(0.0, perSecond); }

void Exchange::stepUsTrades(int changes) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // The whole batch runs under one lock, so other locked calls see either none of it or all of
    // it.
    for (int i = 0; i < changes; ++i) impl_->changeUsTrade();
}

}  // namespace ravo::sim
