// Tests of the project edit interface: the three modes, commits through the history, the
// parameter checks, the settings answers, and a component's own command in the history.
#include "engine/pprojectedit.h"

#include "automation/mautomationnode.h"
#include "automation/mautomationtrack.h"
#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmcontainer.h"
#include "devices/pdevicenode.h"
#include "engine/meditcontext.h"
#include "engine/mfoldertrack.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtracklist.h"
#include "engine/mtransfermatrix.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testevents.h"
#include "engine/tests/testtransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Drives the edit interface as a component does: objects go in as FUnknown pointers and a result
// code comes back. A request has its parameters checked first; then, depending on the mode, its
// command waits in a pending macro, is performed and recorded there, or is performed without a
// record. Commit hands the macro to the history of the root as one titled step. Many tests store
// the whole project as text before and after, and compare it again across undo and redo. This
// helper lets the compiler pick the FUnknown base, which keeps a null pointer null.
FUnknown* unknownOf(CmObject* object) { return object; }

// A project with an accepting track "Drums" and its edit context, and an edit object made as a
// component makes it: through the class registry by identifier.
struct EditBed
{
    EditBed()
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        drums = new test::AcceptingTrackEvent(node.get(), implementation.get());
        // The list takes over the new track event, so drums is a borrowed pointer that lasts as
        // long as something in the project or its history holds the track.
        project.root->getListNode()->addEvent(drums);
        // This leaf at 2.0 is the only event on the track, so the lists of starts below begin with
        // 2.0 unless a test takes it away.
        drums->getListNode()->addEvent(test::makeLeaf(2.0));
        context = IPtr<MEditContext>::adopt(project.root->createEditContext(drums));
        // A context made for no track stands for the project's own track list; it is the one the
        // tests pass to insert, move and remove tracks.
        rootContext = IPtr<MEditContext>::adopt(project.root->createEditContext(nullptr));
        FUnknown* made = ClassFactory::instance()->createInstance(IProjectEdit2::iid().data());
        // The object was asked for by the identifier of IProjectEdit2, so the pointer returned is
        // that interface and the static cast holds.
        edit = IPtr<IProjectEdit2>::adopt(static_cast<IProjectEdit2*>(made));
    }

    std::vector<double> drumStarts() const { return test::startsOf(drums->getListNode()); }
    tresult insertLeaf(double start)
    {
        // The local handle drops its reference on return. An insertion that waits for the commit
        // therefore has to hold the leaf itself.
        IPtr<MEvent> leaf = IPtr<MEvent>::adopt(test::makeLeaf(start));
        return edit->insertEvent(unknownOf(context.get()), unknownOf(leaf.get()));
    }
    GActionProcessor* history() const { return project.root->getActionProcessor(); }
    // Gives the tests the pending macro and the current mode, which they read from the
    // implementing class.
    PProjectEdit* object() const { return static_cast<PProjectEdit*>(edit.get()); }

    // Members are destroyed in reverse order, so the edit object and the contexts go before the
    // project they refer to. Moving this member down would turn that around.
    test::SmallProject project;
    MTrackEvent* drums;
    IPtr<MEditContext> context;
    IPtr<MEditContext> rootContext;
    IPtr<IProjectEdit2> edit;
};

TEST(PProjectEdit, EveryClassIdentifierMakesItsObject)
{
    for (const FUID* id : {&IProjectEdit::iid(), &IProjectEdit2::iid()}) {
        IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(id->data()));
        ASSERT_TRUE(made);
        CmObject* object = toCmObject(made.get());
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isA("PProjectEdit"));
        IPtr<IProjectEdit> first = vorn::queryInterface<IProjectEdit>(made.get());
        IPtr<IProjectEdit2> second = vorn::queryInterface<IProjectEdit2>(made.get());
        // Both queries lead to the same object, whichever of the two identifiers it was made with,
        // so their FUnknown pointers have to be equal.
        EXPECT_EQ(static_cast<FUnknown*>(first.get()), static_cast<FUnknown*>(second.get()));
    }
    IPtr<FUnknown> info = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(IProjectEditInfo::iid().data()));
    ASSERT_TRUE(info);
    EXPECT_TRUE(vorn::queryInterface<IProjectEditInfo>(info.get()));
}

TEST(PProjectEdit, CollectedEditsBecomeOneUndoStepAtCommit)
{
    EditBed bed;
    const std::string before = test::storedProject(bed.project.root.get());
    ASSERT_EQ(bed.insertLeaf(5.0), kEditOk);
    ASSERT_EQ(bed.insertLeaf(7.0), kEditOk);
    // Nothing is performed before the commit.
    EXPECT_EQ(bed.drumStarts(), std::vector<double>{2.0});
    // Called with false, getMacroCommand answers null when nothing is pending, so the tests can
    // use it to look without starting a macro.
    ASSERT_NE(bed.object()->getMacroCommand(false), nullptr);
    EXPECT_EQ(bed.object()->getMacroCommand(false)->countCommands(), 2);

    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Insert"), kEditOk);
    EXPECT_EQ(bed.drumStarts(), (std::vector<double>{2.0, 5.0, 7.0}));
    // The commit gives the macro away, so the next edit starts a new undo step.
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
    ASSERT_NE(bed.history()->getUndoAction(), nullptr);
    EXPECT_EQ(bed.history()->getUndoAction()->getTitle().compare(ConstString("Insert")), 0);
    // The helper gets the stored project from before and after the edit, so it covers the whole
    // project and not just the starts on one track.
    test::expectUndoAndRedo(bed.project.root.get(), before, test::storedProject(bed.project.root.get()));
}

TEST(PProjectEdit, InModeOneEachEditShowsAtOnceAndCommitRecordsWithoutDoingAgain)
{
    EditBed bed;
    const std::string before = test::storedProject(bed.project.root.get());
    // The mode has to be chosen before the first edit: once a macro is pending, a change to this
    // mode is refused.
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    ASSERT_EQ(bed.insertLeaf(5.0), kEditOk);
    EXPECT_EQ(bed.drumStarts(), (std::vector<double>{2.0, 5.0}));
    // Index 0 is the leaf at 2.0, since the list is ordered by start, so only the inserted one at
    // 5.0 remains.
    ASSERT_EQ(bed.edit->removeEvent(unknownOf(bed.context.get()), unknownOf(bed.drums->getListNode()->eventAt(0))), kEditOk);
    EXPECT_EQ(bed.drumStarts(), std::vector<double>{5.0});
    // The edits are visible in the project already, but the history learns of them only at the
    // commit.
    EXPECT_EQ(bed.history()->getUndoAction(), nullptr);

    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Edit"), kEditOk);
    // The list is unchanged by the commit. Performing the macro again here would run an insertion
    // and a removal that have already taken place.
    EXPECT_EQ(bed.drumStarts(), std::vector<double>{5.0});
    test::expectUndoAndRedo(bed.project.root.get(), before, test::storedProject(bed.project.root.get()));
}

