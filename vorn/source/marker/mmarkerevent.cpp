// The position and cycle markers, their stored forms and their class records.
#include "marker/mmarkerevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/cmcontainer.h"
#include "collect/fattributes.h"
#include "engine/mcommandsink.h"
#include "engine/mdatanode.h"
#include "engine/meditcontext.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "marker/pmarkerattributesettings.h"

#include <cstring>
#include <new>
#include <strings.h>

namespace vorn {

namespace {

// Creates the markers of a marker track and keeps their name, ID and user attribute values, with
// reading and writing in attribute and binary form. The default constructors and both ways of
// reading end in settleKind, which sets the flags, makes sure of an attribute set and turns a
// backwards range round. A copy carries the ID of its original and an unsaved mark, which
// takeCopyMark uses up. When a marker's ID is not unique in its track, refreshInNode gives it the
// next one through MMarkerIdCommand. That command swaps IDs when the wanted one is taken and keeps
// the old ID for its next run.
FUnknown* createMarker() { return static_cast<MEvent*>(new (std::nothrow) MMarkerEvent); }
FUnknown* createRangeMarker() { return static_cast<MEvent*>(new (std::nothrow) MRangeMarkerEvent); }
FUnknown* createCycleEvent() { return static_cast<MEvent*>(new (std::nothrow) MCycleEvent); }
FUnknown* createIdCommand() { return static_cast<CmObject*>(new (std::nothrow) MMarkerIdCommand); }

// The records found by identifier answer the new marker's marker interface.
FUnknown* createMarkerObject()
{
    MMarkerEvent* marker = new (std::nothrow) MMarkerEvent;
    // The interface part can lie at another address than the MEvent part, so a caller that asked
    // by identifier must get this pointer and not the one createMarker answers.
    return marker ? static_cast<IMarkerObject*>(marker) : nullptr;
}

FUnknown* createRangeMarkerObject()
{
    MMarkerEvent* marker = new (std::nothrow) MRangeMarkerEvent;
    return marker ? static_cast<IMarkerObject*>(marker) : nullptr;
}

const FUID& rangeMarkerClassId()
{
    // Made on first use, which lets the records below take its bytes during static initialisation
    // whatever the order of the source files. The bytes must last as long as the record that
    // points to them.
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xB52FC642, 0xAA6F4D32, 0xAFA27CE2, 0x72C1F81B));
    return id;
}

// These two records have no class name and are found by identifier alone.
const MetaClass markerObjectClass(nullptr, &createMarkerObject, IMarkerObject::iid().data(), nullptr);
const MetaClass rangeMarkerObjectClass(nullptr, &createRangeMarkerObject, rangeMarkerClassId().data(), nullptr);

} // namespace

MetaClass MMarkerEvent::metaClass("MMarkerEvent", &createMarker, nullptr, &MEvent::metaClass);
MetaClass MRangeMarkerEvent::metaClass("MRangeMarkerEvent", &createRangeMarker, nullptr, &MMarkerEvent::metaClass);
MetaClass MCycleEvent::metaClass("MCycleEvent", &createCycleEvent, nullptr, &MMarkerEvent::metaClass);
MetaClass MMarkerIdCommand::metaClass("MMarkerIdCommand", &createIdCommand, nullptr, &MCommand::metaClass);

const FUID& IMarkerObject::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x0499AB46, 0x4C5F463D, 0x9BAF00E7, 0x04B52D35));
    return id;
}

MMarkerEvent::MMarkerEvent()
{
    settleKind();
}

MMarkerEvent::MMarkerEvent(const MMarkerEvent& other)
    : MEvent(other), IMarkerObject(), start_(other.start_), name_(other.name_), id_(other.id_)
{
    // The copied ID may now exist twice in a track. The mark tells copies from other markers until
    // takeCopyMark removes it, and it is kept out of stored files.
    setIntAttribute(kIdCopyMark, 1, kAttrNotSaved);
}

