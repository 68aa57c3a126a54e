/*
 * Filters the text put into a line edit by character class and then cuts it to a length, both
 * inside the validator, so the field never holds refused or overlong text. KeyFilterAccepts tests
 * one character, ApplyKeyFilter strips a whole string with it and moves the caret, and the
 * validator runs that before the length cut.
 */
#include "shell/edit_key_filter.h"

#include <QApplication>
#include <QLineEdit>

bool KeyFilterAccepts(TKeyFilterKind kind, QChar c) {
    const char16_t u = c.unicode();
    const bool digit = u >= u'0' && u <= u'9';
    switch (kind) {
    case TKeyFilterKind::Identifier: return digit || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
    case TKeyFilterKind::Address: return digit || u == u'.' || u == u':';
    case TKeyFilterKind::Port: return digit;
    }
    return false;
}

QString ApplyKeyFilter(TKeyFilterKind kind, QString& text, int& pos) {
    QString refused;
    QString kept;
    kept.reserve(text.size());
    int newPos = pos;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (KeyFilterAccepts(kind, text[i])) {
            kept += text[i];
        } else {
            refused += text[i];
            // Only refused characters left of the caret move it. For Identifier, "ab-c" with pos 4
            // keeps "abc" and pos 3.
            if (i < pos) --newPos;
        }
    }
    // When nothing is refused, the text and the caret are left untouched.
    if (!refused.isEmpty()) {
        text = kept;
        pos = std::max(0, newPos);
    }
    return refused;
}

TKeyFilterValidator::TKeyFilterValidator(TKeyFilterKind kind, int maxLength, QObject* parent)
    : QValidator(parent), kind_(kind), maxLength_(maxLength) {}

QValidator::State TKeyFilterValidator::validate(QString& input, int& pos) const {
    const QString refused = ApplyKeyFilter(kind_, input, pos);
    if (!refused.isEmpty()) {
        QApplication::beep();
        if (OnRefused) OnRefused(refused);
    }
    if (maxLength_ > 0 && input.size() > maxLength_) {
        // What goes is the end of the text just put in, before the caret, as a length limit would
        // refuse it; the text around it stays.
        const int excess = static_cast<int>(input.size()) - maxLength_;
        // With a limit of 10, 13 characters and the caret at 8 give excess 3, so characters 5 to 7
        // go and the caret lands at 5. With the caret at 2 the tail past 10 is cut instead.
        if (pos >= excess) {
            input.remove(pos - excess, excess);
            pos -= excess;
        } else {
            input.truncate(maxLength_);
            pos = std::min(pos, maxLength_);
        }
    }
    // The result is always Acceptable, because refused and overlong text has already been removed
    // from input.
    return Acceptable;
}

TKeyFilterValidator* SetKeyFilter(QLineEdit& edit, TKeyFilterKind kind, int maxLength) {
    auto* validator = new TKeyFilterValidator(kind, maxLength, &edit);
    edit.setValidator(validator);
    return validator;
}
