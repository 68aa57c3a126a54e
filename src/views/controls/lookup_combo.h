#pragma once

// An edit whose value is chosen from a list: a pick button at its right; Alt+Down or a click on
// the button asks for the list.

#include <QLineEdit>

class TRavoPickButton;

class TRavoCustomLookupCombo : public QLineEdit {
    Q_OBJECT
public:
    explicit TRavoCustomLookupCombo(QWidget* parent = nullptr);

    bool EditorEnabled() const { return editorEnabled_; }
    // Without the editor the text is only chosen, never typed, cut or pasted.
    void SetEditorEnabled(bool enabled);
    TRavoPickButton* PickButton() const { return button_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The list is asked for; the combo has the focus.
    void ButtonClick();
    // Enter was pressed; the combo swallows it.
    void EnterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OpenList();
    void PlaceButton();

    bool editorEnabled_ = true;
    TRavoPickButton* button_ = nullptr;
};

class TRavoLookupCombo : public TRavoCustomLookupCombo {
    Q_OBJECT
public:
    using TRavoCustomLookupCombo::TRavoCustomLookupCombo;
};