tresult MMarkerEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IMarkerObject>(this, iid, obj))
        return kResultOk;
    return MEvent::queryInterface(iid, obj);
}

tresult MMarkerEvent::changeID(FUnknown* editContext, int32_t id, FUnknown* commandSink)
{
    CmObject* object = editContext ? toCmObject(editContext) : nullptr;
    // The type is tested before the cast, since the interface may belong to any object. The
    // container below gets the same treatment.
    if (!object || !object->isTypeOf("MEditContext", true))
        return kInvalidArgument;
    auto* context = static_cast<MEditContext*>(object);
    MEvent* container = context->getContainer();
    if (!container || !container->isTypeOf("MMarkerTrackEvent", true))
        return kInvalidArgument;
    auto* track = static_cast<MMarkerTrackEvent*>(static_cast<MTrackEvent*>(container));
    // The pointer adopts the reference that comes with new, so the command is released when this
    // method ends unless someone else holds it.
    IPtr<MMarkerIdCommand> command = IPtr<MMarkerIdCommand>::adopt(new MMarkerIdCommand(this, track, id, nullptr));
    CmObject* sink = commandSink ? toCmObject(commandSink) : nullptr;
    if (sink && sink->isTypeOf("MCommandSink", true))
        static_cast<MCommandSink*>(sink)->addCommand(command);
    else
        command->execute();
    // Says that the arguments were accepted. Whether the ID is free or may be swapped is decided
    // inside the command when it runs.
    return kResultOk;
}

bool MMarkerEvent::isKind(const char* kind) const
{
    // The null test protects strcasecmp, which needs a real string; case is ignored, so "Marker"
    // matches too.
    return (kind && strcasecmp(kind, "marker") == 0) || MEvent::isKind(kind);
}

void MMarkerEvent::setName(const ConstString& name)
{
    name_ = storableName(name);
}

FString MMarkerEvent::getName() const
{
    FString name;
    name = name_;
    return name;
}

FAttributes* MMarkerEvent::getAttributeSet()
{
    // The set is found or made on demand, so even a question such as hasUserValue creates an empty
    // one when there is none. An object of another type under the same key is replaced.
    CmObject* held = getObjectAttribute(kIdAttributeSet);
    if (held && held->isTypeOf("FAttributes"))
        return static_cast<FAttributes*>(held);
    FAttributes* set = new (std::nothrow) FAttributes;
    // The marker takes over the reference from new, hence no release here.
    if (!set || !setObjectAttribute(kIdAttributeSet, set, FAttributeList::kTakeOver))
        return nullptr;
    return set;
}

bool MMarkerEvent::hasUserValue(const char* id)
{
    // A null ID gives no set and so answers false; the other user value methods treat it the same
    // way.
    FAttributes* set = id ? getAttributeSet() : nullptr;
    return set && set->hasAttribute(id);
}

bool MMarkerEvent::getUserValue(const char* id, String& text)
{
    FAttributes* set = id ? getAttributeSet() : nullptr;
    return set && set->getString(id, text);
}

bool MMarkerEvent::setUserValue(const char* id, const ConstString& text)
{
    FAttributes* set = id ? getAttributeSet() : nullptr;
    return set && set->setString(id, text, true);
}

bool MMarkerEvent::removeUserValue(const char* id)
{
    FAttributes* set = id ? getAttributeSet() : nullptr;
    return set && set->removeAttribute(id);
}

namespace {

// Case counts: "User:Mood" is a user attribute, "user:Mood" goes to MEvent. The key must not be
// null, which both callers test first.
bool isUserAttributeName(const char* key) { return std::strncmp(key, "User:", 5) == 0; }

} // namespace

