#pragma once

// The window shown while the terminal starts.

#include <QWidget>

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
};

// Creates and shows the splash unless it exists, and lets it paint at once.
void ShowSplash();
// Frees the splash when it exists.
void HideSplash();
// The splash while it exists (null otherwise).
TfrmSplash* Splash();
