// Tests of the MIDI port selector: the rows the query finds, clicks that toggle a port in the
// caller's list and tell the listener, and the clicks it does not handle.
#include "midi/pmidiportselector.h"

#include "collect/cmlinkedlist.h"
#include "collect/fmessage.h"
#include "devices/pmididevice.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/shell/tests/shelltesting.h"
#include "midi/pmidiport.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Counts the "EditCell" messages and keeps the list each carried.
class Listener : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("EditCell")) {
            // Kept as a bare pointer without a reference, because the tests only compare its
            // address with the caller's list.
            lists.push_back(message->getObject("PortSelection"));
            return 1;
        }
        return 0;
    }
    std::vector<CmObject*> lists;
};

// Sets up a device with two "system" ports and one "virtual" port, an empty list of chosen ports
// and a listener. The selectors made here share that list, so a click shows up directly in it.
struct PortSelector : shelltest::ShellTest
{
    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Selector Synth"));
    PMidiInput* first = nullptr;
    PMidiInput* second = nullptr;
    PMidiInput* virtualPort = nullptr;
    IPtr<CmLinkedList> chosen = IPtr<CmLinkedList>::adopt(new CmLinkedList());
    IPtr<Listener> listener = IPtr<Listener>::adopt(new Listener());

    void SetUp() override
    {
        ShellTest::SetUp();
        // The list takes its own reference on each port added, so removing a port from it leaves
        // the device's port alive.
        chosen->setOwnership(CmContainer::kAddsReference);
        first = addPort("Selector First", "system");
        second = addPort("Selector Second", "system");
        virtualPort = addPort("Selector Virtual", "virtual");
    }
    PMidiInput* addPort(const char* name, const char* subType)
    {
        auto* port = new PMidiInput(synth.get(), name, nullptr);
        // The subtype is set before the device gets the port, so it is already in place when a
        // query looks for it.
        port->setSubType(subType);
        EXPECT_TRUE(synth->addInput(port, true));
        return port;
    }
    IPtr<PMidiPortSelector> makeSelector()
    {
        // The kOutputs query is expected to find these PMidiInput ports. Only the "system" subtype
        // is included, which keeps the virtual port out of the rows.
        PPortQuery query(PPortQuery::kOutputs, "midi");
        query.includeSubType("system");
        return IPtr<PMidiPortSelector>::adopt(
            new PMidiPortSelector(URect(0, 0, 330, 120), 0, query, chosen.get(), true, listener.get()));
    }
    static PMidiPortSelectionDef* definition(PMidiPortSelector& selector)
    {
        return static_cast<PMidiPortSelectionDef*>(selector.getDefinition());
    }
    // Looks the row up by port, since the position depends on whatever else the query finds.
    // Returns -1 when no row shows the port.
    static int32_t rowOf(PMidiPortSelectionDef& def, PPort* port)
    {
        for (int32_t row = 0; row < def.getPortCount(); row++)
            if (def.getPort(row) == port)
                return row;
        return -1;
    }
};

TEST_F(PortSelector, ShowsTheSystemPortsTheQueryFindsOneRowEach)
{
    IPtr<PMidiPortSelector> selector = makeSelector();
    PMidiPortSelectionDef* def = definition(*selector);
    ASSERT_NE(def, nullptr);
    // The matrix has exactly one row for each port the definition holds.
    EXPECT_EQ(selector->getRowCount(), def->getPortCount());
    EXPECT_GE(rowOf(*def, first), 0);
    EXPECT_GE(rowOf(*def, second), 0);
    EXPECT_LT(rowOf(*def, virtualPort), 0);
    EXPECT_EQ(selector->getColumnCount(), 2);
}

