// Test helpers: the simulator in-process, and a libcurl client that sends what the terminal sends.
#pragma once

#include "ravosim/server.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace simtest {

struct Reply {
    long status = 0;  // 0 when the transport failed
    int curlCode = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

class Client {
public:
    explicit Client(std::string rootUrl);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Reply post(const std::string& resource, const std::string& body, long timeoutMs = 5000);
    Reply post(const std::string& resource, const nlohmann::json& body) {
        return post(resource, body.dump(-1, ' ', true));
    }
    Reply get(const std::string& resource, long timeoutMs = 5000);

    // Logs on and returns the session id; fails the test when the log-on fails.
    int64_t login(const std::string& user, const std::string& language = "English");

private:
    Reply perform(const std::string& resource, const std::string* body, long timeoutMs);
    std::string root_;
    void* curl_;
};

// The demo scenario on an ephemeral loopback port, with a still market unless told otherwise.
std::unique_ptr<ravo::sim::Server> startServer(ravo::sim::ServerOptions options = {});

nlohmann::json parse(const std::string& text);
std::vector<std::string> split(const std::string& text, char sep, bool keepEmpty = true);

// A table as the terminal's cache holds it: rows upserted by their key fields (by VER when the
// table has none), emptied on the record marked "f", stamped with the answer's version.
class CachedTable {
public:
    // columns: when not empty, the only columns the terminal's cache table has (its column filter).
    explicit CachedTable(const nlohmann::json& metadataTable, bool keyOnVersion = false,
                         const std::vector<std::string>& columns = {});
    // Applies one "table" answer; returns false when it breaks a rule the terminal relies on.
    bool apply(const nlohmann::json& answer, std::string* why = nullptr);
    int64_t version() const { return version_; }
    // Rows by key, each the map of field number -> value (VER left out).
    const std::map<std::string, std::map<int, std::string>>& rows() const { return rows_; }

private:
    std::vector<int> keyFields_;
    std::set<int> allowed_;
    std::vector<std::pair<std::string, int>> types_;  // type and size per field
    std::vector<std::string> names_;
    std::size_t fieldCount_ = 0;
    std::map<std::string, std::map<int, std::string>> rows_;
    int64_t version_ = 0;
};

// Field numbers of the served metadata, so tests name fields instead of counting them.
class Schema {
public:
    explicit Schema(const nlohmann::json& metadata);
    const nlohmann::json& table(const std::string& name) const;
    int index(const std::string& table, const std::string& field) const;
    // A record as field name -> value.
    std::map<std::string, std::string> named(const std::string& table, const std::string& record) const;

private:
    std::map<std::string, nlohmann::json> tables_;
};

// Pieces of a record string: field number -> value; empty when a piece is malformed.
std::map<int, std::string> pieces(const std::string& record);

}  // namespace simtest
