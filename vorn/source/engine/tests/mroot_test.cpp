// Tests of the project root's own records: persistent event identifiers, named tracks and the
// modified state that follows the undo history.
#include "engine/mroot.h"

#include "engine/iaudiosetup.h"
#include "engine/iproject.h"
#include "engine/iprojectobject.h"
#include "engine/minsertcommand.h"
#include "engine/mmovecommands.h"
#include "marker/mmarkerevent.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mtrackcommands.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tgtransport.h"
#include "base/tests/testchangehub.h"
#include "collect/cmuid.h"
#include "collect/fattributes.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/teststoragelistener.h"
#include "storage/fnpath.h"
#include "graphed/gactionprocessor.h"
#include "gui/menus/gactionnode.h"
#include "gui/app/tests/controllertesting.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using test::KeptUndoSettings;
using test::SmallProject;

// An event that differs from its base in this one answer, which is enough for the root to refuse
// it an identifier.
class StructuralLeaf : public test::LeafEvent
{
public:
    VORN_DECLARE_TYPE(StructuralLeaf, test::LeafEvent)
    bool isStructuralEvent() const override { return true; }

protected:
    ~StructuralLeaf() override = default;
};

TEST(MRoot, EventIdentifiersGrowAndStay)
{
    SmallProject project({0.0, 1.0, 2.0});
    MEvent* second = project.eventAt(1);
    // Numbers start at 1, which leaves 0 free to mean that there is no identifier.
    EXPECT_EQ(project.root->assignEventID(project.eventAt(0)), 1);
    EXPECT_EQ(project.root->assignEventID(project.eventAt(1)), 2);
    EXPECT_EQ(project.root->assignEventID(project.eventAt(2)), 3);
    // Asking again gives the number already assigned instead of a new one, so callers need not
    // check first whether the event has one.
    EXPECT_EQ(project.root->assignEventID(project.eventAt(1)), 2);
    EXPECT_EQ(project.root->assignEventID(nullptr), 0);
    auto* lane = new StructuralLeaf;
    project.trackNode()->addEvent(lane);
    EXPECT_EQ(project.root->assignEventID(lane), 0);
    // The null event and the structural one got 0 and took no row in the table either.
    EXPECT_EQ(project.root->countEventIDs(), 3);
    EXPECT_EQ(project.root->findEventByID(2, true), second);
    EXPECT_EQ(project.root->findEventByID(9, false), nullptr);
}

TEST(MRoot, AnEventThatLeftTheTreeLosesItsIdentifier)
{
    SmallProject project({0.0, 1.0, 2.0});
    MEvent* last = project.eventAt(2);
    for (int32_t i = 0; i < 3; ++i)
        project.root->assignEventID(project.eventAt(i));
    // The event is taken out by a command that is then released at once, so neither the track node
    // nor the command holds it any longer.
    auto* remove = new MRemoveCommand(last, project.trackNode());
    ASSERT_TRUE(remove->execute());
    remove->release();
    // The table's reference keeps the event readable until the table is verified.
    EXPECT_EQ(project.root->findEventByID(3, false), last);
    // The second argument asks for an event that is still in the tree. The same number therefore
    // gives the event without it and null with it until the table is verified.
    EXPECT_EQ(project.root->findEventByID(3, true), nullptr);
    project.root->verifyEventIDs();
    EXPECT_EQ(project.root->countEventIDs(), 2);
    EXPECT_EQ(project.root->findEventByID(3, false), nullptr);
    // Verification drops the row of the lost event and leaves the numbers of the others alone.
    EXPECT_EQ(project.root->findEventByID(1, true), project.eventAt(0));

    auto* added = test::makeLeaf(5.0);
    project.trackNode()->addEvent(added);
    // With 1 and 2 left in the table, 3 is free and is given out again. A number remembered from
    // before the verification can thus come to mean another event.
    EXPECT_EQ(project.root->assignEventID(added), 3);
}

