// Tests of the transport device: its values, locating, the panel actions on the global
// transport, the follow-up of the transport and the "Transport" commands, driven through the
// command manager as keys and menus drive them.
#include "transport/transportdevice.h"

#include "collect/fattributes.h"
#include "collect/tests/testlanguage.h"
#include "engine/mdatanode.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "collect/fmemorystream.h"
#include "base/classfactory.h"
#include "base/fuid.h"
#include "base/tests/testchangehub.h"
#include "base/updatehandler.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/values/ustringvalue.h"
#include "midi/pcapturebuffer.h"
#include "midi/pmidievent.h"
#include "midi/pmidiport.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/testtracks.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportcommands.h"
#include "transport/transportvaluetable.h"
#include "transport/ttimedomainvalue.h"
#include "transport/ttempovalue.h"
#include "transport/ttimevalue.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Drives a transport device over a stepped clock and checks both what the device shows and what
// the transport does. A test edits a value, locates or runs a command and then calls tickAt,
// because the transport takes up requests at a tick. After that, follow passes the transport's
// change back to the device, which brings its lights, locators and positions into line. "Idle"
// messages move the display, the winding and the meters. Derived fixtures add stored state,
// registered commands and a project with markers.
struct TransportDeviceFixture : testing::TransportFixture
{
    IPtr<TransportDevice> device;

    void SetUp() override
    {
        TransportFixture::SetUp();
        device = IPtr<TransportDevice>::adopt(new TransportDevice());
        ASSERT_TRUE(device->activate());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the device is switched off and released before the base fixture is
        // torn down.
        device->deactivate();
        device = nullptr;
        TransportFixture::TearDown();
    }
    // The transport's deferred change reaching the device.
    void follow() { device->onChanged(transport.get(), kMsgChanged); }
    // The name must be one the device knows. getValue answers null for others, and the result is
    // used here unchecked.
    int32_t valueOf(const char* name) { return device->getValue(name)->getInt(); }
    // editInt stands for a press or an entry by the user, so the device acts on it; tests that
    // merely want a value to hold a number use setInt.
    void edit(const char* name, int32_t state) { device->getValue(name)->editInt(state); }
    // Located at 10 s, the clock at 1 s, with a pre-roll of the length in seconds.
    void locateAtTenWithPreRoll(double preRoll)
    {
        device->locate(seconds(10.0));
        tickAt(1.0);
        edit("usePreRoll", 1);
        // The length is set without reporting an edit; the switch above is what makes the device
        // use it.
        static_cast<TTimeValue*>(device->getValue("preRoll"))->setTime(seconds(preRoll));
    }
    // The position of the device itself. It can differ from what shown() returns, because
    // setPosition moves the display first and the position follows later.
    double position()
    {
        TTime time;
        device->getPosition(time);
        return time.getSeconds();
    }
    double shown()
    {
        TTime time;
        device->getDisplayPosition(time);
        return time.getSeconds();
    }
    // Runs the command as a menu does, through the global command interpreter.
    int32_t perform(const char* category, const char* name)
    {
        // The answer is 1 when the command was taken and 0 when nobody handled it.
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
        return interpretAction(action.get(), true);
    }
    // Passing false asks whether the command could run now and carries nothing out.
    int32_t ask(const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Transport", name));
        return interpretAction(action.get(), false);
    }
    // Locates at the clock time; the transport stands at the position and is asked to start
    // nothing.
    void locateStartingNothing(double position, double clock)
    {
        // Used after playback to prove that no start is left over: the transport must stand
        // exactly at the new position, located and not asked to run.
        device->locate(seconds(position));
        tickAt(clock);
        EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart);
        EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
        EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), position);
    }
    // Plays from the position for the given seconds of clock time, starting at clock 10 s.
    void playFromFor(double from, double length)
    {
        // The locate gets a tick of its own before the start is requested. A start requested at
        // 9.8 takes effect at clock 10 s, so after the loop the position is from + length, give or
        // take one 10 ms step. The 1e-9 keeps the last step from being lost to the rounding error
        // that builds up when 0.01 is added repeatedly.
        device->locate(seconds(from));
        tickAt(9.8);
        edit("start", 1);
        tickAt(9.8);
        for (double t = 10.0; t <= 10.0 + length + 1e-9; t += 0.01)
            tickAt(t);
        follow();
    }
};

TEST_F(TransportDeviceFixture, EveryRowOfTheTableIsAValueFoundByNameAndTag)
{
    // The count guards the table as a whole; a row added or removed has to be reflected here and
    // in the index checks at the end of the test.
    ASSERT_EQ(TransportValueTable::getRowCount(), 92);
    for (int32_t i = 0; i < TransportValueTable::getRowCount(); ++i) {
        const TransportValueRow* row = TransportValueTable::getRow(i);
        UValue* value = device->getValue(row->name);
        ASSERT_NE(value, nullptr) << row->name;
        EXPECT_EQ(value->getTag(), row->tag) << row->name;
        // The name and the tag must lead to the same object, not to two values that happen to be
        // equal.
        EXPECT_EQ(device->findValue(row->tag), value) << row->name;
        EXPECT_EQ(value->getControllerObject(), device.get()) << row->name;
        // Just the switch and integer rows are compared with the row's integer range and initial
        // value.
        if (row->kind == TransportValueKind::kSwitch || row->kind == TransportValueKind::kInteger) {
            EXPECT_EQ(value->getMin(), row->minimum) << row->name;
            EXPECT_EQ(value->getMax(), row->maximum) << row->name;
            EXPECT_EQ(value->getInt(), row->initial) << row->name;
        }
        String name;
        EXPECT_EQ(device->describeValue(1, i, name), row->tag);
        EXPECT_EQ(std::string(name.text8()), row->name);
    }
    String untouched(ConstString("kept"));
    // The first argument selects the question: 0 asks for the number of rows, 1 for the tag and
    // name at an index. Index 92 is one past the last row; it and -1 are answered with -1, and the
    // caller's string keeps its text.
    EXPECT_EQ(device->describeValue(0, 0, untouched), 92);
    EXPECT_EQ(device->describeValue(1, 92, untouched), -1);
    EXPECT_EQ(device->describeValue(1, -1, untouched), -1);
    EXPECT_EQ(std::string(untouched.text8()), "kept");
    EXPECT_EQ(device->getValue("noSuchValue"), nullptr);
    EXPECT_EQ(device->getValue(nullptr), nullptr);
}

TEST_F(TransportDeviceFixture, StartsStoppedOfflineWithCentredWheelsAndHiddenButtons)
{
    EXPECT_EQ(valueOf("stop"), 1);
    EXPECT_EQ(valueOf("start"), 0);
    // The shuttle and jog wheels rest at 500, which is their centre.
    EXPECT_EQ(valueOf("shuttleSpeed"), 500);
    EXPECT_EQ(valueOf("jog"), 500);
    EXPECT_EQ(valueOf("shuttleMode"), 1);
    String message;
    device->getMessage(message);
    EXPECT_EQ(std::string(message.text8()), "Offline");
    String combined;
    device->getValue("midiRecordModesCombined")->toString(combined);
    // Without a loaded translation the texts are the lookup keys themselves, including the "[RM]"
    // part.
    EXPECT_EQ(std::string(combined.text8()), "New[RM]/Mix[RM]");
    // These buttons are reached by tag. The run from 1000 ends at 1011, so 1012 must find nothing.
    for (int32_t tag : {1000, 1011, 1100, 1111, 1300, 1301, 1302, 1303, 4121}) {
        UValue* hidden = device->findValue(tag);
        ASSERT_NE(hidden, nullptr) << tag;
        EXPECT_EQ(hidden->getTag(), tag);
    }
    EXPECT_EQ(device->findValue(1012), nullptr);
    UValue* prerolling = device->getValue("prerolling");
    ASSERT_NE(prerolling, nullptr);
    EXPECT_EQ(prerolling->getInt(), 0);
    // A second request has to return the same object, or a caller holding the first would miss
    // later changes.
    EXPECT_EQ(device->getValue("prerolling"), prerolling);
}

using TranslatedTransportDevice = testing::TransportFixture;

TEST_F(TranslatedTransportDevice, TheRecordModesAndTheSyncStatusShowTheirTranslatedTexts)
{
    const TestLanguage language({{u"Keep History[RM]", u"Verlauf behalten"},
                                 {u"Cycle History + Replace[RM]", u"Cycle-Verlauf + Ersetzen"},
                                 {u"Replace[RM]", u"Ersetzen"},
                                 {u"New[RM]", u"Neu"},
                                 {u"Merge[RM]", u"Mischen"},
                                 {u"Mix[RM]", u"Mixen"},
                                 {u"Overwrite[RM]", u"Ueberschreiben"},
                                 {u"Keep Last[RM]", u"Letzte behalten"},
                                 {u"Offline", u"Getrennt"}});
    // The language has to be in place before the device is built, which is why this test uses the
    // plain transport fixture and makes its own device afterwards.
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    IPtr<TransportDevice> device = IPtr<TransportDevice>::adopt(new TransportDevice());
    ASSERT_TRUE(device->activate());
    auto text = [](UValue* value) {
        String out;
        value->toString(out);
        return std::string(out.text8());
    };
    String message;
    device->getMessage(message);
    EXPECT_EQ(std::string(message.text8()), "Getrennt");
    // The combined text is put together from the translated parts, so neither part may keep its
    // "[RM]" key.
    EXPECT_EQ(text(device->getValue("midiRecordModesCombined")), "Neu/Mixen");
    const struct
    {
        const char* value;
        std::vector<std::string> choices;
    } cases[] = {
        {"audioRecordMode", {"Verlauf behalten", "Cycle-Verlauf + Ersetzen", "Ersetzen"}},
        {"midiRecordMode", {"Neu", "Mischen", "Ersetzen"}},
        {"midiCycleRecordMode", {"Mixen", "Ueberschreiben", "Letzte behalten"}},
    };
    for (const auto& one : cases) {
        UValue* value = device->getValue(one.value);
        ASSERT_NE(value, nullptr) << one.value;
        std::vector<std::string> shown;
        for (int32_t i = 0; i < int32_t(one.choices.size()); ++i) {
            // The integer is the index of the choice, so the order of the expected texts is the
            // order of the stored numbers as well.
            value->setInt(i);
            shown.push_back(text(value));
        }
        EXPECT_EQ(shown, one.choices) << one.value;
    }
    device->deactivate();
}

TEST_F(TransportDeviceFixture, PositionValuesEndAtTheProjectEnd)
{
    TTime end;
    device->getEnd(end);
    EXPECT_DOUBLE_EQ(end.getSeconds(), TransportDevice::kInitialEndSeconds);
    device->locate(seconds(2500.0));
    // 2500 s lies past the initial end and is held at 1800 s. Once the end is moved to 60 s, a
    // locate to 90 s stops at 60 s in both the position and the display.
    EXPECT_DOUBLE_EQ(position(), 1800.0);
    device->setEnd(seconds(60.0));
    device->locate(seconds(90.0));
    EXPECT_DOUBLE_EQ(position(), 60.0);
    EXPECT_DOUBLE_EQ(shown(), 60.0);
}

TEST_F(TransportDeviceFixture, TheTimeDomainIsNotSetByTag)
{
    const int32_t before = valueOf("timeDomain");
    // The new value differs from the old one, so a refusal that still changed the value would be
    // noticed. The metronome switch shows that the same call works for another tag, and an unknown
    // tag is answered with false.
    EXPECT_FALSE(device->setValueByTag(TransportDevice::kTimeDomain, before == 0 ? 1 : 0));
    EXPECT_EQ(valueOf("timeDomain"), before);
    EXPECT_TRUE(device->setValueByTag(TransportDevice::kMetronomeOn, 1));
    EXPECT_EQ(valueOf("metronomeOn"), 1);
    EXPECT_FALSE(device->setValueByTag(99999, 1));
}

TEST_F(TransportDeviceFixture, LocateMovesTheTransportAndBothPositions)
{
    ASSERT_TRUE(device->locate(seconds(3.5)));
    // Both device positions move within the call; the transport itself follows at the next tick.
    EXPECT_DOUBLE_EQ(position(), 3.5);
    EXPECT_DOUBLE_EQ(shown(), 3.5);
    tickAt(1.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 3.5);
}

