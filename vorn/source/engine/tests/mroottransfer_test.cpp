// Tests of the project-wide range copy and paste: one transfer track per track, pastes paired
// exactly, by kind and name and in order, tracks created where they are missing, within a
// project and into another one, each done, undone and redone through the history.
#include "engine/mroot.h"

#include "engine/mcommandpreparer.h"
#include "engine/mfoldertrack.h"
#include "engine/mmacrocommand.h"
#include "engine/mtrackeventconstructor.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testtransfer.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidievents.h"
#include "tempobeat/mtempotrackevent.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using test::LeafProject;
using test::storedProject;
using Spans = std::vector<std::pair<double, double>>;

// copyRange hands back a new reference, so the result is adopted rather than counted again. Events
// are copied with kCopyPlain here; the test of shared content calls copyRange itself to choose
// another mode. With flags of 0 the ordinary tracks bring templates along, from which a paste can
// make them anew.
IPtr<MTransferMatrix> copyOf(LeafProject& project, double start, double end, int32_t flags = 0)
{
    return IPtr<MTransferMatrix>::adopt(project.root->copyRange(start, end, flags, MEditMethods::kCopyPlain));
}

// Pastes the matrix as one step of the destination's history and checks its undo and redo.
void pasteAndCheckUndo(LeafProject& destination, MTransferMatrix* matrix, double position, int32_t flags = 0,
                       int32_t copyMode = MEditMethods::kCopyPlain)
{
    // This snapshot is what undo has to bring back. It is taken before the commands are prepared,
    // so a change made during the preparation would also count as part of the paste and show up
    // when undo does not take it back.
    const std::string before = storedProject(destination.root.get());
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    // Preparing fills the macro with commands, which run further down. A failed ASSERT leaves this
    // helper and not the calling test, which then goes on to its own checks.
    ASSERT_TRUE(destination.root->insertTransferMatrix(macro.get(), matrix, position, flags, copyMode));
    // With no commands there is nothing to run or undo, and the helper ends without a failure. A
    // caller that expects events or tracks to arrive has to check for them itself.
    if (macro->isEmpty())
        return;
    ASSERT_TRUE(macro->executeAsAction(u"Paste", destination.root.get()));
    const std::string after = storedProject(destination.root.get());
    // A macro with commands must alter the stored project. If both texts were equal, the undo and
    // redo check that follows could pass without proving anything.
    EXPECT_NE(after, before);
    test::expectUndoAndRedo(destination.root.get(), before, after);
}

// The index counts the project's own list. The marker, tempo and signature tracks are held outside
// it, so 0 is the first ordinary track even though the global tracks come first in a matrix. The
// cast is unchecked, so the index must name an existing track.
MTrackEvent* trackAt(LeafProject& project, int32_t index)
{
    return static_cast<MTrackEvent*>(project.root->getListNode()->eventAt(index));
}

// The pairs are start and length in the track's own time domain: seconds for a plain track, ticks
// for one that was added with true as its second argument.
Spans spansAt(LeafProject& project, int32_t index)
{
    return test::spansOf(trackAt(project, index)->getListNode());
}

// Makes a track of leaves for a leaf while registered.
class LeafTrackConstructor : public MTrackEventConstructor
{
public:
    // The new track has an empty name and counts in seconds, whatever the source was. A test that
    // finds a name on such a track therefore knows that the paste gave it.
    MTrackEvent* create(FUnknown* source, MRoot*) override
    {
        return canCreate(source, nullptr) ? new test::LeafTrack("", TTimeDomain::secondsDomain()) : nullptr;
    }
    bool canCreate(FUnknown* source, MRoot*) override
    {
        // The cast yields null for a null source as well as for an object that is no CmObject, and
        // both are refused.
        auto* object = dynamic_cast<CmObject*>(source);
        return object && object->isTypeOf("LeafEvent");
    }
};

// Keeps the constructor registered for the length of a test. The member initialiser runs before
// the constructor's body, so the pointer is set by the time it is registered, and the destructor
// takes it out again so that later tests do not find it.
struct TrackConstructorScope
{
    TrackConstructorScope() { registerTrackEventConstructor(constructor); }
    ~TrackConstructorScope() { unregisterTrackEventConstructor(constructor); }
    MTrackEventConstructor* constructor = new LeafTrackConstructor;
};

