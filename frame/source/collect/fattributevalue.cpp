// The typed attribute value and its name-keyed and identifier-keyed forms.
#include "collect/fattributevalue.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmheldcopies.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <new>

namespace vorn {

namespace {

FUnknown* createAttributeValue() { return static_cast<CmObject*>(new FAttributeValue); }
FUnknown* createStringIDAttribute() { return static_cast<CmObject*>(new FStringIDAttribute); }
FUnknown* createIntIDAttribute() { return static_cast<CmObject*>(new FIntIDAttribute); }

} // namespace

MetaClass FAttributeValue::metaClass("FAttributeValue", &createAttributeValue, nullptr, &CmObject::metaClass);
MetaClass FStringIDAttribute::metaClass("FStringIDAttribute", &createStringIDAttribute, nullptr,
                                        &FAttributeValue::metaClass);
MetaClass FIntIDAttribute::metaClass("FIntIDAttribute", &createIntIDAttribute, nullptr,
                                     &FAttributeValue::metaClass);

// Foreign objects are asked for this identifier through queryInterface, so it has to stay the same
// as the one they answer to. The static local is built on the first call, and later calls return
// the same object.
const FUID& ICloneable::iid()
{
    static const FUID id = FUID::fromInts(0xD45406B9, 0x3A2D4443, 0x9DAD9BA9, 0x85A1454B);
    return id;
}

// The two enumerations use different bits, so the flags are translated one by one. Creation flags
// 9 (transient, by reference) give 0x0840; 5 gives just 0x0040, since the append bit has no
// attribute flag.
uint16_t FAttributeValue::flagsFromCreationFlags(int32_t creationFlags)
{
    uint16_t flags = 0;
    if (creationFlags & kCreateTransient)
        flags |= kTransient;
    if (creationFlags & kCreateNotCopied)
        flags |= kNotCopied;
    if (creationFlags & kCreateByReference)
        flags |= kByReference;
    return flags;
}

namespace {

// The copy of an owned object, made once within the copy of the tree holding it. A set met
// again inside its own copy gets an empty set in its place, so that the copy ends and readers
// of the value still find a set.
CmObject* copyOfOwned(const CmObject& object)
{
    HeldCopies copies;
    // For an object that is not a set, a null copy is passed on as it is, and the new value then
    // holds null.
    CmObject* copy = copies.copyOf(object);
    if (!copy && object.isTypeOf("FAttributes", true))
        return new FAttributes;
    return copy;
}

} // namespace

// The flags are copied first and the body then builds a payload that fits them. Where no fitting
// payload can be had, the flags are changed instead, so that clear() later gives back exactly what
// this copy took.
FAttributeValue::FAttributeValue(const FAttributeValue& other) : CmObject(other), flags_(other.flags_)
{
    switch (other.getKind()) {
    case kObject:
        // With neither holding flag the copy shares the plain pointer and takes no reference, so
        // the object must outlive both values.
        payload_.object = other.payload_.object;
        if (!payload_.object)
            break;
        if (flags_ & kOwned)
            payload_.object = copyOfOwned(*payload_.object);
        else if (flags_ & kRetained)
            payload_.object->addRef();
        break;
    case kInterface:
        payload_.unknown = other.payload_.unknown;
        if (!payload_.unknown)
            break;
        if (flags_ & kOwned) {
            FUnknown* copy = nullptr;
            if (IPtr<ICloneable> cloneable = vorn::queryInterface<ICloneable>(payload_.unknown)) {
                // Its own code copies what it holds, apart from the holders' copies.
                HeldCopies::Aside aside;
                copy = cloneable->clone();
            }
            if (copy) {
                payload_.unknown = copy;
            } else {
                // Without a clone the copy shares the original interface, and its flags must say
                // so: 0x0120 becomes 0x0110. The reference added next is the one clear() releases.
                flags_ = uint16_t((flags_ & ~kOwned) | kRetained);
                payload_.unknown->addRef();
            }
        } else if (flags_ & kRetained) {
            payload_.unknown->addRef();
        }
        break;
    case kString:
        // This is the same bit as kRetained, so it means something else once the kind is known. A
        // copy of a pointed text points at the same caller's text, which must then outlive the
        // copy too.
        if (flags_ & kPointed)
            payload_.pointer = other.payload_.pointer;
        else
            payload_.string = other.payload_.string ? new CmString(*other.payload_.string) : nullptr;
        break;
    default:
        payload_ = other.payload_;
        break;
    }
}

FAttributeValue::~FAttributeValue() { clear(); }

// What to release is decided from the flags, so setters call this before they write new ones. The
// kind survives with a null payload, and code that switches on the kind has to expect that null.
void FAttributeValue::clear()
{
    switch (getKind()) {
    case kObject:
    case kInterface:
        if (payload_.unknown && (flags_ & (kRetained | kOwned)))
            payload_.unknown->release();
        break;
    case kString:
        // For a text the shared bit works the other way round: set, it means that nothing is held
        // and nothing may be released.
        if (!(flags_ & kPointed) && payload_.string)
            payload_.string->release();
        break;
    default:
        break;
    }
    // Zeroing the 64-bit member nulls the pointer members as well, so a second clear() finds
    // nothing to release.
    payload_.integer = 0;
}

// Does the common part of setObject and setInterface: drops the old payload, then records kind and
// holding. The payload stays null here, and the caller must store the pointer right afterwards.
void FAttributeValue::setReference(FUnknown* object, uint16_t kind, uint16_t flags)
{
    clear();
    // A value holds at most one reference: owning wins over retaining.
    uint16_t holding = flags & (kRetained | kOwned);
    // Passing both flags (0x0030) leaves 0x0020, so no reference is added and the caller's is
    // taken over.
    if (holding & kOwned)
        holding = kOwned;
    flags_ = uint16_t((flags_ & kAttributeMask) | kind | holding);
    if (object && holding == kRetained)
        object->addRef();
}

// Works out the difference between the reference held now and the one asked for. Retained to owned
// releases the caller's extra reference, held to plain releases the value's own, and plain to
// retained adds one. Plain to owned, or owned to retained, needs no call, because the one
// reference just changes its meaning.
void FAttributeValue::rehold(FUnknown* object, uint16_t flags)
{
    const bool held = (flags_ & (kRetained | kOwned)) != 0;
    uint16_t holding = flags & (kRetained | kOwned);
    if (holding & kOwned)
        holding = kOwned;
    // Owning takes the caller's reference, which is one too many when the value holds one already.
    if ((holding == kOwned && held) || (holding == 0 && held))
        object->release();
    else if (holding == kRetained && !held)
        object->addRef();
    // Kind and attribute flags stay as they were, since the payload is the same object.
    flags_ = uint16_t((flags_ & ~(kRetained | kOwned)) | holding);
}

void FAttributeValue::setObject(CmObject* object, uint16_t flags)
{
    // The ordinary path calls clear() first, which could destroy the very object being set if the
    // value had the last reference. Null takes the ordinary path, as there is nothing to count.
    if (getKind() == kObject && payload_.object == object && object) {
        rehold(object, flags);
        return;
    }
    setReference(object, kObject, flags);
    payload_.object = object;
}

void FAttributeValue::setInterface(FUnknown* object, uint16_t flags)
{
    if (getKind() == kInterface && payload_.unknown == object && object) {
        rehold(object, flags);
        return;
    }
    setReference(object, kInterface, flags);
    payload_.unknown = object;
}

// No reference is added or released. The caller gets one to release if the flags say kRetained or
// kOwned; they stay readable afterwards, and the null payload keeps clear() from releasing the
// object again.
CmObject* FAttributeValue::takeObject()
{
    if (getKind() != kObject)
        return nullptr;
    CmObject* object = payload_.object;
    payload_.object = nullptr;
    return object;
}

void FAttributeValue::setInt(int64_t value)
{
    // Must come before the new flags: clear() reads the old kind to know whether the payload is a
    // reference.
    clear();
    flags_ = uint16_t((flags_ & kAttributeMask) | kInteger);
    payload_.integer = value;
}

void FAttributeValue::setFloat(double value)
{
    clear();
    flags_ = uint16_t((flags_ & kAttributeMask) | kFloat);
    payload_.real = value;
}

void FAttributeValue::setPointer(void* pointer)
{
    clear();
    flags_ = uint16_t((flags_ & kAttributeMask) | kPointer);
    payload_.pointer = pointer;
}

CmString* FAttributeValue::ownedString() const
{
    return getKind() == kString && !(flags_ & kPointed) ? payload_.string : nullptr;
}

// Lets the text getters treat a CmString stored through setObject like an owned text. No reference
// is added for the caller.
CmString* FAttributeValue::anyString() const
{
    if (CmString* string = ownedString())
        return string;
    CmObject* object = getObject();
    return object && object->isTypeOf("CmString", true) ? static_cast<CmString*>(object) : nullptr;
}

// Chooses between pointing, copying anew and refilling the CmString already owned. The branches
// test the old flags, so the new ones are written last.
void FAttributeValue::assignText(const void* text, bool wide, bool point)
{
    const uint16_t kept = flags_ & kAttributeMask;
    // The check for a non-null buffer keeps a null text from matching a string that has no buffer.
    if (CmString* owned = ownedString(); owned && owned->rawBuffer() && owned->rawBuffer() == text) {
        // The value's own text: pointing at it would leave a dangling pointer once the string
        // goes, copying it changes nothing.
        return;
    }
    const auto ownedCopy = [&] {
        return CmString::make(wide ? ConstString(static_cast<const char16_t*>(text))
                                   : ConstString(static_cast<const char*>(text)));
    };
    if (getKind() != kString || (flags_ & kPointed)) {
        // A pointed text gets here too but holds nothing, so its pointer can simply be
        // overwritten.
        if (getKind() != kString)
            clear();
        if (point)
            payload_.pointer = const_cast<void*>(text);
        else
            payload_.string = ownedCopy();
    } else if (point) {
        // The value owns a CmString here, and its reference has to go before the pointer is
        // overwritten.
        clear();
        payload_.pointer = const_cast<void*>(text);
    } else if (payload_.string) {
        // The existing CmString is refilled, which saves a new object.
        if (wide)
            payload_.string->assign16(static_cast<const char16_t*>(text));
        else
            payload_.string->assign8(static_cast<const char*>(text));
    } else {
        // Reached when clear() has left a text value with a null payload.
        payload_.string = ownedCopy();
    }
    // With kTransient set, a copied 16-bit text gives 0x0448 and a pointed one 0x0458.
    flags_ = uint16_t(kept | kString | (point ? kPointed : 0) | (wide ? kWide : 0));
}

void FAttributeValue::setString(const char* text, bool point) { assignText(text, false, point); }

void FAttributeValue::setString16(const char16_t* text, bool point) { assignText(text, true, point); }

// Payload and flag change after the copy has succeeded, so a failure leaves the value as it was.
// True also means that there was nothing to copy. kWide stays, because the copy has the width of
// the source.
bool FAttributeValue::makeOwnedCopy()
{
    if (getKind() != kString || !(flags_ & kPointed))
        return true;
    const bool wide = (flags_ & kWide) != 0;
    CmString* copy = CmString::make(wide ? ConstString(payload_.text16) : ConstString(payload_.text8), std::nothrow);
    if (!copy)
        return false;
    payload_.string = copy;
    flags_ &= uint16_t(~kPointed);
    return true;
}

bool FAttributeValue::isWideString() const
{
    // For a pointed text the flag is the sole record of the width; a CmString knows its own.
    if (getKind() == kString && (flags_ & kPointed))
        return (flags_ & kWide) != 0;
    const CmString* string = anyString();
    return string && string->isWide();
}

// Not const, because reading may change the value: a pointed 16-bit text becomes an owned copy,
// which is then converted. If that copy cannot be had, the value still points, neither helper
// finds a string and the result is null.
const char* FAttributeValue::getString8()
{
    if (getKind() == kString && (flags_ & kPointed)) {
        if (!(flags_ & kWide))
            return payload_.text8;
        makeOwnedCopy();
    }
    // The owned string converts itself; the width flag follows it.
    if (ownedString())
        flags_ &= uint16_t(~kWide);
    const CmString* string = anyString();
    return string ? string->text8() : nullptr;
}

const char16_t* FAttributeValue::getString16()
{
    if (getKind() == kString && (flags_ & kPointed)) {
        // A pointed text of the right width is returned as the caller's own pointer, without a
        // copy.
        if (flags_ & kWide)
            return payload_.text16;
        makeOwnedCopy();
    }
    if (ownedString())
        flags_ |= kWide;
    const CmString* string = anyString();
    return string ? string->text16() : nullptr;
}

// Unlike getString8 and getString16, this ignores a CmString held as an object, and it leaves the
// value unchanged.
ConstString FAttributeValue::getText() const
{
    if (getKind() != kString)
        return ConstString();
    if (flags_ & kPointed)
        return (flags_ & kWide) ? ConstString(payload_.text16) : ConstString(payload_.text8);
    return payload_.string ? ConstString(*payload_.string) : ConstString();
}

// Doubles are not converted: a value of 3.7 gives 0. Reading a text goes through getString16, so
// an 8-bit text is held in 16 bits afterwards.
int64_t FAttributeValue::getInt()
{
    if (getKind() == kInteger)
        return payload_.integer;
    int64_t value = 0;
    if (getKind() == kString)
        if (const char16_t* text = getString16(); text && ConstString(text).scanInt64(value, 0, false))
            return value;
    return 0;
}

// An integer value gives 0 here, not its number. Texts are scanned in their stored width through
// getText, which is why this one can be const.
double FAttributeValue::getFloat() const
{
    if (getKind() == kFloat)
        return payload_.real;
    double value = 0;
    if (getKind() == kString && getText().scanFloat(value, 0, false))
        return value;
    return 0;
}

bool FAttributeValue::writeBinary(CmStreamContext& archive) const
{
    const uint16_t kind = getKind();
    const bool ownedText = kind == kString && !(flags_ & kPointed) && payload_.string;
    // Refusing before the first write keeps flags without a payload out of the stream. A null
    // object or interface passes, whereas a null text does not.
    if (kind != kObject && kind != kInterface && kind != kInteger && kind != kFloat && !ownedText)
        return false;
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeInt16u(flags_))
        return false;
    switch (kind) {
    case kObject:
        if (!archive.writeObject(payload_.object, !isArchivedByReference()))
            return false;
        break;
    case kInterface: {
        // The wrapper lives just for this record; adopt takes over its first reference, so it is
        // released on leaving the block.
        IPtr<CmDelegatingUnknown> wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(payload_.unknown));
        if (!wrapper->writeBinary(archive))
            return false;
        break;
    }
    case kString:
        if (!archive.writeObject(payload_.string, true))
            return false;
        break;
    case kInteger:
        if (!streamer.writeInt64(payload_.integer))
            return false;
        break;
    // Only kFloat can arrive here, since the test at the top has turned away the other kinds.
    default:
        if (!streamer.writeDouble(payload_.real))
            return false;
        break;
    }
    return archive.getResult() == 0;
}

