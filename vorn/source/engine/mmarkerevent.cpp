// MMarkerEvent, MRangeMarkerEvent and MCycleEvent: flags by kind and both stored forms.
#include "engine/mmarkerevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <strings.h>

namespace vorn {

namespace {
FUnknown* createMarker() { return static_cast<CmObject*>(new MMarkerEvent); }
FUnknown* createRangeMarker() { return static_cast<CmObject*>(new MRangeMarkerEvent); }
FUnknown* createCycleEvent() { return static_cast<CmObject*>(new MCycleEvent); }

// Set on every marker together with the mute lock and kNoShuffle.
constexpr uint32_t kMarkerFlag = 0x200;
} // namespace

MetaClass MMarkerEvent::metaClass("MMarkerEvent", &createMarker, nullptr, &MEvent::metaClass, 0);
MetaClass MRangeMarkerEvent::metaClass("MRangeMarkerEvent", &createRangeMarker, nullptr, &MMarkerEvent::metaClass, 0);
MetaClass MCycleEvent::metaClass("MCycleEvent", &createCycleEvent, nullptr, &MMarkerEvent::metaClass, 0);

MMarkerEvent::MMarkerEvent()
{
    setFlag(kNotMutable | kMarkerFlag | kNoShuffle, true);
    setFlag(kLengthFixed, true);
}

MMarkerEvent::MMarkerEvent(const MMarkerEvent& other)
    : MEvent(other), start_(other.start_), name_(other.name_), id_(other.id_)
{
}

void MMarkerEvent::setSizeableByKind() { setFlag(kLengthFixed, isPointEvent()); }

bool MMarkerEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "marker") == 0) || MEvent::isKind(kind);
}

bool MMarkerEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return writeArchivedString(streamer, name_) && streamer.writeInt32(id_) && MEvent::writeBinary(archive) &&
           archive.getResult() == 0;
}

bool MMarkerEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    String name;
    int32_t id = 0;
    if (!readArchivedString(streamer, name) || !streamer.readInt32(id) || !MEvent::readBinary(archive))
        return false;
    name_ = FString(name);
    id_ = id;
    setSizeableByKind();
    return archive.getResult() == 0;
}

bool MMarkerEvent::store(FAttributes& attributes) const
{
    MEvent::store(attributes);
    attributes.setString("Name", name_, true);
    attributes.setInt("ID", id_);
    return true;
}

bool MMarkerEvent::restore(const FAttributes& attributes)
{
    String name;
    if (attributes.getString("Name", name))
        name_ = FString(name);
    attributes.getInt32("ID", id_);
    MEvent::restore(attributes);
    setSizeableByKind();
    return true;
}

MRangeMarkerEvent::MRangeMarkerEvent() { setSizeableByKind(); }

bool MRangeMarkerEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "range") == 0) || MMarkerEvent::isKind(kind);
}

void MRangeMarkerEvent::setRange(double a, double b)
{
    setStart(a < b ? a : b);
    setLength(a < b ? b - a : a - b);
}

} // namespace vorn
