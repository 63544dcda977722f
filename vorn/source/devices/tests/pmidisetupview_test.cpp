// Tests of the MIDI device's set-up panel: the menus of the sides the device has, the ports
// they offer and show, and the choice stored and connected on "Apply".
#include "devices/pmidisetupview.h"

#include "collect/fmessage.h"
#include "devices/pmididevice.h"
#include "devices/pportregistry.h"
#include "devices/pportvalue.h"
#include "devices/pstudio.h"
#include "engine/tests/testcommands.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/shell/tests/shelltesting.h"
#include "midi/pmidiport.h"
#include "storage/fdefaultpool.h"
#include "transport/tmtcreader.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

constexpr const char* kDeviceName = "Setup Test Device";

struct MidiSetup : shelltest::ShellTest
{
    IPtr<PMidiDevice> system = IPtr<PMidiDevice>::adopt(new PMidiDevice("Setup System"));
    PMidiOutput* keyboard = nullptr;
    PMidiInput* synth = nullptr;
    PMidiInput* virtualSynth = nullptr;
    IPtr<PMidiDevice> device = IPtr<PMidiDevice>::adopt(new PMidiDevice(kDeviceName));

    void SetUp() override
    {
        ShellTest::SetUp();
        FDefaultPool::instance().removeSection(kDeviceName, 0);
        keyboard = new PMidiOutput(system.get(), "Setup Keyboard");
        ASSERT_TRUE(system->addOutput(keyboard, true));
        synth = new PMidiInput(system.get(), "Setup Synth", nullptr);
        ASSERT_TRUE(system->addInput(synth, true));
        virtualSynth = new PMidiInput(system.get(), "Setup Virtual", nullptr);
        virtualSynth->setSubType("virtual");
        ASSERT_TRUE(system->addInput(virtualSynth, true));
        ASSERT_TRUE(device->addInput(new PMidiInput(device.get(), "Device In", nullptr), false));
        ASSERT_TRUE(device->addOutput(new PMidiOutput(device.get(), "Device Out"), false));
    }
    void TearDown() override
    {
        device->deactivate();
        FDefaultPool::instance().removeSection(kDeviceName, 0);
        ShellTest::TearDown();
    }
    std::string stored(const char* key)
    {
        FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, false);
        const char* text = settings ? settings->getString8(key) : nullptr;
        return text ? text : "(none)";
    }
    static int32_t entryOf(PPortValue& value, PPort* port)
    {
        const int32_t before = value.getInt();
        value.selectPort(port);
        const int32_t entry = value.getInt();
        value.setInt(before);
        return entry;
    }
    static IPtr<PMidiSetupView> panelOf(PDevice& owner, int32_t kind)
    {
        UView* view = owner.createSetupView(kind);
        return IPtr<PMidiSetupView>::adopt(view && view->isTypeOf("PMidiSetupView", true)
                                               ? static_cast<PMidiSetupView*>(view)
                                               : nullptr);
    }
};

TEST_F(MidiSetup, ThePanelOffersTheSystemPortsOfEachSideAndStoresTheChoiceOnApply)
{
    EXPECT_EQ(device->createSetupView(101), nullptr);
    IPtr<PMidiSetupView> panel = panelOf(*device, 100);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getFrameRect().getWidth(), 400);
    EXPECT_EQ(panel->getFrameRect().getHeight(), 350);
    PPortValue* input = panel->getInputValue();
    PPortValue* output = panel->getOutputValue();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(panel->getInputMenu(), nullptr);
    ASSERT_NE(panel->getOutputMenu(), nullptr);
    EXPECT_GT(panel->getOutputMenu()->getFrameRect().top, panel->getInputMenu()->getFrameRect().top);
    // Nothing chosen yet; the virtual port is not offered.
    EXPECT_EQ(input->getInt(), 0);
    EXPECT_EQ(output->getInt(), 0);
    EXPECT_GT(entryOf(*input, keyboard), 0);
    EXPECT_GT(entryOf(*output, synth), 0);
    EXPECT_EQ(entryOf(*output, virtualSynth), 0);

    input->editInt(entryOf(*input, keyboard));
    output->editInt(entryOf(*output, synth));
    // Chosen, not yet applied.
    EXPECT_EQ(stored("InputPort"), "(none)");
    FMessage apply("Apply");
    EXPECT_EQ(panel->notify(&apply), 1);
    EXPECT_EQ(stored("InputDevice"), "Setup System");
    EXPECT_EQ(stored("InputPort"), "Setup Keyboard");
    EXPECT_EQ(stored("OutputDevice"), "Setup System");
    EXPECT_EQ(stored("OutputPort"), "Setup Synth");
    EXPECT_TRUE(device->getInput(0)->isConnectedTo(keyboard));
    EXPECT_TRUE(device->getOutput(0)->isConnectedTo(synth));

    // A new panel shows the connections; choosing nothing stores "Not Connected".
    IPtr<PMidiSetupView> again = panelOf(*device, 100);
    EXPECT_EQ(again->getInputValue()->getInt(), entryOf(*again->getInputValue(), keyboard));
    again->getInputValue()->editInt(0);
    again->apply();
    EXPECT_EQ(stored("InputDevice"), "Not Connected");
    EXPECT_EQ(stored("InputPort"), "Not Connected");
    EXPECT_FALSE(device->getInput(0)->isConnectedTo(keyboard));
    EXPECT_TRUE(device->getOutput(0)->isConnectedTo(synth));
}

