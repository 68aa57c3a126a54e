#include "cache/user_marks.h"

#include "cache/cache_queries.h"
#include "cache/script.h"
#include "meta/sql_names.h"

namespace {

// The record version a row script writes: the last value of that name wins when it is bound.
bool RecordVersion(const TScript& script, qint64& version) {
    for (int i = script.Values.Count() - 1; i >= 0; --i) {
        const TScriptValueItem& item = script.Values.At(i);
        if (item.Name.compare(QLatin1String("VER"), Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        version = item.Typed.isValid() ? item.Typed.toLongLong(&ok) : item.Value.toLongLong(&ok);
        return ok;
    }
    return false;
}

}  // namespace

void TUserMarks::Keep(TCacheConnection& db, const QString& alias) {
    const QString table = alias.trimmed().toUpper();
    if (table.isEmpty() || unmarked_.contains(table)) return;
    CheckSqlName(table);
    TDataSetItem marked(&db);
    marked.SetSQL(QStringLiteral("SELECT VER, USR_I FROM %1 WHERE USR_I <> 0").arg(table));
    try {
        marked.Open();
    } catch (const std::exception&) {
        // A table made without the user's columns has nothing to keep; the statement failing
        // leaves the transaction as it was.
        unmarked_.insert(table);
        return;
    }
    QHash<qint64, QVariant>& kept = marks_[table];
    while (marked.Next()) kept.insert(marked.Value(0).toLongLong(), marked.Value(1));
    marked.Close();
    if (kept.isEmpty()) marks_.remove(table);
}

void TUserMarks::Restore(TCacheConnection& db, const TScript& script) {
    if (marks_.isEmpty() || !script.ClearsAlias.isEmpty()) return;
    auto it = marks_.constFind(script.Target);
    if (it == marks_.constEnd()) return;
    qint64 version = 0;
    if (!RecordVersion(script, version)) return;
    auto mark = it->constFind(version);
    if (mark == it->constEnd()) return;
    CheckSqlName(script.Target);
    TQueryItem update(&db);
    update.SetSQL(QStringLiteral("UPDATE %1 SET USR_I = :USR_I WHERE VER = :VER").arg(script.Target));
    update.SetParam(QStringLiteral("USR_I"), mark.value());
    update.SetParam(QStringLiteral("VER"), version);
    update.Execute();
}
