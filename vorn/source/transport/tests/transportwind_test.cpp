// Tests of the transport device's jog mode, shuttle play, shuttle and jog wheels, the wind and
// shuttle commands held while their key is down, the stop question under the record lock, the
// transport displays and the posted panel message.
#include "transport/transportdevice.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "engine/mdatanode.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "collect/fmessenger.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/shell/tests/shelltesting.h"
#include "transport/itransportdisplay.h"
#include "transport/tests/transportdevicefixture.h"
#include "transport/ualphavalue.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace {

using TransportWindFixture = testing::DeviceOn<::testing::Test>;

// Keeps each position it is shown, in order, so the length of the list tells how often the display
// was called.
class RecordingDisplay : public ITransportDisplay
{
public:
    void showPosition(double seconds) override { shown.push_back(seconds); }
    std::vector<double> shown;
};

TEST(UAlphaValue, WrapsAndStepsByAnyAmountAndIsMadeByName)
{
    IPtr<UAlphaValue> value = IPtr<UAlphaValue>::adopt(new UAlphaValue(0, 1000, 500));
    EXPECT_EQ(value->getInt(), 500);
    // The range 0 to 1000 has 1001 values, so going round subtracts 1001: 500 + 600 = 1100 becomes
    // 99. Downwards, 99 - 200 = -101 becomes 900.
    value->stepUp(600);
    EXPECT_EQ(value->getInt(), 99) << "1100 wraps past 1000 to 99";
    value->stepDown(200);
    EXPECT_EQ(value->getInt(), 900);
    // 900 plus INT32_MAX does not fit into 32 bits, so this step would overflow a plain 32-bit
    // addition. The test asks just that the result stays in the range.
    value->stepUp(INT32_MAX);
    EXPECT_GE(value->getInt(), 0);
    EXPECT_LE(value->getInt(), 1000);
    IPtr<UAlphaValue> copy = IPtr<UAlphaValue>::adopt(static_cast<UAlphaValue*>(value->clone()));
    EXPECT_EQ(copy->getInt(), value->getInt());
    EXPECT_EQ(copy->getMax(), 1000);
    FUnknown* made = ClassFactory::instance()->createInstanceByName("UAlphaValue");
    ASSERT_NE(made, nullptr);
    auto* object = static_cast<CmObject*>(made);
    EXPECT_TRUE(object->isTypeOf("UAlphaValue"));
    EXPECT_TRUE(static_cast<UValue*>(object)->isWrapping());
    // The factory's object is held by a plain pointer, so its reference has to be given back by
    // hand, unlike the adopted values above.
    object->release();
}

TEST_F(TransportWindFixture, ShuttlePlayMovesAtItsSpeedInJogModeAndLocatesWhereItWasLetGo)
{
    standAt(10.0, 1.0);
    edit("shuttleFw 2x", 1);
    EXPECT_EQ(transport->state, kTransportJog);
    EXPECT_EQ(valueOf("jogActive"), 1);
    EXPECT_EQ(valueOf("forward"), 1);
    // The shuttle began at clock time 1.0, so 1.5 s have passed: 10 + 1.5 * 2 = 13. The idle step
    // carries the position to the display.
    tickAt(2.5);
    idle();
    EXPECT_NEAR(device->getDisplayPosition(), 13.0, 1e-6) << "1.5 s at twice the speed";
    edit("shuttleFw 2x", 0);
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(valueOf("jogActive"), 0);
    EXPECT_EQ(valueOf("forward"), 0);
    EXPECT_NEAR(position(), 13.0, 1e-6);
    // Letting go has already set the device's position; the transport's own position is checked
    // after the next tick.
    tickAt(2.6);
    EXPECT_NEAR(transport->getPositionSeconds(), 13.0, 1e-6) << "the transport went where the shuttle got to";
}

