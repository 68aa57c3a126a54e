/*
 * Reads the JSON scenario that seeds the simulated exchange into a Scenario. The first problem
 * raises a runtime_error of the form "scenario: where: what". parse reads each list in a fixed
 * order and calls index() once the reference data is in, because quotes, negotiated deals and
 * unsettled trades need each security's decimals to scale their prices. check() then validates
 * identifiers and cross-references through the same maps. Lookups return pointers into the
 * vectors, valid while a vector is not reallocated.
 */
#include "scenario.h"

#include "passwords.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace ravo::sim {

using json = nlohmann::json;

namespace {

// [[noreturn]] lets helpers such as str call fail on a path and then omit a return value there.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("scenario: " + where + ": " + what);
}

// A missing key yields the default when one is given and fails otherwise. Only a null default
// makes the key required; "" counts as a default. A present key that is not a string always fails,
// even when a default exists.
std::string str(const json& j, const char* key, const std::string& where, const char* def = nullptr) {
    if (!j.contains(key)) {
        if (def) return def;
        fail(where, std::string("missing ") + key);
    }
    if (!j[key].is_string()) fail(where, std::string(key) + " must be a text");
    return j[key].get<std::string>();
}

// is_number_integer accepts JSON whole numbers but not 3.0, which nlohmann parses as a
// floating-point value.
int64_t integer(const json& j, const char* key, const std::string& where, std::optional<int64_t> def = std::nullopt) {
    if (!j.contains(key)) {
        if (def) return *def;
        fail(where, std::string("missing ") + key);
    }
    if (!j[key].is_number_integer()) fail(where, std::string(key) + " must be a whole number");
    return j[key].get<int64_t>();
}

// Amounts are written as JSON strings rather than numbers and converted by parseScaled at the
// given decimals. A default, when used, passes through the same conversion.
int64_t scaled(const json& j, const char* key, int decimals, const std::string& where, const char* def = nullptr) {
    std::string t = str(j, key, where, def);
    auto v = parseScaled(t, decimals);
    if (!v)
        fail(where, std::string(key) + " \"" + t + "\" is not a number with at most " + std::to_string(decimals) +
                        " decimals");
    return *v;
}

// Times are always required here and must read as hh:nn:ss.
int timeOf(const json& j, const char* key, const std::string& where) {
    std::string t = str(j, key, where);
    auto v = parseTimeOfDay(t);
    if (!v) fail(where, std::string(key) + " \"" + t + "\" is not hh:nn:ss");
    return *v;
}

// An absent key means no date. A present key must hold yyyy-mm-dd text.
std::optional<Date> optDate(const json& j, const char* key, const std::string& where) {
    if (!j.contains(key)) return std::nullopt;
    std::string t = str(j, key, where);
    auto d = Date::parse(t);
    if (!d) fail(where, std::string(key) + " \"" + t + "\" is not yyyy-mm-dd");
    return d;
}

// A missing list reads as one shared empty array, so every section is optional. A present value
// that is not a list fails, with the key itself as the location.
const json& arr(const json& root, const char* key) {
    static const json empty = json::array();
    if (!root.contains(key)) return empty;
    if (!root[key].is_array()) fail(key, "must be a list");
    return root[key];
}

// Refuses control characters, DEL and '|'. The length is counted in bytes, so a multibyte
// character uses up more than one of maxLen.
void checkId(const std::string& id, std::size_t maxLen, const std::string& where) {
    if (id.empty() || id.size() > maxLen)
        fail(where, "identifier \"" + id + "\" must have 1 to " + std::to_string(maxLen) + " characters");
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7f || c == '|') fail(where, "identifier \"" + id + "\" holds a forbidden character");
}

// Type strings are written as 0 and 1 characters. Firms need exactly 16, users 1 to 63.
void checkBits(const std::string& bits, std::size_t minLen, std::size_t maxLen, const std::string& where) {
    if (bits.size() < minLen || bits.size() > maxLen || bits.find_first_not_of("01") != std::string::npos)
        fail(where, "type \"" + bits + "\" must be " + std::to_string(minLen) + " to " + std::to_string(maxLen) +
                        " characters of 0 and 1");
}

}  // namespace

