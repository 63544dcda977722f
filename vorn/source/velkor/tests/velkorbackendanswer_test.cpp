// Tests of the device manager over back ends that do not answer (a sound server that accepts the
// connection and never answers): the start, the driver list and an open return within their
// limit, a back end that does not answer is not listed nor opened and is asked nothing more until
// its answer came, and a late answer is dropped on its own thread, the manager gone or not. A
// stream that opened and never calls back is stopped by the watchdog, and a watchdog's stop that
// the back end does not answer holds up no stop nor the end, nor does the watch for a removed
// device's return, a failed start's stop, or a try to stop a held device. The end's ask to stop
// a stream waits for a back end that answers even once a watchdog's stop took its limit, a
// stream a late start gave up runs no buffer in the engine, also before the start returned, and
// is stopped once the callback inside it has left, and the getters answer while a start waits
// for its back end.
#include "velkor/velkormodule/velkordevicemanager.h"

#include "velkor/tests/velkorscriptedbackend.h"
#include "velkor/tests/velkortesting.h"

#include "testgate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vorn {
namespace {

using testing::TestGate;
using testing::waitFor;

// The manager's wait for a back end in these tests, far below the guard of BoundedRun.
constexpr std::chrono::milliseconds kLimit{100};

// Runs a call of the manager on a thread of its own, so that one that hangs fails the test
// instead of hanging the suite. At the end the gate is opened, letting the back end answer, and
// the thread is joined.
class BoundedRun
{
public:
    BoundedRun(std::shared_ptr<TestGate> gate, std::function<void()> call)
        : gate_(std::move(gate)), thread_([this, call = std::move(call)] {
              call();
              returned_.store(true);
          })
    {
    }
    ~BoundedRun()
    {
        gate_->open();
        thread_.join();
    }
    BoundedRun(const BoundedRun&) = delete;
    BoundedRun& operator=(const BoundedRun&) = delete;

    // Whether the call returned within the guard's wait.
    bool returned() const
    {
        return waitFor([this] { return returned_.load(); });
    }

private:
    std::shared_ptr<TestGate> gate_;
    std::atomic<bool> returned_{false};
    std::thread thread_;
};

// An ALSA probe that answers, once the gate is open, that it has a device; the other back ends
// have none.
struct GatedProbe
{
    velkormodule::DeviceManager::BackEndProbe probe() const
    {
        return [gate = gate, asked = asked, answered = answered](int api) {
            if (api != RtAudio::LINUX_ALSA)
                return false;
            ++*asked;
            gate->pass();
            ++*answered;
            return true;
        };
    }
    std::shared_ptr<TestGate> gate = std::make_shared<TestGate>();
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> answered = std::make_shared<std::atomic<int>>(0);
};

// The start asks a back end that does not answer only up to its limit: the driver list leaves it
// out, so that it is not chosen, and does not ask it again while its answer is owed. Its late
// answer lists it at the next ask; one that comes after the manager was ended is dropped.
TEST(VelkorBackEndAnswer, ABackEndThatDoesNotAnswerIsLeftOutOfTheDriverListUntilItAnswers)
{
    for (const bool endedFirst : {false, true}) {
        SCOPED_TRACE(endedFirst ? "the manager ended before the answer" : "the manager asks again");
        GatedProbe alsa;
        auto* manager = new velkormodule::DeviceManager(alsa.probe(), {}, kLimit);
        BoundedRun start(alsa.gate, [manager] { manager->initialize(nullptr); });
        ASSERT_TRUE(start.returned()) << "the start waited for the back end";
        int32_t drivers = -1;
        BoundedRun count(alsa.gate, [manager, &drivers] { drivers = manager->countDrivers(); });
        ASSERT_TRUE(count.returned()) << "the driver list waited for the back end";
        EXPECT_EQ(drivers, 1);
        EXPECT_STREQ(manager->getDriverName(0), kVelkorNullDriverName);
        EXPECT_EQ(*alsa.asked, 1) << "asked again while its answer is owed";
        if (endedFirst) {
            manager->terminate();
            manager->release();
            alsa.gate->open();
            EXPECT_TRUE(waitFor([&] { return *alsa.answered == 1; }));
            continue;
        }
        alsa.gate->open();
        EXPECT_TRUE(waitFor([&] { return manager->countDrivers() == 2; }));
        EXPECT_STREQ(manager->getDriverName(1), "ALSA");
        manager->terminate();
        manager->release();
    }
}

// Opens of the ALSA driver over scripted back ends whose listing waits at the gate.
struct GatedOpen
{
    velkormodule::DeviceManager::BackEndOpen open() const
    {
        return [gate = gate, ended = ended, opens = opens](velkormodule::DeviceHost& host, const std::string& name,
                                                           int, std::string& error) {
            ++*opens;
            auto* api = new testing::ScriptedBackEnd(false);
            api->answers = gate;
            api->answering = false;
            api->ended = ended;
            return velkormodule::RtDevice::open(host, name, testing::BackEndAccess::over(api), error);
        };
    }
    std::shared_ptr<TestGate> gate = std::make_shared<TestGate>();
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);
};