tresult MMarkerEvent::getAttribute(const char* key, FVariant& value)
{
    if (!key)
        return MProjectObject::kRefused;
    if (!isUserAttributeName(key))
        return MEvent::getAttribute(key, value);
    // The marker stores only text; the type needed to read it is in the project's settings,
    // reached through node, owning track and root. A marker outside a marker track is therefore
    // refused even if it holds the value.
    MDataNode* node = getParentNode();
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    if (!owner || !owner->isTypeOf("MMarkerTrackEvent", true))
        return MProjectObject::kRefused;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(owner->getRoot());
    if (!settings)
        return MProjectObject::kRefused;
    return readUserAttribute(key, settings->getAttributeTypeByID(key), value);
}

tresult MMarkerEvent::hasAttribute(const char* key)
{
    if (!key)
        return MProjectObject::kRefused;
    if (!isUserAttributeName(key))
        return MEvent::hasAttribute(key);
    // Needs no type and so no settings, which means it can say yes for a marker whose getAttribute
    // refuses.
    return hasUserValue(key) ? kResultOk : MProjectObject::kRefused;
}

tresult MMarkerEvent::readUserAttribute(const char* id, int32_t type, FVariant& value)
{
    FAttributes* set = id ? getAttributeSet() : nullptr;
    const char16_t* text = set ? set->getString16(id) : nullptr;
    if (!text)
        return MProjectObject::kRefused;
    switch (type) {
    case 0:
        value.setString16(text);
        return kResultOk;
    case 1: {
        double number = 0.0;
        // Text that is not a number reads as 0 instead of failing.
        if (!ConstString(text).scanFloat(number))
            number = 0.0;
        value.setFloat(number);
        return kResultOk;
    }
    case 2:
        // Only the first character decides: an empty text and "0" give 0, "1" gives 1.
        value.setInt(text[0] != 0 && text[0] != u'0' ? 1 : 0);
        return kResultOk;
    default:
        // A type outside 0 to 2, such as that of an attribute the settings do not know, is refused
        // although text is stored.
        return MProjectObject::kRefused;
    }
}

bool MMarkerEvent::hasCopyMark() const
{
    int64_t mark = 0;
    return getIntAttribute(kIdCopyMark, mark) && mark != 0;
}

bool MMarkerEvent::refreshInNode()
{
    MDataNode* node = getParentNode();
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    if (!owner || !owner->isTypeOf("MMarkerTrackEvent", true))
        return false;
    auto* track = static_cast<MMarkerTrackEvent*>(static_cast<MTrackEvent*>(owner));
    // Position markers and cycle markers are numbered separately, so the new ID comes from the
    // count that fits this marker. The repair runs here at once and before the base class
    // refreshes, which then sees the final ID.
    if (!track->isIDUnique(this)) {
        IPtr<MMarkerIdCommand> repair = IPtr<MMarkerIdCommand>::adopt(
            new MMarkerIdCommand(this, track, hasNoLength() ? track->nextMarkerID() : track->nextCycleMarkerID(), nullptr));
        repair->execute();
    }
    return MEvent::refreshInNode();
}

bool MMarkerEvent::takeCopyMark(MDataNode* node)
{
    if (!hasCopyMark())
        return false;
    // Removed before the track is looked at, so the mark is used up by one call whatever the
    // answer. True is left for a copy that stands in a marker track with an ID nobody else there
    // has.
    removeAttribute(kIdCopyMark);
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    if (!owner || !owner->isTrack() || !owner->isTypeOf("MMarkerTrackEvent", true))
        return false;
    return static_cast<MMarkerTrackEvent*>(static_cast<MTrackEvent*>(owner))->isIDUnique(this);
}

