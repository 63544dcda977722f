// Tests of the folder edit methods through the history: deleting, muting and sizing a block of
// a folder's row act on the events of the tracks inside, locked tracks are left alone, and the
// events shown through a selected block count as selected.
#include "engine/mfoldereditmethods.h"

#include "audio/curves/mrange.h"
#include "automation/mautomationnode.h"
#include "automation/tests/testautomation.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "engine/mtrackconnection.h"
#include "engine/mtransfertrack.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testevents.h"
#include "engine/tests/testfolders.h"
#include "engine/tests/testtransfer.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrackeditmethods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using Span = std::pair<double, double>;
using test::storedProject;

// A leaf that may not become shorter than one second.
class OneSecondLeaf : public test::LeafEvent
{
public:
    OneSecondLeaf(double start, double length) : LeafEvent(start, length) {}
    // An event from 2 to 8 answers 7 as the latest start and 3 as the earliest end, so either edge
    // may move until one second is left.
    bool getSizeLimits(const MContext& ctx, int32_t mode, double& startLow, double& startHigh, double& endLow,
                       double& endHigh) const override
    {
        // The base call has to come first: startLow is not set below, so its answer is the one
        // that stays, while the other three limits are overwritten.
        MEvent::getSizeLimits(ctx, mode, startLow, startHigh, endLow, endHigh);
        startHigh = ctx.getAbsoluteEnd(this) - 1.0;
        endLow = ctx.getAbsoluteStart(this) + 1.0;
        endHigh = endHigh_;
        return true;
    }
    // Public so that a test can lower the limit of a single event after adding it. With 12.0 here,
    // a drag of the end to 14 stops at 12.
    double endHigh_ = 8640000.0;

protected:
    // A protected destructor rules out instances on the stack and a plain delete from a test, so
    // the leaves are made with new.
    ~OneSecondLeaf() override = default;
};

// Folder "F" with tracks "A" and "B" in a root with a history; the data track is made on demand.
class FolderEditTest : public ::testing::Test, public test::FolderProject
{
protected:
    ~FolderEditTest() override
    {
        // The installed pointer leads to the deleteOverlaps member of this fixture. It is cleared
        // here, or the edit methods would keep the address of a destroyed object when the next
        // test runs.
        MEditMethods::installDeleteOverlaps(nullptr);
        // The members of this class are destroyed before the FolderProject base, so the folder
        // lets go of the data track while both still exist.
        folder->setDataTrack(nullptr);
    }

    // Takes a start and an end, while the event constructors take a start and a length: add(0,
    // 10.0, 12.0) makes an event of length 2 on the first track. The tests use the returned
    // pointer without ever releasing it.
    template <class Event = test::LeafEvent>
    Event* add(int32_t track, double start, double end)
    {
        auto* event = new Event(start, end - start);
        tracks[size_t(track)]->getListNode()->addEvent(event);
        return event;
    }
    // Must run before block(), methods() or dataContext are used, since the first two dereference
    // data. The tests add their events first, so the blocks are there to be looked up right after
    // this call.
    void makeDataTrack()
    {
        MContext rootContext(root.get());
        MContext folderContext(rootContext, folder);
        data = IPtr<MFolderDataTrack>::adopt(new MFolderDataTrack(folderContext));
        folder->setDataTrack(data.get());
        // The data track is built in the folder's context, but the context handed to the edit
        // methods places it directly under the root.
        dataContext = MContext(rootContext, data.get());
    }
    // The tests look a block up by index each time they need it and keep no pointer to one across
    // a commit.
    MEvent* block(int32_t index) const { return data->getListNode()->eventAt(index); }
    // Gives start and end as stored in the track, in list order. The tests compare the result
    // exactly, so a wrong order fails as well as a wrong time. Events come out by start even when
    // they were added the other way round.
    std::vector<Span> spansOf(int32_t track) const
    {
        std::vector<Span> out;
        MListNode* node = tracks[size_t(track)]->getListNode();
        for (int32_t i = 0; i < node->countEvents(); ++i) {
            MEvent* e = node->eventAt(i);
            out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        }
        return out;
    }
    // Commits, then checks undo and redo give back both states.
    void commitAndCheckHistory(MCommandPreparer& preparer, const std::string& before)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_TRUE(preparer.commit(u"Edit"));
        const std::string after = storedProject(root.get());
        // Without this check an edit that changed nothing would pass, because undo and redo would
        // compare equal states.
        EXPECT_NE(after, before);
        GActionProcessor* history = root->getActionProcessor();
        ASSERT_TRUE(history->undo());
        EXPECT_EQ(storedProject(root.get()), before);
        // The helper ends with the edit applied. Callers can check the edited events straight
        // away, and one more undo leads back to the state in before.
        ASSERT_TRUE(history->redo());
        EXPECT_EQ(storedProject(root.get()), after);
    }
    // The cast relies on the data track answering MFolderEditMethods::forDataTracks(), which the
    // first test checks.
    MFolderEditMethods& methods() const
    {
        return static_cast<MFolderEditMethods&>(data->getEditMethods());
    }

    IPtr<MFolderDataTrack> data;
    MContext dataContext;
    // Installed by address, so once a test has installed it, changing the value switches overlap
    // removal without another install.
    uint8_t deleteOverlaps = 0;
};

