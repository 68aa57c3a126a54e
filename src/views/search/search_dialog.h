#pragma once

// The search tool window: a text, "Text starts with", Back and Next. A change of the text or of
// the check box searches again after a second's pause; Escape closes, Left and Right step.

#include "views/forms/basic_form.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TBaseSearchModel;
class TRavoGridView;
class TTableWindow;

class TdlgSearch : public TfrmBasic {
    Q_OBJECT
public:
    // Takes the model.
    TdlgSearch(std::unique_ptr<TBaseSearchModel> model, QWidget* parent = nullptr);
    ~TdlgSearch() override;

    TBaseSearchModel& Model() const { return *model_; }
    void SetSearchText(const QString& text);
    // Searches at once with what the window holds (the pause's end).
    void SearchNow();
    // The pause after a change, in milliseconds.
    static int Pause;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(int key);
    void ShowState();
    void UpdateCaption();

    std::unique_ptr<TBaseSearchModel> model_;
    QLineEdit* edSearch_;
    QCheckBox* cbStartsWith_;
    QPushButton* btnBack_;
    QPushButton* btnNext_;
    QTimer* pause_;
};

// Opens the search over a grid, or without one over the window `selected` tells, with the text in
// the edit box and the caret at its end; placed at the owner's centre. One search window at a
// time: a new one replaces the last.
TdlgSearch* ShowSearch(const QString& text, TRavoGridView* grid, QWidget* owner,
                       std::function<TTableWindow*()> selected = {});
