#pragma once

// The program's version texts per interface language, compiled in; the file version is the
// build's version.

#include <QString>

struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// The texts of a language index (0 English, 1 Russian, 2 Ukrainian); every field is empty for
// a language without a table.
TEXEVersionData ReadVersionData(int languageIndex);
