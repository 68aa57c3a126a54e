#pragma once

// An application whose event dispatch hands exceptions to the debugger
// instead of letting them end the program.

#include "core/debugger.h"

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
            ReportEventLoopException(receiver, &e);
        } catch (...) {
            ReportEventLoopException(receiver, nullptr);
        }
        return false;
    }
};
