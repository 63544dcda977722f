// Tests of the event controllers: the cached controller's lifetime, the info line's fields and
// the undoable changes they make on one event and on a selection.
#include "engine/meventcontroller.h"

#include "automation/tests/testautomation.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mattributecommands.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mpartevent.h"
#include "engine/mtrack.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utexteditorview.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/tests/commandlog.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uview.h"
#include "gui/values/ustringvalue.h"
#include "midi/mmidievents.h"
#include "storage/cmobjectarchive.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/mtransposeplayer.h"
#include "transport/tgtransport.h"
#include "transport/ttimevalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vorn {
namespace {

using test::SmallProject;

// A project with parts on its one track, the controllers registered, and a controller for the
// modifier keys.
class EventControllerTest : public controllertest::ControllerTest
{
protected:
    // The initialisers build rootContext from the project and trackContext from rootContext, so
    // the three members must stay declared in that order; C++ initialises members by declaration,
    // not by the order written here.
    EventControllerTest() : rootContext(project.root.get()), trackContext(rootContext, project.track)
    {
        // Must run before a test asks a part for its controller: an event without a registered
        // controller answers null, as the test with the plain leaf event shows.
        MPartEvent::registerControllers();
        MEventInfoController::registerEditModifier();
    }

    // The returned pointer is borrowed. The track's node holds the part from here on, and a test
    // that takes an event out of the node has to release it itself.
    MMidiPartEvent* addPart(double start, double length = 1.0)
    {
        auto* part = new MMidiPartEvent(start, length);
        project.trackNode()->addEvent(part);
        return part;
    }

    // The cached info controller of the part, with one reference for the test.
    IPtr<MEventInfoController> infoOf(MEvent* part)
    {
        // getEventController hands back a counted reference, which is adopted below rather than
        // counted again; one reference too many would keep the cached controller alive and break
        // the lifetime test.
        MEventController* made = part->getEventController(&trackContext);
        EXPECT_TRUE(made);
        // The type is checked by name before the static_cast. These are EXPECT checks because
        // GoogleTest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(made && made->isTypeOf("MEventInfoController"));
        return IPtr<MEventInfoController>::adopt(static_cast<MEventInfoController*>(made));
    }

    // Besides undoing and redoing, the tests use this to prove a refusal: a null undo action means
    // that the edit left nothing in the history.
    GActionProcessor* history() { return project.root->getActionProcessor(); }

    // An info controller over a part counted in ticks and one counted in seconds, the reference
    // first, and the controller's time value of the field.
    struct AcrossUnits
    {
        // Owns the controller. The value below is a plain pointer into it, so a caller has to keep
        // the whole struct while it uses the value.
        IPtr<MEventInfoController> info;
        TTimeValue* value = nullptr;
    };
    // The order of the list given to setSelection decides which event is the reference whose time
    // the field shows. That is why ticksFirst swaps the two entries rather than setting a flag on
    // the controller.
    AcrossUnits selectAcrossUnits(MEvent* inTicks, MEvent* inSeconds, bool ticksFirst, const char* field)
    {
        // Only info is given here; value keeps its default null until the field is looked up after
        // the selection is set.
        AcrossUnits selected{IPtr<MEventInfoController>::adopt(new MEventInfoController())};
        if (ticksFirst)
            selected.info->setSelection({{inTicks, trackContext}, {inSeconds, trackContext}});
        else
            selected.info->setSelection({{inSeconds, trackContext}, {inTicks, trackContext}});
        // getValue answers null for a name it does not know, so callers assert on the value before
        // they use it.
        selected.value = static_cast<TTimeValue*>(selected.info->getValue(field));
        return selected;
    }

    // Declared before the contexts, which are built from it, and therefore destroyed after them.
    SmallProject project;
    MContext rootContext;
    MContext trackContext;
};

// The reference count is followed step by step: info holds one reference, the inner scope takes
// and drops a second, and setting info to null drops the last. findEventController adds none, so
// it can be compared freely without a release.
TEST_F(EventControllerTest, CachedControllerLivesOnlyWhileSomebodyElseHoldsIt)
{
    MMidiPartEvent* part = addPart(1.0);
    IPtr<MEventInfoController> info = infoOf(part);
    EXPECT_EQ(part->findEventController(), info.get());
    EXPECT_TRUE(part->hasAttribute(MEvent::kIdController));
    EXPECT_EQ(info->getViewName().compare(ConstString("PartInfoView")), 0);
    EXPECT_EQ(info->getEvent(), part);
    {
        // Called without a context this time, and still answered with the cached controller
        // instead of a new one.
        IPtr<MEventController> again = IPtr<MEventController>::adopt(part->getEventController());
        EXPECT_EQ(again.get(), info.get());
    }
    EXPECT_EQ(part->findEventController(), info.get());
    // With the last outside reference gone, the part must lose both the controller and the
    // attribute that held it; an attribute left behind would point at a dead object.
    info = nullptr;
    EXPECT_EQ(part->findEventController(), nullptr);
    EXPECT_FALSE(part->hasAttribute(MEvent::kIdController));
}

TEST_F(EventControllerTest, ThePartsViewIsBuiltFromTheSkinTemplateOfItsViewName)
{
    // The template's name has to equal the controller's view name, PartInfoView, for createView to
    // find it. Its size, 0,0,240,20, is where the expected width of 240 comes from.
    GlobalSkin skin(R"(<skin><templates><template name="PartInfoView" size="0,0,240,20">
<view name="inner" size="0,0,240,20"/></template></templates></skin>)");
    ASSERT_TRUE(skin.installed());
    MMidiPartEvent* part = addPart(1.0);
    IPtr<MEventInfoController> info = infoOf(part);
    IPtr<UView> view = IPtr<UView>::adopt(info->createView("info"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getWidth(), 240);
    // Without a view name nothing is built.
    info->setViewName(ConstString(""));
    EXPECT_EQ(info->createView("info"), nullptr);
    // A base controller made directly on the part, past the cache, has no view name unless one is
    // set, so it builds no view from the same skin.
    IPtr<MEventController> plain = IPtr<MEventController>::adopt(new MEventController(part));
    EXPECT_EQ(plain->createView("info"), nullptr);
}

// The cache lives in the event under kIdController. A copy or a stored form that took it along
// would refer to a controller that shows a different event.
TEST_F(EventControllerTest, ControllerCacheIsNeitherCopiedNorStored)
{
    MMidiPartEvent* part = addPart(1.0);
    IPtr<MEventInfoController> info = infoOf(part);
    // The copy shares the part's content, yet must start without a controller of its own.
    IPtr<MEvent> copy = IPtr<MEvent>::adopt(part->copy(MEvent::kCopySharingContent));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->findEventController(), nullptr);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(part->store(*stored));
    // A fresh part is filled from the stored attributes, so a controller found on it could only
    // have come from what store wrote.
    IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent());
    restored->restore(*stored);
    EXPECT_FALSE(restored->hasAttribute(MEvent::kIdController));
    // Copying and storing must leave the source as it was, still with the same cached controller.
    EXPECT_EQ(part->findEventController(), info.get());
}

TEST_F(EventControllerTest, EventsWithoutARegisteredControllerAnswerNone)
{
    MEvent* leaf = test::makeLeaf(0.0);
    project.trackNode()->addEvent(leaf);
    EXPECT_EQ(leaf->getEventController(&trackContext), nullptr);
    // A null answer must not leave an empty cache entry behind either.
    EXPECT_FALSE(leaf->hasAttribute(MEvent::kIdController));
}

