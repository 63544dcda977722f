// Tests of the transfer tracks, folders and matrix: merging, shifting, preparing for a paste,
// splitting by time base, copies that keep their groups, entries and the snap alignment.
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"

#include "engine/mcontext.h"
#include "engine/meditcontext.h"
#include "engine/meditmethods.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testtransfer.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::LeafProject;

// Walks the track's linked list from its head, so a comparison with the result checks the order of
// the events as well as their starts. The cast relies on every link in the list being an MEvent.
std::vector<double> startsOf(const MTransferTrack& track)
{
    std::vector<double> starts;
    for (CmIDLink* link = track.getEvents().getHead(); link; link = link->getNext())
        starts.push_back(static_cast<MEvent*>(link)->getStart());
    return starts;
}

// One reference for the caller.
MTransferTrack* newTransferOf(MTrackEvent* track, const std::vector<double>& starts)
{
    // The third argument decides whether the transfer gets a track template; with false,
    // getTrackTemplate() answers null.
    auto* transfer = new MTransferTrack(track, 0, true);
    for (double start : starts)
        transfer->addEvent(test::makeLeaf(start, 1.0));
    return transfer;
}

// For tests that keep the track themselves: adopt() takes over the one reference from
// newTransferOf(). Where a folder is to own the track, newTransferOf() is passed straight to
// addChild(), which takes that reference instead.
IPtr<MTransferTrack> transferOf(MTrackEvent* track, const std::vector<double>& starts)
{
    return IPtr<MTransferTrack>::adopt(newTransferOf(track, starts));
}

TEST(MTransferTrack, TakesTheSourceTrackWithAnEmptyTemplateOutsideEveryProject)
{
    LeafProject project;
    MTrackEvent* track = project.addTrack("Bass", true);
    // The source must hold an event, otherwise the count of zero children below would not show
    // that the template leaves the content behind.
    LeafProject::addLeaf(track, 0.0, 10.0);
    IPtr<MTransferTrack> transfer = IPtr<MTransferTrack>::adopt(new MTransferTrack(track, 3, true));
    EXPECT_STREQ(transfer->getSourceClass(), "LeafTrack");
    EXPECT_EQ(transfer->getName(), FString("Bass"));
    // The second argument of addTrack() makes the track musical, and the transfer takes its time
    // base from the source track.
    EXPECT_FALSE(transfer->isLinear());
    EXPECT_EQ(transfer->getIndex(), 3);
    ASSERT_NE(transfer->getTrackTemplate(), nullptr);
    EXPECT_TRUE(transfer->getTrackTemplate()->isA("LeafTrack"));
    EXPECT_EQ(transfer->getTrackTemplate()->countChildren(), 0);
    // No root means that the template hangs in no project, although it was made from a track that
    // does.
    EXPECT_EQ(transfer->getTrackTemplate()->getRoot(), nullptr);
    EXPECT_EQ(IPtr<MTransferTrack>::adopt(new MTransferTrack(track, 0, false))->getTrackTemplate(), nullptr);
}

TEST(MTransferTrack, MergesRangesThatFollowEachOtherInTimeOrderAndRefusesInterleavedOnes)
{
    LeafProject project;
    MTrackEvent* track = project.addTrack("A");
    // One row holds the starts of both tracks, the expected answer of merge() and the starts
    // expected in the receiving track afterwards. In the refused row, 10 falls between 0 and 20,
    // so the ranges interleave and the receiver keeps {0, 20}. An empty track on either side is no
    // obstacle.
    struct Case
    {
        std::vector<double> mine, theirs;
        bool merges;
        std::vector<double> result;
    } cases[] = {
        {{0.0, 10.0}, {20.0, 30.0}, true, {0.0, 10.0, 20.0, 30.0}},
        {{20.0, 30.0}, {0.0, 10.0}, true, {0.0, 10.0, 20.0, 30.0}},
        {{0.0, 20.0}, {10.0, 30.0}, false, {0.0, 20.0}},
        {{}, {5.0}, true, {5.0}},
        {{5.0}, {}, true, {5.0}},
    };
    for (const Case& c : cases) {
        IPtr<MTransferTrack> mine = transferOf(track, c.mine);
        IPtr<MTransferTrack> theirs = transferOf(track, c.theirs);
        EXPECT_EQ(mine->merge(*theirs), c.merges);
        EXPECT_EQ(startsOf(*mine), c.result);
        // A successful merge moves the events, so the other track ends up empty; a refused one
        // must leave its count as it was.
        EXPECT_EQ(theirs->countEvents(), c.merges ? 0 : int32_t(c.theirs.size()));
    }
}

