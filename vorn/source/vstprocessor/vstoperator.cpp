// VstOperator: busses and their two-sided connections, buffer tables and buffer assignment.
#include "vstprocessor/vstoperator.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocessunit.h"

#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"

#include <algorithm>

namespace vorn {

namespace {

// Keeps an audio operator wired to its neighbours and resolves that wiring into plain buffer
// pointers before a block runs. Connections are stored on both partners, so connecting,
// disconnecting or clearing a bus also edits the peer's entry. Changing a bus's speakers empties
// its pointer rows in every slot; allocateBuffers refills them with placeholder buffers, a slot is
// selected, and prepareBuffers then replaces the placeholders in that slot with the peers',
// in-place or pool buffers. Bus 0 is mirrored in first_, so code that changes a table, an activity
// array or the current slot has to renew that mirror before it is read again.
constexpr int32_t kNoSpeaker = ASpeakerProperty::kUndefinedSpeaker;

FUnknown* createOperator()
{
    return new VstOperator();
}

// Compares position numbers rather than raw type values, so two types that map to the same
// position count as one speaker. The early exit in connect depends on this.
bool sameSpeaker(int32_t a, int32_t b)
{
    return ASpeakerProperty::getPositionNumber(a) == ASpeakerProperty::getPositionNumber(b);
}

// Room for 4·⌊n/4⌋ + 4 bytes, the first n cleared.
std::vector<uint8_t> activityBytes(int32_t channels)
{
    // The count is a multiple of four and greater than the channel count: 0 channels give 4 bytes,
    // 3 give 4, and 4 give 8. All of them start as inactive.
    return std::vector<uint8_t>(static_cast<size_t>(4 * (channels / 4) + 4), 0);
}

} // namespace

MetaClass VstOperator::metaClass("VstOperator", &createOperator, nullptr, &VstProcessNode::metaClass);

VstOperator::VstOperator()
{
    // One bus without channels per side, so bus 0 exists from the start and setBusArrangement can
    // fill it.
    setBusCount(Side::Input, 1);
    setBusCount(Side::Output, 1);
}

// The copied entries name the original's peers, but those peers still name the original, so the
// copy is connected on its own side only. No slot tables are copied: current stays null, and
// getInputs and getOutputs answer null until tables are allocated and a slot is selected.
VstOperator::VstOperator(const VstOperator& other) : VstProcessNode(other), root_(other.root_), timeOffset_(other.timeOffset_)
{
    for (Side side : {Side::Input, Side::Output}) {
        const SideState& from = other.sideOf(side);
        SideState& to = sideOf(side);
        for (const IPtr<VstConnectionArrangement>& bus : from.busses) {
            to.busses.push_back(IPtr<VstConnectionArrangement>::adopt(new VstConnectionArrangement(*bus)));
            to.active.push_back(activityBytes(bus->countChannels()));
        }
        to.channels = from.channels;
        // first_ holds raw pointers into its own operator's vectors, so it is rebuilt here from
        // the copy's arrays rather than taken from the original, whose arrays have their own
        // lifetime.
        renewFirstBus(to);
    }
}

bool VstOperator::readBinary(CmStreamContext& archive)
{
    archive.skipRestOfRecord();
    return archive.getResult() == 0;
}

VstOperator::~VstOperator()
{
    // Both loops finish before either list is dropped: clearing a bus makes each peer forget this
    // operator, and a connection from the operator to itself needs the busses of both sides to
    // still be there.
    for (int32_t bus = 0; bus < countInputBusses(); ++bus)
        clearBus(Side::Input, bus);
    for (int32_t bus = 0; bus < countOutputBusses(); ++bus)
        clearBus(Side::Output, bus);
    in_.busses.clear();
    out_.busses.clear();
}

void VstOperator::setRoot(VstProcessNode* root)
{
    VstProcessNode::setRoot(root);
    // The cast happens only after the type test, so a root of another type leaves root_ null and
    // getProcessRoot answers null.
    root_ = isProcessRoot(root) ? static_cast<VstProcessRoot*>(root) : nullptr;
}

void VstOperator::setSampleRate(double rate)
{
    // The old rate has to be read before the base call, which may replace it. The offset is held
    // in seconds, so it is rescaled to keep its sample count: 0.01 s at 48000 is 480 samples and
    // becomes 0.005 s at 96000. A rate of 0 or less sets it to 0, and a later positive rate does
    // not bring it back.
    double oldRate = sampleRate_;
    double oldOffset = timeOffset_;
    VstProcessNode::setSampleRate(rate);
    timeOffset_ = rate > 0.0 ? oldRate * oldOffset / rate : 0.0;
}

void VstOperator::setSlotCount(int32_t count)
{
    // The comparison needs the old slotCount_, so it comes before the base call, while
    // allocateSide sizes the tables from the new one, so it comes after. With an unchanged count
    // the filled rows keep their buffers and only empty ones are assigned.
    if (count != slotCount_)
        releaseBuffers();
    VstProcessNode::setSlotCount(count);
    allocateBuffers();
    selectFirstSlot();
}

void VstOperator::setCurrentSlot(int32_t slot)
{
    VstProcessNode::setCurrentSlot(slot);
    for (SideState* side : {&in_, &out_}) {
        // A slot outside the tables selects none instead of failing; bus lookups then answer null
        // and getOutputBuffer answers silence.
        side->current = slot >= 0 && static_cast<size_t>(slot) < side->slots.size()
                            ? &side->slots[static_cast<size_t>(slot)]
                            : nullptr;
        // Calls renewFirstBus and not renewSide: a slot change alters no table, and the renewal
        // hooks belong to the control thread while this runs on the real-time one.
        renewFirstBus(*side);
    }
}

float* VstOperator::poolBuffer(ABufferPool* pool)
{
    // A missing pool and a pool that hands out nothing end the same way, on the shared scratch
    // buffer, so the caller gets a writable buffer in both cases. getOutputBuffer recognises that
    // buffer and answers silence to consumers.
    float* buffer = pool ? pool->acquire(blockFrames_) : nullptr;
    return buffer ? buffer : VstProcessRoot::getScratchBuffer();
}

// Inputs are resolved first because the outputs of bus 0 may reuse their buffers. An input takes
// whatever its source's getOutputBuffer answers now, and the base version reads the source's
// current slot, so sources have to be prepared before their targets and with the same slot
// selected.
bool VstOperator::prepareBuffers(ABufferPool* pool)
{
    float* silence = VstProcessRoot::getSilenceBuffer();
    float* scratch = VstProcessRoot::getScratchBuffer();
    for (int32_t bus = 0; bus < countInputBusses(); ++bus) {
        VstConnectionArrangement* arrangement = in_.busses[static_cast<size_t>(bus)];
        std::vector<uint8_t>& active = in_.active[static_cast<size_t>(bus)];
        std::vector<float*>* buffers = in_.current && static_cast<size_t>(bus) < in_.current->size()
                                           ? &(*in_.current)[static_cast<size_t>(bus)]
                                           : nullptr;
        for (int32_t j = 0; j < arrangement->countChannels(); ++j) {
            active[static_cast<size_t>(j)] = 0;
            // An input without a peer reads the shared silence buffer, so processing finds a
            // readable buffer there.
            float* buffer = silence;
            VstSpeakerConnection* connection = arrangement->getConnection(j);
            if (VstOperator* peer = connection->getPeer()) {
                active[static_cast<size_t>(j)] =
                    peer->isOutputActive(connection->getPeerBus(), connection->getPeerSpeakerType()) ? 1 : 0;
                buffer = peer->getOutputBuffer(connection->getPeerBus(), connection->getPeerSpeakerType());
            }
            // The activity byte is stored even when no slot is selected; the buffer pointer is
            // stored only if the current slot's row has this channel.
            if (buffers && static_cast<size_t>(j) < buffers->size())
                (*buffers)[static_cast<size_t>(j)] = buffer;
        }
    }
    for (int32_t bus = 0; bus < countOutputBusses(); ++bus) {
        VstConnectionArrangement* arrangement = out_.busses[static_cast<size_t>(bus)];
        std::vector<uint8_t>& active = out_.active[static_cast<size_t>(bus)];
        std::vector<float*>* buffers = out_.current && static_cast<size_t>(bus) < out_.current->size()
                                           ? &(*out_.current)[static_cast<size_t>(bus)]
                                           : nullptr;
        int32_t inPlace = 0;
        // Only bus 0 works in place, and only for channels both sides have. With 2 inputs and 6
        // outputs, outputs 0 and 1 start from their input's buffer, while 2 to 5 take a peer's
        // offer, a pool buffer or scratch.
        if (bus == 0 && countInputBusses() > 0)
            inPlace = std::min(in_.busses[0]->countChannels(), arrangement->countChannels());
        for (int32_t j = 0; j < arrangement->countChannels(); ++j) {
            VstSpeakerConnection* connection = arrangement->getConnection(j);
            VstOperator* peer = connection->getPeer();
            active[static_cast<size_t>(j)] = 0;
            float* offered = nullptr;
            if (peer) {
                active[static_cast<size_t>(j)] =
                    peer->isInputActive(connection->getPeerBus(), connection->getPeerSpeakerType()) ? 1 : 0;
                offered = peer->getInputBuffer(connection->getPeerBus(), connection->getPeerSpeakerType());
            }
            float* buffer = scratch;
            if (j < inPlace) {
                float* const* inputs = getInputs(0);
                // getInputs(0) points straight into the row the input loop has just filled, so
                // these are the new input buffers. No table counts as silence.
                buffer = inputs ? inputs[j] : silence;
                // A buffer offered by the target wins over working in place, so the output is
                // written directly where the target wants it.
                if (offered)
                    buffer = offered;
                // The silence buffer is shared by every unconnected input and must stay silent, so
                // an output may not write to it. An in-place channel whose input is silent gets a
                // buffer of its own, even when nobody reads the output.
                if (buffer == silence)
                    buffer = poolBuffer(pool);
            } else if (peer) {
                // Beyond the in-place channels a pool buffer is spent only on an output that has a
                // reader; one without a peer keeps the scratch buffer.
                buffer = offered ? offered : poolBuffer(pool);
            }
            if (buffers && static_cast<size_t>(j) < buffers->size())
                (*buffers)[static_cast<size_t>(j)] = buffer;
        }
    }
    // For one or two channels first_.outputs points at copies of the pointers, which the loop
    // above did not touch. Without this renewal a block would still write to the previous buffers.
    // The inputs need none, since first_.inputs points at the row itself.
    renewFirstBus(out_);
    return true;
}

bool VstOperator::setBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs)
{
    // Only the first entry of each list counts. An empty list, a null entry or an object of
    // another type becomes an empty arrangement, so setArrangements receives an arrangement for
    // both sides.
    auto first = [](const std::vector<CmObject*>& list) {
        CmObject* item = list.empty() ? nullptr : list.front();
        return item && item->isTypeOf("ASpeakerArrangement") ? IPtr<ASpeakerArrangement>(static_cast<ASpeakerArrangement*>(item))
                                                             : IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement());
    };
    IPtr<ASpeakerArrangement> input = first(inputs);
    IPtr<ASpeakerArrangement> output = first(outputs);
    return setArrangements(input, output);
}

