// Tests of the root updater: changes worked out once per burst at the program's idle pass, the
// constraint test with edit hooks, and recorded takes becoming undo steps.
#include "engine/mrootupdater.h"

#include "automation/mautomationnode.h"
#include "base/tests/testchangehub.h"
#include "base/updatehandler.h"
#include "engine/iprojectedit.h"
#include "engine/meditcontext.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mpartevent.h"
#include "engine/mroot.h"
#include "engine/mtracklist.h"
#include "engine/tests/testcommands.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/menus/gaction.h"
#include "midi/mmidievents.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using test::SmallProject;

// A second track of the project whose edit methods take the events given to it.
MTrackEvent* addAcceptingTrack(MRoot* root)
{
    // The local pointers give up their references when the function returns; the track event has
    // to hold its own to keep node and track alive.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* track = new test::AcceptingTrackEvent(node.get(), implementation.get());
    root->getListNode()->addEvent(track);
    return track;
}

// Hears the change announcements of one object and notes its pending bits (for a node) and the
// wait cursor at that moment.
class ChangeSpy : public CmObject
{
public:
    // The watched object is held by a plain pointer and is used again in the destructor, so it has
    // to outlive the spy. The tests declare their spies after the objects they watch, which are
    // then destroyed later.
    explicit ChangeSpy(FObject* watched) : watched_(watched) { FObject::addDependent(watched_, this); }
    ~ChangeSpy() override { FObject::removeDependent(watched_, this); }

    void onChanged(CmObject* changedObject, int32_t message) override
    {
        messages.push_back(message);
        // An object that is no node adds nothing to pending, so this list can be shorter than
        // messages.
        if (auto* node = dynamic_cast<MDataNode*>(changedObject))
            pending.push_back(node->getPending());
        UDesktop* desktop = UDesktop::peek();
        waitCursor.push_back(desktop && desktop->isWaitCursor());
        // The reaction runs last, when this message is already noted. It can therefore tell the
        // first announcement from later ones by the number of messages.
        if (reaction)
            reaction();
    }

    std::vector<int32_t> messages;
    std::vector<uint32_t> pending;
    std::vector<bool> waitCursor;
    std::function<void()> reaction;

private:
    FObject* watched_;
};

// A project in the program: a controller whose idle pass delivers the deferred changes.
class RootUpdaterTest : public controllertest::ControllerTest
{
protected:
    MPartEvent* addPart(MListNode* node, double start)
    {
        // The part runs for 4 units from start and has an empty content node of its own. The list
        // it is added to owns it, so the returned pointer is valid while the part stays there.
        auto* part = new MPartEvent;
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
        part->setListNode(content.get());
        part->setStart(start);
        part->setLength(4.0);
        node->addEvent(part);
        return part;
    }
    // Deferred changes are delivered in the controller's idle pass; a test that leaves this out
    // still sees the state before delivery.
    void idle() { controller().idle(false); }

    SmallProject project;
};

TEST_F(RootUpdaterTest, AChangeInsideAPartReachesTheTrackAndTheRootOnceAtIdle)
{
    MPartEvent* part = addPart(project.trackNode(), 1.0);
    // Until a project has been activated its nodes complete their changes at once, so without this
    // nothing would be queued.
    ASSERT_TRUE(project.root->activate());
    // Delivers what adding the part and activating left pending, so that the spies hear the edits
    // below and nothing else.
    idle();
    ChangeSpy partSpy(part->getListNode());
    ChangeSpy trackSpy(project.trackNode());
    ChangeSpy rootSpy(project.root.get());

    part->getListNode()->addEvent(test::makeLeaf(0.5));
    part->getListNode()->addEvent(test::makeLeaf(1.5));
    // Both leaves went into the same node, which is queued once however often it changes before
    // the next pass.
    EXPECT_EQ(project.root->countChangedNodes(), 1);
    EXPECT_TRUE(rootSpy.messages.empty());

    idle();
    EXPECT_EQ(project.root->countChangedNodes(), 0);
    ASSERT_EQ(partSpy.messages, std::vector<int32_t>{kMsgChanged});
    ASSERT_EQ(trackSpy.messages, std::vector<int32_t>{kMsgChanged});
    EXPECT_EQ(rootSpy.messages, std::vector<int32_t>{kMsgChanged});
    // These bits have to travel unchanged from the part's node to the track's node. Others may
    // differ, so they are masked out of the comparison.
    const uint32_t passed = MDataNode::kModified | MDataNode::kChanged | MDataNode::kChildOfTrackChanged;
    EXPECT_EQ(trackSpy.pending.front() & passed, partSpy.pending.front() & passed);
    EXPECT_NE(trackSpy.pending.front() & MDataNode::kModified, 0u);
    // Delivered nodes are done: nothing is pending any more.
    EXPECT_EQ(part->getListNode()->getPending(), 0u);
    EXPECT_EQ(project.trackNode()->getPending(), 0u);
    EXPECT_EQ(project.root->getListNode()->getPending(), 0u);

    // A pass with nothing queued must stay silent; a bit or queue entry left behind would bring a
    // second message.
    idle();
    EXPECT_EQ(rootSpy.messages.size(), 1u);
}

