// Tests of the periodic timer messages, the delayed one-shot messages and the 31-bit tick
// helpers.
#include "gui/app/utimer.h"

#include "collect/cmlinkedlist.h"
#include "gui/app/tests/controllertesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace vorn {

namespace {

using controllertest::ControllerTest;
using controllertest::Recorder;
using controllertest::ScriptedControllerTest;

// Counts the "Timer" messages per timer it is sent.
class TimerTarget : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("Timer"))
            return 0;
        auto* timer = static_cast<UTimer*>(message->getObject("Timer"));
        order.push_back(timer ? timer->getId() : -1);
        if (reaction)
            reaction(timer);
        return 1;
    }
    int count(int32_t id) const { return int(std::count(order.begin(), order.end(), id)); }

    std::vector<int32_t> order;
    std::function<void(UTimer*)> reaction;
};

// Runs the GUI thread's loop until the condition holds or five seconds passed.
template <class Condition>
bool pumpUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        UEventLoop::instance().dispatchOne();
    }
    return true;
}

using UTimerTest = ControllerTest;

TEST_F(UTimerTest, RunsFromConstructionAndTellsTimersApartByTheirObject)
{
    TimerTarget target;
    IPtr<UTimer> fast = IPtr<UTimer>::adopt(new UTimer(&target, 1, 10));
    IPtr<UTimer> slow = IPtr<UTimer>::adopt(new UTimer(&target, 2, 40));
    EXPECT_TRUE(fast->isRunning());
    ASSERT_TRUE(pumpUntil([&] { return target.count(1) >= 3 && target.count(2) >= 1; }));
    EXPECT_EQ(target.count(-1), 0) << "every message names its timer";
    fast->stop();
    slow->stop();
}

TEST_F(UTimerTest, StopAndStartSwitchTheTimer)
{
    TimerTarget target;
    IPtr<UTimer> timer = IPtr<UTimer>::adopt(new UTimer(&target, 7, 20));
    EXPECT_TRUE(timer->stop());
    EXPECT_FALSE(timer->stop()) << "already stopped";
    EXPECT_FALSE(timer->isRunning());
    UEventLoop::instance().sleep(40);
    UEventLoop::instance().dispatchOne();
    EXPECT_TRUE(target.order.empty());

    EXPECT_TRUE(timer->start(0));
    EXPECT_EQ(timer->getInterval(), 20) << "start(0) keeps the interval";
    EXPECT_TRUE(timer->start(15));
    EXPECT_EQ(timer->getInterval(), 15);
    ASSERT_TRUE(pumpUntil([&] { return target.count(7) >= 2; }));
    timer->stop();
}

TEST_F(UTimerTest, TargetMayDisposeOfTheTimerWhileHandlingIt)
{
    TimerTarget target;
    auto* timer = new UTimer(&target, 3, 10);
    EXPECT_TRUE(timer->isRunning());
    target.reaction = [](UTimer* fired) { fired->dispose(); };
    ASSERT_TRUE(pumpUntil([&] { return target.count(3) == 1; }));
    UEventLoop::instance().sleep(30);
    UEventLoop::instance().dispatchOne();
    EXPECT_EQ(target.count(3), 1) << "a disposed timer sends nothing more";
}

TEST_F(UTimerTest, CopyRunsATimerOfItsOwn)
{
    TimerTarget target;
    IPtr<UTimer> original = IPtr<UTimer>::adopt(new UTimer(&target, 5, 10));
    IPtr<UTimer> copy = IPtr<UTimer>::adopt(static_cast<UTimer*>(original->clone()));
    EXPECT_EQ(copy->getTarget(), &target);
    EXPECT_EQ(copy->getId(), 5);
    EXPECT_EQ(copy->getInterval(), 10);
    EXPECT_TRUE(copy->isRunning());
    original->stop();
    EXPECT_TRUE(copy->isRunning()) << "stopping the source leaves the copy";

    int copies = 0;
    target.reaction = [&](UTimer* fired) { copies += fired == copy.get(); };
    ASSERT_TRUE(pumpUntil([&] { return copies >= 2; }));
    copy->stop();
}

TEST_F(UTimerTest, TypeTestsNameTheClassAndItsBases)
{
    IPtr<UTimer> timer = IPtr<UTimer>::adopt(new UTimer());
    EXPECT_STREQ(timer->className(), "UTimer");
    for (const char* name : {"UTimer", "CmObject", "FObject"})
        EXPECT_TRUE(timer->isTypeOf(name)) << name;
    EXPECT_FALSE(timer->isRunning());
}

// ---- delayed messages

// A message that counts its destruction.
class CountedMessage : public FMessage
{
public:
    CountedMessage(const char* id, int* destroyed) : FMessage(id), destroyed_(destroyed) {}
    ~CountedMessage() override { ++*destroyed_; }

private:
    int* destroyed_;
};

using DelayedMessage = ScriptedControllerTest;

TEST_F(DelayedMessage, DeliversOnceAtTheFirstIdlePassAfterItsDeadline)
{
    Recorder target;
    int destroyed = 0;
    loop().now = 1000;
    new UDelayedMessage(&target, 50, new CountedMessage("Later", &destroyed));

    loop().now = 1049;
    controller().idle(false);
    EXPECT_TRUE(target.ids.empty());
    loop().now = 1050;
    controller().idle(false);
    EXPECT_EQ(target.ids, std::vector<std::string>{"Later"});
    EXPECT_EQ(destroyed, 1) << "the message is released after delivery";
    controller().idle(false);
    EXPECT_EQ(target.ids.size(), 1u);
}