TEST_F(TransportWindFixture, ReverseShuttleOfARunningTransportPlaysOnWhereItWasLetGo)
{
    runFrom(20.0, 2.0);
    // Tells the device that the transport runs before the shuttle begins, as playing on after the
    // release depends on it.
    device->onChanged(transport.get(), kMsgChanged);
    ASSERT_TRUE(device->isRunning());
    edit("shuttleBw 4x", 1);
    EXPECT_EQ(transport->state, kTransportJog);
    EXPECT_EQ(valueOf("rewind"), 1);
    tickAt(3.0);
    idle();
    const double reached = device->getDisplayPosition();
    // Checks the direction alone: the shown position must lie before the 20 s where the shuttle
    // began.
    EXPECT_LT(reached, 20.0);
    edit("shuttleBw 4x", 0);
    tickAt(3.5);
    tickAt(3.6);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart) << "playback resumes";
}

TEST_F(TransportWindFixture, ShuttleWheelSpeedsFollowItsDeflection)
{
    testing::RecordingClock clock;
    device->setShuttleClockProvider(&clock);
    EXPECT_EQ(clock.jog, device->getValue("jog"));
    edit("shuttleSpeed", 500);
    EXPECT_TRUE(clock.starts.empty()) << "the centre is in the dead zone";
    edit("shuttleSpeed", 550);
    EXPECT_TRUE(clock.starts.empty()) << "the dead zone holds its edges";
    // The dead zone reaches 50 to either side of the centre 500, and the speed grows evenly from
    // its edge to 4 at the end of the wheel. For 700 that is (700 - 550) / 450 * 4 = 4/3, for 300
    // it is (300 - 450) / 450 * 4 = -4/3.
    struct Case
    {
        int32_t value;
        double speed;
    } cases[] = {{1000, 4.0}, {0, -4.0}, {700, 4.0 / 3.0}, {300, -4.0 / 3.0}};
    for (const Case& c : cases) {
        clock.starts.clear();
        edit("shuttleSpeed", c.value);
        ASSERT_FALSE(clock.starts.empty()) << c.value;
        EXPECT_NEAR(clock.starts.front(), c.speed, 1e-4) << c.value;
        EXPECT_EQ(transport->state, kTransportJog);
    }
    // Let go outside the dead zone: the clock is started without a new speed.
    device->getValue("shuttleSpeed")->setEditing(false);
    clock.starts.clear();
    edit("shuttleSpeed", 900);
    ASSERT_EQ(clock.starts.size(), 1u);
    EXPECT_EQ(clock.starts.front(), 0.0);
    // The clock is a local of this test, so the device must let go of it before the test returns.
    device->setShuttleClockProvider(nullptr);
}

TEST_F(TransportWindFixture, JogStepsWrapAroundTheWheelAndEnterJogMode)
{
    // A step is 100. One that would pass an end lands on the opposite end and drops the rest: 950
    // + 100 gives 0, not 49, and 50 - 100 gives 1000. This differs from the stepping of
    // UAlphaValue tested above.
    struct Case
    {
        int32_t from;
        const char* step;
        int32_t to;
    } cases[] = {{500, "jogRight", 600}, {950, "jogRight", 0}, {50, "jogLeft", 1000}, {500, "jogLeft", 400}};
    for (const Case& c : cases) {
        device->getValue("jog")->setInt(c.from);
        edit(c.step, 1);
        EXPECT_EQ(valueOf("jog"), c.to) << c.from << " " << c.step;
        EXPECT_EQ(valueOf(c.step), 0) << "the step button springs back";
    }
    EXPECT_EQ(transport->state, kTransportJog);
    EXPECT_EQ(valueOf("jogActive"), 1);
    edit("stop", 1);
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(valueOf("jogActive"), 0);
}

