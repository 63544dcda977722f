// MsMdiClient: the document windows of the frame window's client area, their activation, size
// states and arrangement.
#include "gui/shell/msmdiclient.h"

#include "base/textconvert.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/pixelops.h"
#include "gui/os/win/mswindow.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Keeps the document windows inside one native child window of the frame and decides which is
// active, how large each is and in what order they lie. The list of children runs front first, and
// both activation and arrangement read their order from it. Platform windows report their
// creation, showing and destruction here. Size changes pass through setChildSizeState and
// activation through activate, which also updates the list. The pointer below is set by create and
// cleared by the destructor, so the static lookups return null outside that span.
MsMdiClient* gClient = nullptr;

// Both codes are counted from F1, which relies on the function keys having consecutive values.
constexpr uint8_t kF4Key = UKeyType::kF1 + 3;
constexpr uint8_t kF6Key = UKeyType::kF1 + 5;

std::string utf8Of(const ConstString& text)
{
    // The conversion works on a copy, so the caller's text keeps its encoding; a failed conversion
    // gives an empty string.
    String s(text);
    if (!s.toMultiByte(kCodePageUtf8) || !s.text8())
        return std::string();
    return std::string(s.text8());
}

} // namespace

std::unique_ptr<MsMdiClient> MsMdiClient::create(OsWindow& frame)
{
    if (gClient)
        return nullptr;
    OsWindowParams params;
    params.style = OsWindowStyle::kChild;
    params.className = "MDICLIENT";
    params.parent = &frame;
    const Rect client = frame.clientRect();
    // Each side is at least 1, so a frame with an empty client area still gets a 1 by 1 window.
    params.clientRect = Rect(0, 0, std::max(1, client.getWidth()), std::max(1, client.getHeight()));
    std::unique_ptr<OsWindow> native = OsDisplay::instance().createWindow(params, nullptr);
    if (!native)
        return nullptr;
    std::unique_ptr<MsMdiClient> result(new MsMdiClient(std::move(native)));
    gClient = result.get();
    return result;
}

MsMdiClient::MsMdiClient(std::unique_ptr<OsWindow> native) : native_(std::move(native))
{
    // The listener is this object, which does not exist yet when create makes the native window,
    // so it is attached here.
    native_->setListener(this);
    native_->show(OsShowCommand::showNoActivate);
}

MsMdiClient::~MsMdiClient()
{
    // The native window is destroyed after this body has run; detaching first keeps its last
    // events from reaching an object that is going away.
    native_->setListener(nullptr);
    if (gClient == this)
        gClient = nullptr;
}

MsMdiClient* MsMdiClient::instance()
{
    return gClient;
}

MsMdiClient* MsMdiClient::clientOf(const MsWindow* window)
{
    return gClient && window && gClient->find(window) ? gClient : nullptr;
}

Rect MsMdiClient::getArea() const
{
    const Rect client = native_->clientRect();
    return Rect(0, 0, client.getWidth(), client.getHeight());
}

MsMdiClient::Child* MsMdiClient::find(const MsWindow* window)
{
    for (Child& child : children_)
        if (child.window == window)
            return &child;
    return nullptr;
}

const MsMdiClient::Child* MsMdiClient::find(const UWindow* window) const
{
    // Without the null test, a null argument would match a child whose platform window has no
    // UWindow.
    for (const Child& child : children_)
        if (window && child.window->getWindow() == window)
            return &child;
    return nullptr;
}

bool MsMdiClient::canActivate(const Child& child) const
{
    return child.sizeState != UWindow::kMinimized && child.window->getOsWindow()->isVisible();
}

void MsMdiClient::childCreated(MsWindow* child)
{
    // Ignoring a window already listed keeps one entry per window, which the lookups and rotations
    // rely on.
    if (!child || find(child))
        return;
    Child entry;
    entry.window = child;
    entry.restored = child->getOsWindow()->clientRect();
    // A new window comes in front, as it does on the screen.
    children_.insert(children_.begin(), entry);
}

void MsMdiClient::childDestroyed(MsWindow* child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [child](const Child& c) { return c.window == child; });
    if (it == children_.end())
        return;
    // Read before the erase, which invalidates the iterator.
    const bool wasMaximized = it->sizeState == UWindow::kMaximized;
    children_.erase(it);
    if (active_ == child) {
        // The window is going: it is not told, the next one takes over.
        active_ = nullptr;
        activateFrontmost(nullptr);
    }
    if (wasMaximized)
        updateFrameTitle();
}

