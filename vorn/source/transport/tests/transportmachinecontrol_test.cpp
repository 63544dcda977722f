// Tests of the transport device with an external machine attached: start, stop and locates go to
// the machine, winds and shuttles are offered to it, the device winds by itself when it refuses,
// jog ends and the cycle run on the machine.
#include "transport/transportdevice.h"

#include "collect/fattributes.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/unumericvalue.h"
#include "remote/itransportcontrolmaster.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "transport/tests/transportdevicefixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A machine-control master as a test double: it logs what the device asks of it, takes or
// refuses winds, shuttles and the ends of shuttles as the test says, and can make the global
// transport chase it.
class TestMachine : public ITransport, public ITransportControlMaster
{
public:
    // Without a transport to chase, the call is noted and accepted and nothing moves. Tests use
    // this to tell a request to the machine from one to the transport. stop and locate below work
    // the same way.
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
    // Not noted, so setting locators does not disturb tests that compare the whole log.
    void setLocators(const TTime& left, const TTime& right) override {}
    // Speed 0 ends a shuttle and has an answer of its own, so a test can have the machine refuse
    // the shuttle and still accept its end.
    bool shuttle(double speed) override
    {
        note("shuttle " + text(speed));
        return speed == 0.0 ? takesShuttleEnd : takesShuttle;
    }
    // Unlike shuttle, the end of a wind gets the same answer as its beginning.
    bool wind(double speed) override
    {
        note("wind " + text(speed));
        return takesWind;
    }
    void jogEnded() override { note("jog ended"); }

    bool heard(const std::string& call) const { return std::find(log.begin(), log.end(), call) != log.end(); }
    int64_t count(const std::string& call) const { return std::count(log.begin(), log.end(), call); }
    // Three decimals fix the form of the log entries: 4/3 reads "1.333". Expected entries have to
    // be written in the same form or built with this function.
    static std::string text(double value)
    {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%.3f", value);
        return buffer;
    }

    // Concerns winds and shuttles alone; start, stop and locate are still accepted.
    void refuseAll() { takesShuttle = takesShuttleEnd = takesWind = false; }

    std::vector<std::string> log;
    bool takesShuttle = true;
    bool takesShuttleEnd = true;
    bool takesWind = true;
    // Not owned. When set, start, stop and locate are passed on and their result is the
    // transport's, so the transport's state shows whether the machine runs.
    TGTransport* chased = nullptr;

private:
    void note(const std::string& call) { log.push_back(call); }
};

// The device with the machine installed as the master installs itself.
template <class Base>
struct MachineOn : testing::DeviceOn<Base>
{
    TestMachine machine;

    void SetUp() override
    {
        testing::DeviceOn<Base>::SetUp();
        attach();
    }
    void TearDown() override
    {
        // The device holds plain pointers to the machine, so they are taken back while both
        // objects still exist.
        detach();
        testing::DeviceOn<Base>::TearDown();
    }
    void attach()
    {
        this->device->setLocateTarget(&machine);
        this->device->setExternalTarget(&machine);
    }
    // Undoes attach in reverse order. Tests that detach the machine themselves have this run a
    // second time in TearDown, so clearing a target that is already null has to stay allowed.
    void detach()
    {
        this->device->setExternalTarget(nullptr);
        this->device->setLocateTarget(nullptr);
    }
};

using MachineControlFixture = MachineOn<::testing::Test>;
// With a headless display and a GUI controller, which answer the device's questions.
using MachineControlHeldFixture = MachineOn<shelltest::ShellTest>;

