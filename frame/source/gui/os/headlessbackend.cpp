// HeadlessDisplay: windows as offscreen surfaces, a window manager's activation and focus rules,
// and input injected as a user's would arrive.
#include "gui/os/headlessbackend.h"

#include "gui/os/osgraphics.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

constexpr uint8_t kVkShift = 0x10;
constexpr uint8_t kVkControl = 0x11;
constexpr uint8_t kVkMenu = 0x12;
constexpr uint8_t kVkLeftWin = 0x5B;
constexpr uint8_t kVkRightWin = 0x5C;
constexpr uint8_t kVkLeftShift = 0xA0;
constexpr uint8_t kVkRightShift = 0xA1;
constexpr uint8_t kVkLeftControl = 0xA2;
constexpr uint8_t kVkRightControl = 0xA3;
constexpr uint8_t kVkLeftMenu = 0xA4;
constexpr uint8_t kVkRightMenu = 0xA5;

uint32_t modifierOfKey(uint8_t vk)
{
    switch (vk) {
    case kVkShift:
    case kVkLeftShift:
    case kVkRightShift:
        return OsModifier::kShift;
    case kVkControl:
    case kVkLeftControl:
    case kVkRightControl:
        return OsModifier::kControl;
    case kVkMenu:
    case kVkLeftMenu:
    case kVkRightMenu:
        return OsModifier::kAlt;
    case kVkLeftWin:
    case kVkRightWin:
        return OsModifier::kMeta;
    default:
        return 0;
    }
}

Rect sizeOf(const Rect& r)
{
    return Rect(0, 0, r.getWidth(), r.getHeight());
}

} // namespace

// ---- HeadlessWindow ----

HeadlessWindow::HeadlessWindow(HeadlessDisplay& display, uintptr_t handle, const OsWindowParams& params,
                               std::unique_ptr<OsSurface> surface)
    : OsWindow(params), display_(display), handle_(handle), client_(params.clientRect),
      restored_(params.clientRect), title_(params.title), surface_(std::move(surface))
{
    if ((style_ & OsWindowStyle::kChild) && params.parent)
        setParent(params.parent);
    display_.added(this);
}

HeadlessWindow::~HeadlessWindow()
{
    for (HeadlessWindow* child : children_) {
        child->parent_ = nullptr;
        child->visible_ = false;
        display_.hidden(child);
    }
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    display_.removed(this);
}

HeadlessWindow* HeadlessWindow::topLevel()
{
    HeadlessWindow* w = this;
    while (w->parent_)
        w = w->parent_;
    return w;
}

bool HeadlessWindow::isShowing() const
{
    for (const HeadlessWindow* w = this; w; w = w->parent_)
        if (!w->visible_ || w->sizeState_ == OsSizeState::minimized)
            return false;
    return true;
}

bool HeadlessWindow::takesPoint(Point client)
{
    if (!sizeOf(client_).pointInside(client))
        return false;
    if (hasShape_ && !shape_.contains(client))
        return false;
    if (colorKey_ && (surface_->pixelAt(client.x, client.y) & 0x00FFFFFFu) == (osPixelOf(*colorKey_) & 0x00FFFFFFu))
        return false;
    return true;
}

void HeadlessWindow::show(OsShowCommand command)
{
    if (command == OsShowCommand::hide) {
        if (visible_) {
            visible_ = false;
            display_.hidden(this);
        }
        return;
    }
    bool wasVisible = visible_;
    visible_ = true;
    if (command == OsShowCommand::showMaximized)
        setSizeState(OsSizeState::maximized);
    else if (command == OsShowCommand::showMinimized)
        setSizeState(OsSizeState::minimized);
    if (!wasVisible)
        invalidateAll();
    bool activates = command == OsShowCommand::show || command == OsShowCommand::showMaximized;
    if (activates && !parent_ && enabled_ && !(style_ & OsWindowStyle::kNoActivate) &&
        sizeState_ != OsSizeState::minimized)
        display_.activate(this);
}

