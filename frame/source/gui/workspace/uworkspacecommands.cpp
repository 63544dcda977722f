// The window manager's commands of the categories "Workspaces" and "Window Layout", its
// Workspaces menus and the title of the window-list menus.
#include "gui/workspace/uwindowmanager.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/upopupinput.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/workspace/uwindowlayout.h"

#include <cstdlib>
#include <string>

#include <algorithm>

namespace vorn {

namespace {

constexpr const char* kCategory = "Workspaces";
// Menus list this many workspaces by name; a tenth is replaced by the "More..." item.
constexpr int32_t kMaxListed = 9;

// Menu tags.
constexpr int32_t kTagNewLayout = 2;
constexpr int32_t kTagOrganizeLayouts = 3;
constexpr int32_t kTagFirstLayout = 4;
// The range from 4 to 1003 has room for 1000 positions. Tag 6 stands for position 2.
constexpr int32_t kTagLastLayout = 1003;
constexpr int32_t kTagRecapture = 1024;
constexpr int32_t kTagNewWorkspace = 1025;
constexpr int32_t kTagFirstWorkspace = 1026;
// Also 1000 positions, from 1026 to 2025. The ranges and the single tags must stay apart, as
// notify tells them apart by number alone.
constexpr int32_t kTagLastWorkspace = 2025;
constexpr int32_t kTagOrganize = 2046;
constexpr int32_t kTagLock = 2048;

// The number a command name carries from the position on; 0 when it carries none.
int32_t numberFrom(const std::string& name, size_t position)
{
    // With position 10, "Workspace 3" gives 3. "Workspace" is only 9 long and gives 0, and so does
    // "Workspace X", because strtol finds no digit there.
    if (name.size() <= position)
        return 0;
    return int32_t(std::strtol(name.c_str() + position, nullptr, 10));
}

bool isLocked(const UWindowLayout& layout) { return (layout.getFlags() & UWindowLayout::kLocked) != 0; }

// The menus of the window-list menus get the title, when it differs.
void setTitleOf(UMenuBar* bar, const String& title)
{
    UWindowMenu* menu = bar ? bar->getWindowMenu() : nullptr;
    // An unchanged title is left alone, and a null bar or one without a window menu is passed
    // over.
    if (menu && menu->getTitle().compare(title) != 0)
        menu->setTitle(title);
}

} // namespace

// When several workspaces share an ID, the first one wins. Workspaces without an ID hold a
// negative one, so callers should ask for positive IDs only, as workspaceOfNumber does.
int32_t UWindowManager::indexOfID(int32_t id) const
{
    for (size_t i = 0; i < workspaces_.size(); ++i)
        if (workspaces_[i]->getID() == id)
            return int32_t(i);
    return -1;
}

void UWindowManager::initialize()
{
    GCommandManager* commands = GCommandManager::instance();
    // Without a command manager initialized_ stays false, so a later call can still do the work.
    // Once done, further calls return here and no command is added twice.
    if (initialized_ || !commands)
        return;
    initialized_ = true;
    const struct
    {
        const char* name;
        UKeyCode key;
    } table[] = {
        {"New", UKeyCode(0, UKeyType::kPad0, UModifier::kCtrl)},
        {"Lock/Unlock Active Workspace", UKeyCode(0, UKeyType::kPad0, UModifier::kAlt)},
        {"Organize", UKeyCode(u'W', 0, 0)},
        {"Workspace X", UKeyCode(0, UKeyType::kPad0, UModifier::kAlt | UModifier::kCtrl)},
    };
    for (const auto& row : table)
        commands->addCommand(kCategory, row.name, ConstString(), row.key);
    // The pad keys are computed as kPad0 + n, which relies on their codes following one another.
    // Workspace 3 gets Alt with pad key 3.
    for (int32_t n = 1; n <= 9; ++n)
        commands->addCommand(kCategory, ("Workspace " + std::to_string(n)).c_str(), ConstString(),
                             UKeyCode(0, uint8_t(UKeyType::kPad0 + n), UModifier::kAlt));
    // From here on the commands reach notify, as "CanInterpret" and "Interpret".
    commands->addCommandHandler(this);
}

// The returned pointer stays valid through the reference kept in workspacesMenus_. That list is
// also what updateMenus walks to refill the menu, until forgetMenu takes it out.
UMenu* UWindowManager::createWorkspacesMenu()
{
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(String(UTranslator::translateText(u"Workspaces"))));
    // Its items keep the states its filling gives them, and tidying never hides it while it is
    // empty: nothing would show it again when a project opens.
    menu->setFlags(UMenuItemFlag::kManualState | UMenuItemFlag::kNotTidied, true);
    workspacesMenus_.push_back(menu);
    if (areWorkspacesEnabled())
        fillWorkspacesMenu(*menu);
    else
        menu->setEnabled(false);
    return menu.get();
}

