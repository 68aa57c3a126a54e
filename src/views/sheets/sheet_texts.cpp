/*
 * Supplies the sheets' user texts: each comes from the translator under the "SheetConsts" context,
 * or "UserLayout" for layout problems, with the English text as fallback. Parameters are filled in
 * by replacing every "%s" in the text after translation, so a translation must keep that marker.
 * CheckSheetLimit uses the limit text to refuse a sheet past MaxSheets.
 */
#include "views/sheets/sheet_texts.h"

#include "core/message_service.h"
#include "core/translator.h"
#include "views/sheets/sheet_list.h"

namespace SheetTexts {

QString SheetLimit() {
    return GetText(QStringLiteral("SheetConsts"), QStringLiteral("SheetLimit"),
                   QStringLiteral("More sheets can not be opened"));
}

QString NameUsed() {
    return GetText(QStringLiteral("SheetConsts"), QStringLiteral("NameUsed"),
                   QStringLiteral("Sheet with the name specified already exists"));
}

// Each "%s" is replaced by the name as given, without quoting or escaping.
QString DeleteSheet(const QString& name) {
    return GetText(QStringLiteral("SheetConsts"), QStringLiteral("DeleteSheet"),
                   QStringLiteral("Delete sheet \"%s\" and close all windows on it?"))
        .replace(QLatin1String("%s"), name);
}

QString WindowsOf(const QString& name) {
    return GetText(QStringLiteral("SheetConsts"), QStringLiteral("WindowsOf"), QStringLiteral("Windows of %s:"))
        .replace(QLatin1String("%s"), name);
}

QString ShowAllSheets() {
    return GetText(QStringLiteral("SheetConsts"), QStringLiteral("ShowAllSheets"),
                   QStringLiteral("[ Show All Sheets ]"));
}

QString NewSheetName(int n) {
    return GetText(QStringLiteral("SheetConsts"), QStringLiteral("NewSheet"), QStringLiteral("Sheet %s"))
        .replace(QLatin1String("%s"), QString::number(n));
}

QString DefaultSheetName() {
    return GetText(QStringLiteral("SheetConsts"), QStringLiteral("DefaultSheet"), QStringLiteral("Default"));
}

QString LayoutProblem(const char* key, const char* english) {
    return GetText(QStringLiteral("UserLayout"), QString::fromLatin1(key), QString::fromUtf8(english));
}

}  // namespace SheetTexts

// With MaxSheets at 12: 11 open sheets pass, while 12 show the information message and return
// false. Force always passes without a message.
bool CheckSheetLimit(int openSheets, bool force) {
    if (force || openSheets < MaxSheets) return true;
    ShowMessage(TMessageKind::Information, SheetTexts::SheetLimit());
    return false;
}