TEST_F(RootUpdaterTest, ARenamedOrInvalidatedPartChangesItsEventInTheTrackAndTheRootHearsOfIt)
{
    // Neither change adds or removes an event in the part, yet what the track shows of the part is
    // no longer right.
    const std::function<void(MDataNode*)> changes[] = {
        [](MDataNode* node) { node->invalidateContent(); },
        [](MDataNode* node) { node->setName(ConstString("Verse")); },
    };
    ASSERT_TRUE(project.root->activate());
    for (const auto& change : changes) {
        // Each round uses a part of its own, and the idle pass after it clears the news of its
        // insertion before the spies are attached.
        MPartEvent* part = addPart(project.trackNode(), 1.0);
        idle();
        ChangeSpy trackSpy(project.trackNode());
        ChangeSpy rootSpy(project.root.get());

        change(part->getListNode());
        idle();
        // The part's event changed in the track's list: the track's node shows it as a change of
        // a child of a track, and passes it on.
        ASSERT_EQ(trackSpy.pending.size(), 1u);
        const uint32_t childOfTrack = MDataNode::kChanged | MDataNode::kChildOfTrackChanged;
        EXPECT_EQ(trackSpy.pending.front() & childOfTrack, childOfTrack);
        EXPECT_EQ(rootSpy.messages, std::vector<int32_t>{kMsgChanged});
    }
}

TEST_F(RootUpdaterTest, TheProjectsEditContextsFollowAMovedPartAtIdle)
{
    MPartEvent* part = addPart(project.trackNode(), 1.0);
    ASSERT_TRUE(project.root->activate());
    idle();
    IPtr<MEditContext> inPart = IPtr<MEditContext>::adopt(project.root->createEditContext(part));
    ASSERT_TRUE(inPart);
    ASSERT_DOUBLE_EQ(inPart->getOrigin().getSeconds(), 1.0);
    // The list hands its reference over and takes it back.
    ASSERT_TRUE(project.trackNode()->removeEvent(part));
    part->setStart(3.0);
    ASSERT_TRUE(project.trackNode()->addEvent(part));
    // The context keeps the old origin of 1 s until the pass, so readers between edit and idle
    // still work with the earlier position.
    EXPECT_DOUBLE_EQ(inPart->getOrigin().getSeconds(), 1.0);
    idle();
    EXPECT_DOUBLE_EQ(inPart->getOrigin().getSeconds(), 3.0);
}

// A track that counts the invalidations of its playback.
class CountingTrack : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    // Counts and does not call the base class, so the number tells how often the updater asked for
    // it.
    void invalidatePlayback() override { ++invalidations; }
    int32_t invalidations = 0;

protected:
    // The destructor is protected because tracks are reference counted: they are let go through
    // release and cannot live on the stack.
    ~CountingTrack() override = default;
};

// A counting track of the root, its content placed in seconds or in ticks of the root's tempo.
CountingTrack* addCountingTrack(MRoot* root, bool ticks)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    // Without this the node keeps the domain it was made with, which the tests use as the track in
    // seconds that tempo and signature leave alone.
    if (ticks)
        node->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* track = new CountingTrack(node.get(), implementation.get());
    root->getListNode()->addEvent(track);
    return track;
}

TEST_F(RootUpdaterTest, AModifiedTracksPlaybackIsInvalidatedOnceUnlessADragIsUnderWay)
{
    for (bool dragging : {false, true}) {
        SCOPED_TRACE(dragging);
        IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
        CountingTrack* track = addCountingTrack(root.get(), false);
        ASSERT_TRUE(root->activate());
        idle();
        // Adding the track and activating the project may have counted already, so the count
        // starts anew here.
        track->invalidations = 0;
        root->setDragUnderWay(dragging);
        track->getListNode()->addEvent(test::makeLeaf(1.0));
        track->getListNode()->addEvent(test::makeLeaf(2.0));
        idle();
        // Two leaves in one burst cost one invalidation, and during a drag none at all.
        EXPECT_EQ(track->invalidations, dragging ? 0 : 1);
    }
}