// True when the menu was in the list. Erasing it drops the manager's reference and ends its
// updates.
bool UWindowManager::forgetMenu(UMenu* menu)
{
    return std::erase(workspacesMenus_, menu) > 0;
}

// This only appends, so the menu has to be empty: createWorkspacesMenu passes a new one, and
// updateMenus removes the old items first.
void UWindowManager::fillWorkspacesMenu(UMenu& menu)
{
    UApplication* application = UApplication::getApplication();
    const bool withCommands = application && application->isTypeOf("GApplication");
    const bool lockedActive = activeWorkspace_ && isLocked(*activeWorkspace_);
    // Items bound to their commands show the keys assigned to them.
    const auto add = [&](const char16_t* title, int32_t tag, const char* command) {
        UCommandMenuItem* item = nullptr;
        // A command item is tried first; where there is none, a plain item takes its place. Both
        // are aimed at the manager with the same tag, so a choice arrives in notify as
        // "MenuSelect" either way.
        if (withCommands && command)
            item = menu.appendCommand(kCategory, command, title, -1, tag);
        if (!item)
            item = menu.appendItem(title, tag, this);
        else
            item->setTarget(this, false);
        return item;
    };
    UCommandMenuItem* lock = add(UTranslator::translateText(lockedActive ? u"Unlock Active Workspace"
                                                                          : u"Lock Active Workspace"),
                                 kTagLock, "Lock/Unlock Active Workspace");
    // Without an active workspace there is nothing to lock, so the item is shown disabled.
    if (lock)
        lock->setEnabled(activeWorkspace_ != nullptr);
    add(UTranslator::translateText(u"New Workspace"), kTagNewWorkspace, "New");
    add(UTranslator::translateText(u"Organize..."), kTagOrganize, "Organize");
    menu.appendSeparator();
    for (int32_t position = 0; position < countWorkspaces(); ++position) {
        // Positions 0 to 8 are listed. At position 9 one item that opens the organizer stands for
        // all the rest.
        if (position == kMaxListed) {
            menu.appendItem(UTranslator::translateText(u"More..."), kTagOrganize, this);
            break;
        }
        const UWindowLayout& workspace = *workspaces_[size_t(position)];
        String title;
        // A dot after the number marks a locked workspace: position 2 reads "(3.) - " when locked
        // and "(3) - " when not, followed by the name.
        title.printf16(isLocked(workspace) ? u"(%d.) - " : u"(%d) - ", position + 1);
        title.append(workspace.getName());
        // The title shows the position, but the command goes by ID when IDs are in use. Position 2
        // with ID 7 is titled "(3)", has tag 1028 and is bound to "Workspace 7". Numbers outside 1
        // to 9 have no command and get a plain item.
        const int32_t number = useLayoutIDs() ? workspace.getID() : position + 1;
        const std::string command = "Workspace " + std::to_string(number);
        UCommandMenuItem* item =
            add(title.text16(), kTagFirstWorkspace + position, number >= 1 && number <= 9 ? command.c_str() : nullptr);
        if (item && &workspace == activeWorkspace_)
            item->setChecked(true);
    }
}

