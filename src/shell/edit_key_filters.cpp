/*
 * Swallows a key press in a line edit, with a beep, when its character falls outside a filter. An
 * event filter object, owned by the edit, sees each key press and asks KeyAllowed about every
 * character of the key's text. It sees typed keys only, so text set on the field in code does not
 * pass through it.
 */
#include "shell/edit_key_filters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class TKeyFilterObject : public QObject {
public:
    TKeyFilterObject(TEditKeyFilter filter, QObject* parent) : QObject(parent), filter_(filter) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text (arrows, Home, Delete) and shortcuts with a modifier edit, not type.
        if (key->text().isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // One refused character in the key's text rejects the whole key.
        for (const QChar c : key->text()) {
            if (!KeyAllowed(filter_, c)) {
                QApplication::beep();
                // Returning true consumes the event, so the edit never receives the key.
                return true;
            }
        }
        return false;
    }

private:
    TEditKeyFilter filter_;
};

}  // namespace

// The listed control codes pass for every filter, ahead of the character-class checks.
bool KeyAllowed(TEditKeyFilter filter, QChar c) {
    // Ctrl+C, backspace, tab, enter, Ctrl+V and Ctrl+X.
    switch (c.unicode()) {
    case 3:
    case 8:
    case 9:
    case 13:
    case 22:
    case 24: return true;
    default: break;
    }
    const char16_t u = c.unicode();
    const bool digit = u >= u'0' && u <= u'9';
    switch (filter) {
    case TEditKeyFilter::Identifier: return digit || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
    case TEditKeyFilter::Address: return digit || u == u'.' || u == u':';
    case TEditKeyFilter::Port: return digit;
    }
    return false;
}

void SetKeyFilter(QLineEdit& edit, TEditKeyFilter filter) {
    // The filter object is a child of the edit and is destroyed with it.
    edit.installEventFilter(new TKeyFilterObject(filter, &edit));
}
