// Tests of the stored bus set-up: the preset tree of a direction, restoring it anew or onto the
// busses there are, the default output and ports the registry does not know.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusvalue.h"
#include "vstprocessor/vstopbus.h"
#include "devices/pport.h"
#include "devices/pportdescriptor.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "collect/fmessenger.h"
#include "velkor/pvelkormanager.h"
#include "vstprocessor/vstopvelkorbus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <initializer_list>
#include <string>

namespace vorn {
namespace {

// Gives each test a mixer without busses and a device with three ports to connect pins to. The
// tests bring a set-up into an attribute tree, by storing a mixer or by building the entries by
// hand, restore it and look at the channels, pins and default output that result. The port
// registry is shared by the whole process, so tests that describe missing ports there clear the
// descriptors at their end.
class VSTBusSetupTest : public ::testing::Test
{
protected:
    VSTBusSetupTest()
    {
        // The device already exists here, although it is declared at the end of the class: member
        // initialisers run before the constructor's body.
        for (const char* name : {"Out 1", "Out 2", "Out 3"}) {
            auto* port = new PPort(interface, name);
            interface->addOutput(port, true);
        }
    }
    ~VSTBusSetupTest() override
    {
        // The mixer goes first, as its pins may be connected to ports of the device. Several tests
        // replace the mixer; they release the former one themselves, and this releases the one
        // that is current.
        mixer->release();
        interface->release();
    }