// With the active workspace at index 2 the title is "Window (3)", or "Window (3.)" when it is
// locked. Without an active one the plain word remains.
void UWindowManager::getWindowMenuTitle(String& out) const
{
    out = String(UTranslator::translateText(u"Window"));
    const int32_t active = getActiveWorkspaceIndex();
    if (!areWorkspacesEnabled() || active < 0)
        return;
    String number;
    number.printf16(isLocked(*workspaces_[size_t(active)]) ? u" (%d.)" : u" (%d)", active + 1);
    out.append(number);
}

void UWindowManager::updateMenus()
{
    // Nothing is rebuilt or announced before initialize has run.
    if (!initialized_)
        return;
    for (const IPtr<UMenu>& menu : workspacesMenus_) {
        // The menus are rebuilt from scratch, since names, locks, order and the active workspace
        // may all have changed.
        menu->removeAll();
        menu->setEnabled(areWorkspacesEnabled());
        if (areWorkspacesEnabled())
            fillWorkspacesMenu(*menu);
    }
    String title;
    getWindowMenuTitle(title);
    UController* controller = UController::instance();
    // A menu bar of the controller that has a window menu takes the title alone; otherwise each
    // window's own menu gets it.
    if (controller && controller->getMenuBar() && controller->getMenuBar()->getWindowMenu()) {
        setTitleOf(controller->getMenuBar(), title);
    } else if (UDesktop* desktop = UDesktop::peek()) {
        for (UWindow* window : desktop->getWindows())
            setTitleOf(window->getWindowMenu(), title);
    }
    // Tells the dependents last. An open organizer is one of them and refreshes its lists on this
    // notice.
    changed(kMsgChanged);
}

// False means that the number prompt for "Workspace X" gave no number. A number without a
// workspace passes -1 on and still returns true, so notify checks the numbered commands
// beforehand.
bool UWindowManager::activateWorkspaceCommand(const ConstString& name)
{
    const std::string text = String(name).text8();
    int32_t number = 0;
    if (text == "Workspace X") {
        if (!UPopupInput::inputNumber(number, UTranslator::translateText(u"Activate Workspace:"),
                                      UPopupInput::kEmptyStart, 2500, 700))
            return false;
    } else {
        number = numberFrom(text, 10);
    }
    activateWorkspace(workspaceOfNumber(number));
    return true;
}

bool UWindowManager::restoreLayoutCommand(const ConstString& name)
{
    // The number starts after "Layout ", at position 7. The result is true whether or not a preset
    // was found.
    if (const int32_t index = layoutOfNumber(numberFrom(String(name).text8(), 7)); index >= 0)
        restoreLayout(index);
    return true;
}

int32_t UWindowManager::workspaceOfNumber(int32_t number) const
{
    // A command name without a number means the first workspace, or -1 when there are none.
    if (number <= 0)
        return countWorkspaces() > 0 ? 0 : -1;
    // Number 5 looks for the ID 5 with IDs on and takes index 4 with IDs off. The lookup below
    // turns an index without a workspace into -1.
    const int32_t index = useLayoutIDs() ? indexOfID(number) : number - 1;
    return getWorkspace(index) ? index : -1;
}

int32_t UWindowManager::layoutOfNumber(int32_t number) const
{
    // Unlike a workspace command, one without a number does not fall back to the first preset.
    if (number <= 0)
        return -1;
    // With IDs the first preset of the ID, as a workspace number takes the first workspace.
    if (!useLayoutIDs())
        return getLayout(number - 1) ? number - 1 : -1;
    for (int32_t i = 0; i < countLayouts(); ++i)
        if (getLayout(i)->getID() == number)
            return i;
    return -1;
}

