// Sessions and the resources of the trading server, answered from the market's views.
#include "exchange_impl.h"

#include "passwords.h"

#include "core/version.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace ravo::sim {

namespace {

// Limit on live sessions across all users. login refuses the next one with LogonsRefused.
constexpr std::size_t kMaxSessions = 2000;

// Seconds of the steady clock, which wall-clock changes do not move. Only differences of it are
// used, as idle times.
int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// a.b.c.d with numbers; empty when malformed.
std::vector<int64_t> versionParts(const std::string& v) {
    std::vector<int64_t> parts;
    std::size_t start = 0;
    while (start <= v.size()) {
        std::size_t dot = v.find('.', start);
        auto n = parseInteger(v.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (!n || *n < 0) return {};
        parts.push_back(*n);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts.size() == 4 ? parts : std::vector<int64_t>{};
}

// With versions, each record is {"r":text,"v":n,"f":bool}, where f carries the record's clear
// flag. Without versions it is only {"r":text}, which is the form read answers with.
void appendRecords(std::string& out, const std::vector<TableRecord>& records, bool withVersions) {
    out += "[";
    bool first = true;
    for (const auto& r : records) {
        if (!first) out += ",";
        first = false;
        out += "{\"r\":";
        appendJsonString(out, r.record);
        if (withVersions) {
            out += ",\"v\":" + std::to_string(r.version);
            out += r.clear ? ",\"f\":true}" : ",\"f\":false}";
        } else {
            out += "}";
        }
    }
    out += "]";
}

}  // namespace

Exchange::Impl::Impl(std::shared_ptr<const Metadata> metadata, const Scenario& scenario, ExchangeOptions options)
    : md(std::move(metadata)), sc(scenario), opt(std::move(options)), rng(opt.seed) {
    // The exchange clock starts at the --clock value when one is given, else at the scenario's
    // start.
    clock.begin(opt.clockStart.value_or(sc.clockStart));
    // The start time names this run of the server, so a terminal never reuses a cache across runs.
    char tag[16];
    // The low 24 bits of a random id, as six hex digits; for example 0x0A1B2C gives "0A1B2C".
    std::snprintf(tag, sizeof tag, "%06X", static_cast<unsigned>(randomSessionId() & 0xffffff));
    startTime = sc.tradeDate.text() + " " + formatTimeOfDay(clock.now()) + " " + tag;
    // An empty option announces this build's own version, which a terminal of this build takes as
    // "no update".
    terminalVersion = opt.terminalVersion.empty() ? std::string(ProgramVersion()) : opt.terminalVersion;
    activity = opt.activity;
    // USTRADES changes draw from their own generator, seeded from the same seed. Their draws
    // therefore do not shift the market generator's sequence, and one seed repeats a run.
    usRng.seed(opt.seed ^ 0x5553545241444553ULL);
    // Kinds must exist before the views below are made, since those views look kinds up with
    // kinds.at, which throws for a missing name.
    defineKinds();
    seed();
    indexUsTrades();
    tick();
    seedBooks();
    recomputeIndexes();
    // The public tables every terminal loads exist from the start.
    for (const char* name : {"MARKETS", "BOARDS", "EXCHANGES", "CURRENCY", "INSTRUMENTS", "TRDTIMETYPES", "SETTLECODES",
                             "TRADETIME", "INDEXES", "FIRMS", "ALL_TRADES"}) {
        // These views are made now with empty parameters and empty scope, then marked eager.
        viewFor(kinds.at(name), ViewParams{}, "").eager = true;
    }
    ViewParams descriptions;
    descriptions.kind = "DESCRIPTIONS";
    // SECURITIES gets two eager views: the plain one, and one whose kind parameter is
    // DESCRIPTIONS. They are separate views because their parameters differ.
    viewFor(kinds.at("SECURITIES"), ViewParams{}, "").eager = true;
    viewFor(kinds.at("SECURITIES"), descriptions, "").eager = true;
}

Session& Exchange::Impl::session(int64_t id) {
    // Sessions are keyed by int32. An id outside 1..INT32_MAX is treated as unknown rather than
    // cast; 4294967297 would otherwise become 1.
    auto it = id > 0 && id <= INT32_MAX ? sessions.find(static_cast<int32_t>(id)) : sessions.end();
    if (it == sessions.end()) throw ProtocolError(err::NoSession, "Session is not found or has expired.");
    Session& s = *it->second;
    int64_t now = steadyNow();
    // A session idle longer than sessionIdle (1800 s by default) is ended on its next request, and
    // that request gets NoSession. This happens even if the background expiry has not yet run.
    if (now - s.lastSeen > opt.sessionIdle.count()) {
        endSession(s);
        throw ProtocolError(err::NoSession, "Session is not found or has expired.");
    }
    // Every successful lookup renews the idle timer.
    s.lastSeen = now;
    return s;
}

void Exchange::Impl::endSession(Session& s) {
    // Each view the session opened loses one opener. A view no longer in the map is skipped.
    for (const auto& key : s.opened) {
        auto v = views.find(key);
        if (v != views.end()) v->second->openers--;
    }
    // Copied because erasing the session below destroys s.
    std::string user = s.user->id;
    // loggedOn counts live sessions per user, and the user's entry is dropped when the count
    // reaches zero.
    if (--loggedOn[user] <= 0) loggedOn.erase(user);
    sessions.erase(s.id);
    publishUser(user);
}

void Exchange::Impl::expireSessions() {
    int64_t cutoff = steadyNow() - opt.sessionIdle.count();
    // Sessions are collected first because endSession erases from the map being iterated, which
    // would invalidate the loop.
    std::vector<Session*> idle;
    for (auto& [id, s] : sessions)
        if (s->lastSeen < cutoff) idle.push_back(s.get());
    for (Session* s : idle) endSession(*s);
}

Exchange::Exchange(std::shared_ptr<const Metadata> metadata, const Scenario& scenario, ExchangeOptions options)
    : impl_(std::make_unique<Impl>(std::move(metadata), scenario, std::move(options))) {}

// The background thread is joined before Impl goes away.
Exchange::~Exchange() { stop(); }

void Exchange::start() {
    std::lock_guard<std::mutex> g(impl_->threadMu);
    // A second start while running does nothing. stopping is reset so that a thread started after
    // a stop keeps running.
    if (impl_->running) return;
    impl_->stopping = false;
    impl_->running = true;
    impl_->thread = std::thread([this] { impl_->run(); });
}

void Exchange::stop() {
    {
        std::lock_guard<std::mutex> g(impl_->threadMu);
        if (!impl_->running) return;
        // The flag is set under threadMu, and the thread is woken and joined with that lock
        // released.
        impl_->stopping = true;
    }
    impl_->threadCv.notify_all();
    impl_->thread.join();
    std::lock_guard<std::mutex> g(impl_->threadMu);
    // running stays true until the join ends, so a start during the join does nothing.
    impl_->running = false;
}

std::string Exchange::login(const std::string& userid, const std::string& password, const std::string& language,
                            const std::string& remoteAddress) {
    Impl& m = *impl_;
    // The id is trimmed and upper-cased, so " trader1 " logs on as TRADER1. Ids longer than 12
    // characters are not looked up at all.
    std::string id = upper(trim(userid));
    const ScUser* user = id.size() <= 12 ? m.sc.user(id) : nullptr;
    // The same answer whether the user is unknown or the password wrong; the hash is checked
    // outside the lock because it is deliberately slow, on a copy because a user may change it.
    std::string stored;
    if (user) {
        std::lock_guard<std::mutex> g(m.mu);
        stored = user->password;
    }
    // Passwords over 64 bytes are refused before the slow hash check runs.
    if (!user || stored.empty() || password.size() > 64 || !verifyPassword(password, stored))
        throw ProtocolError(err::BadLogon, "Invalid user name or password.");
    // Checked only after the password matches, so only someone who knows the password learns that
    // the user is locked.
    if (user->status != "A") throw ProtocolError(err::UserLocked, "User " + user->id + " is locked.");
    std::lock_guard<std::mutex> g(m.mu);
    // The limit counts the sessions of all users together.
    if (m.sessions.size() >= kMaxSessions) throw ProtocolError(err::LogonsRefused, "Too many sessions are open.");
    auto s = std::make_unique<Session>();
    // Random ids are drawn again until one is not in use.
    do {
        s->id = randomSessionId();
    } while (m.sessions.count(s->id));
    s->user = user;
    s->firm = m.sc.firm(user->firm);
    s->language = languageFromName(language);
    // The address is cut to 40 characters, both here and in lastAddress.
    s->address = remoteAddress.substr(0, 40);
    s->lastSeen = steadyNow();
    int32_t sid = s->id;
    m.sessions.emplace(sid, std::move(s));
    m.loggedOn[user->id]++;
    m.lastAddress[user->id] = remoteAddress.substr(0, 40);
    // Runs after both the count and the address are updated.
    m.publishUser(user->id);

    std::string out = "{\"sessionid\":" + std::to_string(sid) + ",\"username\":";
    appendJsonString(out, user->name);
    out += ",\"metaversion\":";
    appendJsonString(out, m.md->version());
    out += ",\"firmid\":";
    appendJsonString(out, user->firm);
    out += ",\"usertype\":";
    appendJsonString(out, user->type);
    out += ",\"firmtype\":";
    appendJsonString(out, m.sc.firm(user->firm)->type);
    out += ",\"tradedate\":";
    appendJsonString(out, m.sc.tradeDate.text());
    out += ",\"version\":";
    appendJsonString(out, m.terminalVersion);
    out += ",\"starttime\":";
    appendJsonString(out, m.startTime);
    out += "}";
    return out;
}

std::string Exchange::logout(int64_t sessionId) {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->endSession(impl_->session(sessionId));
    return "{\"result\":\"1\"}";
}

std::string Exchange::checkVersion(int64_t sessionId, const std::string& version) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Session& s = impl_->session(sessionId);
    auto have = versionParts(version), need = versionParts(impl_->sc.minTerminalVersion);
    if (!have.empty() && have >= need) return "1";
    std::string shown = have.empty() ? std::string("?") : shorten(version, 24);
    const std::string& min = impl_->sc.minTerminalVersion;
    // The refusal is plain text in the session's language; "1" alone means accepted.
    switch (s.language) {
    case Language::Russian:
        return "Версия терминала " + shown + " не поддерживается. Установите версию " + min + " или новее.";
    case Language::Ukrainian:
        return "Версія термінала " + shown + " не підтримується. Встановіть версію " + min + " або новішу.";
    default: return "Terminal version " + shown + " is not supported. Please install version " + min + " or later.";
    }
}

std::string Exchange::metadata(int64_t sessionId) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // The description is rendered in the language chosen at log-on.
    return impl_->md->rendered(impl_->session(sessionId).language);
}

