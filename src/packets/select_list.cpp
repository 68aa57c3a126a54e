/*
 * Maps each checked GUID to an increasing sequence number in a hash. Items sorts by that number to
 * return the GUIDs in checking order.
 */
#include "packets/select_list.h"

#include <algorithm>
#include <utility>
#include <vector>

bool TSelectList::Add(const QString& guid) {
    if (order_.contains(guid)) return false;
    // A GUID removed and added again gets a new, higher number, so it moves to the end.
    order_.insert(guid, next_++);
    return true;
}

bool TSelectList::Remove(const QString& guid) { return order_.remove(guid) > 0; }

void TSelectList::Clear() {
    order_.clear();
    // Numbering restarts only here.
    next_ = 0;
}

QStringList TSelectList::Items() const {
    std::vector<std::pair<int64_t, QString>> items;
    items.reserve(static_cast<size_t>(order_.size()));
    for (auto it = order_.cbegin(); it != order_.cend(); ++it) items.emplace_back(it.value(), it.key());
    std::sort(items.begin(), items.end());
    QStringList out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (auto& [order, guid] : items) out << guid;
    return out;
}
