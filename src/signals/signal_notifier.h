#pragma once

// How the signals tell the user that news arrived: the manager decides when and what, the
// notifier (the desktop's, or a recording one) how.

#include <QString>
#include <QStringList>

// One notice, given once when news arrives after a quiet spell.
struct TSignalNotice {
    QString Summary;    // the status text, "Signals: 2"
    QStringList Lines;  // per signal with news, its menu line
    bool Sound = false;
    bool Attention = false;  // the taskbar's urgency hint
    bool Desktop = false;    // a desktop notification (the terminal is not active)
};

class ISignalNotifier {
public:
    virtual ~ISignalNotifier() = default;
    // Whether the terminal is the active application.
    virtual bool AppActive() const = 0;
    virtual void Notice(const TSignalNotice& notice) = 0;
    // Everything is read: a notice still shown may go.
    virtual void Quiet() = 0;
};
