// Tests of alias ports: what they take from their descriptor, descriptor matching and storing,
// the registry moving their connections to present ports and dropping them once unconnected,
// ports found by their names past stand-ins,
// stored references to missing ports resolved through the set-up's descriptors, and tracks'
// port references connected to present ports or stand-ins.
#include "devices/paliasport.h"
#include "devices/pdevice.h"
#include "devices/pport.h"
#include "devices/pportdescriptor.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "devices/pstudio.h"

#include "collect/fattributes.h"

#include "collect/fmessenger.h"
#include "collect/fnode.h"
#include "engine/mtrackconnection.h"
#include "engine/tests/testcommands.h"
#include "velkor/iaudioport.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// A port of a given type and subtype with an audio-port side answering a role; sink or source
// by its base.
template <class Base>
class RolePort : public Base, public IAudioPort
{
public:
    // The type, subtype and role pointers are kept as given, not copied, so they have to outlive
    // the port; the tests pass string literals. A null subtype is usual for the program's own
    // ports, such as a bus or track. A null role leaves the port without an audio side.
    RolePort(FNode* owner, const char* name, const char* type, const char* subType, const char16_t* role = nullptr)
        : Base(owner, name), type_(type), subType_(subType), role_(role)
    {
    }
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // Without a role the request falls through to the base, which knows nothing of IAudioPort.
        // A descriptor filled from such a port therefore gets an empty role, while a port made
        // with u"Right" yields "Right".
        if (role_ && obj && answerInterface<IAudioPort>(this, iid, obj))
            return kResultOk;
        return Base::queryInterface(iid, obj);
    }
    // Both bases bring their own counting methods. Forwarding them to Base gives the port a single
    // count, so a reference taken through the audio side keeps the whole object alive.
    uint32_t addRef() override { return Base::addRef(); }
    uint32_t release() override { return Base::release(); }
    const char* getType() const override { return type_; }
    const char* getSubType() const override { return subType_; }
    float* getBuffer() override { return nullptr; }
    int32_t getLatency() override { return 0; }
    void setSpeaker(int32_t) override {}
    int32_t getSpeaker() override { return kNoSpeaker; }
    const char16_t* getSpeakerName() override { return role_; }

private:
    const char* type_;
    const char* subType_;
    const char16_t* role_;
};

// Builds a descriptor from the text form of an identifier: direction letter, device, port, parted
// by bars. The port is what follows the last bar, so "O|Rack|A|Out 2" means port "Out 2" of device
// "Rack|A". An empty text or an unknown letter gives an invalid identifier, which some tests want.
// The default subtype "system" is the one the registry tests look for when a stored reference is
// resolved.
IPtr<PPortDescriptor> describe(const char* id, const char* type, const char* subType = "system",
                               const char* userName = "", const char* sysName = "", const char* role = "")
{
    auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
    descriptor->id = PPortID(id);
    descriptor->type = type;
    descriptor->subType = subType;
    descriptor->userName = userName;
    descriptor->sysName = sysName;
    descriptor->role = role;
    return descriptor;
}

// The registry does not drop an emptied alias port at once but posts a check to itself. Tests call
// this first, so that checks left by earlier tests do not disturb the counts they start from, and
// again wherever a posted check is meant to run.
void deliverMessages()
{
    FMessenger::instance()->deliverPostedMessages();
}

// Looks at the queue without delivering, so a test can tell that a check is due while the alias
// port is still listed.
bool checkIsPosted()
{
    return FMessenger::instance()->hasMessages(&PPortRegistry::instance(), "CheckAliasPort");
}

TEST(PAliasPort, TakesNamesDirectionAndIdentityFromItsDescriptor)
{
    // The rows differ in which names are filled. The display name takes the user name or the
    // system name where there is one and falls back to the port's name, while getName stays with
    // the identifier: row two is "In 1" by name but shows "Missing: Mains".
    const struct
    {
        const char* id;
        const char* userName;
        const char* sysName;
        const char* name;
        const char* device;
        bool input;
        const char* display;
    } cases[] = {
        {"O|Box|Out 1", "", "", "Out 1", "Box", false, "Missing: Out 1"},
        {"I|Box|In 1", "Mains", "", "In 1", "Box", true, "Missing: Mains"},
        {"O|Rack|A|Out 2", "", "Analog 2", "Out 2", "Rack|A", false, "Missing: Analog 2"},
    };
    for (const auto& c : cases) {
        auto alias = IPtr<PAliasPort>::adopt(new PAliasPort(describe(c.id, "audio", "system", c.userName, c.sysName)));
        EXPECT_EQ(std::string(alias->getName()), c.name) << c.id;
        std::string device;
        EXPECT_TRUE(alias->getDeviceName(device));
        EXPECT_EQ(device, c.device) << c.id;
        EXPECT_EQ(alias->isInput(), c.input) << c.id;
        EXPECT_TRUE(alias->hasFlag(PPort::kSeveralConnections));
        EXPECT_EQ(alias->getDisplayName(), c.display) << c.id;
        EXPECT_STREQ(alias->getType(), "audio");
        EXPECT_STREQ(alias->getSubType(), "alias");
        EXPECT_STREQ(alias->getAliasedSubType(), "system");
        PPortID id;
        ASSERT_TRUE(alias->getPortID(id));
        EXPECT_EQ(id.text(), c.id);
        EXPECT_TRUE(alias->isTypeOf("PAliasPort"));
        EXPECT_TRUE(alias->isTypeOf("PPort"));
    }
    // Without a valid identifier: no name, no device, and no identifier of its own either.
    auto nameless = IPtr<PAliasPort>::adopt(new PAliasPort(describe("", "midi")));
    std::string device;
    PPortID id;
    // The name is an empty string rather than null, so callers can compare or print it, and the
    // display name is then just the prefix.
    EXPECT_STREQ(nameless->getName(), "");
    EXPECT_FALSE(nameless->getDeviceName(device));
    EXPECT_FALSE(nameless->getPortID(id));
    EXPECT_EQ(nameless->getDisplayName(), "Missing: ");
}