TEST_F(MachineControlFixture, StartStopAndLocatesGoToTheMachineAndTheTransportFollowsTheLocate)
{
    tickAt(1.0);
    EXPECT_TRUE(device->start());
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart) << "the machine starts, not the transport";
    // The machine chases no transport here, so the transport's move to 5 s, seen after the next
    // tick, must come from the device, which locates both.
    device->locateSeconds(5.0);
    tickAt(1.1);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 5.0);
    EXPECT_TRUE(device->stop()) << "a stop handed to the machine is taken";
    EXPECT_EQ(machine.log, (std::vector<std::string>{"start", "locate 5.000", "stop"})) << "one stop for one stop";
    // The stop button of a stopped device still reaches the machine.
    machine.log.clear();
    // The device is already stopped at this point, yet the button must not be swallowed: the
    // machine may be running on its own.
    edit("stop", 1);
    EXPECT_TRUE(machine.heard("stop"));
}

TEST_F(MachineControlFixture, RelocateStopsARunningMachineLocatesItAndStartsItAgain)
{
    // With the transport chasing the machine, the transport's requested state tells whether the
    // machine was running and runs again.
    machine.chased = transport.get();
    const struct
    {
        bool running;
        std::vector<std::string> log;
    } cases[] = {
        {true, {"stop", "locate 6.000", "start"}},
        {false, {"locate 6.000"}},
    };
    for (const auto& c : cases) {
        standAt(1.0, 1.0);
        if (c.running)
            edit("start", 1);
        tickAt(1.1);
        // Makes sure that the case begins in the state it names before the log is cleared and the
        // relocate judged.
        ASSERT_EQ(transport->getRequestedState() == TGTransport::kRequestStart, c.running);
        machine.log.clear();
        // A running machine is stopped, located and started again; a standing one gets the locate
        // alone, since a start would set it going unasked.
        device->relocate(seconds(6.0));
        EXPECT_EQ(machine.log, c.log) << c.running;
        EXPECT_EQ(transport->getRequestedState() == TGTransport::kRequestStart, c.running) << c.running;
        tickAt(1.2);
        EXPECT_NEAR(transport->getPositionSeconds(), 6.0, 1e-9) << c.running;
        // Stops the running case so that the next one begins from a standing transport.
        device->stop();
        tickAt(1.3);
    }
}

TEST_F(MachineControlFixture, AFixedTempoEditWhileTheMachineRunsRelocatesItToTheSameBar)
{
    // This fixture has no project, so the test brings tracks of its own and holds them itself.
    IPtr<MTempoTrackEvent> tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
    IPtr<TSimpleSignatureTrack> signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    // A tempo edit moves the transport only in the fixed state.
    tempo->setFixedTempoMode(true);
    machine.chased = transport.get();
    standAt(4.0, 1.0);
    edit("start", 1);
    tickAt(1.1);
    ASSERT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    machine.log.clear();
    // Still at 4 s (tick 3840) while the start's lead time runs: at 60 BPM that bar lies at 8 s.
    static_cast<UFloatValue*>(device->getValue("tempo"))->editFloat(60.0f);
    EXPECT_EQ(machine.log, (std::vector<std::string>{"stop", "locate 8.000", "start"}));
    EXPECT_FLOAT_EQ(tempo->getFixedTempo(), 60.0f);
    device->stop();
    // The transport gives the tracks up before the test's own pointers to them go.
    transport->setTracks(nullptr, nullptr);
}

TEST_F(MachineControlFixture, FrameNudgesLocateOnlyTheMachine)
{
    standAt(10.0, 1.0);
    const double rate = transport->getFrameRate();
    // Rounds to the nearest frame, an exact half going down. At 25 frames per second 10 s gives
    // floor(250.49999999) = 250, so the nudges go to 251 / 25 = 10.040 and 249 / 25 = 9.960.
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
        // As the transport stays at 10 s, the second nudge counts from the same frame as the
        // first.
        EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 10.0) << c.value;
    }
}

