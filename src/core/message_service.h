#pragma once

// The one way services show a message to the user or ask a question. The shell installs a
// service made of dialogs; tests install a recorder; headless runs only log.

#include <QString>
#include <QVariant>

#include <exception>
#include <initializer_list>

enum class TMessageKind : int { Error = 0, Information = 1, Confirmation = 2, QuestionCancel = 3, Warning = 4 };

// The answers carry the platform's dialog result codes: a message's Close button and a
// question's Cancel both answer 2.
enum class TMessageAnswer : int { Ok = 1, Cancel = 2, Close = 2, Ignore = 5, Yes = 6, No = 7 };

// One message as the service shows it.
struct TMessageRequest {
    TMessageKind Kind = TMessageKind::Information;
    QString Text;
    // The check box, shown when its text is not empty; the service leaves its final state here.
    QString CheckText;
    bool Checked = false;
    // Not empty: the normal button row gives way to "Yes" and a default button with this caption.
    QString IgnoreCaption;
    // Empty: the product title.
    QString Caption;
};

class IMessageService {
public:
    virtual ~IMessageService() = default;
    virtual TMessageAnswer ShowMessage(TMessageRequest& request) = 0;
    // The hourglass over the whole program while busy; nothing without a screen.
    virtual void SetWaitCursor(bool) {}
};

// Installs a service (not owned); null restores the headless default.
void SetMessageService(IMessageService* service);
IMessageService& MessageService();

// Shows a request. From a worker thread the message waits for the main thread (once however
// often a burst repeats it) and the answer is Ok: a worker can not be answered.
TMessageAnswer ShowRequest(TMessageRequest& request);

TMessageAnswer MsgBox(const QString& text, TMessageKind kind);
TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption = QString());
inline void ShowError(const QString& text) { MsgBox(text, TMessageKind::Error); }
// Formats with "%s"-style specifiers, then shows the error.
void ShowErrorFmt(const QString& format, std::initializer_list<QVariant> args);
// "<text>: <the exception's message>" as an error; nothing without an exception.
void ShowExceptionMsg(const QString& text, const std::exception* error);
inline void ShowWarning(const QString& text) { MsgBox(text, TMessageKind::Warning); }
// True exactly when the answer is Yes.
bool Confirm(const QString& text);
bool ConfirmFmt(const QString& format, std::initializer_list<QVariant> args);
// A confirmation with a check box preset from `checked`; `checked` takes the box's state only
// when the answer is Yes.
bool ConfirmWithCheck(const QString& text, const QString& checkText, bool& checked);
// Yes, No or Cancel.
TMessageAnswer AskYesNoCancel(const QString& text);
// Yes, Ignore (the default button, with the given caption) or Cancel (Escape).
TMessageAnswer AskYesIgnore(const QString& text, const QString& ignoreCaption);

// The hourglass over the whole program, and back; on the main thread only.
void SetWaitCursor();
void ResetCursor();
