// Tests of the component's device manager over a device whose stream may fail to stop: a stream
// that goes on stays watched, the hardware is given up only once it stopped (by the next stop
// that succeeds when the release's own failed), the watchdog tells of a stop only when its
// own stop succeeded and the manager stands stopped, and the manager answers while that stop
// waits for a callback, also a listener that calls back on the thread that tells (a restart
// on the watchdog's beside another thread's start leaves the stream running, and an end on the
// thread that tells of a device's return returns). A block size
// change replaces the channel buffers only once no callback is inside the engine. Held devices
// run the engine no more, and they and the streams removed devices owe are tried, without a
// wait, by the next open or close, which a back end that does not answer the try holds up only
// for the answer limit. A failed start's stop and the end's stops wait outside the
// control lock, the end's within one limit for all the devices, even during another call's stop
// of one (an unplug's, the watchdog's); over a back end whose stop waits for the callback inside,
// no stop, the end's, a close's or the watchdog's, asks anything of it while the callback is
// inside, and a close, too, waits one limit in all, also during another thread's stop, as do a
// stop and a change that needs the device stopped during the watchdog's; a stop or a close after
// the watchdog's stop ended the stream, or a close during it, asks the device nothing more, and
// two stops at once join the watchdog once. The end tries again a device a callback entered
// during its stop, each device's tries on one thread. A null device's failed start is not
// stopped. A stream whose transfers fail while it calls back on is stopped by the watchdog, and
// one whose transfers fail right after every start is reported removed; another device's errors
// stop no stream but its own. A device switched to leaves the engine to the callback a closed or
// removed device may still be inside, also while the close still waits for it.
#include "velkor/velkormodule/velkordevicemanager.h"

#include "velkor/tests/velkorscriptedbackend.h"
#include "velkor/tests/velkortesting.h"

#include "addressspacelimit.h"
#include "testgate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vorn {
namespace {

using Kind = testing::ScriptedBackEnd::StopKind;

using testing::waitFor;

// A manager whose streaming device plays over the scripted back end (by default one without an
// input).
struct ScriptedManager
{
    explicit ScriptedManager(testing::ScriptedBackEnd* backEnd = new testing::ScriptedBackEnd(false),
                             velkormodule::DeviceManager::BackEndProbe probe = {})
        : manager(new velkormodule::DeviceManager(std::move(probe))), api(backEnd)
    {
        std::string error;
        device = velkormodule::RtDevice::open(*manager, "Scripted", testing::BackEndAccess::over(api), error);
        EXPECT_NE(device, nullptr) << error;
        if (device)
            manager->addOpenDevice(device);
        manager->setMessageReceiver(&log);
    }
    // Ends the manager as the front end does: terminate, then the last release.
    ~ScriptedManager()
    {
        if (api)
            api->stopKind = Kind::kStops;
        manager->setMessageReceiver(nullptr);
        manager->terminate();
        manager->release();
    }
    // Streams, and from now on the stream neither stops nor closes; false when it did not start.
    bool startStuck()
    {
        if (!device || manager->start() != kResultOk)
            return false;
        api->stopKind = Kind::kStuck;
        return true;
    }
    // Another device over the back end given (owned by the device), opened after the first;
    // null when it did not open.
    velkormodule::RtDevice* openAnother(testing::ScriptedBackEnd* backEnd)
    {
        std::string error;
        velkormodule::RtDevice* another =
            velkormodule::RtDevice::open(*manager, "Scripted", testing::BackEndAccess::over(backEnd), error);
        EXPECT_NE(another, nullptr) << error;
        if (another)
            manager->addOpenDevice(another);
        return another;
    }
    // The device streams a few buffers and is unplugged: true when the watchdog stopped it and
    // the next start found it gone and told of its removal.
    bool unplugWhileStreaming()
    {
        if (manager->start() != kResultOk)
            return false;
        for (int i = 0; i < 4; ++i)
            api->callBack();
        api->present = false;
        return waitFor([&] { return log.count("velkorStopped") == 1; }) && manager->start() == kResultFalse &&
               log.count("deviceWasRemoved") == 1;
    }
    // A few buffers are called back, then none: true when the watchdog, having seen the stall,
    // asked the stream to stop and that stop, which fails, has returned (it ends with a close).
    bool stallUntilAFailedStopReturned()
    {
        const int before = api->closes;
        for (int i = 0; i < 4; ++i)
            api->callBack();
        return waitFor([&] { return api->closes > before; });
    }

    velkormodule::DeviceManager* manager;
    // Owned by the device: null once a test freed it.
    testing::ScriptedBackEnd* api;
    velkormodule::RtDevice* device = nullptr;
    testing::MessageCounter log;
};

// Whether a callback that begins now plays silence instead of reaching the device: one of a short
// buffer, which never reaches the engine and which the device counts as late only while it lets
// callbacks in. False also while the stream does not run.
bool callbacksShutOut(ScriptedManager& setup)
{
    const int64_t overloads = setup.device->countOverloads();
    return setup.api->callBack(16) && setup.device->countOverloads() == overloads;
}

// The device's first output channel, kept by the test as well, so that its release tells whether
// the device was freed; null when the device has none.
IVelkorChannel* keepFirstOutput(velkormodule::Device& device)
{
    IVelkorChannel* channel = device.getChannelAt(IVelkorDevice::kOutputs, 0);
    if (channel)
        channel->addRef();
    return channel;
}

// The device the kept channel belongs to still holds it, besides the test.
void expectStillKept(IVelkorChannel* channel, const char* by)
{
    channel->addRef();
    EXPECT_EQ(channel->release(), 2u) << by;
}

// Once no callback is inside the engine: the processor taken away, the next end succeeds and
// frees the devices of the kept channels, the test's releases their last.
void expectTheNextEndFrees(ScriptedManager& setup, const std::vector<IVelkorChannel*>& channels, const char* freed)
{
    EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
    EXPECT_EQ(setup.manager->terminate(), kResultOk);
    setup.api = nullptr;
    for (IVelkorChannel* channel : channels)
        EXPECT_EQ(channel->release(), 0u) << freed;
}

// A stop, a change that needs the device stopped and giving the hardware up each answer
// kResultFalse when the stream goes on. The watchdog watches it on: at a stall its own stop
// fails as well and it tells of no stop; once the stream can stop, the next stall's stop ends it
// and "velkorStopped" is sent.
TEST(VelkorDeviceManager, AStreamThatDidNotStopIsWatchedOn)
{
    const struct
    {
        const char* name;
        std::function<tresult(velkormodule::DeviceManager&)> stop;
    } cases[] = {{"stop", [](velkormodule::DeviceManager& m) { return m.stop(true); }},
                 {"block size", [](velkormodule::DeviceManager& m) { return m.setBlockSize(512); }},
                 {"sample rate", [](velkormodule::DeviceManager& m) { return m.setSampleRate(44100.0); }},
                 {"hardware given up", [](velkormodule::DeviceManager& m) { return m.releaseHardware(true); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_TRUE(setup.startStuck());
        EXPECT_EQ(c.stop(*setup.manager), kResultFalse);
        EXPECT_TRUE(setup.manager->isRunning());
        EXPECT_EQ(setup.device->getBlockSize(), 256) << "nothing changed";
        EXPECT_EQ(setup.device->getSampleRate(), 48000.0) << "nothing changed";

        ASSERT_TRUE(setup.stallUntilAFailedStopReturned()) << "the watchdog watches";
        EXPECT_TRUE(setup.manager->isRunning());
        EXPECT_EQ(setup.log.count("velkorStopped"), 0);

        setup.api->stopKind = Kind::kStops;
        EXPECT_TRUE(waitFor([&] { return setup.log.count("velkorStopped") == 1; }));
        EXPECT_FALSE(setup.manager->isRunning());
        EXPECT_FALSE(setup.api->playing.load());
    }
}

// The system refuses the watchdog's thread at a start, and the stop of the stream that nothing
// would watch fails as well: the start answers what runs, the stream, which a later stop ends.
TEST(VelkorDeviceManager, AStartWhoseWatchdogIsRefusedAndWhoseStopFailsAnswersThatTheStreamRuns)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        setup.api->stopKind = Kind::kStuck;
        tresult started = kResultFalse;
        bool running = false;
        {
            // No room for a thread's stack: the scripted stream needs no thread of its own.
            const vorn::testing::AddressSpaceLimit limit(uint64_t(1) << 20);
            ASSERT_TRUE(limit.isSet());
            started = setup.manager->start();
            running = setup.manager->isRunning();
        }
        EXPECT_TRUE(running) << "the stream did not stop";
        EXPECT_TRUE(setup.api->playing.load());
        EXPECT_EQ(started, kResultOk) << "the start answered a failure while its stream runs";
        setup.api->stopKind = Kind::kStops;
        EXPECT_EQ(setup.manager->stop(true), kResultOk);
        EXPECT_FALSE(setup.manager->isRunning());
    });
}

