// UHostView: forwarding view events to the client and its editor interfaces, and the view's
// answers to the editor.
#include "gui/os/win/uhostview.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/hostdrawdevice.h"
#include "gui/os/win/iplugview.h"
#include "gui/os/win/iplugviewobsolete.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"

namespace vorn {

namespace {

// Embeds an editor object in the view tree and lets that editor call back. View events arrive
// through UView overrides, which pass them to client_ or to the editor interfaces queried from it;
// the editor's calls arrive through the four host interfaces and are answered from the window,
// desktop, controller and scheme. setClient holds the counted reference that the event methods
// work on and also sizes the view to the editor. The activation state lives in savedActiveWindow_,
// which activate sets and gives back and removed drops.
const MetaClass gHostViewClass(nullptr, &UHostView::createInstance, IHostView::iid().data(), nullptr);

} // namespace

MetaClass UHostView::metaClass("UHostView", nullptr, nullptr, &UView::metaClass);

const FUID& IHostViewClient2::iid()
{
    static const FUID id = FUID::fromInts(0x86135F85, 0xD5524AFD, 0x8F7C3C41, 0x75F9B657);
    return id;
}

const FUID& IHostView::iid()
{
    // Built on the first call, so the class record above can take its data pointer during static
    // initialization, whatever the order; being static, it stays valid until exit.
    static const FUID id = FUID::fromInts(0xFE89F65F, 0xC2784099, 0xAD9C9424, 0xA61BC938);
    return id;
}

const FUID& IHostViewCoordinates::iid()
{
    static const FUID id = FUID::fromInts(0xD47F0778, 0x0AAA4C74, 0x897CA808, 0xAC43B590);
    return id;
}

const FUID& IHostViewActivation::iid()
{
    static const FUID id = FUID::fromInts(0xC20ABAD5, 0x03D54462, 0x87B7D4B2, 0x1E78DCBB);
    return id;
}

const FUID& IHostScheme::iid()
{
    static const FUID id = FUID::fromInts(0xA142ACAC, 0xFCE644C3, 0x9771DD29, 0x5901F67F);
    return id;
}

UHostView::UHostView()
{
    setWantsFocus(true);
    setFlag(0x8, true);
}

UHostView::UHostView(const UHostView& other) : UView(other)
{
    // client_ and savedActiveWindow_ start out null here, so the setters add references without
    // releasing anything; setClient also asks the editor for its size again.
    setClient(other.client_);
    setSavedActiveWindow(other.savedActiveWindow_);
}

UHostView::~UHostView()
{
    setClient(nullptr);
    setSavedActiveWindow(nullptr);
}

FUnknown* UHostView::createInstance()
{
    return static_cast<IHostView*>(new UHostView());
}

tresult UHostView::queryInterface(const uint8_t* iid, void** obj)
{
    // A null obj skips the interfaces of this class and leaves the answer to UView.
    if (obj && (answerInterface<IHostView>(this, iid, obj) || answerInterface<IHostViewCoordinates>(this, iid, obj) ||
                answerInterface<IHostViewActivation>(this, iid, obj) || answerInterface<IHostScheme>(this, iid, obj)))
        return kResultOk;
    return UView::queryInterface(iid, obj);
}

void UHostView::setSavedActiveWindow(UWindow* window)
{
    // The new window is referenced before the old one is released, so passing the window already
    // saved cannot drop its last reference in between.
    if (window)
        window->addRef();
    if (savedActiveWindow_)
        savedActiveWindow_->release();
    savedActiveWindow_ = window;
}

// Swaps the counted client reference, then fits the view to the editor's own size. The older
// interface wins: a client that also offers IPlugView is asked for its size only through
// IPlugViewObsolete2. If getSize fails, the view keeps its size; a null client only drops the old
// one.
tresult UHostView::setClient(IHostViewClient* client)
{
    if (client == client_)
        return kResultOk;
    if (client)
        client->addRef();
    if (client_)
        client_->release();
    client_ = client;
    if (!client)
        return kResultOk;
    ViewRect size;
    if (IPtr<IPlugViewObsolete2> older = vorn::queryInterface<IPlugViewObsolete2>(client)) {
        setRegistryListener(true);
        if (older->getSize(&size) == kResultOk) {
            setFrame(toURect(size), true);
            updateSizeFromFrame();
        }
    } else if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client)) {
        if (editor->getSize(&size) == kResultOk) {
            setFrame(toURect(size), true);
            updateSizeFromFrame();
        }
    }
    return kResultOk;
}

tresult UHostView::invalidate(const Rect* rect)
{
    if (rect)
        invalidRect(URect(*rect));
    else
        UView::invalidate();
    return kResultOk;
}