ASpeakerArrangement* VstOperator::getInputArrangement(int32_t bus)
{
    VstConnectionArrangement* arrangement = getInputBus(bus);
    return arrangement ? arrangement->getArrangement() : nullptr;
}

ASpeakerArrangement* VstOperator::getOutputArrangement(int32_t bus)
{
    VstConnectionArrangement* arrangement = getOutputBus(bus);
    return arrangement ? arrangement->getArrangement() : nullptr;
}

float* VstOperator::getOutputBuffer(int32_t bus, int32_t speaker)
{
    VstConnectionArrangement* arrangement = getOutputBus(bus);
    float* const* outputs = getOutputs(bus);
    // Right after a bus change the row is empty and getOutputs answers null, so a consumer
    // prepared at that moment gets silence.
    if (!arrangement || !outputs)
        return VstProcessRoot::getSilenceBuffer();
    // An output left on the scratch buffer (no pool buffer could be had) shares it with every
    // output nobody reads, on every thread: its consumer reads silence instead of what another
    // operator wrote there last.
    int32_t index = arrangement->getArrangement()->indexOfSpeaker(speaker);
    if (index < 0 || !outputs[index] || outputs[index] == VstProcessRoot::getScratchBuffer())
        return VstProcessRoot::getSilenceBuffer();
    return outputs[index];
}

