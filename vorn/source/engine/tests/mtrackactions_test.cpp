// Tests of the track actions: a range edit run over every track of a project, with folders
// passed through, locked tracks left alone, filters, refusals and check-only walks; tracks and
// events switched between linear and musical time.
#include "engine/mtrackactions.h"

#include "audio/edit/meventfilter.h"
#include "automation/mautomationnode.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/meditmethods.h"
#include "engine/mfoldertrack.h"
#include "engine/mmacrocommand.h"
#include "engine/mreplacecommand.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using test::storedProject;
using Starts = std::vector<double>;

// Accepts the tracks it is not told to reject and notes every track it is asked about.
class NotingFilter : public MEventFilter
{
public:
    // A null rejected lets each real event through, so a filter used without setting it only
    // records. The order of asked is the order in which the walk put its questions, which lets
    // tests tell where a walk stopped.
    bool accept(MEvent* event) const override
    {
        asked.push_back(event);
        return event != rejected;
    }
    // Mutable because accept() is const, yet it has to record each call.
    mutable std::vector<MEvent*> asked;
    MEvent* rejected = nullptr;
};

// The project's first track "Piano", a locked track, a folder holding a third track, and a
// fourth track after the folder; each holds a leaf at 1 s and one at 5 s, one second long.
struct ActionProject
{
    // The order of insertion matters: the walk meets Piano, the locked track, the folder's track
    // and then the last one, and tests compare the filter's notes against that order.
    ActionProject()
    {
        locked = addTrack(project.root->getListNode());
        // The lock sits on the track event itself and not on its leaves, so the track as a whole
        // is what an action has to skip.
        locked->setFlags(MEvent::kPositionLocked);
        folder = new MFolderTrack(project.root.get(), ConstString("Folder"));
        project.root->getListNode()->addEvent(folder);
        inFolder = addTrack(folder->getListNode());
        last = addTrack(project.root->getListNode());
        for (MTrackEvent* track : {project.track, locked, inFolder, last}) {
            track->getListNode()->addEvent(test::makeLeaf(1.0));
            track->getListNode()->addEvent(test::makeLeaf(5.0));
        }
    }
    // The destructor body runs before the members are destroyed, so the replacement batch is ended
    // while the project still exists.
    ~ActionProject() { MReplaceCommand::endReplacementBatch(); }

    // The local references to the node and the implementation are released on return, so the track
    // event has to hold its own. The returned pointer is a plain one and stays usable as long as
    // the list keeps the track.
    MTrackEvent* addTrack(MListNode* list)
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        auto* track = new MTrackEvent(node.get(), implementation.get());
        list->addEvent(track);
        return track;
    }
    // Inside the fixture this member hides test::startsOf, so tests can pass a track directly
    // instead of its list node.
    static Starts startsOf(const MTrackEvent* track) { return test::startsOf(track->getListNode()); }

    test::SmallProject project;
    MTrackEvent* locked = nullptr;
    MFolderTrack* folder = nullptr;
    MTrackEvent* inFolder = nullptr;
    MTrackEvent* last = nullptr;
};

// GoogleTest builds a new fixture for each TEST_F, so each of those tests starts from an unedited
// project.
struct ActionTest : ::testing::Test, ActionProject
{
};

