#pragma once

// The program's own language tables served to Qt: a group is a Qt context and a key its
// source text. Installed on the application while a language other than English is active,
// so that Qt tells every window of a change (QEvent::LanguageChange) and Qt's own widgets
// find their texts in the same tables.

#include <QTranslator>

class TTranslator;

class TTableTranslator : public QTranslator {
public:
    explicit TTableTranslator(const TTranslator& tables) : tables_(tables) {}

    // The table's text, or empty (Qt then keeps the source text).
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    // Never empty: Qt installs only translators that have texts.
    bool isEmpty() const override { return false; }

private:
    const TTranslator& tables_;
};
