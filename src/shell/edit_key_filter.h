#pragma once

// The character filters of the dialogs' edit fields. A validator is the one gate every way of
// putting text into a field passes (typing, pasting, dropping, setting it from a file), so the
// filter strips what it refuses there and keeps the rest of the text.

#include <QValidator>

#include <functional>

class QLineEdit;

enum class TKeyFilterKind { Identifier, Address, Port };

bool KeyFilterAccepts(TKeyFilterKind kind, QChar c);
// Removes the refused characters from the text, moving the caret position with it; returns them.
QString ApplyKeyFilter(TKeyFilterKind kind, QString& text, int& pos);

class TKeyFilterValidator : public QValidator {
    Q_OBJECT
public:
    // `maxLength` (0: none) is applied after the refused characters are gone, so a long pasted
    // text loses only what the filter refuses and what lies past the limit.
    TKeyFilterValidator(TKeyFilterKind kind, int maxLength, QObject* parent);
    State validate(QString& input, int& pos) const override;
    // Told the refused characters of each change, after the beep.
    std::function<void(const QString& refused)> OnRefused;

private:
    TKeyFilterKind kind_;
    int maxLength_;
};

// Puts a filter and a length limit on the field; the validator belongs to the field.
TKeyFilterValidator* SetKeyFilter(QLineEdit& edit, TKeyFilterKind kind, int maxLength);
