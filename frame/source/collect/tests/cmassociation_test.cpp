// Tests of the associations and the three dictionaries: pair equality, order and hash, the
// stored forms, the pair operations, the references they take over and release, and copies.
#include "collect/cmassociation.h"

#include "collect/cmcompactarchive.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/tests/probeset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using containertest::AcceptAllKey;
using containertest::ContainerProbe;
using containertest::HashedProbe;
using containertest::newMemoryStream;
using containertest::TestArchive;

// An association that counts its destructions.
class CountedAssociation : public CmAssociation
{
public:
    using CmAssociation::CmAssociation;
    // The type declaration gives this class its own class record under CmAssociation. A dictionary
    // therefore still takes it as an association, while its destructions are counted apart from
    // those of plain pairs.
    VORN_DECLARE_TYPE(CountedAssociation, CmAssociation)
    static int& destroyed()
    {
        // A running total for the whole test program, never set back. A test must read it before
        // the step it measures and compare the difference, not the number itself.
        static int count = 0;
        return count;
    }

protected:
    // The destructor is protected, so code outside the class ends such a pair with release(), and
    // the count rises only when the last reference goes.
    ~CountedAssociation() override { ++destroyed(); }
};

// Returns a probe with one reference, which belongs to the caller until a dictionary takes it
// over. Two probes with the same key are equal whatever their tags, so a different tag gives an
// equal but separate object.
HashedProbe* probe(int32_t key, int32_t tag = 0) { return new HashedProbe(key, tag); }

// Reads the key back out of an object known only by its base class. An object that is no probe
// gives -1, so a wrong result fails the comparison in the test; keys used with this helper should
// therefore not be -1 themselves.
int32_t keyOf(const CmObject* object)
{
    const ContainerProbe* p = ContainerProbe::cast(object);
    return p ? p->key : -1;
}

// Pairs first and second have equal keys, 4 and 4, but different values; first and third share the
// value but have keys 4 and 9. A comparison that looked at the value would get both cases wrong.
TEST(CmAssociation, EqualityOrderAndHashAreTheKeys)
{
    HashedProbe* k = probe(4);
    HashedProbe* equalK = probe(4, 1);
    HashedProbe* other = probe(9);
    HashedProbe* a = probe(100);
    HashedProbe* b = probe(200);
    CmAssociation* first = new CmAssociation(k, a);
    CmAssociation* second = new CmAssociation(equalK, b);
    CmAssociation* third = new CmAssociation(other, a);
    CmAssociation* keyless = new CmAssociation(nullptr, a);

    EXPECT_TRUE(first->isEqual(second)); // the values play no part
    EXPECT_FALSE(first->isEqual(third));
    EXPECT_FALSE(first->isEqual(k)); // not an association
    EXPECT_FALSE(keyless->isEqual(first));
    EXPECT_FALSE(first->isEqual(keyless));
    EXPECT_EQ(first->compare(second), 0);
    EXPECT_EQ(first->compare(third), -1);
    EXPECT_EQ(third->compare(first), 1);
    // compare() has to give some order even against an object that is no pair, and the pair then
    // counts as the smaller one. The same -1 is given when a pair without a key meets one that has
    // a key.
    EXPECT_EQ(first->compare(k), -1);
    EXPECT_EQ(keyless->compare(first), -1);
    EXPECT_EQ(first->hash(10), 4u);
    EXPECT_EQ(third->hash(10), 9u);
    // Without a key there is nothing to pass the hash on to, so the pair falls back to the base
    // class hash. The qualified call reaches that base version directly, past the override.
    EXPECT_EQ(keyless->hash(10), keyless->CmObject::hash(10));
    EXPECT_EQ(k->getRefCount(), 1); // the pair took no references
    EXPECT_STREQ(first->className(), "CmAssociation");
    EXPECT_EQ(first->getMetaClass(), ClassFactory::instance()->findByName("CmAssociation"));

    // Each object is released exactly once, although a is the value of three pairs. That is right
    // only because a pair neither adds a reference when made nor drops one when destroyed.
    for (CmObject* object : std::initializer_list<CmObject*>{first, second, third, keyless, k, equalK, other, a, b})
        object->release();
}

// clone() makes new objects for both key and value and leaves their references to whoever holds
// the copy. The pair itself never releases them.
TEST(CmAssociation, CloneHoldsClonesOfKeyAndValue)
{
    HashedProbe* k = probe(1);
    HashedProbe* v = probe(2);
    CmAssociation* pair = new CmAssociation(k, v);
    CmAssociation* copy = static_cast<CmAssociation*>(pair->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getKey(), k);
    EXPECT_NE(copy->getValue(), v);
    EXPECT_EQ(keyOf(copy->getKey()), 1);
    EXPECT_EQ(keyOf(copy->getValue()), 2);
    // The key and value have to go before the copy does: the copy does not release them, and once
    // it is destroyed there is no pointer left to reach them by.
    copy->getKey()->release();
    copy->getValue()->release();
    copy->release();

    // A missing value stays missing in the copy, so there is only a key to release here.
    CmAssociation* half = new CmAssociation(k, nullptr);
    CmAssociation* halfCopy = static_cast<CmAssociation*>(half->clone());
    EXPECT_EQ(halfCopy->getValue(), nullptr);
    halfCopy->getKey()->release();
    for (CmObject* object : std::initializer_list<CmObject*>{halfCopy, half, pair, k, v})
        object->release();
}

