/*
 * Runs one action for a key that several of the window's actions carry. The constructor puts this
 * object as an event filter on every action whose key another action also carries. TakeKeys takes
 * those keys away from the window's other shortcuts and actions. When Qt reports a shared key as
 * ambiguous, eventFilter picks one enabled, visible action and triggers it, preferring the first
 * one the offered list names. Sharing and SharedKeys read the actions' shortcuts anew on each
 * call, but filters are installed only in the constructor.
 */
#include "shell/shared_keys.h"

#include <QAction>
#include <QSet>
#include <QShortcut>
#include <QShortcutEvent>
#include <QWidget>

#include <algorithm>

TSharedKeys::TSharedKeys(QWidget& window, const std::vector<QAction*>& actions, std::function<QStringList()> offered)
    : QObject(&window), window_(window), actions_(actions), offered_(std::move(offered)) {
    // Only actions in a shared key get the filter, so a key held by one action is left to Qt's own
    // handling.
    for (const QKeySequence& key : SharedKeys())
        for (QAction* a : Sharing(key)) a->installEventFilter(this);
}

QList<QAction*> TSharedKeys::Sharing(const QKeySequence& key) const {
    QList<QAction*> sharing;
    // An empty key is never treated as shared.
    if (key.isEmpty()) return sharing;
    for (QAction* a : actions_)
        if (a->shortcuts().contains(key)) sharing << a;
    // A key held by a single action gives an empty list, so callers can test isEmpty to mean "not
    // shared".
    return sharing.size() > 1 ? sharing : QList<QAction*>();
}

QList<QKeySequence> TSharedKeys::SharedKeys() const {
    QList<QKeySequence> keys;
    for (QAction* a : actions_)
        for (const QKeySequence& key : a->shortcuts())
            if (!keys.contains(key) && !Sharing(key).isEmpty()) keys << key;
    return keys;
}

void TSharedKeys::TakeKeys() {
    // The owned keys are kept as their portable text, such as "Ctrl+F4", and compared that way
    // below.
    QSet<QString> owned;
    for (QAction* a : actions_)
        for (const QKeySequence& key : a->shortcuts()) owned.insert(key.toString());
    // findChildren searches the whole widget tree, so shortcuts in nested widgets are found too;
    // they are disabled, not deleted.
    for (QShortcut* shortcut : window_.findChildren<QShortcut*>())
        if (owned.contains(shortcut->key().toString())) shortcut->setEnabled(false);
    for (QAction* a : window_.findChildren<QAction*>()) {
        // The dispatcher's own actions keep their keys.
        if (std::find(actions_.begin(), actions_.end(), a) != actions_.end()) continue;
        QList<QKeySequence> keys = a->shortcuts();
        const auto taken = std::remove_if(keys.begin(), keys.end(),
                                          [&owned](const QKeySequence& k) { return owned.contains(k.toString()); });
        // An action with none of the owned keys is left untouched rather than given its shortcuts
        // again.
        if (taken == keys.end()) continue;
        keys.erase(taken, keys.end());
        a->setShortcuts(keys);
    }
}

bool TSharedKeys::eventFilter(QObject* watched, QEvent* event) {
    // Only ambiguous shortcut events are handled here; all others go on as usual.
    if (event->type() != QEvent::Shortcut) return QObject::eventFilter(watched, event);
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (!shortcut->isAmbiguous()) return QObject::eventFilter(watched, event);
    QList<QAction*> enabled;
    for (QAction* a : Sharing(shortcut->key()))
        if (a->isEnabled() && a->isVisible()) enabled << a;
    // The event is consumed even when no sharing action is enabled, so the key then runs nothing.
    if (enabled.isEmpty()) return true;
    QAction* run = enabled.first();
    const QStringList offered = offered_ ? offered_() : QStringList();
    // Names are tried first to last, and the first one matching an enabled action wins; the name
    // is a copy so a group's current item can replace it.
    for (QString name : offered) {
        // A group the window offers stands for the item it would run.
        for (const QAction* a : actions_)
            if (a->objectName() == name && a->property("current").isValid()) name = a->property("current").toString();
        const auto found =
            std::find_if(enabled.begin(), enabled.end(), [&name](const QAction* a) { return a->objectName() == name; });
        if (found != enabled.end()) {
            run = *found;
            break;
        }
    }
    run->trigger();
    // Returning true keeps Qt from handling the ambiguous key any further.
    return true;
}
