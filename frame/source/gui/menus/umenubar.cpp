// UMenuBar: the top-level menus and their platform bar, commands and shortcuts back to items, and
// the window menu with its window entries and window commands.
#include "gui/menus/umenubar.h"

#include "gui/workspace/uwindowmanager.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/iplatformmenu.h"
#include "gui/os/win/uwindowsplatformmenu.h"
#include "gui/workspace/uwindowmanager.h"

#include <algorithm>
#include <string>

namespace vorn {

namespace {

// addWindow() leaves out windows of this kind and of the next one, so they get neither a menu
// entry nor a place in the overflow list.
constexpr int32_t kPopupWindowKind = 3;
constexpr int32_t kOverlayWindowKind = 6;

// One opener shared by all bars. While it is null, the "Windows..." command only activates a
// browser window that is already open.
UMenuBar::WindowBrowserOpener gWindowBrowserOpener = nullptr;

const char16_t* tr(const char16_t* key)
{
    return UTranslator::translateText(key);
}

// Without an application the mode is 0, which indents() treats like any mode other than 1.
int32_t applicationMode()
{
    UApplication* application = UApplication::getApplication();
    return application ? application->getMode() : 0;
}

// Both style bits are needed: a minimize caption without a frame does not count.
bool canMinimize(const UWindow* window)
{
    uint32_t style = window->getStyleFlags();
    return (style & UWindow::kFramed) && (style & UWindow::kMinimizeCaption);
}

bool canMaximize(const UWindow* window)
{
    return (window->getStyleFlags() & UWindow::kMaximizable) != 0;
}

// A submenu does not count as an entry even when it carries the entry tag, so callers may treat
// the result as a plain leaf. A null item is accepted.
bool isEntry(UMenuItem* item)
{
    return item && item->getTag() == UWindowMenuTag::kWindowEntry && !item->getSubmenu();
}

// An item's target can be any object, so the type is tested before the cast. The result is null
// for a missing or foreign target, and callers have to check it.
UWindow* entryWindow(const UMenuItem* item)
{
    CmObject* target = item->getTarget();
    return target && target->isTypeOf("UWindow") ? static_cast<UWindow*>(target) : nullptr;
}

// A window counts as its own descendant. addWindow() relies on this: with only the parent listed,
// the parent's own entry still marks the place for its child.
bool descendsFrom(const UWindow* window, const UWindow* ancestor)
{
    for (const UWindow* w = window; w; w = w->getParentWindow())
        if (w == ancestor)
            return true;
    return false;
}

// The depth-first search for the visible leaf with the id in a menu of the given handle.
UMenuItem* findCommandLeaf(UMenu* menu, uintptr_t handle, int32_t id)
{
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        // A hidden submenu is skipped together with everything below it, so its commands cannot be
        // found by id.
        if (item->isHidden())
            continue;
        if (UMenu* submenu = item->getSubmenu()) {
            if (UMenuItem* found = findCommandLeaf(submenu, handle, id))
                return found;
            continue;
        }
        IPlatformMenu* platform = menu->getPlatformMenu();
        // The id alone is not enough; the item must also sit in the menu that has the wanted
        // handle. A menu without a platform menu counts as handle 0.
        uintptr_t menuHandle = platform ? uintptr_t(platform->getMenuId()) : 0;
        if (item->getId() == id && menuHandle == handle)
            return item;
    }
    return nullptr;
}

// Depth-first, and the first match in menu order wins. Hidden items are not skipped here, unlike
// in findCommandLeaf().
UMenuItem* findShortcut(UMenu* menu, const UKeyCode& key)
{
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        UKeyCode shortcut;
        // An item with a shortcut of its own is only compared; its submenu, if it has one, is not
        // searched.
        if (item->getShortcut(shortcut)) {
            if (shortcut.isEqual(key))
                return item;
        } else if (UMenu* submenu = item->getSubmenu()) {
            if (UMenuItem* found = findShortcut(submenu, key))
                return found;
        }
    }
    return nullptr;
}

// Strips spaces and tabs only. A blank part gives an empty string, which findMenuByPath() skips.
String trimmed(const std::string& part)
{
    size_t first = part.find_first_not_of(" \t");
    if (first == std::string::npos)
        return String();
    size_t last = part.find_last_not_of(" \t");
    // For "  Edit " first is 2 and last is 5, so 4 characters are kept.
    return String(part.substr(first, last - first + 1).c_str());
}

} // namespace