tresult UHostView::redraw(const Rect* rect)
{
    // updateRect needs an actual area, so a null rectangle becomes the view's bounds.
    URect area;
    if (rect)
        area = *rect;
    else
        getBounds(area);
    updateRect(area);
    return kResultOk;
}

tresult UHostView::getModifiers(int32_t& modifiers)
{
    UController* controller = UController::instance();
    // Outside a window, or with no controller, the answer is 0 with kResultOk. The cast through
    // uint16_t keeps the low 16 bits and prevents sign extension.
    modifiers = getWindow() && controller ? int32_t(uint16_t(controller->getModifiers())) : 0;
    return kResultOk;
}

tresult UHostView::getMousePosition(int32_t& x, int32_t& y)
{
    UPoint where;
    // x and y stay untouched when this fails.
    if (!UView::getMousePosition(where))
        return kResultFalse;
    x = where.x;
    y = where.y;
    return kResultOk;
}

tresult UHostView::getScheme(IHostScheme*& scheme)
{
    // The view is its own scheme object. No reference is added, so the caller must not release
    // this pointer unless it adds one.
    scheme = this;
    return kResultOk;
}

tresult UHostView::localToWindow(Point& point)
{
    UPoint p(point);
    UView::localToWindow(p);
    point = p;
    return kResultOk;
}

tresult UHostView::localToScreen(Point& point)
{
    UPoint p(point);
    UView::localToScreen(p);
    point = p;
    return kResultOk;
}

// activate(true) remembers the desktop's active window and puts this view's window in its place;
// activate(false) brings the remembered one back. A second activate(true) while a window is
// remembered fails, and so does activate(false) once some other window has become active, in which
// case the remembered window stays saved.
tresult UHostView::activate(bool state)
{
    UDesktop* desktop = UDesktop::instance();
    UWindow* window = getWindow();
    if (!desktop || !window)
        return kResultFailed;
    if (state && !savedActiveWindow_) {
        setSavedActiveWindow(desktop->getActiveWindow());
        desktop->setActiveWindow(window);
        return kResultOk;
    }
    if (!state && savedActiveWindow_ && desktop->getActiveWindow() == window) {
        // setSavedActiveWindow(nullptr) drops the view's reference, so a local one keeps the
        // window alive through setActiveWindow. With the member cleared first, code called during
        // the activation finds nothing saved.
        UWindow* saved = savedActiveWindow_;
        saved->addRef();
        setSavedActiveWindow(nullptr);
        desktop->setActiveWindow(saved);
        saved->release();
        return kResultOk;
    }
    return kResultFailed;
}

tresult UHostView::getColor(const char* name, int32_t& colour)
{
    UScheme* scheme = UView::getScheme();
    UColor found;
    if (!scheme || !name || !scheme->getColor(name, found))
        return kResultFalse;
    colour = int32_t(found.getRGB());
    return kResultOk;
}

tresult UHostView::getMetric(const char* name, int32_t& metric)
{
    UScheme* scheme = UView::getScheme();
    // A null name becomes index -1 and fails just as a negative index from the lookup does.
    const int32_t index = name ? UScheme::sizeIndexOf(name) : -1;
    if (!scheme || index < 0)
        return kResultFalse;
    metric = scheme->getMetric(index);
    return kResultOk;
}

tresult UHostView::getFont(const char* name, const UFont*& font)
{
    UScheme* scheme = UView::getScheme();
    const int32_t index = name ? UScheme::fontIndexOf(name) : -1;
    if (!scheme || index < 0) {
        font = nullptr;
        return kResultFalse;
    }
    // Points into the scheme, so it must not be used longer than the scheme keeps that font.
    font = &scheme->getFont(index);
    return kResultOk;
}

// The client paints first and UView::drawSubViews runs after it, so child views appear on top of
// the editor's drawing.
bool UHostView::drawSubViews(const URect& updateRect)
{
    if (client_) {
        UDrawPort port(this);
        IPtr<HostDrawDevice> device = IPtr<HostDrawDevice>::adopt(new HostDrawDevice(&port));
        client_->draw(device, updateRect);
        // The port lives on this stack frame, but the client may have kept a reference to the
        // device; detaching it prevents later use of a dead port.
        device->setDevice(nullptr);
    }
    return UView::drawSubViews(updateRect);
}

bool UHostView::mouseDown(const UPoint& point)
{
    // UView gets the click first; the client sees only what it leaves unhandled.
    if (UView::mouseDown(point))
        return true;
    if (!client_)
        return false;
    UController* controller = UController::instance();
    const int32_t buttons = controller ? int32_t(controller->getMouseButtons()) : 0;
    return client_->onMouseDown(point.x, point.y, buttons) == kResultOk;
}

