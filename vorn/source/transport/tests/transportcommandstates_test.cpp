// Every "Transport" command of the table, run through the global command interpreter as a key or
// a menu runs it, in each state the transport can be in when the user presses it: stopped,
// playing, recording, and with a cycle of zero length switched on. No command may crash; one
// the interpreter shows as disabled changes nothing when run anyway; one shown as enabled is
// carried out or refused, never left unhandled.
#include "transport/transportdevice.h"

#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/values/uvalue.h"
#include "storage/fnpath.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportcommands.h"
#include "transport/transportpopup.h"
#include "transport/transportvaluetable.h"
#include "transport/transportwindow.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// What a command can change: every value of the device, the transport's phase, position,
// locators and cycle.
struct Snapshot
{
    std::vector<int32_t> values;
    int32_t phase = 0;
    double position = 0.0;
    double left = 0.0;
    double right = 0.0;
    bool cycle = false;

    bool operator==(const Snapshot& other) const
    {
        return values == other.values && phase == other.phase && position == other.position && left == other.left &&
               right == other.right && cycle == other.cycle;
    }
};

struct TransportCommandStates : testing::TransportFixtureOn<shelltest::ShellTest>
{
    IPtr<TransportDevice> device;
    std::optional<testing::ProgramSkin> skin_;
    double clock = 10.0;

    void SetUp() override
    {
        TransportFixtureOn::SetUp();
        skin_.emplace();
        ASSERT_TRUE(skin_->loaded()) << skin_->message();
    }
    void TearDown() override
    {
        dropDevice();
        skin_.reset();
        TransportFixtureOn::TearDown();
    }
    void dropDevice()
    {
        closeTransportWindow(findTransportWindow());
        if (TransportPopup* popup = TransportPopup::findPositionPopup())
            popup->cancel();
        // The transient message of "Toggle: Cycle follows when locating to Markers".
        CmTypeFilter popups("UPopupWindow");
        UDesktop::instance()->cancelWindows(popups);
        controller().pumpUntilIdle();
        if (device) {
            // A record lock would make the stop on deactivation ask whether to stop recording.
            run("Unlock Record", true);
            device->deactivate();
            device = nullptr;
        }
    }
    // A fresh device over a stopped transport at 1 s with the locators at 2 s and 6 s.
    void freshDevice()
    {
        dropDevice();
        transport->stop();
        tick();
        device = IPtr<TransportDevice>::adopt(new TransportDevice());
        ASSERT_TRUE(device->activate());
        device->setLocators(seconds(2.0), seconds(6.0), false);
        device->locate(seconds(1.0));
        tick();
    }
    void tick()
    {
        clock += 0.05;
        tickAt(clock);
        if (device)
            device->onChanged(transport.get(), kMsgChanged);
    }
    void edit(const char* name, int32_t state) { device->getValue(name)->editInt(state); }
    int32_t run(const char* name, bool perform)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(TransportCommands::kCategory, name));
        return interpretAction(action.get(), perform);
    }
    Snapshot snapshot()
    {
        Snapshot taken;
        for (int32_t i = 0; i < TransportValueTable::getRowCount(); ++i)
            if (UValue* value = device->getValue(TransportValueTable::getRow(i)->name))
                taken.values.push_back(value->getInt());
        taken.phase = int32_t(transport->getPhase());
        taken.position = transport->getPositionSeconds();
        taken.left = transport->getLeftLocator().getSeconds();
        taken.right = transport->getRightLocator().getSeconds();
        taken.cycle = transport->isCycleOn();
        return taken;
    }
    static std::vector<std::string> commandNames()
    {
        std::vector<std::string> names;
        std::set<std::string> seen;
        const GCommandDefinition* table = TransportCommands::getTable();
        for (int32_t i = 0; i < TransportCommands::getTableSize(); ++i)
            if (seen.insert(table[i].name).second)
                names.push_back(table[i].name);
        return names;
    }
};

// The numbered marker commands, which the device leaves unhandled while no project gives it
// markers.
bool needsMarkers(const std::string& name)
{
    for (const char* prefix : {"To Marker ", "To Cycle Marker ", "Recall Cycle Marker ", "Set Marker "})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

struct State
{
    const char* name;
    std::function<void(TransportCommandStates&)> enter;
};

TEST_F(TransportCommandStates, EveryCommandInEveryStateIsCarriedOutOrRefusedAndADisabledOneChangesNothing)
{
    const State states[] = {
        {"stopped", [](TransportCommandStates&) {}},
        {"playing",
         [](TransportCommandStates& t) {
             t.edit("start", 1);
             t.tick();
             t.tick();
         }},
        {"recording",
         [](TransportCommandStates& t) {
             t.edit("record", 1);
             t.tick();
             t.tick();
         }},
        {"zero-length cycle",
         [](TransportCommandStates& t) {
             t.device->setLocators(seconds(3.0), seconds(3.0), false);
             t.device->setCycle(true);
             t.tick();
         }},
    };
    const std::vector<std::string> names = commandNames();
    ASSERT_GT(names.size(), 80u);
    for (const State& state : states)
        for (const std::string& name : names) {
            freshDevice();
            state.enter(*this);
            const Snapshot before = snapshot();
            const int32_t enabled = run(name.c_str(), false);
            EXPECT_EQ(snapshot(), before) << state.name << ": asking about \"" << name << "\" changed the transport";
            // The setup dialogs run modally: Escape waits in the queue to close the one that opens.
            if (name == "Metronome Setup" || name == "Project Synchronization Setup")
                pressKey(shelltest::kVkEscape);
            const int32_t done = run(name.c_str(), true);
            tick();
            if (enabled <= 0) {
                EXPECT_LE(done, 0) << state.name << ": \"" << name << "\" is disabled but reported done";
                EXPECT_EQ(snapshot(), before) << state.name << ": \"" << name << "\" is disabled but changed the transport";
            } else if (needsMarkers(name) || name == "StartStop Preview") {
                // Without a marker source these are left to other handlers; the device does nothing.
                EXPECT_EQ(done, 0) << state.name << ": \"" << name << "\" without markers";
                EXPECT_EQ(snapshot(), before) << state.name << ": \"" << name << "\" changed the transport without markers";
            } else {
                EXPECT_NE(done, 0) << state.name << ": \"" << name << "\" is enabled but nobody carried it out";
            }
        }
}

} // namespace
} // namespace vorn
