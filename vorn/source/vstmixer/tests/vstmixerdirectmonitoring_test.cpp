// Tests of the mixer's direct-monitoring graph: the routes its channels find from the device
// outputs back to the device inputs, the gains their stages give each route, monitoring
// switched on and off, and the root following the driver's offer.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "devices/pportdirectmonitoring.h"
#include "devices/pportregistry.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/tests/deviceporttesting.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstdirectmonitoringmanager.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstoprecorder.h"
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
    // The direct flag is fixed for the port's life and is what supportsDirectMonitoring() answers.
    // A route ends only at an output port that answers true, so passing false makes a port that no
    // hardware route may use.
    MonitorablePort(FNode* owner, const char* name, int32_t speaker, bool sink, bool direct)
        : DevicePort(owner, name, speaker, sink), direct_(direct)
    {
    }
    // Asks for this class's own extra interface first and leaves the other ids, and a null obj, to
    // DevicePort. Without this override a caller holding only a PPort could not find out that the
    // port takes part in direct monitoring.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IPortDirectMonitoring>(this, iid, obj))
            return kResultOk;
        return DevicePort::queryInterface(iid, obj);
    }
    // Reference counting goes to DevicePort whichever base the caller holds, so a pointer obtained
    // as IPortDirectMonitoring keeps the same single count as the port itself.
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
    // The map is borrowed from the fixture, so it must outlive the manager that owns this driver.
    explicit GainDriver(std::map<std::pair<PPort*, PPort*>, float>* sent) : sent_(sent) {}
    // A later gain for the same input and output overwrites the earlier one, so the map never
    // holds more than one entry per pair.
    void setPairGain(PPort* input, PPort* output, float gain) override { (*sent_)[{input, output}] = gain; }
    // setPairGain() has already stored the gains by now, which leaves nothing to flush here.
    double commit() override { return 0.0; }

private:
    std::map<std::pair<PPort*, PPort*>, float>* sent_;
};

// Wires one stereo input bus and one stereo output bus to four fake ports, and puts a
// direct-monitoring manager and root beside the mixer. The root is not handed to the mixer here:
// each test does that with setDirectMonitoringRoot() once its channels and sends are as it needs
// them, then brings the routes up to date with idle() or rebuildDirectMonitoring(). The tests read
// the outcome through gain(), which multiplies out to the product of the stages between an input
// port and an output port.
class MixerDirectMonitoringTest : public ::testing::Test
{
protected:
    MixerDirectMonitoringTest()
    {
        UpdateHandler::instance(true);
        // The speaker types taken from the arrangement serve twice: they label the ports, and they
        // find the matching bus pins below. Index 0 is the left side and index 1 the right.
        const ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        left_ = stereo.getSpeakerType(0);
        right_ = stereo.getSpeakerType(1);
        inL_ = addPort("In L", left_, false, true);
        inR_ = addPort("In R", right_, false, true);
        outL_ = addPort("Out L", left_, true, true);
        // The right output is the one port whose driver cannot route it. With the sides kept
        // apart, only In L to Out L is then a possible hardware route. Tests that need the right
        // side connect another port in its place.
        outR_ = addPort("Out R", right_, true, false);
        mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
        input = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
        output = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
        // A fatal assertion cannot be used in a constructor, so a missing bus channel only ends
        // the setup early, with manager and root still null. That is why each test begins by
        // asserting input and output.
        if (!input || !output)
            return;
        // These connections are the two ends of the routes: a route is found from a port on a
        // driver bus pin back to a port on an input bus pin.
        input->getInputBus()->findPinBySpeaker(left_)->connect(inL_);
        input->getInputBus()->findPinBySpeaker(right_)->connect(inR_);
        output->getDriverBus()->findPinBySpeaker(left_)->connect(outL_);
        output->getDriverBus()->findPinBySpeaker(right_)->connect(outR_);
        // The manager takes ownership of the driver, while the driver only points at sent_. That
        // member is declared before manager and so is destroyed after it.
        manager = IPtr<VstDirectMonitoringManager>::adopt(
            new VstDirectMonitoringManager(std::make_unique<GainDriver>(&sent_)));
        root = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot(manager.get()));
    }
    // The order matters. The mixer goes first, because its channels have stages in the root and
    // its buses are connected to the ports. The root goes before the manager whose plain pointer
    // it was given. The ports are unregistered last, while ports_ still holds them.
    ~MixerDirectMonitoringTest() override
    {
        mixer->release();
        root = nullptr;
        manager = nullptr;
        for (auto& port : ports_)
            PPortRegistry::instance().unregisterPort(port.get());
    }

    // ports_ keeps the owning reference, so the plain pointer returned stays valid until the
    // fixture is destroyed, even when a later call makes the vector grow. Ports added in the
    // middle of a test are unregistered by the destructor too.
    PPort* addPort(const char* name, int32_t speaker, bool sink, bool direct)
    {
        ports_.push_back(IPtr<PPort>::adopt(new MonitorablePort(card_.get(), name, speaker, sink, direct)));
        PPortRegistry::instance().registerPort(ports_.back().get());
        return ports_.back().get();
    }

    // Asks the manager and not the driver's map. A pair without an open route reads as 0, which
    // the tests use to check that a route is closed.
    float gain(PPort* in, PPort* out) { return manager->getPairGain(in, out); }
    // The channel's stages in the graph: input, fader and the panner's.
    static int32_t stagesOf(const VSTChannel& channel)
    {
        // The input and fader stages are counted as a pair, judged by the input node alone. The
        // panner adds none, one or two: a stereo balance channel gives 2 + 1 = 3, a dual panner 2
        // + 2 = 4. Stages belonging to sends are not included.
        int32_t count = channel.getDirectMonitoringInputNode() ? 2 : 0;
        for (auto* node : {channel.getPanner()->getFirstNode(), channel.getPanner()->getSecondNode()})
            count += node ? 1 : 0;
        return count;
    }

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

