/*
 * Records every shown message with its kind, text, check text, preset check state and ignore
 * caption. Confirmations, cancellable questions and any message with an ignore caption get Answer,
 * and their check box is set to CheckAnswer when it has text. Any other message gets Ok.
 */
#include "support/message_recorder.h"

TMessageAnswer TMessageRecorder::ShowMessage(TMessageRequest& request) {
    Messages.push_back({request.Kind, request.Text, request.CheckText, request.Checked, request.IgnoreCaption});
    const bool question = request.Kind == TMessageKind::Confirmation || request.Kind == TMessageKind::QuestionCancel ||
                          !request.IgnoreCaption.isEmpty();
    if (!question) return TMessageAnswer::Ok;
    if (!request.CheckText.isEmpty()) request.Checked = CheckAnswer;
    return Answer;
}

QStringList TMessageRecorder::Texts() const {
    QStringList texts;
    for (const auto& m : Messages) texts << m.Text;
    return texts;
}
