// Tests of the event tree traversal: the four answers of a task, contexts, and the track
// event collector.
#include "engine/mtraversaltask.h"

#include "automation/mautomationnode.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mfoldertrack.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mtrack.h"
#include "engine/mroot.h"
#include "midi/mmidievents.h"
#include "tempobeat/mtempotrackevent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Records the absolute start of every visited event and answers as told.
class Recorder : public MTraversalTask
{
public:
    explicit Recorder(std::function<int32_t(MEvent*)> answer) : answer_(std::move(answer)) {}
    // The start is noted before the answer is given, so an event that stops the walk is still in
    // the list. Without a context the event's own start is taken, which counts from its parent: a
    // note reads 1 rather than 11.
    int32_t visit(MEvent* event, const MContext* ctx) override
    {
        starts.push_back(ctx ? ctx->getAbsoluteStart(event) : event->getStart());
        return answer_(event);
    }
    std::vector<double> starts;

private:
    std::function<int32_t(MEvent*)> answer_;
};

// Builds two MIDI tracks at 0, each with one part, at 10 and at 20, and two notes at 1 and 2
// inside the part. In absolute time the notes lie at 11 and 12, and at 21 and 22.
struct TraversalTest : ::testing::Test
{
    void SetUp() override
    {
        for (int32_t t = 0; t < 2; ++t) {
            auto* track = new MMidiTrackEvent(ConstString("T"));
            root->getListNode()->addEvent(track);
            tracks.push_back(track);
            auto* part = new MMidiPartEvent(10.0 * (t + 1), 4.0);
            track->getListNode()->addEvent(part);
            part->getListNode()->addEvent(new MMidiNote(1.0, 0.5, 60));
            part->getListNode()->addEvent(new MMidiNote(2.0, 0.5, 62));
        }
    }
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    // Borrowed pointers: the tracks belong to the root's list and stay valid as long as root does.
    std::vector<MMidiTrackEvent*> tracks;
};

TEST_F(TraversalTest, EveryEventIsVisitedDepthFirstInAbsoluteTime)
{
    Recorder all([](MEvent*) { return MTraversalTask::kGoOn; });
    MContext top;
    // The context of the root sits on an empty outer one; with it the starts of the enclosing
    // events add up, as in 10 + 2 = 12 for the second note.
    MContext ctx(top, root.get());
    EXPECT_TRUE(traverseAll(root->getListNode(), &ctx, all));
    EXPECT_EQ(all.starts, (std::vector<double>{0, 10, 11, 12, 0, 20, 21, 22}));
}

TEST_F(TraversalTest, ATracksAutomationTracksAreWalkedAfterItsContentEvenWhenItIsNotDescendedInto)
{
    IPtr<MAutomationNode> automation =
        IPtr<MAutomationNode>::adopt(new MAutomationNode(root.get(), MTrackConnection()));
    // Setting the node also enters the track among the node's owners, and setting null at the end
    // of the test takes it out again.
    tracks[0]->setAutomationNode(automation);
    EXPECT_EQ(automation->getOwner(0), tracks[0]);
    auto* lane = new MMidiTrackEvent(ConstString("Volume"));
    // No other event in the tree starts at 5, so a 5 in the recorded starts can only be this lane.
    lane->setStart(5.0);
    automation->addEvent(lane);
    Recorder all([](MEvent*) { return MTraversalTask::kGoOn; });
    EXPECT_TRUE(traverseAll(root->getListNode(), nullptr, all));
    // The lane comes after the first track's part and notes and before the second track. The walk
    // has no context, so the notes read 1 and 2.
    EXPECT_EQ(all.starts, (std::vector<double>{0, 10, 1, 2, 5, 0, 20, 1, 2}));

    // Refusing to descend keeps the walk out of the track's own list, but not out of its
    // automation: the part and notes vanish and the 5 stays.
    Recorder shallow([](MEvent* e) { return e->isTrack() ? int32_t(MTraversalTask::kNoDescend) : int32_t(MTraversalTask::kGoOn); });
    EXPECT_TRUE(traverseAll(root->getListNode(), nullptr, shallow));
    EXPECT_EQ(shallow.starts, (std::vector<double>{0, 5, 0}));

    // A stop inside the automation ends the whole walk.
    Recorder stop([](MEvent* e) { return e->getStart() == 5.0 ? int32_t(MTraversalTask::kStop) : int32_t(MTraversalTask::kGoOn); });
    // The stop has to pass from the automation through the track to the root's list, otherwise the
    // second track would still be visited.
    EXPECT_FALSE(traverseAll(root->getListNode(), nullptr, stop));
    EXPECT_EQ(stop.starts, (std::vector<double>{0, 10, 1, 2, 5}));
    tracks[0]->setAutomationNode(nullptr);
    EXPECT_EQ(automation->countOwners(), 0);
}

