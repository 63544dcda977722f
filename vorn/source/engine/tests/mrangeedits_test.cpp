// Tests of the range edits of the base edit methods: insert and delete time, delete and crop a
// range, trim, split and glue, each done, undone and redone through the project's history in a
// linear, a musical and a warped part.
#include "engine/meditmethods.h"

#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mgroupevent.h"
#include "engine/mpartevent.h"
#include "engine/mreplacecommand.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace vorn {
namespace {

using test::storedProject;
using Spans = std::vector<std::pair<double, double>>;
using Starts = std::vector<double>;

// The time base of the part under test. kWarped shares the seconds domain with kLinear and differs
// from it only in the context that RangeBed builds, so a new kind needs a branch in that
// constructor as well as an entry in kContainers.
enum Container
{
    kLinear,
    kMusical,
    kWarped,
};
constexpr Container kContainers[] = {kLinear, kMusical, kWarped};

// A part at 1 s on the project's track, counting seconds, ticks (120 bpm up to 2 s, 60 bpm
// after) or seconds warped to twice their length; events are placed and read in absolute
// seconds through its context.
struct RangeBed
{
    // Project and warp are already built when this body runs, since members are initialized before
    // it. The part has to exist before the context, because both forms of the context are made
    // around it.
    explicit RangeBed(Container kind)
    {
        const TTimeDomain domain = kind == kMusical ? project.musical() : TTimeDomain::secondsDomain();
        part = project.addPart(1.0, 100000.0, domain);
        // The warped form gets a raw pointer to the warp, which the bed's own reference keeps
        // alive. The other two nest root, track and part, so that absolute times are resolved
        // through each level.
        context = kind == kWarped ? test::warpedPartContext(project, part, warp.get())
                                  : MContext(MContext(MContext(project.root.get()), project.track), part);
    }
    // The body of a destructor runs before the members are destroyed, so the replacement batch is
    // ended while the project, its events and the context still exist.
    ~RangeBed() { MReplaceCommand::endReplacementBatch(); }

    // Puts a leaf into the part from absolute seconds and returns it, so that a test can pass it
    // to an edit or change its flags later. Nothing here checks for overlaps, and several tests
    // place overlapping events on purpose.
    test::LeafEvent* add(double start, double end, uint32_t flags = 0)
    {
        // The 0.0 and 1.0 are placeholders. The start is set first and the end second, so the end
        // is worked out against the final start and not against the placeholder.
        test::LeafEvent* leaf = test::makeLeaf(0.0, 1.0);
        context.setEventStartFromAbsolute(leaf, start);
        context.setEventEndFromAbsolute(leaf, end);
        leaf->setFlags(flags);
        node()->addEvent(leaf);
        return leaf;
    }
    MListNode* node() const { return part->getListNode(); }
    // Reads the events in list order and converts each border back to absolute seconds, so one
    // table of expected values serves all three containers.
    Spans spans() const
    {
        Spans result;
        for (int32_t i = 0; i < node()->countEvents(); ++i)
            result.emplace_back(context.getAbsoluteStart(node()->eventAt(i)), context.getAbsoluteEnd(node()->eventAt(i)));
        return result;
    }
    const MEditMethods& methods() const { return part->getEditMethods(); }

    // Runs the edit into a preparer, commits it, expects the spans, and undoes and redoes it
    // against the stored project.
    void expectEdit(const std::function<bool(MCommandPreparer&)>& edit, const Spans& expected)
    {
        // The stored text is taken before the edit runs, so the undo is compared with the state
        // that the test set up, flags and groups included.
        const std::string before = storedProject(project.root.get());
        MCommandPreparer preparer(project.root.get());
        // An ASSERT in a helper leaves just the helper: a refused edit skips the commit and the
        // checks below, but the calling test goes on with its next statement.
        ASSERT_TRUE(edit(preparer));
        ASSERT_TRUE(preparer.commit(u"Edit"));
        expectSpans(expected);
        // The undo and redo end in the redone state, so the edited spans must still hold on the
        // line after it. That second look would catch a redo that stores the right text but leaves
        // events elsewhere.
        test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
        expectSpans(expected);
    }
    // In time order: events of equal start may sit in either order.
    void expectSpans(Spans expected) const
    {
        // Pairs sort by start and then by end, so {2.5, 3.0} comes before {2.5, 4.0} however the
        // list holds them.
        Spans actual = spans();
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        // Stops on a count mismatch, because the loop below indexes both vectors with one counter.
        // It also makes a leftover sliver or an empty piece fail the test, even if the other spans
        // are right.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            // A tolerance is used because the values have passed through ticks or the warp and
            // back, which may round.
            EXPECT_NEAR(actual[i].first, expected[i].first, 1e-6) << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-6) << i;
        }
    }

    test::TempoProject project;
    // adopt takes over the reference that new creates, without adding a second one. Declared after
    // the project and before the context, the warp outlives the context on destruction.
    IPtr<test::DoublingWarp> warp = IPtr<test::DoublingWarp>::adopt(new test::DoublingWarp);
    MPartEvent* part;
    // Starts out default constructed and is assigned at the end of the constructor, once the part
    // is there. Edits and readings in the tests share it, so both use the same time conversion.
    MContext context;
};