TEST(MRootTransfer, CopiesOneTransferTrackPerTrackInOrderEmptyOnesIncluded)
{
    LeafProject project;
    project.addTrack("A");
    LeafProject::addLeaf(project.addTrack("B"), 2.0, 1.0);
    project.addTrack<test::OtherLeafTrack>("C");
    IPtr<MTransferMatrix> matrix = copyOf(project, 0.0, 10.0);
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->getFlags() & MTransferMatrix::kProjectCopy, MTransferMatrix::kProjectCopy);
    // The range keeps the seconds it was asked for and also carries the same span in ticks, which
    // musical tracks need when they are pasted.
    EXPECT_EQ(matrix->getRange().seconds.end, 10.0);
    EXPECT_GT(matrix->getRange().ticks.end, 0.0);
    // The project's marker track comes first: a global track, never copied as a template.
    const std::vector<MTransferTrack*> tracks = linksOf<MTransferTrack>(matrix->getTracks());
    // One transfer for the marker track and one each for A, B and C. A and C hold no events and
    // still count, because exact pairing goes by position.
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_STREQ(tracks[0]->getSourceClass(), "MMarkerTrackEvent");
    EXPECT_EQ(tracks[0]->getTrackTemplate(), nullptr);
    // Starting at 1 skips the marker track, so i is both the place in the matrix and the expected
    // index. B is the one at 2, the only track with a leaf.
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(tracks[size_t(i)]->getIndex(), i);
        EXPECT_EQ(tracks[size_t(i)]->getPosition(), i);
        EXPECT_EQ(tracks[size_t(i)]->countEvents(), i == 2 ? 1 : 0);
        // Empty tracks keep a template too; without one a paste into another project could not
        // make them.
        EXPECT_NE(tracks[size_t(i)]->getTrackTemplate(), nullptr);
    }
    EXPECT_STREQ(tracks[3]->getSourceClass(), "OtherLeafTrack");
    // The temporary matrix lives until the end of the full statement, long enough to compare the
    // template pointer taken from it.
    EXPECT_EQ(copyOf(project, 0.0, 10.0, MEditMethods::kCopyNoTemplate)->findTrack("LeafTrack")->getTrackTemplate(),
              nullptr);
    // The temporary project is destroyed at the end of this line, so the checks below read a
    // matrix whose project is already gone.
    IPtr<MTransferMatrix> globalsOnly = copyOf(*std::make_unique<LeafProject>(), 0.0, 10.0);
    ASSERT_TRUE(globalsOnly) << "a project without tracks in its list still has its marker track";
    EXPECT_EQ(linksOf<MTransferTrack>(globalsOnly->getTracks()).size(), 1u);
}

TEST(MRootTransfer, APasteIntoTheSameProjectPairsTheTracksInOrder)
{
    LeafProject project;
    MTrackEvent* a = project.addTrack("A");
    MTrackEvent* b = project.addTrack("B", true);
    LeafProject::addLeaf(a, 1.0, 2.0);
    // B counts in ticks while A counts in seconds, so a single paste position has to be turned
    // into both units.
    LeafProject::addLeaf(b, 960.0, 480.0);
    IPtr<MTransferMatrix> matrix = copyOf(project, 0.0, 10.0);
    ASSERT_TRUE(matrix);
    pasteAndCheckUndo(project, matrix.get(), 20.0);
    // The leaf lay 1 s into a range starting at 0, so pasting at 20 s puts its copy at 21 s, with
    // the length kept.
    EXPECT_EQ(spansAt(project, 0), (Spans{{1.0, 2.0}, {21.0, 2.0}}));
    // 20 s is tick 1920 + 18 * 480; the copy stays 960 ticks into the range.
    EXPECT_EQ(spansAt(project, 1), (Spans{{960.0, 480.0}, {1920.0 + 18.0 * 480.0 + 960.0, 480.0}}));
    // Both transfers found their own track again, so no third one was made.
    EXPECT_EQ(project.root->getListNode()->countEvents(), 2);
}

