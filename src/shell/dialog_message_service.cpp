/*
 * Shows message requests as modal dialogs over the active window. It uses the program's TdlgDialog
 * when a Translator is set and a QMessageBox otherwise. Both paths write the check box state back
 * into the request and turn the pressed button into a TMessageAnswer. It also switches the wait
 * cursor on and off, tracking that state in waiting_.
 */
#include "shell/dialog_message_service.h"

#include "core/translator.h"
#include "shell/message_dialog.h"
#include "shell/product_title.h"
#include "views/forms/form_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

// Pops a wait cursor that is still on, so no override stays pushed after the service is gone.
TDialogMessageService::~TDialogMessageService() { SetWaitCursor(false); }

TMessageAnswer TDialogMessageService::ShowMessage(TMessageRequest& request) {
    // The parent may be null when no window is active; the dialog is then top-level.
    QWidget* parent = QApplication::activeWindow();
    return Translator ? ShowMessageDialog(request, parent) : ShowPlatformBox(request, parent);
}

void TDialogMessageService::SetWaitCursor(bool wait) {
    // Qt stacks cursor overrides, so waiting_ keeps each set paired with one restore; without a
    // QApplication nothing changes, and waiting_ neither.
    if (wait == waiting_ || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    waiting_ = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

TMessageAnswer ShowMessageDialog(TMessageRequest& request, QWidget* parent) {
    TdlgDialog dialog(parent);
    if (!request.Caption.isEmpty()) dialog.setWindowTitle(request.Caption);
    dialog.SetKind(request.Kind);
    dialog.SetMessage(request.Text);
    dialog.SetCheckText(request.CheckText);
    dialog.SetChecked(request.Checked);
    dialog.SetIgnoreCaption(request.IgnoreCaption);
    dialog.Arrange();
    CenterOnScreen(dialog);
    const int result = dialog.exec();
    // Checked is written back whatever button closed the dialog.
    request.Checked = dialog.Checked();
    // The exec result is cast straight to the answer, so TdlgDialog's result codes must equal
    // TMessageAnswer values.
    return static_cast<TMessageAnswer>(result);
}

namespace {

QMessageBox::Icon BoxIcon(TMessageKind kind) {
    switch (kind) {
    case TMessageKind::Error: return QMessageBox::Critical;
    case TMessageKind::Confirmation:
    case TMessageKind::QuestionCancel: return QMessageBox::Question;
    case TMessageKind::Warning: return QMessageBox::Warning;
    case TMessageKind::Information: break;
    }
    // Information, and any value outside the listed cases, gets the information icon.
    return QMessageBox::Information;
}

}  // namespace

TMessageAnswer ShowPlatformBox(TMessageRequest& request, QWidget* parent) {
    QMessageBox box(BoxIcon(request.Kind), request.Caption.isEmpty() ? ProductTitle() : request.Caption, request.Text,
                    QMessageBox::NoButton, parent);
    QPushButton* ignore = nullptr;
    // With an ignore caption the buttons are Yes, the ignore button as default and Cancel on
    // Escape, whatever the kind.
    if (!request.IgnoreCaption.isEmpty()) {
        box.addButton(QMessageBox::Yes);
        ignore = box.addButton(request.IgnoreCaption, QMessageBox::AcceptRole);
        box.setDefaultButton(ignore);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    } else if (request.Kind == TMessageKind::Confirmation) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // A confirmation defaults to No, so pressing Enter does not confirm.
        box.setDefaultButton(QMessageBox::No);
    } else if (request.Kind == TMessageKind::QuestionCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (!request.CheckText.isEmpty()) {
        auto* check = new QCheckBox(request.CheckText, &box);
        check->setChecked(request.Checked);
        box.setCheckBox(check);
    }
    box.exec();
    // checkBox() is non-null only when the box was added above.
    if (box.checkBox()) request.Checked = box.checkBox()->isChecked();
    QAbstractButton* clicked = box.clickedButton();
    // The ignore button is a custom one that standardButton cannot name, so it is checked first.
    if (ignore && clicked == ignore) return TMessageAnswer::Ignore;
    switch (box.standardButton(clicked)) {
    case QMessageBox::Ok: return TMessageAnswer::Ok;
    case QMessageBox::Yes: return TMessageAnswer::Yes;
    case QMessageBox::No: return TMessageAnswer::No;
    // Cancel, Escape, closing the box and any other button all map to Cancel.
    default: return TMessageAnswer::Cancel;
    }
}
