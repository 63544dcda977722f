// Tests of the tempo map's points: conversions, the point commands, setTempoAt, the tempo
// track's range edits and the scaling of a range, each edit done, undone and redone through
// the project's history and compared with the whole stored project.
#include "tempobeat/mtempocommands.h"

#include "collect/fattributes.h"
#include "collect/tests/testlanguage.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mmacrocommand.h"
#include "engine/mproject.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "engine/pprojectedit.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/menus/gaction.h"
#include "storage/tests/objectarchivetesting.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tests/binaryrecordtesting.h"
#include "transport/tgtransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

struct Point
{
    double position;
    float bpm;
    int32_t type;
};

// The track's points as (position, BPM rounded to thousandths, type).
std::vector<Point> pointsOf(const MTempoTrackEvent& track)
{
    std::vector<Point> list;
    for (MTempoEvent* point : track.points())
        list.push_back({point->getStart(), std::round(point->getTempo() * 1000.0f) / 1000.0f, point->getTempoType()});
    return list;
}

// A copy's points as (position, BPM, type), in the copy's order.
std::vector<Point> copiedPoints(const MTransferTrack& copy)
{
    std::vector<Point> list;
    for (CmIDLink* link = copy.getEvents().getHead(); link; link = link->getNext()) {
        auto* point = static_cast<MTempoEvent*>(link);
        list.push_back({point->getStart(), point->getTempo(), point->getTempoType()});
    }
    return list;
}

void expectPoints(const MTempoTrackEvent& track, const std::vector<Point>& expected)
{
    const std::vector<Point> actual = pointsOf(track);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].position, expected[i].position, 1e-6) << "point " << i;
        EXPECT_NEAR(actual[i].bpm, expected[i].bpm, 1e-3) << "point " << i;
        EXPECT_EQ(actual[i].type, expected[i].type) << "point " << i;
    }
}

// A stand-alone tempo track (no project: its edits are direct) with the points after the first.
IPtr<MTempoTrackEvent> standAlone(float first, const std::vector<Point>& more)
{
    IPtr<MTempoTrackEvent> track = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(first));
    for (const Point& p : more)
        EXPECT_TRUE(track->setTempoAt(p.position, p.bpm, p.type));
    return track;
}

// The title of the step undo would take back; "-" without one.
std::string undoTitle(GActionProcessor* history)
{
    GAction* action = history->getUndoAction();
    if (!action)
        return "-";
    String title(action->getTitle());
    title.toMultiByte();
    return title.text8();
}

// A project whose tempo map is set up directly (outside the history) before a test edits it.
struct TempoProject
{
    explicit TempoProject(const std::vector<Point>& more = {}, float first = 120.0f)
    {
        tempo()->getTempoNode()->firstPoint()->putTempo(first);
        for (const Point& p : more) {
            auto* point = new MTempoEvent(p.position, p.bpm, p.type);
            EXPECT_TRUE(tempo()->getListNode()->addEvent(point));
        }
        tempo()->updateSecondsCache();
    }
    MRoot* root() const { return project.root.get(); }
    MTempoTrackEvent* tempo() const { return project.root->getTempoTrackEvent(); }
    GActionProcessor* history() const { return project.root->getActionProcessor(); }
    std::string stored() const { return test::storedProject(root()); }
    MContext trackContext() const { return MContext(MContext(project.root.get()), tempo()); }
    double seconds(double ticks) const { return tempo()->ticksToSeconds(ticks); }
    // The seconds at each of the positions, in ticks.
    template <typename Ticks>
    std::vector<double> secondsAt(const Ticks& positions) const
    {
        std::vector<double> at;
        for (const double ticks : positions)
            at.push_back(seconds(ticks));
        return at;
    }
    // The seconds from the position to each of the lengths, in ticks, after it.
    template <typename Ticks>
    std::vector<double> secondsAfter(double from, const Ticks& lengths) const
    {
        std::vector<double> after;
        for (const double ticks : lengths)
            after.push_back(seconds(from + ticks) - seconds(from));
        return after;
    }
    // A copy of the tempo track's ticks from..to; null when none is made.
    IPtr<MTransferTrack> copy(double from, double to) const
    {
        return IPtr<MTransferTrack>::adopt(MTempoTrackEditMethods::instance().copyRange(
            trackContext(), seconds(from), seconds(to) - seconds(from), 0, 0, nullptr));
    }

    test::SmallProject project;
};

// The project as its document reads back; null when it does not.
IPtr<MRoot> documentReadBack(MRoot* root)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    EXPECT_TRUE(root->writeDocument(*stream));
    stream->seek(0, FStreamer::kSeekSet);
    String error;
    return IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
}

// Runs the command as one undoable action and lets go of it.
bool run(MCommand* command, MRoot* root)
{
    const bool done = command->executeAsAction(u"Set Tempo", root);
    command->release();
    return done;
}

// Runs the edit, which must enter the history as one step, then checks undo and redo against
// the whole stored project.
template <class Edit>
void expectUndoable(TempoProject& p, Edit edit, const std::vector<Point>& after)
{
    const std::string before = p.stored();
    ASSERT_TRUE(edit());
    expectPoints(*p.tempo(), after);
    const std::string done = p.stored();
    EXPECT_NE(done, before);
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.stored(), before);
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(p.stored(), done);
    expectPoints(*p.tempo(), after);
}