TEST(MRoot, NamedTracksAreReplacedAndRemovedByName)
{
    SmallProject project;
    IPtr<test::LeafEvent> first = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    IPtr<test::LeafEvent> second = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    EXPECT_EQ(project.root->findNamedTrack(ConstString("Arranger")), nullptr);
    project.root->registerNamedTrack(ConstString("Arranger"), first.get());
    project.root->registerNamedTrack(ConstString("Transpose"), second.get());
    EXPECT_EQ(project.root->findNamedTrack(ConstString("Arranger")), first.get());
    // A second registration under a name in use takes the place of the first, with no need to
    // unregister it.
    project.root->registerNamedTrack(ConstString("Arranger"), second.get());
    EXPECT_EQ(project.root->findNamedTrack(ConstString("Arranger")), second.get());
    project.root->unregisterNamedTrack(ConstString("Arranger"));
    EXPECT_EQ(project.root->findNamedTrack(ConstString("Arranger")), nullptr);
    // Both names pointed to the same event by now; removing one goes by the name and leaves the
    // other entry in place.
    EXPECT_EQ(project.root->findNamedTrack(ConstString("Transpose")), second.get());
}

// A storage listener that leaves its project's list when it goes.
class LeavingStorageListener : public CmObject
{
public:
    // The listener enters itself in the list and keeps a bare pointer to the root, so the root
    // must still be usable when the listener goes.
    LeavingStorageListener(MRoot* root, int32_t& gone) : root_(root), gone_(gone) { root_->addStorageListener(this); }

protected:
    // Calls back into the root from inside the destructor. When the root itself is letting go of
    // its listeners, this reaches the list in the middle of being emptied.
    ~LeavingStorageListener() override
    {
        root_->removeStorageListener(this);
        ++gone_;
    }

private:
    MRoot* root_;
    // The counter belongs to the test and is declared before the root, so it outlives the
    // listeners that write to it.
    int32_t& gone_;
};

TEST(MRoot, StorageListenersThatLeaveWhenTheProjectLetsGoOfThemGoOnceEach)
{
    int32_t gone = 0;
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    // Each listener is released as soon as it is made. The root's list then holds the last
    // reference, so the listeners live exactly as long as they are listed.
    for (int32_t i = 0; i < 3; ++i)
        (new LeavingStorageListener(root.get(), gone))->release();
    EXPECT_EQ(root->getStorageListeners().size(), 3u);
    root.reset();
    // A listener left behind would give fewer than 3, and one destroyed twice through its own call
    // to the list would give more.
    EXPECT_EQ(gone, 3);
}

// Takes another listener out of the project's list when it is first told of a save.
class RemovingStorageListener : public test::StorageListener
{
public:
    FUnknown* removes = nullptr;

protected:
    // Runs while the root goes through its listeners. The pointer is exchanged for null before the
    // removal, so a later save does not ask for it again.
    void heard(FUnknown* project) override
    {
        if (FUnknown* other = std::exchange(removes, nullptr))
            static_cast<MRoot*>(toCmObject(project))->removeStorageListener(other);
    }
};

TEST(MRoot, AStorageListenerRemovedWhileAnotherIsToldOfASaveIsNotTold)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    std::vector<IPtr<RemovingStorageListener>> listeners;
    for (int32_t i = 0; i < 3; ++i) {
        listeners.push_back(IPtr<RemovingStorageListener>::adopt(new RemovingStorageListener));
        // The listener is given to the list as this interface, and the same cast is used for the
        // removals, so that both calls pass the same pointer.
        root->addStorageListener(static_cast<IProjectStorageNotification*>(listeners.back().get()));
    }
    // The first listener removes the second, which the root has not reached yet. A root that
    // walked a plain copy of its list would still tell the second one.
    listeners[0]->removes = static_cast<IProjectStorageNotification*>(listeners[1].get());
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    root->store(*stored);
    EXPECT_EQ(listeners[0]->told, 1);
    EXPECT_EQ(listeners[1]->told, 0);
    // The third listener guards against the opposite mistake: when the list closes up after a
    // removal, a running index would skip the one that moved forward.
    EXPECT_EQ(listeners[2]->told, 1);
    for (const IPtr<RemovingStorageListener>& listener : listeners)
        root->removeStorageListener(static_cast<IProjectStorageNotification*>(listener.get()));
}

