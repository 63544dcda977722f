// The attribute set and its single-value operations.
#include "collect/fattributes.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/cmbuffer.h"
#include "collect/cmheldcopies.h"
#include "collect/fmemorystream.h"
#include "collect/fstoredobject.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

// Keeps named, typed values in one reference-counted array and reads them back, converting between
// numbers and texts where it can. The setters get their attribute from attributeForSet, which
// reuses the first one of the name or appends a new one, and then put the payload into it. The
// readers go through find and choose by the kind of the stored value; the narrower number readers
// rest on getInt64 and getDouble, the binary ones on binaryOf. After store or restore two sets
// hold the same array, so a change through either shows in both, while clone builds an array of
// its own.
FUnknown* createAttributes() { return static_cast<CmObject*>(new FAttributes); }

// A double as a 64-bit integer, truncated toward zero and clamped to the range; false for NaN.
bool truncateToInt64(double real, int64_t& value)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(real))
        return false;
    // 2^63 is exact as a double, while the largest int64_t, 2^63 - 1, is not and would round up to
    // it. Hence the test with >=: 1e19 gives the maximum, and -2.7 passes both tests and is cast
    // to -2.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (real >= kLimit)
        value = std::numeric_limits<int64_t>::max();
    else if (real <= -kLimit)
        value = std::numeric_limits<int64_t>::min();
    else
        value = static_cast<int64_t>(real);
    return true;
}

template <class T>
bool getNarrowed(const FAttributes& set, const ConstString& name, T& value)
{
    int64_t wide = 0;
    if (!set.getInt64(name, wide))
        return false;
    // The cast keeps the low bits without a range check: 300 read as int8_t gives 44, and -1 read
    // as uint16_t gives 65535. A double of 1e19 is first clamped to the int64_t maximum, so as
    // int32_t it reads -1.
    value = static_cast<T>(wide);
    return true;
}

} // namespace

MetaClass FAttributes::metaClass("FAttributes", &createAttributes, nullptr, &CmObject::metaClass, 0);

namespace {

MetaClass gAttributesAlias(FAttributes::metaClass, "Attributes");

} // namespace

FAttributes::~FAttributes()
{
    // Drops one reference only: a set that shares the array keeps it and its attributes alive.
    if (array_)
        array_->release();
}

CmArray* FAttributes::ensureArray() const
{
    if (!array_) {
        // Doubling: a fixed step of 10 made every tenth insertion copy the whole array, which
        // is quadratic in the size of the set.
        array_ = new CmArray(0, -1);
        // Must be set before the first add. From then on an added attribute's reference belongs to
        // the array, which is why callers release an attribute only when add fails.
        array_->setOwnership(CmContainer::kTakesOver);
    }
    return array_;
}

void FAttributes::copyList(const FAttributes& source)
{
    const int32_t count = source.countAttributes();
    for (int32_t i = 0; i < count; ++i) {
        const FStringIDAttribute* attribute = source.attributeAt(i);
        if (attribute->getFlags() & FAttributeValue::kNotCopied)
            continue;
        // The clone comes with one reference, which passes to the array or is released here when
        // add refuses it.
        CmObject* copy = attribute->clone();
        if (!ensureArray()->add(copy))
            copy->release();
    }
}

CmObject* FAttributes::clone() const
{
    // The values copy the sets, lists and containers of the tree through one table, so that a
    // set held in several places, as an old object record can hold one, is copied once.
    HeldCopies copies;
    // The table above is not used by name: it works by being alive while the values are cloned, so
    // it has to stay a local declared before copyList runs.
    auto* copy = new FAttributes;
    copy->ensureArray();
    copy->copyList(*this);
    return copy;
}

bool FAttributes::store(FAttributes& target) const
{
    // An empty set makes its array here too; otherwise there would be nothing to share, and later
    // additions to one set would not show in the other.
    CmArray* shared = ensureArray();
    if (target.array_ != shared) {
        // The new reference is taken before the old array is let go. When both sets already share
        // the array, or the target is this set, the test above skips the exchange and the counts
        // stay as they are.
        shared->addRef();
        if (target.array_)
            target.array_->release();
        target.array_ = shared;
    }
    return true;
}

bool FAttributes::restore(const FAttributes& source)
{
    // The same sharing with the roles swapped. The source is const but may still gain an array,
    // since array_ is mutable.
    source.store(*this);
    return true;
}

bool FAttributes::removeAll()
{
    // Empties the array instead of dropping it, so every set that shares it becomes empty as well.
    if (array_)
        array_->removeAll();
    return true;
}

