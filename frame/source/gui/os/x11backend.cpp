// X11Display: the connection's windows, the event loop and dispatch, painting pending windows,
// monitors, the pointer and keyboard state, and cursors over Xlib.
#include "gui/os/x11backend.h"

#include "base/x11connection.h"
#include "gui/os/keytable.h"
#include "gui/os/osgraphics.h"
#include "gui/os/x11dragdrop.h"
#include "gui/os/x11window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace x11 {

std::atomic<int> lastXError{0};
Display* refusedFocusDisplay = nullptr;
unsigned long refusedFocusSerial = 0;

} // namespace x11

using x11::buttonsOf;
using x11::heldXCoordinate;
using x11::lastXError;
using x11::modifiersOf;
using x11::X11Cursor;

namespace {

void noteXError(Display* display, const X11Error& error)
{
    lastXError = error.code;
    if (error.request == X_SetInputFocus) {
        x11::refusedFocusDisplay = display;
        x11::refusedFocusSerial = error.serial;
    }
}

// The input method the environment names (XMODIFIERS) for the current locale; where that one
// does not run (a session's method stopped, a login from elsewhere), the locale's own, which
// composes the dead keys and the Compose key by the locale's table.
XIM openMethodOfLocale(Display* display)
{
    XSetLocaleModifiers("");
    if (XIM method = XOpenIM(display, nullptr, nullptr, nullptr))
        return method;
    XSetLocaleModifiers("@im=none");
    return XOpenIM(display, nullptr, nullptr, nullptr);
}

// The input method of the user's locale. Xlib takes the method's compose table (dead keys, the
// Compose key) and character set from the process's LC_CTYPE when the method opens, and keeps
// them; the program otherwise stays in the C locale, whose table holds only Latin-1. So LC_CTYPE
// is the user's while the method opens and is put back at once. Where Xlib does not know the
// user's locale, the method of the C locale. GUI thread.
XIM openInputMethod(Display* display)
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string kept = current ? current : "C";
    XIM method = nullptr;
    if (std::setlocale(LC_CTYPE, "") && XSupportsLocale())
        method = openMethodOfLocale(display);
    std::setlocale(LC_CTYPE, kept.c_str());
    if (!method)
        method = openMethodOfLocale(display);
    return method;
}

// A monochrome plane (rows of 16-bit units, leftmost pixel in the highest bit) as the bits of an
// X bitmap (rows of bytes, leftmost pixel in the lowest bit); pick chooses each pixel from the
// AND and XOR bits.
template <class Pick>
std::vector<char> bitmapOf(const OsCursorShape& shape, Pick pick)
{
    const int32_t stride = OsCursorShape::planeStride(shape.width);
    const int32_t rowBytes = (shape.width + 7) / 8;
    std::vector<char> bits(size_t(rowBytes) * size_t(shape.height), 0);
    for (int32_t y = 0; y < shape.height; ++y)
        for (int32_t x = 0; x < shape.width; ++x) {
            const size_t at = size_t(y) * size_t(stride) + size_t(x / 8);
            const int bit = 7 - x % 8;
            const bool a = (shape.andPlane[at] >> bit) & 1;
            const bool b = (shape.xorPlane[at] >> bit) & 1;
            if (pick(a, b))
                bits[size_t(y) * size_t(rowBytes) + size_t(x / 8)] |= char(1 << (x % 8));
        }
    return bits;
}

// The visual for the windows: a 24-bit true-colour one of red, green and blue from the top byte
// down (direct: its pixels are the surfaces' own), else the deepest other true-colour visual of
// 8 to 30 bits, the screen's default among those of that depth. The 32-bit visuals are left: a
// compositing manager shows their windows translucent where the pixels' alpha is below full.
bool chooseVisual(Display* dpy, XVisualInfo& chosen, bool& direct)
{
    const int screen = DefaultScreen(dpy);
    direct = XMatchVisualInfo(dpy, screen, 24, TrueColor, &chosen) && chosen.red_mask == 0xFF0000 &&
             chosen.green_mask == 0xFF00 && chosen.blue_mask == 0xFF;
    if (direct)
        return true;
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* list = XGetVisualInfo(dpy, VisualScreenMask | VisualClassMask, &wanted, &count);
    const VisualID standard = XVisualIDFromVisual(DefaultVisual(dpy, screen));
    bool found = false;
    for (int i = 0; list && i < count; ++i) {
        const XVisualInfo& v = list[i];
        if (v.depth < 8 || v.depth > 30)
            continue;
        if (!found || v.depth > chosen.depth || (v.depth == chosen.depth && v.visualid == standard)) {
            chosen = v;
            found = true;
        }
    }
    if (list)
        XFree(list);
    return found;
}

} // namespace

