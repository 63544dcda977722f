// The send and return busses of external effects and the bus set that names, wires, stores and
// checks them.
#include "vstprocessor/vstopexternalbusses.h"

#include "devices/pdevicenode.h"

#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createDispatcherBus()
{
    return new VstOpDispatcherBus();
}

FUnknown* createReceiverBus()
{
    return new VstOpReceiverBus();
}

// Pins for the arrangement (none for an empty one) and exclusive from then on.
void shapeExternalBus(VstOpVelkorBus* bus, ASpeakerArrangement* arrangement)
{
    // A null arrangement becomes one without speakers, so setArrangements always receives an
    // object. Both sides get the same one, which keeps the channels of input and output alike.
    ASpeakerArrangement empty;
    ASpeakerArrangement* speakers = arrangement ? arrangement : &empty;
    bus->setArrangements(speakers, speakers);
    bus->setExclusive(true);
}

// The translated pattern, filled with the number.
String busName(const char16_t* pattern, int32_t number)
{
    // The pattern must hold exactly one number field: "Send Bus %d" with 2 gives "Send Bus 2".
    String name;
    name.printf16(pattern, number);
    return name;
}

template <class Bus>
Bus* insertBus(std::vector<IPtr<Bus>>& list, int32_t index, Bus* made)
{
    // An index outside the list is pulled to its nearer end: in a list of 3, -1 inserts at the
    // front and 9 appends.
    auto at = static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(list.size())));
    // The list takes over the reference that came with new, without adding one. The plain pointer
    // returned is not an owner and is valid only while something holds the bus.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), IPtr<Bus>::adopt(made));
    return made;
}

} // namespace

MetaClass VstOpDispatcherBus::metaClass("VstOpDispatcherBus", &createDispatcherBus, nullptr,
                                        &VstOpVelkorOutputBus::metaClass);
MetaClass VstOpReceiverBus::metaClass("VstOpReceiverBus", &createReceiverBus, nullptr, &VstOpVelkorInputBus::metaClass);

// ---------------------------------------------------------------------------------------------
// Send

VstOpDispatcherBus::VstOpDispatcherBus(const char* name, ASpeakerArrangement* arrangement)
    : VstOpVelkorOutputBus(name, true)
{
    shapeExternalBus(this, arrangement);
}

bool VstOpDispatcherBus::prepareBuffers(ABufferPool* pool)
{
    // Both calls name their class, so neither comes back to this override. Their answers are not
    // passed on; the result is true in any case.
    VstOperator::prepareBuffers(pool);
    VstOpVelkorOutputBus::prepareBuffers(pool);
    return true;
}

