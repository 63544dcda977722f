// Tests of the range copy and paste of the edit methods: what a copy takes and how it cuts it,
// and pastes done, undone and redone through the project's history in linear, musical and
// warped containers, with new priorities and new virtual groups.
#include "engine/meditmethods.h"

#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mpartevent.h"
#include "engine/mreplacecommand.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testtransfer.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::LeafProject;
using test::storedProject;
using Spans = std::vector<std::pair<double, double>>;

// The container of this context is the track, which is where copyOf looks up the edit methods.
// Ranges given with it are absolute seconds, whether the track counts in seconds or in ticks.
MContext contextOf(LeafProject& project, MTrackEvent* track)
{
    return MContext(MContext(project.root.get()), track);
}

struct Copied
{
    // The start counts from the beginning of the copied range, not of the project. The unit is
    // that of the source track: seconds for a linear one, ticks for a musical one.
    double start, length, offset;
};

std::vector<Copied> copiedOf(const MTransferTrack* transfer)
{
    std::vector<Copied> copied;
    // A missing transfer track is read as an empty list, so callers can compare the result without
    // asking first.
    for (CmIDLink* link = transfer ? transfer->getEvents().getHead() : nullptr; link; link = link->getNext()) {
        auto* event = static_cast<MEvent*>(link);
        copied.push_back({event->getStart(), event->getLength(), event->getOffset()});
    }
    return copied;
}

// The copy comes with a reference, which the smart pointer takes over; a null answer stays null
// and tests as false. The link map is needed only when groups are to be carried along or when the
// paste changes between seconds and ticks.
IPtr<MTransferTrack> copyOf(const MContext& ctx, double start, double length, int32_t flags, MLinkMap* linkMap = nullptr)
{
    return IPtr<MTransferTrack>::adopt(
        ctx.getContainer()->getEditMethods().copyRange(ctx, start, length, flags, MEditMethods::kCopyPlain, linkMap));
}

TEST(MEditMethodsCopyRange, TakesOverlappingChildrenCutToTheRangeOrOnlyThoseInside)
{
    struct Case
    {
        int32_t flags;
        std::vector<Copied> expected;
    } cases[] = {
        // Across the start: moved to 0 with its content offset advanced; across the end: shortened.
        {0, {{0.0, 1.0, 1.0}, {0.5, 1.0, 0.0}, {2.0, 1.0, 0.0}}},
        {MEditMethods::kCopyInsideOnly, {{0.5, 1.0, 0.0}}},
        // The split pieces of the copies.
        {MEditMethods::kCopySplitAtBorders, {{0.0, 1.0, 1.0}, {0.5, 1.0, 0.0}, {2.0, 1.0, 0.0}}},
    };
    for (const Case& c : cases) {
        LeafProject project;
        MTrackEvent* track = project.addTrack("Audio");
        // The range runs from 2 s to 5 s. The leaf from 1 to 3 loses its first second and lands at
        // 0 with offset 1, the one at 2.5 lies inside and lands at 0.5, the one from 4 to 6 is cut
        // at 5 and lands at 2, and the one at 7 is left out.
        LeafProject::addLeaf(track, 1.0, 2.0);
        LeafProject::addLeaf(track, 2.5, 1.0);
        LeafProject::addLeaf(track, 4.0, 2.0);
        LeafProject::addLeaf(track, 7.0, 1.0);
        // The whole project is stored as text, so the comparison afterwards would also show a
        // change to something this test does not look at.
        const std::string before = storedProject(project.root.get());
        IPtr<MTransferTrack> transfer = copyOf(contextOf(project, track), 2.0, 3.0, c.flags);
        ASSERT_TRUE(transfer) << c.flags;
        const std::vector<Copied> copied = copiedOf(transfer.get());
        // Stops here when the sizes differ, since the loop below reads the expected list with the
        // index of the copied one.
        ASSERT_EQ(copied.size(), c.expected.size()) << c.flags;
        for (size_t i = 0; i < copied.size(); ++i) {
            EXPECT_DOUBLE_EQ(copied[i].start, c.expected[i].start) << c.flags << " " << i;
            EXPECT_DOUBLE_EQ(copied[i].length, c.expected[i].length) << c.flags << " " << i;
            EXPECT_DOUBLE_EQ(copied[i].offset, c.expected[i].offset) << c.flags << " " << i;
        }
        EXPECT_EQ(storedProject(project.root.get()), before) << "the source is not changed";
        // The transfer track notes the class and the name of the track it was taken from, as the
        // track itself does not go with the copy.
        EXPECT_STREQ(transfer->getSourceClass(), "LeafTrack");
        EXPECT_EQ(transfer->getName(), FString("Audio"));
    }
}