// Follows one route through its whole life: found at the idle pass, opened and closed by the
// monitor switch, scaled by the fader, and taken down with its channel.
TEST_F(MixerDirectMonitoringTest, AMonitoredTrackRoutesItsInputToTheDeviceOutputsWithItsFaderGain)
{
    ASSERT_TRUE(input && output);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->getRecordInput(), input->getRecorder());
    ASSERT_EQ(audio->getOutputBus(), output->getMainBus());
    // Setting the root only marks the routing as out of date. The stages and connections are made
    // by the idle pass that follows, which also clears the mark.
    mixer->setDirectMonitoringRoot(root.get());
    ASSERT_TRUE(mixer->isRoutingUpdatePending());
    mixer->idle(0);
    EXPECT_FALSE(mixer->isRoutingUpdatePending());

    // The left route reaches a port the driver can route; the right output port cannot be.
    ASSERT_NE(audio->getDirectMonitoringInputNode(), nullptr);
    // The default stereo balance keeps the sides apart, so In R could only lead to Out R, which is
    // not routable. Of the two sides one connection is left, here and at the output channel's
    // fader.
    EXPECT_EQ(audio->getDirectMonitoringInputNode()->countConnections(), 1);
    EXPECT_EQ(output->getDirectMonitoringFaderNode()->countConnections(), 1);
    EXPECT_EQ(gain(inL_, outL_), 0.0f) << "not monitored yet";

    // Monitoring needs no rebuild: the connections are already in place with the gain held at 0,
    // and the switch opens them at once.
    audio->setMonitor(2);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 1.0f);
    EXPECT_EQ(gain(inR_, outL_), 0.0f);
    EXPECT_FALSE(audio->getTrack()->isMonitoringRequested()) << "the hardware monitors, not the track";

    // The fader's volume is the route's gain after the next rebuild.
    audio->getProcessUnit()->setVolume(0.5f);
    // The volume was set on the process unit directly, past the channel's own setVolume(), so the
    // fader stage did not hear of it. The rebuild reads the volume afresh and gives the stage 0.5.
    mixer->rebuildDirectMonitoring();
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);

    audio->setMonitor(0);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    // A channel that goes takes its stages out of the graph.
    const int32_t nodes = root->countNodes();
    // Both counts are taken before the removal, since stagesOf() needs the channel and its nodes
    // to be still there.
    const int32_t own = stagesOf(*audio);
    ASSERT_TRUE(mixer->removeChannel(audio));
    EXPECT_EQ(root->countNodes(), nodes - own);
}

