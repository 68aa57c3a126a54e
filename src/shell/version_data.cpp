/*
 * Builds the program's version record for one interface language from a table of texts compiled
 * into the program. ReadVersionData picks a table row by language index and converts that row's
 * UTF-8 texts to QString. It fills the names that do not depend on language, and both version
 * fields, from the build's version string. Fields with no column in the table, such as the
 * trademarks and the build notes, stay empty.
 */
#include "shell/version_data.h"

#include "core/version.h"

#include <array>

namespace {

// Holds the four texts that differ by language; every other field of the record is the same in
// each language. Each pointer is a UTF-8 string literal.
struct TLanguageTexts {
    const char* CompanyName;
    const char* FileDescription;
    const char* LegalCopyright;
    const char* Comments;
};

// One row per interface language, in the order of the language index.
constexpr std::array<TLanguageTexts, 3> Texts{{
    {"RAVO Systems", "RAVO Quillet trading terminal", "Copyright \u00a9 RAVO Systems", "Exchange trading terminal"},
    {"RAVO Systems",
     "\u0422\u043e\u0440\u0433\u043e\u0432\u044b\u0439 \u0442\u0435\u0440\u043c\u0438\u043d\u0430\u043b RAVO Quillet",
     "\u0410\u0432\u0442\u043e\u0440\u0441\u043a\u0438\u0435 \u043f\u0440\u0430\u0432\u0430 \u00a9 RAVO Systems",
     "\u0411\u0438\u0440\u0436\u0435\u0432\u043e\u0439 \u0442\u043e\u0440\u0433\u043e\u0432\u044b\u0439 "
     "\u0442\u0435\u0440\u043c\u0438\u043d\u0430\u043b"},
    {"RAVO Systems",
     "\u0422\u043e\u0440\u0433\u043e\u0432\u0435\u043b\u044c\u043d\u0438\u0439 "
     "\u0442\u0435\u0440\u043c\u0456\u043d\u0430\u043b RAVO Quillet",
     "\u0410\u0432\u0442\u043e\u0440\u0441\u044c\u043a\u0456 \u043f\u0440\u0430\u0432\u0430 \u00a9 RAVO Systems",
     "\u0411\u0456\u0440\u0436\u043e\u0432\u0438\u0439 "
     "\u0442\u043e\u0440\u0433\u043e\u0432\u0435\u043b\u044c\u043d\u0438\u0439 "
     "\u0442\u0435\u0440\u043c\u0456\u043d\u0430\u043b"},
}};

}  // namespace

TEXEVersionData ReadVersionData(int languageIndex) {
    TEXEVersionData data;
    // An index outside 0..2, for example -1 or 3, returns the default record with every field
    // empty instead of reading past the table.
    if (languageIndex < 0 || languageIndex >= static_cast<int>(Texts.size())) return data;
    const TLanguageTexts& texts = Texts[static_cast<size_t>(languageIndex)];
    // ProgramVersion is read as Latin-1 and used for both the file version and the product
    // version, so the two always match in the returned record.
    const QString version = QString::fromLatin1(ProgramVersion());
    data.CompanyName = QString::fromUtf8(texts.CompanyName);
    data.FileDescription = QString::fromUtf8(texts.FileDescription);
    data.FileVersion = version;
    data.InternalName = QStringLiteral("RavoQuillet");
    data.LegalCopyright = QString::fromUtf8(texts.LegalCopyright);
    data.OriginalFileName = QStringLiteral("RavoQuillet");
    data.ProductName = QStringLiteral("RAVO Quillet");
    data.ProductVersion = version;
    data.Comments = QString::fromUtf8(texts.Comments);
    return data;
}