TEST(MEditMethodsCopyRange, AnswersNullWhenNothingTouchesTheRange)
{
    LeafProject project;
    MTrackEvent* track = project.addTrack("Audio");
    LeafProject::addLeaf(track, 1.0, 1.0);
    // The leaf ends at 2 s, exactly where the range begins. Touching at a border is no overlap, so
    // nothing is taken and no empty transfer track is made.
    EXPECT_FALSE(copyOf(contextOf(project, track), 2.0, 3.0, 0));
    EXPECT_FALSE(copyOf(contextOf(project, track), 0.0, 0.5, MEditMethods::kCopyInsideOnly));
}

TEST(MEditMethodsCopyRange, CopiesLosePositionLocksUnlessTheLockDecidesWhatIsTaken)
{
    struct Case
    {
        int32_t flags;
        // The flags expected on the copies, in list order. Their number also tells how many of the
        // three leaves were taken.
        std::vector<uint32_t> copiedFlags;
    } cases[] = {
        // Unavailable children stay out; the locked one is copied without its lock.
        {0, {MEvent::kSizeLocked, 0}},
        // Only the position lock decides: the locked one stays out and the others keep theirs.
        {MEditMethods::kCopyPositionLockOnly, {MEvent::kNoRangeEdits, MEvent::kSizeLocked}},
    };
    for (const Case& c : cases) {
        LeafProject project;
        MTrackEvent* track = project.addTrack("Audio");
        LeafProject::addLeaf(track, 1.0, 1.0, MEvent::kNoRangeEdits);
        LeafProject::addLeaf(track, 2.0, 1.0, MEvent::kSizeLocked);
        LeafProject::addLeaf(track, 3.0, 1.0, MEvent::kPositionLocked);
        // The range covers all three leaves in full, so what is missing from the copy is missing
        // because of its flags and not because of its position.
        IPtr<MTransferTrack> transfer = copyOf(contextOf(project, track), 0.0, 10.0, c.flags);
        ASSERT_TRUE(transfer);
        std::vector<uint32_t> flags;
        for (CmIDLink* link = transfer->getEvents().getHead(); link; link = link->getNext())
            flags.push_back(static_cast<MEvent*>(link)->getFlags());
        EXPECT_EQ(flags, c.copiedFlags) << c.flags;
    }
}

TEST(MEditMethodsCopyRange, ACopyOfPartsOutlivesItsProjectAndMarksItsSourceOnlyWhenAsked)
{
    // Declared outside the block so that the copy is still there after the project has been
    // destroyed at the end of it.
    IPtr<MTransferTrack> transfer;
    {
        LeafProject project;
        MTrackEvent* track = project.addTrack("Midi");
        auto* part = new MMidiPartEvent(1.0, 2.0);
        track->getListNode()->addEvent(part);
        part->setRoot(project.root.get());
        part->getListNode()->addEvent(new MMidiNote(0.0, 0.5, 60));
        transfer = copyOf(contextOf(project, track), 0.0, 5.0, MEditMethods::kCopyMarkSource);
        ASSERT_TRUE(transfer);
        ASSERT_EQ(transfer->countEvents(), 1);
        // The mark is put on the copied event, not only on the source, so it travels with the
        // transfer track until the paste is prepared.
        EXPECT_TRUE(transfer->firstEvent()->hasAttribute(MEditMethods::kIdCopySource));
        // The temporary transfer track lives until the end of this expression, which is just long
        // enough for its first event to be asked.
        EXPECT_FALSE(copyOf(contextOf(project, track), 0.0, 5.0, 0)->firstEvent()->hasAttribute(MEditMethods::kIdCopySource));
    }
    MEvent* copied = transfer->firstEvent();
    // The copied part must not keep the root it came from, which no longer exists here. Its note
    // has to be a copy too, as the source part is gone as well.
    EXPECT_EQ(copied->getRoot(), nullptr);
    ASSERT_NE(copied->getListNode(), nullptr);
    EXPECT_EQ(copied->getListNode()->countEvents(), 1);
    // Takes the source mark off the copies, so that it does not end up on events that are pasted
    // into a project.
    transfer->prepareForPaste();
    EXPECT_FALSE(copied->hasAttribute(MEditMethods::kIdCopySource));
}