TEST(MTempoTrackEvent, ConvertsAcrossJumpsAndRamps)
{
    IPtr<MTempoTrackEvent> single = standAlone(120.0f, {});
    EXPECT_DOUBLE_EQ(single->ticksToSeconds(480.0), 0.5);
    EXPECT_DOUBLE_EQ(single->secondsToTicks(0.5), 480.0);

    IPtr<MTempoTrackEvent> jump = standAlone(120.0f, {{960.0, 60.0f, MTempoEvent::kJump}});
    EXPECT_DOUBLE_EQ(jump->ticksToSeconds(1440.0), 2.0);
    EXPECT_DOUBLE_EQ(jump->secondsToTicks(2.0), 1440.0);
    EXPECT_FLOAT_EQ(jump->getTempoAt(959.0), 120.0f);
    EXPECT_FLOAT_EQ(jump->getTempoAt(960.0), 60.0f);
    // Beyond the last point the last tempo goes on; before 0 the first tempo holds.
    EXPECT_DOUBLE_EQ(jump->ticksToSeconds(2400.0), 4.0);
    EXPECT_DOUBLE_EQ(jump->ticksToSeconds(-480.0), -0.5);
    EXPECT_DOUBLE_EQ(jump->secondsToTicks(-0.5), -480.0);

    IPtr<MTempoTrackEvent> ramp = standAlone(120.0f, {{960.0, 60.0f, MTempoEvent::kRamp}});
    EXPECT_FLOAT_EQ(ramp->getTempoAt(480.0), 90.0f);
    EXPECT_NEAR(ramp->ticksToSeconds(960.0), 2.0 * std::log(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(ramp->secondsToTicks(2.0 * std::log(2.0)), 960.0);
    const double half = ramp->ticksToSeconds(480.0);
    EXPECT_DOUBLE_EQ(ramp->secondsToTicks(half), 480.0);

    // The fixed tempo overrides the points until it is switched off.
    ramp->setFixedTempo(90.0f);
    ramp->setFixedTempoMode(true);
    EXPECT_FLOAT_EQ(ramp->getTempoAt(0.0), 90.0f);
    EXPECT_NEAR(ramp->ticksToSeconds(480.0), 60.0 / 90.0, 1e-6);
    ramp->setFixedTempoMode(false);
    EXPECT_FLOAT_EQ(ramp->getTempoAt(480.0), 90.0f);
    EXPECT_NEAR(ramp->ticksToSeconds(960.0), 2.0 * std::log(2.0), 1e-12);
}

TEST(MTempoTrackEvent, AnUnknownCurveTypeFallsBackTo120FromZero)
{
    // setTempoAt refuses such a type: the point is given it directly.
    IPtr<MTempoTrackEvent> track = standAlone(60.0f, {{960.0, 90.0f, MTempoEvent::kJump}});
    track->points()[1]->putTempoType(7);
    track->getTempoNode()->setSecondsCacheValid(false);
    EXPECT_FLOAT_EQ(track->getTempoAt(480.0), 120.0f);
    EXPECT_DOUBLE_EQ(track->ticksToSeconds(480.0), 0.5);
}

TEST(MTempoTrackEvent, AFirstPointMovedAwayIsPinnedBackToZero)
{
    IPtr<MTempoTrackEvent> track = standAlone(120.0f, {{960.0, 60.0f, MTempoEvent::kJump}});
    MTempoEvent* first = track->getTempoNode()->firstPoint();
    first->setStart(100.0);
    track->getTempoNode()->setSecondsCacheValid(false);
    EXPECT_DOUBLE_EQ(track->ticksToSeconds(960.0), 1.0);
    EXPECT_EQ(first->getStart(), 0.0);
    EXPECT_TRUE(first->hasFlag(MEvent::kPositionLocked));
    EXPECT_FALSE(track->points()[1]->hasFlag(MEvent::kPositionLocked));
}

TEST(MTempoTrackEvent, SetTempoAtChangesANearPointAndInsertsOtherwise)
{
    IPtr<MTempoTrackEvent> track = standAlone(120.0f, {{960.0, 60.0f, MTempoEvent::kJump}});
    EXPECT_TRUE(track->setTempoAt(960.00005, 80.0f, MTempoEvent::kRamp));
    expectPoints(*track, {{0.0, 120.0f, 0}, {960.0, 80.0f, 1}});
    EXPECT_TRUE(track->setTempoAt(960.0002, 70.0f, MTempoEvent::kJump));
    EXPECT_EQ(track->points().size(), 3u);
    // Below 1 BPM the tempo is raised to 1.
    EXPECT_TRUE(track->setTempoAt(0.0, 0.25f, MTempoEvent::kJump));
    EXPECT_FLOAT_EQ(track->points()[0]->getTempo(), 1.0f);
}

TEST(MTempoTrackEvent, SetTempoAtInAProjectIsOneUndoableStep)
{
    TempoProject p({{960.0, 60.0f, MTempoEvent::kJump}});
    expectUndoable(p, [&] { return p.tempo()->setTempoAt(1920.0, 90.0f, MTempoEvent::kRamp); },
                   {{0.0, 120.0f, 0}, {960.0, 60.0f, 0}, {1920.0, 90.0f, 1}});
    expectUndoable(p, [&] { return p.tempo()->setTempoAt(960.0, 75.0f, MTempoEvent::kRamp); },
                   {{0.0, 120.0f, 0}, {960.0, 75.0f, 1}, {1920.0, 90.0f, 1}});
    EXPECT_EQ(undoTitle(p.history()), "Set Tempo");
    // Nothing to change: no step.
    EXPECT_FALSE(p.tempo()->setTempoAt(960.0, 75.0f, MTempoEvent::kRamp));
}

// A curve type other than jump or ramp would be saved and then refuse the project's next load:
// setTempoAt refuses it and changes nothing, near a point or away from one, with or without a
// project.
TEST(MTempoTrackEvent, SetTempoAtRefusesACurveTypeOtherThanJumpOrRamp)
{
    for (const int32_t type : {2, -1, 65536}) {
        SCOPED_TRACE(type);
        IPtr<MTempoTrackEvent> track = standAlone(120.0f, {{960.0, 60.0f, MTempoEvent::kJump}});
        EXPECT_FALSE(track->setTempoAt(960.0, 80.0f, type));
        EXPECT_FALSE(track->setTempoAt(1920.0, 80.0f, type));
        expectPoints(*track, {{0.0, 120.0f, 0}, {960.0, 60.0f, 0}});

        TempoProject p({{960.0, 60.0f, MTempoEvent::kJump}});
        EXPECT_FALSE(p.tempo()->setTempoAt(960.0, 80.0f, type));
        EXPECT_FALSE(p.tempo()->setTempoAt(1920.0, 80.0f, type));
        expectPoints(*p.tempo(), {{0.0, 120.0f, 0}, {960.0, 60.0f, 0}});
        EXPECT_EQ(undoTitle(p.history()), "-");
    }
}

// The seconds per beat that were there come back exactly, also those no tempo in BPM gives
// back (a stored 0.5 BPM, or a value off the float grid of 60 / BPM), and a tempo raised to
// 1 BPM comes back the same way on redo.
TEST(MSetTempoCommand, ExecutingTwiceBringsBackTheExactTempo)
{
    TempoProject p({{960.0, 60.0f, MTempoEvent::kJump}});
    MTempoEvent* point = p.tempo()->points()[1];
    for (const float stored : {0.7f, 120.0f, 1.6134545803f}) {
        for (const float bpm : {100.0f, 150.0f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << stored << " seconds per beat, " << bpm << " BPM");
            point->setSecondsPerBeat(stored);
            IPtr<MSetTempoCommand> command =
                IPtr<MSetTempoCommand>::adopt(new MSetTempoCommand(point, p.tempo()->getListNode(), bpm));
            ASSERT_TRUE(command->doAction());
            EXPECT_FLOAT_EQ(point->getTempo(), std::max(bpm, 1.0f));
            const float done = point->getSecondsPerBeat();
            ASSERT_TRUE(command->undoAction());
            EXPECT_EQ(point->getSecondsPerBeat(), stored);
            ASSERT_TRUE(command->doAction());
            EXPECT_EQ(point->getSecondsPerBeat(), done);
        }
    }
    IPtr<MSetTempoCommand> empty = IPtr<MSetTempoCommand>::adopt(new MSetTempoCommand);
    EXPECT_FALSE(empty->doAction());
}

TEST(MSetTempoCommand, PointCommandsAreUndoableThroughTheHistory)
{
    TempoProject p({{960.0, 60.0f, MTempoEvent::kJump}});
    MTempoEvent* point = p.tempo()->points()[1];
    MListNode* node = p.tempo()->getListNode();
    expectUndoable(p, [&] { return run(new MSetTempoCommand(point, node, 140.0f), p.root()); },
                   {{0.0, 120.0f, 0}, {960.0, 140.0f, 0}});
    expectUndoable(p, [&] { return run(new MTempoTypeCommand(point, node, MTempoEvent::kRamp), p.root()); },
                   {{0.0, 120.0f, 0}, {960.0, 140.0f, 1}});
    // The map follows each step.
    EXPECT_NE(p.tempo()->getTempoAt(480.0), 120.0f);
    ASSERT_TRUE(p.history()->undo());
    EXPECT_FLOAT_EQ(p.tempo()->getTempoAt(480.0), 120.0f);
}

TEST(MTempoEvent, SettersFollowTheProjectEdit)
{
    TempoProject p({{960.0, 60.0f, MTempoEvent::kJump}});
    MTempoEvent* point = p.tempo()->points()[1];
    // Without an edit the change is direct.
    EXPECT_EQ(point->setTempo(nullptr, 100.0f, nullptr), kEditOk);
    EXPECT_FLOAT_EQ(point->getTempo(), 100.0f);
    IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    FUnknown* editFace = static_cast<FObject*>(edit.get());
    EXPECT_EQ(point->setTempo(nullptr, 80.0f, editFace), kEditInvalidArgument);
    EXPECT_EQ(point->setTempoType(nullptr, 1, editFace), kEditInvalidArgument);
    EXPECT_FLOAT_EQ(point->getTempo(), 100.0f);
    IPtr<MContext> context = IPtr<MContext>::adopt(new MContext(p.root(), p.tempo()->getListNode()));
    FUnknown* contextFace = static_cast<FObject*>(context.get());
    // A collecting edit keeps the command for later.
    EXPECT_EQ(point->setTempo(contextFace, 80.0f, editFace), kEditOk);
    EXPECT_FLOAT_EQ(point->getTempo(), 100.0f);
    MMacroCommand* pending = edit->getMacroCommand(false);
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(pending->isEmpty());
}

// A point keeps its tempo as a float of seconds per beat, in which 100 BPM is a hair off: the
// tempo set reads back as it was set, from the point, from the map and from both stored forms,
// while the stored seconds per beat stay the float of 60 divided by the tempo.
TEST(MTempoEvent, CommonTemposReadBackAsTheyWereSet)
{
    const float tempos[] = {60.0f, 90.0f, 99.5f, 100.0f, 105.0f, 111.0f, 117.0f, 120.0f,
                            128.0f, 133.33f, 140.0f, 174.0f, 200.0f, 97.125f, 1.66f, 370.0f};
    for (float bpm : tempos) {
        SCOPED_TRACE(bpm);
        TempoProject p({{960.0, bpm, MTempoEvent::kJump}});
        MTempoEvent* point = p.tempo()->points()[1];
        EXPECT_EQ(point->getSecondsPerBeat(), float(60.0 / double(bpm)));
        EXPECT_EQ(point->getTempo(), bpm);
        EXPECT_EQ(p.tempo()->getTempoAt(1000.0), bpm);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(point->store(*attributes));
        IPtr<MTempoEvent> restored = IPtr<MTempoEvent>::adopt(new MTempoEvent);
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getSecondsPerBeat(), point->getSecondsPerBeat());
        EXPECT_EQ(restored->getTempo(), bpm);
        IPtr<MRoot> back = documentReadBack(p.root());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->getTempoTrackEvent()->points().size(), 2u);
        EXPECT_EQ(back->getTempoTrackEvent()->points()[1]->getSecondsPerBeat(), point->getSecondsPerBeat());
        EXPECT_EQ(back->getTempoTrackEvent()->points()[1]->getTempo(), bpm);
    }
}

