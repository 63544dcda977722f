// MTransposeEvent, MTransposeTrackNode, MTransposeTrackEvent, MSetTransposeCommand and
// MTransposeTrackEditMethods: the transpose track's events, stored forms, its part in the
// transposition service and its undoable edit.
#include "tempobeat/mtransposetrack.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/onetimeprocedure.h"
#include "collect/cmcontainer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "storage/fcomponentregistry.h"
#include "tempobeat/mtempocommands.h"
#include "tempobeat/mtransposeplayer.h"

#include <strings.h>

namespace vorn {

namespace {

// Keeps the transposition service in step with the project's transpose track and stores that track
// in attribute and binary form. An edit starts in createTransposeCommand, which checks the value;
// the command then swaps it with the event's and reports the change to the list node. When that
// change reaches the track's onChanged, the shared MTransposePlayer is told to invalidate the
// transposed tracks. The track becomes the player's current one through activate or the "Before
// Activate" message and is taken out again by deactivate. The player may be absent, so its
// instance is checked before use.
FUnknown* createTransposeEvent() { return static_cast<FObject*>(static_cast<MEvent*>(new MTransposeEvent)); }
FUnknown* createTransposeNode() { return static_cast<FObject*>(new MTransposeTrackNode); }
FUnknown* createTransposeTrack()
{
    return static_cast<FObject*>(static_cast<MTrackEvent*>(new MTransposeTrackEvent));
}
FUnknown* createTransposeCommand() { return static_cast<FObject*>(new MSetTransposeCommand); }

// The project window's creation of a new transpose track: only for a project root.
CmObject* createTransposeComponent(CmObject* context, FComponentDescription*)
{
    // This type check is what makes the static_casts to MRoot below valid.
    if (!context || !context->isTypeOf("MRoot", true))
        return nullptr;
    MTransposeTrackEvent* track = MTransposeTrackEvent::createFor(static_cast<MRoot*>(context));
    // createFor uses the root only for the node's time domain, so the track is tied to it here;
    // onChanged skips the rebuild while getRoot() is null.
    track->setRoot(static_cast<MRoot*>(context));
    return track;
}

const OneTimeProcedure gRegisterTrackClass(true, &MTransposeTrackEvent::registerTrackClass, "MTransposeTrackEvent", 50);

// The track's event list changed in a way the players hear.
bool eventsChanged(const MListNode& node)
{
    // One of the three pending bits is enough; a node change with none of them, whatever else it
    // carries, causes no rebuild.
    return (node.getPending() & (MDataNode::kEventsAddedOrRemoved | MDataNode::kChildOfTrackChanged |
                                 MDataNode::kModified)) != 0;
}

} // namespace

MetaClass MTransposeEvent::metaClass("MTransposeEvent", &createTransposeEvent, nullptr, &MEvent::metaClass);
MetaClass MTransposeTrackNode::metaClass("MTransposeTrackNode", &createTransposeNode, nullptr, &MListNode::metaClass);
MetaClass MTransposeTrackEvent::metaClass("MTransposeTrackEvent", &createTransposeTrack, nullptr,
                                          &MTrackEvent::metaClass);
MetaClass MSetTransposeCommand::metaClass("MSetTransposeCommand", &createTransposeCommand, nullptr,
                                          &MCommand::metaClass);

// ---- MTransposeEvent ----

MTransposeEvent::MTransposeEvent(int16_t transpose) : transpose_(transpose)
{
    // The length follows from the next event and setLength does nothing, so the event is flagged
    // accordingly.
    setFlag(kLengthFixed, true);
}

// Nothing is stored for the length: events at 0 and 1920 give the first a length of 1920, and
// moving the second changes it at once.
double MTransposeEvent::getLength() const
{
    auto* next = static_cast<MEvent*>(getNext());
    return next ? next->getStart() - position_ : 16777215.0;
}

// A null kind skips strcasecmp, which cannot take null, and is left to the base class.
bool MTransposeEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "transpose") == 0) || MEvent::isKind(kind);
}

bool MTransposeEvent::store(FAttributes& attributes) const
{
    attributes.setInt("Transpose", transpose_);
    attributes.setFloat("Start", position_);
    return MEvent::store(attributes);
}