// The methods accept a call only if the event is a block and the context is that of the data
// track. Each of the two is broken on its own here, and the empty preparer at the end shows that a
// refused call leaves no command behind.
TEST_F(FolderEditTest, FolderAndDataTracksAnswerTheFolderMethodsForBlocksOnly)
{
    add(0, 0.0, 4.0);
    makeDataTrack();
    EXPECT_EQ(&folder->getEditMethods(), &MFolderEditMethods::forFolderTracks());
    EXPECT_EQ(&data->getEditMethods(), &MFolderEditMethods::forDataTracks());
    // The MIDI track inside the folder answers the methods of its own kind.
    EXPECT_EQ(&tracks[0]->getEditMethods(), &MMidiTrackEditMethods::instance());
    EXPECT_TRUE(methods().ownsEvent(block(0)));
    EXPECT_TRUE(methods().isContentEdit(block(0)));
    // An ordinary event of a track inside the folder, not a block, although block 0 stands for it.
    MEvent* part = tracks[0]->getListNode()->eventAt(0);
    EXPECT_FALSE(methods().ownsEvent(part));
    EXPECT_FALSE(methods().isContentEdit(part));
    MCommandPreparer preparer(root.get());
    EXPECT_FALSE(methods().deleteEvent(preparer, dataContext, part));
    EXPECT_FALSE(methods().setMute(preparer, dataContext, part, true));
    EXPECT_FALSE(methods().setBorder(MEditMethods::kBorderEnd, part, dataContext, preparer, 9.0));
    MContext rootContext(root.get());
    // Here the block is right and the context is wrong: the root context does not lead to the data
    // track.
    EXPECT_FALSE(methods().setBorder(MEditMethods::kBorderEnd, block(0), rootContext, preparer, 9.0));
    EXPECT_TRUE(preparer.isEmpty());
}

// The events 0-4 and 1-3 overlap and share block 0, while 10-12 gets a block of its own and has to
// survive. The second track is locked, so its event stays although the deleted block covers it.
TEST_F(FolderEditTest, DeletingABlockDeletesItsEventsOnUnlockedTracksOnly)
{
    MEvent* a = add(0, 0.0, 4.0);
    MEvent* b = add(1, 1.0, 3.0);
    add(0, 10.0, 12.0);
    tracks[1]->setPermanentLock(true);
    makeDataTrack();
    a->setSelected(true);
    b->setSelected(true);
    // Taken after the events are selected, so the comparison after undo starts from the same state
    // as the edit.
    const std::string before = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().deleteEvent(preparer, dataContext, block(0)));
    // Deselecting happens while the command is being prepared, before any commit, and only for the
    // event that will go. The one on the locked track keeps its selection.
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    commitAndCheckHistory(preparer, before);
    // A second round through the history: the result must hold when the command is undone and
    // redone repeatedly.
    ASSERT_TRUE(root->getActionProcessor()->undo());
    ASSERT_TRUE(root->getActionProcessor()->redo());
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{10.0, 12.0}}));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{1.0, 3.0}}));
}

TEST_F(FolderEditTest, MutingABlockMutesEveryEventItStandsFor)
{
    MEvent* a = add(0, 0.0, 4.0);
    MEvent* b = add(1, 1.0, 3.0);
    MEvent* other = add(1, 10.0, 12.0);
    makeDataTrack();
    const std::string before = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().setMute(preparer, dataContext, block(0), true));
    // setMute only prepares a command, so the event itself is still unmuted until the commit.
    EXPECT_FALSE(a->isMuted());
    commitAndCheckHistory(preparer, before);
    EXPECT_TRUE(a->isMuted());
    EXPECT_TRUE(b->isMuted());
    EXPECT_FALSE(other->isMuted());
    // The block shows its events muted; the other block does not.
    ASSERT_EQ(data->getListNode()->countEvents(), 2);
    EXPECT_TRUE(block(0)->isMuted());
    EXPECT_FALSE(block(1)->isMuted());
    // The block takes its mute state from its events: undoing their mute clears it on the block
    // too, with no separate edit of the block.
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_FALSE(a->isMuted());
    EXPECT_FALSE(block(0)->isMuted());
}

