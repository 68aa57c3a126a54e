#pragma once

// The received and sent messages as the cache holds them, one shown at a time. Showing a message
// marks it read (USR_I = 1) in the cache, and the windows over the messages read them again.
// The rows are read on the cache reader's thread; they arrive with the model's event. No widgets.

#include "core/dobject.h"
#include "core/publisher.h"

#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <vector>

struct TViewedMessage {
    QString Urgency, FromUser, ToUser, ToFirm, Text;
    QTime Time;
    qint64 Ver = 0;
    int UsrI = 0;
};

class TViewMessage : public TDObject {
public:
    enum : int32_t { EventDataChanged = 500 };

    // Opens on the message of that VER; 0: on the oldest urgent message not yet read, else on the
    // newest.
    explicit TViewMessage(qint64 ver = 0);
    ~TViewMessage() override;

    TDPublisher& Publisher() { return publisher_; }
    // Reads the messages again, staying on the message shown.
    void Refresh();
    bool Reading() const { return reading_; }
    // The first read has come (or failed).
    bool Loaded() const { return loaded_; }

    int RecNo() const { return recNo_; }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // Null when there is no message.
    const TViewedMessage* Current() const;
    bool CanBack() const { return recNo_ > 1; }
    bool CanNext() const { return recNo_ > 0 && recNo_ < RecordCount(); }
    void Back();
    void Next();
    // The logged-on user wrote it: no reply.
    bool FromMe() const;
    bool CanReply() const { return Current() && !FromMe(); }
    // "Message - 2/5".
    QString Caption() const;
    // The user the message went to, else its firm.
    QString Addressee() const;
    bool Urgent() const;

private:
    struct TRead;
    void Arrived(const std::shared_ptr<TRead>& read);
    void MoveTo(int recNo);
    void MarkRead();

    TDPublisher publisher_;
    qint64 ver_;
    std::vector<TViewedMessage> rows_;
    int recNo_ = 0;
    bool reading_ = false;
    bool loaded_ = false;
    // Reads that come back after the model is gone find null here.
    std::shared_ptr<TViewMessage*> self_;
};