TEST(MTransferTrack, RefusesToMergeAnotherTimeBaseAndLeavesBothAlone)
{
    LeafProject project;
    IPtr<MTransferTrack> linear = transferOf(project.addTrack("A"), {0.0});
    IPtr<MTransferTrack> musical = transferOf(project.addTrack("B", true), {960.0});
    // By their numbers alone, 0 and 960 would follow each other and could be merged, so the
    // refusal can only come from the differing time bases.
    EXPECT_FALSE(linear->merge(*musical));
    EXPECT_EQ(startsOf(*linear), std::vector<double>{0.0});
    EXPECT_EQ(startsOf(*musical), std::vector<double>{960.0});
}

TEST(MTransferTrack, ShiftsLinearTracksBySecondsAndMusicalOnesByTicksWithTheirAutomation)
{
    LeafProject project;
    IPtr<MTransferTrack> linear = transferOf(project.addTrack("A"), {1.0});
    IPtr<MTransferTrack> musical = transferOf(project.addTrack("B", true), {960.0});
    IPtr<MTransferTrack> curve = transferOf(project.addTrack("C", true), {0.0});
    // The automation entry refers to the same curve object that the test holds, which is why the
    // shift can be read from curve afterwards.
    musical->addAutoTrack(new MTransferAutoTrack(curve.get(), 7, ConstString("Volume")));
    // shift() gets the distance in both measures, seconds first and ticks second, and each track
    // uses the one of its own time base: 1 + 2 = 3 seconds here, 960 + 480 = 1440 ticks for the
    // musical track.
    EXPECT_TRUE(linear->shift(2.0, 480.0));
    EXPECT_TRUE(musical->shift(2.0, 480.0));
    EXPECT_EQ(startsOf(*linear), std::vector<double>{3.0});
    EXPECT_EQ(startsOf(*musical), std::vector<double>{1440.0});
    // The curve was never shifted directly; its move from 0 to 480 comes from the call on the
    // track that carries it.
    EXPECT_EQ(startsOf(*curve), std::vector<double>{480.0});
}

TEST(MTransferTrack, PreparingForAPasteRemovesEveryCopySourceMark)
{
    LeafProject project;
    MTrackEvent* track = project.addTrack("A");
    IPtr<MTransferTrack> transfer = transferOf(track, {0.0, 1.0});
    IPtr<MTransferTrack> curve = transferOf(track, {0.0});
    transfer->addAutoTrack(new MTransferAutoTrack(curve.get(), 1, ConstString("Pan")));
    // Marks go on the events of the track and of its automation curve, since the single call below
    // has to reach both.
    for (MTransferTrack* each : {transfer.get(), curve.get()})
        for (CmIDLink* link = each->getEvents().getHead(); link; link = link->getNext())
            static_cast<MEvent*>(link)->setIntAttribute(MEditMethods::kIdCopySource, 1);
    transfer->prepareForPaste();
    // The check asks whether the attribute exists, not for its value, so a mark merely set to 0
    // would still fail.
    for (MTransferTrack* each : {transfer.get(), curve.get()})
        for (CmIDLink* link = each->getEvents().getHead(); link; link = link->getNext())
            EXPECT_FALSE(static_cast<MEvent*>(link)->hasAttribute(MEditMethods::kIdCopySource));
}

TEST(MTransferMatrix, FindsTracksByClassAndAnswersMinusOneWithoutTracks)
{
    LeafProject project;
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    EXPECT_EQ(matrix->getFirstIndex(), -1);
    // A null class name asks for the first track of whatever class, and an empty matrix has none
    // to give.
    EXPECT_EQ(matrix->findTrack(nullptr), nullptr);
    auto* first = new MTransferTrack(project.addTrack("A"), 4, false);
    auto* other = new MTransferTrack(project.addTrack<test::OtherLeafTrack>("B"), 5, false);
    // The matrix takes over the reference from new, so the raw pointers serve for comparison as
    // long as the matrix lives.
    matrix->addTrack(first);
    matrix->addTrack(other);
    EXPECT_EQ(matrix->findTrack(nullptr), first);
    EXPECT_EQ(matrix->findTrack("OtherLeafTrack"), other);
    // Both tracks derive from MTrackEvent, yet its name finds neither: the search matches a
    // track's own class name, not that of a base.
    EXPECT_EQ(matrix->findTrack("MTrackEvent"), nullptr);
    // The matrix answers with the source index of its first track, 4, not with a position in its
    // own list.
    EXPECT_EQ(matrix->getFirstIndex(), 4);
}

