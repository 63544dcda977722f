// Tests of the component's device manager over a device whose stream may fail to stop: a stream
// that goes on stays watched, the hardware is given up only once it stopped, and the watchdog
// tells of a stop only when its own stop succeeded.
#include "velkor/velkormodule/velkordevicemanager.h"

#include "velkor/tests/velkorscriptedbackend.h"
#include "velkor/tests/velkortesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    // A few buffers are called back, then none: true when the watchdog, having seen the stall,
    // asked the stream to stop.
    bool stallUntilAStopIsAsked()
    {
        const int before = api->stops;
        for (int i = 0; i < 4; ++i)
            api->callBack();
        return waitFor([&] { return api->stops > before; });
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
        ASSERT_NE(setup.device, nullptr);
        ASSERT_EQ(setup.manager->start(), kResultOk);
        setup.api->stopKind = Kind::kStuck;
        EXPECT_EQ(c.stop(*setup.manager), kResultFalse);
        EXPECT_TRUE(setup.manager->isRunning());
        EXPECT_EQ(setup.device->getBlockSize(), 256) << "nothing changed";
        EXPECT_EQ(setup.device->getSampleRate(), 48000.0) << "nothing changed";

        ASSERT_TRUE(setup.stallUntilAStopIsAsked()) << "the watchdog watches";
        EXPECT_TRUE(setup.manager->isRunning());
        EXPECT_EQ(setup.log.count("velkorStopped"), 0);

        setup.api->stopKind = Kind::kStops;
        EXPECT_TRUE(waitFor([&] { return setup.log.count("velkorStopped") == 1; }));
        EXPECT_FALSE(setup.manager->isRunning());
        EXPECT_FALSE(setup.api->playing.load());
    }
}

// The hardware is given up only by a stop that succeeded: after one that failed, a start is not
// refused, and taking the hardware back starts nothing.
TEST(VelkorDeviceManager, HardwareWhoseStreamDidNotStopIsKept)
{
    ScriptedManager setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_EQ(setup.manager->start(), kResultOk);
    setup.api->stopKind = Kind::kStuck;
    EXPECT_EQ(setup.manager->releaseHardware(true), kResultFalse);
    setup.api->stopKind = Kind::kStops;
    ASSERT_EQ(setup.manager->stop(true), kResultOk);
    EXPECT_EQ(setup.manager->start(), kResultOk) << "not refused as given up";
    EXPECT_TRUE(setup.manager->isRunning());
    EXPECT_EQ(setup.manager->stop(true), kResultOk);
    EXPECT_EQ(setup.manager->releaseHardware(false), kResultOk);
    EXPECT_FALSE(setup.manager->isRunning()) << "taking the hardware back starts nothing";

    // A release that stopped the stream gives the hardware up as before.
    ASSERT_EQ(setup.manager->start(), kResultOk);
    EXPECT_EQ(setup.manager->releaseHardware(true), kResultOk);
    EXPECT_FALSE(setup.manager->isRunning());
    EXPECT_EQ(setup.manager->start(), kResultFalse) << "refused while given up";
    EXPECT_EQ(setup.manager->releaseHardware(false), kResultOk);
    EXPECT_TRUE(setup.manager->isRunning());
}

} // namespace
} // namespace vorn