velkormodule::DeviceManager* newManagerOver(const GatedOpen& alsa)
{
    auto* manager =
        new velkormodule::DeviceManager([](int api) { return api == RtAudio::LINUX_ALSA; }, alsa.open(), kLimit);
    manager->initialize(nullptr);
    return manager;
}

// An open of a driver whose back end does not answer fails within its limit with a reason that
// says so, and a second one asks nothing of that back end while the first is owed. The device
// that opens late is freed on its own thread, also once the manager is gone.
TEST(VelkorBackEndAnswer, AnOpenOverABackEndThatDoesNotAnswerFailsAndTheLateDeviceIsFreed)
{
    GatedOpen alsa;
    auto* manager = newManagerOver(alsa);
    ASSERT_STREQ(manager->getDriverName(0), "ALSA");
    char first[256] = "";
    IVelkorDevice* device = nullptr;
    BoundedRun open(alsa.gate, [&] { device = manager->openDevice("ALSA", first, sizeof(first)); });
    ASSERT_TRUE(open.returned()) << "the open waited for the back end";
    EXPECT_EQ(device, nullptr);
    EXPECT_STREQ(first, "The driver does not answer.");
    char second[256] = "";
    EXPECT_EQ(manager->openDevice("ALSA", second, sizeof(second)), nullptr);
    EXPECT_STREQ(second, first);
    EXPECT_EQ(*alsa.opens, 1) << "asked again while its answer is owed";
    EXPECT_EQ(manager->getOpenDevice(0), nullptr);
    manager->terminate();
    manager->release();
    alsa.gate->open();
    EXPECT_TRUE(waitFor([&] { return alsa.ended->load(); })) << "the late device was not freed";
}

// Over a back end that answers, the open goes on as before; a stream that then never calls back
// (its server stopped answering once the stream ran) is stopped by the watchdog, which tells of
// it, and the manager answers meanwhile.
TEST(VelkorBackEndAnswer, AStreamOverABackEndThatStopsAnsweringIsStoppedByTheWatchdog)
{
    GatedOpen alsa;
    alsa.gate->open();
    auto* manager = newManagerOver(alsa);
    testing::MessageCounter log;
    manager->setMessageReceiver(&log);
    char error[256] = "";
    IVelkorDevice* device = manager->openDevice("ALSA", error, sizeof(error));
    ASSERT_NE(device, nullptr) << error;
    ASSERT_EQ(manager->start(), kResultOk);
    EXPECT_GT(manager->getBlockSize(), 0);
    EXPECT_TRUE(waitFor([&] { return log.count("velkorStopped") == 1; }));
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->closeDevice(device), kResultOk);
    manager->setMessageReceiver(nullptr);
    manager->terminate();
    manager->release();
    EXPECT_TRUE(alsa.ended->load());
}