TEST_F(TraversalTest, TheAnswersStopSkipAndPrune)
{
    // kNoDescend leaves out an event's children, kSkipNode also leaves out the rest of the list
    // the event is in, and kStop ends everything. Skipping at the first note therefore loses the
    // note at 2 but goes on with the next track. For the part it looks the same as kNoDescend,
    // because each track has just one part.
    struct { int32_t onPart; int32_t onNote; std::vector<double> expected; bool complete; } cases[] = {
        {MTraversalTask::kNoDescend, MTraversalTask::kGoOn, {0, 10, 0, 20}, true},
        {MTraversalTask::kGoOn, MTraversalTask::kSkipNode, {0, 10, 1, 0, 20, 1}, true},
        {MTraversalTask::kGoOn, MTraversalTask::kStop, {0, 10, 1}, false},
        {MTraversalTask::kSkipNode, MTraversalTask::kGoOn, {0, 10, 0, 20}, true},
    };
    for (const auto& c : cases) {
        // The lambda refers to the current row, which is sound because the task lives no longer
        // than the loop's pass. Parts and notes answer by the row, tracks always go on.
        Recorder task([&c](MEvent* e) {
            if (e->isPart())
                return c.onPart;
            return e->isTrack() ? int32_t(MTraversalTask::kGoOn) : c.onNote;
        });
        // Only a stop makes the walk incomplete; skipped lists and children still count as a full
        // walk.
        EXPECT_EQ(traverseAll(root->getListNode(), nullptr, task), c.complete);
        EXPECT_EQ(task.starts, c.expected);
    }
}

TEST_F(TraversalTest, TheCollectorGathersTracksAndStopsAtTheFirstWhenAsked)
{
    // The collector writes into the caller's vector, so the vector has to outlive it and is
    // emptied before the second one uses it.
    std::vector<MTrackEvent*> found;
    MTrackEventCollector all(found);
    traverse(root->getListNode(), nullptr, all);
    EXPECT_EQ(found, (std::vector<MTrackEvent*>{tracks[0], tracks[1]}));
    found.clear();
    MTrackEventCollector first(found, MTrackEventCollector::kFirstOnly);
    // traverse() hands back the last answer itself, where traverseAll() reduces it to complete or
    // not. With kFirstOnly the collector answers kStop at its first track.
    EXPECT_EQ(traverse(root->getListNode(), nullptr, first), MTraversalTask::kStop);
    EXPECT_EQ(found.size(), 1u);
}

// An automation track, which the collectors pass over unless asked.
class AutomationTrack : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    // This answer is all that sets the class apart from a plain track, so the collector must go by
    // it.
    bool isAutomationTrack() const override { return true; }

protected:
    ~AutomationTrack() override = default;
};

TEST_F(TraversalTest, AutomationTracksAreCollectedOnlyWhenAsked)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    auto* automation = new AutomationTrack(node.get(), nullptr);
    // Added straight to the root's list rather than to an automation node, so the walk meets it
    // like the other tracks and leaving it out is up to the collector.
    ASSERT_TRUE(root->getListNode()->addEvent(automation));
    std::vector<MTrackEvent*> found;
    MTrackEventCollector plain(found);
    traverse(root->getListNode(), nullptr, plain);
    EXPECT_EQ(found, (std::vector<MTrackEvent*>{tracks[0], tracks[1]}));
    found.clear();
    MTrackEventCollector with(found, MTrackEventCollector::kWithAutomation);
    traverse(root->getListNode(), nullptr, with);
    // It comes last because it was added after the fixture's two tracks.
    EXPECT_EQ(found, (std::vector<MTrackEvent*>{tracks[0], tracks[1], automation}));
}