TEST_F(RootUpdaterTest, ATempoChangedDuringADragRedoesTheTickTracksPlaybackOnceTheDragHasEnded)
{
    // With updates suspended when the drag ends, the pass it owes comes when they resume.
    for (bool suspendedAtEnd : {false, true}) {
        SCOPED_TRACE(suspendedAtEnd);
        IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
        CountingTrack* track = addCountingTrack(root.get(), true);
        // This second track counts in seconds, so the tempo does not concern it. Its later edit
        // starts a pass without touching the track under test.
        CountingTrack* other = addCountingTrack(root.get(), false);
        ASSERT_TRUE(root->activate());
        idle();
        track->invalidations = 0;

        root->setDragUnderWay(true);
        // A new tempo moves what is placed in ticks although the track's own list was not edited.
        // The pass during the drag must not redo the playback but has to remember that it is owed.
        ASSERT_TRUE(root->getTempoTrackEvent()->setTempoAt(0.0, 90.0f, MTempoEvent::kJump));
        idle();
        ASSERT_EQ(track->invalidations, 0);
        // Suspended before the drag ends, the updates cover the moment at which the owed pass
        // would otherwise become due.
        if (suspendedAtEnd)
            root->suspendUpdates(true);
        root->setDragUnderWay(false);
        idle();
        if (suspendedAtEnd) {
            // The end of the drag alone does not pay the debt while updates are suspended, and the
            // debt must not be forgotten either.
            EXPECT_EQ(track->invalidations, 0);
            root->suspendUpdates(false);
            idle();
        }
        EXPECT_EQ(track->invalidations, 1);
        // The owed pass was done once: the next pass, for another track's edit, owes it no more.
        other->getListNode()->addEvent(test::makeLeaf(1.0));
        idle();
        // Had the debt stayed marked, this pass for the other track would have raised the count to
        // 2.
        EXPECT_EQ(track->invalidations, 1);
    }
}

// A new signature moves what counts bars, not what counts ticks or seconds: the playback of a
// track counting bars is redone, after a drag once it has ended.
TEST_F(RootUpdaterTest, ASignatureChangeRedoesThePlaybackOfTheTracksThatCountBars)
{
    for (bool dragging : {false, true}) {
        SCOPED_TRACE(dragging);
        IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
        CountingTrack* bars = addCountingTrack(root.get(), false);
        bars->getListNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack(), kTimeBars));
        // Makes sure that the domain really counts bars; as a tick domain the track would rightly
        // be left alone and the test would check the wrong thing.
        ASSERT_EQ(bars->getListNode()->getDomain().getKind(), kTimeBars);
        CountingTrack* ticks = addCountingTrack(root.get(), true);
        CountingTrack* seconds = addCountingTrack(root.get(), false);
        ASSERT_TRUE(root->activate());
        idle();
        for (CountingTrack* track : {bars, ticks, seconds})
            track->invalidations = 0;

        root->setDragUnderWay(dragging);
        MSignatureTrackEvent* signature = root->getSignatureTrackEvent();
        signature->setSignature(0.0, 3, 4);
        ASSERT_EQ(signature->getNumerator(), 3);
        idle();
        // Without a drag the pass redoes the playback at once; with one it waits and the count
        // stays at 0.
        EXPECT_EQ(bars->invalidations, dragging ? 0 : 1);
        // In the round without a drag this ends nothing, and the count below shows that it does
        // not cause a second invalidation.
        root->setDragUnderWay(false);
        idle();
        EXPECT_EQ(bars->invalidations, 1);
        // Tick and second positions do not depend on the signature, so redoing these tracks would
        // be wasted work.
        EXPECT_EQ(ticks->invalidations, 0);
        EXPECT_EQ(seconds->invalidations, 0);
        // The owed pass was done once.
        seconds->getListNode()->addEvent(test::makeLeaf(1.0));
        idle();
        EXPECT_EQ(bars->invalidations, 1);
    }
}

// A new signature moves a part placed in bars: its open edit context is counted anew at the
// pass and announces it, as after a tempo change.
TEST_F(RootUpdaterTest, ASignatureChangeCountsTheEditContextsAnew)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    CountingTrack* bars = addCountingTrack(root.get(), false);
    bars->getListNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack(), kTimeBars));
    MPartEvent* part = addPart(bars->getListNode(), 2.0);
    // The contexts form a chain from root to track to part, and the part's place depends on the
    // bars of the track in between.
    IPtr<MEditContext> rootContext = IPtr<MEditContext>::adopt(new MEditContext(root.get()));
    IPtr<MEditContext> trackContext = IPtr<MEditContext>::adopt(new MEditContext(*rootContext, bars));
    IPtr<MEditContext> partContext = IPtr<MEditContext>::adopt(new MEditContext(*trackContext, part));
    ASSERT_TRUE(root->activate());
    idle();
    // Where a context made now puts the part's content.
    const auto partOrigin = [&] {
        // Made anew at each call, so it reads the current signature and serves as the measure for
        // the context that was opened earlier.
        const MContext fresh(MContext(MContext(root.get()), bars), part);
        return fresh.localToAbsolute(0.0);
    };
    const double before = partOrigin();
    ASSERT_DOUBLE_EQ(partContext->localToAbsolute(0.0), before);
    ChangeSpy announcements(partContext.get());

    root->getSignatureTrackEvent()->setSignature(0.0, 3, 4);
    idle();
    // Checks that the signature moved the part at all. If it had not, an edit context that was
    // never counted anew would also pass the next line.
    ASSERT_NE(partOrigin(), before) << "the part counts bars, which the new signature shortens";
    EXPECT_DOUBLE_EQ(partContext->localToAbsolute(0.0), partOrigin());
    EXPECT_FALSE(announcements.messages.empty());
}

