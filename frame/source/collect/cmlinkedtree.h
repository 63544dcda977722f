// CmTree, the collection whose items form a tree, and CmLinkedTree, its implementation with
// linked child lists and pre-order iteration.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class FNode;

// Every item occurs in one node; items are found by identity. The ownership mode applies to the
// items as in every collection. Not locked: one thread at a time.
class CmTree : public CmContainer
{
public:
    VORN_DECLARE_CMCLASS(CmTree, CmContainer)

    CmTree() = default;

    // Below the parent item's node, as its last child; without a parent only into an empty tree
    // (as the root). False for a null item or a parent item not in the tree.
    virtual bool addChild(CmObject* item, CmObject* parent) = 0;
    // Null for the root's item, null and items not in the tree.
    virtual CmObject* getParent(const CmObject* item) const = 0;
    // Adds the child items in order; false only for a null item.
    virtual bool collectChildren(CmContainer& container, const CmObject* item) const = 0;
    virtual int32_t countChildren(const CmObject* item) const = 0;
    // Null for a negative or too large index.
    virtual CmObject* getChild(const CmObject* item, int32_t index) const = 0;

protected:
    CmTree(const CmTree& other) : CmContainer(other) {}
};

class CmLinkedTree : public CmTree
{
public:
    VORN_DECLARE_CMCLASS(CmLinkedTree, CmTree)

    CmLinkedTree() = default;
    // The same shape and mode with nodes of its own; the items are cloned in mode 1, retained
    // in mode 2 and shared in mode 0.
    CmLinkedTree(const CmLinkedTree& other);
    CmLinkedTree& operator=(const CmLinkedTree&) = delete;

    CmObject* clone() const override { return new CmLinkedTree(*this); }
    // Not stored: both answer false.
    bool readBinary(CmStreamContext&) override { return false; }
    bool writeBinary(CmStreamContext&) const override { return false; }

    // Below the parent of the last node in pre-order (below the root when that is the root);
    // the root of an empty tree.
    bool add(CmObject* item) override;
    // The iterator moves past the removed subtree first.
    bool removeAtIterator(CmIterator& iterator) override;
    // The item's node with its whole subtree; the root empties the tree.
    bool remove(CmObject* item) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    // Pre-order, forwards and back.
    CmIterator* newIterator() const override;

    bool addChild(CmObject* item, CmObject* parent) override;
    CmObject* getParent(const CmObject* item) const override;
    bool collectChildren(CmContainer& container, const CmObject* item) const override;
    int32_t countChildren(const CmObject* item) const override;
    CmObject* getChild(const CmObject* item, int32_t index) const override;

    // Adds the node under the parent item (null: as the root), then its children under it,
    // recursively; true when every add succeeded (a missing child is a failure).
    bool addSubtree(FNode* node, CmObject* parent);

    struct Node
    {
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        CmObject* item = nullptr;
    };

protected:
    ~CmLinkedTree() override;

private:
    friend class CmLinkedTreeIterator;

    Node* findNode(const CmObject* item) const;
    // The node after this one in pre-order, or null; with skipChildren the node's subtree is
    // passed over.
    static Node* nextInPreOrder(const Node* node, bool skipChildren);
    static Node* previousInPreOrder(const Node* node);
    static Node* deepestLast(Node* node);
    // Releases the items of the subtree by the mode and counts them.
    int32_t releaseSubtree(Node& node);
    // Copies the subtree by the mode and counts its nodes in copied; null when the item cannot
    // be copied, which leaves the subtree out.
    std::unique_ptr<Node> copySubtree(const Node& source, Node* parent, uint16_t mode, int32_t& copied) const;

    std::unique_ptr<Node> root_;
};

} // namespace vorn
