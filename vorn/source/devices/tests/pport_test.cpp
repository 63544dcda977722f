// Tests of port identifiers, ports, queries and the port registry.
#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "devices/tests/systemportnames.h"

#include "collect/fattributes.h"
#include "collect/fnode.h"
#include "storage/tests/ownprogramfolder.h"
#include "storage/tests/settingssandbox.h"
#include "storage/tests/unreadableuserfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A port of a given type; sink or source by its base.
template <class Base>
class TypedPort : public Base
{
public:
    // Keeps the type and subtype pointers without copying the texts, so both must outlive the
    // port. The tests pass string literals. A subtype left out is null, not the empty text.
    TypedPort(FNode* owner, const char* name, const char* type, const char* subType = nullptr)
        : Base(owner, name), type_(type), subType_(subType)
    {
    }
    const char* getType() const override { return type_; }
    const char* getSubType() const override { return subType_; }

private:
    const char* type_;
    const char* subType_;
};

TEST(PPortID, BuildsAndTakesApartTheText)
{
    PPortID id;
    // The device name holds a bar itself. Taking the identifier apart therefore has to end the
    // device at the last bar: in "I|Dev|A|Out 1" the first bar ends the direction letter, the last
    // one starts "Out 1", and "Dev|A" remains between them.
    ASSERT_TRUE(id.build("Dev|A", "Out 1", true));
    EXPECT_EQ(id.text(), "I|Dev|A|Out 1");
    EXPECT_TRUE(id.isValid());
    EXPECT_TRUE(id.isInput());
    std::string device;
    std::string port;
    ASSERT_TRUE(id.getDevicePart(device));
    ASSERT_TRUE(id.getPortPart(port));
    EXPECT_EQ(device, "Dev|A");
    EXPECT_EQ(port, "Out 1");
}

TEST(PPortID, EmptyPartsGiveAnEmptyInvalidIdentifier)
{
    // A null part and an empty part count alike, on either side. A failed build leaves the
    // identifier empty.
    const struct
    {
        const char* device;
        const char* port;
    } cases[] = {{nullptr, "p"}, {"", "p"}, {"d", nullptr}, {"d", ""}};
    for (const auto& c : cases) {
        PPortID id;
        EXPECT_FALSE(id.build(c.device, c.port, false));
        EXPECT_TRUE(id.isEmpty());
        EXPECT_FALSE(id.isValid());
    }
    std::string part;
    // One bar separates the direction from the rest, so there is no second bar to end a device
    // name. In the next line the bars are right but X is not a direction letter.
    EXPECT_FALSE(PPortID("O|nobar").getDevicePart(part));
    EXPECT_FALSE(PPortID("X|a|b").isValid());
}

TEST(PPort, ConnectionsAreTwoSidedAndSingleByDefault)
{
    auto sink = IPtr<PPort>::adopt(new PInput(nullptr, "in"));
    auto a = IPtr<PPort>::adopt(new PMultiOutput(nullptr, "a"));
    auto b = IPtr<PPort>::adopt(new PMultiOutput(nullptr, "b"));
    ASSERT_TRUE(sink->connect(a.get()));
    EXPECT_TRUE(a->isConnectedTo(sink.get()));
    // A pair that is already connected is refused, and the existing connection stays.
    EXPECT_FALSE(sink->connect(a.get()));
    // The sink keeps one connection: connecting b drops a on both sides.
    ASSERT_TRUE(sink->connect(b.get()));
    EXPECT_EQ(sink->countConnections(), 1);
    EXPECT_EQ(sink->getConnection(0), b.get());
    EXPECT_EQ(a->countConnections(), 0);
    EXPECT_TRUE(sink->disconnectAll());
    EXPECT_EQ(b->countConnections(), 0);
    EXPECT_FALSE(sink->connect(nullptr));
}

TEST(PPort, ExclusivePortReplacesEveryConnectionAndConnectFirstGoesToTheHead)
{
    auto hub = IPtr<PPort>::adopt(new PMultiOutput(nullptr, "hub"));
    auto x = IPtr<PPort>::adopt(new PMultiInput(nullptr, "x"));
    auto y = IPtr<PPort>::adopt(new PMultiInput(nullptr, "y"));
    auto first = IPtr<PPort>::adopt(new PMultiInput(nullptr, "first"));
    // The flag is set on the port being connected, not on the hub, and before connecting, because
    // it decides the place the new connection gets in the hub's list.
    first->setFlag(PPort::kConnectFirst, true);
    ASSERT_TRUE(hub->connect(x.get()));
    ASSERT_TRUE(hub->connect(y.get()));
    ASSERT_TRUE(hub->connect(first.get()));
    ASSERT_EQ(hub->countConnections(), 3);
    EXPECT_EQ(hub->getConnection(0), first.get());
    auto exclusive = IPtr<PPort>::adopt(new PMultiInput(nullptr, "ex"));
    exclusive->setFlag(PPort::kExclusive, true);
    ASSERT_TRUE(hub->connect(exclusive.get()));
    // The exclusive port pushed out all three earlier connections of the hub, though the hub
    // itself may hold several. The check on x shows that the far side lost its connection too.
    EXPECT_EQ(hub->countConnections(), 1);
    EXPECT_EQ(x->countConnections(), 0);
    hub->disconnectAll();
}

