// The animation clock's tasks and timer, the translators, value animations and the animation
// service of views.
#include "gui/skin/uanimationclock.h"

#include "base/onetimeprocedure.h"
#include "gui/app/utimer.h"

#include <algorithm>

namespace vorn {

namespace {

// Drives timed steps from one shared timer. Scheduling appends a task and makes the timer; each
// timer call walks the list and advances the tasks that are due, until a step answers false or its
// key is unscheduled. Steps may call back into the clock during a walk, so removal only marks a
// task, and the entry is freed once no walk is running. Value animations are steps that turn
// elapsed time into a value through a translator and hand it to their target.
constexpr uint32_t kClockPeriod = 10;

// Milliseconds from one 31-bit tick count to a later one, also when the count wrapped between.
int32_t ticksBetween(int32_t earlier, int32_t later)
{
    // Unsigned subtraction followed by the mask keeps the result in 31 bits: from 0x7FFFFFF0 to
    // 0x10 gives 0x20, or 32 ms.
    return int32_t((uint32_t(later) - uint32_t(earlier)) & 0x7FFFFFFFu);
}

bool emptyClockAtEnd()
{
    UAnimationClock::instance().removeAll();
    return true;
}

const OneTimeProcedure animationTimerAtEnd(false, &emptyClockAtEnd, "AnimationTimer", 50);

} // namespace

const FUID& IAnimationStep::iid()
{
    static const FUID id = FUID::fromInts(0xF2EBCDFD, 0xDC3A4474, 0x8E5BD7B7, 0xD598FD1C);
    return id;
}

const FUID& IAnimationFinish::iid()
{
    static const FUID id = FUID::fromInts(0x36A59D9F, 0x10314008, 0x8F411B03, 0xD810B44B);
    return id;
}

int32_t UInterpolatingTranslatorBase::translate(int32_t elapsed, double& out) const
{
    // Leaves before the division below, with out not written.
    if (duration_ == 0)
        return kNoValue;
    // Exactly at the duration the curve still answers running, with x at 1. For a duration of 200,
    // a tick at 200 gives the end value as running and the next later tick finishes.
    if (elapsed > duration_) {
        out = to_;
        return kFinished;
    }
    out = valueAt(double(elapsed) / double(duration_));
    return kRunning;
}

double UEasedTranslator::valueAt(double x) const
{
    // Each half blends between an end and the midpoint, and both give the midpoint at x = 0.5.
    // From 0 to 100, x = 0.25 gives k = 0.125 and the value 6.25; x = 0.75 gives k = 0.875 and the
    // value 93.75.
    double middle = (from_ + to_) / 2.0;
    if (x < 0.5) {
        double k = 8.0 * x * x * x;
        return (1.0 - k) * from_ + k * middle;
    }
    double u = 2.0 * x - 2.0;
    double k = u * u * u + 1.0;
    return (1.0 - k) * middle + k * to_;
}

UAnimationClock& UAnimationClock::instance()
{
    static UAnimationClock clock;
    return clock;
}

bool UAnimationClock::schedule(IAnimationStep* step, const void* key, int32_t interval)
{
    if (!step)
        return false;
    // Nothing checks for duplicates: scheduling the same step twice makes two tasks, each with its
    // own reference.
    step->addRef();
    auto task = std::make_unique<Task>();
    task->step = step;
    task->key = key;
    task->interval = interval;
    tasks_.push_back(std::move(task));
    updateTimer();
    return !timerFailed_;
}

void UAnimationClock::remove(Task& task)
{
    if (task.removed)
        return;
    // Marked and cleared before the release, because a step's destructor may call unscheduleAll
    // and walk this list again. The nested walk then skips this task.
    task.removed = true;
    IAnimationStep* step = task.step;
    task.step = nullptr;
    step->release();
}

template <class Visit>
void UAnimationClock::walkTasks(Visit visit)
{
    // Only the outermost walk clears the flag. A nested one, such as a step calling stop from its
    // advance, leaves it set so that no entry is freed under the outer loop.
    const bool outer = !ticking_;
    ticking_ = true;
    // Tasks scheduled while the walk runs are not visited.
    const size_t count = tasks_.size();
    // Indexing stays valid when a visit schedules a task and the vector grows. The Task itself
    // does not move, since the vector holds pointers.
    for (size_t i = 0; i < count; ++i)
        visit(*tasks_[i]);
    if (outer)
        ticking_ = false;
    updateTimer();
}

void UAnimationClock::unscheduleAll(const void* key)
{
    walkTasks([this, key](Task& task) {
        if (!task.removed && task.key == key)
            remove(task);
    });
}

bool UAnimationClock::isScheduled(const void* key) const
{
    return std::any_of(tasks_.begin(), tasks_.end(),
                       [key](const std::unique_ptr<Task>& task) { return !task->removed && task->key == key; });
}

bool UAnimationClock::finishAll(const void* key)
{
    bool any = false;
    walkTasks([this, key, &any](Task& task) {
        if (task.removed || task.key != key)
            return;
        // The reference gained from queryInterface keeps the object alive through finish, even if
        // the target unschedules the key meanwhile. Steps without this interface stay scheduled.
        IAnimationFinish* finisher = nullptr;
        if (task.step->queryInterface(IAnimationFinish::iid().data(), reinterpret_cast<void**>(&finisher)) !=
                kResultOk ||
            !finisher)
            return;
        const bool finished = finisher->finish();
        finisher->release();
        // The finish may have removed the task already (its target stopping the key).
        if (finished) {
            remove(task);
            any = true;
        }
    });
    return any;
}

void UAnimationClock::removeAll()
{
    walkTasks([this](Task& task) { remove(task); });
}

void UAnimationClock::tick(int32_t now)
{
    // Tasks scheduled while the steps run wait for the next tick.
    walkTasks([this, now](Task& task) {
        if (task.removed)
            return;
        // Time counts from the first tick, not from schedule, so the first advance gets 0.
        // Negative marks a task not yet ticked, which needs tick counts that are never negative.
        if (task.startTick < 0)
            task.startTick = now;
        // The interval is a minimum, measured from the last actual advance. With ticks at 0, 10,
        // 20 and 30, an interval of 25 advances at 0 and 30; late ticks are not made up for.
        if (task.lastTick >= 0 && task.interval != 0 && ticksBetween(task.lastTick, now) < task.interval)
            return;
        task.lastTick = now;
        IAnimationStep* step = task.step;
        // The step may unschedule itself in advance, which clears task.step and drops the clock's
        // reference. The local pointer and this extra reference keep it valid until the call
        // returns.
        step->addRef();
        const bool goOn = step->advance(ticksBetween(task.startTick, now));
        step->release();
        if (!goOn)
            remove(task);
    });
}

int32_t UAnimationClock::countTasks() const
{
    return int32_t(std::count_if(tasks_.begin(), tasks_.end(),
                                 [](const std::unique_ptr<Task>& task) { return !task->removed; }));
}

void UAnimationClock::onTimer(Timer*)
{
    tick(tickNow());
}

void UAnimationClock::updateTimer()
{
    // During a walk, entries must stay in place for the loop's indexes and Task references.
    if (!ticking_) {
        tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                    [](const std::unique_ptr<Task>& task) { return task->removed; }),
                     tasks_.end());
    }
    // Counts unremoved tasks rather than the list size, since marked ones may still be listed
    // during a walk.
    if (countTasks() == 0) {
        timerFailed_ = false;
        if (timer_) {
            Timer* timer = timer_;
            timer_ = nullptr;
            timer->stop();
            timer->release();
        }
        return;
    }
    // After a failure timer_ stays null, so the next update with tasks left tries again.
    if (!timer_) {
        timer_ = Timer::create(this, kClockPeriod);
        timerFailed_ = timer_ == nullptr;
    }
}

