// Tests of the workspace organizer on the headless display, driven as a user drives it: opened
// from the Workspaces menu and command, buttons and switches clicked, rows clicked in their lock,
// ID and name columns, keys in the lists, names edited in place, and the list following the
// window manager.
#include "gui/workspace/uwindowmanagercontroller.h"

#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/gaction.h"
#include "gui/os/win/osmenu.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/view/ulabel.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;
// The Down arrow, sent to the ID popup by pressCellWithKeys; each press moves the highlight one
// item further.
constexpr uint8_t kVkDown = 0x28;

// The organizer's template as a skin names it: the two lists, the title label and a control for
// every value.
constexpr const char* kSkin = R"skin(<skin><templates>
  <template name="WindowLayoutManager" title="Organize Workspaces" size="0,0,700,360">
    <view name="workspaceList" size="10,28,330,200"/>
    <button name="newWorkspace" title="New Workspace" size="10,234,160,20"/>
    <button name="removeWorkspace" title="Remove Workspace" size="180,234,160,20"/>
    <button name="activateWorkspace" title="Activate Workspace" size="10,258,160,20"/>
    <checkbox name="useIDs" title="Use IDs" size="180,258,160,20"/>
    <label name="layoutsTitle" title="Workspace Presets" size="360,8,330,18"/>
    <view name="layoutList" size="360,28,330,200"/>
    <button name="newLayout" title="New Workspace Preset" size="360,234,160,20"/>
    <button name="removeLayout" title="Remove Workspace Preset" size="530,234,160,20"/>
    <button name="restoreLayout" title="Restore Workspace Preset" size="360,258,160,20"/>
    <checkbox name="projectLayouts" title="Workspace Presets (in Project)" size="530,258,160,20"/>
    <button name="workspace2layout" title="To Presets" size="10,284,160,20"/>
    <button name="layout2workspace" title="To Workspaces" size="360,284,160,20"/>
    <checkbox name="autoInstantiateLayouts" title="Auto" size="10,310,160,20"/>
    <checkbox name="keepOpen" title="Keep Open" size="180,310,160,20"/>
    <button name="ok" title="OK" size="590,330,100,20"/>
  </template>
</templates></skin>)skin";

std::string text8(const FString& text) { return String(text).text8(); }

// Searches depth first and compares values by identity, so a control is found wherever the
// template puts it and whatever its title. A null view or value gives nullptr, which press() turns
// into a failed assertion instead of a crash when a tag has no value.
UControl* controlOf(UView* view, UValue* value)
{
    if (!view || !value)
        return nullptr;
    // The type check has to come before the cast, since the tree also holds plain views that have
    // no value to ask for.
    if (view->isTypeOf("UControl", true) && static_cast<UControl*>(view)->getValue() == value)
        return static_cast<UControl*>(view);
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        if (UControl* found = controlOf(child, value))
            return found;
    return nullptr;
}

// Counts the alert boxes that open and answers each with Escape; the window given goes when the
// first one opens, as the user closes it meanwhile, and what the user does meanwhile runs then.
class AlertAnswerer : public CmObject
{
public:
    // The window is borrowed, not retained; it must still be open when the first alert appears.
    // Left null, no window is closed and only the counting and answering remain.
    explicit AlertAnswerer(HeadlessDisplay& display, UWindow* goingMeanwhile = nullptr)
        : display_(display), going_(goingMeanwhile)
    {
    }
    // Runs inside the desktop's notification, so it only queues the Escape keys; the alert's own
    // modal loop reads them later. A test registers the object before the click that raises the
    // alert and removes it afterwards, because that click does not return until the alert is
    // answered.
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        // The cast relies on this object being registered with the desktop and nothing else.
        auto* desktop = static_cast<UDesktop*>(changedObject);
        if (message != UDesktop::kMsgWindowsChanged)
            return;
        for (UWindow* window : desktop->getWindows()) {
            auto* controller = static_cast<CmObject*>(window->getController());
            // An alert that stays open is listed again at each later change of the windows.
            // Without seen_ it would be counted twice and sent a second Escape, which could close
            // the window behind it.
            if (!controller || !controller->isTypeOf("UAlertController", true) || seen_.count(window))
                continue;
            seen_.insert(window);
            ++alerts;
            display_.postKey(kVkEscape, true);
            display_.postKey(kVkEscape, false);
        }
        // Closing waits until the loop above has finished, because it changes the list being
        // walked. The exchange empties going_ before cancel() runs: that call changes the windows
        // and can lead back into this method, where alerts is still above zero and only the null
        // pointer stops a second close.
        if (UWindow* going = alerts > 0 ? std::exchange(going_, nullptr) : nullptr)
            going->cancel();
        // Moved out before it is called, for the same reason: the action may open or close windows
        // and so re-enter this method, and it must run once only.
        if (std::function<void()> act = alerts > 0 ? std::exchange(meanwhile, nullptr) : nullptr)
            act();
    }
    // Alert windows seen so far; a test reads it after the press to check that several refused
    // rows or a closed organizer still gave one alert.
    int alerts = 0;
    std::function<void()> meanwhile;