TEST_F(RootUpdaterTest, ATrackAddedToTheProjectIsNumberedInTheMixerAtIdle)
{
    ASSERT_TRUE(project.root->activate());
    idle();
    ASSERT_EQ(project.track->getTrack()->getMixerIndex(), 1);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    project.root->getListNode()->addEvent(new MTrackEvent(node.get(), implementation.get()));
    // The track is in the project's list but has no place in the mixer yet; it is numbered in the
    // idle pass. The first track has 1, so this one gets 2.
    EXPECT_EQ(implementation->getMixerIndex(), 0);
    idle();
    EXPECT_EQ(implementation->getMixerIndex(), 2);
}

TEST_F(RootUpdaterTest, ALongPartFilledByAnyPathIsIndexedOnceItsChangesAreDelivered)
{
    // A paste into the part, the undo of a removal of all its events and a deep copy of it:
    // seeks in the part afterwards start from an index that matches its list.
    auto* part = new MMidiPartEvent(0.0, 10.0);
    ASSERT_TRUE(project.trackNode()->addEvent(part));
    ASSERT_TRUE(project.root->activate());
    idle();
    MListNode* node = part->getListNode();
    // An index is right when it is not marked stale and lists every kIndexStep-th event, starting
    // with the first. The expected list is built from the events themselves, so an index that
    // still points to removed or shifted events is found.
    auto indexed = [](MListNode* list) {
        std::vector<MEvent*> expected;
        for (int32_t i = 0; i < list->countEvents(); i += MListNode::kIndexStep)
            expected.push_back(list->eventAt(i));
        return !(list->getNodeFlags() & MDataNode::kIndexStale) && list->getIndex() == expected;
    };
    // Pasted: many events through one write.
    MAccessor* paste = node->newAccessor(MAccessor::kWrite);
    // As 37 and 900 have no common factor, the starts are the 900 steps from 0 to 8.99 s, each
    // used once but in mixed order. For example, i = 24 gives 8.88 s and i = 25 gives 0.25 s, so
    // many notes go in between others.
    for (int32_t i = 0; i < 900; ++i)
        ASSERT_TRUE(paste->add(new MMidiNote(double((i * 37) % 900) * 0.01, 0.1, 60)));
    paste->release();
    idle();
    EXPECT_TRUE(indexed(node)) << "paste";
    // Removed and given back, as the undo of the removal does.
    std::vector<MEvent*> removed;
    MAccessor* removal = node->newAccessor(MAccessor::kWrite);
    // Removing the current event brings the next one up, so the loop ends when none is left. The
    // removed events are kept, because their references are now in this test's hands until they
    // are added again.
    while (MEvent* event = removal->current()) {
        ASSERT_TRUE(removal->removeCurrent());
        removed.push_back(event);
    }
    removal->release();
    idle();
    // An index left from before would point to events that are no longer in the list.
    EXPECT_TRUE(node->getIndex().empty());
    MAccessor* undo = node->newAccessor(MAccessor::kWrite);
    for (MEvent* event : removed)
        ASSERT_TRUE(undo->add(event));
    undo->release();
    idle();
    EXPECT_TRUE(indexed(node)) << "undo of the removal";
    // Copied with its content, as a duplicated track's parts are.
    MEvent* copy = part->copy(MEvent::kCopyDeep);
    ASSERT_NE(copy, nullptr);
    // A copy sharing the content would pass the index check without having been filled itself, so
    // its node must be another one.
    ASSERT_NE(copy->getListNode(), node);
    ASSERT_TRUE(project.trackNode()->addEvent(copy));
    idle();
    ASSERT_EQ(copy->getListNode()->countEvents(), 900);
    EXPECT_TRUE(indexed(copy->getListNode())) << "copy";
}

TEST_F(RootUpdaterTest, BeforeTheFirstActivationNodesCompleteAtOnce)
{
    ChangeSpy rootSpy(project.root.get());
    project.trackNode()->addEvent(test::makeLeaf(2.0));
    // Before activation the change is finished inside addEvent: nothing waits in the queue and no
    // bit stays pending, with no idle pass in between.
    EXPECT_EQ(project.root->countChangedNodes(), 0);
    EXPECT_EQ(project.trackNode()->getPending(), 0u);
}

TEST_F(RootUpdaterTest, AnAutomationTrackReportsStraightToTheRoot)
{
    // An audio track holding its automation track in a track list of its own.
    IPtr<MTrackList> lanes = IPtr<MTrackList>::adopt(new MTrackList);
    IPtr<MTrack> owner = IPtr<MTrack>::adopt(new MTrack);
    auto* audio = new MTrackEvent(lanes.get(), owner.get());
    project.root->getListNode()->addEvent(audio);
    IPtr<MAutomationNode> curve = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    IPtr<MTrack> automationImplementation = IPtr<MTrack>::adopt(new MTrack);
    auto* automation = new MAutomationTrackEvent(curve.get(), automationImplementation.get());
    lanes->addEvent(automation);
    ASSERT_TRUE(project.root->activate());
    idle();
    ChangeSpy lanesSpy(lanes.get());
    ChangeSpy rootNodeSpy(project.root->getListNode());

    curve->addEvent(test::makeLeaf(1.0));
    idle();
    EXPECT_EQ(project.root->countChangedNodes(), 0);
    // The list in between hears nothing, while the root's node is told once that something was
    // modified.
    EXPECT_TRUE(lanesSpy.messages.empty());
    ASSERT_EQ(rootNodeSpy.pending.size(), 1u);
    EXPECT_NE(rootNodeSpy.pending.front() & MDataNode::kModified, 0u);
}