TEST(PProjectEdit, InModeTwoNothingIsPendingAndCommitDoesNothing)
{
    EditBed bed;
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformWithoutUndo), kEditOk);
    ASSERT_EQ(bed.insertLeaf(5.0), kEditOk);
    EXPECT_EQ(bed.drumStarts(), (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
    // With nothing pending, commit still answers kEditOk, so a caller need not know which mode is
    // set.
    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Edit"), kEditOk);
    EXPECT_EQ(bed.history()->getUndoAction(), nullptr);
}

TEST(PProjectEdit, ThePendingMacrosModeHoldsUntilCommitButModeTwoDropsTheEdits)
{
    EditBed bed;
    ASSERT_EQ(bed.insertLeaf(5.0), kEditOk);
    // One edit is already collected without having been performed. Switching to performing at once
    // would mix done and undone commands in one macro, so the call is refused and the mode stays
    // as it was.
    EXPECT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditInvalidArgument);
    EXPECT_EQ(bed.object()->getMode(), PProjectEdit::kCollect);
    EXPECT_EQ(bed.edit->setMode(7), kEditInvalidArgument);
    // The one switch accepted while edits are pending also discards them: the leaf at 5.0 does not
    // arrive, not even at the following commit.
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformWithoutUndo), kEditOk);
    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Edit"), kEditOk);
    EXPECT_EQ(bed.drumStarts(), std::vector<double>{2.0});
    EXPECT_EQ(bed.history()->getUndoAction(), nullptr);
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
}

TEST(PProjectEdit, ParametersOfTheWrongKindChangeNothing)
{
    EditBed bed;
    IPtr<MEvent> leaf = IPtr<MEvent>::adopt(test::makeLeaf(5.0));
    FUnknown* root = unknownOf(bed.project.root.get());
    FUnknown* context = unknownOf(bed.context.get());
    IPtr<MAutomationNode> lanes = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    // A context made by hand for an automation node, used below to try a plain track where only
    // lanes belong.
    IPtr<MContext> lanesContext = IPtr<MContext>::adopt(new MContext(bed.project.root.get(), lanes.get()));
    // The requests run from top to bottom as the array is filled, and the number in a failure
    // message is the position in this list, counted from 0. They all run in the mode the edit
    // object starts with, so a request wrongly accepted would show as a pending macro afterwards.
    const tresult answers[] = {
        bed.edit->insertEvent(root, unknownOf(leaf.get())),
        bed.edit->insertEvent(context, nullptr),
        bed.edit->insertEvent(context, root),
        bed.edit->insertEvent(context, unknownOf(bed.drums->getListNode()->eventAt(0))),
        // Tracks go into track lists only.
        bed.edit->insertEvent(context, unknownOf(bed.project.track)),
        bed.edit->removeEvent(context, unknownOf(bed.project.track)),
        bed.edit->moveTrack(context, unknownOf(bed.project.track), 0),
        bed.edit->moveTrack(unknownOf(bed.rootContext.get()), unknownOf(leaf.get()), 0),
        // An automation node holds lanes, not tracks.
        bed.edit->moveTrack(unknownOf(lanesContext.get()), unknownOf(bed.drums), 0),
        bed.edit->moveEvent(root, context, unknownOf(leaf.get())),
        bed.edit->insertTime(context, 1.0, 1.0),
        bed.edit->deleteTime(nullptr, 1.0, 2.0, true),
        bed.edit->createTransferMatrix(root, 0.0, 1.0, nullptr),
        bed.edit->applyTransferMatrix(root, root, 0.0, 0),
        // A plain track's edit methods take no events.
        bed.edit->insertEvent(unknownOf(IPtr<MEditContext>::adopt(bed.project.root->createEditContext(bed.project.track)).get()),
                              unknownOf(leaf.get())),
    };
    for (size_t i = 0; i < std::size(answers); ++i)
        EXPECT_EQ(answers[i], kEditInvalidArgument) << "request " << i;
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
    // With nothing pending the root is not needed, so even a null one is answered with kEditOk.
    EXPECT_EQ(bed.edit->commit(nullptr, u"Edit"), kEditOk);
}

TEST(PProjectEdit, TracksAreInsertedMovedAndRemovedInTheTrackList)
{
    EditBed bed;
    const std::string before = test::storedProject(bed.project.root.get());
    FUnknown* tracks = unknownOf(bed.rootContext.get());
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    IPtr<MTrackEvent> bass = IPtr<MTrackEvent>::adopt(new MTrackEvent(node.get(), implementation.get()));
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    ASSERT_EQ(bed.edit->insertEvent(tracks, unknownOf(bass.get())), kEditOk);
    MListNode* list = bed.project.root->getListNode();
    // The project starts with its own track and Drums, so Bass is added as the third entry at
    // index 2.
    ASSERT_EQ(list->countEvents(), 3);
    EXPECT_EQ(list->eventAt(2), bass.get());
    ASSERT_EQ(bed.edit->moveTrack(tracks, unknownOf(bass.get()), 0), kEditOk);
    EXPECT_EQ(list->eventAt(0), bass.get());
    // The removal is performed at once and leaves Bass and the project's first track. The later
    // undo has to put Drums back where it stood.
    ASSERT_EQ(bed.edit->removeEvent(tracks, unknownOf(bed.drums)), kEditOk);
    EXPECT_EQ(list->countEvents(), 2);
    // Insertion, move and removal go into the history as one step, so a single undo has to reverse
    // all three in the opposite order.
    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Tracks"), kEditOk);
    test::expectUndoAndRedo(bed.project.root.get(), before, test::storedProject(bed.project.root.get()));
}

// Drums with an automation node of two lanes, and an edit context of the node.
struct LaneBed : EditBed
{
    LaneBed()
    {
        // The handle is a temporary that ends with this statement. The track has to hold the node
        // by then, and the node is read back from the track on the next line.
        drums->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode(project.root.get(), {})).get());
        lanes = drums->getAutomationNode();
        // createTrackEvent makes a lane and also puts it into the node, so volume has index 0 and
        // pan index 1, and the node starts with two lanes.
        volume = lanes->createTrackEvent(1);
        pan = lanes->createTrackEvent(2);
        lanesContext = IPtr<MContext>::adopt(new MContext(project.root.get(), lanes));
    }

    MAutomationNode* lanes;
    MAutomationTrackEvent* volume;
    MAutomationTrackEvent* pan;
    IPtr<MContext> lanesContext;
};