TEST_F(EventControllerTest, FieldsShowTheEventInItsContext)
{
    // Start 2 s and length 3 s give the end of 5 s expected below; the end field is worked out
    // from the two.
    MMidiPartEvent* part = addPart(2.0, 3.0);
    part->setName("Intro");
    part->setMuted(true);
    // The flag is added to those already set, because setFlags replaces them all and would
    // otherwise lose the mute set just before.
    part->setFlags(part->getFlags() | MEvent::kSizeLocked);
    IPtr<MEventInfoController> info = infoOf(part);
    auto* name = static_cast<UStringValue*>(info->getValue("name"));
    auto* start = static_cast<TTimeValue*>(info->getValue("start"));
    auto* end = static_cast<TTimeValue*>(info->getValue("end"));
    auto* length = static_cast<TTimeValue*>(info->getValue("length"));
    UValue* muted = info->getValue("muted");
    UValue* locked = info->getValue("locked");
    ASSERT_TRUE(name && start && end && length && muted && locked);
    EXPECT_EQ(info->getValue("unknown"), nullptr);
    // Asking twice gives the same value object, so a pointer taken once stays usable while the
    // controller lives.
    EXPECT_EQ(info->getValue("start"), start);
    EXPECT_EQ(start->getTag(), MEventInfoController::kStart);
    EXPECT_EQ(name->getString().compare(ConstString("Intro")), 0);
    EXPECT_DOUBLE_EQ(start->getSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(end->getSeconds(), 5.0);
    EXPECT_DOUBLE_EQ(length->getSeconds(), 3.0);
    EXPECT_EQ(muted->getInt(), 1);
    // The field shows the lock mask as a number rather than as on or off; the size lock alone
    // reads as 2.
    EXPECT_EQ(locked->getInt(), 2);
    // A size lock leaves the start editable, because moving the part does not change its size;
    // only end and length are disabled.
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(end->isEnabled());
    EXPECT_FALSE(length->isEnabled());
}

TEST_F(EventControllerTest, LockedTrackDisablesEveryField)
{
    MMidiPartEvent* part = addPart(1.0);
    // The lock sits on the track and not on the part, so it can reach the fields only through the
    // context. It is set before the controller is made; a change made later needs a refreshField,
    // as in the transposition tests.
    project.track->setFlags(project.track->getFlags() | MEvent::kPositionLocked);
    IPtr<MEventInfoController> info = infoOf(part);
    for (const char* field : {"name", "start", "end", "length", "offset", "muted", "locked"}) {
        UValue* value = info->getValue(field);
        ASSERT_TRUE(value) << field;
        EXPECT_FALSE(value->isEnabled()) << field;
    }
    // Disabling the fields is not enough. A time set on the disabled value, with the same call
    // that elsewhere edits the event, must neither move the part nor leave an action.
    static_cast<TTimeValue*>(info->getValue("start"))->setSeconds(4.0, true);
    EXPECT_EQ(part->getStart(), 1.0);
    EXPECT_EQ(history()->getUndoAction(), nullptr);
}

TEST_F(EventControllerTest, EachFieldChangeIsOneUndoableActionWithItsTitle)
{
    struct Case
    {
        // Passed to getValue, and also used as the trace text that tells which case failed.
        const char* field;
        std::function<void(UValue*)> edit;
        // Evaluated after the edit, after undo and after redo, so it must be false for a fresh
        // part with start 1 s and length 1 s; otherwise the check after the undo would fail.
        std::function<bool(MEvent*)> changed;
        const char16_t* title;
    };
    // The numbers follow from that fresh part. An end of 3.5 s with the start kept at 1 s makes a
    // length of 2.5 s, and a lock value of 5 has to come back as the same mask. End and length
    // share one title because both change the size.
    const Case cases[] = {
        {"name", [](UValue* v) { static_cast<UStringValue*>(v)->setStringAndEdit(ConstString("Bridge")); },
         [](MEvent* e) { return e->getName().compare(ConstString("Bridge")) == 0; }, u"Rename Events"},
        {"start", [](UValue* v) { static_cast<TTimeValue*>(v)->setSeconds(6.5, true); },
         [](MEvent* e) { return e->getStart() == 6.5; }, u"Move Events"},
        {"end", [](UValue* v) { static_cast<TTimeValue*>(v)->setSeconds(3.5, true); },
         [](MEvent* e) { return e->getStart() == 1.0 && e->getLength() == 2.5; }, u"Size Events"},
        {"length", [](UValue* v) { static_cast<TTimeValue*>(v)->setSeconds(0.25, true); },
         [](MEvent* e) { return e->getLength() == 0.25; }, u"Size Events"},
        {"muted", [](UValue* v) { v->setInt(1, true); }, [](MEvent* e) { return e->isMuted(); }, u"Mute Events"},
        {"locked", [](UValue* v) { v->setInt(5, true); }, [](MEvent* e) { return e->getLockMask() == 5; },
         u"Lock Event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A new part for each case, so that no case starts from the values of the one before. The
        // earlier parts stay on the track.
        MMidiPartEvent* part = addPart(1.0);
        part->setName("Verse");
        IPtr<MEventInfoController> info = infoOf(part);
        UValue* value = info->getValue(c.field);
        ASSERT_TRUE(value);
        c.edit(value);
        EXPECT_TRUE(c.changed(part));
        GAction* action = history()->getUndoAction();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->getTitle().compare(ConstString(c.title)), 0);
        // A single undo has to take the whole change back; an edit split into two actions would
        // still satisfy the predicate in part or show up here.
        ASSERT_TRUE(history()->undo());
        EXPECT_FALSE(c.changed(part));
        ASSERT_TRUE(history()->redo());
        EXPECT_TRUE(c.changed(part));
    }
}

TEST_F(EventControllerTest, SizeStartModeMovesTheStartAndKeepsTheEnd)
{
    MMidiPartEvent* part = addPart(1.0, 2.0);
    IPtr<MEventInfoController> info = infoOf(part);
    // Without this mode a typed start moves the part, under the title Move Events; with it, only
    // the front edge moves.
    info->setSizeStartMode(true);
    auto* start = static_cast<TTimeValue*>(info->getValue("start"));
    start->setSeconds(1.5, true);
    // The end stays at 1 + 2 = 3 s, so a start of 1.5 s leaves a length of 1.5 s. The undo has to
    // restore both numbers, since one edit changed both.
    EXPECT_EQ(part->getStart(), 1.5);
    EXPECT_EQ(part->getLength(), 1.5);
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(part->getStart(), 1.0);
    EXPECT_EQ(part->getLength(), 2.0);
    // A start at or past the end is outside the size limits: nothing changes.
    start->setSeconds(3.0, true);
    EXPECT_EQ(part->getStart(), 1.0);
    // The action undone above can still be redone, which shows that the refused start put no new
    // action in its place.
    EXPECT_EQ(history()->getRedoAction() != nullptr, true);
}

// Both fields that change the size are tried. An end of 5 s would make the length 4 s and the
// length field 0.5 s, so one look at the length, still 2 s, covers both refusals.
TEST_F(EventControllerTest, SizeLockedEventsKeepTheirEndAndLength)
{
    MMidiPartEvent* part = addPart(1.0, 2.0);
    part->setFlags(part->getFlags() | MEvent::kSizeLocked);
    IPtr<MEventInfoController> info = infoOf(part);
    static_cast<TTimeValue*>(info->getValue("end"))->setSeconds(5.0, true);
    static_cast<TTimeValue*>(info->getValue("length"))->setSeconds(0.5, true);
    EXPECT_EQ(part->getLength(), 2.0);
    EXPECT_EQ(history()->getUndoAction(), nullptr);
}

TEST_F(EventControllerTest, UnchangedValueAndLockedEventsMakeNoAction)
{
    MMidiPartEvent* part = addPart(1.0);
    // The lock is on the part itself here, whereas the test of the locked track puts the same flag
    // on the track.
    part->setFlags(part->getFlags() | MEvent::kPositionLocked);
    IPtr<MEventInfoController> info = infoOf(part);
    auto* start = static_cast<TTimeValue*>(info->getValue("start"));
    start->setSeconds(3.0, true);
    EXPECT_EQ(part->getStart(), 1.0);
    // The part is not muted, so 0 is the value it already has; setting it again must not count as
    // a change.
    info->getValue("muted")->setInt(0, true);
    EXPECT_EQ(history()->getUndoAction(), nullptr);
    // The refused field shows the event again.
    EXPECT_DOUBLE_EQ(start->getSeconds(), 1.0);
}

TEST_F(EventControllerTest, SelectionMovesByTheFirstEventsChangeUnlessTheModifierIsHeld)
{
    struct Case
    {
        uint32_t modifiers;
        double firstAfter;
        double secondAfter;
    };
    // Two parts one 4/4 bar at 120 bpm (2 s) apart; the first is moved by one bar.
    const Case cases[] = {
        {0, 3.0, 5.0},
        {UModifier::kCtrl, 3.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        MMidiPartEvent* first = addPart(1.0);
        MMidiPartEvent* second = addPart(3.0);
        IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(new MEventInfoController());
        // The first entry is the reference: the field shows its start, 1 s, and the shift for the
        // others is measured from it.
        info->setSelection({{first, trackContext}, {second, trackContext}});
        EXPECT_TRUE(info->isMultiEvent());
        auto* start = static_cast<TTimeValue*>(info->getValue("start"));
        ASSERT_TRUE(start);
        EXPECT_DOUBLE_EQ(start->getSeconds(), 1.0);
        // The modifier has to be down while setSeconds runs, since that is when the edit is made,
        // and is cleared straight after so that the undo and the next case run without it.
        controller().setModifiers(c.modifiers);
        start->setSeconds(3.0, true);
        controller().setModifiers(0);
        EXPECT_EQ(first->getStart(), c.firstAfter);
        EXPECT_EQ(second->getStart(), c.secondAfter);
        // One undo brings both parts back, so the change of a selection is one action and not one
        // for each event.
        ASSERT_TRUE(history()->undo());
        EXPECT_EQ(first->getStart(), 1.0);
        EXPECT_EQ(second->getStart(), 3.0);
    }
}

// On a track in musical time the selection moves by the first event's change in ticks, so that
// every event moves by the same bars and beats whatever the tempo where it lies, and moving the
// first back brings every event back. The first lies on bar 2 at 120 BPM.
TEST_F(EventControllerTest, OnAMusicalTrackASelectionMovesByTheFirstEventsBarsAndBeats)
{
    struct TempoPoint
    {
        // Counted in ticks, as is firstTo below, whereas the start field takes seconds.
        double position;
        float bpm;
        int32_t type;
    };
    struct Case
    {
        std::vector<TempoPoint> tempo;
        double firstTo;
    };
    // In the first case the reference moves from 1920 to 3840, so the part at 9600 must reach
    // 11520. Those 1920 ticks last 2 s at 120 BPM, but 2 s is only 960 ticks at 60 BPM, so a shift
    // in seconds would fail. The second has a fraction of a tick, the third moves 12345 past the
    // tempo event at 16000, and the fourth moves back by 920 ticks.
    const Case cases[] = {
        {{{7680.0, 60.0f, MTempoEvent::kJump}}, 3840.0},
        {{{7680.0, 60.0f, MTempoEvent::kJump}}, 2400.5},
        {{{4000.0, 90.0f, MTempoEvent::kJump}, {16000.0, 170.0f, MTempoEvent::kRamp}}, 5760.0},
        {{{3840.0, 120.0f, MTempoEvent::kJump}, {12000.0, 45.0f, MTempoEvent::kRamp}}, 1000.0},
    };
    const std::vector<double> others = {9600.0, 12345.0, 20000.0};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // A project for each case, so that the tempo events of one do not add to those of the
        // next. It hides nothing of the fixture, whose own project is left alone here.
        SmallProject musical;
        MRoot* root = musical.root.get();
        MTempoTrackEvent* tempo = root->getTempoTrackEvent();
        for (const TempoPoint& point : c.tempo)
            ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(point.position, point.bpm, point.type)));
        // The tempo events went straight into the list node, so the cached seconds are brought up
        // to date before ticksToSeconds is asked below.
        tempo->updateSecondsCache();
        // From here on the starts in this node are ticks, which is why the parts that follow are
        // made with numbers such as 1920.
        musical.trackNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
        const MContext context(MContext(root), musical.track);
        auto* first = new MMidiPartEvent(1920.0, 480.0);
        musical.trackNode()->addEvent(first);
        std::vector<MEvent*> selected = {first};
        // The part at tick 1920 is put in first and so becomes the reference; the others follow in
        // the order of the list of ticks, which the index j relies on.
        std::vector<MEventInfoController::Selected> selection = {{first, context}};
        for (double ticks : others) {
            auto* part = new MMidiPartEvent(ticks, 480.0);
            musical.trackNode()->addEvent(part);
            selected.push_back(part);
            selection.push_back({part, context});
        }
        IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(new MEventInfoController());
        info->setSelection(selection);
        auto* start = static_cast<TTimeValue*>(info->getValue("start"));
        ASSERT_TRUE(start);
        // The field takes time, so the target tick is converted with the case's own tempo; the
        // controller has to find the way back to ticks.
        start->setSeconds(tempo->ticksToSeconds(c.firstTo), true);
        const double moved = c.firstTo - 1920.0;
        // The start went from ticks to seconds and back, so it is compared within a small fraction
        // of a tick and not for equality.
        EXPECT_NEAR(first->getStart(), c.firstTo, 0.0015);
        for (size_t j = 0; j < others.size(); ++j)
            EXPECT_NEAR(selected[j + 1]->getStart(), others[j] + moved, 0.0015) << j;
        // The way back is a second edit, not an undo: it starts from the moved selection, and its
        // shift in ticks has to cancel the first for every part.
        start->setSeconds(tempo->ticksToSeconds(1920.0), true);
        EXPECT_NEAR(first->getStart(), 1920.0, 0.0015);
        for (size_t j = 0; j < others.size(); ++j)
            EXPECT_NEAR(selected[j + 1]->getStart(), others[j], 0.0015) << j;
    }
}

