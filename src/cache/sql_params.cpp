/*
 * Rewrites named parameters into "?" placeholders in one left-to-right pass and records each name
 * in order, so the caller binds values by position. Quoted literals and quoted names are copied
 * untouched, so a colon inside them is never taken for a parameter.
 */
#include "cache/sql_params.h"

TPositionalSql ToPositional(const QString& sql) {
    TPositionalSql out;
    out.sql.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or a quoted name: copied whole.
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped quote and does not end the run. With no
                    // closing quote, j reaches n and the rest of the text is copied.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.sql += sql.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n) {
            const QChar next = sql[i + 1];
            if (next == QLatin1Char('"')) {
                const int end = sql.indexOf(QLatin1Char('"'), i + 2);
                // ":\"OPEN\"" keeps its quotes and case in the name. An empty pair, or no closing
                // quote, leaves the colon as plain text.
                if (end > i + 2) {
                    out.names << sql.mid(i + 1, end - i);
                    out.sql += QLatin1Char('?');
                    i = end;
                    continue;
                }
            } else if (next.isLetterOrNumber() || next == QLatin1Char('_')) {
                int j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                    ++j;
                // Unquoted names are upper-cased: ":ab$1" gives "AB$1". i then moves to its last
                // character.
                out.names << sql.mid(i + 1, j - i - 1).toUpper();
                out.sql += QLatin1Char('?');
                i = j - 1;
                continue;
            }
        }
        out.sql += c;
    }
    return out;
}
