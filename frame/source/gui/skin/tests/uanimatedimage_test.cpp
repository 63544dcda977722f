// Tests of film-strip animations (their frame orders and drawing) and of animated images, which
// start and stop them with the view and a run value, driven by explicit clock ticks.
#include "gui/skin/uanimatedimage.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/skin/ufilmstripanimation.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Four 4 x 4 frames stacked, each its own colour.
constexpr uint32_t kFrameColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

// Builds a sheet 4 wide and 16 high whose colour depends on y / 4, so rows 0 to 3 are red, rows 4
// to 7 green, and so on. One pixel is then enough to tell which frame was drawn. The caller owns
// the returned strip.
IPtr<UFilmStrip> fourFrames()
{
    IPtr<UDIBitmap> sheet = controltest::makeBitmap(4, 16, [](int32_t, int32_t y) { return kFrameColours[y / 4]; });
    return IPtr<UFilmStrip>::adopt(new UFilmStrip(sheet.get(), 4, 0, 50, 0));
}

// The frames the animation shows in its steps until it ends or the count is reached.
std::vector<int32_t> shownFrames(UFilmStripAnimation& animation, size_t count)
{
    std::vector<int32_t> shown;
    EXPECT_TRUE(animation.start());
    // After a step getFrame() is already one past the frame just shown, so the helper goes back
    // against the direction: a forward run that has shown frame 0 reports 1 and 0 is recorded. The
    // size is tested before step(), which ends repeating runs at exactly count frames.
    while (shown.size() < count && animation.step())
        shown.push_back(animation.getFrame() +
                        (animation.getDirection() == UFilmStripAnimation::kForwardDirection ? -1 : 1));
    animation.stop();
    return shown;
}

// Counts the AnimationDone messages it receives. Other messages, and null, also return 1 but leave
// the count alone.
class DoneTarget : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("AnimationDone"))
            ++done;
        return 1;
    }
    int32_t done = 0;
};

// The animation clock is one instance shared by all tests, so it is emptied on both sides of each
// test; an animation left registered would otherwise be advanced by another test's ticks.
class AnimatedImageTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        UAnimationClock::instance().removeAll();
    }
    void TearDown() override
    {
        // Animations leave the clock before the base class takes down its own state.
        UAnimationClock::instance().removeAll();
        ControlTest::TearDown();
    }
    // Also false when the image has no animation at all, so a false result alone does not prove
    // that something was stopped.
    bool running(UAnimatedImage* image) { return image->getAnimation() && image->getAnimation()->isRunning(); }

    IPtr<UFilmStrip> strip_ = fourFrames();
};

} // namespace

TEST_F(AnimatedImageTest, FilmStripFramesFollowTheModeAndTheRepeat)
{
    const struct
    {
        int32_t mode;
        int32_t repeat;
        std::vector<int32_t> expected;
    } cases[] = {
        {UAnimation::kForward, 1, {0, 1, 2, 3, 0, 1}},
        {UAnimation::kBackward, 1, {3, 2, 1, 0, 3, 2}},
        {UAnimation::kBoth, 1, {0, 1, 2, 3, 2, 1, 0, 0, 1}},
        {UAnimation::kForward, 0, {0, 1, 2, 3}},
        {UAnimation::kBackward, 0, {3, 2, 1, 0}},
        {UAnimation::kBoth, 0, {0, 1, 2, 3, 2, 1, 0}},
    };
    IPtr<UFilmStrip> strip = fourFrames();
    for (const auto& c : cases) {
        auto animation = IPtr<UFilmStripAnimation>::adopt(new UFilmStripAnimation(nullptr, strip.get()));
        animation->setMode(c.mode);
        animation->setRepeat(c.repeat);
        // Repeating cases are cut off at the expected length. Single runs may take three steps
        // more, so forward without repeat has a limit of 7 and must still end after 4 frames; a
        // run that failed to end would show up as extra entries.
        EXPECT_EQ(shownFrames(*animation, c.expected.size() + (c.repeat ? 0 : 3)), c.expected)
            << "mode " << c.mode << " repeat " << c.repeat;
    }
}