// A part whose content counts in ticks has its length and offset in ticks: the fields show them
// as time, a quarter at 120 BPM as half a second, and a time typed into them becomes ticks again.
TEST_F(EventControllerTest, OnAMusicalTrackLengthAndOffsetAreShownAndTakenAsTime)
{
    struct Case
    {
        const char* field;
        double shown;
        double typed;
        // Reads the raw number from the part, in the part's own unit, to check what was stored and
        // not what the field shows.
        std::function<double(MEvent*)> ticks;
        double before;
        double after;
    };
    // At 120 BPM 480 ticks last 0.5 s. A typed length of 1 s therefore becomes 960 ticks, and an
    // offset of 120 ticks shows as 0.125 s and becomes 240 ticks when 0.25 s is typed.
    const Case cases[] = {
        {"length", 0.5, 1.0, [](MEvent* e) { return e->getLength(); }, 480.0, 960.0},
        {"offset", 0.125, 0.25, [](MEvent* e) { return e->getOffset(); }, 120.0, 240.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        MRoot* root = project.root.get();
        const TTimeDomain ticks(root->getTempoTrack(), root->getSignatureTrack());
        project.trackNode()->setDomain(ticks);
        // Made after the track was switched to ticks. The fixture's trackContext was built before
        // that, while the track still counted in seconds.
        const MContext musical(rootContext, project.track);
        auto* part = new MMidiPartEvent(1920.0, 480.0);
        // The track's domain gives the unit of the start; length and offset follow the domain of
        // the part's own content node, so that has to be set separately.
        part->getListNode()->setDomain(ticks);
        part->setOffset(120.0);
        project.trackNode()->addEvent(part);
        // infoOf is not used here because it passes the fixture's trackContext; the reference is
        // adopted in the same way once the type is checked.
        MEventController* made = part->getEventController(&musical);
        ASSERT_TRUE(made && made->isTypeOf("MEventInfoController"));
        IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(static_cast<MEventInfoController*>(made));
        auto* value = static_cast<TTimeValue*>(info->getValue(c.field));
        ASSERT_TRUE(value);
        EXPECT_NEAR(value->getSeconds(), c.shown, 1e-9);
        value->setSeconds(c.typed, true);
        EXPECT_NEAR(c.ticks(part), c.after, 1e-6);
        ASSERT_TRUE(history()->undo());
        EXPECT_NEAR(c.ticks(part), c.before, 1e-6);
    }
}

// A selection whose events count in different units, one part's content in ticks and the other's
// in seconds: each takes the reference's change in length or offset as the same time, at 120 BPM
// a quarter (480 ticks) for half a second, whichever of the two is the reference.
TEST_F(EventControllerTest, ASelectionTakesTheReferencesChangeAsTimeAcrossUnits)
{
    struct Case
    {
        const char* field;
        bool ticksFirst;
        double typed;
        double ticksAfter;
        double secondsAfter;
    };
    // With the part in ticks first, 0.5 s typed to 1 s is +0.5 s: 480 + 480 = 960 ticks, and 1 +
    // 0.5 = 1.5 s. For the last case the offset in seconds goes from 0.25 to 0.5, which is +0.25 s
    // or 240 ticks, so 120 becomes 360.
    const Case cases[] = {
        {"length", true, 1.0, 960.0, 1.5},  {"length", false, 1.5, 960.0, 1.5},
        {"offset", true, 0.25, 240.0, 0.375}, {"offset", false, 0.5, 360.0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.ticksFirst ? ", ticks first" : ", seconds first"));
        MRoot* root = project.root.get();
        // The start is 1 s, since the track still counts in seconds; the length of 480 is read as
        // ticks only because of the content domain set on the next line.
        auto* inTicks = new MMidiPartEvent(1.0, 480.0);
        inTicks->getListNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
        inTicks->setOffset(120.0);
        project.trackNode()->addEvent(inTicks);
        MMidiPartEvent* inSeconds = addPart(4.0, 1.0);
        inSeconds->setOffset(0.25);
        // Compared as a std::string, because comparing the two char pointers would compare
        // addresses and not the text.
        const bool length = std::string(c.field) == "length";
        // Gives the number in the unit of whichever event it is asked for, so the result is ticks
        // for one part and seconds for the other.
        const auto amount = [length](MEvent* e) { return length ? e->getLength() : e->getOffset(); };
        const double ticksBefore = amount(inTicks);
        const double secondsBefore = amount(inSeconds);

        const AcrossUnits selected = selectAcrossUnits(inTicks, inSeconds, c.ticksFirst, c.field);
        TTimeValue* value = selected.value;
        ASSERT_TRUE(value);
        // The field shows the reference as time: 480 ticks as 0.5 s or 120 ticks as 0.125 s, while
        // the part in seconds shows its number unchanged.
        EXPECT_NEAR(value->getSeconds(), c.ticksFirst ? (length ? 0.5 : 0.125) : secondsBefore, 1e-9);
        value->setSeconds(c.typed, true);
        EXPECT_NEAR(amount(inTicks), c.ticksAfter, 1e-6);
        EXPECT_NEAR(amount(inSeconds), c.secondsAfter, 1e-9);
        // Both parts have to return with a single undo, although their changes were different
        // numbers in different units.
        ASSERT_TRUE(history()->undo());
        EXPECT_NEAR(amount(inTicks), ticksBefore, 1e-6);
        EXPECT_NEAR(amount(inSeconds), secondsBefore, 1e-9);
    }
}