private:
    HeadlessDisplay& display_;
    UWindow* going_;
    // Addresses used only for comparison and never dereferenced, so entries may outlast their
    // windows.
    std::set<UWindow*> seen_;
};

// Fixture that puts the process-wide manager and skin into a known state before each test and
// undoes it afterwards. Tests change the manager directly or through clicks, then call pump() so
// that the lists catch up before they are checked.
class Organizer : public shelltest::ShellTest
{
protected:
    Organizer() : manager(UWindowManager::instance())
    {
        // The lists follow the manager through the change hub, as in the program.
        UpdateHandler::instance();
        UIWizard* wizard = UIWizard::getGlobal();
        // The description in use is retained here, since setDescription() below replaces it and
        // the destructor has to put it back. It may be null.
        previous_ = wizard->getDescription();
        if (previous_)
            previous_->addRef();
        UIDescriptionParser parser(kSkin, int32_t(std::strlen(kSkin)));
        EXPECT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        wizard->setDescription(description);
        // Drops the reference taken from the parser; from here on the wizard's own reference keeps
        // the template alive.
        description->release();
        // The manager lives for the process: earlier tests may have left their switches.
        manager.setUseLayoutIDs(false);
        manager.setUseProjectLayouts(false);
        manager.setAutoInstantiate(true);
        // Emptied before initialize(), so that the numbering in names such as "Workspace 2" and
        // the row counts start from nothing in every test.
        clearLists();
        manager.initialize();
        manager.setWorkspacesEnabled(true);
    }
    // Undoes the constructor in an order that matters: the windows go first, while the manager and
    // the template they use still exist, then the switches and lists, then the skin, and the
    // manager itself last. After that the manager reference is dangling and must not be used.
    ~Organizer() override
    {
        // Walks a copy, because cancel() takes the window out of the desktop's own list.
        for (UWindow* window : std::vector<UWindow*>(UDesktop::instance()->getWindows()))
            window->cancel();
        manager.setWorkspacesEnabled(false);
        manager.setUseLayoutIDs(false);
        manager.setUseProjectLayouts(false);
        manager.setAutoInstantiate(true);
        clearLists();
        UIWizard::getGlobal()->setDescription(previous_);
        if (previous_)
            previous_->release();
        // An initialised manager would give the window menus of later tests a Workspaces submenu.
        UWindowManager::releaseInstance();
    }
    // Empties the manager by restoring saved state that holds nothing: first attributes with no
    // entries, then ones where both named lists are present but empty. The modified mark is
    // cleared last, so that the restoring itself does not count as a change.
    void clearLists()
    {
        IPtr<FAttributes> none = IPtr<FAttributes>::adopt(new FAttributes);
        manager.restore(*none);
        // The last argument hands the new object over to the attributes, so nothing here releases
        // it.
        none->setObject("Workspaces", new FAttributes, true);
        none->setObject("Project Layouts", new FAttributes, true);
        manager.restoreWorkspaces(*none);
        manager.clearModified();
    }
    // The assertions end only this helper, not the test that called it; after a failure here the
    // test goes on and may meet a null organizer.
    void open()
    {
        ASSERT_TRUE(manager.openOrganizer());
        ASSERT_NE(window(), nullptr);
        ASSERT_NE(organizer(), nullptr);
        ASSERT_NE(organizer()->getWorkspaceList(), nullptr);
        ASSERT_NE(organizer()->getLayoutList(), nullptr);
        pump();
    }
    // Looked up afresh on each call instead of being remembered, so it turns null as soon as the
    // organizer has left the desktop. Tests use that to check whether it closed.
    UWindow* window() const { return UDesktop::instance()->findWindowByControllerClass("UWindowManagerController"); }
    // Null while no organizer is open. The cast rests on window() having found the window by this
    // very controller class.
    UWindowManagerController* organizer() const
    {
        UWindow* open = window();
        return open ? static_cast<UWindowManagerController*>(static_cast<CmObject*>(open->getController())) : nullptr;
    }
    // Like presets(), this needs an open organizer, as the result of organizer() is used
    // unchecked.
    UMatrixView* workspaces() const { return organizer()->getWorkspaceList(); }
    UMatrixView* presets() const { return organizer()->getLayoutList(); }
    void pump()
    {
        // The limit of 100 events keeps a test from hanging if handling one event goes on posting
        // another.
        for (int i = 0; i < 100 && display().countPendingEvents() > 0; ++i)
            controller().processOne();
        // Idle passes, as the program's loop runs them: the deferred releases, then the flush with
        // its delivery of the posted messages. A message posted while the last one was delivered,
        // and a release deferred by a delivery, wait for a pass of their own.
        for (int i = 0; i < 3; ++i)
            controller().idle(false);
    }
    // Clicks the control of the organizer's value and lets the window handle the click.
    void press(int32_t tag)
    {
        // Finds the control through the controller's value for the tag, so the click takes the
        // same path as a user's. The control is not touched after the click, because the click may
        // have closed the window, as OK does.
        UControl* control = controlOf(window(), organizer()->findValue(tag));
        ASSERT_NE(control, nullptr) << tag;
        click(control);
        pump();
    }
    // Gives the middle of the cell in screen coordinates, which the display's mouse events use: a
    // cell from 16 to 32 vertically gives 24 before the conversion. The point goes from the matrix
    // client to the window and then to the screen.
    Point cellPoint(UMatrixView* list, int32_t column, int32_t row) const
    {
        URect cell;
        EXPECT_TRUE(list->getCellRect(column, row, cell));
        UPoint point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        UMatrixClient* client = list->getMatrixClient();
        client->localToWindow(point);
        return client->getWindow()->clientToScreen(Point(point.x, point.y));
    }
    void clickCell(UMatrixView* list, int32_t column, int32_t row, int times = 1)
    {
        // Computed once before any event, so both clicks of a double click land on the same spot
        // even if the first one changes the list.
        const Point at = cellPoint(list, column, row);
        display().postMouseMove(at);
        for (int i = 0; i < times; ++i) {
            display().postMouseButton(at, OsButton::kLeft, true);
            display().postMouseButton(at, OsButton::kLeft, false);
        }
        pump();
    }
    // A click on the cell, and the keys to the popup menu the press opens (then Escape, so that
    // a menu never waits).
    void pressCellWithKeys(UMatrixView* list, int32_t column, int32_t row, const std::vector<uint8_t>& keys)
    {
        size_t next = 0;
        // The menu runs its own loop inside the mouse press, so keys posted beforehand would not
        // be timed to it. Its idle handler supplies one key per call: for Down and Return the
        // first call sends Down, the second Return, and any further call Escape.
        osSetMenuIdleHandler([&] {
            const uint8_t key = next < keys.size() ? keys[next++] : kVkEscape;
            display().injectKey(key, true);
            display().injectKey(key, false);
        });
        const Point at = cellPoint(list, column, row);
        display().postMouseMove(at);
        display().postMouseButton(at, OsButton::kLeft, true);
        display().postMouseButton(at, OsButton::kLeft, false);
        pump();
        // Must be reset before returning, since the handler refers to the local counter and the
        // caller's keys.
        osSetMenuIdleHandler({});
    }
    void type(const std::string& text)
    {
        // Key codes for letters are those of the capitals, so 'm' (109) is sent as key 77 together
        // with the character 'm'. Other characters use their own code as the key, which suits
        // digits but not punctuation.
        for (char c : text)
            pressKey(uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c), char32_t(c));
    }
    void select(UMatrixView* list, std::initializer_list<int32_t> rows)
    {
        // Clearing first makes the selection exactly the given rows, without the effects a click
        // in a cell would have.
        list->deselectAll();
        for (int32_t row : rows)
            list->selectRow(row);
    }
    std::vector<std::string> workspaceNames() const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < manager.countWorkspaces(); ++i)
            names.push_back(text8(manager.getWorkspace(i)->getName()));
        return names;
    }
    // The text the title label shows.
    std::string titleText() const
    {
        // A skin may make the title a control with a value or a plain view; the first shows its
        // value's text, the second its name. "(none)" makes a missing label show up as a readable
        // mismatch.
        UView* label = organizer()->getTitleLabel();
        if (!label)
            return "(none)";
        String text;
        if (label->isTypeOf("UControl", true) && static_cast<UControl*>(label)->getValue())
            static_cast<UControl*>(label)->getValue()->getText(text);
        else
            text = String(label->getName());
        return text.text8();
    }
    bool locked(UWindowLayout* layout) const { return (layout->getFlags() & UWindowLayout::kLocked) != 0; }

    UWindowManager& manager;
    // Retained from the constructor to the destructor; null if the wizard had no description then.
    UIDescription* previous_ = nullptr;
};