// An event placed by its absolute start and end, with its flags.
struct Placed
{
    double start;
    double end;
    // The default lets the tables give just a start and an end for an unlocked, unselected event.
    uint32_t flags = 0;
};
using RangeEdit = std::function<bool(RangeBed&, MCommandPreparer&)>;

// In a linear, a musical and a warped part in turn: places the events, and expects the edit to
// leave the spans, done, undone and redone.
void expectEditInEachContainer(const std::vector<Placed>& events, const RangeEdit& edit, const Spans& expected)
{
    for (Container kind : kContainers) {
        SCOPED_TRACE(kind);
        // A fresh bed for each kind gives each run its own project and history, so nothing carries
        // over from the container before.
        RangeBed bed(kind);
        for (const Placed& placed : events)
            bed.add(placed.start, placed.end, placed.flags);
        bed.expectEdit([&](MCommandPreparer& p) { return edit(bed, p); }, expected);
    }
}

// The inserted range is 3 s to 4 s. {2.5, 3.0} ends where the insertion starts and stays; {2.5,
// 4.0} is cut at 3 s and its rest moves to {4.0, 5.0}; {3.0, 3.5} starts on the border and moves
// whole to {4.0, 4.5}. All of it lies after the tempo change at 2 s, so a shift in ticks is the
// same number of seconds everywhere.
TEST(MEditMethodsRange, InsertedTimeSplitsWhatLiesAcrossAndMovesWhatFollows)
{
    expectEditInEachContainer(
        {{2.5, 3.0}, {2.5, 4.0}, {3.0, 3.5}, {5.0, 6.0}},
        [](RangeBed& bed, MCommandPreparer& p) {
            const MRangeTriple range = MRangeTriple::fromSeconds(&bed.context, 3.0, 4.0);
            return bed.methods().insertTime(p, bed.context, range, false, false, nullptr);
        },
        {{2.5, 3.0}, {2.5, 3.0}, {4.0, 4.5}, {4.0, 5.0}, {6.0, 7.0}});
}

// The range from 3 s to 5 s is 2 s long, so the event goes from 4.0 to 6.0 in each container,
// whatever unit the part counts in. The fifth argument is what differs from the test above.
TEST(MEditMethodsRange, InsertedTimeMeasuredLocallyMovesByTheLocalLength)
{
    expectEditInEachContainer(
        {{4.0, 5.0}},
        [](RangeBed& bed, MCommandPreparer& p) {
            const MRangeTriple range = MRangeTriple::fromSeconds(&bed.context, 3.0, 5.0);
            return bed.methods().insertTime(p, bed.context, range, false, true, nullptr);
        },
        {{6.0, 7.0}});
}

TEST(MEditMethodsRange, ALockedEventInTheWayRefusesTheInsertion)
{
    // The first event lies wholly after the insertion point and would have to move, which its
    // position lock forbids. The second starts before 3 s and reaches past it, so it would have to
    // be cut.
    struct { uint32_t flags; double start; } cases[] = {{MEvent::kPositionLocked, 5.0}, {MEvent::kOthersLocked, 2.5}};
    for (const auto& c : cases) {
        RangeBed bed(kLinear);
        bed.add(c.start, 6.0, c.flags);
        MCommandPreparer preparer(bed.project.root.get());
        const MRangeTriple range = MRangeTriple::fromSeconds(&bed.context, 3.0, 4.0);
        EXPECT_FALSE(bed.methods().insertTime(preparer, bed.context, range, false, false, nullptr)) << c.flags;
        // The fourth argument asks for a check without an edit. Check and edit must agree here,
        // and the refused edit must leave no command behind in the preparer.
        EXPECT_FALSE(bed.methods().insertTime(preparer, bed.context, range, true, false, nullptr)) << c.flags;
        EXPECT_TRUE(preparer.isEmpty());
    }
}

