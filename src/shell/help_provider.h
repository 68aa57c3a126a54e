#pragma once

// Opens the user manual (a PDF beside the program, or in share/ravoquillet of an installed one) with the
// program the desktop associates.

#include "core/dobject.h"

#include <QString>

class THelpProvider : public TDObject {
public:
    // The manual in the program folder (the application's folder when none is known).
    THelpProvider();
    explicit THelpProvider(const QString& programFolder);

    QString HelpFileName() const { return helpFile_; }
    bool HelpExists() const;
    // No support link in this build.
    static bool SupportAvailable() { return false; }

    // Opens a document with its associated program; an error is logged as
    // "HelpProvider.OpenFile", shown, and answers false. `parameters` and `findFirst` are kept
    // for callers: the desktop opens documents by their type alone.
    bool OpenFile(const QString& fileName, const QString& parameters, bool findFirst, const QString& directory);
    bool ShowHelp();
    void ShowAbout();

private:
    QString helpFile_;
};