TEST_F(AnimatedImageTest, FilmStripTakesTheStripsIntervalAndAnInterruptingStopEndsAtOnce)
{
    IPtr<UFilmStrip> strip = fourFrames();
    auto animation = IPtr<UFilmStripAnimation>::adopt(new UFilmStripAnimation(nullptr, strip.get()));
    EXPECT_EQ(animation->getInterval(), 50);
    EXPECT_TRUE(animation->isTypeOf("UAnimation", true));
    // With repeat on, the strip would not end by itself, so the ends seen below come from the stop
    // requests.
    animation->setRepeat(1);
    animation->setMode(UAnimation::kForward | UAnimation::kInterrupt);
    ASSERT_TRUE(animation->start());
    EXPECT_TRUE(animation->step());
    animation->requestStop();
    EXPECT_FALSE(animation->step());
    animation->stop();

    // A stop request without interrupt lets the cycle finish.
    animation->setMode(UAnimation::kForward);
    ASSERT_TRUE(animation->start());
    EXPECT_TRUE(animation->step());
    // Frame 0 has been shown by now. The three steps that follow show frames 1, 2 and 3, and the
    // next one returns false instead of starting the cycle again.
    animation->requestStop();
    EXPECT_TRUE(animation->step());
    EXPECT_TRUE(animation->step());
    EXPECT_TRUE(animation->step());
    EXPECT_FALSE(animation->step()) << "the end of the cycle";
    animation->stop();
}

TEST_F(AnimatedImageTest, StyleFortyOneStartsWhenShownAndHidingStops)
{
    auto* image = new UAnimatedImage(URect(10, 10, 14, 14), strip_.get(), 41, nullptr, 17);
    ASSERT_NE(image->getAnimation(), nullptr);
    EXPECT_EQ(image->getAnimation()->getRepeat(), 1);
    show(image);
    EXPECT_TRUE(running(image)) << "attached and shown";
    image->hide();
    EXPECT_FALSE(running(image));
    image->show();
    EXPECT_TRUE(running(image)) << "shown again with automatic start";
    // The flag is cleared while the animation runs; it is the following hide() that stops it, so
    // the last check depends on show() alone.
    image->setAutoStart(false);
    image->hide();
    image->show();
    EXPECT_FALSE(running(image)) << "without automatic start showing does not restart it";
}

TEST_F(AnimatedImageTest, StyleFortyRunsOnlyWhileItsRunValueIsNonZero)
{
    auto run = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    run->setImmediate(true);
    auto* image = new UAnimatedImage(URect(10, 10, 14, 14), strip_.get(), 40, run.get(), 1);
    show(image);
    EXPECT_FALSE(running(image));
    // The check comes straight after the call, so the change has to reach the image before setInt
    // returns.
    run->setInt(1);
    EXPECT_TRUE(running(image));
    run->setInt(0);
    EXPECT_FALSE(running(image));
    run->setInt(1);
    ASSERT_TRUE(running(image));
    // Once the image is out of the window, the test holds the reference and releases it at the
    // end.
    window_->removeView(image);
    EXPECT_FALSE(running(image)) << "removal stops it";
    // The value is still 1 here, so it goes through 0 first to make the second call a real change
    // to 1.
    run->setInt(0);
    run->setInt(1);
    EXPECT_FALSE(running(image)) << "a removed image no longer follows its value";
    image->release();
}

TEST_F(AnimatedImageTest, TheCurrentFrameIsDrawnAsTheClockTicks)
{
    auto* image = new UAnimatedImage(URect(10, 10, 14, 14), strip_.get(), 41, nullptr, 1);
    show(image);
    UAnimationClock& clock = UAnimationClock::instance();
    auto pixel = [&] { return painttest::windowPixel(window_, 11, 11); };
    clock.tick(1000);
    EXPECT_EQ(pixel(), kFrameColours[0]);
    clock.tick(1050);
    EXPECT_EQ(pixel(), kFrameColours[1]);
    // Only 10 has passed since the tick at 1050, less than the strip's interval of 50. The tick at
    // 1100 also shows that this early tick did not restart the wait: counted from 1060 it would be
    // 40, and frame 2 would not be due.
    clock.tick(1060);
    EXPECT_EQ(pixel(), kFrameColours[1]) << "not before the interval";
    clock.tick(1100);
    EXPECT_EQ(pixel(), kFrameColours[2]);
}

