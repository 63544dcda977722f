// UDragPack: the drag in progress (its objects, source view, positions, target view, feedback and
// modifier interpretation), with IDragFeedback and IModifierCallback, the two helpers a dragging
// editor plugs into it.
#pragma once

#include "gui/graphics/urect.h"
#include "gui/view/udatapackage.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UDragPack;
class UScroller;
class UView;

// Draws while a drag is over a target: shown when the target accepts, moved as the mouse moves,
// hidden when it leaves or stops accepting.
class IDragFeedback
{
public:
    virtual ~IDragFeedback() = default;
    virtual void show(UDragPack* pack, UView* target) = 0;
    virtual void hide(UDragPack* pack, UView* target) = 0;
    // point: screen coordinates.
    virtual void move(UDragPack* pack, UView* target, const UPoint& point) = 0;
    // Whether the feedback is taken down while the target scrolls.
    virtual bool hideWhileScrolling() { return true; }
};

// Tells from the modifier keys (UModifier bits) whether a drag copies or is constrained.
class IModifierCallback
{
public:
    virtual ~IModifierCallback() = default;
    virtual bool isCopy(uint32_t modifiers) = 0;
    virtual bool isConstrain(uint32_t modifiers) = 0;
};

// At most one pack is current in the process. Target views are watched, not retained. GUI thread.
class UDragPack : public CmObject
{
public:
    VORN_DECLARE_TYPE(UDragPack, CmObject)

    enum Flag : uint32_t
    {
        kExternal = 0x1,
        kVerticalConstraint = 0x2,   // the drag may be constrained to vertical moves
        kHorizontalLocked = 0x4,     // moves vertically only
        kHorizontalConstraint = 0x8, // the drag may be constrained to horizontal moves
        kVerticalLocked = 0x10,      // moves horizontally only
        kAccepted = 0x20,
        kFeedbackShown = 0x40,
        kCopyAllowed = 0x80,
        kConstrainAlways = 0x100,
        kCopy = 0x200,
    };

    // The view flag of targets that do not scroll while a drag is over them.
    static constexpr uint32_t kNoAutoScroll = 0x2000;

    enum Option : uint16_t
    {
        kOptionVertical = 1,
        kOptionHorizontal = 2,
        kOptionConstrainAlways = 4,
        kOptionCopy = 8,
    };

    // A package with the one object (retained), set up for a drag from the source view.
    UDragPack(CmObject* object, UView* source, uint16_t options);
    // Takes over the caller's reference to the package; set up for a drag from the source view.
    UDragPack(IDataPackage* objects, UView* source, uint16_t options);
    // A drag from outside the program; takes over the caller's reference to the package. The
    // pack becomes the current one.
    explicit UDragPack(IDataPackage* objects);

    // The current pack, or null.
    static UDragPack* getCurrent();
    // The switch that keeps drag images from the platform (the application sets it at start-up).
    static void setDragImageSuppressed(bool suppressed);
    static bool isDragImageSuppressed();
    // Whether the view lets constraints act on drags that did not start in it: its answer 1 to
    // the message "AllowDragConstrain" with the pack as object "DragPack".
    static bool allowsConstrain(UView* view, UDragPack* pack);

    // Makes the pack current and takes the start position from the mouse.
    void begin(UView* source, uint16_t options);

    // Takes over the caller's reference; releases the package held before.
    void setObjects(IDataPackage* objects);
    IDataPackage* getObjects() const { return objects_; }
    // A new empty package as the objects.
    void newObjectList();
    int32_t countObjects() const;
    // The object, when it exists and (with a class name) is of that class; not referenced.
    CmObject* getObject(int32_t index, const char* className = nullptr) const;
    // The object with a new reference when it is of the class, else what the converter registry
    // makes of it (one reference for the caller); null when neither fits.
    CmObject* getObjectAs(int32_t index, const char* className) const;