TEST_F(Organizer, OpensFromTheTemplateOnceWithBothListsAndTheirActiveRows)
{
    manager.newWorkspace();
    manager.newWorkspace();
    // Row 0 is made active so that the selection expected below is not simply the last workspace
    // added.
    manager.activateWorkspace(0);
    manager.newLayout();
    open();
    EXPECT_EQ(text8(window()->getTitle()), "Organize Workspaces");
    EXPECT_EQ(window()->getWindowKind(), 1) << "a panel";
    EXPECT_EQ(workspaces()->getRowCount(), 2);
    EXPECT_EQ(workspaces()->getColumnCount(), 4) << "#, Name, Locked, ID";
    EXPECT_EQ(presets()->getColumnCount(), 3);
    EXPECT_EQ(workspaces()->getRowHeight(), 16);
    EXPECT_TRUE(workspaces()->isRowSelected(0)) << "the active workspace";
    EXPECT_FALSE(workspaces()->isRowSelected(1));
    EXPECT_EQ(presets()->getRowCount(), 1);
    EXPECT_TRUE(presets()->isRowSelected(0)) << "the active preset";
    ASSERT_NE(organizer()->getTitleLabel(), nullptr);
    EXPECT_EQ(titleText(), "Workspace Presets (Global)");
    String name;
    EXPECT_TRUE(static_cast<WindowLayoutListDef*>(workspaces()->getDefinition())->getCellText(1, name));
    EXPECT_EQ(text8(name), "Workspace 2");
    // Row 7 lies beyond the two workspaces; the text must then say so instead of keeping the name
    // read before.
    static_cast<WindowLayoutListDef*>(workspaces()->getDefinition())->getCellText(7, name);
    EXPECT_EQ(text8(name), "Not found");

    // An unchanged window count shows that the second call reused the organizer and did not open
    // another.
    const size_t windows = UDesktop::instance()->getWindows().size();
    EXPECT_TRUE(manager.openOrganizer());
    EXPECT_EQ(UDesktop::instance()->getWindows().size(), windows) << "the open organizer comes to the front";
}