// Where the tempo changes, a change of a length or offset counted in ticks is a time only where
// it happens: a length grows at the event's end, an offset before its start. With 120 BPM up to
// 2 s (tick 1920) and 60 BPM after it, the reference grows by one second, and so does the
// other event: the part in ticks from 1 s to 2 s by 480 ticks, not by the 960 that a second
// is at its start; its offset from 3 s back to 2.5 s grows to reach back to 1.5 s.
TEST_F(EventControllerTest, ASelectionAcrossUnitsTakesTheReferencesChangeWhereTheTempoHasIt)
{
    struct Case
    {
        const char* field;
        bool ticksFirst;
        double partStart;
        double typed;
        double ticksAfter;
        double secondsAfter;
    };
    // For the offset the part starts at 3 s and has to reach back 1.5 s. From 3 s to 2 s that is
    // 480 ticks at 60 BPM, and from 2 s to 1.5 s another 480 at 120 BPM, so 960 in all. For the
    // length, 960 ticks plus one second at 60 BPM make 1440.
    const Case cases[] = {
        {"length", true, 1.0, 2.0, 1440.0, 2.0},
        {"length", false, 1.0, 2.0, 1440.0, 2.0},
        {"offset", true, 3.0, 1.5, 960.0, 1.5},
        {"offset", false, 3.0, 1.5, 960.0, 1.5},
    };
    MRoot* root = project.root.get();
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    // Added once, before the loop, because all cases share the fixture's project; a second event
    // at the same tick is not wanted.
    ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(1920.0, 60.0f, MTempoEvent::kJump)));
    tempo->updateSecondsCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.ticksFirst ? ", ticks first" : ", seconds first"));
        const bool length = std::string(c.field) == "length";
        // In seconds the part is 1 s long in the length cases, from 1 s to 2 s at 120 BPM. The 240
        // ticks of offset set below last 0.5 s, because they lie in the 60 BPM range before 3 s.
        auto* inTicks = new MMidiPartEvent(c.partStart, length ? 960.0 : 480.0);
        inTicks->getListNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
        inTicks->setOffset(length ? 0.0 : 240.0);
        project.trackNode()->addEvent(inTicks);
        // Chosen to match the other part in time, 1 s long with an offset of 0.5 s, so the typed
        // value and both results are the same whichever part is the reference.
        MMidiPartEvent* inSeconds = addPart(6.0, 1.0);
        inSeconds->setOffset(0.5);
        // Before the change the part in ticks is as long as the other, or reaches back as far.
        ASSERT_NEAR(length ? trackContext.getAbsoluteLength(inTicks) : trackContext.getAbsoluteOffset(inTicks),
                    length ? 1.0 : 0.5, 1e-6);
        const auto amount = [length](MEvent* e) { return length ? e->getLength() : e->getOffset(); };

        const AcrossUnits selected = selectAcrossUnits(inTicks, inSeconds, c.ticksFirst, c.field);
        TTimeValue* value = selected.value;
        ASSERT_TRUE(value);
        value->setSeconds(c.typed, true);
        EXPECT_NEAR(amount(inTicks), c.ticksAfter, 0.01);
        EXPECT_NEAR(amount(inSeconds), c.secondsAfter, 1e-6);
        ASSERT_TRUE(history()->undo());
    }
}

// A part whose end may not pass a given time.
class EndLimitedPart : public MMidiPartEvent
{
public:
    // The latest end is passed in the same unit as the limits, here seconds, and is not checked
    // against start and length.
    EndLimitedPart(double start, double length, double latestEnd) : MMidiPartEvent(start, length), latestEnd_(latestEnd) {}
    bool getSizeLimits(const MContext& ctx, int32_t mode, double& startLow, double& startHigh, double& endLow,
                       double& endHigh) const override
    {
        // The base class fills in all four limits first. The call must come before the line below,
        // which only lowers endHigh.
        MMidiPartEvent::getSizeLimits(ctx, mode, startLow, startHigh, endLow, endHigh);
        // Taking the smaller of the two keeps a base limit that is already tighter.
        endHigh = std::min(endHigh, latestEnd_);
        return true;
    }

private:
    double latestEnd_;
};

TEST_F(EventControllerTest, ASelectionsEndIsClampedToWhatEveryEventAllows)
{
    // Ends at 4 s and may grow by 2 s. The second part ends at 12 s and may grow by 8 s, so the
    // first one's limit is what decides in the relative case.
    auto* first = new EndLimitedPart(0.0, 4.0, 6.0);
    auto* second = new EndLimitedPart(10.0, 2.0, 20.0);
    project.trackNode()->addEvent(first);
    project.trackNode()->addEvent(second);
    IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(new MEventInfoController());
    info->setSelection({{first, trackContext}, {second, trackContext}});
    auto* end = static_cast<TTimeValue*>(info->getValue("end"));
    ASSERT_TRUE(end);

    // Relative: the first may end at 6 s at most, so both ends move by 2 s, not 4 s.
    end->setSeconds(8.0, true);
    EXPECT_DOUBLE_EQ(first->getStart() + first->getLength(), 6.0);
    EXPECT_DOUBLE_EQ(second->getStart() + second->getLength(), 14.0);
    // The field has to show the end that was reached, not the 8 s that was typed.
    EXPECT_DOUBLE_EQ(end->getSeconds(), 6.0);
    // Also needed for the check further down: with this action undone, the undo side is empty
    // again before the absolute edit is tried.
    ASSERT_TRUE(history()->undo());
    EXPECT_DOUBLE_EQ(first->getLength(), 4.0);
    EXPECT_DOUBLE_EQ(second->getLength(), 2.0);

    // Absolute: no end suits both (the first ends by 6 s, the second after its start at 10 s).
    controller().setModifiers(UModifier::kCtrl);
    // With Ctrl held both ends would have to be at 12 s. The second part already ends there, but
    // the first may not pass 6 s, so the whole edit is dropped and not just the first part's
    // share.
    end->setSeconds(12.0, true);
    controller().setModifiers(0);
    EXPECT_DOUBLE_EQ(first->getLength(), 4.0);
    EXPECT_DOUBLE_EQ(second->getLength(), 2.0);
    EXPECT_EQ(history()->getUndoAction(), nullptr) << "no action";
    EXPECT_DOUBLE_EQ(end->getSeconds(), 4.0) << "the field shows the first event's end again";
}