// A linear search; the methods list holds at most 32 values only because parse refuses anything
// outside 0 to 31.
bool ScBoard::has(int method) const { return std::find(methods.begin(), methods.end(), method) != methods.end(); }

// Returns 32 characters where position m is '1' when method m is listed. For example, methods {0,
// 3} give "1001" followed by 28 zeros. Duplicates are harmless, and values out of range are
// skipped.
std::string ScBoard::methodsText() const {
    std::string t(32, '0');
    for (int m : methods)
        if (m >= 0 && m < 32) t[static_cast<std::size_t>(m)] = '1';
    return t;
}

Scenario Scenario::parse(std::string_view text) {
    json root;
    try {
        // Syntax errors get the scenario prefix here. nlohmann errors raised inside the next try
        // block are rewrapped the same way.
        root = json::parse(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("scenario: ") + e.what());
    }
    if (!root.is_object()) fail("root", "must be an object");
    Scenario s;
    try {
        // The exchange block is optional, and each of its three texts has a default.
        const json& ex = root.value("exchange", json::object());
        s.exchangeId = str(ex, "id", "exchange", "EXCH");
        s.exchangeName = str(ex, "name", "exchange", "Exchange");
        s.exchangeLatName = str(ex, "latName", "exchange", "Exchange");
        // "today", or an absent tradeDate, takes Date::today() at the moment of parsing.
        // Everything later that is counted in business days hangs off this date.
        std::string td = str(root, "tradeDate", "tradeDate", "today");
        if (td == "today") {
            s.tradeDate = Date::today();
        } else if (auto d = Date::parse(td)) {
            s.tradeDate = *d;
        } else {
            fail("tradeDate", "\"" + td + "\" is neither today nor yyyy-mm-dd");
        }
        // clockStart is read only when present; otherwise s.clockStart keeps its default.
        if (root.contains("clockStart")) s.clockStart = timeOf(root, "clockStart", "clockStart");
        s.minTerminalVersion = str(root, "minTerminalVersion", "minTerminalVersion", "1.0.0.0");

        for (const auto& m : arr(root, "markets")) {
            // w names the entry in error messages, e.g. "markets.FX". The id is read once for that
            // label and again as the value.
            std::string w = "markets." + str(m, "id", "markets");
            s.markets.push_back({str(m, "id", w), str(m, "name", w), str(m, "latName", w), str(m, "status", w, "A"),
                                 str(m, "description", w, "")});
        }
        for (const auto& b : arr(root, "boards")) {
            std::string w = "boards." + str(b, "id", "boards");
            ScBoard bd{str(b, "id", w),
                       str(b, "name", w),
                       str(b, "latName", w),
                       str(b, "market", w),
                       str(b, "status", w, "A"),
                       str(b, "description", w, ""),
                       str(b, "settleCode", w, "T0"),
                       {}};
            // methods is required for every board, and each element must be a whole number from 0
            // to 31.
            if (!b.contains("methods") || !b["methods"].is_array()) fail(w, "missing methods");
            for (const auto& m : b["methods"]) {
                if (!m.is_number_integer() || m.get<int>() < 0 || m.get<int>() > 31)
                    fail(w, "order methods are numbers 0 to 31");
                bd.methods.push_back(m.get<int>());
            }
            s.boards.push_back(std::move(bd));
        }
        for (const auto& i : arr(root, "instruments")) {
            std::string w = "instruments." + str(i, "id", "instruments");
            s.instruments.push_back({str(i, "id", w), str(i, "name", w), str(i, "latName", w, ""), str(i, "type", w),
                                     str(i, "quoteBasis", w, "P"), str(i, "status", w, "A")});
        }
        for (const auto& c : arr(root, "currencies")) {
            std::string w = "currencies." + str(c, "code", "currencies");
            s.currencies.push_back({str(c, "code", w), str(c, "name", w), str(c, "latName", w, ""),
                                    scaled(c, "crossRate", 4, w), static_cast<int>(integer(c, "quantity", w, 1))});
        }
        for (const auto& c : arr(root, "settleCodes")) {
            std::string w = "settleCodes." + str(c, "code", "settleCodes");
            s.settleCodes.push_back({str(c, "code", w), str(c, "name", w), static_cast<int>(integer(c, "days", w, 0)),
                                     static_cast<int>(integer(c, "repoTerm", w, 0))});
        }
        for (const auto& j : arr(root, "securities")) {
            std::string w = "securities." + str(j, "code", "securities");
            ScSecurity sc;
            sc.code = str(j, "code", w);
            sc.name = str(j, "name", w);
            // Short and Latin names default to the security code.
            sc.shortName = str(j, "shortName", w, sc.code.c_str());
            sc.latName = str(j, "latName", w, sc.code.c_str());
            sc.isin = str(j, "isin", w, "");
            sc.type = str(j, "type", w);
            sc.instrument = str(j, "instrument", w);
            sc.faceUnit = str(j, "faceUnit", w, "UAH");
            sc.currency = str(j, "currency", w, "UAH");
            sc.quoteBasis = str(j, "quoteBasis", w, "P");
            sc.regNumber = str(j, "regNumber", w, "");
            if (!j.contains("boards") || !j["boards"].is_array()) fail(w, "missing boards");
            // Board references must be strings; get throws a json exception otherwise, and that
            // exception is rewrapped with the scenario prefix.
            for (const auto& b : j["boards"]) sc.boards.push_back(b.get<std::string>());
            // decimals must be read before any price field, because minStep, faceValue, prevPrice
            // and buybackPrice are scaled by it. couponValue always uses 2 decimals.
            sc.decimals = static_cast<int>(integer(j, "decimals", w));
            if (sc.decimals < 0 || sc.decimals > 6) fail(w, "decimals must be 0 to 6");
            sc.lotSize = static_cast<int>(integer(j, "lotSize", w, 1));
            sc.minStep = scaled(j, "minStep", sc.decimals, w);
            sc.faceValue = scaled(j, "faceValue", sc.decimals, w, "0");
            sc.prevPrice = scaled(j, "prevPrice", sc.decimals, w);
            sc.issueSize = integer(j, "issueSize", w, 0);
            sc.buybackPrice = scaled(j, "buybackPrice", sc.decimals, w, "0");
            sc.couponCents = scaled(j, "couponValue", 2, w, "0");
            sc.couponPeriod = static_cast<int>(integer(j, "couponPeriod", w, 0));
            sc.maturity = optDate(j, "maturity", w);
            sc.nextCoupon = optDate(j, "nextCoupon", w);
            sc.buybackDate = optDate(j, "buybackDate", w);
            // These checks compare the scaled integers. With a step of 5 and a previous price of
            // 1003, the remainder 3 fails the multiple check.
            if (sc.lotSize < 1 || sc.minStep < 1 || sc.prevPrice < 1)
                fail(w, "lot size, price step and previous price must be positive");
            if (sc.prevPrice % sc.minStep != 0) fail(w, "the previous price is not a multiple of the price step");
            s.securities.push_back(std::move(sc));
        }
        for (const auto& e : arr(root, "schedule")) {
            std::string w = "schedule." + str(e, "type", "schedule");
            // An event's board, security, market and instrument are all optional and default to
            // empty.
            s.schedule.push_back({timeOf(e, "time", w), str(e, "type", w), str(e, "board", w, ""),
                                  str(e, "security", w, ""), str(e, "market", w, ""), str(e, "instrument", w, "")});
        }
        // stable_sort orders events by time, and events with the same time keep their order in the
        // file.
        std::stable_sort(s.schedule.begin(), s.schedule.end(),
                         [](const ScEvent& a, const ScEvent& b) { return a.time < b.time; });
        for (const auto& e : arr(root, "eventTypes"))
            s.eventTypes.push_back({str(e, "type", "eventTypes"), str(e, "description", "eventTypes")});
        for (const auto& f : arr(root, "firms")) {
            std::string w = "firms." + str(f, "id", "firms");
            s.firms.push_back({str(f, "id", w), str(f, "name", w), str(f, "latName", w, ""), str(f, "type", w),
                               str(f, "edrpou", w, ""), str(f, "phone", w, "")});
        }
        for (const auto& u : arr(root, "users")) {
            std::string w = "users." + str(u, "id", "users");
            // The last member starts empty and is filled below only when publicKey is given.
            s.users.push_back({str(u, "id", w), str(u, "name", w), str(u, "firm", w), str(u, "type", w),
                               str(u, "password", w, ""), str(u, "status", w, "A"), ""});
            // An optional key must decode from base64 to exactly 32 bytes. The raw bytes are
            // stored, not the text.
            std::string key = str(u, "publicKey", w, "");
            if (!key.empty()) {
                auto raw = decodeBase64(key);
                if (!raw || raw->size() != 32) fail(w, "publicKey must be the base64 of a raw 32-byte Ed25519 key");
                s.users.back().publicKey = *raw;
            }
        }
        for (const auto& b : arr(root, "bankAccounts")) {
            std::string w = "bankAccounts." + str(b, "id", "bankAccounts");
            s.bankAccounts.push_back({str(b, "id", w), str(b, "firm", w), str(b, "currency", w),
                                      str(b, "description", w, ""), scaled(b, "openBalance", 2, w, "0")});
        }
        for (const auto& a : arr(root, "accounts")) {
            std::string w = "accounts." + str(a, "id", "accounts");
            ScAccount ac{str(a, "id", w),
                         str(a, "firm", w),
                         str(a, "description", w, ""),
                         str(a, "type", w, "M"),
                         str(a, "bankAccount", w),
                         str(a, "depoAccount", w, ""),
                         str(a, "clientCode", w, ""),
                         {}};
            if (a.contains("holdings")) {
                if (!a["holdings"].is_object()) fail(w, "holdings must be an object");
                // holdings maps a security code to a whole quantity. Whether each code exists is
                // checked later by check().
                for (const auto& [sec, qty] : a["holdings"].items()) {
                    if (!qty.is_number_integer()) fail(w, "holding of " + sec + " must be a whole number");
                    ac.holdings[sec] = qty.get<int64_t>();
                }
            }
            s.accounts.push_back(std::move(ac));
        }
        for (const auto& c : arr(root, "clientCodes")) {
            std::string w = "clientCodes." + str(c, "code", "clientCodes");
            ScClientCode cc{str(c, "code", w), str(c, "firm", w), str(c, "type", w, "P"), str(c, "details", w, ""), {}};
            // The accounts list is optional; a non-string element makes get throw, and that error
            // is rewrapped.
            for (const auto& a : c.value("accounts", json::array())) cc.accounts.push_back(a.get<std::string>());
            s.clientCodes.push_back(std::move(cc));
        }
        for (const auto& b : arr(root, "bridgeClients"))
            s.bridgeClients.push_back({str(b, "code", "bridgeClients"), str(b, "name", "bridgeClients", "")});
        for (const auto& i : arr(root, "indexes")) {
            std::string w = "indexes." + str(i, "code", "indexes");
            ScIndex ix{str(i, "code", w),
                       str(i, "shortName", w),
                       str(i, "name", w),
                       str(i, "latName", w, ""),
                       static_cast<int>(integer(i, "decimals", w, 2)),
                       0,
                       {}};
            // prevValue is scaled by the index's own decimals, which default to 2 and are read
            // first.
            ix.prevValue = scaled(i, "prevValue", ix.decimals, w);
            for (const auto& m : i.value("members", json::array())) ix.members.push_back(m.get<std::string>());
            s.indexes.push_back(std::move(ix));
        }
        for (const auto& m : arr(root, "messages")) {
            std::string w = "messages";
            s.messages.push_back({timeOf(m, "time", w), str(m, "from", w), str(m, "urgency", w, "N"),
                                  str(m, "toUser", w, ""), str(m, "toFirm", w, ""), str(m, "text", w)});
        }
        const json& act = root.value("activity", json::object());
        // The activity block is optional. Firms carry a weight that defaults to 1, and messages
        // are plain strings.
        for (const auto& f : arr(act, "firms"))
            s.activityFirms.emplace_back(str(f, "firm", "activity"),
                                         static_cast<int>(integer(f, "weight", "activity", 1)));
        for (const auto& m : arr(act, "messages")) s.activityMessages.push_back(m.get<std::string>());

        // index() must run before the trading lists, because priceOf looks up securities.
        // Duplicate identifiers are reported here, before check() runs.
        s.index();
        // An unknown security fails at once, because its decimals are needed to scale the price.
        auto priceOf = [&](const json& j, const std::string& sec, const char* key, const std::string& w) {
            const ScSecurity* sc = s.security(sec);
            if (!sc) fail(w, "unknown security " + sec);
            return scaled(j, key, sc->decimals, w);
        };
        // Both lists share one reader. repoQuotes additionally require repoRate, at 4 decimals,
        // and repoTerm.
        for (const char* list : {"quotes", "repoQuotes"}) {
            for (const auto& q : arr(root, list)) {
                std::string w = std::string(list) + "." + str(q, "security", list);
                ScQuote sq;
                sq.firm = str(q, "firm", w);
                sq.user = str(q, "user", w);
                sq.time = timeOf(q, "time", w);
                sq.board = str(q, "board", w);
                sq.security = str(q, "security", w);
                sq.side = str(q, "side", w);
                sq.price = priceOf(q, sq.security, "price", w);
                sq.quantity = integer(q, "quantity", w);
                // Quotes default to settlement code T0; negotiated deals and unsettled trades
                // below default to T2.
                sq.settleCode = str(q, "settleCode", w, "T0");
                sq.repo = std::string(list) == "repoQuotes";
                if (sq.repo) {
                    sq.repoRate = scaled(q, "repoRate", 4, w);
                    sq.repoTerm = static_cast<int>(integer(q, "repoTerm", w));
                }
                s.quotes.push_back(std::move(sq));
            }
        }
        for (const auto& n : arr(root, "negdeals")) {
            std::string w = "negdeals." + str(n, "security", "negdeals");
            ScNegdeal d;
            d.firm = str(n, "firm", w);
            d.user = str(n, "user", w);
            d.to = str(n, "to", w);
            d.time = timeOf(n, "time", w);
            d.board = str(n, "board", w);
            d.security = str(n, "security", w);
            d.side = str(n, "side", w);
            d.price = priceOf(n, d.security, "price", w);
            d.quantity = integer(n, "quantity", w);
            d.settleCode = str(n, "settleCode", w, "T2");
            d.account = str(n, "account", w);
            d.matchRef = str(n, "matchRef", w, "");
            d.brokerRef = str(n, "brokerRef", w, "");
            s.negdeals.push_back(std::move(d));
        }
        for (const auto& t : arr(root, "unsettledTrades")) {
            // These entries have no id, so the trade number labels them. Reading it twice gives
            // the error a location.
            std::string w = "unsettledTrades." + std::to_string(integer(t, "tradeNo", "unsettledTrades"));
            ScUsTrade u;
            u.tradeNo = integer(t, "tradeNo", w);
            u.buyer = str(t, "buyer", w);
            u.buyerAccount = str(t, "buyerAccount", w);
            u.seller = str(t, "seller", w);
            u.sellerAccount = str(t, "sellerAccount", w);
            u.kind = str(t, "kind", w, "N");
            u.board = str(t, "board", w);
            u.security = str(t, "security", w);
            u.price = priceOf(t, u.security, "price", w);
            u.quantity = integer(t, "quantity", w);
            u.status = str(t, "status", w, "P");
            u.settleCode = str(t, "settleCode", w, "T2");
            u.buyerRef = str(t, "buyerRef", w, "");
            u.sellerRef = str(t, "sellerRef", w, "");
            u.buyerClient = str(t, "buyerClient", w, "");
            u.sellerClient = str(t, "sellerClient", w, "");
            // Dates are business days relative to the trade date, so the demo stays current.
            auto rel = [&](const char* key) {
                auto n = parseInteger(str(t, key, w));
                if (!n) fail(w, std::string(key) + " must be a number of business days");
                return s.tradeDate.plusBusinessDays(static_cast<int>(*n));
            };
            u.tradeDate = rel("tradeDate");
            u.settleDate = rel("settleDate");
            s.unsettledTrades.push_back(std::move(u));
        }
        for (const auto& r : arr(root, "reports")) {
            std::string w = "reports";
            // The trailing -1 fills the report's last member. It is not read from the file.
            s.reports.push_back({integer(r, "reportNo", w), integer(r, "tradeNo", w), str(r, "from", w),
                                 str(r, "user", w), str(r, "to", w), str(r, "status", w, "O"), timeOf(r, "time", w),
                                 -1});
        }
        for (const auto& r : arr(root, "withdrawals")) {
            std::string w = "withdrawals";
            s.withdrawals.push_back({str(r, "firm", w), str(r, "user", w), str(r, "account", w), str(r, "security", w),
                                     integer(r, "quantity", w), timeOf(r, "time", w), ""});
        }
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("scenario: ") + e.what());
    }
    // check() runs outside the catch, since its errors are already runtime_errors with the
    // scenario prefix.
    s.check();
    return s;
}

