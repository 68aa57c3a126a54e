#pragma once

// An application whose event dispatch hands exceptions to the debugger
// instead of letting them end the program.

#include "core/debugger.h"
#include "core/log.h"

#include <QEvent>
#include <QObject>

template <class Base>
class TGuardedApplication : public Base {
public:
    using Base::Base;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(receiver, &e);
        } catch (...) {
            Report(receiver, nullptr);
        }
        return false;
    }

private:
    // Nothing may leave notify, the debugger's own failure included: Qt does not unwind
    // through its event loop.
    static void Report(QObject* receiver, const std::exception* error) noexcept {
        try {
            ReportEventLoopException(receiver, error);
        } catch (...) {
            LogCurrentException(QStringLiteral("Application.notify error"));
        }
    }
};