// The four events overlap into one block from 0 to 10, whose end is dragged to 6. The events 0-10
// and 2-8 are cut there. The one from 5.5 may not end before 6.5, so it cannot be cut at 6 and is
// deleted.
TEST_F(FolderEditTest, DraggingTheEndInwardsCutsWhatReachesPastItAndDeletesWhatGetsTooShort)
{
    add<OneSecondLeaf>(0, 0.0, 10.0);
    add<OneSecondLeaf>(1, 2.0, 8.0);
    add<OneSecondLeaf>(1, 5.5, 7.0);
    add<OneSecondLeaf>(0, 1.0, 3.0);
    makeDataTrack();
    ASSERT_EQ(data->getListNode()->countEvents(), 1);
    const std::string before = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().setBorder(MEditMethods::kBorderEnd, block(0), dataContext, preparer, 6.0));
    commitAndCheckHistory(preparer, before);
    // [5.5, 7] would keep half a second: it goes; [1, 3] ends before the new edge and stays.
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 6.0}, {1.0, 3.0}}));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{2.0, 6.0}}));
}

// The block ends at 10 and only the event 0-10 ends there too, so it alone is moved. The event 2-9
// ends inside the block and keeps its length although the drag passes over its end.
TEST_F(FolderEditTest, DraggingAnEdgeOutwardsMovesOnlyTheEventsAtThatEdgeAndStopsAtTheirLimit)
{
    auto* longest = add<OneSecondLeaf>(0, 0.0, 10.0);
    add<OneSecondLeaf>(1, 2.0, 9.0);
    add<OneSecondLeaf>(1, 1.0, 3.0);
    makeDataTrack();
    // The limit is read when the border is set, so it can be lowered after the event is in the
    // track. The drag asks for 14 and gets 12.
    longest->endHigh_ = 12.0;
    const std::string before = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().setBorder(MEditMethods::kBorderEnd, block(0), dataContext, preparer, 14.0));
    commitAndCheckHistory(preparer, before);
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 12.0}}));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{1.0, 3.0}, {2.0, 9.0}}));
}

// The block starts at 2, and so do two of its events. Both move to 1 and keep their ends, while
// the event starting at 3 is inside the block and stays.
TEST_F(FolderEditTest, DraggingTheStartOutwardsMovesTheEventsStartingThereAndStopsAtZero)
{
    add<OneSecondLeaf>(0, 2.0, 10.0);
    add<OneSecondLeaf>(1, 2.0, 5.0);
    add<OneSecondLeaf>(1, 3.0, 6.0);
    makeDataTrack();
    ASSERT_EQ(data->getListNode()->countEvents(), 1);
    const std::string before = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    // A mode without kBorderEnd moves the start of the block.
    ASSERT_TRUE(methods().setBorder(0, block(0), dataContext, preparer, 1.0));
    commitAndCheckHistory(preparer, before);
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{1.0, 10.0}}));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{1.0, 5.0}, {3.0, 6.0}}));

    // Beyond the project's start every event stops at 0.
    MCommandPreparer further(root.get());
    // The first drag has left the block and the same two events starting at 1, so these are again
    // the ones at the edge.
    ASSERT_TRUE(methods().setBorder(0, block(0), dataContext, further, -3.0));
    ASSERT_TRUE(further.commit(u"Size"));
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 10.0}}));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{0.0, 5.0}, {3.0, 6.0}}));
}

// The same drag from 10 to 14 with a limit of 12 as in the test above, but kNoLimits makes the
// methods pass over the limit and the event reaches 14.
TEST_F(FolderEditTest, WithoutLimitsEveryEventAtTheEdgeMovesAllTheWay)
{
    auto* longest = add<OneSecondLeaf>(0, 0.0, 10.0);
    makeDataTrack();
    longest->endHigh_ = 12.0;
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().setBorder(MEditMethods::kBorderEnd | MFolderEditMethods::kNoLimits, block(0), dataContext, preparer,
                                   14.0));
    ASSERT_TRUE(preparer.commit(u"Size"));
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 14.0}}));
}

// Dragging the end of the first block from 4 to 5.5 runs into the event 5-6 of the same track.
// With overlap removal on, that event is cut to start at 5.5.
TEST_F(FolderEditTest, MovedEdgesGetTheirTracksOverlapRemovalWhenItIsOn)
{
    add(0, 0.0, 4.0);
    add(0, 5.0, 6.0);
    makeDataTrack();
    ASSERT_EQ(data->getListNode()->countEvents(), 2);
    deleteOverlaps = 1;
    MEditMethods::installDeleteOverlaps(&deleteOverlaps);
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().setBorder(MEditMethods::kBorderEnd, block(0), dataContext, preparer, 5.5));
    // The overlap removal is queued as a post macro command while the border is being set, so it
    // can be seen here before the commit.
    EXPECT_NE(preparer.getPostMacroCommand(false), nullptr);
    ASSERT_TRUE(preparer.commit(u"Size"));
    // The grown event covers the start of the next one, which loses what it covered.
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 5.5}, {5.5, 6.0}}));

    // The pointer is still installed and only the value behind it changes. The drag to 5.7 would
    // cover part of the event 5.5-6, yet no removal is queued.
    deleteOverlaps = 0;
    MCommandPreparer kept(root.get());
    ASSERT_TRUE(methods().setBorder(MEditMethods::kBorderEnd, block(0), dataContext, kept, 5.7));
    EXPECT_EQ(kept.getPostMacroCommand(false), nullptr);
}