    VSTOutputChannel* output(int32_t index) const
    {
        return static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    PPort* port(int32_t index) const { return interface->getOutput(index); }
    // The identifier in its text form, which is what a stored connection holds under "PortId".
    static std::string idOf(const PPort* port)
    {
        PPortID id;
        port->getPortID(id);
        return id.text();
    }
    // The restored set-up describes a missing audio port of the identifier.
    static void describeMissingPort(const char* identifier)
    {
        // adopt() takes over the reference from new, so neither object needs a release, even when
        // the assertion below returns early.
        auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
        descriptor->id = PPortID(identifier);
        descriptor->type = "audio";
        auto setup = IPtr<FAttributes>::adopt(new FAttributes());
        // A failure here leaves only this helper, not the test that called it; the test goes on
        // without the descriptor.
        ASSERT_TRUE(setup->addStoredObject("PortDescriptors", *descriptor, true));
        PPortRegistry::instance().restoreDescriptors(*setup);
    }
    // The missing output port of the name comes back on the device.
    static PPort* bringBack(PDevice* device, const char* name)
    {
        auto* back = new PPort(device, name);
        // The flag is set before the port is added, so the port already carries it when the device
        // takes it in.
        back->setFlag(PPort::kSink, true);
        device->addInput(back, true);
        return back;
    }

    PDevice* interface = new PDevice("Interface");
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTBusSetupTest, TheStoredTreeHoldsNamesArrangementsPortsAndTheDefault)
{
    VstOpVelkorOutputBus* main = mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Surround", ASpeakerArrangement::k51, false);
    // Pin 1 is the right speaker of the stereo bus. Its entry below therefore names speaker 2:
    // pins count from 0, speaker codes from 1.
    ASSERT_TRUE(main->getPin(1)->connect(port(2)));
    mixer->setDefaultOutput(output(1)->getDriverBus());

    FAttributes* tree = new FAttributes();
    // The second argument chooses the direction: false stores the output busses, true the input
    // busses.
    ASSERT_TRUE(mixer->storeBusSetup(*tree, false));
    EXPECT_EQ(tree->getListCount("Busses"), 2);
    EXPECT_EQ(tree->getIntValue("Default Bus Index"), 1);
    // Each call steps to the next entry of the list, so the second call further down gives the
    // surround bus. The caller releases what it gets.
    FAttributes* first = tree->getNextSubAttributes("Busses");
    ASSERT_NE(first, nullptr);
    String name;
    first->getString("BusName", name);
    EXPECT_TRUE(name == ConstString("Main"));
    EXPECT_EQ(first->getIntValue("SpeakerArr"), ASpeakerArrangement::kStereo);
    // A pin without a connection makes no entry: the stereo bus has two pins but stores one
    // connection, and the surround bus stores none.
    ASSERT_EQ(first->getListCount("Connections"), 1);
    FAttributes* connection = first->getNextSubAttributes("Connections");
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(std::string(connection->getString8("PortId")), idOf(port(2)));
    EXPECT_EQ(connection->getIntValue("Speaker"), 2);
    connection->release();
    first->release();
    FAttributes* second = tree->getNextSubAttributes("Busses");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getIntValue("SpeakerArr"), ASpeakerArrangement::k51);
    EXPECT_EQ(second->getListCount("Connections"), 0);
    second->release();
    tree->release();
}

TEST_F(VSTBusSetupTest, RestoringAnewRebuildsTheBussesAndTheDefault)
{
    VstOpVelkorOutputBus* main = mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    ASSERT_TRUE(main->getPin(0)->connect(port(0)));
    ASSERT_TRUE(main->getPin(1)->connect(port(1)));
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    // The default is moved to the second bus, as the first one would be the default in the
    // restored mixer even if the stored index were ignored.
    mixer->setDefaultOutput(output(1)->getDriverBus());
    FAttributes* tree = new FAttributes();
    mixer->storeBusSetup(*tree, false);
    mixer->release();

    mixer = new VSTMixerDevice();
    // A bus that the tree does not know. Restoring anew has to remove it, so the count below is 2
    // and not 3.
    mixer->addOutputBusOfType("Leftover", ASpeakerArrangement::kMono, false);
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, false));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
    EXPECT_STREQ(output(0)->getDeviceNodeName(), "Main");
    EXPECT_STREQ(output(1)->getDeviceNodeName(), "Cue");
    EXPECT_TRUE(output(0)->getMainBus()->getName() == ConstString("Main"));
    EXPECT_EQ(output(0)->getArrangement()->getArrangementType(), ASpeakerArrangement::kStereo);
    EXPECT_TRUE(output(0)->getDriverBus()->getPin(0)->isConnectedTo(port(0)));
    EXPECT_TRUE(output(0)->getDriverBus()->getPin(1)->isConnectedTo(port(1)));
    // The second bus was stored without connections and must come back without them, rather than
    // with the first bus's ports.
    EXPECT_EQ(output(1)->getDriverBus()->getPin(0)->countConnections(), 0);
    EXPECT_EQ(mixer->getDefaultOutputChannel(), output(1));
    // The loading state must not outlast the call.
    EXPECT_FALSE(mixer->isProjectLoading());
    tree->release();
}

TEST_F(VSTBusSetupTest, RestoringOntoTheBussesThereAreReusesThoseOfEqualArrangement)
{
    FAttributes* tree = new FAttributes();
    {
        // A separate mixer writes the tree and is gone before the restore, so the tree is all that
        // connects the two.
        auto* source = new VSTMixerDevice();
        source->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        source->addOutputBusOfType("Surround", ASpeakerArrangement::k51, false);
        source->storeBusSetup(*tree, false);
        source->release();
    }
    // Equal to the stored "Main" in arrangement but not in name, while the mono bus matches no
    // entry. The first entry thus takes over "Old" and renames it, the second makes a 5.1 bus, and
    // "Mono" is removed: two busses remain.
    mixer->addOutputBusOfType("Old", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Mono", ASpeakerArrangement::kMono, false);
    VSTOutputChannel* kept = output(0);
    ASSERT_EQ(mixer->getDefaultOutputChannel(), kept);
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, true));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
    EXPECT_EQ(output(0), kept);
    EXPECT_STREQ(kept->getDeviceNodeName(), "Main");
    EXPECT_TRUE(kept->getMainBus()->getName() == ConstString("Main"));
    EXPECT_EQ(output(1)->getArrangement()->getArrangementType(), ASpeakerArrangement::k51);
    // The kept stereo bus stays the default; the mono bus no entry took is gone.
    EXPECT_EQ(mixer->getDefaultOutputChannel(), kept);
    // The bus must be gone from the collection as well, not just from the list of channels.
    EXPECT_EQ(mixer->getBusCollection()->findBusByName(busKindMask(kVstBusOutputChannel), "Mono"), nullptr);
    tree->release();
}

