// OsMenu and the popup-menu tracker: one window per open menu level, drawn through the draw
// devices, and a modal loop that runs keyboard and mouse selection the way native menus do.
#include "gui/os/win/osmenu.h"

#include "base/fobject.h"
#include "gui/app/ueventloop.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/urect.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/ossurface.h"
#include "gui/os/win/uscreen.h"

#include <algorithm>

namespace vorn {

// ---- OsMenu ----

void OsMenu::insertItem(int32_t position, OsMenuItem item)
{
    if (position < 0 || position > count())
        position = count();
    items_.insert(items_.begin() + position, std::move(item));
}

bool OsMenu::removeItem(uint32_t id)
{
    auto it = std::find_if(items_.begin(), items_.end(), [id](const OsMenuItem& item) { return item.id == id; });
    if (it == items_.end())
        return false;
    items_.erase(it);
    return true;
}

OsMenuItem* OsMenu::findItem(uint32_t id)
{
    for (OsMenuItem& item : items_)
        if (item.id == id)
            return &item;
    return nullptr;
}

OsMenuItem* OsMenu::itemAt(int32_t position)
{
    return position >= 0 && position < count() ? &items_[size_t(position)] : nullptr;
}

bool OsMenu::setDefaultItem(int32_t position)
{
    if (position < 0 || position >= count())
        return false;
    for (OsMenuItem& item : items_)
        item.isDefault = false;
    items_[size_t(position)].isDefault = true;
    return true;
}

namespace {

constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint8_t kVkEnd = 0x23;
constexpr uint8_t kVkHome = 0x24;
constexpr uint8_t kVkLeft = 0x25;
constexpr uint8_t kVkUp = 0x26;
constexpr uint8_t kVkRight = 0x27;
constexpr uint8_t kVkDown = 0x28;

constexpr int32_t kFontSize = 12;

std::function<void()>& idleHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The shown parts of an item text.
struct ItemText
{
    std::u16string label;
    std::u16string shortcut;
    int32_t accessIndex = -1; // index in label of the access letter
};

ItemText splitText(const std::u16string& text)
{
    ItemText parts;
    size_t tab = text.find(u'\t');
    std::u16string head = text.substr(0, tab);
    if (tab != std::u16string::npos)
        parts.shortcut = text.substr(tab + 1);
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == u'&' && i + 1 < head.size()) {
            if (head[i + 1] == u'&') {
                parts.label += u'&';
                ++i;
            } else if (parts.accessIndex < 0) {
                parts.accessIndex = int32_t(parts.label.size());
            }
            continue;
        }
        parts.label += head[i];
    }
    return parts;
}

char16_t upperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

UFont menuFont(bool bold)
{
    return UFont(0, kFontSize, bold ? int16_t(UFont::kBold) : int16_t(0), 0, 0.f);
}

bool selectable(const OsMenuItem& item)
{
    return !item.separator && !item.disabled;
}

class MenuTracker final : private OsWindowListener
{
public:
    MenuTracker(uint32_t flags, OsWindow* owner) : flags_(flags), ownerHandle_(owner ? owner->nativeHandle() : 0)
    {
    }

    uint32_t run(const std::shared_ptr<OsMenu>& menu, Point screen);

private:
    struct Level
    {
        // A copy: the menu may change while it is shown without disturbing the loop.
        std::vector<OsMenuItem> items;
        std::unique_ptr<OsWindow> window;
        std::vector<Rect> rows; // client coordinates, one per item
        int32_t highlight = -1;
        int32_t openerRow = -1; // the row of the level below that opened this one
    };

    // Opens a level in front of the owner; an owner that has gone meanwhile ends the menu.
    bool openLevel(const OsMenu& menu, Point screen, const Rect* opener);
    Point layout(Level& level);
    void closeAbove(size_t depth);
    void setHighlight(size_t depth, int32_t row);
    void step(size_t depth, int32_t direction);
    void openSubmenu(size_t depth, bool highlightFirst);
    void hover(size_t depth, int32_t row);
    void activate(size_t depth, int32_t row);
    void pressLetter(char16_t letter);
    void finish(uint32_t id)
    {
        result_ = id;
        done_ = true;
    }
    // The deepest level whose window holds the screen point; false when none does.
    bool hit(Point screen, size_t& depth, int32_t& row) const;
    Level* levelOf(const OsWindow& window);
    void paint(Level& level, OsGraphics& g);
    Rect screenRow(const Level& level, int32_t row) const;

    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;
    bool onKey(OsWindow& window, const OsKeyEvent& event) override;
    void onActivate(OsWindow& window, bool active) override;

