// Tests of the device over an RtAudio back end: its start and stop answer whether the stream runs,
// also when RtAudio reports a failure through the stream's error callback instead of throwing; no
// close of the stream waits for a callback inside the engine; stops from two threads take turns; a
// try to stop that meets a callback entering during the back end's stop leaves the stop to a later
// try; a stop's waits for its callbacks count against its one limit; a block size the back end
// replaces by its own is not taken; each direction's latency, as the device and its ports report
// it, and what its buffers hold where the back end reports none; a failed read or write the back
// end reports only as a warning counts as an error of the stream, unless it is an underrun it
// recovered from, and the engine runs no buffer of the stream after it until the device starts
// again; an overrun it recovered from counts neither, also when its report carries the text of a
// failed transfer before the start; a device that takes only integer formats gets the output
// limited to full scale, one that takes floats gets it untouched; a default device without
// channels of a direction gives way to one that has them; an input that fails to open leaves the
// output playing, and one of a device of its own runs only at a rate both devices list.
#include "velkor/velkormodule/velkordevices.h"

#include "velkor/pvelkordevice.h"
#include "velkor/tests/velkorscriptedbackend.h"
#include "velkor/tests/velkortesting.h"

#include <gtest/gtest.h>

#include "testgate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

class SilentHost final : public velkormodule::DeviceHost
{
public:
    void runProcessor(velkormodule::Device&, int64_t, int64_t) override {}
    void deviceRemoved(IVelkorDevice*) override {}
    void blockSizeChanged() override { ++blockSizeChanges; }
    int32_t blockSizeChanges = 0;
};

// Writes the samples into the start of every output channel of the device, as the engine would.
class WritingHost final : public velkormodule::DeviceHost
{
public:
    void runProcessor(velkormodule::Device&, int64_t, int64_t) override
    {
        for (int32_t c = 0; c < device->getChannelCount(IVelkorDevice::kOutputs); ++c)
            std::copy(samples.begin(), samples.end(), device->getChannelAt(IVelkorDevice::kOutputs, c)->getBuffer());
    }
    void deviceRemoved(IVelkorDevice*) override {}
    void blockSizeChanged() override {}
    velkormodule::RtDevice* device = nullptr;
    std::vector<float> samples;
};

// The device over the back end given, which it owns once it opened; null when it did not open.
velkormodule::RtDevice* openOver(velkormodule::DeviceHost& host, testing::ScriptedBackEnd* api)
{
    std::string error;
    velkormodule::RtDevice* device = velkormodule::RtDevice::open(host, "Scripted", testing::BackEndAccess::over(api), error);
    EXPECT_NE(device, nullptr) << error;
    return device;
}

TEST(VelkorRtDevice, StartAnswersWhetherTheStreamRuns)
{
    const struct
    {
        bool startFails;
        bool started;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SilentHost host;
        velkormodule::RtDevice* device = openOver(host, new testing::ScriptedBackEnd(c.startFails));
        ASSERT_NE(device, nullptr);
        const int64_t errors = device->countStreamErrors();
        EXPECT_EQ(device->start(), c.started) << "start fails: " << c.startFails;
        EXPECT_EQ(device->isRunning(), c.started);
        EXPECT_EQ(device->countStreamErrors() - errors, c.startFails ? 1 : 0) << "the error is counted";
        device->stop();
        device->release();
    }
}

// A stop the back end reports as failed, by its error report or by throwing, closes the stream,
// so that the hardware no longer plays whatever the stream's state said, and the next start
// opens it again; a stream that neither stops nor closes makes the stop answer false, and a
// change that needs the device stopped is refused. Started again, each runs buffers.
TEST(VelkorRtDevice, StopAnswersWhetherTheStreamEnded)
{
    using Kind = testing::ScriptedBackEnd::StopKind;
    const struct
    {
        Kind kind;
        bool stopped;
        bool open;
    } cases[] = {{Kind::kStops, true, true}, {Kind::kReportsError, true, false}, {Kind::kThrows, true, false},
                 {Kind::kStuck, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false);
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->start());
        ASSERT_TRUE(api->playing.load());
        api->stopKind = c.kind;
        EXPECT_EQ(device->stop(), c.stopped);
        EXPECT_EQ(device->isRunning(), !c.stopped);
        EXPECT_EQ(api->playing.load(), !c.stopped) << "the hardware";
        EXPECT_EQ(api->isStreamOpen(), c.open);
        if (!c.stopped) {
            EXPECT_FALSE(device->setBlockSize(device->getBlockSize() * 2));
        }
        api->stopKind = Kind::kStops;
        EXPECT_TRUE(device->start()) << "streams again";
        const int64_t callbacks = device->countCallbacks();
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countCallbacks(), callbacks + 1) << "the callback ran no buffer";
        EXPECT_TRUE(device->stop());
        device->release();
    }
}

