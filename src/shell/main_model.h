#pragma once

// The main window's model: the connection state and its status line, the window title, full
// screen. It follows the user's events on the shared chain and tells its views through its
// publisher; the window only shows what it says.

#include "core/dobject.h"
#include "core/publisher.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TTransactions;
class TFinder;
class TValueSetsManager;
class TSignalManager;

class TMainModel;

// The status line: state colour, server time and date, the status text and the load progress.
class TMainStatus {
public:
    explicit TMainStatus(TMainModel& model) : model_(model) {}
    static constexpr uint32_t InitialColour = 0xF2F2F2;

    uint32_t Colour() const { return colour_; }  // 0xRRGGBB
    QString TimeText() const { return time_; }
    QString DateText() const { return date_; }
    QString Text() const { return text_; }
    // -1: no progress shown.
    int32_t Progress() const { return progress_; }

    void SetColour(uint32_t colour);
    void SetTimeText(const QString& text);
    void SetDateText(const QString& text);
    void SetText(const QString& text);
    void SetProgress(int32_t progress);
    // Changes between these reach the views once, at the last EndUpdate.
    void BeginUpdate() { ++updates_; }
    void EndUpdate();

private:
    void Changed();
    TMainModel& model_;
    uint32_t colour_ = InitialColour;
    QString time_, date_, text_;
    int32_t progress_ = -1;
    int updates_ = 0;
    bool pending_ = false;
};

class TMainModel : public TDObject {
public:
    enum TState : uint8_t { msConnecting = 1, msDisconnecting = 2, msLoggedOut = 3, msLoggedIn = 4, msWorking = 5 };
    // Publisher events for the views.
    enum TEvent : int32_t {
        meStateChanged = 1,
        meStatusChanged = 2,
        meViewChanged = 3,
        meTitleChanged = 4,
        meDataActions = 5,
        meSheetsChanged = 6,
        meSheetSelected = 7,
        meTableSelected = 8,
        meToolbarImages = 10,
        meSignalsToolbar = 11,
        meSignal = 12,
        meMessage = 13,
        meWindowList = 14
    };
    static constexpr uint32_t YellowColour = 0xFFFF00, RedOrangeColour = 0xFF2B05, GreenColour = 0x00FB9E;

    TMainModel();
    ~TMainModel() override;
    bool ActionExecute(TDAction* action) override;

    uint8_t State() const { return state_; }
    // No action for 0 or the current state; every change ends with meStateChanged.
    void SetState(uint8_t state);
    TMainStatus& Status() { return status_; }
    const TMainStatus& Status() const { return status_; }
    QString Title() const { return title_; }
    void RebuildTitle();
    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool on);

    // Whether the window may close now; false while the log-on's tables are still loading.
    bool CanClose() const;

    // The transaction actions.
    TTransactions& Transactions() { return *transactions_; }
    // The security finder; a new text refreshes the data actions (meDataActions).
    TFinder& Finder() { return *finder_; }

    // The user's data sets: read when work begins, kept and emptied at the log-off. `ValueSets`
    // points at them while the model lives.
    TValueSetsManager& ValueSetsManager() { return *valueSets_; }
    bool UseValueSets() const;
    // Applies the data sets or stops (in memory; the file takes it at the next save); the
    // manager's subscribers and the data actions hear of it.
    void SetUseValueSets(bool on);
    // The editor works on a copy read from the file: the own sets are saved first, the copy is
    // shown by `show` and, when it says OK, saved and read back here.
    bool EditValueSets(const std::function<bool(TValueSetsManager& copy)>& show);

    // The signals: made with the model, counting from StartSignals (just after work begins) to
    // the log-off; they report to the model's publisher (meSignalsToolbar, meSignal, meMessage).
    TSignalManager& Signals() { return *signals_; }
    void StartSignals();

    TDPublisher& Publisher() { return publisher_; }
    void Notify(int32_t eventId, intptr_t param = 0) override { publisher_.Notify(eventId, param); }
    // The session ended by the server: the status line says why, on one line.
    void ShowSessionEnded(const QString& reason);

private:
    void ShowState(uint32_t colour, const QString& text, bool clearTime);
    // The status line's words for a state, in the language now chosen.
    static QString StateText(uint8_t state);

    void StartValueSets();
    void EndValueSets();
    // Keeps what the user has seen and stops counting.
    void EndSignals();

    TDPublisher publisher_;
    TMainStatus status_{*this};
    uint8_t state_ = 0;
    QString title_;
    bool fullScreen_ = false;
    std::unique_ptr<TTransactions> transactions_;
    std::unique_ptr<TFinder> finder_;
    std::unique_ptr<TValueSetsManager> valueSets_;
    bool valueSetsStarted_ = false;
    std::unique_ptr<TSignalManager> signals_;
};
