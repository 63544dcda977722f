// The message object, its interface table for components and the receiver interface.
#include "collect/fmessage.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"

#include <new>

namespace vorn {

namespace {

FUnknown* createMessage() { return new FMessage; }

bool isStored(const FAttributeValue& value)
{
    return !(value.getFlags() & FAttributeValue::kTransient) && value.getKind() != FAttributeValue::kPointer;
}

} // namespace

MetaClass FMessage::metaClass("FMessage", &createMessage, nullptr, &CmObject::metaClass);
MetaClass FMessage::faceClass(nullptr, &FMessage::createFace, IMessageObject::iid().data(), nullptr);
MetaClass FMessage::secondFaceClass(nullptr, &FMessage::createFace, IMessageObject::secondIid().data(), nullptr);

const FUID& IMessageObject::iid()
{
    static const FUID id = FUID::fromInts(0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0);
    return id;
}

const FUID& IMessageObject::secondIid()
{
    static const FUID id = FUID::fromInts(0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953);
    return id;
}

const FUID& IMessageReceiver::iid()
{
    static const FUID id = FUID::fromInts(0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03);
    return id;
}

FUnknown* FMessage::createFace()
{
    auto* message = new FMessage;
    return message->getMessageObject();
}

FMessage::FMessage(const char* identifier)
{
    if (identifier)
        identifier_.assign8(identifier);
}

FMessage::FMessage(const FMessage& other) : CmObject(), identifier_(other.identifier_), arguments_(other.arguments_) {}

FMessage::~FMessage() = default;

tresult FMessage::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && (IMessageObject::iid().equals(iid) || IMessageObject::secondIid().equals(iid))) {
        addRef();
        *obj = &face_;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool FMessage::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    if (!writeArchivedString(streamer, identifier_))
        return false;
    int32_t stored = 0;
    for (int32_t i = 0; i < arguments_.count(); ++i)
        stored += isStored(*arguments_.at(i)) ? 1 : 0;
    // The keyed list's form: the count, then each argument's own form (name, flags, value).
    if (!streamer.writeInt32(stored))
        return false;
    for (int32_t i = 0; i < arguments_.count(); ++i) {
        const FAttributeValue* argument = arguments_.at(i);
        if (isStored(*argument) && !argument->writeBinary(archive))
            return false;
    }
    return true;
}

bool FMessage::readBinary(CmStreamContext& archive)
{
    // The smallest argument: the count of its name and its flags.
    constexpr int32_t kSmallestArgument = 4 + 2;
    FStreamer& streamer = archive.getStreamer();
    String identifier;
    int32_t count = 0;
    if (!readArchivedString(streamer, identifier) || !streamer.readInt32(count)
        || !archive.countFits(count, kSmallestArgument))
        return false;
    auto* arguments = new (std::nothrow) CmOrderedArray(0, 10);
    if (!arguments)
        return false;
    arguments->setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < count; ++i) {
        auto* argument = new (std::nothrow) FStringIDAttribute;
        if (argument && argument->readBinary(archive) && arguments->add(argument))
            continue;
        if (argument)
            argument->release();
        // An argument whose object the archive could not make (a class unknown here) is left
        // out. A stream that failed or ended (a record cut short, which the archive reports as
        // no error) or a value of no readable kind leaves nothing to go on with.
        const int32_t result = archive.getResult();
        if (!argument || result == 0 || result == CmStreamContext::kStreamFailed
            || result == FAttributeValue::kUnreadableValue) {
            arguments->release();
            return false;
        }
        archive.clearResult();
    }
    CmOrderedArray** holder = arguments_.holder();
    if (*holder)
        (*holder)->release();
    *holder = arguments;
    identifier_.assign(identifier);
    return true;
}

bool FMessage::isId(const char* identifier) const
{
    return identifier && identifier_.compare(ConstString(identifier)) == 0;
}

void FMessage::setId(const char* identifier)
{
    if (identifier)
        identifier_.assign8(identifier);
    else
        identifier_.assign8("");
}

FStringIDAttribute* FMessage::find(const char* name) const { return name ? arguments_.find(name) : nullptr; }

void FMessage::setInt(const char* name, int64_t value)
{
    if (name)
        arguments_.setInt(name, value);
}