// Opens a device over the back end in the manager, streams it and calls back a few buffers; false
// when it did not open or start.
bool streamOver(velkormodule::DeviceManager& manager, testing::ScriptedBackEnd* api)
{
    std::string error;
    velkormodule::RtDevice* device =
        velkormodule::RtDevice::open(manager, "Scripted", testing::BackEndAccess::over(api), error);
    if (!device)
        return false;
    manager.addOpenDevice(device);
    if (manager.start() != kResultOk)
        return false;
    for (int i = 0; i < 4; ++i)
        api->callBack();
    return true;
}

// Ends the manager again until the devices it held for a call that had not returned are freed,
// and with them the hold on the manager; then gives up the test's reference. False, the
// manager kept, when they are not freed within the wait.
bool endFreesTheHeldDevices(velkormodule::DeviceManager* manager)
{
    const bool freed = waitFor([manager] {
        manager->addRef();
        manager->terminate();
        return manager->release() == 1;
    });
    if (freed)
        manager->release();
    return freed;
}

// A manager over a scripted back end that marks its end, which the test makes wait at the gate
// (a sound server that stopped answering) until it opens it.
struct Unanswered
{
    explicit Unanswered(std::chrono::milliseconds limit = kLimit)
        : manager(new velkormodule::DeviceManager([](int) { return false; }, {}, limit))
    {
        api->ended = ended;
    }

    // The end returns within its own limit, keeping the device a call that has not returned
    // holds; once the gate opens, a later end frees the device and the manager.
    void expectTheEndKeepsTheDeviceUntilTheBackEndAnswers()
    {
        BoundedRun end(gate, [manager = manager] { manager->terminate(); });
        ASSERT_TRUE(end.returned()) << "the end waited for the back end";
        EXPECT_FALSE(ended->load()) << "a device that did not stop was freed";
        gate->open();
        EXPECT_TRUE(endFreesTheHeldDevices(manager)) << "the device the late call held is not freed";
        // The late call's thread may give up the last reference just after the end freed it.
        EXPECT_TRUE(waitFor([this] { return ended->load(); }));
    }

    // Streams the device, the manager's messages going to the log, and stops it again; false
    // when it did not stream or stop.
    bool streamAndStop(testing::MessageCounter& log)
    {
        manager->setMessageReceiver(&log);
        return streamOver(*manager, api) && manager->stop(true) == kResultOk;
    }

    // A late start gave the stream up: it stops with nothing asking for it, and once the
    // processor and the listener are cleared, the end frees the device and the manager.
    void expectTheGivenUpStreamStopsAndTheEndFreesIt()
    {
        EXPECT_TRUE(waitFor([this] { return !api->playing.load(); })) << "the stream given up runs on";
        ASSERT_EQ(manager->setProcessor(nullptr), kResultOk);
        manager->setMessageReceiver(nullptr);
        EXPECT_TRUE(endFreesTheHeldDevices(manager));
        EXPECT_TRUE(waitFor([this] { return ended->load(); }));
    }

    std::shared_ptr<TestGate> gate = std::make_shared<TestGate>();
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    testing::ScriptedBackEnd* api = new testing::ScriptedBackEnd(false);
    // No back end but the null device's is listed.
    velkormodule::DeviceManager* manager;
};

// The stream stops calling back and the back end's stop of it does not return (a sound server
// that stopped answering): the watchdog's stop counts as failed once its limit has passed, and
// the end returns within its own limit, keeping the device that cannot stop. Once the back end
// answers, a later end frees the device and the manager.
TEST(VelkorBackEndAnswer, AWatchdogsStopThatTheBackEndDoesNotAnswerHoldsUpNoEnd)
{
    Unanswered setup;
    setup.api->onStop = [gate = setup.gate] { gate->pass(); };
    ASSERT_TRUE(streamOver(*setup.manager, setup.api));
    ASSERT_TRUE(setup.gate->waitEntered(std::chrono::seconds(10))) << "the watchdog did not stop the stalled stream";
    setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
}

