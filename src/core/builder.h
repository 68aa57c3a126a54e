#pragma once

// The composition root: creates the services in their phases and frees them in reverse.

#include <functional>

class TBuilder {
public:
    void CreateStartServices();
    void FreeStartServices();
    // After the message loop: the alert monitor's message, if it ended the run.
    void ShowAlert();

    // Shows the main window, creating it first; set by the program entry.
    std::function<void()> ShowMainWindow;
};

TBuilder& Builder();
