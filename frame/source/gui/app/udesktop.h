// UDesktop: the root window standing for the whole screen: the registry of shown windows with its
// searches, the active, hover and capture windows, the cursors, the keyboard focus and the
// listener views that get idle calls.
#pragma once

#include "gui/app/uwindow.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmContainer;
class CmObjectFilter;
class FMessage;
class UCursor;
struct UKeyCode;

// One process-wide instance; never shown itself (window kind 5). GUI thread only, no locks.
// Every window and view pointer here is plain (not retained): views leave through viewDestroyed
// and removeListenerView, windows through windowRemoved, before they go.
class UDesktop : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UDesktop, UWindow)

    // Bits of getDesktopFlags.
    enum DesktopFlags : uint32_t
    {
        kClosingAllWindows = 0x400,
        kReactivatePending = 0x2000,
        // Set while a stored window arrangement is reopened: activation leaves the focus alone.
        kFocusSuspended = 0x4000,
        // Set when the main frame window is made: a maximised document window maximises the
        // others with it, so a layout maximises its window only after all are placed.
        kMaximizeTogether = 0x8000,
        // Set while a window layout is applied.
        kLayoutApplying = 0x10000,
    };

    // Message announced to the dependents when a window became the active one.
    static constexpr int32_t kMsgActiveWindowChanged = 10002;
    // Message announced to the dependents when a window joined or left the registry.
    static constexpr int32_t kMsgWindowsChanged = 10003;

    // The process-wide desktop; made on first use (and then released at exit) when none exists.
    // Never null.
    static UDesktop* instance();
    // The desktop when it exists, else null (never makes one).
    static UDesktop* peek();

    // Becomes the process-wide desktop when there is none yet.
    UDesktop();
    // A desktop with this one's lists and pointers and its own references to the cursors; a
    // clone never becomes the process-wide desktop.
    CmObject* clone() const override;

    int32_t getWindowKind() const override { return 5; }
    // The desktop is never cancelled.
    void cancel() override {}
    // True while a native modal loop runs.
    bool isInModalState() const { return nativeModalCount_ > 0; }
    // The desktop's bits of the window state word.
    uint32_t getDesktopFlags() const
    {
        return getState() & (kClosingAllWindows | kReactivatePending | kFocusSuspended | kMaximizeTogether | kLayoutApplying);
    }
    void setFocusSuspended(bool on);
    void setMaximizeTogether(bool on) { setStateBits(kMaximizeTogether, on); }
    bool isMaximizeTogether() const { return (getState() & kMaximizeTogether) != 0; }
    void setLayoutApplying(bool on) { setStateBits(kLayoutApplying, on); }
    bool isLayoutApplying() const { return (getState() & kLayoutApplying) != 0; }

    // Window registry. The windows are listed front (most recently shown or activated) first.
    // windowShown puts a window first (once, however often it is shown) and ends an inline edit
    // unless the window is a child window (kind 7). Both announce kMsgWindowsChanged when the
    // registry gained or lost the window.
    void windowShown(UWindow* window);
    // Unregisters a closing window and forgets it (and its views) as hover, capture, focus,
    // inline edit and main window; a document window leaves a re-activation for the next idle
    // call. True.
    bool windowRemoved(UWindow* window);
    // Moves a registered window to the front (back); false when it is not registered or there.
    bool bringToFront(UWindow* window);
    bool sendToBack(UWindow* window);
    bool containsWindow(const UWindow* window) const;
    const std::vector<UWindow*>& getWindows() const { return windows_; }
    // Forgets the view as cursor owner (the arrow returns unless the wait cursor is on), focus
    // view, previous focus view, inline edit and wheel target.
    void viewDestroyed(UView* view);

    // Activation, hover and capture.
    void activationChanged(UWindow* window, bool active);
    UWindow* getActiveWindow() const { return activeWindow_; }
    // Makes the window the active one without the platform, as controls that track the mouse in
    // a loop of their own do, giving the old one back afterwards: the active window hears that
    // it lost the activation, the new one that it has it, and the hover window, when another,
    // a mouse exit. Null leaves no window active. Nothing changes for the active window, an
    // offscreen window (kind 8) or one that is neither registered nor the main window (closed
    // meanwhile). Answers the window that was active before (not retained).
    UWindow* setActiveWindow(UWindow* window);
    // For a control that tracks the mouse without a modal loop: the holder is cleared; when the
    // control has a window, the holder takes the active window (retained, so that one closed
    // meanwhile is refused when it is handed back rather than touched after it went) and the
    // control's window becomes the active one (setActiveWindow). The holder's owner gives its
    // window back with setActiveWindow afterwards, null included.
    void activateControlWindow(IPtr<UWindow>& holder, UView* control);
    // Gives the activation back to the window after a native dialog: nothing for null, a window
    // that is not open, an offscreen window (kind 8), or while focus handling is suspended.
    void restoreActivation(UWindow* window);
    // The window that serves when a caller has none (the application's main frame window, set
    // by the event handler that makes it); not retained, forgotten when it closes or is
    // destroyed, and never listed among the windows. Null until one is set.
    void setMainWindow(UWindow* window) { mainWindow_ = window; }
    UWindow* getMainWindow() const { return mainWindow_; }
    // Offscreen windows (kind 8) are ignored.
    void setHoverWindow(UWindow* window);
    UWindow* getHoverWindow() const { return hoverWindow_; }
    // Moves the native mouse capture to the window (null releases it); an offscreen window keeps
    // the previous capture.
    void setCaptureWindow(UWindow* window);
    UWindow* getCaptureWindow() const { return captureWindow_; }
    // Asks every window to close, front first; false (and nothing cancelled) when one refuses.
    // Otherwise cancels what is still registered and answers true; the closing flag stays set.
    bool closeAllWindows();

    // Hands the message to every registered window, also when windows close meanwhile; 1.
    int64_t notify(FMessage* message) override;
    // The listener views' idle calls, then a pending re-activation: the front document window,
    // else the open main window, is activated (neither while a native modal loop runs).
    void onIdle() override;
    void setListener(UView* view, bool on);
    void addListenerView(UView* view);
    void removeListenerView(UView* view);
    bool isListenerView(const UView* view) const;
    // Around native modal loops: begin adds one, end takes one.
    void countNativeModal(bool begin);
    int32_t getNativeModalCount() const { return nativeModalCount_; }

    // Cursors. setCursor retains the cursor and records its owner (null for a null cursor); it
    // is shown unless the wait cursor is on. False (nothing changed) for the value -1.
    bool setCursor(UCursor* cursor, UView* owner);
    UCursor* getCurrentCursor() const { return currentCursor_; }
    UView* getCursorOwner() const { return cursorOwner_; }
    void setCursorOwner(UView* view) { cursorOwner_ = view; }
    // Shows the current cursor, else the wait cursor, else the arrow.
    void refreshCursor();
    bool isWaitCursor() const { return waitCursor_ != nullptr; }
    // A state, not a count. On shows the cursor given (retained) or "wait"; off shows the current
    // cursor again, or the arrow.
    void setWaitCursor(bool on, UCursor* cursor = nullptr);
    // Saves the current cursor and owner on the stack kept as attribute "cursorStack", then sets
    // the new ones; true.
    bool pushCursor(UCursor* cursor, UView* owner);
    // Sets the cursor and owner saved last; false (nothing changed) when none is saved.
    bool popCursor();
    // The counting show/hide of the pointer.
    void showCursor(bool show);

    // Searches over the registered windows, front to back. Results are the windows themselves,
    // no reference added; null (false) when none passes.
    UWindow* findWindow(CmObjectFilter& filter) const;
    // Adds the passing windows to the container in list order; true when any was added.
    bool collectWindows(CmObjectFilter& filter, CmContainer& container) const;
    // The window whose controller is that very object.
    UWindow* findWindowByController(FUnknown* controller) const;
    // Windows whose controller's class derives from the name (null: every window).
    UWindow* findWindowByControllerClass(const char* className) const;
    bool collectWindowsByControllerClass(const char* className, CmContainer& container) const;
    // Asks every window, front to back, to add its child views (deep: all descendants) whose
    // class derives from the name; true when the container gained any.
    bool collectViewsOfClass(const char* className, CmContainer& container, bool deep) const;
    // By the view name of the window; null for a null text without searching.
    UWindow* findWindowByTitle(const char* title) const;
    UWindow* findWindowByTitle(const char16_t* title) const;
    // Windows whose own class or top view's class derives from the name (null: every window).
    bool collectWindowsOfClass(const char* className, CmContainer& container) const;
    UWindow* findWindowByType(int32_t kind) const;
    // True when the window is the front window of its kind.
    bool isFrontWindowOfType(const UWindow* window) const;
    // Cancels the passing windows one by one, searching from the front again after each (at most
    // 1000 rounds); true when at least one was cancelled.
    bool cancelWindows(CmObjectFilter& filter);
    // The front window that passes the class filter and answers "ModelCompare" for the model
    // with 1; a null model leaves only the class filter, a null class name only the model.
    UWindow* findWindowByModel(const char* className, CmObject* model) const;
    // The front window whose name (UWindow::getWindowName, case-sensitive) is the text and that
    // answers "ModelCompare" for the model with 1; a null model leaves only the name.
    UWindow* findWindowByNameAndModel(const ConstString& name, CmObject* model) const;
    // The same with the models in a list carried as "Models".
    UWindow* findWindowByModels(const char* className, CmContainer* models) const;
    // Nothing for a null model (list); else collects as the find operations search.
    bool collectWindowsByModel(const char* className, CmContainer& container, CmObject* model) const;
    bool collectWindowsByModels(const char* className, CmContainer& container, CmContainer* models) const;

    // Keyboard focus. setFocusView moves the desktop's focus at once (nested calls made while it
    // runs are ignored): the old view hears onFocusLost, its window "OnViewLooseFocus"; the new
    // one onFocusGained, its window "OnViewTakeFocus" (both with the view under "View").
    void setFocusView(UView* view) override;
    UView* getFocusView() const { return focusView_; }
    UView* getPreviousFocusView() const { return previousFocusView_; }
    // Clears the focus and forgets the previous focus view.
    void clearFocus();
    // Gives the focus to the window's remembered focus view (not while focus handling is
    // suspended, nor for an offscreen window).
    void restoreWindowFocus(UWindow* window);
    // How a view asks for the focus: its window remembers it and the focus follows. False for
    // null, the value -1 and a view without window.
    bool focusView(UView* view);
    // The text edit in inline editing: the one that owns the platform's edit field (null: none).
    // Not retained; forgotten when it is destroyed or its window closes (the focus with it when
    // it has the focus). setTextEditFocus is the name the text edit records itself under.
    void setInlineEdit(UView* view) { inlineEdit_ = view; }
    void setTextEditFocus(UView* textEdit) { setInlineEdit(textEdit); }
    UView* getInlineEdit() const { return inlineEdit_; }
    // The focused text control: a control that edits text with keys of its own while it has the
    // focus (the time control registers itself while it edits its fields). Typing keys it leaves
    // go no further than it, so no key command runs from them. Not retained; forgotten with its
    // window or when it is destroyed. Null: none.
    void setFocusedTextControl(UView* view) { focusedTextControl_ = view; }
    UView* getFocusedTextControl() const { return focusedTextControl_; }
    // Ends inline editing (only when the edit lies in the window, unless the window is null);
    // when the edit held the focus the focus is cleared and its window forgets it.
    void endInlineEdit(UWindow* window);
    // Gives the focus back to the previous focus view when it encloses the focus view (else the
    // focus is cleared), as a text edit does when its inline editing ends.
    void restorePreviousFocus();
    // The same, except that the previous focus view's window gets the focus through
    // activateWindow (also while focus handling is suspended): how a text edit gives the focus
    // back after Return or Escape.
    void restoreFocus();
    // The focus goes to the window's remembered focus view; nothing for null or an offscreen
    // window (kind 8).
    void activateWindow(UWindow* window);
    // The application became active or inactive: leaving ends an inline edit or clears the focus.
    bool windowActivated(bool active) override;
    bool isApplicationActive() const { return applicationActive_; }

    // Focus navigation. moveFocus moves the focus among the views that can take it (options: the
    // UFocusableViewFilter mode); kind 0 is the tab order, 1 horizontal and 2 vertical (forward
    // is right or down). withinGroup keeps the move among the focus view's siblings, for
    // controls only. An ancestor offering IFocusNavigator decides first. True when the focus
    // moved.
    bool moveFocus(bool forward, bool withinGroup, int32_t kind, uint32_t options);
    // A key the focus view did not take: Tab and Shift+Tab move in tab order, Left and Right
    // within the group; with Alt, Ctrl or Meta held nothing is handled. True when handled.
    virtual bool handleFocusKey(const UKeyCode& key);
    // The navigation keys of a text edit (and handleFocusKey's work): with Alt, Ctrl or Meta
    // nothing is taken; while the inline edit has the focus, Tab, Up, Down, Page Up and Page
    // Down go to its parent first; then Tab (Shift+Tab) moves in tab order and Left and Right
    // within the group. True when handled.
    bool handleNavigationKey(const UKeyCode& key);

    // Mouse wheel. Sends "Wheel" messages ("Distance" the signed steps, "Axis" 2 horizontal and
    // 1 vertical; a zero distance sends none) to the innermost enabled view under the point
    // (client coordinates of view) that answers 1; a series of steps close in time and place
    // stays with the view that took the first. True when a view took one.
    bool routeWheel(double horizontal, double vertical, const UPoint& point, UView* view);
    UView* getWheelTarget() const { return wheelTarget_; }

    // Screens, through the platform information's monitors; without them the desktop's frame is
    // the one monitor. The rectangles answered by reference are kept for the process and
    // recomputed on every call.
    int32_t getMonitorCount() const;
    int32_t getPrimaryMonitor() const;
    // False for a negative index (and for one beyond the monitors).
    bool getMonitorRect(int32_t index, bool workArea, URect& rect) const;
    // The first monitor whose whole rectangle holds the screen point, else -1.
    int32_t getMonitorAt(const UPoint& point) const;
    // Moves the rectangle (its size kept) into the monitor holding the point, shrunk by the inset
    // on every side, when it fits there; false when no monitor holds the point.
    bool fitRectToMonitor(const UPoint& point, URect& rect, int32_t inset) const;
    // The main frame window's client area on the screen, else the virtual screen.
    const URect& getMainScreenRect();
    // With more monitors, centres in the monitor under the mouse (the primary one when the mouse
    // is on none); else in the main screen rectangle.
    void centerOnMouseMonitor(URect& rect);
    // (0, 0, width, height) of the largest document window's client area.
    const URect& getMaxDocumentSize();
    // The frame becomes the virtual screen, the size rectangle (0, 0, width, height).
    void updateScreenBounds();
    const URect& getScreenBounds();
    // Screen coordinates: the hover window's last mouse position, else the pointer's.
    bool getMousePosition(UPoint& point) const override;
    void setMousePosition(const UPoint& point);
    // The parameter of the innermost view under the mouse in the hover window that has one; false
    // when none, or without a hover window that knows the mouse position.
    bool getValueUnderMouse(UValue*& value, String& name, bool hitTest);

    // Answers IDesktopAccess by its three identifiers besides the window's interfaces.
    tresult queryInterface(const uint8_t* iid, void** obj) override;

