// Tests of markers and the marker track: flags by kind, stored forms, free IDs, and inserting,
// pasting, moving and finding markers in seconds with undo.
#include "engine/mmarkertrackevent.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/tests/testlanguage.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcommandsink.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mmacrocommand.h"
#include "engine/meditcontext.h"
#include "engine/meditmethods.h"
#include "engine/minsertcommand.h"
#include "engine/mmovecommands.h"
#include "engine/mtrackcommands.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "engine/pprojectedit.h"
#include "marker/mmarkerevent.h"
#include "marker/pmarkerattributesettings.h"
#include "engine/tests/countinglistnode.h"
#include "engine/tests/testroots.h"
#include "graphed/gactionprocessor.h"
#include "gui/menus/gaction.h"
#include "gui/app/tests/controllertesting.h"
#include "storage/fcomponentregistry.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

// Builds a marker and hands back the raw pointer with its first reference. The caller adopts it
// into an IPtr or gives it to a list node, so a marker made here and used in neither way would
// leak. The length goes through setLength for both kinds, and a position marker takes the call
// without keeping a length.
template <class T>
T* marker(int32_t id, double start, double length = 0.0)
{
    auto* made = new T;
    made->setID(id);
    made->setStart(start);
    made->setLength(length);
    return made;
}

// A project whose track list holds one marker track.
struct MarkerTrackTest : ::testing::Test
{
    // The track goes into the project's list before setRoot runs. The tests below keep to the same
    // order: tracks and markers are added first, then the root is set, then the project is
    // activated where the test needs that.
    void SetUp() override
    {
        track = new MMarkerTrackEvent(ConstString("Marker"));
        ASSERT_TRUE(root->getListNode()->addEvent(track));
        root->setRoot(root.get());
    }
    // Puts the marker straight into the node, past the action history, so a test starts with its
    // markers in place and nothing to undo. ASSERT_TRUE needs a function returning void and leaves
    // just this helper when it fails.
    void add(MEvent* event) { ASSERT_TRUE(track->getListNode()->addEvent(event)); }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    // A plain pointer beside the owning root: the track lives as long as the root's list holds it.
    MMarkerTrackEvent* track = nullptr;
};

TEST(MMarkerEvent, NewMarkersCarryTheirKindsFlags)
{
    IPtr<MMarkerEvent> position = IPtr<MMarkerEvent>::adopt(new MMarkerEvent);
    IPtr<MRangeMarkerEvent> cycle = IPtr<MRangeMarkerEvent>::adopt(new MRangeMarkerEvent);
    // The two flag words differ in the single bit 0x80, which a position marker has and a cycle
    // marker lacks. The reading tests below expect the same two words again.
    EXPECT_EQ(position->getFlags(), 0x2380u);
    EXPECT_EQ(cycle->getFlags(), 0x2300u);
    // The cast gives both list elements the type MMarkerEvent*, without which the loop's
    // initializer list could not be deduced.
    for (MMarkerEvent* m : {position.get(), static_cast<MMarkerEvent*>(cycle.get())}) {
        EXPECT_EQ(m->getStart(), 0.0);
        EXPECT_EQ(m->getID(), 0);
        EXPECT_TRUE(m->getName().isEmpty());
        EXPECT_FALSE(m->canMute());
    }
    // A position marker accepts the call and stays at length 0, so code that treats both kinds
    // alike need not ask for the kind first.
    position->setLength(5.0);
    EXPECT_EQ(position->getLength(), 0.0);
    // The ends may come in either order. Here 8 and 2 become a start of 2 and a length of 8 - 2 =
    // 6, never a negative length.
    cycle->setRange(8.0, 2.0);
    EXPECT_EQ(cycle->getStart(), 2.0);
    EXPECT_EQ(cycle->getLength(), 6.0);
}

// A cycle marker answers to both "Marker" and "RANGE", a position marker to "Marker" alone. Asking
// for "Marker" therefore does not tell the kinds apart; "RANGE" does.
TEST(MMarkerEvent, KindQueryIgnoresCase)
{
    IPtr<MMarkerEvent> position = IPtr<MMarkerEvent>::adopt(new MMarkerEvent);
    IPtr<MRangeMarkerEvent> cycle = IPtr<MRangeMarkerEvent>::adopt(new MRangeMarkerEvent);
    EXPECT_TRUE(position->isKind("Marker"));
    EXPECT_TRUE(cycle->isKind("Marker"));
    EXPECT_FALSE(position->isKind("RANGE"));
    EXPECT_TRUE(cycle->isKind("RANGE"));
    EXPECT_FALSE(position->isKind("track"));
}

TEST(MMarkerEvent, BinaryFormKeepsNameIdAndRangeAndDropsAPositionMarkersLength)
{
    // Start and length are given different values, so a reader that swapped the two fields or
    // stored an end in place of a length would be caught: the end here would be 6.5.
    IPtr<MRangeMarkerEvent> cycle = IPtr<MRangeMarkerEvent>::adopt(marker<MRangeMarkerEvent>(3, 4.0, 2.5));
    cycle->setName(ConstString("Chorus"));
    IPtr<MRangeMarkerEvent> cycleBack = readBack<MRangeMarkerEvent, CmObject>(archived(cycle.get()), "MMarkerEvent");
    ASSERT_TRUE(cycleBack);
    EXPECT_EQ(cycleBack->getName().compare(ConstString("Chorus")), 0);
    EXPECT_EQ(cycleBack->getID(), 3);
    EXPECT_EQ(cycleBack->getStart(), 4.0);
    EXPECT_EQ(cycleBack->getLength(), 2.5);
    // The flags read back are those of a fresh cycle marker, so the round trip neither adds nor
    // loses a bit.
    EXPECT_EQ(cycleBack->getFlags(), 0x2300u);

    IPtr<MMarkerEvent> position = IPtr<MMarkerEvent>::adopt(marker<MMarkerEvent>(7, 1.5));
    IPtr<MMarkerEvent> positionBack = readBack<MMarkerEvent, CmObject>(archived(position.get()), "MMarkerEvent");
    ASSERT_TRUE(positionBack);
    EXPECT_EQ(positionBack->getID(), 7);
    EXPECT_EQ(positionBack->getStart(), 1.5);
    EXPECT_EQ(positionBack->getLength(), 0.0);
    EXPECT_EQ(positionBack->getFlags(), 0x2380u);
}

TEST(MMarkerEvent, TruncatedBinaryFormIsRefused)
{
    IPtr<MMarkerEvent> position = IPtr<MMarkerEvent>::adopt(marker<MMarkerEvent>(7, 1.5));
    position->setName(ConstString("Verse"));
    std::vector<uint8_t> bytes = archived(position.get());
    // Tries the prefixes of 1, 4, 7 and so on bytes, each shorter than the whole form. Steps of
    // three keep the loop short while the cuts still fall at different places within the fields.
    // The name set above gives the form a part of variable length to be cut through.
    for (size_t cut = 1; cut < bytes.size(); cut += 3) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        // The second pair of parentheses keeps the comma between the template arguments from being
        // taken for a macro argument separator. The cut is printed so that a failure names the
        // prefix that was wrongly accepted.
        EXPECT_FALSE((readBack<MMarkerEvent, CmObject>(shorter, "MMarkerEvent"))) << cut;
    }
}

// The attribute form holds the flags as a value of their own, so a stored word can disagree with
// the class that reads it. Restoring has to settle that by the class.
TEST(MMarkerEvent, AttributeFormRestoresTheMarkerAndSetsTheSizeableFlagByKind)
{
    IPtr<MRangeMarkerEvent> cycle = IPtr<MRangeMarkerEvent>::adopt(marker<MRangeMarkerEvent>(2, 3.0, 1.0));
    cycle->setName(ConstString("Bridge"));
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(cycle->store(*stored));
    // Overwrites the cycle marker's own flags with the word of a position marker. If restore took
    // it as it stands, the marker would come back with its length but could no longer be resized.
    stored->setInt("Flags", 0x2380);
    IPtr<MRangeMarkerEvent> back = IPtr<MRangeMarkerEvent>::adopt(new MRangeMarkerEvent);
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_EQ(back->getName().compare(ConstString("Bridge")), 0);
    EXPECT_EQ(back->getID(), 2);
    EXPECT_EQ(back->getStart(), 3.0);
    EXPECT_EQ(back->getLength(), 1.0);
    EXPECT_TRUE(back->canResize());
}

// The next free ID is the smallest number from 1 up that no marker of the kind holds, so gaps are
// filled before the range grows. Both kinds count on their own, each blind to the other's numbers.
TEST_F(MarkerTrackTest, NextFreeIdsCountEachKindApart)
{
    struct Case
    {
        std::vector<int32_t> positionIds;
        int32_t expected;
    };
    // With 1, 2 and 4 taken the gap at 3 is used; with 2 and 3 taken the count still begins at 1.
    // IDs of 0 and -5 take up nothing, and an unbroken 1 to 3 leads on to 4.
    const Case cases[] = {{{1, 2, 4}, 3}, {{2, 3}, 1}, {{0, -5}, 1}, {{}, 1}, {{1, 2, 3}, 4}};
    for (const Case& c : cases) {
        track->getListNode()->clearEvents();
        for (int32_t id : c.positionIds)
            add(marker<MMarkerEvent>(id, double(id)));
        // The cycle marker gets the very ID expected for the next position marker. If the kinds
        // shared one count, that number would be passed over: for 1, 2 and 4 the answer would be
        // 5, not 3.
        add(marker<MRangeMarkerEvent>(c.expected, 0.0, 1.0));
        EXPECT_EQ(track->nextMarkerID(), c.expected);
        // The lone cycle marker holds c.expected. Its kind therefore goes on with 2 when that is
        // 1, and with the still free 1 in the other cases.
        EXPECT_EQ(track->nextCycleMarkerID(), c.expected == 1 ? 2 : 1);
    }
}

