/*
 * Implements the subscription chain, a doubly linked list of actions after a sentinel root, along
 * with walks that stay valid while actions are unlinked. TDObject gets its chain from a
 * thread-local pointer that the factory sets only while it constructs an object. Each object owns
 * and links at most MaxActions actions, and deleting one unlinks it from the chain.
 */
#include "core/dobject.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/translator.h"

namespace {

// Set by Bind only for the span of CreateObject. TakePending clears it, so only the first TDObject
// constructor that runs there gets the chain, and any later one gets null.
thread_local TDActionList* pendingMediators = nullptr;

QString NoMediatorsText() {
    return GetText(QStringLiteral("DClasses"), QStringLiteral("NoMediators"),
                   QStringLiteral("Не определен список медиаторов."));
}

}  // namespace

// ---- TDAction ----

TDAction::~TDAction() {
    // Unlinking here keeps the chain and any walk from holding a freed action.
    if (list_) list_->Unlink(this);
}

bool TDAction::Execute() { return owner_ ? owner_->ActionExecute(this) : false; }

// ---- TDActionList ----

TDActionList::TDActionList() = default;

TDActionList::~TDActionList() {
    // Whatever is still linked is owned by services that outlive the chain: cut it loose.
    for (TDAction* a = root_.next_; a;) {
        TDAction* next = a->next_;
        // Clearing list_ makes each action's destructor skip Unlink after the chain is gone.
        a->prev_ = a->next_ = nullptr;
        a->list_ = nullptr;
        a = next;
    }
    root_.next_ = nullptr;
}

void TDActionList::Link(TDAction* action) {
    if (!action->Owner()) {
        throw Exception(Format(GetText(QStringLiteral("DClasses"), QStringLiteral("NoOwner"),
                                       QStringLiteral("Не определен связанный объект. ActionClass: %s")),
                               {ClassNameOf(typeid(*action))}));
    }
    // tail_ starts at the root, so the first action hangs after the sentinel. Link order is the
    // order of publishing.
    action->prev_ = tail_;
    action->next_ = nullptr;
    tail_->next_ = action;
    tail_ = action;
    action->list_ = this;
}

void TDActionList::Unlink(TDAction* action) {
    // An action not linked into this list is ignored, so unlinking twice does nothing.
    if (action->list_ != this) return;
    // A walk standing on this action resumes from its predecessor.
    for (TDActionWalk* w = walks_; w; w = w->nextWalk_) {
        // Next searches after current_, so resuming from the predecessor yields the action that
        // followed the removed one.
        if (w->current_ == action) w->current_ = action->prev_;
    }
    // prev_ is never null for a linked action, because the root precedes all of them.
    action->prev_->next_ = action->next_;
    if (action->next_) action->next_->prev_ = action->prev_;
    if (tail_ == action) tail_ = action->prev_;
    action->prev_ = action->next_ = nullptr;
    action->list_ = nullptr;
}

TDAction* TDActionList::Find(const std::type_info& type, TDAction* after) {
    // Only an exact typeid match counts, so subclasses of the requested class are skipped.
    TDAction* a = after ? after->next_ : root_.next_;
    while (a && typeid(*a) != type) a = a->next_;
    return a;
}

int TDActionList::Count() const {
    int n = 0;
    for (TDAction* a = root_.next_; a; a = a->next_) ++n;
    return n;
}

// ---- TDActionWalk ----

TDActionWalk::TDActionWalk(TDActionList* list, const std::type_info& type)
    : list_(list), type_(type), current_(list->Root()), nextWalk_(list->walks_) {
    // Registering the walk lets Unlink move it off a removed action, and nested walks each
    // register.
    list->walks_ = this;
}

TDActionWalk::~TDActionWalk() {
    TDActionWalk** p = &list_->walks_;
    while (*p && *p != this) p = &(*p)->nextWalk_;
    if (*p) *p = nextWalk_;
}

TDAction* TDActionWalk::Next() {
    // current_ turns null once Find runs off the end, and further calls keep returning null.
    if (!current_) return nullptr;
    current_ = list_->Find(type_, current_);
    return current_;
}

// ---- TDObject ----

TDObject::TDObject() : mediators_(TDObjectFactory::TakePending()) {}

TDObject::~TDObject() { ClearActions(); }

bool TDObject::ActionExecute(TDAction*) { return false; }

void TDObject::Notify(int32_t, intptr_t) {}

TDActionList* TDObject::RequireMediators() const {
    // Objects not made through the factory have no chain, so subscribing or publishing on them
    // raises.
    if (!mediators_) throw Exception(NoMediatorsText());
    return mediators_;
}

TDAction* TDObject::AddAction(std::unique_ptr<TDAction> action) {
    TDActionList* list = RequireMediators();
    // The check comes before linking, so a refused action is freed by the unique_ptr without
    // touching the chain.
    if (actionCount_ >= MaxActions) {
        throw Exception(Format(QStringLiteral("An object can hold at most %d subscriptions. ActionClass: %s"),
                               {MaxActions, ClassNameOf(typeid(*action))}));
    }
    // If Link raises for an ownerless action, the count is unchanged and the unique_ptr frees it.
    list->Link(action.get());
    actions_[actionCount_++] = action.get();
    return action.release();
}

TDAction* TDObject::FindAction(const std::type_info& type, TDAction* after) const {
    return RequireMediators()->Find(type, after);
}

void TDObject::ClearActions() {
    while (actionCount_ > 0) {
        // Deletes the newest action first, and each delete unlinks itself through the TDAction
        // destructor.
        TDAction* a = actions_[--actionCount_];
        actions_[actionCount_] = nullptr;
        delete a;
    }
}

// ---- TDObjectFactory ----

TDObjectFactory::TDObjectFactory() = default;
TDObjectFactory::~TDObjectFactory() = default;

TDObjectFactory::Bind::Bind(TDActionList* list) { pendingMediators = list; }

TDObjectFactory::Bind::~Bind() { pendingMediators = nullptr; }

TDActionList* TDObjectFactory::TakePending() {
    TDActionList* list = pendingMediators;
    pendingMediators = nullptr;
    return list;
}

TDObjectFactory& ObjectFactory() {
    static TDObjectFactory factory;
    return factory;
}