void HeadlessWindow::resizeSurface(int32_t width, int32_t height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    if (surface_ && surface_->width() == width && surface_->height() == height)
        return;
    std::unique_ptr<OsSurface> fresh = OsSurface::create(width, height);
    if (!fresh)
        return;
    if (surface_) {
        const OsPixels& from = surface_->pixels();
        const OsPixels& to = fresh->pixels();
        int32_t w = std::min(from.width, to.width);
        for (int32_t y = 0; y < std::min(from.height, to.height); ++y)
            std::memcpy(to.row(y), from.row(y), size_t(w) * 4);
        fresh->markDirty();
    }
    surface_ = std::move(fresh);
}

void HeadlessWindow::applyClientRect(const Rect& rect)
{
    bool resized = rect.getWidth() != client_.getWidth() || rect.getHeight() != client_.getHeight();
    bool changed = rect != client_;
    client_ = rect;
    if (resized) {
        resizeSurface(rect.getWidth(), rect.getHeight());
        invalidateAll();
    }
    if (bandHeight_ > 0 && (!bandSurface_ || bandSurface_->width() != std::max(1, rect.getWidth()))) {
        bandSurface_ = OsSurface::create(std::max(1, rect.getWidth()), bandHeight_);
        invalidateMenuBand(Rect(0, 0, rect.getWidth(), bandHeight_));
    }
    if (changed && listener())
        listener()->onFrameChanged(*this);
}

void HeadlessWindow::setClientRect(const Rect& rect)
{
    if (sizeState_ == OsSizeState::restored)
        restored_ = rect;
    applyClientRect(rect);
}

bool HeadlessWindow::setMenuBand(int32_t height, OsMenuBandListener* listener)
{
    if (height < 0 || (style_ & OsWindowStyle::kChild))
        return false;
    const int32_t delta = height - bandHeight_;
    bandListener_ = listener;
    if (delta == 0)
        return true;
    bandHeight_ = height;
    bandSurface_.reset();
    bandUpdate_.clear();
    // The frame stays: the client area gives the band its room, or takes it back.
    auto shrink = [delta](const Rect& r) {
        return Rect(r.left, r.top + delta, r.right, std::max(r.top + delta, r.bottom));
    };
    restored_ = shrink(restored_);
    // applyClientRect makes the band's pixels.
    applyClientRect(shrink(client_));
    return true;
}

void HeadlessWindow::invalidateMenuBand(const Rect& rect)
{
    Rect r;
    if (bandHeight_ > 0 && Rect::getIntersection(rect, Rect(0, 0, client_.getWidth(), bandHeight_), r) && !r.isEmpty())
        bandUpdate_.combine(OsRegion(r), OsRegionOp::unite);
}

bool HeadlessWindow::bandContains(Point client) const
{
    return bandHeight_ > 0 && client.y < 0 && client.y >= -bandHeight_ && client.x >= 0 &&
           client.x < client_.getWidth();
}

Rect HeadlessWindow::outerRect() const
{
    Rect insets = osFrameInsets(style_);
    insets.top += bandHeight_;
    return Rect(client_.left - insets.left, client_.top - insets.top, client_.right + insets.right,
                client_.bottom + insets.bottom);
}

Point HeadlessWindow::clientToScreen(Point p) const
{
    Point origin(client_.left, client_.top);
    if (parent_)
        origin = parent_->clientToScreen(origin);
    return Point(p.x + origin.x, p.y + origin.y);
}

Point HeadlessWindow::screenToClient(Point p) const
{
    Point origin = clientToScreen(Point());
    return Point(p.x - origin.x, p.y - origin.y);
}

void HeadlessWindow::setParent(OsWindow* parent)
{
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = static_cast<HeadlessWindow*>(parent);
    if (parent_)
        parent_->children_.push_back(this);
}

void HeadlessWindow::invalidate(const Rect& rect)
{
    Rect r;
    if (Rect::getIntersection(rect, sizeOf(client_), r) && !r.isEmpty())
        update_.combine(OsRegion(r), OsRegionOp::unite);
}