TEST(PPort, DirectionAndTypeTests)
{
    auto in = IPtr<PPort>::adopt(new TypedPort<PInput>(nullptr, "in", "Audio"));
    auto out = IPtr<PPort>::adopt(new TypedPort<POutput>(nullptr, "out", "midi"));
    // A sink is an output in the user's sense.
    EXPECT_FALSE(in->isInput());
    EXPECT_TRUE(out->isInput());
    EXPECT_TRUE(in->isType("audio"));
    EXPECT_FALSE(in->isType(nullptr));
    // A port that is given no type does not match a named one.
    EXPECT_FALSE(IPtr<PPort>::adopt(new PInput(nullptr, "plain"))->isType("audio"));
}

TEST(PPort, SettingsHoldTheUserNameThatDiffersFromTheNameAndTheHiddenState)
{
    // One port serves all the rows, so each row sets both the name and the visibility and inherits
    // nothing from the row before.
    auto port = IPtr<PPort>::adopt(new TypedPort<POutput>(nullptr, "In 1", "midi"));
    const struct
    {
        const char* userName;
        bool hidden;
        const char* storedName;
        int64_t storedHidden;
    } cases[] = {
        {"", false, nullptr, 0},
        {"In 1", false, nullptr, 0},
        {"Keys", false, "Keys", 0},
        {"Keys", true, "Keys", 1},
        {"", true, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.userName) + (c.hidden ? ", hidden" : ""));
        port->setUserName(c.userName);
        port->setVisible(!c.hidden);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(port->storeSettings(*stored));
        // An absent name reads as null, which must not be made into a std::string. Both sides of
        // the comparison turn null into "(none)", so an absent name also stays distinct from a
        // stored empty one.
        const char* name = stored->getString8("UserName");
        EXPECT_EQ(name ? std::string(name) : "(none)", c.storedName ? std::string(c.storedName) : "(none)");
        EXPECT_EQ(stored->getIntValue("Hidden"), c.storedHidden);
        // An absent number reads as 0, so the value alone cannot tell "not stored" from "stored as
        // 0". This check shows that the attribute is written for a hidden port and left out for a
        // visible one.
        EXPECT_EQ(stored->hasAttribute("Hidden"), c.hidden);

        // Restored onto a port of other settings: the stored ones, an absent name as none.
        port->setUserName("Other");
        // Sets the opposite of the state under test, so the restore has to change it. For the
        // hidden "Keys" row the port is now visible and named "Other", and must end up hidden and
        // named "Keys".
        port->setVisible(c.hidden);
        ASSERT_TRUE(port->restoreSettings(*stored));
        EXPECT_EQ(std::string(port->getUserName()), c.storedName ? c.storedName : "");
        EXPECT_EQ(port->isVisible(), !c.hidden);
    }
}

