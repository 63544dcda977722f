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

} // namespace
} // namespace vorn
