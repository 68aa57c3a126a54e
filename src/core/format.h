#pragma once

// Formatting of the program's texts: "%s", "%d", "%u", "%x", "%f", "%g", "%e",
// "%n", "%%", with optional "-", width and ".precision" ("%5.2f", "%-8s").
// Missing arguments leave the specifier as it stands.

#include <QString>
#include <QVariant>

#include <initializer_list>

QString Format(const QString& format, const QVariantList& args);
// A run of digits with a blank between the thousands: "1234567" gives "1 234 567".
QString GroupThousands(const QString& digits);
inline QString Format(const QString& format, std::initializer_list<QVariant> args) {
    return Format(format, QVariantList(args));
}
