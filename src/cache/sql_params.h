#pragma once

// Named parameters (":NAME", ":\"OPEN\"") turned into the positional form the driver takes.

#include <QString>
#include <QStringList>

struct TPositionalSql {
    QString sql;        // with "?" for each parameter
    QStringList names;  // the parameter at each position, as written (upper case unless quoted)
};

TPositionalSql ToPositional(const QString& sql);
