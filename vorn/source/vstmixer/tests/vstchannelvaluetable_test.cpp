// Tests of a channel's value table (its entries, the queries over them, the binding of the
// values it answers, the normalized conversions) and of the input gain, input phase and pan
// values driving the channel graph: a sine through a group channel, its output checked sample by
// sample; and of the click values driving an output channel's device bus.
#include "vstmixer/vstchannel.h"

#include "base/fstring.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstopvelkorbus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::kChannelFrames;
using testing::sineSample;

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
        const int32_t tag = ask(*channel, VSTChannel::kTableTagAt, i).number;
        ASSERT_GT(tag, 0) << i;
        tags.insert(tag);
        const std::string key = ask(*channel, VSTChannel::kTableKeyOf, tag).text.text8();
        keys.insert(key);
        // Every title falls back to the key, every short title to the title.
        EXPECT_FALSE(ask(*channel, VSTChannel::kTableTitleOf, tag).text.isEmpty()) << key;
        EXPECT_FALSE(ask(*channel, VSTChannel::kTableShortTitleOf, tag).text.isEmpty()) << key;
    }
    EXPECT_EQ(tags.size(), 37u);
    EXPECT_EQ(keys.size(), 37u);
    VSTChannel::ValueTableAnswer past;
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
    // An entry whose value the channel does not have answers none.
    EXPECT_EQ(channel->getValueByTag(4115), nullptr);
    EXPECT_EQ(channel->getValueByTag(1026), nullptr);
}

TEST(VSTChannelValueTable, TheVolumeConvertsThroughTheFaderCurveAndOtherTagsPassThrough)
{
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    const float unity = static_cast<float>(GainCurve::kUnityPosition / GainCurve::kMaxPosition);
    EXPECT_NEAR(channel->toNormalized(1025, 1.0f), unity, 1e-6f);
    EXPECT_NEAR(channel->toNormalized(1025, 2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(channel->fromNormalized(1025, unity), 1.0f, 1e-5f);
    EXPECT_NEAR(channel->fromNormalized(1025, 1.0f), 2.0f, 1e-5f);
    EXPECT_EQ(channel->toNormalized(1027, 0.3f), 0.3f);
    EXPECT_EQ(channel->fromNormalized(4099, 0.7f), 0.7f);
}

TEST(VSTChannelClick, AnOutputChannelsClickValuesSwitchAndPanItsDeviceBussClick)
{
    auto group = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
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
    output->getClickPanValue()->fromString(u"L0");
    EXPECT_NEAR(device->getClickGainLeft(), 1.0f, 1e-5f);
    EXPECT_NEAR(device->getClickGainRight(), 0.0f, 1e-5f);
    output->getClickVolumeValue()->editGain(0.5f);
    output->getClickPanValue()->setNormalized(0.75f);
    output->getClickPanValue()->edited();
    EXPECT_NEAR(device->getClickGainLeft(), 0.125f, 1e-4f);
    EXPECT_NEAR(device->getClickGainRight(), 0.375f, 1e-4f);
    output->getClickValue()->editInt(0);
    EXPECT_FALSE(device->isClickEnabled());
}

// A group channel fed with a sine on both sides into the fixture's stereo output.
class ChannelValuesGraphTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        testing::ChannelGraphTest::SetUp();
        channel_ = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
        channel_->getPanner()->setArrangements(2, 2);
        root_->addChild(channel_->getProcessingUnit());
        channel_->setOutputBus(outputBus());
        addChannelFrom(testing::sine(0), nullptr, channel_->getOwnBus());
        startGraph();
    }
    void TearDown() override
    {
        root_->stopProcessing();
        root_->removeChild(channel_->getProcessingUnit());
        channel_ = nullptr;
        testing::ChannelGraphTest::TearDown();
    }
    // The output's two sides over the blocks; the last block is the steady one.
    void render(int64_t from, int64_t to, std::vector<float>& left, std::vector<float>& right)
    {
        left.clear();
        right.clear();
        for (int64_t b = from; b < to; ++b) {
            ASSERT_TRUE(runBlock(b));
            float* const* out = outputBus()->getOutputs(0);
            left.assign(out[0], out[0] + kChannelFrames);
            right.assign(out[1], out[1] + kChannelFrames);
        }
    }
    // Every frame of the last block is the sine of its side times the gains.
    void expectLastBlock(int64_t block, double gainLeft, double gainRight, const char* what)
    {
        std::vector<float> left;
        std::vector<float> right;
        ASSERT_NO_FATAL_FAILURE(render(block, block + 3, left, right));
        const int64_t first = (block + 2) * kChannelFrames;
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            ASSERT_NEAR(left[size_t(i)], sineSample(first + i, 0) * gainLeft, 1e-5) << what << " frame " << i;
            ASSERT_NEAR(right[size_t(i)], sineSample(first + i, 1) * gainRight, 1e-5) << what << " frame " << i;
        }
    }

    IPtr<VSTGroupChannel> channel_;
};

TEST_F(ChannelValuesGraphTest, EditingTheInputGainAndPhaseChangesWhatTheChannelPlays)
{
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(0, 1.0, 1.0, "as made"));
    channel_->getInputGainValue()->fromString(u"6.0206");
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(3, 2.0, 2.0, "+6 dB"));
    channel_->getInputPhaseValue()->editInt(1);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(6, -2.0, -2.0, "inverted"));
    EXPECT_NEAR(channel_->getInputFactor(), -2.0f, 1e-4f);
    // Set from code, the gain shows in the value.
    channel_->setInputPhase(false);
    channel_->setInputGain(0.5f);
    EXPECT_EQ(channel_->getInputPhaseValue()->getInt(), 0);
    EXPECT_NEAR(channel_->getInputGainValue()->getGain(), 0.5f, 1e-4f);
    ASSERT_NO_FATAL_FAILURE(expectLastBlock(9, 0.5, 0.5, "-6 dB from code"));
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
    channel_->getPanner()->setPanX(0.5f);
    EXPECT_EQ(pan->getFloat(), 16383.5f);
}

} // namespace
} // namespace vorn
