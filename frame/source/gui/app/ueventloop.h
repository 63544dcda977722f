// UEventLoop: the GUI thread's message loop over the windowing layer's event pump and the
// thread's timers, with the blocking dispatch, the yield pump and the input state it reads.
#pragma once

#include "base/rect.h"

#include <cstdint>
#include <memory>

namespace vorn {

// GUI thread only, except getTicks and sleep. The windowing layer dispatches window events in
// batches, so "one message" here is one batch: whatever is pending when the loop looks, plus
// the thread timers that are due. Tests install a loop of their own to script the clock and
// the input that arrives while the controller waits.
class UEventLoop
{
public:
    // The idle period of the main loop, in milliseconds.
    static constexpr uint32_t kIdlePeriod = 10;

    // The process-wide loop, made on first use.
    static UEventLoop& instance();
    // Replaces the process-wide loop and answers the previous one (null when none was made).
    static std::unique_ptr<UEventLoop> install(std::unique_ptr<UEventLoop> loop);

    UEventLoop() = default;
    virtual ~UEventLoop() = default;
    UEventLoop(const UEventLoop&) = delete;
    UEventLoop& operator=(const UEventLoop&) = delete;

    // The single-instance check and the main window of the application mode: false when
    // another instance of the program runs. The main frame window is the application shell's;
    // nothing refuses here.
    virtual bool createMainWindow(int32_t mode) { return true; }

    // The system tick counter: milliseconds of a steady clock, wrapping at 2^32.
    virtual uint32_t getTicks();
    virtual void sleep(uint32_t milliseconds);

    // Dispatches the pending window events and the due thread timers; true when anything ran.
    virtual bool dispatchPending();
    // The light pump of drag loops and long operations: what is pending now, without waiting;
    // keys and button releases stay queued for the loop that owns them.
    virtual void yieldPump();
    // True when a thread timer is due or the display has events queued.
    virtual bool hasPendingMessages();
    // Dispatches what is pending, or else waits up to the next thread timer (at most the idle
    // period) and dispatches what arrived; false when the loop is told to stop. A lost
    // connection of the display stops the loop.
    bool dispatchOne();

    // Mouse and keyboard state at the call: buttons 1 primary, 2 middle, 4 secondary;
    // modifiers 1 Shift, 2 Alt, 4 Ctrl, 8 Meta; the pointer in screen coordinates.
    virtual uint32_t getMouseButtons();
    virtual uint32_t getModifierKeys();
    virtual Point getMousePosition();
    // The longest time between the presses of a double click, in milliseconds.
    virtual uint32_t getDoubleClickTime();

    // Runs the main loop: calls idle every kIdlePeriod milliseconds from a thread timer and
    // dispatches until stop.
    void run(void (*idle)());
    // Makes run return, and local loops end; the request holds until run starts again.
    void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    // Local loops (modal windows that run until closed) announce themselves here, through a
    // LocalLoopMark that ends the announcement however the loop is left.
    void beginLocalLoop() { ++localLoops_; }
    void endLocalLoop() { --localLoops_; }
    int32_t countLocalLoops() const { return localLoops_; }

    // Popup menus and drags announce their tracking loops here, through a TrackingLoopMark
    // that ends the announcement however the loop is left.
    void beginTrackingLoop() { ++trackingLoops_; }
    void endTrackingLoop();
    bool isTracking() const { return trackingLoops_ > 0; }
    // True when the innermost tracking loop that runs must end for a held quit: the tracking
    // loops check it after each dispatch. Other loops nested in them (a modal window's, or a
    // menu or a drag it opens meanwhile) do not end for it.
    bool isTrackingEnding() const { return trackingLoops_ > 0 && trackingLoops_ <= endingDepth_; }
    // A quit that cannot be asked now (inside a tracking loop, under its grab of pointer and
    // keyboard) is held for the main loop: the tracking loops that run end, and the main loop
    // takes the quit once it may ask it. Held twice, it is asked once, as for the session's end
    // when either was.
    void holdQuit(bool logonEnding);
    // True when a quit was held (then it is no longer), with how it was asked.
    bool takeHeldQuit(bool& logonEnding);

    // The cursor display counter: the pointer is meant to show while it is 0 or more. Answers
    // the new count.
    int32_t showCursor(int32_t step) { return cursorCount_ += step; }

private:
    // Waits up to the next timer or the idle period for window events; true when some ran.
    bool wait();

    static void idleTimer(uintptr_t timerId);

    void (*idle_)() = nullptr;
    bool stopped_ = false;
    int32_t localLoops_ = 0;
    int32_t trackingLoops_ = 0;
    // The tracking loops up to this depth end for a held quit: the depth when it was held, lowered
    // as they end. Loops opened above it meanwhile run as usual.
    int32_t endingDepth_ = 0;
    bool quitHeld_ = false;
    bool heldLogonEnding_ = false;
    int32_t cursorCount_ = 0;
};

// The announcement of a local or a tracking loop for its scope: an exception that leaves the loop
// (an idle pass's, a drop handler's) ends it too, so that later quits and handed-over documents
// are not held for a loop that is gone.
template <void (UEventLoop::*Begin)(), void (UEventLoop::*End)()>
class LoopMark
{
public:
    explicit LoopMark(UEventLoop& loop) : loop_(loop) { (loop_.*Begin)(); }
    ~LoopMark() { (loop_.*End)(); }
    LoopMark(const LoopMark&) = delete;
    LoopMark& operator=(const LoopMark&) = delete;

private:
    UEventLoop& loop_;
};

using LocalLoopMark = LoopMark<&UEventLoop::beginLocalLoop, &UEventLoop::endLocalLoop>;
using TrackingLoopMark = LoopMark<&UEventLoop::beginTrackingLoop, &UEventLoop::endTrackingLoop>;

} // namespace vorn