void UMenuBar::setWindowBrowserOpener(WindowBrowserOpener opener)
{
    gWindowBrowserOpener = opener;
}

// IMenuBar is answered with the member barFace_ rather than with this object; other ids go on to
// the base class.
tresult UMenuBar::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IMenuBar>(&barFace_, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

// The bar stops listening to the desktop first, then uninstalls while menus_ is still filled,
// because uninstall() walks that list. Each menu loses its parent before the release, since
// another holder may keep it alive after the bar is gone.
UMenuBar::~UMenuBar()
{
    if (desktopDependent_)
        if (UDesktop* desktop = UDesktop::peek())
            FObject::removeDependent(desktop, this);
    uninstall();
    for (int32_t i = 0; i < menus_.count(); ++i) {
        auto* menu = static_cast<UMenu*>(menus_.at(i));
        menu->setParent(nullptr);
        UApplication::menuDiscarded(menu);
        menu->release();
    }
    menus_.removeAll();
}

UMenu* UMenuBar::getMenu(int32_t index) const
{
    if (index < 0 || index >= menus_.count())
        return nullptr;
    return static_cast<UMenu*>(menus_.at(index));
}

// On success the bar takes over the caller's reference, which the destructor releases. On false
// the caller still owns the menu, as createWindowMenu() shows by releasing it. A menu that already
// has a parent is refused, so it cannot sit in two bars.
bool UMenuBar::placeMenu(UMenu* menu, int32_t index)
{
    if (!menu || menu->getParent())
        return false;
    // An index outside the list appends. With three menus, -1 and 3 both append, while 1 inserts
    // before the second menu.
    bool placed = index < 0 || index >= menus_.count() ? menus_.add(menu) : menus_.insertAt(index, menu);
    if (!placed)
        return false;
    menu->setParent(this);
    // The menu has to be in menus_ by now, because showMenu() ignores menus it does not find
    // there.
    if (isInstalled() && !menu->isHidden())
        showMenu(menu, true);
    return true;
}

bool UMenuBar::addMenu(UMenu* menu)
{
    return placeMenu(menu, -1);
}

// A null "before", or one that is not in this bar, leads to a negative index, so the menu is
// appended rather than refused.
bool UMenuBar::insertMenu(UMenu* menu, UMenu* before)
{
    return placeMenu(menu, before ? menus_.indexOfObject(before) : -1);
}

bool UMenuBar::setHelpMenu(UMenu* menu)
{
    if (!menu)
        return false;
    // The flag is set before the menu is added because addMenu() may put it on the platform bar at
    // once. It is taken back when adding fails.
    menu->setFlags(UMenuItemFlag::kManualState, true);
    if (!addMenu(menu)) {
        menu->setFlags(UMenuItemFlag::kManualState, false);
        return false;
    }
    helpMenu_ = menu;
    return true;
}

// Takes the menu out of the platform bar, the list and the special pointers. Unlike the destructor
// it does not release the menu, so the reference the bar held passes to the caller.
bool UMenuBar::removeMenu(UMenu* menu)
{
    int32_t index = menu ? menus_.indexOfObject(menu) : -1;
    if (index < 0)
        return false;
    if (isInstalled() && platform_) {
        // A menu that is hidden or was not accepted by the platform has no platform item to
        // remove.
        if (menu->isRealisedItem())
            platform_->removeItem(menu, 0);
        menu->setFlags(UMenuItemFlag::kRealised, false);
        menu->unrealise();
        platform_->redraw(owner_);
    }
    menus_.removeAt(index);
    menu->setParent(nullptr);
    if (menu == helpMenu_)
        helpMenu_ = nullptr;
    // Without its window menu the bar no longer needs the desktop's active window changes.
    // Clearing the pointer also lets createWindowMenu() build a new menu.
    if (menu == windowMenu_) {
        windowMenu_ = nullptr;
        if (desktopDependent_)
            if (UDesktop* desktop = UDesktop::peek())
                FObject::removeDependent(desktop, this);
        desktopDependent_ = false;
    }
    return true;
}

UMenu* UMenuBar::findMenuByName(const char* name) const
{
    if (!name)
        return nullptr;
    ConstString wanted(name);
    for (int32_t i = 0; i < countMenus(); ++i) {
        UMenu* menu = getMenu(i);
        // The lengths must agree as well as the text, so a name that merely begins with the wanted
        // one does not match.
        if (menu->getName().length() == wanted.length() && menu->getName().compare(wanted, true) == 0)
            return menu;
    }
    return nullptr;
}

// The first part is looked up among the top-level menus, each later part among the items of the
// menu found so far. The result is null as soon as a part is missing or names an item without a
// submenu.
UMenu* UMenuBar::findMenuByPath(const char* path) const
{
    if (!path)
        return nullptr;
    std::string text(path);
    UMenu* found = nullptr;
    bool first = true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        std::string part = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // The step past the end stops the loop. In "File/Export" the first pass sets start to 5;
        // the second finds no slash and sets it to 12, beyond the length of 11.
        start = slash == std::string::npos ? text.size() + 1 : slash + 1;
        String name = trimmed(part);
        // Blank parts are ignored, so "/File//Export/" leads to the same menu as "File/Export". A
        // path of blank parts only returns null, as found is not set.
        if (name.isEmpty())
            continue;
        std::string name8;
        for (int32_t i = 0; i < name.length(); ++i)
            name8 += char(name.getChar16(i));
        if (first) {
            found = findMenuByName(name8.c_str());
            first = false;
        } else {
            UMenuItem* item = found->findItemByName(name8.c_str());
            found = item ? item->getSubmenu() : nullptr;
        }
        if (!found)
            return nullptr;
    }
    return found;
}

