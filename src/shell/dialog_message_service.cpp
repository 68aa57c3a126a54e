#include "shell/dialog_message_service.h"

#include "core/log.h"

#include <QApplication>
#include <QMessageBox>

TMessageAnswer TDialogMessageService::ShowMessage(TMessageKind kind, const QString& text, const QString& caption) {
    const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
    QWidget* parent = QApplication::activeWindow();
    switch (kind) {
    case TMessageKind::Error: QMessageBox::critical(parent, title, text); return TMessageAnswer::Ok;
    case TMessageKind::Warning: QMessageBox::warning(parent, title, text); return TMessageAnswer::Ok;
    case TMessageKind::Confirmation:
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                   ? TMessageAnswer::Yes
                   : TMessageAnswer::No;
    case TMessageKind::QuestionCancel: {
        const auto answer =
            QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return answer == QMessageBox::Yes  ? TMessageAnswer::Yes
               : answer == QMessageBox::No ? TMessageAnswer::No
                                           : TMessageAnswer::Cancel;
    }
    case TMessageKind::Information:
    default: QMessageBox::information(parent, title, text); return TMessageAnswer::Ok;
    }
}
