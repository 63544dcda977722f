// Associations and the three dictionaries: the pair operations they share, over any container.
#include "collect/cmassociation.h"

#include "base/classfactory.h"
#include "collect/cmheldcopies.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace vorn {

namespace {

// Implements a dictionary as a container of associations, with the key and value operations
// written once as functions over a plain container and the list, hash and tree classes forwarding
// to them. A lookup wraps the key in a temporary pair and passes it to the container's own find;
// this works because an association answers isEqual, compare and hash from its key alone. The
// container looks after the associations, whereas their keys and values are released here
// according to its ownership mode. Removal therefore has to deal with keys and values before the
// pairs that lead to them are gone.
constexpr int32_t kDefaultBuckets = 10;
constexpr int32_t kDefaultOrder = 3;

FUnknown* createAssociation() { return new CmAssociation; }
FUnknown* createDictionary() { return new CmDictionary; }
FUnknown* createHashDictionary() { return new CmHashDictionary(kDefaultBuckets); }
FUnknown* createBTreeDictionary() { return new CmBTreeDictionary(kDefaultOrder); }

const CmAssociation* asAssociation(const CmObject* object)
{
    // The type is checked by name before the cast, so null and objects of another class come back
    // as null and callers need a single test.
    return object && object->isTypeOf("CmAssociation") ? static_cast<const CmAssociation*>(object) : nullptr;
}

CmAssociation* asAssociation(CmObject* object)
{
    return object && object->isTypeOf("CmAssociation") ? static_cast<CmAssociation*>(object) : nullptr;
}

// The stack-held pair {key, null} through which lookups ask their container; nobody takes a
// reference to it.
class LookupPair : public CmAssociation
{
public:
    // The cast lets a const key into the pair's non-const slot; the probe lives for one container
    // call, which uses it for comparison.
    explicit LookupPair(const CmObject* key) : CmAssociation(const_cast<CmObject*>(key)) {}
    ~LookupPair() override = default;
};

// In these two modes the container gives up a reference when an item leaves it; in the plain mode
// it leaves the reference alone.
bool releasesItems(uint16_t mode) { return mode == CmContainer::kTakesOver || mode == CmContainer::kAddsReference; }

void releaseByMode(uint16_t mode, CmObject* object)
{
    if (object && releasesItems(mode))
        object->release();
}

// The pair operations, the same for every container kind.
namespace pairs {

CmAssociation* find(const CmContainer& container, const CmObject* key)
{
    if (!key)
        return nullptr;
    LookupPair probe(key);
    // The container compares, orders or hashes the probe like one of its own items, and the pair's
    // versions of those calls pass the question on to the key.
    return asAssociation(container.find(&probe));
}

// Adds a pair the dictionary made itself; the container's reference is its only one afterwards
// (the dictionary's own in mode 0). A refused pair is destroyed.
bool adopt(CmContainer& container, CmAssociation* pair)
{
    if (!container.add(pair)) {
        pair->release();
        return false;
    }
    // The new pair starts with one reference and add took a second, so this one is given back.
    // When the container takes over, the first reference is already its own.
    if (container.getOwnership() == CmContainer::kAddsReference)
        pair->release();
    return true;
}

bool add(CmContainer& container, CmObject* key, CmObject* value)
{
    // An existing key is refused and its value left as it is; changing it is the work of setValue.
    // A null value is accepted.
    if (!key || find(container, key))
        return false;
    CmAssociation* pair = new (std::nothrow) CmAssociation(key, value);
    return pair && adopt(container, pair);
}

bool addAssociation(CmContainer& container, CmObject* object)
{
    CmAssociation* pair = asAssociation(object);
    // A pair needs a key here because later lookups could not find it without one.
    if (!pair || !pair->getKey() || find(container, pair->getKey()))
        return false;
    return container.add(pair);
}

CmObject* lookup(const CmContainer& container, const CmObject* key)
{
    const CmAssociation* pair = find(container, key);
    // Null means either that there is no such pair or that its value is null; containsKey tells
    // the two apart.
    return pair ? pair->getValue() : nullptr;
}

CmObject* lookupKey(const CmContainer& container, const CmObject* key)
{
    const CmAssociation* pair = find(container, key);
    // This is the key object held in the dictionary, which may be a different object from the
    // equal one passed in.
    return pair ? pair->getKey() : nullptr;
}

int32_t countKey(const CmContainer& container, const CmObject* key)
{
    if (!key)
        return 0;
    LookupPair probe(key);
    return container.countEqual(&probe);
}

bool setValue(CmContainer& container, const CmObject* key, CmObject* value)
{
    CmAssociation* pair = find(container, key);
    if (!pair)
        return false;
    CmObject* old = pair->getValue();
    // The new value is in place before the old one is released, so code run by that release finds
    // the pair complete.
    pair->setValue(value);
    releaseByMode(container.getOwnership(), old);
    return true;
}

bool removeKey(CmContainer& container, const CmObject* key)
{
    CmAssociation* pair = find(container, key);
    if (!pair)
        return false;
    // Read before the removal, which may destroy the pair.
    CmObject* storedKey = pair->getKey();
    CmObject* value = pair->getValue();
    const uint16_t mode = container.getOwnership();
    // If the container refuses, nothing has been released and the pair stays whole.
    if (!container.remove(pair))
        return false;
    // The caller may have passed the stored key itself, so from here on the key argument must not
    // be used.
    releaseByMode(mode, storedKey);
    releaseByMode(mode, value);
    // In plain mode the container drops the pair without releasing it, so that is done here.
    if (mode == CmContainer::kHoldsPlain)
        pair->release();
    return true;
}

CmObject* keyOfValue(const CmContainer& container, const CmObject* value)
{
    if (!value)
        return nullptr;
    // Values are not indexed, so this walks the pairs in iterator order and answers the first
    // match; pairs with a null value are passed over.
    std::unique_ptr<CmIterator> it(container.newIterator());
    while (it && !it->done())
        if (const CmAssociation* pair = asAssociation(it->next()))
            if (pair->getValue() && pair->getValue()->isEqual(value))
                return pair->getKey();
    return nullptr;
}

// Releases every pair's key and value by the container's mode; the pairs stay.
void releaseKeysAndValues(const CmContainer& container)
{
    const uint16_t mode = container.getOwnership();
    if (!releasesItems(mode))
        return;
    // Afterwards the pairs may point to destroyed objects. Both callers go straight on to removing
    // the pairs, and no lookup may come in between.
    std::unique_ptr<CmIterator> it(container.newIterator());
    while (it && !it->done())
        if (const CmAssociation* pair = asAssociation(it->next())) {
            releaseByMode(mode, pair->getKey());
            releaseByMode(mode, pair->getValue());
        }
}

void removeAll(CmContainer& container)
{
    const uint16_t mode = container.getOwnership();
    releaseKeysAndValues(container);
    // Mode 1 for the removal: every association goes, the dictionary's own ones of mode 0 too.
    container.setOwnership(CmContainer::kTakesOver);
    // This call is virtual. In a CmHashDictionary it would reach an override that releases keys
    // and values itself, a second time after the line above, which is why that class has its own
    // removeAllPairs.
    container.removeAll();
    container.setOwnership(mode);
}

// The other's pairs as new associations of the target, keys and values by the other's mode.
void copy(CmContainer& target, const CmContainer& other)
{
    if (&other == &target)
        return;
    const uint16_t mode = other.getOwnership();
    // Set before the first pair is added, because adopt and the container's add act by the
    // target's mode. The target is not emptied here; the assignment operators do that beforehand.
    target.setOwnership(mode);
    std::optional<HeldCopies> copies;
    if (mode == CmContainer::kTakesOver)
        copies.emplace();
    std::unique_ptr<CmIterator> it(other.newIterator());
    const int32_t items = other.count();
    // The count is read before the loop and limits it, besides the iterator's own end.
    for (int32_t i = 0; i < items && it && !it->done(); ++i) {
        const CmAssociation* source = asAssociation(it->next());
        if (!source)
            continue;
        CmObject* key = source->getKey();
        CmObject* value = source->getValue();
        // A container that takes over must not share objects with its source, so it gets copies;
        // one that adds references shares them and counts itself in; a plain one shares the bare
        // pointers.
        if (mode == CmContainer::kTakesOver) {
            key = key ? copies->copyOf(*key) : nullptr;
            value = value ? copies->copyOf(*value) : nullptr;
        } else if (mode == CmContainer::kAddsReference) {
            if (key)
                key->addRef();
            if (value)
                value->addRef();
        }
        CmAssociation* pair = new (std::nothrow) CmAssociation(key, value);
        if (!pair || !adopt(target, pair)) {
            // Gives back what was made or counted for this pair just above; in plain mode that was
            // nothing, and releaseByMode does nothing. The copy goes on with the next pair.
            releaseByMode(mode, key);
            releaseByMode(mode, value);
        }
    }
}

} // namespace pairs

} // namespace

