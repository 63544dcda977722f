// The device track event: kinds, names that follow the device, classification of devices, and
// the track's removal when its device goes.
#include "engine/mdevicetrackevent.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "devices/pchannel.h"
#include "engine/maccessor.h"
#include "automation/mautomationnode.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackconnection.h"
#include "gui/values/uvalue.h"
#include "vstmixer/vstchannel.h"

#include <strings.h>

#include <vector>

namespace vorn {

namespace {

// Keeps a track in step with the device at the output of its track implementation: it works out
// the device's kind, takes over its name and removes the track when the device goes. activate()
// binds the automation node and registers for the device's name value, deactivate() undoes both,
// and the notifications in between arrive in onChanged(). The device is not stored but looked up
// through the output at each use. The two traversal tasks at the end solo frozen channels and
// later unsolo them, joined only by a mark kept as an attribute on the track.
FUnknown* createDeviceTrack() { return static_cast<MTrackEvent*>(new MDeviceTrackEvent); }

// The automation-node face that devices of outside components answer.
const FUID& automationNodeIid()
{
    static const FUID id = FUID::fromInts(0x0C43431C, 0x4E874C38, 0xBA577C9D, 0xBD34CA6A);
    return id;
}

bool answersAutomationNode(const PDeviceNode* device)
{
    void* face = nullptr;
    // The query is not const, so the cast is needed to ask a const device; nothing else is done
    // through the pointer.
    auto* node = const_cast<PDeviceNode*>(device);
    if (node->queryInterface(automationNodeIid().data(), &face) != kResultOk || !face)
        return false;
    // Only the answer counts, so the reference gained by the query is given back at once.
    static_cast<FUnknown*>(face)->release();
    return true;
}

// The track when the event is one of the tracks that stand for audio channels; else null, with
// the walk's answer for the event.
MTrackEvent* audioTrackOf(MEvent* event, int32_t& answer)
{
    // The answer is set before any return, so a caller that gets null can pass it straight on. A
    // track of another class gives null with kGoOn, and the walk still reaches the audio tracks
    // below it.
    answer = event->isTrack() ? MTraversalTask::kGoOn : MTraversalTask::kSkipNode;
    if (!event->isTrack())
        return nullptr;
    const bool audio =
        event->isA("MDeviceTrackEvent") || event->isA("MInstrumentTrackEvent") || event->isA("MAudioTrackEvent");
    return audio ? static_cast<MTrackEvent*>(event) : nullptr;
}

int32_t kindOfChannelType(int32_t type)
{
    // The numbers are those of VSTChannel::getKind(), not of DeviceKind: type 2 becomes kGroup
    // (1), type 6 becomes kEffect (7). A type without a case, such as 4, stays kUnknown.
    switch (type) {
    case 2:
        return MDeviceTrackEvent::kGroup;
    case 3:
        return MDeviceTrackEvent::kInstrumentChannel;
    case 5:
        return MDeviceTrackEvent::kRewire;
    case 6:
        return MDeviceTrackEvent::kEffect;
    case 7:
    case 8:
        return MDeviceTrackEvent::kIOChannel;
    default:
        return MDeviceTrackEvent::kUnknown;
    }
}

} // namespace

const FUID& IAudioTrack::iid()
{
    static const FUID id = FUID::fromInts(0x1A3A5B5E, 0xAC16424B, 0x8AA22069, 0xFFE3F0A9);
    return id;
}

MetaClass MDeviceTrackEvent::metaClass("MDeviceTrackEvent", &createDeviceTrack, nullptr, &MTrackEvent::metaClass);

MDeviceTrackEvent::MDeviceTrackEvent()
{
    // The member already starts at kUnknown; the call is there for the flag, since kind 0 also has
    // to carry kNoRangeEdits.
    setDeviceKind(kUnknown);
    setTrackFlags(getTrackFlags() | kDeviceTrack);
}

MDeviceTrackEvent::MDeviceTrackEvent(MRoot* root, const MTrackConnection& connection, int32_t kind)
{
    // adopt takes over the reference that new returns without adding one, and the local pointers
    // give it back when the constructor ends.
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack(root, connection));
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    setTrack(track);
    setListNode(node);
    node->setRoot(root);
    setDeviceKind(kind);
    IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode(root, MTrackConnection()));
    setAutomationNode(automation);
    setTrackFlags(getTrackFlags() | kDeviceTrack);
}