void VstOperator::setTimeOffset(int32_t samples)
{
    // Stores seconds: 480 samples at 48000 give 0.01. Children receive the sample count, not the
    // seconds, and each divides by its own rate. The walk does not pass through a child that is
    // not an operator.
    timeOffset_ = sampleRate_ > 0.0 ? samples * (1.0 / sampleRate_) : 0.0;
    forEachChild([samples](VstProcessNode* child) {
        if (isOperator(child))
            static_cast<VstOperator*>(child)->setTimeOffset(samples);
    });
}

void VstOperator::releaseBuffers()
{
    for (SideState* side : {&in_, &out_}) {
        side->slots.clear();
        // current points into slots, so it must be reset with them, before renewSide follows it.
        // The tables hold only pointers; the sample buffers themselves are not freed here.
        side->current = nullptr;
        renewSide(*side);
    }
}

// Fills only what is missing. If only bus 1 was rearranged, its rows are empty and get the initial
// buffer, while bus 0 keeps the buffers it had. A filled row is taken to have the right length,
// which holds because setBusArrangement empties the rows of the bus it changes.
void VstOperator::allocateSide(Side which, float* initial)
{
    SideState& side = sideOf(which);
    // New slot rows do not set current, which was nulled when the old ones were dropped, so a slot
    // has to be selected afterwards. When slots already exist the rows stay where they are and
    // current remains valid.
    if (side.slots.empty())
        side.slots.assign(static_cast<size_t>(slotCount_ > 0 ? slotCount_ : 0), ChannelTable());
    for (ChannelTable& row : side.slots) {
        row.resize(side.busses.size());
        for (size_t bus = 0; bus < side.busses.size(); ++bus) {
            int32_t channels = side.busses[bus]->countChannels();
            if (row[bus].empty() && channels > 0)
                row[bus].assign(static_cast<size_t>(channels), initial);
        }
    }
    // Resizing or assigning rows can move the pointer arrays, so the mirror of bus 0 is taken
    // again.
    renewSide(side);
}

