// X11Window: the native X window: its client image over XShm, showing, placing, the window
// manager's hints and states, capture, cursors, opacity, shapes and the event handling.
#include "gui/os/x11window.h"

#include "gui/os/keytable.h"
#include "gui/os/x11dragdrop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

using x11::buttonsOf;
using x11::lastXError;
using x11::modifiersOf;
using x11::X11Cursor;

namespace {

struct MotifHints
{
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};

constexpr int kHostByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

Rect sizeOf(const Rect& r)
{
    return Rect(0, 0, r.getWidth(), r.getHeight());
}

uint32_t buttonOf(unsigned int xbutton)
{
    switch (xbutton) {
    case Button1:
        return OsButton::kLeft;
    case Button2:
        return OsButton::kMiddle;
    case Button3:
        return OsButton::kRight;
    default:
        return 0;
    }
}

char32_t firstCodePoint(const char* s, int length)
{
    if (length <= 0)
        return 0;
    auto byte = [&](int i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(0);
    if (c < 0x80)
        return c;
    int n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || n > length)
        return 0;
    char32_t cp = c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((byte(i) >> 6) != 2)
            return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    return cp;
}

// The characters of a UTF-8 text in order; a byte of no character is left out.
std::u32string codePointsOf(const char* text, int length)
{
    std::u32string characters;
    for (int at = 0; at < length;) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const int size = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        const char32_t character = firstCodePoint(text + at, std::min(size, length - at));
        if (character != 0)
            characters += character;
        at += character != 0 ? size : 1;
    }
    return characters;
}

// The UTF-8 text in Latin-1, the character set of the STRING type: each character beyond it,
// and each byte of no character, becomes a question mark.
std::string latin1Of(const std::string& utf8)
{
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[at]);
        const size_t length = lead < 0x80 ? 1
                              : (lead >> 5) == 6 ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 1;
        const char32_t character = firstCodePoint(utf8.data() + at, int(std::min(length, utf8.size() - at)));
        out.push_back(character != 0 && character <= 0xFF ? char(character) : '?');
        at += character != 0 ? length : 1;
    }
    return out;
}

// Whether a key's release is one of auto-repeat: a server that does not keep auto-repeat
// detectable (one that refused it) repeats a held key as a release and a press of the same time,
// once the key was held for the repeat delay since pressedAt. A quicker release and press of one
// time (the server's clock may be coarse) are the typist's own, and so are those of a key the
// server does not repeat (its auto-repeat switched off, for all keys or for that one).
bool isRepeatRelease(Display* dpy, const XKeyEvent& release, Time pressedAt)
{
    if (XEventsQueued(dpy, QueuedAfterReading) == 0)
        return false;
    XEvent next;
    XPeekEvent(dpy, &next);
    if (next.type != KeyPress || next.xkey.window != release.window || next.xkey.keycode != release.keycode ||
        next.xkey.time != release.time)
        return false;
    XKeyboardState state;
    XGetKeyboardControl(dpy, &state);
    const unsigned keycode = release.keycode & 0xFF;
    if (state.global_auto_repeat == AutoRepeatModeOff || !(state.auto_repeats[keycode >> 3] & (1 << (keycode & 7))))
        return false;
    unsigned int delay = 0;
    unsigned int interval = 0;
    if (!XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval))
        return true;
    return uint32_t(release.time - pressedAt) >= delay;
}

} // namespace

Rect x11::heldClientRect(const Rect& rect, int32_t yOffset, int32_t extraHeight)
{
    const int32_t left = heldXCoordinate(rect.left);
    const int32_t top = int32_t(std::clamp<int64_t>(int64_t(rect.top) + yOffset, INT16_MIN, INT16_MAX) - yOffset);
    const int64_t width = std::clamp<int64_t>(int64_t(rect.right) - rect.left, 0, kLargestXSize);
    const int64_t height = std::clamp<int64_t>(int64_t(rect.bottom) - rect.top, 0, kLargestXSize - extraHeight);
    return Rect(left, top, int32_t(left + width), int32_t(top + height));
}

// ---- X11Window ----

