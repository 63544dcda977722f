// Tests of the transport device with an external machine attached: start, stop and locates go to
// the machine, winds and shuttles are offered to it, the device winds by itself when it refuses,
// jog ends and the cycle run on the machine.
#include "transport/transportdevice.h"

#include "collect/fattributes.h"
#include "remote/itransportcontrolmaster.h"
#include "transport/tests/transportdevicefixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A machine-control master as a test double: it logs what the device asks of it, takes or
// refuses winds and shuttles as the test says, and can make the global transport chase it.
class TestMachine : public ITransport, public ITransportControlMaster
{
public:
    bool start() override
    {
        note("start");
        return !chased || chased->start();
    }
    bool stop() override
    {
        note("stop");
        return !chased || chased->stop();
    }
    bool locate(const TTime& position) override
    {
        note("locate " + text(position.getSeconds()));
        return !chased || chased->locate(position);
    }
    void setLocators(const TTime& left, const TTime& right) override {}
    bool shuttle(double speed) override
    {
        note("shuttle " + text(speed));
        return takes;
    }
    bool wind(double speed) override
    {
        note("wind " + text(speed));
        return takes;
    }
    void jogEnded() override { note("jog ended"); }

    bool heard(const std::string& call) const { return std::find(log.begin(), log.end(), call) != log.end(); }
    int64_t count(const std::string& call) const { return std::count(log.begin(), log.end(), call); }
    static std::string text(double value)
    {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%.3f", value);
        return buffer;
    }

    std::vector<std::string> log;
    bool takes = true;
    TGTransport* chased = nullptr;

private:
    void note(const std::string& call) { log.push_back(call); }
};

// The device with the machine installed as the master installs itself.
struct MachineControlFixture : testing::DeviceOn<::testing::Test>
{
    TestMachine machine;

    void SetUp() override
    {
        DeviceOn::SetUp();
        device->setLocateTarget(&machine);
        device->setExternalTarget(&machine);
    }
    void TearDown() override
    {
        device->setExternalTarget(nullptr);
        device->setLocateTarget(nullptr);
        DeviceOn::TearDown();
    }
};

TEST_F(MachineControlFixture, StartStopAndLocatesGoToTheMachineAndTheTransportFollowsTheLocate)
{
    tickAt(1.0);
    EXPECT_TRUE(device->start());
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart) << "the machine starts, not the transport";
    device->locateSeconds(5.0);
    tickAt(1.1);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 5.0);
    EXPECT_TRUE(device->stop()) << "a stop handed to the machine is taken";
    ASSERT_GE(machine.log.size(), 3u);
    EXPECT_EQ(machine.log[0], "start");
    EXPECT_EQ(machine.log[1], "locate 5.000");
    EXPECT_EQ(machine.log[2], "stop");
    // The stop button of a stopped device still reaches the machine.
    machine.log.clear();
    edit("stop", 1);
    EXPECT_TRUE(machine.heard("stop"));
}

TEST_F(MachineControlFixture, FrameNudgesLocateOnlyTheMachine)
{
    standAt(10.0, 1.0);
    const double rate = transport->getFrameRate();
    const double frame = std::floor(10.0 * rate + 0.49999999);
    const struct
    {
        const char* value;
        double frames;
    } cases[] = {{"nudgeUpFrame", 1.0}, {"nudgeDownFrame", -1.0}};
    for (const auto& c : cases) {
        machine.log.clear();
        edit(c.value, 1);
        ASSERT_EQ(machine.log.size(), 1u) << c.value;
        EXPECT_EQ(machine.log[0], "locate " + TestMachine::text((frame + c.frames) / rate)) << c.value;
        tickAt(1.2);
        EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 10.0) << c.value;
    }
}

TEST_F(MachineControlFixture, WindsTheMachineTakesGetTheirSpeedAndEndWithZero)
{
    const struct
    {
        const char* value;
        double speed;
    } cases[] = {{"forward", 4.0}, {"fastForward", 16.0}, {"rewind", -4.0}, {"fastRewind", -16.0}};
    for (const auto& c : cases) {
        machine.log.clear();
        edit(c.value, 1);
        EXPECT_EQ(machine.log, std::vector<std::string>{"wind " + TestMachine::text(c.speed)}) << c.value;
        EXPECT_TRUE(device->isMoving()) << c.value;
        EXPECT_FALSE(device->isWinding()) << c.value << ": the machine winds, not the device";
        edit(c.value, 0);
        EXPECT_EQ(machine.log.back(), "wind 0.000") << c.value;
        EXPECT_FALSE(device->isMoving()) << c.value;
    }
    // The stop button ends a wind the machine runs.
    edit("forward", 1);
    ASSERT_TRUE(device->isMoving());
    edit("stop", 1);
    EXPECT_FALSE(device->isMoving());
    EXPECT_EQ(machine.log.back(), "stop");
}

