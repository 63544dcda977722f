// Tests of the "Project Synchronization Setup" dialog: values from the stored settings and the
// transport device, the tolerances with their ranges, the choices stored at once, apply, the
// revert when the dialog is not confirmed, the Ctrl-click on the sync switch, and the dialog
// run from its skin template and from the transport command as a user does.
#include "transport/tsyncdialog.h"

#include "collect/fmessage.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "base/tests/testchangehub.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "devices/pmididevice.h"
#include "devices/pmidisetupview.h"
#include "devices/pportvalue.h"
#include "devices/pportlist.h"
#include "devices/pstudio.h"
#include "gui/skin/fviewnode.h"
#include "midi/pmidiport.h"
#include "midi/pmidiportselector.h"
#include "midi/psysexevent.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/values/uvalue.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "transport/tests/loopbackdestination.h"
#include "transport/tests/transportfixture.h"
#include "transport/tmclgenerator.h"
#include "transport/tmtcgenerator.h"
#include "transport/tmtcreader.h"
#include "transport/transportdevice.h"
#include "transport/ttimevalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A MIDI input of the owner, as the system's ports are.
PMidiInput* addSystemInput(PMidiDevice& owner, const char* name)
{
    // The device takes the port over, so callers get a borrowed pointer and release nothing. They
    // detach the port with removeInput or let the device go. The subtype is set before the port is
    // added, so the device does not list it without one.
    auto* port = new PMidiInput(&owner, name, nullptr);
    port->setSubType("system");
    EXPECT_TRUE(owner.addInput(port, true));
    return port;
}

// Ticks the port's row in one of the dialog's port selectors.
void choosePort(UView* selector, PPort* port)
{
    // Neither cast is checked, so the view has to be one that the dialog made for "SendMtcParams"
    // or "SendMclParams". Row order is not relied on: the loop finds the row by the port's
    // address. A port that is not listed raises no failure here and shows up only in the caller's
    // later checks of the stored list.
    auto* def = static_cast<PMidiPortSelectionDef*>(static_cast<PMidiPortSelector*>(selector)->getDefinition());
    for (int32_t row = 0; row < def->getPortCount(); row++) {
        if (def->getPort(row) == port) {
            EXPECT_TRUE(def->editCell(URect(0, 0, 25, 16), 0, row, false));
        }
    }
}

// Each test begins with just the initial values in the "Transport" section and no device running.
// The order matters from there: a test writes the stored settings it needs, calls startDevice,
// then opens a dialog, which remembers the state at that moment as the one to go back to.
struct SyncSetup : testing::TransportFixtureOn<shelltest::ShellTest>
{
    // Borrowed from TransportDevice::instance and null until startDevice has run. A test that
    // shuts the device down itself has to clear it.
    TransportDevice* device = nullptr;

    void SetUp() override
    {
        // The pool is shared by the whole process, so a section left by an earlier test would
        // count as stored preferences. It is removed first, and initialiseSettings then fills in
        // the missing keys.
        TransportFixtureOn::SetUp();
        FDefaultPool::instance().removeSection("Transport", 0);
        ASSERT_TRUE(TSyncDialog::initialiseSettings());
    }
    void TearDown() override
    {
        // This also runs after tests that started no device or have already shut it down. The
        // flags below are globals that initialiseSettings and the dialog write to, so without the
        // resets a test that switched one on would change what the next one starts from.
        TransportDevice::shutDown();
        FDefaultPool::instance().removeSection("Transport", 0);
        TMtcFlags::followsSong = false;
        TMidiClockFlags::followsSong = false;
        TMidiClockFlags::useStartAlways = false;
        TMidiClockFlags::clockInStop = false;
        TransportFixtureOn::TearDown();
    }
    // The last argument makes the section when it is missing, which lets tests write to it right
    // after removing it. A test that checks that the section is absent must therefore ask the pool
    // itself, with false.
    FDefaults* stored() { return FDefaultPool::instance().getSection("Transport", 0, true); }
    // The global transport device, made after the stored settings are in place.
    void startDevice()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, and device is then
        // still null.
        ASSERT_TRUE(TransportDevice::startUp());
        device = TransportDevice::instance();
        ASSERT_NE(device, nullptr);
    }
    // Adopting takes over the reference from new, so the dialog ends when the returned pointer
    // leaves its scope. Tests use that as closing the dialog: unless it was sent "modal apply"
    // before, its end puts the settings back.
    IPtr<TSyncDialog> open() { return IPtr<TSyncDialog>::adopt(new TSyncDialog()); }
    int32_t storedInt(const char* key)
    {
        // The number marks a missing key: getIntChecked leaves the variable alone when nothing is
        // stored. That keeps an absent key apart from a stored 0.
        int32_t value = -12345;
        stored()->getIntChecked(key, value);
        return value;
    }
    std::string storedText(const char* key)
    {
        // A missing key yields a null pointer, which std::string must not be built from. The
        // substitute also differs from "None", which is a real stored choice.
        const char* text = stored()->getString8(key);
        return text ? text : "(none)";
    }
};

TEST(LockFrameValue, HoldsEvenNumbersAndStepsByTwo)
{
    // The value is tested without the fixture, as it needs neither the stored settings nor a
    // device.
    IPtr<ULockFrameValue> lock = IPtr<ULockFrameValue>::adopt(new ULockFrameValue());
    const struct
    {
        int32_t set;
        int32_t expected;
    } cases[] = {{7, 6}, {16, 16}, {1, 0}, {201, 200}, {-3, 0}};
    // An odd number goes to the even one below it, so 7 becomes 6 and 1 becomes 0, while 16 is
    // kept. A negative number such as -3 ends at 0.
    for (const auto& c : cases) {
        lock->setInt(c.set);
        EXPECT_EQ(lock->getInt(), c.expected) << c.set;
    }
    // Steps are two wide, which keeps the value even: 10 goes up to 12, and two steps down from
    // there give 8.
    lock->setInt(10);
    lock->increment();
    EXPECT_EQ(lock->getInt(), 12);
    lock->decrement();
    lock->decrement();
    EXPECT_EQ(lock->getInt(), 8);
}