void HeadlessWindow::update()
{
    if (!isShowing())
        return;
    if (!bandUpdate_.isEmpty() && bandSurface_) {
        OsRegion area = bandUpdate_;
        bandUpdate_.clear();
        OsGraphics g(*bandSurface_);
        g.setClipRegion(&area);
        if (bandListener_)
            bandListener_->onBandPaint(*this, g, area.bounds());
    }
    if (update_.isEmpty())
        return;
    OsRegion area = update_;
    update_.clear();
    OsGraphics g(*surface_);
    g.setClipRegion(&area);
    if (listener())
        listener()->onPaint(*this, g, area.bounds());
}

void HeadlessWindow::scroll(const Rect& rect, Point delta)
{
    osScrollSurface(*surface_, update_, client_.getWidth(), client_.getHeight(), rect, delta);
}

void HeadlessWindow::toFront()
{
    if (sizeState_ == OsSizeState::minimized)
        setSizeState(OsSizeState::restored);
    display_.raise(this);
    // A child comes in front of its siblings.
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            std::rotate(it, it + 1, siblings.end());
    }
    if (!parent_ && visible_)
        display_.activate(this);
}

void HeadlessWindow::setFocus()
{
    if (!isShowing())
        return;
    HeadlessWindow* top = topLevel();
    // The windows told of the activation may destroy this one: nothing of it is read after.
    HeadlessDisplay& display = display_;
    const uintptr_t handle = nativeHandle();
    if (display.active_ != top)
        display.activate(top);
    if (display.stillThere(this, handle))
        display.setFocus(this);
}

void HeadlessWindow::setSizeState(OsSizeState state)
{
    if (state == sizeState_ || parent_)
        return;
    OsSizeState old = sizeState_;
    if (old == OsSizeState::restored)
        restored_ = client_;
    sizeState_ = state;
    if (state == OsSizeState::maximized) {
        Rect work = display_.monitors().front().workArea;
        for (const OsMonitor& m : display_.monitors())
            if (m.primary)
                work = m.workArea;
        Rect insets = osFrameInsets(style_);
        insets.top += bandHeight_;
        applyClientRect(Rect(work.left + insets.left, work.top + insets.top, work.right - insets.right,
                             work.bottom - insets.bottom));
    } else if (state == OsSizeState::restored) {
        applyClientRect(restored_);
    } else {
        display_.hidden(this);
    }
    if (listener())
        listener()->onSizeState(*this, state);
}

void HeadlessWindow::setMouseCapture(bool capture)
{
    if (capture)
        display_.capture_ = this;
    else if (display_.capture_ == this)
        display_.capture_ = nullptr;
}

Point HeadlessWindow::mousePosition() const
{
    return screenToClient(display_.mouse_);
}

void HeadlessWindow::setShape(const OsRegion* shape)
{
    hasShape_ = shape != nullptr;
    shape_ = shape ? *shape : OsRegion();
}

// ---- HeadlessDisplay ----

HeadlessDisplay::HeadlessDisplay()
{
    OsMonitor m;
    m.rect = Rect(0, 0, 1920, 1080);
    m.workArea = Rect(0, 0, 1920, 1040);
    m.primary = true;
    m.name = "HEADLESS-1";
    monitors_.push_back(m);
}

HeadlessDisplay::~HeadlessDisplay() = default;

void HeadlessWindow::setCursor(std::shared_ptr<const OsCursor> cursor)
{
    if (!cursor)
        cursor_ = "default";
    else if (cursor->shape().type == OsCursorShape::Type::standard)
        cursor_ = cursor->shape().name;
    else
        cursor_ = cursor->shape().type == OsCursorShape::Type::picture ? "picture" : "monochrome";
    cursorObject_ = std::move(cursor);
}

std::shared_ptr<OsCursor> HeadlessDisplay::createCursor(const OsCursorShape& shape)
{
    if (!shape.isValid())
        return nullptr;
    if (shape.type != OsCursorShape::Type::standard)
        return std::make_shared<OsCursor>(shape);
    std::shared_ptr<OsCursor>& shared = standardCursors_[shape.name];
    if (!shared)
        shared = std::make_shared<OsCursor>(shape);
    return shared;
}