// The dictionaries below name their container class as parent, so a type test for the list, hash
// table or tree accepts them too.
MetaClass CmAssociation::metaClass("CmAssociation", &createAssociation, nullptr, &CmObject::metaClass);
MetaClass CmDictionary::metaClass("CmDictionary", &createDictionary, nullptr, &CmDLinkedList::metaClass);
MetaClass CmHashDictionary::metaClass("CmHashDictionary", &createHashDictionary, nullptr, &CmHashTable::metaClass);
MetaClass CmBTreeDictionary::metaClass("CmBTreeDictionary", &createBTreeDictionary, nullptr, &CmBTree::metaClass);

// --- CmAssociation ---

CmAssociation::CmAssociation(const CmAssociation& other) : CmObject(other)
{
    // A pair knows no ownership mode, so its copy gets copies of both objects and does not share
    // them.
    HeldCopies copies;
    key_ = other.key_ ? copies.copyOf(*other.key_) : nullptr;
    value_ = other.value_ ? copies.copyOf(*other.value_) : nullptr;
}

CmObject* CmAssociation::clone() const { return new (std::nothrow) CmAssociation(*this); }

bool CmAssociation::isEqual(const CmObject* other) const
{
    const CmAssociation* pair = asAssociation(other);
    // The value plays no part, so a probe with a null value matches the stored pair. A pair
    // without a key equals nothing, not even itself.
    return pair && key_ && key_->isEqual(pair->key_);
}

