// The mixer channels' stages in the direct-monitoring graph: their input and fader nodes and the
// hardware routes that the channels' routing gives them.
#include "vstmixer/vstchannel.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "devices/pport.h"
#include "devices/pportdirectmonitoring.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

namespace vorn {

namespace {

// Bus kinds whose busses carry no monitoring paths: side-chain inputs and recording taps.
constexpr int32_t kBusSideChain = 19;
constexpr int32_t kBusRecordingTap = 20;

bool isDirectlyMonitorable(PPort* port)
{
    if (!port)
        return false;
    IPtr<IPortDirectMonitoring> face = queryInterface<IPortDirectMonitoring>(static_cast<CmObject*>(port));
    return face && face->supportsDirectMonitoring();
}

} // namespace

void VSTChannel::createDirectMonitoring(VstDirectMonitoringRoot* root)
{
    if (!root || inputNode_)
        return;
    inputNode_ = new VstDirectMonitoringGainNode();
    faderNode_ = new VstDirectMonitoringGainNode();
    root->addNode(inputNode_);
    root->addNode(faderNode_);
}

void VSTChannel::removeDirectMonitoring(VstDirectMonitoringRoot* root)
{
    if (!root || !inputNode_)
        return;
    for (VstDirectMonitoringGainNode** node : {&inputNode_, &faderNode_}) {
        root->removeNode(*node);
        (*node)->release();
        *node = nullptr;
    }
}

ASpeakerArrangement* VSTChannel::getSignalArrangement() const
{
    VstOpBus* source = getChannelBus();
    return source ? source->getOutputArrangement(0) : nullptr;
}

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
            if (inputArrangement && (input == bus || audio->recordsFrom(static_cast<VstOpRecorder*>(bus))))
                audio->collectDirectMonitoringPaths(*inputArrangement, out, depth - 1);
        }
        return;
    }
    if (VSTChannel* reader = mixer->findChannelOnBus(bus, true))
        reader->collectDirectMonitoringPaths(*arrangement, out, depth - 1);
}

void VSTChannel::collectDirectMonitoringPaths(const ASpeakerArrangement& input, VstDirectMonitoringStreams& out,
                                              int32_t depth)
{
    ASpeakerArrangement* own = getSignalArrangement();
    if (!inputNode_ || !own)
        return;
    VstDirectMonitoringStreams downstream;
    collectBusPaths(mixer_, getOutputBus(), downstream, depth);
    // Without panner stages the paths pass on the speakers the channel's signal has.
    VstDirectMonitoringStreams afterFader;
    faderNode_->collectStreams(*own, *own, downstream, afterFader);
    inputNode_->collectStreams(input, input, afterFader, out);
}

void VSTChannel::refreshDirectMonitoring()
{
    if (!inputNode_)
        return;
    VstProcessChannel* unit = getProcessUnit();
    faderNode_->setGain(unit ? unit->getPreSplitter()->targetVolume : 1.0f);
    inputNode_->setGain(getInputStageGain());
}

float VSTAudioChannel::getInputStageGain() const
{
    return (getChannelFlags() & kFlagMonitoring) ? 1.0f : 0.0f;
}

void VSTInputChannel::connectDirectMonitoringInputs()
{
    ASpeakerArrangement* arrangement = getArrangement();
    if (!arrangement)
        return;
    constexpr int32_t kMaxRoutingDepth = 32;
    VstDirectMonitoringStreams streams;
    collectDirectMonitoringPaths(*arrangement, streams, kMaxRoutingDepth);
    for (const IPtr<VstDirectMonitoringStream>& stream : streams) {
        VstVelkorBusPin* pin = inputBus_->findPinBySpeaker(stream->getSpeakerType());
        PPort* port = pin ? pin->getRegisteredConnection() : nullptr;
        if (!isDirectlyMonitorable(port))
            continue;
        for (const IPtr<VstDirectMonitoringConnection>& connection : stream->getConnections())
            connection->setInputPort(port);
    }
}

} // namespace vorn