// Needs no session and takes no lock. Key "1" holds the trade date and "2" the exchange time.
std::string Exchange::time() const {
    std::string out = "{\"1\":";
    appendJsonString(out, impl_->sc.tradeDate.text());
    out += ",\"2\":";
    appendJsonString(out, formatTimeOfDay(impl_->clock.now()));
    return out + "}";
}

std::string Exchange::selectBoards(int64_t sessionId, const std::string& boards) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Session& s = impl_->session(sessionId);
    std::vector<std::string> chosen;
    std::size_t start = 0;
    // Codes are comma-separated and trimmed; empty pieces are skipped and repeats kept once. For
    // example, "B1, ,B2,B1" selects B1 and B2 and answers "Boards selected: B1, B2.".
    while (start <= boards.size()) {
        std::size_t comma = boards.find(',', start);
        std::string code = trim(boards.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!code.empty()) {
            const ScBoard* b = impl_->sc.board(code);
            const ScMarket* mk = b ? impl_->sc.market(b->market) : nullptr;
            // Both the board and its market must have status "A". The first failure answers code
            // -1 and leaves s.boards unchanged.
            if (!b || b->status != "A" || !mk || mk->status != "A") {
                return "{\"code\":-1,\"msg\":" + jsonString("Board \"" + shorten(code, 12) + "\" is not available.") +
                       "}";
            }
            if (std::find(chosen.begin(), chosen.end(), code) == chosen.end()) chosen.push_back(code);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Text made only of blanks and commas also answers -1.
    if (chosen.empty()) return "{\"code\":-1,\"msg\":" + jsonString("No board is selected.") + "}";
    s.boards = chosen;
    std::string list;
    for (const auto& c : chosen) list += (list.empty() ? "" : ", ") + c;
    return "{\"code\":0,\"msg\":" + jsonString("Boards selected: " + list + ".") + "}";
}

std::string Exchange::table(int64_t sessionId, const std::string& name, const std::string& params, int64_t version) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    Session& s = m.session(sessionId);
    const TableKind& k = m.kindOf(name);
    ViewParams p = m.parseParams(k, params, &s);
    // Negative versions become 0, and versions above INT32_MAX become INT32_MAX.
    int32_t since = static_cast<int32_t>(std::clamp<int64_t>(version, 0, INT32_MAX));
    std::string out = "{\"name\":";
    appendJsonString(out, name);
    out += ",\"params\":";
    appendJsonString(out, params);
    std::vector<TableRecord> records;
    int32_t current;
    std::vector<std::string> rows;
    // Rows are numbered as versions. With 3 rows, a request at version 0 gets versions 1, 2 and 3,
    // the first flagged clear, and "ver":3; a request at version 3 gets no records.
    if (k.stateless) {
        m.staticRows(k, p, rows);
        current = std::max<int32_t>(1, static_cast<int32_t>(rows.size()));
        if (since < current) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                records.push_back({rows[i], static_cast<int32_t>(i + 1), i == 0});
            // An empty table still answers one clear record, with version -1 and empty text.
            if (rows.empty()) records.push_back({std::string_view(), -1, true});
        }
    } else {
        // The view is chosen by kind, parameters and the session's scope. data.answer then
        // supplies the records newer than since.
        View& v = m.viewFor(k, p, m.scopeOf(k, &s));
        v.data.answer(since, records);
        current = v.data.version();
    }
    out += ",\"ver\":" + std::to_string(current) + ",\"records\":";
    appendRecords(out, records, true);
    return out + "}";
}

