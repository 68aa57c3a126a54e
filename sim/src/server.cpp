// The HTTP front of the simulator: routing under /<server path>/cs/<resource>, defensive reading
// of request bodies, fault injection and the request log.
#include "ravosim/server.h"

#include "market_fill.h"
#include "metadata.h"
#include "passwords.h"
#include "scenario.h"
#include "text.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace ravo::sim {

namespace {

using json = nlohmann::json;

// kJson labels most answers. kText goes on the ver, securities, seccurr and bridge-client answers
// and on the body of an error500 fault.
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
// The most items one "batchcalc" request may carry.
constexpr std::size_t kMaxYieldItems = 500;

// Requests nest no deeper than this; deeper texts are refused before they are parsed.
bool nestedTooDeep(const std::string& body, int limit) {
    // Only brackets outside quoted texts count, and a quote after a backslash does not end the
    // text. With limit 16, seventeen opening brackets in a row make depth 17 and return true
    // before any closing bracket is read.
    int depth = 0;
    bool inString = false, escape = false;
    for (char c : body) {
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

// The cheap depth scan runs first, so a deeply nested body never reaches the parser. Parsing with
// exceptions off turns malformed JSON into a discarded value, which becomes BadRequest, as do
// arrays, numbers and other non-objects.
json parseBody(const std::string& body) {
    if (nestedTooDeep(body, 16)) throw ProtocolError(err::BadRequest, "Request is nested too deeply.");
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw ProtocolError(err::BadRequest, "Request is not a JSON object.");
    return j;
}

// Every reader below goes through this lookup, so a missing member always becomes BadMember with
// its name in the message.
const json& member(const json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end()) throw ProtocolError(err::BadMember, std::string("Member \"") + name + "\" is missing.");
    return *it;
}

// maxLen counts bytes of the UTF-8 text, not characters, and a text of exactly maxLen bytes
// passes. The value is returned as a copy.
std::string text(const json& j, const char* name, std::size_t maxLen = 256) {
    const json& v = member(j, name);
    if (!v.is_string()) throw ProtocolError(err::BadMember, std::string("Member \"") + name + "\" must be a text.");
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > maxLen) throw ProtocolError(err::BadMember, std::string("Member \"") + name + "\" is too long.");
    return s;
}

// Large JSON integers arrive as unsigned. 9223372036854775807 passes, while 9223372036854775808 is
// out of range. Floats such as 1.0 and numbers written as texts are refused as not whole.
int64_t number(const json& j, const char* name) {
    const json& v = member(j, name);
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX))
            throw ProtocolError(err::BadMember, std::string("Member \"") + name + "\" is out of range.");
        return static_cast<int64_t>(u);
    }
    if (!v.is_number_integer())
        throw ProtocolError(err::BadMember, std::string("Member \"") + name + "\" must be a whole number.");
    return v.get<int64_t>();
}

