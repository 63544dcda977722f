// Tests of the player with the global transport: registered while it has clients, located by the
// transport's locate, kept filled ahead of the engine position by its transport task, and
// collecting an edited client again at the GUI system's next idle pass.
#include "midi/mmidiplayer.h"

#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "gui/app/ucontroller.h"
#include "midi/mmidievents.h"
#include "midi/tests/queueholdingtrack.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct PlayerTransportTest : testing::TransportFixture
{
    void SetUp() override
    {
        TransportFixture::SetUp();
        MProject::setInstance(list.get());
        list->addRoot(root.get());
        list->setActiveRoot(root.get());
        track = new MMidiTrackEvent(ConstString("MIDI"));
        testing::QueueHoldingTrack::holdQueueOf(*track);
        root->getListNode()->addEvent(track);
        auto* part = new MMidiPartEvent(0.0, 60.0);
        track->getListNode()->addEvent(part);
        for (double s : {2.2, 2.9, 3.6})
            part->getListNode()->addEvent(new MMidiNote(s, 0.1, 60));
    }
    void TearDown() override
    {
        player->removeClient(track->getTrack());
        list->removeRoot(root.get());
        MProject::setInstance(nullptr);
        TransportFixture::TearDown();
    }

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    MMidiTrackEvent* track = nullptr;
};

// The GUI system whose idle pass reaches the player; stopped at 2.0 s with the first note
// queued.
struct PlayerIdleTest : PlayerTransportTest
{
    void SetUp() override
    {
        PlayerTransportTest::SetUp();
        player->addClient(track->getTrack());
        transport->locate(seconds(2.0));
        tickAt(10.0);
        ASSERT_DOUBLE_EQ(transport->getEnginePosition().getSeconds(), 2.0);
        ASSERT_EQ(track->getTrack()->countQueued(), 1);
        // An edit: a note at 2.3 s, inside the collected look-ahead.
        part()->getListNode()->addEvent(new MMidiNote(2.3, 0.1, 62));
    }
    void TearDown() override
    {
        MPlayer::suspendIdle(false);
        PlayerTransportTest::TearDown();
    }
    MEvent* part() const { return track->getListNode()->eventAt(0); }
    int32_t queued() const { return track->getTrack()->countQueued(); }

    UController controller;
};

TEST_F(PlayerTransportTest, ThePlayerListensOnlyWhileItHasClients)
{
    int32_t before = transport->countListeners();
    EXPECT_FALSE(player->isRegistered());
    player->addClient(track->getTrack());
    EXPECT_TRUE(player->isRegistered());
    EXPECT_EQ(transport->countListeners(), before + 1);
    player->removeClient(track->getTrack());
    EXPECT_FALSE(player->isRegistered());
    EXPECT_EQ(transport->countListeners(), before);
}

TEST_F(PlayerTransportTest, TheTransportLocatesAndTheTaskRefills)
{
    player->addClient(track->getTrack());
    runFrom(2.0, 10.0);
    // The locate collected half a second ahead of 2.0.
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 2.5);
    EXPECT_EQ(track->getTrack()->countQueued(), 1);
    // Playing on, the task keeps half a second ahead of the engine position.
    for (double clock = 10.0; clock <= 11.0 + 1e-9; clock += 0.01)
        tickAt(clock);
    double engine = transport->getEnginePosition().getSeconds();
    EXPECT_GT(engine, 2.9);
    double end = player->getCollectedEnd();
    EXPECT_GE(end, engine + 0.25 - 1e-6);
    EXPECT_LE(end, engine + 0.5 + 1e-6);
    // Every note before the collected end is queued, none after it.
    int32_t due = 0;
    for (double s : {2.2, 2.9, 3.6})
        due += s < end ? 1 : 0;
    EXPECT_EQ(due, 2);
    EXPECT_EQ(track->getTrack()->countQueued(), due);
    transport->stop();
    tickAt(11.1);
    EXPECT_EQ(track->getTrack()->countQueued(), 0);
}

TEST_F(PlayerIdleTest, AMarkedClientIsCollectedAgainAtTheNextIdlePassOnly)
{
    player->markClientDirty(track->getTrack(), false);
    EXPECT_EQ(queued(), 1);
    EXPECT_TRUE(track->getTrack()->getClientFlags() & MTrack::kCollectAgain);
    controller.idle(false);
    // The queue was dropped and collected again: both notes before 2.5 s, once each.
    EXPECT_EQ(queued(), 2);
    EXPECT_FALSE(track->getTrack()->getClientFlags() & MTrack::kCollectAgain);
    // The player left the idle clients: a further edit waits for the next mark.
    part()->getListNode()->addEvent(new MMidiNote(2.4, 0.1, 64));
    controller.idle(false);
    EXPECT_EQ(queued(), 2);
}

TEST_F(PlayerIdleTest, MarkingAtOnceCollectsWithoutWaitingForIdle)
{
    player->markClientDirty(track->getTrack(), true);
    EXPECT_FALSE(track->getTrack()->getClientFlags() & MTrack::kCollectAgain);
    // The note queued before the edit is not queued a second time.
    EXPECT_EQ(queued(), 2);
    PEvent* first = track->getTrack()->takeDueEvent(2.5);
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->getTime(), 2.2);
    first->release();
}

TEST_F(PlayerIdleTest, WhileIdleWorkIsSuspendedThePlayerWaits)
{
    MPlayer::suspendIdle(true);
    player->markClientDirty(track->getTrack(), false);
    controller.idle(false);
    EXPECT_EQ(queued(), 1);
    MPlayer::suspendIdle(false);
    controller.idle(false);
    EXPECT_EQ(queued(), 2);
}

TEST_F(PlayerIdleTest, ResettingTheClientsDropsWhatTheyHold)
{
    player->resetClients();
    EXPECT_EQ(queued(), 0);
}

TEST_F(PlayerTransportTest, APlayerDestroyedWhileWaitingForIdleLeavesTheIdleClients)
{
    UController controller;
    IPtr<MMidiPlayer> waiting = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    waiting->addClient(track->getTrack());
    waiting->markClientDirty(track->getTrack(), false);
    waiting->removeClient(track->getTrack());
    waiting = nullptr;
    // The idle pass reaches no freed player (AddressSanitizer would report it).
    EXPECT_TRUE(controller.idle(false));
}

} // namespace
} // namespace vorn