// A port of the machine's own driver ("system") that the user named and hid gets both back when
// it is registered again, also in the next session through the settings file.
TEST(PPortRegistry, ASystemPortsNameAndHiddenStateComeBackWhenItIsRegisteredAgain)
{
    SettingsSandbox sandbox;
    PPortRegistry& registry = PPortRegistry::instance();
    auto device = IPtr<FNode>::adopt(new FNode("Settings Card", nullptr));
    // The two ports differ in name and subtype. Both get the same user name and are hidden, so the
    // subtype decides which of them keeps its settings.
    auto port = IPtr<PPort>::adopt(new TypedPort<POutput>(device, "In 1", "midi", "system"));
    auto other = IPtr<PPort>::adopt(new TypedPort<POutput>(device, "In 2", "midi", "extern"));
    ASSERT_TRUE(registry.registerPort(port));
    ASSERT_TRUE(registry.registerPort(other));
    for (PPort* named : {port.get(), other.get()}) {
        named->setUserName("Keys");
        named->setVisible(false);
    }
    // Unregistering puts a system port's settings into the registry's store. They are found by
    // identifier, where a POutput counts as an input and so begins with I.
    ASSERT_TRUE(registry.unregisterPort(port));
    ASSERT_TRUE(registry.unregisterPort(other));
    ASSERT_NE(registry.findStoredSettings("I|Settings Card|In 1"), nullptr);
    EXPECT_EQ(registry.findStoredSettings("I|Settings Card|In 2"), nullptr) << "only system ports keep settings";

    // New objects with the same device and port names: whatever they carry after registering came
    // from the registry, not from the earlier ports.
    auto again = IPtr<PPort>::adopt(new TypedPort<POutput>(device, "In 1", "midi", "system"));
    auto otherAgain = IPtr<PPort>::adopt(new TypedPort<POutput>(device, "In 2", "midi", "extern"));
    ASSERT_TRUE(registry.registerPort(again));
    ASSERT_TRUE(registry.registerPort(otherAgain));
    EXPECT_EQ(std::string(again->getUserName()), "Keys");
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(std::string(otherAgain->getUserName()), "");
    EXPECT_TRUE(otherAgain->isVisible());

    // Renamed while registered, then saved: the next session reads the name from the file.
    again->setUserName("Pads");
    // Saving takes in the current name of a port that is still registered, with no need to
    // unregister it first.
    ASSERT_TRUE(registry.saveSetup());
    registry.unregisterPort(again);
    registry.unregisterPort(otherAgain);
    // Unregistering has just stored "Pads" in memory as well. Storing a nameless port under the
    // same identifier overwrites that entry, so that "Pads" can later come from the settings file
    // alone.
    registry.storePortSettings(*IPtr<PPort>::adopt(new TypedPort<POutput>(device, "In 1", "midi", "system")));
    ASSERT_NE(registry.findStoredSettings("I|Settings Card|In 1"), nullptr);
    EXPECT_EQ(registry.findStoredSettings("I|Settings Card|In 1")->getString8("UserName"), nullptr)
        << "the stored settings were replaced by those of a port without a name";
    ASSERT_TRUE(registry.loadSetup());
    auto nextSession = IPtr<PPort>::adopt(new TypedPort<POutput>(device, "In 1", "midi", "system"));
    ASSERT_TRUE(registry.registerPort(nextSession));
    EXPECT_EQ(std::string(nextSession->getUserName()), "Pads");
    EXPECT_FALSE(nextSession->isVisible());
    // Unregistering stores the port's settings once more, so it has to come before the registry is
    // emptied.
    registry.unregisterPort(nextSession);
    // The registry lives on after the test: it is left with no settings.
    auto empty = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(FAttributes::saveToXmlFile(ConstString("Port Setup"), "PortSetup", *empty, false));
    ASSERT_TRUE(registry.loadSetup());
    EXPECT_EQ(registry.findStoredSettings("I|Settings Card|In 1"), nullptr);
}

// The system names its devices and ports in UTF-8; a port named beyond ASCII finds its settings
// in the next session as one named in ASCII does. A device naming itself in Latin-1 gives names
// that are not UTF-8, which the settings file gives back as their characters: such a port finds
// its settings too. Each session renames the port, and its save replaces the entry it read.
TEST(PPortRegistry, SettingsOfPortsNamedBeyondAsciiComeBackFromTheSettingsFile)
{
    SettingsSandbox sandbox;
    PPortRegistry& registry = PPortRegistry::instance();
    std::vector<test::SystemPortName> cases(std::begin(test::kPortNamesBeyondAscii), std::end(test::kPortNamesBeyondAscii));
    // The literals are split where a hex digit follows the escape: a hex escape takes in every hex
    // digit after it, so the a of "ation" and the last e of "Entrée" would become part of the
    // character code. In "Bo\xEEte" the t is no hex digit and ends the escape by itself.
    cases.insert(cases.end(), {{"Cr\xE9" "ation", "Sortie \xC9\xFF"}, {"Plain Card", "Entr\xE9" "e"}, {"Bo\xEEte", "In 1"}});
    // Session n expects names[n - 1] and then sets names[n]. Session 1 reads "Keys" and saves
    // "Pads", session 2 reads "Pads" and saves "Bass". Reading "Keys" again in session 2 would
    // mean that the save had not replaced the older entry.
    const char* const names[] = {"Keys", "Pads", "Bass"};
    for (const test::SystemPortName& c : cases) {
        auto device = IPtr<FNode>::adopt(new FNode(c.device, nullptr));
        auto port = IPtr<PPort>::adopt(new TypedPort<POutput>(device, c.port, "midi", "system"));
        ASSERT_TRUE(registry.registerPort(port));
        port->setUserName(names[0]);
        port->setVisible(false);
        ASSERT_TRUE(registry.saveSetup());
        registry.unregisterPort(port);
        for (int session = 1; session <= 2; ++session) {
            // Loading comes before registering, because a port receives its stored settings at the
            // moment it is registered.
            ASSERT_TRUE(registry.loadSetup());
            auto next = IPtr<PPort>::adopt(new TypedPort<POutput>(device, c.port, "midi", "system"));
            ASSERT_TRUE(registry.registerPort(next));
            EXPECT_EQ(std::string(next->getUserName()), names[session - 1]) << c.port << " session " << session;
            EXPECT_FALSE(next->isVisible()) << c.port << " session " << session;
            next->setUserName(names[session]);
            // Here the port is unregistered first and the save writes what that stored. The first
            // save above was made while the port was still registered, so both orders are covered.
            registry.unregisterPort(next);
            ASSERT_TRUE(registry.saveSetup());
        }
    }
    auto empty = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(FAttributes::saveToXmlFile(ConstString("Port Setup"), "PortSetup", *empty, false));
    ASSERT_TRUE(registry.loadSetup());
}

