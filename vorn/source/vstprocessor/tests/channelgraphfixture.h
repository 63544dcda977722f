// A fixture for tests of channel units: a root at 48 kHz in blocks of 64 frames, a stereo output
// bus unit, channels fed by sample sources, and blocks run with the processing threads'
// allocations counted.
#pragma once

#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrealtimethread.h"

#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::testing {

constexpr int32_t kChannelFrames = 64;
constexpr double kChannelRate = 48000.0;

inline float sineSample(int64_t frame, int32_t seed)
{
    return static_cast<float>(0.5 * std::sin(2.0 * M_PI * double(frame % 96) / 96.0 + seed));
}

inline IPtr<SampleSource> sine(int32_t seed)
{
    return IPtr<SampleSource>::adopt(
        new SampleSource([seed](int64_t frame, int32_t c) { return sineSample(frame, seed + c); }));
}

// One impulse of 1.0 at the frame in both channels.
inline IPtr<SampleSource> impulse(int64_t at)
{
    return IPtr<SampleSource>::adopt(new SampleSource([at](int64_t frame, int32_t) { return frame == at ? 1.0f : 0.0f; }));
}

inline IPtr<VstOpBus> stereoBus(const char* name)
{
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus(name));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    bus->setArrangements(&stereo, &stereo);
    return bus;
}

// A bus that remembers whether a source delivered into its last block: its output holds the
// previous block's samples when none did.
class HeardBus : public VstOpBus
{
public:
    VORN_DECLARE_TYPE(HeardBus, VstOpBus)

    explicit HeardBus(const char* name) : VstOpBus(name)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        delivered = VstOpBus::process();
        blocks.store(blocks.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return delivered;
    }
    // Read once no block runs.
    bool delivered = false;
    // The blocks run; any thread.
    std::atomic<int32_t> blocks{0};
};

// Waits until the bus has run `more` blocks more; false when it does not within 5 s.
inline bool waitForHeardBlocks(const HeardBus& bus, int32_t more)
{
    const int32_t until = bus.blocks.load(std::memory_order_acquire) + more;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bus.blocks.load(std::memory_order_acquire) < until) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An operator that reports a latency and passes its input on unchanged.
class LatentPanner : public VstOperator
{
public:
    explicit LatentPanner(int32_t latency) : latency_(latency)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setInputArrangement(0, &stereo);
        setOutputArrangement(0, &stereo);
    }
    int32_t getLatencySamples() override { return latency_; }

private:
    int32_t latency_;
};

// A panner that delays its input by its latency, as a plug-in with that latency does.
class DelayingPanner : public LatentPanner
{
public:
    explicit DelayingPanner(int32_t latency)
        : LatentPanner(latency), latency_(latency), lines_(2, std::vector<float>(size_t(latency) + 4096, 0.0f))
    {
    }
    bool process() override
    {
        float* const* in = getInputs(0);
        float* const* out = getOutputs(0);
        if (!in || !out)
            return false;
        for (int32_t c = 0; c < 2; ++c) {
            std::vector<float>& line = lines_[size_t(c)];
            for (int32_t i = 0; i < blockFrames_; ++i) {
                line[size_t((written_ + i) % int64_t(line.size()))] = in[c][i];
                const int64_t from = written_ + i - latency_;
                out[c][i] = from < 0 ? 0.0f : line[size_t(from % int64_t(line.size()))];
            }
        }
        written_ += blockFrames_;
        return true;
    }

private:
    int32_t latency_;
    int64_t written_ = 0;
    std::vector<std::vector<float>> lines_;
};

// A bus that keeps both sides of every block it sums, up to its capacity, in storage made before
// the blocks run; a block in which no source delivered is kept as silence. Past its capacity it
// keeps nothing more, or, keeping the latest blocks, goes on over the oldest: a driver that runs
// its blocks as fast as they take runs as many more as the changes between them last.
class RecordingBus : public VstOpBus
{
public:
    enum class Keeping { kFirstBlocks, kLatestBlocks };

