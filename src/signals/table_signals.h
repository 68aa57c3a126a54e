#pragma once

// The seen keys of the table signals, kept across log-ons of one trade date in the user's
// "signals.json": {"TradeDate":"yyyy-mm-dd","signals":{"bcMessages":[{"Id":n},...],...}}.
// The trade date leads the file, so a look at its first 30 bytes tells whose day it is.

#include <QDate>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

// Keys in the order they were first seen; a key is held once.
class TTableSignalList {
public:
    bool Add(qint64 key);
    bool Contains(qint64 key) const { return set_.contains(key); }
    int Count() const { return static_cast<int>(keys_.size()); }
    const std::vector<qint64>& Keys() const { return keys_; }
    void Clear();

private:
    std::vector<qint64> keys_;
    QSet<qint64> set_;
};

class TTableSignals {
public:
    explicit TTableSignals(QString fileName) : fileName_(std::move(fileName)) {}

    const QString& FileName() const { return fileName_; }
    // Whether the file was written on that trade date; false when there is none.
    bool BelongsToday(const QDate& tradeDate) const;
    // Reads the lists; a missing file gives empty lists, a damaged one is logged and gives
    // empty lists too (the next Save replaces it).
    void Load();
    // Writes every list under the trade date, in one step. Raises when the file cannot be written.
    void Save(const QDate& tradeDate) const;
    void Delete();

    // The list stored for a signal ("BCMessages", "ReceivedNegdeals", "ReceivedReports",
    // "USTrades"); raises for another name.
    TTableSignalList& List(const QString& signalName);
    const TTableSignalList& List(const QString& signalName) const;

private:
    static const char* FileKey(const QString& signalName);
    QString fileName_;
    std::map<std::string, TTableSignalList> lists_;
};