int64_t FMessage::getInt(const char* name) const
{
    FStringIDAttribute* argument = find(name);
    return argument ? argument->getInt() : 0;
}

void FMessage::setFloat(const char* name, double value)
{
    if (name)
        arguments_.setFloat(name, value);
}

double FMessage::getFloat(const char* name) const
{
    FStringIDAttribute* argument = find(name);
    return argument ? argument->getFloat() : 0;
}

void FMessage::setString(const char* name, const char16_t* text)
{
    if (name)
        arguments_.setString16(name, text, true);
}

const char16_t* FMessage::getString16(const char* name) const
{
    FStringIDAttribute* argument = find(name);
    return argument && argument->getKind() == FAttributeValue::kString ? argument->getString16() : nullptr;
}

void FMessage::setObject(const char* name, CmObject* object, bool owned)
{
    if (!name) {
        if (owned && object)
            object->release();
        return;
    }
    if (!arguments_.setObject(name, object, owned ? FAttributeList::kTakeOver : FAttributeList::kPlainPointer)
        && owned && object)
        object->release();
}

CmObject* FMessage::getObject(const char* name) const
{
    FStringIDAttribute* argument = find(name);
    return argument ? FAttributes::objectOf(*argument) : nullptr;
}

void FMessage::setPointer(const char* name, void* pointer)
{
    if (!name)
        return;
    // A fresh argument, so that it is marked as not to be stored whatever was there before.
    arguments_.remove(name);
    if (arguments_.setInt(name, 0, FAttributeValue::kCreateTransient))
        find(name)->setPointer(pointer);
}

void* FMessage::getPointer(const char* name) const
{
    FStringIDAttribute* argument = find(name);
    return argument ? argument->getPointer() : nullptr;
}

bool FMessage::hasAttribute(const char* name) const { return find(name) != nullptr; }

bool FMessage::removeAttribute(const char* name) { return name && arguments_.remove(name); }

// ----------------------------------------------------------------------------------------------

tresult FMessage::Face::setMessageId(const char* identifier)
{
    owner_.setId(identifier);
    return kResultOk;
}

tresult FMessage::Face::setInt(const char* name, int64_t value)
{
    if (!name)
        return kResultFalse;
    owner_.setInt(name, value);
    return kResultOk;
}

tresult FMessage::Face::getInt(const char* name, int64_t& value)
{
    FStringIDAttribute* argument = owner_.find(name);
    value = argument ? argument->getInt() : 0;
    return argument ? kResultOk : kResultFalse;
}

tresult FMessage::Face::setFloat(const char* name, double value)
{
    if (!name)
        return kResultFalse;
    owner_.setFloat(name, value);
    return kResultOk;
}

tresult FMessage::Face::getFloat(const char* name, double& value)
{
    FStringIDAttribute* argument = owner_.find(name);
    value = argument ? argument->getFloat() : 0;
    return argument ? kResultOk : kResultFalse;
}

tresult FMessage::Face::setString8(const char* name, const char* text)
{
    return name && owner_.arguments_.setString8(name, text, true) ? kResultOk : kResultFalse;
}

const char* FMessage::Face::getString8(const char* name)
{
    FStringIDAttribute* argument = owner_.find(name);
    return argument && argument->getKind() == FAttributeValue::kString ? argument->getString8() : nullptr;
}

tresult FMessage::Face::setObject(const char* name, FUnknown* object)
{
    if (!name)
        return kResultFalse;
    if (!object)
        return owner_.removeAttribute(name) ? kResultOk : kResultFalse;
    FStringIDAttribute* argument = owner_.find(name);
    if (!argument) {
        if (!owner_.arguments_.setInt(name, 0))
            return kResultFalse;
        argument = owner_.find(name);
    }
    argument->setInterface(object, FAttributeValue::kRetained);
    return kResultOk;
}

FUnknown* FMessage::Face::getObject(const char* name)
{
    FStringIDAttribute* argument = owner_.find(name);
    if (!argument)
        return nullptr;
    if (CmObject* object = argument->getObject())
        return object;
    return argument->getInterface();
}

tresult FMessage::Face::setString16(const char* name, const char16_t* text)
{
    return name && owner_.arguments_.setString16(name, text, true) ? kResultOk : kResultFalse;
}

const char16_t* FMessage::Face::getString16(const char* name) { return owner_.getString16(name); }

} // namespace vorn
