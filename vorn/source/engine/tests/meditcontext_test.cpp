// Tests of MEditContext: the lists and lookups, following a list node, refreshing after model
// changes, and finding a new parent for a part moved to another track.
#include "base/updatehandler.h"
#include "engine/iproject.h"
#include "engine/iprojectcontext.h"
#include "engine/meditcontext.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using test::TempoProject;

// Counts the change announcements of the objects it depends on.
class Announcements : public FObject
{
public:
    ~Announcements() override = default;
    // Other messages are ignored, so the count stands for announced changes only.
    void update(FUnknown*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++count;
    }
    int32_t count = 0;
};

// Passing an event besides the context makes a child of it; the same constructor call without the
// event would make a copy.
IPtr<MEditContext> childOf(MEditContext* parent, MEvent* event)
{
    return IPtr<MEditContext>::adopt(new MEditContext(*parent, event));
}

// A second track on the project's root.
MTrackEvent* addTrack(TempoProject& project)
{
    // The local references end with this function; the track event keeps its node and
    // implementation. The returned pointer is borrowed, since the root's node owns the track.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* track = new MTrackEvent(node.get(), implementation.get());
    project.root->getListNode()->addEvent(track);
    track->setRoot(project.root.get());
    return track;
}

// The edit contexts of the root, the project's track and a part on it.
struct EditContextChain : ::testing::Test
{
    // The order of these members matters: each one is built from those above it, and destruction
    // in reverse drops the child contexts before their parents and the project last.
    TempoProject project;
    MPartEvent* part = project.addPart(1.0, 2.0, TTimeDomain::secondsDomain());
    IPtr<MEditContext> root = IPtr<MEditContext>::adopt(new MEditContext(project.root.get()));
    IPtr<MEditContext> track = childOf(root.get(), project.track);
    IPtr<MEditContext> inPart = childOf(track.get(), part);
};

TEST_F(EditContextChain, ListedContextsAreFoundUntilTheyGoAndClonesNever)
{
    EXPECT_EQ(inPart->getParentContext(), track.get());
    EXPECT_EQ(MEditContext::findContextForListNode(part->getListNode()), inPart.get());
    EXPECT_EQ(MEditContext::findContext(part, part->getListNode()), inPart.get());
    // Event and node must belong together. The track's node is not the part's content, so no
    // context is found although each of the two has one.
    EXPECT_EQ(MEditContext::findContext(part, project.track->getListNode()), nullptr);

    // A context made by the copy constructor is listed like any other, one made by clone is not.
    // Both copies have the track's context as parent, so only the listing tells them apart, and
    // the search returns inPart and copy in the order they were made.
    IPtr<MEditContext> copy = IPtr<MEditContext>::adopt(new MEditContext(*inPart));
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(inPart->clone());
    ASSERT_TRUE(clone->isTypeOf("MEditContext"));
    EXPECT_EQ(static_cast<MEditContext*>(clone.get())->getParentContext(), track.get());
    std::vector<MEditContext*> found;
    ASSERT_TRUE(MEditContext::findContextsForEvent(part, found));
    EXPECT_EQ(found, (std::vector<MEditContext*>{inPart.get(), copy.get()}));

    // Kept only to compare the address after the context is gone; it must not be dereferenced.
    MEditContext* listed = inPart.get();
    inPart.reset();
    copy.reset();
    // The clone is still alive here, yet nothing is found: contexts leave the list when they are
    // destroyed, and the clone was never in it.
    EXPECT_EQ(MEditContext::findContextForListNode(part->getListNode()), nullptr);
    EXPECT_NE(MEditContext::findContextForListNode(project.track->getListNode()), listed);
    // The vector still holds the addresses of the destroyed contexts, so it is emptied before it
    // is used again. With nothing to find, the search returns false.
    found.clear();
    EXPECT_FALSE(MEditContext::findContextsForEvent(part, found));
}

