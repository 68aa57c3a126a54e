#pragma once

// SIGINT, SIGTERM and SIGHUP (Ctrl+C in the shell, the desktop's log-out, kill) end the terminal
// as the user would end it: the first one is told on the main thread, which logs off and closes;
// a second one while that goes on ends the process at once.
//
// The embedded database library takes these signals over when it is first used and then leaves
// the process running, so Install is called again once it has been (after each log-on).

#include <QObject>

class QSocketNotifier;

class TQuitSignals : public QObject {
    Q_OBJECT
public:
    explicit TQuitSignals(QObject* parent = nullptr);
    ~TQuitSignals() override;

    // Takes the signals (again); any thread.
    static void Install();

signals:
    // On the main thread, once per signal taken.
    void Requested(int signal);

private:
    void Read();
    QSocketNotifier* notifier_ = nullptr;
};
