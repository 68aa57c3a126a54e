#include "core/table_translator.h"

#include "core/translator.h"

QString TTableTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    // Asked only while installed, that is while a translation is active and the tables stay as
    // they are; Qt's own threads may ask too, so nothing else of the translator is read here.
    if (!context || !sourceText) return QString();
    return tables_.Translate(QString::fromUtf8(context), QString::fromUtf8(sourceText));
}