void MsMdiClient::childShown(MsWindow* child, bool shown)
{
    Child* entry = find(child);
    if (!entry)
        return;
    if (!shown) {
        // The active pointer still names the hidden window here, so activating the next one also
        // deactivates this one.
        if (active_ == child)
            activateFrontmost(child);
        if (entry->sizeState == UWindow::kMaximized)
            updateFrameTitle();
        return;
    }
    UWindow* window = child->getWindow();
    // Minimised is tested first, so such a window stays minimised even while another is maximised.
    if (window->isMinimized())
        setChildSizeState(child, UWindow::kMinimized);
    else if (window->isMaximized() || getMaximizedChild())
        setChildSizeState(child, UWindow::kMaximized);
}

void MsMdiClient::setChildSizeState(MsWindow* child, int32_t state)
{
    Child* entry = find(child);
    if (!entry || entry->sizeState == state)
        return;
    // Holds the window to the end of the method, since the calls below can run code that releases
    // it.
    IPtr<MsWindow> keep(child);
    OsWindow* native = child->getOsWindow();
    const int32_t old = entry->sizeState;
    // Saved only on leaving the restored state. A window at (10, 10, 210, 110) that is maximised,
    // then minimised, then restored returns to that rectangle and not to the maximised one.
    if (old == UWindow::kRestored)
        entry->restored = native->clientRect();
    // Stored before other windows are called, so a nested call with the same state ends at the
    // equality test above.
    entry->sizeState = state;
    if (state == UWindow::kMaximized) {
        for (Child& other : children_)
            if (other.window != child && other.sizeState == UWindow::kMaximized)
                other.window->getWindow()->setSizeState(UWindow::kRestored);
        entry = find(child);
        native->setClientRect(getArea());
        if (old == UWindow::kMinimized)
            native->show(OsShowCommand::showNoActivate);
        native->toFront();
    } else if (state == UWindow::kMinimized) {
        native->show(OsShowCommand::hide);
        // The entry already counts as minimised, so it cannot be chosen again as the active
        // window.
        if (active_ == child)
            activateFrontmost(child);
    } else {
        native->setClientRect(entry->restored);
        if (old == UWindow::kMinimized)
            native->show(OsShowCommand::showNoActivate);
    }
    UWindow* window = child->getWindow();
    if (window->getSizeState() != state)
        window->setSizeState(state);
    updateFrameTitle();
}

void MsMdiClient::fitToFrame()
{
    if (OsWindow* frame = native_->parent()) {
        const Rect client = frame->clientRect();
        native_->setClientRect(Rect(0, 0, std::max(1, client.getWidth()), std::max(1, client.getHeight())));
    }
}

void MsMdiClient::frameActivated(bool active)
{
    // Deactivating the frame changes nothing here: the active child is kept, ready for the frame's
    // next activation.
    UWindow* window = getActiveChild();
    UDesktop* desktop = UDesktop::peek();
    if (active && window && window->isActive() && desktop && desktop->getActiveWindow() != window)
        desktop->activationChanged(window, true);
}

void MsMdiClient::updateFrameTitle()
{
    MsWindow* frame = MsWindow::fromNative(native_->parent());
    if (!frame || !frame->getWindow())
        return;
    // Built afresh from the frame's own title, so suffixes do not pile up. "Editor" with a shown,
    // maximised "Song" gives "Editor - [Song]".
    String title(frame->getWindow()->getTitle());
    if (UWindow* maximized = getMaximizedChild(); maximized && maximized->isShown()) {
        title.append16(u" - [");
        title.append(maximized->getTitle());
        title.append16(u"]");
    }
    frame->getOsWindow()->setTitle(utf8Of(title));
}

void MsMdiClient::moveToFront(MsWindow* window)
{
    auto it = std::find_if(children_.begin(), children_.end(), [window](const Child& c) { return c.window == window; });
    // Moves one entry and keeps the others in order: A, B, C with C chosen becomes C, A, B.
    if (it != children_.end())
        std::rotate(children_.begin(), it, it + 1);
}