bool FAttributeValue::readBinary(CmStreamContext& archive)
{
    // Releasing comes first, as it needs the old flags. Zero flags then make the value empty until
    // a payload has been read.
    clear();
    flags_ = 0;
    FStreamer& streamer = archive.getStreamer();
    uint16_t flags = 0;
    if (!streamer.readInt16u(flags)) {
        archive.setError(kUnreadableValue, className());
        return false;
    }
    // Only the attribute flags are taken over from the record. Holding and width are set again
    // below to match what was actually read.
    const uint16_t kept = flags & kAttributeMask;
    switch (flags & kKindMask) {
    case kObject: {
        CmObject* object = archive.readHeldObject("CmObject", true);
        // The record's reference is the value's own, whatever the flags written said.
        const uint16_t holding = (flags & kRetained) && !(flags & kOwned) ? kRetained : kOwned;
        flags_ = uint16_t(kept | kObject | holding);
        payload_.object = object;
        // A null object is a valid result as long as the archive reports no error.
        return object || archive.getResult() == 0;
    }
    case kInterface: {
        IPtr<CmDelegatingUnknown> wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(nullptr));
        if (!wrapper->readBinary(archive))
            return false;
        FUnknown* object = wrapper->getObject();
        // The wrapper gives up its own reference when it goes out of scope, so the value needs one
        // of its own.
        if (object)
            object->addRef();
        // An interface written as a plain pointer comes back retained, where an object would come
        // back owned.
        const uint16_t holding = (flags & kOwned) ? kOwned : kRetained;
        flags_ = uint16_t(kept | kInterface | holding);
        payload_.unknown = object;
        return object || archive.getResult() == 0;
    }
    case kString: {
        CmObject* object = archive.readHeldObject("CmString", true);
        // A null text is a failure, in keeping with writeBinary, which refuses to write one.
        if (!object)
            return false;
        if (!object->isTypeOf("CmString", true)) {
            object->release();
            return false;
        }
        CmString* string = static_cast<CmString*>(object);
        // The width comes from the string that was read, not from the flags written. kPointed is
        // dropped, since the value now owns the text.
        flags_ = uint16_t(kept | kString | (string->isWide() ? kWide : 0));
        payload_.string = string;
        return true;
    }
    case kInteger: {
        int64_t value = 0;
        if (!streamer.readInt64(value))
            return false;
        flags_ = uint16_t(kept | kInteger);
        payload_.integer = value;
        return true;
    }
    case kFloat: {
        double value = 0;
        if (!streamer.readDouble(value))
            return false;
        flags_ = uint16_t(kept | kFloat);
        payload_.real = value;
        return true;
    }
    // The whole masked kind has to match, so a mixture such as 0x0003 ends here, as do plain
    // pointers and empty values.
    default:
        archive.setError(kUnreadableValue, className());
        return false;
    }
}

