// The object B-tree: insertion with node splits, removal with borrowing and merging, search and
// the in-order cursor.
#include "collect/cmbtree.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vorn {

namespace {

// An order counts children, so a node rests with at most order - 1 keys. Below 3 the minimum from
// minimumKeys would drop to 0, and rebalance relies on every resting node holding at least one
// key.
constexpr int32_t kSmallestOrder = 3;

FUnknown* createBTree() { return new CmBTree(kSmallestOrder); }

// Half the order rounded up, less one: orders 3 and 4 give 1, order 5 gives 2. Two siblings at or
// below this minimum plus their parent's key therefore always fit in one node when rebalance
// merges them.
int32_t minimumKeys(int32_t order) { return (order + 1) / 2 - 1; }

} // namespace

MetaClass CmBTree::metaClass("CmBTree", &createBTree, nullptr, &CmContainer::metaClass);

CmBTree::CmBTree(int32_t order) : order_(std::max(order, kSmallestOrder)), minimum_(minimumKeys(order_)) {}

// The order is set before the items are copied, since newNode sizes every node by it.
CmBTree::CmBTree(const CmBTree& other) : CmContainer(other), order_(other.order_), minimum_(other.minimum_)
{
    copyItemsFrom(other);
}

// Starts from a default container base and the smallest order, since a general container has no
// order to take over.
CmBTree::CmBTree(const CmContainer& other) : order_(kSmallestOrder), minimum_(minimumKeys(kSmallestOrder))
{
    copyItemsFrom(other);
}

// The qualified call names this class's version outright; a derived part is already gone by now.
CmBTree::~CmBTree() { CmBTree::removeAll(); }

CmBTree& CmBTree::operator=(const CmBTree& other)
{
    // Without this test a self-assignment would empty the tree and then copy from the empty tree.
    if (&other == this)
        return *this;
    // Must come before takeOrderOf, which leaves the order alone while the tree has a root.
    removeAll();
    takeOrderOf(other);
    copyItemsFrom(other);
    return *this;
}

void CmBTree::takeOrderOf(const CmBTree& other)
{
    // Existing nodes have slot blocks sized for the old order, so the order may change only while
    // there are none.
    if (root_)
        return;
    order_ = other.order_;
    minimum_ = other.minimum_;
}

CmObject* CmBTree::clone() const { return new (std::nothrow) CmBTree(*this); }

CmBTree::Node* CmBTree::newNode() const
{
    // The node and its two slot blocks share one allocation, so that a search touches one block
    // per level.
    const size_t bytes = sizeof(Node) + size_t(order_) * sizeof(CmObject*) + (size_t(order_) + 1) * sizeof(Node*);
    // The zeroed memory matters: a null child[0] is how the rest of the code recognises a leaf.
    // There is room for order keys and order + 1 children, one more of each than a node keeps, so
    // that add can overfill a node before splitting it.
    void* block = std::calloc(1, bytes);
    if (!block)
        return nullptr;
    Node* node = new (block) Node;
    node->key = reinterpret_cast<CmObject**>(node + 1);
    node->child = reinterpret_cast<Node**>(node->key + order_);
    return node;
}

// Gives back the node's memory only; its items and children are not touched, which lets merges
// free a node whose contents have moved. The node was built by placement new in a calloc block,
// hence the explicit destructor and free.
void CmBTree::freeNode(Node* node)
{
    node->~Node();
    std::free(node);
}

// Children go first, then the node's own items, then the node. A node has one child more than
// keys, and the null children of a leaf end the recursion.
void CmBTree::freeTree(Node* node)
{
    if (!node)
        return;
    for (int32_t i = 0; i <= node->keys; ++i)
        freeTree(node->child[i]);
    for (int32_t i = 0; i < node->keys; ++i)
        releaseItem(node->key[i]);
    freeNode(node);
}

void CmBTree::removeAll()
{
    // Detached first: an item released here that reaches back into the tree finds it empty.
    Node* root = root_;
    root_ = nullptr;
    count_ = 0;
    freeTree(root);
}

// The number of keys not above the item, which is both the child to descend into and the slot to
// insert at. Equal keys count as passed, so a new equal goes behind the old ones: with keys 10,
// 20, 30 the item 20 gives 2 and 15 gives 1. The two ends are tested first, which makes ascending
// input cheap.
int32_t CmBTree::positionIn(const Node* node, const CmObject* item)
{
    const int32_t n = node->keys;
    if (n == 0 || item->compare(node->key[0]) < 0)
        return 0;
    if (item->compare(node->key[n - 1]) >= 0)
        return n;
    for (int32_t i = n - 2; i > 0; --i)
        if (item->compare(node->key[i]) >= 0)
            return i + 1;
    // The item is already known to be not below key[0] and is below every later key.
    return 1;
}

