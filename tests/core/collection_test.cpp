/*
 * Checks the keyed collection: its four sort modes, resorting when an item's key changes,
 * case-insensitive lookup by name, Clear, and moving items between collections. It also checks
 * that an item of the wrong class is refused. Each TKeyItem setter stores the key and calls
 * KeyChanged, which is how the collection learns to move the item. Make writes the fields directly
 * between BeginUpdate and EndUpdate.
 */
#include "core/collection.h"
#include "core/exception.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class TKeyItem : public TDCollectionItem {
public:
    QString Name() const override { return name; }
    void SetName(const QString& v) override {
        name = v;
        KeyChanged();
    }
    int32_t IntKey() const override { return key; }
    void SetIntKey(int32_t v) override {
        key = v;
        KeyChanged();
    }
    double FloatKey() const override { return real; }
    void SetFloatKey(double v) override {
        real = v;
        KeyChanged();
    }
    QString name;
    int32_t key = 0;
    double real = 0;
    // Counts destructor runs across all items; a test resets it before measuring.
    static inline int destroyed = 0;
    ~TKeyItem() override { ++destroyed; }
};

class TOtherItem : public TDCollectionItem {};

class TKeyCollection : public TDTypedCollection<TKeyItem> {
public:
    // Counts only the notice that carries no item, the whole-collection change Clear must send
    // exactly once.
    void Changed(TDCollectionItem* item) override {
        if (!item) ++changedAll;
    }
    int changedAll = 0;
    TKeyItem* Make(const QString& name, int key, double real = 0) {
        BeginUpdate();
        TKeyItem* item = AddItem();
        item->name = name;
        item->key = key;
        item->real = real;
        EndUpdate();
        return item;
    }
    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < Count(); ++i) names << At(i)->name;
        return names;
    }
};

// Four items whose name, int and float orders all differ, so each mode gives its own order; for
// example, by int key 1, 4, 7, 9 gives charlie, delta, BRAVO, Alpha.
std::unique_ptr<TKeyCollection> MakeCollection(uint8_t mode) {
    auto c = ObjectFactory().CreateObject<TKeyCollection>();
    c->SetSortMode(mode);
    c->Make(QStringLiteral("delta"), 4, 0.5);
    c->Make(QStringLiteral("Alpha"), 9, 2.5);
    c->Make(QStringLiteral("charlie"), 1, -1.0);
    c->Make(QStringLiteral("BRAVO"), 7, 0.25);
    return c;
}

}  // namespace

TEST(Collection, SortModes) {
    struct Case {
        uint8_t mode;
        QStringList expected;
    };
    // smNone keeps insertion order; smName ignores case, so "Alpha" comes before "BRAVO" and
    // "charlie".
    const Case cases[] = {
        {TDCollection::smNone, {"delta", "Alpha", "charlie", "BRAVO"}},
        {TDCollection::smIntKey, {"charlie", "delta", "BRAVO", "Alpha"}},
        {TDCollection::smName, {"Alpha", "BRAVO", "charlie", "delta"}},
        {TDCollection::smFloatKey, {"charlie", "BRAVO", "delta", "Alpha"}},
    };
    for (const Case& c : cases) {
        auto collection = MakeCollection(c.mode);
        EXPECT_EQ(collection->Names(), c.expected) << "mode " << int(c.mode);
    }
}

TEST(Collection, KeyChangesResortAndModeIsSetOnce) {
    auto c = MakeCollection(TDCollection::smIntKey);
    // charlie's key goes from 1 to 100, the largest, so it moves from first to last.
    c->At(0)->SetIntKey(100);  // charlie moves to the end
    EXPECT_EQ(c->Names(), (QStringList{"delta", "BRAVO", "Alpha", "charlie"}));
    // The mode is taken only once: this second call leaves smIntKey in force.
    c->SetSortMode(TDCollection::smName);
    EXPECT_EQ(c->SortMode(), TDCollection::smIntKey);
    // Renaming moves nothing, since the order is still by int key; "zulu" stays first with delta's
    // key 4.
    c->At(0)->SetName(QStringLiteral("zulu"));
    EXPECT_EQ(c->Names(), (QStringList{"zulu", "BRAVO", "Alpha", "charlie"}));
}