TEST_F(AnimatedImageTest, AnimationDoneGoesToTheMessageTarget)
{
    // The image is not put in a window, so its animation is started by hand further down.
    auto image = IPtr<UAnimatedImage>::adopt(new UAnimatedImage(URect(0, 0, 4, 4), strip_.get(), 40, nullptr, 0));
    auto done = IPtr<FMessage>::adopt(new FMessage("AnimationDone"));
    EXPECT_EQ(image->notify(done.get()), 1) << "without target";
    auto target = IPtr<DoneTarget>::adopt(new DoneTarget);
    image->setMessageTarget(target.get());
    EXPECT_EQ(image->notify(done.get()), 1);
    EXPECT_EQ(target->done, 1);
    // A strip played once ends and its end reaches the target.
    image->startAnimation();
    UAnimationClock& clock = UAnimationClock::instance();
    // Ticks at 0, 50, 100 and 150 show the four frames and the one at 200 ends the run. The ticks
    // at 250 and 300 would reveal a second end message. The total of 2 is the message sent by hand
    // plus one from the run.
    for (int32_t now = 0; now <= 300; now += 50)
        clock.tick(now);
    EXPECT_EQ(target->done, 2);
    EXPECT_FALSE(image->getAnimation()->isRunning());
}

TEST_F(AnimatedImageTest, TheAnimatedStylesMakeAnimatedImagesAndOtherBitmapsGetNoAnimation)
{
    IPtr<UImage> made = IPtr<UImage>::adopt(UImage::createForStyle(URect(0, 0, 4, 4), strip_.get(), 41, Rect()));
    ASSERT_NE(made.get(), nullptr);
    // Checked before the cast below, since createForStyle returns the base type.
    ASSERT_TRUE(made->isTypeOf("UAnimatedImage"));
    auto* animated = static_cast<UAnimatedImage*>(made.get());
    ASSERT_NE(animated->getAnimation(), nullptr);
    EXPECT_EQ(animated->getAnimation()->getRepeat(), 1);
    EXPECT_TRUE(animated->isAutoStart());

    // A clone needs its own animation aimed at itself; sharing the original's would drive the
    // wrong image. The strip is the same object in both.
    auto copy = IPtr<UAnimatedImage>::adopt(static_cast<UAnimatedImage*>(animated->clone()));
    ASSERT_NE(copy->getAnimation(), nullptr);
    EXPECT_NE(copy->getAnimation(), animated->getAnimation());
    EXPECT_EQ(copy->getAnimation()->getTarget(), copy.get());
    EXPECT_EQ(copy->getAnimation()->getFilmStrip(), strip_.get());

    IPtr<UDIBitmap> plain = controltest::makeBitmap(4, 4, [](int32_t, int32_t) { return 0x123456u; });
    auto still = IPtr<UAnimatedImage>::adopt(new UAnimatedImage(URect(0, 0, 4, 4), plain.get(), 41, nullptr, 1));
    EXPECT_EQ(still->getAnimation(), nullptr);
    // Starting and stopping must be harmless when there is no animation; the test passes this part
    // by getting through both calls.
    still->startAnimation();
    still->stopAnimation();
}

TEST_F(AnimatedImageTest, AnImageWithoutAnimationDrawsItsBitmap)
{
    IPtr<UDIBitmap> plain = controltest::makeBitmap(4, 4, [](int32_t, int32_t) { return 0x123456u; });
    auto* still = new UAnimatedImage(URect(10, 10, 14, 14), plain.get(), 41, nullptr, 1);
    show(still);
    // No clock tick drives the drawing here, so the window is redrawn explicitly before the pixel
    // is read.
    window_->redraw();
    EXPECT_EQ(painttest::windowPixel(window_, 12, 12), 0x123456u);
}

} // namespace vorn
