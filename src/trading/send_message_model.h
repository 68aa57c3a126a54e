#pragma once

// What the send-message dialog sends: a text of at most 256 characters on one line, to a firm or
// to a user chosen from the cached firms and users. No widgets here.

#include "core/publisher.h"

#include <QString>

#include <cstdint>
#include <memory>

class TDBLookup;
class TDialogParams;

class TSendMessageModel {
public:
    enum : int32_t { EventDataChanged = 500 };
    enum TRecipientKind : uint8_t { rkFirm = 0, rkUser = 1 };
    static constexpr int MaxLength = 256;

    // The dialogs' registry holds the set that is sent; the program's own when null.
    explicit TSendMessageModel(TDialogParams* registry = nullptr);
    ~TSendMessageModel();
    TSendMessageModel(const TSendMessageModel&) = delete;
    TSendMessageModel& operator=(const TSendMessageModel&) = delete;

    TDPublisher& Publisher() { return publisher_; }
    // Builds and reads the firms and the users.
    void InitLookups();
    TDBLookup* Firms() const { return firms_.get(); }
    TDBLookup* Users() const { return users_.get(); }
    // The look-up of the recipient kind chosen.
    TDBLookup* Recipients() const { return kind_ == rkUser ? users_.get() : firms_.get(); }

    uint8_t RecipientKind() const { return kind_; }
    // Another kind starts without a recipient.
    void SetRecipientKind(uint8_t kind);
    // The firm's or the user's code; empty for none.
    QString Recipient() const { return recipient_; }
    void SetRecipient(const QString& code);
    // The user chosen, as a reply to the user's message.
    void AddressTo(const QString& user);

    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap);
    bool Urgent() const { return urgent_; }
    void SetUrgent(bool urgent);

    // The text as typed; what is sent is MessageText().
    void SetText(const QString& typed);
    // One line: every line break and tab is a blank (the server takes no control characters).
    QString MessageText() const { return text_; }
    // "n/256".
    QString LengthText() const;

    bool CanSend() const;
    // The registry's "MESSAGE_SEND" set filled and sent; raises without a recipient. 0 when sent.
    int Send();

    static QString OneLine(const QString& text);

private:
    void Changed() { publisher_.Notify(EventDataChanged); }
    TDialogParams* Registry() const;

    TDialogParams* registry_;
    TDPublisher publisher_;
    std::unique_ptr<TDBLookup> firms_, users_;
    uint8_t kind_ = rkFirm;
    QString recipient_;
    bool wordWrap_ = true;
    bool urgent_ = false;
    QString text_;
};