// A device naming itself in Latin-1 gives names that are not UTF-8: the device finds that port
// again once the settings went through their file.
TEST_F(MidiSetup, APortNameThatIsNotUtf8IsFoundAgainAfterTheSettingsFile)
{
    const std::string deviceBytes = "Cr\xE9" "ation";
    const std::string portBytes = "Sortie \xC9\xFF";
    IPtr<PMidiDevice> latin = IPtr<PMidiDevice>::adopt(new PMidiDevice(deviceBytes.c_str()));
    auto* sortie = new PMidiInput(latin.get(), portBytes.c_str(), nullptr);
    ASSERT_TRUE(latin->addInput(sortie, true));
    IPtr<PMidiSetupView> panel = panelOf(*device, 100);
    ASSERT_TRUE(panel);
    panel->getOutputValue()->editInt(entryOf(*panel->getOutputValue(), sortie));
    panel->apply();
    EXPECT_EQ(stored("OutputDevice"), deviceBytes);
    EXPECT_EQ(stored("OutputPort"), portBytes);
    ASSERT_TRUE(device->getOutput(0)->isConnectedTo(sortie));
    device->deactivate();
    FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, false);
    ASSERT_NE(settings, nullptr);
    IPtr<FAttributes> file = test::storedAndReadBack(*settings);
    ASSERT_TRUE(file);
    ASSERT_TRUE(settings->restore(*file));
    ASSERT_TRUE(device->activate());
    EXPECT_TRUE(device->getOutput(0)->isConnectedTo(sortie));
    device->deactivate();
    IPtr<PMidiSetupView> again = panelOf(*device, 100);
    EXPECT_EQ(again->getOutputValue()->getInt(), entryOf(*again->getOutputValue(), sortie));
}

TEST_F(MidiSetup, AnUnconnectedDeviceShowsTheStoredPortsAndASideWithoutAPortHasNoMenu)
{
    FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, true);
    settings->setString8("OutputDevice", "Setup System");
    settings->setString8("OutputPort", "Setup Synth");
    IPtr<PMidiSetupView> panel = panelOf(*device, 100);
    EXPECT_EQ(panel->getOutputValue()->getInt(), entryOf(*panel->getOutputValue(), synth));
    EXPECT_FALSE(device->getOutput(0)->isConnectedTo(synth));

    IPtr<PMidiDevice> inputOnly = IPtr<PMidiDevice>::adopt(new PMidiDevice("Setup Input Only"));
    ASSERT_TRUE(inputOnly->addInput(new PMidiInput(inputOnly.get(), "Only In", nullptr), false));
    IPtr<PMidiSetupView> single = panelOf(*inputOnly, 100);
    EXPECT_NE(single->getInputMenu(), nullptr);
    EXPECT_EQ(single->getOutputMenu(), nullptr);
    EXPECT_EQ(single->getOutputValue(), nullptr);
}

