// Popup overlays: the gadget, the masker, the panel with its focus moves and the controller that
// opens, places and runs them; the three "Windows" commands that open gadgets from the keyboard.
#include "gui/shell/upopupoverlaygadget.h"

#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/ubrush.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/os/osdisplay.h"
#include "gui/skin/fswitchnode.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"

#include <climits>
#include <cmath>

namespace vorn {

namespace {

// Pixels left free between a clicked gadget and the panel placed above or below it.
constexpr int32_t kGadgetDistance = 6;
// The monitor's work area is shrunk by this on each side before a panel is moved into it, so a
// panel that fits does not touch the edge.
constexpr int32_t kScreenMargin = 6;
constexpr float kMaskerOpacity = 0.5f;
constexpr float kPopupOpacity = 0.9f;
// The owner window's report of a move or a size change.
constexpr int32_t kMsgWindowMoved = 11;
// How long a key-opened panel glides back into its moved window, in milliseconds.
constexpr int32_t kFollowDuration = 200;

const OneTimeProcedure commandsInit(true, &UPopupOverlayGadget::registerCommands, "UPopupOverlayGadget", 50);

// The view's frame in screen coordinates; empty without a window.
URect screenFrameOf(UView* view)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!window)
        return URect();
    UPoint corner(0, 0);
    // localToWindow rewrites the point in place, so it has to start as the view's own origin.
    view->localToWindow(corner);
    const Point screen = window->clientToScreen(Point(corner.x, corner.y));
    return URect(screen.x, screen.y, screen.x + view->getWidth(), screen.y + view->getHeight());
}

// The view's frame in its window's coordinates, clipped to the window, made non-negative and
// grown by 1 on each side.
URect windowFrameOf(UView* view)
{
    UPoint corner(0, 0);
    view->localToWindow(corner);
    URect frame(corner.x, corner.y, corner.x + view->getWidth(), corner.y + view->getHeight());
    if (UWindow* window = view->getWindow()) {
        Rect clipped;
        // When the view lies wholly outside the window there is no intersection and the frame
        // stays unclipped, so a scrolled-out control still has a position for the arrow-key
        // search.
        if (Rect::getIntersection(frame, URect(0, 0, window->getWidth(), window->getHeight()), clipped))
            frame = URect(clipped);
    }
    if (frame.right < frame.left)
        frame.right = frame.left;
    if (frame.bottom < frame.top)
        frame.bottom = frame.top;
    // A negative inset grows the rectangle: 10 to 50 becomes 9 to 51. The centre stays at 30, so
    // the distances measured from it do not shift.
    frame.insetUniform(-1);
    return frame;
}

// The "popupoverlaygadget" element: the switch's rectangle, style, "bitmap" and "icon", the
// template and the mask colour text (black when it names no colour).
UView* buildGadget(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FPopupOverlayGadgetNode*>(element);
    // An unnamed bitmap or icon becomes null without asking the wizard for an empty name.
    auto bitmap = [&wizard](const String& name) {
        return name.isEmpty() ? nullptr : wizard.findBitmap(name.text8());
    };
    UColor colour(uint32_t(0));
    if (!node->getMaskColor().isEmpty())
        parseColor(node->getMaskColor().text8(), colour);
    return new UPopupOverlayGadget(URect(element->getRect()), bitmap(node->getBitmap()), bitmap(node->getIcon()),
                                   controller, ConstString(node->getTemplate().text8()), colour,
                                   uint32_t(node->getStyle()));
}

// The constant exists for the side effect of its initialiser: it makes the builder known for the
// element's tag during static initialisation. Nothing reads it.
[[maybe_unused]] const bool kGadgetBuilderRegistered = registerViewBuilder(kTagPopupOverlayGadget, &buildGadget);

} // namespace

// ---- UPopupOverlayGadget ----

UPopupOverlayGadget::UPopupOverlayGadget(const URect& frame, UBitmap* strip, UBitmap* icon, IController* controller,
                                         const ConstString& templateName, const UColor& colour, uint32_t style)
    : UIconSwitch(frame, strip, icon, style), controller_(controller), templateName_(templateName), colour_(colour)
{
}

// handlerRegistered_ is not taken from the source, because that registration belongs to the source
// object. A copy registers itself in its own attached().
UPopupOverlayGadget::UPopupOverlayGadget(const UPopupOverlayGadget& other)
    : UIconSwitch(other), controller_(other.controller_), templateName_(other.templateName_), colour_(other.colour_)
{
}

