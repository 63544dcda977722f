// Tests of the channel meters: the bar layout for the meter count and width, the combined bar,
// the meter-law positions of the channel's meter values, the bars following the channel's meter
// count, and the click that toggles peak hold.
#include "vstmixer/vstmeterscale.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Collects the meter's direct subviews in their order, which the tests use as the bar's index. The
// cast is unchecked, so it relies on the meter holding nothing but bars.
std::vector<VstMeterBitmapScale*> barsOf(const VstMeterScale& meter)
{
    std::vector<VstMeterBitmapScale*> bars;
    for (UView* view = meter.getFirstSubView(); view; view = meter.getNextSubView(view))
        bars.push_back(static_cast<VstMeterBitmapScale*>(view));
    return bars;
}

class VstMeterScaleTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        mixer_ = new VSTMixerDevice();
    }
    void TearDown() override
    {
        // The views go first, as meters refer to a channel of the mixer released below.
        ControlTest::TearDown();
        mixer_->release();
    }
    // A bus channel of the arrangement: its meters are its speakers.
    VSTChannel* channelOf(int32_t arrangementType)
    {
        // A call adds another output bus and answers the last one, so a test may ask for several
        // channels in turn.
        mixer_->addOutputBusOfType("Out", arrangementType, false);
        return static_cast<VSTChannel*>(mixer_->getChannelOfKind(kChannelOutput, mixer_->countChannelsOfKind(kChannelOutput) - 1));
    }
    // The count value sets the number of bars, apart from the channel's own number of meters;
    // small asks for one combined bar.
    VstMeterScale* makeMeter(int32_t width, int32_t bars, VSTChannel* channel, bool small = false)
    {
        auto count = IPtr<UIntValue>::adopt(new UIntValue(0, 32));
        count->setInt(bars);
        auto* meter = new VstMeterScale(URect(10, 10, 10 + width, 110), count, channel, nullptr, nullptr, UPoint(0, 0), small);
        show(meter);
        return meter;
    }

    VSTMixerDevice* mixer_ = nullptr;
};

TEST_F(VstMeterScaleTest, BarsAreLaidOutForTheCountAndWidth)
{
    struct Bar
    {
        // Counted from the meter's own left edge, not the window's: the meter stands at 10, yet
        // the first bar of a narrow meter is at 0.
        int32_t left;
        int32_t width;
        // Equal to left in all rows, so a bar takes its picture from the place where it stands in
        // the meter.
        int32_t offsetX;
    };
    struct Case
    {
        int32_t arrangement;
        int32_t width;
        int32_t bars;
        std::vector<Bar> expected;
    };
    // Two bars in 40 are 16 wide with 3 between them. One bar in 30 is 9 wide and centred, as (30
    // - 9) / 2 is 10. Six bars in 18 get 3 each, 2 for the bar and 1 for the gap; in 4 there is no
    // room for six, so one bar fills the width. A count of 0 makes no bars.
    const Case cases[] = {
        {ASpeakerArrangement::kStereo, 40, 2, {{2, 16, 2}, {21, 16, 21}}},
        {ASpeakerArrangement::kMono, 30, 1, {{10, 9, 10}}},
        {ASpeakerArrangement::k51, 4, 6, {{0, 4, 0}}},
        {ASpeakerArrangement::k51, 18, 6, {{0, 2, 0}, {3, 2, 3}, {6, 2, 6}, {9, 2, 9}, {12, 2, 12}, {15, 2, 15}}},
        {ASpeakerArrangement::kStereo, 40, 0, {}},
    };
    for (const Case& c : cases) {
        VstMeterScale* meter = makeMeter(c.width, c.bars, channelOf(c.arrangement));
        const std::vector<VstMeterBitmapScale*> bars = barsOf(*meter);
        // Stops the test on a wrong count, since the loop below uses one index for both lists.
        ASSERT_EQ(bars.size(), c.expected.size()) << c.width << " " << c.bars;
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i]->getFrameRect().left, c.expected[i].left) << c.width << " bar " << i;
            EXPECT_EQ(bars[i]->getFrameRect().getWidth(), c.expected[i].width) << c.width << " bar " << i;
            EXPECT_EQ(bars[i]->getFrameRect().getHeight(), 100);
            EXPECT_EQ(bars[i]->getBitmapOffset().x, c.expected[i].offsetX) << c.width << " bar " << i;
        }
    }
}

TEST_F(VstMeterScaleTest, BarsShowTheChannelsMeterValuesByTheMeterLaw)
{
    VSTChannel* channel = channelOf(ASpeakerArrangement::kStereo);
    VstMeterScale* meter = makeMeter(40, 2, channel);
    std::vector<VstMeterBitmapScale*> bars = barsOf(*meter);
    ASSERT_EQ(bars.size(), 2u);
    // Bar i takes the level from "meter" plus i and its second value, the maximum, from "meterMax"
    // plus i.
    EXPECT_EQ(bars[1]->getValue(), channel->findMeterValue("meter1"));
    EXPECT_EQ(bars[1]->getSecondValue(), channel->findMeterValue("meterMax1"));
    // Set to 2.0, the bar is expected at the position of the square root of 2, about 1.414, which
    // is practically the top of the scale.
    channel->findMeterValue("meter1")->setFloat(2.0f);
    const float top = bars[1]->getNormalizedValue();
    EXPECT_NEAR(top, gGainCurve.meterPosition(std::sqrt(2.0)), 1e-6);
    EXPECT_GT(top, 0.999f);
    channel->findMeterValue("meter0")->setFloat(1.0f);
    EXPECT_NEAR(bars[0]->getNormalizedValue(), gGainCurve.meterPosition(1.0), 1e-6);
    // The maximum is a value of its own, so raising the level alone leaves it at 0.
    EXPECT_EQ(bars[0]->getNormalizedSecond(), 0.0f);
    // A plain value has no meter position.
    auto plain = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    plain->setInt(10);
    // Never shown, so no parent view takes charge of it and the test releases it itself.
    auto* bar = new VstMeterBitmapScale(URect(0, 0, 4, 20), plain, nullptr, nullptr, nullptr, UPoint(0, 0));
    EXPECT_EQ(bar->getNormalizedValue(), 0.0f);
    bar->release();
}

