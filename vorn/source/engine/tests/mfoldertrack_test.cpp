// Tests of folder tracks: expanded and edit-group state, collapsing, stored forms, copies and
// the answers combined from the child tracks.
#include "engine/mfoldertrack.h"

#include "automation/mautomationnode.h"
#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "engine/mtracklist.h"
#include "engine/tests/testevents.h"
#include "midi/mmidievents.h"

#include "storage/fcomponentregistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// A folder holding a track and a sub-folder that holds another track, under a root that
// queues node changes until they are delivered.
struct FolderTest : ::testing::Test
{
    // The tree is put together and the updater switched on before outer gets the root. The final
    // delivery empties the queue of anything the set-up marked, so that tests can expect pending
    // flags of 0 and count changed nodes from zero.
    void SetUp() override
    {
        outer->getListNode()->addEvent(first);
        outer->getListNode()->addEvent(inner);
        inner->getListNode()->addEvent(deep);
        root->setUpdater(true);
        outer->setRoot(root.get());
        root->deliverChanges();
    }
    // Delivers what a test left queued while the tree still has its root, and only then detaches
    // outer. The folder was given the root directly and is no event of the root's list, so nothing
    // else here detaches it.
    void TearDown() override
    {
        root->deliverChanges();
        outer->setRoot(nullptr);
    }
    // Declared before outer and therefore destroyed after it, since members go in reverse order.
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MFolderTrack> outer = IPtr<MFolderTrack>::adopt(new MFolderTrack(nullptr, ConstString("Outer")));
    // The plain pointers first, inner and deep are owned by the lists they are added to in SetUp.
    // A test that takes one out of its list again has to release it itself.
    MMidiTrackEvent* first = new MMidiTrackEvent(ConstString("First"));
    MFolderTrack* inner = new MFolderTrack(nullptr, ConstString("Inner"));
    MMidiTrackEvent* deep = new MMidiTrackEvent(ConstString("Deep"));
};

TEST_F(FolderTest, AFolderIsCreatedExpandedWithANamedTrackList)
{
    EXPECT_TRUE(outer->isFolder());
    EXPECT_FALSE(first->isFolder());
    EXPECT_TRUE(outer->isExpanded());
    EXPECT_FALSE(outer->isEditGroup());
    EXPECT_TRUE(outer->getListNode()->isA("MTrackList"));
    EXPECT_EQ(FString(outer->getName()), FString("Outer"));
    // A folder made without root or name starts expanded as well, so the state does not depend on
    // the constructor used.
    IPtr<MFolderTrack> empty = IPtr<MFolderTrack>::adopt(new MFolderTrack);
    EXPECT_TRUE(empty->isExpanded());
}

// Collapsing clears the selection at every depth: first lies directly in outer, deep one folder
// further down. The selection is not remembered, so expanding again brings nothing back.
TEST_F(FolderTest, CollapsingDeselectsEveryTrackInsideAndExpandingSelectsNothing)
{
    first->setSelected(true);
    deep->setSelected(true);
    // The second argument is the quiet switch. With false the change also deselects the content
    // and marks the folder's list node; with true only the state changes.
    outer->setExpanded(false, false);
    // The one changed node is the folder's own list node. Selecting and deselecting first and deep
    // queue no nodes of their own.
    EXPECT_EQ(root->countChangedNodes(), 1);
    EXPECT_FALSE(outer->isExpanded());
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(deep->isSelected());
    // Comparing the masked value with the whole mask demands every bit of kExpandChangeFlags,
    // while other pending bits may be set too.
    EXPECT_EQ(outer->getListNode()->getPending() & MFolderTrack::kExpandChangeFlags, MFolderTrack::kExpandChangeFlags);
    outer->setExpanded(true, false);
    EXPECT_TRUE(outer->isExpanded());
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(deep->isSelected());
}