// A paste committed into the project's history, then undone and redone against the stored
// project; answers the spans of the destination after the paste.
Spans pasteAndCheckUndo(LeafProject& project, MTrackEvent* destination, MTransferTrack* transfer, double at,
                        double length, MLinkMap* linkMap, int32_t flags = 0)
{
    // Taken before anything is prepared, as the undo has to lead back to exactly this text.
    const std::string before = storedProject(project.root.get());
    const MContext ctx = contextOf(project, destination);
    // The paste range is given by its two ends in absolute seconds; the context lets it be
    // expressed in the units of the destination as well.
    const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, at, at + length);
    // The preparer gathers the commands of the paste. They become one step of the history with the
    // commit, which is why a single undo is enough in the tests that call this function.
    MCommandPreparer preparer(project.root.get());
    EXPECT_TRUE(destination->getEditMethods().pasteRange(preparer, ctx, transfer, range, flags,
                                                         MEditMethods::kCopyPlain, linkMap));
    EXPECT_TRUE(preparer.commit(u"Paste"));
    const Spans after = test::spansOf(destination->getListNode());
    // The second text is made after the commit, so it is the state that a redo has to reach again.
    // The project is left with the paste in place, and callers may look at the pasted events or
    // undo once more.
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
    // Compared once more as positions, since the events seen now have been through an undo and a
    // redo.
    EXPECT_EQ(test::spansOf(destination->getListNode()), after);
    return after;
}

TEST(MEditMethodsPasteRange, PastesIntoAnotherTrackAboveEveryPriorityInUseAndUndoesExactly)
{
    LeafProject project;
    MTrackEvent* source = project.addTrack("Audio");
    MTrackEvent* destination = project.addTrack("Other");
    // The copies keep their distance in priority but are lifted above the 7 in the destination:
    // the lowest, 3, becomes 8 and the 5 becomes 10.
    LeafProject::addLeaf(source, 1.0, 1.0)->setPriority(5);
    LeafProject::addLeaf(source, 2.0, 2.0)->setPriority(3);
    LeafProject::addLeaf(destination, 0.0, 1.0)->setPriority(7);
    IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 1.0, 3.0, 0);
    // The leaf from 2 to 4 lies 1 s into the copied range, so it is pasted from 11 to 13 and then
    // shortened to 1.5 s by the end of the range.
    ASSERT_TRUE(transfer);
    // Pasted at 10 s into a range of 2.5 s: the second copy is cut at 12.5 s.
    const Spans after = pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 2.5, nullptr);
    EXPECT_EQ(after, (Spans{{0.0, 1.0}, {10.0, 1.0}, {11.0, 1.5}}));
    MListNode* node = destination->getListNode();
    // The first event of the list is the one that was there before, so the pasted ones begin at
    // index 1.
    EXPECT_EQ(node->eventAt(1)->getPriority(), 8 + 2);
    EXPECT_EQ(node->eventAt(2)->getPriority(), 8);
    // The copies had no root while in the transfer track; pasting gives them the one of the
    // destination's project.
    EXPECT_EQ(node->eventAt(1)->getRoot(), project.root.get());
    // The paste works on further copies, so the same transfer track can be pasted again.
    EXPECT_EQ(transfer->countEvents(), 2) << "the transfer track is not used up";
}

// A leaf, or a MIDI part whose own content counts in the track's domain, at start with that
// length in the track's units.
MEvent* addLeafOrPart(MTrackEvent* track, bool part, double start, double length)
{
    if (!part)
        return LeafProject::addLeaf(track, start, length);
    auto* made = new MMidiPartEvent(start, length);
    // The domain is set before the note is added, so the note's length is counted in the unit of
    // the track from the start and needs no conversion.
    made->getListNode()->setDomain(track->getListNode()->getDomain());
    track->getListNode()->addEvent(made);
    made->setRoot(track->getRoot());
    // The note's length is a share of the part's, which keeps it inside in either unit: 120 ticks
    // in a part of 480, or 0.25 s in one of 1 s.
    made->getListNode()->addEvent(new MMidiNote(0.0, 0.25 * length, 60));
    return made;
}

