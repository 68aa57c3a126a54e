/*
 * Runs the signal list on the main thread. Start makes the messages signal and the switched-on
 * table signals, each with its own TSignalCount, and every timer tick Poll compares each table's
 * version with the one last counted. Request and StartCount post a count to the cache reader.
 * Counted takes the result back on the main thread, matched by the signal's serial and guarded by
 * self_, then stores and publishes the numbers. UpdateStatus turns news into the blinking status
 * and a notice, and seen keys go back to the stored file through KeepSeen and SaveSeen.
 */
#include "signal_manager.h"

#include "signal_count.h"
#include "signal_notifier.h"
#include "table_signals.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/app_folders.h"
#include "core/fifo.h"
#include "core/format.h"
#include "core/log.h"
#include "core/publisher.h"
#include "core/translator.h"
#include "core/user_profile.h"

#include <QTimer>

TSignalManager* SignalManager = nullptr;

namespace {
// The signals after messages, in the order the menu lists them.
const char* const kTableSignals[] = {"ReceivedNegdeals", "ReceivedReports", "USTrades"};

}  // namespace

QString TBaseSignalManager::Caption() { return GetText("BaseMain", "SignalsMenu.Caption", "Signals"); }

QString TBaseSignalManager::MenuLine(const TBaseSignal& signal) {
    return Format("%s: %d/%d", {signal.Caption(), signal.NewCount, signal.TotalCount});
}

QStringList TBaseSignalManager::MenuLines() const {
    QStringList lines;
    for (const auto& signal : list_) lines << MenuLine(*signal);
    return lines;
}

// self_ holds this for the lambdas posted to the reader. The destructor sets it to null, so a
// result that comes back later reaches no manager.
TSignalManager::TSignalManager(TDPublisher& publisher)
    : TBaseSignalManager(publisher), owner_(std::make_unique<QObject>()),
      self_(std::make_shared<TSignalManager*>(this)) {
    timer_ = new QTimer(owner_.get());
    timer_->setInterval(500);
    QObject::connect(timer_, &QTimer::timeout, owner_.get(), [this] { Poll(); });
    status_.Text = Caption();
}

TSignalManager::~TSignalManager() {
    *self_ = nullptr;
    if (active_) StopSignals();
    if (SignalManager == this) SignalManager = nullptr;
}

TSignalUser TSignalManager::CountUser() const { return UserOverride ? *UserOverride : LoggedOnSignalUser(); }

void TSignalManager::ReadOptions(const TSignals& options) {
    soundOn_ = options.Get(TSignals::SoundOn);
    flashOn_ = options.Get(TSignals::FlashOn);
    showUrgent_ = options.Get(TSignals::ShowUrgent);
    dontAll_ = options.Get(TSignals::DontAll);
    usTrades_ = options.Get(TSignals::UsTrades);
    reports_ = options.Get(TSignals::Reports);
    negdeals_ = options.Get(TSignals::Negdeals);
}

// Every table signal needs a member user, so a viewer role or nobody logged on gets none of them.
bool TSignalManager::Wanted(const QString& signalName) const {
    if (!user_.Member) return false;
    if (signalName == QLatin1String("ReceivedNegdeals")) return negdeals_;
    if (signalName == QLatin1String("ReceivedReports")) return reports_;
    if (signalName == QLatin1String("USTrades")) return usTrades_;
    return false;
}

// Any name other than the three tested falls through to the unsettled-trade signal. Each new
// signal gets a fresh serial, so Counted can tell its results from those of a dropped signal that
// had the same address.
std::unique_ptr<TDBBaseSignal> TSignalManager::MakeSignal(const QString& signalName) {
    std::unique_ptr<TDBBaseSignal> signal;
    if (signalName == QLatin1String("BCMessages"))
        signal = std::make_unique<TBCMessagesSignal>(user_.Login);
    else if (signalName == QLatin1String("ReceivedNegdeals"))
        signal = std::make_unique<TReceivedNegdealsSignal>();
    else if (signalName == QLatin1String("ReceivedReports"))
        signal = std::make_unique<TReceivedReportsSignal>();
    else
        signal = std::make_unique<TUnsettledTradesSignal>(user_.TradeDate);
    signal->State = std::make_shared<TSignalCount>(signal->Statement(), stored_->List(signalName));
    pending_[signal.get()].serial = ++serials_;
    return signal;
}