// Covers a gadget destroyed without removed() having run; the command manager would otherwise keep
// a pointer to a dead handler. removed() clears the flag, so the handler is not taken out twice.
UPopupOverlayGadget::~UPopupOverlayGadget()
{
    if (handlerRegistered_)
        if (GCommandManager* commands = GCommandManager::instance())
            commands->removeCommandHandler(this);
}

bool UPopupOverlayGadget::registerCommands()
{
    GCommandManager* commands = GCommandManager::instance();
    if (!commands)
        return true;
    // With consecutive function-key codes the offsets 1 to 3 from kF1 give Shift+F2, Shift+F3 and
    // Shift+F4. A gadget reacts to one of these commands when its own category and name match the
    // row's exactly, so renaming a row here cuts off the gadgets that use it.
    const struct
    {
        const char* name;
        uint8_t key;
    } table[] = {
        {"Inline: View Layout", uint8_t(UKeyType::kF1 + 1)},
        {"Inline: Settings", uint8_t(UKeyType::kF1 + 2)},
        {"Inline: Key Commands", uint8_t(UKeyType::kF1 + 3)},
    };
    for (const auto& row : table)
        commands->addCommand("Windows", row.name, ConstString(), UKeyCode(0, row.key, UModifier::kShift));
    // Also true without a command manager; the commands are then simply not added.
    return true;
}

// The mark is the mere presence of the attribute, its value does not matter. mouseDown() sets it,
// placePopup() and the controller's onChanged() read it, and the controller clears it when the
// panel has closed.
bool UPopupOverlayGadget::isMouseInitiated() const { return find(ConstString(kMouseInitiated)) != nullptr; }

void UPopupOverlayGadget::clearMouseInitiated() { remove(ConstString(kMouseInitiated)); }

// The switch value works as a trigger, not as a state. It goes back to 0 before the overlay opens,
// so the next click or command raises it from 0 again. A change reported for that reset finds the
// value at 0 and takes the base class path, so it does not open a second overlay.
void UPopupOverlayGadget::onChanged(CmObject* changedObject, int32_t message)
{
    UValue* value = getValue();
    if (changedObject && changedObject == value && value->getInt() != 0) {
        value->setInt(0);
        openOverlay();
        return;
    }
    UIconSwitch::onChanged(changedObject, message);
}

// Builds the view from the template and hands it to the controller, which only posts a message.
// The panel therefore appears after this call has returned, and view_ has to keep the view alive
// once the creation reference is released at the end.
void UPopupOverlayGadget::openOverlay()
{
    UIWizard* wizard = UIWizard::getGlobal();
    UWindow* window = getWindow();
    if (!wizard || !window || templateName_.isEmpty())
        return;
    UView* view = wizard->createView(String(templateName_).text8(), controller_, nullptr);
    if (!view)
        return;
    // Depth-first search with an explicit stack. Only the existence of a control matters, not
    // which one is found: a view without any is dropped unopened, as the panel would have nothing
    // to focus.
    UControl* first = nullptr;
    std::vector<UView*> pending{view};
    while (!pending.empty() && !first) {
        UView* next = pending.back();
        pending.pop_back();
        if (next->isTypeOf("UControl", true))
            first = static_cast<UControl*>(next);
        for (UView* child = next->getFirstSubView(); child; child = next->getNextSubView(child))
            pending.push_back(child);
    }
    if (first)
        UPopupOverlayController::instance().open(this, window, view, colour_);
    view->release();
}

bool UPopupOverlayGadget::mouseDown(const UPoint& point)
{
    // Set before the base class handles the press, since that can already change the value and
    // request the overlay. The mark makes the panel open beside the gadget instead of centred.
    FAttributeList::setInt(ConstString(kMouseInitiated), 1);
    return UIconSwitch::mouseDown(point);
}

// Handles the command manager's "Interpret" message; 0 means the command is not for this gadget
// and 1 that it was taken.
int64_t UPopupOverlayGadget::notify(FMessage* message)
{
    if (!message || !message->isId("Interpret"))
        return UIconSwitch::notify(message);
    UDesktop* desktop = UDesktop::peek();
    UWindow* window = getWindow();
    CmObject* object = message->getObject("Action");
    // Every attached gadget is a command handler, so gadgets in several windows may carry the same
    // command. Only one in the active window may answer.
    if (!desktop || !window || desktop->getActiveWindow() != window || !object || !object->isTypeOf("GAction", true))
        return 0;
    auto* action = static_cast<GAction*>(object);
    String category;
    String name;
    if (!getCommand(category, name) || category.compare(action->getCategory()) != 0 ||
        name.compare(action->getName()) != 0)
        return 0;
    // Takes the same route through onChanged() as a click, but without the mouse mark, so the
    // panel is centred over the window.
    if (UValue* value = getValue())
        value->setInt(1);
    invalidate();
    return 1;
}

