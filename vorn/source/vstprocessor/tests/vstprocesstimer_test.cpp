// Tests of VstProcessTimer: the armed start with and without an external source, discontinuities,
// the conversions between system time and position, and the client slots.
#include "vstprocessor/vstprocesstimer.h"

#include "velkor/pvelkorclocksource.h"

#include "clockstoptesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {
namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
constexpr int64_t kNs = 1000000000;

class FakeSource : public PVelkorClockSource
{
public:
    int32_t getEnginePosition(int64_t driverSamplePosition, int64_t& enginePosition) override
    {
        enginePosition = driverSamplePosition + shift;
        return answer;
    }
    bool isDiscontinuity(int64_t, int64_t, int32_t) override { return breaks; }
    bool getState() override { return true; }

    int32_t answer = kPositionAvailable;
    int64_t shift = 1000;
    bool breaks = false;
};

class Recorder : public IVstClockClient
{
public:
    void clockAdvanced(int64_t driver, int64_t engine, bool running) override
    {
        calls.push_back({driver, engine, running});
    }
    struct Call
    {
        int64_t driver;
        int64_t engine;
        bool running;
    };
    std::vector<Call> calls;
};

IPtr<VstProcessTimer> makeTimer()
{
    auto timer = IPtr<VstProcessTimer>::adopt(new VstProcessTimer());
    timer->setSampleRate(kRate);
    return timer;
}

// A start at a sample's seconds (a locate to a sample) starts at that sample, whichever way the
// seconds rounded, at every rate.
TEST(VstProcessTimer, AStartOnASampleStartsAtThatSample)
{
    auto timer = makeTimer();
    for (const double rate : {8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0}) {
        timer->setSampleRate(rate);
        int32_t wrong = 0;
        for (int64_t sample = 0; sample < 400000; sample += 3) {
            timer->setReference(0.0, double(sample) / rate);
            if (timer->getStartPosition() != sample && ++wrong <= 2)
                ADD_FAILURE() << "sample " << sample << " at " << rate << " Hz started at " << timer->getStartPosition();
        }
        EXPECT_EQ(wrong, 0) << rate << " Hz";
    }
}

TEST(VstProcessTimer, ArmedStartWithoutASourceExtrapolatesFromTheStartTime)
{
    auto timer = makeTimer();
    timer->setReference(100.0, 10.0);
    EXPECT_TRUE(timer->isWaitingToStart());
    EXPECT_EQ(timer->getStartPosition(), 441000);
    timer->advance(100 * kNs + kNs / 2, 7000, kBlock);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(timer->getSamplePosition(), 463050);

    timer->advance(100 * kNs + kNs / 2 + 11609977, 7000 + kBlock, kBlock);
    EXPECT_EQ(timer->getSamplePosition(), 463050 + kBlock);
    EXPECT_NEAR(timer->systemToEngine(100.5), 10.5, 2.0 / kRate);
}

TEST(VstProcessTimer, SourceGivesTheStartPositionOrLetsTheClockWait)
{
    struct Case
    {
        int32_t answer;
        bool running;
        int64_t position;
    };
    const Case cases[] = {
        {PVelkorClockSource::kPositionAvailable, true, 5000 + 1000},
        {PVelkorClockSource::kPositionNotAvailable, true, 44100},
        {1, false, 0},
    };
    for (const Case& c : cases) {
        auto timer = makeTimer();
        FakeSource source;
        source.answer = c.answer;
        timer->setSource(&source);
        timer->setReference(0.0, 0.0);
        timer->advance(kNs, 5000, kBlock);
        EXPECT_EQ(timer->isRunning(), c.running) << c.answer;
        EXPECT_EQ(timer->getSamplePosition(), c.position) << c.answer;
        EXPECT_TRUE(timer->sourceState());
    }
}

TEST(VstProcessTimer, DriverJumpStopsTheClockAndStillCountsTheBlock)
{
    auto timer = makeTimer();
    timer->setReference(0.0, 0.0);
    timer->advance(0, 0, kBlock);
    ASSERT_TRUE(timer->isRunning());
    timer->advance(kNs / 100, kBlock, kBlock);
    int64_t before = timer->getSamplePosition();
    timer->advance(2 * kNs / 100, 5 * kBlock, kBlock);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(timer->getSamplePosition(), before + kBlock);
    EXPECT_TRUE(timer->takeRestarted());
    EXPECT_FALSE(timer->takeRestarted());

    timer->advance(3 * kNs / 100, 6 * kBlock, kBlock);
    EXPECT_FALSE(timer->isRunning()) << "stays stopped until armed again";
    EXPECT_EQ(timer->getSamplePosition(), before + 2 * kBlock);
}