// The time is local wall time with milliseconds taken from the microsecond field: tv_usec 123456
// gives .123. The result is 23 characters, well inside the 40-byte buffer.
std::string stamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    localtime_r(&tv.tv_sec, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

// Only ASCII A to Z change; any other byte, including each byte of a multibyte UTF-8 sequence,
// passes through unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A terminal opens a connection per table it refreshes, all at the same poll. The HTTP library
// listens with a backlog of 5, so the kernel drops connection requests beyond it and each dropped
// one waits a second to be sent again; a real server's backlog is far larger. Listening again on
// the same socket only changes its backlog.
void widenBacklog(int serverPort) {
    // The library does not expose its listening socket, so the process's own descriptors are
    // scanned. Any descriptor that is not a listening socket on serverPort is left alone.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        auto fd = parseInteger(e->d_name);
        // Directory entries that are not integers, such as . and .., are skipped.
        if (!fd || *fd < 0) continue;
        const int s = static_cast<int>(*fd);
        int listening = 0;
        socklen_t len = sizeof listening;
        if (getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
        sockaddr_storage local{};
        socklen_t ll = sizeof local;
        if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
        int port = -1;
        if (local.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
        if (local.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
        // Both IPv4 and IPv6 listeners on the port are widened; other address families keep port
        // -1 and never match.
        if (port == serverPort) ::listen(s, 1024);
    }
    closedir(dir);
}

// Shuts connections to the server's port down: one (by the peer's port) or all (peer port -1).
// The HTTP library does not hand sockets to handlers, so they are found among the process's
// descriptors by both of their ends. Shutting down leaves closing to the library.
void shutdownConnections(int serverPort, int peerPort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    auto port = [](const sockaddr_storage& a) -> int {
        if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
        if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
        return -1;
    };
    while (dirent* e = readdir(dir)) {
        auto fd = parseInteger(e->d_name);
        if (!fd || *fd < 0) continue;
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        int s = static_cast<int>(*fd);
        if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
        // Listening sockets have no peer, so getpeername fails for them and they are skipped; only
        // connected sockets are shut down.
        if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        if (port(local) != serverPort || (peerPort >= 0 && port(peer) != peerPort)) continue;
        shutdown(s, SHUT_RDWR);
        // A single peer port picks out one connection, so the scan stops at the first match.
        if (peerPort >= 0) break;
    }
    closedir(dir);
}

// The connection is picked by the client's remote port alone; the client's address is not
// compared.
void dropConnection(const httplib::Request& req, int serverPort) { shutdownConnections(serverPort, req.remote_port); }

// These are the same names parseFault accepts, so the log shows a fault the way it was configured.
const char* kindName(FaultKind k) {
    switch (k) {
    case FaultKind::Delay: return "delay";
    case FaultKind::Drop: return "drop";
    case FaultKind::Http500: return "error500";
    case FaultKind::Malformed: return "malformed";
    case FaultKind::Halt: return "halt";
    case FaultKind::RefuseLogon: return "refuse-logon";
    case FaultKind::Silence: return "silence";
    case FaultKind::Reply: return "reply";
    case FaultKind::LoseAnswer: return "lose-answer";
    }
    return "?";
}

}  // namespace

std::string makePasswordHash(const std::string& password) { return hashPassword(password); }

// Settings are comma-separated key=value items, trimmed and applied in order, so a repeated key
// keeps its last value. For example, "kind=delay,ms=250,resource=Table" gives a Delay of 250 ms on
// resource "table". A kind must be given.
Fault parseFault(const std::string& settings) {
    Fault f;
    bool haveKind = false, haveBody = false;
    std::size_t start = 0;
    while (start < settings.size()) {
        std::size_t comma = settings.find(',', start);
        std::string item = settings.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? settings.size() : comma + 1;
        auto eq = item.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("fault item \"" + item + "\" is not key=value");
        std::string key = trim(item.substr(0, eq)), value = trim(item.substr(eq + 1));
        // strtod must consume the whole value. An empty value or "12x" is refused, and rate=1.5
        // fails the upper bound of 1.
        auto num = [&](double lo, double hi) {
            char* end = nullptr;
            double v = std::strtod(value.c_str(), &end);
            if (value.empty() || *end || v < lo || v > hi)
                throw std::invalid_argument("fault " + key + "=" + value + " is out of range");
            return v;
        };
        if (key == "kind") {
            haveKind = true;
            if (value == "delay")
                f.kind = FaultKind::Delay;
            else if (value == "drop")
                f.kind = FaultKind::Drop;
            else if (value == "error500")
                f.kind = FaultKind::Http500;
            else if (value == "malformed")
                f.kind = FaultKind::Malformed;
            else if (value == "halt")
                f.kind = FaultKind::Halt;
            else if (value == "refuse-logon")
                f.kind = FaultKind::RefuseLogon;
            else if (value == "silence")
                f.kind = FaultKind::Silence;
            else if (value == "reply")
                f.kind = FaultKind::Reply;
            else if (value == "lose-answer")
                f.kind = FaultKind::LoseAnswer;
            else
                throw std::invalid_argument("unknown fault kind " + value);
        } else if (key == "resource") {
            f.resource = lower(value);
        } else if (key == "table") {
            f.table = upper(value);
        } else if (key == "ms") {
            // Fractional milliseconds are cut toward zero, so ms=2.9 gives 2 ms.
            f.delay = std::chrono::milliseconds(static_cast<int64_t>(num(0, 600000)));
        } else if (key == "rate") {
            f.rate = num(0, 1);
        } else if (key == "count") {
            // count=-1 is accepted; takeFault never counts a negative count down, so such a fault
            // fires without limit, and a count of 0 never fires.
            f.count = static_cast<int>(num(-1, 1e9));
        } else if (key == "after") {
            f.after = std::chrono::seconds(static_cast<int64_t>(num(0, 1e7)));
        } else if (key == "value") {
            f.halt = static_cast<int>(num(-1000, 1000));
        } else if (key == "body") {
            // The rest of the settings is the body: a JSON body has commas of its own.
            f.body = trim(item.substr(eq + 1) + (comma == std::string::npos ? std::string() : settings.substr(comma)));
            haveBody = true;
            break;
        } else {
            throw std::invalid_argument("unknown fault setting " + key);
        }
    }
    if (!haveKind) throw std::invalid_argument("a fault needs kind=...");
    // A reply fault given without a body answers with an empty text, whatever body Fault starts
    // out with.
    if (f.kind == FaultKind::Reply && !haveBody) f.body.clear();  // an empty answer
    return f;
}

// Owns the metadata, the exchange and the HTTP server. faults, faultGeneration and stopping are
// read and written under faultMu, and faultCv wakes handlers that are waiting in wait().
struct Server::Impl {
    ServerOptions opt;
    std::shared_ptr<const Metadata> md;
    std::unique_ptr<Exchange> exchange;
    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    // This stays 0 until start binds. After that it holds the bound port, which a later start
    // reuses.
    int port = 0;
    std::string prefix;  // /<path>/cs/

    struct ActiveFault {
        Fault fault;
        std::chrono::steady_clock::time_point added;
    };
    std::mutex faultMu;
    std::condition_variable faultCv;
    std::vector<ActiveFault> faults;
    // Each clearFaults raises this, so a Silence wait can tell that a clear happened even if new
    // faults were added after it.
    uint64_t faultGeneration = 0;
    bool stopping = false;
    // The seed is fixed, so the same requests in the same order draw the same rate decisions.
    std::mt19937_64 faultRng{12345};

    std::optional<Fault> takeFault(const std::string& resource, const std::string& body);
    void wait(std::chrono::milliseconds d, bool untilCleared);
    void handle(const httplib::Request& req, httplib::Response& res);
    void answer(const std::string& resource, const httplib::Request& req, httplib::Response& res, std::string& user);
};

// The table a request's body names ("name"), upper-cased; empty when it names none.
static std::string namedTable(const std::string& body) {
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) return {};
    return upper(j["name"].get<std::string>());
}

// Faults are tried in the order they were added, and the first one that passes every filter fires,
// so an earlier fault shadows later ones. The rate is drawn only after the other filters pass, and
// count is spent only when the fault fires. The fault is returned as a copy, so the handler acts
// on it outside the lock.
std::optional<Fault> Server::Impl::takeFault(const std::string& resource, const std::string& body) {
    std::lock_guard<std::mutex> g(faultMu);
    auto now = std::chrono::steady_clock::now();
    for (auto& a : faults) {
        Fault& f = a.fault;
        if (f.count == 0) continue;
        if (!f.resource.empty() && f.resource != resource) continue;
        if (!f.table.empty() && f.table != namedTable(body)) continue;
        // A refuse-logon fault fires only on login, even when it names no resource.
        if (f.kind == FaultKind::RefuseLogon && resource != "login") continue;
        // after counts from when the fault was added. With after=30, requests in the first 30
        // seconds pass untouched.
        if (now - a.added < f.after) continue;
        // With rate 0.25, the fault fires when the draw from [0, 1) is below 0.25.
        if (f.rate < 1.0 && std::uniform_real_distribution<double>(0, 1)(faultRng) >= f.rate) continue;
        if (f.count > 0) --f.count;
        return f;
    }
    return std::nullopt;
}

// Sleeps for a delay, or until the faults are cleared; the server's stop wakes it either way.
void Server::Impl::wait(std::chrono::milliseconds d, bool untilCleared) {
    // The generation is read under the lock before waiting, so a clear made after this point is
    // seen. A Delay ignores clears and ends early only when the server stops. d is unused when
    // untilCleared is set.
    std::unique_lock<std::mutex> lk(faultMu);
    uint64_t gen = faultGeneration;
    if (untilCleared)
        faultCv.wait(lk, [&] { return stopping || faultGeneration != gen; });
    else
        faultCv.wait_for(lk, d, [&] { return stopping; });
}

// Every request ends here. The resource name is checked, at most one fault is applied, otherwise
// the request is answered, and then it is logged. A ProtocolError keeps the status set so far,
// normally 200, and writes its code into the body; any other exception becomes a 500.
void Server::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    auto t0 = std::chrono::steady_clock::now();
    std::string resource, user, note;
    // A path outside the prefix leaves resource empty and gets a 404. With prefix /sim/cs/, the
    // path /sim/cs/table gives resource "table".
    if (startsWith(req.path, prefix)) resource = req.path.substr(prefix.size());
    res.status = 200;
    try {
        // Only lower-case letters, digits and / pass, at most 40 characters, so upper-case paths
        // get a 404 too. The log then shows - or ?, never the raw path.
        if (resource.empty() || resource.size() > 40 ||
            resource.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789/") != std::string::npos) {
            res.status = 404;
            res.set_content(errorBody(err::NoResource, "Resource is not found."), kJson);
            resource = resource.empty() ? "-" : "?";
        } else if (auto f = takeFault(resource, req.body)) {
            note = std::string("fault ") + kindName(f->kind);
            switch (f->kind) {
            case FaultKind::Delay:
                // The answer is built after the wait, so it reflects the exchange as it stands
                // when the delay ends.
                wait(f->delay, false);
                answer(resource, req, res, user);
                break;
            case FaultKind::Drop:
                // The socket is shut under the library and the body left empty, so the client
                // receives no answer.
                dropConnection(req, port);
                res.set_content("", kJson);
                break;
            case FaultKind::Silence:
                // This worker is held until clearFaults or stop, and then the connection is cut
                // without an answer. Each silenced request ties up one pool thread meanwhile.
                wait({}, true);
                dropConnection(req, port);
                break;
            case FaultKind::Http500:
                res.status = 500;
                res.set_content(f->body, kText);
                break;
            // The JSON text is cut off in the middle of a string, so no parser can read it.
            case FaultKind::Malformed: res.set_content("{\"records\":[{\"r\":\"00", kJson); break;
            case FaultKind::Halt:
                res.set_content("{\"halt\":" + std::to_string(f->halt) + ",\"msg\":\"Trading system is stopped.\"}",
                                kJson);
                break;
            case FaultKind::Reply: res.set_content(f->body, kJson); break;
            // The exchange carries out the request, so its effect stays, but the connection is cut
            // and the answer is thrown away.
            case FaultKind::LoseAnswer:
                answer(resource, req, res, user);
                dropConnection(req, port);
                res.set_content("", kJson);
                break;
            case FaultKind::RefuseLogon:
                // This refusal goes out with status 200 and an error code in the body.
                res.set_content(errorBody(err::LogonsRefused, "The trading system does not accept log-ons now."),
                                kJson);
                break;
            }
        } else {
            answer(resource, req, res, user);
        }
    } catch (const ProtocolError& e) {
        res.set_content(errorBody(e.code(), e.what()), kJson);
        note = "error " + std::to_string(e.code());
    } catch (const std::exception& e) {
        res.status = 500;
        res.set_content(errorBody(err::Internal, "Internal error of the trading system."), kJson);
        note = std::string("internal ") + e.what();
    }
    // A log line holds the time, client address, method, resource, status, body bytes and elapsed
    // ms, then the user and any fault or error note, for example "... POST table 200 512 3.4 ms
    // TRADER1 SECURITIES".
    if (opt.log) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, " %d %zu %.1f ms", res.status, res.body.size(), ms);
        opt.log(stamp() + " " + req.remote_addr + " " + req.method + " " + resource + buf +
                (user.empty() ? "" : " " + user) + (note.empty() ? "" : " (" + note + ")"));
    }
}

