// Tests of the mixer's meter settings: fallbacks and their preference forms, the peak hold with
// its release, and the stored meter settings.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fmessage.h"
#include "gui/menus/gaction.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "vstmixer/pdefaultoutputcontroller.h"
#include "vstmixer/vstbusvalue.h"
#include "storage/fdefaultpool.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Drives one mixer with a stereo output bus through its setters, values, commands and controllers,
// and reads the outcome at the channels. A setting enters at the mixer, is passed on to the
// channels that exist and is picked up by those made later. Levels take another path: they wait in
// a channel's peak tap until the idle tick moves them into its meter. The tests pass the time in
// themselves, so hold times are exact. Stored settings and the process timer outlive a fixture, so
// both are cleared here; the engine device's test does without the fixture because it must begin
// with no mixer.
class VSTMixerMetersTest : public ::testing::Test
{
protected:
    VSTMixerMetersTest()
    {
        // The member initializers have already run, so the mixer exists here. The bus has to be
        // added before the lookup, which takes the first output channel.
        mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        main = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    }
    ~VSTMixerMetersTest() override
    {
        mixer->release();
        // The pool is shared by the whole process. Without this, settings stored by one test would
        // be read by the next mixer that is activated.
        FDefaultPool::instance().removeSection(VSTMixerDevice::kSettingsSection, 0);
    }