TEST(MEditContext, AContextOfAListNodeAloneFollowsTheNodeAtOnce)
{
    UpdateHandler* updates = UpdateHandler::instance();
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    // With no parent and only a node, the context sets the follow flag by itself and takes over
    // the node's domain, seconds at first.
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(new MEditContext(nullptr, node.get()));
    EXPECT_EQ(context->getFlags() & MEditContext::kFollowsListNode, MEditContext::kFollowsListNode);
    ASSERT_EQ(context->getDomain().getKind(), kTimeSeconds);
    node->setDomain(TTimeDomain(kTimeSamples, 48000.0));
    // The message is sent straight away and refresh is not called: the context has to react to the
    // node's change message on its own.
    updates->triggerUpdates(static_cast<CmObject*>(node.get()), kMsgChanged);
    EXPECT_EQ(context->getDomain().getKind(), kTimeSamples);

    // A copy does not follow.
    IPtr<MEditContext> copy = IPtr<MEditContext>::adopt(new MEditContext(*context));
    EXPECT_EQ(copy->getFlags(), 0u);
    node->setDomain(TTimeDomain::secondsDomain());
    updates->triggerUpdates(static_cast<CmObject*>(node.get()), kMsgChanged);
    EXPECT_EQ(context->getDomain().getKind(), kTimeSeconds);
    // The copy was made while the node was in samples. It keeps that domain after the node has
    // gone back to seconds, because its flags are zero and the message does not reach it.
    EXPECT_EQ(copy->getDomain().getKind(), kTimeSamples);
}

TEST_F(EditContextChain, RefreshAnnouncesAChangedContentOffsetAndForcedRefreshesAlways)
{
    UpdateHandler::instance();
    Announcements log;
    // The log is a local object while the context belongs to the fixture and lives longer, so the
    // dependency has to be removed again before the test ends.
    FObject::addDependent(inPart.get(), &log);

    // An unforced refresh compares first: nothing has changed, so nothing is announced. The new
    // offset of 0.5 is announced once, the next unforced refresh is silent again, and a forced one
    // announces without any change, which makes 2.
    inPart->refresh(false);
    EXPECT_EQ(log.count, 0);
    part->setOffset(0.5);
    inPart->refresh(false);
    EXPECT_EQ(log.count, 1);
    EXPECT_DOUBLE_EQ(inPart->getContainerOffset(), 0.5);
    inPart->refresh(false);
    EXPECT_EQ(log.count, 1);
    inPart->refresh(true);
    EXPECT_EQ(log.count, 2);
    FObject::removeDependent(inPart.get(), &log);
}

// A context that records, each time its end is set, whether another thread could take the
// project's context lock then.
class WatchedContext : public MEditContext
{
public:
    using MEditContext::MEditContext;
    void setEnd(const TTime& end) override
    {
        // The attempt has to come from another thread: the mutex is recursive, so the thread that
        // holds it could simply lock it again and the test would see no difference.
        std::thread other([this] {
            std::recursive_mutex& lock = MProject::getContextLock();
            if (lock.try_lock()) {
                ++unguarded;
                lock.unlock();
            }
        });
        // Joining before the base call means the attempt falls within the caller's locked section,
        // if there is one. It also makes the plain counter safe to read afterwards.
        other.join();
        ++settings;
        MEditContext::setEnd(end);
    }
    int32_t settings = 0;
    int32_t unguarded = 0;

protected:
    ~WatchedContext() override = default;
};