// ---- X11Display ----

std::unique_ptr<X11Display> X11Display::open(const char* name, std::string* failure, int32_t dropReadMs)
{
    Display* dpy = XOpenDisplay(name);
    if (!dpy) {
        if (failure)
            *failure = std::string("No X server answers at the display \"") + (name ? name : "") + "\"";
        return nullptr;
    }
    XVisualInfo info;
    bool direct = false;
    if (!chooseVisual(dpy, info, direct)) {
        XCloseDisplay(dpy);
        if (failure)
            *failure = std::string("The X display \"") + (name ? name : "") + "\" offers no true-colour visual";
        return nullptr;
    }
    const uint64_t errorRoute = routeX11Errors(dpy, &noteXError);
    // The display's queries of the server's extensions may find the server gone: a loss then
    // fails the open, it does not end the program.
    std::unique_ptr<X11Display> display(new X11Display(dpy));
    display->errorRoute_ = errorRoute;
    if (display->lost_.load()) {
        // Left open, and the display with it: closing a connection whose extension queries found
        // it lost frees Xext's records of those extensions twice. A failed open happens once.
        display.release();
        if (failure)
            *failure = std::string("The X server at the display \"") + (name ? name : "") + "\" went away";
        return nullptr;
    }
    display->visual_ = info.visual;
    display->depth_ = info.depth;
    int formatCount = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(dpy, &formatCount)) {
        for (int i = 0; i < formatCount; ++i)
            if (formats[i].depth == info.depth)
                display->bitsPerPixel_ = formats[i].bits_per_pixel;
        XFree(formats);
    }
    display->directPixels_ = direct;
    display->visualLevels_ = OsVisualLevels(info.red_mask, info.green_mask, info.blue_mask);
    display->colormap_ = XCreateColormap(dpy, display->root_, info.visual, AllocNone);
    display->dropHost_ = std::make_unique<X11DropHost>(*display, dropReadMs);
    return display;
}

X11Display::X11Display(Display* display) : display_(display)
{
    noteX11ConnectionLoss(display, lost_);
    screen_ = DefaultScreen(display);
    root_ = RootWindow(display, screen_);
    int major, minor;
    Bool pixmaps;
    shm_ = XShmQueryVersion(display, &major, &minor, &pixmaps) && ImageByteOrder(display) == LSBFirst;
    // Each query stops the opening at a loss it found: Xext's lookup of a further extension's
    // records crashes on a connection found lost, and open fails the open.
    if (lost_)
        return;
    int eventBase, errorBase;
    shape_ = XShapeQueryExtension(display, &eventBase, &errorBase);
    if (lost_)
        return;
    randr_ = XRRQueryExtension(display, &eventBase, &errorBase);
    if (lost_)
        return;
    inputMethod_ = openInputMethod(display);
    if (lost_)
        return;
    Bool supported;
    XkbSetDetectableAutoRepeat(display, True, &supported);
}

X11Display::~X11Display()
{
    dropHost_.reset();
    standardCursors_.clear();
    *alive_ = false;
    for (auto& c : cursors_)
        XFreeCursor(display_, c.second);
    if (inputMethod_)
        XCloseIM(static_cast<XIM>(inputMethod_));
    XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
    stopRoutingX11Errors(errorRoute_);
}

unsigned long X11Display::atom(const char* name)
{
    auto it = atoms_.find(name);
    if (it != atoms_.end())
        return it->second;
    Atom a = XInternAtom(display_, name, False);
    atoms_[name] = a;
    return a;
}