// Edits made through the channel must reach two places together: the engine's splitter, which
// fades the track's own signal, and the stage in the monitoring graph. After the one rebuild at
// the start, the route is expected to follow each edit directly.
TEST_F(MixerDirectMonitoringTest, FaderAndMuteEditsMoveTheRouteWithoutARebuild)
{
    ASSERT_TRUE(input && output);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    audio->setMonitor(2);
    ASSERT_FLOAT_EQ(gain(inL_, outL_), 1.0f);
    // The splitter's target volume and its mute flag are separate, so a mute does not lose the
    // volume to return to.
    VstOpChannelVolumeSplitter* fader = audio->getProcessUnit()->getPreSplitter();

    audio->setVolume(0.5f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);
    EXPECT_FLOAT_EQ(fader->targetVolume, 0.5f);
    EXPECT_FLOAT_EQ(audio->getVolume(), 0.5f);

    audio->setMute(true);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    EXPECT_TRUE(fader->muteRamp);
    // A muted channel keeps its route silent while the volume moves.
    audio->setVolume(0.25f);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    // The muted stage itself holds 0, so the new volume of 0.25 is remembered by the channel but
    // not passed on. The rebuild below must take the mute into account as well, or it would open
    // the route at 0.25.
    EXPECT_EQ(audio->getDirectMonitoringFaderNode()->getGain(), 0.0f);
    mixer->rebuildDirectMonitoring();
    EXPECT_EQ(gain(inL_, outL_), 0.0f) << "a rebuild keeps the mute";
    audio->setMute(false);
    // The route comes back at 0.25, the volume set during the mute, and not at the 0.5 it had
    // before.
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.25f);
    EXPECT_FALSE(fader->muteRamp);

    // Another channel's solo mutes it the same way, and the channel's own mute outlasts it.
    VSTChannel* other = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(other, nullptr);
    // The solo manager is a single shared instance, so a solo left on would reach beyond this
    // test. Each solo switched on here is switched off again.
    PSoloManager& solo = PSoloManager::instance();
    ASSERT_TRUE(solo.solo(other, true, PSoloManager::kModeNormal));
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    EXPECT_TRUE(fader->muteRamp);
    // A mute caused by another channel's solo shows in the same mute value as the channel's own.
    EXPECT_EQ(audio->getMuteValue()->getInt(), 1);
    ASSERT_TRUE(solo.solo(other, false, PSoloManager::kModeNormal));
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.25f);
    // The channel's own mute is set before the solo comes and goes. Ending the solo must not lift
    // it: the route stays at 0 until setMute(false), then returns to 0.25.
    audio->setMute(true);
    ASSERT_TRUE(solo.solo(other, true, PSoloManager::kModeNormal));
    ASSERT_TRUE(solo.solo(other, false, PSoloManager::kModeNormal));
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    audio->setMute(false);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.25f);
}

// Gain and phase share one signed factor: a gain of 0.5 with the phase turned becomes -0.5. The
// engine's input splitter takes it at any time, while an audio channel's stage in the graph takes
// it only as long as the track is monitored and is 0 otherwise.
TEST_F(MixerDirectMonitoringTest, TheInputGainAndPhaseReachTheInputStageWhileTheTrackMonitors)
{
    ASSERT_TRUE(input && output);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    VstOpChannelVuVolumeSplitter* inputStage = audio->getProcessUnit()->getInputSplitter();
    audio->setInputGain(0.5f);
    EXPECT_FLOAT_EQ(inputStage->targetVolume, 0.5f);
    EXPECT_EQ(gain(inL_, outL_), 0.0f) << "not monitored: the input stage stays at 0";
    audio->setInputPhase(true);
    EXPECT_FLOAT_EQ(inputStage->targetVolume, -0.5f);
    audio->setMonitor(2);
    // Opening the route picks up the gain and phase set while it was closed. The fader is at 1, so
    // the pair gain is the input factor alone.
    EXPECT_FLOAT_EQ(gain(inL_, outL_), -0.5f);
    audio->setInputPhase(false);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);
    audio->setInputGain(2.0f);
    // An input gain above 1 reaches the hardware route unclipped, and the rebuild below gives the
    // same value again.
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 2.0f);
    mixer->rebuildDirectMonitoring();
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 2.0f);
    audio->setMonitor(0);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    // A gain edit with monitoring off must not open the route by writing its value into the stage.
    audio->setInputGain(1.0f);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);

    // A bus channel's input stage always follows its input gain.
    ASSERT_NE(input->getProcessUnit(), nullptr);
    input->setInputGain(0.5f);
    EXPECT_FLOAT_EQ(input->getDirectMonitoringInputNode()->getGain(), 0.5f);
    EXPECT_FLOAT_EQ(input->getProcessUnit()->getInputSplitter()->targetVolume, 0.5f);
}

