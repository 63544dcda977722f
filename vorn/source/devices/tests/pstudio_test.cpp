// Tests of the studio: the order of its devices, unique titles, activation in order and
// deactivation in reverse, devices that fail to activate, settings and messages.
#include "devices/pstudio.h"

#include "devices/pdevice.h"

#include "collect/fmessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Writes what happens to it into a shared log.
class LoggingDevice : public PDevice
{
public:
    LoggingDevice(const char* name, std::vector<std::string>& log, bool activates = true)
        : PDevice(name, "Device"), log_(log), activates_(activates)
    {
    }
    bool activate() override
    {
        log_.push_back(std::string("activate ") + getName());
        return activates_;
    }
    bool deactivate() override
    {
        log_.push_back(std::string("deactivate ") + getName());
        return true;
    }
    void storeSettings() override { log_.push_back(std::string("store ") + getName()); }
    void suspend() override { log_.push_back(std::string("suspend ") + getName()); }
    void resume() override { log_.push_back(std::string("resume ") + getName()); }
    int64_t notify(FMessage* message) override
    {
        log_.push_back(std::string(message->getId().text8()) + " " + getName());
        return 1;
    }

private:
    std::vector<std::string>& log_;
    bool activates_;
};

TEST(PStudio, KeepsDevicesInOrderWithUniqueTitlesAndRefusesATakenName)
{
    std::vector<std::string> log;
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    EXPECT_EQ(PStudio::instance(), studio.get());
    ASSERT_TRUE(studio->addDevice(new LoggingDevice("A", log), 0x100));
    ASSERT_TRUE(studio->addDevice(new LoggingDevice("B", log), 0));
    auto* again = new LoggingDevice("A", log);
    EXPECT_FALSE(studio->addDevice(again, 0));
    again->release();
    EXPECT_FALSE(studio->addDevice(nullptr, 0));
    ASSERT_EQ(studio->countDevices(), 2);
    EXPECT_STREQ(studio->getDevice(0)->getDeviceNodeName(), "Device");
    EXPECT_STREQ(studio->getDevice(1)->getDeviceNodeName(), "Device 2");
    EXPECT_EQ(studio->getDevice(0)->getNodeFlags() & 0x100u, 0x100u);
    EXPECT_EQ(studio->findDeviceByName("B"), studio->getDevice(1));
    EXPECT_EQ(studio->findDeviceByName("Device 2"), studio->getDevice(1));
    EXPECT_EQ(studio->findDeviceByName("C"), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST(PStudio, ActivatesInOrderAndDeactivatesInReverseSkippingFailedDevices)
{
    std::vector<std::string> log;
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    studio->addDevice(new LoggingDevice("A", log), 0);
    studio->addDevice(new LoggingDevice("B", log, false), 0);
    studio->addDevice(new LoggingDevice("C", log), 0);
    studio->activateDevices();
    studio->activateDevices();
    EXPECT_TRUE(studio->isActive());
    // Added while active: activated at once.
    studio->addDevice(new LoggingDevice("D", log), 0);
    EXPECT_NE(studio->getDevice(1)->getNodeFlags() & 0x800u, 0u);
    FMessage message("Quitting");
    studio->notifyDevices(&message);
    studio->storeDeviceSettings();
    studio->deactivateDevices();
    studio->deactivateDevices();
    EXPECT_FALSE(studio->isActive());
    const std::vector<std::string> expected = {
        "activate A",   "activate B", "activate C", "activate D", "Quitting A", "Quitting B", "Quitting C",
        "Quitting D",   "store A",    "store C",    "store D",    "deactivate D", "deactivate C",
        "deactivate A"};
    EXPECT_EQ(log, expected);
    studio->releaseDevices();
    EXPECT_EQ(studio->countDevices(), 0);
}

TEST(PStudio, ReleasedStudioClearsTheProcessWidePointer)
{
    auto* studio = new PStudio();
    ASSERT_EQ(PStudio::instance(), studio);
    studio->release();
    EXPECT_EQ(PStudio::instance(), nullptr);
}

TEST(PStudio, SuspendsInOrderOnceAndResumesInReverse)
{
    std::vector<std::string> log;
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    studio->addDevice(new LoggingDevice("A", log), 0);
    studio->addDevice(new LoggingDevice("B", log), 0);
    studio->resumeDevices();
    EXPECT_TRUE(log.empty());
    studio->suspendDevices();
    studio->suspendDevices();
    EXPECT_TRUE(studio->areDevicesSuspended());
    studio->resumeDevices();
    studio->resumeDevices();
    EXPECT_FALSE(studio->areDevicesSuspended());
    EXPECT_EQ(log, (std::vector<std::string>{"suspend A", "suspend B", "resume B", "resume A"}));
}

// Adds a device to the studio the first time it is suspended.
class AddingDevice : public LoggingDevice
{
public:
    AddingDevice(PStudio& studio, std::vector<std::string>& log) : LoggingDevice("A", log), studio_(studio), log_(log) {}
    void suspend() override
    {
        LoggingDevice::suspend();
        if (!added_) {
            added_ = true;
            studio_.addDevice(new LoggingDevice("B", log_), 0);
        }
    }

private:
    PStudio& studio_;
    std::vector<std::string>& log_;
    bool added_ = false;
};

TEST(PStudio, ADeviceAddedWhileSuspendingStartsThePassAgain)
{
    std::vector<std::string> log;
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    studio->addDevice(new AddingDevice(*studio, log), 0);
    studio->suspendDevices();
    EXPECT_EQ(log, (std::vector<std::string>{"suspend A", "suspend A", "suspend B"}));
}

} // namespace
} // namespace vorn