unsigned long X11Display::cursor(const std::string& name)
{
    auto it = cursors_.find(name);
    if (it != cursors_.end())
        return it->second;
    Cursor c = 0;
    if (name.empty()) {
        char none = 0;
        Pixmap blank = XCreateBitmapFromData(display_, root_, &none, 1, 1);
        XColor black{};
        c = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
        XFreePixmap(display_, blank);
    } else {
        c = XcursorLibraryLoadCursor(display_, name.c_str());
        if (!c && name != "default")
            c = XcursorLibraryLoadCursor(display_, "default");
    }
    cursors_[name] = c;
    return c;
}

std::shared_ptr<OsCursor> X11Display::createCursor(const OsCursorShape& shape)
{
    if (!shape.isValid())
        return nullptr;
    if (shape.type == OsCursorShape::Type::standard) {
        std::shared_ptr<OsCursor>& shared = standardCursors_[shape.name];
        if (!shared) {
            Cursor c = XcursorLibraryLoadCursor(display_, shape.name.c_str());
            if (!c)
                c = XCreateFontCursor(display_, shape.fontGlyph);
            if (!c)
                return nullptr;
            shared = std::make_shared<X11Cursor>(shape, display_, c, alive_);
        }
        return shared;
    }
    Cursor c = 0;
    if (shape.type == OsCursorShape::Type::picture) {
        XcursorImage* image = XcursorImageCreate(shape.width, shape.height);
        if (!image)
            return nullptr;
        image->xhot = XcursorDim(shape.hotSpot.x);
        image->yhot = XcursorDim(shape.hotSpot.y);
        std::copy(shape.pixels.begin(), shape.pixels.end(), image->pixels);
        c = XcursorImageLoadCursor(display_, image);
        XcursorImageDestroy(image);
    } else {
        // Shown where the AND bit is clear or the XOR bit inverts; white where the XOR bit is set.
        const std::vector<char> mask = bitmapOf(shape, [](bool a, bool x) { return !a || x; });
        const std::vector<char> source = bitmapOf(shape, [](bool, bool x) { return x; });
        Pixmap maskMap = XCreateBitmapFromData(display_, root_, mask.data(), unsigned(shape.width),
                                               unsigned(shape.height));
        Pixmap sourceMap = XCreateBitmapFromData(display_, root_, source.data(), unsigned(shape.width),
                                                 unsigned(shape.height));
        XColor white{};
        white.red = white.green = white.blue = 0xFFFF;
        white.flags = DoRed | DoGreen | DoBlue;
        XColor black{};
        black.flags = DoRed | DoGreen | DoBlue;
        if (maskMap && sourceMap)
            c = XCreatePixmapCursor(display_, sourceMap, maskMap, &white, &black, unsigned(shape.hotSpot.x),
                                    unsigned(shape.hotSpot.y));
        if (maskMap)
            XFreePixmap(display_, maskMap);
        if (sourceMap)
            XFreePixmap(display_, sourceMap);
    }
    if (!c)
        return nullptr;
    return std::make_shared<X11Cursor>(shape, display_, c, alive_);
}

std::vector<OsWindow*> X11Display::allWindows() const
{
    std::vector<OsWindow*> result;
    for (const auto& entry : windows_)
        result.push_back(entry.second);
    return result;
}

