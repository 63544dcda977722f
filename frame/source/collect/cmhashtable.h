// CmHashTable, the hashed collection of CmObject pointers, and its cursor CmHashTableIterator.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

class CmHashTableIterator;

// Items spread over buckets by CmObject::hash, or by the owner's hash function, and looked up by
// isEqual within one bucket. The container's count field holds the bucket count (total answers
// it); count answers the items. Duplicates are allowed. Iteration goes in bucket order, and in
// insertion order within a bucket. An item's hash must not change while it is in the table.
// Not locked: one thread at a time, or readers only.
class CmHashTable : public CmContainer
{
public:
    // Answers the bucket of the item for that many buckets; an answer at or above the bucket
    // count is taken modulo the count.
    using HashFunction = uint32_t (*)(const CmObject* item, int32_t bucketCount);

    VORN_DECLARE_CMCLASS(CmHashTable, CmContainer)

    // No buckets for bucketCount <= 0: nothing can be added before rehash gives some.
    explicit CmHashTable(int32_t bucketCount);
    // The other's bucket count, hash function and growth flag, then copyItemsFrom(other).
    CmHashTable(const CmHashTable& other);
    // As many buckets as the other has items, then copyItemsFrom(other).
    explicit CmHashTable(const CmContainer& other);
    // Releases the items by the mode and frees the buckets.
    ~CmHashTable() override;
    // Empties this table, takes the other's bucket count and hash function (this table's growth
    // flag stays), then copyItemsFrom(other). Nothing on self-assignment.
    CmHashTable& operator=(const CmHashTable& other);

    int32_t count() const override { return items_; }
    // False for null, without buckets and when no node can be allocated. With automatic growth
    // the table first grows tenfold once it holds at least twice as many items as buckets.
    bool add(CmObject* item) override;
    // Removes the node holding the iterator's current item, searched bucket by bucket; an
    // iterator of this table standing on that node moves on to the following item.
    bool removeAtIterator(CmIterator& iterator) override;
    // Removes the first item of the key's bucket whose isEqual accepts the key (which may be
    // another object than the key) and releases it by the mode.
    bool remove(CmObject* key) override;
    // Removes the node holding the pointer found at the index; false out of range.
    bool removeAt(int32_t index) override;
    // Keeps the bucket count.
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    // The first item of the key's bucket whose isEqual accepts the key; null for a null key.
    CmObject* find(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // True when the very pointer is in its bucket.
    bool containsObject(const CmObject* item) const override;
    // The items, of all buckets, whose isEqual accepts the key; 0 for a null key.
    int32_t countEqual(const CmObject* key) const override;
    // A new iterator on the first item, deleted by the caller; null when it cannot be allocated.
    CmIterator* newIterator() const override;
    CmObject* clone() const override;

    // Null: the items' own hash.
    void setHashFunction(HashFunction function) { hashFunction_ = function; }
    HashFunction getHashFunction() const { return hashFunction_; }
    // Off after construction.
    void setAutomaticGrowth(bool grows) { grows_ = grows; }
    bool hasAutomaticGrowth() const { return grows_; }

    // Moves every item, in iteration order, into max(bucketCount, 1) new buckets; no item is
    // released or retained. False, the table unchanged, when the buckets cannot be allocated.
    bool rehash(int32_t bucketCount);

private:
    struct Node
    {
        Node* next;
        CmObject* item;
    };
    struct Bucket
    {
        int32_t items = 0;
        Node* first = nullptr;
        Node* last = nullptr;
    };

    // 0 for no buckets.
    bool allocateBuckets(int32_t bucketCount);
    int32_t bucketOf(const CmObject* item) const;
    // Unlinks the node (predecessor null at the bucket's head) and frees it; answers its item.
    CmObject* unlink(int32_t bucket, Node* predecessor, Node* node);
    // The bucket and node holding that very pointer, searching the buckets in order.
    Node* findIdentical(const CmObject* item, int32_t& bucket, Node*& predecessor) const;

    Bucket* buckets_ = nullptr;
    int32_t items_ = 0;
    bool grows_ = false;
    HashFunction hashFunction_ = nullptr;

    friend class CmHashTableIterator;
};

// Stands on one node of one bucket (none = done).
class CmHashTableIterator : public CmIterator
{
public:
    explicit CmHashTableIterator(const CmHashTable* table);

    bool done() const override { return node_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return node_ ? node_->item : nullptr; }
    void first() override;
    void last() override;

private:
    // The first node of the first non-empty bucket from that index on.
    void seekForward(int32_t bucket);

    const CmHashTable* table_;
    int32_t bucket_ = 0;
    const CmHashTable::Node* node_ = nullptr;

    friend class CmHashTable;
};

} // namespace vorn