// RtAudio's ALSA and PulseAudio back ends report a failed read or write of a running stream only
// as a warning, and call back again at once with the buffers the failure left (the input the
// last block's, repeated). One the stream cannot go on from (the device unplugged or in a bad
// state, an I/O error, a suspend the back end does not resume from, a failed recovery from an
// underrun) counts as an error of the stream, which the watchdog stops, and the callbacks that
// follow run the engine no more, until the device starts again. An underrun the back end
// recovered from lets the stream go on.
TEST(VelkorRtDevice, AFailedTransferCountsAsAStreamErrorAndRunsTheEngineNoMore)
{
    const struct
    {
        const char* warning;
        bool lasting;
    } cases[] = {{"RtApiAlsa::callbackEvent: audio write error, No such device.", true},
                 {"RtApiAlsa::callbackEvent: audio read error, File descriptor in bad state.", true},
                 {"RtApiAlsa::callbackEvent: audio write error, Input/output error.", true},
                 {"RtApiAlsa::callbackEvent: audio read error, Streams pipe error.", true},
                 {"RtApiAlsa::callbackEvent: error preparing device after underrun, No such device.", true},
                 {"RtApiAlsa::callbackEvent: error, current state is DISCONNECTED, Broken pipe.", true},
                 {"RtApiPulse::callbackEvent: audio write error, Connection terminated.", true},
                 {"RtApiAlsa::callbackEvent: audio write error, underrun.", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, true);
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->start());
        const int64_t errors = device->countStreamErrors();
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countStreamErrors(), errors) << "a transfer that succeeds";
        api->transferWarning = c.warning;
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countStreamErrors() - errors, c.lasting ? 1 : 0);
        api->transferWarning.clear();
        const int64_t callbacks = device->countCallbacks();
        EXPECT_TRUE(api->callBack());
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countCallbacks(), callbacks + (c.lasting ? 0 : 2)) << "buffers run by the engine";
        EXPECT_TRUE(device->stop());
        EXPECT_TRUE(device->start());
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countCallbacks(), callbacks + (c.lasting ? 1 : 3)) << "started again";
        EXPECT_TRUE(device->stop());
        device->release();
    }
}

// RtAudio's ALSA back end reports an overrun it recovered from as a warning with the text its
// last error left: after a failed transfer of an earlier start, that text is the failure's. The
// overrun lets the stream go on all the same, and its buffers still reach the engine.
TEST(VelkorRtDevice, ARecoveredOverrunAfterAFailedTransferIsNotCounted)
{
    const char* const earlier[] = {"RtApiAlsa::callbackEvent: audio read error, Streams pipe error.",
                                   "RtApiAlsa::callbackEvent: error, current state is SETUP, Broken pipe."};
    for (const char* warning : earlier) {
        SCOPED_TRACE(warning);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, true);
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->start());
        const int64_t failed = device->countStreamErrors();
        api->transferWarning = warning;
        EXPECT_TRUE(api->callBack());
        api->transferWarning.clear();
        ASSERT_EQ(device->countStreamErrors(), failed + 1) << "the failed transfer";
        EXPECT_TRUE(device->stop());
        ASSERT_TRUE(device->start());
        const int64_t errors = device->countStreamErrors();
        const int64_t callbacks = device->countCallbacks();
        api->recoveredOverrun = true;
        EXPECT_TRUE(api->callBack());
        api->recoveredOverrun = false;
        EXPECT_EQ(device->countStreamErrors(), errors) << "the recovered overrun";
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countCallbacks(), callbacks + 2) << "buffers run by the engine";
        EXPECT_TRUE(device->stop());
        device->release();
    }
}

// A stop judges only its own stream: another device's errors, which its failed stop reports on
// another thread during this stop, neither fail the stop nor close the stream, which starts
// again as it was.
TEST(VelkorRtDevice, AStopTakesNoOtherDevicesErrorForItsOwn)
{
    using Kind = testing::ScriptedBackEnd::StopKind;
    SilentHost host;
    auto* api = new testing::ScriptedBackEnd(false);
    auto* otherApi = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = openOver(host, api);
    velkormodule::RtDevice* other = openOver(host, otherApi);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(device->start());
    ASSERT_TRUE(other->start());
    otherApi->stopKind = Kind::kStuck;
    bool otherStopped = true;
    api->onStop = [&] { std::thread([&] { otherStopped = other->stop(); }).join(); };
    EXPECT_TRUE(device->stop());
    api->onStop = nullptr;
    EXPECT_FALSE(otherStopped) << "the other device's stop failed during this one";
    EXPECT_EQ(api->closes.load(), 0) << "the stream was not closed";
    EXPECT_TRUE(api->isStreamOpen());
    EXPECT_TRUE(device->start());
    EXPECT_TRUE(api->callBack());
    EXPECT_TRUE(device->stop());
    otherApi->stopKind = Kind::kStops;
    EXPECT_TRUE(other->stop());
    device->release();
    other->release();
}