    // Leaves a block of the level in the left channel's tap, then runs the idle tick at nowMs.
    void tick(int64_t nowMs, float level)
    {
        // A discontinuity an earlier test left on the process's clock would drop this tick's
        // levels to 0.
        VstProcessTimer::getInstance()->takeRestarted();
        // The second sample is negative and half as large, so the block's peak is the level
        // itself: for 0.5 the samples are 0.5 and -0.25.
        const float block[2] = {level, -level * 0.5f};
        // The feed must come before idle, which carries what the tap has gathered into the
        // channel's meter.
        main->getPeakTap()->feed(0, block, 2);
        mixer->idle(nowMs);
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
    VSTChannel* main = nullptr;
};

// Fallbacks are set in dB/s but kept scaled: fast as dB * 4.6 / 40, slow as dB * 2.3 / 20.
// Channels get the whole part of whichever one is selected, so 30 slow is kept as 3.45 and reaches
// the channel as 3.
TEST_F(VSTMixerMetersTest, FallbacksInTheirPreferenceForm)
{
    EXPECT_EQ(mixer->getFastFallbackDecibels(), 40);
    EXPECT_EQ(mixer->getSlowFallbackDecibels(), 20);
    mixer->setFastFallbackDecibels(40);
    EXPECT_DOUBLE_EQ(mixer->getFastFallback(), 4.6);
    mixer->setSlowFallbackDecibels(30);
    EXPECT_DOUBLE_EQ(mixer->getSlowFallback(), 3.45);
    EXPECT_EQ(mixer->getSlowFallbackDecibels(), 30);
    EXPECT_EQ(main->getMeterFallback(), 3);
    mixer->setMeterFast(true);
    // 4.6 arrives as 4, which shows that the fraction is cut off and not rounded.
    EXPECT_EQ(main->getMeterFallback(), 4);
    mixer->setFastFallbackDecibels(80);
    // A change to the fallback in use reaches existing channels at once: 80 * 4.6 / 40 = 9.2, cut
    // to 9.
    EXPECT_EQ(main->getMeterFallback(), 9);
    // A channel made after the change starts with the current fallback, not with the default.
    EXPECT_EQ(mixer->createChannel(nullptr, kChannelAudio)->getMeterFallback(), 9);
    mixer->setMeterFast(false);
    EXPECT_EQ(main->getMeterFallback(), 3);
}

// Runs the same timeline in hold modes 1 and 0. A nonzero mode lets the maximum go once the hold
// time has passed, while mode 0 keeps it until holding is switched off.
TEST_F(VSTMixerMetersTest, HeldMaximaAreReleasedEveryHoldTimeInHoldMode)
{
    for (int32_t mode : {1, 0}) {
        mixer->setMeterHold(true);
        mixer->setMeterHoldMode(mode);
        mixer->setPeakHoldTime(3000);
        tick(1000, 0.5f);
        EXPECT_EQ(main->getMeter().getMaximum(0), 0.5f);
        tick(1100, 0.3f);
        // The shown level moves halfway from the old 0.5 to the new 0.3, giving 0.4, while the
        // held maximum stays at 0.5.
        EXPECT_NEAR(main->getMeter().getLevel(0), 0.4f, 1e-6f);
        EXPECT_EQ(main->getMeter().getMaximum(0), 0.5f);
        // This is 2999 ms after the first tick, just short of the 3000 ms hold time, so both modes
        // must still show the maximum.
        tick(3999, 0.0f);
        EXPECT_EQ(main->getMeter().getMaximum(0), 0.5f) << mode;
        // Now 3100 ms have passed. Mode 1 drops the maximum to the present silence; mode 0 still
        // holds 0.5.
        tick(4100, 0.0f);
        EXPECT_EQ(main->getMeter().getMaximum(0), mode != 0 ? 0.0f : 0.5f) << mode;
        // Switching the hold off clears the maximum and the overall peak at once, without waiting
        // for a tick.
        mixer->setMeterHold(false);
        EXPECT_EQ(main->getMeter().getMaximum(0), 0.0f);
        EXPECT_EQ(main->getMeter().getPeak(), 0.0f);
        tick(10000, 0.0f);
    }
}

// Times outside 500 to 30000 ms are moved to the nearer limit and not refused: 100 becomes 500 and
// 60000 becomes 30000.
TEST_F(VSTMixerMetersTest, ThePeakHoldTimeIsKeptInItsRange)
{
    mixer->setPeakHoldTime(100);
    EXPECT_EQ(mixer->getPeakHoldTime(), 500);
    mixer->setPeakHoldTime(60000);
    EXPECT_EQ(mixer->getPeakHoldTime(), 30000);
    mixer->setPeakHoldTime(1500);
    EXPECT_EQ(mixer->getPeakHoldTime(), 1500);
}

TEST_F(VSTMixerMetersTest, TheMeterSettingsAreStoredAndReadOnActivation)
{
    mixer->setMeterHold(true);
    mixer->setMeterHoldMode(2);
    mixer->setMeterFast(true);
    // The setters alone are not relied on to write to the pool; the section is looked up after
    // this explicit store.
    mixer->storeSettings();
    FDefaults* section = FDefaultPool::instance().getSection(VSTMixerDevice::kSettingsSection, 0, false);
    ASSERT_NE(section, nullptr);
    int32_t stored = 0;
    ASSERT_TRUE(section->getIntChecked("Meter Hold Mode", stored));
    EXPECT_EQ(stored, 2);

    // A second mixer stands in for the next program start. It begins with the hold off and takes
    // over the stored settings when activated.
    auto* other = new VSTMixerDevice();
    EXPECT_FALSE(other->isMeterHold());
    ASSERT_TRUE(other->activate());
    EXPECT_TRUE(other->isMeterHold());
    EXPECT_EQ(other->getMeterHoldMode(), 2);
    EXPECT_TRUE(other->isMeterFast());
    // The stored fast switch must also reach the channels: the default fast fallback of 40 dB/s is
    // 4.6, which a channel receives as 4.
    EXPECT_EQ(static_cast<VSTChannel*>(other->getChannelOfKind(kChannelOutput, 0))->getMeterFallback(), 4);
    other->deactivate();
    other->release();
}

// Filling is limited to a section that exists and has no entries, so it neither creates a section
// nor overwrites settings already stored.
TEST_F(VSTMixerMetersTest, AnEmptyStoredSectionGetsTheMeterSettingsAsZero)
{
    FDefaultPool& pool = FDefaultPool::instance();
    // Makes sure the first call really finds no section, whatever ran earlier in the process.
    pool.removeSection(VSTMixerDevice::kSettingsSection, 0);
    // No section: none is made.
    VSTMixerDevice::fillEmptyMeterSettings();
    EXPECT_EQ(pool.getSection(VSTMixerDevice::kSettingsSection, 0, false), nullptr);
    // An empty section gets all three.
    FDefaults* section = pool.getSection(VSTMixerDevice::kSettingsSection, 0, true);
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(section->isEmpty());
    VSTMixerDevice::fillEmptyMeterSettings();
    for (const char* key : {"Meter Hold", "Meter Hold Mode", "Meter Fast"}) {
        // Starts at -1 so that a 0 afterwards must have come from the section.
        int32_t stored = -1;
        ASSERT_TRUE(section->getIntChecked(key, stored)) << key;
        EXPECT_EQ(stored, 0) << key;
    }
    // A section with entries stays as it is.
    section->setInt("Meter Fast", 1);
    VSTMixerDevice::fillEmptyMeterSettings();
    int32_t fast = 0;
    ASSERT_TRUE(section->getIntChecked("Meter Fast", fast));
    EXPECT_EQ(fast, 1);
}

TEST_F(VSTMixerMetersTest, TheMeterCommandsOfTheMixerCategoryAreRun)
{
    // Wraps a command in the message a menu would send. "CanInterpret" asks whether the mixer
    // takes it and "Interpret" carries it out; notify answers 1 for taken and 0 for not taken.
    auto run = [this](const char* category, const char* name, bool perform) {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
        FMessage message(perform ? "Interpret" : "CanInterpret");
        message.setObject("Action", action, false);
        return mixer->notify(&message);
    };
    struct Case
    {
        const char* name;
        int32_t position;
    };
    // The position numbers do not follow the signal order: the post-panner point is 1 and the
    // pre-fader point is 3.
    const Case positions[] = {{"Meters: Input", 0}, {"Meters: Post Fader", 2}, {"Meters: Pre Fader", 3}, {"Meters: Post Panner", 1}};
    for (const Case& c : positions) {
        EXPECT_EQ(run("Mixer", c.name, false), 1) << c.name;
        EXPECT_EQ(run("Mixer", c.name, true), 1) << c.name;
        EXPECT_EQ(main->getMeterPosition(), c.position) << c.name;
    }
    // Hold, hold mode and release speed are toggles, so the state before each command is kept and
    // the opposite is expected afterwards.
    const bool hold = mixer->isMeterHold();
    EXPECT_EQ(run("Mixer", "Meters: Hold Peaks", false), 1);
    EXPECT_EQ(mixer->isMeterHold(), hold) << "asking changes nothing";
    EXPECT_EQ(run("Mixer", "Meters: Hold Peaks", true), 1);
    EXPECT_EQ(mixer->isMeterHold(), !hold);
    const int32_t mode = mixer->getMeterHoldMode();
    EXPECT_EQ(run("Mixer", "Meters: Hold Forever", true), 1);
    // The command switches between mode 0 and a nonzero mode; which nonzero mode it picks is left
    // open here.
    EXPECT_EQ(mixer->getMeterHoldMode() != 0, mode == 0);
    const bool fast = mixer->isMeterFast();
    EXPECT_EQ(run("Mixer", "Meters: Fast Release", true), 1);
    EXPECT_EQ(mixer->isMeterFast(), !fast);
    // Puts a level into the meter first, as a reset of an already empty meter would prove nothing.
    tick(1000, 0.5f);
    ASSERT_GT(main->getMeter().getLevel(0), 0.0f);
    EXPECT_EQ(run("Mixer", "Meters: Reset", true), 1);
    EXPECT_EQ(main->getMeter().getLevel(0), 0.0f);
    // Commands this mixer does not run, and other categories, are not taken.
    EXPECT_EQ(run("Mixer", "File: Save Selected Channels", false), 1);
    EXPECT_EQ(run("Mixer", "Meters: Bogus", true), 0);
    EXPECT_EQ(run("Edit", "Meters: Reset", false), 0);
}

TEST_F(VSTMixerMetersTest, TheChannelGraphsMeterWhereTheMeterPositionSays)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(audio->getProcessUnit(), nullptr);
    struct Case
    {
        int32_t position;
        int32_t graphPosition;
    };
    // Positions 1 and 3 both meter at the graph's output point. Position 2 is metered at neither
    // splitter, so both splitters must report false for it.
    const Case cases[] = {{0, VstProcessChannel::kMeterInput},
                          {1, VstProcessChannel::kMeterOutput},
                          {2, VstProcessChannel::kMeterPostFader},
                          {3, VstProcessChannel::kMeterOutput}};
    for (const Case& c : cases) {
        mixer->setMeterPosition(c.position);
        for (VSTChannel* channel : {audio, main}) {
            VstProcessChannel* unit = channel->getProcessUnit();
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->getMeterPosition(), c.graphPosition) << c.position;
            EXPECT_EQ(unit->getInputSplitter()->isMetering(), c.graphPosition == VstProcessChannel::kMeterInput);
            EXPECT_EQ(unit->getOutputSplitter()->isMetering(), c.graphPosition == VstProcessChannel::kMeterOutput);
        }
        // A channel made now meters there too.
        VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
        EXPECT_EQ(group->getProcessUnit()->getMeterPosition(), c.graphPosition) << c.position;
        // Removes the group so that each round starts with the same channels.
        mixer->removeChannel(group);
    }
}

