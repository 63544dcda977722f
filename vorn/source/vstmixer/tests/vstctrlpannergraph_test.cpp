// Tests of the channel panner in the audio path: a mono channel panned through its channel graph
// reaches the two outputs with the pan law's gains, moves there within one ramp when panned
// again, a stereo channel keeps its signal under the balance panner at the centre, and a stored
// channel's pan positions, stereo pan type, law and bypass are heard again after a reload.
#include "vstmixer/vstctrlpanner.h"

#include "collect/fattributes.h"
#include "vstaudioplug/vstplugpanner.h"
#include "vstmixer/tests/groupchannelgraphtesting.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopoutputpatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

using testing::kChannelFrames;
using testing::throughTheArchive;
using testing::sineSample;

// The gains each law gives a position, worked out from the law's centre gain g: the -6, -3 and
// -4.5 dB laws are straight lines from (1, 0) through (g, g) to (0, 1); the 0 dB law keeps the
// near side at 1; equal power is the quarter circle.
void expectedGains(int32_t law, double x, double& left, double& right)
{
    if (law == 4) {
        left = std::cos(x * M_PI / 2.0);
        right = std::sin(x * M_PI / 2.0);
        return;
    }
    if (law == 2) {
        left = x <= 0.5 ? 1.0 : 2.0 * (1.0 - x);
        right = x >= 0.5 ? 1.0 : 2.0 * x;
        return;
    }
    const double g = law == 0 ? 0.5 : law == 1 ? std::sqrt(0.5) : std::pow(2.0, -0.75);
    if (std::fabs(x - 0.5) < 1e-4) {
        left = right = g;
    } else if (x < 0.5) {
        left = 1.0 - 2.0 * (1.0 - g) * x;
        right = 2.0 * g * x;
    } else {
        left = 2.0 * g * (1.0 - x);
        right = (2.0 * g - 1.0) + 2.0 * (1.0 - g) * x;
    }
}

class PannerGraphTest : public testing::ChannelGraphTest
{
protected:
    void TearDown() override
    {
        effects_.clear();
        testing::ChannelGraphTest::TearDown();
        panners_.clear();
    }
    // A channel fed by a mono sine through a new panner's operator into the stereo output bus.
    VstCtrlPanner* addMonoChannel(int32_t law, float position)
    {
        auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
        panner->setPanLaw(law);
        panner->setPanX(position);
        auto effect = IPtr<VstOpEffect>::adopt(panner->createEffectOperator());
        EXPECT_TRUE(effect);
        auto source = testing::sine(0);
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        source->setArrangements(&mono, &mono);
        addChannelFrom(source, effect, outputBus());
        effects_.push_back(effect);
        panners_.push_back(panner);
        return panner.get();
    }
    // Both output channels of the blocks from..to.
    void render(int64_t from, int64_t to, std::vector<float>& left, std::vector<float>& right)
    {
        for (int64_t b = from; b < to; ++b) {
            ASSERT_TRUE(runBlock(b));
            float* const* out = outputBus()->getOutputs(0);
            left.insert(left.end(), out[0], out[0] + kChannelFrames);
            right.insert(right.end(), out[1], out[1] + kChannelFrames);
        }
    }

    std::vector<IPtr<VstOpEffect>> effects_;
    std::vector<IPtr<VstCtrlPanner>> panners_;
};

TEST_F(PannerGraphTest, AMonoChannelReachesBothOutputsWithThePanLawsGains)
{
    struct Case
    {
        int32_t law;
        float position;
    };
    const Case cases[] = {{0, 0.25f}, {1, 0.5f}, {1, 0.2f}, {1, 0.9f}, {2, 0.3f}, {2, 0.75f}, {3, 0.6f}, {4, 0.5f},
                          {4, 0.1f}};
    for (const Case& c : cases) {
        // A fresh graph for every case after the first.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        addMonoChannel(c.law, c.position);
        startGraph();
        std::vector<float> left;
        std::vector<float> right;
        render(0, 3, left, right);
        double gainL = 0.0;
        double gainR = 0.0;
        expectedGains(c.law, c.position, gainL, gainR);
        for (size_t i = 0; i < left.size(); ++i) {
            const double x = sineSample(int64_t(i), 0);
            ASSERT_NEAR(left[i], x * gainL, 1e-5) << "law " << c.law << " at " << c.position << " frame " << i;
            ASSERT_NEAR(right[i], x * gainR, 1e-5) << "law " << c.law << " at " << c.position << " frame " << i;
        }
    }
}

