// UWindow: the view at the root of a window's tree, bound to a native window through its platform
// object: kind and style, opening, closing and the modal run, child windows, controller and focus
// controller, scheme, name, frame and size state, shape and opacity, painting.
#pragma once

#include "gui/app/iwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/oswindow.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/view/uview.h"

#include <vector>

namespace vorn {

class FDefaults;
class UColor;
class UMenuBar;
class UScheme;
class UWindow;

// The window's own and client coordinates coincide: its frameRect is its client area on the
// screen (a child window's: in its native parent's client area), its sizeRect (0, 0, width,
// height). GUI thread only.
class UWindow : public UView
{
public:
    VORN_DECLARE_CMCLASS(UWindow, UView)

    // The IWindow sub-object under its identifier (one reference added to the window),
    // everything else as a view answers.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // The window's IWindow, without an added reference.
    IWindow* asWindowInterface()
    {
        face_.bind(this);
        return &face_;
    }
    // The window behind an interface of one (its IWindow among them), without an added
    // reference; null for anything else.
    static UWindow* fromInterface(FUnknown* unknown);

    // Style bits of getStyleFlags.
    enum Style : uint32_t
    {
        kResizable = 0x1,
        kMaximizable = 0x4,
        kMinimizeCaption = 0x8, // with kFramed: caption, system menu and minimise box
        kSystemCaption = 0x10,  // with kFramed: caption and system menu
        kLayered = 0x20,        // with kStoreOpacity: the opacity is stored and restored
        kCaption = 0x40,        // with kFramed: caption
        kFramed = 0x80,
        kSizeGrip = 0x800,      // with kResizable
        kStoreSize = 0x1000,    // the client size is kept as "Size" in the defaults section
        kStoreLocation = 0x2000, // the position is kept as "Location" in the defaults section
        kStoreSubviews = 0x4000, // the child views' states are kept as "Subviews" and in layouts
        kDragByBackground = 0x8000, // a press that no view takes drags the window
        kNeverActivate = 0x10000,
        kCloseKeys = 0x20000,   // Return and Enter send "MsgCloseEnter", Escape "MsgCloseEscape"
        kTopmost = 0x200000,
        kAnimated = 0x400000,
        kOwnDeviceContext = 0x800000,
        kShownWithParent = 0x2000000, // a child window shown only while its parent is active
        kStoreOpacity = 0x4000000, // with kLayered
    };
    // A stored corner is cut to this many pixels either way: a damaged state must not push the
    // far edges past what coordinates hold.
    static constexpr int32_t kMaxStoredCoordinate = 1 << 24;
    // The corner of a stored state, cut to the range a frame can hold; its size, not negative and
    // within the range, so that the far edges cannot overflow.
    static UPoint storedCorner(const UPoint& point);
    static UPoint storedSize(const UPoint& size);

    // State bits of getState.
    enum State : uint32_t
    {
        // A window restored maximised while a layout is applied in maximise-together mode:
        // the layout maximises it after placing the others.
        kDeferredMaximize = 0x04,
        kOwnMenuBar = 0x08,
        kCollectingUpdates = 0x10,
        kStoredStateApplied = 0x20,
        kOwnBackground = 0x40,
        kDragging = 0x80, // a background drag moves the window (startWindowDrag)
        kOpen = 0x100,
        kOpening = 0x200,
        kClosing = 0x400,
        kSizing = 0x800,
    };

    // Results of runModal.
    enum ModalResult : int32_t
    {
        kModalRefused = 0,  // a document window, a quitting controller, or no native window
        kModalAccepted = 1, // ended with endModal (true)
        kModalCancelled = 2, // closed, cancelled or ended with endModal (false)
    };

    // Size states.
    enum SizeState : int32_t
    {
        kRestored = 0,
        kMinimized = 1,
        kMaximized = 2,
    };

    // Mouse-event kinds of onMouseEvent.
    enum MouseEventKind : int32_t
    {
        kMouseMoved = 0,
        kMouseLeft = 1,
        kMouseDown = 2,
        kMouseUp = 3,
    };

    // A closed window with an empty frame and no style bits.
    UWindow();
    // A closed window whose client area is clientRect (in screen coordinates); no style bits.
    UWindow(const URect& clientRect, const ConstString& title);
    UWindow(const URect& clientRect, uint32_t style, const ConstString& title);