// A release whose stop failed keeps the hardware while the stream goes on; the next stop that
// succeeds, asked or the watchdog's, gives it up: a start is refused then, and taking the
// hardware back starts the stream again.
TEST(VelkorDeviceManager, AReleaseWhoseStopFailedIsCompletedByTheNextStop)
{
    const struct
    {
        const char* name;
        std::function<bool(ScriptedManager&)> stop;
    } cases[] = {{"stop", [](ScriptedManager& s) { return s.manager->stop(true) == kResultOk; }},
                 {"block size", [](ScriptedManager& s) { return s.manager->setBlockSize(512) == kResultOk; }},
                 {"the watchdog's", [](ScriptedManager& s) {
                      return waitFor([&] { return s.log.count("velkorStopped") == 1; });
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_TRUE(setup.startStuck());
        EXPECT_EQ(setup.manager->releaseHardware(true), kResultFalse);
        EXPECT_TRUE(setup.manager->isRunning());
        setup.api->stopKind = Kind::kStops;
        ASSERT_TRUE(c.stop(setup));
        EXPECT_FALSE(setup.manager->isRunning());
        EXPECT_FALSE(setup.api->playing.load());
        EXPECT_EQ(setup.manager->start(), kResultFalse) << "refused while given up";
        EXPECT_EQ(setup.manager->releaseHardware(false), kResultOk);
        EXPECT_TRUE(setup.manager->isRunning()) << "taken back, it streams again";
    }
}

// A release that stopped the stream gives the hardware up at once; taking it back without a
// release in between starts nothing.
TEST(VelkorDeviceManager, AReleaseThatStoppedGivesTheHardwareUp)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    EXPECT_EQ(setup.manager->releaseHardware(false), kResultOk);
    EXPECT_FALSE(setup.manager->isRunning()) << "taking the hardware back starts nothing";
    ASSERT_EQ(setup.manager->start(), kResultOk);
    EXPECT_EQ(setup.manager->releaseHardware(true), kResultOk);
    EXPECT_FALSE(setup.manager->isRunning());
    EXPECT_EQ(setup.manager->start(), kResultFalse) << "refused while given up";
    EXPECT_EQ(setup.manager->releaseHardware(false), kResultOk);
    EXPECT_TRUE(setup.manager->isRunning());
}

// A stream whose stop failed ran before it: when it makes no callback either, the watchdog sees
// the stall at its first look past the stall limit; no look lets it be as a starting device.
TEST(VelkorDeviceManager, AStreamWatchedOnAfterAFailedStopGetsNoStartGrace)
{
    ScriptedManager setup;
    ASSERT_TRUE(setup.startStuck());
    for (int i = 0; i < 4; ++i)
        setup.api->callBack();
    ASSERT_EQ(setup.manager->stop(true), kResultFalse);
    const int64_t graces = setup.manager->countStartGraces();
    const int before = setup.api->stops;
    ASSERT_TRUE(waitFor([&] { return setup.api->stops > before; }));
    // However late the looks come, a start's grace would hold at least one back: the first past
    // the stall limit, unless that came after the whole grace.
    EXPECT_EQ(setup.manager->countStartGraces(), graces) << "the stream watched on was given a start's grace";
}

// The engine as the callback runs it: takes the first output's buffer and the block size, waits
// at the gate, then writes the whole block into that buffer. Notes whether the change the test
// makes meanwhile had returned when the call went on.
class GatedBufferWriter final : public IVelkorProcessor
{
public:
    explicit GatedBufferWriter(velkormodule::Device& device) : device_(device) {}

    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t process(int64_t, int64_t) override
    {
        float* buffer = device_.getChannelAt(IVelkorDevice::kOutputs, 0)->getBuffer();
        const int32_t frames = device_.getBlockSize();
        gate.pass(std::chrono::seconds(10));
        changeHadReturned = changeReturned.load();
        std::fill(buffer, buffer + frames, 0.5f);
        ++calls;
        return 0;
    }

    testing::TestGate gate;
    std::atomic<bool> changeReturned{false};
    std::atomic<bool> changeHadReturned{false};
    std::atomic<int32_t> calls{0};

private:
    velkormodule::Device& device_;
};

// Streams through the processor and makes one callback on the hardware's thread, which waits at
// the processor's gate; false when the stream did not start or the callback did not arrive.
bool startACallbackInside(ScriptedManager& setup, GatedBufferWriter& processor, testing::GatedThreads& hardware)
{
    setup.manager->setProcessor(&processor);
    if (setup.manager->start() != kResultOk)
        return false;
    hardware.start([&setup] { setup.api->callBack(); });
    return processor.gate.waitEntered();
}

// The back end's stop returns while its callback is still inside the engine: the change of the
// block size waits until the callback has returned before it replaces the buffers the engine
// writes, and the device then streams at the new size.
TEST(VelkorDeviceManager, ABlockSizeChangeWaitsForTheCallbackInsideTheEngine)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    GatedBufferWriter processor(*setup.device);
    setup.manager->setProcessor(&processor);
    ASSERT_EQ(setup.manager->start(), kResultOk);
    ASSERT_EQ(setup.device->getBlockSize(), 256);
    tresult answer = kResultFalse;
    testing::GatedThreads threads([&processor] { processor.gate.open(); });
    threads.start([&setup] { setup.api->callBack(); });
    ASSERT_TRUE(processor.gate.waitEntered());
    threads.start([&] {
        answer = setup.manager->setBlockSize(64);
        processor.changeReturned = true;
    });
    // Opened once the change returned, which it must not do while the callback is inside, or
    // after it waited for 200 ms.
    for (int i = 0; i < 100 && !processor.changeReturned.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    threads.openAndJoin();
    EXPECT_FALSE(processor.changeHadReturned.load()) << "the buffers were replaced under the callback";
    EXPECT_EQ(answer, kResultOk);
    EXPECT_EQ(setup.device->getBlockSize(), 64);
    ASSERT_EQ(setup.manager->start(), kResultOk);
    EXPECT_TRUE(setup.api->callBack());
    EXPECT_EQ(processor.calls.load(), 2);
    EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
}

// A device that goes away while it streams makes no more callbacks: the watchdog stops it and
// tells of the stop, and the restart then fails. When the back end no longer lists the device,
// or the input's own device, the restart reports it removed and closes its stream:
// "deviceWasRemoved" follows, the device leaves the open ones and never starts again. A restart
// that fails on a device still listed, or while the listing cannot tell (an entry the back end
// could not probe, an enumeration that only warned of its failure), removes nothing. An entry
// the back end could not probe beside the device when it opened (a device another sound server
// holds) is another device's: with no more such entries, the device gone is reported removed;
// when that other device came free, an entry it cannot probe may be the device busy.
TEST(VelkorDeviceManager, ARestartThatFindsTheDeviceGoneReportsItRemoved)
{
    using Listing = testing::ScriptedBackEnd::Listing;
    using First = testing::ScriptedBackEnd::First;
    const struct
    {
        const char* name;
        bool inputOfItsOwn;
        std::function<void(testing::ScriptedBackEnd&)> goAway;
        bool removed;
        bool streamOpen;
        First listedFirst = First::kNone;
    } cases[] = {{"unplugged", false, [](testing::ScriptedBackEnd& api) { api.present = false; }, true, false},
                 {"unplugged beside a busy device", false, [](testing::ScriptedBackEnd& api) { api.present = false; },
                  true, false, First::kBusy},
                 {"its input unplugged", true, [](testing::ScriptedBackEnd& api) { api.inputPresent = false; }, true,
                  false},
                 {"still there", false,
                  [](testing::ScriptedBackEnd& api) {
                      // The watchdog's stop closes the stream, which then fails to open again.
                      api.stopKind = Kind::kReportsError;
                      api.opensFail = true;
                  },
                  false, false},
                 {"listed busy", false,
                  [](testing::ScriptedBackEnd& api) {
                      api.present = false;
                      api.listing = Listing::kUnprobed;
                  },
                  false, true},
                 {"busy where the busy device beside it came free", false,
                  [](testing::ScriptedBackEnd& api) {
                      // Another sound server let go of the device beside it and took this one.
                      api.listedFirst = First::kMicrophone;
                      api.busy = true;
                      api.stopKind = Kind::kReportsError;
                      api.opensFail = true;
                  },
                  false, false, First::kBusy},
                 {"listing fails", false,
                  [](testing::ScriptedBackEnd& api) {
                      api.present = false;
                      api.listing = Listing::kFailing;
                  },
                  false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* backEnd = new testing::ScriptedBackEnd(false, c.inputOfItsOwn);
        backEnd->inputOfItsOwn = c.inputOfItsOwn;
        backEnd->listedFirst = c.listedFirst;
        ScriptedManager setup(backEnd);
        ASSERT_NE(setup.device, nullptr);
        ASSERT_EQ(setup.device->getChannelCount(IVelkorDevice::kInputs), c.inputOfItsOwn ? 2 : 0);
        ASSERT_EQ(setup.manager->start(), kResultOk);
        for (int i = 0; i < 4; ++i)
            setup.api->callBack();
        c.goAway(*setup.api);
        ASSERT_TRUE(waitFor([&] { return setup.log.count("velkorStopped") == 1; }));
        EXPECT_EQ(setup.manager->start(), kResultFalse);
        EXPECT_EQ(setup.log.count("deviceWasRemoved"), c.removed ? 1 : 0);
        EXPECT_EQ(setup.manager->getOpenDevice(0), c.removed ? nullptr : setup.device);
        EXPECT_EQ(setup.device->isRemoved(), c.removed);
        EXPECT_EQ(setup.api->isStreamOpen(), c.streamOpen);
        setup.api->present = true;
        setup.api->inputPresent = true;
        setup.api->busy = false;
        setup.api->listedFirst = c.listedFirst;
        setup.api->listing = Listing::kAsTheyAre;
        setup.api->opensFail = false;
        setup.api->stopKind = Kind::kStops;
        EXPECT_EQ(setup.device->start(), !c.removed) << "plugged in again";
        setup.device->stop();
    }
}

// A device reported removed is plugged in again: once the back end lists it, and its input's own
// device when it has one, "registeredDeviceArrived" tells the front end, which opens the driver
// anew. Nothing is told while the listing cannot tell or lists only one of them, and a return
// is told once.
TEST(VelkorDeviceManager, ADeviceReportedRemovedIsToldOfAsItComesBack)
{
    using Listing = testing::ScriptedBackEnd::Listing;
    const struct
    {
        const char* name;
        bool inputOfItsOwn;
        std::function<void(testing::ScriptedBackEnd&)> goAway;
        std::function<void(testing::ScriptedBackEnd&)> halfBack;
    } cases[] = {{"unplugged", false, [](testing::ScriptedBackEnd& api) { api.present = false; },
                  [](testing::ScriptedBackEnd& api) { api.listing = Listing::kUnprobed; }},
                 {"its input unplugged too", true,
                  [](testing::ScriptedBackEnd& api) {
                      api.present = false;
                      api.inputPresent = false;
                  },
                  [](testing::ScriptedBackEnd& api) { api.present = true; }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* backEnd = new testing::ScriptedBackEnd(false, c.inputOfItsOwn);
        backEnd->inputOfItsOwn = c.inputOfItsOwn;
        ScriptedManager setup(backEnd);
        ASSERT_NE(setup.device, nullptr);
        ASSERT_EQ(setup.manager->start(), kResultOk);
        for (int i = 0; i < 4; ++i)
            setup.api->callBack();
        c.goAway(*setup.api);
        ASSERT_TRUE(waitFor([&] { return setup.log.count("velkorStopped") == 1; }));
        EXPECT_EQ(setup.manager->start(), kResultFalse);
        ASSERT_EQ(setup.log.count("deviceWasRemoved"), 1);
        c.halfBack(*setup.api);
        // Two looks of the watch go by: the device is not back yet.
        const int before = setup.api->listings;
        ASSERT_TRUE(waitFor([&] { return setup.api->listings >= before + 2; }));
        EXPECT_EQ(setup.log.count("registeredDeviceArrived"), 0);
        setup.api->present = true;
        setup.api->inputPresent = true;
        setup.api->listing = Listing::kAsTheyAre;
        EXPECT_TRUE(waitFor([&] { return setup.log.count("registeredDeviceArrived") == 1; }));
        // The end frees the device and its back end.
        setup.manager->terminate();
        setup.api = nullptr;
        EXPECT_EQ(setup.log.count("registeredDeviceArrived"), 1) << "told once";
    }
}

// A back end the driver list is asked for as it answers: whether ALSA has a device, and how
// often it was asked; the others have none.
struct ScriptedProbe
{
    velkormodule::DeviceManager::BackEndProbe probe() const
    {
        return [state = state](int api) {
            if (api != RtAudio::LINUX_ALSA)
                return false;
            ++state->asked;
            return state->present.load();
        };
    }
    struct State
    {
        std::atomic<bool> present{false};
        std::atomic<int> asked{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// An interface plugged in after the start on a back end that listed none appears in the driver
// list once the list is asked for, after the drivers there were, which keep their places.
TEST(VelkorDeviceManager, ABackEndWithoutADeviceAtTheStartIsListedOnceItHasOne)
{
    ScriptedProbe alsa;
    auto* manager = new velkormodule::DeviceManager(alsa.probe());
    ASSERT_EQ(manager->initialize(nullptr), kResultOk);
    ASSERT_EQ(manager->countDrivers(), 1);
    EXPECT_STREQ(manager->getDriverName(0), kVelkorNullDriverName);
    EXPECT_EQ(manager->getDriverName(1), nullptr);
    const char* null = manager->getDriverName(0);
    alsa.state->present = true;
    EXPECT_EQ(manager->countDrivers(), 2);
    EXPECT_EQ(manager->getDriverName(0), null);
    ASSERT_STREQ(manager->getDriverName(1), "ALSA");
    ASSERT_NE(manager->getDriverTitle(1), nullptr);
    EXPECT_EQ(std::u16string(manager->getDriverTitle(1)), u"ALSA");
    const int asked = alsa.state->asked;
    EXPECT_EQ(manager->countDrivers(), 2) << "listed once";
    EXPECT_EQ(alsa.state->asked, asked) << "a listed back end is not asked again";
    manager->terminate();
    manager->release();
}

// While a removed device waits, the watch for its return asks the back ends that had no device
// as well: an interface plugged in there is listed with no ask of the driver list.
TEST(VelkorDeviceManager, TheWatchForARemovedDeviceListsABackEndThatHasADeviceNow)
{
    ScriptedProbe alsa;
    ScriptedManager setup(new testing::ScriptedBackEnd(false), alsa.probe());
    ASSERT_NE(setup.device, nullptr);
    ASSERT_EQ(setup.manager->initialize(nullptr), kResultOk);
    ASSERT_EQ(setup.manager->getDriverName(1), nullptr);
    ASSERT_EQ(setup.manager->start(), kResultOk);
    for (int i = 0; i < 4; ++i)
        setup.api->callBack();
    setup.api->present = false;
    ASSERT_TRUE(waitFor([&] { return setup.log.count("velkorStopped") == 1; }));
    EXPECT_EQ(setup.manager->start(), kResultFalse);
    ASSERT_EQ(setup.log.count("deviceWasRemoved"), 1);
    alsa.state->present = true;
    ASSERT_TRUE(waitFor([&] { return setup.manager->getDriverName(1) != nullptr; }));
    EXPECT_STREQ(setup.manager->getDriverName(1), "ALSA");
}

// The stream's transfers fail while the back end goes on calling back at once, as RtAudio's ALSA
// back end does: the watchdog stops the stream, though its callbacks never stall, and tells of
// the stop. The front end's restart then finds an unplugged device gone and reports it removed,
// and nothing tries again; a suspended device, still there, streams again.
TEST(VelkorDeviceManager, AStreamWhoseTransfersFailIsStoppedThoughItCallsBackOn)
{
    const struct
    {
        const char* name;
        const char* warning;
        bool unplugged;
    } cases[] = {{"unplugged", "RtApiAlsa::callbackEvent: audio write error, No such device.", true},
                 {"suspended", "RtApiAlsa::callbackEvent: audio read error, Streams pipe error.", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup(new testing::ScriptedBackEnd(false, true));
        ASSERT_NE(setup.device, nullptr);
        ASSERT_EQ(setup.manager->start(), kResultOk);
        for (int i = 0; i < 4; ++i)
            setup.api->callBack();
        setup.api->present = !c.unplugged;
        setup.api->transferWarning = c.warning;
        ASSERT_TRUE(waitFor([&] {
            setup.api->callBack();
            return setup.log.count("velkorStopped") == 1;
        }));
        EXPECT_FALSE(setup.manager->isRunning());
        EXPECT_FALSE(setup.api->playing.load());

        setup.api->transferWarning.clear();
        EXPECT_EQ(setup.manager->start(), c.unplugged ? kResultFalse : kResultOk) << "the front end's restart";
        EXPECT_EQ(setup.log.count("deviceWasRemoved"), c.unplugged ? 1 : 0);
        EXPECT_EQ(setup.device->isRemoved(), c.unplugged);
        const int64_t callbacks = setup.device->countCallbacks();
        EXPECT_EQ(setup.api->callBack(), !c.unplugged);
        EXPECT_EQ(setup.device->countCallbacks(), callbacks + (c.unplugged ? 0 : 1)) << "streams again";
        EXPECT_EQ(setup.log.count("velkorStopped"), 1) << "no stop, nor a restart, follows";
    }
}

// A stream whose transfers fail within its first buffers at every start, its device still
// listed (a lasting I/O error), would be stopped and restarted by the front end for ever. The
// second such stop in a row reports the device removed instead of stopped: it leaves the open
// ones, its stream is closed, letting the hardware go, and it never starts again. A start whose
// buffers run on between two such stops, up to a failure or a stop of the front end's, breaks
// the row, and so does a new sample rate or block size, for which the stream is set up anew; a
// device that recovers streams on.
TEST(VelkorDeviceManager, AStreamWhoseTransfersFailAtEveryStartIsReportedRemoved)
{
    // One start, after a change of the front end's when one is given: the buffers that reach
    // the engine, then the failing transfers until the watchdog's stop, or the front end's stop
    // when none fail.
    struct Run
    {
        int goodBuffers;
        bool fails;
        tresult (*changeBefore)(velkormodule::DeviceManager&) = nullptr;
    };
    const auto newRate = [](velkormodule::DeviceManager& m) { return m.setSampleRate(44100.0); };
    const auto newSize = [](velkormodule::DeviceManager& m) { return m.setBlockSize(512); };
    const struct
    {
        const char* name;
        std::vector<Run> runs;
        int stopped;
        bool removed;
    } cases[] = {{"fails at every start", {{0, true}, {0, true}}, 1, true},
                 {"fails after a run, then at every start", {{16, true}, {0, true}, {0, true}}, 2, true},
                 {"fails at its start once, then runs", {{0, true}}, 1, false},
                 {"runs between failures at its start", {{0, true}, {16, true}, {0, true}, {16, true}}, 4, false},
                 {"stopped by the front end between failures at its start", {{0, true}, {16, false}, {0, true}}, 2,
                  false},
                 {"a new sample rate between failures at its start", {{0, true}, {0, true, newRate}}, 2, false},
                 {"a new block size between failures at its start", {{0, true}, {0, true, newSize}}, 2, false},
                 {"fails at every start after a new sample rate", {{0, true, newRate}, {0, true}}, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        const auto reports = [&setup] { return setup.log.count("velkorStopped") + setup.log.count("deviceWasRemoved"); };
        for (const Run& run : c.runs) {
            if (run.changeBefore) {
                ASSERT_EQ(run.changeBefore(*setup.manager), kResultOk) << "the front end's change";
            }
            ASSERT_EQ(setup.manager->start(), kResultOk) << "the front end's restart";
            for (int i = 0; i < run.goodBuffers; ++i)
                setup.api->callBack();
            if (!run.fails) {
                ASSERT_EQ(setup.manager->stop(true), kResultOk);
                continue;
            }
            const int before = reports();
            setup.api->transferWarning = "RtApiAlsa::callbackEvent: audio write error, Input/output error.";
            ASSERT_TRUE(waitFor([&] {
                setup.api->callBack();
                return reports() > before;
            }));
            setup.api->transferWarning.clear();
        }
        EXPECT_EQ(setup.log.count("velkorStopped"), c.stopped);
        EXPECT_EQ(setup.log.count("deviceWasRemoved"), c.removed ? 1 : 0);
        EXPECT_EQ(setup.device->isRemoved(), c.removed);
        EXPECT_EQ(setup.manager->getOpenDevice(0), c.removed ? nullptr : setup.device);
        EXPECT_EQ(setup.api->isStreamOpen(), !c.removed) << "the hardware is let go";

        EXPECT_EQ(setup.manager->start(), c.removed ? kResultFalse : kResultOk) << "the restart after the last stop";
        const int64_t callbacks = setup.device->countCallbacks();
        for (int i = 0; i < 16; ++i)
            setup.api->callBack();
        EXPECT_EQ(setup.device->countCallbacks(), callbacks + (c.removed ? 0 : 16)) << "streams on";
        EXPECT_EQ(setup.log.count("velkorStopped"), c.stopped) << "no stop follows";
    }
}

// An error RtAudio reports is the device's whose call to its back end, or whose stream's
// callback, reported it. Another device's failed stop, in another manager or an open device of
// this one that does not stream, stops no stream but its own: the watchdog looks on, and the
// stream that streams goes on.
TEST(VelkorDeviceManager, AnotherDevicesErrorsStopNoOtherStream)
{
    const struct
    {
        const char* name;
        bool sameManager;
    } cases[] = {{"a device of another manager", false}, {"an open device of the same manager", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ScriptedManager elsewhere;
        ASSERT_NE(setup.device, nullptr);
        ASSERT_NE(elsewhere.device, nullptr);
        testing::ScriptedBackEnd* otherApi = c.sameManager ? new testing::ScriptedBackEnd(false) : elsewhere.api;
        velkormodule::RtDevice* other = c.sameManager ? setup.openAnother(otherApi) : elsewhere.device;
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(setup.manager->start(), kResultOk);
        ASSERT_TRUE(other->start());
        otherApi->stopKind = Kind::kStuck;
        EXPECT_FALSE(other->stop()) << "the other device's stop fails, reporting errors";
        otherApi->stopKind = Kind::kStops;
        // A short buffer is late: every look of the watchdog's from now on tells of one.
        const int looks = setup.log.count("overloadDetected");
        ASSERT_TRUE(waitFor([&] {
            setup.api->callBack();
            setup.api->callBack(16);
            return setup.log.count("overloadDetected") >= looks + 2;
        })) << "the watchdog looks on";
        EXPECT_EQ(setup.log.count("velkorStopped"), 0);
        EXPECT_TRUE(setup.manager->isRunning());
        EXPECT_TRUE(setup.api->playing.load());
        EXPECT_TRUE(other->stop());
    }
}

// How a device leaves the manager: closed, or at the manager's end.
const struct
{
    const char* name;
    tresult (*end)(ScriptedManager&);
} kEnds[] = {{"closed", [](ScriptedManager& s) { return s.manager->closeDevice(s.device); }},
             {"the end", [](ScriptedManager& s) { return s.manager->terminate(); }}};

// A callback stays inside the engine past the stop's wait while the device is closed, or while
// the manager ends: the device leaves the open ones but is not freed under the callback (the
// sanitizers of the test build report the callback's writes into freed memory); once the
// callback has left, the end frees it, its channels with it. Neither asks anything of the back
// end while the callback is inside (its stop may wait for it), and the stream plays silence: a
// callback that begins meanwhile does not reach the engine.
TEST(VelkorDeviceManager, ADeviceACallbackStaysInsideIsFreedOnlyOnceItLeft)
{
    for (const auto& c : kEnds) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        IVelkorChannel* channel = keepFirstOutput(*setup.device);
        ASSERT_NE(channel, nullptr);
        GatedBufferWriter processor(*setup.device);
        testing::GatedThreads hardware([&processor] { processor.gate.open(); });
        ASSERT_TRUE(startACallbackInside(setup, processor, hardware));
        EXPECT_EQ(c.end(setup), kResultOk);
        EXPECT_EQ(setup.manager->getOpenDevice(0), nullptr);
        EXPECT_TRUE(setup.api->playing.load());
        EXPECT_TRUE(setup.api->callBack());
        const std::vector<float>& played = setup.api->played;
        EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](float f) { return f == 0.0f; }));
        hardware.openAndJoin();
        EXPECT_EQ(processor.calls.load(), 1);
        expectStillKept(channel, "kept by the device until the end");
        expectTheNextEndFrees(setup, {channel}, "the device was freed at the end");
    }
}

// A device closed while a callback stays inside the engine past the stop's wait is held; the
// manager ends right after, and the callback leaves within a second: the end's stop of the held
// device waits for it and frees the device. Were it only tried, the device would stay held, and
// at quit the module, unloaded once the end returned, would be gone under the callback.
TEST(VelkorDeviceManager, TheEndFreesAHeldDeviceWhoseCallbackLeavesSoon)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    // As a back end's close joins its callback thread: the hardware's thread ends its callback
    // before the device is freed.
    setup.api->closeJoinsCallbacks = true;
    IVelkorChannel* channel = keepFirstOutput(*setup.device);
    ASSERT_NE(channel, nullptr);
    GatedBufferWriter processor(*setup.device);
    testing::GatedThreads threads([&processor] { processor.gate.open(); });
    ASSERT_TRUE(startACallbackInside(setup, processor, threads));
    EXPECT_EQ(setup.manager->closeDevice(setup.device), kResultOk);
    ASSERT_EQ(processor.calls.load(), 0) << "the callback is inside";
    threads.start([&processor] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        processor.gate.open();
    });
    EXPECT_EQ(setup.manager->terminate(), kResultOk);
    setup.api = nullptr;
    threads.openAndJoin();
    EXPECT_EQ(processor.calls.load(), 1);
    EXPECT_EQ(channel->release(), 0u) << "the end freed the held device";
}

// The manager ends while a callback is inside the engine, over a back end whose stop waits for
// its callbacks to return (as one that joins its callback thread does): the end asks nothing of
// the back end while the callback is inside, and returns within its one stop's wait (5 s). A
// callback that leaves during that wait lets the end stop the stream and free the device. One
// that stays leaves the device held, its stream playing silence (a callback that begins
// meanwhile does not reach the engine); once it has left, the next end frees it.
TEST(VelkorDeviceManager, TheEndOverABackEndWhoseStopWaitsForTheCallbackIsBounded)
{
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "the callback leaves during the end" : "the callback stays");
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        setup.api->stopKind = Kind::kAfterCallbacks;
        IVelkorChannel* channel = keepFirstOutput(*setup.device);
        ASSERT_NE(channel, nullptr);
        GatedBufferWriter processor(*setup.device);
        testing::GatedThreads hardware([&processor] { processor.gate.open(); });
        ASSERT_TRUE(startACallbackInside(setup, processor, hardware));
        if (leaves)
            hardware.start([&processor] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                processor.gate.open();
            });
        const bool ended =
            hardware.returnsWithin([&setup] { setup.manager->terminate(); }, std::chrono::milliseconds(7500));
        bool silent = true;
        if (!leaves) {
            EXPECT_TRUE(setup.api->callBack()) << "the stream runs on while the callback is inside";
            silent = std::all_of(setup.api->played.begin(), setup.api->played.end(), [](float f) { return f == 0.0f; });
        }
        hardware.openAndJoin();
        EXPECT_TRUE(ended) << "the end waited for the callback inside";
        EXPECT_TRUE(silent);
        EXPECT_EQ(processor.calls.load(), 1);
        if (leaves) {
            // Freed by the end that waited: no second end may free it instead.
            EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
            setup.api = nullptr;
            EXPECT_EQ(channel->release(), 0u) << "the device was freed once the callback had left";
        } else {
            expectStillKept(channel, "kept by the held device");
            expectTheNextEndFrees(setup, {channel}, "the device was freed once the callback had left");
        }
    }
}