void VstOperator::allocateBuffers()
{
    // Placeholders until prepareBuffers runs: reading an input yields silence, and writing an
    // output lands in scratch rather than in the silence buffer.
    allocateSide(Side::Input, VstProcessRoot::getSilenceBuffer());
    allocateSide(Side::Output, VstProcessRoot::getScratchBuffer());
}

void VstOperator::selectFirstSlot()
{
    for (SideState* side : {&in_, &out_}) {
        side->current = side->slots.empty() ? nullptr : &side->slots[0];
        renewSide(*side);
    }
}

void VstOperator::setInputArrangement(int32_t bus, const ASpeakerArrangement* arrangement)
{
    setBusArrangement(Side::Input, bus, arrangement);
}

void VstOperator::setOutputArrangement(int32_t bus, const ASpeakerArrangement* arrangement)
{
    setBusArrangement(Side::Output, bus, arrangement);
}

bool VstOperator::takeUnitedArrangement(ASpeakerArrangement* input, ASpeakerArrangement* output, bool keepSame)
{
    ASpeakerArrangement united;
    ASpeakerArrangement::uniteOf(input, output, united);
    ASpeakerArrangement* current = getInputArrangement(0);
    if (keepSame && current && united.hasSameSpeakers(*current))
        return false;
    // Both busses get the same speakers in the same order, so prepareBuffers can pair every
    // channel of bus 0 in place. Each call empties the rows of its bus, which is why the buffers
    // are allocated again afterwards.
    setInputArrangement(0, &united);
    setOutputArrangement(0, &united);
    allocateBuffers();
    return true;
}