bool UPopupOverlayGadget::attached(UView* parent)
{
    const bool answer = UIconSwitch::attached(parent);
    GCommandManager* commands = GCommandManager::instance();
    // The flag keeps a gadget attached twice in a row from being registered twice, which a single
    // removal would not undo.
    if (commands && !handlerRegistered_) {
        commands->addCommandHandler(this);
        handlerRegistered_ = true;
    }
    return answer;
}

bool UPopupOverlayGadget::removed(UView* parent)
{
    if (handlerRegistered_)
        if (GCommandManager* commands = GCommandManager::instance())
            commands->removeCommandHandler(this);
    handlerRegistered_ = false;
    return UIconSwitch::removed(parent);
}

// ---- UPopupOverlayMaskerPopup ----

UPopupOverlayMaskerPopup::UPopupOverlayMaskerPopup(const URect& frame, const UColor& colour)
    : UPopupWindow(frame, kLayered, ConstString(""))
{
    setBackgroundBrush(UBrush(colour));
    setOpacity(kMaskerOpacity);
}

// ---- UPopupOverlayOptionPopup ----

UPopupOverlayOptionPopup::UPopupOverlayOptionPopup(const URect& frame, UView* view)
    : UPopupWindow(frame, kLayered, ConstString(""))
{
    setOpacity(kPopupOpacity);
    // Escape is handled in keyDown(), which closes the panel with a posted request like Return and
    // Enter.
    setCloseOnEscape(false);
    if (view) {
        // The view moves to the window's origin with its size unchanged, because the window is
        // sized to the view below.
        view->setFrame(URect(0, 0, view->getWidth(), view->getHeight()), false);
        view->setAttachment(0xF00);
        // The window takes over this reference; a view it refuses keeps only its own.
        view->addRef();
        if (!addView(view))
            view->release();
        // The panel ends up as large as the view, whatever size the frame argument had.
        setSize(UPoint(view->getWidth(), view->getHeight()));
    }
}

tresult UPopupOverlayOptionPopup::queryInterface(const uint8_t* iid, void** obj)
{
    // The cast picks the IFocusNavigator base, whose address can differ from the window's. Through
    // this interface callers reach getNextFocus().
    if (obj && answerInterface<IFocusNavigator>(static_cast<IFocusNavigator*>(this), iid, obj))
        return kResultOk;
    return UPopupWindow::queryInterface(iid, obj);
}

bool UPopupOverlayOptionPopup::mouseDown(const UPoint& point)
{
    // A press counts as use of the panel and restarts the auto-close time that openOverlay() set;
    // keyDown() does the same.
    restartTimeout();
    return UPopupWindow::mouseDown(point);
}

// Swallows every key: the answer is true even for keys without a function here, so nothing typed
// reaches the window's own key handling while the panel has the keyboard.
bool UPopupOverlayOptionPopup::keyDown(const UKeyCode& key)
{
    UDesktop* desktop = UDesktop::peek();
    const bool shift = (key.modifiers & UModifier::kShift) != 0;
    switch (key.type) {
    case UKeyType::kTab:
        if (desktop && desktop->getActiveWindow() == this)
            desktop->moveFocus(!shift, false, 0, 0);
        break;
    case UKeyType::kReturn:
    case UKeyType::kEscape:
    case UKeyType::kEnter:
        // Closing is posted, not done here, so the panel is not torn down while its own key
        // handler is still running.
        postClose();
        break;
    case UKeyType::kSpace: {
        UView* focus = getFocusView();
        // Space acts as a mouse press in the middle of the focused control; for a control of 80 by
        // 20 that is the point (40, 10).
        if (focus && focus->isTypeOf("UControl", true))
            focus->mouseDown(UPoint(focus->getWidth() / 2, focus->getHeight() / 2));
        break;
    }
    case UKeyType::kLeft:
    case UKeyType::kRight:
    case UKeyType::kUp:
    case UKeyType::kDown: {
        const bool horizontal = key.type == UKeyType::kLeft || key.type == UKeyType::kRight;
        const bool forward = key.type == UKeyType::kRight || key.type == UKeyType::kDown;
        // Direction 1 is right or down and 0 left or up; axis 1 is horizontal and 2 vertical. Left
        // thus asks for (0, 1) and Down for (1, 2). With no control on that side the focus stays.
        if (UControl* next = findNextFocus(getFocusView(), forward ? 1 : 0, horizontal ? 1 : 2))
            focusControl(next);
        break;
    }
    default:
        break;
    }
    restartTimeout();
    return true;
}

