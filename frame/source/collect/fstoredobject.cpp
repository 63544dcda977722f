// Stored copies and references, the ID table and the detaching of attribute sets.
#include "collect/fstoredobject.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmbuffer.h"
#include "collect/cmheldcopies.h"
#include "collect/fattributes.h"
#include "collect/fattrlist.h"
#include "collect/fmemorystream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

namespace vorn {

namespace {

// The objects waiting for their release on this thread while an earlier one is released.
thread_local std::vector<CmObject*>* tReleasing = nullptr;

// Copies hold their sets, sets their references and references their copies, so a document whose
// objects refer to one another in a long chain would go in releases nested as deep as the chain.
// They are released one after another instead: a release met inside another waits its turn.
void releaseInTurn(CmObject* object)
{
    if (!object)
        return;
    if (tReleasing) {
        try {
            tReleasing->push_back(object);
            return;
        } catch (const std::bad_alloc&) {
            object->release();
            return;
        }
    }
    std::vector<CmObject*> waiting;
    tReleasing = &waiting;
    object->release();
    while (!waiting.empty()) {
        CmObject* next = waiting.back();
        waiting.pop_back();
        next->release();
    }
    tReleasing = nullptr;
}

// The copies re-creating their objects on this thread, each inside the restore of the one before.
thread_local int32_t tRestoring = 0;
// The copies copying their sets on this thread, each inside the set copy of the one before.
thread_local int32_t tCopying = 0;

// One more level of one of the counts above while it lives.
struct NestingScope
{
    explicit NestingScope(int32_t& depth) : depth_(depth) { ++depth_; }
    ~NestingScope() { --depth_; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int32_t& depth_;
};

} // namespace

bool FXmlObject::isEqual(const CmObject* other) const
{
    return other && other->isTypeOf("FXmlObject", true) && static_cast<const FXmlObject*>(other)->id_ == id_;
}

int32_t FXmlObject::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FXmlObject", true))
        return CmObject::compare(other);
    const uint64_t otherId = static_cast<const FXmlObject*>(other)->id_;
    return id_ < otherId ? -1 : (id_ > otherId ? 1 : 0);
}

uint32_t FXmlObject::hash(uint32_t tableSize) const
{
    return tableSize ? uint32_t((id_ / 16) % tableSize) : 0;
}

FXmlInstance::FXmlInstance(uint64_t id, const ConstString& className, FAttributes* set)
    : FXmlObject(id), set_(set), className_(className)
{
}

FXmlInstance::FXmlInstance(const FXmlInstance& other)
    : FXmlObject(other), object_(other.object_), set_(other.set_), className_(other.className_)
{
    if (object_)
        object_->addRef();
    if (!set_)
        return;
    // A copy not made again yet gets a set of its own, in which the uses of the copy and of the
    // others copied with it name their copies: sharing the set, the uses inside would name the
    // other copies and be lost with them. Copies naming one another in a chain nest their set
    // copies without the sets nesting: past the limit, deeper than objects are made again, the
    // set is shared, so that a long chain does not run the copy out of stack.
    if (!object_ && tCopying < kMaxNesting) {
        const NestingScope scope(tCopying);
        HeldCopies copies;
        if (copies.recordCopy(other, *this)) {
            if (CmObject* copy = copies.copyOf(*set_)) {
                set_ = static_cast<FAttributes*>(copy);
                return;
            }
        }
    }
    set_->addRef();
}

FXmlInstance::~FXmlInstance()
{
    for (FXmlReference* use : usesInside_)
        use->target_ = nullptr;
    releaseInTurn(set_);
    releaseInTurn(object_);
}

bool FXmlInstance::hasClassName(const char* className) const
{
    return className && className_.compare(ConstString(className)) == 0;
}

CmObject* FXmlInstance::getObject()
{
    if (object_ || !set_ || className_.isEmpty())
        return object_;
    // Objects that refer to one another by ID nest without the document's elements nesting: a
    // chain deeper than the limit (only a damaged or made-up document holds one) would run the
    // restores out of stack. The copy at the limit keeps its set and makes nothing.
    if (tRestoring >= kMaxNesting)
        return nullptr;
    if (ClassFactory* factory = ClassFactory::instance(!isShuttingDown())) {
        FUnknown* made = factory->createInstanceByName(className_.text8());
        object_ = toCmObject(made);
        if (!object_ && made)
            made->release();
    }
    bool restored = false;
    if (object_) {
        const NestingScope scope(tRestoring);
        restored = object_->restore(*set_);
    }
    if (object_ && !restored) {
        object_->release();
        object_ = nullptr;
    }
    // A copy whose object cannot be made (a class this program does not know, or a restore
    // that fails) keeps its set, so that saving the document writes it back as it was read.
    if (object_) {
        set_->release();
        set_ = nullptr;
    }
    return object_;
}

FXmlReference::FXmlReference(FXmlObject* target) : FXmlObject(target ? target->getID() : 0)
{
    setTarget(target);
}

FXmlReference::FXmlReference(const FXmlReference& other) : FXmlObject(other)
{
    if (!other.target_)
        return;
    HeldCopies copies;
    if (other.holdsTarget_) {
        // The copy holds a copy of its own of what it names, the one copy of it in the walk.
        CmObject* copy = copies.copyOf(*other.target_);
        if (copy && copy->isTypeOf("FXmlObject", true)) {
            target_ = static_cast<FXmlObject*>(copy);
            return;
        }
        if (copy)
            copy->release();
        setTarget(other.target_);
        return;
    }
    // A copy of a use inside the copy it names names that copy's copy, or the copy itself (a set
    // copied by the object restored from it), without holding it: held, the copy would keep
    // alive what holds it. A copy made later in the walk is named once the walk ends.
    CmObject* copy = copies.madeCopyOf(*other.target_);
    if (copy && copy->isTypeOf("FXmlInstance", true)) {
        setHoldingTarget(static_cast<FXmlInstance*>(copy));
    } else if (setHoldingTarget(static_cast<FXmlInstance*>(other.target_))) {
        copies.resolveAtEnd(*this, [](CmObject& use, HeldCopies& made) {
            static_cast<FXmlReference&>(use).nameCopyOfTarget(made);
        });
    }
}

FXmlReference::~FXmlReference()
{
    if (holdsTarget_) {
        releaseInTurn(target_);
    } else if (target_) {
        std::vector<FXmlReference*>& uses = static_cast<FXmlInstance*>(target_)->usesInside_;
        uses.erase(std::find(uses.begin(), uses.end(), this));
    }
}

void FXmlReference::setTarget(FXmlObject* target)
{
    if (target_ || !target)
        return;
    target->addRef();
    target_ = target;
}

bool FXmlReference::setHoldingTarget(FXmlInstance* target)
{
    if (target_ || !target)
        return true;
    try {
        target->usesInside_.push_back(this);
    } catch (const std::bad_alloc&) {
        return false;
    }
    target_ = target;
    holdsTarget_ = false;
    return true;
}

void FXmlReference::nameCopyOfTarget(HeldCopies& copies)
{
    if (!target_ || holdsTarget_)
        return;
    CmObject* copy = copies.madeCopyOf(*target_);
    if (!copy || copy == target_ || !copy->isTypeOf("FXmlInstance", true))
        return;
    auto* named = static_cast<FXmlInstance*>(copy);
    try {
        named->usesInside_.push_back(this);
    } catch (const std::bad_alloc&) {
        return;
    }
    std::vector<FXmlReference*>& uses = static_cast<FXmlInstance*>(target_)->usesInside_;
    uses.erase(std::find(uses.begin(), uses.end(), this));
    target_ = named;
}

namespace {

// The copies of one read as a graph: an edge from each copy to every copy it holds, those inside
// its stored set and the targets of the references resolved in it. Any operation may throw
// std::bad_alloc.
class CopyGraph
{
public:
    explicit CopyGraph(int32_t copies) : first_(size_t(copies), kNone), seen_(size_t(copies), 0) {}