std::unique_ptr<OsWindow> X11Display::createWindow(const OsWindowParams& asked, OsWindowListener* listener)
{
    using namespace OsWindowStyle;
    bool child = (asked.style & kChild) != 0;
    if (child && !asked.parent)
        return nullptr;
    // A child lies below its parent's menu band.
    const int32_t band = child ? asked.parent->menuBandHeight() : 0;
    OsWindowParams params = asked;
    params.clientRect = x11::heldClientRect(asked.clientRect, band, 0);
    Window parent = child ? Window(params.parent->nativeHandle()) : root_;
    XSetWindowAttributes attrs{};
    attrs.colormap = colormap_;
    attrs.border_pixel = 0;
    attrs.background_pixmap = None;
    attrs.bit_gravity = NorthWestGravity;
    attrs.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                       PropertyChangeMask;
    attrs.override_redirect = !child && (params.style & kPopup) && (params.style & kToolWindow) &&
                              !(params.style & kCaption);
    unsigned long mask = CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect;
    int32_t width = std::max(1, params.clientRect.getWidth());
    int32_t height = std::max(1, params.clientRect.getHeight());
    // Errors of requests sent before (a message to another program's window that went away)
    // arrive first and are taken here, so that only the creation's own error counts.
    XSync(display_, False);
    lastXError = 0;
    Window xid = XCreateWindow(display_, parent, params.clientRect.left, params.clientRect.top + band, unsigned(width),
                               unsigned(height), 0, depth_, InputOutput, static_cast<Visual*>(visual_), mask, &attrs);
    XSync(display_, False);
    if (!xid || lastXError)
        return nullptr;

    auto window = std::make_unique<X11Window>(*this, xid, params);
    if (!window->createImage(width, height))
        return nullptr;
    window->setListener(listener);
    // X gives the ids of destroyed windows out again: one the server destroyed while its object
    // stays (a child after its parent's close) may have had this one.
    auto held = windows_.find(xid);
    if (held != windows_.end())
        held->second->forgetReusedId();
    windows_[xid] = window.get();
    return window;
}

void X11Display::forget(X11Window* window)
{
    windows_.erase(window->nativeHandle());
    for (auto& entry : windows_)
        entry.second->forgetFocusChild(window);
    if (active_ == window)
        active_ = nullptr;
    if (focus_ == window)
        focus_ = nullptr;
    if (requestedFocus_ == window)
        requestedFocus_ = nullptr;
}

OsWindow* X11Display::findWindow(uintptr_t handle) const
{
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
}

OsWindow* X11Display::windowAtIn(unsigned long window, int32_t x, int32_t y) const
{
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, window, &rootReturn, &parentReturn, &children, &count))
        return nullptr;
    OsWindow* found = nullptr;
    // The children come bottom first: the search starts at the top.
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(display_, children[i], &attrs) || attrs.map_state != IsViewable ||
            attrs.c_class != InputOutput)
            continue;
        int32_t left = attrs.x + attrs.border_width;
        int32_t top = attrs.y + attrs.border_width;
        if (x < left || y < top || x >= left + attrs.width || y >= top + attrs.height)
            continue;
        OsWindow* ours = findWindow(children[i]);
        if (ours && (ours->style() & OsWindowStyle::kInputTransparent))
            continue;
        found = windowAtIn(children[i], x - left, y - top);
        if (!found && ours)
            found = ours;
        if (!found && !ours)
            break; // another program's window covers the point
    }
    if (children)
        XFree(children);
    return found;
}

OsWindow* X11Display::windowAt(Point screen) const
{
    return windowAtIn(root_, screen.x, screen.y);
}

OsWindow* X11Display::activeWindow() const
{
    // The window holding a focus just asked for is the one becoming active: a window of ours
    // losing the activation before the server's answer arrives must not take it that another
    // program got it.
    if (requestedFocus_)
        return requestedFocus_->topLevel();
    if (active_ || lost_)
        return active_;
    // Between a window's FocusOut and the next one's FocusIn none is active here: when the window
    // manager moves the focus from one of our windows to another, the server names the one that
    // has it already, and the program has not lost the activation.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    auto it = windows_.find(focus);
    return it == windows_.end() ? nullptr : it->second->topLevel();
}

void X11Display::forgetRefusedFocus()
{
    if (!requestedFocus_ || x11::refusedFocusDisplay != display_ || x11::refusedFocusSerial != requestedFocusSerial_)
        return;
    if (requestedFocus_->style() & OsWindowStyle::kChild)
        requestedFocus_->topLevel()->noteRefusedFocus(requestedFocus_);
    requestedFocus_ = nullptr;
}

void X11Display::forgetFocusTakenElsewhere()
{
    if (!requestedFocus_)
        return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (!findWindow(focus))
        requestedFocus_ = nullptr;
}

