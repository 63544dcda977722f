// MsWindow: creating the native window, its events, showing and placing it, modal states,
// tooltips and transparency.
#include "gui/os/win/mswindow.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/rawresourceref.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/keytable.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/pixelops.h"
#include "gui/os/win/oledroptarget.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/mseventhandler.h"
#include "gui/shell/msmdiclient.h"
#include "gui/skin/uscheme.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorn {

MetaClass MsWindow::metaClass("MsWindow", nullptr, nullptr, &CmObject::metaClass);

const FUID& IPlatformWindow::iid()
{
    static const FUID id = FUID::fromInts(0x215E774A, 0x0A334A9D, 0xB35385CD, 0x020BACE2);
    return id;
}

const FUID& IPlatformWindow::tooltipIid()
{
    static const FUID id = FUID::fromInts(0xF932FF7E, 0x47C647B5, 0x81A8BDB5, 0x3AC3C780);
    return id;
}

namespace {

// The scheme colours of tooltips.
constexpr int32_t kSchemeTooltipBack = 32;
constexpr int32_t kSchemeTooltipText = 33;

// Window kinds.
constexpr int32_t kDocument = 0;
constexpr int32_t kPanel = 1;
constexpr int32_t kPopup = 3;
constexpr int32_t kDesktop = 5;
constexpr int32_t kChildKind = 7;

struct FrameState
{
    int32_t windowMode = 0;
    NativeHandle frameWindow = 0;
    NativeHandle mdiClient = 0;
};

FrameState& frameState()
{
    static FrameState state;
    return state;
}

// Modal windows, most recent first; the windows disabled when the first one began (by handle,
// as they may go meanwhile); the window left enabled while modal windows run.
std::vector<MsWindow*>& modalWindows()
{
    static std::vector<MsWindow*> list;
    return list;
}

std::vector<NativeHandle>& disabledWindows()
{
    static std::vector<NativeHandle> list;
    return list;
}

UWindow* gModalRoot = nullptr;

// The registered window classes and their icon.
struct WindowClasses
{
    bool registered = false;
    std::shared_ptr<const OsIcon> icon;
};

WindowClasses& windowClasses()
{
    static WindowClasses classes;
    return classes;
}

bool unregisterAtProgramEnd()
{
    MsWindow::unregisterWindowClasses();
    return true;
}

const OneTimeProcedure unregisterAtEnd(false, &unregisterAtProgramEnd, "MsWindow", 50);

// The icon of a picture: straight (not premultiplied) colours; null without pixels.
std::shared_ptr<const OsIcon> iconOf(UDIBitmap& bitmap)
{
    if (!bitmap.hasPixels() || bitmap.getBitsPerPixel() != 32)
        return nullptr;
    auto icon = std::make_shared<OsIcon>();
    icon->width = bitmap.getWidth();
    icon->height = bitmap.getHeight();
    icon->pixels.reserve(size_t(icon->width) * size_t(icon->height));
    bool keyed = bitmap.getOpacity() < 0 || bitmap.getOpacity() > 255;
    for (int32_t y = 0; y < icon->height; ++y) {
        const uint8_t* p = bitmap.getRow(y);
        for (int32_t x = 0; x < icon->width; ++x, p += 4) {
            uint32_t a = keyed && !bitmap.hasTransparency() ? 255 : p[3];
            auto straight = [a](uint8_t c) { return a == 0 ? 0u : std::min(255u, uint32_t(c) * 255u / a); };
            uint32_t b = a == 255 ? p[0] : straight(p[0]);
            uint32_t g = a == 255 ? p[1] : straight(p[1]);
            uint32_t r = a == 255 ? p[2] : straight(p[2]);
            icon->pixels.push_back((a << 24) | (r << 16) | (g << 8) | b);
        }
    }
    return icon;
}

struct Animation
{
    uint32_t flags = 0;
    int32_t milliseconds = 200;
};

Animation& animation()
{
    static Animation settings;
    return settings;
}

std::string toUtf8(const ConstString& text)
{
    String s(text);
    if (!s.toMultiByte(kCodePageUtf8) || !s.text8())
        return std::string();
    return std::string(s.text8());
}

OsWindow* findNative(NativeHandle handle)
{
    return handle ? OsDisplay::instance().findWindow(handle) : nullptr;
}

OsWindow* topLevelOf(OsWindow* window)
{
    while (window && window->parent())
        window = window->parent();
    return window;
}

bool isInside(OsWindow* window, OsWindow* container)
{
    for (OsWindow* w = window; w; w = w->parent())
        if (w == container)
            return true;
    return false;
}

bool inMdiMode()
{
    return MsWindow::getMdiClient() != 0;
}

// The OsWindow style bits for a window that is not a child window (creation, step 5).
uint32_t topLevelStyle(uint32_t flags, int32_t kind)
{
    using namespace OsWindowStyle;
    uint32_t style = 0;
    bool caption = false;
    if (flags & UWindow::kFramed) {
        if (flags & UWindow::kCaption) {
            style |= kCaption;
            caption = true;
        }
        if (flags & UWindow::kSystemCaption) {
            style |= kCaption | kSystemMenu;
            caption = true;
        }
        if (flags & UWindow::kMinimizeCaption) {
            style |= kCaption | kSystemMenu | kMinimizeBox;
            caption = true;
        }
        style |= caption ? kBorder : kDialogFrame;
    }
    if (flags & UWindow::kResizable) {
        style |= kThickFrame;
        if ((kind == kDocument || kind == kDesktop) && (flags & UWindow::kMaximizable))
            style |= kMaximizeBox | kSystemMenu;
    }
    if (flags & UWindow::kTopmost)
        style |= kTopmost;
    if (flags & UWindow::kNeverActivate)
        style |= kNoActivate;
    if (kind == kPanel || kind == kPopup) {
        style |= kToolWindow | OsWindowStyle::kPopup;
    } else if (kind == kDocument) {
        if (inMdiMode())
            style |= kChild; // a document window lives in the MDI client
        else if (MsWindow::getWindowMode() == 3)
            style |= OsWindowStyle::kPopup;
        else
            style |= kAppWindow | ((flags & UWindow::kFramed) ? 0 : OsWindowStyle::kPopup);
    } else {
        style |= OsWindowStyle::kPopup;
    }
    return style;
}

// The parent a window of the kind gets when the caller names none (creation, step 5).
OsWindow* defaultParent(UWindow* window, int32_t kind)
{
    if (kind == kDesktop)
        return nullptr;
    if (inMdiMode() && kind == kDocument)
        return findNative(MsWindow::getMdiClient());
    OsWindow* parent = nullptr;
    if (UWindow* owner = window->getOwner()) {
        parent = owner->getNativeWindow();
        if (owner->getWindowKind() == kChildKind)
            parent = topLevelOf(parent);
    }
    if (!parent)
        parent = findNative(MsWindow::getWindowMode() == 3 ? MsWindow::findToolWindowRoot() : MsWindow::getFrameWindow());
    return parent;
}

// Where rect (outer size) lies when centred in area.
Point centredIn(const Rect& rect, const Rect& area)
{
    return Point(area.left + (area.getWidth() - rect.getWidth()) / 2, area.top + (area.getHeight() - rect.getHeight()) / 2);
}

// The window's client size limits as the native window takes them (0 for an open bound).
OsSizeLimits nativeLimits(const URect& limits)
{
    return OsSizeLimits{std::max(0, limits.left), std::max(0, limits.top), std::max(0, limits.right),
                        std::max(0, limits.bottom)};
}

} // namespace