TEST_F(SyncSetup, StartingGivesTheMissingKeysTheirInitialValuesAndKeepsStoredOnes)
{
    // SetUp has already filled the section, so it is emptied again. Only the two keys written next
    // then count as stored by the user.
    FDefaultPool::instance().removeSection("Transport", 0);
    stored()->setInt("DropOutFrames", 25);
    stored()->setInt("MCL follows Song", 1);
    ASSERT_TRUE(TSyncDialog::initialiseSettings());
    EXPECT_EQ(storedText("TimecodeSource"), "None");
    EXPECT_EQ(storedText("MachineControl"), "None");
    EXPECT_EQ(storedInt("LockFrames"), 8);
    // The stored 25 survives, although the initial value of this key would be 10.
    EXPECT_EQ(storedInt("DropOutFrames"), 25);
    EXPECT_EQ(storedInt("InhibitMilliseconds"), 500);
    EXPECT_EQ(storedInt("TimecodeFlags"), 0);
    // initialiseSettings also copies the stored switches into the flags the generators read. The
    // kept 1 turns the clock's flag on, while the timecode switch, which was missing, leaves its
    // flag off.
    EXPECT_TRUE(TMidiClockFlags::followsSong.load());
    EXPECT_FALSE(TMtcFlags::followsSong.load());
}

// The transport device may start before the keys get their initial values, as on the very
// first start: it then works with the tolerances those values give, not with its fallbacks (a
// lock time of 6 in place of the 16 of the stored 8) until the program starts again.
TEST_F(SyncSetup, ADeviceStartedBeforeTheInitialValuesWorksWithThem)
{
    FDefaultPool::instance().removeSection("Transport", 0);
    startDevice();
    // This proves that the device runs on its fallback first, so the 16 seen afterwards can only
    // come from initialiseSettings reaching the running device.
    ASSERT_EQ(device->getLockFrames(), 6);
    ASSERT_TRUE(TSyncDialog::initialiseSettings());
    EXPECT_EQ(device->getLockFrames(), 16);
    EXPECT_EQ(device->getDropOutFrames(), 10);
    EXPECT_EQ(device->getInhibitMilliseconds(), 500);
    auto dialog = open();
    EXPECT_EQ(dialog->getValue("synclockframes")->getInt(), 16);
}

TEST_F(SyncSetup, LockTimeOpensDoubledStoresEvenAndAppliesHalved)
{
    startDevice();
    auto dialog = open();
    UValue* lock = dialog->getValue("synclockframes");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->getInt(), 16);
    // The dialog and the device work with the full even number, the storage with half of it. Here
    // 7 is held as 6, the device gets 6 at once, and applying stores 6 / 2 = 3. The stored 8
    // opened as 16 for the same reason.
    lock->editInt(7);
    EXPECT_EQ(lock->getInt(), 6);
    EXPECT_EQ(device->getLockFrames(), 6);
    dialog->applySettings();
    EXPECT_EQ(storedInt("LockFrames"), 3);
}

TEST_F(SyncSetup, TolerancesAreHeldToTheirRangesAndReachTheDevice)
{
    startDevice();
    auto dialog = open();
    const struct
    {
        const char* name;
        int32_t set;
        int32_t expected;
        // Each row carries the device getter its value has to arrive at, so one loop can check
        // different tolerances.
        int32_t (TransportDevice::*field)() const;
    } cases[] = {{"syncdropoutframes", 1, 3, &TransportDevice::getDropOutFrames},
                 {"syncdropoutframes", 40, 40, &TransportDevice::getDropOutFrames},
                 {"syncinhibitmsecs", 5000, 2000, &TransportDevice::getInhibitMilliseconds},
                 {"syncautodetectframerate", 1, 1, &TransportDevice::getTimecodeFlags}};
    // The rows run in order on one dialog, so the second drop-out row decides what is stored at
    // the end. A 1 is raised to the lower limit of 3, 40 lies within the range, and 5000 is cut to
    // 2000. The device is compared before applySettings, because an edit takes effect there
    // immediately.
    for (const auto& c : cases) {
        dialog->getValue(c.name)->editInt(c.set);
        EXPECT_EQ(dialog->getValue(c.name)->getInt(), c.expected) << c.name;
        EXPECT_EQ((device->*c.field)(), c.expected) << c.name;
    }
    dialog->applySettings();
    EXPECT_EQ(storedInt("DropOutFrames"), 40);
    EXPECT_EQ(storedInt("InhibitMilliseconds"), 2000);
    EXPECT_EQ(storedInt("TimecodeFlags"), 1);
}

TEST_F(SyncSetup, AnUnknownStoredSourceOpensWithNoneAndChoicesAreStoredAtOnce)
{
    // Both texts are written before the device and the dialog exist, since they are read when
    // those start. A source name the dialog does not know must not leave the choice without a
    // selected entry.
    stored()->setString8("TimecodeSource", "Bogus Reader");
    stored()->setString8("MachineControl", "MMC Master");
    startDevice();
    auto dialog = open();
    EXPECT_EQ(dialog->getValue("syncnone")->getInt(), 1);
    EXPECT_EQ(dialog->getValue("syncmtc")->getInt(), 0);
    EXPECT_EQ(dialog->getValue("synctype")->getInt(), 0);
    // One stored text drives several values: "MMC Master" shows in machmidi, machsimple and
    // machtype alike. Switching machsimple off further down therefore clears the whole
    // machine-control choice to "None".
    EXPECT_EQ(dialog->getValue("machmidi")->getInt(), 1);
    EXPECT_EQ(dialog->getValue("machsimple")->getInt(), 1);
    EXPECT_EQ(dialog->getValue("machtype")->getInt(), 1);
    // applySettings is not called anywhere in this test, so each stored text checked from here on
    // was written by the edit itself.
    dialog->getValue("syncmtc")->editInt(1);
    EXPECT_EQ(storedText("TimecodeSource"), "MTC Reader");
    EXPECT_EQ(dialog->getValue("synctype")->getInt(), 1);
    dialog->getValue("machsimple")->editInt(0);
    EXPECT_EQ(storedText("MachineControl"), "None");
    dialog->getValue("mcslavemidi")->editInt(1);
    EXPECT_EQ(storedText("MachineSlave"), "MIDI");
    EXPECT_EQ(dialog->getValue("slavetype")->getInt(), 1);
    dialog->getValue("mtcfollows")->editInt(1);
    EXPECT_EQ(storedInt("MTC follows Song"), 1);
    EXPECT_TRUE(TMtcFlags::followsSong.load());
    EXPECT_FALSE(dialog->getValue("syncasio")->isEnabled());
    EXPECT_TRUE(dialog->getValue("syncferrane")->isEnabled());
}