TEST_F(Organizer, TheMenuItemAndBothCommandsOpenIt)
{
    manager.newWorkspace();
    // 2046 is "Organize..." and "More..." of the Workspaces menu; 3 is the organizer's other tag.
    for (int32_t tag : {2046, 3}) {
        FMessage select("MenuSelect");
        select.setInt("Tag", tag);
        EXPECT_EQ(manager.notify(&select), 1) << tag;
        ASSERT_NE(window(), nullptr) << tag;
        window()->cancel();
        // Each route has to start without an organizer, or the next one would only bring the open
        // window to the front and prove nothing.
        ASSERT_EQ(window(), nullptr);
    }
    for (const char* category : {"Workspaces", "Window Layout"}) {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, "Organize"));
        FMessage interpret("Interpret");
        // Passed without handing it over, as the IPtr above already owns the action.
        interpret.setObject("Action", action.get(), false);
        EXPECT_EQ(manager.notify(&interpret), 1) << category;
        ASSERT_NE(window(), nullptr) << category;
        window()->cancel();
    }
}

TEST_F(Organizer, ClosedWhileItsAlertAboutTheActiveWorkspaceIsOpenItsRemoveEndsSafely)
{
    // The alert's modal loop goes on running the other windows: the organizer, not disabled by
    // the alert, may be closed with its lists before the alert is answered.
    manager.newWorkspace();
    manager.newWorkspace();
    manager.activateWorkspace(1);
    const int32_t before = manager.countWorkspaces();
    open();
    // Row 1 is active and raises the alert; row 0 can be removed, and must be even though the list
    // it was selected in has gone by then.
    select(workspaces(), {0, 1});
    IPtr<AlertAnswerer> answerer = IPtr<AlertAnswerer>::adopt(new AlertAnswerer(display(), window()));
    // Registered before the press, because the press returns only after the alert has been
    // answered.
    FObject::addDependent(UDesktop::instance(), answerer);
    press(UWindowManagerController::kRemoveWorkspace);
    FObject::removeDependent(UDesktop::instance(), answerer);
    EXPECT_EQ(answerer->alerts, 1);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(manager.countWorkspaces(), before - 1) << "the first one removed, the active one kept";
}