TEST_F(PortSelector, AClickTogglesTheRowsPortAndTellsTheListenerEachTime)
{
    // A chosen port the query does not show stays chosen.
    chosen->add(virtualPort);
    IPtr<PMidiPortSelector> selector = makeSelector();
    PMidiPortSelectionDef* def = definition(*selector);
    const int32_t row = rowOf(*def, second);
    ASSERT_GE(row, 0);
    const URect cell(0, 0, 25, 16);
    // Both columns act alike: in each, the first click adds the port and the second removes it.
    // That makes two columns times two clicks, so four messages are expected below.
    for (const int32_t column : {PMidiPortSelectionDef::kCheckColumn, PMidiPortSelectionDef::kPortColumn}) {
        EXPECT_TRUE(def->editCell(cell, column, row, false));
        EXPECT_TRUE(chosen->containsObject(second));
        EXPECT_TRUE(def->isChosen(row));
        EXPECT_TRUE(def->editCell(cell, column, row, false));
        EXPECT_FALSE(chosen->containsObject(second));
    }
    ASSERT_EQ(listener->lists.size(), 4u);
    // Each message carries the caller's own list and not a copy of it.
    for (CmObject* list : listener->lists)
        EXPECT_EQ(list, chosen.get());
    EXPECT_TRUE(chosen->containsObject(virtualPort));
    // After an even number of clicks only the virtual port, chosen beforehand, is left.
    EXPECT_EQ(chosen->total(), 1);
}

TEST_F(PortSelector, ClicksOutsideTheRowsOrColumnsChangeNothing)
{
    IPtr<PMidiPortSelector> selector = makeSelector();
    PMidiPortSelectionDef* def = definition(*selector);
    const URect cell(0, 0, 25, 16);
    // A row of -1 is not handled and returns false. Column 2 lies past the two columns, 0 and 1:
    // that click returns true, yet toggles nothing. With the last argument true, even a valid cell
    // returns false and stays as it is.
    EXPECT_FALSE(def->editCell(cell, 0, -1, false));
    EXPECT_TRUE(def->editCell(cell, 2, 0, false));
    EXPECT_FALSE(def->editCell(cell, 0, 0, true));
    EXPECT_EQ(chosen->total(), 0);
    EXPECT_TRUE(listener->lists.empty());
}

// The selector in an open headless window, clicked and drawn as the user sees it.
struct PortSelectorWindow : controltest::ControlTest
{
    IPtr<PMidiDevice> synth = IPtr<PMidiDevice>::adopt(new PMidiDevice("Window Synth"));
    IPtr<CmLinkedList> chosen = IPtr<CmLinkedList>::adopt(new CmLinkedList());
    PMidiInput* port = nullptr;

    void SetUp() override
    {
        ControlTest::SetUp();
        chosen->setOwnership(CmContainer::kAddsReference);
        port = new PMidiInput(synth.get(), "Window Port", nullptr);
        port->setSubType("system");
        ASSERT_TRUE(synth->addInput(port, true));
    }
    // Pending deferred work is flushed and the window redrawn first, so the pixel shows the state
    // after the latest click. The mask keeps the lower 24 bits, so the top byte cannot make two
    // equal colours differ.
    uint32_t pixelAt(const UView* view, const UPoint& local)
    {
        controller().flushDeferred();
        window_->redraw();
        // localToWindow changes the point it is given, so it works on a copy of the caller's.
        UPoint at(local);
        view->localToWindow(at);
        return window_->getNativeWindow()->surface().pixelAt(at.x, at.y) & 0xFFFFFFu;
    }
};

TEST_F(PortSelectorWindow, ClickingTheRowChecksItsBoxAndClickingAgainClearsIt)
{
    PPortQuery query(PPortQuery::kOutputs, "midi");
    query.includeSubType("system");
    // No listener is given here: a click must change the list without one.
    auto* selector = new PMidiPortSelector(URect(10, 10, 290, 180), 0, query, chosen.get(), true, nullptr);
    show(selector);
    auto* def = static_cast<PMidiPortSelectionDef*>(selector->getDefinition());
    int32_t row = -1;
    for (int32_t i = 0; i < def->getPortCount(); i++)
        if (def->getPort(i) == port)
            row = i;
    ASSERT_GE(row, 0);
    UMatrixClient* client = selector->getMatrixClient();
    URect cell;
    ASSERT_TRUE(client->getCellRect(0, row, cell));
    // The middle of the first column's cell lies inside the check box, so one point serves both
    // for clicking and for seeing whether the box is filled.
    const UPoint middle((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    // Taken before the first click as the reference colour. The same pixel must differ from it
    // once the port is chosen and match it again after the second click.
    const uint32_t empty = pixelAt(client, middle);
    press(client, middle);
    EXPECT_TRUE(chosen->containsObject(port));
    // A chosen box is filled.
    EXPECT_NE(pixelAt(client, middle), empty);
    press(client, middle);
    EXPECT_FALSE(chosen->containsObject(port));
    EXPECT_EQ(pixelAt(client, middle), empty);
}

} // namespace
} // namespace vorn
