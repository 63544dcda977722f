// The class record of the external effect device.
#include "vstprocessor/vstexternaleffectmanager.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createManager()
{
    return new VstExternalEffectManager();
}

} // namespace

MetaClass VstExternalEffectManager::metaClass("VstExternalEffectManager", &createManager, nullptr, &PDevice::metaClass);

} // namespace vorn