// A callback stays inside the engine, over a back end whose stop waits for its callbacks to
// return, while the device is closed, or while the watchdog's stop of it (past the first
// callback's grace) waits for the callback and the device is closed or the manager ends: no stop
// asks the back end anything while the callback is inside, and the close or the end returns
// within one stop's wait (5 s) in all, the watchdog's counted in it. The device is held, its
// stream playing silence; once the callback has left, the next end frees it.
TEST(VelkorDeviceManager, ACloseOrTheEndOverABackEndWhoseStopWaitsForTheCallbackIsBounded)
{
    const struct
    {
        const char* name;
        bool duringTheWatchdogsStop;
        tresult (*end)(ScriptedManager&);
    } cases[] = {{"closed", false, kEnds[0].end},
                 {"closed during the watchdog's stop", true, kEnds[0].end},
                 {"the end during the watchdog's stop", true, kEnds[1].end}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        setup.api->stopKind = Kind::kAfterCallbacks;
        IVelkorChannel* channel = keepFirstOutput(*setup.device);
        ASSERT_NE(channel, nullptr);
        GatedBufferWriter processor(*setup.device);
        testing::GatedThreads hardware([&processor] { processor.gate.open(); });
        ASSERT_TRUE(startACallbackInside(setup, processor, hardware));
        if (c.duringTheWatchdogsStop) {
            ASSERT_TRUE(waitFor([&setup] { return callbacksShutOut(setup); })) << "the watchdog's stop began";
        }
        const bool returned = hardware.returnsWithin([&] { c.end(setup); }, std::chrono::milliseconds(7500));
        const int stops = setup.api->stops.load();
        const bool silent = callbacksShutOut(setup);
        hardware.openAndJoin();
        EXPECT_TRUE(returned) << "the stop waited for the callback inside";
        EXPECT_EQ(stops, 0) << "the back end was asked to stop under the callback";
        EXPECT_TRUE(silent) << "the held device's stream runs on, its callbacks shut out";
        EXPECT_EQ(setup.manager->getOpenDevice(0), nullptr);
        EXPECT_EQ(processor.calls.load(), 1);
        expectStillKept(channel, "kept by the held device");
        expectTheNextEndFrees(setup, {channel}, "the device was freed once the callback had left");
    }
}

