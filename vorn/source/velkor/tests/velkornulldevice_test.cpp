// Tests of the null device's control calls from several threads: a capture set while another
// thread stops the device, and a buffer's run still busy; the processor cleared while a run is
// in it; the watchdog over a first buffer that comes late and over a pause of a stream that
// resumes; buffers missed while the engine held one; an unplug while another thread closes the
// device, also one the close overtakes; a stop while a buffer stays inside the engine; the
// buffers' pace while signals interrupt the device's thread; a start whose thread cannot be made;
// samples that are not finite crossing the device.
#include "velkor/ivelkor.h"
#include "velkor/velkormodule/velkorcallbackwatch.h"
#include "velkor/velkormodule/velkordevicemanager.h"
#include "velkor/velkormodule/velkordevices.h"

#include "velkor/tests/velkortesting.h"

#include "addressspacelimit.h"
#include "repeatedinterrupts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <optional>
#include <pthread.h>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::GatedProcessor;
using testing::VelkorComponent;
using testing::waitFor;

// The null device streaming into the gated processor, its thread inside a buffer's run.
class NullDeviceInARun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(devices, nullptr);
        ASSERT_EQ(devices->initialize(nullptr), kResultOk);
        device = devices->openDevice(kVelkorNullDriverName, nullptr, 0);
        ASSERT_NE(device, nullptr);
        devices->setProcessor(&processor);
        ASSERT_EQ(devices->start(), kResultOk);
        ASSERT_TRUE(processor.waitEntered());
    }

    // Made first so that it outlives the device thread.
    GatedProcessor processor;
    VelkorComponent component;
    IVelkorDeviceManager* devices = component.get();
    IVelkorDevice* device = nullptr;
};

TEST_F(NullDeviceInARun, CaptureSetWhileAnotherThreadStopsTheDeviceWaitsForNeither)
{
    void* object = nullptr;
    ASSERT_EQ(device->queryInterface(kIVelkorNullDeviceId.bytes, &object), kResultOk);
    auto* hardware = static_cast<IVelkorNullDevice*>(object);
    const int32_t blockSize = devices->getBlockSize();

    // The device's thread is inside a buffer's run: the stop waits for it, as the watchdog's
    // stop of a late device does, while the test sets a capture.
    std::thread stopper([&] { devices->stop(true); });
    std::vector<float> played(size_t(blockSize) * 4 * 2, 99.0f);
    std::future<void> set = std::async(std::launch::async, [&] { hardware->setCapture(played.data(), blockSize * 4); });
    const bool setInTime = set.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // The stopper may not have asked for the stop yet: held, the thread runs no further buffer
    // however late the stop comes.
    hardware->holdCallbacks(true);
    processor.open();
    stopper.join();
    EXPECT_TRUE(setInTime);
    EXPECT_NO_THROW(set.get());
    EXPECT_FALSE(devices->isRunning());
    // The run that was busy finished into the new buffer and was the last.
    ASSERT_EQ(hardware->getCapturedFrames(), blockSize);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], i < size_t(blockSize) * 2 ? 0.0f : 99.0f) << i;

    hardware->setCapture(nullptr, 0);
    EXPECT_EQ(hardware->getCapturedFrames(), 0);
    devices->setProcessor(nullptr);
    hardware->release();
    EXPECT_EQ(devices->closeDevice(device), kResultOk);
}

// Clearing the processor answers false while a call that took it still runs past the limit
// (the gate holds it for 10 s), and true once that call ended.
TEST_F(NullDeviceInARun, ClearingTheProcessorAnswersWhetherItsRunningCallEnded)
{
    EXPECT_EQ(devices->setProcessor(nullptr), kResultFalse) << "the processor may be freed while it runs";
    processor.open();
    EXPECT_EQ(devices->setProcessor(nullptr), kResultOk);
    devices->stop(true);
    EXPECT_EQ(devices->closeDevice(device), kResultOk);
}