TEST_F(Organizer, AWorkspaceRemovedWhileTheAlertIsOpenLeavesTheRemoveToTheSelectedOnes)
{
    // The organizer goes on taking clicks while the alert is open: a row removed meanwhile
    // moves the rows below it up, and the rows still to be removed are the workspaces chosen.
    while (manager.countWorkspaces() < 4)
        manager.newWorkspace();
    manager.activateWorkspace(3);
    const int32_t count = manager.countWorkspaces();
    std::vector<UWindowLayout*> kept;
    // With four workspaces W0 to W3 this keeps only W2. While the alert about W3 is open W0 is
    // removed, leaving W1, W2, W3. The remove must still take W1, now at row 0; going by the old
    // row 1 it would take W2.
    for (int32_t row = 0; row < count; ++row)
        if (row != 0 && row != 1 && row != 3)
            kept.push_back(manager.getWorkspace(row));
    UWindowLayout* active = manager.getWorkspace(3);
    open();
    select(workspaces(), {0, 1, 3});
    IPtr<AlertAnswerer> answerer = IPtr<AlertAnswerer>::adopt(new AlertAnswerer(display()));
    answerer->meanwhile = [&] { manager.removeWorkspace(0); };
    FObject::addDependent(UDesktop::instance(), answerer);
    press(UWindowManagerController::kRemoveWorkspace);
    FObject::removeDependent(UDesktop::instance(), answerer);
    EXPECT_EQ(answerer->alerts, 1);
    // The active workspace was refused and stands after W2, so the expected order is W2, W3.
    // Pointers are compared, since names alone would not prove that the same objects survived.
    kept.insert(kept.begin() + 1, active);
    ASSERT_EQ(manager.countWorkspaces(), int32_t(kept.size()));
    for (int32_t row = 0; row < manager.countWorkspaces(); ++row)
        EXPECT_EQ(manager.getWorkspace(row), kept[size_t(row)]) << "row " << row;
}

