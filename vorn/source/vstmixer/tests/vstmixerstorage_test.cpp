// Tests of the mixer's part of a project: its bus channels with the child busses of their
// speakers, the default output and the mute-pre-send setting stored as a tree and restored from it.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "devices/pport.h"
#include "devices/pstudio.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "gui/values/uvalue.h"
#include "vstmixer/vstbuscollection.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

class VSTMixerStorageTest : public ::testing::Test
{
protected:
    VSTMixerStorageTest()
    {
        for (const char* name : {"In 1", "Out 1", "Out 2"})
            interface->addOutput(new PPort(interface, name), true);
    }
    ~VSTMixerStorageTest() override
    {
        tree->release();
        mixer->release();
        interface->release();
    }

    VSTOutputChannel* output(int32_t index) const
    {
        return static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    VSTInputChannel* input(int32_t index) const
    {
        return static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, index));
    }
    PPort* port(int32_t index) const { return interface->getOutput(index); }

    // Stores a mixer with a mono input on port 0, outputs "Main" and "Cue" (the default, its
    // left pin on port 2) and the given mute-pre-send setting, then starts a fresh mixer.
    void storeAndRenew(bool mutePreSend)
    {
        VstOpVelkorInputBus* mic = mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
        mic->getPin(0)->connect(port(0));
        mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        VstOpVelkorOutputBus* cue = mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
        cue->getPin(0)->connect(port(2));
        mixer->setDefaultOutput(cue);
        mixer->createChannel(nullptr, kChannelAudio);
        mixer->setMutePreSendInMute(mutePreSend);
        ASSERT_TRUE(mixer->store(*tree));
        mixer->release();
        mixer = new VSTMixerDevice();
    }

    PDevice* interface = new PDevice("Interface");
    VSTMixerDevice* mixer = new VSTMixerDevice();
    FAttributes* tree = new FAttributes();
};

TEST_F(VSTMixerStorageTest, TheTreeHoldsTheBusChannelsAndTheDefault)
{
    storeAndRenew(false);
    EXPECT_EQ(tree->getListCount("Input Channels"), 1);
    EXPECT_EQ(tree->getListCount("Output Channels"), 2);
    EXPECT_EQ(tree->getIntValue("Default Output"), 1);
    EXPECT_EQ(tree->getIntValue("Default Input"), 0);
    EXPECT_FALSE(tree->hasAttribute("MutePreSendInMute"));
}

TEST_F(VSTMixerStorageTest, TheDefaultInputTravelsByItsIndex)
{
    mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
    mixer->addInputBusOfType("Line", ASpeakerArrangement::kStereo, false);
    mixer->setDefaultInput(input(1)->getRecorder());
    ASSERT_TRUE(mixer->store(*tree));
    EXPECT_EQ(tree->getIntValue("Default Input"), 1);
    mixer->setDefaultInput(input(0)->getRecorder());
    ASSERT_TRUE(mixer->restore(*tree));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 2);
    EXPECT_EQ(mixer->getDefaultInputChannel(), input(1));
    EXPECT_EQ(mixer->getBusCollection()->findBus(input(1)->getRecorder()->getBusUid()), input(1)->getRecorder());
}

TEST_F(VSTMixerStorageTest, RestoringRemakesTheBusChannelsWithTheirPortsAndTheDefault)
{
    storeAndRenew(true);
    EXPECT_EQ(tree->getIntValue("MutePreSendInMute"), 1);
    mixer->createChannel(nullptr, kChannelGroup);
    mixer->addOutputBusOfType("Old", ASpeakerArrangement::k51, false);
    ASSERT_TRUE(mixer->restore(*tree));
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelGroup), 0);
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
    EXPECT_STREQ(input(0)->getDeviceNodeName(), "Mic");
    EXPECT_TRUE(input(0)->getInputBus()->getName() == ConstString("Mic"));
    EXPECT_EQ(input(0)->getArrangement()->getArrangementType(), ASpeakerArrangement::kMono);
    EXPECT_TRUE(input(0)->getInputBus()->getPin(0)->isConnectedTo(port(0)));
    EXPECT_STREQ(output(0)->getDeviceNodeName(), "Main");
    EXPECT_STREQ(output(1)->getDeviceNodeName(), "Cue");
    EXPECT_TRUE(output(1)->getMainBus()->getName() == ConstString("Cue"));
    EXPECT_TRUE(output(1)->getDriverBus()->getPin(0)->isConnectedTo(port(2)));
    EXPECT_EQ(output(1)->getDriverBus()->getPin(1)->countConnections(), 0);
    EXPECT_EQ(mixer->getDefaultOutputChannel(), output(1));
    EXPECT_FALSE(mixer->isProjectLoading());
    EXPECT_TRUE(mixer->isMutePreSendInMute());
    // The restored busses are known to the bus collection.
    EXPECT_EQ(mixer->countInputPins(), 1);
    EXPECT_EQ(mixer->countOutputPins(), 4);
}

