/*
 * Answers the log-on and board questions from preset fields, and writes every message as a single
 * line on standard error, counting the errors.
 */
#include "probe/console_logon.h"

#include "net/select_boards_model.h"

#include <cstdio>

bool TConsoleLogonUI::AskLogon(TLogonAnswers& answers) {
    answers.Login = Login;
    answers.Password = Password;
    answers.TakeOverLock = TakeOverLock;
    // The password is overwritten and then cleared, so it is handed over only once; a second
    // AskLogon gets an empty one.
    Password.fill(QLatin1Char('\0'));
    Password.clear();
    return true;
}

bool TConsoleLogonUI::AskBoards(TSelectBoardsModel& model) { return model.Choose(Boards); }

TMessageAnswer TConsoleMessageService::ShowMessage(TMessageRequest& request) {
    if (request.Kind == TMessageKind::Error) ++Errors;
    // One message, one line: scripts read the tool's output line by line.
    std::fprintf(stderr, "ravo-probe: %s\n", request.Text.simplified().toUtf8().constData());
    // A message that offers an ignore choice gets Cancel.
    if (!request.IgnoreCaption.isEmpty()) return TMessageAnswer::Cancel;
    // Confirmations and cancellable questions are answered No; every other kind gets Ok.
    return request.Kind == TMessageKind::Confirmation || request.Kind == TMessageKind::QuestionCancel
               ? TMessageAnswer::No
               : TMessageAnswer::Ok;
}