    uint32_t flags_;
    // The owner by its handle: messages and timers run while the menu is open and may destroy it.
    uintptr_t ownerHandle_;
    std::vector<std::unique_ptr<Level>> levels_;
    bool done_ = false;
    uint32_t result_ = 0;
};

Point MenuTracker::layout(Level& level)
{
    std::unique_ptr<OsSurface> scratch = OsSurface::create(1, 1);
    if (!scratch)
        return Point(0, 0);
    OsGraphics g(*scratch);
    IPtr<UScreen> device = IPtr<UScreen>::adopt(new UScreen(nullptr, &g));

    const std::vector<OsMenuItem>& items = level.items;
    struct Column
    {
        size_t first;
        int32_t width;
    };
    std::vector<Column> columns;
    std::vector<int32_t> tops(items.size());
    int32_t y = OsMenuMetric::kFrame;
    int32_t bottom = y;
    for (size_t i = 0; i < items.size(); ++i) {
        const OsMenuItem& item = items[i];
        if (columns.empty() || (item.columnBreak && i > 0)) {
            columns.push_back(Column{i, 0});
            y = OsMenuMetric::kFrame;
        }
        int32_t width = OsMenuMetric::kCheckColumn + OsMenuMetric::kArrowColumn;
        if (!item.separator) {
            ItemText text = splitText(item.text);
            device->setFont(menuFont(item.isDefault));
            width += device->getStringWidth(text.label.c_str());
            if (!text.shortcut.empty())
                width += OsMenuMetric::kShortcutGap + device->getStringWidth(text.shortcut.c_str());
        }
        columns.back().width = std::max(columns.back().width, width);
        tops[i] = y;
        y += item.separator ? OsMenuMetric::kSeparatorHeight : OsMenuMetric::kItemHeight;
        bottom = std::max(bottom, y);
    }
    level.rows.assign(items.size(), Rect());
    int32_t x = OsMenuMetric::kFrame;
    for (size_t c = 0; c < columns.size(); ++c) {
        size_t end = c + 1 < columns.size() ? columns[c + 1].first : items.size();
        for (size_t i = columns[c].first; i < end; ++i) {
            int32_t h = items[i].separator ? OsMenuMetric::kSeparatorHeight : OsMenuMetric::kItemHeight;
            level.rows[i] = Rect(x, tops[i], x + columns[c].width, tops[i] + h);
        }
        x += columns[c].width;
    }
    return Point(x + OsMenuMetric::kFrame, bottom + OsMenuMetric::kFrame);
}

bool MenuTracker::openLevel(const OsMenu& menu, Point screen, const Rect* opener)
{
    OsDisplay& display = OsDisplay::instance();
    OsWindow* owner = ownerHandle_ ? display.findWindow(ownerHandle_) : nullptr;
    if (ownerHandle_ && !owner) {
        finish(0);
        return false;
    }
    auto level = std::make_unique<Level>();
    level->items = menu.items();
    Point size = layout(*level);
    if (size.x <= 0 || size.y <= 0)
        return false;

    std::vector<OsMonitor> monitors = display.monitors();
    Rect work = monitors.front().workArea;
    for (const OsMonitor& m : monitors)
        if (m.rect.pointInside(screen))
            work = m.workArea;

    int32_t x = screen.x;
    int32_t y = screen.y;
    if (opener) {
        x = opener->right;
        y = opener->top - OsMenuMetric::kFrame;
        if (x + size.x > work.right)
            x = opener->left - size.x;
    } else if (x + size.x > work.right) {
        x = screen.x - size.x;
    }
    if (y + size.y > work.bottom)
        y = opener ? work.bottom - size.y : screen.y - size.y;
    x = std::max(x, work.left);
    y = std::max(y, work.top);

    OsWindowParams params;
    params.style = OsWindowStyle::kPopup | OsWindowStyle::kTopmost;
    if (!levels_.empty())
        params.style |= OsWindowStyle::kNoActivate;
    params.clientRect = Rect(x, y, x + size.x, y + size.y);
    params.parent = owner;
    level->window = display.createWindow(params, this);
    if (!level->window)
        return false;
    OsWindow& window = *level->window;
    levels_.push_back(std::move(level));
    window.show(levels_.size() == 1 ? OsShowCommand::show : OsShowCommand::showNoActivate);
    window.invalidateAll();
    window.update();
    return true;
}

Rect MenuTracker::screenRow(const Level& level, int32_t row) const
{
    Rect r = level.rows[size_t(row)];
    Point origin = level.window->clientToScreen(Point(0, 0));
    return Rect(r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y);
}