bool MsMdiClient::activate(MsWindow* child)
{
    Child* entry = find(child);
    if (!entry)
        return false;
    IPtr<MsWindow> keep(child);
    UWindow* window = child->getWindow();
    IPtr<UWindow> holder(window);
    if (entry->sizeState == UWindow::kMinimized)
        window->setSizeState(UWindow::kRestored);
    // Maximised mode passes to the newly activated window; setChildSizeState restores the one that
    // had it.
    if (UWindow* maximized = getMaximizedChild(); maximized && maximized != window)
        window->setSizeState(UWindow::kMaximized);
    // Looked up again because the size changes above call out and may alter the list, leaving the
    // earlier pointer stale. A hidden window is refused here.
    entry = find(child);
    if (!entry || !canActivate(*entry))
        return false;
    moveToFront(child);
    child->getOsWindow()->toFront();
    MsWindow* old = active_;
    // Set before the previous window is told, so code run by its deactivation already sees the new
    // active child.
    active_ = child;
    if (old && old != child)
        if (UWindow* previous = old->getWindow()) {
            IPtr<UWindow> keepPrevious(previous);
            previous->setActive(false);
        }
    child->getOsWindow()->setFocus();
    // The frame's own activation may have made it the desktop's active window meanwhile.
    if (window->isActive())
        frameActivated(true);
    else
        window->setActive(true);
    return true;
}

void MsMdiClient::activateFrontmost(const MsWindow* except)
{
    for (Child& child : children_)
        if (child.window != except && canActivate(child)) {
            activate(child.window);
            // Must leave the loop at once, as activate reorders the list being walked.
            return;
        }
    MsWindow* old = active_;
    active_ = nullptr;
    // Compares pointers only, so a window that has left the list is not touched.
    if (old && find(old))
        if (UWindow* window = old->getWindow()) {
            IPtr<UWindow> holder(window);
            window->setActive(false);
        }
}

bool MsMdiClient::activateNext(bool backwards)
{
    // Collected before anything moves. From A, B, C with A active, going forwards picks B and
    // leaves B, C, A; the next calls pick C, then A. Going backwards from A, B, C picks C.
    std::vector<MsWindow*> candidates;
    for (const Child& child : children_)
        if (child.window != active_ && canActivate(child))
            candidates.push_back(child.window);
    if (candidates.empty())
        return false;
    if (backwards)
        return activate(candidates.back());
    // The active one goes behind all others, so that repeating the key visits every window.
    if (MsWindow* current = active_) {
        auto it = std::find_if(children_.begin(), children_.end(), [current](const Child& c) { return c.window == current; });
        if (it != children_.end())
            std::rotate(it, it + 1, children_.end());
    }
    return activate(candidates.front());
}

UWindow* MsMdiClient::getActiveChild() const
{
    return active_ ? active_->getWindow() : nullptr;
}

UWindow* MsMdiClient::getMaximizedChild() const
{
    for (const Child& child : children_)
        if (child.sizeState == UWindow::kMaximized)
            return child.window->getWindow();
    return nullptr;
}

std::vector<UWindow*> MsMdiClient::getChildren() const
{
    std::vector<UWindow*> windows;
    for (const Child& child : children_)
        windows.push_back(child.window->getWindow());
    return windows;
}

int32_t MsMdiClient::getChildSizeState(const UWindow* window) const
{
    const Child* child = find(window);
    return child ? child->sizeState : -1;
}

std::vector<MsMdiClient::Child*> MsMdiClient::arrangeable()
{
    // Restored before the pointers are gathered, since they point into the list and hold only
    // while it is unchanged.
    if (UWindow* maximized = getMaximizedChild()) {
        IPtr<UWindow> holder(maximized);
        maximized->setSizeState(UWindow::kRestored);
    }
    std::vector<Child*> windows;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (canActivate(*it))
            windows.push_back(&*it);
    return windows;
}

void MsMdiClient::placeChild(const Child& child, const Rect& rect)
{
    URect size(0, 0, std::max(1, rect.getWidth()), std::max(1, rect.getHeight()));
    // The window may adjust the size to its own limits; the top left corner stays, so the result
    // can differ from the rectangle asked for.
    if (UWindow* window = child.window->getWindow())
        window->constrainSize(size);
    const Rect placed(rect.left, rect.top, rect.left + size.getWidth(), rect.top + size.getHeight());
    child.window->getOsWindow()->setClientRect(placed);
}

