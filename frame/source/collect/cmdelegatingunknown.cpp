// The wrapper that lets a foreign FUnknown live where a CmObject is expected, kept through the
// wrapped object's IPersistent.
#include "collect/cmdelegatingunknown.h"

#include "base/classfactory.h"
#include "base/ipersistent.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmuid.h"
#include "collect/fattributes.h"

namespace vorn {

namespace {

FUnknown* createDelegatingUnknown() { return static_cast<CmObject*>(new CmDelegatingUnknown); }

// The wrapped object's class identifier; false without IPersistent or when it cannot tell.
bool classIdOf(IPersistent* persistent, FUID& id)
{
    uint8_t bytes[16] = {};
    if (!persistent || persistent->getClassID(bytes) != kResultOk)
        return false;
    id = bytes;
    return true;
}

} // namespace

MetaClass CmDelegatingUnknown::metaClass("CmDelegatingUnknown", &createDelegatingUnknown, nullptr,
                                         &CmObject::metaClass);

CmDelegatingUnknown::CmDelegatingUnknown(FUnknown* object) : object_(object)
{
    if (object_)
        object_->addRef();
}

CmDelegatingUnknown::~CmDelegatingUnknown()
{
    if (object_)
        object_->release();
}

tresult CmDelegatingUnknown::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (!object_) {
        *obj = nullptr;
        return kNoInterface;
    }
    return object_->queryInterface(iid, obj);
}

bool CmDelegatingUnknown::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("CmDelegatingUnknown"))
        return false;
    FUnknown* theirs = static_cast<const CmDelegatingUnknown*>(other)->object_;
    return sameObject(theirs, object_);
}

void CmDelegatingUnknown::replaceByClass(const FUID& classId)
{
    if (object_) {
        object_->release();
        object_ = nullptr;
    }
    if (ClassFactory* factory = ClassFactory::instance())
        object_ = factory->createInstance(classId.data());
}

bool CmDelegatingUnknown::store(FAttributes& attributes) const
{
    auto persistent = vorn::queryInterface<IPersistent>(object_);
    FUID id;
    if (!classIdOf(persistent, id))
        return false;
    char text[33];
    id.toString(text);
    if (!attributes.setString8("GUID", text, true))
        return false;
    auto data = IPtr<FAttributes>::adopt(new FAttributes);
    if (persistent->saveAttributes(data->getIAttributes()) != kResultOk)
        return false;
    return attributes.setObject("ObjData", data.detach(), true);
}

bool CmDelegatingUnknown::restore(const FAttributes& attributes)
{
    String text;
    FUID id;
    if (!attributes.getString("GUID", text))
        return false;
    text.toMultiByte();
    if (!CmUID::fromAttributeText(text.text8(), id))
        return false;
    replaceByClass(id);
    auto persistent = vorn::queryInterface<IPersistent>(object_);
    FAttributes* data = attributes.getAttributes("ObjData");
    return persistent && data && persistent->loadAttributes(data->getIAttributes()) == kResultOk;
}

bool CmDelegatingUnknown::writeBinary(CmStreamContext& archive) const
{
    archive.writeObject(toCmObject(object_), true);
    return true;
}

bool CmDelegatingUnknown::readBinary(CmStreamContext& archive)
{
    // The record's reference becomes the wrapper's own.
    CmObject* read = archive.readHeldObject("CmObject", true);
    if (object_)
        object_->release();
    object_ = read;
    return true;
}

} // namespace vorn
