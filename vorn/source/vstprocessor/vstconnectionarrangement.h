// VstSpeakerConnection and VstConnectionArrangement: a bus of an operator, its speakers and what
// each speaker is connected to.
#pragma once

#include "audio/speakers/aspeakerarrangement.h"

#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class VstOperator;

// One speaker's peer: the operator, its bus and its speaker. An unconnected entry has no peer,
// bus 0 and the undefined speaker type. The peer is not owned: connections are always held on
// both sides and cleared on both sides.
class VstSpeakerConnection : public CmObject
{
public:
    VORN_DECLARE_TYPE(VstSpeakerConnection, CmObject)

    VstSpeakerConnection();
    VstSpeakerConnection(const VstSpeakerConnection& other);
    VstSpeakerConnection& operator=(const VstSpeakerConnection&) = delete;

    CmObject* clone() const override { return new VstSpeakerConnection(*this); }

    void set(VstOperator* peer, int32_t peerBus, int32_t peerSpeakerType);
    void clear() { set(nullptr, 0, ASpeakerProperty::kUndefinedSpeaker); }

    VstOperator* getPeer() const { return peer_; }
    int32_t getPeerBus() const { return peerBus_; }
    ASpeakerProperty* getPeerSpeaker() const { return peerSpeaker_; }
    int32_t getPeerSpeakerType() const { return peerSpeaker_->getType(); }

private:
    ~VstSpeakerConnection() override = default;

    VstOperator* peer_ = nullptr;
    int32_t peerBus_ = 0;
    IPtr<ASpeakerProperty> peerSpeaker_;
};

// A bus: its arrangement and one connection per speaker, in the arrangement's order.
class VstConnectionArrangement : public CmObject
{
public:
    VORN_DECLARE_TYPE(VstConnectionArrangement, CmObject)

    VstConnectionArrangement();
    // A deep copy: arrangement and connections.
    VstConnectionArrangement(const VstConnectionArrangement& other);
    VstConnectionArrangement& operator=(const VstConnectionArrangement&) = delete;

    CmObject* clone() const override { return new VstConnectionArrangement(*this); }

    ASpeakerArrangement* getArrangement() const { return arrangement_; }
    int32_t countChannels() const { return arrangement_->countSpeakers(); }
    // Copies the speakers and gives each an unconnected entry; none empties the bus.
    void setArrangement(const ASpeakerArrangement* arrangement);
    // The entry of the speaker of that type; null when the bus has no such speaker.
    VstSpeakerConnection* findConnection(int32_t speakerType) const;
    // Null outside the range.
    VstSpeakerConnection* getConnection(int32_t index) const;

private:
    ~VstConnectionArrangement() override = default;

    IPtr<ASpeakerArrangement> arrangement_;
    std::vector<IPtr<VstSpeakerConnection>> connections_;
};

} // namespace vorn