// The pair gain is the product along the path, so a fader further down moves the route without the
// audio channel being touched: 0.5 on the channel times 0.5 on the group gives 0.25.
TEST_F(MixerDirectMonitoringTest, AGroupsFaderEditMovesTheRoutesThatPassIt)
{
    ASSERT_TRUE(input && output);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_TRUE(group && audio);
    audio->getOutputBusValue()->setInt(static_cast<int32_t>(group->getOwnBus()->getBusUid()));
    // The bus choice takes effect through deferred updates. Delivering them now puts the group
    // into the path before the graph is built.
    UpdateHandler::instance()->triggerDeferedUpdates();
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    audio->setMonitor(2);
    audio->setVolume(0.5f);
    group->setVolume(0.5f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.25f);
    // A mute at the last stage brings the product to 0. Once it is lifted and the group is back at
    // 1, the channel's own 0.5 is what remains.
    output->setMute(true);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    output->setMute(false);
    group->setVolume(1.0f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);
}

TEST_F(MixerDirectMonitoringTest, TheBalanceStageSendsEachSideThroughItsOwnGain)
{
    ASSERT_TRUE(input && output);
    // The fixture's right output port is not routable, so a routable one takes its place. The pin
    // is cleared before it is connected again so that it leads to the new port only, and outR_ is
    // moved along because the checks read through it.
    outR_ = addPort("Out R direct", right_, true, true);
    output->getDriverBus()->findPinBySpeaker(right_)->disconnectAll();
    output->getDriverBus()->findPinBySpeaker(right_)->connect(outR_);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    VstCtrlPanner* panner = audio->getPanner();
    ASSERT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoBalance);
    ASSERT_NE(panner->getFirstNode(), nullptr);
    EXPECT_TRUE(panner->getFirstNode()->isTypeOf("VstDirectMonitoringStereoBalanceNode"));
    // One stage serves both sides but holds their connections in separate lists, which lets it
    // give the left and the right route different gains.
    EXPECT_EQ(panner->getFirstNode()->countLeftConnections(), 1);
    EXPECT_EQ(panner->getFirstNode()->countRightConnections(), 1);
    audio->setMonitor(2);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 1.0f);
    EXPECT_FLOAT_EQ(gain(inR_, outR_), 1.0f);
    EXPECT_EQ(gain(inL_, outR_), 0.0f) << "balance keeps the sides apart";

    // Panned a quarter to the left: the right side falls to half, with the fader on top.
    panner->setPanX(0.25f);
    // At position 0.25 the left side keeps 1 and the right falls to 0.25 / 0.5 = 0.5. With the
    // fader at 0.5 that gives 0.5 on the left and 0.5 * 0.5 = 0.25 on the right.
    audio->setVolume(0.5f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);
    EXPECT_FLOAT_EQ(gain(inR_, outR_), 0.25f);
    // Bypassed the hardware monitors centred, and pan moves are kept for later.
    panner->setBypass(true);
    // With the bypass the balance factor is 1 on both sides, so just the fader's 0.5 is left.
    EXPECT_FLOAT_EQ(gain(inR_, outR_), 0.5f);
    panner->setPanX(1.0f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);
    panner->setBypass(false);
    // The position of 1.0 given during the bypass applies now: the left side is at 0, the right at
    // its full 1 times the fader's 0.5.
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    EXPECT_FLOAT_EQ(gain(inR_, outR_), 0.5f);
    // A rebuild keeps the position.
    mixer->rebuildDirectMonitoring();
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
    EXPECT_FLOAT_EQ(gain(inR_, outR_), 0.5f);
}