TEST_F(MachineControlFixture, WindTheMachineRefusesRunsHereAndLocatesTheMachineAlong)
{
    standAt(10.0, 1.0);
    device->onChanged(transport.get(), kMsgChanged);
    machine.takes = false;
    machine.log.clear();
    edit("forward", 1);
    EXPECT_EQ(machine.log, (std::vector<std::string>{"wind 4.000", "stop"}));
    EXPECT_TRUE(device->isWinding());
    tickAt(2.0);
    idle();
    EXPECT_NEAR(device->getDisplayPosition(), 14.0, 1e-6);
    EXPECT_EQ(machine.log.back(), "locate 14.000");
    device->followExternalPosition(seconds(30.0));
    EXPECT_NEAR(device->getDisplayPosition(), 14.0, 1e-6) << "the machine's position is ignored meanwhile";
    edit("forward", 0);
    EXPECT_EQ(machine.log.back(), "wind 0.000");
    EXPECT_FALSE(device->isWinding());
    device->followExternalPosition(seconds(30.0));
    EXPECT_NEAR(device->getDisplayPosition(), 30.0, 1e-6) << "once the wind ends the machine's position counts again";
}

TEST_F(MachineControlFixture, ShuttlePlayTheMachineTakesLeavesTheTransportAlone)
{
    edit("shuttleFw 2x", 1);
    EXPECT_EQ(machine.log, std::vector<std::string>{"shuttle 2.000"});
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(valueOf("jogActive"), 0);
    EXPECT_TRUE(device->isMoving());
    edit("shuttleFw 2x", 0);
    EXPECT_EQ(machine.log.back(), "shuttle 0.000");
    EXPECT_FALSE(device->isMoving());
}

TEST_F(MachineControlFixture, ShuttlePlayTheMachineRefusesJogsHereUntilLetGo)
{
    standAt(10.0, 1.0);
    device->onChanged(transport.get(), kMsgChanged);
    machine.takes = false;
    machine.log.clear();
    edit("shuttleBw 1/2x", 1);
    ASSERT_FALSE(machine.log.empty());
    EXPECT_EQ(machine.log.front(), "shuttle -0.500");
    EXPECT_EQ(transport->state, kTransportJog);
    EXPECT_EQ(valueOf("rewind"), 1);
    edit("shuttleBw 1/2x", 0);
    EXPECT_TRUE(machine.heard("shuttle 0.000"));
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(valueOf("rewind"), 0);
    EXPECT_EQ(valueOf("jogActive"), 0);
}

TEST_F(MachineControlFixture, ShuttleWheelOffersItsSpeedAndItsDeadZoneEndsTheShuttle)
{
    edit("shuttleSpeed", 700);
    EXPECT_EQ(machine.log, std::vector<std::string>{"shuttle 1.333"});
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(valueOf("start"), 0);
    EXPECT_TRUE(device->isMoving());
    edit("shuttleSpeed", 500);
    EXPECT_EQ(machine.log.back(), "shuttle 0.000");
    EXPECT_FALSE(device->isMoving());
}

TEST_F(MachineControlFixture, ShownPositionLocatesTheMachineAtOnceOnlyWhileItFollowsTheMouse)
{
    tickAt(1.0);
    device->setDisplayPosition(7.0);
    EXPECT_EQ(machine.log, std::vector<std::string>{"locate 7.000"});
    EXPECT_FALSE(device->hasDelayedLocate());
    device->setMachineFlag(TransportDevice::kMachineFollowsMouse, false);
    machine.log.clear();
    device->setDisplayPosition(8.0);
    EXPECT_NEAR(device->getDisplayPosition(), 8.0, 1e-9);
    EXPECT_TRUE(device->hasDelayedLocate());
    tickAt(3.5);
    idle();
    tickAt(3.6);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 8.0) << "the delayed locate moves the transport";
    EXPECT_FALSE(machine.heard("locate 8.000")) << "the machine went there already";
}