TEST_F(SyncSetup, MachineOptionsSetTheDeviceFlagsAndApplyStoresThem)
{
    startDevice();
    EXPECT_EQ(device->getMachineFlags(), TransportDevice::kMachineFollowsJog | TransportDevice::kMachineFollowsMouse);
    auto dialog = open();
    EXPECT_EQ(dialog->getValue("machfollowsjog")->getInt(), 1);
    EXPECT_EQ(dialog->getValue("machsendstill")->getInt(), 0);
    dialog->getValue("machsendstill")->editInt(1);
    dialog->getValue("machfollowsjog")->editInt(0);
    // Edits change single bits and keep the rest: from jog and mouse, adding still and removing
    // jog leaves mouse and still.
    EXPECT_EQ(device->getMachineFlags(), TransportDevice::kMachineFollowsMouse | TransportDevice::kMachineSendsStill);
    dialog->applySettings();
    // Applying writes one key per option, including those that were not touched: mouse is stored
    // as 1 and shuttle as 0.
    EXPECT_EQ(storedInt("machsendstill"), 1);
    EXPECT_EQ(storedInt("machfollowsjog"), 0);
    EXPECT_EQ(storedInt("machfollowsmouse"), 1);
    EXPECT_EQ(storedInt("machsendshuttle"), 0);
}

TEST_F(SyncSetup, TheOffsetEditedAndPutBackReachesTheTimecodeLabels)
{
    stored()->setFloat("MtcTimecodeOffset", 0.0);
    startDevice();
    // The destination has to be in place before the generator is activated, because activation
    // connects the output to the ports stored under this key.
    testing::LoopbackDestination loop{"MTCSendPorts"};
    IPtr<TMTCGenerator> generator = IPtr<TMTCGenerator>::adopt(new TMTCGenerator(transport.get()));
    ASSERT_TRUE(generator->activate());
    double now = 1.0;
    // The hours byte (with the rate bits of 25 fps) and the seconds of the full frame a locate
    // sends.
    auto labelAt = [&](double position) {
        // The locate only moves the transport; the tick that follows makes the generator send.
        // Each call also moves the time on by 10 ms, so ticks never repeat a moment. A full frame
        // is 10 bytes long, with the hours at index 5 and the seconds at index 7.
        transport->locate(seconds(position));
        tickAt(now += 0.01);
        const auto events = loop.take();
        // Any other number of messages yields an empty vector, which fails the comparison in the
        // caller instead of reading an event that is not there.
        if (events.size() != 1)
            return std::vector<uint8_t>();
        const auto& sysex = static_cast<const PSysexEvent&>(*events[0]);
        return sysex.getByteCount() == 10 ? std::vector<uint8_t>{sysex.getBytes()[5], sysex.getBytes()[7]}
                                          : std::vector<uint8_t>();
    };
    {
        auto dialog = open();
        static_cast<TTimeValue*>(dialog->getValue("MtcTimecodeOffset"))->setSeconds(3600.0 + 2.0, true);
        // The offset is one hour and two seconds. Position 1 s thus becomes 1:00:03, which gives
        // hours 1 with the 25 fps bits 0x20, so 0x21, and seconds 3. Without the offset, the same
        // bits stand alone as 0x20.
        EXPECT_EQ(labelAt(1.0), (std::vector<uint8_t>{0x21, 3}));
    }
    EXPECT_EQ(labelAt(5.0), (std::vector<uint8_t>{0x20, 5})) << "put back when closed without OK";
    // With no offset stored at the opening, none is left stored after closing without OK.
    stored()->removeKey("MtcTimecodeOffset");
    {
        auto dialog = open();
        static_cast<TTimeValue*>(dialog->getValue("MtcTimecodeOffset"))->setSeconds(3600.0 + 2.0, true);
    }
    double offset = 0.0;
    EXPECT_FALSE(stored()->getFloatChecked("MtcTimecodeOffset", offset)) << offset;
    EXPECT_EQ(labelAt(6.0), (std::vector<uint8_t>{0x20, 6})) << "none when none was stored";
    generator->deactivate();
}

TEST_F(SyncSetup, ClosingWithoutOkPutsBackWhatWasInForceAtOpening)
{
    // The source and the offset are stored explicitly, so the test covers going back to an earlier
    // value. Keys that did not exist at the opening are covered by the port list and the slave
    // choice further down.
    stored()->setString8("TimecodeSource", "None");
    stored()->setFloat("MtcTimecodeOffset", 2.5);
    startDevice();
    {
        auto dialog = open();
        dialog->getValue("synclockframes")->editInt(20);
        dialog->getValue("syncmtc")->editInt(1);
        dialog->getValue("mclfollows")->editInt(1);
        dialog->getValue("mclinstopmode")->editInt(1);
        dialog->getValue("machallowcycle")->editInt(1);
        static_cast<TTimeValue*>(dialog->getValue("MtcTimecodeOffset"))->setSeconds(4.0, true);
        // The checks inside the scope show that the edits really took effect. Without them the
        // checks after closing would also pass if nothing had ever changed.
        EXPECT_DOUBLE_EQ(stored()->getFloat("MtcTimecodeOffset"), 4.0);
        EXPECT_EQ(device->getLockFrames(), 20);
        EXPECT_EQ(storedText("TimecodeSource"), "MTC Reader");
        EXPECT_TRUE(TMidiClockFlags::followsSong.load());
        EXPECT_TRUE(TMidiClockFlags::clockInStop.load());
        // This stands in for a choice in a port selector. No such list was stored when the dialog
        // opened, so closing has to remove the key rather than leave an empty list.
        stored()->setObject("MCLSendPorts", new FAttributes());
    }
    // Both sides return in their own units: the device to 16 and the storage to the half of it, 8.
    EXPECT_EQ(device->getLockFrames(), 16);
    EXPECT_EQ(storedInt("LockFrames"), 8);
    EXPECT_EQ(storedText("TimecodeSource"), "None");
    EXPECT_EQ(storedInt("MCL follows Song"), 0);
    EXPECT_FALSE(TMidiClockFlags::followsSong.load());
    EXPECT_EQ(storedInt("MCL in Stop"), 0);
    EXPECT_FALSE(TMidiClockFlags::clockInStop.load());
    // Only this bit is looked at, since other machine options are on from the start.
    EXPECT_EQ(device->getMachineFlags() & TransportDevice::kMachineAllowsCycle, 0);
    EXPECT_DOUBLE_EQ(stored()->getFloat("MtcTimecodeOffset"), 2.5);
    EXPECT_FALSE(stored()->hasKey("MCLSendPorts"));
    // A choice stored where nothing was at the opening goes again.
    stored()->removeKey("MachineSlave");
    {
        auto dialog = open();
        dialog->getValue("mcslavemidi")->editInt(1);
        EXPECT_EQ(storedText("MachineSlave"), "MIDI");
    }
    EXPECT_FALSE(stored()->hasKey("MachineSlave"));
    // Confirmed, the changes stay.
    {
        auto dialog = open();
        dialog->getValue("synclockframes")->editInt(20);
        // This message is what the dialog receives when it is confirmed. It applies the settings
        // and marks the dialog as applied, and the end of the dialog then leaves everything in
        // place. The lock time of 20 is stored as 10.
        FMessage apply("modal apply");
        dialog->notify(&apply);
        EXPECT_TRUE(dialog->isApplied());
    }
    EXPECT_EQ(device->getLockFrames(), 20);
    EXPECT_EQ(storedInt("LockFrames"), 10);
}