// The front end's stop, and a close, of a stream whose back end does not answer the stop return
// within their limit, answering that the stream was not stopped (a close keeps the device); the
// end then keeps the device until the back end answered.
TEST(VelkorBackEndAnswer, AStopOrCloseThatTheBackEndDoesNotAnswerReturns)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "a close" : "a stop");
        Unanswered setup;
        setup.api->onStop = [gate = setup.gate] { gate->pass(); };
        velkormodule::DeviceManager* manager = setup.manager;
        ASSERT_TRUE(streamOver(*manager, setup.api));
        IVelkorDevice* device = manager->getOpenDevice(0);
        tresult answer = kResultOk;
        BoundedRun stop(setup.gate, [&] { answer = close ? manager->closeDevice(device) : manager->stop(true); });
        ASSERT_TRUE(stop.returned()) << "the stop waited for the back end";
        EXPECT_EQ(answer, close ? kResultOk : kResultFalse);
        setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
    }
}

// The back end stops answering once the stream was stopped, and a start, a new sample rate or a
// new block size asks it again: the call returns within its limit, failing, and the device is
// reported removed, so that the front end asks the user, and the manager streams it no more. The
// end then keeps the device until the back end answered.
TEST(VelkorBackEndAnswer, AStartOrChangeThatTheBackEndDoesNotAnswerFailsTheDevice)
{
    struct Case
    {
        const char* name;
        std::function<tresult(velkormodule::DeviceManager&)> call;
    };
    const Case cases[] = {
        {"a start", [](velkormodule::DeviceManager& manager) { return manager.start(); }},
        {"a sample rate", [](velkormodule::DeviceManager& manager) { return manager.setSampleRate(44100.0); }},
        {"a block size", [](velkormodule::DeviceManager& manager) { return manager.setBlockSize(512); }},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        Unanswered setup;
        testing::MessageCounter log;
        velkormodule::DeviceManager* manager = setup.manager;
        ASSERT_TRUE(setup.streamAndStop(log));
        ASSERT_NE(manager->getSampleRate(), 44100.0);
        ASSERT_NE(manager->getBlockSize(), 512);
        // A start asks the open stream to start; a change reopens it, which lists the devices.
        setup.api->onStart = [gate = setup.gate] { gate->pass(); };
        setup.api->answers = setup.gate;
        setup.api->answering = false;
        tresult answer = kResultOk;
        BoundedRun call(setup.gate, [&] { answer = one.call(*manager); });
        ASSERT_TRUE(call.returned()) << "the call waited for the back end";
        EXPECT_EQ(answer, kResultFalse);
        EXPECT_EQ(log.count("deviceWasRemoved"), 1);
        EXPECT_EQ(manager->getOpenDevice(0), nullptr);
        EXPECT_FALSE(manager->isRunning());
        manager->setMessageReceiver(nullptr);
        setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
    }
}

