// The object hash table: buckets, growth and rehashing, lookups by bucket, removal and the cursor.
#include "collect/cmhashtable.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace vorn {

namespace {

// Spreads items over an array of buckets, each a forward-linked chain with its own tail pointer
// and item count. bucketOf turns an item or key into a bucket index, and add, find and remove work
// in that one bucket, so objects that are equal must also hash alike to be found. Removal by index
// or iterator goes by pointer through findIdentical instead. Growth moves the existing nodes into
// a new array through rehash. An iterator keeps a bucket index beside its node, so after a rehash
// it must be placed anew with first or last.
constexpr int32_t kDefaultBuckets = 10;
constexpr int32_t kGrowthFactor = 10;

// The class record's factory; a table made with buckets can take items at once, whereas add
// refuses them in one without.
FUnknown* createHashTable() { return new CmHashTable(kDefaultBuckets); }

} // namespace

MetaClass CmHashTable::metaClass("CmHashTable", &createHashTable, nullptr, &CmContainer::metaClass);

CmHashTable::CmHashTable(int32_t bucketCount) { allocateBuckets(bucketCount); }

CmHashTable::CmHashTable(const CmHashTable& other)
    : CmContainer(other), grows_(other.grows_), hashFunction_(other.hashFunction_)
{
    // count_ is the number of buckets here, so the copy gets the same spread as the source,
    // however many items that holds.
    allocateBuckets(other.count_);
    copyItemsFrom(other);
}

CmHashTable::CmHashTable(const CmContainer& other)
{
    // Sized by the item count, so an empty source leaves this table without buckets, and add
    // answers false until rehash gives some.
    allocateBuckets(other.count());
    copyItemsFrom(other);
}

CmHashTable::~CmHashTable()
{
    // removeAll reaches the nodes through the bucket array, so the array is freed after it.
    CmHashTable::removeAll();
    delete[] buckets_;
}

CmHashTable& CmHashTable::operator=(const CmHashTable& other)
{
    if (&other == this)
        return *this;
    removeAll();
    delete[] buckets_;
    buckets_ = nullptr;
    // Cleared along with the pointer: allocateBuckets leaves both alone when it fails or is asked
    // for none, and the old count with a null array would send later lookups through a null
    // pointer.
    count_ = 0;
    allocateBuckets(other.count_);
    // Set before the items come in, since their buckets depend on it.
    hashFunction_ = other.hashFunction_;
    copyItemsFrom(other);
    return *this;
}

CmObject* CmHashTable::clone() const { return new (std::nothrow) CmHashTable(*this); }

bool CmHashTable::allocateBuckets(int32_t bucketCount)
{
    if (bucketCount <= 0)
        return true;
    buckets_ = new (std::nothrow) Bucket[size_t(bucketCount)];
    if (!buckets_)
        return false;
    count_ = bucketCount;
    return true;
}

// Needs count_ above zero, or the modulo would divide by zero; the callers make sure of that
// first. With 10 buckets a hash of 7 is used as it is and 23 gives bucket 3.
int32_t CmHashTable::bucketOf(const CmObject* item) const
{
    const uint32_t buckets = uint32_t(count_);
    const uint32_t hash = hashFunction_ ? hashFunction_(item, count_) : item->hash(buckets);
    // Hashes normally answer below the count already; the division is only for those that do not.
    return int32_t(hash < buckets ? hash : hash % buckets);
}

// The integer division lets growth start at twice as many items as buckets: 10 buckets holding 19
// items give 1 and stay, holding 20 they give 2 and become 100 before the new item goes in. The
// product is taken in 64 bits and capped, since 300,000,000 buckets times ten would not fit in 32.
bool CmHashTable::add(CmObject* item)
{
    if (!item || count_ <= 0)
        return false;
    // A table whose growth cannot be allocated still takes the item into its present buckets.
    if (grows_ && items_ / count_ > 1)
        rehash(int32_t(std::min<int64_t>(int64_t(count_) * kGrowthFactor, std::numeric_limits<int32_t>::max())));
    Node* node = new (std::nothrow) Node{nullptr, item};
    if (!node)
        return false;
    // Looked up after any growth, because the index depends on the bucket count. Linking at the
    // tail keeps insertion order within the bucket.
    Bucket& bucket = buckets_[bucketOf(item)];
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++bucket.items;
    ++items_;
    retainItem(item);
    return true;
}

