// The menu model: items, command items and menus, their lookups, tidying, mnemonics and the
// mirroring of every change to the platform menu while a menu is realised.
#include "gui/menus/umenu.h"

#include "base/bitset.h"
#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/urect.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenubar.h"
#include "gui/os/win/iplatformmenu.h"
#include "gui/os/win/uwindowsplatformmenu.h"

#include <bitset>
#include <vector>

namespace vorn {

namespace {

// Ids of live items: from 100 on, the set growing in steps of 256. Never destroyed, so that
// items released late at exit can still return their ids.
IDSet& itemIds()
{
    static IDSet* ids = new IDSet(100, 256);
    return *ids;
}

// Decides in assignMnemonicsOver where mnemonic letters come from. In these three languages the
// shown title may hold no Latin letter, so the letter is taken from another text.
bool isAsianInterface()
{
    int32_t language = UserInterfaceLanguageTable::getUserLanguageIndex();
    return language == UserInterfaceLanguageTable::kJapanese || language == UserInterfaceLanguageTable::kChinese ||
           language == UserInterfaceLanguageTable::kKorean;
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The untranslated key a title was made from, null when none is known.
const char16_t* keyOfTitle(const FString& title)
{
    if (title.isEmpty())
        return nullptr;
    return UTranslator::instance().findKey(title.text16());
}

} // namespace

const char16_t* const UMenuItem::kSeparatorTitle = u"~-~";

// ---- UMenuItem ----

uint32_t UMenuItem::initialFlags(uint32_t flags)
{
    // An item starts enabled unless its state is managed by hand: flags 0 become 0x001, while
    // 0x040 stays 0x040 and the item is disabled until someone enables it.
    return (flags & UMenuItemFlag::kManualState) ? flags : (flags | UMenuItemFlag::kEnabled);
}

UMenuItem::UMenuItem(const ConstString& title, uint32_t flags, CmObject* icon)
    : flags_(initialFlags(flags)), id_(itemIds().allocateId()), icon_(icon)
{
    if (icon_)
        icon_->addRef();
    setTitle(title);
}

// The copy gets an id of its own and no parent, so it can be inserted into a menu straight away.
// The realised flag is dropped because the platform knows nothing of the copy yet.
UMenuItem::UMenuItem(const UMenuItem& other)
    : CmObject(other), title_(other.title_), name_(other.name_), mnemonic_(other.mnemonic_),
      flags_(other.flags_ & ~UMenuItemFlag::kRealised), id_(itemIds().allocateId()), icon_(other.icon_)
{
    if (icon_)
        icon_->addRef();
}

UMenuItem::~UMenuItem()
{
    if (icon_)
        icon_->release();
    // From here on the id may go to another item, so an id must not be kept beyond the life of its
    // item.
    itemIds().freeId(id_);
}

tresult UMenuItem::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IMenuItem>(&itemFace_, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

UMenu* UMenuItem::getParentMenu() const
{
    // The parent may also be a menu bar, hence the type test before the cast. A top-level menu of
    // a bar therefore gets null here, and callers handle the bar separately.
    return parent_ && parent_->isTypeOf("UMenu") ? static_cast<UMenu*>(parent_) : nullptr;
}

void UMenuItem::setTitle(const ConstString& title)
{
    String taken;
    // A title of exactly 100 characters stays whole. One of 101 becomes at most 96 + 3 = 99, and a
    // little less when the bound moves back to keep a character together.
    if (title.length() > kMaxTitleLength) {
        // A cut inside a character (a surrogate pair, a letter and its marks) leaves it out whole.
        size_t cut = size_t(kMaxTitleLength - 4);
        if (title.isWide())
            cut = characterBound16(title.text16(), size_t(title.length()), cut);
        taken = String(title, int32_t(cut));
        taken.append8("...");
    } else {
        taken = String(title);
    }
    if (taken.length() == title_.length() && taken.compare(title_) == 0)
        return;
    // The platform is handed the item and a change code but not the new value, so the field has to
    // be set before the update. The other setters here keep the same order.
    title_ = taken;
    updatePlatformItem(UMenuChange::kTitle);
}

void UMenuItem::setMnemonic(char16_t mnemonic)
{
    if (hasFlag(UMenuItemFlag::kNoMnemonic) || mnemonic == mnemonic_)
        return;
    mnemonic_ = mnemonic;
    updatePlatformItem(UMenuChange::kMnemonic);
}

void UMenuItem::setEnabled(bool enabled)
{
    if (!enabled && hasFlag(UMenuItemFlag::kCannotDisable) && !hasFlag(UMenuItemFlag::kBarDisabled))
        return;
    if (enabled == isEnabled())
        return;
    setFlags(UMenuItemFlag::kEnabled, enabled);
    updatePlatformItem(UMenuChange::kEnabled);
}

void UMenuItem::setIcon(CmObject* icon)
{
    // The new icon is referenced before the old one is released, so that passing the current icon
    // again cannot destroy it in between.
    if (icon)
        icon->addRef();
    if (icon_)
        icon_->release();
    icon_ = icon;
}

bool UMenuItem::updatePlatformItem(int32_t code)
{
    // Setters may call this at any time. An item that is not realised has nothing to update, and
    // its current values are used when it is inserted later.
    if (!isRealisedItem())
        return false;
    if (UMenu* menu = getParentMenu())
        return menu->getPlatformMenu() && menu->getPlatformMenu()->updateItem(this, code);
    // A top-level menu of a bar: the bar's platform object changes it and redraws the bar.
    if (!parent_ || !parent_->isTypeOf("UMenuBar"))
        return false;
    auto* bar = static_cast<UMenuBar*>(parent_);
    IPlatformMenu* platform = bar->getPlatformMenu();
    if (!platform)
        return false;
    const bool updated = platform->updateItem(this, code);
    platform->redraw(bar->getOwnerWindow());
    return updated;
}

void UMenuItem::setHidden(bool hidden)
{
    if (hasFlag(UMenuItemFlag::kVisibilityFixed) || hidden == isHidden())
        return;
    setFlags(UMenuItemFlag::kHidden, hidden);
    // The cheapest way comes first: the platform changes the visibility in place, and the item
    // stays realised though hidden, so it still counts in platformPosition. Only when that fails,
    // or the item is not realised, is it removed from or inserted into the platform menu below.
    if (isRealisedItem() && updatePlatformItem(UMenuChange::kVisibility))
        return;
    UMenu* menu = getParentMenu();
    if (!menu) {
        if (parent_ && parent_->isTypeOf("UMenuBar") && getSubmenu())
            static_cast<UMenuBar*>(parent_)->showMenu(getSubmenu(), !hidden);
        return;
    }
    if (hidden && isRealisedItem())
        menu->hideOnPlatform(this);
    else if (!hidden && !isRealisedItem())
        menu->showOnPlatform(this);
}

int32_t UMenuItem::getIndexInParent() const
{
    UMenu* menu = getParentMenu();
    return menu ? menu->indexOfItem(this) : -1;
}

void UMenuItem::checkExclusively()
{
    UMenu* menu = getParentMenu();
    if (!menu)
        return;
    // Submenus among the items are not affected, since the base setChecked they inherit does
    // nothing.
    for (int32_t i = 0; i < menu->countItems(); ++i)
        menu->getItem(i)->setChecked(false);
    setChecked(true);
}

// Walks up from the item and puts each level's name in front. For "Open" in the menu "File" of a
// bar the path grows from "Open" to "File/Open" and ends as "/MainMenu/File/Open".
bool UMenuItem::getMenuPath(String& out)
{
    String path;
    UMenuItem* level = this;
    while (true) {
        // A missing name is filled in once and kept, so a later change of title no longer alters
        // the path, and findItemByName can find the item from then on. The untranslated key is
        // preferred because it does not depend on the interface language.
        if (level->name_.isEmpty()) {
            const char16_t* key = keyOfTitle(level->title_);
            level->name_ = key ? FString(key) : level->title_;
        }
        String front(level->name_);
        if (!path.isEmpty()) {
            front.append8("/");
            front.append(path);
        }
        path = front;
        UMenu* menu = level->getParentMenu();
        if (!menu)
            break;
        level = menu;
    }
    if (level->parent_ && level->parent_->isTypeOf("UMenuBar")) {
        out = String("/MainMenu/");
        out.append(path);
        return true;
    }
    out = path;
    return false;
}

// ---- UCommandMenuItem ----

UCommandMenuItem::UCommandMenuItem(const ConstString& title, int32_t tag, CmObject* target, CmObject* icon,
                                   uint32_t flags)
    : UMenuItem(title, flags, icon), tag_(tag)
{
    setTarget(target, false);
}

UCommandMenuItem::UCommandMenuItem(const UCommandMenuItem& other)
    : UMenuItem(other), target_(other.target_), heldCommand_(other.heldCommand_), tag_(other.tag_),
      shortcut_(other.shortcut_)
{
    // The base copy has taken over the owns-target flag, so sharing the pointer would make both
    // items release the same target. When the clone fails, the flag is cleared along with the
    // pointer.
    if (target_ && hasFlag(UMenuItemFlag::kOwnsTarget)) {
        target_ = other.target_->clone();
        if (!target_)
            setFlags(UMenuItemFlag::kOwnsTarget, false);
    }
}

UCommandMenuItem::~UCommandMenuItem()
{
    releaseOwnedTarget();
}

void UCommandMenuItem::releaseOwnedTarget()
{
    // The flag describes the current target, so this has to run before setTarget stores the new
    // ownership.
    if (target_ && hasFlag(UMenuItemFlag::kOwnsTarget))
        target_->release();
    target_ = nullptr;
}

bool UCommandMenuItem::isSeparator() const
{
    return title_.compare(ConstString(kSeparatorTitle)) == 0 && title_.length() == 3;
}

void UCommandMenuItem::setChecked(bool checked)
{
    if (checked == isChecked())
        return;
    setFlags(UMenuItemFlag::kChecked, checked);
    updatePlatformItem(UMenuChange::kChecked);
}

bool UCommandMenuItem::setTarget(CmObject* target, bool owned)
{
    // Handing the owned target in again must not free it.
    if (target != target_)
        releaseOwnedTarget();
    target_ = target;
    setFlags(UMenuItemFlag::kOwnsTarget, owned && target != nullptr);
    // The hold is renewed with each call and dropped for any other kind of target. A target that
    // is neither owned nor a command is a bare pointer and must outlive its use by the item.
    heldCommand_ = !owned && target && target->isTypeOf("GCommand") ? target : nullptr;
    return true;
}

void UCommandMenuItem::setShortcut(const UKeyCode& key)
{
    if (key == shortcut_)
        return;
    shortcut_ = key;
    updatePlatformItem(UMenuChange::kShortcut);
}

bool UCommandMenuItem::getShortcut(UKeyCode& out) const
{
    if (shortcut_.character == 0 && shortcut_.type == 0)
        return false;
    out = shortcut_;
    return true;
}

// Works out whether the item can be chosen without changing its enabled flag; updateItemStates
// stores the result. With manual state the target is not asked, and an item without a target
// cannot be chosen. Answers other than 1 and 100 count as no.
bool UCommandMenuItem::canSelect()
{
    if (hasFlag(UMenuItemFlag::kManualState))
        return isEnabled();
    if (!target_)
        return false;
    // The target may take itself off the item while it answers.
    IPtr<UCommandMenuItem> keep(this);
    IPtr<CmObject> target(target_);
    FMessage message("MenuCanSelect");
    message.setObject("MenuItem", this, false);
    message.setInt("Tag", tag_);
    int64_t answer = target->notify(&message);
    if (answer == 100)
        return isEnabled();
    return answer == 1;
}

bool UCommandMenuItem::select()
{
    if (!target_)
        return true;
    // The target may take the item out of its menu.
    IPtr<UCommandMenuItem> keep(this);
    IPtr<CmObject> target(target_);
    FMessage message("MenuSelect");
    message.setObject("MenuItem", this, false);
    message.setInt("Tag", tag_);
    target->notify(&message);
    return true;
}

// ---- UMenu ----

UMenu::UMenu(const ConstString& title, uint32_t flags, CmObject* icon) : UMenuItem(title, flags, icon)
{
    items_.setOwnership(CmContainer::kTakesOver);
}

UMenu::UMenu(const UMenu& other) : UMenuItem(other)
{
    // Each clone arrives with one reference, which the list takes over. A clone that cannot be
    // placed is released here, as nobody else would do it. The new menu has no platform menu yet,
    // so these insertions stay inside the model.
    items_.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.countItems(); ++i) {
        CmObject* copy = other.getItem(i)->clone();
        if (copy && !(copy->isTypeOf("UMenuItem") && insertItemObject(static_cast<UMenuItem*>(copy), -1)))
            copy->release();
    }
}

tresult UMenu::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IMenu>(&menuFace_, iid, obj) || answerInterface<IMenuPopup>(&popupFace_, iid, obj))
        return kResultOk;
    return UMenuItem::queryInterface(iid, obj);
}

