// The stand-alone name-keyed list object and its interface.
#include "collect/fattributelistobject.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmbuffer.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/fattributevalue.h"

namespace vorn {

namespace {

// The two identifiers in the in-memory byte order of their registry forms.
constexpr uint8_t kFirstId[16] = {0xFB, 0x95, 0x2A, 0xE7, 0xBC, 0xCB, 0x0E, 0x46,
                                  0xB8, 0xDE, 0xDE, 0x53, 0x82, 0xF7, 0x9F, 0x25};
constexpr uint8_t kSecondId[16] = {0xE4, 0xD0, 0x76, 0xDA, 0xCA, 0x50, 0x1F, 0x4F,
                                   0xB5, 0xCF, 0x91, 0x7F, 0xC1, 0x46, 0x58, 0x3D};

// FUnknown is a base through both CmObject and IAttributeListObject, so the cast picks which one
// the factory hands out.
FUnknown* createListObject() { return static_cast<IAttributeListObject*>(new FAttributeListObject); }

// Both registrations share one create function, so asking for either identifier gives the same
// kind of object.
MetaClass gFirstListObjectClass(nullptr, &createListObject, kFirstId, &CmObject::metaClass);
MetaClass gSecondListObjectClass(nullptr, &createListObject, kSecondId, &CmObject::metaClass);

// The class test comes before the downcast; null or an object of another class gives null, which
// lets callers chain this straight onto objectOf(find(name)).
const CmBuffer* bufferOf(const CmObject* object)
{
    return object && object->isTypeOf("CmBuffer", true) ? static_cast<const CmBuffer*>(object) : nullptr;
}

} // namespace

const FUID& IAttributeListObject::iid()
{
    static const FUID id(kFirstId);
    return id;
}

const FUID& IAttributeListObject::secondIid()
{
    static const FUID id(kSecondId);
    return id;
}

// Without a caller's holder a single pointer cell is allocated, holding null; the array itself is
// made later by findOrAdd. ownsHolder_ records which case it was, for the destructor.
FAttributeListObject::FAttributeListObject(CmOrderedArray** holder)
    : holder_(holder ? holder : new CmOrderedArray*(nullptr)), ownsHolder_(holder == nullptr)
{
}

FAttributeListObject::~FAttributeListObject()
{
    // A borrowed holder and its array stay with the caller, including an array that findOrAdd put
    // there.
    if (!ownsHolder_)
        return;
    // The array is reached through the cell, so it is released before the cell is deleted.
    if (*holder_)
        (*holder_)->release();
    delete holder_;
}

tresult FAttributeListObject::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // Either identifier is answered with the same pointer, and the reference is added before that
    // pointer is handed out.
    if (IAttributeListObject::iid().equals(iid) || IAttributeListObject::secondIid().equals(iid)) {
        addRef();
        *obj = static_cast<IAttributeListObject*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

// Binary search that keeps going left after a match, so the first of several equal names is
// returned. With a, b, b, b, c and the key b: index 2 matches and high becomes 1, index 0 is too
// small and low becomes 1, index 1 matches and is the answer. It relies on the array being sorted
// by name.
FStringIDAttribute* FAttributeListObject::find(const char* name) const
{
    const CmOrderedArray* array = *holder_;
    if (!name || !array)
        return nullptr;
    const ConstString key(name);
    int32_t low = 0;
    // An empty array gives high = -1, so the loop is not entered and the answer is null.
    int32_t high = array->count() - 1;
    FStringIDAttribute* found = nullptr;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        auto* attribute = static_cast<FStringIDAttribute*>(array->at(mid));
        const int32_t order = attribute->getName().compare(key);
        if (order == 0)
            found = attribute;
        if (order < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return found;
}

// The setters go through here, so setting a name again changes the existing attribute instead of
// adding a second one.
FStringIDAttribute* FAttributeListObject::findOrAdd(const char* name)
{
    if (!name)
        return nullptr;
    if (FStringIDAttribute* attribute = find(name))
        return attribute;
    // The array is written into the holder, so a caller who lent the holder sees the new list too.
    // It takes over the references of the attributes added to it.
    if (!*holder_) {
        *holder_ = new CmOrderedArray(0, 10);
        (*holder_)->setOwnership(CmContainer::kTakesOver);
    }
    auto* attribute = new FStringIDAttribute(ConstString(name));
    // The new attribute still belongs to this method when the add fails, so it is released here.
    if (!(*holder_)->add(attribute)) {
        attribute->release();
        return nullptr;
    }
    return attribute;
}

// Handles both ways an object can be stored and answers null for numbers and texts. The pointer is
// borrowed from the attribute.
CmObject* FAttributeListObject::objectOf(const FStringIDAttribute* attribute)
{
    if (!attribute)
        return nullptr;
    if (attribute->getKind() == FAttributeValue::kObject)
        return attribute->getObject();
    if (attribute->getKind() == FAttributeValue::kInterface)
        return toCmObject(attribute->getInterface());
    return nullptr;
}

bool FAttributeListObject::setInt(const char* name, int64_t value)
{
    FStringIDAttribute* attribute = findOrAdd(name);
    if (!attribute)
        return false;
    attribute->setInt(value);
    return true;
}

// The value is left untouched when the name is absent. The one-argument form answers 0 then, which
// cannot be told from a stored 0.
bool FAttributeListObject::getInt(const char* name, int64_t& value)
{
    FStringIDAttribute* attribute = find(name);
    if (!attribute)
        return false;
    value = attribute->getInt();
    return true;
}

int64_t FAttributeListObject::getInt(const char* name)
{
    FStringIDAttribute* attribute = find(name);
    return attribute ? attribute->getInt() : 0;
}

bool FAttributeListObject::setFloat(const char* name, double value)
{
    FStringIDAttribute* attribute = findOrAdd(name);
    if (!attribute)
        return false;
    attribute->setFloat(value);
    return true;
}

bool FAttributeListObject::getFloat(const char* name, double& value)
{
    FStringIDAttribute* attribute = find(name);
    if (!attribute)
        return false;
    value = attribute->getFloat();
    return true;
}

double FAttributeListObject::getFloat(const char* name)
{
    FStringIDAttribute* attribute = find(name);
    return attribute ? attribute->getFloat() : 0;
}

bool FAttributeListObject::setString(const char* name, const char16_t* text)
{
    // Tested before findOrAdd, so that a null text does not leave a new attribute without a value
    // behind.
    if (!text)
        return false;
    FStringIDAttribute* attribute = findOrAdd(name);
    if (!attribute)
        return false;
    attribute->setString16(text, false);
    return true;
}

const char16_t* FAttributeListObject::getString16(const char* name)
{
    FStringIDAttribute* attribute = find(name);
    return attribute ? attribute->getString16() : nullptr;
}

bool FAttributeListObject::hasAttribute(const char* name) { return find(name) != nullptr; }

// The very attribute that find returned is taken out. Where a name occurs more than once, one call
// removes the first.
bool FAttributeListObject::removeAttribute(const char* name)
{
    FStringIDAttribute* attribute = find(name);
    return attribute && (*holder_)->removeIdentical(attribute);
}

bool FAttributeListObject::isEmpty() { return !*holder_ || (*holder_)->count() == 0; }

// Merges into the other list: names that only the target has stay there. Objects, binary values
// and interfaces fall into the default case and are passed over.
void FAttributeListObject::copyTo(IAttributeListObject* other)
{
    const CmOrderedArray* array = *holder_;
    if (!other || !array)
        return;
    for (int32_t i = 0; i < array->count(); ++i) {
        auto* attribute = static_cast<FStringIDAttribute*>(array->at(i));
        const char* name = attribute->getName().text8();
        switch (attribute->getKind()) {
        case FAttributeValue::kInteger: other->setInt(name, attribute->getInt()); break;
        case FAttributeValue::kFloat: other->setFloat(name, attribute->getFloat()); break;
        case FAttributeValue::kString: other->setString(name, attribute->getString16()); break;
        default: break;
        }
    }
}

bool FAttributeListObject::setBinary(const char* name, const void* data, int32_t size)
{
    // Refusing sizes below 1 here also keeps the conversion to uint32_t below from turning a
    // negative size into a huge one.
    if (!name || !data || size <= 0)
        return false;
    FStringIDAttribute* attribute = findOrAdd(name);
    if (!attribute)
        return false;
    // kOwned hands the new buffer's reference to the attribute, so there is no release here.
    attribute->setObject(new CmBuffer(data, uint32_t(size)), FAttributeValue::kOwned);
    return true;
}

const void* FAttributeListObject::getBinaryData(const char* name, int32_t minimumSize)
{
    const CmBuffer* buffer = bufferOf(objectOf(find(name)));
    // Both sizes are widened to 64 bits before comparing. A minimum of -1 is then below every
    // size, where an unsigned comparison would read it as 4294967295.
    if (!buffer || int64_t(buffer->getSize()) < int64_t(minimumSize))
        return nullptr;
    return buffer->getData();
}

bool FAttributeListObject::getBinary(const char* name, const void** data, int32_t* size)
{
    const CmBuffer* buffer = bufferOf(objectOf(find(name)));
    // The size goes out as int32_t, so a larger buffer is refused. The outs are written after all
    // tests have passed.
    if (!buffer || !data || !size || buffer->getSize() > uint32_t(INT32_MAX))
        return false;
    *data = buffer->getData();
    *size = int32_t(buffer->getSize());
    return true;
}

bool FAttributeListObject::setObject(const char* name, FUnknown* object)
{
    // Succeeds even when there was no attribute of the name to remove.
    if (!object) {
        removeAttribute(name);
        return true;
    }
    if (CmObject* cmObject = toCmObject(object)) {
        FStringIDAttribute* attribute = findOrAdd(name);
        if (!attribute)
            return false;
        attribute->setObject(cmObject, 0);
        return true;
    }
    // The attribute is obtained before the caller's reference is touched, so after a false answer
    // the caller still owns it.
    FStringIDAttribute* attribute = findOrAdd(name);
    if (!attribute)
        return false;
    // The wrapper takes its own reference before the caller's is dropped. In the other order a
    // count of 1 would reach 0 and the object would be gone; this way it goes 1, 2, 1.
    auto* wrapper = new CmDelegatingUnknown(object);
    object->release();
    attribute->setObject(wrapper, FAttributeValue::kOwned);
    return true;
}

// An object that setObject wrapped comes back as its wrapper. The cast through IDependent picks
// the FUnknown base on the CmObject side.
FUnknown* FAttributeListObject::getObject(const char* name)
{
    CmObject* object = objectOf(find(name));
    return object && object->isTypeOf("CmObject", true) ? static_cast<IDependent*>(object) : nullptr;
}

} // namespace vorn