// A set-up recalled onto the busses there are brings back its default: the main mix it was
// stored with, whether that bus is reused or made anew, and the default the mixer had meanwhile
// does not stay.
TEST_F(VSTBusSetupTest, RestoringOntoTheBussesThereAreBringsBackTheStoredDefault)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    mixer->setDefaultOutput(output(1)->getDriverBus());
    FAttributes* tree = new FAttributes();
    mixer->storeBusSetup(*tree, false);
    ASSERT_EQ(tree->getIntValue("Default Bus Index"), 1);

    // The default is moved away from the stored one after storing; otherwise the last check would
    // pass even if restoring left the default alone.
    mixer->setDefaultOutput(output(0)->getDriverBus());
    ASSERT_EQ(mixer->getDefaultOutputChannel(), output(0));
    // Bus ids are never given twice, so they tell a reused bus from a new one wherever the
    // allocator puts it.
    const int32_t cue = output(1)->getDriverBus()->getBusUid();
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, true));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
    EXPECT_EQ(output(1)->getDriverBus()->getBusUid(), cue) << "reused";
    EXPECT_EQ(mixer->getDefaultOutputChannel(), output(1)) << "the stored main mix";
    tree->release();
}

// A set-up from elsewhere may hold an arrangement this program does not know (or a damaged
// number): that entry is skipped as one without arrangement, rather than made into a bus
// without speakers that takes the place, and the default, of a bus that was there.
TEST_F(VSTBusSetupTest, AnEntryOfAnArrangementWithoutSpeakersIsSkipped)
{
    // One code is too large and one negative, and each is tried with both ways of restoring.
    for (int32_t code : {99999, -3}) {
        for (bool keepExisting : {true, false}) {
            // The mixer is the same in all four rounds, so each starts by clearing the channels of
            // the round before.
            mixer->removeAllChannels();
            mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
            const int32_t main = output(0)->getDriverBus()->getBusUid();
            auto tree = IPtr<FAttributes>::adopt(new FAttributes());
            // The unknown entry comes first on purpose: were it made into a bus, that bus would
            // take index 0, ahead of the valid stereo entry.
            for (int32_t arrangement : {code, int32_t(ASpeakerArrangement::kStereo)}) {
                auto* entry = new FAttributes();
                entry->setString16("BusName", arrangement == code ? u"Unknown" : u"Main", true);
                entry->setInt("SpeakerArr", arrangement);
                tree->addSubAttributes("Busses", entry);
            }
            ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, keepExisting));
            ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1) << code << " " << keepExisting;
            EXPECT_STREQ(output(0)->getDeviceNodeName(), "Main") << code << " " << keepExisting;
            EXPECT_EQ(output(0)->getArrangement()->getArrangementType(), ASpeakerArrangement::kStereo) << code;
            // Compares two truths: the uid is the former one exactly when existing busses are
            // kept. Restoring anew makes another stereo bus of the same name, which only its uid
            // gives away.
            EXPECT_EQ(output(0)->getDriverBus()->getBusUid() == main, keepExisting)
                << "the bus there is stays: " << code;
        }
    }
}