// The device's thread stays inside a buffer the engine does not return from: a stop gives up
// on it after its limit (5 s) and runs no further buffer. Once the buffer has returned, a stop
// succeeds and the device streams again.
TEST_F(NullDeviceInARun, AStopGivesUpOnABufferStuckInTheEngineAndTheDeviceStreamsOnceItLeft)
{
    testing::GatedThreads threads([this] { processor.open(); });
    tresult stopped = kResultOk;
    const bool returned = threads.returnsWithin([&] { stopped = devices->stop(true); }, std::chrono::seconds(8));
    const int32_t entered = processor.countEntered();
    threads.openAndJoin();
    EXPECT_TRUE(returned) << "the stop waited for the buffer";
    EXPECT_EQ(stopped, kResultFalse);
    EXPECT_EQ(entered, 1) << "no buffer ran after the one stuck";
    EXPECT_EQ(devices->stop(true), kResultOk);
    EXPECT_EQ(processor.countEntered(), 1);
    ASSERT_EQ(devices->start(), kResultOk);
    EXPECT_TRUE(waitFor([&] { return processor.countEntered() > 1; })) << "the device streams again";
    EXPECT_EQ(devices->stop(true), kResultOk);
    EXPECT_EQ(devices->setProcessor(nullptr), kResultOk);
    EXPECT_EQ(devices->closeDevice(device), kResultOk);
}

// The null device open, its messages counted and its hardware face at hand, the processor set
// (the test starts it); all of it let go at the end, the device stopped first.
template <class Processor> class WatchedNullDeviceOf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(devices, nullptr);
        ASSERT_EQ(devices->initialize(nullptr), kResultOk);
        devices->setMessageReceiver(&counter);
        device = devices->openDevice(kVelkorNullDriverName, nullptr, 0);
        ASSERT_NE(device, nullptr);
        void* object = nullptr;
        ASSERT_EQ(device->queryInterface(kIVelkorNullDeviceId.bytes, &object), kResultOk);
        hardware = static_cast<IVelkorNullDevice*>(object);
        devices->setProcessor(&processor);
    }
    void TearDown() override
    {
        if (!device)
            return;
        EXPECT_EQ(devices->stop(true), kResultOk);
        devices->setMessageReceiver(nullptr);
        devices->setProcessor(nullptr);
        if (hardware)
            hardware->release();
        EXPECT_EQ(devices->closeDevice(device), kResultOk);
    }

    // Made first so that it outlives the device thread.
    Processor processor;
    testing::MessageCounter counter;
    VelkorComponent component;
    IVelkorDeviceManager* devices = component.get();
    IVelkorDevice* device = nullptr;
    IVelkorNullDevice* hardware = nullptr;
};

// Notes when each call ends, which is when the device counts its callback, as the watchdog sees
// it: the end of the first call since the last clearing and the longest time between the ends
// of two calls in a row. The device's thread writes it; the test clears it while the device
// is stopped.
class PauseMeasuringProcessor final : public IVelkorProcessor
{
public:
    using Clock = std::chrono::steady_clock;

    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t process(int64_t, int64_t) override
    {
        const Clock::rep now = Clock::now().time_since_epoch().count();
        const Clock::rep last = lastEnd_.exchange(now);
        if (last == kNone)
            firstEnd_.store(now);
        else
            longestGap_.store(std::max(longestGap_.load(), now - last));
        calls.fetch_add(1);
        return 0;
    }

    void clear()
    {
        firstEnd_.store(kNone);
        lastEnd_.store(kNone);
        longestGap_.store(0);
    }
    // The end of the first call since the clearing; none when no call has ended.
    std::optional<Clock::time_point> firstEnd() const { return at(firstEnd_.load()); }
    // The end of the last call; none when no call has ended since the clearing.
    std::optional<Clock::time_point> lastEnd() const { return at(lastEnd_.load()); }
    Clock::duration longestGap() const { return Clock::duration(longestGap_.load()); }

    std::atomic<int64_t> calls{0};

private:
    static constexpr Clock::rep kNone = std::numeric_limits<Clock::rep>::min();
    static std::optional<Clock::time_point> at(Clock::rep time)
    {
        if (time == kNone)
            return std::nullopt;
        return Clock::time_point(Clock::duration(time));
    }
    std::atomic<Clock::rep> firstEnd_{kNone};
    std::atomic<Clock::rep> lastEnd_{kNone};
    std::atomic<Clock::rep> longestGap_{0};
};

using WatchedGatedNullDevice = WatchedNullDeviceOf<GatedProcessor>;

