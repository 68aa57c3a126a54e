#pragma once

// The number edit: a line edit over a scaled 64-bit value (the number times 10^Decimals) with a
// spin button at its right. Empty means null. Typing is filtered key by key; a change that would
// leave more digits than the limits allow is undone.

#include "core/exception.h"

#include <QLineEdit>
#include <QVariant>

#include <cstdint>

class TRavoSpinButton;

// Reading the number of an empty edit.
class ENullValueError : public Exception {
public:
    ENullValueError();
};

class TRavoCustomNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    // Kinds of the variant value.
    enum TVarType : int { vtInt64 = 0, vtFloat = 1, vtIntText = 2, vtFixedText = 3 };

    explicit TRavoCustomNumberEdit(QWidget* parent = nullptr);

    int Decimals() const { return decimals_; }
    void SetDecimals(int decimals);  // 0..12; others are ignored
    int64_t MinValue() const { return minValue_; }
    void SetMinValue(int64_t value);  // not below -9999999999999999
    int64_t MaxValue() const { return maxValue_; }
    void SetMaxValue(int64_t value);  // not above 9999999999999999
    int32_t Increment() const { return increment_; }
    void SetIncrement(int32_t increment) { increment_ = increment; }
    int VarType() const { return varType_; }
    void SetVarType(int varType);  // 0..3; others are ignored
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool enabled) { editorEnabled_ = enabled; }
    // Characters the user may type; 0 for no limit. Text set by the program is never cut.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = std::max(0, length); }

    bool IsNull() const { return null_; }
    void SetNull();
    // The scaled value; a value outside MinValue..MaxValue is ignored.
    void SetScaled(int64_t value);
    // Both throw ENullValueError when the edit is null.
    int64_t AsInt64() const;
    double AsFloat() const;
    // Null when null, otherwise by VarType.
    QVariant GetValue() const;
    void SetValue(const QVariant& value);

    // The steps of the spin button and the Up and Down keys.
    void StepUp();
    void StepDown();

    TRavoSpinButton* SpinButton() const { return spin_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The separator typed and shown: the locale's.
    static QChar DecimalSeparator();

signals:
    // After every change of the value or of the null state.
    void ChangeValue();
    // Enter was pressed; the edit swallows it.
    void EnterPressed();
    // A key or a paste was refused (with the system beep).
    void KeyRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TNumberEditValidator;
    bool AcceptsText(const QString& text) const;
    bool KeyAllowed(QChar c) const;
    void Refuse();
    void RefreshText();
    void OnTextEdited(const QString& text);
    void Step(bool up);
    void PlaceButton();

    int decimals_ = 0;
    int64_t minValue_ = 0;
    int64_t maxValue_ = 999999999;
    int32_t increment_ = 1;
    int varType_ = vtInt64;
    bool editorEnabled_ = true;
    int maxLength_ = 10;
    int64_t value_ = 0;
    bool null_ = true;
    bool handlingText_ = false;
    // The text as last accepted: the validator sees the changed text only.
    QString shownText_;
    TRavoSpinButton* spin_ = nullptr;
};

class TRavoNumberEdit : public TRavoCustomNumberEdit {
    Q_OBJECT
public:
    using TRavoCustomNumberEdit::TRavoCustomNumberEdit;
};