TEST_F(TransportWindFixture, StartInJogModeWaitsForAHoldingClockAndDropsItAfterASecond)
{
    testing::RecordingClock clock;
    // A clock that can hold makes the device put off a start pressed in jog mode until the clock
    // comes to rest.
    clock.canHold = true;
    device->setShuttleClockProvider(&clock);
    tickAt(1.0);
    edit("shuttleFw 1x", 1);
    ASSERT_EQ(transport->state, kTransportJog);
    edit("start", 1);
    EXPECT_TRUE(clock.isHolding());
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart) << "the start waits";
    // The start was pressed at clock time 1.0, so 1.5 s have now passed, more than the one second
    // it may wait. The idle step after the tick drops it.
    tickAt(2.5);
    idle();
    EXPECT_FALSE(clock.isHolding()) << "the waiting start is dropped after a second";
    // A clock that comes to rest ends jog mode and the waiting start starts.
    edit("start", 1);
    EXPECT_TRUE(clock.isHolding());
    clock.active = false;
    idle();
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    device->setShuttleClockProvider(nullptr);
}

TEST_F(TransportWindFixture, DisplaysAreToldEveryNewShownPositionUntilRemoved)
{
    RecordingDisplay first, second;
    device->addTransportDisplay(&first);
    device->addTransportDisplay(&second);
    // Adding a display a second time must have no effect, or first would be told twice for one
    // change.
    device->addTransportDisplay(&first);
    device->locate(seconds(5.0));
    idle();
    // The second idle step finds the position unchanged and must tell the displays nothing.
    idle();
    ASSERT_EQ(first.shown.size(), 1u) << "added once, told once per change";
    EXPECT_DOUBLE_EQ(first.shown.front(), 5.0);
    EXPECT_EQ(second.shown, first.shown);
    device->removeTransportDisplay(&first);
    device->locate(seconds(7.0));
    idle();
    EXPECT_EQ(first.shown.size(), 1u);
    ASSERT_EQ(second.shown.size(), 2u);
    EXPECT_DOUBLE_EQ(second.shown.back(), 7.0);
    device->removeTransportDisplay(&second);
}

TEST_F(TransportWindFixture, PostedMessageReachesThePanelLater)
{
    device->displayMessage(u"Synchronised");
    String text;
    device->getMessage(text);
    EXPECT_EQ(std::string(text.text8()), "Offline") << "not before the message is delivered";
    // Runs the posted messages by hand; until then the panel keeps its earlier text.
    FMessenger::instance()->deliverPostedMessages();
    device->getMessage(text);
    EXPECT_EQ(std::string(text.text8()), "Synchronised");
}

TEST_F(TransportWindFixture, UnknownShuttleVariantIsRefused)
{
    // A speed without a shuttle button must not fall back to another one: the command answers -1
    // and the transport does not enter jog mode.
    EXPECT_EQ(perform("Shuttle Play 3x"), -1);
    EXPECT_EQ(perform("Shuttle Play Reverse 1/16x"), -1);
    EXPECT_EQ(transport->state, kTransportOwnClock);
}

// With a headless display and a GUI controller: keys held, alerts answered.
struct TransportHeldFixture : testing::DeviceOn<shelltest::ShellTest>
{
    // Advances the clock by a tenth of a second at every idle pass and lets the key go after
    // the given number of passes; with repeats set the key repeats at every pass before.
    class KeyReleaser : public CmObject
    {
    public:
        KeyReleaser(TransportHeldFixture& fixture, uint8_t key, int passes) : fixture_(fixture), key_(key), passes_(passes)
        {
        }
        int64_t notify(FMessage* message) override
        {
            if (!message->isId("Idle"))
                return 0;
            ++seen;
            // Nothing else moves the clock while a command holds its key, so the distance wound
            // follows from the number of idle passes.
            fixture_.clock += 0.1;
            fixture_.tickAt(fixture_.clock);
            // With passes_ at 6, passes 1 to 5 post a repeated key press and pass 6 posts the
            // release. Passes after that post nothing, although they still advance the clock.
            if (repeats && seen < passes_)
                fixture_.display().postKey(key_, true);
            if (seen == passes_)
                fixture_.display().postKey(key_, false);
            return 1;
        }
        int seen = 0;
        bool repeats = false;