TEST_F(Organizer, WithoutTheTemplateNothingOpens)
{
    const char* empty = "<skin><templates/></skin>";
    UIDescriptionParser parser(empty, int32_t(std::strlen(empty)));
    ASSERT_TRUE(parser.parseDescription());
    UIDescription* description = parser.takeDescription(true);
    // Replaces the fixture's skin for this test alone; the destructor restores the earlier one in
    // any case.
    UIWizard::getGlobal()->setDescription(description);
    description->release();
    EXPECT_FALSE(manager.openOrganizer());
    EXPECT_EQ(window(), nullptr);
}

TEST_F(Organizer, RemovingSelectedWorkspacesSparesTheActiveOneWithOneAlert)
{
    for (int i = 0; i < 4; ++i)
        manager.newWorkspace();
    manager.activateWorkspace(2);
    open();
    // Workspaces 2 and 4 go and the active Workspace 3 stays. With one row removed above it, its
    // index falls from 2 to 1.
    select(workspaces(), {1, 2, 3});
    IPtr<AlertAnswerer> answerer = IPtr<AlertAnswerer>::adopt(new AlertAnswerer(display()));
    FObject::addDependent(UDesktop::instance(), answerer);
    press(UWindowManagerController::kRemoveWorkspace);
    FObject::removeDependent(UDesktop::instance(), answerer);
    EXPECT_EQ(answerer->alerts, 1) << "The active workspace cannot be removed!";
    EXPECT_EQ(workspaceNames(), (std::vector<std::string>{"Workspace 1", "Workspace 3"}));
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1);
    EXPECT_EQ(workspaces()->getRowCount(), 2) << "the list follows";
}

TEST_F(Organizer, NewLayoutIsNamedByItsNumberAndItsNameIsEditedAtOnce)
{
    manager.newLayout();
    open();
    press(UWindowManagerController::kNewLayout);
    ASSERT_EQ(manager.countLayouts(), 2);
    EXPECT_EQ(text8(manager.getLayout(1)->getName()), "Layout 2");
    EXPECT_EQ(presets()->getRowCount(), 2);
    EXPECT_TRUE(presets()->isRowSelected(1));
    EXPECT_FALSE(presets()->isRowSelected(0));
    ASSERT_NE(presets()->getEditControl(), nullptr) << "the name is open for editing";
    // The typed text replaces the whole proposed name, and the unchanged "Layout 1" below shows
    // that the edit belonged to the new row.
    type("mix");
    pressKey(kVkReturn);
    pump();
    EXPECT_EQ(text8(manager.getLayout(1)->getName()), "mix");
    EXPECT_EQ(text8(manager.getLayout(0)->getName()), "Layout 1");
}

TEST_F(Organizer, NewWorkspaceAppendsItAndADoubleClickRenamesInPlace)
{
    manager.newWorkspace();
    open();
    press(UWindowManagerController::kNewWorkspace);
    ASSERT_EQ(manager.countWorkspaces(), 2);
    EXPECT_EQ(workspaces()->getRowCount(), 2);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 1);
    ASSERT_NE(workspaces()->getEditControl(), nullptr);
    // Escape ends the edit opened by the new workspace without changing its name, so the double
    // click below starts an edit of its own on row 0.
    pressKey(kVkEscape);
    pump();

    clickCell(workspaces(), WindowLayoutListDef::kNameColumn, 0, 2);
    ASSERT_NE(workspaces()->getEditControl(), nullptr) << "a double click edits the name";
    type("edit");
    pressKey(kVkReturn);
    pump();
    EXPECT_EQ(workspaceNames(), (std::vector<std::string>{"edit", "Workspace 2"}));
}

