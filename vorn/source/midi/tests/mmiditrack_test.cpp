// Tests of the MIDI track as a client of the process-wide MIDI player: it joins while connected
// and an edit made through the undo history while the project plays reaches its queue, as does a
// track inserted or brought back by an undo while it plays; and of its ports connected to
// stand-ins while the ports it names are missing.
#include "midi/mmiditrack.h"

#include "collect/fmessenger.h"
#include "collect/fnode.h"
#include "devices/pportregistry.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrackcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ucontroller.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/pmidiport.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// A MIDI track with one part and notes at 2.2 and 2.9 s in an active project, with the
// process-wide MIDI player and the GUI system whose idle pass delivers changes.
struct MidiTrackTest : testing::TransportFixture
{
    void SetUp() override
    {
        TransportFixture::SetUp();
        MMidiPlayer::setInstance(player.get());
        MProject::setInstance(list.get());
        track = new MMidiTrackEvent(ConstString("MIDI"));
        root->getListNode()->addEvent(track);
        part = new MMidiPartEvent(0.0, 60.0);
        track->getListNode()->addEvent(part);
        for (double s : {2.2, 2.9})
            part->getListNode()->addEvent(new MMidiNote(s, 0.1, 60));
        list->addRoot(root.get());
        list->setActiveRoot(root.get());
    }
    void TearDown() override
    {
        list->removeRoot(root.get());
        MProject::setInstance(nullptr);
        MMidiPlayer::setInstance(nullptr);
        TransportFixture::TearDown();
    }
    MMidiTrack* midiTrack() const { return static_cast<MMidiTrack*>(track->getTrack()); }
    // The times of the queued events before the time, taken out of the queue.
    std::vector<double> takeDue(double before) const
    {
        std::vector<double> times;
        while (PEvent* event = midiTrack()->takeDueEvent(before)) {
            times.push_back(event->getTime());
            event->release();
        }
        return times;
    }
    void idle()
    {
        // The first pass delivers the changed nodes, which marks the track; the second is the
        // player's.
        controller.idle(false);
        controller.idle(false);
    }

    UController controller;
    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
};

TEST_F(MidiTrackTest, AConnectedTrackIsAClientOfTheMidiPlayerUntilItDisconnects)
{
    ASSERT_TRUE(track->getTrack()->isTypeOf("MMidiTrack", true));
    EXPECT_TRUE(midiTrack()->isConnected());
    EXPECT_EQ(midiTrack()->getPlayer(), player.get());
    EXPECT_EQ(player->countClients(), 1);
    EXPECT_TRUE(player->isRegistered());
    list->removeRoot(root.get());
    EXPECT_FALSE(midiTrack()->isConnected());
    EXPECT_EQ(midiTrack()->getPlayer(), nullptr);
    EXPECT_EQ(player->countClients(), 0);
    EXPECT_FALSE(player->isRegistered());
}

// The interface the track plays and records through is unplugged when the project opens: the
// track is connected to stand-ins for its ports, and to the ports when they are back.
TEST_F(MidiTrackTest, ATrackWhosePortsAreMissingUsesStandInsUntilThePortsAreBack)
{
    PPortRegistry& registry = PPortRegistry::instance();
    auto box = IPtr<FNode>::adopt(new FNode("Unplugged Box", nullptr));
    auto synth = IPtr<PMidiInput>::adopt(new PMidiInput(box.get(), "Synth In"));
    auto keys = IPtr<PMidiOutput>::adopt(new PMidiOutput(box.get(), "Keys Out"));
    ASSERT_TRUE(registry.registerPort(synth));
    ASSERT_TRUE(registry.registerPort(keys));
    ASSERT_TRUE(midiTrack()->setOutputPort(synth));
    ASSERT_TRUE(midiTrack()->setInputPort(keys));
    list->removeRoot(root.get());
    ASSERT_FALSE(midiTrack()->isConnected());
    for (PPort* port : {static_cast<PPort*>(synth.get()), static_cast<PPort*>(keys.get())})
        ASSERT_TRUE(registry.unregisterPort(port));
    FMessenger::instance()->deliverPostedMessages();
    const int32_t aliases = registry.countAliases();

    list->addRoot(root.get());
    list->setActiveRoot(root.get());
    ASSERT_TRUE(midiTrack()->isConnected());
    PPort* ports[] = {midiTrack()->getMidiOutput(), midiTrack()->getMidiInput()};
    const char* ids[] = {"O|Unplugged Box|Synth In", "I|Unplugged Box|Keys Out"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ports[i]->countConnections(), 1) << ids[i];
        PPort* standIn = ports[i]->getConnection(0);
        EXPECT_TRUE(standIn->isTypeOf("PAliasPort")) << ids[i];
        PPortID id;
        EXPECT_TRUE(standIn->getPortID(id) && id.text() == ids[i]) << ids[i];
    }
    EXPECT_EQ(registry.countAliases(), aliases + 2);

    ASSERT_TRUE(registry.registerPort(synth));
    ASSERT_TRUE(registry.registerPort(keys));
    EXPECT_TRUE(midiTrack()->getMidiOutput()->isConnectedTo(synth));
    EXPECT_TRUE(midiTrack()->getMidiInput()->isConnectedTo(keys));
    EXPECT_EQ(midiTrack()->getMidiOutput()->countConnections(), 1);
    EXPECT_EQ(midiTrack()->getMidiInput()->countConnections(), 1);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
    list->removeRoot(root.get());
    for (PPort* port : {static_cast<PPort*>(synth.get()), static_cast<PPort*>(keys.get())}) {
        port->disconnectAll();
        registry.unregisterPort(port);
    }
    list->addRoot(root.get());
}