// What a loaded machine may add to the times the test measures: between a call's end and the
// device's count of it, and between the watchdog's look and its clock.
constexpr std::chrono::milliseconds kPauseMargin{100};

// Whether, from the start the test made until the time given, the device's calls gave the
// watchdog no reason to stop it: no call ended yet within the start's grace, or the first
// within it and no two in a row, nor the last and that time, as far apart as the stall limit.
bool gaveTheWatchdogNoReasonToStop(const PauseMeasuringProcessor& processor,
                                   PauseMeasuringProcessor::Clock::time_point started,
                                   PauseMeasuringProcessor::Clock::time_point until)
{
    const auto grace = CallbackWatch::kFirstCallbackLimit - kPauseMargin;
    const std::optional<PauseMeasuringProcessor::Clock::time_point> first = processor.firstEnd();
    const std::optional<PauseMeasuringProcessor::Clock::time_point> last = processor.lastEnd();
    if (!first || !last)
        return until - started < grace;
    return *first - started < grace &&
           std::max(processor.longestGap(), until - *last) < CallbackWatch::kStallLimit - kPauseMargin;
}

// Starts the device in rounds, each of which the pause makes (it starts the device itself),
// until a round tells whether the watchdog stops a device it had no reason to: the device
// streams on (at least 16 more calls), or it was stopped although the calls, up to when the
// test saw the stop, gave the watchdog no reason (a failure). A loaded machine runs the test's
// and the device's threads late, so that a round may make a longer pause than it means: a
// stop after one is no news, and the next round is made, at most ten. False when none told.
class WatchedNullDevice : public WatchedNullDeviceOf<PauseMeasuringProcessor>
{
protected:
    template <class Pause> bool expectNoStopWithoutAReason(Pause pause);
    // The manager of the component, whose watchdog counts what its looks found.
    velkormodule::DeviceManager& manager() { return static_cast<velkormodule::DeviceManager&>(*devices); }
};

template <class Pause> bool WatchedNullDevice::expectNoStopWithoutAReason(Pause pause)
{
    for (int round = 0; round < 10; ++round) {
        EXPECT_EQ(devices->stop(true), kResultOk);
        processor.clear();
        const int32_t stopsBefore = counter.count("velkorStopped");
        const auto started = PauseMeasuringProcessor::Clock::now();
        if (!pause()) {
            ADD_FAILURE() << "the round's pause could not be made";
            return true;
        }
        const int64_t calls = processor.calls.load();
        waitFor([&] { return processor.calls.load() > calls + 16 || counter.count("velkorStopped") > stopsBefore; });
        const bool running = devices->isRunning();
        if (running && counter.count("velkorStopped") == stopsBefore)
            return true;
        const auto seen = PauseMeasuringProcessor::Clock::now();
        if (gaveTheWatchdogNoReasonToStop(processor, started, seen)) {
            ADD_FAILURE() << "the watchdog stopped a device that gave it no reason";
            return true;
        }
    }
    return false;
}

// A busy machine can run the device's thread late: a first buffer later than the stall limit
// is a start, not a device that stopped calling back. The first buffer is held until a look of
// the watchdog's has found no call for the stall limit since the start and let the device be,
// however late the machine runs either thread. One that never comes still stops the device.
TEST_F(WatchedNullDevice, TheWatchdogWaitsForALateFirstBufferButStopsADeviceThatNeverCallsBack)
{
    const bool told = expectNoStopWithoutAReason([&] {
        const int32_t stopsBefore = counter.count("velkorStopped");
        const int64_t graces = manager().countStartGraces();
        hardware->holdCallbacks(true);
        const bool started = devices->start() == kResultOk;
        const bool graced = waitFor([&] {
            return manager().countStartGraces() > graces || counter.count("velkorStopped") > stopsBefore;
        }) && manager().countStartGraces() > graces;
        EXPECT_TRUE(graced) << "the watchdog gave a device without its first buffer no grace";
        hardware->holdCallbacks(false);
        return started && graced;
    });
    // The hold is counted, not timed: a round that cannot tell is a failure, not a busy machine.
    EXPECT_TRUE(told) << "no round told whether the watchdog waits for a late first buffer";

    ASSERT_EQ(devices->stop(true), kResultOk);
    const int32_t stopsBefore = counter.count("velkorStopped");
    hardware->holdCallbacks(true);
    ASSERT_EQ(devices->start(), kResultOk);
    EXPECT_TRUE(waitFor([&] { return counter.count("velkorStopped") > stopsBefore; }));
    EXPECT_FALSE(devices->isRunning());
    EXPECT_EQ(counter.count("velkorStopped"), stopsBefore + 1);
}