TEST(VstProcessTimer, SourceDiscontinuityStopsTheClock)
{
    auto timer = makeTimer();
    FakeSource source;
    timer->setSource(&source);
    timer->setReference(0.0, 0.0);
    timer->advance(0, 0, kBlock);
    source.breaks = true;
    timer->advance(kNs / 100, kBlock, kBlock);
    EXPECT_FALSE(timer->isRunning());
}

TEST(VstProcessTimer, ConversionsAreInversesInEveryState)
{
    auto timer = makeTimer();
    timer->advance(2 * kNs, 0, kBlock);
    EXPECT_NEAR(timer->engineToSystem(timer->systemToEngine(2.25)), 2.25, 1e-4);
    timer->setReference(3.0, 1.0);
    EXPECT_NEAR(timer->systemToEngine(4.0), 2.0, 1.0 / kRate);
    EXPECT_NEAR(timer->engineToSystem(2.0), 4.0, 1e-6);
    timer->advance(3 * kNs, 88200, kBlock);
    ASSERT_TRUE(timer->isRunning());
    EXPECT_NEAR(timer->systemToEngine(3.5), 1.5, 1.0 / kRate);
    EXPECT_NEAR(timer->engineToSystem(1.5), 3.5, 1e-4);
}

// A source whose position answer waits there until another thread has run a command, so that
// the command lands after the advance found the clock armed and before it starts the run. With
// breakAfterCommand, its discontinuity answer waits instead and then reports one, so that the
// command lands after the advance found the clock running and before it stops it.
class SourceThatLetsACommandIn : public FakeSource
{
public:
    int32_t getEnginePosition(int64_t driverSamplePosition, int64_t& enginePosition) override
    {
        if (!breakAfterCommand)
            letCommandIn();
        return FakeSource::getEnginePosition(driverSamplePosition, enginePosition);
    }
    bool isDiscontinuity(int64_t systemTimeNs, int64_t driverSamplePosition, int32_t frames) override
    {
        if (!breakAfterCommand)
            return FakeSource::isDiscontinuity(systemTimeNs, driverSamplePosition, frames);
        letCommandIn();
        return true;
    }
    void letCommandIn()
    {
        std::unique_lock<std::mutex> hold(mutex);
        asked = true;
        changed.notify_all();
        ranWithin = changed.wait_for(hold, std::chrono::seconds(10), [this] { return ran; });
    }

