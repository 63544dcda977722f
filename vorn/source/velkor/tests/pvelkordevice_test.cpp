// Tests of a driver device's hand-over of connections to the device that replaces it (ports
// are paired by display name, then by speaker role, then by position), of the connections of
// a channel the driver stops offering, and of a channel's use as its port's peers are enabled.
#include "velkor/pvelkordevice.h"

#include "velkor/ivelkor.h"

#include "devices/pport.h"
#include "devices/pportregistry.h"

#include "collect/fmessenger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A driver channel with a name and the same title (so its port shows no display name) that
// keeps whether it is used. Lives as long as the test; references are not counted.
class NamedChannel final : public IVelkorChannel
{
public:
    explicit NamedChannel(const char* name) : name_(name), title_(name_.begin(), name_.end()) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void setActive(bool on) override { active = on; }
    bool supportsDirectMonitoring() override { return false; }
    float* getBuffer() override { return nullptr; }
    const char* getName() override { return name_.c_str(); }
    const char16_t* getTitle() override { return title_.c_str(); }

    bool active = false;

private:
    std::string name_;
    std::u16string title_;
};

struct PortSpec
{
    const char* name;
    int32_t role;
    // Display name given by the user; empty for none.
    const char* shown;
};

// A device without a driver whose hardware outputs are made from the specs.
IPtr<PVelkorDevice> deviceWith(const char* driver, const std::vector<PortSpec>& specs, std::vector<NamedChannel>& channels)
{
    auto device = IPtr<PVelkorDevice>::adopt(new PVelkorDevice(driver, driver, nullptr));
    channels.reserve(specs.size());
    for (const PortSpec& spec : specs) {
        channels.emplace_back(spec.name);
        auto* port = new PVelkorDevicePort(IVelkorDevice::kOutputs, device, &channels.back());
        port->setSpeaker(spec.role);
        if (*spec.shown)
            port->setUserName(spec.shown);
        device->addInput(port, false);
    }
    return device;
}

// Old outputs "Out 1" (right) and "Out 2" (left) feed the engine's busses "Right" and "Left";
// the new device lists its outputs the other way round. The busses follow the roles, and a
// display name counts before a role, a position last.
TEST(PVelkorDevice, TakingOverConnectionsPairsByDisplayNameThenSpeakerRoleThenPosition)
{
    // Speaker types: 1 left, 2 right, 3 centre.
    const int32_t left = 1;
    const int32_t right = 2;
    const int32_t centre = 3;
    const int32_t none = PVelkorDevicePort::kNoRole;
    const struct
    {
        const char* what;
        std::vector<PortSpec> olds;
        std::vector<PortSpec> news;
        // Per new port, the engine bus it is connected to afterwards ("" for none).
        std::vector<std::string> expected;
    } cases[] = {
        {"by role", {{"Out 1", right, ""}, {"Out 2", left, ""}}, {{"Out A", left, ""}, {"Out B", right, ""}}, {"Left", "Right"}},
        {"name before role",
         {{"Out 1", right, "Main"}, {"Out 2", left, ""}},
         {{"Out A", left, "Main"}, {"Out B", right, ""}},
         {"Right", "Left"}},
        {"role, then position",
         {{"Out 1", right, ""}, {"Out 2", none, ""}},
         {{"Out A", none, ""}, {"Out B", right, ""}},
         {"Left", "Right"}},
        {"unmatched role by position",
         {{"Out 1", right, ""}, {"Out 2", left, ""}},
         {{"Out A", centre, ""}, {"Out B", left, ""}},
         {"Right", "Left"}},
    };
    for (const auto& entry : cases) {
        std::vector<NamedChannel> oldChannels;
        std::vector<NamedChannel> newChannels;
        auto engine = IPtr<PDevice>::adopt(new PDevice("Engine", "Engine"));
        const char* const busNames[] = {"Right", "Left"};
        for (const char* name : busNames) {
            auto* bus = new PPort(engine, name);
            bus->setFlag(PPort::kSeveralConnections, true);
            engine->addOutput(bus, false);
        }
        IPtr<PVelkorDevice> old = deviceWith("Old Driver", entry.olds, oldChannels);
        IPtr<PVelkorDevice> replacing = deviceWith("New Driver", entry.news, newChannels);
        for (int32_t i = 0; i < 2; ++i)
            ASSERT_TRUE(old->getInput(i)->connect(engine->getOutput(i))) << entry.what;

        replacing->takeOverConnections(*old);
        for (int32_t i = 0; i < 2; ++i) {
            PPort* port = replacing->getInput(i);
            const std::string connected = port->countConnections() ? port->getConnection(0)->getName() : "";
            EXPECT_EQ(connected, entry.expected[size_t(i)]) << entry.what << ", new port " << i;
            EXPECT_LE(port->countConnections(), 1) << entry.what;
            EXPECT_EQ(old->getInput(i)->countConnections(), 0) << entry.what;
        }
    }
}