protected:
    // The process-wide pointer is cleared first (when it is this one); the windows still
    // registered are released, then the cursors.
    ~UDesktop() override;

private:
    struct CloneTag
    {
    };
    UDesktop(const UDesktop& other, CloneTag);

    bool isRegistered(const UWindow* window) const;
    // restorePreviousFocus and restoreFocus: the window of the previous focus view gets the
    // focus through activateWindow (true) or restoreWindowFocus.
    void giveFocusBack(bool throughActivation);
    void setCursorField(UCursor* cursor, UView* owner);

    UView* focusView_ = nullptr;
    UView* previousFocusView_ = nullptr;
    UView* inlineEdit_ = nullptr;
    UView* focusedTextControl_ = nullptr;
    UWindow* activeWindow_ = nullptr;
    UWindow* mainWindow_ = nullptr;
    UWindow* hoverWindow_ = nullptr;
    UWindow* captureWindow_ = nullptr;
    std::vector<UWindow*> windows_;
    int32_t nativeModalCount_ = 0;
    UCursor* currentCursor_ = nullptr;
    UView* cursorOwner_ = nullptr;
    UCursor* waitCursor_ = nullptr;
    std::vector<UView*> listenerViews_;
    bool applicationActive_ = true;
    // The view a running setFocusView is about to focus; cleared when that view is destroyed
    // meanwhile, so that no destroyed view becomes the focus.
    UView* pendingFocus_ = nullptr;
    uint32_t lastWheelTime_ = 0;
    UPoint lastWheelPoint_;
    // Not retained: viewDestroyed forgets it.
    UView* wheelTarget_ = nullptr;
};

} // namespace vorn