    // On the calling thread: waits for the advance to ask, runs the command, lets it go on.
    bool runWhenAsked(const std::function<void()>& command)
    {
        {
            std::unique_lock<std::mutex> hold(mutex);
            if (!changed.wait_for(hold, std::chrono::seconds(10), [this] { return asked; }))
                return false;
        }
        command();
        std::lock_guard<std::mutex> hold(mutex);
        ran = true;
        changed.notify_all();
        return true;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool breakAfterCommand = false;
    bool asked = false;
    bool ran = false;
    bool ranWithin = false;
};

// The transport stops the clock (a stop at a position, or a reset) while the driver's thread is
// starting it: the clock stays stopped, reports the stop's position, and the next block does not
// start it either, whether the source gave the start position or the start time did.
TEST(VstProcessTimer, AStopDuringTheStartLeavesTheClockStopped)
{
    constexpr int64_t kArmedAt = 44100;
    constexpr int64_t kStoppedAt = 9000;
    struct Case
    {
        int32_t answer;
        bool reset;
        int64_t reported;
    };
    const Case cases[] = {
        {PVelkorClockSource::kPositionAvailable, false, kStoppedAt},
        {PVelkorClockSource::kPositionNotAvailable, false, kStoppedAt},
        {PVelkorClockSource::kPositionAvailable, true, kArmedAt},
        {PVelkorClockSource::kPositionNotAvailable, true, kArmedAt},
    };
    for (const Case& c : cases) {
        auto timer = makeTimer();
        SourceThatLetsACommandIn source;
        source.answer = c.answer;
        timer->setSource(&source);
        Recorder recorder;
        ASSERT_EQ(timer->addClient(&recorder), 0);
        timer->setReference(0.0, 1.0);
        bool commandRan = false;
        std::thread transport([&] {
            commandRan = source.runWhenAsked([&] {
                if (c.reset)
                    timer->reset();
                else
                    timer->stopAt(kStoppedAt);
            });
        });
        timer->advance(kNs, 5000, kBlock);
        transport.join();
        ASSERT_TRUE(commandRan && source.ranWithin) << c.answer << " " << c.reset;

        EXPECT_FALSE(timer->isRunning()) << c.answer << " " << c.reset;
        EXPECT_FALSE(timer->isArmed()) << c.answer << " " << c.reset;
        EXPECT_EQ(timer->getStartPosition(), c.reported) << c.answer << " " << c.reset;
        EXPECT_EQ(timer->readState().reportedPosition(), c.reported) << c.answer << " " << c.reset;
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_FALSE(recorder.calls[0].running) << c.answer << " " << c.reset;
        EXPECT_EQ(recorder.calls[0].engine, c.reported) << c.answer << " " << c.reset;
        VstProcessTimer::Run run{};
        EXPECT_FALSE(timer->readRun(run)) << c.answer << " " << c.reset;
        EXPECT_EQ(timer->getRunCount(), 0) << c.answer << " " << c.reset;

        timer->advance(kNs + kNs / 100, 5000 + kBlock, kBlock);
        EXPECT_FALSE(timer->isRunning()) << "the next block " << c.answer << " " << c.reset;
        EXPECT_EQ(timer->removeClient(&recorder), 0);
    }
}

// The transport locates while the clock runs (it stops the clock, sets the position and arms
// a start from there) as the driver's thread finds a discontinuity and stops the clock: the
// transport's start is kept, and the next block starts the clock from the located position,
// rather than the clock standing while the transport plays. A plain stop landing there leaves it
// stopped at the stop's position.
TEST(VstProcessTimer, ALocateDuringADriversStopKeepsTheTransportsStart)
{
    constexpr int64_t kLocatedAt = 88200;
    for (const bool start : {true, false}) {
        auto timer = makeTimer();
        SourceThatLetsACommandIn source;
        source.shift = 0;
        source.breakAfterCommand = true;
        timer->setSource(&source);
        timer->setReference(0.0, 0.0);
        timer->advance(0, 0, kBlock);
        ASSERT_TRUE(timer->isRunning());
        bool commandRan = false;
        std::thread transport([&] {
            commandRan = source.runWhenAsked([&] {
                timer->reset();
                timer->setSamplePosition(0);
                timer->stopAt(kLocatedAt);
                timer->setSamplePosition(kLocatedAt);
                if (start)
                    timer->setReference(0.0, double(kLocatedAt) / kRate);
            });
        });
        timer->advance(kNs / 100, kBlock, kBlock);
        transport.join();
        ASSERT_TRUE(commandRan && source.ranWithin) << start;
        EXPECT_TRUE(timer->takeRestarted()) << start;
        EXPECT_FALSE(timer->isRunning()) << start;
        EXPECT_EQ(timer->isArmed(), start) << start;
        EXPECT_EQ(timer->getStartPosition(), kLocatedAt) << start;

        source.answer = PVelkorClockSource::kPositionNotAvailable;
        timer->advance(kNs / 100 * 2, 2 * kBlock, kBlock);
        EXPECT_EQ(timer->isRunning(), start) << "the next block " << start;
        // Without the source's position the start counts from the armed time, 20 ms before.
        EXPECT_EQ(timer->readState().reportedPosition(), start ? kLocatedAt + int64_t(kRate / 50) : kLocatedAt)
            << start;
    }
}

// The transport arms the clock and stops it at once, over and over, while the driver's thread
// advances it without pause: every stop, wherever it lands in a start, leaves the clock stopped
// at the stop's position until the transport arms it again.
TEST(VstProcessTimer, AStopRacingTheStartLeavesTheClockStoppedAtItsPosition)
{
    constexpr int32_t kRounds = 100000;
    auto timer = makeTimer();
    std::atomic<bool> done{false};
    std::atomic<bool> driving{false};
    std::thread driver([&] {
        int64_t driverPosition = 0;
        int64_t ns = 0;
        driving.store(true);
        while (!done.load()) {
            timer->advance(ns, driverPosition, kBlock);
            driverPosition += kBlock;
            ns += kNs / 100;
        }
    });
    while (!driving.load())
        std::this_thread::yield();
    int32_t running = 0;
    int32_t moved = 0;
    for (int32_t round = 0; round < kRounds; ++round) {
        const int64_t stoppedAt = 1000 + round;
        timer->setReference(0.0, 1.0);
        timer->stopAt(stoppedAt);
        running += timer->isRunning() ? 1 : 0;
        moved += timer->getStartPosition() != stoppedAt ? 1 : 0;
    }
    done.store(true);
    driver.join();
    EXPECT_EQ(running, 0) << "stops after which the clock ran on";
    EXPECT_EQ(moved, 0) << "stops whose position a start overwrote";
}

// A locate on the transport's thread stops the running clock at another position while another
// thread (a MIDI input's, the metronome's) converts a time: the conversion answers by the clock
// as it stood before the locate or after it, never by its run state of before with its start
// position of after, which lies the located distance away. Each round starts the clock from 0
// at 1 s since the armed start, then locates to 10 s; at that system time every whole state
// answers 1 s or 10 s, and 5 s stands at 5 s or -4 s.
TEST(VstProcessTimer, AConversionDuringALocateAnswersByTheClockBeforeOrAfterIt)
{
    constexpr int32_t kRounds = 100000;
    constexpr int64_t kLocated = int64_t(10 * kRate);
    constexpr int64_t kDriver = 5000;
    auto timer = makeTimer();
    timer->advance(kNs, kDriver, kBlock);
    timer->stopAt(kLocated);
    timer->setSamplePosition(kLocated);
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    int32_t torn = 0;
    double tornPosition = 0.0;
    double tornTime = 0.0;
    std::thread reader([&] {
        reading.store(true);
        while (!done.load()) {
            const double position = timer->systemToEngine(1.0);
            const double time = timer->engineToSystem(5.0);
            const bool positionWhole = std::fabs(position - 1.0) < 1e-9 || std::fabs(position - 10.0) < 1e-9;
            const bool timeWhole = std::fabs(time - 5.0) < 1e-6 || std::fabs(time + 4.0) < 1e-6;
            if (!positionWhole || !timeWhole) {
                tornPosition = position;
                tornTime = time;
                ++torn;
            }
        }
    });
    while (!reading.load())
        std::this_thread::yield();
    for (int32_t round = 0; round < kRounds; ++round) {
        timer->setReference(0.0, 0.0);
        timer->advance(kNs, kDriver, kBlock);
        timer->stopAt(kLocated);
        timer->setSamplePosition(kLocated);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(torn, 0) << "conversions of a clock torn by a locate, the last " << tornPosition << " s and "
                       << tornTime << " s";
}

// The transport's thread locates the running clock (a stop at another position) while another
// thread reads the clock's state: it reads the clock running or stopped at the located position,
// never stopped at the start of the run the locate ended, where a take ended on that read would
// end before it began.
TEST(VstProcessTimer, AStateReadDuringAStopIsTheRunningClocksOrTheStops)
{
    auto timer = makeTimer();
    VstProcessTimer::State tornState;
    const int32_t torn = testing::countTornReadsAcrossStops(*timer, 100000, [&] {
        const VstProcessTimer::State state = timer->readState();
        const bool running = state.running && state.samplePosition == testing::kRoundRunning
                             && state.startPosition == testing::kRoundStarted;
        if (running || (!state.running && state.startPosition == testing::kRoundStopped))
            return true;
        tornState = state;
        return false;
    });
    EXPECT_EQ(torn, 0) << "states torn by a stop, the last " << (tornState.running ? "running" : "stopped") << " at "
                       << tornState.samplePosition << " from " << tornState.startPosition;
}

// A position or time beyond what the sample counter holds (a far locate, a damaged file's time)
// counts as the farthest sample the clock reaches, where its conversion to an integer was
// undefined; one that is not a number counts as no samples. The system time of a far position
// is held at the end of the nanoseconds.
TEST(VstProcessTimer, FarPositionsAndTimesAreHeldAtTheFarthestSample)
{
    constexpr int64_t kFarthest = int64_t(1) << 61;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto timer = makeTimer();
    const struct
    {
        double position;
        int64_t start;
    } cases[] = {{1e300, kFarthest}, {-1e300, -kFarthest}, {1e15, kFarthest}, {nan, 0}, {10.0, 441000}};
    for (const auto& c : cases) {
        timer->setReference(100.0, c.position);
        EXPECT_EQ(timer->getStartPosition(), c.start) << c.position;
    }
    timer->setReference(100.0, 0.0);
    timer->advance(100 * kNs, 7000, kBlock);
    ASSERT_TRUE(timer->isRunning());
    EXPECT_DOUBLE_EQ(timer->systemToEngine(1e300), double(kFarthest) / kRate);
    EXPECT_DOUBLE_EQ(timer->systemToEngine(-1e300), -double(kFarthest) / kRate);
    EXPECT_DOUBLE_EQ(timer->systemToEngine(nan), 0.0);
    EXPECT_DOUBLE_EQ(timer->engineToSystem(1e300), double(std::numeric_limits<int64_t>::max()) / double(kNs));
    EXPECT_DOUBLE_EQ(timer->engineToSystem(-1e300), double(std::numeric_limits<int64_t>::min()) / double(kNs));
    EXPECT_NEAR(timer->systemToEngine(100.5), 0.5, 1.0 / kRate);
}

// A start time far in the past (a damaged time, some 300 years before the clock's zero) is held
// at the end of the nanoseconds; the start that follows without a source counts the samples from
// there, not round the 64 bits from the far other side.
TEST(VstProcessTimer, AStartWithoutASourceCountsFromAStartTimeHeldAtTheEndOfTheNanoseconds)
{
    auto timer = makeTimer();
    timer->setReference(-1e10, 0.0);
    timer->advance(100 * kNs, 7000, kBlock);
    ASSERT_TRUE(timer->isRunning());
    const double heldSeconds = -double(std::numeric_limits<int64_t>::min()) / double(kNs);
    EXPECT_NEAR(double(timer->getSamplePosition()), (100.0 + heldSeconds) * kRate, 1.0);
    EXPECT_EQ(timer->getStartPosition(), 0);
}

TEST(VstProcessTimer, StopAtReportsThePositionToClients)
{
    auto timer = makeTimer();
    Recorder recorder;
    ASSERT_EQ(timer->addClient(&recorder), 0);
    timer->stopAt(9000);
    timer->advance(0, 0, kBlock);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].engine, 9000);
    EXPECT_FALSE(recorder.calls[0].running);
    EXPECT_EQ(timer->removeClient(&recorder), 0);
    timer->advance(0, kBlock, kBlock);
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(timer->removeClient(&recorder), -1);
}