int32_t CmAssociation::compare(const CmObject* other) const
{
    const CmAssociation* pair = asAssociation(other);
    // A foreign object or a missing key gives -1 and not 0, so neither passes for a match.
    return pair && key_ ? key_->compare(pair->key_) : -1;
}

uint32_t CmAssociation::hash(uint32_t tableSize) const
{
    // Must follow the key alone, as isEqual does, so that the probe and the stored pair hash to
    // the same value.
    return key_ ? key_->hash(tableSize) : CmObject::hash(tableSize);
}

bool CmAssociation::writeBinary(CmStreamContext& archive) const
{
    // The key goes first and readBinary reads in the same order; a null is written as a record
    // too, so the two stay in step.
    return archive.writeObject(key_) && archive.writeObject(value_);
}

bool CmAssociation::readBinary(CmStreamContext& archive)
{
    // A null record is read as null, as writeBinary wrote it for a pair without a key or a
    // value; only a record the archive could not read fails the pair.
    CmObject* key = archive.readHeldObject("CmObject");
    if (!key && archive.getResult() != 0)
        return false;
    CmObject* value = archive.readHeldObject("CmObject");
    if (!value && archive.getResult() != 0) {
        // The key was already read and held, and the pair does not take it on after a failed
        // value, so it is released here. The members are set once both reads are through.
        if (key)
            key->release();
        return false;
    }
    key_ = key;
    value_ = value;
    return true;
}

bool CmAssociation::store(FAttributes& attributes) const
{
    for (auto [name, object] : {std::pair{"Key", key_}, std::pair{"Obj", value_}}) {
        if (!object)
            continue;
        // The extra reference is meant for the attribute; when the attribute is refused it is
        // taken back, and the result is still true.
        object->addRef();
        if (!attributes.setOptionalObject(name, object, true))
            object->release();
    }
    return true;
}