// The value starts at 1. An edit with notification moves the channels that exist, and a channel
// made afterwards takes the position then in force.
TEST_F(VSTMixerMetersTest, TheListenPositionValueMovesEveryChannelsListenPosition)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    auto* value = static_cast<UIntValue*>(mixer->getParameter(VSTMixerDevice::kValueListenPosition));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getTag(), 4104);
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_EQ(mixer->getValueByName("listenPos"), value);
    EXPECT_EQ(audio->getListenPosition(), 1);
    value->setInt(0, true);
    EXPECT_EQ(audio->getListenPosition(), 0);
    EXPECT_EQ(main->getListenPosition(), 0);
    EXPECT_EQ(mixer->createChannel(nullptr, kChannelFx)->getListenPosition(), 0);
    value->setInt(1, true);
    EXPECT_EQ(audio->getListenPosition(), 1);
}

TEST_F(VSTMixerMetersTest, EveryChannelFollowsTheMeterPosition)
{
    EXPECT_EQ(mixer->getMeterPosition(), 1);
    EXPECT_EQ(main->getMeterPosition(), 1);
    mixer->setMeterPosition(3);
    EXPECT_EQ(main->getMeterPosition(), 3);
    EXPECT_EQ(mixer->createChannel(nullptr, kChannelGroup)->getMeterPosition(), 3);
    // The setter ignores positions outside 0 to 3, so after 4 and -1 the earlier 3 remains.
    mixer->setMeterPosition(4);
    mixer->setMeterPosition(-1);
    EXPECT_EQ(mixer->getMeterPosition(), 3);
    EXPECT_EQ(main->getMeterPosition(), 3);
}