// The node must have a parent. For slot h, the parent's key[h - 1] is the separator before the
// node and key[h] the one after it; the last child has h equal to the parent's key count and no
// separator after it.
int32_t CmBTree::indexInParent(const Node* node)
{
    const Node* parent = node->parent;
    int32_t h = 0;
    while (h < parent->keys && parent->child[h] != node)
        ++h;
    return h;
}

// Descends to a leaf, inserts there and splits upward while nodes are overfull. On false the tree
// is unchanged and the item not retained.
bool CmBTree::add(CmObject* item)
{
    if (!item)
        return false;
    Node* leaf = root_;
    while (leaf) {
        Node* child = leaf->child[positionIn(leaf, item)];
        if (!child)
            break;
        leaf = child;
    }

    // Every node the insertion will need is allocated before anything changes: one for each
    // full node from the leaf up, and a new root when the root is among them.
    int32_t needed = 0;
    // With order 3, a leaf of 2 keys below a root of 2 keys needs three nodes: a sibling for each
    // and a new root. In an empty tree leaf is null, the loop does not run and the one node
    // counted is the first root.
    Node* full = leaf;
    while (full && full->keys == order_ - 1) {
        ++needed;
        full = full->parent;
    }
    if (!full)
        ++needed;
    // The spare nodes form a stack linked through their parent pointers, so no other storage is
    // needed.
    Node* spare = nullptr;
    for (int32_t i = 0; i < needed; ++i) {
        Node* node = newNode();
        if (!node) {
            while (spare) {
                Node* following = spare->parent;
                freeNode(spare);
                spare = following;
            }
            return false;
        }
        node->parent = spare;
        spare = node;
    }
    // The parent pointer served as the stack link and is cleared before the node joins the tree.
    auto takeSpare = [&spare]() {
        Node* node = spare;
        spare = node->parent;
        node->parent = nullptr;
        return node;
    };

    if (!leaf) {
        root_ = takeSpare();
        root_->key[0] = item;
        root_->keys = 1;
    } else {
        const int32_t p = positionIn(leaf, item);
        for (int32_t i = leaf->keys; i > p; --i)
            leaf->key[i] = leaf->key[i - 1];
        leaf->key[p] = item;
        ++leaf->keys;

        Node* node = leaf;
        // A node holds order_ keys only inside this loop. With order 5, keys 1 to 5 split at b =
        // 2: the node keeps 1 and 2, the sibling gets 4 and 5, and 3 moves up, which may overfill
        // the parent in turn.
        while (node->keys == order_) {
            const int32_t n = node->keys;
            const int32_t b = n / 2;
            CmObject* median = node->key[b];
            Node* sibling = takeSpare();
            sibling->parent = node->parent;
            for (int32_t i = b + 1; i < n; ++i) {
                sibling->key[i - b - 1] = node->key[i];
                node->key[i] = nullptr;
            }
            // An overfull node has n + 1 children; those right of the median follow their keys and
            // must point to their new parent, because indexInParent and the iterator climb by that
            // pointer. In a leaf they are all null.
            for (int32_t i = b + 1; i <= n; ++i) {
                Node* moved = node->child[i];
                sibling->child[i - b - 1] = moved;
                if (moved)
                    moved->parent = sibling;
                node->child[i] = nullptr;
            }
            sibling->keys = n - b - 1;
            node->key[b] = nullptr;
            node->keys = b;

            Node* parent = node->parent;
            // The root itself was split: the tree grows one level, at the top, so all leaves stay
            // at the same depth.
            if (!parent) {
                Node* root = takeSpare();
                root->key[0] = median;
                root->child[0] = node;
                root->child[1] = sibling;
                root->keys = 1;
                node->parent = root;
                sibling->parent = root;
                root_ = root;
                break;
            }
            // The median goes where the node hangs: equal keys keep the order they came in.
            const int32_t h = indexInParent(node);
            // Keys from h and children from h + 1 move one place right; child[h] remains the node,
            // and the sibling lands directly after it.
            for (int32_t i = parent->keys; i > h; --i) {
                parent->key[i] = parent->key[i - 1];
                parent->child[i + 1] = parent->child[i];
            }
            parent->key[h] = median;
            parent->child[h + 1] = sibling;
            ++parent->keys;
            node = parent;
        }
    }
    ++count_;
    retainItem(item);
    return true;
}