void X11Display::forgetKeysReleasedElsewhere()
{
    // A lost connection fills no key map (see isKeyHeld): then no key counts as down.
    char keys[32] = {};
    if (!lost_)
        XQueryKeymap(display_, keys);
    if (lost_) {
        keysDown_.reset();
        return;
    }
    for (size_t code = 0; code < keysDown_.size(); ++code)
        if (!(keys[code / 8] & (1 << (code % 8))))
            keysDown_.reset(code);
}

int X11Display::groupOfKey(unsigned int keycode, int group) const
{
    // Xlib names no symbol for a group beyond the key's own; its groups are those that hold one.
    int groups = 0;
    for (int g = 0; g < XkbNumKbdGroups; ++g)
        for (int level = 0; level < 4 && groups <= g; ++level)
            if (XkbKeycodeToKeysym(display_, KeyCode(keycode), g, level) != NoSymbol)
                groups = g + 1;
    return groups > 0 ? group % groups : group;
}

bool X11Display::typesLatinLetters(int group) const
{
    for (uint8_t scanCode = 0; scanCode < 255 - 8; ++scanCode) {
        const uint8_t place = osVirtualKeyOfUsPlace(scanCode);
        if (place < 'A' || place > 'Z')
            continue;
        const KeyCode keycode = KeyCode(scanCode + 8);
        const int keyGroup = groupOfKey(keycode, group);
        for (int level = 0; level < 4; ++level) {
            const KeySym symbol = XkbKeycodeToKeysym(display_, keycode, keyGroup, level);
            if ((symbol >= XK_a && symbol <= XK_z) || (symbol >= XK_A && symbol <= XK_Z))
                return true;
        }
    }
    return false;
}

uint8_t X11Display::virtualKeyOfLevels(unsigned int keycode, int group) const
{
    const uint8_t place = keycode >= 8 && keycode < 256 ? osVirtualKeyOfUsPlace(uint8_t(keycode - 8)) : 0;
    // Under a layout without Latin letters every key of the US keyboard's rows takes the
    // virtual key of its place there, also one that types a Latin digit or punctuation mark.
    if (place != 0 && !typesLatinLetters(group))
        return place;
    const int keyGroup = groupOfKey(keycode, group);
    uint32_t levels[4];
    for (int level = 0; level < 4; ++level)
        levels[level] = uint32_t(XkbKeycodeToKeysym(display_, KeyCode(keycode), keyGroup, level));
    const uint8_t virtualKey = osVirtualKeyFromLevels(levels, 4);
    return virtualKey != 0 ? virtualKey : place;
}

uint8_t X11Display::virtualKeyOfCode(unsigned int keycode, int group) const
{
    const KeySym unshifted = XkbKeycodeToKeysym(display_, KeyCode(keycode), groupOfKey(keycode, group), 0);
    if (!IsKeypadKey(unshifted))
        return virtualKeyOfLevels(keycode, group);
    // With Num Lock off the digit and decimal keys send the navigation keys and Delete, yet
    // their key records name them by the digit and the decimal point whatever Num Lock says.
    static constexpr KeySym kNumLockOff[] = {XK_KP_Insert, XK_KP_End,  XK_KP_Down, XK_KP_Next,
                                             XK_KP_Left,   XK_KP_Begin, XK_KP_Right, XK_KP_Home,
                                             XK_KP_Up,     XK_KP_Prior};
    for (KeySym digit = 0; digit < 10; ++digit)
        if (unshifted == kNumLockOff[digit])
            return osVirtualKeyFromKeysym(uint32_t(XK_KP_0 + digit));
    if (unshifted == XK_KP_Delete)
        return osVirtualKeyFromKeysym(uint32_t(XK_KP_Decimal));
    return osVirtualKeyFromKeysym(uint32_t(unshifted));
}

OsWindow* X11Display::focusWindow() const
{
    // A focus just asked for counts at once: code that runs before the server's answer must
    // not take the focus back from the window that is getting it.
    return requestedFocus_ ? requestedFocus_ : focus_;
}

std::vector<OsWindow*> X11Display::topLevelWindows() const
{
    std::vector<OsWindow*> result;
    for (const auto& entry : windows_)
        if (!entry.second->parent())
            result.push_back(entry.second);
    return result;
}