bool CmAssociation::restore(const FAttributes& attributes)
{
    key_ = attributes.getObject("Key");
    value_ = attributes.getObject("Obj");
    return true;
}

// --- CmDictionary ---

CmDictionary::CmDictionary(const CmDictionary& other) : CmDLinkedList() { copyItemsFrom(other); }

// Has to happen in this destructor: the list knows its items, but not the keys and values behind
// them.
CmDictionary::~CmDictionary() { removeAllPairs(); }

CmDictionary& CmDictionary::operator=(const CmDictionary& other)
{
    if (&other == this)
        return *this;
    // Runs under the old mode, because the copy then switches to the other's. Without the test
    // above, self-assignment would empty the source.
    removeAllPairs();
    copyItemsFrom(other);
    return *this;
}

CmObject* CmDictionary::clone() const { return new (std::nothrow) CmDictionary(*this); }

void CmDictionary::copyItemsFrom(const CmContainer& other) { pairs::copy(*this, other); }

// Inside, the pair goes to the one-argument add of the container, here the list's.
bool CmDictionary::add(CmObject* key, CmObject* value) { return pairs::add(*this, key, value); }

bool CmDictionary::addAssociation(CmObject* association) { return pairs::addAssociation(*this, association); }

CmObject* CmDictionary::lookup(const CmObject* key) const { return pairs::lookup(*this, key); }

CmObject* CmDictionary::lookupKey(const CmObject* key) const { return pairs::lookupKey(*this, key); }

CmAssociation* CmDictionary::findAssociation(const CmObject* key) const { return pairs::find(*this, key); }

// Asks for the pair and not its value, so a key stored with a null value counts as present.
bool CmDictionary::containsKey(const CmObject* key) const { return pairs::find(*this, key) != nullptr; }

int32_t CmDictionary::countKey(const CmObject* key) const { return pairs::countKey(*this, key); }

bool CmDictionary::setValue(const CmObject* key, CmObject* value) { return pairs::setValue(*this, key, value); }

bool CmDictionary::removeKey(const CmObject* key) { return pairs::removeKey(*this, key); }

CmObject* CmDictionary::keyOfValue(const CmObject* value) const { return pairs::keyOfValue(*this, value); }

void CmDictionary::removeAllPairs() { pairs::removeAll(*this); }

// --- CmHashDictionary ---

CmHashDictionary::CmHashDictionary(int32_t bucketCount) : CmHashTable(bucketCount) {}

CmHashDictionary::CmHashDictionary(const CmHashDictionary& other) : CmHashTable(other.total())
{
    // The hash settings come before the pairs, since they decide where each pair is placed.
    setHashFunction(other.getHashFunction());
    setAutomaticGrowth(other.hasAutomaticGrowth());
    copyItemsFrom(other);
}

// removeAll leaves the table in plain mode, which is no loss here as the object is going away.
CmHashDictionary::~CmHashDictionary() { removeAll(); }

CmHashDictionary& CmHashDictionary::operator=(const CmHashDictionary& other)
{
    if (&other == this)
        return *this;
    removeAll();
    // Done while the table is empty, so no pair has to be moved. The plain mode left by removeAll
    // is replaced in the copy by the other's.
    rehash(other.total());
    setHashFunction(other.getHashFunction());
    copyItemsFrom(other);
    return *this;
}

CmObject* CmHashDictionary::clone() const { return new (std::nothrow) CmHashDictionary(*this); }

void CmHashDictionary::copyItemsFrom(const CmContainer& other) { pairs::copy(*this, other); }

bool CmHashDictionary::add(CmObject* item)
{
    const CmAssociation* pair = asAssociation(item);
    // Guards the one-argument add as well, so a keyless item or a duplicate is refused on this
    // route too. A pair that comes through the two-argument add is checked a second time here.
    if (!pair || !pair->getKey() || pairs::find(*this, pair->getKey()))
        return false;
    return CmHashTable::add(item);
}

bool CmHashDictionary::add(CmObject* key, CmObject* value) { return pairs::add(*this, key, value); }

// Forwards to the one-argument add, which already makes the tests that the other dictionaries
// leave to pairs::addAssociation.
bool CmHashDictionary::addAssociation(CmObject* association) { return add(association); }