TEST(MEditMethodsRange, CheckingAnInsertionAddsNothing)
{
    RangeBed bed(kMusical);
    bed.add(2.5, 3.0);
    MCommandPreparer preparer(bed.project.root.get());
    // The one event ends exactly at 3 s, so there is nothing to move or cut and the check answers
    // false.
    EXPECT_FALSE(bed.methods().insertTime(preparer, bed.context, MRangeTriple::fromSeconds(&bed.context, 3.0, 4.0),
                                          true, false, nullptr));
    // An event that starts on the insertion point counts as following it, which turns the same
    // check to true.
    bed.add(3.0, 3.5);
    EXPECT_TRUE(bed.methods().insertTime(preparer, bed.context, MRangeTriple::fromSeconds(&bed.context, 3.0, 4.0),
                                         true, false, nullptr));
    // A range from 3 s to 3 s has no length, so even the real call is refused although an event
    // could be moved.
    EXPECT_FALSE(bed.methods().insertTime(preparer, bed.context, MRangeTriple::fromSeconds(&bed.context, 3.0, 3.0),
                                          false, false, nullptr));
    EXPECT_TRUE(preparer.isEmpty());
}

// The arguments are a start and a length, so 4.0 and 2.0 mean 4 s to 6 s. {3.5, 7.0} reaches
// across and leaves {3.5, 4.0} and a rest {6.0, 7.0} that moves to {4.0, 5.0}; {4.5, 5.5} lies
// inside and goes; {5.0, 6.5} keeps its last half second, moved to {4.0, 4.5}.
TEST(MEditMethodsRange, DeletedTimeClosesTheGap)
{
    expectEditInEachContainer(
        {{3.0, 5.0}, {3.5, 7.0}, {4.5, 5.5}, {5.0, 6.5}, {7.0, 8.0}},
        [](RangeBed& bed, MCommandPreparer& p) {
            return bed.methods().deleteTime(p, bed.context, 4.0, 2.0, false, false, nullptr);
        },
        {{3.0, 4.0}, {3.5, 4.0}, {4.0, 4.5}, {4.0, 5.0}, {5.0, 6.0}});
}

TEST(MEditMethodsRange, DeletedTimeLeavesEventsThatCannotMove)
{
    RangeBed bed(kLinear);
    bed.add(4.5, 5.5, MEvent::kNotDeletable);
    bed.add(7.0, 8.0, MEvent::kOthersLocked);
    MCommandPreparer preparer(bed.project.root.get());
    // The check finds nothing it could change: the event in the range may not be deleted and the
    // one behind it is locked.
    EXPECT_FALSE(bed.methods().deleteTime(preparer, bed.context, 4.0, 2.0, true, false, nullptr));
    // The real call answers true for the same events and still adds no command, so its result does
    // not tell whether anything was changed; isEmpty does.
    EXPECT_TRUE(bed.methods().deleteTime(preparer, bed.context, 4.0, 2.0, false, false, nullptr));
    EXPECT_TRUE(preparer.isEmpty());
}

TEST(MEditMethodsRange, DeletingNoTimeIsRefusedAndMovesNothing)
{
    RangeBed bed(kLinear);
    bed.add(5.0, 6.0);
    MCommandPreparer preparer(bed.project.root.get());
    EXPECT_FALSE(bed.methods().deleteTime(preparer, bed.context, 4.0, 0.0, true, false, nullptr));
    EXPECT_FALSE(bed.methods().deleteTime(preparer, bed.context, 4.0, 0.0, false, false, nullptr));
    EXPECT_TRUE(preparer.isEmpty());
}

// The event that fills the range vanishes without leaving a piece of no length. The one from 4 s
// to 7 s keeps {6.0, 7.0}, which closes up to {4.0, 5.0}, and the one starting at 6 s moves back
// by the full 2 s.
TEST(MEditMethodsRange, DeletedTimeTakesEventsOnItsBordersAsTheyLie)
{
    // From 4 s to 6 s: one event fills the range, one starts with it and reaches past it, one
    // starts where it ends.
    expectEditInEachContainer(
        {{4.0, 6.0}, {4.0, 7.0}, {6.0, 6.5}},
        [](RangeBed& bed, MCommandPreparer& p) {
            return bed.methods().deleteTime(p, bed.context, 4.0, 2.0, false, false, nullptr);
        },
        {{4.0, 5.0}, {4.0, 4.5}});
}