// Closed without OK, a generator switch that was not stored at the opening is not left stored,
// whether its own switch or a machine choice wrote it, and its flag is as it was at the opening.
TEST_F(SyncSetup, ClosingWithoutOkLeavesNoSwitchStoredWhereNoneWasAtOpening)
{
    const struct
    {
        const char* key;
        const char* value;
        // A reference, because an atomic cannot be copied and the test has to set and read the
        // very flag the generators use.
        std::atomic<bool>& flag;
    } switches[] = {{"MTC follows Song", "mtcfollows", TMtcFlags::followsSong},
                    {"MCL follows Song", "mclfollows", TMidiClockFlags::followsSong},
                    {"Use MIDI Clock Start Always", "mclalwaysstart", TMidiClockFlags::useStartAlways},
                    {"MCL in Stop", "mclinstopmode", TMidiClockFlags::clockInStop}};
    startDevice();
    for (const auto& each : switches)
        for (const bool flagAtOpening : {false, true}) {
            SCOPED_TRACE(std::string(each.key) + (flagAtOpening ? " flag on" : " flag off"));
            // The key is removed and the flag is set independently of it, so flag and storage can
            // disagree. A dialog that derived the old flag from the missing key would put back off
            // where on was in force.
            stored()->removeKey(each.key);
            each.flag.store(flagAtOpening);
            {
                auto dialog = open();
                // The edit goes to the opposite of the flag, so the flag has to move in both
                // passes and its return can be seen. Choosing machine control afterwards covers
                // the second way in which these keys get written.
                dialog->getValue(each.value)->editInt(flagAtOpening ? 0 : 1);
                dialog->getValue("machmidi")->editInt(1);
                EXPECT_NE(storedInt(each.key), -12345) << "stored while the dialog is open";
                EXPECT_NE(each.flag.load(), flagAtOpening);
            }
            EXPECT_FALSE(stored()->hasKey(each.key));
            EXPECT_EQ(each.flag.load(), flagAtOpening);
            // Readers see the default of a switch that is not stored.
            auto dialog = open();
            // The value is read from the storage, not from the flag, so it shows 0 even in the
            // pass where the flag is on. This dialog closes at the end of the pass, before the
            // next key is removed.
            EXPECT_EQ(dialog->getValue(each.value)->getInt(), 0);
        }
}

TEST_F(SyncSetup, ThePortSelectorsChooseWhereTheGeneratorsSendAndCancelPutsThemBack)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Sync Synth"));
    std::vector<PMidiInput*> ins;
    for (const char* name : {"Sync Synth A", "Sync Synth B"}) {
        auto* port = new PMidiInput(synth.get(), name, nullptr);
        port->setSubType("system");
        ASSERT_TRUE(synth->addInput(port, true));
        ins.push_back(port);
    }
    // The list is stored before the generators are activated, since they connect to it on
    // activation. Only timecode gets one, so the clock generator starts without connections and
    // the two selectors must open differently.
    writePortList({ins[0]}, "Transport", "MTCSendPorts");
    auto* mtc = new TMTCGenerator(transport.get());
    auto* mcl = new TMCLGenerator(transport.get());
    ASSERT_TRUE(studio->addDevice(mtc, 0));
    ASSERT_TRUE(studio->addDevice(mcl, 0));
    ASSERT_TRUE(mtc->activate());
    ASSERT_TRUE(mcl->activate());
    ASSERT_EQ(mtc->getOutput(0)->countConnections(), 1);
    startDevice();
    // One helper reads the live connections and the next one the stored list. A choice has to
    // change both in step.
    const auto sent = [](PDevice* generator) {
        std::vector<PPort*> ports;
        PPort* output = generator->getOutput(0);
        for (int32_t i = 0; i < output->countConnections(); i++)
            ports.push_back(output->getConnection(i));
        return ports;
    };
    const auto storedPorts = [](const char* key) {
        std::vector<PPort*> ports;
        readPortList(ports, "Transport", key);
        return ports;
    };
    {
        auto dialog = open();
        for (const auto& [name, generator, key] :
             {std::tuple{"SendMtcParams", static_cast<PDevice*>(mtc), "MTCSendPorts"},
              std::tuple{"SendMclParams", static_cast<PDevice*>(mcl), "MCLSendPorts"}}) {
            // The node takes the place of a skin template entry: its name alone tells the dialog
            // which selector to make, and its rectangle gives the size.
            FViewNode node;
            node.setName(ConstString(name));
            node.setRect(Rect(0, 0, 330, 120));
            UView* view = dialog->createView(&node, nullptr);
            ASSERT_NE(view, nullptr) << name;
            ASSERT_TRUE(view->isTypeOf("PMidiPortSelector", true));
            auto* def = static_cast<PMidiPortSelectionDef*>(static_cast<PMidiPortSelector*>(view)->getDefinition());
            // The row of the second port is searched for, because its place in the list is not
            // fixed. -1 means it was not listed.
            int32_t rowB = -1;
            for (int32_t row = 0; row < def->getPortCount(); row++) {
                // The selector shows what the generator sends to now.
                EXPECT_EQ(def->isChosen(row), def->getPort(row) == ins[0] && generator == mtc) << name;
                if (def->getPort(row) == ins[1])
                    rowB = row;
            }
            ASSERT_GE(rowB, 0);
            // The click ticks one row and leaves the others as they are. Timecode had the first
            // port already and ends with both, while the clock had none and ends with the second
            // only.
            EXPECT_TRUE(def->editCell(URect(0, 0, 25, 16), 0, rowB, false));
            // Stored and connected at once.
            const auto expected = generator == mtc ? std::vector<PPort*>{ins[0], ins[1]} : std::vector<PPort*>{ins[1]};
            auto ports = storedPorts(key);
            auto connected = sent(generator);
            // The order of ports in a list or on an output does not matter here, so all three
            // vectors are sorted by address before they are compared.
            std::sort(ports.begin(), ports.end());
            std::sort(connected.begin(), connected.end());
            auto sortedExpected = expected;
            std::sort(sortedExpected.begin(), sortedExpected.end());
            EXPECT_EQ(ports, sortedExpected) << name;
            EXPECT_EQ(connected, sortedExpected) << name;
            // createView hands its caller a reference, and ASSERT above has made sure that the
            // view is not null.
            view->release();
        }
        FViewNode other;
        other.setName(ConstString("SomethingElse"));
        EXPECT_EQ(dialog->createView(&other, nullptr), nullptr);
    }
    // Not confirmed: the generators send where they sent when the dialog opened.
    EXPECT_EQ(sent(mtc), std::vector<PPort*>{ins[0]});
    EXPECT_TRUE(sent(mcl).empty());
    EXPECT_EQ(storedPorts("MTCSendPorts"), std::vector<PPort*>{ins[0]});
    // Locals are destroyed in reverse order, so the synth and its ports would go before the
    // studio. Releasing the devices here lets the generators go while the ports they are connected
    // to still exist.
    studio->releaseDevices();
}

