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
    void OpenList();

private:
    void PlaceButton();

    bool editorEnabled_ = true;
    TRavoPickButton* button_ = nullptr;
};

class TLookup;

// The combo over a lookup: typed text completes to a row's caption, F4, Alt+Down and the button
// open the lookup's list under the combo.
class TRavoLookupCombo : public TRavoCustomLookupCombo {
    Q_OBJECT
public:
    explicit TRavoLookupCombo(QWidget* parent = nullptr);

    // The lookup is the caller's and must outlive the combo or be detached (null) first.
    void SetLookup(TLookup* lookup);
    TLookup* Lookup() const { return lookup_; }
    // Stands on the row of the key (nothing when no row has it) without raising LookupChanged;
    // a combo already on that key keeps what was typed into it.
    void SetKeyValue(const QString& key);
    // Opens the list; true when a row (or a filter's values) was chosen.
    bool ShowList();

signals:
    // The row the lookup stands on (its KeyValue) changed by typing, pasting or choosing.
    void LookupChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowLookupText();
    void TextEdited(const QString& text);
    void TellChange();

    TLookup* lookup_ = nullptr;
    QString lastKey_;
    bool showing_ = false;
};