// The third event starts 5 microseconds before the range. Cutting it at 4 s would leave a piece of
// that length, so it is removed whole; a sixth span would fail the count. {7.0, 8.0} stays where
// it is, unlike after deleteTime.
TEST(MEditMethodsRange, ADeletedRangeRemovesAndCutsWithoutClosingTheGap)
{
    expectEditInEachContainer(
        {{3.0, 5.0}, {3.5, 7.0}, {4.0 - 5e-6, 5.5}, {5.0, 6.5}, {7.0, 8.0}},
        [](RangeBed& bed, MCommandPreparer& p) {
            return bed.methods().deleteRange(p, bed.context, 4.0, 2.0, false, nullptr, false);
        },
        {{3.0, 4.0}, {3.5, 4.0}, {6.0, 6.5}, {6.0, 7.0}, {7.0, 8.0}});
}

TEST(MEditMethodsRange, ADeletedRangeLeavesAnEventBeingRecorded)
{
    // Also where only position locks keep events.
    for (bool positionLockOnly : {false, true}) {
        SCOPED_TRACE(positionLockOnly);
        RangeBed bed(kLinear);
        bed.add(4.5, 5.5, MEvent::kRecording);
        // An ordinary event in the same range gives the call something to delete, so the test
        // shows that the recording event is passed over and does not block the rest.
        bed.add(4.6, 5.0);
        MCommandPreparer preparer(bed.project.root.get());
        ASSERT_TRUE(bed.methods().deleteRange(preparer, bed.context, 4.0, 2.0, false, nullptr, positionLockOnly));
        ASSERT_TRUE(preparer.commit(u"Delete"));
        bed.expectSpans({{4.5, 5.5}});
    }
}

// {3.0, 6.0} keeps its part up to 4 s and {4.0, 7.0} its part from 6 s. Neither may leave an empty
// piece at the border it shares with the range.
TEST(MEditMethodsRange, ADeletedRangeCutsEventsThatShareOneOfItsBorders)
{
    // From 4 s to 6 s: one event ends with the range, one starts with it and reaches past it.
    expectEditInEachContainer(
        {{3.0, 6.0}, {4.0, 7.0}},
        [](RangeBed& bed, MCommandPreparer& p) {
            return bed.methods().deleteRange(p, bed.context, 4.0, 2.0, false, nullptr, false);
        },
        {{3.0, 4.0}, {6.0, 7.0}});
}

TEST(MEditMethodsRange, InShuffleModeTheRangeClosesAfterTheDeletion)
{
    for (Container kind : kContainers) {
        SCOPED_TRACE(kind);
        RangeBed bed(kind);
        bed.add(2.0, 3.0);
        bed.add(4.5, 5.5);
        bed.add(7.0, 8.0);
        const std::string before = storedProject(bed.project.root.get());
        // The third argument puts the preparer in shuffle mode. deleteRange itself is called just
        // as in the tests where the gap stays open.
        MCommandPreparer preparer(bed.project.root.get(), nullptr, true);
        ASSERT_TRUE(bed.methods().deleteRange(preparer, bed.context, 4.0, 2.0, false, nullptr, false));
        EXPECT_TRUE(preparer.isShuffle());
        // The post macro command must be there before the commit: the move that closes the gap is
        // held apart from the deletion, and both take effect with the one commit. {7.0, 8.0} then
        // lies at {5.0, 6.0}.
        ASSERT_NE(preparer.getPostMacroCommand(false), nullptr);
        ASSERT_TRUE(preparer.commit(u"Delete"));
        bed.expectSpans({{2.0, 3.0}, {5.0, 6.0}});
        test::expectUndoAndRedo(bed.project.root.get(), before, storedProject(bed.project.root.get()));
    }
}

// With the last argument true, a position lock keeps its event while kNotDeletable does not, so
// the second event goes although it carries that flag.
TEST(MEditMethodsRange, APositionLockSparesOnlyThatEventFromTheDeletedRange)
{
    RangeBed bed(kLinear);
    bed.add(4.5, 5.0, MEvent::kPositionLocked);
    bed.add(5.0, 5.5, MEvent::kNotDeletable);
    bed.expectEdit([&](MCommandPreparer& p) { return bed.methods().deleteRange(p, bed.context, 4.0, 2.0, false, nullptr, true); },
                   {{4.5, 5.0}});
    MCommandPreparer preparer(bed.project.root.get());
    // After the edit only the position-locked event is left, so the check finds nothing to delete.
    // The call after it is refused for its length of zero.
    EXPECT_FALSE(bed.methods().deleteRange(preparer, bed.context, 4.0, 2.0, true, nullptr, true));
    EXPECT_FALSE(bed.methods().deleteRange(preparer, bed.context, 4.0, 0.0, false, nullptr, false));
    EXPECT_TRUE(preparer.isEmpty());
}