// A closed device whose stream did not stop is held; at the end the back end stops its stream
// while a callback enters, shut out, and is still inside after the stop (its write to the
// hardware's buffer waits): the end tries the device again until the callback has left, instead
// of keeping it, its close owed, for good, and then frees it.
TEST(VelkorDeviceManager, TheEndTriesAgainADeviceACallbackEnteredDuringItsStop)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    IVelkorChannel* channel = keepFirstOutput(*setup.device);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(setup.device->start());
    testing::ScriptedBackEnd* api = setup.api;
    api->stopKind = Kind::kStuck;
    EXPECT_EQ(setup.manager->closeDevice(setup.device), kResultOk);
    EXPECT_TRUE(api->playing.load()) << "held, its stream running";
    api->stopKind = Kind::kStops;
    testing::CallbackDuringStop callback(*api, static_cast<unsigned int>(setup.device->getBlockSize()));
    ASSERT_TRUE(callback.ok());
    testing::GatedThreads threads([&callback] { callback.release(); });
    const bool ended = threads.returnsWithin([&setup] { setup.manager->terminate(); }, std::chrono::milliseconds(300));
    threads.openAndJoin();
    EXPECT_TRUE(callback.leave()) << "the callback entered during the stop";
    EXPECT_FALSE(ended) << "the end gave the device up with the callback inside";
    EXPECT_EQ(setup.manager->getOpenDevice(0), nullptr);
    setup.api = nullptr;
    EXPECT_EQ(channel->release(), 0u) << "the end freed the device once the callback had left";
}

// Streams the device itself through the processor, makes one callback on a thread of the threads
// given, which waits at the processor's gate, and stops the device on another: true once that
// stop, which waits for the callback, has shut the callbacks out.
bool stopElsewhereWithACallbackInside(ScriptedManager& setup, testing::GatedProcessor& processor,
                                      testing::GatedThreads& threads)
{
    setup.manager->setProcessor(&processor);
    if (!setup.device->start())
        return false;
    threads.start([&setup] { setup.api->callBack(); });
    if (!processor.waitEntered())
        return false;
    velkormodule::RtDevice* device = setup.device;
    threads.start([device] { device->stop(); });
    return waitFor([&setup] { return callbacksShutOut(setup); });
}

// A device over a back end is stopped on another thread while its callback stays inside the
// engine, and that stop waits its limit (5 s) for it: a close meanwhile counts that wait in its
// own one limit, where a stop of its own after it would wait a second one. The device is held,
// its stream playing silence; once the callback has left, the end frees it.
TEST(VelkorDeviceManager, ACloseDuringAnotherThreadsStopOfTheDeviceWaitsOneLimitInAll)
{
    testing::GatedProcessor processor;
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    IVelkorChannel* channel = keepFirstOutput(*setup.device);
    ASSERT_NE(channel, nullptr);
    testing::GatedThreads threads([&processor] { processor.open(); });
    ASSERT_TRUE(stopElsewhereWithACallbackInside(setup, processor, threads)) << "the other stop began";
    const bool closed = threads.returnsWithin([&setup] { setup.manager->closeDevice(setup.device); },
                                              std::chrono::milliseconds(7500));
    const bool silent = callbacksShutOut(setup);
    threads.openAndJoin();
    EXPECT_TRUE(closed) << "the close waited for the other stop before its own";
    EXPECT_TRUE(silent) << "the held device's stream runs on, its callbacks shut out";
    EXPECT_EQ(setup.manager->getOpenDevice(0), nullptr);
    EXPECT_EQ(processor.countEntered(), 1);
    expectTheNextEndFrees(setup, {channel}, "the end freed the device once the callback had left");
}

// The first callback stays inside the engine, and the watchdog's stop of the stream waits its
// limit (5 s) for it, when a change that needs the device stopped, or a stop, comes: it waits for
// the watchdog and then stops the device itself within one limit in all, where a stop of its own
// after the watchdog's would wait a second one. It answers kResultFalse and changes nothing; the
// stream is watched on, and once the callback has left, the watchdog's next stop ends it.
TEST(VelkorDeviceManager, AChangeDuringTheWatchdogsStopWaitsOneLimitInAll)
{
    const struct
    {
        const char* name;
        tresult (*change)(velkormodule::DeviceManager&);
    } cases[] = {{"sample rate", [](velkormodule::DeviceManager& m) { return m.setSampleRate(44100.0); }},
                 {"block size", [](velkormodule::DeviceManager& m) { return m.setBlockSize(512); }},
                 {"stop", [](velkormodule::DeviceManager& m) { return m.stop(true); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        GatedBufferWriter processor(*setup.device);
        testing::GatedThreads hardware([&processor] { processor.gate.open(); });
        ASSERT_TRUE(startACallbackInside(setup, processor, hardware));
        ASSERT_TRUE(waitFor([&setup] { return callbacksShutOut(setup); })) << "the watchdog's stop began";
        std::atomic<tresult> answer{kResultOk};
        const bool returned = hardware.returnsWithin([&] { answer = c.change(*setup.manager); },
                                                     std::chrono::milliseconds(7500));
        const bool insideThen = setup.api->inCallback.load() == 1;
        hardware.openAndJoin();
        EXPECT_TRUE(returned) << "the change waited for the watchdog's stop before its own";
        EXPECT_TRUE(insideThen);
        EXPECT_EQ(answer.load(), kResultFalse);
        EXPECT_EQ(setup.device->getSampleRate(), 48000.0) << "nothing changed";
        EXPECT_EQ(setup.device->getBlockSize(), 256) << "nothing changed";
        EXPECT_TRUE(waitFor([&setup] { return setup.log.count("velkorStopped") == 1; })) << "watched on";
        EXPECT_FALSE(setup.manager->isRunning());
        EXPECT_EQ(processor.calls.load(), 1);
        EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
    }
}

// Keeps the thread that tells of the message named at its gate, at most 10 s.
class MessageGate final : public IVelkorMessageReceiver
{
public:
    explicit MessageGate(std::string id) : id_(std::move(id)) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void receiveVelkorMessage(const char* id, int64_t, IVelkorDevice*) override
    {
        if (id_ == id)
            gate.pass(std::chrono::seconds(10));
    }

    testing::TestGate gate;

private:
    const std::string id_;
};

// The watchdog stops a stream that stalled and tells of the stop. The thread that tells is held
// at the gate: a listener told, which restarts a driver it finds stopped, finds the manager
// stopped already, and the stream too.
TEST(VelkorDeviceManager, TheWatchdogsStopIsSettledBeforeItIsTold)
{
    MessageGate told("velkorStopped");
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    // Opened on any way out, before the manager's end joins the watchdog.
    testing::GatedThreads watchdog([&told] { told.gate.open(); });
    setup.manager->setMessageReceiver(&told);
    ASSERT_EQ(setup.manager->start(), kResultOk);
    for (int i = 0; i < 4; ++i)
        setup.api->callBack();
    ASSERT_TRUE(told.gate.waitEntered(std::chrono::seconds(10))) << "the watchdog told of its stop";
    const bool runningWhenTold = setup.manager->isRunning();
    const bool playingWhenTold = setup.api->playing.load();
    told.gate.open();
    EXPECT_FALSE(runningWhenTold);
    EXPECT_FALSE(playingWhenTold);
    setup.manager->setMessageReceiver(&setup.log);
    EXPECT_EQ(setup.manager->start(), kResultOk) << "the restart the listener makes";
    EXPECT_TRUE(setup.manager->isRunning());
}

// Counts the messages it is told and, told the one named, calls back into the manager once, on
// the thread that tells; keeps what the call answered.
class CallingBack final : public IVelkorMessageReceiver
{
public:
    CallingBack(std::string id, std::function<tresult()> call) : id_(std::move(id)), call_(std::move(call)) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void receiveVelkorMessage(const char* id, int64_t index, IVelkorDevice* device) override
    {
        log.receiveVelkorMessage(id, index, device);
        if (id_ != id || called_.exchange(true))
            return;
        const tresult answer = call_();
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = answer;
        returned_ = true;
        changed_.notify_all();
    }
    bool called() const { return called_.load(); }
    // Whether the call returned within 10 s.
    bool waitReturned()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return returned_; });
    }
    tresult answer()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return answer_;
    }

    testing::MessageCounter log;

private:
    const std::string id_;
    const std::function<tresult()> call_;
    std::atomic<bool> called_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool returned_ = false;
    tresult answer_ = kResultFalse;
};

