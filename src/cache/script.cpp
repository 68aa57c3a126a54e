#include "cache/script.h"

void TScriptValues::EndUpdate() {
    index_.clear();
    for (int i = 0; i < Count(); ++i) {
        const QString key = items_[static_cast<size_t>(i)].Name.toUpper();
        if (!index_.contains(key)) index_.insert(key, i);
    }
}

void TScriptValues::Add(const QString& name, const QString& value) {
    items_.push_back({name, value});
    const QString key = name.toUpper();
    if (!index_.contains(key)) index_.insert(key, Count() - 1);
}

TScriptValueItem* TScriptValues::Find(const QString& name) {
    auto it = index_.find(name.toUpper());
    return it == index_.end() ? nullptr : &items_[static_cast<size_t>(it.value())];
}

QString TScriptValues::AsText() const {
    QStringList pairs;
    for (const auto& v : items_) pairs << v.Name + QLatin1Char('=') + v.Value;
    return pairs.join(QLatin1Char(','));
}