void MMarkerEvent::settleKind()
{
    setFlag(kMarkerFlags, true);
    setFlag(kLengthFixed, hasNoLength());
    // Called for its side effect of creating the set when it is missing.
    getAttributeSet();
    // A range stored running backwards (a damaged file) would give the cycle its locators the
    // wrong way round: it covers the same span from its earlier end.
    const double length = getLength();
    // A start of 10 with length -4 becomes start 6 with length 4, the same span from 6 to 10. The
    // start has to move first, while the length is still negative.
    if (length < 0.0) {
        setStart(getStart() + length);
        setLength(-length);
    }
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
    // Without a stored name the marker keeps the one it has.
    if (attributes.getString("Name", name))
        setName(name);
    attributes.getInt32("ID", id_);
    MEvent::restore(attributes);
    // Comes after the base class has restored its part, so that flags and set match the data just
    // read.
    settleKind();
    return true;
}

bool MMarkerEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // Name, ID, then the part of MEvent: readBinary depends on exactly this order.
    if (!writeArchivedString(streamer, name_) || !streamer.writeInt32(id_))
        return false;
    return MEvent::writeBinary(archive) && archive.getResult() == 0;
}

bool MMarkerEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    // Read into locals first, so a failure here leaves the marker's name and ID as they were.
    String name;
    int32_t id = 0;
    // The archive's string limit of 50000 bytes keeps names to at most as many characters.
    if (!readArchivedString(streamer, name) || !streamer.readInt32(id))
        return false;
    name_ = name;
    id_ = id;
    const bool read = MEvent::readBinary(archive);
    // Runs even when the base class failed to read, leaving a marker with consistent flags and an
    // attribute set.
    settleKind();
    return read && archive.getResult() == 0;
}

MRangeMarkerEvent::MRangeMarkerEvent()
{
    // The base constructor has already made this call, but virtual calls made there cannot reach
    // this class yet. The second one settles the marker as a range.
    settleKind();
}

bool MRangeMarkerEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "range") == 0) || MMarkerEvent::isKind(kind);
}

void MRangeMarkerEvent::setRange(double a, double b)
{
    // The bounds may come in either order: 8 and 3 give start 3 and length 5, so the length set
    // here is not negative.
    setStart(a < b ? a : b);
    length_ = a < b ? b - a : a - b;
}

MMarkerIdCommand::MMarkerIdCommand(MMarkerEvent* marker, MMarkerTrackEvent* track, int32_t id,
                                   MMarkerTrackEvent* nextTrack)
    : marker_(marker), track_(track), nextTrack_(nextTrack), id_(id),
      cycle_(marker && marker->isTypeOf("MRangeMarkerEvent", true))
{
}

bool MMarkerIdCommand::doAction()
{
    MListNode* node = track_ ? track_->getListNode() : nullptr;
    if (!marker_ || !node)
        return false;
    const int32_t old = marker_->getID();
    // With keepsOthers_ set the ID is taken even if another marker has it, and no swap happens.
    const bool free = keepsOthers_ || (cycle_ ? track_->isCycleMarkerIDFree(id_) : track_->isMarkerIDFree(id_));
    if (free) {
        marker_->setID(id_);
        node->childChanged(marker_, true);
    } else {
        MMarkerEvent* holder = cycle_ ? track_->findCycleMarker(id_) : track_->findMarker(id_);
        // Tested before anything is changed, so a holder that may not be edited leaves both
        // markers as they were.
        if (!holder || !holder->isEditable())
            return false;
        // The holder gets this marker's old ID. If marker A has 3 and wants 5 from B, A ends with
        // 5 and B with 3, and both stay unique.
        holder->setID(old);
        marker_->setID(id_);
        node->childChanged(marker_, true);
        node->childChanged(holder, true);
    }
    node->changed(kMsgChanged);
    // The next run now goes the other way: in that example id_ becomes 3, B is found as its
    // holder, and the swap is reversed.
    id_ = old;
    // Later runs work on this track, as the marker is then looked for there.
    if (nextTrack_)
        track_ = nextTrack_;
    return true;
}

void MMarkerIdCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    // Follows track_, so after a run with nextTrack_ set this is the node of that track.
    if (nodes && track_ && track_->getListNode())
        nodes->add(track_->getListNode());
    if (objects && marker_)
        objects->add(marker_);
}

} // namespace vorn
