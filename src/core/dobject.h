#pragma once

// Services, events and the shared chain of subscriptions (the mediator list).
//
// A service subscribes to an event class by owning one action of that class
// linked into the chain; a publisher walks the chain and executes every action
// of exactly that class, in subscription order, until one of them vetoes.

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>

class TDAction;
class TDActionList;

class IDObject {
public:
    virtual ~IDObject() = default;
    virtual bool ActionExecute(TDAction* action) = 0;
    // Publisher notification: event id and a parameter (often an object passed as a number).
    virtual void Notify(int32_t eventId, intptr_t param) = 0;
};

class TDAction {
public:
    explicit TDAction(IDObject* owner) : owner_(owner) {}
    virtual ~TDAction();
    TDAction(const TDAction&) = delete;
    TDAction& operator=(const TDAction&) = delete;

    IDObject* Owner() const { return owner_; }
    void SetOwner(IDObject* owner) { owner_ = owner; }
    TDAction* Prev() const { return prev_; }
    TDAction* Next() const { return next_; }
    int32_t Value() const { return value_; }
    void SetValue(int32_t value) { value_ = value; }

    // Owner's ActionExecute, or false without an owner.
    bool Execute();

private:
    friend class TDActionList;
    IDObject* owner_ = nullptr;
    TDAction* prev_ = nullptr;
    TDAction* next_ = nullptr;
    TDActionList* list_ = nullptr;
    int32_t value_ = 0;
};

// The chain: a sentinel root (never matched) and the subscriptions after it.
class TDActionList {
public:
    TDActionList();
    ~TDActionList();
    TDActionList(const TDActionList&) = delete;
    TDActionList& operator=(const TDActionList&) = delete;

    TDAction* Root() { return &root_; }
    // Links at the tail; raises when the action has no owner.
    void Link(TDAction* action);
    void Unlink(TDAction* action);
    // Next action after `after` (after the root when null) whose class is exactly `type`.
    TDAction* Find(const std::type_info& type, TDAction* after);
    int Count() const;

private:
    friend class TDActionWalk;
    TDAction root_{nullptr};
    TDAction* tail_ = &root_;
    class TDActionWalk* walks_ = nullptr;
};

// A walk over the actions of one class. Survives the freeing of any action
// (the current one included) by a handler while the walk is under way.
class TDActionWalk {
public:
    TDActionWalk(TDActionList* list, const std::type_info& type);
    ~TDActionWalk();
    TDActionWalk(const TDActionWalk&) = delete;
    TDActionWalk& operator=(const TDActionWalk&) = delete;
    TDAction* Next();

private:
    friend class TDActionList;
    TDActionList* list_;
    const std::type_info& type_;
    TDAction* current_ = nullptr;
    TDActionWalk* nextWalk_ = nullptr;
};

class TDObject : public IDObject {
public:
    static constexpr int MaxActions = 10;

    TDObject();
    ~TDObject() override;
    TDObject(const TDObject&) = delete;
    TDObject& operator=(const TDObject&) = delete;

    bool ActionExecute(TDAction* action) override;
    void Notify(int32_t eventId, intptr_t param) override;

    TDActionList* Mediators() const { return mediators_; }

    template <class A>
    A* AddAction() {
        return static_cast<A*>(AddAction(std::make_unique<A>(this)));
    }
    TDAction* FindAction(const std::type_info& type, TDAction* after) const;
    template <class A>
    A* FindAction(TDAction* after = nullptr) const {
        return static_cast<A*>(FindAction(typeid(A), after));
    }
    void ClearActions();
    int ActionCount() const { return actionCount_; }

    // Publishing: fill(event) copies the data into each action before it runs.
    // Stops at the first false and reports false (vetoed).
    template <class A, class Fill>
    bool Publish(Fill&& fill) const {
        TDActionWalk walk(RequireMediators(), typeid(A));
        while (TDAction* a = walk.Next()) {
            fill(*static_cast<A*>(a));
            if (!a->Execute()) return false;
        }
        return true;
    }
    template <class A>
    bool Publish() const {
        return Publish<A>([](A&) {});
    }
    // Visits every subscriber whatever it answers.
    template <class A, class Fill>
    void PublishToAll(Fill&& fill) const {
        TDActionWalk walk(RequireMediators(), typeid(A));
        while (TDAction* a = walk.Next()) {
            fill(*static_cast<A*>(a));
            a->Execute();
        }
    }
    // Delivers to the first subscriber only and returns its answer (true when nobody listens).
    template <class A, class Fill>
    bool PublishToFirst(Fill&& fill) const {
        TDActionWalk walk(RequireMediators(), typeid(A));
        if (TDAction* a = walk.Next()) {
            fill(*static_cast<A*>(a));
            return a->Execute();
        }
        return true;
    }

    // Exact-class test for handlers.
    template <class A>
    static A* As(TDAction* action) {
        return action && typeid(*action) == typeid(A) ? static_cast<A*>(action) : nullptr;
    }

private:
    TDAction* AddAction(std::unique_ptr<TDAction> action);
    TDActionList* RequireMediators() const;

    TDActionList* mediators_;
    TDAction* actions_[MaxActions] = {};
    int actionCount_ = 0;
};

// Creates service objects bound to the shared chain.
class TDObjectFactory {
public:
    TDObjectFactory();
    ~TDObjectFactory();
    TDActionList* Mediators() { return &list_; }

    template <class T, class... Args>
    std::unique_ptr<T> CreateObject(Args&&... args) {
        Bind bind(&list_);
        return std::make_unique<T>(std::forward<Args>(args)...);
    }

private:
    // Hands the chain to the TDObject constructor of the object being made.
    struct Bind {
        explicit Bind(TDActionList* list);
        ~Bind();
    };
    friend class TDObject;
    static TDActionList* TakePending();
    TDActionList list_;
};

// The one factory of the process, created on first call.
TDObjectFactory& ObjectFactory();

// Frees a service held in a global reference and clears the reference.
template <class T>
void FreeAndNil(T*& object) {
    T* gone = object;
    object = nullptr;
    delete gone;
}