void MsMdiClient::cascade()
{
    std::vector<Child*> windows = arrangeable();
    const Rect area = getArea();
    const int32_t width = std::max(1, area.getWidth() * 3 / 4);
    const int32_t height = std::max(1, area.getHeight() * 3 / 4);
    const int32_t room = std::min(area.getWidth() - width, area.getHeight() - height);
    // For an area of 800 by 600 the windows are 600 by 450 and the room is 150, giving 150 / 24 +
    // 1 = 7 steps. Offsets run from 0 to 144, and the eighth window starts at 0 again.
    const int32_t perRound = std::max(1, room / kCascadeStep + 1);
    for (size_t i = 0; i < windows.size(); ++i) {
        const int32_t offset = int32_t(i % size_t(perRound)) * kCascadeStep;
        placeChild(*windows[i], Rect(offset, offset, offset + width, offset + height));
        // Raising from back to front makes the native stacking match the list.
        windows[i]->window->getOsWindow()->toFront();
    }
}

void MsMdiClient::tile(Tiling how)
{
    std::vector<Child*> windows = arrangeable();
    std::reverse(windows.begin(), windows.end());
    const int32_t count = int32_t(windows.size());
    // Also keeps the divisions below from dividing by zero.
    if (count == 0)
        return;
    // Five windows give 3 lines with one window each and 2 left over, so the lines hold 1, 2 and
    // 2.
    const int32_t lines = count <= 3 ? count : int32_t(std::ceil(std::sqrt(double(count))));
    const int32_t perLine = count / lines;
    const int32_t longer = count % lines; // the last lines that take one window more
    const Rect area = getArea();
    const bool columns = how == Tiling::sideBySide;
    const int32_t across = columns ? area.getWidth() : area.getHeight();
    const int32_t along = columns ? area.getHeight() : area.getWidth();
    int32_t next = 0;
    for (int32_t line = 0; line < lines; ++line) {
        const int32_t inLine = perLine + (line >= lines - longer ? 1 : 0);
        // Multiplying before dividing makes neighbours share an edge and spreads the remainder:
        // 1000 across 3 lines splits at 0, 333, 666 and 1000.
        const int32_t start = across * line / lines;
        const int32_t end = across * (line + 1) / lines;
        for (int32_t i = 0; i < inLine; ++i, ++next) {
            const int32_t from = along * i / inLine;
            const int32_t to = along * (i + 1) / inLine;
            const Rect rect = columns ? Rect(start, from, end, to) : Rect(from, start, to, end);
            placeChild(*windows[size_t(next)], rect);
        }
    }
}

bool MsMdiClient::handleKey(const UKeyCode& key)
{
    // Other modifier bits are dropped, but Alt is kept, so Ctrl+Alt+F6 does not match.
    const uint8_t modifiers = key.modifiers & (UModifier::kShift | UModifier::kAlt | UModifier::kCtrl);
    if (key.type == kF6Key && (modifiers == UModifier::kCtrl || modifiers == (UModifier::kCtrl | UModifier::kShift)))
        return activateNext((modifiers & UModifier::kShift) != 0);
    if (key.type == kF4Key && modifiers == UModifier::kCtrl) {
        UWindow* window = getActiveChild();
        if (!window)
            return false;
        // Keeps the window alive while it closes. The key counts as handled whatever close does.
        IPtr<UWindow> holder(window);
        window->close(true);
        return true;
    }
    return false;
}

bool MsMdiClient::onKey(OsWindow&, const OsKeyEvent& event)
{
    OsWindow* frame = native_->parent();
    OsWindowListener* listener = frame ? frame->listener() : nullptr;
    // The frame is passed on as the window, so its listener handles the key as its own; without a
    // frame or listener the key stays unhandled.
    return listener && listener->onKey(*frame, event);
}

void MsMdiClient::onPaint(OsWindow&, OsGraphics& g, const Rect& area)
{
    OsBrush brush;
    brush.color = osRgb(uint8_t(kWorkspaceColour >> 16), uint8_t(kWorkspaceColour >> 8), uint8_t(kWorkspaceColour));
    g.fillRect(area, brush);
}

void MsMdiClient::onFrameChanged(OsWindow&)
{
    // Maximised windows follow the client's new size, while the others keep their rectangles.
    for (const Child& child : children_)
        if (child.sizeState == UWindow::kMaximized)
            child.window->getOsWindow()->setClientRect(getArea());
}

} // namespace vorn
