// Tests of the animation clock, value animations, the animation service and frame animations,
// driven by explicit clock ticks.
#include "gui/skin/uanimation.h"

#include "collect/fmessage.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

namespace {

// Stops every animation of a key when it is given a value, as a view that ends its own
// animations on a change does.
class StoppingTarget : public FObject, public IValueAnimationTarget
{
public:
    // The key is kept as a bare address and handed back to the clock unchanged. The test passes
    // the address of a local int, so it only identifies a group of animations and must stay the
    // same for as long as they are scheduled.
    explicit StoppingTarget(const void* stopKey) : stopKey_(stopKey) {}
    // Reference counting and interface lookup go to FObject, so the object has one count whichever
    // of its two bases it is held through.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    bool setAnimatedValue(int32_t, double) override
    {
        // The call below goes back into the clock while the clock is still handing out this value.
        // Returning true keeps a refusal out of the picture: if the animation ends, it is because
        // the key was unscheduled.
        ++given;
        UAnimationClock::instance().unscheduleAll(stopKey_);
        return true;
    }

    // Two tasks share this target in the test, so a count of 1 shows that the second was dropped
    // before its turn.
    int32_t given = 0;

private:
    const void* stopKey_;
};

// Stops every animation of a key when it goes, as a view stops its animations on destruction.
class StopOnDestroyTarget : public FObject, public IValueAnimationTarget
{
public:
    explicit StopOnDestroyTarget(const void* stopKey) : stopKey_(stopKey) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    bool setAnimatedValue(int32_t, double) override { return true; }

protected:
    // Runs on the last release, which in the test happens inside the clock's own unscheduleAll for
    // a different key. That nested call is the reason for this class. The destructor is protected,
    // so the object can only go through release and not by a plain delete.
    ~StopOnDestroyTarget() override { UAnimationClock::instance().unscheduleAll(stopKey_); }

private:
    const void* stopKey_;
};

// Records the values it is given; refuses values once told to.
class ValueTarget : public FObject, public IValueAnimationTarget
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    // The value is recorded before the answer is given, so a refused value still shows up in the
    // lists.
    bool setAnimatedValue(int32_t id, double value) override
    {
        ids.push_back(id);
        values.push_back(value);
        return accept;
    }

    // Entry n of ids and entry n of values come from the same call, until a test clears one of the
    // lists on its own.
    std::vector<int32_t> ids;
    std::vector<double> values;
    // Returned for each value. False tells the clock that the target wants no more, which ends the
    // animation.
    bool accept = true;
};

// Leaves the process-wide clock empty around each test.
class AnimationTest : public ::testing::Test
{
protected:
    // The clock is one object for the whole process. A task left over from another test would be
    // stepped by the ticks of this one and would keep hasTimer() true.
    void SetUp() override { UAnimationClock::instance().removeAll(); }
    // Also runs when an ASSERT has left the test body early with its animations still scheduled.
    void TearDown() override { UAnimationClock::instance().removeAll(); }

    UAnimationClock& clock = UAnimationClock::instance();
};

// Counts its steps and ends after a given number.
class CountingAnimation : public UAnimation
{
public:
    CountingAnimation(CmObject* target, int32_t interval, int32_t steps) : UAnimation(target, interval), left(steps) {}
    bool prepare() override { return ready; }
    // The first steps answer true to go on, the last one false. With left at 3 the answers are
    // true, true, false, so the third step is the final one.
    bool step() override
    {
        ++steps;
        return --left > 0;
    }
    // The comparison is made first and adds 1 or 0, so messages other than kMsgChanged leave the
    // count as it is.
    void updateDone(int32_t message) override { changes += message == kMsgChanged; }

    int32_t left;
    int32_t steps = 0;
    int32_t changes = 0;
    // The answer of prepare(). When it is false, start() fails and nothing is scheduled.
    bool ready = true;
};

// Records the "AnimationDone" messages it is sent.
class DoneTarget : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("AnimationDone"))
            return 0;
        // The pointer is stored without a reference and serves only for comparing identity, so the
        // test has to keep the animation alive itself.
        done.push_back(message->getObject("Animation"));
        return 1;
    }
    std::vector<CmObject*> done;
};

} // namespace

