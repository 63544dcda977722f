// Tests of the transport device's tempo and signature values and its switches as the panel drives
// them: the fixed tempo, the signature at the position (undoable in a project), the tempo track's
// active state, Ctrl-clicks that open a set-up instead, and the settings the transport re-reads.
#include "transport/transportdevice.h"

#include "base/tests/testchangehub.h"
#include "base/updatehandler.h"
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/shell/tests/shelltesting.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tests/transportdevicefixture.h"
#include "transport/tmetronome.h"
#include "transport/ttempovalue.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Counts the changes its object announces.
class ChangeCounter : public CmObject
{
public:
    // Messages other than kMsgChanged pass uncounted, so a test can ask for an exact number of
    // announcements.
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int32_t changes = 0;
};

// Takes the commands of the category "Project" and notes their names.
class ProjectCommands : public CmObject
{
public:
    // Answers 0 to a message without a GAction or with one of another category, and 1 to the rest.
    // A "Project" message that is not "Interpret" is also answered with 1 but leaves no name, so
    // the list holds commands that were to be carried out.
    int64_t notify(FMessage* message) override
    {
        CmObject* object = message->getObject("Action");
        if (!object || !object->isTypeOf("GAction"))
            return 0;
        // The cast is unchecked and relies on the isTypeOf test above it.
        auto* action = static_cast<GAction*>(object);
        if (action->getCategory().compare(ConstString("Project")) != 0)
            return 0;
        if (message->isId("Interpret"))
            performed.push_back(action->getName().text8());
        return 1;
    }
    std::vector<std::string> performed;
};

// The device over a project's tempo and signature tracks: at 120 BPM in 4/4 a bar lasts 2 s.
template <class Base>
struct ProjectDeviceOn : testing::DeviceOn<Base>
{
    // The base comes first because the transport must be set up before it is given the tracks. The
    // two null checks stand here because the tests use tempo() and signature() without checking
    // them.
    void SetUp() override
    {
        testing::DeviceOn<Base>::SetUp();
        ASSERT_TRUE(this->transport->setTracks(project.root->getTempoTrack(), project.root->getSignatureTrack()));
        ASSERT_NE(tempo(), nullptr);
        ASSERT_NE(signature(), nullptr);
    }
    MTempoTrackEvent* tempo() const { return project.root->getTempoTrackEvent(); }
    MSignatureTrackEvent* signature() const { return project.root->getSignatureTrackEvent(); }
    // The device hands its values out by name, and the cast trusts that "tempo" is a TTempoValue.
    // Renaming the value or changing its type breaks this without a compile error; the same holds
    // for "signature" below.
    TTempoValue* tempoValue() { return static_cast<TTempoValue*>(this->device->getValue("tempo")); }
    TSignatureValue* signatureValue() { return static_cast<TSignatureValue*>(this->device->getValue("signature")); }

    // As a member of the fixture the project lives until the test object is destroyed, which is
    // after TearDown, so the tracks still exist while the base shuts down.
    test::SmallProject project;
};

using TempoValues = ProjectDeviceOn<::testing::Test>;
// With a GUI controller whose modifier keys the test sets.
using TempoValuesHeld = ProjectDeviceOn<shelltest::ShellTest>;

std::vector<std::pair<int64_t, int32_t>> barsAndNumerators(const MSignatureTrackEvent& track)
{
    // Denominators are left out of the list: a change from 4/4 to 4/8 would not show here, so
    // tests that care about the denominator ask the signature value for it.
    std::vector<std::pair<int64_t, int32_t>> list;
    for (MTimeSignatureEvent* event : track.signatures())
        list.push_back({event->getBar(), event->getNumerator()});
    return list;
}