TEST_F(MixerDirectMonitoringTest, TheDualPannerPansEachInputSideAcrossBothOutputs)
{
    ASSERT_TRUE(input && output);
    outR_ = addPort("Out R direct", right_, true, true);
    output->getDriverBus()->findPinBySpeaker(right_)->disconnectAll();
    output->getDriverBus()->findPinBySpeaker(right_)->connect(outR_);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    // The pan type is chosen before the root is set, so the first rebuild already makes two
    // stages, one for each input side.
    audio->getPanner()->setStereoPanType(VstCtrlPanner::kStereoDual);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    VstCtrlPanner* panner = audio->getPanner();
    ASSERT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoDual);
    ASSERT_TRUE(panner->getFirstNode() && panner->getSecondNode());
    // Gaining its stereo output, the channel started with its sides hard left and hard right.
    EXPECT_EQ(panner->getPanX(), 0.0f);
    EXPECT_EQ(panner->getPanX2(), 1.0f);
    panner->setPanX(0.5f);
    panner->setPanX2(0.5f);
    audio->setMonitor(2);
    // Both positions centred under the -3 dB law: every pair at the centre gain.
    const float centre = VstCtrlPanner::getPositionGains(VstCtrlPanner::kStereoDual, 1, 0.5f).left;
    // The centre gain is the square root of one half. Two centred sides therefore open four pairs,
    // each at about 0.707, where the balance would open only two.
    EXPECT_FLOAT_EQ(centre, 0.70710677f);
    for (PPort* in : {inL_, inR_})
        for (PPort* out : {outL_, outR_})
            EXPECT_FLOAT_EQ(gain(in, out), centre);
    // Moving the second position moves only the right input's routes.
    panner->setPanX2(1.0f);
    // The left input belongs to the first position and stays at the centre gain on both outputs.
    // The right input, now hard right, leaves Out L and reaches Out R at 1.
    EXPECT_FLOAT_EQ(gain(inL_, outL_), centre);
    EXPECT_FLOAT_EQ(gain(inL_, outR_), centre);
    EXPECT_EQ(gain(inR_, outL_), 0.0f);
    EXPECT_FLOAT_EQ(gain(inR_, outR_), 1.0f);
    // Bypassed: left hard left, right hard right.
    panner->setBypass(true);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 1.0f);
    EXPECT_EQ(gain(inL_, outR_), 0.0f);
    EXPECT_EQ(gain(inR_, outL_), 0.0f);
    EXPECT_FLOAT_EQ(gain(inR_, outR_), 1.0f);
    panner->setBypass(false);
    // The bypass did not overwrite the positions: the left input is centred again and so back on
    // Out R.
    EXPECT_FLOAT_EQ(gain(inL_, outR_), centre);
}