// The counterpart of the collapse above: the quiet form leaves the selected track selected and
// queues nothing, so observers of the root learn nothing of the change.
TEST_F(FolderTest, AQuietChangeSetsOnlyTheBit)
{
    first->setSelected(true);
    outer->setExpanded(false, true);
    EXPECT_FALSE(outer->isExpanded());
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(outer->getListNode()->getPending(), 0u);
    EXPECT_EQ(root->countChangedNodes(), 0);
}

TEST_F(FolderTest, TheEditGroupMarksTheNodeOnlyWhenItChanges)
{
    // The folder starts outside edit-group state, so false is no change and must leave the node
    // unmarked. Only the later switch to true marks it.
    outer->setEditGroup(false);
    EXPECT_EQ(outer->getListNode()->getPending(), 0u);
    EXPECT_EQ(root->countChangedNodes(), 0);
    outer->setEditGroup(true);
    EXPECT_TRUE(outer->isEditGroup());
    // One bit of the mask is enough here, unlike the test of collapsing, which asks for the whole
    // mask.
    EXPECT_NE(outer->getListNode()->getPending() & MFolderTrack::kEditGroupChangeFlags, 0u);
}

// Takes each case through store and restore into a second folder. The soloed bit is dropped on the
// way: the third case, which holds nothing but that bit, is stored as 0 and comes back as 0.
TEST_F(FolderTest, StoredStateKeepsExpandedEditGroupAndSoloWithoutTheSoloedBit)
{
    struct { bool expanded; bool editGroup; uint32_t solo; } cases[] = {
        {true, false, 0x1 | MFolderTrack::kSoloedBit},
        {false, true, 0x4},
        {false, false, MFolderTrack::kSoloedBit},
    };
    for (const auto& c : cases) {
        IPtr<MFolderTrack> folder = IPtr<MFolderTrack>::adopt(new MFolderTrack(nullptr, ConstString("F")));
        folder->setExpanded(c.expanded, true);
        folder->setEditGroup(c.editGroup);
        folder->setSoloFlags(c.solo);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(folder->store(*stored));
        int64_t value = -1;
        // The lookup answers whether the attribute exists, so this checks that EditGroup is
        // written for an edit group and left out otherwise.
        EXPECT_EQ(stored->getInt64("EditGroup", value), c.editGroup);
        // Solo is required in all three cases, even where the stored value is 0.
        ASSERT_TRUE(stored->getInt64("Solo", value));
        EXPECT_EQ(uint32_t(value), c.solo & ~MFolderTrack::kSoloedBit);
        IPtr<MFolderTrack> back = IPtr<MFolderTrack>::adopt(new MFolderTrack(nullptr, ConstString("B")));
        // Starting from the opposite state proves that restoring sets the value both ways. In the
        // first case EditGroup is absent from the stored form, and the folder must still go from
        // true to false.
        back->setEditGroup(!c.editGroup);
        ASSERT_TRUE(back->restore(*stored));
        EXPECT_EQ(back->isExpanded(), c.expanded);
        EXPECT_EQ(back->isEditGroup(), c.editGroup);
        EXPECT_EQ(back->getSoloFlags(), c.solo & ~MFolderTrack::kSoloedBit);
    }
}

// A missing Expanded attribute means collapsed, although a newly made folder is expanded.
// Restoring therefore may not simply keep the present state when the attribute is absent.
TEST_F(FolderTest, AFolderRestoredWithoutExpandedIsCollapsed)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(outer->store(*stored));
    // The assertion also proves that storing wrote the attribute; without it the test would not be
    // removing anything.
    ASSERT_TRUE(stored->removeAttribute("Expanded"));
    ASSERT_TRUE(outer->restore(*stored));
    EXPECT_FALSE(outer->isExpanded());
}