std::unique_ptr<OsWindow> HeadlessDisplay::createWindow(const OsWindowParams& params, OsWindowListener* listener)
{
    if ((params.style & OsWindowStyle::kChild) && !params.parent)
        return nullptr;
    std::unique_ptr<OsSurface> surface =
        OsSurface::create(std::max(1, params.clientRect.getWidth()), std::max(1, params.clientRect.getHeight()));
    if (!surface)
        return nullptr;
    auto window = std::make_unique<HeadlessWindow>(*this, nextHandle_++, params, std::move(surface));
    window->setListener(listener);
    return window;
}

OsWindow* HeadlessDisplay::findWindow(uintptr_t handle) const
{
    for (HeadlessWindow* w : windows_)
        if (w->nativeHandle() == handle)
            return w;
    return nullptr;
}

OsWindow* HeadlessDisplay::activeWindow() const
{
    return active_;
}

OsWindow* HeadlessDisplay::focusWindow() const
{
    return focus_;
}

std::vector<OsWindow*> HeadlessDisplay::topLevelWindows() const
{
    std::vector<OsWindow*> result;
    for (HeadlessWindow* w : windows_)
        if (!w->parent())
            result.push_back(w);
    return result;
}

bool HeadlessDisplay::paintPending()
{
    bool painted = false;
    std::vector<HeadlessWindow*> pending;
    for (HeadlessWindow* w : windows_)
        if (w->hasPendingPaint() && w->isShowing())
            pending.push_back(w);
    for (HeadlessWindow* w : pending) {
        if (std::find(windows_.begin(), windows_.end(), w) == windows_.end())
            continue;
        w->update();
        painted = true;
    }
    return painted;
}

bool HeadlessDisplay::processEvents(int32_t)
{
    bool dispatched = false;
    // One event at a time: a handler may post further events or run a nested loop.
    while (!posted_.empty()) {
        PostedEvent event = posted_.front();
        posted_.pop_front();
        deliver(event);
        dispatched = true;
    }
    return paintPending() || dispatched;
}

bool HeadlessDisplay::yieldEvents()
{
    bool dispatched = false;
    for (;;) {
        auto next = std::find_if(posted_.begin(), posted_.end(), [](const PostedEvent& e) {
            return e.kind == PostedEvent::kMove || (e.kind == PostedEvent::kButton && e.down);
        });
        if (next == posted_.end())
            break;
        PostedEvent event = *next;
        posted_.erase(next);
        deliver(event);
        dispatched = true;
    }
    return paintPending() || dispatched;
}

void HeadlessDisplay::deliver(const PostedEvent& event)
{
    switch (event.kind) {
    case PostedEvent::kMove:
        deliverMove(event.screen, event.buttons, event.modifiers);
        break;
    case PostedEvent::kButton:
        deliverButton(event.screen, event.button, event.down, event.buttons, event.modifiers);
        break;
    case PostedEvent::kKey:
        deliverKey(event.keyEvent);
        break;
    }
}

void HeadlessDisplay::setMonitors(std::vector<OsMonitor> monitors)
{
    if (!monitors.empty())
        monitors_ = std::move(monitors);
}

void HeadlessDisplay::added(HeadlessWindow* window)
{
    windows_.insert(windows_.begin(), window);
}

void HeadlessDisplay::removed(HeadlessWindow* window)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    if (active_ == window)
        active_ = nullptr;
    if (capture_ == window)
        capture_ = nullptr;
    if (hover_ == window)
        hover_ = nullptr;
    // A destroyed window hears nothing more; the focus reverts to its parent as in X11.
    if (focus_ == window) {
        focus_ = nullptr;
        setFocus(shownAncestor(window));
    }
}

HeadlessWindow* HeadlessDisplay::shownAncestor(HeadlessWindow* window)
{
    HeadlessWindow* ancestor = window->parent_;
    while (ancestor && !ancestor->isVisible())
        ancestor = ancestor->parent_;
    return ancestor;
}

void HeadlessDisplay::raise(HeadlessWindow* window)
{
    HeadlessWindow* top = window->topLevel();
    auto it = std::find(windows_.begin(), windows_.end(), top);
    if (it != windows_.end())
        std::rotate(windows_.begin(), it, it + 1);
}

