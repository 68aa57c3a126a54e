/*
 * Tests the publish/subscribe object model. Objects made by ObjectFactory register actions, one
 * per event class, on a shared chain of mediators. Publishing walks that chain in creation order
 * and calls each subscriber whose action class matches exactly. Publish stops at the first false
 * answer, PublishToAll calls every subscriber, and PublishToFirst calls only the first. The tests
 * also cover freeing subscribers during a walk, registration errors, the id-based TDPublisher and
 * the form forwarder.
 */
#include "core/dobject.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/publisher.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>

namespace {

// A subscriber that records its visits and answers as told.
class TProbe : public TDObject {
public:
    // The log-in action is registered before the tick action, so on the chain a probe's tick
    // action directly follows its log-in action; the neighbour test relies on this.
    TProbe(QString name, QStringList* journal, bool answer = true)
        : name_(std::move(name)), journal_(journal), answer_(answer) {
        AddAction<TOnUserLoggedIn>();
        AddAction<TOnTimerTick>();
    }
    // Both known events return answer_, so a probe built with false vetoes a Publish walk. Any
    // other action returns false.
    bool ActionExecute(TDAction* action) override {
        if (auto* in = As<TOnUserLoggedIn>(action)) {
            *journal_ << name_ + QLatin1Char(':') + in->Login;
            // Runs test code in the middle of a walk, for example to free other subscribers.
            if (OnCall) OnCall();
            return answer_;
        }
        if (auto* tick = As<TOnTimerTick>(action)) {
            *journal_ << name_ + QLatin1Char('#') + QString::number(tick->TickCount);
            return answer_;
        }
        return false;
    }
    std::function<void()> OnCall;

private:
    QString name_;
    // Not owned; the caller's list must outlive the probe.
    QStringList* journal_;
    bool answer_;
};

// An event class derived from another: matching must not see through it.
class TOnDerivedLoggedIn : public TOnUserLoggedIn {
public:
    using TOnUserLoggedIn::TOnUserLoggedIn;
};

// Subscribes only to the derived event class and counts every call, so a nonzero count would show
// that matching had looked through inheritance.
class TDerivedProbe : public TDObject {
public:
    explicit TDerivedProbe(int* calls) : calls_(calls) { AddAction<TOnDerivedLoggedIn>(); }
    bool ActionExecute(TDAction*) override {
        ++*calls_;
        return true;
    }

private:
    int* calls_;
};

// LogIn's result is false when a subscriber vetoes. Tick ignores the answers.
class TPublisherHost : public TDObject {
public:
    bool LogIn(const QString& login) {
        return Publish<TOnUserLoggedIn>([&](TOnUserLoggedIn& e) { e.Login = login; });
    }
    void Tick(int n) {
        PublishToAll<TOnTimerTick>([&](TOnTimerTick& e) { e.TickCount = n; });
    }
};

// Each N is a distinct event class, so one object can register as many actions as the test needs.
template <int N>
struct TEv : TDAction {
    using TDAction::TDAction;
};

// Records every (id, param) pair that TDPublisher delivers, in order.
class TRecordingSubscriber : public TDObject {
public:
    void Notify(int32_t eventId, intptr_t param) override { calls.emplace_back(eventId, param); }
    std::vector<std::pair<int32_t, intptr_t>> calls;
};

}  // namespace

// With no subscriber, LogIn returns true. Then a answers false and stops the walk before b, while
// the tick still reaches both. Once a is freed its actions leave the chain and only b is called.
TEST(ObjectModel, SubscribersRunInCreationOrderAndFalseVetoes) {
    QStringList journal;
    auto host = ObjectFactory().CreateObject<TPublisherHost>();
    EXPECT_TRUE(host->LogIn(QStringLiteral("nobody"))) << "an event nobody hears is not vetoed";

    // a is created before b, so a's actions come first on the chain.
    auto a = ObjectFactory().CreateObject<TProbe>(QStringLiteral("a"), &journal, false);
    auto b = ObjectFactory().CreateObject<TProbe>(QStringLiteral("b"), &journal);
    EXPECT_FALSE(host->LogIn(QStringLiteral("u1")));
    EXPECT_EQ(journal, QStringList{QStringLiteral("a:u1")}) << "b must not be called after a's veto";

    journal.clear();
    host->Tick(3);  // every subscriber, whatever it answers
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a#3"), QStringLiteral("b#3")}));

    journal.clear();
    a.reset();
    EXPECT_TRUE(host->LogIn(QStringLiteral("u2")));
    EXPECT_EQ(journal, QStringList{QStringLiteral("b:u2")});
}