// A start its back end answers late, once the device was reported removed, gives the stream
// up: a callback that entered the engine before the device was reported removed (the stream
// runs at once) and is still inside keeps it from closing, and the callbacks after it reach the
// engine no more. Once that callback has left, the stream is stopped with no open, close or end
// to ask for it.
TEST(VelkorBackEndAnswer, ALateStartLetsNoCallbackReachTheEngineAndStopsOnceTheCallbackLeft)
{
    // Long enough for a callback to reach the engine before the start counts as unanswered.
    Unanswered setup(std::chrono::milliseconds(2000));
    testing::MessageCounter log;
    velkormodule::DeviceManager* manager = setup.manager;
    ASSERT_TRUE(setup.streamAndStop(log));
    auto* device = static_cast<velkormodule::Device*>(manager->getOpenDevice(0));
    testing::GatedProcessor engine;
    ASSERT_EQ(manager->setProcessor(&engine), kResultOk);
    testing::ScriptedBackEnd* api = setup.api;
    testing::GatedThreads hardware([&engine] { engine.open(); });
    // Once the stream runs, a callback enters the engine and stays; then the start waits for the
    // back end's answer until the gate opens.
    api->onStarted = [api, &engine, &hardware, gate = setup.gate] {
        hardware.start([api] { api->callBack(); });
        engine.waitEntered();
        gate->pass();
    };
    {
        BoundedRun start(setup.gate, [manager] { manager->start(); });
        ASSERT_TRUE(start.returned()) << "the start waited for the back end";
        ASSERT_EQ(log.count("deviceWasRemoved"), 1);
        ASSERT_EQ(engine.countEntered(), 1) << "no callback reached the engine before the start counted as unanswered";
    }
    EXPECT_TRUE(waitFor([device] { return device->isRemoved(); })) << "the late start did not give the device up";
    EXPECT_TRUE(api->playing.load()) << "the stream closed under the callback inside";
    hardware.openAndJoin();
    for (int i = 0; i < 4; ++i)
        api->callBack();
    EXPECT_EQ(engine.countEntered(), 1) << "a callback reached the engine through a device given up";
    setup.expectTheGivenUpStreamStopsAndTheEndFreesIt();
}

// A start its back end answers late, once the device was reported removed: the buffers its
// stream calls back before the start returns, and so before the late start gives the device up,
// reach the engine no more than those after.
TEST(VelkorBackEndAnswer, TheBuffersOfALateStartBeforeItReturnsReachNoEngine)
{
    Unanswered setup;
    testing::MessageCounter log;
    velkormodule::DeviceManager* manager = setup.manager;
    ASSERT_TRUE(setup.streamAndStop(log));
    testing::GatedProcessor engine;
    engine.open();
    ASSERT_EQ(manager->setProcessor(&engine), kResultOk);
    const int32_t entered = engine.countEntered();
    testing::ScriptedBackEnd* api = setup.api;
    std::atomic<int> calledBack{0};
    api->onStart = [gate = setup.gate] { gate->pass(); };
    // On the start's own thread, once the stream runs and before the start returns.
    api->onStarted = [api, &calledBack] {
        for (int i = 0; i < 4; ++i)
            calledBack += api->callBack() ? 1 : 0;
    };
    {
        BoundedRun start(setup.gate, [manager] { manager->start(); });
        ASSERT_TRUE(start.returned()) << "the start waited for the back end";
        ASSERT_EQ(log.count("deviceWasRemoved"), 1);
    }
    ASSERT_TRUE(waitFor([&calledBack] { return calledBack.load() == 4; })) << "the late start ran no stream";
    EXPECT_EQ(engine.countEntered(), entered) << "a buffer of the late start reached the engine";
    setup.expectTheGivenUpStreamStopsAndTheEndFreesIt();
}

// The end's first stop of a stream whose back end does not answer (no stop before found it
// hung) returns within its limit, keeping the device until the back end answered.
TEST(VelkorBackEndAnswer, AnEndThatTheBackEndDoesNotAnswerReturns)
{
    Unanswered setup;
    ASSERT_TRUE(streamOver(*setup.manager, setup.api));
    setup.api->onStop = [gate = setup.gate] { gate->pass(); };
    setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
}

