// VstExternalEffectManager, the studio's device class that stands for the external effects, so
// that stored device lists naming it re-create it.
#pragma once

#include "devices/pdevice.h"

namespace vorn {

// Activation, deactivation and reset are those of every device.
class VstExternalEffectManager : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(VstExternalEffectManager, PDevice)

    VstExternalEffectManager() = default;

protected:
    ~VstExternalEffectManager() override = default;
};

} // namespace vorn
