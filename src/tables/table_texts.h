#pragma once

// Texts of the table windows: built-in English, or the translation of the active language.

#include <QString>

// True while the interface language is English (or no translator exists).
bool EnglishActive();
// The built-in text in English; otherwise the translation, which is empty when the key is missing.
QString TableText(const QString& group, const QString& key, const QString& englishText);
// The text without any "&".
QString WithoutAmpersands(QString text);
