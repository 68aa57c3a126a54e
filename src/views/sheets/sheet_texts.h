#pragma once

// The sheets' own texts, translated when a translation is active.

#include <QString>

namespace SheetTexts {
QString SheetLimit();
QString NameUsed();
QString DeleteSheet(const QString& name);
QString WindowsOf(const QString& name);
QString ShowAllSheets();
}  // namespace SheetTexts

// False, with the message shown, when no more sheets can be opened.
bool CheckSheetLimit(int openSheets, bool force = false);