    // 0 document window or dialog, 1 panel, 2 modal dialog, 3 popup, 4 full-screen window,
    // 5 desktop, 6 overlay window, 7 child window, 8 offscreen window.
    virtual int32_t getWindowKind() const { return 0; }
    // Whether placing the window keeps it inside the visible monitor area.
    virtual bool keepsInsideMonitor() const { return true; }

    // Makes the platform window when there is none (see MsWindow::create), attaches the shown
    // views, tells the controller "Before Open" ("Window"), shows the native window and
    // registers with the desktop. False when the native window cannot be made.
    bool open();
    // The close request: false (nothing closed) when the window is not open, canClose refuses,
    // the controller answers "MsgCloseRequest" ("Window") with -1, or a child window refuses
    // (children closed before it stay closed). Otherwise the window tells its views they leave,
    // hides its native window, leaves the desktop and ends a modal run as cancelled; it is not
    // released (the reference that cancel releases stays). byUser marks the user's close box.
    virtual bool close(bool byUser = false);
    // Asked by close before anything closes; true here.
    virtual bool canClose() { return true; }
    // Closes without asking, once (nothing when cancelled already or while opening): tells the
    // controller "Before Close" ("Window") when the window was shown, else "Window Canceled";
    // cancels the child windows and the messages queued for the window, destroys the native
    // window and releases the window's own reference (the creator's): the window may be gone
    // on return.
    virtual void cancel();
    bool isCanceled() const { return canceled_; }
    // For a window that nothing opens again once it has closed, asked while it closes: hands it
    // to the controller's deferred releases, which cancel it at their next run (the next idle)
    // unless it is open again or cancelled by then, so that its own reference does not outlive
    // it. Nothing without a controller. GUI thread.
    void cancelOnceClosed();
    // For the controller of such windows: the window a "MsgCloseRequest" names is cancelled once
    // closed, as cancelOnceClosed does; any other message is passed over.
    static void cancelOnceClosedBy(FMessage* message);
    // The listeners are told windowClosing once, in the order they were added, when cancel runs;
    // then the list is empty. Not retained: a listener that goes first removes itself. Adding a
    // listener twice lists it once.
    void addCloseListener(ICloseWindowNotification* listener);
    void removeCloseListener(ICloseWindowNotification* listener);
    // Closes the window later: queues "closeWindow" (no coalescing), whose delivery runs close
    // (so canClose and the controller may still refuse). Any thread; true.
    bool postClose();
    // Runs the window modally until it closes or endModal ends the run: refuses a document
    // window (kind 0), a window already running or cancelled, a quitting controller and a
    // native window that cannot be made (kModalRefused, nothing shown). Otherwise centres a
    // window that never opened, shows it, sends "Window beginModal" ("UWindow") to the
    // controller, disables the other windows and dispatches events, posted messages and idle
    // passes until the run ends; then cancels the window and, when no window is active then,
    // activates and focuses the one that was active as the window was shown (a modal dialog's
    // own show counts), if it is still shown. The run consumes the window's own reference,
    // refused or not (a refused window that is open keeps it until it closes; a
    // refused document window is left as it was): a caller that reads the window afterwards
    // holds a reference of its own. Nested runs end innermost first. GUI thread only.
    int32_t runModal();
    // Ends a running modal run as accepted or cancelled; nothing without one.
    void endModal(bool accepted);
    bool isRunningModal() const { return modalRunning_ && modalResult_ == kModalRefused; }
    bool isModalAccepted() const { return modalResult_ == kModalAccepted; }
    // The desktop's addChildWindow with this window.
    void addToDesktop();
    // The parent's addChildWindow with this window when the parent is a window (or an interface
    // of one); nothing for anything else.
    void setParent(FUnknown* parent);
    // show or hide.
    void setVisible(bool visible);
    // As IWindow::getAttribute: one reference for the caller.
    UValue* getAttribute(const char* name);
    bool isOpen() const { return (state_ & kOpen) != 0; }
    bool isClosing() const { return (state_ & kClosing) != 0; }
    uint32_t getState() const { return state_; }
    // Sets or clears kStoredStateApplied: a window that has it does not restore its remembered
    // state when it opens.
    void setStoredStateApplied(bool applied) { setStateBits(kStoredStateApplied, applied); }
    bool isMaximizeDeferred() const { return (state_ & kDeferredMaximize) != 0; }
    void setMaximizeDeferred(bool on) { setStateBits(kDeferredMaximize, on); }
    // True while draw runs.
    bool isPainting() const { return painting_; }

