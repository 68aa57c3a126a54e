/*
 * Masks password parameters and shortens long values before they are quoted. QuotedParamValue
 * combines the secret-name check with CutLongText, and MaskSecretParams applies the same check
 * line by line to a NAME=value text.
 */
#include "core/quoted_value.h"

#include "core/format.h"
#include "core/translator.h"

#include <QStringList>

bool IsSecretParam(QStringView name) {
    // Names are trimmed and compared ignoring case, so " newpw " counts as secret.
    const QStringView n = name.trimmed();
    return n.compare(QLatin1String("CURRENTPW"), Qt::CaseInsensitive) == 0 ||
           n.compare(QLatin1String("NEWPW"), Qt::CaseInsensitive) == 0;
}

bool IsSecretTransaction(QStringView tranName) {
    return tranName.trimmed().compare(QLatin1String("CHANGE_PASSWORD"), Qt::CaseInsensitive) == 0;
}

QString SecretMask() { return QStringLiteral("****"); }

QString MaskSecretParams(const QString& paramLines) {
    // Every secret's name ends so: most texts hold none and stay as they are.
    if (!paramLines.contains(QLatin1String("PW"), Qt::CaseInsensitive)) return paramLines;
    QStringList lines = paramLines.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' are left as they are. Only the text before the first '=' is tested as
        // the name.
        if (eq < 0 || !IsSecretParam(QStringView(line).left(eq))) continue;
        // A trailing '\r' from CRLF text is put back after the mask, so line endings survive the
        // join.
        const bool cr = line.endsWith(QLatin1Char('\r'));
        line = line.left(eq + 1) + SecretMask() + (cr ? QStringLiteral("\r") : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString CutLongText(const QString& text, int limit) {
    if (limit < 0 || text.size() <= limit) return text;
    qsizetype keep = limit;
    // Never half a character outside the basic plane.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
    // The note's number counts the dropped rest with CharacterCount. For a 300-unit text and limit
    // 256, it counts the last 44 units.
    const qsizetype rest = CharacterCount(QStringView(text).mid(keep));
    return text.left(keep) + Format(GetText(QStringLiteral("Consts"), QStringLiteral("TextCut"),
                                            QStringLiteral("... (%d more characters)")),
                                    {rest});
}

QString QuotedParamValue(QStringView name, const QString& value) {
    return IsSecretParam(name) ? SecretMask() : CutLongText(value);
}
