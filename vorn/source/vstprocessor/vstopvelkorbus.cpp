// VstVelkorBusPin and the device busses: pins, buffer binding to the device ports, the input
// copy, the output add with fades and the click, automatic connection and the stored set-up.
#include "vstprocessor/vstopvelkorbus.h"

#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocessunit.h"

#include "devices/pdevice.h"
#include "devices/pdevicenode.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "devices/pstudio.h"
#include "engine/mtrackconnection.h"
#include "velkor/iaudioport.h"
#include "vstmixer/vstbusdescriptor.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

// Identifies the message that postBufferUpdate posts and notify recognises; any other message goes
// on to VstOpBus.
constexpr const char* kUpdateBuffers = "UpdateBuffers";
// A stored device identifier takes this many bytes of zero-terminated text.
constexpr int32_t kStoredUidBytes = 256;

// The first sub-device of the studio's driver front end (the driver it opened), when it is a device.
PDevice* frontEndDevice(const PStudio& studio)
{
    // The first PVelkorManager node decides the result. If its first child is missing or is no
    // PDevice, the answer is null, and neither its other children nor later nodes are tried.
    for (int32_t i = 0; i < studio.countDevices(); ++i) {
        PDeviceNode* node = studio.getDevice(i);
        if (!node || !node->isTypeOf("PVelkorManager", true))
            continue;
        FNode* first = node->childAt(0);
        return first && first->isTypeOf("PDevice", true) ? static_cast<PDevice*>(first) : nullptr;
    }
    return nullptr;
}

FUnknown* createPin()
{
    return new VstVelkorBusPin();
}

FUnknown* createVelkorBus()
{
    return new VstOpVelkorBus();
}

FUnknown* createInputBus()
{
    return new VstOpVelkorInputBus();
}

FUnknown* createOutputBus()
{
    // Made by the factory, an output bus starts with forwardChildBusses_ set, so it reports,
    // creates and removes no child busses.
    return new VstOpVelkorOutputBus("", true);
}

// The speakers of the pins, in order.
ASpeakerArrangement pinSpeakers(const std::vector<IPtr<VstVelkorBusPin>>& pins)
{
    // The result is compared with a wanted arrangement to decide whether the existing pins still
    // fit.
    ASpeakerArrangement speakers;
    for (const IPtr<VstVelkorBusPin>& pin : pins)
        speakers.addSpeaker(pin->getSpeakerType());
    return speakers;
}

IPtr<IAudioPort> audioPortOf(PPort* port)
{
    // Returned as an IPtr so that the interface reference lasts while the caller uses it. The
    // result is null for a port that does not offer IAudioPort, and callers test for that.
    return queryInterface<IAudioPort>(port);
}

// The unit when it is a mixer channel's processing unit.
VstProcessUnit* asChannelUnit(VstProcessUnit* unit)
{
    return unit && unit->isTypeOf("VstProcessChannel") ? unit : nullptr;
}

} // namespace

// autoConnect recognises pins by this class name through isTypeOf, so the two strings must stay
// the same.
MetaClass VstVelkorBusPin::metaClass("VstVelkorBusPin", &createPin, nullptr, &PPort::metaClass);
MetaClass VstOpVelkorBus::metaClass("VstOpVelkorBus", &createVelkorBus, nullptr, &VstOpBus::metaClass);
MetaClass VstOpVelkorInputBus::metaClass("VstOpVelkorInputBus", &createInputBus, nullptr, &VstOpVelkorBus::metaClass);
MetaClass VstOpVelkorOutputBus::metaClass("VstOpVelkorOutputBus", &createOutputBus, nullptr,
                                          &VstOpVelkorBus::metaClass);

// ---------------------------------------------------------------------------------------------
// Pins

VstVelkorBusPin::VstVelkorBusPin(VstOpVelkorBus* bus, int32_t speakerType, bool onInputBus)
    : PPort(nullptr, nullptr), bus_(bus), speakerType_(speakerType)
{
    auto speaker = IPtr<ASpeakerProperty>::adopt(new ASpeakerProperty(speakerType));
    String name;
    speaker->getName(name);
    speakerName_ = name.text8();
    const char* key = speaker->getKey();
    // The speaker's key is preferred as the port name; the readable speaker name stands in when
    // there is no key. getDisplayName uses the readable name in either case.
    setName(key ? key : speakerName_.c_str());
    // On an input bus the device's output feeds the pin, so the pin is the sink; on an output bus
    // the pin feeds the device.
    setFlag(kSink, onInputBus);
}

std::string VstVelkorBusPin::getDisplayName() const
{
    // A pin detached by setBus(nullptr) has no bus name to show and falls back to the plain port
    // name.
    if (!bus_)
        return PPort::getDisplayName();
    return deviceNameUtf8(bus_->getName()) + " - " + speakerName_;
}

void VstVelkorBusPin::setEnabled(bool enabled)
{
    // Returns early when nothing changes, so no buffer update is requested. For example, enabling
    // a pin without kDisabled compares false with false and leaves.
    if (hasFlag(kDisabled) == !enabled)
        return;
    PPort::setEnabled(enabled);
    if (bus_)
        bus_->requestBufferUpdate();
}

