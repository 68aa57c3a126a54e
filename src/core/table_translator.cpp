#include "core/table_translator.h"

#include "core/translator.h"

QString TTableTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    if (!context || !sourceText || !tables_.Languages().Translated()) return QString();
    return tables_.Translate(QString::fromUtf8(context), QString::fromUtf8(sourceText));
}