// Time inserted at 10 s and deleted from 10 s to 12 s in a track counting seconds: position
// markers at or after the border move, those inside deleted time go, and a cycle marker across a
// border grows or shrinks in one piece, keeping its ID. Deleted time moves and shrinks markers
// locked against other edits, or locked whole, as it does the others, so that none is left where
// the music it marked no longer is.
TEST_F(MarkerTrackTest, InsertedAndDeletedTimeMovesMarkersAndKeepsCycleMarkersWhole)
{
    // ID, whether a cycle marker, start and end in seconds.
    using Markers = std::vector<std::tuple<int32_t, bool, double, double>>;
    struct Case
    {
        const char* name;
        bool insert;
        Markers before;
        Markers after;
        // The lock flags every marker carries.
        uint32_t lock = 0;
    };
    // No position marker here lies inside the deleted span, so all four must survive. That leaves
    // the locks as the one thing under test, and both locked cases can share these tables.
    const Markers lockedBefore = {
        {1, false, 13.0, 13.0}, {1, true, 9.0, 11.0}, {2, true, 11.0, 14.0}, {3, true, 8.0, 13.0}};
    // Ends past 12 s move back by 2 s and ends inside the span fall on its border at 10 s. So 9 to
    // 11 becomes 9 to 10, 11 to 14 becomes 10 to 12, and 8 to 13, which covers the whole span,
    // becomes 8 to 11.
    const Markers lockedAfter = {
        {1, false, 11.0, 11.0}, {1, true, 9.0, 10.0}, {2, true, 10.0, 12.0}, {3, true, 8.0, 11.0}};
    // The border cases matter most. On insert a marker at exactly 10 s moves to 12 s, and a cycle
    // starting there moves without growing. On delete the span takes in its start but not its end:
    // markers at 10 s and 11 s go, while the one at 12 s stays and lands on 10 s.
    const Case cases[] = {
        {"insert",
         true,
         {{1, false, 9.0, 9.0}, {2, false, 10.0, 10.0}, {3, false, 12.0, 12.0}, {1, true, 8.0, 11.0},
          {2, true, 10.0, 11.0}},
         {{1, false, 9.0, 9.0}, {2, false, 12.0, 12.0}, {3, false, 14.0, 14.0}, {1, true, 8.0, 13.0},
          {2, true, 12.0, 13.0}}},
        {"delete",
         false,
         {{1, false, 10.0, 10.0}, {2, false, 11.0, 11.0}, {3, false, 12.0, 12.0}, {1, true, 9.0, 11.0},
          {2, true, 11.0, 14.0}, {3, true, 8.0, 13.0}},
         {{3, false, 10.0, 10.0}, {1, true, 9.0, 10.0}, {2, true, 10.0, 12.0}, {3, true, 8.0, 11.0}}},
        {"delete, locked against other edits", false, lockedBefore, lockedAfter, MEvent::kOthersLocked},
        {"delete, locked whole", false, lockedBefore, lockedAfter,
         MEvent::kOthersLocked | MEvent::kPositionLocked | MEvent::kSizeLocked},
    };
    // Takes a picture of the track that can be compared as a whole, both with the tables and with
    // the state before the edit. The cast relies on the track holding nothing but markers.
    const auto markers = [this] {
        Markers found;
        for (int32_t i = 0; i < track->getListNode()->countEvents(); ++i) {
            auto* m = static_cast<MMarkerEvent*>(track->getListNode()->eventAt(i));
            // A marker that may have a length is entered as a cycle marker. The end is computed
            // from start and length, since the tables give ends.
            found.emplace_back(m->getID(), !m->hasNoLength(), m->getStart(), m->getStart() + m->getLength());
        }
        // Sorts by kind, then by ID, because an edit can change the order of the events in the
        // node. The ID alone would not do, as both kinds use the same numbers; position markers
        // come first since false sorts before true, which is the order of the tables.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
        });
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        track->getListNode()->clearEvents();
        for (const auto& [id, cycle, start, end] : c.before) {
            MMarkerEvent* made =
                cycle ? marker<MRangeMarkerEvent>(id, start, end - start) : marker<MMarkerEvent>(id, start);
            // Adds the lock to the flags the marker was made with. Assigning the lock alone would
            // wipe out the bits that belong to its kind.
            made->setFlags(made->getFlags() | c.lock);
            add(made);
        }
        // Read from the track, not copied from the table, so the state after undo is held against
        // exactly what was there before the edit.
        const Markers before = markers();
        const MContext ctx(MContext(root.get()), track);
        // The edit methods put their commands into the preparer, and commit turns them into one
        // step of the history. That is why a single undo further down brings back moved, resized
        // and deleted markers together.
        MCommandPreparer preparer(root.get());
        const MEditMethods& methods = track->getEditMethods();
        // Inserting takes the span as a range from 10 s to 12 s, deleting takes its start and its
        // length of 2 s. Both calls below work on the same two seconds.
        const MRangeTriple inserted = MRangeTriple::fromSeconds(&ctx, 10.0, 12.0);
        ASSERT_TRUE(c.insert ? methods.insertTime(preparer, ctx, inserted, false, false, nullptr)
                             : methods.deleteTime(preparer, ctx, 10.0, 2.0, false, false, nullptr));
        ASSERT_TRUE(preparer.commit(u"Edit"));
        EXPECT_EQ(markers(), c.after);
        ASSERT_TRUE(root->getActionProcessor()->undo());
        EXPECT_EQ(markers(), before);
    }
}

// Uniqueness is asked for a marker already in the track, so the marker itself must not count as a
// second holder, and neither does a marker of the other class with the same number.
TEST_F(MarkerTrackTest, IdUniquenessIsPerClass)
{
    MMarkerEvent* first = marker<MMarkerEvent>(1, 0.0);
    MMarkerEvent* cycle = marker<MRangeMarkerEvent>(1, 0.0, 2.0);
    add(first);
    add(cycle);
    EXPECT_TRUE(track->isIDUnique(first));
    EXPECT_TRUE(track->isIDUnique(cycle));
    MMarkerEvent* second = marker<MMarkerEvent>(1, 5.0);
    add(second);
    EXPECT_FALSE(track->isIDUnique(first));
    // Two position markers now hold ID 1, at 0 s and 5 s; the search gives the earlier one in the
    // track's order. The cycle marker with the same ID is reached by its own search alone.
    EXPECT_EQ(track->findMarker(1), first);
    EXPECT_EQ(track->findCycleMarker(1), cycle);
    EXPECT_EQ(track->findMarker(2), nullptr);
}

TEST_F(MarkerTrackTest, SetMarkerInsertsANewOneWithTheNextIdAndUndoes)
{
    add(marker<MMarkerEvent>(1, 1.0));
    // An ID of -1 asks for a new marker with the next free number, here 2, since 1 is taken.
    ASSERT_TRUE(track->setMarker(6.0, -1));
    ASSERT_EQ(track->countMarkers(), 2);
    double seconds = 0.0;
    ASSERT_TRUE(track->getMarker(2, seconds));
    EXPECT_DOUBLE_EQ(seconds, 6.0);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(track->countMarkers(), 1);
    // Looking up an ID that no marker holds returns false. Undo thus takes the new marker out of
    // the track instead of leaving it there under another number.
    EXPECT_FALSE(track->getMarker(2, seconds));
    ASSERT_TRUE(root->getActionProcessor()->redo());
    EXPECT_EQ(track->countMarkers(), 2);
}

// A time that is no finite number makes, moves and sizes no marker and adds no step: the
// project would be saved into a file that cannot be read back.
TEST_F(MarkerTrackTest, ATimeThatIsNoFiniteNumberSetsNoMarker)
{
    add(marker<MMarkerEvent>(1, 4.0));
    add(marker<MRangeMarkerEvent>(1, 8.0, 4.0));
    const double nan = std::nan("");
    const double endless = std::numeric_limits<double>::infinity();
    // The cases cover a new marker numbered by the track, one with a given but unused ID, and
    // changes to existing markers. For cycles the bad value stands once as the first end and twice
    // as the second, so checking a single end would not be enough.
    const struct
    {
        const char* what;
        std::function<bool()> set;
    } cases[] = {
        {"new marker at no number", [&] { return track->setMarker(nan, -1); }},
        {"new marker at the endless end", [&] { return track->setMarker(endless, 3); }},
        {"marker 1 moved to no number", [&] { return track->setMarker(nan, 1); }},
        {"new cycle from no number", [&] { return track->setCycleMarker(nan, 2.0, -1); }},
        {"new cycle to the endless start", [&] { return track->setCycleMarker(2.0, -endless, -1); }},
        {"cycle 1 sized to no number", [&] { return track->setCycleMarker(8.0, nan, 1); }},
    };
    // The count and the history are checked after each case, so a refused call that still left a
    // marker or an empty step behind is pinned to the case that did it. The two markers were added
    // directly, which is why there must be no undo action at all.
    for (const auto& c : cases) {
        EXPECT_FALSE(c.set()) << c.what;
        EXPECT_EQ(track->getListNode()->countEvents(), 2) << c.what;
        EXPECT_EQ(root->getActionProcessor()->getUndoAction(), nullptr) << c.what;
    }
    // A refusal must also leave existing markers as they were: marker 1 is still at 4 s, and cycle
    // 1 still has its length of 4 s.
    EXPECT_EQ(track->findMarker(1)->getStart(), 4.0);
    EXPECT_EQ(track->findCycleMarker(1)->getLength(), 4.0);
}