    explicit RecordingBus(int32_t capacity, Keeping keeping = Keeping::kFirstBlocks)
        : VstOpBus("recording"), capacity_(capacity), keeping_(keeping)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
        for (std::vector<float>& side : sides_)
            side.assign(static_cast<size_t>(capacity) * kChannelFrames, 0.0f);
    }
    bool process() override
    {
        const bool summed = VstOpBus::process();
        const int32_t block = blocks_.load(std::memory_order_relaxed);
        if ((block < capacity_ || keeping_ == Keeping::kLatestBlocks) && blockFrames_ == kChannelFrames) {
            float* const* outputs = getOutputs(0);
            const int64_t at = int64_t(block % capacity_) * kChannelFrames;
            for (size_t c = 0; c < sides_.size(); ++c)
                for (int32_t i = 0; i < kChannelFrames; ++i)
                    sides_[c][static_cast<size_t>(at + i)] = summed ? outputs[c][i] : 0.0f;
            blocks_.store(block + 1, std::memory_order_release);
        }
        return summed;
    }
    int32_t countBlocks() const { return blocks_.load(std::memory_order_acquire); }
    int32_t getCapacity() const { return capacity_; }
    // Side c of the frame'th frame recorded; read once countBlocks covers it, and keeping the
    // latest blocks, only while it lies in the latest capacity blocks.
    float sample(int32_t c, int64_t frame) const
    {
        return sides_[static_cast<size_t>(c)][static_cast<size_t>(frame % (int64_t(capacity_) * kChannelFrames))];
    }

private:
    int32_t capacity_;
    Keeping keeping_;
    std::array<std::vector<float>, 2> sides_;
    std::atomic<int32_t> blocks_{0};
};

// Runs the root's blocks on a thread of its own, as a driver calls back, until stop or
// destruction (or, parked, not until resumed); the root reports the driver processing meanwhile.
class DriverThread
{
public:
    DriverThread(VstProcessRoot* root, int32_t frames) : root_(root)
    {
        root_->setDriverProcessing(true);
        thread_ = std::thread([this, frames] {
            for (int64_t b = 0; driving_.load();) {
                if (parkRequested_.load()) {
                    waitWhileParked();
                    continue;
                }
                root_->processBuffer(0, b++ * frames);
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            }
        });
    }
    ~DriverThread() { stop(); }
    DriverThread(const DriverThread&) = delete;
    DriverThread& operator=(const DriverThread&) = delete;
    void stop()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(parkMutex_);
            driving_.store(false);
        }
        parkChanged_.notify_all();
        thread_.join();
        root_->setDriverProcessing(false);
    }
    // Keeps the thread from the root's blocks, as a driver that stalls, until resume; answers
    // once it waits before its next block, false when it does not within 5 s. Test thread.
    bool park()
    {
        std::unique_lock<std::mutex> lock(parkMutex_);
        parkRequested_.store(true);
        return parkChanged_.wait_for(lock, std::chrono::seconds(5), [this] { return parked_; });
    }
    void resume()
    {
        {
            std::lock_guard<std::mutex> lock(parkMutex_);
            parkRequested_.store(false);
        }
        parkChanged_.notify_all();
    }

private:
    void waitWhileParked()
    {
        std::unique_lock<std::mutex> lock(parkMutex_);
        parked_ = true;
        parkChanged_.notify_all();
        parkChanged_.wait(lock, [this] { return !parkRequested_.load() || !driving_.load(); });
        parked_ = false;
    }

    VstProcessRoot* root_;
    std::atomic<bool> driving_{true};
    std::atomic<bool> parkRequested_{false};
    // Guarded by parkMutex_.
    bool parked_ = false;
    std::mutex parkMutex_;
    std::condition_variable parkChanged_;
    std::thread thread_;
};

// Waits until the bus has recorded `more` blocks more; false when it does not within 5 s.
inline bool waitForRecordedBlocks(const RecordingBus& bus, int32_t more)
{
    const int32_t until = bus.countBlocks() + more;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bus.countBlocks() < until) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The largest step from one recorded frame to the next, over both sides of the frames recorded
// from the first one on: a jump of the signal shows as a step far beyond its own.
inline float largestStep(const RecordingBus& recording, int64_t first)
{
    float largest = 0.0f;
    const int64_t frames = int64_t(recording.countBlocks()) * kChannelFrames;
    for (int32_t c = 0; c < 2; ++c)
        for (int64_t frame = first + 1; frame < frames; ++frame)
            largest = std::max(largest, std::abs(recording.sample(c, frame) - recording.sample(c, frame - 1)));
    return largest;
}

// The largest step of a fade of sineSample's loudest level (0.5) over the ramp's frames, with the
// tone's own largest step on top.
inline float sineFadeStep(int32_t rampFrames)
{
    float largest = 0.0f;
    for (int64_t frame = 1; frame <= 96; ++frame)
        for (int32_t seed = 0; seed < 2; ++seed)
            largest = std::max(largest, std::abs(sineSample(frame, seed) - sineSample(frame - 1, seed)));
    return 0.5f / float(rampFrames) + largest;
}

// The largest magnitude over both sides of the last block recorded.
inline float lastBlockPeak(const RecordingBus& recording)
{
    float peak = 0.0f;
    const int64_t frames = int64_t(recording.countBlocks()) * kChannelFrames;
    for (int32_t c = 0; c < 2; ++c)
        for (int64_t frame = std::max<int64_t>(frames - kChannelFrames, 0); frame < frames; ++frame)
            peak = std::max(peak, std::abs(recording.sample(c, frame)));
    return peak;
}

