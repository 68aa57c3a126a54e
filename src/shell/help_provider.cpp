/*
 * Works out the manual's path once, at construction, and opens documents with the program the
 * desktop associates with them. OpenFile checks the folder, the file and its access in turn and
 * throws a translated message at the first failure. It runs inside Guarded, which makes the result
 * false. ShowHelp calls OpenFile with the manual's own folder.
 */
#include "shell/help_provider.h"

#include "core/app_folders.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translator.h"
#include "shell/about_dialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Returns the configured program folder when AppFolders has one, otherwise the executable's
// folder.
QString ProgramFolderNow() {
    if (AppFolders && !AppFolders->Folder(TAppFolders::fProgram).isEmpty())
        return AppFolders->Folder(TAppFolders::fProgram);
    return QCoreApplication::applicationDirPath();
}

// Beside the program first; an installed program keeps its data out of bin, in
// share/ravoquillet next to it. With neither there, the one beside the program is named.
QString ManualIn(const QString& programFolder) {
    if (programFolder.isEmpty()) return QString();
    const QString beside = programFolder + QStringLiteral("/RavoQuillet.pdf");
    const QString shared = QDir::cleanPath(programFolder + QStringLiteral("/../share/ravoquillet/RavoQuillet.pdf"));
    // From /opt/x/bin, a missing /opt/x/bin/RavoQuillet.pdf and a present
    // /opt/x/share/ravoquillet/RavoQuillet.pdf give the shared path. In every other case the path
    // beside the program is used, whether or not that file exists.
    return !QFileInfo(beside).isFile() && QFileInfo(shared).isFile() ? shared : beside;
}

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("HelpProvider"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

THelpProvider::THelpProvider() : THelpProvider(ProgramFolderNow()) {}

THelpProvider::THelpProvider(const QString& programFolder) : helpFile_(ManualIn(programFolder)) {}

// An empty name and a file removed since construction both count as absent.
bool THelpProvider::HelpExists() const { return !helpFile_.isEmpty() && QFileInfo(helpFile_).isFile(); }

bool THelpProvider::OpenFile(const QString& fileName, const QString&, bool, const QString& directory) {
    return Guarded(QStringLiteral("HelpProvider.OpenFile"), [&] {
        // An empty directory is allowed; fileName is then used as it stands.
        if (!directory.isEmpty() && !QFileInfo(directory).isDir())
            throw Exception(Format(Text("PathInvalid", "The path \"%s\" is invalid."), {directory}));
        const QString path =
            QFileInfo(fileName).isRelative() && !directory.isEmpty() ? QDir(directory).filePath(fileName) : fileName;
        if (fileName.isEmpty() || !QFileInfo(path).isFile())
            throw Exception(Format(Text("FileNotFound", "The file \"%s\" was not found."), {fileName}));
        if (!QFileInfo(path).isReadable())
            throw Exception(Format(Text("FileNoAccess", "The file \"%s\" cannot be accessed."), {fileName}));
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
            const QString suffix = QFileInfo(path).suffix();
            throw Exception(Format(
                Text("NoAssociation", "There is no association for the \"%s\" file type with an executable file."),
                {suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix}));
        }
    });
}

bool THelpProvider::ShowHelp() { return OpenFile(helpFile_, QString(), true, QFileInfo(helpFile_).absolutePath()); }

void THelpProvider::ShowAbout() { ::ShowAbout(); }
