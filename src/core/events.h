#pragma once

// The catalogue of events that services publish on the shared chain.

#include "core/dobject.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

// Before the log-on request; any false stops the log-on.
class TOnUserConnecting : public TDAction {
public:
    using TDAction::TDAction;
};

// Before the log-off request; any false stops the log-off.
class TOnUserDisconnecting : public TDAction {
public:
    using TDAction::TDAction;
};

// After a successful log-on; any false makes the log-on report failure.
class TOnUserLoggedIn : public TDAction {
public:
    using TDAction::TDAction;
    int32_t SessionId = 0;
    QString Login;
    QString MetadataVersion;
    QString UpdateVersion;
    QDateTime TradeDate;
    QString Boards;  // selected board codes, comma-separated
};

// After log-off, and after a failed log-on.
class TOnUserLoggedOut : public TDAction {
public:
    using TDAction::TDAction;
};

// A connection profile is applied.
class TOnApplyProfile : public TDAction {
public:
    using TDAction::TDAction;
    QString Host;
    uint16_t Port = 0;
    QString ServerPath;
    QString Language;
    QString Scheme;  // "https" for an encrypted link; empty: plain HTTP
};

class TOnApplyUserProfile : public TDAction {
public:
    using TDAction::TDAction;
};

// The connection profile has loaded its file.
class TOnLoadProfile : public TDAction {
public:
    using TDAction::TDAction;
};

class TOnLoadUserProfile : public TDAction {
public:
    using TDAction::TDAction;
};

// The translator has loaded the tables of a language.
class TOnSelectLanguage : public TDAction {
public:
    using TDAction::TDAction;
};

// Handled by the user-interface facade; nobody in the program publishes it.
class TExecuteUIAction : public TDAction {
public:
    using TDAction::TDAction;
    uint8_t ActionCode = 0;
};

// Once a second; every subscriber is visited.
class TOnTimerTick : public TDAction {
public:
    using TDAction::TDAction;
    int32_t TimerId = 1;
    int32_t TickCount = 0;
};

// The server time changed; read it from the system-time service.
class TOnSysTimeChange : public TDAction {
public:
    using TDAction::TDAction;
};

// New board selection; every subscriber is visited.
class TOnSelectBoards : public TDAction {
public:
    using TDAction::TDAction;
    QString Boards;
};

// Loading progress; delivered to the first subscriber only.
class TOnInitialization : public TDAction {
public:
    using TDAction::TDAction;
    QString Status;
    int32_t Progress = 0;
};

class TOnBeginingWork : public TDAction {
public:
    using TDAction::TDAction;
};