TEST(MRoot, TheGlobalTracksOutsideTheListAreActivatedAndDeactivatedWithTheProject)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* placed = MMarkerTrackEvent::createNamed();
    ASSERT_TRUE(root->getListNode()->addEvent(placed));
    root->setActiveMarkerTrack(placed);
    root->setRoot(root.get());
    // The list is taken once and the same objects are looked at before, during and after the
    // activation.
    const std::vector<MTrackEvent*> globals = root->getGlobalTracks();
    ASSERT_EQ(globals.size(), 3u);
    for (MTrackEvent* global : globals)
        EXPECT_FALSE(global->getTrack()->isConnected());
    root->activate();
    for (MTrackEvent* global : globals)
        EXPECT_TRUE(global->getTrack()->isConnected()) << global->className();
    root->deactivate();
    for (MTrackEvent* global : globals)
        EXPECT_FALSE(global->getTrack()->isConnected()) << global->className();
}

TEST(MRoot, ActivatingAProjectHandsTheTransportItsTempoAndSignature)
{
    // The transport has to exist before a project is activated, since the instance made here is
    // the one the projects hand their tracks to.
    auto transport = IPtr<TGTransport>::adopt(new TGTransport);
    ASSERT_EQ(TGTransport::instance(), transport.get());
    IPtr<MRoot> first = IPtr<MRoot>::adopt(test::newProjectRoot());
    IPtr<MRoot> second = IPtr<MRoot>::adopt(test::newProjectRoot());
    ASSERT_NE(first->getTempoTrack(), nullptr);
    // The comparisons below would prove nothing if the two projects shared one tempo track.
    ASSERT_NE(first->getTempoTrack(), second->getTempoTrack());
    // A project is set as its own root before it is activated, here and in the other tests that
    // activate one.
    first->setRoot(first.get());
    second->setRoot(second.get());
    first->activate();
    EXPECT_EQ(transport->getTempoTrack(), first->getTempoTrack());
    EXPECT_EQ(transport->getSignatureTrack(), first->getSignatureTrack());
    first->deactivate();
    // Without an active project the transport counts by its own tempo and signature again (the
    // defaults, none where no default tracks are made).
    EXPECT_NE(transport->getTempoTrack(), first->getTempoTrack());
    EXPECT_NE(transport->getSignatureTrack(), first->getSignatureTrack());
    second->activate();
    EXPECT_EQ(transport->getTempoTrack(), second->getTempoTrack());
    EXPECT_EQ(transport->getSignatureTrack(), second->getSignatureTrack());
    // A project deactivated after another one activated leaves the other's in place.
    first->activate();
    // The second project is deactivated while the first one's tracks are in the transport. It may
    // take back its own tracks but not whatever it finds there, or the active project would lose
    // its tempo.
    second->deactivate();
    EXPECT_EQ(transport->getTempoTrack(), first->getTempoTrack());
    first->deactivate();
    EXPECT_NE(transport->getTempoTrack(), first->getTempoTrack());
}

// A project in the program, whose changed nodes queue with the updater once it is active.
class ActiveProjectTest : public controllertest::ControllerTest
{
};

