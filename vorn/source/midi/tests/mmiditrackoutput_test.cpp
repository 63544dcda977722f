// Tests of a MIDI track's output port connection: set to a registered port it plays there, the
// connection is stored with the track and found again when the project is saved and opened,
// the port becomes the default of new tracks, and a port missing at opening keeps its name.
#include "midi/mmiditrack.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "devices/pmididevice.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "devices/pportvalue.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ukeycode.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/mmiditrackconstructor.h"
#include "midi/pmidichannel.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "storage/cmobjectarchive.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A registered MIDI destination of a device of its own, heard through the loopback.
struct Synth
{
    explicit Synth(const char* deviceName)
        : device(IPtr<PMidiDevice>::adopt(new PMidiDevice(deviceName)))
    {
        // The device takes over the port.
        port = new PMidiInput(device.get(), "Synth In", &loopback);
        device->addInput(port, true);
    }
    ~Synth()
    {
        port->disconnectAll();
        PPortRegistry::instance().unregisterPort(port);
        port->setReceiver(nullptr);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // The pitches the track struck since the last look, in time order.
    std::vector<int32_t> struck()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        std::vector<int32_t> pitches;
        for (const IPtr<PMidiEvent>& event : events)
            if ((event->getStatus() & 0xF0) == PMidiEvent::kNoteOn && event->getData2() != 0)
                pitches.push_back(event->getData1());
        return pitches;
    }

    PMidiLoopback loopback;
    IPtr<PMidiDevice> device;
    PMidiInput* port = nullptr;
};

// How the project is saved and read again.
enum class SavedAs
{
    ObjectArchive,
    Attributes,
};

struct MidiTrackOutput : testing::TransportFixtureOn<::testing::TestWithParam<SavedAs>>
{
    using Fixture = testing::TransportFixtureOn<::testing::TestWithParam<SavedAs>>;

    void SetUp() override
    {
        Fixture::SetUp();
        MMidiPlayer::setInstance(player.get());
        MProject::setInstance(list.get());
        auto* piano = new MMidiTrackEvent(ConstString("Piano"));
        root->getListNode()->addEvent(piano);
        auto* part = new MMidiPartEvent(0.0, 60.0);
        piano->getListNode()->addEvent(part);
        part->getListNode()->addEvent(new MMidiNote(2.0, 0.1, 60));
        part->getListNode()->addEvent(new MMidiNote(2.2, 0.1, 62));
        part->getListNode()->addEvent(new MMidiNote(3.0, 0.1, 64));
    }
    void TearDown() override
    {
        // A root no longer in the list is refused.
        for (const IPtr<MRoot>& open : {root, reopened})
            if (open)
                list->removeRoot(open.get());
        MProject::setInstance(nullptr);
        MMidiPlayer::setInstance(nullptr);
        lastMidiOutputPort() = PPortID();
        Fixture::TearDown();
    }

    void open(MRoot* project)
    {
        list->addRoot(project);
        list->setActiveRoot(project);
    }
    void close(MRoot* project) { list->removeRoot(project); }
    static MMidiTrack* trackOf(MRoot* project)
    {
        auto* event = static_cast<MMidiTrackEvent*>(project->getListNode()->eventAt(0));
        return static_cast<MMidiTrack*>(event->getTrack());
    }

    // The project written and read back in the form of the test's parameter.
    IPtr<MRoot> savedAndRead(MRoot* project)
    {
        if (GetParam() == SavedAs::Attributes) {
            IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
            if (!project->store(*set))
                return {};
            IPtr<MRoot> read = IPtr<MRoot>::adopt(new MRoot);
            return read->restore(*set) ? read : IPtr<MRoot>();
        }
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            CmObjectArchive writer(*stream, true);
            if (!writer.writeObject(project))
                return {};
        }
        stream->rewind();
        CmObjectArchive reader(*stream, false);
        CmObject* read = reader.readObject("MRoot");
        return read && read->isTypeOf("MRoot", true) ? IPtr<MRoot>::adopt(static_cast<MRoot*>(read)) : IPtr<MRoot>();
    }

    // Plays from 1.9 s for a second and a half of transport time and answers the pitches the
    // synth was sent, taken before the stop withdraws what it still holds.
    std::vector<int32_t> play(Synth& synth)
    {
        runFrom(1.9, 10.0);
        for (double clock = 10.0; clock <= 11.5 + 1e-9; clock += 0.01)
            tickAt(clock);
        std::vector<int32_t> struck = synth.struck();
        transport->stop();
        tickAt(11.6);
        synth.struck();
        return struck;
    }

    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MRoot> reopened;
};