// The members of the group in the order of their absolute starts.
Spans memberSpans(const RangeBed& bed, const MVirtualGroup* group)
{
    Spans result;
    // Members are read through the part's context, so the values are right only for members that
    // lie in that part. The test below checks their parent node for this reason.
    for (int32_t i = 0; i < group->countEvents(); ++i)
        result.emplace_back(bed.context.getAbsoluteStart(group->eventAt(i)), bed.context.getAbsoluteEnd(group->eventAt(i)));
    std::sort(result.begin(), result.end());
    return result;
}

// The pieces that a deletion keeps of a grouped event take its place in the group, and undo
// gives the group its event back.
TEST(MEditMethodsRange, PiecesOfAGroupedEventTakeItsPlaceInTheGroup)
{
    // The event from 3 s to 7 s loses 4 s to 6 s and becomes two members, so the group grows from
    // two to three. Closing the gap moves the second piece from 6.0 to 4.0 and the untouched
    // member from 9.0 to 7.0.
    struct { bool closeGap; Spans members; } cases[] = {
        {false, {{3.0, 4.0}, {6.0, 7.0}, {9.0, 10.0}}},
        {true, {{3.0, 4.0}, {4.0, 5.0}, {7.0, 8.0}}},
    };
    for (Container kind : kContainers)
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << kind << " close gap " << c.closeGap);
            RangeBed bed(kind);
            test::LeafEvent* across = bed.add(3.0, 7.0);
            test::LeafEvent* other = bed.add(9.0, 10.0);
            MVirtualGroupEvent* group = bed.project.root->createVirtualGroup(ConstString("Group"));
            ASSERT_TRUE(group->getGroup()->addMember(across));
            ASSERT_TRUE(group->getGroup()->addMember(other));
            const std::string before = storedProject(bed.project.root.get());
            MCommandPreparer preparer(bed.project.root.get());
            if (c.closeGap)
                ASSERT_TRUE(bed.methods().deleteTime(preparer, bed.context, 4.0, 2.0, false, false, nullptr));
            else
                ASSERT_TRUE(bed.methods().deleteRange(preparer, bed.context, 4.0, 2.0, false, nullptr, false));
            ASSERT_TRUE(preparer.commit(u"Delete"));
            EXPECT_EQ(memberSpans(bed, group->getGroup()), c.members);
            // The replaced event must have left the group and dropped its grouped flag, or it
            // would still pass for a member.
            EXPECT_FALSE(group->getGroup()->containsMember(across));
            EXPECT_FALSE(across->hasFlag(MEvent::kGrouped));
            for (int32_t i = 0; i < group->getGroup()->countEvents(); ++i)
                EXPECT_EQ(group->getGroup()->eventAt(i)->getParentNode(), bed.node()) << i;
            const std::string after = storedProject(bed.project.root.get());
            test::expectUndoAndRedo(bed.project.root.get(), before, after);
            // The helper before this leaves the deletion redone, so one more undo is needed to
            // reach the state with the whole event.
            ASSERT_TRUE(bed.project.root->getActionProcessor()->undo());
            // Compares by pointer: undo has to bring back the very same event object, with its
            // flag and its way back to the group, not an equal copy.
            EXPECT_TRUE(group->getGroup()->containsMember(across));
            EXPECT_TRUE(across->hasFlag(MEvent::kGrouped));
            EXPECT_EQ(group->getGroup()->countEvents(), 2);
            EXPECT_EQ(bed.project.root->findVirtualGroup(across), group);
        }
}

// A marker-like event without length.
class PointLeaf : public test::LeafEvent
{
public:
    using LeafEvent::LeafEvent;
    // Copies must keep this class; a plain leaf as the copy would no longer report itself as a
    // point event.
    CmObject* clone() const override { return new PointLeaf(*this); }
    bool isPointEvent() const override { return true; }

protected:
    // A protected destructor rules out stack objects and a direct delete from outside, which is
    // why the tests create these events with new.
    ~PointLeaf() override = default;
};

