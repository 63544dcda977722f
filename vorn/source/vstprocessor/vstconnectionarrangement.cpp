// VstSpeakerConnection and VstConnectionArrangement.
#include "vstprocessor/vstconnectionarrangement.h"

namespace vorn {

VstSpeakerConnection::VstSpeakerConnection()
    : peerSpeaker_(IPtr<ASpeakerProperty>::adopt(new ASpeakerProperty(ASpeakerProperty::kUndefinedSpeaker)))
{
}

// The copy names the same peer but gets a speaker property of its own, so a later set on either
// leaves the other's speaker type alone.
VstSpeakerConnection::VstSpeakerConnection(const VstSpeakerConnection& other)
    : CmObject(),
      peer_(other.peer_),
      peerBus_(other.peerBus_),
      peerSpeaker_(IPtr<ASpeakerProperty>::adopt(new ASpeakerProperty(other.getPeerSpeakerType())))
{
}

void VstSpeakerConnection::set(VstOperator* peer, int32_t peerBus, int32_t peerSpeakerType)
{
    peer_ = peer;
    peerBus_ = peerBus;
    // Changes the property in place: a pointer from getPeerSpeaker stays valid and shows the new
    // type.
    peerSpeaker_->setType(peerSpeakerType);
}

VstConnectionArrangement::VstConnectionArrangement()
    : arrangement_(IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement()))
{
}

VstConnectionArrangement::VstConnectionArrangement(const VstConnectionArrangement& other)
    : CmObject(), arrangement_(IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement(*other.arrangement_)))
{
    for (const IPtr<VstSpeakerConnection>& connection : other.connections_)
        connections_.push_back(IPtr<VstSpeakerConnection>::adopt(new VstSpeakerConnection(*connection)));
}

// Drops this side's entries only; the peers' entries are not touched here.
void VstConnectionArrangement::setArrangement(const ASpeakerArrangement* arrangement)
{
    // The copy is made before the old arrangement is let go, so the bus's own arrangement may be
    // passed in.
    arrangement_ = IPtr<ASpeakerArrangement>::adopt(arrangement ? new ASpeakerArrangement(*arrangement)
                                                                : new ASpeakerArrangement());
    connections_.clear();
    // Entry i belongs to speaker i, which findConnection relies on: two speakers give entries 0
    // and 1.
    for (int32_t i = 0; i < arrangement_->countSpeakers(); ++i)
        connections_.push_back(IPtr<VstSpeakerConnection>::adopt(new VstSpeakerConnection()));
}

VstSpeakerConnection* VstConnectionArrangement::findConnection(int32_t speakerType) const
{
    return getConnection(arrangement_->indexOfSpeaker(speakerType));
}

VstSpeakerConnection* VstConnectionArrangement::getConnection(int32_t index) const
{
    // Tested while signed: -1 cast to size_t would become a huge index.
    if (index < 0 || index >= static_cast<int32_t>(connections_.size()))
        return nullptr;
    return connections_[static_cast<size_t>(index)];
}

} // namespace vorn
