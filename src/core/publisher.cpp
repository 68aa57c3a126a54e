/*
 * Delivers numbered events from a model to its subscribers. Subscribers of event 0, the default
 * event, hear every notification; any other id's event is created on first subscription.
 * TBasicFormSubscriber records the publishers it joined, and each publisher lists it in watchers_,
 * so whichever of the two goes first detaches from the other.
 */
#include "core/publisher.h"

#include <algorithm>
#include <utility>

// Event 0 is created first and never removed, so DefaultEvent can take the front of events_.
TDPublisher::TDPublisher() { events_.push_back(std::make_unique<TDPublisherEvent>(0)); }

// Only the form subscribers that asked are told: any other subscriber may be gone already.
TDPublisher::~TDPublisher() {
    // The list is swapped out first, and PublisherGone only edits the subscriber's own entries,
    // never calling back here.
    for (TBasicFormSubscriber* form : std::exchange(watchers_, {})) form->PublisherGone(this);
}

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
    // Ids of zero and below are ignored, so the default event itself can not be notified alone.
    if (eventId <= 0) return;
    // Copies: a subscriber may unsubscribe while being told.
    std::vector<IDObject*> targets;
    if (TDPublisherEvent* event = FindEvent(eventId)) targets = event->Subscribers();
    const auto& defaults = DefaultEvent()->Subscribers();
    targets.insert(targets.end(), defaults.begin(), defaults.end());
    for (IDObject* s : targets) {
        // One that unsubscribed meanwhile (perhaps destroyed by an earlier one) is not told.
        if (!IsSubscribed(s, eventId)) continue;
        s->Notify(eventId, param);
    }
}

bool TDPublisher::IsSubscribed(IDObject* subscriber, int32_t eventId) const {
    // Being in the default event counts as being subscribed to every id.
    for (const int32_t id : {eventId, int32_t(0)}) {
        if (TDPublisherEvent* event = FindEvent(id)) {
            const auto& subs = event->Subscribers();
            if (std::find(subs.begin(), subs.end(), subscriber) != subs.end()) return true;
        }
    }
    return false;
}

void TBasicFormSubscriber::Notify(int32_t eventId, intptr_t param) {
    if (form_) form_->OnNotify(eventId, param);
}

TBasicFormSubscriber::~TBasicFormSubscriber() {
    for (const auto& [publisher, eventId] : joined_) {
        publisher->Unsubscribe(this, eventId);
        // Leaving watchers_ keeps the publisher's destructor from calling a subscriber that is
        // gone.
        std::erase(publisher->watchers_, this);
    }
}

void TBasicFormSubscriber::Subscribe(TDPublisher* publisher, int32_t eventId) {
    if (!publisher) return;
    publisher->Subscribe(this, eventId);
    if (std::find(publisher->watchers_.begin(), publisher->watchers_.end(), this) == publisher->watchers_.end())
        publisher->watchers_.push_back(this);
    const std::pair<TDPublisher*, int32_t> entry{publisher, eventId};
    if (std::find(joined_.begin(), joined_.end(), entry) == joined_.end()) joined_.push_back(entry);
}

void TBasicFormSubscriber::Unsubscribe(TDPublisher* publisher, int32_t eventId) {
    if (!publisher) return;
    publisher->Unsubscribe(this, eventId);
    joined_.erase(std::remove(joined_.begin(), joined_.end(), std::pair{publisher, eventId}), joined_.end());
    const bool stillJoined = std::any_of(joined_.begin(), joined_.end(),
                                         [publisher](const auto& entry) { return entry.first == publisher; });
    // The publisher keeps this one as a watcher while another of its ids stays joined; example:
    // joined to events 3 and 5, leaving 3 keeps it, and then leaving 5 removes it.
    if (!stillJoined) std::erase(publisher->watchers_, this);
}

void TBasicFormSubscriber::PublisherGone(TDPublisher* publisher) {
    std::erase_if(joined_, [publisher](const auto& entry) { return entry.first == publisher; });
}