// Points at 3, 4, 5, 6 and 7 s and the range 4 s to 6 s: the borders belong to the range, unless
// only position locks are to be respected, which keeps the points on the borders.
TEST(MEditMethodsRange, PointsOnTheBordersOfADeletedRangeGoUnlessOnlyPositionLocksCount)
{
    struct { bool positionLockOnly; Starts remaining; } cases[] = {
        {false, {3.0, 7.0}},
        {true, {3.0, 4.0, 6.0, 7.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.positionLockOnly);
        RangeBed bed(kLinear);
        for (double start : {3.0, 4.0, 5.0, 6.0, 7.0}) {
            // A point has no length, so only its start is placed and no end is set as
            // RangeBed::add would do.
            auto* point = new PointLeaf(0.0, 0.0);
            bed.context.setEventStartFromAbsolute(point, start);
            bed.node()->addEvent(point);
        }
        MCommandPreparer check(bed.project.root.get());
        EXPECT_TRUE(bed.methods().deleteRange(check, bed.context, 4.0, 2.0, true, nullptr, c.positionLockOnly));
        EXPECT_TRUE(check.isEmpty());
        const std::string before = storedProject(bed.project.root.get());
        MCommandPreparer preparer(bed.project.root.get());
        ASSERT_TRUE(bed.methods().deleteRange(preparer, bed.context, 4.0, 2.0, false, nullptr, c.positionLockOnly));
        ASSERT_TRUE(preparer.commit(u"Delete"));
        Starts remaining;
        for (int32_t i = 0; i < bed.node()->countEvents(); ++i)
            remaining.push_back(bed.context.getAbsoluteStart(bed.node()->eventAt(i)));
        // The list is compared without sorting and without tolerance, so the remaining points must
        // also stand in time order.
        EXPECT_EQ(remaining, c.remaining);
        test::expectUndoAndRedo(bed.project.root.get(), before, storedProject(bed.project.root.get()));
    }
}

// The range is 3.5 s to 5.5 s. {3.0, 7.0} is trimmed on both sides and {4.0, 7.0} at its end,
// while {2.5, 3.0}, which lies wholly outside, is kept and not deleted. The size-locked event
// reaches out at the front and stays as it is without making the crop fail.
TEST(MEditMethodsRange, ACroppedRangeTrimsWhatReachesOut)
{
    expectEditInEachContainer(
        {{2.5, 3.0}, {3.0, 7.0}, {3.5, 4.5}, {4.0, 7.0}, {3.2, 5.0, MEvent::kSizeLocked}},
        [](RangeBed& bed, MCommandPreparer& p) {
            return bed.methods().cropRange(p, bed.context, 3.5, 2.0, false, nullptr);
        },
        {{2.5, 3.0}, {3.2, 5.0}, {3.5, 5.5}, {3.5, 4.5}, {4.0, 5.5}});
}

TEST(MEditMethodsRange, ATrimMovesOneBorderUnlessTooCloseToIt)
{
    for (Container kind : kContainers) {
        SCOPED_TRACE(kind);
        RangeBed bed(kind);
        test::LeafEvent* leaf = bed.add(3.0, 6.0);
        MCommandPreparer check(bed.project.root.get());
        // The second argument picks the border, true for the start. 3.00005 is 50 microseconds
        // from the start at 3.0 and counts as too close; 6.5 lies beyond the end, and a trim does
        // not lengthen an event.
        EXPECT_FALSE(bed.methods().trimAt(check, true, leaf, bed.context, 3.00005, false));
        EXPECT_FALSE(bed.methods().trimAt(check, false, leaf, bed.context, 6.5, false));
        EXPECT_TRUE(bed.methods().trimAt(check, true, leaf, bed.context, 4.0, true));
        EXPECT_TRUE(check.isEmpty());
        bed.expectEdit([&](MCommandPreparer& p) { return bed.methods().trimAt(p, true, leaf, bed.context, 4.0, false); },
                       {{4.0, 6.0}});
        // Fetched from the list again, so the second trim does not depend on the first having kept
        // the same event object.
        MEvent* trimmed = bed.node()->eventAt(0);
        bed.expectEdit([&](MCommandPreparer& p) { return bed.methods().trimAt(p, false, trimmed, bed.context, 5.0, false); },
                       {{4.0, 5.0}});
    }
}

TEST(MEditMethodsRange, ASizeLockedEventOrALockedTrackIsNotTrimmed)
{
    RangeBed bed(kLinear);
    test::LeafEvent* leaf = bed.add(3.0, 6.0, MEvent::kSizeLocked);
    MCommandPreparer preparer(bed.project.root.get());
    EXPECT_FALSE(bed.methods().trimAt(preparer, true, leaf, bed.context, 4.0, true));
    leaf->setFlags(0);
    bed.project.track->setFlags(MEvent::kPositionLocked);
    MContext locked(MContext(MContext(bed.project.root.get()), bed.project.track), bed.part);
    // The check passes although the track is locked, and only the real trim refuses. A caller must
    // therefore look at the result of the edit too, even after a successful check.
    EXPECT_TRUE(bed.methods().trimAt(preparer, true, leaf, locked, 4.0, true));
    EXPECT_FALSE(bed.methods().trimAt(preparer, true, leaf, locked, 4.0, false));
    EXPECT_TRUE(preparer.isEmpty());
}

TEST(MEditMethodsRange, ARangeSplitCutsAtBothBordersOrAtTheStartAlone)
{
    // With a length of 2.0 the cuts are at 3 s and 5 s: {2.0, 6.0} falls into three pieces and
    // {4.0, 7.0} into two. With 0.0 there is the one cut at 3 s, which the second event does not
    // reach.
    struct { double length; Spans expected; } cases[] = {
        {2.0, {{2.0, 3.0}, {3.0, 5.0}, {4.0, 5.0}, {5.0, 6.0}, {5.0, 7.0}}},
        {0.0, {{2.0, 3.0}, {3.0, 6.0}, {4.0, 7.0}}},
    };
    for (Container kind : kContainers)
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << kind << " length " << c.length);
            RangeBed bed(kind);
            bed.add(2.0, 6.0);
            bed.add(4.0, 7.0);
            bed.expectEdit([&](MCommandPreparer& p) { return bed.methods().splitRange(p, bed.context, 3.0, c.length, false, false, nullptr); },
                           c.expected);
        }
}

