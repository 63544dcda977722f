// UView: the base of everything shown in a window: its rectangles, child views, state bits,
// names, coordinate conversions, drawing and invalidation, input routing and focus, frame layout,
// searches of the tree and the stored view state.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmdlinkedlist.h"
#include "collect/fattributelist.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmContainer;
class CmLinkedList;
class FAttributes;
class UBitmap;
class UBrush;
class UCursor;
class UDragPack;
class UDrawDevice;
class UScheme;
class UValue;
class UWindow;
struct UKeyCode;

// r becomes its intersection with bounds; an empty result keeps its position (right raised to
// left, bottom to top) and never turns inverted.
void clipRectTo(Rect& r, const Rect& bounds);

// Coordinates: a view's own coordinates start at the top-left corner of its frame, its client
// coordinates at the top-left corner of sizeRect; children's frames are in the parent's client
// coordinates. Rectangles are half-open.
// Ownership: a parent holds one reference to each child; inserting hands the caller's reference to
// the parent, removeView hands it back. The parent pointer is not retained.
// Every operation belongs to the GUI thread.
class UView : public CmObject, public FAttributeList
{
public:
    VORN_DECLARE_CMCLASS(UView, CmObject)

    enum Flags : uint32_t
    {
        kVisible = 0x1,
        kWantsFocus = 0x4,
        kSecondaryMouseDown = 0x8,
        kHighlight = 0x10,
        kLayoutLocked = 0x20,
        kAlwaysNotifySize = 0x40,
        kDisabled = 0x80,
        kAttachLeft = 0x100,
        kAttachTop = 0x200,
        kAttachRight = 0x400,
        kAttachBottom = 0x800,
        kAttachAll = 0xF00,
        kStoreState = 0x1000,
        kNoAutoScroll = 0x2000,
        kMouseOver = 0x4000,
        kLayoutSkipsHidden = 0x8000,
        kNoRemoteFocus = 0x10000,
        kWantsAncestorSize = 0x20000,
        kAncestorSizeRelay = 0x40000,
        kWantsAncestorMove = 0x80000,
        kAncestorMoveRelay = 0x100000,
    };

    // Announced to the dependents after a size change has laid out the children.
    static constexpr int32_t kMsgSizeChanged = 11;

    // Directions of insertViewMakingRoom and removeViewClosingGap.
    enum GapDirection : int32_t
    {
        kGapVertical = 0x1, // else horizontal
        kGapForwards = 0x2, // below or right of the view, else above or left
    };

    // Reference count 1, visible, both rectangles empty.
    UView();
    // sizeRect = (0, 0, width, height) of the frame.
    UView(const URect& frame, const ConstString& name);
    // A detached, childless copy with the same flags, rectangles, name, tooltip and attributes.
    CmObject* clone() const override;

