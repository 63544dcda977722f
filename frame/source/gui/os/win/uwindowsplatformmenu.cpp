// UWindowsPlatformMenu: framework items turned into native items, their updates, popups, and the
// strip that shows a menu bar in its window.
#include "gui/os/win/uwindowsplatformmenu.h"

#include "collect/uilanguagetable.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/ossurface.h"
#include "gui/os/oswindow.h"
#include "gui/os/platforminfo.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/uscreen.h"

namespace vorn {

// Turns framework menu items into native ones and shows a menu bar as a painted strip in its
// window. Items live in a shared OsMenu under their unique ids, and the id a closed menu yields
// leads back to the framework item. For a bar, attachToWindow puts up the strip, a left press on a
// title reaches openBarMenu, and the chosen id goes to the bar. openIndex_ marks the title whose
// menu is running, which painting, opening and detaching all consult.
const FUID& IPlatformMenu::iid()
{
    static const FUID id = FUID::fromInts(0xC04C5C44, 0xF346414E, 0xA8F909E2, 0x181DF7E4);
    return id;
}

namespace {

// Decides in buildItemText where the mnemonic goes: appended in brackets for these three
// languages, marked inside the title otherwise.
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

// The names of the key types that have no character; the key record's own names for the rest.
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
    default: {
        // keyText appends the result to a string, which needs a valid pointer, so a key without a
        // name gives an empty text.
        const char16_t* name = UKeyCode::getTranslatedKeyName(keyType);
        return name ? name : u"";
    }
    }
}

} // namespace

// The strip of a menu bar: the strip its window keeps above the client area. The window is found
// again by its handle at each use, so a window that went before the bar detached is left alone.
class UWindowsPlatformMenu::BarStrip final : private IMenuStripHandler
{
public:
    BarStrip(UWindowsPlatformMenu& menu, NativeHandle window) : menu_(menu), handle_(window) {}
    ~BarStrip() { hide(); }

    NativeHandle handle() const { return handle_; }
    // The window showing the strip; null once it has gone.
    MsWindow* window() const
    {
        OsWindow* native = OsDisplay::instance().findWindow(handle_);
        return native ? MsWindow::fromNative(native) : nullptr;
    }

    // Takes the strip in the window; false when the window has gone or refuses it.
    bool show()
    {
        MsWindow* ms = window();
        return ms && ms->setMenuStrip(kBarHeight, this);
    }
    // Gives the strip's height back to the client area.
    void hide()
    {
        MsWindow* ms = window();
        // Another bar may have taken the window's strip since; the handler test keeps this one
        // from removing it.
        if (ms && ms->getMenuStripHandler() == this)
            ms->setMenuStrip(0, nullptr);
    }
    bool isShown() const
    {
        MsWindow* ms = window();
        return ms && ms->getMenuStripHandler() == this;
    }

    // Repaints the strip now.
    void refresh()
    {
        MsWindow* ms = window();
        if (!ms || ms->getMenuStripHandler() != this)
            return;
        ms->invalidateMenuStrip();
        ms->getOsWindow()->update();
    }

    // The title rectangles of the bar's items, left to right.
    std::vector<Rect> layout() const
    {
        std::vector<Rect> rects;
        // One pixel is enough, because the text is only measured here. Without a surface the list
        // stays empty, so no title is painted and no press finds one.
        std::unique_ptr<OsSurface> scratch = OsSurface::create(1, 1);
        if (!scratch)
            return rects;
        OsGraphics g(*scratch);
        // With a null target the device registers with no view. It borrows g and is declared after
        // it, so it is destroyed first.
        IPtr<UScreen> device = IPtr<UScreen>::adopt(new UScreen(nullptr, &g));
        device->setFont(barFont());
        int32_t x = kBarPadding;
        for (const OsMenuItem& item : menu_.native_->items()) {
            std::u16string label = osMenuLabel(item.text);
            // A label 40 pixels wide takes 40 + 2 * 8 = 56, so the first title spans 2 to 58 and
            // the next starts at 58. The height stops one short of the bar's, which leaves the
            // bottom row to the separator line.
            int32_t width = device->getStringWidth(label.c_str()) + 2 * kTitlePadding;
            rects.push_back(Rect(x, 0, x + width, kBarHeight - 1));
            x += width;
        }
        return rects;
    }

private:
    static constexpr int32_t kBarPadding = 2;
    static constexpr int32_t kTitlePadding = 8;

    // Measuring and painting must share this font, or the titles would not fit the rectangles that
    // layout gives them.
    static UFont barFont() { return UFont(0, 12, 0, 0, 0.f); }

