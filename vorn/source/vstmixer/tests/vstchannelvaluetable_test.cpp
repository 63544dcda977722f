// Tests of a channel's value table (its entries, the queries over them, the binding of the
// values it answers, the normalized conversions) and of the input gain, input phase and pan
// values driving the channel graph: a sine through a group channel, its output checked sample by
// sample; of the click values driving an output channel's device bus; and of the entries the
// strip and the mixer bind: meter select, meter and stream counts, the routing announcement,
// name, selection, listen position and bypass-all, each edited and followed to what it drives.
#include "vstmixer/vstchannel.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "base/updatehandler.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/tests/groupchannelgraphtesting.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::kChannelFrames;
using testing::sineSample;

// Presets number to -99, which differs from the -1 that a failed index query writes, so an answer
// that leaves it alone can be told apart. The tag argument carries an index for kTableTagAt, and
// callers pass 0 where it has no use. The success result is dropped here; the checks for failure
// call queryValueTable directly.
VSTChannel::ValueTableAnswer ask(VSTChannel& channel, int32_t kind, int32_t tag, const char* key = nullptr)
{
    VSTChannel::ValueTableAnswer answer;
    answer.number = -99;
    channel.queryValueTable(kind, tag, key, answer);
    return answer;
}

TEST(VSTChannelValueTable, ItHoldsThirtySevenEntriesWithUniqueTagsAndKeys)
{
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    ASSERT_EQ(ask(*channel, VSTChannel::kTableCount, 0).number, 37);
    std::set<int32_t> tags;
    std::set<std::string> keys;
    for (int32_t i = 0; i < 37; ++i) {
        // The index travels in the tag argument, and the tag that comes back is what the queries
        // below are asked with.
        const int32_t tag = ask(*channel, VSTChannel::kTableTagAt, i).number;
        ASSERT_GT(tag, 0) << i;
        tags.insert(tag);
        const std::string key = ask(*channel, VSTChannel::kTableKeyOf, tag).text.text8();
        keys.insert(key);
        // Every title falls back to the key, every short title to the title.
        EXPECT_FALSE(ask(*channel, VSTChannel::kTableTitleOf, tag).text.isEmpty()) << key;
        EXPECT_FALSE(ask(*channel, VSTChannel::kTableShortTitleOf, tag).text.isEmpty()) << key;
    }
    // The sets drop duplicates, so a size of 37 shows that no two entries share a tag or a key, on
    // which the lookups by either depend.
    EXPECT_EQ(tags.size(), 37u);
    EXPECT_EQ(keys.size(), 37u);
    VSTChannel::ValueTableAnswer past;
    // Indexes run from 0 to 36, so 37 is the first one past the end: the query fails and writes
    // -1. Tag 1026 belongs to no entry and fails as well.
    EXPECT_FALSE(channel->queryValueTable(VSTChannel::kTableTagAt, 37, nullptr, past));
    EXPECT_EQ(past.number, -1);
    EXPECT_FALSE(channel->queryValueTable(VSTChannel::kTableKeyOf, 1026, nullptr, past));
}