void VstOperator::setBusArrangement(Side which, int32_t bus, const ASpeakerArrangement* arrangement)
{
    SideState& side = sideOf(which);
    if (bus < 0 || bus >= static_cast<int32_t>(side.busses.size()))
        return;
    // Clearing comes first because disconnecting looks entries up by the old speakers. It also
    // empties the bus's rows, so the bus has no buffers until allocateBuffers runs.
    clearBus(which, bus);
    side.busses[static_cast<size_t>(bus)]->setArrangement(arrangement);
    int32_t channels = side.busses[static_cast<size_t>(bus)]->countChannels();
    side.active[static_cast<size_t>(bus)] = activityBytes(channels);
    if (bus == 0)
        side.channels = channels;
    renewSide(side);
}

bool VstOperator::connectInput(VstOperator* source, int32_t sourceBus, int32_t sourceSpeaker, int32_t bus,
                               int32_t speaker)
{
    return connect(Side::Input, source, sourceBus, sourceSpeaker, bus, speaker);
}

bool VstOperator::connectOutput(VstOperator* target, int32_t targetBus, int32_t targetSpeaker, int32_t bus,
                                int32_t speaker)
{
    return connect(Side::Output, target, targetBus, targetSpeaker, bus, speaker);
}

// Writes its own entry, then has the peer do the same through the mirrored call. If A connects to
// B, A stores B, B stores A and calls A again, and that third call finds its entry already
// matching and returns true, which ends the recursion.
bool VstOperator::connect(Side side, VstOperator* peer, int32_t peerBus, int32_t peerSpeaker, int32_t bus,
                          int32_t speaker)
{
    Side other = side == Side::Input ? Side::Output : Side::Input;
    VstConnectionArrangement* own = side == Side::Input ? getInputBus(bus) : getOutputBus(bus);
    VstSpeakerConnection* entry = own ? own->findConnection(speaker) : nullptr;
    if (!entry || !peer)
        return false;
    VstConnectionArrangement* theirs = other == Side::Input ? peer->getInputBus(peerBus) : peer->getOutputBus(peerBus);
    // Both ends are looked up before anything changes, so a wrong bus or speaker on the peer
    // leaves the existing connection intact.
    if (!theirs || !theirs->findConnection(peerSpeaker))
        return false;
    if (entry->getPeer() == peer && entry->getPeerBus() == peerBus && sameSpeaker(entry->getPeerSpeakerType(), peerSpeaker))
        return true;
    // Frees the former partner first; overwriting the entry alone would leave that partner naming
    // this operator.
    disconnect(side, bus, speaker);
    entry->set(peer, peerBus, peerSpeaker);
    return peer->connect(other, this, bus, speaker, peerBus, peerSpeaker);
}

void VstOperator::disconnectInput(int32_t bus, int32_t speaker)
{
    disconnect(Side::Input, bus, speaker);
}

void VstOperator::disconnectOutput(int32_t bus, int32_t speaker)
{
    disconnect(Side::Output, bus, speaker);
}

void VstOperator::disconnect(Side side, int32_t bus, int32_t speaker)
{
    VstConnectionArrangement* own = side == Side::Input ? getInputBus(bus) : getOutputBus(bus);
    VstSpeakerConnection* entry = own ? own->findConnection(speaker) : nullptr;
    if (!entry || !entry->getPeer())
        return;
    // Peer, bus and speaker are read before clear() wipes them, as they are needed to find the
    // peer's entry. dropPeer does not call back, so this ends after one step.
    VstOperator* peer = entry->getPeer();
    int32_t peerBus = entry->getPeerBus();
    int32_t peerSpeaker = entry->getPeerSpeakerType();
    entry->clear();
    peer->dropPeer(side == Side::Input ? Side::Output : Side::Input, this, peerBus, peerSpeaker);
}