bool MTransposeEvent::restore(const FAttributes& attributes)
{
    // getInt32 works on 32 bits while the field has 16, so the value passes through a local that
    // starts as the present transposition.
    int32_t transpose = transpose_;
    if (attributes.getInt32("Transpose", transpose))
        transpose_ = int16_t(transpose);
    attributes.getDouble("Start", position_);
    return MEvent::restore(attributes);
}

bool MTransposeEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // The chain stops at the first failed write. The order and widths, 8 bytes of position and 2
    // of transposition ahead of the base part, must match readBinary.
    return streamer.writeDouble(position_) && streamer.writeInt16(transpose_) && MEvent::writeBinary(archive);
}

bool MTransposeEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    // Both values go into locals first, so a record that ends within them is refused with the
    // event's fields untouched.
    double position = 0.0;
    int16_t transpose = 0;
    if (!streamer.readDouble(position) || !streamer.readInt16(transpose))
        return false;
    position_ = position;
    transpose_ = transpose;
    return MEvent::readBinary(archive);
}

// ---- MTransposeTrackEvent ----

MTransposeTrackEvent::MTransposeTrackEvent(const ConstString& name)
{
    // The adopted pointers drop their references when the constructor ends; by then the track must
    // hold its own through setListNode and setTrack.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MTransposeTrackNode);
    if (!name.isEmpty())
        node->setName(name);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    setListNode(node.get());
    setTrack(implementation.get());
    // Adds the bit to the flags the base class has already set instead of replacing them.
    setTrackFlags(getTrackFlags() | kNoMixerChannel);
    setFlag(kNoRangeEdits, true);
}

MTransposeTrackEvent* MTransposeTrackEvent::createFor(MRoot* root)
{
    auto* track = new MTransposeTrackEvent(ConstString(UTranslator::translateText(u"Transpose Track")));
    // Without a root the node keeps the domain it was constructed with.
    if (root)
        track->getListNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
    return track;
}

bool MTransposeTrackEvent::registerTrackClass()
{
    return FComponentRegistry::instance().registerClassOnce("Track Class", "TransposeTrack", 0x7FFFFFFF,
                                                            &createTransposeComponent, nullptr);
}

// Answers to the same word as its events do, so this test alone does not tell the track from an
// event.
bool MTransposeTrackEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "transpose") == 0) || MTrackEvent::isKind(kind);
}

bool MTransposeTrackEvent::activate()
{
    // The player gets the track before the base class activates, so whatever runs in that call
    // already finds it as the current one.
    if (MTransposePlayer* player = MTransposePlayer::instance())
        player->setTransposeTrack(this);
    return MTrackEvent::activate();
}

bool MTransposeTrackEvent::deactivate()
{
    if (MTransposePlayer* player = MTransposePlayer::instance())
        player->setTransposeTrack(nullptr);
    return MTrackEvent::deactivate();
}

int64_t MTransposeTrackEvent::notify(FMessage* message)
{
    // A null message also takes this way out, to the base class.
    if (!message || !message->isId("Before Activate"))
        return MTrackEvent::notify(message);
    if (MTransposePlayer* player = MTransposePlayer::instance())
        player->setTransposeTrack(this);
    return 1;
}

void MTransposeTrackEvent::onChanged(CmObject* changedObject, int32_t message)
{
    MListNode* node = getListNode();
    MRoot* root = getRoot();
    MTransposePlayer* player = MTransposePlayer::instance();
    // The change must come from the track's own node and concern its events. While a drag is under
    // way the rebuild is held back, so the intermediate positions do not each cause one. The base
    // class is told in every case.
    if (player && node && changedObject == static_cast<CmObject*>(node) && eventsChanged(*node) && root &&
        !root->isDragUnderWay())
        player->invalidateTransposedTracks();
    MTrackEvent::onChanged(changedObject, message);
}

MEditMethods& MTransposeTrackEvent::getEditMethods() const { return MTransposeTrackEditMethods::instance(); }

void MTransposeTrackEvent::setUseBounding(bool on, bool quiet)
{
    // Setting the present state again must not invalidate anything.
    if (on == isUseBounding())
        return;
    setTrackFlags(on ? (getTrackFlags() | kUseBounding) : (getTrackFlags() & ~kUseBounding));
    // Both readers pass quiet, so loading a track does not set off a rebuild.
    if (!quiet)
        if (MTransposePlayer* player = MTransposePlayer::instance())
            player->invalidateTransposedTracks();
}