// Answers the first equal key of the node nearest the root that holds one. Further equals may lie
// in subtrees below it, so with duplicates this need not be the first in iteration order.
CmBTree::Node* CmBTree::findNode(const CmObject* key, int32_t& index) const
{
    Node* node = root_;
    while (node) {
        // Keys ascend within a node, so the first key not below the key is the first equal one
        // when the node holds any, and otherwise the position to descend at.
        int32_t low = 0;
        int32_t high = node->keys;
        bool equal = false;
        while (low < high) {
            const int32_t middle = (low + high) / 2;
            const int32_t order = key->compare(node->key[middle]);
            if (order > 0) {
                low = middle + 1;
            } else {
                high = middle;
                // The last narrowing of high compared the key at the final position, so the flag
                // ends up telling whether key[low] is equal. For 20 in 10, 20, 20, 30, positions 2
                // and 1 match, position 0 is below, and the result is index 1.
                equal = order == 0;
            }
        }
        if (equal) {
            index = low;
            return node;
        }
        node = node->child[low];
    }
    return nullptr;
}

namespace {

// In-order search restricted to the subtrees whose bounds admit the item.
template <class Node>
Node* searchIdentical(Node* node, const CmObject* item, int32_t& occurrence, int32_t& index)
{
    // Both bounds are inclusive, because after splits equal items can lie on either side of an
    // equal separator.
    for (int32_t i = 0; i <= node->keys; ++i) {
        Node* child = node->child[i];
        if (child && (i == 0 || item->compare(node->key[i - 1]) >= 0)
            && (i == node->keys || item->compare(node->key[i]) <= 0))
            if (Node* found = searchIdentical(child, item, occurrence, index))
                return found;
        // Child i is searched before key i, so occurrences are counted in iteration order. The
        // counter is shared by reference through the recursion.
        if (i < node->keys && node->key[i] == item) {
            if (occurrence == 0) {
                index = i;
                return node;
            }
            --occurrence;
        }
    }
    return nullptr;
}

} // namespace

// Finds the pointer itself, not merely an equal item; occurrence 0 is the first. Null when the
// tree holds it fewer times.
CmBTree::Node* CmBTree::findIdentical(const CmObject* item, int32_t occurrence, int32_t& index) const
{
    if (!item || !root_)
        return nullptr;
    return searchIdentical(root_, item, occurrence, index);
}

void CmBTree::removeItemAt(Node* node, int32_t index)
{
    CmObject* removed = node->key[index];
    // Keys are only ever taken out of leaves, so that no child is left without a separator.
    if (node->child[0]) {
        // An inner key gives way to its in-order successor, taken from the leaf that holds it.
        Node* leaf = node->child[index + 1];
        while (leaf->child[0])
            leaf = leaf->child[0];
        node->key[index] = leaf->key[0];
        node = leaf;
        index = 0;
    }
    for (int32_t i = index + 1; i < node->keys; ++i)
        node->key[i - 1] = node->key[i];
    --node->keys;
    node->key[node->keys] = nullptr;
    --count_;
    rebalance(node);
    // Released last, when the tree is whole again and no longer holds the item, since the release
    // may destroy it.
    releaseItem(removed);
}