// A level that never comes near zero, with a slow swing: a jump to silence or between the gains
// of the two paths is many times the signal's own largest step.
inline float swingingLevel(int64_t frame, int32_t)
{
    return 0.5f + 0.1f * static_cast<float>(std::sin(2.0 * M_PI * double(frame % 96) / 96.0));
}

// The largest step of swingingLevel from one frame to the next.
inline float swingingStep()
{
    float largest = 0.0f;
    for (int64_t frame = 1; frame < 96; ++frame)
        largest = std::max(largest, std::abs(swingingLevel(frame, 0) - swingingLevel(frame - 1, 0)));
    return largest;
}

// The largest step of a fade of swingingLevel's loudest level (0.6) over the ramp's frames, with
// the swing on top; fades: that many fades meeting over the same frames.
inline float swingingFadeStep(int32_t rampFrames, int32_t fades = 1)
{
    return float(fades) * 0.6f / float(rampFrames) + swingingStep();
}

// The paths the last frame a bus recorded after each change was heard on: the swinging level
// itself, or the quarter of it that the tests give the other path.
struct HeardPaths
{
    bool plain = false;
    bool quarter = false;
};

// Makes change(on) for off, on, off and on while a driver plays, each followed by 40 blocks the
// bus records, and notes the path heard after each; false when the bus stops recording.
template <class Change>
bool playChanges(const RecordingBus& bus, Change change, HeardPaths& heard)
{
    for (const bool on : {false, true, false, true}) {
        change(on);
        if (!waitForRecordedBlocks(bus, 40))
            return false;
        const float last = bus.sample(0, int64_t(bus.countBlocks()) * kChannelFrames - 1);
        heard.plain = heard.plain || std::abs(last - swingingLevel(0, 0)) < 0.15f;
        heard.quarter = heard.quarter || std::abs(last - 0.25f * swingingLevel(0, 0)) < 0.05f;
    }
    return true;
}

// What playChangesWhileDriven saw: whether the bus kept recording, whether the driver kept pace
// (no wait of the channel's change fades ran out for blocks that did not come), the runs played,
// the first frame of the block before the first change, on the bus and on the one beside it, and
// the paths heard after the changes.
struct PlayedChanges
{
    bool ran = false;
    bool paced = false;
    int32_t runs = 0;
    int64_t first = 0;
    int64_t firstBeside = 0;
    HeardPaths heard;
};

// Whether the driver playChangesWhileDriven starts stalls around the first change: parked
// before its next block until the change returns.
enum class DriverStall { kNone, kAtFirstChange };

// playChanges on a driver thread of its own, once the bus recorded 40 blocks; the driver stops
// before this returns. A driver kept from its blocks past the fade's idle limit (parked by the
// stall, or on a loaded machine) counts as stopped: the change then holds without the fade
// played, heard as that driver's dropout would be. Such a run is played again, up to four times
// more, each from a new first frame: the one returned is the first the driver kept pace with,
// else the last. A bus beside (may be null) records the same blocks for the caller to measure.
template <class Change>
PlayedChanges playChangesWhileDriven(VstProcessRoot* root, const RecordingBus& bus, const VstProcessChannel& channel,
                                     Change change, DriverStall stall = DriverStall::kNone,
                                     const RecordingBus* beside = nullptr)
{
    PlayedChanges played;
    for (int32_t run = 0; run < 5 && !played.paced; ++run) {
        played = PlayedChanges();
        played.runs = run + 1;
        const int64_t runOut = channel.countChangeFadeWaitsRunOut();
        DriverThread driver(root, kChannelFrames);
        played.ran = waitForRecordedBlocks(bus, 40);
        played.first = int64_t(bus.countBlocks() - 1) * kChannelFrames;
        if (beside)
            played.firstBeside = int64_t(beside->countBlocks() - 1) * kChannelFrames;
        bool parkFirst = run == 0 && stall == DriverStall::kAtFirstChange;
        const auto stalling = [&](bool on) {
            if (!parkFirst) {
                change(on);
                return;
            }
            parkFirst = false;
            played.ran = driver.park() && played.ran;
            change(on);
            driver.resume();
        };
        played.ran = played.ran && playChanges(bus, stalling, played.heard);
        if (!played.ran)
            break;
        played.paced = channel.countChangeFadeWaitsRunOut() == runOut;
    }
    return played;
}

// The same samples to the bit, the first that differs named.
inline void expectSameSamples(const std::vector<float>& expected, const std::vector<float>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], actual[i]) << "sample " << i;
}

class ChannelGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kChannelFrames));
        // The blocks advance the process's engine clock: it starts stopped and disarmed, so that
        // no start armed before this test sets it running.
        VstProcessTimer::getInstance()->reset();
        installOptAudioprimitives();
        installOptChannelSplitter();
        installOptAudioDSP();
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
        root_->setSampleRate(kChannelRate);
        root_->setBlockSize(kChannelFrames, VstProcessRoot::computeRampFrames(kChannelFrames, kChannelRate));
        output_ = IPtr<VstProcessBus>::adopt(new VstProcessBus("output"));
        output_->setOperator(stereoBus("Stereo Out"));
    }
    void TearDown() override
    {
        root_->stopProcessing();
        channels_.clear();
        sources_.clear();
        output_ = nullptr;
        root_ = nullptr;
        releaseOptAudioDSP();
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    VstProcessChannel* addChannel(int32_t seed, float volume = 1.0f, VstOperator* panner = nullptr)
    {
        return addChannelFrom(sine(seed), panner, outputBus(), volume);
    }
    VstProcessChannel* addChannelFrom(const IPtr<SampleSource>& source, VstOperator* panner, VstOpBus* destination,
                                      float volume = 1.0f)
    {
        return adoptChannel(IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, panner, 0)), source,
                            destination, volume);
    }
    // Puts the channel under the root, fed by the source, into the destination.
    VstProcessChannel* adoptChannel(const IPtr<VstProcessChannel>& channel, const IPtr<SampleSource>& source,
                                    VstOpBus* destination, float volume = 1.0f)
    {
        root_->addChild(channel);
        channel->setSource(source);
        channel->setOutputBus(destination);
        channel->setVolume(volume);
        sources_.push_back(source);
        channels_.push_back(channel);
        return channel;
    }

    // The output bus's left channel over the blocks.
    std::vector<float> renderLeft(int64_t blocks)
    {
        std::vector<float> heard;
        for (int64_t b = 0; b < blocks; ++b) {
            EXPECT_TRUE(runBlock(b));
            const float* left = outputBus()->getOutputs(0)[0];
            heard.insert(heard.end(), left, left + kChannelFrames);
        }
        return heard;
    }

    void startGraph(const std::vector<int32_t>& workers = {})
    {
        if (!root_->hasChild(output_))
            root_->addChild(output_);
        root_->createWorkers(workers);
        root_->requestRestart();
        root_->processPendingRestarts();
        ASSERT_FALSE(root_->isStopped());
    }

    // The amplitude at the frequency of the output's left channel over the second half of the
    // blocks run, after filters in the graph have settled.
    double measuredMagnitude(double frequency, int32_t blocks)
    {
        constexpr double kPi = 3.14159265358979323846;
        double re = 0.0;
        double im = 0.0;
        int32_t counted = 0;
        for (int32_t b = 0; b < blocks; ++b) {
            EXPECT_TRUE(runBlock(b));
            if (b < blocks / 2)
                continue;
            const float* left = outputBus()->getOutputs(0)[0];
            for (int32_t i = 0; i < kChannelFrames; ++i) {
                const double phase = 2.0 * kPi * frequency * double(b * kChannelFrames + i) / kChannelRate;
                re += left[i] * std::cos(phase);
                im += left[i] * std::sin(phase);
                ++counted;
            }
        }
        return 2.0 * std::sqrt(re * re + im * im) / counted;
    }

    // One block, with the block's allocations on the processing threads counted; true when
    // every worker came round within the limit.
    bool runBlock(int64_t block)
    {
        {
            RealtimeAllocationGuard guard;
            root_->processBuffer(0, block * kChannelFrames);
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int32_t w = 0; w < root_->countWorkers(); ++w) {
            while (root_->getWorker(w)->getSlot() != root_->getRingSlot()) {
                if (std::chrono::steady_clock::now() > limit)
                    return false;
                std::this_thread::yield();
            }
        }
        return true;
    }

    // The first up to three processors after the driver's, or processor 0 alone.
    static std::vector<int32_t> someWorkers()
    {
        const unsigned processors = std::thread::hardware_concurrency();
        std::vector<int32_t> workers;
        for (int32_t p = 1; p < 4 && p < static_cast<int32_t>(processors); ++p)
            workers.push_back(p);
        if (workers.empty())
            workers.push_back(0);
        return workers;
    }

    VstOpBus* outputBus() const { return static_cast<VstOpBus*>(output_->getOperator()); }

    IPtr<TestRoot> root_;
    IPtr<VstProcessBus> output_;
    std::vector<IPtr<SampleSource>> sources_;
    std::vector<IPtr<VstProcessChannel>> channels_;
};

} // namespace vorn::testing
