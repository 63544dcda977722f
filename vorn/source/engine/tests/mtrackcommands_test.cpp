// Tests of the track structure commands: inserting, removing and moving tracks through the
// history against the stored project, the mixer order, activation in the active project, and
// the track-list index.
#include "engine/mtrackcommands.h"

#include "devices/pmididevice.h"
#include "devices/pportregistry.h"
#include "engine/mproject.h"
#include "engine/mtracklist.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "midi/pmidiport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using test::SmallProject;
using test::storedProject;

// The test reads the stored attribute itself through this id, so it can tell an absent index from
// one that holds a value.
constexpr uint32_t kIdTrackList = eventAttributeId("TLID");

// The one reference of the returned event belongs to the caller, who hands it on to a list or a
// command. Node and implementation live on only through the references the event takes, as the
// local pointers drop theirs on return.
MTrackEvent* newTrack(const char* name)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setName(ConstString(name));
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    return new MTrackEvent(node.get(), implementation.get());
}

// The project's tracks "Piano" and "Bass", in an active project.
struct TrackCommandTest : ::testing::Test
{
    void SetUp() override
    {
        list = IPtr<MProject>::adopt(new MProject);
        MProject::setInstance(list.get());
        list->addRoot(project.root.get());
        // Bass goes straight into the list and not through a command, so the history is still
        // empty when a test begins. The list takes over the reference; the plain pointer is good
        // for as long as a list or a command holds the track.
        bass = newTrack("Bass");
        tracks()->addEvent(bass);
    }
    void TearDown() override
    {
        // The root leaves the project list while that list is still the global instance, which is
        // cleared afterwards.
        list->removeRoot(project.root.get());
        MProject::setInstance(nullptr);
    }
    MListNode* tracks() const { return project.root->getListNode(); }
    std::vector<std::string> names() const
    {
        // The names come in list order, so one comparison checks both which tracks are there and
        // where they stand.
        std::vector<std::string> result;
        for (int32_t i = 0; i < tracks()->countEvents(); ++i)
            result.push_back(tracks()->eventAt(i)->getName().text8());
        return result;
    }
    GActionProcessor* history() const { return project.root->getActionProcessor(); }

    // Members are destroyed in reverse order, so the small project goes before the list that held
    // its root.
    IPtr<MProject> list;
    SmallProject project;
    MTrackEvent* bass = nullptr;
};

TEST_F(TrackCommandTest, InsertedTracksGoInFrontOfTheIndexOrAtTheEnd)
{
    // The whole project as text: comparing it also catches a leftover that the track names would
    // not show.
    const std::string before = storedProject(project.root.get());
    auto* front = new MInsertTrackCommand(newTrack("Drums"), tracks(), 0);
    ASSERT_TRUE(front->executeAsAction(u"Add Track", project.root.get()));
    front->release();
    // Three tracks are in the list by now, so index 9 lies past the end and Keys is appended at
    // position 3.
    auto* beyond = new MInsertTrackCommand(newTrack("Keys"), tracks(), 9);
    ASSERT_TRUE(beyond->executeAsAction(u"Add Track", project.root.get()));
    beyond->release();
    EXPECT_EQ(names(), (std::vector<std::string>{"Drums", "Piano", "Bass", "Keys"}));
    auto* keys = static_cast<MTrackEvent*>(tracks()->eventAt(3));
    // Mixer indices count from 1, so the track at position 3 has index 4.
    EXPECT_EQ(keys->getTrack()->getMixerIndex(), 4);
    const std::string after = storedProject(project.root.get());
    // Undo takes Keys out first and then Drums; redo brings them back in the opposite order, Drums
    // first, so that each index means the same place as before.
    ASSERT_TRUE(history()->undo());
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    ASSERT_TRUE(history()->redo());
    ASSERT_TRUE(history()->redo());
    EXPECT_EQ(storedProject(project.root.get()), after);
}

