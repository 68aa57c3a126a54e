#include "versioned_table.h"

#include "ravosim/server.h"
#include "text.h"

#include <algorithm>
#include <stdexcept>

namespace ravo::sim {

namespace {

const std::string kNull = "null";

// Fields of the built-in description: the simulator knows how to fill every one of them, so a
// field named in code but absent from the description in use is left out, not a mistake.
bool knownField(const std::string& table, std::string_view field) {
    static const std::shared_ptr<const Metadata> builtin = Metadata::parse(builtinMetadataText());
    const TableDef* t = builtin->table(table);
    return t && t->fieldIndex(field) >= 0;
}

}  // namespace

Row::Row(const TableDef& table) : table_(&table), values_(table.fields.size(), kNull) {}

Row& Row::set(std::string_view field, std::string value) {
    int i = table_->fieldIndex(field);
    if (i < 0) {
        // A description may leave out a field the simulator fills: it is simply not sent.
        if (knownField(table_->name, field)) return *this;
        throw std::logic_error("table " + table_->name + " has no field " + std::string(field));
    }
    // What a server leaves empty travels as NULL; an empty piece would be dropped by the terminal.
    if (value.empty()) value = kNull;
    const FieldDef& f = table_->fields[static_cast<std::size_t>(i)];
    // A text longer than its column would make the terminal skip the whole row.
    if (f.type == "CHAR" && value.size() > static_cast<std::size_t>(f.size) && value != "null")
        value = utf8Prefix(value, static_cast<std::size_t>(f.size));
    values_[static_cast<std::size_t>(i)] = std::move(value);
    return *this;
}

const std::string& Row::get(std::string_view field) const {
    int i = table_->fieldIndex(field);
    if (i < 0) throw std::logic_error("table " + table_->name + " has no field " + std::string(field));
    return values_[static_cast<std::size_t>(i)];
}

std::string Row::record(const std::vector<int>* subset) const {
    std::string r;
    r.reserve(values_.size() * 8);
    auto add = [&](int i) {
        if (!r.empty()) r.push_back('\x7f');
        r.push_back(static_cast<char>('0' + i / 10));
        r.push_back(static_cast<char>('0' + i % 10));
        r += values_[static_cast<std::size_t>(i)];
    };
    if (subset) {
        for (int i : *subset) add(i);
    } else {
        for (int i = 0; i < static_cast<int>(values_.size()); ++i) add(i);
    }
    return r;
}

void VersionedTable::unlink(const Entry& row) {
    byVersion_[row.slot].row = nullptr;
    // Emptied slots are dropped once they are half of them, so the walk of an answer stays short.
    if (++emptySlots_ > 64 && emptySlots_ * 2 > byVersion_.size()) {
        std::erase_if(byVersion_, [](const Slot& s) { return !s.row; });
        for (std::size_t i = 0; i < byVersion_.size(); ++i) byVersion_[i].row->second.slot = i;
        emptySlots_ = 0;
    }
}

void VersionedTable::reset(VersionCounter& counter) {
    rows_.clear();
    byVersion_.clear();
    emptySlots_ = 0;
    version_ = clearedAt_ = counter.next();
}

bool VersionedTable::upsert(const std::string& key, std::string record, VersionCounter& counter) {
    auto it = rows_.find(key);
    if (it != rows_.end()) {
        if (it->second.record == record) return false;
        unlink(it->second);
        it->second.record = std::move(record);
        it->second.version = version_ = counter.next();
        link(*it);
        if (keyless_) clearedAt_ = version_;
        return true;
    }
    version_ = counter.next();
    auto ins = rows_.emplace(key, Entry{std::move(record), version_});
    link(*ins.first);
    return true;
}

bool VersionedTable::remove(const std::string& key, VersionCounter& counter) {
    auto it = rows_.find(key);
    if (it == rows_.end()) return false;
    unlink(it->second);
    rows_.erase(it);
    version_ = clearedAt_ = counter.next();
    return true;
}

bool VersionedTable::replaceAll(std::vector<std::pair<std::string, std::string>> rows, VersionCounter& counter) {
    if (rows.size() == rows_.size()) {
        bool same = true;
        for (const auto& [key, record] : rows) {
            auto it = rows_.find(key);
            if (it == rows_.end() || it->second.record != record) {
                same = false;
                break;
            }
        }
        if (same) return false;
    }
    rows_.clear();
    byVersion_.clear();
    emptySlots_ = 0;
    clearedAt_ = counter.next();
    version_ = clearedAt_;
    for (auto& [key, record] : rows) {
        version_ = counter.next();
        auto ins = rows_.try_emplace(key, Entry{std::move(record), version_});
        if (!ins.second) {  // a key twice: the last one stands
            unlink(ins.first->second);
            ins.first->second = Entry{std::move(record), version_};
        }
        link(*ins.first);
    }
    return true;
}

void VersionedTable::answer(int32_t since, std::vector<TableRecord>& out) const {
    out.clear();
    if (since >= version_) return;
    if (since <= 0 || since < clearedAt_) {
        if (rows_.empty()) {
            out.push_back({std::string_view(), -1, true});
            return;
        }
        all(out);
        out.front().clear = true;
        return;
    }
    auto it = std::upper_bound(byVersion_.begin(), byVersion_.end(), since,
                               [](int32_t v, const Slot& s) { return v < s.version; });
    for (; it != byVersion_.end(); ++it)
        if (it->row) out.push_back({it->row->second.record, it->version, false});
}

void VersionedTable::all(std::vector<TableRecord>& out) const {
    out.clear();
    out.reserve(rows_.size());
    for (const Slot& s : byVersion_)
        if (s.row) out.push_back({s.row->second.record, s.version, false});
}

}  // namespace ravo::sim
