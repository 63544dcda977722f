// Vst::BusDescriptor: pins by speaker bit with their bound objects, child descriptors, and the
// class records under the two interface identifiers.
#include "vstmixer/vstbusdescriptor.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <cstring>

namespace vorn::Vst {

namespace {

// Describes one bus as a list of pins, one per speaker bit, and a list of child descriptors, and
// lets the class registry make such an object under either interface identifier. setPins turns a
// speaker mask into pins, the pin methods then bind counted objects by index or by speaker type,
// and getArrangement joins the pin bits back into one mask. setPins and clear empty both lists, so
// bound objects and children have to be set after the pins.
FUnknown* createDescriptor()
{
    return static_cast<IBusDescriptor2*>(new BusDescriptor());
}

bool isNamed(const char* name, const char* own)
{
    return name && std::strcmp(name, own) == 0;
}

MetaClass descriptorById(nullptr, &createDescriptor, IBusDescriptor::iid().data(), nullptr);
MetaClass descriptor2ById(nullptr, &createDescriptor, IBusDescriptor2::iid().data(), nullptr);

} // namespace

const FUID& IBusDescriptor::iid()
{
    static const FUID id = FUID::fromInts(0xE934BAB8, 0xBE4E457C, 0x9C0F1910, 0xBF641ADC);
    return id;
}

const FUID& IBusDescriptor2::iid()
{
    static const FUID id = FUID::fromInts(0x156C067F, 0x110F4CE2, 0x9DE35952, 0x667FBB8B);
    return id;
}

MetaClass BusDescriptor::metaClass("Vst::BusDescriptor", nullptr, nullptr, &CmObject::metaClass);
MetaClass BusDescriptor::Pin::metaClass("Vst::BusDescriptor::Pin", nullptr, nullptr, &CmObject::metaClass);

bool BusDescriptor::Pin::isTypeOf(const char* name, bool askBase) const
{
    return isNamed(name, "Vst::BusDescriptor::Pin") || (askBase && CmObject::isTypeOf(name, true));
}

CmObject* BusDescriptor::Pin::clone() const
{
    auto* copy = new Pin(mask_);
    // Going through setObject counts the shared object once more, so the original and the copy
    // each release a reference of their own.
    copy->setObject(object_);
    return copy;
}

void BusDescriptor::Pin::setObject(FUnknown* object)
{
    // The new object is counted before the old one is released, so binding the object that is
    // already bound cannot drop its last reference in between.
    if (object)
        object->addRef();
    if (object_)
        object_->release();
    object_ = object;
}

BusDescriptor::Pin::~Pin()
{
    if (object_)
        object_->release();
}

BusDescriptor::BusDescriptor()
{
    // Both lists take over the reference of what is added, which is why new pins and clones are
    // added below without a release afterwards.
    pins_.setOwnership(CmContainer::kTakesOver);
    children_.setOwnership(CmContainer::kTakesOver);
}

bool BusDescriptor::isTypeOf(const char* name, bool askBase) const
{
    return isNamed(name, "Vst::BusDescriptor") || (askBase && CmObject::isTypeOf(name, true));
}

tresult BusDescriptor::queryInterface(const uint8_t* iid, void** obj)
{
    // The IBusDescriptor2 pointer serves both identifiers, because IBusDescriptor is its base.
    if (obj && (IBusDescriptor::iid().equals(iid) || IBusDescriptor2::iid().equals(iid))) {
        addRef();
        *obj = static_cast<IBusDescriptor2*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

tresult BusDescriptor::setPins(uint64_t speakerMask)
{
    clear();
    // Each round isolates the lowest set bit with rest & (~rest + 1) and then clears it with rest
    // & (rest - 1). The mask 0x13 gives pins for 0x1, 0x2 and 0x10; the mask 0 leaves the bus
    // without pins.
    for (uint64_t rest = speakerMask; rest != 0; rest &= rest - 1)
        pins_.add(new Pin(rest & (~rest + 1)));
    return kResultOk;
}

uint64_t BusDescriptor::getPinMask(int32_t index)
{
    const Pin* pin = pinAt(index);
    return pin ? pin->getMask() : 0;
}

tresult BusDescriptor::setPinObject(int32_t index, FUnknown* object)
{
    Pin* pin = pinAt(index);
    if (!pin)
        return kInvalidArgument;
    pin->setObject(object);
    return kResultOk;
}

FUnknown* BusDescriptor::getPinObject(int32_t index)
{
    const Pin* pin = pinAt(index);
    return pin ? pin->getObject() : nullptr;
}

tresult BusDescriptor::clear()
{
    pins_.removeAll();
    children_.removeAll();
    return kResultOk;
}

IBusDescriptor2* BusDescriptor::getChild(int32_t index)
{
    CmObject* item = children_.at(index);
    return item && item->isTypeOf("Vst::BusDescriptor") ? static_cast<BusDescriptor*>(item) : nullptr;
}

CmObject* BusDescriptor::clone() const
{
    auto* copy = new BusDescriptor();
    for (int32_t i = 0; i < pins_.count(); ++i)
        copy->pins_.add(pins_.at(i)->clone());
    for (int32_t i = 0; i < children_.count(); ++i)
        copy->children_.add(children_.at(i)->clone());
    copy->busId_ = busId_;
    return copy;
}

void BusDescriptor::setPinsFromArrangement(const ASpeakerArrangement& arrangement)
{
    setPins(arrangement.getSpeakerMask());
}

void BusDescriptor::getArrangement(ASpeakerArrangement& arrangement) const
{
    uint64_t mask = 0;
    for (int32_t i = 0; i < pins_.count(); ++i)
        if (const Pin* pin = pinAt(i))
            mask |= pin->getMask();
    arrangement.setSpeakerMask(mask);
}

bool BusDescriptor::setPinObjectForSpeaker(int32_t speakerType, FUnknown* object)
{
    ASpeakerArrangement speaker;
    speaker.addSpeaker(speakerType);
    // The arrangement is used as a converter from speaker type to speaker bit; a type that yields
    // no bit is refused before the pins are searched.
    const uint64_t bit = speaker.getSpeakerMask();
    if (bit == 0)
        return false;
    for (int32_t i = 0; i < pins_.count(); ++i) {
        Pin* pin = pinAt(i);
        if (pin && pin->getMask() == bit) {
            pin->setObject(object);
            return true;
        }
    }
    return false;
}

void BusDescriptor::addChild(BusDescriptor* child)
{
    if (child)
        children_.add(child);
}

BusDescriptor::Pin* BusDescriptor::pinAt(int32_t index) const
{
    return static_cast<Pin*>(pins_.at(index));
}

} // namespace vorn::Vst