TEST_F(PannerGraphTest, APanMoveRampsOverOneBlockAndThenHoldsTheNewGains)
{
    VstCtrlPanner* panner = addMonoChannel(1, 0.5f);
    startGraph();
    std::vector<float> left;
    std::vector<float> right;
    render(0, 2, left, right);
    panner->setPanX(0.0f);
    left.clear();
    right.clear();
    render(2, 5, left, right);
    const size_t ramp = size_t(kChannelFrames);
    // During the ramp the left gain climbs from the centre's towards 1 and the right one falls.
    const double first = sineSample(2 * kChannelFrames + 1, 0);
    EXPECT_LT(std::fabs(left[1]), std::fabs(first) * 1.0 + 1e-6);
    for (size_t i = ramp; i < left.size(); ++i) {
        const double x = sineSample(int64_t(2 * kChannelFrames) + int64_t(i), 0);
        ASSERT_NEAR(left[i], x, 1e-5) << i;
        ASSERT_NEAR(right[i], 0.0, 1e-5) << i;
    }
    bool ramped = false;
    for (size_t i = 1; i < ramp - 1; ++i) {
        const double x = sineSample(int64_t(2 * kChannelFrames) + int64_t(i), 0);
        if (std::fabs(x) > 0.1 && std::fabs(right[i] / x) > 1e-3 && std::fabs(right[i] / x) < std::sqrt(0.5) - 1e-3)
            ramped = true;
    }
    EXPECT_TRUE(ramped) << "the right gain passes between the centre's and 0 during the ramp";
}

TEST_F(PannerGraphTest, AStereoChannelPassesUnchangedThroughTheCentredBalancePanner)
{
    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    auto effect = IPtr<VstOpEffect>::adopt(panner->createEffectOperator());
    ASSERT_TRUE(effect);
    addChannelFrom(testing::sine(0), effect, outputBus());
    startGraph();
    std::vector<float> left;
    std::vector<float> right;
    render(0, 2, left, right);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_NEAR(left[i], sineSample(int64_t(i), 0), 1e-6) << i;
        ASSERT_NEAR(right[i], sineSample(int64_t(i), 1), 1e-6) << i;
    }
    // Balance to the left: the right side falls by the position, the left stays.
    panner->setPanX(0.25f);
    left.clear();
    right.clear();
    render(2, 4, left, right);
    for (size_t i = size_t(kChannelFrames); i < left.size(); ++i) {
        const int64_t frame = 2 * kChannelFrames + int64_t(i);
        ASSERT_NEAR(left[i], sineSample(frame, 0), 1e-6) << i;
        ASSERT_NEAR(right[i], sineSample(frame, 1) * 0.5, 1e-6) << i;
    }
    effects_.push_back(effect);
    panners_.push_back(panner);
}

TEST(VSTChannelPanner, TheChannelGraphRunsThePannersOperatorAlsoAfterARebuild)
{
    auto channel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr));
    VstOpEffect* effect = channel->getPannerOperator();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(channel->getProcessUnit()->getMainOutputPatcher()->getOperator(), effect);
    EXPECT_TRUE(effect->isEnabled());
    EXPECT_EQ(effect->getController(), channel->getPanner());
    ASSERT_NE(effect->getAudioComponent()->getProcessor(), nullptr);
    auto* plugin = static_cast<VstPlugPanner*>(effect->getAudioComponent()->getProcessor());
    EXPECT_TRUE(plugin->isTypeOf("VstPlugPanner"));
}

