// Tests of a song's MIDI ports as the program meets them while it plays: one MIDI track sends to a
// sound module's port on the sequencer, another takes a keyboard's input; the module and the
// keyboard are unplugged and plugged in again while notes sound, the module's port is renamed in
// the port set-up, and the project is saved and opened where the port has another name or is
// missing, the missing-ports dialog's choice kept across a save; a damaged port set-up file is
// refused and the set-up in use kept.
#include "midi/palsamidiport.h"

#include "collect/fattributes.h"
#include "collect/fmessenger.h"
#include "devices/paliasport.h"
#include "devices/paliasportcontroller.h"
#include "devices/pportid.h"
#include "devices/pportmapping.h"
#include "devices/pportregistry.h"
#include "devices/tests/portsetuptesting.h"
#include "engine/mtrackconnection.h"
#include "midi/mmiditrack.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/tests/alsafakesequencer.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using test::FakeSequencer;

// The sequencer clients of the module and the keyboard, as first plugged in and as plugged in
// again (the sequencer gives a device that comes back a new number).
constexpr int kModule = 22;
constexpr int kModuleAgain = 23;
constexpr int kKeys = 20;
constexpr int kKeysAgain = 21;
constexpr int kPiano = 24;

std::atomic<double> gNow{50.0};
double now() { return gNow.load(); }

void idle() { FMessenger::instance()->deliverPostedMessages(); }

// The studio with the module "Synth" (its port "Synth In") and the keyboard "Keys" (its port
// "Keys Out") on the sequencer; the track "Lead" sends to the module, the track "Keys" takes the
// keyboard's input, record-enabled, and passes it thru to the listener.
class MidiPortSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::clearPortSetup());
        sequencer.addPort(kModule, 0, "Synth", "Synth In", test::kBothWays);
        sequencer.addPort(kKeys, 0, "Keys", "Keys Out", test::kReadOnly);
        ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &now);
        lead = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
        keys = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
        ASSERT_TRUE(lead->connect());
        ASSERT_TRUE(keys->connect());
        ASSERT_TRUE(lead->setOutputPort(modulePort()));
        ASSERT_TRUE(keys->setInputPort(keyboardPort()));
        keys->setInputSwitches(true, false);
        ASSERT_TRUE(keys->getMidiOutput()->connect(listener.get()));
    }
    void TearDown() override
    {
        keys->setInputSwitches(false, false);
        for (MMidiTrack* track : {lead.get(), keys.get(), opened.get()})
            if (track) {
                track->disconnect();
                PPortRegistry::instance().forgetWishesOf(track->getMidiInput());
                PPortRegistry::instance().forgetWishesOf(track->getMidiOutput());
            }
        listener->disconnectAll();
        ports.reset();
        idle();
        auto none = IPtr<FAttributes>::adopt(new FAttributes());
        PPortRegistry::instance().restoreDescriptors(*none);
        ASSERT_NO_FATAL_FAILURE(test::clearPortSetup());
    }

    PPort* modulePort(const char* device = "Synth", const char* port = "Synth In") const
    {
        return PPortRegistry::instance().findPeer(*lead->getMidiOutput(), device, port);
    }
    PPort* keyboardPort() const { return PPortRegistry::instance().findPeer(*keys->getMidiInput(), "Keys", "Keys Out"); }

    void unplug(int client)
    {
        sequencer.removeClient(client);
        ASSERT_NO_FATAL_FAILURE(test::announceAndTake(sequencer, *ports, SND_SEQ_EVENT_PORT_EXIT, client, 0));
    }
    void plugIn(int client, const char* device, const char* port, unsigned capabilities)
    {
        sequencer.addPort(client, 0, device, port, capabilities);
        ASSERT_NO_FATAL_FAILURE(test::announceAndTake(sequencer, *ports, SND_SEQ_EVENT_PORT_START, client, 0));
    }

    // The track plays a note now, sounding for the length.
    void playNote(MMidiTrack& track, uint8_t key, double length)
    {
        IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, key, 100, now()));
        note->setLength(length);
        track.getMidiOutput()->deliver(note.get());
    }
    // Waits until the sequencer took that many events.
    void waitForSent(size_t count)
    {
        ASSERT_TRUE(test::eventually([&] { return sequencer.taken().size() >= count; }));
    }
    // The keys of the module's device (any of its clients) left sounding: every note-on there
    // wants a note-off of its key there after it.
    std::vector<int> keysLeftSoundingOnTheModule()
    {
        std::map<int, int> sounding;
        for (const FakeSequencer::Taken& taken : sequencer.taken()) {
            if (taken.client != kModule && taken.client != kModuleAgain)
                continue;
            if (taken.type == SND_SEQ_EVENT_NOTEON)
                ++sounding[taken.key];
            else if (taken.type == SND_SEQ_EVENT_NOTEOFF && sounding[taken.key] > 0)
                --sounding[taken.key];
        }
        std::vector<int> left;
        for (const auto& [key, count] : sounding)
            if (count > 0)
                left.push_back(key);
        return left;
    }
    // What the track "Keys" passed thru, taken out of the listener: status and key.
    std::vector<std::pair<int, int>> thru()
    {
        std::vector<IPtr<PMidiEvent>> events;
        heard.takeAll(events);
        std::vector<std::pair<int, int>> result;
        for (const IPtr<PMidiEvent>& event : events)
            result.emplace_back(event->getStatus() & 0xF0, event->getData1());
        return result;
    }
    // The project saved (the track "Lead" stored) and opened again: a new track restored from it
    // and connected as an opened project connects it.
    void saveAndOpen()
    {
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE((opened ? opened : lead)->store(*stored));
        if (opened)
            opened->disconnect();
        opened = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr));
        ASSERT_TRUE(opened->restore(*stored));
        ASSERT_TRUE(opened->connect());
    }
    PPort* openedSendsTo() const { return opened->getMidiOutput()->getRegisteredConnection(); }

    SettingsSandbox sandbox;
    FakeSequencer sequencer;
    std::unique_ptr<PAlsaMidiPorts> ports;
    IPtr<MMidiTrack> lead;
    IPtr<MMidiTrack> keys;
    IPtr<MMidiTrack> opened;
    PMidiLoopback heard;
    IPtr<PMidiInput> listener = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Listener", &heard));
};

