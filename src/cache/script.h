#pragma once

// A pending write of the cache: one statement with its named values, and the
// table version to stamp once it has run.

#include "core/fifo.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <memory>
#include <vector>

class TCacheData;

struct TScriptValueItem {
    QString Name;
    QString Value;  // "null" is SQL NULL
    // The value already converted as its column takes it (numbers), when the script's maker knew
    // the column; bound instead of Value so that the writer's thread does not convert it.
    QVariant Typed;
};

using TScriptNameIndex = QHash<QString, int>;  // upper-case name to its first item

class TScriptValues {
public:
    TScriptValues() { items_.reserve(50); }
    void BeginUpdate() { index_.reset(); }
    void EndUpdate();
    // Appends; the index keeps finding the first item of a name.
    void Add(const QString& name, const QString& value);
    // Items named as given, all "null", sharing an index built once for these names.
    void Assign(const std::vector<QString>& names, std::shared_ptr<const TScriptNameIndex> index);
    TScriptValueItem* Find(const QString& name);
    int Count() const { return static_cast<int>(items_.size()); }
    const TScriptValueItem& At(int i) const { return items_.at(static_cast<size_t>(i)); }
    TScriptValueItem& At(int i) { return items_.at(static_cast<size_t>(i)); }
    // "NAME=value" pairs joined by ",".
    QString AsText() const;
    // Identifies the name list of values made by Assign (null otherwise): equal keys, equal names.
    const void* NamesKey() const { return shared_ ? index_.get() : nullptr; }

private:
    std::vector<TScriptValueItem> items_;
    std::shared_ptr<const TScriptNameIndex> index_;
    bool shared_ = false;
};

// Which fetch of a table a queued write belongs to: the version the fetch started from and
// its serial number (every fetch takes a higher one). Lets the writer tell whether a version
// stamp covers rows that were lost before it.
struct TFetchTag {
    int32_t From = -1;  // -1: not from a fetch
    quint64 Serial = 0;
};

// A new serial for a fetch about to start (any thread).
quint64 NextFetchSerial();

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
    // The cache table this script empties, if it is a clear.
    QString ClearsAlias;
    // The cache table the script writes (also when it carries no version).
    QString Target;
    TFetchTag Fetch;
    // Run instead when SQL fails: a plain insert into a table that was empty falls back to the
    // upsert, so a row the answer holds twice is written as the upsert writes it.
    QString FallbackSQL;
    // A row that could not even be made into a statement: the writer treats it as a failed write.
    bool Broken = false;
};