// A stream whose stop failed runs on with its callbacks shut out (a held device's, say): its
// failed transfers are no error of a stream that reaches the engine, which the watchdog would
// stop for them.
TEST(VelkorRtDevice, AFailedTransferOfAStreamShutOutIsNotCounted)
{
    using Kind = testing::ScriptedBackEnd::StopKind;
    SilentHost host;
    auto* api = new testing::ScriptedBackEnd(false, true);
    velkormodule::RtDevice* device = openOver(host, api);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->start());
    EXPECT_TRUE(api->callBack());
    api->stopKind = Kind::kStuck;
    ASSERT_FALSE(device->stop());
    const int64_t errors = device->countStreamErrors();
    api->transferWarning = "RtApiAlsa::callbackEvent: audio write error, No such device.";
    EXPECT_TRUE(api->callBack());
    EXPECT_EQ(device->countStreamErrors(), errors);
    api->transferWarning.clear();
    api->stopKind = Kind::kStops;
    EXPECT_TRUE(device->stop());
    device->release();
}

// The engine's call of a callback waits at the gate.
class GatedHost final : public velkormodule::DeviceHost
{
public:
    void runProcessor(velkormodule::Device&, int64_t, int64_t) override { gate.pass(std::chrono::seconds(30)); }
    void deviceRemoved(IVelkorDevice*) override {}
    void blockSizeChanged() override {}
    testing::TestGate gate;
};

// A callback stays inside the engine past the stop's wait, and the back end's close joins its
// callback thread: neither a restart that finds the device unplugged nor a stop asks the back end
// to stop or close the stream under the callback, whether its stop would fail or wait for the
// callback, so each returns within the stop's wait instead of waiting for the engine. Once the
// callback has left, the next stop stops the stream the failed one left playing; the unplugged
// device stays removed.
TEST(VelkorRtDevice, NoCloseWaitsForACallbackInsideTheEngine)
{
    using Kind = testing::ScriptedBackEnd::StopKind;
    const struct
    {
        const char* name;
        std::function<void(testing::ScriptedBackEnd&)> before;
        std::function<bool(velkormodule::RtDevice&)> call;
        bool removed;
    } cases[] = {{"restart unplugged",
                  [](testing::ScriptedBackEnd& api) {
                      api.abortStream();
                      api.present = false;
                  },
                  [](velkormodule::RtDevice& device) { return device.start(); }, true},
                 {"failed stop", [](testing::ScriptedBackEnd& api) { api.stopKind = Kind::kReportsError; },
                  [](velkormodule::RtDevice& device) { return device.stop(); }, false},
                 {"stop that waits for the callback",
                  [](testing::ScriptedBackEnd& api) { api.stopKind = Kind::kAfterCallbacks; },
                  [](velkormodule::RtDevice& device) { return device.stop(); }, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GatedHost host;
        auto* api = new testing::ScriptedBackEnd(false);
        api->closeJoinsCallbacks = true;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->start());
        bool answer = true;
        testing::GatedThreads threads([&host] { host.gate.open(); });
        threads.start([api] { api->callBack(); });
        ASSERT_TRUE(host.gate.waitEntered());
        c.before(*api);
        // The stop's wait is 5 s; the callback stays inside for 9 s unless the call returned.
        const bool returnedInside =
            threads.returnsWithin([&] { answer = c.call(*device); }, std::chrono::milliseconds(9000));
        const int closes = api->closes.load();
        const int stops = api->stops.load();
        threads.openAndJoin();
        EXPECT_TRUE(returnedInside) << "the call waited for the engine";
        EXPECT_FALSE(answer);
        EXPECT_EQ(closes, 0) << "no close under the callback";
        EXPECT_EQ(stops, 0) << "no stop under the callback";
        EXPECT_EQ(device->isRemoved(), c.removed);
        api->stopKind = Kind::kStops;
        EXPECT_TRUE(device->stop());
        EXPECT_FALSE(api->playing.load()) << "the hardware plays no more";
        EXPECT_EQ(device->start(), !c.removed);
        device->stop();
        device->release();
    }
}