UMenu::~UMenu()
{
    // The platform menu goes first, while the items it shows still exist. Then the parent pointers
    // are cleared, because an item that someone else still references would otherwise point at a
    // destroyed menu.
    unrealise();
    for (int32_t i = 0; i < items_.count(); ++i) {
        auto* item = static_cast<UMenuItem*>(items_.at(i));
        item->setParent(nullptr);
        UApplication::menuDiscarded(item->getSubmenu());
    }
    items_.removeAll();
}

// The flag on an outer menu covers the whole tree below it, so updateItemStates leaves the items
// of nested menus alone too.
bool UMenu::isManualState() const
{
    for (const UMenu* menu = this; menu; menu = menu->getParentMenu())
        if (menu->hasFlag(UMenuItemFlag::kManualState))
            return true;
    return false;
}

UMenuItem* UMenu::getItem(int32_t index) const
{
    if (index < 0 || index >= items_.count())
        return nullptr;
    return static_cast<UMenuItem*>(items_.at(index));
}

int32_t UMenu::indexOfItem(const UMenuItem* item) const
{
    return item ? items_.indexOfObject(item) : -1;
}

// Translates a place in the model into a place on the platform. With A, an unrealised B and C, the
// index of C is 2 but its position is 1. The item itself is not counted, so the result is the same
// before its insertion and before its removal.
int32_t UMenu::platformPosition(const UMenuItem* item) const
{
    int32_t position = 0;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* other = getItem(i);
        if (other == item)
            break;
        if (other->isRealisedItem())
            ++position;
    }
    return position;
}

