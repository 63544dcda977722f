// VSTChannelsNode: the channel lookup by name with the two spellings of instrument channels.
#include "vstmixer/vstchannelsnode.h"

#include "base/classfactory.h"

#include <cstring>
#include <string>

namespace vorn {

namespace {

// Each miss costs at most one more base lookup, with the prefix swapped, so a child stored under
// the exact name wins over one under the other spelling.
constexpr const char* kOldPrefix = "SynthChannel";
constexpr const char* kNewPrefix = "Synth";

} // namespace

MetaClass VSTChannelsNode::metaClass("VSTChannelsNode", nullptr, nullptr, &PDeviceNode::metaClass);

FNode* VSTChannelsNode::findChild(const char* name) const
{
    if (FNode* child = PDeviceNode::findChild(name))
        return child;
    if (!name)
        return nullptr;
    const std::string text(name);
    const size_t oldLength = std::strlen(kOldPrefix);
    const size_t newLength = std::strlen(kNewPrefix);
    // The longer prefix has to be tested first, since it begins with the shorter one:
    // "SynthChannel 3" becomes "Synth 3" here, but would become "SynthChannelChannel 3" below.
    if (text.compare(0, oldLength, kOldPrefix) == 0)
        return PDeviceNode::findChild((kNewPrefix + text.substr(oldLength)).c_str());
    if (text.compare(0, newLength, kNewPrefix) == 0)
        return PDeviceNode::findChild((kOldPrefix + text.substr(newLength)).c_str());
    return nullptr;
}

} // namespace vorn
