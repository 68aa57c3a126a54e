#pragma once

// What the log-on asks the user: the shell answers with dialogs, tests and the probe headless.

#include <QString>
#include <QStringList>

struct TLogonAnswers {
    QString Login;
    QString Password;
    QString NetworkId;  // the connection chosen; empty keeps the selected one
    bool NoCache = false;
    bool NoLayout = false;
    bool TurnOnLogging = false;
};

class ILogonUI {
public:
    virtual ~ILogonUI() = default;
    // The log-on dialog; false when the user cancels.
    virtual bool AskLogon(TLogonAnswers& answers) = 0;
    enum TUpdateAnswer { uaContinue = 0, uaLogOff = 1, uaUpdate = 2 };
    // The server offers another build.
    virtual TUpdateAnswer AskUpdate(const QString& version) { (void)version; return uaContinue; }
    // The boards to work on; false when the user cancels. `available` lists the board codes.
    virtual bool AskBoards(const QStringList& available, QStringList& chosen) = 0;
};
