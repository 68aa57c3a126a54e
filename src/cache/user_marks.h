#pragma once

// The user's own marks on cached rows (USR_I, such as a message read) outlive the server sending
// a table again whole: before a cache table is emptied its marked rows are noted by VER, and a
// row written back with a noted VER gets its mark again. Writer's thread only.

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

class TCacheConnection;
class TScript;

class TUserMarks {
public:
    // Before the script that empties the cache table runs, in the same transaction.
    void Keep(TCacheConnection& db, const QString& alias);
    // After a row of the script's table was written, in the same transaction.
    void Restore(TCacheConnection& db, const TScript& script);

private:
    // Kept until the next emptying of the table: a batch written again after a failure needs them
    // again, and a row may come back in a later answer of the same whole table.
    QHash<QString, QHash<qint64, QVariant>> marks_;
    // Tables without the column: not asked again.
    QSet<QString> unmarked_;
};