TEST_F(TransportDeviceFixture, ALocateInJogModeDoesNothing)
{
    device->locate(seconds(1.0));
    tickAt(1.0);
    transport->setState(kTransportJog);
    // A refused locate reports false and leaves the position where it was.
    EXPECT_FALSE(device->locate(seconds(4.0)));
    EXPECT_DOUBLE_EQ(position(), 1.0);
    edit("nudgeUpFrame", 1);
    // Gives the right locator a time other than the current position, so a jump there by the
    // button below would show.
    device->getValue("cycleRightTime")->setInt(8);
    edit("markerButtonR", 1);
    EXPECT_DOUBLE_EQ(position(), 1.0);
    // The transport goes back to its own clock before the fixture is torn down.
    transport->setState(kTransportOwnClock);
}

TEST_F(TransportDeviceFixture, APositionEnteredInJogModeLocatesTheTransport)
{
    device->locate(seconds(1.0));
    tickAt(1.0);
    transport->setState(kTransportJog);
    // Typing a position is treated differently from calling locate: the reported edit goes through
    // to the transport even in jog mode.
    static_cast<TTimeValue*>(device->getValue("time"))->setTimeAndReportEdit(seconds(4.0));
    tickAt(1.1);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 4.0);
    transport->setState(kTransportOwnClock);
}

TEST_F(TransportDeviceFixture, StartRunsTheTransportAndTheLightsFollow)
{
    playFromFor(2.0, 1.0);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    // The lights and isRunning are read after playFromFor, whose final follow has told the device
    // that the transport runs.
    EXPECT_TRUE(device->isRunning());
    EXPECT_EQ(valueOf("start"), 1);
    EXPECT_EQ(valueOf("stop"), 0);
    // The tolerance is a little over one 10 ms step of the clock.
    EXPECT_NEAR(transport->getPositionSeconds(), 3.0, 0.011);
}

TEST_F(TransportDeviceFixture, ALocateWhilePlayingPlaysOnFromTheNewPosition)
{
    // Three ways to the same place: a direct locate, the button for the left locator, and an entry
    // into the time value. Each must lead to playback from 1 s.
    const std::function<void(TransportDevice&)> locates[] = {
        [](TransportDevice& d) { d.locate(TTime(TTimeDomain::secondsDomain(), 1.0)); },
        [](TransportDevice& d) {
            d.getValue("cycleLeftTime")->setInt(1);
            d.findValue(TransportDevice::kToLeftLocator)->editInt(1);
        },
        [](TransportDevice& d) {
            static_cast<TTimeValue*>(d.getValue("time"))->setTimeAndReportEdit(TTime(TTimeDomain::secondsDomain(), 1.0));
        },
    };
    for (size_t i = 0; i < std::size(locates); i++) {
        playFromFor(5.0, 1.0);
        ASSERT_EQ(transport->getPhase(), TGTransport::kRunning) << i;
        locates[i](*device);
        // One tick after the jump the transport has been relocated and started again but is not
        // running yet; by 11.5 it is.
        tickAt(11.1);
        EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart) << i;
        EXPECT_EQ(transport->getPhase(), TGTransport::kStarted) << i;
        EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 1.0) << i;
        tickAt(11.5);
        EXPECT_EQ(transport->getPhase(), TGTransport::kRunning) << i;
        // Once running, the position is the new start plus the clock time since the transport's
        // own start time. Measuring from getStartTime keeps the check independent of the delay
        // before the start.
        EXPECT_NEAR(transport->getPositionSeconds(), 1.0 + 11.5 - transport->getStartTime(), 1e-9) << i;
        follow();
        // The jump also becomes the new start position, so a later return to the start would go to
        // 1 s and not to 5 s.
        EXPECT_EQ(device->getStartPosition().getSeconds(), 1.0) << i;
        // Ends the round with a standing transport, because the next playFromFor sets the clock
        // back to 9.8.
        edit("stop", 1);
        tickAt(11.6);
        follow();
    }
}

TEST_F(TransportDeviceFixture, AnEditOfThePositionLeftWithoutItsEndStartsNoLaterLocate)
{
    playFromFor(5.0, 1.0);
    ASSERT_EQ(transport->getPhase(), TGTransport::kRunning);
    auto* time = static_cast<TTimeValue*>(device->getValue("time"));
    // Marks the value as being edited, so the reported time is an intermediate step and not the
    // final entry.
    time->setEditing(true);
    time->setTimeAndReportEdit(seconds(3.0));
    tickAt(11.1);
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated) << "stopped while the edit goes on";
    // Left without a commit (Escape): the edit is over without its end step.
    time->setEditing(false);
    FMessage idle("Idle");
    // The idle step after the abandoned edit must leave no intention to resume playback; otherwise
    // the next, unrelated locate would start the transport.
    device->notify(&idle);
    locateStartingNothing(7.0, 11.2);
}

TEST_F(TransportDeviceFixture, ALocateToTheProjectEndWhilePlayingStopsThere)
{
    // The target equals the project end. Unlike a jump into the project, this one must not carry
    // playback on, since nothing is left to play.
    device->setEnd(seconds(30.0));
    playFromFor(5.0, 1.0);
    ASSERT_EQ(transport->getPhase(), TGTransport::kRunning);
    // As "Goto End" does.
    locateStartingNothing(30.0, 11.1);
}

TEST_F(TransportDeviceFixture, ALocateWhileStoppedStartsNothing)
{
    device->locate(seconds(2.0));
    tickAt(1.0);
    // The same entry that resumes playback in a running transport must only move a stopped one.
    static_cast<TTimeValue*>(device->getValue("time"))->setTimeAndReportEdit(seconds(4.0));
    tickAt(1.1);
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 4.0);
}

TEST_F(TransportDeviceFixture, StopWhileStoppedReturnsToTheStartPositionOnce)
{
    // Plays from 5 s to about 9 s. The first stop stays at 9 s, the second goes back to the start
    // at 5 s, and the third finds nothing to do.
    playFromFor(5.0, 4.0);
    edit("stop", 1);
    tickAt(20.0);
    follow();
    EXPECT_FALSE(device->isRunning());
    EXPECT_EQ(valueOf("stop"), 1);
    EXPECT_NEAR(position(), 9.0, 0.011);
    EXPECT_NEAR(transport->getPositionSeconds(), 9.0, 0.011);

    edit("stop", 1);
    tickAt(21.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 5.0);
    EXPECT_DOUBLE_EQ(position(), 5.0);
    // Cleared so that the log holds just what the third stop causes, which must be nothing.
    listener.log.clear();
    edit("stop", 1);
    tickAt(22.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 5.0);
    EXPECT_TRUE(listener.log.empty());
}

TEST_F(TransportDeviceFixture, WithReturnToStartOnStopTheStopGoesBackToTheStart)
{
    TransportDevice::setReturnToStartOnStop(true);
    playFromFor(3.0, 1.0);
    edit("stop", 1);
    // The setting is static and has done its work once the stop edit returns, so it is reset
    // before the tick. Left on, it would change the stops of later tests in the process.
    TransportDevice::setReturnToStartOnStop(false);
    tickAt(20.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 3.0);
    EXPECT_DOUBLE_EQ(position(), 3.0);
    EXPECT_DOUBLE_EQ(shown(), 3.0);
}

TEST_F(TransportDeviceFixture, PreRollLocatesAheadOfTheStartUnlessItsLengthIsZero)
{
    // With a length of 2 s playback begins at 10 - 2 = 8 s. With length 0 the switch is on but has
    // no effect and playback begins at 10 s. The start position stays at 10 s in both rounds,
    // because the pre-roll is a lead-in and not a new start.
    for (double preRoll : {2.0, 0.0}) {
        locateAtTenWithPreRoll(preRoll);
        edit("start", 1);
        tickAt(1.0);
        EXPECT_EQ(transport->getPhase(), TGTransport::kStarted) << preRoll;
        EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 10.0 - preRoll);
        EXPECT_DOUBLE_EQ(device->getStartPosition().getSeconds(), 10.0);
        // Stops and follows so that the second round starts from a standing transport.
        edit("stop", 1);
        tickAt(3.0);
        follow();
    }
}

// Notes what the transport tells it of recording.
class Recorder : public IRecord
{
public:
    // Start and stop are noted in order of arrival, so a test can tell both whether recording
    // began and how often.
    void startRecord() override { log.push_back("start"); }
    void stopRecord() override { log.push_back("stop"); }
    std::vector<std::string> log;
};

TEST_F(TransportDeviceFixture, RecordWithPreRollPlaysThePreRollAndRecordsFromTheRecordPosition)
{
    Recorder recorder;
    // The recorder lives on this stack frame and is handed over as a plain pointer, so it is taken
    // out of the transport again at the end.
    transport->addRecord(&recorder);
    locateAtTenWithPreRoll(2.0);
    edit("record", 1);
    tickAt(1.1);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 8.0) << "the pre-roll before the record position";
    EXPECT_FALSE(transport->isRecording());
    // At clock 3.0 playback runs but has not reached 10 s, and the recorder must have heard
    // nothing. Half a second later it has passed 10 s, and exactly one start must be in the log.
    tickAt(3.0);
    ASSERT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_LT(transport->getPositionSeconds(), 10.0);
    EXPECT_TRUE(recorder.log.empty()) << "nothing is recorded in the pre-roll";
    tickAt(3.5);
    EXPECT_GT(transport->getPositionSeconds(), 10.0);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"start"});
    EXPECT_TRUE(transport->isRecording());
    transport->removeRecord(&recorder);
}

TEST_F(TransportDeviceFixture, RecordWithPreRollFromTheLeftLocatorOrAShownPositionRecordsFromThere)
{
    // The transport is located at 10 s in both rounds, yet recording starts elsewhere. With the
    // switch on the left locator at 6 s decides, so playback begins at 4 s. With it off the
    // position still waiting in the display, 12 s, takes precedence over 10 s and playback begins
    // at 10 s.
    const struct
    {
        bool fromLeftLocator;
        double recordPosition;
    } cases[] = {{true, 6.0}, {false, 12.0}};
    for (const auto& c : cases) {
        Recorder recorder;
        transport->addRecord(&recorder);
        device->setLocators(seconds(6.0), seconds(20.0), false);
        locateAtTenWithPreRoll(2.0);
        edit("recordFromLeftLocator", c.fromLeftLocator ? 1 : 0);
        if (!c.fromLeftLocator)
            device->setPosition(seconds(12.0), false);
        edit("record", 1);
        tickAt(1.1);
        EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), c.recordPosition - 2.0) << c.fromLeftLocator;
        // Clock 2.9 still lies in the pre-roll and 3.5 lies behind it, which brackets the moment
        // when recording begins.
        tickAt(2.9);
        EXPECT_TRUE(recorder.log.empty()) << c.fromLeftLocator;
        tickAt(3.5);
        EXPECT_EQ(recorder.log, std::vector<std::string>{"start"}) << c.fromLeftLocator;
        edit("stop", 1);
        tickAt(3.6);
        follow();
        // Recording is switched off as well as stopped, so that the next round's press counts as a
        // new one.
        edit("record", 0);
        transport->removeRecord(&recorder);
    }
}

TEST_F(TransportDeviceFixture, AStopInThePreRollRecordsNothing)
{
    Recorder recorder;
    transport->addRecord(&recorder);
    locateAtTenWithPreRoll(2.0);
    edit("record", 1);
    tickAt(1.1);
    tickAt(2.0);
    // The stop comes while the pre-roll is still playing, before the record position at 10 s.
    edit("stop", 1);
    tickAt(2.1);
    follow();
    ASSERT_EQ(transport->getPhase(), TGTransport::kLocated);
    // Without pre-roll the second start plays straight from 9 s through 10 s. If the stop had left
    // the planned record start in place, it would fire on the way.
    edit("usePreRoll", 0);
    device->locate(seconds(9.0));
    tickAt(2.2);
    edit("start", 1);
    tickAt(2.3);
    tickAt(4.0);
    EXPECT_GT(transport->getPositionSeconds(), 10.0);
    EXPECT_TRUE(recorder.log.empty()) << "playing through the record position later records nothing";
    transport->removeRecord(&recorder);
}