TEST(MTrackAction, EveryUnlockedTrackIsEditedAndTheFolderIsPassedThrough)
{
    enum Kind { kInsertTime, kDeleteTime, kDeleteRange, kSplitRange };
    struct Case
    {
        Kind kind;
        double start;
        double length;
        Starts edited;
    };
    // The leaves span 1 to 2 s and 5 to 6 s. Inserting 2 s at 3 s moves the second to 7 s;
    // deleting 1.5 s there pulls it back to 3.5 s. Deleting the range 0.5 to 2.5 s removes the
    // first leaf and shifts nothing. Splitting at 1.5 s and 5.5 s cuts both leaves, giving four
    // starts.
    const Case cases[] = {
        {kInsertTime, 3.0, 2.0, {1.0, 7.0}},
        {kDeleteTime, 3.0, 1.5, {1.0, 3.5}},
        {kDeleteRange, 0.5, 2.0, {5.0}},
        {kSplitRange, 1.5, 4.0, {1.0, 1.5, 5.0, 5.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case commits its edit, so it needs its own project; a shared one would carry the
        // moved leaves into the next case.
        ActionProject bed;
        test::SmallProject& project = bed.project;
        const std::string before = storedProject(project.root.get());
        MCommandPreparer preparer(project.root.get());
        std::unique_ptr<MTrackAction> action;
        switch (c.kind) {
        // The first flag chooses a check without an edit, as the check test shows by passing true;
        // here it is false so that commands are prepared.
        case kInsertTime: action = std::make_unique<MInsertTimeAction>(preparer, c.start, c.length, false, false); break;
        case kDeleteTime: action = std::make_unique<MDeleteTimeAction>(preparer, c.start, c.length, false, false); break;
        case kDeleteRange: action = std::make_unique<MDeleteRangeAction>(preparer, c.start, c.length, false, false); break;
        case kSplitRange: action = std::make_unique<MSplitRangeAction>(preparer, c.start, c.length, false, false); break;
        }
        ASSERT_TRUE(action->runOver(project.root.get()));
        EXPECT_TRUE(action->getResult());
        // Asked before the commit: the locked track must be absent from the prepared commands, not
        // merely look the same afterwards.
        EXPECT_FALSE(preparer.isNodeAffected(bed.locked->getListNode()));
        ASSERT_TRUE(preparer.commit(u"Edit"));
        EXPECT_EQ(ActionProject::startsOf(project.track), c.edited);
        EXPECT_EQ(ActionProject::startsOf(bed.inFolder), c.edited);
        EXPECT_EQ(ActionProject::startsOf(bed.last), c.edited);
        EXPECT_EQ(ActionProject::startsOf(bed.locked), (Starts{1.0, 5.0}));
        // Piano, the locked track, the folder and the last track make four. The folder's inner
        // track is not counted, and the edit must not split or remove the tracks themselves.
        EXPECT_EQ(project.root->getListNode()->countEvents(), 4);
        // The second snapshot is taken here, after the commit, so undo is compared with the text
        // from before the edit and redo with the present state.
        test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
    }
}

TEST_F(ActionTest, ATrackThatRefusesStopsTheWalk)
{
    // Inserting at 3 s would have to move the leaf at 5 s. Locking that leaf makes the first track
    // refuse, although the track itself is not locked.
    project.track->getListNode()->eventAt(1)->setFlags(MEvent::kPositionLocked);
    NotingFilter filter;
    MCommandPreparer preparer(project.root.get());
    MInsertTimeAction action(preparer, 3.0, 2.0, false, false);
    action.setFilter(&filter);
    EXPECT_FALSE(action.runOver(project.root.get()));
    EXPECT_FALSE(action.getResult());
    // One question in total shows that the walk ended at Piano instead of carrying on and
    // reporting the failure at the end.
    EXPECT_EQ(filter.asked, (std::vector<MEvent*>{project.track}));
    EXPECT_FALSE(preparer.isNodeAffected(inFolder->getListNode()));
    EXPECT_FALSE(preparer.isNodeAffected(last->getListNode()));
}

TEST_F(ActionTest, ACheckStopsAtTheFirstTrackThatWouldChangeAndAddsNothing)
{
    // With Piano empty the check finds nothing to change there and has to go on to a later track.
    project.track->getListNode()->clearEvents();
    NotingFilter filter;
    MCommandPreparer preparer(project.root.get());
    MInsertTimeAction action(preparer, 3.0, 2.0, true, false);
    // The action is given a pointer to the filter, so the filter is declared first and outlives
    // it.
    action.setFilter(&filter);
    EXPECT_TRUE(action.runOver(project.root.get()));
    // The locked track and the folder lie between these two, yet neither is put to the filter. The
    // walk ends at the folder's track, whose leaf at 5 s would move, so the last track is not
    // asked.
    EXPECT_EQ(filter.asked, (std::vector<MEvent*>{project.track, inFolder}));
    EXPECT_TRUE(preparer.isEmpty());

    // All leaves end by 6 s, so an insert at 30 s changes no track. For a check, false therefore
    // means that nothing would change, whereas for an edit it reports a refusal.
    MInsertTimeAction late(preparer, 30.0, 2.0, true, false);
    EXPECT_FALSE(late.runOver(project.root.get()));
    EXPECT_TRUE(preparer.isEmpty());
}

TEST_F(ActionTest, ATrackTheFilterRejectsIsLeftAlone)
{
    NotingFilter filter;
    filter.rejected = inFolder;
    MCommandPreparer preparer(project.root.get());
    // The range from 4.5 to 6.5 s covers the whole second leaf, so it is removed without leaving a
    // cut piece.
    MDeleteRangeAction action(preparer, 4.5, 2.0, false, false);
    action.setFilter(&filter);
    ASSERT_TRUE(action.runOver(project.root.get()));
    ASSERT_TRUE(preparer.commit(u"Delete"));
    EXPECT_EQ(startsOf(project.track), (Starts{1.0}));
    EXPECT_EQ(startsOf(inFolder), (Starts{1.0, 5.0}));
    EXPECT_EQ(startsOf(last), (Starts{1.0}));
}

TEST_F(ActionTest, TheTracksOfOneFolderAloneCanBeEdited)
{
    MCommandPreparer preparer(project.root.get());
    MInsertTimeAction action(preparer, 3.0, 2.0, false, false);
    MContext rootContext(project.root.get());
    // Walking a list directly needs the context of its owner, so the folder's context is built on
    // top of the root's.
    MContext folderContext(rootContext, folder);
    ASSERT_TRUE(action.runOver(folder->getListNode(), folderContext));
    ASSERT_TRUE(preparer.commit(u"Insert"));
    EXPECT_EQ(startsOf(inFolder), (Starts{1.0, 7.0}));
    EXPECT_EQ(startsOf(project.track), (Starts{1.0, 5.0}));
    // A null project is answered with false, even on an action that has already run.
    EXPECT_FALSE(action.runOver(nullptr));
}

// The project's track counting seconds holds leaves from 1 s to 2 s and from 3 s to 4 s and a
// part from 5 s to 7 s; an automation track holds a leaf at 1 s. Switched to musical time at 120
// bpm up to 2 s and 60 bpm after, the track's events keep their places in ticks, and so does the
// part, whose content switches with it (its length counts in its content's domain); the
// automation track stays in seconds.
TEST(MSwitchDomainAction, TracksButAutomationSwitchAndKeepTheirEventsInPlace)
{
    test::TempoProject project;
    MListNode* node = project.track->getListNode();
    node->addEvent(test::makeLeaf(1.0, 1.0));
    node->addEvent(test::makeLeaf(3.0, 1.0));
    MPartEvent* part = project.addPart(5.0, 2.0, TTimeDomain::secondsDomain());
    IPtr<MListNode> automationContent = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* automation = new MAutomationTrackEvent(automationContent.get(), implementation.get());
    project.root->getListNode()->addEvent(automation);
    automationContent->addEvent(test::makeLeaf(1.0, 1.0));
    project.root->setRoot(project.root.get());

    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(MEditMethods::switchTracksToDomain(preparer, project.root.get(), project.musical()));
    ASSERT_TRUE(preparer.commit(u"Musical"));
    EXPECT_EQ(node->getDomain().getKind(), kTimeTicks);
    // At 120 bpm a second is 960 ticks, at 60 bpm it is 480. The tempo changes at 2 s, which is
    // tick 1920, so 3 s becomes 1920 + 480 = 2400 and 5 s becomes 1920 + 3 * 480 = 3360.
    EXPECT_EQ(test::startsOf(node), (Starts{960.0, 2400.0, 3360.0}));
    EXPECT_DOUBLE_EQ(node->eventAt(0)->getLength(), 960.0);
    // Both leaves last one second, but this one lies after the tempo change and so takes half as
    // many ticks as the first.
    EXPECT_DOUBLE_EQ(node->eventAt(1)->getLength(), 480.0);
    EXPECT_DOUBLE_EQ(part->getLength(), 960.0);
    EXPECT_EQ(part->getListNode()->getDomain().getKind(), kTimeTicks);
    const MContext rootContext(project.root.get());
    const MContext trackContext(rootContext, project.track);
    // Converted back through the contexts, the part must still cover the same seconds; the
    // tolerance allows for rounding in the tempo conversion.
    EXPECT_NEAR(trackContext.getAbsoluteStart(part), 5.0, 1e-9);
    EXPECT_NEAR(trackContext.getAbsoluteEnd(part), 7.0, 1e-9);
    EXPECT_EQ(automationContent->getDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(test::startsOf(automationContent.get()), (Starts{1.0}));
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
    // The edit must be in force again at this point for the undo to succeed. The node pointer
    // taken before the switch is used once more, so undo has to restore the domain on that same
    // node.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(node->getDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(test::startsOf(node), (Starts{1.0, 3.0, 5.0}));
}

// A musical part at 1 s whose leaf spans ticks 0 to 960 (1 s to 2 s at 120 bpm) switched to
// seconds: the leaf keeps its absolute place.
TEST(MSwitchDomainAction, OneEventSwitchesWithinTheContextOfItsContent)
{
    test::TempoProject project;
    // The start is given in seconds, the domain of the track, while the length of 3840 counts
    // ticks, the domain of the content.
    MPartEvent* part = project.addPart(1.0, 3840.0, project.musical());
    part->getListNode()->addEvent(test::makeLeaf(0.0, 960.0));
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    // A missing macro and a leaf that is in no list are both refused with false.
    EXPECT_FALSE(MEditMethods::switchEventToDomain(nullptr, part, TTimeDomain::secondsDomain()));
    IPtr<test::LeafEvent> loose = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    EXPECT_FALSE(MEditMethods::switchEventToDomain(macro.get(), loose.get(), TTimeDomain::secondsDomain()));
    ASSERT_TRUE(MEditMethods::switchEventToDomain(macro.get(), part, TTimeDomain::secondsDomain()));
    ASSERT_TRUE(macro->execute());
    MEvent* leaf = part->getListNode()->eventAt(0);
    EXPECT_EQ(part->getListNode()->getDomain().getKind(), kTimeSeconds);
    EXPECT_NEAR(leaf->getStart(), 0.0, 1e-9);
    // The leaf covers 1 to 2 s, all before the tempo change, so its 960 ticks become exactly one
    // second.
    EXPECT_NEAR(leaf->getLength(), 1.0, 1e-9);
    IPtr<MMacroCommand> again = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    // Switching to the domain already in force succeeds but records no command. This depends on
    // the first macro having been executed above.
    EXPECT_TRUE(MEditMethods::switchEventToDomain(again.get(), part, TTimeDomain::secondsDomain()));
    EXPECT_TRUE(again->isEmpty());
    ASSERT_TRUE(macro->unexecute());
    EXPECT_EQ(part->getListNode()->getDomain().getKind(), kTimeTicks);
    // The leaf is fetched again, so the check does not rely on the earlier pointer outliving the
    // undo.
    EXPECT_DOUBLE_EQ(part->getListNode()->eventAt(0)->getLength(), 960.0);
}

TEST(MNegateFilter, AcceptsWhatTheInnerFilterRejects)
{
    IPtr<MAutomationTrackEvent> automation = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent);
    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(new MTrackEvent);
    const MEventTypeFilter automationOnly("MAutomationTrackEvent");
    const MEventTypeFilter tracks("MTrackEvent");
    const MNegateFilter notAutomation(&automationOnly);
    // A negation without an inner filter accepts nothing, rather than everything.
    const MNegateFilter nothing(nullptr);
    EXPECT_TRUE(automationOnly.accept(automation.get()));
    EXPECT_FALSE(automationOnly.accept(track.get()));
    // The type filter also accepts derived types: an automation track passes as an MTrackEvent,
    // but a plain track does not pass as an automation track.
    EXPECT_TRUE(tracks.accept(automation.get()));
    EXPECT_FALSE(notAutomation.accept(automation.get()));
    EXPECT_TRUE(notAutomation.accept(track.get()));
    EXPECT_FALSE(nothing.accept(track.get()));
}

} // namespace
} // namespace vorn
