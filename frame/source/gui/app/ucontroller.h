// UController: the process's one GUI controller: the main loop and quitting, the idle pass with
// its idle and tick clients, deferred releases and the flush of deferred changes and posted
// messages, the yield of long operations, the input state (clicks, drags, modifiers, keys) and
// the key dispatch.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/tarray.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/iguiservices.h"
#include "gui/app/ukeycode.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace vorn {

class UApplication;
class UWindow;

// Made by the application object on the GUI thread, which becomes the main thread, and
// destroyed by it at the end; reached through instance(). Its counting does nothing (addRef and
// release answer 1). Everything is main-thread only except addIdleClient, removeIdleClient,
// deferRelease, the tick clients, sleepMilliseconds, getTicks and isMainThread.
class UMenuBar;

class UController : public CmObject, public IGuiServices
{
public:
    VORN_DECLARE_TYPE(UController, CmObject)

    // The drag start delay, in milliseconds.
    static constexpr int32_t kDragStartDelay = 200;

    // The controller, null before it is made and after it is destroyed; no reference added.
    static UController* instance();

    // Records the main thread, makes the change hub and the desktop, fills the standard folders
    // and lets the event loop create the main window of the application mode; when an
    // application exists, the event handler makes its main frame window (after the
    // single-instance check). When that is refused (another instance runs) the controller is
    // born quitting, started twice, and the queued start-up and shut-down procedures are dropped
    // without running.
    explicit UController(int32_t mode = 0);
    // Runs the shut-down procedures (unless started twice), releases the menu bar and lets the
    // event handler destroy the main frame window.
    ~UController() override;
    UController(const UController&) = delete;
    UController& operator=(const UController&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // --- Main loop and quitting

    // Returns at once when quitting; otherwise installs the menu bar for the frame window, lets
    // the event handler start the application (frame window shown, command-line document,
    // start-up done) and, unless quitting meanwhile, run the message loop (the idle pass every
    // 10 ms) until it is stopped; then releases everything queued for release and uninstalls the
    // menu bar.
    void runMainLoop(UApplication* application);
    // Uninstalls the old bar and keeps a reference to the new one (null: none); the new one is
    // installed at once only when an old one existed, since runMainLoop installs the first.
    void setMenuBar(UMenuBar* bar);
    UMenuBar* getMenuBar() const { return menuBar_; }
    // True at once when quitting. Inside a popup menu's or a drag's loop the quit is held for
    // the main loop, which ends that loop (false). Otherwise asks the application, together with
    // a quit held earlier, which it takes (may be refused: false; for the session's end when
    // either was), then closes every window of the desktop (a window that refuses: false);
    // then the controller is quitting and the event loop stops. Answers whether the controller
    // is quitting.
    bool requestQuit(bool logonEnding);
    // Posts the FMessage "Quit" to the target.
    void postQuit(CmObject* target);
    bool isQuitting() override { return quitting_; }
    // True while requestQuit asks the application and closes the windows, before it is decided
    // whether the controller quits.
    bool isAskingToQuit() const { return askingToQuit_; }
    bool wasStartedTwice() const { return startedTwice_; }

    // --- Idle and deferred work

    // Any thread, under the idle lock. The client is not referenced and removes itself before it
    // goes; each call adds it once, each removal removes one occurrence.
    void addIdleClient(CmObject* client);
    void removeIdleClient(CmObject* client);
    // Any thread: takes over the caller's reference and releases it in the next idle pass (at
    // once when it cannot be queued).
    void deferRelease(CmObject* object);
    // The idle pass: the "Idle" message with "CurrentTicks" to every idle client and a tick call
    // to every tick client (skipped when called from inside a pass), then the deferred releases
    // and the flush. With throttle a call that comes more than 5 ms before the next idle time
    // sleeps 5 ms first. False (nothing done) while idle is suspended.
    bool idle(bool throttle);
    // Delivers the deferred changes, the posted messages, then the changes they caused; nothing
    // while idle is suspended.
    void flushDeferred();
    // Dispatches what is pending, then delivers posted messages and deferred changes; nothing
    // while the no-flush flag is set.
    void pumpUntilIdle();
    void setNoFlush(bool on) { noFlush_ = on; }
    // Dispatches when something is pending and answers not quitting; else flushes and answers
    // true.
    bool processOne();
    // Waits for and dispatches one batch of events; answers not quitting.
    bool dispatchOne();
    bool hasPendingMessages();
    // The yield of progress windows in long operations: nothing when the last yield is less than
    // 50 ms ago; a full dispatch at most every 250 ms; else the deferred changes and the yield
    // step.
    void yieldIfDue();
    // Each answers the previous value.
    bool suspendIdle(bool on);
    bool isIdleSuspended() const { return idleSuspended_; }
    // The suspend flag of suspendIdle as the common dialogs set it around a native dialog:
    // while set, the idle pass and the deferred delivery do nothing and windows post no
    // "handleMouseMove". Answers the previous value.
    bool setSuspended(bool on) { return suspendIdle(on); }
    // The animation switch: views start animations only while it is on (at first). An
    // operation may switch it off for its time and restore the previous value it answers.
    bool setAnimationsEnabled(bool on);
    bool areAnimationsEnabled() const { return animationsEnabled_; }
    bool setIdleRunning(bool on);
    bool setMousePressInProgress(bool on);
    bool isMousePressInProgress() const { return mousePressInProgress_; }
    bool isCallingIdleClients() const { return callingIdleClients_; }
    void setMenuTracking(bool on) { menuTracking_ = on; }
    bool isMenuTracking() const { return menuTracking_; }
    bool isInYieldStep() const { return inYieldStep_; }

    // "Quit" (requestQuit with false), "Notification" ("Text": a modal alert box of kind 0 with
    // the text) and "PopupMessage" ("Text", "Duration" in milliseconds: a popup message that
    // closes itself after a positive duration): 1; other messages 0.
    int64_t notify(FMessage* message) override;
    // Posts "Notification" with the text to the controller itself.
    void postNotification(const char16_t* text);
    // Posts "PopupMessage" with the text and duration to the target.
    void postPopupMessage(CmObject* target, const char16_t* text, int32_t duration);

    // --- Disabling the application

    // Shows the window (a UWindow behind the interface), brings it to the front and keeps it as
    // the blocking window: 0; 0x80004005 when already disabled, 0x80070057 for a null or
    // non-window argument. The caller keeps the window alive until enableApplication.
    tresult disableApplicationWithWindow(FUnknown* window) override;
    // Blocks the application behind a progress dialog titled "Application Disabled" showing the
    // text (the title when null), whose Abort enables it again at the next idle pass: 0;
    // 0x80004005 when already disabled.
    tresult disableApplication(const char16_t* text) override;
    // Closes the blocking window: 0; 0x80004005 when not disabled.
    tresult enableApplication() override;
    bool isApplicationDisabled() const { return disablingWindow_ != nullptr; }
    // Lets the user cancel: the next idle pass enables the application.
    void cancelDisabled() { cancelRequested_ = true; }

    // --- Services (IGuiServices)

    bool yieldStep() override;
    tresult addTickClient(ITickClient* client) override;
    tresult removeTickClient(ITickClient* client) override;
    // The desktop's wait cursor; 0.
    tresult setWaitCursor(bool on) override;
    bool isWaitCursor() override;
    // The event loop's cursor display counter (nothing hides the pointer yet).
    int32_t showCursor(int32_t step) override;
    // True while the desktop counts a native modal loop or a local loop (runUntilClosed) runs.
    bool isModalActive() override;
    void sleep(uint32_t milliseconds) override { sleepMilliseconds(milliseconds); }
    uint32_t getTicks() override;
    bool isApplicationActive() override { return applicationActive_; }
    bool isMainThread() override { return std::this_thread::get_id() == mainThread_; }
    // True while an Escape key that went through keyDown has not come up and the keyboard
    // still holds it.
    bool isEscapePressed() override;
    uint32_t getModifiers() override { return modifiers_; }
    bool isDoubleClick() override;
    bool isDragStarted() override;
    // Set while a macro runs its commands (with idle passes between them): idle listeners may
    // skip periodic work then. Answers the previous state.
    bool setBusy(bool busy)
    {
        const bool was = busy_;
        busy_ = busy;
        return was;
    }
    bool isBusy() const { return busy_; }
    // How long a press rests before a small move starts a drag, in milliseconds (0: at once).
    int32_t getDragStartDelay() const { return dragStartDelay_; }
    void setDragStartDelay(int32_t milliseconds) { dragStartDelay_ = milliseconds; }

    void sleepMilliseconds(uint32_t milliseconds);
    // Sleeps until the tick counter reaches the tick (nothing when it has passed).
    void waitUntil(uint32_t tick);
    // Holds a reference to the window and dispatches, with throttled idle passes, until it is
    // closed (or the loop stops).
    void runUntilClosed(UWindow* window);

    // --- Mouse

    // Called by windows on every mouse press (screen point, buttons 1 primary, 2 middle,
    // 4 secondary). False when the press is the second press of a double click that a waiting
    // isDoubleClick takes: the window drops it then.
    bool setLastClick(const UPoint& point, uint32_t buttons);
    const UPoint& getClickPosition() const { return clickPoint_; }
    uint32_t getClickButtons() const { return clickButtons_; }
    // Counts the presses setLastClick took, so that a release can tell its own press from a later one.
    uint32_t getPressSerial() const { return pressSerial_; }
    // The buttons held now.
    uint32_t getMouseButtons();

    // --- Modifiers

    void setModifiers(uint32_t bits) { modifiers_ = bits; }
    void setModifierBits(uint32_t bits, bool on) { modifiers_ = on ? (modifiers_ | bits) : (modifiers_ & ~bits); }
    // Reads Shift, Alt and Ctrl from the keyboard (never Meta) and stores them.
    uint32_t refreshModifiers();
    // 1 for "Shift", 2 for "Alt" or "Option", 4 for "Ctrl" or "Command", 8 for "Meta" or
    // "Control", found anywhere in the text, case-sensitively; null gives 0.
    static uint32_t parseModifierNames(const char16_t* text);
    // "Shift", "Ctrl", "Alt", "Meta" of the set bits joined with "+". The text lives in one
    // process-wide buffer that the next call overwrites: GUI thread, callers copy it.
    static const char16_t* modifierText(uint32_t bits);

    // --- Keys

    static bool isModifierKeyOnly(const UKeyCode& key);
    // Lets the platform wait while the key is held on the keyboard, running the yield step
    // (MsEventHandler::waitKeyRelease); false when the key is not held or cannot be found.
    bool waitForKeyRelease(const UKeyCode& key);
    // The key dispatch: the first taker of the chain wins (true).
    bool keyDown(const UKeyCode& key);
    bool keyUp(const UKeyCode& key);
    const UKeyCode& getLastKey() const { return lastKey_; }
    // Not referenced: a hook removes itself before it goes. The newest hook is asked first.
    void addKeyboardHook(IKeyboardHook* hook);
    void removeKeyboardHook(IKeyboardHook* hook);

    // --- Activation

    // Called when the application gains or loses activation: on a loss the modifier state is
    // cleared and a key still held gets its key up; then the application is told.
    void setApplicationActive(bool active);

protected:
    bool releaseDeferred();

private:
    int32_t mode_;
    std::thread::id mainThread_;
    UMenuBar* menuBar_ = nullptr;
    bool quitting_ = false;
    bool askingToQuit_ = false;
    bool startedTwice_ = false;
    bool applicationActive_ = true;
    bool mousePressInProgress_ = false;
    bool idleRunning_ = false;
    bool idleSuspended_ = false;
    bool animationsEnabled_ = true;
    bool menuTracking_ = false;
    bool callingIdleClients_ = false;
    bool inYieldStep_ = false;
    bool noFlush_ = false;
    uint32_t modifiers_ = 0;
    int32_t dragStartDelay_ = kDragStartDelay;
    bool busy_ = false;

    FLock idleLock_{"FLock"};
    CmArray idleClients_{0, 10};
    TArray<ITickClient*> tickClients_{0, 10};
    FLock releaseLock_{"FLock"};
    CmLinkedList releaseList_;

    UPoint clickPoint_;
    uint16_t clickButtons_ = 0;
    uint32_t clickTime_ = 0;
    uint32_t pressSerial_ = 0;
    int16_t doubleClickAnswer_ = -1;
    bool dragStarted_ = false;
    // Set while isDoubleClick waits for a second press.
    bool awaitingSecondPress_ = false;
    bool secondPressArrived_ = false;

    UKeyCode lastKey_;
    std::vector<IKeyboardHook*> keyHooks_; // newest first

    uint32_t nextIdleTime_ = 0;
    uint32_t lastYield_ = 0;
    uint32_t lastPump_ = 0;
    uint32_t lastYieldButtons_ = 0;
    UWindow* disablingWindow_ = nullptr;
    bool cancelRequested_ = false;
};

} // namespace vorn