    // A window that is not open opens; a hidden one shows its native window and counts as
    // shown again; the controller hears "Before Open" ("Window") just before the native window
    // shows. Nothing for a shown window.
    bool show() override;
    // Hides the native window of a shown window, which stays open (registered, its views
    // attached) but no longer counts as shown; false without native window.
    bool hide() override;
    bool setEnabled(bool enable) override;

    uint32_t getStyleFlags() const { return style_; }
    void setStyleFlags(uint32_t flags) { style_ = flags; }
    // Sets or clears one style bit while the window has no platform window; kMaximizable alone
    // may change later as well and is passed on to the platform window. Nothing when the bit has
    // that value already.
    void setStyleFlag(uint32_t bit, bool on);

    // The platform object; null while the window has none. setPlatformWindow retains the new one;
    // null destroys the native window (the draw device goes first).
    IPlatformWindow* getPlatformWindow() const { return platform_; }
    void setPlatformWindow(IPlatformWindow* platform);
    // The native window of the platform object; null when there is none.
    OsWindow* getNativeWindow() const;
    // 0 when there is no platform window.
    NativeHandle getNativeHandle() const;

    // The owner window (kept in front of it; the parent of addChildWindow); not retained.
    UWindow* getOwner() const { return owner_; }
    void setOwner(UWindow* owner) { owner_ = owner; }
    UWindow* getParentWindow() const { return owner_; }
    // Makes the window one of this window's children (not retained: a child leaves the list
    // when it goes): nothing for this window itself or a child already listed; a child of
    // another window leaves that one first. The child enters the window menus (application mode
    // 1: the menu bars of this window and of its ancestors with a bar of their own; other
    // modes: the controller's bar), and the desktop announces a change (1).
    void addChildWindow(UWindow* child);
    // Undoes addChildWindow; false (nothing changed) when the window is not a child of this one.
    bool removeChildWindow(UWindow* child);
    // The window's own menu bar (retained; null drops it); a window with one has kOwnMenuBar.
    void setMenuBar(UMenuBar* bar);
    // No reference added; null when the window has no bar of its own.
    UMenuBar* getWindowMenu() const;
    const std::vector<UWindow*>& getChildWindows() const { return children_; }
    // The controller, retained; null when none. The window itself is never its own controller
    // (setting it stores null).
    FUnknown* getController() const { return controller_; }
    void setController(FUnknown* controller);
    // Sends the message to the controller (its CmObject notify, else its IController notify);
    // 0 without controller.
    int64_t sendToController(FMessage* message);
    // An object that sees the window's messages before the controller; not retained (its owner
    // sets null before it goes). A request for the controller itself counts as null; nothing
    // when unchanged. The old one gets "ResetControllerFocus", the new one (or the controller
    // when the new one is null) "SetControllerFocus".
    void setFocusController(FUnknown* object);
    FUnknown* getFocusController() const { return focusController_; }

    // The help topic of the window.
    void setHelpId(const ConstString& helpId) { helpId_ = helpId; }
    const FString& getHelpId() const { return helpId_; }
    // The rectangle the window zooms to; only stored.
    void setZoomRect(const URect& rect) { zoomRect_ = rect; }
    const URect& getZoomRect() const { return zoomRect_; }

    // The window's own scheme (retained; null drops it).
    void setScheme(UScheme* scheme);
    // The own scheme when set, else getDefaultScheme; no reference added.
    UScheme* getScheme() const override;
    // The scheme of windows of this class: the process-wide default scheme here.
    virtual UScheme* getDefaultScheme() const;