TEST_F(VSTMixerMetersTest, TheDeviceValuesAreTheMeterPositionAndTheAutomationSwitches)
{
    auto* position = static_cast<UValue*>(mixer->getParameter(VSTMixerDevice::kValueMeterPosition));
    auto* write = static_cast<UValue*>(mixer->getParameter(VSTMixerDevice::kValueWriteEnable));
    auto* read = static_cast<UValue*>(mixer->getParameter(VSTMixerDevice::kValueReadEnable));
    ASSERT_TRUE(position && write && read);
    for (UValue* value : {position, write, read})
        EXPECT_TRUE(value->isTypeOf("UIntValue"));
    // An id with no value behind it answers null, although its neighbour 4101 is in use.
    EXPECT_EQ(mixer->getParameter(4102), nullptr);
    EXPECT_EQ(position->getInt(), 1);
    EXPECT_EQ(position->getMin(), 0);
    EXPECT_EQ(position->getMax(), 3);
    EXPECT_EQ(position->getTag(), 4101);
    // The value follows the meter position, and an edit of the value sets it for every channel.
    mixer->setMeterPosition(2);
    EXPECT_EQ(position->getInt(), 2);
    position->setInt(0, true);
    EXPECT_EQ(mixer->getMeterPosition(), 0);
    EXPECT_EQ(main->getMeterPosition(), 0);
    // An edit through the value is limited to its range, so 7 becomes 3. This differs from
    // setMeterPosition, which leaves the position alone when the number is out of range.
    position->setInt(7, true);
    EXPECT_EQ(mixer->getMeterPosition(), 3);
    EXPECT_EQ(main->getMeterPosition(), 3);
    // The global switches.
    EXPECT_EQ(write->getInt(), 0);
    EXPECT_EQ(read->getInt(), 0);
    // The switches work in both directions: the setter updates the value, and an edit of the value
    // updates the mixer's state.
    mixer->setAutomationWrite(true);
    EXPECT_EQ(write->getInt(), 1);
    EXPECT_TRUE(mixer->isAnyAutomationWrite());
    EXPECT_FALSE(mixer->isAnyAutomationRead());
    read->setInt(1, true);
    EXPECT_TRUE(mixer->isAnyAutomationRead());
    mixer->setAutomationRead(false);
    EXPECT_EQ(read->getInt(), 0);
}