UMenuItem* UMenu::nextRealised(const UMenuItem* item) const
{
    // An item that is not in this menu has index -1, which makes i start at 0. The test i > 0 then
    // ends the loop at once, and the answer is null.
    for (int32_t i = indexOfItem(item) + 1; i > 0 && i < countItems(); ++i)
        if (getItem(i)->isRealisedItem())
            return getItem(i);
    return nullptr;
}

void UMenu::showOnPlatform(UMenuItem* item)
{
    if (!platform_ || item->isRealisedItem())
        return;
    // Mnemonics are settled before the insertion so that the item arrives with its letter, while
    // items already shown have theirs updated. A submenu must also have built its own platform
    // menu before it can be attached, hence realise before insertItem.
    assignMnemonics();
    item->realise();
    if (platform_->insertItem(item, platformPosition(item), nextRealised(item)))
        item->setFlags(UMenuItemFlag::kRealised, true);
}

void UMenu::hideOnPlatform(UMenuItem* item)
{
    if (!platform_ || !item->isRealisedItem())
        return;
    // The item is detached before it is unrealised, since for a submenu unrealise gives up the
    // very platform menu that is still attached here.
    platform_->removeItem(item, platformPosition(item));
    item->setFlags(UMenuItemFlag::kRealised, false);
    item->unrealise();
}