TEST_F(VSTBusSetupTest, UnknownPortsLeaveTheirPinsUnconnected)
{
    FAttributes* tree = new FAttributes();
    auto* entry = new FAttributes();
    entry->setString16("BusName", u"Main", true);
    entry->setInt("SpeakerArr", ASpeakerArrangement::kStereo);
    auto* known = new FAttributes();
    const String knownId(idOf(port(0)).c_str());
    known->setString16("PortId", knownId.text16(), true);
    // Speaker 1 is the left one, so this entry belongs to pin 0; the two entries that cannot be
    // resolved both name speaker 2, pin 1.
    known->setInt("Speaker", 1);
    entry->addSubAttributes("Connections", known);
    auto* unknown = new FAttributes();
    // A well-formed identifier of a port that is neither present nor described to the registry,
    // while the next entry's text does not have the form of an identifier at all. Both leave the
    // pin unconnected without failing the restore.
    unknown->setString16("PortId", u"O|Gone Interface|Out 9", true);
    unknown->setInt("Speaker", 2);
    entry->addSubAttributes("Connections", unknown);
    auto* invalid = new FAttributes();
    invalid->setString16("PortId", u"rubbish", true);
    invalid->setInt("Speaker", 2);
    entry->addSubAttributes("Connections", invalid);
    tree->addSubAttributes("Busses", entry);
    // An entry with a name but no "SpeakerArr" makes no bus, so only one channel comes out of two
    // entries.
    auto* noArrangement = new FAttributes();
    noArrangement->setString16("BusName", u"Broken", true);
    tree->addSubAttributes("Busses", noArrangement);

    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, false));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    EXPECT_TRUE(output(0)->getDriverBus()->getPin(0)->isConnectedTo(port(0)));
    EXPECT_EQ(output(0)->getDriverBus()->getPin(1)->countConnections(), 0);
    // The tree holds no default index; the first bus becomes the default.
    EXPECT_EQ(mixer->getDefaultOutputChannel(), output(0));
    tree->release();
}

TEST_F(VSTBusSetupTest, AnUnknownPortTheSetUpDescribesIsStoodInForUntilItComesBack)
{
    PPortRegistry& registry = PPortRegistry::instance();
    describeMissingPort("O|Gone Interface|Out 9");
    // The registry outlives single tests, so the count is compared with this starting value and
    // not with a fixed number.
    const int32_t aliases = registry.countAliases();

    FAttributes* tree = new FAttributes();
    auto* entry = new FAttributes();
    entry->setString16("BusName", u"Main", true);
    entry->setInt("SpeakerArr", ASpeakerArrangement::kStereo);
    auto* unknown = new FAttributes();
    unknown->setString16("PortId", u"O|Gone Interface|Out 9", true);
    unknown->setInt("Speaker", 2);
    entry->addSubAttributes("Connections", unknown);
    tree->addSubAttributes("Busses", entry);
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, false));
    tree->release();
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    VstVelkorBusPin* pin = output(0)->getDriverBus()->getPin(1);
    ASSERT_EQ(pin->countConnections(), 1);
    EXPECT_EQ(pin->getConnection(0)->getDisplayName(), "Missing: Out 9");
    EXPECT_EQ(registry.countAliases(), aliases + 1);

    // The device and port names together have to give the described identifier again, "Gone
    // Interface" and "Out 9"; that is how the returning port is recognised.
    auto gone = IPtr<PDevice>::adopt(new PDevice("Gone Interface"));
    PPort* back = bringBack(gone, "Out 9");
    // The pin is on the real port as soon as the port is added, before any message is delivered.
    // The alias itself goes only with the posted messages, so the count is checked after their
    // delivery.
    EXPECT_TRUE(pin->isConnectedTo(back));
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
    // Takes the description out of the shared registry, so that a later test does not find this
    // port described.
    registry.clearDescriptors();
}