TEST_F(RootUpdaterTest, MoreThanAHundredQueuedNodesShowTheWaitCursorWhileTheyAreWorkedOut)
{
    struct Case
    {
        int32_t nodes;
        bool cursorBefore;
        bool cursorDuring;
    };
    // The limit lies between 100 and 101 queued nodes. The third case starts with the cursor
    // already on, and few nodes must not switch it off, neither during the pass nor after it.
    const Case cases[] = {{100, false, false}, {101, false, true}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
        std::vector<MPartEvent*> parts;
        for (int32_t i = 0; i < c.nodes; ++i)
            parts.push_back(addPart(root->getListNode(), double(i)));
        ASSERT_TRUE(root->activate());
        // One leaf in each part's content queues that part's node, so the number of parts is the
        // number of queued nodes, as checked below.
        for (MPartEvent* part : parts)
            part->getListNode()->addEvent(test::makeLeaf(0.0));
        ASSERT_EQ(root->countChangedNodes(), c.nodes);
        // The spy listens to one of the queued nodes, so it sees the cursor from inside the pass.
        ChangeSpy spy(parts.front()->getListNode());
        UDesktop::instance()->setWaitCursor(c.cursorBefore);

        idle();
        ASSERT_EQ(spy.waitCursor.size(), 1u);
        EXPECT_EQ(spy.waitCursor.front(), c.cursorDuring);
        EXPECT_EQ(UDesktop::instance()->isWaitCursor(), c.cursorBefore);
        // The desktop is shared by all rounds and tests, so the cursor set for the third case must
        // not stay on.
        UDesktop::instance()->setWaitCursor(false);
    }
}

TEST_F(RootUpdaterTest, ANodeQueuedAgainWhileItIsWorkedOutKeepsItsChangeForTheNextPass)
{
    MPartEvent* part = addPart(project.trackNode(), 1.0);
    ASSERT_TRUE(project.root->activate());
    MListNode* node = part->getListNode();
    ChangeSpy spy(node);
    spy.reaction = [&] {
        // The rename answers the first message only. Renaming at each delivery would queue the
        // node again in every pass and it would not come to rest.
        if (spy.messages.size() == 1)
            node->setName(ConstString("Renamed"));
    };
    node->addEvent(test::makeLeaf(0.0));

    // Delivers directly, so exactly one pass has run when the queue is checked.
    project.root->deliverChanges();
    EXPECT_EQ(spy.messages.size(), 1u);
    EXPECT_EQ(project.root->countChangedNodes(), 1);
    // The bits of the first change are settled, but clearing the node must spare the one set
    // meanwhile, or the rename would be lost.
    EXPECT_NE(node->getPending() & MDataNode::kNameChanged, 0u);
    idle();
    EXPECT_EQ(spy.messages.size(), 2u);
    EXPECT_EQ(node->getPending(), 0u);
    EXPECT_EQ(project.root->countChangedNodes(), 0);
}

// An edit hook that asks for one follow-up insert into the track, in the mode it was given.
class FollowUpHook : public CmObject, public IProjectEditHook
{
public:
    FollowUpHook(MTrackEvent* track, int32_t mode) : track_(track), mode_(mode) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (IProjectEditHook::iid().equals(iid)) {
            // The caller gets a reference of its own, so the count goes up before the pointer is
            // handed out.
            addRef();
            *obj = static_cast<IProjectEditHook*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, obj);
    }
    // The hook inherits counting from two bases; both are led to the one counter of CmObject, so
    // either pointer keeps the same object alive.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    void testConstraints(FUnknown* project, IProjectEdit2* edit) override
    {
        ++calls;
        EXPECT_NE(toCmObject(project), nullptr);
        // The exchange clears the wish to leave while reading it, so the hook removes itself once.
        // It does so in the middle of being asked, when the project is going through its
        // listeners.
        if (std::exchange(leaves, false))
            static_cast<MRoot*>(toCmObject(project))->removeStorageListener(static_cast<IProjectEditHook*>(this));
        if (!active)
            return;
        IPtr<MRoot> root(static_cast<MRoot*>(toCmObject(project)));
        IPtr<MEditContext> context = IPtr<MEditContext>::adopt(root->createEditContext(track_));
        ASSERT_TRUE(context);
        ASSERT_EQ(edit->setMode(mode_), kEditOk);
        // The leaf is adopted here and given up at the end of the call, so a successful insert has
        // to hold it by a reference of its own.
        IPtr<MEvent> leaf = IPtr<MEvent>::adopt(test::makeLeaf(30.0));
        EXPECT_EQ(edit->insertEvent(static_cast<CmObject*>(context.get()), static_cast<CmObject*>(leaf.get())), kEditOk);
    }

    bool active = true;
    // Leaves the project's storage listeners when it is next asked.
    bool leaves = false;
    int32_t calls = 0;