TEST_F(TransportDeviceFixture, PreRollAndPrecountExcludeEachOther)
{
    edit("usePreRoll", 1);
    EXPECT_TRUE(device->getValue("preRoll")->isEnabled());
    // Switching one of the two on switches the other off, in both directions. The pre-roll length
    // can be edited only while its switch is on, so it has to be disabled together with the
    // switch.
    edit("precountOn", 1);
    EXPECT_EQ(valueOf("usePreRoll"), 0);
    EXPECT_FALSE(device->getValue("preRoll")->isEnabled());
    edit("usePreRoll", 1);
    EXPECT_EQ(valueOf("precountOn"), 0);
}

TEST_F(TransportDeviceFixture, AShownPositionBecomesALocateAfterTheDelay)
{
    tickAt(1.0);
    // The display jumps at once, but the request is held back so that a position still being
    // dragged does not relocate the transport at each step.
    device->setPosition(seconds(7.0));
    EXPECT_DOUBLE_EQ(shown(), 7.0);
    EXPECT_DOUBLE_EQ(position(), 0.0);
    FMessage idle("Idle");
    // 1.5 s after the change the delay has not run out.
    tickAt(2.5);
    EXPECT_EQ(device->notify(&idle), 1);
    // The idle step shows the position in "time" too, but the transport stays until the delay.
    EXPECT_DOUBLE_EQ(position(), 7.0);
    tickAt(2.6);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 0.0);
    // 2.1 s after the change it has. The idle step issues the locate, and the following tick
    // carries it out.
    tickAt(3.1);
    device->notify(&idle);
    tickAt(3.2);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 7.0);
}

TEST_F(TransportDeviceFixture, AShownPositionLocatedBeforeIsLocatedAgainAfterPlaying)
{
    FMessage idle("Idle");
    tickAt(1.0);
    // First pass: 7 s is shown, waits out the delay and is located.
    device->setPosition(seconds(7.0));
    tickAt(3.1);
    device->notify(&idle);
    tickAt(3.2);
    ASSERT_DOUBLE_EQ(transport->getPositionSeconds(), 7.0);
    playFromFor(7.0, 1.0);
    edit("stop", 1);
    tickAt(20.0);
    follow();
    ASSERT_NEAR(transport->getPositionSeconds(), 8.0, 0.011);
    // The same position is shown again after playback has moved the transport to about 8 s. The
    // device must not skip it merely because 7 s was the last position it located to.
    device->setPosition(seconds(7.0));
    tickAt(22.5);
    device->notify(&idle);
    tickAt(22.6);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 7.0);
}

TEST_F(TransportDeviceFixture, TheIdleStepMovesThePositionDisplayWhilePlaying)
{
    playFromFor(2.0, 0.5);
    FMessage idle("Idle");
    ASSERT_EQ(device->notify(&idle), 1);
    // The display is brought up to date by the idle step: half a second played from 2 s gives 2.5
    // s, and at clock 11.0 it gives 3.0 s.
    EXPECT_NEAR(shown(), 2.5, 0.011);
    EXPECT_NEAR(position(), 2.5, 0.011);
    tickAt(11.0);
    device->notify(&idle);
    EXPECT_NEAR(shown(), 3.0, 0.011);
}

TEST_F(TransportDeviceFixture, TheIdleStepStopsPlaybackPastTheProjectEnd)
{
    // Playback from 2.0 s has reached about 2.5 s and so passed the end at 2.3 s. The idle step is
    // what notices this and withdraws the start request.
    device->setEnd(seconds(2.3));
    playFromFor(2.0, 0.5);
    FMessage idle("Idle");
    device->notify(&idle);
    tickAt(11.0);
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart);
}

TEST_F(TransportDeviceFixture, MidiMetersRiseToTheLevelAndFallByThreeEachIdle)
{
    // No level left noted by MIDI that arrived or went out before.
    PMidiInputActivity::take();
    PMidiOutputActivity::take();
    device->signalMidiIn(100);
    // A level below the one shown does not pull the meter down; it falls by idle steps alone.
    device->signalMidiIn(40);
    EXPECT_EQ(valueOf("midiInActivity"), 100);
    device->signalMidiOut(100);
    device->signalMidiOut(120);
    // A higher level arriving on top of 100 takes the output meter to 127, the top of the scale.
    EXPECT_EQ(valueOf("midiOutActivity"), 127);
    FMessage idle("Idle");
    device->notify(&idle);
    EXPECT_EQ(valueOf("midiInActivity"), 97);
    EXPECT_EQ(valueOf("midiOutActivity"), 124);
    device->signalMidiIn(2);
    // From 97, steps of three reach the bottom after 33 idles. The remaining ones show that the
    // meter stays at 0 and does not go negative.
    for (int i = 0; i < 40; ++i)
        device->notify(&idle);
    EXPECT_EQ(valueOf("midiInActivity"), 0);
}

TEST_F(TransportDeviceFixture, TheMidiInputLevelNotedSinceTheLastIdleRaisesTheInputMeter)
{
    PMidiInputActivity::take();
    FMessage idle("Idle");
    // An idle step with nothing noted must leave the meter at rest.
    device->notify(&idle);
    EXPECT_EQ(valueOf("midiInActivity"), 0);
    // The level is noted outside the device and collected at its next idle step; here it is the
    // velocity, 90.
    PMidiInputActivity::note(0x90, 60, 90);
    device->notify(&idle);
    EXPECT_EQ(valueOf("midiInActivity"), 90);
    device->notify(&idle);
    EXPECT_EQ(valueOf("midiInActivity"), 87) << "taken once";
}

TEST_F(TransportDeviceFixture, TheMidiOutputLevelNotedSinceTheLastIdleRaisesTheOutputMeter)
{
    PMidiOutputActivity::take();
    FMessage idle("Idle");
    device->notify(&idle);
    EXPECT_EQ(valueOf("midiOutActivity"), 0);
    // The output level has a store of its own, separate from the input's, and reaches its meter by
    // the same idle step.
    PMidiOutputActivity::note(0x90, 90);
    device->notify(&idle);
    EXPECT_EQ(valueOf("midiOutActivity"), 90);
    device->notify(&idle);
    EXPECT_EQ(valueOf("midiOutActivity"), 87) << "taken once";
}

TEST_F(TransportDeviceFixture, RewindingFromThreeSecondsAtSpeedFourStopsAtZero)
{
    device->locate(seconds(3.0));
    tickAt(1.0);
    edit("rewind", 1);
    ASSERT_TRUE(device->isWinding());
    FMessage idle("Idle");
    tickAt(1.5);
    device->notify(&idle);
    // Half a second at speed 4 goes back 2 s, from 3 s to 1 s.
    EXPECT_NEAR(shown(), 1.0, 1e-9);
    EXPECT_EQ(valueOf("rewind"), 1);
    tickAt(1.75);
    device->notify(&idle);
    // 0.75 s at speed 4 covers the full 3 s, so the display arrives exactly at 0. The wind is
    // still on at this step; the following idle step finds it at the beginning and ends it.
    EXPECT_DOUBLE_EQ(shown(), 0.0);
    tickAt(1.8);
    device->notify(&idle);
    EXPECT_EQ(valueOf("rewind"), 0);
    EXPECT_FALSE(device->isWinding());
    // Ending the wind locates the transport, so it stands at 0 after one more tick.
    tickAt(1.9);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 0.0);
}

TEST_F(TransportDeviceFixture, FastForwardRunsAtSixteenTimesAndLocatesWhereItIsLetGo)
{
    device->locate(seconds(1.0));
    tickAt(1.0);
    edit("fastForward", 1);
    // Fast forward is the forward wind with a larger factor, which is why the "forward" light goes
    // on with it.
    EXPECT_DOUBLE_EQ(device->getCurrentWindFactor(), 16.0);
    EXPECT_EQ(valueOf("forward"), 1);
    FMessage idle("Idle");
    tickAt(1.5);
    device->notify(&idle);
    // 1 s plus half a second at speed 16 gives 9 s.
    EXPECT_NEAR(shown(), 9.0, 1e-9);
    // Letting go of the button ends the wind and locates the transport to where the display got.
    edit("fastForward", 0);
    EXPECT_FALSE(device->isWinding());
    EXPECT_EQ(valueOf("forward"), 0);
    tickAt(1.6);
    EXPECT_NEAR(transport->getPositionSeconds(), 9.0, 1e-9);
}

TEST_F(TransportDeviceFixture, WindingStopsPlaybackAndStopEndsTheWind)
{
    playFromFor(2.0, 0.2);
    ASSERT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    edit("forward", 1);
    // The start request is withdrawn as part of the edit, before the next tick.
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_TRUE(device->isWinding());
    tickAt(11.0);
    follow();
    edit("stop", 1);
    EXPECT_FALSE(device->isWinding());
    EXPECT_EQ(valueOf("forward"), 0);
}

TEST_F(TransportDeviceFixture, OnlyTheOneDevicePublishesItsShuttlingAndWinding)
{
    // The fixture's device is not the global one, so a second device is made through the start
    // procedure to compare the two.
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* one = TransportDevice::instance();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(one, device.get());
    one->getValue("jogActive")->editInt(1);
    one->getValue("forward")->editInt(1);
    ASSERT_TRUE(TransportDevice::isShuttlingPublished());
    ASSERT_TRUE(TransportDevice::isWindingPublished());
    // A copy of the one device and another device, edited and updated, leave the published
    // state as the one device left it.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(one->clone());
    ASSERT_NE(copy, nullptr);
    // The other device switches its own jog off and refreshes its buttons. Neither may write the
    // published state, which is shared by the process.
    edit("jogActive", 0);
    device->updateButtonStates();
    EXPECT_TRUE(TransportDevice::isShuttlingPublished());
    EXPECT_TRUE(TransportDevice::isWindingPublished());
    // Destroying the copy must not clear what the one device has published.
    copy = nullptr;
    EXPECT_TRUE(TransportDevice::isShuttlingPublished());
    // Shutting down clears both states, so nobody sees a wind or shuttle of a device that is gone.
    TransportDevice::shutDown();
    EXPECT_FALSE(TransportDevice::isShuttlingPublished());
    EXPECT_FALSE(TransportDevice::isWindingPublished());
}

// Other components reach the one transport device through the class registry by either of
// its identifiers; while there is none they get nothing.
TEST_F(TransportDeviceFixture, TheClassRegistryAnswersTheOneDevicesFaceByEitherIdentifier)
{
    ClassFactory* registry = ClassFactory::instance();
    ASSERT_EQ(TransportDevice::instance(), nullptr);
    // Both identifiers must answer null while there is no device, instead of creating one.
    for (const FUID* id : {&ITransportDevice::iid(), &ITransportDevice::iid2()})
        EXPECT_EQ(registry->createInstance(id->data()), nullptr);
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* one = TransportDevice::instance();
    for (const FUID* id : {&ITransportDevice::iid(), &ITransportDevice::iid2()}) {
        const int32_t before = one->getRefCount();
        FUnknown* made = registry->createInstance(id->data());
        ASSERT_NE(made, nullptr);
        // The expected pointer is converted by way of ITransportDevice2, to name the interface
        // whose base is meant.
        EXPECT_EQ(made, static_cast<FUnknown*>(static_cast<ITransportDevice2*>(one)));
        // The registry hands out the existing device with one more reference. The caller owns that
        // reference and gives it back with release.
        EXPECT_EQ(one->getRefCount(), before + 1);
        made->release();
        EXPECT_EQ(one->getRefCount(), before);
    }
    TransportDevice::shutDown();
}

TEST_F(TransportDeviceFixture, StopOfATransportPlayingOnWhileWoundEndsTheWind)
{
    // The setting matters when the wind starts, so it is switched off around that one edit and
    // restored at once, because it is static.
    TransportDevice::setStopPlaybackWhileWinding(false);
    playFromFor(2.0, 0.2);
    edit("forward", 1);
    TransportDevice::setStopPlaybackWhileWinding(true);
    ASSERT_TRUE(device->isWinding());
    ASSERT_EQ(transport->getRequestedState(), TGTransport::kRequestStart) << "playback goes on while winding";
    edit("stop", 1);
    EXPECT_FALSE(device->isWinding());
    tickAt(10.5);
    follow();
    // With playback and wind both going on, a single stop has to end them both.
    EXPECT_FALSE(device->isMoving());
    EXPECT_EQ(valueOf("forward"), 0) << "the wind light goes out with the transport's stop";
}