TEST(PProjectEdit, AnAutomationNodeTakesOnlyLanesOfItsOwnTrack)
{
    LaneBed bed;
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    IPtr<MTrackEvent> audio = IPtr<MTrackEvent>::adopt(new MTrackEvent(IPtr<MListNode>::adopt(new MListNode).get(),
                                                                       IPtr<MTrack>::adopt(new MTrack).get()));
    // A lane that another device's automation plays.
    IPtr<MAutomationTrack> otherDevice = IPtr<MAutomationTrack>::adopt(new MAutomationTrack(bed.project.root.get(), {}));
    IPtr<MAutomationTrackEvent> otherLane =
        IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent(otherDevice.get(), 3));
    // makeTrackEvent only makes the lane: it plays through the node's automation but is not yet in
    // the node, whose count stays at 2 until the insertion below.
    IPtr<MAutomationTrackEvent> ownLane = IPtr<MAutomationTrackEvent>::adopt(bed.lanes->makeTrackEvent(4));
    FUnknown* lanes = unknownOf(bed.lanesContext.get());
    FUnknown* tracks = unknownOf(bed.rootContext.get());
    // The cases build on one another. The first three are refused and leave two lanes and two
    // tracks, the fourth raises the lanes to 3, and the fifth the tracks to 3; checking both
    // counts shows that nothing landed in the wrong list.
    const struct
    {
        FUnknown* context;
        MEvent* track;
        tresult answer;
        int32_t lanes;
        int32_t tracks;
    } cases[] = {
        {lanes, audio.get(), kEditInvalidArgument, 2, 2},
        {lanes, otherLane.get(), kEditInvalidArgument, 2, 2},
        {tracks, ownLane.get(), kEditInvalidArgument, 2, 2},
        {lanes, ownLane.get(), kEditOk, 3, 2},
        {tracks, audio.get(), kEditOk, 3, 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const tresult answer = bed.edit->insertEvent(cases[i].context, unknownOf(cases[i].track));
        EXPECT_EQ(answer, cases[i].answer) << "request " << i;
        EXPECT_EQ(bed.lanes->countEvents(), cases[i].lanes) << "request " << i;
        EXPECT_EQ(bed.project.root->getListNode()->countEvents(), cases[i].tracks) << "request " << i;
    }
    // An accepted lane goes behind the two that were there.
    EXPECT_EQ(bed.lanes->eventAt(2), ownLane.get());
}

TEST(PProjectEdit, ABoundNodeTakesOnlyLanesItsDeviceAutomationPlays)
{
    // The device is declared before the bed so that it is destroyed after the node attached to it.
    IPtr<PDeviceNode> device = IPtr<PDeviceNode>::adopt(new PDeviceNode("Device"));
    LaneBed bed;
    // Attaching gives the node a device automation. The lanes it makes from now on play through
    // that object, as the check on ownLane below confirms.
    bed.lanes->attachDevice(device.get());
    ASSERT_NE(bed.lanes->getDeviceAutomation(), nullptr);
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    IPtr<MAutomationTrack> otherDevice = IPtr<MAutomationTrack>::adopt(new MAutomationTrack(bed.project.root.get(), {}));
    IPtr<MAutomationTrackEvent> otherLane =
        IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent(otherDevice.get(), 3));
    // A lane of a node not bound to a device plays through a track of its own.
    IPtr<MAutomationNode> unbound = IPtr<MAutomationNode>::adopt(new MAutomationNode(bed.project.root.get(), {}));
    IPtr<MAutomationTrackEvent> unboundLane = IPtr<MAutomationTrackEvent>::adopt(unbound->makeTrackEvent(5));
    IPtr<MAutomationTrackEvent> ownLane = IPtr<MAutomationTrackEvent>::adopt(bed.lanes->makeTrackEvent(4));
    ASSERT_EQ(ownLane->getTrack(), static_cast<MTrack*>(bed.lanes->getDeviceAutomation()));
    // What decides is the automation a lane plays through: a lane of another device and one made
    // by an unbound node are both refused, and neither changes the count of 2.
    const struct
    {
        MEvent* lane;
        tresult answer;
        int32_t lanes;
    } cases[] = {
        {otherLane.get(), kEditInvalidArgument, 2},
        {unboundLane.get(), kEditInvalidArgument, 2},
        {ownLane.get(), kEditOk, 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bed.edit->insertEvent(unknownOf(bed.lanesContext.get()), unknownOf(cases[i].lane)), cases[i].answer)
            << "request " << i;
        EXPECT_EQ(bed.lanes->countEvents(), cases[i].lanes) << "request " << i;
    }
    EXPECT_EQ(bed.lanes->eventAt(2), ownLane.get());
}

TEST(PProjectEdit, ALaneMovesWithinItsNodeButNotOutOfIt)
{
    LaneBed bed;
    const std::string before = test::storedProject(bed.project.root.get());
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    FUnknown* lanes = unknownOf(bed.lanesContext.get());
    FUnknown* tracks = unknownOf(bed.rootContext.get());
    // Neither a move of tracks nor one of events takes a lane out of its node, or a track in.
    const tresult refused[] = {
        bed.edit->moveTrack(tracks, unknownOf(bed.pan), 0),
        bed.edit->moveEvent(lanes, tracks, unknownOf(bed.pan)),
        bed.edit->moveEvent(tracks, lanes, unknownOf(bed.project.track)),
    };
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(refused[i], kEditInvalidArgument) << "request " << i;
    // A refused move must not have taken the lane out of its node on the way, so its parent and
    // the counts of both lists are checked.
    EXPECT_EQ(bed.pan->getParentNode(), static_cast<MDataNode*>(bed.lanes));
    EXPECT_EQ(bed.project.root->getListNode()->countEvents(), 2);
    EXPECT_EQ(bed.lanes->countEvents(), 2);
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);

    // Within the node the move is an ordinary change of order: volume, pan becomes pan, volume,
    // and the count stays at 2.
    ASSERT_EQ(bed.edit->moveTrack(lanes, unknownOf(bed.pan), 0), kEditOk);
    ASSERT_EQ(bed.lanes->countEvents(), 2);
    EXPECT_EQ(bed.lanes->eventAt(0), static_cast<MEvent*>(bed.pan));
    EXPECT_EQ(bed.lanes->eventAt(1), static_cast<MEvent*>(bed.volume));
    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Lanes"), kEditOk);
    test::expectUndoAndRedo(bed.project.root.get(), before, test::storedProject(bed.project.root.get()));
}

