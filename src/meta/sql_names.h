#pragma once

// The one place where names from the server or from stored files become SQL:
// every table, alias, field and enumeration name is checked here first.

#include <QString>

// Upper-cased, the name is a letter followed by at most 30 letters, digits, "_" or "$";
// a reserved name in double quotes passes as well.
bool IsValidSqlName(const QString& name);
// Raises "Invalid SQL name \"%s\"." for a name that fails.
void CheckSqlName(const QString& name);
// A field's name as SQL writes it: reserved names in double quotes.
QString WrittenName(const QString& name);
// A name without the double quotes a reserved name is written in ("\"VALUE\"" gives VALUE).
QString BareName(const QString& name);
// Doubles single quotes for a text inside an SQL string literal.
QString QuoteText(const QString& text);