// When key and value are one object, the copy must keep that identity: one new object stands in
// both places.
TEST(CmAssociation, AKeyThatIsAlsoTheValueIsCopiedOnce)
{
    // The copy held two copies of the one object, so that pairs nested through it doubled the
    // copies on every level.
    HashedProbe* k = probe(3);
    CmAssociation* pair = new CmAssociation(k, k);
    CmAssociation* copy = static_cast<CmAssociation*>(pair->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getKey(), k);
    EXPECT_EQ(copy->getKey(), copy->getValue());
    EXPECT_EQ(keyOf(copy->getKey()), 3);
    // Both releases are needed although they reach the same object. The copied probe holds one
    // reference for its role as key and another for its role as value, so the first call leaves it
    // alive for the second.
    copy->getKey()->release();
    copy->getValue()->release();
    for (CmObject* object : std::initializer_list<CmObject*>{copy, pair, k})
        object->release();
}

// Writes a pair and reads it back into an empty one, then repeats the reading with a stream that
// ends after the key. Only two objects are counted as written, because writeBinary() puts out the
// contents and no record for the pair itself.
TEST(CmAssociation, BinaryFormIsTheKeyAndTheValueRecords)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        ContainerProbe* k = new ContainerProbe(3, 30);
        ContainerProbe* v = new ContainerProbe(4, 40);
        CmAssociation* pair = new CmAssociation(k, v);
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(pair->writeBinary(writer));
        EXPECT_EQ(writer.objectsWritten, 2);
        pair->release();
        k->release();
        v->release();
    }
    // Writing leaves the position at the end of the stream, so reading must start with a rewind.
    stream->rewind();
    CmAssociation* read = new CmAssociation;
    TestArchive reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_EQ(keyOf(read->getKey()), 3);
    EXPECT_EQ(keyOf(read->getValue()), 4);
    // The objects made by reading are the test's to release, as a pair does not release what it
    // points to.
    read->getKey()->release();
    read->getValue()->release();

    // Only the key record there: false, nothing kept, nothing leaked.
    IPtr<FMemoryStream> cut = newMemoryStream();
    {
        ContainerProbe* k = new ContainerProbe(5);
        TestArchive writer(*cut, CmStreamContext::kWriting);
        ASSERT_TRUE(writer.writeObject(k, true));
        k->release();
    }
    cut->rewind();
    // Taken after the written probe was released, so that its end is not counted. The one
    // destruction expected below is the key that was read from the cut stream and dropped again
    // when no value followed.
    const int destroyedBefore = ContainerProbe::destroyed();
    CmAssociation* partial = new CmAssociation;
    TestArchive cutReader(*cut, CmStreamContext::kReading);
    EXPECT_FALSE(partial->readBinary(cutReader));
    EXPECT_EQ(partial->getKey(), nullptr);
    EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 1);
    partial->release();
    read->release();
}

// Follows the reference count of the key through storing and restoring. Pairs take no references
// when constructed, but the attribute set holds one for each object stored in it, and restore()
// hands out one more for the restored pair's holder.
TEST(CmAssociation, StoresKeyAndObjAttributes)
{
    ContainerProbe* k = new ContainerProbe(1);
    ContainerProbe* v = new ContainerProbe(2);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    {
        CmAssociation* pair = new CmAssociation(k, v);
        EXPECT_TRUE(pair->store(*attributes));
        pair->release();
    }
    EXPECT_EQ(k->getRefCount(), 2); // the set holds its own reference
    CmAssociation* restored = new CmAssociation;
    EXPECT_TRUE(restored->restore(*attributes));
    // Restoring from attributes gives back the same objects, not copies, unlike reading from a
    // stream.
    EXPECT_EQ(restored->getKey(), k);
    EXPECT_EQ(restored->getValue(), v);
    EXPECT_EQ(k->getRefCount(), 3); // and the restored pair's holder one more
    // Gives back the references that restore() added, which takes the key from 3 to 2: one for the
    // test and one for the attribute set.
    restored->getKey()->release();
    restored->getValue()->release();
    restored->release();

    IPtr<FAttributes> keyOnly = IPtr<FAttributes>::adopt(new FAttributes);
    CmAssociation* half = new CmAssociation(k, nullptr);
    EXPECT_TRUE(half->store(*keyOnly));
    EXPECT_TRUE(keyOnly->hasAttribute("Key"));
    // A missing value is left out of the set altogether; it is not stored as an empty entry.
    EXPECT_FALSE(keyOnly->hasAttribute("Obj"));
    half->release();
    // At this point the key has three references: the test's own, one in each of the two sets.
    // Dropping both sets must bring it down to 1, or a set has kept or lost a reference.
    keyOnly.reset();
    attributes.reset();
    EXPECT_EQ(k->getRefCount(), 1);
    k->release();
    v->release();
}