TEST_F(ActiveProjectTest, AnotherActiveMarkerTrackReplacesTheFirstAndBothNodesAreMarked)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMarkerTrackEvent* first = root->getMarkerTrackEvent();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getRoot(), root.get());
    // Built without adopt, this pointer adds a reference of its own. The first track is still
    // inspected after the project has let go of it.
    IPtr<MTrackEvent> firstHeld(first);
    IPtr<MTrackEvent> second = IPtr<MTrackEvent>::adopt(MMarkerTrackEvent::createNamed());
    auto* secondTrack = static_cast<MMarkerTrackEvent*>(second.get());
    root->setRoot(root.get());
    ASSERT_TRUE(root->activate());
    // Activation and set-up queue changes of their own; they are delivered so that the counts
    // below show what the exchange of the tracks causes.
    root->deliverChanges();
    ASSERT_EQ(root->countChangedNodes(), 0);
    root->setActiveMarkerTrack(secondTrack);
    // The old track left the project with its queued change; the new one's is queued.
    EXPECT_EQ(root->countChangedNodes(), 1);
    EXPECT_EQ(root->getMarkerTrackEvent(), secondTrack);
    EXPECT_EQ(secondTrack->getRoot(), root.get());
    EXPECT_EQ(first->getRoot(), nullptr) << "an unplaced track that is no longer active leaves the project";
    // Being out of the project does not clear the mark on the old track's node. It stays pending
    // although the root no longer counts that node.
    EXPECT_TRUE(first->getListNode()->getPending() & MDataNode::kModified);
    EXPECT_TRUE(secondTrack->getListNode()->getPending() & MDataNode::kModified);
    root->deactivate();
    root->setActiveMarkerTrack(nullptr);
    // Passing null does not leave the project without a marker track: the active one stays.
    EXPECT_EQ(root->getMarkerTrackEvent(), secondTrack);
}

TEST(MRoot, ModifiedFollowsTheHistoryAndTheFlag)
{
    SmallProject project;
    EXPECT_FALSE(project.root->isModified());
    auto* insert = new MInsertCommand(test::makeLeaf(1.0), project.trackNode());
    ASSERT_TRUE(insert->executeAsAction(u"Insert", project.root.get()));
    insert->release();
    EXPECT_TRUE(project.root->isModified());
    // Saving notes the position in the history, so the inserted event itself stays and can still
    // be undone.
    project.root->markSaved();
    EXPECT_FALSE(project.root->isModified());
    GActionProcessor* history = project.root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    // Going back behind the saved position is a difference from the saved project just as an edit
    // is, and the redo returns to it.
    EXPECT_TRUE(project.root->isModified());
    ASSERT_TRUE(history->redo());
    EXPECT_FALSE(project.root->isModified());
    // This sets a flag that no step in the history stands for, so undo could not take it away. The
    // next save clears it.
    project.root->setModified();
    EXPECT_TRUE(project.root->isModified());
    EXPECT_EQ(project.root->getRootFlags() & MRoot::kModified, MRoot::kModified);
    project.root->markSaved();
    EXPECT_FALSE(project.root->isModified());
}

TEST(MRoot, AnEditRecordedFromTheSavedPositionCountsThoughTheHistoryStaysThere)
{
    struct Case
    {
        const char* name;
        int32_t undoCount; // -1 unlimited, 0 no history kept
    };
    // The undo count and the merge window are set through free functions and would reach other
    // tests, so this object is made before either is changed.
    const KeptUndoSettings kept;
    // Two moves of one event merge into one action while the window is open.
    setUndoMergeWindow(std::numeric_limits<int32_t>::max());
    for (const Case& c : {Case{"merged into the saved action", -1}, Case{"no history kept", 0}}) {
        SCOPED_TRACE(c.name);
        setMaximumUndoCount(c.undoCount);
        SmallProject project({1.0});
        MEvent* event = project.eventAt(0);
        const auto move = [&](double start) {
            auto* command = new MSimpleMoveCommand(event, project.trackNode(), start);
            const bool done = command->executeAsAction(u"Move", project.root.get());
            command->release();
            return done;
        };
        ASSERT_TRUE(move(2.0));
        project.root->markSaved();
        ASSERT_FALSE(project.root->isModified());
        // The move changes the project but adds no step: it either joins the saved action or is
        // not kept at all. Comparing history positions would therefore still find the project at
        // its save, and the root needs another way to notice the edit.
        move(3.0);
        ASSERT_EQ(event->getStart(), 3.0);
        EXPECT_TRUE(project.root->isModified());
        project.root->markSaved();
        EXPECT_FALSE(project.root->isModified());
    }
    // An edit that became a step of its own and is undone brings the saved project back.
    setMaximumUndoCount(-1);
    SmallProject project;
    project.root->markSaved();
    auto* insert = new MInsertCommand(test::makeLeaf(1.0), project.trackNode());
    ASSERT_TRUE(insert->executeAsAction(u"Insert", project.root.get()));
    insert->release();
    EXPECT_TRUE(project.root->isModified());
    // This edit did become a step, so undoing it returns to the empty history the save was made
    // from, and the project counts as unmodified again.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_FALSE(project.root->isModified());
}

