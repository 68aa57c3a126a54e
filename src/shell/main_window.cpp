#include "shell/main_window.h"

#include <QStatusBar>

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("RAVO Quillet"));
    resize(1024, 700);
    statusBar()->showMessage(QStringLiteral("Disconnected"));
}