TEST_F(TransportDeviceFixture, AWindLetGoWhilePlayingOnPlaysOnWhereItGotWithOneStart)
{
    TransportDevice::setStopPlaybackWhileWinding(false);
    playFromFor(2.0, 0.2);
    edit("forward", 1);
    TransportDevice::setStopPlaybackWhileWinding(true);
    ASSERT_TRUE(device->isWinding());
    // Cleared while the transport plays and winds, so the log shows just what letting go causes.
    listener.log.clear();
    edit("forward", 0);
    tickAt(10.3);
    // Moving a playing transport takes one stop and one start. A second pair would mean that the
    // wind's end and the locate had each restarted playback.
    EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "start"), 1);
    EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "stop"), 1);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
}

TEST_F(TransportDeviceFixture, WindSpeedAdjustsToTheZoomInItsMode)
{
    // Mode 1 lets the zoom raise the speed: at 0.01 it stays at the fixed 4.0, at 0.05 it grows to
    // 12.5. Mode 0 ignores the zoom. The fixed speed is set anew each round because the getter
    // returns the adjusted one.
    const struct
    {
        int32_t mode;
        double zoom;
        double speed;
    } cases[] = {{1, 0.01, 4.0}, {1, 0.05, 12.5}, {0, 0.05, 4.0}};
    for (const auto& c : cases) {
        device->setFixWindSpeed(4.0);
        device->setWindMode(c.mode);
        device->setZoom(c.zoom);
        EXPECT_DOUBLE_EQ(device->getFixWindSpeed(), c.speed) << c.mode << " " << c.zoom;
    }
}

TEST(DefaultShuttleClockProvider, ASpeedOfZeroKeepsTheSpeedItHad)
{
    DefaultShuttleClockProvider clock;
    clock.start(1.0, false, 2.5, -1.0);
    // The third argument is the speed. Zero means that the caller has none to give, so the earlier
    // 2.5 remains. The state reads 0 after a start and 1 after a stop.
    clock.start(1.0, false, 0.0, -1.0);
    EXPECT_DOUBLE_EQ(clock.getSpeed(), 2.5);
    EXPECT_EQ(clock.getState(), 0);
    clock.stop(false);
    EXPECT_EQ(clock.getState(), 1);
}

TEST_F(TransportDeviceFixture, StartTakesAPendingShownPosition)
{
    tickAt(1.0);
    // The position is still waiting for its delay when start is pressed. Start must use it
    // straight away, or playback would begin at the old position.
    device->setPosition(seconds(4.0));
    edit("start", 1);
    tickAt(1.0);
    EXPECT_DOUBLE_EQ(device->getStartPosition().getSeconds(), 4.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 4.0);
}

TEST_F(TransportDeviceFixture, LocatorsGoToTheTransportAndTheButtonsLocateToThem)
{
    static_cast<TTimeValue*>(device->getValue("cycleLeftTime"))->setTimeAndReportEdit(seconds(2.0));
    static_cast<TTimeValue*>(device->getValue("cycleRightTime"))->setTimeAndReportEdit(seconds(6.0));
    // An edited locator reaches the transport within the edit, without a tick.
    EXPECT_DOUBLE_EQ(transport->getLeftLocator().getSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(transport->getRightLocator().getSeconds(), 6.0);
    device->findValue(TransportDevice::kToRightLocator)->editInt(1);
    EXPECT_DOUBLE_EQ(position(), 6.0);
    device->findValue(TransportDevice::kToLeftLocator)->editInt(1);
    EXPECT_DOUBLE_EQ(position(), 2.0);
    // Moves the display to 3 s while the position stays at 2 s. The right locator must take the
    // displayed time.
    device->setPosition(seconds(3.0));
    device->findValue(TransportDevice::kSetRightLocator)->editInt(1);
    EXPECT_DOUBLE_EQ(transport->getRightLocator().getSeconds(), 3.0);
}

TEST_F(TransportDeviceFixture, CycleFollowsTheTransportAndOneButtonRecordKeepsItOff)
{
    device->setLocators(seconds(1.0), seconds(4.0), false);
    device->setCycle(true);
    EXPECT_TRUE(transport->isCycleOn());
    EXPECT_TRUE(device->isCycle());
    // Recording up to the right locator and cycling exclude each other. The button therefore
    // switches the cycle off, sets the punch-out to the right locator at 4 s and starts recording.
    // It springs back to 0 itself, since it is a trigger and not a state.
    edit("onButtonRecord", 1);
    EXPECT_FALSE(transport->isCycleOn());
    EXPECT_EQ(valueOf("onButtonRecord"), 0);
    EXPECT_EQ(valueOf("punchOut"), 1);
    EXPECT_TRUE(transport->isPunchOutOn());
    EXPECT_DOUBLE_EQ(transport->getPunchOutTime().getSeconds(), 4.0);
    EXPECT_EQ(valueOf("record"), 1);
    // While that recording goes on, a request for the cycle is turned down on the device and on
    // the transport.
    device->setCycle(true);
    EXPECT_FALSE(device->isCycle());
    EXPECT_FALSE(transport->isCycleOn());
}

TEST_F(TransportDeviceFixture, StopAfterAutomaticPunchOutStopsAtTheRightLocatorPlusThePostRoll)
{
    // The right locator is at 0.05 s and the post-roll is 0.03 s long, so the stop is due at 0.05
    // or 0.08 s. Without the setting playback runs on. It also runs on when the punch-out is
    // switched off after recording began, because then no automatic punch-out takes place.
    const struct
    {
        bool stopAfter;
        bool postRoll;
        bool punchOutKept;
        bool stops;
        double at;
    } cases[] = {
        {false, false, true, false, 0.0},
        {true, false, true, true, 0.05},
        {true, true, true, true, 0.08},
        {true, false, false, false, 0.0}, // punch-out switched off while recording
    };
    double clock = 10.0;
    for (const auto& c : cases) {
        TransportDevice::setStopAfterAutoPunchOut(c.stopAfter);
        static_cast<TTimeValue*>(device->getValue("postRoll"))->setTime(seconds(0.03));
        edit("usePostRoll", c.postRoll ? 1 : 0);
        device->setLocators(seconds(0.0), seconds(0.05), false);
        edit("punchOut", 1);
        device->locate(seconds(0.0));
        // Both ticks come 0.2 s early, so that playback starts at the round's clock time.
        tickAt(clock - 0.2);
        edit("record", 1);
        tickAt(clock - 0.2);
        if (!c.punchOutKept)
            edit("punchOut", 0);
        for (double t = clock; t <= clock + 0.3 + 1e-9; t += 0.01)
            tickAt(t);
        follow();
        EXPECT_EQ(transport->getPhase() == TGTransport::kLocated, c.stops) << c.stopAfter << c.postRoll;
        if (c.stops) {
            // The tolerance is far below the 10 ms step: the transport must stand on the computed
            // stop time, not on the tick that noticed it.
            EXPECT_NEAR(transport->getPosition().getSeconds(), c.at, 1e-9);
        }
        edit("record", 0);
        edit("stop", 1);
        // Moves each round to a later second of the clock, with recording off and the transport
        // stopped in between.
        clock += 1.0;
        tickAt(clock - 0.5);
        follow();
    }
    // Static setting, put back for the tests that follow.
    TransportDevice::setStopAfterAutoPunchOut(false);
}

TEST_F(TransportDeviceFixture, OneButtonRecordNeedsARightLocatorAfterTheLeft)
{
    // Equal locators leave no room to record. The button then does nothing, and neither recording
    // nor the punch-out is switched on.
    device->setLocators(seconds(4.0), seconds(4.0), false);
    edit("onButtonRecord", 1);
    EXPECT_EQ(valueOf("record"), 0);
    EXPECT_EQ(valueOf("punchOut"), 0);
}

TEST_F(TransportDeviceFixture, FrameNudgesRoundToTheNearestFrameFirst)
{
    // A frame at 25 per second lasts 0.04 s, so 10.02 s lies between frames 250 and 251. It is
    // taken as frame 250 first, and the nudge then gives 251 (10.04 s) or 249 (9.96 s). Stepping
    // without rounding would give 10.06 and 9.98 s.
    ASSERT_TRUE(transport->setFrameRateKind(kTime25));
    for (const auto& c : {std::pair{true, 10.04}, std::pair{false, 9.96}}) {
        device->locate(seconds(10.02));
        tickAt(1.0);
        edit(c.first ? "nudgeUpFrame" : "nudgeDownFrame", 1);
        EXPECT_NEAR(position(), c.second, 1e-9) << c.first;
    }
}

TEST_F(TransportDeviceFixture, SignatureShowsTheBarAtThePosition)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    // 4/4 for two bars, then two bars of 3/4 from tick 3840, then 6/8.
    IPtr<testing::TestSignatureTrack> signature = IPtr<testing::TestSignatureTrack>::adopt(
        new testing::TestSignatureTrack({{0, 4, 4}, {2, 3, 4}, {4, 6, 8}}));
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    const TTimeDomain& musical = transport->getMusicalDomain();
    // A 4/4 bar has 1920 ticks and a 3/4 bar 1440, so 6/8 begins at 3840 + 2880 = 6720. The last
    // case goes back to the start, to show that the display also follows a jump to an earlier
    // signature.
    const struct
    {
        double ticks;
        int32_t numerator, denominator;
    } cases[] = {{100.0, 4, 4}, {3840.0 + 10.0, 3, 4}, {3840.0 + 2 * 1440.0 + 5.0, 6, 8}, {0.0, 4, 4}};
    for (const auto& c : cases) {
        device->locate(TTime(musical, c.ticks));
        FMessage idle("Idle");
        // The idle step recomputes the signature from the device's position; no transport tick is
        // needed.
        device->notify(&idle);
        auto* shown = static_cast<TSignatureValue*>(device->getValue("signature"));
        EXPECT_EQ(shown->getNumerator(), c.numerator) << c.ticks;
        EXPECT_EQ(shown->getDenominator(), c.denominator) << c.ticks;
    }
}

TEST_F(TransportDeviceFixture, BarStepsBackGoToTheBarStartOrThePreviousBar)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    const TTimeDomain& musical = transport->getMusicalDomain();
    // A step back from the middle of a bar goes to that bar's start, and from the start itself to
    // the bar before. A step forward goes to the next bar start from either place. Bars are 1920
    // ticks long here.
    const struct
    {
        double from;
        bool forward;
        double to;
    } cases[] = {
        {2.0 * 1920.0, false, 1920.0},
        {2.0 * 1920.0 + 700.0, false, 2.0 * 1920.0},
        {2.0 * 1920.0 + 700.0, true, 3.0 * 1920.0},
        {2.0 * 1920.0, true, 3.0 * 1920.0},
    };
    for (const auto& c : cases) {
        device->locate(TTime(musical, c.from));
        tickAt(1.0);
        edit(c.forward ? "stepBar" : "stepBackBar", 1);
        tickAt(1.1);
        EXPECT_NEAR(transport->getPosition().getValueIn(musical), c.to, 1e-6) << c.from << " " << c.forward;
    }
}