FStringIDAttribute* FAttributes::find(const ConstString& name) const
{
    // The array holds only attributes made by this class, so the items need no type test.
    const int32_t count = countAttributes();
    // A linear walk, so each lookup by name costs time in proportion to the set's size. Code that
    // visits many attributes does better with countAttributes and attributeAt.
    for (int32_t i = 0; i < count; ++i) {
        FStringIDAttribute* attribute = attributeAt(i);
        if (attribute->hasName(name))
            return attribute;
    }
    return nullptr;
}

int32_t FAttributes::countAttributes() const { return array_ ? array_->count() : 0; }

FStringIDAttribute* FAttributes::attributeAt(int32_t index) const
{
    return array_ ? static_cast<FStringIDAttribute*>(array_->at(index)) : nullptr;
}

FStringIDAttribute* FAttributes::attributeForSet(const ConstString& name, int32_t creationFlags)
{
    // With kCreateAppend the search is skipped: appending "a" = 2 behind "a" = 1 keeps both, and
    // lookups go on answering 1. When an attribute is found, creationFlags has no effect on it.
    if (!(creationFlags & FAttributeValue::kCreateAppend))
        if (FStringIDAttribute* attribute = find(name))
            return attribute;
    FStringIDAttribute* attribute = FStringIDAttribute::make(name, creationFlags);
    // The attribute enters the array before it has its payload, so the caller has to set one right
    // away. The pointer returned is borrowed from the array.
    if (!ensureArray()->add(attribute)) {
        attribute->release();
        return nullptr;
    }
    return attribute;
}

bool FAttributes::setInt(const ConstString& name, int64_t value, int32_t creationFlags)
{
    FStringIDAttribute* attribute = attributeForSet(name, creationFlags);
    if (!attribute)
        return false;
    attribute->setInt(value);
    return true;
}

bool FAttributes::setFloat(const ConstString& name, double value, int32_t creationFlags)
{
    FStringIDAttribute* attribute = attributeForSet(name, creationFlags);
    if (!attribute)
        return false;
    attribute->setFloat(value);
    return true;
}

bool FAttributes::setString8(const ConstString& name, const char* text, bool copy, int32_t creationFlags)
{
    // Null removes the first attribute of the name even under kCreateAppend, unlike setObject, and
    // the answer is false whether or not there was one.
    if (!text) {
        removeAttribute(name);
        return false;
    }
    FStringIDAttribute* attribute = attributeForSet(name, creationFlags);
    if (!attribute)
        return false;
    // The value's flag means the opposite of copy: true makes it refer to the caller's text.
    attribute->setString(text, !copy);
    return true;
}

bool FAttributes::setString16(const ConstString& name, const char16_t* text, bool copy, int32_t creationFlags)
{
    if (!text) {
        removeAttribute(name);
        return false;
    }
    FStringIDAttribute* attribute = attributeForSet(name, creationFlags);
    if (!attribute)
        return false;
    attribute->setString16(text, !copy);
    return true;
}

bool FAttributes::setString(const ConstString& name, const ConstString& text, bool copy, int32_t creationFlags)
{
    if (text.isWide())
        return setString16(name, static_cast<const char16_t*>(text.rawBuffer()), copy, creationFlags);
    return setString8(name, static_cast<const char*>(text.rawBuffer()), copy, creationFlags);
}

bool FAttributes::setObject(const ConstString& name, CmObject* object, bool own, int32_t creationFlags)
{
    if (!object) {
        // An append of null leaves the existing attributes of the name alone. Both ways count as
        // success.
        if (!(creationFlags & FAttributeValue::kCreateAppend))
            removeAttribute(name);
        return true;
    }
    FStringIDAttribute* attribute = attributeForSet(name, creationFlags);
    // The object has not been handed on yet, so even with own the caller still holds its reference
    // after this failure.
    if (!attribute)
        return false;
    attribute->setObject(object, own ? FAttributeValue::kOwned : 0);
    return true;
}

bool FAttributes::setOptionalObject(const ConstString& name, CmObject* object, bool own, int32_t creationFlags)
{
    return object ? setObject(name, object, own, creationFlags) : true;
}

bool FAttributes::setBinary(const ConstString& name, const void* data, int32_t size, bool copy, int32_t creationFlags)
{
    // Null data with size 0 passes and makes an empty value. Refusing negative sizes also keeps
    // the cast to uint32_t below exact.
    if (size < 0 || (!data && size > 0))
        return false;
    // The new block carries one reference. It goes to the attribute through kOwned, or is released
    // below when no attribute could be had.
    CmObject* block = copy ? static_cast<CmObject*>(new CmBuffer(data, uint32_t(size)))
                           : static_cast<CmObject*>(new FAttrBuffer(data, size));
    FStringIDAttribute* attribute = attributeForSet(name, creationFlags);
    if (!attribute) {
        block->release();
        return false;
    }
    attribute->setObject(block, FAttributeValue::kOwned);
    return true;
}