    // Drawing (own coordinates for draw and drawContent, client coordinates for drawSubViews).
    // They run inside the window's paint pass only.
    virtual bool draw(const URect& updateRect);
    virtual bool drawSubViews(const URect& rect);
    virtual bool drawContent(const URect& rect) { return true; }
    virtual void setHighlight(bool on);
    virtual void setMouseOver(bool on);
    // Handed to every child, last first; false for a disabled view.
    virtual bool windowActivated(bool active);
    // Marks the client-coordinate rectangle for the next paint; false without a shown window.
    virtual bool invalidRect(const URect& rect);
    // invalidRect, then an immediate paint unless the window collects updates; true.
    virtual bool updateRect(const URect& rect);
    // True without parent.
    virtual bool isCollectingUpdates() const;
    virtual bool isShown() const;
    virtual bool show();
    virtual bool hide();
    // The parent's scheme; without parent the current default scheme (the one set for the view
    // tree being built, else the application's). No reference for the caller; null only while
    // the process shuts down.
    virtual UScheme* getScheme() const;
    // The parent's brush; without parent the background brush of the view's scheme.
    virtual const UBrush& getBackgroundBrush() const;
    // A new 32-bit bitmap of the view (the frame with withFrame, else the client area); the caller
    // releases it. Null when no bitmap can be made. zoom multiplies the scale of the outermost
    // port of a view outside a window.
    virtual UBitmap* createSnapshot(bool withFrame, int32_t zoomX, int32_t zoomY);
    // Routes a press (client point) to the topmost enabled, shown child under it, moving the
    // focus on the way; the base never handles a click itself. False when no child took it.
    virtual bool mouseDown(const UPoint& point);
    // Routes a release to the topmost child whose client area holds the point.
    virtual bool mouseUp(const UPoint& point);
    virtual bool mouseMoved(const UPoint& point) { return true; }
    virtual bool mouseEntered(const UPoint& point) { return false; }
    virtual bool mouseExited(const UPoint& point) { return true; }
    // Asked of the view under the mouse as the pointer moves over it: true when the view set the
    // cursor. The base sets none.
    virtual bool adjustCursor() { return false; }
    // Asks adjustCursor of the innermost shown view under the client point (this view when no
    // child lies there); its answer. GUI thread.
    bool adjustCursorAt(const UPoint& point);
    // The mouse position in client coordinates; false without window or when it cannot tell.
    virtual bool getMousePosition(UPoint& point) const;
    // The window's buttons (1 primary, 2 middle, 4 secondary); 0 without window.
    virtual uint32_t getMouseButtons() const;
    virtual bool setEnabled(bool enable);
    // Keys reaching the focus view; true when handled. Page Up and Page Down without modifiers
    // page the nearest enclosing scroll view (its answer); the base handles no other key.
    virtual bool keyDown(const UKeyCode& key);
    virtual bool keyUp(const UKeyCode& key) { return false; }
    virtual bool wantsFocus() const { return (flags_ & kWantsFocus) != 0; }
    virtual void onFocusGained() {}
    virtual void onFocusLost() {}
    // Handed on to the nearest enclosing "UScrollView".
    virtual void drawFocus(bool focused);
    virtual void onIdle() {}
    // Drag and drop over the view (client point): the base refuses drops.
    virtual bool dragEnter(const UPoint& point, UDragPack* pack) { return false; }
    virtual bool dragLeave(const UPoint& point, UDragPack* pack) { return false; }
    virtual bool dragOver(const UPoint& point, UDragPack* pack) { return true; }
    // What was dropped; 0 for nothing.
    virtual int32_t drop(const UPoint& point, UDragPack* pack) { return 0; }

    // The tree. insertView and addView take over the caller's reference; false for null or an
    // index outside 0..count (the view is then not taken).
    virtual bool addView(UView* view);
    virtual bool insertView(int32_t index, UView* view);
    // Hands the parent's reference back to the caller; false when the view is not a child.
    virtual bool removeView(UView* view);
    virtual void removeAllViews();
    virtual bool containsView(const UView* view) const;
    virtual void moveToFront(UView* child);
    virtual void moveToBack(UView* child);

    virtual void setName(const ConstString& name) { name_ = name; }
    virtual bool hasTooltip() const;
    // The tooltip at a client point; the base answers its tooltip text wherever the point is.
    virtual void getTooltip(String& out, const UPoint& where) const { out = tooltip_; }
    virtual bool getCommand(String& category, String& name) const { return false; }