// Checks run in order: a known resource, then time on any method, then POST only, then a JSON
// object body. Every resource except login needs sessionid, and its user is taken for the log
// before the exchange is called.
void Server::Impl::answer(const std::string& resource, const httplib::Request& req, httplib::Response& res,
                          std::string& user) {
    Exchange& ex = *exchange;
    static const std::set<std::string> known = {"login",   "logout",      "ver",  "metadata",   "time",    "boards",
                                                "table",   "read",        "open", "close",      "refresh", "securities",
                                                "seccurr", "bridgetable", "exec", "beforeexec", "info",    "batchcalc"};
    if (!known.count(resource)) {
        res.status = 404;
        res.set_content(errorBody(err::NoResource, "Resource \"" + shorten(resource, 40) + "\" is not available."),
                        kJson);
        return;
    }
    if (resource == "time") {
        res.set_content(ex.time(), kJson);
        return;
    }
    if (req.method != "POST") {
        res.status = 405;
        res.set_content(errorBody(err::BadMethod, "Use POST for this resource."), kJson);
        return;
    }
    json body = parseBody(req.body);
    if (resource == "login") {
        // The log gets the trimmed, upper-cased id, while the exchange gets userid exactly as
        // sent; the password is never logged.
        user = upper(trim(text(body, "userid", 64)));
        res.set_content(
            ex.login(text(body, "userid", 64), text(body, "password", 64), text(body, "language", 32), req.remote_addr),
            kJson);
        return;
    }
    // A missing or non-integer sessionid throws BadMember before any exchange call.
    int64_t sid = number(body, "sessionid");
    user = ex.sessionUser(sid);
    if (resource == "logout") {
        res.set_content(ex.logout(sid), kJson);
    } else if (resource == "ver") {
        res.set_content(ex.checkVersion(sid, text(body, "version", 64)), kText);
    } else if (resource == "metadata") {
        res.set_content(ex.metadata(sid), kJson);
    } else if (resource == "boards") {
        res.set_content(ex.selectBoards(sid, text(body, "boards", 4096)), kJson);
    } else if (resource == "table") {
        std::string name = text(body, "name", 64);
        user += " " + name;
        res.set_content(ex.table(sid, name, text(body, "params", 256), number(body, "ver")), kJson);
    } else if (resource == "read") {
        res.set_content(ex.read(sid, text(body, "name", 64), text(body, "params", 256)), kJson);
    } else if (resource == "open") {
        res.set_content(ex.open(sid, text(body, "name", 64), text(body, "params", 256)), kJson);
    } else if (resource == "close") {
        res.set_content(ex.close(sid, text(body, "name", 64), text(body, "params", 256)), kJson);
    } else if (resource == "refresh") {
        const json& list = member(body, "tables");
        // Each entry needs name, params and ver, and a single bad entry refuses the whole request.
        if (!list.is_array() || list.size() > 1000)
            throw ProtocolError(err::BadMember, "Member \"tables\" must be a list of at most 1000 tables.");
        std::vector<Exchange::TableKey> keys;
        for (const auto& t : list) {
            if (!t.is_object()) throw ProtocolError(err::BadMember, "Every table of \"tables\" must be an object.");
            keys.push_back({text(t, "name", 64), text(t, "params", 256), number(t, "ver")});
        }
        res.set_content(ex.refresh(sid, keys), kJson);
    } else if (resource == "exec" || resource == "beforeexec") {
        // Only the transaction's name reaches the log: parameters may hold passwords.
        std::string name = text(body, "tranname", 64);
        auto sign = body.find("sign");
        // sign is optional and absent means an empty text. A sign that is present but not a text,
        // or longer than 512 bytes, is refused.
        std::string signText = sign == body.end() ? std::string() : text(body, "sign", 512);
        std::string params = text(body, "params", 4096);
        // The log keeps at most 24 characters of the trimmed, upper-cased transaction name.
        user += " " + upper(trim(name)).substr(0, 24);
        res.set_content(ex.exec(sid, name, params, signText, resource == "beforeexec"), kJson);
    } else if (resource == "info") {
        const std::string service = lower(trim(text(body, "resource", 64)));
        // Only one info service is served. The name is trimmed and lower-cased first, so "
        // InfoService/Profitability " matches.
        if (service != "infoservice/profitability") {
            res.status = 404;
            res.set_content(errorBody(err::NoResource, "Resource \"" + shorten(service, 40) + "\" is not available."),
                            kJson);
            return;
        }
        res.set_content(ex.profitability(sid, text(body, "params", 1024)), kJson);
    } else if (resource == "batchcalc") {
        const json& list = member(body, "items");
        if (!list.is_array() || list.size() > kMaxYieldItems)
            throw ProtocolError(err::BadMember, "Member \"items\" must be a list of at most " +
                                                    std::to_string(kMaxYieldItems) + " items.");
        std::vector<Exchange::YieldItem> items;
        items.reserve(list.size());
        for (const auto& i : list) {
            if (!i.is_object()) throw ProtocolError(err::BadMember, "Every item of \"items\" must be an object.");
            // Each item needs idx, security, price and settlecode, and one bad item refuses the
            // whole list.
            items.push_back({number(i, "idx"), text(i, "security", 64), number(i, "price"), text(i, "settlecode", 64)});
        }
        res.set_content(ex.batchCalc(sid, items), kJson);
    } else if (resource == "securities") {
        res.set_content(ex.securities(sid), kText);
    } else if (resource == "seccurr") {
        res.set_content(ex.settlementCurrencies(sid), kText);
    } else {
        // bridgetable is the only known resource left by this point.
        res.set_content(ex.bridgeClients(sid), kText);
    }
}