// FindAction searches the shared chain rather than the calling object's own actions, so the host
// finds the derived probe's action. Given a start action it searches after it, and since only the
// probe is subscribed, the search from the probe's action returns null.
TEST(ObjectModel, MatchingIsByExactClass) {
    QStringList journal;
    int derivedCalls = 0;
    auto host = ObjectFactory().CreateObject<TPublisherHost>();
    auto probe = ObjectFactory().CreateObject<TProbe>(QStringLiteral("p"), &journal);
    auto derived = ObjectFactory().CreateObject<TDerivedProbe>(&derivedCalls);

    EXPECT_TRUE(host->LogIn(QStringLiteral("x")));
    EXPECT_EQ(derivedCalls, 0);
    EXPECT_EQ(journal.size(), 1);
    EXPECT_EQ(host->FindAction<TOnDerivedLoggedIn>(), derived->FindAction<TOnDerivedLoggedIn>());
    TDAction* found = host->FindAction<TOnUserLoggedIn>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Owner(), probe.get());
    EXPECT_EQ(host->FindAction<TOnUserLoggedIn>(found), nullptr);
}

TEST(ObjectModel, FreeingANeighbourMidChainKeepsTheChainLinked) {
    QStringList journal;
    auto host = ObjectFactory().CreateObject<TPublisherHost>();
    auto a = ObjectFactory().CreateObject<TProbe>(QStringLiteral("a"), &journal);
    auto b = ObjectFactory().CreateObject<TProbe>(QStringLiteral("b"), &journal);
    auto c = ObjectFactory().CreateObject<TProbe>(QStringLiteral("c"), &journal);
    TDAction* aAction = host->FindAction<TOnUserLoggedIn>();
    TDAction* bAction = host->FindAction<TOnUserLoggedIn>(aAction);
    TDAction* cAction = host->FindAction<TOnUserLoggedIn>(bAction);
    EXPECT_EQ(aAction->Owner(), a.get());
    EXPECT_EQ(cAction->Owner(), c.get());
    b.reset();
    // a's tick action follows a's log-on action; c's log-on action comes after a's tick.
    EXPECT_EQ(aAction->Next()->Next(), cAction);
    EXPECT_EQ(cAction->Prev(), aAction->Next());
    EXPECT_TRUE(host->LogIn(QStringLiteral("z")));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a:z"), QStringLiteral("c:z")}));
}

// While b's handler runs, it frees a, which has already been called, and c, which is next. The
// walk must step to d instead of into freed memory. The second publish shows that a and c have
// left the chain.
TEST(ObjectModel, AHandlerMayFreeServicesDuringTheWalk) {
    QStringList journal;
    auto host = ObjectFactory().CreateObject<TPublisherHost>();
    auto a = ObjectFactory().CreateObject<TProbe>(QStringLiteral("a"), &journal);
    auto b = ObjectFactory().CreateObject<TProbe>(QStringLiteral("b"), &journal);
    auto c = ObjectFactory().CreateObject<TProbe>(QStringLiteral("c"), &journal);
    auto d = ObjectFactory().CreateObject<TProbe>(QStringLiteral("d"), &journal);
    // b frees the one before it and the one after it; the walk goes on with d.
    b->OnCall = [&] {
        a.reset();
        c.reset();
    };
    EXPECT_TRUE(host->LogIn(QStringLiteral("w")));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a:w"), QStringLiteral("b:w"), QStringLiteral("d:w")}));
    b->OnCall = nullptr;
    journal.clear();
    EXPECT_TRUE(host->LogIn(QStringLiteral("v")));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("b:v"), QStringLiteral("d:v")}));
}