private:
    MTrackEvent* track_;
    int32_t mode_;
};

TEST_F(RootUpdaterTest, AHooksFollowUpJoinsTheActionAndIsUndoneWithIt)
{
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SmallProject local({0.0});
        MTrackEvent* drums = addAcceptingTrack(local.root.get());
        ASSERT_TRUE(local.root->activate());
        IPtr<FollowUpHook> hook = IPtr<FollowUpHook>::adopt(new FollowUpHook(drums, mode));
        local.root->addStorageListener(static_cast<IProjectEditHook*>(hook.get()));
        const std::string before = test::storedProject(local.root.get());

        // The command puts a leaf at 5 s into the first track. The hook is asked while the action
        // runs and adds one at 30 s to the drums track, which the user's command did not touch.
        auto* insert = new MInsertCommand(test::makeLeaf(5.0), local.trackNode());
        ASSERT_TRUE(insert->executeAsAction(u"Insert", local.root.get()));
        insert->release();
        EXPECT_EQ(test::startsOf(local.trackNode()), (std::vector<double>{0.0, 5.0}));
        EXPECT_EQ(test::startsOf(drums->getListNode()), std::vector<double>{30.0});
        GAction* action = local.root->getActionProcessor()->getUndoAction();
        ASSERT_NE(action, nullptr);
        // The insert and the follow-up are two targets of one action, so one undo takes both back.
        EXPECT_EQ(action->countTargets(), 2);
        const std::string after = test::storedProject(local.root.get());

        // Switched off before undo and redo, so that a leaf on the drums track comes from the
        // history and not from the hook answering again.
        hook->active = false;
        test::expectUndoAndRedo(local.root.get(), before, after);
        EXPECT_EQ(test::startsOf(drums->getListNode()), std::vector<double>{30.0});
        local.root->removeStorageListener(static_cast<IProjectEditHook*>(hook.get()));
    }
}

TEST_F(RootUpdaterTest, AnActionTheHooksLeaveAloneGetsNoFollowUp)
{
    ASSERT_TRUE(project.root->activate());
    IPtr<FollowUpHook> hook = IPtr<FollowUpHook>::adopt(new FollowUpHook(project.track, 0));
    hook->active = false;
    project.root->addStorageListener(static_cast<IProjectEditHook*>(hook.get()));
    auto* insert = new MInsertCommand(test::makeLeaf(5.0), project.trackNode());
    ASSERT_TRUE(insert->executeAsAction(u"Insert", project.root.get()));
    insert->release();
    // The hook was asked although it wanted nothing, and its silence must not add an empty target
    // to the action.
    EXPECT_EQ(hook->calls, 1);
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction()->countTargets(), 1);
    project.root->removeStorageListener(static_cast<IProjectEditHook*>(hook.get()));
}

TEST_F(RootUpdaterTest, AHookThatLeavesWhileItIsAskedLetsEachOtherHookBeAskedOnce)
{
    ASSERT_TRUE(project.root->activate());
    std::vector<IPtr<FollowUpHook>> hooks;
    for (int32_t i = 0; i < 3; ++i) {
        hooks.push_back(IPtr<FollowUpHook>::adopt(new FollowUpHook(project.track, 0)));
        hooks.back()->active = false;
        project.root->addStorageListener(static_cast<IProjectEditHook*>(hooks.back().get()));
    }
    // The first hook leaves, so the ones behind it move up in the list of listeners. A walk by
    // index over the changing list would then miss the second hook.
    hooks[0]->leaves = true;
    auto* insert = new MInsertCommand(test::makeLeaf(5.0), project.trackNode());
    ASSERT_TRUE(insert->executeAsAction(u"Insert", project.root.get()));
    insert->release();
    for (const IPtr<FollowUpHook>& hook : hooks)
        EXPECT_EQ(hook->calls, 1);
    EXPECT_EQ(project.root->getStorageListeners().size(), 2u);
    for (const IPtr<FollowUpHook>& hook : hooks)
        project.root->removeStorageListener(static_cast<IProjectEditHook*>(hook.get()));
}

TEST_F(RootUpdaterTest, AnEditBeyondTheEndMakesTheProjectTenSecondsLongerThanItsContent)
{
    project.root->setLength(190.0);
    ASSERT_TRUE(project.root->activate());
    // The leaf ends at 199 + 1 = 200 s, beyond the length of 190 s, so the project grows to 200 +
    // 10 = 210 s.
    auto* insert = new MInsertCommand(test::makeLeaf(199.0, 1.0), project.trackNode());
    ASSERT_TRUE(insert->executeAsAction(u"Insert", project.root.get()));
    insert->release();
    EXPECT_DOUBLE_EQ(project.root->getLength(), 210.0);
}