TEST(VSTChannelValueTable, TitlesShortTitlesAndFlagsAreThoseOfTheEntry)
{
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    struct Case
    {
        int32_t tag;
        const char* key;
        const char* title;
        const char* shortTitle;
        int32_t automatable;
        int32_t marked;
    };
    // The rows show how titles come about: inputGain has a title and a shorter one, mute uses its
    // title for both, and ioChanged and clickPan show their key in both places.
    const Case cases[] = {
        {1025, "volume", "Volume", "Volume", 1, 1},
        {1027, "mute", "Mute", "Mute", 1, 1},
        {4099, "inputGain", "Input Gain", "Gain", 0, 0},
        {4100, "inputPhase", "Input Phase", "Phase", 0, 0},
        {4039, "bypassAll", "Pre Fader Listen", "Pre Fader Listen", 0, 0},
        {4013, "writeEnable", "Write Enable", "Write Enable", 0, 1},
        {4106, "ioChanged", "ioChanged", "ioChanged", 0, 0},
        {4118, "clickPan", "clickPan", "clickPan", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(ask(*channel, VSTChannel::kTableKeyOf, c.tag).text.text8()), c.key);
        String title;
        ASSERT_TRUE(channel->getParameterTitle(c.tag, title)) << c.key;
        EXPECT_EQ(std::string(title.text8()), c.title);
        ASSERT_TRUE(channel->getParameterShortTitle(c.tag, title)) << c.key;
        EXPECT_EQ(std::string(title.text8()), c.shortTitle);
        EXPECT_EQ(ask(*channel, VSTChannel::kTableAutomatable, c.tag).number, c.automatable) << c.key;
        EXPECT_EQ(ask(*channel, VSTChannel::kTableMarked, c.tag).number, c.marked) << c.key;
        // Being in the table does not make an entry a parameter: inputGain has titles, yet
        // hasParameter() answers false for it, just as for the unknown tag 5000.
        EXPECT_EQ(channel->hasParameter(c.tag), c.automatable == 1) << c.key;
    }
    String title;
    EXPECT_FALSE(channel->getParameterTitle(5000, title));
    EXPECT_FALSE(channel->hasParameter(5000));
}

TEST(VSTChannelValueTable, TheValuesOfTheEntriesAreBoundWithTheirTags)
{
    auto channel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 1", nullptr, nullptr));
    UValue* volume = channel->getValueByTag(1025);
    ASSERT_EQ(volume, channel->getVolumeValue());
    // A lookup by tag gives the channel's own object already bound to it: the channel as
    // controller, the entry's tag, and the automatable and marked columns as isAutomatable() and
    // kFlagType2.
    EXPECT_EQ(volume->getControllerObject(), channel.get());
    EXPECT_EQ(volume->getTag(), 1025);
    EXPECT_TRUE(volume->isAutomatable());
    EXPECT_TRUE(volume->hasFlag(UValue::kFlagType2));
    UValue* gain = channel->getValueByTag(4099);
    ASSERT_EQ(gain, channel->getInputGainValue());
    EXPECT_EQ(gain->getTag(), 4099);
    EXPECT_FALSE(gain->isAutomatable());
    EXPECT_EQ(ask(*channel, VSTChannel::kTableValueOfKey, 0, "inputPhase").value, channel->getInputPhaseValue());
    // The audio channel's own values join the table by their keys.
    UValue* record = channel->getValueByTag(4002);
    ASSERT_EQ(record, channel->getRecordEnableValue());
    EXPECT_TRUE(record->hasFlag(UValue::kFlagType2));
    UValue* meter = channel->getValueByTag(4009);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->getTag(), 4009);
    // The entries the strip and the mixer bind are bound with their tags.
    for (int32_t tag : {1024, 4000, 4047, 4106, 4003, 4039, 4103, 4104, 4114, 4112}) {
        UValue* value = channel->getValueByTag(tag);
        ASSERT_NE(value, nullptr) << tag;
        EXPECT_EQ(value->getControllerObject(), channel.get()) << tag;
        EXPECT_EQ(value->getTag(), tag);
        // Tag and key must lead to one and the same object, or a control bound by name would work
        // on something other than what the channel uses.
        EXPECT_EQ(channel->getController()->getValue(ask(*channel, VSTChannel::kTableKeyOf, tag).text.text8()), value)
            << tag;
    }
    // An entry whose value the channel does not have answers none.
    EXPECT_EQ(channel->getValueByTag(4115), nullptr);
    // There are two ways to get null: 4115 has an entry but no value in this channel, while 1026
    // has no entry at all.
    EXPECT_EQ(channel->getValueByTag(1026), nullptr);
}