bool VstVelkorBusPin::addConnection(PPort* other)
{
    // A refused connection changes neither the buffers nor the device port's speaker.
    if (!PPort::addConnection(other))
        return false;
    if (bus_)
        bus_->requestBufferUpdate();
    // The device port takes over the pin's speaker type. autoConnect later compares this value to
    // find the port that suits a pin.
    if (IPtr<IAudioPort> port = audioPortOf(other))
        port->setSpeaker(speakerType_);
    return true;
}

bool VstVelkorBusPin::removeConnection(PPort* other)
{
    // Requested whether or not the base class then removes anything. That costs little: notify
    // compares the bound buffers with the connected ones and leaves the unit playing when they
    // agree.
    if (bus_)
        bus_->requestBufferUpdate();
    return PPort::removeConnection(other);
}

float* VstVelkorBusPin::getDeviceBuffer() const
{
    // The first connection alone supplies the buffer; further connections of the pin are ignored
    // here and in getPortLatency. Null means there is no device buffer to bind.
    IPtr<IAudioPort> port = audioPortOf(getConnection(0));
    return port ? port->getBuffer() : nullptr;
}

int32_t VstVelkorBusPin::getPortLatency() const
{
    IPtr<IAudioPort> port = audioPortOf(getConnection(0));
    return port ? port->getLatency() : 0;
}

// ---------------------------------------------------------------------------------------------
// Device bus

VstOpVelkorBus::VstOpVelkorBus(const char* name, int32_t busType)
    : VstOpBus(name, busType), deviceFlags_(busType == kVstBusDeviceOutput ? 0 : kInputBus)
{
    // A device bus's block reads its sources in its own way.
    sumsInGroups_ = false;
}

// The posted flag is dropped because the message was addressed to the other bus. If it were
// copied, postBufferUpdate would take a message for granted and never post one for this bus.
VstOpVelkorBus::VstOpVelkorBus(const VstOpVelkorBus& other)
    : VstOpBus(other), deviceFlags_(other.deviceFlags_ & ~kUpdatePosted)
{
    for (const IPtr<VstVelkorBusPin>& pin : other.pins_) {
        auto copy = IPtr<VstVelkorBusPin>::adopt(static_cast<VstVelkorBusPin*>(pin->clone()));
        // The cloned pin must report its changes to this bus instead of the one it was copied
        // from.
        copy->setBus(this);
        pins_.push_back(copy);
    }
}

VstOpVelkorBus::~VstOpVelkorBus()
{
    // The order matters. Disconnecting makes the pins request a buffer update, which can post a
    // message to this bus, so messages are cancelled afterwards. The pins are then detached,
    // because a pin that someone else still references would otherwise keep a pointer to a
    // destroyed bus.
    disconnectAllPins();
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    for (const IPtr<VstVelkorBusPin>& pin : pins_)
        pin->setBus(nullptr);
    pins_.clear();
}

VstVelkorBusPin* VstOpVelkorBus::getPin(int32_t index) const
{
    if (index < 0 || index >= countPins())
        return nullptr;
    return pins_[static_cast<size_t>(index)];
}

int32_t VstOpVelkorBus::getLatencySamples()
{
    // The first pin's port speaks for the whole bus; a bus without pins reports 0.
    return pins_.empty() ? 0 : pins_[0]->getPortLatency();
}

bool VstOpVelkorBus::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    VstOpBus::setArrangements(input, output);
    // Pins follow the output arrangement here, for input and output busses alike. createPins does
    // not replace existing pins, and its result does not affect the return value.
    createPins(getOutputArrangement(0));
    return true;
}

bool VstOpVelkorBus::createPins(const ASpeakerArrangement* arrangement)
{
    if (!arrangement)
        return false;
    // Matching pins are kept as they are, with their connections.
    if (pinSpeakers(pins_).hasSameSpeakers(*arrangement))
        return true;
    // Existing pins are never rebuilt here, since that would drop their connections; a bus that
    // has to change its speakers goes through refitPins.
    if (!pins_.empty())
        return false;
    for (int32_t i = 0; i < arrangement->countSpeakers(); ++i) {
        if (!arrangement->getSpeaker(i))
            return false;
        pins_.push_back(makePin(arrangement->getSpeakerType(i)));
    }
    return true;
}

IPtr<VstVelkorBusPin> VstOpVelkorBus::makePin(int32_t speakerType)
{
    auto pin = IPtr<VstVelkorBusPin>::adopt(new VstVelkorBusPin(this, speakerType, isInputBus()));
    // The bus remembers the exclusive and disabled states in deviceFlags_, so a pin made after
    // setExclusive or setPinsEnabled starts in the same state as its siblings. Setting the flags
    // directly avoids the buffer request that setEnabled would make.
    pin->setFlag(PPort::kExclusive, (deviceFlags_ & kExclusive) != 0);
    pin->setFlag(PPort::kDisabled, (deviceFlags_ & kPinsDisabled) != 0);
    return pin;
}