TEST(UEasedTranslator, CurveThroughTheMidpoint)
{
    // The expected values fit a cubic that mirrors at the midpoint: 4t³ in the first half and 1 -
    // 4(1-t)³ in the second. At 100 of 400 ms t is 0.25, and 4 * 0.015625 * 100 gives 6.25. At 300
    // ms the mirrored half gives 93.75.
    auto eased = IPtr<UEasedTranslator>::adopt(new UEasedTranslator(0.0, 100.0, 400));
    struct Case
    {
        int32_t elapsed;
        double value;
        int32_t result;
    };
    // The result is 1 up to and including the full duration and 2 after it. So 400 still counts as
    // running although the value has reached its end, and 401 is the first time that reports the
    // end. The value stays at 100 however late the call comes.
    const Case cases[] = {
        {0, 0.0, 1}, {100, 6.25, 1}, {200, 50.0, 1}, {300, 93.75, 1}, {400, 100.0, 1}, {401, 100.0, 2}, {5000, 100.0, 2},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a translate that forgets to write its output is noticed.
        double out = -1.0;
        EXPECT_EQ(eased->translate(c.elapsed, out), c.result) << c.elapsed;
        EXPECT_DOUBLE_EQ(out, c.value) << c.elapsed;
    }
    auto linear = IPtr<ULinearTranslator>::adopt(new ULinearTranslator(10.0, 20.0, 100));
    double out = 0.0;
    // A quarter of the time gives a quarter of the way: 10 + (20 - 10) * 25 / 100 = 12.5.
    EXPECT_EQ(linear->translate(25, out), 1);
    EXPECT_DOUBLE_EQ(out, 12.5);
    // With a duration of zero there is no fraction to compute. The translator answers 0 and leaves
    // the output alone, which the 7.0 set beforehand shows.
    auto empty = IPtr<ULinearTranslator>::adopt(new ULinearTranslator(0.0, 1.0, 0));
    out = 7.0;
    EXPECT_EQ(empty->translate(0, out), 0);
    EXPECT_DOUBLE_EQ(out, 7.0);
}

TEST_F(AnimationTest, ServiceDeliversEasedValuesAndEndsWithTheEndValue)
{
    auto target = IPtr<ValueTarget>::adopt(new ValueTarget());
    auto view = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("owner")));
    // The timer exists only while something is scheduled, so it is checked before the start,
    // during the run and after the end.
    EXPECT_FALSE(clock.hasTimer());
    ASSERT_TRUE(UAnimationService::start(target.get(), 7, 0.0, 100.0, 400, view.get()));
    EXPECT_TRUE(UAnimationService::isRunning(view.get()));
    EXPECT_TRUE(clock.hasTimer());

    // The first tick sets the starting time, so these are 0, 100, 200, 300 and 450 ms of elapsed
    // time. The last one lies beyond the 400 ms duration: the target gets exactly the end value
    // and the animation ends in that same tick.
    for (int32_t now : {1000, 1100, 1200, 1300, 1450})
        clock.tick(now);
    EXPECT_EQ(target->values, (std::vector<double>{0.0, 6.25, 50.0, 93.75, 100.0}));
    // Round brackets on purpose: this is five entries of 7, one for each tick, and not a list of 5
    // and 7.
    EXPECT_EQ(target->ids, (std::vector<int32_t>(5, 7)));
    EXPECT_FALSE(UAnimationService::isRunning(view.get()));
    EXPECT_FALSE(clock.hasTimer());
    // A further tick must bring no value, so the end value is delivered once.
    clock.tick(1500);
    EXPECT_EQ(target->values.size(), 5u);
}