FStringIDAttribute::FStringIDAttribute(const ConstString& name, int32_t creationFlags) : name_(name)
{
    setAttributeFlags(flagsFromCreationFlags(creationFlags));
}

// The block holds the attribute followed by the characters of its name. The attribute is
// constructed with an empty name first, because name_ must exist before placeIn can direct it to
// the space behind the object. The size asked for and the text placed must come from the same
// name.
FStringIDAttribute* FStringIDAttribute::make(const ConstString& name, int32_t creationFlags)
{
    void* block = ::operator new(sizeof(FStringIDAttribute) + String::placedBytes(name));
    auto* attribute = ::new (block) FStringIDAttribute(ConstString(), creationFlags);
    attribute->name_.placeIn(static_cast<char*>(block) + sizeof(FStringIDAttribute), name);
    return attribute;
}

// The values play no part: two attributes with the same name are equal even if one holds 1 and the
// other 2.
bool FStringIDAttribute::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FStringIDAttribute", true))
        return other == this;
    return hasName(static_cast<const FStringIDAttribute*>(other)->name_);
}

int32_t FStringIDAttribute::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FStringIDAttribute", true))
        return CmObject::compare(other);
    const int32_t result = name_.compare(static_cast<const FStringIDAttribute*>(other)->name_);
    // Reduces the string comparison to -1, 0 or 1, whatever its magnitude.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// The name goes out before the value is examined, so a refused value returns false with the name