// A listener told of the watchdog's stop restarts the driver, or stops it, and one told of late
// buffers stops it, each calling back into the manager on the thread that tells: the call is
// answered, from the state the watchdog settled, and a restart made there is watched as any
// other (its stall is stopped and told of). A stop made there ends the watching: the watchdog
// neither stops the stream again nor tells of a stop. Whether the driver runs after the call is
// read on the thread that tells, before it watches again: the restarted stream, which no buffer
// calls back, is stopped once the first-callback limit has passed.
TEST(VelkorDeviceManager, AListenerCallsBackIntoTheManagerOnTheWatchdogsMessage)
{
    const struct
    {
        const char* name;
        const char* message;
        tresult (*call)(IVelkorDeviceManager&);
        bool runsAfter;
    } cases[] = {
        {"restarted when stopped", "velkorStopped", [](IVelkorDeviceManager& m) { return m.start(); }, true},
        {"stopped when stopped", "velkorStopped", [](IVelkorDeviceManager& m) { return m.stop(true); }, false},
        {"stopped on late buffers", "overloadDetected", [](IVelkorDeviceManager& m) { return m.stop(true); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are kept, not freed, when the call does not return: the thread that tells stays
        // inside them for good.
        auto* setup = new ScriptedManager;
        ASSERT_NE(setup->device, nullptr);
        struct After
        {
            std::atomic<bool> running{false};
            std::atomic<bool> playing{false};
        };
        const auto after = std::make_shared<After>();
        auto* listener = new CallingBack(c.message, [setup, call = c.call, after] {
            const tresult answer = call(*setup->manager);
            after->running = setup->manager->isRunning();
            after->playing = setup->api->playing.load();
            return answer;
        });
        setup->manager->setMessageReceiver(listener);
        ASSERT_EQ(setup->manager->start(), kResultOk);
        const bool late = std::string(c.message) == "overloadDetected";
        if (late)
            // Short buffers, each counted late, until the watchdog has told of them.
            ASSERT_TRUE(waitFor([&] {
                setup->api->callBack(16);
                return listener->called();
            }));
        else
            for (int i = 0; i < 4; ++i)
                setup->api->callBack();
        if (!listener->waitReturned()) {
            ADD_FAILURE() << "the call back into the manager does not return";
            continue;
        }
        EXPECT_EQ(listener->answer(), kResultOk);
        EXPECT_EQ(after->running.load(), c.runsAfter);
        EXPECT_EQ(after->playing.load(), c.runsAfter);
        if (c.runsAfter) {
            for (int i = 0; i < 4; ++i)
                setup->api->callBack();
            EXPECT_TRUE(waitFor([&] { return listener->log.count("velkorStopped") == 2; }))
                << "the restarted stream is watched";
            EXPECT_FALSE(setup->manager->isRunning());
        }
        // The stop joins the watchdog: what it would still tell is told by now.
        EXPECT_EQ(setup->manager->stop(true), kResultOk);
        EXPECT_EQ(listener->log.count("velkorStopped"), c.runsAfter ? 2 : (late ? 0 : 1));
        delete setup;
        delete listener;
    }
}

// A listener told that a removed device is back ends the manager on the thread that tells, and
// may then stream another device, which a start finds gone: the end returns, and the thread
// ends once the listener has, or watches for the other device's return; a later end joins it.
TEST(VelkorDeviceManager, AListenerEndsTheManagerOnTheThreadThatTellsOfAReturn)
{
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another device found gone" : "ended");
        // Both are kept, not freed, when the call does not return: the thread that tells stays
        // inside them for good.
        auto* setup = new ScriptedManager;
        ASSERT_NE(setup->device, nullptr);
        ASSERT_TRUE(setup->unplugWhileStreaming());
        auto* otherApi = new testing::ScriptedBackEnd(false);
        auto* listener = new CallingBack("registeredDeviceArrived", [setup, another, otherApi] {
            const tresult ended = setup->manager->terminate();
            if (!another) {
                delete otherApi;
                return ended;
            }
            if (!setup->openAnother(otherApi))
                return kResultFalse;
            otherApi->present = false;
            return setup->manager->start() == kResultFalse ? ended : kResultFalse;
        });
        setup->manager->setMessageReceiver(listener);
        setup->api->present = true;
        if (!listener->waitReturned()) {
            ADD_FAILURE() << "the end on the thread that tells does not return";
            continue;
        }
        EXPECT_EQ(listener->answer(), kResultOk);
        EXPECT_EQ(setup->manager->getOpenDevice(0), nullptr);
        EXPECT_EQ(listener->log.count("deviceWasRemoved"), another ? 1 : 0);
        // The end freed the device and its back end.
        setup->api = nullptr;
        delete setup;
        delete listener;
    }
}

// As above, and the other device is found gone by a start on another thread, which the
// listener waits for: the start answers, without waiting for the thread that tells (still inside
// the listener), and that thread watches for the device's return once the listener has returned.
TEST(VelkorDeviceManager, AStartOnAnotherThreadAfterAListenerEndedTheManagerAnswers)
{
    // Both are kept, not freed, when a call does not return: the threads stay inside them.
    auto* setup = new ScriptedManager;
    ASSERT_NE(setup->device, nullptr);
    ASSERT_TRUE(setup->unplugWhileStreaming());
    auto* otherApi = new testing::ScriptedBackEnd(false);
    auto* otherAnswered = new std::atomic<bool>(false);
    auto* listener = new CallingBack("registeredDeviceArrived", [setup, otherApi, otherAnswered] {
        const tresult ended = setup->manager->terminate();
        if (!setup->openAnother(otherApi))
            return kResultFalse;
        otherApi->present = false;
        std::atomic<tresult> started{kResultOk};
        std::thread other([setup, otherAnswered, &started] {
            started = setup->manager->start();
            *otherAnswered = true;
        });
        if (!waitFor([otherAnswered] { return otherAnswered->load(); })) {
            other.detach();
            return kNotImplemented;
        }
        other.join();
        return started.load() == kResultFalse ? ended : kResultFalse;
    });
    setup->manager->setMessageReceiver(listener);
    setup->api->present = true;
    ASSERT_TRUE(waitFor([listener] { return listener->called(); }));
    ASSERT_TRUE(listener->waitReturned()) << "the listener waits for the start on another thread, which waits for it";
    if (listener->answer() == kNotImplemented) {
        ADD_FAILURE() << "the start on another thread waits for the thread inside the listener";
        return;
    }
    EXPECT_EQ(listener->answer(), kResultOk);
    EXPECT_EQ(listener->log.count("deviceWasRemoved"), 1);
    otherApi->present = true;
    EXPECT_TRUE(waitFor([listener] { return listener->log.count("registeredDeviceArrived") == 2; }))
        << "the return of the device found gone is not told";
    setup->api = nullptr;
    delete setup;
    delete listener;
    delete otherAnswered;
}

// A listener told of the watchdog's stop restarts the driver on the thread that tells, while
// another thread's start, which has started the stream, waits to replace the watchdog: both
// starts answer kResultOk and the stream runs on, watched by the watchdog of the other start (its
// stall is stopped and told of), not stopped for want of one.
TEST(VelkorDeviceManager, AListenersRestartBesideAnotherThreadsStartLeavesTheStreamRunning)
{
    // Both are kept, not freed, when the call does not return: the thread that tells stays
    // inside them for good.
    auto* setup = new ScriptedManager;
    ASSERT_NE(setup->device, nullptr);
    std::atomic<bool> otherStarted{false};
    std::atomic<tresult> otherAnswer{kResultFalse};
    std::thread other;
    auto* listener = new CallingBack("velkorStopped", [setup, &otherStarted, &otherAnswer, &other] {
        setup->api->onStarted = [&otherStarted] { otherStarted = true; };
        other = std::thread([setup, &otherAnswer] { otherAnswer = setup->manager->start(); });
        if (!waitFor([&otherStarted] { return otherStarted.load(); }))
            return kResultFalse;
        return setup->manager->start();
    });
    setup->manager->setMessageReceiver(listener);
    ASSERT_EQ(setup->manager->start(), kResultOk);
    for (int i = 0; i < 4; ++i)
        setup->api->callBack();
    if (!listener->waitReturned()) {
        ADD_FAILURE() << "the call back into the manager does not return";
        return;
    }
    other.join();
    EXPECT_EQ(listener->answer(), kResultOk);
    EXPECT_EQ(otherAnswer.load(), kResultOk);
    EXPECT_TRUE(setup->manager->isRunning());
    EXPECT_TRUE(setup->api->playing.load()) << "the restart stopped the stream the other start started";
    for (int i = 0; i < 4; ++i)
        setup->api->callBack();
    EXPECT_TRUE(waitFor([&] { return listener->log.count("velkorStopped") == 2; })) << "the stream is not watched";
    EXPECT_FALSE(setup->manager->isRunning());
    EXPECT_EQ(setup->manager->stop(true), kResultOk);
    delete setup;
    delete listener;
}

// The watchdog's stop of a stalled stream ends it (closing it, since the back end reported an
// error). Another thread's call then holds the device's lock: a start of the device's own, which
// reopens the closed stream at the size the back end chooses, tells of the change under that
// lock and stays there, holding a reference to the device for the call. A stop, giving the
// hardware up, or a close of the device answers kResultOk without asking the device again, where
// a stop of it would fail once that call outlasted what is left of its limit; the close frees
// the device once that call has left, instead of holding it until a later open, close or end.
TEST(VelkorDeviceManager, AStopAfterTheWatchdogsStopEndedTheStreamAsksTheDeviceNothing)
{
    const struct
    {
        const char* name;
        tresult (*stop)(ScriptedManager&);
        bool closes;
    } cases[] = {{"stop", [](ScriptedManager& s) { return s.manager->stop(true); }, false},
                 {"hardware given up", [](ScriptedManager& s) { return s.manager->releaseHardware(true); }, false},
                 {"closed", [](ScriptedManager& s) { return s.manager->closeDevice(s.device); }, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        IVelkorChannel* channel = keepFirstOutput(*setup.device);
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(setup.manager->start(), kResultOk);
        setup.api->stopKind = Kind::kReportsError;
        for (int i = 0; i < 4; ++i)
            setup.api->callBack();
        ASSERT_TRUE(waitFor([&setup] { return setup.log.count("velkorStopped") == 1; }));
        MessageGate changes("blockSizeChanged");
        setup.manager->setMessageReceiver(&changes);
        setup.api->chosenFrames = 512;
        testing::GatedThreads threads([&changes] { changes.gate.open(); });
        velkormodule::RtDevice* device = setup.device;
        device->addRef();
        threads.start([device] {
            device->start();
            device->release();
        });
        ASSERT_TRUE(changes.gate.waitEntered()) << "the other call holds the device's lock";
        std::atomic<tresult> answer{kResultFalse};
        const bool returned = threads.returnsWithin([&] { answer = c.stop(setup); }, std::chrono::milliseconds(7500));
        const bool playing = setup.api->playing.load();
        threads.openAndJoin();
        EXPECT_TRUE(returned);
        EXPECT_EQ(answer.load(), kResultOk);
        EXPECT_FALSE(setup.manager->isRunning());
        EXPECT_FALSE(playing);
        setup.manager->setMessageReceiver(&setup.log);
        if (c.closes) {
            EXPECT_EQ(setup.manager->getOpenDevice(0), nullptr);
            setup.api = nullptr;
            EXPECT_EQ(channel->release(), 0u) << "the close freed the device";
        } else {
            expectStillKept(channel, "kept by the open device");
            channel->release();
        }
    }
}

// The first callback stays inside the engine while the watchdog's stop waits for it, and the
// device is closed meanwhile; once the callback has left, that stop ends the stream (closing it,
// since the back end reported an error). Another thread's call waited for the device's lock
// meanwhile, holding a reference to the device: a start of the device's own, which reopens the
// closed stream at the size the back end chooses, tells of the change under that lock and stays
// there, while the close tries a held device again first. The close asks the device nothing
// more and frees it once that call has left, where a stop of it would fail once the call
// outlasted what is left of the close's limit, and the device would stay held.
TEST(VelkorDeviceManager, ACloseDuringTheWatchdogsStopThatEndsTheStreamAsksTheDeviceNothing)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    auto* heldApi = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* held = setup.openAnother(heldApi);
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->start());
    heldApi->stopKind = Kind::kStuck;
    ASSERT_EQ(setup.manager->closeDevice(held), kResultOk);
    ASSERT_TRUE(heldApi->playing.load()) << "held, its stream running";
    heldApi->stopKind = Kind::kStops;
    MessageGate changes("blockSizeChanged");
    // The close's try of the held device goes on once the other call is inside.
    heldApi->onStop = [&changes] { changes.gate.waitEntered(); };

    IVelkorChannel* channel = keepFirstOutput(*setup.device);
    ASSERT_NE(channel, nullptr);
    setup.api->stopKind = Kind::kReportsError;
    GatedBufferWriter processor(*setup.device);
    testing::GatedThreads threads([&] {
        processor.gate.open();
        changes.gate.open();
    });
    ASSERT_TRUE(startACallbackInside(setup, processor, threads));
    ASSERT_TRUE(waitFor([&setup] { return callbacksShutOut(setup); })) << "the watchdog's stop began";
    setup.manager->setMessageReceiver(&changes);
    setup.api->chosenFrames = 512;
    velkormodule::RtDevice* device = setup.device;
    device->addRef();
    threads.start([device] {
        device->start();
        device->release();
    });
    std::atomic<bool> closed{false};
    threads.start([&] {
        setup.manager->closeDevice(device);
        closed = true;
    });
    ASSERT_TRUE(waitFor([&setup] { return setup.manager->getOpenDevice(0) == nullptr; })) << "the close began";
    processor.gate.open();
    const bool returned = waitFor([&closed] { return closed.load(); });
    const bool entered = changes.gate.waitEntered(std::chrono::seconds(0));
    threads.openAndJoin();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(entered) << "the other call held the device's lock";
    EXPECT_EQ(processor.calls.load(), 1);
    setup.manager->setMessageReceiver(&setup.log);
    setup.api = nullptr;
    EXPECT_EQ(channel->release(), 0u) << "the close freed the device";
}