// Every way of putting in a tempo lowers an endless or huge one to the largest a point holds:
// the map counts finite ticks, and the project written with it reads back.
TEST(MTempoEvent, EveryTempoSetterLowersAnEndlessTempoToTheLargest)
{
    const float endless = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float made;
        std::function<void(TempoProject&, MTempoEvent*)> set;
    };
    const Case cases[] = {
        {"made", endless, [](TempoProject&, MTempoEvent*) {}},
        {"put", 60.0f, [&](TempoProject&, MTempoEvent* point) { point->putTempo(endless); }},
        {"set directly", 60.0f,
         [&](TempoProject&, MTempoEvent* point) { EXPECT_EQ(point->setTempo(nullptr, endless, nullptr), kEditOk); }},
        {"command", 60.0f,
         [&](TempoProject& p, MTempoEvent* point) {
             EXPECT_TRUE(run(new MSetTempoCommand(point, p.tempo()->getListNode(), endless), p.root()));
         }},
        {"at a position", 60.0f,
         [&](TempoProject& p, MTempoEvent*) { EXPECT_TRUE(p.tempo()->setTempoAt(960.0, endless, MTempoEvent::kJump)); }},
        {"huge", 60.0f,
         [&](TempoProject&, MTempoEvent* point) { point->putTempo(std::numeric_limits<float>::max()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempoProject p({{960.0, c.made, MTempoEvent::kJump}});
        MTempoEvent* point = p.tempo()->points()[1];
        c.set(p, point);
        p.tempo()->getTempoNode()->childChanged(point, true);
        p.tempo()->updateSecondsCache();
        EXPECT_EQ(point->getSecondsPerBeat(), MTempoEvent::kMinSecondsPerBeat);
        EXPECT_EQ(point->getTempo(), MTempoEvent::kMaxTempo);
        EXPECT_TRUE(std::isfinite(p.tempo()->secondsToTicks(2.0)));
        IPtr<MRoot> back = documentReadBack(p.root());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->getTempoTrackEvent()->points().size(), 2u);
        EXPECT_EQ(back->getTempoTrackEvent()->points()[1]->getSecondsPerBeat(), MTempoEvent::kMinSecondsPerBeat);
    }
}

// The tempo read at a point's position is the point's own, toward a ramp as toward a jump, and
// a ramp between equal tempos holds that tempo throughout.
TEST(MTempoTrackEvent, TheTempoAtAPointIsThePointsOwnAlsoWhereARampFollows)
{
    struct Case
    {
        const char* name;
        float first;
        std::vector<Point> more;
    };
    const Case cases[] = {
        {"a ramp after the first point", 100.0f, {{960.0, 120.0f, MTempoEvent::kRamp}}},
        {"a ramp after a jump", 120.0f, {{960.0, 97.3f, MTempoEvent::kJump}, {1920.0, 133.33f, MTempoEvent::kRamp}}},
        {"ramps one after another", 100.0f, {{960.0, 111.0f, MTempoEvent::kRamp}, {1920.0, 90.0f, MTempoEvent::kRamp}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject p(c.more, c.first);
        for (MTempoEvent* point : p.tempo()->points())
            EXPECT_EQ(p.tempo()->getTempoAt(point->getStart()), point->getTempo()) << "at " << point->getStart();
    }
    TempoProject flat({{960.0, 100.0f, MTempoEvent::kRamp}}, 100.0f);
    for (const double ticks : {0.0, 1.0, 480.0, 959.0, 960.0, 2000.0})
        EXPECT_EQ(flat.tempo()->getTempoAt(ticks), 100.0f) << "at " << ticks;
}

// A point the range edits put in again at another position, whose tempo they give another
// point, or whose jump segment they end or start elsewhere, passes on the seconds per beat it
// holds, also seconds per beat that no setter made: set again through its tempo, such a value
// moves by one float step.
TEST(MTempoTrackEditMethods, RangeEditsCarryAPointsSecondsPerBeatOverExactly)
{
    // 133.33 BPM as an older file's seconds per beat hold it.
    const float stored = 0.45f;
    ASSERT_NE(MTempoEvent::secondsPerBeatOf(MTempoEvent::tempoOf(stored)), stored);
    constexpr double tolerance = MTempoTrackEvent::kPointTolerance;
    const MTempoTrackEditMethods& methods = MTempoTrackEditMethods::instance();
    using Edit = std::function<bool(TempoProject&, MCommandPreparer&)>;
    const auto insert = [&methods](double from, double to) -> Edit {
        return [&methods, from, to](TempoProject& p, MCommandPreparer& preparer) {
            const MContext ctx = p.trackContext();
            const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(from), p.seconds(to));
            return methods.insertTime(preparer, ctx, range, false, false, nullptr);
        };
    };
    const auto remove = [&methods](double from, double to) -> Edit {
        return [&methods, from, to](TempoProject& p, MCommandPreparer& preparer) {
            const double start = p.seconds(from);
            return methods.deleteTime(preparer, p.trackContext(), start, p.seconds(to) - start, false, false, nullptr);
        };
    };
    // Copies the ticks from..to and pastes them at the ticks at (the copy's length on).
    const auto copyPaste = [&methods](double from, double to, double at, int32_t flags) -> Edit {
        return [&methods, from, to, at, flags](TempoProject& p, MCommandPreparer& preparer) {
            const MContext ctx = p.trackContext();
            IPtr<MTransferTrack> copy = p.copy(from, to);
            const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(at), p.seconds(at + to - from));
            return copy && methods.pasteRange(preparer, ctx, copy.get(), range, flags, 0, nullptr);
        };
    };
    // Copies the ticks from..to without pasting them: a paste sets the copy's end point anew.
    using Copy = std::function<IPtr<MTransferTrack>(TempoProject&)>;
    const auto copyOf = [](double from, double to) -> Copy {
        return [from, to](TempoProject& p) { return p.copy(from, to); };
    };
    struct Case
    {
        const char* name;
        std::vector<Point> more;
        Edit edit;
        double copyAt; // the position of the points that take them over
        size_t holder = 1; // the point that gets the stored seconds per beat
        Copy copy = nullptr; // when given, the copy's points are the ones that take them over
    };
    const Case cases[] = {
        // Before a ramp, a jump to the moved point's tempo takes its place at the insert position.
        {"insert at a point", {{960.0, 90.0f, MTempoEvent::kJump}, {1920.0, 60.0f, MTempoEvent::kRamp}},
         insert(960.0, 1440.0), 960.0},
        // Before a ramp from the first point, the inserted stretch holds the first point's tempo.
        {"insert at the start of a ramp", {{960.0, 90.0f, MTempoEvent::kRamp}}, insert(0.0, 480.0), 480.0, 0},
        {"delete up to a point", {{960.0, 90.0f, MTempoEvent::kJump}, {1920.0, 60.0f, MTempoEvent::kJump}},
         remove(480.0, 960.0), 480.0},
        {"delete from the start up to a point", {{960.0, 90.0f, MTempoEvent::kJump}}, remove(0.0, 960.0), 0.0},
        // The tempo the removed point held goes on from the cut.
        {"delete across a point", {{960.0, 90.0f, MTempoEvent::kJump}}, remove(480.0, 1440.0), 480.0},
        {"delete from the start across a point", {{480.0, 90.0f, MTempoEvent::kJump}}, remove(0.0, 960.0), 0.0},
        // The first point takes the tempo of the point ending the ramp the cut reaches.
        {"delete from the start up to a ramp's point", {{960.0, 90.0f, MTempoEvent::kRamp}}, remove(0.0, 960.0), 0.0},
        // The tempo of the point ending a ramp starts just after the cut.
        {"delete up to a ramp's point", {{960.0, 90.0f, MTempoEvent::kRamp}, {1920.0, 60.0f, MTempoEvent::kJump}},
         remove(480.0, 960.0), 480.0 + tolerance},
        // The ramp to the point at the cut ends just before it.
        {"delete from a ramp's point", {{480.0, 90.0f, MTempoEvent::kRamp}, {1920.0, 60.0f, MTempoEvent::kRamp}},
         remove(480.0, 960.0), 480.0 - tolerance},
        // A copy starting with that point pasted at the start gives the first point its tempo.
        {"paste at the start", {{960.0, 90.0f, MTempoEvent::kJump}}, copyPaste(960.0, 1440.0, 0.0, 0), 0.0},
        // The tempo of the point the paste replaces resumes after it.
        {"paste over a point", {{960.0, 90.0f, MTempoEvent::kJump}}, copyPaste(0.0, 480.0, 720.0, 0), 1200.0},
        // The point at the paste moves to its end, where its tempo resumes.
        {"paste in insert mode at a point", {{960.0, 90.0f, MTempoEvent::kJump}},
         copyPaste(0.0, 480.0, 960.0, MEditMethods::kPasteInsertTime), 1440.0},
        // The copy starts with the tempo in force at its start.
        {"copy starting inside a segment", {{960.0, 90.0f, MTempoEvent::kJump}, {3840.0, 60.0f, MTempoEvent::kJump}},
         copyPaste(1200.0, 1680.0, 2400.0, 0), 2400.0},
        // The copy ends with the tempo in force at its end.
        {"copy ending inside a segment", {{960.0, 90.0f, MTempoEvent::kJump}, {3840.0, 60.0f, MTempoEvent::kJump}},
         nullptr, 480.0, 1, copyOf(1200.0, 1680.0)},
        // Bar 1 made 3/4: the tempo in force at its old end goes on from its new end.
        {"rescale a bar", {{960.0, 90.0f, MTempoEvent::kJump}},
         [](TempoProject& p, MCommandPreparer& preparer) {
             rescaleTempoForBars(*p.tempo(), *p.root()->getSignatureTrackEvent(), preparer, 0, 1, 3, 4, -480);
             return true;
         },
         1440.0},
        // Bars 0 (4/4) and 1 (3/4) made 3/4: the point in bar 1, whose length stays, keeps its tempo.
        {"rescale a bar of unchanged length", {{2160.0, 90.0f, MTempoEvent::kJump}},
         [](TempoProject& p, MCommandPreparer& preparer) {
             MSignatureTrackEvent* signature = p.root()->getSignatureTrackEvent();
             EXPECT_TRUE(signature->getListNode()->addEvent(new MTimeSignatureEvent(1, 3, 4)));
             rescaleTempoForBars(*p.tempo(), *signature, preparer, 0, 2, 3, 4, -480);
             return true;
         },
         1680.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject p(c.more);
        MTempoEvent* holder = p.tempo()->points()[c.holder];
        holder->setSecondsPerBeat(stored);
        p.tempo()->getTempoNode()->childChanged(holder, true);
        p.tempo()->updateSecondsCache();
        IPtr<MTransferTrack> copy;
        std::vector<MTempoEvent*> points;
        if (c.copy) {
            copy = c.copy(p);
            ASSERT_TRUE(copy);
            for (CmIDLink* link = copy->getEvents().getHead(); link; link = link->getNext())
                points.push_back(static_cast<MTempoEvent*>(link));
        } else {
            MCommandPreparer preparer(p.root());
            ASSERT_TRUE(c.edit(p, preparer));
            ASSERT_TRUE(preparer.commit(u"Edit Range"));
            points = p.tempo()->points();
        }
        // One point takes them over: another there would be redundant.
        size_t copies = 0;
        for (MTempoEvent* point : points) {
            if (std::fabs(point->getStart() - c.copyAt) >= tolerance / 10.0)
                continue;
            ++copies;
            EXPECT_EQ(point->getSecondsPerBeat(), stored) << "point " << copies << " at " << c.copyAt;
        }
        EXPECT_EQ(copies, 1u);
    }
}

// Where a scaled range ends inside a jump's segment, the tempo after it is the point's own.
TEST(MTempoTrackEvent, ScalingARangeEndsWithTheSecondsPerBeatOfThePointBefore)
{
    const float stored = 0.45f;
    TempoProject p({{960.0, 90.0f, MTempoEvent::kJump}});
    MTempoEvent* point = p.tempo()->points()[1];
    point->setSecondsPerBeat(stored);
    p.tempo()->getTempoNode()->childChanged(point, true);
    p.tempo()->updateSecondsCache();
    ASSERT_TRUE(p.tempo()->scaleTempo(1200.0, 1680.0, 2.0f));
    const std::vector<MTempoEvent*> points = p.tempo()->points();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1]->getSecondsPerBeat(), stored);
    EXPECT_DOUBLE_EQ(points[3]->getStart(), 1680.0);
    EXPECT_EQ(points[3]->getSecondsPerBeat(), stored);
}