TEST_F(VSTBusSetupTest, AnEntryNoPinTakesMakesNoStandIn)
{
    PPortRegistry& registry = PPortRegistry::instance();
    // Aliases are dropped through posted messages. Any still waiting are delivered first, or the
    // count taken below could fall later for reasons that have nothing to do with this test.
    FMessenger::instance()->deliverPostedMessages();
    describeMissingPort("O|Gone|Out 9");
    const int32_t aliases = registry.countAliases();

    // Without a speaker, and with the centre speaker the stereo bus lacks.
    FAttributes* tree = new FAttributes();
    auto* entry = new FAttributes();
    entry->setString16("BusName", u"Main", true);
    entry->setInt("SpeakerArr", ASpeakerArrangement::kStereo);
    for (const bool withSpeaker : {false, true}) {
        auto* connection = new FAttributes();
        connection->setString16("PortId", u"O|Gone|Out 9", true);
        if (withSpeaker)
            connection->setInt("Speaker", 3);
        entry->addSubAttributes("Connections", connection);
    }
    tree->addSubAttributes("Busses", entry);
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, false));
    tree->release();
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    EXPECT_EQ(output(0)->getDriverBus()->getPin(0)->countConnections(), 0);
    EXPECT_EQ(output(0)->getDriverBus()->getPin(1)->countConnections(), 0);
    EXPECT_EQ(registry.countAliases(), aliases);

    auto gone = IPtr<PDevice>::adopt(new PDevice("Gone"));
    PPort* back = bringBack(gone, "Out 9");
    EXPECT_EQ(registry.findPortByID("O|Gone|Out 9"), back);
    registry.clearDescriptors();
}

// Builds an arrangement from single speaker codes, for sets that the tests do not take from a
// named type: {3} is the centre alone, {1, 2, 3} is left, right and centre.
ASpeakerArrangement speakerList(std::initializer_list<int32_t> types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

// The names of the bus's children: those of more than one speaker, or those of one.
std::vector<std::string> childNames(VstOpBus* bus, bool severalSpeakers)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < bus->countChildBusses(); ++i) {
        VstOpBus* child = bus->getChildBus(i);
        // Comparing the two truths lets one loop serve both groups. A 5.1 bus with an added
        // "Front" pair gives "Front" for true and its six single speakers for false.
        if ((child->getOutputArrangement(0)->countSpeakers() > 1) == severalSpeakers)
            names.emplace_back(child->getName().text8());
    }
    return names;
}

TEST_F(VSTBusSetupTest, ChildBussesOfSeveralSpeakersAreStoredAndReconciled)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::k51, false);
    VstOpBus* main = output(0)->getMainBus();
    ASpeakerArrangement front(ASpeakerArrangement::kStereo);
    ASpeakerArrangement centre = speakerList({3});
    // "Front" has two speakers and is stored. "Centre" has one and is not, so after restoring anew
    // just the six children that the bus makes by itself are there beside "Front".
    ASSERT_NE(main->createChildBus("Front", &front), nullptr);
    ASSERT_NE(main->createChildBus("Centre", &centre), nullptr);
    FAttributes* tree = new FAttributes();
    mixer->storeBusSetup(*tree, false);
    FAttributes* entry = tree->getNextSubAttributes("Busses");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->getListCount("ChildBusses"), 1) << "only children of more than one speaker are stored";
    entry->release();
    // Reading the entry above moved the tree's read position past its only bus. Without the reset
    // the restore would start behind it and find no entry.
    tree->resetReadPositions();

    // Anew: the child is made again.
    mixer->release();
    mixer = new VSTMixerDevice();
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, false));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    main = output(0)->getMainBus();
    const std::vector<std::string> speakerNames = {"Left", "Right", "Center", "Lfe", "Left Surround", "Right Surround"};
    ASSERT_EQ(childNames(main, true), std::vector<std::string>{"Front"});
    EXPECT_EQ(childNames(main, false), speakerNames) << "the new bus's per-speaker children";
    // The stored child is made after the bus's own six, so it is the last one.
    VstOpBus* restored = main->getChildBus(main->countChildBusses() - 1);
    EXPECT_TRUE(restored->getOutputArrangement(0)->hasSameSpeakers(front));

    // Onto the busses there are: the child of equal speakers is renamed, one no entry took goes
    // with its routes, a single speaker stays.
    restored->setName("Old Front");
    // A second child of several speakers, with no entry in the tree. The child renamed just above
    // must get its stored name back, which it can only do by its speakers, while this one must be
    // removed.
    ASpeakerArrangement lcr = speakerList({1, 2, 3});
    VstOpBus* extra = main->createChildBus("LCR", &lcr);
    ASSERT_NE(main->createChildBus("Centre", &centre), nullptr);
    ASSERT_NE(extra, nullptr);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(audio, nullptr);
    // Routes a channel to the child that is about to go, to see that the removal takes the route
    // with it.
    audio->getOutputBusValue()->setInt(extra->getBusUid());
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    ASSERT_EQ(audio->getOutputBus(), extra);
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, true));
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    EXPECT_EQ(childNames(main, true), std::vector<std::string>{"Front"});
    std::vector<std::string> singles = speakerNames;
    // The added centre child survives although the tree does not mention it: children of one
    // speaker are not stored, so their absence from the tree says nothing. It follows the bus's
    // own six in order.
    singles.push_back("Centre");
    EXPECT_EQ(childNames(main, false), singles);
    EXPECT_EQ(audio->getOutputBus(), nullptr) << "a route to a removed child bus stayed";
    mixer->removeChannel(audio);
    tree->release();
}