// Everything is built before any socket exists: the metadata (built-in when none is given), the
// scenario (the demo one when none is given, extended when fill asks for more securities), the
// exchange and then the market fill. Faults given in the options count their after delay from
// construction, not from start.
Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.opt = std::move(options);
    m.md = Metadata::parse(m.opt.metadataText.empty() ? builtinMetadataText() : m.opt.metadataText);
    const std::string& scenarioText = m.opt.scenarioText.empty() ? demoScenarioText() : m.opt.scenarioText;
    Scenario sc = Scenario::parse(m.opt.fill.securities > 0 ? withMoreSecurities(scenarioText, m.opt.fill.securities)
                                                            : scenarioText);
    m.exchange = std::make_unique<Exchange>(m.md, sc, m.opt.exchange);
    fillMarket(*m.exchange, sc, m.opt.fill);
    std::string path = lower(trim(m.opt.serverPath));
    // The path is trimmed and lower-cased first, so " Sim_1 " gives the prefix /sim_1/cs/.
    if (path.empty() || path.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
        throw std::runtime_error("the server path may hold only letters, digits and _");
    m.prefix = "/" + path + "/cs/";
    auto now = std::chrono::steady_clock::now();
    for (const auto& f : m.opt.faults) m.faults.push_back({f, now});
    // Setting either TLS file chooses the TLS server, which must report itself valid.
    if (!m.opt.tlsCertFile.empty() || !m.opt.tlsKeyFile.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(m.opt.tlsCertFile.c_str(), m.opt.tlsKeyFile.c_str());
        if (!tls->is_valid()) throw std::runtime_error("the TLS certificate or key cannot be used");
        m.http = std::move(tls);
    } else {
        m.http = std::make_unique<httplib::Server>();
    }
}