bool VstOpDispatcherBus::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    // A bus without buffers or activity flags has nothing to send, which does not count as a
    // failure.
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    int32_t channels = std::min(getInputChannels(), getOutputChannels());
    for (int32_t i = 0; i < channels; ++i) {
        // Copied at unity gain, and only when both ends are active. The buffer of a channel that
        // is passed over is left as it is, not cleared.
        if (outActive[i] && inActive[i])
            gOptAudioprimitives->copyWithGain(blockFrames_, inputs[i], outputs[i], 1.0f);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Return

VstOpReceiverBus::VstOpReceiverBus(const char* name, ASpeakerArrangement* arrangement) : VstOpVelkorInputBus(name)
{
    shapeExternalBus(this, arrangement);
}

bool VstOpReceiverBus::prepareBuffers(ABufferPool* pool)
{
    // The pins are made anew from the input arrangement before the loop below asks each of them
    // for its device buffer.
    if (ASpeakerArrangement* arrangement = getInputArrangement(0))
        createPins(arrangement);
    float* silence = VstProcessRoot::getSilenceBuffer();
    // Cleared first because the loop only ever sets it. It is true when at least one pin has a
    // device buffer, and it keeps that state until the next prepareBuffers.
    hasConnectedPins_ = false;
    for (int32_t i = 0; i < countPins(); ++i) {
        float* device = pins_[static_cast<size_t>(i)]->getDeviceBuffer();
        // The input is bound straight to the device's memory. A pin without a device reads the
        // shared silence and is marked inactive, so later stages still find a valid pointer.
        setInputBinding(0, i, device ? device : silence, device ? 1 : 0);
        hasConnectedPins_ = hasConnectedPins_ || device;
    }
    float* const* inputs = getInputs(0);
    ASpeakerArrangement* speakers = getOutputArrangement(0);
    for (int32_t i = 0; speakers && i < getOutputChannels(); ++i) {
        const int32_t speaker = speakers->getSpeakerType(i);
        VstSpeakerConnection* connection = getOutputConnection(0, speaker);
        // An output counts as active only when it is connected and the input at the other end is
        // active too; the target is asked last, once a peer is known.
        const bool used = connection && connection->getPeer() && askTargetInputActive(0, speaker);
        // Outputs are bound to the same buffers as the inputs, so the audio passes through without
        // a copy. An output beyond the last input gets silence: with one input and two outputs,
        // the second is silent.
        float* buffer = inputs && i < getInputChannels() ? inputs[i] : silence;
        setOutputBinding(0, i, buffer, used ? 1 : 0);
    }
    return true;
}

bool VstOpReceiverBus::process()
{
    // The bindings made in prepareBuffers already carry the audio, so all that is left is to say
    // whether a device feeds this bus.
    return hasConnectedPins_;
}

// ---------------------------------------------------------------------------------------------
// Bus set

VstExternalBusSet::VstExternalBusSet(const VstExternalBusSet& other, VstOperator* owner)
    : owner_(owner), receivers_(other.receivers_), dispatchers_(other.dispatchers_),
      firstReturnInput_(other.firstReturnInput_), firstSendOutput_(other.firstSendOutput_)
{
}

VstExternalBusSet::~VstExternalBusSet()
{
    // Emptied through removeBus, not by clearing the lists, so that the owner also gives up the
    // busses it holds as children.
    removeAllDispatchers();
    removeAllReceivers();
}

void VstExternalBusSet::adopt(VstOpVelkorBus* bus)
{
    // A set without an owner keeps its busses in its lists alone.
    if (owner_)
        owner_->addChild(bus);
}

VstOpReceiverBus* VstExternalBusSet::createReceiverBus(int32_t index, ASpeakerArrangement* arrangement, bool enabled)
{
    // Translated once, at the first call, and kept for all later busses.
    static const char16_t* const pattern = UTranslator::translateText(u"Return Bus %d");
    // The number comes from the count before the insertion, not from the position: with two
    // returns present the new one is number 3, even at index 0.
    String name = busName(pattern, countReceivers() + 1);
    VstOpReceiverBus* bus = insertBus(receivers_, index, new VstOpReceiverBus(deviceNameUtf8(name).c_str(), arrangement));
    adopt(bus);
    bus->setPinsEnabled(enabled);
    return bus;
}

VstOpDispatcherBus* VstExternalBusSet::createDispatcherBus(int32_t index, ASpeakerArrangement* arrangement,
                                                           bool enabled)
{
    static const char16_t* const pattern = UTranslator::translateText(u"Send Bus %d");
    // Sends are numbered apart from the returns, by their own count.
    String name = busName(pattern, countDispatchers() + 1);
    VstOpDispatcherBus* bus = insertBus(dispatchers_, index, new VstOpDispatcherBus(deviceNameUtf8(name).c_str(), arrangement));
    adopt(bus);
    bus->setPinsEnabled(enabled);
    return bus;
}

bool VstExternalBusSet::removeBus(VstOpVelkorBus* bus)
{
    auto take = [this, bus](auto& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() != bus)
                continue;
            // A set copied for another owner holds the same busses as its source, so a bus is
            // taken from the owner only when that owner is its parent. This comes before the
            // erase, which may drop the last reference to the bus.
            if (owner_ && bus->getParent() == owner_)
                owner_->removeChild(bus);
            // The iterator is invalid from here on, so the search returns at once.
            list.erase(it);
            return true;
        }
        return false;
    };
    // The sends are searched only when the bus is not among the returns; a bus in neither list
    // gives false and changes nothing.
    return take(receivers_) || take(dispatchers_);
}

void VstExternalBusSet::removeAllReceivers()
{
    // Each call erases the bus it is given, so the list shrinks until the loop ends. Taking the
    // last one moves no other element.
    while (!receivers_.empty())
        removeBus(receivers_.back());
}

void VstExternalBusSet::removeAllDispatchers()
{
    while (!dispatchers_.empty())
        removeBus(dispatchers_.back());
}

void VstExternalBusSet::countExternalBusses(int32_t* inputs, int32_t* outputs, int32_t* firstReturnInput,
                                            int32_t* firstSendOutput)
{
    if (!inputs || !outputs || !firstReturnInput || !firstSendOutput)
        return;
    const int32_t returns = countReceivers();
    const int32_t sends = countDispatchers();
    // The returns come after one input per send, the sends after one output per return, and at
    // least one place is kept in front of either. With 2 returns and 3 sends, the first return is
    // input 3 and the first send output 2, with 5 inputs and 5 outputs in all; with no busses
    // there is one of each.
    firstReturnInput_ = std::max(sends, 1);
    firstSendOutput_ = std::max(returns, 1);
    *inputs = returns + firstReturnInput_;
    *outputs = sends + firstSendOutput_;
    *firstReturnInput = firstReturnInput_;
    *firstSendOutput = firstSendOutput_;
}