bool FAttributes::hasAttribute(const ConstString& name) const { return find(name) != nullptr; }

bool FAttributes::removeAttribute(const ConstString& name)
{
    FStringIDAttribute* attribute = find(name);
    // array_ cannot be null once find has answered an attribute. With "a" = 1 and "a" = 2 in the
    // set, removing "a" once makes 2 the value that lookups see.
    return attribute && array_->remove(attribute);
}

bool FAttributes::getInt64(const ConstString& name, int64_t& value) const
{
    FStringIDAttribute* attribute = find(name);
    if (!attribute)
        return false;
    switch (attribute->getKind()) {
    case FAttributeValue::kInteger:
        value = attribute->getInt();
        return true;
    case FAttributeValue::kFloat:
        return truncateToInt64(attribute->getFloat(), value);
    case FAttributeValue::kString: {
        // Scanned into a local so that a failed scan leaves the caller's value as it was.
        int64_t scanned = 0;
        if (!attribute->getText().scanInt64(scanned, 0, true))
            return false;
        value = scanned;
        return true;
    }
    default:
        return false;
    }
}

bool FAttributes::getInt8(const ConstString& name, int8_t& value) const { return getNarrowed(*this, name, value); }
bool FAttributes::getUInt8(const ConstString& name, uint8_t& value) const { return getNarrowed(*this, name, value); }
bool FAttributes::getInt16(const ConstString& name, int16_t& value) const { return getNarrowed(*this, name, value); }
bool FAttributes::getUInt16(const ConstString& name, uint16_t& value) const { return getNarrowed(*this, name, value); }
bool FAttributes::getInt32(const ConstString& name, int32_t& value) const { return getNarrowed(*this, name, value); }
bool FAttributes::getUInt32(const ConstString& name, uint32_t& value) const { return getNarrowed(*this, name, value); }

bool FAttributes::getBool(const ConstString& name, bool& value) const
{
    int64_t wide = 0;
    if (!getInt64(name, wide))
        return false;
    // Works on the truncated integer: 0.5 becomes 0 and reads as false, as does -1, while the text
    // "3" reads as true.
    value = wide > 0;
    return true;
}

int64_t FAttributes::getIntValue(const ConstString& name) const
{
    int64_t value = 0;
    // A 0 can be a stored zero, an absent name or a value that does not convert; getInt64 tells
    // these apart by its answer.
    return getInt64(name, value) ? value : 0;
}

bool FAttributes::getDouble(const ConstString& name, double& value) const
{
    FStringIDAttribute* attribute = find(name);
    if (!attribute)
        return false;
    switch (attribute->getKind()) {
    case FAttributeValue::kFloat:
        value = attribute->getFloat();
        return true;
    case FAttributeValue::kInteger:
        // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
        value = static_cast<double>(attribute->getInt());
        return true;
    case FAttributeValue::kString: {
        double scanned = 0;
        if (!attribute->getText().scanFloat(scanned, 0, true))
            return false;
        value = scanned;
        return true;
    }
    default:
        return false;
    }
}

bool FAttributes::getFloat(const ConstString& name, float& value) const
{
    double wide = 0;
    if (!getDouble(name, wide))
        return false;
    // A float keeps about seven significant digits, so 123456789 reads back as 123456792.
    value = static_cast<float>(wide);
    return true;
}

double FAttributes::getDoubleValue(const ConstString& name) const
{
    double value = 0;
    return getDouble(name, value) ? value : 0;
}

bool FAttributes::getString(const ConstString& name, String& text) const
{
    const FStringIDAttribute* attribute = find(name);
    // Numbers are not turned into text here; only a string value is answered.
    if (!attribute || attribute->getKind() != FAttributeValue::kString)
        return false;
    text.assign(attribute->getText());
    return true;
}

const char* FAttributes::getString8(const ConstString& name) const
{
    FStringIDAttribute* attribute = find(name);
    if (!attribute || attribute->getKind() != FAttributeValue::kString)
        return nullptr;
    // The pointer is the value's own text, so do not keep it across a change of the attribute or a
    // getString16 call, which converts the text in place.
    return attribute->getString8();
}

