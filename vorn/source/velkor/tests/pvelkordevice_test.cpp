// Tests of a driver device's hand-over of connections to the device that replaces it: ports
// are paired by display name, then by speaker role, then by position.
#include "velkor/pvelkordevice.h"

#include "velkor/ivelkor.h"

#include "devices/pport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A driver channel with a name and the same title (so its port shows no display name). Lives
// as long as the test; references are not counted.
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
    void setActive(bool) override {}
    bool supportsDirectMonitoring() override { return false; }
    float* getBuffer() override { return nullptr; }
    const char* getName() override { return name_.c_str(); }
    const char16_t* getTitle() override { return title_.c_str(); }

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

} // namespace
} // namespace vorn