// A stream that pauses (a loaded machine holds the callback thread back) and resumes is not a
// failed device: the watchdog does not stop it, so that a take running over the pause goes on.
// The callbacks are held until a look of the watchdog's has found no call since its last one and
// let the device be, however late the machine runs either thread.
TEST_F(WatchedNullDevice, TheWatchdogRidesOutAPauseOfAStreamThatResumes)
{
    const bool told = expectNoStopWithoutAReason([&] {
        if (devices->start() != kResultOk)
            return false;
        const int64_t calls = processor.calls.load();
        waitFor([&] { return processor.calls.load() > calls + 4 || !devices->isRunning(); });
        const int32_t stopsBefore = counter.count("velkorStopped");
        const int64_t pauses = manager().countPauses();
        hardware->holdCallbacks(true);
        const bool paused = waitFor([&] {
            return manager().countPauses() > pauses || counter.count("velkorStopped") > stopsBefore;
        }) && manager().countPauses() > pauses;
        EXPECT_TRUE(paused) << "no look of the watchdog's found the pause and let the device be";
        hardware->holdCallbacks(false);
        return paused;
    });
    // The pause is counted, not timed: a round that cannot tell is a failure, not a busy machine.
    EXPECT_TRUE(told) << "no round told whether the watchdog rides out a pause";
}

// A buffer the engine holds for many buffers' time (a loaded machine) makes the device late: the
// buffers missed meanwhile are dropped and reported late, as a sound card drops them, and the
// device paces on from there instead of running them back to back, which would hand the engine,
// and the MIDI and clicks it plays, all that time at once. Counted: run back to back, each of
// them would be late.
TEST_F(WatchedGatedNullDevice, BuffersMissedWhileTheEngineHeldOneAreDroppedAndReportedNotRunBackToBack)
{
    const auto period = std::chrono::duration<double>(devices->getBlockSize() / devices->getSampleRate());
    constexpr std::chrono::milliseconds kHold{300};
    // At least this many are missed: a loaded machine only holds the buffer longer.
    const auto missed = static_cast<int32_t>(std::chrono::duration<double>(kHold) / period);
    ASSERT_GE(missed, 16);
    const auto* held = static_cast<velkormodule::Device*>(device);

    ASSERT_EQ(devices->start(), kResultOk);
    ASSERT_TRUE(processor.waitEntered());
    // Held for many buffers: the first since the start, which the start's grace covers.
    std::this_thread::sleep_for(kHold);
    const int64_t overloads = held->countOverloads();
    processor.open();
    ASSERT_TRUE(waitFor([&] { return processor.countEntered() > missed; }));
    // The held buffer's successor is late; a few more may be on a loaded machine.
    EXPECT_GE(held->countOverloads(), overloads + 1);
    EXPECT_LT(held->countOverloads(), overloads + missed / 2) << "buffers run back to back after the held one";
    EXPECT_TRUE(waitFor([&] { return counter.count("overloadDetected") > 0; }));
    EXPECT_TRUE(devices->isRunning());
}