TEST_F(AnimationTest, StopEndsEveryAnimationOfTheViewAtOnce)
{
    auto target = IPtr<ValueTarget>::adopt(new ValueTarget());
    auto view = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("owner")));
    auto other = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("other")));
    ASSERT_TRUE(UAnimationService::start(target.get(), 1, 0.0, 10.0, 100, view.get()));
    ASSERT_TRUE(UAnimationService::start(target.get(), 2, 0.0, 10.0, 100, view.get()));
    // Same target, different view. The view is the key that stop() goes by, so this animation has
    // to outlive the stop of the other two.
    ASSERT_TRUE(UAnimationService::start(target.get(), 3, 5.0, 10.0, 100, other.get()));
    clock.tick(0);
    EXPECT_EQ(target->values.size(), 3u);
    UAnimationService::stop(view.get());
    EXPECT_FALSE(UAnimationService::isRunning(view.get()));
    EXPECT_TRUE(UAnimationService::isRunning(other.get()));
    // Only the ids are cleared, so what the next tick adds shows which animations are still
    // running.
    target->ids.clear();
    clock.tick(50);
    EXPECT_EQ(target->ids, (std::vector<int32_t>{3}));
    // One stopped view does not end the timer while another view still has an animation. Only the
    // stop of the last one does.
    EXPECT_TRUE(clock.hasTimer());
    UAnimationService::stop(other.get());
    EXPECT_FALSE(clock.hasTimer());
    // Without a target there is nothing to animate, and start() reports this instead of scheduling
    // an empty task.
    EXPECT_FALSE(UAnimationService::start(nullptr, 1, 0.0, 1.0, 10, view.get()));
}

TEST_F(AnimationTest, FinishAllSetsEveryTargetToItsEnd)
{
    auto a = IPtr<ValueTarget>::adopt(new ValueTarget());
    auto b = IPtr<ValueTarget>::adopt(new ValueTarget());
    // Only the address matters. It groups the two animations below under one key.
    int key = 0;
    ASSERT_TRUE(animateEased(a.get(), 1, 0.0, 30.0, 350, &key));
    ASSERT_TRUE(animateLinear(b.get(), 2, 0.0, 255.0, 250, &key));
    // No tick came before this, so the targets never got a start value. Each list holds the end
    // value alone, for the eased and the linear curve alike.
    EXPECT_TRUE(clock.finishAll(&key));
    EXPECT_EQ(a->values, (std::vector<double>{30.0}));
    EXPECT_EQ(b->values, (std::vector<double>{255.0}));
    EXPECT_FALSE(clock.isScheduled(&key));
    // The key has no tasks left, and finishAll tells this apart from having ended some.
    EXPECT_FALSE(clock.finishAll(&key));
}

TEST_F(AnimationTest, RefusedValueEndsTheAnimation)
{
    auto target = IPtr<ValueTarget>::adopt(new ValueTarget());
    target->accept = false;
    int key = 0;
    ASSERT_TRUE(animateLinear(target.get(), 1, 0.0, 1.0, 100, &key));
    // The first tick delivers one value. The target refuses it, and the clock drops the task at
    // once instead of trying again on the next tick.
    clock.tick(10);
    EXPECT_FALSE(clock.isScheduled(&key));
    EXPECT_EQ(target->values.size(), 1u);
}

TEST_F(AnimationTest, FrameAnimationStepsAtItsIntervalAndReportsItsEnd)
{
    auto target = IPtr<DoneTarget>::adopt(new DoneTarget());
    auto animation = IPtr<CountingAnimation>::adopt(new CountingAnimation(target.get(), 20, 3));
    EXPECT_FALSE(animation->isRunning());
    ASSERT_TRUE(animation->start());
    EXPECT_TRUE(animation->isRunning());
    // A running animation cannot be started twice, which would otherwise have it stepped by two
    // tasks.
    EXPECT_FALSE(animation->start());
    // A frame animation is scheduled under its own address as the key.
    EXPECT_TRUE(clock.isScheduled(animation.get()));

    clock.tick(100); // first step
    clock.tick(110); // too early
    EXPECT_EQ(animation->steps, 1);
    // The interval counts from the last step at 100, not from the tick at 110 that did nothing, so
    // 120 is exactly due.
    clock.tick(120);
    EXPECT_EQ(animation->steps, 2);
    EXPECT_TRUE(target->done.empty());
    // The third step answers false. In this one tick the animation tells its target that it is
    // done, calls updateDone and leaves the clock.
    clock.tick(140);
    EXPECT_EQ(animation->steps, 3);
    ASSERT_EQ(target->done.size(), 1u);
    EXPECT_EQ(target->done[0], animation.get());
    // One change after three steps: kMsgChanged belongs to the end of the animation and not to
    // each step.
    EXPECT_EQ(animation->changes, 1);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_FALSE(clock.isScheduled(animation.get()));
    EXPECT_FALSE(clock.hasTimer());
}

