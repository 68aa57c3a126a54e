/*
 * Works out the program, shared data and per-user folders, and keeps the data folders private. The
 * constructor fills the fixed folders and registers login and logout actions. ActionExecute sets
 * or clears the user folders from them and then calls CreateFolders. CreateFolders makes missing
 * folders 0700 and then walks the existing data trees to tighten their modes. A failure to create
 * a folder raises; a failure to tighten a mode is only logged.
 */
#include "core/app_folders.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

TAppFolders* AppFolders = nullptr;

namespace {

const QString kCompanyFolder = QStringLiteral("/RAVO/RAVO Quillet");

QString ProgramFolder() {
    // Without a Qt application object, the executable's /proc link is resolved and its file name
    // dropped: "/opt/app/bin/prog" gives "/opt/app/bin".
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString PathError(const QString& path) {
    // Reads errno when called, so it must follow the failing system call before anything else can
    // change errno.
    return Format(QStringLiteral("\"%s\": %s"), {path, QString::fromLocal8Bit(std::strerror(errno))});
}

// Folders 0700, regular files 0600, down the whole tree; links are left alone so
// nothing outside the tree changes, and the program's own folders (should they lie
// inside) are skipped. What can not be changed is listed in failures.
void TightenTree(const QString& path, int depth, const QStringList& skipped, QStringList& failures) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat sees a link as a link, so the walk never follows one. A path that vanished during the
    // walk (ENOENT) is not counted as a failure.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT) failures << PathError(path);
        return;
    }
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode)) return;
    // Compared as a canonical path, the same form in which TightenPermissions gathers the skipped
    // folders.
    if (folder && skipped.contains(QFileInfo(path).canonicalFilePath())) return;
    const mode_t wanted = folder ? 0700 : 0600;
    // chmod runs only when the bits differ, so an already private tree causes no writes. Setuid,
    // setgid or sticky bits (07777) also count as a difference and are cleared.
    if ((st.st_mode & 07777) != wanted && ::chmod(native.constData(), wanted) != 0) failures << PathError(path);
    // depth is the number of levels still to enter; 0 changes only the path itself.
    if (!folder || depth <= 0) return;
    const QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) TightenTree(path + QLatin1Char('/') + entry, depth - 1, skipped, failures);
}

QString XdgFolder(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value is invalid by the XDG rules and ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::homePath() + fallback;
}

}  // namespace

void ForcePrivateDirectories(const QString& path) {
    // Recurses to the nearest existing parent first. The root is its own path, which stops the
    // recursion.
    if (path.isEmpty() || QFileInfo(path).isDir()) return;
    const QString parent = QFileInfo(path).path();
    if (parent != path) ForcePrivateDirectories(parent);
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted, so a folder made by someone else in between is not an error.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw Exception(Format(QStringLiteral("Can not create folder \"%s\": %s"),
                               {path, QString::fromLocal8Bit(std::strerror(errno))}));
    }
}

TAppFolders::TAppFolders() {
    AddAction<TOnUserLoggedIn>();
    AddAction<TOnUserLoggedOut>();
    // The two user folders stay empty until SetUser gets a login.
    folders_[fProgram] = ProgramFolder();
    folders_[fDefaults] = folders_[fProgram] + QStringLiteral("/Default");
    folders_[fLanguages] = folders_[fProgram] + QStringLiteral("/Languages");
    folders_[fLocal] = LocalFolder();
    folders_[fRoaming] = RoamingFolder();
}

QString TAppFolders::LocalFolder() { return XdgFolder("XDG_CACHE_HOME", QStringLiteral("/.cache")) + kCompanyFolder; }

QString TAppFolders::RoamingFolder() {
    return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) + kCompanyFolder;
}

bool TAppFolders::IsValidLogin(const QString& login) {
    // Anchored, so the whole login must match: "ann_01" passes, while "ann-01" or a 13-character
    // login fails.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_]{1,12}$"));
    return rule.match(login).hasMatch();
}

void TAppFolders::CheckLogin(const QString& login) {
    if (IsValidLogin(login.trimmed())) return;
    throw Exception(Format(GetText(QStringLiteral("Folders"), QStringLiteral("InvalidLogin"),
                                   QStringLiteral("Invalid login \"%s\": use 1 to 12 letters, digits or \"_\".")),
                           {login.trimmed()}));
}

void TAppFolders::SetUser(const QString& login) {
    // " ann " becomes "ANN", giving ".../Profiles/ANN" under both data folders. CheckLogin trims
    // the raw login itself.
    const QString name = login.trimmed().toUpper();
    if (name.isEmpty()) {
        userFolder_.clear();
        folders_[fUserLocal].clear();
        folders_[fUserRoaming].clear();
        return;
    }
    CheckLogin(login);
    userFolder_ = name;
    folders_[fUserLocal] = folders_[fLocal] + QStringLiteral("/Profiles/") + name;
    folders_[fUserRoaming] = folders_[fRoaming] + QStringLiteral("/Profiles/") + name;
}

void TAppFolders::CreateFolders() {
    for (int i = 0; i < FolderCount; ++i) {
        if (i == fLanguages || i == fProgram || i == fDefaults) continue;  // read-only program folders
        // Folders left empty, such as the user folders after logout, are skipped.
        if (!folders_[i].isEmpty()) ForcePrivateDirectories(folders_[i]);
    }
    TightenPermissions();
}

void TAppFolders::TightenPermissions() {
    // An older build, or a hand, may have left them readable by others. The user
    // folders lie inside the two data folders, so one walk of each covers them.
    QStringList skipped;
    for (const int i : {int(fProgram), int(fDefaults), int(fLanguages)}) {
        const QString canonical = QFileInfo(folders_[i]).canonicalFilePath();
        // A folder that does not exist has an empty canonical path and is not added.
        if (!canonical.isEmpty()) skipped << canonical;
    }
    QStringList failures;
    for (const int i : {int(fLocal), int(fRoaming)}) {
        const QString folder = folders_[i];
        if (folder.isEmpty()) continue;
        // The company folder itself, not the other products it may hold.
        TightenTree(QFileInfo(folder).path(), 0, skipped, failures);
        // Sixteen levels below each data folder reach the Profiles/NAME folders and what they
        // hold.
        TightenTree(folder, 16, skipped, failures);
    }
    if (failures.isEmpty()) return;
    // At start this runs before the log is opened: open it here so the warnings are kept.
    if (!LogIsOpen() && AppFolders == this) OpenLog();
    for (const QString& failure : failures)
        Log(QStringLiteral("AppFolders.CreateFolders: can not make private ") + failure, llWarning);
}

// An index out of range gives an empty string; FileName then raises for it.
QString TAppFolders::Folder(int index) const { return index >= 0 && index < FolderCount ? folders_[index] : QString(); }

QString TAppFolders::FileName(int index, const QString& fileName) const {
    const QString folder = Folder(index);
    if (folder.isEmpty()) {
        throw Exception(Format(GetText(QStringLiteral("Folders"), QStringLiteral("NoFileName"),
                                       QStringLiteral("Can not get full file name for %s.")),
                               {fileName}));
    }
    return folder + QLatin1Char('/') + fileName;
}

bool TAppFolders::ActionExecute(TDAction* action) {
    if (!action) return false;
    try {
        if (auto* in = As<TOnUserLoggedIn>(action)) {
            SetUser(in->Login);
            CreateFolders();
            return true;
        }
        if (As<TOnUserLoggedOut>(action)) {
            SetUser(QString());
            CreateFolders();
            return true;
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("AppFolders.ActionExecute error"), e);
        ShowError(ExceptionMessage(e));
    }
    return false;
}