TEST_F(TrackCommandTest, TracksOfTheActiveProjectAreConnectedWhileTheyAreIn)
{
    ASSERT_TRUE(list->setActiveRoot(project.root.get()));
    MTrackEvent* drums = newTrack("Drums");
    // Index 1 puts Drums between Piano and Bass. The commands run directly here, without the
    // history, so the test itself has to take them back in reverse order.
    IPtr<MInsertTrackCommand> insert = IPtr<MInsertTrackCommand>::adopt(new MInsertTrackCommand(drums, tracks(), 1));
    ASSERT_TRUE(insert->execute());
    EXPECT_TRUE(drums->getTrack()->isConnected());
    IPtr<MRemoveTrackCommand> remove = IPtr<MRemoveTrackCommand>::adopt(new MRemoveTrackCommand(bass, tracks()));
    ASSERT_TRUE(remove->execute());
    // Bass is out of the list now, and the removing command, which the test still holds, has to
    // keep it alive for this look and for the way back.
    EXPECT_FALSE(bass->getTrack()->isConnected());
    EXPECT_EQ(names(), (std::vector<std::string>{"Piano", "Drums"}));
    ASSERT_TRUE(remove->unexecute());
    EXPECT_TRUE(bass->getTrack()->isConnected());
    // Bass returns to position 2, behind Drums, the place it had when it was removed and not the
    // position 1 it had before Drums came in.
    EXPECT_EQ(names(), (std::vector<std::string>{"Piano", "Drums", "Bass"}));
    ASSERT_TRUE(insert->unexecute());
    EXPECT_FALSE(drums->getTrack()->isConnected());
    ASSERT_TRUE(project.root->deactivate());
}

TEST_F(TrackCommandTest, ARemovedTrackOfTheActiveProjectComesBackWithItsRouting)
{
    IPtr<PMidiDevice> keys = IPtr<PMidiDevice>::adopt(new PMidiDevice("Routing Keys"));
    // The devices take over their ports.
    auto* keyboard = new PMidiOutput(keys.get(), "Routing Keys Out");
    ASSERT_TRUE(keys->addOutput(keyboard, true));
    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Routing Synth"));
    // Ports are named from the device's side: the keyboard's output feeds the track's input, and
    // the track's output feeds the synth's input.
    auto* sound = new PMidiInput(synth.get(), "Routing Synth In");
    ASSERT_TRUE(synth->addInput(sound, true));
    // The track joins the list before the root is made active, so it is the root's activation that
    // connects it.
    auto* midi = new MMidiTrackEvent(ConstString("MIDI"));
    tracks()->addEvent(midi);
    ASSERT_TRUE(list->setActiveRoot(project.root.get()));
    auto* track = static_cast<MMidiTrack*>(midi->getTrack());
    ASSERT_TRUE(track->isConnected());
    ASSERT_TRUE(track->setOutputPort(sound));
    ASSERT_TRUE(track->setInputPort(keyboard));
    PMidiChannel* channel = track->getChannel();
    ASSERT_NE(channel, nullptr);
    channel->getValueByTag(PMidiChannel::kTagVolume)->setInt(77);
    // Only the connections follow the flag. The channel must be the same object with volume 77 in
    // both states, which shows that a removed track keeps its channel and does not get a fresh one
    // on return.
    const auto expectRouted = [&](bool routed) {
        EXPECT_EQ(track->isConnected(), routed);
        EXPECT_EQ(track->getMidiOutput()->isConnectedTo(sound), routed);
        EXPECT_EQ(track->getMidiInput()->isConnectedTo(keyboard), routed);
        EXPECT_EQ(track->getChannel(), channel);
        EXPECT_EQ(channel->getValueByTag(PMidiChannel::kTagVolume)->getInt(), 77);
    };
    auto* remove = new MRemoveTrackCommand(midi, tracks());
    ASSERT_TRUE(remove->executeAsAction(u"Remove Track", project.root.get()));
    remove->release();
    expectRouted(false);
    ASSERT_TRUE(history()->undo());
    expectRouted(true);
    // The second round matters: the redo has to note the routing again, or the undo after it would
    // bring back an unconnected track.
    ASSERT_TRUE(history()->redo());
    expectRouted(false);
    ASSERT_TRUE(history()->undo());
    expectRouted(true);
    ASSERT_TRUE(project.root->deactivate());
    // The registry is a single instance that outlives the test, so the ports are taken out while
    // the devices that own them still exist. The casts give both pointers the one type the list
    // needs.
    for (PPort* port : {static_cast<PPort*>(keyboard), static_cast<PPort*>(sound)})
        PPortRegistry::instance().unregisterPort(port);
}

