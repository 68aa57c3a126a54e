#pragma once

// Model-to-view notification: numbered events, each with its subscribers.

#include "core/dobject.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TBasicFormSubscriber;

class TDPublisherEvent {
public:
    explicit TDPublisherEvent(int32_t id) : id_(id) {}
    int32_t Id() const { return id_; }
    std::vector<IDObject*>& Subscribers() { return subscribers_; }

private:
    int32_t id_;
    std::vector<IDObject*> subscribers_;
};

class TDPublisher {
public:
    TDPublisher();
    ~TDPublisher();
    TDPublisher(const TDPublisher&) = delete;
    TDPublisher& operator=(const TDPublisher&) = delete;

    void Subscribe(IDObject* subscriber, int32_t eventId = 0);
    void Unsubscribe(IDObject* subscriber, int32_t eventId = 0);
    // Every subscriber of the id, then every subscriber of the default event.
    void Notify(int32_t eventId, intptr_t param = 0);
    TDPublisherEvent* DefaultEvent() { return events_.front().get(); }

private:
    TDPublisherEvent* FindEvent(int32_t eventId) const;
    bool IsSubscribed(IDObject* subscriber, int32_t eventId) const;
    friend class TBasicFormSubscriber;
    std::vector<std::unique_ptr<TDPublisherEvent>> events_;
    // Form subscribers to tell when this publisher goes first.
    std::vector<TBasicFormSubscriber*> watchers_;
};

// What a form offers to its subscriber.
class IFormNotifiable {
public:
    virtual ~IFormNotifiable() = default;
    virtual void OnNotify(int32_t eventId, intptr_t param) = 0;
};

// Stands in for a form on publishers: passes every notification to the form. It remembers the
// publishers it joined and leaves them all when it goes, so a form destroyed without
// unsubscribing is never told again; a publisher that goes first is forgotten.
class TBasicFormSubscriber : public TDObject {
public:
    explicit TBasicFormSubscriber(IFormNotifiable* form = nullptr) : form_(form) {}
    ~TBasicFormSubscriber() override;
    TBasicFormSubscriber(const TBasicFormSubscriber&) = delete;
    TBasicFormSubscriber& operator=(const TBasicFormSubscriber&) = delete;

    void SetForm(IFormNotifiable* form) { form_ = form; }
    void Notify(int32_t eventId, intptr_t param) override;

    void Subscribe(TDPublisher* publisher, int32_t eventId);
    void Unsubscribe(TDPublisher* publisher, int32_t eventId);

private:
    friend class TDPublisher;
    void PublisherGone(TDPublisher* publisher);

    IFormNotifiable* form_;
    std::vector<std::pair<TDPublisher*, int32_t>> joined_;
};
