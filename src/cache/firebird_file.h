#pragma once

#include <QString>

// Creates an empty database file with the embedded engine (SQL dialect 3, UTF8 text);
// raises with the engine's message on failure.
void CreateDatabaseFile(const QString& fileName);