    void drawMenuStrip(OsGraphics& g, const Rect& area, int32_t width) override
    {
        IPtr<UScreen> device = IPtr<UScreen>::adopt(new UScreen(nullptr, &g));
        device->setBrush(UBrush(UColor(OsMenuColor::kBackground)));
        device->fillRect(URect(width, kBarHeight));
        device->setPen(UPen(UColor(OsMenuColor::kSeparator)));
        device->moveTo(UPoint(0, kBarHeight - 1));
        device->lineTo(UPoint(width, kBarHeight - 1));
        std::vector<Rect> rects = layout();
        const std::vector<OsMenuItem>& items = menu_.native_->items();
        // Both sizes bound the loop, because layout answers an empty list when it has no surface
        // to measure on.
        for (size_t i = 0; i < items.size() && i < rects.size(); ++i) {
            const Rect& r = rects[i];
            bool open = int32_t(i) == menu_.openIndex_;
            if (open) {
                device->setBrush(UBrush(UColor(OsMenuColor::kHighlight)));
                device->fillRect(URect(r.left, r.top, r.right, r.bottom));
            }
            // Disabled wins over open: when the bar is disabled while a menu is showing, the open
            // title keeps its highlight but its text turns to the disabled colour.
            uint32_t colour = menu_.barDisabled_ || items[i].disabled ? OsMenuColor::kDisabledText
                              : open                                   ? OsMenuColor::kHighlightText
                                                                       : OsMenuColor::kText;
            UFont font = barFont();
            font.setColor(UColor(colour));
            device->setFont(font);
            std::u16string label = osMenuLabel(items[i].text);
            device->drawString(label.c_str(), URect(r.left, r.top, r.right, r.bottom), 0, 0);
        }
    }

    void onMenuStripMouse(const OsMouseEvent& event) override
    {
        if (event.type != OsMouseEventType::down || event.button != OsButton::kLeft)
            return;
        std::vector<Rect> rects = layout();
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].pointInside(event.point)) {
                // This runs the whole menu before it returns. The bar may have been attached
                // elsewhere by then, which replaces this strip, so nothing of the strip may be
                // touched after the call.
                menu_.openBarMenu(int32_t(i));
                return;
            }
    }

    UWindowsPlatformMenu& menu_;
    NativeHandle handle_;
};

IPlatformMenu* UWindowsPlatformMenu::createFor(CmObject* menu)
{
    if (!menu)
        return nullptr;
    bool bar = menu->isTypeOf("UMenuBar");
    // A menu that is no bar leaves bar_ unset, and attachToWindow then has nothing to do for it.
    auto* platform = new UWindowsPlatformMenu(bar);
    if (bar)
        platform->bar_ = static_cast<UMenuBar*>(menu);
    return platform;
}

// The native menu is shared: a parent's item, a copy of this object and a running popup can each
// hold it, so it can outlive this object.
UWindowsPlatformMenu::UWindowsPlatformMenu(bool bar) : native_(std::make_shared<OsMenu>(bar)) {}

UWindowsPlatformMenu::~UWindowsPlatformMenu() = default;

bool UWindowsPlatformMenu::attachToWindow(UWindow* window)
{
    if (!native_->isBar())
        return true;
    // Without a window the bar goes to the frame window.
    OsWindow* target = window ? window->getNativeWindow() : OsDisplay::instance().findWindow(MsWindow::getFrameWindow());
    if (!target || !MsWindow::fromNative(target))
        return false;
    // isShown matters as well as the handle: another bar may have taken over the same window's
    // strip, and then it has to be claimed again.
    if (strip_ && strip_->handle() == target->nativeHandle() && strip_->isShown())
        return true;
    // The old strip goes first, so when the window refuses the new one the bar is left without a
    // strip and the answer is false.
    strip_.reset();
    auto strip = std::make_unique<BarStrip>(*this, target->nativeHandle());
    if (!strip->show())
        return false;
    strip_ = std::move(strip);
    strip_->refresh();
    return true;
}

bool UWindowsPlatformMenu::detachFromWindow(UWindow* window)
{
    // The bar is gone for this object: a menu still open reports to nobody, and the strip object
    // stays until that menu has closed.
    bar_ = nullptr;
    // A hidden strip stays in strip_. Its later refreshes find that it is no longer the window's
    // handler and do nothing.
    if (strip_ && openIndex_ >= 0) {
        strip_->hide();
        return true;
    }
    strip_.reset();
    return true;
}

void UWindowsPlatformMenu::redraw(UWindow* window)
{
    if (strip_)
        strip_->refresh();
}

MsWindow* UWindowsPlatformMenu::getStripWindow() const
{
    return strip_ && strip_->isShown() ? strip_->window() : nullptr;
}

// Answers a default rectangle without a strip or for an index outside the measured titles.
Rect UWindowsPlatformMenu::getBarItemRect(int32_t index) const
{
    if (!strip_)
        return Rect();
    std::vector<Rect> rects = strip_->layout();
    return index >= 0 && index < int32_t(rects.size()) ? rects[size_t(index)] : Rect();
}