TEST(PAliasPort, ItsAudioSideAnswersTheRoleAndNothingElse)
{
    auto alias = IPtr<PAliasPort>::adopt(new PAliasPort(describe("O|Box|Out 1", "audio", "system", "", "", "Left")));
    // The audio side is asked for through PPort, as code holding just a plain port would reach it.
    IPtr<IAudioPort> audio = queryInterface<IAudioPort>(static_cast<PPort*>(alias.get()));
    ASSERT_TRUE(audio);
    EXPECT_EQ(std::u16string(audio->getSpeakerName()), u"Left");
    EXPECT_EQ(audio->getBuffer(), nullptr);
    EXPECT_EQ(audio->getLatency(), 0);
    audio->setSpeaker(3);
    EXPECT_EQ(audio->getSpeaker(), IAudioPort::kNoSpeaker);
    EXPECT_EQ(PPortDescriptor::roleOf(*alias), "Left");
}

// Directions are seen from the system. A PInput receives what the program sends, so it stands for
// an output of the system and has "O" in its identifier; a POutput is the opposite, "I". The
// descriptors here all name "Box", while the ports, but for one, belong to "Other": a match by
// name does not need the same device.
TEST(PPortDescriptor, MatchesByNameUserNameSystemNameAndOnlyWithUseRoleByRole)
{
    auto box = IPtr<FNode>::adopt(new FNode("Box", nullptr));
    auto other = IPtr<FNode>::adopt(new FNode("Other", nullptr));
    auto sameName = IPtr<PPort>::adopt(new RolePort<PInput>(other.get(), "Out 1", "audio", "system"));
    auto renamed = IPtr<PPort>::adopt(new RolePort<PInput>(other.get(), "Out 9", "audio", "system"));
    // The port's own name, "Out 9", is in none of the descriptors, so a match with this port can
    // come from the user name alone.
    renamed->setUserName("Mains");
    auto roleElsewhere = IPtr<PPort>::adopt(new RolePort<PInput>(other.get(), "Out 7", "audio", "system", u"Left"));
    // Has the same role as the port before but sits on the device the descriptor names. A role
    // match is meant for a replacement on another device, so this one is refused even with useRole
    // set.
    auto roleOnBox = IPtr<PPort>::adopt(new RolePort<PInput>(box.get(), "Out 8", "audio", "system", u"Left"));
    auto wrongDirection = IPtr<PPort>::adopt(new RolePort<POutput>(other.get(), "Out 1", "audio", "system"));
    auto wrongType = IPtr<PPort>::adopt(new RolePort<PInput>(other.get(), "Out 1", "midi", "system"));
    auto wrongSubType = IPtr<PPort>::adopt(new RolePort<PInput>(other.get(), "Out 1", "audio", "merged"));
    const auto byName = describe("O|Box|Out 1", "audio");
    // The capitals in type and subtype are deliberate: the row that expects a match with the
    // lower-case port shows that both are compared without regard to case.
    const auto byUserName = describe("O|Box|Out 2", "Audio", "System", "Mains");
    const auto byRole = describe("O|Box|Out 3", "audio", "system", "", "", "Left");
    // "X" is no direction, so the identifier is invalid and the descriptor matches nothing, not
    // even a port whose name, type and subtype all agree.
    const auto invalid = describe("X|Box|Out 1", "audio");
    // Each refused row departs from a matching one in a point that matters: name, role switched
    // off, device, direction, type, subtype or validity of the identifier.
    const struct
    {
        PPortDescriptor* descriptor;
        PPort* port;
        bool useRole;
        bool matches;
    } cases[] = {
        {byName, sameName, false, true},         {byName, renamed, false, false},
        {byUserName, renamed, false, true},      {byRole, roleElsewhere, false, false},
        {byRole, roleElsewhere, true, true},     {byRole, roleOnBox, true, false},
        {byName, wrongDirection, false, false},  {byName, wrongType, false, false},
        {byName, wrongSubType, false, false},    {invalid, sameName, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.descriptor->matches(*c.port, c.useRole), c.matches)
            << c.descriptor->id.text() << " against " << c.port->getName() << (c.useRole ? " with role" : "");
}

TEST(PPortDescriptor, DescribingAnAliasPortDescribesThePortItStandsFor)
{
    auto owner = IPtr<FNode>::adopt(new FNode("Box", nullptr));
    auto port = IPtr<PPort>::adopt(new RolePort<PInput>(owner.get(), "Out 1", "audio", "system", u"Right"));
    auto described = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
    // The chain runs port, descriptor, alias port, second descriptor. The second has to equal the
    // first, or a set-up saved while the device is away would lose the description of the real
    // port.
    described->fillFromPort(*port);
    EXPECT_EQ(described->id.text(), "O|Box|Out 1");
    EXPECT_EQ(described->type, "audio");
    EXPECT_EQ(described->subType, "system");
    EXPECT_EQ(described->role, "Right");
    EXPECT_EQ(described->sysName, "");
    auto alias = IPtr<PAliasPort>::adopt(new PAliasPort(described));
    auto again = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
    again->fillFromPort(*alias);
    EXPECT_EQ(again->id.text(), "O|Box|Out 1");
    // Taken from the alias port's aliased subtype. If its own subtype "alias" were written
    // instead, the descriptor would no longer match the real port, which the last check of this
    // test asks for.
    EXPECT_EQ(again->subType, "system");
    EXPECT_EQ(again->role, "Right");
    EXPECT_TRUE(again->matches(*port, false));
}

// A registered device port with peers connected to it, for the round trips below.
struct ConnectedPort
{
    // The port is registered before its own peers are connected. Registering already moves over
    // the connections of an alias port with the same identifier, so those come first and the two
    // peers made here are added to them. It is a PMultiInput because it has to take several
    // connections.
    ConnectedPort(const char* device, const char* name)
    {
        owner = IPtr<FNode>::adopt(new FNode(device, nullptr));
        port = IPtr<PPort>::adopt(new RolePort<PMultiInput>(owner.get(), name, "audio", "system"));
        PPortRegistry::instance().registerPort(port);
        for (auto& peer : peers) {
            peer = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "bus", "audio", nullptr));
            peer->connect(port);
        }
    }
    ~ConnectedPort()
    {
        // A test may have taken the peers away and set them to null, so that they outlive the
        // fixture's clean-up. Peers still held here are disconnected wherever they are connected
        // by now, which can be an alias port instead of this port.
        for (auto& peer : peers)
            if (peer)
                peer->disconnectAll();
        // Removes what is left, such as connections taken over from an alias port, before the port
        // leaves the registry that outlives the test.
        port->disconnectAll();
        PPortRegistry::instance().unregisterPort(port);
    }

    IPtr<FNode> owner;
    IPtr<PPort> port;
    IPtr<PPort> peers[2];
};