TEST_F(EventControllerTest, AStartOutsideTheProjectIsRefusedForTheWholeSelection)
{
    // The reference is the first in the selection, not the earliest in time; here it is the later
    // of the two parts.
    MMidiPartEvent* first = addPart(4.0);
    MMidiPartEvent* second = addPart(1.0);
    IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(new MEventInfoController());
    // Moving the first to 2 s would move the second 3 s earlier, before the project start.
    info->setSelection({{first, trackContext}, {second, trackContext}});
    auto* start = static_cast<TTimeValue*>(info->getValue("start"));
    // Unlike an end, which is cut down to what all events allow, a start that one event cannot
    // follow is not shortened but refused for all of them.
    start->setSeconds(2.0, true);
    EXPECT_EQ(first->getStart(), 4.0);
    EXPECT_EQ(second->getStart(), 1.0);
    EXPECT_EQ(history()->getUndoAction(), nullptr);
    // After the refusal the field goes back to the reference's real start, so it does not keep
    // showing a time that was not taken.
    EXPECT_DOUBLE_EQ(start->getSeconds(), 4.0);
}

// stepValue gets the field's value and a signed number of steps. Times add the steps up, while
// mute and lock only go on for a positive number and off for a negative one.
TEST_F(EventControllerTest, StepKeysSwitchMuteAndLockAndStepTimes)
{
    MMidiPartEvent* part = addPart(1.0);
    IPtr<MEventInfoController> info = infoOf(part);
    info->stepValue(info->getValue("muted"), 1);
    EXPECT_TRUE(part->isMuted());
    info->stepValue(info->getValue("muted"), -1);
    EXPECT_FALSE(part->isMuted());
    // A step of 2 does not add 2 to the mask: it sets all the locks, 7, and the step of -1 below
    // clears them all instead of leaving 6.
    info->stepValue(info->getValue("locked"), 2);
    EXPECT_EQ(part->getLockMask(), 7);
    info->stepValue(info->getValue("locked"), -1);
    EXPECT_EQ(part->getLockMask(), 0);
    // Two steps take the start from 1 s to 3 s. The locks have to be cleared by now, or the start
    // could not be moved.
    info->stepValue(info->getValue("start"), 2);
    EXPECT_DOUBLE_EQ(part->getStart(), 3.0);
}

TEST_F(EventControllerTest, ResetStateAndInvalidAreHandled)
{
    MMidiPartEvent* part = addPart(1.0);
    IPtr<MEventInfoController> info = infoOf(part);
    auto* start = static_cast<TTimeValue*>(info->getValue("start"));
    // Set on the part itself and not through the field, so no action is made; the field is checked
    // only after the message below.
    part->setStart(2.5);
    FMessage invalid("invalid");
    // notify answers 1 for a message it handles and 0 for one it does not know, as the last check
    // shows. Handling this one reads the event into the fields again.
    EXPECT_EQ(info->notify(&invalid), 1);
    EXPECT_DOUBLE_EQ(start->getSeconds(), 2.5);
    FMessage reset("Reset State");
    EXPECT_EQ(info->notify(&reset), 1);
    FMessage other("Something Else");
    EXPECT_EQ(info->notify(&other), 0);
}

TEST_F(EventControllerTest, TimeFieldsLocateTheTransportToTheSelectionWhenItAllowsLocating)
{
    struct Case
    {
        const char* field;
        std::function<void(UValue*)> edit;
        // The commands expected in the order they come, written as category and name. An empty
        // list means that the edit must not locate at all.
        std::vector<std::string> performed;
    };
    // A moved start locates to the start of the selection, a changed end or length to its end, and
    // a renamed event leaves the transport alone.
    const Case cases[] = {
        {"start", [](UValue* v) { static_cast<TTimeValue*>(v)->setSeconds(6.5, true); },
         {"Transport/Locate Selection"}},
        {"end", [](UValue* v) { static_cast<TTimeValue*>(v)->setSeconds(3.5, true); },
         {"Transport/Locate Selection End"}},
        {"length", [](UValue* v) { static_cast<TTimeValue*>(v)->setSeconds(0.25, true); },
         {"Transport/Locate Selection End"}},
        {"name", [](UValue* v) { static_cast<UStringValue*>(v)->setStringAndEdit(ConstString("Bridge")); }, {}},
    };
    // Handed to nobody: that it exists is enough for the controller to find it, and dropping it
    // further down is what gives the case without a transport.
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport());
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_TRUE(manager);
    IPtr<commandtest::CommandLog> catcher = IPtr<commandtest::CommandLog>::adopt(new commandtest::CommandLog);
    // From here on the log notes the commands performed. It has to be taken out again at the end
    // of the test, before its last reference goes.
    manager->addCommandHandler(catcher.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Cleared for each case, since the log goes on collecting and the comparison is with this
        // case's commands only.
        catcher->performed.clear();
        MMidiPartEvent* part = addPart(1.0);
        IPtr<MEventInfoController> info = infoOf(part);
        c.edit(info->getValue(c.field));
        EXPECT_EQ(catcher->performed, c.performed);
    }
    // No locate while an offline pass renders, nor without a transport.
    catcher->performed.clear();
    transport->setState(kTransportOffline);
    // The part is new, so the start typed below is a real change; the silence must come from the
    // transport's state and not from an edit that changed nothing.
    IPtr<MEventInfoController> info = infoOf(addPart(1.0));
    static_cast<TTimeValue*>(info->getValue("start"))->setSeconds(7.5, true);
    EXPECT_TRUE(catcher->performed.empty());
    transport->setState(kTransportOwnClock);
    // Drops the only reference the test holds. The next edit is made on the same controller, which
    // therefore must not rely on a transport it saw earlier.
    transport.reset();
    static_cast<TTimeValue*>(info->getValue("start"))->setSeconds(8.5, true);
    EXPECT_TRUE(catcher->performed.empty());
    manager->removeCommandHandler(catcher.get());
}

// A project root that notes the messages it is handed.
class ListeningRoot : public MRoot
{
public:
    // The id is noted first and the message then passed on to MRoot, so the root still behaves as
    // usual and its answer is returned unchanged.
    int64_t notify(FMessage* message) override
    {
        // The text is copied into a string, so the list can still be read after the message is
        // gone.
        heard.emplace_back(message->getId().text8());
        return MRoot::notify(message);
    }
    std::vector<std::string> heard;
};

TEST_F(EventControllerTest, TypingInAFieldIsToldToTheEventsRoot)
{
    IPtr<ListeningRoot> root = IPtr<ListeningRoot>::adopt(new ListeningRoot);
    auto* part = new MMidiPartEvent(1.0, 1.0);
    root->getListNode()->addEvent(part);
    // The part is told its root explicitly; the controller finds the root to tell through its
    // event.
    part->setRoot(root.get());
    MContext context(root.get());
    MEventController* made = part->getEventController(&context);
    ASSERT_TRUE(made);
    IPtr<MEventController> info = IPtr<MEventController>::adopt(made);
    FMessage typing("TextEditTyping");
    EXPECT_EQ(info->notify(&typing), 1);
    // Compared as a whole list, so a second message, or one sent while the controller was being
    // made, would fail the check too.
    EXPECT_EQ(root->heard, std::vector<std::string>{"TextEditTyping"});
    // A controller without an event has no root to tell, but must still take the message and
    // answer 1.
    IPtr<MEventInfoController> loose = IPtr<MEventInfoController>::adopt(new MEventInfoController);
    EXPECT_EQ(loose->notify(&typing), 1);
}

TEST_F(EventControllerTest, ALongerEventTrimsWhatItOverlapsWhenOverlapsAreRemoved)
{
    using Span = std::pair<double, double>;
    // Reads the whole track in the node's order, so events left over from an earlier round would
    // show up in the comparison.
    auto spans = [&] {
        std::vector<Span> out;
        for (int32_t i = 0; i < project.trackNode()->countEvents(); ++i) {
            MEvent* e = project.trackNode()->eventAt(i);
            out.emplace_back(e->getStart(), e->getLength());
        }
        return out;
    };
    for (uint8_t removeOverlaps : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(removeOverlaps));
        // Installs the address of the loop variable, not its value. It has to be uninstalled
        // before the round ends, because the variable is gone after that.
        MEditMethods::installDeleteOverlaps(&removeOverlaps);
        MMidiPartEvent* part = addPart(1.0);
        addPart(3.0);
        IPtr<MEventInfoController> info = infoOf(part);
        // The part now covers 1 s to 3.5 s and overlaps the second, from 3 s to 4 s, by half a
        // second. With the option on, the second loses its front and becomes 3.5 s with length 0.5
        // s; its end stays.
        static_cast<TTimeValue*>(info->getValue("length"))->setSeconds(2.5, true);
        if (removeOverlaps)
            EXPECT_EQ(spans(), (std::vector<Span>{{1.0, 2.5}, {3.5, 0.5}}));
        else
            EXPECT_EQ(spans(), (std::vector<Span>{{1.0, 2.5}, {3.0, 1.0}}));
        // One undo must restore the length and the trimmed neighbour together.
        ASSERT_TRUE(history()->undo());
        EXPECT_EQ(spans(), (std::vector<Span>{{1.0, 1.0}, {3.0, 1.0}}));
        MEditMethods::installDeleteOverlaps(nullptr);
        // The controller is dropped before its part is released in the loop below.
        info.reset();
        // Empties the track so that the next round's spans hold its own two parts only.
        while (project.trackNode()->countEvents() > 0) {
            MEvent* e = project.trackNode()->eventAt(0);
            // The ASSERT also ends the loop: if an event could not be removed, the count would not
            // fall and the loop would not finish. After a removal the reference is the test's to
            // release.
            ASSERT_TRUE(project.trackNode()->removeEvent(e));
            e->release();
        }
    }
}