// Two control threads stop the manager at once while the watchdog's stop waits its limit (5 s)
// for the first callback, which stays inside the engine: both are let go together once they are
// ready, so that both ask the end of the watchdog while its stop is under way. One joins the
// watchdog's thread and the other waits for that join, and both return: their own stops fail, the
// callback still inside, and one watchdog watches the stream on. Once the callback has left, its
// stop ends the stream and it tells of that once. A stop that stays stuck (in a join of its own)
// fails the test and ends the run, which cannot go on past it.
TEST(VelkorDeviceManager, TwoStopsAtOnceJoinTheWatchdogOnce)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    GatedBufferWriter processor(*setup.device);
    testing::GatedThreads hardware([&processor] { processor.gate.open(); });
    ASSERT_TRUE(startACallbackInside(setup, processor, hardware));
    ASSERT_TRUE(waitFor([&setup] { return callbacksShutOut(setup); })) << "the watchdog's stop began";

    testing::TestGate go;
    std::atomic<int> ready{0};
    std::atomic<int> returned{0};
    std::atomic<tresult> answers[2] = {kInvalidArgument, kInvalidArgument};
    std::vector<std::thread> stops;
    for (auto& answer : answers)
        stops.emplace_back([&setup, &go, &ready, &returned, &answer] {
            ++ready;
            go.pass(std::chrono::seconds(10));
            answer = setup.manager->stop(true);
            ++returned;
        });
    const bool bothReady = waitFor([&ready] { return ready.load() == 2; });
    const bool underWay = callbacksShutOut(setup);
    go.open();
    const bool bothReturned = waitFor([&returned] { return returned.load() == 2; });
    if (!bothReturned) {
        ADD_FAILURE() << "a stop did not return: it stays stuck in the manager";
        std::fflush(stdout);
        std::abort();
    }
    for (std::thread& stop : stops)
        stop.join();
    EXPECT_TRUE(bothReady);
    EXPECT_TRUE(underWay) << "let go while the watchdog's stop was under way";
    for (const auto& answer : answers)
        EXPECT_EQ(answer.load(), kResultFalse);
    hardware.openAndJoin();
    EXPECT_TRUE(waitFor([&setup] { return !setup.manager->isRunning(); }));
    EXPECT_EQ(setup.log.count("velkorStopped"), 1);
    EXPECT_FALSE(setup.api->playing.load());
    EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
}

// Opens the null driver as the front end does, by its name, once the manager listed its drivers
// (initialize). The device opened, or null.
IVelkorDevice* openNullDriver(velkormodule::DeviceManager& manager)
{
    char error[256] = {};
    IVelkorDevice* opened = manager.openDevice(kVelkorNullDriverName, error, sizeof error);
    EXPECT_NE(opened, nullptr) << error;
    return opened;
}

// The hardware device that only one stream may hold, and that the holder says holds it, is
// free after the next open of a driver, or after the next close of another open device: none
// holds it, and a stream of it opens again.
void expectTheNextOpenOrCloseFreesTheDevice(ScriptedManager& setup, velkormodule::Device& other, bool open,
                                            const std::shared_ptr<std::atomic<testing::ScriptedBackEnd*>>& holder)
{
    IVelkorDevice* opened = nullptr;
    setup.manager->initialize(nullptr);
    if (open)
        opened = openNullDriver(*setup.manager);
    else
        EXPECT_EQ(setup.manager->closeDevice(&other), kResultOk);
    EXPECT_EQ(holder->load(), nullptr);
    auto* second = new testing::ScriptedBackEnd(false);
    second->holder = holder;
    std::string error;
    velkormodule::RtDevice* again =
        velkormodule::RtDevice::open(*setup.manager, "Scripted", testing::BackEndAccess::over(second), error);
    EXPECT_NE(again, nullptr) << error;
    EXPECT_EQ(holder->load(), second);
    if (again)
        again->release();
    if (opened) {
        EXPECT_EQ(setup.manager->closeDevice(opened), kResultOk);
    }
}

// A device closed while a callback stays inside the engine is held with its stream, which keeps
// a device only one stream may hold. Once the callback has left, the next open, or the next close
// of another device, stops it again and frees it: the same driver opens again.
TEST(VelkorDeviceManager, AHeldDeviceIsFreedByTheNextOpenOrClose)
{
    const struct
    {
        const char* name;
        bool open;
    } cases[] = {{"opened again", true}, {"another closed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_shared<std::atomic<testing::ScriptedBackEnd*>>(nullptr);
        auto* first = new testing::ScriptedBackEnd(false);
        first->holder = holder;
        ScriptedManager setup(first);
        ASSERT_NE(setup.device, nullptr);
        velkormodule::Device* other = new velkormodule::NullDevice(*setup.manager);
        setup.manager->addOpenDevice(other);
        IVelkorChannel* channel = keepFirstOutput(*setup.device);
        ASSERT_NE(channel, nullptr);
        GatedBufferWriter processor(*setup.device);
        testing::GatedThreads hardware([&processor] { processor.gate.open(); });
        ASSERT_TRUE(startACallbackInside(setup, processor, hardware));
        EXPECT_EQ(setup.manager->closeDevice(setup.device), kResultOk);
        EXPECT_EQ(holder->load(), first) << "held with its stream";
        hardware.openAndJoin();
        EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);

        expectTheNextOpenOrCloseFreesTheDevice(setup, *other, c.open, holder);
        setup.api = nullptr;
        EXPECT_EQ(channel->release(), 0u) << "the held device was freed";
    }
}

// The first callback stays inside the engine: past the start's grace the watchdog stops the
// stream, a stop that waits until the callback returns. Meanwhile the manager answers its
// queries, the stream counting as running; once the callback has returned the stop ends and is
// told.
TEST(VelkorDeviceManager, QueriesAnswerWhileTheWatchdogWaitsForAStuckCallback)
{
    testing::GatedProcessor processor;
    ScriptedManager setup;
    setup.manager->setProcessor(&processor);
    ASSERT_NE(setup.device, nullptr);
    ASSERT_EQ(setup.manager->start(), kResultOk);
    setup.api->stopKind = Kind::kAfterCallbacks;
    std::thread stuck([&] { setup.api->callBack(); });
    const bool stopping = processor.waitEntered() && waitFor([&] { return callbacksShutOut(setup); });
    EXPECT_TRUE(stopping) << "the watchdog stops the stream while the callback is inside";

    EXPECT_EQ(setup.manager->getBlockSize(), 256);
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
    EXPECT_TRUE(setup.manager->supportsSampleRate(44100.0));
    EXPECT_EQ(setup.manager->getOpenDevice(0), static_cast<IVelkorDevice*>(setup.device));
    EXPECT_TRUE(setup.manager->isRunning()) << "streaming until the stop has answered";
    EXPECT_EQ(setup.manager->start(), kResultFalse);
    const bool stillInside = setup.api->inCallback.load() == 1;
    EXPECT_EQ(setup.log.count("velkorStopped"), 0);

    processor.open();
    stuck.join();
    EXPECT_TRUE(stillInside) << "the queries waited for the callback to return";
    EXPECT_TRUE(waitFor([&] { return setup.log.count("velkorStopped") == 1; }));
    EXPECT_FALSE(setup.manager->isRunning());
    EXPECT_FALSE(setup.api->playing.load());
    EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
}

// A device whose stream neither stops nor closes is held when it is closed or the manager ends,
// and its hardware goes on calling back: those callbacks play silence and no longer run the
// engine. Once its stream can stop, the next try frees it.
TEST(VelkorDeviceManager, AHeldDeviceWhoseStreamRunsOnNoLongerRunsTheEngine)
{
    for (const auto& c : kEnds) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        IVelkorChannel* channel = keepFirstOutput(*setup.device);
        ASSERT_NE(channel, nullptr);
        channel->setActive(true);
        testing::SignalProcessor processor;
        processor.buffers[0] = channel->getBuffer();
        processor.frames = setup.device->getBlockSize();
        setup.manager->setProcessor(&processor);
        // Streamed by the device itself: no watchdog stops it meanwhile.
        ASSERT_TRUE(setup.device->start());
        ASSERT_TRUE(setup.api->callBack());
        ASSERT_EQ(processor.calls.load(), 1);
        ASSERT_TRUE(std::any_of(setup.api->played.begin(), setup.api->played.end(), [](float v) { return v != 0.0f; }));
        setup.api->stopKind = Kind::kStuck;
        EXPECT_EQ(c.end(setup), kResultOk);
        const int64_t callbacks = setup.device->countCallbacks();
        EXPECT_TRUE(setup.api->callBack()) << "the stream runs on";
        EXPECT_EQ(processor.calls.load(), 1) << "the engine ran through the held device";
        EXPECT_EQ(setup.device->countCallbacks(), callbacks);
        EXPECT_TRUE(std::all_of(setup.api->played.begin(), setup.api->played.end(), [](float v) { return v == 0.0f; }));
        setup.api->stopKind = Kind::kStops;
        expectTheNextEndFrees(setup, {channel}, "the held device was freed");
    }
}

// The streaming device's back end drops its stream and loses the device: the manager's restart
// finds it gone and removes it. False when it did not.
bool restartFindsItUnplugged(ScriptedManager& setup)
{
    setup.api->abortStream();
    setup.api->present = false;
    return setup.manager->start() == kResultFalse && setup.device->isRemoved();
}

// Closes the streaming device: whether the close answered kResultOk.
bool closeTheDevice(ScriptedManager& setup)
{
    return setup.manager->closeDevice(setup.device) == kResultOk;
}