TEST_F(RootUpdaterTest, ATakeOnTwoTracksBecomesOneRecordStepAtTheNextIdle)
{
    ASSERT_TRUE(project.root->activate());
    const std::string before = test::storedProject(project.root.get());
    GActionProcessor* history = project.root->getActionProcessor();
    // Each recording track asks for the macro and gets the same one, and each has to finish it.
    // The take is over after as many finishes as requests.
    MMacroCommand* first = project.root->getRecordMacro(true);
    MMacroCommand* second = project.root->getRecordMacro(true);
    ASSERT_EQ(first, second);
    EXPECT_TRUE(history->isBusy());
    for (double start : {1.0, 2.0, 3.0}) {
        auto* insert = new MInsertCommand(test::makeLeaf(start), project.trackNode());
        ASSERT_TRUE(insert->execute());
        // The insert has already run, so the macro collects it for undo without running it again.
        // It is not released here, as the macro takes the reference.
        first->addCommand(insert);
    }
    project.root->finishRecordMacro(second);
    // One of the two tracks is still recording, so the history stays busy.
    EXPECT_TRUE(history->isBusy());
    project.root->finishRecordMacro(first);
    EXPECT_FALSE(history->isBusy());
    EXPECT_FALSE(project.root->isRecordMacroOpen());
    // The finished take waits among the pending commands; it becomes an undo step in the next idle
    // pass.
    EXPECT_EQ(history->getUndoAction(), nullptr);
    // Taken before the idle pass, so turning the take into a step must not change the project
    // itself for redo to match.
    const std::string after = test::storedProject(project.root.get());

    idle();
    GAction* action = history->getUndoAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getTitle().compare(ConstString("Record")), 0);
    ASSERT_EQ(action->countTargets(), 1);
    EXPECT_EQ(static_cast<MMacroCommand*>(action->getTarget(0))->countCommands(), 3);
    EXPECT_EQ(project.root->getUpdater()->countPendingCommands(), 0);
    test::expectUndoAndRedo(project.root.get(), before, after);
}

TEST_F(RootUpdaterTest, APartInsertedByTheRunningTakeCannotBeEditedUntilTheTakeEnds)
{
    ASSERT_TRUE(project.root->activate());
    MPartEvent* earlier = addPart(project.trackNode(), 0.0);
    MMacroCommand* macro = project.root->getRecordMacro(true);
    auto* part = new MPartEvent;
    IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
    part->setListNode(content.get());
    part->setLength(4.0);
    auto* insert = new MInsertCommand(part, project.trackNode());
    ASSERT_TRUE(insert->execute());
    // The part counts as belonging to the take once its insert command is in the open macro; the
    // earlier part is not in it and stays editable.
    macro->addCommand(insert);
    auto* note = test::makeLeaf(0.5);
    part->getListNode()->addEvent(note);

    EXPECT_FALSE(part->isEditable());
    EXPECT_FALSE(part->canDelete());
    EXPECT_TRUE(earlier->isEditable());
    // An event without content is editable unless it records itself.
    EXPECT_TRUE(note->isEditable());
    note->setRecording(true);
    EXPECT_FALSE(note->isEditable());
    note->setRecording(false);

    // Ending the take is enough to free the part; no idle pass is needed for that.
    project.root->finishRecordMacro(macro);
    EXPECT_TRUE(part->isEditable());
    EXPECT_TRUE(part->canDelete());
}

TEST_F(RootUpdaterTest, ATakeThatRecordedNothingLeavesNoUndoStep)
{
    ASSERT_TRUE(project.root->activate());
    MMacroCommand* macro = project.root->getRecordMacro(true);
    project.root->finishRecordMacro(macro);
    // An empty macro is dropped when it is finished and does not wait for the idle pass, where it
    // would become a step that undoes nothing.
    EXPECT_EQ(project.root->getUpdater()->countPendingCommands(), 0);
    idle();
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
    EXPECT_FALSE(project.root->getActionProcessor()->isBusy());
}

TEST_F(RootUpdaterTest, ARecordedTakeGetsTheHooksFollowUpsInsideItsStep)
{
    MTrackEvent* drums = addAcceptingTrack(project.root.get());
    ASSERT_TRUE(project.root->activate());
    IPtr<FollowUpHook> hook = IPtr<FollowUpHook>::adopt(new FollowUpHook(drums, 0));
    project.root->addStorageListener(static_cast<IProjectEditHook*>(hook.get()));
    MMacroCommand* macro = project.root->getRecordMacro(true);
    auto* insert = new MInsertCommand(test::makeLeaf(1.0), project.trackNode());
    ASSERT_TRUE(insert->execute());
    macro->addCommand(insert);
    project.root->finishRecordMacro(macro);
    // The hooks are asked in this pass, when the take becomes a step, so their insert can still
    // join it.
    idle();
    hook->active = false;
    EXPECT_EQ(test::startsOf(project.trackNode()), std::vector<double>{1.0});
    EXPECT_EQ(test::startsOf(drums->getListNode()), std::vector<double>{30.0});
    // One undo empties both tracks, which shows that the recorded leaf and the follow-up share a
    // step.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_TRUE(test::startsOf(project.trackNode()).empty());
    EXPECT_TRUE(test::startsOf(drums->getListNode()).empty());
    project.root->removeStorageListener(static_cast<IProjectEditHook*>(hook.get()));
}

