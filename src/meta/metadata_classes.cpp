/*
 * Supplies the out-of-line members of the metadata lists and a type mapping. TMDParams keeps a
 * second index by value next to the inherited name index, and RemoveConst keeps both indexes
 * pointing only at items the list still owns. MemTableTypeName turns a field's metadata type and
 * size into a memory table's type name.
 */
#include "meta/metadata_classes.h"

#include <QSet>

// Compares pointers, not names, so it finds this very item; -1 when the list does not own it.
int TMDFields::IndexOf(const TMDFieldItem* field) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == field) return static_cast<int>(i);
    return -1;
}

// Equal values keep the first constant in the value index, just as Add keeps the first of equal
// names; the name is trimmed, the value stored untouched.
TMDParamItem* TMDParams::AddConst(const QString& name, const QString& value, const QString& caption) {
    auto item = std::make_unique<TMDParamItem>();
    item->name = name.trimmed();
    item->value = value;
    item->caption = caption;
    TMDParamItem* raw = Add(std::move(item));
    if (!byValue_.contains(value)) byValue_.insert(value, raw);
    return raw;
}

// The pointer leaves both indexes before the owning erase destroys the item, so no index is left
// holding it.
void TMDParams::RemoveConst(const QString& value) {
    TMDParamItem* item = FindConst(value);
    if (!item) return;
    byValue_.remove(value);
    for (auto it = index_.begin(); it != index_.end();) {
        if (it.value() == item)
            it = index_.erase(it);
        else
            ++it;
    }
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->get() == item) {
            items_.erase(it);
            break;
        }
    }
    // Another constant of the same name or value may now be the one found.
    for (const auto& c : items_) {
        if (!index_.contains(c->name.toUpper())) index_.insert(c->name.toUpper(), c.get());
        if (!byValue_.contains(c->value)) byValue_.insert(c->value, c.get());
    }
}

bool TMDTypeItem::HasCaptions() const {
    const QString k = kind.trimmed().toUpper();
    return k == QLatin1String("CHECK") || k == QLatin1String("COMBO") || k == QLatin1String("GROUP");
}

// CHAR of size 1 stays CHAR and of size 10 becomes STRING; INTEGER of size 10 becomes INT64. Names
// already of the memory table pass through; anything else gives an empty string.
QString MemTableTypeName(const TMDFieldItem& field) {
    const QString type = field.type.trimmed().toUpper();
    if (type == QLatin1String("CHAR")) return field.size > 1 ? QStringLiteral("STRING") : QStringLiteral("CHAR");
    if (type == QLatin1String("VARCHAR")) return QStringLiteral("STRING");
    if (type == QLatin1String("FLOAT") || type == QLatin1String("FIXED")) return QStringLiteral("DOUBLE");
    if (type == QLatin1String("DATE") || type == QLatin1String("TIME")) return QStringLiteral("DATETIME");
    if (type == QLatin1String("INTEGER")) return field.size > 9 ? QStringLiteral("INT64") : QStringLiteral("INTEGER");
    static const QSet<QString> own = {"BYTE",   "WORD",   "CARDINAL", "SHORTINT", "SMALLINT", "INTEGER", "INT64",
                                      "SINGLE", "DOUBLE", "DATETIME", "CHAR",     "STRING",   "TEXT",    "BOOLEAN"};
    return own.contains(type) ? type : QString();
}