// Each dictionary kind behind one face: how to make one and how to put a pair in.
struct DictionaryKind
{
    // Also used as the class name, both when a clone's class is checked and when an archive is
    // asked for an object of this kind. It must match the registered name exactly.
    const char* name;
    // Makes an empty dictionary whose single reference belongs to the caller.
    std::function<CmContainer*()> make;
    // Adds a key and a value as two arguments. On success their references are handled by the
    // ownership mode; on refusal they stay with the caller.
    std::function<bool(CmContainer&, CmObject*, CmObject*)> put;
    std::function<CmObject*(CmContainer&, const CmObject*)> lookup;
    std::function<CmObject*(CmContainer&, const CmObject*)> lookupKey;
    std::function<bool(CmContainer&, const CmObject*)> containsKey;
    std::function<int32_t(CmContainer&, const CmObject*)> countKey;
    std::function<bool(CmContainer&, const CmObject*, CmObject*)> setValue;
    std::function<bool(CmContainer&, const CmObject*)> removeKey;
    // Hands in a ready-made object instead of a key and a value. It is typed as a plain CmObject,
    // so a test can also offer something that is no association.
    std::function<bool(CmContainer&, CmObject*)> addAssociation;
    std::function<void(CmContainer&)> removeAllPairs;
};

// Builds the table of calls for one dictionary class D. Each entry takes the container by its base
// class and casts it to D without a check, so a table may be used only with containers that its
// own make produced.
template <class D>
DictionaryKind kindOf(const char* name, std::function<D*()> make, std::function<bool(D&, CmObject*, CmObject*)> put)
{
    DictionaryKind kind;
    kind.name = name;
    kind.make = [make] { return make(); };
    kind.put = [put](CmContainer& c, CmObject* k, CmObject* v) { return put(static_cast<D&>(c), k, v); };
    kind.lookup = [](CmContainer& c, const CmObject* k) { return static_cast<D&>(c).lookup(k); };
    kind.lookupKey = [](CmContainer& c, const CmObject* k) { return static_cast<D&>(c).lookupKey(k); };
    kind.containsKey = [](CmContainer& c, const CmObject* k) { return static_cast<D&>(c).containsKey(k); };
    kind.countKey = [](CmContainer& c, const CmObject* k) { return static_cast<D&>(c).countKey(k); };
    kind.setValue = [](CmContainer& c, const CmObject* k, CmObject* v) { return static_cast<D&>(c).setValue(k, v); };
    kind.removeKey = [](CmContainer& c, const CmObject* k) { return static_cast<D&>(c).removeKey(k); };
    kind.addAssociation = [](CmContainer& c, CmObject* a) { return static_cast<D&>(c).addAssociation(a); };
    kind.removeAllPairs = [](CmContainer& c) { static_cast<D&>(c).removeAllPairs(); };
    return kind;
}

DictionaryKind hashKind()
{
    // The class is named explicitly because it cannot be deduced from lambdas, which only convert
    // to std::function once D is known.
    return kindOf<CmHashDictionary>(
        "CmHashDictionary", [] { return new CmHashDictionary(7); },
        [](CmHashDictionary& d, CmObject* k, CmObject* v) { return d.add(k, v); });
}

// Tests that loop over this list run once for each kind in it, so a dictionary class added here
// has to meet all of those expectations.
std::vector<DictionaryKind> dictionaryKinds()
{
    return {
        kindOf<CmDictionary>(
            "CmDictionary", [] { return new CmDictionary; },
            [](CmDictionary& d, CmObject* k, CmObject* v) { return d.add(k, v); }),
        hashKind(),
        kindOf<CmBTreeDictionary>(
            "CmBTreeDictionary", [] { return new CmBTreeDictionary(4); },
            [](CmBTreeDictionary& d, CmObject* k, CmObject* v) { return d.add(k, v); }),
    };
}

using DictionaryPtr = std::unique_ptr<CmContainer, void (*)(CmContainer*)>;

// Sets the ownership mode before anything is put in. In mode 0 keys and values stay the caller's.
// In modes 1 and 2 the dictionary takes over their references and releases them with the pair.
// Mode 2 differs from mode 1 in that an association handed in gets a further reference, and copies
// share keys and values instead of cloning them.
DictionaryPtr makeDictionary(const DictionaryKind& kind, uint16_t mode)
{
    // The smart pointer ends the dictionary by releasing its one reference, not by deleting it, in
    // keeping with the reference counting of all these objects.
    DictionaryPtr dictionary(kind.make(), [](CmContainer* d) { d->release(); });
    dictionary->setOwnership(mode);
    return dictionary;
}