void UPopupOverlayOptionPopup::focusControl(UView* control)
{
    setFocusView(control);
    // The window remembers its focus view in any case; the desktop's focus is changed only while
    // this panel is active, so that the keyboard is not taken from another window.
    if (UDesktop* desktop = UDesktop::peek(); desktop && desktop->getActiveWindow() == this)
        desktop->setFocusView(control);
}

UView* UPopupOverlayOptionPopup::getNextFocus(UView* focus, bool forward, bool, int32_t kind)
{
    // The kinds 1 and 2 are the axes of findNextFocus(); other kinds of focus move are not
    // answered here.
    if (kind != 1 && kind != 2)
        return nullptr;
    UControl* next = findNextFocus(focus, forward ? 1 : 0, kind);
    // No control on that side: the focus stays.
    return next ? static_cast<UView*>(next) : focus;
}

// Finds the nearest control on one side, measured from the centre of the current one to the middle
// of the candidate's facing edge. Candidates are the controls the controller collected for the
// open overlay. Null when the side is empty, current is null or the axis is neither 1 nor 2.
UControl* UPopupOverlayOptionPopup::findNextFocus(UView* current, int32_t direction, int32_t axis) const
{
    if (!current || (axis != 1 && axis != 2))
        return nullptr;
    const std::vector<UControl*>& controls = UPopupOverlayController::instance().getControls();
    const URect here = windowFrameOf(current);
    const double cx = (here.left + here.right) / 2;
    const double cy = (here.top + here.bottom) / 2;
    UControl* best = nullptr;
    double bestDistance = double(INT32_MAX);
    for (UControl* control : controls) {
        if (control == current)
            continue;
        const URect q = windowFrameOf(control);
        double px = 0;
        double py = 0;
        bool onSide = false;
        // Example for Right: the current control spans 100 to 140 by 20 to 40, centre (120, 30). A
        // neighbour at 150 to 190 in the same row has its grown left edge at 149, distance 29. One
        // at 130 to 170 by 60 to 80 gives the point (129, 70), distance 41, so the neighbour in
        // the row wins.
        if (axis == 1) {
            px = direction == 0 ? q.right : q.left;
            py = (q.top + q.bottom) / 2;
            onSide = direction == 0 ? px < cx : px > cx;
        } else {
            px = (q.left + q.right) / 2;
            py = direction == 0 ? q.bottom : q.top;
            onSide = direction == 0 ? py < cy : py > cy;
        }
        // Only the facing edge has to lie beyond the centre, so a control that partly overlaps the
        // current one can still be reached.
        if (!onSide)
            continue;
        const double distance = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
        // The strict comparison lets the control collected first win a tie, which keeps the choice
        // stable.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = control;
        }
    }
    return best;
}

// Before the panel is open the frame is set directly. Afterwards the request goes to the
// controller as "ResizePopup", which limits the height, places the panel anew and applies the
// result. True then means that the request was accepted, not that the frame has already changed.
bool UPopupOverlayOptionPopup::setFrame(const URect& frame, bool redraw)
{
    if (!isOpen())
        return UPopupWindow::setFrame(frame, redraw);
    auto* message = new FMessage("ResizePopup");
    message->setObject("Rect", new URect(frame), true);
    if (FMessenger* messenger = FMessenger::instance()) {
        // A coalesced post keeps the waiting message: the one of an earlier rectangle goes first,
        // so that the panel takes the last one asked for.
        auto* controller = static_cast<CmObject*>(&UPopupOverlayController::instance());
        messenger->cancelMessages(controller, message);
        messenger->postMessage(controller, message, true);
    } else {
        // Without a messenger nobody takes over the message, so it is released here and the panel
        // keeps its frame.
        message->release();
    }
    return true;
}

