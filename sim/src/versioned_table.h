// One server table for one (name, params, viewer): rows keyed by the table's key, each stamped
// with the version of its last change, answered incrementally to the terminal's "table" request.
#pragma once

#include "metadata.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ravo::sim {

// One counter for the whole server: every change of any table takes the next number, so a
// version names one moment of the server and never repeats within one run.
class VersionCounter {
public:
    int32_t next() { return ++last_; }
    int32_t last() const { return last_; }

private:
    int32_t last_ = 0;
};

// A table row as its record string: every field of the description in its order, joined by
// character 127, each prefixed by its two-digit field number, "null" for NULL. Fields are set by
// name: every field starts as NULL, an empty value is NULL, and a field the description lacks
// is not sent.
class Row {
public:
    explicit Row(const TableDef& table);
    Row& set(std::string_view field, std::string value);
    Row& set(std::string_view field, const char* value) { return set(field, std::string(value)); }
    Row& set(std::string_view field, int64_t value) { return set(field, std::to_string(value)); }
    Row& set(std::string_view field, int value) { return set(field, std::to_string(value)); }
    Row& setNull(std::string_view field) { return set(field, std::string("null")); }
    const std::string& get(std::string_view field) const;
    // Only the listed field numbers when a subset is given (in the given order).
    std::string record(const std::vector<int>* subset = nullptr) const;
    const TableDef& table() const { return *table_; }

private:
    const TableDef* table_;
    std::vector<std::string> values_;
};

struct TableRecord {
    std::string_view record;
    int32_t version;
    bool clear;
};

class VersionedTable {
public:
    // keyless: the terminal identifies rows only by their version, so any change other than a
    // new row makes the next answer a full set that starts with a clear.
    explicit VersionedTable(bool keyless = false) : keyless_(keyless) {}

    // Marks the table as new: whoever holds an older version gets the whole table with a clear.
    void reset(VersionCounter& counter);
    // True when the row was new or different.
    bool upsert(const std::string& key, std::string record, VersionCounter& counter);
    bool remove(const std::string& key, VersionCounter& counter);
    // Replaces every row; nothing moves when the rows are the same.
    bool replaceAll(std::vector<std::pair<std::string, std::string>> rows, VersionCounter& counter);

    int32_t version() const { return version_; }
    std::size_t size() const { return rows_.size(); }

    // The records newer than `since`, oldest first. A clear is asked for when the holder's
    // version predates the last removal (or it holds nothing); an empty table is then one
    // clearing record with a negative version and an empty record string.
    void answer(int32_t since, std::vector<TableRecord>& out) const;
    // Every row, oldest first (the "read" resource and the securities text).
    void all(std::vector<TableRecord>& out) const;

private:
    struct Entry {
        std::string record;
        int32_t version;
        std::size_t slot = 0;  // its place in byVersion_
    };
    using Node = std::pair<const std::string, Entry>;
    // Rows in the order of their versions. A changed row gets a new slot at the end and its old
    // slot is emptied, not erased, so a change of one row in a big table costs no reshuffle.
    struct Slot {
        int32_t version;
        Node* row;  // null once the row changed again or left
    };
    void link(Node& row) {
        row.second.slot = byVersion_.size();
        byVersion_.push_back({row.second.version, &row});
    }
    void unlink(const Entry& row);
    bool keyless_;
    std::unordered_map<std::string, Entry> rows_;
    std::vector<Slot> byVersion_;  // ascending versions
    std::size_t emptySlots_ = 0;
    int32_t version_ = 0;
    int32_t clearedAt_ = 0;
};

}  // namespace ravo::sim
