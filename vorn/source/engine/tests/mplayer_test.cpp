// Tests of the player's walk with a kind of its own: what a chasing walk takes from a part, by
// the events' chase filter, a part read back with a damaged note, a walk on another thread
// while the project is closed, and a refresh while an offline render moves the transport.
#include "engine/mplayer.h"

#include "engine/mdatanode.h"
#include "engine/mpartevent.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/pevent.h"
#include "engine/tests/testevents.h"
#include "engine/tests/testtransfer.h"
#include "midi/mmidievents.h"
#include "storage/tests/objectarchivetesting.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::LeafTrack;

// A leaf that the chase filter may refuse; a point leaf (a message) has an extent in the model,
// until its value changes, and none in playback.
class ChaseLeaf : public LeafEvent
{
public:
    ChaseLeaf(double start, double length, bool chased, bool point = false)
        : LeafEvent(start, length), chased_(chased), point_(point)
    {
    }
    ChaseLeaf(const ChaseLeaf& other) = default;
    CmObject* clone() const override { return new ChaseLeaf(*this); }
    bool passesInputFilter(int32_t filter) const override { return filter != kChaseFilter || chased_; }
    bool isPointEvent() const override { return point_; }

protected:
    ~ChaseLeaf() override = default;

private:
    bool chased_;
    bool point_;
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
        made->setLength(event->isPointEvent() ? 0.0 : ctx.getAbsoluteLength(event));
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

// Stops inside its first walk until the test lets it go on.
class GatedPlayer : public LeafPlayer
{
public:
    bool createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!entered_) {
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
        }
        lock.unlock();
        return LeafPlayer::createPlaybackEvents(ctx, event, out);
    }
    // False when no walk made an event within ten seconds.
    bool awaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

protected:
    ~GatedPlayer() override = default;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

template <class Player>
struct PlayerWalkTest : ::testing::Test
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
    IPtr<Player> player = IPtr<Player>::adopt(new Player);
    LeafTrack* track = nullptr;
    MPartEvent* part = nullptr;
};

using PlayerChaseTest = PlayerWalkTest<LeafPlayer>;
using PlayerClosingTest = PlayerWalkTest<GatedPlayer>;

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

TEST_F(PlayerChaseTest, AChasedPointEventIsMovedToTheChaseStartNotDropped)
{
    // A message of 3 s whose value holds until 12 s: in playback it has no extent.
    part->getListNode()->addEvent(new ChaseLeaf(3.0, 9.0, true, true));
    part->getListNode()->addEvent(new ChaseLeaf(4.0, 0.5, true, true)); // over before 5 s
    player->collectChasing(5.0, 6.0);
    std::vector<std::pair<double, double>> taken;
    while (PEvent* e = track->getTrack()->takeDueEvent(1000.0)) {
        taken.emplace_back(e->getTime(), e->getLength());
        e->release();
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_DOUBLE_EQ(taken[0].first, 5.0);
    EXPECT_DOUBLE_EQ(taken[0].second, 0.0);
}

TEST_F(PlayerChaseTest, ANoteStoredWithADamagedStartIsLeftOutAndTheOthersPlay)
{
    IPtr<MMidiPartEvent> stored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 10.0));
    stored->getListNode()->addEvent(new MMidiNote(1.0, 0.5, 60));
    auto* damaged = new MMidiNote(2.0, 0.5, 62);
    stored->getListNode()->addEvent(damaged);
    stored->getListNode()->addEvent(new MMidiNote(3.0, 0.5, 64));
    // The writer refuses such a note: its record is made with a mark put in place by the damage.
    constexpr double kMark = 7777.125;
    damaged->setStart(kMark);
    IPtr<MEvent> read = readBack<MEvent>(withMarkAs(archived(stored.get()), kMark, std::nan("")), "MEvent");
    ASSERT_TRUE(read);
    ASSERT_NE(read->getListNode(), nullptr);
    EXPECT_EQ(read->getListNode()->countEvents(), 2);
    track->getListNode()->addEvent(read.detach());
    player->locate(0.0);
    player->collectUpTo(5.0);
    EXPECT_EQ(takeStarts(), (std::vector<double>{1.0, 3.0}));
}