// A mono input has one port, yet the panner gives it a route to each side of the stereo output, so
// one input port ends up with two pair gains.
TEST_F(MixerDirectMonitoringTest, AMonoTrackIsPannedOntoBothDeviceOutputs)
{
    ASSERT_TRUE(input && output);
    outR_ = addPort("Out R direct", right_, true, true);
    output->getDriverBus()->findPinBySpeaker(right_)->disconnectAll();
    output->getDriverBus()->findPinBySpeaker(right_)->connect(outR_);
    const ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    PPort* inM = addPort("In M", mono.getSpeakerType(0), false, true);
    mixer->addInputBusOfType("Mono In", ASpeakerArrangement::kMono, false);
    // "Stereo In" from the fixture is input channel 0, which makes the bus just added number 1.
    auto* monoInput = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 1));
    ASSERT_NE(monoInput, nullptr);
    monoInput->getInputBus()->findPinBySpeaker(mono.getSpeakerType(0))->connect(inM);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    ASpeakerArrangement in(mono);
    ASpeakerArrangement out(mono);
    // The track is made mono on both sides before the mono bus is chosen as its input. With a
    // stereo output behind it, the panner then goes into its mono-to-stereo mode.
    audio->getTrack()->setArrangements(&in, &out);
    audio->getInputBusValue()->setInt(static_cast<int32_t>(monoInput->getRecorder()->getBusUid()));
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(audio->getRecordInput(), monoInput->getRecorder());
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    VstCtrlPanner* panner = audio->getPanner();
    ASSERT_EQ(panner->getPanMode(), VstCtrlPanner::kMonoToStereo);
    ASSERT_NE(panner->getFirstNode(), nullptr);
    EXPECT_FALSE(panner->getFirstNode()->isTypeOf("VstDirectMonitoringStereoBalanceNode"));
    audio->setMonitor(2);
    // The position has not been moved yet, so this is the centre under the starting law: the
    // square root of one half on each side.
    EXPECT_FLOAT_EQ(gain(inM, outL_), 0.70710677f);
    EXPECT_FLOAT_EQ(gain(inM, outR_), 0.70710677f);
    panner->setPanX(0.0f);
    EXPECT_FLOAT_EQ(gain(inM, outL_), 1.0f);
    EXPECT_EQ(gain(inM, outR_), 0.0f);
    // The mixer's pan law reaches the panner: -6 dB, a quarter from the left.
    mixer->setPanLaw(0);
    // Under this law the gains are linear in the position: 1 - 0.25 = 0.75 on the left and 0.25 on
    // the right. Both would be 0.5 at the centre, which is the -6 dB.
    panner->setPanX(0.25f);
    EXPECT_FLOAT_EQ(gain(inM, outL_), 0.75f);
    EXPECT_FLOAT_EQ(gain(inM, outR_), 0.25f);
}

// A second output bus whose left pin reaches a port the driver can route.
VSTOutputChannel* addCueOutput(VSTMixerDevice& mixer, PPort* left, int32_t leftSpeaker)
{
    // "Stereo Out" is output channel 0, so the new bus is looked up as number 1. Only its left pin
    // gets a port, which leaves the cue bus a single possible route. The result is null when the
    // channel was not made, and callers assert on it.
    mixer.addOutputBusOfType("Cue Out", ASpeakerArrangement::kStereo, false);
    auto* cue = static_cast<VSTOutputChannel*>(mixer.getChannelOfKind(kChannelOutput, 1));
    if (cue)
        cue->getDriverBus()->findPinBySpeaker(leftSpeaker)->connect(left);
    return cue;
}

// Adds a send that is routed, on and at the given level to one of a channel's slot folders. The
// pointer returned is borrowed: the folder holds the only reference, so it is good as long as the
// slot stays there. It is null when the folder refuses the slot.
ASendSlot* addSend(ASlotFolder* folder, VstOpBus* destination, float level)
{
    auto* send = new ASendSlot();
    if (!folder->addSlot(send)) {
        send->release();
        return nullptr;
    }
    // The reference from new is given up once the folder has its own; keeping it would leak the
    // slot.
    send->release();
    send->setDestination(destination);
    send->setOn(true);
    send->setLevel(level);
    return send;
}