// An ID held by a position marker turns the call into a move. Nothing is inserted, so the count
// stays 1, and undo brings the same marker back to 1 s instead of removing it.
TEST_F(MarkerTrackTest, SetMarkerWithAnIdInUseMovesThatMarker)
{
    add(marker<MMarkerEvent>(7, 1.0));
    ASSERT_TRUE(track->setMarker(9.0, 7));
    EXPECT_EQ(track->countMarkers(), 1);
    double seconds = 0.0;
    ASSERT_TRUE(track->getMarker(7, seconds));
    EXPECT_DOUBLE_EQ(seconds, 9.0);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    ASSERT_TRUE(track->getMarker(7, seconds));
    EXPECT_DOUBLE_EQ(seconds, 1.0);
}

TEST_F(MarkerTrackTest, SetMarkerAtTheMarkersOwnPositionAddsNoStep)
{
    add(marker<MMarkerEvent>(7, 1.0));
    // The history's current node serves as a mark: a recorded step would make another node
    // current, so comparing the pointers shows whether a step was added.
    const GActionNode* before = root->getActionProcessor()->getCurrent();
    // A move to the place the marker already has counts as success. Callers can tell neither from
    // the result nor from an error that nothing had to be done.
    EXPECT_TRUE(track->setMarker(1.0, 7));
    EXPECT_EQ(root->getActionProcessor()->getCurrent(), before);
    double seconds = 0.0;
    ASSERT_TRUE(track->getMarker(7, seconds));
    EXPECT_DOUBLE_EQ(seconds, 1.0);
    EXPECT_EQ(track->countMarkers(), 1);
}

TEST_F(MarkerTrackTest, CycleMarkerWithItsOwnRangeChangesNothing)
{
    add(marker<MRangeMarkerEvent>(2, 4.0, 4.0));
    const GActionNode* before = root->getActionProcessor()->getCurrent();
    // The ends are given backwards. They have to be put in order before the comparison, since 8 to
    // 4 is the marker's own range of 4 to 8; otherwise this call would record a needless step.
    ASSERT_TRUE(track->setCycleMarker(8.0, 4.0, 2));
    EXPECT_EQ(root->getActionProcessor()->getCurrent(), before);
    ASSERT_TRUE(track->setCycleMarker(10.0, 12.0, 2));
    double start = 0.0, end = 0.0;
    ASSERT_TRUE(track->getCycleMarker(2, start, end));
    EXPECT_DOUBLE_EQ(start, 10.0);
    EXPECT_DOUBLE_EQ(end, 12.0);
    // The search by range wants both ends to match: 10 to 12 is found, 10 to 12.5 is not, although
    // the start is the same.
    EXPECT_NE(track->findCycleMarkerAt(10.0, 12.0), nullptr);
    EXPECT_EQ(track->findCycleMarkerAt(10.0, 12.5), nullptr);
    // As with position markers, -1 inserts a new one. The count of position markers stays 0, for
    // cycle markers are not counted there.
    ASSERT_TRUE(track->setCycleMarker(1.0, 2.0, -1));
    EXPECT_EQ(track->countCycleMarkers(), 2);
    EXPECT_EQ(track->countMarkers(), 0);
}

TEST_F(MarkerTrackTest, ReassigningNumbersTheMarkersOfOneKindInStartOrderAsOneStep)
{
    struct Case
    {
        std::vector<double> starts;         // the order added
        std::vector<int32_t> expectedIds;   // per marker in the order added
    };
    // The node keeps its events in start order, equal starts in the order added.
    const Case cases[] = {{{5.0, 1.0, 3.0}, {3, 1, 2}}, {{0.0, 5.0, 0.0}, {1, 3, 2}}};
    // Markers are numbered from 1 in start order. Starts of 5, 1 and 3 give the IDs 3, 1 and 2 in
    // the order added; with starts of 0, 5 and 0 the two at 0 get 1 and 2 in the order they were
    // added, and the one at 5 gets 3.
    for (const Case& c : cases) {
        track->getListNode()->clearEvents();
        std::vector<MMarkerEvent*> markers;
        for (size_t i = 0; i < c.starts.size(); ++i) {
            // The old IDs 7, 8 and 9 lie outside the new range of 1 to 3, so each marker must
            // change and an untouched one would show.
            markers.push_back(marker<MMarkerEvent>(int32_t(i) + 7, c.starts[i]));
            add(markers.back());
        }
        // Shares ID 9 with the third position marker. Numbering the position markers must leave it
        // alone, though it stands among them in the same node.
        MMarkerEvent* cycle = marker<MRangeMarkerEvent>(9, 1.0, 1.0);
        add(cycle);
        ASSERT_TRUE(track->reassignMarkerIDs());
        for (size_t i = 0; i < markers.size(); ++i)
            EXPECT_EQ(markers[i]->getID(), c.expectedIds[i]) << i;
        EXPECT_EQ(cycle->getID(), 9);
        // One undo gives all three markers their old numbers back, which shows that the
        // renumbering is a single step and not one for each marker.
        ASSERT_TRUE(root->getActionProcessor()->undo());
        for (size_t i = 0; i < markers.size(); ++i)
            EXPECT_EQ(markers[i]->getID(), int32_t(i) + 7) << i;
        ASSERT_TRUE(track->reassignCycleMarkerIDs());
        EXPECT_EQ(cycle->getID(), 1);
    }
}

TEST_F(MarkerTrackTest, ReassigningMarkersNumberedInStartOrderAlreadyAddsNoStep)
{
    // Both kinds numbered in start order already; then a position marker numbered out of turn is
    // renumbered in a step of its own.
    MMarkerEvent* first = marker<MMarkerEvent>(1, 1.0);
    MMarkerEvent* second = marker<MMarkerEvent>(2, 3.0);
    MMarkerEvent* cycle = marker<MRangeMarkerEvent>(1, 2.0, 1.0);
    add(first);
    add(second);
    add(cycle);
    const GActionNode* before = root->getActionProcessor()->getCurrent();
    EXPECT_TRUE(track->reassignMarkerIDs());
    EXPECT_TRUE(track->reassignCycleMarkerIDs());
    EXPECT_EQ(root->getActionProcessor()->getCurrent(), before);
    EXPECT_EQ(first->getID(), 1);
    EXPECT_EQ(second->getID(), 2);
    EXPECT_EQ(cycle->getID(), 1);
    // Sets the ID past the history, so the current node is still the one remembered above. The
    // numbers 1 and 5 are in start order but leave a gap, and that is enough for the next call to
    // renumber 5 to 2 and record a step.
    second->setID(5);
    ASSERT_TRUE(track->reassignMarkerIDs());
    EXPECT_NE(root->getActionProcessor()->getCurrent(), before);
    EXPECT_EQ(second->getID(), 2);
}