// The event itself is never selected, only its block. The answer is yes only when the folder's
// methods are asked about the folder: asking about the event's own track, or asking the plain
// methods, gives no.
TEST_F(FolderEditTest, EventsShowAsSelectedThroughTheirSelectedBlock)
{
    MEvent* a = add(0, 0.0, 4.0);
    MEvent* later = add(1, 10.0, 12.0);
    makeDataTrack();
    block(0)->setSelected(true);
    EXPECT_TRUE(methods().isSelectedInTrack(folder, a));
    EXPECT_FALSE(methods().isSelectedInTrack(folder, later));
    EXPECT_FALSE(methods().isSelectedInTrack(tracks[0], a));
    EXPECT_FALSE(MEditMethods::plainEvents().isSelectedInTrack(folder, a));
}

// The two numbers are a start and a length, so 3.0 and 4.0 mean the edges 3 and 7. The event 0-10
// is cut at both, 2-4 only at 3 and 6-8 only at 7, while 12-14 lies outside.
TEST_F(FolderEditTest, SplittingARangeSplitsEveryTrackOfACollapsedFolderAtBothEdges)
{
    add(0, 0.0, 10.0);
    add(1, 2.0, 4.0);
    add(1, 6.0, 8.0);
    add(1, 12.0, 14.0);
    makeDataTrack();
    folder->setExpanded(false, true);
    const std::string before = storedProject(root.get());

    // A test adds nothing and tells whether anything would be split.
    MCommandPreparer test(root.get());
    EXPECT_TRUE(methods().splitRange(test, dataContext, 3.0, 4.0, true, false, nullptr));
    // The range 10.5-11.5 falls into the gap between 10 and 12, so neither edge hits an event.
    EXPECT_FALSE(methods().splitRange(test, dataContext, 10.5, 1.0, true, false, nullptr));
    EXPECT_TRUE(test.isEmpty());

    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().splitRange(preparer, dataContext, 3.0, 4.0, false, false, nullptr));
    commitAndCheckHistory(preparer, before);
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 3.0}, {3.0, 7.0}, {7.0, 10.0}}));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{2.0, 3.0}, {3.0, 4.0}, {6.0, 7.0}, {7.0, 8.0}, {12.0, 14.0}}));
}

// An expanded folder shows its tracks, and a split that also involves other tracks is refused for
// the folder. The preparer's contexts decide this: with the data track's context as the only one,
// the split goes ahead.
TEST_F(FolderEditTest, AnExpandedFolderSplitsOnlyWhenItIsTheOnlyTrackOfTheOperation)
{
    add(0, 0.0, 10.0);
    add(1, 0.0, 10.0);
    tracks[1]->setPermanentLock(true);
    makeDataTrack();
    ASSERT_TRUE(folder->isExpanded());
    MCommandPreparer several(root.get());
    EXPECT_FALSE(methods().splitRange(several, dataContext, 5.0, 1.0, false, false, nullptr));
    EXPECT_TRUE(several.isEmpty());
    // Testing is allowed either way.
    EXPECT_TRUE(methods().splitRange(several, dataContext, 5.0, 1.0, true, false, nullptr));

    MCommandPreparer alone(root.get());
    // The preparer is given the address of the context. dataContext is a member of the fixture and
    // so outlives the preparer.
    alone.addContext(&dataContext);
    ASSERT_TRUE(methods().splitRange(alone, dataContext, 5.0, 1.0, false, false, nullptr));
    ASSERT_TRUE(alone.commit(u"Split"));
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 5.0}, {5.0, 6.0}, {6.0, 10.0}}));
    // The locked track is left whole.
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{0.0, 10.0}}));

    // Only a data track's context is taken.
    MCommandPreparer other(root.get());
    MContext rootContext(root.get());
    EXPECT_FALSE(methods().splitRange(other, rootContext, 5.0, 1.0, false, false, nullptr));
    // The plain methods find nothing to split in an empty context.
    EXPECT_TRUE(MEditMethods::plainEvents().splitRange(other, MContext(), 5.0, 1.0, false, false, nullptr));
    EXPECT_TRUE(other.isEmpty());
}