// A device over the back end given that streams, and whose back end's stop waits until no
// callback runs, as a back end waits for its callback thread; null when it did not open or start.
velkormodule::RtDevice* startWithStopsAfterCallbacks(velkormodule::DeviceHost& host, testing::ScriptedBackEnd* api)
{
    velkormodule::RtDevice* device = openOver(host, api);
    if (device && !device->start()) {
        device->release();
        return nullptr;
    }
    api->stopKind = testing::ScriptedBackEnd::StopKind::kAfterCallbacks;
    return device;
}

// Puts the hardware's thread inside the back end's callback, before the device's; the function
// returned, however often it is called, takes it out once.
std::function<void()> enterTheBackEndsCallback(testing::ScriptedBackEnd& api)
{
    ++api.inCallback;
    auto left = std::make_shared<std::atomic<bool>>(false);
    return [&api, left] {
        if (!left->exchange(true))
            --api.inCallback;
    };
}

// The watchdog's stop waits in the back end's stop for the hardware's callback thread, which has
// not yet entered the device, while a control thread asks whether the stream runs and stops it as
// well: the answer comes at once and says that it runs (the first stop has not answered); the
// second stop waits its turn instead of reaching the back end beside the first, and both answer
// that the stream ended.
TEST(VelkorRtDevice, StopsFromTwoThreadsTakeTurnsAndTheRunningCheckWaitsForNeither)
{
    SilentHost host;
    auto* api = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = startWithStopsAfterCallbacks(host, api);
    ASSERT_NE(device, nullptr);
    api->mostInCalls = 0;
    bool watchdogStopped = false;
    std::atomic<int> running{-1};
    bool controlStopped = false;
    testing::GatedThreads threads(enterTheBackEndsCallback(*api));
    threads.start([&] { watchdogStopped = device->stop(); });
    const bool watchdogInside = testing::waitFor([&] { return api->stops.load() == 1; });
    threads.start([&] { running = device->isRunning() ? 1 : 0; });
    const bool checked = testing::waitFor([&] { return running.load() >= 0; });
    threads.start([&] { controlStopped = device->stop(); });
    // Time for the second stop to reach the back end, were it not to wait its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    threads.openAndJoin();
    EXPECT_TRUE(watchdogInside);
    EXPECT_TRUE(checked) << "the check waited for the stop";
    EXPECT_EQ(running.load(), 1);
    EXPECT_EQ(api->mostInCalls.load(), 1) << "two calls in the back end at once";
    EXPECT_TRUE(watchdogStopped);
    EXPECT_TRUE(controlStopped);
    EXPECT_FALSE(device->isRunning());
    EXPECT_FALSE(api->playing.load());
    device->release();
}

// Another thread's stop waits in the back end's stop for the hardware's callback thread, which has
// not yet entered the device: a try to stop meanwhile answers false at once instead of waiting its
// turn, and asks nothing of the back end. Once that stop ended, a try succeeds.
TEST(VelkorRtDevice, ATryToStopWhileAnotherCallIsUnderWayAnswersFalse)
{
    SilentHost host;
    auto* api = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = startWithStopsAfterCallbacks(host, api);
    ASSERT_NE(device, nullptr);
    bool stopped = false;
    std::atomic<int> tried{-1};
    testing::GatedThreads threads(enterTheBackEndsCallback(*api));
    threads.start([&] { stopped = device->stop(); });
    ASSERT_TRUE(testing::waitFor([&] { return api->stops.load() == 1; }));
    const bool answered =
        threads.returnsWithin([&] { tried = static_cast<int>(device->tryStop()); }, std::chrono::seconds(3));
    const int stops = api->stops.load();
    threads.openAndJoin();
    EXPECT_TRUE(answered) << "the try waited for the other stop";
    EXPECT_EQ(tried.load(), static_cast<int>(velkormodule::Device::TryStop::kCallbackInside));
    EXPECT_EQ(stops, 1) << "the try reached the back end";
    EXPECT_TRUE(stopped);
    EXPECT_EQ(device->tryStop(), velkormodule::Device::TryStop::kStopped);
    EXPECT_FALSE(api->playing.load());
    device->release();
}