void VstExternalBusSet::connectExternalBusses()
{
    // The first positions come from countExternalBusses, which therefore has to run before this,
    // and again when the number of busses changes.
    if (!owner_ || firstReturnInput_ < 0 || firstSendOutput_ < 0)
        return;
    for (int32_t i = 0; i < countReceivers(); ++i) {
        VstOpReceiverBus* receiver = receivers_[static_cast<size_t>(i)];
        ASpeakerArrangement* speakers = receiver->getOutputArrangement(0);
        for (int32_t s = 0; speakers && s < speakers->countSpeakers(); ++s) {
            const int32_t speaker = speakers->getSpeakerType(s);
            // Every speaker is wired to the same speaker on the owner. With 2 returns and 3 sends,
            // the returns feed the owner's inputs 3 and 4, and the sends below read its outputs 2,
            // 3 and 4.
            owner_->connectInput(receiver, 0, speaker, firstReturnInput_ + i, speaker);
        }
    }
    for (int32_t i = 0; i < countDispatchers(); ++i) {
        VstOpDispatcherBus* dispatcher = dispatchers_[static_cast<size_t>(i)];
        ASpeakerArrangement* speakers = dispatcher->getInputArrangement(0);
        for (int32_t s = 0; speakers && s < speakers->countSpeakers(); ++s) {
            const int32_t speaker = speakers->getSpeakerType(s);
            owner_->connectOutput(dispatcher, 0, speaker, firstSendOutput_ + i, speaker);
        }
    }
}

bool VstExternalBusSet::prepareReceivers(ABufferPool* pool)
{
    bool all = true;
    // The call stands in front of "&& all", so a failure does not keep the remaining busses from
    // being prepared.
    for (const IPtr<VstOpReceiverBus>& bus : receivers_)
        all = bus->prepareBuffers(pool) && all;
    return all;
}

bool VstExternalBusSet::prepareDispatchers(ABufferPool* pool)
{
    bool all = true;
    // Here too the order of the operands makes sure that every send is prepared.
    for (const IPtr<VstOpDispatcherBus>& bus : dispatchers_)
        all = bus->prepareBuffers(pool) && all;
    return all;
}

void VstExternalBusSet::processReceivers()
{
    // The answer is dropped: a return without a device answers false, which is not an error for
    // the set.
    for (const IPtr<VstOpReceiverBus>& bus : receivers_)
        bus->process();
}

void VstExternalBusSet::processDispatchers()
{
    for (const IPtr<VstOpDispatcherBus>& bus : dispatchers_)
        bus->process();
}

// Visits the sends, then the returns, through their common base. The method is const, but the
// busses it hands out are not, so the callers may change them.
template <class Call>
void VstExternalBusSet::forEachBus(Call call) const
{
    for (const IPtr<VstOpDispatcherBus>& bus : dispatchers_)
        call(static_cast<VstOpVelkorBus*>(bus.get()));
    for (const IPtr<VstOpReceiverBus>& bus : receivers_)
        call(static_cast<VstOpVelkorBus*>(bus.get()));
}

void VstExternalBusSet::setPinsEnabled(bool enabled)
{
    forEachBus([enabled](VstOpVelkorBus* bus) { bus->setPinsEnabled(enabled); });
}

void VstExternalBusSet::disconnectAllPins()
{
    forEachBus([](VstOpVelkorBus* bus) { bus->disconnectAllPins(); });
}

int32_t VstExternalBusSet::getExternalLatency() const
{
    // Busses of one kind run side by side, so only the slowest counts; the way out and the way
    // back follow each other and are joined by addLatencies. Sends of 64 and 128 samples with a
    // return of 32 give addLatencies(128, 32).
    int32_t send = 0;
    for (const IPtr<VstOpDispatcherBus>& bus : dispatchers_)
        send = std::max(send, bus->getLatencySamples());
    int32_t back = 0;
    for (const IPtr<VstOpReceiverBus>& bus : receivers_)
        back = std::max(back, bus->getLatencySamples());
    return addLatencies(send, back);
}

bool VstExternalBusSet::anyPinConnected() const
{
    bool any = false;
    forEachBus([&any](VstOpVelkorBus* bus) {
        for (int32_t i = 0; i < bus->countPins(); ++i)
            any = any || bus->getPin(i)->countConnections() > 0;
    });
    return any;
}

bool VstExternalBusSet::portsExclusive() const
{
    bool exclusive = true;
    forEachBus([&exclusive](VstOpVelkorBus* bus) {
        for (int32_t i = 0; i < bus->countPins(); ++i) {
            // Only the first connection of a pin is looked at. A pin without one does not spoil
            // the answer; a port with two or more connections does.
            PPort* port = bus->getPin(i)->getConnection(0);
            exclusive = exclusive && !(port && port->countConnections() > 1);
        }
    });
    return exclusive;
}

