// CmAssociation, the key and value pair that compares, hashes and equals as its key, and the
// dictionaries of pairs: CmDictionary (linked list), CmHashDictionary (hash table) and
// CmBTreeDictionary (B-tree).
#pragma once

#include "collect/cmbtree.h"
#include "collect/cmdlinkedlist.h"
#include "collect/cmhashtable.h"

#include <cstdint>

namespace vorn {

// Holds two plain pointers: it never adds references to its key and value nor releases them
// (a dictionary does, by its mode).
class CmAssociation : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmAssociation, CmObject)

    explicit CmAssociation(CmObject* key = nullptr, CmObject* value = nullptr) : key_(key), value_(value) {}
    // Clones of the other's key and value (null stays null); the clones' references belong to
    // whoever takes over this pair.
    CmAssociation(const CmAssociation& other);

    CmObject* getKey() const { return key_; }
    CmObject* getValue() const { return value_; }
    // Stores the pointer; the old value is neither released nor retained.
    void setValue(CmObject* value) { value_ = value; }

    // Equal when the other is an association too and this key is set and equal to its key; the
    // values play no part.
    bool isEqual(const CmObject* other) const override;
    // The key's compare with the other's key; -1 for a non-association or without a key.
    int32_t compare(const CmObject* other) const override;
    // The key's hash; without a key the address hash.
    uint32_t hash(uint32_t tableSize) const override;
    // The key, then the value, as archive object records; false when either fails.
    bool writeBinary(CmStreamContext& archive) const override;
    // Reads the key and the value records; false when either is missing, the pair unchanged then.
    // The objects read carry the archive's references, which the pair's holder takes over.
    bool readBinary(CmStreamContext& archive) override;
    // The key as object "Key" and the value as "Obj", each with a reference of the set's own;
    // a null one is left out. True.
    bool store(FAttributes& attributes) const override;
    // The key from "Key", the value from "Obj" (null when absent), each with one reference that
    // the pair's holder takes over; the earlier pointers are dropped unreleased. True.
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override;

protected:
    ~CmAssociation() override = default;

private:
    CmObject* key_;
    CmObject* value_;
};

// The dictionaries share one set of pair operations. The pair of a key is the association the
// container's find answers for the key: the first with an equal key in list order, in the key's
// bucket, or by compare in the tree. The container's mode governs the associations as items and
// the keys and values as well: in modes 1 and 2 the dictionary takes over the caller's
// references to keys and values (no reference is added) and releases them when their pair
// leaves. A mode-0 dictionary releases no key or value but still destroys its associations,
// also those handed in through addAssociation. Copies hold new associations: mode 1 with clones
// of keys and values, mode 2 with the same ones and a reference added to each, mode 0 with the
// same plain pointers. removeAll and the other container operations are the container's: they
// leave keys and values alone (but for the hash dictionary's add and removeAll, below). Not
// locked: one thread at a time, or readers only.

// Pairs in insertion order, looked up linearly.
class CmDictionary : public CmDLinkedList
{
public:
    VORN_DECLARE_CMCLASS(CmDictionary, CmDLinkedList)

    CmDictionary() = default;
    CmDictionary(const CmDictionary& other);
    // removeAllPairs, then the list's own end.
    ~CmDictionary() override;
    // removeAllPairs, then copyItemsFrom(other); nothing on self-assignment.
    CmDictionary& operator=(const CmDictionary& other);

    using CmDLinkedList::add;
    // A new pair; false (key and value untouched) for a null key, a key whose equal is present
    // or when the pair cannot be made.
    bool add(CmObject* key, CmObject* value);
    // Adds the association itself; false for a non-association, one without a key, and when its
    // key's equal is present.
    bool addAssociation(CmObject* association);
    // The value, the stored key and the pair of the key; null when it has none.
    CmObject* lookup(const CmObject* key) const;
    CmObject* lookupKey(const CmObject* key) const;
    CmAssociation* findAssociation(const CmObject* key) const;
    bool containsKey(const CmObject* key) const;
    // The pairs whose key is equal to the key.
    int32_t countKey(const CmObject* key) const;
    // Releases the old value by the mode and stores the new one without adding a reference;
    // false when the key has no pair.
    bool setValue(const CmObject* key, CmObject* value);
    // Removes the key's pair, releasing its key and value by the mode; false when it has none.
    bool removeKey(const CmObject* key);
    // The key of the first pair whose value's isEqual accepts the object; null when none.
    CmObject* keyOfValue(const CmObject* value) const;
    // Releases every key and value by the mode and removes every association, destroying it.
    void removeAllPairs();

    // Copies the other's pairs as new associations (see above); other items are left out.
    void copyItemsFrom(const CmContainer& other) override;
    CmObject* clone() const override;
};

// Pairs hashed by key: a lookup touches one bucket. Unlike the other dictionaries it takes in
// nothing but pairs, also through the container's add, and its removeAll lets go of the keys and
// values by the mode and then owns nothing any more (mode 0).
class CmHashDictionary : public CmHashTable
{
public:
    VORN_DECLARE_CMCLASS(CmHashDictionary, CmHashTable)

    explicit CmHashDictionary(int32_t bucketCount);
    // The other's bucket count, hash function and growth flag, then its pairs.
    CmHashDictionary(const CmHashDictionary& other);
    ~CmHashDictionary() override;
    // removeAll, then the other's bucket count (at least 1), mode, hash function and pairs; the
    // growth flag stays. Nothing on self-assignment.
    CmHashDictionary& operator=(const CmHashDictionary& other);

    // Only an association with a key whose equal is not present; false otherwise.
    bool add(CmObject* item) override;
    // A new pair; false (key and value untouched) for a null key, a key whose equal is present
    // or when the pair cannot be made.
    bool add(CmObject* key, CmObject* value);
    // As add (item).
    bool addAssociation(CmObject* association);
    CmObject* lookup(const CmObject* key) const;
    CmObject* lookupKey(const CmObject* key) const;
    // The stored pair of the key; null when it has none.
    CmAssociation* findAssociation(const CmObject* key) const;
    bool containsKey(const CmObject* key) const;
    int32_t countKey(const CmObject* key) const;
    bool setValue(const CmObject* key, CmObject* value);
    bool removeKey(const CmObject* key);
    // Releases every key and value by the mode and removes every association, destroying it;
    // afterwards the mode is 0.
    void removeAll() override;
    // As removeAll, but the mode stays what it was.
    void removeAllPairs();

    void copyItemsFrom(const CmContainer& other) override;
    CmObject* clone() const override;
};

// Pairs ordered by key: lookups are logarithmic and the iterator yields the pairs in key order.
class CmBTreeDictionary : public CmBTree
{
public:
    VORN_DECLARE_CMCLASS(CmBTreeDictionary, CmBTree)

    explicit CmBTreeDictionary(int32_t order = 3);
    CmBTreeDictionary(const CmBTreeDictionary& other);
    ~CmBTreeDictionary() override;
    CmBTreeDictionary& operator=(const CmBTreeDictionary& other);

    using CmBTree::add;
    bool add(CmObject* key, CmObject* value);
    bool addAssociation(CmObject* association);
    CmObject* lookup(const CmObject* key) const;
    CmObject* lookupKey(const CmObject* key) const;
    CmAssociation* findAssociation(const CmObject* key) const;
    bool containsKey(const CmObject* key) const;
    int32_t countKey(const CmObject* key) const;
    bool setValue(const CmObject* key, CmObject* value);
    bool removeKey(const CmObject* key);
    void removeAllPairs();

    void copyItemsFrom(const CmContainer& other) override;
    CmObject* clone() const override;
};

} // namespace vorn