TEST_F(DelayedMessage, ZeroDelayIsDeliveredAtTheNextIdlePass)
{
    Recorder target;
    new UDelayedMessage(&target, 0, new FMessage("Now"));
    EXPECT_TRUE(target.ids.empty());
    controller().idle(false);
    EXPECT_EQ(target.ids, std::vector<std::string>{"Now"});
}

TEST_F(DelayedMessage, ReleasingTheOnlyReferenceCancelsIt)
{
    Recorder target;
    int destroyed = 0;
    auto* delayed = new UDelayedMessage(&target, 100, new CountedMessage("Never", &destroyed));
    EXPECT_EQ(delayed->release(), 0u);
    EXPECT_TRUE(delayed->isDone());
    EXPECT_EQ(destroyed, 0) << "the object waits for the idle pass";

    controller().idle(false);
    EXPECT_EQ(destroyed, 1);
    loop().now += 1000;
    controller().idle(false);
    EXPECT_TRUE(target.ids.empty());
}

TEST_F(DelayedMessage, OwnerListHoldsItUntilDelivery)
{
    Recorder target;
    IPtr<CmLinkedList> pending = IPtr<CmLinkedList>::adopt(new CmLinkedList());
    pending->setOwnership(CmContainer::kTakesOver);
    new UDelayedMessage(&target, 10, new FMessage("Owned"), pending);
    EXPECT_EQ(pending->count(), 1);

    loop().now += 10;
    controller().idle(false);
    EXPECT_EQ(target.ids, std::vector<std::string>{"Owned"});
    EXPECT_EQ(pending->count(), 0);
}

TEST_F(DelayedMessage, OwnerRemovingItCancelsIt)
{
    Recorder target;
    IPtr<CmLinkedList> pending = IPtr<CmLinkedList>::adopt(new CmLinkedList());
    pending->setOwnership(CmContainer::kTakesOver);
    new UDelayedMessage(&target, 10, new FMessage("Dropped"), pending);
    pending->removeAll();

    loop().now += 10;
    controller().idle(false);
    EXPECT_TRUE(target.ids.empty());
}

// Cancels the delayed message from another thread while its delivery runs.
class CancellingTarget : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        ++delivered;
        std::thread canceller([this] { answer = delayed->release(); });
        canceller.join();
        return message ? 1 : 0;
    }

    UDelayedMessage* delayed = nullptr;
    int delivered = 0;
    uint32_t answer = 99;
};

TEST_F(DelayedMessage, CancelRacingTheDeliveryIsAbsorbedAndTheIdlePassFreesItOnce)
{
    const struct
    {
        bool owned;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        CancellingTarget target;
        int destroyed = 0;
        IPtr<CmLinkedList> pending = IPtr<CmLinkedList>::adopt(new CmLinkedList());
        pending->setOwnership(CmContainer::kTakesOver);
        target.delayed =
            new UDelayedMessage(&target, 0, new CountedMessage("Raced", &destroyed), c.owned ? pending.get() : nullptr);
        controller().idle(false);
        EXPECT_EQ(target.delivered, 1) << c.owned;
        EXPECT_EQ(target.answer, 0u) << c.owned;
        EXPECT_EQ(destroyed, 1) << c.owned;
        EXPECT_EQ(pending->count(), 0) << c.owned;
        controller().idle(false);
        EXPECT_EQ(target.delivered, 1) << c.owned;
    }
}

TEST_F(DelayedMessage, ExtraReferencesOutliveTheDeliveryAndTheirLastReleaseFreesIt)
{
    Recorder target;
    int destroyed = 0;
    auto* delayed = new UDelayedMessage(&target, 0, new CountedMessage("Held", &destroyed));
    delayed->addRef();
    controller().idle(false);
    EXPECT_EQ(target.ids, std::vector<std::string>{"Held"});
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(delayed->getRefCount(), 1);
    EXPECT_EQ(delayed->release(), 0u);
}

TEST_F(DelayedMessage, OtherMessagesAreNotHandled)
{
    Recorder target;
    auto* delayed = new UDelayedMessage(&target, 10, new FMessage("x"));
    FMessage other("Other");
    EXPECT_EQ(delayed->notify(&other), 0);
    delayed->release();
    controller().idle(false);
}

// ---- ticks

TEST(TickHelpers, IsAfterSurvivesTheWrapOfThe31BitCount)
{
    const struct
    {
        int32_t a, b;
        bool after;
    } cases[] = {
        {5, 0x7FFFFFF0, true},  {0x7FFFFFF0, 5, false}, {7, 7, false},       {10, 5, true},
        {5, 10, false},         {0x40000000, 0, true},  {0x40000001, 0, false}, {0, 0x40000001, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tickIsAfter(c.a, c.b), c.after) << c.a << " " << c.b;
}

TEST(TickHelpers, DeadlinesLieAheadAndPass)
{
    const int32_t now = tickNow();
    EXPECT_GE(now, 0);
    const int32_t deadline = tickDeadline(100000);
    EXPECT_GE(deadline, 0);
    EXPECT_TRUE(tickIsAfter(deadline, now));
    EXPECT_FALSE(tickHasPassed(deadline));
    EXPECT_TRUE(tickHasPassed(tickDeadline(-1000)));
}

} // namespace

} // namespace vorn