// A driver device whose hardware outputs are the channels listed; nothing else of it is used.
class ListedDevice final : public IVelkorDevice
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t getChannelCount(int32_t direction) override
    {
        return direction == kOutputs ? static_cast<int32_t>(outputs.size()) : 0;
    }
    IVelkorChannel* getChannelAt(int32_t direction, int32_t index) override
    {
        return direction == kOutputs && index >= 0 && index < getChannelCount(direction) ? outputs[size_t(index)] : nullptr;
    }
    tresult getLatencies(int32_t*, int32_t*) override { return kResultFalse; }
    int32_t countClockSources() override { return 0; }
    int32_t getClockSource() override { return 0; }
    tresult setClockSource(int32_t) override { return kResultFalse; }
    tresult isExternallyClocked(bool*) override { return kResultFalse; }
    bool supportsDirectMonitoring() override { return false; }
    void setDirectMonitoring(bool) override {}
    bool isDirectMonitoring() override { return false; }
    bool supportsSampleRate(double) override { return true; }
    double getRateFactor() override { return 1.0; }
    bool setRateFactor(double) override { return false; }

    std::vector<IVelkorChannel*> outputs;
};

TEST(PVelkorDevice, ConnectionsOfALostChannelWaitForItOnAHiddenAliasPort)
{
    PPortRegistry& registry = PPortRegistry::instance();
    NamedChannel first("Out 1");
    NamedChannel second("Out 2");
    NamedChannel secondAgain("Out 2");
    ListedDevice driver;
    driver.outputs = {&first, &second};
    const int32_t aliases = registry.countAliases();
    auto device = IPtr<PVelkorDevice>::adopt(new PVelkorDevice("Listed Driver", "Listed Driver", &driver));
    ASSERT_EQ(device->countInputs(), 2);
    auto bus = IPtr<PPort>::adopt(new PMultiOutput(nullptr, "Stereo Out"));
    ASSERT_TRUE(bus->connect(device->getInput(1)));

    driver.outputs = {&first};
    device->resynchronize();
    ASSERT_EQ(device->countInputs(), 1);
    ASSERT_EQ(bus->countConnections(), 1);
    PPort* alias = bus->getConnection(0);
    EXPECT_TRUE(alias->isSubType("alias"));
    EXPECT_FALSE(alias->isVisible());
    EXPECT_EQ(registry.findPortByID("O|Listed Driver|Out 2"), alias);

    driver.outputs = {&first, &secondAgain};
    device->resynchronize();
    ASSERT_EQ(device->countInputs(), 2);
    EXPECT_EQ(bus->countConnections(), 1);
    EXPECT_EQ(bus->getConnection(0), device->getInput(1));
    EXPECT_EQ(static_cast<PVelkorDevicePort*>(device->getInput(1))->getChannel(), &secondAgain);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(registry.countAliases(), aliases);

    // Lost again, then the device goes without having parked: its alias ports go with it.
    driver.outputs = {&first};
    device->resynchronize();
    EXPECT_EQ(registry.countAliases(), aliases + 1);
    device = nullptr;
    EXPECT_EQ(registry.countAliases(), aliases);
    EXPECT_EQ(bus->countConnections(), 0);
    FMessenger::instance()->deliverPostedMessages();
}

// A channel is used while a connection of its port leads to an enabled port: a peer enabled or
// disabled after the connection was made switches it, and the port's own flag, too.
TEST(PVelkorDevicePort, APeerEnabledOrDisabledWhileConnectedSwitchesTheChannel)
{
    std::vector<NamedChannel> channels;
    IPtr<PVelkorDevice> device = deviceWith("Driver", {{"Out 1", PVelkorDevicePort::kNoRole, ""}}, channels);
    PPort* port = device->getInput(0);
    auto bus = IPtr<PPort>::adopt(new PMultiOutput(nullptr, "Stereo Out"));
    bus->setEnabled(false);
    ASSERT_TRUE(bus->connect(port));
    EXPECT_FALSE(channels[0].active);
    for (bool enabled : {true, false, true}) {
        bus->setEnabled(enabled);
        EXPECT_EQ(channels[0].active, enabled) << enabled;
        EXPECT_EQ(port->hasFlag(PPort::kDisabled), !enabled) << enabled;
    }
    bus->disconnectAll();
    EXPECT_FALSE(channels[0].active);
}

} // namespace
} // namespace vorn
