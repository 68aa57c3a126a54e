#pragma once

// The message viewer: one message at a time, Back and Next through them, Reply to its sender.
// It stays on top of the terminal and comes to the front whenever the program is activated.

#include "views/forms/basic_form.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TBaseParamSet;
class TViewMessage;

class TdlgViewMessage : public TfrmBasic {
    Q_OBJECT
public:
    // Opens on the message of that VER (0: the oldest unread urgent one, else the newest).
    explicit TdlgViewMessage(qint64 ver = 0, QWidget* parent = nullptr);
    ~TdlgViewMessage() override;

    TViewMessage& Model() const { return *model_; }
    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;
    void Reply();

    // The controls, for tests and screenshots.
    QLabel* FromLabel() const { return from_; }
    QLabel* ToLabel() const { return to_; }
    QLabel* TimeCaption() const { return timeLabel_; }
    QLabel* TimeLabel() const { return time_; }
    QLabel* UrgencyPicture() const { return urgency_; }
    QPlainTextEdit* TextView() const { return text_; }
    QPushButton* BackButton() const { return back_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* ReplyButton() const { return reply_; }

private:
    void ShowModel();
    qint64 seen_ = 0;  // the message last told to the signals as seen

    std::unique_ptr<TViewMessage> model_;
    QLabel *urgency_, *fromLabel_, *from_, *toLabel_, *to_, *timeLabel_, *time_;
    QPlainTextEdit* text_;
    QCheckBox* wrap_;
    QPushButton *back_, *next_, *reply_, *close_;
};

// Opened beside the work (not modal), on the message of that VER as the constructor takes it;
// closing deletes it.
TdlgViewMessage* ShowViewMessageDialog(QWidget* parent, qint64 ver = 0);
// The opener the action table uses: on the set's VER.
bool ExecuteViewMessageDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
