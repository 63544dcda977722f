// Tests of the player's walk with a kind of its own: what a chasing walk takes from a part, by
// the events' chase filter.
#include "engine/mplayer.h"

#include "engine/mdatanode.h"
#include "engine/mpartevent.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/pevent.h"
#include "engine/tests/testevents.h"
#include "engine/tests/testtransfer.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::LeafTrack;

// A leaf that the chase filter may refuse.
class ChaseLeaf : public LeafEvent
{
public:
    ChaseLeaf(double start, double length, bool chased) : LeafEvent(start, length), chased_(chased) {}
    ChaseLeaf(const ChaseLeaf& other) = default;
    CmObject* clone() const override { return new ChaseLeaf(*this); }
    bool passesInputFilter(int32_t filter) const override { return filter != kChaseFilter || chased_; }

protected:
    ~ChaseLeaf() override = default;

private:
    bool chased_;
};

// Plays every track; each event becomes one playback event of its absolute extent.
class LeafPlayer : public MPlayer
{
public:
    bool acceptsTrack(MTrackEvent*) const override { return true; }
    bool createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out) override
    {
        auto* made = new PEvent;
        made->setTime(ctx.getAbsoluteStart(event));
        made->setLength(ctx.getAbsoluteLength(event));
        out.push_back(made);
        return true;
    }
    // Walks the range as a kind does that chases into it: events that began before from and
    // still sound are taken as well.
    void collectChasing(double from, double to)
    {
        if (!isActive())
            return;
        Range range = newRange(from, to, kChase);
        range.chase = true;
        walkRange(range);
    }

protected:
    ~LeafPlayer() override = default;
};

struct PlayerChaseTest : ::testing::Test
{
    void SetUp() override
    {
        MProject::setInstance(list.get());
        list->addRoot(root.get());
        list->setActiveRoot(root.get());
        track = new LeafTrack("Leaves", TTimeDomain::secondsDomain());
        root->getListNode()->addEvent(track);
        player->addClient(track->getTrack());
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
        part = new MPartEvent;
        part->setListNode(content.get());
        part->setStart(0.0);
        part->setLength(20.0);
        track->getListNode()->addEvent(part);
    }
    void TearDown() override
    {
        player->removeClient(track->getTrack());
        list->removeRoot(root.get());
        MProject::setInstance(nullptr);
    }
    // The starts of every queued playback event, in queue order.
    std::vector<double> takeStarts()
    {
        std::vector<double> starts;
        while (PEvent* e = track->getTrack()->takeDueEvent(1000.0)) {
            starts.push_back(e->getTime());
            e->release();
        }
        return starts;
    }

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<LeafPlayer> player = IPtr<LeafPlayer>::adopt(new LeafPlayer);
    LeafTrack* track = nullptr;
    MPartEvent* part = nullptr;
};

TEST_F(PlayerChaseTest, AChasingWalkTakesOnlyTheSoundingEventsThatPassTheChaseFilter)
{
    part->getListNode()->addEvent(new ChaseLeaf(2.0, 10.0, true));  // sounds at 5 s, chased
    part->getListNode()->addEvent(new ChaseLeaf(3.0, 10.0, false)); // sounds at 5 s, filtered
    part->getListNode()->addEvent(new ChaseLeaf(4.0, 0.5, true));   // over before 5 s
    part->getListNode()->addEvent(new ChaseLeaf(5.2, 1.0, false));  // due: the filter is no matter
    player->collectChasing(5.0, 6.0);
    const std::vector<double> starts = takeStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_DOUBLE_EQ(starts[0], 5.0) << "the chased event starts at the locate position";
    EXPECT_DOUBLE_EQ(starts[1], 5.2);
}

} // namespace
} // namespace vorn