// Rebuilds eight maps from identifier to vector position; duplicates fail under the location
// "identifiers". Currencies, indexes, client codes and the trading lists get no map, so check()
// searches those linearly.
void Scenario::index() {
    // The key is computed a second time on a clash, only to build the message.
    auto build = [](auto& map, const auto& vec, auto key) {
        map.clear();
        for (std::size_t i = 0; i < vec.size(); ++i)
            if (!map.emplace(key(vec[i]), i).second) fail("identifiers", "\"" + key(vec[i]) + "\" is defined twice");
    };
    build(boardIx_, boards, [](const ScBoard& b) { return b.id; });
    build(secIx_, securities, [](const ScSecurity& b) { return b.code; });
    build(firmIx_, firms, [](const ScFirm& b) { return b.id; });
    build(userIx_, users, [](const ScUser& b) { return b.id; });
    build(accIx_, accounts, [](const ScAccount& b) { return b.id; });
    build(bankIx_, bankAccounts, [](const ScBankAccount& b) { return b.id; });
    build(settleIx_, settleCodes, [](const ScSettleCode& b) { return b.code; });
    build(marketIx_, markets, [](const ScMarket& b) { return b.id; });
}

// Requires at least one market, one board and one security; every other list may be empty. It
// relies on the maps from index() and stops at the first failure.
void Scenario::check() const {
    if (markets.empty() || boards.empty() || securities.empty()) fail("market", "needs markets, boards and securities");
    for (const auto& m : markets) checkId(m.id, 4, "markets");
    for (const auto& b : boards) {
        checkId(b.id, 4, "boards");
        // Each board must name a defined market and a settlement code listed in settleCodes.
        if (!market(b.market)) fail("boards." + b.id, "unknown market " + b.market);
        if (!settleCode(b.settleCode)) fail("boards." + b.id, "unknown settlement code " + b.settleCode);
    }
    for (const auto& c : settleCodes) checkId(c.code, 12, "settleCodes");
    for (const auto& s : securities) {
        checkId(s.code, 12, "securities");
        for (const auto& b : s.boards)
            if (!board(b)) fail("securities." + s.code, "unknown board " + b);
        // Currencies have no map, so each security's currency is matched by a linear search on
        // code.
        if (std::none_of(currencies.begin(), currencies.end(),
                         [&](const ScCurrency& c) { return c.code == s.currency; }))
            fail("securities." + s.code, "unknown currency " + s.currency);
    }
    for (const auto& f : firms) {
        checkId(f.id, 12, "firms");
        checkBits(f.type, 16, 16, "firms." + f.id);
    }
    for (const auto& u : users) {
        checkId(u.id, 12, "users");
        if (!firm(u.firm)) fail("users." + u.id, "unknown firm " + u.firm);
        checkBits(u.type, 1, 63, "users." + u.id);
        // A stored password must already be in the form isPasswordHash accepts. An empty password
        // passes this check.
        if (!u.password.empty() && !isPasswordHash(u.password))
            fail("users." + u.id, "the password must be a pbkdf2-sha256 hash, never the password itself");
    }
    for (const auto& b : bankAccounts) {
        checkId(b.id, 12, "bankAccounts");
        if (!firm(b.firm)) fail("bankAccounts." + b.id, "unknown firm " + b.firm);
    }
    for (const auto& a : accounts) {
        checkId(a.id, 12, "accounts");
        if (!firm(a.firm)) fail("accounts." + a.id, "unknown firm " + a.firm);
        const ScBankAccount* bank = bankAccount(a.bankAccount);
        // The money account must exist and belong to the same firm as the trading account.
        if (!bank || bank->firm != a.firm) fail("accounts." + a.id, "unknown money account " + a.bankAccount);
        for (const auto& [sec, qty] : a.holdings)
            if (!security(sec)) fail("accounts." + a.id, "unknown security " + sec);
    }
    for (const auto& c : clientCodes) {
        checkId(c.code, 12, "clientCodes");
        for (const auto& a : c.accounts)
            if (!account(a) || account(a)->firm != c.firm) fail("clientCodes." + c.code, "unknown account " + a);
    }
    for (const auto& i : indexes)
        for (const auto& m : i.members)
            if (!security(m)) fail("indexes." + i.code, "unknown security " + m);
    for (const auto& m : messages)
        if (!user(m.from)) fail("messages", "unknown sender " + m.from);
    // Each firm listed under activity needs at least one trading account and at least one user.
    for (const auto& [f, w] : activityFirms) {
        if (!firm(f)) fail("activity", "unknown firm " + f);
        if (std::none_of(accounts.begin(), accounts.end(), [&](const ScAccount& a) { return a.firm == f; }))
            fail("activity", "firm " + f + " has no trading account");
        if (std::none_of(users.begin(), users.end(), [&](const ScUser& u) { return u.firm == f; }))
            fail("activity", "firm " + f + " has no user");
    }
    // An empty user skips the user check; otherwise the user must exist and belong to firm f.
    auto checkTrade = [&](const std::string& w, const std::string& f, const std::string& u, const std::string& b,
                          const std::string& sec) {
        if (!firm(f)) fail(w, "unknown firm " + f);
        if (!u.empty() && (!user(u) || user(u)->firm != f)) fail(w, "unknown user " + u + " of " + f);
        if (!board(b)) fail(w, "unknown board " + b);
        if (!security(sec)) fail(w, "unknown security " + sec);
    };
    for (const auto& q : quotes) checkTrade("quotes", q.firm, q.user, q.board, q.security);
    for (const auto& d : negdeals) {
        checkTrade("negdeals", d.firm, d.user, d.board, d.security);
        if (!firm(d.to)) fail("negdeals", "unknown counterparty " + d.to);
        if (!account(d.account)) fail("negdeals", "unknown account " + d.account);
    }
    for (const auto& t : unsettledTrades) {
        // Both sides of an unsettled trade are checked, without a user.
        checkTrade("unsettledTrades", t.buyer, "", t.board, t.security);
        checkTrade("unsettledTrades", t.seller, "", t.board, t.security);
    }
    for (const auto& r : reports) {
        // A report must name two known firms and the number of a listed unsettled trade.
        if (!firm(r.from) || !firm(r.to)) fail("reports", "unknown firm");
        if (std::none_of(unsettledTrades.begin(), unsettledTrades.end(),
                         [&](const ScUsTrade& t) { return t.tradeNo == r.tradeNo; }))
            fail("reports", "unknown trade " + std::to_string(r.tradeNo));
    }
    for (const auto& w : withdrawals) {
        // Withdrawals are checked against the board "TRAN", so that board must be defined for any
        // withdrawal to pass.
        checkTrade("withdrawals", w.firm, w.user, "TRAN", w.security);
        if (!account(w.account)) fail("withdrawals", "unknown account " + w.account);
    }
}

// Each generated lookup is an exact, case-sensitive find in a map built by index(), returning
// nullptr when the id is absent.
#define RAVO_SIM_FIND(fn, type, map, vec)                    \
    const type* Scenario::fn(std::string_view id) const {    \
        auto it = map.find(std::string(id));                 \
        return it == map.end() ? nullptr : &vec[it->second]; \
    }
RAVO_SIM_FIND(board, ScBoard, boardIx_, boards)
RAVO_SIM_FIND(security, ScSecurity, secIx_, securities)
RAVO_SIM_FIND(firm, ScFirm, firmIx_, firms)
RAVO_SIM_FIND(user, ScUser, userIx_, users)
RAVO_SIM_FIND(account, ScAccount, accIx_, accounts)
RAVO_SIM_FIND(bankAccount, ScBankAccount, bankIx_, bankAccounts)
RAVO_SIM_FIND(settleCode, ScSettleCode, settleIx_, settleCodes)
RAVO_SIM_FIND(market, ScMarket, marketIx_, markets)
#undef RAVO_SIM_FIND

}  // namespace ravo::sim