TEST(MRootTransfer, AnotherFirstKindFallsBackToMatchingByKindAndName)
{
    LeafProject source;
    LeafProject::addLeaf(source.addTrack("Bass"), 1.0, 1.0);
    LeafProject::addLeaf(source.addTrack<test::OtherLeafTrack>("Pad"), 3.0, 1.0);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    LeafProject destination;
    // The destination's list opens with an OtherLeafTrack where the source opens with a LeafTrack.
    // Pairing by position would put Bass into the wrong kind, so each transfer looks for a partner
    // by kind and name instead.
    destination.addTrack<test::OtherLeafTrack>("Strings");
    destination.addTrack("Keys");
    destination.addTrack("Bass");
    pasteAndCheckUndo(destination, matrix.get(), 5.0);
    // Strings takes Pad's leaf although the names differ, being the only track of that kind: 5 + 3
    // = 8 s.
    EXPECT_EQ(spansAt(destination, 0), (Spans{{8.0, 1.0}}));
    EXPECT_EQ(spansAt(destination, 1), Spans{});
    // Keys is of the right kind and comes earlier, but the track with the same name wins: Bass
    // gets its leaf at 5 + 1 = 6 s and Keys stays empty.
    EXPECT_EQ(spansAt(destination, 2), (Spans{{6.0, 1.0}}));
    EXPECT_EQ(destination.root->getListNode()->countEvents(), 3);
}

TEST(MRootTransfer, SelectedOnlyFillsSelectedTracksAndCreatesNoneUnlessTheProjectHasNoTracks)
{
    LeafProject source;
    LeafProject::addLeaf(source.addTrack("Bass"), 1.0, 1.0);
    LeafProject::addLeaf(source.addTrack("Keys"), 2.0, 1.0);
    LeafProject::addLeaf(source.addTrack<test::OtherLeafTrack>("Pad"), 3.0, 1.0);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    LeafProject destination;
    destination.addTrack("Bass");
    // Only Keys is selected. Bass has a partner that is not selected, and Pad has none of its
    // kind; neither may lead to a change in the list.
    destination.addTrack("Keys")->setSelected(true);
    pasteAndCheckUndo(destination, matrix.get(), 0.0, MRoot::kPasteSelectedTracksOnly);
    EXPECT_EQ(spansAt(destination, 0), Spans{});
    EXPECT_EQ(spansAt(destination, 1), (Spans{{2.0, 1.0}}));
    EXPECT_EQ(destination.root->getListNode()->countEvents(), 2);

    // Into a project without tracks the selection plays no part: every track is made and filled.
    LeafProject empty;
    // The leaves lay at 1, 2 and 3 s, so at position 10 the three new tracks hold them at 11, 12
    // and 13 s, which is 11 + i below.
    pasteAndCheckUndo(empty, matrix.get(), 10.0, MRoot::kPasteSelectedTracksOnly);
    ASSERT_EQ(empty.root->getListNode()->countEvents(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(spansAt(empty, i), (Spans{{11.0 + i, 1.0}})) << i;
}

TEST(MRootTransfer, APasteIntoAnotherProjectCreatesMissingTracksInOrderWithTheirNames)
{
    LeafProject source;
    LeafProject::addLeaf(source.addTrack("Bass"), 1.0, 1.0);
    // An empty folder between two tracks shows that it is made again in its place, just as the
    // track Silent shows it for a track without events.
    auto* folder = new MFolderTrack(source.root.get(), ConstString("Group"));
    source.root->getListNode()->addEvent(folder);
    folder->setRoot(source.root.get());
    LeafProject::addLeaf(source.addTrack<test::OtherLeafTrack>("Pad", true), 960.0, 480.0);
    source.addTrack("Silent");
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    // The constant tempo of the destination: the musical copy keeps its ticks.
    LeafProject destination(120.0);
    pasteAndCheckUndo(destination, matrix.get(), 4.0);
    MListNode* tracks = destination.root->getListNode();
    ASSERT_EQ(tracks->countEvents(), 4);
    const char* kinds[] = {"LeafTrack", "MFolderTrack", "OtherLeafTrack", "LeafTrack"};
    const char* names[] = {"Bass", "Group", "Pad", "Silent"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(tracks->eventAt(i)->isA(kinds[i])) << i;
        EXPECT_EQ(tracks->eventAt(i)->getName(), FString(names[i])) << i;
        // A made track must belong to the destination. One that still pointed to the source's root
        // would depend on a project that may go away first.
        EXPECT_EQ(tracks->eventAt(i)->getRoot(), destination.root.get()) << i;
    }
    EXPECT_EQ(spansAt(destination, 0), (Spans{{5.0, 1.0}}));
    // At a constant 120 the destination counts 960 ticks a second, so 4 s is tick 3840. The leaf's
    // 960 ticks into the range are added to it, giving 4800.
    EXPECT_EQ(spansAt(destination, 2), (Spans{{4.0 * 960.0 + 960.0, 480.0}}));
    // The template came from the source, so its domain has to be tied to the destination's tempo
    // track, or the ticks would be placed by another project's tempo.
    EXPECT_EQ(trackAt(destination, 2)->getListNode()->getDomain().getTempoTrack(), destination.tempo.get());
}

// Gives the project tempo and signature track events of its own, as every new project has.
void addGlobalTracks(LeafProject& project)
{
    // The adopting pointer drops its reference at the end of the statement, so the event lives on
    // through the reference the root takes.
    project.root->setTempoTrackEvent(IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent).get());
    project.root->setSignatureTrackEvent(IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent).get());
}

