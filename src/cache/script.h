#pragma once

// A pending write of the cache: one statement with its named values, and the
// table version to stamp once it has run.

#include "core/fifo.h"

#include <QHash>
#include <QString>

#include <vector>

class TCacheData;

struct TScriptValueItem {
    QString Name;
    QString Value;  // "null" is SQL NULL
};

class TScriptValues {
public:
    TScriptValues() { items_.reserve(50); }
    void BeginUpdate() { index_.clear(); }
    void EndUpdate();
    // Appends; the index keeps finding the first item of a name.
    void Add(const QString& name, const QString& value);
    TScriptValueItem* Find(const QString& name);
    int Count() const { return static_cast<int>(items_.size()); }
    const TScriptValueItem& At(int i) const { return items_.at(static_cast<size_t>(i)); }
    // "NAME=value" pairs joined by ",".
    QString AsText() const;

private:
    std::vector<TScriptValueItem> items_;
    QHash<QString, int> index_;  // upper-case name to the first item
};

class TScript : public TQueueItem {
public:
    QString SQL;
    TScriptValues Values;
    TCacheData* CacheData = nullptr;
    QString Alias;
    int32_t Version = 0;
    // The server table the rows belong to (told when a script fails).
    QString TableName;
    QString Params;
};