// Takes the masker down before the panel, so the dimmed area does not outlast it, whichever way
// the panel is cancelled.
void UPopupOverlayOptionPopup::cancel()
{
    UPopupOverlayController& controller = UPopupOverlayController::instance();
    if (UPopupOverlayMaskerPopup* masker = controller.getMasker()) {
        // Cancelling may drop the last other reference to the masker; this one keeps it valid
        // until both calls are done.
        IPtr<UPopupOverlayMaskerPopup> keep(masker);
        masker->hide();
        masker->cancel();
    }
    UPopupWindow::cancel();
}

// ---- UPopupOverlayController ----

UPopupOverlayController& UPopupOverlayController::instance()
{
    // Created on first use and not deleted, so messages and dependents that refer to it do not
    // meet a destroyed object at exit.
    static UPopupOverlayController* controller = new UPopupOverlayController;
    return *controller;
}

// Stores the request and returns; openOverlay() runs when the message arrives, outside the
// switch's value change that led here. Without a messenger nothing opens.
void UPopupOverlayController::open(UPopupOverlayGadget* gadget, UWindow* owner, UView* view, const UColor& colour)
{
    gadget_ = gadget;
    owner_ = owner;
    view_ = view;
    colour_ = colour;
    if (FMessenger* messenger = FMessenger::instance())
        messenger->postMessage(static_cast<CmObject*>(this), new FMessage("OpenOverlay"), true);
}

// The screen area the masker covers and the panel is centred in: the owner's client area, clipped
// to the screens. Empty without an owner.
URect UPopupOverlayController::overlayRect() const
{
    URect area = screenFrameOf(owner_.get());
    if (owner_) {
        const Point corner = owner_->clientToScreen(Point(0, 0));
        area = URect(corner.x, corner.y, corner.x + owner_->getWidth(), corner.y + owner_->getHeight());
    }
    Rect clipped;
    OsDisplay& display = OsDisplay::instance();
    if (Rect::getIntersection(area, display.virtualScreen(), clipped))
        area = URect(clipped);
    // A document window is further limited to the primary monitor's work area. If it lies wholly
    // on another monitor there is no intersection and the area stays as it was.
    if (owner_ && owner_->isTypeOf("UDocWindow", true))
        for (const OsMonitor& monitor : display.monitors())
            if (monitor.primary && Rect::getIntersection(area, monitor.workArea, clipped))
                area = URect(clipped);
    return area;
}

// Centres the panel over the owner, or puts it beside the gadget after a mouse click, then moves
// it into the work area of its monitor. Only the size of the argument counts, its position is
// replaced.
URect UPopupOverlayController::placePopup(const URect& popup) const
{
    URect placed(popup);
    const URect window = overlayRect();
    placed.centerIn(window);
    if (gadget_ && gadget_->isMouseInitiated()) {
        const URect g = screenFrameOf(gadget_.get());
        const int32_t width = placed.getWidth();
        const int32_t height = placed.getHeight();
        // The panel extends towards the middle of the window. With a window 1000 by 800 at (0, 0),
        // a gadget at 900 to 940 by 700 to 720 and a panel of 200 by 150, the gadget lies right of
        // and below the centre: left is 940 - 200 = 740 and top is 700 - 6 - 150 = 544.
        const int32_t left = (g.left + g.right) / 2 > (window.left + window.right) / 2 ? g.right - width : g.left;
        const int32_t top = (g.top + g.bottom) / 2 > (window.top + window.bottom) / 2
                                ? g.top - kGadgetDistance - height
                                : g.bottom + kGadgetDistance;
        placed = URect(left, top, left + width, top + height);
    }
    for (const OsMonitor& monitor : OsDisplay::instance().monitors()) {
        // The monitor is the one holding the panel's top left corner. If none does, the position
        // is left as computed.
        if (!monitor.rect.pointInside(Point(placed.left, placed.top)))
            continue;
        URect area(monitor.workArea);
        area.insetUniform(kScreenMargin);
        placed.moveInto(area);
        break;
    }
    return placed;
}

// Walks the tree parent first, so controls_ is in tree order and its first entry receives the
// initial focus. Each value is entered once per control using it, and each entry has one
// addDependent that openOverlay() later matches with one removeDependent.
void UPopupOverlayController::collectControls(UView* view)
{
    if (view->isTypeOf("UControl", true)) {
        auto* control = static_cast<UControl*>(view);
        controls_.push_back(control);
        if (UValue* value = control->getValue()) {
            values_.emplace_back(value);
            FObject::addDependent(static_cast<CmObject*>(value), this);
        }
    }
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        collectControls(child);
}