void TSignalManager::Start(const TSignals& options) {
    if (active_) return;
    user_ = CountUser();
    ReadOptions(options);
    const QString fileName =
        FileName.isEmpty() ? AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("signals.json")) : FileName;
    stored_ = std::make_unique<TTableSignals>(fileName);
    // Seen marks hold for the trade date they were made on, and not at all when signals repeat.
    if (!stored_->BelongsToday(user_.TradeDate) || options.Get(TSignals::Replay))
        stored_->Delete();
    else
        stored_->Load();

    list_.clear();
    pending_.clear();
    list_.push_back(MakeSignal(QStringLiteral("BCMessages")));
    for (const char* name : kTableSignals)
        if (Wanted(name)) list_.push_back(MakeSignal(name));
    active_ = true;
    SignalManager = this;
    status_ = {};
    status_.Text = Caption();
    publisher_.Notify(kSignalListEvent);
    timer_->start();
    Poll();  // the first counts need not wait for the timer
}

// Setting Cancel makes a count under way stop at its next row, so the reader reaches the copy
// sooner. The copy is taken on the reader's thread, where seen_ lives. The cancelled count comes
// back Cancelled and is started again, reading whole.
void TSignalManager::KeepSeen(TDBBaseSignal& signal) {
    if (!stored_) return;
    TTableSignalList& list = stored_->List(signal.SignalName());
    auto state = signal.State;
    state->Cancel = true;
    if (CacheData && CacheData->Reader()) CacheData->Reader()->Run([&list, state] { list = state->Seen(); });
    state->Cancel = false;
}

// KeepSeen runs first so the stored list gets this signal's keys. With its pending entry erased, a
// late result matches no serial.
void TSignalManager::Drop(size_t index) {
    TDBBaseSignal& signal = *list_[index];
    KeepSeen(signal);
    signal.State->Cancel = true;
    pending_.erase(&signal);
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TSignalManager::ApplyOptions(const TSignals& options) {
    ReadOptions(options);
    if (!active_) return;
    // SaveSeen may have released stored_. The empty file name stops a later SaveSeen from writing
    // this one.
    if (!stored_) stored_ = std::make_unique<TTableSignals>(QString());
    for (const char* name : kTableSignals) {
        size_t at = list_.size();
        for (size_t i = 0; i < list_.size(); ++i)
            if (list_[i]->SignalName() == QLatin1String(name)) at = i;
        const bool have = at < list_.size();
        if (have && !Wanted(name)) {
            Drop(at);
        } else if (!have && Wanted(name)) {
            // In the menu's order: after every signal that comes before it.
            size_t pos = 1;
            for (const char* before : kTableSignals) {
                if (qstrcmp(before, name) == 0) break;
                for (const auto& s : list_)
                    if (s->SignalName() == QLatin1String(before)) ++pos;
            }
            list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, list_.size())), MakeSignal(name));
        }
    }
    publisher_.Notify(kSignalListEvent);
    UpdateStatus();
}

// operator[] makes an entry with serial 0 for a signal not yet known.
TSignalManager::TPending& TSignalManager::PendingOf(const TDBBaseSignal& signal) { return pending_[&signal]; }

int64_t TSignalManager::TableVersion(const TDBBaseSignal& signal) {
    const TCacheTableItem* table =
        CacheSnapshot ? CacheSnapshot->Tables().FindTable(signal.TableName(), signal.TableParams()) : nullptr;
    return table ? table->Version() : 0;
}

