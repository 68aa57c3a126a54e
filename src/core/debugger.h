#pragma once

// Writes every exception that reaches the event loop to the log; nothing is shown.

#include "core/dobject.h"

#include <QString>

#include <exception>

class QObject;

class TDebugger : public TDObject {
public:
    TDebugger();
    ~TDebugger() override;
    // The line written for an exception raised while `sender` handled an event.
    static QString Describe(const QObject* sender, const std::exception* error);
    void HandleException(const QObject* sender, const std::exception* error);
};

extern TDebugger* Debugger;

// Called by the application's event dispatch when a handler raised.
void ReportEventLoopException(const QObject* sender, const std::exception* error);