void VstOperator::dropPeer(Side side, VstOperator* caller, int32_t bus, int32_t speaker)
{
    // A copy of an operator holds its original's connections on its own side only: its
    // disconnect must leave the original's partners alone.
    VstConnectionArrangement* own = side == Side::Input ? getInputBus(bus) : getOutputBus(bus);
    VstSpeakerConnection* entry = own ? own->findConnection(speaker) : nullptr;
    if (entry && entry->getPeer() == caller)
        entry->clear();
}

void VstOperator::disconnectInputBus(int32_t bus)
{
    if (ASpeakerArrangement* arrangement = getInputArrangement(bus)) {
        for (int32_t i = 0; i < arrangement->countSpeakers(); ++i)
            disconnectInput(bus, arrangement->getSpeakerType(i));
    }
}

void VstOperator::disconnectOutputBus(int32_t bus)
{
    if (ASpeakerArrangement* arrangement = getOutputArrangement(bus)) {
        for (int32_t i = 0; i < arrangement->countSpeakers(); ++i)
            disconnectOutput(bus, arrangement->getSpeakerType(i));
    }
}

void VstOperator::clearInputBus(int32_t bus)
{
    clearBus(Side::Input, bus);
}

void VstOperator::clearOutputBus(int32_t bus)
{
    clearBus(Side::Output, bus);
}

void VstOperator::clearBus(Side which, int32_t bus)
{
    SideState& side = sideOf(which);
    if (bus < 0 || bus >= static_cast<int32_t>(side.busses.size()))
        return;
    // Disconnecting walks the bus's speakers, so it has to happen before the arrangement is
    // removed below; otherwise the peers would keep naming this operator.
    if (which == Side::Input)
        disconnectInputBus(bus);
    else
        disconnectOutputBus(bus);
    for (ChannelTable& row : side.slots) {
        if (static_cast<size_t>(bus) < row.size())
            row[static_cast<size_t>(bus)].clear();
    }
    side.busses[static_cast<size_t>(bus)]->setArrangement(nullptr);
    side.active[static_cast<size_t>(bus)].clear();
    if (bus == 0)
        side.channels = 0;
    renewSide(side);
}

void VstOperator::setInputBusCount(int32_t count)
{
    setBusCount(Side::Input, count);
}

void VstOperator::setOutputBusCount(int32_t count)
{
    setBusCount(Side::Output, count);
}

void VstOperator::setBusCount(Side which, int32_t count)
{
    SideState& side = sideOf(which);
    // Every old bus is cleared before the list is dropped, so that peers forget it, even when the
    // count does not change. Afterwards the side has no slot tables and no current slot: buffers
    // must be allocated and a slot selected again. A count of 0 or less leaves no busses.
    for (int32_t bus = 0; bus < static_cast<int32_t>(side.busses.size()); ++bus)
        clearBus(which, bus);
    side.busses.clear();
    side.active.clear();
    side.slots.clear();
    side.current = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        side.busses.push_back(IPtr<VstConnectionArrangement>::adopt(new VstConnectionArrangement()));
        side.active.push_back(activityBytes(0));
    }
    renewSide(side);
}

int32_t VstOperator::addInputChannel(int32_t bus)
{
    return addChannel(Side::Input, bus);
}

int32_t VstOperator::addOutputChannel(int32_t bus)
{
    return addChannel(Side::Output, bus);
}

