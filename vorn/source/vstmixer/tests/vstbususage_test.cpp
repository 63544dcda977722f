// Tests of how a bus is used and of the question asked before it is deleted: recorders that feed
// channels, busses something is routed to, channels whose settings changed, owned and driver
// busses, and the user's answer.
#include "vstmixer/vstbuscollection.h"

#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// Each test gets a new mixer with one stereo input and one stereo output bus, which is enough for
// the mixer to have a default input and a default output that new channels are routed to. The two
// accessors return borrowed pointers to the first input and output channel.
class VSTBusUsageTest : public DialogTest
{
protected:
    VSTBusUsageTest()
    {
        mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false);
    }
    ~VSTBusUsageTest() override { mixer->release(); }

    VSTInputChannel* input() const { return static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0)); }
    VSTOutputChannel* output() const
    {
        return static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    }

    // Made by the member initialiser, so it is there before the constructor body adds the busses.
    // The destructor gives back this one reference.
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTBusUsageTest, ABusWithoutAUnitOrNothingAtAllIsUnused)
{
    EXPECT_EQ(getBusUsage(nullptr), 0);
    // The bus belongs to no unit and to no mixer, so nothing can feed it or be lost with it. No
    // display step is queued, so the confirmation has to answer yes without opening a dialog.
    auto loose = IPtr<VstOpBus>::adopt(new VstOpBus("loose"));
    EXPECT_EQ(getBusUsage(loose), 0);
    EXPECT_TRUE(getBusRemovalQuestion(loose, false).isEmpty());
    EXPECT_TRUE(confirmBusRemoval(loose, false));
}

TEST_F(VSTBusUsageTest, AGroupBusIsFedOnceAChannelPlaysIntoItAndChangedOnceItsSettingsAre)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VstOpBus* bus = group->getOwnBus();
    ASSERT_NE(bus, nullptr);
    // The owner unit is the link from a bus to the channel whose settings are weighed when the
    // usage is asked for.
    ASSERT_EQ(bus->getOwnerUnit(), group->getProcessUnit());
    EXPECT_TRUE(group->isInDefaultState());
    EXPECT_EQ(getBusUsage(bus), 0);

    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    audio->setOutputBus(bus);
    // Compared for equality, not by mask: routing a channel into the group must not also mark the
    // group's own settings as changed.
    EXPECT_EQ(getBusUsage(bus), kBusFed);
    audio->setOutputBus(nullptr);
    EXPECT_EQ(getBusUsage(bus), 0);

    group->getEqualiser()->setBand(1, 8, true, 6.0f, 1000.0f, 1.0f);
    EXPECT_FALSE(group->isInDefaultState());
    EXPECT_EQ(getBusUsage(bus), kBusChannelChanged);
    // Resetting the bands brings the usage back to 0, so the test is against the current settings
    // and not against a memory that something was once edited.
    group->getEqualiser()->resetBands();
    EXPECT_EQ(getBusUsage(bus), 0);
    group->getProcessUnit()->setVolume(0.5f);
    EXPECT_EQ(getBusUsage(bus), kBusChannelChanged);
}

TEST_F(VSTBusUsageTest, EverySettingOfAChannelCountsAgainstItsDefaultState)
{
    struct Case
    {
        const char* what;
        void (*change)(ASendSlot&);
    };
    // One send setting is changed per case. The lambdas capture nothing, so they convert to the
    // plain function pointer of the table.
    const Case cases[] = {
        {"switched on", [](ASendSlot& send) { send.setOn(true); }},
        {"before the fader", [](ASendSlot& send) { send.setPreFader(true); }},
        {"away from unity", [](ASendSlot& send) { send.setLevel(0.5f); }},
    };
    for (const Case& c : cases) {
        // A new channel for each case keeps the change of one case from hiding a missing check in
        // the next.
        VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
        auto send = IPtr<ASendSlot>::adopt(new ASendSlot());
        ASSERT_TRUE(fx->getSends()->addSlot(send));
        // A send slot that merely exists is no change; it starts to count once one of its settings
        // leaves its initial value.
        EXPECT_TRUE(fx->isInDefaultState()) << c.what;
        c.change(*send);
        EXPECT_FALSE(fx->isInDefaultState()) << c.what;
        mixer->removeChannel(fx);
    }
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    fx->getEqualiser()->setParameter(1.0f, VstOpEQ::kTagBypass);
    EXPECT_FALSE(fx->isInDefaultState()) << "bypassed equaliser";
    fx->getEqualiser()->setParameter(0.0f, VstOpEQ::kTagBypass);
    // The channel has to be back in its default state here, or the bypass would satisfy the next
    // expectation instead of the posted gain.
    ASSERT_TRUE(fx->isInDefaultState());
    // The gain is posted instead of set, and no processing runs before the check, so a value still
    // waiting to be taken over must count as well.
    fx->getEqualiser()->postParameter(4.0f, VstOpEQ::kTagBandGain + 2);
    EXPECT_FALSE(fx->isInDefaultState()) << "band gain the automation posted";
}