// Restores the minimum from the node upward. A borrow ends the work, as the parent's key count
// stays the same; a merge takes a key from the parent, which is then checked in turn. The root is
// exempt from the minimum.
void CmBTree::rebalance(Node* node)
{
    while (node != root_ && node->keys < minimum_) {
        Node* parent = node->parent;
        const int32_t h = indexInParent(node);
        // The right sibling is used whenever there is one; only the last child turns to its left.
        if (h < parent->keys) {
            Node* right = parent->child[h + 1];
            if (right->keys > minimum_) {
                // Borrow through the parent from the right.
                node->key[node->keys] = parent->key[h];
                node->child[node->keys + 1] = right->child[0];
                if (right->child[0])
                    right->child[0]->parent = node;
                ++node->keys;
                // With minimum 2, a node holding 1, the separator 5 and a right sibling 6, 7, 8
                // become 1, 5 and 7, 8 around the new separator 6.
                parent->key[h] = right->key[0];
                for (int32_t i = 1; i < right->keys; ++i)
                    right->key[i - 1] = right->key[i];
                for (int32_t i = 1; i <= right->keys; ++i)
                    right->child[i - 1] = right->child[i];
                right->child[right->keys] = nullptr;
                --right->keys;
                right->key[right->keys] = nullptr;
                return;
            }
            // Merge the right sibling into the node, with the parent's key between them.
            node->key[node->keys] = parent->key[h];
            for (int32_t i = 0; i < right->keys; ++i)
                node->key[node->keys + 1 + i] = right->key[i];
            for (int32_t i = 0; i <= right->keys; ++i) {
                Node* moved = right->child[i];
                node->child[node->keys + 1 + i] = moved;
                if (moved)
                    moved->parent = node;
            }
            // Raised only after both loops, which use the old count as their offset. With minimum
            // 2, the keys 1, then 5 from the parent, then 6 and 7 make four, the most that order 5
            // allows.
            node->keys += 1 + right->keys;
            freeNode(right);
            // Closes the gap left by the parent's key h and child h + 1, the freed sibling.
            for (int32_t i = h + 1; i < parent->keys; ++i) {
                parent->key[i - 1] = parent->key[i];
                parent->child[i] = parent->child[i + 1];
            }
            --parent->keys;
            parent->key[parent->keys] = nullptr;
            parent->child[parent->keys + 1] = nullptr;
        } else {
            // Here h equals the parent's key count, which is at least 1, so a left sibling exists.
            Node* left = parent->child[h - 1];
            if (left->keys > minimum_) {
                // Borrow through the parent from the left.
                for (int32_t i = node->keys; i > 0; --i)
                    node->key[i] = node->key[i - 1];
                for (int32_t i = node->keys + 1; i > 0; --i)
                    node->child[i] = node->child[i - 1];
                node->key[0] = parent->key[h - 1];
                node->child[0] = left->child[left->keys];
                if (node->child[0])
                    node->child[0]->parent = node;
                ++node->keys;
                parent->key[h - 1] = left->key[left->keys - 1];
                left->child[left->keys] = nullptr;
                --left->keys;
                left->key[left->keys] = nullptr;
                return;
            }
            // Merge the node into its left sibling, with the parent's key between them.
            left->key[left->keys] = parent->key[h - 1];
            for (int32_t i = 0; i < node->keys; ++i)
                left->key[left->keys + 1 + i] = node->key[i];
            for (int32_t i = 0; i <= node->keys; ++i) {
                Node* moved = node->child[i];
                left->child[left->keys + 1 + i] = moved;
                if (moved)
                    moved->parent = left;
            }
            left->keys += 1 + node->keys;
            freeNode(node);
            // Drops the separator h - 1 and child h, the freed node; the left sibling keeps its
            // place.
            for (int32_t i = h; i < parent->keys; ++i) {
                parent->key[i - 1] = parent->key[i];
                parent->child[i] = parent->child[i + 1];
            }
            --parent->keys;
            parent->key[parent->keys] = nullptr;
            parent->child[parent->keys + 1] = nullptr;
        }
        node = parent;
    }
    // A merge of the root's last two children leaves it without keys: the merged child becomes the
    // root and the tree loses a level. When the last item of all went, child[0] is null and the
    // tree is empty.
    if (root_ && root_->keys == 0) {
        Node* old = root_;
        root_ = old->child[0];
        if (root_)
            root_->parent = nullptr;
        freeNode(old);
    }
}

// Removes one item that compares equal to the key, not necessarily the same object.
bool CmBTree::remove(CmObject* key)
{
    if (!key)
        return false;
    int32_t index = 0;
    Node* node = findNode(key, index);
    if (!node)
        return false;
    removeItemAt(node, index);
    return true;
}

bool CmBTree::removeAtIterator(CmIterator& iterator)
{
    auto* own = dynamic_cast<CmBTreeIterator*>(&iterator);
    // An iterator of another kind or another tree only names the item: its first occurrence by
    // pointer is removed and the iterator is not moved.
    if (!own || own->tree_ != this) {
        int32_t index = 0;
        Node* node = findIdentical(iterator.current(), 0, index);
        if (!node)
            return false;
        removeItemAt(node, index);
        return true;
    }
    if (!own->node_)
        return false;
    // The nodes may be merged away: the iterator is put back on its successor afterwards, found
    // as the how-many-th occurrence of that pointer in order (the same pointer may be held twice).
    CmBTreeIterator after(*own);
    after.stepForward();
    CmObject* successor = after.current();
    int32_t occurrence = 0;
    if (successor) {
        CmBTreeIterator before(*own);
        // Counts the successor's pointer ahead of the item being removed, which is itself left
        // out. If one pointer is held three times and the iterator is on the second, the count is
        // 1, and after the removal that occurrence is the former third. Equal items are adjacent,
        // so the first unequal one ends the walk.
        for (before.stepBack(); !before.done(); before.stepBack()) {
            CmObject* item = before.current();
            if (item == successor)
                ++occurrence;
            else if (successor->compare(item) != 0)
                break;
        }
    }
    removeItemAt(const_cast<Node*>(own->node_), own->index_);
    own->node_ = successor ? findIdentical(successor, occurrence, own->index_) : nullptr;
    return true;
}