// A send gives the same input a second route, to another bus, next to the channel's main one. Its
// gain is the send level times the stages before it, so the main route must be unmoved by edits to
// the send.
TEST_F(MixerDirectMonitoringTest, AStudioSendRoutesTheInputToItsBusWithItsLevel)
{
    ASSERT_TRUE(input && output);
    PPort* cueL = addPort("Cue L", left_, true, true);
    VSTOutputChannel* cue = addCueOutput(*mixer, cueL, left_);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_TRUE(cue && audio);
    ASendSlot* send = addSend(audio->getFoldbacks(), cue->getMainBus(), 0.5f);
    ASSERT_NE(send, nullptr);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    ASSERT_NE(send->getMonitoringNode(), nullptr);
    audio->setMonitor(2);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 0.5f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 1.0f);

    // After the fader: the fader scales the send too.
    audio->setVolume(0.5f);
    // Level 0.5 times fader 0.5 gives 0.25. Raising the level to 1 then leaves the fader's 0.5.
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 0.25f);
    send->setLevel(1.0f);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 0.5f);
    // Switching the send off closes its route at once and keeps the level, so switching it on
    // again gives 0.5 without a rebuild.
    send->setOn(false);
    EXPECT_EQ(gain(inL_, cueL), 0.0f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);
    send->setOn(true);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 0.5f);

    // Before the fader: the send passes beside it.
    send->setPreFader(true);
    // Moving the send before the fader changes which stages the route passes, not just a gain, so
    // the graph has to be built again. The fader is still at 0.5, yet the gain becomes the send's
    // level of 1.
    mixer->rebuildDirectMonitoring();
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 1.0f);
    audio->setVolume(0.25f);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 1.0f);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.25f);

    // A channel that goes takes its send's stage out of the graph.
    const int32_t nodes = root->countNodes();
    ASSERT_TRUE(mixer->removeChannel(audio));
    // The four stages are the channel's input, fader and stereo balance stage, plus the one of its
    // send.
    EXPECT_EQ(root->countNodes(), nodes - 4);
}

// Sends in the outputs folder are taken from the end of the channel. The pan position reaches them
// as well as the volume.
TEST_F(MixerDirectMonitoringTest, ADirectOutputRoutesTheInputAfterTheFaderAndThePanner)
{
    ASSERT_TRUE(input && output);
    PPort* cueL = addPort("Cue L", left_, true, true);
    VSTOutputChannel* cue = addCueOutput(*mixer, cueL, left_);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_TRUE(cue && audio);
    ASendSlot* direct = addSend(audio->getOutputs(), cue->getMainBus(), 0.5f);
    ASSERT_NE(direct, nullptr);
    // A send without a destination has no stage.
    auto* idle = new ASendSlot();
    // The folder keeps this slot alive after the release below, so it can still be asked for its
    // node once the graph is built.
    ASSERT_TRUE(audio->getOutputs()->addSlot(idle));
    idle->release();
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    EXPECT_EQ(idle->getMonitoringNode(), nullptr);
    audio->setMonitor(2);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 0.5f);
    audio->setVolume(0.5f);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 0.25f);
    // Hard right brings the balance's left side to 0. Both routes start at In L and end at a left
    // port, so both close, which shows that the direct output comes after the panner.
    audio->getPanner()->setPanX(1.0f);
    EXPECT_EQ(gain(inL_, cueL), 0.0f);
    EXPECT_EQ(gain(inL_, outL_), 0.0f);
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
    // Set on the process unit before the graph exists: the first rebuild reads the 0.25 into the
    // group's fader stage.
    group->getProcessUnit()->setVolume(0.25f);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->rebuildDirectMonitoring();
    audio->setMonitor(2);
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.25f);
    // The group's stage carries a connection for the left side only, as Out R cannot be routed
    // here either.
    EXPECT_EQ(group->getDirectMonitoringFaderNode()->countConnections(), 1);
}

// A route needs both ends. In R is still connected but leads only to the unroutable Out R, and Out
// L is routable but has no input port left behind it. The stages exist all the same, with no
// connections.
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
    int32_t stages = 0;
    for (int32_t i = 0; VSTChannel* channel = mixer->getChannelAt(i); ++i)
        stages += stagesOf(*channel);
    // No channel here has sends, so the sum over the channels must account for each node in the
    // root.
    EXPECT_EQ(root->countNodes(), stages);
    EXPECT_EQ(stagesOf(*audio), 3) << "input, fader and the stereo balance stage";
    // No driver front end: direct monitoring is not offered.
    auto message = IPtr<FMessage>::adopt(new FMessage("Update Monitoring Activation"));
    // The message makes the mixer ask again whether direct monitoring is on offer. As it is not,
    // the mixer drops its root, and the channels' stages leave the graph at once instead of
    // waiting for an idle pass.
    EXPECT_EQ(mixer->notifyMixer(message.get()), 1);
    EXPECT_EQ(mixer->getDirectMonitoringRoot(), nullptr);
    EXPECT_EQ(root->countNodes(), 0);
    EXPECT_EQ(audio->getDirectMonitoringInputNode(), nullptr);
    // This idle pass clears the mark left by the first message, so the pending update seen below
    // can only come from the second one.
    mixer->idle(0);
    EXPECT_EQ(mixer->notifyMixer(message.get()), 1);
    EXPECT_TRUE(mixer->isRoutingUpdatePending()) << "the routing is brought up to date at the next idle";
    // Monitoring goes through the track again.
    audio->setMonitor(2);
    EXPECT_TRUE(audio->getTrack()->isMonitoringRequested());
}