Server::~Server() { stop(); }

void Server::start() {
    Impl& m = *impl_;
    // Calling start while the listener thread is running does nothing.
    if (m.listener.joinable()) return;
    // A client that hangs up before its answer is written must not end the process.
    signal(SIGPIPE, SIG_IGN);
    // There are at least two workers even if fewer are asked for, so one silenced request cannot
    // hold every thread.
    m.http->new_task_queue = [n = std::max(2, m.opt.threads)] {
        return new httplib::ThreadPool(static_cast<size_t>(n));
    };
    m.http->set_payload_max_length(m.opt.maxBodyBytes);
    m.http->set_keep_alive_max_count(1000);
    m.http->set_keep_alive_timeout(2);
    m.http->set_read_timeout(10);
    m.http->set_write_timeout(10);
    m.http->set_tcp_nodelay(true);
    // Answers go uncompressed whatever the terminal offers.
    m.http->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // GET and POST on any path go to handle, which decides on unknown resources itself.
    auto handler = [&m](const httplib::Request& req, httplib::Response& res) { m.handle(req, res); };
    m.http->Get(".*", handler);
    m.http->Post(".*", handler);
    // This runs for statuses the library sets on its own, and a body already present is kept. 413
    // comes from the payload limit set above.
    m.http->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413)
            res.set_content(errorBody(err::TooLarge, "Request is too large."), kJson);
        else if (res.status == 405 || res.status == 404)
            res.set_content(errorBody(err::BadMethod, "Use GET for time and POST for other resources."), kJson);
        else
            res.set_content(errorBody(err::BadRequest, "Request is not understood."), kJson);
        return httplib::Server::HandlerResponse::Handled;
    }));
    m.http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(errorBody(err::Internal, "Internal error of the trading system."), kJson);
    });
    // A restart after stop listens where the server listened before.
    const int port = m.port > 0 ? m.port : m.opt.port;
    if (port == 0) {
        m.port = m.http->bind_to_any_port(m.opt.host);
        if (m.port <= 0) throw std::runtime_error("cannot listen on " + m.opt.host);
    } else {
        if (!m.http->bind_to_port(m.opt.host, port))
            throw std::runtime_error("cannot listen on " + m.opt.host + ":" + std::to_string(port));
        m.port = port;
    }
    // This runs after binding, when the library's socket is already listening, and before the
    // accept loop starts.
    widenBacklog(m.port);
    {
        std::lock_guard<std::mutex> g(m.faultMu);
        // stopping is cleared so that Delay and Silence waits block again after a restart.
        m.stopping = false;
    }
    m.listener = std::thread([&m] { m.http->listen_after_bind(); });
    // The library's stop does nothing until its loop runs, so a quick stop would never end it.
    for (int i = 0; i < 5000 && !m.http->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The exchange starts only once the listener is running, or after about five seconds of
    // polling.
    m.exchange->start();
}