TEST_F(TrackCommandTest, InAnInactiveProjectNothingIsConnected)
{
    MTrackEvent* drums = newTrack("Drums");
    IPtr<MInsertTrackCommand> insert = IPtr<MInsertTrackCommand>::adopt(new MInsertTrackCommand(drums, tracks(), 0));
    ASSERT_TRUE(insert->execute());
    EXPECT_FALSE(drums->getTrack()->isConnected());
    // The mixer index is given out in an inactive project too: position 0 gets index 1.
    EXPECT_EQ(drums->getTrack()->getMixerIndex(), 1);
}

TEST_F(TrackCommandTest, ATrackIsInsertedOnlyIntoATrackList)
{
    // A plain list node stands in for the target: it can hold events but is no track list, and
    // that alone must make the command fail.
    IPtr<MListNode> parts = IPtr<MListNode>::adopt(new MListNode);
    auto* insert = new MInsertTrackCommand(newTrack("Drums"), parts.get(), 0);
    EXPECT_FALSE(insert->executeAsAction(u"Add Track", project.root.get()));
    insert->release();
    EXPECT_EQ(parts->countEvents(), 0);
    // A command that failed must not leave a step in the history.
    EXPECT_EQ(history()->getUndoAction(), nullptr);
}

TEST_F(TrackCommandTest, RemovingATrackThatIsNotThereChangesAndOwnsNothing)
{
    IPtr<MTrackEvent> stray = IPtr<MTrackEvent>::adopt(newTrack("Stray"));
    const std::string before = storedProject(project.root.get());
    {
        IPtr<MRemoveTrackCommand> remove =
            IPtr<MRemoveTrackCommand>::adopt(new MRemoveTrackCommand(stray.get(), tracks()));
        // Finding nothing to remove counts as success; the empty state tells that there is nothing
        // to take back.
        ASSERT_TRUE(remove->execute());
        EXPECT_EQ(remove->getState(), kActionEmpty);
    }
    // The command is gone by now. A reference it had kept would make the count higher than 1, and
    // releasing one it never took would have destroyed the track.
    EXPECT_EQ(stray->getRefCount(), 1);
    EXPECT_EQ(storedProject(project.root.get()), before);
}

TEST_F(TrackCommandTest, AMovedTrackGoesBackToItsPlace)
{
    tracks()->addEvent(newTrack("Keys"));
    IPtr<MListNode> folderList = IPtr<MListNode>::adopt(new MTrackList(ConstString("Folder")));
    const std::string before = storedProject(project.root.get());
    // The list holds Piano, Bass and Keys, so index 3 lies behind the last one. Piano ends at
    // position 2, since the place it leaves closes up.
    auto* move = new MMoveTrackCommand(project.track, tracks(), 3);
    ASSERT_TRUE(move->executeAsAction(u"Move Track", project.root.get()));
    move->release();
    EXPECT_EQ(names(), (std::vector<std::string>{"Bass", "Keys", "Piano"}));
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(storedProject(project.root.get()), before);
    // Here the track changes lists: the folder list is not part of the project, so undoing has to
    // remember the old list as well as the position, which was 1.
    IPtr<MMoveTrackCommand> away =
        IPtr<MMoveTrackCommand>::adopt(new MMoveTrackCommand(bass, folderList.get(), 0));
    ASSERT_TRUE(away->execute());
    EXPECT_EQ(bass->getParentNode(), folderList.get());
    ASSERT_TRUE(away->unexecute());
    EXPECT_EQ(names(), (std::vector<std::string>{"Piano", "Bass", "Keys"}));
}

TEST_F(TrackCommandTest, TheTrackListIndexIsSetAndTakenBack)
{
    // Index 2 is stored as an attribute, while -1 means no index and leaves the attribute out.
    struct { int32_t value; bool present; } cases[] = {{2, true}, {-1, false}};
    for (const auto& c : cases) {
        IPtr<MSetTrackListCommand> set = IPtr<MSetTrackListCommand>::adopt(new MSetTrackListCommand(bass, c.value));
        ASSERT_TRUE(set->execute());
        int64_t value = 0;
        EXPECT_EQ(bass->getIntAttribute(kIdTrackList, value), c.present) << c.value;
        if (c.present) {
            EXPECT_EQ(value, c.value);
        }
        ASSERT_TRUE(set->unexecute());
        // The track had no index before, so undoing must remove the attribute and not leave it
        // with some value.
        EXPECT_FALSE(bass->hasAttribute(kIdTrackList)) << c.value;
    }
}

} // namespace
} // namespace vorn