// The platform bar is built only when there is none yet. With kNoPlatformBar set, or when creation
// fails, platform_ stays null and the bar still counts as installed, so code that uses the
// platform has to test platform_ too.
void UMenuBar::install(UWindow* window)
{
    owner_ = window;
    if (!platform_) {
        UMenu::assignMnemonicsOver(menus_);
        if (!(flags_ & kNoPlatformBar))
            platform_ = UWindowsPlatformMenu::createFor(this);
        if (platform_) {
            // Counts the items the platform accepted, not the menus in the list. With File, a
            // hidden Debug and Help, Help gets position 1.
            int32_t position = 0;
            for (int32_t i = 0; i < countMenus(); ++i) {
                UMenu* menu = getMenu(i);
                if (menu->isHidden())
                    continue;
                menu->realise();
                if (platform_->insertItem(menu, position, nullptr)) {
                    menu->setFlags(UMenuItemFlag::kRealised, true);
                    ++position;
                }
            }
            platform_->attachToWindow(owner_);
            platform_->redraw(owner_);
        }
    }
    flags_ |= kInstalled;
}

// May be called without a platform bar, as the destructor does; then it only clears the installed
// flag.
void UMenuBar::uninstall()
{
    if (platform_) {
        for (int32_t i = 0; i < countMenus(); ++i) {
            UMenu* menu = getMenu(i);
            menu->unrealise();
            menu->setFlags(UMenuItemFlag::kRealised, false);
        }
        // The member is cleared before the detach and the release, so a call that comes back into
        // the bar meanwhile finds no platform bar to use.
        IPlatformMenu* platform = platform_;
        platform_ = nullptr;
        platform->detachFromWindow(owner_);
        platform->release();
    }
    flags_ &= ~kInstalled;
}

// Adds or removes the platform item of one menu; its place in menus_ does not change. A menu
// already in the requested state is only redrawn, so it is not inserted twice.
void UMenuBar::showMenu(UMenu* menu, bool show)
{
    if (!platform_ || !menu || menus_.indexOfObject(menu) < 0)
        return;
    if (show) {
        if (!menu->isRealisedItem()) {
            UMenu::assignMnemonicsOver(menus_);
            menu->realise();
            // The platform knows only realised menus, so the list index has to be converted. With
            // File, Edit, an unrealised View and Help, showing View gives position 2 and Help as
            // the next item.
            int32_t position = 0;
            UMenuItem* next = nullptr;
            int32_t index = menus_.indexOfObject(menu);
            for (int32_t i = 0; i < countMenus(); ++i) {
                UMenu* other = getMenu(i);
                if (!other->isRealisedItem())
                    continue;
                if (i < index)
                    ++position;
                else if (!next)
                    next = other;
            }
            if (platform_->insertItem(menu, position, next))
                menu->setFlags(UMenuItemFlag::kRealised, true);
        }
    } else if (menu->isRealisedItem()) {
        // The platform item is removed while the menu is still realised; the flag and the menu's
        // own platform side follow.
        platform_->removeItem(menu, 0);
        menu->setFlags(UMenuItemFlag::kRealised, false);
        menu->unrealise();
    }
    platform_->redraw(owner_);
}