// The module is unplugged while a note of the track sounds on it, and plugged in again: the
// track sends to it again, and the note it left sounding there still ends, so no note hangs.
TEST_F(MidiPortSession, AModuleUnpluggedWhileANoteSoundsGetsTheTrackAndTheNotesEndBack)
{
    playNote(*lead, 60, 100.0);
    ASSERT_NO_FATAL_FAILURE(waitForSent(1));
    ASSERT_EQ(keysLeftSoundingOnTheModule(), std::vector<int>{60});

    ASSERT_NO_FATAL_FAILURE(unplug(kModule));
    EXPECT_EQ(modulePort(), nullptr);
    EXPECT_EQ(lead->getMidiOutput()->countConnections(), 0);
    ASSERT_NO_FATAL_FAILURE(plugIn(kModuleAgain, "Synth", "Synth In", test::kBothWays));
    ASSERT_NE(modulePort(), nullptr);
    EXPECT_TRUE(lead->getMidiOutput()->isConnectedTo(modulePort())) << "the track sends to the module again";
    EXPECT_TRUE(test::eventually([&] { return keysLeftSoundingOnTheModule().empty(); }))
        << "the note struck before the unplugging ends as the module comes back";
    EXPECT_EQ(sequencer.taken().back().client, kModuleAgain);
    const std::vector<FakeSequencer::Taken> taken = sequencer.taken();
    EXPECT_EQ(std::count_if(taken.begin(), taken.end(),
                            [](const FakeSequencer::Taken& t) { return t.type == SND_SEQ_EVENT_NOTEOFF; }),
              1)
        << "one note-off ends it";

    playNote(*lead, 62, 100.0);
    ASSERT_NO_FATAL_FAILURE(waitForSent(3));
    EXPECT_EQ(sequencer.taken().back().client, kModuleAgain);
    ports.reset();
    EXPECT_EQ(keysLeftSoundingOnTheModule(), std::vector<int>{});
}