TEST(VSTChannelValueTable, TheVolumeConvertsThroughTheFaderCurveAndOtherTagsPassThrough)
{
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    const float unity = static_cast<float>(GainCurve::kUnityPosition / GainCurve::kMaxPosition);
    // The fader curve places a gain of 1 at kUnityPosition / kMaxPosition and a gain of 2 at the
    // very top; fromNormalized() undoes it.
    EXPECT_NEAR(channel->toNormalized(1025, 1.0f), unity, 1e-6f);
    EXPECT_NEAR(channel->toNormalized(1025, 2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(channel->fromNormalized(1025, unity), 1.0f, 1e-5f);
    EXPECT_NEAR(channel->fromNormalized(1025, 1.0f), 2.0f, 1e-5f);
    EXPECT_EQ(channel->toNormalized(1027, 0.3f), 0.3f);
    // The input gain passes unchanged although its value has a decibel scale of its own: 0.7 stays
    // 0.7 and is not turned into a gain.
    EXPECT_EQ(channel->fromNormalized(4099, 0.7f), 0.7f);
}

TEST(VSTChannelClick, AnOutputChannelsClickValuesSwitchAndPanItsDeviceBussClick)
{
    auto group = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    // A group has the click value as well, but disabled; an output has it enabled.
    EXPECT_FALSE(group->getClickValue()->isEnabled());
    auto output = IPtr<VSTOutputChannel>::adopt(new VSTOutputChannel("Main", nullptr, 20000));
    ASSERT_TRUE(output->getClickValue()->isEnabled());
    ASSERT_EQ(output->getValueByTag(4116), output->getClickValue());
    ASSERT_EQ(output->getValueByTag(4118), output->getClickPanValue());
    EXPECT_EQ(output->getClickPanValue()->getFloat(), 16383.5f);
    EXPECT_NEAR(output->getClickVolumeValue()->getGain(), 1.0f, 1e-5f);
    VstOpVelkorOutputBus* device = output->getDriverBus();
    EXPECT_FALSE(device->isClickEnabled());
    output->getClickValue()->editInt(1);
    EXPECT_TRUE(device->isClickEnabled());
    // In side levels L0 is the left side at 0 dB, so hard left with gains of 1 and 0. No edited()
    // follows here, so typing a text has to reach the device bus by itself.
    output->getClickPanValue()->fromString(u"L0");
    EXPECT_NEAR(device->getClickGainLeft(), 1.0f, 1e-5f);
    EXPECT_NEAR(device->getClickGainRight(), 0.0f, 1e-5f);
    output->getClickVolumeValue()->editGain(0.5f);
    output->getClickPanValue()->setNormalized(0.75f);
    output->getClickPanValue()->edited();
    // At 0.75 of the range the sides get 0.25 and 0.75, each times the click volume of 0.5: 0.125
    // and 0.375.
    EXPECT_NEAR(device->getClickGainLeft(), 0.125f, 1e-4f);
    EXPECT_NEAR(device->getClickGainRight(), 0.375f, 1e-4f);
    output->getClickValue()->editInt(0);
    EXPECT_FALSE(device->isClickEnabled());
}

// A group channel fed with a sine on both sides into the fixture's stereo output.
class ChannelValuesGraphTest : public testing::GroupChannelGraphTest
{
protected:
    // Every frame of the last block is the sine of its side times the gains.
    void expectLastBlock(int64_t block, double gainLeft, double gainRight, const char* what)
    {
        std::vector<float> left;
        std::vector<float> right;
        // Three blocks are rendered and the vectors end up with the last of them, so what a change
        // does to the sound during the first two is left out of the check. Each call goes on where
        // the one before ended, which is why callers count 0, 3, 6. A failed ASSERT leaves this
        // helper alone, so the callers wrap it to stop the test too.
        ASSERT_NO_FATAL_FAILURE(render(block, block + 3, left, right));
        const int64_t first = (block + 2) * kChannelFrames;
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            // The sine is computed from the absolute frame, first + i, so a block dropped or
            // played twice would fail here just like a wrong gain.
            ASSERT_NEAR(left[size_t(i)], sineSample(first + i, 0) * gainLeft, 1e-5) << what << " frame " << i;
            ASSERT_NEAR(right[size_t(i)], sineSample(first + i, 1) * gainRight, 1e-5) << what << " frame " << i;
        }
    }
};

TEST_F(ChannelValuesGraphTest, EditingTheInputGainAndPhaseChangesWhatTheChannelPlays)
{
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(0, 1.0, 1.0, "as made"));
    channel_->getInputGainValue()->fromString(u"6.0206");
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(3, 2.0, 2.0, "+6 dB"));
    channel_->getInputPhaseValue()->editInt(1);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(6, -2.0, -2.0, "inverted"));
    // Gain and phase join in one factor: 6.0206 dB is a gain of 2, and the inverted phase gives it
    // the minus sign.
    EXPECT_NEAR(channel_->getInputFactor(), -2.0f, 1e-4f);
    // Set from code, the gain shows in the value.
    channel_->setInputPhase(false);
    channel_->setInputGain(0.5f);
    // The opposite direction: the setters must write to the values too, or a strip would go on
    // showing the gain and phase last edited.
    EXPECT_EQ(channel_->getInputPhaseValue()->getInt(), 0);
    EXPECT_NEAR(channel_->getInputGainValue()->getGain(), 0.5f, 1e-4f);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(9, 0.5, 0.5, "-6 dB from code"));
}