// A driver switch while the streaming device's callback stays inside the engine: the device is
// closed (and held once the stop's wait ran out), or a restart finds it unplugged (removed with
// its stream's close owed). As soon as it left the open ones another device streams in its
// place, also while the close still waits for that callback: its buffers play silence, without
// reaching the engine, until that callback has left, so that the engine is never run by two
// callbacks at once. Then they reach it again.
TEST(VelkorDeviceManager, TheDeviceSwitchedToRunsNoBufferWhileTheLeftDevicesCallbackIsInside)
{
    const struct
    {
        const char* name;
        bool (*leave)(ScriptedManager&);
        // Whether the switch waits until the leave returned.
        bool afterLeave;
    } cases[] = {
        {"closed", closeTheDevice, true},
        {"switched during the close", closeTheDevice, false},
        {"found unplugged", restartFindsItUnplugged, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        testing::GatedProcessor processor;
        std::atomic<bool> switchedReturned{false};
        std::atomic<bool> left{false};
        testing::GatedThreads hardware([&processor] { processor.open(); });
        setup.manager->setProcessor(&processor);
        // Streamed by the devices themselves: no watchdog stops them meanwhile.
        ASSERT_TRUE(setup.device->start());
        hardware.start([&setup] { setup.api->callBack(); });
        ASSERT_TRUE(processor.waitEntered());
        std::jthread leaving([&] { left = c.leave(setup); });
        if (c.afterLeave)
            leaving.join();
        ASSERT_TRUE(waitFor([&] { return setup.manager->getOpenDevice(0) == nullptr; }));
        auto* backEnd = new testing::ScriptedBackEnd(false);
        velkormodule::RtDevice* switched = setup.openAnother(backEnd);
        ASSERT_NE(switched, nullptr);
        ASSERT_EQ(setup.manager->getOpenDevice(0), switched);
        ASSERT_TRUE(switched->start());
        hardware.start([backEnd, &switchedReturned] {
            backEnd->callBack();
            switchedReturned = true;
        });
        EXPECT_TRUE(waitFor([&] { return switchedReturned.load(); }))
            << "the new device's buffer waits inside the engine";
        EXPECT_EQ(processor.countEntered(), 1) << "two callbacks ran the engine at once";
        // The close ends while the callback is still inside: the device is held, not freed.
        if (leaving.joinable())
            leaving.join();
        EXPECT_TRUE(left.load()) << "the device did not leave";
        hardware.openAndJoin();
        EXPECT_TRUE(backEnd->callBack());
        EXPECT_EQ(processor.countEntered(), 2) << "the engine runs through the device switched to";
        EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
    }
}

// Streams the device itself through the processor, makes one callback on the hardware's thread,
// which waits at the processor's gate, and unplugs the device: the manager's restart finds it
// gone and removes it, the stream's close owed. False when a step did not go so.
bool removeWithACallbackInside(ScriptedManager& setup, GatedBufferWriter& processor, testing::GatedThreads& hardware)
{
    setup.manager->setProcessor(&processor);
    if (!setup.device->start())
        return false;
    hardware.start([&setup] { setup.api->callBack(); });
    return processor.gate.waitEntered() && restartFindsItUnplugged(setup);
}

// A restart finds the device unplugged while a callback is still inside the engine: the device
// is removed with its stream open, which keeps a device only one stream may hold. Once the
// callback has left, the next open, or the next close of another device, closes that stream:
// the same driver opens again.
TEST(VelkorDeviceManager, TheStreamARemovedDeviceOwesIsClosedByTheNextOpenOrClose)
{
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened again" : "another closed");
        auto holder = std::make_shared<std::atomic<testing::ScriptedBackEnd*>>(nullptr);
        auto* first = new testing::ScriptedBackEnd(false);
        first->holder = holder;
        ScriptedManager setup(first);
        ASSERT_NE(setup.device, nullptr);
        velkormodule::Device* other = new velkormodule::NullDevice(*setup.manager);
        setup.manager->addOpenDevice(other);
        GatedBufferWriter processor(*setup.device);
        testing::GatedThreads hardware([&processor] { processor.gate.open(); });
        ASSERT_TRUE(removeWithACallbackInside(setup, processor, hardware));
        EXPECT_EQ(setup.log.count("deviceWasRemoved"), 1);
        EXPECT_TRUE(setup.api->isStreamOpen()) << "closed under the callback";
        hardware.openAndJoin();
        EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);

        expectTheNextOpenOrCloseFreesTheDevice(setup, *other, open, holder);
        EXPECT_FALSE(setup.api->isStreamOpen());
        EXPECT_TRUE(setup.device->isRemoved());
    }
}

// The close a removed device owes is tried by the next open, and its back end does not answer
// it (a sound server that stopped answering): the open returns within the answer limit all the
// same.
TEST(VelkorDeviceManager, AnOpenWhoseCloseOfARemovedDevicesStreamIsNotAnsweredReturns)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    GatedBufferWriter processor(*setup.device);
    testing::GatedThreads hardware([&processor] { processor.gate.open(); });
    ASSERT_TRUE(removeWithACallbackInside(setup, processor, hardware));
    hardware.openAndJoin();
    EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
    auto gate = std::make_shared<testing::TestGate>();
    setup.api->onClose = [gate] { gate->pass(); };
    setup.manager->initialize(nullptr);
    std::atomic<bool> returned{false};
    IVelkorDevice* opened = nullptr;
    std::thread open([&] {
        opened = openNullDriver(*setup.manager);
        returned.store(true);
    });
    const bool tried = gate->waitEntered(std::chrono::seconds(10));
    const bool answered = waitFor([&returned] { return returned.load(); });
    gate->open();
    open.join();
    ASSERT_TRUE(tried) << "the open did not try the close the removed device owes";
    EXPECT_TRUE(answered) << "the open waited for the back end";
    EXPECT_NE(opened, nullptr);
}

// A device is removed while a callback stays inside the engine: an open of another device on
// another thread only tries the close the removed device owes, and returns while the callback is
// still inside, where a stop would wait for it for 5 s.
TEST(VelkorDeviceManager, AnOpenDoesNotWaitForTheCallbackInsideARemovedDevice)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    GatedBufferWriter processor(*setup.device);
    testing::GatedThreads threads([&processor] { processor.gate.open(); });
    ASSERT_TRUE(removeWithACallbackInside(setup, processor, threads));
    setup.manager->initialize(nullptr);
    IVelkorDevice* opened = nullptr;
    const bool returnedInside = threads.returnsWithin(
        [&] {
            opened = openNullDriver(*setup.manager);
        },
        std::chrono::milliseconds(3000));
    const bool stillInside = processor.calls.load() == 0;
    threads.openAndJoin();
    EXPECT_TRUE(returnedInside) << "the open waited for the removed device's callback";
    EXPECT_TRUE(stillInside);
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(setup.manager->getOpenDevice(0), opened);
    EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
}

// Two devices are held, a callback inside the engine in each: the next open, or close of
// another device, only tries them and returns while the callbacks are still inside, within one
// stop's wait (5 s), where waiting for each would take two. Once the callbacks have left, the
// end frees both.
TEST(VelkorDeviceManager, AnOpenOrCloseDoesNotWaitForTheHeldDevices)
{
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "close");
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        auto* secondApi = new testing::ScriptedBackEnd(false);
        velkormodule::RtDevice* second = setup.openAnother(secondApi);
        ASSERT_NE(second, nullptr);
        velkormodule::Device* other = new velkormodule::NullDevice(*setup.manager);
        setup.manager->addOpenDevice(other);
        IVelkorChannel* channels[] = {setup.device->getChannelAt(IVelkorDevice::kOutputs, 0),
                                      second->getChannelAt(IVelkorDevice::kOutputs, 0)};
        for (IVelkorChannel* channel : channels)
            channel->addRef();
        testing::GatedProcessor processor;
        setup.manager->setProcessor(&processor);
        ASSERT_TRUE(setup.device->start());
        ASSERT_TRUE(second->start());
        testing::GatedThreads threads([&processor] { processor.open(); });
        threads.start([&setup] { setup.api->callBack(); });
        threads.start([secondApi] { secondApi->callBack(); });
        ASSERT_TRUE(waitFor([&] { return processor.countEntered() == 2; }));
        // Closed at once, so that their stops' waits run out together.
        std::thread closes[] = {std::thread([&setup] { setup.manager->closeDevice(setup.device); }),
                                std::thread([&setup, second] { setup.manager->closeDevice(second); })};
        for (std::thread& close : closes)
            close.join();
        ASSERT_EQ(setup.manager->getOpenDevice(0), other);
        setup.manager->initialize(nullptr);

        const bool returnedInside = threads.returnsWithin(
            [&] {
                if (open) {
                    openNullDriver(*setup.manager);
                } else {
                    EXPECT_EQ(setup.manager->closeDevice(other), kResultOk);
                }
            },
            std::chrono::milliseconds(5000));
        threads.openAndJoin();
        EXPECT_TRUE(returnedInside) << "the call waited for the held devices";
        expectTheNextEndFrees(setup, {channels[0], channels[1]}, "the held device was freed");
    }
}

// The stream stops under a callback that stays inside the engine, as a back end's stop may
// return while its callback runs, and its next start fails with an error: the start's stop of
// what the back end may have started waits for the callback outside the control lock, so the
// manager answers meanwhile. Once the callback has left, the start has answered and the device
// streams at the next start.
TEST(VelkorDeviceManager, QueriesAnswerWhileAFailedStartsStopWaitsForAStuckCallback)
{
    testing::GatedProcessor processor;
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    setup.manager->setProcessor(&processor);
    ASSERT_TRUE(setup.device->start());
    testing::GatedThreads threads([&processor] { processor.open(); });
    threads.start([&setup] { setup.api->callBack(); });
    ASSERT_TRUE(processor.waitEntered());
    setup.api->stopStream();
    setup.api->inputPresent = false;
    const int64_t errors = setup.device->countStreamErrors();
    std::atomic<tresult> started{kResultOk};
    threads.start([&] { started = setup.manager->start(); });
    ASSERT_TRUE(waitFor([&] { return setup.device->countStreamErrors() > errors; }));

    int32_t frames = 0;
    const bool answered = threads.returnsWithin([&] { frames = setup.manager->getBlockSize(); }, std::chrono::seconds(2));
    const bool insideThen = setup.api->inCallback.load() == 1;
    threads.openAndJoin();
    EXPECT_TRUE(answered) << "the query waited for the failed start's stop";
    EXPECT_TRUE(insideThen);
    EXPECT_EQ(frames, 256);
    EXPECT_EQ(started.load(), kResultFalse);
    EXPECT_FALSE(setup.manager->isRunning());
    setup.api->inputPresent = true;
    EXPECT_EQ(setup.manager->start(), kResultOk);
    EXPECT_TRUE(setup.api->playing.load());
    const int32_t before = processor.countEntered();
    EXPECT_TRUE(setup.api->callBack());
    EXPECT_EQ(processor.countEntered(), before + 1) << "the callbacks reach the engine again";
    EXPECT_EQ(setup.manager->setProcessor(nullptr), kResultOk);
}

// Two open devices whose callbacks stay inside the engine, null devices' timed threads or the
// hardware's: the end stops them in turns within one stop's wait (5 s) in all, where a wait for
// each would take two, or, for a null device's thread, as long as the engine keeps it. They are
// held, and the next end frees them once the callbacks have left.
TEST(VelkorDeviceManager, TheEndWaitsOneStopsLimitInAllForTwoDevicesWithACallbackInside)
{
    for (const bool null : {true, false}) {
        SCOPED_TRACE(null ? "null devices" : "devices over a back end");
        ScriptedManager setup;
        ASSERT_NE(setup.device, nullptr);
        testing::GatedProcessor processor;
        setup.manager->setProcessor(&processor);
        testing::GatedThreads threads([&processor] { processor.open(); });
        std::vector<velkormodule::Device*> stuck;
        std::vector<testing::ScriptedBackEnd*> apis;
        if (null) {
            for (int i = 0; i < 2; ++i) {
                auto* device = new velkormodule::NullDevice(*setup.manager);
                setup.manager->addOpenDevice(device);
                stuck.push_back(device);
            }
        } else {
            auto* secondApi = new testing::ScriptedBackEnd(false);
            velkormodule::RtDevice* second = setup.openAnother(secondApi);
            ASSERT_NE(second, nullptr);
            stuck = {setup.device, second};
            apis = {setup.api, secondApi};
        }
        std::vector<IVelkorChannel*> channels;
        for (velkormodule::Device* device : stuck) {
            channels.push_back(device->getChannelAt(IVelkorDevice::kOutputs, 0));
            channels.back()->addRef();
            ASSERT_TRUE(device->start());
        }
        for (testing::ScriptedBackEnd* api : apis)
            threads.start([api] { api->callBack(); });
        ASSERT_TRUE(waitFor([&] { return processor.countEntered() >= 2; }));

        const bool ended = threads.returnsWithin([&] { setup.manager->terminate(); }, std::chrono::milliseconds(8000));
        const int32_t entered = processor.countEntered();
        threads.openAndJoin();
        EXPECT_TRUE(ended) << "the end waited for each device in turn";
        EXPECT_GE(entered, 2);
        EXPECT_EQ(setup.manager->getOpenDevice(0), nullptr);
        expectTheNextEndFrees(setup, channels, "the held device was freed");
    }
}

