#pragma once

// The benchmarks' log-on: the terminal's own, headless, as TRADER1 on board EQBR.

#include "app/builder.h"
#include "core/log.h"
#include "core/logon_ui.h"
#include "data/trade_data.h"
#include "net/profile.h"
#include "net/select_boards_model.h"

#include <QElapsedTimer>

#include <cstdio>

class TBenchLogonUI : public ILogonUI {
public:
    bool AskLogon(TLogonAnswers& a) override {
        a.Login = "TRADER1";
        a.Password = "demo1";
        a.TurnOnLogging = qEnvironmentVariableIsSet("LIVE_BENCH_LOG");
        return true;
    }
    bool AskBoards(TSelectBoardsModel& model) override {
        BoardsChosen().start();
        return model.Choose({"EQBR"});
    }
    // Started when the user chooses the boards: what the log-on shows from then on is the terminal's time.
    static QElapsedTimer& BoardsChosen() {
        static QElapsedTimer clock;
        return clock;
    }
};

// Starts the terminal's services and logs on to the server on that loopback port; the
// milliseconds it took, or -1 when the log-on failed. The address is for this run only.
inline qint64 BenchLogOn(int port, const QString& language = QString()) {
    static TBenchLogonUI ui;
    Builder().LogonUI = &ui;
    Builder().CreateStartServices();
    Profile->BeginUpdate();
    if (!language.isEmpty()) Profile->SetLanguage(language);
    Profile->Networks().Selected()->Host = "127.0.0.1";
    Profile->Networks().Selected()->Port = static_cast<uint16_t>(port);
    QElapsedTimer logon;
    logon.start();
    const bool ok = Builder().ExecuteLoginDlg() && TradeData;
    const qint64 ms = logon.elapsed();
    if (qEnvironmentVariableIsSet("LIVE_BENCH_LOG")) std::printf("log: %s\n", LogFileName().toUtf8().constData());
    if (!ok) std::fprintf(stderr, "the benchmark's log-on failed\n");
    return ok ? ms : -1;
}