    void addEdge(int32_t from, int32_t to)
    {
        edges_.push_back({to, first_[size_t(from)]});
        first_[size_t(from)] = int32_t(edges_.size()) - 1;
    }

    // Whether a path of edges leads from the copy to the other.
    bool reaches(int32_t from, int32_t to)
    {
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0);
            stamp_ = 1;
        }
        walk_.clear();
        walk_.push_back(from);
        seen_[size_t(from)] = stamp_;
        while (!walk_.empty()) {
            const int32_t at = walk_.back();
            walk_.pop_back();
            if (at == to)
                return true;
            for (int32_t edge = first_[size_t(at)]; edge != kNone; edge = edges_[size_t(edge)].next) {
                const int32_t next = edges_[size_t(edge)].to;
                if (seen_[size_t(next)] != stamp_) {
                    seen_[size_t(next)] = stamp_;
                    walk_.push_back(next);
                }
            }
        }
        return false;
    }

private:
    static constexpr int32_t kNone = -1;

    struct Edge
    {
        int32_t to;
        int32_t next;
    };
    std::vector<int32_t> first_;
    std::vector<Edge> edges_;
    std::vector<uint32_t> seen_;
    uint32_t stamp_ = 0;
    std::vector<int32_t> walk_;
};

} // namespace