TEST(MRootTransfer, TheGlobalTracksComeFirstAndPairWithTheDestinationsOwn)
{
    TrackConstructorScope constructors;
    LeafProject source;
    addGlobalTracks(source);
    LeafProject::addLeaf(source.addTrack("Bass"), 1.0, 1.0);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    ASSERT_TRUE(matrix);
    const std::vector<MTransferTrack*> transfers = linksOf<MTransferTrack>(matrix->getTracks());
    ASSERT_EQ(transfers.size(), 4u);
    // Tempo, signature and marker come in this fixed order before the tracks of the list, and the
    // indices run on through both groups: Bass, first in its list, has index 3.
    const char* kinds[] = {"MTempoTrackEvent", "MSignatureTrackEvent", "MMarkerTrackEvent", "LeafTrack"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(transfers[size_t(i)]->getSourceClass(), kinds[i]) << i;
        EXPECT_EQ(transfers[size_t(i)]->getIndex(), i);
    }

    // Into the same project: paired in order, each into its own track.
    pasteAndCheckUndo(source, matrix.get(), 20.0);
    EXPECT_EQ(spansAt(source, 0), (Spans{{1.0, 1.0}, {21.0, 1.0}}));
    EXPECT_EQ(source.root->getListNode()->countEvents(), 1);

    // Into a project without tracks: the global tracks take their own, the track is made.
    LeafProject destination;
    addGlobalTracks(destination);
    // Kept for comparison, to tell whether the paste left the destination's tempo track in place
    // or put another object there.
    MTempoTrackEvent* tempo = destination.root->getTempoTrackEvent();
    pasteAndCheckUndo(destination, matrix.get(), 4.0);
    ASSERT_EQ(destination.root->getListNode()->countEvents(), 1);
    EXPECT_TRUE(trackAt(destination, 0)->isA("LeafTrack"));
    EXPECT_EQ(spansAt(destination, 0), (Spans{{5.0, 1.0}}));
    EXPECT_EQ(destination.root->getTempoTrackEvent(), tempo);
    // Without a parent node the tempo track has not been put into the project's list as if it were
    // an ordinary track.
    EXPECT_EQ(tempo->getParentNode(), nullptr);

    // Matched by kind: the global tracks still take their own, no tempo track is made.
    LeafProject other;
    addGlobalTracks(other);
    // An ordinary track of another kind stops the pairing by position, so the transfers are
    // matched by kind. Bass finds no LeafTrack and is made behind Pad, which gives two tracks.
    other.addTrack<test::OtherLeafTrack>("Pad");
    pasteAndCheckUndo(other, matrix.get(), 0.0);
    ASSERT_EQ(other.root->getListNode()->countEvents(), 2);
    EXPECT_TRUE(trackAt(other, 1)->isA("LeafTrack"));
    EXPECT_EQ(spansAt(other, 1), (Spans{{1.0, 1.0}}));
}