// Inserting 5 to 7 cuts the event 0-10 at 5 and moves its second part to 7-12. The event 6-8 moves
// by the same 2 seconds, and 2-4 ends before the insert and stays.
TEST_F(FolderEditTest, InsertingTimeInACollapsedFolderMovesTheEventsOfEveryUnlockedTrackInside)
{
    add(0, 0.0, 10.0);
    add(1, 2.0, 4.0);
    add(1, 6.0, 8.0);
    makeDataTrack();
    folder->setExpanded(false, true);
    const std::string before = storedProject(root.get());
    MContext rootContext(root.get());
    MContext folderContext(rootContext, folder);
    MFolderEditMethods& folderMethods = static_cast<MFolderEditMethods&>(folder->getEditMethods());
    // Unlike splitRange, which takes a start and a length, this range is given by its start and
    // end.
    const MRangeTriple range = MRangeTriple::fromSeconds(&folderContext, 5.0, 7.0);

    // The data track's context and the folder's own give the same edit.
    for (const MContext* context : {&dataContext, &folderContext}) {
        MCommandPreparer preparer(root.get());
        ASSERT_TRUE(folderMethods.insertTime(preparer, *context, range, false, false, nullptr));
        commitAndCheckHistory(preparer, before);
        EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 5.0}, {7.0, 12.0}}));
        EXPECT_EQ(spansOf(1), (std::vector<Span>{{2.0, 4.0}, {8.0, 10.0}}));
        // Undone in each round, so that the second context starts from the same project as the
        // first.
        ASSERT_TRUE(root->getActionProcessor()->undo());
        ASSERT_EQ(storedProject(root.get()), before);
    }

    // Expanded, the tracks inside take the insert themselves.
    folder->setExpanded(true, true);
    MCommandPreparer expanded(root.get());
    expanded.addContext(&dataContext);
    // Being the only context of the preparer does not help here, in contrast to splitting and
    // deleting: an expanded folder refuses the insert.
    EXPECT_FALSE(folderMethods.insertTime(expanded, dataContext, range, false, false, nullptr));
    EXPECT_TRUE(expanded.isEmpty());
    // Only a folder's or its data track's context is taken.
    folder->setExpanded(false, true);
    MContext trackContext(folderContext, tracks[0]);
    EXPECT_FALSE(folderMethods.insertTime(expanded, trackContext, range, false, false, nullptr));
    EXPECT_FALSE(folderMethods.insertTime(expanded, rootContext, range, false, false, nullptr));
    EXPECT_TRUE(expanded.isEmpty());
}

// Both calls take a start and a length, so 5.0 and 4.0 cover 5 to 9. The event 6-8 goes in either
// case. Deleting time then moves 12-14 back by 4 to 8-10, while deleting the range leaves it in
// place.
TEST_F(FolderEditTest, DeletingTimeOrARangeActsOnEveryTrackOfTheFolder)
{
    add(0, 0.0, 10.0);
    add(1, 2.0, 4.0);
    add(1, 6.0, 8.0);
    add(1, 12.0, 14.0);
    tracks[0]->setPermanentLock(true);
    makeDataTrack();
    folder->setExpanded(false, true);
    const std::string before = storedProject(root.get());

    MCommandPreparer deleteTime(root.get());
    ASSERT_TRUE(methods().deleteTime(deleteTime, dataContext, 5.0, 4.0, false, false, nullptr));
    commitAndCheckHistory(deleteTime, before);
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 10.0}})) << "the locked track is left alone";
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{2.0, 4.0}, {8.0, 10.0}})) << "the gap closes";
    ASSERT_TRUE(root->getActionProcessor()->undo());

    MCommandPreparer deleteRange(root.get());
    ASSERT_TRUE(methods().deleteRange(deleteRange, dataContext, 5.0, 4.0, false, nullptr, false));
    commitAndCheckHistory(deleteRange, before);
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{2.0, 4.0}, {12.0, 14.0}})) << "the gap stays";
    ASSERT_TRUE(root->getActionProcessor()->undo());
    ASSERT_EQ(storedProject(root.get()), before);

    // Expanded: only as the only track of the operation, or when only checking.
    folder->setExpanded(true, true);
    MCommandPreparer several(root.get());
    EXPECT_FALSE(methods().deleteTime(several, dataContext, 5.0, 4.0, false, false, nullptr));
    EXPECT_FALSE(methods().deleteRange(several, dataContext, 5.0, 4.0, false, nullptr, false));
    EXPECT_TRUE(several.isEmpty());
    // The same call that was refused just above succeeds when it only checks.
    EXPECT_TRUE(methods().deleteRange(several, dataContext, 5.0, 4.0, true, nullptr, false));
    EXPECT_TRUE(several.isEmpty()) << "a check adds nothing";
    MCommandPreparer alone(root.get());
    alone.addContext(&dataContext);
    ASSERT_TRUE(methods().deleteRange(alone, dataContext, 5.0, 4.0, false, nullptr, false));
    ASSERT_TRUE(alone.commit(u"Delete"));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{2.0, 4.0}, {12.0, 14.0}}));
}

