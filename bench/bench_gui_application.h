#pragma once

// The application of a benchmark that shows widgets: drawn offscreen unless a platform is named,
// and guarded as the terminal's own is.

#include "core/guarded_application.h"

#include <QApplication>

class TBenchGuiApplication : public TGuardedApplication<QApplication> {
public:
    TBenchGuiApplication(int& argc, char** argv) : TGuardedApplication<QApplication>(Offscreen(argc), argv) {}

private:
    // Before the application exists: it picks its platform when made.
    static int& Offscreen(int& argc) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};
