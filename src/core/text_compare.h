#pragma once

#include <QString>

// Case-insensitive, locale-aware comparison of texts: -1, 0 or 1.
int CompareTextCI(const QString& a, const QString& b);
inline bool SameTextCI(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0 || CompareTextCI(a, b) == 0;
}