TEST_F(EventControllerTest, MovedPartsTakeTheAutomationOfTheirRangeAlongWhileAutomationFollowsEvents)
{
    using test::Points;
    MMidiPartEvent* first = addPart(1.0);
    MMidiPartEvent* second = addPart(3.0);
    MMidiPartEvent* third = addPart(8.0);
    // Chosen so that points lie before, inside and after the range from 1 s to 4 s that the first
    // two parts cover; 8.5 s lies within the third part, which is moved last.
    const Points points{{0.5, 0.1f}, {1.0, 0.2f}, {2.5, 0.3f}, {3.5, 0.4f}, {6.0, 0.7f}, {8.5, 0.8f}};
    MAutomationTrackEvent* lane = test::addLane(project.track, 7, points);
    uint8_t follows = 1;
    // The preference is read through this pointer, so setting follows to 0 further down takes
    // effect without installing it again.
    MEditMethods::installAutomationFollowsEvents(&follows);
    // The two parts move by the first one's shift; one record covers both of their ranges.
    IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(new MEventInfoController());
    info->setSelection({{first, trackContext}, {second, trackContext}});
    static_cast<TTimeValue*>(info->getValue("start"))->setSeconds(3.0, true);
    EXPECT_EQ(first->getStart(), 3.0);
    EXPECT_EQ(second->getStart(), 5.0);
    // The range 1 s to 4 s lands at 3 s to 6 s, joined to the old curve at 6 s; the vacated 1 s
    // to 3 s holds the value at 1 s.
    const Points moved{{0.5, 0.1f}, {1.0, 0.2f},  {2.9999, 0.2f}, {4.5, 0.3f},
                       {5.5, 0.4f}, {5.9999, 0.46f}, {6.0, 0.7f},   {8.5, 0.8f}};
    // The points at 2.5 s and 3.5 s move by 2 s. The value 0.46 at 5.9999 s is the old curve at 4
    // s, a fifth of the way from 0.4 at 3.5 s to 0.7 at 6 s: 0.4 + 0.3 × 0.5 / 2.5. It sits just
    // before 6 s so that the point there can keep its 0.7.
    EXPECT_TRUE(test::hasPoints(lane, moved));
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(first->getStart(), 1.0);
    EXPECT_EQ(second->getStart(), 3.0);
    // The undo must give back the very points of the lane, without the ones added at the edges of
    // the moved range.
    EXPECT_EQ(test::pointsOf(lane), points);
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(second->getStart(), 5.0);
    EXPECT_TRUE(test::hasPoints(lane, moved));
    // Without the preference the automation stays where it is.
    follows = 0;
    // If the automation still followed, the point at 8.5 s would go along to 9.5 s. The temporary
    // controller lives to the end of this statement, which is long enough for the edit.
    static_cast<TTimeValue*>(infoOf(third)->getValue("start"))->setSeconds(9.0, true);
    EXPECT_EQ(third->getStart(), 9.0);
    EXPECT_TRUE(test::hasPoints(lane, moved));
    // The variable lives on the stack of this test, so its address must not stay installed after
    // the test ends.
    MEditMethods::installAutomationFollowsEvents(nullptr);
}

TEST_F(EventControllerTest, TheNotepadElementBecomesAnEditorOnTheEventsNotepad)
{
    MMidiPartEvent* part = addPart(1.0);
    IPtr<MEventInfoController> info = infoOf(part);
    FViewNode element;
    element.setName(ConstString("notepad"));
    element.setSize(200, 80);
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme);
    const UColor paper(250, 240, 200);
    // A colour set only in this scheme, so an editor that shows it must have taken it from the
    // skin colour of this name.
    scheme->setSkinColor("inspectorNotepadBack", paper);
    UView* made = nullptr;
    {
        // The scheme is current only inside this scope. The colour is checked after it, so the
        // editor must have taken it while it was being created.
        USchemeScope current(scheme.get());
        made = info->createView(&element, nullptr);
    }
    ASSERT_TRUE(made);
    // createView returns a reference that belongs to the caller; adopting it here releases the
    // view at the end of the test.
    IPtr<UView> view = IPtr<UView>::adopt(made);
    ASSERT_TRUE(view->isTypeOf("UTextEditorView"));
    auto* editor = static_cast<UTextEditorView*>(view.get());
    // getNotepad(false) may answer null, so a result here shows that building the editor gave the
    // part its notepad.
    ASSERT_NE(part->getNotepad(false), nullptr);
    // The editor works on the event's own buffer and not on a copy; only then does typed text
    // reach the event.
    EXPECT_EQ(editor->getBuffer(), part->getNotepad(false));
    EXPECT_EQ(editor->getTag(), MEventController::kNotepadTag);
    EXPECT_TRUE(editor->getBackgroundColor().equals(paper));
    EXPECT_EQ(view->getWidth(), 200);

    // The controller builds only the element it knows by name; for another name it answers null,
    // even though it has a field called that.
    FViewNode other;
    other.setName(ConstString("name"));
    EXPECT_EQ(info->createView(&other, nullptr), nullptr);
    // Without an event there is no notepad to edit, so even the right element gives no view.
    IPtr<MEventInfoController> loose = IPtr<MEventInfoController>::adopt(new MEventInfoController);
    EXPECT_EQ(loose->createView(&element, nullptr), nullptr);
}

