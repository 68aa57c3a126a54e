/*
 * Hands out fetch serials and keeps a script's named values in order with an upper-cased name
 * index; Assign can share one index among lists, and Add copies it before changing it, so lists
 * that share it are never altered.
 */
#include "cache/script.h"

#include <QStringList>

#include <atomic>

quint64 NextFetchSerial() {
    static std::atomic<quint64> serial{0};
    // Pre-increment from 0 makes the first serial 1, so no serial is 0.
    return ++serial;
}

void TScriptValues::EndUpdate() {
    auto index = std::make_shared<TScriptNameIndex>();
    for (int i = 0; i < Count(); ++i) {
        const QString key = items_[static_cast<size_t>(i)].Name.toUpper();
        // Names differing only in case share a key; the first one wins.
        if (!index->contains(key)) index->insert(key, i);
    }
    index_ = std::move(index);
    shared_ = false;
}

void TScriptValues::Add(const QString& name, const QString& value) {
    items_.push_back({name, value, {}});
    const QString key = name.toUpper();
    // A name already indexed keeps pointing at its first item.
    if (index_ && index_->contains(key)) return;
    // A new name: this list gets an index of its own.
    auto index = index_ ? std::make_shared<TScriptNameIndex>(*index_) : std::make_shared<TScriptNameIndex>();
    index->insert(key, Count() - 1);
    index_ = std::move(index);
    shared_ = false;
}

void TScriptValues::Assign(const std::vector<QString>& names, std::shared_ptr<const TScriptNameIndex> index) {
    static const QString null = QStringLiteral("null");
    items_.clear();
    items_.reserve(names.size() + 1);
    for (const QString& n : names) items_.push_back({n, null, {}});
    index_ = std::move(index);
    shared_ = true;
}

TScriptValueItem* TScriptValues::Find(const QString& name) {
    if (!index_) return nullptr;
    auto it = index_->constFind(name.toUpper());
    return it == index_->constEnd() ? nullptr : &items_[static_cast<size_t>(it.value())];
}

QString TScriptValues::AsText() const {
    QStringList pairs;
    for (const auto& v : items_) pairs << v.Name + QLatin1Char('=') + v.Value;
    return pairs.join(QLatin1Char(','));
}