// A width of 40 has room for two bars, as the layout test shows, so the single bar here comes from
// the small setting. It reads the values that combine the channel's meters.
TEST_F(VstMeterScaleTest, ASmallMeterShowsOneCombinedBar)
{
    VSTChannel* channel = channelOf(ASpeakerArrangement::kStereo);
    VstMeterScale* meter = makeMeter(40, 2, channel, true);
    std::vector<VstMeterBitmapScale*> bars = barsOf(*meter);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->getValue(), channel->findMeterValue("allMeter"));
    EXPECT_EQ(bars[0]->getSecondValue(), channel->findMeterValue("allMeterMax"));
    // Without a channel there are no bars.
    EXPECT_TRUE(barsOf(*makeMeter(40, 2, nullptr)).empty());
}

TEST_F(VstMeterScaleTest, ANewCountLaysTheBarsOutAgain)
{
    auto count = IPtr<UIntValue>::adopt(new UIntValue(0, 32));
    count->setInt(2);
    // Makes a change reach the meter within setInt; otherwise the test would have to trigger the
    // deferred updates before looking.
    count->setImmediate(true);
    auto* meter = new VstMeterScale(URect(10, 10, 50, 110), count, channelOf(ASpeakerArrangement::k51), nullptr, nullptr,
                                    UPoint(0, 0), false);
    show(meter);
    // The channel has six meters, yet the count value asks for two, and the count decides.
    EXPECT_EQ(barsOf(*meter).size(), 2u);
    count->setInt(6);
    EXPECT_EQ(barsOf(*meter).size(), 6u);
}

TEST_F(VstMeterScaleTest, AMeterOnTheChannelsCountFollowsItsBusArrangement)
{
    VSTChannel* channel = channelOf(ASpeakerArrangement::kStereo);
    // The name has to lead to the very object the channel updates, or a meter built on it would
    // miss the change of arrangement.
    UValue* count = channel->getController()->getValue("vuCount");
    ASSERT_EQ(count, channel->getMeterCountValue());
    auto* meter = new VstMeterScale(URect(10, 10, 70, 110), count, channel, nullptr, nullptr, UPoint(0, 0), false);
    show(meter);
    EXPECT_EQ(barsOf(*meter).size(), 2u);
    ASSERT_TRUE(mixer_->setBusArrangement(channel, ASpeakerArrangement(ASpeakerArrangement::k51)));
    // The new count arrives as a deferred update, so the bars change once the updates are
    // delivered.
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    EXPECT_EQ(barsOf(*meter).size(), 6u);
}

TEST_F(VstMeterScaleTest, TheChannelsMeterValuesFollowItsMeters)
{
    VSTChannel* channel = channelOf(ASpeakerArrangement::kStereo);
    UFloatValue* right = channel->findMeterValue("meter1");
    UFloatValue* all = channel->findMeterValue("allMeterMax");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(all, nullptr);
    // A stereo channel has meters 0 and 1. An index past them, a negative one, a missing one and
    // names that merely resemble a meter's all have to give null.
    for (const char* bad : {"meter2", "meterMax-1", "meter", "allMeters", "level0"})
        EXPECT_EQ(channel->findMeterValue(bad), nullptr) << bad;
    const float block[4] = {0.5f, -0.5f, 0.25f, 0.0f};
    // Just the right side gets samples, with a peak of 0.5 in either sign, so its level must rise
    // above 0 and the combined maximum must follow the meter's own.
    channel->getPeakTap()->feed(1, block, 4);
    ASSERT_TRUE(channel->updateMeters(1000000000, false, false));
    EXPECT_FLOAT_EQ(right->getFloat(), channel->getMeter().getLevel(1));
    EXPECT_GT(right->getFloat(), 0.0f);
    EXPECT_FLOAT_EQ(all->getFloat(), channel->getMeter().getAllMaximum());
}

TEST_F(VstMeterScaleTest, AClickTogglesPeakHold)
{
    VstMeterScale* meter = makeMeter(40, 2, channelOf(ASpeakerArrangement::kStereo));
    // The setting may start either way, so the test compares with what it found; the second click
    // brings it back.
    const bool before = mixer_->isMeterHold();
    press(meter, UPoint(5, 5));
    EXPECT_EQ(mixer_->isMeterHold(), !before);
    press(meter, UPoint(5, 5));
    EXPECT_EQ(mixer_->isMeterHold(), before);
}

} // namespace
} // namespace vorn
