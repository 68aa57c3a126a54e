#pragma once

// The program's own owning list with an optional sorted order.

#include "core/dobject.h"

#include <QString>

#include <cstdint>
#include <vector>

class TDCollection;

class TDCollectionItem {
public:
    TDCollectionItem() = default;
    virtual ~TDCollectionItem();
    TDCollectionItem(const TDCollectionItem&) = delete;
    TDCollectionItem& operator=(const TDCollectionItem&) = delete;

    TDCollection* Collection() const { return collection_; }
    // Moves the item into another collection (null: takes it out).
    void SetCollection(TDCollection* collection);
    int Index() const;
    virtual void SetIndex(int index);

    // Keys. The base: IntKey is the index, Name empty, FloatKey 0; setters only re-sort.
    virtual int32_t IntKey() const { return Index(); }
    virtual void SetIntKey(int32_t value);
    virtual QString Name() const { return QString(); }
    virtual void SetName(const QString& value);
    virtual double FloatKey() const { return 0; }
    virtual void SetFloatKey(double value);

protected:
    // Re-sorts the owning collection after a key changed.
    void KeyChanged();

private:
    friend class TDCollection;
    TDCollection* collection_ = nullptr;
};

class TDCollection : public TDObject {
public:
    enum SortModes : uint8_t { smNone = 0, smIntKey = 1, smName = 2, smFloatKey = 3 };

    TDCollection() = default;
    ~TDCollection() override;

    int Count() const { return static_cast<int>(items_.size()); }
    TDCollectionItem* Item(int index) const { return items_.at(static_cast<size_t>(index)); }
    int IndexOf(const TDCollectionItem* item) const;

    // Only takes effect while the mode is still none.
    void SetSortMode(uint8_t mode);
    uint8_t SortMode() const { return sortMode_; }

    virtual void Add(TDCollectionItem* item);
    virtual void Remove(TDCollectionItem* item);
    virtual int Compare(const TDCollectionItem* a, const TDCollectionItem* b) const;
    // A null item means that many items changed.
    virtual void Changed(TDCollectionItem* item);
    virtual void Clear();

    TDCollectionItem* AddNew();
    TDCollectionItem* FindByName(const QString& name) const;

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    bool Updating() const { return updateCount_ > 0; }

    // Sorts and reports the change, unless an update is in progress.
    void ChangeStep();
    void Sort();
    void Move(int from, int to);

protected:
    // The item class: creates a new item and tells whether an item belongs to it.
    virtual TDCollectionItem* NewItem() const { return new TDCollectionItem; }
    virtual bool IsItemClass(const TDCollectionItem*) const { return true; }

private:
    void QuickSort(int lo, int hi);
    std::vector<TDCollectionItem*> items_;
    int updateCount_ = 0;
    uint8_t sortMode_ = smNone;
};

// A collection of one item class.
template <class TItem>
class TDTypedCollection : public TDCollection {
public:
    TItem* At(int index) const { return static_cast<TItem*>(TDCollection::Item(index)); }
    TItem* AddItem() { return static_cast<TItem*>(AddNew()); }
    TItem* Find(const QString& name) const { return static_cast<TItem*>(FindByName(name)); }

protected:
    TDCollectionItem* NewItem() const override { return new TItem; }
    bool IsItemClass(const TDCollectionItem* item) const override {
        return dynamic_cast<const TItem*>(item) != nullptr;
    }
};
