// CmBTree, the B-tree of CmObject pointers ordered by CmObject::compare, and its in-order cursor
// CmBTreeIterator.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

class CmBTreeIterator;

// Every node holds at most order - 1 items and every node but the root at least
// ceil(order / 2) - 1; all leaves lie at the same depth. Equal items are kept, in the order they
// were added. Adding, finding and removing by key cost O(order x depth). Items must not change
// their order while in the tree. Not locked: one thread at a time, or readers only.
class CmBTree : public CmContainer
{
public:
    VORN_DECLARE_CMCLASS(CmBTree, CmContainer)

    // Orders below 3 are taken as 3.
    explicit CmBTree(int32_t order = 3);
    // The other's order, then copyItemsFrom(other).
    CmBTree(const CmBTree& other);
    // Order 3, then copyItemsFrom(other).
    explicit CmBTree(const CmContainer& other);
    // Releases the items by the mode.
    ~CmBTree() override;
    // Empties this tree, takes the other's order, then copyItemsFrom(other). Nothing on
    // self-assignment.
    CmBTree& operator=(const CmBTree& other);

    // Behind the items equal to it; false for null or when a node cannot be allocated (the
    // tree unchanged then).
    bool add(CmObject* item) override;
    // Removes the item the iterator stands on; an iterator of this tree then stands on the
    // following item. For another iterator, the first item in order that is its current pointer.
    bool removeAtIterator(CmIterator& iterator) override;
    // Removes a stored item equal to the key by compare (the first in the first node met that
    // holds one), which may be another object than the key, and releases it by the mode.
    bool remove(CmObject* key) override;
    // Removes the item at that in-order position; false out of range.
    bool removeAt(int32_t index) override;
    void removeAll() override;
    // The stored item found as remove finds it; null for a null key or none.
    CmObject* find(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // The items for which the key's compare answers 0; 0 for a null key.
    int32_t countEqual(const CmObject* key) const override;
    // A new iterator on the first item in order, deleted by the caller; null when it cannot be
    // allocated.
    CmIterator* newIterator() const override;
    CmObject* clone() const override;

    int32_t getOrder() const { return order_; }
    // The number of levels; 0 when empty.
    int32_t depth() const;

protected:
    // Takes the other's order; only for an empty tree (nothing happens otherwise).
    void takeOrderOf(const CmBTree& other);

private:
    struct Node
    {
        int32_t keys = 0;
        Node* parent = nullptr;
        CmObject** key = nullptr;
        Node** child = nullptr;
    };

    // A node with order key slots and order + 1 child slots, all empty; null when it cannot be
    // allocated.
    Node* newNode() const;
    static void freeNode(Node* node);
    // Frees the subtree, releasing its items by the mode.
    void freeTree(Node* node);
    // Where the item goes among the node's keys: behind every key it compares not below.
    static int32_t positionIn(const Node* node, const CmObject* item);
    static int32_t indexInParent(const Node* node);
    // The first node on the search path holding a key equal to the key, and that key's index.
    Node* findNode(const CmObject* key, int32_t& index) const;
    // The occurrence-th (from 0) position holding that very pointer, in order; null when none.
    Node* findIdentical(const CmObject* item, int32_t occurrence, int32_t& index) const;
    // Removes the key at the position, rebalances and releases the key by the mode.
    void removeItemAt(Node* node, int32_t index);
    // Restores the lower bound of keys from the node up to the root.
    void rebalance(Node* node);

    int32_t order_;
    // The fewest keys a node other than the root holds.
    int32_t minimum_;
    Node* root_ = nullptr;

    friend class CmBTreeIterator;
    // Reads the nodes for the structure checks of the tests.
    friend struct CmBTreeChecker;
};

// Stands on one key of one node (none = done) and walks in order.
class CmBTreeIterator : public CmIterator
{
public:
    explicit CmBTreeIterator(const CmBTree* tree);

    bool done() const override { return node_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return node_ ? node_->key[index_] : nullptr; }
    void first() override;
    void last() override;

private:
    void stepForward();
    void stepBack();

    const CmBTree* tree_;
    const CmBTree::Node* node_ = nullptr;
    int32_t index_ = 0;

    friend class CmBTree;
};

} // namespace vorn