void HeadlessDisplay::setFocus(HeadlessWindow* window)
{
    if (focus_ == window)
        return;
    HeadlessWindow* old = focus_;
    focus_ = window;
    // The window losing the focus may destroy the one gaining it, or give the focus elsewhere:
    // that one is told only while it still holds the focus.
    const uintptr_t handle = window ? window->nativeHandle() : 0;
    if (old && old->listener())
        old->listener()->onFocus(*old, false);
    if (stillThere(window, handle) && focus_ == window && window->listener())
        window->listener()->onFocus(*window, true);
}

void HeadlessDisplay::activate(HeadlessWindow* window)
{
    HeadlessWindow* top = window->topLevel();
    raise(top);
    if (active_ == top)
        return;
    HeadlessWindow* old = active_;
    active_ = top;
    // The listeners may destroy windows: the window is looked up again after each of them.
    const uintptr_t handle = top->nativeHandle();
    const uintptr_t oldHandle = old ? old->nativeHandle() : 0;
    if (old && old->listener())
        old->listener()->onActivate(*old, false);
    if (stillThere(top, handle) && top->listener())
        top->listener()->onActivate(*top, true);
    if (stillThere(top, handle)) {
        if (active_ == top)
            setFocus(top);
        return;
    }
    // The window activated went: as in X11, the focus goes with the activation of the window
    // that lost it, rather than stay in a window that is no longer active.
    HeadlessWindow* left = stillThere(old, oldHandle);
    if (left && !active_ && focus_ && focus_->topLevel() == left)
        setFocus(nullptr);
}

void HeadlessDisplay::hidden(HeadlessWindow* window)
{
    auto within = [window](HeadlessWindow* w) {
        for (; w; w = w->parent_)
            if (w == window)
                return true;
        return false;
    };
    if (capture_ && within(capture_))
        capture_ = nullptr;
    if (hover_ && within(hover_))
        hover_ = nullptr;
    // As a window system tells it: the window is deactivated before it loses the focus.
    if (active_ == window) {
        active_ = nullptr;
        if (window->listener())
            window->listener()->onActivate(*window, false);
    }
    if (focus_ && within(focus_))
        setFocus(shownAncestor(window));
}

HeadlessWindow* HeadlessDisplay::hitTestChildren(HeadlessWindow* window, Point screen) const
{
    const auto& children = window->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        HeadlessWindow* child = *it;
        if (child->isVisible() && child->takesPoint(child->screenToClient(screen)))
            return hitTestChildren(child, screen);
    }
    return window;
}

HeadlessWindow* HeadlessDisplay::hitTest(Point screen) const
{
    for (HeadlessWindow* w : windows_) {
        if (w->parent() || !w->isShowing() || (w->style() & OsWindowStyle::kInputTransparent))
            continue;
        Point client = w->screenToClient(screen);
        if (w->takesPoint(client))
            return hitTestChildren(w, screen);
        if (w->bandContains(client))
            return w;
        bool inClientArea = sizeOf(w->clientRect()).pointInside(client);
        if (!inClientArea && !w->shape() && w->outerRect().pointInside(screen))
            return nullptr; // the frame of a window covers what lies below
    }
    return nullptr;
}

OsWindow* HeadlessDisplay::windowAt(Point screen) const
{
    return hitTest(screen);
}

void HeadlessDisplay::sendMouse(HeadlessWindow* target, OsMouseEventType type, Point screen, uint32_t button,
                                int32_t delta, uint32_t buttons, uint32_t modifiers)
{
    if (!target || !target->isEnabled())
        return;
    OsMouseEvent event;
    event.type = type;
    event.point = target->screenToClient(screen);
    event.screen = screen;
    event.button = button;
    event.buttons = buttons;
    event.modifiers = modifiers;
    event.wheelDelta = delta;
    // Over the menu band the band hears the mouse, unless the window holds the capture.
    const bool band = type == OsMouseEventType::left ? hoverInBand_ && target == hover_
                                                      : capture_ != target && target->bandContains(event.point);
    if (band) {
        if (OsMenuBandListener* listener = target->menuBandListener()) {
            event.point.y += target->menuBandHeight();
            listener->onBandMouse(*target, event);
        }
        return;
    }
    if (target->listener())
        target->listener()->onMouse(*target, event);
}