TEST_F(ChannelValuesGraphTest, BypassAllTakesEveryInsertOutOfTheSoundAndBringsBackThoseThatWereOn)
{
    // The inserts join with the graph stopped: the channel graph is made anew for them.
    root_->stopProcessing();
    std::vector<IPtr<APluginSlot>> slots;
    for (float gain : {0.5f, 0.25f}) {
        // Each insert is a gain plug-in inside an audio component, inside an effect, inside a
        // slot. The gains differ, so the output level alone tells which inserts are at work: 0.5,
        // 0.25, 0.125 for both, or 1 for none.
        auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(gain));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain"));
        effect->setAudioComponent(component);
        effect->setEnabled(true);
        slots.push_back(IPtr<APluginSlot>::adopt(new APluginSlot()));
        slots.back()->setPluginOperator(effect);
        ASSERT_TRUE(channel_->getInserts()->addSlot(slots.back()));
    }
    ASSERT_NO_FATAL_FAILURE(startGraph());
    // Switched off by its own switch ahead of the bypass, so that there is a mixed state for the
    // bypass to keep.
    slots[1]->setOn(false);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(0, 0.5, 0.5, "the first insert alone"));
    channel_->getBypassAllValue()->editInt(1);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(3, 1.0, 1.0, "all bypassed"));
    // Ending the bypass must restore what was on before and not switch each insert on, which would
    // give 0.5 * 0.25 = 0.125 instead of 0.5.
    channel_->getBypassAllValue()->editInt(0);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(6, 0.5, 0.5, "the second stays off"));
    EXPECT_FALSE(slots[1]->isOn());
    // With every insert on, switching back brings both.
    slots[1]->setOn(true);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(9, 0.125, 0.125, "both"));
    channel_->setBypassAll(true);
    EXPECT_EQ(channel_->getBypassAllValue()->getInt(), 1);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(12, 1.0, 1.0, "all bypassed from code"));
    channel_->setBypassAll(false);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(15, 0.125, 0.125, "both again"));
}

TEST_F(ChannelValuesGraphTest, EditingThePanValuePansTheChannel)
{
    VSTPanValue* pan = channel_->getPanner()->getPanXValue();
    ASSERT_EQ(channel_->getPanner()->getValueByName("panX"), pan);
    EXPECT_EQ(pan->getTag(), 4201);
    EXPECT_EQ(pan->getFloat(), 16383.5f);
    // The balance panner: hard left keeps the left side and silences the right one.
    pan->fromString(u"L0");
    EXPECT_EQ(channel_->getPanner()->getPanX(), 0.0f);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(0, 1.0, 0.0, "hard left"));
    pan->setNormalized(1.0f);
    pan->edited();
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(3, 0.0, 1.0, "hard right"));
    // The panner counts from 0 to 1 and its value from 0 to 32767, so 0.5 shows as 16383.5.
    channel_->getPanner()->setPanX(0.5f);
    EXPECT_EQ(pan->getFloat(), 16383.5f);
}