TEST_F(TransportDeviceFixture, TheFollowUpCopiesTheLocatorsAndClearsPunchInAtTheStop)
{
    // The locators are changed on the transport directly, behind the device's back, so the device
    // can learn of them just through the follow-up.
    transport->setLocators(seconds(1.5), seconds(2.5));
    edit("punchIn", 1);
    EXPECT_TRUE(transport->isPunchInOn());
    playFromFor(1.0, 0.3);
    TTime left, right;
    device->getLeftLocator(left);
    device->getRightLocator(right);
    EXPECT_DOUBLE_EQ(left.getSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(right.getSeconds(), 2.5);
    edit("stop", 1);
    tickAt(20.0);
    follow();
    // Punch-in applies to one pass. The follow-up after the stop switches it off on the device and
    // on the transport alike.
    EXPECT_EQ(valueOf("punchIn"), 0);
    EXPECT_FALSE(transport->isPunchInOn());
}

TEST_F(TransportDeviceFixture, MessagesShowTextAndCommitTheShownPosition)
{
    FMessage text("DisplayMessage");
    text.setString("Text", u"Locked");
    EXPECT_EQ(device->notify(&text), 1);
    String message;
    device->getMessage(message);
    EXPECT_EQ(std::string(message.text8()), "Locked");

    device->setPosition(seconds(5.0));
    // The end of an edit of the display value commits the waiting position immediately, without
    // the delay that idle steps would wait for.
    FMessage endEdit("EndEdit");
    endEdit.setObject("Value", device->getValue("displayTime"), false);
    EXPECT_EQ(device->notify(&endEdit), 1);
    EXPECT_DOUBLE_EQ(position(), 5.0);
}

TEST_F(TransportDeviceFixture, TheCombinedRecordModeTextFollowsBothModes)
{
    edit("midiRecordMode", 1);
    edit("midiCycleRecordMode", 2);
    String combined;
    device->getValue("midiRecordModesCombined")->toString(combined);
    // The text is rebuilt when either mode changes: choice 1 of the first is "Merge" and choice 2
    // of the second is "Keep Last".
    EXPECT_EQ(std::string(combined.text8()), "Merge[RM]/Keep Last[RM]");
}

TEST_F(TransportDeviceFixture, TheRecordSettingsAndDisplayKindReadAsTheirValuesHoldThem)
{
    edit("editMode", 1);
    edit("audioRecordMode", 2);
    edit("midiRecordMode", 1);
    edit("midiCycleRecordMode", 2);
    EXPECT_TRUE(device->isEditMode());
    EXPECT_EQ(device->getAudioRecordMode(), 2);
    EXPECT_EQ(device->getMidiRecordMode(), 1);
    EXPECT_EQ(device->getMidiCycleRecordMode(), 2);
    // The stack mode is numbered separately from the cycle record mode: it reads 3 while the
    // latter is 2.
    EXPECT_EQ(device->getMidiCycleStackMode(), 3);
    // The kind is set twice with different results, so a getter that returned a fixed or initial
    // kind would fail.
    device->setDisplayKind(kTimeSamples);
    EXPECT_EQ(device->getDisplayKind(), kTimeSamples);
    device->setDisplayKind(kTime25);
    EXPECT_EQ(device->getDisplayKind(), kTime25);
}

TEST_F(TransportDeviceFixture, MachineFlagsAreStoredUnderTheirKeysAndResetToFollowJogAndMouse)
{
    // The pool of defaults is shared by the process, so the section is removed before and after
    // the test.
    FDefaultPool::instance().removeSection("Transport", 0);
    device->setMachineFlag(TransportDevice::kMachineAllowsCycle, true);
    device->setMachineFlag(TransportDevice::kMachineFollowsJog, false);
    device->setMachineFlag(TransportDevice::kMachineSendsShuttle, true);
    device->storeMachineFlags();
    FDefaults* stored = FDefaultPool::instance().getSection("Transport", 0, false);
    ASSERT_NE(stored, nullptr);
    // Three flags were set above. The other two show the starting state: following the mouse is on
    // and sending still is off.
    const struct
    {
        const char* key;
        int32_t expected;
    } keys[] = {{"machallowcycle", 1}, {"machfollowsjog", 0}, {"machfollowsmouse", 1}, {"machsendstill", 0},
                {"machsendshuttle", 1}};
    for (const auto& k : keys) {
        // -1 is no possible flag value, so a key that is present but not read cannot pass.
        int32_t value = -1;
        EXPECT_TRUE(stored->getIntChecked(k.key, value)) << k.key;
        EXPECT_EQ(value, k.expected) << k.key;
    }
    device->resetMachineFlags();
    EXPECT_EQ(device->getMachineFlags(), TransportDevice::kMachineFollowsJog | TransportDevice::kMachineFollowsMouse);
    FDefaultPool::instance().removeSection("Transport", 0);
}

// ---- persistence ----

struct TransportStateFixture : TransportDeviceFixture
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());

    void setUpState()
    {
        // Gives each stored setting a value other than its initial one, so that a setting lost on
        // the way shows. The pre-roll switch is left out because the precount switch would turn it
        // off again.
        device->setLocators(seconds(2.0), seconds(6.0), false);
        edit("cycle", 1);
        edit("punchOut", 1);
        static_cast<TTimeValue*>(device->getValue("preRoll"))->setTime(seconds(1.5));
        static_cast<TTimeValue*>(device->getValue("postRoll"))->setTime(seconds(0.5));
        edit("metronomeOn", 1);
        edit("precountOn", 1);
        edit("usePostRoll", 1);
        edit("midiRecordMode", 2);
        edit("midiCycleRecordMode", 1);
        device->locate(seconds(4.0));
    }
    // A version other than 0 replaces the number at the front of the stream and leaves the rest as
    // written. That makes a stream of today's content that claims another version. The stream is
    // rewound at the end, ready for reading.
    void write(int32_t version = 0)
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(device->writeBinary(writer));
        if (version != 0) {
            stream->rewind();
            CmObjectArchive patch(*stream, true);
            ASSERT_TRUE(patch.getStreamer().writeInt32(version));
        }
        stream->rewind();
    }
    IPtr<TransportDevice> fresh()
    {
        // The device under test leaves the transport to the reader.
        device->deactivate();
        return IPtr<TransportDevice>::adopt(new TransportDevice());
    }
};

TEST_F(TransportStateFixture, BinaryFormRoundTripsTheSettingsAndAppliesThem)
{
    setUpState();
    write();
    IPtr<TransportDevice> reader = fresh();
    // Puts the transport into a different state first, so the final checks prove that reading
    // applied the settings and did not just find them there.
    transport->setLocators(seconds(0.0), seconds(1.0));
    transport->setCycleOn(false);
    CmObjectArchive archive(*stream, false);
    ASSERT_TRUE(reader->readBinary(archive));
    EXPECT_EQ(reader->getValue("cycle")->getInt(), 1);
    EXPECT_EQ(reader->getValue("punchOut")->getInt(), 1);
    EXPECT_EQ(reader->getValue("metronomeOn")->getInt(), 1);
    EXPECT_EQ(reader->getValue("precountOn")->getInt(), 1);
    EXPECT_EQ(reader->getValue("usePostRoll")->getInt(), 1);
    EXPECT_EQ(reader->getValue("midiRecordMode")->getInt(), 2);
    EXPECT_EQ(reader->getValue("midiCycleRecordMode")->getInt(), 1);
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(reader->getValue("preRoll"))->getTime().getSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(reader->getValue("postRoll"))->getTime().getSeconds(), 0.5);
    // The stored position is dropped; the locators and switches reach the transport.
    TTime position;
    reader->getPosition(position);
    EXPECT_DOUBLE_EQ(position.getSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(transport->getLeftLocator().getSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(transport->getRightLocator().getSeconds(), 6.0);
    EXPECT_TRUE(transport->isCycleOn());
    EXPECT_TRUE(transport->isPunchOutOn());
}

TEST_F(TransportStateFixture, TheFirstVersionEndsAfterTheSyncSwitch)
{
    setUpState();
    write(0x54320000);
    // The reader must stop after the sync switch. The settings behind it keep their initial
    // values, although their bytes are still in the stream.
    IPtr<TransportDevice> reader = fresh();
    CmObjectArchive archive(*stream, false);
    ASSERT_TRUE(reader->readBinary(archive));
    EXPECT_EQ(reader->getValue("metronomeOn")->getInt(), 1);
    EXPECT_EQ(reader->getValue("precountOn")->getInt(), 0);
    EXPECT_EQ(reader->getValue("usePostRoll")->getInt(), 0);
    EXPECT_EQ(reader->getValue("midiRecordMode")->getInt(), 0);
    EXPECT_EQ(reader->getValue("midiCycleRecordMode")->getInt(), 0);
}

TEST_F(TransportStateFixture, UnknownVersionsAndShortStreamsChangeNothing)
{
    setUpState();
    // A version number the reader does not know is refused before any setting is taken over.
    write(0x54320002);
    {
        IPtr<TransportDevice> reader = fresh();
        CmObjectArchive archive(*stream, false);
        EXPECT_FALSE(reader->readBinary(archive));
        EXPECT_EQ(reader->getValue("cycle")->getInt(), 0);
    }
    // fresh() switched the device off, so it is activated again before it writes the second
    // stream.
    device->activate();
    stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    write();
    IPtr<TransportDevice> reader = fresh();
    // Tries the stream cut off at each length short of the full one. Reading has to be all or
    // nothing: the settings may be taken over only after the last byte was read. One reader serves
    // all the cuts, so a setting leaked by one of them would show in the later rounds too.
    for (int64_t size = 0; size < stream->getSize(); ++size) {
        IPtr<FMemoryStream> cut = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        cut->writeRaw(stream->getData(), size);
        cut->rewind();
        CmObjectArchive archive(*cut, false);
        EXPECT_FALSE(reader->readBinary(archive)) << size;
        EXPECT_EQ(reader->getValue("cycle")->getInt(), 0) << size;
        EXPECT_EQ(reader->getValue("metronomeOn")->getInt(), 0) << size;
        EXPECT_EQ(reader->getValue("midiRecordMode")->getInt(), 0) << size;
    }
}

TEST_F(TransportStateFixture, AttributesLeaveOutZeroLengthsAndSwitchesThatAreOff)
{
    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(device->store(*empty));
    // Lengths of zero and switches that are off are not written. The locators are stored even so,
    // because a missing one could not be told from a locator at 0.
    EXPECT_FALSE(empty->hasAttribute(ConstString("PreRollTime")));
    EXPECT_FALSE(empty->hasAttribute(ConstString("CycleOn")));
    EXPECT_FALSE(empty->hasAttribute(ConstString("MetronomeOn")));
    EXPECT_TRUE(empty->hasAttribute(ConstString("Cycle Left")));

    setUpState();
    IPtr<FAttributes> full = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(device->store(*full));
    EXPECT_DOUBLE_EQ(full->getDoubleValue(ConstString("PreRollTime")), 1.5);
    EXPECT_EQ(full->getIntValue(ConstString("CycleOn")), 1);
    EXPECT_EQ(full->getIntValue(ConstString("PrecountOn")), 1);
    EXPECT_EQ(full->getIntValue(ConstString("RecordMode")), 2);

    // The values come back under their own names: what the attributes call "RecordMode" is the
    // MIDI record mode.
    IPtr<TransportDevice> reader = fresh();
    ASSERT_TRUE(reader->restore(*full));
    EXPECT_EQ(reader->getValue("cycle")->getInt(), 1);
    EXPECT_EQ(reader->getValue("precountOn")->getInt(), 1);
    EXPECT_EQ(reader->getValue("midiRecordMode")->getInt(), 2);
    TTime right;
    reader->getRightLocator(right);
    EXPECT_DOUBLE_EQ(right.getSeconds(), 6.0);
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(reader->getValue("preRoll"))->getTime().getSeconds(), 1.5);
    // Restoring without the length sets it to 0.
    ASSERT_TRUE(reader->restore(*empty));
    EXPECT_DOUBLE_EQ(static_cast<TTimeValue*>(reader->getValue("preRoll"))->getTime().getSeconds(), 0.0);
    // A missing switch means off. The reader had it on from the first restore, so it must be reset
    // and not left alone.
    EXPECT_EQ(reader->getValue("precountOn")->getInt(), 0);
}

TEST_F(TransportStateFixture, DamagedStoredTimesReachTheTransportFiniteAndInRange)
{
    const double noNumber = std::numeric_limits<double>::quiet_NaN();
    IPtr<FAttributes> damaged = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(device->store(*damaged));
    // Each stored time is damaged in a different place: the pre-roll and both locators are not
    // numbers, and the position is finite but far outside the project.
    damaged->setFloat(ConstString("PreRollTime"), noNumber);
    damaged->setInt(ConstString("UsePreRoll"), 1);
    ASSERT_TRUE(damaged->storeObject(ConstString("Time"), seconds(1e300)));
    ASSERT_TRUE(damaged->storeObject(ConstString("Cycle Left"), seconds(noNumber)));
    ASSERT_TRUE(damaged->storeObject(ConstString("Cycle Right"), seconds(noNumber)));
    ASSERT_TRUE(device->restore(*damaged));
    tickAt(1.0);
    const double end = TransportDevice::kInitialEndSeconds;
    // The huge position is held at the project end, while times that are not numbers become 0. NaN
    // has to be caught by itself, since a comparison with a limit is false for it and would let it
    // through.
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), end);
    EXPECT_EQ(transport->getLeftLocator().getSeconds(), 0.0);
    EXPECT_EQ(transport->getRightLocator().getSeconds(), 0.0);
    EXPECT_EQ(static_cast<TTimeValue*>(device->getValue("preRoll"))->getTime().getSeconds(), 0.0);
    // Starts with the pre-roll switch on and its repaired length of 0, to show that no NaN enters
    // through the subtraction of the pre-roll.
    edit("start", 1);
    tickAt(2.0);
    const double started = transport->getPositionSeconds();
    EXPECT_TRUE(std::isfinite(started));
    EXPECT_GE(started, end);
}