// Edits recorded as one group from the saved position, by the history's own group or by the
// global one of a macro: undone, they bring the saved project back, unless an edit merged into
// the saved step before them.
TEST(MRoot, AGroupOfEditsFromTheSavedPositionUndoneBringsTheSavedProjectBack)
{
    struct Case
    {
        const char* name;
        bool globalGroup;
        // When set, a move from 2 s to 3 s is made after the save and joins the saved step, so the
        // state that was saved is no longer found at any position in the history.
        bool movedInPlaceFirst;
    };
    const KeptUndoSettings kept;
    setMaximumUndoCount(-1);
    setUndoMergeWindow(std::numeric_limits<int32_t>::max());
    for (const Case& c : {Case{"the history's group", false, false}, Case{"the global group", true, false},
                          Case{"a group after a move merged into the saved step", false, true}}) {
        SCOPED_TRACE(c.name);
        SmallProject project({1.0});
        MEvent* event = project.eventAt(0);
        const auto move = [&](double start) {
            auto* command = new MSimpleMoveCommand(event, project.trackNode(), start);
            const bool done = command->executeAsAction(u"Move", project.root.get());
            command->release();
            return done;
        };
        GActionProcessor* history = project.root->getActionProcessor();
        ASSERT_TRUE(move(2.0));
        project.root->markSaved();
        if (c.movedInPlaceFirst) {
            ASSERT_TRUE(move(3.0));
            ASSERT_EQ(history->getCurrent()->countChildren(), 0) << "merged";
        }
        // The history's own group and the global one are opened and closed by different calls, and
        // each must be ended by its own counterpart.
        ASSERT_TRUE(c.globalGroup ? beginGlobalGroup() : history->beginGroup());
        for (double start : {4.0, 5.0}) {
            auto* insert = new MInsertCommand(test::makeLeaf(start), project.trackNode());
            EXPECT_TRUE(insert->executeAsAction(u"Insert", project.root.get()));
            insert->release();
        }
        ASSERT_TRUE(c.globalGroup ? endGlobalGroup(u"Macro") : history->endGroup(u"Group"));
        EXPECT_TRUE(project.root->isModified());
        ASSERT_TRUE(history->undo());
        // One undo takes back both insertions, as the group is a single step; the event the
        // project began with remains.
        ASSERT_EQ(project.trackNode()->countEvents(), 1);
        // In the first two cases the undo lands on the saved state. In the third the event stands
        // at 3 s where the save had it at 2 s, so the project stays modified although the history
        // is back at the saved step.
        EXPECT_EQ(project.root->isModified(), c.movedInPlaceFirst);
        ASSERT_TRUE(history->redo());
        EXPECT_TRUE(project.root->isModified());
    }
}