TEST(PPortRegistry, PortComingBackTakesTheConnectionsOfItsAliasPort)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    // The registry is a single shared instance, so the tests compare with the counts found at the
    // start instead of assuming zero.
    const int32_t aliases = registry.countAliases();
    const int32_t ports = registry.countPorts();
    // Declared outside the inner block and holding a reference, so the alias port can still be
    // examined after the registry has let go of it.
    IPtr<PAliasPort> alias;
    {
        ConnectedPort gone("Round Trip Box", "Out 1");
        // With true the alias port is made if there is none and the connections move to it in
        // their order; with false, as in the check below, it is just looked up.
        alias = registry.getAliasFor(gone.port, true);
        ASSERT_TRUE(alias);
        EXPECT_EQ(registry.getAliasFor(gone.port, false), alias.get());
        EXPECT_EQ(gone.port->countConnections(), 0);
        ASSERT_EQ(alias->countConnections(), 2);
        EXPECT_EQ(alias->getConnection(0), gone.peers[0].get());
        EXPECT_TRUE(alias->hasFlag(PPort::kRegistered));
        EXPECT_GT(alias->getNumber(), 0);
        EXPECT_EQ(registry.countAliases(), aliases + 1);
        // The peers stay with the alias port while the device port goes.
        IPtr<PPort> peers[2] = {gone.peers[0], gone.peers[1]};
        // Once the device port is out of the registry, its identifier leads to the alias port. The
        // fixture's destructor unregisters the port again at the end of the block, and the port
        // count checked last shows that this second call changes nothing.
        registry.unregisterPort(gone.port);
        gone.peers[0] = gone.peers[1] = nullptr;
        EXPECT_EQ(registry.findPortByID("O|Round Trip Box|Out 1"), alias.get());

        // Registering inside this constructor moves the two connections of the alias port, then
        // the constructor connects its own two peers, hence four on the port and none on the alias
        // port.
        ConnectedPort back("Round Trip Box", "Out 1");
        EXPECT_EQ(alias->countConnections(), 0);
        EXPECT_EQ(back.port->countConnections(), 4);
        EXPECT_TRUE(back.port->isConnectedTo(peers[0]));
        EXPECT_TRUE(back.port->isConnectedTo(peers[1]));
        // Losing the connections posts the check; the alias port stays listed until the message is
        // delivered, which is why the count is compared after the delivery and not here.
        EXPECT_TRUE(checkIsPosted());
        // The emptied alias port is still listed before the port came back, which is found.
        EXPECT_EQ(registry.findAlias("O|Round Trip Box|Out 1"), back.port.get());
        deliverMessages();
        EXPECT_EQ(registry.countAliases(), aliases);
        EXPECT_FALSE(alias->hasFlag(PPort::kRegistered));
        EXPECT_EQ(registry.findPortByID("O|Round Trip Box|Out 1"), back.port.get());
        for (auto& peer : peers)
            peer->disconnectAll();
    }
    EXPECT_EQ(registry.countPorts(), ports);
}

TEST(PPortRegistry, PortComingBackReplacesAnAliasPortWithoutConnections)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    IPtr<PAliasPort> alias = registry.createAlias(describe("O|Quiet Box|Out 2", "audio"));
    ASSERT_EQ(registry.findPortByID("O|Quiet Box|Out 2"), alias.get());
    {
        ConnectedPort back("Quiet Box", "Out 2");
        // For a moment both are listed under the same identifier. The lookup has to prefer the
        // present port even before the check has run.
        EXPECT_EQ(registry.findPortByID("O|Quiet Box|Out 2"), back.port.get());
        EXPECT_TRUE(checkIsPosted());
        deliverMessages();
        EXPECT_EQ(registry.countAliases(), aliases);
        EXPECT_FALSE(alias->hasFlag(PPort::kRegistered));
    }
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
}