// A held device whose stream neither stops nor closes, with no callback inside: the end asks its
// stream to stop once, not again and again until its limit has passed, and keeps it held; an end
// once the stream can stop frees it.
TEST(VelkorDeviceManager, TheEndTriesAHeldStreamThatCannotStopOnce)
{
    ScriptedManager setup;
    ASSERT_TRUE(setup.startStuck());
    IVelkorChannel* channel = keepFirstOutput(*setup.device);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(setup.manager->closeDevice(setup.device), kResultOk);
    const int stops = setup.api->stops.load();
    EXPECT_EQ(setup.manager->terminate(), kResultOk);
    // One try: the stop and the close, which stops a stream that runs too.
    EXPECT_GE(setup.api->stops.load() - stops, 1);
    EXPECT_LE(setup.api->stops.load() - stops, 2) << "tried again and again";
    EXPECT_TRUE(setup.api->playing.load());
    setup.api->stopKind = Kind::kStops;
    EXPECT_EQ(setup.manager->terminate(), kResultOk);
    setup.api = nullptr;
    EXPECT_EQ(channel->release(), 0u) << "the held device was freed";
}

// The tries to stop one device over a back end: the thread each ran on, in order, and whether
// the device was freed. Tries up to the number given find a callback inside, those after stop
// the stream; the try of the number hangAt (from 1) waits at the gate.
struct TriedStops
{
    std::mutex lock;
    std::vector<pid_t> threads;
    size_t inside = 0;
    size_t hangAt = 0;
    testing::TestGate gate;
    std::atomic<bool> freed{false};

    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return threads.size();
    }
    size_t countThreads()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<pid_t> distinct = threads;
        std::sort(distinct.begin(), distinct.end());
        return size_t(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    }
};

// A device over the ALSA back end, so that the manager asks it on calls of their own, whose
// stream runs until a try stops it (see TriedStops).
class TriedDevice final : public velkormodule::Device
{
public:
    TriedDevice(velkormodule::DeviceHost& host, std::shared_ptr<TriedStops> tries)
        : Device(host, "Tried"), tries_(std::move(tries))
    {
    }

    bool start() override { return true; }
    bool stop(std::chrono::milliseconds) override { return !running_.load(); }
    TryStop tryStop() override
    {
        size_t made = 0;
        {
            std::lock_guard<std::mutex> guard(tries_->lock);
            tries_->threads.push_back(gettid());
            made = tries_->threads.size();
        }
        if (made == tries_->hangAt)
            tries_->gate.pass();
        if (made <= tries_->inside)
            return TryStop::kCallbackInside;
        running_.store(false);
        return TryStop::kStopped;
    }
    void askStop() override {}
    bool isRunning() const override { return running_.load(); }
    bool supportsSampleRate(double) override { return true; }
    int backEnd() const override { return RtAudio::LINUX_ALSA; }

private:
    ~TriedDevice() override { tries_->freed.store(true); }

    std::shared_ptr<TriedStops> tries_;
    std::atomic<bool> running_{true};
};

// The end tries a device a callback stays inside again and again until it leaves, each try on a
// call to the back end that holds the device: the tries take turns on one waiting thread, not a
// thread each, and the device is freed once a try stopped it. A try the back end does not answer
// still holds the end up only for the answer limit and keeps the device, which a later end frees
// once the back end answered.
TEST(VelkorDeviceManager, TheEndsTriesOfADeviceACallbackStaysInsideShareOneThread)
{
    const struct
    {
        const char* name;
        size_t hangAt;
    } cases[] = {{"every try answered", 0}, {"the third try not answered", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tries = std::make_shared<TriedStops>();
        tries->inside = 5;
        tries->hangAt = c.hangAt;
        auto* manager =
            new velkormodule::DeviceManager([](int) { return false; }, {}, std::chrono::milliseconds(100));
        manager->addOpenDevice(new TriedDevice(*manager, tries));
        testing::GatedThreads threads([&tries] { tries->gate.open(); });
        const bool ended = threads.returnsWithin([manager] { manager->terminate(); }, std::chrono::milliseconds(7500));
        EXPECT_TRUE(ended) << "the end waited for the back end";
        if (c.hangAt == 0) {
            EXPECT_EQ(tries->count(), tries->inside + 1);
            EXPECT_EQ(tries->countThreads(), 1u) << "a thread was started for every try";
            EXPECT_TRUE(tries->freed.load()) << "the device a try stopped was kept";
        } else {
            EXPECT_EQ(tries->count(), c.hangAt) << "a device whose try is owed was tried again";
            EXPECT_FALSE(tries->freed.load()) << "the device was freed under its call";
            threads.openAndJoin();
            EXPECT_TRUE(waitFor([&] {
                manager->terminate();
                return tries->freed.load();
            })) << "the device was not freed once its back end answered";
        }
        manager->release();
    }
}


// A manager whose streaming device is a null device, its timed thread held inside the engine by
// a processor that lets it go when the test says; the device's first channel kept to see the
// device freed.
struct StuckNullManager
{
    StuckNullManager()
    {
        manager->addOpenDevice(device);
        manager->setProcessor(&processor);
        channel = device->getChannelAt(IVelkorDevice::kOutputs, 0);
        channel->addRef();
        stuck = device->start() && processor.waitEntered();
    }
    ~StuckNullManager()
    {
        processor.open();
        manager->setProcessor(nullptr);
        manager->terminate();
        manager->release();
        if (channel)
            channel->release();
    }
    // Lets the channel go: whether that freed it, and with it the device.
    bool releaseChannel()
    {
        const bool freed = channel->release() == 0;
        channel = nullptr;
        return freed;
    }

    velkormodule::DeviceManager* manager = new velkormodule::DeviceManager();
    velkormodule::NullDevice* device = new velkormodule::NullDevice(*manager);
    testing::GatedProcessor processor;
    IVelkorChannel* channel = nullptr;
    bool stuck = false;
};

// Ends the manager while a stop begun elsewhere waits its limit (5 s) for a call inside the
// engine, then lets the call go by the threads' gate: the end returns within about that one
// limit without the open device, and the next end succeeds.
void expectTheEndWaitsOneLimitInAll(velkormodule::DeviceManager& manager, testing::GatedThreads& threads,
                                    const char* otherStop)
{
    const bool ended = threads.returnsWithin([&manager] { manager.terminate(); }, std::chrono::milliseconds(7500));
    threads.openAndJoin();
    EXPECT_TRUE(ended) << "the end waited for " << otherStop << " before its own";
    EXPECT_EQ(manager.getOpenDevice(0), nullptr);
    EXPECT_EQ(manager.setProcessor(nullptr), kResultOk);
    EXPECT_EQ(manager.terminate(), kResultOk);
}

// The null device is unplugged on one thread while its timed thread stays inside the engine, and
// the unplug's stop waits its limit (5 s) for it: the end on another thread only asks the device
// to stop, and waits that one limit in all, where a stop of its own would first wait for the
// unplug's. The device is held; once the thread has left, the next end frees it.
TEST(VelkorDeviceManager, TheEndDuringAnUnplugsStopWaitsOneLimitInAll)
{
    StuckNullManager setup;
    ASSERT_TRUE(setup.stuck);
    testing::GatedThreads threads([&setup] { setup.processor.open(); });
    velkormodule::NullDevice* device = setup.device;
    threads.start([device] { device->unplug(); });
    ASSERT_TRUE(waitFor([device] { return !device->isRunning(); })) << "the unplug's stop began";
    expectTheEndWaitsOneLimitInAll(*setup.manager, threads, "the unplug's stop");
    EXPECT_TRUE(setup.releaseChannel()) << "the held device was freed";
}

// The watchdog stops the streaming null device, whose timed thread stays inside the engine, and
// its stop waits its limit (5 s) for it: the end, which waits for the watchdog first, counts that
// wait in its own one limit, where a round of stops of its own after it would wait a second one.
// The device is held; once the thread has left, the next end frees it.
TEST(VelkorDeviceManager, TheEndDuringTheWatchdogsStopWaitsOneLimitInAll)
{
    StuckNullManager setup;
    ASSERT_TRUE(setup.stuck);
    ASSERT_EQ(setup.manager->start(), kResultOk);
    velkormodule::NullDevice* device = setup.device;
    ASSERT_TRUE(waitFor([device] { return !device->isRunning(); })) << "the watchdog's stop began";
    testing::GatedThreads threads([&setup] { setup.processor.open(); });
    expectTheEndWaitsOneLimitInAll(*setup.manager, threads, "the watchdog's stop");
    EXPECT_TRUE(setup.releaseChannel()) << "the held device was freed";
}

// A device over a back end is stopped on another thread while its callback stays inside the
// engine, and that stop waits its limit (5 s) for it, the callbacks shut out: the end asks nothing
// of the back end while that stop is under way, and waits one limit in all. The device is
// held; once the callback has left, the next end frees it.
TEST(VelkorDeviceManager, TheEndDuringAnotherThreadsStopOfADeviceWaitsOneLimitInAll)
{
    testing::GatedProcessor processor;
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    IVelkorChannel* channel = keepFirstOutput(*setup.device);
    ASSERT_NE(channel, nullptr);
    testing::GatedThreads threads([&processor] { processor.open(); });
    ASSERT_TRUE(stopElsewhereWithACallbackInside(setup, processor, threads)) << "the other stop began";
    expectTheEndWaitsOneLimitInAll(*setup.manager, threads, "the other stop");
    EXPECT_EQ(processor.countEntered(), 1);
    setup.api = nullptr;
    EXPECT_EQ(channel->release(), 0u) << "the held device was freed";
}

// The null device's stop gave up on its timed thread, which stays inside the engine: the
// manager's start, which the device refuses with nothing started, answers at once and stops
// nothing, where a stop would wait the whole limit (5 s) for the thread. Once the thread has
// left, the device starts again.
TEST(VelkorDeviceManager, AFailedStartOfANullDeviceDoesNotWaitForItsStuckThread)
{
    StuckNullManager setup;
    ASSERT_TRUE(setup.stuck);
    testing::GatedThreads threads([&setup] { setup.processor.open(); });
    ASSERT_FALSE(setup.device->stop(std::chrono::milliseconds(0)));
    std::atomic<tresult> started{kResultOk};
    const bool answered = threads.returnsWithin([&] { started = setup.manager->start(); }, std::chrono::seconds(2));
    const bool insideThen = setup.processor.countEntered() == 1;
    threads.openAndJoin();
    EXPECT_TRUE(answered) << "the failed start waited for the thread";
    EXPECT_TRUE(insideThen);
    EXPECT_EQ(started.load(), kResultFalse);
    EXPECT_FALSE(setup.manager->isRunning());
    EXPECT_TRUE(waitFor([&setup] { return setup.device->start(); }));
    EXPECT_TRUE(waitFor([&setup] { return setup.processor.countEntered() > 1; })) << "the thread runs buffers again";
    EXPECT_TRUE(setup.device->stop());
}

} // namespace
} // namespace vorn