TEST_F(MidiSetup, ActivationWaitsForStoredPortsThatAreNotThereYet)
{
    FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, true);
    settings->setString8("InputDevice", "Setup Late");
    settings->setString8("InputPort", "Late Keyboard");
    settings->setString8("OutputDevice", "Setup Late");
    settings->setString8("OutputPort", "Late Synth");
    PPortRegistry& registry = PPortRegistry::instance();
    PPort* input = device->getInput(0);
    PPort* output = device->getOutput(0);
    struct Case { bool deactivateFirst; };
    for (const Case c : {Case{false}, Case{true}}) {
        ASSERT_TRUE(device->activate());
        EXPECT_TRUE(registry.isWaitingForPeer(input));
        EXPECT_TRUE(registry.isWaitingForPeer(output));
        if (c.deactivateFirst)
            device->deactivate();
        IPtr<PMidiDevice> late = IPtr<PMidiDevice>::adopt(new PMidiDevice("Setup Late"));
        auto* keyboard = new PMidiOutput(late.get(), "Late Keyboard");
        auto* lateSynth = new PMidiInput(late.get(), "Late Synth", nullptr);
        ASSERT_TRUE(late->addOutput(keyboard, true));
        ASSERT_TRUE(late->addInput(lateSynth, true));
        EXPECT_EQ(input->isConnectedTo(keyboard), !c.deactivateFirst) << c.deactivateFirst;
        EXPECT_EQ(output->isConnectedTo(lateSynth), !c.deactivateFirst) << c.deactivateFirst;
        device->deactivate();
        EXPECT_FALSE(input->isConnectedTo(keyboard));
        EXPECT_FALSE(output->isConnectedTo(lateSynth));
        EXPECT_FALSE(registry.isWaitingForPeer(input));
        EXPECT_FALSE(registry.isWaitingForPeer(output));
    }
}

TEST_F(MidiSetup, AStoredNotConnectedConnectsNothingAndWaitsForNothing)
{
    // What the panel stores for no port, and the same text beside a real name (a port that
    // belongs to no device): none of them is a port to wait for.
    struct Case
    {
        const char* device;
        const char* port;
    };
    const Case cases[] = {
        {"Not Connected", "Not Connected"},
        {"Not Connected", "Setup Synth"},
        {"Setup System", "Not Connected"},
    };
    PPortRegistry& registry = PPortRegistry::instance();
    PPort* output = device->getOutput(0);
    for (const Case& c : cases) {
        FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, true);
        settings->setString8("OutputDevice", c.device);
        settings->setString8("OutputPort", c.port);
        ASSERT_TRUE(device->activate());
        EXPECT_FALSE(registry.isWaitingForPeer(output)) << c.device << " / " << c.port;
        EXPECT_EQ(output->countConnections(), 0) << c.device << " / " << c.port;
        device->deactivate();
    }

    // Choosing no port on the panel after a real one: the side is left alone, waiting for nothing.
    IPtr<PMidiSetupView> panel = panelOf(*device, 100);
    panel->getOutputValue()->editInt(entryOf(*panel->getOutputValue(), synth));
    panel->apply();
    ASSERT_TRUE(output->isConnectedTo(synth));
    panel->getOutputValue()->editInt(0);
    panel->apply();
    EXPECT_EQ(stored("OutputPort"), "Not Connected");
    EXPECT_EQ(output->countConnections(), 0);
    EXPECT_FALSE(registry.isWaitingForPeer(output));
}

// The port a side's settings name is unplugged while the panel is open: its menu shows no choice,
// yet applying a choice made on the other side keeps that side's stored port, and the device
// connects to it when it is plugged in again. Choosing no port there after another still stores
// "Not Connected".
TEST_F(MidiSetup, ApplyingKeepsTheStoredPortOfAnUntouchedSideWhoseDeviceIsUnplugged)
{
    FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, true);
    settings->setString8("OutputDevice", "Setup Unplugged");
    settings->setString8("OutputPort", "Unplugged Synth");
    PPort* output = device->getOutput(0);
    ASSERT_TRUE(device->activate());
    IPtr<PMidiSetupView> panel = panelOf(*device, 100);
    ASSERT_EQ(panel->getOutputValue()->getPort(), nullptr) << "the stored port is not there to show";
    panel->getInputValue()->editInt(entryOf(*panel->getInputValue(), keyboard));
    panel->apply();
    EXPECT_EQ(stored("InputPort"), "Setup Keyboard");
    EXPECT_EQ(stored("OutputDevice"), "Setup Unplugged");
    EXPECT_EQ(stored("OutputPort"), "Unplugged Synth");
    EXPECT_TRUE(PPortRegistry::instance().isWaitingForPeer(output));

    IPtr<PMidiDevice> unplugged = IPtr<PMidiDevice>::adopt(new PMidiDevice("Setup Unplugged"));
    auto* back = new PMidiInput(unplugged.get(), "Unplugged Synth", nullptr);
    ASSERT_TRUE(unplugged->addInput(back, true));
    EXPECT_TRUE(output->isConnectedTo(back)) << "connected as the device came back";
    unplugged->removeInput(back);

    panel->getOutputValue()->editInt(entryOf(*panel->getOutputValue(), synth));
    panel->apply();
    EXPECT_EQ(stored("OutputPort"), "Setup Synth");
    panel->getOutputValue()->editInt(0);
    panel->apply();
    EXPECT_EQ(stored("OutputDevice"), "Not Connected");
    EXPECT_EQ(stored("OutputPort"), "Not Connected");
}

