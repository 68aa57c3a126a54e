#pragma once

// One key, one command in the main window. The window's actions own their keys: a widget's own
// shortcut for a key an action has (the pager's Ctrl+F4, the sheet bar's back button) is
// switched off. Actions that share a key on purpose (Delete withdraws an order, a book's orders,
// a deal or a report, each in its own windows) are enabled in disjoint selections; should more
// than one be enabled at once, Qt finds the key ambiguous and runs none, so the dispatcher runs
// the one the selected window offers (else the first enabled) instead.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QWidget;

class TSharedKeys : public QObject {
    Q_OBJECT
public:
    // offered: the action names the selected window offers (its row menu's), first first.
    TSharedKeys(QWidget& window, const std::vector<QAction*>& actions, std::function<QStringList()> offered);

    // Switches off the window's other shortcuts and actions for the keys the actions own; run
    // once the window's widgets are made.
    void TakeKeys();
    // The actions that share a key with another.
    QList<QAction*> Sharing(const QKeySequence& key) const;
    QList<QKeySequence> SharedKeys() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::vector<QAction*> actions_;
    std::function<QStringList()> offered_;
};