X11Window::X11Window(X11Display& display, unsigned long xid, const OsWindowParams& params)
    : OsWindow(params), display_(display), dpy_(display.display()), xid_(xid), client_(params.clientRect),
      restored_(params.clientRect), title_(params.title)
{
    using namespace OsWindowStyle;
    gc_ = XCreateGC(dpy_, xid_, 0, nullptr);
    if (style_ & kChild) {
        parent_ = static_cast<X11Window*>(params.parent);
    } else {
        Atom protocols[] = {display_.atom("WM_DELETE_WINDOW")};
        XSetWMProtocols(dpy_, xid_, protocols, 1);
        writeNormalHints(client_);
        writeWMHints(false);
        if (params.parent)
            XSetTransientForHint(dpy_, xid_, Window(params.parent->nativeHandle()));
        const char* type = "_NET_WM_WINDOW_TYPE_NORMAL";
        if (style_ & kToolWindow)
            type = (style_ & kCaption) ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_POPUP_MENU";
        else if (!(style_ & kAppWindow) && params.parent)
            type = "_NET_WM_WINDOW_TYPE_DIALOG";
        Atom typeAtom = display_.atom(type);
        XChangeProperty(dpy_, xid_, display_.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&typeAtom), 1);
        std::vector<Atom> states;
        if (style_ & kTopmost)
            states.push_back(display_.atom("_NET_WM_STATE_ABOVE"));
        if (!(style_ & kAppWindow) && params.parent)
            states.push_back(display_.atom("_NET_WM_STATE_SKIP_TASKBAR"));
        if (!states.empty())
            XChangeProperty(dpy_, xid_, display_.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
        writeMotifHints();
        writeClassHints();
        // Other programs may drop on every top-level window.
        long version = kXdndVersion;
        XChangeProperty(dpy_, xid_, display_.atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
    }
    if (style_ & kInputTransparent)
        applyShape();
    setTitle(title_);
    if (display_.inputMethod_)
        inputContext_ = XCreateIC(static_cast<XIM>(display_.inputMethod_), XNInputStyle,
                                  XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xid_, XNFocusWindow, xid_,
                                  nullptr);
}

X11Window::~X11Window()
{
    if (keyboardGrabbed_)
        XUngrabKeyboard(dpy_, CurrentTime);
    if (captured_)
        XUngrabPointer(dpy_, CurrentTime);
    display_.forget(this);
    // The server destroys the windows inside this one with it: they stay behind hidden, the
    // children without parent, as on the headless display, and the focus one of them held
    // reverts to none.
    const std::vector<X11Window*> inner = windowsInside();
    forgetGrabs();
    X11Window* focused = nullptr;
    for (X11Window* window : inner) {
        if (window->parent_ == this)
            window->parent_ = nullptr;
        window->visible_ = false;
        window->destroyedByServer_ = true;
        if (display_.requestedFocus_ == window)
            display_.requestedFocus_ = nullptr;
        if (display_.focus_ == window)
            focused = window;
    }
    if (focused) {
        display_.focus_ = nullptr;
        if (focused->listener())
            focused->listener()->onFocus(*focused, false);
    }
    if (inputContext_)
        XDestroyIC(inputContext_);
    destroyImage();
    XFreeGC(dpy_, gc_);
    if (!destroyedByServer_)
        XDestroyWindow(dpy_, xid_);
    XFlush(dpy_);
}

std::vector<X11Window*> X11Window::windowsInside() const
{
    auto inside = [this](const X11Window* window) {
        for (const X11Window* w = window->parent_; w; w = w->parent_)
            if (w == this)
                return true;
        return false;
    };
    std::vector<X11Window*> inner;
    for (const auto& entry : display_.windows_)
        if (inside(entry.second))
            inner.push_back(entry.second);
    return inner;
}

void X11Window::forgetGrabs()
{
    captured_ = false;
    keyboardGrabbed_ = false;
    for (X11Window* window : windowsInside()) {
        window->captured_ = false;
        window->keyboardGrabbed_ = false;
    }
}

void X11Window::writeClassHints()
{
    if (!className_.empty()) {
        // The instance name is the program's; the class name groups the windows of a class.
        std::string instance = program_invocation_short_name ? program_invocation_short_name : "vorn";
        XClassHint hint{};
        hint.res_name = instance.data();
        hint.res_class = className_.data();
        XSetClassHint(dpy_, xid_, &hint);
    }
    const OsIcon* image = icon();
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != size_t(image->width) * size_t(image->height))
        return;
    // A CARDINAL array of width, height and the pixels, each in a long as Xlib passes format 32.
    std::vector<unsigned long> data;
    data.reserve(image->pixels.size() + 2);
    data.push_back(static_cast<unsigned long>(image->width));
    data.push_back(static_cast<unsigned long>(image->height));
    for (uint32_t pixel : image->pixels)
        data.push_back(pixel);
    XChangeProperty(dpy_, xid_, display_.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

void X11Window::writeMotifHints()
{
    using namespace OsWindowStyle;
    constexpr unsigned long kFunctions = 1, kDecorations = 2;
    constexpr unsigned long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
    constexpr unsigned long kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16,
                            kDecorMinimize = 32, kDecorMaximize = 64;
    MotifHints hints{};
    hints.flags = kFunctions | kDecorations;
    // The system commands of the window take away what the window manager offers.
    const uint32_t commands = systemCommands_;
    hints.functions = 0;
    if (commands & OsSystemCommand::kMove)
        hints.functions |= kFuncMove;
    if (commands & OsSystemCommand::kClose)
        hints.functions |= kFuncClose;
    if ((style_ & kThickFrame) && (commands & OsSystemCommand::kSize))
        hints.functions |= kFuncResize;
    if ((style_ & kMinimizeBox) && (commands & OsSystemCommand::kMinimize))
        hints.functions |= kFuncMinimize;
    if ((style_ & kMaximizeBox) && (commands & OsSystemCommand::kMaximize))
        hints.functions |= kFuncMaximize;
    if (style_ & kCaption) {
        hints.decorations = kDecorBorder | kDecorTitle;
        if (style_ & kSystemMenu)
            hints.decorations |= kDecorMenu;
        if (style_ & kMinimizeBox)
            hints.decorations |= kDecorMinimize;
        if (style_ & kMaximizeBox)
            hints.decorations |= kDecorMaximize;
        if (style_ & kThickFrame)
            hints.decorations |= kDecorResize;
    } else if (style_ & (kBorder | kDialogFrame | kThickFrame)) {
        hints.decorations = kDecorBorder;
    }
    Atom motif = display_.atom("_MOTIF_WM_HINTS");
    XChangeProperty(dpy_, xid_, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
}

bool X11Window::createImage(int32_t width, int32_t clientHeight)
{
    destroyImage();
    // The band's rows lie above the client's in the one image.
    const int32_t height = clientHeight + bandHeight_;
    Visual* visual = static_cast<Visual*>(display_.visual_);
    const unsigned depth = unsigned(display_.depth_);
    const bool direct = display_.directPixels_;
    if (display_.shm_) {
        image_ = XShmCreateImage(dpy_, visual, depth, ZPixmap, nullptr, &shmInfo_, unsigned(width), unsigned(height));
        if (image_ && (image_->bits_per_pixel == 32 || !direct)) {
            shmInfo_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
            if (shmInfo_.shmid >= 0) {
                shmInfo_.shmaddr = image_->data = static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
                shmInfo_.readOnly = False;
                // Marked for removal before the server is asked to attach it (Linux lets a marked
                // segment be attached still): it goes with the last detach, also when the program
                // ends before the server has answered. A server that cannot attach it refuses,
                // and the image goes without shared memory.
                shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
                lastXError = 0;
                bool attached = image_->data != reinterpret_cast<char*>(-1) && XShmAttach(dpy_, &shmInfo_);
                XSync(dpy_, False);
                if (attached && !lastXError) {
                    usesShm_ = true;
                } else {
                    if (image_->data != reinterpret_cast<char*>(-1))
                        shmdt(shmInfo_.shmaddr);
                    image_->data = nullptr;
                }
            }
        }
        if (!usesShm_ && image_) {
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
        }
    }
    if (!image_) {
        // Xlib works out the rows' length for the visual's pixel format.
        image_ = XCreateImage(dpy_, visual, depth, ZPixmap, 0, nullptr, unsigned(width), unsigned(height), 32, 0);
        if (image_ && (image_->bits_per_pixel == 32 || !direct))
            image_->data = static_cast<char*>(std::calloc(size_t(image_->bytes_per_line) * size_t(height), 1));
        if (!image_ || !image_->data) {
            if (image_)
                XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        // The pixels are written in this machine's byte order: Xlib turns them into the server's
        // as it sends them, for a server that takes images in the other order.
        image_->byte_order = kHostByteOrder;
    }
    uint8_t* rows = reinterpret_cast<uint8_t*>(image_->data);
    int32_t stride = image_->bytes_per_line;
    if (!direct) {
        stride = width * 4;
        surfaceRows_ = static_cast<uint8_t*>(std::calloc(size_t(stride) * size_t(height), 1));
        if (!surfaceRows_) {
            destroyImage();
            return false;
        }
        rows = surfaceRows_;
    }
    std::unique_ptr<OsSurface> fresh =
        OsSurface::wrap(rows + size_t(bandHeight_) * size_t(stride), width, clientHeight, stride);
    if (!fresh) {
        destroyImage();
        return false;
    }
    fresh->fill(0xFF000000u);
    if (bandHeight_ > 0) {
        bandSurface_ = OsSurface::wrap(rows, width, bandHeight_, stride);
        if (bandSurface_)
            bandSurface_->fill(0xFF000000u);
        invalidateMenuBand(Rect(0, 0, width, bandHeight_));
    }
    if (surface_) {
        const OsPixels& from = surface_->pixels();
        const OsPixels& to = fresh->pixels();
        for (int32_t y = 0; y < std::min(from.height, to.height); ++y)
            std::memcpy(to.row(y), from.row(y), size_t(std::min(from.width, to.width)) * 4);
        fresh->markDirty();
    }
    surface_ = std::move(fresh);
    // What waits to be painted or shown lies inside the new size: one rectangle reaching past
    // the image makes the server refuse the put, and nothing is shown.
    update_.combine(OsRegion(Rect(0, 0, width, clientHeight)), OsRegionOp::intersect);
    dirty_.combine(OsRegion(Rect(0, 0, width, clientHeight)), OsRegionOp::intersect);
    bandUpdate_.combine(OsRegion(Rect(0, 0, width, bandHeight_)), OsRegionOp::intersect);
    bandDirty_.combine(OsRegion(Rect(0, 0, width, bandHeight_)), OsRegionOp::intersect);
    return true;
}

void X11Window::destroyImage()
{
    if (!image_)
        return;
    bandSurface_.reset();
    // The surface may still be copied from by createImage, so the old pixels go only after it.
    std::unique_ptr<OsSurface> keep = std::move(surface_);
    if (keep) {
        const OsPixels& p = keep->pixels();
        std::unique_ptr<OsSurface> copy = OsSurface::create(p.width, p.height);
        if (copy) {
            const OsPixels& c = copy->pixels();
            for (int32_t y = 0; y < p.height; ++y)
                std::memcpy(c.row(y), p.row(y), size_t(p.width) * 4);
            copy->markDirty();
        }
        surface_ = std::move(copy);
    }
    keep.reset();
    if (usesShm_) {
        XShmDetach(dpy_, &shmInfo_);
        XSync(dpy_, False);
        shmdt(shmInfo_.shmaddr);
        image_->data = nullptr;
        usesShm_ = false;
    }
    XDestroyImage(image_);
    image_ = nullptr;
    std::free(surfaceRows_);
    surfaceRows_ = nullptr;
}

void X11Window::convertPixels(const Rect& rect)
{
    const int32_t width = image_->width;
    Rect r;
    if (!Rect::getIntersection(rect, Rect(0, 0, width, image_->height), r) || r.isEmpty())
        return;
    const OsVisualLevels& levels = display_.visualLevels_;
    // An 8-bit pixel has no byte order.
    const bool hostOrder = image_->byte_order == kHostByteOrder || image_->bits_per_pixel == 8;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const OsPixel* from = reinterpret_cast<const OsPixel*>(surfaceRows_ + size_t(y) * size_t(width) * 4);
        const size_t offset = size_t(r.left) * size_t(image_->bits_per_pixel / 8);
        char* to = image_->data + size_t(y) * size_t(image_->bytes_per_line) + offset;
        if (hostOrder && levels.convertRow(from + r.left, r.getWidth(), to, image_->bits_per_pixel))
            continue;
        // Other pixel sizes and byte orders through Xlib, which knows them all.
        for (int32_t x = r.left; x < r.right; ++x)
            XPutPixel(image_, x, y, levels.pixelOf(from[x]));
    }
}

void X11Window::show(OsShowCommand command)
{
    if (command == OsShowCommand::hide) {
        if (visible_) {
            visible_ = false;
            // A hidden window cannot get the focus it asked for.
            if (display_.requestedFocus_ == this)
                display_.requestedFocus_ = nullptr;
            if (style_ & OsWindowStyle::kChild)
                XUnmapWindow(dpy_, xid_);
            else
                XWithdrawWindow(dpy_, xid_, display_.screen_);
            // The server ends the grabs of windows no longer viewable.
            forgetGrabs();
            XFlush(dpy_);
        }
        return;
    }
    if (command == OsShowCommand::showNoActivate && !(style_ & OsWindowStyle::kChild)) {
        long zero = 0;
        XChangeProperty(dpy_, xid_, display_.atom("_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&zero), 1);
    }
    if (!visible_) {
        visible_ = true;
        // A window minimised or maximised before it is mapped is mapped so.
        if (!(style_ & OsWindowStyle::kChild))
            writeWMHints(sizeState_ == OsSizeState::minimized);
        XMapWindow(dpy_, xid_);
        invalidateAll();
    }
    if (command == OsShowCommand::showMaximized)
        setSizeState(OsSizeState::maximized);
    else if (command == OsShowCommand::showMinimized)
        setSizeState(OsSizeState::minimized);
    XFlush(dpy_);
}

void X11Window::setTitle(std::string_view utf8)
{
    title_ = std::string(utf8);
    XChangeProperty(dpy_, xid_, display_.atom("_NET_WM_NAME"), display_.atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title_.data()), int(title_.size()));
    // WM_NAME is of the type STRING, Latin-1, for the managers that know no _NET_WM_NAME.
    XStoreName(dpy_, xid_, latin1Of(title_).c_str());
}

void X11Window::setClientRect(const Rect& asked)
{
    const Rect rect = x11::heldClientRect(asked, parentBand() - bandHeight_, bandHeight_);
    int32_t width = std::max(1, rect.getWidth());
    int32_t height = std::max(1, rect.getHeight());
    if (!(style_ & OsWindowStyle::kChild) && !(style_ & OsWindowStyle::kThickFrame))
        writeNormalHints(Rect(rect.left, rect.top, rect.left + width, rect.top + height));
    // The X window holds the band above the client area; a child lies below its parent's band.
    XMoveResizeWindow(dpy_, xid_, rect.left, rect.top - bandHeight_ + parentBand(), unsigned(width),
                      unsigned(height + bandHeight_));
    bool resized = rect.getWidth() != client_.getWidth() || rect.getHeight() != client_.getHeight();
    bool changed = rect != client_;
    client_ = rect;
    if (sizeState_ == OsSizeState::restored)
        restored_ = rect;
    if (resized) {
        createImage(width, height);
        invalidateAll();
        reapplyShape();
    }
    XFlush(dpy_);
    if (changed && listener())
        listener()->onFrameChanged(*this);
}

Rect X11Window::outerRect() const
{
    Rect insets;
    if (!(style_ & OsWindowStyle::kChild)) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, xid_, display_.atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 4) {
            const long* v = reinterpret_cast<const long*>(data);
            insets = Rect(int32_t(v[0]), int32_t(v[2]), int32_t(v[1]), int32_t(v[3]));
        }
        if (data)
            XFree(data);
    }
    insets.top += bandHeight_;
    return Rect(client_.left - insets.left, client_.top - insets.top, client_.right + insets.right,
                client_.bottom + insets.bottom);
}

Point X11Window::clientToScreen(Point p) const
{
    Window childReturn;
    int x = p.x, y = p.y;
    XTranslateCoordinates(dpy_, xid_, display_.root_, p.x, p.y + bandHeight_, &x, &y, &childReturn);
    return Point(x, y);
}

Point X11Window::screenToClient(Point p) const
{
    Window childReturn;
    int x = p.x, y = p.y;
    XTranslateCoordinates(dpy_, display_.root_, xid_, p.x, p.y, &x, &y, &childReturn);
    return Point(x, y - bandHeight_);
}

void X11Window::setParent(OsWindow* parent)
{
    parent_ = static_cast<X11Window*>(parent);
    XReparentWindow(dpy_, xid_, parent ? Window(parent->nativeHandle()) : display_.root_, client_.left,
                    client_.top + parentBand());
    XFlush(dpy_);
}

bool X11Window::setMenuBand(int32_t height, OsMenuBandListener* bandListener)
{
    if (height < 0 || (style_ & OsWindowStyle::kChild))
        return false;
    const int32_t delta = height - bandHeight_;
    bandListener_ = bandListener;
    if (delta == 0)
        return true;
    bandHeight_ = height;
    bandUpdate_.clear();
    bandDirty_.clear();
    pointerInBand_ = false;
    // The X window stays: the client area below the band shrinks or grows, and the child
    // windows keep their client coordinates.
    const Rect old = client_;
    client_ = Rect(old.left, old.top + delta, old.right, std::max(old.top + delta + 1, old.bottom));
    restored_ = Rect(restored_.left, restored_.top + delta, restored_.right,
                     std::max(restored_.top + delta + 1, restored_.bottom));
    for (const auto& entry : display_.windows_) {
        X11Window* child = entry.second;
        if (child->parent_ == this)
            XMoveWindow(dpy_, child->xid_, child->client_.left, child->client_.top + bandHeight_);
    }
    // The hints bound the X window, which holds the band too.
    writeNormalHints(client_);
    createImage(std::max(1, client_.getWidth()), client_.getHeight());
    invalidateAll();
    reapplyShape();
    invalidateMenuBand(Rect(0, 0, client_.getWidth(), bandHeight_));
    XFlush(dpy_);
    if (listener())
        listener()->onFrameChanged(*this);
    return true;
}

void X11Window::invalidateMenuBand(const Rect& rect)
{
    Rect r;
    if (bandHeight_ > 0 && Rect::getIntersection(rect, Rect(0, 0, client_.getWidth(), bandHeight_), r) && !r.isEmpty())
        bandUpdate_.combine(OsRegion(r), OsRegionOp::unite);
}

void X11Window::refreshPosition()
{
    if (style_ & OsWindowStyle::kChild)
        return;
    Point origin = clientToScreen(Point());
    client_ = Rect(origin.x, origin.y, origin.x + client_.getWidth(), origin.y + client_.getHeight());
}

void X11Window::invalidate(const Rect& rect)
{
    Rect r;
    if (Rect::getIntersection(rect, sizeOf(client_), r) && !r.isEmpty())
        update_.combine(OsRegion(r), OsRegionOp::unite);
}

void X11Window::update()
{
    if (!bandUpdate_.isEmpty() && visible_ && bandSurface_) {
        OsRegion area = bandUpdate_;
        bandUpdate_.clear();
        {
            OsGraphics g(*bandSurface_);
            g.setClipRegion(&area);
            if (bandListener_)
                bandListener_->onBandPaint(*this, g, area.bounds());
        }
        bandDirty_.combine(area, OsRegionOp::unite);
    }
    if (!update_.isEmpty() && visible_) {
        OsRegion area = update_;
        update_.clear();
        {
            OsGraphics g(*surface_);
            g.setClipRegion(&area);
            if (listener())
                listener()->onPaint(*this, g, area.bounds());
        }
        dirty_.combine(area, OsRegionOp::unite);
        if (colorKey_)
            applyShape();
    }
    present();
}

void X11Window::present()
{
    if ((dirty_.isEmpty() && bandDirty_.isEmpty()) || !visible_ || !image_)
        return;
    surface_->pixels();
    if (bandSurface_)
        bandSurface_->pixels();
    // Image rows and X window rows are the same: the band on top, the client below it.
    auto put = [this](const Rect& r, int32_t top) {
        if (surfaceRows_)
            convertPixels(Rect(r.left, r.top + top, r.right, r.bottom + top));
        if (usesShm_)
            XShmPutImage(dpy_, xid_, gc_, image_, r.left, r.top + top, r.left, r.top + top, unsigned(r.getWidth()),
                         unsigned(r.getHeight()), False);
        else
            XPutImage(dpy_, xid_, gc_, image_, r.left, r.top + top, r.left, r.top + top, unsigned(r.getWidth()),
                      unsigned(r.getHeight()));
    };
    for (const Rect& r : bandDirty_.rects())
        put(r, 0);
    for (const Rect& r : dirty_.rects())
        put(r, bandHeight_);
    dirty_.clear();
    bandDirty_.clear();
    // The server reads shared pixels asynchronously; they must not change before it has.
    XSync(dpy_, False);
}

void X11Window::scroll(const Rect& rect, Point delta)
{
    const Rect kept = osScrollSurface(*surface_, update_, client_.getWidth(), client_.getHeight(), rect, delta);
    if (!kept.isEmpty())
        dirty_.combine(OsRegion(kept), OsRegionOp::unite);
}

void X11Window::toFront()
{
    if (sizeState_ == OsSizeState::minimized)
        setSizeState(OsSizeState::restored);
    XRaiseWindow(dpy_, xid_);
    if (!(style_ & OsWindowStyle::kChild) && visible_) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = xid_;
        event.xclient.message_type = display_.atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, display_.root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(dpy_);
}

X11Window* X11Window::topLevel()
{
    X11Window* window = this;
    while ((window->style_ & OsWindowStyle::kChild) && window->parent_)
        window = window->parent_;
    return window;
}

void X11Window::setFocus()
{
    topLevel()->refusedFocus_ = nullptr;
    // Asked for the window itself, the focus stays there.
    if (topLevel() == this)
        focusChild_ = nullptr;
    // A window whose id went to a window made since asks for no focus: asked for None, the focus
    // would leave every window.
    if (visible_ && xid_ != None) {
        display_.requestedFocusSerial_ = NextRequest(dpy_);
        XSetInputFocus(dpy_, xid_, RevertToParent, CurrentTime);
        // The server sends no FocusIn to the window that has the focus already: a request for it
        // is done at once, unless one for another window is still on its way.
        const bool alreadyThere =
            display_.focus_ == this && (!display_.requestedFocus_ || display_.requestedFocus_ == this);
        display_.requestedFocus_ = alreadyThere ? nullptr : this;
    }
    XFlush(dpy_);
}

void X11Window::writeWMHints(bool iconic)
{
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = (style_ & OsWindowStyle::kNoActivate) ? False : True;
    wm.initial_state = iconic ? IconicState : NormalState;
    XSetWMHints(dpy_, xid_, &wm);
}

void X11Window::setNetState(const char* state, bool on)
{
    if (!visible_) {
        const Atom wanted = display_.atom(state);
        std::vector<Atom> states;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, xid_, display_.atom("_NET_WM_STATE"), 0, 32, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                if (atoms[i] != wanted)
                    states.push_back(atoms[i]);
        }
        if (data)
            XFree(data);
        if (on)
            states.push_back(wanted);
        XChangeProperty(dpy_, xid_, display_.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid_;
    event.xclient.message_type = display_.atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = long(display_.atom(state));
    event.xclient.data.l[3] = 1;
    XSendEvent(dpy_, display_.root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11Window::setSizeState(OsSizeState state)
{
    if (state == sizeState_ || (style_ & OsWindowStyle::kChild))
        return;
    if (sizeState_ == OsSizeState::restored)
        restored_ = client_;
    OsSizeState old = sizeState_;
    sizeState_ = state;
    if (state == OsSizeState::minimized) {
        if (visible_)
            XIconifyWindow(dpy_, xid_, display_.screen_);
    } else {
        if (old == OsSizeState::minimized && visible_)
            XMapWindow(dpy_, xid_);
        bool maximize = state == OsSizeState::maximized;
        setNetState("_NET_WM_STATE_MAXIMIZED_VERT", maximize);
        setNetState("_NET_WM_STATE_MAXIMIZED_HORZ", maximize);
    }
    XFlush(dpy_);
    if (listener())
        listener()->onSizeState(*this, state);
}

void X11Window::readNetState()
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool vert = false, horz = false, hidden = false;
    if (XGetWindowProperty(dpy_, xid_, display_.atom("_NET_WM_STATE"), 0, 32, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            vert = vert || atoms[i] == display_.atom("_NET_WM_STATE_MAXIMIZED_VERT");
            horz = horz || atoms[i] == display_.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
            hidden = hidden || atoms[i] == display_.atom("_NET_WM_STATE_HIDDEN");
        }
    }
    if (data)
        XFree(data);
    OsSizeState state = hidden ? OsSizeState::minimized : (vert && horz) ? OsSizeState::maximized
                                                                         : OsSizeState::restored;
    if (state != sizeState_) {
        if (sizeState_ == OsSizeState::restored)
            restored_ = client_;
        sizeState_ = state;
        if (listener())
            listener()->onSizeState(*this, state);
    }
}

void X11Window::setStyleBits(uint32_t bits, bool on)
{
    const bool wasSizable = style_ & OsWindowStyle::kThickFrame;
    style_ = on ? (style_ | bits) : (style_ & ~bits);
    if (!(style_ & OsWindowStyle::kChild)) {
        writeMotifHints();
        if (wasSizable != bool(style_ & OsWindowStyle::kThickFrame))
            writeNormalHints(client_);
    }
    XFlush(dpy_);
}

void X11Window::setSizeLimits(const OsSizeLimits& limits)
{
    sizeLimits_ = limits;
    if (style_ & OsWindowStyle::kChild)
        return;
    writeNormalHints(client_);
    XFlush(dpy_);
}

void X11Window::writeNormalHints(const Rect& client)
{
    const int32_t width = client.getWidth();
    const int32_t height = client.getHeight();
    // Position and size go in every write, so that a later write keeps the placement the window
    // was made with for the window manager.
    XSizeHints hints{};
    hints.flags = PPosition | PSize | PWinGravity;
    hints.win_gravity = StaticGravity;
    hints.x = client.left;
    hints.y = client.top - bandHeight_;
    hints.width = width;
    hints.height = height + bandHeight_;
    if (!(style_ & OsWindowStyle::kThickFrame)) {
        // A window without a sizing border keeps the size it is given.
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = std::max(1, width);
        hints.min_height = hints.max_height = std::max(1, height) + bandHeight_;
    } else {
        // The limits are the client's; the X window also holds the menu band above it. X sizes
        // are 16-bit, so an open or huge maximum becomes the largest one, and a maximum below the
        // minimum wins over it.
        static constexpr int32_t kLargest = x11::kLargestXSize;
        const auto bound = [](int32_t value, int32_t open) { return value > 0 ? std::min(value, kLargest) : open; };
        const int32_t maxWidth = bound(sizeLimits_.maxWidth, kLargest);
        const int32_t maxHeight = std::min(kLargest, bound(sizeLimits_.maxHeight, kLargest) + bandHeight_);
        const int32_t minWidth = std::min(bound(sizeLimits_.minWidth, 1), maxWidth);
        const int32_t minHeight = std::min(bound(sizeLimits_.minHeight, 1) + bandHeight_, maxHeight);
        if (sizeLimits_.minWidth > 0 || sizeLimits_.minHeight > 0) {
            hints.flags |= PMinSize;
            hints.min_width = minWidth;
            hints.min_height = minHeight;
        }
        if (sizeLimits_.maxWidth > 0 || sizeLimits_.maxHeight > 0) {
            hints.flags |= PMaxSize;
            hints.max_width = maxWidth;
            hints.max_height = maxHeight;
        }
    }
    XSetWMNormalHints(dpy_, xid_, &hints);
}

void X11Window::setSystemCommands(uint32_t commands)
{
    systemCommands_ = commands;
    if (!(style_ & OsWindowStyle::kChild))
        writeMotifHints();
    XFlush(dpy_);
}

void X11Window::setMouseCapture(bool capture)
{
    using namespace OsWindowStyle;
    // A popup (an override-redirect window) has no window manager to give it the keyboard:
    // while it holds the pointer it holds the keyboard too.
    const bool popup = !(style_ & kChild) && (style_ & kPopup) && (style_ & kToolWindow) && !(style_ & kCaption);
    if (capture && !captured_) {
        captured_ = XGrabPointer(dpy_, xid_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        // The program holds one pointer grab: the window that held it holds it no more, nor
        // the keyboard it held with it.
        if (captured_) {
            for (const auto& entry : display_.windows_) {
                X11Window* window = entry.second;
                if (window == this || !window->captured_)
                    continue;
                if (window->keyboardGrabbed_)
                    XUngrabKeyboard(dpy_, CurrentTime);
                window->keyboardGrabbed_ = false;
                window->captured_ = false;
            }
        }
        if (captured_ && popup && visible_)
            keyboardGrabbed_ = XGrabKeyboard(dpy_, xid_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    } else if (!capture && captured_) {
        if (keyboardGrabbed_)
            XUngrabKeyboard(dpy_, CurrentTime);
        keyboardGrabbed_ = false;
        XUngrabPointer(dpy_, CurrentTime);
        captured_ = false;
    }
    XFlush(dpy_);
}

Point X11Window::mousePosition() const
{
    Window rootReturn, childReturn;
    int rx, ry, wx = 0, wy = 0;
    unsigned int state;
    XQueryPointer(dpy_, xid_, &rootReturn, &childReturn, &rx, &ry, &wx, &wy, &state);
    return Point(wx, wy - bandHeight_);
}

void X11Window::setCursor(std::string_view name)
{
    cursor_.reset();
    XDefineCursor(dpy_, xid_, display_.cursor(std::string(name)));
    XFlush(dpy_);
}

void X11Window::setCursor(std::shared_ptr<const OsCursor> cursor)
{
    // Every cursor of this display's making is an X11Cursor.
    const auto* own = dynamic_cast<const X11Cursor*>(cursor.get());
    XDefineCursor(dpy_, xid_, own ? own->xid() : display_.cursor("default"));
    cursor_ = std::move(cursor);
    XFlush(dpy_);
}

void X11Window::setOpacity(uint8_t alpha)
{
    opacity_ = alpha;
    Atom property = display_.atom("_NET_WM_WINDOW_OPACITY");
    if (alpha == 255) {
        XDeleteProperty(dpy_, xid_, property);
    } else {
        unsigned long value = (0xFFFFFFFFul / 255ul) * alpha;
        XChangeProperty(dpy_, xid_, property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    }
    XFlush(dpy_);
}

void X11Window::setColorKey(std::optional<OsColorRef> key)
{
    colorKey_ = key;
    applyShape();
}

void X11Window::setShape(const OsRegion* shape)
{
    hasShape_ = shape != nullptr;
    shape_ = shape ? *shape : OsRegion();
    applyShape();
}

void X11Window::reapplyShape()
{
    // The shape went to the server cut to the window and below the band: a new size or band
    // cuts and places it again.
    if (hasShape_)
        applyShape();
}

void X11Window::applyShape()
{
    if (!display_.shape_)
        return;
    // A window that lets the pointer through has an empty input shape.
    const bool passesInput = (style_ & OsWindowStyle::kInputTransparent) != 0;
    if (!hasShape_ && !colorKey_) {
        // Without shape the whole X window shows, band and client.
        XShapeCombineMask(dpy_, xid_, ShapeBounding, 0, 0, None, ShapeSet);
        if (passesInput)
            XShapeCombineRectangles(dpy_, xid_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        else
            XShapeCombineMask(dpy_, xid_, ShapeInput, 0, 0, None, ShapeSet);
        XFlush(dpy_);
        return;
    }
    // X takes shape rectangles in 16 bits: the shape is cut to the window before it is sent.
    OsRegion visible(sizeOf(client_));
    if (hasShape_)
        visible.combine(shape_, OsRegionOp::intersect);
    if (colorKey_) {
        const OsPixels& px = surface_->pixels();
        OsPixel key = osPixelOf(*colorKey_) & 0x00FFFFFFu;
        OsRegion opaque = OsRegion::fromPredicate(px.width, px.height, [&](int32_t x, int32_t y) {
            return (px.at(x, y) & 0x00FFFFFFu) != key;
        });
        visible.combine(opaque, OsRegionOp::intersect);
    }
    std::vector<XRectangle> rects;
    if (bandHeight_ > 0)
        rects.push_back(
            {0, 0, static_cast<unsigned short>(client_.getWidth()), static_cast<unsigned short>(bandHeight_)});
    for (const Rect& r : visible.rects())
        rects.push_back({short(r.left), short(r.top + bandHeight_), static_cast<unsigned short>(r.getWidth()),
                         static_cast<unsigned short>(r.getHeight())});
    XShapeCombineRectangles(dpy_, xid_, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
    XShapeCombineRectangles(dpy_, xid_, ShapeInput, 0, 0, rects.data(), passesInput ? 0 : int(rects.size()), ShapeSet,
                            Unsorted);
    XFlush(dpy_);
}

void X11Window::handle(XEvent& event)
{
    OsWindowListener* l = listener();
    switch (event.type) {
    case Expose: {
        const Rect exposed(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                           event.xexpose.y + event.xexpose.height);
        invalidateMenuBand(exposed);
        invalidate(Rect(exposed.left, exposed.top - bandHeight_, exposed.right, exposed.bottom - bandHeight_));
        break;
    }
    case ConfigureNotify: {
        // The X window holds the band above the client area; a child lies below its parent's.
        int32_t width = event.xconfigure.width;
        int32_t height = std::max(1, event.xconfigure.height - bandHeight_);
        Rect old = client_;
        if (style_ & OsWindowStyle::kChild) {
            const int32_t top = event.xconfigure.y - parentBand();
            client_ = Rect(event.xconfigure.x, top, event.xconfigure.x + width, top + height);
        } else {
            client_ = Rect(client_.left, client_.top, client_.left + width, client_.top + height);
            refreshPosition();
        }
        if (width != old.getWidth() || height != old.getHeight()) {
            // A size the window does not accept is corrected at once; the corrected size comes
            // back as another configure event.
            // The correction is held to what X can hold; one that cannot go further is left.
            if (l && !(style_ & OsWindowStyle::kChild)) {
                int32_t w = width, h = height;
                l->onConstrainSize(*this, w, h);
                w = std::clamp(w, 1, x11::kLargestXSize);
                h = std::clamp(h, 1, x11::kLargestXSize - bandHeight_);
                if (w != width || h != height)
                    XResizeWindow(dpy_, xid_, unsigned(w), unsigned(h + bandHeight_));
            }
            createImage(std::max(1, width), std::max(1, height));
            invalidateAll();
            reapplyShape();
        }
        if (sizeState_ == OsSizeState::restored)
            restored_ = client_;
        if (client_ != old && l)
            l->onFrameChanged(*this);
        break;
    }
    case UnmapNotify: {
        // Unmapped by another program (or the window manager): the server ended the grabs of
        // the windows it no longer shows. An unmap that a later map already undid ends none.
        XWindowAttributes attributes;
        if (event.xunmap.window == xid_ &&
            (!XGetWindowAttributes(dpy_, xid_, &attributes) || attributes.map_state != IsViewable))
            forgetGrabs();
        break;
    }
    case MapNotify:
        if (sizeState_ == OsSizeState::minimized) {
            sizeState_ = OsSizeState::restored;
            if (l)
                l->onSizeState(*this, sizeState_);
        }
        break;
    case PropertyNotify:
        if (event.xproperty.atom == display_.atom("_NET_WM_STATE"))
            readNetState();
        break;
    case ClientMessage:
        // The window manager's close box; a disabled window (the owner of a modal window among
        // them) refuses it, as it refuses the mouse and the keys.
        if (event.xclient.message_type == display_.atom("WM_PROTOCOLS") && event.xclient.format == 32 &&
            Atom(event.xclient.data.l[0]) == display_.atom("WM_DELETE_WINDOW") && enabled_ && l)
            l->onCloseRequest(*this);
        break;
    case DestroyNotify:
        // Another program destroyed the window (a window destroyed here is forgotten first): a
        // top-level window closes as by its close box rather than live on without its window.
        if (event.xdestroywindow.window != xid_)
            break;
        destroyedByServer_ = true;
        if (!(style_ & OsWindowStyle::kChild) && l)
            l->onCloseRequest(*this);
        break;
    case FocusIn: {
        if (event.xfocus.detail == NotifyPointer)
            break;
        // A keyboard grab ended (a global shortcut's, a window switcher's): the keys let go while
        // it lasted went to the grab, and count as down here no more.
        if (event.xfocus.mode == NotifyUngrab) {
            display_.forgetKeysReleasedElsewhere();
            break;
        }
        // Focus that reaches a window after another one was asked for is passing through: the
        // window asked for gets it next, and this one is not told.
        const bool superseded = display_.requestedFocus_ && display_.requestedFocus_ != this;
        const bool asked = display_.requestedFocus_ == this;
        if (display_.requestedFocus_ == this)
            display_.requestedFocus_ = nullptr;
        // Given by the window manager, not asked for here: the request refused before goes on,
        // at this first such focus only. Taken before the listeners run, which may close the
        // window that waits (found again by its handle after them).
        const bool fromOutside = event.xfocus.detail == NotifyAncestor || event.xfocus.detail == NotifyNonlinear;
        if (fromOutside)
            display_.forgetKeysReleasedElsewhere();
        X11Window* waiting = fromOutside && !asked ? std::exchange(refusedFocus_, nullptr) : nullptr;
        // Taken from the window inside by another program (the window manager focusing this
        // window), not asked for here: it goes back to that window.
        const bool fromInside = event.xfocus.detail == NotifyInferior;
        if (!waiting && !asked && !superseded && (fromOutside || fromInside) && !(style_ & OsWindowStyle::kChild) &&
            focusChild_ && focusChild_->visible_)
            waiting = focusChild_;
        if ((style_ & OsWindowStyle::kChild) && !superseded)
            topLevel()->focusChild_ = this;
        const unsigned long waitingXid = waiting ? waiting->xid_ : 0;
        if (inputContext_)
            XSetICFocus(inputContext_);
        // The listeners told may let this window go (its activation closing it): nothing of it
        // is read after that.
        X11Display& display = display_;
        const unsigned long xid = xid_;
        const auto gone = [&display, xid, this] { return display.findWindow(xid) != this; };
        if (!(style_ & OsWindowStyle::kChild) && display.active_ != this) {
            X11Window* old = display.active_;
            display.active_ = this;
            if (old && old->listener())
                old->listener()->onActivate(*old, false);
            if (gone())
                break;
            if (l)
                l->onActivate(*this, true);
            if (gone())
                break;
        }
        if (!superseded && display.focus_ != this) {
            display.focus_ = this;
            if (l)
                l->onFocus(*this, true);
            if (gone())
                break;
        }
        if (waiting && display.findWindow(waitingXid) == waiting && waiting->visible_ && display.focus_ == this &&
            !display.requestedFocus_)
            waiting->setFocus();
        break;
    }
    case FocusOut:
        if (event.xfocus.detail == NotifyPointer || event.xfocus.mode == NotifyGrab)
            break;
        if (inputContext_)
            XUnsetICFocus(inputContext_);
        display_.forgetFocusTakenElsewhere();
        // Focus passing to a window inside this one stays in it: the inner window's FocusIn
        // takes it over, and this window is not told it lost the focus.
        if (display_.focus_ == this && event.xfocus.detail != NotifyInferior) {
            display_.focus_ = nullptr;
            if (l) {
                // The listener may let the window go (an edit field ending its edit): nothing of
                // it is read after that.
                X11Display& display = display_;
                const unsigned long xid = xid_;
                l->onFocus(*this, false);
                if (display.findWindow(xid) != this)
                    break;
            }
        }
        if (display_.active_ == this && event.xfocus.detail != NotifyInferior) {
            display_.active_ = nullptr;
            if (l)
                l->onActivate(*this, false);
        }
        break;
    case MotionNotify:
    case ButtonPress:
    case ButtonRelease:
    case LeaveNotify: {
        if (!enabled_ || !l)
            break;
        OsMouseEvent m;
        // Over the menu band the band hears the mouse, unless the window holds the capture.
        auto inBand = [this](int y) { return bandHeight_ > 0 && !captured_ && y < bandHeight_; };
        auto deliver = [&](bool band) {
            if (!band) {
                l->onMouse(*this, m);
            } else if (bandListener_) {
                m.point.y += bandHeight_;
                bandListener_->onBandMouse(*this, m);
            }
        };
        if (event.type == LeaveNotify) {
            if (event.xcrossing.mode != NotifyNormal || event.xcrossing.detail == NotifyInferior)
                break;
            m.type = OsMouseEventType::left;
            m.point = Point(event.xcrossing.x, event.xcrossing.y - bandHeight_);
            m.screen = Point(event.xcrossing.x_root, event.xcrossing.y_root);
            deliver(pointerInBand_);
            pointerInBand_ = false;
            break;
        }
        if (event.type == MotionNotify) {
            const bool band = inBand(event.xmotion.y);
            m.point = Point(event.xmotion.x, event.xmotion.y - bandHeight_);
            m.screen = Point(event.xmotion.x_root, event.xmotion.y_root);
            m.buttons = buttonsOf(event.xmotion.state);
            m.modifiers = modifiersOf(event.xmotion.state);
            // The side the pointer left hears so with the point it went to, as a crossing tells.
            if (band != pointerInBand_) {
                OsMouseEvent moved = m;
                m.type = OsMouseEventType::left;
                deliver(pointerInBand_);
                m = moved;
                pointerInBand_ = band;
            }
            m.type = OsMouseEventType::moved;
            deliver(band);
            break;
        }
        const XButtonEvent& b = event.xbutton;
        const bool band = inBand(b.y);
        m.point = Point(b.x, b.y - bandHeight_);
        m.screen = Point(b.x_root, b.y_root);
        m.modifiers = modifiersOf(b.state);
        // The wheel turns as presses of buttons 4 (away from the user) and 5, the sideways wheel
        // (a tilt wheel, a touchpad's sideways swipe) as presses of 6 (to the left) and 7.
        constexpr unsigned int kWheelLeft = 6;
        constexpr unsigned int kWheelRight = 7;
        if (b.button == Button4 || b.button == Button5 || b.button == kWheelLeft || b.button == kWheelRight) {
            if (event.type == ButtonPress) {
                const bool sideways = b.button == kWheelLeft || b.button == kWheelRight;
                m.type = sideways ? OsMouseEventType::horizontalWheel : OsMouseEventType::wheel;
                m.wheelDelta = b.button == Button4 || b.button == kWheelRight ? 120 : -120;
                m.buttons = buttonsOf(b.state);
                deliver(band);
            }
            break;
        }
        m.button = buttonOf(b.button);
        if (!m.button)
            break;
        m.type = event.type == ButtonPress ? OsMouseEventType::down : OsMouseEventType::up;
        m.buttons = event.type == ButtonPress ? (buttonsOf(b.state) | m.button) : (buttonsOf(b.state) & ~m.button);
        deliver(band);
        break;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent& k = event.xkey;
        // The key stays down: the press that follows is its repeat.
        if (event.type == KeyRelease && isRepeatRelease(dpy_, k, display_.keysPressedAt_[k.keycode & 0xFF]))
            break;
        // The display's held keys count for every window, one that hears no keys too: a key let
        // go over it and held on would make its next press a repeat, and one pressed over it and
        // not held would make its repeat a new press once the window is enabled. Key code 0 is
        // no key: an input method hands its composed characters over on it, as presses without
        // a release, so it is never held.
        const unsigned keycode = k.keycode & 0xFF;
        const bool repeat = event.type == KeyPress && keycode != 0 && display_.keysDown_.test(keycode);
        display_.keysDown_.set(keycode, event.type == KeyPress && keycode != 0);
        if (event.type == KeyPress && !repeat)
            display_.keysPressedAt_[keycode] = k.time;
        if (!enabled_ || !l)
            break;
        // Keypad keys follow Num Lock; every other key is named by the symbols of all its levels,
        // as the layouts of Windows name their keys.
        KeySym symbol = XLookupKeysym(&k, 0);
        uint8_t virtualKey = 0;
        const bool keypad = IsKeypadKey(symbol);
        if (keypad) {
            KeySym resolved = 0;
            char ignored[8];
            XLookupString(&k, ignored, int(sizeof(ignored)), &resolved, nullptr);
            // Where the decimal sign is the comma the decimal key types the keypad's comma, yet
            // it stays the decimal key, as under the Windows layouts.
            const bool decimalKey = symbol == XK_KP_Delete;
            if (resolved)
                symbol = resolved;
            if (decimalKey && symbol == XK_KP_Separator)
                symbol = XK_KP_Decimal;
            virtualKey = osVirtualKeyFromKeysym(uint32_t(symbol));
        } else {
            virtualKey = display_.virtualKeyOfLevels(k.keycode, XkbGroupForCoreState(k.state));
        }
        char32_t character = 0;
        // Without an input method the dead keys compose here; the accent of a dead key that
        // does not combine is typed before the key's own character.
        char32_t accent = 0;
        // An input method may hand over a text of several characters for the key (a converted
        // phrase, a compose result): the key types the first, the others follow it.
        std::u32string following;
        if (event.type == KeyPress) {
            char text[32] = {};
            if (inputContext_) {
                Status status;
                KeySym ignored;
                int length = Xutf8LookupString(inputContext_, &k, text, int(sizeof(text)) - 1, &ignored, &status);
                std::string longer;
                if (status == XBufferOverflow && length > 0) {
                    longer.assign(size_t(length) + 1, '\0');
                    length = Xutf8LookupString(inputContext_, &k, longer.data(), length, &ignored, &status);
                }
                if (status == XLookupChars || status == XLookupBoth) {
                    following = codePointsOf(longer.empty() ? text : longer.data(), length);
                    if (!following.empty()) {
                        character = following.front();
                        following.erase(0, 1);
                    }
                }
            } else {
                KeySym typed = 0;
                XLookupString(&k, text, int(sizeof(text)) - 1, &typed, nullptr);
                char32_t typedCharacters[2] = {0, 0};
                const int count = display_.deadKeys_.press(uint32_t(typed), osCharacterFromKeysym(uint32_t(typed)),
                                                           typedCharacters);
                if (count == 2)
                    accent = typedCharacters[0];
                if (count > 0)
                    character = typedCharacters[count - 1];
            }
        } else {
            // A release names the character of its key as typed with the modifiers held, as its
            // press did; a dead key names none and leaves the composing alone.
            char text[32] = {};
            KeySym typed = 0;
            XLookupString(&k, text, int(sizeof(text)) - 1, &typed, nullptr);
            character = osCharacterFromKeysym(uint32_t(typed));
        }
        if (accent) {
            OsKeyEvent typedAccent;
            typedAccent.character = accent;
            typedAccent.modifiers = modifiersOf(k.state);
            l->onKey(*this, typedAccent);
            typedAccent.down = false;
            l->onKey(*this, typedAccent);
        }
        OsKeyEvent key;
        key.down = event.type == KeyPress;
        key.virtualKey = virtualKey;
        key.repeat = repeat;
        key.character = character;
        key.keypad = keypad;
        if (key.character && key.character < 0x20 && key.character != 0x08 && key.character != 0x09 &&
            key.character != 0x0D && key.character != 0x1B)
            key.character = 0;
        key.modifiers = modifiersOf(k.state);
        if (key.virtualKey || key.character)
            l->onKey(*this, key);
        for (const char32_t next : following) {
            // A committed text types characters, not keys: control characters in it go nowhere.
            if (next < 0x20 || next == 0x7F)
                continue;
            OsKeyEvent typedNext;
            typedNext.character = next;
            typedNext.modifiers = key.modifiers;
            l->onKey(*this, typedNext);
            typedNext.down = false;
            l->onKey(*this, typedNext);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace vorn