TEST(PProjectEdit, UndoingAMovedTrackPutsItBackInItsPlace)
{
    const struct
    {
        const char* name;
        bool lane;
    } cases[] = {{"lane", true}, {"track", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaneBed bed;
        // The same steps run on the node's lanes and on the project's tracks. Both lists hold
        // exactly two entries, so their order shows whether a move or its undo put the event in
        // the right place.
        MListNode* list = c.lane ? static_cast<MListNode*>(bed.lanes) : bed.project.root->getListNode();
        FUnknown* context = c.lane ? unknownOf(bed.lanesContext.get()) : unknownOf(bed.rootContext.get());
        ASSERT_EQ(list->countEvents(), 2);
        MEvent* first = list->eventAt(0);
        MEvent* second = list->eventAt(1);
        const std::string before = test::storedProject(bed.project.root.get());
        ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
        // Source and target are the same context. The event is taken out and added again at the
        // end, which turns first, second into second, first.
        ASSERT_EQ(bed.edit->moveEvent(context, context, unknownOf(first)), kEditOk);
        EXPECT_EQ(list->eventAt(0), second);
        EXPECT_EQ(list->eventAt(1), first);
        ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Move"), kEditOk);
        test::expectUndoAndRedo(bed.project.root.get(), before, test::storedProject(bed.project.root.get()));
        // That this undo succeeds shows that the helper above leaves the step done. Membership
        // alone would not reveal a wrong undo here, so the order is compared: first has to return
        // to index 0 and not to the end.
        ASSERT_TRUE(bed.history()->undo());
        EXPECT_EQ(list->eventAt(0), first);
        EXPECT_EQ(list->eventAt(1), second);
    }
}

TEST(PProjectEdit, AMoveKeepsTracksInTrackListsAndOtherEventsOutOfThem)
{
    LaneBed bed;
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    MEvent* leaf = bed.drums->getListNode()->eventAt(0);
    // A track is offered to a list of plain events, and a plain event to an automation node and to
    // the track list. The source contexts are the right ones, so it is the kind of target that
    // causes the refusal.
    const tresult refused[] = {
        bed.edit->moveEvent(unknownOf(bed.rootContext.get()), unknownOf(bed.context.get()), unknownOf(bed.project.track)),
        bed.edit->moveEvent(unknownOf(bed.context.get()), unknownOf(bed.lanesContext.get()), unknownOf(leaf)),
        bed.edit->moveEvent(unknownOf(bed.context.get()), unknownOf(bed.rootContext.get()), unknownOf(leaf)),
    };
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(refused[i], kEditInvalidArgument) << "request " << i;
    EXPECT_EQ(bed.project.root->getListNode()->countEvents(), 2);
    EXPECT_EQ(bed.drums->getListNode()->countEvents(), 1);
    EXPECT_EQ(bed.lanes->countEvents(), 2);
    // The leaf still has its old parent, so the check of the target comes before the event is
    // taken out of its list.
    EXPECT_EQ(leaf->getParentNode(), static_cast<MDataNode*>(bed.drums->getListNode()));
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
}

TEST(PProjectEdit, ATrackMovesOnlyOutOfTheListThatHoldsIt)
{
    EditBed bed;
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    // This track is in no list at all, so no context can be its source.
    IPtr<MTrackEvent> detached = IPtr<MTrackEvent>::adopt(new MTrackEvent(node.get(), implementation.get()));
    FUnknown* tracks = unknownOf(bed.rootContext.get());
    // The source context has to be the one that holds the track. The first two requests move a
    // track without a parent; the third names a track that is in the project but not in the given
    // source.
    const tresult refused[] = {
        bed.edit->moveEvent(unknownOf(bed.context.get()), tracks, unknownOf(detached.get())),
        bed.edit->moveEvent(tracks, tracks, unknownOf(detached.get())),
        bed.edit->moveEvent(unknownOf(bed.context.get()), tracks, unknownOf(bed.project.track)),
    };
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(refused[i], kEditInvalidArgument) << "request " << i;
    MListNode* list = bed.project.root->getListNode();
    ASSERT_EQ(list->countEvents(), 2);
    // The order of the list is checked too: taking the track out and adding it again would have
    // left the count at 2 but put it last.
    EXPECT_EQ(list->eventAt(0), static_cast<MEvent*>(bed.project.track));
    EXPECT_EQ(detached->getParentNode(), nullptr);
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
}

TEST(PProjectEdit, AFolderTrackMovesNeitherIntoItselfNorIntoAFolderInsideIt)
{
    // Moved there, the folder would hold itself and leave the project's tree.
    EditBed bed;
    auto* outer = new MFolderTrack(bed.project.root.get(), ConstString("Outer"));
    bed.project.root->getListNode()->addEvent(outer);
    auto* inner = new MFolderTrack(bed.project.root.get(), ConstString("Inner"));
    outer->getListNode()->addEvent(inner);
    IPtr<MEditContext> outerContext = IPtr<MEditContext>::adopt(bed.project.root->createEditContext(outer));
    IPtr<MEditContext> innerContext = IPtr<MEditContext>::adopt(bed.project.root->createEditContext(inner));
    // The context of a folder track stands for the list inside the folder, so a move into it makes
    // the track a child of that folder.
    ASSERT_EQ(outerContext->getListNode(), outer->getListNode());
    ASSERT_EQ(innerContext->getListNode(), inner->getListNode());
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    FUnknown* tracks = unknownOf(bed.rootContext.get());
    // Both ways of moving are tried with the folder itself and with the folder one level down as
    // target. Comparing the target only with the moved track would miss the second kind, so the
    // check has to look at the holders of the target as well.
    const tresult refused[] = {
        bed.edit->moveTrack(unknownOf(outerContext.get()), unknownOf(outer), 0),
        bed.edit->moveTrack(unknownOf(innerContext.get()), unknownOf(outer), 0),
        bed.edit->moveEvent(tracks, unknownOf(outerContext.get()), unknownOf(outer)),
        bed.edit->moveEvent(tracks, unknownOf(innerContext.get()), unknownOf(outer)),
        bed.edit->moveTrack(unknownOf(innerContext.get()), unknownOf(inner), 0),
    };
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(refused[i], kEditInvalidArgument) << "request " << i;
    EXPECT_EQ(outer->getParentNode(), static_cast<MDataNode*>(bed.project.root->getListNode()));
    EXPECT_EQ(inner->getParentNode(), static_cast<MDataNode*>(outer->getListNode()));
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);

    // A track that does not hold the target is let in, so folders as such are not refused. Drums
    // goes into the inner folder and then one level up, and this mode lets each step be seen at
    // once.
    ASSERT_EQ(bed.edit->moveTrack(unknownOf(innerContext.get()), unknownOf(bed.drums), 0), kEditOk);
    EXPECT_EQ(bed.drums->getParentNode(), static_cast<MDataNode*>(inner->getListNode()));
    ASSERT_EQ(bed.edit->moveEvent(unknownOf(innerContext.get()), unknownOf(outerContext.get()), unknownOf(bed.drums)),
              kEditOk);
    EXPECT_EQ(bed.drums->getParentNode(), static_cast<MDataNode*>(outer->getListNode()));

    // Nor is a folder outside the tree inserted into a context of its own list.
    IPtr<MFolderTrack> loose = IPtr<MFolderTrack>::adopt(new MFolderTrack(bed.project.root.get(), ConstString("Loose")));
    // A context can be made for a folder that is in no list. The insertion needs the same check as
    // the moves, since the folder would otherwise become its own child.
    IPtr<MEditContext> looseContext = IPtr<MEditContext>::adopt(bed.project.root->createEditContext(loose.get()));
    ASSERT_TRUE(looseContext);
    EXPECT_EQ(bed.edit->insertEvent(unknownOf(looseContext.get()), unknownOf(loose.get())), kEditInvalidArgument);
    EXPECT_EQ(loose->getParentNode(), nullptr);
}

