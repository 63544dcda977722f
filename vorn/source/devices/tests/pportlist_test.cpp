// Tests of the port lists kept in the user defaults: both stored forms, and the ports they may
// name.
#include "devices/pportlist.h"

#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fnode.h"
#include "devices/pportregistry.h"
#include "engine/tests/testcommands.h"
#include "midi/pmidiport.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

constexpr const char* kSection = "Port List Test";
constexpr const char* kKey = "SendPorts";

// Two registered MIDI outputs of the system, one of them hidden.
class PortList : public testing::Test
{
protected:
    void SetUp() override
    {
        FDefaultPool::instance().removeSection(kSection, 0);
        for (PPort* port : {out.get(), hidden.get()})
            ASSERT_TRUE(PPortRegistry::instance().registerPort(port));
        hidden->setVisible(false);
    }
    void TearDown() override
    {
        for (PPort* port : {out.get(), hidden.get()})
            PPortRegistry::instance().unregisterPort(port);
        FDefaultPool::instance().removeSection(kSection, 0);
    }

    // Stores the older form: device and port name of each output, one text each.
    static void storeOlderForm(const std::vector<const char*>& texts)
    {
        auto* pairs = new CmLinkedList;
        pairs->setOwnership(CmContainer::kTakesOver);
        for (const char* text : texts)
            pairs->add(new CmString(text));
        FDefaultPool::instance().getSection(kSection, 0, true)->setObject(kKey, pairs);
    }

    IPtr<FNode> box = IPtr<FNode>::adopt(new FNode("List Box", nullptr));
    IPtr<PMidiInput> out = IPtr<PMidiInput>::adopt(new PMidiInput(box.get(), "Out 1"));
    IPtr<PMidiInput> hidden = IPtr<PMidiInput>::adopt(new PMidiInput(box.get(), "Out 2"));
};

TEST_F(PortList, TheOlderFormOfDeviceAndPortNamesIsRead)
{
    storeOlderForm({"List Box", "Out 1", "List Box", "Out 2", "List Box", "Gone"});
    std::vector<PPort*> ports;
    ASSERT_TRUE(readPortList(ports, kSection, kKey));
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0], out.get());

    storeOlderForm({"List Box", "Out 2", "List Box"});
    ports.clear();
    EXPECT_FALSE(readPortList(ports, kSection, kKey));
    EXPECT_TRUE(ports.empty());
}

// The older form read back from the defaults file holds a name beyond ASCII as 16-bit text: it
// names the system's port, whose names are UTF-8.
TEST_F(PortList, TheOlderFormNamesPortsBeyondAsciiByTheirCharacters)
{
    auto device = IPtr<FNode>::adopt(new FNode("Ger\xC3\xA4t \xD0\x9A", nullptr));
    auto named = IPtr<PMidiInput>::adopt(new PMidiInput(device.get(), "Ausgang \xE2\x82\xAC"));
    ASSERT_TRUE(PPortRegistry::instance().registerPort(named));
    auto* pairs = new CmLinkedList;
    pairs->setOwnership(CmContainer::kTakesOver);
    pairs->add(new CmString(u"Ger\u00E4t \u041A"));
    pairs->add(new CmString(u"Ausgang \u20AC"));
    pairs->add(new CmString("List Box"));
    pairs->add(new CmString("Out 1"));
    FDefaultPool::instance().getSection(kSection, 0, true)->setObject(kKey, pairs);
    std::vector<PPort*> ports;
    ASSERT_TRUE(readPortList(ports, kSection, kKey));
    EXPECT_EQ(ports, (std::vector<PPort*>{named.get(), out.get()}));
    PPortRegistry::instance().unregisterPort(named);
}

TEST_F(PortList, AHiddenPortIsSkipped)
{
    writePortList({hidden.get(), out.get()}, kSection, kKey);
    std::vector<PPort*> ports;
    ASSERT_TRUE(readPortList(ports, kSection, kKey));
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0], out.get());
}