TEST_F(VSTMixerStorageTest, AnAbsentMutePreSendKeepsTheSetting)
{
    storeAndRenew(false);
    mixer->setMutePreSendInMute(true);
    ASSERT_TRUE(mixer->restore(*tree));
    EXPECT_TRUE(mixer->isMutePreSendInMute());
    tree->setInt("MutePreSendInMute", 0);
    ASSERT_TRUE(mixer->restore(*tree));
    EXPECT_FALSE(mixer->isMutePreSendInMute());
}

TEST_F(VSTMixerStorageTest, ADefaultOutputPastTheListChoosesNone)
{
    storeAndRenew(true);
    tree->setInt("Default Output", 7);
    ASSERT_TRUE(mixer->restore(*tree));
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
    EXPECT_EQ(mixer->getDefaultOutputBus(), nullptr);
}

TEST_F(VSTMixerStorageTest, TheMutePreSendSettingReachesEveryChannel)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    EXPECT_TRUE(audio->isMutePreSend());
    mixer->setMutePreSendInMute(false);
    EXPECT_FALSE(audio->isMutePreSend());
    EXPECT_FALSE(mixer->createChannel(nullptr, kChannelFx)->isMutePreSend());
}

// The names of the channel's child busses, in their order.
std::vector<std::string> childNames(const VSTChannel* channel)
{
    std::vector<std::string> names;
    const VstOpBus* routing = channel->getRoutingBus();
    for (int32_t i = 0; routing && i < routing->countChildBusses(); ++i)
        names.emplace_back(routing->getChildBus(i)->getName().text8());
    return names;
}

// The child busses of single speakers, which a mono channel routes to or records from, are not
// stored: a project's bus channels get them back as new ones of their arrangements have them.
TEST_F(VSTMixerStorageTest, RestoredBusChannelsHaveTheChildBussesOfTheirSpeakers)
{
    mixer->addInputBusOfType("Line", ASpeakerArrangement::kStereo, false);
    mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Booth", ASpeakerArrangement::kMono, false);
    const std::vector<VSTChannel*> channels = {input(0), input(1), output(0), output(1)};
    std::vector<std::vector<std::string>> made;
    for (const VSTChannel* channel : channels)
        made.push_back(childNames(channel));
    ASSERT_EQ(made[0].size(), 2u);
    ASSERT_EQ(made[1].size(), 0u);
    ASSERT_EQ(made[2].size(), 2u);
    ASSERT_EQ(made[3].size(), 1u);
    ASSERT_TRUE(mixer->store(*tree));
    mixer->release();
    mixer = new VSTMixerDevice();
    ASSERT_TRUE(mixer->restore(*tree));
    const std::vector<VSTChannel*> restored = {input(0), input(1), output(0), output(1)};
    for (size_t i = 0; i < restored.size(); ++i) {
        ASSERT_NE(restored[i], nullptr);
        SCOPED_TRACE(restored[i]->getDeviceNodeName());
        EXPECT_EQ(childNames(restored[i]), made[i]);
        const VstOpBus* routing = restored[i]->getRoutingBus();
        for (int32_t c = 0; c < routing->countChildBusses(); ++c) {
            const VstOpBus* child = routing->getChildBus(c);
            EXPECT_EQ(mixer->getBusCollection()->findBus(child->getBusUid()), child);
        }
    }
}