// Run from a program folder whose settings file names the port "In 1" of "Shipped Card" "Keys"
// (the test below).
TEST(PPortRegistry, DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersSetupRead)
{
    // GoogleTest passes over a test with the DISABLED_ prefix in an ordinary run. This one depends
    // on a prepared program folder, so the test below starts it by name.
    PPortRegistry& registry = PPortRegistry::instance();
    for (const UnreadableUserFiles& files : kUnreadableUserFiles) {
        SCOPED_TRACE(files.what);
        // A new sandbox for each kind of damage keeps the files set aside in one round from being
        // counted in the next. It is declared before the damaged files, which are made in it, and
        // so outlives them.
        SettingsSandbox sandbox;
        const DamagedUserFiles damaged(sandbox, "Port Setup", files);
        // Loading succeeds although the user's files cannot be read, because the program folder's
        // file takes their place.
        EXPECT_TRUE(registry.loadSetup());
        FAttributes* settings = registry.findStoredSettings("I|Shipped Card|In 1");
        ASSERT_NE(settings, nullptr);
        EXPECT_STREQ(settings->getString8("UserName"), "Keys");
        damaged.expectKeptAside();
    }
}

// A user whose port settings file, or its copy read in its place, cannot be read gets the
// program folder's names and replacements that session, and keeps the unreadable files.
TEST(PPortRegistry, UnreadableUserFilesLeaveTheProgramFoldersSetupRead)
{
    OwnProgramFolder program;
    {
        // The shipped file is produced by the ordinary save, so it has the form the registry
        // reads. The block ends the sandbox before the other test is run, and that test makes its
        // own.
        SettingsSandbox sandbox;
        auto setup = IPtr<FAttributes>::adopt(new FAttributes());
        auto* entry = new FAttributes();
        entry->setString8("ID", "I|Shipped Card|In 1", true);
        entry->setString8("UserName", "Keys", true);
        ASSERT_TRUE(setup->addSubAttributes("Settings", entry));
        ASSERT_TRUE(FAttributes::saveToXmlFile(ConstString("Port Setup"), "PortSetup", *setup, false));
        // Read in binary mode, so the copy in the program folder has the same bytes as the saved
        // file, line ends included.
        std::ifstream in(sandbox.settingsFile("Port Setup.xml"), std::ios::binary);
        program.write("Port Setup.xml", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // The name must match the disabled test above exactly, so the two have to be renamed together.
    program.runTest("PPortRegistry.DISABLED_UnreadableUserFilesAreSetAsideAndTheProgramFoldersSetupRead");
}

TEST(PPortRegistry, NumbersPortsAndFindsThemByNumberIdentifierAndQuery)
{
    PPortRegistry& registry = PPortRegistry::instance();
    auto owner = IPtr<FNode>::adopt(new FNode("Test Device", nullptr));
    auto audioIn = IPtr<PPort>::adopt(new TypedPort<POutput>(owner.get(), "In 1", "audio", "system"));
    auto audioOut = IPtr<PPort>::adopt(new TypedPort<PInput>(owner.get(), "Out 1", "audio"));
    auto midiOut = IPtr<PPort>::adopt(new TypedPort<PInput>(owner.get(), "Midi", "midi"));
    // The registry is shared by the whole process and may already hold ports, so the counts are
    // compared with this starting value instead of with fixed numbers.
    const int32_t before = registry.countPorts();
    ASSERT_TRUE(registry.registerPort(audioIn.get()));
    ASSERT_TRUE(registry.registerPort(audioOut.get()));
    ASSERT_TRUE(registry.registerPort(midiOut.get()));
    // Registering a port twice is refused and adds nothing to the count, which is why three ports
    // are expected after four calls.
    EXPECT_FALSE(registry.registerPort(audioIn.get()));
    EXPECT_EQ(registry.countPorts(), before + 3);
    EXPECT_TRUE(audioIn->hasFlag(PPort::kRegistered));
    EXPECT_GT(audioIn->getNumber(), 0);
    // Ports registered one after the other get consecutive numbers. Numbers start above 0, and
    // looking up 0 finds no port.
    EXPECT_EQ(audioOut->getNumber(), audioIn->getNumber() + 1);
    EXPECT_EQ(registry.getPortByNumber(audioOut->getNumber()), audioOut.get());
    EXPECT_EQ(registry.getPortByNumber(0), nullptr);
    EXPECT_EQ(registry.findPortByID("I|Test Device|In 1"), audioIn.get());
    // The direction is part of the identifier: the names fit a registered port, but that port is
    // an input.
    EXPECT_EQ(registry.findPortByID("O|Test Device|In 1"), nullptr);

    std::vector<PPort*> list;
    // The direction drops "In 1" and the type, compared without regard to case, drops "Midi",
    // which leaves "Out 1". Each query is also limited to this test's device, so ports registered
    // elsewhere cannot add to the result.
    PPortQuery outputs(PPortQuery::kOutputs, "AUDIO");
    outputs.setOwner(owner.get());
    ASSERT_TRUE(registry.findPorts(outputs, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], audioOut.get());

    list.clear();
    // A null type accepts ports of every type. The second subtype is added to the first instead of
    // replacing it, and is compared without regard to case. The two other ports have no subtype,
    // so an accepting list leaves them out.
    PPortQuery systemOnly(PPortQuery::kAnyDirection, nullptr);
    systemOnly.includeSubType("extern");
    systemOnly.includeSubType("System");
    systemOnly.setOwner(owner.get());
    ASSERT_TRUE(registry.findPorts(systemOnly, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], audioIn.get());

    list.clear();
    // "In 1" is the one audio input of this device. Once it is hidden the query finds nothing, and
    // findPorts reports that by returning false.
    audioIn->setVisible(false);
    PPortQuery visibleInputs(PPortQuery::kInputs, "audio");
    visibleInputs.setOwner(owner.get());
    EXPECT_FALSE(registry.findPorts(visibleInputs, list));

    ASSERT_TRUE(registry.unregisterPort(audioIn.get()));
    // A port that is no longer registered is refused, so a second call changes nothing.
    EXPECT_FALSE(registry.unregisterPort(audioIn.get()));
    EXPECT_FALSE(audioIn->hasFlag(PPort::kRegistered));
    // The registry outlives the test, so the ports are taken out before they are released. The
    // count below shows that none was left behind.
    registry.unregisterPort(audioOut.get());
    registry.unregisterPort(midiOut.get());
    EXPECT_EQ(registry.countPorts(), before);
}

TEST(PPortQuery, SubtypeListsAreTrimmedAndEmptyPiecesNameNothing)
{
    const struct
    {
        bool accepting;
        const char* list;
        const char* subType;
        // The list is split at the bars and each piece is trimmed. "system||" gives "system" and
        // two empty pieces, and the empty ones do not stand for an empty subtype: an accepting
        // list does not let a port with subtype "" through, and an excluding list does not keep it
        // out. The list "|" names nothing, yet as an accepting list it still turns that port away.
        bool matches;
    } cases[] = {
        {true, "system | virtual", "virtual", true},
        {true, " system|virtual", "SYSTEM", true},
        {true, "system||", "", false},
        {true, "system||", nullptr, false},
        {true, "system||", "system", true},
        {true, "|", "", false},
        {false, " alias ", "Alias", false},
        {false, "system||", "", true},
        {false, "system||", "virtual", true},
        {false, "virtual | system", "system", false},
    };
    for (const auto& c : cases) {
        auto port = IPtr<PPort>::adopt(new TypedPort<POutput>(nullptr, "p", "midi", c.subType));
        // The direction and type fit the port in every row, so the subtype list alone decides the
        // result.
        PPortQuery query(PPortQuery::kAnyDirection, "midi");
        if (c.accepting)
            query.includeSubType(c.list);
        else
            query.excludeSubType(c.list);
        // A null subtype is printed as a word, since a null character pointer must not be written
        // to a stream.
        EXPECT_EQ(query.matches(*port), c.matches) << c.accepting << " '" << c.list << "' " << (c.subType ? c.subType : "null");
    }
}

} // namespace
} // namespace vorn
