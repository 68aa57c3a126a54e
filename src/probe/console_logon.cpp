#include "probe/console_logon.h"

#include "net/select_boards_model.h"

#include <cstdio>

bool TConsoleLogonUI::AskLogon(TLogonAnswers& answers) {
    answers.Login = Login;
    answers.Password = Password;
    Password.fill(QLatin1Char('\0'));
    Password.clear();
    return true;
}

bool TConsoleLogonUI::AskBoards(TSelectBoardsModel& model) { return model.Choose(Boards); }

TMessageAnswer TConsoleMessageService::ShowMessage(TMessageKind kind, const QString& text, const QString&) {
    if (kind == TMessageKind::Error) ++Errors;
    std::fprintf(stderr, "ravo-probe: %s\n", text.toUtf8().constData());
    return kind == TMessageKind::Confirmation || kind == TMessageKind::QuestionCancel ? TMessageAnswer::No
                                                                                      : TMessageAnswer::Ok;
}