TEST_F(VSTBusUsageTest, ARecorderThatAChannelRecordsFromIsUsedAsInput)
{
    VstOpRecorder* recorder = input()->getRecorder();
    ASSERT_NE(recorder, nullptr);
    // Only this flag is masked out, so the test leaves open what else the usage of a recorder
    // reports.
    EXPECT_EQ(getBusUsage(recorder) & kBusUsedAsInput, 0);
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    // The new channel picked the mixer's input without being told to; the expectations below
    // depend on that default.
    ASSERT_EQ(audio->getRecordInput(), recorder);
    EXPECT_NE(getBusUsage(recorder) & kBusUsedAsInput, 0);
    mixer->removeChannel(audio);
    EXPECT_EQ(getBusUsage(recorder) & kBusUsedAsInput, 0);
}

TEST_F(VSTBusUsageTest, TheDeviceOutputsCountAsFedOnlyWhenSomethingIsRoutedToTheBus)
{
    VstOpVelkorBus* driver = output()->getDriverSideBus();
    ASSERT_NE(driver, nullptr);
    // The output channel itself plays into this bus, yet the usage is 0: that fixed connection
    // does not count. Once an audio channel is routed to the default output bus, both that bus and
    // the driver bus behind it report being fed.
    EXPECT_EQ(getBusUsage(driver), 0);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_EQ(audio->getOutputBus(), mixer->getDefaultOutputBus());
    EXPECT_EQ(getBusUsage(driver), kBusFed);
    EXPECT_EQ(getBusUsage(mixer->getDefaultOutputBus()), kBusFed);
    audio->setOutputBus(nullptr);
    EXPECT_EQ(getBusUsage(driver), 0);
}

TEST_F(VSTBusUsageTest, TheQuestionNamesTheBusAndItsOwnerAndIsLeftOutWhereNothingWouldBeLost)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VstOpBus* bus = group->getOwnBus();
    ASSERT_NE(bus->getParent(), nullptr);
    // Built from the live names, so the test does not depend on how the mixer names a new group or
    // its unit.
    const std::string ownedName =
        std::string(bus->getName().text8()) + " - " + std::string(bus->getParent()->getName().text8());
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    audio->setOutputBus(bus);
    EXPECT_EQ(std::string(getBusRemovalQuestion(bus, false).text8()),
              "Bus '" + ownedName + "' is used in your project! Delete anyway?");
    // The bus is still fed at this point, so the empty text can come only from the force argument.
    EXPECT_TRUE(getBusRemovalQuestion(bus, true).isEmpty()) << "forced";
    // Only settings would be lost: an owned bus goes without a question.
    audio->setOutputBus(nullptr);
    group->getProcessUnit()->setVolume(0.5f);
    ASSERT_EQ(getBusUsage(bus), kBusChannelChanged);
    EXPECT_TRUE(getBusRemovalQuestion(bus, false).isEmpty());
    // A driver bus is never owned: it is named alone.
    VstOpVelkorBus* driver = output()->getDriverSideBus();
    // Routing to the default output makes the driver bus count as fed, without which there would
    // be no question to compare.
    audio->setOutputBus(mixer->getDefaultOutputBus());
    EXPECT_EQ(std::string(getBusRemovalQuestion(driver, false).text8()),
              "Bus '" + std::string(driver->getName().text8()) + "' is used in your project! Delete anyway?");
}

TEST_F(VSTBusUsageTest, TheUserDecidesWhetherAUsedBusIsDeleted)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VstOpBus* target = audio->getOutputBus();
    ASSERT_NE(target, nullptr);
    bool asked = false;
    // The step is queued before the call because confirmBusRemoval returns only after the dialog
    // has closed. It records that a modal window was really in front before it answers with
    // Return.
    then([this, &asked] {
        asked = dialogtest::ScriptedDisplay::frontModal() != nullptr;
        display().typeKey(key::kReturn);
    });
    EXPECT_TRUE(confirmBusRemoval(target, false)) << "Yes";
    EXPECT_TRUE(asked);
    then([this] { display().typeKey(key::kEscape); });
    EXPECT_FALSE(confirmBusRemoval(target, false)) << "closed without Yes";
    EXPECT_FALSE(display().exhausted);
    // Forced, nobody is asked: the script is left untouched.
    then([] {});
    EXPECT_TRUE(confirmBusRemoval(target, true));
    // The empty step queued above is still there, which proves that no dialog ran and consumed it.
    // It is then removed so that it does not stay behind in the script.
    EXPECT_EQ(display().steps.size(), 1u);
    display().steps.clear();
}

} // namespace
} // namespace vorn