HeadlessWindow* HeadlessDisplay::stillThere(HeadlessWindow* window, uintptr_t handle) const
{
    return window && findWindow(handle) == window ? window : nullptr;
}

void HeadlessDisplay::deliverMove(Point screen, uint32_t buttons, uint32_t modifiers)
{
    HeadlessWindow* target = capture_ ? capture_ : hitTest(screen);
    const uintptr_t handle = target ? target->nativeHandle() : 0;
    const bool inBand = target && capture_ != target && target->bandContains(target->screenToClient(screen));
    if (hover_ && (hover_ != target || hoverInBand_ != inBand)) {
        sendMouse(hover_, OsMouseEventType::left, screen, 0, 0, buttons, modifiers);
        // The window left may have destroyed the one entered.
        target = stillThere(target, handle);
    }
    hover_ = target;
    hoverInBand_ = target && inBand;
    sendMouse(target, OsMouseEventType::moved, screen, 0, 0, buttons, modifiers);
}

void HeadlessDisplay::deliverButton(Point screen, uint32_t button, bool down, uint32_t buttons, uint32_t modifiers)
{
    HeadlessWindow* target = capture_ ? capture_ : hitTest(screen);
    if (!target || !target->isEnabled())
        return;
    if (down && !capture_) {
        HeadlessWindow* top = target->topLevel();
        if (!(top->style() & OsWindowStyle::kNoActivate) && top->isEnabled()) {
            // The windows told of the activation may destroy the one clicked.
            const uintptr_t handle = target->nativeHandle();
            activate(top);
            target = stillThere(target, handle);
        }
    }
    sendMouse(target, down ? OsMouseEventType::down : OsMouseEventType::up, screen, button, 0, buttons, modifiers);
}

OsKeyEvent HeadlessDisplay::keyChange(uint8_t virtualKey, bool down, char32_t character)
{
    OsKeyEvent event;
    event.down = down;
    event.repeat = down && keysDown_.test(virtualKey);
    event.virtualKey = virtualKey;
    event.character = character;
    event.modifiers = modifiers_;
    keysDown_.set(virtualKey, down);
    if (modifierOfKey(virtualKey)) {
        modifiers_ = 0;
        for (int vk = 0; vk < 256; ++vk)
            if (keysDown_.test(size_t(vk)))
                modifiers_ |= modifierOfKey(uint8_t(vk));
    }
    return event;
}

void HeadlessDisplay::deliverKey(const OsKeyEvent& event)
{
    if (focus_ && focus_->isEnabled() && focus_->listener())
        focus_->listener()->onKey(*focus_, event);
}

void HeadlessDisplay::injectMouseMove(Point screen)
{
    mouse_ = screen;
    deliverMove(screen, buttons_, modifiers_);
}

void HeadlessDisplay::injectMouseButton(Point screen, uint32_t button, bool down)
{
    mouse_ = screen;
    buttons_ = down ? (buttons_ | button) : (buttons_ & ~button);
    deliverButton(screen, button, down, buttons_, modifiers_);
}

void HeadlessDisplay::injectWheel(Point screen, int32_t delta, OsMouseEventType wheel)
{
    mouse_ = screen;
    // As under X, the wheel turns the window under the pointer, or the one holding the capture,
    // whichever window has the keyboard focus.
    sendMouse(capture_ ? capture_ : hitTest(screen), wheel, screen, 0, delta, buttons_, modifiers_);
}

void HeadlessDisplay::injectKey(uint8_t virtualKey, bool down, char32_t character)
{
    deliverKey(keyChange(virtualKey, down, character));
}

void HeadlessDisplay::postMouseMove(Point screen)
{
    mouse_ = screen;
    PostedEvent event;
    event.kind = PostedEvent::kMove;
    event.screen = screen;
    event.buttons = buttons_;
    event.modifiers = modifiers_;
    posted_.push_back(event);
}