TEST_F(TempoValues, TheTempoSetsTheFixedTempoOnlyInTheFixedStateAndShowsTheTrack)
{
    // At 120 BPM 4 s are 8 quarter notes, which is 8 x 480 = 3840 ticks. At 60 BPM the same 8
    // quarters last 8 s, so the position in seconds doubles while the tick stays.
    const struct
    {
        bool fixed;
        float fixedTempoAfter;
        float shown;
        double positionAfter;
    } cases[] = {
        // Fixed: the track takes 60 BPM, and the transport keeps its bar (tick 3840: 8 s at 60).
        {true, 60.0f, 60.0f, 8.0},
        // Active: the tempo points rule; the value shows them again and nothing moves.
        {false, 120.0f, 120.0f, 4.0},
    };
    for (const auto& c : cases) {
        // The first case leaves a fixed tempo of 60 behind, so it is put back before the mode and
        // the position are set. Both cases then begin at 120 BPM, where 4 s is tick 3840.
        tempo()->setFixedTempo(120.0f);
        tempo()->setFixedTempoMode(c.fixed);
        standAt(4.0, 1.0);
        tempoValue()->editFloat(60.0f);
        EXPECT_FLOAT_EQ(tempo()->getFixedTempo(), c.fixedTempoAfter) << c.fixed;
        EXPECT_FLOAT_EQ(tempoValue()->getFloat(), c.shown) << c.fixed;
        EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), c.positionAfter) << c.fixed;
        // The tick is the same in both cases: the edit either moves the seconds to keep it or
        // moves nothing.
        EXPECT_NEAR(transport->getPosition().getValueIn(transport->getMusicalDomain()), 3840.0, 1e-6) << c.fixed;
    }
}

TEST_F(TempoValues, ARunningTransportFollowsTheNewFixedTempoAndPlaysOn)
{
    tempo()->setFixedTempoMode(true);
    // The start's lead time ends at clock 10.0, so the tick at 10.5 finds the transport half a
    // second further, at about 4.5 s.
    runFrom(4.0, 10.0);
    tickAt(10.5);
    ASSERT_EQ(transport->getPhase(), TGTransport::kRunning);
    // Taken before the edit, as this is what has to survive it. About 4.5 s at 120 BPM is tick
    // 4320, which lies at 4320 / 480 = 9 s once the tempo is 60. The tick at 10.51 adds some 0.01
    // s, which the tolerance of 0.02 allows.
    const double ticks = transport->getMusicalPosition();
    tempoValue()->editFloat(60.0f);
    tickAt(10.51);
    // Request and phase are checked apart: the new tempo must neither withdraw the start nor send
    // the transport back to a phase before running.
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    // The bar is kept: at 60 BPM the same ticks lie twice as far in seconds, give or take a tick.
    EXPECT_NEAR(transport->getPositionSeconds(), ticks / 480.0, 0.02);
}

TEST_F(TempoValues, RelocateWithoutAMachineMovesTheTransportAtOnceAndAPlayingOneGoesOn)
{
    standAt(2.0, 1.0);
    // No clock tick stands between this call and the check, so the new position has to be in place
    // when relocate returns.
    device->relocate(seconds(5.0));
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 5.0) << "no tick needed";
    runFrom(5.0, 10.0);
    tickAt(10.5);
    device->relocate(seconds(1.0));
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 1.0);
    // The jump back to 1 s must leave the request to play standing.
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
}

TEST_F(TempoValues, TheSignatureReplacesTheOneOfTheBarAtThePositionAsOneUndoableStep)
{
    // 4.5 s lies in the third bar (index 2).
    standAt(4.5, 1.0);
    // The event is expected at the start of the bar that holds the position, not at 4.5 s itself:
    // bars of 2 s put 4.5 s into the bar from 4 s to 6 s.
    signatureValue()->setRationalAndEdit(3, 4);
    using Bars = std::vector<std::pair<int64_t, int32_t>>;
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}, {2, 3}}));
    EXPECT_EQ(signatureValue()->getNumerator(), 3);
    EXPECT_EQ(signatureValue()->getDenominator(), 4);
    // The same bar again changes the signature there instead of adding one.
    signatureValue()->setRationalAndEdit(5, 4);
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}, {2, 5}}));
    GActionProcessor* history = project.root->getActionProcessor();
    // The first undo has to bring 3/4 back and not remove the event, which shows that the two
    // edits in the same bar were kept as two steps and not merged.
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}, {2, 3}}));
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}}));
}