TEST(PProjectEdit, CollectedMovesThatWouldPutAnEventInsideItselfChangeNothingAtCommit)
{
    // Each move is allowed on its own, the second only before the first is carried out: at the
    // commit the one would put the other's holder inside itself.
    EditBed bed;
    auto* first = new MFolderTrack(bed.project.root.get(), ConstString("First"));
    bed.project.root->getListNode()->addEvent(first);
    auto* second = new MFolderTrack(bed.project.root.get(), ConstString("Second"));
    bed.project.root->getListNode()->addEvent(second);
    // Parts hold events in a list of their own, so two parts can be nested into each other just as
    // two folders can.
    MPartEvent* part = test::makePart();
    part->setStart(1.0);
    bed.drums->getListNode()->addEvent(part);
    MPartEvent* other = test::makePart();
    other->setStart(3.0);
    bed.drums->getListNode()->addEvent(other);
    const auto contextOf = [&bed](MEvent* event) {
        return IPtr<MEditContext>::adopt(bed.project.root->createEditContext(event));
    };
    IPtr<MEditContext> firstContext = contextOf(first);
    IPtr<MEditContext> secondContext = contextOf(second);
    IPtr<MEditContext> partContext = contextOf(part);
    IPtr<MEditContext> otherContext = contextOf(other);
    ASSERT_TRUE(firstContext && secondContext && partContext && otherContext);
    // Taken once for all three cases: each has to end with this very project, which is also the
    // starting point of the next.
    const std::string before = test::storedProject(bed.project.root.get());
    FUnknown* tracks = unknownOf(bed.rootContext.get());
    FUnknown* drums = unknownOf(bed.context.get());
    // The moves are wrapped in functions so that they are requested in the loop and not while the
    // table is built. The edit object stays in the mode it starts with, so both requests are
    // checked against the project before either is performed.
    const struct
    {
        const char* what;
        std::function<tresult()> firstMove;
        std::function<tresult()> secondMove;
    } cases[] = {
        {"moveTrack",
         [&] { return bed.edit->moveTrack(unknownOf(secondContext.get()), unknownOf(first), 0); },
         [&] { return bed.edit->moveTrack(unknownOf(firstContext.get()), unknownOf(second), 0); }},
        {"moveEvent of tracks",
         [&] { return bed.edit->moveEvent(tracks, unknownOf(secondContext.get()), unknownOf(first)); },
         [&] { return bed.edit->moveEvent(tracks, unknownOf(firstContext.get()), unknownOf(second)); }},
        {"moveEvent of parts",
         [&] { return bed.edit->moveEvent(drums, unknownOf(otherContext.get()), unknownOf(part)); },
         [&] { return bed.edit->moveEvent(drums, unknownOf(partContext.get()), unknownOf(other)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.firstMove(), kEditOk);
        // This is accepted because the first move is only collected: second still stands beside
        // first, so nothing in the project forbids putting it into first.
        ASSERT_EQ(c.secondMove(), kEditOk);
        // The commit itself answers kEditOk although the moves contradict each other. What became
        // of them shows only in the project.
        ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Move"), kEditOk);
        // Had the first move stood on its own, first would now be inside second. Both parents are
        // unchanged, so the step is given up as a whole and not just the move that could not be
        // done.
        EXPECT_EQ(first->getParentNode(), static_cast<MDataNode*>(bed.project.root->getListNode()));
        EXPECT_EQ(second->getParentNode(), static_cast<MDataNode*>(bed.project.root->getListNode()));
        EXPECT_EQ(part->getParentNode(), static_cast<MDataNode*>(bed.drums->getListNode()));
        EXPECT_EQ(other->getParentNode(), static_cast<MDataNode*>(bed.drums->getListNode()));
        EXPECT_EQ(test::storedProject(bed.project.root.get()), before);
    }
}

TEST(PProjectEdit, APartMovesNeitherIntoItsOwnContentNorIntoAPartInsideIt)
{
    EditBed bed;
    MPartEvent* part = test::makePart();
    MPartEvent* inner = test::makePart();
    // The inner part goes in first, so the outer one brings it along when it is added to the
    // track.
    part->getListNode()->addEvent(inner);
    bed.drums->getListNode()->addEvent(part);
    IPtr<MEditContext> partContext = IPtr<MEditContext>::adopt(bed.project.root->createEditContext(part));
    IPtr<MEditContext> innerContext = IPtr<MEditContext>::adopt(bed.project.root->createEditContext(inner));
    ASSERT_TRUE(partContext && innerContext);
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    FUnknown* drums = unknownOf(bed.context.get());
    // The target is the part's own content here and the content of the part inside it below. In
    // both cases the part would end up holding itself.
    EXPECT_EQ(bed.edit->moveEvent(drums, unknownOf(partContext.get()), unknownOf(part)), kEditInvalidArgument);
    EXPECT_EQ(bed.edit->moveEvent(drums, unknownOf(innerContext.get()), unknownOf(part)), kEditInvalidArgument);
    EXPECT_EQ(part->getParentNode(), static_cast<MDataNode*>(bed.drums->getListNode()));
    EXPECT_EQ(inner->getParentNode(), static_cast<MDataNode*>(part->getListNode()));
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
}

TEST(PProjectEdit, AMovedEventKeepsItsLocalStartInTheNewContext)
{
    EditBed bed;
    // The leaf at 2.0, borrowed from the list. The mode is left alone, so the move is collected
    // and carried out by the commit.
    MEvent* leaf = bed.drums->getListNode()->eventAt(0);
    IPtr<MEditContext> piano = IPtr<MEditContext>::adopt(bed.project.root->createEditContext(bed.project.track));
    const std::string before = test::storedProject(bed.project.root.get());
    ASSERT_EQ(bed.edit->moveEvent(unknownOf(bed.context.get()), unknownOf(piano.get()), unknownOf(leaf)), kEditOk);
    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Move"), kEditOk);
    EXPECT_TRUE(bed.drumStarts().empty());
    // The event keeps its start of 2.0 in the new list, and the old list is empty, so it was moved
    // and not copied.
    EXPECT_EQ(test::startsOf(bed.project.trackNode()), std::vector<double>{2.0});
    test::expectUndoAndRedo(bed.project.root.get(), before, test::storedProject(bed.project.root.get()));
}

TEST(PProjectEdit, TimeIsInsertedAndDeletedOverEveryTrack)
{
    struct Case
    {
        const char* name;
        // Chooses between the two calls; closeGap counts only for a deletion.
        bool insert;
        bool closeGap;
        double start;
        double end;
        std::vector<double> starts;
    };
    // Inserting from 2.0 to 6.0 adds 4.0, so the event at 4.0 goes to 8.0. Deleting from 2.0 to
    // 3.0 with the gap closed moves it back to 3.0. Deleting from 3.5 to 4.5 without closing the
    // gap cuts off its front, and what is left starts at 4.5, the end of the range. The event at
    // 0.0 is before all these ranges and stays.
    const Case cases[] = {
        {"insert", true, false, 2.0, 6.0, {0.0, 8.0}},
        {"delete time", false, true, 2.0, 3.0, {0.0, 3.0}},
        {"delete range", false, false, 3.5, 4.5, {0.0, 4.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmallProject project({0.0, 4.0});
        FUnknown* root = unknownOf(project.root.get());
        IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        const std::string before = test::storedProject(project.root.get());
        // insertTime takes a position and a length while deleteTime takes two positions, so the
        // end of the case is turned into a length for the insertion only.
        ASSERT_EQ(c.insert ? edit->insertTime(root, c.start, c.end - c.start) : edit->deleteTime(root, c.start, c.end, c.closeGap), kEditOk);
        ASSERT_EQ(edit->commit(root, u"Time"), kEditOk);
        EXPECT_EQ(test::startsOf(project.trackNode()), c.starts);
        test::expectUndoAndRedo(project.root.get(), before, test::storedProject(project.root.get()));
    }
}

// A time that is no finite number inserts, deletes, copies and pastes nothing: the events it
// moved would be placed where no file can store them.
TEST(PProjectEdit, TimeEditsAtATimeThatIsNoFiniteNumberAreRefusedAndChangeNothing)
{
    const double nan = std::nan("");
    const double endless = std::numeric_limits<double>::infinity();
    test::SmallProject project({0.0, 4.0});
    FUnknown* root = unknownOf(project.root.get());
    IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    FUnknown* copied = nullptr;
    // A matrix made from a proper range, so that the paste requests below fail for their position
    // and not for what they paste.
    ASSERT_EQ(edit->createTransferMatrix(root, 0.0, 10.0, &copied), kEditOk);
    // The handle takes over the reference that the call returned; the plain pointer stays in use
    // and relies on it.
    IPtr<CmObject> matrix = IPtr<CmObject>::adopt(toCmObject(copied));
    const std::string before = test::storedProject(project.root.get());
    const struct
    {
        const char* what;
        std::function<tresult()> request;
    } cases[] = {
        {"insert at no number", [&] { return edit->insertTime(root, nan, 1.0); }},
        {"insert an endless length", [&] { return edit->insertTime(root, 2.0, endless); }},
        {"delete time from no number", [&] { return edit->deleteTime(root, nan, 3.0, true); }},
        {"delete a range to the endless end", [&] { return edit->deleteTime(root, 2.0, endless, false); }},
        {"delete time to no number", [&] { return edit->deleteTime(root, 2.0, nan, true); }},
        {"paste at no number", [&] { return edit->applyTransferMatrix(root, copied, nan, 0); }},
        {"paste at the endless end", [&] { return edit->applyTransferMatrix(root, copied, endless, 0); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.request(), kEditInvalidArgument) << c.what;
        // The commit follows each refusal so that a command collected by mistake would be carried
        // out and show in the comparison below.
        EXPECT_EQ(edit->commit(root, u"Time"), kEditOk) << c.what;
        EXPECT_EQ(test::startsOf(project.trackNode()), (std::vector<double>{0.0, 4.0})) << c.what;
        // Compared inside EXPECT_TRUE so that a failure prints the label of the case and not two
        // whole stored projects.
        EXPECT_TRUE(test::storedProject(project.root.get()) == before) << c.what;
    }
    // Copying has the same rule for both ends of its range, and a refused request leaves the
    // output pointer as it was.
    FUnknown* none = nullptr;
    EXPECT_EQ(edit->createTransferMatrix(root, nan, 10.0, &none), kEditInvalidArgument);
    EXPECT_EQ(edit->createTransferMatrix(root, 0.0, endless, &none), kEditInvalidArgument);
    EXPECT_EQ(none, nullptr);
}

TEST(PProjectEditInfo, OnlyTheAutomationKeyIsAnswered)
{
    IPtr<PProjectEditInfo> info = IPtr<PProjectEditInfo>::adopt(new PProjectEditInfo);
    FVariant value;
    // The value starts as a float so that an answer written for the unknown key would show as a
    // changed type.
    value.setFloat(2.5);
    EXPECT_EQ(info->getInfo("automation-follows", &value), kEditInvalidArgument);
    EXPECT_EQ(value.getType(), FVariant::kFloat);
    for (uint8_t preference : {uint8_t(0), uint8_t(1)}) {
        // The preference is installed through a pointer to a byte, and the value that comes back
        // is an integer, as the type check after the call shows.
        uint8_t byte = preference;
        MEditMethods::installAutomationFollowsEvents(&byte);
        ASSERT_EQ(info->getInfo("automation-follows-events", &value), kEditOk);
        EXPECT_EQ(value.getType(), FVariant::kInteger);
        EXPECT_EQ(value.getInt(), preference);
    }
    // The setting is installed by a static call and would outlast this test, so it is taken away
    // again. Without it the key is still known and answers 0.
    MEditMethods::installAutomationFollowsEvents(nullptr);
    ASSERT_EQ(info->getInfo("automation-follows-events", &value), kEditOk);
    EXPECT_EQ(value.getInt(), 0);
}

// A component's command: counts its calls and lists the event it works on.
class ExternalCommand : public CmObject, public IExternalEditCommand
{
public:
    explicit ExternalCommand(MEvent* touched) : touched_(touched) {}

    // Both base classes declare these three methods. Passing them on to CmObject gives the object
    // one reference count, whichever of its two faces a caller holds.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return CmObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Answers 0 for success and anything else for failure; a test sets doAnswer to 1 to make the
    // execution fail. The call is counted either way.
    int32_t doCommand() override
    {
        ++done;
        return doAnswer;
    }
    int32_t undoCommand() override { return ++undone, 0; }
    int32_t redoCommand() override { return ++redone, 0; }
    void listObjects(CmContainer& list) override
    {
        list.add(touched_);
        // The command lists itself as well, which lets a test check that it is left out of the
        // objects collected from it.
        list.add(this);
    }

    int32_t doAnswer = 0;
    int32_t done = 0;
    int32_t undone = 0;
    int32_t redone = 0;

private:
    MEvent* touched_;
};

TEST(VudCommand, AComponentsCommandIsDoneUndoneAndRedoneThroughTheHistory)
{
    EditBed bed;
    MEvent* leaf = bed.drums->getListNode()->eventAt(0);
    IPtr<ExternalCommand> external = IPtr<ExternalCommand>::adopt(new ExternalCommand(leaf));
    ASSERT_EQ(bed.edit->performExternalCommand(external.get()), kEditOk);
    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Component"), kEditOk);
    // The command was collected first and performed by the commit, and a count of 1 shows that it
    // ran once.
    EXPECT_EQ(external->done, 1);
    ASSERT_TRUE(bed.history()->undo());
    EXPECT_EQ(external->undone, 1);
    ASSERT_TRUE(bed.history()->redo());
    EXPECT_EQ(external->redone, 1);

    IPtr<VudCommand> command = IPtr<VudCommand>::adopt(new VudCommand(external.get()));
    IPtr<CmContainer> objects = IPtr<CmContainer>::adopt(new CmArray);
    command->collectObjects(nullptr, objects.get());
    // The component listed two objects, the leaf and itself. Only the leaf arrives, as the command
    // is not an object of the project that it changes.
    ASSERT_EQ(objects->count(), 1);
    EXPECT_EQ(objects->at(0), leaf);
}

TEST(VudCommand, ACommandWhoseDoFailsFailsAndOneWithoutComponentDoesNothing)
{
    EditBed bed;
    IPtr<ExternalCommand> external = IPtr<ExternalCommand>::adopt(new ExternalCommand(nullptr));
    external->doAnswer = 1;
    IPtr<VudCommand> failing = IPtr<VudCommand>::adopt(new VudCommand(external.get()));
    // The component answers 1, and the wrapping command reports that as a failed execution.
    EXPECT_FALSE(failing->doAction());
    IPtr<VudCommand> empty = IPtr<VudCommand>::adopt(new VudCommand(nullptr));
    // Without a component there is nothing to call, so do, undo and redo all answer false.
    EXPECT_FALSE(empty->doAction());
    EXPECT_FALSE(empty->undoAction());
    EXPECT_FALSE(empty->redoAction());
    IPtr<VudCommand> copy = IPtr<VudCommand>::adopt(static_cast<VudCommand*>(failing->clone()));
    // The references are those of the handle, the failing command and its copy: a clone shares the
    // component's object and holds it.
    EXPECT_EQ(external->getRefCount(), 3);
}

TEST(PProjectEdit, ACommandThatFailsAsItIsPerformedShowsItInItsOwnStateAndLeavesNothingToUndo)
{
    // Both modes that perform a command at once have to treat a failure alike; the mode that
    // collects performs nothing before the commit.
    for (int32_t mode : {PProjectEdit::kPerformAndRecord, PProjectEdit::kPerformWithoutUndo}) {
        SCOPED_TRACE(mode);
        EditBed bed;
        std::vector<std::string> log;
        IPtr<test::ProbeCommand> probe = IPtr<test::ProbeCommand>::adopt(new test::ProbeCommand(&log, "failing"));
        probe->doResult = false;
        IPtr<ExternalCommand> external = IPtr<ExternalCommand>::adopt(new ExternalCommand(nullptr));
        external->doAnswer = 1;
        ASSERT_EQ(bed.edit->setMode(mode), kEditOk);
        // performCommand takes over one reference from its caller. This one is for the call, and
        // the handle's own keeps the probe alive so that its state can be read afterwards.
        probe->addRef();
        bed.object()->performCommand(probe.get());
        EXPECT_EQ(bed.edit->performExternalCommand(external.get()), kEditOk)
            << "the interface answers for the operation, not for the command";
        EXPECT_EQ(probe->getState(), kActionNew) << "the failed execution left the command new";
        EXPECT_EQ(probe->getRefCount(), 1) << "the failed command is let go";
        EXPECT_EQ(external->done, 1);
        EXPECT_EQ(external->getRefCount(), 1) << "the failed command is let go";
        // A failed command does not enter a macro, not even in the recording mode, so the commit
        // that follows has nothing to hand over.
        EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
        ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Component"), kEditOk);
        EXPECT_EQ(bed.history()->getUndoAction(), nullptr);
        // The history is empty, so this undo must not reach either command: the log still holds
        // just the one execution, and the component counts no undo.
        bed.history()->undo();
        EXPECT_EQ(log, std::vector<std::string>{"do failing"});
        EXPECT_EQ(external->undone, 0);
    }
}

TEST(PProjectEdit, InModeOneACommandThatFindsNothingToChangeLeavesNothingToUndo)
{
    EditBed bed;
    std::vector<std::string> log;
    IPtr<test::ProbeCommand> probe = IPtr<test::ProbeCommand>::adopt(new test::ProbeCommand(&log, "empty"));
    // The probe then executes without failing but marks itself as empty, which is the state of a
    // command that found nothing to change.
    probe->setsEmpty = true;
    // The stray leaf is in no list, so the request to remove it has valid parameters and is
    // accepted, yet its command finds nothing to take out.
    IPtr<MEvent> stray = IPtr<MEvent>::adopt(test::makeLeaf(9.0));
    ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
    probe->addRef();
    bed.object()->performCommand(probe.get());
    ASSERT_EQ(bed.edit->removeEvent(unknownOf(bed.context.get()), unknownOf(stray.get())), kEditOk);
    EXPECT_EQ(probe->getState(), kActionEmpty);
    EXPECT_EQ(probe->getRefCount(), 1) << "the command that changed nothing is let go";
    EXPECT_EQ(bed.object()->getMacroCommand(false), nullptr);
    ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Remove"), kEditOk);
    EXPECT_EQ(bed.history()->getUndoAction(), nullptr);
    // Undoing a removal puts the event back. Had the empty removal been recorded, this call could
    // place the stray leaf in a list it was not in before.
    bed.history()->undo();
    EXPECT_EQ(log, std::vector<std::string>{"do empty"});
    EXPECT_EQ(bed.drumStarts(), std::vector<double>{2.0}) << "an undo puts nothing into the list";
    EXPECT_EQ(stray->getParentNode(), nullptr);
}

TEST(PProjectEdit, InModeOneTheMacroOfAMoveOrATimeEditIsRecordedThoughItChangedNothing)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing and get
        // the bed and the leaf passed in.
        tresult (*edit)(EditBed& bed, MEvent* locked);
    };
    const Case cases[] = {
        {"move of a locked event",
         [](EditBed& bed, MEvent* locked) {
             IPtr<MEditContext> piano = IPtr<MEditContext>::adopt(bed.project.root->createEditContext(bed.project.track));
             return bed.edit->moveEvent(unknownOf(bed.context.get()), unknownOf(piano.get()), unknownOf(locked));
         }},
        {"insert past the end", [](EditBed& bed, MEvent*) { return bed.edit->insertTime(unknownOf(bed.project.root.get()), 50.0, 4.0); }},
        {"delete past the end",
         [](EditBed& bed, MEvent*) { return bed.edit->deleteTime(unknownOf(bed.project.root.get()), 50.0, 60.0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBed bed;
        MEvent* leaf = bed.drums->getListNode()->eventAt(0);
        // The lock matters only for the first case, where it keeps the move from changing
        // anything. The other two work from 50.0 on, far behind the leaf at 2.0.
        leaf->setFlags(leaf->getFlags() | MEvent::kPositionLocked);
        const std::string before = test::storedProject(bed.project.root.get());
        ASSERT_EQ(bed.edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
        ASSERT_EQ(c.edit(bed, leaf), kEditOk);
        MMacroCommand* pending = bed.object()->getMacroCommand(false);
        ASSERT_NE(pending, nullptr);
        // The pending macro holds one entry, which is itself the macro of the operation. That
        // inner macro is empty and says so in its state, yet it stays recorded, unlike the single
        // empty command of the test before.
        ASSERT_EQ(pending->countCommands(), 1);
        auto* macro = static_cast<MMacroCommand*>(pending->getCommand(0));
        ASSERT_TRUE(macro->isTypeOf("MMacroCommand", true));
        EXPECT_TRUE(macro->isEmpty());
        EXPECT_EQ(macro->getState(), kActionEmpty);
        ASSERT_EQ(bed.edit->commit(unknownOf(bed.project.root.get()), u"Edit"), kEditOk);
        // An undo step exists although the project did not change, so undoing and redoing it has
        // to give the same stored project; before is therefore passed for both sides.
        EXPECT_NE(bed.history()->getUndoAction(), nullptr);
        EXPECT_EQ(bed.drumStarts(), std::vector<double>{2.0});
        test::expectUndoAndRedo(bed.project.root.get(), before, before);
    }
}

TEST(PProjectEdit, ATransferMatrixCopiesAProjectRangeAndPastesItAtAPosition)
{
    test::LeafProject project;
    MTrackEvent* track = project.addTrack("A");
    test::LeafProject::addLeaf(track, 1.0, 2.0);
    FUnknown* made = ClassFactory::instance()->createInstance(IProjectEdit2::iid().data());
    IPtr<IProjectEdit2> edit = IPtr<IProjectEdit2>::adopt(static_cast<IProjectEdit2*>(made));
    FUnknown* root = unknownOf(project.root.get());

    FUnknown* out = nullptr;
    ASSERT_EQ(edit->createTransferMatrix(root, 0.0, 10.0, &out), kEditOk);
    ASSERT_NE(out, nullptr);
    // The matrix is returned with a reference that this handle takes over. It is pasted twice
    // below, so applying must not use it up.
    IPtr<CmObject> matrix = IPtr<CmObject>::adopt(toCmObject(out));
    ASSERT_TRUE(matrix->isTypeOf("MTransferMatrix", true));

    // Interface flag 0x20 stands for the root's "selected tracks only": no track is selected.
    ASSERT_EQ(edit->applyTransferMatrix(root, out, 20.0, 0x20), kEditOk);
    ASSERT_EQ(edit->commit(root, u"Paste"), kEditOk);
    // The first paste was accepted but limited to selected tracks, and as none is selected the
    // track still has only its original leaf.
    EXPECT_EQ(test::spansOf(track->getListNode()), (std::vector<std::pair<double, double>>{{1.0, 2.0}}));
    ASSERT_EQ(edit->applyTransferMatrix(root, out, 20.0, 0), kEditOk);
    // Collected edits are performed as one step at the commit.
    ASSERT_EQ(edit->commit(root, u"Paste"), kEditOk);
    // The leaf stood 1.0 after the start of the copied range, so pasting at 20.0 puts it at 21.0
    // with its length of 2.0. The original stays.
    EXPECT_EQ(test::spansOf(track->getListNode()), (std::vector<std::pair<double, double>>{{1.0, 2.0}, {21.0, 2.0}}));

    // A project whose track list is empty still has its marker track, which the matrix holds.
    test::LeafProject empty;
    FUnknown* globalsOnly = nullptr;
    // The edit object is not tied to one project: it takes the root from the request, so the same
    // one serves this second project.
    ASSERT_EQ(edit->createTransferMatrix(unknownOf(empty.root.get()), 0.0, 10.0, &globalsOnly), kEditOk);
    ASSERT_NE(globalsOnly, nullptr);
    IPtr<CmObject> markersOnly = IPtr<CmObject>::adopt(toCmObject(globalsOnly));
    EXPECT_TRUE(markersOnly->isTypeOf("MTransferMatrix", true));
    FUnknown* none = nullptr;
    EXPECT_NE(edit->createTransferMatrix(nullptr, 0.0, 10.0, &none), kEditOk) << "no project, no matrix";
    // The refused request leaves the output pointer at null, so a caller has nothing to release.
    EXPECT_EQ(none, nullptr);
}

} // namespace
} // namespace vorn