bool MTransposeTrackEvent::store(FAttributes& attributes) const
{
    if (!MTrackEvent::store(attributes))
        return false;
    // Written only when on; restore starts from 0, so a missing "bound" turns the option off.
    if (isUseBounding())
        attributes.setInt("bound", 1);
    return true;
}

bool MTransposeTrackEvent::restore(const FAttributes& attributes)
{
    if (!MTrackEvent::restore(attributes))
        return false;
    int32_t bound = 0;
    attributes.getInt32("bound", bound);
    setUseBounding(bound > 0, true);
    return true;
}

bool MTransposeTrackEvent::writeBinary(CmStreamContext& archive) const
{
    // The option lives in a track flag, but the base class writes attributes. It is therefore put
    // on the track as an attribute for the length of the base call, which needs the const_cast.
    auto* self = const_cast<MTransposeTrackEvent*>(this);
    const bool bounding = isUseBounding();
    if (bounding)
        self->setIntAttribute(kIdBounding, 1);
    const bool written = MTrackEvent::writeBinary(archive);
    // Removed whether or not the write succeeded, which is why the result waits in a local;
    // otherwise the helper attribute would stay on the track.
    if (bounding)
        self->removeAttribute(kIdBounding);
    return written && archive.getResult() == 0;
}

bool MTransposeTrackEvent::readBinary(CmStreamContext& archive)
{
    if (!MTrackEvent::readBinary(archive))
        return false;
    // Only the attribute's presence counts, not its value. It is removed after the look, so the
    // flag remains the one place that holds the option.
    const bool bounding = hasAttribute(kIdBounding);
    removeAttribute(kIdBounding);
    setUseBounding(bounding, true);
    return archive.getResult() == 0;
}

// ---- MSetTransposeCommand ----

bool MSetTransposeCommand::doAction()
{
    if (!event_ || !node_)
        return false;
    // With 3 in the event and 5 in the command, a run leaves 5 in the event and 3 here; the next
    // run, as undo, swaps them back.
    const int16_t previous = int16_t(event_->getTranspose());
    event_->setTranspose(value_);
    value_ = previous;
    // The node hears of the changed child first, then a change message is queued for those who
    // follow the node.
    node_->childChanged(event_, true);
    node_->deferUpdate(kMsgChanged);
    return true;
}

void MSetTransposeCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(nodes, objects, node_, event_);
}

bool MSetTransposeCommand::merge(IActionTarget* newer)
{
    // Each run exchanges the value with the event's, so this command goes on holding what the
    // event had before both: its undo gives that back and keeps the newer value for its redo.
    auto* other = dynamic_cast<MSetTransposeCommand*>(newer);
    // Example: from 0, a first command sets 3 and holds 0, a second sets 5 and holds 3. Merged,
    // the first still holds 0, so one undo goes from 5 to 0 and leaves 5 for redo.
    return other && other->isTypeOf("MSetTransposeCommand", true) && other->event_ == event_ && other->node_ == node_;
}

// ---- MTransposeTrackEditMethods ----

MTransposeTrackEditMethods& MTransposeTrackEditMethods::instance()
{
    // One instance, built on first use, serves every transpose track; it has no fields of its own
    // that tracks could disturb for each other.
    static MTransposeTrackEditMethods methods;
    return methods;
}

bool MTransposeTrackEditMethods::acceptsObject(CmObject* object, const MContext*) const
{
    return object && object->isTypeOf("MTransposeEvent", true);
}

// The flag is only ever set to true here, so the caller must clear it beforehand to tell a refused
// value from an object of another type.
MCommand* MTransposeTrackEditMethods::createTransposeCommand(MEvent* event, MListNode* node, int32_t transpose,
                                                             bool& refused) const
{
    if (!acceptsObject(event, nullptr))
        return nullptr;
    // Both ends are allowed: 24 passes, 25 is refused. Checking before the cast to 16 bits
    // matters, as 65537 would otherwise arrive as 1.
    if (transpose < -24 || transpose > 24) {
        refused = true;
        return nullptr;
    }
    return new MSetTransposeCommand(static_cast<MTransposeEvent*>(event), node, int16_t(transpose));
}

} // namespace vorn
