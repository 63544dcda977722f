// MAutomationNode, the node that holds a track's automation tracks.
#pragma once

#include "engine/mtrackconnection.h"
#include "engine/mtracklist.h"

namespace vorn {

class MRoot;

// A track list of the root, with the connection record its automation tracks are made with.
// GUI thread.
class MAutomationNode : public MTrackList
{
public:
    VORN_DECLARE_TYPE(MAutomationNode, MTrackList)

    MAutomationNode(MRoot* root, const MTrackConnection& connection);
    MAutomationNode(const MAutomationNode& other) = default;
    CmObject* clone() const override { return new MAutomationNode(*this); }

    const MTrackConnection& getConnection() const { return connection_; }

protected:
    ~MAutomationNode() override = default;

private:
    MTrackConnection connection_;
};

} // namespace vorn
