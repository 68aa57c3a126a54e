// Server tables as views of the market: which tables exist, what their parameters mean, who may
// see which rows, how a row is written, and how a change of the market reaches every view.
#include "exchange_impl.h"

#include <algorithm>
#include <chrono>

namespace ravo::sim {

namespace {

// Whole seconds of the monotonic clock. Only differences between readings matter: they feed each
// view's lastAccess and the idle cutoff in evictViews, so a change of the wall clock cannot make
// views look idle.
int64_t steadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A fixed-width piece of a parameter text, trimmed; empty when the text is shorter.
std::string piece(const std::string& text, std::size_t offset, std::size_t width) {
    // An offset past the end gives an empty piece instead of throwing, so a short parameter text
    // leaves its later fields empty. A width that runs past the end is clipped by substr. For
    // example, text "AB" with offset 4 gives "".
    if (offset >= text.size()) return {};
    return trim(std::string_view(text).substr(offset, width));
}

// The result has three cases. Empty text gives -1, meaning "not given". A non-number or a negative
// number gives nullopt, which every caller turns into badParams. Anything else gives the number
// itself. Callers either clamp -1 to 0 or keep it as "no bound".
std::optional<int64_t> optionalNumber(const std::string& text) {
    // The -1 for empty text is what quoteVisible tests with "< 0" for repo bounds. EXT_ORDERBOOK
    // and REPO2PARAMS clamp it to 0 with std::max.
    if (text.empty()) return -1;
    auto v = parseInteger(text);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

// Always throws, and [[noreturn]] is relied on. In parseParams a value is dereferenced right after
// "if (!v) badParams(...)", which is only sound because control never returns here.
[[noreturn]] void badParams(const std::string& table, const std::string& why) {
    throw ProtocolError(err::BadParams, "Invalid parameters of table \"" + table + "\": " + why + ".");
}

// A negative time of day stands for "not set". For example, a withdrawTime below zero becomes the
// text "null", which is the record's NULL.
std::string tstr(int seconds) { return seconds < 0 ? std::string("null") : formatTimeOfDay(seconds); }
// Money is held as integer cents. It is written with two decimal places through formatScaled.
std::string amount(int64_t cents) { return formatScaled(cents, 2); }
// Turns a one-character status, side or flag code into the string that Row::set takes.
std::string side(char c) { return std::string(1, c); }
// A value that exists only when `has`; NULL otherwise.
std::string valueIf(bool has, int64_t v) { return has ? std::to_string(v) : std::string("null"); }
// The string overload moves its value in, so building a record does not copy the text.
std::string valueIf(bool has, std::string v) { return has ? std::move(v) : std::string("null"); }

}  // namespace

// Trimming and upper-casing make table lookup ignore case and surrounding blanks. For example, "
// orders " finds "ORDERS".
std::string tableName(const std::string& name) { return upper(trim(name)); }

// Builds the part of the view key that comes from the parameters, so equal parameters share one
// view. '|' cannot appear in parameters because parseParams rejects it, so the field boundaries
// stay unambiguous. With board "B", security "X" and depth 10 the result is "|B|X||||d10".
std::string ViewParams::canon() const {
    std::string r = kind + "|" + board + "|" + security + "|" + firm + "|" + account + "|" + settleCode;
    // Each optional group is added only when it is set and carries its own letter (n, d, t, r).
    // Views without these groups keep short keys, and two groups can never be mistaken for each
    // other.
    if (orderNo) r += "|n" + std::to_string(orderNo);
    if (depth) r += "|d" + std::to_string(depth);
    // Bounds default to negative, meaning "no bound". All four bounds are written as soon as any
    // one is set, so the order of the values fixes which bound is which.
    if (termFrom >= 0 || termTo >= 0 || rateFrom >= 0 || rateTo >= 0)
        r += "|t" + std::to_string(termFrom) + "," + std::to_string(termTo) + "," + std::to_string(rateFrom) + "," +
             std::to_string(rateTo);
    if (repoTerm || quantity || repoRate || repoValue || startDiscount)
        r += "|r" + std::to_string(repoTerm) + "," + std::to_string(quantity) + "," + std::to_string(repoRate) + "," +
             std::to_string(repoValue) + "," + std::to_string(startDiscount);
    return r;
}

// Builds the registry of table kinds from the table below, checked against the loaded description.
// It then prepares the two column subsets used by SECURITIES views. Each failure throws
// std::runtime_error, so a description that does not fit stops start-up rather than failing a
// later request.
void Exchange::Impl::defineKinds() {
    struct Def {
        const char* name;
        // scope decides who shares a view. Public tables have one view for everyone, Firm tables
        // one per firm, and User tables one per user (see scopeOf). stateless marks the two tables
        // whose rows are built on each request by staticRows.
        Kind kind;
        Scope scope;
        bool stateless;
    };
    // The names are used three ways: as the protocol table names, as the names looked up in the
    // description, and as the prefixes of topic keys.
    static const Def defs[] = {
        {"MARKETS", Kind::Markets, Scope::Public, false},
        {"BOARDS", Kind::Boards, Scope::Public, false},
        {"EXCHANGES", Kind::Exchanges, Scope::Public, false},
        {"CURRENCY", Kind::Currency, Scope::Public, false},
        {"INSTRUMENTS", Kind::Instruments, Scope::Public, false},
        {"TRDTIMETYPES", Kind::TrdTimeTypes, Scope::Public, false},
        {"SECURITIES", Kind::Securities, Scope::Public, false},
        {"SETTLECODES", Kind::SettleCodes, Scope::Public, false},
        {"CLIENTCODES", Kind::ClientCodes, Scope::Firm, false},
        {"TRDACC_CLIENTCODE", Kind::TrdAccClientCode, Scope::Firm, false},
        {"TRDACC", Kind::TrdAcc, Scope::Firm, false},
        {"TRADETIME", Kind::TradeTime, Scope::Public, false},
        {"INDEXES", Kind::Indexes, Scope::Public, false},
        {"BCMESSAGES", Kind::BcMessages, Scope::User, false},
        {"USERS", Kind::Users, Scope::Firm, false},
        {"FIRMS", Kind::Firms, Scope::Public, false},
        {"USTRADES", Kind::UsTrades, Scope::Firm, false},
        {"ALL_TRADES", Kind::AllTrades, Scope::Public, false},
        {"TRADES", Kind::Trades, Scope::Firm, false},
        {"REPORTS", Kind::Reports, Scope::Firm, false},
        {"NEGDEALS", Kind::Negdeals, Scope::Firm, false},
        {"POSITIONS", Kind::Positions, Scope::Firm, false},
        {"FIRM_HOLDING_TOTAL", Kind::FirmHoldingTotal, Scope::Firm, false},
        {"ACCOUNT_BALANCE", Kind::AccountBalance, Scope::Firm, false},
        {"QUOTES", Kind::Quotes, Scope::Firm, false},
        {"ORDERS", Kind::Orders, Scope::Firm, false},
        {"ONEORDER", Kind::OneOrder, Scope::Firm, false},
        {"SEC_SETTLECODE", Kind::SecSettleCode, Scope::Public, true},
        {"REPO2PARAMS", Kind::Repo2Params, Scope::Public, true},
        {"EXT_ORDERBOOK", Kind::ExtOrderbook, Scope::Firm, false},
        {"QUOTEBOOK", Kind::Quotebook, Scope::Public, false},
        {"NEGDEALBOOK", Kind::Negdealbook, Scope::Firm, false},
        {"REPO_QUOTEBOOK", Kind::RepoQuotebook, Scope::Public, false},
    };
    for (const Def& d : defs) {
        const TableDef* t = md->table(d.name);
        if (!t) throw std::runtime_error(std::string("the description lacks the table ") + d.name);
        // The fifth field starts as false and is set on the next line.
        TableKind k{d.kind, t, d.scope, d.stateless, false, d.name};
        // A table is keyless when no field of its description is a key. EXT_ORDERBOOK is keyless
        // in every case, so when its set of price levels changes, the next answer is a full set
        // that begins with a clear.
        k.keyless = std::none_of(t->fields.begin(), t->fields.end(), [](const FieldDef& f) { return f.key; }) ||
                    d.kind == Kind::ExtOrderbook;
        kinds.emplace(d.name, k);
    }
    // Columns of the DESCRIPTIONS variant of SECURITIES. Any that the description lacks are
    // skipped further down.
    static const char* descriptions[] = {"SECCODE",      "SECNAME",     "FACEVALUE",    "FACEUNIT",   "DECIMALS",
                                         "MATDATE",      "COUPONVALUE", "COUPONPERIOD", "NEXTCOUPON", "ISSUESIZE",
                                         "BUYBACKPRICE", "BUYBACKDATE", "ISIN",         "LATNAME",    "REGNUMBER",
                                         "QUOTEBASIS",   "SECTYPE",     "CURRENCYID"};
    // The terminal stores the securities text by position, into these columns in this order.
    static const char* text[] = {"SECBOARD",
                                 "SECCODE",
                                 "SECNAME",
                                 "REMARKS",
                                 "SHORTNAME",
                                 "STATUS",
                                 "TRADINGSTATUS",
                                 "MARKETCODE",
                                 "INSTRID",
                                 "LOTSIZE",
                                 "MINSTEP",
                                 "FACEVALUE",
                                 "FACEUNIT",
                                 "PREVDATE",
                                 "PREVPRICE",
                                 "DECIMALS",
                                 "YIELD",
                                 "ACCRUEDINT",
                                 "PRIMARYDIST",
                                 "MATDATE",
                                 "PREVWAPRICE",
                                 "YIELDATPREVWAPRICE",
                                 "CURRENCYID",
                                 "AGENTID",
                                 "QUOTEBASIS",
                                 "ISIN",
                                 "PREVLASTBID",
                                 "PREVLASTOFFER",
                                 "SECTYPE",
                                 "ACTIVATIONDATE",
                                 "BID",
                                 "BIDDEPTH",
                                 "BIDDEPTHT",
                                 "NUMBIDS",
                                 "OFFER",
                                 "OFFERDEPTH",
                                 "OFFERDEPTHT",
                                 "NUMOFFERS",
                                 "OPEN",
                                 "HIGH",
                                 "LOW",
                                 "LAST",
                                 "CHANGE",
                                 "QTY",
                                 "TIME",
                                 "VOLTODAY",
                                 "VALTODAY",
                                 "VALUE",
                                 "WAPRICE",
                                 "HIGHBID",
                                 "LOWOFFER",
                                 "NUMTRADES",
                                 "YIELDATWAPRICE",
                                 "PRICEMINUSPREVWAPRICE",
                                 "CLOSEPRICE",
                                 "CLOSEYIELD",
                                 "LASTBID",
                                 "LASTOFFER",
                                 "LASTSETTLECODE",
                                 "WARNPRICE",
                                 "WARNPRICEPCT",
                                 "WARNPRICETYPE",
                                 "MARKETPRICE",
                                 "MARKETPRICETODAY",
                                 "DURATION",
                                 "SETTLECODE",
                                 "OPENPERIODPRICE",
                                 "COUNTERPRICE",
                                 "MIN_CURR_LAST"};
    // The check runs in order, bounds first: a SECURITIES description with fewer than 69 fields
    // throws before any index is read. Each name must match the same position in text[]. The plain
    // SECURITIES view then sends exactly fields 0 to 68, by position.
    const TableDef& st = *kinds.at("SECURITIES").def;
    for (int i = 0; i < 69; ++i) {
        if (static_cast<int>(st.fields.size()) <= i || st.fields[static_cast<std::size_t>(i)].name != text[i])
            throw std::runtime_error(
                std::string("SECURITIES must begin with the 69 columns of the securities text; field ") +
                std::to_string(i) + " must be " + text[i]);
        securitiesSubset.push_back(i);
    }
    // The descriptions carry those of their columns the description has, in its order.
    for (const char* f : descriptions) {
        // fieldIndex gives a negative index for an absent field, and that column is left out.
        int i = st.fieldIndex(f);
        if (i >= 0) descriptionsSubset.push_back(i);
    }
    // record(subset) writes fields in subset order. Sorting makes the descriptions follow the
    // description's own field order, not the order of the list above.
    std::sort(descriptionsSubset.begin(), descriptionsSubset.end());
}

// An unknown name becomes a NoTable protocol error. The name in the message is shortened to 40
// characters.
const TableKind& Exchange::Impl::kindOf(const std::string& name) const {
    auto it = kinds.find(tableName(name));
    if (it == kinds.end()) {
        throw ProtocolError(err::NoTable, "Table \"" + shorten(name, 40) + "\" is not found.");
    }
    return it->second;
}

std::string Exchange::Impl::scopeOf(const TableKind& k, const Session* s) const {
    // A public table, or a call without a session, gets the empty scope. Its view key and default
    // topic then end in "|" with nothing after it, such as "ALL_TRADES|", which is the topic
    // publishTrade looks up.
    if (!s || k.scope == Scope::Public) return {};
    // Firm-scoped views are keyed by the user's firm and user-scoped views by the user's id.
    // messageVisible relies on the latter, because it reads scopeId as a user id.
    return k.scope == Scope::Firm ? s->user->firm : s->user->id;
}

// Checks and decodes the parameter text of one table kind into ViewParams, throwing a protocol
// error on anything it rejects. Most kinds use fixed-width pieces cut from the raw text, with
// offsets counted from its first character. Keyword and number kinds use the trimmed text t
// instead.
ViewParams Exchange::Impl::parseParams(const TableKind& k, const std::string& raw, const Session* s) const {
    // Length and characters are checked before any parsing. Control characters, DEL and '|' are
    // refused: '|' joins the parts of view keys, topics and security keys, so it may not appear
    // inside a parameter.
    if (raw.size() > 128) badParams(k.name, "too long");
    for (unsigned char c : raw)
        if (c < 0x20 || c == 0x7f || c == '|') badParams(k.name, "forbidden character");
    ViewParams p;
    // Without a session the firm is empty, so every check of account ownership below refuses a
    // non-empty account.
    const std::string firm = s ? s->user->firm : std::string();
    auto knownPair = [&](const std::string& board, const std::string& sec) {
        // A board and security pair is known when secIndex holds "board|security". The same key is
        // later used to find the SecState.
        if (!secIndex.count(board + "|" + sec))
            badParams(k.name, "no security " + shorten(sec, 12) + " on board " + shorten(board, 4));
    };
    auto knownSecurity = [&](const std::string& sec) {
        // An empty security means "any security" and is accepted.
        if (!sec.empty() && !sc.security(sec)) badParams(k.name, "unknown security " + shorten(sec, 12));
    };
    std::string t = trim(raw);
    switch (k.kind) {
    case Kind::Securities:
        // The keyword is kept in p.kind. It picks the column subset in viewFor and the row key in
        // fill, and the publish functions test it, so the two variants become separate views.
        if (t != "" && t != "DESCRIPTIONS") badParams(k.name, "expected nothing or DESCRIPTIONS");
        p.kind = t;
        break;
    case Kind::Trades:
        if (t != "" && t != "WITHDRAW") badParams(k.name, "expected nothing or WITHDRAW");
        p.kind = t;
        break;
    case Kind::Reports:
    case Kind::Negdeals:
        // One of the two keywords is required here. Unlike the cases above, empty text is refused.
        if (t != "SENDED" && t != "RECEIVED") badParams(k.name, "expected SENDED or RECEIVED");
        p.kind = t;
        break;
    case Kind::Quotes:
        p.security = piece(raw, 0, 12);
        knownSecurity(p.security);
        break;
    case Kind::Positions:
        p.account = piece(raw, 0, 12);
        // An account that belongs to another firm, or does not exist, is refused with Denied
        // rather than BadParams.
        if (!p.account.empty() && (!sc.bankAccount(p.account) || sc.bankAccount(p.account)->firm != firm))
            throw ProtocolError(err::Denied, "Money account \"" + shorten(p.account, 12) + "\" is not of your firm.");
        break;
    case Kind::FirmHoldingTotal:
        p.account = piece(raw, 0, 12);
        p.security = piece(raw, 12, 12);
        if (!p.account.empty() && (!sc.account(p.account) || sc.account(p.account)->firm != firm))
            throw ProtocolError(err::Denied, "Account \"" + shorten(p.account, 12) + "\" is not of your firm.");
        knownSecurity(p.security);
        break;
    case Kind::AccountBalance:
        p.account = piece(raw, 0, 12);
        p.firm = piece(raw, 12, 12);
        p.security = piece(raw, 24, 12);
        // The account is required. If a firm is given it must be the user's own, and the account
        // must belong to that firm.
        if (p.account.empty()) badParams(k.name, "no account");
        if ((!p.firm.empty() && p.firm != firm) || !sc.account(p.account) || sc.account(p.account)->firm != firm)
            throw ProtocolError(err::Denied, "Account \"" + shorten(p.account, 12) + "\" is not of your firm.");
        // Overwriting the firm with the user's own makes "given" and "left empty" produce the same
        // view key, so both share one view.
        p.firm = firm;
        knownSecurity(p.security);
        break;
    case Kind::OneOrder: {
        // The trimmed text must be a positive integer of at most 12 characters with no leading
        // '-'. The order number is turned into an index from kFirstOrderNo. For example,
        // kFirstOrderNo + 5 gives index 5.
        auto n = parseInteger(t);
        if (!n || *n <= 0 || t.size() > 12 || t[0] == '-') badParams(k.name, "expected an order number");
        p.orderNo = *n;
        std::size_t ix = static_cast<std::size_t>(*n - kFirstOrderNo);
        // The comparison with kFirstOrderNo comes first, so the index (which would wrap for a
        // smaller number) is compared with the size only for numbers at or above kFirstOrderNo.
        // The order must also belong to the user's firm.
        if (*n < kFirstOrderNo || ix >= orders.size() || orders[ix].firm != firm)
            badParams(k.name, "order " + shorten(t, 12) + " of your firm is not found");
        break;
    }
    case Kind::SecSettleCode:
    case Kind::Quotebook:
        // The layout is a 4-character board followed by a 12-character security.
        p.board = piece(raw, 0, 4);
        p.security = piece(raw, 4, 12);
        knownPair(p.board, p.security);
        break;
    case Kind::ExtOrderbook: {
        p.board = piece(raw, 0, 4);
        p.security = piece(raw, 4, 12);
        knownPair(p.board, p.security);
        // secIndex.at is only reached after knownPair has accepted the pair.
        if (!secs[secIndex.at(p.board + "|" + p.security)].board->orderBook())
            badParams(k.name, "board " + p.board + " has no order book");
        // The depth is two characters at offset 16. Empty becomes -1 and is then clamped to 0, and
        // bookRows treats 0 as "every level". For example, "B   X           05" gives depth 5.
        auto depth = optionalNumber(piece(raw, 16, 2));
        if (!depth) badParams(k.name, "depth is not a number");
        p.depth = static_cast<int>(std::max<int64_t>(0, *depth));
        break;
    }
    case Kind::Negdealbook:
        p.board = piece(raw, 0, 4);
        p.security = piece(raw, 4, 12);
        // The firm and settle code are optional filters used by negdealVisible, and are not
        // checked against reference data.
        p.firm = piece(raw, 16, 12);
        p.settleCode = piece(raw, 28, 12);
        knownPair(p.board, p.security);
        break;
    case Kind::RepoQuotebook: {
        p.board = piece(raw, 0, 4);
        if (!sc.board(p.board)) badParams(k.name, "unknown board " + shorten(p.board, 4));
        // Four optional bounds: term from (4 characters), term to (4), rate from (9) and rate to
        // (9). Empty ones stay -1 and mean "no bound" in quoteVisible.
        auto a = optionalNumber(piece(raw, 4, 4)), b = optionalNumber(piece(raw, 8, 4));
        auto c = optionalNumber(piece(raw, 12, 9)), d = optionalNumber(piece(raw, 21, 9));
        if (!a || !b || !c || !d) badParams(k.name, "terms and rates must be numbers");
        p.termFrom = static_cast<int>(*a);
        p.termTo = static_cast<int>(*b);
        p.rateFrom = *c;
        p.rateTo = *d;
        break;
    }
    case Kind::Repo2Params: {
        p.board = piece(raw, 0, 4);
        p.security = piece(raw, 4, 12);
        p.settleCode = piece(raw, 16, 12);
        knownPair(p.board, p.security);
        // Reads one optional number field and clamps a missing one (-1) to 0. In staticRows, 0
        // means "derive this value".
        auto num = [&](std::size_t off, std::size_t w, const char* what) {
            auto v = optionalNumber(piece(raw, off, w));
            if (!v) badParams(k.name, std::string(what) + " is not a number");
            return std::max<int64_t>(0, *v);
        };
        p.repoTerm = static_cast<int>(num(28, 4, "term"));
        p.quantity = num(32, 10, "quantity");
        p.repoRate = num(42, 9, "rate");
        p.repoValue = num(51, 16, "value");
        p.startDiscount = num(67, 9, "discount");
        break;
    }
    default:
        // Every other kind takes no parameters, so anything but blanks is refused.
        if (!t.empty()) badParams(k.name, "the table takes no parameters");
    }
    return p;
}

View* Exchange::Impl::findView(const TableKind& k, const ViewParams& p, const std::string& scope) {
    // The key is the table name, the canonical parameters and the scope, joined by '|'. It is the
    // same key that viewFor stores as View::key.
    auto it = views.find(k.name + "|" + p.canon() + "|" + scope);
    return it == views.end() ? nullptr : it->second.get();
}

View& Exchange::Impl::viewFor(const TableKind& k, const ViewParams& p, const std::string& scope) {
    // Reusing a view only refreshes its idle time, because its rows are kept current by the
    // publish functions.
    if (View* v = findView(k, p, scope)) {
        v->lastAccess = steadySeconds();
        return *v;
    }
    // The limit is checked only when a new view would be made, so existing views stay reachable
    // when the server is full.
    if (views.size() >= opt.maxViews)
        throw ProtocolError(err::TooManyTables, "The server keeps too many tables; try again later.");
    // A view inherits keylessness from its kind, so its VersionedTable answers with a full set
    // after any change other than a new row.
    auto v = std::make_unique<View>(k.keyless);
    v->kind = &k;
    v->params = p;
    v->scopeId = scope;
    v->key = k.name + "|" + p.canon() + "|" + scope;
    v->lastAccess = steadySeconds();
    // The subset points into Impl's own vectors, so it stays valid for as long as the view does.
    if (k.kind == Kind::Securities) v->subset = p.kind == "DESCRIPTIONS" ? &descriptionsSubset : &securitiesSubset;
    // Topics: the keys under which market changes look for the views they touch.
    switch (k.kind) {
    case Kind::ExtOrderbook:
    case Kind::Quotebook:
    case Kind::Negdealbook: v->topics.push_back(k.name + "|" + p.board + "|" + p.security); break;
    case Kind::RepoQuotebook: v->topics.push_back(k.name + "|" + p.board); break;
    // ACCOUNT_BALANCE is found by account rather than by firm, so publishHolding reaches it with
    // the account alone.
    case Kind::AccountBalance: v->topics.push_back(k.name + "|" + p.account); break;
    case Kind::OneOrder: v->topics.push_back(k.name + "|" + std::to_string(p.orderNo)); break;
    // Views of one scope with different parameters share this topic. The publish functions then
    // filter them by their parameters.
    default: v->topics.push_back(k.name + "|" + scope);
    }
    // The reference is taken before the unique_ptr is moved. The View object itself stays where it
    // is, so the pointers stored in topics remain valid.
    View& ref = *v;
    for (const auto& t : ref.topics) topics[t].push_back(&ref);
    views.emplace(ref.key, std::move(v));
    // The view is registered under its topics before it is filled. The one-argument call uses
    // fill's default for fresh.
    fill(ref);
    return ref;
}

void Exchange::Impl::dropView(View& v) {
    // The view is removed from each of its topic lists. A list left empty is erased, so topics
    // does not grow with keys that have no views.
    for (const auto& t : v.topics) {
        auto& list = topics[t];
        list.erase(std::remove(list.begin(), list.end(), &v), list.end());
        if (list.empty()) topics.erase(t);
    }
    // The view is erased last, because erasing it destroys the View whose topics were just read.
    views.erase(v.key);
}

// A view is dropped when it is not eager, has no openers, and was last used before now minus
// viewIdle.
void Exchange::Impl::evictViews() {
    int64_t cutoff = steadySeconds() - opt.viewIdle.count();
    std::vector<View*> idle;
    for (auto& [key, v] : views)
        if (!v->eager && v->openers == 0 && v->lastAccess < cutoff) idle.push_back(v.get());
    // Idle views are collected first and dropped afterwards, because dropView erases from views,
    // and doing that inside the loop over views would invalidate it.
    for (View* v : idle) dropView(*v);
}

// Rows of the tables computed per request: they depend only on reference data.
void Exchange::Impl::staticRows(const TableKind& k, const ViewParams& p, std::vector<std::string>& out) const {
    // The rows are built fresh on each request from reference data and the security's state, and
    // nothing is stored in a view. The board and security were checked by knownPair in
    // parseParams.
    out.clear();
    const SecState& s = secs[secIndex.at(p.board + "|" + p.security)];
    const TableDef& t = *k.def;
    if (k.kind == Kind::SecSettleCode) {
        for (const auto& c : sc.settleCodes) {
            bool repoBoard = s.board->has(10);
            // A termination settles by the cancel code alone, and nothing else settles by it.
            if ((c.repoTerm > 0) != repoBoard || (c.code == "CANCEL") != (s.board->id == "CANC")) continue;
            Date d = settleDate(c.code);
            Row r(t);
            r.set("SECBOARD", s.board->id).set("SECCODE", s.info->code).set("SETTLECODE", c.code);
            r.set("SETTLEDATE", d.text())
                .set("DESCRIPTION", c.name.substr(0, std::min<std::size_t>(c.name.size(), 60)));
            // Accrued interest at the settle date is the current accrual plus the coupon accrued
            // over the days from the trade date to the settle date: couponCents times 10^decimals
            // / 100, times extraDays / couponPeriod. For example, a coupon of 5000 cents, 2
            // decimals, a 182-day period and one extra day give 5000·1/182, about 27 units.
            int64_t acc = s.accruedUnits;
            if (s.info->couponPeriod > 0 && s.info->couponCents > 0) {
                int64_t extraDays = d.days() - sc.tradeDate.days();
                acc +=
                    mulDiv(mulDiv(s.info->couponCents, pow10(s.info->decimals), 100), extraDays, s.info->couponPeriod);
            }
            r.set("ACCRUEDINT", acc).set("REPOTERM", valueIf(c.repoTerm > 0, c.repoTerm));
            // Only repo codes have a second leg, which settles repoTerm days after the first.
            r.set("SETTLEDATE2", c.repoTerm > 0 ? d.plusDays(c.repoTerm).text() : std::string("null"));
            out.push_back(r.record());
        }
        return;
    }
    // REPO2PARAMS: the second leg of a repo from its first leg; prices in units of 0.0001.
    Row r(t);
    // A missing quantity or value (0 after the clamping in parseParams) is derived from the other
    // at the first-leg price. That price is the last trade or, before any trade, the previous
    // price.
    int64_t lots = p.quantity, value = p.repoValue;  // value in kopecks
    int64_t firstPrice = s.last ? s.last : s.info->prevPrice;
    // Lots come from the value divided by the value of one lot, never below 1. The divisor is at
    // least 1, so a zero lot value cannot divide by zero. For example, a value of 1,000,000
    // kopecks with a lot worth 20,000 gives 50 lots.
    if (lots == 0 && value > 0) lots = std::max<int64_t>(1, value / std::max<int64_t>(1, valueCents(s, firstPrice, 1)));
    if (value == 0) value = valueCents(s, firstPrice, lots);
    // An explicit term wins. Otherwise the settle code's repo term is used, and with an unknown
    // code the term is 0, which makes the interest 0.
    int term = p.repoTerm > 0 ? p.repoTerm : (sc.settleCode(p.settleCode) ? sc.settleCode(p.settleCode)->repoTerm : 0);
    // interest = value * rate(0.0001 %) / 1e6 * term / 365
    int64_t interest = mulDiv(value, p.repoRate * term, 1000000LL * 365);
    // Price per security in units of 0.0001: value in kopecks times 10000 / (lots · lotSize ·
    // 100). For example, 1,000,000 kopecks for 50 lots of 10 gives 200000, that is 20.0000. With
    // no lots both prices are 0.
    int64_t perSecurity = lots > 0 ? mulDiv(value, 10000, lots * s.info->lotSize * 100) : 0;
    int64_t perSecurity2 = lots > 0 ? mulDiv(value + interest, 10000, lots * s.info->lotSize * 100) : 0;
    int64_t coupons = 0;
    if (s.info->nextCoupon && s.info->couponCents > 0) {
        // The second leg ends term days after the first leg's settle date, with T0 taken when no
        // settle code is given. A coupon paid on or before that day is counted once per security
        // in the deal and taken out of REPO2AMOUNT.
        Date end = settleDate(p.settleCode.empty() ? "T0" : p.settleCode).plusDays(term);
        if (s.info->nextCoupon->days() <= end.days()) coupons = s.info->couponCents * lots * s.info->lotSize;
    }
    r.set("REPOORDERVALUE", amount(value)).set("QUANTITY", lots).set("STARTDISCOUNT", p.startDiscount);
    r.set("PRICE", perSecurity).set("PRICE2", perSecurity2).set("REPO2VALUE", amount(value + interest));
    r.set("REPO2AMOUNT", amount(value + interest - coupons)).set("REPO2COUPONS", amount(coupons));
    out.push_back(r.record());
}

// Writes every row a view should hold from the current market state, through upsert. With fresh
// the table is first reset, so every holder of an older version gets the whole table with a clear.
// Without it, upsert leaves unchanged rows at their old versions and only real differences count
// as changes.
void Exchange::Impl::fill(View& v, bool fresh) {
    const TableKind& k = *v.kind;
    const TableDef& t = *k.def;
    const ViewParams& p = v.params;
    const std::string& firm = v.scopeId;
    if (fresh) v.data.reset(versions);
    // Every row goes through countChanged with upsert's result, so only rows that are new or
    // different are counted.
    auto put = [&](const std::string& key, std::string record) {
        countChanged(v.data.upsert(key, std::move(record), versions));
    };
    switch (k.kind) {
    case Kind::Markets:
        for (const auto& m : sc.markets) {
            Row r(t);
            r.set("MARKETID", m.id).set("MARKETNAME", m.name).set("STATUS", m.status).set("LATNAME", m.latName);
            r.set("DESCRIPTION", m.description);
            put(m.id, r.record());
        }
        break;
    case Kind::Boards:
        for (const auto& b : sc.boards) {
            Row r(t);
            r.set("BOARDID", b.id)
                .set("BOARDNAME", b.name)
                .set("STATUS", b.status)
                .set("ORDERMETHODS", b.methodsText());
            r.set("DESCRIPTION", b.description)
                .set("MARKETID", b.market)
                .set("LATNAME", b.latName)
                .set("SETTLECODE", b.settleCode);
            put(b.id, r.record());
        }
        break;
    case Kind::Exchanges: {
        Row r(t);
        r.set("EXCHANGEID", sc.exchangeId).set("EXCHANGENAME", sc.exchangeName).set("LATNAME", sc.exchangeLatName);
        r.set("STATUS", "A");
        put(sc.exchangeId, r.record());
        break;
    }
    case Kind::Currency:
        for (const auto& c : sc.currencies) {
            Row r(t);
            r.set("CURRCODE", c.code)
                .set("CURRENCYNAME", c.name)
                .set("CROSSRATE", c.crossRate)
                .set("QUANTITY", c.quantity);
            r.set("LATNAME", c.latName);
            put(c.code, r.record());
        }
        break;
    case Kind::Instruments:
        for (const auto& i : sc.instruments) {
            Row r(t);
            r.set("INSTRID", i.id).set("INSTRNAME", i.name).set("STATUS", i.status).set("INSTRTYPE", i.type);
            r.set("QUOTEBASIS", i.quoteBasis).set("LATNAME", i.latName);
            put(i.id, r.record());
        }
        break;
    case Kind::TrdTimeTypes:
        for (const auto& e : sc.eventTypes) {
            Row r(t);
            r.set("TYPE", e.type).set("DESCRIPTION", e.description);
            put(e.type, r.record());
        }
        break;
    case Kind::Securities:
        if (p.kind == "DESCRIPTIONS") {
            // DESCRIPTIONS rows are keyed by security code alone, so a code traded on several
            // boards makes one row, with the last board's record. Plain rows are keyed by s.key,
            // one per board and security, which is the key publishSecurity updates.
            for (const auto& s : secs) put(s.info->code, securityRecord(s, v.subset));
        } else {
            for (const auto& s : secs) put(s.key, securityRecord(s, v.subset));
        }
        break;
    case Kind::SettleCodes:
        for (const auto& c : sc.settleCodes) {
            Row r(t);
            r.set("SETTLECODE", c.code).set("DESCRIPTION", c.name).set("SETTLEDATE", settleDate(c.code).text());
            r.set("SETTLEDAYS", c.days);
            put(c.code, r.record());
        }
        break;
    case Kind::ClientCodes:
        // In firm-scoped kinds, scopeId holds the firm, so each firm's view lists only its own
        // rows.
        for (const auto& c : sc.clientCodes) {
            if (c.firm != firm) continue;
            Row r(t);
            r.set("CLIENTCODE", c.code).set("CLIENTTYPE", c.type).set("DETAILS", c.details).set("FIRMID", c.firm);
            put(c.code, r.record());
        }
        break;
    case Kind::TrdAccClientCode:
        for (const auto& c : sc.clientCodes) {
            if (c.firm != firm) continue;
            for (const auto& a : c.accounts) {
                Row r(t);
                r.set("CLIENTCODE", c.code).set("ACCOUNT", a).set("FIRMID", c.firm);
                // The currency is found through the trading account's bank account.
                r.set("CURRENCYID", sc.bankAccount(sc.account(a)->bankAccount)->currency);
                put(c.code + "|" + a, r.record());
            }
        }
        break;
    case Kind::TrdAcc:
        for (const auto& a : sc.accounts) {
            if (a.firm != firm) continue;
            Row r(t);
            r.set("TRDACCID", a.id).set("DESCRIPTION", a.description).set("FIRMID", a.firm).set("TRDACCTYPE", a.type);
            r.set("STATUS", "A").set("BANKACCID", a.bankAccount).set("DEPOACCID", a.depoAccount);
            // The opening date is a fixed number of days before the trade date.
            r.set("CLIENTCODE", a.clientCode).set("OPENDATE", sc.tradeDate.plusDays(-400).text());
            r.set("CURRENCYID", sc.bankAccount(a.bankAccount)->currency);
            put(a.id, r.record());
        }
        break;
    case Kind::TradeTime:
        for (std::size_t i = 0; i < sc.schedule.size(); ++i) {
            const ScEvent& e = sc.schedule[i];
            Row r(t);
            // Event numbers are 1-based positions in the schedule and are also the row keys, so
            // publishEvent replaces the same row when an event's status changes.
            r.set("EVENTNO", static_cast<int64_t>(i + 1)).set("TIME", formatTimeOfDay(e.time)).set("TYPE", e.type);
            r.set("STATUS", side(eventStatus[i])).set("BOARDID", e.board).set("SECCODE", e.security);
            r.set("MARKETID", e.market).set("INSTRID", e.instrument);
            put(std::to_string(i + 1), r.record());
        }
        break;
    case Kind::Indexes:
        for (const auto& i : indexes) put(i.info->code, indexRecord(t, i));
        break;
    case Kind::BcMessages:
        for (const auto& m : messages)
            if (messageVisible(v, m)) {
                Row r(t);
                r.set("FROMUSER", m.from).set("MSGDATE", sc.tradeDate.text()).set("MSGTIME", formatTimeOfDay(m.time));
                r.set("URGENCY", side(m.urgency))
                    .set("TOUSER", m.toUser)
                    .set("TOFIRM", m.toFirm)
                    .set("TOEXCHANGE", "N");
                r.set("MSGTEXT", m.text);
                // Messages are keyed by their number, the same key publishMessage uses, so a
                // republished message replaces its row.
                put(std::to_string(m.no), r.record());
            }
        break;
    case Kind::Users:
        for (const auto& u : sc.users)
            if (u.firm == firm) put(u.id, userRecord(v, u));
        break;
    case Kind::Firms:
        for (const auto& f : sc.firms) {
            Row r(t);
            r.set("FIRMID", f.id).set("FIRMNAME", f.name).set("STATUS", "A").set("EDRPOU", f.edrpou);
            r.set("PHONE", f.phone).set("TYPE", f.type + "0000").set("LATNAME", f.latName);
            put(f.id, r.record());
        }
        break;
    case Kind::UsTrades:
        for (const auto& u : sc.unsettledTrades)
            for (char sd : {'B', 'S'})
                if ((sd == 'B' ? u.buyer : u.seller) == firm) put(std::to_string(u.tradeNo), usTradeRecord(t, u, sd));
        break;
    case Kind::AllTrades:
        for (const auto& tr : trades) put(std::to_string(tr.no), allTradeRecord(t, tr));
        break;
    case Kind::Trades:
        if (p.kind == "WITHDRAW") {
            // The number grows for every withdrawal, including other firms' ones, so a withdrawal
            // gets the same number in every view. The first one is kFirstWithdrawalNo + 1.
            int64_t no = kFirstWithdrawalNo;
            for (const auto& w : sc.withdrawals) {
                ++no;
                if (w.firm != firm) continue;
                const ScAccount* a = sc.account(w.account);
                Row r(t);
                r.set("TRADENO", no)
                    .set("TRADETIME", formatTimeOfDay(w.time))
                    .set("ORDERNO", no)
                    .set("SECBOARD", "TRAN");
                // A withdrawal moves securities without a price: PRICE, VALUE, YIELD and ACCRUEDINT stay NULL.
                r.set("SECCODE", w.security).set("BUYSELL", "S").set("QUANTITY", w.quantity);
                r.set("ACCOUNT", w.account).set("CURRENCYID", sc.bankAccount(a->bankAccount)->currency);
                r.set("SETTLECODE", "T0").set("PERIOD", "N");
                r.set("CLIENTCODE", a->clientCode).set("BROKERREF", "").set("USERID", w.user);
                r.set("CPFIRMID", w.cpFirm.empty() ? w.firm : w.cpFirm);
                r.set("SETTLEDATE", sc.tradeDate.text());
                put(std::to_string(no) + "|S", r.record());
            }
        } else {
            // Each entry encodes a trade index and a side as index · 2 + side, with odd meaning
            // sell. For example, 7 is trades[3] on the sell side. The key trade|side matches
            // publishTrade.
            auto it = tradesByFirm.find(firm);
            if (it != tradesByFirm.end())
                for (std::size_t e : it->second) {
                    const Trade& tr = trades[e / 2];
                    char sd = e % 2 ? 'S' : 'B';
                    put(std::to_string(tr.no) + "|" + sd, tradeRecord(t, tr, sd));
                }
        }
        break;
    case Kind::Reports:
        for (const auto& rp : sc.reports) {
            // SENDED lists reports the firm sent and RECEIVED lists those sent to it. Which side
            // of the unsettled trade the sender was decides the accounts, the counterparty's
            // account and BUYSELL.
            bool sent = p.kind == "SENDED";
            if ((sent ? rp.from : rp.to) != firm) continue;
            const ScUsTrade* u = usTrade(rp.tradeNo);
            const SecState& s = secs[secIndex.at(u->board + "|" + u->security)];
            bool fromBuyer = rp.from == u->buyer;
            Row r(t);
            r.set("REPORTNO", rp.reportNo).set("REPORTTIME", formatTimeOfDay(rp.time)).set("STATUS", rp.status);
            r.set("VALUE", amount(valueCents(s, u->price, u->quantity))).set("CURRENCYID", s.info->currency);
            r.set("TRDACCID", fromBuyer ? u->buyerAccount : u->sellerAccount).set("CPFIRMID", sent ? rp.to : rp.from);
            r.set("CPTRDACCID", fromBuyer ? u->sellerAccount : u->buyerAccount)
                .set("WITHDRAWTIME", tstr(rp.withdrawTime));
            r.set("USERID", rp.user).set("REPORTDATE", sc.tradeDate.text()).set("TRADENO", rp.tradeNo);
            r.set("BUYSELL", fromBuyer ? "B" : "S").set("SECCODE", u->security);
            put(std::to_string(rp.reportNo), r.record());
        }
        break;
    case Kind::Negdeals:
    case Kind::Negdealbook:
        for (const auto& d : negdeals)
            if (negdealVisible(v, d)) put(std::to_string(d.no), negdealRecord(v, d));
        break;
    case Kind::Positions:
        // One row per bank account and currency. An empty account parameter means every account of
        // the firm.
        for (const auto& [acc, m] : money)
            if (m.firm == firm && (p.account.empty() || p.account == acc))
                put(acc + "|" + m.currency, moneyRecord(v, m));
        break;
    case Kind::FirmHoldingTotal: {
        // The distinct securities are gathered first, so each gets exactly one total row however
        // many accounts hold it. The totals themselves are summed in holdingTotalRecord.
        std::set<std::string> secsOfFirm;
        for (const auto& [key, h] : holdings)
            if (h.firm == firm && (p.account.empty() || p.account == h.account) &&
                (p.security.empty() || p.security == h.security))
                secsOfFirm.insert(h.security);
        for (const auto& sec : secsOfFirm) put(sec, holdingTotalRecord(v, firm, sec));
        break;
    }
    case Kind::AccountBalance:
        for (const auto& [key, h] : holdings)
            if (h.account == p.account && (p.security.empty() || p.security == h.security))
                put(h.account + "|" + h.security, balanceRecord(v, h));
        break;
    case Kind::Quotes:
    case Kind::Quotebook:
    case Kind::RepoQuotebook:
        for (const auto& q : quotes)
            if (quoteVisible(v, q)) put(std::to_string(q.no), quoteRecord(v, q));
        break;
    case Kind::Orders: {
        auto it = ordersByFirm.find(firm);
        if (it != ordersByFirm.end())
            for (std::size_t i : it->second) put(std::to_string(orders[i].no), orderRecord(t, orders[i]));
        break;
    }
    case Kind::OneOrder: {
        // The index was checked in parseParams, and the view's order number never changes.
        const Order& o = orders[static_cast<std::size_t>(p.orderNo - kFirstOrderNo)];
        put(std::to_string(o.no), orderRecord(t, o));
        break;
    }
    case Kind::ExtOrderbook: {
        const SecState& s = secs[secIndex.at(p.board + "|" + p.security)];
        // The whole book is replaced in one step. countChanged also gets the row count here, as in
        // publishBook.
        countChanged(v.data.replaceAll(bookRows(v, s), versions), v.data.size());
        break;
    }
    case Kind::SecSettleCode:
    // Nothing is stored for these kinds. Their rows come from staticRows on each request.
    case Kind::Repo2Params: break;  // computed per request
    }
}

// ---- rows ----

std::string Exchange::Impl::securityRecord(const SecState& s, const std::vector<int>* subset) const {
    // Writes every SECURITIES field for one board and security. The subset then selects either the
    // 69 positional columns or the descriptions. Best prices are the first key of each side's map,
    // and 0 means that side is empty.
    const ScSecurity& i = *s.info;
    Row r(*kinds.at("SECURITIES").def);
    int64_t bid = s.bids.empty() ? 0 : s.bids.begin()->first;
    int64_t offer = s.asks.empty() ? 0 : s.asks.begin()->first;
    // For one side of the book: best is the quantity at the first level, total the quantity over
    // all levels, and count the number of orders. For example, levels {3, 2} then {5} give best 5,
    // total 10 and count 3.
    auto depth = [&](const auto& side, int64_t& best, int64_t& total, int64_t& count) {
        best = total = count = 0;
        bool first = true;
        for (const auto& [price, q] : side) {
            int64_t lvl = 0;
            for (std::size_t o : q) lvl += orders[o].balance;
            if (first) best = lvl;
            first = false;
            total += lvl;
            count += static_cast<int64_t>(q.size());
        }
    };
    int64_t bidDepth, bidTotal, nBids, offerDepth, offerTotal, nOffers;
    depth(s.bids, bidDepth, bidTotal, nBids);
    depth(s.asks, offerDepth, offerTotal, nOffers);
    // The weighted average price is the sum of price times quantity over the quantity, and 0
    // before any trade.
    int64_t waprice = s.sumQty ? mulDiv(s.sumPriceQty, 1, s.sumQty) : 0;
    int64_t refPrice = s.last ? s.last : i.prevPrice;
    Date prevDate = sc.tradeDate.plusBusinessDays(-1);
    bool traded = s.numTrades > 0, bond = i.isBond(), coupons = i.couponPeriod > 0;
    r.set("SECBOARD", s.board->id).set("SECCODE", i.code).set("SECNAME", i.name).set("REMARKS", "");
    r.set("SHORTNAME", i.shortName).set("STATUS", s.board->status == "A" ? "A" : "S");
    r.set("TRADINGSTATUS", side(s.tradingStatus)).set("MARKETCODE", s.board->market).set("INSTRID", i.instrument);
    r.set("LOTSIZE", i.lotSize).set("MINSTEP", i.minStep).set("FACEVALUE", i.faceValue).set("FACEUNIT", i.faceUnit);
    r.set("PREVDATE", prevDate.text()).set("PREVPRICE", i.prevPrice).set("DECIMALS", i.decimals);
    r.set("YIELD", yieldText(s, refPrice)).set("ACCRUEDINT", s.accruedUnits).set("PRIMARYDIST", valueIf(bond, "N"));
    r.set("MATDATE", i.maturity ? i.maturity->text() : std::string("null")).set("PREVWAPRICE", i.prevPrice);
    r.set("YIELDATPREVWAPRICE", yieldText(s, i.prevPrice)).set("CURRENCYID", i.currency).set("AGENTID", "");
    r.set("QUOTEBASIS", i.quoteBasis).set("ISIN", i.isin).set("PREVLASTBID", i.prevPrice - i.minStep);
    r.set("PREVLASTOFFER", i.prevPrice + i.minStep).set("SECTYPE", i.type);
    r.set("ACTIVATIONDATE", sc.tradeDate.plusDays(-730).text());
    // An empty side of the book has no best price and no depth at it.
    r.set("BID", valueIf(bid, bid))
        .set("BIDDEPTH", valueIf(bid, bidDepth))
        .set("BIDDEPTHT", bidTotal)
        .set("NUMBIDS", nBids);
    r.set("OFFER", valueIf(offer, offer)).set("OFFERDEPTH", valueIf(offer, offerDepth)).set("OFFERDEPTHT", offerTotal);
    r.set("NUMOFFERS", nOffers);
    // Before the first trade of the day the trade statistics have no value.
    r.set("OPEN", valueIf(traded, s.open)).set("HIGH", valueIf(traded, s.high)).set("LOW", valueIf(traded, s.low));
    r.set("LAST", valueIf(traded, s.last)).set("CHANGE", valueIf(traded, s.last - i.prevPrice));
    r.set("QTY", valueIf(traded, s.lastQty)).set("TIME", tstr(s.lastTime));
    r.set("VOLTODAY", s.volume)
        .set("VALTODAY", amount(s.valueCents))
        .set("VALUE", valueIf(traded, amount(s.lastValueCents)));
    r.set("WAPRICE", valueIf(traded, waprice)).set("HIGHBID", valueIf(s.highBid, s.highBid));
    r.set("LOWOFFER", valueIf(s.lowOffer, s.lowOffer)).set("NUMTRADES", s.numTrades);
    r.set("YIELDATWAPRICE", valueIf(traded, yieldText(s, waprice)));
    r.set("PRICEMINUSPREVWAPRICE", valueIf(traded, s.last - i.prevPrice)).set("CLOSEPRICE", "").set("CLOSEYIELD", "");
    r.set("LASTBID", valueIf(s.lastBid, s.lastBid)).set("LASTOFFER", valueIf(s.lastOffer, s.lastOffer));
    r.set("LASTSETTLECODE", s.board->settleCode);
    // No warning price is set, so neither its percentage nor its kind means anything.
    r.set("WARNPRICE", "").set("WARNPRICEPCT", "").set("WARNPRICETYPE", "");
    // The terminal divides by the control price, so it is never zero nor NULL.
    r.set("MARKETPRICE", i.prevPrice).set("MARKETPRICETODAY", waprice ? waprice : i.prevPrice);
    // Days to maturity, never below 0, and NULL for a security without a maturity date.
    r.set("DURATION", valueIf(i.maturity.has_value(),
                              i.maturity ? std::max<int64_t>(0, i.maturity->days() - sc.tradeDate.days()) : 0));
    r.set("SETTLECODE", s.board->settleCode).set("OPENPERIODPRICE", valueIf(traded, s.open)).set("COUNTERPRICE", "");
    r.set("MIN_CURR_LAST", valueIf(traded, s.low));
    r.set("COUPONVALUE", valueIf(coupons, amount(i.couponCents))).set("COUPONPERIOD", valueIf(coupons, i.couponPeriod));
    r.set("NEXTCOUPON", i.nextCoupon ? i.nextCoupon->text() : std::string("null"));
    r.set("ISSUESIZE", valueIf(i.issueSize, i.issueSize)).set("BUYBACKPRICE", valueIf(i.buybackPrice, i.buybackPrice));
    r.set("BUYBACKDATE", i.buybackDate ? i.buybackDate->text() : std::string("null"));
    r.set("LATNAME", i.latName).set("REGNUMBER", i.regNumber);
    return r.record(subset);
}

// One ORDERS row for an order, shared by fill and publishOrder. VALUE is price times quantity for
// a priced order. A market order (price 0) uses the value stored with the order instead.
std::string Exchange::Impl::orderRecord(const TableDef& t, const Order& o) const {
    const SecState& s = secs[o.sec];
    Row r(t);
    r.set("ORDERNO", o.no).set("ORDERTIME", formatTimeOfDay(o.time)).set("STATUS", side(o.status));
    r.set("SECCODE", s.info->code).set("SECBOARD", s.board->id).set("SETTLECODE", o.settleCode);
    // A market order has no price, and so no yield at it.
    r.set("PERIOD", side(o.period)).set("BUYSELL", side(o.side)).set("PRICE", valueIf(o.price, o.price));
    r.set("CURRENCYID", s.info->currency).set("YIELD", valueIf(o.price, yieldText(s, o.price)));
    r.set("QUANTITY", o.quantity).set("BALANCE", o.balance);
    r.set("VALUE", amount(o.price ? valueCents(s, o.price, o.quantity) : o.valueCents));
    r.set("ACCRUEDINT", amount(accruedCents(s, o.quantity))).set("ACCOUNT", o.account).set("CLIENTCODE", o.clientCode);
    r.set("BROKERREF", o.brokerRef).set("ACTIVATIONTIME", "null").set("WITHDRAWTIME", tstr(o.withdrawTime));
    r.set("USERID", o.user).set("MKTLIMIT", side(o.mktLimit)).set("IMMCANCEL", side(o.immCancel));
    r.set("SPLITFLAG", side(o.splitFlag)).set("EXTREF", o.extRef).set("FIRMID", o.firm);
    return r.record();
}

// One row per price level, asks first and then bids, each keyed side|price. A level keeps its key
// while it lasts, and replaceAll sees which rows changed. MYORDERS is the part of the level's
// balance owned by the viewing firm.
std::vector<std::pair<std::string, std::string>> Exchange::Impl::bookRows(const View& v, const SecState& s) const {
    std::vector<std::pair<std::string, std::string>> rows;
    const TableDef& t = *v.kind->def;
    auto level = [&](char sd, int64_t price, const std::deque<std::size_t>& q) {
        int64_t lots = 0, mine = 0;
        // Starts from a fixed bound and takes the earliest order time in the queue as the level's
        // activation time.
        int first = 86399;
        for (std::size_t o : q) {
            lots += orders[o].balance;
            if (orders[o].firm == v.scopeId) mine += orders[o].balance;
            first = std::min(first, orders[o].time);
        }
        Row r(t);
        r.set("SECBOARD", s.board->id).set("SECCODE", s.info->code).set("BUYSELL", side(sd)).set("PRICE", price);
        r.set("QUANTITY", lots).set("YIELD", yieldText(s, price)).set("MYORDERS", mine);
        r.set("VOLUME", lots * s.info->lotSize).set("VALUE", amount(valueCents(s, price, lots)));
        r.set("ACTIVATIONTIME", formatTimeOfDay(first));
        rows.emplace_back(std::string(1, sd) + "|" + std::to_string(price), r.record());
    };
    int n = 0;
    for (const auto& [price, q] : s.asks) {
        // A depth of 0 means every level. With depth 2, n takes 0 and 1 and the third level stops
        // the loop.
        if (v.params.depth && n++ >= v.params.depth) break;
        level('S', price, q);
    }
    n = 0;
    for (const auto& [price, q] : s.bids) {
        if (v.params.depth && n++ >= v.params.depth) break;
        level('B', price, q);
    }
    return rows;
}

// Sums all holdings of the firm in this security, keeping to the view's account when one was
// given. A security with no matching holding gets a row of zeros.
std::string Exchange::Impl::holdingTotalRecord(const View& v, const std::string& firm,
                                               const std::string& security) const {
    Row r(*v.kind->def);
    int64_t open = 0, current = 0, pb = 0, ps = 0, ub = 0, us = 0;
    for (const auto& [key, h] : holdings) {
        if (h.firm != firm || h.security != security) continue;
        if (!v.params.account.empty() && v.params.account != h.account) continue;
        open += h.open;
        current += h.current;
        pb += h.planBuy;
        ps += h.planSell;
        ub += h.usBuy;
        us += h.usSell;
    }
    r.set("SECCODE", security).set("FIRMID", firm).set("OPENBAL", open).set("CURRENTPOS", current);
    r.set("PLANNEDPOSBUY", pb).set("PLANNEDPOSSELL", ps).set("USQTYB", ub).set("USQTYS", us);
    return r.record();
}

std::string Exchange::Impl::balanceRecord(const View& v, const Holding& h) const {
    Row r(*v.kind->def);
    r.set("SECCODE", h.security).set("ACCOUNT", h.account).set("FIRMID", h.firm).set("OPENBAL", h.open);
    r.set("CURRENTPOS", h.current).set("PLANNEDPOSBUY", h.planBuy).set("PLANNEDPOSSELL", h.planSell);
    // PLANNED is the current position less the quantity planned for sale.
    r.set("PLANNED", h.current - h.planSell).set("USQTYB", h.usBuy).set("USQTYS", h.usSell);
    return r.record();
}

std::string Exchange::Impl::moneyRecord(const View& v, const Money& m) const {
    Row r(*v.kind->def);
    r.set("FIRMID", m.firm).set("CURRCODE", m.currency).set("DESCRIPTION", m.description).set("BANKACCID", m.account);
    r.set("OPENBAL", amount(m.open)).set("CURRENTPOS", amount(m.current));
    // PLANNEDPOS adds planned sales and subtracts planned buys. NETTO is the change since the
    // opening balance. For example, open 1000, current 1200, buys 300 and sells 50 give PLANNEDPOS
    // 950 and NETTO 200.
    r.set("PLANNEDPOS", amount(m.current - m.orderBuy + m.orderSell)).set("ORDERBUY", amount(m.orderBuy));
    r.set("ORDERSELL", amount(m.orderSell)).set("NETTO", amount(m.current - m.open));
    return r.record();
}

bool Exchange::Impl::quoteVisible(const View& v, const Quote& q) const {
    const ViewParams& p = v.params;
    switch (v.kind->kind) {
    // QUOTES shows all of the firm's own quotes, whatever their status.
    case Kind::Quotes: return q.firm == v.scopeId && (p.security.empty() || p.security == q.security);
    // QUOTEBOOK shows only open non-repo quotes of its board and security.
    case Kind::Quotebook: return !q.repo && q.status == 'O' && q.board == p.board && q.security == p.security;
    case Kind::RepoQuotebook:
        // REPO_QUOTEBOOK shows open repo quotes of its board within the bounds. A negative bound
        // is ignored.
        return q.repo && q.status == 'O' && q.board == p.board && (p.termFrom < 0 || q.repoTerm >= p.termFrom) &&
               (p.termTo < 0 || q.repoTerm <= p.termTo) && (p.rateFrom < 0 || q.repoRate >= p.rateFrom) &&
               (p.rateTo < 0 || q.repoRate <= p.rateTo);
    default: return false;
    }
}

std::string Exchange::Impl::quoteRecord(const View& v, const Quote& q) const {
    const SecState& s = secs[secIndex.at(q.board + "|" + q.security)];
    Row r(*v.kind->def);
    // For repo quotes, the first-leg value, the interest and the second-leg price use the same
    // rate formula as REPO2PARAMS. Non-repo quotes get 0, which only the default branch writes.
    int64_t repoValue = q.repo ? valueCents(s, q.price, q.quantity) : 0;
    int64_t interest = q.repo ? mulDiv(repoValue, q.repoRate * q.repoTerm, 1000000LL * 365) : 0;
    int64_t price2 = q.repo ? q.price + mulDiv(q.price, q.repoRate * q.repoTerm, 1000000LL * 365) : 0;
    switch (v.kind->kind) {
    case Kind::Quotes:
        r.set("QUOTENO", q.no).set("QUOTETIME", formatTimeOfDay(q.time)).set("STATUS", side(q.status));
        r.set("SECCODE", q.security).set("SECBOARD", q.board).set("SETTLECODE", q.settleCode).set("PERIOD", "N");
        r.set("BUYSELL", side(q.side)).set("PRICE", q.price).set("CURRENCYID", s.info->currency);
        r.set("QUANTITY", q.quantity)
            .set("REPORATE", valueIf(q.repo, q.repoRate))
            .set("PRICE2", valueIf(q.repo, price2));
        r.set("REPOVALUE", valueIf(q.repo, amount(repoValue))).set("REPOTERM", valueIf(q.repo, q.repoTerm));
        r.set("REPO2VALUE", valueIf(q.repo, amount(repoValue + interest))).set("USERID", q.user);
        r.set("FIRMID", q.firm).set("WITHDRAWFLAG", side(q.withdrawFlag));
        break;
    case Kind::Quotebook:
        r.set("SECBOARD", q.board).set("SECCODE", q.security).set("BUYSELL", side(q.side)).set("QUOTENO", q.no);
        r.set("FIRMID", q.firm).set("SETTLECODE", q.settleCode).set("QUANTITY", q.quantity).set("PRICE", q.price);
        break;
    default:
        r.set("SECBOARD", q.board).set("QUOTENO", q.no).set("BUYSELL", side(q.side)).set("SECCODE", q.security);
        r.set("SETTLECODE", q.settleCode).set("FIRMID", q.firm).set("QUANTITY", q.quantity).set("PRICE", q.price);
        r.set("PRICE2", price2)
            .set("REPORATE", q.repoRate)
            .set("REPOTERM", q.repoTerm)
            .set("REPOVALUE", amount(repoValue));
    }
    return r.record();
}

bool Exchange::Impl::negdealVisible(const View& v, const Negdeal& d) const {
    const ViewParams& p = v.params;
    // The NEGDEALS variants split by direction: SENDED keeps deals the firm made, and RECEIVED
    // keeps deals addressed to it.
    if (v.kind->kind == Kind::Negdeals) return p.kind == "SENDED" ? d.firm == v.scopeId : d.cpFirm == v.scopeId;
    // The book keeps open deals of its board and security that are addressed to the literal shown
    // here, to the viewing firm, or were made by it. The optional firm and settle code filters are
    // also applied.
    return d.status == 'O' && d.board == p.board && d.security == p.security &&
           (d.cpFirm == "*Всем" || d.cpFirm == v.scopeId || d.firm == v.scopeId) &&
           (p.firm.empty() || p.firm == d.firm) && (p.settleCode.empty() || p.settleCode == d.settleCode);
}

std::string Exchange::Impl::negdealRecord(const View& v, const Negdeal& d) const {
    const SecState& s = secs[secIndex.at(d.board + "|" + d.security)];
    Row r(*v.kind->def);
    if (v.kind->kind == Kind::Negdealbook) {
        r.set("SECBOARD", d.board).set("SECCODE", d.security).set("BUYSELL", side(d.side)).set("ORDERNO", d.no);
        r.set("FIRMID", d.firm).set("YIELD", yieldText(s, d.price)).set("SETTLECODE", d.settleCode);
        r.set("QUANTITY", d.quantity).set("PRICE", d.price);
        return r.record();
    }
    // RECEIVED rows leave the sender's account, client code, broker reference and user empty,
    // which Row turns into NULL.
    bool sent = v.params.kind == "SENDED";
    r.set("DEALNO", d.no).set("DEALTIME", formatTimeOfDay(d.time)).set("STATUS", side(d.status));
    r.set("CPFIRMID", sent ? d.cpFirm : d.firm).set("SECCODE", d.security).set("SECBOARD", d.board);
    r.set("SETTLECODE", d.settleCode).set("PERIOD", "N").set("BUYSELL", side(d.side)).set("PRICE", d.price);
    r.set("CURRENCYID", s.info->currency).set("YIELD", yieldText(s, d.price)).set("QUANTITY", d.quantity);
    r.set("VALUE", amount(d.valueCents)).set("ACCRUEDINT", amount(d.accruedCents));
    r.set("ACCOUNT", sent ? d.account : std::string()).set("CLIENTCODE", sent ? d.clientCode : std::string());
    r.set("BROKERREF", sent ? d.brokerRef : std::string()).set("WITHDRAWTIME", tstr(d.withdrawTime));
    // The simulated deals are no repo: the repo terms and discounts stay NULL.
    r.set("MATCHREF", d.matchRef).set("USERID", sent ? d.user : std::string());
    r.set("EXPIRY", sc.tradeDate.text()).set("ENTRYTYPE", " ").set("FIRMID", d.firm);
    return r.record();
}

bool Exchange::Impl::messageVisible(const View& v, const Message& m) const {
    // BCMESSAGES views are user-scoped, so scopeId is a user id. A view whose user is unknown sees
    // nothing.
    const ScUser* u = sc.user(v.scopeId);
    if (!u) return false;
    if (m.from == u->id || m.toUser == u->id) return true;
    // A message to one user is hidden from everyone but that user and the sender. Otherwise it
    // reaches everyone when no firm is named, or the named firm.
    if (!m.toUser.empty()) return false;
    return m.toFirm.empty() || m.toFirm == u->firm;
}

std::string Exchange::Impl::userRecord(const View& v, const ScUser& u) const {
    Row r(*v.kind->def);
    auto live = loggedOn.find(u.id);
    // A user counts as logged on while the counter is above 0. The address is shown only then, and
    // is empty (NULL) otherwise.
    bool on = live != loggedOn.end() && live->second > 0;
    auto addr = lastAddress.find(u.id);
    r.set("USERID", u.id).set("USERNAME", u.name).set("FIRMID", u.firm).set("STATUS", u.status);
    r.set("LOGGEDON", on ? "1" : "0").set("IPCLIENT", on && addr != lastAddress.end() ? addr->second : std::string());
    return r.record();
}

std::string Exchange::Impl::usTradeRecord(const TableDef& t, const ScUsTrade& u, char sd) const {
    const std::string& own = sd == 'B' ? u.buyer : u.seller;
    const SecState& s = secs[secIndex.at(u.board + "|" + u.security)];
    int64_t value = valueCents(s, u.price, u.quantity);
    Row r(t);
    r.set("TRADENO", u.tradeNo).set("STATUS", u.status).set("TYPE", u.kind);
    r.set("CPFIRMID", sd == 'B' ? u.seller : u.buyer).set("TRADEDATE", u.tradeDate.text());
    r.set("SETTLEDATE", u.settleDate.text()).set("SECBOARD", u.board);
    r.set("SECCODE", u.security).set("BUYSELL", side(sd)).set("AMOUNT", amount(value));
    // BALANCE is 0 for status "M" and the full value for every other status.
    r.set("BALANCE", amount(u.status == "M" ? 0 : value));
    int64_t reportNo = 0, cpReportNo = 0;
    for (const auto& rp : sc.reports)
        if (rp.tradeNo == u.tradeNo && rp.status != "W") (rp.from == own ? reportNo : cpReportNo) = rp.reportNo;
    r.set("REPORTNO", valueIf(reportNo, reportNo)).set("CPREPORTNO", valueIf(cpReportNo, cpReportNo));
    r.set("PRICE", u.price);
    r.set("CURRENCYID", s.info->currency).set("QUANTITY", u.quantity).set("VALUE", amount(value));
    r.set("ACCRUEDINT", amount(accruedCents(s, u.quantity)));
    r.set("TRDACCID", sd == 'B' ? u.buyerAccount : u.sellerAccount);
    r.set("CPTRDACCID", sd == 'B' ? u.sellerAccount : u.buyerAccount);
    // No repo and no order behind it: REPOTRADENO, PRICE2, the REPO fields and ORDERNO stay NULL.
    r.set("BROKERREF", sd == 'B' ? u.buyerRef : u.sellerRef).set("PRICE1", u.price);
    r.set("CLIENTCODE", sd == 'B' ? u.buyerClient : u.sellerClient).set("SETTLECODE", u.settleCode);
    r.set("SETTLETIME", "18:30:00");
    return r.record();
}

// ---- publishing changes ----

void Exchange::Impl::publishOrder(const Order& o) {
    // An order change reaches the firm's ORDERS views and any ONEORDER view of that number, both
    // keyed by the order number.
    auto it = topics.find("ORDERS|" + o.firm);
    if (it != topics.end())
        for (View* v : it->second)
            countChanged(v->data.upsert(std::to_string(o.no), orderRecord(*v->kind->def, o), versions));
    it = topics.find("ONEORDER|" + std::to_string(o.no));
    if (it != topics.end())
        for (View* v : it->second)
            countChanged(v->data.upsert(std::to_string(o.no), orderRecord(*v->kind->def, o), versions));
}

std::string Exchange::Impl::allTradeRecord(const TableDef& td, const Trade& t) const {
    const SecState& s = secs[t.sec];
    Row r(td);
    r.set("TRADENO", t.no).set("TRADETIME", formatTimeOfDay(t.time)).set("PERIOD", side(t.period));
    r.set("SECBOARD", s.board->id).set("SECCODE", s.info->code).set("BUYSELL", side(t.aggressor));
    r.set("PRICE", t.price).set("CURRENCYID", s.info->currency).set("YIELD", yieldText(s, t.price));
    r.set("QUANTITY", t.quantity).set("VALUE", amount(t.valueCents)).set("ACCRUEDINT", amount(t.accruedCents));
    // Trades of the order books are no repo: the repo fields have no value.
    r.set("SETTLECODE", s.board->settleCode).set("STATUS", "N");
    return r.record();
}

std::string Exchange::Impl::tradeRecord(const TableDef& td, const Trade& t, char sd) const {
    const SecState& s = secs[t.sec];
    const Order& o = orders[sd == 'B' ? t.buyOrder : t.sellOrder];
    Row r(td);
    r.set("TRADENO", t.no).set("TRADETIME", formatTimeOfDay(t.time)).set("ORDERNO", o.no);
    r.set("SECBOARD", s.board->id).set("SECCODE", s.info->code).set("BUYSELL", side(sd)).set("PRICE", t.price);
    r.set("QUANTITY", t.quantity).set("ACCOUNT", o.account).set("VALUE", amount(t.valueCents));
    r.set("CURRENCYID", s.info->currency).set("SETTLECODE", o.settleCode).set("PERIOD", side(t.period));
    r.set("YIELD", yieldText(s, t.price)).set("ACCRUEDINT", amount(t.accruedCents)).set("CLIENTCODE", o.clientCode);
    r.set("BROKERREF", o.brokerRef).set("USERID", o.user).set("CPFIRMID", "CCPSC");
    r.set("SETTLEDATE", settleDate(o.settleCode).text());  // no repo: PRICE2, ACCRUED2 and the REPO fields stay NULL
    return r.record();
}

std::string Exchange::Impl::indexRecord(const TableDef& td, const IndexState& i) const {
    Row r(td);
    r.set("INDEXCODE", i.info->code).set("SHORTNAME", i.info->shortName).set("NAME", i.info->name);
    r.set("LATNAME", i.info->latName).set("DECIMALS", i.info->decimals).set("OPENVALUE", i.open);
    r.set("LASTVALUE", i.info->prevValue).set("CURRENTVALUE", i.current).set("TIME", formatTimeOfDay(i.time));
    return r.record();
}

void Exchange::Impl::publishTrade(const Trade& t) {
    // The public ALL_TRADES views have the empty scope, so their topic ends in "|".
    if (auto it = topics.find("ALL_TRADES|"); it != topics.end())
        for (View* v : it->second)
            countChanged(v->data.upsert(std::to_string(t.no), allTradeRecord(*v->kind->def, t), versions));
    for (char sd : {'B', 'S'}) {
        const Order& o = orders[sd == 'B' ? t.buyOrder : t.sellOrder];
        auto it = topics.find("TRADES|" + o.firm);
        if (it == topics.end()) continue;
        // Only plain TRADES views get trades, because WITHDRAW views list withdrawals. Each side
        // goes to its own firm's views under key trade|side.
        for (View* v : it->second)
            if (v->params.kind.empty())
                countChanged(
                    v->data.upsert(std::to_string(t.no) + "|" + sd, tradeRecord(*v->kind->def, t, sd), versions));
    }
}

void Exchange::Impl::publishSecurity(const SecState& s) {
    auto it = topics.find("SECURITIES|");
    if (it == topics.end()) return;
    // Only the plain SECURITIES views are updated here, because their key s.key matches fill.
    // DESCRIPTIONS views are keyed by code and are not touched.
    for (View* v : it->second)
        if (v->params.kind.empty()) countChanged(v->data.upsert(s.key, securityRecord(s, v->subset), versions));
}

void Exchange::Impl::publishBook(const SecState& s) {
    auto it = topics.find("EXT_ORDERBOOK|" + s.key);
    if (it == topics.end()) return;
    for (View* v : it->second) {
        // The book is rebuilt for each view, because depth and MYORDERS depend on the view.
        bool changed = v->data.replaceAll(bookRows(*v, s), versions);
        countChanged(changed, v->data.size());
    }
}

void Exchange::Impl::publishHolding(const std::string& account, const std::string& security) {
    // A holding that is not found publishes nothing.
    auto h = holdings.find(account + "|" + security);
    if (h == holdings.end()) return;
    if (auto it = topics.find("FIRM_HOLDING_TOTAL|" + h->second.firm); it != topics.end())
        for (View* v : it->second) {
            const ViewParams& p = v->params;
            // The firm total is recomputed only in views whose account and security filters admit
            // this holding.
            if ((p.account.empty() || p.account == account) && (p.security.empty() || p.security == security))
                countChanged(v->data.upsert(security, holdingTotalRecord(*v, h->second.firm, security), versions));
        }
    // ACCOUNT_BALANCE views are found by account, matching their topic in viewFor.
    if (auto it = topics.find("ACCOUNT_BALANCE|" + account); it != topics.end())
        for (View* v : it->second)
            if (v->params.security.empty() || v->params.security == security)
                countChanged(v->data.upsert(account + "|" + security, balanceRecord(*v, h->second), versions));
}

void Exchange::Impl::publishMoney(const std::string& account) {
    auto m = money.find(account);
    if (m == money.end()) return;
    if (auto it = topics.find("POSITIONS|" + m->second.firm); it != topics.end())
        for (View* v : it->second)
            if (v->params.account.empty() || v->params.account == account)
                countChanged(v->data.upsert(account + "|" + m->second.currency, moneyRecord(*v, m->second), versions));
}

void Exchange::Impl::publishQuote(const Quote& q) {
    std::string key = std::to_string(q.no);
    auto apply = [&](const std::string& topic) {
        auto it = topics.find(topic);
        if (it == topics.end()) return;
        for (View* v : it->second) {
            // A quote that no longer qualifies, such as one that left the open status in a book,
            // is removed under the same key, so books show only what quoteVisible admits.
            if (quoteVisible(*v, q))
                countChanged(v->data.upsert(key, quoteRecord(*v, q), versions));
            else
                countChanged(v->data.remove(key, versions));
        }
    };
    apply("QUOTES|" + q.firm);
    // A quote also reaches the book of its kind: repo quotes go by board, and the others by board
    // and security.
    apply(q.repo ? "REPO_QUOTEBOOK|" + q.board : "QUOTEBOOK|" + q.board + "|" + q.security);
}

void Exchange::Impl::publishNegdeal(const Negdeal& d) {
    std::string key = std::to_string(d.no);
    auto apply = [&](const std::string& topic) {
        auto it = topics.find(topic);
        if (it == topics.end()) return;
        for (View* v : it->second) {
            if (negdealVisible(*v, d))
                countChanged(v->data.upsert(key, negdealRecord(*v, d), versions));
            else
                countChanged(v->data.remove(key, versions));
        }
    };
    apply("NEGDEALS|" + d.firm);
    // The counterparty's views are visited separately only when it is another firm, so a firm's
    // own views are not updated twice.
    if (d.cpFirm != d.firm) apply("NEGDEALS|" + d.cpFirm);
    apply("NEGDEALBOOK|" + d.board + "|" + d.security);
}

void Exchange::Impl::publishIndex(const IndexState& i) {
    auto it = topics.find("INDEXES|");
    if (it == topics.end()) return;
    for (View* v : it->second) countChanged(v->data.upsert(i.info->code, indexRecord(*v->kind->def, i), versions));
}

void Exchange::Impl::publishMessage(const Message& m) {
    // BCMESSAGES views are per user, so every one of their topics is scanned and messageVisible
    // picks the receivers.
    for (auto& [topic, list] : topics) {
        if (!startsWith(topic, "BCMESSAGES|")) continue;
        for (View* v : list) {
            if (!messageVisible(*v, m)) continue;
            Row r(*v->kind->def);
            r.set("FROMUSER", m.from).set("MSGDATE", sc.tradeDate.text()).set("MSGTIME", formatTimeOfDay(m.time));
            r.set("URGENCY", side(m.urgency)).set("TOUSER", m.toUser).set("TOFIRM", m.toFirm).set("TOEXCHANGE", "N");
            r.set("MSGTEXT", m.text);
            countChanged(v->data.upsert(std::to_string(m.no), r.record(), versions));
        }
    }
}

void Exchange::Impl::publishUsTrade(const ScUsTrade& u) {
    const std::string key = std::to_string(u.tradeNo);
    // A firm on both sides sees its sell, as a whole view does.
    for (char sd : {'B', 'S'}) {
        auto it = topics.find("USTRADES|" + (sd == 'B' ? u.buyer : u.seller));
        if (it == topics.end()) continue;
        for (View* v : it->second) countChanged(v->data.upsert(key, usTradeRecord(*v->kind->def, u, sd), versions));
    }
}

void Exchange::Impl::publishUser(const std::string& user) {
    const ScUser* u = sc.user(user);
    if (!u) return;
    auto it = topics.find("USERS|" + u->firm);
    if (it == topics.end()) return;
    for (View* v : it->second) countChanged(v->data.upsert(u->id, userRecord(*v, *u), versions));
}

void Exchange::Impl::publishEvent(std::size_t event) {
    auto it = topics.find("TRADETIME|");
    if (it == topics.end()) return;
    // The row is rebuilt with the same key as in fill, so the event's new status replaces its old
    // row.
    const ScEvent& e = sc.schedule[event];
    for (View* v : it->second) {
        Row r(*v->kind->def);
        r.set("EVENTNO", static_cast<int64_t>(event + 1)).set("TIME", formatTimeOfDay(e.time)).set("TYPE", e.type);
        r.set("STATUS", side(eventStatus[event])).set("BOARDID", e.board).set("SECCODE", e.security);
        r.set("MARKETID", e.market).set("INSTRID", e.instrument);
        countChanged(v->data.upsert(std::to_string(event + 1), r.record(), versions));
    }
}

// Rebuilds every view on the topic without a reset, or only those whose params.kind equals
// paramsKind. Unchanged rows keep their versions, so holders get only what differs.
void Exchange::Impl::refill(const std::string& topic, const char* paramsKind) {
    auto it = topics.find(topic);
    if (it == topics.end()) return;
    for (View* v : it->second)
        if (!paramsKind || v->params.kind == paramsKind) fill(*v, false);
}

// Publishes everything marked dirty, in a fixed order: orders, books, security statistics,
// holdings, money and indexes. Indexes are recomputed once before any is published.
void Exchange::Impl::flush(Dirty& d) {
    for (std::size_t o : d.orders) publishOrder(orders[o]);
    for (std::size_t s : d.books) publishBook(secs[s]);
    for (std::size_t s : d.stats) publishSecurity(secs[s]);
    for (const auto& h : d.holdings) {
        auto bar = h.find('|');
        // Holding marks are "account|security" and are split at the first '|'.
        publishHolding(h.substr(0, bar), h.substr(bar + 1));
    }
    for (const auto& m : d.money) publishMoney(m);
    if (d.indexes) {
        recomputeIndexes();
        for (const auto& i : indexes) publishIndex(i);
    }
    // The marks are cleared after publishing, so each change is sent once per flush.
    d = Dirty{};
}

}  // namespace ravo::sim