// A stand-in for a port a project names, made while a device's MIDI port waited for a port of
// those names, does not keep the port that comes back from the one waiting: the names find the
// present port before a stand-in, as the identifiers do.
TEST(PPortRegistry, APortComingBackReachesThePortWaitingForItPastTheStandInOfItsNames)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    IPtr<PPort> own = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "remote", "midi", nullptr));
    EXPECT_FALSE(registry.connectToPeer(*own, "Wish Box", "Out 2"));
    ASSERT_TRUE(registry.isWaitingForPeer(own.get()));
    IPtr<PAliasPort> alias = registry.createAlias(describe("O|Wish Box|Out 2", "midi"));
    ASSERT_TRUE(alias);
    {
        auto owner = IPtr<FNode>::adopt(new FNode("Wish Box", nullptr));
        auto back = IPtr<PPort>::adopt(new RolePort<PMultiInput>(owner.get(), "Out 2", "midi", "system"));
        ASSERT_TRUE(registry.registerPort(back));
        EXPECT_TRUE(own->isConnectedTo(back.get())) << "the waiting port took the port that came";
        EXPECT_FALSE(own->isConnectedTo(alias.get()));
        EXPECT_FALSE(registry.isWaitingForPeer(own.get()));
        EXPECT_EQ(registry.findPeer(*own, "Wish Box", "Out 2"), back.get());
        own->disconnectAll();
        // The registry outlives this test, so no wish of the local port may remain in it.
        registry.forgetWishesOf(own.get());
        registry.unregisterPort(back);
    }
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
}

// A name whose characters' code-page bytes are themselves UTF-8 is no form a document gives back
// for a name outside UTF-8 (such bytes it keeps as they are): "\xC3\x83\xC2\xA4" ("\u00C3\u00A4")
// finds its own port, never the port named by those bytes ("\u00E4"), for the port or its device.
TEST(PPortRegistry, ANameDoesNotFindThePortNamedByItsCodePageBytesWhenThoseAreUtf8)
{
    PPortRegistry& registry = PPortRegistry::instance();
    IPtr<PPort> own = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "remote", "midi", nullptr));
    // Device and port both carry the two bytes C3 A4, so each lookup below can change one of the
    // two names and leave the other right. The first lookup, with both right, shows that the port
    // can be found at all.
    auto owner = IPtr<FNode>::adopt(new FNode("Box \xC3\xA4", nullptr));
    auto other = IPtr<PPort>::adopt(new RolePort<PMultiInput>(owner.get(), "Out \xC3\xA4", "midi", "system"));
    ASSERT_TRUE(registry.registerPort(other));
    EXPECT_EQ(registry.findPeer(*own, "Box \xC3\xA4", "Out \xC3\xA4"), other.get());
    EXPECT_EQ(registry.findPeer(*own, "Box \xC3\xA4", "Out \xC3\x83\xC2\xA4"), nullptr);
    EXPECT_EQ(registry.findPeer(*own, "Box \xC3\x83\xC2\xA4", "Out \xC3\xA4"), nullptr);
    registry.unregisterPort(other);
}

TEST(PPortRegistry, MissingPortsOfTheTypeGoToTheFirstPresentPortTheirDescriptorMatches)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    PAliasPort* audio = registry.createAlias(describe("O|Unplugged Box|Out 5", "audio"));
    PAliasPort* midi = registry.createAlias(describe("O|Unplugged Box|Out 5", "midi"));
    auto peerOfAudio = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "bus", "audio", nullptr));
    auto peerOfMidi = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "track", "midi", nullptr));
    ASSERT_TRUE(peerOfAudio->connect(audio));
    ASSERT_TRUE(peerOfMidi->connect(midi));
    {
        // Other devices with a port of that name: the first one registered takes the audio
        // connection; the MIDI stand-in is not of the type asked for.
        ConnectedPort first("First Box", "Out 5");
        ConnectedPort second("Second Box", "Out 5");
        registry.checkMissingPorts(false, "Audio");
        EXPECT_EQ(audio->countConnections(), 0);
        EXPECT_TRUE(first.port->isConnectedTo(peerOfAudio));
        EXPECT_FALSE(second.port->isConnectedTo(peerOfAudio));
        EXPECT_TRUE(midi->isConnectedTo(peerOfMidi));
        deliverMessages();
        EXPECT_EQ(registry.countAliases(), aliases + 1);
        peerOfAudio->disconnectAll();
    }
    peerOfMidi->disconnectAll();
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
}

TEST(PPortRegistry, AliasPortGoesOnlyWhenItsLastConnectionIsRemoved)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    IPtr<PAliasPort> alias = registry.createAlias(describe("I|Lonely Box|In 1", "audio"));
    IPtr<PPort> peers[2];
    for (auto& peer : peers) {
        peer = IPtr<PPort>::adopt(new RolePort<PInput>(nullptr, "bus", "audio", nullptr));
        ASSERT_TRUE(alias->connect(peer));
    }
    // One of two connections is left, so no check is posted and the alias port stays.
    alias->disconnect(peers[0]);
    EXPECT_FALSE(checkIsPosted());
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases + 1);
    // Connected again before the check arrives: it stays.
    alias->disconnect(peers[1]);
    EXPECT_TRUE(checkIsPosted());
    ASSERT_TRUE(alias->connect(peers[1]));
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases + 1);
    // An explicit removal is refused too while there is a connection.
    EXPECT_FALSE(registry.removeAlias(alias));
    // This time the connection is taken away from the other side; the alias port notices that as
    // well and posts the check.
    peers[1]->disconnect(alias);
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
    EXPECT_EQ(registry.findPortByID("I|Lonely Box|In 1"), nullptr);
    EXPECT_FALSE(alias->hasFlag(PPort::kRegistered));
    // A port the registry did not make is never dropped as an alias port.
    EXPECT_FALSE(registry.removeAlias(peers[0]));
}