// The spans hold one span, equal to the expected one within the tolerance.
void expectOneSpan(const Spans& spans, std::pair<double, double> expected, double tolerance)
{
    // Leaves only this helper when the number is wrong, which protects the two accesses to the
    // first span below.
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].first, expected.first, tolerance);
    EXPECT_NEAR(spans[0].second, expected.second, tolerance);
}

TEST(MEditMethodsPasteRange, ConvertsMusicalCopiesIntoALinearTrackAcrossTheTempoChange)
{
    // Parts are tried besides leaves because their content counts in a domain of its own, which
    // has to be carried over along with the part.
    for (const bool part : {false, true}) {
        SCOPED_TRACE(part ? "part" : "leaf");
        LeafProject project;
        MTrackEvent* musical = project.addTrack("Midi", true);
        MTrackEvent* linear = project.addTrack("Audio");
        // 960 ticks in (1 s at 120 bpm), 480 ticks long.
        addLeafOrPart(musical, part, 960.0, 480.0);
        IPtr<MTransferTrack> transfer = copyOf(contextOf(project, musical), 0.0, 4.0, 0);
        ASSERT_TRUE(transfer);
        // The copy stays in ticks. Converting it here would fix it to the tempo of the source,
        // while the place of the paste is not known yet.
        EXPECT_EQ(copiedOf(transfer.get()).front().start, 960.0);

        MCommandPreparer refused(project.root.get());
        const MContext ctx = contextOf(project, linear);
        // The units of copy and destination differ, and without a link map such a paste is refused
        // as a whole: the answer is false and no command has been prepared, so there is nothing to
        // roll back.
        EXPECT_FALSE(linear->getEditMethods().pasteRange(refused, ctx, transfer.get(),
                                                         MRangeTriple::fromSeconds(&ctx, 10.0, 14.0), 0, 0, nullptr));
        EXPECT_TRUE(refused.isEmpty());

        // At 10 s (tick 5760, 60 bpm): tick 6720 is 12 s, 480 ticks are 1 s.
        IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
        // The link map is given the matrix as a plain pointer, so the smart pointer above must
        // keep the matrix as long as the map is in use.
        MLinkMap linkMap(matrix.get());
        // The distance of 960 ticks was 1 s at the source and is 2 s here, because the slower
        // tempo at the destination applies. The musical distance is what the paste keeps, not the
        // time.
        expectOneSpan(pasteAndCheckUndo(project, linear, transfer.get(), 10.0, 4.0, &linkMap), {12.0, 1.0}, 1e-9);
    }
}

TEST(MEditMethodsPasteRange, ConvertsLinearCopiesIntoAMusicalTrack)
{
    for (const bool part : {false, true}) {
        SCOPED_TRACE(part ? "part" : "leaf");
        LeafProject project;
        MTrackEvent* linear = project.addTrack("Audio");
        MTrackEvent* musical = project.addTrack("Midi", true);
        // This leaf or part lies at 1 s and lasts 1 s; the range starts at 0, so the copy keeps
        // the start of 1 s.
        addLeafOrPart(linear, part, 1.0, 1.0);
        IPtr<MTransferTrack> transfer = copyOf(contextOf(project, linear), 0.0, 4.0, 0);
        ASSERT_TRUE(transfer);
        IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
        // As in the opposite direction, the change of units needs a link map; here it goes from
        // seconds to ticks.
        MLinkMap linkMap(matrix.get());
        // Pasted at 1 s: the copy lies at 2 s (tick 1920) up to 3 s (tick 2400).
        expectOneSpan(pasteAndCheckUndo(project, musical, transfer.get(), 1.0, 4.0, &linkMap), {1920.0, 480.0}, 1e-6);
    }
}