std::string Exchange::read(int64_t sessionId, const std::string& name, const std::string& params) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    Session& s = m.session(sessionId);
    const TableKind& k = m.kindOf(name);
    ViewParams p = m.parseParams(k, params, &s);
    std::vector<TableRecord> records;
    std::vector<std::string> rows;
    // Every row is returned without versions; stateless rows carry version 0.
    if (k.stateless) {
        m.staticRows(k, p, rows);
        for (const auto& r : rows) records.push_back({r, 0, false});
    } else {
        m.viewFor(k, p, m.scopeOf(k, &s)).data.all(records);
    }
    std::string out = "{\"records\":";
    appendRecords(out, records, false);
    return out + "}";
}

std::string Exchange::open(int64_t sessionId, const std::string& name, const std::string& params) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    Session& s = m.session(sessionId);
    const TableKind& k = m.kindOf(name);
    ViewParams p = m.parseParams(k, params, &s);
    if (!k.stateless) {
        View& v = m.viewFor(k, p, m.scopeOf(k, &s));
        // Each session counts once per view, so a repeated open changes nothing. Stateless tables
        // are not tracked.
        if (s.opened.insert(v.key).second) v.openers++;
    }
    return "{\"result\":\"1\"}";
}

std::string Exchange::close(int64_t sessionId, const std::string& name, const std::string& params) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    Session& s = m.session(sessionId);
    auto release = [&](const std::string& key) {
        auto v = m.views.find(key);
        if (v != m.views.end()) v->second->openers--;
    };
    // "*", even with blanks around it, closes every table the session opened; params are ignored.
    if (trim(name) == "*") {
        for (const auto& key : s.opened) release(key);
        s.opened.clear();
        return "{\"result\":\"1\"}";
    }
    const TableKind& k = m.kindOf(name);
    ViewParams p = m.parseParams(k, params, &s);
    // The key is built as name|canonical parameters|scope. It must equal the key open stored from
    // v.key, or nothing is released.
    std::string key = k.name + "|" + p.canon() + "|" + m.scopeOf(k, &s);
    // Closing a table that was never opened also answers success.
    if (s.opened.erase(key)) release(key);
    return "{\"result\":\"1\"}";
}