// stopping is set and every Delay or Silence wait is woken before the library stops, so the
// listener can be joined.
void Server::stop() {
    Impl& m = *impl_;
    {
        std::lock_guard<std::mutex> g(m.faultMu);
        m.stopping = true;
    }
    m.faultCv.notify_all();
    if (m.listener.joinable()) {
        m.http->stop();
        // Idle keep-alive connections would hold the workers for their whole time-out.
        shutdownConnections(m.port, -1);
        m.listener.join();
    }
    m.exchange->stop();
}

int Server::port() const { return impl_->port; }

std::string Server::rootUrl() const {
    const bool tls = !impl_->opt.tlsCertFile.empty();
    return std::string(tls ? "https://" : "http://") + impl_->opt.host + ":" + std::to_string(impl_->port) +
           impl_->prefix.substr(0, impl_->prefix.size() - 4);
}

Exchange& Server::exchange() { return *impl_->exchange; }

// The line splits at the first blank into a command and a trimmed argument; stats and
// drop-sessions refuse any argument. The answer is one line: JSON for stats, "ok", or an error
// text.
std::string controlCommand(Exchange& exchange, const std::string& line) {
    std::string command = trim(line), argument;
    if (auto blank = command.find(' '); blank != std::string::npos) {
        argument = trim(command.substr(blank + 1));
        command.resize(blank);
    }
    if (command == "stats" && argument.empty()) {
        const ExchangeStats s = exchange.stats();
        return json{{"changedRows", s.changedRows},       {"actions", s.actions}, {"trades", s.trades},
                    {"usTradeChanges", s.usTradeChanges}, {"version", s.version}, {"sessions", s.sessions}}
            .dump();
    }
    if (command == "activity" || command == "ustrades") {
        char* end = nullptr;
        const double rate = std::strtod(argument.c_str(), &end);
        // The negated range test also refuses nan, which fails both comparisons. "activity 2.5" is
        // accepted.
        if (argument.empty() || *end || !(rate >= 0 && rate <= 1e7))
            return "error: " + command + " needs a rate from 0 to 10000000";
        if (command == "activity")
            exchange.setActivity(rate);
        else
            exchange.setUsTradesRate(rate);
        return "ok";
    }
    if (command == "step") {
        const auto n = parseInteger(argument);
        // The count must be a whole number from 0 to 10000000; "step 2.5" is refused.
        if (!n || *n < 0 || *n > 10000000) return "error: step needs a count from 0 to 10000000";
        exchange.stepActivity(static_cast<int>(*n));
        return "ok";
    }
    if (command == "drop-sessions" && argument.empty()) {
        exchange.dropSessions();
        return "ok";
    }
    return "error: unknown command \"" + shorten(line, 40) +
           "\"; known: activity N, step N, ustrades N, stats, drop-sessions";
}

// New faults go at the end, so faults already present are tried first, and after counts from now.
void Server::addFault(const Fault& fault) {
    std::lock_guard<std::mutex> g(impl_->faultMu);
    impl_->faults.push_back({fault, std::chrono::steady_clock::now()});
}

// The generation is raised under the lock and the notify comes after it is released. Every Silence
// wait wakes and ends, and Delay waits are not shortened.
void Server::clearFaults() {
    {
        std::lock_guard<std::mutex> g(impl_->faultMu);
        impl_->faults.clear();
        impl_->faultGeneration++;
    }
    impl_->faultCv.notify_all();
}

}  // namespace ravo::sim