    // Layout. setFrame takes the frame in the parent's client coordinates; with redraw the parent
    // repaints only what changed. It lays out the children by their attach bits and tells the
    // ancestor-size and -move dependents. Always true.
    virtual bool setFrame(const URect& frame, bool redraw);
    // Tells the move dependents (and a hover window whose tracking view lies here); true.
    virtual bool ancestorMoved();
    // Moves the children by their attach bits (unless layout-locked), then announces
    // kMsgSizeChanged to the dependents; true.
    virtual bool sizeChanged(const URect& previousSize);
    // The way children move themselves, so that containers can adjust the request; true.
    virtual bool setChildFrame(UView* child, const URect& frame, bool redraw);
    // Offers the proposed size rectangle to the attached children. False when one corrects it:
    // proposed is then corrected by that child's answer, and later children are not asked.
    virtual bool checkSize(URect& proposed);
    virtual void ancestorSizeChanged() {}
    // Grows or shrinks the client area around the visible children plus the extras; a negative
    // extra leaves that dimension. The children keep their places.
    virtual void sizeToSubViews(int32_t extraWidth, int32_t extraHeight);
    virtual void updateSizeFromFrame();
    // A client point inside (0, 0, width, height).
    virtual bool hitTest(const UPoint& point) const;
    // Null without parent; a window answers itself.
    virtual UWindow* getWindow() const;
    virtual bool isAttached() const;
    // The value a control under the point edits, and its name (controls answer); false here.
    virtual bool getParameterAt(const UPoint& point, bool hitTest, UValue*& value, String& name) { return false; }
    // Switches the change reports of the values of every control below on (non-zero) or off; the
    // search does not go below a control.
    virtual void notifyControlValues(int32_t notify);
    // Retains the device and releases the previous one.
    virtual void setOwnedDrawDevice(UDrawDevice* device);
    // The device of this view or of its nearest ancestor that has one, retained for the caller;
    // origin is moved by the offsets on the way, so it ends as this view's client origin in the
    // coordinates of the device's owner. Null (origin partly moved) when none has a device.
    virtual UDrawDevice* getDrawDevice(UPoint& origin);
    // Sets the point to the offset from this view's client coordinates to its window's (callers
    // pass (0, 0)); for a view outside a window, to its root's parent coordinates.
    virtual UPoint& addOffsetToWindow(UPoint& point) const;
    virtual bool mouseDownInFrame(const UPoint& point) { return false; }
    // The view leaves (enters) an open window; handed down to the children.
    virtual bool removed(UView* parent);
    virtual bool attached(UView* parent);
    // Stores the device (set) or clears the field when it still holds that device; no
    // reference is added or released.
    virtual void setDrawDevice(UDrawDevice* device, bool set);

    UView* getParent() const { return parent_; }
    const CmDLinkedList& getSubViews() const { return subViews_; }
    int32_t countSubViews() const { return subViews_.count(); }
    UView* getFirstSubView() const;
    UView* getLastSubView() const;
    // Null at the end or when the view is not a child.
    UView* getNextSubView(const UView* child) const;
    UView* getPreviousSubView(const UView* child) const;
    // By isEqual; -1 for null or absent.
    int32_t indexOfSubView(const UView* view) const;
    bool isDescendantOf(const UView* view) const;
    int32_t getDepth() const;
    // The nearest ancestor (not this view) of exactly that class; null when none.
    UView* findAncestorOfClass(const char* className) const;
    // The nearest ancestor the filter passes; with outermost the farthest one.
    UView* findAncestor(CmObjectFilter& filter, bool outermost) const;
    // A "UScrollView" at most three levels up; null otherwise.
    UView* findScrollView() const;

    const FString& getName() const { return name_; }
    void setTooltip(const ConstString& text) { tooltip_ = text; }
    // The "tipexID" attribute; an empty text when none.
    void setTooltipExId(const ConstString& text);
    String getTooltipExId() const;

    uint32_t getFlags() const { return flags_; }
    bool isVisible() const { return (flags_ & kVisible) != 0; }
    bool isEnabled() const { return (flags_ & kDisabled) == 0; }
    void setWantsFocus(bool on) { setFlag(kWantsFocus, on); }
    // Replaces the four attach bits by the argument's bits.
    void setAttachment(uint16_t bits);
    uint32_t getAttachment() const { return flags_ & kAttachAll; }
    void setAlwaysNotifySize(bool on) { setFlag(kAlwaysNotifySize, on); }
    void setLayoutLocked(bool on, bool deep);
    // Bit 0 of the mask selects the no-remote-focus bit.
    void setNoRemoteFocus(uint32_t mask, bool on);

    const URect& getFrameRect() const { return frameRect_; }
    const URect& getSizeRect() const { return sizeRect_; }
    int32_t getWidth() const { return sizeRect_.getWidth(); }
    int32_t getHeight() const { return sizeRect_.getHeight(); }
    void getBounds(URect& out) const { out = URect(0, 0, getWidth(), getHeight()); }
    void getFrameBounds(URect& out) const { out = URect(0, 0, frameRect_.getWidth(), frameRect_.getHeight()); }

    // Enters the view in, or removes it from, the desktop's listener views (onIdle).
    void setRegistryListener(bool on);