// A callback enters the device during the back end's stop, shut out, and is still inside after it
// (its write to the hardware's buffer waits): whether the back end stopped the stream or reported
// its stop as failed, a try to stop answers that a callback is inside, which a later try may find
// gone, not that the stream did not stop, and closes nothing under it. Once the callback has
// left, the next try completes the stop, closing the stream the failed stop left.
TEST(VelkorRtDevice, ACallbackThatEntersDuringTheBackEndsStopLeavesTheStopToALaterTry)
{
    using Kind = testing::ScriptedBackEnd::StopKind;
    using TryStop = velkormodule::Device::TryStop;
    const struct
    {
        const char* name;
        Kind kind;
        int closes;
    } cases[] = {{"stopped", Kind::kStops, 0}, {"stop reported as failed", Kind::kReportsError, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false);
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->start());
        api->stopKind = c.kind;
        testing::CallbackDuringStop callback(*api, static_cast<unsigned int>(device->getBlockSize()));
        ASSERT_TRUE(callback.ok());
        const TryStop tried = device->tryStop();
        const int closes = api->closes.load();
        const bool entered = callback.leave();
        api->onStop = nullptr;
        EXPECT_TRUE(entered) << "the callback entered during the stop";
        EXPECT_EQ(tried, TryStop::kCallbackInside);
        EXPECT_EQ(closes, 0) << "a close under the callback";
        EXPECT_EQ(device->tryStop(), TryStop::kStopped);
        EXPECT_EQ(api->closes.load(), c.closes);
        EXPECT_FALSE(api->playing.load()) << "the hardware plays no more";
        EXPECT_FALSE(device->isRunning());
        device->release();
    }
}

// A callback inside the engine leaves shortly before the stop's limit (3 s), and another enters
// during the back end's stop, shut out, and stays (its write to the hardware's buffer waits): the
// stop waits for both within its one limit, not a limit for each wait, and answers that the
// stream did not stop. Once the callback has left, the next stop completes.
TEST(VelkorRtDevice, AStopWaitsForItsCallbacksWithinOneLimitInAll)
{
    GatedHost host;
    auto* api = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = openOver(host, api);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->start());
    testing::CallbackDuringStop callback(*api, static_cast<unsigned int>(device->getBlockSize()));
    ASSERT_TRUE(callback.ok());
    testing::GatedThreads threads([&] {
        host.gate.open();
        callback.release();
    });
    threads.start([api] { api->callBack(); });
    ASSERT_TRUE(host.gate.waitEntered());
    threads.start([&host] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        host.gate.open();
    });
    bool stopped = true;
    // Were each wait to have the whole limit, the stop would return after 5 s.
    const bool returned = threads.returnsWithin([&] { stopped = device->stop(std::chrono::seconds(3)); },
                                                std::chrono::milliseconds(4000));
    threads.openAndJoin();
    const bool entered = callback.leave();
    api->onStop = nullptr;
    EXPECT_TRUE(entered) << "the callback entered during the stop";
    EXPECT_TRUE(returned) << "the stop waited more than its limit";
    EXPECT_FALSE(stopped) << "the stop answered with a callback inside";
    EXPECT_TRUE(device->stop());
    EXPECT_FALSE(api->playing.load()) << "the hardware plays no more";
    device->release();
}

TEST(VelkorRtDevice, OnlyTheBackEndsWholeRatesAreSupported)
{
    SilentHost host;
    velkormodule::RtDevice* device = openOver(host, new testing::ScriptedBackEnd(false));
    ASSERT_NE(device, nullptr);
    const struct
    {
        double rate;
        bool supported;
    } cases[] = {{48000.0, true},
                 {44100.0, true},
                 {96000.0, false},
                 {48000.5, false},
                 {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), false},
                 {-48000.0, false},
                 {1e30, false},
                 {4294967296.0 + 48000.0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(device->supportsSampleRate(c.rate), c.supported) << c.rate;
        EXPECT_EQ(device->setSampleRate(c.rate), c.supported) << c.rate;
    }
    EXPECT_EQ(device->getSampleRate(), 44100.0);
    device->release();
}

// Both opens of a refused rate change fail (the new rate, then the old one): the stream stays
// closed, and the next start opens it again, where the back end may choose another block size.
// The engine runs on the channels' buffers at the old size: the device does not stream on new
// ones until the engine was told and starts it again.
TEST(VelkorRtDevice, AStreamReopenedAtAnotherBlockSizeStartsOnlyOnceTheEngineWasTold)
{
    SilentHost host;
    auto* api = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = openOver(host, api);
    ASSERT_NE(device, nullptr);
    const int32_t frames = device->getBlockSize();
    ASSERT_TRUE(device->start());
    device->stop();
    api->opensFail = true;
    EXPECT_FALSE(device->setSampleRate(44100.0));
    EXPECT_EQ(device->getSampleRate(), 48000.0);
    api->opensFail = false;
    api->chosenFrames = static_cast<unsigned int>(frames * 2);
    EXPECT_FALSE(device->start()) << "the engine's buffers were replaced under it";
    EXPECT_FALSE(device->isRunning());
    EXPECT_EQ(host.blockSizeChanges, 1);
    EXPECT_EQ(device->getBlockSize(), frames * 2);
    // The engine took up the new buffers and starts the device again.
    EXPECT_TRUE(device->start());
    EXPECT_EQ(host.blockSizeChanges, 1);
    device->stop();
    device->release();
}

