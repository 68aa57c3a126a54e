#pragma once

// The program's own message box: an icon, the text, an optional check box and the kind's
// buttons; the answer is the platform's result code (TMessageAnswer).

#include "core/message_service.h"
#include "views/forms/basic_form.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

class TdlgDialog : public TfrmBasic {
    Q_OBJECT
public:
    explicit TdlgDialog(QWidget* parent = nullptr);

    void SetKind(TMessageKind kind);
    TMessageKind Kind() const { return kind_; }
    // Stored trimmed.
    void SetMessage(const QString& text);
    QString Message() const { return message_; }
    // The check box shows exactly when its text is not empty.
    void SetCheckText(const QString& text);
    void SetChecked(bool checked);
    bool Checked() const;
    // Not empty: "Yes" and a wide default button with this caption take the place of the
    // normal buttons.
    void SetIgnoreCaption(const QString& caption);

    // Sizes the dialog for its text: width 419 and height max(104, text + 76) at 96 DPI,
    // wider and taller when the captions or the text need it.
    void Arrange();

    void Translate(bool translated) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* DefaultButton() const;
    int EscapeResult() const;

    TMessageKind kind_ = TMessageKind::Information;
    QString message_;
    bool ignoreRow_ = false;

    QLabel* icon_;
    QLabel* label_;
    QCheckBox* chbCheck_;
    QPushButton* btnYes_;
    QPushButton* btnNo_;
    QPushButton* btnClose_;
    QWidget* panIgnore_;
    QPushButton* btnYes2_;
    QPushButton* btnIgnore_;
};
