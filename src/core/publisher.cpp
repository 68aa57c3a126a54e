#include "core/publisher.h"

#include <algorithm>

TDPublisher::TDPublisher() { events_.push_back(std::make_unique<TDPublisherEvent>(0)); }

TDPublisher::~TDPublisher() = default;

TDPublisherEvent* TDPublisher::FindEvent(int32_t eventId) const {
    for (const auto& e : events_) {
        if (e->Id() == eventId) return e.get();
    }
    return nullptr;
}

void TDPublisher::Subscribe(IDObject* subscriber, int32_t eventId) {
    if (!subscriber) return;
    TDPublisherEvent* event = FindEvent(eventId);
    if (!event) {
        events_.push_back(std::make_unique<TDPublisherEvent>(eventId));
        event = events_.back().get();
    }
    auto& subs = event->Subscribers();
    if (std::find(subs.begin(), subs.end(), subscriber) == subs.end()) subs.push_back(subscriber);
}

void TDPublisher::Unsubscribe(IDObject* subscriber, int32_t eventId) {
    TDPublisherEvent* event = FindEvent(eventId);
    if (!event) return;
    auto& subs = event->Subscribers();
    subs.erase(std::remove(subs.begin(), subs.end(), subscriber), subs.end());
}

void TDPublisher::Notify(int32_t eventId, intptr_t param) {
    if (eventId <= 0) return;
    // Copies: a subscriber may unsubscribe while being told.
    std::vector<IDObject*> targets;
    if (TDPublisherEvent* event = FindEvent(eventId)) targets = event->Subscribers();
    const auto& defaults = DefaultEvent()->Subscribers();
    targets.insert(targets.end(), defaults.begin(), defaults.end());
    for (IDObject* s : targets) s->Notify(eventId, param);
}

void TBasicFormSubscriber::Notify(int32_t eventId, intptr_t param) {
    if (form_) form_->OnNotify(eventId, param);
}