// An object built without the factory has no mediator list, so subscribing throws. Linking an
// action whose owner is null throws with the class name, and executing such an action returns
// false.
TEST(ObjectModel, Errors) {
    struct TPlain : TDObject {
        void Subscribe() { AddAction<TOnTimerTick>(); }
    };
    TPlain plain;  // made without the factory: no chain
    try {
        plain.Subscribe();
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не определен список медиаторов."));
    }

    TDActionList list;
    TOnTimerTick orphan(nullptr);
    try {
        list.Link(&orphan);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не определен связанный объект. ActionClass: TOnTimerTick"));
    }
    EXPECT_FALSE(orphan.Execute());

    // Eleven registrations exceed MaxActions. Those added before the throw stay registered, and
    // the shared mediator count rises by exactly MaxActions.
    struct TGreedy : TDObject {
        void Subscribe11() {
            AddAction<TEv<0>>();
            AddAction<TEv<1>>();
            AddAction<TEv<2>>();
            AddAction<TEv<3>>();
            AddAction<TEv<4>>();
            AddAction<TEv<5>>();
            AddAction<TEv<6>>();
            AddAction<TEv<7>>();
            AddAction<TEv<8>>();
            AddAction<TEv<9>>();
            AddAction<TEv<10>>();
        }
    };
    auto greedy = ObjectFactory().CreateObject<TGreedy>();
    // The object's Mediators() and the factory's are the same list, so the count after destruction
    // shows all its actions were removed.
    const int before = greedy->Mediators()->Count();
    EXPECT_THROW(greedy->Subscribe11(), Exception);
    EXPECT_EQ(greedy->ActionCount(), TDObject::MaxActions);
    EXPECT_EQ(greedy->Mediators()->Count(), before + TDObject::MaxActions);
    greedy.reset();
    EXPECT_EQ(ObjectFactory().Mediators()->Count(), before);
}

// Notify with id n reaches subscribers under n plus those under 0. Notify(7) therefore gives
// "both" two calls: one for 7 and one for its default subscription. Ids 0 and -3 reach no one. A
// second subscription of the same pair and a null subscriber are ignored. Removing a pair that was
// never subscribed has no effect.
TEST(ObjectModel, PublisherDeliversIdThenDefault) {
    TDPublisher publisher;
    auto both = ObjectFactory().CreateObject<TRecordingSubscriber>();
    auto seven = ObjectFactory().CreateObject<TRecordingSubscriber>();
    publisher.Subscribe(both.get(), 7);
    publisher.Subscribe(both.get(), 0);
    publisher.Subscribe(seven.get(), 7);
    publisher.Subscribe(seven.get(), 7);  // once only
    publisher.Subscribe(nullptr, 7);

    publisher.Notify(0, 1);
    publisher.Notify(-3, 1);
    EXPECT_TRUE(both->calls.empty());

    publisher.Notify(7, 42);
    EXPECT_EQ(both->calls.size(), 2u);
    ASSERT_EQ(seven->calls.size(), 1u);
    EXPECT_EQ(seven->calls[0], std::make_pair(int32_t(7), intptr_t(42)));

    publisher.Notify(9, 5);  // nobody under 9: only the default subscribers
    EXPECT_EQ(both->calls.size(), 3u);
    EXPECT_EQ(seven->calls.size(), 1u);

    publisher.Unsubscribe(both.get(), 0);
    publisher.Unsubscribe(both.get(), 123);
    publisher.Notify(9, 5);
    EXPECT_EQ(both->calls.size(), 3u);
}

// The subscriber passes the id and param unchanged to the form's OnNotify.
TEST(ObjectModel, FormSubscriberForwardsToTheForm) {
    struct TForm : IFormNotifiable {
        void OnNotify(int32_t id, intptr_t param) override { last = {id, param}; }
        std::pair<int32_t, intptr_t> last{0, 0};
    } form;
    auto subscriber = ObjectFactory().CreateObject<TBasicFormSubscriber>(&form);
    TDPublisher publisher;
    publisher.Subscribe(subscriber.get(), 2);
    publisher.Notify(2, 77);
    EXPECT_EQ(form.last, std::make_pair(int32_t(2), intptr_t(77)));
}

// With no listener, PublishToFirst returns true. With two listeners only the first is called:
// calls stays 1, second keeps progress 0, and the first's false becomes the result.
TEST(ObjectModel, FirstSubscriberOnlyEvents) {
    struct TListener : TDObject {
        TListener(int* calls, bool answer) : calls_(calls), answer_(answer) { AddAction<TOnInitialization>(); }
        bool ActionExecute(TDAction* a) override {
            if (auto* init = As<TOnInitialization>(a)) {
                ++*calls_;
                progress = init->Progress;
                return answer_;
            }
            return false;
        }
        int* calls_;
        bool answer_;
        int progress = 0;
    };
    struct THost : TDObject {
        bool Init(int p) {
            return PublishToFirst<TOnInitialization>([&](TOnInitialization& e) { e.Progress = p; });
        }
    };
    int calls = 0;
    auto host = ObjectFactory().CreateObject<THost>();
    EXPECT_TRUE(host->Init(1));
    auto first = ObjectFactory().CreateObject<TListener>(&calls, false);
    auto second = ObjectFactory().CreateObject<TListener>(&calls, true);
    EXPECT_FALSE(host->Init(50));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(first->progress, 50);
    EXPECT_EQ(second->progress, 0);
}