TEST_F(TraversalTest, FoldersAreCollectedDepthFirstBeforeTheirChildren)
{
    auto* outer = new MFolderTrack(nullptr, ConstString("Outer"));
    auto* inner = new MFolderTrack(nullptr, ConstString("Inner"));
    auto* inside = new MMidiTrackEvent(ConstString("Inside"));
    ASSERT_TRUE(root->getListNode()->addEvent(outer));
    // The plain track goes in before the inner folder, so the order of the results shows that list
    // order is kept within a folder.
    ASSERT_TRUE(outer->getListNode()->addEvent(inside));
    ASSERT_TRUE(outer->getListNode()->addEvent(inner));
    std::vector<MTrackEvent*> folders;
    MFolderTrackCollector collector(folders);
    EXPECT_TRUE(traverseAll(root->getListNode(), nullptr, collector));
    // The fixture's tracks and the inside track are walked as well, but only folders are gathered.
    EXPECT_EQ(folders, (std::vector<MTrackEvent*>{outer, inner}));
    std::vector<MTrackEvent*> tracksFound;
    MTrackEventCollector all(tracksFound);
    traverse(root->getListNode(), nullptr, all);
    // For the general collector a folder is a track too, listed ahead of what it contains.
    EXPECT_EQ(tracksFound, (std::vector<MTrackEvent*>{tracks[0], tracks[1], outer, inside, inner}));
}

TEST_F(TraversalTest, TheRootWalksItsTracksThenTheGlobalTracksOutsideTheList)
{
    std::vector<MEvent*> visited;
    // Tracks are noted but not entered, which keeps parts and notes out of the list. The vector is
    // captured by reference, so clearing it readies the same task for the next walk.
    Recorder tracksOnly([&visited](MEvent* event) {
        visited.push_back(event);
        return event->isTrack() ? MTraversalTask::kNoDescend : MTraversalTask::kSkipNode;
    });
    // The second argument asks for contexts, the third for the global tracks after the list.
    EXPECT_TRUE(root->traverse(tracksOnly, false, true));
    const std::vector<MEvent*> expected = {tracks[0], tracks[1], root->getTempoTrackEvent(),
                                           root->getSignatureTrackEvent(), root->getMarkerTrackEvent()};
    EXPECT_EQ(visited, expected);

    // A marker track placed in the list is walked there, not again among the global tracks.
    visited.clear();
    MMarkerTrackEvent* markers = root->getMarkerTrackEvent();
    // addEvent() takes over a reference, while the getter only lends the marker track, so one is
    // added for the list.
    static_cast<MTrackEvent*>(markers)->addRef();
    ASSERT_TRUE(root->getListNode()->addEvent(markers));
    EXPECT_TRUE(root->traverse(tracksOnly, false, true));
    // The marker track moves up to third place, and the global part shrinks to tempo and
    // signature.
    EXPECT_EQ(visited, (std::vector<MEvent*>{tracks[0], tracks[1], markers, root->getTempoTrackEvent(),
                                             root->getSignatureTrackEvent()}));

    visited.clear();
    EXPECT_TRUE(root->traverse(tracksOnly, false, false));
    // Without the global tracks three remain: the fixture's two and the marker track, now an
    // ordinary member of the list.
    EXPECT_EQ(visited.size(), 3u);
}

TEST_F(TraversalTest, ARootWalkStoppedInTheTracksLeavesTheGlobalTracksUnvisited)
{
    std::vector<MEvent*> visited;
    Recorder stopAtSecond([&](MEvent* event) {
        visited.push_back(event);
        return event == tracks[1] ? MTraversalTask::kStop : MTraversalTask::kNoDescend;
    });
    // The global tracks are asked for, but the stop at the second track comes before their turn.
    EXPECT_FALSE(root->traverse(stopAtSecond, false, true));
    EXPECT_EQ(visited, (std::vector<MEvent*>{tracks[0], tracks[1]}));
    visited.clear();
    Recorder stopAtSignature([&](MEvent* event) {
        visited.push_back(event);
        return event == root->getSignatureTrackEvent() ? MTraversalTask::kStop : MTraversalTask::kNoDescend;
    });
    // A stop among the global tracks also makes the walk incomplete. The marker track would follow
    // the signature track, so the signature track being last shows that the walk ended there.
    EXPECT_FALSE(root->traverse(stopAtSignature, false, true));
    EXPECT_EQ(visited.back(), root->getSignatureTrackEvent());
}