void MenuTracker::closeAbove(size_t depth)
{
    while (levels_.size() > depth + 1)
        levels_.pop_back();
}

void MenuTracker::setHighlight(size_t depth, int32_t row)
{
    Level& level = *levels_[depth];
    if (level.highlight == row)
        return;
    level.highlight = row;
    level.window->invalidateAll();
    level.window->update();
}

void MenuTracker::step(size_t depth, int32_t direction)
{
    Level& level = *levels_[depth];
    const int32_t n = int32_t(level.items.size());
    int32_t row = level.highlight;
    for (int32_t tries = 0; tries < n; ++tries) {
        if (row < 0)
            row = direction > 0 ? 0 : n - 1;
        else
            row = (row + direction + n) % n;
        if (!level.items[size_t(row)].separator) {
            closeAbove(depth);
            setHighlight(depth, row);
            return;
        }
    }
}

void MenuTracker::openSubmenu(size_t depth, bool highlightFirst)
{
    Level& level = *levels_[depth];
    if (level.highlight < 0)
        return;
    const OsMenuItem& item = level.items[size_t(level.highlight)];
    if (!item.submenu || item.disabled || item.submenu->count() == 0)
        return;
    if (levels_.size() > depth + 1 && levels_[depth + 1]->openerRow == level.highlight) {
        if (highlightFirst && levels_[depth + 1]->highlight < 0)
            step(depth + 1, 1);
        return;
    }
    closeAbove(depth);
    Rect opener = screenRow(level, level.highlight);
    int32_t openerRow = level.highlight;
    if (!openLevel(*item.submenu, Point(opener.right, opener.top), &opener))
        return;
    levels_.back()->openerRow = openerRow;
    if (highlightFirst)
        step(depth + 1, 1);
}

void MenuTracker::hover(size_t depth, int32_t row)
{
    Level& level = *levels_[depth];
    bool openAlready = levels_.size() > depth + 1 && levels_[depth + 1]->openerRow == row;
    if (!openAlready)
        closeAbove(depth);
    if (level.items[size_t(row)].separator) {
        setHighlight(depth, -1);
        return;
    }
    setHighlight(depth, row);
    openSubmenu(depth, false);
}

void MenuTracker::activate(size_t depth, int32_t row)
{
    Level& level = *levels_[depth];
    const OsMenuItem& item = level.items[size_t(row)];
    setHighlight(depth, row);
    if (!selectable(item))
        return;
    if (item.submenu)
        openSubmenu(depth, true);
    else
        finish(item.id);
}

void MenuTracker::pressLetter(char16_t letter)
{
    const size_t depth = levels_.size() - 1;
    Level& level = *levels_[depth];
    const std::vector<OsMenuItem>& items = level.items;
    // Without any access letter in the menu the first letters of the titles stand in.
    bool anyAccess = false;
    for (const OsMenuItem& item : items)
        anyAccess = anyAccess || (!item.separator && splitText(item.text).accessIndex >= 0);
    std::vector<int32_t> matches;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].separator)
            continue;
        ItemText text = splitText(items[i].text);
        char16_t key = 0;
        if (anyAccess && text.accessIndex >= 0)
            key = text.label[size_t(text.accessIndex)];
        else if (!anyAccess && !text.label.empty())
            key = text.label[0];
        if (key && upperAscii(key) == upperAscii(letter))
            matches.push_back(int32_t(i));
    }
    if (matches.empty())
        return;
    if (matches.size() == 1) {
        activate(depth, matches.front());
        return;
    }
    auto next = std::upper_bound(matches.begin(), matches.end(), level.highlight);
    closeAbove(depth);
    setHighlight(depth, next == matches.end() ? matches.front() : *next);
}

bool MenuTracker::hit(Point screen, size_t& depth, int32_t& row) const
{
    for (size_t d = levels_.size(); d-- > 0;) {
        const Level& level = *levels_[d];
        if (!level.window->clientRect().pointInside(screen))
            continue;
        depth = d;
        row = -1;
        Point client = level.window->screenToClient(screen);
        for (size_t i = 0; i < level.rows.size(); ++i)
            if (level.rows[i].pointInside(client))
                row = int32_t(i);
        return true;
    }
    return false;
}

MenuTracker::Level* MenuTracker::levelOf(const OsWindow& window)
{
    for (auto& level : levels_)
        if (level->window.get() == &window)
            return level.get();
    return nullptr;
}

