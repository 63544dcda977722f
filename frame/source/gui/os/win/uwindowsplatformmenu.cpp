// UWindowsPlatformMenu: framework items turned into native items, their updates, and popups.
#include "gui/os/win/uwindowsplatformmenu.h"

#include "collect/uilanguagetable.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/platforminfo.h"

namespace vorn {

const FUID& IPlatformMenu::iid()
{
    static const FUID id = FUID::fromInts(0xC04C5C44, 0xF346414E, 0xA8F909E2, 0x181DF7E4);
    return id;
}

namespace {

bool isAsianInterface()
{
    int32_t language = UserInterfaceLanguageTable::getUserLanguageIndex();
    return language == UserInterfaceLanguageTable::kJapanese || language == UserInterfaceLanguageTable::kChinese ||
           language == UserInterfaceLanguageTable::kKorean;
}

std::u16string toU16(const ConstString& text)
{
    std::u16string out;
    out.reserve(size_t(text.length()));
    for (int32_t i = 0; i < text.length(); ++i)
        out += text.getChar16(i);
    return out;
}

// The names of the key types that have no character.
const char16_t* keyTypeName(uint8_t keyType)
{
    switch (keyType) {
    case 2: return u"Tab";
    case 4: return u"Return";
    case 6: return u"Escape";
    case 7: return u"Space";
    case 9: return u"End";
    case 10: return u"Home";
    case 11: return u"Left";
    case 12: return u"Up";
    case 13: return u"Right";
    case 14: return u"Down";
    case 15: return u"Page Up";
    case 16: return u"Page Down";
    case 19: return u"Enter";
    default: return u"";
    }
}

} // namespace

IPlatformMenu* UWindowsPlatformMenu::createFor(CmObject* menu)
{
    if (!menu)
        return nullptr;
    return new UWindowsPlatformMenu(menu->isTypeOf("UMenuBar"));
}

UWindowsPlatformMenu::UWindowsPlatformMenu(bool bar) : native_(std::make_shared<OsMenu>(bar)) {}

UWindowsPlatformMenu::UWindowsPlatformMenu(const UWindowsPlatformMenu& other)
    : CmObject(other), native_(other.native_)
{
}

tresult UWindowsPlatformMenu::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IPlatformMenu>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

std::u16string UWindowsPlatformMenu::keyText(const UKeyCode& key)
{
    std::u16string text;
    if (key.modifiers) {
        text = UController::modifierText(key.modifiers);
        text += u'+';
    }
    if (key.character)
        text += ConstString::toUpperChar16(key.character);
    else
        text += keyTypeName(key.type);
    return text;
}

std::u16string UWindowsPlatformMenu::buildItemText(UMenuItem* item)
{
    std::u16string title = toU16(item->getTitle());
    char16_t mnemonic = item->getMnemonic();
    UMenu* owner = item->getParentMenu();
    bool marks = mnemonic != 0 && !item->hasFlag(UMenuItemFlag::kNoMnemonic) &&
                 !(owner && owner->hasFlag(UMenuItemFlag::kNoMnemonic));
    bool asian = marks && isAsianInterface();
    bool marked = false;
    std::u16string text;
    for (char16_t c : title) {
        if (marks && !asian && !marked && c == mnemonic) {
            text += u'&';
            marked = true;
        }
        text += c;
        if (c == u'&')
            text += u'&';
    }
    if (asian) {
        text += u"(&";
        text += mnemonic;
        text += u')';
    }
    UKeyCode key;
    if (item->getShortcut(key)) {
        text += u'\t';
        text += keyText(key);
    }
    return text;
}

int32_t UWindowsPlatformMenu::measureItemsPerColumn()
{
    IPlatformInfo* info = PlatformInfo::instance();
    int32_t smallest = 0;
    for (int32_t i = 0; i < info->countMonitors(); ++i) {
        Rect work;
        if (!info->getMonitorRect(i, true, work))
            continue;
        int32_t height = work.getHeight();
        if (height > 100 && (smallest == 0 || height < smallest))
            smallest = height;
    }
    return smallest / OsMenuMetric::kItemHeight;
}

int32_t UWindowsPlatformMenu::maxItemsPerColumn()
{
    static int32_t cached = -1;
    if (cached == -1)
        cached = measureItemsPerColumn();
    return cached;
}

bool UWindowsPlatformMenu::insertItem(UMenuItem* item, int32_t position, UMenuItem* before)
{
    if (!item)
        return false;
    OsMenuItem native;
    // The unique id, not the tag: items with equal tags must stay apart.
    native.id = uint32_t(item->getId());
    native.disabled = !item->isEnabled();
    if (item->isChecked()) {
        if (item->getIcon())
            native.isDefault = true;
        else
            native.checked = true;
    }
    if (item->isSeparator())
        native.separator = true;
    else
        native.text = buildItemText(item);

    UMenu* submenu = item->getSubmenu();
    if (submenu && submenu->getPlatformMenu())
        native.submenu = static_cast<UWindowsPlatformMenu*>(submenu->getPlatformMenu())->native_;
    else if (!submenu && item->getIcon())
        native.picture = item->getIcon();

    UMenu* owner = item->getParentMenu();
    if (owner && owner->hasFlag(UMenuItemFlag::kColumnBreak)) {
        int32_t perColumn = maxItemsPerColumn();
        native.columnBreak = perColumn > 0 && position > 0 && position % perColumn == 0;
    } else if (!submenu) {
        native.columnBreak = item->hasFlag(UMenuItemFlag::kColumnBreak);
    }
    native_->insertItem(position, std::move(native));
    return true;
}

bool UWindowsPlatformMenu::removeItem(UMenuItem* item, int32_t position)
{
    return item && native_->removeItem(uint32_t(item->getId()));
}

bool UWindowsPlatformMenu::setDefaultItem(UMenuItem* item, int32_t position)
{
    return native_->setDefaultItem(position);
}

bool UWindowsPlatformMenu::updateItem(UMenuItem* item, int32_t kind)
{
    if (kind == UMenuChange::kVisibility)
        return false;
    if (kind > UMenuChange::kVisibility || !item)
        return true;
    OsMenuItem* native = native_->findItem(uint32_t(item->getId()));
    if (!native)
        return true;
    if (kind == UMenuChange::kEnabled || kind == UMenuChange::kChecked) {
        // The state is replaced as a whole, the bold default mark included.
        native->checked = item->isChecked();
        native->disabled = !item->isEnabled();
        native->isDefault = false;
    } else if (!native->separator) {
        native->text = buildItemText(item);
    }
    return true;
}

UMenuItem* UWindowsPlatformMenu::popup(UMenu* menu, const UPoint& screen, UWindow* owner)
{
    if (!menu)
        return nullptr;
    UController* controller = UController::instance();
    uint32_t flags = controller && controller->getClickButtons() == 4 ? OsTrackFlag::kRightButton : 0;
    OsWindow* ownerWindow = owner ? owner->getNativeWindow() : nullptr;
    // The menu may be unrealised while it is shown: the native menu and this object stay alive.
    IPtr<UWindowsPlatformMenu> keep(this);
    std::shared_ptr<OsMenu> native = native_;
    uint32_t id = osTrackPopupMenu(native, Point(screen.x, screen.y), flags, ownerWindow);
    if (id == 0)
        return nullptr;
    return menu->findItemById(int32_t(id));
}

} // namespace vorn
