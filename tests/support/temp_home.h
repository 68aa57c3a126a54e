#pragma once

#include "support/qt_print.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

// Points the data and cache folders at a fresh temporary folder for one test.
class TTempHome {
public:
    TTempHome();
    ~TTempHome();
    QString Path() const { return dir_.path(); }
    QString DataHome() const { return dir_.path() + QStringLiteral("/data"); }
    QString CacheHome() const { return dir_.path() + QStringLiteral("/cache"); }

private:
    QTemporaryDir dir_;
    QByteArray oldData_, oldCache_;
};

// Reads a whole file as bytes.
QByteArray ReadFileBytes(const QString& fileName);
void WriteFileBytes(const QString& fileName, const QByteArray& bytes);
// Runs the main thread's event loop until the condition holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
// The permission bits of a file or folder (e.g. 0600).
unsigned FileMode(const QString& path);