TEST_F(Organizer, KeepOpenDecidesWhetherActivatingCloses)
{
    for (int i = 0; i < 3; ++i)
        manager.newWorkspace();
    // Covers both settings of the switch with both ways of activating. Each case picks a different
    // row from the one before, so an activation that did nothing would show in the active index.
    const struct
    {
        bool keepOpen;
        bool byKey;
        int32_t row;
        bool staysOpen;
    } cases[] = {
        {true, true, 0, true},
        {false, true, 1, false},
        {true, false, 2, true},
        {false, false, 0, false},
    };
    for (const auto& c : cases) {
        open();
        // Set in every case, so that no case depends on what an earlier organizer left behind.
        organizer()->findValue(UWindowManagerController::kKeepOpen)->editInt(c.keepOpen ? 1 : 0);
        select(workspaces(), {c.row});
        if (c.byKey) {
            // The selection alone does not direct the keyboard; the click puts the list in focus
            // so that Return reaches it.
            clickCell(workspaces(), WindowLayoutListDef::kNameColumn, c.row);
            pressKey(kVkReturn);
            pump();
        } else {
            press(UWindowManagerController::kActivateWorkspace);
        }
        pump();
        EXPECT_EQ(manager.getActiveWorkspaceIndex(), c.row) << c.row;
        EXPECT_EQ(window() != nullptr, c.staysOpen) << c.row;
        if (window() && c.byKey) {
            EXPECT_EQ(UDesktop::instance()->getActiveWindow(), window()) << "in front again";
        }
        if (window())
            window()->cancel();
    }
}

TEST_F(Organizer, DoubleClickInTheNumberColumnActivatesAndEscapeCloses)
{
    manager.newWorkspace();
    manager.newWorkspace();
    open();
    clickCell(workspaces(), WindowLayoutListDef::kNumberColumn, 0, 2);
    EXPECT_EQ(manager.getActiveWorkspaceIndex(), 0);
    ASSERT_NE(window(), nullptr) << "kept open";
    // This extra reference keeps the window object alive after it leaves the desktop, so that
    // isCanceled() can still be asked.
    IPtr<UWindow> closing(window());
    pressKey(kVkEscape);
    pump();
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(closing->isCanceled()) << "the closed organizer goes, and with it its controller";
}

TEST_F(Organizer, ClosedByTheQuitItGoesWithTheLastDeferredReleasesBeforeAnyMessageIsDelivered)
{
    // The quit closes every window, then the event loop ends: no posted message is delivered
    // after it, and a window that waited for one would outlive the GUI, to go when the
    // process's last objects are destroyed.
    open();
    IPtr<UWindow> closing(window());
    // With the messenger suspended, posted messages stay undelivered, as after the end of the
    // event loop. The earlier state is returned and put back below, because the messenger is
    // shared by the whole process.
    const bool suspended = FMessenger::instance()->setSuspended(true);
    EXPECT_TRUE(UDesktop::instance()->closeAllWindows());
    // A single pass instead of pump(): the deferred releases of this one pass must be enough for
    // the window to go.
    controller().idle(false);
    FMessenger::instance()->setSuspended(suspended);
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(closing->isCanceled()) << "the closed organizer goes, and with it its controller";
}

TEST_F(Organizer, ALockClickTogglesEverySelectedRowWhateverRowWasClicked)
{
    for (int i = 0; i < 3; ++i)
        manager.newWorkspace();
    manager.newLayout();
    manager.newLayout();
    open();
    // Row 1 is clicked but not selected, so it must stay unlocked while rows 0 and 2 change; a
    // click in the lock column therefore has to leave the selection alone.
    select(workspaces(), {0, 2});
    clickCell(workspaces(), WindowLayoutListDef::kLockColumn, 1);
    EXPECT_TRUE(locked(manager.getWorkspace(0)));
    EXPECT_FALSE(locked(manager.getWorkspace(1)));
    EXPECT_TRUE(locked(manager.getWorkspace(2)));

    select(presets(), {1});
    clickCell(presets(), WindowLayoutListDef::kLockColumn, 0);
    EXPECT_FALSE(locked(manager.getLayout(0)));
    EXPECT_TRUE(locked(manager.getLayout(1)));
}