TEST(MEditMethodsPasteRange, MusicalCopiesKeepTheirTicksInAMusicalTrack)
{
    LeafProject project;
    MTrackEvent* source = project.addTrack("Midi", true);
    MTrackEvent* destination = project.addTrack("Other", true);
    LeafProject::addLeaf(source, 1000.0, 480.0);
    // Source and destination both count in ticks, so no link map is needed. The length stays at
    // 480 ticks although they take 0.5 s at the source and 1 s behind the tempo change at 2 s.
    IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 0.5, 3.0, 0);
    ASSERT_TRUE(transfer);
    // Copied from tick 480 (0.5 s): 520 ticks in. Pasted at 2 s (tick 1920).
    EXPECT_EQ(pasteAndCheckUndo(project, destination, transfer.get(), 2.0, 3.0, nullptr), (Spans{{2440.0, 480.0}}));
}

TEST(MEditMethodsPasteRange, APasteInAWarpedPartKeepsTheAbsoluteDistances)
{
    test::TempoProject project;
    // Held by the test, as the context made from it below gets only the plain pointer.
    IPtr<test::DoublingWarp> warp = IPtr<test::DoublingWarp>::adopt(new test::DoublingWarp);
    MPartEvent* part = project.addPart(1.0, 100000.0, TTimeDomain::secondsDomain());
    const MContext ctx = test::warpedPartContext(project, part, warp.get());
    test::LeafEvent* leaf = test::makeLeaf(0.0, 1.0);
    // The positions are set through the context, so they are right in project time whatever the
    // warp makes of them inside the part. This is done before the leaf enters the list, which can
    // then place it by its final start.
    ctx.setEventStartFromAbsolute(leaf, 2.5);
    ctx.setEventEndFromAbsolute(leaf, 3.5);
    part->getListNode()->addEvent(leaf);
    // The methods are taken directly here and not from the container, since the container is a
    // part and the copied children are leaves.
    IPtr<MTransferTrack> transfer =
        IPtr<MTransferTrack>::adopt(test::LeafMethods::instance().copyRange(ctx, 2.0, 2.0, 0, 0, nullptr));
    ASSERT_TRUE(transfer);
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    // The leaf began 0.5 s after the start of the range at 2 s. Pasted at 6 s it has to begin at
    // 6.5 s and end at 7.5 s in project time, which would fail if the distance were added to the
    // warped inner positions without mapping.
    ASSERT_TRUE(test::LeafMethods::instance().pasteRange(preparer, ctx, transfer.get(),
                                                         MRangeTriple::fromSeconds(&ctx, 6.0, 8.0), 0, 0, nullptr));
    ASSERT_TRUE(preparer.commit(u"Paste"));
    ASSERT_EQ(part->getListNode()->countEvents(), 2);
    // The list is ordered by start, so the pasted leaf comes after its source.
    MEvent* pasted = part->getListNode()->eventAt(1);
    EXPECT_NEAR(ctx.getAbsoluteStart(pasted), 6.5, 1e-9);
    EXPECT_NEAR(ctx.getAbsoluteEnd(pasted), 7.5, 1e-9);
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
}

TEST(MEditMethodsPasteRange, MembersOfOneGroupEndInOneNewGroupThatUndoRemoves)
{
    LeafProject project;
    MTrackEvent* source = project.addTrack("Audio");
    MTrackEvent* destination = project.addTrack("Other");
    MEvent* a = LeafProject::addLeaf(source, 1.0, 1.0);
    MEvent* b = LeafProject::addLeaf(source, 3.0, 1.0);
    MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("Hits"));
    group->getGroup()->addMember(a);
    group->getGroup()->addMember(b);
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    MLinkMap copyMap(matrix.get());
    // The map lets the copy note the group of each event in the matrix. The matrix then holds a
    // group of the copies, separate from the one in the project.
    IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 0.0, 5.0, 0, &copyMap);
    ASSERT_TRUE(transfer);
    ASSERT_EQ(matrix->countGroups(), 1);
    EXPECT_EQ(matrix->findGroupOf(transfer->firstEvent())->getGroup()->countEvents(), 2);

    // A new map over the same matrix: what the copy noted about groups reaches the paste through
    // the matrix and not through the map.
    MLinkMap pasteMap(matrix.get());
    pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 5.0, &pasteMap);
    // The source group and the pasted one. The paste has been undone and redone by now, so a redo
    // must not make a further group either.
    ASSERT_EQ(project.root->countVirtualGroups(), 2);
    MListNode* node = destination->getListNode();
    ASSERT_EQ(node->countEvents(), 2);
    MVirtualGroupEvent* made = project.root->findVirtualGroup(node->eventAt(0));
    ASSERT_NE(made, nullptr);
    // The pasted events must not join the group of their sources, otherwise an edit of the group
    // would reach both sets.
    EXPECT_NE(made, group);
    EXPECT_EQ(made->getName(), FString("Hits"));
    EXPECT_EQ(project.root->findVirtualGroup(node->eventAt(1)), made);
    // The undo removes the new group but leaves the old one with its members and their grouped
    // flag, so the flag was not cleared along with the new group.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(project.root->countVirtualGroups(), 1);
    EXPECT_TRUE(group->getGroup()->containsMember(a));
    EXPECT_TRUE(a->hasFlag(MEvent::kGrouped));
}