MDeviceTrackEvent::MDeviceTrackEvent(MTrack& oldTrack)
{
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack(oldTrack.getRoot(), oldTrack));
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    setTrack(track);
    setListNode(node);
    setDeviceKind(kUnknown);
    IPtr<MAutomationNode> automation =
        IPtr<MAutomationNode>::adopt(new MAutomationNode(oldTrack.getRoot(), MTrackConnection()));
    setAutomationNode(automation);
    setTrackFlags(getTrackFlags() | kDeviceTrack);
}

// followedName_ is left out of the copy on purpose of ownership: the copy is not registered with
// the name value and holds no reference to it, so it starts with null and registers in its own
// activate().
MDeviceTrackEvent::MDeviceTrackEvent(const MDeviceTrackEvent& other) : MTrackEvent(other), kind_(other.kind_) {}

// The name value may outlive the track, so the registration must end here, or the value would go
// on notifying a destroyed object.
MDeviceTrackEvent::~MDeviceTrackEvent() { followNameValue(false); }

tresult MDeviceTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

void MDeviceTrackEvent::setDeviceKind(int32_t kind)
{
    kind_ = kind;
    setFlag(kNoRangeEdits, kind != kGroup && kind != kEffect);
}

const char* MDeviceTrackEvent::kindName(int32_t kind)
{
    static const char* const names[] = {"group",  "plugin", "ioChannel",  "instrumentChannel", "instrumentAutomation",
                                        "rewire", "effect", "midiDevice", "genericDevice"};
    // The table starts at kind 1, hence the shift by one: kEffect (7) reads names[6], "effect".
    // The names must stay in the order of DeviceKind.
    if (kind < kGroup || kind > kGenericDevice)
        return nullptr;
    return names[kind - 1];
}

int32_t MDeviceTrackEvent::classifyDevice(const PDeviceNode* device)
{
    if (!device)
        return kUnknown;
    // The order of the tests matters. A channel is settled by its type alone, so one with an
    // unmapped type gives kUnknown and is not tried as a generic device. The interface query comes
    // last and runs only for devices that no type test has claimed.
    if (device->isTypeOf("VSTChannel", true))
        return kindOfChannelType(static_cast<const VSTChannel*>(device)->getKind());
    if (device->isTypeOf("Midi::Device::NodeBase", true) || device->isTypeOf("Midi::Device::Device", true))
        return kMidiDevice;
    if (device->isTypeOf("PPluginDevice", true) || answersAutomationNode(device))
        return kGenericDevice;
    return kUnknown;
}

bool MDeviceTrackEvent::isKind(const char* kind) const
{
    if (!kind)
        return false;
    if (strcasecmp(kind, "device") == 0)
        return true;
    // A known kind name is decided here, whether it fits or not: "group" asked of an effect track
    // gives false without asking the base. Only words outside the table reach MTrackEvent.
    for (int32_t k = kGroup; k <= kGenericDevice; ++k)
        if (strcasecmp(kind, kindName(k)) == 0)
            return k == kind_;
    return MTrackEvent::isKind(kind);
}

PDeviceNode* MDeviceTrackEvent::getDevice() const
{
    MTrack* track = getTrack();
    CmObject* output = track ? track->getOutput() : nullptr;
    // The output may be an object of another type, so it is checked before the cast; callers get
    // null for that case as well as for a missing track or output.
    return output && output->isTypeOf("PDeviceNode", true) ? static_cast<PDeviceNode*>(output) : nullptr;
}

FString MDeviceTrackEvent::getName() const
{
    if (PDeviceNode* device = getDevice())
        return deviceNameText(device->getDeviceNodeName());
    return MTrackEvent::getName();
}

void MDeviceTrackEvent::setName(const ConstString& name)
{
    // The channel is given the name as the track keeps it: the whole of a longer one would be
    // the name shown, and its stored value would keep the project from being saved.
    const String kept = storableName(name);
    if (PDeviceNode* device = getDevice())
        if (UValue* value = device->getValueByTag(kNameValueTag))
            value->fromString(kept.text16());
    MTrackEvent::setName(kept);
}