UMenuItem* UMenu::insertItemObject(UMenuItem* item, int32_t index)
{
    // The list takes over the reference, so an item must sit in one menu at a time. To move an
    // item, the caller needs a reference of its own, because removeItem releases the menu's.
    if (!item || item->getParent())
        return nullptr;
    if (UMenu* submenu = item->getSubmenu()) {
        // A menu inside itself would make every walk of the tree endless.
        for (const UMenu* menu = this; menu; menu = menu->getParentMenu())
            if (menu == submenu)
                return nullptr;
        // The submenu takes this menu's setting as it is at insertion. Menus already inside the
        // submenu keep theirs.
        submenu->setFlags(UMenuItemFlag::kNoMnemonic, hasFlag(UMenuItemFlag::kNoMnemonic));
    }
    // A negative index or one at or past the end appends. With three items, index 1 places the new
    // item before the second, and index 3 puts it last.
    bool placed = index < 0 || index >= items_.count() ? items_.add(item) : items_.insertAt(index, item);
    if (!placed)
        return nullptr;
    item->setParent(this);
    if (platform_ && !item->isHidden())
        showOnPlatform(item);
    return item;
}

UCommandMenuItem* UMenu::insertItem(int32_t index, const char16_t* title, int32_t tag, CmObject* target,
                                    CmObject* icon, uint32_t flags)
{
    if (!title)
        return nullptr;
    auto* item = new UCommandMenuItem(ConstString(title), tag, target, icon, flags);
    if (!insertItemObject(item, index)) {
        item->release();
        return nullptr;
    }
    return item;
}