TEST(Collection, FindByNameIgnoresCase) {
    // Checked both unsorted and sorted by name, with the same answers in each; an empty name finds
    // nothing.
    for (uint8_t mode : {TDCollection::smNone, TDCollection::smName}) {
        auto c = MakeCollection(mode);
        c->Make(QStringLiteral("ABC"), 0);
        TDCollectionItem* found = c->FindByName(QStringLiteral("abc"));
        ASSERT_NE(found, nullptr) << "mode " << int(mode);
        EXPECT_EQ(found->Name(), QStringLiteral("ABC"));
        EXPECT_EQ(c->FindByName(QStringLiteral("bravo"))->Name(), QStringLiteral("BRAVO"));
        EXPECT_EQ(c->FindByName(QStringLiteral("echo")), nullptr);
        EXPECT_EQ(c->FindByName(QString()), nullptr);
    }
    // Case folding must also hold for Cyrillic names, not only ASCII ones.
    auto cyrillic = ObjectFactory().CreateObject<TKeyCollection>();
    cyrillic->SetSortMode(TDCollection::smName);
    cyrillic->Make(QStringLiteral("Облигации"), 1);
    cyrillic->Make(QStringLiteral("Акции"), 2);
    EXPECT_NE(cyrillic->FindByName(QStringLiteral("акции")), nullptr);
    EXPECT_NE(cyrillic->FindByName(QStringLiteral("ОБЛИГАЦИИ")), nullptr);
}

TEST(Collection, ClearFreesEveryItemAndReportsOnce) {
    auto c = MakeCollection(TDCollection::smName);
    c->changedAll = 0;
    TKeyItem::destroyed = 0;
    c->Clear();
    EXPECT_EQ(c->Count(), 0);
    // All four items from MakeCollection are freed by the one Clear.
    EXPECT_EQ(TKeyItem::destroyed, 4);
    EXPECT_EQ(c->changedAll, 1);
}

TEST(Collection, OwnershipAndWrongClass) {
    auto a = MakeCollection(TDCollection::smNone);
    auto b = ObjectFactory().CreateObject<TKeyCollection>();
    TKeyItem* item = a->At(1);
    // SetCollection moves the item: a drops to three, and the item becomes b's only entry, at
    // index 0.
    item->SetCollection(b.get());
    EXPECT_EQ(a->Count(), 3);
    EXPECT_EQ(b->Count(), 1);
    EXPECT_EQ(item->Collection(), b.get());
    EXPECT_EQ(item->Index(), 0);

    // Remove only detaches; the unique_ptr frees the item at the end of the test.
    std::unique_ptr<TKeyItem> taken(a->At(0));
    a->Remove(taken.get());  // taken out, not freed
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(taken->Collection(), nullptr);

    // The item is already first in b, so nothing changes there; in a, BRAVO at index 1 moves ahead
    // of charlie.
    item->SetIndex(0);
    a->At(1)->SetIndex(0);
    EXPECT_EQ(a->Names(), (QStringList{"BRAVO", "charlie"}));

    TOtherItem other;
    try {
        // Refused with an exception naming the class, and neither the collection nor the item is
        // changed.
        b->Add(&other);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибочный класс элемента коллекции. TOtherItem"));
    }
    EXPECT_EQ(b->Count(), 1);
    EXPECT_EQ(other.Collection(), nullptr);

    // Deleting an item detaches it from its collection, so b is left empty with no call to Remove.
    delete item;  // its destructor takes it out
    EXPECT_EQ(b->Count(), 0);
}
