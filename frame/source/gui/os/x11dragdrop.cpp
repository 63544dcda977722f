// XDND over Xlib: the messages as client events, the type list and aware properties, reading a
// drag's data through the XdndSelection, and serving this program's data to the drop target.
#include "gui/os/x11dragdrop.h"

#include "gui/os/x11backend.h"
#include "gui/os/x11selectionreply.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <utility>

namespace vorn {

namespace {

constexpr int kFinishTimeoutMs = 3000;

// Both callers check that the message has format 32 first, because only then are the five longs of
// data.l what the sender filled in.
XdndMessage messageOf(const XClientMessageEvent& event)
{
    XdndMessage m;
    m.window = event.window;
    m.type = event.message_type;
    // A client message of format 32 carries exactly five values, which Xlib holds as longs even
    // where a long has 64 bits.
    for (int i = 0; i < 5; ++i)
        m.data[i] = event.data.l[i];
    return m;
}

void sendMessage(Display* dpy, const XdndMessage& m)
{
    XEvent event;
    // Fields not set below, such as the serial, go out as zero rather than as stack contents.
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.display = dpy;
    event.xclient.window = m.window;
    event.xclient.message_type = m.type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = m.data[i];
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever that client has selected.
    XSendEvent(dpy, m.window, False, NoEventMask, &event);
    // Xlib only buffers the request, so without the flush the other program might not see the
    // message until some later call.
    XFlush(dpy);
}

// The protocol version a window announces, 0 when it announces none.
long awareVersion(Display* dpy, Window window, Atom aware)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    // The type and format tests matter because Xlib reports success for a property of another type
    // too, with no items. The value is read through a long pointer since Xlib returns format 32
    // items as longs, not as 32-bit integers.
    if (XGetWindowProperty(dpy, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_ATOM && format == 32 && count == 1)
        version = *reinterpret_cast<const long*>(data);
    if (data)
        XFree(data);
    return version;
}

// The atoms of a window's property of atoms, at most 1024 of them and none of them 0; none
// when the window or the property is missing or holds no atoms.
std::vector<unsigned long> atomList(Display* dpy, Window window, Atom property)
{
    std::vector<unsigned long> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A longer list is cut at the 1024 items asked for. Zero entries are dropped, so a property
    // holding 5, 0, 9 gives 5 and 9.
    if (XGetWindowProperty(dpy, window, property, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_ATOM && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (values[i])
                atoms.push_back((unsigned long)(values[i]));
    }
    if (data)
        XFree(data);
    return atoms;
}

} // namespace

XdndAtoms xdndAtomsOf(X11Display& x11)
{
    struct Interner
    {
        Display* dpy;
        // False makes the server create a name it does not know yet, so these atoms exist even
        // when no other program has used the protocol.
        unsigned long atom(const char* name) const { return XInternAtom(dpy, name, False); }
    } display{x11.display()};
    XdndAtoms atoms;
    atoms.aware = display.atom("XdndAware");
    atoms.enter = display.atom("XdndEnter");
    atoms.position = display.atom("XdndPosition");
    atoms.status = display.atom("XdndStatus");
    atoms.leave = display.atom("XdndLeave");
    atoms.drop = display.atom("XdndDrop");
    atoms.finished = display.atom("XdndFinished");
    atoms.typeList = display.atom("XdndTypeList");
    atoms.actionList = display.atom("XdndActionList");
    atoms.actionCopy = display.atom("XdndActionCopy");
    atoms.actionMove = display.atom("XdndActionMove");
    atoms.actionLink = display.atom("XdndActionLink");
    return atoms;
}

// ---- X11DropHost ----

X11DropHost::X11DropHost(X11Display& display, int32_t readMs)
    : display_(display), atoms_(xdndAtomsOf(display)), target_(atoms_, *this),
      // A window of the reader's own, not a top-level window: reading the data takes the
      // requestor's property events out of the queue, which the program's windows still need.
      reader_(display.display_, "VORN_XDND", &display.lost_, readMs)
{
}

bool X11DropHost::handleClientMessage(const void* raw)
{
    const XEvent& event = *static_cast<const XEvent*>(raw);
    if (event.type != ClientMessage || event.xclient.format != 32)
        return false;
    // Must be set before the message is handled: windowAt resolves screen points within this
    // window.
    own_ = event.xclient.window;
    const bool handled = target_.handle(own_, messageOf(event.xclient));
    // A source found gone when its drag entered sends neither its leave nor its drop.
    if (const unsigned long gone = std::exchange(missing_, 0))
        target_.sourceGone(gone);
    return handled;
}

void X11DropHost::handleDestroy(const void* raw)
{
    // Events are ignored unless they name the watched window, so the end of any other window
    // leaves the drag alone.
    const XEvent& event = *static_cast<const XEvent*>(raw);
    if (event.type != DestroyNotify || !watched_ || event.xdestroywindow.window != watched_)
        return;
    // The server forgets the selection of a destroyed window itself.
    watched_ = 0;
    // watched_ is already zero here, so a watchSource call made while the target reacts selects
    // nothing on the destroyed window.
    target_.sourceGone(event.xdestroywindow.window);
}

void X11DropHost::watchSource(unsigned long source)
{
    // Repeated calls for the same source cost no requests, and a source of 0 ends the watching.
    if (source == watched_)
        return;
    Display* dpy = display_.display_;
    // The events this connection took of the window before are selected again (a window of
    // ours keeps its input). A window already gone answers with an error, which is passed over.
    if (watched_)
        XSelectInput(dpy, watched_, watchedMask_);
    watched_ = source;
    watchedMask_ = NoEventMask;
    XWindowAttributes attrs;
    if (watched_ && XGetWindowAttributes(dpy, watched_, &attrs)) {
        // XSelectInput replaces this client's whole mask for the window, so the earlier mask is
        // kept and the structure events are added to it. If PropertyChangeMask was selected
        // before, both are selected while watching and PropertyChangeMask alone afterwards.
        watchedMask_ = attrs.your_event_mask;
        XSelectInput(dpy, watched_, watchedMask_ | StructureNotifyMask);
    } else if (watched_) {
        // Destroyed before it could be watched: no DestroyNotify comes for it.
        missing_ = std::exchange(watched_, 0);
    }
    XFlush(dpy);
}

void X11DropHost::send(const XdndMessage& message)
{
    sendMessage(display_.display_, message);
}

std::vector<unsigned long> X11DropHost::readTypeList(unsigned long source)
{
    return atomList(display_.display_, source, atoms_.typeList);
}

std::vector<unsigned long> X11DropHost::readActionList(unsigned long source)
{
    return atomList(display_.display_, source, atoms_.actionList);
}

std::string X11DropHost::atomName(unsigned long atom)
{
    std::string name;
    // Xlib gives null for an atom the server does not know, which leaves the name empty. The text
    // is Xlib's memory and is freed after the copy.
    if (char* text = XGetAtomName(display_.display_, atom)) {
        name = text;
        XFree(text);
    }
    return name;
}

OsWindow* X11DropHost::windowAt(Point screen)
{
    // Relies on own_ from handleClientMessage; when that is not one of the display's windows there
    // is no answer.
    OsWindow* top = display_.findWindow(own_);
    if (!top)
        return nullptr;
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(display_.display_, display_.root_, own_, screen.x, screen.y, &x, &y, &child);
    OsWindow* inner = display_.windowAtIn(own_, x, y);
    return inner ? inner : top;
}

bool X11DropHost::convert(const std::string& format, unsigned long time, std::vector<uint8_t>& bytes)
{
    // Blocks the calling thread until the reader has the answer or gives up. An answer that is not
    // in units of 8 bits counts as a failure and leaves bytes empty.
    return reader_.readBytes(display_.atom("XdndSelection"), display_.atom(format.c_str()), time, bytes);
}

OsDropReceiver* X11DropHost::receiver()
{
    return display_.dropReceiver();
}

// ---- X11ForeignDrag ----

X11ForeignDrag::X11ForeignDrag(X11Display& display, std::shared_ptr<const OsClipboardContent> content,
                               uint32_t allowed)
    : display_(display), content_(std::move(content)), atoms_(xdndAtomsOf(display))
{
    Display* dpy = display_.display_;
    selection_ = display_.atom("XdndSelection");
    // The window is never mapped and exists only to own the selection and receive messages. An
    // InputOnly window must have border width and depth 0.
    window_ = XCreateWindow(dpy, display_.root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSetSelectionOwner(dpy, selection_, window_, CurrentTime);
    // Setting the owner reports no result, so the server is asked who owns the selection. On
    // failure window_ returns to 0 and source_ stays null, which makes isUsable false and the
    // drag's calls do nothing.
    if (XGetSelectionOwner(dpy, selection_) != window_) {
        XDestroyWindow(dpy, window_);
        window_ = 0;
        return;
    }
    std::vector<unsigned long> types;
    if (content_)
        for (const auto& entry : content_->formats)
            types.push_back(display_.atom(entry.first.c_str()));
    // The host base is private, so the conversion has to happen here, inside the class;
    // make_unique could not do it.
    XdndSourceHost& host = *this;
    source_ = std::make_unique<XdndSource>(atoms_, host, window_, std::move(types), allowed);
    // Registered only once source_ exists, so events handed to this drag find it complete.
    display_.foreignDrag_ = this;
    XFlush(dpy);
}

X11ForeignDrag::~X11ForeignDrag()
{
    // Another drag may have registered itself since, and its entry must stay.
    if (display_.foreignDrag_ == this)
        display_.foreignDrag_ = nullptr;
    if (window_) {
        // Destroying the owner window also gives up the selection, so no separate release is
        // needed.
        XDestroyWindow(display_.display_, window_);
        XFlush(display_.display_);
    }
}

bool X11ForeignDrag::moveTo(Point screen, uint32_t modifiers)
{
    return source_ && source_->moveTo(screen, modifiers);
}

uint32_t X11ForeignDrag::drop()
{
    if (!source_ || !source_->drop())
        return OsDropEffect::kNone;
    // The target asks for the data and then tells that it finished: both arrive through the
    // display's event pump, which hands them to this drag.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFinishTimeoutMs);
    // The steady clock keeps the wait bounded even if the system time is changed meanwhile.
    while (!source_->isFinished() && std::chrono::steady_clock::now() < deadline)
        display_.processEvents(10);
    // A target that never reports finishing counts as no effect, even if it has already fetched
    // the data.
    return source_->isFinished() ? source_->performed() : OsDropEffect::kNone;
}

void X11ForeignDrag::leave()
{
    if (source_)
        source_->leave();
}

bool X11ForeignDrag::handleEvent(void* raw)
{
    XEvent& event = *static_cast<XEvent*>(raw);
    if (event.type == ClientMessage && event.xclient.window == window_) {
        // A message in another format is not passed on, yet still counts as taken, since it was
        // addressed to this drag's window.
        if (source_ && event.xclient.format == 32)
            source_->handle(messageOf(event.xclient));
        return true;
    }
    // Requests naming another owner window are left to the caller.
    if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
        answerRequest(&event.xselectionrequest);
        return true;
    }
    return false;
}

void X11ForeignDrag::answerRequest(void* raw)
{
    const XSelectionRequestEvent& request = *static_cast<XSelectionRequestEvent*>(raw);
    Display* dpy = display_.display_;
    // The reply starts as a refusal; only a branch that has stored data names a property in it.
    XSelectionEvent reply = selectionReplyTo(request, None);
    // Older requestors may send no property; by convention the target atom then serves as the
    // property name.
    const Atom property = request.property != None ? request.property : request.target;
    const Atom targets = display_.atom("TARGETS");
    // One request carries what fits; larger formats are refused (no incremental transfer).
    const long units = XExtendedMaxRequestSize(dpy) ? XExtendedMaxRequestSize(dpy) : XMaxRequestSize(dpy);
    // Request sizes are counted in units of 4 bytes, and 64 bytes are kept back for the request's
    // own header. A limit of 65535 units gives 262140 - 64 = 262076 bytes of data.
    const size_t maxBytes = size_t(units) * 4 - 64;
    if (request.selection == selection_ && content_) {
        if (request.target == targets) {
            // TARGETS lists itself too, so content with two formats answers with three atoms. They
            // are longs because Xlib expects that for format 32.
            std::vector<long> atoms = {long(targets)};
            for (const auto& entry : content_->formats)
                atoms.push_back(long(display_.atom(entry.first.c_str())));
            XChangeProperty(dpy, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
            reply.property = property;
        } else {
            // A format that is unknown or too large leaves the reply a refusal.
            for (const auto& entry : content_->formats)
                if (display_.atom(entry.first.c_str()) == request.target && entry.second.size() <= maxBytes) {
                    XChangeProperty(dpy, request.requestor, property, request.target, 8, PropModeReplace,
                                    entry.second.data(), int(entry.second.size()));
                    reply.property = property;
                    break;
                }
        }
    }
    // Sent on refusal too, or the requestor would wait for its own timeout. It follows the
    // property change on the same connection, so the data is in place when the reply arrives.
    XSendEvent(dpy, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy);
}

void X11ForeignDrag::send(const XdndMessage& message)
{
    sendMessage(display_.display_, message);
}

void X11ForeignDrag::writeTypeList(unsigned long source, const std::vector<unsigned long>& types)
{
    // No flush is needed for order: the server handles this change before any message sent later
    // on the connection.
    std::vector<long> atoms(types.begin(), types.end());
    XChangeProperty(display_.display_, source, atoms_.typeList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
}

unsigned long X11ForeignDrag::awareWindowAt(Point screen, long& version)
{
    // Set at once so that each return of 0 comes with version 0.
    version = 0;
    Display* dpy = display_.display_;
    Window window = display_.root_;
    int32_t x = screen.x, y = screen.y;
    // Down the tree from the root: at each level the topmost viewable child under the point;
    // this program's windows that let the pointer through (the drag image) are passed over.
    for (int depth = 0; depth < 32; ++depth) {
        Window rootReturn = 0, parentReturn = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, window, &rootReturn, &parentReturn, &children, &count))
            return 0;
        Window found = 0;
        int32_t left = 0, top = 0;
        // XQueryTree lists children from bottom to top, so the walk runs backwards: with three
        // children it looks at 2, 1, 0 and stops at the first that fits.
        for (unsigned int i = count; i-- > 0 && !found;) {
            XWindowAttributes attrs;
            // The drag's own window, unmapped windows and InputOnly windows cannot be what the
            // user sees under the pointer. A child destroyed since the query fails the attributes
            // call and is skipped.
            if (children[i] == window_ || !XGetWindowAttributes(dpy, children[i], &attrs) ||
                attrs.map_state != IsViewable || attrs.c_class != InputOutput)
                continue;
            // A window's position is that of its border's outer corner, while its children are
            // placed from inside the border. With x 100, border 2 and width 50, points from 102 to
            // 151 are inside.
            const int32_t l = attrs.x + attrs.border_width;
            const int32_t t = attrs.y + attrs.border_width;
            if (x < l || y < t || x >= l + attrs.width || y >= t + attrs.height)
                continue;
            OsWindow* ours = display_.findWindow(children[i]);
            if (ours && (ours->style() & OsWindowStyle::kInputTransparent))
                continue;
            found = children[i];
            left = l;
            top = t;
        }
        if (children)
            XFree(children);
        // The search ends where nothing lies under the point, and also at this program's own
        // windows, which are no target for a foreign drag.
        if (!found || display_.findWindow(found))
            return 0;
        // The outermost window that announces the protocol wins. One that does not, such as a
        // window manager's frame, is searched further down.
        const long announced = awareVersion(dpy, found, atoms_.aware);
        if (announced > 0) {
            version = announced;
            return found;
        }
        // The next level's positions are relative to this window, so the point is shifted to
        // match: x 130 in a child whose inside starts at 102 becomes 28.
        window = found;
        x -= left;
        y -= top;
    }
    // Nesting deeper than 32 levels is treated as having no target, which bounds the server round
    // trips for one pointer position.
    return 0;
}

} // namespace vorn
