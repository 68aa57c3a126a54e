#pragma once

// The server's self-description: tables with their fields, transactions with
// their parameters, and the enumeration types with their constants.

#include "meta/sql_names.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// An owning list with a case-insensitive name index.
template <class Item>
class TMDList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    Item* At(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    Item* Add(std::unique_ptr<Item> item) {
        Item* raw = item.get();
        items_.push_back(std::move(item));
        const QString key = raw->name.trimmed().toUpper();
        if (!index_.contains(key)) index_.insert(key, raw);  // the first of equal names is found
        return raw;
    }
    Item* Find(const QString& name) const { return index_.value(name.trimmed().toUpper(), nullptr); }
    void Clear() {
        index_.clear();
        items_.clear();
    }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    std::vector<std::unique_ptr<Item>> items_;
    QHash<QString, Item*> index_;
};

struct TMDFieldItem {
    QString name;
    int32_t decimals = 0;
    QString defValue;
    QString enumType;
    bool isKey = false;
    int32_t flags = 0;
    QString enumPtr;
    bool isSecCode = false;
    QString type;
    int32_t size = 0;
    QString nameType;
    QString caption;
    QString description;
    bool isVisible = true;
};

class TMDFields : public TMDList<TMDFieldItem> {
public:
    int IndexOf(const TMDFieldItem* field) const;
};

struct TMDParamItem {
    QString name;
    QString value;
    QString caption;
};

// The constants of a type, found by name or by value.
class TMDParams : public TMDList<TMDParamItem> {
public:
    TMDParamItem* AddConst(const QString& name, const QString& value, const QString& caption);
    TMDParamItem* FindConst(const QString& value) const { return byValue_.value(value, nullptr); }
    void RemoveConst(const QString& value);

private:
    QHash<QString, TMDParamItem*> byValue_;
};

struct TMDTableItem {
    QString name;
    TMDFields fields;
    TMDFields params;
    QString caption;
    QString description;
    bool updateable = false;
    bool isOrderbook = false;
    bool clearOnUpdate = false;
};

struct TMDTransactionItem {
    QString name;
    TMDFields params;
    QString caption;
    QString description;
};

struct TMDTypeItem {
    QString name;
    TMDParams consts;
    QString caption;
    QString description;
    QString kind;
    int32_t size = 0;
    // "CHECK", "COMBO" and "GROUP" constants have captions for display.
    bool HasCaptions() const;
};

using TMDTables = TMDList<TMDTableItem>;
using TMDTransactions = TMDList<TMDTransactionItem>;
using TMDTypes = TMDList<TMDTypeItem>;

// The memory table's type name for a metadata field ("" when none fits).
QString MemTableTypeName(const TMDFieldItem& field);