// A MIDI part that starts before the copied range is pasted from the range start on, trimmed or
// split there: its notes keep their places in it, the one before the range left out of it.
TEST(MEditMethodsPasteRange, APartCutAtTheRangeStartKeepsItsNotesWhereTheyWere)
{
    for (const int32_t flags : {0, int32_t(MEditMethods::kCopySplitAtBorders)}) {
        SCOPED_TRACE(flags);
        LeafProject project;
        MTrackEvent* source = project.addTrack("Midi");
        MTrackEvent* destination = project.addTrack("Other");
        // The part runs from 1 s to 4 s, with notes at 1.5 s and 2.5 s in project time. The range
        // begins at 2 s, so the first note lies before the cut and the second one 0.5 s behind it.
        auto* part = new MMidiPartEvent(1.0, 3.0);
        source->getListNode()->addEvent(part);
        part->setRoot(project.root.get());
        part->getListNode()->addEvent(new MMidiNote(0.5, 0.25, 60));
        part->getListNode()->addEvent(new MMidiNote(1.5, 0.25, 62));
        IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 2.0, 3.0, flags);
        ASSERT_TRUE(transfer);
        pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 3.0, nullptr);
        ASSERT_EQ(destination->getListNode()->countEvents(), 1);
        MEvent* pasted = destination->getListNode()->eventAt(0);
        const MContext outer = contextOf(project, destination);
        EXPECT_NEAR(outer.getAbsoluteStart(pasted), 10.0, 1e-9);
        // From the range start at 2 s the part had 2 s left, so the pasted part runs from 10 s to
        // 12 s and does not fill the range of 3 s.
        EXPECT_NEAR(outer.getAbsoluteEnd(pasted), 12.0, 1e-9);
        // The notes are read through a context of the pasted part, so that an offset of its
        // content counts as well; their starts alone would not show where they sound.
        const MContext inside(outer, pasted);
        std::vector<double> starts;
        for (int32_t i = 0; i < pasted->getListNode()->countEvents(); ++i) {
            MEvent* note = pasted->getListNode()->eventAt(i);
            const double at = inside.getAbsoluteStart(note);
            // A trimmed part may still hold the earlier note in front of its start, while a split
            // one need not. Only notes from the part's start on are collected, with a small
            // tolerance for rounding, so both ways are held to one result.
            if (at >= outer.getAbsoluteStart(pasted) - 1e-9)
                starts.push_back(at);
        }
        EXPECT_EQ(starts, std::vector<double>{10.5});
    }
}

TEST(MEditMethodsPasteRange, ALockedTrackRefusesAndSelectedPastesAreSelected)
{
    LeafProject project;
    MTrackEvent* source = project.addTrack("Audio");
    MTrackEvent* destination = project.addTrack("Other");
    LeafProject::addLeaf(source, 1.0, 1.0);
    IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 0.0, 5.0, 0);
    ASSERT_TRUE(transfer);
    const MContext ctx = contextOf(project, destination);
    const MRangeTriple range = MRangeTriple::fromSeconds(&ctx, 10.0, 15.0);
    // The lock is set on the track itself and not on an event in it. The context and the range are
    // made before, and they stay usable.
    destination->setFlags(destination->getFlags() | MEvent::kPositionLocked);
    MCommandPreparer refused(project.root.get());
    EXPECT_FALSE(destination->getEditMethods().pasteRange(refused, ctx, transfer.get(), range, 0, 0, nullptr));
    EXPECT_TRUE(refused.isEmpty());
    // The other flags of the track are kept. The conversion comes before the bits are inverted, so
    // the mask is as wide as the flags.
    destination->setFlags(destination->getFlags() & ~uint32_t(MEvent::kPositionLocked));
    pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 5.0, nullptr, MEditMethods::kPasteSelect);
    ASSERT_EQ(destination->getListNode()->countEvents(), 1);
    // The selection is checked after the undo and the redo, so the redone paste has to bring
    // selected events back.
    EXPECT_TRUE(destination->getListNode()->eventAt(0)->isSelected());
}