TEST_F(MidiTrackTest, WithoutAMidiPlayerATrackConnectsAsNoClient)
{
    list->removeRoot(root.get());
    MMidiPlayer::setInstance(nullptr);
    list->addRoot(root.get());
    list->setActiveRoot(root.get());
    EXPECT_TRUE(midiTrack()->isConnected());
    EXPECT_EQ(midiTrack()->getPlayer(), nullptr);
    EXPECT_EQ(player->countClients(), 0);
    // An edit marks nothing and touches no player.
    midiTrack()->invalidateRange(0.0, 0.0);
    EXPECT_FALSE(midiTrack()->getClientFlags() & MTrack::kCollectAgain);
}

TEST_F(MidiTrackTest, AnEditWhileThePlayerIsPlayingIsHeardAndItsUndoToo)
{
    runFrom(2.0, 10.0);
    // The look-ahead holds the note at 2.2 s.
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 2.5);
    ASSERT_EQ(midiTrack()->countQueued(), 1);

    IPtr<MInsertCommand> insert =
        IPtr<MInsertCommand>::adopt(new MInsertCommand(new MMidiNote(2.3, 0.1, 62), part->getListNode()));
    ASSERT_TRUE(insert->executeAsAction(u"Insert Note", root.get()));
    idle();
    EXPECT_FALSE(midiTrack()->getClientFlags() & MTrack::kCollectAgain);
    EXPECT_EQ(takeDue(2.5), (std::vector<double>{2.2, 2.3}));

    ASSERT_TRUE(root->getActionProcessor()->undo());
    idle();
    EXPECT_EQ(takeDue(2.5), (std::vector<double>{2.2}));
}


TEST_F(MidiTrackTest, ATrackInsertedWhileThePlayerIsPlayingHearsTheLookAhead)
{
    runFrom(2.0, 10.0);
    auto* bass = new MMidiTrackEvent(ConstString("Bass"));
    auto* riff = new MMidiPartEvent(0.0, 60.0);
    bass->getListNode()->addEvent(riff);
    riff->getListNode()->addEvent(new MMidiNote(2.3, 0.1, 40));
    IPtr<MInsertTrackCommand> insert =
        IPtr<MInsertTrackCommand>::adopt(new MInsertTrackCommand(bass, root->getListNode(), -1));
    ASSERT_TRUE(insert->executeAsAction(u"Add Track", root.get()));
    auto* bassTrack = static_cast<MMidiTrack*>(bass->getTrack());
    ASSERT_EQ(bassTrack->getPlayer(), player.get());
    idle();
    std::vector<double> due;
    while (PEvent* event = bassTrack->takeDueEvent(2.5)) {
        due.push_back(event->getTime());
        event->release();
    }
    EXPECT_EQ(due, (std::vector<double>{2.3}));
}

TEST_F(MidiTrackTest, ATrackBroughtBackWhileThePlayerIsPlayingPlaysOnFromThePlayPosition)
{
    runFrom(2.0, 10.0);
    ASSERT_EQ(midiTrack()->countQueued(), 1);
    IPtr<MRemoveTrackCommand> remove =
        IPtr<MRemoveTrackCommand>::adopt(new MRemoveTrackCommand(track, root->getListNode()));
    ASSERT_TRUE(remove->executeAsAction(u"Remove Track", root.get()));
    // The note at 2.2 s falls due while the track is out; the undo comes after it.
    tickAt(10.6);
    const double position = transport->engineToProjectTime(transport->getEngineSeconds());
    ASSERT_GT(position, 2.3);
    ASSERT_LT(position, 2.9);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    ASSERT_EQ(midiTrack()->getPlayer(), player.get());
    // The transport's task may send for the track before the idle pass collects it anew: the
    // note long past due that it held when removed is no longer there to send.
    EXPECT_TRUE(takeDue(position).empty());
    idle();
    player->collectUpTo(3.5);
    EXPECT_EQ(takeDue(3.5), (std::vector<double>{2.9}));
}

} // namespace
} // namespace vorn