TEST_F(TempoValues, TheSignatureShownAtThePositionEnteredAgainChangesNothingAndAddsNoStep)
{
    // In the first bar, then in the third once it holds an event of its own.
    using Bars = std::vector<std::pair<int64_t, int32_t>>;
    GActionProcessor* history = project.root->getActionProcessor();
    standAt(0.5, 1.0);
    ASSERT_EQ(signatureValue()->getNumerator(), 4);
    ASSERT_EQ(signatureValue()->getDenominator(), 4);
    // The list of signatures would look the same after a needless edit, so the current node of the
    // history is compared too: a new step would move it.
    const GActionNode* before = history->getCurrent();
    signatureValue()->setRationalAndEdit(4, 4);
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}}));
    EXPECT_EQ(history->getCurrent(), before);
    standAt(4.5, 2.0);
    signatureValue()->setRationalAndEdit(3, 4);
    ASSERT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}, {2, 3}}));
    ASSERT_EQ(signatureValue()->getNumerator(), 3);
    // Read again because entering 3/4 has just added a step of its own; only the repeated entry
    // must leave the node alone.
    before = history->getCurrent();
    signatureValue()->setRationalAndEdit(3, 4);
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}, {2, 3}}));
    EXPECT_EQ(history->getCurrent(), before);
}

TEST_F(TempoValues, TheSignatureShownInABarWithoutAnEventEnteredAgainAddsTheEventThereAsOneStep)
{
    // The third bar takes the first bar's signature over; entering it there fixes it from there on.
    standAt(4.5, 1.0);
    ASSERT_EQ(signatureValue()->getNumerator(), 4);
    ASSERT_EQ(signatureValue()->getDenominator(), 4);
    const GActionNode* before = project.root->getActionProcessor()->getCurrent();
    // The value already shows 4/4, as in the first bar of the test before, yet this entry counts.
    // What decides is whether the bar holds an event of its own, not whether the numbers shown
    // differ.
    signatureValue()->setRationalAndEdit(4, 4);
    using Bars = std::vector<std::pair<int64_t, int32_t>>;
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}, {2, 4}}));
    EXPECT_NE(project.root->getActionProcessor()->getCurrent(), before);
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}}));
}

TEST_F(TempoValues, TheShownTempoAndSignatureFollowEditsUndoAndRedoOfTheirTracksWhileTheTransportStands)
{
    test::ScopedChangeHub hub;
    // With the fixed state off the value shows the tempo points, and those are what the tempo case
    // edits.
    tempo()->setFixedTempoMode(false);
    // 4.5 s lies in the third bar, at tick 4320.
    standAt(4.5, 1.0);
    // Nothing of the transport's own is left to deliver: only the track changes from here on.
    UpdateHandler::instance()->triggerDeferedUpdates();
    idle();
    GActionProcessor* history = project.root->getActionProcessor();
    // The edits go straight to the tracks, past the device's values, so a value can follow only by
    // hearing of the change. The signature's place is given in ticks: 4.5 s x 960 ticks per second
    // is 4320. Both readings are floats so that one table serves the numerator and the tempo.
    const struct
    {
        const char* track;
        std::function<void()> edit;
        std::function<float()> shown;
        float before;
        float after;
    } cases[] = {
        {"signature", [&] { signature()->setSignature(4320.0, 3, 4); },
         [&] { return float(signatureValue()->getNumerator()); }, 4.0f, 3.0f},
        {"tempo", [&] { tempo()->setTempoAt(0.0, 90.0f, MTempoEvent::kJump); },
         [&] { return tempoValue()->getFloat(); }, 120.0f, 90.0f},
    };
    // Deferred messages are delivered first and the idle follows, so whatever the device puts off
    // until its idle already knows of the change.
    const auto settle = [&] {
        UpdateHandler::instance()->triggerDeferedUpdates();
        idle();
    };
    for (const auto& c : cases) {
        ASSERT_FLOAT_EQ(c.shown(), c.before) << c.track;
        c.edit();
        settle();
        EXPECT_FLOAT_EQ(c.shown(), c.after) << c.track << " edited";
        ASSERT_TRUE(history->undo()) << c.track;
        settle();
        EXPECT_FLOAT_EQ(c.shown(), c.before) << c.track << " undone";
        ASSERT_TRUE(history->redo()) << c.track;
        settle();
        EXPECT_FLOAT_EQ(c.shown(), c.after) << c.track << " redone";
        // Puts the track back as it was, so the next case again starts from 4/4 and 120 BPM.
        ASSERT_TRUE(history->undo()) << c.track;
        settle();
    }
}

