#pragma once

// What the log-on asks the user: the shell answers with dialogs, tests and the probe headless.

#include <QString>
#include <QStringList>

class TSelectBoardsModel;

struct TLogonAnswers {
    QString Login;
    QString Password;
    QString NetworkId;  // the connection chosen; empty keeps the selected one
    bool NoCache = false;
    bool NoLayout = false;
    bool TurnOnLogging = false;
    // The user's lock, when another host holds it, is taken over without asking.
    bool TakeOverLock = false;
};

class ILogonUI {
public:
    virtual ~ILogonUI() = default;
    // The log-on dialog; false when the user cancels.
    virtual bool AskLogon(TLogonAnswers& answers) = 0;
    enum TUpdateAnswer { uaContinue = 0, uaLogOff = 1, uaUpdate = 2 };
    // The server offers another build.
    virtual TUpdateAnswer AskUpdate(const QString& version) {
        (void)version;
        return uaContinue;
    }
    // The board selection: true when the user confirmed a selection the server took (the model
    // has applied it and told its subscribers); false when the user cancels.
    virtual bool AskBoards(TSelectBoardsModel& model) = 0;
};
