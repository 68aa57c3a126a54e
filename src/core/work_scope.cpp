/*
 * Counts nested scopes per thread and holds work asked for inside them. RunOutside runs work at
 * once when no scope is open and queues it otherwise. When the outermost scope ends, the queue is
 * posted to the application's event loop, or run directly when there is no application.
 */
#include "core/work_scope.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>
#include <vector>

namespace {

thread_local int depth = 0;
thread_local std::vector<std::function<void()>> deferred;

}  // namespace

TWorkScope::TWorkScope() { ++depth; }

TWorkScope::~TWorkScope() {
    if (--depth > 0 || deferred.empty()) return;
    std::vector<std::function<void()>> work;
    // The queue is swapped out before posting, so work queued later starts a fresh list.
    work.swap(deferred);
    // Posted, not run: the code that held the scope is still on the stack.
    QCoreApplication* app = QCoreApplication::instance();
    for (auto& w : work) {
        if (app)
            QMetaObject::invokeMethod(app, std::move(w), Qt::QueuedConnection);
        else
            w();
    }
}

bool TWorkScope::Active() { return depth > 0; }

bool TWorkScope::RunOutside(std::function<void()> work) {
    if (depth > 0) {
        deferred.push_back(std::move(work));
        return false;
    }
    work();
    return true;
}
