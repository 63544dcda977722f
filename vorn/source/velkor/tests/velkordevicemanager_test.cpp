// Tests of the component's device manager over a device whose stream may fail to stop: a stream
// that goes on stays watched, the hardware is given up only once it stopped (by the next stop
// that succeeds when the release's own failed), the watchdog tells of a stop only when its
// own stop succeeded, and the manager answers while that stop waits for a callback.
#include "velkor/velkormodule/velkordevicemanager.h"

#include "velkor/tests/velkorscriptedbackend.h"
#include "velkor/tests/velkortesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace vorn {
namespace {

using Kind = testing::ScriptedBackEnd::StopKind;

using testing::waitFor;

// A manager whose streaming device plays over the scripted back end.
struct ScriptedManager
{
    ScriptedManager()
    {
        std::string error;
        device = velkormodule::RtDevice::open(*manager, "Scripted", testing::BackEndAccess::over(api), error);
        EXPECT_NE(device, nullptr) << error;
        if (device)
            manager->addOpenDevice(device);
        manager->setMessageReceiver(&log);
    }
    ~ScriptedManager()
    {
        api->stopKind = Kind::kStops;
        manager->setMessageReceiver(nullptr);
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
    // A few buffers are called back, then none: true when the watchdog, having seen the stall,
    // asked the stream to stop and that stop, which fails, has returned (it ends with a close).
    bool stallUntilAFailedStopReturned()
    {
        const int before = api->closes;
        for (int i = 0; i < 4; ++i)
            api->callBack();
        return waitFor([&] { return api->closes > before; });
    }

    velkormodule::DeviceManager* manager = new velkormodule::DeviceManager();
    testing::ScriptedBackEnd* api = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = nullptr;
    testing::MessageCounter log;
};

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
// the stall at its first look (eight buffers, at least 100 ms), not after a start's grace of 2 s.
TEST(VelkorDeviceManager, AStreamWatchedOnAfterAFailedStopGetsNoStartGrace)
{
    ScriptedManager setup;
    ASSERT_TRUE(setup.startStuck());
    for (int i = 0; i < 4; ++i)
        setup.api->callBack();
    ASSERT_EQ(setup.manager->stop(true), kResultFalse);
    const int before = setup.api->stops;
    const auto watchedOn = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return setup.api->stops > before; }));
    EXPECT_LT(std::chrono::steady_clock::now() - watchedOn, std::chrono::milliseconds(1000));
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
    const int stopsBefore = setup.api->stops;
    std::thread stuck([&] { setup.api->callBack(); });
    const bool stopping =
        processor.waitEntered() && waitFor([&] { return setup.api->stops > stopsBefore; });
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

} // namespace
} // namespace vorn
