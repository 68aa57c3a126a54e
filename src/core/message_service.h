#pragma once

// The one way services show a message to the user. The shell installs a
// service made of dialogs; tests install a recorder; headless runs only log.

#include <QString>

enum class TMessageKind : int { Error = 0, Information = 1, Confirmation = 2, QuestionCancel = 3, Warning = 4 };

// Answers of confirmation and question messages.
enum class TMessageAnswer : int { Ok = 0, Yes = 1, No = 2, Cancel = 3 };

class IMessageService {
public:
    virtual ~IMessageService() = default;
    virtual TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption) = 0;
};

// Installs a service (not owned); null restores the headless default.
void SetMessageService(IMessageService* service);
IMessageService& MessageService();

// Short forms.
TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption = QString());
inline void ShowError(const QString& text) { ShowMessage(TMessageKind::Error, text); }
