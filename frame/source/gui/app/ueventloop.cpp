// The GUI thread's message loop over the display's event pump and the thread timers.
#include "gui/app/ueventloop.h"

#include "base/ftimer.h"
#include "gui/app/crashreporter.h"
#include "gui/app/ucontroller.h"
#include "gui/os/osdisplay.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace vorn {

namespace {

std::unique_ptr<UEventLoop>& current()
{
    static std::unique_ptr<UEventLoop> loop;
    return loop;
}

} // namespace

UEventLoop& UEventLoop::instance()
{
    std::unique_ptr<UEventLoop>& loop = current();
    if (!loop)
        loop = std::make_unique<UEventLoop>();
    return *loop;
}

std::unique_ptr<UEventLoop> UEventLoop::install(std::unique_ptr<UEventLoop> loop)
{
    std::unique_ptr<UEventLoop> previous = std::move(current());
    current() = std::move(loop);
    return previous;
}

uint32_t UEventLoop::getTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void UEventLoop::sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool UEventLoop::dispatchPending()
{
    bool ran = OsDisplay::instance().processEvents(0);
    if (dispatchThreadTimers() > 0)
        ran = true;
    return ran;
}

void UEventLoop::yieldPump()
{
    OsDisplay::instance().yieldEvents();
    dispatchThreadTimers();
}

bool UEventLoop::hasPendingMessages()
{
    return getThreadTimerDelay() == 0 || OsDisplay::instance().hasPendingEvents();
}

uint32_t UEventLoop::getDoubleClickTime() { return OsDisplay::instance().doubleClickTime(); }

bool UEventLoop::wait()
{
    int32_t delay = getThreadTimerDelay();
    if (delay < 0 || delay > int32_t(kIdlePeriod))
        delay = int32_t(kIdlePeriod);
    delay = std::max(delay, 1);
    OsDisplay& display = OsDisplay::instance();
    // A headless display never waits: its input is dispatched when it is injected.
    if (display.isHeadless()) {
        sleep(uint32_t(delay));
        return false;
    }
    return display.processEvents(delay);
}

bool UEventLoop::dispatchOne()
{
    // The guard of one dispatch: an exception the standard library raised in a handler gives up
    // that dispatch, is reported, and the loop goes on with the controller's suspension and its
    // press in progress cleared, so that later input is handled again.
    bool failed = false;
    try {
        if (!dispatchPending() && !stopped_ && !wait())
            dispatchThreadTimers();
    } catch (const std::exception& exception) {
        failed = CrashReporter::dispatchExceptionFilter(exception.what());
    } catch (...) {
        failed = CrashReporter::dispatchExceptionFilter(nullptr);
    }
    if (failed)
        if (UController* controller = UController::instance()) {
            controller->setSuspended(false);
            controller->setMousePressInProgress(false);
        }
    // Without the connection to the windowing system no input comes any more: every loop ends.
    if (OsDisplay::instance().isConnectionLost())
        stopped_ = true;
    return !stopped_;
}

void UEventLoop::endTrackingLoop()
{
    // The loops a held quit ends go with it: menus and drags opened later, while the quit waits
    // for a modal window to close, run as usual.
    --trackingLoops_;
    endingDepth_ = std::min(endingDepth_, trackingLoops_);
}

void UEventLoop::holdQuit(bool logonEnding)
{
    quitHeld_ = true;
    heldLogonEnding_ = heldLogonEnding_ || logonEnding;
    endingDepth_ = std::max(endingDepth_, trackingLoops_);
}

bool UEventLoop::takeHeldQuit(bool& logonEnding)
{
    logonEnding = heldLogonEnding_;
    const bool held = quitHeld_;
    quitHeld_ = false;
    heldLogonEnding_ = false;
    return held;
}

uint32_t UEventLoop::getMouseButtons() { return OsDisplay::instance().mouseButtons(); }

uint32_t UEventLoop::getModifierKeys() { return OsDisplay::instance().modifiers(); }

Point UEventLoop::getMousePosition() { return OsDisplay::instance().mousePosition(); }

void UEventLoop::idleTimer(uintptr_t)
{
    if (void (*idle)() = instance().idle_)
        idle();
}

void UEventLoop::run(void (*idle)())
{
    stopped_ = false;
    void (*outer)() = idle_;
    idle_ = idle;
    const uintptr_t timer = setThreadTimer(kIdlePeriod, &UEventLoop::idleTimer);
    while (dispatchOne()) {
    }
    killThreadTimer(timer);
    idle_ = outer;
}

} // namespace vorn
