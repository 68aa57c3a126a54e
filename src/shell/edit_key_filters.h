#pragma once

// Key filters of the connection fields: a key outside the filter is swallowed with a beep;
// the editing keys (copy, paste, cut, backspace, tab, enter) always pass.

#include <QObject>

#include <cstdint>

class QLineEdit;

enum class TEditKeyFilter : uint8_t {
    Identifier,  // letters "A"-"Z", "a"-"z", digits and "_"
    Address,     // digits, "." and ":"
    Port,        // digits
};

// True when the filter lets the character through.
bool KeyAllowed(TEditKeyFilter filter, QChar c);
// Installs the filter on the edit (owned by the edit).
void SetKeyFilter(QLineEdit& edit, TEditKeyFilter filter);