TEST(MEditContext, TheProjectsContextReBindsHoldingTheContextLockThatThePlayersWalkHolds)
{
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    // The instance is a plain pointer to a local object here, so it is reset to null at the end,
    // after the root has been removed.
    MProject::setInstance(list.get());
    TempoProject project;
    // Listed first, the context is the one the root hands out for itself.
    IPtr<WatchedContext> watched = IPtr<WatchedContext>::adopt(new WatchedContext(project.root.get()));
    IPtr<WatchedContext> other = IPtr<WatchedContext>::adopt(new WatchedContext(*watched, project.track));
    list->addRoot(project.root.get());
    ASSERT_TRUE(list->setActiveRoot(project.root.get()));
    // Confirms that the project list uses the watched context and did not make its own; otherwise
    // the lock checks below would look at the wrong object.
    ASSERT_EQ(list->getContext(), watched.get());
    for (WatchedContext* context : {watched.get(), other.get()}) {
        // Binding during the setup may have set the end already. From zero, the forced refresh and
        // the rebind must add one each. The unguarded count is not reset, so for the project's
        // context it must have stayed at zero throughout.
        context->settings = 0;
        context->refresh(true);
        context->rebind();
        EXPECT_EQ(context->settings, 2);
    }
    EXPECT_EQ(watched->unguarded, 0) << "the walk reads the project's context";
    EXPECT_EQ(other->unguarded, 2) << "no walk reads another context";
    list->removeRoot(project.root.get());
    MProject::setInstance(nullptr);
}

TEST_F(EditContextChain, RefreshFollowsAMovedContainer)
{
    project.track->setDelay(0.01);
    inPart->rebind();
    ASSERT_DOUBLE_EQ(inPart->getOrigin().getSeconds(), 1.0);
    // Changing the start alone does not tell the context anything. An unforced refresh looks for
    // pending flags on the node that contains the part, so the flag is set by hand below.
    part->setStart(3.0);
    // As the root sees the track's node before it delivers the edit.
    project.track->getListNode()->addDirtyFlags(MDataNode::kChanged);
    inPart->refresh(false);
    EXPECT_DOUBLE_EQ(inPart->getOrigin().getSeconds(), 3.0);
    // Binding again recomputes the delay from the parent instead of adding it once more.
    EXPECT_DOUBLE_EQ(track->getTrackDelay(), 0.0);
    // Bound twice on purpose: a delay that was added up would come out as 0.02.
    track->rebind();
    track->rebind();
    EXPECT_DOUBLE_EQ(track->getTrackDelay(), 0.01);
}

// The first pass has a context for the new track ready, the second does not. In the second the
// part's context keeps its old parent and counts as an orphan until a context for the new track
// appears.
TEST(MEditContext, APartMovedToAnotherTrackTakesThatTracksContextOrWaitsForOne)
{
    for (bool contextExists : {true, false}) {
        TempoProject project;
        MTrackEvent* other = addTrack(project);
        MPartEvent* part = project.addPart(1.0, 2.0, TTimeDomain::secondsDomain());
        IPtr<MEditContext> root = IPtr<MEditContext>::adopt(new MEditContext(project.root.get()));
        IPtr<MEditContext> track = childOf(root.get(), project.track);
        IPtr<MEditContext> inPart = childOf(track.get(), part);
        IPtr<MEditContext> otherTrack;
        if (contextExists)
            otherTrack = childOf(root.get(), other);

        ASSERT_TRUE(project.track->getListNode()->removeEvent(part));
        ASSERT_TRUE(other->getListNode()->addEvent(part));
        // As the root sees the old track's node before it delivers the move.
        project.track->getListNode()->addDirtyFlags(MDataNode::kEventsAddedOrRemoved);
        inPart->refresh(false);
        if (contextExists) {
            EXPECT_EQ(inPart->getParentContext(), otherTrack.get());
            EXPECT_FALSE(MEditContext::isOrphan(inPart.get()));
            continue;
        }
        EXPECT_EQ(inPart->getParentContext(), track.get());
        EXPECT_TRUE(MEditContext::isOrphan(inPart.get()));
        // Making the context is enough: it takes in the waiting orphan during construction, with
        // no further refresh of the part's context.
        otherTrack = childOf(root.get(), other);
        EXPECT_EQ(inPart->getParentContext(), otherTrack.get());
        EXPECT_FALSE(MEditContext::isOrphan(inPart.get()));
    }
}

