// MTrackList, the list node whose events are track events: the root, groups and folder tracks
// hold their tracks in one, in display order.
#pragma once

#include "engine/mdatanode.h"

namespace vorn {

class MTrackList : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MTrackList, MListNode)

    MTrackList() = default;
    explicit MTrackList(const ConstString& name) { name_ = name; }
    MTrackList(const MTrackList& other) = default;
    CmObject* clone() const override { return new MTrackList(*this); }

protected:
    ~MTrackList() override = default;
};

} // namespace vorn
