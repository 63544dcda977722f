// MGroupEvent, the part event that holds tracks in a track list; the project root is one.
#pragma once

#include "engine/mpartevent.h"

#include <vector>

namespace vorn {

class MTrackEvent;

class MGroupEvent : public MPartEvent
{
public:
    VORN_DECLARE_CMCLASS(MGroupEvent, MPartEvent)

    // Without node (for the class record).
    MGroupEvent() = default;
    // With a new track list of that name.
    explicit MGroupEvent(const ConstString& name);
    MGroupEvent(const MGroupEvent& other) = default;

    CmObject* clone() const override { return new MGroupEvent(*this); }
    int32_t getOrderKind() const override { return kOrderByInsertion; }

    // The group's tracks depth first: a track, its children (recursive), then the next track.
    // A node's walk stops at its first event that is no track. Takes the read side of the
    // root's lock once per open level.
    void collectTracks(std::vector<MTrackEvent*>& out, bool recursive) const;
    // The group's length and the length of every track in it, nested ones included.
    void setLength(double length) override;

protected:
    ~MGroupEvent() override = default;
};

} // namespace vorn