// A back end that runs at a size of its own choice (JACK runs at its server's) has not taken the
// size asked: the change answers false, and the device answers the size it runs at. One that
// takes the size answers true.
TEST(VelkorRtDevice, ABlockSizeTheBackEndReplacesByItsOwnIsNotTaken)
{
    SilentHost host;
    auto* api = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = openOver(host, api);
    ASSERT_NE(device, nullptr);
    const int32_t frames = device->getBlockSize();
    const struct
    {
        unsigned int chosen;
        int32_t asked;
        bool taken;
        int32_t runs;
    } cases[] = {{static_cast<unsigned int>(frames), frames * 2, false, frames},
                 {static_cast<unsigned int>(frames * 4), frames * 2, false, frames * 4},
                 {0, frames * 2, true, frames * 2}};
    for (const auto& c : cases) {
        api->chosenFrames = c.chosen;
        EXPECT_EQ(device->setBlockSize(c.asked), c.taken) << c.chosen;
        EXPECT_EQ(device->getBlockSize(), c.runs) << c.chosen;
        // A buffer of the size it runs at reaches the engine.
        const int64_t callbacks = device->countCallbacks();
        EXPECT_TRUE(device->start()) << c.chosen;
        EXPECT_TRUE(api->callBack()) << c.chosen;
        EXPECT_EQ(device->countCallbacks(), callbacks + 1) << c.chosen;
        EXPECT_EQ(device->countOverloads(), 0) << c.chosen;
        ASSERT_TRUE(device->stop());
    }
    device->release();
}

// A duplex stream's latencies are each its own direction's, not their sum in the output; a
// stream without an input has no input latency. They hold after the stream was opened again.
// A port of the driver device answers its own direction's: a hardware output (a sink of the
// device) the output latency, a hardware input the input latency.
TEST(VelkorRtDevice, EachDirectionReportsItsOwnLatency)
{
    const struct
    {
        bool withInput;
        int32_t input;
        int32_t output;
    } cases[] = {{true, 200, 300}, {false, 0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withInput);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, c.withInput);
        api->outputLatency = 300;
        api->inputLatency = 200;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getChannelCount(IVelkorDevice::kInputs), c.withInput ? 2 : 0);
        for (int32_t frames : {256, 512}) {
            ASSERT_TRUE(frames == device->getBlockSize() || device->setBlockSize(frames));
            int32_t input = -1;
            int32_t output = -1;
            ASSERT_EQ(device->getLatencies(&input, &output), kResultOk);
            EXPECT_EQ(input, c.input) << frames;
            EXPECT_EQ(output, c.output) << frames;
            auto ports = IPtr<PVelkorDevice>::adopt(new PVelkorDevice("Scripted", "Scripted", device));
            ASSERT_EQ(ports->countInputs(), 2);
            ASSERT_EQ(ports->countOutputs(), c.withInput ? 2 : 0);
            for (int32_t i = 0; i < ports->countInputs(); ++i)
                EXPECT_EQ(static_cast<PVelkorDevicePort*>(ports->getInput(i))->getLatency(), c.output) << i;
            for (int32_t i = 0; i < ports->countOutputs(); ++i)
                EXPECT_EQ(static_cast<PVelkorDevicePort*>(ports->getOutput(i))->getLatency(), c.input) << i;
        }
        device->release();
    }
}

// RtAudio's ALSA back end answers its first listed device as the default of both directions,
// whatever it has: a microphone listed first has no output, a device its probe fails for (busy)
// has nothing. The output is the first listed device that has one; the input is the default's
// when it has one, else the output's device's own.
TEST(VelkorRtDevice, ADefaultDeviceWithoutChannelsOfADirectionGivesWayToOneThatHas)
{
    using First = testing::ScriptedBackEnd::First;
    constexpr unsigned int kNone = ~0u;
    const struct
    {
        First first;
        bool withInput;
        unsigned int output;
        unsigned int input;
        int32_t inputs;
    } cases[] = {{First::kNone, true, 0, 0, 2},
                 {First::kMicrophone, false, 1, 0, 1},
                 {First::kMicrophone, true, 1, 0, 1},
                 {First::kBusy, true, 1, 1, 2},
                 {First::kBusy, false, 1, kNone, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.first) << " " << c.withInput);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, c.withInput);
        api->listedFirst = c.first;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(api->openedOutput, c.output);
        EXPECT_EQ(api->openedInput, c.input);
        EXPECT_EQ(device->getChannelCount(IVelkorDevice::kOutputs), 2);
        EXPECT_EQ(device->getChannelCount(IVelkorDevice::kInputs), c.inputs);
        EXPECT_TRUE(device->start());
        const int64_t callbacks = device->countCallbacks();
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countCallbacks(), callbacks + 1);
        EXPECT_TRUE(device->stop());
        device->release();
    }
}