TEST_F(VSTMixerMetersTest, ItsControllerAnswersTheNamedValuesAndTheDefaultOutputController)
{
    // The cast goes by way of PMixerDevice, so the FObject handed over is the one belonging to
    // that base.
    IPtr<IController> controller = queryInterface<IController>(static_cast<FObject*>(static_cast<PMixerDevice*>(mixer)));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getValue("readEnable"), mixer->getParameter(VSTMixerDevice::kValueReadEnable));
    EXPECT_EQ(controller->getValue("writeEnable"), mixer->getParameter(VSTMixerDevice::kValueWriteEnable));
    // The meter position is a device parameter but is not offered under this name by the
    // controller.
    EXPECT_EQ(controller->getValue("meterPosition"), nullptr);
    EXPECT_EQ(controller->getValue(nullptr), nullptr);
    // The number must be plain digits, start at 1 and end the name. 257 is too high, and the last
    // number does not fit 32 bits and must not wrap round to a valid one.
    const char* refused[] = {"hasInputChannel0", "hasInputChannel", "hasInputChannel 1", "hasInputChannel1x",
                             "hasInputChannel-1", "hasInputChannel257", "hasInputChannel99999999999"};
    for (const char* name : refused)
        EXPECT_EQ(controller->getValue(name), nullptr) << name;
    UValue* first = controller->getValue("hasInputChannel1");
    UValue* second = controller->getValue("hasInputChannel2");
    ASSERT_TRUE(first && second);
    // Asking again returns the same object, so a holder of the value sees later changes.
    EXPECT_EQ(controller->getValue("hasInputChannel1"), first);
    EXPECT_EQ(first->getInt(), 0);
    ASSERT_NE(mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false), nullptr);
    // The values follow the mixer's input channels: with one bus, number 1 turns to 1 while number
    // 2 stays 0, and removing the bus sets number 1 back.
    EXPECT_EQ(first->getInt(), 1);
    EXPECT_EQ(second->getInt(), 0);
    mixer->removeChannel(static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelInput, 0)));
    EXPECT_EQ(first->getInt(), 0);
    EXPECT_EQ(controller->getSubController("defaultOutputChannel"),
              static_cast<IController*>(mixer->getDefaultOutputController()));
    EXPECT_EQ(controller->getSubController("outputChannel1"), main->getController());
}

// Names count from 1 and channels from 0, so "outputChannel2" is the output channel at index 1.
// Unknown kinds, missing numbers and malformed names give null.
TEST_F(VSTMixerMetersTest, ItsSubControllersAreTheControllersOfOutputAndFxChannelsByNumber)
{
    IPtr<IController> controller = queryInterface<IController>(static_cast<FObject*>(static_cast<PMixerDevice*>(mixer)));
    ASSERT_NE(controller, nullptr);
    // "Main" of the fixture and "Phones".
    ASSERT_NE(mixer->addOutputBusOfType("Phones", ASpeakerArrangement::kStereo, false), nullptr);
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    ASSERT_NE(fx, nullptr);
    struct Case { const char* name; VSTChannel* channel; };
    const Case cases[] = {
        {"outputChannel1", static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0))},
        {"outputChannel2", static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 1))},
        {"fxReturnChannel1", fx},
        {"outputChannel3", nullptr},
        {"outputChannel0", nullptr},
        {"fxReturnChannel2", nullptr},
        {"outputChannel", nullptr},
        {"outputChannel1x", nullptr},
        {"fxReturnChannel-1", nullptr},
        {"outputChannel99999999999", nullptr},
        {"inputChannel1", nullptr},
    };
    for (const Case& c : cases) {
        IController* sub = controller->getSubController(c.name);
        EXPECT_EQ(sub, c.channel ? c.channel->getController() : nullptr) << c.name;
        // A refused name has no controller, so there are no values to ask it for.
        if (!sub)
            continue;
        // The channel's controller answers its values by name.
        EXPECT_EQ(sub->getValue("outputBus"), c.channel->getOutputBusValue()) << c.name;
        EXPECT_EQ(sub->getValue("inputBus"), c.channel->getInputBusValue()) << c.name;
        EXPECT_EQ(sub->getValue("allMeter"), c.channel->findMeterValue("allMeter")) << c.name;
        EXPECT_EQ(sub->getValue("noSuchValue"), nullptr) << c.name;
        EXPECT_EQ(sub->getSubController("outputChannel1"), nullptr) << c.name;
        // It is the channel's own face.
        IPtr<IController> queried = queryInterface<IController>(static_cast<FObject*>(c.channel));
        EXPECT_EQ(queried.get(), sub) << c.name;
    }
}