// ---- commands ----

struct TransportCommandFixture : TransportDeviceFixture
{
    void SetUp() override
    {
        TransportDeviceFixture::SetUp();
        GCommandManager* manager = GCommandManager::instance();
        ASSERT_NE(manager, nullptr);
        // The global manager outlives the test, so the commands are registered just once and found
        // again by later tests.
        if (!manager->findCommand("Transport", "Start"))
            TransportCommands::registerCommands(*manager);
    }
    // Toggle commands say their new state in a message pop-up that closes only after its time:
    // one still shown goes with the test, or a later test of the process finds it open.
    void TearDown() override
    {
        // Tests without a desktop have nothing to close.
        if (UDesktop* desktop = UDesktop::peek()) {
            CmTypeFilter popups("UPopupWindow");
            desktop->cancelWindows(popups);
        }
        TransportDeviceFixture::TearDown();
    }
};

TEST_F(TransportCommandFixture, TheSpaceKeyStartsAndStopsTheTransport)
{
    GCommandManager* manager = GCommandManager::instance();
    // The key goes through the manager's key table to the command and from there to the device, so
    // this also covers the default key.
    ASSERT_TRUE(manager->performKey(UKeyCode(0, UKeyType::kSpace, 0)));
    tickAt(1.0);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    follow();
    EXPECT_EQ(valueOf("stop"), 0);
    ASSERT_TRUE(manager->performKey(UKeyCode(0, UKeyType::kSpace, 0)));
    // The stop light goes on within the key press; the transport itself needs the next tick.
    EXPECT_EQ(valueOf("stop"), 1);
    tickAt(2.0);
    // The stop locates the transport where it stopped.
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestLocate);
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
}

TEST_F(TransportCommandFixture, StartStopWhileWindingStartsPlaybackWhereTheWindGot)
{
    device->locate(seconds(1.0));
    tickAt(1.0);
    edit("forward", 1);
    // Winding counts as stopped for the stop light. The command must therefore start and not stop
    // when it is pressed during a wind.
    ASSERT_EQ(valueOf("stop"), 1);
    FMessage idle("Idle");
    tickAt(1.5);
    device->notify(&idle);
    // 1 s plus half a second at speed 4 gives 3 s, the place where playback has to begin.
    ASSERT_NEAR(position(), 3.0, 1e-9);
    EXPECT_EQ(perform("Transport", "StartStop"), 1);
    EXPECT_FALSE(device->isWinding());
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    tickAt(1.5);
    EXPECT_NEAR(transport->getPositionSeconds(), 3.0, 1e-9);
    // The wind light goes out with the start, without waiting for a follow-up.
    EXPECT_EQ(valueOf("forward"), 0);
}

TEST_F(TransportCommandFixture, ToggleCommandsSwitchTheirValues)
{
    const struct
    {
        const char* command;
        const char* value;
    } cases[] = {
        {"Auto Punch In", "punchIn"},          {"Auto Punch Out", "punchOut"},
        {"Metronome On", "metronomeOn"},       {"Precount On", "precountOn"},
        {"Use External Sync", "syncActive"},   {"Tempo Track Rehearsal Mode On/Off", "masterOn"},
        {"Use Pre-roll", "usePreRoll"},        {"Use Post-roll", "usePostRoll"},
        {"Start Record at Left Locator", "recordFromLeftLocator"},
    };
    for (const auto& c : cases) {
        // The expected state is worked out from the one found, so the initial value of a switch
        // does not matter. Each command runs twice, which returns the switch to where it was and
        // keeps one case from affecting the next: a precount left on, for instance, would be
        // switched off by the pre-roll.
        const int32_t before = valueOf(c.value);
        EXPECT_EQ(perform("Transport", c.command), 1) << c.command;
        EXPECT_EQ(valueOf(c.value), 1 - before) << c.command;
        EXPECT_EQ(perform("Transport", c.command), 1) << c.command;
        EXPECT_EQ(valueOf(c.value), before) << c.command;
    }
    // The wind command toggles too: the first run winds and the second lets go.
    EXPECT_EQ(perform("Transport", "Forward"), 1);
    EXPECT_TRUE(device->isWinding());
    EXPECT_EQ(perform("Transport", "Forward"), 1);
    EXPECT_FALSE(device->isWinding());
    EXPECT_EQ(perform("Transport", "Record MIDI as Note Expression"), 1);
    EXPECT_EQ(device->findValue(TransportDevice::kNoteExpressionRecord)->getInt(), 1);
}

TEST_F(TransportCommandFixture, OneButtonRecordCommandRecordsUpToTheRightLocatorUnlessTheRecordLockHoldsATake)
{
    device->setLocators(seconds(1.0), seconds(4.0), false);
    device->setCycle(true);
    EXPECT_EQ(perform("Transport", "One Button Record"), 1);
    // The command has to do what the button does: cycle off, punch-out at the right locator,
    // recording on and the button released.
    EXPECT_FALSE(transport->isCycleOn());
    EXPECT_EQ(valueOf("punchOut"), 1);
    EXPECT_DOUBLE_EQ(transport->getPunchOutTime().getSeconds(), 4.0);
    EXPECT_EQ(valueOf("record"), 1);
    EXPECT_EQ(valueOf("onButtonRecord"), 0);

    // A take held by the record lock is left alone: the punch-out stays as it was.
    edit("punchOut", 0);
    ASSERT_EQ(perform("Transport", "Lock Record"), 1);
    // The command still answers 1, because it was recognised and deliberately refused. 0 would
    // pass it on to other handlers.
    EXPECT_EQ(perform("Transport", "One Button Record"), 1);
    EXPECT_EQ(valueOf("punchOut"), 0);
    EXPECT_EQ(valueOf("record"), 1);
    // The lock is released so that it does not hold the recording while the fixture switches the
    // device off.
    EXPECT_EQ(perform("Transport", "Unlock Record"), 1);
}

TEST_F(TransportCommandFixture, ExchangeTimeFormatsSwapsAndWorksAgain)
{
    auto* first = static_cast<TTimeFormatValue*>(device->getValue("timeFormat"));
    auto* second = static_cast<TTimeFormatValue*>(device->getValue("timeFormat2"));
    first->selectKind(kTimeSeconds);
    second->selectKind(kTimeSamples);
    EXPECT_EQ(perform("Transport", "Exchange Time Formats"), 1);
    // The swap button goes back to 0 after its work. If it stayed at 1, a second press would be no
    // change.
    EXPECT_EQ(valueOf("swapTimeFormats"), 0);
    EXPECT_EQ(first->getDomain().getKind(), kTimeSamples);
    EXPECT_EQ(second->getDomain().getKind(), kTimeSeconds);
    // The transport displays in the first of the two formats, so it has to follow the swap.
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeSamples);
    EXPECT_EQ(perform("Transport", "Exchange Time Formats"), 1);
    EXPECT_EQ(first->getDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeSeconds);
}

TEST_F(TransportCommandFixture, ReturnToZeroAndGotoEndLocate)
{
    device->setEnd(seconds(120.0));
    EXPECT_EQ(perform("Transport", "Goto End"), 1);
    EXPECT_DOUBLE_EQ(position(), 120.0);
    EXPECT_EQ(perform("Transport", "Return to Zero"), 1);
    EXPECT_DOUBLE_EQ(position(), 0.0);
    // A negative display offset makes its amount the zero point, until the position is there.
    device->setDisplayOffset(seconds(-3.0));
    device->locate(seconds(10.0));
    EXPECT_EQ(perform("Transport", "Return to Zero"), 1);
    EXPECT_DOUBLE_EQ(position(), 3.0);
    EXPECT_EQ(perform("Transport", "Return to Zero"), 1);
    EXPECT_DOUBLE_EQ(position(), 0.0);
}

// Counts the changes a value announces.
class ChangeCounter : public FObject
{
public:
    // The comparison adds 1 for a change message and 0 for other messages.
    void update(FUnknown*, int32_t message) override { changes += message == kMsgChanged; }
    int32_t changes = 0;
};

TEST_F(TransportDeviceFixture, NewProjectOffsetsRefreshThePositionValuesAndFormTheTimecodeStart)
{
    UValue* time = device->getValue("time");
    ASSERT_TRUE(time);
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    FObject::addDependent(static_cast<IDependent*>(time), counter.get());
    // Runs a setter and tells whether it led to an announcement. The announcements are deferred,
    // so they have to be triggered before the counter is read.
    const auto announces = [&](const std::function<void()>& set) {
        const int32_t before = counter->changes;
        set();
        UpdateHandler::instance()->triggerDeferedUpdates();
        return counter->changes > before;
    };
    EXPECT_TRUE(announces([&] { device->setProjectStart(seconds(3600.0)); }));
    EXPECT_TRUE(announces([&] { device->setDisplayOffset(seconds(-2.0)); }));
    EXPECT_TRUE(announces([&] { device->setBarOffset(4); }));
    const int32_t before = counter->changes;
    // Setting what is already set must stay silent, or dependents would redraw for nothing.
    device->setBarOffset(4);
    device->setProjectStart(seconds(3600.0));
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(counter->changes, before) << "the same values announce nothing";
    // The display offset is subtracted from the project start: 3600 - (-2) = 3602 s.
    EXPECT_EQ(device->getTimecodeStart().getSeconds(), 3602.0);
    EXPECT_EQ(device->getBarOffset(), 4);
    // The counter is removed before it is destroyed, so the value is not left with a dependent
    // that is gone.
    FObject::removeDependent(static_cast<IDependent*>(time), counter.get());
}

TEST_F(TransportDeviceFixture, PunchLocatorAndCycleEditsAreAnnouncedToTheDevicesDependents)
{
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    FObject::addDependent(static_cast<CmObject*>(device), counter.get());
    const auto setTime = [&](const char* name, double s) {
        // The name and the time are captured by value, because the returned function runs after
        // setTime has ended.
        return [this, name, s] { static_cast<TTimeValue*>(device->getValue(name))->setTimeAndReportEdit(seconds(s)); };
    };
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"punch-in on", [this] { edit("punchIn", 1); }},
        {"punch-out on", [this] { edit("punchOut", 1); }},
        {"punch-in time", setTime("punchInTime", 1.0)},
        {"punch-out time", setTime("punchOutTime", 3.0)},
        {"left locator", setTime("cycleLeftTime", 2.0)},
        {"right locator", setTime("cycleRightTime", 6.0)},
        {"cycle on", [this] { edit("cycle", 1); }},
        {"punch-in off", [this] { edit("punchIn", 0); }},
    };
    for (const auto& c : cases) {
        const int32_t before = counter->changes;
        c.edit();
        // Here the announcement is expected as part of the edit; no deferred updates are triggered
        // in between.
        EXPECT_GT(counter->changes, before) << c.what;
    }
    // The transport must end up with the sum of the edits. Punch-in was switched on first and off
    // last, so it is off, while its time remains.
    EXPECT_TRUE(transport->isPunchOutOn());
    EXPECT_FALSE(transport->isPunchInOn());
    EXPECT_DOUBLE_EQ(transport->getPunchInTime().getSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(transport->getPunchOutTime().getSeconds(), 3.0);
    EXPECT_DOUBLE_EQ(transport->getLeftLocator().getSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(transport->getRightLocator().getSeconds(), 6.0);
    EXPECT_TRUE(transport->isCycleOn());
    FObject::removeDependent(static_cast<CmObject*>(device), counter.get());
}

TEST_F(TransportCommandFixture, QueriesAnswerTheTableAndOtherCategoriesAreNotTaken)
{
    EXPECT_EQ(ask("Stop"), 1);
    EXPECT_EQ(ask("Cycle"), 1);
    // 0 means that the command is not the device's, so other handlers may still answer.
    EXPECT_EQ(ask("Not A Transport Command"), 0);
    FMessage query("CanInterpret");
    // The name exists in the transport's table but the category does not match. The category has
    // to decide, or "Stop" of another category would stop the transport.
    IPtr<GAction> other = IPtr<GAction>::adopt(new GAction("Edit", "Stop"));
    query.setObject("Action", other.get(), false);
    EXPECT_EQ(device->notify(&query), 0);
    FMessage run("Interpret");
    run.setObject("Action", other.get(), false);
    EXPECT_EQ(device->notify(&run), 0);
    EXPECT_EQ(valueOf("stop"), 1);
}

TEST_F(TransportCommandFixture, RetrospectiveRecordIsAnsweredAndPerformedByTheCaptureBuffer)
{
    EXPECT_EQ(ask("Retrospective Record"), 0) << "no capture buffer";
    PCaptureBuffer buffer;
    // The capture buffer is found through a global pointer. It lives on this stack frame, so the
    // pointer is cleared at the end of the test.
    PCaptureBuffer::setInstance(&buffer);
    EXPECT_EQ(ask("Retrospective Record"), 0) << "nothing captured";
    IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100));
    // A single note-on is enough to make the command available.
    buffer.receiveEvent(note.get());
    EXPECT_EQ(ask("Retrospective Record"), 1);
    // The command is available, but without a project it is not carried out. The attempt must not
    // empty the buffer, so that the user can try again.
    EXPECT_EQ(perform("Transport", "Retrospective Record"), 0) << "no project to record into";
    EXPECT_EQ(ask("Retrospective Record"), 1) << "the buffer keeps its input";
    PCaptureBuffer::setInstance(nullptr);
}

