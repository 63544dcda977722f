// The mixer channels' stages in the direct-monitoring graph (their input and fader nodes and the
// hardware routes that the channels' routing gives them) and the fader and mute that drive them.
#include "vstmixer/vstchannel.h"

#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "devices/pport.h"
#include "devices/pportdirectmonitoring.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include <algorithm>
#include <initializer_list>

namespace vorn {

namespace {

// Bus kinds whose busses carry no monitoring paths: side-chain inputs and recording taps.
constexpr int32_t kBusSideChain = 19;
constexpr int32_t kBusRecordingTap = 20;

// A null port gives false, so callers hand over a pin's connection unchecked.
bool isDirectlyMonitorable(PPort* port)
{
    if (!port)
        return false;
    IPtr<IPortDirectMonitoring> face = queryInterface<IPortDirectMonitoring>(static_cast<CmObject*>(port));
    return face && face->supportsDirectMonitoring();
}

// A send of the folder at the index that has a destination; null otherwise.
ASendSlot* sendWithDestination(ASlotFolder* folder, int32_t index)
{
    ASlot* slot = folder->getSlot(index);
    if (!slot || !slot->isTypeOf("ASendSlot"))
        return nullptr;
    auto* send = static_cast<ASendSlot*>(slot);
    return send->getDestination() ? send : nullptr;
}

// The same, only while the send has its stage.
ASendSlot* monitoredSend(ASlotFolder* folder, int32_t index)
{
    // A send given a destination after createDirectMonitoring ran has no node yet and is passed
    // over here, so callers may use getMonitoringNode() without a test.
    ASendSlot* send = sendWithDestination(folder, index);
    return send && send->getMonitoringNode() ? send : nullptr;
}

// Streams of the speakers of an arrangement: a mono one takes every route on its one speaker,
// any other the routes of the speakers it has.
void mapOntoSpeakers(const ASpeakerArrangement& own, const VstDirectMonitoringStreams& streams,
                     VstDirectMonitoringStreams& out)
{
    // For a mono channel, reached streams for left and right come back as two streams, both
    // labelled with its one speaker. For a stereo channel, left and right pass as they are and a
    // centre stream is dropped.
    const bool mono = own.countSpeakers() == 1;
    for (const IPtr<VstDirectMonitoringStream>& stream : streams) {
        if (!mono) {
            if (own.hasSpeaker(stream->getSpeakerType()))
                out.push_back(stream);
            continue;
        }
        // A new stream carries the changed speaker, so the reached one keeps its own label. The
        // connections are shared, not copied, so an input port set on one later shows through
        // either stream.
        auto mapped = IPtr<VstDirectMonitoringStream>::adopt(new VstDirectMonitoringStream(own.getSpeakerType(0)));
        for (const IPtr<VstDirectMonitoringConnection>& connection : stream->getConnections())
            mapped->addConnection(connection.get());
        out.push_back(mapped);
    }
}

} // namespace

void VSTChannel::createDirectMonitoring(VstDirectMonitoringRoot* root)
{
    // inputNode_ doubles as the mark that the stages exist: a second call does nothing, and the
    // other monitoring methods return early or skip the node while it is null.
    if (!root || inputNode_)
        return;
    // The reference from new belongs to the channel until removeDirectMonitoring releases it.
    inputNode_ = new VstDirectMonitoringGainNode();
    faderNode_ = new VstDirectMonitoringGainNode();
    root->addNode(inputNode_);
    root->addNode(faderNode_);
    ASpeakerArrangement* own = getSignalArrangement();
    VstOpBus* output = getOutputBus();
    ASpeakerArrangement* target = output ? output->getInputArrangement(0) : nullptr;
    // The panner gets its speaker counts before it is asked for its nodes; a missing arrangement
    // counts as 0.
    panner_->setArrangements(own ? own->countSpeakers() : 0, target ? target->countSpeakers() : 0);
    panner_->createDirectMonitoringNodes(root);
    for (ASlotFolder* folder : {foldbacks_, outputs_})
        for (int32_t i = 0; i < folder->countSlots(); ++i)
            if (ASendSlot* send = sendWithDestination(folder, i))
                send->createMonitoringNode(root);
}

void VSTChannel::removeDirectMonitoring(VstDirectMonitoringRoot* root)
{
    if (!root || !inputNode_)
        return;
    // The loop runs over the addresses of the members so that they become null themselves, which
    // lets createDirectMonitoring build the stages again.
    for (VstDirectMonitoringGainNode** node : {&inputNode_, &faderNode_}) {
        root->removeNode(*node);
        (*node)->release();
        *node = nullptr;
    }
    panner_->removeDirectMonitoringNodes(root);
    // Unlike at creation, a send is not asked for its destination: it may have lost it since its
    // node was made, and that node must still leave the graph.
    for (ASlotFolder* folder : {foldbacks_, outputs_})
        for (int32_t i = 0; i < folder->countSlots(); ++i)
            if (ASlot* slot = folder->getSlot(i); slot && slot->isTypeOf("ASendSlot"))
                static_cast<ASendSlot*>(slot)->removeMonitoringNode(root);
}

ASpeakerArrangement* VSTChannel::getSignalArrangement() const
{
    VstOpBus* source = getChannelBus();
    return source ? source->getOutputArrangement(0) : nullptr;
}

// Follows the routing downstream from a bus and appends a stream for each speaker reached. It and
// collectDirectMonitoringPaths call each other, with depth one lower at each further channel, so a
// routing loop ends. Starting from 32, the 32nd channel in a chain still has depth 1 and reaches
// its hardware; a 33rd would get 0 and add nothing.
void VSTChannel::collectBusPaths(VSTMixerDevice* mixer, VstOpBus* bus, VstDirectMonitoringStreams& out, int32_t depth)
{
    if (!mixer || !bus || depth <= 0 || bus->getBusType() == kBusSideChain || bus->getBusType() == kBusRecordingTap)
        return;
    if (bus->isTypeOf("VstOpVelkorOutputBus")) {
        auto* device = static_cast<VstOpVelkorOutputBus*>(bus);
        for (int32_t i = 0; i < device->countPins(); ++i) {
            VstVelkorBusPin* pin = device->getPin(i);
            PPort* port = pin ? pin->getRegisteredConnection() : nullptr;
            if (!isDirectlyMonitorable(port))
                continue;
            // The walk ends at a device bus. Each connection starts with only its output port;
            // connectDirectMonitoringInputs fills in the input port once the streams have come
            // back up to the input channel.
            auto stream = IPtr<VstDirectMonitoringStream>::adopt(new VstDirectMonitoringStream(pin->getSpeakerType()));
            auto connection = IPtr<VstDirectMonitoringConnection>::adopt(new VstDirectMonitoringConnection());
            connection->setOutputPort(port);
            stream->addConnection(connection.get());
            out.push_back(stream);
        }
        return;
    }
    ASpeakerArrangement* arrangement = bus->getOutputArrangement(0);
    if (!arrangement)
        return;
    // A recording is monitored through the tracks that play the recorder.
    if (bus->isTypeOf("VstOpRecorder")) {
        for (int32_t i = 0; i < mixer->countChannelsOfKind(kChannelAudio); ++i) {
            auto* audio = static_cast<VSTAudioChannel*>(mixer->getChannelOfKind(kChannelAudio, i));
            VstOpRecorder* input = audio->getRecordInput();
            ASpeakerArrangement* inputArrangement = input ? input->getOutputArrangement(0) : nullptr;
            // Several tracks can match one recorder, and each adds its own routes. The speakers
            // passed on are those of the track's own record input, which need not be this bus when
            // recordsFrom made the match.
            if (inputArrangement && (input == bus || audio->recordsFrom(static_cast<VstOpRecorder*>(bus))))
                audio->collectDirectMonitoringPaths(*inputArrangement, out, depth - 1);
        }
        return;
    }
    if (VSTChannel* reader = mixer->findChannelOnBus(bus, true))
        reader->collectDirectMonitoringPaths(*arrangement, out, depth - 1);
}

// Works from the outputs back to the input: the routes behind the panner are collected first, then
// led through the fader stage and last through the input stage. A channel without stages or
// without a signal arrangement adds nothing, which ends the path there.
void VSTChannel::collectDirectMonitoringPaths(const ASpeakerArrangement& input, VstDirectMonitoringStreams& out,
                                              int32_t depth)
{
    ASpeakerArrangement* own = getSignalArrangement();
    if (!inputNode_ || !own)
        return;
    VstDirectMonitoringStreams afterFader;
    collectPannerPaths(*own, afterFader, depth);
    // Studio sends after the fader join the fader's routes; those before it pass beside it.
    VstDirectMonitoringStreams beforeFader;
    for (int32_t i = 0; i < foldbacks_->countSlots(); ++i) {
        ASendSlot* send = monitoredSend(foldbacks_, i);
        if (!send)
            continue;
        VstDirectMonitoringStreams reached;
        collectBusPaths(mixer_, send->getDestination(), reached, depth);
        VstDirectMonitoringStreams mapped;
        mapOntoSpeakers(*own, reached, mapped);
        // This loop has to finish before the fader stage collects: a send after the fader added
        // later would miss the fader's gain and mute.
        send->getMonitoringNode()->collectStreams(*own, *own, mapped, send->isPreFader() ? beforeFader : afterFader);
    }
    // The fader appends to beforeFader, which may already hold the sends before the fader, so the
    // input stage below takes in both.
    faderNode_->collectStreams(*own, *own, afterFader, beforeFader);
    inputNode_->collectStreams(input, input, beforeFader, out);
}

// The main output's routes are appended directly, while those of each further output pass through
// that send's own stage first. All are collected for the speakers of target.
void VSTChannel::collectOutputPaths(const ASpeakerArrangement& target, VstDirectMonitoringStreams& out, int32_t depth)
{
    collectBusPaths(mixer_, getOutputBus(), out, depth);
    for (int32_t i = 0; i < outputs_->countSlots(); ++i) {
        ASendSlot* send = monitoredSend(outputs_, i);
        if (!send)
            continue;
        VstDirectMonitoringStreams reached;
        collectBusPaths(mixer_, send->getDestination(), reached, depth);
        send->getMonitoringNode()->collectStreams(target, target, reached, out);
    }
}

void VSTChannel::collectPannerPaths(const ASpeakerArrangement& own, VstDirectMonitoringStreams& out, int32_t depth)
{
    VstDirectMonitoringMonoBalanceNode* first = panner_->getFirstNode();
    VstDirectMonitoringMonoBalanceNode* second = panner_->getSecondNode();
    VstOpBus* output = getOutputBus();
    ASpeakerArrangement* target = output ? output->getInputArrangement(0) : nullptr;
    if (first && second && target) {
        // A split stereo panner: each of the channel's two speakers has its own stage and its
        // own routes, since a route takes one input port.
        for (int32_t i = 0; i < 2; ++i) {
            // The downstream routes are collected anew for each side, so left and right get
            // connections of their own; shared ones would end up with a single input port for
            // both.
            VstDirectMonitoringStreams downstream;
            collectOutputPaths(*target, downstream, depth);
            ASpeakerArrangement speaker;
            speaker.addSpeaker(own.getSpeakerType(i));
            (i == 0 ? first : second)->collectStreams(speaker, *target, downstream, out);
        }
        return;
    }
    VstDirectMonitoringStreams downstream;
    // Without an output bus the further outputs can still have routes; they are then collected on
    // the channel's own speakers.
    collectOutputPaths(target ? *target : own, downstream, depth);
    // With no panner stage or no target to pan onto, routes are matched speaker by speaker
    // instead.
    if (first && target)
        first->collectStreams(own, *target, downstream, out);
    else
        mapOntoSpeakers(own, downstream, out);
}

void VSTChannel::dropDetachedDirectMonitoring()
{
    if (!inputNode_)
        return;
    for (VstDirectMonitoringNode* node : std::initializer_list<VstDirectMonitoringNode*>{
             inputNode_, faderNode_, panner_->getFirstNode(), panner_->getSecondNode()})
        if (node)
            node->dropDetachedConnections();
    for (ASlotFolder* folder : {foldbacks_, outputs_})
        for (int32_t i = 0; i < folder->countSlots(); ++i)
            if (ASendSlot* send = monitoredSend(folder, i))
                send->getMonitoringNode()->dropDetachedConnections();
}

void VSTChannel::refreshDirectMonitoring()
{
    if (!inputNode_)
        return;
    // Gains are set from the channel's present state, so this can be repeated at will; a muted
    // channel gets 0 whatever its volume.
    faderNode_->setGain(isMuted() ? 0.0f : getVolume());
    panner_->refreshDirectMonitoring();
    for (ASlotFolder* folder : {foldbacks_, outputs_})
        for (int32_t i = 0; i < folder->countSlots(); ++i)
            if (ASendSlot* send = monitoredSend(folder, i))
                send->refreshMonitoringNode();
    inputNode_->setGain(getInputStageGain());
}

void VSTChannel::setVolume(float gain)
{
    volume_->setGain(gain);
    // What plays is what the fader shows: a gain beyond its travel plays as the end it shows.
    applyVolume(gain > 0.0f ? std::min(gain, volume_->getGainAt(1.0f)) : 0.0f);
}

void VSTChannel::applyVolume(float gain)
{
    // The process unit takes the new volume even while muted, but the fader node stays at 0. On
    // unmuting, applyFaderMute reads the volume back through getVolume.
    if (VstProcessChannel* unit = getProcessUnit())
        unit->setVolume(gain);
    if (faderNode_ && !isMuted())
        faderNode_->setGain(gain);
}

float VSTChannel::getVolume() const
{
    VstProcessChannel* unit = getProcessUnit();
    // Reads the unit's target, not the fader's value. Relaxed order is enough because this one
    // number is read on its own; without a unit the gain counts as 1.0.
    return unit ? unit->getPreSplitter()->targetVolume.load(std::memory_order_relaxed) : 1.0f;
}

void VSTChannel::setMute(bool on) { PSoloManager::instance().setMute(this, on); }

bool VSTChannel::applyMute(bool on)
{
    // The state is taken before the value shows it, so that the value's change announced back
    // to the channel finds the manager with nothing left to do.
    setFlag(kMuted, on);
    // The value is written only when it differs, so a change that came from the value itself is
    // not announced a second time.
    if ((mute_->getInt() != 0) != on)
        mute_->setInt(on ? 1 : 0);
    applyFaderMute();
    return on;
}

void VSTChannel::setInputGain(float gain)
{
    inputGain_ = gain;
    // The field keeps the gain itself, the value the knob position that belongs to it.
    inputGainValue_->setFloat(VSTInputGainValue::positionOf(gain));
    applyInputFactor();
}

void VSTChannel::setInputPhase(bool inverted)
{
    inputPhaseInverted_ = inverted;
    inputPhaseValue_->setInt(inverted ? 1 : 0);
    applyInputFactor();
}

void VSTChannel::applyInputFactor()
{
    // The two paths can differ: the splitter gets the plain input factor, while the node of an
    // audio channel gets 0 unless the channel is monitoring.
    if (VstProcessChannel* unit = getProcessUnit())
        unit->getInputSplitter()->targetVolume = getInputFactor();
    if (inputNode_)
        inputNode_->setGain(getInputStageGain());
}

void VSTChannel::applyFaderMute()
{
    const bool muted = isMuted();
    // Muting the unit sets only its ramp flag and leaves the volume target alone; the graph node
    // has no such flag, so its gain is set to 0 instead.
    if (VstProcessChannel* unit = getProcessUnit())
        unit->getPreSplitter()->muteRamp = muted;
    if (faderNode_)
        faderNode_->setGain(muted ? 0.0f : getVolume());
}

float VSTAudioChannel::getInputStageGain() const
{
    return (getChannelFlags() & kFlagMonitoring) ? getInputFactor() : 0.0f;
}

// Needs the stages from createDirectMonitoring; without them no streams are collected and nothing
// is connected.
void VSTInputChannel::connectDirectMonitoringInputs()
{
    ASpeakerArrangement* arrangement = getArrangement();
    if (!arrangement)
        return;
    constexpr int32_t kMaxRoutingDepth = 32;
    VstDirectMonitoringStreams streams;
    collectDirectMonitoringPaths(*arrangement, streams, kMaxRoutingDepth);
    for (const IPtr<VstDirectMonitoringStream>& stream : streams) {
        // The streams come back labelled with this channel's input speakers, so the speaker finds
        // the pin. Where the pin has no monitorable port, the connections keep no input port from
        // here.
        VstVelkorBusPin* pin = inputBus_->findPinBySpeaker(stream->getSpeakerType());
        PPort* port = pin ? pin->getRegisteredConnection() : nullptr;
        if (!isDirectlyMonitorable(port))
            continue;
        for (const IPtr<VstDirectMonitoringConnection>& connection : stream->getConnections())
            connection->setInputPort(port);
    }
}

} // namespace vorn