    private:
        TransportHeldFixture& fixture_;
        uint8_t key_;
        int passes_;
    };
    // Records from 1.5 s on under the record lock.
    void recordLocked()
    {
        tickAt(1.0);
        edit("record", 1);
        tickAt(1.5);
        ASSERT_EQ(perform("Lock Record"), 1);
    }
    // Clock time in seconds. KeyReleaser advances it, so tests that use one pass this value to
    // standAt() to begin from the same time.
    double clock = 1.0;
};

// The Windows virtual key of the plus on the numeric pad, the key that UKeyType::kPadAdd stands
// for in the commands below.
constexpr uint8_t kVkAdd = 0x6B;

TEST_F(TransportHeldFixture, ForwardKeyWindsWhileHeldAndLocatesWhereItGotWhenLetGo)
{
    standAt(10.0, clock);
    KeyReleaser releaser(*this, kVkAdd, 10);
    // The releaser has to be in place before the command runs: perform() returns only once the key
    // is let go, and the releaser is what lets it go.
    controller().addIdleClient(&releaser);
    // The key must already be down when the command starts, since the command winds while its key
    // is held.
    display().postKey(kVkAdd, true);
    EXPECT_EQ(perform("Forward", int32_t(UKeyCode(0, UKeyType::kPadAdd, 0).pack())), 1);
    controller().removeIdleClient(&releaser);
    EXPECT_GE(releaser.seen, 10) << "the user interface ran while the key was held";
    EXPECT_EQ(valueOf("forward"), 0);
    EXPECT_FALSE(device->isWinding());
    // One second of clock at the wind speed 4.
    EXPECT_NEAR(position(), 14.0, 0.45);
    // Ten passes of 0.1 s at speed 4 give 4 s. One pass is worth 0.4 s, so the bounds leave room
    // for one more or less.
    EXPECT_GT(position(), 13.0);
}

TEST_F(TransportHeldFixture, TheRepeatsOfAHeldKeyEndWithItsHoldAndWaitForNoFurtherRun)
{
    standAt(10.0, clock);
    KeyReleaser releaser(*this, kVkAdd, 6);
    releaser.repeats = true;
    controller().addIdleClient(&releaser);
    display().postKey(kVkAdd, true);
    EXPECT_EQ(perform("Forward", int32_t(UKeyCode(0, UKeyType::kPadAdd, 0).pack())), 1);
    controller().removeIdleClient(&releaser);
    ASSERT_GE(releaser.seen, 6);
    EXPECT_EQ(valueOf("forward"), 0);
    // The releaser posted five repeats during the hold. The command must have taken them off the
    // queue itself, or each would start it again after the release.
    EXPECT_EQ(display().queuedKeyPress(false), 0) << "no repeat is left to run the command again";
    EXPECT_GE(display().countPendingEvents(), 1) << "the release is still to come";
}

TEST_F(TransportHeldFixture, WindCommandsWithoutAKeyToggleAsMenusDo)
{
    standAt(10.0, clock);
    // Without a key there is nothing to wait for, so the command returns with the wind still on,
    // and the same command switches it off.
    EXPECT_EQ(perform("Fast Forward"), 1);
    EXPECT_TRUE(device->isWinding());
    EXPECT_EQ(valueOf("fastForward"), 1);
    EXPECT_EQ(perform("Fast Forward"), 1);
    EXPECT_FALSE(device->isWinding());
    // A key whose virtual key is unknown also toggles.
    EXPECT_EQ(perform("Rewind", int32_t(UKeyCode(u',', 0, 0).pack())), 1);
    EXPECT_TRUE(device->isWinding());
    EXPECT_EQ(perform("Rewind", int32_t(UKeyCode(u',', 0, 0).pack())), 1);
    EXPECT_FALSE(device->isWinding());
}