// A key played thru the track "Keys" to the module, whose release comes while the module is
// unplugged: the note it left sounding there ends as the module comes back, and a key played then
// sounds and ends there as usual.
TEST_F(MidiPortSession, AKeyReleasedWhileTheModuleIsUnpluggedEndsItsNoteThereWhenTheModuleComesBack)
{
    ASSERT_TRUE(keys->getMidiOutput()->connect(modulePort()));
    ASSERT_TRUE(sequencer.post(test::noteFrom(kKeys, 0, 0x90, 64, 90)));
    ASSERT_NO_FATAL_FAILURE(waitForSent(1));
    ASSERT_EQ(keysLeftSoundingOnTheModule(), std::vector<int>{64});

    ASSERT_NO_FATAL_FAILURE(unplug(kModule));
    ASSERT_TRUE(sequencer.post(test::noteFrom(kKeys, 0, 0x80, 64, 0)));
    ASSERT_TRUE(test::eventually([&] { return heard.countQueued() == 2; }));
    ASSERT_NO_FATAL_FAILURE(plugIn(kModuleAgain, "Synth", "Synth In", test::kBothWays));
    ASSERT_TRUE(keys->getMidiOutput()->isConnectedTo(modulePort())) << "the track sends to the module again";
    EXPECT_TRUE(test::eventually([&] { return keysLeftSoundingOnTheModule().empty(); }))
        << "the note played thru before the unplugging ends as the module comes back";
    EXPECT_EQ(sequencer.taken().back().client, kModuleAgain);

    const size_t sent = sequencer.taken().size();
    ASSERT_TRUE(sequencer.post(test::noteFrom(kKeys, 0, 0x90, 65, 80)));
    ASSERT_NO_FATAL_FAILURE(waitForSent(sent + 1));
    EXPECT_EQ(keysLeftSoundingOnTheModule(), std::vector<int>{65});
    ASSERT_TRUE(sequencer.post(test::noteFrom(kKeys, 0, 0x80, 65, 0)));
    ASSERT_NO_FATAL_FAILURE(waitForSent(sent + 2));
    EXPECT_EQ(keysLeftSoundingOnTheModule(), std::vector<int>{});
}

// The keyboard is unplugged while a key is down and plugged in again: the key held is released
// through the track, which takes the keyboard's input again once it is back.
TEST_F(MidiPortSession, AKeyboardUnpluggedWhileAKeyIsDownReleasesItAndIsTakenAgainWhenBack)
{
    ASSERT_TRUE(sequencer.post(test::noteFrom(kKeys, 0, 0x90, 64, 90)));
    ASSERT_TRUE(test::eventually([&] { return heard.countQueued() == 1; }));
    EXPECT_EQ(thru(), (std::vector<std::pair<int, int>>{{0x90, 64}}));

    ASSERT_NO_FATAL_FAILURE(unplug(kKeys));
    EXPECT_EQ(thru(), (std::vector<std::pair<int, int>>{{0x80, 64}})) << "the key held is released";
    ASSERT_NO_FATAL_FAILURE(plugIn(kKeysAgain, "Keys", "Keys Out", test::kReadOnly));
    ASSERT_NE(keyboardPort(), nullptr);
    EXPECT_TRUE(keys->getMidiInput()->isConnectedTo(keyboardPort()));
    ASSERT_TRUE(sequencer.post(test::noteFrom(kKeysAgain, 0, 0x90, 65, 80)));
    ASSERT_TRUE(test::eventually([&] { return heard.countQueued() == 1; }));
    EXPECT_EQ(thru(), (std::vector<std::pair<int, int>>{{0x90, 65}}));
}

// The module's port renamed in the port set-up ("Show As") stays the track's: it is still
// connected, the project names the port by its own name, and the name given comes back with the
// module after an unplugging.
TEST_F(MidiPortSession, APortRenamedInTheSetUpStaysTheTracksAcrossASaveAndAnUnplugging)
{
    PPort* module = modulePort();
    module->setUserName("Lead Synth");
    EXPECT_TRUE(lead->getMidiOutput()->isConnectedTo(module));
    ASSERT_NO_FATAL_FAILURE(saveAndOpen());
    EXPECT_EQ(openedSendsTo(), module);

    ASSERT_NO_FATAL_FAILURE(unplug(kModule));
    ASSERT_NO_FATAL_FAILURE(plugIn(kModuleAgain, "Synth", "Synth In", test::kBothWays));
    ASSERT_NE(modulePort(), nullptr);
    EXPECT_EQ(std::string(modulePort()->getUserName()), "Lead Synth");
    EXPECT_TRUE(lead->getMidiOutput()->isConnectedTo(modulePort()));
    EXPECT_EQ(openedSendsTo(), modulePort());
}