TEST_F(EditContextChain, PendingContentChangesAreSeenOnTheWayUp)
{
    // Building the project has left flags on the nodes, so both are cleared to start from a state
    // without pending changes.
    project.track->getListNode()->clearDirtyFlags(~0u);
    part->getListNode()->clearDirtyFlags(~0u);
    EXPECT_FALSE(MEditContext::hasPendingNodeChanges(inPart.get()));
    project.track->getListNode()->addDirtyFlags(MDataNode::kChanged);
    EXPECT_TRUE(MEditContext::hasPendingNodeChanges(inPart.get()));
    // The root's context has no parent: its node does not count.
    project.track->getListNode()->clearDirtyFlags(~0u);
    // Only the root's node has a flag now. The walk from the part upwards stops before the context
    // without a parent, so the answer must be false.
    project.root->getListNode()->addDirtyFlags(MDataNode::kChanged);
    EXPECT_FALSE(MEditContext::hasPendingNodeChanges(inPart.get()));
}

TEST(MEditContext, TheRootHandsOutContextsDownTheChainOfOwners)
{
    TempoProject project;
    MPartEvent* part = project.addPart(2.0, 2.0, TTimeDomain::secondsDomain());
    // One call builds the whole chain of part, track and root. The caller receives a reference to
    // the innermost context only, and the parents stay alive through it.
    IPtr<MEditContext> inPart = IPtr<MEditContext>::adopt(project.root->createEditContext(part));
    ASSERT_TRUE(inPart);
    EXPECT_EQ(inPart->getContainer(), part);
    ASSERT_TRUE(inPart->getParentContext());
    EXPECT_EQ(inPart->getParentContext()->getContainer(), project.track);
    ASSERT_TRUE(inPart->getParentContext()->getParentContext());
    EXPECT_EQ(inPart->getParentContext()->getParentContext()->getContainer(), project.root.get());
    EXPECT_DOUBLE_EQ(inPart->getOrigin().getSeconds(), 2.0);

    // A listed context is handed out again; so is the root's.
    IPtr<MEditContext> again = IPtr<MEditContext>::adopt(project.root->createEditContext(part));
    EXPECT_EQ(again.get(), inPart.get());
    // Null stands for the project itself and returns the root context that the chain already uses.
    IPtr<MEditContext> root = IPtr<MEditContext>::adopt(project.root->createEditContext(nullptr));
    EXPECT_EQ(root.get(), inPart->getParentContext()->getParentContext());
    IPtr<MEditContext> ofNode = IPtr<MEditContext>::adopt(project.root->getNodeContext(part->getListNode(), true));
    EXPECT_EQ(ofNode.get(), inPart.get());

    // A global track lives in no node; an event without content gets none.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    // The track event is never added to a node, so there is no chain of owners to climb; its
    // context is placed directly below the root's.
    IPtr<MTrackEvent> global = IPtr<MTrackEvent>::adopt(new MTrackEvent(node.get(), implementation.get()));
    IPtr<MEditContext> ofGlobal = IPtr<MEditContext>::adopt(project.root->createEditContext(global.get()));
    ASSERT_TRUE(ofGlobal);
    EXPECT_EQ(ofGlobal->getParentContext(), root.get());
    IPtr<test::LeafEvent> leaf = IPtr<test::LeafEvent>::adopt(test::makeLeaf(1.0));
    EXPECT_EQ(project.root->createEditContext(leaf.get()), nullptr);
    // A node without an owning event offers no way to a container, so even asking for its context
    // by node gives null.
    IPtr<MListNode> unowned = IPtr<MListNode>::adopt(new MListNode);
    EXPECT_EQ(project.root->getNodeContext(unowned.get(), true), nullptr);
}

