// CmLinkedTree: adding and removing nodes, the tree queries, copying and the pre-order iterator.
#include "collect/cmlinkedtree.h"

#include "base/classfactory.h"
#include "collect/cmheldcopies.h"
#include "collect/fnode.h"

#include <algorithm>
#include <optional>

namespace vorn {

namespace {

// Holds items in a tree whose nodes own their children and point back to their parent. The public
// functions name places by item: findNode turns an item into its node by walking in pre-order,
// with the same step function that drives the iterator. Freeing a node does not release its item,
// so removal first takes the subtree out of the tree, then runs releaseSubtree, and the nodes go
// when the local owner does.
FUnknown* createLinkedTree() { return static_cast<CmObject*>(new CmLinkedTree); }

} // namespace

// No factory, because the class has pure virtual functions and cannot be created.
MetaClass CmTree::metaClass("CmTree", nullptr, nullptr, &CmContainer::metaClass);
MetaClass CmLinkedTree::metaClass("CmLinkedTree", createLinkedTree, nullptr, &CmTree::metaClass);

// The current node; stays valid while the tree changes only through removeAtIterator.
class CmLinkedTreeIterator : public CmIterator
{
public:
    explicit CmLinkedTreeIterator(const CmLinkedTree* tree) : CmIterator(tree), tree_(tree) { first(); }

    bool done() const override { return current_ == nullptr; }
    CmObject* next() override
    {
        if (!current_)
            return nullptr;
        CmObject* item = current_->item;
        current_ = CmLinkedTree::nextInPreOrder(current_, false);
        return item;
    }
    CmObject* previous() override
    {
        if (!current_)
            return nullptr;
        CmObject* item = current_->item;
        current_ = CmLinkedTree::previousInPreOrder(current_);
        return item;
    }
    CmObject* current() const override { return current_ ? current_->item : nullptr; }
    void first() override { current_ = tree_->root_.get(); }
    void last() override { current_ = tree_->root_ ? CmLinkedTree::deepestLast(tree_->root_.get()) : nullptr; }