// Counts the changes a value announces.
class ChangeCounter : public FObject
{
public:
    // Messages other than kMsgChanged are passed over, so the count stands for announced changes
    // and nothing else.
    void update(FUnknown*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int32_t changes = 0;
};

// Each test gets a mixer of its own. Announcements can wait for an update pass, so deliver() runs
// one on demand and the tests decide when dependents hear of a change. output() finds a channel by
// its place among the outputs.
class ChannelEntriesTest : public ::testing::Test
{
protected:
    ChannelEntriesTest() { UpdateHandler::instance(true); }
    // The mixer is a plain pointer holding one reference, which is given back here. The tests do
    // not release the channels they get from it.
    ~ChannelEntriesTest() override { mixer->release(); }
    VSTChannel* output(int32_t index) const
    {
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    static void deliver() { UpdateHandler::instance(true)->triggerDeferedUpdates(); }

    // This initializer runs before the constructor's body, so the mixer is built ahead of the
    // instance(true) call there.
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(ChannelEntriesTest, TheMixersMeterPositionReachesEveryChannelsMeterSelectAndGraph)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_TRUE(audio && group);
    EXPECT_EQ(audio->getMeterSelectValue()->getInt(), 1);
    UValue* position = static_cast<UValue*>(mixer->getParameter(VSTMixerDevice::kValueMeterPosition));
    ASSERT_NE(position, nullptr);
    position->editInt(0);
    // The position must arrive twice in each channel: in the value that a strip shows and in the
    // process unit that does the metering.
    for (VSTChannel* channel : {audio, group, output(0)}) {
        EXPECT_EQ(channel->getMeterSelectValue()->getInt(), 0) << channel->getDeviceNodeName();
        EXPECT_EQ(channel->getProcessUnit()->getMeterPosition(), VstProcessChannel::kMeterInput);
    }
    // One channel's own edit moves its meter alone.
    audio->getMeterSelectValue()->editInt(2);
    EXPECT_EQ(audio->getMeterPosition(), 2);
    EXPECT_EQ(audio->getProcessUnit()->getMeterPosition(), VstProcessChannel::kMeterPostFader);
    // The group keeps the input position that came from the mixer, which shows that the audio
    // channel's edit did not spread.
    EXPECT_EQ(group->getProcessUnit()->getMeterPosition(), VstProcessChannel::kMeterInput);
    // Positions outside 0 to 3 change nothing.
    audio->setMeterPosition(7);
    EXPECT_EQ(audio->getMeterSelectValue()->getInt(), 2);
}

TEST_F(ChannelEntriesTest, MeterAndStreamCountsFollowTheChannelsBusses)
{
    mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::k51, false);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    auto* mic = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    ASSERT_TRUE(audio && mic);
    EXPECT_EQ(mic->getStreamCountValue()->getInt(), 1);
    EXPECT_EQ(mic->getMeterCountValue()->getInt(), 1);
    EXPECT_EQ(output(0)->getStreamCountValue()->getInt(), 6);
    EXPECT_EQ(output(0)->getMeterCountValue()->getInt(), 6);
    EXPECT_EQ(output(0)->getMeter().getCount(), 6);
    // An audio channel takes its stereo track and meters, behind its panner, the 5.1 output it
    // feeds; at its input it meters the track.
    EXPECT_EQ(audio->getStreamCountValue()->getInt(), 2);
    // Two streams but six meters: the two counts are separate and must not be used in place of
    // each other.
    EXPECT_EQ(audio->getMeterCountValue()->getInt(), 6);
    audio->getMeterSelectValue()->editInt(0);
    // Moving the metering point changes the count with no bus touched, so whatever is sized by the
    // meter count has to follow this value and not just the bus arrangement.
    EXPECT_EQ(audio->getMeterCountValue()->getInt(), 2);
    EXPECT_EQ(audio->getMeter().getCount(), 2);
    ASSERT_TRUE(mixer->setBusArrangement(output(0), ASpeakerArrangement(ASpeakerArrangement::kStereo)));
    EXPECT_EQ(output(0)->getStreamCountValue()->getInt(), 2);
    EXPECT_EQ(output(0)->getMeterCountValue()->getInt(), 2);
}

TEST_F(ChannelEntriesTest, AnOutputRoutingChangeAnnouncesIoChanged)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_TRUE(audio && group);
    auto counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    audio->getIoChangedValue()->addDependent(counter.get());
    // Announcements still waiting from the set-up are delivered here, so that they do not fall
    // into the count taken after it.
    deliver();
    const int32_t before = counter->changes;
    // The routing value takes the uid of the target bus as its number, not an index in a list.
    audio->getOutputBusValue()->setInt(static_cast<int32_t>(group->getOwnBus()->getBusUid()));
    deliver();
    ASSERT_EQ(audio->getOutputBus(), group->getOwnBus());
    // One more pass, in case the rerouting done in the first has queued its announcement. After
    // both, exactly one change is expected.
    deliver();
    EXPECT_EQ(counter->changes, before + 1);
    // The input side is no output routing.
    audio->getInputGainValue()->setGain(2.0f);
    deliver();
    EXPECT_EQ(counter->changes, before + 1);
    // The counter ends with this test body, while the mixer lives until the fixture is destroyed,
    // so the link is cut while both still exist.
    FObject::removeDependent(static_cast<IDependent*>(audio->getIoChangedValue()), counter.get());
}