    // The name of the window's defaults section and its index. An empty name lets getWindowName
    // derive one.
    void setDefaultsName(const ConstString& name, int32_t index);
    // The explicit name when set; else the class name of a top view (the first child) derived
    // from "UBaseView" but not of that very class; else the controller's class name; else the
    // window's own class name. A derived name is kept.
    const FString& getWindowName() const;
    int32_t getDefaultsIndex() const { return defaultsIndex_; }
    // Changes the index only while the window has no native window.
    void setDefaultsIndex(int32_t index);

    // The window's defaults section (getWindowName, version getDefaultsIndex), made when create
    // is set; null without a name.
    FDefaults* getDefaultsSection(bool create) const;
    // "Position" and, with kResizable, "Size" (nested "H", "V" sets), "Minimized" and
    // "Maximized" (1, only in that state), "Opacity" (with kLayered and kStoreOpacity), the child
    // views' states (with kStoreSubviews, UView::storeViewState into the same list). A maximised
    // document window gives its restored place and size (getNormalPlacement). Existing
    // attributes are overwritten; true.
    bool store(FAttributes& attributes) const override;
    // Reads what store wrote: "Maximized" only with kMaximizable, "Minimized" only with
    // kMinimizeCaption, "Position" and "Size" only while shown, restored or without native
    // window, "Opacity" and the child views' states as store. A missing or damaged attribute
    // leaves that part unchanged; true.
    bool restore(const FAttributes& attributes) override;

    // Centres the window on the screen; before the native window exists, marks it to be
    // centred when it opens.
    void center();
    bool isCenteredOnOpen() const { return centerOnOpen_; }
    // Set or clear kSizing and send "MsgWindowSizeStart" or "MsgWindowSizeEnd" to the
    // controller.
    void beginSizing();
    void endSizing();
    // The view that receives the context-menu key (AppKey); not retained (forgetView drops it).
    // Null: the window's own context menu.
    UView* getMainView() const { return mainView_; }
    void setMainView(UView* view) { mainView_ = view; }
    bool isMainView(const UView* view) const { return view && view == mainView_; }
    // The focus view the window remembers; not retained (forgetView drops it).
    UView* getFocusView() const { return focusView_; }
    virtual void setFocusView(UView* view) { focusView_ = view; }

    // {minimum width, minimum height, maximum width, maximum height}; 0 is no limit. Values of 0
    // or less keep the old limit; then the native window takes the limits (the user cannot drag
    // its frame outside them) and the current size is clamped into them.
    void setSizeLimits(const URect& limits);
    // The limits set, where one is not set the default of a window made with a frame that the
    // user sizes on the desktop (a resizable document window, panel or modal dialog): 80, 20,
    // 10000, 10000. Other windows (pop-ups and tool tips, child windows, off-screen renders,
    // overlays, fixed-size windows that take their content's size, and those made by the default
    // constructor) have no default limits.
    URect getSizeLimits() const;
    // A second limits rectangle of the same layout, only kept for subclasses; 0, 0, 0, 0 at
    // first.
    void setAlternateSizeLimits(const URect& limits) { alternateSizeLimits_ = limits; }
    const URect& getAlternateSizeLimits() const { return alternateSizeLimits_; }
    // Limits the proposed size rectangle to the size limits (a maximum below the minimum wins);
    // true when nothing changed.
    virtual bool constrainSize(URect& proposed) const;
    // Lets the attached children correct the rectangle (UView::checkSize), then clamps its width
    // and height into the limits by moving its right and bottom edges; true when it needed no
    // change.
    bool constrainFrame(URect& rect);
    // Moves and sizes the window (screen coordinates; a child window's in its native parent):
    // the position and the client size are collected and reach the native window in one call,
    // the top-left fitted onto the monitors.
    bool setFrame(const URect& frame, bool redraw) override;
    // Moves the frame's top-left to the position. While collecting only the frame moves (the
    // flush fits it); otherwise it is fitted onto the monitors first and the native window
    // follows. A window without native window is no longer centred when it opens.
    void setPosition(const UPoint& position);
    // Keeps a window reachable: moves the proposed top-left of its frame so that the window lies
    // on a monitor's work area (the one holding the point, else the best placed one), or, when
    // it overlaps a monitor, so that at least 50 pixels of it stay on that monitor and its top
    // edge never leaves it. False when the point was left as it was: a window that keeps no
    // place on the monitors, a document window of the multiple-document mode, no monitor.
    static bool fitToMonitors(const UWindow* window, UPoint& point);
    // Glides the frame from where it is to target over duration milliseconds (the animation
    // service's curve), stopping a glide that runs; the window keeps the running
    // UWindowResizeAnimation as "ResizeAnimation". A window that is not open, or a duration of 0
    // or less, takes the target at once. Always true. GUI thread only.
    bool animateToRect(const URect& target, int32_t duration);
    // Gives the client area the size (constrained by the limits); nothing when it has it. With a
    // native window and not collecting the native window is asked for it; otherwise only the
    // window's rectangles grow or shrink at the right and bottom.
    void setSize(const UPoint& size);
    // The native window reports its outer rectangle and the client rectangle placed in it:
    // updates the frame when it differs.
    void setPlatformFrame(const URect& outer, const URect& client);
    // Takes the frame and size rectangles: nothing when both are as they are; a new size runs
    // sized, a new top-left tells the input hooks and the views that follow moves, and the
    // dependents hear change 11 once. True when something changed.
    bool applyFrame(const URect& frame, const URect& size);
    // The client size changed from oldSize: the children are laid out again while updates are
    // collected, a size grip's strip is repainted, the controller is sent "MsgWindowSized"
    // ("Window", "OldSize"), the shape follows the size and the input hooks hear of it.
    virtual bool sized(const URect& oldSize);
    // Without native window the size rectangle follows the frame; with one it is what the
    // native window reports.
    void updateSizeFromFrame() override;