void MenuTracker::onMouse(OsWindow& window, const OsMouseEvent& event)
{
    if (done_)
        return;
    Point screen = window.clientToScreen(event.point);
    size_t depth = 0;
    int32_t row = -1;
    bool inside = hit(screen, depth, row);
    switch (event.type) {
    case OsMouseEventType::moved:
        if (inside && row >= 0)
            hover(depth, row);
        break;
    case OsMouseEventType::down:
        if (!inside)
            finish(0);
        else if (row >= 0)
            hover(depth, row);
        break;
    case OsMouseEventType::up: {
        uint32_t choosing = OsButton::kLeft | ((flags_ & OsTrackFlag::kRightButton) ? OsButton::kRight : 0);
        // Only the row the pointer moved or pressed onto is chosen: a menu that opened under a
        // pointer at rest (flipped over its control near the screen's edge) is not answered by
        // the release of the click that opened it.
        if (inside && row >= 0 && row == levels_[depth]->highlight && (event.button & choosing)) {
            const OsMenuItem& item = levels_[depth]->items[size_t(row)];
            if (selectable(item) && !item.submenu)
                finish(item.id);
        }
        break;
    }
    default:
        break;
    }
}

bool MenuTracker::onKey(OsWindow& window, const OsKeyEvent& event)
{
    if (done_ || !event.down)
        return true;
    const size_t depth = levels_.size() - 1;
    Level& level = *levels_[depth];
    switch (event.virtualKey) {
    case kVkDown:
        step(depth, 1);
        break;
    case kVkUp:
        step(depth, -1);
        break;
    case kVkHome:
        setHighlight(depth, -1);
        step(depth, 1);
        break;
    case kVkEnd:
        setHighlight(depth, -1);
        step(depth, -1);
        break;
    case kVkRight:
        openSubmenu(depth, true);
        break;
    case kVkLeft:
        if (depth > 0)
            closeAbove(depth - 1);
        break;
    case kVkEscape:
        if (depth > 0)
            closeAbove(depth - 1);
        else
            finish(0);
        break;
    case kVkReturn:
        if (level.highlight >= 0)
            activate(depth, level.highlight);
        break;
    default: {
        char16_t letter = event.character < 0x10000 ? char16_t(event.character) : 0;
        if (!letter && ((event.virtualKey >= '0' && event.virtualKey <= '9') ||
                        (event.virtualKey >= 'A' && event.virtualKey <= 'Z')))
            letter = event.virtualKey;
        if (letter && !(event.modifiers & (OsModifier::kControl | OsModifier::kMeta)))
            pressLetter(letter);
        break;
    }
    }
    return true;
}

void MenuTracker::onActivate(OsWindow& window, bool active)
{
    // Another window taking the activation ends the menu, as a native one does.
    if (!active && !levels_.empty() && levels_.front()->window.get() == &window)
        finish(0);
}

void MenuTracker::onPaint(OsWindow& window, OsGraphics& g, const Rect& area)
{
    if (Level* level = levelOf(window))
        paint(*level, g);
}