void MDeviceTrackEvent::followNameValue(bool on)
{
    // The old registration is dropped whatever the argument, so calling this twice with true does
    // not register twice, and a changed device is exchanged for the new one. The held reference
    // keeps the value valid for removeDependent, and is released only after that.
    if (followedName_) {
        FObject::removeDependent(followedName_, this);
        followedName_->release();
        followedName_ = nullptr;
    }
    PDeviceNode* device = on ? getDevice() : nullptr;
    if (UValue* value = device ? device->getValueByTag(kNameValueTag) : nullptr) {
        followedName_ = value;
        followedName_->addRef();
        FObject::addDependent(followedName_, this);
    }
}

bool MDeviceTrackEvent::activate()
{
    int64_t copied = 0;
    // Read before the base class activates, so the answer does not depend on what the base does
    // with the attribute.
    const bool isCopy = getIntAttribute(kIdDuplicate, copied) && copied > 0;
    MTrackEvent::activate();
    setFlag(kPositionLocked | kSizeLocked | kOthersLocked, false);
    PDeviceNode* device = getDevice();
    // A kind set by a constructor or an earlier activation is kept. A device that could not be
    // classified leaves 0, so it is tried again next time.
    if (kind_ == kUnknown && device)
        setDeviceKind(classifyDevice(device));
    // The track's automation plays into its device.
    if (MAutomationNode* automation = getAutomationNode())
        automation->attachDevice(device);
    // Without a name value there is nothing to take or follow, and the track keeps its stored
    // name. The kind, the lock flags and the automation binding are already done by then.
    if (!device || !device->getValueByTag(kNameValueTag))
        return true;
    // A copied group or effect track gives its new channel the name it was copied with.
    MListNode* node = getListNode();
    const FString deviceName = deviceNameText(device->getDeviceNodeName());
    // For example, a copied group track whose node is called "Drums" while its new channel is
    // called "Group 2" renames the channel to "Drums". An empty or equal node name leaves the
    // channel as it is.
    if (canRangeEdit() && node && isCopy && !node->getName().isEmpty() && node->getName() != deviceName)
        device->getValueByTag(kNameValueTag)->fromString(FString(node->getName()).text16());
    // The name is read from the device again because the step above may have changed it, so
    // deviceName can be out of date. The base method stores it without writing back to the device.
    MTrackEvent::setName(deviceNameText(device->getDeviceNodeName()));
    // Registering after the naming keeps a first activation from being notified of its own write
    // to the value.
    followNameValue(true);
    if (CmObject* controller = getObjectAttribute(kIdController))
        controller->onChanged(node, kMsgChanged);
    return true;
}

bool MDeviceTrackEvent::deactivate()
{
    if (PDeviceNode* device = getDevice())
        if (UValue* index = device->getControllerValue("mixerIndex"))
            index->setInt(0);
    // The track's own ties are undone before the base deactivates, the reverse of activate(),
    // where the base goes first.
    followNameValue(false);
    if (MAutomationNode* automation = getAutomationNode())
        automation->attachDevice(nullptr);
    return MTrackEvent::deactivate();
}