void VstOpVelkorBus::refitPins(const ASpeakerArrangement& arrangement)
{
    // Keeps the pin, and so the connection, of each speaker that stays. Going from speakers A, B
    // to A, C, B reuses the pins of A and B, makes one for C and puts them in the new order.
    std::vector<IPtr<VstVelkorBusPin>> fitted;
    for (int32_t i = 0; i < arrangement.countSpeakers(); ++i) {
        const int32_t type = arrangement.getSpeakerType(i);
        auto kept = std::find_if(pins_.begin(), pins_.end(), [type](const IPtr<VstVelkorBusPin>& pin) {
            return pin && pin->getSpeakerType() == type;
        });
        if (kept != pins_.end()) {
            // The new list takes its reference before the old slot is emptied, so the pin stays
            // alive. The empty slot keeps a second speaker of the same type from getting the same
            // pin.
            fitted.push_back(*kept);
            kept->reset();
        } else {
            fitted.push_back(makePin(type));
        }
    }
    for (const IPtr<VstVelkorBusPin>& gone : pins_) {
        if (!gone)
            continue;
        // Disconnected while the bus is still set, so that the removal still leads to a buffer
        // update request.
        gone->disconnectAll();
        gone->setBus(nullptr);
    }
    pins_.swap(fitted);
}

bool VstOpVelkorBus::prepareDeviceBuffers(ABufferPool* pool)
{
    const bool input = isInputBus();
    ASpeakerArrangement* arrangement = input ? getInputArrangement(0) : getOutputArrangement(0);
    // Creates the pins when there are none yet. Pins that exist with other speakers stay, which is
    // why the loop below checks each index against the channel tables.
    if (arrangement && !pinSpeakers(pins_).hasSameSpeakers(*arrangement))
        createPins(arrangement);
    float* silence = VstProcessRoot::getSilenceBuffer();
    float* scratch = VstProcessRoot::getScratchBuffer();
    // Starts a fresh record of what is bound. devicesBound_ tells a bus prepared without pins from
    // one that was never prepared; both have an empty list.
    boundDeviceBuffers_.assign(pins_.size(), nullptr);
    devicesBound_ = true;
    std::vector<float*>* inputs = in_.current && !in_.current->empty() ? &(*in_.current)[0] : nullptr;
    std::vector<float*>* outputs = out_.current && !out_.current->empty() ? &(*out_.current)[0] : nullptr;
    bool found = false;
    for (size_t i = 0; i < pins_.size(); ++i) {
        bool hasInput = inputs && i < inputs->size() && !in_.active.empty() && i < in_.active[0].size();
        bool hasOutput = outputs && i < outputs->size() && !out_.active.empty() && i < out_.active[0].size();
        float* device = pins_[i]->getDeviceBuffer();
        if (input) {
            if (hasInput) {
                (*inputs)[i] = device ? device : silence;
                // An unconnected channel reads the shared silence buffer and is marked inactive,
                // so process passes over it.
                in_.active[0][i] = device ? 1 : 0;
            }
            if (hasOutput) {
                (*outputs)[i] = device ? poolBuffer(pool) : silence;
                // A pool buffer is taken for a connected pin alone. The other outputs point at the
                // shared silence buffer, and the zero activity keeps process from writing into it.
                out_.active[0][i] = device ? 1 : 0;
            }
            found = found || device;
        } else if (hasOutput) {
            (*outputs)[i] = device ? device : scratch;
            // An output bus writes straight into the device's buffer. Without a device the channel
            // points at the shared scratch buffer, where the content does not matter.
            out_.active[0][i] = device ? 1 : 0;
        }
        // Null is recorded too, so isBoundAsConnected notices when a formerly unconnected pin
        // gains a device buffer.
        boundDeviceBuffers_[i] = device;
    }
    renewFirstBus(out_);
    // True for an input bus with at least one device buffer. An output bus gets false even when
    // devices are connected, and its prepareBuffers ignores the value.
    return input && found;
}

bool VstOpVelkorBus::applyBusDescriptor(Vst::IBusDescriptor* descriptor)
{
    if (!descriptor)
        return false;
    uint64_t mask = 0;
    // The arrangement is the union of the pin masks: masks 0x1 and 0x2 give 0x3. The speakers
    // therefore come from the combined mask, while the connections below are matched by index.
    for (int32_t i = 0; i < descriptor->countPins(); ++i)
        mask |= descriptor->getPinMask(i);
    ASpeakerArrangement arrangement;
    arrangement.setSpeakerMask(mask);
    // Fails when the bus already has pins for other speakers; no connection has been touched by
    // then.
    if (!createPins(&arrangement))
        return false;
    for (int32_t i = 0; i < countPins(); ++i) {
        VstVelkorBusPin* pin = pins_[static_cast<size_t>(i)];
        // Pins beyond the descriptor's count, or whose object is not a port, are disconnected, so
        // the bus ends up with just the connections the descriptor names.
        CmObject* object = i < descriptor->countPins() ? toCmObject(descriptor->getPinObject(i)) : nullptr;
        if (object && object->isTypeOf("PPort"))
            pin->connect(static_cast<PPort*>(object));
        else
            pin->disconnectAll();
    }
    return true;
}