// Runs the overlay from start to end: it returns only after the panel's modal loop has finished
// and all state is reset.
void UPopupOverlayController::openOverlay()
{
    // The owner may have closed since the request was posted. A set popup_ means an overlay is
    // still in its modal loop, which can deliver further messages, so a nested opening is refused.
    if (!owner_ || !owner_->isOpen() || !view_ || popup_)
        return;
    IPtr<UPopupOverlayController> keep(this);
    collectControls(view_.get());
    masker_ = new UPopupOverlayMaskerPopup(overlayRect(), colour_);
    // The panel cancels the masker when it goes; this reference outlives both.
    IPtr<UPopupOverlayMaskerPopup> maskerHolder(masker_);
    // The masker opens before the panel, so that the panel comes to lie above it.
    masker_->open();
    // The new view is normally in no window yet, so its screen frame is empty and its bare size is
    // used.
    const URect frame = placePopup(screenFrameOf(view_.get()).isEmpty()
                                       ? URect(0, 0, view_->getWidth(), view_->getHeight())
                                       : screenFrameOf(view_.get()));
    popup_ = new UPopupOverlayOptionPopup(frame, view_.get());
    IPtr<UPopupOverlayOptionPopup> holder(popup_);
    popup_->setTimeout(UPopupOverlayOptionPopup::kAutoClose);
    // Focus is set after opening because focusControl() passes it to the desktop only when the
    // panel is the active window.
    if (popup_->open() && !controls_.empty())
        popup_->focusControl(controls_.front());
    // Owner moves matter only while the panel runs, so the dependency spans just the modal loop.
    FObject::addDependent(owner_.get(), this);
    UPopupWindow::runModal(popup_);
    FObject::removeDependent(owner_.get(), this);
    // Usually the panel's cancel() has already done this; the check covers a panel that ended or
    // failed to run without it.
    if (masker_ && !masker_->isCanceled())
        masker_->cancel();
    // The dependencies go before values_ is cleared, while the references still keep the values
    // alive.
    for (IPtr<UValue>& value : values_)
        FObject::removeDependent(static_cast<CmObject*>(value.get()), this);
    values_.clear();
    controls_.clear();
    // Must precede the reset of gadget_. A mark left behind would place the next panel opened by
    // key beside the gadget instead of in the centre.
    if (gadget_)
        gadget_->clearMouseInitiated();
    gadget_ = nullptr;
    owner_ = nullptr;
    view_ = nullptr;
    masker_ = nullptr;
    popup_ = nullptr;
}

int64_t UPopupOverlayController::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("OpenOverlay")) {
        openOverlay();
    } else if (message->isId("ResizeMasker")) {
        // A message can arrive after the overlay has closed; the cleared members then make it a
        // no-op that still counts as handled.
        if (owner_ && masker_)
            masker_->setFrame(overlayRect(), true);
    } else if (message->isId("ResizePopup")) {
        CmObject* object = message->getObject("Rect");
        if (popup_ && view_ && object && object->isTypeOf("URect", true)) {
            URect size(*static_cast<URect*>(object));
            // The panel may become shorter than its view but not taller: with a view of 300, a
            // request from 0 to 400 is cut to 0 to 300.
            if (size.getHeight() > view_->getHeight())
                size.bottom = size.top + view_->getHeight();
            // applyFrame is used because setFrame() on an open panel would post this same message
            // again.
            popup_->applyFrame(placePopup(size));
        }
    } else {
        return CmObject::notify(message);
    }
    return 1;
}

void UPopupOverlayController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    if (message == kMsgChanged) {
        for (const IPtr<UValue>& value : values_)
            if (value.get() == changedObject) {
                // A setting changed in the panel may alter the owner's size. The masker is
                // refitted by message, after the current change notification has finished.
                if (FMessenger* messenger = FMessenger::instance())
                    messenger->postMessage(static_cast<CmObject*>(this), new FMessage("ResizeMasker"), true);
                return;
            }
    }
    // A panel opened by key follows its window; one opened by mouse stays where it was placed.
    if (message == kMsgWindowMoved && changedObject == owner_.get() && gadget_ && masker_ && popup_ &&
        !gadget_->isMouseInitiated()) {
        const URect now = popup_->getFrameRect();
        const URect window = overlayRect();
        // As long as the panel still lies wholly within the owner's area it does not move.
        // Otherwise it glides to the new centre at the view's full size.
        if (!window.contains(now))
            popup_->animateToRect(placePopup(URect(0, 0, view_->getWidth(), view_->getHeight())), kFollowDuration);
    }
}

} // namespace vorn