void VstExternalBusSet::reclaimSharedPorts()
{
    forEachBus([](VstOpVelkorBus* bus) {
        for (int32_t i = 0; i < bus->countPins(); ++i) {
            VstVelkorBusPin* pin = bus->getPin(i);
            PPort* port = pin->getConnection(0);
            // Ports with a single user are passed over, so their connections are not interrupted.
            if (!port || port->countConnections() <= 1)
                continue;
            // The pin lets go of the port and takes it again, as part of a bus that
            // shapeExternalBus has made exclusive.
            pin->disconnect(port);
            pin->connect(port);
        }
    });
}

bool VstExternalBusSet::storeExternalBusses(FAttributes& attributes) const
{
    bool all = true;
    auto storeInto = [&attributes, &all](const char* list, VstOpVelkorBus* bus) {
        auto* entry = new FAttributes;
        // A bus that cannot be stored is left out and its entry released here. The others are
        // still stored, and the result reports the gap.
        if (!bus->store(*entry)) {
            entry->release();
            all = false;
            return;
        }
        // addSubAttributes comes first in the expression, so it runs even after an earlier
        // failure. The entry is not touched here afterwards.
        all = attributes.addSubAttributes(list, entry) && all;
    };
    // List order is kept, and restoreExternalBusses rebuilds the busses in the same order; the two
    // list names must match the ones used there.
    for (const IPtr<VstOpDispatcherBus>& bus : dispatchers_)
        storeInto("Dispatcher Busses", bus);
    for (const IPtr<VstOpReceiverBus>& bus : receivers_)
        storeInto("Receiver Busses", bus);
    return all;
}

bool VstExternalBusSet::restoreExternalBusses(FAttributes& attributes, bool enabled)
{
    // One kind: the stored list, else the single bus of an older set-up. A bus that finds no
    // entry or cannot restore from it is removed again and ends the list.
    auto restoreKind = [this, &attributes](const char* listKey, const char* singleKey, auto create) {
        const int32_t count = attributes.getListCount(listKey);
        // getNextSubAttributes moves through the list from entry to entry, so the reading starts
        // from the beginning here and is set back again after the loop.
        attributes.resetList(listKey);
        bool answer = true;
        if (count == 0) {
            VstOpVelkorBus* bus = create(0);
            FAttributes* single = attributes.getAttributes(singleKey);
            // When the attributes hold neither a list nor a single entry, the bus just made is
            // removed again, and the answer is false with no bus of this kind left.
            if (!single || !bus->restore(*single)) {
                removeBus(bus);
                answer = false;
            }
            return answer;
        }
        for (int32_t i = 0; i < count; ++i) {
            VstOpVelkorBus* bus = create(i);
            // Each entry comes with a reference that is adopted and so released at the end of the
            // pass, unlike the single entry above, which is only borrowed.
            IPtr<FAttributes> entry = IPtr<FAttributes>::adopt(attributes.getNextSubAttributes(listKey));
            if (!entry || !bus->restore(*entry)) {
                removeBus(bus);
                answer = false;
                // The busses restored so far stay: when the second of three entries fails, one bus
                // remains and the third entry is not read.
                break;
            }
        }
        attributes.resetList(listKey);
        return answer;
    };
    // The old busses go first, so that create(i) appends and the positions follow the stored
    // order.
    removeAllDispatchers();
    bool answer = restoreKind("Dispatcher Busses", "Dispatcher Bus", [this, enabled](int32_t i) -> VstOpVelkorBus* {
        ASpeakerArrangement empty;
        return createDispatcherBus(i, &empty, enabled);
    });
    removeAllReceivers();
    // The lambda is called before the earlier answer is looked at, so the returns are restored
    // even when the sends failed.
    answer = restoreKind("Receiver Busses", "Receiver Bus", [this, enabled](int32_t i) -> VstOpVelkorBus* {
                 ASpeakerArrangement empty;
                 return createReceiverBus(i, &empty, enabled);
             }) && answer;
    return answer;
}

VstOpReceiverBus* VstExternalBusSet::getReceiver(int32_t index) const
{
    // An index outside the list, negative ones included, gives null. The pointer returned
    // otherwise remains the property of the list and adds no reference.
    if (index < 0 || index >= countReceivers())
        return nullptr;
    return receivers_[static_cast<size_t>(index)];
}

VstOpDispatcherBus* VstExternalBusSet::getDispatcher(int32_t index) const
{
    if (index < 0 || index >= countDispatchers())
        return nullptr;
    return dispatchers_[static_cast<size_t>(index)];
}

} // namespace vorn
