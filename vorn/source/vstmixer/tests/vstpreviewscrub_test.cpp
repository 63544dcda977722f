// Tests of the preview channel's mouse scrubbing: a start puts the channel's scrub clock at the
// sample and captures the mouse for the view; an end gives the capture back, waits at most
// 100 ms for the clock to come to rest and puts it back at the start.
#include "vstmixer/vstpreviewaudiochannel.h"

#include "gui/app/udesktop.h"
#include "gui/app/upointercapture.h"
#include "gui/controls/tests/controltesting.h"
#include "transport/tscrubclockprovider.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

class PreviewScrubTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        window_->setStyleFlags(window_->getStyleFlags() | UWindow::kNeverActivate);
        view_ = new UView(URect(0, 0, 300, 200), ConstString("waveform"));
        show(view_);
        UDesktop::instance()->setActiveWindow(nullptr);
        mixer_ = new VSTMixerDevice();
        channel_ = mixer_->getPreviewChannel();
        ASSERT_NE(channel_, nullptr);
        clock_ = channel_->getScrubClock();
        ASSERT_NE(clock_, nullptr);
        ASSERT_GT(engine_->getSampleRate(), 0.0);
    }
    void TearDown() override
    {
        mixer_->release();
        ControlTest::TearDown();
    }
    double seconds(int64_t sample) const { return double(sample) / engine_->getSampleRate(); }

    IPtr<VstProcessRoot> root_ = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    IPtr<VstDeck> engine_ = IPtr<VstDeck>::adopt(new VstDeck(root_.get()));
    VSTMixerDevice* mixer_ = nullptr;
    VSTPreviewAudioChannel* channel_ = nullptr;
    TScrubClockProvider* clock_ = nullptr;
    UView* view_ = nullptr;
};

TEST_F(PreviewScrubTest, TheMixersGlobalClockJoinsTheIdlePassFromCreationToDestruction)
{
    IPtr<TScrubClockProvider> global(mixer_->getScrubClock());
    EXPECT_TRUE(global->isAttached());
    EXPECT_TRUE(clock_->isAttached()) << "the preview channel's own clock";
    mixer_->release();
    mixer_ = new VSTMixerDevice();
    EXPECT_FALSE(global->isAttached());
    EXPECT_TRUE(mixer_->getScrubClock()->isAttached());
}

TEST_F(PreviewScrubTest, AStartPutsTheClockAtTheSampleAndCapturesTheMouseForTheView)
{
    EXPECT_FALSE(clock_->isMouseCaptured());
    channel_->startScrub(3 * 44100, view_);
    EXPECT_DOUBLE_EQ(clock_->getPosition(), seconds(3 * 44100));
    EXPECT_TRUE(clock_->isMouseCaptured());
    EXPECT_TRUE(UMouseHandlers::exists());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), window_) << "the scrubbed view's window is active";
    EXPECT_EQ(clock_->getState(), 1) << "at rest until the mouse moves";

    channel_->endScrub();
    EXPECT_FALSE(clock_->isMouseCaptured());
    EXPECT_FALSE(UMouseHandlers::exists());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), nullptr) << "no window was active before";
    EXPECT_TRUE(loop().slept.empty()) << "a clock at rest is not waited for";
}

TEST_F(PreviewScrubTest, AnEndWaitsAtMostATenthOfASecondThenStopsTheClockAtTheStart)
{
    channel_->startScrub(44100, view_);
    // The mouse moved: the clock left its rest and went on, but no engine blocks run here.
    clock_->start(seconds(44100), true, 0.5, -1.0);
    ASSERT_EQ(clock_->getState(), 0);
    channel_->endScrub();
    EXPECT_EQ(loop().slept, (std::vector<uint32_t>{25, 25, 25, 25})) << "polled every 25 ms for 100 ms";
    EXPECT_EQ(clock_->getState(), 1) << "stopped with marking";
    EXPECT_FALSE(clock_->isHolding()) << "the stop request is cleared again";
    EXPECT_EQ(clock_->getSpeed(), 0.0);
    EXPECT_DOUBLE_EQ(clock_->getPosition(), seconds(44100)) << "back at the start";
    // Disabled: a request that starts the clock again brings no speed with the blocks.
    clock_->start(seconds(44100), true, 0.5, -1.0);
    for (int32_t block = 0; block < 20; ++block)
        clock_->process(256);
    EXPECT_EQ(clock_->getSpeed(), 0.0);
}

} // namespace
} // namespace vorn