// A port the generator is to send to is unplugged while the dialog is open, so the selector
// cannot show it: a port chosen beside it, or a machine-control choice, which stores the clock's
// list too, leaves it in the stored list, and the generator that sends on to the other ports
// connects to it as it is plugged in again.
TEST_F(SyncSetup, AChoiceAmongThePresentPortsKeepsAStoredPortThatIsUnplugged)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Sync Kept Synth"));
    PMidiInput* present = addSystemInput(*synth, "Kept Present");
    PMidiInput* chosen = addSystemInput(*synth, "Kept Chosen");
    IPtr<PMidiDevice> box = IPtr<PMidiDevice>::adopt(new PMidiDevice("Sync Kept Box"));
    PMidiInput* unplugged = addSystemInput(*box, "Kept Box In");
    // Both lists are written while the port still exists, because they are made from port
    // pointers. What remains stored after the unplugging is the only trace of it.
    writePortList({present, unplugged}, "Transport", "MTCSendPorts");
    writePortList({unplugged}, "Transport", "MCLSendPorts");
    box->removeInput(unplugged);
    box = nullptr;
    auto* mtc = new TMTCGenerator(transport.get());
    auto* mcl = new TMCLGenerator(transport.get());
    ASSERT_TRUE(studio->addDevice(mtc, 0));
    ASSERT_TRUE(studio->addDevice(mcl, 0));
    // The generators are activated after the unplugging, so timecode connects to the present port
    // only and the clock has nothing to connect to.
    ASSERT_TRUE(mtc->activate());
    ASSERT_TRUE(mcl->activate());
    startDevice();
    {
        auto dialog = open();
        std::vector<UView*> views;
        for (const char* name : {"SendMtcParams", "SendMclParams"}) {
            FViewNode node;
            node.setName(ConstString(name));
            node.setRect(Rect(0, 0, 330, 120));
            // Both views are kept until the dialog has been confirmed, so the selectors are still
            // alive when the settings are applied.
            views.push_back(dialog->createView(&node, nullptr));
            ASSERT_NE(views.back(), nullptr) << name;
        }
        choosePort(views[0], chosen);
        dialog->getValue("machmidi")->editInt(1);
        FMessage ok("modal apply");
        dialog->notify(&ok);
        for (UView* view : views)
            view->release();
    }
    // The device and the port get the same names as before but are new objects. The stored entry
    // must find them by its identifier, and the old pointer is not used again.
    box = IPtr<PMidiDevice>::adopt(new PMidiDevice("Sync Kept Box"));
    PMidiInput* back = addSystemInput(*box, "Kept Box In");
    // Timecode keeps both earlier entries and gains the chosen one, three in all. The clock's list
    // was not chosen from and must still hold just the port that was away.
    for (const auto& [key, expected] : {std::pair{"MTCSendPorts", std::vector<PPort*>{present, chosen, back}},
                                        std::pair{"MCLSendPorts", std::vector<PPort*>{back}}}) {
        std::vector<PPort*> ports;
        readPortList(ports, "Transport", key);
        std::sort(ports.begin(), ports.end());
        auto sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ports, sorted) << key;
    }
    EXPECT_TRUE(mtc->getOutput(0)->isConnectedTo(back)) << "the timecode goes there again";
    box->removeInput(back);
    studio->releaseDevices();
}