void UMenuBar::setDisabled(bool disabled)
{
    // A call that does not change the state returns before it touches the platform or the menus.
    if (((flags_ & kDisabled) != 0) == disabled)
        return;
    setBarFlags(kDisabled, disabled);
    if (platform_)
        platform_->setBarDisabled(disabled);
    for (int32_t i = 0; i < countMenus(); ++i) {
        UMenu* menu = getMenu(i);
        // The bar's state is kept in a flag of its own on each menu. The platform side of a menu
        // is refreshed only when the bar is enabled again.
        menu->setFlags(UMenuItemFlag::kBarDisabled, disabled);
        if (!disabled)
            menu->refreshPlatform();
    }
    if (platform_)
        platform_->redraw(owner_);
}

void UMenuBar::tidyAll()
{
    // The platform is told before the first menu is tidied and again after the last one, so a
    // single redraw covers the whole pass.
    if (platform_)
        platform_->beginChanges();
    for (int32_t i = 0; i < countMenus(); ++i) {
        UMenu* menu = getMenu(i);
        if (!menu->hasFlag(UMenuItemFlag::kNotTidied))
            menu->tidy();
    }
    if (platform_) {
        platform_->itemsInserted();
        platform_->redraw(owner_);
    }
}

// Finds the item for a platform command by menu handle and id, and selects it. False means the bar
// is not installed or no visible item matches.
bool UMenuBar::onMenuCommand(uintptr_t handle, int32_t id)
{
    if (!isInstalled())
        return false;
    UMenuItem* item = nullptr;
    for (int32_t i = 0; i < countMenus() && !item; ++i) {
        UMenu* menu = getMenu(i);
        if (!menu->isHidden())
            item = findCommandLeaf(menu, handle, id);
    }
    if (!item)
        return false;
    // Holds the item through select(), since a command such as closing windows can remove that
    // very item from its menu.
    IPtr<UMenuItem> keep(item);
    int32_t tag = item->getTag();
    UDesktop* desktop = UDesktop::peek();
    // While a text is being edited in place, tags 8 to 15 are offered to the edit view first. A
    // nonzero answer uses up the command; on 0 the item is selected as usual.
    if (desktop && desktop->getInlineEdit() && tag >= 8 && tag <= 15) {
        // The view is held as well, because handling the message may end the edit.
        IPtr<UView> edit(desktop->getInlineEdit());
        FMessage message("MenuSelect");
        message.setInt("Tag", tag);
        if (edit->notify(&message) != 0)
            return true;
    }
    item->select();
    return true;
}

// Brings the item states up to date just before a top-level menu opens. The parent handle must
// belong to this bar, and only top-level menus are compared, so a nested submenu returns false.
bool UMenuBar::onSubmenuOpening(uintptr_t parentHandle, uintptr_t submenuHandle)
{
    if (!platform_ || !platform_->isNativeMenu(parentHandle))
        return false;
    for (int32_t i = 0; i < countMenus(); ++i) {
        UMenu* menu = getMenu(i);
        if (menu->getPlatformMenu() && menu->getPlatformMenu()->isNativeMenu(submenuHandle)) {
            menu->updateItemStates();
            return true;
        }
    }
    return false;
}

bool UMenuBar::handleKey(const UKeyCode& key)
{
    // A bar without a platform bar reports the bare Alt key as handled and does nothing with it.
    if ((flags_ & kNoPlatformBar) && key.character == 0 && key.type == UKeyType::kAltKey)
        return true;
    for (int32_t i = 0; i < countMenus(); ++i) {
        if (UMenuItem* item = findShortcut(getMenu(i), key)) {
            IPtr<UMenuItem> keep(item);
            item->select();
            return true;
        }
    }
    return false;
}

