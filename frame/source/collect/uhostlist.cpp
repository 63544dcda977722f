// UHostList: the reference-holding object list of the component host services.
#include "collect/uhostlist.h"

#include "base/classfactory.h"

namespace vorn {

const FUID& IHostList::iid()
{
    static const FUID id = FUID::fromInts(0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3);
    return id;
}

MetaClass UHostList::metaClass("UHostList", &UHostList::createByName, nullptr, &CmObject::metaClass);
MetaClass UHostList::identityClass(nullptr, &UHostList::createByIdentifier, IHostList::iid().data(), nullptr);

FUnknown* UHostList::createByName() { return static_cast<CmObject*>(new UHostList); }

FUnknown* UHostList::createByIdentifier() { return (new UHostList)->getIHostList(); }

UHostList::~UHostList()
{
    for (FUnknown* item : items_)
        item->release();
}

FUnknown* UHostList::at(int32_t index) const
{
    return index >= 0 && index < items_.total() ? items_[index] : nullptr;
}

void UHostList::add(FUnknown* item)
{
    if (!item)
        return;
    item->addRef();
    if (!items_.add(item))
        item->release();
}

void UHostList::remove(FUnknown* item)
{
    for (int32_t i = 0; i < items_.total(); ++i)
        if (items_[i] == item) {
            items_.removeAt(i);
            item->release();
            return;
        }
}

IHostList* UHostList::fromCmObject(CmObject* object)
{
    return object && object->isTypeOf("UHostList", true) ? static_cast<UHostList*>(object)->getIHostList() : nullptr;
}

tresult UHostList::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IHostList::iid().equals(iid)) {
        addRef();
        *obj = getIHostList();
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

int32_t UHostList::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("UHostList", true))
        return 1;
    const auto* list = static_cast<const UHostList*>(other);
    for (int32_t i = 0; i < count(); ++i) {
        if (!at(i))
            return -1;
        if (!list->at(i))
            return 1;
        CmObject* a = toCmObject(at(i));
        CmObject* b = toCmObject(list->at(i));
        if (!a)
            return -1;
        if (!b)
            return 1;
        if (const int32_t order = a->compare(b))
            return order;
    }
    return 0;
}

CmObject* UHostList::clone() const
{
    auto* copy = new UHostList;
    copy->items_.setCapacity(count());
    for (FUnknown* item : items_)
        copy->add(item);
    return copy;
}

} // namespace vorn