// Structural edits to a send mark the routing as out of date by themselves. No explicit rebuild is
// called here: the idle pass has to find the mark and do the work.
TEST_F(MixerDirectMonitoringTest, AStudioSendsPrePostSwitchAndANewSendReachTheRoutesAtTheNextIdlePass)
{
    ASSERT_TRUE(input && output);
    PPort* cueL = addPort("Cue L", left_, true, true);
    VSTOutputChannel* cue = addCueOutput(*mixer, cueL, left_);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_TRUE(cue && audio);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->idle(0);
    // Monitoring is already on when the send arrives, so its route must come up open, without the
    // monitor switch being used again.
    audio->setMonitor(2);
    audio->setVolume(0.5f);
    ASSERT_EQ(gain(inL_, cueL), 0.0f);

    // A studio send added and routed while the graph runs has its route after the next pass.
    ASendSlot* send = addSend(audio->getFoldbacks(), cue->getMainBus(), 1.0f);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(mixer->isRoutingUpdatePending());
    mixer->idle(0);
    ASSERT_NE(send->getMonitoringNode(), nullptr);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 0.5f) << "after the fader";

    // Switched before the fader, the route passes beside it after the next pass.
    send->setPreFader(true);
    EXPECT_TRUE(mixer->isRoutingUpdatePending());
    mixer->idle(0);
    EXPECT_FLOAT_EQ(gain(inL_, cueL), 1.0f) << "before the fader";
    EXPECT_FLOAT_EQ(gain(inL_, outL_), 0.5f);
}

// Changing the pan type works in two steps: mode and positions change within the call, while the
// stages in the graph are replaced at a later idle pass.
TEST_F(MixerDirectMonitoringTest, AChangedStereoPanTypeBringsItsStagesAtTheNextIdlePass)
{
    ASSERT_TRUE(input && output);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    mixer->setDirectMonitoringRoot(root.get());
    mixer->idle(0);
    VstCtrlPanner* panner = audio->getPanner();
    ASSERT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoBalance);
    ASSERT_NE(panner->getFirstNode(), nullptr);
    ASSERT_EQ(panner->getSecondNode(), nullptr);

    panner->setStereoPanType(VstCtrlPanner::kStereoDual);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoDual);
    EXPECT_EQ(panner->getPanX(), 0.0f) << "out of balance the sides spread apart";
    EXPECT_EQ(panner->getPanX2(), 1.0f);
    // The mixer learns of the change through the deferred updates. Without delivering them the
    // routing would not be marked, and the idle pass would leave the old stage in place.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_TRUE(mixer->isRoutingUpdatePending());
    mixer->idle(0);
    ASSERT_NE(panner->getSecondNode(), nullptr) << "the dual panner's two stages";
    EXPECT_TRUE(panner->getFirstNode()->isTypeOf("VstDirectMonitoringMonoBalanceNode"));
    EXPECT_FALSE(panner->getFirstNode()->isTypeOf("VstDirectMonitoringStereoBalanceNode"));

    panner->setStereoPanType(VstCtrlPanner::kStereoBalance);
    EXPECT_EQ(panner->getPanX(), 0.5f) << "into balance the position centres";
    UpdateHandler::instance()->triggerDeferedUpdates();
    // The rebuild must also take the second stage away, since a balance needs only one for both
    // sides.
    mixer->idle(0);
    EXPECT_EQ(panner->getSecondNode(), nullptr);
    EXPECT_TRUE(panner->getFirstNode()->isTypeOf("VstDirectMonitoringStereoBalanceNode"));
}

} // namespace
} // namespace vorn
