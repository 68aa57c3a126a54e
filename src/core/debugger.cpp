/*
 * Sends exceptions raised in event handlers to the log. The global Debugger points at the most
 * recently constructed TDebugger, and ReportEventLoopException uses it when it is set, or else
 * logs the same Describe text itself.
 */
#include "core/debugger.h"

#include "core/exception.h"
#include "core/log.h"

#include <QMetaObject>
#include <QObject>

TDebugger* Debugger = nullptr;

TDebugger::TDebugger() { Debugger = this; }

TDebugger::~TDebugger() {
    // Clears the global only while it still points here, so a newer debugger stays registered when
    // an older one is destroyed.
    if (Debugger == this) Debugger = nullptr;
}

QString TDebugger::Describe(const QObject* sender, const std::exception* error) {
    QString text;
    if (sender)
        text += QStringLiteral("Class: ") + QLatin1String(sender->metaObject()->className()) + QStringLiteral(". ");
    text += QStringLiteral("Exception: ");
    text += error ? ExceptionMessage(*error) : QStringLiteral("unknown exception");
    return text;
}

void TDebugger::HandleException(const QObject* sender, const std::exception* error) {
    Log(Describe(sender, error), llError);
}

void ReportEventLoopException(const QObject* sender, const std::exception* error) {
    if (Debugger)
        Debugger->HandleException(sender, error);
    else
        Log(TDebugger::Describe(sender, error), llError);
}
