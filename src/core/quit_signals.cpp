/*
 * Turns SIGINT, SIGTERM and SIGHUP into the Requested signal through a self-pipe. The handler only
 * writes the signal number to the pipe. A socket notifier on the read end runs Read on the main
 * thread. The pipe and flag are file-scope and shared by all instances.
 */
#include "core/quit_signals.h"

#include "core/log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler writes the signal's number into the pipe; the main thread reads it.
int pipe_[2] = {-1, -1};
volatile std::sig_atomic_t asked_ = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signal) {
    // A second signal, or one with no pipe, restores the default action and raises the signal
    // again.
    if (asked_ || pipe_[1] < 0) {
        // Asked again while closing, or nobody listens: the default action, at once.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    asked_ = 1;
    // errno is restored because the interrupted code may read it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipe_[1], &byte, 1);
    errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent) {
    // O_NONBLOCK keeps the handler's write from blocking and ends Read's loop once the pipe is
    // empty.
    if (pipe_[0] < 0 && ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        Log(QStringLiteral("QuitSignals: no pipe; the signals keep their default action."), llWarning);
        return;
    }
    asked_ = 0;
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TQuitSignals::Read);
    Install();
}

TQuitSignals::~TQuitSignals() {
    // Defaults are restored before closing, so no handler writes to a closed descriptor.
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    if (pipe_[0] >= 0) {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    pipe_[0] = pipe_[1] = -1;
}

void TQuitSignals::Install() {
    if (pipe_[1] < 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

void TQuitSignals::Read() {
    unsigned char byte = 0;
    while (::read(pipe_[0], &byte, 1) == 1) {
        Log(QStringLiteral("QuitSignals: signal %1 received; the terminal closes.").arg(byte), llInfo);
        emit Requested(byte);
    }
}
