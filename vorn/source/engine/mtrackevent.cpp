// MTrackEvent: node and implementation links.
#include "engine/mtrackevent.h"

#include "base/classfactory.h"
#include "engine/mdatanode.h"
#include "engine/mtrack.h"
#include "engine/trackloophandler.h"

namespace vorn {

namespace {
FUnknown* createTrackEvent() { return new MTrackEvent; }
} // namespace

MetaClass MTrackEvent::metaClass("MTrackEvent", &createTrackEvent, nullptr, &MEvent::metaClass);

MTrackEvent::MTrackEvent() : loopHandler_(new TrackLoopHandler(this)) {}

MTrackEvent::MTrackEvent(MListNode* node, MTrack* track) : loopHandler_(new TrackLoopHandler(this))
{
    setListNode(node);
    setTrack(track);
}

MTrackEvent::MTrackEvent(const MTrackEvent& other)
    : MEvent(other), length_(other.length_), trackFlags_(other.trackFlags_),
      loopHandler_(new TrackLoopHandler(this))
{
    setListNode(other.content_);
    setTrack(other.track_);
}

MTrackEvent::~MTrackEvent()
{
    setListNode(nullptr);
    setTrack(nullptr);
    loopHandler_->release();
}

MEvent* MTrackEvent::copy(int32_t mode) const { return copyContainerEvent(*this, content_, mode); }

bool MTrackEvent::setListNode(MListNode* node)
{
    holdContentNode(this, content_, node);
    return true;
}

void MTrackEvent::setRoot(MRoot* root)
{
    MEvent::setRoot(root);
    if (track_)
        track_->setRoot(root);
}

void MTrackEvent::setTrack(MTrack* track)
{
    if (track == track_)
        return;
    if (track)
        track->addRef();
    if (track_)
        track_->release();
    track_ = track;
}

} // namespace vorn