FXmlIdTable::~FXmlIdTable()
{
    for (const Pending& entry : pending_)
        entry.reference->release();
    for (const Copy& entry : copies_)
        entry.copy->release();
}

bool FXmlIdTable::add(FXmlObject* copy) { return addCopy(copy, kOutside); }

bool FXmlIdTable::addCopy(FXmlObject* copy, int32_t heldIn)
{
    if (!copy)
        return false;
    try {
        copies_.push_back({copy, heldIn});
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        byId_.emplace(copy->getID(), int32_t(copies_.size()) - 1);
    } catch (const std::bad_alloc&) {
        copies_.pop_back();
        return false;
    }
    copy->addRef();
    return true;
}

bool FXmlIdTable::beginCopy()
{
    // A set recorded here but not opened is named by nothing.
    try {
        frameCopies_.push_back(kOutside);
        open_.push_back(int32_t(frameCopies_.size()) - 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool FXmlIdTable::endCopy(FXmlObject* copy, bool held)
{
    const int32_t frame = open_.back();
    open_.pop_back();
    if (!addCopy(copy, held && !open_.empty() ? open_.back() : kOutside))
        return false;
    frameCopies_[size_t(frame)] = int32_t(copies_.size()) - 1;
    return true;
}

FXmlObject* FXmlIdTable::find(uint64_t id) const
{
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : copies_[size_t(found->second)].copy;
}

bool FXmlIdTable::addPending(FXmlReference* reference)
{
    if (!reference)
        return false;
    try {
        pending_.push_back({reference, open_.empty() ? kOutside : open_.back()});
    } catch (const std::bad_alloc&) {
        return false;
    }
    reference->addRef();
    return true;
}

bool FXmlIdTable::resolvePending()
{
    const int32_t count = int32_t(copies_.size());
    try {
        // A copy's set ends after the sets of the copies in it: the copy it lies in comes later.
        std::vector<int32_t> around(size_t(count), kOutside);
        CopyGraph graph(count);
        for (int32_t i = 0; i < count; ++i) {
            around[size_t(i)] = copyOf(copies_[size_t(i)].heldIn);
            if (around[size_t(i)] != kOutside)
                graph.addEdge(around[size_t(i)], i);
        }
        // While every edge leads to an earlier copy, one more such edge closes no cycle.
        bool laterHeld = false;
        const auto holdsItself = [&](int32_t holder, int32_t target) {
            if (target < holder && !laterHeld)
                return false;
            for (int32_t up = holder; up != kOutside; up = around[size_t(up)]) {
                if (up == target)
                    return true;
            }
            return graph.reaches(target, holder);
        };
        for (const Pending& entry : pending_) {
            const auto found = byId_.find(entry.reference->getID());
            if (found == byId_.end() || copies_[size_t(found->second)].copy == entry.reference)
                continue;
            const int32_t target = found->second;
            const int32_t holder = copyOf(entry.frame);
            FXmlObject* copy = copies_[size_t(target)].copy;
            // What lies outside every copy is held by no copy.
            if (holder != kOutside) {
                if (holdsItself(holder, target)) {
                    if (copy->isTypeOf("FXmlInstance", true) &&
                        !entry.reference->setHoldingTarget(static_cast<FXmlInstance*>(copy)))
                        return false;
                    continue;
                }
                graph.addEdge(holder, target);
                laterHeld = laterHeld || target > holder;
            }
            entry.reference->setTarget(copy);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint64_t storedObjectId(const CmObject* object)
{
    if (!object)
        return 0;
    if (object->isTypeOf("FXmlObject", true))
        return static_cast<const FXmlObject*>(object)->getID();
    return uint64_t(reinterpret_cast<uintptr_t>(object));
}

uint64_t FStoredObjectNumbers::idOf(const CmObject* object)
{
    if (!object)
        return 0;
    if (const auto found = byObject_.find(object); found != byObject_.end())
        return found->second;
    const uint64_t identity = storedObjectId(object);
    if (identity == 0)
        return 0;
    const bool unresolved = object->isTypeOf("FXmlReference", true);
    const auto [named, fresh] = byIdentity_.try_emplace(identity, Named{count_ + 1, unresolved ? nullptr : object});
    uint64_t number = named->second.number;
    if (fresh) {
        ++count_;
    } else if (unresolved) {
        return number;
    } else if (!named->second.object) {
        named->second.object = object;
    } else {
        number = ++count_;
    }
    if (!unresolved)
        byObject_.emplace(object, number);
    return number;
}

const char* storedClassName(const CmObject& object)
{
    // A class without a record of its own inherits its base's; its className is then the name.
    const MetaClass* record = object.getMetaClass();
    if (record && record->className && std::strcmp(record->className, object.className()) == 0)
        return record->persistentName ? record->persistentName : record->className;
    return object.className();
}

namespace {

// Sets nested deeper than this are not detached (the detach fails).
constexpr int32_t kMaxDetachDepth = 256;

struct DetachContext
{
    // The copies as a reader's table has them, with the stored set each one lies in, so that the
    // uses met inside a copy's own set are resolved as a reader resolves them.
    FXmlIdTable table;
    // Objects whose copy is being made: a further use of one of them, met inside its own stored
    // set, is a reference by ID resolved at the end, naming that copy without holding it, so
    // that cyclic graphs end and hold no reference cycle.
    std::unordered_set<const CmObject*> inProgress;
};

bool detachSet(FAttributes& set, DetachContext& context, int32_t depth);

// A new stored copy of the live object (or a reference to its copy made before); null when the
// object cannot store itself.
FXmlObject* copyOf(CmObject& object, DetachContext& context, int32_t depth)
{
    const uint64_t id = uint64_t(reinterpret_cast<uintptr_t>(&object));
    if (context.inProgress.count(&object)) {
        auto* use = new FXmlReference(id);
        if (!context.table.addPending(use)) {
            use->release();
            return nullptr;
        }
        return use;
    }
    if (FXmlObject* found = context.table.find(id); found && found->isTypeOf("FXmlInstance", true))
        return new FXmlReference(found);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes);
    if (!object.store(*stored) || !context.table.beginCopy())
        return nullptr;
    context.inProgress.insert(&object);
    const bool detached = detachSet(*stored, context, depth + 1);
    context.inProgress.erase(&object);
    if (!detached) {
        context.table.endCopy(nullptr, false);
        return nullptr;
    }
    // Every copy is a value in the set that is being detached, inside the copy around it.
    auto* copy = new FXmlInstance(id, ConstString(storedClassName(object)), stored.detach());
    if (!context.table.endCopy(copy, true)) {
        copy->release();
        return nullptr;
    }
    return copy;
}

bool detachObjectList(FStringIDAttribute& attribute, FObjectList& list, DetachContext& context, int32_t depth)
{
    auto fresh = IPtr<FObjectList>::adopt(new FObjectList(true));
    for (int32_t i = 0; i < list.count(); ++i) {
        CmObject* entry = list.at(i);
        if (!entry)
            continue;
        CmObject* held = nullptr;
        if (entry->isTypeOf("FXmlObject", true)) {
            entry->addRef();
            held = entry;
        } else if (!(held = copyOf(*entry, context, depth))) {
            return false;
        }
        if (!fresh->add(held)) {
            held->release();
            return false;
        }
    }
    attribute.setObject(fresh.detach(), FAttributeValue::kOwned);
    return true;
}

// Detaches one attribute's value in place. False when the value cannot be detached: the caller
// drops it. A nested set or list member that fails has dropped what it could not detach itself:
// it stays, and complete turns false.
bool detachValue(FStringIDAttribute& attribute, DetachContext& context, int32_t depth, bool& complete)
{
    CmObject* object = attribute.getObject();
    if (!object)
        return true;
    if (object->isTypeOf("FAttrList", true)) {
        // Empty lists are kept as they are: they store nothing and are never written.
        auto* list = static_cast<FAttrList*>(object);
        if (list->count() < 1)
            return true;
        list->rewind();
        if (list->isTypeOf("FObjectList", true))
            return detachObjectList(attribute, *static_cast<FObjectList*>(list), context, depth);
        if (list->isTypeOf("FSubList", true)) {
            auto* sub = static_cast<FSubList*>(list);
            for (int32_t k = 0; k < sub->count(); ++k) {
                FAttributes* member = sub->at(k);
                if (member && !detachSet(*member, context, depth + 1))
                    complete = false;
            }
        } else if (list->isTypeOf("FStringList", true)) {
            // A list that cannot copy every text still points at the caller's: it is dropped.
            auto* strings = static_cast<FStringList*>(list);
            if (!strings->ownsTexts() && !strings->makeOwned())
                return false;
        }
        return true;
    }
    if (object->isTypeOf("FAttrBuffer", true)) {
        auto* buffer = static_cast<FAttrBuffer*>(object);
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        const int32_t size = buffer->getSize();
        if (size > 0 && stream->writeRaw(buffer->getData(), size) != size)
            return false;
        stream->rewind();
        attribute.setObject(stream.detach(), FAttributeValue::kOwned);
        return true;
    }
    if (object->isTypeOf("CmBuffer", true) || object->isTypeOf("FMemoryStream", true)) {
        if (!(attribute.getFlags() & (FAttributeValue::kRetained | FAttributeValue::kOwned))) {
            attribute.setObject(nullptr, 0);
            attribute.setObject(object, FAttributeValue::kRetained);
        }
        return true;
    }
    if (object->isTypeOf("FAttributes", true)) {
        if (!detachSet(*static_cast<FAttributes*>(object), context, depth + 1))
            complete = false;
        return true;
    }
    if (!object->isTypeOf("FXmlObject", true)) {
        FXmlObject* copy = copyOf(*object, context, depth);
        if (!copy)
            return false;
        attribute.setObject(copy, FAttributeValue::kOwned);
    }
    return true;
}

bool detachSet(FAttributes& set, DetachContext& context, int32_t depth)
{
    // A set too deep to walk keeps nothing that could still point at the caller's memory.
    if (depth > kMaxDetachDepth) {
        set.removeAll();
        return false;
    }
    // A value that cannot be detached is dropped, so that nothing in the set still points at
    // the caller's memory, and the detach answers false; the walk goes on with the others.
    bool complete = true;
    const int32_t count = set.countAttributes();
    for (int32_t i = 0; i < count; ++i) {
        FStringIDAttribute* attribute = set.attributeAt(i);
        const bool detached = attribute->getKind() == FAttributeValue::kString
                                  ? attribute->makeOwnedCopy()
                                  : detachValue(*attribute, context, depth, complete);
        if (!detached) {
            attribute->setObject(nullptr, 0);
            complete = false;
        }
    }
    return complete;
}

} // namespace

bool FAttributes::detachObjects()
{
    DetachContext context;
    const bool detached = detachSet(*this, context, 0);
    return context.table.resolvePending() && detached;
}

} // namespace vorn
