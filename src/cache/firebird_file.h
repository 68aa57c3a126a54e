#pragma once

#include <QString>

// Creates an empty database file with the embedded engine (SQL dialect 3, UTF8 text);
// raises with the engine's message on failure.
void CreateDatabaseFile(const QString& fileName);

// What a quick look at an existing database file found: it opens and its system tables read
// (Ok), or the engine's message and whether the file's contents are at fault (a file held by
// another program, for one, is not damaged).
struct TDatabaseCheck {
    bool Ok = true;
    bool Damaged = false;
    QString Message;
};
TDatabaseCheck CheckDatabaseFile(const QString& fileName);