TEST_F(TempoValues, TheSignatureShowsTheTracksAnswerWhenTheTrackRefuses)
{
    // The lock is added to the flags the track already has, so its other settings stay as they
    // are.
    signature()->setTrackFlags(signature()->getTrackFlags() | MTrackEvent::kPermanentLock);
    standAt(4.5, 1.0);
    signatureValue()->setRationalAndEdit(3, 4);
    using Bars = std::vector<std::pair<int64_t, int32_t>>;
    EXPECT_EQ(barsAndNumerators(*signature()), (Bars{{0, 4}}));
    // The entered 3 must not stay on the panel: after the refusal the value shows what the track
    // holds.
    EXPECT_EQ(signatureValue()->getNumerator(), 4);
}

TEST_F(TempoValues, MasterOnSwitchesTheTrackKeepsTheBarAndAnnouncesAChange)
{
    test::ScopedChangeHub hub;
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    // Adding and removing use the same cast, so both calls name the device by the same CmObject
    // pointer.
    FObject::addDependent(static_cast<CmObject*>(device.get()), counter.get());
    // Active at 120 BPM with a fixed tempo of 60 waiting.
    tempo()->setFixedTempo(60.0f);
    standAt(4.0, 1.0);
    // Switching off brings in the waiting 60 BPM, so bar 3 (tick 3840) moves from 4 s to 8 s;
    // switching on again below moves it back to 4 s.
    edit("masterOn", 0);
    EXPECT_TRUE(tempo()->isFixedTempo());
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 8.0) << "bar 3 at 60 BPM";
    EXPECT_EQ(counter->changes, 1);
    edit("masterOn", 1);
    EXPECT_FALSE(tempo()->isFixedTempo());
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 4.0);
    // The counter is not reset in between, so 2 means exactly one more announcement for the second
    // switch.
    EXPECT_EQ(counter->changes, 2);
    FObject::removeDependent(static_cast<CmObject*>(device.get()), counter.get());
}

TEST_F(TempoValues, TheFollowUpShowsWhetherTheTempoTrackIsActive)
{
    // Going to fixed, to active and back to fixed tests the switch in both directions.
    for (const bool fixed : {true, false, true}) {
        tempo()->setFixedTempoMode(fixed);
        // The device is told directly, as if the transport had announced a change, so the test
        // needs no change hub.
        device->onChanged(transport.get(), kMsgChanged);
        EXPECT_EQ(valueOf("masterOn"), fixed ? 0 : 1) << fixed;
    }
}

TEST_F(TempoValues, EditModeAndTheRollsHaveTheTransportReadTheSettingsAgain)
{
    test::ScopedChangeHub hub;
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    FObject::addDependent(transport.get(), counter.get());
    // Delivers what the set-up left waiting. Resetting the counter in the loop would not be
    // enough, since an old message would arrive together with the first case's own.
    UpdateHandler::instance()->triggerDeferedUpdates(transport.get());
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"editMode", [&] { edit("editMode", 1); }},
        {"preRoll", [&] { device->setPreRoll(1.5); }},
        {"postRoll", [&] { device->setPostRoll(2.5); }},
        {"usePreRoll", [&] { edit("usePreRoll", 1); }},
        {"usePostRoll", [&] { edit("usePostRoll", 1); }},
    };
    for (const auto& c : cases) {
        counter->changes = 0;
        c.change();
        UpdateHandler::instance()->triggerDeferedUpdates(transport.get());
        // Exactly one: none would mean the transport never hears of the new setting.
        EXPECT_EQ(counter->changes, 1) << c.name;
    }
    FObject::removeDependent(transport.get(), counter.get());
}

TEST_F(TempoValues, InEditModeAWindHasTheTransportReadItsStateAgain)
{
    test::ScopedChangeHub hub;
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    FObject::addDependent(transport.get(), counter.get());
    standAt(4.0, 1.0);
    for (const int32_t editMode : {0, 1}) {
        device->getValue("editMode")->setInt(editMode);
        // Changing the edit mode may itself make the transport announce something, so that is
        // delivered and the counter cleared before the wind starts.
        UpdateHandler::instance()->triggerDeferedUpdates(transport.get());
        counter->changes = 0;
        edit("forward", 1);
        edit("forward", 0);
        UpdateHandler::instance()->triggerDeferedUpdates(transport.get());
        // Pressing and releasing may each lead to an announcement, so in edit mode at least one is
        // asked for; outside it there must be none.
        if (editMode)
            EXPECT_GE(counter->changes, 1);
        else
            EXPECT_EQ(counter->changes, 0);
    }
    FObject::removeDependent(transport.get(), counter.get());
}

