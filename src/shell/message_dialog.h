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

    // Sizes the dialog for its text: 419 wide at 96 DPI, wider when the buttons or a word that
    // can not be broken need it, and as tall as the wrapped text.
    void Arrange();

    void Translate(bool translated) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The buttons' captions in the active language (the message itself is the caller's).
    void Retranslate();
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