// An unplug moves the device out of the open ones from its own thread while the control thread
// closes it: whichever comes first, the device leaves the list once and is freed once (the
// sanitizers of the test build report a second release or an erase past the end). The
// streaming device's watchdog, stopped by the close, and short buffers keep the two close in
// time. VORN_UNPLUG_ROUNDS sets the rounds (default 300).
TEST(NullDevice, UnplugWhileAnotherThreadClosesTheDeviceFreesItOnce)
{
    const char* text = std::getenv("VORN_UNPLUG_ROUNDS");
    const int rounds = text ? std::atoi(text) : 300;
    VelkorComponent component;
    IVelkorDeviceManager* devices = component.get();
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->initialize(nullptr), kResultOk);
    for (int round = 0; round < rounds; ++round) {
        IVelkorDevice* device = devices->openDevice(kVelkorNullDriverName, nullptr, 0);
        ASSERT_NE(device, nullptr);
        void* object = nullptr;
        ASSERT_EQ(device->queryInterface(kIVelkorNullDeviceId.bytes, &object), kResultOk);
        auto* hardware = static_cast<IVelkorNullDevice*>(object);
        ASSERT_EQ(devices->setBlockSize(16), kResultOk);
        ASSERT_EQ(devices->start(), kResultOk);

        std::thread unplugger([hardware] { hardware->unplug(); });
        const tresult result = devices->closeDevice(device);
        unplugger.join();
        ASSERT_TRUE(result == kResultOk || result == kInvalidArgument) << result;
        EXPECT_EQ(devices->getOpenDevice(0), nullptr);
        hardware->release();
        ASSERT_EQ(devices->terminate(), kResultOk);
    }
}

// A close that takes the device out of the open ones while an unplug waits for the device's
// buffer to end: the close releases the last reference the manager holds, the unplug still
// finishes on a live device (the sanitizers of the test build report a read of freed memory) and
// tells nothing of a device that is no longer open. Long buffers keep the watchdog away.
TEST(NullDevice, AnUnplugThatACloseOvertakesFinishesOnALiveDeviceAndReportsNoRemoval)
{
    GatedProcessor processor;
    testing::MessageCounter counter;
    VelkorComponent component;
    IVelkorDeviceManager* devices = component.get();
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->initialize(nullptr), kResultOk);
    devices->setMessageReceiver(&counter);
    IVelkorDevice* device = devices->openDevice(kVelkorNullDriverName, nullptr, 0);
    ASSERT_NE(device, nullptr);
    void* object = nullptr;
    ASSERT_EQ(device->queryInterface(kIVelkorNullDeviceId.bytes, &object), kResultOk);
    auto* hardware = static_cast<IVelkorNullDevice*>(object);
    ASSERT_EQ(devices->setBlockSize(8192), kResultOk);
    devices->setProcessor(&processor);
    ASSERT_EQ(devices->start(), kResultOk);
    ASSERT_TRUE(processor.waitEntered());

    // The unplug stops the device and waits for the buffer in the processor.
    std::thread unplugger([hardware] { hardware->unplug(); });
    ASSERT_TRUE(waitFor([&] { return !devices->isRunning(); }));
    tresult closed = kResultFalse;
    std::thread closer([&] { closed = devices->closeDevice(device); });
    ASSERT_TRUE(waitFor([&] { return devices->getOpenDevice(0) == nullptr; }));
    // From here only the manager's reference keeps the device, and the close releases it.
    hardware->release();
    processor.open();
    closer.join();
    unplugger.join();
    EXPECT_EQ(closed, kResultOk);
    EXPECT_EQ(counter.count("deviceWasRemoved"), 0);
    devices->setMessageReceiver(nullptr);
    devices->setProcessor(nullptr);
    EXPECT_EQ(devices->terminate(), kResultOk);
}

// Notes when each buffer came and on which thread, without allocating (the device's thread is a
// real-time one).
class PacedProcessor final : public IVelkorProcessor
{
public:
    static constexpr int32_t kNoted = 8;

    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t process(int64_t, int64_t) override
    {
        const int32_t index = calls.load();
        if (index == 0)
            thread = pthread_self();
        if (index < kNoted)
            at[index] = std::chrono::steady_clock::now();
        calls.store(index + 1);
        return 0;
    }

    pthread_t thread{};
    std::chrono::steady_clock::time_point at[kNoted];
    std::atomic<int32_t> calls{0};
};

// The null device of the manager, which it initializes first; null when either failed.
IVelkorDevice* openNullDevice(IVelkorDeviceManager* devices)
{
    if (!devices || devices->initialize(nullptr) != kResultOk)
        return nullptr;
    return devices->openDevice(kVelkorNullDriverName, nullptr, 0);
}