// The device of a port the timecode goes to is unplugged while the dialog shows the port as
// chosen: a port chosen beside it afterwards is stored with it, which names the port that is
// gone by its stored identifier.
TEST_F(SyncSetup, APortUnpluggedWhileShownAsChosenStaysInTheStoredList)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Sync Shown Synth"));
    PMidiInput* chosen = addSystemInput(*synth, "Shown Chosen");
    IPtr<PMidiDevice> box = IPtr<PMidiDevice>::adopt(new PMidiDevice("Sync Shown Box"));
    PMidiInput* unplugged = addSystemInput(*box, "Shown Box In");
    writePortList({unplugged}, "Transport", "MTCSendPorts");
    auto* mtc = new TMTCGenerator(transport.get());
    ASSERT_TRUE(studio->addDevice(mtc, 0));
    ASSERT_TRUE(mtc->activate());
    // Here the port is connected and shown as chosen first; it disappears only after the selector
    // has been made. That order is what sets this case apart from a port that was already missing
    // when the dialog opened.
    ASSERT_TRUE(mtc->getOutput(0)->isConnectedTo(unplugged));
    startDevice();
    {
        auto dialog = open();
        FViewNode node;
        node.setName(ConstString("SendMtcParams"));
        node.setRect(Rect(0, 0, 330, 120));
        UView* view = dialog->createView(&node, nullptr);
        ASSERT_NE(view, nullptr);
        // From here on the selector lists a port whose device is gone. The later choice must not
        // rely on that port object when it writes the list.
        box->removeInput(unplugged);
        box = nullptr;
        choosePort(view, chosen);
        FMessage ok("modal apply");
        dialog->notify(&ok);
        view->release();
    }
    box = IPtr<PMidiDevice>::adopt(new PMidiDevice("Sync Shown Box"));
    PMidiInput* back = addSystemInput(*box, "Shown Box In");
    std::vector<PPort*> ports;
    readPortList(ports, "Transport", "MTCSendPorts");
    std::sort(ports.begin(), ports.end());
    std::vector<PPort*> expected{chosen, back};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ports, expected);
    box->removeInput(back);
    studio->releaseDevices();
}

TEST_F(SyncSetup, DevicePagesComeFromTheNamedDevicesAndApplyReachesThem)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    IPtr<PMidiDevice> system = IPtr<PMidiDevice>::adopt(new PMidiDevice("Page System"));
    // The reader receives, so its page offers MIDI outputs, and the keyboard is added as one.
    auto* keyboard = new PMidiOutput(system.get(), "Page Keyboard");
    ASSERT_TRUE(system->addOutput(keyboard, true));
    auto* reader = new TMtcReader(transport.get());
    ASSERT_TRUE(studio->addDevice(reader, 0));
    ASSERT_TRUE(studio->addDevice(new TMTCGenerator(transport.get()), 0));
    // The reader's settings live in a section of their own, which the fixture does not clear. An
    // input port stored earlier would make the checks below meaningless, so the section is removed
    // here and again at the end.
    FDefaultPool::instance().removeSection("MTC Reader", 0);
    startDevice();
    {
        auto dialog = open();
        const auto page = [&](const char* name, const char* device) {
            FViewNode node;
            node.setName(ConstString(name));
            // The node's name says which kind of page is wanted, and its data names the device to
            // ask for it. A device name that is not in the studio gives no view.
            node.setData(ConstString(device));
            node.setRect(Rect(5, 6, 305, 56));
            return dialog->createView(&node, nullptr);
        };
        UView* sync = page("SyncParams", "MTC Reader");
        ASSERT_NE(sync, nullptr);
        EXPECT_TRUE(sync->isTypeOf("PMidiCustomSetupView", true));
        EXPECT_EQ(sync->getFrameRect(), URect(5, 6, 305, 56));
        // Without a page of the asked kind the device's own set-up page stands in.
        UView* machine = page("MachParams", "MTC Generator");
        ASSERT_NE(machine, nullptr);
        EXPECT_TRUE(machine->isTypeOf("PMidiSetupView", true));
        EXPECT_FALSE(machine->isTypeOf("PMidiCustomSetupView", true));
        EXPECT_EQ(page("SlaveParams", "No Such Device"), nullptr);

        PPortValue* input = static_cast<PMidiSetupView*>(sync)->getInputValue();
        ASSERT_NE(input, nullptr);
        // selectPort is used only to learn the keyboard's entry number. Going back to 0 and
        // editing to that number then repeats what a user does, since it passes through the edit
        // path.
        input->selectPort(keyboard);
        const int32_t entry = input->getInt();
        input->setInt(0);
        input->editInt(entry);
        // An edit on a device page only waits there. The connection is made and the port's name is
        // stored when the dialog applies its settings.
        EXPECT_FALSE(reader->getInput(0)->isConnectedTo(keyboard));
        dialog->applySettings();
        EXPECT_TRUE(reader->getInput(0)->isConnectedTo(keyboard));
        const char* port = PStudio::getDeviceSettings("MTC Reader", false)->getString8("InputPort");
        EXPECT_EQ(std::string(port ? port : ""), "Page Keyboard");
        sync->release();
        machine->release();
    }
    FDefaultPool::instance().removeSection("MTC Reader", 0);
    studio->releaseDevices();
}

TEST_F(SyncSetup, APortAppliedOnADevicePageGoesBackWhenTheDialogClosesWithoutOk)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    IPtr<PMidiDevice> system = IPtr<PMidiDevice>::adopt(new PMidiDevice("Page System"));
    auto* keyboard = new PMidiOutput(system.get(), "Page Keyboard");
    ASSERT_TRUE(system->addOutput(keyboard, true));
    auto* reader = new TMtcReader(transport.get());
    ASSERT_TRUE(studio->addDevice(reader, 0));
    FDefaultPool::instance().removeSection("MTC Reader", 0);
    startDevice();
    // Chooses the keyboard on the reader's page and applies it, as the Start and Sync switches
    // do; then the dialog goes with OK or without.
    const auto applyKeyboard = [&](bool confirm) {
        auto dialog = open();
        FViewNode node;
        node.setName(ConstString("SyncParams"));
        node.setData(ConstString("MTC Reader"));
        node.setRect(Rect(5, 6, 305, 56));
        UView* sync = dialog->createView(&node, nullptr);
        ASSERT_NE(sync, nullptr);
        PPortValue* input = static_cast<PMidiSetupView*>(sync)->getInputValue();
        ASSERT_NE(input, nullptr);
        input->selectPort(keyboard);
        const int32_t entry = input->getInt();
        input->setInt(0);
        input->editInt(entry);
        // Applying alone connects the port but does not confirm the dialog. The edit is therefore
        // in force and can still be undone, until "modal apply" arrives.
        dialog->applySettings();
        ASSERT_TRUE(reader->getInput(0)->isConnectedTo(keyboard));
        if (confirm) {
            FMessage apply("modal apply");
            dialog->notify(&apply);
        }
        sync->release();
    };
    // The pass without OK comes first, because the confirmed one leaves the keyboard connected and
    // stored.
    applyKeyboard(false);
    EXPECT_FALSE(reader->getInput(0)->isConnectedTo(keyboard));
    FDefaults* settings = PStudio::getDeviceSettings("MTC Reader", false);
    // Either outcome counts as put back: no settings for the reader at all, or settings without an
    // input port.
    EXPECT_TRUE(!settings || !settings->hasKey("InputPort"));
    applyKeyboard(true);
    EXPECT_TRUE(reader->getInput(0)->isConnectedTo(keyboard));
    settings = PStudio::getDeviceSettings("MTC Reader", false);
    const char* port = settings ? settings->getString8("InputPort") : nullptr;
    EXPECT_EQ(std::string(port ? port : ""), "Page Keyboard");
    FDefaultPool::instance().removeSection("MTC Reader", 0);
    studio->releaseDevices();
}

