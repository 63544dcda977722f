// Tests of the mixer's direct-monitoring graph: the routes its channels find from the device
// outputs back to the device inputs, the gains their stages give each route, monitoring
// switched on and off, and the root following the driver's offer.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "devices/pportdirectmonitoring.h"
#include "devices/pportregistry.h"
#include "vstmixer/vstbusvalue.h"
#include "vstprocessor/tests/deviceporttesting.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstdirectmonitoringmanager.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include "collect/fmessage.h"
#include "collect/fnode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// A device port whose driver can, or cannot, route it by direct monitoring.
class MonitorablePort final : public testing::DevicePort, public IPortDirectMonitoring
{
public:
    MonitorablePort(FNode* owner, const char* name, int32_t speaker, bool sink, bool direct)
        : DevicePort(owner, name, speaker, sink), direct_(direct)
    {
    }
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IPortDirectMonitoring>(this, iid, obj))
            return kResultOk;
        return DevicePort::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return DevicePort::addRef(); }
    uint32_t release() override { return DevicePort::release(); }
    bool supportsDirectMonitoring() override { return direct_; }

private:
    bool direct_;
};

// Keeps the last gain sent for every port pair.
class GainDriver final : public IDirectMonitoringDriver
{
public:
    explicit GainDriver(std::map<std::pair<PPort*, PPort*>, float>* sent) : sent_(sent) {}
    void setPairGain(PPort* input, PPort* output, float gain) override { (*sent_)[{input, output}] = gain; }
    double commit() override { return 0.0; }

private:
    std::map<std::pair<PPort*, PPort*>, float>* sent_;
};

class MixerDirectMonitoringTest : public ::testing::Test
{
protected:
    MixerDirectMonitoringTest()
    {
        UpdateHandler::instance(true);
        const ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        left_ = stereo.getSpeakerType(0);
        right_ = stereo.getSpeakerType(1);
        inL_ = addPort("In L", left_, false, true);
        inR_ = addPort("In R", right_, false, true);
        outL_ = addPort("Out L", left_, true, true);
        outR_ = addPort("Out R", right_, true, false);
        mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
        input = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
        output = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
        if (!input || !output)
            return;
        input->getInputBus()->findPinBySpeaker(left_)->connect(inL_);
        input->getInputBus()->findPinBySpeaker(right_)->connect(inR_);
        output->getDriverBus()->findPinBySpeaker(left_)->connect(outL_);
        output->getDriverBus()->findPinBySpeaker(right_)->connect(outR_);
        manager = IPtr<VstDirectMonitoringManager>::adopt(
            new VstDirectMonitoringManager(std::make_unique<GainDriver>(&sent_)));
        root = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot(manager.get()));
    }
    ~MixerDirectMonitoringTest() override
    {
        mixer->release();
        root = nullptr;
        manager = nullptr;
        for (auto& port : ports_)
            PPortRegistry::instance().unregisterPort(port.get());
    }

    PPort* addPort(const char* name, int32_t speaker, bool sink, bool direct)
    {
        ports_.push_back(IPtr<PPort>::adopt(new MonitorablePort(card_.get(), name, speaker, sink, direct)));
        PPortRegistry::instance().registerPort(ports_.back().get());
        return ports_.back().get();
    }

    float gain(PPort* in, PPort* out) { return manager->getPairGain(in, out); }

    IPtr<FNode> card_ = IPtr<FNode>::adopt(new FNode("Monitoring Card", nullptr));
    std::vector<IPtr<PPort>> ports_;
    std::map<std::pair<PPort*, PPort*>, float> sent_;
    int32_t left_ = 0;
    int32_t right_ = 0;
    PPort* inL_ = nullptr;
    PPort* inR_ = nullptr;
    PPort* outL_ = nullptr;
    PPort* outR_ = nullptr;
    VSTMixerDevice* mixer = new VSTMixerDevice();
    VSTInputChannel* input = nullptr;
    VSTOutputChannel* output = nullptr;
    IPtr<VstDirectMonitoringManager> manager;
    IPtr<VstDirectMonitoringRoot> root;
};