    int32_t getSizeState() const { return sizeState_; }
    // Minimises, maximises or restores the native window and remembers the state; nothing when
    // equal or not a size state.
    void setSizeState(int32_t state);
    // The native window's report that the user changed the size state: leaving a state and
    // entering one each send the controller "MsgWindowMinimized" or "MsgWindowMaximized"
    // ("Window", "state" 1 entered or 0 left), the state left first. Nothing when the state is
    // the current one or not a size state; the native window is not told (it reported it).
    void onSizeStateChanged(int32_t state);
    // Enter or leave one size state as onSizeStateChanged does; true.
    // setMinimized also lets the child windows follow while the window is shown: restoring
    // restores the children without kMinimizeCaption; with setChildrenFollowMinimize on, every
    // child follows both ways. Minimising the desktop's front document window sends it to the
    // back of the window list.
    bool setMinimized(bool minimized);
    bool setMaximized(bool maximized);
    // The process-wide switch that makes every child window follow its parent's minimising (off
    // at start). GUI thread.
    static void setChildrenFollowMinimize(bool on);
    static bool getChildrenFollowMinimize();
    // The restored place and size of a maximised document window while the application runs
    // its document windows in the main frame (mode 0; also without application), when the
    // platform window knows them; false otherwise (position and size unchanged).
    bool getNormalPlacement(UPoint& position, UPoint& size) const;
    bool isMinimized() const { return sizeState_ == kMinimized; }
    bool isMaximized() const { return sizeState_ == kMaximized; }

    // Raises the native window and makes it active.
    void activate();
    bool isActive() const { return active_; }
    // Activation as the native window reports it, passed on to the desktop; activating the
    // active window does nothing. The controller is sent "MsgWindowOnActivate" ("Window",
    // "State" 1 or 0); child windows with kShownWithParent are shown with the activation and
    // hidden with the deactivation.
    virtual void setActive(bool state);

    // The colour that shows as transparent: kept (a copy, as "transparencyColor") for the
    // native window, which takes it when it is made; an existing native window takes it at once.
    void setTransparencyColor(const UColor& color);
    // The colour of the name in the window's scheme (its default scheme unless it has its own);
    // false, nothing changed, when the scheme does not know the name.
    bool setTransparencyColorByName(const char* name);
    // Whole-window opacity, clamped to 0 to 1; a value that is no number gives 1 (opaque).
    void setOpacity(float alpha);
    float getOpacity() const { return alpha_; }
    // Retains the shape and applies it to the native window; null removes the shape.
    void setShape(IPlatformRegion* shape);
    IPlatformRegion* getShape() const { return shape_; }

