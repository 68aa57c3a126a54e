/*
 * Chooses between a built-in English text and the translator's text, and strips every "&" from a
 * text.
 */
#include "tables/table_texts.h"

#include "core/translator.h"

bool EnglishActive() { return !Translator || !Translator->Languages().Translated(); }

QString TableText(const QString& group, const QString& key, const QString& englishText) {
    if (EnglishActive()) return englishText;
    return Translator->Translate(group, key);
}

QString WithoutAmpersands(QString text) { return text.remove(QLatin1Char('&')); }