// Runs one title's menu from opening to closing. Only one can run at a time, as openIndex_ turns a
// second call away. Other code runs while the menu is up, so bar_ and strip_ are tested afresh
// afterwards.
void UWindowsPlatformMenu::openBarMenu(int32_t index)
{
    if (!strip_ || !bar_ || barDisabled_ || openIndex_ >= 0)
        return;
    const OsMenuItem* item = native_->itemAt(index);
    if (!item || item->disabled || !item->submenu)
        return;
    // The bar may go while its menu is open; this object, and with it the strip whose mouse
    // call runs this, stays until the next idle pass then.
    addRef();
    IPtr<UMenuBar> keepBar(bar_);
    // This copy keeps the submenu alive even if its item is removed while it is open. The item
    // pointer leads into the bar's item list, which the next call may change, so it is not used
    // after this.
    std::shared_ptr<OsMenu> submenu = item->submenu;
    // The bar hears of it before tracking starts, so changes it makes to this native menu still
    // show.
    bar_->onSubmenuOpening(getHandle(), reinterpret_cast<uintptr_t>(submenu.get()));
    // Set before the refresh, which paints the title highlighted because of it.
    openIndex_ = index;
    strip_->refresh();
    Rect title = getBarItemRect(index);
    MsWindow* owner = strip_->window();
    Point below = owner ? owner->menuStripToScreen(Point(title.left, kBarHeight)) : Point(title.left, kBarHeight);
    UController* controller = UController::instance();
    if (controller)
        controller->setMenuTracking(true);
    uint32_t id = osTrackPopupMenu(submenu, below, 0, owner ? owner->getOsWindow() : nullptr);
    if (controller)
        controller->setMenuTracking(false);
    // Cleared before the refresh, so that the title loses its highlight, and before the command,
    // so that a detach caused by the command is handled as one with no menu open.
    openIndex_ = -1;
    if (bar_) {
        // The bar may have moved to another window, or lost its strip, while the menu ran.
        if (strip_)
            strip_->refresh();
        if (id != 0)
            bar_->onMenuCommand(0, int32_t(id));
    }
    if (controller)
        controller->deferRelease(this);
    else
        release();
}

// The copy shares the native item list, so an item inserted through either shows in both. The
// strip and the bar are not taken over.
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

// A character takes precedence over the key type: 's' gives "S", while type 15 without a character
// gives "Page Up". Modifiers come first, joined by a plus sign.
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

// In the result a single & marks the mnemonic, a literal & is doubled, and a tab parts the title
// from the shortcut. "Save & Close" with mnemonic C becomes "Save && &Close", or "Save &&
// Close(&C)" in an Asian interface. The comparison is case-sensitive and only the first match is
// marked; without a match the title carries no mark.
std::u16string UWindowsPlatformMenu::buildItemText(UMenuItem* item)
{
    std::u16string title = toU16(item->getTitle());
    char16_t mnemonic = item->getMnemonic();
    UMenu* owner = item->getParentMenu();
    // The flag suppresses the mark whether it is set on the item or on the menu that holds it.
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

// The lowest monitor decides, so that a column fits on whichever one the menu opens. Work heights
// of 1040 and 728 with items 20 high would give 728 / 20 = 36. Heights up to 100 are ignored, and
// if no monitor is left the result is 0, which insertItem takes as no automatic breaks.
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
    // Measured once per process. -1 stands for not yet measured, because 0 is a possible result.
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
    // A checked item with an icon is marked as the default item instead of getting a check mark.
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
    // The submenu's native menu is shared, not copied, so items inserted into it later appear here
    // too. The cast relies on platform menus being of this class, as createFor makes them.
    if (submenu && submenu->getPlatformMenu())
        native.submenu = static_cast<UWindowsPlatformMenu*>(submenu->getPlatformMenu())->native_;
    else if (!submenu && item->getIcon())
        native.picture = item->getIcon();

    UMenu* owner = item->getParentMenu();
    // With the flag on the owning menu, breaks follow from the position: at 36 items per column,
    // positions 36 and 72 start new columns and position 0 never does. Otherwise an item without a
    // submenu follows its own flag.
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
    // The item is found by its id; the position plays no part.
    return item && native_->removeItem(uint32_t(item->getId()));
}

bool UWindowsPlatformMenu::setDefaultItem(UMenuItem* item, int32_t position)
{
    return native_->setDefaultItem(position);
}

// Answers false only for a change of visibility, which is not applied here. Other kinds answer
// true, even when there was no native item to change.
bool UWindowsPlatformMenu::updateItem(UMenuItem* item, int32_t kind)
{
    if (kind == UMenuChange::kVisibility)
        return false;
    // This relies on the numeric order of the kinds: those above kVisibility leave the native item
    // as it is.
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
    // Called before the id is tested, so that it also runs when the menu was closed without a
    // choice.
    UWindow::endDragReleasedInPopup();
    if (id == 0)
        return nullptr;
    // The id is the one insertItem took from the item's getId.
    return menu->findItemById(int32_t(id));
}

} // namespace vorn