TEST_F(SyncSetup, CtrlClickOnTheSyncSwitchLeavesSynchronisationAlone)
{
    startDevice();
    auto dialog = open();
    UValue* sync = dialog->getValue("syncDialogSyncActive");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->getInt(), 0);
    // The modifier stays set until it is cleared, so it has to be reset before the next edit,
    // which must count as a plain click.
    controller().setModifiers(UModifier::kCtrl);
    sync->editInt(1);
    EXPECT_EQ(sync->getInt(), 0);
    EXPECT_EQ(device->getValue("syncActive")->getInt(), 0);
    controller().setModifiers(0);
    // Without Ctrl the transport device's switch follows (here no source: it stays off, and
    // the dialog shows what the device shows).
    sync->editInt(1);
    // The dialog's switch follows the device's through change messages, so the pending ones are
    // delivered before the two are compared.
    controller().pumpUntilIdle();
    EXPECT_EQ(sync->getInt(), device->getValue("syncActive")->getInt());
}

TEST_F(SyncSetup, ConditionsAndSubControllers)
{
    startDevice();
    auto dialog = open();
    EXPECT_TRUE(dialog->testCondition("MMC_NONE"));
    EXPECT_TRUE(dialog->testCondition("MMC_SLAVE"));
    EXPECT_FALSE(dialog->testCondition("NINE_PIN"));
    // With no active project, the conditions that concern one are false and there is no controller
    // for the project part.
    EXPECT_FALSE(dialog->testCondition("ActiveProjectPresent"));
    EXPECT_FALSE(dialog->testCondition("showProjectColumn"));
    EXPECT_EQ(dialog->getSubController("project"), nullptr);
    EXPECT_EQ(dialog->getSubController("transport"), device->getValueController());
    // A name the dialog does not know gives the dialog itself. The cast makes both sides the same
    // pointer type, as the base class may lie at a different address in the object.
    EXPECT_EQ(dialog->getSubController("other"), static_cast<IController*>(dialog.get()));
}

TEST_F(SyncSetup, TheActiveProjectsSetupIsTheProjectPartAndIsAppliedWithTheDialog)
{
    startDevice();
    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    // The instance is global, so it is set back to null at the end. The inner scope makes the
    // project and the dialog go before that.
    MProject::setInstance(projects.get());
    {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects->setActiveRoot(project->getRoot()));
        // The length is set on the root only. Opening the dialog has to copy it into the setup,
        // which is why the setup is checked for 1234 afterwards.
        project->getRoot()->setLength(1234.0);
        auto dialog = open();
        EXPECT_TRUE(dialog->testCondition("ActiveProjectPresent"));
        EXPECT_TRUE(dialog->testCondition("PROJECT_BAR_OFFSET")) << "asked of the project's setup";
        EXPECT_FALSE(dialog->testCondition("showProjectColumn"));
        IController* part = dialog->getSubController("project");
        ASSERT_NE(part, nullptr);
        EXPECT_DOUBLE_EQ(project->getSetup()->getLength().getSeconds(), 1234.0) << "brought up to date first";
        UValue* author = part->getValue("authorname");
        ASSERT_NE(author, nullptr);
        // The new author stays in the setup until the dialog is confirmed. The project's own
        // author is still empty at the next line and takes the name, with the project marked
        // modified, only after OK.
        author->setString(u"Grace", false);
        EXPECT_TRUE(project->getAuthor().isEmpty());
        FMessage ok("modal apply");
        dialog->notify(&ok);
        EXPECT_EQ(std::string(String(project->getAuthor()).text8()), "Grace");
        EXPECT_TRUE(project->isModified());
    }
    MProject::setInstance(nullptr);
    FDefaultPool::instance().removeSection(PArrangeSetup::kDefaultsSection, 0);
}

TEST_F(SyncSetup, TheTimecodeOffsetIsAPlainLengthInTheFrameRateOfTheActiveProject)
{
    startDevice();
    // The offset is stored after the device has started, because the dialog reads it from the
    // settings each time it opens.
    stored()->setFloat("MtcTimecodeOffset", 2.5);
    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(projects.get());
    for (const int32_t kind : {kTime2997, kTime24, kTime30Drop}) {
        IPtr<PArrangement> project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        ASSERT_TRUE(projects->setActiveRoot(project->getRoot()));
        // The setup only holds the new rate until applyAudioSetup takes it over into the project.
        // A fresh project and dialog per rate ensure that nothing is carried over from the pass
        // before.
        project->getSetup()->setFrameType(kind);
        ASSERT_TRUE(project->applyAudioSetup());
        auto dialog = open();
        auto* offset = static_cast<TTimeValue*>(dialog->getValue("MtcTimecodeOffset"));
        ASSERT_NE(offset, nullptr);
        EXPECT_EQ(offset->getDomain().getKind(), kind) << "the project's own frame rate";
        EXPECT_TRUE(offset->isLength());
        EXPECT_TRUE(offset->isRelative()) << "without the project's display offset";
        EXPECT_DOUBLE_EQ(offset->getSeconds(), 2.5);
        EXPECT_EQ(project->getSetup()->getFrameType(), kind) << "the project part shows the same rate";
    }
    MProject::setInstance(nullptr);
    FDefaultPool::instance().removeSection(PArrangeSetup::kDefaultsSection, 0);
}