// The deck is made first and answers null until a mixer exists. It then hands out the mixer's own
// value objects, not copies, so it must look the mixer up when asked.
TEST(VSTMixerDeviceValues, TheEngineDeviceAnswersTheMixersDeviceValues)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    EXPECT_EQ(deck->getParameter(VSTMixerDevice::kValueMeterPosition), nullptr);
    auto* mixer = new VSTMixerDevice();
    for (int32_t id : {VSTMixerDevice::kValueMeterPosition, VSTMixerDevice::kValueWriteEnable,
                       VSTMixerDevice::kValueReadEnable}) {
        ASSERT_NE(mixer->getParameter(id), nullptr);
        EXPECT_EQ(deck->getParameter(id), mixer->getParameter(id));
    }
    mixer->release();
}

// Setting a channel's listening flag is followed by updateListenState with that channel. In the
// initial mode several channels may listen; in mode 2 the channel passed in stays on and the
// others go off.
TEST_F(VSTMixerMetersTest, ExclusiveListeningSwitchesTheOtherChannelsOff)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    audio->setListening(true);
    mixer->updateListenState(audio);
    EXPECT_TRUE(mixer->isListenDisplayed());
    group->setListening(true);
    mixer->updateListenState(group);
    EXPECT_TRUE(audio->isListening());
    mixer->setListenMode(2);
    mixer->updateListenState(group);
    EXPECT_FALSE(audio->isListening());
    EXPECT_TRUE(group->isListening());
    EXPECT_TRUE(mixer->isListenDisplayed());
    group->setListening(false);
    // With no channel to favour, the call works out the display afresh, and it goes dark because
    // nobody listens any more.
    mixer->updateListenState(nullptr);
    EXPECT_FALSE(mixer->isListenDisplayed());
}

TEST_F(VSTMixerMetersTest, AnEditOfAChannelsListenValueListensExclusivelyAndTheDisplayShowsIt)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VSTChannel::ValueTableAnswer answer;
    // The table lookup by tag must lead to the same value object that the channel hands out
    // directly.
    ASSERT_TRUE(audio->queryValueTable(VSTChannel::kTableValueOfTag, VSTChannel::kListenTag, nullptr, answer));
    ASSERT_EQ(answer.value, audio->getListenValue());
    UValue* display = mixer->getValueByName("listenDisplay");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(mixer->getParameter(VSTMixerDevice::kValueListenDisplay), display);
    mixer->setListenMode(2);
    // One edit does the whole job: it sets the channel's flag, switches the others off in mode 2
    // and updates the display, with no separate updateListenState call.
    audio->getListenValue()->editInt(1);
    EXPECT_TRUE(audio->isListening());
    EXPECT_EQ(display->getInt(), 1);
    group->getListenValue()->editInt(1);
    EXPECT_TRUE(group->isListening());
    EXPECT_FALSE(audio->isListening());
    // The value of the channel that was switched off must follow too, or its button would still
    // look lit.
    EXPECT_EQ(audio->getListenValue()->getInt(), 0);
    group->getListenValue()->editInt(0);
    EXPECT_FALSE(group->isListening());
    EXPECT_EQ(display->getInt(), 0);
}

// Both values act as push buttons: an edit to 1 ends all listening and the value falls back to 0.
// Listening is set up anew for each id, since the first round has cleared it.
TEST_F(VSTMixerMetersTest, AnEditOfTheListenDisplayOrDefeatSwitchesEveryListeningChannelOff)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    for (int32_t id : {VSTMixerDevice::kValueListenDisplay, VSTMixerDevice::kValueListenDefeat}) {
        auto* value = static_cast<UValue*>(mixer->getParameter(id));
        ASSERT_NE(value, nullptr) << id;
        audio->getListenValue()->editInt(1);
        group->getListenValue()->editInt(1);
        ASSERT_TRUE(mixer->isListenDisplayed()) << id;
        value->editInt(1);
        EXPECT_FALSE(audio->isListening()) << id;
        EXPECT_FALSE(group->isListening()) << id;
        EXPECT_EQ(value->getInt(), 0) << id;
        EXPECT_FALSE(mixer->isListenDisplayed()) << id;
    }
}

} // namespace
} // namespace vorn