TEST(MRootTransfer, ATransferTrackWithoutEventsOrTemplateCreatesNoTrack)
{
    LeafProject source;
    source.addTrack("Empty");
    LeafProject::addLeaf(source.addTrack("Bass"), 1.0, 1.0);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0, MEditMethods::kCopyNoTemplate);
    LeafProject destination;
    // Without templates a track can be made only by a registered constructor, and that needs an
    // event to judge. Bass has a leaf to show it; Empty has neither event nor template, so it is
    // passed over.
    TrackConstructorScope constructor;
    pasteAndCheckUndo(destination, matrix.get(), 0.0);
    ASSERT_EQ(destination.root->getListNode()->countEvents(), 1);
    // The constructor made a track without a name, so the name has come from the transfer track.
    EXPECT_EQ(trackAt(destination, 0)->getName(), FString("Bass"));
    EXPECT_EQ(spansAt(destination, 0), (Spans{{1.0, 1.0}}));
}

TEST(MRootTransfer, GroupedEventsPastedIntoAnotherProjectFormOneGroupThere)
{
    LeafProject source;
    MEvent* a = LeafProject::addLeaf(source.addTrack("Bass"), 1.0, 1.0);
    MEvent* b = LeafProject::addLeaf(source.addTrack("Keys"), 2.0, 1.0);
    // The two members sit on different tracks, so the paste has to gather its copies across tracks
    // into one group rather than make one group for each track.
    MVirtualGroupEvent* group = source.root->createVirtualGroup(ConstString("Chorus"));
    group->getGroup()->addMember(a);
    group->getGroup()->addMember(b);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    ASSERT_EQ(matrix->countGroups(), 1);
    LeafProject destination;
    destination.addTrack("Bass");
    destination.addTrack("Keys");
    pasteAndCheckUndo(destination, matrix.get(), 10.0);
    ASSERT_EQ(destination.root->countVirtualGroups(), 1);
    MVirtualGroupEvent* made = destination.root->findVirtualGroup(trackAt(destination, 0)->getListNode()->eventAt(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), FString("Chorus"));
    // Both copies must lead to the same group object; equal names alone could also come from two
    // separate groups.
    EXPECT_EQ(destination.root->findVirtualGroup(trackAt(destination, 1)->getListNode()->eventAt(0)), made);
    // The source's group count is unchanged, so the destination's group was not added to the
    // source.
    EXPECT_EQ(source.root->countVirtualGroups(), 1);
}

// A folder "Group" holding a track "Inner" with a leaf at 2 s, after a track "Bass" with a leaf
// at 1 s.
MTrackEvent* addFolderProject(LeafProject& project)
{
    LeafProject::addLeaf(project.addTrack("Bass"), 1.0, 1.0);
    auto* folder = new MFolderTrack(project.root.get(), ConstString("Group"));
    project.root->getListNode()->addEvent(folder);
    auto* inner = new test::LeafTrack("Inner", TTimeDomain::secondsDomain());
    folder->getListNode()->addEvent(inner);
    folder->setRoot(project.root.get());
    LeafProject::addLeaf(inner, 2.0, 1.0);
    // The inner track is returned because trackAt reaches just the top level of the list, while
    // this one hangs inside the folder.
    return inner;
}