TEST_P(MidiTrackOutput, ATrackSetToAPortPlaysThereAgainAfterItsProjectIsSavedAndOpened)
{
    Synth synth("Synth Device");
    open(root.get());
    MMidiTrack* track = trackOf(root.get());
    ASSERT_TRUE(track->setOutputPort(synth.port));
    EXPECT_TRUE(track->getMidiOutput()->isConnectedTo(synth.port));
    EXPECT_EQ(track->getConnection().type, MTrackConnection::kPort);
    EXPECT_EQ(std::string(track->getConnection().deviceName.text8()), "Synth Device");
    EXPECT_EQ(std::string(track->getConnection().portName.text8()), "Synth In");
    EXPECT_EQ(lastMidiOutputPort().text(), "O|Synth Device|Synth In");
    EXPECT_EQ(play(synth), (std::vector<int32_t>{60, 62, 64}));

    reopened = savedAndRead(root.get());
    ASSERT_TRUE(reopened);
    close(root.get());
    // Leaving the project leaves the port.
    EXPECT_EQ(track->getMidiOutput()->countConnections(), 0);
    MMidiTrack* again = trackOf(reopened.get());
    EXPECT_FALSE(again->getMidiOutput()->isConnectedTo(synth.port));
    open(reopened.get());
    EXPECT_TRUE(again->getMidiOutput()->isConnectedTo(synth.port));
    EXPECT_EQ(play(synth), (std::vector<int32_t>{60, 62, 64}));
}

TEST_P(MidiTrackOutput, ATrackSetToNoPortIsHeardNowhereAndOpensUnconnected)
{
    Synth synth("Synth Device");
    open(root.get());
    MMidiTrack* track = trackOf(root.get());
    ASSERT_TRUE(track->setOutputPort(synth.port));
    ASSERT_TRUE(track->setOutputPort(nullptr));
    EXPECT_EQ(track->getMidiOutput()->countConnections(), 0);
    EXPECT_TRUE(track->getConnection().portName.isEmpty());
    EXPECT_TRUE(play(synth).empty());

    reopened = savedAndRead(root.get());
    ASSERT_TRUE(reopened);
    close(root.get());
    open(reopened.get());
    EXPECT_EQ(trackOf(reopened.get())->getMidiOutput()->countConnections(), 0);
}

TEST_P(MidiTrackOutput, APortMissingWhenTheProjectOpensKeepsItsNameAndIsFoundWhenOpenedWithIt)
{
    auto synth = std::make_unique<Synth>("Synth Device");
    open(root.get());
    ASSERT_TRUE(trackOf(root.get())->setOutputPort(synth->port));
    reopened = savedAndRead(root.get());
    ASSERT_TRUE(reopened);
    close(root.get());
    synth.reset();

    open(reopened.get());
    MMidiTrack* track = trackOf(reopened.get());
    // A stand-in of the missing port, which the missing-ports dialog offers to replace.
    ASSERT_EQ(track->getMidiOutput()->countConnections(), 1);
    EXPECT_TRUE(track->getMidiOutput()->getConnection(0)->isTypeOf("PAliasPort"));
    // Saved without its port, the project still names it.
    IPtr<MRoot> third = savedAndRead(reopened.get());
    ASSERT_TRUE(third);
    close(reopened.get());
    Synth back("Synth Device");
    open(third.get());
    EXPECT_TRUE(trackOf(third.get())->getMidiOutput()->isConnectedTo(back.port));
    EXPECT_EQ(play(back), (std::vector<int32_t>{60, 62, 64}));
    close(third.get());
}

TEST_P(MidiTrackOutput, TheInputPortIsConnectedAgainToItsSourceWhenTheSavedProjectOpens)
{
    IPtr<PMidiDevice> keyboard = IPtr<PMidiDevice>::adopt(new PMidiDevice("Keyboard"));
    // The device takes over the port.
    auto* source = new PMidiOutput(keyboard.get(), "Keys Out");
    keyboard->addOutput(source, true);
    open(root.get());
    MMidiTrack* track = trackOf(root.get());
    ASSERT_TRUE(track->getMidiInput()->connect(source));

    // Saved while open, the project names the source the input is connected to now.
    reopened = savedAndRead(root.get());
    ASSERT_TRUE(reopened);
    close(root.get());
    EXPECT_EQ(source->countConnections(), 0);
    MMidiTrack* again = trackOf(reopened.get());
    EXPECT_EQ(std::string(again->getInputConnection().deviceName.text8()), "Keyboard");
    EXPECT_EQ(std::string(again->getInputConnection().portName.text8()), "Keys Out");
    open(reopened.get());
    EXPECT_TRUE(again->getMidiInput()->isConnectedTo(source));
    close(reopened.get());
    EXPECT_EQ(source->countConnections(), 0);
}