UCommandMenuItem* UMenu::appendCommand(const char* category, const char* name, const char16_t* title, int32_t index,
                                       int32_t tag, CmObject* icon)
{
    GCommandManager* manager = GCommandManager::instance();
    GCommand* command = manager ? manager->addCommand(category, name, ConstString(title), UKeyCode()) : nullptr;
    if (!command)
        return nullptr;
    String shownTitle = title && *title ? String(title) : String(command->getTitle());
    // An item for a command that cannot be hidden gets a fixed visibility, which setHidden and
    // tidy respect. With the enabled bit added by the constructor, the flags are 0x201 in this
    // case, and 0x001 or 0x009 for a hideable command that is shown or not.
    uint32_t flags = UMenuItemFlag::kVisibilityFixed;
    if (command->isHideable())
        flags = command->isShown() ? 0 : UMenuItemFlag::kHidden;
    auto* item = new UCommandMenuItem(shownTitle, tag, command, icon, flags);
    showCommandKey(*item, *manager, category, name);
    if (!insertItemObject(item, index)) {
        item->release();
        return nullptr;
    }
    return item;
}

void UMenu::showCommandKey(UMenuItem& item, const GCommandManager& manager, const char* category, const char* name)
{
    std::vector<UKeyCode> keys = manager.getKeys(category, name);
    if (keys.empty())
        return;
    UKeyCode key = keys.front();
    // Only the item's copy of the key changes, not the manager's: 's' (0x73) minus 0x61 plus 0x41
    // gives 'S' (0x53).
    if (key.character >= u'a' && key.character <= u'z')
        key.character = char16_t(key.character - u'a' + u'A');
    item.setShortcut(key);
}

void UMenu::appendItems(const char16_t* const* titles)
{
    if (!titles)
        return;
    for (; *titles; ++titles)
        appendItem(*titles, 0, nullptr);
}

bool UMenu::removeItem(UMenuItem* item)
{
    int32_t index = indexOfItem(item);
    if (index < 0)
        return false;
    // The platform goes first because the position is counted in the list that still holds the
    // item. removeAt comes last, as it may release the last reference, after which the item must
    // not be touched.
    if (platform_ && item->isRealisedItem())
        hideOnPlatform(item);
    item->setParent(nullptr);
    items_.removeAt(index);
    return true;
}

void UMenu::removeAll()
{
    // Removing one by one takes each realised item off the platform too, which clearing the list
    // directly would not do.
    while (countItems() > 0)
        removeItem(getItem(0));
}

