// UView: the base of everything shown in a window: its rectangles, child views, state bits,
// names, coordinate conversions, and the drawing and invalidation pass through the tree.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmdlinkedlist.h"
#include "collect/fattributelist.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UBitmap;
class UBrush;
class UDrawDevice;
class UWindow;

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
    // Marks the client-coordinate rectangle for the next paint; false without a shown window.
    virtual bool invalidRect(const URect& rect);
    // invalidRect, then an immediate paint unless the window collects updates; true.
    virtual bool updateRect(const URect& rect);
    // True without parent.
    virtual bool isCollectingUpdates() const;
    virtual bool isShown() const;
    virtual bool show();
    virtual bool hide();
    // The parent's brush; without parent a white brush.
    virtual const UBrush& getBackgroundBrush() const;
    // A new 32-bit bitmap of the view (the frame with withFrame, else the client area); the caller
    // releases it. Null when no bitmap can be made. zoom multiplies the scale of the outermost
    // port of a view outside a window.
    virtual UBitmap* createSnapshot(bool withFrame, int32_t zoomX, int32_t zoomY);
    virtual bool mouseMoved(const UPoint& point) { return true; }
    virtual bool mouseEntered(const UPoint& point) { return false; }
    virtual bool mouseExited(const UPoint& point) { return true; }
    // The window's buttons (1 primary, 2 middle, 4 secondary); 0 without window.
    virtual uint32_t getMouseButtons() const;
    virtual bool setEnabled(bool enable);
    virtual bool wantsFocus() const { return (flags_ & kWantsFocus) != 0; }
    virtual void onFocusGained() {}
    virtual void onFocusLost() {}
    // Handed on to the nearest enclosing "UScrollView".
    virtual void drawFocus(bool focused);
    virtual void onIdle() {}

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
    virtual void getTooltip(String& out) const { out = tooltip_; }
    virtual bool getCommand(String& category, String& name) const { return false; }
    virtual void ancestorSizeChanged() {}
    virtual void updateSizeFromFrame();
    // A client point inside (0, 0, width, height).
    virtual bool hitTest(const UPoint& point) const;
    // Null without parent; a window answers itself.
    virtual UWindow* getWindow() const;
    virtual bool isAttached() const;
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
    // Children lose their parent and are released (not told removed); the draw device is
    // released; dependents hear message 2.
    ~UView() override;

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
};

} // namespace vorn