void HeadlessDisplay::postMouseButton(Point screen, uint32_t button, bool down)
{
    mouse_ = screen;
    buttons_ = down ? (buttons_ | button) : (buttons_ & ~button);
    PostedEvent event;
    event.kind = PostedEvent::kButton;
    event.screen = screen;
    event.button = button;
    event.down = down;
    event.buttons = buttons_;
    event.modifiers = modifiers_;
    posted_.push_back(event);
}

void HeadlessDisplay::postKey(uint8_t virtualKey, bool down, char32_t character)
{
    PostedEvent event;
    event.kind = PostedEvent::kKey;
    event.keyEvent = keyChange(virtualKey, down, character);
    posted_.push_back(event);
}

void HeadlessDisplay::warpPointer(Point screen)
{
    injectMouseMove(screen);
}

char32_t HeadlessDisplay::characterOfScanCode(uint8_t scanCode) const
{
    static constexpr char32_t kRow1[] = U"1234567890-="; // 2..13
    static constexpr char32_t kRow2[] = U"qwertyuiop[]"; // 16..27
    static constexpr char32_t kRow3[] = U"asdfghjkl;'`"; // 30..41
    static constexpr char32_t kRow4[] = U"\\zxcvbnm,./"; // 43..53
    if (scanCode >= 2 && scanCode <= 13)
        return kRow1[scanCode - 2];
    if (scanCode >= 16 && scanCode <= 27)
        return kRow2[scanCode - 16];
    if (scanCode >= 30 && scanCode <= 41)
        return kRow3[scanCode - 30];
    if (scanCode >= 43 && scanCode <= 53)
        return kRow4[scanCode - 43];
    switch (scanCode) {
    case 86: return U'<';
    case 55: return U'*';
    case 57: return U' ';
    case 71: return U'7';
    case 72: return U'8';
    case 73: return U'9';
    case 74: return U'-';
    case 75: return U'4';
    case 76: return U'5';
    case 77: return U'6';
    case 78: return U'+';
    case 79: return U'1';
    case 80: return U'2';
    case 81: return U'3';
    default: return 0;
    }
}

bool HeadlessDisplay::setScreenSaverTimeout(int32_t seconds)
{
    if (seconds < -1)
        return false;
    screenSaverTimeout_ = seconds == -1 ? kDefaultScreenSaverTimeout : seconds;
    return true;
}

uint8_t HeadlessDisplay::queuedKeyPress(bool take)
{
    auto press = std::find_if(posted_.begin(), posted_.end(),
                              [](const PostedEvent& e) { return e.kind == PostedEvent::kKey && e.keyEvent.down; });
    if (press == posted_.end())
        return 0;
    const uint8_t virtualKey = press->keyEvent.virtualKey;
    if (take)
        posted_.erase(press);
    return virtualKey;
}

bool HeadlessDisplay::injectSystemCommand(OsWindow& window, uint32_t command)
{
    using namespace OsWindowStyle;
    if (!(window.systemCommands() & command) || !window.isEnabled())
        return false;
    uint32_t style = window.style();
    switch (command) {
    case OsSystemCommand::kRestore:
        if (window.sizeState() == OsSizeState::restored)
            return false;
        window.setSizeState(OsSizeState::restored);
        return true;
    case OsSystemCommand::kMinimize:
        if (!(style & kMinimizeBox) || window.sizeState() == OsSizeState::minimized)
            return false;
        window.setSizeState(OsSizeState::minimized);
        return true;
    case OsSystemCommand::kMaximize:
        if (!(style & kMaximizeBox) || window.sizeState() == OsSizeState::maximized)
            return false;
        window.setSizeState(OsSizeState::maximized);
        return true;
    case OsSystemCommand::kClose:
        injectCloseRequest(window);
        return true;
    default:
        return false;
    }
}

void HeadlessDisplay::injectResize(OsWindow& window, int32_t width, int32_t height)
{
    if (window.listener())
        window.listener()->onConstrainSize(window, width, height);
    Rect client = window.clientRect();
    window.setClientRect(Rect(client.left, client.top, client.left + width, client.top + height));
}

void HeadlessDisplay::injectCloseRequest(OsWindow& window)
{
    if (window.listener())
        window.listener()->onCloseRequest(window);
}

} // namespace vorn
