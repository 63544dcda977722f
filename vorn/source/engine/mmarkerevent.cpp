// MMarkerEvent, MRangeMarkerEvent and MCycleEvent: flags by kind and both stored forms.
#include "engine/mmarkerevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/cmcontainer.h"
#include "collect/fattributes.h"
#include "engine/mdatanode.h"
#include "engine/meditcontext.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"

#include <strings.h>

namespace vorn {

namespace {
// Implements named markers, either points or ranges, and the command that renumbers them. Whether
// a marker can be sized follows from its virtual point test, which is applied again after every
// read, so stored flags cannot override the kind. An ID change requested through the component
// interface becomes a command that works on the marker track of the edit context. That command
// trades IDs when the wanted one is taken and remembers the previous ID, so running it again
// reverses it.
FUnknown* createMarker() { return static_cast<CmObject*>(new MMarkerEvent); }
FUnknown* createRangeMarker() { return static_cast<CmObject*>(new MRangeMarkerEvent); }
FUnknown* createCycleEvent() { return static_cast<CmObject*>(new MCycleEvent); }
FUnknown* createIdCommand() { return static_cast<CmObject*>(new MMarkerIdCommand); }

// The class-identifier records answer the new marker's marker face.
FUnknown* createMarkerObject() { return static_cast<IMarkerObject*>(new MMarkerEvent); }
FUnknown* createRangeMarkerObject() { return static_cast<IMarkerObject*>(new MRangeMarkerEvent); }

const FUID& rangeMarkerClassId()
{
    // A function-local static is set up on first use, so the class records below can call this
    // during static initialisation.
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xB52FC642, 0xAA6F4D32, 0xAFA27CE2, 0x72C1F81B));
    return id;
}

// Set on every marker together with the mute lock and kNoShuffle.
constexpr uint32_t kMarkerFlag = 0x200;
} // namespace

MetaClass MMarkerEvent::metaClass("MMarkerEvent", &createMarker, nullptr, &MEvent::metaClass, 0);
MetaClass MRangeMarkerEvent::metaClass("MRangeMarkerEvent", &createRangeMarker, nullptr, &MMarkerEvent::metaClass, 0);
// Its parent is MMarkerEvent and not MRangeMarkerEvent, so MMarkerIdCommand handles it among the
// position markers.
MetaClass MCycleEvent::metaClass("MCycleEvent", &createCycleEvent, nullptr, &MMarkerEvent::metaClass, 0);
MetaClass MMarkerIdCommand::metaClass("MMarkerIdCommand", &createIdCommand, nullptr, &MCommand::metaClass, 0);

namespace {
// These records carry no class name and are found by identifier alone.
MetaClass markerObjectClass(nullptr, &createMarkerObject, IMarkerObject::iid().data(), nullptr);
MetaClass rangeMarkerObjectClass(nullptr, &createRangeMarkerObject, rangeMarkerClassId().data(), nullptr);
} // namespace

const FUID& IMarkerObject::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x0499AB46, 0x4C5F463D, 0x9BAF00E7, 0x04B52D35));
    return id;
}

MMarkerEvent::MMarkerEvent()
{
    setFlag(kNotMutable | kMarkerFlag | kNoShuffle, true);
    // Set outright for every kind: a virtual call from this constructor would not reach a derived
    // class, so MRangeMarkerEvent decides again in its own constructor.
    setFlag(kLengthFixed, true);
}

// The copy carries the same ID as the original; nothing here makes it unique.
MMarkerEvent::MMarkerEvent(const MMarkerEvent& other)
    : MEvent(other), start_(other.start_), name_(other.name_), id_(other.id_)
{
}

tresult MMarkerEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IMarkerObject>(this, iid, obj))
        return kResultOk;
    return MEvent::queryInterface(iid, obj);
}