std::string Exchange::refresh(int64_t sessionId, const std::vector<TableKey>& tables) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    Session& s = m.session(sessionId);
    std::string out = "[";
    bool first = true;
    std::vector<std::string> rows;
    for (const auto& t : tables) {
        // A key that names nothing is left out rather than failing the whole poll: the terminal
        // keeps such keys in its list for good.
        try {
            const TableKind& k = m.kindOf(t.name);
            ViewParams p = m.parseParams(k, t.params, &s);
            int32_t current;
            if (k.stateless) {
                m.staticRows(k, p, rows);
                current = std::max<int32_t>(1, static_cast<int32_t>(rows.size()));
            } else {
                current = m.viewFor(k, p, m.scopeOf(k, &s)).data.version();
            }
            // A table is listed only when it is newer than the terminal's copy. TRADES at version
            // 12 is listed for a terminal holding 10, and not for one holding 12.
            if (current > t.version) {
                if (!first) out += ",";
                first = false;
                appendJsonString(out, t.name + "|" + t.params);
            }
        } catch (const ProtocolError&) {
        }
    }
    return out + "]";
}

std::string Exchange::securities(int64_t sessionId) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    // Called only to check the session and renew its idle timer.
    m.session(sessionId);
    View& v = m.viewFor(m.kinds.at("SECURITIES"), ViewParams{}, "");
    std::vector<TableRecord> records;
    v.data.all(records);
    // No line break after the last line: the terminal commits its first load on the last line.
    std::string out = std::to_string(v.data.version());
    for (const auto& r : records) {
        // The first line is the view's version, then one line per row: the row version, character
        // 127, then the record. For example "57\n3\x7f" followed by the record text.
        out += "\n" + std::to_string(r.version) + "\x7f";
        out += r.record;
    }
    return out;
}

