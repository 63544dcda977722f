// Tests of VstProcessRoot on the driver thread alone: fade lengths, the stop nesting, fades at
// restart and stop, the processing order with its latency pass, and offline blocks.
#include "vstprocessor/vstprocessroot.h"

#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;
using testing::TestUnit;

// Records, in the processing thread, the fades and blocks it sees.
class EventUnit : public TestUnit
{
public:
    explicit EventUnit(const char* name, std::vector<std::string>* log) : TestUnit(name), log_(log) {}

    void fadeIn() override { log_->push_back("in"); }
    void fadeOut() override { log_->push_back("out"); }
    bool process() override
    {
        log_->push_back(getName().text8());
        return TestUnit::process();
    }
    void getUnitLatency(int32_t& value, VstOpOutputPatcher*) override { value = latency; }

private:
    std::vector<std::string>* log_;
};

class VstProcessRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_->setSampleRate(44100.0);
        root_->setBlockSize(64, VstProcessRoot::computeRampFrames(64, 44100.0));
    }

    EventUnit* unit(const char* name)
    {
        units_.push_back(IPtr<EventUnit>::adopt(new EventUnit(name, &log_)));
        root_->addChild(units_.back());
        return units_.back();
    }
    void startRoot()
    {
        root_->requestRestart();
        root_->processPendingRestarts();
    }

    IPtr<TestRoot> root_ = IPtr<TestRoot>::adopt(new TestRoot());
    std::vector<IPtr<EventUnit>> units_;
    std::vector<std::string> log_;
};

TEST(VstProcessRootRamp, FadeLengthIsTheBlockOrFiveMillisecondsInFours)
{
    struct Case
    {
        int32_t block;
        double rate;
        int32_t ramp;
    };
    const Case cases[] = {{480, 48000.0, 240}, {64, 44100.0, 64}, {130, 44100.0, 128}, {0, 44100.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VstProcessRoot::computeRampFrames(c.block, c.rate), c.ramp) << c.block;
}

TEST_F(VstProcessRootTest, OnlyTheLastOutstandingStopRestarts)
{
    startRoot();
    ASSERT_FALSE(root_->isStopped());
    root_->stopProcessing();
    root_->stopProcessing();
    root_->requestRestart();
    root_->requestRestart();
    root_->processPendingRestarts();
    EXPECT_FALSE(root_->isStopped());
    EXPECT_EQ(root_->getPendingRestarts(), 0);

    root_->stopProcessing();
    root_->stopProcessing();
    root_->stopProcessing();
    root_->requestRestart();
    root_->processPendingRestarts();
    EXPECT_TRUE(root_->isStopped());
}

TEST(VstProcessRootSlices, ARestartWithoutASampleRateMapsThroughTheProjectStartsSlices)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    ASSERT_FALSE(root->getProcessContext().hasSlices());
    root->requestRestart();
    root->processPendingRestarts();
    EXPECT_FALSE(root->isStopped());
    EXPECT_TRUE(root->getProcessContext().hasSlices());
    root->stopProcessing();
}

TEST_F(VstProcessRootTest, UnitsRunSourcesFirstOnTheDriverThread)
{
    EventUnit* out = unit("out");
    EventUnit* a = unit("a");
    EventUnit* b = unit("b");
    out->feedFrom(a);
    out->feedFrom(b);
    startRoot();
    ASSERT_EQ(root_->getSingleOrder(), (std::vector<VstProcessUnit*>{a, b, out}));
    log_.clear();
    root_->processBuffer(0, 0);
    root_->processBuffer(0, 64);
    EXPECT_EQ(log_, (std::vector<std::string>{"in", "in", "in", "a", "b", "out", "a", "b", "out"}));
    EXPECT_EQ(root_->getPosition(), 128);
    EXPECT_EQ(a->getThreadIndex(), 0);
    EXPECT_FALSE(out->isStopped());
}

TEST_F(VstProcessRootTest, RestartFadesInAlsoAfterAStopTheDriverDidNotFadeOut)
{
    unit("a");
    startRoot();
    root_->processBuffer(0, 0);
    // The driver is not processing: the stop does not wait for a fade-out block.
    root_->setDriverProcessing(false);
    root_->stopProcessing();
    startRoot();
    log_.clear();
    root_->processBuffer(0, 64);
    EXPECT_EQ(log_, (std::vector<std::string>{"in", "a"}));
}

TEST_F(VstProcessRootTest, StoppedRootProcessesNothingButTheClockRuns)
{
    unit("a");
    int64_t before = VstProcessTimer::getInstance()->getSamplePosition();
    root_->processBuffer(0, 0);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(VstProcessTimer::getInstance()->getSamplePosition(), before + 64);
}

TEST_F(VstProcessRootTest, BlockDuringAStopRequestFadesOutAndIsTheLast)
{
    unit("a");
    startRoot();
    root_->setDriverProcessing(true);
    root_->processBuffer(0, 0);
    std::atomic<bool> stopped{false};
    std::thread control([&] {
        root_->stopProcessing();
        stopped.store(true);
    });
    // The driver side keeps calling until the stop has been acknowledged.
    int64_t driverPosition = 64;
    while (!root_->isStopAcknowledged()) {
        root_->processBuffer(0, driverPosition);
        driverPosition += 64;
        std::this_thread::yield();
    }
    control.join();
    size_t processed = log_.size();
    root_->processBuffer(0, driverPosition);
    ASSERT_TRUE(stopped.load());
    ASSERT_GE(log_.size(), 4u);
    EXPECT_EQ(log_.front(), "in");
    EXPECT_EQ(log_[log_.size() - 2], "out");
    EXPECT_EQ(log_.back(), "a");
    EXPECT_EQ(log_.size(), processed) << "nothing after the fade-out block";
    EXPECT_TRUE(root_->isStopped());
}

TEST_F(VstProcessRootTest, LatencyPassFindsTheLargestTopUnitLatency)
{
    EventUnit* a = unit("a");
    EventUnit* b = unit("b");
    a->latency = 32;
    b->latency = 480;
    root_->requestRebuild();
    EXPECT_TRUE(root_->isGraphChanged());
    startRoot();
    EXPECT_EQ(root_->getTotalLatency(), 480);
    EXPECT_FALSE(root_->isGraphChanged());
}

TEST_F(VstProcessRootTest, OfflineBlocksAdvanceTheOfflinePosition)
{
    unit("a");
    startRoot();
    root_->setOfflineMode(true);
    root_->processPendingRestarts();
    ASSERT_FALSE(root_->isStopped());
    log_.clear();
    root_->processBuffer(0, 0);
    EXPECT_TRUE(log_.empty()) << "offline, the driver's calls process nothing";
    root_->processOffline();
    root_->processOffline();
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(root_->getOfflinePosition(), 128);
    EXPECT_EQ(root_->getProjectSamplePosition(false), 128);
    EXPECT_TRUE(root_->isClockRunning());
}

} // namespace
} // namespace vorn