bool utf8TextOf(FAttributeValue& value, std::string& out)
{
    if (value.getKind() != FAttributeValue::kString)
        return false;
    // An 8-bit text is not read through getString16, which would widen it in place.
    if (!value.isWideString()) {
        const char* bytes = value.getString8();
        if (!bytes)
            return false;
        // Takes the bytes up to the terminating zero as they are, without checking that they form
        // valid UTF-8.
        out = bytes;
        return true;
    }
    // The conversion is asked of a local String, and out is assigned only after it has succeeded.
    String text(ConstString(value.getString16()));
    if (!text.toMultiByte(kCodePageUtf8))
        return false;
    out.assign(text.text8(), size_t(text.length()));
    return true;
}

bool FAttributes::getStringUtf8(const ConstString& name, std::string& out) const
{
    FStringIDAttribute* attribute = find(name);
    return attribute && utf8TextOf(*attribute, out);
}

const char16_t* FAttributes::getString16(const ConstString& name) const
{
    FStringIDAttribute* attribute = find(name);
    if (!attribute || attribute->getKind() != FAttributeValue::kString)
        return nullptr;
    return attribute->getString16();
}

CmObject* FAttributes::objectOf(const FAttributeValue& value)
{
    if (value.getKind() == FAttributeValue::kObject)
        return value.getObject();
    if (value.getKind() == FAttributeValue::kInterface)
        return toCmObject(value.getInterface());
    return nullptr;
}

CmObject* FAttributes::liveObjectOf(CmObject* object)
{
    if (object && object->isTypeOf("FXmlObject", true))
        return static_cast<FXmlObject*>(object)->getObject();
    return object;
}

CmObject* FAttributes::getObject(const ConstString& name, const char* className) const
{
    const FStringIDAttribute* attribute = find(name);
    CmObject* object = attribute ? liveObjectOf(objectOf(*attribute)) : nullptr;
    // The class is tested on the live object, so className names the class of the re-created
    // object and not that of the stored copy.
    if (!object || (className && !object->isTypeOf(className, true)))
        return nullptr;
    // The caller has to release this reference. getAttributes, by contrast, lends its pointer.
    object->addRef();
    return object;
}

FAttributes* FAttributes::getAttributes(const ConstString& name) const
{
    const FStringIDAttribute* attribute = find(name);
    // Uses objectOf without liveObjectOf, so a stored copy is not unwrapped and answers null here;
    // getStoredAttributes is the way to its set.
    CmObject* object = attribute ? objectOf(*attribute) : nullptr;
    return object && object->isTypeOf("FAttributes", true) ? static_cast<FAttributes*>(object) : nullptr;
}

bool FAttributes::binaryOf(const FAttributeValue* value, const void*& data, uint32_t& size)
{
    CmObject* object = value ? objectOf(*value) : nullptr;
    if (!object)
        return false;
    if (object->isTypeOf("FMemoryStream", true)) {
        const auto* stream = static_cast<const FMemoryStream*>(object);
        // A stream can hold more bytes than the count states: such a value is no binary value.
        const int64_t streamSize = stream->getSize();
        // Without this test a stream of 4294967296 bytes would be reported with size 0 after the
        // cast.
        if (streamSize > int64_t(UINT32_MAX))
            return false;
        data = stream->getData();
        size = uint32_t(streamSize);
        return true;
    }
    if (object->isTypeOf("CmBuffer", true)) {
        const auto* buffer = static_cast<const CmBuffer*>(object);
        // The pointer leads into the object held by the attribute, with no copy made and no
        // reference added, so it is good only while that object lives and keeps its bytes.
        data = buffer->getData();
        size = buffer->getSize();
        return true;
    }
    if (object->isTypeOf("FAttrBuffer", true)) {
        const auto* buffer = static_cast<const FAttrBuffer*>(object);
        data = buffer->getData();
        size = uint32_t(buffer->getSize());
        return true;
    }
    return false;
}

const void* FAttributes::getBinaryData(const ConstString& name) const
{
    const void* data = nullptr;
    uint32_t size = 0;
    // Null can also come from an empty value that was set with null data; hasAttribute tells it
    // from an absent name.
    return binaryOf(find(name), data, size) ? data : nullptr;
}

uint32_t FAttributes::getBinarySize(const ConstString& name) const
{
    const void* data = nullptr;
    uint32_t size = 0;
    return binaryOf(find(name), data, size) ? size : 0;
}

bool FAttributes::getBinary(const ConstString& name, void* buffer, uint32_t size) const
{
    const void* data = nullptr;
    uint32_t stored = 0;
    // A longer value is fine: with 16 bytes stored and a size of 4 the first 4 are copied, while 4
    // stored and 16 asked for is refused.
    if (!buffer || !binaryOf(find(name), data, stored) || stored < size)
        return false;
    // An empty value may have a null data pointer, which memcpy does not allow even for zero
    // bytes.
    if (size > 0)
        std::memcpy(buffer, data, size);
    return true;
}

} // namespace vorn