std::string Exchange::settlementCurrencies(int64_t sessionId) {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->session(sessionId);
    std::string out;
    // One "CODE=CURRENCY" line per scenario security, separated by line breaks with none at the
    // end. It is taken from the scenario, not from the market's views.
    for (const auto& s : impl_->sc.securities) out += (out.empty() ? "" : "\n") + s.code + "=" + s.currency;
    return out;
}

std::string Exchange::bridgeClients(int64_t sessionId) {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->session(sessionId);
    std::string out;
    // Positional records drop empty pieces, so an empty value travels as null.
    auto val = [](const std::string& s) { return s.empty() ? std::string("null") : s; };
    for (const auto& b : impl_->sc.bridgeClients) out += (out.empty() ? "" : "\n") + val(b.code) + "\x7f" + val(b.name);
    return out;
}

std::string Exchange::sessionUser(int64_t sessionId) const {
    std::lock_guard<std::mutex> g(impl_->mu);
    auto it = sessionId > 0 && sessionId <= INT32_MAX ? impl_->sessions.find(static_cast<int32_t>(sessionId))
                                                      : impl_->sessions.end();
    return it == impl_->sessions.end() ? std::string() : it->second->user->id;
}

void Exchange::dropSessions() {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->sessions.clear();
}

void Exchange::stepActivity(int changes) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // Every change runs under one hold of the lock, so no request sees a step half done.
    for (int i = 0; i < changes; ++i) impl_->generate(true);
}

// Negative rates are clamped to 0.
void Exchange::setActivity(double perSecond) { impl_->activity = std::max(0.0, perSecond); }

void Exchange::advanceClock(int seconds) {
    // The clock moves first; then tick runs under the lock to apply the new time.
    impl_->clock.advance(seconds);
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->tick();
}

int64_t Exchange::enterOrder(const OrderEntry& order) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Dirty d;
    // enter records what it touches in d and returns the order's index in orders; flush then acts
    // on d.
    std::size_t idx = impl_->enter(order, d);
    impl_->flush(d);
    return impl_->orders[idx].no;
}

bool Exchange::withdrawOrder(int64_t orderNo) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // Order numbers start at kFirstOrderNo and index orders consecutively, so kFirstOrderNo + 3 is
    // orders[3]. Numbers below that or past the end answer false without touching the market.
    if (orderNo < kFirstOrderNo || orderNo - kFirstOrderNo >= static_cast<int64_t>(impl_->orders.size())) return false;
    Dirty d;
    bool ok = impl_->withdraw(static_cast<std::size_t>(orderNo - kFirstOrderNo), d);
    impl_->flush(d);
    return ok;
}

ExchangeStats Exchange::stats() const {
    std::lock_guard<std::mutex> g(impl_->mu);
    ExchangeStats s;
    s.changedRows = impl_->changedRows;
    s.actions = impl_->actions;
    s.trades = impl_->trades.size();
    s.usTradeChanges = impl_->usTradeChanges;
    // The version the server last handed out.
    s.version = impl_->versions.last();
    s.views = impl_->views.size();
    s.sessions = impl_->sessions.size();
    return s;
}

// Both are read without the lock.
const std::string& Exchange::startTime() const { return impl_->startTime; }
const std::string& Exchange::metaVersion() const { return impl_->md->version(); }

}  // namespace ravo::sim