TEST(VstProcessTimer, EleventhClientIsRefused)
{
    auto timer = makeTimer();
    Recorder recorders[VstProcessTimer::kClientSlots + 1];
    for (int32_t i = 0; i < VstProcessTimer::kClientSlots; ++i)
        EXPECT_EQ(timer->addClient(&recorders[i]), i);
    EXPECT_EQ(timer->addClient(&recorders[VstProcessTimer::kClientSlots]), -1);
    EXPECT_EQ(timer->addClient(nullptr), -1);
    timer->advance(0, 0, kBlock);
    EXPECT_TRUE(recorders[VstProcessTimer::kClientSlots].calls.empty());
    EXPECT_EQ(recorders[9].calls.size(), 1u);
}

TEST(VstProcessTimer, AnswersTheReferenceClockInterface)
{
    auto timer = makeTimer();
    void* face = nullptr;
    ASSERT_EQ(timer->queryInterface(IRefClock::iid().data(), &face), kResultOk);
    static_cast<IRefClock*>(face)->release();
    EXPECT_EQ(static_cast<IRefClock*>(face), static_cast<IRefClock*>(timer.get()));
    EXPECT_EQ(VstProcessTimer::getInstance(), VstProcessTimer::getInstance());
}

} // namespace
} // namespace vorn