CmAssociation* CmHashDictionary::findAssociation(const CmObject* key) const { return pairs::find(*this, key); }

CmObject* CmHashDictionary::lookup(const CmObject* key) const { return pairs::lookup(*this, key); }

CmObject* CmHashDictionary::lookupKey(const CmObject* key) const { return pairs::lookupKey(*this, key); }

bool CmHashDictionary::containsKey(const CmObject* key) const { return pairs::find(*this, key) != nullptr; }

int32_t CmHashDictionary::countKey(const CmObject* key) const { return pairs::countKey(*this, key); }

bool CmHashDictionary::setValue(const CmObject* key, CmObject* value) { return pairs::setValue(*this, key, value); }

bool CmHashDictionary::removeKey(const CmObject* key) { return pairs::removeKey(*this, key); }

void CmHashDictionary::removeAll()
{
    // Must come before the mode is changed: it is the old mode that says whether keys and values
    // are to be released.
    pairs::releaseKeysAndValues(*this);
    // Mode 1 for the removal: every association goes, the dictionary's own ones of mode 0 too.
    setOwnership(kTakesOver);
    // Qualified, because an unqualified call would come back to this method.
    CmHashTable::removeAll();
    // The mode ends up plain whatever it was before; removeAllPairs is the variant that keeps it.
    setOwnership(kHoldsPlain);
}

void CmHashDictionary::removeAllPairs()
{
    // Saved first, because removeAll overwrites it.
    const uint16_t mode = getOwnership();
    removeAll();
    setOwnership(mode);
}

// --- CmBTreeDictionary ---

CmBTreeDictionary::CmBTreeDictionary(int32_t order) : CmBTree(order) {}

CmBTreeDictionary::CmBTreeDictionary(const CmBTreeDictionary& other) : CmBTree(other.getOrder())
{
    copyItemsFrom(other);
}

// As with the list, the keys and values have to be released before the base class takes the tree
// apart.
CmBTreeDictionary::~CmBTreeDictionary() { removeAllPairs(); }

CmBTreeDictionary& CmBTreeDictionary::operator=(const CmBTreeDictionary& other)
{
    if (&other == this)
        return *this;
    removeAllPairs();
    // The order is changed between emptying and refilling, so no pair is in the tree while it
    // changes.
    takeOrderOf(other);
    copyItemsFrom(other);
    return *this;
}

CmObject* CmBTreeDictionary::clone() const { return new (std::nothrow) CmBTreeDictionary(*this); }

void CmBTreeDictionary::copyItemsFrom(const CmContainer& other) { pairs::copy(*this, other); }

bool CmBTreeDictionary::add(CmObject* key, CmObject* value) { return pairs::add(*this, key, value); }

bool CmBTreeDictionary::addAssociation(CmObject* association) { return pairs::addAssociation(*this, association); }

CmObject* CmBTreeDictionary::lookup(const CmObject* key) const { return pairs::lookup(*this, key); }

CmObject* CmBTreeDictionary::lookupKey(const CmObject* key) const { return pairs::lookupKey(*this, key); }

// Answers the stored pair itself. Its key should stay as it is while it is in the tree, because
// compare reads it.
CmAssociation* CmBTreeDictionary::findAssociation(const CmObject* key) const { return pairs::find(*this, key); }

bool CmBTreeDictionary::containsKey(const CmObject* key) const { return pairs::find(*this, key) != nullptr; }

int32_t CmBTreeDictionary::countKey(const CmObject* key) const { return pairs::countKey(*this, key); }

// The pair stays where it is: compare looks at the key alone, so a new value cannot disturb the
// order.
bool CmBTreeDictionary::setValue(const CmObject* key, CmObject* value) { return pairs::setValue(*this, key, value); }

bool CmBTreeDictionary::removeKey(const CmObject* key) { return pairs::removeKey(*this, key); }

// The ownership mode is the same afterwards, so the dictionary can be filled again under the same
// rules.
void CmBTreeDictionary::removeAllPairs() { pairs::removeAll(*this); }

} // namespace vorn