// An open lists the back end's devices once and probes each entry once: a probe of an ALSA
// device through a sound server takes a noticeable while, at every start of the device.
TEST(VelkorRtDevice, AnOpenListsTheDevicesOnceAndProbesEachOnce)
{
    using First = testing::ScriptedBackEnd::First;
    const struct
    {
        First first;
        bool inputOfItsOwn;
        int entries;
    } cases[] = {{First::kNone, false, 1}, {First::kMicrophone, false, 2}, {First::kBusy, false, 2},
                 {First::kNone, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.first) << " " << c.inputOfItsOwn);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, true);
        api->listedFirst = c.first;
        api->inputOfItsOwn = c.inputOfItsOwn;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(api->listings.load() - api->outputOpens.load(), 1);
        EXPECT_EQ(api->probes.load(), c.entries);
        device->release();
    }
}

// A device unplugged while the open probes the entries listed (a probe opens each, which takes
// a while) leaves the entries after it unprobed: the stream opens on the device chosen all the
// same.
TEST(VelkorRtDevice, ADeviceUnpluggedWhileTheOpenProbesKeepsTheOthersOpening)
{
    SilentHost host;
    auto* api = new testing::ScriptedBackEnd(false, true);
    api->otherUnpluggedAfter = 1;
    velkormodule::RtDevice* device = openOver(host, api);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(api->openedOutput, 0u);
    EXPECT_EQ(device->getChannelCount(IVelkorDevice::kOutputs), 2);
    EXPECT_EQ(device->getChannelCount(IVelkorDevice::kInputs), 2);
    EXPECT_TRUE(device->start());
    EXPECT_TRUE(api->callBack());
    device->release();
}

// A stream whose input fails to open (another program holds the microphone, of the output's
// device or of its own) opens with the output alone: the device plays, without inputs. One whose
// output fails does not open.
TEST(VelkorRtDevice, AnInputThatFailsToOpenLeavesTheOutputPlaying)
{
    for (const bool inputOfItsOwn : {false, true}) {
        SCOPED_TRACE(inputOfItsOwn);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, true);
        api->inputOfItsOwn = inputOfItsOwn;
        api->inputOpensFail = true;
        api->inputLatency = 200;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getChannelCount(IVelkorDevice::kOutputs), 2);
        EXPECT_EQ(device->getChannelCount(IVelkorDevice::kInputs), 0);
        int32_t input = -1;
        int32_t output = -1;
        ASSERT_EQ(device->getLatencies(&input, &output), kResultOk);
        EXPECT_EQ(input, 0);
        EXPECT_TRUE(device->start());
        const int64_t callbacks = device->countCallbacks();
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countCallbacks(), callbacks + 1);
        // A reopen for a new size keeps to the output.
        EXPECT_TRUE(device->stop());
        EXPECT_TRUE(device->setBlockSize(512));
        EXPECT_TRUE(device->start());
        EXPECT_TRUE(api->callBack());
        EXPECT_EQ(device->countCallbacks(), callbacks + 2);
        EXPECT_TRUE(device->stop());
        device->release();
    }
    auto* api = new testing::ScriptedBackEnd(false, true);
    api->opensFail = true;
    SilentHost host;
    std::string error;
    EXPECT_EQ(velkormodule::RtDevice::open(host, "Scripted", testing::BackEndAccess::over(api), error), nullptr);
    EXPECT_FALSE(error.empty());
}

// An input of another device than the output's runs at a rate only where both devices list it:
// RtAudio's ALSA back end opens an input at the nearest rate its device lists, and the stream
// would take its input at another rate than it plays. The device runs at a rate both list, the
// one nearest the output's preferred, and takes no other; where they list none in common, it
// opens without inputs at the output's rates.
TEST(VelkorRtDevice, AnInputOfADeviceOfItsOwnRunsOnlyAtARateBothDevicesList)
{
    const struct
    {
        std::vector<unsigned int> inputRates;
        double rate;
        bool takes44100;
        int32_t inputs;
    } cases[] = {{{}, 44100.0, true, 2}, {{48000}, 48000.0, false, 2}, {{96000}, 44100.0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputRates.empty() ? 0u : c.inputRates.front());
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, true);
        api->inputOfItsOwn = true;
        api->preferredRate = 44100;
        api->inputRates = c.inputRates;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getChannelCount(IVelkorDevice::kInputs), c.inputs);
        EXPECT_EQ(device->getSampleRate(), c.rate);
        EXPECT_EQ(double(api->getStreamSampleRate()), c.rate) << "the stream runs at the device's rate";
        EXPECT_EQ(device->supportsSampleRate(44100.0), c.takes44100);
        EXPECT_EQ(device->setSampleRate(44100.0), c.takes44100);
        EXPECT_EQ(device->getSampleRate(), c.takes44100 ? 44100.0 : c.rate);
        EXPECT_EQ(double(api->getStreamSampleRate()), device->getSampleRate());
        device->release();
    }
}