// The tick count the clock runs on has 31 bits: an animation that runs while it wraps goes on
// from where it was, with the milliseconds that really passed.
TEST_F(AnimationTest, AnimationsGoOnAcrossTheWrapOfTheTickCount)
{
    constexpr int32_t kLastTick = 0x7FFFFFFF;
    auto target = IPtr<ValueTarget>::adopt(new ValueTarget());
    int key = 0;
    ASSERT_TRUE(animateLinear(target.get(), 1, 0.0, 100.0, 100, &key));
    auto done = IPtr<DoneTarget>::adopt(new DoneTarget());
    auto frames = IPtr<CountingAnimation>::adopt(new CountingAnimation(done.get(), 20, 3));
    // Both kinds run over the wrap together: the value animation measures from its start, the
    // frame animation from its last step.
    ASSERT_TRUE(frames->start());

    // From 49 ms before the last tick value it takes 49 ms to reach it and one more to arrive at
    // 0, so 50 ms pass. A plain subtraction of the two tick counts would give a large negative
    // time instead.
    clock.tick(kLastTick - 49);
    clock.tick(0); // 50 ms later
    EXPECT_EQ(target->values, (std::vector<double>{0.0, 50.0}));
    // One step at the first tick and one now. Although 50 ms hold two intervals of 20, a late tick
    // makes up for nothing and steps only once.
    EXPECT_EQ(frames->steps, 2);
    // Only 10 ms after the step at 0, so the frame animation waits, while the value animation
    // moves on to 60.
    clock.tick(10);
    EXPECT_EQ(frames->steps, 2);
    clock.tick(20);
    EXPECT_EQ(frames->steps, 3);
    // 50 ms before the wrap and 51 after it make 101, just past the duration of 100, so the target
    // gets the end value and the task goes.
    clock.tick(51);
    EXPECT_EQ(target->values, (std::vector<double>{0.0, 50.0, 60.0, 70.0, 100.0}));
    EXPECT_FALSE(clock.isScheduled(&key));
    EXPECT_FALSE(clock.hasTimer());
}

TEST_F(AnimationTest, StopRemovesTheAnimationWithoutEndMessage)
{
    auto target = IPtr<DoneTarget>::adopt(new DoneTarget());
    // With 100 steps ahead it cannot end by itself during the test, so only stop() can be the
    // cause.
    auto animation = IPtr<CountingAnimation>::adopt(new CountingAnimation(target.get(), 0, 100));
    ASSERT_TRUE(animation->start());
    clock.tick(0);
    animation->stop();
    clock.tick(10);
    // The tick after stop() made no further step.
    EXPECT_EQ(animation->steps, 1);
    EXPECT_TRUE(target->done.empty());
    EXPECT_FALSE(clock.hasTimer());

    // The same animation is refused once prepare() answers false, and it leaves no task behind.
    animation->ready = false;
    EXPECT_FALSE(animation->start());
    EXPECT_FALSE(clock.isScheduled(animation.get()));
}