    // Also sets the grab offset to the start local position minus the rectangle's top-left.
    void setDragRect(const URect& rect);
    const URect& getDragRect() const { return dragRect_; }
    const UPoint& getGrabOffset() const { return grabOffset_; }
    // Screen coordinates.
    const UPoint& getLastPosition() const { return lastPosition_; }
    const UPoint& getStartPosition() const { return startPosition_; }
    const UPoint& getStartLocalPosition() const { return startLocal_; }
    bool isSource(UView* view) const { return view && view == source_; }
    UView* getSource() const { return source_; }
    bool isExternal() const { return (flags_ & kExternal) != 0; }
    bool isAccepted() const { return (flags_ & kAccepted) != 0; }
    bool isCopy() const { return (flags_ & kCopy) != 0; }
    uint32_t getFlags() const { return flags_; }
    UView* getTarget() const { return target_; }
    // Stops watching the old target and watches the new one.
    void setTarget(UView* view);
    UView* getTargetRoot() const { return targetRoot_; }
    // A target names, during its dragOver, the view that takes the drag over from it.
    void setHandOverView(UView* view) { handOver_ = view; }
    void setModifiers(int32_t modifiers) { lastModifiers_ = modifiers; }
    int32_t getModifiers() const { return lastModifiers_; }
    void setDropResult(int32_t result) { dropResult_ = result; }
    int32_t getDropResult() const { return dropResult_; }

    // Takes over the feedback (null allowed); the old one is hidden when shown and deleted, the
    // new one shown when the old one was. One still held when the pack goes is deleted unhidden.
    void setFeedback(IDragFeedback* feedback);
    IDragFeedback* getFeedback() const { return feedback_; }
    // Hides the feedback when shown and deletes it; the shown state stays, so a feedback set
    // later shows at once.
    void removeFeedback();
    void showFeedback();
    void hideFeedback();
    bool isFeedbackShown() const { return (flags_ & kFeedbackShown) != 0; }
    // As asked when respectScroll is false or the feedback hides while scrolling; otherwise showing
    // only moves it to the last position.
    void setFeedbackVisible(bool show, bool respectScroll);

    // Takes over the callback (null allowed) and deletes the old one.
    void setModifierCallback(IModifierCallback* callback);
    bool isCopyModifier(uint32_t modifiers) const;
    bool isConstrainModifier(uint32_t modifiers) const;

    // The platform's side, in screen coordinates. A drag entering a window: the current pack
    // (kept alive by one more reference) or a new pack for a drag from outside gets the package
    // (one reference taken over) and the window's top view as target root; the pack is answered
    // without a reference for the caller.
    static UDragPack* enterFromPlatform(IDataPackage* objects, UView* targetRoot);
    // One step of the drag: modifiers as UModifier bits, or -1 to read them from the platform. Near
    // the edge of the target's scroll view the view scrolls; with loop it goes on scrolling while a
    // button is held and the mouse rests.
    void dragOver(const UPoint& point, int32_t modifiers, bool loop);
    // Ends the drag over the window and releases the reference taken when it entered.
    void dragLeave(const UPoint& point);
    // 0 nothing, 1 moved, 2 copied; ends the drag over the window as dragLeave does.
    int32_t drop(const UPoint& point, int32_t modifiers);

    // Runs the platform's drag loop for the objects from the source view; the drop effect (0 none,
    // 1 moved, 2 copied), 0 without objects or source view.
    int32_t startDrag(UBitmap* image, const UPoint* hotSpot);

    // A destroyed target is forgotten.
    void update(FUnknown* changedObject, int32_t message) override;

protected:
    ~UDragPack() override;

private:
    void setOptions(uint16_t options);
    // Steps 3 (a to e) of a drag step over the current target; false when the drag left it.
    bool stepOverTarget(const UPoint& point, bool loop);
    void leaveTarget(const UPoint& point);
    void searchTarget(const UPoint& point);
    bool tryCandidate(UView* view, const UPoint& point);
    // Scrolls the target's scroll view while the mouse stays near its edge; accepted is the
    // target's answer, kept up to date.
    void autoScroll(UView* target, const UPoint& q, bool loop, bool& accepted);
    void updateCopyState();
    uint32_t currentModifiers() const;

    IDataPackage* objects_ = nullptr;
    int32_t lastModifiers_ = 0;
    IDragFeedback* feedback_ = nullptr;
    IModifierCallback* modifierCallback_ = nullptr;
    URect dragRect_ = URect(0, 0, 20, 20);
    UPoint lastPosition_;
    UPoint startPosition_;
    UPoint grabOffset_;
    UPoint startLocal_;
    UView* target_ = nullptr;
    UView* handOver_ = nullptr;
    UView* source_ = nullptr;
    UView* targetRoot_ = nullptr;
    UScroller* scroller_ = nullptr;
    uint32_t flags_ = 0;
    int32_t dropResult_ = 0;
};

} // namespace vorn