void MenuTracker::paint(Level& level, OsGraphics& g)
{
    IPtr<UScreen> device = IPtr<UScreen>::adopt(new UScreen(nullptr, &g));
    Rect client = level.window->clientRect();
    URect all(client.getWidth(), client.getHeight());
    device->setBrush(UBrush(UColor(OsMenuColor::kBackground)));
    device->fillRect(all);
    device->setPen(UPen(UColor(OsMenuColor::kFrame)));
    device->frameRect(all);

    const std::vector<OsMenuItem>& items = level.items;
    for (size_t i = 0; i < items.size(); ++i) {
        const OsMenuItem& item = items[i];
        const Rect& r = level.rows[i];
        if (item.separator) {
            int32_t mid = (r.top + r.bottom) / 2;
            device->setPen(UPen(UColor(OsMenuColor::kSeparator)));
            device->moveTo(UPoint(r.left + OsMenuMetric::kCheckColumn, mid));
            device->lineTo(UPoint(r.right - 2, mid));
            continue;
        }
        bool highlighted = int32_t(i) == level.highlight;
        if (highlighted) {
            device->setBrush(UBrush(UColor(OsMenuColor::kHighlight)));
            device->fillRect(URect(r.left, r.top, r.right, r.bottom));
        }
        uint32_t colour = item.disabled ? OsMenuColor::kDisabledText
                          : highlighted ? OsMenuColor::kHighlightText
                                        : OsMenuColor::kText;
        UFont font = menuFont(item.isDefault);
        font.setColor(UColor(colour));
        device->setFont(font);
        device->setPen(UPen(UColor(colour)));

        ItemText text = splitText(item.text);
        URect labelRect(r.left + OsMenuMetric::kCheckColumn, r.top, r.right - OsMenuMetric::kArrowColumn, r.bottom);
        device->drawString(text.label.c_str(), labelRect, UDrawDevice::kAlignLeft, 0);
        if (text.accessIndex >= 0) {
            UFontMetrics m;
            device->getFontMetrics(m);
            int32_t baseline = (r.bottom - r.top - m.descent - m.ascent) / 2 + r.top + m.ascent;
            std::u16string before = text.label.substr(0, size_t(text.accessIndex));
            std::u16string letter = text.label.substr(size_t(text.accessIndex), 1);
            int32_t x = labelRect.left + device->getStringWidth(before.c_str());
            device->moveTo(UPoint(x, baseline + 1));
            device->lineTo(UPoint(x + device->getStringWidth(letter.c_str()), baseline + 1));
        }
        if (!text.shortcut.empty())
            device->drawString(text.shortcut.c_str(), labelRect, UDrawDevice::kAlignRight, 0);

        int32_t mid = (r.top + r.bottom) / 2;
        if (item.picture && item.picture->isTypeOf("UBitmap")) {
            auto* bitmap = static_cast<UBitmap*>(item.picture);
            device->drawBitmapAt(bitmap, UPoint(r.left + 4, mid - bitmap->getHeight() / 2),
                                 UDrawDevice::kTransferColorKey);
        }
        if (item.checked) {
            int32_t x0 = r.left + 7;
            for (int32_t thick = 0; thick < 2; ++thick) {
                device->moveTo(UPoint(x0, mid + thick));
                device->lineTo(UPoint(x0 + 3, mid + 3 + thick));
                device->lineTo(UPoint(x0 + 10, mid - 4 + thick));
            }
        }
        if (item.submenu) {
            int32_t ax = r.right - OsMenuMetric::kArrowColumn / 2 - 2;
            for (int32_t k = 0; k < 4; ++k) {
                device->moveTo(UPoint(ax + k, mid - 3 + k));
                device->lineTo(UPoint(ax + k, mid + 4 - k));
            }
        }
    }
}

uint32_t MenuTracker::run(const std::shared_ptr<OsMenu>& menu, Point screen)
{
    OsDisplay& display = OsDisplay::instance();
    if (!menu || menu->count() == 0)
        return 0;
    OsWindow* previousFocus = display.focusWindow();
    uintptr_t previousHandle = previousFocus ? previousFocus->nativeHandle() : 0;
    // The window that held the mouse (a drag that opened the menu) gets it back afterwards, while
    // a button is still held: a release the menu took ended that drag.
    OsWindow* previousCapture = display.captureWindow();
    uintptr_t captureHandle = previousCapture ? previousCapture->nativeHandle() : 0;
    if (!openLevel(*menu, screen, nullptr))
        return 0;
    OsWindow& top = *levels_.front()->window;
    top.setFocus();
    top.setMouseCapture(true);

    UEventLoop& loop = UEventLoop::instance();
    const TrackingLoopMark tracking(loop);
    while (!done_) {
        std::function<void()> idle = idleHandler();
        if (idle)
            idle();
        else if (display.isHeadless())
            break;
        if (done_)
            break;
        // Messages and timers go on while the menu is open; a stopped loop (a lost connection
        // or a quit among the reasons) cancels the menu, and so do a quit held meanwhile and the
        // owner's going.
        if (!loop.dispatchOne() || loop.isTrackingEnding())
            break;
        if (ownerHandle_ && !display.findWindow(ownerHandle_))
            finish(0);
    }

    top.setMouseCapture(false);
    levels_.clear();
    if (previousHandle)
        if (OsWindow* window = display.findWindow(previousHandle))
            window->setFocus();
    if (captureHandle && display.mouseButtons() != 0)
        if (OsWindow* window = display.findWindow(captureHandle))
            window->setMouseCapture(true);
    return result_;
}

} // namespace

uint32_t osTrackPopupMenu(const std::shared_ptr<OsMenu>& menu, Point screen, uint32_t flags, OsWindow* owner)
{
    MenuTracker tracker(flags, owner);
    return tracker.run(menu, screen);
}

void osSetMenuIdleHandler(std::function<void()> handler)
{
    idleHandler() = std::move(handler);
}

char16_t osMenuAccessLetter(const std::u16string& text)
{
    ItemText parts = splitText(text);
    return parts.accessIndex >= 0 ? parts.label[size_t(parts.accessIndex)] : 0;
}

std::u16string osMenuLabel(const std::u16string& text)
{
    return splitText(text).label;
}

} // namespace vorn