// A part plays what lies inside it: not an event that began before the part's start, and an
// event reaching past the part's end only up to that end. That holds whether or not the number
// of places using the part's content was counted (and cached in the content node) meanwhile.
TEST_F(PlayerChaseTest, APartPlaysOnlyWhatLiesInsideItWhetherOrNotItsCopiesWereCounted)
{
    part->setStart(4.0);
    part->setLength(10.0);
    part->getListNode()->addEvent(new ChaseLeaf(-2.0, 4.0, true)); // from 2 s, before the part
    part->getListNode()->addEvent(new ChaseLeaf(1.0, 1.0, true));  // 5 s to 6 s
    part->getListNode()->addEvent(new ChaseLeaf(8.0, 4.0, true));  // 12 s to 16 s, past its end
    const auto play = [this] {
        player->locate(0.0);
        player->collectUpTo(20.0);
        std::vector<std::pair<double, double>> played;
        while (PEvent* e = track->getTrack()->takeDueEvent(1000.0)) {
            played.emplace_back(e->getTime(), e->getEnd());
            e->release();
        }
        return played;
    };
    const std::vector<std::pair<double, double>> inside{{5.0, 6.0}, {12.0, 14.0}};
    EXPECT_EQ(play(), inside);
    ASSERT_EQ(part->getListNode()->getInstanceCount(), 1);
    EXPECT_EQ(play(), inside);
}

// Each copy sharing a part's content plays what begins inside that copy, once its copies are
// counted as well: in the later copy the event that begins before it is not heard, though it
// lies inside the first; and a chase inside a part takes up only an event begun inside it.
TEST_F(PlayerChaseTest, ASharedCopyAndAChaseTakeOnlyWhatBeginsInsideThePart)
{
    part->setStart(4.0);
    part->setLength(10.0);
    part->getListNode()->addEvent(new ChaseLeaf(-2.0, 4.0, true)); // 2 s to 6 s in the part
    part->getListNode()->addEvent(new ChaseLeaf(1.0, 1.0, true));  // 5 s to 6 s
    part->getListNode()->addEvent(new ChaseLeaf(8.0, 4.0, true));  // 12 s to 16 s
    auto* copy = new MPartEvent;
    copy->setListNode(part->getListNode());
    copy->setStart(20.0); // its content's 2 s to 6 s lie at 18 s to 22 s
    copy->setLength(10.0);
    ASSERT_TRUE(track->getListNode()->addEvent(copy));
    ASSERT_EQ(part->getListNode()->getInstanceCount(), 2);

    const auto taken = [this] {
        std::vector<std::pair<double, double>> played;
        while (PEvent* e = track->getTrack()->takeDueEvent(1000.0)) {
            played.emplace_back(e->getTime(), e->getEnd());
            e->release();
        }
        return played;
    };
    player->locate(0.0);
    player->collectUpTo(40.0);
    EXPECT_EQ(taken(), (std::vector<std::pair<double, double>>{{5.0, 6.0}, {12.0, 14.0}, {21.0, 22.0}, {28.0, 30.0}}));
    player->collectChasing(5.5, 6.0);
    EXPECT_EQ(taken(), (std::vector<std::pair<double, double>>{{5.5, 6.0}}));
}

TEST_F(PlayerClosingTest, ClosingTheProjectWaitsForAWalkOnAnotherThread)
{
    part->getListNode()->addEvent(new ChaseLeaf(1.0, 1.0, true));
    // A second track, so that the walk goes on in the project's context after the first.
    root->getListNode()->addEvent(new LeafTrack("Others", TTimeDomain::secondsDomain()));
    std::thread walker([&] { player->locate(3.0); });
    if (!player->awaitEntered()) {
        player->open();
        walker.join();
        FAIL() << "the walk made no event";
    }
    bool closed = false;
    std::thread closing([&] { closed = list->removeRoot(root.get()); });
    // The list keeps its context while the walk is inside it (AddressSanitizer reports a walk
    // going on in a dropped one).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (list->getContext() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_NE(list->getContext(), nullptr);
    player->open();
    walker.join();
    closing.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(list->getContext(), nullptr);
    // The walk ran to its end: the chase, then the look-ahead from the locate position.
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 3.5);
}

// The render's thread moves the engine position while the GUI thread marks a client dirty, which
// refreshes from that position at once: no refresh reaches past the render, and the last one
// takes the position the render ended at.
TEST_F(PlayerChaseTest, AClientMarkedDirtyDuringAnOfflineRenderRefreshesFromTheRendersPosition)
{
    auto transport = IPtr<TGTransport>::adopt(new TGTransport);
    transport->setState(kTransportOffline);
    transport->locate(TTime(TTimeDomain::secondsDomain(), 0.0));
    transport->start();
    constexpr double kRendered = 2.0;
    std::atomic<bool> rendered{false};
    std::thread render([&] {
        for (int32_t step = 1; step <= 200; ++step)
            transport->advanceOffline(kRendered * step / 200);
        rendered.store(true);
    });
    while (!rendered.load()) {
        player->markClientDirty(track->getTrack(), true);
        EXPECT_LE(player->getCollectedEnd(), kRendered);
    }
    render.join();
    player->markClientDirty(track->getTrack(), true);
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), kRendered);
}

} // namespace
} // namespace vorn