TEST(MEditMethodsPasteRange, InsertsTheRangesTimeFirstWhenAsked)
{
    LeafProject project;
    MTrackEvent* source = project.addTrack("Audio");
    MTrackEvent* destination = project.addTrack("Other");
    LeafProject::addLeaf(source, 1.0, 1.0);
    LeafProject::addLeaf(destination, 12.0, 1.0);
    IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 0.0, 5.0, 0);
    ASSERT_TRUE(transfer);
    // Time is inserted before the copies are placed: the leaf at 12 s moves back by the 5 s of the
    // range to 17 s, and the copy, 1 s into its range, lands at 11 s. The inserted time belongs to
    // the same undo step.
    EXPECT_EQ(pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 5.0, nullptr, MEditMethods::kPasteInsertTime),
              (Spans{{11.0, 1.0}, {17.0, 1.0}}));
}

TEST(MEditMethodsPasteRange, AutomationGoesIntoTheCurveOfTheSameParameter)
{
    LeafProject project;
    MTrackEvent* source = project.addTrack("Audio");
    MTrackEvent* destination = project.addTrack("Other");
    // The two curves of the source have different parameters. The destination knows only the first
    // of them and has one more that the source lacks, so both the matching and the missing case
    // are covered.
    LeafProject::addLeaf(test::addCurve(source, "Volume", 7), 2.0, 0.5);
    LeafProject::addLeaf(test::addCurve(source, "Pan", 8), 3.0, 0.5);
    test::LeafCurve* volume = test::addCurve(destination, "Volume", 7);
    test::addCurve(destination, "Mute", 9);
    // Only automation lies in the range: the transfer track is made for it.
    IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 1.0, 4.0, 0);
    ASSERT_TRUE(transfer);
    // The track counts no events, yet it is no empty copy: the automation is held in lists of its
    // own, one for each curve.
    EXPECT_EQ(transfer->countEvents(), 0);
    const std::vector<MTransferAutoTrack*> curves = linksOf<MTransferAutoTrack>(transfer->getAutoTracks());
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0]->getParameter(), 7);
    EXPECT_EQ(curves[0]->getParameterName(), FString("Volume"));
    EXPECT_EQ(test::spansOf(destination->getListNode()), Spans{});
    // With automation left out, nothing remains in this range and the answer is null, as for a
    // range that touches no event.
    EXPECT_FALSE(copyOf(contextOf(project, source), 1.0, 4.0, MEditMethods::kCopyNoAutomation));

    const std::string before = storedProject(project.root.get());
    {
        const MContext ctx = contextOf(project, destination);
        MCommandPreparer preparer(project.root.get());
        // Leaving the automation out is no refusal: the answer is true although no command was
        // made. Callers have to ask the preparer whether there is something to commit.
        ASSERT_TRUE(destination->getEditMethods().pasteRange(preparer, ctx, transfer.get(),
                                                             MRangeTriple::fromSeconds(&ctx, 10.0, 14.0),
                                                             MEditMethods::kPasteNoAutomation, 0, nullptr));
        EXPECT_TRUE(preparer.isEmpty());
    }
    // The pan curve has no partner in the destination: a lane of its parameter is made for it.
    pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 4.0, nullptr);
    // The leaf lay 1 s into the range that began at 1 s, so it is pasted at 11 s into the curve
    // that was already there.
    EXPECT_EQ(test::spansOf(volume->getListNode()), (Spans{{11.0, 0.5}}));
    MAutomationTrackEvent* pan = destination->getAutomationNode()->findTrack(8);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->getName(), FString("Pan"));
    // The helper left the paste in place, so this undo takes back both the curve's content and the
    // lane made for the pan. The lane is looked up anew afterwards, as the pointer from before the
    // undo may no longer be used.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(test::spansOf(volume->getListNode()), Spans{});
    EXPECT_EQ(destination->getAutomationNode()->findTrack(8), nullptr);
    EXPECT_EQ(storedProject(project.root.get()), before);
}

