// VSTChannelsNode, the mixer device's "Channels" node, under which its channels are found by
// name, older and newer names of instrument channels alike.
#pragma once

#include "devices/pdevicenode.h"

namespace vorn {

// GUI thread.
class VSTChannelsNode : public PDeviceNode
{
public:
    VORN_DECLARE_CMCLASS(VSTChannelsNode, PDeviceNode)

    static constexpr const char* kName = "Channels";

    explicit VSTChannelsNode(FNode* parent = nullptr) : PDeviceNode(kName, nullptr, parent) {}
    VSTChannelsNode(const VSTChannelsNode& other) = default;

    CmObject* clone() const override { return new VSTChannelsNode(*this); }

    // The plain lookup; when it finds nothing, a name beginning with "SynthChannel" is looked up
    // again with that prefix replaced by "Synth", any other name beginning with "Synth" with
    // that prefix replaced by "SynthChannel". Null when that fails too.
    FNode* findChild(const char* name) const override;

protected:
    ~VSTChannelsNode() override = default;
};

} // namespace vorn