// The separate passes let a direct item win over a nested one with the same tag, even when the
// submenu stands in front. Submenus carry no tag of their own and report 0, so a search for 0 may
// return a submenu.
UMenuItem* UMenu::findItemByTag(int32_t tag) const
{
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (item->getTag() == tag && !item->isSeparator())
            return item;
    }
    for (int32_t i = 0; i < countItems(); ++i)
        if (UMenu* submenu = getItem(i)->getSubmenu())
            if (UMenuItem* found = submenu->findItemByTag(tag))
                return found;
    return nullptr;
}

UMenuItem* UMenu::findItemById(int32_t id) const
{
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (item->getId() == id)
            return item;
        if (UMenu* submenu = item->getSubmenu())
            if (UMenuItem* found = submenu->findItemById(id))
                return found;
    }
    return nullptr;
}

UMenuItem* UMenu::findItemByName(const char* name) const
{
    if (!name)
        return nullptr;
    ConstString wanted(name);
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (item->getName().length() == wanted.length() && item->getName().compare(wanted, true) == 0)
            return item;
    }
    return nullptr;
}

UMenuItem* UMenu::findItemByTitle(const char16_t* title) const
{
    if (!title)
        return nullptr;
    ConstString wanted(title);
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (item->getTitle().length() == wanted.length() && item->getTitle().compare(wanted) == 0)
            return item;
    }
    return nullptr;
}

int32_t UMenu::countLeaves() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenu* submenu = getItem(i)->getSubmenu();
        n += submenu ? submenu->countLeaves() : 1;
    }
    return n;
}

// The inverse of getLeafIndex. For A, a submenu with B and C, then D, leaf 3 is found by stepping
// over A (3 to 2) and the submenu's two leaves (2 to 0), which leaves D. Hidden items and
// separators are numbered too, so the numbers do not depend on visibility.
UMenuItem* UMenu::getLeaf(int32_t n) const
{
    if (n < 0)
        return nullptr;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (UMenu* submenu = item->getSubmenu()) {
            int32_t inside = submenu->countLeaves();
            if (n < inside)
                return submenu->getLeaf(n);
            n -= inside;
        } else if (n == 0) {
            return item;
        } else {
            --n;
        }
    }
    return nullptr;
}

int32_t UMenu::getLeafIndex(const UMenuItem* item) const
{
    if (!item)
        return -1;
    int32_t before = 0;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* other = getItem(i);
        if (UMenu* submenu = other->getSubmenu()) {
            int32_t inside = submenu->getLeafIndex(item);
            if (inside >= 0)
                return before + inside;
            before += submenu->countLeaves();
        } else {
            if (other == item)
                return before;
            ++before;
        }
    }
    return -1;
}

// A submenu counts as itself plus its contents: A, a submenu with B and C, and D give 5 here but 4
// in countLeaves.
int32_t UMenu::countAllItems() const
{
    int32_t n = countItems();
    for (int32_t i = 0; i < countItems(); ++i)
        if (UMenu* submenu = getItem(i)->getSubmenu())
            n += submenu->countAllItems();
    return n;
}

int32_t UMenu::countVisibleLeaves() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (UMenu* submenu = item->getSubmenu())
            n += submenu->countVisibleLeaves();
        else if (!item->isHidden())
            ++n;
    }
    return n;
}

// For a submenu, canSelect comes back to this method, so one call on the outer menu refreshes the
// whole tree below it.
bool UMenu::updateItemStates()
{
    if (hasFlag(UMenuItemFlag::kBarDisabled))
        return false;
    if (!isManualState()) {
        for (int32_t i = 0; i < countItems(); ++i) {
            UMenuItem* item = getItem(i);
            if (item->canSelect())
                item->setEnabled(true);
            else if (!item->getSubmenu())
                item->setEnabled(false);
        }
        // A nested or free-standing menu is enabled as long as it holds an item, even if none of
        // them can be chosen. Top-level menus of a bar keep the flag they have.
        if (!(parent_ && parent_->isTypeOf("UMenuBar")))
            setEnabled(countItems() > 0);
    }
    return isEnabled();
}