// ---- window menu ----

bool UMenuBar::createWindowMenu()
{
    // A bar has at most one window menu; a second call fails until removeMenu() has taken out the
    // first.
    if (windowMenu_)
        return false;
    auto* menu = new UWindowMenu(ConstString(tr(u"Window")));
    // With a command manager the items are commands of the category "Windows", which notify()
    // handles as "Interpret". Without one they target this bar and are told apart by their tag,
    // and the single-window Minimize and Maximize are left out.
    if (GCommandManager* manager = GCommandManager::instance()) {
        static const char* const kCommands[] = {"Minimize", "Maximize", "Close All", "Minimize All", "Restore All"};
        for (const char* name : kCommands) {
            // The plain ASCII name is widened character by character to serve as translation key.
            // Only the title is translated; the command keeps its English name, which notify()
            // compares.
            std::u16string title(name, name + std::char_traits<char>::length(name));
            manager->addCommand("Windows", name, ConstString(tr(title.c_str())), UKeyCode());
        }
        menu->appendCommand("Windows", "Minimize", tr(u"Minimize"), -1, UWindowMenuTag::kMinimize);
        menu->appendCommand("Windows", "Maximize", tr(u"Maximize"), -1, UWindowMenuTag::kMaximize);
        menu->appendSeparator();
        menu->appendCommand("Windows", "Close All", tr(u"Close All"), -1, UWindowMenuTag::kCloseAll);
        menu->appendCommand("Windows", "Minimize All", tr(u"Minimize All"), -1, UWindowMenuTag::kMinimizeAll);
        menu->appendCommand("Windows", "Restore All", tr(u"Restore All"), -1, UWindowMenuTag::kRestoreAll);
    } else {
        menu->setFlags(UMenuItemFlag::kManualState, true);
        menu->appendItem(tr(u"Close All"), UWindowMenuTag::kCloseAll, this);
        menu->appendItem(tr(u"Minimize All"), UWindowMenuTag::kMinimizeAll, this);
        menu->appendItem(tr(u"Restore All"), UWindowMenuTag::kRestoreAll, this);
    }
    // With the workspace functions on, the workspaces follow the window commands.
    if (UWindowManager* workspaces = UWindowManager::peek(); workspaces && workspaces->isInitialized()) {
        menu->appendSeparator();
        // The manager keeps its own reference to the menus it fills.
        if (UMenu* submenu = workspaces->createWorkspacesMenu()) {
            // This reference is meant for the window menu. If the menu refuses the submenu, it is
            // given back.
            submenu->addRef();
            if (!menu->addItemObject(submenu))
                submenu->release();
        }
    }
    menu->appendSeparator();
    menu->appendItem(tr(u"Windows..."), UWindowMenuTag::kWindowList, this);
    // Must come after the last fixed item and before the first window. addWindow() measures places
    // from this count, and removeWindow() uses it to keep its hands off the fixed items.
    menu->setFixedCount(menu->countItems());
    if (!addMenu(menu)) {
        menu->release();
        return false;
    }
    // Set only after the bar has accepted the menu, so the member does not point at a released
    // one.
    windowMenu_ = menu;
    if (UDesktop* desktop = UDesktop::instance()) {
        FObject::addDependent(desktop, this);
        // Remembers the registration so that removeMenu() and the destructor know to undo it.
        desktopDependent_ = true;
    }
    return true;
}

// False only in mode 1, and there only when the owner is missing or lacks the kOwnMenuBar state.
bool UMenuBar::indents() const
{
    return applicationMode() != 1 || (owner_ && (owner_->getState() & UWindow::kOwnMenuBar));
}

String UMenuBar::entryTitle(UWindow* window) const
{
    String title;
    UDesktop* desktop = UDesktop::peek();
    UWindow* parent = window->getParentWindow();
    if (indents() && parent && parent != desktop) {
        // Two spaces for each ancestor below the owner or the desktop. A direct child of the owner
        // gets none; a child of that child gets two.
        for (UWindow* w = parent; w && w != desktop && w != owner_; w = w->getParentWindow())
            title.append8("  ");
    }
    title.append(window->getTitle());
    return title;
}