TEST_F(MixerDirectMonitoringTest, AMonitoredTrackRoutesItsInputToTheDeviceOutputsWithItsFaderGain)
{
    ASSERT_TRUE(input && output);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->getRecordInput(), input->getRecorder());
    ASSERT_EQ(audio->getOutputBus(), output->getMainBus());
    mixer->setDirectMonitoringRoot(root.get());
    ASSERT_TRUE(mixer->isRoutingUpdatePending());
    mixer->idle(0);
    EXPECT_FALSE(mixer->isRoutingUpdatePending());

    // The left route reaches a port the driver can route; the right output port cannot be.
    ASSERT_NE(audio->getDirectMonitoringInputNode(), nullptr);
    EXPECT_EQ(audio->getDirectMonitoringInputNode()->countConnections(), 1);
    EXPECT_EQ(output->getDirectMonitoringFaderNode()->countConnections(), 1);
    EXPECT_EQ(gain(inL_, outL_), 0.0f) << "not monitored yet";

    audio->setMonitor(2);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 1.0f);
    EXPECT_EQ(gain(inR_, outL_), 0.0f);
    EXPECT_FALSE(audio->getTrack()->isMonitoringRequested()) << "the hardware monitors, not the track";

    // The fader's volume is the route's gain after the next rebuild.
    audio->getProcessUnit()->setVolume(0.5f);
    mixer->rebuildDirectMonitoring();
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);

    audio->setMonitor(0);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    // A channel that goes takes its stages out of the graph.
    const int32_t nodes = root->countNodes();
    ASSERT_TRUE(mixer->removeChannel(audio));
    EXPECT_EQ(root->countNodes(), nodes - 2);
}

TEST_F(MixerDirectMonitoringTest, ARouteThroughAGroupReachesTheDeviceOutputsOfTheGroup)
{
    ASSERT_TRUE(input && output);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_TRUE(group && audio);
    audio->getOutputBusValue()->setInt(static_cast<int32_t>(group->getOwnBus()->getBusUid()));
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(audio->getOutputBus(), group->getOwnBus());
    group->getProcessUnit()->setVolume(0.25f);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    audio->setMonitor(2);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.25f);
    EXPECT_EQ(group->getDirectMonitoringFaderNode()->countConnections(), 1);
}

TEST_F(MixerDirectMonitoringTest, WithoutHardwareRoutesNoStageKeepsARoute)
{
    ASSERT_TRUE(input && output);
    // The left input no longer reaches the device: no route keeps an output port alone.
    input->getInputBus()->findPinBySpeaker(left_)->disconnectAll();
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    EXPECT_EQ(audio->getDirectMonitoringInputNode()->countConnections(), 0);
    EXPECT_EQ(output->getDirectMonitoringFaderNode()->countConnections(), 0);
    audio->setMonitor(2);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
}

TEST_F(MixerDirectMonitoringTest, TheRootFollowsTheDriversOfferAndItsStagesLeaveWithIt)
{
    ASSERT_TRUE(input && output);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    EXPECT_EQ(root->countNodes(), 2 * mixer->countChannels());
    // No driver front end: direct monitoring is not offered.
    auto message = IPtr<FMessage>::adopt(new FMessage("Update Monitoring Activation"));
    EXPECT_EQ(mixer->notifyMixer(message.get()), 1);
    EXPECT_EQ(mixer->getDirectMonitoringRoot(), nullptr);
    EXPECT_EQ(root->countNodes(), 0);
    EXPECT_EQ(audio->getDirectMonitoringInputNode(), nullptr);
    mixer->idle(0);
    EXPECT_EQ(mixer->notifyMixer(message.get()), 1);
    EXPECT_TRUE(mixer->isRoutingUpdatePending()) << "the routing is brought up to date at the next idle";
    // Monitoring goes through the track again.
    audio->setMonitor(2);
    EXPECT_TRUE(audio->getTrack()->isMonitoringRequested());
}

} // namespace
} // namespace vorn
