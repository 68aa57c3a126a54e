#pragma once

// Work on a thread during which the services it uses must not be freed: an initial load, a
// cache writer's step. A log-off or an exit asked for meanwhile (from a nested event loop such
// as a message box, or a timer) runs once the outermost scope of that thread has ended.

#include <functional>

class TWorkScope {
public:
    TWorkScope();
    ~TWorkScope();
    TWorkScope(const TWorkScope&) = delete;
    TWorkScope& operator=(const TWorkScope&) = delete;

    // Whether the calling thread is inside a scope.
    static bool Active();
    // Runs the work now outside any scope; inside one, queues it to run on the main thread's
    // event loop after the outermost scope has ended. Returns true when it ran now.
    static bool RunOutside(std::function<void()> work);
};
