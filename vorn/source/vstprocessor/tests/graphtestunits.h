// Units for the processing-graph tests: a unit with sources, targets and counters, a root whose
// run state and thread count the tests set, and a stereo source bus of a given signal.
#pragma once

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstprocessunit.h"

#include "audio/speakers/aspeakerarrangement.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vorn::testing {

class TestUnit : public VstProcessUnit
{
public:
    explicit TestUnit(const char* name = "") { setName(name); }

    bool process() override
    {
        processCount.fetch_add(1);
        if (onProcess)
            onProcess(*this);
        return true;
    }
    int32_t getLatencySamples() override { return latency; }
    int32_t countSources() override { return static_cast<int32_t>(sources.size()); }
    VstProcessUnit* getSource(int32_t index) override
    {
        return index >= 0 && index < countSources() ? sources[static_cast<size_t>(index)] : nullptr;
    }
    int32_t countTargets() override { return static_cast<int32_t>(targets.size()); }
    VstProcessUnit* getTarget(int32_t index) override
    {
        return index >= 0 && index < countTargets() ? targets[static_cast<size_t>(index)] : nullptr;
    }
    bool prepareSlotBuffers(ABufferPool*) override
    {
        preparedSlots.push_back(getCurrentSlot());
        return true;
    }
    bool isInSync() override { return inSync; }

    // Feeds this unit from the source.
    void feedFrom(TestUnit* source)
    {
        sources.push_back(source);
        source->targets.push_back(this);
    }

    std::vector<VstProcessUnit*> sources;
    std::vector<VstProcessUnit*> targets;
    std::vector<int32_t> preparedSlots;
    std::atomic<int32_t> processCount{0};
    std::function<void(TestUnit&)> onProcess;
    int32_t latency = 0;
    bool inSync = true;
};

// Counts the root's restarts: each one starts the root's children again.
class StartCountingUnit : public TestUnit
{
public:
    explicit StartCountingUnit(const char* name = "start counter") : TestUnit(name) {}

    void start() override
    {
        ++starts;
        TestUnit::start();
    }

    int32_t starts = 0;
};

// Keeps a thread that enters it inside until the test lets it go (at most 5 s).
class BlockHold
{
public:
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
        inside_ = false;
    }
    bool waitUntilInside()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return inside_; });
    }
    bool isInside()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return inside_;
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool released_ = false;
};

// A unit whose block stays inside process until the test lets it go (at most 5 s); with
// workersOnly, only when a worker runs it.
class HeldUnit : public TestUnit
{
public:
    explicit HeldUnit(bool workersOnly = false) : workersOnly_(workersOnly) {}

    bool process() override
    {
        if (!workersOnly_ || getThreadIndex() != 0)
            hold_.enter();
        return TestUnit::process();
    }

    bool waitUntilInside() { return hold_.waitUntilInside(); }
    bool isInside() { return hold_.isInside(); }
    void letGo() { hold_.letGo(); }

private:
    BlockHold hold_;
    bool workersOnly_;
};

// Keeps a thread (with workersOnly a worker) inside its block until the test lets it go, and
// counts the resets that reach it, and those while a thread is inside; a start notes how many
// had reached it by then, and the first start after watchNextStart notes it apart, for a caller
// whose later restarts would overwrite the other.
class ResetWatchingHeldUnit : public HeldUnit
{
public:
    explicit ResetWatchingHeldUnit(bool workersOnly) : HeldUnit(workersOnly) {}

    void reset() override
    {
        resets.fetch_add(1);
        if (isInside())
            resetsWhileInside.fetch_add(1);
        HeldUnit::reset();
    }
    void start() override
    {
        resetsAtStart.store(resets.load());
        if (watchingStart.exchange(false))
            resetsAtWatchedStart.store(resets.load());
        HeldUnit::start();
    }
    void watchNextStart()
    {
        resetsAtWatchedStart.store(-1);
        watchingStart.store(true);
    }

    std::atomic<int32_t> resets{0};
    std::atomic<int32_t> resetsWhileInside{0};
    std::atomic<int32_t> resetsAtStart{-1};
    std::atomic<bool> watchingStart{false};
    std::atomic<int32_t> resetsAtWatchedStart{-1};
};

// The process's clock for a test: armed, with no earlier stop to report, the next buffer starts
// it at 0; left stopped at 0, with no stop to report, for the tests after.
struct TestClock
{
    TestClock() = default;
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    ~TestClock()
    {
        VstProcessTimer* timer = VstProcessTimer::getInstance();
        timer->reset();
        timer->setSamplePosition(0);
        timer->takeRestarted();
    }
    static VstProcessTimer* arm()
    {
        VstProcessTimer* timer = VstProcessTimer::getInstance();
        timer->takeRestarted();
        timer->setReference(0.0, 0.0);
        return timer;
    }
};

// Spreads every block with workers over them, so that the tests of the workers' scheduling
// see it on every block; the tests of the measured choice ask for it.
class TestRoot : public VstProcessRoot
{
public:
    TestRoot() { setBlockSpread(BlockSpread::kAlways); }

    using VstProcessRoot::setBlockSpread;
    using VstProcessRoot::setInProcess;
    using VstProcessRoot::createWorkers;
    using VstProcessRoot::setStopped;
    using VstProcessRoot::setLeaveLimit;

    void setPosition(int64_t position) { position_.store(position); }
    // The driver thread's processor; null without workers.
    VstProcessor* getMainProcessor() const { return mainProcessor_; }
};

// A stereo bus that writes sample(frame, channel) into each block, continuing from block to
// block, or silence while silent is set. With a clock, a block starts at the root's position
// instead, so that a block its unit skips (under a hold) skips the source's frames too.
class SampleSource : public VstOpBus
{
public:
    using Sample = std::function<float(int64_t frame, int32_t channel)>;

    explicit SampleSource(Sample sample) : VstOpBus("source"), sample_(std::move(sample))
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        float* const* outputs = getOutputs(0);
        const int64_t start = clock ? clock->getPosition() : made;
        for (int32_t c = 0; c < getOutputChannels(); ++c)
            for (int32_t i = 0; i < blockFrames_; ++i)
                outputs[c][i] = silent ? 0.0f : sample_(start + i, c);
        made += blockFrames_;
        return true;
    }

    bool silent = false;
    int64_t made = 0;
    // Set while the root runs no block.
    const VstProcessRoot* clock = nullptr;

private:
    Sample sample_;
};

} // namespace vorn::testing
