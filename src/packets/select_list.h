#pragma once

// The GUIDs of a packet's checked records, in the order they were checked. Lookups and
// removals do not walk the list, so checking thousands of records stays quick.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

class TSelectList {
public:
    int Count() const { return static_cast<int>(order_.size()); }
    bool Contains(const QString& guid) const { return order_.contains(guid); }
    // False when it was there already.
    bool Add(const QString& guid);
    // False when it was not there.
    bool Remove(const QString& guid);
    void Clear();
    // In checking order.
    QStringList Items() const;

private:
    QHash<QString, int64_t> order_;
    int64_t next_ = 0;
};