    // Makes the view its window's mouse-tracking view (the window retains it); nothing without
    // window.
    void captureMouse();
    bool canTakeFocus() const { return wantsFocus() && isEnabled(); }
    // The desktop's focus view (an offscreen window's own focus view for views in one).
    bool hasFocus() const;
    // Asks the desktop for the focus; false without window.
    bool takeFocus();
    // Makes the cursor the desktop's current one with this view as owner; nothing (true) when it
    // is current already. A name goes through the cache of named cursors ("arrow", "beam", ...).
    bool setCursor(UCursor* cursor);
    bool setCursor(const char* name);
    // Back to the arrow (unless the wait cursor is on), no owner.
    void resetCursor();

    // Hit testing (client point, frames half-open, shown children only). findViewAt answers the
    // topmost child under the point (with deep the innermost view) that the filter passes (null:
    // any), else this view when it passes, else null.
    UView* findViewAt(const UPoint& point, bool deep, CmObjectFilter* filter);
    // Adds this view and the children under the point (with deep, their views under it, outer
    // before inner) that the filter passes; true when anything was added.
    bool collectViewsAt(const UPoint& point, CmContainer& container, bool deep, CmObjectFilter* filter);

    // Scrolling requests to the enclosing scroll views (flags as UScrollView::scrollRectIntoView).
    // The rectangle (point) is in this view's client coordinates and is handed unconverted to a
    // scroll view that is the parent or grandparent; a farther one gets it through the parent.
    // False when there is no scroll view or nothing moved.
    bool makeRectVisible(const URect& rect, int32_t flags);
    bool scrollIntoView(const UPoint& point, int32_t flags);
    // Scrolls the scroll view at most three levels up so that this view's client origin comes to
    // the window point; a negative coordinate leaves that axis. True when a value was set.
    bool scrollToWindowPosition(const UPoint& point);

    // Resizes the view to newSize's width and height together with all its ancestors, the
    // outermost first; with lockLayout the view's own children stay where they are.
    static void resizeWithAncestors(UView* view, const URect& newSize, bool lockLayout);
    // Adds the view as a child; the siblings in the direction (GapDirection bits) that share its
    // range move away by its extent plus gap (a sibling attached on both sides of the axis
    // shrinks instead, and those behind it stay). Takes over the caller's reference.
    bool insertViewMakingRoom(UView* view, int32_t gap, int32_t direction);
    // Removes the child and moves the siblings in the direction back into the gap (a sibling
    // attached on both sides stretches instead); the reference passes to the caller.
    bool removeViewClosingGap(UView* view, int32_t direction);

    // Searches among the children; no references added to the results. The depth-first ones take
    // a view before its descendants.
    UView* findSubView(CmObjectFilter& filter, bool deep) const;
    // Adds the passing children (deep: descendants) in depth-first order; true when the container
    // is not empty afterwards.
    bool collectSubViews(CmObjectFilter& filter, CmContainer& container, bool deep) const;
    // The same for views of the class or derived from it; answers the container's count.
    int32_t collectSubViewsOfType(const char* className, CmContainer& container, bool deep) const;
    UView* findFirstChild(CmObjectFilter& filter) const;
    UView* findLastChild(CmObjectFilter& filter) const;
    // The first passing child after (before) child; null when none or not a child.
    UView* findNextChild(CmObjectFilter& filter, const UView* child) const;
    UView* findPreviousChild(CmObjectFilter& filter, const UView* child) const;
    // The focus order: descendants before their parent, children in list order (findDeepLast:
    // every child list from its end). This view is never a candidate.
    UView* findDeepFirst(CmObjectFilter& filter) const;
    UView* findDeepLast(CmObjectFilter& filter) const;
    // The first (last) view in the focus order that can take the focus; mode bit 0 marks a move
    // made by remote control (views with kNoRemoteFocus are passed over).
    UView* findFirstFocusable(uint32_t mode) const;
    UView* findLastFocusable(uint32_t mode) const;
    // The first passing view after (before) start in the focus order; null when none (no
    // wrap-around) or when start is not below this view.
    UView* findNextInFocusOrder(CmObjectFilter& filter, const UView* start) const;
    UView* findPreviousInFocusOrder(CmObjectFilter& filter, const UView* start) const;
    // Adds the innermost passing views: a view only when nothing below it passed. True when
    // anything was added.
    bool collectInnermostViews(CmObjectFilter& filter, CmContainer& container) const;