TEST(CmDictionaries, ClassRecordsMakeEmptyDictionaries)
{
    const char* bases[][2] = {
        {"CmDictionary", "CmDLinkedList"}, {"CmHashDictionary", "CmHashTable"}, {"CmBTreeDictionary", "CmBTree"}};
    for (auto& names : bases) {
        SCOPED_TRACE(names[0]);
        FUnknown* created = ClassFactory::instance()->createInstanceByName(names[0]);
        CmObject* object = toCmObject(created);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), names[0]);
        EXPECT_TRUE(object->isTypeOf(names[1]));
        EXPECT_TRUE(object->isTypeOf("CmContainer"));
        // With false as second argument the base classes are not searched, so the name of the
        // parent class no longer matches.
        EXPECT_FALSE(object->isTypeOf(names[1], false));
        EXPECT_STREQ(object->getMetaClass()->base->className, names[1]);
        EXPECT_EQ(static_cast<CmContainer*>(object)->count(), 0);
        created->release();
    }
    // Instances made by name get the default sizes, 10 for the hash table and 3 for the tree, not
    // the sizes the other tests pass to the constructors.
    FUnknown* hashed = ClassFactory::instance()->createInstanceByName("CmHashDictionary");
    EXPECT_EQ(static_cast<CmContainer*>(toCmObject(hashed))->total(), 10);
    hashed->release();
    FUnknown* tree = ClassFactory::instance()->createInstanceByName("CmBTreeDictionary");
    EXPECT_EQ(static_cast<CmBTree*>(toCmObject(tree))->getOrder(), 3);
    tree->release();
}

TEST(CmDictionaries, SecondValueUnderAnEqualKeyIsRefusedAndTheFirstKept)
{
    for (const DictionaryKind& kind : dictionaryKinds())
        for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", mode " << mode);
            HashedProbe* key = probe(1);
            HashedProbe* value = probe(10);
            HashedProbe* equalKey = probe(1, 1);
            HashedProbe* secondValue = probe(11);
            // Read while all four probes are alive. The dictionary below ends inside the inner
            // block, so the difference afterwards shows what its destruction released.
            const int destroyedBefore = ContainerProbe::destroyed();
            {
                DictionaryPtr dictionary = makeDictionary(kind, mode);
                ASSERT_TRUE(kind.put(*dictionary, key, value));
                EXPECT_FALSE(kind.put(*dictionary, equalKey, secondValue));
                EXPECT_FALSE(kind.put(*dictionary, nullptr, secondValue));
                EXPECT_EQ(dictionary->count(), 1);
                EXPECT_EQ(kind.lookup(*dictionary, equalKey), value);
                EXPECT_EQ(kind.lookupKey(*dictionary, equalKey), key);
                // A refused put must leave the counts of both arguments alone. The accepted key
                // also still shows 1, in mode 2 as well: its reference was handed over, not added
                // to.
                EXPECT_EQ(equalKey->getRefCount(), 1);
                EXPECT_EQ(secondValue->getRefCount(), 1);
                EXPECT_EQ(key->getRefCount(), 1);
            }
            // Modes 1 and 2 took over the references of the pair's key and value.
            EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, mode == 0 ? 0 : 2);
            // In the other modes the first key and value are already gone with the dictionary, and
            // releasing them here would be a second release.
            if (mode == 0) {
                key->release();
                value->release();
            }
            equalKey->release();
            secondValue->release();
        }
}

TEST(CmDictionaries, LookupsByAnEqualKey)
{
    for (const DictionaryKind& kind : dictionaryKinds()) {
        SCOPED_TRACE(kind.name);
        DictionaryPtr dictionary = makeDictionary(kind, 1);
        // The keys go in out of order, and each value is ten times its key, so a lookup that lands
        // on the wrong pair gives a wrong number.
        for (int32_t k : {5, 3, 8, 1})
            ASSERT_TRUE(kind.put(*dictionary, probe(k), probe(k * 10)));
        for (int32_t k : {5, 3, 8, 1}) {
            HashedProbe* key = probe(k, 99);
            EXPECT_EQ(keyOf(kind.lookup(*dictionary, key)), k * 10);
            EXPECT_EQ(keyOf(kind.lookupKey(*dictionary, key)), k);
            // The stored key has to come back, not the one asked with. The two are equal but
            // separate objects, which is why the search key carries the tag 99.
            EXPECT_NE(kind.lookupKey(*dictionary, key), key);
            EXPECT_TRUE(kind.containsKey(*dictionary, key));
            EXPECT_EQ(kind.countKey(*dictionary, key), 1);
            key->release();
        }
        // The key 4 lies between the stored 3 and 5, so an ordered search has to pass through the
        // keys before it can answer that there is no such pair.
        HashedProbe* absent = probe(4);
        EXPECT_EQ(kind.lookup(*dictionary, absent), nullptr);
        EXPECT_EQ(kind.lookupKey(*dictionary, absent), nullptr);
        EXPECT_FALSE(kind.containsKey(*dictionary, absent));
        EXPECT_EQ(kind.countKey(*dictionary, absent), 0);
        EXPECT_FALSE(kind.setValue(*dictionary, absent, nullptr));
        EXPECT_FALSE(kind.removeKey(*dictionary, absent));
        // A null key is a plain miss for these calls: no pair, a count of 0, and nothing removed.
        EXPECT_EQ(kind.lookup(*dictionary, nullptr), nullptr);
        EXPECT_FALSE(kind.containsKey(*dictionary, nullptr));
        EXPECT_EQ(kind.countKey(*dictionary, nullptr), 0);
        EXPECT_FALSE(kind.removeKey(*dictionary, nullptr));
        absent->release();
    }
}