TEST_F(ChannelEntriesTest, RoutesAndBussesAnnounceTheMixersRoutingTarget)
{
    UValue* target = mixer->getValueByName("routingTarget");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(mixer->getParameter(VSTMixerDevice::kValueRoutingTarget), target);
    auto counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    target->addDependent(counter.get());
    deliver();
    // Each step is announced by the next pass.
    const struct
    {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"an output bus added", [this] { mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false); }},
        {"a group added", [this] { mixer->createChannel(nullptr, kChannelGroup); }},
        {"an output routed",
         [this] {
             auto* group = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelGroup, 0));
             // A null bus takes the group's output away, which has to be announced like a route to
             // another bus.
             group->setOutputBus(nullptr);
         }},
        {"a child bus added",
         [this] {
             auto* main = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
             mixer->addChildBus(main, "Side", ASpeakerArrangement(ASpeakerArrangement::kMono));
         }},
        {"a group removed",
         [this] { mixer->removeChannel(static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelGroup, 0))); }},
    };
    // The steps run in order and build on each other: the group made by the second is rerouted by
    // the third and removed by the last, and the child bus joins the output added by the first. In
    // another order a lookup could come back without its channel.
    for (const auto& s : steps) {
        const int32_t before = counter->changes;
        s.step();
        deliver();
        // More than one announcement for a step is accepted, and the baseline is taken anew before
        // each, so a silent step cannot hide behind an earlier one.
        EXPECT_GT(counter->changes, before) << s.what;
    }
    FObject::removeDependent(static_cast<IDependent*>(target), counter.get());
}

TEST_F(ChannelEntriesTest, EditingTheNameRenamesTheChannelAndItsBus)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_TRUE(group);
    EXPECT_STREQ(group->getNameValue()->getString().text8(), group->getDeviceNodeName());
    // Sets the string and reports it as an edit, which is what makes the channel rename itself and
    // its bus.
    group->getNameValue()->setStringAndEdit(String("Drums"));
    EXPECT_STREQ(group->getDeviceNodeName(), "Drums");
    EXPECT_STREQ(group->getOwnBus()->getName().text8(), "Drums");
    // An empty name is refused: the value shows the name again.
    group->getNameValue()->setStringAndEdit(String(""));
    EXPECT_STREQ(group->getDeviceNodeName(), "Drums");
    // The refusal must reach the value as well, or a strip would show an empty name for a channel
    // still called Drums.
    EXPECT_STREQ(group->getNameValue()->getString().text8(), "Drums");
    // A rename from code shows in the value.
    group->setChannelName("Bass");
    EXPECT_STREQ(group->getNameValue()->getString().text8(), "Bass");
    EXPECT_STREQ(group->getOwnBus()->getName().text8(), "Bass");
}