// A bus that had a child over more than one speaker besides those of its single speakers comes
// back with them in the order it had: the single speakers' first, as a new bus has them, so that
// the first child, which a mono channel takes by default, is still a single speaker's.
TEST_F(VSTMixerStorageTest, RestoredBusChannelsKeepTheirSpeakersChildrenBeforeTheOthers)
{
    mixer->addInputBusOfType("Room", ASpeakerArrangement::kQuadro, false);
    mixer->addOutputBusOfType("Surround", ASpeakerArrangement::k51, false);
    const std::vector<VSTChannel*> channels = {input(0), output(0)};
    std::vector<std::vector<std::string>> made;
    for (VSTChannel* channel : channels) {
        ASSERT_NE(mixer->addChildBus(channel, "Front", ASpeakerArrangement(ASpeakerArrangement::kStereo)), nullptr);
        made.push_back(childNames(channel));
        ASSERT_GT(made.back().size(), 2u);
        ASSERT_EQ(made.back().back(), "Front");
    }
    ASSERT_TRUE(mixer->store(*tree));
    mixer->release();
    mixer = new VSTMixerDevice();
    ASSERT_TRUE(mixer->restore(*tree));
    const std::vector<VSTChannel*> restored = {input(0), output(0)};
    for (size_t i = 0; i < restored.size(); ++i) {
        ASSERT_NE(restored[i], nullptr);
        SCOPED_TRACE(restored[i]->getDeviceNodeName());
        EXPECT_EQ(childNames(restored[i]), made[i]);
        const ASpeakerArrangement* first = restored[i]->getRoutingBus()->getChildBus(0)->getOutputArrangement(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->countSpeakers(), 1);
    }
}

// A new project (one with no mixer of its own) starts from the mixer's defaults, not from the
// busses and faders of the project active before it; the project switched back to has its own
// again.
TEST_F(VSTMixerStorageTest, ANewProjectStartsFromTheMixersDefaultsAndTheOldOneGetsItsOwnBack)
{
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    mixer->addRef();
    ASSERT_TRUE(studio->addDevice(mixer, PDeviceNode::kStoredWithProject));
    auto projects = IPtr<MProject>::adopt(new MProject());
    MProject::setInstance(projects.get());
    auto a = IPtr<MRoot>::adopt(test::newProjectRoot());
    auto b = IPtr<MRoot>::adopt(test::newProjectRoot());
    ASSERT_TRUE(projects->addRoot(a.get()));
    ASSERT_TRUE(projects->addRoot(b.get()));
    ASSERT_TRUE(projects->setActiveRoot(a.get()));
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    const int32_t outputsOfA = mixer->countChannelsOfKind(kChannelOutput);
    const auto main = [this]() -> VSTOutputChannel* {
        for (int32_t i = 0; VSTOutputChannel* channel = output(i); ++i)
            if (std::string(channel->getDeviceNodeName()) == "Main")
                return channel;
        return nullptr;
    };
    main()->setVolume(0.25f);
    main()->setMute(true);
    // A mixer of its defaults, to compare with.
    auto fresh = IPtr<VSTMixerDevice>::adopt(new VSTMixerDevice());
    fresh->resetNode();

    ASSERT_TRUE(projects->setActiveRoot(b.get()));
    EXPECT_EQ(main(), nullptr);
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), fresh->countChannelsOfKind(kChannelOutput));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), fresh->countChannelsOfKind(kChannelInput));
    for (int32_t i = 0; VSTOutputChannel* channel = output(i); ++i) {
        SCOPED_TRACE(channel->getDeviceNodeName());
        EXPECT_FLOAT_EQ(channel->getVolume(), 1.0f);
        EXPECT_EQ(channel->getMuteValue()->getInt(), 0);
    }

    ASSERT_TRUE(projects->setActiveRoot(a.get()));
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), outputsOfA);
    ASSERT_NE(main(), nullptr);
    EXPECT_FLOAT_EQ(main()->getVolume(), 0.25f);
    EXPECT_EQ(main()->getMuteValue()->getInt(), 1);

    projects->setActiveRoot(nullptr);
    for (MRoot* root : {a.get(), b.get()})
        projects->removeRoot(root);
    MProject::setInstance(nullptr);
    studio->releaseDevices();
}

} // namespace
} // namespace vorn