// A device was unplugged, and its back end stops answering while the watch asks whether it is
// back: the watch takes it for not back and the end returns within its own limit, keeping the
// device the unanswered ask holds. Once the back end answers, a later end frees it.
TEST(VelkorBackEndAnswer, AWatchForARemovedDeviceWhoseBackEndDoesNotAnswerHoldsUpNoEnd)
{
    Unanswered setup;
    setup.api->answers = setup.gate;
    testing::MessageCounter log;
    setup.manager->setMessageReceiver(&log);
    ASSERT_TRUE(streamOver(*setup.manager, setup.api));
    setup.api->present = false;
    ASSERT_TRUE(waitFor([&] { return log.count("velkorStopped") == 1; }));
    ASSERT_EQ(setup.manager->start(), kResultFalse);
    ASSERT_EQ(log.count("deviceWasRemoved"), 1);
    setup.api->answering = false;
    ASSERT_TRUE(setup.gate->waitEntered(std::chrono::seconds(10))) << "the watch did not ask the back end";
    setup.manager->setMessageReceiver(nullptr);
    setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
}

// A start fails with an error, its back end having started the stream, which runs on, and the
// back end does not answer the start's stop of it: the start returns within its limit, failing,
// and the end then keeps the device until the back end answered.
TEST(VelkorBackEndAnswer, AFailedStartsStopThatTheBackEndDoesNotAnswerReturns)
{
    Unanswered setup;
    testing::MessageCounter log;
    velkormodule::DeviceManager* manager = setup.manager;
    ASSERT_TRUE(setup.streamAndStop(log));
    setup.api->startErrsRunning = true;
    setup.api->onStop = [gate = setup.gate] { gate->pass(); };
    tresult answer = kResultOk;
    {
        BoundedRun start(setup.gate, [&] { answer = manager->start(); });
        ASSERT_TRUE(setup.gate->waitEntered(std::chrono::seconds(10))) << "the failed start was not stopped";
        ASSERT_TRUE(start.returned()) << "the start waited for the back end's stop";
        EXPECT_EQ(answer, kResultFalse);
        manager->setMessageReceiver(nullptr);
        setup.api->startErrsRunning = false;
        setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
    }
}