TEST_F(Organizer, TheIDPopupSetsTheWorkspaceIDAndUndefinedClearsIt)
{
    manager.newWorkspace();
    manager.newWorkspace();
    // An ID set beforehand lets the test tell "unchanged" from "cleared", which gives -1.
    manager.getWorkspace(0)->setID(4);
    open();
    // Off, the ID column offers nothing.
    clickCell(workspaces(), WindowLayoutListDef::kIDColumn, 0);
    EXPECT_EQ(manager.getWorkspace(0)->getID(), 4);
    ASSERT_NE(window(), nullptr);

    press(UWindowManagerController::kUseIDs);
    ASSERT_TRUE(manager.useLayoutIDs());
    // The menu lists "Undefined", a separator, then the IDs from 1. One Down reaches "Undefined";
    // as the separator is skipped, two reach ID 1 and four reach ID 3. The cases build on each
    // other: the first expects the 4 set above.
    const struct
    {
        std::vector<uint8_t> keys;
        int32_t id;
    } cases[] = {
        {{kVkEscape}, 4},                                       // dismissed: unchanged
        {{kVkDown, kVkDown, kVkReturn}, 1},                     // the separator is passed over
        {{kVkDown, kVkDown, kVkDown, kVkDown, kVkReturn}, 3},
        {{kVkDown, kVkReturn}, -1},                             // "Undefined"
    };
    for (const auto& c : cases) {
        pressCellWithKeys(workspaces(), WindowLayoutListDef::kIDColumn, 0, c.keys);
        EXPECT_EQ(manager.getWorkspace(0)->getID(), c.id);
    }
    EXPECT_TRUE(manager.isModified());
}

TEST_F(Organizer, ProjectLayoutsRetitleTheLabelAndShowTheProjectPresets)
{
    manager.newLayout();
    manager.newLayout();
    open();
    EXPECT_EQ(presets()->getRowCount(), 2);
    press(UWindowManagerController::kProjectLayouts);
    EXPECT_TRUE(manager.useProjectLayouts());
    EXPECT_EQ(titleText(), "Workspace Presets (in Project)");
    EXPECT_EQ(presets()->getRowCount(), 0) << "the project holds none";
    // The second press goes back to the global presets, which must still be two: the switch
    // changes which list is shown and removes nothing.
    press(UWindowManagerController::kProjectLayouts);
    EXPECT_EQ(titleText(), "Workspace Presets (Global)");
    EXPECT_EQ(presets()->getRowCount(), 2);
}

TEST_F(Organizer, ConversionsAutoInstantiateAndOk)
{
    manager.newWorkspace();
    manager.newWorkspace();
    manager.newLayout();
    open();
    // Two workspaces added to one preset make three presets; one preset turned back into a
    // workspace then makes three workspaces. The source entries stay in their list in both
    // directions.
    select(workspaces(), {0, 1});
    press(UWindowManagerController::kWorkspaceToLayout);
    EXPECT_EQ(manager.countLayouts(), 3);
    EXPECT_EQ(presets()->getRowCount(), 3);
    select(presets(), {0});
    press(UWindowManagerController::kLayoutToWorkspace);
    EXPECT_EQ(manager.countWorkspaces(), 3);
    EXPECT_EQ(workspaces()->getRowCount(), 3);

    ASSERT_TRUE(manager.isAutoInstantiate());
    press(UWindowManagerController::kAutoInstantiate);
    EXPECT_FALSE(manager.isAutoInstantiate());

    // Selects anew, since the conversions above may have moved the selection; only this one preset
    // is to go.
    select(presets(), {2});
    press(UWindowManagerController::kRemoveLayout);
    EXPECT_EQ(manager.countLayouts(), 2);

    press(UWindowManagerController::kOk);
    EXPECT_EQ(window(), nullptr) << "OK closes the organizer";
}

TEST_F(Organizer, TheControllerLeavesTheManagerWhenTheWindowCloses)
{
    manager.newWorkspace();
    open();
    // Keeps the controller alive after its window has closed. The workspace added below then
    // changes the manager while the controller still exists, which would reach the closed lists if
    // it were still listening.
    IPtr<UWindowManagerController> held(organizer());
    window()->cancel();
    pump();
    // The controller is still held here; a change of the manager must not reach freed lists.
    manager.newWorkspace();
    EXPECT_EQ(held->getWindow(), nullptr);
}

} // namespace
} // namespace vorn