TEST(CmDictionaries, RemoveKeyReleasesKeyValueAndAssociationOnceEach)
{
    for (const DictionaryKind& kind : dictionaryKinds())
        for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", mode " << mode);
            DictionaryPtr dictionary = makeDictionary(kind, mode);
            HashedProbe* key = probe(2);
            HashedProbe* value = probe(20);
            CountedAssociation* pair = new CountedAssociation(key, value);
            // Modes 0 and 1 take over the test's reference to the pair. In mode 2 the dictionary
            // adds its own, so the pair has two while it is stored.
            ASSERT_TRUE(kind.addAssociation(*dictionary, pair));
            // A second pair that must survive the removal; the count of 1 below depends on it.
            HashedProbe* otherKey = probe(3);
            HashedProbe* otherValue = probe(30);
            ASSERT_TRUE(kind.put(*dictionary, otherKey, otherValue));
            HashedProbe* equalKey = probe(2, 5);
            const int pairsBefore = CountedAssociation::destroyed();
            const int probesBefore = ContainerProbe::destroyed();
            EXPECT_TRUE(kind.removeKey(*dictionary, equalKey));
            EXPECT_FALSE(kind.removeKey(*dictionary, equalKey));
            EXPECT_EQ(dictionary->count(), 1);
            if (mode == 2) {
                // The dictionary released its own reference; the caller's stays.
                EXPECT_EQ(CountedAssociation::destroyed() - pairsBefore, 0);
                EXPECT_EQ(pair->getRefCount(), 1);
                // Only in mode 2 is the pair still alive here. In modes 0 and 1 removeKey() has
                // already destroyed it, and the pointer must not be used.
                pair->release();
            }
            EXPECT_EQ(CountedAssociation::destroyed() - pairsBefore, 1);
            EXPECT_EQ(ContainerProbe::destroyed() - probesBefore, mode == 0 ? 0 : 2);
            // Released only after the destructions are compared, since its own end would otherwise
            // add one to the count of probes.
            equalKey->release();
            // Mode 0 leaves every key and value to the test.
            if (mode == 0)
                for (HashedProbe* p : {key, value, otherKey, otherValue})
                    p->release();
        }
}

TEST(CmDictionaries, AddAssociationRefusesWhatIsNoFreshPair)
{
    for (const DictionaryKind& kind : dictionaryKinds()) {
        SCOPED_TRACE(kind.name);
        DictionaryPtr dictionary = makeDictionary(kind, 1);
        ASSERT_TRUE(kind.put(*dictionary, probe(1), probe(10)));
        // One probe serves three purposes: offered directly it is no association, as the key of
        // the second pair it repeats key 1, and as the value of the third it stands beside a
        // missing key. Pairs take no references, so a single release is enough.
        HashedProbe* notAPair = probe(1);
        CmAssociation* duplicate = new CmAssociation(notAPair, nullptr);
        CmAssociation* keyless = new CmAssociation(nullptr, notAPair);
        EXPECT_FALSE(kind.addAssociation(*dictionary, notAPair));
        EXPECT_FALSE(kind.addAssociation(*dictionary, duplicate));
        EXPECT_FALSE(kind.addAssociation(*dictionary, keyless));
        EXPECT_FALSE(kind.addAssociation(*dictionary, nullptr));
        EXPECT_EQ(dictionary->count(), 1);
        // The dictionary is in mode 1 and would have taken over anything it accepted. As it
        // refused all of them, they are still the test's to release.
        for (CmObject* object : std::initializer_list<CmObject*>{duplicate, keyless, notAPair})
            object->release();
    }
}

TEST(CmDictionaries, SetValueReleasesTheOldValueAndAddsNoReference)
{
    for (const DictionaryKind& kind : dictionaryKinds())
        for (uint16_t mode : {uint16_t(0), uint16_t(2)}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", mode " << mode);
            HashedProbe* key = probe(1);
            HashedProbe* oldValue = probe(10);
            HashedProbe* newValue = probe(11);
            // The extra reference keeps the old value alive after the dictionary releases it, so
            // that its count can still be read.
            oldValue->addRef();
            DictionaryPtr dictionary = makeDictionary(kind, mode);
            ASSERT_TRUE(kind.put(*dictionary, key, oldValue));
            newValue->addRef();
            EXPECT_TRUE(kind.setValue(*dictionary, key, newValue));
            EXPECT_EQ(kind.lookup(*dictionary, key), newValue);
            // In mode 2 setValue() drops the stored reference and the count goes from 2 to 1. In
            // mode 0 the dictionary held none, so it stays at 2.
            EXPECT_EQ(oldValue->getRefCount(), mode == 2 ? 1 : 2);
            // The dictionary takes over a reference that already exists. A count of 3 would mean
            // it had added one that the caller does not expect.
            EXPECT_EQ(newValue->getRefCount(), 2);
            key->addRef();
            dictionary.reset();
            // Mode 2 releases the key and the new value with the pair; mode 0 nothing.
            EXPECT_EQ(key->getRefCount(), mode == 2 ? 1 : 2);
            EXPECT_EQ(newValue->getRefCount(), mode == 2 ? 1 : 2);
            // The modes leave different counts behind, so each probe is brought down to one
            // reference first and then released for good.
            for (HashedProbe* p : {key, oldValue, newValue})
                while (p->getRefCount() > 1)
                    p->release();
            key->release();
            oldValue->release();
            newValue->release();
        }
}

