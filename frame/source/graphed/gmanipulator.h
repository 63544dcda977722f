// GManipulator, one mouse gesture in a viewer, tracked in a modal loop until the button is
// released; GNullManipulator, the gesture that does nothing; GDirectManipulator, the gesture
// that edits its object live while the mouse moves.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/urect.h"
#include "gui/view/uoverlaydrawing.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GManipulationHook;
class GManipulator;
class GViewer;
class UDrawPort;
class UView;
class UWindow;

// Replaces the viewer's and the tool's finishing of a tracked gesture.
class IManipulationFinisher
{
public:
    virtual ~IManipulationFinisher() = default;
    virtual bool finish(GManipulator* manipulator) = 0;
};

// Belongs to the viewer's mouse-down from creation to destruction. GUI thread only.
class GManipulator : public CmObject
{
public:
    VORN_DECLARE_TYPE(GManipulator, CmObject)

    enum State : int32_t
    {
        kNotStarted = 0,
        kStarting = 1,
        kTracking = 2,
        kEnded = 3,
    };
    enum Options : uint16_t
    {
        kAnnounce = 0x1,
    };

    // State 0, no options.
    GManipulator() = default;
    // State 1, announcing.
    GManipulator(GViewer* view, const UPoint& start, CmObject* object = nullptr);

    // The modal loop; true when the gesture ended normally. The base answers true at once.
    virtual bool track() { return true; }
    // The finish handler's answer; false without one.
    virtual bool finish();
    virtual GViewer* getView() const { return view_; }
    virtual void setView(GViewer* view) { view_ = view; }
    virtual bool showsFeedback() const { return true; }
    virtual bool isSnapping() const { return true; }

    // Appends a hook; the list takes over the caller's reference.
    void addHook(GManipulationHook* hook);
    bool hasHookOfKind(int32_t kind) const;
    int32_t countHooks() const { return int32_t(hooks_.size()); }
    // Sets the state, tells the view when asked, then every hook in list order.
    void notifyHooks(const UPoint& point, int32_t state, bool tellViewer);
    // The drawing hooks draw (show) or erase their feedback, with the state 2 or 3 for the call.
    void refreshFeedback(bool show, const UPoint& point);
    // A new port on the view (the manipulator's view when null), for the caller to release;
    // null without a view.
    UDrawPort* getDrawPort(UView* view = nullptr);
    using CmObject::restore;
    // Restores what temporary drawing covered at once, as the overlay drawing's mode says.
    void restore(const URect& rect, UView* view = nullptr);
    // The temporary drawing of the gesture over the view; mode kInvalidate at first.
    UOverlayDrawing& getOverlay() { return overlay_; }

    IManipulationFinisher* getFinishHandler() const { return finisher_; }
    void setFinishHandler(IManipulationFinisher* finisher) { finisher_ = finisher; }
    CmObject* getObject() const { return object_; }
    const UPoint& getStart() const { return start_; }
    int32_t getState() const { return state_; }
    void setState(int32_t state) { state_ = state; }
    bool announces() const { return (options_ & kAnnounce) != 0; }
    void setAnnounce(bool on) { options_ = uint16_t(on ? (options_ | kAnnounce) : (options_ & ~kAnnounce)); }

protected:
    // Releases the hooks.
    ~GManipulator() override;

    // Every hook's onManipulationStep, in list order.
    void tellHooks(const UPoint& point);
    // Whether the view still reports the button down; lets the GUI system dispatch first.
    bool pollButton() const;
    static bool isEscapePressed();
    static uint32_t currentModifiers();
    UPoint mousePosition() const;
    URect visibleRect() const;
    // Asks the view's scroll views to bring the point (the box) into view; when they moved, the
    // content follows at once and what came into view is painted, so that feedback drawn next
    // lies over it. False when nothing moved.
    bool scrollIntoView(const UPoint& point);
    bool scrollIntoView(const URect& box);

    // For the life of a tracking loop the view's window is the desktop's mouse window; the one
    // before (held meanwhile) is put back at the end unless it closed. Nothing without a window.
    class MouseWindowScope
    {
    public:
        explicit MouseWindowScope(const GViewer* view);
        ~MouseWindowScope();
        MouseWindowScope(const MouseWindowScope&) = delete;
        MouseWindowScope& operator=(const MouseWindowScope&) = delete;

    private:
        bool taken_ = false;
        IPtr<UWindow> previous_;
    };

    GViewer* view_ = nullptr;
    IManipulationFinisher* finisher_ = nullptr;
    CmObject* object_ = nullptr;
    UPoint start_;
    int32_t state_ = kNotStarted;
    uint16_t options_ = 0;

private:
    // After a scroll of the view: see scrollIntoView. True.
    bool followScroll();

    std::vector<GManipulationHook*> hooks_;
    UOverlayDrawing overlay_;
};

// Does nothing; the viewer's mouse-down answers whether it was made with true.
class GNullManipulator : public GManipulator, private IManipulationFinisher
{
public:
    using GManipulator::finish;
    VORN_DECLARE_TYPE(GNullManipulator, GManipulator)

    explicit GNullManipulator(bool handled);

protected:
    ~GNullManipulator() override = default;

private:
    bool finish(GManipulator* manipulator) override { return manipulator->getState() > kNotStarted; }
};

class GDirectManipulator : public GManipulator
{
public:
    VORN_DECLARE_TYPE(GDirectManipulator, GManipulator)

    enum DirectOptions : int32_t
    {
        kAutoScroll = 0x1,
        kFreeY = 0x2,
        kFreeX = 0x4,
        kSnap = 0x8,
        kControlLocksAxis = 0x10,
        kTellViewer = 0x20,
        kEscapeKeeps = 0x40,
    };

    GDirectManipulator(GViewer* view, const UPoint& start, int32_t options, CmObject* object = nullptr);

    // The view's onDirectManipulation with (start, start) at the start, (current, previous) for
    // every change and (last, last) at the end. True also after Escape; see wasCancelled.
    bool track() override;
    virtual bool onDirectManipulation(const UPoint& current, const UPoint& previous);

    bool wasCancelled() const { return cancelled_; }
    void setOffset(const UPoint& offset) { offset_ = offset; }

protected:
    ~GDirectManipulator() override = default;

private:
    int32_t directOptions_;
    bool cancelled_ = false;
    UPoint offset_;
};

} // namespace vorn
