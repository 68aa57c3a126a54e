/*
 * Compares texts case-insensitively and locale-aware through one collator per thread, clamping the
 * result to -1, 0 or 1.
 */
#include "core/text_compare.h"

#include <QCollator>

int CompareTextCI(const QString& a, const QString& b) {
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int r = collator.compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
