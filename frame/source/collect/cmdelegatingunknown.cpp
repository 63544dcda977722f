// The wrapper that lets a foreign FUnknown live where a CmObject is expected, kept through the
// wrapped object's IPersistent.
#include "collect/cmdelegatingunknown.h"

#include "base/classfactory.h"
#include "base/ipersistent.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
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
    FAttributes* data = attributes.getAttributes("ObjData");
    return data && takeLoaded(id, *data);
}

bool CmDelegatingUnknown::writeBinary(CmStreamContext& archive) const
{
    // Everything that can fail comes before the first byte, so a refused object leaves the
    // archive as it was.
    auto persistent = vorn::queryInterface<IPersistent>(object_);
    if (!persistent)
        return false;
    auto data = IPtr<FAttributes>::adopt(new FAttributes);
    FUID id;
    if (persistent->saveAttributes(data->getIAttributes()) != kResultOk || !classIdOf(persistent, id))
        return false;
    char text[33];
    CmUID::toArchiveText(id, text);
    return writeArchivedString(archive.getStreamer(), ConstString(text)) && data->writeBinary(archive);
}

bool CmDelegatingUnknown::readBinary(CmStreamContext& archive)
{
    String text;
    if (!readArchivedString(archive.getStreamer(), text))
        return false;
    // Earlier versions wrote a component they could not keep as an empty record, a count of 0
    // where the class now stands, and nothing after it: it reads as it did, as no object.
    if (text.isEmpty()) {
        if (object_)
            object_->release();
        object_ = nullptr;
        return true;
    }
    text.toMultiByte();
    FUID id;
    CmUID::fromArchiveText(text.text8(), id);
    // The saved set is read whatever follows, so that the archive goes on after this record.
    auto data = IPtr<FAttributes>::adopt(new FAttributes);
    if (!data->readBinary(archive))
        return false;
    return takeLoaded(id, *data);
}

bool CmDelegatingUnknown::takeLoaded(const FUID& classId, FAttributes& data)
{
    ClassFactory* factory = ClassFactory::instance();
    FUnknown* made = factory ? factory->createInstance(classId.data()) : nullptr;
    auto persistent = vorn::queryInterface<IPersistent>(made);
    const bool loaded = persistent && persistent->loadAttributes(data.getIAttributes()) == kResultOk;
    persistent = nullptr;
    if (!loaded) {
        if (made)
            made->release();
        return false;
    }
    if (object_)
        object_->release();
    object_ = made;
    return true;
}

} // namespace vorn