TEST(MRootTransfer, AFolderCopiesThroughItsTracksAndPastesIntoTheirPartners)
{
    LeafProject project;
    MTrackEvent* inner = addFolderProject(project);
    IPtr<MTransferMatrix> matrix = copyOf(project, 0.0, 10.0);
    ASSERT_TRUE(matrix);
    // Entry 2 is the folder: the marker track is 0 and Bass is 1. Inner is no entry of its own but
    // a child of the folder, and the cast below relies on the isFolder check.
    MTransferTrack* folder = linksOf<MTransferTrack>(matrix->getTracks())[2];
    ASSERT_TRUE(folder->isFolder());
    ASSERT_EQ(static_cast<MTransferFolder*>(folder)->countChildren(), 1);
    pasteAndCheckUndo(project, matrix.get(), 20.0);
    // Inner gets its copy at 20 + 2 = 22 s, inside the folder it was copied from.
    EXPECT_EQ(test::spansOf(inner->getListNode()), (Spans{{2.0, 1.0}, {22.0, 1.0}}));
    EXPECT_EQ(spansAt(project, 0), (Spans{{1.0, 1.0}, {21.0, 1.0}}));
}

TEST(MRootTransfer, APasteIntoAnEmptyProjectRebuildsTheFolderWithItsTracks)
{
    LeafProject source;
    addFolderProject(source);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    LeafProject destination;
    pasteAndCheckUndo(destination, matrix.get(), 0.0);
    // Bass and the folder make two; Inner is counted in the folder's own list.
    ASSERT_EQ(destination.root->getListNode()->countEvents(), 2);
    MTrackEvent* folder = trackAt(destination, 1);
    ASSERT_TRUE(folder->isFolder());
    EXPECT_EQ(folder->getName(), FString("Group"));
    ASSERT_EQ(folder->getListNode()->countEvents(), 1);
    MEvent* inner = folder->getListNode()->eventAt(0);
    EXPECT_TRUE(inner->isA("LeafTrack"));
    EXPECT_EQ(inner->getName(), FString("Inner"));
    EXPECT_EQ(test::spansOf(inner->getListNode()), (Spans{{2.0, 1.0}}));
}

TEST(MRootTransfer, AFolderOfOtherTracksBreaksTheExactPairingAndTracksMatchByKind)
{
    LeafProject source;
    addFolderProject(source);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    LeafProject destination;
    destination.addTrack("Bass");
    // This folder has the same kind, name and place as the source's but no track inside, and that
    // difference is enough to give up the pairing by position.
    auto* folder = new MFolderTrack(destination.root.get(), ConstString("Group"));
    destination.root->getListNode()->addEvent(folder);
    folder->setRoot(destination.root.get());
    pasteAndCheckUndo(destination, matrix.get(), 5.0);
    // "Inner" finds no track of its kind left and is made at the end of the project.
    ASSERT_EQ(destination.root->getListNode()->countEvents(), 3);
    // The folder found its partner, so no second one was made, but Inner is not put into it. It
    // lands at the top level with its leaf at 5 + 2 = 7 s.
    EXPECT_EQ(folder->getListNode()->countEvents(), 0);
    EXPECT_EQ(spansAt(destination, 0), (Spans{{6.0, 1.0}}));
    EXPECT_EQ(trackAt(destination, 2)->getName(), FString("Inner"));
    EXPECT_EQ(spansAt(destination, 2), (Spans{{7.0, 1.0}}));
}

TEST(MRootTransfer, AutomationTravelsWithItsTrackAndTheSourceKeepsItsOwn)
{
    LeafProject source;
    MTrackEvent* bass = source.addTrack("Bass");
    test::LeafCurve* sourceVolume = test::addCurve(bass, "Volume", 7);
    // The leaf sits on the curve and not on the track itself, so the paste has to carry events of
    // two lists for one track.
    LeafProject::addLeaf(sourceVolume, 2.0, 0.5);
    LeafProject::addLeaf(bass, 1.0, 1.0);
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    MTrackEvent* shape = matrix->findTrack("LeafTrack")->getTrackTemplate();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getAutomationNode(), nullptr) << "an empty copy has no automation of its own";
    // Making the template must not take the automation node away from the track it was copied
    // from.
    EXPECT_EQ(bass->getAutomationNode()->getRoot(), source.root.get());

    LeafProject destination;
    test::LeafCurve* volume = test::addCurve(destination.addTrack("Bass"), "Volume", 7);
    pasteAndCheckUndo(destination, matrix.get(), 10.0);
    // The curve of the same name and number in the destination takes the leaf at 10 + 2 = 12 s.
    EXPECT_EQ(test::spansOf(volume->getListNode()), (Spans{{12.0, 0.5}}));
    EXPECT_EQ(test::spansOf(sourceVolume->getListNode()), (Spans{{2.0, 0.5}}));
    // Here the track is made from the template. Had the template kept hold of the source's
    // automation, the pasted leaf would turn up in the source's curve.
    LeafProject empty;
    pasteAndCheckUndo(empty, matrix.get(), 0.0);
    EXPECT_EQ(test::spansOf(sourceVolume->getListNode()), (Spans{{2.0, 0.5}}));
}