TEST_F(MachineControlFixture, WindsTheMachineTakesGetTheirSpeedAndEndWithZero)
{
    // The sign of the speed is the direction: forward winds are positive, rewinds negative.
    const struct
    {
        const char* value;
        double speed;
    } cases[] = {{"forward", 4.0}, {"fastForward", 16.0}, {"rewind", -4.0}, {"fastRewind", -16.0}};
    for (const auto& c : cases) {
        machine.log.clear();
        edit(c.value, 1);
        EXPECT_EQ(machine.log, std::vector<std::string>{"wind " + TestMachine::text(c.speed)}) << c.value;
        // Moving and winding are two states: a wind the machine has taken counts as moving, while
        // winding stands for the device doing the work itself.
        EXPECT_TRUE(device->isMoving()) << c.value;
        EXPECT_FALSE(device->isWinding()) << c.value << ": the machine winds, not the device";
        edit(c.value, 0);
        EXPECT_EQ(machine.log.back(), "wind 0.000") << c.value;
        EXPECT_FALSE(device->isMoving()) << c.value;
    }
    // The stop button ends a wind the machine runs.
    edit("forward", 1);
    ASSERT_TRUE(device->isMoving());
    // Here the machine gets "stop" as its last call and not "wind 0.000", which is what letting
    // the button go sends.
    edit("stop", 1);
    EXPECT_FALSE(device->isMoving());
    EXPECT_EQ(machine.log.back(), "stop");
}

TEST_F(MachineControlFixture, WindTheMachineRefusesRunsHereAndLocatesTheMachineAlong)
{
    standAt(10.0, 1.0);
    // Tells the device that the transport now stands at 10 s, so its own wind counts from there.
    device->onChanged(transport.get(), kMsgChanged);
    machine.refuseAll();
    machine.log.clear();
    edit("forward", 1);
    // The wind is offered first; after the refusal the machine is stopped, and from then on it is
    // led by locates.
    EXPECT_EQ(machine.log, (std::vector<std::string>{"wind 4.000", "stop"}));
    EXPECT_TRUE(device->isWinding());
    tickAt(2.0);
    idle();
    // One second of clock time at speed 4 takes the wind from 10 s to 10 + 4 x 1 = 14 s.
    EXPECT_NEAR(device->getDisplayPosition(), 14.0, 1e-6);
    EXPECT_EQ(machine.log.back(), "locate 14.000");
    device->followExternalPosition(seconds(30.0));
    EXPECT_NEAR(device->getDisplayPosition(), 14.0, 1e-6) << "the machine's position is ignored meanwhile";
    edit("forward", 0);
    // The machine is told of the end even though it refused the wind.
    EXPECT_EQ(machine.log.back(), "wind 0.000");
    EXPECT_FALSE(device->isWinding());
    device->followExternalPosition(seconds(30.0));
    EXPECT_NEAR(device->getDisplayPosition(), 30.0, 1e-6) << "once the wind ends the machine's position counts again";
}

TEST_F(MachineControlFixture, StopWhileWindingHereReleasesTheWindAndHearsTheMachineAgain)
{
    standAt(10.0, 1.0);
    device->onChanged(transport.get(), kMsgChanged);
    machine.refuseAll();
    edit("fastForward", 1);
    ASSERT_TRUE(device->isWinding());
    tickAt(2.0);
    idle();
    // Fast forward runs at 16, so one second leads from 10 s to 26 s.
    ASSERT_NEAR(device->getDisplayPosition(), 26.0, 1e-6);
    edit("stop", 1);
    EXPECT_FALSE(device->isWinding());
    // The stop has to release the panel's button as well, or it would still look pressed; the
    // other three are checked along with it.
    for (const char* name : {"forward", "fastForward", "rewind", "fastRewind"})
        EXPECT_EQ(valueOf(name), 0) << name;
    EXPECT_NEAR(position(), 26.0, 1e-6) << "the stop leaves the time where the wind got to";
    device->followExternalPosition(seconds(30.0));
    EXPECT_NEAR(device->getDisplayPosition(), 30.0, 1e-6) << "the machine's position counts again";
}