// An older set's connection: the port at an index of a driver device named in the entry.
FAttributes* olderConnection(const char16_t* deviceName, int32_t portIndex, int32_t speaker)
{
    // Holds no "PortId"; the device name and the index stand in its place. The index counts from 0
    // and the speaker from 1, so index 1 with speaker 1 puts the device's second port on the first
    // pin. The caller hands the result on to an entry.
    auto* connection = new FAttributes();
    connection->setString16("AudioDevice", deviceName, true);
    connection->setInt("PortIndex", portIndex);
    connection->setInt("Speaker", speaker);
    return connection;
}

TEST_F(VSTBusSetupTest, OlderSetsNameTheirPortsByDriverDeviceAndIndex)
{
    // Driver devices are looked up by name among this manager's children, so the card has to be
    // added before a set that names it is restored.
    auto* frontEnd = new PVelkorManager(nullptr);
    auto* card = new PDevice("Card");
    for (const char* name : {"In 1", "In 2"})
        card->addInput(new PPort(card, name), true);
    for (const char* name : {"Out 1", "Out 2"})
        card->addOutput(new PPort(card, name), true);
    ASSERT_TRUE(frontEnd->addChild(card));
    ASSERT_EQ(frontEnd->findDevice("Card"), card);

    // Pairs a direction with the port that index 1 has to lead to in it.
    struct Case
    {
        bool isInput;
        PPort* expected;
    };
    // The same index means different ports in the two directions: an output bus connects to the
    // device's inputs, an input bus to its outputs. Index 1 is therefore "In 2" for the output bus
    // and "Out 2" for the input bus.
    for (const Case& c : {Case{false, card->getInput(1)}, Case{true, card->getOutput(1)}}) {
        FAttributes* tree = new FAttributes();
        auto* entry = new FAttributes();
        entry->setString16("BusName", u"Old", true);
        entry->setInt("SpeakerArr", ASpeakerArrangement::kStereo);
        entry->addSubAttributes("Connections", olderConnection(u"Card", 1, 1));
        // Speaker 2 gets two entries that lead nowhere: a device the manager does not have, and
        // index 7 on a card with two ports each way.
        entry->addSubAttributes("Connections", olderConnection(u"Gone Card", 0, 2));
        entry->addSubAttributes("Connections", olderConnection(u"Card", 7, 2));
        tree->addSubAttributes("Busses", entry);
        ASSERT_TRUE(mixer->restoreBusSetup(*tree, c.isInput, false));
        VSTChannel* channel = static_cast<VSTChannel*>(mixer->getChannelOfKind(c.isInput ? kChannelInput : kChannelOutput, 0));
        ASSERT_NE(channel, nullptr);
        // Gives the bus that faces the driver for either direction, so both cases share the
        // checks.
        const VstOpVelkorBus* bus = channel->getDriverSideBus();
        EXPECT_TRUE(bus->getPin(0)->isConnectedTo(c.expected)) << c.isInput;
        EXPECT_EQ(bus->getPin(1)->countConnections(), 0) << "unknown devices and indexes connect nothing";
        tree->release();
    }
    // The mixer's pins are connected to the card's ports, so it goes before the manager that holds
    // the card. A new one takes its place because the fixture's destructor releases the mixer once
    // more.
    mixer->release();
    mixer = new VSTMixerDevice();
    frontEnd->release();
}

