/*
 * Keeps, for each of four table signals, the ids already seen, and persists them to one JSON file
 * stamped with a trade date. FileKey turns a signal name into one of the file's array keys, and
 * List hands out the list stored under that key. Load rebuilds every list from the file and
 * installs the result only if the whole file checks out. Save writes all four arrays, empty ones
 * included, under the given date. BelongsToday tests the date by reading only the head of the
 * file.
 */
#include "table_signals.h"

#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/json.h"
#include "core/log.h"

#include <QFile>

namespace {
// The file's arrays, in the order they are written.
const char* const kKeys[] = {"bcMessages", "negdealsReceived", "reportsReceived", "usTrades"};
// The prefix {"TradeDate":" is 14 bytes, the yyyy-mm-dd date 10 and its closing quote 1, so the
// match needs the date to end by byte 25 of these 30.
constexpr int kHeaderBytes = 30;

// ISO date text as yyyy-MM-dd in Latin-1, used both when writing the file and when matching its
// head.
QByteArray DateText(const QDate& date) { return date.toString(Qt::ISODate).toLatin1(); }
}  // namespace

// A duplicate returns false and changes nothing, so keys_ keeps the first-seen order while set_
// answers lookups.
bool TTableSignalList::Add(qint64 key) {
    if (set_.contains(key)) return false;
    set_.insert(key);
    keys_.push_back(key);
    return true;
}

void TTableSignalList::Clear() {
    keys_.clear();
    set_.clear();
}

// The caller's signal names differ from the file's array keys; any other name throws, and both
// List overloads pass that on.
const char* TTableSignals::FileKey(const QString& signalName) {
    if (signalName == QLatin1String("BCMessages")) return kKeys[0];
    if (signalName == QLatin1String("ReceivedNegdeals")) return kKeys[1];
    if (signalName == QLatin1String("ReceivedReports")) return kKeys[2];
    if (signalName == QLatin1String("USTrades")) return kKeys[3];
    throw Exception(QStringLiteral("Unknown signal \"%1\".").arg(signalName));
}

// operator[] inserts an empty list on first use, so the mutable overload always yields a stored
// list.
TTableSignalList& TTableSignals::List(const QString& signalName) { return lists_[FileKey(signalName)]; }

const TTableSignalList& TTableSignals::List(const QString& signalName) const {
    // The const overload must not insert, so for an absent key it returns this shared empty list
    // instead.
    static const TTableSignalList empty;
    const auto it = lists_.find(FileKey(signalName));
    return it == lists_.end() ? empty : it->second;
}

bool TTableSignals::BelongsToday(const QDate& tradeDate) const {
    QFile file(fileName_);
    // A missing or unreadable file counts as not belonging to the date.
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(kHeaderBytes);
    return head.contains("\"TradeDate\":\"" + DateText(tradeDate) + '"');
}

void TTableSignals::Load() {
    // Cleared first, so every failure path below leaves empty lists.
    lists_.clear();
    QFile file(fileName_);
    // A missing file is the normal first-log-on case and is not logged.
    if (!file.exists()) return;
    try {
        if (!file.open(QIODevice::ReadOnly)) throw Exception(file.errorString());
        const TJson json = TJson::parse(file.readAll().toStdString());
        if (!json.is_object() || !json.contains("signals") || !json["signals"].is_object())
            throw Exception(QStringLiteral("no signals"));
        // Filled in a local map and moved in at the end, so a throw partway leaves lists_ empty
        // rather than half-loaded.
        std::map<std::string, TTableSignalList> lists;
        for (const char* key : kKeys) {
            const auto it = json["signals"].find(key);
            // An absent array is skipped; List creates its entry later on demand.
            if (it == json["signals"].end()) continue;
            if (!it->is_array()) throw Exception(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
            TTableSignalList& list = lists[key];
            for (const TJson& item : *it) {
                if (!item.is_object() || !item.contains("Id") || !item["Id"].is_number_integer())
                    throw Exception(QStringLiteral("%1 holds an entry without an Id").arg(QLatin1String(key)));
                // Repeated Ids in the file collapse into one entry through Add.
                list.Add(item["Id"].get<qint64>());
            }
        }
        lists_ = std::move(lists);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TTableSignals.Load error: Ошибочный формат файла настроек пользователя \"%1\".")
                     .arg(fileName_),
                 e);
    }
}

void TTableSignals::Save(const QDate& tradeDate) const {
    TJson json = TJson::object();
    json["TradeDate"] = DateText(tradeDate).toStdString();
    TJson& signalsJson = json["signals"] = TJson::object();
    for (const char* key : kKeys) {
        // Each key gets an array, empty when no list exists, so the written file always carries
        // all four.
        TJson& array = signalsJson[key] = TJson::array();
        const auto it = lists_.find(key);
        if (it == lists_.end()) continue;
        for (qint64 id : it->second.Keys()) array.push_back({{"Id", id}});
    }
    WriteFileAtomic(fileName_, QByteArray::fromStdString(json.dump()));
}

void TTableSignals::Delete() {
    lists_.clear();
    QFile::remove(fileName_);
}