// The notepad keeps no undo steps: a key that changes its text is the project's unsaved change,
// so that closing the project asks to save the notes; a key that only moves the caret, selects or
// copies changes nothing. The editor tells the root of every key before it handles it, so the
// root learns the key's effect at the next key or idle pass, or when it is asked before them.
TEST_F(EventControllerTest, OnlyKeysThatChangeTheNotepadsTextModifyTheProject)
{
    constexpr uint8_t kShift = 0x10;
    constexpr uint8_t kControl = 0x11;
    struct Key
    {
        // The key itself. The character next to it is 0 when the key types none, and held is a key
        // kept down around the press, 0 for none.
        uint8_t virtualKey;
        char32_t character;
        uint8_t held;
    };
    // Each case starts from the text "notes" with the caret at 0. That is why Backspace alone
    // changes nothing there, but does once the caret has moved past the first letter, and why
    // pasting needs a letter copied first.
    const struct
    {
        const char* name;
        std::vector<Key> keys;
        bool modifies;
    } cases[] = {
        {"a letter", {{'N', U'n', 0}}, true},
        {"Return", {{0x0D, U'\r', 0}}, true},
        {"Backspace after the first letter", {{0x27, 0, 0}, {0x08, 0, 0}}, true},
        {"Delete", {{0x2E, 0, 0}}, true},
        {"cutting a selection", {{0x27, 0, kShift}, {'X', 0, kControl}}, true},
        {"pasting", {{0x27, 0, kShift}, {'C', 0, kControl}, {0x23, 0, 0}, {'V', 0, kControl}}, true},
        {"the arrows", {{0x27, 0, 0}, {0x28, 0, 0}, {0x25, 0, 0}, {0x26, 0, 0}}, false},
        {"Home, End and the page keys", {{0x23, 0, 0}, {0x24, 0, 0}, {0x21, 0, 0}, {0x22, 0, 0}}, false},
        {"a selection with Shift", {{0x27, 0, kShift}, {0x27, 0, kShift}}, false},
        {"selecting all and copying", {{'A', 0, kControl}, {'C', 0, kControl}}, false},
        {"Backspace at the start", {{0x08, 0, 0}}, false},
    };
    MMidiPartEvent* part = addPart(1.0);
    IPtr<MEventInfoController> info = infoOf(part);
    FViewNode element;
    element.setName(ConstString("notepad"));
    element.setSize(200, 80);
    // The platform editor comes into being only inside an open window, so the window is opened
    // first and the editor added after it.
    auto* window = new UWindow(URect(100, 200, 500, 500), ConstString("inspector"));
    ASSERT_TRUE(window->open());
    auto* editor = static_cast<UTextEditorView*>(info->createView(&element, nullptr));
    ASSERT_TRUE(editor);
    window->addView(editor);
    ASSERT_TRUE(editor->hasPlatformEditor());
    // The window's corner is at (100, 200), so the click falls 50 to the right and 30 below it,
    // inside the 200 by 80 editor, which then gets the keys.
    display().injectMouseButton(Point(150, 230), OsButton::kLeft, true);
    display().injectMouseButton(Point(150, 230), OsButton::kLeft, false);
    FMessage idle("Idle");
    // The held key goes down before the key and up after it; released any earlier, a Ctrl shortcut
    // would arrive as a plain key.
    auto press = [&](const Key& key) {
        if (key.held)
            display().injectKey(key.held, true);
        display().injectKey(key.virtualKey, true, key.character);
        display().injectKey(key.virtualKey, false);
        if (key.held)
            display().injectKey(key.held, false);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the new text is itself a change, so the idle message lets the root
        // notice it before markSaved. The other way round it would be counted against this case's
        // keys.
        editor->setText(u"notes");
        editor->setCaret(0);
        project.root->notify(&idle);
        project.root->markSaved();
        for (const Key& key : c.keys)
            press(key);
        String shown;
        editor->getText(shown);
        // Ties the expectation to what the editor really holds. If the keys had not arrived, the
        // cases that should modify would fail here and not look like an error in the root.
        ASSERT_EQ(shown.compare(ConstString(u"notes")) != 0, c.modifies) << "the keys reached the editor";
        // A close that comes in the keys' batch of events, before any idle pass, asks the same.
        EXPECT_EQ(project.root->isModified(), c.modifies) << "before the idle pass";
        project.root->notify(&idle);
        EXPECT_EQ(project.root->isModified(), c.modifies);
    }
    // Undoing within the editor changes the text.
    press({'S', U's', 0});
    project.root->notify(&idle);
    project.root->markSaved();
    press({'Z', 0, kControl});
    project.root->notify(&idle);
    EXPECT_TRUE(project.root->isModified()) << "undo";
    // A key typed just before the editor goes is known from the text the editor leaves.
    project.root->markSaved();
    press({'S', U's', 0});
    // No idle pass lies between the key and the removal, so the root has not yet seen the letter's
    // effect when the editor goes.
    window->removeView(editor);
    project.root->notify(&idle);
    EXPECT_TRUE(project.root->isModified());
    // The reference from createView is still the test's after the removal. The editor is released
    // before its window, and flushDeferred then runs what was put off.
    editor->release();
    window->release();
    controller().flushDeferred();
}

// The part written and read back through an object archive; null when the write failed.
IPtr<MEvent> writtenAndRead(MEvent* part)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The writer is closed in by its own scope so that it is finished before the stream is
        // rewound and read.
        CmObjectArchive writer(*stream, true);
        if (!writer.writeObject(part))
            return {};
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    return IPtr<MEvent>::adopt(static_cast<MEvent*>(reader.readObject("MEvent")));
}

// A missing event and a missing notepad both give a text that the expected strings do not contain,
// so a comparison fails readably instead of following a null pointer.
std::u16string notepadText(MEvent* event)
{
    UTextEditorBuffer* notepad = event ? event->getNotepad(false) : nullptr;
    if (!notepad)
        return u"(none)";
    // The length comes from the buffer and not from a terminator; it counts 16-bit units, as do
    // the expected lengths in the tests below.
    return std::u16string(reinterpret_cast<const char16_t*>(notepad->getData()), size_t(notepad->textLength()));
}

// Text typed into the inspector's notepad beyond what the stored form takes (an archived string
// of at most 50,000 bytes: UTF-8 and four bytes) is cut at a character boundary, whether it
// reaches the notepad when the editor goes or when the project is saved with it open, so that
// the save never fails for it.
TEST_F(EventControllerTest, ANotepadTypedBeyondItsStoredFormIsCutAtACharacterSoThatTheSaveSucceeds)
{
    // One character that takes two 16-bit units and four bytes in UTF-8, so a cut at the wrong
    // place could leave half of it.
    const std::u16string pair = u"\U0001F3B5";
    // The single leading letter puts the pairs out of step with the limit. Of the 49,996 bytes, 1
    // + 4 × 12,498 = 49,993 are used; one more pair would need 49,997.
    std::u16string pairs = u"a";
    for (int i = 0; i < 20000; ++i)
        pairs += pair;
    const struct
    {
        const char* name;
        std::u16string typed;
        // Counted in 16-bit units, while the limit is in UTF-8 bytes: 49,996 one-byte letters fit,
        // but only 24,998 of two bytes, and a pair counts as two units. The last case fills the
        // limit exactly and must come back whole.
        size_t kept;
    } cases[] = {
        {"ASCII", std::u16string(60000, u'a'), 49996},
        {"two-byte letters", std::u16string(30000, u'\u00E9'), 24998},
        {"a letter and surrogate pairs", pairs, 1 + 2 * 12498},
        {"within the limit", std::u16string(49996, u'b'), 49996},
    };
    // Covers both ways the text reaches the notepad: committed as the editor is removed, or
    // fetched from the open editor by the save.
    for (const bool closeFirst : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (closeFirst ? ", closed" : ", open"));
            MMidiPartEvent* part = addPart(1.0);
            IPtr<MEventInfoController> info = infoOf(part);
            FViewNode element;
            element.setName(ConstString("notepad"));
            element.setSize(200, 80);
            auto* window = new UWindow(URect(100, 200, 500, 500), ConstString("inspector"));
            ASSERT_TRUE(window->open());
            auto* editor = static_cast<UTextEditorView*>(info->createView(&element, nullptr));
            ASSERT_TRUE(editor);
            window->addView(editor);
            ASSERT_TRUE(editor->hasPlatformEditor());
            editor->setText(c.typed.c_str());
            if (closeFirst) {
                // Removing the view commits the text, so the notepad must already be cut before
                // anything is saved.
                window->removeView(editor);
                EXPECT_EQ(notepadText(part), c.typed.substr(0, c.kept)) << "held as the editor commits";
            }
            IPtr<MEvent> read = writtenAndRead(part);
            ASSERT_TRUE(read) << "the save succeeds";
            EXPECT_EQ(notepadText(read.get()), c.typed.substr(0, c.kept));
            // The part's own notepad is cut too and not only the written form, so what is in
            // memory agrees with what a later load gives.
            EXPECT_EQ(notepadText(part), c.typed.substr(0, c.kept));
            if (!closeFirst) {
                // With the editor still open, the save has to bring the cut back into the view;
                // otherwise its longer text would be committed again on removal.
                String shown;
                editor->getText(shown);
                EXPECT_EQ(size_t(shown.length()), c.kept) << "the editor shows what is kept";
                window->removeView(editor);
            }
            editor->release();
            window->release();
            controller().flushDeferred();
        }
    }
}

// A notepad read from an older project keeps its 8-bit text in a binary "Data" of any length,
// which becomes 16-bit: one too long for the stored form, never shown in an editor, is cut at a
// character as the event is saved, so that the save still succeeds.
TEST_F(EventControllerTest, ALegacyNotepadBeyondItsStoredFormIsCutSoThatTheSaveSucceeds)
{
    const struct
    {
        const char* name;
        char byte;
        size_t length;
        // The 16-bit unit that the byte becomes. The second case shows that the limit counts the
        // converted text: 30,000 bytes would fit, but as two-byte UTF-8 letters they need 60,000.
        char16_t unit;
        size_t kept;
    } cases[] = {
        {"ASCII", 'a', 60000, u'a', 49996},
        {"system code page letters", char(0xE9), 30000, u'\u00E9', 24998},
        {"within the limit", 'b', 49996, u'b', 49996},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MMidiPartEvent* part = addPart(1.0);
        IPtr<FAttributes> legacy = IPtr<FAttributes>::adopt(new FAttributes);
        const std::string data(c.length, c.byte);
        ASSERT_TRUE(legacy->setBinary(ConstString("Data"), data.data(), int32_t(data.size()), true));
        // getNotepad(true) gives the new part a notepad to restore into. No editor is made in this
        // test, so the cut can come only from the save.
        ASSERT_TRUE(part->getNotepad(true)->restore(*legacy));
        IPtr<MEvent> read = writtenAndRead(part);
        ASSERT_TRUE(read) << "the save succeeds";
        EXPECT_EQ(notepadText(read.get()), std::u16string(c.kept, c.unit));
        // As with typed text, saving shortens the notepad in memory as well.
        EXPECT_EQ(notepadText(part), std::u16string(c.kept, c.unit));
    }
}

