// The keyed attribute list.
#include "collect/fattributelist.h"

#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"

namespace vorn {

namespace {

// Keeps values under text or integer keys in one ordered array that is made on the first
// insertion, and moves such lists into and out of named sections of FAttributes. The setters get a
// slot, found or newly added, and write the value into it. Storing builds a fresh attribute set
// whose texts still belong to the list, and restoring copies the texts back and takes a reference
// of its own on objects. Integer keys become text keys on the way out and are decoded on the way
// in.
uint16_t objectFlags(int32_t mode)
{
    if (mode == FAttributeList::kTakeOver)
        return FAttributeValue::kOwned;
    if (mode == FAttributeList::kAddReference)
        return FAttributeValue::kRetained;
    return 0;
}

} // namespace

FAttributeList::FAttributeList(const FAttributeList& other)
{
    if (other.array_)
        array_ = new CmOrderedArray(*other.array_);
}

FAttributeList& FAttributeList::operator=(const FAttributeList& other)
{
    if (this == &other)
        return *this;
    // The copy is made before the old array is released, so an exception while copying leaves this
    // list as it was.
    CmOrderedArray* copy = other.array_ ? new CmOrderedArray(*other.array_) : nullptr;
    if (array_)
        array_->release();
    array_ = copy;
    return *this;
}

FAttributeList::~FAttributeList()
{
    if (array_)
        array_->release();
}

// Makes the array on first use, so the reading methods have to cope with a null array_. The array
// takes over the attributes added to it, which is why the slot methods keep no reference after a
// successful add.
CmOrderedArray* FAttributeList::ensureArray()
{
    if (!array_) {
        array_ = new CmOrderedArray(0, 10);
        array_->setOwnership(CmContainer::kTakesOver);
    }
    return array_;
}

// Searches with a temporary attribute that carries only the name and is dropped on return. The
// result is borrowed from the array, so callers must not release it, and it must not be used after
// the entry is removed.
FStringIDAttribute* FAttributeList::find(const ConstString& name) const
{
    if (!array_)
        return nullptr;
    auto key = IPtr<FStringIDAttribute>::adopt(new FStringIDAttribute(name));
    const int32_t index = array_->indexOf(key.get());
    return index < 0 ? nullptr : static_cast<FStringIDAttribute*>(array_->at(index));
}

FIntIDAttribute* FAttributeList::findByID(uint32_t id) const
{
    if (!array_)
        return nullptr;
    // The probe has the same type as the entries sought, and the cast below relies on the array
    // matching it only with an FIntIDAttribute.
    auto key = IPtr<FIntIDAttribute>::adopt(new FIntIDAttribute(id));
    const int32_t index = array_->indexOf(key.get());
    return index < 0 ? nullptr : static_cast<FIntIDAttribute*>(array_->at(index));
}

// Returns the attribute to write to, or null when a new one could not be added. With kCreateAppend
// the search is skipped, so the caller has to know that the name is new or accept a second entry
// under it. The flags go only into a new attribute; one that is found keeps its own.
FAttributeValue* FAttributeList::slotByName(const ConstString& name, int32_t flags)
{
    if (!(flags & FAttributeValue::kCreateAppend))
        if (FStringIDAttribute* existing = find(name))
            return existing;
    auto* attribute = new FStringIDAttribute(name, flags);
    if (!ensureArray()->add(attribute)) {
        // The array did not take the attribute, so the reference from new is still held here and
        // must be dropped.
        attribute->release();
        return nullptr;
    }
    return attribute;
}

FAttributeValue* FAttributeList::slotById(uint32_t id, int32_t flags)
{
    if (!(flags & FAttributeValue::kCreateAppend))
        if (FIntIDAttribute* existing = findByID(id))
            return existing;
    auto* attribute = new FIntIDAttribute(id, flags);
    if (!ensureArray()->add(attribute)) {
        attribute->release();
        return nullptr;
    }
    return attribute;
}

// The typed setters share this shape: false means that no slot could be had, and then nothing was
// stored.
bool FAttributeList::setInt(const ConstString& name, int64_t value, int32_t flags)
{
    FAttributeValue* slot = slotByName(name, flags);
    if (slot)
        slot->setInt(value);
    return slot != nullptr;
}

bool FAttributeList::setFloat(const ConstString& name, double value, int32_t flags)
{
    FAttributeValue* slot = slotByName(name, flags);
    if (slot)
        slot->setFloat(value);
    return slot != nullptr;
}

// A null text removes the entry and returns false, whether or not there was one, whereas a null
// object in setObject removes it and returns true.
bool FAttributeList::setString8(const ConstString& name, const char* text, bool copy, int32_t flags)
{
    if (!text) {
        remove(name);
        return false;
    }
    FAttributeValue* slot = slotByName(name, flags);
    // The slot's parameter has the opposite sense of copy, hence the negation.
    if (slot)
        slot->setString(text, !copy);
    return slot != nullptr;
}

bool FAttributeList::setString16(const ConstString& name, const char16_t* text, bool copy, int32_t flags)
{
    if (!text) {
        remove(name);
        return false;
    }
    FAttributeValue* slot = slotByName(name, flags);
    if (slot)
        slot->setString16(text, !copy);
    return slot != nullptr;
}

// The mode decides what happens to the reference: kTakeOver hands over the caller's, kAddReference
// asks for one of its own, and any other value sets no ownership flag. On false the object was not
// taken, so a caller using kTakeOver still has to release it.
bool FAttributeList::setObject(const ConstString& name, CmObject* object, int32_t mode, int32_t flags)
{
    if (!object) {
        remove(name);
        return true;
    }
    FAttributeValue* slot = slotByName(name, flags);
    if (slot)
        slot->setObject(object, objectFlags(mode));
    return slot != nullptr;
}

bool FAttributeList::setIntByID(uint32_t id, int64_t value, int32_t flags)
{
    FAttributeValue* slot = slotById(id, flags);
    if (slot)
        slot->setInt(value);
    return slot != nullptr;
}

bool FAttributeList::setFloatByID(uint32_t id, double value, int32_t flags)
{
    FAttributeValue* slot = slotById(id, flags);
    if (slot)
        slot->setFloat(value);
    return slot != nullptr;
}

bool FAttributeList::setString8ByID(uint32_t id, const char* text, bool copy, int32_t flags)
{
    if (!text) {
        removeByID(id);
        return false;
    }
    FAttributeValue* slot = slotById(id, flags);
    if (slot)
        slot->setString(text, !copy);
    return slot != nullptr;
}

bool FAttributeList::setString16ByID(uint32_t id, const char16_t* text, bool copy, int32_t flags)
{
    if (!text) {
        removeByID(id);
        return false;
    }
    FAttributeValue* slot = slotById(id, flags);
    if (slot)
        slot->setString16(text, !copy);
    return slot != nullptr;
}

bool FAttributeList::setObjectByID(uint32_t id, CmObject* object, int32_t mode, int32_t flags)
{
    if (!object) {
        removeByID(id);
        return true;
    }
    FAttributeValue* slot = slotById(id, flags);
    if (slot)
        slot->setObject(object, objectFlags(mode));
    return slot != nullptr;
}

bool FAttributeList::setInterfaceByID(uint32_t id, FUnknown* object, int32_t flags)
{
    if (!object) {
        removeByID(id);
        return true;
    }
    FAttributeValue* slot = slotById(id, flags);
    // There is no mode here: the interface is always stored as retained, so the caller keeps its
    // own reference.
    if (slot)
        slot->setInterface(object, FAttributeValue::kRetained);
    return slot != nullptr;
}

// The entry is looked up by key and then removed by identity, so one call takes out one attribute
// even if appending has made several with this name. find returns null without an array, which
// keeps array_ from being used while null.
bool FAttributeList::remove(const ConstString& name)
{
    FStringIDAttribute* attribute = find(name);
    return attribute && array_->removeIdentical(attribute);
}

bool FAttributeList::removeByID(uint32_t id)
{
    FIntIDAttribute* attribute = findByID(id);
    return attribute && array_->removeIdentical(attribute);
}

int32_t FAttributeList::count() const { return array_ ? array_->count() : 0; }

FAttributeValue* FAttributeList::at(int32_t index) const
{
    return array_ ? static_cast<FAttributeValue*>(array_->at(index)) : nullptr;
}

// Keyed lists as sections of attribute sets.

namespace {

constexpr const char* kDefaultSection = "Additional Attributes";

// Storing and restoring both resolve the name here, so a null section means the same one in both
// directions.
const char* sectionName(const char* section) { return section ? section : kDefaultSection; }

// Copies one value into the section set, pointing at the list's texts and objects.
void storeValue(FAttributes& section, const ConstString& key, FAttributeValue& value, bool wideTexts)
{
    const int32_t flags = FAttributeValue::kCreateAppend;
    switch (value.getKind()) {
    case FAttributeValue::kInteger:
        section.setInt(key, value.getInt(), flags);
        break;
    case FAttributeValue::kFloat:
        section.setFloat(key, value.getFloat(), flags);
        break;
    case FAttributeValue::kString:
        // Integer-keyed lists pass wideTexts and store their texts as 16-bit, while text-keyed
        // lists keep the width each value has. The texts are not copied, so the list must keep
        // them alive and unchanged while the section is in use.
        if (wideTexts || value.isWideString())
            section.setString16(key, value.getString16(), false, flags);
        else
            section.setString8(key, value.getString8(), false, flags);
        break;
    case FAttributeValue::kObject:
    case FAttributeValue::kInterface:
        if (CmObject* object = FAttributes::objectOf(value))
            section.setObject(key, object, false, flags);
        break;
    default:
        break;
    }
}

// Leaves out values marked transient and raw pointers, for which storeValue has no case.
bool isStorable(const FAttributeValue& value)
{
    return !(value.getFlags() & FAttributeValue::kTransient) && value.getKind() != FAttributeValue::kPointer;
}

// The key of an identifier: its bytes from the lowest as a text, or "IntID:%u" when a byte of
// that text is 128 or above, or when the text would not give the identifier back (a zero byte
// below a non-zero one, or no byte at all).
String keyOfId(uint32_t id)
{
    // The lowest byte comes first whatever the machine's byte order: 0x64636261 gives "abcd". The
    // fifth byte terminates a text of full length.
    char bytes[5] = {char(id & 0xFF), char((id >> 8) & 0xFF), char((id >> 16) & 0xFF), char(id >> 24), 0};
    int32_t length = 0;
    bool readable = true;
    while (length < 4 && bytes[length]) {
        readable = readable && uint8_t(bytes[length]) < 128;
        ++length;
    }
    // Finds non-zero bytes above the first zero one: 0x00610062 would read as "b" and lose the
    // rest, so it becomes "IntID:6357090". Testing length first also avoids a shift by 32, which
    // is undefined for this type.
    if (length == 0 || (length < 4 && (id >> (8 * length)) != 0))
        readable = false;
    if (!readable) {
        String key;
        key.printf8("IntID:%u", id);
        return key;
    }
    return String(bytes);
}

// The identifier of a section key; false for "IntID:" without a number.
bool idOfKey(const FString& key, uint32_t& id)
{
    const int32_t marker = key.findNext(0, ConstString("IntID:"));
    // The number starts after the 6 characters of "IntID:".
    if (marker >= 0)
        return key.scanUInt32(id, marker + 6, true);
    id = 0;
    // Reverses the byte order of keyOfId: "ab" gives 0x61 | 0x62 << 8, or 0x6261. Characters after
    // the fourth are ignored, and the uint8_t cast prevents sign extension into the higher bytes.
    for (int32_t i = 0; i < 4 && i < key.length(); ++i)
        id |= uint32_t(uint8_t(key.getChar8(i))) << (8 * i);
    return true;
}

// Sets a section value into the list under the key (copied texts, live objects owned).
template <class Setter>
void restoreValue(FStringIDAttribute& value, int32_t flags, Setter&& set)
{
    switch (value.getKind()) {
    case FAttributeValue::kInteger:
        set.integer(value.getInt(), flags);
        break;
    case FAttributeValue::kFloat:
        set.real(value.getFloat(), flags);
        break;
    case FAttributeValue::kString:
        if (value.isWideString())
            set.text16(value.getString16(), flags);
        else
            set.text8(value.getString8(), flags);
        break;
    case FAttributeValue::kObject:
    case FAttributeValue::kInterface: {
        CmObject* object = FAttributes::liveObjectOf(FAttributes::objectOf(value));
        if (object) {
            // This reference is the one the setter gives to the list with kTakeOver. The setter
            // releases it again if the list does not take it.
            object->addRef();
            set.object(object, flags);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

bool FAttributes::storeAttributeList(const FAttributeList& list, const char* section)
{
    IPtr<FAttributes> stored;
    for (int32_t i = 0; i < list.count(); ++i) {
        FAttributeValue* value = list.at(i);
        if (!isStorable(*value) || !value->isTypeOf("FStringIDAttribute", true))
            continue;
        // The set is made at the first storable value, so a list without any writes no section and
        // leaves one stored earlier as it is.
        if (!stored)
            stored = IPtr<FAttributes>::adopt(new FAttributes);
        storeValue(*stored, static_cast<FStringIDAttribute*>(value)->getName(), *value, false);
    }
    // On success the section's owner has taken over the reference, so the pointer must let go of
    // it. On failure the pointer keeps it and frees the set at the end of the function.
    if (stored && setObject(sectionName(section), stored.get(), true, 0))
        stored.detach();
    return true;
}

// Works like storeAttributeList but picks the integer-keyed entries, so a list with both kinds of
// key needs both calls to be stored completely.
bool FAttributes::storeIntKeyedList(FAttributeList& list, const char* section)
{
    IPtr<FAttributes> stored;
    for (int32_t i = 0; i < list.count(); ++i) {
        FAttributeValue* value = list.at(i);
        if (!isStorable(*value) || !value->isTypeOf("FIntIDAttribute", true))
            continue;
        if (!stored)
            stored = IPtr<FAttributes>::adopt(new FAttributes);
        storeValue(*stored, keyOfId(static_cast<FIntIDAttribute*>(value)->getID()), *value, true);
    }
    if (stored && setObject(sectionName(section), stored.get(), true, 0))
        stored.detach();
    return true;
}

bool FAttributes::restoreAttributeList(FAttributeList& list, const char* section, bool keepExisting) const
{
    FAttributes* stored = getAttributes(sectionName(section));
    if (!stored)
        return false;
    // Taken before the loop, while the list may still be empty. With nothing in it to replace,
    // entries can be appended without a search each; otherwise flags of 0 let the setters
    // overwrite the entry of the same key.
    const int32_t flags = (list.isEmpty() && !keepExisting) ? FAttributeValue::kCreateAppend : 0;
    for (int32_t i = 0; i < stored->countAttributes(); ++i) {
        FStringIDAttribute* value = stored->attributeAt(i);
        const FString& key = value->getName();
        // Checked against the growing list, so a key repeated in the section keeps its first value
        // when keepExisting is set.
        if (keepExisting && list.find(key))
            continue;
        // Ties the list and key to the calls made by restoreValue. It holds references, so it must
        // not outlive this pass of the loop.
        struct
        {
            FAttributeList& list;
            const FString& key;
            void integer(int64_t v, int32_t f) { list.setInt(key, v, f); }
            void real(double v, int32_t f) { list.setFloat(key, v, f); }
            void text8(const char* t, int32_t f) { list.setString8(key, t, true, f); }
            void text16(const char16_t* t, int32_t f) { list.setString16(key, t, true, f); }
            void object(CmObject* o, int32_t f)
            {
                if (!list.setObject(key, o, FAttributeList::kTakeOver, f))
                    o->release();
            }
        } setter{list, key};
        restoreValue(*value, flags, setter);
    }
    return true;
}

bool FAttributes::restoreIntKeyedList(FAttributeList& list, const char* section, bool keepExisting) const
{
    FAttributes* stored = getAttributes(sectionName(section));
    if (!stored)
        return false;
    const int32_t flags = (list.isEmpty() && !keepExisting) ? FAttributeValue::kCreateAppend : 0;
    for (int32_t i = 0; i < stored->countAttributes(); ++i) {
        FStringIDAttribute* value = stored->attributeAt(i);
        uint32_t id = 0;
        // A key whose number cannot be read is passed over, and the remaining values are still
        // restored.
        if (!idOfKey(value->getName(), id))
            continue;
        if (keepExisting && list.findByID(id))
            continue;
        // The counterpart for integer keys: the same calls go to the ByID setters, and the decoded
        // id is held by value.
        struct
        {
            FAttributeList& list;
            uint32_t id;
            void integer(int64_t v, int32_t f) { list.setIntByID(id, v, f); }
            void real(double v, int32_t f) { list.setFloatByID(id, v, f); }
            void text8(const char* t, int32_t f) { list.setString8ByID(id, t, true, f); }
            void text16(const char16_t* t, int32_t f) { list.setString16ByID(id, t, true, f); }
            void object(CmObject* o, int32_t f)
            {
                if (!list.setObjectByID(id, o, FAttributeList::kTakeOver, f))
                    o->release();
            }
        } setter{list, id};
        restoreValue(*value, flags, setter);
    }
    return true;
}

} // namespace vorn