TEST_F(TransportHeldFixture, ShuttlePlayKeyShuttlesWhileHeld)
{
    standAt(10.0, clock);
    KeyReleaser releaser(*this, 'S', 5);
    controller().addIdleClient(&releaser);
    display().postKey('S', true);
    // Character keys are coded by their distance from '0', hence 'S' - '0'. Five passes of 0.1 s
    // at half speed take the position from 10 back to 9.75, and the tolerance covers one pass of
    // 0.05 s.
    EXPECT_EQ(perform("Shuttle Play Reverse 1/2x", int32_t(UKeyCode(0, UKeyType::kCharacterKey + ('S' - '0'), 0).pack())), 1);
    controller().removeIdleClient(&releaser);
    EXPECT_EQ(valueOf("shuttleBw 1/2x"), 0);
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_NEAR(position(), 10.0 - 0.5 * 0.5, 0.06) << "half a second back at half speed";
}

TEST_F(TransportHeldFixture, StopUnderTheRecordLockAsksAndCancelKeepsRecording)
{
    edit("record", 1);
    ASSERT_EQ(valueOf("record"), 1);
    EXPECT_EQ(perform("Lock Record"), 1);
    EXPECT_EQ(valueOf("recordLock"), 1);
    EXPECT_FALSE(device->getValue("record")->isEnabled());
    // Under the lock the command still answers 1 but leaves the record button lit, and
    // setRecord(false) changes nothing either.
    EXPECT_EQ(perform("Record"), 1);
    EXPECT_EQ(valueOf("record"), 1);
    device->setRecord(false);
    EXPECT_EQ(valueOf("record"), 1);
    // The answer is queued before the stop, because the question runs inside edit() until a key
    // ends it. Escape counts as Cancel.
    pressKey(shelltest::kVkEscape);
    edit("stop", 1);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question took the key";
    EXPECT_EQ(valueOf("stop"), 0);
    EXPECT_EQ(valueOf("record"), 1);
    EXPECT_EQ(valueOf("recordLock"), 1);
    pressKey('C', U'c');
    edit("stop", 1);
    EXPECT_EQ(valueOf("recordLock"), 1) << "Cancel keeps recording";
    EXPECT_EQ(perform("Unlock Record"), 1);
    EXPECT_TRUE(device->getValue("record")->isEnabled());
    EXPECT_EQ(perform("Record"), 1);
    EXPECT_EQ(valueOf("record"), 0);
}

// The ways a stop is asked for: the Stop button, the Stop command, the device's stop.
struct StopWay
{
    const char* name;
    // A plain function pointer is enough, since the lambdas in the list below capture nothing and
    // get the fixture as an argument.
    void (*stop)(TransportHeldFixture& fixture);
};

// GoogleTest finds this by its name and argument type and prints the way's name in place of the
// raw bytes of the struct.
void PrintTo(const StopWay& way, std::ostream* out) { *out << way.name; }

class CancelledStop : public TransportHeldFixture, public ::testing::WithParamInterface<StopWay>
{
};

// However the stop was asked for, one cancelled under the record lock leaves the lights showing
// the running transport: Start lit, Stop dark.
TEST_P(CancelledStop, LeavesStartLitAndStopDark)
{
    ASSERT_NO_FATAL_FAILURE(recordLocked());
    ASSERT_TRUE(transport->isRecording());
    // The recording's changes have reached the panel, as the idle passes while it records bring
    // them: nothing that the question's run delivers lights the buttons.
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(valueOf("start"), 1);
    pressKey('C', U'c');
    GetParam().stop(*this);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question took the key";
    EXPECT_EQ(valueOf("start"), 1);
    EXPECT_EQ(valueOf("stop"), 0);
    tickAt(2.0);
    EXPECT_TRUE(transport->isRecording()) << "Cancel keeps recording";
    EXPECT_EQ(valueOf("start"), 1);
    EXPECT_EQ(valueOf("stop"), 0);
    // Ends with a stop that is confirmed, so the record lock is gone before the fixture is taken
    // down.
    pressKey('S', U's');
    edit("stop", 1);
    EXPECT_FALSE(transport->isRecordLocked());
}