TEST_F(MachineControlFixture, ShuttlePlayTheMachineTakesLeavesTheTransportAlone)
{
    edit("shuttleFw 2x", 1);
    EXPECT_EQ(machine.log, std::vector<std::string>{"shuttle 2.000"});
    // The transport keeps its own clock and the jog switch stays off: the device must not start a
    // jog beside the shuttle the machine runs.
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(valueOf("jogActive"), 0);
    EXPECT_TRUE(device->isMoving());
    edit("shuttleFw 2x", 0);
    EXPECT_EQ(machine.log.back(), "shuttle 0.000");
    EXPECT_FALSE(device->isMoving());
}

// Once the machine has refused the shuttle it is neither offered a wind for it nor left to end
// it: the device jogs, and stops its jog when the button is let go, whatever the machine answers.
TEST_F(MachineControlFixture, ShuttlePlayTheMachineRefusesJogsHereUntilLetGo)
{
    // The four cases are the combinations of the two answers. The expected log is the same in
    // each, which shows that neither answer has a say after the refusal.
    const struct
    {
        bool takesWind;
        bool takesShuttleEnd;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    double clock = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wind taken " << c.takesWind << ", end taken " << c.takesShuttleEnd);
        standAt(10.0, clock);
        device->onChanged(transport.get(), kMsgChanged);
        machine.takesShuttle = false;
        machine.takesWind = c.takesWind;
        machine.takesShuttleEnd = c.takesShuttleEnd;
        machine.log.clear();
        edit("shuttleBw 1/2x", 1);
        // No "wind" entry may appear, not even where the machine would have taken one.
        EXPECT_EQ(machine.log, (std::vector<std::string>{"shuttle -0.500", "stop"}));
        EXPECT_EQ(transport->state, kTransportJog);
        EXPECT_EQ(valueOf("rewind"), 1);
        EXPECT_TRUE(device->isWinding());
        edit("shuttleBw 1/2x", 0);
        // No tick passes between press and release, so the jog has got no further than 10 s, and
        // that is where the machine is located at the end.
        const std::vector<std::string> jogged{"shuttle -0.500", "stop", "shuttle 0.000", "stop", "locate 10.000"};
        EXPECT_EQ(machine.log, jogged) << "the device's own jog ends where it got to";
        EXPECT_EQ(transport->state, kTransportOwnClock);
        EXPECT_EQ(valueOf("rewind"), 0);
        EXPECT_EQ(valueOf("jogActive"), 0);
        EXPECT_FALSE(device->isWinding());
        // The clock time goes on from case to case, so it never runs backwards for the transport.
        clock += 1.0;
    }
}

// The machine is located along a shuttle the device runs itself in either direction, and the
// shown position of the mouse does not move it meanwhile.
TEST_F(MachineControlFixture, ShuttleTheMachineRefusesLocatesItAlongEitherWay)
{
    // One second at single speed moves the position by one second: 10 + 1 = 11 forwards and 10 - 1
    // = 9 backwards.
    const struct
    {
        const char* button;
        double reached;
    } cases[] = {{"shuttleFw 1x", 11.0}, {"shuttleBw 1x", 9.0}};
    double clock = 1.0;
    for (const auto& c : cases) {
        standAt(10.0, clock);
        device->onChanged(transport.get(), kMsgChanged);
        machine.refuseAll();
        edit(c.button, 1);
        // Drops the refused offer and what followed it, so the single entry expected below is the
        // locate sent during the shuttle.
        machine.log.clear();
        tickAt(clock + 1.0);
        idle();
        EXPECT_EQ(machine.log, std::vector<std::string>{"locate " + TestMachine::text(c.reached)}) << c.button;
        device->setDisplayPosition(20.0);
        // The machine follows the mouse by default, so without the running shuttle this position
        // would have been sent to it.
        EXPECT_EQ(machine.log.size(), 1u) << c.button << ": a shown position does not locate the machine";
        edit(c.button, 0);
        clock += 2.0;
    }
}