TEST_F(MarkerTrackTest, EachMarkerStepBearsItsTranslatedTitle)
{
    // Maps each English title to a German one, so a step that recorded its title untranslated
    // would show the English text and fail. The object is kept in a named variable for the length
    // of the test, as the titles are looked up while the steps run.
    const TestLanguage language({{u"Insert Marker", u"Marker einf\u00fcgen"},
                                 {u"Move Events", u"Events verschieben"},
                                 {u"Reassign Position Marker IDs", u"Positionsmarker neu nummerieren"},
                                 {u"Reassign Cycle Marker IDs", u"Cyclusmarker neu nummerieren"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    // Both kinds are numbered against their start order, 7 at 5 s before 3 at 1 s and likewise 4
    // and 2. Markers already in order would make the renumbering cases below record no step, and
    // there would be no title to read.
    add(marker<MMarkerEvent>(7, 5.0));
    add(marker<MMarkerEvent>(3, 1.0));
    add(marker<MRangeMarkerEvent>(4, 2.0, 1.0));
    add(marker<MRangeMarkerEvent>(2, 6.0, 1.0));
    struct Case
    {
        const char* what;
        std::function<bool()> run;
        const char16_t* title;
    };
    // The cases run one after another on the same track and are not undone. The moves rely on IDs
    // 7 and 4 still being in place, so the renumbering cases, which change those IDs, have to come
    // last.
    const Case cases[] = {
        {"a new position marker", [this] { return track->setMarker(9.0, -1); }, u"Marker einf\u00fcgen"},
        {"a new cycle marker", [this] { return track->setCycleMarker(10.0, 11.0, -1); }, u"Marker einf\u00fcgen"},
        {"a position marker moved", [this] { return track->setMarker(8.0, 7); }, u"Events verschieben"},
        {"a cycle marker moved", [this] { return track->setCycleMarker(3.0, 4.0, 4); }, u"Events verschieben"},
        {"position markers renumbered", [this] { return track->reassignMarkerIDs(); },
         u"Positionsmarker neu nummerieren"},
        {"cycle markers renumbered", [this] { return track->reassignCycleMarkerIDs(); },
         u"Cyclusmarker neu nummerieren"},
    };
    GActionProcessor* history = root->getActionProcessor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GActionNode* before = history->getCurrent();
        ASSERT_TRUE(c.run());
        // Checked before the title is read: without a new step the undo action would still be that
        // of the previous case, whose title can be the same.
        ASSERT_NE(history->getCurrent(), before) << "one step recorded";
        // Both sides become std::u16string so that the characters are compared and not the
        // addresses of two buffers.
        EXPECT_EQ(std::u16string(String(history->getUndoAction()->getTitle()).text16()), std::u16string(c.title));
    }
}

// The edges of this track are 2, 5, 6 and 9, the last being the end of the cycle marker. Direction
// 0 goes to the next later edge, 1 to the next earlier one.
TEST_F(MarkerTrackTest, NeighbourSearchPassesTheStartingEdgeAndCountsCycleEnds)
{
    add(marker<MMarkerEvent>(1, 2.0));
    add(marker<MMarkerEvent>(2, 5.0));
    add(marker<MRangeMarkerEvent>(1, 6.0, 3.0));
    struct Case
    {
        int32_t direction;
        double from;
        bool found;
        double expected;
    };
    // An edge at the starting time is passed over, so repeated searches move on instead of
    // standing still. From 1.99995 the search goes to 5, not to 2: an edge as near as 0.00005 s
    // counts as the one started from. Where nothing lies further on, the result is false.
    const Case cases[] = {{0, 2.0, true, 5.0},  {0, 5.0, true, 6.0},  {0, 6.0, true, 9.0},
                          {0, 9.0, false, 9.0}, {1, 5.0, true, 2.0},  {1, 9.0, true, 6.0},
                          {1, 2.0, false, 2.0}, {0, 1.99995, true, 5.0}};
    for (const Case& c : cases) {
        // The time goes in as the start of the search and comes out as the edge found. With no
        // edge found it keeps its value, as the cases at 9 and 2 expect.
        double time = c.from;
        EXPECT_EQ(track->findNeighbour(c.direction, time), c.found) << c.direction << " " << c.from;
        EXPECT_DOUBLE_EQ(time, c.expected) << c.direction << " " << c.from;
    }
}

TEST_F(MarkerTrackTest, TheIdChecksAndTheNeighbourSearchWalkTheTrackOnce)
{
    // Takes the place of the track's node so that its counter can be read. The test holds a
    // reference of its own and sets the root once more after the exchange, since SetUp did so with
    // the earlier node.
    IPtr<test::CountingListNode> node = IPtr<test::CountingListNode>::adopt(new test::CountingListNode);
    ASSERT_TRUE(track->setListNode(node.get()));
    root->setRoot(root.get());
    // Position markers 1 to 30 without 7, out of order, 12 taken twice; cycles 2 to 5 over them.
    std::vector<MMarkerEvent*> byId(31, nullptr);
    // As 11 and 30 have no common factor, k * 11 modulo 30 meets each remainder once. The IDs come
    // as 1, 12, 23, 4 and so on, with none repeated and 7 left out as the gap to be found.
    for (int32_t k = 0; k < 30; ++k) {
        const int32_t id = (k * 11) % 30 + 1;
        if (id == 7)
            continue;
        // The start falls as the ID rises, 99 s for ID 1 and 70 s for ID 30. The track's order is
        // therefore the reverse of the ID order, and a search cannot succeed by taking an event's
        // place for its number.
        byId[size_t(id)] = marker<MMarkerEvent>(id, 100.0 - id);
        add(byId[size_t(id)]);
    }
    // At 200 s the twin stands behind the first holder of 12, which starts at 88 s. Finding ID 12
    // must give that first one.
    MMarkerEvent* twin = marker<MMarkerEvent>(12, 200.0);
    add(twin);
    for (int32_t id = 2; id <= 5; ++id)
        add(marker<MRangeMarkerEvent>(id, 10.0 * id, 3.0));
    // 29 position markers, the twin and 4 cycle markers make 34.
    ASSERT_EQ(node->countEvents(), 34);

    struct Check
    {
        const char* what;
        std::function<void()> run;
    };
    const Check checks[] = {
        {"count", [&] { EXPECT_EQ(track->countMarkers(), 30); }},
        {"count cycles", [&] { EXPECT_EQ(track->countCycleMarkers(), 4); }},
        {"next id", [&] { EXPECT_EQ(track->nextMarkerID(), 7); }},
        {"next cycle id", [&] { EXPECT_EQ(track->nextCycleMarkerID(), 1); }},
        {"find the first of a shared id", [&] { EXPECT_EQ(track->findMarker(12), byId[12]); }},
        {"find", [&] { EXPECT_EQ(track->findMarker(30), byId[30]); }},
        {"find none", [&] { EXPECT_EQ(track->findMarker(7), nullptr); }},
        {"shared", [&] { EXPECT_FALSE(track->isIDUnique(twin)); }},
        {"unique", [&] { EXPECT_TRUE(track->isIDUnique(byId[29])); }},
        {"neighbour", [&] {
             // 43 s is the end of the cycle marker 4, which runs from 40 to 43. The search has to
             // pass that edge and stop at 50 s, the start of cycle marker 5.
             double time = 43.0;
             EXPECT_TRUE(track->findNeighbour(0, time));
             EXPECT_DOUBLE_EQ(time, 50.0);
         }},
    };
    for (const Check& check : checks) {
        // The counter starts from 0 for each check, so the limit of one holds for a single call.
        // Looking for a free ID by trying 1, 2, 3 and so on with a fresh walk each time would pass
        // the limit long before reaching 7.
        node->made = 0;
        check.run();
        EXPECT_LE(node->made, 1) << check.what;
    }
}

TEST_F(MarkerTrackTest, ReadingTakesAtMostTwoOldCycleEventsOutOfTheTrack)
{
    // Three old cycle events go into the stored track and one is left after reading, so just two
    // are taken out, and the position marker behind them is untouched. Which of the three stays is
    // not laid down here.
    for (int32_t i = 0; i < 3; ++i)
        add(marker<MCycleEvent>(i + 1, double(i)));
    add(marker<MMarkerEvent>(4, 10.0));
    // The cast picks the event side of the track, which is an IMarkerTrack as well, before the
    // object is archived.
    IPtr<MMarkerTrackEvent> back = readBack<MMarkerTrackEvent, CmObject>(archived(static_cast<MTrackEvent*>(track)),
                                                                         "MMarkerTrackEvent");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getListNode()->countEvents(), 2);
    EXPECT_TRUE(back->getListNode()->eventAt(0)->isA("MCycleEvent"));
    EXPECT_TRUE(back->getListNode()->eventAt(1)->isA("MMarkerEvent"));
}

// A stored track whose markers of one class share a number is read with the first of them in
// the track's order given the next free number of its kind; a position and a cycle marker may
// share one.
TEST_F(MarkerTrackTest, ReadingRenumbersTheFirstOfTwoMarkersOfAClassSharingANumber)
{
    // In start order the track reads position 2, cycle 1, cycle 1, position 2, cycle 2, position
    // 5. The first position marker changes to 1, as 2 and 5 are taken; the first cycle marker
    // changes to 3, as 1 and 2 are taken. The later holders keep their numbers.
    add(marker<MMarkerEvent>(2, 4.0));
    add(marker<MMarkerEvent>(2, 12.0));
    add(marker<MRangeMarkerEvent>(1, 8.0, 4.0));
    add(marker<MRangeMarkerEvent>(1, 9.0, 4.0));
    add(marker<MRangeMarkerEvent>(2, 20.0, 4.0));
    add(marker<MMarkerEvent>(5, 30.0));
    IPtr<MMarkerTrackEvent> back = readBack<MMarkerTrackEvent, CmObject>(archived(static_cast<MTrackEvent*>(track)),
                                                                         "MMarkerTrackEvent");
    ASSERT_TRUE(back);
    MListNode* node = back->getListNode();
    ASSERT_EQ(node->countEvents(), 6);
    std::vector<std::tuple<std::string, double, int32_t>> read;
    for (int32_t i = 0; i < node->countEvents(); ++i) {
        // Class name and start tell the markers apart without their IDs, which are the values
        // under test.
        auto* event = static_cast<MMarkerEvent*>(node->eventAt(i));
        read.emplace_back(event->className(), event->getStart(), event->getID());
    }
    EXPECT_EQ(read, (std::vector<std::tuple<std::string, double, int32_t>>{{"MMarkerEvent", 4.0, 1},
                                                                           {"MRangeMarkerEvent", 8.0, 3},
                                                                           {"MRangeMarkerEvent", 9.0, 1},
                                                                           {"MMarkerEvent", 12.0, 2},
                                                                           {"MRangeMarkerEvent", 20.0, 2},
                                                                           {"MMarkerEvent", 30.0, 5}}));
}

TEST_F(MarkerTrackTest, MarkerTrackIsNeverCopiedAndTakesNoMixerChannel)
{
    EXPECT_EQ(track->copy(MEvent::kCopyDeep), nullptr);
    EXPECT_TRUE(track->getTrackFlags() & MTrackEvent::kNoMixerChannel);
    EXPECT_TRUE(track->isKind("MARKER"));
    EXPECT_FALSE(track->canRangeEdit());
    // The interface has to be the track's own, so the pointers must be equal; a wrapper object
    // that merely forwards calls would fail here.
    IPtr<IMarkerTrack> face = vorn::queryInterface<IMarkerTrack>(static_cast<FObject*>(static_cast<MTrackEvent*>(track)));
    EXPECT_EQ(face.get(), static_cast<IMarkerTrack*>(track));
}

TEST(MMarkerTrackEvent, TheTrackClassMarkerMakesANamedTrackOnlyForAProjectRoot)
{
    // Registering a second time succeeds too, so callers need not keep track of whether it was
    // done before.
    ASSERT_TRUE(MMarkerTrackEvent::registerTrackClass());
    ASSERT_TRUE(MMarkerTrackEvent::registerTrackClass());
    FComponentDescription* description = FComponentRegistry::instance().findClass("Track Class", "Marker");
    ASSERT_NE(description, nullptr);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    IPtr<CmObject> made = IPtr<CmObject>::adopt(description->createComponent(root.get()));
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->isA("MMarkerTrackEvent"));
    // The new track already knows its project and bears the name "Marker", although it has not
    // been put into the project's track list.
    auto* track = static_cast<MTrackEvent*>(made.get());
    EXPECT_EQ(track->getName().compare(ConstString("Marker")), 0);
    EXPECT_EQ(track->getRoot(), root.get());
    // The context must be a project root. Some other object and a null pointer both give no track,
    // so a caller has to expect null from this class.
    IPtr<MMarkerEvent> notARoot = IPtr<MMarkerEvent>::adopt(new MMarkerEvent);
    EXPECT_FALSE(IPtr<CmObject>::adopt(description->createComponent(notARoot.get())));
    EXPECT_FALSE(IPtr<CmObject>::adopt(description->createComponent(nullptr)));
}