TEST(MEditMethodsRange, ASplitOfSelectedEventsLeavesTheOthers)
{
    RangeBed bed(kLinear);
    bed.add(2.0, 6.0, MEvent::kSelected);
    bed.add(2.5, 6.0);
    bed.add(3.5, 4.5, MEvent::kOthersLocked);
    MCommandPreparer check(bed.project.root.get());
    // The sixth argument limits the split to selected events. The locked event lies across the
    // border at 4 s but is not selected, so it does not stand in the way.
    EXPECT_TRUE(bed.methods().splitRange(check, bed.context, 3.0, 1.0, true, true, nullptr));
    // A negative length is refused, unlike a length of zero. The next check fails because no event
    // reaches 7 s.
    EXPECT_FALSE(bed.methods().splitRange(check, bed.context, 3.0, -1.0, false, false, nullptr));
    EXPECT_FALSE(bed.methods().splitRange(check, bed.context, 7.0, 1.0, true, false, nullptr));
    EXPECT_TRUE(check.isEmpty());
    bed.expectEdit([&](MCommandPreparer& p) { return bed.methods().splitRange(p, bed.context, 3.0, 1.0, false, true, nullptr); },
                   {{2.0, 3.0}, {2.5, 6.0}, {3.0, 4.0}, {3.5, 4.5}, {4.0, 6.0}});
}

// Splitting the selected event of a virtual group splits the group's other members in the same
// part at the range start too; an unselected event outside the group stays whole.
TEST(MEditMethodsRange, ASplitSelectedEventTakesItsGroupAlong)
{
    for (Container kind : kContainers) {
        SCOPED_TRACE(kind);
        RangeBed bed(kind);
        test::LeafEvent* selected = bed.add(2.0, 6.0, MEvent::kSelected);
        // This member carries no selected flag, so its split at 3 s comes from the group alone.
        // The event added next also lies across 3 s, but being outside the group it has to stay
        // whole.
        test::LeafEvent* member = bed.add(2.5, 5.0);
        bed.add(2.7, 5.5);
        MVirtualGroupEvent* group = bed.project.root->createVirtualGroup(ConstString("Group"));
        ASSERT_TRUE(group->getGroup()->addMember(selected));
        ASSERT_TRUE(group->getGroup()->addMember(member));
        bed.expectEdit([&](MCommandPreparer& p) { return bed.methods().splitRange(p, bed.context, 3.0, 0.0, false, true, nullptr); },
                       {{2.0, 3.0}, {2.5, 3.0}, {2.7, 5.5}, {3.0, 5.0}, {3.0, 6.0}});
    }
}