// The stored output's port is unplugged: choosing a present port there and then "Not Connected"
// again is the user's choice of no port, which is stored, and the device no longer waits for
// the unplugged one.
TEST_F(MidiSetup, NotConnectedChosenOnASideWhoseStoredPortIsUnpluggedIsStored)
{
    FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, true);
    settings->setString8("OutputDevice", "Setup Unplugged");
    settings->setString8("OutputPort", "Unplugged Synth");
    PPort* output = device->getOutput(0);
    ASSERT_TRUE(device->activate());
    ASSERT_TRUE(PPortRegistry::instance().isWaitingForPeer(output));
    IPtr<PMidiSetupView> panel = panelOf(*device, 100);
    ASSERT_EQ(panel->getOutputValue()->getPort(), nullptr);
    panel->getOutputValue()->editInt(entryOf(*panel->getOutputValue(), synth));
    panel->getOutputValue()->editInt(0);
    panel->apply();
    EXPECT_EQ(stored("OutputDevice"), "Not Connected");
    EXPECT_EQ(stored("OutputPort"), "Not Connected");
    EXPECT_FALSE(PPortRegistry::instance().isWaitingForPeer(output));
}

// The stored output's port is shown, then its device is unplugged while the panel is open: the
// menu shows no port without the user choosing so, and applying a choice on the other side
// keeps the stored output, which the device connects to again once it is plugged back in.
TEST_F(MidiSetup, APortUnpluggedWhileThePanelShowsItStaysStoredWhenTheOtherSideIsApplied)
{
    IPtr<PMidiDevice> box = IPtr<PMidiDevice>::adopt(new PMidiDevice("Setup Box"));
    auto* boxIn = new PMidiInput(box.get(), "Box In", nullptr);
    ASSERT_TRUE(box->addInput(boxIn, true));
    FDefaults* settings = PStudio::getDeviceSettings(kDeviceName, true);
    settings->setString8("OutputDevice", "Setup Box");
    settings->setString8("OutputPort", "Box In");
    PPort* output = device->getOutput(0);
    ASSERT_TRUE(device->activate());
    ASSERT_TRUE(output->isConnectedTo(boxIn));
    IPtr<PMidiSetupView> panel = panelOf(*device, 100);
    ASSERT_EQ(panel->getOutputValue()->getPort(), boxIn);
    ASSERT_TRUE(box->removeInput(boxIn));
    ASSERT_EQ(panel->getOutputValue()->getPort(), nullptr);
    panel->getInputValue()->editInt(entryOf(*panel->getInputValue(), keyboard));
    panel->apply();
    EXPECT_EQ(stored("InputPort"), "Setup Keyboard");
    EXPECT_EQ(stored("OutputDevice"), "Setup Box");
    EXPECT_EQ(stored("OutputPort"), "Box In");
    auto* back = new PMidiInput(box.get(), "Box In", nullptr);
    ASSERT_TRUE(box->addInput(back, true));
    EXPECT_TRUE(output->isConnectedTo(back));
    box->removeInput(back);
}

TEST_F(MidiSetup, TheTimecodeReadersSynchronisationPageCarriesItsOwnCaption)
{
    IPtr<TMtcReader> reader = IPtr<TMtcReader>::adopt(new TMtcReader(nullptr));
    IPtr<PMidiSetupView> page = panelOf(*reader, 101);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isTypeOf("PMidiCustomSetupView", true));
    UOptionMenu* menu = page->getInputMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(String(menu->getName()).text8(), std::string("MTC Input"));
    EXPECT_EQ(menu->getFrameRect().getWidth(), 300);
    String tip;
    menu->getTooltip(tip, UPoint(0, 0));
    EXPECT_EQ(std::string(tip.text8()), "MIDI In port for MIDI Timecode");
    // Its other pages are the MIDI device's.
    IPtr<PMidiSetupView> plain = panelOf(*reader, 100);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isTypeOf("PMidiCustomSetupView", true));
}

} // namespace
} // namespace vorn