// Giving a marker an ID that another of its kind holds exchanges the two IDs, so the track never
// ends up with a duplicate. Here a goes from 1 to 2 while b takes the 1 set free.
TEST_F(MarkerTrackTest, AnIdTakenByAnotherMarkerIsSwappedAndEachUndoSwapsBack)
{
    MMarkerEvent* a = marker<MMarkerEvent>(1, 0.0);
    MMarkerEvent* b = marker<MMarkerEvent>(2, 4.0);
    MMarkerEvent* cycle = marker<MRangeMarkerEvent>(2, 0.0, 1.0);
    add(a);
    add(b);
    add(cycle);
    IPtr<MMarkerIdCommand> command = IPtr<MMarkerIdCommand>::adopt(new MMarkerIdCommand(a, track, 2, nullptr));
    ASSERT_TRUE(command->executeAsAction(u"Marker ID", root.get()));
    EXPECT_EQ(a->getID(), 2);
    EXPECT_EQ(b->getID(), 1);
    EXPECT_EQ(cycle->getID(), 2) << "a cycle marker's ID is of another kind";
    GActionProcessor* history = root->getActionProcessor();
    // Two rounds show that each undo and redo exchanges the IDs afresh from the state it finds. A
    // command that remembered its values wrongly after the first exchange would fail in the second
    // round.
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_TRUE(history->undo());
        EXPECT_EQ(a->getID(), 1);
        EXPECT_EQ(b->getID(), 2);
        ASSERT_TRUE(history->redo());
        EXPECT_EQ(a->getID(), 2);
        EXPECT_EQ(b->getID(), 1);
    }
}

TEST_F(MarkerTrackTest, AFreeIdIsGivenAndAHolderThatIsNotEditableRefusesTheSwap)
{
    MMarkerEvent* a = marker<MMarkerEvent>(1, 0.0);
    MMarkerEvent* b = marker<MMarkerEvent>(2, 4.0);
    add(a);
    add(b);
    IPtr<MMarkerIdCommand> free = IPtr<MMarkerIdCommand>::adopt(new MMarkerIdCommand(a, track, 5, nullptr));
    // Run directly, without the history. Afterwards the command holds the ID it replaced, 1, which
    // is the value needed to turn the change back.
    ASSERT_TRUE(free->execute());
    EXPECT_EQ(a->getID(), 5);
    EXPECT_EQ(free->getID(), 1);
    // A marker being recorded may not be edited. As the swap would have to change b too, the
    // command must refuse before it touches a, or both would end up with ID 2.
    b->setRecording(true);
    IPtr<MMarkerIdCommand> blocked = IPtr<MMarkerIdCommand>::adopt(new MMarkerIdCommand(a, track, 2, nullptr));
    EXPECT_FALSE(blocked->execute());
    EXPECT_EQ(a->getID(), 5);
    EXPECT_EQ(b->getID(), 2);
    // A command made without a marker or a track fails instead of running on null pointers.
    IPtr<MMarkerIdCommand> empty = IPtr<MMarkerIdCommand>::adopt(new MMarkerIdCommand);
    EXPECT_FALSE(empty->execute());
}

TEST_F(MarkerTrackTest, TheMarkerFaceChangesTheIdInTheMarkerTrackOfTheEditContext)
{
    MMarkerEvent* a = marker<MMarkerEvent>(1, 0.0);
    add(a);
    IPtr<IMarkerObject> face = vorn::queryInterface<IMarkerObject>(static_cast<FObject*>(static_cast<MEvent*>(a)));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->getID(), 1);
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(root->createEditContext(track));
    ASSERT_TRUE(context);
    // Without a command sink the change is made at once, outside the history; a sink of
    // another kind is no command sink.
    EXPECT_EQ(face->changeID(static_cast<FObject*>(context.get()), 3, nullptr), kResultOk);
    EXPECT_EQ(a->getID(), 3);
    IPtr<CmString> stranger = IPtr<CmString>::adopt(new CmString("sink"));
    EXPECT_EQ(face->changeID(static_cast<FObject*>(context.get()), 4, static_cast<FObject*>(stranger.get())),
              kResultOk);
    EXPECT_EQ(a->getID(), 4);
    // Nothing to undo: both changes above went past the history, so whoever calls this way gets no
    // step for them.
    EXPECT_FALSE(root->getActionProcessor()->undo());
    EXPECT_EQ(a->getID(), 4);
    // An edit context made for no track names no marker track, and without one there is no place
    // to look for another holder of the ID. Such a context is refused just as a null one is, and
    // the marker keeps its 4.
    IPtr<MEditContext> projectContext = IPtr<MEditContext>::adopt(root->createEditContext(nullptr));
    EXPECT_EQ(face->changeID(static_cast<FObject*>(projectContext.get()), 5, nullptr), kInvalidArgument);
    EXPECT_EQ(face->changeID(nullptr, 5, nullptr), kInvalidArgument);
    EXPECT_EQ(a->getID(), 4);
}

TEST_F(MarkerTrackTest, AGivenCommandSinkTakesTheIdChangeByItsMode)
{
    // The mode decides two things apart from each other: whether the change is carried out now,
    // and whether the sink keeps the command. Collecting alone leaves the marker at its old ID.
    const struct
    {
        int32_t mode;
        bool performed;
        int32_t kept;
    } cases[] = {
        {MCommandSink::kCollect, false, 1},
        {MCommandSink::kPerformAndCollect, true, 1},
        {MCommandSink::kPerformAndRelease, true, 0},
    };
    int32_t id = 1;
    for (const auto& c : cases) {
        MMarkerEvent* a = marker<MMarkerEvent>(id, 0.0);
        add(a);
        IPtr<IMarkerObject> face = vorn::queryInterface<IMarkerObject>(static_cast<FObject*>(static_cast<MEvent*>(a)));
        ASSERT_TRUE(face);
        IPtr<MEditContext> context = IPtr<MEditContext>::adopt(root->createEditContext(track));
        IPtr<MCommandSink> sink = IPtr<MCommandSink>::adopt(new MCommandSink(c.mode));
        EXPECT_EQ(face->changeID(static_cast<FObject*>(context.get()), id + 1, static_cast<FObject*>(sink.get())),
                  kResultOk);
        EXPECT_EQ(a->getID(), c.performed ? id + 1 : id) << c.mode;
        ASSERT_EQ(sink->countCommands(), c.kept) << c.mode;
        if (c.kept > 0) {
            EXPECT_TRUE(sink->getCommand(0)->isTypeOf("MMarkerIdCommand", true)) << c.mode;
        }
        // None of the modes writes to the history. Recording a command as a step is left to
        // whoever owns the sink.
        EXPECT_FALSE(root->getActionProcessor()->undo()) << c.mode;
        // The markers of earlier cases stay in the track. Starting from 1, 11 and 21 keeps the
        // target IDs 2, 12 and 22 free, so no case turns into a swap with a marker left over from
        // the one before.
        id += 10;
    }
}

