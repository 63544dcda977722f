// The node of a track's automation tracks.
#include "engine/mautomationnode.h"

namespace vorn {

MAutomationNode::MAutomationNode(MRoot* root, const MTrackConnection& connection)
    : MTrackList(ConstString("")), connection_(connection)
{
    setRoot(root);
}

} // namespace vorn
