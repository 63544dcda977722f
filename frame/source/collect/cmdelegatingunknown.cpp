// The wrapper that lets a foreign FUnknown live where a CmObject is expected.
#include "collect/cmdelegatingunknown.h"

#include "collect/cmstreamcontext.h"

namespace vorn {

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

bool CmDelegatingUnknown::writeBinary(CmStreamContext& archive) const
{
    archive.writeObject(toCmObject(object_), true);
    return true;
}

bool CmDelegatingUnknown::readBinary(CmStreamContext& archive)
{
    // The record's reference becomes the wrapper's own.
    CmObject* read = archive.readObject("CmObject", true);
    if (object_)
        object_->release();
    object_ = read;
    return true;
}

} // namespace vorn