TEST_F(MachineControlFixture, DisplaysShownTheTransportsPositionAgainLeaveTheMachineAlone)
{
    standAt(4.0, 1.0);
    machine.log.clear();
    FMessage message("LocateDisplays");
    EXPECT_EQ(device->notify(&message), 1);
    EXPECT_NEAR(device->getDisplayPosition(), 4.0, 1e-9);
    EXPECT_TRUE(machine.log.empty()) << "the display follows the transport; the machine is not located by it";
}

TEST_F(MachineControlFixture, DelayedLocateAfterJoggingTellsTheMachineTheJogEnded)
{
    device->setMachineFlag(TransportDevice::kMachineFollowsMouse, false);
    tickAt(1.0);
    edit("jogActive", 1);
    device->followExternalPosition(seconds(3.0));
    EXPECT_NEAR(device->getDisplayPosition(), 0.0, 1e-9) << "a jog without wind ignores the machine's position";
    device->setDisplayPosition(6.0);
    tickAt(3.5);
    idle();
    EXPECT_EQ(machine.log, std::vector<std::string>{"jog ended"});
    EXPECT_EQ(valueOf("jogActive"), 0);
    tickAt(3.6);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 6.0);
}

TEST_F(MachineControlFixture, JogPositionReachesTheMachineWhileItFollowsTheJog)
{
    testing::RecordingClock clock;
    device->setShuttleClockProvider(&clock);
    clock.active = true;
    edit("jog", 600);
    edit("jog", 700);
    ASSERT_EQ(transport->state, kTransportJog);
    machine.log.clear();
    clock.position = 12.0;
    idle();
    EXPECT_EQ(machine.log, std::vector<std::string>{"locate 12.000"});
    device->setMachineFlag(TransportDevice::kMachineFollowsJog, false);
    clock.position = 13.0;
    idle();
    EXPECT_NEAR(device->getDisplayPosition(), 13.0, 1e-9);
    EXPECT_EQ(machine.log.size(), 1u) << "a machine that does not follow the jog is left where it is";
    edit("stop", 1);
    device->setShuttleClockProvider(nullptr);
}

TEST_F(MachineControlFixture, RestoredSettingsEndTheMachinesJogInsteadOfLocatingIt)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(device->store(*attributes));
    machine.log.clear();
    ASSERT_TRUE(device->restore(*attributes));
    EXPECT_EQ(machine.log, std::vector<std::string>{"jog ended"});
}

TEST_F(MachineControlFixture, CycleOnTheMachineStopsItAtTheRightLocatorAndStartsItAgainBeforeTheLeft)
{
    machine.chased = transport.get();
    device->setMachineFlag(TransportDevice::kMachineAllowsCycle, true);
    device->setLocatorsSeconds(2.0, 4.0);
    device->setPreRoll(1.0);
    device->setPreRollOn(true);
    edit("cycle", 1);
    EXPECT_FALSE(transport->isCycleOn()) << "the machine cycles, not the transport";
    EXPECT_FALSE(device->isCycle());
    runFrom(3.0, 2.0);
    device->onChanged(transport.get(), kMsgChanged);
    EXPECT_EQ(valueOf("cycle"), 1) << "the panel shows the cycle asked for";
    machine.log.clear();
    idle();
    tickAt(3.5);
    idle();
    EXPECT_TRUE(machine.log.empty()) << "nothing before the right locator";
    idle();
    idle();
    idle();
    EXPECT_EQ(machine.log, (std::vector<std::string>{"stop", "locate 1.000", "start"}));
}

TEST_F(MachineControlFixture, DetachedMachineLeavesTransportAndMovingStateToTheDevice)
{
    edit("forward", 1);
    ASSERT_TRUE(device->isMoving());
    device->setExternalTarget(nullptr);
    device->setLocateTarget(nullptr);
    EXPECT_FALSE(device->isMoving()) << "the machine's wind is forgotten with it";
    machine.log.clear();
    edit("forward", 0);
    tickAt(1.0);
    device->start();
    tickAt(1.1);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_TRUE(machine.log.empty());
}

} // namespace
} // namespace vorn