TEST(PPortRegistry, AliasPortsOfADeviceAreDisconnectedAndDroppedTogether)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    PAliasPort* first = registry.createAlias(describe("O|Dropped Box|Out 1", "audio"));
    registry.createAlias(describe("I|Dropped Box|In 1", "audio"));
    // The name begins with that of the device dropped first, so a comparison by prefix would
    // wrongly take this one along.
    registry.createAlias(describe("O|Dropped Box 2|Out 1", "audio"));
    auto peer = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "bus", "audio", nullptr));
    ASSERT_TRUE(peer->connect(first));
    // Works at once and not through a posted check: the connection is gone and the count lower
    // before any message is delivered. The pointer to the first alias port is not to be used from
    // here on.
    registry.removeDeviceAliases("Dropped Box");
    EXPECT_EQ(peer->countConnections(), 0);
    EXPECT_EQ(registry.countAliases(), aliases + 1);
    EXPECT_EQ(registry.findPortByID("O|Dropped Box|Out 1"), nullptr);
    EXPECT_NE(registry.findPortByID("O|Dropped Box 2|Out 1"), nullptr);
    registry.removeDeviceAliases("Dropped Box 2");
    EXPECT_EQ(registry.countAliases(), aliases);
    // Runs whatever checks the disconnecting may have posted, so that none is left for the next
    // test.
    deliverMessages();
}

// A device that answers its one input for that port name whatever device name it is asked
// with, as a device whose ports go by several names; counts the questions.
class AnsweringDevice : public PDevice
{
public:
    using PDevice::PDevice;
    // The count goes up before anything is examined, so a question that finds nothing counts too.
    // The device name is ignored on purpose; the port is given back only for an input, when the
    // device has one and the names agree exactly.
    PPort* findPort(const char* deviceName, const char* portName, bool input) const override
    {
        ++asked;
        PPort* own = getInput(0);
        return input && own && portName && std::string(portName) == own->getName() ? own : nullptr;
    }
    // Mutable because findPort is const; the test sets it back to zero before each case.
    mutable int32_t asked = 0;
};

// Makes the reference straight from the given bytes, without passing through a document. Compared
// with referenceReadBack, this keeps names outside UTF-8 unchanged.
MTrackConnection portReference(const char* device, const char* port)
{
    MTrackConnection connection;
    connection.type = MTrackConnection::kPort;
    connection.deviceName = FString(device);
    connection.portName = FString(port);
    return connection;
}

// A port reference of the names as a project document gives it back: stored, written and read
// back; a reference of no port when a step fails.
MTrackConnection referenceReadBack(const char* device, const char* port)
{
    MTrackConnection connection;
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    if (!stored->setString8("Device Name", device, true) || !stored->setString8("Port Name", port, true))
        return connection;
    IPtr<FAttributes> file = test::storedAndReadBack(*stored);
    // Read as 16-bit texts and turned back into 8-bit ones below, which is the way the names of a
    // stored track take. The lookup has to accept the names in the form this conversion leaves
    // them in.
    String deviceText;
    String portText;
    if (!file || !file->getString("Device Name", deviceText) || !file->getString("Port Name", portText))
        return connection;
    connection.type = MTrackConnection::kPort;
    connection.deviceName = FString(deviceText);
    connection.portName = FString(portText);
    return connection;
}

// A track's connection as a project document gives it back: names beyond ASCII are 16-bit texts
// there, and still name the system's port, whose names are UTF-8.
TEST(PPortRegistry, AReferenceReadFromAProjectDocumentFindsThePortNamedBeyondAscii)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    // The names mix UTF-8 sequences of two, three and four bytes. The four-byte one needs a
    // surrogate pair in a 16-bit text, so both lengths of 16-bit characters are covered on the way
    // through the document.
    const char* const device = "Ger\xC3\xA4t \xD0\x9A\xD0\xBB";
    const char* const name = "Eingang \xE2\x82\xAC \xF0\x9F\x8E\xB9";
    auto box = IPtr<FNode>::adopt(new FNode(device, nullptr));
    auto input = IPtr<PPort>::adopt(new RolePort<PInput>(box.get(), name, "refbus", "extern"));
    ASSERT_TRUE(registry.registerPort(input));
    const MTrackConnection connection = referenceReadBack(device, name);
    ASSERT_EQ(connection.type, MTrackConnection::kPort);
    auto track = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "track out", "refbus", nullptr));
    EXPECT_TRUE(registry.connectByReference(track, connection));
    EXPECT_TRUE(track->isConnectedTo(input));
    track->disconnectAll();
    registry.unregisterPort(input);
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases);
}