TEST_F(FolderEditTest, CopyingSelectedBlocksGivesOneTransferRelativeToTheReferencePosition)
{
    add(0, 0.0, 10.0);
    add(1, 2.0, 4.0);
    add(1, 6.0, 8.0);
    add(1, 20.0, 22.0);
    makeDataTrack();
    folder->setExpanded(false, true);
    ASSERT_EQ(data->getListNode()->countEvents(), 2) << "blocks 0-10 and 20-22";
    // Gives one list of event starts per track of the transfer. A track without events still gives
    // an empty list, so the positions match the folder's tracks. A null or non-folder transfer
    // gives no lists at all.
    auto startsOf = [](MTransferTrack* transfer) {
        std::vector<std::vector<double>> out;
        if (!transfer || !transfer->isFolder())
            return out;
        for (MTransferTrack* child : linksOf<MTransferTrack>(static_cast<MTransferFolder*>(transfer)->getChildren())) {
            std::vector<double> starts;
            for (CmIDLink* link = child->getEvents().getHead(); link; link = link->getNext())
                starts.push_back(static_cast<MEvent*>(link)->getStart());
            out.push_back(starts);
        }
        return out;
    };
    MFolderEditMethods& folderMethods = static_cast<MFolderEditMethods&>(folder->getEditMethods());
    // An event that is in no track and is not a block. The copy has to pass over it when it is
    // mixed in with blocks.
    IPtr<test::LeafEvent> stranger = IPtr<test::LeafEvent>::adopt(new test::LeafEvent(1.0, 1.0));

    // Both blocks from the folder's start: one transfer with every event in place.
    IPtr<MTransferTrack> both = IPtr<MTransferTrack>::adopt(
        folderMethods.copyBlocks(*data, 0.0, dataContext, {block(0), stranger.get(), block(1)}, 0, nullptr));
    // The first track has its event at 0, and the second has those of both blocks, with the
    // stranger's start of 1 nowhere.
    EXPECT_EQ(startsOf(both.get()), (std::vector<std::vector<double>>{{0.0}, {2.0, 6.0, 20.0}}));

    // The second block alone, from a reference of 18 s.
    IPtr<MTransferTrack> second =
        IPtr<MTransferTrack>::adopt(folderMethods.copyBlocks(*data, 18.0, dataContext, {block(1)}, 0, nullptr));
    // The event at 20 lies 2 seconds after the reference of 18. The first track has nothing in
    // this block but is still represented, by an empty list.
    EXPECT_EQ(startsOf(second.get()), (std::vector<std::vector<double>>{{}, {2.0}}));

    EXPECT_EQ(folderMethods.copyBlocks(*data, 0.0, dataContext, {stranger.get()}, 0, nullptr), nullptr)
        << "no block selected";
    // The original events stay where they were.
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{2.0, 4.0}, {6.0, 8.0}, {20.0, 22.0}}));
}

// Both positions lie inside the event 0-10, so an ordinary track would have something to cut. The
// folder's methods refuse even so and prepare nothing.
TEST_F(FolderEditTest, AFolderHasNothingToCropOrTrim)
{
    add(0, 0.0, 10.0);
    makeDataTrack();
    folder->setExpanded(false, true);
    const std::string before = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    EXPECT_FALSE(methods().cropRange(preparer, dataContext, 2.0, 4.0, false, nullptr));
    ASSERT_GT(data->getListNode()->countEvents(), 0);
    EXPECT_FALSE(methods().trimAt(preparer, true, block(0), dataContext, 3.0, false));
    EXPECT_TRUE(preparer.isEmpty());
    EXPECT_EQ(storedProject(root.get()), before);
}

// Tried with both kinds of folder methods and with a block as well as a folder as the source. The
// refusal also leaves the target list empty.
TEST_F(FolderEditTest, NothingIsCopiedIntoAFoldersContainer)
{
    add(0, 0.0, 10.0);
    makeDataTrack();
    const std::vector<MEvent*> source = {block(0), folder};
    for (MFolderEditMethods* kind : {&MFolderEditMethods::forFolderTracks(), &MFolderEditMethods::forDataTracks()}) {
        std::vector<MEvent*> target;
        EXPECT_FALSE(kind->copyEvents(root.get(), source, target, MEvent::kCopyDeep, false));
        EXPECT_TRUE(target.empty());
    }
}