bool VstOpVelkorBus::fillBusDescriptor(Vst::IBusDescriptor* descriptor)
{
    if (!descriptor)
        return false;
    const ASpeakerArrangement* arrangement = getOutputArrangement(0);
    descriptor->setPins(arrangement ? arrangement->getSpeakerMask() : 0);
    for (int32_t i = 0; i < countPins() && i < descriptor->countPins(); ++i) {
        VstVelkorBusPin* pin = pins_[static_cast<size_t>(i)];
        if (pin->countConnections() > 0)
            descriptor->setPinObject(i, pin->getConnection(0));
    }
    CmObject* object = toCmObject(descriptor);
    // Child busses can be described through the concrete descriptor class alone. For another
    // implementation the pins are filled in and the call still succeeds.
    if (!object || !object->isTypeOf("Vst::BusDescriptor"))
        return true;
    auto* described = static_cast<Vst::BusDescriptor*>(object);
    described->setBusId(static_cast<uint32_t>(getBusUid()));
    for (int32_t i = 0; i < countChildBusses(); ++i) {
        VstOpBus* child = getChildBus(i);
        if (!child)
            continue;
        auto* childDescriptor = new Vst::BusDescriptor();
        childDescriptor->setBusId(static_cast<uint32_t>(child->getBusUid()));
        if (const ASpeakerArrangement* speakers = child->getOutputArrangement(0))
            childDescriptor->setPinsFromArrangement(*speakers);
        described->addChild(childDescriptor);
    }
    return true;
}

void VstOpVelkorBus::autoConnect(PDevice* device)
{
    if (!device) {
        disconnectAllPins();
        return;
    }
    const bool input = isInputBus();
    std::vector<PPort*> candidates;
    // The directions cross: an input bus records from the device's outputs, an output bus plays
    // into its inputs.
    int32_t count = input ? device->countOutputs("audio") : device->countInputs("audio");
    for (int32_t i = 0; i < count; ++i) {
        if (PPort* port = input ? device->getOutput(i, "audio") : device->getInput(i, "audio"))
            candidates.push_back(port);
    }
    // A port is taken when its first connection is exclusive or when an enabled bus pin holds it.
    // A disabled pin does not block the port for others.
    auto isTaken = [](PPort* port) {
        if (port->firstConnectionIsExclusive())
            return true;
        for (int32_t c = 0; c < port->countConnections(); ++c) {
            PPort* peer = port->getConnection(c);
            if (peer && peer->isTypeOf("VstVelkorBusPin") && !peer->hasFlag(PPort::kDisabled))
                return true;
        }
        return false;
    };
    for (const IPtr<VstVelkorBusPin>& pin : pins_) {
        // The pin lets go of its port before the search, so its own old connection does not make
        // that port look taken.
        pin->disconnectAll();
        auto matches = [&pin](PPort* port) {
            // Speaker type 0 accepts every port.
            if (pin->getSpeakerType() == 0)
                return true;
            IPtr<IAudioPort> audio = audioPortOf(port);
            return audio && audio->getSpeaker() == pin->getSpeakerType();
        };
        // Three choices in falling order: a free port for the same speaker, then a free port for
        // another speaker, then a port for the same speaker that is shared with another pin. A
        // port held exclusively is never chosen, and a pin that finds nothing stays unconnected.
        auto chosen = std::find_if(candidates.begin(), candidates.end(), [&](PPort* p) { return matches(p) && !isTaken(p); });
        if (chosen == candidates.end())
            chosen = std::find_if(candidates.begin(), candidates.end(), [&](PPort* p) { return !matches(p) && !isTaken(p); });
        if (chosen == candidates.end())
            chosen = std::find_if(candidates.begin(), candidates.end(),
                                  [&](PPort* p) { return matches(p) && isTaken(p) && !p->firstConnectionIsExclusive(); });
        if (chosen == candidates.end())
            continue;
        // The pointer is copied first because erase invalidates the iterator. Erasing keeps two
        // pins of this bus from getting the same port in one call: with two pins and a single
        // port, the second pin stays unconnected.
        PPort* port = *chosen;
        candidates.erase(chosen);
        pin->connect(port);
    }
}

VstVelkorBusPin* VstOpVelkorBus::findPinBySpeaker(int32_t speakerType) const
{
    for (const IPtr<VstVelkorBusPin>& pin : pins_) {
        // Compares position numbers instead of raw types, so types that share a position count as
        // the same speaker.
        if (ASpeakerProperty::getPositionNumber(pin->getSpeakerType()) == ASpeakerProperty::getPositionNumber(speakerType))
            return pin;
    }
    return nullptr;
}

void VstOpVelkorBus::disconnectAllPins()
{
    for (const IPtr<VstVelkorBusPin>& pin : pins_)
        pin->disconnectAll();
}