TEST_F(TraversalTest, TheGlobalCollectorTakesEveryTrackButFoldersAndAutomationWithItsContext)
{
    auto* folder = new MFolderTrack(nullptr, ConstString("Folder"));
    auto* inside = new MMidiTrackEvent(ConstString("Inside"));
    ASSERT_TRUE(root->getListNode()->addEvent(folder));
    ASSERT_TRUE(folder->getListNode()->addEvent(inside));
    IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    tracks[0]->setAutomationNode(automation.get());
    IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    // This track sits in the first track's automation node, which the walk does enter, so its
    // absence from the result is the collector's choice.
    ASSERT_TRUE(automation->addEvent(new MAutomationTrackEvent(points.get(), implementation.get())));
    MGlobalTrackCollector collector;
    EXPECT_TRUE(root->traverse(collector, true, true));
    std::vector<MEvent*> found;
    for (const MGlobalTrackCollector::Found& entry : collector.getFound()) {
        found.push_back(entry.track);
        // The contexts are read after the walk has returned, so the collector has to keep them
        // alive along with its entries.
        ASSERT_NE(entry.context, nullptr);
    }
    // The second track's context places its part (at 20) on the time line.
    ASSERT_GE(collector.getFound().size(), 2u);
    const MGlobalTrackCollector::Found& second = collector.getFound()[1];
    EXPECT_DOUBLE_EQ(second.context->getAbsoluteStart(tracks[1]->getListNode()->eventAt(0)), 20.0);
    // The folder itself is missing, but the track inside it is listed in its place, ahead of the
    // global tracks.
    const std::vector<MEvent*> expected = {tracks[0], tracks[1], inside, root->getTempoTrackEvent(),
                                           root->getSignatureTrackEvent(), root->getMarkerTrackEvent()};
    EXPECT_EQ(found, expected);

    MGlobalTrackCollector withoutContexts;
    EXPECT_TRUE(root->traverse(withoutContexts, false, false));
    // Two fixture tracks and the one inside the folder; neither global tracks nor contexts were
    // asked for.
    ASSERT_EQ(withoutContexts.getFound().size(), 3u);
    EXPECT_EQ(withoutContexts.getFound()[0].context, nullptr);
}

TEST_F(TraversalTest, TheTrackOfAnImplementationOrAnOutputIsFound)
{
    IPtr<MTrack> stranger = IPtr<MTrack>::adopt(new MTrack);
    IPtr<MTrack> device = IPtr<MTrack>::adopt(new MTrack);
    ASSERT_NE(tracks[1]->getTrack(), nullptr);
    // Gives the second track an output that the first lacks, so a search by device has exactly one
    // match.
    tracks[1]->getTrack()->setOutput(device.get());
    MTrackEventFromTrack byTrack(tracks[1]->getTrack());
    // False is the sign of success here: the finder stops the walk at its match. A walk that runs
    // to the end has found nothing and leaves found at null.
    EXPECT_FALSE(traverseAll(root->getListNode(), nullptr, byTrack));
    EXPECT_EQ(byTrack.found, tracks[1]);
    MTrackEventFromTrack missing(stranger.get());
    EXPECT_TRUE(traverseAll(root->getListNode(), nullptr, missing));
    EXPECT_EQ(missing.found, nullptr);
    // Compares the output of each track's implementation, where the finder above compares the
    // implementation itself.
    MTrackEventFromDevice byDevice(device.get());
    EXPECT_FALSE(traverseAll(root->getListNode(), nullptr, byDevice));
    EXPECT_EQ(byDevice.found, tracks[1]);
    MTrackEventFromDevice noDevice(stranger.get());
    EXPECT_TRUE(traverseAll(root->getListNode(), nullptr, noDevice));
    EXPECT_EQ(noDevice.found, nullptr);
    // The local device goes out of scope before the fixture's root does, so the track lets go of
    // it while it still exists.
    tracks[1]->getTrack()->setOutput(nullptr);
}

} // namespace
} // namespace vorn