// A count under way is flagged to run again once its version falls behind. An idle signal is
// counted when it never was, or when its table's version changed.
void TSignalManager::Poll() {
    if (!active_) return;
    for (const auto& signal : list_) {
        const int64_t version = TableVersion(*signal);
        const TPending& pending = PendingOf(*signal);
        if (pending.counting) {
            if (version != pending.requested) Request(*signal);
        } else if (!signal->Counted || signal->LastVersion != version) {
            Request(*signal);
        }
    }
    UpdateStatus();
}

void TSignalManager::Request(TDBBaseSignal& signal) {
    TPending& pending = PendingOf(signal);
    if (pending.counting)
        pending.again = true;
    else
        StartCount(signal);
}

void TSignalManager::StartCount(TDBBaseSignal& signal) {
    // Without a reader nothing is marked counting, so the next Poll asks again.
    if (!CacheData || !CacheData->Reader()) return;
    TPending& pending = PendingOf(signal);
    pending.counting = true;
    pending.again = false;
    pending.requested = TableVersion(signal);
    ++evaluations_[signal.SignalName()];
    auto state = signal.State;
    auto token = self_;
    const int serial = pending.serial;
    const QString name = signal.SignalName();
    const auto hook = TestHook;
    CacheData->Reader()->Post([state, token, serial, name, hook] {
        TSignalCountResult result;
        // A read that raises is logged and hands back the previous numbers, marked Failed.
        try {
            result = state->Count();
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Counting the signal %1").arg(name), e);
            result = state->Numbers();
            result.Failed = true;
        }
        if (hook) hook(name);
        RunOnMainThread([token, serial, result] {
            if (*token) (*token)->Counted(serial, result);
        });
    });
}

// Looking the signal up by serial rather than by pointer ignores results for signals dropped or
// remade after the count was posted.
void TSignalManager::Counted(int serial, const TSignalCountResult& result) {
    TDBBaseSignal* signal = nullptr;
    for (const auto& s : list_)
        if (pending_[s.get()].serial == serial) signal = s.get();
    if (!signal) return;  // dropped meanwhile
    TPending& pending = pending_[signal];
    pending.counting = false;
    if (result.Failed) {
        // Tried again when the table moves on, not at every poll.
        signal->LastVersion = pending.requested;
        signal->Counted = true;
    } else if (result.Cancelled) {
        pending.again = true;
    } else {
        // Compared before storing. A change in UrgentCount alone does not publish 13.
        const bool changed = signal->TotalCount != result.Total || signal->NewCount != result.Fresh;
        signal->LastVersion = pending.requested;
        signal->Counted = true;
        signal->TotalCount = result.Total;
        signal->NewCount = result.Fresh;
        signal->UrgentCount = result.Urgent;
        if (OnCounted) OnCounted(*signal, result.ReaderNs, result.Whole);
        if (changed || pending.publish) {
            pending.publish = false;
            publisher_.Notify(kSignalItemEvent, reinterpret_cast<intptr_t>(signal));
        }
    }
    if (!active_) return;
    // Anything that moved during the count starts another count at once, and AfterCheck waits for
    // that one to finish.
    if (pending.again) {
        StartCount(*signal);
        return;
    }
    AfterCheck(*signal);
}

void TSignalManager::AfterCheck(TDBBaseSignal& signal) {
    // An urgent message is shown at once and so counts as seen; without a viewer it stays news.
    if (!signal.CountsUrgent() || signal.UrgentCount <= 0 || !showUrgent_ || !ShowUrgent) return;
    // Request counts again, so the numbers drop to the marked state. If a count is under way, it
    // is flagged to repeat instead.
    auto state = signal.State;
    CacheData->Reader()->Post([state] { state->MarkAllSeen(); });
    Request(signal);
    ShowUrgent();
}

