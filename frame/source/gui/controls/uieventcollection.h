// UIEventCollection, UIEventSet and UIEventHandler: the actions a skin attaches to six events of
// a view (mouse over and out, mouse down and up, switch on and off), fired by the windows' mouse
// handling and by the switches; UAnimationExecutor, the action that plays an animation.
#pragma once

#include "base/fobject.h"

#include <array>
#include <cstdint>
#include <map>

namespace vorn {

class UAnimation;
class UIEventSet;
class UPoint;
class UView;
class UWindow;

// One action of a view's event. The base does nothing. GUI thread only.
class UIEventHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(UIEventHandler, CmObject)

    // Starts the action.
    virtual void execute() {}
    // Asks a running action to stop: at once with interrupt, else by its own rules.
    virtual void cancel(bool interrupt) {}
    // Tells the owning set that the action has ended.
    void detach();

    UIEventSet* getOwner() const { return owner_; }
    void setOwner(UIEventSet* owner) { owner_ = owner; }

protected:
    ~UIEventHandler() override = default;

private:
    UIEventSet* owner_ = nullptr;
};

// The six actions of one view and the one started last (not referenced). GUI thread only.
class UIEventSet : public CmObject
{
public:
    UIEventSet() = default;
    UIEventSet(const UIEventSet&) = delete;
    UIEventSet& operator=(const UIEventSet&) = delete;

    using CmObject::store;
    // Takes over the caller's reference to the handler (may be null); the one stored before is
    // released.
    void store(int32_t index, UIEventHandler* handler);
    UIEventHandler* at(int32_t index) const;
    UIEventHandler* getRunning() const { return running_; }
    void clearRunning() { running_ = nullptr; }
    // Starts the action of the index, interrupting another running one; an index without action
    // (or -1) asks the running one to end softly.
    void fire(int32_t index);

protected:
    // Releases the actions; they no longer know the set.
    ~UIEventSet() override;

private:
    std::array<UIEventHandler*, 6> slots_{};
    UIEventHandler* running_ = nullptr;
};

// Plays an animation on the view's picture; ends when the animation announces its end.
class UAnimationExecutor : public UIEventHandler
{
public:
    VORN_DECLARE_TYPE(UAnimationExecutor, UIEventHandler)

    // Takes over the caller's reference to the animation and depends on it.
    explicit UAnimationExecutor(UAnimation* animation);

    void execute() override;
    void cancel(bool interrupt) override;
    // The animation's change (its end): its target is redrawn and the action detaches.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UAnimation* getAnimation() const { return animation_; }

protected:
    // Stops the animation first: its target is not referenced by it.
    ~UAnimationExecutor() override;

private:
    UAnimation* animation_;
};

// Process-wide; GUI thread only. Views are keys only (never called through); a view's set goes
// when the view is destroyed.
class UIEventCollection
{
public:
    enum Event : int32_t
    {
        kNoEvent = -1,
        kMouseOver = 0,
        kMouseOut = 1,
        kMouseDown = 2,
        kMouseUp = 3,
        kSwitchOn = 4,
        kSwitchOff = 5,
        kEventCount = 6,
    };

    static UIEventCollection& instance();

    // Stores the action (taking over the caller's reference; null empties the slot) for one
    // event of the view, making the view's set on first use. An index outside 0 to 5 stores
    // nothing and releases the handler.
    void setHandler(UView* view, int32_t index, UIEventHandler* handler);
    bool hasEvents(const UView* view) const;
    // The stored action, no reference added; null without one.
    UIEventHandler* getHandler(const UView* view, int32_t index) const;
    // Fires the event on the view's set; false when the view has none.
    static bool fireEvent(UView* view, int32_t index);

    // The window's moves, presses and releases (client point) while events are enabled:
    // moves fire mouse off and mouse on as the innermost view under the mouse changes;
    // presses and releases fire on the set of the innermost view with a set under the point.
    // Nothing while a modal dialog other than this window is open.
    void mouseMoved(UWindow* window, const UPoint& point);
    void mouseDown(UWindow* window, const UPoint& point);
    void mouseUp(UWindow* window, const UPoint& point);

    // Called by the view destructor: the view's set is released without cancelling its
    // actions, and the hover state forgets the view. Nothing once the collection has gone.
    static void viewRemoved(const UView* view);

    bool areEventsEnabled() const { return eventsEnabled_ != 0; }
    void setEventsEnabled(bool on) { eventsEnabled_ = on ? 1 : 0; }
    const UView* getHoveredView() const { return hoveredView_; }

private:
    UIEventCollection() = default;
    ~UIEventCollection();
    UIEventSet* findSet(const UView* view) const;
    // The set of the innermost shown view under the point (in the parent's client
    // coordinates) among the parent's descendants.
    UIEventSet* findEventSet(UView* parent, const UPoint& point) const;
    void firePress(UWindow* window, const UPoint& point, int32_t index);

    std::map<const UView*, UIEventSet*> sets_;
    const UView* hoveredView_ = nullptr;
    UIEventSet* hoveredSet_ = nullptr;
    uint8_t eventsEnabled_ = 0;
};

} // namespace vorn
