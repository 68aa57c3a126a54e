#include "support/message_recorder.h"

TMessageAnswer TMessageRecorder::ShowMessage(TMessageKind kind, const QString& text, const QString&) {
    Messages.push_back({kind, text});
    return kind == TMessageKind::Confirmation || kind == TMessageKind::QuestionCancel ? Answer : TMessageAnswer::Ok;
}

QStringList TMessageRecorder::Texts() const {
    QStringList texts;
    for (const auto& m : Messages) texts << m.Text;
    return texts;
}