TEST(MTransferMatrix, SplitsAFolderOfALinearAndAMusicalChildIntoTwoMatrices)
{
    LeafProject project;
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    auto* folder = new MTransferFolder(project.addTrack("Folder"), 0, false);
    folder->addChild(newTransferOf(project.addTrack("Audio"), {1.0}));
    folder->addChild(newTransferOf(project.addTrack("Midi", true), {480.0}));
    matrix->addTrack(folder);
    // Without a context only the seconds are given a meaning here, and those are what is compared
    // in the halves below.
    matrix->setRange(1.0, 3.0, nullptr);
    matrix->addVirtualGroup(ConstString("Verse"));
    IPtr<MTransferMatrix> linear = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    IPtr<MTransferMatrix> musical = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    // The split moves the content out, so the source matrix has no tracks left, while both halves
    // receive the range and the group.
    EXPECT_TRUE(matrix->splitByTimeBase(*linear, *musical));
    EXPECT_EQ(matrix->countTracks(), 0);
    // Each half needs a folder of its own with the old name, holding just the child of its time
    // base.
    for (MTransferMatrix* half : {linear.get(), musical.get()}) {
        ASSERT_EQ(half->countTracks(), 1);
        MTransferTrack* top = half->findTrack(nullptr);
        ASSERT_TRUE(top->isFolder());
        EXPECT_EQ(top->getName(), FString("Folder"));
        ASSERT_EQ(static_cast<MTransferFolder*>(top)->countChildren(), 1);
        EXPECT_EQ(half->getRange().seconds.start, 1.0);
        // The group has no members, and still it must appear in both halves.
        ASSERT_EQ(half->countGroups(), 1);
        EXPECT_EQ(static_cast<MVirtualGroupEvent*>(half->getGroups().getHead())->getName(), FString("Verse"));
    }
    std::vector<MTransferTrack*> plain;
    // collectTracks() looks inside folders and lists the plain tracks, so the front entry is the
    // child, not the folder.
    ASSERT_TRUE(linear->collectTracks(plain));
    EXPECT_EQ(plain.front()->getName(), FString("Audio"));
    EXPECT_TRUE(plain.front()->isLinear());
    // Emptied so that front() can only come from the musical half.
    plain.clear();
    ASSERT_TRUE(musical->collectTracks(plain));
    EXPECT_EQ(plain.front()->getName(), FString("Midi"));
    // The folder's source track was added as a linear one. In the musical half the folder
    // nevertheless answers as musical, in line with the child it holds there.
    EXPECT_FALSE(musical->findTrack(nullptr)->isLinear());
}

TEST(MTransferMatrix, ACopyKeepsFolderChildrenAndGroupsOverItsOwnEvents)
{
    LeafProject project;
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    IPtr<MTransferTrack> child = transferOf(project.addTrack("Inner"), {0.0, 2.0});
    auto* folder = new MTransferFolder(project.addTrack("Folder"), 0, false);
    // addChild() takes over a reference, and the smart pointer keeps its own. Without this extra
    // one the child would be released once too often.
    child->addRef();
    folder->addChild(child.get());
    matrix->addTrack(folder);
    MVirtualGroupEvent* group = matrix->addVirtualGroup(ConstString("Drums"));
    MEvent* member = child->firstEvent();
    group->getGroup()->addMember(member);

    // clone() hands out a new reference, which adopt() takes without counting it again.
    IPtr<MTransferMatrix> copy = IPtr<MTransferMatrix>::adopt(static_cast<MTransferMatrix*>(matrix->clone()));
    std::vector<MTransferTrack*> plain;
    ASSERT_TRUE(copy->collectTracks(plain));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(startsOf(*plain.front()), (std::vector<double>{0.0, 2.0}));
    MEvent* copiedMember = plain.front()->firstEvent();
    EXPECT_NE(copiedMember, member);
    ASSERT_EQ(copy->countGroups(), 1);
    // The copied group must refer to the copied event. Had the membership been copied as it
    // stands, the group would still name the original event, which the last check rules out.
    MVirtualGroupEvent* copiedGroup = copy->findGroupOf(copiedMember);
    ASSERT_NE(copiedGroup, nullptr);
    EXPECT_EQ(copiedGroup->getName(), FString("Drums"));
    EXPECT_EQ(copiedGroup->getGroup()->countEvents(), 1);
    EXPECT_EQ(copy->findGroupOf(member), nullptr);
}

