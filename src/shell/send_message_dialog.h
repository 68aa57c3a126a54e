#pragma once

// The send-message dialog: a text to a firm or a user. It stays open after each message sent;
// Close ends it.

#include "views/forms/basic_form.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TBaseParamSet;
class TDialogParams;
class TRavoLookupCombo;
class TSendMessageModel;

class TdlgSendMessage : public TfrmBasic {
    Q_OBJECT
public:
    explicit TdlgSendMessage(QWidget* parent = nullptr, TDialogParams* registry = nullptr);
    ~TdlgSendMessage() override;

    TSendMessageModel& Model() const { return *model_; }
    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;
    // Addressed to the user (a reply); nothing for an empty one.
    void AddressTo(const QString& user);
    // Sends the message; the dialog stays open.
    void SendMessage();
    // Messages sent since the dialog opened.
    int SentCount() const { return sent_; }

    // The controls, for tests and screenshots.
    TRavoLookupCombo* RecipientBox() const { return recipient_; }
    QPlainTextEdit* TextEdit() const { return text_; }
    QLabel* LengthLabel() const { return length_; }
    QPushButton* SendButton() const { return send_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void ShowModel();

    std::unique_ptr<TSendMessageModel> model_;
    QGroupBox* to_;
    QRadioButton *firm_, *user_;
    TRavoLookupCombo* recipient_;
    QLabel *textLabel_, *length_;
    QPlainTextEdit* text_;
    QCheckBox *wrap_, *urgent_;
    QPushButton *send_, *close_;
    bool showing_ = false;
    bool sending_ = false;
    int sent_ = 0;
};

// Opens the dialog addressed to the user (none when empty); true when a message was sent.
bool OpenSendMessageDialog(QWidget* parent, const QString& user);
// The opener the action table uses: addressed to the set's FROMUSER.
bool ExecuteSendMessageDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