// A device naming itself in Latin-1 gives names that are not UTF-8, and a project document gives
// them back as their characters. A reference read so while the device is unplugged connects to a
// stand-in; plugged in again, its port takes the stand-in's connection as a port named in UTF-8
// does.
TEST(PPortRegistry, APortNamedOutsideUtf8ComingBackTakesTheConnectionOfTheStandInOfAReadReference)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    // The rows put bytes outside UTF-8 in both names, in the port's alone and in the device's
    // alone. Some literals are split because a hex escape takes in all hex digits that follow:
    // without the break, the "a" after \xE9 in the first device name would belong to the escape.
    const struct
    {
        const char* device;
        const char* port;
    } cases[] = {
        {"Cr\xE9" "ation", "Sortie \xC9\xFF"},
        {"Plain Box", "Entr\xE9" "e"},
        {"Bo\xEEte", "Out 1"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.device) + " / " + c.port;
        const MTrackConnection connection = referenceReadBack(c.device, c.port);
        ASSERT_EQ(connection.type, MTrackConnection::kPort) << what;
        auto track = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "track out", "refbus", nullptr));
        ASSERT_TRUE(registry.connectByReference(track, connection)) << what;
        ASSERT_EQ(track->countConnections(), 1) << what;
        ASSERT_TRUE(track->getConnection(0)->isTypeOf("PAliasPort")) << what;
        // Another track's reference keeps the bytes (the binary project form): a stand-in of its
        // own, which the port takes over too.
        auto other = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "track out", "refbus", nullptr));
        ASSERT_TRUE(registry.connectByReference(other, portReference(c.device, c.port))) << what;
        ASSERT_EQ(other->countConnections(), 1) << what;
        ASSERT_NE(other->getConnection(0), track->getConnection(0)) << what;

        auto unplugged = IPtr<FNode>::adopt(new FNode(c.device, nullptr));
        // A PMultiInput, since the port has to take the connections of both tracks.
        auto back = IPtr<PPort>::adopt(new RolePort<PMultiInput>(unplugged.get(), c.port, "refbus", "extern"));
        ASSERT_TRUE(registry.registerPort(back)) << what;
        for (PPort* own : {track.get(), other.get()}) {
            EXPECT_TRUE(own->isConnectedTo(back)) << what;
            EXPECT_EQ(own->countConnections(), 1) << what;
            own->disconnectAll();
        }
        registry.unregisterPort(back);
        deliverMessages();
        EXPECT_EQ(registry.countAliases(), aliases) << what;
    }
}

TEST(PPortRegistry, ConnectingByReferenceFindsTheNamedPortOrAStandInUntilItComesBack)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    // Devices and their ports are created with plain pointers and handed to the studio's tree; the
    // test does not release them itself. The child is put under the rack first, which gives it the
    // path "Ref Rack\Ref Child" used in the cases.
    auto* rack = new PDevice("Ref Rack", "Ref Rack");
    auto* child = new PDevice("Ref Child", "Ref Child");
    ASSERT_TRUE(rack->addChild(child));
    ASSERT_TRUE(studio->addDevice(rack, 0));
    // Belongs to a device of the studio and is never registered here, so it can be found only by
    // following the device path.
    auto* childIn = new RolePort<PInput>(child, "Child In", "refbus", "extern");
    ASSERT_TRUE(child->addInput(childIn, false));
    auto* answering = new AnsweringDevice("Ref Answers", "Ref Answers");
    ASSERT_TRUE(studio->addDevice(answering, 0));
    auto* answered = new RolePort<PInput>(answering, "Any In", "refbus", "extern");
    ASSERT_TRUE(answering->addInput(answered, false));
    // Registered: an output of the system and an input of the system.
    auto box = IPtr<FNode>::adopt(new FNode("Ref Box", nullptr));
    auto output = IPtr<PPort>::adopt(new RolePort<PInput>(box.get(), "In 1", "refbus", "extern"));
    auto input = IPtr<PPort>::adopt(new RolePort<POutput>(box.get(), "Src 1", "refbus", "extern"));
    ASSERT_TRUE(registry.registerPort(output));
    ASSERT_TRUE(registry.registerPort(input));

    enum Found { kOutput, kInput, kChildIn, kAnswered, kStandIn };
    struct Case
    {
        // Chooses the track's side: true makes a receiving port, which looks for an input of the
        // system, false a sending one.
        bool sink;
        const char* device;
        const char* port;
        Found found;
        // How often the answering device is expected to be questioned. It tells apart lookups that
        // end at a registered port or at the device of the path from those that go on to ask the
        // devices.
        int32_t asked;
    };
    const Case cases[] = {
        {false, "Ref Box", "In 1", kOutput, 0},
        // A sink is connected to an input of the system.
        {true, "Ref Box", "Src 1", kInput, 0},
        {false, "Ref Rack\\Ref Child", "Child In", kChildIn, 0},
        // The device of the path has no such port: the other devices are not asked.
        {false, "Ref Rack\\Ref Child", "Any In", kStandIn, 0},
        // No device at the path: every device is asked.
        {false, "Ref Rack\\Gone", "Any In", kAnswered, 1},
        {false, "Ref Elsewhere", "Any In", kAnswered, 1},
        {false, "Ref Unplugged", "Out 1", kStandIn, 1},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.device) + " / " + c.port;
        answering->asked = 0;
        IPtr<PPort> own = c.sink ? IPtr<PPort>::adopt(new RolePort<PMultiInput>(nullptr, "track in", "refbus", nullptr))
                                 : IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "track out", "refbus", nullptr));
        EXPECT_TRUE(registry.connectByReference(own, portReference(c.device, c.port))) << what;
        ASSERT_EQ(own->countConnections(), 1) << what;
        PPort* peer = own->getConnection(0);
        PPort* const expected[] = {output, input, childIn, answered, nullptr};
        if (c.found == kStandIn) {
            ASSERT_TRUE(peer->isTypeOf("PAliasPort")) << what;
            PPortID id;
            ASSERT_TRUE(peer->getPortID(id));
            EXPECT_EQ(id.text(), (c.sink ? "I|" : "O|") + std::string(c.device) + "|" + c.port) << what;
            EXPECT_TRUE(peer->isType("refbus")) << what;
            EXPECT_NE(peer->isInput(), own->isInput()) << what;
        } else {
            EXPECT_EQ(peer, expected[c.found]) << what;
        }
        EXPECT_EQ(answering->asked, c.asked) << what;
        own->disconnectAll();
        deliverMessages();
        EXPECT_EQ(registry.countAliases(), aliases) << what << ": the unused stand-in went";
    }

    // The interface is plugged in again: its port takes the connection of the stand-in.
    auto track = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "track out", "refbus", nullptr));
    // The same reference as the last case above, but now the connection is kept until the device
    // is back.
    ASSERT_TRUE(registry.connectByReference(track, portReference("Ref Unplugged", "Out 1")));
    PPort* standIn = track->getConnection(0);
    ASSERT_TRUE(standIn && standIn->isTypeOf("PAliasPort"));
    auto unplugged = IPtr<FNode>::adopt(new FNode("Ref Unplugged", nullptr));
    auto back = IPtr<PPort>::adopt(new RolePort<PInput>(unplugged.get(), "Out 1", "refbus", "extern"));
    ASSERT_TRUE(registry.registerPort(back));
    EXPECT_TRUE(track->isConnectedTo(back));
    EXPECT_EQ(track->countConnections(), 1);
    deliverMessages();
    EXPECT_EQ(registry.countAliases(), aliases);

    // A reference of another kind or without a name connects nothing; without a port it fails.
    auto other = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "track out", "refbus", nullptr));
    MTrackConnection device = portReference("Ref Box", "In 1");
    device.type = MTrackConnection::kDevice;
    EXPECT_TRUE(registry.connectByReference(other, device));
    EXPECT_TRUE(registry.connectByReference(other, portReference("Ref Box", "")));
    EXPECT_EQ(other->countConnections(), 0);
    EXPECT_FALSE(registry.connectByReference(nullptr, portReference("Ref Box", "In 1")));
    EXPECT_EQ(registry.countAliases(), aliases);

    track->disconnectAll();
    // The registered ports are local to this test while the registry is shared, so they have to be
    // taken out before they go.
    for (PPort* port : {output.get(), input.get(), back.get()})
        registry.unregisterPort(port);
}