int32_t VstOperator::addChannel(Side which, int32_t bus)
{
    SideState& side = sideOf(which);
    if (bus < 0 || bus >= static_cast<int32_t>(side.busses.size()))
        return kNoSpeaker;
    VstConnectionArrangement* arrangement = side.busses[static_cast<size_t>(bus)];
    // Works on a copy, because setBusArrangement clears the bus's own arrangement before it
    // applies the new one.
    IPtr<ASpeakerArrangement> grown = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement(*arrangement->getArrangement()));
    int32_t added = grown->getNextFreeSpeakerType();
    grown->addSpeaker(added);
    struct Kept
    {
        IPtr<VstOperator> peer;
        int32_t bus;
        int32_t speaker;
    };
    // Rearranging the bus disconnects every channel, so the connections are noted first, including
    // empty ones, to keep list index and channel index equal. The counted pointers keep the peers
    // alive in between.
    std::vector<Kept> kept;
    for (int32_t i = 0; i < arrangement->countChannels(); ++i) {
        VstSpeakerConnection* connection = arrangement->getConnection(i);
        kept.push_back({connection->getPeer(), connection->getPeerBus(), connection->getPeerSpeakerType()});
    }
    setBusArrangement(which, bus, grown);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i].peer)
            continue;
        // Relies on the old speakers keeping their indices in the grown arrangement: a connection
        // on channel 1 of a two-channel bus goes back to speaker 1, and the added one stays
        // unconnected. The bus's rows are empty now and need allocateBuffers.
        int32_t speaker = grown->getSpeakerType(static_cast<int32_t>(i));
        connect(which, kept[i].peer, kept[i].bus, kept[i].speaker, bus, speaker);
    }
    return added;
}

void VstOperator::setInputBinding(int32_t bus, int32_t channel, float* buffer, uint8_t active)
{
    setBinding(Side::Input, bus, channel, buffer, active);
}

void VstOperator::setOutputBinding(int32_t bus, int32_t channel, float* buffer, uint8_t active)
{
    setBinding(Side::Output, bus, channel, buffer, active);
}

void VstOperator::setBinding(Side which, int32_t bus, int32_t channel, float* buffer, uint8_t active)
{
    SideState& side = sideOf(which);
    if (!side.current || bus < 0 || channel < 0 || static_cast<size_t>(bus) >= side.current->size() ||
        static_cast<size_t>(bus) >= side.active.size())
        return;
    std::vector<float*>& buffers = (*side.current)[static_cast<size_t>(bus)];
    std::vector<uint8_t>& bytes = side.active[static_cast<size_t>(bus)];
    if (static_cast<size_t>(channel) >= buffers.size() || static_cast<size_t>(channel) >= bytes.size())
        return;
    buffers[static_cast<size_t>(channel)] = buffer;
    // Activity is kept per bus and channel, not per slot, so this byte applies to every slot,
    // whereas the buffer above belongs to the current one.
    bytes[static_cast<size_t>(channel)] = active;
    // A copied first output follows its table; nothing else of the first busses changes, and
    // other threads read the channel counts while a unit binds its buffers.
    if (&side == &out_ && bus == 0 && first_.outputs == first_.outputCopies)
        first_.outputCopies[static_cast<size_t>(channel)] = buffer;
}

VstSpeakerConnection* VstOperator::getInputConnection(int32_t bus, int32_t speaker) const
{
    VstConnectionArrangement* arrangement = getInputBus(bus);
    return arrangement ? arrangement->findConnection(speaker) : nullptr;
}

VstSpeakerConnection* VstOperator::getOutputConnection(int32_t bus, int32_t speaker) const
{
    VstConnectionArrangement* arrangement = getOutputBus(bus);
    return arrangement ? arrangement->findConnection(speaker) : nullptr;
}

bool VstOperator::askSourceOutputActive(int32_t bus, int32_t speaker)
{
    VstSpeakerConnection* connection = getInputConnection(bus, speaker);
    if (!connection || !connection->getPeer())
        return false;
    return connection->getPeer()->isOutputActive(connection->getPeerBus(), connection->getPeerSpeakerType());
}

bool VstOperator::askTargetInputActive(int32_t bus, int32_t speaker)
{
    VstSpeakerConnection* connection = getOutputConnection(bus, speaker);
    if (!connection || !connection->getPeer())
        return false;
    return connection->getPeer()->isInputActive(connection->getPeerBus(), connection->getPeerSpeakerType());
}