void VstOpVelkorBus::setExclusive(bool exclusive)
{
    if (((deviceFlags_ & kExclusive) != 0) == exclusive)
        return;
    // Remembered on the bus as well as on the pins, because makePin reads it for pins created
    // later.
    deviceFlags_ = exclusive ? (deviceFlags_ | kExclusive) : (deviceFlags_ & ~kExclusive);
    for (const IPtr<VstVelkorBusPin>& pin : pins_)
        pin->setFlag(PPort::kExclusive, exclusive);
}

void VstOpVelkorBus::setPinsEnabled(bool enabled)
{
    // Each pin whose state changes requests an update, but postBufferUpdate lets one message stand
    // for them all.
    for (const IPtr<VstVelkorBusPin>& pin : pins_)
        pin->setEnabled(enabled);
    deviceFlags_ = enabled ? (deviceFlags_ & ~kPinsDisabled) : (deviceFlags_ | kPinsDisabled);
}

void VstOpVelkorBus::requestBufferUpdate()
{
    // A new change gets the full number of retries again. kUpdatePending stays set until notify
    // has seen the buffers in order, so a failed attempt is not forgotten.
    updateRetries_ = 0;
    postBufferUpdate(0);
    deviceFlags_ |= kUpdatePending;
}

void VstOpVelkorBus::postBufferUpdate(int32_t delay)
{
    // At most one message is under way. A request made while a delayed retry is posted is served
    // by that retry.
    if (deviceFlags_ & kUpdatePosted)
        return;
    if (FMessenger* messenger = FMessenger::instance()) {
        messenger->postMessage(this, new FMessage(kUpdateBuffers), false, delay);
        deviceFlags_ |= kUpdatePosted;
    }
}

int64_t VstOpVelkorBus::notify(FMessage* message)
{
    if (!message || !message->isId(kUpdateBuffers))
        return VstOpBus::notify(message);
    // Cleared before the update, because updateBuffers may have to post a retry and
    // postBufferUpdate refuses while the flag is set.
    deviceFlags_ &= ~kUpdatePosted;
    // Connections changed and changed back, or a restart since the request prepared the buffers
    // with them: the unit keeps playing, unheld.
    if ((deviceFlags_ & kUpdatePending) && (isBoundAsConnected() || updateBuffers()))
        deviceFlags_ &= ~kUpdatePending;
    return 1;
}

bool VstOpVelkorBus::isBoundAsConnected() const
{
    if (!devicesBound_ || boundDeviceBuffers_.size() != pins_.size())
        return false;
    for (size_t i = 0; i < pins_.size(); ++i)
        if (pins_[i]->getDeviceBuffer() != boundDeviceBuffers_[i])
            return false;
    return true;
}

bool VstOpVelkorBus::updateBuffers()
{
    VstProcessUnit* unit = getOwnerUnit();
    // Without a unit there is nothing to hold or prepare, so the request counts as done.
    if (!unit)
        return true;
    // The units that read the unit's output patchers are held as well: the preparation recycles
    // the pool buffers their blocks mix from.
    std::vector<VstProcessUnit*> held{unit};
    for (int32_t i = 0; i < unit->countTargets(); ++i) {
        VstProcessUnit* target = unit->getTarget(i);
        // A target may be listed more than once, or be the unit itself. Each unit is held once, so
        // that suspend and resume stay paired.
        if (target && std::find(held.begin(), held.end(), target) == held.end())
            held.push_back(target);
    }
    // Counts the units held so far and stops at the first that refuses. If the second of three
    // refuses, the count is 1: nothing is prepared, the first unit is resumed and a retry is
    // posted.
    size_t suspended = 0;
    while (suspended < held.size() && held[suspended]->suspendForChange())
        ++suspended;
    // The buffers are exchanged only while every unit involved stands still.
    if (suspended == held.size())
        unit->prepareBuffers();
    // Resumes exactly the units that were suspended, whether or not the preparation took place.
    for (size_t i = 0; i < suspended; ++i)
        held[i]->resumeAfterChange();
    if (suspended == held.size())
        return true;
    // A unit that stays busy is asked again a few passes later, a few times at most: each try
    // holds the GUI thread while it waits. After that the update stays pending for the next change.
    if (updateRetries_ < kUpdateRetryLimit) {
        ++updateRetries_;
        postBufferUpdate(kUpdateRetryDelay);
    }
    return false;
}

PDevice* VstOpVelkorBus::getConnectedDevice() const
{
    // The first connected pin decides. If its port does not belong to a device node the answer is
    // null, and later pins are not asked.
    for (const IPtr<VstVelkorBusPin>& pin : pins_) {
        PPort* port = pin->getConnection(0);
        if (!port)
            continue;
        FNode* owner = port->getOwner();
        return owner && owner->isTypeOf("PDeviceNode") ? static_cast<PDeviceNode*>(owner)->getOwnerDevice() : nullptr;
    }
    return nullptr;
}

