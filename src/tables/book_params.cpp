/*
 * Parameter sets of the four books: each declares its server table's parameter fields plus a GUID,
 * builds the book's display title from the classifier, and builds the fixed-layout key text its
 * table is looked up and subscribed under. Security books key on board then security code; the
 * repo book keys on its board alone.
 */
#include "tables/book_params.h"

#include "core/exception.h"
#include "core/translator.h"
#include "data/classifier.h"

void TBookParams::Init() {
    DeclareTableParams(serverTable_, QStringLiteral("GUID STRING(48)"));
    AppendFirstRecord();
    // The GUID is set only when the field was declared and the first record exists.
    if (FindField(QStringLiteral("GUID")) && RecordCount() > 0) SetAsString(QStringLiteral("GUID"), NewGuid());
}

// With no Classifier or an unknown board, the board name is empty; a security the classifier lacks
// drops the currency part.
QString TBookParams::SecurityTitle() const {
    const QString code = Text(QStringLiteral("SECCODE"));
    const QString boardCode = Text(QStringLiteral("SECBOARD"));
    const TBoard* board = Classifier ? Classifier->Boards().Find(boardCode) : nullptr;
    const QString boardName = board ? board->DisplayName().trimmed() : QString();
    const TSecurity* security = Classifier ? Classifier->Securities().Find(code) : nullptr;
    if (security)
        return code + QStringLiteral(" (") + security->Currency().trimmed() + QStringLiteral(") - ") + boardName;
    return code + QStringLiteral(" - ") + boardName;
}

// Board padded to 4 and code to 12, then "  N"; the quote book uses no suffix and the deal book 24
// spaces.
QString TOrderbookParams::GetKeyText() const {
    return PadKey(Text(QStringLiteral("SECBOARD")), 4) + PadKey(Text(QStringLiteral("SECCODE")), 12) +
           QStringLiteral("  N");
}

QString TQuotebookParams::GetKeyText() const {
    return PadKey(Text(QStringLiteral("SECBOARD")), 4) + PadKey(Text(QStringLiteral("SECCODE")), 12);
}

QString TNegdealbookParams::GetKeyText() const {
    return PadKey(Text(QStringLiteral("SECBOARD")), 4) + PadKey(Text(QStringLiteral("SECCODE")), 12) +
           QString(24, QLatin1Char(' '));
}

// BOARDID is required; an empty one throws, while an unknown board yields an empty title.
QString TRepoQuotebookParams::GetTitle() const {
    const QString code = Text(QStringLiteral("BOARDID"));
    if (code.isEmpty())
        throw Exception(GetText(QStringLiteral("Consts"), QStringLiteral("EmptyBoardId"),
                                QStringLiteral("Empty Board ID parameter")));
    const TBoard* board = Classifier ? Classifier->Boards().Find(code) : nullptr;
    return board ? board->DisplayName().trimmed() : QString();
}

QString TRepoQuotebookParams::GetKeyText() const {
    // The board padded to 4, then 4+4+9=17... followed by 26 spaces in all (4+4+9+9).
    return PadKey(Text(QStringLiteral("BOARDID")), 4) + QString(4 + 4 + 9 + 9, QLatin1Char(' '));
}