TEST_F(TransportCommandFixture, MarkerCommandsNeedAMarkerSource)
{
    // Numbered commands answer 0 without a marker source and so stay open to other handlers.
    // Inserting and stepping are answered with 1 although nothing happens, and the step button is
    // released again.
    EXPECT_EQ(perform("Transport", "To Marker 3"), 0);
    EXPECT_EQ(perform("Transport", "Set Marker 2"), 0);
    EXPECT_EQ(perform("Transport", "Insert Marker"), 1);
    EXPECT_EQ(perform("Transport", "Locate Next Marker"), 1);
    EXPECT_EQ(valueOf("gotoNextMarker"), 0);
}

// A project whose marker track holds position markers 1 (4 s) and 2 (10 s) and cycle markers
// 3 (20 to 30 s) and 4 (4 to 8 s), the device's marker source.
struct TransportMarkerFixture : TransportCommandFixture
{
    void SetUp() override
    {
        TransportCommandFixture::SetUp();
        // The raw pointer stays usable because the project's list takes the track in and the root
        // lives as long as the fixture.
        track = new MMarkerTrackEvent(ConstString("Marker"));
        ASSERT_TRUE(root->getListNode()->addEvent(track));
        root->setRoot(root.get());
        ASSERT_TRUE(track->setMarker(4.0, 1));
        ASSERT_TRUE(track->setMarker(10.0, 2));
        ASSERT_TRUE(track->setCycleMarker(20.0, 30.0, 3));
        ASSERT_TRUE(track->setCycleMarker(4.0, 8.0, 4));
        // The end comes after the last marker edge at 30 s, so a step past the last marker has
        // somewhere to go.
        device->setEnd(seconds(100.0));
        device->setMarkerSource(track);
    }
    void TearDown() override
    {
        // The device lets go of the marker track while the project still exists.
        device->setMarkerSource(nullptr);
        TransportCommandFixture::TearDown();
    }
    double left() { return transport->getLeftLocator().getSeconds(); }
    double right() { return transport->getRightLocator().getSeconds(); }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* track = nullptr;
};

