/*
 * These test helpers talk to the simulator the way the terminal does. Client posts to root +
 * "/cs/" + resource with the terminal's headers and collects the body and lower-cased headers.
 * parse and pieces turn answers into JSON and numbered record fields. Schema looks fields up in
 * the served metadata. CachedTable is built once from a metadata table and then fed "table"
 * answers in order through apply; apply checks every record with pieces and valueFits before
 * upserting it by key.
 */
#include "sim_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace simtest {

namespace {

// A static object runs libcurl's global init during static initialization, before any Client
// creates a handle.
struct CurlInit {
    CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
} curlInit;

// libcurl write callback. Returning the full byte count accepts the chunk; any other value would
// abort the transfer.
size_t onBody(char* p, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(p, size * n);
    return size * n;
}

// Called once per header line, including the status line and the closing blank line; lines without
// a colon are skipped. "Content-Type: text/plain\r\n" is stored as "content-type" -> "text/plain".
// A repeated header keeps its last value.
size_t onHeader(char* p, size_t size, size_t n, void* user) {
    std::string line(p, size * n);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
    }
    return size * n;
}

// True only for a non-empty range of ASCII digits that lies inside s. That is why ".5", "5." and a
// lone "-" fail the numeric checks below.
bool digits(const std::string& s, std::size_t from, std::size_t to) {
    if (from >= to || to > s.size()) return false;
    for (std::size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Whether the cache could store the text in a column of that type: SQL converts it or fails the row.
bool valueFits(const std::string& type, int size, const std::string& v) {
    if (v == "null") return true;
    // rfind('-', 0) == 0 tests for a leading minus. The 19-character limit counts that minus too,
    // so "-12" is checked as the digits "12".
    if (type == "INTEGER") return digits(v, v.rfind('-', 0) == 0 ? 1 : 0, v.size()) && v.size() <= 19;
    if (type == "FIXED" || type == "FLOAT") {
        // At most one dot, with digits on both sides. "1.2.3" fails because the part after the
        // first dot contains a dot.
        std::size_t start = v.rfind('-', 0) == 0 ? 1 : 0, dot = v.find('.');
        if (dot == std::string::npos) return digits(v, start, v.size());
        return digits(v, start, dot) && digits(v, dot + 1, v.size());
    }
    // Only the shape is checked, dddd-dd-dd; the field values are not range-checked. TIME likewise
    // checks dd:dd:dd.
    if (type == "DATE")
        return v.size() == 10 && v[4] == '-' && v[7] == '-' && digits(v, 0, 4) && digits(v, 5, 7) && digits(v, 8, 10);
    if (type == "TIME")
        return v.size() == 8 && v[2] == ':' && v[5] == ':' && digits(v, 0, 2) && digits(v, 3, 5) && digits(v, 6, 8);
    // Other types are limited by character count. Only UTF-8 lead bytes (not 10xxxxxx) are
    // counted, so "Ab" plus one two-byte letter is 4 bytes but 3 characters.
    std::size_t chars = 0;
    for (unsigned char ch : v) chars += (ch & 0xC0) != 0x80;
    return chars <= static_cast<std::size_t>(size);
}

}  // namespace

Client::Client(std::string rootUrl) : root_(std::move(rootUrl)), curl_(curl_easy_init()) {}

Client::~Client() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

// The one easy handle is reused, so reset drops every option from the previous request. A null
// body makes this a GET. POSTFIELDS does not copy, so the body must outlive the call. The header
// list is freed only after perform, because libcurl reads it during the transfer.
Reply Client::perform(const std::string& resource, const std::string* body, long timeoutMs) {
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_reset(c);
    Reply r;
    std::string url = root_ + "/cs/" + resource;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);
    // The terminal's headers; gzip is offered but never decoded, so the answer must come plain.
    curl_slist* h = nullptr;
    h = curl_slist_append(h, resource == "securities" ? "Accept: text/plain" : "Accept: application/json");
    h = curl_slist_append(h, "Accept-Encoding: gzip");
    h = curl_slist_append(h, "Accept-Language: ru-RU,ru;q=0.8,en-US;q=0.6,en;q=0.4");
    h = curl_slist_append(h, "Content-Type: application/json");
    h = curl_slist_append(h, "Content-Encoding: application/json");
    // An empty "Expect:" stops libcurl adding "Expect: 100-continue" to larger posts.
    h = curl_slist_append(h, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    if (body) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    CURLcode rc = curl_easy_perform(c);
    r.curlCode = rc;
    // status stays 0 unless the transfer succeeded.
    if (rc == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(h);
    return r;
}

Reply Client::post(const std::string& resource, const std::string& body, long timeoutMs) {
    return perform(resource, &body, timeoutMs);
}

Reply Client::get(const std::string& resource, long timeoutMs) { return perform(resource, nullptr, timeoutMs); }

// Uses a fixed password. After a failed log-on the test continues, and 0 is returned as the
// session id.
int64_t Client::login(const std::string& user, const std::string& language) {
    Reply r = post("login", nlohmann::json{{"userid", user}, {"password", "demo1"}, {"language", language}});
    EXPECT_EQ(r.status, 200) << r.body;
    auto j = parse(r.body);
    EXPECT_TRUE(j.contains("sessionid")) << user << ": " << r.body;
    return j.value("sessionid", int64_t{0});
}

// Host and port are always overwritten. Port 0 lets the system pick a free loopback port.
std::unique_ptr<ravo::sim::Server> startServer(ravo::sim::ServerOptions options) {
    options.host = "127.0.0.1";
    options.port = 0;
    auto s = std::make_unique<ravo::sim::Server>(std::move(options));
    s->start();
    return s;
}

// With exceptions off, invalid text yields a discarded value instead of throwing, so callers'
// checks such as is_array() fail rather than crash.
nlohmann::json parse(const std::string& text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    return j;
}

// "a,,b" gives ["a","","b"] with keepEmpty and ["a","b"] without; empty text gives [""] or [].
std::vector<std::string> split(const std::string& text, char sep, bool keepEmpty) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto p = text.find(sep, start);
        std::string part = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (keepEmpty || !part.empty()) out.push_back(part);
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

std::map<int, std::string> pieces(const std::string& record) {
    std::map<int, std::string> out;
    // Empty pieces are skipped. Each remaining piece is two digits then its value, so "05ABC" maps
    // 5 to "ABC". One malformed piece empties the whole result, and a repeated number keeps the
    // later value.
    for (const auto& p : split(record, '\x7f', false)) {
        if (p.size() < 2 || !std::isdigit(static_cast<unsigned char>(p[0])) ||
            !std::isdigit(static_cast<unsigned char>(p[1])))
            return {};
        out[(p[0] - '0') * 10 + (p[1] - '0')] = p.substr(2);
    }
    return out;
}

Schema::Schema(const nlohmann::json& metadata) {
    for (const auto& t : metadata.at("tables")) tables_[t.at("name").get<std::string>()] = t;
}

const nlohmann::json& Schema::table(const std::string& name) const { return tables_.at(name); }

// The table lookup throws for an unknown table. An unknown field records a non-fatal failure and
// returns -1.
int Schema::index(const std::string& table, const std::string& field) const {
    const auto& fields = tables_.at(table).at("fields");
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].at("name") == field) return static_cast<int>(i);
    ADD_FAILURE() << table << " has no field " << field;
    return -1;
}