TEST(CmDictionaries, RemoveAllPairsReleasesByTheMode)
{
    for (const DictionaryKind& kind : dictionaryKinds())
        for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", mode " << mode);
            std::vector<HashedProbe*> probes;
            DictionaryPtr dictionary = makeDictionary(kind, mode);
            for (int32_t k = 0; k < 5; ++k) {
                probes.push_back(probe(k));
                probes.push_back(probe(k + 100));
                ASSERT_TRUE(kind.put(*dictionary, probes[probes.size() - 2], probes.back()));
            }
            // A pair handed in ready-made, beside five that the dictionary makes itself. Its key
            // and value are noted before it is added, because the pair may no longer exist when
            // they are needed.
            CountedAssociation* handed = new CountedAssociation(probe(50), probe(150));
            probes.push_back(static_cast<HashedProbe*>(handed->getKey()));
            probes.push_back(static_cast<HashedProbe*>(handed->getValue()));
            ASSERT_TRUE(kind.addAssociation(*dictionary, handed));
            const int pairsBefore = CountedAssociation::destroyed();
            const int probesBefore = ContainerProbe::destroyed();
            kind.removeAllPairs(*dictionary);
            EXPECT_TRUE(dictionary->isEmpty());
            EXPECT_EQ(dictionary->getOwnership(), mode);
            // Six pairs with a key and a value each make 12 probes, all released in modes 1 and 2.
            EXPECT_EQ(ContainerProbe::destroyed() - probesBefore, mode == 0 ? 0 : 12);
            // Only the pair handed in is of the counted class; the dictionary's own five do not
            // show in this number. In mode 2 the test still holds a reference, so that pair
            // outlives the call.
            EXPECT_EQ(CountedAssociation::destroyed() - pairsBefore, mode == 2 ? 0 : 1);
            if (mode == 2)
                handed->release();
            if (mode == 0)
                for (HashedProbe* p : probes)
                    p->release();
        }
}

