// PChannel, a channel device of the studio: a device node that takes part in the solo.
#pragma once

#include "devices/pdevicenode.h"
#include "devices/psolohandler.h"

namespace vorn {

// Joins the solo manager when made and leaves it when it goes. Its class record has no creation
// function. GUI thread.
class PChannel : public PDeviceNode, public PSoloHandler
{
public:
    VORN_DECLARE_CMCLASS(PChannel, PDeviceNode)

    PChannel(const char* identifierName = nullptr, const char* displayName = nullptr);
    PChannel(const PChannel& other);

    CmObject* clone() const override { return new PChannel(*this); }

    // Frozen: the channel plays a rendered file instead of its source.
    bool isFrozen() const { return (getNodeFlags() & kFrozen) != 0; }

protected:
    ~PChannel() override;
};

} // namespace vorn