bool UMenu::hasSelectableItem()
{
    if (hasFlag(UMenuItemFlag::kBarDisabled) || isHidden())
        return false;
    if (isManualState())
        return isEnabled();
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        UMenu* submenu = item->getSubmenu();
        // Submenus are asked through this method and not canSelect, which would change enabled
        // flags throughout the submenu. The search stops at the first match.
        if (submenu ? submenu->hasSelectableItem() : item->canSelect())
            return true;
    }
    return false;
}

void UMenu::assignMnemonics()
{
    assignMnemonicsOver(items_);
}

// Letters go out in list order, each item taking the first one still free in its text. "Save",
// "Save As" and "Search" get S, a and e. Upper and lower case count as the same letter, and hidden
// items take part as well.
void UMenu::assignMnemonicsOver(const CmArray& items)
{
    bool asian = isAsianInterface();
    std::bitset<256> taken;
    for (int32_t i = 0; i < items.count(); ++i) {
        auto* item = static_cast<UMenuItem*>(items.at(i));
        String source;
        // The letter comes from the untranslated key or, failing that, from the command's name, so
        // it need not occur in the shown title. That is also why it is stored in upper case and
        // not as written.
        if (asian) {
            CmObject* target = item->getTarget();
            if (const char16_t* key = keyOfTitle(item->getTitle()))
                source = key;
            else if (target && target->isTypeOf("GCommand"))
                source = static_cast<GCommand*>(target)->getName();
        } else {
            source = item->getTitle();
        }
        bool found = false;
        for (int32_t c = 0; c < source.length(); ++c) {
            char16_t ch = source.getChar16(c);
            // Besides skipping blanks and signs, this keeps the index small enough for the set of
            // 256; std::bitset::test throws for a larger one.
            if (!isAsciiLetterOrDigit(ch))
                continue;
            char16_t upper = ConstString::toUpperChar16(ch);
            if (taken.test(upper))
                continue;
            item->setMnemonic(asian ? upper : ch);
            taken.set(upper);
            found = true;
            break;
        }
        // Clears a letter left from an earlier round, which by now may belong to another item.
        if (!found && item->getMnemonic() != 0)
            item->setMnemonic(0);
    }
}

bool UMenu::tidy()
{
    if (hasFlag(UMenuItemFlag::kNotTidied))
        return false;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenu* submenu = getItem(i)->getSubmenu();
        if (!submenu || submenu->hasFlag(UMenuItemFlag::kNotTidied))
            continue;
        // Nested menus are tidied first, because separators hidden there no longer count as
        // visible leaves. A submenu with nothing but ordinary separators thus comes out as empty
        // and is hidden.
        submenu->tidy();
        if (submenu->countVisibleLeaves() == 0)
            submenu->setHidden(true);
    }
    UMenuItem* lastVisible = nullptr;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (item->isSeparator() && !item->hasFlag(UMenuItemFlag::kVisibilityFixed)) {
            // A separator is needed only behind a visible item that is no separator itself. In
            // "sep A sep sep B sep" the first and the third are hidden. One hidden earlier is
            // shown again once it is needed, and setHidden is called only when the state has to
            // change.
            bool needed = lastVisible && !lastVisible->isSeparator();
            if (item->isHidden() == needed)
                item->setHidden(!needed);
        }
        if (!item->isHidden())
            lastVisible = item;
    }
    // The loop cannot know that nothing visible follows, so a separator left at the end is hidden
    // here.
    if (lastVisible && lastVisible->isSeparator())
        lastVisible->setHidden(true);
    return true;
}

void UMenu::realise()
{
    if (platform_)
        return;
    // Done before any item is inserted, so each one reaches the platform with its final letter and
    // needs no update afterwards.
    assignMnemonics();
    platform_ = UWindowsPlatformMenu::createFor(this);
    if (!platform_)
        return;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (item->isHidden())
            continue;
        // For a submenu this builds its whole platform tree before it is attached. Hidden items
        // are skipped and stay unrealised until setHidden shows them.
        item->realise();
        if (platform_->insertItem(item, platformPosition(item), nullptr))
            item->setFlags(UMenuItemFlag::kRealised, true);
    }
    platform_->itemsInserted();
}