    // The entry of the native window's mouse events: kind (MouseEventKind), client point,
    // buttons (for a press or release the button, 1 left, 2 middle, 4 right; for a move the
    // buttons held) and modifiers (OsModifier bits). The window becomes the desktop's hover
    // window (the previous one hears that the mouse left). Moves keep the hover view (the
    // tracking view): it keeps the mouse while it answers mouseMoved true, and lets it go
    // through mouseExited when the mouse leaves it; then the innermost view under the mouse
    // whose mouseEntered accepts becomes the new one. A press is recorded with the controller
    // (and dropped when the controller takes it as the second press of a double click), then
    // routed by mouseDown; when a view captured the mouse meanwhile, the window holds the mouse
    // capture until the last button is released and that view gets every move. A release goes
    // to the tracking view first and, when it does not take it, to mouseUp; leaving the window
    // drops the tracking view. While a press is being handled, further presses are not routed, moves are
    // dropped and releases reach the tracking view only.
    virtual void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers);
    // A popup's run ends: where the buttons came up during it, the window that held the mouse
    // for a drag hears the release the popup took, so that the drag ends there rather than
    // going on without a button held. Nothing while a button is held or nobody holds the mouse.
    // GUI thread.
    static void endDragReleasedInPopup();
    // Finds and keeps the hover view for the client point; true when a view has the mouse.
    bool trackHover(const UPoint& point);
    // A right click (the controller's recorded buttons 4) goes down the views as a view routes
    // it when a view under the point takes right clicks itself (kSecondaryMouseDown); else the
    // controller hears "RightMouseClick" ("Window", "MouseView": the innermost view under the
    // point, "Position": the client point) and an answer of 1 takes it; else that view's context
    // menu pops up at the mouse (taken when one was shown). Other buttons are routed as a view
    // routes them.
    bool mouseDown(const UPoint& point) override;
    // The window follows the mouse from the client point on: every move puts its frame's
    // top-left at the mouse's screen point plus the offset it had at the start, until the next
    // release or endWindowDrag. The window holds the mouse capture meanwhile.
    void startWindowDrag(const UPoint& point);
    // Releases the mouse capture and ends the drag; nothing while no drag runs.
    void endWindowDrag();
    bool isDragging() const { return (state_ & kDragging) != 0; }
    // A view that moved asks for a re-check of the hover: when it is the tracking view or one of
    // its ancestors, and no press is being handled, no menu is open and the controller is not
    // suspended (UController::setSuspended), one coalesced
    // "handleMouseMove" is posted to the window. The window cancels its posted messages when it
    // goes, so none reaches a destroyed window.
    void postMouseMove(UView* view);
    // The last mouse position the native window reported (client coordinates); false when the
    // mouse has not been over the window since it last left.
    bool getMouseLocation(UPoint& point) const;
    // "closeWindow" (close), "Activate" (activate), "redrawWindow" (redraw), "handleMouseMove"
    // (the hover is checked again at the last mouse position): 1. "MenuSelect" whose
    // "MenuItem" has a negative tag and this window as target activates it (1). Any other
    // message goes to the focus controller (a non-zero answer is final). "Interpret" of a
    // command of category "Focus" goes to the controller, and unless it answers: "Hit" and
    // "Escape" send "FocusHit" or "FocusEscape" to the focus view, else a Return or Escape key
    // to the key dispatch; "Fore" and "Back" move the focus in tab order (1 when it moved).
    // Other messages go to the controller; without controller (and except "ContextMenu") to a top view derived from
    // "UBaseView" when it is the only child, else to the view.
    int64_t notify(FMessage* message) override;

    // Starts (true) or ends collecting updates and answers the previous state. Starting keeps
    // the top-left and the client size as "collectUpdatePosition" and "collectUpdateClientSize"
    // (not when collecting already: nesting is not counted, so nested callers restore the state
    // they found instead of stopping). Stopping after a start hands a changed place or size to
    // the native window in one call, the top-left fitted onto the monitors.
    bool collectUpdates(bool on);
    // Paints the invalid areas now; while the window paints, leaves them to be painted after it.
    void redraw();

    // While set, other windows refuse invalidation; null ends it and invalidates them whole.
    static void setOnlyRepaintWindow(UWindow* window);
    static UWindow* getOnlyRepaintWindow();