tresult MMarkerEvent::changeID(FUnknown* editContext, int32_t id, FUnknown*)
{
    CmObject* object = editContext ? toCmObject(editContext) : nullptr;
    // The type tests here and on the container below are what make the static casts valid.
    if (!object || !object->isTypeOf("MEditContext", true))
        return kInvalidArgument;
    auto* context = static_cast<MEditContext*>(object);
    MEvent* container = context->getContainer();
    if (!container || !container->isTypeOf("MMarkerTrackEvent", true))
        return kInvalidArgument;
    auto* track = static_cast<MMarkerTrackEvent*>(static_cast<MTrackEvent*>(container));
    // adopt takes over the reference from new, which is given up when the function returns.
    IPtr<MMarkerIdCommand> command = IPtr<MMarkerIdCommand>::adopt(new MMarkerIdCommand(this, track, id, nullptr));
    command->executeAsAction(nullptr, track->getRoot());
    return kResultOk;
}

void MMarkerEvent::setSizeableByKind() { setFlag(kLengthFixed, isPointEvent()); }

bool MMarkerEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "marker") == 0) || MEvent::isKind(kind);
}

bool MMarkerEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // readBinary depends on this order: name, ID, event part. The chain stops at the first write
    // that fails.
    return writeArchivedString(streamer, name_) && streamer.writeInt32(id_) && MEvent::writeBinary(archive) &&
           archive.getResult() == 0;
}

bool MMarkerEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    // Name and ID are read into locals, so a read that fails partway leaves both members as they
    // were.
    String name;
    int32_t id = 0;
    if (!readArchivedString(streamer, name) || !streamer.readInt32(id) || !MEvent::readBinary(archive))
        return false;
    name_ = FString(name);
    id_ = id;
    // Comes after the event part, which may have brought in a stored flag that does not fit the
    // kind.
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

// By now the virtual point test answers for a range, so this clears the fixed length set by the
// base constructor.
MRangeMarkerEvent::MRangeMarkerEvent() { setSizeableByKind(); }

bool MRangeMarkerEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "range") == 0) || MMarkerEvent::isKind(kind);
}

void MRangeMarkerEvent::setRange(double a, double b)
{
    // The arguments may come in either order: 8 and 3 give start 3 and length 5, and equal values
    // give length 0.
    setStart(a < b ? a : b);
    setLength(a < b ? b - a : a - b);
}

MMarkerIdCommand::MMarkerIdCommand(MMarkerEvent* marker, MMarkerTrackEvent* track, int32_t id,
                                   MMarkerTrackEvent* nextTrack)
    : marker_(marker), track_(track), nextTrack_(nextTrack), id_(id),
      cycle_(marker && marker->isTypeOf("MRangeMarkerEvent", true))
{
}

// Runs for undo as well. If the marker has ID 2 and wants 5, which another holds, the other gets
// 2, the marker gets 5 and id_ becomes 2. The next run looks for 2, finds it with the other marker
// and swaps both back.
bool MMarkerIdCommand::doAction()
{
    MListNode* node = track_ ? track_->getListNode() : nullptr;
    if (!marker_ || !node)
        return false;
    const int32_t old = marker_->getID();
    const bool free = cycle_ ? track_->isCycleMarkerIDFree(id_) : track_->isMarkerIDFree(id_);
    if (free) {
        marker_->setID(id_);
        node->childChanged(marker_, true);
    } else {
        MMarkerEvent* holder = cycle_ ? track_->findCycleMarker(id_) : track_->findMarker(id_);
        // Tested before any ID is set, so a refusal leaves both markers and id_ unchanged.
        if (!holder || !holder->isEditable())
            return false;
        holder->setID(old);
        marker_->setID(id_);
        node->childChanged(marker_, true);
        node->childChanged(holder, true);
    }
    node->changed(kMsgChanged);
    id_ = old;
    // The node was fetched at the start, so this run is announced in the old track; later runs
    // look up IDs in the next one.
    if (nextTrack_)
        track_ = nextTrack_;
    return true;
}

void MMarkerIdCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && track_ && track_->getListNode())
        nodes->add(track_->getListNode());
    // Reporting the marker lets MMacroCommand::removeCommandsOnObject find and drop this command
    // by it, which matters because marker_ is held without a reference.
    if (objects && marker_)
        objects->add(marker_);
}

} // namespace vorn