// Asks the older interface first and IPlugView only if the key was not taken. The older call gets
// a single byte, so character 0x20AC arrives as 0xAC, while IPlugView gets the full character but
// type and modifiers cut to 16 bits.
bool UHostView::keyDown(const UKeyCode& key)
{
    if (IPtr<IPlugViewObsolete> older = vorn::queryInterface<IPlugViewObsolete>(client_))
        if (older->onKeyDown(char(key.character & 0xFF), key.type, key.modifiers) == kResultOk)
            return true;
    if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_))
        if (editor->onKeyDown(key.character, int16_t(key.type), int16_t(key.modifiers)) == kResultOk)
            return true;
    return false;
}

// Releases go through IPlugViewObsolete2, not IPlugViewObsolete as in keyDown, so an editor with
// only the latter gets no key releases by the older route.
bool UHostView::keyUp(const UKeyCode& key)
{
    if (IPtr<IPlugViewObsolete2> older = vorn::queryInterface<IPlugViewObsolete2>(client_))
        if (older->onKeyUp(char(key.character & 0xFF), key.type, key.modifiers) == kResultOk)
            return true;
    if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_))
        if (editor->onKeyUp(key.character, int16_t(key.type), int16_t(key.modifiers)) == kResultOk)
            return true;
    return false;
}

// Unlike a key, focus is a notice and not an offer: a client with both interfaces is told through
// each.
void UHostView::onFocusGained()
{
    if (IPtr<IPlugViewObsolete2> older = vorn::queryInterface<IPlugViewObsolete2>(client_))
        older->onFocus(true);
    if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_))
        editor->onFocus(true);
}

void UHostView::onFocusLost()
{
    if (IPtr<IPlugViewObsolete2> older = vorn::queryInterface<IPlugViewObsolete2>(client_))
        older->onFocus(false);
    if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_))
        editor->onFocus(false);
}

void UHostView::onIdle()
{
    if (IPtr<IPlugViewObsolete> older = vorn::queryInterface<IPlugViewObsolete>(client_))
        older->idle();
}

bool UHostView::sizeChanged(const URect& previousSize)
{
    UView::sizeChanged(previousSize);
    ViewRect frame = toViewRect(getFrameRect());
    if (IPtr<IPlugViewObsolete> older = vorn::queryInterface<IPlugViewObsolete>(client_))
        older->onSize(&frame);
    if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_))
        editor->onSize(&frame);
    return true;
}

bool UHostView::attached(UView* parent)
{
    UWindow* window = getWindow();
    // Without a window the editor is still called, with handle 0.
    const NativeHandle handle = window ? window->getNativeHandle() : 0;
    if (IPtr<IPlugViewObsolete> older = vorn::queryInterface<IPlugViewObsolete>(client_))
        older->attached(handle);
    if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_))
        editor->attached(reinterpret_cast<void*>(handle), "HWND");
    return UView::attached(parent);
}

bool UHostView::removed(UView* parent)
{
    // Runs before UView::removed because activate needs getWindow. If it fails because another
    // window is active, the next line still drops the reference.
    if (savedActiveWindow_)
        activate(false);
    setSavedActiveWindow(nullptr);
    UView::removed(parent);
    // The editor is told after the base class here, the reverse of the order in attached.
    if (IPtr<IPlugViewObsolete> older = vorn::queryInterface<IPlugViewObsolete>(client_))
        older->removed();
    if (IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_))
        editor->removed();
    return true;
}

int64_t UHostView::notify(FMessage* message)
{
    // The client's wheel is the vertical one: a sideways turn is not handed over as one.
    if (message && message->isId("Wheel") && message->getInt("Axis") == 2)
        return UView::notify(message);
    if (message && message->isId("Wheel")) {
        const float distance = float(message->getFloat("Distance"));
        // A turn the older editor does not take is offered to IPlugView and then to UView; 1
        // reports it as handled.
        IPtr<IPlugViewObsolete> older = vorn::queryInterface<IPlugViewObsolete>(client_);
        if (older && older->onWheel(distance) == kResultOk)
            return 1;
        IPtr<IPlugView> editor = vorn::queryInterface<IPlugView>(client_);
        if (editor && editor->onWheel(distance) == kResultOk)
            return 1;
        return UView::notify(message);
    }
    if (message && message->isId("GetIHostViewClient2")) {
        IPtr<IHostViewClient2> client = vorn::queryInterface<IHostViewClient2>(client_);
        IPtr<IMessageObject> face = vorn::queryInterface<IMessageObject>(static_cast<CmObject*>(message));
        // A client without the interface ends the request with 0; it is not passed on to UView.
        if (!client || !face)
            return 0;
        face->setObject("Client", client);
        return 1;
    }
    return UView::notify(message);
}

} // namespace vorn