    // The window's own background brush (kOwnBackground).
    void setBackgroundBrush(const UBrush& brush);
    bool hasOwnBackground() const { return (state_ & kOwnBackground) != 0; }
    const FString& getTitle() const { return title_; }
    // Also renames the window's entry in the window menu (application mode 1: the parent's bar,
    // else the controller's), sends "MsgWindowTitle" ("Window") to the controller and lets the
    // desktop announce a change (1).
    void setTitle(const ConstString& title);

    Point clientToScreen(const Point& p) const;
    Point screenToClient(const Point& p) const;

    // Retains the new tracking view, releasing the previous one after telling it mouseExited.
    void setTrackingView(UView* view);
    UView* getTrackingView() const { return trackingView_; }
    // Drops the view as tracking view (releasing it), as focus view and as main view (also when
    // it holds the main view), then tells the desktop viewDestroyed.
    void forgetView(UView* view);

    // Marks the client-coordinate rectangle in the native update region; false while the window
    // is not shown or another window is the only one to repaint.
    bool invalidRect(const URect& rect) override;
    bool isCollectingUpdates() const override { return (state_ & kCollectingUpdates) != 0; }
    bool isShown() const override { return isOpen() && isVisible(); }
    bool isAttached() const override { return isOpen(); }
    // With kCloseKeys and a controller, Escape without modifiers sends "MsgCloseEscape", Return
    // and Enter "MsgCloseEnter" ("Window"): unless the controller answers 1 the window closes on
    // the next delivery (postClose); handled either way. F1 without modifiers or with Shift, Alt
    // and Ctrl shows the help of the help id when there is one and the help was loaded. AppKey
    // pops up the context menu of the main view (the window's own without one) at the view,
    // handled when a menu was shown. Other keys go to a top view derived from "UBaseView" when
    // it is the only child, else to the view.
    bool keyDown(const UKeyCode& key) override;
    bool keyUp(const UKeyCode& key) override;
    UWindow* getWindow() const override { return const_cast<UWindow*>(this); }
    // The brush set with setBackgroundBrush, else the scheme's brush 17 ("windowback"); white
    // without scheme.
    const UBrush& getBackgroundBrush() const override;
    // Paints drawContent and drawSubViews on the rectangle (client coordinates).
    bool draw(const URect& updateRect) override;
    // Makes the window's screen device on the first request (none without native window).
    UDrawDevice* getDrawDevice(UPoint& origin) override;
    UPoint& addOffsetToWindow(UPoint& point) const override;
    uint32_t getMouseButtons() const override;
    // The views leave; the window no longer counts as open.
    bool removed(UView* parent) override;

protected:
    // Closes the window when open; the draw device goes before the native window. Leaves its
    // parent window and frees its children from it.
    ~UWindow() override;
    // The closing steps of close, without asking; false when not open.
    bool closeWindow();

    void setStateBits(uint32_t bits, bool on) { state_ = on ? (state_ | bits) : (state_ & ~bits); }
    // A modal run starts: the window that holds the mouse (a drag of its background or of one of
    // its views) loses it, so that the mouse reaches the modal window.
    static void takeMouseForModalRun();

private:
    // On the first opening: "Size" (kStoreSize), "Location" (kStoreLocation; a stored location
    // wins over centring) and "Opacity" from the defaults section; a missing section or a value
    // of the wrong kind leaves the window as it is.
    void applyDefaults();
    // Before the window leaves: writes what applyDefaults reads.
    void saveDefaults();
    bool storesOpacity() const { return (style_ & (kLayered | kStoreOpacity)) == (kLayered | kStoreOpacity); }
    // The "Focus" commands of notify.
    int64_t interpretFocusCommand(const FString& name);
    // Adds the child to (or removes it from) the window menus that list this window's children.
    void tellWindowMenus(UWindow* child, bool add);
    // Remembers the desktop's active window, unless it is this one, in focusReturn_.
    void noteFocusReturn();
    // Releases the tracking view without telling it.
    void dropTrackingView();
    // The press of onMouseEvent: mouseDown, and when that did not take it a window drag with
    // kDragByBackground (taken).
    bool dispatchMouseDown(const UPoint& point);
    // The right-click branch of mouseDown.
    bool rightClick(const UPoint& point);
    // Makes the window the desktop's hover window, telling the previous one that the mouse left;
    // false when that released this window (the caller holds a reference).
    bool becomeHoverWindow();
    void endPressCapture();
    // The window loses the mouse (it is hidden, a modal window takes the mouse): a drag of its
    // background and the capture of its view end, their release now going elsewhere.
    void loseMouse();
    // Sends the controller the size-state message ("Window", "state" 1 entered or 0 left).
    void tellSizeState(const char* id, bool entered);
    // The only child view when it derives from "UBaseView"; null otherwise.
    UView* getTopBaseView() const;