// ---- creation and lifetime ----

IPlatformWindow* MsWindow::create(UWindow* window, NativeHandle parentHandle)
{
    if (!window)
        return nullptr;
    OsDisplay& display = OsDisplay::instance();
    uint32_t flags = window->getStyleFlags();
    int32_t kind = window->getWindowKind();

    // A document window whose size limits fix one side cannot be maximised in the MDI client.
    if (kind == kDocument && inMdiMode() && (flags & UWindow::kMaximizable) && (flags & UWindow::kResizable)) {
        const URect& limits = window->getSizeLimits();
        if ((limits.left > 0 && limits.left == limits.right) || (limits.top > 0 && limits.top == limits.bottom)) {
            flags &= ~uint32_t(UWindow::kMaximizable);
            window->setStyleFlags(flags);
        }
    }

    registerWindowClasses();
    OsWindowParams params;
    params.clientRect = window->getFrameRect();
    params.title = toUtf8(window->getTitle());
    params.className = kWindowClass;
    params.icon = windowClasses().icon;
    params.sizeLimits = nativeLimits(window->getSizeLimits());
    if (kind == kChildKind) {
        params.style = OsWindowStyle::kChild;
        if (flags & UWindow::kOwnDeviceContext)
            params.className = kOwnDcWindowClass;
        params.parent = findNative(parentHandle);
        if (!params.parent)
            return nullptr;
    } else {
        params.style = topLevelStyle(flags, kind);
        params.parent = parentHandle ? findNative(parentHandle) : defaultParent(window, kind);
        if ((params.style & OsWindowStyle::kChild) && !params.parent)
            params.style &= ~OsWindowStyle::kChild;
        if (kind == kDocument && inMdiMode())
            params.className = kMdiWindowClass;
    }

    std::unique_ptr<OsWindow> native = display.createWindow(params, nullptr);
    if (!native)
        return nullptr;

    std::unique_ptr<OsWindow> grip;
    if (kind != kChildKind && (flags & UWindow::kResizable) && (flags & UWindow::kSizeGrip)) {
        OsWindowParams gripParams;
        gripParams.style = OsWindowStyle::kChild;
        gripParams.parent = native.get();
        Rect client = native->clientRect();
        gripParams.clientRect = Rect(client.getWidth() - OsMetric::kScrollBar, client.getHeight() - OsMetric::kScrollBar,
                                     client.getWidth(), client.getHeight());
        grip = display.createWindow(gripParams, nullptr);
        if (grip)
            grip->show(OsShowCommand::showNoActivate);
    }

    OsWindowParams tipParams;
    tipParams.style = OsWindowStyle::kPopup | OsWindowStyle::kToolWindow | OsWindowStyle::kNoActivate |
                      OsWindowStyle::kTopmost | OsWindowStyle::kInputTransparent;
    tipParams.parent = native.get();
    tipParams.className = "tooltips_class32";
    std::unique_ptr<OsWindow> tips = display.createWindow(tipParams, nullptr);

    auto* result = new MsWindow(window, std::move(native), std::move(grip), std::move(tips));
    result->trimSystemMenu(flags);
    if (MsMdiClient* client = MsMdiClient::instance(); client && kind == kDocument && params.parent == client->getNativeWindow())
        client->childCreated(result);
    // A child window is created visible.
    if (kind == kChildKind)
        result->native_->show(OsShowCommand::showNoActivate);
    return result;
}

// The grip in the bottom right corner of a resizable window: drawn as the raised ridges of a
// size grip, it sizes the window while the primary button drags it; keys typed while the pointer
// is over it are the window's.
class MsSizeGrip final : public OsWindowListener
{
public:
    MsSizeGrip(OsWindow& top, UWindow& window) : top_(top), window_(window) {}