TEST(CmHashDictionary, TakesInOnlyPairsOfKeysNotYetPresent)
{
    CmHashDictionary dictionary(7);
    dictionary.setOwnership(1);
    ASSERT_TRUE(dictionary.add(probe(1), probe(10)));
    // Calls through the base class use the add() that takes one object. The dictionary must apply
    // the same key rules there, or a plain container call could put in a second pair with an equal
    // key.
    CmContainer& container = dictionary;

    HashedProbe* stranger = probe(5);
    EXPECT_FALSE(container.add(stranger)) << "no association";
    CmAssociation* second = new CmAssociation(probe(1), probe(20));
    EXPECT_FALSE(container.add(second)) << "its key is there";
    CmAssociation* keyless = new CmAssociation(nullptr, probe(30));
    EXPECT_FALSE(container.add(keyless));
    HashedProbe* key = probe(1);
    HashedProbe* value = probe(40);
    EXPECT_FALSE(dictionary.add(key, value));
    EXPECT_EQ(key->getRefCount(), 1) << "left to the caller";
    EXPECT_EQ(value->getRefCount(), 1);

    EXPECT_EQ(dictionary.count(), 1);
    CmAssociation* stored = dictionary.findAssociation(key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(keyOf(stored->getValue()), 10) << "the first pair is untouched";
    HashedProbe* absent = probe(9);
    EXPECT_EQ(dictionary.findAssociation(absent), nullptr);
    EXPECT_EQ(dictionary.findAssociation(nullptr), nullptr);

    CmAssociation* fresh = new CmAssociation(probe(2), probe(20));
    EXPECT_TRUE(container.add(fresh));
    // The association handed in is stored itself, not a copy of it. In mode 1 it now belongs to
    // the dictionary together with its key and value, so it is missing from the releases below.
    EXPECT_EQ(dictionary.findAssociation(fresh->getKey()), fresh);

    // The keys and values are fetched from the refused pairs while those still exist; the pairs
    // themselves are released afterwards.
    for (CmObject* object : {static_cast<CmObject*>(stranger), second->getKey(), second->getValue(),
                             keyless->getValue(), static_cast<CmObject*>(key), static_cast<CmObject*>(value),
                             static_cast<CmObject*>(absent)})
        object->release();
    second->release();
    keyless->release();
}

TEST(CmHashDictionary, RemoveAllReleasesKeysAndValuesByTheModeAndThenOwnsNothing)
{
    for (uint16_t mode : {uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        auto* dictionary = new CmHashDictionary(7);
        dictionary->setOwnership(mode);
        for (int32_t k = 0; k < 3; ++k)
            ASSERT_TRUE(dictionary->add(probe(k), probe(k + 100)));
        const int probesBefore = ContainerProbe::destroyed();
        // Unlike removeAllPairs(), which keeps the ownership mode, removeAll() sets it back to 0
        // once the three keys and three values are released.
        static_cast<CmContainer*>(dictionary)->removeAll();
        EXPECT_TRUE(dictionary->isEmpty());
        EXPECT_EQ(ContainerProbe::destroyed() - probesBefore, 6);
        EXPECT_EQ(dictionary->getOwnership(), 0);

        // A later pair is the caller's: the dictionary's end leaves its key and value.
        HashedProbe* key = probe(7);
        HashedProbe* value = probe(8);
        ASSERT_TRUE(dictionary->add(key, value));
        dictionary->release();
        EXPECT_EQ(key->getRefCount(), 1);
        EXPECT_EQ(value->getRefCount(), 1);
        key->release();
        value->release();
    }
}

// A pair that the dictionary makes from a key and a value has no other holder, so it must have one
// reference even in mode 2. A second one would never be released and the pair would leak.
TEST(CmDictionaries, AssociationsMadeByTheDictionaryHoldOneReference)
{
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(mode);
        CmDictionary list;
        CmBTreeDictionary tree;
        list.setOwnership(mode);
        tree.setOwnership(mode);
        ASSERT_TRUE(list.add(probe(1), probe(2)));
        ASSERT_TRUE(tree.add(probe(1), probe(2)));
        HashedProbe* key = probe(1);
        EXPECT_EQ(list.findAssociation(key)->getRefCount(), 1);
        EXPECT_EQ(tree.findAssociation(key)->getRefCount(), 1);
        EXPECT_EQ(list.findAssociation(nullptr), nullptr);
        if (mode == 0) {
            // The test kept no pointers to these probes, so in mode 0 it reaches them through the
            // pairs while the dictionaries still hold them.
            for (CmAssociation* pair : {list.findAssociation(key), tree.findAssociation(key)}) {
                pair->getKey()->release();
                pair->getValue()->release();
            }
        }
        key->release();
    }
}

// The value is compared by equality, since the probe asked with is a new object. Value 7 is stored
// under keys 1 and 3, and the pair added first answers.
TEST(CmDictionary, KeyOfValueAnswersTheFirstPairInListOrder)
{
    CmDictionary dictionary;
    dictionary.setOwnership(1);
    dictionary.add(probe(1), probe(7));
    dictionary.add(probe(2), probe(8));
    dictionary.add(probe(3), probe(7));
    dictionary.add(probe(4), nullptr);
    HashedProbe* seven = probe(7);
    EXPECT_EQ(keyOf(dictionary.keyOfValue(seven)), 1);
    HashedProbe* nine = probe(9);
    EXPECT_EQ(dictionary.keyOfValue(nine), nullptr);
    // Asking for null finds nothing, even though key 4 is stored without a value.
    EXPECT_EQ(dictionary.keyOfValue(nullptr), nullptr);
    HashedProbe* four = probe(4);
    // lookup() gives null both for an absent key and for a key without a value; only containsKey()
    // tells the two apart.
    EXPECT_TRUE(dictionary.containsKey(four));
    EXPECT_EQ(dictionary.lookup(four), nullptr);
    four->release();
    seven->release();
    nine->release();
}

TEST(CmBTreeDictionary, IteratorYieldsThePairsInKeyOrder)
{
    CmBTreeDictionary dictionary(3);
    dictionary.setOwnership(1);
    for (int32_t k : {9, 2, 7, 4, 1, 8, 3})
        ASSERT_TRUE(dictionary.add(probe(k), probe(k * 10)));
    std::vector<int32_t> keys;
    std::vector<int32_t> values;
    // The caller owns the iterator and deletes it, here before the dictionary it walks through.
    std::unique_ptr<CmIterator> it(dictionary.newIterator());
    while (!it->done()) {
        const CmAssociation* pair = static_cast<const CmAssociation*>(it->next());
        keys.push_back(keyOf(pair->getKey()));
        values.push_back(keyOf(pair->getValue()));
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 4, 7, 8, 9}));
    EXPECT_EQ(values, (std::vector<int32_t>{10, 20, 30, 40, 70, 80, 90}));
}

TEST(CmDictionaries, CopiesHoldNewPairsAndKeysAndValuesByTheMode)
{
    for (const DictionaryKind& kind : dictionaryKinds())
        for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", mode " << mode);
            HashedProbe* key = probe(1);
            HashedProbe* value = probe(10);
            DictionaryPtr dictionary = makeDictionary(kind, mode);
            ASSERT_TRUE(kind.put(*dictionary, key, value));
            // The copy always gets associations of its own, but its keys and values depend on the
            // mode: cloned in mode 1, shared in modes 0 and 2.
            CmObject* copy = dictionary->clone();
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy->className(), kind.name);
            DictionaryPtr clone(static_cast<CmContainer*>(copy), [](CmContainer* d) { d->release(); });
            EXPECT_EQ(clone->getOwnership(), mode);
            EXPECT_EQ(clone->count(), 1);
            EXPECT_NE(clone->at(0), dictionary->at(0));
            CmObject* copiedKey = kind.lookupKey(*clone, key);
            ASSERT_NE(copiedKey, nullptr);
            EXPECT_EQ(copiedKey == key, mode != 1);
            EXPECT_EQ(keyOf(kind.lookup(*clone, key)), 10);
            // A shared key in mode 2 has one reference for each dictionary. In mode 0 neither
            // dictionary counts, and in mode 1 the clone holds a different key, so the original
            // stays at 1.
            EXPECT_EQ(key->getRefCount(), mode == 2 ? 2 : 1);
            // Each dictionary releases what it holds: no double release at the end.
            clone.reset();
            dictionary.reset();
            if (mode == 0) {
                key->release();
                value->release();
            }
        }
}