TEST_F(MachineControlFixture, ShuttleWheelOffersItsSpeedAndItsDeadZoneEndsTheShuttle)
{
    edit("shuttleSpeed", 700);
    EXPECT_EQ(machine.log, std::vector<std::string>{"shuttle 1.333"});
    EXPECT_EQ(transport->state, kTransportOwnClock);
    // The wheel does not press start: the machine runs the shuttle and the panel's transport stays
    // as it was.
    EXPECT_EQ(valueOf("start"), 0);
    EXPECT_TRUE(device->isMoving());
    // 500 lies in the wheel's dead zone, which ends the shuttle with speed 0 instead of offering a
    // very slow one.
    edit("shuttleSpeed", 500);
    EXPECT_EQ(machine.log.back(), "shuttle 0.000");
    EXPECT_FALSE(device->isMoving());
}

TEST_F(MachineControlFixture, ShuttleWheelTheMachineRefusedEndsHereInTheDeadZoneThoughTheMachineTakesTheEnd)
{
    testing::RecordingClock clock;
    // The device now runs its shuttle on a clock that records the speeds it is started with, so
    // the test can see how that shuttle ends.
    device->setShuttleClockProvider(&clock);
    machine.takesShuttle = false;
    machine.takesWind = false;
    edit("shuttleSpeed", 700);
    ASSERT_EQ(transport->state, kTransportJog);
    EXPECT_EQ(valueOf("forward"), 1);
    edit("shuttleSpeed", 500);
    EXPECT_EQ(machine.log.back(), "shuttle 0.000");
    // One start for the shuttle and a second with speed 0 to end it. The machine accepted the
    // "shuttle 0.000", but that must not keep the device from ending its own.
    ASSERT_EQ(clock.starts.size(), 2u) << "the device's own shuttle is ended too";
    EXPECT_EQ(clock.starts.back(), 0.0);
    EXPECT_EQ(valueOf("forward"), 0);
    // Ends the jog before the clock is taken away. The clock is a local of the test, so the device
    // must not keep its pointer beyond this scope.
    edit("stop", 1);
    device->setShuttleClockProvider(nullptr);
}

TEST_F(MachineControlFixture, ShownPositionLocatesTheMachineAtOnceOnlyWhileItFollowsTheMouse)
{
    tickAt(1.0);
    device->setDisplayPosition(7.0);
    EXPECT_EQ(machine.log, std::vector<std::string>{"locate 7.000"});
    // The machine was located at once, so no second, delayed locate may be left waiting.
    EXPECT_FALSE(device->hasDelayedLocate());
    device->setMachineFlag(TransportDevice::kMachineFollowsMouse, false);
    machine.log.clear();
    device->setDisplayPosition(8.0);
    EXPECT_NEAR(device->getDisplayPosition(), 8.0, 1e-9);
    EXPECT_TRUE(device->hasDelayedLocate());
    // The wait from 1.0 to 3.5 lets the delay run out, the idle sends the locate, and the tick at
    // 3.6 lets the transport carry it out.
    tickAt(3.5);
    idle();
    tickAt(3.6);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 8.0) << "the delayed locate moves the transport";
    EXPECT_FALSE(machine.heard("locate 8.000")) << "a machine that does not follow the mouse is not located by it";
}

TEST_F(MachineControlFixture, DisplaysShownTheTransportsPositionAgainLeaveTheMachineAlone)
{
    standAt(4.0, 1.0);
    machine.log.clear();
    // The machine still follows the mouse here, so showing the position by way of
    // setDisplayPosition would have located it; this message has to take another way.
    FMessage message("LocateDisplays");
    EXPECT_EQ(device->notify(&message), 1);
    EXPECT_NEAR(device->getDisplayPosition(), 4.0, 1e-9);
    EXPECT_TRUE(machine.log.empty()) << "the display follows the transport; the machine is not located by it";
}