    // Writes "ClientSize", "FrameRect" and one "SubViews" set per descendant with kStoreState
    // (breadth first) holding its store plus its "View Depth"; true.
    bool storeViewState(FAttributes& attributes) const;
    // Reads what storeViewState wrote: the children follow the stored geometry, the persistent
    // descendants restore themselves when their number matches, then the view goes back to its
    // frame. A stored size that is negative or beyond UWindow::kMaxStoredCoordinate is not
    // taken. False (nothing changed) without "FrameRect".
    bool restoreViewState(FAttributes& attributes);

    // The conversions change the point in place and answer it.
    UPoint& localToWindow(UPoint& p) const;
    UPoint& windowToLocal(UPoint& p) const;
    // Beyond the window offset only when there is a window.
    UPoint& localToScreen(UPoint& p) const;
    UPoint& screenToLocal(UPoint& p) const;
    UPoint& localToParent(UPoint& p) const;
    UPoint& parentToLocal(UPoint& p) const;
    UPoint& ownToParent(UPoint& p) const;
    UPoint& parentToOwn(UPoint& p) const;
    UPoint& ownToWindow(UPoint& p) const;
    UPoint& windowToOwn(UPoint& p) const;
    UPoint& ownToScreen(UPoint& p) const;
    UPoint& screenToOwn(UPoint& p) const;

    // The client area not cut off by any ancestor, in client coordinates; false when empty.
    bool getVisibleRect(URect& out) const;
    // The same for the whole frame, in own coordinates.
    bool getVisibleFrame(URect& out) const;
    bool invalidate();
    // The parent's invalidRect of the frame; false without parent.
    bool invalidateFrame();
    bool updateNow();

protected:
    // Moves and sizes one view by its attach bits for a change of its parent's size by (d, e).
    static void placeByAttachment(UView* view, int32_t d, int32_t e);
    // Children lose their parent and are released (not told removed); the draw device is
    // released; dependents hear message 2.
    ~UView() override;
    // What clone copies: flags, rectangles, name, tooltip and attributes; no parent, children
    // or draw device.
    UView(const UView& other);
    UView& operator=(const UView&) = delete;

    void setFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    // Releases and clears the draw device (windows do it before their native window goes).
    void releaseDrawDevice();
    // Sets both rectangles without telling anyone (construction-time geometry of windows).
    void setRects(const URect& frame, const URect& size)
    {
        frameRect_ = frame;
        sizeRect_ = size;
    }
    // frameRect top-left plus sizeRect top-left: where the client origin lies in the parent.
    Point clientOffsetInParent() const;
    // Each ancestor-size dependent, and its own dependents in turn, hears ancestorSizeChanged.
    void notifyAncestorSizeDependents();
    // The children as they are now, for walks during which calls may change the list.
    std::vector<UView*> subViewsSnapshot() const;

    UView* parent_ = nullptr;
    CmDLinkedList subViews_;
    uint32_t flags_ = kVisible;
    UDrawDevice* drawDevice_ = nullptr;
    URect sizeRect_;
    URect frameRect_;
    FString name_;
    FString tooltip_;

private:
    // Moves the focus to a focusable child hit by a primary click (child client point).
    static void focusOnClick(UView* child, const UPoint& point);
    // The plain list of views held under the attribute name; made when create is set.
    CmLinkedList* dependentList(const char* name, bool create) const;
    // The ancestor-notice registrations of this view along its parent chain.
    void registerAncestorNotices();
    void unregisterAncestorNotices();
    // Unregisters this view and every view below it (for views that leave without removed).
    void dropAncestorNotices();
    void layoutChildren(const URect& previousSize);
    static void resizeChain(UView* view, int32_t& dw, int32_t& dh);
    void persistentDescendants(std::vector<UView*>& out) const;
    UView* focusOrderWalk(CmObjectFilter& filter, const UView* start, bool backwards, bool& passed) const;
};

} // namespace vorn
