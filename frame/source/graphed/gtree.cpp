// GTreeEntry, GTree and GTreeIterator.
#include "graphed/gtree.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmcontainer.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "storage/cmobjectarchive.h"
#include "graphed/gtreeinformer.h"

#include <algorithm>

namespace vorn {

namespace {

// Keeps a tree of entries that carry an object or just a name, collects children on demand through
// an informer, and walks the result with a filtering iterator. An entry owns its children through
// a linked list; parent pointers are plain and lead up to the tree, which is how an entry finds
// its informer. Expanding marks an entry kCollected, collapsing discards its children, and storing
// leaves collected children out unless they count as data. Removing and moving go to the informer
// first where objects are involved, then to the entry lists, which reset cached row counts up to
// the root.
FUnknown* createTree() { return new GTree; }
FUnknown* createContainerTree() { return new GContainerTree; }
FUnknown* createTreeEntry() { return new GTreeEntry; }

// Children of an entry, in list order.
std::vector<GTreeEntry*> childrenOf(const GTreeEntry* entry)
{
    // A snapshot, so callers can unlink entries while they go through it. It holds no references:
    // whoever removes an entry and still needs it must add one.
    std::vector<GTreeEntry*> out;
    for (GTreeEntry* child = entry->getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
        out.push_back(child);
    return out;
}

// Up to 40 children are sorted by inserting one after the other, 41 or more by a stable sort of
// the whole snapshot.
constexpr int32_t kSmallSort = 40;

} // namespace

MetaClass GTree::metaClass("GTree", &createTree, nullptr, &CmObject::metaClass, 2);
MetaClass GContainerTree::metaClass("GContainerTree", &createContainerTree, nullptr, &GTree::metaClass);
MetaClass GTreeEntry::metaClass("GTreeEntry", &createTreeEntry, nullptr, &CmIDLink::metaClass, 3);

// ---------------------------------------------------------------------------------------------

GTreeEntry::GTreeEntry() = default;

// Records the parent but does not link the entry: the caller puts it into a list or makes it the
// root. The tree's flags are copied now, so changing them later does not reach entries that exist.
GTreeEntry::GTreeEntry(GTree* tree, const ConstString& name, CmObject* object, CmObject* parent)
    : object_(object), parent_(parent), name_(name)
{
    if (tree) {
        if (tree->hasFlag(GTree::kSortsChildren))
            flags_ |= kSorted;
        if (tree->hasFlag(GTree::kEntriesAreDependents))
            flags_ |= kDependent;
        if (tree->hasFlag(GTree::kChildrenAreData))
            flags_ |= kStoredChildren;
    }
    if (object_) {
        // kReferencesObjects wins where both flags are set. With neither, the entry just points to
        // the object and must not release it.
        if (tree && tree->hasFlag(GTree::kReferencesObjects)) {
            object_->addRef();
            flags_ |= kOwnsObject;
        } else if (tree && tree->hasFlag(GTree::kTakesOverObjects)) {
            flags_ |= kOwnsObject;
        }
        if (flags_ & kDependent)
            FObject::addDependent(object_, this);
    }
}

GTreeEntry::~GTreeEntry()
{
    releaseChildren();
    letGoOfObject();
}

void GTreeEntry::letGoOfObject()
{
    if (!object_)
        return;
    // The dependency goes before the reference, because the release may free the object.
    if (flags_ & kDependent)
        FObject::removeDependent(object_, this);
    if (flags_ & kOwnsObject)
        object_->release();
    object_ = nullptr;
}

bool GTreeEntry::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    // Anything but an entry is compared with the object held, so an entry can be matched directly
    // against an object.
    if (!other->isTypeOf("GTreeEntry", true))
        return object_ ? object_->isEqual(other) : false;
    auto* entry = static_cast<const GTreeEntry*>(other);
    // Two entries without objects are equal only if they are the same entry, whatever their names.
    if (!object_ || !entry->object_)
        return false;
    // Counted only if this entry has children, so one not yet collected still equals a collected
    // entry of an equal object.
    if (hasSubEntries() && countSubEntries() != entry->countSubEntries())
        return false;
    return object_->isEqual(entry->object_);
}

void GTreeEntry::onChanged(CmObject* changedObject, int32_t message)
{
    if (!object_ || changedObject != object_)
        return;
    GTree* tree = getTree();
    GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
    // Without an informer, or in a tree whose entries are not dependents, a plain change does
    // nothing and a destroyed object is merely let go.
    const bool follows = informer && tree->hasFlag(GTree::kEntriesAreDependents);
    if (message != kMsgDestroyed) {
        if (follows)
            informer->updateEntry(this, true, true);
        return;
    }
    // An entry out of every tree (an undo history keeps it) lets go too: nothing may reach the
    // object after its end. Removing itself may free the entry: it stays alive to the end of the
    // call.
    IPtr<GTreeEntry> keep(this);
    letGoOfObject();
    // The root has no parent entry: it lets go of its object and stays in the tree.
    GTreeEntry* parent = getParentEntry();
    if (!follows || !parent)
        return;
    IPtr<GTreeEntry> keepParent(parent);
    // The viewers let go of the entry, and only of it, while they can still find it below the
    // parent; a collected parent's update announces its own re-collection.
    informer->announceLeaving(this);
    parent->removeSubEntry(this);
    informer->updateEntry(parent, true, true);
}

// The root's parent is the tree itself, which is no entry, so the root answers null and walks
// upwards end there.
GTreeEntry* GTreeEntry::getParentEntry() const
{
    return parent_ && parent_->isTypeOf("GTreeEntry", true) ? static_cast<GTreeEntry*>(parent_) : nullptr;
}

GTree* GTreeEntry::getTree() const
{
    // Climbs through the entries until it meets the tree. An entry taken out of its tree has a
    // null parent somewhere above and gets null.
    for (CmObject* up = parent_; up;) {
        if (up->isTypeOf("GTree", true))
            return static_cast<GTree*>(up);
        if (!up->isTypeOf("GTreeEntry", true))
            return nullptr;
        up = static_cast<GTreeEntry*>(up)->parent_;
    }
    return nullptr;
}

bool GTreeEntry::setName(const ConstString& name)
{
    // The name counts only for an entry without an object; otherwise GTree::getTitle asks the
    // informer for the title.
    if (object_)
        return false;
    name_ = name;
    return true;
}

// Walks the list on each call. Two children, one of them with three of its own, make 2, or 5 when
// counted recursively.
int32_t GTreeEntry::countSubEntries(bool recursive) const
{
    int32_t n = 0;
    for (GTreeEntry* child = getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
        n += 1 + (recursive ? child->countSubEntries(true) : 0);
    return n;
}

GTreeEntry* GTreeEntry::getSubEntry(int32_t index) const
{
    return subEntries_ ? static_cast<GTreeEntry*>(subEntries_->at(index)) : nullptr;
}

GTreeEntry* GTreeEntry::getFirstSubEntry() const
{
    return subEntries_ ? static_cast<GTreeEntry*>(subEntries_->getHead()) : nullptr;
}

GTreeEntry* GTreeEntry::getLastSubEntry() const
{
    return subEntries_ ? static_cast<GTreeEntry*>(subEntries_->getTail()) : nullptr;
}

// The root has depth 0, its children 1.
int32_t GTreeEntry::getDepth() const
{
    int32_t depth = 0;
    for (GTreeEntry* up = getParentEntry(); up; up = up->getParentEntry())
        ++depth;
    return depth;
}

// Looks at direct children and compares pointers, unlike containsObject, which asks isEqual and
// can go deeper.
GTreeEntry* GTreeEntry::findSubEntryOf(const CmObject* object) const
{
    for (GTreeEntry* child = getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
        if (child->object_ == object)
            return child;
    return nullptr;
}

int32_t GTreeEntry::countObjectEntries(bool recursive) const
{
    int32_t n = 0;
    for (GTreeEntry* child = getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext())) {
        if (child->getObject())
            ++n;
        // Descends through an entry without an object as well, so objects below plain folders are
        // counted.
        if (recursive && child->hasSubEntries())
            n += child->countObjectEntries(true);
    }
    return n;
}

int32_t GTreeEntry::countFolderEntries(bool recursive) const
{
    int32_t n = 0;
    for (GTreeEntry* child = getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext())) {
        // Goes by the flag and not by children present: a folder not yet collected, or an empty
        // one, counts.
        if (child->hasFlag(kMayHaveChildren))
            ++n;
        if (recursive && child->hasSubEntries())
            n += child->countFolderEntries(true);
    }
    return n;
}

bool GTreeEntry::containsObject(const CmObject* object, bool recursive) const
{
    if (!object)
        return false;
    for (GTreeEntry* child = getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
        if ((child->getObject() && child->getObject()->isEqual(object)) ||
            (recursive && child->containsObject(object, true)))
            return true;
    return false;
}

// The entry itself is not among its own descendants, so code that moves entries tests for that
// case separately.
bool GTreeEntry::containsEntry(const GTreeEntry* entry, bool recursive) const
{
    for (GTreeEntry* child = getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
        if (child == entry || (recursive && child->containsEntry(entry, true)))
            return true;
    return false;
}

// Minus 1 marks the count as unknown. The ancestors are marked too, because a change below alters
// the rows they show.
void GTreeEntry::invalidateRowCount()
{
    for (GTreeEntry* e = this; e; e = e->getParentEntry())
        e->visibleRowCount_ = -1;
}

namespace {
constexpr const char* kObjectKey = "DataObject";
constexpr const char* kFlagsKey = "Flags";
constexpr const char* kNameKey = "Name";
constexpr const char* kChildrenKey = "SubEntries";
constexpr const char* kIdKey = "ID";
constexpr const char* kRootKey = "Root";

// Run after reading a tree, so that lastID_ covers the IDs that came with it and newly added
// entries do not repeat one.
int32_t largestID(const GTreeEntry* entry)
{
    int32_t largest = entry->getID();
    for (int32_t i = 0; i < entry->countSubEntries(); ++i)
        largest = std::max(largest, largestID(entry->getSubEntry(i)));
    return largest;
}
} // namespace

bool GTreeEntry::store(FAttributes& attributes) const
{
    if (object_)
        attributes.setObject(ConstString(kObjectKey), object_, false);
    attributes.setInt(ConstString(kFlagsKey), flags_);
    if (!name_.isEmpty())
        attributes.setString(ConstString(kNameKey), name_, true);
    // Collected children can be asked of the informer again and are left out, unless they are
    // themselves data.
    if (subEntries_ && (!hasFlag(kCollected) || hasFlag(kStoredChildren)))
        for (int32_t i = 0; i < subEntries_->count(); ++i)
            attributes.addObject(ConstString(kChildrenKey), subEntries_->at(i), false);
    attributes.setInt(ConstString(kIdKey), id_);
    return true;
}

void GTreeEntry::takeObject(CmObject* object, uint16_t flags)
{
    letGoOfObject();
    // A read object has no other holder the entry could rely on.
    object_ = object;
    // The stored flag is not taken over as it stands: kOwnsObject is set with an object and
    // cleared without one, in keeping with the reference this entry now holds.
    flags_ = uint16_t(object_ ? (flags | kOwnsObject) : (flags & ~kOwnsObject));
    if (object_ && (flags_ & kDependent))
        FObject::addDependent(object_, this);
}

// Takes over the caller's reference in either case: a child already linked or parented elsewhere
// is released and refused, since one entry cannot be in two lists.
bool GTreeEntry::adoptChild(CmObject* child)
{
    auto* entry = static_cast<GTreeEntry*>(child);
    if (entry->getNext() || entry->getPrevious() || entry->getParent()) {
        child->release();
        return false;
    }
    entry->setParent(this);
    ensureList()->add(entry);
    return true;
}

void GTreeEntry::settleReadFlags()
{
    // Children left out at storing would make the entry look collected and empty, and expand would
    // return without asking the informer. Clearing the flags lets it collect anew.
    if (!hasFlag(kStoredChildren) && hasFlag(kCollected) && !hasSubEntries())
        flags_ &= uint16_t(~(kCollected | kOpen));
    flags_ &= uint16_t(~kOpenedAsFolder);
}

bool GTreeEntry::restore(const FAttributes& attributes)
{
    auto& source = const_cast<FAttributes&>(attributes);
    // The children are read before the old ones go: a set this entry stored refers to them.
    std::vector<CmObject*> children;
    const int32_t count = source.getListCount(ConstString(kChildrenKey));
    for (int32_t i = 0; i < count; ++i)
        if (CmObject* child = source.getNextObject(ConstString(kChildrenKey), "GTreeEntry"))
            children.push_back(child);
    // Rewinds the list, so that the same attributes can be restored from again.
    source.resetList(ConstString(kChildrenKey));
    releaseChildren();
    // These flags hold if none were stored.
    int32_t flags = kNewEntryFlags;
    attributes.getInt32(ConstString(kFlagsKey), flags);
    takeObject(attributes.getObject(ConstString(kObjectKey)), uint16_t(flags));
    String name;
    name_ = attributes.getString(ConstString(kNameKey), name) ? FString(name) : FString();
    for (CmObject* child : children)
        adoptChild(child);
    // Has to follow the children, since it tests whether there are any.
    settleReadFlags();
    id_ = 0;
    attributes.getInt32(ConstString(kIdKey), id_);
    return true;
}

// The order of the record is object, flags in 16 bits, number of children, children, name, ID.
// readBinary depends on it, so a change here needs one there.
bool GTreeEntry::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // The same rule as in store; children left out are written as a count of 0.
    const bool storesChildren = subEntries_ && (!hasFlag(kCollected) || hasFlag(kStoredChildren));
    const int32_t count = storesChildren ? subEntries_->count() : 0;
    if (!archive.writeObject(object_) || !streamer.writeInt16(int16_t(flags_)) || !streamer.writeInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!archive.writeObject(subEntries_->at(i)))
            return false;
    return writeArchivedString(streamer, name_) && streamer.writeInt32(id_);
}

bool GTreeEntry::readBinary(CmStreamContext& archive)
{
    const int16_t version = CmObjectArchive::storedVersion(archive, metaClass);
    FStreamer& streamer = archive.getStreamer();
    if (version < 1)
        return false;
    releaseChildren();
    // A record whose size is lost leaves no place to read on from: it ends the entry. A record
    // that was read has had its own size, which brings the archive back behind it.
    const auto lostPlace = [&archive](const CmObject* read) {
        return !read && CmObjectArchive::lostPlace(archive.getResult());
    };
    // The children read so far, unnamed, and the error stays.
    const auto endWithoutNameAndID = [this] {
        settleReadFlags();
        name_ = FString();
        id_ = 0;
        return true;
    };
    CmObject* object = archive.readHeldObject(nullptr);
    if (archive.getResult() == CmStreamContext::kStreamFailed || lostPlace(object)) {
        // Without the flags behind the object there is no entry to speak of.
        if (object)
            object->release();
        return false;
    }
    // The object came through or its record could be skipped, so an error inside it does not end
    // this entry.
    archive.clearResult();
    int16_t flags = 0;
    const bool header = streamer.readInt16(flags);
    // Done before the header is checked: from here on the entry owns the object, and a failed read
    // needs no release of its own.
    takeObject(object, uint16_t(flags));
    if (!header)
        return false;
    int32_t count = 0;
    // This form has a list in place of a count; count stays 0 and the loop below is skipped.
    if (version == 1) {
        if (!readChildList(archive))
            return false;
        if (CmObjectArchive::lostPlace(archive.getResult()))
            return endWithoutNameAndID();
    } else if (!streamer.readInt32(count) || !archive.countFits(count, 4)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        CmObject* child = archive.readHeldObject("GTreeEntry");
        if (archive.getResult() == CmStreamContext::kStreamFailed) {
            if (child)
                child->release();
            return false;
        }
        if (lostPlace(child))
            return endWithoutNameAndID();
        // A child that could not be made but whose record was passed is left out, and reading goes
        // on with the next one.
        archive.clearResult();
        if (child)
            adoptChild(child);
    }
    String name;
    if (!readArchivedString(streamer, name))
        return false;
    name_ = FString(name);
    settleReadFlags();
    id_ = 0;
    // Records before version 3 carry no ID; it stays 0.
    return version < 3 || streamer.readInt32(id_);
}

bool GTreeEntry::readChildList(CmStreamContext& archive)
{
    // The oldest form holds the children as one archived list; its items become the entry's.
    IPtr<CmObject> object = IPtr<CmObject>::adopt(archive.readHeldObject("CmIDLinkedList"));
    if (archive.getResult() == CmStreamContext::kStreamFailed)
        return false;
    if (!object) {
        // A list record whose size is lost keeps its error: the caller reads no further.
        if (!CmObjectArchive::lostPlace(archive.getResult()))
            archive.clearResult();
        return true;
    }
    archive.clearResult();
    auto* list = static_cast<CmIDLinkedList*>(object.get());
    // Each item leaves the list with the reference the list held for it.
    const bool owned = list->getOwnership() != CmContainer::kHoldsPlain;
    while (CmIDLink* item = list->removeFirst()) {
        if (!owned)
            item->addRef();
        // Items of another type are dropped; taking them from the head keeps the rest in their
        // stored order.
        if (item->isTypeOf("GTreeEntry", true))
            adoptChild(item);
        else
            item->release();
    }
    return true;
}

// The list takes over the reference of what is put in. Code that links an existing entry therefore
// adds a reference first and gives it back if the list refuses.
CmIDLinkedList* GTreeEntry::ensureList()
{
    if (!subEntries_) {
        subEntries_ = new CmIDLinkedList;
        subEntries_->setOwnership(CmContainer::kTakesOver);
    }
    return subEntries_;
}

void GTreeEntry::releaseChildren()
{
    // Also reached with no list at all, as from the destructor of a leaf.
    if (!subEntries_)
        return;
    // A child that someone else holds outlives the list: it must not name this entry as its
    // parent once this entry may be gone.
    for (GTreeEntry* child : childrenOf(this))
        if (child->parent_ == this)
            child->parent_ = nullptr;
    subEntries_->release();
    subEntries_ = nullptr;
}

GTreeEntry* GTreeEntry::addSubEntry(GTree* tree, const ConstString& name, CmObject* object, int32_t index)
{
    CmIDLinkedList* list = ensureList();
    // An index equal to the count is still allowed and means the end: with 3 children, 3 is
    // accepted and 4 refused. A list made just for this call is dropped again, so the entry does
    // not seem to have children.
    if (index > list->count()) {
        if (list->count() == 0)
            releaseChildren();
        return nullptr;
    }
    // The parent is known before the entry is linked, so comparisons can already find its sort
    // key.
    auto* entry = new GTreeEntry(tree, name, object, this);
    entry->id_ = tree ? tree->nextID() : 0;
    GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
    // An object the informer knows to be childless loses the flag, and expand will not try it.
    if (informer && object && !informer->hasChildren(object, this))
        entry->setFlag(kMayHaveChildren, false);
    bool inserted;
    // A negative index leaves the place to the entry: sorted in if it sorts, else at the end. An
    // explicit index is obeyed even in a sorted entry.
    if (index < 0) {
        if (flags_ & kSorted) {
            // Sorting passes down, so that the new entry's own children will be sorted as well.
            entry->flags_ |= kSorted;
            inserted = insertSorted(tree, entry);
        } else {
            inserted = list->append(entry);
        }
    } else {
        inserted = list->insertAt(index, entry);
    }
    if (!inserted) {
        entry->release();
        return nullptr;
    }
    if (tree)
        tree->setFlag(GTree::kModified, true);
    invalidateRowCount();
    return entry;
}

bool GTreeEntry::insertSubEntry(GTree* tree, GTreeEntry* entry, int32_t index)
{
    // The only child of another entry has no neighbours that would show it is linked.
    GTreeEntry* holder = entry ? entry->getParentEntry() : nullptr;
    if (!entry || entry->getNext() || entry->getPrevious() || (holder && holder->getFirstSubEntry() == entry))
        return false;
    CmIDLinkedList* list = ensureList();
    if (index > list->count())
        return false;
    // For the list to take over; the caller keeps its own. The modified flag of the tree is left
    // to the caller too.
    entry->addRef();
    bool inserted;
    if (index < 0)
        inserted = (flags_ & kSorted) ? insertSorted(tree, entry) : list->append(entry);
    else
        inserted = list->insertAt(index, entry);
    if (!inserted) {
        entry->release();
        return false;
    }
    // Set after linking succeeded, so a refused entry keeps the parent it had.
    entry->parent_ = this;
    invalidateRowCount();
    return true;
}

bool GTreeEntry::insertSorted(GTree* tree, GTreeEntry* entry)
{
    CmIDLinkedList* list = ensureList();
    bool informed = tree && tree->getInformer();
    GTreeEntry* last = getLastSubEntry();
    // Without an informer, an object entry that has no name offers nothing to compare, and the
    // first child needs no comparison: both are appended.
    if ((!informed && entry->object_ && entry->name_.isEmpty()) || !last)
        return list->append(entry);
    // Children that arrive in order cost one comparison each.
    if (tree->compareEntries(last, entry) <= 0)
        return list->append(entry);
    // In front only of a first child it sorts before: behind its equals, as everywhere else, so
    // that entries of one title keep their order as a sort of a large folder keeps it. The child
    // is compared first, as in the other comparisons here: the order is that of the parent of the
    // first one compared, and an entry moved in still has none.
    GTreeEntry* first = getFirstSubEntry();
    if (tree->compareEntries(first, entry) > 0)
        return list->prepend(entry);
    // Searches from the end for the last child not greater than the entry. Inserting a second B
    // into A, B, D passes D, stops at B and goes in behind it.
    for (GTreeEntry* e = last; e; e = static_cast<GTreeEntry*>(e->getPrevious()))
        if (tree->compareEntries(e, entry) <= 0)
            return list->insertAfter(e, entry);
    // The first child was found not to be greater, so the loop normally ends there at the latest;
    // this covers comparisons that contradict each other.
    return list->prepend(entry);
}

bool GTreeEntry::removeSubEntry(GTreeEntry* child)
{
    GTree* tree = getTree();
    bool dependents = tree && tree->hasFlag(GTree::kEntriesAreDependents);
    // A child with no previous one counts as linked only if it heads this list. Where entries
    // follow their objects, a notification may have removed the child already, so its absence is
    // reported as success.
    if (!subEntries_ || !child || child->parent_ != this || !(child->getPrevious() || getFirstSubEntry() == child))
        return dependents;
    // The child may outlive this entry (an undo history holds it): it is no longer its parent.
    child->parent_ = nullptr;
    // The list gives up its reference here, which may free the child unless the caller holds one.
    subEntries_->remove(static_cast<CmIDLink*>(child));
    // An emptied list is dropped, so that having a list and having children mean the same.
    if (subEntries_->count() == 0)
        releaseChildren();
    invalidateRowCount();
    return true;
}

void GTreeEntry::collapse()
{
    // Cleared so that expand asks the informer again. The children go whether collected or added
    // by hand, and nothing can bring the latter back; collapseAll tests the flag for this reason.
    setFlag(kCollected, false);
    invalidateRowCount();
    releaseChildren();
}

void GTreeEntry::sortSubEntries(GTree* tree)
{
    if (!(flags_ & kSorted) || countSubEntries() < 2 || !tree)
        return;
    std::vector<GTreeEntry*> children = childrenOf(this);
    // The added reference outlasts the removal and passes to the list when the child is put back.
    // parent_ stays set meanwhile, so compareEntries still finds the sort key.
    for (GTreeEntry* child : children) {
        child->addRef();
        subEntries_->remove(static_cast<CmIDLink*>(child));
    }
    // Both ways leave entries that compare equal in their present order, so the size of a folder
    // does not show in the result.
    if (int32_t(children.size()) > kSmallSort)
        std::stable_sort(children.begin(), children.end(),
                         [tree](GTreeEntry* a, GTreeEntry* b) { return tree->compareEntries(a, b) < 0; });
    for (GTreeEntry* child : children) {
        bool inserted = int32_t(children.size()) > kSmallSort ? subEntries_->append(child) : insertSorted(tree, child);
        if (!inserted)
            child->release();
    }
    invalidateRowCount();
}

void GTreeEntry::resortSubEntry(GTree* tree, GTreeEntry* child)
{
    if (!(flags_ & kSorted) || !child || child->parent_ != this || !subEntries_)
        return;
    // Moves a single child to its place among siblings taken to be in order already, for instance
    // after its title changed. The reference carries it from removal to insertion.
    child->addRef();
    subEntries_->remove(static_cast<CmIDLink*>(child));
    if (!insertSorted(tree, child))
        child->release();
    invalidateRowCount();
}

void GTreeEntry::reverseOrder()
{
    if (!(flags_ & kSorted) || !subEntries_)
        return;
    // compareEntries reads the sign of the key, so later insertions follow the new direction. The
    // children are turned round without comparing; equals swap places too, which a sort would not
    // do.
    sortKey_ = int16_t(-sortKey_);
    std::vector<GTreeEntry*> children = childrenOf(this);
    for (GTreeEntry* child : children) {
        child->addRef();
        subEntries_->remove(static_cast<CmIDLink*>(child));
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        subEntries_->append(*it);
    invalidateRowCount();
}

// ---------------------------------------------------------------------------------------------

GTree::GTree(const ConstString& title, CmObject* rootObject, uint32_t flags) : flags_(flags)
{
    // The tree is passed as the root's parent: getTree ends its climb there.
    root_ = new GTreeEntry(this, title, rootObject, this);
}

GTree::~GTree()
{
    releaseRoot();
}

void GTree::releaseRoot()
{
    if (!root_)
        return;
    // A command may hold the old root or an entry below it: neither is in this tree any more.
    root_->setParent(nullptr);
    root_->release();
    root_ = nullptr;
}

bool GTree::store(FAttributes& attributes) const
{
    // A collected root is left out like other collected children, unless the tree's children are
    // data.
    if (root_ && (!root_->hasFlag(GTreeEntry::kCollected) || hasFlag(kChildrenAreData)))
        attributes.setObject(ConstString(kRootKey), root_, false);
    // Storing counts as saving: the flag is cleared before the flags are written, so a tree read
    // back starts unmodified.
    flags_ &= ~uint32_t(kModified);
    attributes.setInt(ConstString(kFlagsKey), int64_t(flags_));
    return true;
}

bool GTree::restore(const FAttributes& attributes)
{
    CmObject* object = attributes.getObject(ConstString(kRootKey), "GTreeEntry");
    if (!object)
        return false;
    auto* root = static_cast<GTreeEntry*>(object);
    // A root that already belongs to a tree or entry is refused, and its reference given back,
    // before the old root is touched.
    if (root->getParent() || root == root_) {
        root->release();
        return false;
    }
    releaseRoot();
    root_ = root;
    root_->setParent(this);
    // The present flags stay if none were stored.
    int64_t flags = flags_;
    attributes.getInt64(ConstString(kFlagsKey), flags);
    flags_ = uint32_t(flags) & ~uint32_t(kModified);
    lastID_ = largestID(root_);
    return true;
}

bool GTree::writeBinary(CmStreamContext& archive) const
{
    // A tree whose children are data keeps them, collected or not, as its stored attributes do.
    const bool storesRoot = root_ && (!root_->hasFlag(GTreeEntry::kCollected) || hasFlag(kChildrenAreData));
    if (!archive.writeObject(storesRoot ? root_ : nullptr) ||
        !archive.getStreamer().writeInt32(int32_t(flags_ & ~uint32_t(kModified))))
        return false;
    // Cleared only once both writes succeeded; a failed one leaves the tree modified.
    flags_ &= ~uint32_t(kModified);
    return true;
}

bool GTree::readBinary(CmStreamContext& archive)
{
    CmObject* object = archive.readHeldObject("GTreeEntry");
    if (archive.getResult() == CmStreamContext::kStreamFailed) {
        if (object)
            object->release();
        return false;
    }
    auto* root = static_cast<GTreeEntry*>(object);
    if (root && (root->getParent() || root == root_)) {
        root->release();
        return false;
    }
    int32_t flags = int32_t(flags_);
    // The flags are read before the root is exchanged, so a failure here leaves the tree with its
    // old root and flags. The oldest records hold no flags, and the present ones stay.
    if (CmObjectArchive::storedVersion(archive, metaClass) > 0 && !archive.getStreamer().readInt32(flags)) {
        if (root)
            root->release();
        return false;
    }
    // No root in the record is no error, as writeBinary leaves out a collected one; the tree then
    // keeps the root it has.
    if (root) {
        releaseRoot();
        root_ = root;
        root_->setParent(this);
    }
    flags_ = uint32_t(flags) & ~uint32_t(kModified);
    lastID_ = largestID(root_);
    return true;
}

void GTree::setRoot(CmObject* object)
{
    releaseRoot();
    // Numbering starts over with the new root, since no entry of the old one remains in the tree.
    lastID_ = 0;
    root_ = new GTreeEntry(this, ConstString(), object, this);
    setFlag(kModified, true);
}

bool GTree::takeOverRoot(GTree* other)
{
    if (!other || other == this || !other->root_)
        return false;
    releaseRoot();
    root_ = other->root_;
    lastID_ = other->lastID_;
    // The flags come along because the entries were built under them, ownership of their objects
    // included.
    flags_ = other->flags_;
    root_->setParent(this);
    // Must be null before setRoot, which would otherwise release the root that has just moved. The
    // other tree goes on with an empty root of its own.
    other->root_ = nullptr;
    other->setRoot(nullptr);
    setOpen(root_, true);
    deferUpdate(kMsgChanged);
    return true;
}

FString GTree::getTitle(const GTreeEntry* entry) const
{
    if (!entry)
        return FString();
    if (!entry->getObject())
        return entry->getName();
    // An object without an informer to name it has an empty title, and getPath then fails.
    return informer_ ? informer_->getTitle(entry->getObject()) : FString();
}

bool GTree::getPath(const GTreeEntry* entry, String& path, char16_t separator, const GTreeEntry* stopAt) const
{
    std::vector<const GTreeEntry*> chain;
    // Climbs from the entry, then joins in reverse. For B in A in Root with a slash this gives
    // "Root/A/B", and "A/B" with Root as stopAt, which is itself left out.
    for (const GTreeEntry* e = entry; e && e != stopAt; e = e->getParentEntry())
        chain.push_back(e);
    String result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        FString title = getTitle(*it);
        if (title.isEmpty())
            return false;
        if (it != chain.rbegin())
            result.appendChar16(separator);
        result.append(title);
    }
    // Assigned at the very end, so on failure the caller's string is as it was.
    path = result;
    return true;
}

GTreeEntry* GTree::findByPath(const ConstString& path, char16_t separator, GTreeEntry* start, bool noExpand)
{
    String rest(path);
    if (rest.isEmpty())
        return nullptr;
    GTreeEntry* at = start;
    for (;;) {
        int32_t cut = rest.findNextChar16(0, separator);
        // For "Root/A" the cut is 4: the component is "Root" and the rest "A". Without a separator
        // the whole rest is the last component.
        String component(rest, cut < 0 ? -1 : cut);
        GTreeEntry* found = nullptr;
        // Without a start the first component must be the root's own title; with one, the path
        // begins among the start's children.
        if (!at) {
            if (getTitle(root_).compare(component) == 0)
                found = root_;
        } else {
            // Collects levels on the way, so looking up a path can fill the tree; with noExpand
            // just the entries already present are found.
            if (!noExpand)
                expand(at);
            for (GTreeEntry* child = at->getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
                if (getTitle(child).compare(component) == 0) {
                    found = child;
                    break;
                }
        }
        // A miss on any level ends the search with null, the last component with its entry.
        if (!found || cut < 0)
            return found;
        rest = String(rest.text16() + cut + 1);
        at = found;
    }
}

GTreeEntry* GTree::addEntry(GTreeEntry* parent, CmObject* object, const ConstString& name, int32_t index)
{
    return parent ? parent->addSubEntry(this, name, object, index) : nullptr;
}

GTreeEntry* GTree::addFolder(GTreeEntry* parent, const ConstString& name, int32_t index)
{
    // A folder is an entry without an object, which is why its name is its title.
    return addEntry(parent, nullptr, name, index);
}

bool GTree::insertEntry(GTreeEntry* parent, GTreeEntry* entry, int32_t index)
{
    if (!parent || !entry)
        return false;
    // The same rule as for a new entry: an object the informer calls childless is not offered for
    // expanding.
    if (informer_ && entry->getObject() && !informer_->hasChildren(entry->getObject(), parent))
        entry->setFlag(GTreeEntry::kMayHaveChildren, false);
    return parent->insertSubEntry(this, entry, index);
}

bool GTree::removeEntry(GTreeEntry* entry)
{
    GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
    if (!parent || entry == root_)
        return false;
    // The informer's notifications may collect the parent anew, which releases the entry.
    IPtr<GTreeEntry> keep(entry);
    IPtr<GTreeEntry> keepParent(parent);
    // With objects on both sides the data lives behind the informer, which must agree first; its
    // refusal leaves the entries untouched. Otherwise the tree itself is what changed.
    if (informer_ && entry->getObject() && parent->getObject()) {
        if (!informer_->removeObjects({entry->getObject()}, parent->getObject()))
            return false;
    } else {
        setFlag(kModified, true);
    }
    // May find the entry gone already through a notification; in a tree of dependents that still
    // returns true.
    return parent->removeSubEntry(entry);
}

bool GTree::removeObject(const CmObject* object)
{
    // Found by pointer, while removeEqualObject takes the first entry whose object is equal. A
    // search without result passes null on, and removeEntry answers false.
    return removeEntry(findEntryOf(object));
}

bool GTree::removeEqualObject(const CmObject* object)
{
    return removeEntry(findEqualEntry(object));
}

bool GTree::removeEntries(const std::vector<GTreeEntry*>& entries)
{
    if (entries.empty())
        return false;
    GTreeEntry* parent = entries.front()->getParentEntry();
    if (!parent)
        return false;
    std::vector<CmObject*> objects;
    for (GTreeEntry* entry : entries) {
        // The whole set is checked before anything changes: one entry under another parent, or the
        // root, refuses the call.
        if (entry == root_ || entry->getParentEntry() != parent)
            return false;
        if (entry->getObject())
            objects.push_back(entry->getObject());
    }
    // The informer's notifications may collect the parent anew, which releases the entries.
    std::vector<IPtr<GTreeEntry>> keep(entries.begin(), entries.end());
    IPtr<GTreeEntry> keepParent(parent);
    if (informer_ && parent->getObject()) {
        // The objects go to the informer in one call, so it accepts or refuses them together.
        // Entries without an object are left out and need no consent.
        if (!objects.empty() && !informer_->removeObjects(objects, parent->getObject()))
            return false;
    } else {
        setFlag(kModified, true);
    }
    for (GTreeEntry* entry : entries)
        parent->removeSubEntry(entry);
    return true;
}

bool GTree::addEntries(GTreeEntry* parent, const std::vector<CmObject*>& objects)
{
    // Asks about the objects as one set before any entry is added; a parent without an object is
    // refused.
    if (!parent || !parent->getObject() || !informer_ || objects.empty() || !informer_->canAddObjects(objects))
        return false;
    for (CmObject* object : objects)
        addEntry(parent, object);
    return true;
}

bool GTree::moveEntry(GTreeEntry* entry, GTreeEntry* newParent, GTreeEntry** movedTo)
{
    GTreeEntry* oldParent = entry ? entry->getParentEntry() : nullptr;
    // An entry moved below itself would cut its branch off the tree and close it into a loop.
    if (!oldParent || !newParent || entry == newParent || entry->containsEntry(newParent, true))
        return false;
    // The informer's notifications may collect either parent anew, which releases the entry.
    IPtr<GTreeEntry> keep(entry);
    IPtr<GTreeEntry> keepOld(oldParent);
    IPtr<GTreeEntry> keepNew(newParent);
    if (informer_ && entry->getObject() && oldParent->getObject() && newParent->getObject()) {
        // Collected before the move: once the moved entry stood there alone, expand would see
        // children present and never fetch the others.
        if (newParent->hasFlag(GTreeEntry::kMayHaveChildren) && !newParent->hasSubEntries())
            expand(newParent);
        if (!informer_->moveObjects({entry->getObject()}, oldParent->getObject(), newParent->getObject()))
            return false;
        // A new parent collected anew shows the object already: the entry is not added twice.
        GTreeEntry* shown = newParent->findSubEntryOf(entry->getObject());
        if (shown && shown != entry) {
            oldParent->removeSubEntry(entry);
            setFlag(kModified, true);
            if (movedTo)
                *movedTo = shown;
            return true;
        }
    }
    // Remembered so that a refused insertion can put the entry back. The place is held to the
    // present count, as the parent may have become shorter meanwhile.
    int32_t oldIndex = 0;
    for (GTreeEntry* e = oldParent->getFirstSubEntry(); e && e != entry; e = static_cast<GTreeEntry*>(e->getNext()))
        ++oldIndex;
    oldParent->removeSubEntry(entry);
    // Minus 1 sorts the entry in, or puts it last under a parent that does not sort.
    if (!newParent->insertSubEntry(this, entry, -1)) {
        oldParent->insertSubEntry(this, entry, std::min(oldIndex, oldParent->countSubEntries()));
        return false;
    }
    setFlag(kModified, true);
    if (movedTo)
        *movedTo = entry;
    return true;
}

bool GTree::moveEntries(const std::vector<GTreeEntry*>& entries, GTreeEntry* newParent)
{
    if (entries.empty() || !newParent)
        return false;
    GTreeEntry* oldParent = entries[0]->getParentEntry();
    for (GTreeEntry* e : entries)
        if (!e || e->getParentEntry() != oldParent || e == newParent || e->containsEntry(newParent, true))
            return false;
    if (!oldParent)
        return false;
    if (informer_ && oldParent->getObject() && newParent->getObject()) {
        if (newParent->hasFlag(GTreeEntry::kMayHaveChildren) && !newParent->hasSubEntries())
            expand(newParent);
        std::vector<CmObject*> objects;
        for (GTreeEntry* e : entries)
            if (e->getObject())
                objects.push_back(e->getObject());
        if (!informer_->moveObjects(objects, oldParent->getObject(), newParent->getObject()))
            return false;
        // Here the entries follow their objects' notifications, so moving them by hand as well
        // would do the work twice.
        if (hasFlag(kEntriesAreDependents)) {
            setFlag(kModified, true);
            return true;
        }
        if (oldParent->hasFlag(GTreeEntry::kCollected) && newParent->hasFlag(GTreeEntry::kCollected)) {
            if (!newParent->containsEntry(oldParent, true))
                informer_->updateEntry(newParent, true, true);
            if (!oldParent->containsEntry(newParent, true))
                informer_->updateEntry(oldParent, true, true);
            return true;
        }
    }
    for (GTreeEntry* e : entries) {
        // Carries the entry over the gap between the two lists, where the old one has already
        // given up its reference.
        IPtr<GTreeEntry> keep(e);
        oldParent->removeSubEntry(e);
        if (!newParent->insertSubEntry(this, e, -1))
            oldParent->insertSubEntry(this, e, -1);
    }
    setFlag(kModified, true);
    return true;
}

bool GTree::canRemove(const GTreeEntry* entry) const
{
    if (!entry || entry == root_ || !entry->hasFlag(GTreeEntry::kEditable))
        return false;
    if (informer_ && entry->getObject() && !informer_->canRemove(entry->getObject()))
        return false;
    // One fixed entry anywhere below protects the whole branch. Children not yet collected are not
    // looked at.
    for (GTreeEntry* child = entry->getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
        if (!canRemove(child))
            return false;
    return true;
}

bool GTree::canCopy(const GTreeEntry* entry, const GTreeEntry* target) const
{
    if (!entry || !entry->getParentEntry() || !target || target == entry || !entry->hasFlag(GTreeEntry::kEditable) ||
        !target->hasFlag(GTreeEntry::kAcceptsChildren) || !informer_)
        return false;
    // The informer is asked about objects; an entry without one is passed itself, as source or as
    // target.
    CmObject* what = entry->getObject() ? entry->getObject() : const_cast<GTreeEntry*>(entry);
    CmObject* where = target->getObject() ? target->getObject() : const_cast<GTreeEntry*>(target);
    return informer_->canMove(what, where);
}

bool GTree::acceptsObject(const GTreeEntry* entry, CmObject* object) const
{
    if (!entry || !entry->hasFlag(GTreeEntry::kAcceptsChildren))
        return false;
    // Without an informer any object is accepted, whereas canCopy then refuses.
    if (!informer_)
        return true;
    CmObject* where = entry->getObject() ? entry->getObject() : const_cast<GTreeEntry*>(entry);
    return informer_->canMove(object, where);
}

bool GTree::canMove(const GTreeEntry* entry, const GTreeEntry* target) const
{
    // canCopy succeeds only with an informer, so the second test can use it. The present parent is
    // no target, since such a move would change nothing.
    if (!canCopy(entry, target) || informer_->refusesMoves())
        return false;
    return target != entry->getParentEntry() && !entry->containsEntry(target, true);
}

bool GTree::expand(GTreeEntry* entry)
{
    if (!informer_ || !entry || !entry->hasFlag(GTreeEntry::kMayHaveChildren) || !entry->getObject() ||
        entry->hasSubEntries())
        return false;
    // Collected but without children means known to be empty, which is a success and needs no
    // second question.
    if (entry->hasFlag(GTreeEntry::kCollected))
        return true;
    std::vector<CmObject*> children;
    int32_t options = 0;
    // The informer may answer for the entry itself; if it declines, it is asked for the children
    // of the object.
    if (!informer_->getChildEntries(entry, children, options) &&
        !informer_->getChildren(entry->getObject(), children, options))
        return false;
    entry->setFlag(GTreeEntry::kCollected, true);
    // An exclusive or: kInvertSort turns sorting off in a tree that sorts and on in one that does
    // not.
    bool sorted = hasFlag(kSortsChildren) != ((options & GTreeInformer::kInvertSort) != 0);
    if (children.empty()) {
        entry->setFlag(GTreeEntry::kSorted, sorted);
        return true;
    }
    // With kKeepOrder the flag is off while the children are added, so they are appended in the
    // informer's order. It is set afterwards, and later additions sort in.
    entry->setFlag(GTreeEntry::kSorted, sorted && !(options & GTreeInformer::kKeepOrder));
    for (CmObject* child : children)
        entry->addSubEntry(this, ConstString(), child, -1);
    entry->setFlag(GTreeEntry::kSorted, sorted);
    return true;
}

void GTree::expandAll()
{
    std::vector<GTreeEntry*> pending{root_};
    while (!pending.empty()) {
        GTreeEntry* entry = pending.back();
        pending.pop_back();
        expand(entry);
        std::vector<GTreeEntry*> children = childrenOf(entry);
        // Pushed in reverse, so that the first child is taken from the stack next and the tree is
        // collected from top to bottom.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void GTree::collapseAll()
{
    std::vector<GTreeEntry*> pending{root_};
    while (!pending.empty()) {
        GTreeEntry* entry = pending.back();
        pending.pop_back();
        // The topmost collected entry of a branch takes everything below it along, so the walk
        // does not go deeper. Entries built by hand are kept and searched.
        if (entry->hasFlag(GTreeEntry::kCollected)) {
            entry->setFlag(GTreeEntry::kOpen, false);
            entry->collapse();
            continue;
        }
        std::vector<GTreeEntry*> children = childrenOf(entry);
        pending.insert(pending.end(), children.begin(), children.end());
    }
}

void GTree::collapseRoot()
{
    root_->collapse();
    setFlag(kModified, true);
}

bool GTree::refreshEntry(GTreeEntry* entry)
{
    if (!entry)
        return false;
    // A leaf or a plain folder has nothing to collect anew, which counts as success.
    if (!entry->hasFlag(GTreeEntry::kMayHaveChildren) || !entry->getObject())
        return true;
    bool wasOpen = entry->hasFlag(GTreeEntry::kOpen);
    entry->collapse();
    if (!wasOpen)
        return expand(entry);
    // Closed while its children are missing, and opened again only if some came back; an entry
    // left without any stays closed.
    entry->setFlag(GTreeEntry::kOpen, false);
    bool expanded = expand(entry);
    if (entry->hasSubEntries()) {
        entry->setFlag(GTreeEntry::kOpen, true);
        entry->sortSubEntries(this);
    }
    return expanded;
}

bool GTree::hasChildren(GTreeEntry* entry, bool foldersOnly)
{
    if (!entry)
        return false;
    if (!entry->hasSubEntries()) {
        if (informer_ && entry->getObject()) {
            // Spares the collecting where the informer can count. A negative number means it
            // cannot tell, and the entry is expanded to find out.
            int32_t n = informer_->countChildren(entry->getObject(), foldersOnly);
            if (n >= 0)
                return n != 0;
        }
        if (!expand(entry) || !entry->hasSubEntries())
            return false;
    }
    if (!foldersOnly)
        return entry->countSubEntries() != 0;
    for (GTreeEntry* child = entry->getFirstSubEntry(); child; child = static_cast<GTreeEntry*>(child->getNext()))
        if (child->hasFlag(GTreeEntry::kMayHaveChildren))
            return true;
    return false;
}

bool GTree::setOpen(GTreeEntry* entry, bool open)
{
    if (!entry)
        return false;
    // Decided by the children present afterwards and not by expand's result, which is true for an
    // empty entry as well. An entry without children is not opened.
    if (open && !entry->hasSubEntries()) {
        expand(entry);
        if (!entry->hasSubEntries())
            return false;
    }
    if (entry->hasFlag(GTreeEntry::kOpen) != open) {
        entry->setFlag(GTreeEntry::kOpen, open);
        entry->invalidateRowCount();
    }
    return true;
}

void GTree::openAll(bool includeRoot)
{
    // The iterator steps on before it hands out an entry, so children collected by the opening are
    // not visited in this walk.
    GTreeIterator it(this, GTreeIterator::kRecursive);
    while (GTreeEntry* entry = it.next())
        if (entry != root_ || includeRoot)
            setOpen(entry, true);
}

bool GTree::markEntry(GTreeEntry* entry, bool on)
{
    if (!entry)
        return false;
    // Marking collects the children as well; unmarking leaves them in place.
    if (on)
        expand(entry);
    entry->setFlag(GTreeEntry::kOpenedAsFolder, on);
    return true;
}

GTreeEntry* GTree::findEntryOf(const CmObject* object) const
{
    if (!object)
        return nullptr;
    // Searches the entries present and collects nothing, so an object below an unexpanded entry is
    // not found.
    GTreeIterator it(this, GTreeIterator::kRecursive | GTreeIterator::kObjectsOnly);
    while (GTreeEntry* entry = it.next())
        if (entry->getObject() == object)
            return entry;
    return nullptr;
}

GTreeEntry* GTree::findEqualEntry(const CmObject* object) const
{
    if (!object)
        return nullptr;
    // kObjectsOnly also guarantees the loop an object to call isEqual on.
    GTreeIterator it(this, GTreeIterator::kRecursive | GTreeIterator::kObjectsOnly);
    while (GTreeEntry* entry = it.next())
        if (entry->getObject()->isEqual(object))
            return entry;
    return nullptr;
}

GTreeEntry* GTree::findEntryByID(int32_t id) const
{
    GTreeIterator it(this, GTreeIterator::kRecursive);
    while (GTreeEntry* entry = it.next())
        if (entry->getID() == id)
            return entry;
    return nullptr;
}

GTreeEntry* GTree::getParentOf(const CmObject* object) const
{
    GTreeEntry* entry = findEqualEntry(object);
    return entry ? entry->getParentEntry() : nullptr;
}

bool GTree::containsEqualObject(const CmObject* object) const
{
    return findEqualEntry(object) != nullptr;
}

bool GTree::collectEntries(CmObjectFilter& predicate, std::vector<GTreeEntry*>& result) const
{
    // Results are appended to what the caller has, so the return value compares sizes to tell
    // whether this call added any.
    const size_t before = result.size();
    GTreeIterator it(this, GTreeIterator::kRecursive);
    while (GTreeEntry* entry = it.next())
        if (predicate.test(entry))
            result.push_back(entry);
    return result.size() > before;
}

bool GTree::collectSelectedObjects(std::vector<CmObject*>& result) const
{
    return informer_ && informer_->collectSelection(result, 0, nullptr);
}

void GTree::sortAll()
{
    // Sorting reorders the lists the walk runs through: the entries are taken first.
    std::vector<GTreeEntry*> entries;
    GTreeIterator it(this, GTreeIterator::kRecursive);
    while (GTreeEntry* entry = it.next())
        entries.push_back(entry);
    // The root's direction is given to every entry, replacing those set one by one through
    // reverseOrder.
    const int16_t key = root_->getSortKey();
    for (GTreeEntry* entry : entries) {
        entry->setSortKey(key);
        entry->sortSubEntries(this);
    }
}

void GTree::invalidateAllRows()
{
    // Each call climbs to the root, so the folders above an object are reached although the filter
    // passes over them.
    GTreeIterator it(this, GTreeIterator::kRecursive | GTreeIterator::kObjectsOnly);
    while (GTreeEntry* entry = it.next())
        entry->invalidateRowCount();
}

void GTree::renumber()
{
    int32_t id = 0;
    root_->setID(0);
    // Each entry's children are numbered together, then each child's subtree in turn.
    std::vector<GTreeEntry*> pending{root_};
    while (!pending.empty()) {
        GTreeEntry* entry = pending.back();
        pending.pop_back();
        std::vector<GTreeEntry*> children = childrenOf(entry);
        // Root with children A and B, A with C, B with D: A gets 1, B 2, C 3 and D 4, so siblings
        // have consecutive numbers.
        for (GTreeEntry* child : children)
            child->setID(++id);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    lastID_ = id;
}

int32_t GTree::count(uint32_t filter) const
{
    int32_t n = 0;
    GTreeIterator it(this, filter);
    while (it.next())
        ++n;
    return n;
}

GTreeEntry* GTree::entryAt(int32_t index, uint32_t filter) const
{
    if (index < 0)
        return nullptr;
    // An index has meaning only together with its filter: indexOfEntry undoes this call when given
    // the same one.
    GTreeIterator it(this, filter);
    while (GTreeEntry* entry = it.next())
        if (index-- == 0)
            return entry;
    return nullptr;
}

int32_t GTree::indexOfEntry(const GTreeEntry* entry, uint32_t filter) const
{
    int32_t index = 0;
    GTreeIterator it(this, filter);
    while (GTreeEntry* e = it.next()) {
        if (e == entry)
            return index;
        ++index;
    }
    return -1;
}

CmObject* GTree::objectAt(int32_t index, uint32_t filter) const
{
    GTreeEntry* entry = entryAt(index, filter);
    return entry ? entry->getObject() : nullptr;
}

int32_t GTree::indexOfObject(const CmObject* object, uint32_t filter) const
{
    if (!object)
        return -1;
    int32_t index = 0;
    GTreeIterator it(this, filter);
    while (GTreeEntry* e = it.next()) {
        if (e->getObject() == object)
            return index;
        ++index;
    }
    return -1;
}

int32_t GTree::compareEntries(const GTreeEntry* a, const GTreeEntry* b) const
{
    GTreeEntry* parent = a->getParentEntry();
    // The direction is taken from the first entry's parent; the second may have none yet while it
    // is being inserted.
    bool descending = parent && parent->getSortKey() < 0;
    if (a->getObject() && b->getObject() && informer_) {
        int32_t result = informer_->compare(a, b);
        return descending ? -result : result;
    }
    // Leaves come before entries with children, and fixed entries before editable ones, in both
    // directions; only the comparison of names is turned round.
    if (a->hasChildren() != b->hasChildren())
        return a->hasChildren() ? 1 : -1;
    if (a->hasFlag(GTreeEntry::kEditable) != b->hasFlag(GTreeEntry::kEditable))
        return a->hasFlag(GTreeEntry::kEditable) ? 1 : -1;
    int32_t result = a->getName().compare(b->getName());
    // Brought to -1, 0 or 1 before the sign may be changed.
    result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    return descending ? -result : result;
}

// ---------------------------------------------------------------------------------------------

GTreeIterator::GTreeIterator(const GTree* tree, uint32_t filter)
    : tree_(tree), filter_(filter), start_(tree->getRoot()), skipStart_(false)
{
    // This form begins with the root and hands it out too, if the filter lets it pass.
    first();
}

GTreeIterator::GTreeIterator(const GTree* tree, GTreeEntry* start, uint32_t filter)
    : tree_(tree), filter_(filter), start_(start), skipStart_(true)
{
    // This form leaves the start out and begins with its first child.
    first();
}

bool GTreeIterator::passes(GTreeEntry* entry) const
{
    // These tests hide the entry alone. One that does not pass is still walked through, so an
    // object below a plain folder is found with kObjectsOnly.
    if ((filter_ & kFoldersOnly) && !entry->hasFlag(GTreeEntry::kMayHaveChildren))
        return false;
    if ((filter_ & kObjectsOnly) && !entry->getObject())
        return false;
    if ((filter_ & kInformerFilter) && tree_->getInformer() && !tree_->getInformer()->filter(entry))
        return false;
    return true;
}

bool GTreeIterator::descends(GTreeEntry* entry) const
{
    if (!entry->hasSubEntries())
        return false;
    // The informer's filter works differently from the others: an entry it rejects takes its whole
    // branch out of the walk.
    if ((filter_ & kInformerFilter) && tree_->getInformer() && !tree_->getInformer()->filter(entry))
        return false;
    // A start that is visited itself is left alone unless the walk is recursive; the
    // descendants of one that is skipped are its direct children at least.
    if (entry == start_ && skipStart_)
        return true;
    if (entry == start_)
        return (filter_ & kRecursive) && (!(filter_ & kOpenOnly) || entry->hasFlag(GTreeEntry::kOpen));
    if (!(filter_ & kRecursive))
        return false;
    return !(filter_ & kOpenOnly) || entry->hasFlag(GTreeEntry::kOpen);
}

GTreeEntry* GTreeIterator::stepForward(GTreeEntry* entry)
{
    if (descends(entry)) {
        // levels_ holds the ancestors between the start and the current entry. The start is not
        // pushed, so an empty stack means that the start is the parent.
        if (entry != start_)
            levels_.push_back(entry);
        return entry->getFirstSubEntry();
    }
    for (;;) {
        // Ends the walk at a start that has nothing to descend into; its own siblings lie outside.
        if (entry == start_)
            return nullptr;
        if (auto* sibling = static_cast<GTreeEntry*>(entry->getNext()))
            return sibling;
        if (levels_.empty())
            return nullptr;
        // With A holding A1, and B after A: from A1 the stack yields A, whose sibling B comes
        // next.
        entry = levels_.back();
        levels_.pop_back();
    }
}

GTreeEntry* GTreeIterator::deepestLast(GTreeEntry* entry)
{
    // Follows the last children down to the entry that stepForward would reach last in this
    // branch, pushing the levels passed so that stepBackward can climb again.
    while (entry != start_ && descends(entry)) {
        levels_.push_back(entry);
        entry = entry->getLastSubEntry();
    }
    return entry;
}

GTreeEntry* GTreeIterator::stepBackward(GTreeEntry* entry)
{
    if (entry == start_)
        return nullptr;
    if (auto* sibling = static_cast<GTreeEntry*>(entry->getPrevious()))
        return deepestLast(sibling);
    // The parent is then the start, which ends the walk or is its last entry, depending on whether
    // the start is visited.
    if (levels_.empty())
        return skipStart_ ? nullptr : start_;
    GTreeEntry* parent = levels_.back();
    levels_.pop_back();
    return parent;
}

void GTreeIterator::first()
{
    levels_.clear();
    current_ = start_;
    if (current_ && skipStart_)
        current_ = descends(start_) ? start_->getFirstSubEntry() : nullptr;
    // The first entry that passes may lie deeper, so the search uses the same steps as the walk.
    while (current_ && !passes(current_))
        current_ = stepForward(current_);
}

void GTreeIterator::last()
{
    levels_.clear();
    current_ = nullptr;
    if (!start_)
        return;
    // The mirror of first: the deepest last descendant, or the start itself where the walk does
    // not descend and the start is visited.
    if (descends(start_)) {
        current_ = deepestLast(start_->getLastSubEntry());
    } else if (!skipStart_) {
        current_ = start_;
    }
    while (current_ && !passes(current_))
        current_ = stepBackward(current_);
}

GTreeEntry* GTreeIterator::next()
{
    // current_ is the entry to hand out next and moves on before the return. The caller may let go
    // of the entry it got, but the one that follows must stay in the tree.
    GTreeEntry* result = current_;
    if (current_) {
        do
            current_ = stepForward(current_);
        while (current_ && !passes(current_));
    }
    return result;
}

GTreeEntry* GTreeIterator::previous()
{
    // Hands out current_ as next does, so changing direction gives no repeat: in A, B, C, next
    // returns A and previous then returns B. Once either has run off the end, both give null until
    // first or last is called.
    GTreeEntry* result = current_;
    if (current_) {
        do
            current_ = stepBackward(current_);
        while (current_ && !passes(current_));
    }
    return result;
}

} // namespace vorn