// A part with a transposition of its own and the root key 60, which may ignore the global one.
class TransposingPart : public MMidiPartEvent
{
public:
    using MMidiPartEvent::MMidiPartEvent;
    int32_t getTranspose() const override { return transpose; }
    int32_t getRootKey() const override { return 60; }
    bool ignoresGlobalTranspose() const override { return ignores; }

    // Public, so that a test can set it directly without an action; the field then needs a
    // refreshField to show it.
    int32_t transpose = 0;
    bool ignores = false;
};

// Gives the part its transposition, swapping it back on undo.
class TransposeCommand : public MEventValueCommand
{
public:
    TransposeCommand(MEvent* event, MListNode* node, int32_t transpose)
        : MEventValueCommand(event, node), transpose_(transpose)
    {
    }
    CmObject* clone() const override { return new TransposeCommand(*this); }
    bool doAction() override
    {
        node_->childChanged(event_, true);
        // The swap makes the command its own inverse: going from 3 to 8 leaves 3 in transpose_,
        // and running it again puts 3 back and keeps 8. The cast requires a TransposingPart, which
        // is what the tests put on the TransposingTrack.
        std::swap(static_cast<TransposingPart*>(event_)->transpose, transpose_);
        return true;
    }

private:
    int32_t transpose_;
};

class TransposeMethods : public MEditMethods
{
public:
    // Returns a new command that belongs to the caller, and leaves the bool reference as it was.
    MCommand* createTransposeCommand(MEvent* event, MListNode* node, int32_t transpose, bool&) const override
    {
        return new TransposeCommand(event, node, transpose);
    }
};

// A track whose edit methods make transpose commands.
class TransposingTrack : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    MEditMethods& getEditMethods() const override
    {
        // One object shared by all tracks of this class. It has no state, and being static it
        // outlives the reference returned.
        static TransposeMethods methods;
        return methods;
    }
};

// Transposes events of the root key 60 by its shift.
class ShiftingPlayer : public MTransposePlayer
{
public:
    // Answers 0 for other root keys, so the shift shows up only if the field asks with the part's
    // own root key of 60.
    int32_t getTransposition(int32_t rootKey) const override { return rootKey == 60 ? shift : 0; }
    int32_t shift = 0;
};

// A second track that transposes, holding a part transposed by 3, and the global transpose
// player shifting key 60 by 2.
class TransposeFieldTest : public EventControllerTest
{
protected:
    TransposeFieldTest()
    {
        // The player member has its initialiser, so it exists before this body runs. Made the
        // global instance here, it is found by the controllers that the tests create later.
        MTransposePlayer::setInstance(player.get());
        player->shift = 2;
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        // The track is given a node of its own, so the part below is on this track and not on the
        // project's first one.
        track = new TransposingTrack(node.get(), implementation.get());
        project.root->getListNode()->addEvent(track);
        context = MContext(rootContext, track);
        part = new TransposingPart(1.0, 1.0);
        part->transpose = 3;
        node->addEvent(part);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // player still lives.
    ~TransposeFieldTest() override { MTransposePlayer::setInstance(nullptr); }

    // Makes a controller of its own and not the part's cached one, so each call starts with fresh
    // fields. The context is set separately and decides which track's edit methods and locks
    // apply.
    IPtr<MEventInfoController> infoFor(MEvent* event, const MContext& shown)
    {
        IPtr<MEventInfoController> info = IPtr<MEventInfoController>::adopt(new MEventInfoController(event));
        info->setContext(shown);
        return info;
    }

    IPtr<ShiftingPlayer> player = IPtr<ShiftingPlayer>::adopt(new ShiftingPlayer);
    TransposingTrack* track = nullptr;
    TransposingPart* part = nullptr;
    MContext context;
};

TEST_F(TransposeFieldTest, TheFieldShowsTheOwnAndTheGlobalTranspositionWithItsSign)
{
    IPtr<MEventInfoController> info = infoFor(part, context);
    UValue* transpose = info->getValue("transpose");
    ASSERT_TRUE(transpose);
    // The part's own 3 plus the player's 2. A positive sum is written with its plus sign.
    EXPECT_EQ(transpose->getInt(), 5);
    String text;
    transpose->toString(text);
    EXPECT_EQ(std::string(text.text8()), "+5");
    EXPECT_TRUE(transpose->isEnabled());
    EXPECT_EQ(info->getValue("rootkey")->getInt(), 60);

    part->ignores = true;
    // The flag was changed directly on the part, so the field has to be told to read it again;
    // only the part's own 3 is left then.
    info->refreshField(MEventInfoController::kAllFields, part, context);
    EXPECT_EQ(transpose->getInt(), 3);

    // The player's change reaches the field.
    part->ignores = false;
    player->shift = -7;
    // No refreshField here: the player's own notice has to reach the field, which becomes 3 - 7 =
    // -4.
    player->changed();
    EXPECT_EQ(transpose->getInt(), -4);
    transpose->toString(text);
    EXPECT_EQ(std::string(text.text8()), "-4");
}

TEST_F(TransposeFieldTest, ALockedTrackLeavesOnlyTheRootKeyEnabled)
{
    part->setFlags(part->getFlags() | MEvent::kOthersLocked);
    IPtr<MEventInfoController> info = infoFor(part, context);
    EXPECT_FALSE(info->getValue("transpose")->isEnabled());
    info->getValue("transpose")->setInt(9, true);
    // The set on the disabled field is refused, so the part keeps the 3 it was given by the
    // fixture.
    EXPECT_EQ(part->transpose, 3);
    // The part's lock is taken off again, so that the second half shows the effect of the track's
    // lock alone.
    part->setFlags(part->getFlags() & ~MEvent::kOthersLocked);
    track->setFlags(track->getFlags() | MEvent::kPositionLocked);
    info->refreshField(MEventInfoController::kAllFields, part, context);
    EXPECT_FALSE(info->getValue("transpose")->isEnabled());
    EXPECT_TRUE(info->getValue("rootkey")->isEnabled());
}

TEST_F(TransposeFieldTest, ATypedTranspositionLosesTheGlobalOneAndIsClampedToAHundred)
{
    struct Case
    {
        int32_t shift;
        int32_t typed;
        int32_t expected;
    };
    // The typed number is the sum shown, so the shift is taken off before the clamp: 10 - 2 = 8,
    // 100 + 5 = 105 becomes 100, and -100 - 5 = -105 becomes -100.
    const Case cases[] = {{2, 10, 8}, {0, 150, 100}, {-5, 100, 100}, {5, -100, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        player->shift = c.shift;
        part->transpose = 3;
        // Made after the shift is set, because the player sends no notice of the new shift here.
        IPtr<MEventInfoController> info = infoFor(part, context);
        info->getValue("transpose")->setInt(c.typed, true);
        EXPECT_EQ(part->transpose, c.expected);
        GAction* action = history()->getUndoAction();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->getTitle().compare(ConstString(u"Transpose")), 0);
        ASSERT_TRUE(history()->undo());
        EXPECT_EQ(part->transpose, 3);
    }
}

TEST_F(TransposeFieldTest, StepKeysAddToTheTranspositionAndPlainEventsMakeNoCommand)
{
    IPtr<MEventInfoController> info = infoFor(part, context);
    // The field shows 3 + 2 = 5, two steps make it 7, and without the global 2 the part gets 5.
    // The shift cancels out, so steps change the part's own number directly.
    info->stepValue(info->getValue("transpose"), 2);
    EXPECT_EQ(part->transpose, 5);
    info->stepValue(info->getValue("transpose"), -1);
    EXPECT_EQ(part->transpose, 4);

    // The plain edit methods make no transpose command.
    MMidiPartEvent* plain = addPart(1.0);
    IPtr<MEventInfoController> plainInfo = infoFor(plain, trackContext);
    // The steps above have left actions in the history, so the check compares with the last of
    // them and cannot expect null.
    GAction* before = history()->getUndoAction();
    plainInfo->getValue("transpose")->setInt(7, true);
    EXPECT_EQ(history()->getUndoAction(), before);
}

} // namespace
} // namespace vorn