TEST_F(TransportMarkerFixture, NumberedCommandsLocateToMarkersAndCycleMarkers)
{
    // The cases run in this order and the position carries over, so a command that finds no marker
    // must leave the place the previous one reached. A number without a marker is answered with 1,
    // as taken but without effect. A missing number or a trailing letter makes the name unknown
    // and gives 0.
    const struct
    {
        const char* command;
        int32_t answer;
        double position;
    } cases[] = {
        {"To Marker 2", 1, 10.0},
        {"To Marker 1", 1, 4.0},
        {"To Marker 3", 1, 20.0}, // no position marker 3: cycle marker 3
        {"To Marker 9", 1, 20.0}, // neither: nothing
        {"To Marker 0", 1, 20.0},
        {"To Marker", 0, 20.0},
        {"To Marker 2b", 0, 20.0},
        {"To Cycle Marker 4", 1, 4.0},
        {"To Cycle Marker 1", 1, 4.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(perform("Transport", c.command), c.answer) << c.command;
        EXPECT_DOUBLE_EQ(position(), c.position) << c.command;
    }
    EXPECT_EQ(perform("Transport", "Recall Cycle Marker 3"), 1);
    EXPECT_DOUBLE_EQ(left(), 20.0);
    EXPECT_DOUBLE_EQ(right(), 30.0);
    EXPECT_DOUBLE_EQ(position(), 4.0) << "recalling sets the locators without playing";
    // No tick has run in this test, so the transport has not carried out a locate and is still in
    // its first phase.
    EXPECT_EQ(transport->getPhase(), TGTransport::kStopped);
}

TEST_F(TransportMarkerFixture, NextAndPreviousGoFromEdgeToEdgeAndPastTheLastToTheEnds)
{
    // The edges are 4, 8, 10, 20 and 30 s: position markers plus both ends of the cycle markers.
    // Stepping treats them as one sorted row.
    device->locate(seconds(10.0));
    EXPECT_EQ(perform("Transport", "Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 20.0);
    EXPECT_EQ(valueOf("gotoNextMarker"), 0);
    EXPECT_EQ(perform("Transport", "Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 30.0);
    EXPECT_EQ(perform("Transport", "Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 100.0) << "past the last marker: the project end";
    // 8 s is the end of cycle marker 4, and its start at 4 s is the previous edge.
    device->locate(seconds(8.0));
    EXPECT_EQ(perform("Transport", "Locate Previous Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 4.0);
    EXPECT_EQ(perform("Transport", "Locate Previous Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 0.0) << "before the first marker: zero";
}

TEST_F(TransportMarkerFixture, WithCycleFollowingALocatedMarkerTakesTheCycleMarkerThatStartsThere)
{
    EXPECT_EQ(perform("Transport", "To Marker 1"), 1);
    EXPECT_NE(right(), 8.0) << "cycle follows is off";
    // The switch is a command here; from now on a locate to a marker also looks for a cycle marker
    // that starts at the same time.
    EXPECT_EQ(perform("Transport", "Toggle: Cycle follows when locating to Markers"), 1);
    EXPECT_EQ(perform("Transport", "To Marker 2"), 1);
    EXPECT_NE(right(), 30.0) << "no cycle marker starts at 10 s";
    // Marker 1 and cycle marker 4 both start at 4 s, so the locators take 4 and 8 s.
    EXPECT_EQ(perform("Transport", "To Marker 1"), 1);
    EXPECT_DOUBLE_EQ(left(), 4.0);
    EXPECT_DOUBLE_EQ(right(), 8.0);
    EXPECT_EQ(perform("Transport", "Locate Next Marker"), 1);
    EXPECT_DOUBLE_EQ(position(), 8.0);
    // A cycle marker reached by its own number sets the locators to its range as well.
    EXPECT_EQ(perform("Transport", "To Cycle Marker 3"), 1);
    EXPECT_DOUBLE_EQ(left(), 20.0);
    EXPECT_DOUBLE_EQ(right(), 30.0);
    EXPECT_DOUBLE_EQ(position(), 20.0);
}

TEST_F(TransportMarkerFixture, SetAndInsertCommandsWriteMarkersAtTheDisplayPosition)
{
    device->locate(seconds(12.0));
    EXPECT_EQ(perform("Transport", "Set Marker 5"), 1);
    double at = 0.0;
    ASSERT_TRUE(track->getMarker(5, at));
    EXPECT_DOUBLE_EQ(at, 12.0);
    // Number 0 is refused for setting, whereas locating to marker 0 is answered as taken.
    EXPECT_EQ(perform("Transport", "Set Marker 0"), 0);
    EXPECT_EQ(perform("Transport", "Set Marker"), 0);
    device->locate(seconds(14.0));
    EXPECT_EQ(perform("Transport", "Set Marker 2"), 1) << "marker 2 moves";
    ASSERT_TRUE(track->getMarker(2, at));
    EXPECT_DOUBLE_EQ(at, 14.0);
    // Markers 1, 2 and 5: moving marker 2 must not have added a second one.
    EXPECT_EQ(track->countMarkers(), 3);
    device->locate(seconds(16.0));
    EXPECT_EQ(perform("Transport", "Insert Marker"), 1);
    EXPECT_EQ(track->countMarkers(), 4);
    // The time is both input and output: the search starts at 15 s and replaces it with the
    // neighbour found, 16 s.
    double found = 15.0;
    ASSERT_TRUE(track->findNeighbour(0, found));
    EXPECT_DOUBLE_EQ(found, 16.0);
    device->setLocators(seconds(40.0), seconds(44.0), false);
    // A cycle marker takes its range from the locators and not from the position.
    EXPECT_EQ(perform("Transport", "Insert Cycle Marker"), 1);
    EXPECT_EQ(track->countCycleMarkers(), 3);
    EXPECT_NE(track->findCycleMarkerAt(40.0, 44.0), nullptr);
}

TEST_F(TransportMarkerFixture, MarkerButtonsGoToTheirMarkersAndSetThem)
{
    device->findValue(1201)->editInt(1); // "markerButton2"
    EXPECT_DOUBLE_EQ(position(), 10.0);
    device->findValue(TransportDevice::kToMarkerFirst)->editInt(1);
    EXPECT_DOUBLE_EQ(position(), 4.0);
    device->locate(seconds(6.0));
    // The set buttons are numbered from marker 1, so first + 6 belongs to marker 7.
    device->findValue(TransportDevice::kSetMarkerFirst + 6)->editInt(1);
    double at = 0.0;
    ASSERT_TRUE(track->getMarker(7, at));
    EXPECT_DOUBLE_EQ(at, 6.0);
    device->findValue(TransportDevice::kGotoNextMarker)->editInt(1);
    // From 6 s the next edge is 8 s, the end of cycle marker 4. Going back from there must find
    // the marker 7 that was just set at 6 s.
    EXPECT_DOUBLE_EQ(position(), 8.0);
    device->findValue(TransportDevice::kGotoPrevMarker)->editInt(1);
    EXPECT_DOUBLE_EQ(position(), 6.0);
}

TEST_F(TransportMarkerFixture, PlayUntilNextMarkerStopsThereAndStaysThere)
{
    // The marker lies 50 ms after the start, so the loop below plays well past it.
    ASSERT_TRUE(track->setMarker(0.05, 9));
    device->locate(seconds(0.0));
    tickAt(9.8);
    EXPECT_EQ(perform("Transport", "Play until Next Marker"), 1);
    tickAt(9.8);
    for (double t = 10.0; t <= 10.2 + 1e-9; t += 0.01)
        tickAt(t);
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
    // The position is exact although the clock moves in 10 ms steps, and the ticks that follow up
    // to 10.2 must not move it again.
    EXPECT_DOUBLE_EQ(transport->getPosition().getSeconds(), 0.05);
}

TEST_F(TransportMarkerFixture, TheActiveProjectHandsItsMarkerTrackAndEndToTheGlobalDevice)
{
    // The fixture's device is switched off first, since the project deals with the global one.
    device->deactivate();
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* global = TransportDevice::instance();
    ASSERT_NE(global, nullptr);
    root->setActiveMarkerTrack(track);
    EXPECT_EQ(global->getMarkerSource(), nullptr) << "an inactive project's track is not handed over";
    root->setLength(250.0);
    // Activation hands over the track and the length together; the project's 250 s become the
    // device's end.
    ASSERT_TRUE(root->activate());
    EXPECT_EQ(global->getMarkerSource(), static_cast<IMarkerTrack*>(track));
    TTime end;
    global->getEnd(end);
    EXPECT_DOUBLE_EQ(end.getSeconds(), 250.0);
    auto* other = new MMarkerTrackEvent(ConstString("Other"));
    ASSERT_TRUE(root->getListNode()->addEvent(other));
    // In an active project a change of the marker track goes to the device at once.
    root->setActiveMarkerTrack(other);
    EXPECT_EQ(global->getMarkerSource(), static_cast<IMarkerTrack*>(other));
    root->deactivate();
    // Deactivation takes the track back, so the device keeps no pointer into a project that may be
    // closed.
    EXPECT_EQ(global->getMarkerSource(), nullptr);
    TransportDevice::shutDown();
}

TEST_F(TransportCommandFixture, StartStopWhileStoppedStartsAndRestartStartsAgain)
{
    EXPECT_EQ(perform("Transport", "StartStop"), 1);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    tickAt(1.0);
    follow();
    // In a transport already started, the command has to end with a fresh start request and must
    // not act as a toggle that stops it.
    EXPECT_EQ(perform("Transport", "Restart"), 1);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
}

TEST_F(TransportCommandFixture, TheMenuItemThatAsksShowsTheSwitchState)
{
    IPtr<UCommandMenuItem> item =
        IPtr<UCommandMenuItem>::adopt(new UCommandMenuItem(ConstString(u"Metronome On"), 0, nullptr, nullptr, 0));
    for (int32_t state : {1, 0}) {
        device->getValue("metronomeOn")->setInt(state);
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Transport", "Metronome On"));
        // The item travels with the query, and the device sets its check mark while answering. The
        // state is tried on and then off, so a mark that is set but not removed would be found.
        action->setObject("CommandMenuItem", item.get(), false);
        EXPECT_EQ(interpretAction(action.get(), false), 1);
        EXPECT_EQ(item->isChecked(), state == 1);
    }
}

TEST_F(TransportDeviceFixture, TheUserSettingsGoThroughThePreferencesSection)
{
    edit("metronomeOn", 1);
    edit("usePostRoll", 1);
    edit("midiRecordMode", 2);
    edit("recordFromLeftLocator", 1);
    static_cast<TTimeFormatValue*>(device->getValue("timeFormat"))->selectKind(kTimeSamples);
    // Writes the settings to a section of defaults shared by the process; the next device reads
    // them when it is activated.
    device->storeSettings();
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("MetronomeOn"), 1);
    EXPECT_EQ(section->getInt("RecordMode"), 2);

    // The first device is switched off before the second takes over the transport.
    device->deactivate();
    IPtr<TransportDevice> next = IPtr<TransportDevice>::adopt(new TransportDevice());
    ASSERT_TRUE(next->activate());
    EXPECT_EQ(next->getValue("metronomeOn")->getInt(), 1);
    EXPECT_EQ(next->getValue("usePostRoll")->getInt(), 1);
    // Restoring the switch has to enable the length as well, just as a press of the switch does.
    EXPECT_TRUE(next->getValue("postRoll")->isEnabled());
    EXPECT_EQ(next->getValue("midiRecordMode")->getInt(), 2);
    EXPECT_EQ(next->getValue("recordFromLeftLocator")->getInt(), 1);
    // The stored time format must get as far as the transport's display.
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeSamples);
    String combined;
    next->getValue("midiRecordModesCombined")->toString(combined);
    // Mode 2 was stored for the first part and the second kept its choice 0, so the combined text
    // must have been rebuilt after loading.
    EXPECT_EQ(std::string(combined.text8()), "Replace[RM]/Mix[RM]");
    next->deactivate();
    // Removes what was stored, because devices activated by later tests would otherwise start with
    // these settings.
    for (const char* key : {"SyncActive", "MetronomeOn", "PrecountOn", "EditMode", "UsePreRoll", "UsePostRoll",
                            "RecordMode", "CycleRecordMode", "AudioRecordMode", "RecordFromLeftLoc", "TimeType",
                            "TimeType2", "SetCycleOnLocateMarker"})
        section->removeKey(key);
}

TEST_F(TransportCommandFixture, TheStartProcedureMakesTheOneDeviceThatAnswersTheKeys)
{
    // Switched off so that the fixture's device does not take the keys meant for the global one.
    device->deactivate();
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* one = TransportDevice::instance();
    ASSERT_NE(one, nullptr);
    // A second call succeeds and keeps the existing device.
    EXPECT_TRUE(TransportDevice::startUp());
    EXPECT_EQ(TransportDevice::instance(), one);
    EXPECT_TRUE(one->isActive());
    GCommandManager* manager = GCommandManager::instance();
    // The start procedure has to see to the commands too: the last one of the table is there, and
    // "c" reaches the metronome switch.
    EXPECT_NE(manager->findCommand("Transport", "Unlock Record"), nullptr);
    ASSERT_TRUE(manager->performKey(UKeyCode(u'c', 0, 0)));
    EXPECT_EQ(one->getValue("metronomeOn")->getInt(), 1);
    ASSERT_TRUE(manager->performKey(UKeyCode(u'c', 0, 0)));
    EXPECT_EQ(one->getValue("metronomeOn")->getInt(), 0);
    // The next run of this test (and every other test) starts without a global device.
    TransportDevice::shutDown();
    EXPECT_EQ(TransportDevice::instance(), nullptr);
}

TEST_F(TransportDeviceFixture, ComponentsUseTheFaceUnderBothIdentifiers)
{
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(device->queryInterface(ITransportDevice::iid().data(), &first), kResultOk);
    ASSERT_EQ(device->queryInterface(ITransportDevice::iid2().data(), &second), kResultOk);
    // Both identifiers lead to the same pointer, so a caller may hold either one. Each query added
    // a reference, which the two releases at the end give back.
    ASSERT_EQ(first, second);
    auto* face = static_cast<ITransportDevice*>(first);
    face->locateSeconds(3.0);
    EXPECT_DOUBLE_EQ(face->getPosition(), 3.0);
    // Through this interface too the display moves alone and the position stays at 3 s.
    face->setDisplayPosition(5.0);
    EXPECT_DOUBLE_EQ(face->getDisplayPosition(), 5.0);
    EXPECT_DOUBLE_EQ(face->getPosition(), 3.0);
    face->setLocatorsSeconds(1.0, 2.0);
    EXPECT_DOUBLE_EQ(face->getLeftLocator(), 1.0);
    EXPECT_DOUBLE_EQ(transport->getRightLocator().getSeconds(), 2.0);
    face->setPreRoll(1.25);
    face->setPreRollOn(true);
    EXPECT_DOUBLE_EQ(face->getPreRoll(), 1.25);
    EXPECT_TRUE(face->isPreRollOn());
    // The setter of the interface must enable the length value the way an edit of the switch does.
    EXPECT_TRUE(device->getValue("preRoll")->isEnabled());
    face->setPostRoll(0.75);
    face->setPostRollOn(true);
    EXPECT_DOUBLE_EQ(face->getPostRoll(), 0.75);
    EXPECT_TRUE(face->isPostRollOn());
    face->setPunchIn(true);
    face->setPunchOut(true);
    EXPECT_TRUE(face->isPunchIn() && face->isPunchOut());
    EXPECT_TRUE(transport->isPunchInOn() && transport->isPunchOutOn());
    face->setCycle(true);
    EXPECT_TRUE(face->isCycle());
    face->setSyncActive(true);
    EXPECT_TRUE(face->isSyncActive());
    device->getValue("prerolling")->setInt(1);
    // Touching a value must not alter it; the 1 set before is still there afterwards.
    face->touchValue("prerolling");
    EXPECT_EQ(valueOf("prerolling"), 1);
    EXPECT_TRUE(face->start());
    EXPECT_TRUE(face->isRunning());
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    face->release();
    face->release();
}

TEST(TransportDevice, ATransportThatGoesLeavesNoPairWithTheDeviceThatFollowedIt)
{
    // This test needs a transport that it can destroy while the device lives on, so it builds both
    // itself and does not use the fixture.
    test::ScopedChangeHub hub;
    testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    IPtr<TransportDevice> device = IPtr<TransportDevice>::adopt(new TransportDevice());
    ASSERT_TRUE(device->activate());
    ASSERT_TRUE(UpdateHandler::instance()->isRegistered(device.get()));
    transport = nullptr;
    // Once the transport is gone the update handler may hold no pair with the device. Switching
    // the device off afterwards must still work without a transport.
    EXPECT_FALSE(UpdateHandler::instance()->isRegistered(device.get()));
    EXPECT_TRUE(device->deactivate());
}

TEST_F(TransportDeviceFixture, ACloneLeavesTheTransportAndTheTempoTrackAlone)
{
    ITempoTrack* tempo = transport->getTempoTrack();
    ASSERT_NE(tempo, nullptr);
    device->locate(seconds(3.0));
    tickAt(1.0);
    ASSERT_DOUBLE_EQ(transport->getPositionSeconds(), 3.0);
    const bool fixed = tempo->isFixedTempo();
    // Cleared so that the log shows only what making and destroying the copy causes.
    listener.log.clear();
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(device->clone());
    ASSERT_NE(copy, nullptr);
    copy = nullptr;
    // The tick gives a request left by the copy the chance to take effect before the checks.
    tickAt(2.0);
    EXPECT_EQ(listener.log, std::vector<std::string>{});
    EXPECT_EQ(tempo->isFixedTempo(), fixed);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 3.0);
}

// The copy's values hold what the original's do beyond their numbers: the pre-roll enabled with
// its switch, a time's unit and its range (a project longer than the initial end).
TEST_F(TransportDeviceFixture, ACloneHoldsTheEnabledStateTheUnitAndTheRangeOfEachValue)
{
    edit("usePreRoll", 1);
    ASSERT_TRUE(device->getValue("preRoll")->isEnabled());
    auto* preRoll = static_cast<TTimeValue*>(device->getValue("preRoll"));
    const TTimeDomain inSamples(kTimeSamples, 48000.0);
    // Makes sure that the new unit really differs from the initial one, or the copy's unit would
    // prove nothing.
    ASSERT_FALSE(preRoll->getTime().getDomain().isSameUnit(inSamples));
    preRoll->setDomain(inSamples);
    auto* time = static_cast<TTimeValue*>(device->getValue("time"));
    const double end = TransportDevice::kInitialEndSeconds * 2.0;
    // The maximum goes up to 3600 s first. Otherwise the 3540 s set next would be held at the
    // initial end of 1800 s.
    time->setMaximum(seconds(end));
    time->setTime(seconds(end - 60.0));

    IPtr<CmObject> copy = IPtr<CmObject>::adopt(device->clone());
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<TransportDevice*>(copy.get());
    EXPECT_TRUE(clone->getValue("preRoll")->isEnabled());
    EXPECT_TRUE(static_cast<TTimeValue*>(clone->getValue("preRoll"))->getTime().getDomain().isSameUnit(inSamples));
    auto* copiedTime = static_cast<TTimeValue*>(clone->getValue("time"));
    EXPECT_DOUBLE_EQ(copiedTime->getTime().getSeconds(), end - 60.0);
    TTime maximum;
    // The copy's range is checked apart from its time, because a later entry into the copy would
    // be limited by it.
    copiedTime->getMaximum(maximum);
    EXPECT_DOUBLE_EQ(maximum.getSeconds(), end);
}

TEST(TransportDevice, NamesItselfAndClones)
{
    IPtr<TransportDevice> device = IPtr<TransportDevice>::adopt(new TransportDevice());
    EXPECT_STREQ(device->className(), "TransportDevice");
    EXPECT_TRUE(device->isTypeOf("PDevice"));
    EXPECT_STREQ(device->getDeviceNodeName(), "Transport");
    // Neither this device nor its copy is activated, and there is no fixture transport: values can
    // be set and cloned without one.
    device->getValue("metronomeOn")->setInt(1);
    static_cast<TTimeValue*>(device->getValue("cycleRightTime"))->setTime(TTime(TTimeDomain::secondsDomain(), 2.75));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(device->clone());
    ASSERT_NE(copy.get(), nullptr);
    ASSERT_TRUE(copy->isTypeOf("TransportDevice"));
    auto* clone = static_cast<TransportDevice*>(copy.get());
    EXPECT_EQ(clone->getValue("metronomeOn")->getInt(), 1);
    TTime right;
    clone->getRightLocator(right);
    EXPECT_DOUBLE_EQ(right.getSeconds(), 2.75);
}

} // namespace
} // namespace vorn
