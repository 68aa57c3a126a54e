#pragma once

// The Signals toolbar: one button with the status ("Signals: 2") and, while news is unread, the
// picture of the first signal with news, shown and hidden at each tick of the signals. Its menu
// lists the signals with their new and total rows; an item marks its signal read, the button the
// first one with news.

#include <QToolBar>

class QMenu;
class QToolButton;
class TBaseSignal;
class TSignalManager;

class TSignalsToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit TSignalsToolbar(TSignalManager& manager, QWidget* parent = nullptr);

    // The menu made anew from the manager's list (a signal added or dropped, the language).
    void Rebuild();
    // The button as the manager's status says.
    void ShowStatus();
    // One signal's item after a count.
    void UpdateItem(const TBaseSignal* signal);

    QToolButton* Button() const { return button_; }
    QMenu* Menu() const { return menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowItem(QAction* action, const TBaseSignal& signal);

    TSignalManager& manager_;
    QToolButton* button_;
    QMenu* menu_;
};
