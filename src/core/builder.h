#pragma once

// The composition root: creates the services in their phases and frees them in reverse.

#include <functional>

class TBuilder {
public:
    void CreateStartServices();
    void FreeStartServices();

    // Shows the main window, creating it first; set by the program entry.
    std::function<void()> ShowMainWindow;
};

TBuilder& Builder();

// The program's four-number version, as "1.2.3.4".
const char* ProgramVersion();
