// Periodic timer messages, delayed one-shot messages and the 31-bit tick helpers.
#include "gui/app/utimer.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"

#include <algorithm>
#include <chrono>

namespace vorn {

namespace {

constexpr int32_t kTickMask = 0x7FFFFFFF;
constexpr int32_t kHalfRange = 0x40000000;

FUnknown* createTimer() { return static_cast<CmObject*>(new UTimer()); }

// The system tick count; any thread.
uint32_t systemTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

// ---- UTimer

MetaClass UTimer::metaClass("UTimer", &createTimer, nullptr, &CmObject::metaClass);

UTimer::UTimer(CmObject* target, int32_t id, int32_t interval) : target_(target), id_(id), interval_(interval)
{
    platformTimer_ = Timer::create(this, uint32_t(std::max(interval_, 0)));
}

UTimer::UTimer(const UTimer& other)
    : CmObject(other), ITimerCallback(), target_(other.target_), id_(other.id_), interval_(other.interval_)
{
    if (other.platformTimer_)
        platformTimer_ = Timer::create(this, uint32_t(std::max(interval_, 0)));
}

UTimer::~UTimer() { stop(); }

bool UTimer::start(int32_t interval)
{
    stop();
    if (interval != 0)
        interval_ = interval;
    platformTimer_ = Timer::create(this, uint32_t(std::max(interval_, 0)));
    return platformTimer_ != nullptr;
}

bool UTimer::stop()
{
    if (!platformTimer_)
        return false;
    Timer* running = platformTimer_;
    platformTimer_ = nullptr;
    running->stop();
    running->release();
    return true;
}

void UTimer::dispose()
{
    stop();
    release();
}

void UTimer::onTimer(Timer*)
{
    if (!target_)
        return;
    // The target may dispose of this timer while it handles the message.
    IPtr<UTimer> holder(this);
    FMessage message("Timer");
    message.setObject("Timer", this, false);
    target_->notify(&message);
}

// ---- UDelayedMessage

UDelayedMessage::UDelayedMessage(CmObject* target, int32_t delay, FMessage* message, CmContainer* owner)
    : message_(message), deadline_(int32_t(uint32_t(delay) + UEventLoop::instance().getTicks())), target_(target),
      owner_(owner)
{
    if (UController* controller = UController::instance()) {
        registered_ = true;
        controller->addIdleClient(this);
    }
    if (owner_)
        owner_->add(this);
}

UDelayedMessage::~UDelayedMessage()
{
    if (message_)
        message_->release();
}

bool UDelayedMessage::isDone()
{
    FScopedLock lock(lock_);
    return done_;
}

uint32_t UDelayedMessage::release()
{
    {
        FScopedLock lock(lock_);
        // While registered the idle pass destroys it: the last reference only cancels, also when
        // it comes from another thread while the delivery runs, since the idle pass drops that
        // same reference afterwards. Every release of a registered one passes this lock, so one
        // above the last cannot reach 0 here.
        if (registered_) {
            if (getRefCount() == 1) {
                done_ = true;
                return 0;
            }
            return CmObject::release();
        }
    }
    // Without a controller no idle pass would ever destroy it: the plain release then.
    return CmObject::release();
}

int64_t UDelayedMessage::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    {
        FScopedLock lock(lock_);
        // Compared across the wrap of the tick counter.
        if (!done_ && int32_t(UEventLoop::instance().getTicks() - uint32_t(deadline_)) < 0)
            return 1;
    }
    bool deliver = false;
    {
        FScopedLock lock(lock_);
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
        if (!done_) {
            deliver = true;
            if (owner_) {
                const uint16_t mode = owner_->getOwnership();
                if (mode == CmContainer::kTakesOver || mode == CmContainer::kAddsReference)
                    CmObject::addRef();
                owner_->remove(this);
            }
            done_ = true;
        }
    }
    // The delivery runs without the lock, so a cancel from elsewhere never waits on the target.
    if (deliver && target_ && message_)
        target_->notify(message_);
    if (message_) {
        FMessage* delivered = message_;
        message_ = nullptr;
        delivered->release();
    }
    {
        // Waits for a release that is inside its check; that one has only cancelled. Other
        // holders keep it alive past this pass, and their last release is then the plain one.
        FScopedLock lock(lock_);
        if (getRefCount() > 1)
            registered_ = false;
    }
    CmObject::release();
    return 1;
}

// ---- ticks

int32_t tickDeadline(int32_t milliseconds) { return int32_t((uint32_t(milliseconds) + systemTicks()) & kTickMask); }

int32_t tickNow() { return int32_t(systemTicks() & kTickMask); }

bool tickIsAfter(int32_t a, int32_t b)
{
    if (b < a)
        return a - b <= kHalfRange;
    if (a < b)
        return b - a > kHalfRange;
    return false;
}

bool tickHasPassed(int32_t deadline) { return tickIsAfter(tickNow(), deadline); }

} // namespace vorn