TEST(MTransferMatrix, EntriesGoBehindTheirNeighbourAndReleaseTheirObjectWhenRemoved)
{
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    // Plain ranges serve as payload, because only the reference counts of the objects matter here.
    IPtr<CmObject> a = IPtr<CmObject>::adopt(new MRange);
    IPtr<CmObject> b = IPtr<CmObject>::adopt(new MRange);
    IPtr<CmObject> c = IPtr<CmObject>::adopt(new MRange);
    auto* first = new MTransferEvent(a.get());
    auto* last = new MTransferEvent(b.get());
    matrix->addEvent(first);
    matrix->addEvent(last);
    auto* middle = new MTransferEvent(c.get());
    matrix->insertEventAfter(middle, first);
    ASSERT_EQ(matrix->countEvents(), 3);
    EXPECT_EQ(matrix->eventAt(1), middle);
    auto* stray = new MTransferEvent(c.get());
    // A null neighbour puts the entry at the end: the order is now first, middle, last, stray.
    matrix->insertEventAfter(stray, nullptr);
    EXPECT_EQ(matrix->eventAt(3), stray);
    // Three holders: the smart pointer c and the entries middle and stray.
    EXPECT_EQ(c->getRefCount(), 3);
    // Removing the entry gives up its hold on the object, so the count falls from 3 to 2. A second
    // removal finds nothing and answers false.
    EXPECT_TRUE(matrix->removeObject(middle));
    EXPECT_EQ(c->getRefCount(), 2);
    EXPECT_FALSE(matrix->removeObject(middle));
    EXPECT_EQ(matrix->eventAt(1), last);
    // Adds an object beside the entries, which raises the count of c from 2 to 3.
    matrix->addObject(c.get());
    IPtr<MTransferMatrix> copy = IPtr<MTransferMatrix>::adopt(static_cast<MTransferMatrix*>(matrix->clone()));
    EXPECT_EQ(copy->countEvents(), 3);
    EXPECT_EQ(copy->getObjects().size(), 1u);
    // Before the copy, c is held by the smart pointer, stray and the object list, which makes 3.
    // The copied entry and the copied list add one each, which makes 5.
    EXPECT_EQ(c->getRefCount(), 5) << "the copy holds its own entries and objects";
}

TEST(MTransferMatrix, AlignsThePasteRangeToTheFirstSnapPoint)
{
    LeafProject project;
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(project.root->createEditContext(nullptr));
    struct Case
    {
        bool musical;
        double snap;
        double expectedSeconds;
    } cases[] = {
        // The snap point lands on the paste position: the range starts earlier by the snap
        // distance, 0.5 s, or 480 ticks (1 s at 60 bpm).
        {false, 0.5, 9.5},
        {true, 480.0, 9.0},
        {false, 0.0, 10.0},
    };
    for (const Case& c : cases) {
        IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
        // A track without events comes first, so the search for a snap point has to pass over it
        // and go on to the next track.
        matrix->addTrack(new MTransferTrack(project.addTrack("Empty", c.musical), 0, false));
        auto* transfer = new MTransferTrack(project.addTrack("Snap", c.musical), 1, false);
        auto* leaf = new test::TailLeaf(c.musical ? 960.0 : 1.0, 1.0);
        // The offset counts from the leaf's start. The leaf itself starts at 1 s or 960 ticks, and
        // that position does not enter the result.
        leaf->setSnapOffset(c.snap);
        transfer->addEvent(leaf);
        matrix->addTrack(transfer);
        MRangeTriple range = MRangeTriple::fromSeconds(context.get(), 10.0, 12.0);
        matrix->alignToSnapPoint(range, context.get());
        EXPECT_NEAR(range.seconds.start, c.expectedSeconds, 1e-9) << c.musical << " " << c.snap;
        // Both ends move together, so the range keeps its length of 2 s, and the ticks must be
        // brought along with the seconds.
        EXPECT_NEAR(range.seconds.end - range.seconds.start, 2.0, 1e-9);
        EXPECT_NEAR(range.ticks.start, context->secondsToTicks(range.seconds.start), 1e-6);
    }
}

TEST(MTransferMatrix, SetsItsRangeInAllThreeMeasures)
{
    LeafProject project;
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(project.root->createEditContext(nullptr));
    IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(new MTransferMatrix);
    matrix->setRange(1.0, 4.0, context.get());
    EXPECT_EQ(matrix->getRange().ticks.start, 960.0);
    // 4 s make 1920 + 960 = 2880 ticks. The first second gave 960 ticks, so a steady tempo would
    // give 3840; the sum fits 2 s at 960 ticks per second and 2 s at 480, the rate that holds at
    // the paste position in the snap test.
    EXPECT_EQ(matrix->getRange().ticks.end, 1920.0 + 1920.0 * 0.5);
    EXPECT_EQ(matrix->getRange().bars.start, double(context->ticksToBar(960.0)));
    // The ends come in the wrong order and are swapped. Without a context the ticks go to 0, so
    // the values of the earlier call do not linger beside the new seconds.
    matrix->setRange(4.0, 1.0, nullptr);
    EXPECT_EQ(matrix->getRange().seconds.end, 4.0);
    EXPECT_EQ(matrix->getRange().ticks.end, 0.0);
}

} // namespace
} // namespace vorn