// Inserted at the start, the stretch keeps the first point's tempo, with no second point at 0.
TEST(MTempoTrackEditMethods, InsertingTimeInARampKeepsTheInsertedStretchFlat)
{
    struct Case
    {
        double from;
        double to;
        std::vector<Point> after;
    };
    const Case cases[] = {
        {960.0, 2880.0, {{0.0, 120.0f, 0}, {960.0, 105.0f, 1}, {2880.0, 105.0f, 0}, {5760.0, 60.0f, 1}}},
        {0.0, 960.0, {{0.0, 120.0f, 0}, {960.0, 120.0f, 0}, {4800.0, 60.0f, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        TempoProject p({{3840.0, 60.0f, MTempoEvent::kRamp}});
        const MContext ctx = p.trackContext();
        const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(c.from), p.seconds(c.to));
        expectUndoable(p, [&] {
            MCommandPreparer preparer(p.root());
            EXPECT_TRUE(MTempoTrackEditMethods::instance().insertTime(preparer, ctx, range, true, false, nullptr));
            EXPECT_TRUE(preparer.isEmpty());
            EXPECT_TRUE(MTempoTrackEditMethods::instance().insertTime(preparer, ctx, range, false, false, nullptr));
            return preparer.commit(u"Insert Time");
        }, c.after);
    }
    TempoProject p({{3840.0, 60.0f, MTempoEvent::kRamp}});
    const MContext ctx = p.trackContext();
    // Nothing after the position: nothing to insert.
    MCommandPreparer late(p.root());
    const MRangeTriple after = MRangeTriple::fromSeconds(&ctx, p.seconds(9000.0), p.seconds(9500.0));
    EXPECT_FALSE(MTempoTrackEditMethods::instance().insertTime(late, ctx, after, true, false, nullptr));
    const MRangeTriple empty = MRangeTriple::fromSeconds(&ctx, 1.0, 1.0);
    EXPECT_FALSE(MTempoTrackEditMethods::instance().insertTime(late, ctx, empty, false, false, nullptr));
}

// At a point that ends a ramp, inserting time keeps that ramp as it was: the time before the
// insert position stays, the inserted stretch holds the point's tempo and the ramp after it goes
// on from its end as before.
TEST(MTempoTrackEditMethods, InsertingTimeAtARampsEndKeepsTheRampBeforeIt)
{
    TempoProject p({{960.0, 90.0f, MTempoEvent::kRamp}, {1920.0, 60.0f, MTempoEvent::kRamp}});
    const double atInsert = p.seconds(960.0);
    const double rampAfter = p.seconds(1920.0) - atInsert;
    const float inRamp = p.tempo()->getTempoAt(480.0);
    const MContext ctx = p.trackContext();
    const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, atInsert, p.seconds(1440.0));
    expectUndoable(p, [&] {
        MCommandPreparer preparer(p.root());
        EXPECT_TRUE(MTempoTrackEditMethods::instance().insertTime(preparer, ctx, range, false, false, nullptr));
        return preparer.commit(u"Insert Time");
    }, {{0.0, 120.0f, 0}, {960.0, 90.0f, 1}, {1440.0, 90.0f, 1}, {2400.0, 60.0f, 1}});
    EXPECT_NEAR(p.seconds(960.0), atInsert, 1e-9);
    EXPECT_EQ(p.tempo()->getTempoAt(480.0), inRamp);
    EXPECT_FLOAT_EQ(p.tempo()->getTempoAt(1200.0), 90.0f);
    EXPECT_NEAR(p.seconds(2400.0) - p.seconds(1440.0), rampAfter, 1e-9);
}

// Also where the cut reaches into a ramp or up to its end: the first point holds the tempo at
// the cut's end, the ramp goes on from it, and no other point comes to lie at 0.
TEST(MTempoTrackEditMethods, DeletingTimeFromZeroGivesTheFirstPointTheTempoAtTheCut)
{
    struct Case
    {
        const char* name;
        std::vector<Point> more;
        std::vector<Point> after;
    };
    const Case cases[] = {
        {"across jumps", {{480.0, 90.0f, MTempoEvent::kJump}, {1920.0, 60.0f, MTempoEvent::kJump}},
         {{0.0, 90.0f, 0}, {960.0, 60.0f, 0}}},
        {"up to a ramp's point", {{960.0, 90.0f, MTempoEvent::kRamp}, {1920.0, 60.0f, MTempoEvent::kJump}},
         {{0.0, 90.0f, 0}, {960.0, 60.0f, 0}}},
        {"into a ramp", {{1920.0, 60.0f, MTempoEvent::kRamp}}, {{0.0, 90.0f, 0}, {960.0, 60.0f, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject p(c.more);
        const MContext ctx = p.trackContext();
        expectUndoable(p, [&] {
            MCommandPreparer preparer(p.root());
            EXPECT_TRUE(
                MTempoTrackEditMethods::instance().deleteTime(preparer, ctx, 0.0, p.seconds(960.0), false, false, nullptr));
            return preparer.commit(u"Delete Time");
        }, c.after);
        EXPECT_TRUE(p.tempo()->points()[0]->hasFlag(MEvent::kPositionLocked));
        EXPECT_FALSE(p.tempo()->points()[0]->canDelete());
    }
}

// Deleting or inserting time changes nothing before the range in seconds, and the music after
// it keeps its timing from the range's end on, whether the borders lie on points (jumps or a
// ramp's end), inside ramps or between jumps. Inserted time holds the tempo in force at its start.
TEST(MTempoTrackEditMethods, TimeDeletedOrInsertedKeepsTheTimingOnBothSides)
{
    const std::vector<Point> ramps = {{1920.0, 60.0f, MTempoEvent::kRamp}, {3840.0, 90.0f, MTempoEvent::kRamp}};
    const std::vector<Point> jumps = {{960.0, 90.0f, MTempoEvent::kJump}, {2880.0, 60.0f, MTempoEvent::kJump}};
    const std::vector<Point> mixed = {{960.0, 90.0f, MTempoEvent::kJump}, {2880.0, 60.0f, MTempoEvent::kRamp},
                                      {3840.0, 100.0f, MTempoEvent::kJump}};
    struct Case
    {
        const char* name;
        std::vector<Point> map;
        double from;
        double to;
        bool insert;
    };
    const Case cases[] = {
        {"deleted from a jump to a jump", jumps, 960.0, 2880.0, false},
        {"deleted from a jump into the time after the last", jumps, 960.0, 3360.0, false},
        {"deleted between jumps up to one", jumps, 480.0, 960.0, false},
        {"deleted from a ramp's end into a ramp", ramps, 1920.0, 2880.0, false},
        {"deleted from a ramp into another", ramps, 960.0, 2880.0, false},
        {"deleted up to a ramp's end", ramps, 960.0, 1920.0, false},
        {"deleted from a ramp's end to a ramp's end", ramps, 1920.0, 3840.0, false},
        {"deleted from a jump up to a ramp's end", mixed, 960.0, 2880.0, false},
        {"deleted from a ramp into a jump", mixed, 2400.0, 3840.0, false},
        {"inserted at a jump", jumps, 960.0, 1440.0, true},
        {"inserted between jumps", jumps, 1440.0, 1920.0, true},
        {"inserted inside a ramp", ramps, 960.0, 1440.0, true},
        {"inserted at a ramp's end", mixed, 2880.0, 3360.0, true},
        {"inserted after the last point", mixed, 4800.0, 5280.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject p(c.map);
        const double length = c.to - c.from;
        const double before[] = {0.0, 240.0, 480.0, 960.0, 1440.0, 1920.0, 2400.0, 2880.0, 3360.0, 3840.0, 4800.0};
        const double after[] = {0.0, 240.0, 480.0, 960.0, 1440.0, 1920.0, 2880.0, 4800.0};
        // Where the music that follows the range starts before the edit, and after it.
        const double resumedBefore = c.insert ? c.from : c.to;
        const double resumedAfter = c.insert ? c.to : c.from;
        const std::vector<double> aheadSeconds = p.secondsAt(before);
        const std::vector<double> laterSeconds = p.secondsAfter(resumedBefore, after);
        const float startTempo = p.tempo()->getTempoAt(c.from);
        const MContext ctx = p.trackContext();
        MCommandPreparer preparer(p.root());
        if (c.insert) {
            const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(c.from), p.seconds(c.to));
            ASSERT_TRUE(MTempoTrackEditMethods::instance().insertTime(preparer, ctx, range, false, false, nullptr));
        } else {
            ASSERT_TRUE(MTempoTrackEditMethods::instance().deleteTime(preparer, ctx, p.seconds(c.from),
                                                                     p.seconds(c.to) - p.seconds(c.from), false,
                                                                     false, nullptr));
        }
        // Time inserted after the last point changes no point.
        if (!preparer.isEmpty()) {
            ASSERT_TRUE(preparer.commit(u"Edit Time"));
        }
        for (size_t i = 0; i < std::size(before) && before[i] <= c.from; ++i)
            EXPECT_NEAR(p.seconds(before[i]), aheadSeconds[i], 1e-6) << "at " << before[i];
        for (size_t i = 0; i < std::size(after); ++i)
            EXPECT_NEAR(p.seconds(resumedAfter + after[i]) - p.seconds(resumedAfter), laterSeconds[i], 1e-5)
                << "at " << after[i] << " after the range";
        if (c.insert) {
            EXPECT_NEAR(p.tempo()->getTempoAt(c.from + length / 2.0), startTempo, 1e-3) << "in the inserted time";
        }
        const std::vector<MTempoEvent*> points = p.tempo()->points();
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_GT(points[i]->getStart(), points[i - 1]->getStart()) << "at " << points[i]->getStart();
    }
}

TEST(MTempoTrackEditMethods, DeletingTimeInsideARampEndsItAroundTheCut)
{
    TempoProject p({{1920.0, 60.0f, MTempoEvent::kRamp}});
    const MContext ctx = p.trackContext();
    const float atCut = p.tempo()->getTempoByRule(960.0);
    const float atEnd = p.tempo()->getTempoByRule(1440.0);
    expectUndoable(p, [&] {
        MCommandPreparer preparer(p.root());
        const double start = p.seconds(960.0);
        EXPECT_TRUE(MTempoTrackEditMethods::instance().deleteTime(preparer, ctx, start, p.seconds(1440.0) - start,
                                                                 false, false, nullptr));
        return preparer.commit(u"Delete Time");
    }, {{0.0, 120.0f, 0}, {959.9999, atCut, 1}, {960.0001, atEnd, 0}, {1440.0, 60.0f, 1}});
}

TEST(MTempoTrackEditMethods, ACopiedRangeStartsAndEndsWithAPoint)
{
    TempoProject p;
    const MContext ctx = p.trackContext();
    IPtr<MTransferTrack> copy = p.copy(480.0, 1440.0);
    ASSERT_TRUE(copy);
    const std::vector<Point> copied = copiedPoints(*copy);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_DOUBLE_EQ(copied[0].position, 0.0);
    EXPECT_DOUBLE_EQ(copied[1].position, 960.0);
    EXPECT_FLOAT_EQ(copied[0].bpm, 120.0f);
    EXPECT_FLOAT_EQ(copied[1].bpm, 120.0f);

    // Pasted over the same range it changes nothing.
    MCommandPreparer preparer(p.root());
    const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(480.0), p.seconds(1440.0));
    EXPECT_TRUE(MTempoTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range, 0, 0, nullptr));
    EXPECT_TRUE(preparer.isEmpty());
    // A track that is not the tempo track copies nothing.
    const MContext other(MContext(p.root()), p.project.track);
    EXPECT_EQ(MTempoTrackEditMethods::instance().copyRange(other, 0.0, 1.0, 0, 0, nullptr), nullptr);
}

// Points within the copy's tolerance of its start, before it or after it, are one point at 0 in
// the copy: the last of them, whose tempo is the one in force from the start on, as a jump.
TEST(MTempoTrackEditMethods, PointsAtACopysStartAreOnePointAtZeroWithTheLastOnesTempo)
{
    struct Case
    {
        const char* name;
        std::vector<Point> source;
        std::vector<Point> copied;
    };
    const Case cases[] = {
        {"one just before and one just after",
         {{479.9995, 60.0f, MTempoEvent::kJump}, {480.0004, 90.0f, MTempoEvent::kJump}},
         {{0.0, 90.0f, 0}, {960.0, 90.0f, 0}}},
        {"two just after",
         {{480.0002, 60.0f, MTempoEvent::kJump}, {480.0008, 90.0f, MTempoEvent::kJump}, {960.0, 75.0f, 0}},
         {{0.0, 90.0f, 0}, {480.0, 75.0f, 0}, {960.0, 75.0f, 0}}},
        {"a ramp ending just after one just before",
         {{479.9995, 60.0f, MTempoEvent::kJump}, {480.0004, 90.0f, MTempoEvent::kRamp}},
         {{0.0, 90.0f, 0}, {960.0, 90.0f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject p(c.source);
        IPtr<MTransferTrack> copy = p.copy(480.0, 1440.0);
        ASSERT_TRUE(copy);
        const std::vector<Point> copied = copiedPoints(*copy);
        EXPECT_EQ(copied.size(), c.copied.size());
        for (size_t i = 0; i < std::min(copied.size(), c.copied.size()); ++i) {
            EXPECT_NEAR(copied[i].position, c.copied[i].position, 1e-6) << "point " << i;
            EXPECT_NEAR(copied[i].bpm, c.copied[i].bpm, 1e-3) << "point " << i;
            EXPECT_EQ(copied[i].type, c.copied[i].type) << "point " << i;
        }
    }
}

// A paste of two points of one tempo after the last point repeats the tempo in force only when
// their seconds per beat are the same: one float step off, both read as the same tempo.
TEST(MTempoTrackEditMethods, APasteRepeatsTheTempoInForceOnlyWithItsSecondsPerBeat)
{
    const float stored = 0.45f;
    const float stepOff = MTempoEvent::secondsPerBeatOf(MTempoEvent::tempoOf(stored));
    ASSERT_NE(stepOff, stored);
    ASSERT_EQ(MTempoEvent::tempoOf(stepOff), MTempoEvent::tempoOf(stored));
    for (const float copied : {stored, stepOff}) {
        SCOPED_TRACE(copied);
        TempoProject source({{960.0, 90.0f, MTempoEvent::kJump}});
        source.tempo()->points()[1]->setSecondsPerBeat(copied);
        source.tempo()->getTempoNode()->childChanged(source.tempo()->points()[1], true);
        IPtr<MTransferTrack> copy = source.copy(1200.0, 1680.0);
        ASSERT_TRUE(copy);

        TempoProject p({{960.0, 90.0f, MTempoEvent::kJump}});
        p.tempo()->points()[1]->setSecondsPerBeat(stored);
        p.tempo()->getTempoNode()->childChanged(p.tempo()->points()[1], true);
        const MContext ctx = p.trackContext();
        const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(1920.0), p.seconds(2400.0));
        MCommandPreparer preparer(p.root());
        ASSERT_TRUE(MTempoTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range, 0, 0, nullptr));
        EXPECT_EQ(preparer.commit(u"Paste"), copied != stored);
        const std::vector<MTempoEvent*> points = p.tempo()->points();
        ASSERT_EQ(points.size(), copied == stored ? 2u : 4u);
        if (copied == stored)
            continue;
        EXPECT_DOUBLE_EQ(points[2]->getStart(), 1920.0);
        EXPECT_EQ(points[2]->getSecondsPerBeat(), stepOff);
        EXPECT_DOUBLE_EQ(points[3]->getStart(), 2400.0);
        EXPECT_EQ(points[3]->getSecondsPerBeat(), stored);
    }
}

// A pasted copy changes nothing before the paste position in seconds, in either mode: a ramp
// ending there or running across it still ends there with its tempo, and a copy that starts
// where a ramp ends in its source starts on a jump, the ramp leading into it left behind. The
// pasted ticks last as long as they did where they were copied, and the tempo that was in force
// goes on after them (in insert mode the one at the paste position), so that every later
// position keeps its time from the pasted stretch's end.
TEST(MTempoTrackEditMethods, APasteKeepsTheTimeBeforeItAndThePastedLength)
{
    const std::vector<Point> ramps = {{1920.0, 60.0f, MTempoEvent::kRamp}, {3840.0, 90.0f, MTempoEvent::kRamp}};
    const std::vector<Point> rampThenJump = {{1920.0, 60.0f, MTempoEvent::kRamp}, {3840.0, 90.0f, MTempoEvent::kJump}};
    const std::vector<Point> jumps = {{960.0, 90.0f, MTempoEvent::kJump}, {3840.0, 60.0f, MTempoEvent::kJump}};
    constexpr int32_t insert = MEditMethods::kPasteInsertTime;
    constexpr int32_t replace = 0;
    struct Case
    {
        const char* name;
        std::vector<Point> source;
        double from;
        double to;
        std::vector<Point> target;
        double at;
        int32_t flags;
    };
    const Case cases[] = {
        {"a stretch of jumps at a ramp's end", {{960.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0, ramps, 1920.0,
         insert},
        {"a ramp's stretch at a ramp's end", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 480.0, 1440.0, ramps, 1920.0,
         insert},
        {"a ramp's stretch at a ramp's end after another", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 480.0, 1440.0,
         ramps, 3840.0, insert},
        {"a stretch of jumps inside a ramp", {{960.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0, ramps, 960.0,
         insert},
        // Copies that start where a ramp ends, one ending on the tempo it reached, one in a ramp.
        {"from a ramp's end at a jump", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 1920.0, 2880.0,
         {{1920.0, 90.0f, MTempoEvent::kJump}}, 1920.0, insert},
        {"from a ramp's end into a ramp at a jump", ramps, 1920.0, 2880.0, {{1920.0, 90.0f, MTempoEvent::kJump}},
         1920.0, insert},
        {"from a ramp's end on an empty map", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 1920.0, 2880.0, {}, 960.0,
         insert},
        {"from a ramp's end over an empty map", ramps, 1920.0, 2880.0, {}, 960.0, replace},
        {"from a ramp's end after the last point", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 1920.0, 2880.0,
         rampThenJump, 4800.0, insert},
        {"from a ramp's end into a ramp after the last point", ramps, 1920.0, 2880.0, ramps, 4800.0, insert},
        {"from a ramp's end over the time after the last point", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 1920.0,
         2880.0, rampThenJump, 4800.0, replace},
        {"from a ramp's end over the time before a jump", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 1920.0, 2880.0,
         jumps, 1920.0, replace},
        {"from a ramp's end into a ramp over the time before a jump", ramps, 1920.0, 2880.0, jumps, 1920.0, replace},
        // Copies that end on a point of their source: a jump, and the end of a ramp.
        {"up to a jump at a ramp's end", {{1440.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0, ramps, 1920.0, insert},
        {"up to a jump over the time before a jump", {{1440.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0, jumps,
         1920.0, replace},
        {"up to a jump over the time up to a jump", {{1440.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0, jumps,
         2880.0, replace},
        {"up to a ramp's end inside a ramp", {{1440.0, 60.0f, MTempoEvent::kRamp}}, 480.0, 1440.0, ramps, 960.0,
         insert},
        {"up to a ramp's end over the time after the last point", {{1440.0, 60.0f, MTempoEvent::kRamp}}, 480.0,
         1440.0, rampThenJump, 4800.0, replace},
        {"up to a ramp's end over the time up to a jump", {{1440.0, 60.0f, MTempoEvent::kRamp}}, 480.0, 1440.0,
         jumps, 2880.0, replace},
        {"up to a ramp's end at a jump", {{1440.0, 60.0f, MTempoEvent::kRamp}}, 480.0, 1440.0, jumps, 960.0, insert},
        // Pastes over a range that starts on a point of the target: a jump, and a ramp's end.
        {"a stretch of jumps over the time from a jump", {{960.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0, jumps,
         960.0, replace},
        {"a ramp's stretch over the time from a jump", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 480.0, 1440.0, jumps,
         960.0, replace},
        {"a stretch of jumps over the time from a ramp's end", {{960.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0,
         ramps, 1920.0, replace},
        {"a ramp's stretch over the time from a ramp's end", {{1920.0, 60.0f, MTempoEvent::kRamp}}, 480.0, 1440.0,
         ramps, 1920.0, replace},
        {"up to a ramp's end over the time from a jump to a jump", {{1440.0, 60.0f, MTempoEvent::kRamp}}, 0.0,
         1440.0, {{960.0, 90.0f, MTempoEvent::kJump}, {2400.0, 60.0f, MTempoEvent::kJump}}, 960.0, replace},
        {"up to a ramp's end from a ramp's end to a ramp's end", {{1440.0, 60.0f, MTempoEvent::kRamp}}, 0.0, 1440.0,
         {{960.0, 90.0f, MTempoEvent::kRamp}, {2400.0, 60.0f, MTempoEvent::kRamp}}, 960.0, replace},
        {"up to a jump at a jump", {{1440.0, 60.0f, MTempoEvent::kJump}}, 480.0, 1440.0, jumps, 960.0, insert},
    };
    constexpr double tolerance = MTempoTrackEvent::kPointTolerance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject source(c.source);
        IPtr<MTransferTrack> copy = source.copy(c.from, c.to);
        ASSERT_TRUE(copy);
        const double length = c.to - c.from;
        const double copied = source.seconds(c.to) - source.seconds(c.from);

        TempoProject p(c.target);
        const double ahead[] = {120.0,  480.0,  960.0,  1440.0, 1919.0, 1920.0,
                                2880.0, 3839.0, 3840.0, 4320.0, 4799.0, 4800.0};
        const double later[] = {0.0, 480.0, 960.0, 1920.0, 4800.0};
        // Where the time that goes on after the pasted stretch started before the paste.
        const double resumed = c.flags & insert ? c.at : c.at + length;
        const std::vector<double> aheadBefore = p.secondsAt(ahead);
        const std::vector<double> laterBefore = p.secondsAfter(resumed, later);
        const std::string stored = p.stored();
        const MContext ctx = p.trackContext();
        const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(c.at), p.seconds(c.at + length));
        MCommandPreparer preparer(p.root());
        ASSERT_TRUE(MTempoTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range, c.flags, 0,
                                                                 nullptr));
        ASSERT_TRUE(preparer.commit(u"Paste"));
        const std::string done = p.stored();
        ASSERT_TRUE(p.history()->undo());
        EXPECT_EQ(p.stored(), stored);
        ASSERT_TRUE(p.history()->redo());
        EXPECT_EQ(p.stored(), done);

        for (size_t i = 0; i < std::size(ahead) && ahead[i] <= c.at; ++i)
            EXPECT_NEAR(p.seconds(ahead[i]), aheadBefore[i], 1e-9) << "at " << ahead[i];
        EXPECT_NEAR(p.seconds(c.at + length) - p.seconds(c.at), copied, 1e-5);
        for (size_t i = 0; i < std::size(later); ++i)
            EXPECT_NEAR(p.seconds(c.at + length + later[i]) - p.seconds(c.at + length), laterBefore[i], 1e-9)
                << "at " << later[i] << " after the paste";
        const std::vector<MTempoEvent*> points = p.tempo()->points();
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_GT(points[i]->getStart() - points[i - 1]->getStart(), tolerance / 2.0) << "at " << points[i]->getStart();
    }
}

// Pasted in insert mode at 0, a copy's first point takes the place of the track's first point:
// that one stays at 0, locked, with the copy's first tempo, its own going on after the pasted
// stretch, and no second point comes to lie at 0.
TEST(MTempoTrackEditMethods, AnInsertModePasteAtZeroGivesTheFirstPointTheCopysFirstTempo)
{
    struct Case
    {
        const char* name;
        std::vector<Point> source;
        std::vector<Point> after;
    };
    const Case cases[] = {
        {"a stretch of jumps",
         {{960.0, 60.0f, MTempoEvent::kJump}},
         {{0.0, 120.0f, 0}, {480.0, 60.0f, 0}, {960.0, 100.0f, 0}, {2880.0, 60.0f, 1}, {4800.0, 90.0f, 0}}},
        {"a ramp's stretch",
         {{1920.0, 60.0f, MTempoEvent::kRamp}},
         {{0.0, 105.0f, 0}, {959.999, 75.0f, 1}, {960.0, 100.0f, 0}, {2880.0, 60.0f, 1}, {4800.0, 90.0f, 0}}},
        // A point just before the copied stretch, within the copy's tolerance, is its first.
        {"a stretch whose first point lies just before it",
         {{479.9995, 60.0f, MTempoEvent::kJump}},
         {{0.0, 60.0f, 0}, {960.0, 100.0f, 0}, {2880.0, 60.0f, 1}, {4800.0, 90.0f, 0}}},
        // Of two points at the stretch's start, the later one's tempo is in force from it on.
        {"a stretch with a point just before and one just after its start",
         {{479.9995, 60.0f, MTempoEvent::kJump}, {480.0004, 90.0f, MTempoEvent::kJump}},
         {{0.0, 90.0f, 0}, {960.0, 100.0f, 0}, {2880.0, 60.0f, 1}, {4800.0, 90.0f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject source(c.source);
        IPtr<MTransferTrack> copy = source.copy(480.0, 1440.0);
        ASSERT_TRUE(copy);
        const double copied = source.seconds(1440.0) - source.seconds(480.0);

        TempoProject p({{1920.0, 60.0f, MTempoEvent::kRamp}, {3840.0, 90.0f, MTempoEvent::kJump}}, 100.0f);
        const double later[] = {480.0, 1920.0, 2880.0, 3840.0, 4800.0};
        const std::vector<double> laterBefore = p.secondsAt(later);
        const MContext ctx = p.trackContext();
        const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, 0.0, p.seconds(960.0));
        expectUndoable(p, [&] {
            MCommandPreparer preparer(p.root());
            EXPECT_TRUE(MTempoTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range,
                                                                     MEditMethods::kPasteInsertTime, 0, nullptr));
            return preparer.commit(u"Paste");
        }, c.after);
        MTempoEvent* first = p.tempo()->points()[0];
        EXPECT_EQ(first, p.tempo()->getTempoNode()->firstPoint());
        EXPECT_TRUE(first->hasFlag(MEvent::kPositionLocked));
        EXPECT_FALSE(first->canDelete());
        EXPECT_NEAR(p.seconds(960.0), copied, 1e-5);
        for (size_t i = 0; i < std::size(later); ++i)
            EXPECT_NEAR(p.seconds(960.0 + later[i]) - p.seconds(960.0), laterBefore[i], 1e-9) << "at " << later[i];
    }
}

TEST(MTempoTrackEditMethods, PastingReplacesTheRangeAndKeepsTheTempoAround)
{
    TempoProject source({{960.0, 60.0f, MTempoEvent::kJump}});
    IPtr<MTransferTrack> copy = source.copy(480.0, 1440.0);
    ASSERT_TRUE(copy);

    TempoProject p({{4800.0, 90.0f, MTempoEvent::kJump}});
    const MContext ctx = p.trackContext();
    const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, p.seconds(1920.0), p.seconds(2880.0));
    expectUndoable(p, [&] {
        MCommandPreparer preparer(p.root());
        EXPECT_TRUE(MTempoTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range, 0, 0, nullptr));
        return preparer.commit(u"Paste");
    }, {{0.0, 120.0f, 0}, {1920.0, 120.0f, 0}, {2400.0, 60.0f, 0}, {2880.0, 120.0f, 0}, {4800.0, 90.0f, 0}});

    // In insert mode the later points move by the range's length first.
    TempoProject q({{4800.0, 90.0f, MTempoEvent::kJump}});
    const MContext qctx = q.trackContext();
    const MRangeTriple qrange = MRangeTriple::fromSeconds(&qctx, q.seconds(1920.0), q.seconds(2880.0));
    expectUndoable(q, [&] {
        MCommandPreparer preparer(q.root());
        EXPECT_TRUE(MTempoTrackEditMethods::instance().pasteRange(preparer, qctx, copy.get(), qrange,
                                                                 MEditMethods::kPasteInsertTime, 0, nullptr));
        return preparer.commit(u"Paste");
    }, {{0.0, 120.0f, 0}, {1920.0, 120.0f, 0}, {2400.0, 60.0f, 0}, {2880.0, 120.0f, 0}, {5760.0, 90.0f, 0}});

    MCommandPreparer refused(p.root());
    EXPECT_FALSE(MTempoTrackEditMethods::instance().pasteRange(refused, ctx, copy.get(), range,
                                                              MEditMethods::kPasteNoAdoption, 0, nullptr));
    EXPECT_TRUE(refused.isEmpty());
}

TEST(MTempoTrackEditMethods, AProjectRangeCarriesItsTempoIntoAnotherProject)
{
    // 120 BPM, 60 from tick 960: the range 0 .. 3 s holds ticks 0 .. 1920, which at the
    // target's 120 BPM would be 2 s: the paste covers the copied ticks, not the seconds.
    TempoProject source({{960.0, 60.0f, MTempoEvent::kJump}});
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(source.root()->copyRange(0.0, 3.0, 0, 0));
    ASSERT_TRUE(matrix);
    MTransferTrack* tempo = matrix->findTrack("MTempoTrackEvent");
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->countEvents(), 3);

    TempoProject p({{3840.0, 90.0f, MTempoEvent::kJump}});
    expectUndoable(p, [&] {
        IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
        EXPECT_TRUE(p.root()->insertTransferMatrix(macro.get(), matrix.get(), 0.0, 0, 0));
        return macro->executeAsAction(u"Paste", p.root());
    }, {{0.0, 120.0f, 0}, {960.0, 60.0f, 0}, {1920.0, 120.0f, 0}, {3840.0, 90.0f, 0}});
    // The pasted ticks last the three seconds they were copied from.
    EXPECT_DOUBLE_EQ(p.tempo()->ticksToSeconds(1920.0), 3.0);
}

TEST(MTempoTrackEvent, ScalingARangeBetweenJumpsScalesItsFirstPointOnly)
{
    TempoProject p({{960.0, 90.0f, MTempoEvent::kJump}, {1920.0, 60.0f, MTempoEvent::kJump}});
    expectUndoable(p, [&] { return p.tempo()->scaleTempo(960.0, 1920.0, 2.0f); },
                   {{0.0, 120.0f, 0}, {960.0, 180.0f, 0}, {1920.0, 60.0f, 0}});
    EXPECT_EQ(undoTitle(p.history()), "Process Tempo");
}

// Scaling a range leaves the map before and after it as it was, also where a ramp ends at either
// end: the ramp into the range's start keeps its end there, the scaled tempo coming on just
// after it, and after the scaled end of a ramp at the range's end the tempo it had goes on just
// after it. The ramp inside the range is scaled as a whole.
TEST(MTempoTrackEvent, ScalingARangeLeavesTheMapAroundItWhereARampEndsAtItsEnds)
{
    constexpr double tolerance = MTempoTrackEvent::kPointTolerance;
    struct Case
    {
        const char* name;
        std::vector<Point> more;
        double start;
        double end;
        std::vector<Point> after;
    };
    const Case cases[] = {
        {"a ramp ending at the range's end", {{960.0, 60.0f, MTempoEvent::kRamp}, {3840.0, 100.0f, MTempoEvent::kJump}},
         0.0, 960.0,
         {{0.0, 240.0f, 0}, {960.0, 120.0f, 1}, {960.0 + tolerance, 60.0f, 0}, {3840.0, 100.0f, 0}}},
        {"a ramp ending at the range's start",
         {{960.0, 60.0f, MTempoEvent::kRamp}, {1920.0, 90.0f, MTempoEvent::kRamp}},
         960.0, 1920.0,
         {{0.0, 120.0f, 0}, {960.0, 60.0f, 1}, {960.0 + tolerance, 120.0f, 0}, {1920.0, 180.0f, 1},
          {1920.0 + tolerance, 90.0f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject p(c.more);
        MTempoTrackEvent* tempo = p.tempo();
        const auto around = [&] {
            std::vector<double> values{tempo->ticksToSeconds(c.start)};
            if (c.start > 0.0)
                values.push_back(tempo->getTempoAt(c.start / 2.0));
            for (const double ticks : {c.end + 480.0, c.end + 2400.0, c.end + 4000.0}) {
                values.push_back(tempo->getTempoAt(ticks));
                values.push_back(tempo->ticksToSeconds(ticks) - tempo->ticksToSeconds(c.end + 1.0));
            }
            return values;
        };
        const std::vector<double> before = around();
        expectUndoable(p, [&] { return tempo->scaleTempo(c.start, c.end, 2.0f); }, c.after);
        const std::vector<double> scaled = around();
        ASSERT_EQ(scaled.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(scaled[i], before[i], 1e-6) << i;
    }
}

// Scaling the same range again goes on in the jumps the last scaling left just after the ramps'
// ends, wherever the range lies: no more points come in, the tempo inside the range doubles
// each time and the tempo before and after it stays.
TEST(MTempoTrackEvent, ScalingARangeAgainKeepsItsPointsAndTheTempoAroundIt)
{
    constexpr double tolerance = MTempoTrackEvent::kPointTolerance;
    const std::pair<double, double> ranges[] = {{960.0, 1920.0}, {3840.0, 7680.0}, {7680.0, 15360.0}};
    for (const auto& range : ranges) {
        const double start = range.first;
        const double end = range.second;
        SCOPED_TRACE(testing::Message() << start << " to " << end);
        TempoProject p({{start, 60.0f, MTempoEvent::kRamp}, {end, 90.0f, MTempoEvent::kRamp}});
        MTempoTrackEvent* tempo = p.tempo();
        const float before = tempo->getTempoAt(start / 2.0);
        float factor = 1.0f;
        for (int32_t pass = 1; pass <= 3; ++pass) {
            SCOPED_TRACE(pass);
            factor *= 2.0f;
            expectUndoable(p, [&] { return tempo->scaleTempo(start, end, 2.0f); },
                           {{0.0, 120.0f, 0},
                            {start, 60.0f, 1},
                            {start + tolerance, 60.0f * factor, 0},
                            {end, 90.0f * factor, 1},
                            {end + tolerance, 90.0f, 0}});
            EXPECT_EQ(tempo->getTempoAt(start / 2.0), before);
            EXPECT_FLOAT_EQ(tempo->getTempoAt((start + end) / 2.0), 75.0f * factor);
            EXPECT_FLOAT_EQ(tempo->getTempoAt(end + 960.0), 90.0f);
        }
    }
}

// Only the tempos the scale puts in must stay within the largest a point holds: the jump at
// the range's end keeps its tempo, however large.
TEST(MTempoTrackEvent, ScalingPassesTheLargeTempoOfTheJumpAtItsEnd)
{
    const float large = MTempoEvent::kMaxTempo / 4.0f;
    TempoProject p({{960.0, 90.0f, MTempoEvent::kJump}, {1920.0, large, MTempoEvent::kJump}});
    ASSERT_TRUE(p.tempo()->scaleTempo(960.0, 1920.0, 100.0f));
    EXPECT_FLOAT_EQ(p.tempo()->points()[1]->getTempo(), 9000.0f);
    EXPECT_EQ(p.tempo()->points()[2]->getTempo(), large);
}

// The point at the range's end, or the one inserted there, is scaled unless it is a jump: a
// ramp's end, and the end of a segment of a type the map does not know (read as 120 BPM), must
// stay within the largest tempo too, however small the tempos before it are.
TEST(MTempoTrackEvent, ScalingRefusesWhenOnlyTheEndsTempoWouldPassTheLargest)
{
    const float large = MTempoEvent::kMaxTempo / 4.0f;
    struct Case
    {
        const char* name;
        float before;
        float endTempo;
        int32_t endType;
        double end;
        float factor;
    };
    const Case cases[] = {
        {"a ramp ending at the range's end", 90.0f, large, MTempoEvent::kRamp, 1920.0, 100.0f},
        {"a ramp's end inserted inside it", 90.0f, large, MTempoEvent::kRamp, 1800.0, 100.0f},
        {"the end of a segment of an unknown type", 1.0f, 60.0f, 2, 1440.0, MTempoEvent::kMaxTempo / 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoProject p({{960.0, c.before, MTempoEvent::kJump}, {1920.0, c.endTempo, c.endType}});
        const std::string before = p.stored();
        EXPECT_FALSE(p.tempo()->scaleTempo(960.0, c.end, c.factor));
        EXPECT_EQ(p.stored(), before);
        EXPECT_EQ(undoTitle(p.history()), "-");
    }
}

TEST(MTempoTrackEvent, ScalingInsertsMissingEndPointsAsAStepOfItsOwn)
{
    TempoProject p;
    const std::string before = p.stored();
    ASSERT_TRUE(p.tempo()->scaleTempo(960.0, 1920.0, 0.5f));
    expectPoints(*p.tempo(), {{0.0, 120.0f, 0}, {960.0, 60.0f, 0}, {1920.0, 120.0f, 0}});
    ASSERT_TRUE(p.history()->undo());
    expectPoints(*p.tempo(), {{0.0, 120.0f, 0}, {960.0, 120.0f, 0}, {1920.0, 120.0f, 0}});
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.stored(), before);
}

TEST(MTempoTrackEvent, TheTempoStepsBearTheirTranslatedTitles)
{
    const TestLanguage language({{u"Set Tempo", u"Tempo setzen"},
                                 {u"Insert Tempo Events", u"Tempopunkte anlegen"},
                                 {u"Process Tempo", u"Tempo bearbeiten"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    TempoProject p;
    ASSERT_TRUE(p.tempo()->scaleTempo(960.0, 1920.0, 0.5f));
    EXPECT_EQ(undoTitle(p.history()), "Tempo bearbeiten");
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(undoTitle(p.history()), "Tempopunkte anlegen");
    ASSERT_TRUE(p.history()->undo());
    ASSERT_TRUE(p.tempo()->setTempoAt(1920.0, 90.0f, MTempoEvent::kRamp));
    EXPECT_EQ(undoTitle(p.history()), "Tempo setzen") << "a new point";
    ASSERT_TRUE(p.tempo()->setTempoAt(1920.0, 80.0f, MTempoEvent::kRamp));
    EXPECT_EQ(undoTitle(p.history()), "Tempo setzen") << "a point given a new tempo";
}

// A range that ends before it starts or at no finite position, a factor that is no number or
// endless, or one that takes a tempo beyond the largest a point holds, is refused and changes
// nothing; a tempo that is no number is raised to 1 BPM like one below it.
TEST(MTempoTrackEvent, ScalingRefusesABackwardRangeAndAFactorThatIsNoNumber)
{
    TempoProject p({{960.0, 90.0f, MTempoEvent::kJump},
                    {1920.0, 60.0f, MTempoEvent::kJump},
                    {2880.0, 75.0f, MTempoEvent::kJump}});
    const std::string before = p.stored();
    struct Case
    {
        double start;
        double end;
        float factor;
    };
    const Case cases[] = {{1920.0, 960.0, 2.0f},
                          {960.0, 1920.0, std::numeric_limits<float>::quiet_NaN()},
                          {960.0, 1920.0, std::numeric_limits<float>::infinity()},
                          {std::numeric_limits<double>::quiet_NaN(), 1920.0, 2.0f},
                          {0.0, std::numeric_limits<double>::infinity(), 2.0f},
                          {-std::numeric_limits<double>::infinity(), 1920.0, 2.0f},
                          {960.0, 1920.0, 1e37f},
                          {1200.0, 1920.0, 1e37f},
                          {2000.0, 2400.0, 1e37f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end << " by " << c.factor);
        EXPECT_FALSE(p.tempo()->scaleTempo(c.start, c.end, c.factor));
        EXPECT_EQ(p.stored(), before);
        EXPECT_EQ(undoTitle(p.history()), "-");
    }
    IPtr<MTempoEvent> point = IPtr<MTempoEvent>::adopt(new MTempoEvent);
    point->putTempo(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(point->getTempo(), 1.0f);
}

// A range of no length holds no tempo to scale: at the end of a ramp, at a jump or between
// points nothing changes and no step enters the history.
TEST(MTempoTrackEvent, ScalingAnEmptyRangeChangesNothing)
{
    for (const double at : {960.0, 1920.0, 1200.0, 0.0}) {
        SCOPED_TRACE(at);
        TempoProject p({{960.0, 60.0f, MTempoEvent::kRamp}, {1920.0, 90.0f, MTempoEvent::kJump}});
        const std::string before = p.stored();
        EXPECT_TRUE(p.tempo()->scaleTempo(at, at, 2.0f));
        EXPECT_EQ(p.stored(), before);
        EXPECT_EQ(undoTitle(p.history()), "-");
    }
}

TEST(MTempoTrackEditMethods, TheProcessTempoActionIsTheTempoTracks)
{
    TempoProject p;
    const MContext ctx = p.trackContext();
    IPtr<GAction> process = IPtr<GAction>::adopt(new GAction);
    process->setName("Process Tempo");
    IPtr<GAction> other = IPtr<GAction>::adopt(new GAction);
    other->setName("Insert Bars");
    EXPECT_EQ(MTempoTrackEditMethods::instance().interpretAction(ctx, process.get(), false), 5);
    EXPECT_EQ(MTempoTrackEditMethods::instance().interpretAction(ctx, process.get(), true), 5);
    EXPECT_EQ(MTempoTrackEditMethods::instance().interpretAction(ctx, other.get(), false), 0);
    EXPECT_EQ(&p.tempo()->getEditMethods(), &MTempoTrackEditMethods::instance());
}

// The program around a project, whose idle pass delivers the deferred changes.
class ActiveTempoTest : public controllertest::ControllerTest
{
protected:
    void idle() { controller().idle(false); }
};

TEST_F(ActiveTempoTest, ATempoEditOfTheActiveProjectMovesTheMusicalLocators)
{
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport);
    ASSERT_EQ(TGTransport::instance(), transport.get());
    MProject* previous = MProject::getInstance();
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(list.get());
    test::SmallProject project;
    project.root->setRoot(project.root.get());
    ASSERT_TRUE(list->addRoot(project.root.get()));
    ASSERT_TRUE(list->setActiveRoot(project.root.get()));
    transport->setDisplayDomainKind(kTimeTicks);
    transport->setLocators(TTime(TTimeDomain::secondsDomain(), 2.0), TTime(TTimeDomain::secondsDomain(), 4.0));
    const auto left = [&] { return transport->getLeftLocator().getValueIn(TTimeDomain::secondsDomain()); };
    const auto right = [&] { return transport->getRightLocator().getValueIn(TTimeDomain::secondsDomain()); };

    ASSERT_TRUE(project.root->getTempoTrackEvent()->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    idle();
    EXPECT_DOUBLE_EQ(left(), 4.0);
    EXPECT_DOUBLE_EQ(right(), 8.0);
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    idle();
    EXPECT_DOUBLE_EQ(left(), 2.0);
    EXPECT_DOUBLE_EQ(right(), 4.0);

    list->removeRoot(project.root.get());
    MProject::setInstance(previous);
}

TEST(MTempoTrackEvent, StoredFormsKeepThePoints)
{
    IPtr<MTempoTrackEvent> track =
        standAlone(100.0f, {{960.0, 60.0f, MTempoEvent::kRamp}, {1920.0, 140.0f, MTempoEvent::kJump}});
    track->setFixedTempo(95.0f);
    track->setFixedTempoMode(true);
    const std::vector<Point> expected = {{0.0, 100.0f, 0}, {960.0, 60.0f, 1}, {1920.0, 140.0f, 0}};

    const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(track.get()));
    IPtr<MTempoTrackEvent> read = readBack<MTempoTrackEvent, MTrackEvent>(bytes, "MTempoTrackEvent");
    ASSERT_TRUE(read);
    expectPoints(*read, expected);
    EXPECT_TRUE(read->isFixedTempo());
    read->setFixedTempoMode(false);
    track->setFixedTempoMode(false);
    EXPECT_DOUBLE_EQ(read->ticksToSeconds(2400.0), track->ticksToSeconds(2400.0));

    // Every cut of the record is refused.
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE((readBack<MTempoTrackEvent, MTrackEvent>(cut, "MTempoTrackEvent"))) << size;
    }
}

// A record cut anywhere, or read by an archive that met damage before it, in every version of
// the record, is refused and leaves the track's points, fixed tempo and attributes as they were.
TEST(MTempoTrackEvent, ARefusedBinaryReadLeavesTheTrackAsItWas)
{
    IPtr<MTempoTrackEvent> source =
        standAlone(100.0f, {{960.0, 60.0f, MTempoEvent::kRamp}, {1920.0, 140.0f, MTempoEvent::kJump}});
    source->setFixedTempo(95.0f);
    source->setColorIndex(3);
    const std::vector<uint8_t> data = test::recordData(*source);
    const auto made = [] {
        IPtr<MTempoTrackEvent> track = standAlone(90.0f, {{480.0, 75.0f, MTempoEvent::kRamp}});
        track->setFixedTempo(80.0f);
        track->setColorIndex(5);
        return track;
    };
    for (const test::RecordRead& read : test::refusedReads(data, 2)) {
        SCOPED_TRACE(test::describe(read));
        IPtr<MTempoTrackEvent> track = made();
        const double secondsBefore = track->ticksToSeconds(960.0);
        EXPECT_FALSE(test::readRecord(*track, data, read));
        expectPoints(*track, {{0.0, 90.0f, 0}, {480.0, 75.0f, 1}});
        EXPECT_EQ(track->getFixedTempo(), 80.0f);
        EXPECT_DOUBLE_EQ(track->ticksToSeconds(960.0), secondsBefore);
        int32_t colour = 0;
        EXPECT_TRUE(track->getColorIndex(colour));
        EXPECT_EQ(colour, 5);
    }
    // Read whole, the record replaces them.
    IPtr<MTempoTrackEvent> track = made();
    ASSERT_TRUE(test::readRecord(*track, data, {2, data.size(), false}));
    expectPoints(*track, {{0.0, 100.0f, 0}, {960.0, 60.0f, 1}, {1920.0, 140.0f, 0}});
    EXPECT_EQ(track->getFixedTempo(), 95.0f);
    int32_t colour = 0;
    EXPECT_TRUE(track->getColorIndex(colour));
    EXPECT_EQ(colour, 3);
}

// Seconds per beat below those of the largest tempo would be written as an endless "BPM" the
// document cannot read: the binary form refuses them, and keeps the smallest usable ones
// through both forms.
TEST(MTempoTrackEvent, TheBinaryFormReadsOnlyPointsTheDocumentKeeps)
{
    for (const float secondsPerBeat : {1e-38f, std::nextafter(MTempoEvent::kMinSecondsPerBeat, 0.0f),
                                       MTempoEvent::kMinSecondsPerBeat}) {
        SCOPED_TRACE(secondsPerBeat);
        TempoProject p({{960.0, 60.0f, MTempoEvent::kJump}});
        p.tempo()->points()[1]->setSecondsPerBeat(secondsPerBeat);
        IPtr<MRoot> read = readBack<MRoot, MRoot>(archived(p.root()), "MRoot");
        if (secondsPerBeat < MTempoEvent::kMinSecondsPerBeat) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        IPtr<MRoot> back = documentReadBack(read.get());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->getTempoTrackEvent()->points().size(), 2u);
        EXPECT_EQ(back->getTempoTrackEvent()->points()[1]->getSecondsPerBeat(), secondsPerBeat);
    }
}

TEST(MTempoTrackEvent, AProjectWrittenAndReadKeepsItsTempoMap)
{
    TempoProject p({{960.0, 60.0f, MTempoEvent::kRamp}, {1920.0, 140.0f, MTempoEvent::kJump}}, 100.0f);
    p.tempo()->setFixedTempo(95.0f);
    p.tempo()->setFixedTempoMode(true);
    IPtr<MRoot> back = documentReadBack(p.root());
    ASSERT_TRUE(back);
    expectPoints(*back->getTempoTrackEvent(), {{0.0, 100.0f, 0}, {960.0, 60.0f, 1}, {1920.0, 140.0f, 0}});
    EXPECT_EQ(back->getTempoTrackEvent()->getFixedTempo(), 95.0f);
    EXPECT_TRUE(back->getTempoTrackEvent()->isFixedTempo());
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(p.stored()));
}

// However a track comes back, its first point is locked in place and refuses deletion, so
// the track can never be saved without points; the other points stay deletable.
TEST(MTempoTrackEvent, AReadTracksFirstPointRefusesDeletion)
{
    TempoProject p({{960.0, 60.0f, MTempoEvent::kJump}}, 100.0f);
    const auto binary = [](MRoot* root) { return readBack<MRoot, MRoot>(archived(root), "MRoot"); };
    IPtr<MTempoTrackEvent> track = standAlone(100.0f, {{960.0, 60.0f, MTempoEvent::kJump}});
    IPtr<MTempoTrackEvent> streamed =
        readBack<MTempoTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(track.get())), "MTempoTrackEvent");
    ASSERT_TRUE(streamed);
    ASSERT_EQ(streamed->points().size(), 2u);
    EXPECT_FALSE(streamed->points()[0]->canDelete());
    EXPECT_TRUE(streamed->points()[0]->hasFlag(MEvent::kPositionLocked));
    EXPECT_TRUE(streamed->points()[1]->canDelete());
    EXPECT_FALSE(streamed->points()[1]->hasFlag(MEvent::kPositionLocked));

    for (const bool inBinary : {false, true}) {
        SCOPED_TRACE(inBinary ? "binary" : "document");
        IPtr<MRoot> back = inBinary ? binary(p.root()) : documentReadBack(p.root());
        ASSERT_TRUE(back);
        MTempoTrackEvent* tempo = back->getTempoTrackEvent();
        ASSERT_EQ(tempo->points().size(), 2u);
        const MContext ctx(MContext(back.get()), tempo);
        MCommandPreparer preparer(back.get());
        EXPECT_FALSE(tempo->getEditMethods().deleteEvent(preparer, ctx, tempo->points()[0]));
        EXPECT_TRUE(tempo->getEditMethods().deleteEvent(preparer, ctx, tempo->points()[1]));
        ASSERT_TRUE(preparer.commit(u"Delete"));
        expectPoints(*tempo, {{0.0, 100.0f, 0}});
    }
}

TEST(MTempoTrackEvent, ATrackWithoutUsablePointsIsRefused)
{
    IPtr<MTempoTrackEvent> track = standAlone(120.0f, {});
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(track->store(*attributes));
    attributes->removeAttribute("TempoEvent");
    IPtr<MTempoTrackEvent> restored = standAlone(90.0f, {});
    EXPECT_FALSE(restored->restore(*attributes));
    expectPoints(*restored, {{0.0, 90.0f, 0}});
}

} // namespace
} // namespace vorn