TEST_F(FolderEditTest, ARangePastedThroughTheDataTrackGoesIntoTheFoldersTracks)
{
    // The constructor takes a start and a length, so this part runs from 1 to 3. Pasted at 10 it
    // has to run from 11 to 13.
    auto* part = new MMidiPartEvent(1.0, 2.0);
    tracks[0]->getListNode()->addEvent(part);
    part->setRoot(root.get());
    part->getListNode()->addEvent(new MMidiNote(0.0, 0.5, 60));
    makeDataTrack();
    const std::vector<Span> before = spansOf(0);
    IPtr<MTransferTrack> copied = IPtr<MTransferTrack>::adopt(methods().copyRange(dataContext, 0.0, 4.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    ASSERT_TRUE(copied->isFolder());
    // Taken after the copy, so the history check below covers the paste alone.
    const std::string stored = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(methods().pasteRange(preparer, dataContext, copied.get(),
                                     MRangeTriple::fromSeconds(&dataContext, 10.0, 14.0), 0, 0, nullptr));
    // The pasted range becomes the data track's selection while the paste is being prepared, which
    // is why it is checked before the commit.
    auto* selection = static_cast<MRange*>(data->getObjectAttribute(MFolderDataTrack::kIdSelection));
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->start, 10.0);
    EXPECT_EQ(selection->end, 14.0);
    commitAndCheckHistory(preparer, stored);
    EXPECT_EQ(folder->getListNode()->countEvents(), 2) << "no track is made for a partner that is there";
    const std::vector<Span> after = spansOf(0);
    ASSERT_EQ(after.size(), before.size() + 1);
    const MContext trackContext(MContext(MContext(root.get()), folder), tracks[0]);
    EXPECT_NEAR(trackContext.getAbsoluteStart(tracks[0]->getListNode()->eventAt(1)), 11.0, 1e-9);
    EXPECT_NEAR(trackContext.getAbsoluteEnd(tracks[0]->getListNode()->eventAt(1)), 13.0, 1e-9);
}

TEST_F(FolderEditTest, APasteIntoANodeThatTakesNoTracksIsRefusedOnlyWhereATrackMustBeMade)
{
    add<MMidiPartEvent>(0, 1.0, 3.0);
    IPtr<MTransferTrack> copied = IPtr<MTransferTrack>::adopt(
        folder->getEditMethods().copyRange(MContext(MContext(root.get()), folder), 0.0, 4.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    // Folder "G" keeps its MIDI tracks in a plain list, which takes no new tracks: the copies of
    // "A" and "B" need two partners there.
    for (const int32_t partners : {0, 1, 2}) {
        SCOPED_TRACE(partners);
        auto* other = new MFolderTrack(root.get(), ConstString("G"));
        root->getListNode()->addEvent(other);
        // Replaces the folder's own list before any track is added, so the partners go into the
        // plain list.
        other->setListNode(IPtr<MListNode>::adopt(new MListNode).get());
        std::vector<MTrackEvent*> inside;
        for (int32_t i = 0; i < partners; ++i) {
            inside.push_back(new MMidiTrackEvent(ConstString("M")));
            other->getListNode()->addEvent(inside.back());
        }
        other->setRoot(root.get());
        const MContext otherContext(MContext(root.get()), other);
        MCommandPreparer preparer(root.get());
        const bool pasted = other->getEditMethods().pasteRange(
            preparer, otherContext, copied.get(), MRangeTriple::fromSeconds(&otherContext, 10.0, 14.0), 0, 0, nullptr);
        // With one partner the paste is refused as a whole: nothing is prepared for the copy that
        // would have found its track. With two, no track has to be made and the plain list is no
        // obstacle.
        EXPECT_EQ(pasted, partners == 2);
        EXPECT_EQ(preparer.isEmpty(), partners < 2);
        if (partners < 2)
            continue;
        ASSERT_TRUE(preparer.commit(u"Paste"));
        EXPECT_EQ(other->getListNode()->countEvents(), 2);
        ASSERT_EQ(inside[0]->getListNode()->countEvents(), 1);
        const MContext partnerContext(otherContext, inside[0]);
        // The part began 1 second into the copied range, so it lands at 10 + 1.
        EXPECT_NEAR(partnerContext.getAbsoluteStart(inside[0]->getListNode()->eventAt(0)), 11.0, 1e-9);
    }
}

// The source tracks each have a lane for parameter 7, one with a point at 1 and one with a point
// at 3. As both copies end up in the same track, the paste must make one lane for the parameter
// and not two.
TEST_F(FolderEditTest, TracksPastedByPositionIntoOneTrackShareOneNewLanePerParameter)
{
    test::addLane(tracks[0], 7, {{1.0, 0.2f}});
    test::addLane(tracks[1], 7, {{3.0, 0.8f}});
    IPtr<MTransferTrack> copied = IPtr<MTransferTrack>::adopt(
        folder->getEditMethods().copyRange(MContext(MContext(root.get()), folder), 0.0, 4.0, 0, 0, nullptr));
    ASSERT_TRUE(copied);
    // Folder "G" holds MIDI track "M" and a track of another kind: both copies go into "M".
    auto* other = new MFolderTrack(root.get(), ConstString("G"));
    root->getListNode()->addEvent(other);
    auto* midi = new MMidiTrackEvent(ConstString("M"));
    other->getListNode()->addEvent(midi);
    midi->setRoot(root.get());
    midi->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode(root.get(), MTrackConnection())).get());
    // This track shares its name with the source track "A" but is of another kind, so it must
    // receive neither copy.
    other->getListNode()->addEvent(new test::LeafTrack("A", TTimeDomain::secondsDomain()));
    const std::string before = storedProject(root.get());
    const MContext otherContext(MContext(root.get()), other);
    MCommandPreparer preparer(root.get());
    ASSERT_TRUE(other->getEditMethods().pasteRange(preparer, otherContext, copied.get(),
                                                   MRangeTriple::fromSeconds(&otherContext, 10.0, 14.0),
                                                   MFolderEditMethods::kPasteByPosition, 0, nullptr));
    commitAndCheckHistory(preparer, before);
    MAutomationNode* automation = midi->getAutomationNode();
    ASSERT_EQ(automation->countEvents(), 1);
    // The one lane takes both copies over the one range: the second overwrites the first's.
    const test::Points points = test::pointsOf(automation->eventAt(0));
    // The point from 3 arrives at 10 + 3 with its value. The one from 1 would be at 11, but the
    // second copy has replaced the whole range.
    EXPECT_NE(std::find(points.begin(), points.end(), test::Points::value_type{13.0, 0.8f}), points.end());
    EXPECT_EQ(std::find(points.begin(), points.end(), test::Points::value_type{11.0, 0.2f}), points.end());
}

// The first block covers both tracks from 0 to 3.5. On the first track 0-2 and 1-3 become 0-3, on
// the second 0.5-1.5 and 1.2-2.8 become 0.5-2.8. Nothing is joined across tracks, and the
// overlapping pair at 10 belongs to the unselected block.
TEST_F(FolderEditTest, GluingBlocksGluesTheEventsOfEachTrackSeparately)
{
    add<MMidiPartEvent>(0, 0.0, 2.0);
    add<MMidiPartEvent>(0, 1.0, 3.0);
    auto* locked = add<MMidiPartEvent>(0, 2.5, 3.5);
    // The flag is added to those already set. It keeps this part out of the glue although it
    // overlaps its neighbour in the same block.
    locked->setFlags(locked->getFlags() | MEvent::kOthersLocked);
    add<MMidiPartEvent>(1, 0.5, 1.5);
    add<MMidiPartEvent>(1, 1.2, 2.8);
    add<MMidiPartEvent>(1, 10.0, 12.0);
    add<MMidiPartEvent>(1, 11.0, 13.0);
    makeDataTrack();
    ASSERT_EQ(data->getListNode()->countEvents(), 2);
    const std::string before = storedProject(root.get());
    MCommandPreparer preparer(root.get());
    // Only the first block is selected; a track event in the selection is passed over.
    ASSERT_TRUE(methods().glue(preparer, {block(0), tracks[0]}, &dataContext, false));
    commitAndCheckHistory(preparer, before);
    EXPECT_EQ(spansOf(0), (std::vector<Span>{{0.0, 3.0}, {2.5, 3.5}}));
    EXPECT_EQ(spansOf(1), (std::vector<Span>{{0.5, 2.8}, {10.0, 12.0}, {11.0, 13.0}}));
}

// Two ways to fail: a single event has no partner, and a MIDI part does not merge with a leaf.
// Neither may leave a command in the preparer.
TEST_F(FolderEditTest, TheBaseGlueNeedsTwoEventsThatMerge)
{
    MEvent* a = add<MMidiPartEvent>(0, 0.0, 2.0);
    MEvent* leaf = add(0, 3.0, 4.0);
    MCommandPreparer preparer(root.get());
    MContext rootContext(root.get());
    MContext folderContext(rootContext, folder);
    MContext trackContext(folderContext, tracks[0]);
    EXPECT_FALSE(MEditMethods::plainEvents().glue(preparer, {a}, &trackContext, false));
    EXPECT_FALSE(MEditMethods::plainEvents().glue(preparer, {a, leaf}, &trackContext, false));
    EXPECT_TRUE(preparer.isEmpty());
}

} // namespace
} // namespace vorn