// RtAudio's ALSA back end measures a stream's latencies only once it runs, its PulseAudio back
// end never: at the open both are 0. A direction the back end reports none for answers what its
// buffers hold, the ring of periods of the output and one period of the input, at whatever size
// the stream opened; a latency it reports is kept.
TEST(VelkorRtDevice, ADirectionWhoseLatencyTheBackEndDoesNotReportAnswersItsBuffers)
{
    const struct
    {
        unsigned long reportedInput;
        unsigned long reportedOutput;
        unsigned int buffers;
        unsigned int chosenFrames;
        int32_t input;
        int32_t output;
    } cases[] = {{0, 0, 4, 0, 256, 1024},   {0, 0, 2, 441, 441, 882}, {0, 0, 0, 0, 256, 256},
                 {0, 700, 4, 0, 256, 700}, {150, 0, 3, 0, 150, 768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reportedInput << " " << c.reportedOutput << " " << c.buffers << " "
                                          << c.chosenFrames);
        SilentHost host;
        auto* api = new testing::ScriptedBackEnd(false, true);
        api->inputLatency = c.reportedInput;
        api->outputLatency = c.reportedOutput;
        api->buffers = c.buffers;
        api->chosenFrames = c.chosenFrames;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->getBlockSize(), c.chosenFrames ? int32_t(c.chosenFrames) : 256);
        int32_t input = -1;
        int32_t output = -1;
        ASSERT_EQ(device->getLatencies(&input, &output), kResultOk);
        EXPECT_EQ(input, c.input);
        EXPECT_EQ(output, c.output);
        device->release();
    }
}

// RtAudio's conversion from floats to a device's integer format does not limit a sample beyond
// full scale: one below -1 wraps to a loud sample of the other sign. A device that takes no float
// format gets the output limited to [-1, 1]; one that takes floats (as JACK's and PulseAudio's
// do) carries values beyond full scale, and gets every sample as the engine wrote it.
TEST(VelkorRtDevice, OnlyADeviceWithoutAFloatFormatGetsTheOutputLimitedToFullScale)
{
    const std::vector<float> written = {1.5f, -1.0001f, -3.0f, 0.25f, 1.0f, -1.0f, 100.0f, -0.5f};
    const std::vector<float> limited = {1.0f, -1.0f, -1.0f, 0.25f, 1.0f, -1.0f, 1.0f, -0.5f};
    const struct
    {
        const char* device;
        RtAudioFormat formats;
        bool limits;
    } cases[] = {{"float", RTAUDIO_FLOAT32, false},
                 {"double", RTAUDIO_FLOAT64, false},
                 {"float and integers", RTAUDIO_SINT16 | RTAUDIO_SINT32 | RTAUDIO_FLOAT32, false},
                 {"16-bit", RTAUDIO_SINT16, true},
                 {"24 and 32-bit", RTAUDIO_SINT24 | RTAUDIO_SINT32, true},
                 {"8-bit", RTAUDIO_SINT8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        WritingHost host;
        host.samples = written;
        auto* api = new testing::ScriptedBackEnd(false);
        api->nativeFormats = c.formats;
        velkormodule::RtDevice* device = openOver(host, api);
        ASSERT_NE(device, nullptr);
        host.device = device;
        const int32_t channels = device->getChannelCount(IVelkorDevice::kOutputs);
        ASSERT_EQ(channels, 2);
        for (int32_t ch = 0; ch < channels; ++ch)
            device->getChannelAt(IVelkorDevice::kOutputs, ch)->setActive(true);
        ASSERT_TRUE(device->start());
        ASSERT_TRUE(api->callBack());
        const std::vector<float>& expected = c.limits ? limited : written;
        ASSERT_GE(api->played.size(), expected.size() * size_t(channels));
        for (size_t f = 0; f < expected.size(); ++f)
            for (int32_t ch = 0; ch < channels; ++ch)
                EXPECT_EQ(api->played[f * size_t(channels) + size_t(ch)], expected[f]) << "frame " << f << " channel " << ch;
        EXPECT_EQ(api->played[expected.size() * size_t(channels)], 0.0f) << "past the samples written";
        EXPECT_TRUE(device->stop());
        device->release();
    }
}

} // namespace
} // namespace vorn
