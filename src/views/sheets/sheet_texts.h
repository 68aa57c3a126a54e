#pragma once

// The sheets' own texts, translated when a translation is active.

#include <QString>

namespace SheetTexts {
QString SheetLimit();
QString NameUsed();
QString DeleteSheet(const QString& name);
QString WindowsOf(const QString& name);
QString ShowAllSheets();
// The name of the n-th new sheet, and of the one sheet a fresh layout has.
QString NewSheetName(int n);
QString DefaultSheetName();
// What could not be read of a layout file, in the user's language.
QString LayoutProblem(const char* key, const char* english);
}  // namespace SheetTexts

// False, with the message shown, when no more sheets can be opened.
bool CheckSheetLimit(int openSheets, bool force = false);