std::vector<OsMonitor> X11Display::monitors()
{
    std::vector<OsMonitor> list;
    Rect work(0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_));
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root_, atom("_NET_WORKAREA"), 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        const long* v = reinterpret_cast<const long*>(data);
        work = Rect(int32_t(v[0]), int32_t(v[1]), int32_t(v[0] + v[2]), int32_t(v[1] + v[3]));
    }
    if (data)
        XFree(data);

    if (randr_) {
        int n = 0;
        XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &n);
        for (int i = 0; info && i < n; ++i) {
            OsMonitor m;
            m.rect = Rect(info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height);
            if (!Rect::getIntersection(m.rect, work, m.workArea) || m.workArea.isEmpty())
                m.workArea = m.rect;
            m.primary = info[i].primary;
            if (char* name = XGetAtomName(display_, info[i].name)) {
                m.name = name;
                XFree(name);
            }
            list.push_back(m);
        }
        if (info)
            XRRFreeMonitors(info);
    }
    if (list.empty()) {
        OsMonitor m;
        m.rect = Rect(0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_));
        if (!Rect::getIntersection(m.rect, work, m.workArea) || m.workArea.isEmpty())
            m.workArea = m.rect;
        m.primary = true;
        m.name = "DISPLAY";
        list.push_back(m);
    }
    return list;
}

Point X11Display::mousePosition() const
{
    Window rootReturn, childReturn;
    int rx = 0, ry = 0, wx, wy;
    unsigned int state;
    XQueryPointer(display_, root_, &rootReturn, &childReturn, &rx, &ry, &wx, &wy, &state);
    return Point(rx, ry);
}

void X11Display::warpPointer(Point screen)
{
    // The server holds the pointer on the screen, once the point has reached it unwrapped.
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, heldXCoordinate(screen.x), heldXCoordinate(screen.y));
    XFlush(display_);
}

uint32_t X11Display::mouseButtons() const
{
    Window rootReturn, childReturn;
    int rx, ry, wx, wy;
    unsigned int state = 0;
    XQueryPointer(display_, root_, &rootReturn, &childReturn, &rx, &ry, &wx, &wy, &state);
    return buttonsOf(state);
}

uint32_t X11Display::modifiers() const
{
    Window rootReturn, childReturn;
    int rx, ry, wx, wy;
    unsigned int state = 0;
    XQueryPointer(display_, root_, &rootReturn, &childReturn, &rx, &ry, &wx, &wy, &state);
    return modifiersOf(state);
}

bool X11Display::processEvents(int32_t timeoutMs)
{
    if (lost_)
        return false;
    bool handled = false;
    XFlush(display_);
    bool paintPending = false;
    for (auto& w : windows_)
        paintPending = paintPending || w.second->hasPendingPaint();
    if (!XPending(display_) && !paintPending && timeoutMs != 0 && !lost_) {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, timeoutMs);
    }
    // The events queued before a loss are dropped with the connection.
    while (XPending(display_) && !lost_) {
        XEvent event;
        XNextEvent(display_, &event);
        handled = true;
        // A refusal read with this event came before it.
        forgetRefusedFocus();
        if (XFilterEvent(&event, None))
            continue;
        dispatch(&event);
    }
    forgetRefusedFocus();
    return (!lost_ && paintPendingWindows()) || handled;
}

bool X11Display::paintPendingWindows()
{
    std::vector<std::pair<unsigned long, X11Window*>> pending;
    for (auto& w : windows_)
        if (w.second->hasPendingPaint())
            pending.push_back(w);
    bool painted = false;
    for (const auto& w : pending) {
        // A window that painting an earlier one destroyed is skipped, found by its identity
        // without reading the destroyed object.
        auto found = windows_.find(w.first);
        if (found == windows_.end() || found->second != w.second)
            continue;
        w.second->update();
        painted = true;
    }
    return painted;
}

bool X11Display::hasPendingEvents()
{
    return !lost_ && XPending(display_) > 0;
}