// The device's thread sleeps until each buffer is due. A signal that interrupts the sleep (a
// profiling timer, a debugger) must not run the next buffer early: the n-th buffer comes no
// sooner than n buffers' time after the start however often the thread is interrupted.
TEST(NullDevice, SignalsInterruptingTheTimedThreadRunNoBufferBeforeItIsDue)
{
    PacedProcessor processor;
    VelkorComponent component;
    IVelkorDeviceManager* devices = component.get();
    IVelkorDevice* device = openNullDevice(devices);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(devices->setSampleRate(22050.0), kResultOk);
    ASSERT_EQ(devices->setBlockSize(8192), kResultOk);
    const auto period = std::chrono::nanoseconds(int64_t(1e9 * 8192 / 22050.0));
    devices->setProcessor(&processor);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(devices->start(), kResultOk);
    ASSERT_TRUE(waitFor([&] { return processor.calls.load() >= 1; }));
    {
        testing::RepeatedInterrupts interrupts(processor.thread, std::chrono::milliseconds(1));
        ASSERT_TRUE(interrupts.isInstalled());
        waitFor([&] { return processor.calls.load() >= 4; });
    }
    EXPECT_EQ(devices->stop(true), kResultOk);
    const int32_t calls = std::min(processor.calls.load(), PacedProcessor::kNoted);
    ASSERT_GE(calls, 4);
    for (int32_t n = 1; n <= calls; ++n)
        EXPECT_GE(processor.at[n - 1] - started, period * n) << "buffer " << n << " came early";
    EXPECT_EQ(devices->setProcessor(nullptr), kResultOk);
    EXPECT_EQ(devices->closeDevice(device), kResultOk);
}

// A host that plays nothing.
class IdleHost final : public velkormodule::DeviceHost
{
public:
    void runProcessor(velkormodule::Device&, int64_t, int64_t) override {}
    void deviceRemoved(IVelkorDevice*) override {}
    void blockSizeChanged() override {}
};

// The system refuses the device's thread: the start answers a failure and the device does not
// count as running; with room again it starts.
TEST(NullDevice, AStartWhoseThreadCannotBeMadeFailsAndAStartWithRoomRuns)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        IdleHost host;
        auto* device = new velkormodule::NullDevice(host);
        {
            // No room for a thread's stack.
            const vorn::testing::AddressSpaceLimit limit(uint64_t(1) << 20);
            ASSERT_TRUE(limit.isSet());
            for (int attempt = 0; attempt < 2; ++attempt) {
                EXPECT_FALSE(device->start()) << attempt;
                EXPECT_FALSE(device->isRunning()) << attempt;
            }
        }
        EXPECT_TRUE(device->start());
        EXPECT_TRUE(device->isRunning());
        EXPECT_TRUE(device->stop());
        device->release();
    });
}

// The system refuses a thread while the manager starts the device (the device's or the
// watchdog's): the start answers a failure and the device does not stream; with room again it
// starts.
TEST(NullDevice, AManagersStartWithoutRoomForItsThreadsFailsAndLeavesTheDeviceStopped)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        testing::SignalProcessor processor;
        VelkorComponent component;
        IVelkorDeviceManager* devices = component.get();
        IVelkorDevice* device = openNullDevice(devices);
        ASSERT_NE(device, nullptr);
        devices->setProcessor(&processor);
        {
            // Room for the device's thread and its stack (8 MiB), none for the watchdog's.
            const vorn::testing::AddressSpaceLimit limit(uint64_t(12) << 20);
            ASSERT_TRUE(limit.isSet());
            for (int attempt = 0; attempt < 2; ++attempt) {
                EXPECT_EQ(devices->start(), kResultFalse) << attempt;
                EXPECT_FALSE(devices->isRunning()) << attempt;
            }
        }
        ASSERT_EQ(devices->start(), kResultOk);
        EXPECT_TRUE(waitFor([&] { return processor.calls.load() > 2; }));
        EXPECT_EQ(devices->stop(true), kResultOk);
        devices->setProcessor(nullptr);
        EXPECT_EQ(devices->closeDevice(device), kResultOk);
    });
}

// Plays its first input straight to its first output and a block with samples that are no
// number or infinite to its second, noting whether any input it was given was not finite.
class BadNumberProcessor final : public IVelkorProcessor
{
public:
    static constexpr int32_t kBad[] = {3, 5, 7};
    static constexpr float kLevel = 0.25f;

    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t process(int64_t, int64_t) override
    {
        for (int32_t f = 0; f < frames; ++f) {
            sawBadInput.store(sawBadInput.load() || !std::isfinite(input[f]));
            played[f] = input[f];
            generated[f] = kLevel;
        }
        generated[kBad[0]] = std::numeric_limits<float>::quiet_NaN();
        generated[kBad[1]] = std::numeric_limits<float>::infinity();
        generated[kBad[2]] = -std::numeric_limits<float>::infinity();
        return 0;
    }