// A leaf that glues with a following leaf into one spanning both, unless that one refuses.
class GluingLeaf : public test::LeafEvent
{
public:
    using LeafEvent::LeafEvent;
    CmObject* clone() const override { return new GluingLeaf(*this); }
    // Returns a new event and changes neither of the two, or returns null to refuse. Just the
    // partner's refusal is looked at, so the flag has an effect when the event comes second in a
    // pair.
    MEvent* merge(const MContext& ctx, MEvent* other) const override
    {
        auto* partner = dynamic_cast<GluingLeaf*>(other);
        if (!partner || partner->refuses)
            return nullptr;
        // The start is copied in the part's own unit, and the 1.0 is a placeholder length until
        // the end is set from the partner's absolute end. Gluing {2.0, 3.0} and {3.0, 4.0} gives
        // {2.0, 4.0}.
        auto* glued = new GluingLeaf(getStart(), 1.0);
        glued->setVertical(getVertical());
        ctx.setEventEndFromAbsolute(glued, ctx.getAbsoluteEnd(other));
        return glued;
    }

    bool refuses = false;

protected:
    ~GluingLeaf() override = default;
};

TEST(MEditMethodsRange, GluedEventsBecomeOneAndOneThatCannotGlueStays)
{
    for (Container kind : kContainers) {
        SCOPED_TRACE(kind);
        RangeBed bed(kind);
        std::vector<MEvent*> events;
        for (double start : {2.0, 3.0, 4.0}) {
            auto* leaf = new GluingLeaf;
            bed.context.setEventStartFromAbsolute(leaf, start);
            bed.context.setEventEndFromAbsolute(leaf, start + 1.0);
            leaf->setVertical(3);
            bed.node()->addEvent(leaf);
            events.push_back(leaf);
        }
        // The third leaf refuses to be merged into the one before it, so the first two glue and it
        // remains as an event of its own.
        static_cast<GluingLeaf*>(events[2])->refuses = true;
        bed.expectEdit([&](MCommandPreparer& p) { return bed.methods().glue(p, events, &bed.context, true); },
                       {{2.0, 4.0}, {4.0, 5.0}});
        // merge hands on the vertical 3 of the first leaf, so the 0 found here shows that gluing
        // sets the vertical anew on the result.
        EXPECT_EQ(bed.node()->eventAt(0)->getVertical(), 0);
        // The event that could not glue must be the same object after undo and redo, not a
        // replacement with equal borders.
        EXPECT_EQ(bed.node()->eventAt(1), events[2]);
    }
}

TEST(MEditMethodsRange, EventsOfAKindThatCannotGlueAreLeftAlone)
{
    RangeBed bed(kLinear);
    std::vector<MEvent*> events = {bed.add(2.0, 3.0), bed.add(3.0, 4.0)};
    MCommandPreparer preparer(bed.project.root.get());
    EXPECT_FALSE(bed.methods().glue(preparer, events, &bed.context, false));
    // A missing context and a list of one event are refused as well, by a false result and without
    // adding a command.
    EXPECT_FALSE(bed.methods().glue(preparer, events, nullptr, false));
    EXPECT_FALSE(bed.methods().glue(preparer, {events[0]}, &bed.context, false));
    EXPECT_TRUE(preparer.isEmpty());
}

TEST(MEditMethodsRange, ARangeTripleFromTicksMeetsTheOneFromSeconds)
{
    RangeBed bed(kMusical);
    const MRangeTriple seconds = MRangeTriple::fromSeconds(&bed.context, 1.0, 3.0);
    // At 120 bpm the first second holds two beats, which makes 960 ticks at 480 a beat. Up to 3 s
    // there are four beats before the tempo change at 2 s and one after it, so 5 * 480 = 2400. The
    // ticks count from the project's start, not from the part at 1 s.
    EXPECT_DOUBLE_EQ(seconds.ticks.start, 960.0);
    EXPECT_DOUBLE_EQ(seconds.ticks.end, 2400.0);
    const MRangeTriple ticks = MRangeTriple::fromTicks(&bed.context, 960.0, 2400.0);
    EXPECT_DOUBLE_EQ(ticks.seconds.start, 1.0);
    EXPECT_DOUBLE_EQ(ticks.seconds.end, 3.0);
    EXPECT_EQ(ticks.bars.start, seconds.bars.start);
    // Without a context there is no tempo to convert with, so the seconds are kept and the ticks
    // stay at zero.
    const MRangeTriple alone = MRangeTriple::fromSeconds(nullptr, 1.0, 3.0);
    EXPECT_EQ(alone.ticks.end, 0.0);
    EXPECT_EQ(alone.seconds.end, 3.0);
}

} // namespace
} // namespace vorn