// A track's port that takes no connection.
class RefusingPort : public RolePort<POutput>
{
public:
    RefusingPort() : RolePort<POutput>(nullptr, "track out", "refbus", nullptr) {}
    // Refuses at the step where a port records its peer, so the lookup still succeeds and just the
    // connecting fails.
    bool addConnection(PPort*) override { return false; }
};

TEST(PPortRegistry, AReferenceAPortRefusesConnectsNothingAndLeavesNoStandInBehind)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    auto box = IPtr<FNode>::adopt(new FNode("Ref Box", nullptr));
    auto present = IPtr<PPort>::adopt(new RolePort<PInput>(box.get(), "In 1", "refbus", "extern"));
    ASSERT_TRUE(registry.registerPort(present));
    struct Case
    {
        const char* device;
        const char* port;
        bool standIn;
    };
    const Case cases[] = {{"Ref Box", "In 1", false}, {"Ref Refused", "Out 1", true}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.device) + " / " + c.port;
        auto track = IPtr<PPort>::adopt(new RefusingPort());
        EXPECT_FALSE(registry.connectByReference(track, portReference(c.device, c.port))) << what;
        EXPECT_EQ(track->countConnections(), 0) << what;
        // The refusal must leave nothing on the other side either: a connection known to just one
        // of the two ports would be half a connection.
        EXPECT_EQ(present->countConnections(), 0) << what;
        EXPECT_EQ(registry.countAliases(), aliases + (c.standIn ? 1 : 0)) << what;
        EXPECT_EQ(checkIsPosted(), c.standIn) << what;
        deliverMessages();
        EXPECT_EQ(registry.countAliases(), aliases) << what << ": the unused stand-in went";
        // After the delivery the identifier leads to the present port in the first case and to
        // nothing in the second.
        EXPECT_EQ(registry.findPortByID((std::string("O|") + c.device + "|" + c.port).c_str()),
                  c.standIn ? nullptr : present.get())
            << what;
    }
    registry.unregisterPort(present);
}

TEST(PPortDescriptor, StoresItsTextsAndRestoresOnlyWithAnIdentifier)
{
    const auto full = describe("I|Box|In 1", "audio", "system", "Vocal", "Analog 1", "Left");
    const auto bare = describe("O|Box|Out 1", "midi", "");
    for (PPortDescriptor* descriptor : {full.get(), bare.get()}) {
        auto set = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(descriptor->store(*set));
        // Empty subtypes and roles are left out of the set and come back as empty texts. The
        // second descriptor has neither, so both forms are covered.
        EXPECT_EQ(set->hasAttribute("Subtype"), !descriptor->subType.empty());
        EXPECT_EQ(set->hasAttribute("Role"), !descriptor->role.empty());
        auto read = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
        ASSERT_TRUE(read->restore(*set));
        EXPECT_EQ(read->id.text(), descriptor->id.text());
        EXPECT_EQ(read->type, descriptor->type);
        EXPECT_EQ(read->subType, descriptor->subType);
        EXPECT_EQ(read->sysName, descriptor->sysName);
        EXPECT_EQ(read->userName, descriptor->userName);
        EXPECT_EQ(read->role, descriptor->role);
    }
    auto empty = IPtr<FAttributes>::adopt(new FAttributes());
    // A descriptor without an identifier is of no use to a later lookup: storing fails before
    // anything is written, so not even the type is in the set.
    EXPECT_FALSE(describe("", "audio")->store(*empty));
    EXPECT_FALSE(empty->hasAttribute("Type"));
    ASSERT_TRUE(empty->setString8("Type", "midi", true));
    auto kept = describe("I|Box|In 1", "audio");
    // The set has a type but no identifier. Restoring fails and must leave the descriptor as it
    // was: the type stays "audio" and does not become "midi".
    EXPECT_FALSE(kept->restore(*empty));
    EXPECT_EQ(kept->type, "audio");
}