VstOpBus* VstOpVelkorBus::findChildBus(const char* name, int32_t arrangementType) const
{
    for (int32_t i = 0; i < countChildBusses(); ++i) {
        VstOpBus* child = getChildBus(i);
        // The side compared is the one facing away from the device: a child's output for an input
        // bus, its input for an output bus. Name and arrangement type must both match, and a null
        // name is looked up as an empty one.
        ASpeakerArrangement* arrangement = isInputBus() ? child->getOutputArrangement(0) : child->getInputArrangement(0);
        if (child->getName() == ConstString(name ? name : "") && arrangement &&
            arrangement->getArrangementType() == arrangementType)
            return child;
    }
    return nullptr;
}

bool VstOpVelkorBus::store(FAttributes& attributes) const
{
    VstOpBus::store(attributes);
    for (const IPtr<VstVelkorBusPin>& pin : pins_) {
        PPortID id;
        PPort* port = pin->getConnection(0);
        if (port)
            port->getPortID(id);
        // One entry is written for each pin, connected or not, because restore assigns the entries
        // to the pins by position.
        attributes.addString8("Connections", id.text().c_str());
    }
    return true;
}

bool VstOpVelkorBus::restore(const FAttributes& attributes)
{
    VstOpBus::restore(attributes);
    auto& readable = const_cast<FAttributes&>(attributes);
    // Reading walks through the list, so it is rewound before and after, and the walk is why the
    // const is cast away. An empty entry uses up its place and leaves that pin's connection alone.
    readable.resetList("Connections");
    String text;
    for (const IPtr<VstVelkorBusPin>& pin : pins_) {
        if (readable.getNextString("Connections", text)) {
            if (text.isEmpty())
                continue;
            if (PPort* port = PPortRegistry::instance().findAlias(text.text8()))
                pin->connect(port);
            continue;
        }
        // Older set-ups store a set per pin.
        auto stored = IPtr<FAttributes>::adopt(readable.getNextSubAttributes("Connections"));
        if (!stored)
            break;
        auto arrangement = IPtr<CmObject>::adopt(stored->getObject("Speaker Arrangement", "ASpeakerArrangement"));
        char uid[kStoredUidBytes] = {};
        const bool hasUid = stored->getBinary("Audio Device UID", uid, kStoredUidBytes);
        // The identifier is used as text from here on, so the last byte is forced to zero; at most
        // 255 characters remain.
        uid[kStoredUidBytes - 1] = 0;
        // These entries name their speaker themselves, so the pin is found by speaker and not by
        // the position in the list.
        connectStoredPort(static_cast<int32_t>(stored->getIntValue("Device Port Index")),
                          static_cast<int32_t>(stored->getIntValue("Speaker Index")), hasUid, uid,
                          static_cast<ASpeakerArrangement*>(arrangement.get()));
    }
    readable.resetList("Connections");
    return true;
}

bool VstOpVelkorBus::readBinary(CmStreamContext& archive)
{
    if (!VstOpBus::readBinary(archive))
        return false;
    FStreamer& streamer = archive.getStreamer();
    int32_t version = 0;
    int32_t count = 0;
    if (!streamer.readInt32(version) || !streamer.readInt32(count))
        return false;
    // Each entry must be read to its end, even where a value is not used, or the next entry would
    // start at the wrong place. A failed read ends the whole restore with false; connections made
    // by earlier entries remain.
    for (int32_t i = 0; i < count; ++i) {
        int32_t entryVersion = 0;
        int32_t portIndex = 0;
        int32_t speakerIndex = 0;
        if (!streamer.readInt32(entryVersion) || entryVersion < 3 || !streamer.readInt32(portIndex) ||
            !streamer.readInt32(speakerIndex))
            return false;
        auto arrangement = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement());
        int32_t hasUid = 0;
        if (!arrangement->readBinary(archive) || !streamer.readInt32(hasUid))
            return false;
        char uid[kStoredUidBytes] = {};
        if (hasUid && streamer.readRaw(uid, kStoredUidBytes) != kStoredUidBytes)
            return false;
        uid[kStoredUidBytes - 1] = 0;
        // The string is read to move the stream past it and freed at once.
        std::free(streamer.readString8());
        int32_t ignored = 0;
        // Entries newer than version 3 carry one more integer, which is skipped.
        if (entryVersion > 3 && !streamer.readInt32(ignored))
            return false;
        connectStoredPort(portIndex, speakerIndex, hasUid != 0, uid, arrangement);
    }
    return true;
}

void VstOpVelkorBus::connectStoredPort(int32_t devicePortIndex, int32_t speakerIndex, bool hasUid, const char* deviceUid,
                                       const ASpeakerArrangement* arrangement)
{
    // An entry without an identifier, or with a speaker index outside its arrangement, leaves the
    // pins as they are. With two speakers, 0 and 1 are valid.
    if (!hasUid || !deviceUid || !arrangement || speakerIndex < 0 || speakerIndex >= arrangement->countSpeakers())
        return;
    VstVelkorBusPin* pin = findPinBySpeaker(arrangement->getSpeaker(speakerIndex)->getType());
    if (!pin)
        return;
    PStudio* studio = PStudio::instance();
    // The identifier names a top-level device (one holding a backslash names none); else the
    // ports are those of the driver front end's current device.
    PDevice* device = studio && !std::strchr(deviceUid, '\\') ? studio->findDeviceByName(deviceUid) : nullptr;
    // The front end's device also steps in when the stored name matches no device.
    if (!device && studio)
        device = frontEndDevice(*studio);
    if (device) {
        PPort* port = isInputBus() ? device->getOutput(devicePortIndex) : device->getInput(devicePortIndex);
        if (port)
            pin->connect(port);
        return;
    }
    // No device at all: the pin waits on a stand-in for its port, which hands the connection
    // over once the device is there, so the set-up survives the missing device.
    MTrackConnection connection;
    connection.type = MTrackConnection::kPort;
    connection.deviceName = deviceUid;
    // The index counts from 0 and the port name from 1, so index 0 waits for "Port 1".
    connection.portName.printf8("Port %d", devicePortIndex + 1);
    PPortRegistry::instance().connectByReference(pin, connection);
}