    // The IWindow face of the window: counts and queries go to the window, each operation to
    // the window's own. It is bound to its window when handed out, so a copied window's face
    // serves the copy.
    class Face final : public IWindow
    {
    public:
        Face() = default;
        Face(const Face&) {}
        Face& operator=(const Face&) { return *this; }
        ~Face() override = default;
        void bind(UWindow* window) { window_ = window; }

        tresult queryInterface(const uint8_t* iid, void** obj) override { return window_->queryInterface(iid, obj); }
        uint32_t addRef() override { return window_->addRef(); }
        uint32_t release() override { return window_->release(); }
        void addToDesktop() override { window_->addToDesktop(); }
        void setParent(FUnknown* parent) override { window_->setParent(parent); }
        void setVisible(bool visible) override { window_->setVisible(visible); }
        void setSizeState(int32_t state) override { window_->setSizeState(state); }
        void activate() override { window_->activate(); }
        const FString& getTitle() const override { return window_->getTitle(); }
        void setTitle(const ConstString& title) override { window_->setTitle(title); }
        bool close(bool byUser) override { return window_->close(byUser); }
        void redraw() override { window_->redraw(); }
        void addCloseListener(ICloseWindowNotification* listener) override { window_->addCloseListener(listener); }
        void removeCloseListener(ICloseWindowNotification* listener) override { window_->removeCloseListener(listener); }
        UValue* getAttribute(const char* name) override { return window_->getAttribute(name); }

    private:
        UWindow* window_ = nullptr;
    };

    Face face_;
    IPtr<IPlatformWindow> platform_;
    IPtr<IPlatformRegion> shape_;
    IPtr<FUnknown> controller_;
    FString title_;
    uint32_t style_ = 0;
    uint32_t state_ = 0;
    int32_t sizeState_ = kRestored;
    URect sizeLimits_ = URect(0, 0, 0, 0);
    // Made by a constructor that gives the default limits to the windows that take them.
    bool defaultLimits_ = false;
    URect alternateSizeLimits_ = URect(0, 0, 0, 0);
    float alpha_ = 1.0f;
    bool active_ = false;
    bool painting_ = false;
    UBrush background_;
    UWindow* owner_ = nullptr;
    std::vector<UWindow*> children_;
    std::vector<ICloseWindowNotification*> closeListeners_;
    FUnknown* focusController_ = nullptr;
    FString helpId_;
    URect zoomRect_ = URect(0, 0, 0, 0);
    IPtr<CmObject> scheme_; // a UScheme
    IPtr<CmObject> menuBar_; // a UMenuBar
    mutable FString windowName_;
    int32_t defaultsIndex_ = 0;
    bool centerOnOpen_ = false;
    bool canceled_ = false;
    bool wasOpened_ = false;
    bool modalRunning_ = false;
    int32_t modalResult_ = kModalRefused;
    // The window active when a modal dialog (kind 2) was shown or a run showed its window; the
    // run gives it the activation and the keyboard focus back as it ends. Dropped on closing.
    IPtr<UWindow> focusReturn_;
    UView* focusView_ = nullptr;
    UView* mainView_ = nullptr;
    UView* trackingView_ = nullptr;
    UPoint mouseLocation_;
    bool hasMouseLocation_ = false;
    // Set from a press whose handling captured the mouse (captureMouse) until no button is
    // held: the window holds the mouse capture.
    bool pressCapture_ = false;
    // Set while a press is handled, and when a view captured the mouse meanwhile.
    bool handlingPress_ = false;
    bool captureRequested_ = false;
    // The frame's top-left minus the mouse's screen point at the start of a background drag.
    UPoint dragOffset_;
};

} // namespace vorn