TEST(MEditMethodsPasteRange, WithDeleteOverlapsOnThePastedEventsCutWhatTheyCover)
{
    struct Case
    {
        int32_t flags;
        Spans expected;
    } cases[] = {
        {0, {{10.0, 1.0}, {11.0, 1.0}}},
        {MEditMethods::kPasteKeepOverlaps, {{10.0, 1.0}, {10.5, 1.5}}},
    };
    for (const Case& c : cases) {
        uint8_t deleteOverlaps = 1;
        // The methods are given the address of the preference, not its value. The variable must
        // therefore outlive the paste, and it is taken out again before the round ends.
        MEditMethods::installDeleteOverlaps(&deleteOverlaps);
        LeafProject project;
        MTrackEvent* source = project.addTrack("Audio");
        MTrackEvent* destination = project.addTrack("Other");
        LeafProject::addLeaf(source, 1.0, 1.0);
        LeafProject::addLeaf(destination, 10.5, 1.5);
        IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 1.0, 2.0, 0);
        ASSERT_TRUE(transfer);
        // The pasted leaf covers 10 s to 11 s. With overlaps deleted, the one from 10.5 s to 12 s
        // begins at 11 s and keeps 1 s; with the flag that keeps them it stays as it was, even
        // though the preference is on.
        EXPECT_EQ(pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 2.0, nullptr, c.flags), c.expected)
            << c.flags;
        MEditMethods::installDeleteOverlaps(nullptr);
    }
}

TEST(MEditMethodsPasteRange, PastedPartsTakeTheTrackNameWhenThePreferenceSaysSo)
{
    for (const bool partNameToTrack : {false, true}) {
        uint8_t preference = partNameToTrack ? 1 : 0;
        // Installed by address like the overlap preference, so it is replaced by null before the
        // local variable goes away.
        MEditMethods::installPartNameToTrack(&preference);
        LeafProject project;
        MTrackEvent* source = project.addTrack("Keys");
        MTrackEvent* destination = project.addTrack("Strings");
        auto* part = new MMidiPartEvent(1.0, 2.0);
        part->setName(ConstString("Verse"));
        source->getListNode()->addEvent(part);
        part->setRoot(project.root.get());
        part->getListNode()->addEvent(new MMidiNote(0.5, 0.5, 64));
        IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 0.0, 4.0, 0);
        ASSERT_TRUE(transfer);
        EXPECT_EQ(pasteAndCheckUndo(project, destination, transfer.get(), 10.0, 4.0, nullptr), (Spans{{11.0, 2.0}}));
        MEvent* pasted = destination->getListNode()->eventAt(0);
        // The name is decided at the paste and not at the copy: it is the destination's name that
        // is taken, and the source part keeps its own.
        EXPECT_EQ(pasted->getName(), FString(partNameToTrack ? "Strings" : "Verse"));
        EXPECT_EQ(pasted->getListNode()->countEvents(), 1);
        EXPECT_NE(pasted->getListNode(), part->getListNode()) << "a plain copy has content of its own";
        EXPECT_EQ(part->getName(), FString("Verse"));
        MEditMethods::installPartNameToTrack(nullptr);
    }
}

TEST(MEditMethodsPasteRange, TheBaseKindAcceptsNothing)
{
    LeafProject project;
    MTrackEvent* source = project.addTrack("Audio");
    LeafProject::addLeaf(source, 1.0, 1.0);
    IPtr<MTransferTrack> transfer = copyOf(contextOf(project, source), 0.0, 5.0, 0);
    ASSERT_TRUE(transfer);
    const MContext ctx = contextOf(project, source);
    MCommandPreparer preparer(project.root.get());
    // The answer is true although nothing is pasted, unlike the locked track, which answers false.
    // Accepting no events is thus not treated as a failure, and only the empty preparer tells that
    // nothing will happen.
    EXPECT_TRUE(MEditMethods::plainEvents().pasteRange(preparer, ctx, transfer.get(),
                                                       MRangeTriple::fromSeconds(&ctx, 10.0, 15.0), 0, 0, nullptr));
    EXPECT_TRUE(preparer.isEmpty());
}

} // namespace
} // namespace vorn
