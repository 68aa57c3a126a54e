#pragma once

// Where the program's files lie: the program folder, the shared data folders
// and, while a user is logged on, that user's own folders.

#include "core/dobject.h"

#include <QString>

class TAppFolders : public TDObject {
public:
    enum : int {
        fProgram = 0,
        fDefaults = 1,
        fLanguages = 2,
        fLocal = 3,
        fRoaming = 4,
        fUserLocal = 5,
        fUserRoaming = 6,
        FolderCount = 7
    };

    TAppFolders();
    bool ActionExecute(TDAction* action) override;

    // Forces every non-empty folder into existence (private to the user), except the program's
    // own folders, and makes what already lies in the data folders private (0700 folders,
    // 0600 files); a mode that can not be changed is logged and does not stop the start.
    void CreateFolders();
    void TightenPermissions();
    QString Folder(int index) const;
    // Raises when the folder is empty (nobody logged on for the user folders).
    QString FileName(int index, const QString& fileName) const;

    QString UserFolderName() const { return userFolder_; }
    // Sets the user folder from a login (trimmed, upper case); raises for a login
    // that is not 1 to 12 letters, digits or "_". An empty login clears it.
    void SetUser(const QString& login);

    // The shared data folders, also when no TAppFolders exists.
    static QString LocalFolder();
    static QString RoamingFolder();

    // The login rule of user folder names.
    static bool IsValidLogin(const QString& login);
    // Raises the "Invalid login" error for a login that breaks the rule.
    static void CheckLogin(const QString& login);

private:
    QString userFolder_;
    QString folders_[FolderCount];
};

extern TAppFolders* AppFolders;

// Creates the folder and any missing parents with mode 0700; raises on failure.
void ForcePrivateDirectories(const QString& path);