// already in the stream.
bool FStringIDAttribute::writeBinary(CmStreamContext& archive) const
{
    return writeArchivedString(archive.getStreamer(), name_) && FAttributeValue::writeBinary(archive);
}

// Must read in the order writeBinary writes. The name may already be replaced when reading the
// value fails.
bool FStringIDAttribute::readBinary(CmStreamContext& archive)
{
    return readArchivedString(archive.getStreamer(), name_) && FAttributeValue::readBinary(archive);
}

FIntIDAttribute::FIntIDAttribute(uint32_t id, int32_t creationFlags) : id_(id)
{
    setAttributeFlags(flagsFromCreationFlags(creationFlags));
}

bool FIntIDAttribute::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FIntIDAttribute", true))
        return other == this;
    return id_ == static_cast<const FIntIDAttribute*>(other)->id_;
}

int32_t FIntIDAttribute::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FIntIDAttribute", true))
        return CmObject::compare(other);
    const uint32_t id = static_cast<const FIntIDAttribute*>(other)->id_;
    // Compared, not subtracted: for 1 and 0xFFFFFFFF the unsigned difference would wrap to 2 and
    // put the smaller identifier last, while this gives -1.
    return id_ > id ? 1 : (id_ < id ? -1 : 0);
}

bool FIntIDAttribute::writeBinary(CmStreamContext& archive) const
{
    return archive.getStreamer().writeInt32u(id_) && FAttributeValue::writeBinary(archive);
}

// The identifier comes first, as written, and is already replaced if the value then fails to read.
bool FIntIDAttribute::readBinary(CmStreamContext& archive)
{
    return archive.getStreamer().readInt32u(id_) && FAttributeValue::readBinary(archive);
}

} // namespace vorn