// With a limit on the history the oldest steps go, and with them the way back to the saved
// project: undoing every step kept leaves the project modified, whether the save came before
// the first edit or after it.
TEST(MRoot, UndoingEveryStepTheHistoryKeptDoesNotBringBackASaveBeforeThem)
{
    const KeptUndoSettings kept;
    // Two steps are kept, and three edits are made after the save, so the first of them is
    // forgotten.
    setMaximumUndoCount(2);
    for (const int32_t savedAfter : {0, 1}) {
        SCOPED_TRACE(savedAfter);
        SmallProject project;
        const auto insert = [&](double start) {
            auto* command = new MInsertCommand(test::makeLeaf(start), project.trackNode());
            const bool done = command->executeAsAction(u"Insert", project.root.get());
            command->release();
            return done;
        };
        GActionProcessor* history = project.root->getActionProcessor();
        for (int32_t i = 0; i < savedAfter; ++i)
            ASSERT_TRUE(insert(1.0 + i));
        project.root->markSaved();
        // Saved before any edit, the insertions are at 1, 2 and 3 s; saved after one, they are at
        // 2, 3 and 4 s. In both cases the one right behind the save drops out of the history.
        for (int32_t i = savedAfter; i < savedAfter + 3; ++i)
            ASSERT_TRUE(insert(1.0 + i));
        ASSERT_TRUE(history->undo());
        ASSERT_TRUE(history->undo());
        ASSERT_FALSE(history->undo()) << "two steps kept";
        // Undoing the two steps kept leaves one event more than was saved: one where none was, or
        // two where one was. The beginning of the shortened history is thus not the saved project.
        EXPECT_EQ(project.trackNode()->countEvents(), savedAfter + 1);
        EXPECT_TRUE(project.root->isModified());
    }
}

// A project's audio set-up with a pulled sample rate.
class PulledSetup : public IAudioSetup
{
public:
    // The real rate lies 0.1 percent under the nominal one: 48000 times 0.999 is 47952. The two
    // differ so that a test can tell which of them was passed on.
    double getSampleRate() const override { return 47952.0; }
    double getNominalSampleRate() const override { return 48000.0; }
    int32_t getSampleSize() const override { return 24; }
};

// A listener that only counts.
class Listener : public CmObject
{
protected:
    ~Listener() override = default;
};

// A length that is no number leaves the project's as it was; one below 0 is 0 and an endless
// one the longest a project takes.
TEST(MRoot, TheLengthAComponentSetsIsKeptInsideTheProjectsRange)
{
    // The first row expects 3600, which is the length a new project has, and so shows that the
    // call was ignored.
    const struct
    {
        double set;
        double expected;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 3600.0},
        {-5.0, 0.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
        {std::numeric_limits<double>::infinity(), MEvent::kMaxProjectSeconds},
        {120.0, 120.0},
    };
    // Each case gets a new project, since a length left by the case before would hide whether the
    // call was ignored or put into range.
    for (const auto& c : cases) {
        SmallProject project;
        IPtr<IProject> face = vorn::queryInterface<IProject>(static_cast<CmObject*>(project.root.get()));
        ASSERT_TRUE(face);
        ASSERT_EQ(face->getLength(), 3600.0);
        face->setLength(c.set);
        EXPECT_EQ(face->getLength(), c.expected) << "set " << c.set;
    }
}