// The three ways report a cancelled stop differently: the command still answers 1, while the
// device's stop() answers false. The last lambda builds the test names from the ways' names, which
// must therefore be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, CancelledStop,
    ::testing::Values(StopWay{"Button", [](TransportHeldFixture& f) { f.edit("stop", 1); }},
                      StopWay{"Command", [](TransportHeldFixture& f) { EXPECT_EQ(f.perform("Stop"), 1); }},
                      StopWay{"Device", [](TransportHeldFixture& f) { EXPECT_FALSE(f.device->stop()); }}),
    [](const ::testing::TestParamInfo<StopWay>& info) { return std::string(info.param.name); });

TEST_F(TransportHeldFixture, StopAnsweredWithStopEndsTheLockAndTheRecording)
{
    ASSERT_NO_FATAL_FAILURE(recordLocked());
    ASSERT_TRUE(transport->isRecordLocked());
    pressKey('S', U's');
    edit("stop", 1);
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_EQ(valueOf("recordLock"), 0);
    EXPECT_FALSE(transport->isRecordLocked());
    EXPECT_TRUE(device->getValue("record")->isEnabled());
    // The transport carries out the stop with a tick, so the recording is checked after one.
    tickAt(2.0);
    // The stop was carried out although the question's modal run lit the buttons meanwhile.
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_FALSE(transport->isRecording());
}

TEST_F(TransportHeldFixture, WindButtonsPressedWithShiftWindAtTheFastSpeed)
{
    struct Case
    {
        const char* button;
        uint32_t modifiers;
        double factor;
    };
    const Case cases[] = {{"forward", UModifier::kShift, 16.0}, {"rewind", UModifier::kShift, 16.0},
                          {"forward", 0, 4.0},                  {"fastForward", UModifier::kShift, 16.0}};
    for (const Case& c : cases) {
        standAt(10.0, clock);
        controller().setModifiers(c.modifiers);
        device->getValue(c.button)->editInt(1);
        // The modifier is taken away before the factor is read: the speed is fixed when the button
        // is pressed and does not follow Shift afterwards.
        controller().setModifiers(0);
        EXPECT_TRUE(device->isWinding()) << c.button;
        EXPECT_DOUBLE_EQ(device->getCurrentWindFactor(), c.factor) << c.button << " " << c.modifiers;
        device->getValue(c.button)->editInt(0);
        EXPECT_FALSE(device->isWinding()) << c.button;
        // Moves on by a second so that the next case stands at a later clock time.
        clock += 1.0;
    }
}

TEST_F(TransportHeldFixture, MarkerButtonsPressedWithAModifierSetTheirMarkerOrLocator)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    auto* track = new MMarkerTrackEvent(ConstString("Marker"));
    ASSERT_TRUE(root->getListNode()->addEvent(track));
    root->setRoot(root.get());
    // Marker 10 starts at 4.0, away from the 6.0 where the transport will stand, so the press with
    // Shift has to move it.
    ASSERT_TRUE(track->setMarker(4.0, 10));
    device->setMarkerSource(track);
    standAt(6.0, 1.0);
    controller().setModifiers(UModifier::kShift);
    device->findValue(1209)->editInt(1); // "markerButton10"
    device->getValue("markerButtonR")->editInt(1);
    controller().setModifiers(0);
    double at = 0.0;
    ASSERT_TRUE(track->getMarker(10, at));
    EXPECT_DOUBLE_EQ(at, 6.0);
    EXPECT_DOUBLE_EQ(transport->getRightLocator().getSeconds(), 6.0);
    // Setting the marker and the right locator must not move the transport itself.
    EXPECT_DOUBLE_EQ(position(), 6.0);
    standAt(1.0, 1.1);
    // The button value is still 1 from the press with Shift. It goes back to 0 first, so that the
    // next edit to 1 is a new press.
    device->findValue(1209)->editInt(0);
    device->findValue(1209)->editInt(1);
    EXPECT_DOUBLE_EQ(position(), 6.0) << "without a modifier it goes there";
    // The device drops the track before the root that holds it is released at the end of the test.
    device->setMarkerSource(nullptr);
}

} // namespace
} // namespace vorn