// Pieces numbered past the field list are dropped; a malformed record gives an empty map.
std::map<std::string, std::string> Schema::named(const std::string& table, const std::string& record) const {
    std::map<std::string, std::string> out;
    const auto& fields = tables_.at(table).at("fields");
    for (const auto& [ix, value] : pieces(record))
        if (ix < static_cast<int>(fields.size()))
            out[fields[static_cast<std::size_t>(ix)].at("name").get<std::string>()] = value;
    return out;
}

// types_ and names_ are indexed by field number. Key fields are taken only from kept columns, and
// none at all with keyOnVersion, so rows are then stored under their record version.
CachedTable::CachedTable(const nlohmann::json& t, bool keyOnVersion, const std::vector<std::string>& columns) {
    const auto& fields = t.at("fields");
    fieldCount_ = fields.size();
    auto kept = [&](const std::string& name) {
        return columns.empty() || std::find(columns.begin(), columns.end(), name) != columns.end();
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string name = fields[i].value("name", "");
        names_.push_back(name);
        types_.emplace_back(fields[i].value("type", ""), fields[i].value("size", 0));
        if (kept(name)) allowed_.insert(static_cast<int>(i));
        if (!keyOnVersion && fields[i].value("isKey", false) && kept(name)) keyFields_.push_back(static_cast<int>(i));
    }
}

bool CachedTable::apply(const nlohmann::json& answer, std::string* why) {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    if (!answer.contains("ver") || !answer.contains("records") || !answer["records"].is_array())
        return fail("no ver or records");
    int64_t ver = answer["ver"].get<int64_t>();
    const auto& recs = answer["records"];
    // An empty answer that is not newer changes nothing. An empty newer answer only advances the
    // version.
    if (version_ >= ver && recs.empty()) return true;
    version_ = ver;
    if (recs.empty()) return true;
    // clear ends up as the index of the last flagged record. Rows stored before it are wiped when
    // the loop reaches it.
    int clear = -1;
    for (std::size_t i = 0; i < recs.size(); ++i)
        if (recs[i].value("f", false)) clear = static_cast<int>(i);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        int64_t v = recs[i].at("v").get<int64_t>();
        if (static_cast<int>(i) == clear) {
            rows_.clear();
            // A lone flagged record with a negative version only empties the table. Any other
            // flagged record also carries a row and is validated like the rest.
            if (v < 0 && recs.size() == 1) return true;
        }
        // The version has already advanced, and earlier records are already stored, when a later
        // record fails here.
        if (v <= 0) return fail("record version not positive");
        if (v > ver) return fail("record version above the table version");
        auto p = pieces(recs[i].at("r").get<std::string>());
        if (p.size() < 2) return fail("record with fewer than two pieces");
        for (const auto& [ix, val] : p) {
            if (ix >= static_cast<int>(fieldCount_)) return fail("field number beyond the table");
            if (!allowed_.count(ix)) return fail("a piece for a column the cache table does not have");
            if (!valueFits(types_[static_cast<std::size_t>(ix)].first, types_[static_cast<std::size_t>(ix)].second,
                           val))
                return fail("value \"" + val + "\" does not fit field " + names_[static_cast<std::size_t>(ix)]);
        }
        // With key fields, the key is each key value followed by "|", e.g. "A|7|". Assigning
        // rows_[key] replaces the whole row rather than merging its fields.
        std::string key;
        if (keyFields_.empty()) {
            key = std::to_string(v);
        } else {
            for (int k : keyFields_) {
                auto it = p.find(k);
                if (it == p.end() || it->second == "null") return fail("key field missing or null");
                key += it->second + "|";
            }
        }
        rows_[key] = p;
    }
    return true;
}

}  // namespace simtest