    void onPaint(OsWindow& grip, OsGraphics& g, const Rect&) override
    {
        const Rect area = grip.clientRect();
        const int32_t w = area.getWidth();
        const int32_t h = area.getHeight();
        OsBrush face;
        face.color = osRgb(0xF0, 0xF0, 0xF0);
        g.fillRect(Rect(0, 0, w, h), face);
        // Three ridges, each a light line above two shaded ones, towards the corner.
        const OsColorRef light = osRgb(0xFF, 0xFF, 0xFF);
        const OsColorRef shade = osRgb(0xA0, 0xA0, 0xA0);
        for (int32_t ridge = 1; ridge <= 3; ++ridge) {
            const int32_t reach = 4 * ridge;
            const OsColorRef colours[] = {light, shade, shade};
            for (int32_t line = 0; line < 3; ++line) {
                OsPen pen;
                pen.color = colours[line];
                g.setPen(pen);
                const int32_t d = reach - line;
                g.moveTo(Point(w - 1, h - 1 - d));
                g.lineTo(Point(w - 1 - d, h - 1));
            }
        }
    }
    void onMouse(OsWindow& grip, const OsMouseEvent& event) override
    {
        if (event.type == OsMouseEventType::down && event.button == OsButton::kLeft) {
            dragging_ = true;
            start_ = event.screen;
            startRect_ = top_.clientRect();
            grip.setMouseCapture(true);
            return;
        }
        if (!dragging_)
            return;
        if (event.type == OsMouseEventType::up || !(event.buttons & OsButton::kLeft)) {
            dragging_ = false;
            grip.setMouseCapture(false);
            return;
        }
        if (event.type != OsMouseEventType::moved)
            return;
        // The event's own screen point: the grip moves with the corner it sizes, and asking the
        // server where the grip is now would cost a round trip for every motion.
        const Point& now = event.screen;
        URect proposed(0, 0, startRect_.getWidth() + now.x - start_.x, startRect_.getHeight() + now.y - start_.y);
        window_.constrainSize(proposed);
        top_.setClientRect(Rect(startRect_.left, startRect_.top, startRect_.left + std::max(1, proposed.getWidth()),
                                startRect_.top + std::max(1, proposed.getHeight())));
    }
    bool onKey(OsWindow&, const OsKeyEvent& event) override
    {
        OsWindowListener* listener = top_.listener();
        return listener && listener->onKey(top_, event);
    }

private:
    OsWindow& top_;
    UWindow& window_;
    bool dragging_ = false;
    Point start_;
    Rect startRect_;
};

MsWindow::MsWindow(UWindow* window, std::unique_ptr<OsWindow> native, std::unique_ptr<OsWindow> sizeGrip,
                   std::unique_ptr<OsWindow> tooltipWindow)
    : window_(window), native_(native.release()), sizeGrip_(sizeGrip.release()),
      ownsNative_(true), kind_(window->getWindowKind())
{
    tooltip_ = &ownTooltip_.emplace(std::move(tooltipWindow), native_);
    native_->setUserData(this);
    native_->setListener(this);
    if (sizeGrip_) {
        gripHandler_ = std::make_unique<MsSizeGrip>(*native_, *window);
        sizeGrip_->setListener(gripHandler_.get());
        sizeGrip_->setCursor("se-resize");
        sizeGrip_->invalidate(Rect(0, 0, OsMetric::kScrollBar, OsMetric::kScrollBar));
    }
    // Drags over the window reach it through its drop target.
    OleDropTarget::registerDragDrop(native_, IPtr<OleDropTarget>::adopt(new OleDropTarget(window)).get());
    syncFrame();
}

MsWindow::MsWindow(const MsWindow& other)
    : CmObject(other), window_(other.window_), native_(other.native_), sizeGrip_(other.sizeGrip_),
      tooltip_(other.tooltip_), ownsNative_(false), kind_(other.kind_), modalState_(other.modalState_),
      systemMenu_(other.systemMenu_)
{
}

MsWindow::~MsWindow()
{
    if (!ownsNative_)
        return;
    if (MsMdiClient* client = MsMdiClient::clientOf(this))
        client->childDestroyed(this);
    // A modal window that goes is no longer modal: the lists must not keep it.
    if (modalState_ != kNotModal)
        setModalState(kNotModal);
    ownTooltip_.reset();
    delete sizeGrip_;
    OleDropTarget::revokeDragDrop(native_);
    native_->setUserData(nullptr);
    native_->setListener(nullptr);
    delete native_;
}