using RootIdleTransportTest = testing::TransportFixture;

TEST_F(RootIdleTransportTest, AtIdleTheProjectGrowsAheadOfThePlayingTransport)
{
    struct Case
    {
        double position;
        double length;
        double expected;
    };
    // At 100 s the transport is 20 s from the end and the project grows to 430 s; at 80 s there
    // are still 40 s left and the length stays at 120 s.
    const Case cases[] = {{100.0, 120.0, 430.0}, {80.0, 120.0, 120.0}};
    double clock = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
        root->setLength(c.length);
        runFrom(c.position, clock);
        // The idle message goes straight to the root here, without a controller in between.
        IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
        EXPECT_EQ(root->notify(idle.get()), 1);
        EXPECT_NEAR(root->getLength(), c.expected, 0.25);
        // Stops the transport and lets it take notice, so the next case starts from rest. The
        // clock then moves on by 10 s, so its time does not run backwards between cases.
        transport->stop();
        tickAt(clock + 1.0);
        clock += 10.0;
    }
    // A stopped transport leaves the length alone.
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    root->setLength(10.0);
    IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
    root->notify(idle.get());
    EXPECT_DOUBLE_EQ(root->getLength(), 10.0);
}

TEST(MRootUpdater, ACopyHoldsTheQueuedNodesAndTheDestroyedUpdaterReleasesThem)
{
    UpdateHandler::instance();
    IPtr<MRootUpdater> updater = IPtr<MRootUpdater>::adopt(new MRootUpdater);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    ASSERT_TRUE(updater->queueNode(node.get()));
    // Queueing a node that is already queued also reports success, but adds no second entry and no
    // second reference.
    EXPECT_TRUE(updater->queueNode(node.get()));
    EXPECT_EQ(updater->countQueuedNodes(), 1);
    IPtr<MRootUpdater> copy = IPtr<MRootUpdater>::adopt(static_cast<MRootUpdater*>(updater->clone()));
    EXPECT_EQ(copy->countQueuedNodes(), 1);
    // One reference each for the local pointer, the updater and its copy. A copy that took the
    // entry without a reference could be left with a dead node.
    EXPECT_EQ(node->getRefCount(), 3);
    updater->removeNode(node.get());
    EXPECT_EQ(updater->countQueuedNodes(), 0);
    // The queued mark must go along with the entry, since a node that still carries it would not
    // be queued again.
    EXPECT_EQ(node->getNodeFlags() & MDataNode::kQueued, 0u);
    copy.reset();
    EXPECT_EQ(node->getRefCount(), 1);
}

TEST(MRootUpdater, ReadersOfANodesFlagsWhileItsBatchIsWorkedOutLeaveItFreeToQueueAgain)
{
    // The player reads a node's flags (and caches its instance count in them) under the read
    // lock while the updater takes the node off its queue, also under the read lock. A flag
    // word written by both at once could keep the queued bit of a node that has left the queue,
    // and such a node never queues again: its changes would stay undelivered.
    test::ScopedChangeHub hub;
    SmallProject project;
    // The updater is switched on directly, without activating the project, so edits are queued
    // from here on.
    project.root->setUpdater(true);
    MListNode* node = project.trackNode();
    std::atomic<bool> stop{false};
    std::atomic<int32_t> wrongCounts{0};
    std::thread player([&] {
        while (!stop.load()) {
            MAccessor* accessor = node->newAccessor(MAccessor::kRead);
            // The node has a single instance throughout, so any other answer means that the reader
            // saw a half-written or wrongly cached count. The player just counts such cases, and
            // the test judges them after the join.
            if (node->getInstanceCount() != 1)
                wrongCounts.fetch_add(1);
            accessor->release();
        }
    });
    const int32_t rounds = 2000;
    int32_t round = 0;
    // Failures are noted in flags and end the loop instead of using ASSERT. Returning from the
    // test while the thread is still joinable would end the whole program.
    bool queued = true;
    bool added = true;
    for (; round < rounds && queued && added; ++round) {
        // An edit that also invalidates the content, so that the player caches the count again.
        MAccessor* edit = node->newAccessor(MAccessor::kWrite);
        added = edit->add(test::makeLeaf(double(round)));
        // Set while the write lock is held, together with the leaf. The cached count is then out
        // of date, and the reader writes to the flag word again just as the updater may be taking
        // the node off its queue.
        node->addDirtyFlags(MDataNode::kInvalidated);
        edit->release();
        queued = project.root->countChangedNodes() == 1;
        project.root->deliverChanges();
    }
    // The player is stopped and joined before anything is judged, so nobody else touches the node
    // or the counter from here on.
    stop.store(true);
    player.join();
    EXPECT_TRUE(added) << "after " << round << " rounds";
    EXPECT_TRUE(queued) << "an edit left the node unqueued after " << round << " rounds";
    EXPECT_EQ(wrongCounts.load(), 0);
    // Each round added one leaf, so the list is as long as the number of rounds done.
    EXPECT_EQ(node->countEvents(), round);
}

} // namespace
} // namespace vorn
