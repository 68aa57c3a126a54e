#include "probe/console_logon.h"

#include "net/user.h"
#include "net/user_client.h"

#include <cstdio>

bool TConsoleLogonUI::AskLogon(TLogonAnswers& answers) {
    answers.Login = Login;
    answers.Password = Password;
    Password.fill(QLatin1Char('\0'));
    Password.clear();
    return true;
}

bool TConsoleLogonUI::AskBoards(const QStringList&, QStringList& chosen) {
    if (!Boards.isEmpty()) {
        chosen = Boards;
        return true;
    }
    // Every board the server lists: field 00 of BOARDS.
    QStringList records;
    if (!UserClient->LoadTableRecords(User->SessionId(), QStringLiteral("BOARDS"), QString(), records)) return false;
    for (const QString& record : records) {
        for (const QString& piece : record.split(QChar(127), Qt::SkipEmptyParts)) {
            if (piece.startsWith(QLatin1String("00"))) chosen << piece.mid(2).trimmed();
        }
    }
    return !chosen.isEmpty();
}

TMessageAnswer TConsoleMessageService::ShowMessage(TMessageKind kind, const QString& text, const QString&) {
    if (kind == TMessageKind::Error) ++Errors;
    std::fprintf(stderr, "ravo-probe: %s\n", text.toUtf8().constData());
    return kind == TMessageKind::Confirmation || kind == TMessageKind::QuestionCancel ? TMessageAnswer::No
                                                                                      : TMessageAnswer::Ok;
}