TEST_F(MachineControlFixture, DelayedLocateAfterJoggingTellsTheMachineTheJogEnded)
{
    // Without this the shown position would locate the machine at once and there would be no
    // delayed locate to test.
    device->setMachineFlag(TransportDevice::kMachineFollowsMouse, false);
    tickAt(1.0);
    edit("jogActive", 1);
    device->followExternalPosition(seconds(3.0));
    EXPECT_NEAR(device->getDisplayPosition(), 0.0, 1e-9) << "a jog without wind ignores the machine's position";
    device->setDisplayPosition(6.0);
    tickAt(3.5);
    idle();
    // The end of the jog is the single call: the machine is told to leave its jog but not sent to
    // 6 s, since it does not follow the mouse.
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
    // The two jog values may have sent calls of their own; from here on the log holds what the
    // idles send.
    machine.log.clear();
    clock.position = 12.0;
    // While jogging, the idle takes the position from the shuttle clock, shows it and passes it on
    // to the machine.
    idle();
    EXPECT_EQ(machine.log, std::vector<std::string>{"locate 12.000"});
    device->setMachineFlag(TransportDevice::kMachineFollowsJog, false);
    clock.position = 13.0;
    idle();
    EXPECT_NEAR(device->getDisplayPosition(), 13.0, 1e-9);
    // The size is still 1 because the log was not cleared: the second idle moved the display to 13
    // s but added no call.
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
    // Comparing the whole log also rules out a locate, which would move the machine merely because
    // settings were loaded.
    EXPECT_EQ(machine.log, std::vector<std::string>{"jog ended"});
}

TEST_F(MachineControlFixture, CycleOnTheMachineStopsItAtTheRightLocatorAndStartsItAgainBeforeTheLeft)
{
    machine.chased = transport.get();
    device->setMachineFlag(TransportDevice::kMachineAllowsCycle, true);
    // The pre-roll of 1 s before the left locator at 2 s is what makes the machine go back to 2 -
    // 1 = 1 s.
    device->setLocatorsSeconds(2.0, 4.0);
    device->setPreRoll(1.0);
    device->setPreRollOn(true);
    edit("cycle", 1);
    EXPECT_FALSE(transport->isCycleOn()) << "the machine cycles, not the transport";
    EXPECT_FALSE(device->isCycle());
    // Runs from 3 s at clock 2.0, so the tick at 3.5 puts the transport at 3 + 1.5 = 4.5 s, past
    // the right locator at 4 s.
    runFrom(3.0, 2.0);
    device->onChanged(transport.get(), kMsgChanged);
    EXPECT_EQ(valueOf("cycle"), 1) << "the panel shows the cycle asked for";
    machine.log.clear();
    // Shows a position still inside the cycle, so the next idle starts from one that calls for no
    // turn.
    idle();
    tickAt(3.5);
    idle();
    EXPECT_GT(device->getPosition(), 4.0) << "this idle showed the transport past the right locator";
    EXPECT_TRUE(machine.log.empty()) << "the idle's cycle step went by the position shown before it";
    // Three more idles see the turn through. Checking the log after fewer could find it
    // unfinished.
    idle();
    idle();
    idle();
    EXPECT_EQ(machine.log, (std::vector<std::string>{"stop", "locate 1.000", "start"}));
}