// Bus names are unique in each direction: a bus renamed to the name of another of its
// direction takes the next free "%s %d", so that the routing menus and the stored set-ups tell
// the two apart; its own name, and a name of the other direction, it keeps.
TEST_F(ChannelEntriesTest, ABusRenamedToTheNameOfAnotherOfItsDirectionIsNumbered)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    mixer->addInputBusOfType("Line", ASpeakerArrangement::kStereo, false);
    auto* main = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    auto* cue = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 1));
    auto* line = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    ASSERT_TRUE(main && cue && line);
    cue->getNameValue()->setStringAndEdit(String("Main"));
    // Main is taken among the outputs and the numbering begins at 2. The value, the channel, its
    // main bus and its driver bus must agree on the numbered name, not on the typed one.
    EXPECT_STREQ(cue->getDeviceNodeName(), "Main 2");
    EXPECT_STREQ(cue->getNameValue()->getString().text8(), "Main 2");
    EXPECT_STREQ(cue->getMainBus()->getName().text8(), "Main 2");
    EXPECT_STREQ(cue->getDriverBus()->getName().text8(), "Main 2");
    EXPECT_EQ(mixer->getBusCollection()->findBusByName(busKindMask(kVstBusOutputChannel), "Main"), main->getMainBus());
    // Typing the name a channel already has must not count as a clash with itself, or confirming
    // an unchanged name would number it.
    main->getNameValue()->setStringAndEdit(String("Main"));
    EXPECT_STREQ(main->getDeviceNodeName(), "Main");
    line->getNameValue()->setStringAndEdit(String("Main"));
    EXPECT_STREQ(line->getDeviceNodeName(), "Main") << "an input may share an output's name";
    EXPECT_STREQ(line->getInputBus()->getName().text8(), "Main");
    mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
    auto* mic = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 1));
    ASSERT_NE(mic, nullptr);
    mic->getNameValue()->setStringAndEdit(String("Main"));
    // Line has just taken Main among the inputs, so this one is numbered. It becomes Main 2
    // although an output already has that name, as each direction counts for itself.
    EXPECT_STREQ(mic->getDeviceNodeName(), "Main 2");
    EXPECT_STREQ(mic->getRecorder()->getName().text8(), "Main 2");
}

TEST_F(ChannelEntriesTest, EditingSelectedSelectsTheChannelAloneInTheMixer)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VSTChannel* first = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* second = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_TRUE(first && second);
    mixer->selectOnlyChannel(first);
    EXPECT_EQ(first->getSelectedValue()->getInt(), 1);
    // Editing the value works as a single selection: the other channel is deselected and its value
    // must show that too.
    second->getSelectedValue()->editInt(1);
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(first->getSelectedValue()->getInt(), 0);
    EXPECT_EQ(mixer->getSelectedIndex(), mixer->getChannelIndex(second));
    second->getSelectedValue()->editInt(0);
    EXPECT_FALSE(second->isSelected());
    // Deselecting does not hand the selection back to the first channel; with none selected the
    // index is -1.
    EXPECT_EQ(mixer->getSelectedIndex(), -1);
}

TEST_F(ChannelEntriesTest, TheMixersListenPositionReachesEveryChannel)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->getListenPositionValue()->getInt(), 1);
    mixer->getValueByName("listenPos")->editInt(0);
    for (VSTChannel* channel : {audio, output(0)}) {
        EXPECT_EQ(channel->getListenPositionValue()->getInt(), 0);
        EXPECT_EQ(channel->getListenPosition(), 0);
    }
    // A strip binds the mixer's position.
    EXPECT_EQ(audio->getController()->getValue("listenPos"), mixer->getValueByName("listenPos"));
    // This channel is not made by the mixer, so there is no shared position for it and its
    // controller answers with the channel's own value.
    auto loose = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    EXPECT_EQ(loose->getController()->getValue("listenPos"), loose->getListenPositionValue());
    // A channel's own edit moves its position alone; positions past 1 change nothing.
    audio->getListenPositionValue()->editInt(1);
    EXPECT_EQ(audio->getListenPosition(), 1);
    EXPECT_EQ(output(0)->getListenPosition(), 0);
    audio->setListenPosition(5);
    EXPECT_EQ(audio->getListenPosition(), 1);
}

} // namespace
} // namespace vorn