// ---------------------------------------------------------------------------------------------
// Input bus

VstOpVelkorInputBus::VstOpVelkorInputBus(const char* name) : VstOpVelkorBus(name, kVstBusDeviceInput) {}

VstProcessUnit* VstOpVelkorInputBus::getChannelUnit()
{
    return asChannelUnit(getOwnerUnit());
}

bool VstOpVelkorInputBus::isOutputActive(int32_t bus, int32_t speaker)
{
    // The pin's connection alone decides, not the buffer last bound, and the bus index plays no
    // part.
    VstVelkorBusPin* pin = findPinBySpeaker(speaker);
    return pin && pin->countConnections() > 0;
}

bool VstOpVelkorInputBus::prepareBuffers(ABufferPool* pool)
{
    // Kept for process, which returns it as its answer for each block.
    hasConnectedPins_ = prepareDeviceBuffers(pool);
    return true;
}

bool VstOpVelkorInputBus::process()
{
    if (!isEnabled())
        return false;
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (inputs && outputs && inActive && outActive) {
        int32_t channels = std::min(getInputChannels(), getOutputChannels());
        for (int32_t i = 0; i < channels; ++i) {
            // Both sides must be active. An inactive output points at the shared silence buffer,
            // which other readers rely on staying silent.
            if (inActive[i] && outActive[i])
                gOptAudioprimitives->copyWithGain(blockFrames_, inputs[i], outputs[i], 1.0f);
        }
    }
    return hasConnectedPins_;
}

// ---------------------------------------------------------------------------------------------
// Output bus

VstOpVelkorOutputBus::VstOpVelkorOutputBus(const char* name, bool forwardChildBusses)
    : VstOpVelkorBus(name, kVstBusDeviceOutput), forwardChildBusses_(forwardChildBusses)
{
}

// The pending fades are read with load because atomics cannot be copied. The fade buffers are not
// taken over; prepareBuffers gets the new bus its own from the pool.
VstOpVelkorOutputBus::VstOpVelkorOutputBus(const VstOpVelkorOutputBus& other)
    : VstOpVelkorBus(other), clickGainLeft_(other.getClickGainLeft()), clickGainRight_(other.getClickGainRight()),
      clickEnabled_(other.isClickEnabled()), forwardChildBusses_(other.forwardChildBusses_),
      fadeInPending_(other.fadeInPending_.load()), fadeOutPending_(other.fadeOutPending_.load())
{
}

VstProcessUnit* VstOpVelkorOutputBus::getChannelUnit()
{
    // The channel is the one feeding this bus, so the first source's unit is asked and not the
    // bus's own. Without a source there is none.
    VstOperator* source = sources_.empty() ? nullptr : sources_.front();
    return source ? asChannelUnit(source->getOwnerUnit()) : nullptr;
}

int32_t VstOpVelkorOutputBus::countChildBusses() const
{
    // While forwardChildBusses_ is set, counting, access, creation and removal all behave as if
    // there were no child busses. The four methods must agree, or callers could be given an index
    // that getChildBus does not serve.
    return forwardChildBusses_ ? 0 : VstOpBus::countChildBusses();
}

VstOpBus* VstOpVelkorOutputBus::getChildBus(int32_t index) const
{
    return forwardChildBusses_ ? nullptr : VstOpBus::getChildBus(index);
}

VstOpBus* VstOpVelkorOutputBus::createChildBus(const char* name, ASpeakerArrangement* speakers)
{
    return forwardChildBusses_ ? nullptr : VstOpBus::createChildBus(name, speakers);
}

void VstOpVelkorOutputBus::removeChildBus(VstOpBus* child)
{
    if (!forwardChildBusses_)
        VstOpBus::removeChildBus(child);
}

bool VstOpVelkorOutputBus::prepareBuffers(ABufferPool* pool)
{
    prepareDeviceBuffers(pool);
    // Rebuilt at each preparation, one fade buffer per output channel, since the previous pool
    // buffers may have been recycled.
    scratch_.clear();
    for (int32_t i = 0; i < getOutputChannels(); ++i)
        scratch_.push_back(poolBuffer(pool));
    return true;
}

void VstOpVelkorOutputBus::fadeIn()
{
    // Leaves a mark that process picks up and clears in the block where it runs the ramp.
    fadeInPending_.store(true);
    VstOpVelkorBus::fadeIn();
}