    const float* input = nullptr;
    float* played = nullptr;
    float* generated = nullptr;
    int32_t frames = 0;
    std::atomic<bool> sawBadInput{false};
};

// A sample that is no number or infinite, from the hardware's input or from the engine's output,
// crosses the device as silence: the engine never gets one from the input, and the hardware
// (whose integer formats have no value for it) never gets one from the output. Every finite
// sample crosses unchanged.
TEST(NullDevice, SamplesThatAreNotFiniteCrossTheDeviceAsSilence)
{
    BadNumberProcessor processor;
    VelkorComponent component;
    IVelkorDeviceManager* devices = component.get();
    IVelkorDevice* device = openNullDevice(devices);
    ASSERT_NE(device, nullptr);
    void* object = nullptr;
    ASSERT_EQ(device->queryInterface(kIVelkorNullDeviceId.bytes, &object), kResultOk);
    auto* hardware = static_cast<IVelkorNullDevice*>(object);
    IVelkorChannel* in = device->getChannelAt(IVelkorDevice::kInputs, 0);
    IVelkorChannel* out0 = device->getChannelAt(IVelkorDevice::kOutputs, 0);
    IVelkorChannel* out1 = device->getChannelAt(IVelkorDevice::kOutputs, 1);
    ASSERT_TRUE(in && out0 && out1);
    for (IVelkorChannel* channel : {in, out0, out1})
        channel->setActive(true);
    const int32_t block = devices->getBlockSize();
    ASSERT_GT(block, BadNumberProcessor::kBad[2]);
    processor.input = in->getBuffer();
    processor.played = out0->getBuffer();
    processor.generated = out1->getBuffer();
    processor.frames = block;

    const int64_t frames = int64_t(block) * 3;
    std::vector<float> input(size_t(frames) * 2);
    for (int64_t f = 0; f < frames; ++f) {
        input[size_t(f) * 2] = float(f + 1) * 1e-4f;
        input[size_t(f) * 2 + 1] = -float(f + 1) * 1e-4f;
    }
    const int64_t badInput[] = {2, int64_t(block) + 4, 2 * int64_t(block) + 6};
    input[size_t(badInput[0]) * 2] = std::numeric_limits<float>::quiet_NaN();
    input[size_t(badInput[1]) * 2] = std::numeric_limits<float>::infinity();
    input[size_t(badInput[2]) * 2] = -std::numeric_limits<float>::infinity();
    std::vector<float> captured(size_t(frames) * 2, 99.0f);
    hardware->setInput(input.data(), frames);
    hardware->setCapture(captured.data(), frames);
    devices->setProcessor(&processor);
    ASSERT_EQ(devices->start(), kResultOk);
    EXPECT_TRUE(waitFor([&] { return hardware->getCapturedFrames() == frames; }));
    EXPECT_EQ(devices->stop(true), kResultOk);
    hardware->setCapture(nullptr, 0);
    hardware->setInput(nullptr, 0);

    EXPECT_FALSE(processor.sawBadInput.load());
    for (int64_t f = 0; f < frames; ++f) {
        const bool badIn = std::find(std::begin(badInput), std::end(badInput), f) != std::end(badInput);
        EXPECT_EQ(captured[size_t(f) * 2], badIn ? 0.0f : input[size_t(f) * 2]) << "frame " << f;
        const int32_t inBlock = int32_t(f % block);
        const bool badOut = std::find(std::begin(BadNumberProcessor::kBad), std::end(BadNumberProcessor::kBad),
                                      inBlock) != std::end(BadNumberProcessor::kBad);
        EXPECT_EQ(captured[size_t(f) * 2 + 1], badOut ? 0.0f : BadNumberProcessor::kLevel) << "frame " << f;
    }
    devices->setProcessor(nullptr);
    hardware->release();
    EXPECT_EQ(devices->closeDevice(device), kResultOk);
}

} // namespace
} // namespace vorn