// Counts listed entries only, not windows waiting in the overflow list. Without a window menu the
// result is 0.
int32_t UMenuBar::countEntries() const
{
    int32_t n = 0;
    for (int32_t i = 0; windowMenu_ && i < windowMenu_->countItems(); ++i)
        if (isEntry(windowMenu_->getItem(i)))
            ++n;
    return n;
}

// The index counts from the top of the whole menu, fixed items included. It is -1 for a waiting
// window and when there is no window menu, which spares callers a separate test.
int32_t UMenuBar::entryIndex(const UWindow* window) const
{
    for (int32_t i = 0; windowMenu_ && i < windowMenu_->countItems(); ++i) {
        UMenuItem* item = windowMenu_->getItem(i);
        if (isEntry(item) && item->getTarget() == window)
            return i;
    }
    return -1;
}

void UMenuBar::insertEntry(UWindow* window, int32_t index)
{
    String title = entryTitle(window);
    auto* item = new UCommandMenuItem(title, UWindowMenuTag::kWindowEntry, window, nullptr, UMenuItemFlag::kManualState);
    item->setFlags(UMenuItemFlag::kEnabled, true);
    UDesktop* desktop = UDesktop::peek();
    // The check mark is right for this moment; later changes of the active window are followed in
    // onChanged().
    item->setFlags(UMenuItemFlag::kChecked, desktop && desktop->getActiveWindow() == window);
    if (!windowMenu_->insertItemObject(item, index))
        item->release();
}

// Lists a window, or queues it once kMaxEntries entries are shown. A window already listed or
// waiting is ignored, so repeated calls do no harm.
void UMenuBar::addWindow(UWindow* window)
{
    if (!windowMenu_ || !window)
        return;
    int32_t kind = window->getWindowKind();
    if (kind == kPopupWindowKind || kind == kOverlayWindowKind)
        return;
    if (entryIndex(window) >= 0 ||
        std::find(windowMenu_->getOverflow().begin(), windowMenu_->getOverflow().end(), window) !=
            windowMenu_->getOverflow().end())
        return;
    if (!windowMenu_->isEnabled())
        windowMenu_->setEnabled(true);
    int32_t entries = countEntries();
    bool full = entries >= UWindowMenu::kMaxEntries;
    // The first entry is set off from the fixed items by a separator, which removeWindow() takes
    // away after the last entry.
    if (entries == 0)
        windowMenu_->appendSeparator();

    // Taken after the separator may have been added, so that it is the true end of the menu.
    int32_t end = windowMenu_->countItems();
    int32_t index = end;
    UDesktop* desktop = UDesktop::peek();
    UWindow* parent = window->getParentWindow();
    if (indents() && parent && parent != desktop) {
        // The search runs backwards for the last entry in the parent's family, and the window goes
        // right behind it. With A, its child A1 and then B listed, another child of A lands
        // between A1 and B.
        for (int32_t i = windowMenu_->countItems() - 1; i >= 0; --i) {
            UMenuItem* item = windowMenu_->getItem(i);
            UWindow* listed = isEntry(item) ? entryWindow(item) : nullptr;
            if (listed && descendsFrom(listed, parent)) {
                index = i + 1;
                break;
            }
        }
    }

    std::vector<UWindow*>& overflow = windowMenu_->getOverflow();
    if (full) {
        // A window that belongs at the end of a full menu joins the back of the queue.
        if (index >= end) {
            overflow.push_back(window);
            return;
        }
        int32_t distance = index - windowMenu_->getFixedCount();
        if (distance >= UWindowMenu::kMaxEntries) {
            // Its place lies past the listed entries: it waits in the overflow list there.
            size_t at = std::min(size_t(distance - UWindowMenu::kMaxEntries), overflow.size());
            overflow.insert(overflow.begin() + std::ptrdiff_t(at), window);
            return;
        }
        // Here the last listed entry makes room. Its window goes to the front of the queue, so it
        // is the first to return. The removed entry does not lie before index, so index stays
        // valid.
        for (int32_t i = windowMenu_->countItems() - 1; i >= 0; --i) {
            UMenuItem* item = windowMenu_->getItem(i);
            if (isEntry(item)) {
                if (UWindow* moved = entryWindow(item))
                    overflow.insert(overflow.begin(), moved);
                windowMenu_->removeItem(item);
                break;
            }
        }
    }
    insertEntry(window, index);
}