TEST_F(MachineControlFixture, TransportCyclesAsAskedWhenNoMachineDecidesTheCycle)
{
    device->setLocatorsSeconds(2.0, 4.0);
    edit("cycle", 1);
    ASSERT_TRUE(transport->isCycleOn()) << "a machine that does not decide the cycle leaves it to the transport";
    // Makes a step that sets the flag to the given value, so the table can use it both ways.
    const auto allowCycle = [](bool on) {
        return [on](MachineControlFixture& f) { f.device->setMachineFlag(TransportDevice::kMachineAllowsCycle, on); };
    };
    // The steps build on each other and must keep their order. "Attached again" hands the cycle
    // back to the machine without setting the flag, because detaching did not clear it.
    const struct
    {
        const char* change;
        std::function<void(MachineControlFixture&)> apply;
        bool transportCycles;
    } steps[] = {
        {"the machine may cycle", allowCycle(true), false},
        {"detached", [](MachineControlFixture& f) { f.detach(); }, true},
        {"attached again", [](MachineControlFixture& f) { f.attach(); }, false},
        {"the machine may no longer cycle", allowCycle(false), true},
        {"the machine may cycle again", allowCycle(true), false},
        {"flags reset", [](MachineControlFixture& f) { f.device->resetMachineFlags(); }, true},
    };
    for (const auto& step : steps) {
        step.apply(*this);
        EXPECT_EQ(transport->isCycleOn(), step.transportCycles) << step.change;
        EXPECT_EQ(device->isCycle(), step.transportCycles) << step.change;
        // The button shows that a cycle is asked for, whoever runs it, so it stays on through each
        // change.
        EXPECT_EQ(valueOf("cycle"), 1) << step.change;
    }
}

TEST_F(MachineControlFixture, MachineAttachedWhileTheTransportCyclesRunsTheCycle)
{
    // Without a machine the transport cycles by itself, which is the state the machine is to take
    // over from.
    detach();
    device->setLocatorsSeconds(2.0, 4.0);
    edit("cycle", 1);
    ASSERT_TRUE(transport->isCycleOn());
    // The flag is set while no machine is attached, so it is the attaching that moves the cycle
    // over.
    device->setMachineFlag(TransportDevice::kMachineAllowsCycle, true);
    attach();
    EXPECT_FALSE(transport->isCycleOn()) << "the machine cycles, not the transport";
    machine.chased = transport.get();
    runFrom(3.0, 2.0);
    device->onChanged(transport.get(), kMsgChanged);
    machine.log.clear();
    idle();
    tickAt(3.5);
    // The first idle shows the position past the right locator, at 4.5 s, and the other three
    // carry out the turn. With no pre-roll set the machine goes to the left locator itself, 2 s.
    for (int step = 0; step < 4; ++step)
        idle();
    EXPECT_EQ(machine.log, (std::vector<std::string>{"stop", "locate 2.000", "start"}));
}

TEST_F(MachineControlHeldFixture, StopCancelledUnderTheRecordLockLeavesTheMachineRunning)
{
    machine.chased = transport.get();
    tickAt(1.0);
    edit("record", 1);
    tickAt(1.5);
    ASSERT_EQ(perform("Lock Record"), 1);
    ASSERT_EQ(valueOf("recordLock"), 1);
    machine.log.clear();
    // The key is pressed before the stop is asked, so the answer is already waiting when the
    // question comes up: C cancels, and S further down stops.
    pressKey('C', U'c');
    device->stop();
    EXPECT_TRUE(machine.log.empty()) << "the user cancelled the stop";
    // A cancelled stop leaves the lock on as well, so the second stop has to ask again.
    EXPECT_EQ(valueOf("recordLock"), 1);
    pressKey('S', U's');
    device->stop();
    EXPECT_EQ(machine.log, std::vector<std::string>{"stop"}) << "one stop for the stop the user chose";
}

TEST_F(MachineControlFixture, DetachedMachineLeavesTransportAndMovingStateToTheDevice)
{
    edit("forward", 1);
    ASSERT_TRUE(device->isMoving());
    device->setExternalTarget(nullptr);
    device->setLocateTarget(nullptr);
    // The device must forget that it was moving, as no machine is left to report or end the wind.
    EXPECT_FALSE(device->isMoving()) << "the machine's wind is forgotten with it";
    machine.log.clear();
    // The button is let go after the machine has gone: its release must not call the machine, as
    // the empty log at the end shows.
    edit("forward", 0);
    tickAt(1.0);
    device->start();
    tickAt(1.1);
    // With no machine attached the device's start goes to the transport, the opposite of the first
    // test, where the transport was not asked.
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_TRUE(machine.log.empty());
}

} // namespace
} // namespace vorn