using PannerStateGraphTest = testing::GroupChannelGraphTest;

TEST_F(PannerStateGraphTest, AStoredChannelsPanningIsHeardAgainAfterItIsReloaded)
{
    struct Case
    {
        const char* what;
        int32_t type;
        float panX;
        float panX2;
        int32_t law;
        bool bypass;
        int32_t mode;
    };
    const Case cases[] = {
        {"balance to the left", VstCtrlPanner::kStereoBalance, 0.25f, 0.5f, 1, false, VSTChannel::kRestoreProject},
        {"balance to the right, settings", VstCtrlPanner::kStereoBalance, 0.8f, 0.5f, 0, false,
         VSTChannel::kRestoreSettings},
        {"dual at -3 dB", VstCtrlPanner::kStereoDual, 0.2f, 0.7f, 1, false, VSTChannel::kRestoreProject},
        {"combined, equal power, settings", VstCtrlPanner::kStereoCombined, 0.1f, 0.6f, 4, false,
         VSTChannel::kRestoreSettings},
        {"dual at -4.5 dB", VstCtrlPanner::kStereoDual, 0.9f, 0.3f, 3, false, VSTChannel::kRestoreProject},
        {"dual bypassed", VstCtrlPanner::kStereoDual, 0.3f, 0.6f, 1, true, VSTChannel::kRestoreProject},
        {"balance bypassed, settings", VstCtrlPanner::kStereoBalance, 0.0f, 0.5f, 1, true,
         VSTChannel::kRestoreSettings},
    };
    int64_t block = 0;
    for (const Case& c : cases) {
        auto source = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 2", nullptr, nullptr));
        VstCtrlPanner* panner = source->getPanner();
        panner->setArrangements(2, 2);
        panner->setStereoPanType(c.type);
        panner->setPanX(c.panX);
        panner->setPanX2(c.panX2);
        panner->setPanLaw(c.law);
        panner->setBypass(c.bypass);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(source->store(*stored)) << c.what;
        IPtr<FAttributes> reopened = throughTheArchive(*stored);
        ASSERT_TRUE(reopened) << c.what;
        ASSERT_TRUE(VSTChannel::isRestorable(*reopened, -1)) << c.what;
        // The channel in the graph plays as made, then takes the stored record.
        std::vector<float> left;
        std::vector<float> right;
        ASSERT_NO_FATAL_FAILURE(render(block, block + 1, left, right));
        ASSERT_TRUE(channel_->restoreState(*reopened, c.mode)) << c.what;
        ASSERT_NO_FATAL_FAILURE(render(block + 1, block + 4, left, right));
        const int64_t first = (block + 3) * kChannelFrames;
        block += 4;
        // Bypassed, dual passes each side to its own and balance both at unity.
        const bool split = c.type != VstCtrlPanner::kStereoBalance;
        double l1 = 1.0;
        double r1 = 0.0;
        double l2 = 0.0;
        double r2 = 1.0;
        if (!c.bypass && split) {
            expectedGains(c.law, c.panX, l1, r1);
            expectedGains(c.law, c.panX2, l2, r2);
        } else if (!c.bypass) {
            expectedGains(2, c.panX, l1, r2);
        }
        for (int32_t i = 0; i < kChannelFrames; ++i) {
            const double s0 = sineSample(first + i, 0);
            const double s1 = sineSample(first + i, 1);
            ASSERT_NEAR(left[size_t(i)], s0 * l1 + s1 * l2, 1e-5) << c.what << " frame " << i;
            ASSERT_NEAR(right[size_t(i)], s0 * r1 + s1 * r2, 1e-5) << c.what << " frame " << i;
        }
        EXPECT_EQ(channel_->getPanner()->getStereoPanType(), c.type) << c.what;
        EXPECT_EQ(channel_->getPanner()->getPanLaw(), c.law) << c.what;
    }
}

} // namespace
} // namespace vorn