void UMenuBar::removeWindow(UWindow* window)
{
    if (!windowMenu_)
        return;
    std::vector<UWindow*>& overflow = windowMenu_->getOverflow();
    auto waiting = std::find(overflow.begin(), overflow.end(), window);
    // A waiting window has no menu item, so the menu itself stays as it is.
    if (waiting != overflow.end()) {
        overflow.erase(waiting);
        return;
    }
    int32_t index = entryIndex(window);
    if (index >= 0) {
        windowMenu_->removeItem(windowMenu_->getItem(index));
        if (!overflow.empty()) {
            UWindow* next = overflow.front();
            // The window must leave the queue before addWindow() is called, which ignores windows
            // that are still waiting. addWindow() then works out its place afresh.
            overflow.erase(overflow.begin());
            addWindow(next);
        }
    }
    if (countEntries() == 0) {
        UMenuItem* last = windowMenu_->getItem(windowMenu_->countItems() - 1);
        // With no entries left the separator goes too, otherwise the next addWindow() would add a
        // second one. The comparison with the fixed count protects the fixed part of the menu.
        if (last && last->isSeparator() && windowMenu_->countItems() > windowMenu_->getFixedCount())
            windowMenu_->removeItem(last);
    }
}

// A waiting window needs nothing here, because insertEntry() builds its title when it is finally
// listed.
void UMenuBar::updateWindowTitle(UWindow* window)
{
    int32_t index = entryIndex(window);
    if (index >= 0)
        windowMenu_->getItem(index)->setTitle(entryTitle(window));
}

// Appends to out without clearing it, listed windows first and then the waiting ones in queue
// order. The pointers carry no reference.
void UMenuBar::collectWindows(std::vector<UWindow*>& out) const
{
    if (!windowMenu_)
        return;
    for (int32_t i = 0; i < windowMenu_->countItems(); ++i) {
        UMenuItem* item = windowMenu_->getItem(i);
        if (isEntry(item))
            if (UWindow* window = entryWindow(item))
                out.push_back(window);
    }
    for (UWindow* window : windowMenu_->getOverflow())
        out.push_back(window);
}

void UMenuBar::onChanged(CmObject* changedObject, int32_t message)
{
    if (message != UDesktop::kMsgActiveWindowChanged || !windowMenu_)
        return;
    UDesktop* desktop = UDesktop::peek();
    if (!desktop || changedObject != desktop)
        return;
    UWindow* active = desktop->getActiveWindow();
    // Every entry is visited, so the previously active window loses its check mark in the same
    // pass.
    for (int32_t i = 0; i < windowMenu_->countItems(); ++i) {
        UMenuItem* item = windowMenu_->getItem(i);
        if (isEntry(item))
            if (UWindow* window = entryWindow(item))
                item->setChecked(window == active);
    }
}

void UMenuBar::closeAll()
{
    if (!windowMenu_)
        return;
    // Closing a window can run code that removes the window menu. The reference keeps the menu
    // alive, and the loop tests the member again on each pass.
    IPtr<UWindowMenu> keep(windowMenu_);
    int32_t index = 0;
    while (windowMenu_ && index < windowMenu_->countItems()) {
        UMenuItem* item = windowMenu_->getItem(index);
        UWindow* window = isEntry(item) ? entryWindow(item) : nullptr;
        if (!window) {
            ++index;
            continue;
        }
        // The window is still needed after close(), for the lookup of its entry.
        IPtr<UWindow> keepWindow(window);
        // A window that refuses to close stays listed and is stepped over. After a successful
        // close index stands still, because the next entry has moved into that place. With A, B
        // and C where only B refuses, index advances past B and C is closed next.
        if (!window->close(true)) {
            ++index;
            continue;
        }
        // A closed window leaves the menu; the entry goes here when the window did not say so.
        if (entryIndex(window) >= 0)
            removeWindow(window);
    }
}

// Works on a list collected beforehand, so changes to the menu do not disturb the loop, and
// waiting windows are included. Windows that cannot be minimized are left alone when restoring as
// well.
void UMenuBar::minimizeAll(bool minimize)
{
    std::vector<UWindow*> windows;
    collectWindows(windows);
    for (UWindow* window : windows) {
        if (!canMinimize(window))
            continue;
        if (minimize) {
            // Goes through the restored state first, so a maximized window is not minimized
            // directly.
            window->setSizeState(UWindow::kRestored);
            window->setSizeState(UWindow::kMinimized);
        } else {
            window->setSizeState(UWindow::kRestored);
        }
    }
}

