/*
 * Items and collections keep each other in step. Each item holds a pointer back to its collection,
 * and Add, Remove and both destructors keep the item list and those pointers matching. Every
 * change goes through ChangeStep. Outside BeginUpdate/EndUpdate, it re-sorts by the sort mode and
 * then calls Changed. The collection owns its items and deletes them in Clear and in its
 * destructor.
 */
#include "core/collection.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/text_compare.h"
#include "core/translator.h"

#include <algorithm>
#include <memory>

// ---- TDCollectionItem ----

TDCollectionItem::~TDCollectionItem() {
    // Leaving the list here means no pointer to a destroyed item stays behind.
    if (collection_) collection_->Remove(this);
}

void TDCollectionItem::SetCollection(TDCollection* collection) {
    if (collection == collection_) return;
    if (collection_) collection_->Remove(this);
    // nullptr only removes; Add also handles moving from another collection.
    if (collection) collection->Add(this);
}

int TDCollectionItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void TDCollectionItem::SetIndex(int index) {
    if (!collection_) return;
    const int current = Index();
    // A sorted collection may reorder the item again in the re-sort that follows.
    if (current == index || index < 0 || index >= collection_->Count()) return;
    collection_->Move(current, index);
    collection_->ChangeStep();
}

void TDCollectionItem::KeyChanged() {
    if (collection_) collection_->ChangeStep();
}

// The base setters only report the change, so a sorted collection re-sorts.
void TDCollectionItem::SetIntKey(int32_t) { KeyChanged(); }

void TDCollectionItem::SetName(const QString&) { KeyChanged(); }

void TDCollectionItem::SetFloatKey(double) { KeyChanged(); }

// ---- TDCollection ----

TDCollection::~TDCollection() {
    // Back pointers are cleared first, so no item destructor calls Remove on the list being torn
    // down. Items are then deleted last to first.
    for (TDCollectionItem* item : items_) item->collection_ = nullptr;
    auto items = std::move(items_);
    for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
}

int TDCollection::IndexOf(const TDCollectionItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TDCollection::SetSortMode(uint8_t mode) {
    // The mode can be set only once, from none; later calls and unknown modes are ignored.
    if (sortMode_ != smNone || mode > smFloatKey) return;
    sortMode_ = mode;
    ChangeStep();
}

void TDCollection::Add(TDCollectionItem* item) {
    if (!item) return;
    // Checked before any change, so a wrong class raises and leaves both collections as they were.
    if (!IsItemClass(item)) {
        throw Exception(Format(GetText(QStringLiteral("DClasses"), QStringLiteral("WrongItemClass"),
                                       QStringLiteral("Ошибочный класс элемента коллекции. %s")),
                               {ClassNameOf(typeid(*item))}));
    }
    // Adding twice changes nothing, so the list never holds the same item twice.
    if (item->collection_ == this) return;
    if (item->collection_) item->collection_->Remove(item);
    items_.push_back(item);
    item->collection_ = this;
    ChangeStep();
}

void TDCollection::Remove(TDCollectionItem* item) {
    if (!item || item->collection_ != this) return;
    if (!items_.empty() && items_.back() == item)
        items_.pop_back();  // the common case of Clear, kept linear
    else
        items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    item->collection_ = nullptr;
}

TDCollectionItem* TDCollection::AddNew() {
    // The unique_ptr deletes the new item if Add raises; once added, the collection owns it.
    std::unique_ptr<TDCollectionItem> item(NewItem());
    Add(item.get());
    return item.release();
}

int TDCollection::Compare(const TDCollectionItem* a, const TDCollectionItem* b) const {
    switch (sortMode_) {
    case smIntKey: {
        // Compared rather than subtracted, so extreme keys cannot overflow.
        const int32_t x = a->IntKey(), y = b->IntKey();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case smName: return CompareTextCI(a->Name(), b->Name());
    case smFloatKey: {
        const double x = a->FloatKey(), y = b->FloatKey();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // With no sort mode, all items compare equal.
    default: return 0;
    }
}

// Does nothing here; ChangeStep calls it once for each change outside an update.
void TDCollection::Changed(TDCollectionItem*) {}

void TDCollection::Clear() {
    // Deleting inside an update holds off sorting and Changed until EndUpdate, which runs them
    // once.
    BeginUpdate();
    while (!items_.empty()) delete items_.back();  // the item's destructor takes it out
    EndUpdate();
}

TDCollectionItem* TDCollection::FindByName(const QString& name) const {
    // The binary search relies on ChangeStep having sorted the list by name.
    if (sortMode_ == smName) {
        int lo = 0, hi = Count() - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const int c = CompareTextCI(items_[static_cast<size_t>(mid)]->Name(), name);
            if (c == 0) {
                // The first of equal names.
                int first = mid;
                while (first > 0 && CompareTextCI(items_[static_cast<size_t>(first - 1)]->Name(), name) == 0) --first;
                return items_[static_cast<size_t>(first)];
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return nullptr;
    }
    for (TDCollectionItem* item : items_) {
        if (CompareTextCI(item->Name(), name) == 0) return item;
    }
    return nullptr;
}

void TDCollection::EndUpdate() {
    // An extra EndUpdate cannot push the count below zero, and ChangeStep still runs.
    if (updateCount_ > 0) --updateCount_;
    ChangeStep();
}

void TDCollection::ChangeStep() {
    if (updateCount_ > 0) return;
    if (sortMode_ != smNone && !items_.empty()) Sort();
    Changed(nullptr);
}

void TDCollection::Sort() {
    if (sortMode_ == smNone || items_.size() < 2) return;
    QuickSort(0, Count() - 1);
}

// After partitioning, lo..j holds items not above the pivot and i..hi items not below it.
// Recursing into the smaller part keeps the stack depth logarithmic.
void TDCollection::QuickSort(int lo, int hi) {
    while (lo < hi) {
        int i = lo, j = hi;
        TDCollectionItem* pivot = items_[static_cast<size_t>((lo + hi) / 2)];
        while (i <= j) {
            while (Compare(items_[static_cast<size_t>(i)], pivot) < 0) ++i;
            while (Compare(items_[static_cast<size_t>(j)], pivot) > 0) --j;
            if (i <= j) {
                std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller half, loop on the larger.
        if (j - lo < hi - i) {
            if (lo < j) QuickSort(lo, j);
            lo = i;
        } else {
            if (i < hi) QuickSort(i, hi);
            hi = j;
        }
    }
}

void TDCollection::Move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return;
    TDCollectionItem* item = items_[static_cast<size_t>(from)];
    // The item ends at index to: moving 0 to 2 in [A,B,C] gives [B,C,A]. Callers run ChangeStep
    // themselves.
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, item);
}