TEST(CmDictionaries, BinaryRoundTripRestoresThePairs)
{
    for (const DictionaryKind& kind : dictionaryKinds()) {
        SCOPED_TRACE(kind.name);
        IPtr<FMemoryStream> stream = newMemoryStream();
        {
            DictionaryPtr source = makeDictionary(kind, 1);
            for (int32_t k : {3, 1, 2})
                ASSERT_TRUE(kind.put(*source, new ContainerProbe(k), new ContainerProbe(k * 10)));
            TestArchive writer(*stream, CmStreamContext::kWriting);
            ASSERT_TRUE(source->writeBinary(writer));
            // Each of the three pairs counts as three objects: the association, its key and its
            // value.
            EXPECT_EQ(writer.objectsWritten, 9);
        }
        stream->rewind();
        ContainerProbe* two = new ContainerProbe(2);
        const int destroyedBefore = ContainerProbe::destroyed();
        {
            // Starts in mode 0 on purpose: reading has to replace it with the stored mode 1, or
            // the probes that were read would never be released.
            DictionaryPtr copy = makeDictionary(kind, 0);
            TestArchive reader(*stream, CmStreamContext::kReading);
            ASSERT_TRUE(copy->readBinary(reader));
            EXPECT_EQ(copy->getOwnership(), 1);
            EXPECT_EQ(copy->count(), 3);
            EXPECT_EQ(kind.countKey(*copy, two), 1);
        }
        // The keys and values read went with their pairs.
        EXPECT_EQ(ContainerProbe::destroyed() - destroyedBefore, 6);
        two->release();
    }
}

// A pair may hold no value: written to an archive, it comes back as a key without a value.
TEST(CmDictionaries, PairsWithoutAValueComeBackFromAnArchive)
{
    for (const DictionaryKind& kind : dictionaryKinds()) {
        SCOPED_TRACE(kind.name);
        IPtr<FMemoryStream> stream = newMemoryStream();
        {
            DictionaryPtr source = makeDictionary(kind, 1);
            ASSERT_TRUE(kind.put(*source, new CmString("tempo"), new CmString("120")));
            ASSERT_TRUE(kind.put(*source, new CmString("marker"), nullptr));
            CmCompactObjectArchive writer(*stream, CmStreamContext::kWriting);
            ASSERT_TRUE(writer.writeObject(source.get()));
        }
        stream->rewind();
        CmCompactObjectArchive reader(*stream, CmStreamContext::kReading);
        // Reading makes the dictionary itself from its class name, so this also needs the class to
        // be registered. The reference returned passes to the pointer below.
        CmObject* read = reader.readObject(kind.name);
        ASSERT_NE(read, nullptr) << "result " << reader.getResult();
        DictionaryPtr copy(static_cast<CmContainer*>(read), [](CmContainer* d) { d->release(); });
        EXPECT_EQ(reader.getResult(), 0);
        EXPECT_EQ(copy->count(), 2);
        IPtr<CmString> tempo = IPtr<CmString>::adopt(new CmString("tempo"));
        IPtr<CmString> marker = IPtr<CmString>::adopt(new CmString("marker"));
        CmObject* value = kind.lookup(*copy, tempo.get());
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->isEqual(IPtr<CmString>::adopt(new CmString("120")).get()));
        EXPECT_TRUE(kind.containsKey(*copy, marker.get()));
        EXPECT_EQ(kind.lookup(*copy, marker.get()), nullptr);
    }
}

// A damaged value record still fails the pair, and what was read of it is let go.
TEST(CmAssociation, ADamagedValueRecordFailsThePair)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        CmAssociation* pair = new CmAssociation(new CmString("key"), new CmString("value"));
        CmCompactObjectArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(writer.writeObject(pair));
        // The strings were created in place, so the pair is the only way to reach them, and they
        // have to be released before it.
        pair->getKey()->release();
        pair->getValue()->release();
        pair->release();
    }
    // Cut inside the value's record.
    const int64_t size = stream->getSize();
    IPtr<FMemoryStream> cut = newMemoryStream();
    // The value is written after the key, so leaving out the last 3 bytes damages the value while
    // the key can still be read in full. The failure thus comes when half a pair already exists.
    ASSERT_EQ(cut->writeRaw(stream->getData(), size - 3), size - 3);
    cut->rewind();
    CmCompactObjectArchive reader(*cut, CmStreamContext::kReading);
    EXPECT_EQ(reader.readObject("CmAssociation"), nullptr);
    EXPECT_NE(reader.getResult(), 0);
}

TEST(CmDictionaries, LookupsAskTheStoredKeys)
{
    CmDictionary dictionary;
    dictionary.setOwnership(1);
    dictionary.add(probe(1), nullptr);
    AcceptAllKey* key = new AcceptAllKey;
    // This is the check that decides: the stored probe with key 1 does not match, whatever the key
    // asked with would say. The null from lookup() proves little alone, since the pair was stored
    // without a value.
    EXPECT_FALSE(dictionary.containsKey(key));
    EXPECT_EQ(dictionary.lookup(key), nullptr);
    key->release();
}

} // namespace
} // namespace vorn