// A device whose stream did not stop is held when it is closed; its back end then does not
// answer the next try to stop it, made by an open, by the close of another device or by the
// end: each returns within its limit and keeps the device, which a later end frees once the
// back end answered.
TEST(VelkorBackEndAnswer, ATryToStopAHeldDeviceThatTheBackEndDoesNotAnswerReturns)
{
    enum class Trigger
    {
        kOpen,
        kCloseOfAnother,
        kEnd
    };
    const struct
    {
        const char* name;
        Trigger trigger;
    } cases[] = {{"an open", Trigger::kOpen}, {"a close of another", Trigger::kCloseOfAnother}, {"the end", Trigger::kEnd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unanswered setup;
        velkormodule::DeviceManager* manager = setup.manager;
        manager->initialize(nullptr);
        ASSERT_TRUE(streamOver(*manager, setup.api));
        auto* other = new velkormodule::NullDevice(*manager);
        manager->addOpenDevice(other);
        setup.api->stopKind = testing::ScriptedBackEnd::StopKind::kStuck;
        ASSERT_EQ(manager->closeDevice(manager->getOpenDevice(0)), kResultOk);
        ASSERT_FALSE(setup.ended->load()) << "a device whose stream runs was freed";
        setup.api->onStop = [gate = setup.gate] { gate->pass(); };
        setup.api->stopKind = testing::ScriptedBackEnd::StopKind::kStops;
        if (c.trigger != Trigger::kEnd) {
            IVelkorDevice* opened = nullptr;
            BoundedRun call(setup.gate, [&] {
                if (c.trigger == Trigger::kOpen)
                    opened = manager->openDevice(kVelkorNullDriverName, nullptr, 0);
                else
                    manager->closeDevice(other);
            });
            ASSERT_TRUE(setup.gate->waitEntered(std::chrono::seconds(10))) << "the held device was not tried";
            ASSERT_TRUE(call.returned()) << "the call waited for the back end";
            EXPECT_EQ(c.trigger == Trigger::kOpen, opened != nullptr);
            setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
            continue;
        }
        setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
    }
}

// A watchdog's stop that its back end does not answer takes the end's whole limit; the end's ask
// to stop another device's stream, over a back end that answers, made only then, still waits for
// its answer, and the end frees that device. The first is kept until its back end answered.
TEST(VelkorBackEndAnswer, TheEndsAskAfterItsLimitRanOutStillWaitsForABackEndThatAnswers)
{
    // Far longer than the other back end takes to stop its stream.
    Unanswered setup(std::chrono::milliseconds(1000));
    setup.api->onStop = [gate = setup.gate] { gate->pass(); };
    ASSERT_TRUE(streamOver(*setup.manager, setup.api));
    auto otherEnded = std::make_shared<std::atomic<bool>>(false);
    auto* otherApi = new testing::ScriptedBackEnd(false);
    otherApi->ended = otherEnded;
    otherApi->reportedApi = RtAudio::UNIX_JACK;
    otherApi->onStop = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    std::string error;
    velkormodule::RtDevice* other =
        velkormodule::RtDevice::open(*setup.manager, "Other", testing::BackEndAccess::over(otherApi), error);
    ASSERT_NE(other, nullptr) << error;
    setup.manager->addOpenDevice(other);
    ASSERT_TRUE(other->start());
    ASSERT_TRUE(setup.gate->waitEntered(std::chrono::seconds(10))) << "the watchdog did not stop the stalled stream";
    {
        BoundedRun end(setup.gate, [manager = setup.manager] { manager->terminate(); });
        ASSERT_TRUE(end.returned()) << "the end waited for the back end";
        EXPECT_TRUE(otherEnded->load()) << "the end kept a device whose back end answered";
        EXPECT_FALSE(setup.ended->load()) << "a device that did not stop was freed";
    }
    EXPECT_TRUE(endFreesTheHeldDevices(setup.manager)) << "the device the late call held is not freed";
    EXPECT_TRUE(waitFor([&setup] { return setup.ended->load(); }));
}

// While a start waits for a back end that does not answer, the questions the audio system page
// asks of the manager (the block size, the rate, the open devices, whether it streams) and of
// the device (its latencies) are answered from what they hold, at once, and not once the start
// has failed the device.
TEST(VelkorBackEndAnswer, TheGettersAnswerWhileAStartWaitsForItsBackEnd)
{
    Unanswered setup(velkormodule::BackEndCalls::kAnswerLimit);
    testing::MessageCounter log;
    velkormodule::DeviceManager* manager = setup.manager;
    ASSERT_TRUE(setup.streamAndStop(log));
    IVelkorDevice* device = manager->getOpenDevice(0);
    const int32_t frames = manager->getBlockSize();
    const double rate = manager->getSampleRate();
    int32_t inputLatency = -1;
    int32_t outputLatency = -1;
    ASSERT_EQ(device->getLatencies(&inputLatency, &outputLatency), kResultOk);
    setup.api->onStart = [gate = setup.gate] { gate->pass(); };
    {
        BoundedRun start(setup.gate, [manager] { manager->start(); });
        ASSERT_TRUE(setup.gate->waitEntered(std::chrono::seconds(10))) << "the start did not ask the back end";
        EXPECT_EQ(manager->getBlockSize(), frames);
        EXPECT_EQ(manager->getSampleRate(), rate);
        EXPECT_TRUE(manager->supportsSampleRate(rate));
        EXPECT_EQ(manager->getOpenDevice(0), device);
        int32_t input = -1;
        int32_t output = -1;
        EXPECT_EQ(device->getLatencies(&input, &output), kResultOk);
        EXPECT_EQ(input, inputLatency);
        EXPECT_EQ(output, outputLatency);
        EXPECT_FALSE(manager->isRunning());
        EXPECT_EQ(log.count("deviceWasRemoved"), 0) << "answered only once the start failed";
        ASSERT_TRUE(start.returned()) << "the start waited for the back end";
        manager->setMessageReceiver(nullptr);
        setup.expectTheEndKeepsTheDeviceUntilTheBackEndAnswers();
    }
}

} // namespace
} // namespace vorn
