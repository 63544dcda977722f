// The animation clock: one process-wide list of timed steps on a 10 ms timer that runs only while
// steps are scheduled; value animations along linear and eased curves, and UAnimationService.
#pragma once

#include "base/fobject.h"
#include "base/ftimer.h"

#include <memory>
#include <vector>

namespace vorn {

// {F2EBCDFD-DC3A-4474-8E5B-D7B7D598FD1C}: what the clock advances.
class IAnimationStep : public FUnknown
{
public:
    static const FUID& iid();

    // Milliseconds since the first tick of the task; false ends it (the clock drops the task).
    virtual bool advance(int32_t elapsed) = 0;
};

// {36A59D9F-1031-4008-8F41-1B03D810B44B}: a step that can jump to its end.
class IAnimationFinish : public FUnknown
{
public:
    static const FUID& iid();

    // True when the object jumped to its end.
    virtual bool finish() = 0;
};

// What a value animation sets.
class IValueAnimationTarget : public FUnknown
{
public:
    // False ends the animation.
    virtual bool setAnimatedValue(int32_t id, double value) = 0;
};

// The curve of a value animation from a start to an end value over a duration.
class UInterpolatingTranslatorBase : public FObject
{
public:
    VORN_DECLARE_TYPE(UInterpolatingTranslatorBase, FObject)

    enum Result : int32_t
    {
        kNoValue = 0,
        kRunning = 1,
        kFinished = 2,
    };

    UInterpolatingTranslatorBase(double from, double to, int32_t duration)
        : from_(from), to_(to), duration_(duration)
    {
    }

    // The value at elapsed milliseconds: no value for duration 0, the end value and finished
    // after the duration, else running.
    int32_t translate(int32_t elapsed, double& out) const;
    double getStart() const { return from_; }
    double getEnd() const { return to_; }
    int32_t getDuration() const { return duration_; }
    // Always 0 (once).
    int32_t getRepeatMode() const { return 0; }

protected:
    ~UInterpolatingTranslatorBase() override = default;
    // The value at x, the share of the duration passed (0 to 1).
    virtual double valueAt(double x) const = 0;

    double from_;
    double to_;
    int32_t duration_;
};

class ULinearTranslator : public UInterpolatingTranslatorBase
{
public:
    VORN_DECLARE_TYPE(ULinearTranslator, UInterpolatingTranslatorBase)
    using UInterpolatingTranslatorBase::UInterpolatingTranslatorBase;

protected:
    double valueAt(double x) const override { return (1.0 - x) * from_ + x * to_; }
};

// Cubic ease in to the midpoint and cubic ease out from it.
class UEasedTranslator : public UInterpolatingTranslatorBase
{
public:
    VORN_DECLARE_TYPE(UEasedTranslator, UInterpolatingTranslatorBase)
    using UInterpolatingTranslatorBase::UInterpolatingTranslatorBase;

protected:
    double valueAt(double x) const override;
};

// The process-wide clock. Everything runs on the GUI thread; the timer calls tick from the GUI
// thread's message loop.
class UAnimationClock : private ITimerCallback
{
public:
    static UAnimationClock& instance();

    // Appends a task for the step (which it references) under the key, advanced at most every
    // interval milliseconds (0: every tick), and makes the timer when needed. False only when
    // the timer cannot be made; the task stays scheduled then.
    bool schedule(IAnimationStep* step, const void* key, int32_t interval);
    // Removes and releases every task of the key; the timer goes with the last task.
    void unscheduleAll(const void* key);
    bool isScheduled(const void* key) const;
    // Removes every task of the key whose step finishes (jumps to its end); true when one did.
    bool finishAll(const void* key);
    // Removes every task.
    void removeAll();
    // One tick at the tick count now (milliseconds): every task due is advanced with the time
    // since its first tick, and dropped when it answers false.
    void tick(int32_t now);
    bool hasTimer() const { return timer_ != nullptr; }
    int32_t countTasks() const;

private:
    struct Task
    {
        IAnimationStep* step;
        const void* key;
        int32_t interval;
        int32_t startTick = -1;
        int32_t lastTick = -1;
        bool removed = false;
    };

    UAnimationClock() = default;
    void onTimer(Timer* timer) override;
    void remove(Task& task);
    // Visits each task listed when it starts; steps and targets may call back into the clock,
    // so removed tasks stay listed until the outermost walk ends. Then updates the timer.
    template <class Visit>
    void walkTasks(Visit visit);
    // Frees removed tasks (not while the tasks are walked) and makes or drops the timer.
    void updateTimer();

    std::vector<std::unique_ptr<Task>> tasks_;
    Timer* timer_ = nullptr;
    bool ticking_ = false;
    bool timerFailed_ = false;
};

// Moves one value of a target along a translator's curve, from the clock.
class UValueAnimation : public FObject, public IAnimationStep, public IAnimationFinish
{
public:
    VORN_DECLARE_TYPE(UValueAnimation, FObject)

    // References the target; takes over the caller's reference to the translator.
    UValueAnimation(IValueAnimationTarget* target, int32_t id, UInterpolatingTranslatorBase* translator);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // Gives the target the curve's value when it changed (always at 0); ends when the curve
    // finishes or the target refuses a value.
    bool advance(int32_t elapsed) override;
    // Sets the target to the end value; its answer.
    bool finish() override;

protected:
    ~UValueAnimation() override;

private:
    IValueAnimationTarget* target_;
    int32_t id_;
    UInterpolatingTranslatorBase* translator_;
    double lastValue_ = 0.0;
};

// Schedules a value animation under the key (as a rule the view that owns it), advanced every
// tick; the clock holds the only reference to it. False when the timer cannot be made.
bool animateValue(IValueAnimationTarget* target, int32_t id, UInterpolatingTranslatorBase* translator,
                  const void* key);
bool animateLinear(IValueAnimationTarget* target, int32_t id, double from, double to, int32_t duration,
                   const void* key);
bool animateEased(IValueAnimationTarget* target, int32_t id, double from, double to, int32_t duration,
                  const void* key);

class UView;

// The animation service of views: eased value animations owned by a view. GUI thread only.
class UAnimationService
{
public:
    // Animates the target's value id from from to to over duration milliseconds along the eased
    // curve, owned by view; the last value given is to. Answers whether it was registered.
    static bool start(IValueAnimationTarget* target, int32_t id, double from, double to, int32_t duration,
                      UView* owner);
    // Ends every animation of the view at once, giving no further values.
    static void stop(UView* owner);
    static bool isRunning(UView* owner);
};

} // namespace vorn
