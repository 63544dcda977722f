// The list values of attribute sets, stored objects, path searches and the attribute interface.
#include "collect/fattributes.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmstring.h"
#include "collect/fattrlist.h"
#include "collect/fstoredobject.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <set>
#include <utility>

namespace vorn {

const FUID& IAttributes::iid()
{
    // A function-local static is built on first use, which matters because gAttributesByInterface
    // below asks for the identifier during static initialisation.
    static const FUID id = FUID::fromInts(0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58);
    return id;
}

namespace {

// The reference from new passes to the caller through the interface pointer, as the interface
// shares the set's reference count.
FUnknown* createByInterface()
{
    auto* set = new FAttributes;
    IAttributes* face = set->getIAttributes();
    return face;
}

// A set made by the attribute interface's identifier answers that interface.
MetaClass gAttributesByInterface(nullptr, &createByInterface, IAttributes::iid().data(), nullptr);

// The list value of the name, made (or replacing a value of another kind) when needed.
template <class List, class... Args>
List* ensureList(FAttributes& set, const ConstString& name, const char* kind, Args... args)
{
    // An existing list of the right kind is returned as it is, and args are then ignored. Callers
    // whose lists have an ownership mode must therefore compare modes before calling.
    if (const FStringIDAttribute* attribute = set.find(name)) {
        CmObject* object = attribute->getObject();
        if (object && object->isTypeOf(kind, true))
            return static_cast<List*>(object);
    }
    auto* list = new List(args...);
    // Passing true gives the new list's reference to the set, replacing whatever the name held. On
    // failure the reference is still ours and is released.
    if (!set.setObject(name, list, true, 0)) {
        list->release();
        return nullptr;
    }
    return list;
}

// The index of the next entry, moving the position on; -1 at the end (position back to 0).
int32_t takePosition(FAttrList& list)
{
    // Shared by all the getNext methods. A list of two entries answers 0, 1, -1 and then 0 again,
    // since reaching the end rewinds. A caller must stop at the first -1 or it will read the list
    // over again.
    const int32_t position = list.getReadPosition();
    if (position < 0 || position >= list.count()) {
        list.rewind();
        return -1;
    }
    list.setReadPosition(position + 1);
    return position;
}

template <class T>
bool nextNarrowed(FAttributes& set, const ConstString& name, T& value)
{
    int64_t wide = 0;
    if (!set.getNextInt64(name, wide))
        return false;
    // The cast keeps the low bits of a value that does not fit: a stored 70000 read as int16_t
    // comes out as 4464. At the end of the list the caller's value is left alone.
    value = static_cast<T>(wide);
    return true;
}

// The stored set of an FXmlObject, or null.
FAttributes* storedSetOf(CmObject* object)
{
    if (object && object->isTypeOf("FXmlObject", true))
        return static_cast<FXmlObject*>(object)->getAttributes();
    return nullptr;
}

// State shared by the whole recursion. The name being looked for is not here, because it differs
// from branch to branch and is passed by value.
struct PathSearch
{
    ConstString first;
    ConstString rest;
    bool wantValue;
    FVariant* value;
    // The sets entered so far, each with the search name it was entered with (the whole path or
    // the rest). Stored copies that hold references back to themselves make the tree refer to
    // itself; walking a set again with the same name would only repeat the walk begun first.
    std::set<std::pair<const FAttributes*, const void*>> entered;
};

// Searches below the set; answers the found sub-set (or, for a value search, the set itself
// when the value was filled).
FAttributes* searchPath(FAttributes& set, PathSearch& search, ConstString name, int32_t depth)
{
    // Bounds the recursion, and with it the stack: the starting set has depth 0, and sets deeper
    // than 256 are not searched.
    if (depth > 256)
        return nullptr;
    try {
        // The pair holds the address of the name's buffer, not its text, so a set may be walked
        // once for the whole path and once for the rest.
        if (!search.entered.emplace(&set, name.rawBuffer()).second)
            return nullptr;
    } catch (const std::bad_alloc&) {
        // Running out of memory is treated as nothing found in this branch, so no exception leaves
        // the search.
        return nullptr;
    }
    const int32_t count = set.countAttributes();
    for (int32_t i = 0; i < count; ++i) {
        FStringIDAttribute* attribute = set.attributeAt(i);
        if (attribute->getKind() != FAttributeValue::kObject) {
            // Values that are not objects matter to a value search alone. An interface value of
            // the right name falls to the default case and the search goes on.
            if (search.wantValue && attribute->hasName(name)) {
                switch (attribute->getKind()) {
                case FAttributeValue::kInteger:
                    search.value->setInt(attribute->getInt());
                    return &set;
                case FAttributeValue::kFloat:
                    search.value->setFloat(attribute->getFloat());
                    return &set;
                case FAttributeValue::kString:
                    // Asking for the form the text is stored in avoids a conversion, which would
                    // change the attribute in place.
                    if (attribute->isWideString())
                        search.value->setString16(attribute->getString16());
                    else
                        search.value->setString8(attribute->getString8());
                    return &set;
                default:
                    break;
                }
            }
            continue;
        }
        CmObject* object = attribute->getObject();
        FAttributes* candidate = nullptr;
        if (object && object->isTypeOf("FAttributes", true))
            candidate = static_cast<FAttributes*>(object);
        else
            candidate = storedSetOf(object);
        // Tested before descending, so a sub-set of the wanted name wins over one nested inside
        // it. Lists do not count as a match themselves; their members are searched below.
        if (!search.wantValue && candidate && attribute->hasName(name))
            return candidate;
        // The name is this call's own copy. The change applies to the sets below this attribute
        // and to the later attributes of this loop, but not to the caller's search.
        if (attribute->hasName(search.first))
            name = search.rest;
        if (candidate) {
            if (FAttributes* found = searchPath(*candidate, search, name, depth + 1))
                return found;
        } else if (object && object->isTypeOf("FSubList", true)) {
            auto* list = static_cast<FSubList*>(object);
            for (int32_t k = 0; k < list->count(); ++k) {
                if (FAttributes* member = list->at(k)) {
                    if (FAttributes* found = searchPath(*member, search, name, depth + 1)) {
                        // Searched sub-set lists are left at their start, found or not, so a
                        // search in the middle of a getNextSubAttributes sequence makes that
                        // sequence begin again.
                        list->rewind();
                        return found;
                    }
                }
            }
            list->rewind();
        } else if (object && object->isTypeOf("FObjectList", true)) {
            auto* list = static_cast<FObjectList*>(object);
            for (int32_t k = 0; k < list->count(); ++k) {
                FAttributes* stored = storedSetOf(list->at(k));
                // The first entry without a stored set ends the walk of this list.
                if (!stored)
                    break;
                if (FAttributes* found = searchPath(*stored, search, name, depth + 1))
                    return found;
            }
        }
    }
    return nullptr;
}

// Splits the path at its first bar: "a|b|c" gives first "a" and rest "b|c", and the rest is
// compared as one name. Without a bar both parts are the whole path, so the name is looked for at
// any depth.
FAttributes* startPathSearch(FAttributes& set, const char* path, bool wantValue, FVariant* value)
{
    if (!path)
        return nullptr;
    const char* bar = std::strchr(path, '|');
    // Kept in a local so that the text behind search.first lives until searchPath returns.
    String first(path, bar ? int32_t(bar - path) : -1);
    const char* rest = bar ? bar + 1 : path;
    PathSearch search{first, ConstString(rest), wantValue, value, {}};
    return searchPath(set, search, ConstString(path), 0);
}

// A copy of the text from new[], as variants free owned texts.
template <class Char>
Char* newTextCopy(const Char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    Char* copy = new (std::nothrow) Char[n + 1];
    if (copy)
        std::memcpy(copy, text, (n + 1) * sizeof(Char));
    return copy;
}

} // namespace

tresult FAttributes::queryInterface(const uint8_t* iid, void** obj)
{
    // The interface lives in the member face_, but the reference is added to the set, which
    // therefore stays alive as long as the interface is held.
    if (iid && obj && std::memcmp(iid, IAttributes::iid().data(), 16) == 0) {
        addRef();
        *obj = static_cast<IAttributes*>(&face_);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

// The kind test is what makes the callers' static_cast valid, so the class name and the cast type
// must agree. The name "FAttrList" accepts every list kind, as they share that base. No reference
// is added.
CmObject* FAttributes::listOf(const ConstString& name, const char* kind) const
{
    const FStringIDAttribute* attribute = find(name);
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    return object && object->isTypeOf(kind, true) ? object : nullptr;
}

// A value of another kind under the name is replaced by a new list, so the earlier value is lost.
// The other add methods do the same.
bool FAttributes::addInt(const ConstString& name, int64_t value)
{
    FIntList* list = ensureList<FIntList>(*this, name, "FIntList");
    return list && list->add(value);
}

bool FAttributes::addFloat(const ConstString& name, double value)
{
    FFloatList* list = ensureList<FFloatList>(*this, name, "FFloatList");
    return list && list->add(value);
}

bool FAttributes::addString8(const ConstString& name, const char* text)
{
    if (!text)
        return false;
    // The converted text is a local that ends with this call, so a list that merely points at its
    // texts cannot take it.
    if (auto* existing = static_cast<FStringList*>(listOf(name, "FStringList")); existing && !existing->ownsTexts())
        return false;
    String wide(text);
    // Converted before ensureList, so a failed conversion neither makes a list nor replaces a
    // value.
    if (!wide.toWideString(kCodePageSystem))
        return false;
    FStringList* list = ensureList<FStringList>(*this, name, "FStringList", true);
    return list && list->add(wide.text16());
}

bool FAttributes::addString16(const ConstString& name, const char16_t* text, bool copy)
{
    if (!text)
        return false;
    // One list either copies its texts or points at them, fixed when it is made, so a request for
    // the other mode is refused. With copy false the text must outlive the list.
    if (auto* existing = static_cast<FStringList*>(listOf(name, "FStringList")); existing && existing->ownsTexts() != copy)
        return false;
    FStringList* list = ensureList<FStringList>(*this, name, "FStringList", copy);
    return list && list->add(text);
}

// An owning list takes over the caller's reference on success; after false the caller still holds
// it. A list that does not own keeps a plain pointer.
bool FAttributes::addObject(const ConstString& name, CmObject* object, bool owning)
{
    if (auto* existing = static_cast<FObjectList*>(listOf(name, "FObjectList")); existing && existing->isOwning() != owning)
        return false;
    FObjectList* list = ensureList<FObjectList>(*this, name, "FObjectList", owning);
    return list && list->add(object);
}

// On success the caller's reference to the set passes to the list; after false it stays with the
// caller.
bool FAttributes::addSubAttributes(const ConstString& name, FAttributes* set)
{
    if (!set)
        return false;
    FSubList* list = ensureList<FSubList>(*this, name, "FSubList");
    return list && list->add(set);
}

bool FAttributes::getNextInt64(const ConstString& name, int64_t& value)
{
    auto* list = static_cast<FIntList*>(listOf(name, "FIntList"));
    const int32_t index = list ? takePosition(*list) : -1;
    if (index < 0)
        return false;
    value = list->at(index);
    return true;
}

bool FAttributes::getNextInt32(const ConstString& name, int32_t& value) { return nextNarrowed(*this, name, value); }

bool FAttributes::getNextInt16(const ConstString& name, int16_t& value) { return nextNarrowed(*this, name, value); }

bool FAttributes::getNextDouble(const ConstString& name, double& value)
{
    auto* list = static_cast<FFloatList*>(listOf(name, "FFloatList"));
    const int32_t index = list ? takePosition(*list) : -1;
    if (index < 0)
        return false;
    value = list->at(index);
    return true;
}

bool FAttributes::getNextString(const ConstString& name, String& text)
{
    auto* list = static_cast<FStringList*>(listOf(name, "FStringList"));
    const int32_t index = list ? takePosition(*list) : -1;
    if (index < 0)
        return false;
    text.assign16(list->at(index));
    return true;
}

// Null can mean the end, an entry that gives no live object, or an object of another class. The
// read position has moved on in the last two cases, so null alone does not prove the end. A
// returned object carries a reference that the caller must release.
CmObject* FAttributes::getNextObject(const ConstString& name, const char* className)
{
    auto* list = static_cast<FObjectList*>(listOf(name, "FObjectList"));
    const int32_t index = list ? takePosition(*list) : -1;
    if (index < 0)
        return nullptr;
    CmObject* object = liveObjectOf(list->at(index));
    if (!object || (className && !object->isTypeOf(className, true)))
        return nullptr;
    object->addRef();
    return object;
}

FAttributes* FAttributes::getNextSubAttributes(const ConstString& name)
{
    auto* list = static_cast<FSubList*>(listOf(name, "FSubList"));
    const int32_t index = list ? takePosition(*list) : -1;
    if (index < 0)
        return nullptr;
    // The added reference belongs to the caller, while the list keeps its own.
    FAttributes* set = list->at(index);
    if (set)
        set->addRef();
    return set;
}

int32_t FAttributes::getListCount(const ConstString& name) const
{
    auto* list = static_cast<FAttrList*>(listOf(name, "FAttrList"));
    return list ? list->count() : 0;
}

bool FAttributes::resetList(const ConstString& name)
{
    auto* list = static_cast<FAttrList*>(listOf(name, "FAttrList"));
    if (!list)
        return false;
    list->rewind();
    return true;
}

namespace {

// One set of a reset's walk, passed over when the walk met it before: one set can be held under
// many names and in many sets, and a walk that entered it again for each would grow with every
// level of sharing.
void rewindLists(FAttributes& set, std::unordered_set<const FAttributes*>& walked)
{
    // The set is marked before its attributes are visited, so a set that contains itself ends the
    // recursion here.
    if (!walked.insert(&set).second)
        return;
    const int32_t count = set.countAttributes();
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = set.attributeAt(i)->getObject();
        if (!object)
            continue;
        // Applies to every list kind, sub-set lists included; those then have their members walked
        // below. Sets inside stored objects are not entered.
        if (object->isTypeOf("FAttrList", true))
            static_cast<FAttrList*>(object)->rewind();
        if (object->isTypeOf("FAttributes", true)) {
            rewindLists(*static_cast<FAttributes*>(object), walked);
        } else if (object->isTypeOf("FSubList", true)) {
            auto* list = static_cast<FSubList*>(object);
            for (int32_t k = 0; k < list->count(); ++k)
                if (FAttributes* member = list->at(k))
                    rewindLists(*member, walked);
        }
    }
}

} // namespace

void FAttributes::resetReadPositions()
{
    std::unordered_set<const FAttributes*> walked;
    rewindLists(*this, walked);
}

bool FAttributes::storeObject(const ConstString& name, const CmObject& object)
{
    auto* stored = new FAttributes;
    // setObject is not reached when storing fails, so the earlier value of the name survives.
    // Releasing the new set also discards whatever had been written to it.
    if (!object.store(*stored) || !setObject(name, stored, true, 0)) {
        stored->release();
        return false;
    }
    return true;
}

bool FAttributes::restoreObject(const ConstString& name, CmObject& object) const
{
    const FAttributes* stored = getAttributes(name);
    return stored && object.restore(*stored);
}

bool FAttributes::addStoredObject(const ConstString& name, const CmObject& object, bool detach)
{
    auto* stored = new FAttributes;
    if (!object.store(*stored)) {
        stored->release();
        return false;
    }
    // Detaching is done while the set is still private to this method, so a failure leaves the
    // list unchanged.
    if ((detach && !stored->detachObjects()) || !addSubAttributes(name, stored)) {
        stored->release();
        return false;
    }
    return true;
}

bool FAttributes::restoreNextObject(const ConstString& name, CmObject& object)
{
    FAttributes* stored = getNextSubAttributes(name);
    if (!stored)
        return false;
    // True tells that an entry was taken, not what restore answered. The release drops the
    // reference that getNextSubAttributes added.
    object.restore(*stored);
    stored->release();
    return true;
}

FAttributes* FAttributes::getStoredAttributes(const ConstString& name) const
{
    const FStringIDAttribute* attribute = find(name);
    return attribute ? storedSetOf(attribute->getObject()) : nullptr;
}

FAttributes* FAttributes::findStoredObject(const ConstString& listName, const char* className)
{
    auto* list = static_cast<FObjectList*>(listOf(listName, "FObjectList"));
    if (!list)
        return nullptr;
    // The search uses the list's own read position. After a match at index 1 the position stands
    // at 2, so getNextObject goes on behind the match; without a match takePosition has put it
    // back to 0.
    list->rewind();
    for (int32_t index = takePosition(*list); index >= 0; index = takePosition(*list)) {
        CmObject* entry = list->at(index);
        if (!entry || !entry->isTypeOf("FXmlObject", true))
            continue;
        auto* stored = static_cast<FXmlObject*>(entry);
        // A null class name accepts the first stored object. The returned set is borrowed.
        if (!className || stored->hasClassName(className))
            return stored->getAttributes();
    }
    return nullptr;
}

FAttributes* FAttributes::findSubAttributes(const char* path) { return startPathSearch(*this, path, false, nullptr); }

bool FAttributes::findValue(const char* path, FVariant& value)
{
    // The set that comes back serves purely as a sign that the value was filled.
    return startPathSearch(*this, path, true, &value) != nullptr;
}

// The attribute interface.

tresult FAttributes::Face::set(const char* key, FVariant& value)
{
    if (!key)
        return kResultFalse;
    // The variant keeps its ownership flag in the same word as its type, so the flag is masked off
    // before the type is compared.
    const uint16_t type = value.getType() & ~FVariant::kOwner;
    switch (type) {
    case FVariant::kInteger:
        return owner_.setInt(key, value.getInt()) ? kResultOk : kResultFalse;
    case FVariant::kFloat:
        return owner_.setFloat(key, value.getFloat()) ? kResultOk : kResultFalse;
    case FVariant::kString8:
        return owner_.setString8(key, value.getString8(), true) ? kResultOk : kResultFalse;
    case FVariant::kString16:
        return owner_.setString16(key, value.getString16(), true) ? kResultOk : kResultFalse;
    case FVariant::kObject: {
        FUnknown* unknown = value.getObject();
        if (!unknown)
            return kResultFalse;
        if (CmObject* object = toCmObject(unknown)) {
            const bool owned = value.isOwned();
            // The reference is added first because making the variant non-owning drops its own. A
            // count of 1 goes to 2 and back to 1, and the one left is what the set takes over.
            if (owned) {
                // The reference passes from the variant to the set.
                object->addRef();
                value.setObject(unknown, false);
            }
            // When the variant did not own the object, the set keeps a plain pointer and the
            // caller has to keep the object alive.
            if (!owner_.setObject(key, object, owned, 0)) {
                if (owned)
                    object->release();
                return kResultFalse;
            }
            return kResultOk;
        }
        // A foreign object is held through a wrapper that the set owns. The variant is not changed
        // here and keeps any reference it had.
        auto* wrapper = new CmDelegatingUnknown(unknown);
        if (!owner_.setObject(key, wrapper, true, 0)) {
            wrapper->release();
            return kResultFalse;
        }
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

tresult FAttributes::Face::append(const char* key, FVariant& value)
{
    if (!key)
        return kResultFalse;
    const uint16_t type = value.getType() & ~FVariant::kOwner;
    switch (type) {
    case FVariant::kInteger:
        return owner_.addInt(key, value.getInt()) ? kResultOk : kResultFalse;
    case FVariant::kFloat:
        return owner_.addFloat(key, value.getFloat()) ? kResultOk : kResultFalse;
    case FVariant::kString8:
        return owner_.addString8(key, value.getString8()) ? kResultOk : kResultFalse;
    case FVariant::kString16:
        return owner_.addString16(key, value.getString16(), true) ? kResultOk : kResultFalse;
    case FVariant::kObject: {
        FUnknown* unknown = value.getObject();
        CmObject* object = toCmObject(unknown);
        // Unlike set, which wraps foreign objects, append refuses them.
        if (!object)
            return kResultFalse;
        const bool owned = value.isOwned();
        // The set takes the variant's reference when it had one, else one of its own (sub-sets)
        // or a plain pointer (objects).
        object->addRef();
        value.setObject(unknown, false);
        if (object->isTypeOf("FAttributes", true)) {
            // Lists of sub-sets own their members, so the reference added above is handed over
            // whether or not the variant had one.
            if (!owner_.addSubAttributes(key, static_cast<FAttributes*>(object))) {
                object->release();
                return kResultFalse;
            }
            return kResultOk;
        }
        // A list of plain pointers takes no reference, so the one added above is given back before
        // the object is added. For an owned object it is kept and passes to the list.
        if (!owned)
            object->release();
        if (!owner_.addObject(key, object, owned)) {
            if (owned)
                object->release();
            return kResultFalse;
        }
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

tresult FAttributes::Face::setBinary(const char* key, const void* data, int32_t size, bool copy)
{
    return key && owner_.setBinary(key, data, size, copy) ? kResultOk : kResultFalse;
}

// Reads the value itself and moves no read position. An interface value or an empty object gives
// kResultFalse.
tresult FAttributes::Face::get(const char* key, FVariant& value)
{
    FStringIDAttribute* attribute = key ? owner_.find(key) : nullptr;
    if (!attribute)
        return kResultFalse;
    switch (attribute->getKind()) {
    case FAttributeValue::kInteger:
        value.setInt(attribute->getInt());
        return kResultOk;
    case FAttributeValue::kFloat:
        value.setFloat(attribute->getFloat());
        return kResultOk;
    case FAttributeValue::kString:
        // Chosen by the stored form, so reading does not convert the attribute's text.
        if (attribute->isWideString())
            value.setString16(attribute->getString16());
        else
            value.setString8(attribute->getString8());
        return kResultOk;
    case FAttributeValue::kObject: {
        CmObject* object = FAttributes::liveObjectOf(attribute->getObject());
        if (!object)
            return kResultFalse;
        // The variant does not own the object; a caller who keeps it longer than the set does must
        // add a reference.
        value.setObject(object, false);
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

// A name holds one value, so at most one of the list kinds below matches. At the end of a list the
// answer is kResultFalse and the list is rewound, so the next call starts over.
tresult FAttributes::Face::takeNext(const char* key, FVariant& value)
{
    if (!key)
        return kResultFalse;
    if (auto* ints = static_cast<FIntList*>(owner_.listOf(key, "FIntList"))) {
        const int32_t index = takePosition(*ints);
        if (index < 0)
            return kResultFalse;
        value.setInt(ints->at(index));
        return kResultOk;
    }
    if (auto* floats = static_cast<FFloatList*>(owner_.listOf(key, "FFloatList"))) {
        const int32_t index = takePosition(*floats);
        if (index < 0)
            return kResultFalse;
        value.setFloat(floats->at(index));
        return kResultOk;
    }
    if (owner_.listOf(key, "FSubList")) {
        FAttributes* set = owner_.getNextSubAttributes(key);
        if (!set)
            return kResultFalse;
        // The reference that getNextSubAttributes added passes to the variant, which is why it is
        // marked as owning.
        value.setObject(set->getIAttributes(), true);
        return kResultOk;
    }
    if (auto* strings = static_cast<FStringList*>(owner_.listOf(key, "FStringList"))) {
        const int32_t index = takePosition(*strings);
        if (index < 0)
            return kResultFalse;
        value.setString16(strings->at(index));
        return kResultOk;
    }
    auto* objects = static_cast<FObjectList*>(owner_.listOf(key, "FObjectList"));
    if (!objects)
        return kResultFalse;
    // An entry that gives no object (a stored copy of a class unknown here) is passed over, so
    // that a caller taking until the end gets every object after it too.
    CmObject* object = nullptr;
    // The position is tested before each call because getNextObject also answers null for an
    // unusable entry. With three entries, position 1 and nothing usable at index 1, the loop goes
    // on to index 2 and leaves the position at 3; the following call skips the loop, rewinds and
    // answers kResultFalse.
    while (!object && objects->getReadPosition() >= 0 && objects->getReadPosition() < objects->count())
        object = owner_.getNextObject(key, "CmObject");
    if (!object) {
        objects->rewind();
        return kResultFalse;
    }
    // String objects go out as plain text. The text is copied because it belongs to the object,
    // which is released before the variant is filled; the release precedes the null test so that a
    // failed copy drops the reference too.
    if (object->isTypeOf("CmString", true)) {
        auto* string = static_cast<CmString*>(object);
        if (string->isWide()) {
            char16_t* copy = newTextCopy(string->text16());
            object->release();
            if (!copy)
                return kResultFalse;
            value.setString16(copy, true);
        } else {
            char* copy = newTextCopy(string->text8());
            object->release();
            if (!copy)
                return kResultFalse;
            value.setString8(copy, true);
        }
        return kResultOk;
    }
    // The reference from getNextObject passes to the variant, so there is no release on this path.
    value.setObject(object, true);
    return kResultOk;
}

int32_t FAttributes::Face::countItems(const char* key) { return key ? owner_.getListCount(key) : 0; }

tresult FAttributes::Face::rewindList(const char* key) { return key && owner_.resetList(key) ? kResultOk : kResultFalse; }

tresult FAttributes::Face::rewindAllLists()
{
    owner_.resetReadPositions();
    return kResultOk;
}

tresult FAttributes::Face::copyBinary(const char* key, void* buffer, int32_t size)
{
    // A negative size has to be refused before the cast, which would turn -1 into 4294967295 and
    // overstate the room in the buffer.
    if (!key || size < 0)
        return kResultFalse;
    return owner_.getBinary(key, buffer, uint32_t(size)) ? kResultOk : kResultFalse;
}

int32_t FAttributes::Face::getBinarySize(const char* key) { return key ? int32_t(owner_.getBinarySize(key)) : 0; }

} // namespace vorn