// A record asked with the precount on, counting in over a metronome from 4 s.
struct TempoValuesCountingIn : TempoValues
{
    void SetUp() override
    {
        TempoValues::SetUp();
        // A failed ASSERT in the base's SetUp leaves that function only, so the check keeps this
        // one from going on with a half-built fixture.
        if (HasFatalFailure())
            return;
        device->setMetronome(metronome.get());
        // The order matters: the precount has to be on and the transport in place before the
        // record is asked, or there would be no count-in to test.
        edit("precountOn", 1);
        standAt(4.0, 1.0);
        edit("record", 1);
        ASSERT_TRUE(device->isCountingIn());
    }
    void TearDown() override
    {
        // The device lets go of the metronome before the base takes the device down.
        device->removeMetronome(metronome.get());
        TempoValues::TearDown();
    }

    IPtr<TMetronome> metronome = IPtr<TMetronome>::adopt(new TMetronome());
};

TEST_F(TempoValuesCountingIn, SwitchingPrecountOffDuringACountInStopsIt)
{
    edit("precountOn", 0);
    EXPECT_FALSE(device->isCountingIn());
    // The record button goes out too: the recording that waited for the count-in is dropped and
    // does not begin early.
    EXPECT_EQ(valueOf("record"), 0);
}

TEST_F(TempoValuesCountingIn, StartDuringACountInStopsItAndStartsNothing)
{
    edit("start", 1);
    EXPECT_FALSE(device->isCountingIn());
    EXPECT_EQ(valueOf("record"), 0);
    EXPECT_NE(metronome->getState(), TMetronome::kCountingIn) << "the metronome hears the count-in stop";
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart);
    // One more tick gives a start that was merely put off the chance to show itself; the transport
    // must still stand located.
    tickAt(1.1);
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);
}

TEST_F(TempoValuesHeld, CtrlOnMasterOnSetsTheSwitchBackAndOpensTheTempoTrack)
{
    IPtr<ProjectCommands> commands = IPtr<ProjectCommands>::adopt(new ProjectCommands);
    GCommandManager* manager = GCommandManager::instance();
    // Checked before the handler is added, so leaving the test here leaves nothing registered.
    ASSERT_NE(manager, nullptr);
    manager->addCommandHandler(commands.get());
    controller().setModifiers(UModifier::kCtrl);
    edit("masterOn", 0);
    // The key is let go and the handler removed before the results are read, so they stem from
    // this one click.
    controller().setModifiers(0);
    manager->removeCommandHandler(commands.get());
    EXPECT_EQ(valueOf("masterOn"), 1);
    EXPECT_FALSE(tempo()->isFixedTempo());
    EXPECT_EQ(commands->performed, std::vector<std::string>{"Open Tempo Track"});
}

TEST_F(TempoValuesHeld, CtrlOnOneRollSetsTheOtherToTheSameState)
{
    const struct
    {
        const char* clicked;
        const char* other;
        const char* otherLength;
    } cases[] = {{"usePreRoll", "usePostRoll", "postRoll"}, {"usePostRoll", "usePreRoll", "preRoll"}};
    for (const auto& c : cases) {
        // On comes before off, so the other roll has to change in both passes and cannot pass by
        // already having the state.
        for (const int32_t state : {1, 0}) {
            controller().setModifiers(UModifier::kCtrl);
            edit(c.clicked, state);
            controller().setModifiers(0);
            EXPECT_EQ(valueOf(c.other), state) << c.clicked;
            EXPECT_EQ(device->getValue(c.otherLength)->isEnabled(), state != 0) << c.clicked;
        }
        // Without Ctrl the other roll stays as it is.
        edit(c.clicked, 1);
        EXPECT_EQ(valueOf(c.other), 0) << c.clicked;
        // Both rolls are off again here, which the next case needs for its check without Ctrl.
        edit(c.clicked, 0);
    }
}

} // namespace
} // namespace vorn
