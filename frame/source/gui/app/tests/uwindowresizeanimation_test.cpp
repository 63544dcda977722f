// Tests of the window resize animation: the truncated steps, the exact end, a second glide
// stopping the first, and closing or cancelling the window during a glide.
#include "gui/app/uwindowresizeanimation.h"

#include "collect/fattributevalue.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/skin/uanimationclock.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using desktoptest::DesktopTest;
using desktoptest::TestWindow;

class WindowResizeAnimationTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        clock().removeAll();
    }
    void TearDown() override
    {
        clock().removeAll();
        DesktopTest::TearDown();
    }
    static UAnimationClock& clock() { return UAnimationClock::instance(); }
    // An open window at 0, 0, 100, 100 that the test holds.
    IPtr<TestWindow> openAtOrigin()
    {
        IPtr<TestWindow> window(new TestWindow(URect(0, 0, 100, 100), 1));
        EXPECT_TRUE(window->open());
        EXPECT_EQ(window->getFrameRect(), URect(0, 0, 100, 100));
        return window;
    }
    static UWindowResizeAnimation* runningOf(UWindow* window)
    {
        FStringIDAttribute* held = window->find(ConstString("ResizeAnimation"));
        CmObject* object = held ? held->getObject() : nullptr;
        if (!object || !object->isTypeOf("UWindowResizeAnimation", false))
            return nullptr;
        return static_cast<UWindowResizeAnimation*>(object);
    }
};

TEST_F(WindowResizeAnimationTest, EachStepTruncatesEveryEdgeOfTheInterpolatedRectangle)
{
    IPtr<TestWindow> window = openAtOrigin();
    ASSERT_TRUE(window->animateToRect(URect(100, 100, 301, 301), 1000));
    UWindowResizeAnimation* animation = runningOf(window);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getStart(), URect(0, 0, 100, 100));
    const struct
    {
        double value;
        URect frame;
    } cases[] = {{0.5, URect(50, 50, 200, 200)}, {0.25, URect(25, 25, 150, 150)}, {0.0, URect(0, 0, 100, 100)},
                 {0.999, URect(99, 99, 300, 300)}};
    for (const auto& c : cases) {
        EXPECT_TRUE(animation->setAnimatedValue(-1, c.value));
        EXPECT_EQ(window->getFrameRect(), c.frame) << c.value;
    }
    EXPECT_EQ(runningOf(window), animation) << "no step before the end stops it";
    window->cancel();
}

TEST_F(WindowResizeAnimationTest, TheLastStepEndsAtTheTargetAndFreesTheAnimation)
{
    IPtr<TestWindow> window = openAtOrigin();
    const uint32_t before = window->getRefCount();
    const URect target(30, 40, 237, 181);
    window->animateToRect(target, 200);
    EXPECT_TRUE(UAnimationService::isRunning(window));
    clock().tick(1000);
    URect halfway;
    for (int32_t now = 1010; now <= 1300; now += 10) {
        clock().tick(now);
        if (now == 1100)
            halfway = window->getFrameRect();
    }
    EXPECT_NE(halfway, target);
    EXPECT_NE(halfway, URect(0, 0, 100, 100));
    EXPECT_EQ(window->getFrameRect(), target);
    EXPECT_EQ(runningOf(window), nullptr);
    EXPECT_FALSE(UAnimationService::isRunning(window));
    EXPECT_EQ(window->getRefCount(), before) << "the animation let the window go";
    window->cancel();
}

TEST_F(WindowResizeAnimationTest, ASecondGlideStopsTheFirstAndStartsWhereTheWindowIs)
{
    IPtr<TestWindow> window = openAtOrigin();
    window->animateToRect(URect(200, 200, 300, 300), 100);
    IPtr<UWindowResizeAnimation> first(runningOf(window));
    ASSERT_TRUE(first);
    clock().tick(0);
    clock().tick(50);
    const URect between(window->getFrameRect());
    ASSERT_NE(between, URect(0, 0, 100, 100));

    window->animateToRect(URect(10, 10, 60, 60), 100);
    EXPECT_EQ(first->getWindow(), nullptr);
    UWindowResizeAnimation* second = runningOf(window);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_EQ(second->getStart(), between);
    EXPECT_EQ(clock().countTasks(), 1);
    for (int32_t now = 100; now <= 300; now += 10)
        clock().tick(now);
    EXPECT_EQ(window->getFrameRect(), URect(10, 10, 60, 60));
    window->cancel();
}

TEST_F(WindowResizeAnimationTest, ClosingOrCancellingTheWindowStopsTheGlide)
{
    const bool cancels[] = {true, false};
    for (bool cancel : cancels) {
        IPtr<TestWindow> window = openAtOrigin();
        const uint32_t before = window->getRefCount();
        window->animateToRect(URect(100, 100, 400, 400), 100);
        IPtr<UWindowResizeAnimation> animation(runningOf(window));
        ASSERT_TRUE(animation);
        clock().tick(0);
        clock().tick(30);
        if (cancel) {
            window->cancel();
            EXPECT_EQ(window->getRefCount(), before - 1) << "the animation let the window go";
        } else {
            ASSERT_TRUE(window->close());
        }
        const URect closedAt(window->getFrameRect());
        for (int32_t now = 40; now <= 200; now += 10)
            clock().tick(now);
        EXPECT_EQ(window->getFrameRect(), closedAt) << "cancel " << cancel;
        EXPECT_EQ(animation->getWindow(), nullptr) << "cancel " << cancel;
        EXPECT_EQ(runningOf(window), nullptr) << "cancel " << cancel;
        EXPECT_EQ(clock().countTasks(), 0) << "cancel " << cancel;
        if (!cancel)
            window->cancel();
    }
}

TEST_F(WindowResizeAnimationTest, AWindowNotOnTheScreenOrNoDurationTakesTheTargetAtOnce)
{
    const struct
    {
        bool open;
        int32_t duration;
    } cases[] = {{false, 500}, {true, 0}, {true, -5}};
    for (const auto& c : cases) {
        IPtr<TestWindow> window(new TestWindow(URect(0, 0, 100, 100), 1));
        if (c.open) {
            ASSERT_TRUE(window->open());
        }
        EXPECT_TRUE(window->animateToRect(URect(20, 30, 220, 180), c.duration));
        EXPECT_EQ(window->getFrameRect(), URect(20, 30, 220, 180)) << c.open << " " << c.duration;
        EXPECT_EQ(runningOf(window), nullptr);
        EXPECT_EQ(clock().countTasks(), 0);
        window->cancel();
    }
}

} // namespace
} // namespace vorn