TEST(MMarkerEvent, TheClassIdentifiersMakeMarkersAndAnswerTheirMarkerFace)
{
    struct Case
    {
        FUID id;
        const char* className;
    };
    // The position marker's class is registered under the identifier of the marker interface
    // itself, while the range marker has an identifier of its own. Asking the factory for the
    // interface thus makes a position marker.
    const Case cases[] = {{IMarkerObject::iid(), "MMarkerEvent"},
                          {FUID::fromInts(0xB52FC642, 0xAA6F4D32, 0xAFA27CE2, 0x72C1F81B), "MRangeMarkerEvent"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        FUnknown* made = ClassFactory::instance()->createInstance(c.id.data());
        ASSERT_NE(made, nullptr);
        // The factory hands out an untyped pointer that must already be the object's marker
        // interface, since the cast changes nothing at run time. The ID 0 of a new marker shows
        // that the right interface is reached.
        auto* face = static_cast<IMarkerObject*>(made);
        EXPECT_EQ(face->getID(), 0);
        CmObject* object = toCmObject(made);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isA(c.className));
        // The instance was held in a plain pointer, so its reference is given back by hand.
        made->release();
    }
}

// An active project, whose performed actions pass the tracks' constraint tests.
class MarkerMoveTest : public controllertest::ControllerTest
{
};

TEST_F(MarkerMoveTest, AMarkerMovedIntoATrackWhereItsIdIsTakenGetsTheNextFreeIdInTheSameStep)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* from = MMarkerTrackEvent::createNamed();
    MMarkerTrackEvent* into = MMarkerTrackEvent::createNamed();
    ASSERT_TRUE(root->getListNode()->addEvent(from));
    ASSERT_TRUE(root->getListNode()->addEvent(into));
    MMarkerEvent* moving = marker<MMarkerEvent>(1, 2.0);
    MMarkerEvent* staying = marker<MMarkerEvent>(1, 6.0);
    // Holds ID 2 in the target track. A position marker may still take 2, so the moved marker must
    // get exactly that number and not 3.
    MMarkerEvent* cycle = marker<MRangeMarkerEvent>(2, 0.0, 1.0);
    ASSERT_TRUE(from->getListNode()->addEvent(moving));
    ASSERT_TRUE(into->getListNode()->addEvent(staying));
    ASSERT_TRUE(into->getListNode()->addEvent(cycle));
    root->setRoot(root.get());
    ASSERT_TRUE(root->activate());
    root->deliverChanges();

    IPtr<MMoveCommand> move =
        IPtr<MMoveCommand>::adopt(new MMoveCommand(moving, from->getListNode(), into->getListNode(), 2.0, 0));
    // The command just moves the marker. The new ID is added while the action is performed, when
    // the project finds that 1 is taken in the target track.
    ASSERT_TRUE(move->executeAsAction(u"Move Events", root.get()));
    EXPECT_EQ(moving->getParentNode(), into->getListNode());
    EXPECT_EQ(moving->getID(), 2) << "the cycle marker's 2 is of another kind";
    EXPECT_EQ(staying->getID(), 1);
    EXPECT_TRUE(into->isIDUnique(moving));

    ASSERT_TRUE(root->getActionProcessor()->undo());
    // One undo turns back both the move and the new ID. If the numbering were a step of its own,
    // the marker would still be in the target track here.
    EXPECT_EQ(moving->getParentNode(), from->getListNode());
    EXPECT_EQ(moving->getID(), 1);
    EXPECT_EQ(staying->getID(), 1);
    ASSERT_TRUE(root->getActionProcessor()->redo());
    EXPECT_EQ(moving->getParentNode(), into->getListNode());
    EXPECT_TRUE(into->isIDUnique(moving));
    // Ends the activation before the root is released at the end of the test.
    root->deactivate();
}

// A copied range of the marker track pasted later holds its markers with their names and
// lengths, each numbered anew where its ID is taken, in one undoable step.
TEST_F(MarkerMoveTest, PastedMarkersKeepTheirNamesAndLengthsAndGetFreeIds)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* track = MMarkerTrackEvent::createNamed();
    ASSERT_TRUE(root->getListNode()->addEvent(track));
    MMarkerEvent* hit = marker<MMarkerEvent>(1, 1.0);
    hit->setName(ConstString("Hit"));
    MMarkerEvent* verse = marker<MRangeMarkerEvent>(1, 2.0, 1.5);
    verse->setName(ConstString("Verse"));
    ASSERT_TRUE(track->getListNode()->addEvent(hit));
    ASSERT_TRUE(track->getListNode()->addEvent(verse));
    root->setRoot(root.get());
    ASSERT_TRUE(root->activate());
    root->deliverChanges();

    const MContext ctx(MContext(root.get()), track);
    const MEditMethods& methods = track->getEditMethods();
    // The range from 0 s to 4 s takes in the hit at 1 s and the whole verse from 2 s to 3.5 s.
    IPtr<MTransferTrack> transfer =
        IPtr<MTransferTrack>::adopt(methods.copyRange(ctx, 0.0, 4.0, 0, MEditMethods::kCopyPlain, nullptr));
    ASSERT_TRUE(transfer);
    MCommandPreparer preparer(root.get());
    // Pasting at 10 s shifts each marker by 10 s, so they land at 11 s and 12 s. The target range
    // is as long as the copied one.
    ASSERT_TRUE(methods.pasteRange(preparer, ctx, transfer.get(), MRangeTriple::fromSeconds(&ctx, 10.0, 14.0), 0,
                                   MEditMethods::kCopyPlain, nullptr));
    ASSERT_TRUE(preparer.commit(u"Paste"));
    struct Placed
    {
        double start;
        double length;
        int32_t id;
        std::string name;
        // The defaulted comparison lets whole vectors of markers be compared, names included, in
        // one check.
        bool operator==(const Placed&) const = default;
    };
    const auto placed = [&] {
        std::vector<Placed> found;
        for (int32_t i = 0; i < track->getListNode()->countEvents(); ++i) {
            auto* m = static_cast<MMarkerEvent*>(track->getListNode()->eventAt(i));
            found.push_back({m->getStart(), m->getLength(), m->getID(), FString(m->getName()).text8()});
        }
        return found;
    };
    // Both copies get 2, not 2 and 3, because each kind counts for itself. The originals come
    // first and keep their ID 1.
    const std::vector<Placed> pasted = {
        {1.0, 0.0, 1, "Hit"}, {2.0, 1.5, 1, "Verse"}, {11.0, 0.0, 2, "Hit"}, {12.0, 1.5, 2, "Verse"}};
    EXPECT_EQ(placed(), pasted);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(placed(), (std::vector<Placed>{pasted[0], pasted[1]}));
    ASSERT_TRUE(root->getActionProcessor()->redo());
    EXPECT_EQ(placed(), pasted);
    root->deactivate();
}

// The project edit interface inserts a marker into a marker track, one without an ID numbered
// by its kind, and refuses an event of another kind there.
TEST_F(MarkerMoveTest, TheProjectEditInterfaceInsertsMarkersNumberedByTheirKind)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* track = MMarkerTrackEvent::createNamed();
    ASSERT_TRUE(root->getListNode()->addEvent(track));
    ASSERT_TRUE(track->getListNode()->addEvent(marker<MMarkerEvent>(1, 1.0)));
    root->setRoot(root.get());
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(root->createEditContext(track));
    ASSERT_TRUE(context);
    FUnknown* made = ClassFactory::instance()->createInstance(IProjectEdit2::iid().data());
    IPtr<IProjectEdit2> edit = IPtr<IProjectEdit2>::adopt(static_cast<IProjectEdit2*>(made));
    ASSERT_TRUE(edit);
    // An ID of 0 marks a marker without a number. It is given one on insertion: 2 for the position
    // marker, as 1 is taken, and 1 for the cycle marker, whose kind has no marker yet.
    IPtr<MMarkerEvent> position = IPtr<MMarkerEvent>::adopt(marker<MMarkerEvent>(0, 4.0));
    IPtr<MMarkerEvent> cycle = IPtr<MMarkerEvent>::adopt(marker<MRangeMarkerEvent>(0, 6.0, 2.0));
    for (MMarkerEvent* inserted : {position.get(), cycle.get()})
        EXPECT_EQ(edit->insertEvent(static_cast<CmObject*>(context.get()), static_cast<CmObject*>(inserted)), kEditOk);
    // A marker track takes markers and no other events, not even another marker track. The refusal
    // leaves the two accepted inserts in place, and the commit below still carries them out.
    IPtr<MTrackEvent> other = IPtr<MTrackEvent>::adopt(MMarkerTrackEvent::createNamed());
    EXPECT_EQ(edit->insertEvent(static_cast<CmObject*>(context.get()), static_cast<CmObject*>(other.get())),
              kEditInvalidArgument);
    ASSERT_EQ(edit->commit(static_cast<CmObject*>(root.get()), u"Insert"), kEditOk);
    EXPECT_EQ(position->getParentNode(), track->getListNode());
    EXPECT_EQ(cycle->getParentNode(), track->getListNode());
    EXPECT_EQ(position->getID(), 2);
    EXPECT_EQ(cycle->getID(), 1);
}