// A device naming itself in Latin-1 gives port names that are not UTF-8: a track preset keeps
// the track's ports, and the track made from the preset file connects to them again.
TEST(MidiTrackPreset, PortsNamedOutsideUtf8AreFoundAgainThroughThePresetFile)
{
    IPtr<PMidiDevice> device = IPtr<PMidiDevice>::adopt(new PMidiDevice("Cr\xE9" "ation"));
    PMidiLoopback loopback;
    // The device takes over the ports.
    auto* sortie = new PMidiInput(device.get(), "Sortie \xC9\xFF", &loopback);
    ASSERT_TRUE(device->addInput(sortie, true));
    auto* entree = new PMidiOutput(device.get(), "Entr\xE9" "e");
    ASSERT_TRUE(device->addOutput(entree, true));
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    ASSERT_TRUE(track->setOutputPort(sortie));
    ASSERT_TRUE(track->getMidiInput()->connect(entree));
    TrackPresetScope::set({0, 0, TrackPresetScope::kTrackPreset});
    IPtr<FAttributes> preset = test::storedAndReadBack(*track);
    IPtr<MMidiTrack> made = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    const bool restored = preset && made->restore(*preset);
    TrackPresetScope::reset();
    track->getMidiInput()->disconnectAll();
    track->getMidiOutput()->disconnectAll();
    ASSERT_TRUE(restored);
    ASSERT_TRUE(made->connect());
    EXPECT_TRUE(made->getMidiOutput()->isConnectedTo(sortie));
    EXPECT_TRUE(made->getMidiInput()->isConnectedTo(entree));
    made->disconnect();
    sortie->setReceiver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, MidiTrackOutput, ::testing::Values(SavedAs::ObjectArchive, SavedAs::Attributes));

TEST(MidiTrackDefaultOutput, ANewTrackTakesThePortLastGivenToATrackAndConnectsToItInItsProject)
{
    Synth first("First Device");
    Synth second("Second Device");
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(list.get());
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    auto* given = new MMidiTrackEvent(ConstString("Given"));
    root->getListNode()->addEvent(given);
    ASSERT_TRUE(static_cast<MMidiTrack*>(given->getTrack())->setOutputPort(second.port));

    MMidiTrackEvent* made = createMidiTrack(root.get());
    ASSERT_NE(made, nullptr);
    auto* track = static_cast<MMidiTrack*>(made->getTrack());
    EXPECT_EQ(std::string(track->getConnection().deviceName.text8()), "Second Device");
    root->getListNode()->addEvent(made);
    EXPECT_EQ(track->getMidiOutput()->countConnections(), 0);
    // Its project opening connects it.
    list->addRoot(root.get());
    list->setActiveRoot(root.get());
    EXPECT_TRUE(track->getMidiOutput()->isConnectedTo(second.port));
    EXPECT_FALSE(track->getMidiOutput()->isConnectedTo(first.port));

    list->removeRoot(root.get());
    MProject::setInstance(nullptr);
    lastMidiOutputPort() = PPortID();
}

// The entry of the choice that stands for the port; -1 when none does.
int32_t entryOf(PPortValue& choice, const PPort* port)
{
    const int32_t shown = choice.getInt();
    int32_t found = -1;
    for (int32_t entry = 1; entry < choice.count() && found < 0; ++entry) {
        choice.setInt(entry);
        if (choice.getPort() == port)
            found = entry;
    }
    choice.setInt(shown);
    return found;
}

TEST(MidiChannelOutputChoice, ChoosingAPortSendsTheTracksOutputThereAndNotConnectedNowhere)
{
    Synth synth("Synth Device");
    Synth other("Other Device");
    IPtr<MMidiTrackEvent> event = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Piano")));
    auto* track = static_cast<MMidiTrack*>(event->getTrack());
    UValue* value = track->getChannel()->getValueByTag(PMidiChannel::kTagOutput);
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->isTypeOf("PPortValue", true));
    auto* choice = static_cast<PPortValue*>(value);
    choice->refresh();
    const int32_t synthEntry = entryOf(*choice, synth.port);
    ASSERT_GT(synthEntry, 0);

    choice->editInt(synthEntry);
    EXPECT_TRUE(track->getMidiOutput()->isConnectedTo(synth.port));
    EXPECT_EQ(std::string(track->getConnection().deviceName.text8()), "Synth Device");
    choice->editInt(0);
    EXPECT_EQ(track->getMidiOutput()->countConnections(), 0);
    EXPECT_TRUE(track->getConnection().deviceName.isEmpty());

    // A port given to the track elsewhere shows in the choice once the track announces it.
    ASSERT_TRUE(track->setOutputPort(other.port));
    track->getChannel()->followTrack();
    EXPECT_EQ(choice->getPort(), other.port);
    // A track that goes while its output is connected leaves the port it played to.
    event = nullptr;
    EXPECT_EQ(other.port->countConnections(), 0);
    lastMidiOutputPort() = PPortID();
}