TEST(MRootTransfer, SharedContentIsSharedWithinAProjectAndCopiedIntoAnother)
{
    LeafProject source;
    MTrackEvent* keys = source.addTrack("Keys");
    auto* part = new MMidiPartEvent(1.0, 2.0);
    keys->getListNode()->addEvent(part);
    part->setRoot(source.root.get());
    part->getListNode()->addEvent(new MMidiNote(0.5, 0.5, 64));
    // A second part shares the first one's content.
    MEvent* twin = part->copy(MEvent::kCopySharingContent);
    // At 20 s the twin lies outside the copied range of 0 to 10 s. It is there to make the content
    // shared, which is what kCopySharedWhenShared asks about.
    twin->setStart(20.0);
    keys->getListNode()->addEvent(twin);
    MListNode* content = part->getListNode();
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(
        source.root->copyRange(0.0, 10.0, 0, MEditMethods::kCopySharedWhenShared));
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->findTrack("LeafTrack")->firstEvent()->getListNode(), content);

    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    ASSERT_TRUE(source.root->insertTransferMatrix(macro.get(), matrix.get(), 40.0, 0, MEditMethods::kCopySharedWhenShared));
    ASSERT_TRUE(macro->executeAsAction(u"Paste", source.root.get()));
    // The list now holds parts at 1, 20 and 40 + 1 = 41 s, so the pasted one is at index 2.
    EXPECT_EQ(keys->getListNode()->eventAt(2)->getListNode(), content) << "shared within the project";

    LeafProject destination;
    destination.addTrack("Keys");
    pasteAndCheckUndo(destination, matrix.get(), 0.0, 0, MEditMethods::kCopySharedWhenShared);
    MEvent* pasted = trackAt(destination, 0)->getListNode()->eventAt(0);
    EXPECT_NE(pasted->getListNode(), content) << "another project gets content of its own";
    EXPECT_EQ(pasted->getListNode()->countEvents(), 1);
    EXPECT_EQ(pasted->getRoot(), destination.root.get());
    // Content shared with another project would have to change its root; the source's content
    // still belongs to the source.
    EXPECT_EQ(content->getRoot(), source.root.get());
}

// A part whose notes count in ticks, pasted into another project, counts them by that
// project's tempo and signature, not by the tracks of the project it was copied from.
TEST(MRootTransfer, MusicalContentPastedIntoAnotherProjectCountsByItsTempo)
{
    LeafProject source(60.0);
    MTrackEvent* keys = source.addTrack("Keys", true);
    // At 60 the source counts 480 ticks a second, so the part runs from 4 s to 8 s and lies wholly
    // inside the copied range.
    auto* part = new MMidiPartEvent(1920.0, 1920.0);
    // The part's content has a domain of its own besides that of the track, so a paste has to tie
    // both to the new project.
    part->getListNode()->setDomain(source.musical());
    keys->getListNode()->addEvent(part);
    part->setRoot(source.root.get());
    part->getListNode()->addEvent(new MMidiNote(480.0, 240.0, 64));
    IPtr<MTransferMatrix> matrix = copyOf(source, 0.0, 10.0);
    ASSERT_TRUE(matrix);

    LeafProject destination(30.0);
    MTrackEvent* target = destination.addTrack("Keys", true);
    pasteAndCheckUndo(destination, matrix.get(), 0.0);
    ASSERT_EQ(target->getListNode()->countEvents(), 1);
    MEvent* pasted = target->getListNode()->eventAt(0);
    ASSERT_NE(pasted->getListNode(), nullptr);
    EXPECT_EQ(pasted->getListNode()->getDomain().getTempoTrack(), destination.tempo.get());
    EXPECT_EQ(pasted->getListNode()->getDomain().getSignatureTrack(), destination.signature.get());
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    // 2400 ticks last 10 s at the destination's 30 but only 5 s at the source's 60, so a domain
    // left on the source's tempo would fail here.
    EXPECT_DOUBLE_EQ(pasted->getListNode()->getDomain().convertValue(2400.0, seconds),
                     destination.musical().convertValue(2400.0, seconds));
    EXPECT_EQ(part->getListNode()->getDomain().getTempoTrack(), source.tempo.get()) << "the source keeps its own";
}