VstProcessUnit* VstOperator::getOwnerUnit() const
{
    VstProcessNode* node = parent_;
    // Climbs past nested operators and tests only the first ancestor that is not one. If that is
    // no process unit the answer is null; the search does not go on above it.
    while (node && isOperator(node))
        node = node->getParent();
    return node && node->isTypeOf("VstProcessUnit") ? static_cast<VstProcessUnit*>(node) : nullptr;
}

VstConnectionArrangement* VstOperator::getInputBus(int32_t bus) const
{
    if (bus < 0 || bus >= countInputBusses())
        return nullptr;
    return in_.busses[static_cast<size_t>(bus)];
}

VstConnectionArrangement* VstOperator::getOutputBus(int32_t bus) const
{
    if (bus < 0 || bus >= countOutputBusses())
        return nullptr;
    return out_.busses[static_cast<size_t>(bus)];
}

bool VstOperator::worksInPlace() const
{
    const auto channels = static_cast<size_t>(first_.inChannels);
    if (channels == 0 || first_.outChannels != first_.inChannels || in_.slots.size() != out_.slots.size())
        return false;
    for (size_t s = 0; s < in_.slots.size(); ++s) {
        const ChannelTable& inputs = in_.slots[s];
        // Compares buffer pointers, not samples. Inputs {a, b} with outputs {a, b} pass, while {c,
        // d} with {c, e} in any other slot makes the whole answer false. One silent input is
        // enough to fail, since prepareBuffers gives its output another buffer.
        const ChannelTable& outputs = out_.slots[s];
        if (inputs.empty() || outputs.empty() || inputs[0].size() != channels || inputs[0] != outputs[0])
            return false;
    }
    // Without slots the loop checks nothing, so that case is answered as false.
    return !in_.slots.empty();
}

float* const* VstOperator::busChannels(const SideState& side, int32_t bus)
{
    if (!side.current || bus < 0 || static_cast<size_t>(bus) >= side.current->size())
        return nullptr;
    const std::vector<float*>& channels = (*side.current)[static_cast<size_t>(bus)];
    return channels.empty() ? nullptr : channels.data();
}

const uint8_t* VstOperator::busActivity(const SideState& side, int32_t bus)
{
    if (bus < 0 || static_cast<size_t>(bus) >= side.active.size())
        return nullptr;
    return side.active[static_cast<size_t>(bus)].data();
}

// Takes the bus 0 pointers from the tables again. They point into vectors, so any resize, clear or
// slot change before this call can leave them stale.
void VstOperator::renewFirstBus(SideState& side)
{
    if (&side == &in_) {
        first_.inputs = busChannels(side, 0);
        first_.inActive = busActivity(side, 0);
        first_.inChannels = side.channels;
    } else {
        first_.outputs = busChannels(side, 0);
        first_.outActive = busActivity(side, 0);
        first_.outChannels = side.channels;
        // A null outputs can mean that no slot is selected, so current is followed only when
        // outputs is set.
        const size_t count = first_.outputs ? (*side.current)[0].size() : 0;
        // Two channels are copied and outputs is redirected to the copies; with three it keeps
        // pointing at the slot's row. Code that writes an output row directly must therefore renew
        // or update the copies too.
        if (count > 0 && count <= kCopiedOutputs) {
            std::copy_n(first_.outputs, count, first_.outputCopies);
            first_.outputs = first_.outputCopies;
        }
    }
}

void VstOperator::renewSide(SideState& side)
{
    // The mirror is renewed before the hook runs, so an override that reads bus 0 through
    // getOutputs or getInputs sees the new state.
    renewFirstBus(side);
    if (&side == &out_)
        outputTablesRenewed();
    else
        inputTablesRenewed();
}

bool VstOperator::isOperator(const CmObject* object)
{
    return object && object->isTypeOf("VstOperator");
}

bool VstOperator::isProcessRoot(const CmObject* object)
{
    return object && object->isTypeOf("VstProcessRoot");
}

} // namespace vorn