TEST_F(AnimationTest, BaseAnimationDrawsNothingAndEndsAtItsFirstStep)
{
    // The null target is part of the test: the animation has to reach its end with nobody to tell.
    auto animation = IPtr<UAnimation>::adopt(new UAnimation(nullptr, 10));
    EXPECT_TRUE(animation->isTypeOf("UAnimation"));
    EXPECT_TRUE(animation->isTypeOf("CmObject"));
    ASSERT_TRUE(animation->start());
    // The step of the base class asks for no further one, so a single tick is enough to end it.
    clock.tick(5);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(clock.countTasks(), 0);
    // Repeat and mode do not disturb each other. Of 0x13 the repeat keeps 3, and of 0x135 the mode
    // keeps 0x30. The low digit 5 of that second value does not replace the repeat, which is still
    // 3.
    animation->setRepeat(0x13);
    EXPECT_EQ(animation->getRepeat(), 3);
    animation->setMode(0x135);
    EXPECT_EQ(animation->getMode(), 0x30);
    EXPECT_EQ(animation->getRepeat(), 3);
}

TEST_F(AnimationTest, AnimationDestroyedWhileScheduledLeavesTheClock)
{
    // The clock holds its own reference, so the caller's release does not end the animation.
    auto* animation = new CountingAnimation(nullptr, 0, 100);
    ASSERT_TRUE(animation->start());
    // From here the clock holds the only reference, so the pointer must not be used after
    // removeAll.
    animation->release();
    EXPECT_EQ(clock.countTasks(), 1);
    clock.removeAll();
    EXPECT_EQ(clock.countTasks(), 0);
    EXPECT_FALSE(clock.hasTimer());
}

TEST_F(AnimationTest, FinishThatStopsTheKeyEndsItsTasksOnce)
{
    int key = 0;
    auto target = IPtr<StoppingTarget>::adopt(new StoppingTarget(&key));
    ASSERT_TRUE(animateLinear(target.get(), 1, 0.0, 1.0, 100, &key));
    ASSERT_TRUE(animateLinear(target.get(), 2, 0.0, 1.0, 100, &key));
    // The first end value makes the target unschedule the key while finishAll is still working
    // through its tasks. The second task must then be skipped, and the call still reports that it
    // ended something.
    EXPECT_TRUE(clock.finishAll(&key));
    EXPECT_EQ(target->given, 1);
    EXPECT_FALSE(clock.isScheduled(&key));
    EXPECT_EQ(clock.countTasks(), 0);
    EXPECT_FALSE(clock.hasTimer());
}

TEST_F(AnimationTest, StepReleaseThatStopsAnotherKeyLeavesNoTaskOfTheKey)
{
    int key = 0;
    int other = 0;
    auto last = IPtr<ValueTarget>::adopt(new ValueTarget());
    // The clock's animation holds the only reference to the stopping target.
    auto* stopper = new StopOnDestroyTarget(&other);
    ASSERT_TRUE(animateLinear(stopper, 1, 0.0, 1.0, 100, &key));
    // The test gives up its reference, so the pointer must not be used again. The target now lives
    // exactly as long as the animation that holds it.
    stopper->release();
    ASSERT_TRUE(animateLinear(last.get(), 2, 0.0, 1.0, 100, &key));
    // The task that the destructor of the stopping target is to remove. It has a different key, so
    // the call below would not reach it directly.
    ASSERT_TRUE(animateLinear(last.get(), 3, 0.0, 1.0, 100, &other));
    // Dropping the first task destroys the stopping target, whose destructor calls unscheduleAll
    // for the other key within this call. The clock's tasks change while it is still removing
    // them, and the second task of this key must not be missed because of it.
    clock.unscheduleAll(&key);
    EXPECT_FALSE(clock.isScheduled(&key));
    EXPECT_FALSE(clock.isScheduled(&other));
    EXPECT_EQ(clock.countTasks(), 0);
}

TEST_F(AnimationTest, RemoveAllEndsAnimationsThatLeaveTheClockAsTheyGo)
{
    // Each animation unschedules itself when the clock's release destroys it.
    for (int32_t i = 0; i < 3; ++i) {
        // Three of them, so that the first one to go still leaves others in the clock when its
        // destruction calls back.
        auto* animation = new CountingAnimation(nullptr, 0, 100);
        ASSERT_TRUE(animation->start());
        animation->release();
    }
    EXPECT_EQ(clock.countTasks(), 3);
    clock.removeAll();
    EXPECT_EQ(clock.countTasks(), 0);
    EXPECT_FALSE(clock.hasTimer());
}

} // namespace vorn