void MDeviceTrackEvent::onChanged(CmObject* changedObject, int32_t message)
{
    PDeviceNode* device = getDevice();
    if (changedObject && changedObject == device && (message == kMsgDestroyed || message == 3)) {
        MRoot* root = getRoot();
        if (!root)
            return;
        // The removal may drop the last other reference to this track while the method is still
        // running, so it holds one itself.
        IPtr<MEvent> self(this);
        // Parent and owner are fetched now, while the track is still in its place in the tree.
        MDataNode* parent = getParentNode();
        MEvent* owner = parent ? parent->getOwner(0) : nullptr;
        // The track's automation tracks go with it.
        std::vector<MEvent*> tracks;
        // The automation tracks are gathered first and the accessor is let go at the end of this
        // block, so that the removal does not change the node while it is being read.
        if (MAutomationNode* automation = getAutomationNode()) {
            IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(automation->newAccessor(MAccessor::kRead));
            for (int32_t i = 0, n = accessor ? accessor->count() : 0; i < n; ++i)
                tracks.push_back(accessor->at(i));
        }
        tracks.push_back(this);
        root->removeTracksImmediately(tracks);
        // If this was the only event under an owning track, the count is now 0 and the owner is
        // removed too. Only this one level is handled here.
        if (parent && parent->countEvents() == 0 && owner && owner->isTrack())
            if (MRoot* ownerRoot = owner->getRoot())
                ownerRoot->removeTracksImmediately({owner});
        return;
    }
    if (changedObject && changedObject->isTypeOf("UValue", true) && message == kMsgChanged) {
        auto* value = static_cast<UValue*>(changedObject);
        if (value->getTag() != kNameValueTag)
            return MTrackEvent::onChanged(changedObject, message);
        // getName() gives the device's current name and the base gives the stored one, so an
        // unchanged name causes no rename. The base setName() is used because the override would
        // write to the value that has just reported its change. While the value is disabled the
        // stored name stays.
        if (value->isEnabled() && device && getName() != MTrackEvent::getName())
            MTrackEvent::setName(deviceNameText(device->getDeviceNodeName()));
        return;
    }
    MTrackEvent::onChanged(changedObject, message);
}

bool MDeviceTrackEvent::isPermitted(int32_t mode) const
{
    if (kind_ == kInstrumentChannel || kind_ == kInstrumentAutomation || mode == 1)
        return false;
    return MTrackEvent::isPermitted(mode);
}

bool MDeviceTrackEvent::setSpeakerArrangement(int32_t arrangementType)
{
    MTrack* track = getTrack();
    if (!track || getDevice() || (kind_ != kGroup && kind_ != kEffect))
        return false;
    // This is a local copy, so the new allocation takes effect only through setConnection() below.
    MTrackConnection connection = track->getConnection();
    IPtr<ASpeakerArrangement> arrangement = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement);
    arrangement->setArrangementType(arrangementType);
    connection.setAllocation(arrangement);
    track->setConnection(connection);
    return true;
}

PSoloHandler* MDeviceTrackEvent::getSoloHandler() const
{
    PDeviceNode* device = getDevice();
    // The cast goes to PChannel first because that is the class that brings the solo interface; a
    // plain PDeviceNode does not convert to it.
    return device && device->isTypeOf("PChannel", true) ? static_cast<PChannel*>(device) : nullptr;
}

int32_t MSetEditSoloForAudio::visit(MEvent* event, const MContext*)
{
    int32_t answer = kGoOn;
    MTrackEvent* track = audioTrackOf(event, answer);
    if (!track)
        return answer;
    PSoloHandler* handler = track->getSoloHandler();
    CmObject* output = track->getTrack() ? track->getTrack()->getOutput() : nullptr;
    const bool frozen =
        output && output->isTypeOf("VSTChannel", true) && static_cast<VSTChannel*>(output)->isFrozen();
    // A channel that is already soloed gets no mark, so the reset task later leaves that solo in
    // place.
    if (frozen && handler && !handler->isSoloed()) {
        track->setIntAttribute(kIdEditSolo, 1, MEvent::kAttrNotSaved | MEvent::kAttrNotCopied);
        PSoloManager::instance().solo(handler, true, PSoloManager::kModeNormal);
    }
    return answer;
}

int32_t MResetEditSoloForAudio::visit(MEvent* event, const MContext*)
{
    int32_t answer = kGoOn;
    MTrackEvent* track = audioTrackOf(event, answer);
    if (!track)
        return answer;
    int64_t mark = 0;
    if (PSoloHandler* handler = track->getSoloHandler())
        if (track->getIntAttribute(MSetEditSoloForAudio::kIdEditSolo, mark) && mark != 0)
            PSoloManager::instance().solo(handler, false, PSoloManager::kModeNormal);
    // The mark goes even when the track has no solo handler or was not unsoloed, so none is left
    // over for a later run.
    track->removeAttribute(MSetEditSoloForAudio::kIdEditSolo);
    return answer;
}

} // namespace vorn