TEST_F(PortList, PortsNamedBeyondAsciiComeBackInTheirOrderFromTheDefaultsFile)
{
    // The system's names are UTF-8; the defaults file gives the list back.
    auto device = IPtr<FNode>::adopt(new FNode("Ger\xC3\xA4t \xD0\x9A\xD0\xBB", nullptr));
    auto first = IPtr<PMidiInput>::adopt(new PMidiInput(device.get(), "Ausgang \xE2\x82\xAC"));
    auto second = IPtr<PMidiInput>::adopt(new PMidiInput(device.get(), "\xE4\xB8\xAD \xF0\x9F\x8E\xB9"));
    for (PPort* port : {first.get(), second.get()})
        ASSERT_TRUE(PPortRegistry::instance().registerPort(port));
    writePortList({second.get(), out.get(), first.get()}, kSection, kKey);
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
    ASSERT_NE(section, nullptr);
    for (int trip = 1; trip <= 2; ++trip) {
        IPtr<FAttributes> file = test::storedAndReadBack(*section);
        ASSERT_TRUE(file);
        ASSERT_TRUE(section->restore(*file));
        std::vector<PPort*> ports;
        ASSERT_TRUE(readPortList(ports, kSection, kKey));
        EXPECT_EQ(ports, (std::vector<PPort*>{second.get(), out.get(), first.get()})) << "trip " << trip;
    }
    for (PPort* port : {first.get(), second.get()})
        PPortRegistry::instance().unregisterPort(port);
}

// A device naming itself in Latin-1 gives names that are not UTF-8, which the defaults file gives
// back as their characters: the list still names those ports, a port connected from it counts as
// found, and a port the user no longer chooses leaves the list.
TEST_F(PortList, PortsNamedOutsideUtf8ComeBackFromTheDefaultsFile)
{
    auto device = IPtr<FNode>::adopt(new FNode("Cr\xE9" "ation", nullptr));
    auto first = IPtr<PMidiInput>::adopt(new PMidiInput(device.get(), "Sortie \xC9\xFF"));
    auto second = IPtr<PMidiInput>::adopt(new PMidiInput(box.get(), "Entr\xE9" "e"));
    for (PPort* port : {first.get(), second.get()})
        ASSERT_TRUE(PPortRegistry::instance().registerPort(port));
    const auto readBack = [] {
        FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
        IPtr<FAttributes> file = section ? test::storedAndReadBack(*section) : IPtr<FAttributes>();
        return file && section->restore(*file);
    };
    writePortList({second.get(), out.get(), first.get()}, kSection, kKey);
    ASSERT_TRUE(readBack());
    std::vector<PPort*> ports;
    ASSERT_TRUE(readPortList(ports, kSection, kKey));
    EXPECT_EQ(ports, (std::vector<PPort*>{second.get(), out.get(), first.get()}));

    // Only the Latin-1 ports listed: connecting to the list finds them.
    writePortList({first.get(), second.get()}, kSection, kKey);
    ASSERT_TRUE(readBack());
    auto own = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Generator"));
    EXPECT_TRUE(connectToPortList(own, kSection, kKey));
    EXPECT_TRUE(own->isConnectedTo(first.get()));
    EXPECT_TRUE(own->isConnectedTo(second.get()));
    own->disconnectAll();
    PPortRegistry::instance().forgetWishesOf(own.get());

    // The user keeps the first alone: the second, present, is no longer listed.
    writeChosenPortList({first.get()}, kSection, kKey);
    ASSERT_TRUE(readBack());
    ports.clear();
    ASSERT_TRUE(readPortList(ports, kSection, kKey));
    EXPECT_EQ(ports, std::vector<PPort*>{first.get()});
    EXPECT_TRUE(connectToPortList(own, kSection, kKey));
    EXPECT_FALSE(own->isConnectedTo(second.get()));
    own->disconnectAll();
    PPortRegistry::instance().forgetWishesOf(own.get());
    for (PPort* port : {first.get(), second.get()})
        PPortRegistry::instance().unregisterPort(port);
}

} // namespace
} // namespace vorn