// Saved while the module and the keyboard are unplugged, the project keeps both ports: opened
// then, alias ports stand in for them, and once they are plugged in again the opened tracks send
// to the module and take the keyboard's input.
TEST_F(MidiPortSession, SavedAndOpenedWhileThePortsAreUnpluggedTheTracksAreBackOnThemOncePluggedIn)
{
    ASSERT_NO_FATAL_FAILURE(unplug(kModule));
    ASSERT_NO_FATAL_FAILURE(unplug(kKeys));
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(keys->store(*stored));
    ASSERT_NO_FATAL_FAILURE(saveAndOpen());
    auto player = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr));
    ASSERT_TRUE(player->restore(*stored));
    ASSERT_TRUE(player->connect());
    player->setInputSwitches(true, false);
    PMidiLoopback played;
    IPtr<PMidiInput> playedPort = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Played", &played));
    ASSERT_TRUE(player->getMidiOutput()->connect(playedPort.get()));
    ASSERT_NE(openedSendsTo(), nullptr);
    EXPECT_TRUE(openedSendsTo()->isTypeOf("PAliasPort", true));
    PPort* standIn = player->getMidiInput()->getRegisteredConnection();
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(standIn->isTypeOf("PAliasPort", true));

    ASSERT_NO_FATAL_FAILURE(plugIn(kModuleAgain, "Synth", "Synth In", test::kBothWays));
    ASSERT_NO_FATAL_FAILURE(plugIn(kKeysAgain, "Keys", "Keys Out", test::kReadOnly));
    idle();
    EXPECT_EQ(openedSendsTo(), modulePort());
    EXPECT_TRUE(lead->getMidiOutput()->isConnectedTo(modulePort()));
    EXPECT_EQ(player->getMidiInput()->getRegisteredConnection(), keyboardPort());
    EXPECT_EQ(PPortRegistry::instance().countAliases(), 0);
    ASSERT_TRUE(sequencer.post(test::noteFrom(kKeysAgain, 0, 0x90, 67, 80)));
    ASSERT_TRUE(test::eventually([&] { return played.countQueued() == 1; })) << "the opened track takes the keyboard";
    player->setInputSwitches(false, false);
    player->disconnect();
    playedPort->disconnectAll();
}

// The missing-ports dialog lists the module by the name the user gave it; a choice moves the
// track only when confirmed, and only "Map Always" records the replacement for the next project.
TEST_F(MidiPortSession, TheMissingPortsDialogMovesTheTrackWhenConfirmedAndRecordsOnlyMapAlways)
{
    ASSERT_NO_FATAL_FAILURE(plugIn(kPiano, "Piano", "Piano In", test::kBothWays));
    PPort* piano = modulePort("Piano", "Piano In");
    ASSERT_NE(piano, nullptr);
    modulePort()->setUserName("Lead Synth");
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    PPortRegistry::instance().storeDescriptors(*setup);
    auto project = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(lead->store(*project));
    ASSERT_NO_FATAL_FAILURE(unplug(kModule));
    PPortRegistry::instance().restoreDescriptors(*setup);

    const struct
    {
        const char* name;
        bool confirmed;
        bool mapAlways;
    } cases[] = {
        {"cancelled", false, true},
        {"confirmed", true, false},
        {"confirmed with Map Always", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(test::clearPortSetup());
        auto track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr));
        ASSERT_TRUE(track->restore(*project));
        ASSERT_TRUE(track->connect());
        PPort* alias = track->getMidiOutput()->getRegisteredConnection();
        ASSERT_NE(alias, nullptr);
        ASSERT_TRUE(alias->isTypeOf("PAliasPort", true));
        EXPECT_EQ(alias->getDisplayName(), "Missing: Lead Synth");
        {
            IPtr<PAliasPortController> dialog =
                IPtr<PAliasPortController>::adopt(new PAliasPortController({alias}));
            ASSERT_EQ(dialog->countMappings(), 1);
            dialog->getMapping(0)->setTarget(piano);
            dialog->getMapping(0)->setMapAlways(c.mapAlways);
            if (c.confirmed)
                dialog->applyMappings();
        }
        idle();
        EXPECT_EQ(track->getMidiOutput()->getRegisteredConnection() == piano, c.confirmed);
        EXPECT_EQ(PPortRegistry::instance().findMappedPort("O|Synth|Synth In") == piano, c.confirmed && c.mapAlways);
        track->disconnect();
        idle();
        EXPECT_EQ(PPortRegistry::instance().countAliases(), 0);
    }
}