bool CmHashTable::rehash(int32_t bucketCount)
{
    const int32_t buckets = std::max(bucketCount, 1);
    Bucket* fresh = new (std::nothrow) Bucket[size_t(buckets)];
    if (!fresh)
        return false;
    Bucket* old = buckets_;
    const int32_t oldCount = count_;
    // Switched before the loop, because bucketOf works with count_ and the nodes must land in the
    // new array.
    buckets_ = fresh;
    count_ = buckets;
    // The nodes themselves move: nothing is allocated, so nothing can fail from here on.
    int32_t moved = 0;
    for (int32_t b = 0; b < oldCount; ++b) {
        Node* node = old[b].first;
        while (node) {
            Node* following = node->next;
            // The node becomes the tail of its new chain, so its old link has to be cut, once
            // following has saved it.
            node->next = nullptr;
            Bucket& target = buckets_[bucketOf(node->item)];
            if (target.last)
                target.last->next = node;
            else
                target.first = node;
            target.last = node;
            ++target.items;
            ++moved;
            node = following;
        }
    }
    delete[] old;
    items_ = moved;
    return true;
}

CmObject* CmHashTable::unlink(int32_t bucket, Node* predecessor, Node* node)
{
    Bucket& b = buckets_[bucket];
    if (predecessor)
        predecessor->next = node->next;
    else
        b.first = node->next;
    // When the last node goes, its predecessor becomes the tail; for a lone node that is null,
    // which leaves the bucket empty at both ends.
    if (b.last == node)
        b.last = predecessor;
    --b.items;
    --items_;
    CmObject* item = node->item;
    delete node;
    return item;
}

CmHashTable::Node* CmHashTable::findIdentical(const CmObject* item, int32_t& bucket, Node*& predecessor) const
{
    if (!item || count_ <= 0)
        return nullptr;
    // The item's own bucket first; the rest in order only for an item whose hash has changed.
    const int32_t home = bucketOf(item);
    // Pass -1 takes the home bucket and the later passes skip it: with 4 buckets and home 2 the
    // order is 2, 0, 1, 3. The two out parameters are written only on a hit.
    for (int32_t pass = -1; pass < count_; ++pass) {
        const int32_t b = pass < 0 ? home : pass;
        if (pass == home)
            continue;
        Node* before = nullptr;
        for (Node* node = buckets_[b].first; node; before = node, node = node->next)
            if (node->item == item) {
                bucket = b;
                predecessor = before;
                return node;
            }
    }
    return nullptr;
}

bool CmHashTable::remove(CmObject* key)
{
    if (!key || count_ <= 0)
        return false;
    const int32_t b = bucketOf(key);
    Node* before = nullptr;
    for (Node* node = buckets_[b].first; node; before = node, node = node->next)
        if (node->item->isEqual(key)) {
            // The chain is mended before the release, so an item that reaches back meets a
            // consistent table. The key is not touched afterwards, so it may be the very item
            // released.
            releaseItem(unlink(b, before, node));
            return true;
        }
    return false;
}

bool CmHashTable::removeAtIterator(CmIterator& iterator)
{
    int32_t bucket = 0;
    Node* predecessor = nullptr;
    // The search is needed even for an own iterator, because unlink wants the predecessor and
    // nodes link forward only. With duplicates it can find another node than the iterator's, which
    // then stays put.
    Node* node = findIdentical(iterator.current(), bucket, predecessor);
    if (!node)
        return false;
    // The iterator must not be left on the freed node.
    auto* own = dynamic_cast<CmHashTableIterator*>(&iterator);
    if (own && own->table_ == this && own->node_ == node)
        own->next();
    releaseItem(unlink(bucket, predecessor, node));
    return true;
}

bool CmHashTable::removeAt(int32_t index)
{
    int32_t bucket = 0;
    Node* predecessor = nullptr;
    // at answers null out of range and findIdentical refuses null, so no separate range test is
    // needed.
    Node* node = findIdentical(at(index), bucket, predecessor);
    if (!node)
        return false;
    releaseItem(unlink(bucket, predecessor, node));
    return true;
}

