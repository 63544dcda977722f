// MTrackEvent, the base of every track: a container event whose content node is its own list
// node, with its track implementation and its track flag word.
#pragma once

#include "engine/mevent.h"

namespace vorn {

class MListNode;
class MTrack;
class TrackLoopHandler;

class MTrackEvent : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(MTrackEvent, MEvent)

    enum TrackFlags : uint32_t
    {
        // The track plays its own loop (while the transport is not offline).
        kLoopActive = 0x10,
        // Whether the loop was on when its last holder let it go.
        kSavedLoop = 0x20,
        kSuppressesContextUpdates = 0x40,
        kDeviceTrack = 0x80,
    };

    // Without node and implementation.
    MTrackEvent();
    // Takes its own references on both.
    MTrackEvent(MListNode* node, MTrack* track);
    // Shares the other's node and implementation.
    MTrackEvent(const MTrackEvent& other);

    CmObject* clone() const override { return new MTrackEvent(*this); }
    // A deep copy has a content node of its own with copies of the events; the copy shares the
    // track implementation, as a clone does.
    MEvent* copy(int32_t mode) const override;

    void setStart(double) override {}
    double getStart() const override { return 0.0; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isTrack() const override { return true; }
    bool isContentHolder() const override { return true; }
    // Whether the track's content is other tracks.
    virtual bool isFolder() const { return false; }
    uint16_t getSavedFlagsMask() const override { return uint16_t(MEvent::getSavedFlagsMask() | kSelected); }

    bool setListNode(MListNode* node) override;
    MListNode* getListNode() const override { return content_; }
    void setRoot(MRoot* root) override;

    MTrack* getTrack() const { return track_; }
    // Null clears the link.
    void setTrack(MTrack* track);
    uint32_t getTrackFlags() const { return trackFlags_; }
    void setTrackFlags(uint32_t flags) { trackFlags_ = flags; }
    // The track's own loop; every track event has one (a copy a new one of its own).
    TrackLoopHandler* getLoopHandler() const { return loopHandler_; }

protected:
    ~MTrackEvent() override;

private:
    MListNode* content_ = nullptr;
    MTrack* track_ = nullptr;
    double length_ = 0.0;
    uint32_t trackFlags_ = 0;
    TrackLoopHandler* loopHandler_;
};

} // namespace vorn