tresult MsWindow::queryInterface(const uint8_t* iid, void** obj)
{
    if (IPlatformWindow::iid().equals(iid) || IPlatformWindow::tooltipIid().equals(iid)) {
        addRef();
        *obj = static_cast<IPlatformWindow*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

MsWindow* MsWindow::toMsWindow(FUnknown* platform)
{
    CmObject* object = toCmObject(platform);
    return object && object->isTypeOf("MsWindow", true) ? static_cast<MsWindow*>(object) : nullptr;
}

MsWindow* MsWindow::fromNative(OsWindow* native)
{
    return native ? static_cast<MsWindow*>(native->userData()) : nullptr;
}

// ---- process-wide state ----

void MsWindow::registerWindowClasses()
{
    WindowClasses& classes = windowClasses();
    if (classes.registered)
        return;
    classes.registered = true;
    IPtr<RawResourceRef> resource = IPtr<RawResourceRef>::adopt(new RawResourceRef(nullptr, ConstString(kClassIconResource)));
    if (resource->getSize() > 0) {
        IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(resource.get(), 0));
        classes.icon = iconOf(*bitmap);
    }
}

void MsWindow::unregisterWindowClasses()
{
    windowClasses() = WindowClasses();
}

bool MsWindow::isWindowClassRegistered(const char* name)
{
    if (!windowClasses().registered || !name)
        return false;
    std::string_view n(name);
    return n == kWindowClass || n == kMdiWindowClass || n == kOwnDcWindowClass;
}

std::shared_ptr<const OsIcon> MsWindow::getClassIcon()
{
    return windowClasses().icon;
}

void MsWindow::setAnimation(uint32_t flags, int32_t milliseconds)
{
    animation() = Animation{flags, std::max(0, milliseconds)};
}

uint32_t MsWindow::getAnimationFlags()
{
    return animation().flags;
}

int32_t MsWindow::getAnimationTime()
{
    return animation().milliseconds;
}

Rect MsWindow::animationReveal(uint32_t flags, int32_t width, int32_t height, double progress)
{
    progress = std::clamp(progress, 0.0, 1.0);
    Rect all(0, 0, width, height);
    if (flags & kAnimateBlend)
        return all;
    int32_t w = int32_t(width * progress);
    int32_t h = int32_t(height * progress);
    if (flags & kAnimateCenter) {
        int32_t left = (width - w) / 2;
        int32_t top = (height - h) / 2;
        return Rect(left, top, left + w, top + h);
    }
    Rect r = all;
    if (flags & kAnimateLeftToRight)
        r.right = w;
    else if (flags & kAnimateRightToLeft)
        r.left = width - w;
    if (flags & kAnimateTopToBottom)
        r.bottom = h;
    else if (flags & kAnimateBottomToTop)
        r.top = height - h;
    return r;
}

void MsWindow::setApplicationFrame(int32_t windowMode, NativeHandle frameWindow, NativeHandle mdiClient)
{
    frameState() = FrameState{windowMode, frameWindow, mdiClient};
}

int32_t MsWindow::getWindowMode()
{
    return frameState().windowMode;
}

NativeHandle MsWindow::getFrameWindow()
{
    return frameState().frameWindow;
}

NativeHandle MsWindow::getMdiClient()
{
    const FrameState& state = frameState();
    return state.windowMode == 0 ? state.mdiClient : 0;
}

NativeHandle MsWindow::findToolWindowRoot()
{
    for (OsWindow* w : OsDisplay::instance().topLevelWindows())
        if (w->isVisible() && (w->style() & OsWindowStyle::kToolWindow) && w->userData())
            return topLevelOf(w)->nativeHandle();
    return 0;
}

UWindow* MsWindow::getModalRootWindow()
{
    return gModalRoot;
}

void MsWindow::setModalRootWindow(UWindow* window)
{
    gModalRoot = window;
}

// ---- IPlatformWindow ----

bool MsWindow::getMousePosition(UPoint& where) const
{
    where = UPoint(native_->mousePosition());
    return true;
}

void MsWindow::show(bool state)
{
    MsMdiClient* client = MsMdiClient::clientOf(this);
    if (!state) {
        native_->show(OsShowCommand::hide);
        if (client)
            client->childShown(this, false);
        return;
    }
    uint32_t flags = window_->getStyleFlags();
    if (flags & UWindow::kAnimated) {
        animateShow();
    } else {
        OsShowCommand command = OsShowCommand::show;
        if (!native_->isEnabled() || (flags & UWindow::kNeverActivate))
            command = OsShowCommand::showNoActivate;
        else if (window_->isMaximized())
            command = OsShowCommand::showMaximized;
        else if (window_->isMinimized())
            command = OsShowCommand::showMinimized;
        native_->show(command);
    }
    if (client)
        client->childShown(this, true);
    if (kind_ != kChildKind && native_->isEnabled() && !(flags & UWindow::kNeverActivate)) {
        if (flags & UWindow::kTopmost)
            native_->setStyleBits(OsWindowStyle::kTopmost, true);
        if (client)
            client->activate(this);
        else if (inMdiMode() && kind_ == kDocument)
            native_->toFront();
    }
}

void MsWindow::animateShow()
{
    const Animation settings = animation();
    const uint32_t flags = settings.flags;
    const bool blend = (flags & kAnimateBlend) != 0;
    const bool reveals = (flags & (kAnimateCenter | kAnimateLeftToRight | kAnimateRightToLeft | kAnimateTopToBottom |
                                   kAnimateBottomToTop)) != 0;
    const OsShowCommand command = (flags & kAnimateActivate) ? OsShowCommand::show : OsShowCommand::showNoActivate;
    if ((!blend && !reveals) || settings.milliseconds <= 0 || native_->isVisible()) {
        native_->show(command);
        return;
    }
    // Each frame is the window's own shape (or opacity) limited to what the animation shows so far;
    // both are put back when it ends.
    const uint8_t opacity = native_->opacity();
    std::optional<OsRegion> shape;
    if (const OsRegion* own = native_->shape())
        shape = *own;
    const Rect client = native_->clientRect();
    auto frame = [&](double progress) {
        if (blend) {
            native_->setOpacity(uint8_t(opacity * progress));
            return;
        }
        OsRegion part(animationReveal(flags, client.getWidth(), client.getHeight(), progress));
        if (shape)
            part.combine(*shape, OsRegionOp::intersect);
        native_->setShape(&part);
    };
    IPtr<MsWindow> keep(this);
    frame(0.0);
    native_->show(command);
    native_->update();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double duration = double(settings.milliseconds);
    for (;;) {
        double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (elapsed >= duration)
            break;
        frame(elapsed / duration);
        native_->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (blend)
        native_->setOpacity(opacity);
    else
        native_->setShape(shape ? &*shape : nullptr);
    native_->invalidateAll();
    native_->update();
}

void MsWindow::trimSystemMenu(uint32_t flags)
{
    systemMenu_ = {kScRestore, kScMove, kScSize, kScMinimize, kScMaximize, kScClose};
    auto drop = [this](uint32_t id) { systemMenu_.erase(std::remove(systemMenu_.begin(), systemMenu_.end(), id), systemMenu_.end()); };
    if (kind_ != kDocument && kind_ != kDesktop) {
        drop(kScRestore);
        drop(kScMaximize);
        drop(kScMinimize);
    } else if (kind_ == kDocument && !(flags & UWindow::kMaximizable)) {
        drop(kScMaximize);
    }
    auto has = [this](uint32_t id) { return std::find(systemMenu_.begin(), systemMenu_.end(), id) != systemMenu_.end(); };
    uint32_t commands = 0;
    if (has(kScRestore))
        commands |= OsSystemCommand::kRestore;
    if (has(kScMove))
        commands |= OsSystemCommand::kMove;
    if (has(kScSize))
        commands |= OsSystemCommand::kSize;
    if (has(kScMinimize))
        commands |= OsSystemCommand::kMinimize;
    if (has(kScMaximize))
        commands |= OsSystemCommand::kMaximize;
    if (has(kScClose))
        commands |= OsSystemCommand::kClose;
    native_->setSystemCommands(commands);
}

void MsWindow::setTitle(const ConstString& title)
{
    native_->setTitle(toUtf8(title));
    // The frame's caption names the maximised document window.
    if (MsMdiClient* client = MsMdiClient::instance())
        if (MsMdiClient::clientOf(this) || native_->nativeHandle() == getFrameWindow())
            client->updateFrameTitle();
}

void MsWindow::setPositionAndSize(const UPoint& position, const UPoint& clientSize)
{
    if (inMdiMode() && kind_ == kDocument && window_->isMaximized())
        return;
    native_->setClientRect(Rect(position.x, position.y, position.x + clientSize.x, position.y + clientSize.y));
}

void MsWindow::update()
{
    native_->update();
}

void MsWindow::placeOnScreen()
{
    if (kind_ == kDocument && getWindowMode() == 0 && window_->isMaximized())
        return;
    OsDisplay& display = OsDisplay::instance();
    Rect outer = native_->outerRect();
    Rect client = native_->clientRect();
    Point target(outer.left, outer.top);
    std::vector<OsMonitor> monitors = display.monitors();
    OsWindow* frame = findNative(getFrameWindow());
    if (inMdiMode() && kind_ == kDocument) {
        if (OsWindow* mdi = findNative(getMdiClient())) {
            Rect area(0, 0, mdi->clientRect().getWidth(), mdi->clientRect().getHeight());
            if (!area.isEmpty())
                target = centredIn(outer, area);
        }
    } else if (monitors.size() >= 2 && getWindowMode() == 0 && (!frame || !frame->isVisible())) {
        const OsMonitor* primary = &monitors.front();
        for (const OsMonitor& m : monitors)
            if (m.primary)
                primary = &m;
        target = centredIn(outer, primary->rect);
    } else if (monitors.size() == 1) {
        target = centredIn(outer, display.virtualScreen());
    } else {
        // On the monitor under the mouse, else the primary one.
        Point mouse = display.mousePosition();
        const OsMonitor* chosen = nullptr;
        for (const OsMonitor& m : monitors)
            if (m.rect.pointInside(mouse))
                chosen = &m;
        if (!chosen)
            for (const OsMonitor& m : monitors)
                if (m.primary)
                    chosen = &m;
        target = centredIn(outer, (chosen ? chosen : &monitors.front())->rect);
    }
    Point shift(target.x - outer.left, target.y - outer.top);
    native_->setClientRect(Rect(client.left + shift.x, client.top + shift.y, client.right + shift.x, client.bottom + shift.y));
}

void MsWindow::toFront()
{
    if (MsMdiClient* client = MsMdiClient::clientOf(this))
        client->activate(this);
    else
        native_->toFront();
}

void MsWindow::setEnabled(bool enable)
{
    native_->setEnabled(enable);
    if (enable && kind_ == kDesktop)
        native_->toFront();
}

void MsWindow::invalidateRect(const URect& rect)
{
    native_->invalidate(rect);
}

void MsWindow::drawSizeGripCorner(const URect&)
{
    // The grip here is exactly as wide as the corner it sits in: no margin is left to fill.
}

void MsWindow::setSizeState(int32_t flags)
{
    if (MsMdiClient* client = MsMdiClient::clientOf(this)) {
        client->setChildSizeState(this, (flags & 1) ? UWindow::kMinimized : (flags & 2) ? UWindow::kMaximized : UWindow::kRestored);
        return;
    }
    if (flags & 1) {
        if (native_->sizeState() == OsSizeState::maximized)
            native_->setSizeState(OsSizeState::restored);
        native_->setSizeState(OsSizeState::minimized);
    } else if (flags & 2) {
        native_->setSizeState(OsSizeState::maximized);
    } else {
        native_->setSizeState(OsSizeState::restored);
    }
}

NativeHandle MsWindow::getNativeHandle()
{
    return native_->nativeHandle();
}

void MsWindow::clientToScreen(UPoint& point)
{
    Point p = native_->clientToScreen(point);
    point.x = p.x;
    point.y = p.y;
}

void MsWindow::setWindowFlag(uint32_t flag, bool state)
{
    if (flag == UWindow::kMaximizable)
        native_->setStyleBits(OsWindowStyle::kMaximizeBox, state);
}

bool MsWindow::isLayered() const
{
    return native_->opacity() != 255 || native_->colorKey().has_value();
}

void MsWindow::setAlpha(float alpha)
{
    if (alpha >= 1.0f) {
        // Leaving the layered style also drops a colour key.
        native_->setOpacity(255);
        native_->setColorKey(std::nullopt);
        return;
    }
    native_->setOpacity(uint8_t(std::max(0.0f, alpha) * 255.0f));
}

void MsWindow::setSizeLimits(const URect& limits)
{
    native_->setSizeLimits(nativeLimits(limits));
}

void MsWindow::setTransparentColor(const UColor& color)
{
    if (color.getRGB() == 0xFFFFFF) {
        native_->setOpacity(255);
        native_->setColorKey(std::nullopt);
        return;
    }
    if (!isLayered())
        native_->setColorKey(osRgb(uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8)));
}

void MsWindow::scrollRect(const URect& rect, const UPoint& delta)
{
    native_->scroll(rect, delta);
}

void MsWindow::getPosition(bool keep, UPoint& position)
{
    if (!inMdiMode())
        return;
    Rect outer = native_->outerRect();
    if (kind_ == kDocument) {
        position = UPoint(native_->clientToScreen(Point(outer.left - native_->clientRect().left,
                                                         outer.top - native_->clientRect().top)));
        return;
    }
    if (keep)
        return;
    OsWindow* mdi = findNative(getMdiClient());
    if (!mdi)
        return;
    Point p = mdi->screenToClient(Point(outer.left, outer.top));
    position = UPoint(std::max(0, p.x), std::max(0, p.y));
}

void MsWindow::setModalState(int32_t state)
{
    if (state == modalState_ || kind_ == kDocument)
        return;
    std::vector<MsWindow*>& modal = modalWindows();
    OsWindow* frame = findNative(getFrameWindow());
    if (state == kNotModal) {
        modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
        if (UDesktop* desktop = UDesktop::peek())
            desktop->countNativeModal(false);
        if (!modal.empty()) {
            MsWindow* top = modal.front();
            gModalRoot = top->window_;
            top->window_->setEnabled(true);
            top->window_->activate();
            if (!isInside(OsDisplay::instance().focusWindow(), top->native_))
                top->native_->setFocus();
        } else {
            gModalRoot = nullptr;
            if (frame)
                frame->setEnabled(true);
            for (NativeHandle handle : disabledWindows())
                if (OsWindow* w = findNative(handle))
                    w->setEnabled(true);
            disabledWindows().clear();
        }
        modalState_ = kNotModal;
        return;
    }
    bool wasModal = modalState_ != kNotModal;
    modalState_ = state;
    if (!wasModal) {
        // Any capture ends, whichever window holds it (a native button of another window held
        // down among them), so that the mouse reaches the modal window.
        if (OsWindow* captured = OsDisplay::instance().captureWindow())
            captured->setMouseCapture(false);
        UDesktop::instance()->countNativeModal(true);
        if (!modal.empty()) {
            modal.front()->window_->setEnabled(false);
        } else {
            if (frame)
                frame->setEnabled(false);
            std::vector<NativeHandle>& disabled = disabledWindows();
            for (OsWindow* w : OsDisplay::instance().topLevelWindows())
                if (w != native_ && w != frame && w != getTooltipWindow() && w->isVisible() && w->isEnabled())
                    disabled.push_back(w->nativeHandle());
            for (NativeHandle handle : disabled)
                findNative(handle)->setEnabled(false);
        }
        // The newest modal window is the one that must stay enabled.
        gModalRoot = window_;
        native_->toFront();
        if (!isInside(OsDisplay::instance().focusWindow(), native_))
            native_->setFocus();
        modal.insert(modal.begin(), this);
    }
    if (state == kModalNoLoop) {
        native_->update();
        return;
    }
    // The nested loop: this object stays alive until the state leaves kModalLoop. Messages and
    // timers go on in it; it ends early when the loop is told to stop (a lost connection to the
    // windowing system among the reasons), the caller then ending the state.
    IPtr<MsWindow> keep(this);
    UEventLoop& loop = UEventLoop::instance();
    while (modalState_ == kModalLoop && loop.dispatchOne()) {
    }
}

void MsWindow::setMouseCapture(bool capture)
{
    native_->setMouseCapture(capture);
}

const std::vector<MsWindow::Tooltip>& MsWindow::getTooltips() const
{
    static const std::vector<Tooltip> none;
    return tooltip_ ? tooltip_->getTools() : none;
}

bool MsWindow::addTooltip(UView* view, const ConstString& text)
{
    if (!tooltip_ || !tooltip_->getWindow() || !view)
        return false;
    Tooltip tool;
    tool.view = view;
    URect visible;
    view->getVisibleRect(visible);
    UPoint origin(0, 0);
    view->localToWindow(origin);
    tool.rect = Rect(visible.left + origin.x, visible.top + origin.y, visible.right + origin.x, visible.bottom + origin.y);
    tool.text = String(text);
    // The tip's colours are the view's scheme's tooltip colours.
    if (UScheme* scheme = view->getScheme()) {
        auto native = [](const UColor& c) { return osRgb(uint8_t(c.red >> 8), uint8_t(c.green >> 8), uint8_t(c.blue >> 8)); };
        tool.background = native(scheme->getColor(kSchemeTooltipBack));
        tool.textColor = native(scheme->getColor(kSchemeTooltipText));
    }
    // At most half the width of the monitor under the view.
    UPoint screen(0, 0);
    view->localToScreen(screen);
    tool.maxWidth = 1000;
    for (const OsMonitor& m : OsDisplay::instance().monitors())
        if (m.rect.pointInside(screen)) {
            tool.maxWidth = m.rect.getWidth() / 2;
            break;
        }
    tooltip_->addTool(tool);
    return true;
}

bool MsWindow::removeTooltip(UView* view)
{
    if (!tooltip_ || !tooltip_->getWindow())
        return false;
    tooltip_->removeTool(view);
    return true;
}

bool MsWindow::getRestoredRect(URect& rect)
{
    rect = URect(native_->restoredRect());
    return true;
}

// ---- the window procedure ----

void MsWindow::syncFrame()
{
    if (native_->sizeState() == OsSizeState::minimized)
        return;
    Rect outer = native_->outerRect();
    Rect client = native_->clientRect();
    Point offset(client.left - outer.left, client.top - outer.top);
    if (kind_ == kChildKind) {
        if (!native_->parent())
            return;
        offset = Point(0, 0);
    }
    window_->setPlatformFrame(URect(outer), URect(offset.x, offset.y, offset.x + client.getWidth(), offset.y + client.getHeight()));
}

void MsWindow::placeSizeGrip()
{
    if (!sizeGrip_)
        return;
    if (native_->sizeState() == OsSizeState::maximized) {
        sizeGrip_->show(OsShowCommand::hide);
        return;
    }
    Rect client = native_->clientRect();
    sizeGrip_->setClientRect(Rect(client.getWidth() - OsMetric::kScrollBar, client.getHeight() - OsMetric::kScrollBar,
                                  client.getWidth(), client.getHeight()));
    sizeGrip_->show(OsShowCommand::showNoActivate);
}

void MsWindow::onPaint(OsWindow&, OsGraphics&, const Rect& area)
{
    IPtr<MsWindow> keep(this);
    UPoint origin(0, 0);
    UDrawDevice* device = window_->getDrawDevice(origin);
    if (!device)
        return;
    URect saved;
    device->getClipRect(saved);
    if (window_->getStyleFlags() & UWindow::kOwnDeviceContext) {
        // Painted whole and straight, without filling the background first.
        URect bounds;
        window_->getBounds(bounds);
        device->setClipRect(bounds);
        window_->draw(bounds);
    } else {
        // The device is limited to the area being painted, as a paint context would be.
        device->setClipRect(URect(area));
        {
            UDrawPort port(window_);
            port.setBrush(window_->getBackgroundBrush());
            port.fillRect(URect(area));
        }
        window_->draw(URect(area));
    }
    device->setClipRect(saved);
    device->release();
}

void MsWindow::onMouse(OsWindow&, const OsMouseEvent& event)
{
    // A handler may close the window: the tooltip is told with the object still alive.
    IPtr<MsWindow> keep(this);
    switch (event.type) {
    case OsMouseEventType::moved:
        // The desktop's capture window is the one that follows the mouse.
        if (UDesktop* desktop = UDesktop::peek()) {
            UWindow* capture = desktop->getCaptureWindow();
            OsWindow* native = capture && capture != window_ ? capture->getNativeWindow() : nullptr;
            if (native) {
                native->setMouseCapture(true);
                break;
            }
        }
    {
        // The handler may close the window; the cursor is asked of the view under the mouse
        // after it, as a set-cursor request follows the move, but not while a button is held.
        IPtr<UWindow> owner(window_);
        window_->onMouseEvent(UWindow::kMouseMoved, UPoint(event.point), event.buttons, event.modifiers);
        if (event.buttons == 0 && owner->isShown())
            owner->adjustCursorAt(UPoint(event.point));
        if (tooltip_)
            tooltip_->relay(event);
        break;
    }
    case OsMouseEventType::left:
        if (tooltip_)
            tooltip_->relay(event);
        window_->onMouseEvent(UWindow::kMouseLeft, UPoint(0, 0), 0, 0);
        break;
    case OsMouseEventType::down:
        // Presses while a Windows key or the Apps key is held belong to the system.
        if ((event.modifiers & OsModifier::kMeta) || OsDisplay::instance().isKeyHeld(OsVirtualKey::kApps))
            return;
        if (tooltip_)
            tooltip_->relay(event);
        // A press in a document window of the frame activates it first.
        if (MsMdiClient* client = MsMdiClient::clientOf(this); client && client->getActiveChild() != window_)
            client->activate(this);
        window_->onMouseEvent(UWindow::kMouseDown, UPoint(event.point), event.button, event.modifiers);
        break;
    case OsMouseEventType::up:
        if (tooltip_)
            tooltip_->relay(event);
        window_->onMouseEvent(UWindow::kMouseUp, UPoint(event.point), event.button, event.modifiers);
        break;
    case OsMouseEventType::wheel:
    case OsMouseEventType::horizontalWheel: {
        // The views read Shift and Ctrl for the turn from the controller, which hears no key
        // pressed or let go while another program had the keys (the wheel turns the window under
        // the pointer, focused or not): the keys the event carries count.
        if (UController* controller = UController::instance())
            controller->setModifiers(event.modifiers);
        // Turns go to the desktop's wheel routing in whole notches (120 units). A fine wheel's
        // smaller turns add up until they make one; a turn the other way starts afresh.
        const bool sideways = event.type == OsMouseEventType::horizontalWheel;
        OsWheelSteps& steps = sideways ? horizontalWheelSteps_ : wheelSteps_;
        const int32_t notches = steps.take(event.wheelDelta, MsEventHandler::kWheelNotch);
        if (notches != 0)
            UDesktop::instance()->routeWheel(sideways ? double(notches) : 0, sideways ? 0 : double(notches),
                                             UPoint(event.point), window_);
        break;
    }
    }
}

namespace {

// Virtual-key codes of the named key types 1 to 71, in type order; 0 where no key gives it. Enter
// shares Return's, which the search by virtual key finds first.
constexpr uint8_t kNamedKeys[UKeyType::kLastNamed] = {
    0x08, 0x09, 0x0C, 0x0D, 0x13, 0x1B, 0x20, 0x00, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x21, 0x22, 0x29, 0x2A,
    0x0D, 0x2C, 0x2D, 0x2E, 0x2F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C,
    0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x90, 0x91, 0x10,
    0x11, 0x12, 0x92, 0x5D, 0xB3, 0xB2, 0xB1, 0xB0, 0xAF, 0xAE, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82};

} // namespace

uint8_t MsWindow::virtualKeyOf(const UKeyCode& key)
{
    if (key.type >= 1 && key.type <= UKeyType::kLastNamed)
        return kNamedKeys[key.type - 1];
    char16_t c = key.character;
    if (key.type >= UKeyType::kCharacterKey)
        c = char16_t('0' + (key.type - UKeyType::kCharacterKey));
    if (c >= u'a' && c <= u'z')
        c = char16_t(c - u'a' + u'A');
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
        return uint8_t(c);
    return 0;
}

uint8_t MsWindow::keypadTypeOf(const OsKeyEvent& event)
{
    if (!event.keypad)
        return UKeyType::kNone;
    switch (event.virtualKey) {
    case 0x0D:
        return UKeyType::kEnter;
    case 0x2D: // Insert
        return UKeyType::kPad0;
    case 0x23: // End
        return UKeyType::kPad0 + 1;
    case 0x28: // Down
        return UKeyType::kPad0 + 2;
    case 0x22: // Page Down
        return UKeyType::kPad0 + 3;
    case 0x25: // Left
        return UKeyType::kPad0 + 4;
    case 0x0C: // Clear
        return UKeyType::kPad0 + 5;
    case 0x27: // Right
        return UKeyType::kPad0 + 6;
    case 0x24: // Home
        return UKeyType::kPad0 + 7;
    case 0x26: // Up
        return UKeyType::kPad0 + 8;
    case 0x21: // Page Up
        return UKeyType::kPad0 + 9;
    case 0x2E: // Delete
        return UKeyType::kPadDecimal;
    default:
        return UKeyType::kNone;
    }
}

UKeyCode MsWindow::keyCodeOf(const OsKeyEvent& event)
{
    UKeyCode key;
    key.modifiers = uint8_t(event.modifiers & (UModifier::kShift | UModifier::kAlt | UModifier::kCtrl | UModifier::kMeta));
    uint8_t vk = event.virtualKey;
    // The side-specific modifier keys count as the plain ones.
    if (vk == 0xA0 || vk == 0xA1)
        vk = 0x10;
    else if (vk == 0xA2 || vk == 0xA3)
        vk = 0x11;
    else if (vk == 0xA4 || vk == 0xA5)
        vk = 0x12;
    // Digit and letter keys have their own types beside the character they give.
    key.type = keypadTypeOf(event);
    if (key.type == UKeyType::kNone)
        key.type = UKeyCode::typeOfUpperCharacter(char16_t(vk));
    for (uint8_t i = 0; key.type == UKeyType::kNone && i < UKeyType::kLastNamed; ++i)
        if (kNamedKeys[i] == vk && vk != 0)
            key.type = uint8_t(i + 1);
    // Control characters give none, except tab, line feed and carriage return; a key whose text
    // is a control character (Ctrl+A) gives the character of the key alone.
    const char32_t c = event.character;
    const bool control = c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r';
    if (c != 0 && !control && c < 0x10000 && c != 0x7F)
        key.character = char16_t(c);
    else if (vk >= 'A' && vk <= 'Z')
        key.character = char16_t(vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9')
        key.character = char16_t(vk);
    return key;
}

bool MsWindow::onKey(OsWindow&, const OsKeyEvent& event)
{
    UController* controller = UController::instance();
    if (!controller)
        return false;
    IPtr<MsWindow> keep(this);
    UKeyCode key = keyCodeOf(event);
    // The modifier state follows the key's own change.
    uint32_t modifiers = key.modifiers;
    uint32_t own = key.type == UKeyType::kShiftKey     ? UModifier::kShift
                   : key.type == UKeyType::kControlKey ? UModifier::kCtrl
                   : key.type == UKeyType::kAltKey     ? UModifier::kAlt
                                                       : 0;
    modifiers = event.down ? (modifiers | own) : (modifiers & ~own);
    controller->setModifiers(modifiers);
    if (!event.down)
        return controller->keyUp(key);
    if (controller->keyDown(key))
        return true;
    // What no view took may be one of the frame's keys for its document windows.
    MsMdiClient* client = MsMdiClient::instance();
    if (client && (MsMdiClient::clientOf(this) || native_->nativeHandle() == getFrameWindow()))
        return client->handleKey(key);
    return false;
}

void MsWindow::onFocus(OsWindow&, bool gained)
{
    if (window_->isClosing())
        return;
    if (gained) {
        // A child window hands the focus to the framework window that owns its native parent.
        if (kind_ == kChildKind)
            if (MsWindow* parent = fromNative(native_->parent()))
                parent->native_->setFocus();
        return;
    }
    if (kind_ == kChildKind)
        return;
    UDesktop* desktop = UDesktop::peek();
    UView* focus = desktop ? desktop->getFocusView() : nullptr;
    if (focus && focus->getWindow() == window_ && !isInside(OsDisplay::instance().focusWindow(), native_))
        desktop->setFocusView(nullptr);
}

void MsWindow::onActivate(OsWindow&, bool active)
{
    IPtr<MsWindow> keep(this);
    // The application is active while one of its windows is: activation passing to another
    // program's window (or to none) deactivates it. As the application's activation message
    // does, this comes before the window's own, so a key still held goes up to the view that
    // has the focus yet.
    if (active) {
        MsEventHandler::instance().applicationActivated(true);
    } else {
        OsWindow* now = OsDisplay::instance().activeWindow();
        if (!now || !fromNative(now))
            MsEventHandler::instance().applicationActivated(false);
    }
    if (window_->isShown() && !window_->isClosing())
        window_->setActive(active);
    if (MsMdiClient* client = MsMdiClient::instance(); client && native_->nativeHandle() == getFrameWindow())
        client->frameActivated(active);
}

void MsWindow::onFrameChanged(OsWindow&)
{
    syncFrame();
    placeSizeGrip();
    if (MsMdiClient* client = MsMdiClient::instance(); client && native_->nativeHandle() == getFrameWindow())
        client->fitToFrame();
}

void MsWindow::onSizeState(OsWindow&, OsSizeState state)
{
    int32_t framework = state == OsSizeState::minimized ? UWindow::kMinimized
                        : state == OsSizeState::maximized ? UWindow::kMaximized
                                                          : UWindow::kRestored;
    window_->onSizeStateChanged(framework);
    if (state == OsSizeState::minimized)
        return;
    // A frame sized in front while the application counts as inactive (its activation came
    // while it was still minimised) makes the application active.
    if (native_->nativeHandle() == getFrameWindow() && OsDisplay::instance().activeWindow() == native_)
        MsEventHandler::instance().applicationActivated(true);
    syncFrame();
    placeSizeGrip();
}

void MsWindow::onConstrainSize(OsWindow&, int32_t& width, int32_t& height)
{
    URect proposed(0, 0, width, height);
    if (!window_->constrainSize(proposed)) {
        width = proposed.getWidth();
        height = proposed.getHeight();
    }
}

void MsWindow::onCloseRequest(OsWindow&)
{
    window_->close(true);
}

bool MsWindow::setMenuStrip(int32_t height, IMenuStripHandler* handler)
{
    if (height < 0 || (height > 0 && !handler) || kind_ == kChildKind)
        return false;
    IPtr<MsWindow> keep(this);
    stripHandler_ = height > 0 ? handler : nullptr;
    // The native window tells the new client frame, which reaches the UWindow through
    // onFrameChanged.
    if (!native_->setMenuBand(height, height > 0 ? static_cast<OsMenuBandListener*>(this) : nullptr)) {
        stripHandler_ = nullptr;
        return false;
    }
    invalidateMenuStrip();
    return true;
}

void MsWindow::invalidateMenuStrip()
{
    const int32_t height = native_->menuBandHeight();
    if (height > 0)
        native_->invalidateMenuBand(Rect(0, 0, native_->clientRect().getWidth(), height));
}

void MsWindow::onBandPaint(OsWindow& window, OsGraphics& g, const Rect& area)
{
    if (stripHandler_)
        stripHandler_->drawMenuStrip(g, area, window.clientRect().getWidth());
}

void MsWindow::onBandMouse(OsWindow&, const OsMouseEvent& event)
{
    IPtr<MsWindow> keep(this);
    if (stripHandler_)
        stripHandler_->onMenuStripMouse(event);
}

} // namespace vorn