TEST(PPortDescriptor, TextsBeyondAsciiReadBackFromTheProjectDocument)
{
    // The system's device, port and speaker names are UTF-8; a project document keeps them.
    const auto descriptor = describe("I|Ger\xC3\xA4t|Eingang \xE2\x82\xAC", "audio", "system",
                                     "\xD0\x9A\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB8\xD1\x88\xD0\xB8",
                                     "\xE4\xB8\xAD \xF0\x9F\x8E\xB9", "Left");
    auto read = IPtr<PPortDescriptor>::adopt(new PPortDescriptor(*descriptor));
    // The second trip stores what the first one read. A conversion that yields a text of another
    // form could go unnoticed once, but would be applied again here and show as a difference.
    for (int trip = 1; trip <= 2; ++trip) {
        IPtr<FAttributes> set = test::storedAndReadBack(*read);
        ASSERT_TRUE(set);
        read = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
        ASSERT_TRUE(read->restore(*set));
        EXPECT_EQ(read->id.text(), descriptor->id.text()) << "trip " << trip;
        EXPECT_EQ(read->type, descriptor->type) << "trip " << trip;
        EXPECT_EQ(read->subType, descriptor->subType) << "trip " << trip;
        EXPECT_EQ(read->sysName, descriptor->sysName) << "trip " << trip;
        EXPECT_EQ(read->userName, descriptor->userName) << "trip " << trip;
        EXPECT_EQ(read->role, descriptor->role) << "trip " << trip;
    }
}

TEST(PPortRegistry, AStoredReferenceToAMissingPortFindsAPresentSystemPortOrAStandIn)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    {
        ConnectedPort system("Old Card", "Out 3");
        ConnectedPort plain("Old Card", "Out 4");
        // Being hidden does not keep a port out of the stored descriptors; it matters only later,
        // when a present port is sought as a replacement.
        plain.port->setVisible(false);
        registry.storeDescriptors(*setup);
    }
    // At least two, because the shared registry may hold other ports that are stored along with
    // these.
    ASSERT_GE(setup->getListCount("PortDescriptors"), 2);
    registry.restoreDescriptors(*setup);
    EXPECT_EQ(registry.findOrCreateAlias("O|Never Stored|Out 3"), nullptr);
    {
        // A present "system" port of that name on another card is taken.
        ConnectedPort other("New Card", "Out 3");
        EXPECT_EQ(registry.findAlias("O|Old Card|Out 3"), other.port.get());
        EXPECT_EQ(registry.countAliases(), aliases);
        // A hidden one is not: a stand-in is made, and found again by its identifier.
        other.port->setVisible(false);
        PPort* standIn = registry.findAlias("O|Old Card|Out 3");
        ASSERT_NE(standIn, nullptr);
        EXPECT_TRUE(standIn->isSubType("alias"));
        EXPECT_EQ(registry.findAlias("O|Old Card|Out 3"), standIn);
        EXPECT_EQ(registry.countAliases(), aliases + 1);
        // Removed by hand, since nothing was connected to it and so no lost connection would ever
        // post its check.
        registry.removeAlias(standIn);
    }
    auto none = IPtr<FAttributes>::adopt(new FAttributes());
    // Restoring from a set without descriptors clears those of the earlier set instead of keeping
    // them. "Out 4" was stored above and is unknown now; this also leaves nothing behind for other
    // tests.
    registry.restoreDescriptors(*none);
    EXPECT_EQ(registry.findAlias("O|Old Card|Out 4"), nullptr);
    EXPECT_EQ(registry.countAliases(), aliases);
}

TEST(PPortRegistry, TheDescriptorsOfAProjectGoWithItsStates)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    const int32_t aliases = registry.countAliases();
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    auto states = IPtr<FAttributes>::adopt(new FAttributes());
    // Adds the descriptor under the name the registry reads its list from, so the set looks like
    // stored states without a port ever having been registered.
    ASSERT_TRUE(states->addStoredObject("PortDescriptors", *describe("O|Former Card|Out 2", "audio", ""), true));
    ASSERT_TRUE(studio->restoreDeviceStates(*states));
    studio->storedDevicesRestored();
    EXPECT_EQ(registry.findAlias("O|Former Card|Out 2"), nullptr);
    EXPECT_EQ(registry.countAliases(), aliases);
}

TEST(PPortRegistry, ASetUpSavedWhileAPortIsMissingStillDescribesIt)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    auto peer = IPtr<PPort>::adopt(new RolePort<POutput>(nullptr, "bus", "audio", nullptr));
    {
        ConnectedPort gone("Saved Card", "Out 1");
        ASSERT_TRUE(peer->connect(gone.port));
        registry.getAliasFor(gone.port, true);
    }
    ASSERT_EQ(peer->countConnections(), 1);
    EXPECT_TRUE(peer->getConnection(0)->isSubType("alias"));
    auto states = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(studio->storeDeviceStates(*states));
    peer->disconnectAll();
    deliverMessages();
    ASSERT_EQ(registry.findPortByID("O|Saved Card|Out 1"), nullptr);

    ASSERT_TRUE(studio->restoreDeviceStates(*states));
    PPort* again = registry.findAlias("O|Saved Card|Out 1");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isSubType("alias"));
    EXPECT_STREQ(static_cast<PAliasPort*>(again)->getAliasedSubType(), "system");
    registry.removeAlias(again);
    auto none = IPtr<FAttributes>::adopt(new FAttributes());
    // The end of the restoring was not announced here, so the descriptors are still held; an empty
    // set clears them for the tests that follow.
    registry.restoreDescriptors(*none);
}

} // namespace
} // namespace vorn