// Opened on a studio where the module's device has another name: the port the set-up's
// descriptions name is found by its own name, and the track sends to it.
TEST_F(MidiPortSession, OpenedWhereTheModuleHasAnotherNameTheTrackFindsItsPort)
{
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    PPortRegistry::instance().storeDescriptors(*setup);
    ASSERT_NO_FATAL_FAILURE(unplug(kModule));
    ASSERT_NO_FATAL_FAILURE(plugIn(kModuleAgain, "Synth XL", "Synth In", test::kBothWays));
    PPortRegistry::instance().restoreDescriptors(*setup);
    ASSERT_NO_FATAL_FAILURE(saveAndOpen());
    ASSERT_NE(modulePort("Synth XL"), nullptr);
    EXPECT_EQ(openedSendsTo(), modulePort("Synth XL"));
    EXPECT_EQ(PPortRegistry::instance().countAliases(), 0);
}

// Opened where the module is missing: an alias port keeps the track's reference; in the
// missing-ports dialog the user maps it to the piano with "Map Always": the track sends to the
// piano, keeps it across a save, and a project that still names the module opens on the piano.
// A damaged port set-up file is refused then and the mapping in use kept.
TEST_F(MidiPortSession, OpenedWhereTheModuleIsMissingTheDialogsChoiceIsKept)
{
    ASSERT_NO_FATAL_FAILURE(plugIn(kPiano, "Piano", "Piano In", test::kBothWays));
    PPort* piano = modulePort("Piano", "Piano In");
    ASSERT_NE(piano, nullptr);
    auto project = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(lead->store(*project));
    ASSERT_NO_FATAL_FAILURE(unplug(kModule));
    ASSERT_NO_FATAL_FAILURE(saveAndOpen());
    PPort* alias = openedSendsTo();
    ASSERT_NE(alias, nullptr);
    ASSERT_TRUE(alias->isTypeOf("PAliasPort", true));
    PPortID id;
    ASSERT_TRUE(alias->getPortID(id));
    EXPECT_EQ(id.text(), "O|Synth|Synth In");

    {
        IPtr<PAliasPortController> dialog = IPtr<PAliasPortController>::adopt(new PAliasPortController({alias}));
        ASSERT_EQ(dialog->countMappings(), 1);
        dialog->getMapping(0)->setTarget(piano);
        dialog->getMapping(0)->setMapAlways(true);
        dialog->applyMappings();
    }
    idle();
    EXPECT_EQ(openedSendsTo(), piano);
    EXPECT_EQ(PPortRegistry::instance().countAliases(), 0) << "the alias port went with its last connection";
    ASSERT_NO_FATAL_FAILURE(saveAndOpen());
    EXPECT_EQ(openedSendsTo(), piano) << "the choice is kept across a save";

    ASSERT_TRUE(PPortRegistry::instance().saveSetup());
    std::ofstream(sandbox.settingsFile("Port Setup.xml"), std::ios::trunc) << "<PortSetup><Mappings>";
    EXPECT_FALSE(PPortRegistry::instance().loadSetup()) << "the damaged set-up is refused";
    EXPECT_EQ(PPortRegistry::instance().findMappedPort("O|Synth|Synth In"), piano) << "the mapping in use is kept";
    auto older = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr));
    ASSERT_TRUE(older->restore(*project));
    ASSERT_TRUE(older->connect());
    EXPECT_EQ(older->getMidiOutput()->getRegisteredConnection(), piano) << "the module is mapped to the piano";
    older->disconnect();
}

} // namespace
} // namespace vorn