TEST(MidiChannelInputChoice, ChoosingASourceConnectsTheTracksInputAndNotConnectedLeavesIt)
{
    IPtr<PMidiDevice> keyboard = IPtr<PMidiDevice>::adopt(new PMidiDevice("Keyboard"));
    // The device takes over the port.
    auto* source = new PMidiOutput(keyboard.get(), "Keys Out");
    keyboard->addOutput(source, true);
    IPtr<MMidiTrackEvent> event = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Piano")));
    auto* track = static_cast<MMidiTrack*>(event->getTrack());
    UValue* value = track->getChannel()->getValueByTag(PMidiChannel::kTagInput);
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->isTypeOf("PPortValue", true));
    auto* choice = static_cast<PPortValue*>(value);
    choice->refresh();
    const int32_t entry = entryOf(*choice, source);
    ASSERT_GT(entry, 0);

    choice->editInt(entry);
    EXPECT_TRUE(track->getMidiInput()->isConnectedTo(source));
    EXPECT_EQ(std::string(track->getInputConnection().deviceName.text8()), "Keyboard");
    EXPECT_EQ(std::string(track->getInputConnection().portName.text8()), "Keys Out");
    choice->editInt(0);
    EXPECT_EQ(track->getMidiInput()->countConnections(), 0);
    EXPECT_TRUE(track->getInputConnection().portName.isEmpty());
    // The output is not touched by the input's choice.
    EXPECT_EQ(track->getMidiOutput()->countConnections(), 0);
}

class MidiChannelOutputToSelected : public controllertest::ControllerTest
{
};

TEST_F(MidiChannelOutputToSelected, WithShiftAndAltTheChoiceSendsEverySelectedMidiTrackThere)
{
    Synth synth("Synth Device");
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    std::vector<MMidiTrackEvent*> events;
    for (const char* name : {"Piano", "Bass", "Drums", "Strings"}) {
        events.push_back(new MMidiTrackEvent(ConstString(name)));
        root->getListNode()->addEvent(events.back());
    }
    events[1]->setSelected(true);
    events[3]->setSelected(true);
    const auto trackAt = [&](size_t index) { return static_cast<MMidiTrack*>(events[index]->getTrack()); };
    auto* choice = static_cast<PPortValue*>(trackAt(0)->getChannel()->getValueByTag(PMidiChannel::kTagOutput));
    choice->refresh();
    const int32_t synthEntry = entryOf(*choice, synth.port);
    ASSERT_GT(synthEntry, 0);

    // Shift alone is no such request: only the channel's own track follows.
    controller().setModifiers(UModifier::kShift);
    choice->editInt(synthEntry);
    EXPECT_TRUE(trackAt(0)->getMidiOutput()->isConnectedTo(synth.port));
    EXPECT_FALSE(trackAt(1)->getMidiOutput()->isConnectedTo(synth.port));
    choice->editInt(0);

    controller().setModifiers(UModifier::kShift | UModifier::kAlt);
    choice->editInt(synthEntry);
    const bool expected[] = {true, true, false, true};
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(trackAt(i)->getMidiOutput()->isConnectedTo(synth.port), expected[i]) << i;
    choice->editInt(0);
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(trackAt(i)->getMidiOutput()->countConnections(), 0) << i;

    // The input choice does the same for the inputs.
    IPtr<PMidiDevice> keyboard = IPtr<PMidiDevice>::adopt(new PMidiDevice("Keyboard"));
    auto* source = new PMidiOutput(keyboard.get(), "Keys Out");
    keyboard->addOutput(source, true);
    auto* input = static_cast<PPortValue*>(trackAt(0)->getChannel()->getValueByTag(PMidiChannel::kTagInput));
    input->refresh();
    const int32_t sourceEntry = entryOf(*input, source);
    ASSERT_GT(sourceEntry, 0);
    input->editInt(sourceEntry);
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(trackAt(i)->getMidiInput()->isConnectedTo(source), expected[i]) << i;
    controller().setModifiers(0);
    lastMidiOutputPort() = PPortID();
}

} // namespace
} // namespace vorn