UValueAnimation::UValueAnimation(IValueAnimationTarget* target, int32_t id, UInterpolatingTranslatorBase* translator)
    : target_(target), id_(id), translator_(translator)
{
    if (target_)
        target_->addRef();
}

UValueAnimation::~UValueAnimation()
{
    if (target_)
        target_->release();
    if (translator_)
        translator_->release();
}

tresult UValueAnimation::queryInterface(const uint8_t* iid, void** obj)
{
    if (IAnimationStep::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IAnimationStep*>(this);
        return kResultOk;
    }
    if (IAnimationFinish::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IAnimationFinish*>(this);
        return kResultOk;
    }
    return FObject::queryInterface(iid, obj);
}

bool UValueAnimation::advance(int32_t elapsed)
{
    if (!target_ || !translator_)
        return false;
    double value = 0.0;
    int32_t result = translator_->translate(elapsed, value);
    if (result == UInterpolatingTranslatorBase::kNoValue)
        return false;
    // The first value is given unconditionally: lastValue_ begins at 0.0, so a curve starting at 0
    // would otherwise look unchanged and never be set.
    if (elapsed == 0 || value != lastValue_) {
        lastValue_ = value;
        if (!target_->setAnimatedValue(id_, value))
            return false;
    }
    return result == UInterpolatingTranslatorBase::kRunning;
}

bool UValueAnimation::finish()
{
    if (!target_ || !translator_ || translator_->getRepeatMode() != 0)
        return false;
    // A refusal by the target makes this false, and finishAll then leaves the task scheduled.
    return target_->setAnimatedValue(id_, translator_->getEnd());
}

bool animateValue(IValueAnimationTarget* target, int32_t id, UInterpolatingTranslatorBase* translator,
                  const void* key)
{
    auto* animation = new UValueAnimation(target, id, translator);
    bool scheduled = UAnimationClock::instance().schedule(animation, key, 0);
    // Gives up the creation reference. The clock's reference remains, so dropping the task
    // destroys the animation, which releases its target and translator.
    animation->release();
    return scheduled;
}

bool animateLinear(IValueAnimationTarget* target, int32_t id, double from, double to, int32_t duration,
                   const void* key)
{
    return animateValue(target, id, new ULinearTranslator(from, to, duration), key);
}

bool animateEased(IValueAnimationTarget* target, int32_t id, double from, double to, int32_t duration,
                  const void* key)
{
    return animateValue(target, id, new UEasedTranslator(from, to, duration), key);
}

bool UAnimationService::start(IValueAnimationTarget* target, int32_t id, double from, double to, int32_t duration,
                              UView* owner)
{
    // Without this check a null target would still be scheduled and reported as started, only to
    // end at its first tick.
    if (!target)
        return false;
    // The owner serves just as the clock's key and is not referenced, so one stop call covers its
    // animations of every id.
    return animateEased(target, id, from, to, duration, owner);
}

void UAnimationService::stop(UView* owner)
{
    // The target keeps the value from the last tick: stopped halfway from 0 to 100, it stays near
    // 50.
    UAnimationClock::instance().unscheduleAll(owner);
}

bool UAnimationService::isRunning(UView* owner)
{
    return UAnimationClock::instance().isScheduled(owner);
}

} // namespace vorn
