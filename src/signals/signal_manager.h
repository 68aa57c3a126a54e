#pragma once

// The signals' manager: makes the signals the user's options ask for, compares the cache tables'
// versions every 500 ms on the main thread, has the counts made on the cache reader's thread,
// and reports to the main model's publisher: 11 the list changed, 12 the status (param: the
// TSignalData), 13 one signal's numbers (param: the signal, valid during the call).

#include "signals/signals.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;
class TDPublisher;
class TSignals;
class TTableSignals;
class ISignalNotifier;

enum : int { kSignalListEvent = 11, kSignalStatusEvent = 12, kSignalItemEvent = 13 };

class TBaseSignalManager {
public:
    explicit TBaseSignalManager(TDPublisher& publisher) : publisher_(publisher) {}
    virtual ~TBaseSignalManager() = default;
    TBaseSignalManager(const TBaseSignalManager&) = delete;
    TBaseSignalManager& operator=(const TBaseSignalManager&) = delete;

    // Read in the interface's language each time: "Signals".
    static QString Caption();
    const TSignalList& Signals() const { return list_; }
    const TSignalData& Status() const { return status_; }
    // Per signal "Caption: new/total" ("Messages: 1/3"), as the menu, a notice and the probe show it.
    QStringList MenuLines() const;
    static QString MenuLine(const TBaseSignal& signal);

protected:
    TDPublisher& publisher_;
    TSignalList list_;
    TSignalData status_;
};

class TSignalManager : public TBaseSignalManager {
public:
    explicit TSignalManager(TDPublisher& publisher);
    ~TSignalManager() override;

    // Makes the signals and starts polling. A second Start while active does nothing: option
    // changes come through ApplyOptions.
    void Start(const TSignals& options);
    bool Active() const { return active_; }
    // Re-reads the switches; adds or drops the deal, report and unsettled-trade signals in place,
    // keeping their seen keys.
    void ApplyOptions(const TSignals& options);
    // One step of the 500 ms timer (tests call it directly).
    void Poll();
    // Marks every row of the signal seen; 13 follows once counted.
    void MarkAsRead(int index);
    void MarkFirstWithNews();
    // One row seen, by its key (the message viewer's messages).
    void MarkSeen(const QString& signalName, qint64 key);
    // Stores the seen keys of the signals that exist, keeping the stored lists of the others.
    void SaveSeen();
    void StopSignals();

    // A count is under way or wanted.
    bool Busy() const;
    // Counts made per signal name, for the tests and the benchmark.
    int Evaluations(const QString& signalName) const;

    ISignalNotifier* Notifier = nullptr;
    // Asked when an urgent message arrived and the options want it shown at once.
    std::function<void()> ShowUrgent;
    // Called on the main thread after each count: the signal, and the reader thread's time.
    std::function<void(const TDBBaseSignal&, qint64 readerNs, bool whole)> OnCounted;
    // Runs on the reader's thread between reading the rows and handing the numbers back (the
    // signal's name: the signal itself belongs to the main thread).
    std::function<void(const QString& signalName)> TestHook;
    // Who the signals count for; the logged-on user when not set.
    std::optional<TSignalUser> UserOverride;
    // signals.json's full name; the user's roaming folder's when empty.
    QString FileName;

private:
    // The main thread's side of one signal's counting.
    struct TPending {
        int serial = 0;
        bool counting = false;
        bool again = false;     // the table or the seen keys moved during the count
        bool publish = false;   // 13 once the count under way is back
        int64_t requested = 0;  // the version the count under way was started for
    };
    TSignalUser CountUser() const;
    // The deal, report and unsettled-trade signals the options ask for.
    bool Wanted(const QString& signalName) const;
    std::unique_ptr<TDBBaseSignal> MakeSignal(const QString& signalName);
    void Drop(size_t index);
    TPending& PendingOf(const TDBBaseSignal& signal);
    static int64_t TableVersion(const TDBBaseSignal& signal);
    void Request(TDBBaseSignal& signal);
    void StartCount(TDBBaseSignal& signal);
    void Counted(int serial, const TSignalCountResult& result);
    void AfterCheck(TDBBaseSignal& signal);
    void UpdateStatus();
    void Notice();
    void ReadOptions(const TSignals& options);
    // Copies the signal's seen keys into the stored list (waits for the reader).
    void KeepSeen(TDBBaseSignal& signal);

    std::unique_ptr<QObject> owner_;  // parent of the timer and the handed-back calls' guard
    QTimer* timer_ = nullptr;
    std::unique_ptr<TTableSignals> stored_;
    std::shared_ptr<TSignalManager*> self_;
    std::map<const TDBBaseSignal*, TPending> pending_;
    std::map<QString, int> evaluations_;
    int serials_ = 0;
    TSignalUser user_;
    bool active_ = false;
    bool soundOn_ = true, flashOn_ = true, showUrgent_ = true, dontAll_ = false;
    bool usTrades_ = true, reports_ = true, negdeals_ = true;
};

// The manager while one is active (the message viewer marks its messages seen through it).
extern TSignalManager* SignalManager;