// The driver devices name themselves in UTF-8, or in bytes of the system code page, and a document
// gives a name beyond ASCII back as its characters: an older set's entry finds the device by them,
// as the track's port references do.
TEST_F(VSTBusSetupTest, AnOlderSetFindsADriverDeviceNamedBeyondAscii)
{
    auto* frontEnd = new PVelkorManager(nullptr);
    // The first name is UTF-8 of several characters beyond ASCII. The second ends in a lone byte
    // C9, which is not valid UTF-8 and so has to be read by the code page. Each stands beside the
    // characters that a document gives back for it.
    const struct
    {
        const char* device;
        const char16_t* stored;
    } cases[] = {
        {"Ger\xC3\xA4t \xE2\x80\x94 \xD0\x9A", u"Ger\u00E4t \u2014 \u041A"},
        {"Carte \xC9", u"Carte \u00C9"},
    };
    // Both cards stay with the manager, while the bus of the first round is replaced by restoring
    // anew, so channel 0 is the bus of the current round.
    for (const auto& c : cases) {
        auto* card = new PDevice(c.device);
        card->addInput(new PPort(card, "In 1"), true);
        ASSERT_TRUE(frontEnd->addChild(card));
        FAttributes* tree = new FAttributes();
        auto* entry = new FAttributes();
        entry->setString16("BusName", u"Old", true);
        entry->setInt("SpeakerArr", ASpeakerArrangement::kStereo);
        entry->addSubAttributes("Connections", olderConnection(c.stored, 0, 1));
        tree->addSubAttributes("Busses", entry);
        ASSERT_TRUE(mixer->restoreBusSetup(*tree, false, false));
        VSTChannel* channel = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
        ASSERT_NE(channel, nullptr);
        EXPECT_TRUE(channel->getDriverSideBus()->getPin(0)->isConnectedTo(card->getInput(0))) << c.device;
        tree->release();
    }
    // As in the test before, the busses go before the devices their pins are connected to, and the
    // fixture gets a mixer it can release.
    mixer->release();
    mixer = new VSTMixerDevice();
    frontEnd->release();
}

TEST_F(VSTBusSetupTest, InputBussesRoundTrip)
{
    VstOpVelkorInputBus* in = mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
    // An input bus takes its sound from an output of the device, and a mono bus has this one pin.
    ASSERT_TRUE(in->getPin(0)->connect(port(1)));
    mixer->addInputBusOfType("Line", ASpeakerArrangement::kStereo, false);
    FAttributes* tree = new FAttributes();
    mixer->storeBusSetup(*tree, true);
    // No default was set for the inputs, and the tree holds index 0.
    EXPECT_EQ(tree->getIntValue("Default Bus Index"), 0);
    mixer->release();
    mixer = new VSTMixerDevice();
    ASSERT_TRUE(mixer->restoreBusSetup(*tree, true, false));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 2);
    auto* mic = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    EXPECT_STREQ(mic->getDeviceNodeName(), "Mic");
    EXPECT_EQ(mic->getArrangement()->getArrangementType(), ASpeakerArrangement::kMono);
    EXPECT_TRUE(mic->getInputBus()->getPin(0)->isConnectedTo(port(1)));
    // The direction given to the restore holds: a tree of input busses makes no output channels.
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 0);
    tree->release();
}

} // namespace
} // namespace vorn