// The same entry serves menu choices and commands. For choices and commands, 1 means done or
// possible, 0 that the message is not for the manager or workspaces are disabled for a command,
// and -1 that it is known but cannot be carried out.
int64_t UWindowManager::notify(FMessage* message)
{
    if (!message)
        return 0;
    // The Workspaces menus' items keep the state their filling gave them (the lock item wants an
    // active workspace) while a project is open.
    if (message->isId("MenuCanSelect"))
        return areWorkspacesEnabled() ? 100 : 0;
    if (message->isId("MenuSelect")) {
        if (!areWorkspacesEnabled())
            return -1;
        // Single tags are compared first, then the two ranges, whose start is subtracted to get
        // the position: 1028 - 1026 = 2. An unknown tag returns before the menus are rebuilt.
        const int64_t tag = message->getInt("Tag");
        if (tag == kTagNewLayout)
            newLayout(true);
        else if (tag == kTagRecapture)
            recaptureLayout();
        else if (tag == kTagNewWorkspace)
            newWorkspace(true);
        else if (tag == kTagLock)
            toggleWorkspaceLock(getActiveWorkspaceIndex());
        else if (tag == kTagOrganize || tag == kTagOrganizeLayouts)
            openOrganizer();
        else if (tag >= kTagFirstLayout && tag <= kTagLastLayout)
            restoreLayout(int32_t(tag - kTagFirstLayout));
        else if (tag >= kTagFirstWorkspace && tag <= kTagLastWorkspace)
            activateWorkspace(int32_t(tag - kTagFirstWorkspace));
        else
            return 0;
        updateMenus();
        return 1;
    }
    // "CanInterpret" answers as "Interpret" would, without carrying the command out, so that a
    // command shows as enabled exactly when it runs.
    const bool perform = message->isId("Interpret");
    if (!perform && !message->isId("CanInterpret"))
        return 0;
    if (!areWorkspacesEnabled())
        return 0;
    CmObject* object = message->getObject("Action");
    if (!object || !object->isTypeOf("GAction"))
        return -1;
    auto* action = static_cast<GAction*>(object);
    const std::string category = String(action->getCategory()).text8();
    const std::string name = String(action->getName()).text8();
    if (category == kCategory) {
        if (name == "New") {
            if (perform)
                newWorkspace(true);
        } else if (name == "Lock/Unlock Active Workspace") {
            // The condition is tested before perform is looked at, so both messages get the same
            // answer. The other conditional commands below keep this order too.
            if (getActiveWorkspaceIndex() < 0)
                return -1;
            if (perform)
                toggleWorkspaceLock(getActiveWorkspaceIndex());
        } else if (name == "Organize") {
            if (perform)
                openOrganizer();
        } else if (name.rfind("Workspace", 0) == 0) {
            // "Workspace X" asks for its number when it runs.
            if (name != "Workspace X" && workspaceOfNumber(numberFrom(name, 10)) < 0)
                return -1;
            // A cancelled number prompt ends here with -1, and the menus are not rebuilt.
            if (perform && !activateWorkspaceCommand(action->getName()))
                return -1;
        } else {
            return 0;
        }
    } else if (category == "Window Layout") {
        if (name == "New") {
            if (perform)
                newLayout(true);
        } else if (name == "Recapture") {
            // Recapturing needs an active preset to write to.
            if (getActiveLayoutIndex() < 0)
                return -1;
            if (perform)
                recaptureLayout();
        } else if (name == "Organize") {
            if (perform)
                openOrganizer();
        } else if (name.rfind("Layout", 0) == 0) {
            // A number that matches no preset is refused here, and so is a name without a number.
            if (layoutOfNumber(numberFrom(name, 7)) < 0)
                return -1;
            if (perform)
                restoreLayoutCommand(action->getName());
        } else {
            return 0;
        }
    } else {
        return 0;
    }
    // Only a command that was carried out can have changed what the menus show; a mere question
    // leaves them alone.
    if (perform)
        updateMenus();
    return 1;
}

} // namespace vorn