// Answers 1 when a command is possible or was carried out, -1 when it is known but not available
// now, and 0 when the message is not for this bar.
int64_t UMenuBar::notify(FMessage* message)
{
    if (!message)
        return 0;
    // Both messages run the same checks; "CanInterpret" only reports the result, while "Interpret"
    // also acts.
    bool interpret = message->isId("Interpret");
    if (interpret || message->isId("CanInterpret")) {
        CmObject* action = message->getObject("Action");
        if (!action || !action->isTypeOf("GAction"))
            return 0;
        auto* command = static_cast<GAction*>(action);
        if (command->getCategory().compare(ConstString("Windows")) != 0 || command->getCategory().length() != 7)
            return 0;
        if (!windowMenu_)
            return -1;
        UDesktop* desktop = UDesktop::peek();
        UWindow* window = desktop ? desktop->getActiveWindow() : nullptr;
        const FString& name = command->getName();
        // Compares length and text, so a command whose name only begins with the wanted one does
        // not match.
        auto is = [&name](const char* text) {
            ConstString wanted(text);
            return name.length() == wanted.length() && name.compare(wanted) == 0;
        };
        if (is("Minimize")) {
            if (!window || !canMinimize(window))
                return -1;
            if (interpret)
                window->setSizeState(UWindow::kMinimized);
        } else if (is("Maximize")) {
            if (!window || !canMaximize(window))
                return -1;
            if (interpret)
                window->setSizeState(window->isMaximized() ? UWindow::kRestored : UWindow::kMaximized);
        } else if (is("Close All")) {
            if (interpret)
                closeAll();
        } else if (is("Minimize All") || is("Restore All")) {
            if (interpret)
                minimizeAll(is("Minimize All"));
        } else {
            return 0;
        }
        return 1;
    }
    if (message->isId("MenuCanSelect")) {
        if (!windowMenu_)
            return -1;
        int64_t tag = message->getInt("Tag");
        UDesktop* desktop = UDesktop::peek();
        UWindow* front = desktop && !desktop->getWindows().empty() ? desktop->getWindows().front() : nullptr;
        // The window list can be chosen even when no window is open; the other commands need at
        // least one.
        if (tag == UWindowMenuTag::kWindowList)
            return 1;
        if (tag == UWindowMenuTag::kMinimize)
            return front && canMinimize(front) ? 1 : 0;
        if (tag == UWindowMenuTag::kMaximize)
            return front && canMaximize(front) ? 1 : 0;
        return front ? 1 : 0;
    }
    if (message->isId("MenuSelect")) {
        if (!windowMenu_)
            return -1;
        int64_t tag = message->getInt("Tag");
        UDesktop* desktop = UDesktop::peek();
        UWindow* active = desktop ? desktop->getActiveWindow() : nullptr;
        switch (tag) {
        case UWindowMenuTag::kCloseAll:
            closeAll();
            break;
        case UWindowMenuTag::kWindowList:
            // The opener receives the application mode. Without an opener an existing browser
            // window is activated, and if there is none, nothing happens.
            if (gWindowBrowserOpener) {
                gWindowBrowserOpener(applicationMode());
            } else if (desktop) {
                if (UWindow* browser = desktop->findWindowByControllerClass("GWindowsBrowserWindow"))
                    browser->activate();
            }
            break;
        case UWindowMenuTag::kMinimize:
            if (active) {
                active->setSizeState(UWindow::kRestored);
                active->setSizeState(UWindow::kMinimized);
            }
            break;
        case UWindowMenuTag::kMaximize:
            if (active)
                active->setSizeState(active->isMaximized() ? UWindow::kRestored : UWindow::kMaximized);
            break;
        case UWindowMenuTag::kMinimizeAll:
            minimizeAll(true);
            break;
        case UWindowMenuTag::kRestoreAll:
            minimizeAll(false);
            break;
        default:
            break;
        }
        // A tag the switch does not know is also reported as handled.
        return 1;
    }
    return 0;
}

} // namespace vorn