// A range of all tracks pasted into another project takes its markers into that project's
// marker track, hidden (not in the track list) or placed, and each marker whose ID is taken
// there is numbered anew; the marker track of the project copied from may be either too.
TEST_F(MarkerMoveTest, MarkersPastedIntoAHiddenOrPlacedMarkerTrackGetFreeIds)
{
    // Gives a project's marker track in one of two forms: the hidden one the project already has,
    // or a new one placed in the list and made active. EXPECT_TRUE stands here because an ASSERT
    // cannot be used in a function that returns a value.
    const auto markerTrackOf = [](MRoot& root, bool placed) {
        if (!placed)
            return root.getMarkerTrackEvent();
        MMarkerTrackEvent* track = MMarkerTrackEvent::createNamed();
        EXPECT_TRUE(root.getListNode()->addEvent(track));
        root.setActiveMarkerTrack(track);
        return track;
    };
    for (const bool sourcePlaced : {false, true}) {
        for (const bool placed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "source placed " << sourcePlaced << ", destination placed " << placed);
            IPtr<MRoot> source = IPtr<MRoot>::adopt(test::newProjectRoot());
            MMarkerTrackEvent* from = markerTrackOf(*source, sourcePlaced);
            ASSERT_NE(from, nullptr);
            ASSERT_TRUE(from->getListNode()->addEvent(marker<MMarkerEvent>(1, 1.0)));
            IPtr<MTransferMatrix> matrix =
                IPtr<MTransferMatrix>::adopt(source->copyRange(0.0, 4.0, 0, MEditMethods::kCopyPlain));
            ASSERT_TRUE(matrix);

            IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
            MMarkerTrackEvent* track = markerTrackOf(*root, placed);
            ASSERT_NE(track, nullptr);
            // A hidden track has no parent node. This makes sure that each round really tests the
            // form it is meant to.
            ASSERT_EQ(track->getParentNode() != nullptr, placed);
            MMarkerEvent* held = marker<MMarkerEvent>(1, 5.0);
            ASSERT_TRUE(track->getListNode()->addEvent(held));
            root->setRoot(root.get());
            ASSERT_TRUE(root->activate());
            root->deliverChanges();
            // The paste gathers its commands in the macro, which is then performed as one action.
            // Numbering and insertion therefore go back together with a single undo.
            IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
            ASSERT_TRUE(root->insertTransferMatrix(macro.get(), matrix.get(), 10.0, 0, MEditMethods::kCopyPlain));
            ASSERT_TRUE(macro->executeAsAction(u"Paste", root.get()));
            EXPECT_EQ(root->getMarkerTrackEvent(), track);
            ASSERT_EQ(track->getListNode()->countEvents(), 2);
            // The events stand in start order, so the held marker at 5 s is first and the pasted
            // one at 1 + 10 = 11 s second.
            auto* pasted = static_cast<MMarkerEvent*>(track->getListNode()->eventAt(1));
            EXPECT_EQ(pasted->getStart(), 11.0);
            EXPECT_EQ(pasted->getID(), 2);
            EXPECT_EQ(held->getID(), 1);
            ASSERT_TRUE(root->getActionProcessor()->undo());
            EXPECT_EQ(track->getListNode()->countEvents(), 1);
            EXPECT_EQ(held->getID(), 1);
            root->deactivate();
        }
    }
}

TEST_F(MarkerMoveTest, AnInsertedMarkerTrackTakesOverFromTheUnplacedOneWhichKeepsItsMarkers)
{
    // An unplaced track without markers drops out of the project when another is inserted, adding
    // one track in all. One that holds markers is put into the list as well, making two, so that
    // its markers stay within reach.
    struct Case
    {
        bool unplacedHoldsMarkers;
        int32_t tracksAfterInsert;
    };
    for (const Case c : {Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.unplacedHoldsMarkers);
        IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
        MMarkerTrackEvent* unplaced = root->getMarkerTrackEvent();
        ASSERT_NE(unplaced, nullptr);
        ASSERT_EQ(unplaced->getParentNode(), nullptr);
        // This constructor adds a reference, unlike adopt. The project lets go of an empty
        // unplaced track when the new one takes over, and the checks below still have to read it.
        IPtr<MTrackEvent> unplacedHeld(unplaced);
        MMarkerEvent* kept = nullptr;
        if (c.unplacedHoldsMarkers) {
            kept = marker<MMarkerEvent>(1, 4.0);
            ASSERT_TRUE(unplaced->getListNode()->addEvent(kept));
        }
        const int32_t tracksBefore = root->getListNode()->countEvents();
        root->setRoot(root.get());
        ASSERT_TRUE(root->activate());
        root->deliverChanges();

        MMarkerTrackEvent* placed = MMarkerTrackEvent::createNamed();
        IPtr<MTrackEvent> placedHeld(placed);
        IPtr<MInsertTrackCommand> insert =
            IPtr<MInsertTrackCommand>::adopt(new MInsertTrackCommand(placed, root->getListNode(), -1));
        ASSERT_TRUE(insert->executeAsAction(u"Add Track", root.get()));
        root->deliverChanges();
        // Run after the insert and again after the redo, since both must lead to the same state.
        auto checkInserted = [&] {
            EXPECT_EQ(root->getMarkerTrackEvent(), placed);
            EXPECT_EQ(placed->getParentNode(), root->getListNode());
            EXPECT_EQ(root->getListNode()->countEvents(), tracksBefore + c.tracksAfterInsert);
            if (kept) {
                EXPECT_EQ(unplaced->getParentNode(), root->getListNode()) << "markers are never lost";
                // The old track is put at the very end of the list, behind the inserted one, and
                // its markers stay in its own node.
                EXPECT_EQ(root->getListNode()->eventAt(root->getListNode()->countEvents() - 1), unplaced);
                EXPECT_EQ(kept->getParentNode(), unplaced->getListNode());
                EXPECT_EQ(unplaced->getRoot(), root.get());
            } else {
                EXPECT_EQ(unplaced->getParentNode(), nullptr);
                EXPECT_EQ(unplaced->getRoot(), nullptr);
            }
        };
        checkInserted();

        // Undo must turn back the change of the active track as well as the insertion. The old
        // track is hidden again but belongs to the project, and the inserted one has left the
        // list.
        ASSERT_TRUE(root->getActionProcessor()->undo());
        root->deliverChanges();
        EXPECT_EQ(root->getMarkerTrackEvent(), unplaced);
        EXPECT_EQ(unplaced->getParentNode(), nullptr);
        EXPECT_EQ(unplaced->getRoot(), root.get());
        EXPECT_EQ(placed->getParentNode(), nullptr);
        EXPECT_EQ(root->getListNode()->countEvents(), tracksBefore);
        if (kept) {
            EXPECT_EQ(kept->getParentNode(), unplaced->getListNode());
        }

        ASSERT_TRUE(root->getActionProcessor()->redo());
        root->deliverChanges();
        checkInserted();
        root->deactivate();
    }
}

// The takeover is for an active track that is hidden. When it is already in the list it stays
// active, and the new one is simply a further track, so the list grows by one.
TEST_F(MarkerMoveTest, InsertingAMarkerTrackBesideAPlacedActiveOneChangesNothingElse)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* first = MMarkerTrackEvent::createNamed();
    ASSERT_TRUE(root->getListNode()->addEvent(first));
    root->setActiveMarkerTrack(first);
    root->setRoot(root.get());
    ASSERT_TRUE(root->activate());
    root->deliverChanges();
    const int32_t tracksBefore = root->getListNode()->countEvents();
    MMarkerTrackEvent* second = MMarkerTrackEvent::createNamed();
    IPtr<MInsertTrackCommand> insert =
        IPtr<MInsertTrackCommand>::adopt(new MInsertTrackCommand(second, root->getListNode(), -1));
    ASSERT_TRUE(insert->executeAsAction(u"Add Track", root.get()));
    root->deliverChanges();
    EXPECT_EQ(root->getMarkerTrackEvent(), first);
    EXPECT_EQ(root->getListNode()->countEvents(), tracksBefore + 1);
    root->deactivate();
}

TEST(MActivateFromHiddenCommand, FailsWithoutItsTracksAndIsRecordedAsACommand)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    // The third argument, one of the two tracks, is null here, and the command refuses to run.
    IPtr<MActivateFromHiddenCommand> empty = IPtr<MActivateFromHiddenCommand>::adopt(
        new MActivateFromHiddenCommand(root.get(), root->getMarkerTrackEvent(), nullptr));
    EXPECT_FALSE(empty->execute());
    const MetaClass* record = ClassFactory::instance()->findByName("MActivateFromHiddenCommand");
    ASSERT_NE(record, nullptr);
    // The class record names MCommand as its base, while the object itself also answers to
    // MMacroCommand further down. Code that goes by the record and code that asks the object thus
    // see different levels.
    EXPECT_EQ(record->base, &MCommand::metaClass);
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("MActivateFromHiddenCommand"));
    ASSERT_NE(made.get(), nullptr);
    auto* command = dynamic_cast<MActivateFromHiddenCommand*>(made.get());
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isTypeOf("MMacroCommand", true));
    EXPECT_FALSE(command->execute()) << "an empty command has nothing to activate";
}