namespace {

// The events a yield dispatches: everything except keys and button releases.
Bool isYieldEvent(Display*, XEvent* event, XPointer)
{
    switch (event->type) {
    case KeyPress:
    case KeyRelease:
    case ButtonRelease:
        return False;
    default:
        return True;
    }
}

// The search for the first key press of the queue; the predicate may call no Xlib function.
struct KeyPressSearch
{
    bool take = false;
    bool found = false;
    unsigned int keycode = 0;
    unsigned int state = 0;
};

Bool isFirstKeyPress(Display*, XEvent* event, XPointer argument)
{
    auto* search = reinterpret_cast<KeyPressSearch*>(argument);
    if (search->found || event->type != KeyPress)
        return False;
    search->found = true;
    search->keycode = event->xkey.keycode;
    search->state = event->xkey.state;
    return search->take ? True : False;
}

} // namespace

bool X11Display::yieldEvents()
{
    if (lost_)
        return false;
    bool handled = false;
    XFlush(display_);
    XEvent event;
    // XCheckIfEvent takes the matching events out of the queue and leaves the others in order.
    while (XCheckIfEvent(display_, &event, &isYieldEvent, nullptr)) {
        handled = true;
        if (XFilterEvent(&event, None))
            continue;
        dispatch(&event);
    }
    return (!lost_ && paintPendingWindows()) || handled;
}

bool X11Display::isKeyHeld(uint8_t virtualKey) const
{
    // A lost connection fills no key map: Xlib's failed reply leaves it as the stack held it,
    // also that of the query that finds the connection lost.
    if (lost_)
        return false;
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    if (lost_)
        return false;
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    if (lost_)
        return false;
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8))))
            continue;
        if (virtualKeyOfCode(unsigned(code), state.group) == virtualKey)
            return true;
    }
    return false;
}

char32_t X11Display::characterOfScanCode(uint8_t scanCode) const
{
    if (lost_ || scanCode == 0 || scanCode > 255 - 8)
        return 0;
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    const unsigned int keycode = scanCode + 8u;
    const int group = groupOfKey(keycode, state.group);
    const uint32_t keysym = uint32_t(XkbKeycodeToKeysym(display_, KeyCode(keycode), group, 0));
    // A dead key shows the accent it types.
    char32_t character = osCharacterFromKeysym(keysym);
    if (character == 0)
        character = osDeadKeyAccent(keysym);
    return character < 0x20 || character == 0x7F ? 0 : character;
}

int32_t X11Display::screenSaverTimeout() const
{
    if (lost_)
        return -1;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    return timeout;
}

bool X11Display::setScreenSaverTimeout(int32_t seconds)
{
    if (seconds < -1 || lost_)
        return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    XSetScreenSaver(display_, seconds, interval, blanking, exposures);
    XSync(display_, False);
    return true;
}

uint8_t X11Display::queuedKeyPress(bool take)
{
    if (lost_)
        return 0;
    KeyPressSearch search;
    search.take = take;
    XEvent event;
    XCheckIfEvent(display_, &event, &isFirstKeyPress, reinterpret_cast<XPointer>(&search));
    if (!search.found)
        return 0;
    return virtualKeyOfCode(search.keycode, XkbGroupForCoreState(search.state));
}

OsWindow* X11Display::captureWindow() const
{
    for (const auto& w : windows_)
        if (w.second->hasCapture())
            return w.second;
    return nullptr;
}

void X11Display::dispatch(void* raw)
{
    XEvent& event = *static_cast<XEvent*>(raw);
    if (foreignDrag_ && foreignDrag_->handleEvent(raw))
        return;
    // A drag's source may be a window of ours, which hears of its destruction as well.
    if (event.type == DestroyNotify && dropHost_)
        dropHost_->handleDestroy(raw);
    auto it = windows_.find(event.xany.window);
    if (it == windows_.end())
        return;
    if (event.type == ClientMessage && dropHost_ && dropHost_->handleClientMessage(raw))
        return;
    it->second->handle(event);
}

std::unique_ptr<OsForeignDrag> X11Display::beginForeignDrag(std::shared_ptr<const OsClipboardContent> content,
                                                            uint32_t allowedEffects)
{
    auto drag = std::make_unique<X11ForeignDrag>(*this, std::move(content), allowedEffects);
    if (!drag->isUsable())
        return nullptr;
    return drag;
}

} // namespace vorn