TEST(MRoot, TheOutsideFaceAnswersForTheProject)
{
    SmallProject project;
    MRoot* root = project.root.get();
    IPtr<IProject2> face = vorn::queryInterface<IProject2>(static_cast<CmObject*>(root));
    IPtr<IProject> plain = vorn::queryInterface<IProject>(static_cast<CmObject*>(root));
    ASSERT_TRUE(face);
    ASSERT_TRUE(plain);
    // Both requests lead to the same object, so a caller with the older interface and one with the
    // newer see the same project.
    EXPECT_EQ(static_cast<IProject*>(face.get()), plain.get());
    EXPECT_EQ(face->getLength(), 3600.0);
    // The value is over the longest a project takes and comes back as that limit, read from the
    // root to show that the face keeps no length of its own.
    face->setLength(3000000.0);
    EXPECT_EQ(root->getLength(), MEvent::kMaxProjectSeconds);

    // Without an audio set-up the project answers with 44100 and 16 bits.
    EXPECT_EQ(face->getSampleRate(), 44100.0f);
    EXPECT_EQ(face->getBitDepth(), 16);
    PulledSetup setup;
    root->setAudioSetup(&setup);
    EXPECT_EQ(face->getSampleRate(), 48000.0f) << "the record format's rate, without the pull";
    EXPECT_EQ(face->getBitDepth(), 24);
    // The set-up is a local object and is destroyed before the project, which was declared
    // earlier. It is taken out again here so that the root does not keep a pointer to it.
    root->setAudioSetup(nullptr);

    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(ConstString("/tmp/Songs"), kFolder));
    root->setWorkingDirectory(folder.get());
    EXPECT_EQ(face->getWorkingDirectoryPath(), folder->getIPath());

    EXPECT_EQ(face->getTempoTrack(), root->getTempoTrack());
    EXPECT_EQ(face->getSignatureTrack(), root->getSignatureTrack());
    EXPECT_EQ(face->getMarkerTrack(), static_cast<IMarkerTrack*>(root->getMarkerTrackEvent()));
    EXPECT_NE(face->getMediaPool(), nullptr);
    EXPECT_FALSE(face->isClosing());

    // The face and the root share one modified state: what is set through one is read through the
    // other, in both directions.
    EXPECT_FALSE(face->isModified());
    face->setModified();
    EXPECT_TRUE(root->isModified());
    face->markSaved();
    EXPECT_FALSE(root->isModified());

    IPtr<Listener> listener = IPtr<Listener>::adopt(new Listener);
    face->addStorageNotification(static_cast<CmObject*>(listener.get()));
    EXPECT_EQ(root->getStorageListeners().size(), 1u);
    face->removeStorageNotification(static_cast<CmObject*>(listener.get()));
    EXPECT_TRUE(root->getStorageListeners().empty());
}