TEST(MEditContext, ComponentsWalkTheProjectsContextsThroughTheirFaces)
{
    TempoProject project;
    MPartEvent* part = project.addPart(2.0, 2.0, TTimeDomain::secondsDomain());
    IPtr<IProject2> face = vorn::queryInterface<IProject2>(static_cast<CmObject*>(project.root.get()));
    ASSERT_TRUE(face);
    FUnknown* partValue = static_cast<CmObject*>(part);
    IPtr<IProjectContext> inPart = IPtr<IProjectContext>::adopt(face->createContextForValue(partValue));
    ASSERT_TRUE(inPart);
    EXPECT_EQ(inPart->getEvent(), static_cast<IProjectObject*>(part->getProjectObject()));
    // The parent is a borrowed pointer and must not be adopted, unlike the results of
    // createContextForValue and createChildContext, which carry a reference for the caller.
    IProjectContext* ofTrack = inPart->getParentContext();
    ASSERT_TRUE(ofTrack);
    EXPECT_EQ(ofTrack->getEvent(), static_cast<IProjectObject*>(project.track->getProjectObject()));
    IProjectContext* ofRoot = ofTrack->getParentContext();
    ASSERT_TRUE(ofRoot);
    EXPECT_EQ(ofRoot->getParentContext(), nullptr);
    IPtr<IProjectContext> root = IPtr<IProjectContext>::adopt(face->createContextForValue(nullptr));
    EXPECT_EQ(root.get(), ofRoot) << "the project's own context is the listed one";
    // The project's tempo track: 120 BPM for the first 1920 ticks, 60 after.
    EXPECT_DOUBLE_EQ(inPart->secondsToTicks(1.0), 960.0);
    // The first 1920 ticks at 960 per second last 2 s. The remaining 960 run at half the tempo,
    // 480 per second, and last another 2 s, which gives 4.
    EXPECT_DOUBLE_EQ(inPart->ticksToSeconds(2880.0), 4.0);

    // The face is the context itself: the edit interface's context parameters accept it.
    IPtr<MEditContext> listed = IPtr<MEditContext>::adopt(project.root->createEditContext(part));
    EXPECT_EQ(toCmObject(inPart.get()), static_cast<CmObject*>(listed.get()));

    // A child context below the track's for a second part; values that are no event of this
    // project, or have no content, get none.
    MPartEvent* second = project.addPart(6.0, 1.0, TTimeDomain::secondsDomain());
    IPtr<IProjectContext> inSecond =
        IPtr<IProjectContext>::adopt(ofTrack->createChildContext(static_cast<CmObject*>(second)));
    ASSERT_TRUE(inSecond);
    EXPECT_EQ(inSecond->getParentContext(), ofTrack);
    EXPECT_EQ(inSecond->getEvent(), static_cast<IProjectObject*>(second->getProjectObject()));
    TempoProject other;
    MPartEvent* foreign = other.addPart(1.0, 1.0, TTimeDomain::secondsDomain());
    // The track's node takes over the leaf's reference.
    MEvent* leaf = test::makeLeaf(1.0);
    project.track->getListNode()->addEvent(leaf);
    // Makes sure that the leaf does belong to this project, so that its refusal can only come from
    // its lack of content.
    ASSERT_EQ(static_cast<MEvent*>(leaf->getRoot()), project.root.get());
    // A context is an object of the engine too, but no event, and must be turned down by its type.
    IPtr<MEditContext> plain = IPtr<MEditContext>::adopt(new MEditContext(project.root.get()));
    FUnknown* refused[] = {static_cast<CmObject*>(foreign), static_cast<CmObject*>(leaf),
                           static_cast<CmObject*>(plain.get()), nullptr};
    for (FUnknown* value : refused) {
        EXPECT_EQ(ofTrack->createChildContext(value), nullptr);
        // Null is left out for the project's face, where it is a valid request for the project's
        // own context, as used above. Only createChildContext refuses it.
        if (value) {
            EXPECT_EQ(face->createContextForValue(value), nullptr);
        }
    }
}

} // namespace
} // namespace vorn
