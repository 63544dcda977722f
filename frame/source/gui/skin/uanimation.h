// UAnimation: a reference-counted frame animation of a target view, stepped by the animation
// clock at its interval until its step answers false.
#pragma once

#include "gui/skin/uanimationclock.h"

namespace vorn {

class UDrawPort;
class URect;

// Made stopped. While it runs the clock holds a reference. When its step ends it, the target
// receives the FMessage "AnimationDone" with the object "Animation" (this animation) and the
// animation announces a change (message 1). The target is not referenced and must stop the
// animation before it goes. GUI thread only.
class UAnimation : public CmObject, public IAnimationStep
{
public:
    VORN_DECLARE_CMCLASS(UAnimation, CmObject)

    enum Flags : uint16_t
    {
        kRepeatMask = 0x000F,
        kForward = 0x0010,
        kBackward = 0x0020,
        kBoth = 0x0030,
        kModeMask = 0x00F0,
        kInterrupt = 0x0040,
        kStopped = 0x1000,
    };

    UAnimation() = default;
    UAnimation(CmObject* target, int32_t interval);
    // Every field; the copy is stopped and not scheduled.
    UAnimation(const UAnimation& other);
    UAnimation& operator=(const UAnimation&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new UAnimation(*this); }

    // Draws the current state into rect; false when it drew nothing (the caller then draws the
    // plain picture). The base draws nothing.
    virtual bool draw(UDrawPort& port, const URect& rect);
    // Called by start; false keeps the animation stopped. The base is ready.
    virtual bool prepare() { return true; }
    // One step at the interval; false ends the animation. The base ends at once.
    virtual bool step() { return false; }

    // When stopped and prepared, schedules the animation at its interval; true when it runs.
    bool start();
    // Stops at once and leaves the clock.
    void stop();
    // Marks a stop; the animation ends by its step's rules.
    void requestStop() { flags_ = uint16_t(flags_ | kStopped); }
    bool isRunning() const { return (flags_ & kStopped) == 0; }
    bool isStopRequested() const { return (flags_ & kStopped) != 0; }

    void setRepeat(int32_t n) { flags_ = uint16_t((flags_ & ~kRepeatMask) | (n & kRepeatMask)); }
    int32_t getRepeat() const { return flags_ & kRepeatMask; }
    void setMode(int32_t m) { flags_ = uint16_t((flags_ & ~kModeMask) | (m & kModeMask)); }
    int32_t getMode() const { return flags_ & kModeMask; }
    uint16_t getFlags() const { return flags_; }
    int32_t getInterval() const { return interval_; }
    CmObject* getTarget() const { return target_; }

    // Invalidates the target when it is a view; with now, its window redraws at once.
    void invalidateTarget(bool now);

    // The clock's step: runs step, and ends the animation when it answers false.
    bool advance(int32_t elapsed) override;

protected:
    ~UAnimation() override;

    uint16_t flags_ = kStopped;
    int32_t interval_ = 0;
    CmObject* target_ = nullptr;
};

} // namespace vorn