// withNews counts signals, not rows. Two new messages and one new report give "Signals: 2", and
// Kind comes from the first signal with news in list order.
void TSignalManager::UpdateStatus() {
    int withNews = 0;
    int kind = 0;
    for (const auto& signal : list_)
        if (signal->NewCount > 0) {
            if (withNews++ == 0) kind = signal->SignalKind();
        }
    if (withNews == 0) {
        // Already quiet: nothing is published, so idle polls stay silent.
        if (!status_.Blink && status_.Kind == 0) return;
        status_.Blink = false;
        status_.Kind = 0;
        status_.Text = Caption();
        publisher_.Notify(kSignalStatusEvent, reinterpret_cast<intptr_t>(&status_));
        if (Notifier) Notifier->Quiet();
        return;
    }
    const bool quietBefore = status_.Kind == 0;
    // While news remains, the image flips on every poll unless dontAll_ holds it still. A notice
    // goes out only on the change from quiet to news.
    status_.Blink = dontAll_ ? false : !status_.Blink;
    status_.Kind = kind;
    status_.Text = Format("%s: %d", {Caption(), withNews});
    if (quietBefore && !dontAll_) Notice();
    publisher_.Notify(kSignalStatusEvent, reinterpret_cast<intptr_t>(&status_));
}

void TSignalManager::Notice() {
    if (!Notifier) return;
    TSignalNotice notice;
    notice.Summary = status_.Text;
    for (const auto& signal : list_)
        if (signal->NewCount > 0) notice.Lines << MenuLine(*signal);
    const bool active = Notifier->AppActive();
    notice.Sound = soundOn_;
    // Attention is asked for when flashing is on or the terminal is active. A desktop notification
    // is asked for only when it is not active.
    notice.Attention = flashOn_ || active;
    notice.Desktop = !active;
    Notifier->Notice(notice);
}

void TSignalManager::MarkAsRead(int index) {
    if (index < 0 || index >= static_cast<int>(list_.size()) || !CacheData || !CacheData->Reader()) return;
    TDBBaseSignal& signal = *list_[static_cast<size_t>(index)];
    auto state = signal.State;
    CacheData->Reader()->Post([state] { state->MarkAllSeen(); });
    // publish makes Counted send 13 for this signal even if its numbers come back unchanged.
    PendingOf(signal).publish = true;
    Request(signal);
}

void TSignalManager::MarkFirstWithNews() {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i]->NewCount > 0) {
            MarkAsRead(static_cast<int>(i));
            return;
        }
}

void TSignalManager::MarkSeen(const QString& signalName, qint64 key) {
    if (!CacheData || !CacheData->Reader()) return;
    for (const auto& signal : list_)
        if (signal->SignalName() == signalName) {
            auto state = signal->State;
            CacheData->Reader()->Post([state, key] { state->MarkSeen(key); });
            Request(*signal);
        }
}

void TSignalManager::SaveSeen() {
    if (!stored_) return;
    try {
        // Each KeepSeen waits for the reader. An empty file name skips the write, and stored_ is
        // released even after an exception.
        for (const auto& signal : list_) KeepSeen(*signal);
        if (!stored_->FileName().isEmpty()) stored_->Save(user_.TradeDate);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TTableSignals.Save error"), e);
    }
    stored_.reset();
}

void TSignalManager::StopSignals() {
    timer_->stop();
    // Counts under way stop early. With list_ and pending_ cleared, their results match no serial
    // and are dropped.
    for (const auto& signal : list_) signal->State->Cancel = true;
    list_.clear();
    pending_.clear();
    active_ = false;
    if (SignalManager == this) SignalManager = nullptr;
    status_ = {};
    status_.Text = Caption();
    publisher_.Notify(kSignalListEvent);
}

bool TSignalManager::Busy() const {
    for (const auto& [signal, pending] : pending_)
        if (pending.counting || pending.again) return true;
    return false;
}

int TSignalManager::Evaluations(const QString& signalName) const {
    const auto it = evaluations_.find(signalName);
    return it == evaluations_.end() ? 0 : it->second;
}