TEST(MRoot, TheOutsideFaceMakesTracksOfARegisteredClass)
{
    SmallProject project;
    // Tracks are made by the name of their class, so the class has to be registered before it can
    // be asked for.
    ASSERT_TRUE(MMarkerTrackEvent::registerTrackClass());
    // The caller receives a reference of its own, which is adopted here. An unknown or null name
    // gives null and not a track of some default class.
    IPtr<IProjectObject> made = IPtr<IProjectObject>::adopt(project.root->createTrack("Marker"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isKind("track"));
    EXPECT_EQ(project.root->createTrack("No Such Track"), nullptr);
    EXPECT_EQ(project.root->createTrack(nullptr), nullptr);
}

TEST(MRoot, TheIdentifierOfAnEventIsFoundOnlyWhenAssigned)
{
    SmallProject project({0.0, 1.0, 2.0});
    // Looking up does not assign: the answer is 0 and the table stays as it was, where
    // assignEventID would have given the event a number.
    EXPECT_EQ(project.root->findIDOfEvent(project.eventAt(1)), 0);
    project.root->assignEventID(project.eventAt(0));
    project.root->assignEventID(project.eventAt(1));
    EXPECT_EQ(project.root->findIDOfEvent(project.eventAt(0)), 1);
    EXPECT_EQ(project.root->findIDOfEvent(project.eventAt(1)), 2);
    EXPECT_EQ(project.root->findIDOfEvent(project.eventAt(2)), 0);
    EXPECT_EQ(project.root->findIDOfEvent(nullptr), 0);
}

TEST(MRoot, AnEventKeepsTheUniqueIdentifierItWasGivenAndIsFoundByIt)
{
    SmallProject project({0.0, 1.0, 2.0});
    MEvent* first = project.eventAt(0);
    MEvent* last = project.eventAt(2);
    EXPECT_FALSE(MRoot::hasEventUID(first));
    // Asking for the identifier makes one where there is none, which is why hasEventUID exists for
    // those who want to look without changing the event.
    CmUID* firstId = MRoot::getEventUID(first);
    ASSERT_NE(firstId, nullptr);
    EXPECT_TRUE(MRoot::hasEventUID(first));
    EXPECT_EQ(MRoot::getEventUID(first), firstId);
    CmUID* lastId = MRoot::getEventUID(last);
    ASSERT_NE(lastId, nullptr);
    // The identifiers are compared by value. Two separate objects could hold the same one, so
    // different pointers would prove nothing.
    EXPECT_FALSE(firstId->getId() == lastId->getId());
    EXPECT_EQ(MRoot::getEventUID(nullptr), nullptr);

    const std::vector<MEvent*> events = {project.eventAt(0), project.eventAt(1), project.eventAt(2)};
    EXPECT_EQ(MRoot::findEventByUID(events, lastId), last);
    EXPECT_EQ(MRoot::findEventByUID(events, firstId), first);
    // An identifier that was given to none of the events must find nothing, as must a null one.
    IPtr<CmUID> stranger = IPtr<CmUID>::adopt(new CmUID(1, 2, 3, 4));
    EXPECT_EQ(MRoot::findEventByUID(events, stranger.get()), nullptr);
    EXPECT_EQ(MRoot::findEventByUID(events, nullptr), nullptr);

    // The identifier is saved with the event.
    IPtr<FAttributes> stored = test::storedAndReadBack(*last);
    ASSERT_TRUE(stored);
    IPtr<test::LeafEvent> restored = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    ASSERT_TRUE(restored->restore(*stored));
    // This check has to come before the next line: getEventUID would make a new identifier for an
    // event that had lost its own.
    ASSERT_TRUE(MRoot::hasEventUID(restored.get()));
    EXPECT_TRUE(MRoot::getEventUID(restored.get())->getId() == lastId->getId());
}

TEST(MRoot, TheProjectEndIsItsStartPlusItsLength)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    root->setLength(90.0);
    // The start is set after the length and must leave it alone: 10 plus 90 gives 100, where a
    // start that moved against a fixed end would give 90.
    root->setStart(10.0);
    EXPECT_DOUBLE_EQ(root->getProjectEnd(), 100.0);
}

// Notes whether the root was marked for the displays while they heard its change.
class DisplaySpy : public CmObject
{
public:
    // The spy registers on the root's MEvent base, and the destructor uses the same cast so that
    // the entry it removes is the one made here.
    explicit DisplaySpy(MRoot* root) : root_(root) { FObject::addDependent(static_cast<MEvent*>(root_), this); }
    ~DisplaySpy() override { FObject::removeDependent(static_cast<MEvent*>(root_), this); }
    // The mark is read at the moment the change is heard, because it is already cleared again when
    // the call that sent the change returns.
    void onChanged(CmObject*, int32_t) override { marked.push_back(root_->isChangedForDisplay()); }

    std::vector<bool> marked;

private:
    MRoot* root_;
};

TEST(MRoot, TheDisplayMarkHoldsWhileTheChangeIsHeardAndIsClearedAfter)
{
    // The hub is declared before the root and the spy and so outlives both; the spy goes first and
    // can still remove itself from the root.
    test::ScopedChangeHub hub;
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    DisplaySpy spy(root.get());
    root->changed(kMsgChanged);
    root->markChangedForDisplay();
    // The plain change is heard without the mark. The second call sets it, sends the change and
    // clears it, so the spy sees true while the check below finds it gone.
    EXPECT_EQ(spy.marked, (std::vector<bool>{false, true}));
    EXPECT_FALSE(root->isChangedForDisplay());
}

} // namespace
} // namespace vorn
