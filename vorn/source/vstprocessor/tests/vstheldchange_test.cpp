// Tests of the held change: it is applied exactly once, by the thread it came on or by the one
// that ended what held it, wherever the end falls against its coming.
#include "vstprocessor/vstheldchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vorn {
namespace {

// The last take ends on another thread (the transport's "Timer" thread) before the change comes,
// between the comer's question whether takes record and what it does with the answer, or after
// the change came; the ender then looks for a held change.
TEST(VstHeldChange, AChangeComingWhileTheLastTakeEndsIsAppliedOnce)
{
    enum class End { kBefore, kBetweenQuestionAndAnswer, kAfter };
    for (const End end : {End::kBefore, End::kBetweenQuestionAndAnswer, End::kAfter}) {
        SCOPED_TRACE(static_cast<int>(end));
        VstHeldChange change;
        std::atomic<bool> recording{true};
        std::atomic<int> applied{0};
        auto takesRecord = [&] { return recording.load(); };
        auto endLastTake = [&] {
            std::thread([&] {
                recording.store(false);
                if (change.take(takesRecord))
                    ++applied;
            }).join();
        };
        if (end == End::kBefore)
            endLastTake();
        const bool comerApplies = change.offer([&] {
            const bool answer = takesRecord();
            if (end == End::kBetweenQuestionAndAnswer)
                endLastTake();
            return answer;
        });
        if (comerApplies)
            ++applied;
        if (end == End::kAfter)
            endLastTake();
        EXPECT_EQ(applied.load(), 1);
        EXPECT_FALSE(change.take(takesRecord)) << "nothing is held any more";
    }
}

// While takes record the change stays held, through any number of looks; the first look after
// the end takes it.
TEST(VstHeldChange, AChangeStaysHeldWhileBusyAndIsTakenOnceAfter)
{
    VstHeldChange change;
    bool recording = true;
    auto takesRecord = [&] { return recording; };
    EXPECT_FALSE(change.offer(takesRecord));
    EXPECT_FALSE(change.offer(takesRecord)) << "a second change is the same held one";
    EXPECT_FALSE(change.take(takesRecord));
    recording = false;
    EXPECT_TRUE(change.take(takesRecord));
    EXPECT_FALSE(change.take(takesRecord));
    EXPECT_TRUE(change.offer(takesRecord)) << "with no take recording it is applied at once";
    EXPECT_FALSE(change.take(takesRecord));
}

} // namespace
} // namespace vorn