// Damaged preferences: a stored offset that is no number of seconds opens as none, one past the
// value's range at its end; the offset stays a number either way.
TEST_F(SyncSetup, ADamagedStoredTimecodeOffsetOpensAsANumberInTheValuesRange)
{
    startDevice();
    struct Case
    {
        double stored;
        double shown; // NaN: the value's maximum or minimum, by the stored sign
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {nan, 0.0}, {-nan, 0.0}, {inf, 0.0}, {-inf, 0.0}, {1e300, nan}, {-1e300, nan}, {2.5, 2.5},
    };
    // A value that is not finite opens as 0, while a finite one that is too large, such as 1e300,
    // is held at the end of the range. Each dialog closes without OK at the end of its pass,
    // before the next case overwrites the stored number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        stored()->setFloat("MtcTimecodeOffset", c.stored);
        auto dialog = open();
        auto* offset = static_cast<TTimeValue*>(dialog->getValue("MtcTimecodeOffset"));
        ASSERT_NE(offset, nullptr);
        const double seconds = offset->getSeconds();
        ASSERT_TRUE(std::isfinite(seconds));
        if (std::isnan(c.shown)) {
            TTime end;
            if (c.stored > 0)
                offset->getMaximum(end);
            else
                offset->getMinimum(end);
            EXPECT_DOUBLE_EQ(seconds, end.getSeconds());
            // copysign takes the sign of the stored number, so -1e300 has to end at minus the
            // limit. The range is thus the same on both sides of zero.
            EXPECT_DOUBLE_EQ(seconds, std::copysign(TMTCGenerator::kOffsetLimitSeconds, c.stored))
                << "the generator's range";
        } else {
            EXPECT_DOUBLE_EQ(seconds, c.shown);
        }
    }
}

TEST_F(SyncSetup, WithoutTheTransportSectionTheDialogHasNoValues)
{
    startDevice();
    // The device is started first and the section removed afterwards, so the dialog opens with a
    // running device but nothing stored.
    FDefaultPool::instance().removeSection("Transport", 0);
    auto dialog = open();
    EXPECT_FALSE(dialog->hasSettings());
    EXPECT_EQ(dialog->countValues(), 0);
    dialog->applySettings();
    // Applying must not create the section. The lookup passes false for that reason, since
    // stored() would make the section itself and hide the difference.
    EXPECT_EQ(FDefaultPool::instance().getSection("Transport", 0, false), nullptr);
}

TEST_F(SyncSetup, TheCommandRunsTheSkinDialogOkKeepsAndEscapePutsBack)
{
    startDevice();
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    // Return presses OK: the tolerances the dialog showed are stored.
    stored()->removeKey("DropOutFrames");
    // The key is queued before the command runs, because interpretAction does not return until the
    // modal dialog has closed. Without a waiting Return nothing would end the dialog.
    pressKey(shelltest::kVkReturn);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Transport", "Project Synchronization Setup"));
    EXPECT_EQ(interpretAction(action.get(), true), 1);
    // The key was removed beforehand, so finding the device's number here shows that OK stored it.
    // Otherwise storedInt would return its marker for a missing key.
    EXPECT_EQ(storedInt("DropOutFrames"), device->getDropOutFrames());
    // Escape cancels: a change made before is put back.
    device->setDropOutFrames(30);
    stored()->setInt("DropOutFrames", 30);
    pressKey(shelltest::kVkEscape);
    // The temporary dialog lives until the end of this statement, so its cancelling is finished
    // before the device is read. 30 was in force when it opened and has to remain.
    EXPECT_FALSE(open()->runModal());
    EXPECT_EQ(device->getDropOutFrames(), 30);
}

TEST_F(SyncSetup, CtrlOnTheExternalSyncSwitchOpensTheDialogAndSetsTheSwitchBack)
{
    startDevice();
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    stored()->removeKey("InhibitMilliseconds");
    // Both the held Ctrl and the waiting Return have to be in place before the edit, since the
    // dialog runs inside editInt. The missing "InhibitMilliseconds" key serves as proof that it
    // ran, because confirming writes it.
    controller().setModifiers(UModifier::kCtrl);
    pressKey(shelltest::kVkReturn);
    device->getValue("syncActive")->editInt(1);
    controller().setModifiers(0);
    EXPECT_EQ(device->getValue("syncActive")->getInt(), 0);
    // The dialog ran and was confirmed: it stored what it showed.
    EXPECT_EQ(storedInt("InhibitMilliseconds"), device->getInhibitMilliseconds());
}

TEST_F(SyncSetup, TheDialogIsTheTransportDevicesSyncDialogViewComponent)
{
    startDevice();
    // The registry finds the dialog by name for the device, so the caller needs no access to its
    // class. The returned object comes with a reference, which adopt takes over.
    IPtr<CmObject> made =
        IPtr<CmObject>::adopt(FComponentRegistry::instance().createViewComponent(device, nullptr, "SyncDialog", 0));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("TSyncDialog", true));
}

// The dialog hears the device's sync switch; when the device shuts down first, the dialog must
// still leave no registration behind, or a later object at the switch's address would call it.
TEST_F(SyncSetup, ADialogThatOutlivesTheDeviceLeavesNoDependencyInTheChangeHub)
{
    // The hub has to be installed before the device and the dialog exist, so that their
    // registrations arrive in it and can be looked up.
    test::ScopedChangeHub scope;
    auto* hub = static_cast<UpdateHandler*>(FObject::getUpdateHandler());
    ASSERT_NE(hub, nullptr);
    startDevice();
    IPtr<TSyncDialog> dialog = open();
    // This pointer is kept only to ask the hub about the address. Once the dialog has been
    // released it no longer points to an object and must not be dereferenced.
    IDependent* dependent = static_cast<CmObject*>(dialog.get());
    ASSERT_TRUE(hub->isRegistered(dependent)) << "the dialog listens to the sync switch";
    // The order is the point of the test: the device goes while the dialog is still listening, and
    // the dialog follows. TearDown shuts the device down again, which does nothing more.
    TransportDevice::shutDown();
    device = nullptr;
    dialog = nullptr;
    EXPECT_FALSE(hub->isRegistered(dependent));
}

} // namespace
} // namespace vorn
