// Tests of the folder range computation: which event spans merge into one range, nested
// folders, point events and recording.
#include "engine/mfolderrange.h"

#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mfoldertrack.h"
#include "engine/tests/testevents.h"
#include "midi/mmidievents.h"
#include "transport/tests/testtracks.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::TestSignatureTrack;
using testing::TestTempoTrack;

using Span = std::pair<double, double>;

class PointEvent : public test::LeafEvent
{
public:
    explicit PointEvent(double start) : LeafEvent(start, 0.0) {}
    bool isPointEvent() const override { return true; }
};

// A folder whose one track holds the given spans, in order.
IPtr<MFolderTrack> folderWith(const std::vector<Span>& spans, MTrackEvent*& track)
{
    IPtr<MFolderTrack> folder = IPtr<MFolderTrack>::adopt(new MFolderTrack(nullptr, ConstString("F")));
    track = new MMidiTrackEvent(ConstString("T"));
    folder->getListNode()->addEvent(track);
    for (const Span& s : spans)
        track->getListNode()->addEvent(test::makeLeaf(s.first, s.second - s.first));
    return folder;
}

std::vector<Span> rangesOf(MEvent* folder, bool& complete, bool& recording)
{
    std::vector<IPtr<MFolderRange>> ranges;
    MContext top;
    MContext ctx(top, folder);
    recording = false;
    complete = computeFolderRanges(ctx, ranges, recording);
    std::vector<Span> result;
    for (const auto& r : ranges)
        result.emplace_back(r->getStart(), r->getEnd());
    return result;
}

TEST(FolderRangeTest, SpansMergeOnlyWhenTheyOverlapSubstantially)
{
    struct { std::vector<Span> events; std::vector<Span> expected; } cases[] = {
        {{{0, 4}, {2, 6}}, {{0, 6}}},
        {{{0, 10}, {9, 12}}, {{0, 10}, {9, 12}}},
        {{{0, 4}, {4, 8}}, {{0, 4}, {4, 8}}},
        {{{0, 10}, {2, 3}}, {{0, 10}}},
        {{{0, 4}, {6, 10}, {1, 9}}, {{0, 10}}},
        {{{0, 4}, {2.00005, 6}}, {{0, 6}}},
    };
    for (const auto& c : cases) {
        MTrackEvent* track = nullptr;
        IPtr<MFolderTrack> folder = folderWith(c.events, track);
        bool complete = false;
        bool recording = true;
        EXPECT_EQ(rangesOf(folder, complete, recording), c.expected);
        EXPECT_TRUE(complete);
        EXPECT_FALSE(recording);
    }
}

TEST(FolderRangeTest, ABridgingEventCarriesTheCandidatesOfEveryMergedRange)
{
    MTrackEvent* first = nullptr;
    IPtr<MFolderTrack> folder = folderWith({{0, 4}, {6, 10}}, first);
    auto* second = new MMidiTrackEvent(ConstString("B"));
    folder->getListNode()->addEvent(second);
    MEvent* bridge = test::makeLeaf(1.0, 8.0);
    second->getListNode()->addEvent(bridge);
    std::vector<IPtr<MFolderRange>> ranges;
    MContext top;
    MContext ctx(top, folder);
    bool recording = false;
    ASSERT_TRUE(computeFolderRanges(ctx, ranges, recording));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_DOUBLE_EQ(ranges[0]->getStart(), 0.0);
    EXPECT_DOUBLE_EQ(ranges[0]->getLength(), 10.0);
    std::vector<MEvent*> events;
    std::vector<MEvent*> containers;
    for (const auto& c : ranges[0]->getCandidates()) {
        events.push_back(c.event);
        containers.push_back(c.container);
    }
    MListNode* node = first->getListNode();
    EXPECT_EQ(events, (std::vector<MEvent*>{node->eventAt(0), bridge, node->eventAt(1)}));
    EXPECT_EQ(containers, (std::vector<MEvent*>{first, second, first}));
}

TEST(FolderRangeTest, TracksOfNestedFoldersJoinAndPointEventsAreSkipped)
{
    MTrackEvent* track = nullptr;
    IPtr<MFolderTrack> folder = folderWith({{0, 4}}, track);
    track->getListNode()->addEvent(new PointEvent(20.0));
    auto* sub = new MFolderTrack(nullptr, ConstString("Sub"));
    folder->getListNode()->addEvent(sub);
    auto* subTrack = new MMidiTrackEvent(ConstString("S"));
    sub->getListNode()->addEvent(subTrack);
    subTrack->getListNode()->addEvent(test::makeLeaf(2.0, 4.0));
    subTrack->getListNode()->addEvent(test::makeLeaf(30.0, 1.0));
    bool complete = false;
    bool recording = false;
    EXPECT_EQ(rangesOf(folder, complete, recording), (std::vector<Span>{{0, 6}, {30, 31}}));
    EXPECT_TRUE(complete);
}

TEST(FolderRangeTest, AnEventBeingRecordedInANestedFolderStopsTheComputation)
{
    MTrackEvent* track = nullptr;
    IPtr<MFolderTrack> folder = folderWith({{0, 4}}, track);
    auto* sub = new MFolderTrack(nullptr, ConstString("Sub"));
    folder->getListNode()->addEvent(sub);
    auto* subTrack = new MMidiTrackEvent(ConstString("S"));
    sub->getListNode()->addEvent(subTrack);
    auto* recorded = test::makeLeaf(8.0, 2.0);
    recorded->setRecording(true);
    subTrack->getListNode()->addEvent(recorded);
    bool complete = true;
    bool recording = false;
    rangesOf(folder, complete, recording);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(recording);
}

TEST(FolderRangeTest, APartWithMusicalContentSetsTheMusicalFlag)
{
    struct Case
    {
        bool ticks;
        bool expected;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        MTrackEvent* track = nullptr;
        IPtr<MFolderTrack> folder = folderWith({}, track);
        auto* part = new MMidiPartEvent(1.0, 2.0);
        if (c.ticks) {
            IPtr<TestTempoTrack> tempo = IPtr<TestTempoTrack>::adopt(new TestTempoTrack({{0.0, 120.0, false}}));
            IPtr<TestSignatureTrack> signature = IPtr<TestSignatureTrack>::adopt(new TestSignatureTrack({{0, 4, 4}}));
            part->getListNode()->setDomain(TTimeDomain(tempo.get(), signature.get()));
        }
        track->getListNode()->addEvent(part);
        std::vector<IPtr<MFolderRange>> ranges;
        MContext top;
        MContext ctx(top, folder);
        bool recording = false;
        bool musical = false;
        ASSERT_TRUE(computeFolderRanges(ctx, ranges, recording, &musical));
        EXPECT_EQ(musical, c.expected);
        EXPECT_EQ(ranges.size(), 1u);
    }
}

} // namespace
} // namespace vorn