void CmHashTable::removeAll()
{
    for (int32_t b = 0; b < count_; ++b) {
        // Detached first: an item released here that reaches back finds its bucket empty.
        Node* node = buckets_[b].first;
        buckets_[b] = Bucket{};
        while (node) {
            Node* following = node->next;
            // Counted down before the release, so that count no longer includes the item while its
            // own code may run.
            --items_;
            releaseItem(node->item);
            delete node;
            node = following;
        }
    }
    items_ = 0;
}

CmObject* CmHashTable::at(int32_t index) const
{
    if (index < 0 || index >= items_)
        return nullptr;
    // Walks from the first item at each call, so visiting all items by index takes quadratic time,
    // where one iterator needs a single pass.
    CmHashTableIterator it(this);
    for (int32_t i = 0; i < index && !it.done(); ++i)
        it.next();
    return it.current();
}

CmObject* CmHashTable::find(const CmObject* key) const
{
    if (!key || count_ <= 0)
        return nullptr;
    for (Node* node = buckets_[bucketOf(key)].first; node; node = node->next)
        if (node->item->isEqual(key))
            return node->item;
    return nullptr;
}

bool CmHashTable::contains(const CmObject* key) const { return find(key) != nullptr; }

// Looks in the item's own bucket only, without findIdentical's pass over the others.
bool CmHashTable::containsObject(const CmObject* item) const
{
    if (!item || count_ <= 0)
        return false;
    for (Node* node = buckets_[bucketOf(item)].first; node; node = node->next)
        if (node->item == item)
            return true;
    return false;
}

int32_t CmHashTable::countEqual(const CmObject* key) const
{
    if (!key)
        return 0;
    int32_t equal = 0;
    // Goes through all buckets, not just the key's, so equal items with other hashes count as
    // well. Without buckets the loop does not run and the answer is 0.
    for (int32_t b = 0; b < count_; ++b)
        for (Node* node = buckets_[b].first; node; node = node->next)
            if (node->item->isEqual(key))
                ++equal;
    return equal;
}

CmIterator* CmHashTable::newIterator() const { return new (std::nothrow) CmHashTableIterator(this); }

CmHashTableIterator::CmHashTableIterator(const CmHashTable* table) : CmIterator(table), table_(table) { first(); }

// When no bucket from there on has items, node_ stays null, which means done; a start at count_,
// as next passes after the last bucket, ends the same way.
void CmHashTableIterator::seekForward(int32_t bucket)
{
    node_ = nullptr;
    for (bucket_ = bucket; bucket_ < table_->count_; ++bucket_)
        if (table_->buckets_[bucket_].items != 0) {
            node_ = table_->buckets_[bucket_].first;
            return;
        }
}

void CmHashTableIterator::first() { seekForward(0); }

void CmHashTableIterator::last()
{
    node_ = nullptr;
    for (bucket_ = table_->count_ - 1; bucket_ >= 0; --bucket_)
        if (table_->buckets_[bucket_].items != 0) {
            node_ = table_->buckets_[bucket_].last;
            return;
        }
}

// Answers the item it stands on, then moves along the chain or, at its end, to the next bucket
// with items.
CmObject* CmHashTableIterator::next()
{
    if (!node_)
        return nullptr;
    CmObject* item = node_->item;
    if (node_->next)
        node_ = node_->next;
    else
        seekForward(bucket_ + 1);
    return item;
}

// Answers before stepping, like next. Nodes have no backward link, so the chain is walked from its
// head to find the one before; a step back costs more the longer the bucket is.
CmObject* CmHashTableIterator::previous()
{
    if (!node_)
        return nullptr;
    CmObject* item = node_->item;
    const CmHashTable::Node* before = nullptr;
    for (const CmHashTable::Node* node = table_->buckets_[bucket_].first; node && node != node_; node = node->next)
        before = node;
    if (before) {
        node_ = before;
        return item;
    }
    // Cleared first, so that running out of earlier buckets leaves the iterator done.
    node_ = nullptr;
    while (--bucket_ >= 0)
        if (table_->buckets_[bucket_].items != 0) {
            node_ = table_->buckets_[bucket_].last;
            break;
        }
    return item;
}

} // namespace vorn