// The index is the position in iteration order, reached by stepping from the first item, so the
// cost grows with it.
bool CmBTree::removeAt(int32_t index)
{
    if (index < 0 || index >= count_)
        return false;
    CmBTreeIterator it(this);
    for (int32_t i = 0; i < index && !it.done(); ++i)
        it.stepForward();
    if (it.done())
        return false;
    removeItemAt(const_cast<Node*>(it.node_), it.index_);
    return true;
}

CmObject* CmBTree::find(const CmObject* key) const
{
    if (!key)
        return nullptr;
    int32_t index = 0;
    Node* node = findNode(key, index);
    return node ? node->key[index] : nullptr;
}

bool CmBTree::contains(const CmObject* key) const { return find(key) != nullptr; }

// Walks the whole tree, because equal items may be spread over several nodes and levels.
int32_t CmBTree::countEqual(const CmObject* key) const
{
    if (!key)
        return 0;
    int32_t equal = 0;
    for (CmBTreeIterator it(this); !it.done(); it.stepForward())
        if (key->compare(it.current()) == 0)
            ++equal;
    return equal;
}

int32_t CmBTree::depth() const
{
    int32_t levels = 0;
    // All leaves lie at the same depth, so the leftmost path measures the tree.
    for (const Node* node = root_; node; node = node->child[0])
        ++levels;
    return levels;
}

CmIterator* CmBTree::newIterator() const { return new (std::nothrow) CmBTreeIterator(this); }

CmBTreeIterator::CmBTreeIterator(const CmBTree* tree) : CmIterator(tree), tree_(tree) { first(); }

void CmBTreeIterator::first()
{
    node_ = tree_->root_;
    index_ = 0;
    if (!node_)
        return;
    while (node_->child[0])
        node_ = node_->child[0];
}

void CmBTreeIterator::last()
{
    node_ = tree_->root_;
    index_ = 0;
    if (!node_)
        return;
    // The child after the last key leads to the greatest items.
    while (node_->child[node_->keys])
        node_ = node_->child[node_->keys];
    index_ = node_->keys - 1;
}

// The successor is the leftmost item of the subtree after the current key, else the next key in
// the leaf, else a key of an ancestor.
void CmBTreeIterator::stepForward()
{
    if (!node_)
        return;
    if (const CmBTree::Node* child = node_->child[index_ + 1]) {
        while (child->child[0])
            child = child->child[0];
        node_ = child;
        index_ = 0;
        return;
    }
    if (index_ + 1 < node_->keys) {
        ++index_;
        return;
    }
    // Climbs until a node is not its parent's last child; the separator after it comes next. From
    // the leaf 15 between the root keys 10 and 20, h is 1 and the iterator moves to 20. If no such
    // ancestor exists, the walk is over.
    for (const CmBTree::Node* node = node_; node->parent; node = node->parent) {
        const int32_t h = CmBTree::indexInParent(node);
        if (h < node->parent->keys) {
            node_ = node->parent;
            index_ = h;
            return;
        }
    }
    // A finished iterator has lost its place: stepping either way does nothing until first or last
    // sets it again.
    node_ = nullptr;
}

// Mirror of stepForward: the rightmost item of the subtree before the current key, else the
// previous key, else the separator h - 1 of the nearest ancestor reached from a child other than
// its first.
void CmBTreeIterator::stepBack()
{
    if (!node_)
        return;
    if (const CmBTree::Node* child = node_->child[index_]) {
        while (child->child[child->keys])
            child = child->child[child->keys];
        node_ = child;
        index_ = child->keys - 1;
        return;
    }
    if (index_ > 0) {
        --index_;
        return;
    }
    for (const CmBTree::Node* node = node_; node->parent; node = node->parent) {
        const int32_t h = CmBTree::indexInParent(node);
        if (h > 0) {
            node_ = node->parent;
            index_ = h - 1;
            return;
        }
    }
    node_ = nullptr;
}

// Answers the item the iterator stood on before the step, so a loop over next begins with the
// first item.
CmObject* CmBTreeIterator::next()
{
    CmObject* item = current();
    stepForward();
    return item;
}

CmObject* CmBTreeIterator::previous()
{
    CmObject* item = current();
    stepBack();
    return item;
}

} // namespace vorn