TEST(MRootTransfer, AMatrixOutlivesItsProjectAndStillPastes)
{
    // Declared outside the inner block, so the matrix lives on when the source project is
    // destroyed at the block's end.
    IPtr<MTransferMatrix> matrix;
    {
        LeafProject source;
        addFolderProject(source);
        // A curve on Lead adds automation to what the templates could wrongly hold on to, besides
        // the folder and its inner track.
        LeafProject::addLeaf(test::addCurve(source.addTrack("Lead"), "Volume", 7), 1.0, 0.5);
        matrix = copyOf(source, 0.0, 10.0);
    }
    ASSERT_TRUE(matrix);
    // Nothing of the templates points into the project that is gone.
    for (MTransferTrack* transfer : linksOf<MTransferTrack>(matrix->getTracks())) {
        MTrackEvent* shape = transfer->getTrackTemplate();
        if (!shape) {
            EXPECT_STREQ(transfer->getSourceClass(), "MMarkerTrackEvent") << "only the marker track has no template";
            continue;
        }
        EXPECT_EQ(shape->getRoot(), nullptr);
        // The track event and the track behind it each keep a root, so both have to be let go.
        EXPECT_EQ(shape->getTrack()->getRoot(), nullptr);
    }
    LeafProject destination;
    pasteAndCheckUndo(destination, matrix.get(), 0.0);
    ASSERT_EQ(destination.root->getListNode()->countEvents(), 3);
    EXPECT_EQ(spansAt(destination, 0), (Spans{{1.0, 1.0}}));
    EXPECT_EQ(trackAt(destination, 1)->getListNode()->countEvents(), 1);
    EXPECT_EQ(trackAt(destination, 2)->getName(), FString("Lead"));
}

TEST(MRootTransfer, RefusesWithoutMacroOrMatrix)
{
    LeafProject project;
    project.addTrack("A");
    IPtr<MTransferMatrix> matrix = copyOf(project, 0.0, 1.0);
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    EXPECT_FALSE(project.root->insertTransferMatrix(nullptr, matrix.get(), 0.0, 0, 0));
    EXPECT_FALSE(project.root->insertTransferMatrix(macro.get(), nullptr, 0.0, 0, 0));
    // The refused calls left no command behind, so the macro could still be used for another
    // paste.
    EXPECT_TRUE(macro->isEmpty());
}

TEST(MRootTransfer, NoTrackIsMadeForANodeThatTakesNoTracks)
{
    LeafProject project;
    LeafProject::addLeaf(project.addTrack("A"), 0.5, 0.25);
    IPtr<MTransferMatrix> matrix = copyOf(project, 0.0, 1.0);
    MTransferTrack* transfer = matrix->findTrack("LeafTrack");
    ASSERT_NE(transfer, nullptr);
    // A bare list node is no place for tracks, unlike the root's own list used in the second call.
    // The transfer is the same in both, so the refusal comes from the node alone.
    IPtr<MListNode> plain = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    MCommandPreparer preparer(project.root.get(), macro.get());
    EXPECT_EQ(createTrackForTransfer(*transfer, *project.root, preparer, plain.get()), nullptr);
    EXPECT_NE(createTrackForTransfer(*transfer, *project.root, preparer, project.root->getListNode()), nullptr);
}

} // namespace
} // namespace vorn