void UMenu::unrealise()
{
    if (!platform_)
        return;
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        item->unrealise();
        item->setFlags(UMenuItemFlag::kRealised, false);
    }
    IPlatformMenu* platform = platform_;
    // The pointer is cleared before the release, so anything that looks at the menu meanwhile
    // finds it unrealised. A second call then does nothing, which the destructor relies on.
    platform_ = nullptr;
    platform->release();
}

int32_t UMenu::popup(const UPoint& where, int32_t indexToCheck, int32_t* tagOut, int32_t preselectTag,
                     UMenuItem** itemOut, UWindow* owner)
{
    if (countItems() == 0)
        return -1;
    // Checked before the menu is realised, so that it is built with the mark. The mark stays on
    // the item after the popup closes.
    if (indexToCheck != -1)
        if (UMenuItem* item = getItem(indexToCheck))
            item->setChecked(true);

    IPtr<UMenu> keep(this);
    // Only a menu realised by this call is unrealised at the end; one that was already on the
    // platform stays there.
    bool realisedHere = !isRealised();
    if (realisedHere)
        realise();
    if (!platform_)
        return -1;
    UController* controller = UController::instance();
    if (controller)
        controller->setMenuTracking(true);

    if (preselectTag != kNoPreselect) {
        UMenuItem* item = findItemByTag(preselectTag);
        // Marks the item as default in its own menu, then the submenu holding it in the next menu
        // up, and so on until this menu is reached, so the whole way to a nested item is marked.
        while (item && item != this) {
            UMenu* menu = item->getParentMenu();
            if (!menu)
                break;
            if (menu->platform_ && item->isRealisedItem())
                menu->platform_->setDefaultItem(item, menu->platformPosition(item));
            item = menu;
        }
    }

    int32_t result = -1;
    UMenuItem* chosen = platform_->popup(this, where, owner);
    if (controller)
        controller->setMenuTracking(false);
    if (chosen) {
        IPtr<UMenuItem> keepChosen(chosen);
        if (controller)
            controller->refreshModifiers();
        // The number and the tag are taken before select, since the target may change the menu or
        // the item while it handles the choice. When nothing is chosen, tagOut and itemOut are not
        // written, so the caller should set them beforehand.
        result = getLeafIndex(chosen);
        if (tagOut)
            *tagOut = chosen->getTag();
        if (itemOut)
            *itemOut = chosen;
        else
            chosen->select();
    }
    if (realisedHere)
        unrealise();
    return result;
}

UMenu* UMenu::copyFiltered(uint32_t flags, uint32_t options, CmObjectFilter* filter) const
{
    auto* copy = new UMenu(getTitle(), flags, getIcon());
    for (int32_t i = 0; i < countItems(); ++i) {
        UMenuItem* item = getItem(i);
        if (item->isHidden())
            continue;
        if (UMenu* submenu = item->getSubmenu()) {
            // The filter is not applied to submenus themselves, only to their leaves. With
            // kCopyNullWhenEmpty the recursion answers null for a submenu left without items, so
            // it drops out of the copy; without the option it is kept empty.
            if (UMenu* inner = submenu->copyFiltered(flags, options, filter))
                if (!copy->addItemObject(inner))
                    inner->release();
            continue;
        }
        if (filter && !filter->test(item))
            continue;
        if ((options & kCopySelectableOnly) && !item->canSelect())
            continue;
        // Leaves are built anew and not cloned: they share the target without owning it, start
        // enabled, and have no name, shortcut or mnemonic from the source. The flags argument
        // applies to the copied menus only.
        auto* leaf = new UCommandMenuItem(item->getTitle(), item->getTag(), item->getTarget(), item->getIcon(), 0);
        leaf->setChecked(item->isChecked());
        if (!copy->addItemObject(leaf))
            leaf->release();
    }
    if ((options & kCopyNullWhenEmpty) && copy->countItems() == 0) {
        copy->release();
        return nullptr;
    }
    return copy;
}

} // namespace vorn