// A folder answers for everything below it: outer allows range edits until deep, two levels down,
// refuses them, and the refusal passes through inner on its way up.
TEST_F(FolderTest, OneRefusingChildAtAnyDepthRefusesRangeEditsForTheFolder)
{
    EXPECT_TRUE(outer->canRangeEdit());
    // The flag is added to those already set, so that nothing else about the track changes between
    // the two answers.
    deep->setFlags(deep->getFlags() | MEvent::kNoRangeEdits);
    EXPECT_FALSE(inner->canRangeEdit());
    EXPECT_FALSE(outer->canRangeEdit());
}

TEST_F(FolderTest, ADeepCopyCopiesTheWholeTreeAndAnEmptyCopyHasNoChildrenNorName)
{
    // Collapsed first, so that the copies can be told apart: the deep copy must take over the
    // collapsed state, while the copy without content must come out expanded like a new folder.
    outer->setExpanded(false, true);
    // The copy comes with a reference that belongs to the caller, hence adopt, which takes it over
    // without adding another.
    IPtr<MEvent> deepCopy = IPtr<MEvent>::adopt(outer->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(deepCopy && deepCopy->isA("MFolderTrack"));
    auto* copied = static_cast<MFolderTrack*>(deepCopy.get());
    EXPECT_FALSE(copied->isExpanded());
    EXPECT_EQ(FString(copied->getName()), FString("Outer"));
    ASSERT_EQ(copied->getListNode()->countEvents(), 2);
    EXPECT_NE(copied->getListNode(), outer->getListNode());
    // Index 1 is the copy of inner, which SetUp added after first. Its class, its node and its
    // single child show that the copying went down into the sub-folder.
    MEvent* innerCopy = copied->getListNode()->eventAt(1);
    ASSERT_TRUE(innerCopy->isA("MFolderTrack"));
    EXPECT_NE(innerCopy, inner);
    EXPECT_NE(innerCopy->getListNode(), inner->getListNode());
    EXPECT_EQ(innerCopy->getListNode()->countEvents(), 1);

    IPtr<MEvent> emptyCopy = IPtr<MEvent>::adopt(outer->copy(MEvent::kCopyWithoutContent));
    ASSERT_TRUE(emptyCopy && emptyCopy->isA("MFolderTrack"));
    EXPECT_TRUE(static_cast<MFolderTrack*>(emptyCopy.get())->isExpanded());
    EXPECT_EQ(emptyCopy->getListNode()->countEvents(), 0);
    EXPECT_TRUE(FString(emptyCopy->getName()).isEmpty());
    // A folder cannot share its content with a copy: the request yields null, so callers that ask
    // for a sharing copy must check the result.
    EXPECT_EQ(outer->copy(MEvent::kCopySharingContent), nullptr);
}

// A deep copy of a plain track inside the folder has events of its own: editing the copy leaves
// the original's content alone.
TEST_F(FolderTest, DeepCopiesOfTracksOwnTheirContent)
{
    first->getListNode()->addEvent(new MMidiNote(1.0, 1.0, 60));
    IPtr<MEvent> copy = IPtr<MEvent>::adopt(first->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(copy && copy->getListNode());
    EXPECT_NE(copy->getListNode(), first->getListNode());
    EXPECT_EQ(copy->getListNode()->countEvents(), 1);
    // Adding to the copy's list must leave the original with its single note; a list shared by
    // both would now count two.
    copy->getListNode()->addEvent(new MMidiNote(2.0, 1.0, 62));
    EXPECT_EQ(first->getListNode()->countEvents(), 1);

    // The same must hold when the track is copied as part of its folder, where index 0 is the copy
    // of first.
    IPtr<MEvent> folderCopy = IPtr<MEvent>::adopt(outer->copy(MEvent::kCopyDeep));
    MEvent* firstCopy = folderCopy->getListNode()->eventAt(0);
    ASSERT_TRUE(firstCopy && firstCopy->getListNode());
    EXPECT_NE(firstCopy->getListNode(), first->getListNode());

    // An empty track of the same kind: a node of its own without events, and its own
    // implementation.
    IPtr<MEvent> bare = IPtr<MEvent>::adopt(first->copy(MEvent::kCopyWithoutContent));
    ASSERT_NE(bare->getListNode(), nullptr);
    EXPECT_NE(bare->getListNode(), first->getListNode());
    EXPECT_EQ(bare->getListNode()->countEvents(), 0);
    EXPECT_TRUE(bare->isA(first->className()));
    EXPECT_NE(static_cast<MTrackEvent*>(bare.get())->getTrack(), static_cast<MTrackEvent*>(first)->getTrack());
    // The sharing copy is the one kind that returns the very same list node, so an edit through
    // either track is seen in both.
    IPtr<MEvent> sharing = IPtr<MEvent>::adopt(first->copy(MEvent::kCopySharingContent));
    EXPECT_EQ(sharing->getListNode(), first->getListNode());
}

// A deep copy of a track, alone or inside a copied folder, holds parts with notes of their own:
// a note added to, or moved in, a part of the copy leaves the original's part as it was. A part
// and its shared copy in the track stay shared with each other in the copy.
TEST_F(FolderTest, DeepCopiesOfTracksHoldPartsWithContentOfTheirOwn)
{
    auto* part = new MMidiPartEvent(1.0, 4.0);
    part->getListNode()->addEvent(new MMidiNote(0.5, 1.0, 60));
    first->getListNode()->addEvent(part);
    MEvent* shared = part->copy(MEvent::kCopySharingContent);
    ASSERT_NE(shared, nullptr);
    // Moves the sharing copy behind the part that starts at 1.0, so that the two have different
    // starts and stand at indices 0 and 1 in the copies as well.
    shared->setStart(6.0);
    first->getListNode()->addEvent(shared);
    IPtr<MEvent> folderCopy = IPtr<MEvent>::adopt(outer->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(folderCopy && folderCopy->getListNode());
    IPtr<MEvent> alone = IPtr<MEvent>::adopt(first->copy(MEvent::kCopyDeep));
    // Both copies exist before either is edited. The second round still finds one note in its
    // part, which shows that the two copies are independent of each other and not only of the
    // original.
    for (MEvent* made : {alone.get(), folderCopy->getListNode()->eventAt(0)}) {
        ASSERT_TRUE(made && made->getListNode());
        ASSERT_EQ(made->getListNode()->countEvents(), 2);
        MEvent* copiedPart = made->getListNode()->eventAt(0);
        ASSERT_TRUE(copiedPart->isA("MMidiPartEvent"));
        MListNode* notes = copiedPart->getListNode();
        ASSERT_NE(notes, nullptr);
        EXPECT_NE(notes, part->getListNode());
        // Copying must keep the sharing inside the track: two parts over one list become two parts
        // over one new list, not over two separate ones.
        EXPECT_EQ(made->getListNode()->eventAt(1)->getListNode(), notes);
        ASSERT_EQ(notes->countEvents(), 1);
        // A copied note has to name the copied list as its parent, not the list it was copied
        // from.
        EXPECT_EQ(notes->eventAt(0)->getParentNode(), notes);
        notes->addEvent(new MMidiNote(2.0, 1.0, 64));
        // Index 0 is the copied note at 0.5, as the added one starts at 2.0. Moving it to 0.25
        // keeps it first, and the original must still start at 0.5.
        notes->eventAt(0)->setStart(0.25);
        EXPECT_EQ(part->getListNode()->countEvents(), 1);
        EXPECT_DOUBLE_EQ(part->getListNode()->eventAt(0)->getStart(), 0.5);
    }
}

// A deep copy of a track, alone or inside a copied folder, has an implementation and an
// automation of its own: a change of the copy's MIDI channel, mute or automation lanes leaves the
// original alone, and the copy lives on once the original is gone.
TEST_F(FolderTest, DeepCopiesOfTracksOwnTheirImplementationAndAutomation)
{
    first->getListNode()->addEvent(new MMidiNote(1.0, 1.0, 60));
    first->setChannel(3);
    first->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode(nullptr, MTrackConnection())));
    IPtr<MAutoListNode> points = IPtr<MAutoListNode>::adopt(new MAutoListNode);
    // The note merely stands in as content: the checks count the events of this list and do not
    // look at their kind.
    points->addEvent(new MMidiNote(0.0, 1.0, 60));
    first->getAutomationNode()->addEvent(new MAutomationTrackEvent(points.get(), nullptr));
    IPtr<MEvent> folderCopy = IPtr<MEvent>::adopt(outer->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(folderCopy && folderCopy->getListNode());
    IPtr<MEvent> alone = IPtr<MEvent>::adopt(first->copy(MEvent::kCopyDeep));
    for (MEvent* made : {alone.get(), folderCopy->getListNode()->eventAt(0)}) {
        ASSERT_TRUE(made && made->isA("MMidiTrackEvent"));
        auto* copy = static_cast<MMidiTrackEvent*>(made);
        ASSERT_NE(copy->getTrack(), nullptr);
        EXPECT_NE(copy->getTrack(), first->getTrack());
        EXPECT_EQ(copy->getChannel(), 3);
        ASSERT_NE(copy->getAutomationNode(), nullptr);
        EXPECT_NE(copy->getAutomationNode(), first->getAutomationNode());
        EXPECT_EQ(copy->getListNode()->countEvents(), 1);
        // The edits of channel, mute and automation are made on the copy first; the checks at the
        // end of the loop then read the original, where channel 3, unmuted, one automation track
        // and one point must remain.
        copy->setChannel(9);
        copy->getTrack()->setMuted(true);
        ASSERT_EQ(copy->getAutomationNode()->countEvents(), 1);
        MListNode* copiedPoints = copy->getAutomationNode()->eventAt(0)->getListNode();
        ASSERT_NE(copiedPoints, nullptr);
        EXPECT_NE(copiedPoints, points.get());
        EXPECT_EQ(copiedPoints->countEvents(), 1);
        copiedPoints->addEvent(new MMidiNote(2.0, 1.0, 61));
        copy->getAutomationNode()->addEvent(new MAutomationTrackEvent(nullptr, nullptr));
        EXPECT_EQ(first->getChannel(), 3);
        EXPECT_FALSE(first->getTrack()->isMuted());
        EXPECT_EQ(first->getAutomationNode()->countEvents(), 1);
        EXPECT_EQ(points->countEvents(), 1);
    }
    // Taking the track out of the list leaves its reference with the test, which gives it up in
    // the next statement. After that first may not be used; only the copy is read.
    ASSERT_TRUE(outer->getListNode()->removeEvent(first));
    first->release();
    auto* copy = static_cast<MMidiTrackEvent*>(alone.get());
    EXPECT_EQ(copy->getChannel(), 9);
    EXPECT_TRUE(copy->getTrack()->isMuted());
}

TEST_F(FolderTest, MuteAndActiveAreIgnoredAndSelectionReachesTheDataTrack)
{
    // A folder does not take a mute state of its own: the call is accepted and has no effect.
    outer->setMuted(true);
    EXPECT_FALSE(outer->isMuted());
    IPtr<MMidiTrackEvent> data = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Data")));
    // From here on selecting the folder selects the data track too.
    outer->setDataTrack(data);
    outer->setSelected(true);
    EXPECT_TRUE(data->isSelected());
    EXPECT_TRUE(outer->isSelected());
    IPtr<MEvent> copied = IPtr<MEvent>::adopt(outer->copy(MEvent::kCopyDeep));
    // The data track belongs to the one folder it was set on, so a deep copy starts without any.
    EXPECT_EQ(static_cast<MFolderTrack*>(copied.get())->getDataTrack(), nullptr);
    outer->setDataTrack(nullptr);
    outer->setSelected(false);
    // With the data track detached, deselecting the folder no longer reaches it, and it keeps the
    // selection it had.
    EXPECT_TRUE(data->isSelected());
}

// A track that counts the messages it gets and answers as told.
class AnsweringTrack : public MTrackEvent
{
public:
    explicit AnsweringTrack(int64_t answer)
        : MTrackEvent(IPtr<MListNode>::adopt(new MListNode), nullptr), answer_(answer)
    {
    }
    // Gives the same answer to whatever message arrives. To the folder 1 means that the track has
    // dealt with the message and 0 that it has not.
    int64_t notify(FMessage*) override
    {
        ++received;
        return answer_;
    }
    // Keeps the bare pointers in order of arrival, for comparison only; the recorder holds no
    // reference to the objects.
    void onChanged(CmObject* changedObject, int32_t) override { changes.push_back(changedObject); }
    int32_t received = 0;
    std::vector<CmObject*> changes;

private:
    int64_t answer_;
};

// The folder passes Select None to its tracks and deselects the content itself wherever a track
// answers 0. The track answering 1 keeps its selected event, since the folder trusts that answer.
TEST_F(FolderTest, SelectNoneDeselectsTheContentOfEveryTrackThatDoesNotHandleItItself)
{
    auto* handling = new AnsweringTrack(1);
    auto* ignoring = new AnsweringTrack(0);
    outer->getListNode()->addEvent(handling);
    outer->getListNode()->addEvent(ignoring);
    std::vector<MEvent*> kept;
    std::vector<MEvent*> cleared;
    // The order of this list fixes the indices used below: kept[0] is the event of handling, and
    // cleared holds those of ignoring, first and deep in that order.
    for (MTrackEvent* track : std::vector<MTrackEvent*>{handling, ignoring, first, deep}) {
        MEvent* e = test::makeLeaf(1.0);
        e->setSelected(true);
        track->getListNode()->addEvent(e);
        (track == handling ? kept : cleared).push_back(e);
    }
    FMessage update("UpdateState");
    // UpdateState is passed on to the children as well but may not touch the selection, even of
    // the track that answers 0.
    EXPECT_EQ(outer->notify(&update), 1);
    EXPECT_EQ(handling->received, 1);
    EXPECT_EQ(ignoring->received, 1);
    EXPECT_TRUE(cleared[0]->isSelected());

    FMessage selectNone("Select None");
    EXPECT_EQ(outer->notify(&selectNone), 1);
    EXPECT_EQ(handling->received, 2);
    EXPECT_EQ(ignoring->received, 2);
    EXPECT_TRUE(kept[0]->isSelected());
    for (MEvent* e : cleared)
        EXPECT_FALSE(e->isSelected());
    FMessage other("Something Else");
    // A message the folder does not know is answered with 0, that is, as not handled.
    EXPECT_EQ(outer->notify(&other), 0);
}

// Two changes are reported and one arrives: the one about outer's own list. A change of the
// sub-folder's list is not handed on to outer's data track.
TEST_F(FolderTest, OnlyChangesOfTheFoldersOwnNodeReachTheDataTrack)
{
    IPtr<AnsweringTrack> data = IPtr<AnsweringTrack>::adopt(new AnsweringTrack(0));
    outer->setDataTrack(data);
    outer->onChanged(outer->getListNode(), kMsgChanged);
    outer->onChanged(inner->getListNode(), kMsgChanged);
    EXPECT_EQ(data->changes, (std::vector<CmObject*>{outer->getListNode()}));
    // Detached before the test's own reference ends and before TearDown delivers changes.
    outer->setDataTrack(nullptr);
}

TEST_F(FolderTest, FindObjectsCollectsTheMatchingEventsAtAnyDepthAndOpensTheFoldersWhenAsked)
{
    // Lies in the same track as found but is left out of the list to search for, so it must not
    // turn up in the result.
    MEvent* unfound = test::makeLeaf(1.0);
    MEvent* found = test::makeLeaf(2.0);
    MEvent* foundDeep = test::makeLeaf(3.0);
    first->getListNode()->addEvent(unfound);
    first->getListNode()->addEvent(found);
    deep->getListNode()->addEvent(foundDeep);
    for (int64_t expand : {0, 1}) {
        // Both folders are collapsed again for each round, quietly, so that the state checked at
        // the end can only come from the search.
        outer->setExpanded(false, true);
        inner->setExpanded(false, true);
        IPtr<CmArray> toFind = IPtr<CmArray>::adopt(new CmArray);
        toFind->add(found);
        toFind->add(foundDeep);
        IPtr<CmArray> result = IPtr<CmArray>::adopt(new CmArray);
        FMessage message("Find Objects");
        message.setObject("To Find", toFind, false);
        message.setObject("Result", result, false);
        message.setInt("Expand On Find", expand);
        EXPECT_EQ(outer->notify(&message), 1);
        ASSERT_EQ(result->count(), 2);
        // The results come in the order of the tree: the event in first before the one in deep,
        // which lies in the sub-folder.
        EXPECT_EQ(result->at(0), found);
        EXPECT_EQ(result->at(1), foundDeep);
        // With 0 the folders stay collapsed although both hold a match; with 1 the search opens
        // outer and also inner, around the match that lies deeper.
        EXPECT_EQ(outer->isExpanded(), expand == 1);
        EXPECT_EQ(inner->isExpanded(), expand == 1);
    }
}

TEST_F(FolderTest, FindObjectsWithoutBothContainersFindsNothing)
{
    outer->setExpanded(false, true);
    IPtr<CmArray> result = IPtr<CmArray>::adopt(new CmArray);
    FMessage message("Find Objects");
    // A track is handed over where an array is expected. The message still counts as handled, yet
    // nothing is collected and the folder stays collapsed despite the request to expand.
    message.setObject("To Find", first, false);
    message.setObject("Result", result, false);
    message.setInt("Expand On Find", 1);
    EXPECT_EQ(outer->notify(&message), 1);
    EXPECT_EQ(result->count(), 0);
    EXPECT_FALSE(outer->isExpanded());
}

// Counts only the folders above an event, not the event itself: inner, although a folder, gives 1,
// and deep gives 2 for inner and outer. Null is allowed and gives 0.
TEST_F(FolderTest, TheFolderDepthCountsTheFoldersAbove)
{
    EXPECT_EQ(getFolderDepth(outer.get()), 0);
    EXPECT_EQ(getFolderDepth(first), 1);
    EXPECT_EQ(getFolderDepth(inner), 1);
    EXPECT_EQ(getFolderDepth(deep), 2);
    EXPECT_EQ(getFolderDepth(nullptr), 0);
}

TEST(MFolderTrack, TheTrackClassFolderMakesAFolderTrackForTheRootItIsGiven)
{
    ASSERT_TRUE(MFolderTrack::registerTrackClass());
    // Registering a second time must succeed too, so callers need not know whether the class is
    // already registered.
    ASSERT_TRUE(MFolderTrack::registerTrackClass());
    FComponentRegistry& registry = FComponentRegistry::instance();
    FComponentDescription* description = registry.findClass("Track Class", "Folder");
    ASSERT_NE(description, nullptr);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    // The component made through the description gets the root as its context; it must come with a
    // name and a track list, ready to take tracks.
    IPtr<CmObject> made = IPtr<CmObject>::adopt(description->createComponent(root.get()));
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->isA("MFolderTrack"));
    auto* folder = static_cast<MFolderTrack*>(made.get());
    EXPECT_EQ(folder->getName().compare(ConstString("Folder")), 0);
    ASSERT_NE(folder->getListNode(), nullptr);
    EXPECT_TRUE(folder->getListNode()->isA("MTrackList"));
    // Creating through the registry passes no root, and must still give an object.
    IPtr<FUnknown> plain = IPtr<FUnknown>::adopt(registry.createInstance("Track Class", "Folder"));
    EXPECT_TRUE(plain);
}

} // namespace
} // namespace vorn