TEST(MMarkerEvent, TakingTheCopyMarkAnswersWhetherTheIdIsUniqueInTheMarkerTrack)
{
    IPtr<MMarkerTrackEvent> track = IPtr<MMarkerTrackEvent>::adopt(MMarkerTrackEvent::createNamed());
    MMarkerEvent* original = marker<MMarkerEvent>(3, 1.0);
    ASSERT_TRUE(track->getListNode()->addEvent(original));
    struct Case
    {
        int32_t id;
        bool copied;
        bool answer;
    };
    // A copy with the original's ID 3 answers false, one with the free ID 4 answers true. A marker
    // that is no copy answers false even with a free ID, so false alone does not mean that the
    // number is taken.
    for (const Case c : {Case{3, true, false}, Case{4, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE(c.id);
        MMarkerEvent* copy = c.copied ? static_cast<MMarkerEvent*>(original->clone()) : marker<MMarkerEvent>(c.id, 2.0);
        // Set after cloning, because the clone brings along the original's ID. Changing the ID
        // leaves the copy mark in place, as the next check shows.
        copy->setID(c.id);
        ASSERT_EQ(copy->hasCopyMark(), c.copied);
        ASSERT_TRUE(track->getListNode()->addEvent(copy));
        EXPECT_EQ(copy->takeCopyMark(track->getListNode()), c.answer);
        EXPECT_FALSE(copy->hasCopyMark());
        // The first call clears the mark, so asking again gives false whatever the ID. Whoever
        // needs the answer later has to keep it.
        EXPECT_FALSE(copy->takeCopyMark(track->getListNode())) << "the mark is taken once";
        // The copy is taken out so that the next case meets the original alone. It is still alive
        // after that, and the test releases its reference.
        ASSERT_TRUE(track->getListNode()->removeEvent(copy));
        copy->release();
    }
    // Without a node there is nothing to compare with: the answer is false, yet the mark is
    // cleared all the same.
    IPtr<MMarkerEvent> loose = IPtr<MMarkerEvent>::adopt(static_cast<MMarkerEvent*>(original->clone()));
    EXPECT_FALSE(loose->takeCopyMark(nullptr));
    EXPECT_FALSE(loose->hasCopyMark());
}

TEST_F(MarkerMoveTest, APastedCopyWhoseIdIsTakenGetsTheNextFreeIdInTheSameStep)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* track = MMarkerTrackEvent::createNamed();
    ASSERT_TRUE(root->getListNode()->addEvent(track));
    MMarkerEvent* original = marker<MMarkerEvent>(1, 2.0);
    ASSERT_TRUE(track->getListNode()->addEvent(original));
    root->setRoot(root.get());
    ASSERT_TRUE(root->activate());
    root->deliverChanges();

    // The clone carries the ID 1 and the copy mark. Performing the insert uses up the mark and, as
    // 1 is taken, adds a change to 2 to the same step.
    auto* copy = static_cast<MMarkerEvent*>(original->clone());
    copy->setStart(8.0);
    IPtr<MInsertCommand> paste = IPtr<MInsertCommand>::adopt(new MInsertCommand(copy, track->getListNode()));
    ASSERT_TRUE(paste->executeAsAction(u"Paste", root.get()));
    EXPECT_EQ(copy->getParentNode(), track->getListNode());
    EXPECT_EQ(copy->getID(), 2);
    EXPECT_EQ(original->getID(), 1);
    EXPECT_FALSE(copy->hasCopyMark());

    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(copy->getParentNode(), nullptr);
    // The copy gets back the ID it came with, though the original holds the same number. Turning
    // the change back as an exchange with whoever holds 1 would have given the original a 2.
    EXPECT_EQ(copy->getID(), 1);
    EXPECT_EQ(original->getID(), 1) << "the undo takes no ID from the original";
    ASSERT_TRUE(root->getActionProcessor()->redo());
    EXPECT_EQ(copy->getParentNode(), track->getListNode());
    // The copy mark is already gone, so the redo reaches 2 by repeating the recorded step, not by
    // checking the copy anew.
    EXPECT_EQ(copy->getID(), 2);
    EXPECT_EQ(original->getID(), 1);
    EXPECT_TRUE(track->isIDUnique(copy));
    root->deactivate();
}

TEST_F(MarkerTrackTest, UserAttributesAreReadThroughTheMarkerTrackByTheirType)
{
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(root.get());
    ASSERT_NE(settings, nullptr);
    // The settings belong to the project and hand back the identifier under which each attribute
    // is stored in a marker. The type is kept with the definition, while the marker itself holds
    // plain text.
    const std::string text = settings->addUserAttribute(String("Take Note"), PMarkerAttributeDef::kText);
    const std::string number = settings->addUserAttribute(String("Take Count"), PMarkerAttributeDef::kNumber);
    const std::string yesNo = settings->addUserAttribute(String("Take Done"), PMarkerAttributeDef::kYesNo);
    MMarkerEvent* placed = marker<MMarkerEvent>(1, 0.0);
    add(placed);
    IProjectObject2* face = placed->getProjectObject();

    struct Case
    {
        const std::string* id;
        const char* stored;
        uint16_t kind;
        double expected;
    };
    // The text is turned into the defined type on reading. For a yes/no attribute "0.5" gives 0 by
    // dropping the fraction, and "no" gives 1, as the word itself is not understood. A number may
    // have a decimal comma, so "1,5" is 1.5, and text without a number gives 0.
    const Case cases[] = {
        {&yesNo, "0", FVariant::kInteger, 0}, {&yesNo, "0.5", FVariant::kInteger, 0},
        {&yesNo, "", FVariant::kInteger, 0},  {&yesNo, "no", FVariant::kInteger, 1},
        {&number, "1,5", FVariant::kFloat, 1.5}, {&number, "abc", FVariant::kFloat, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(placed->setUserValue(c.id->c_str(), ConstString(c.stored)));
        FVariant value;
        ASSERT_EQ(face->getAttribute(c.id->c_str(), value), kResultOk);
        // The variant's type is tested as a bit, so further bits beside the wanted one do no harm.
        ASSERT_EQ(value.getType() & c.kind, c.kind);
        EXPECT_DOUBLE_EQ(c.kind == FVariant::kFloat ? value.getFloat() : double(value.getInt()), c.expected);
    }

    ASSERT_TRUE(placed->setUserValue(text.c_str(), ConstString("Verse")));
    FVariant value;
    ASSERT_EQ(face->getAttribute(text.c_str(), value), kResultOk);
    ASSERT_NE(value.getString16(), nullptr);
    EXPECT_EQ(String(value.getString16()), String("Verse"));
    EXPECT_EQ(face->hasAttribute(text.c_str()), kResultOk);

    // Filled with 42 beforehand to show that the failed reads of an undefined attribute and of an
    // unknown type leave the caller's variant as it was.
    FVariant untouched;
    untouched.setInt(42);
    EXPECT_EQ(face->getAttribute("User:999", untouched), 1) << "no definition and no value";
    EXPECT_EQ(face->hasAttribute("User:999"), 1);
    EXPECT_EQ(placed->readUserAttribute(text.c_str(), 7, untouched), 1) << "an unknown type";
    EXPECT_EQ(untouched.getInt(), 42);
    EXPECT_EQ(face->getAttribute(nullptr, untouched), 1);

    // A lower-case prefix is no user attribute name: the event's own list answers.
    EXPECT_EQ(face->hasAttribute("user:1"), 1);

    IPtr<MMarkerEvent> loose = IPtr<MMarkerEvent>::adopt(marker<MMarkerEvent>(2, 0.0));
    ASSERT_TRUE(loose->setUserValue(text.c_str(), ConstString("Chorus")));
    // The value is stored in the marker, but its type is found through the marker track's project.
    // A loose marker therefore cannot read the value in its type, although hasAttribute still
    // finds it.
    EXPECT_EQ(loose->getProjectObject()->getAttribute(text.c_str(), untouched), 1) << "outside a marker track";
    EXPECT_EQ(loose->getProjectObject()->hasAttribute(text.c_str()), kResultOk);
}


TEST_F(MarkerTrackTest, SettingUpTheNodeAgainRenumbersTheFirstOfTwoMarkersSharingAnId)
{
    MMarkerEvent* first = marker<MMarkerEvent>(2, 0.0);
    MMarkerEvent* second = marker<MMarkerEvent>(2, 5.0);
    MMarkerEvent* cycle = marker<MRangeMarkerEvent>(2, 1.0, 2.0);
    MMarkerEvent* other = marker<MMarkerEvent>(1, 3.0);
    add(first);
    add(second);
    add(cycle);
    add(other);
    MListNode* node = track->getListNode();
    // Renumbering does not disturb this walk, because the node orders its events by start and not
    // by ID. The call returns true for markers that keep their number too.
    for (int32_t i = 0; i < node->countEvents(); ++i)
        EXPECT_TRUE(node->eventAt(i)->refreshInNode());
    // When the first marker's turn comes, 1 and 2 are taken among the position markers, so it gets
    // 3. By the time the walk reaches the second at 5 s, it is the sole holder of 2 and keeps it.
    EXPECT_EQ(first->getID(), 3) << "1 and 2 are taken";
    EXPECT_EQ(second->getID(), 2);
    EXPECT_EQ(cycle->getID(), 2) << "a cycle marker may share a position marker's ID";
    EXPECT_EQ(other->getID(), 1);

    IPtr<MMarkerEvent> loose = IPtr<MMarkerEvent>::adopt(marker<MMarkerEvent>(2, 0.0));
    // A marker in no node has nothing to be compared with, so the call returns false and leaves
    // its ID alone.
    EXPECT_FALSE(loose->refreshInNode());
    EXPECT_EQ(loose->getID(), 2);
}

} // namespace
} // namespace vorn