    CmLinkedTree::Node* node() const { return current_; }
    void setNode(CmLinkedTree::Node* node) { current_ = node; }

private:
    const CmLinkedTree* tree_;
    CmLinkedTree::Node* current_ = nullptr;
};

CmLinkedTree::CmLinkedTree(const CmLinkedTree& other) : CmTree(other)
{
    ownership_ = other.ownership_;
    // In mode 1 each item is copied once, however often the tree holds it.
    std::optional<HeldCopies> copies;
    // Kept in an optional outside the block so that it lives until the whole tree is copied, yet
    // exists only in this mode.
    if (ownership_ == kTakesOver)
        copies.emplace();
    // copySubtree adds one per node it makes, so subtrees left out of the copy are not counted.
    count_ = 0;
    if (other.root_)
        root_ = copySubtree(*other.root_, nullptr, other.ownership_, count_);
}

CmLinkedTree::~CmLinkedTree() { CmLinkedTree::removeAll(); }

std::unique_ptr<CmLinkedTree::Node> CmLinkedTree::copySubtree(const Node& source, Node* parent, uint16_t mode,
                                                              int32_t& copied) const
{
    CmObject* item = source.item;
    if (mode == kTakesOver && item) {
        // An item being copied already (the tree holds itself) has no copy: its node is left out,
        // so that the copy ends.
        HeldCopies copies;
        item = copies.copyOf(*item);
        if (!item)
            return nullptr;
    } else if (mode == kAddsReference && item) {
        item->addRef();
    }
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->item = item;
    ++copied;
    // A copy that came back null is skipped, so children holds no null pointers, which the walks
    // dereference unchecked.
    for (const std::unique_ptr<Node>& child : source.children)
        if (std::unique_ptr<Node> copy = copySubtree(*child, node.get(), mode, copied))
            node->children.push_back(std::move(copy));
    return node;
}

CmLinkedTree::Node* CmLinkedTree::findNode(const CmObject* item) const
{
    if (!item)
        return nullptr;
    for (Node* node = root_.get(); node; node = nextInPreOrder(node, false))
        if (node->item == item)
            return node;
    return nullptr;
}

// Takes the first child, else climbs until a node has a next sibling. In r(a(b, c), d) the node
// after c is d: c is last below a, so the loop moves up to a and takes its sibling. With
// skipChildren the step from a also gives d.
CmLinkedTree::Node* CmLinkedTree::nextInPreOrder(const Node* node, bool skipChildren)
{
    if (!skipChildren && !node->children.empty())
        return node->children.front().get();
    for (const Node* at = node; at->parent; at = at->parent) {
        const auto& siblings = at->parent->children;
        const auto here = std::find_if(siblings.begin(), siblings.end(),
                                       [at](const std::unique_ptr<Node>& sibling) { return sibling.get() == at; });
        if (here != siblings.end() && here + 1 != siblings.end())
            return (here + 1)->get();
    }
    return nullptr;
}

CmLinkedTree::Node* CmLinkedTree::deepestLast(Node* node)
{
    while (!node->children.empty())
        node = node->children.back().get();
    return node;
}

// Mirrors nextInPreOrder: a first child is preceded by its parent, another child by the last node
// of the subtree before it. In r(a(b, c), d) the node before d is c, and before a is r.
CmLinkedTree::Node* CmLinkedTree::previousInPreOrder(const Node* node)
{
    Node* parent = node->parent;
    if (!parent)
        return nullptr;
    const auto& siblings = parent->children;
    const auto here = std::find_if(siblings.begin(), siblings.end(),
                                   [node](const std::unique_ptr<Node>& sibling) { return sibling.get() == node; });
    if (here == siblings.begin() || here == siblings.end())
        return parent;
    return deepestLast((here - 1)->get());
}

bool CmLinkedTree::addChild(CmObject* item, CmObject* parent)
{
    if (!item)
        return false;
    Node* parentNode = nullptr;
    if (!parent) {
        if (root_)
            return false;
    } else {
        parentNode = findNode(parent);
        if (!parentNode)
            return false;
    }
    auto node = std::make_unique<Node>();
    node->item = item;
    node->parent = parentNode;
    retainItem(item);
    if (parentNode)
        parentNode->children.push_back(std::move(node));
    else
        root_ = std::move(node);
    ++count_;
    return true;
}

bool CmLinkedTree::add(CmObject* item)
{
    if (!item)
        return false;
    if (!root_)
        return addChild(item, nullptr);
    Node* last = deepestLast(root_.get());
    // The root has no parent to read, so with a lone root the item goes below the root itself. In
    // r(a(b)) the last node is b, and the new item becomes its sibling under a.
    return addChild(item, last == root_.get() ? root_->item : last->parent->item);
}

// Children first, then the node's own item. The nodes stay allocated until the caller's owning
// pointer goes; the result counts this node too, so a node with two leaves gives 3.
int32_t CmLinkedTree::releaseSubtree(Node& node)
{
    int32_t removed = 1;
    for (std::unique_ptr<Node>& child : node.children)
        removed += releaseSubtree(*child);
    releaseItem(node.item);
    node.item = nullptr;
    return removed;
}

bool CmLinkedTree::remove(CmObject* item)
{
    Node* node = findNode(item);
    if (!node)
        return false;
    if (node == root_.get()) {
        removeAll();
        return true;
    }
    // The subtree leaves the tree before its items are released: a release that reaches back
    // into the tree finds it consistent.
    auto& siblings = node->parent->children;
    const auto here = std::find_if(siblings.begin(), siblings.end(),
                                   [node](const std::unique_ptr<Node>& sibling) { return sibling.get() == node; });
    // Ownership moves out before the erase, which would otherwise destroy the nodes with their
    // items unreleased.
    std::unique_ptr<Node> detached = std::move(*here);
    siblings.erase(here);
    count_ -= releaseSubtree(*detached);
    return true;
}

bool CmLinkedTree::removeAt(int32_t index) { return remove(at(index)); }

bool CmLinkedTree::removeAtIterator(CmIterator& iterator)
{
    // This test must come before the cast: newIterator hands out a CmLinkedTreeIterator, so an
    // iterator of this tree is taken to be one.
    if (iterator.getContainer() != this)
        return false;
    auto& cursor = static_cast<CmLinkedTreeIterator&>(iterator);
    Node* node = cursor.node();
    if (!node)
        return false;
    // Moved before the removal, while the node's links can still be followed. Its descendants are
    // freed too, so the cursor skips them.
    cursor.setNode(node == root_.get() ? nullptr : nextInPreOrder(node, true));
    return remove(node->item);
}

void CmLinkedTree::removeAll()
{
    // Emptying root_ first means a release that reaches back finds no nodes; they are freed when
    // root leaves the scope.
    std::unique_ptr<Node> root = std::move(root_);
    if (root)
        releaseSubtree(*root);
    count_ = 0;
}

CmIterator* CmLinkedTree::newIterator() const { return new CmLinkedTreeIterator(this); }

CmObject* CmLinkedTree::getParent(const CmObject* item) const
{
    Node* node = findNode(item);
    return node && node->parent ? node->parent->item : nullptr;
}

bool CmLinkedTree::collectChildren(CmContainer& container, const CmObject* item) const
{
    if (!item)
        return false;
    if (Node* node = findNode(item))
        for (const std::unique_ptr<Node>& child : node->children)
            container.add(child->item);
    return true;
}

int32_t CmLinkedTree::countChildren(const CmObject* item) const
{
    Node* node = findNode(item);
    return node ? int32_t(node->children.size()) : 0;
}

CmObject* CmLinkedTree::getChild(const CmObject* item, int32_t index) const
{
    Node* node = findNode(item);
    if (!node || index < 0 || index >= int32_t(node->children.size()))
        return nullptr;
    return node->children[size_t(index)]->item;
}

bool CmLinkedTree::addSubtree(FNode* node, CmObject* parent)
{
    // The node goes in before its children, as each child's addChild looks it up as the parent.
    if (!node || !addChild(node, parent))
        return false;
    bool all = true;
    for (int32_t i = 0; i < node->countChildren(); ++i) {
        FNode* child = node->childAt(i);
        // The call stands in front of all, so the remaining children are still added after one has
        // failed.
        all = (child && addSubtree(child, node)) && all;
    }
    return all;
}

} // namespace vorn