void VstOpVelkorOutputBus::fadeOut()
{
    fadeOutPending_.store(true);
    VstOpVelkorBus::fadeOut();
}

void VstOpVelkorOutputBus::renderClick(bool fading, float* const* targets, int32_t channels)
{
    VstAudioClick* click = VstAudioClick::getInstance();
    if (!isClickEnabled() || !click || !root_ || channels < 1 || !targets)
        return;
    const VstProcessContext::BlockClock clock = root_->readClock();
    // The time offset is added to the project position, so the click is rendered for the place
    // this bus is playing.
    const int64_t position = getTimeOffsetSamples() + clock.projectPosition(true);
    const bool running = clock.isRunning();
    const float left = getClickGainLeft();
    const float right = getClickGainRight();
    if (channels >= 2) {
        click->render(clickReader_, running, blockFrames_, position, left, right, targets[0], targets[1]);
    } else {
        // A single channel gets the mean of both gains: 1.0 and 0.5 give 0.75. The second side is
        // rendered into the shared scratch buffer and dropped.
        float gain = (left + right) * 0.5f;
        click->render(clickReader_, running, blockFrames_, position, gain, gain, targets[0],
                      VstProcessRoot::getScratchBuffer());
    }
}

bool VstOpVelkorOutputBus::ownsFadeBuffer(int32_t channel) const
{
    // Several channels may point at the shared scratch buffer. Fading there would mix their audio,
    // so process leaves such channels out while it fades.
    return scratch_[static_cast<size_t>(channel)] != VstProcessRoot::getScratchBuffer();
}

bool VstOpVelkorOutputBus::process()
{
    float* const* outputs = getOutputs(0);
    const uint8_t* outActive = getOutputActivity(0);
    int32_t channels = std::min(getOutputChannels(), static_cast<int32_t>(scratch_.size()));
    if (!outputs || !outActive)
        return false;
    const bool fadingOut = fadeOutPending_.load();
    // A pending fade-out goes first. If both are pending, this block ramps down and the next one
    // ramps up, because just the flag that was served is cleared.
    const bool fading = fadingOut || fadeInPending_.load();
    if (fading) {
        // The buffers start silent because a channel may get nothing from the source in this
        // block, yet it is still ramped and added to the output below.
        for (int32_t i = 0; i < channels; ++i)
            gOptAudioprimitives->fill(blockFrames_, scratch_[static_cast<size_t>(i)], 0.0f);
    }
    bool result = false;
    VstOpOutputPatcher* source = sourceTable_.empty() ? nullptr : sourceTable_[0];
    int64_t stamp = root_ ? root_->getPosition() : 0;
    // The source is read only if it is ready for the root's current position; otherwise nothing is
    // mixed from it and the result stays false.
    if (source && source->isReadyForStamp(stamp)) {
        float* const* buffers = source->getFoundOutputs();
        const uint8_t* active = source->getFoundActivity();
        int32_t shared = buffers && active ? std::min(channels, source->getFoundChannels()) : 0;
        for (int32_t i = 0; i < shared; ++i) {
            if (!outActive[i] || !active[i] || (fading && !ownsFadeBuffer(i)))
                continue;
            // While fading, the audio is gathered in the fade buffer so that the ramp touches this
            // bus's part alone. Otherwise it is added directly to what the device buffer already
            // holds.
            if (fading)
                gOptAudioprimitives->copyWithGain(blockFrames_, buffers[i], scratch_[static_cast<size_t>(i)], 1.0f);
            else
                gOptAudioprimitives->addWithGain(blockFrames_, buffers[i], outputs[i], 1.0f);
        }
        // Called after the buffers have been read, once per block, even if no channel was shared.
        source->consumeBlock();
        result = true;
    }
    // Rendered before the ramp into the same buffers, so the click fades together with the audio.
    // It also sounds when the source was not ready.
    renderClick(fading, fading ? scratch_.data() : outputs, fading ? channels : getOutputChannels());
    if (fading) {
        // Out from full gain to silence, or in from silence, over the ramp; the rest of the
        // block stays at the gain reached.
        const float start = fadingOut ? 1.0f : 0.0f;
        // Gain change per frame. With rampFrames_ at 100 and rampInverse_ at 0.01, a fade-out
        // starts at 1.0 and reaches 0 after 100 frames.
        const auto step = static_cast<float>(fadingOut ? -rampInverse_ : rampInverse_);
        for (int32_t i = 0; i < channels; ++i) {
            if (!outActive[i] || !ownsFadeBuffer(i))
                continue;
            float* buffer = scratch_[static_cast<size_t>(i)];
            gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, buffer, buffer, nullptr, nullptr, nullptr, 0,
                                               start, step);
            // Added instead of copied, so audio already in the device buffer is kept and not
            // faded.
            gOptAudioprimitives->addWithGain(blockFrames_, buffer, outputs[i], 1.0f);
        }
        if (fadingOut)
            fadeOutPending_.store(false);
        else
            fadeInPending_.store(false);
    }
    return result;
}

} // namespace vorn
