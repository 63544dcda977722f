// The GUI controller: main loop, quitting, the idle pass, deferred work, input state and the
// key dispatch.
#include "gui/app/ucontroller.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "collect/fattributevalue.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/inputhookregistry.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupwindow.h"
#include "gui/controls/uprogressdialog.h"
#include "gui/menus/umenubar.h"
#include "gui/shell/mseventhandler.h"
#include "gui/shell/ualertbox.h"
#include "gui/view/uview.h"
#include "storage/applicationfolders.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

namespace {

// Set first thing in the constructor and cleared by the destructor. Until then, and after it,
// instance() answers null and so does createServices().
UController* gController = nullptr;

// Used twice in idle(): as the number of ticks a throttled pass may come early, and as the length
// of the sleep when it comes earlier than that.
constexpr uint32_t kThrottleLead = 5;
// The least gap in ticks between two yields of yieldIfDue(), unless a mouse button changed.
constexpr uint32_t kYieldInterval = 50;
// Once more than this many ticks have passed since the last full dispatch, yieldIfDue() dispatches
// an event instead of taking the short step.
constexpr uint32_t kPumpInterval = 250;
constexpr int32_t kDoubleClickDistance = 3;
// The two drag margins go through isInside(), which is half-open: with a click at x = 100 and
// margin 1, 99 and 100 are still inside and 101 is already outside.
constexpr int32_t kDragNear = 1;
constexpr int32_t kDragFar = 20;

FUnknown* createServices()
{
    return gController ? static_cast<IGuiServices*>(gController) : nullptr;
}

MetaClass servicesClass(nullptr, &createServices, IGuiServices::iid().data(), nullptr);
MetaClass servicesSecondClass(nullptr, &createServices, IGuiServices::secondIid().data(), nullptr);

// The update manager is looked up on each call; when the handler does not offer the interface, the
// changes simply stay deferred.
void flushChanges()
{
    if (IPtr<IUpdateManager> manager = vorn::queryInterface<IUpdateManager>(FObject::getUpdateHandler()))
        manager->triggerDeferedUpdates();
}

void deliverPosted()
{
    if (FMessenger* messenger = FMessenger::instance())
        messenger->deliverPostedMessages();
}

// The point rectangle {x, y, x, y} widened by margin on each side, half-open.
bool isInside(const UPoint& centre, int32_t margin, const Point& p)
{
    return p.x >= centre.x - margin && p.x < centre.x + margin && p.y >= centre.y - margin &&
           p.y < centre.y + margin;
}

bool contains(std::u16string_view text, const char16_t* name) { return text.find(name) != text.npos; }

// Marks a quit as asking its questions and puts the mark back as it was on leaving, also when
// a question throws; a quit asked again while they run leaves the mark to the outer one.
class AskingToQuitMark
{
public:
    // outer_ is read in the initialiser list, before the body sets the mark, so it holds the state
    // from before this quit.
    explicit AskingToQuitMark(bool& mark) : mark_(mark), outer_(mark) { mark_ = true; }
    ~AskingToQuitMark() { mark_ = outer_; }
    AskingToQuitMark(const AskingToQuitMark&) = delete;
    AskingToQuitMark& operator=(const AskingToQuitMark&) = delete;

private:
    bool& mark_;
    const bool outer_;
};

} // namespace

const FUID& IGuiServices::iid()
{
    // A local static is built on the first call, so the class entries above can use the id during
    // static initialisation, and the pointer they keep stays valid.
    static const FUID id = FUID::fromInts(0x9E871847, 0xF1AB4776, 0xA06C6F94, 0x5D7FDD4D);
    return id;
}

const FUID& IGuiServices::secondIid()
{
    static const FUID id = FUID::fromInts(0x1BC82887, 0x0EE84A33, 0x8981D81E, 0x7B58EC93);
    return id;
}

UController* UController::instance() { return gController; }

UController::UController(int32_t mode) : mode_(mode), mainThread_(std::this_thread::get_id())
{
    // Published before anything is created, so that code run by the creation calls below already
    // finds the controller.
    gController = this;
    // The list holds the references handed to deferRelease(); releaseDeferred() gives them back
    // after taking the objects out.
    releaseList_.setOwnership(CmContainer::kTakesOver);
    UpdateHandler::instance();
    UDesktop::instance();
    initApplicationFolders();
    // The main frame window belongs to an application: a controller made without one (tools,
    // tests) has none.
    bool created = UEventLoop::instance().createMainWindow(mode_);
    if (created && UApplication::getApplication())
        created = MsEventHandler::instance().createMainWindow(mode_);
    if (!created) {
        // After a failed start the object still exists but is inert: runMainLoop() returns at once
        // and requestQuit() answers true without asking anything.
        quitting_ = true;
        startedTwice_ = true;
        OneTimeProcedure::clearAll();
    }
}

UController::~UController()
{
    // A failed start has cleared the one-time procedures in the constructor, so there is nothing
    // to terminate for it.
    if (!startedTwice_)
        OneTimeProcedure::runTerm();
    if (UMenuBar* bar = menuBar_) {
        // Cleared before the bar is uninstalled, so that code reached from there does not find a
        // bar that is going away.
        menuBar_ = nullptr;
        bar->uninstall();
        bar->release();
    }
    MsEventHandler::instance().closeMainWindow(startedTwice_);
    keyHooks_.clear();
    // One pass is not enough: a destructor may queue further objects. The loop ends with the first
    // pass that finds the list empty.
    while (releaseDeferred()) {
    }
    if (gController == this)
        gController = nullptr;
}

tresult UController::queryInterface(const uint8_t* iid, void** obj)
{
    // Both ids lead to the same IGuiServices pointer; other ids are left to the base class.
    if (IGuiServices::iid().equals(iid) || IGuiServices::secondIid().equals(iid)) {
        *obj = static_cast<IGuiServices*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

// ---- main loop and quitting

void UController::runMainLoop(UApplication* application)
{
    if (quitting_)
        return;
    // Held for the whole run, so the bar outlives its own install() even if setMenuBar() replaces
    // it meanwhile.
    IPtr<UMenuBar> bar(menuBar_);
    if (bar)
        bar->install(nullptr);
    MsEventHandler& handler = MsEventHandler::instance();
    handler.startup(application);
    // The startup may already have led to a quit; the loop is then not entered, but the clean-up
    // below still runs.
    if (!quitting_)
        handler.messageLoop();
    handler.releaseEndSignals();
    while (releaseDeferred()) {
    }
    // Asks the member and not the local bar: setMenuBar() may have swapped bars during the loop,
    // and it uninstalls the old one itself.
    if (menuBar_)
        menuBar_->uninstall();
}

void UController::setMenuBar(UMenuBar* bar)
{
    if (bar == menuBar_)
        return;
    UMenuBar* old = menuBar_;
    // The new bar is referenced before the old one is let go, and the member is switched before
    // either bar is called.
    if (bar)
        bar->addRef();
    menuBar_ = bar;
    // Only a replacement is installed here. With no old bar the new one is just stored, and
    // runMainLoop() installs the bar it finds when it starts.
    if (old) {
        old->uninstall();
        if (bar)
            bar->install(nullptr);
        old->release();
    }
}

bool UController::requestQuit(bool logonEnding)
{
    // True means that the program is quitting, also on a repeated call. False means that the quit
    // was refused or is held until the tracking ends.
    if (quitting_)
        return true;
    // The questions would show under the tracking loop's grab, and the windows closed may be the
    // ones it tracks.
    UEventLoop& loop = UEventLoop::instance();
    if (loop.isTracking()) {
        loop.holdQuit(logonEnding);
        return false;
    }
    // A quit held earlier is asked with this one, not again after it.
    bool heldLogonEnding = false;
    // The flags are joined, so a held quit for the end of the logon stays one: held true and asked
    // false gives true.
    if (loop.takeHeldQuit(heldLogonEnding))
        logonEnding = logonEnding || heldLogonEnding;
    {
        AskingToQuitMark asking(askingToQuit_);
        UApplication* application = UApplication::getApplication();
        // The application is asked first; when it refuses, no window has been closed yet.
        bool agreed = !application || application->canQuit(logonEnding);
        if (agreed)
            if (UDesktop* desktop = UDesktop::peek())
                agreed = desktop->closeAllWindows();
        if (!agreed)
            return false;
    }
    // Set only after the questions are answered, and before the loop is stopped, so that a further
    // quit request returns at once.
    quitting_ = true;
    MsEventHandler::instance().stopLoop();
    return true;
}

// Only queues the request: the quit runs when the message is delivered to a target whose notify()
// handles it, as the controller's does. Without a messenger no message is created.
void UController::postQuit(CmObject* target)
{
    if (FMessenger* messenger = FMessenger::instance())
        messenger->postMessage(target, new FMessage("Quit"));
}

int64_t UController::notify(FMessage* message)
{
    if (message && message->isId("Quit")) {
        // The answer is dropped. The 1 returned says that the message was handled, not that the
        // quit was agreed to.
        requestQuit(false);
        return 1;
    }
    if (message && message->isId("Notification")) {
        showAlert(message->getString16("Text"), kAlertWarning);
        return 1;
    }
    if (message && message->isId("PopupMessage")) {
        UPopupWindow::showMessage(message->getString16("Text"), int32_t(message->getInt("Duration")));
        return 1;
    }
    return CmObject::notify(message);
}

void UController::postNotification(const char16_t* text)
{
    // The messenger takes over the new message; when there is none, it has to be released here or
    // it would leak.
    auto* message = new FMessage("Notification");
    message->setString("Text", text);
    if (FMessenger* messenger = FMessenger::instance())
        messenger->postMessage(static_cast<CmObject*>(this), message, false, 0);
    else
        message->release();
}

void UController::postPopupMessage(CmObject* target, const char16_t* text, int32_t duration)
{
    auto* message = new FMessage("PopupMessage");
    message->setString("Text", text);
    message->setInt("Duration", duration);
    // A message without a target cannot be delivered, so it is released just as when there is no
    // messenger.
    if (FMessenger* messenger = FMessenger::instance(); messenger && target)
        messenger->postMessage(target, message, false, 0);
    else
        message->release();
}

// ---- idle and deferred work

void UController::addIdleClient(CmObject* client)
{
    if (!client)
        return;
    // idle() holds this lock while it notifies the clients, so a call from another thread waits
    // until that part of the pass is over.
    FScopedLock lock(idleLock_);
    idleClients_.add(client);
}

void UController::removeIdleClient(CmObject* client)
{
    FScopedLock lock(idleLock_);
    const int32_t index = idleClients_.indexOfObject(client);
    if (index >= 0)
        idleClients_.removeAt(index);
}

// The caller hands over its reference and must not release the object again. This lets an object
// still in use further up the call stack outlive the current call.
void UController::deferRelease(CmObject* object)
{
    if (!object)
        return;
    bool queued = false;
    {
        FScopedLock lock(releaseLock_);
        queued = releaseList_.add(object);
    }
    // The list did not take the object, so its reference is given back now, outside the lock
    // because the destructor may call deferRelease() itself.
    if (!queued)
        object->release();
}

bool UController::releaseDeferred()
{
    // The count is fixed at the start. With three objects queued and one destructor adding a
    // fourth, this pass releases three and the next one the fourth.
    int32_t count = 0;
    {
        FScopedLock lock(releaseLock_);
        count = releaseList_.count();
    }
    // Released outside the lock, so that a destructor may queue further objects; those wait for
    // the next pass.
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = nullptr;
        {
            FScopedLock lock(releaseLock_);
            object = releaseList_.removeFirst();
        }
        // A nested pass or one on another thread may have emptied the list since the count was
        // taken.
        if (!object)
            break;
        object->release();
    }
    // Tells whether there was work at the start, which the draining loops rely on to go round
    // again.
    return count > 0;
}

bool UController::idle(bool throttle)
{
    if (idleSuspended_)
        return false;
    UEventLoop& loop = UEventLoop::instance();
    // Guards against re-entry: an idle pass started from a client, or while yieldIfDue() has the
    // mark set, skips the clients but still does the deferred work below.
    if (!idleRunning_) {
        idleRunning_ = true;
        uint32_t ticks = loop.getTicks();
        // The signed difference stays right when the tick counter wraps. With the next pass due at
        // 1000 and the time at 980, 20 is more than 5, so it sleeps 5 and goes on as at 985; at
        // 996 it does not sleep. The pass is slowed down, not skipped.
        if (throttle && int32_t(nextIdleTime_ - ticks) > int32_t(kThrottleLead)) {
            loop.sleep(kThrottleLead);
            ticks += kThrottleLead;
        }
        nextIdleTime_ = ticks + UEventLoop::kIdlePeriod;
        if (UDesktop* desktop = UDesktop::peek())
            desktop->onIdle();
        {
            FScopedLock lock(idleLock_);
            callingIdleClients_ = true;
            if (idleClients_.count() > 0) {
                // One message serves all clients of the pass, so they see the same tick value; it
                // is made only when there are clients.
                IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Idle"));
                message->setInt("CurrentTicks", int64_t(ticks));
                // The count is read anew each round, because a client may change the list while it
                // is notified.
                for (int32_t i = 0; i < idleClients_.count(); ++i) {
                    if (CmObject* client = idleClients_.at(i))
                        client->notify(message);
                }
            }
            for (int32_t i = 0; i < tickClients_.total(); ++i)
                tickClients_.at(i)->onTick();
            callingIdleClients_ = false;
        }
        idleRunning_ = false;
    }
    releaseDeferred();
    flushDeferred();
    // The Abort of the progress dialog only sets the flag; the window is closed here, outside the
    // dialog's own event handling.
    if (disablingWindow_ && cancelRequested_)
        enableApplication();
    return true;
}

void UController::flushDeferred()
{
    if (idleSuspended_)
        return;
    // Flushed before the delivery so that message handlers see up-to-date objects, and again after
    // it for the changes those handlers made.
    flushChanges();
    deliverPosted();
    flushChanges();
}

void UController::pumpUntilIdle()
{
    if (noFlush_)
        return;
    UEventLoop& loop = UEventLoop::instance();
    while (loop.dispatchPending()) {
    }
    deliverPosted();
    flushChanges();
}

bool UController::processOne()
{
    // A call does one or the other: it dispatches a waiting event, or, when none waits, delivers
    // the posted messages and changes.
    if (UEventLoop::instance().dispatchPending())
        return !quitting_;
    deliverPosted();
    flushChanges();
    return true;
}

bool UController::dispatchOne()
{
    UEventLoop::instance().dispatchOne();
    return !quitting_;
}

bool UController::hasPendingMessages() { return UEventLoop::instance().hasPendingMessages(); }

void UController::yieldIfDue()
{
    UEventLoop& loop = UEventLoop::instance();
    const uint32_t now = loop.getTicks();
    // The windowing layer cannot be asked for a queued button message: a change of the buttons
    // since the last yield stands for it.
    const uint32_t buttons = loop.getMouseButtons();
    const bool buttonChanged = buttons != lastYieldButtons_;
    lastYieldButtons_ = buttons;
    // The unsigned difference also holds across a wrap of the counter. With the last yield at
    // 1000, a call at 1040 returns here and one at 1050 goes on.
    if (now - lastYield_ < kYieldInterval && !buttonChanged)
        return;
    // Keeps idle passes started by the dispatched event from notifying the clients in the middle
    // of the caller's work; the former state is put back at the end.
    const bool wasRunning = setIdleRunning(true);
    // With the last pump at 1000, a yield at 1060 takes the short step and one at 1251 dispatches
    // an event.
    if (now - lastPump_ > kPumpInterval || buttonChanged) {
        loop.dispatchOne();
        lastPump_ = now;
        lastYield_ = now;
    } else {
        flushChanges();
        yieldStep();
        lastYield_ = now;
    }
    setIdleRunning(wasRunning);
}

bool UController::suspendIdle(bool on)
{
    // The previous state is returned, as by the three setters that follow, so that nested callers
    // can put back what they found instead of a fixed value.
    const bool previous = idleSuspended_;
    idleSuspended_ = on;
    return previous;
}

bool UController::setAnimationsEnabled(bool on)
{
    const bool previous = animationsEnabled_;
    animationsEnabled_ = on;
    return previous;
}

bool UController::setIdleRunning(bool on)
{
    const bool previous = idleRunning_;
    idleRunning_ = on;
    return previous;
}

bool UController::setMousePressInProgress(bool on)
{
    const bool previous = mousePressInProgress_;
    mousePressInProgress_ = on;
    return previous;
}

// ---- disabling the application

tresult UController::disableApplicationWithWindow(FUnknown* window)
{
    // One window at a time may disable the application; a second request is refused until
    // enableApplication() has run.
    if (disablingWindow_)
        return kRefused;
    CmObject* object = toCmObject(window);
    if (!object || !object->isTypeOf("UWindow"))
        return kInvalidArgument;
    auto* blocking = static_cast<UWindow*>(object);
    cancelRequested_ = false;
    // This reference belongs to disablingWindow_ and is given back by enableApplication(). The
    // member is set before open(), so code run by the opening already finds the application
    // disabled.
    blocking->addRef();
    disablingWindow_ = blocking;
    blocking->open();
    return kResultOk;
}

tresult UController::disableApplication(const char16_t* text)
{
    // Tested before the flag is reset; otherwise a refused call would wipe out a cancel that the
    // running dialog has just asked for.
    if (disablingWindow_)
        return kRefused;
    cancelRequested_ = false;
    const char16_t* title = UTranslator::translateText(u"Application Disabled");
    // The dialog's Abort sets the cancel flag, and the next idle pass enables the application.
    IPtr<UProgressDialog> dialog = IPtr<UProgressDialog>::adopt(new UProgressDialog(title, &cancelRequested_, 4));
    dialog->setText(text ? text : title);
    // The local pointer lets go of the dialog on return; the reference taken by the call keeps it
    // alive.
    return disableApplicationWithWindow(static_cast<CmObject*>(dialog.get()));
}

tresult UController::enableApplication()
{
    if (!disablingWindow_)
        return kRefused;
    // The member is cleared before the window is closed, so a nested call is refused and the
    // reference is released only once.
    UWindow* blocking = disablingWindow_;
    disablingWindow_ = nullptr;
    cancelRequested_ = false;
    // The user may have closed the window already; the reference is still held and has to be given
    // back.
    if (blocking->isOpen())
        blocking->close();
    blocking->release();
    return kResultOk;
}

// ---- services

bool UController::yieldStep()
{
    inYieldStep_ = true;
    // Read before the pump, so that whatever it runs finds the present state of the keys.
    refreshModifiers();
    UEventLoop::instance().yieldPump();
    inYieldStep_ = false;
    return true;
}

tresult UController::addTickClient(ITickClient* client)
{
    FScopedLock lock(idleLock_);
    // A null client is ignored and still answered with kResultOk, while removeTickClient() reports
    // it as an invalid argument.
    if (client)
        tickClients_.add(client);
    return kResultOk;
}

tresult UController::removeTickClient(ITickClient* client)
{
    FScopedLock lock(idleLock_);
    const int32_t index = tickClients_.indexOf(client);
    if (!client || index < 0)
        return kInvalidArgument;
    tickClients_.removeAt(index);
    return kResultOk;
}

tresult UController::setWaitCursor(bool on)
{
    UDesktop::instance()->setWaitCursor(on);
    return kResultOk;
}

bool UController::isWaitCursor()
{
    UDesktop* desktop = UDesktop::peek();
    return desktop && desktop->isWaitCursor();
}

int32_t UController::showCursor(int32_t step) { return UEventLoop::instance().showCursor(step); }

bool UController::isModalActive()
{
    UDesktop* desktop = UDesktop::peek();
    return (desktop && desktop->getNativeModalCount() > 0) || UEventLoop::instance().countLocalLoops() > 0;
}

uint32_t UController::getTicks() { return UEventLoop::instance().getTicks(); }

bool UController::isEscapePressed()
{
    // Also asked of the keyboard: an Escape whose release went to another program's window is
    // not held any more.
    return lastKey_.type == UKeyType::kEscape && MsEventHandler::instance().isEscapePressed();
}

void UController::sleepMilliseconds(uint32_t milliseconds) { UEventLoop::instance().sleep(milliseconds); }

void UController::waitUntil(uint32_t tick)
{
    // The signed difference makes a tick already past return at once: tick 100 at time 130 gives
    // -30. It also bridges a wrap: tick 10 at time 0xFFFFFFF0 leaves 26.
    const int32_t remaining = int32_t(tick - getTicks());
    if (remaining > 0)
        sleepMilliseconds(uint32_t(remaining));
}

void UController::runUntilClosed(UWindow* window)
{
    if (!window)
        return;
    // Closing may drop the last other reference, and the loop condition still asks the window
    // afterwards.
    IPtr<UWindow> holder(window);
    UEventLoop& loop = UEventLoop::instance();
    const LocalLoopMark mark(loop);
    // As in any modal loop of the platform, the idle pass goes on: posted messages (a posted
    // close among them) arrive also when no main loop runs around this one.
    while (window->isOpen() && !loop.isStopped()) {
        loop.dispatchOne();
        idle(true);
    }
}

// ---- mouse

bool UController::setLastClick(const UPoint& point, uint32_t buttons)
{
    // While isDoubleClick() waits, a press of button bit 1 close by is its second click and leaves
    // the stored click as it is. After a click at (100, 100), (103, 98) counts, while (104, 100)
    // starts a new click.
    if (awaitingSecondPress_ && (buttons & 1) != 0 && std::abs(point.x - clickPoint_.x) <= kDoubleClickDistance &&
        std::abs(point.y - clickPoint_.y) <= kDoubleClickDistance) {
        secondPressArrived_ = true;
        return false;
    }
    clickPoint_ = point;
    clickButtons_ = uint16_t(buttons);
    clickTime_ = getTicks();
    // -1 stands for not yet answered, 1 for a single and 2 for a double click; isDoubleClick()
    // fills it in once per click.
    doubleClickAnswer_ = -1;
    dragStarted_ = false;
    // Lets a waiting isDoubleClick() notice that another click has replaced the one it was asked
    // about.
    ++pressSerial_;
    return true;
}

uint32_t UController::getMouseButtons() { return UEventLoop::instance().getMouseButtons(); }

bool UController::isDoubleClick()
{
    if (doubleClickAnswer_ != -1)
        return doubleClickAnswer_ == 2;
    UEventLoop& loop = UEventLoop::instance();
    const uint32_t serial = pressSerial_;
    // The limit counts from the click, not from this call: with a limit of 500, a call made 200
    // ticks after the click waits at most 300 more.
    const uint32_t limit = loop.getDoubleClickTime();
    awaitingSecondPress_ = true;
    secondPressArrived_ = false;
    while (!secondPressArrived_ && pressSerial_ == serial && loop.getTicks() - clickTime_ < limit) {
        const Point p = loop.getMousePosition();
        if (std::abs(p.x - clickPoint_.x) > kDoubleClickDistance || std::abs(p.y - clickPoint_.y) > kDoubleClickDistance)
            break;
        // The wait depends on this pump: the second press has to reach setLastClick() from inside
        // it to end the loop early.
        yieldStep();
        if (!secondPressArrived_)
            loop.sleep(1);
    }
    awaitingSecondPress_ = false;
    // Another press that was no second click started a click of its own, still unanswered.
    if (pressSerial_ != serial)
        return false;
    doubleClickAnswer_ = secondPressArrived_ ? 2 : 1;
    return secondPressArrived_;
}

bool UController::isDragStarted()
{
    // A drag once started stays so until setLastClick() records a new click.
    if (dragStarted_)
        return true;
    UEventLoop& loop = UEventLoop::instance();
    const uint32_t start = loop.getTicks();
    uint32_t buttons = loop.getMouseButtons();
    // The buttons are no longer those of the click, so it has been released or joined by another
    // button and cannot become a drag.
    if (buttons != clickButtons_)
        return false;
    while (buttons != 0 && buttons == clickButtons_) {
        const bool delayPassed = dragStartDelay_ <= 0 || int32_t(loop.getTicks() - start) > dragStartDelay_;
        const Point p = loop.getMousePosition();
        // A far move starts the drag at once, a near one only after the delay, counted from this
        // call. With a click at x = 100 and a delay of 200, x = 105 has to wait until tick 201,
        // while x = 120 starts it immediately.
        if (!isInside(clickPoint_, kDragFar, p) || (delayPassed && !isInside(clickPoint_, kDragNear, p))) {
            dragStarted_ = true;
            return true;
        }
        yieldStep();
        loop.sleep(1);
        buttons = loop.getMouseButtons();
    }
    return false;
}

// ---- modifiers

uint32_t UController::refreshModifiers()
{
    // Meta is masked out here, although parseModifierNames() and modifierText() know it.
    modifiers_ = UEventLoop::instance().getModifierKeys() & (UModifier::kShift | UModifier::kAlt | UModifier::kCtrl);
    return modifiers_;
}

uint32_t UController::parseModifierNames(const char16_t* text)
{
    if (!text)
        return 0;
    // The names are searched as parts of the text, with case, so separators and order do not
    // matter. "Ctrl" and "Command" give kCtrl, but "Control" gives kMeta; unknown words are
    // ignored.
    const std::u16string_view view(text);
    uint32_t bits = 0;
    if (contains(view, u"Shift"))
        bits |= UModifier::kShift;
    if (contains(view, u"Alt") || contains(view, u"Option"))
        bits |= UModifier::kAlt;
    if (contains(view, u"Ctrl") || contains(view, u"Command"))
        bits |= UModifier::kCtrl;
    if (contains(view, u"Meta") || contains(view, u"Control"))
        bits |= UModifier::kMeta;
    return bits;
}

const char16_t* UController::modifierText(uint32_t bits)
{
    // One buffer is shared by all calls, so the returned pointer is good only until the next call
    // and callers on several threads would disturb each other.
    static std::u16string text;
    static const struct
    {
        uint32_t bit;
        const char16_t* name;
    } kNames[] = {{UModifier::kShift, u"Shift"}, {UModifier::kCtrl, u"Ctrl"}, {UModifier::kAlt, u"Alt"}, {UModifier::kMeta, u"Meta"}};
    text.clear();
    // The order comes from the table, not from the bits: Ctrl with Shift gives "Shift+Ctrl". No
    // known bit gives an empty text, never null.
    for (const auto& entry : kNames) {
        if ((bits & entry.bit) == 0)
            continue;
        if (!text.empty())
            text += u'+';
        text += entry.name;
    }
    return text.c_str();
}

// ---- keys

bool UController::isModifierKeyOnly(const UKeyCode& key)
{
    return key.character == 0 &&
           (key.type == UKeyType::kShiftKey || key.type == UKeyType::kControlKey || key.type == UKeyType::kAltKey);
}

bool UController::waitForKeyRelease(const UKeyCode& key)
{
    return MsEventHandler::instance().waitKeyRelease(key);
}

void UController::addKeyboardHook(IKeyboardHook* hook)
{
    // The newest hook goes to the front and is asked first. The list holds plain pointers, so a
    // hook has to be removed before it is destroyed.
    if (hook)
        keyHooks_.insert(keyHooks_.begin(), hook);
}

void UController::removeKeyboardHook(IKeyboardHook* hook)
{
    auto found = std::find(keyHooks_.begin(), keyHooks_.end(), hook);
    if (found != keyHooks_.end())
        keyHooks_.erase(found);
}

namespace {

// The view under the mouse in the hover window and its parents, innermost first, until one
// takes the key.
bool offerToViewUnderMouse(const UKeyCode& key, bool down)
{
    UDesktop* desktop = UDesktop::peek();
    UWindow* hover = desktop ? desktop->getHoverWindow() : nullptr;
    if (!hover)
        return false;
    // A key handler may close the window, so it is held while its views are asked.
    IPtr<UWindow> holder(hover);
    const Point screen = UEventLoop::instance().getMousePosition();
    const UPoint client(hover->screenToClient(screen));
    UView* view = hover->findViewAt(client, true, nullptr);
    // Where no view lies under the mouse, the window itself is asked.
    if (!view)
        view = hover;
    for (; view; view = view->getParent()) {
        if (down ? view->keyDown(key) : view->keyUp(key))
            return true;
    }
    return false;
}

// A key of the main keyboard that types a visible character, with no Control, Alt or Meta held.
// The named keys (Space, the keypad, function keys) are no typing keys: they keep their key
// commands while a text control has the focus.
bool isTypingKey(const UKeyCode& key)
{
    // A letter with Shift passes, the same letter with Ctrl does not. The test for a character
    // above the blank leaves out Space and the control characters, and 0x7F is Delete.
    const bool characterKey = key.type == UKeyType::kNone || key.type >= UKeyType::kCharacterKey;
    return characterKey && key.character > u' ' && key.character != 0x7F &&
           (key.modifiers & (UModifier::kCtrl | UModifier::kAlt | UModifier::kMeta)) == 0;
}

// Escape, Return and Enter without modifiers: the keys that close a window with kCloseKeys.
bool isCloseKey(const UKeyCode& key)
{
    return key.modifiers == 0 &&
           (key.type == UKeyType::kEscape || key.type == UKeyType::kReturn || key.type == UKeyType::kEnter);
}

bool offerToWindowOfKind(UDesktop* desktop, int32_t kind, const UKeyCode& key, bool down)
{
    UWindow* window = desktop ? desktop->findWindowByType(kind) : nullptr;
    if (!window)
        return false;
    IPtr<UWindow> holder(window);
    return down ? window->keyDown(key) : window->keyUp(key);
}

} // namespace

bool UController::keyDown(const UKeyCode& key)
{
    // Remembered before anyone is asked, so isEscapePressed() and setApplicationActive() know the
    // held key even when a hook takes it.
    lastKey_ = key;
    if (InputHookRegistry* registry = InputHookRegistry::get(); registry && registry->keyDown(key))
        return true;
    // Walks a copy, because a hook may add or remove hooks while it is called and would invalidate
    // the iterators of the member.
    const std::vector<IKeyboardHook*> hooks(keyHooks_);
    for (IKeyboardHook* hook : hooks) {
        // A hook removed by an earlier one is not asked.
        if (std::find(keyHooks_.begin(), keyHooks_.end(), hook) != keyHooks_.end() && hook->onKeyDown(key))
            return true;
    }
    if (isModifierKeyOnly(key) && offerToViewUnderMouse(key, true))
        return true;
    UDesktop* desktop = UDesktop::peek();
    if (desktop) {
        if (UView* focus = desktop->getFocusView()) {
            IPtr<UView> holder(focus);
            if (focus->keyDown(key))
                return true;
            // What is typed into a text control is text, also where the control has no use for it.
            if (focus == desktop->getFocusedTextControl() && isTypingKey(key))
                return true;
        }
        // Comes after the focus view, so a control that uses such a key itself gets it first.
        if (desktop->handleFocusKey(key))
            return true;
        // A panel is never offered keys as a document window is: one whose style gives it the
        // close keys takes them here, when its focus view left them.
        UWindow* active = desktop->getActiveWindow();
        if (active && active->getWindowKind() == 1 && (active->getStyleFlags() & UWindow::kCloseKeys) &&
            isCloseKey(key)) {
            IPtr<UWindow> holder(active);
            if (active->keyDown(key))
                return true;
        }
    }
    // Windows of kinds 2 and 3 come before the modal test below, so they are offered keys also
    // while a native modal window is up.
    if (offerToWindowOfKind(desktop, 2, key, true) || offerToWindowOfKind(desktop, 3, key, true))
        return true;
    UApplication* application = UApplication::getApplication();
    // Under a native modal window the key skips the document window, the menu bar and kind 4 and
    // goes straight to the application.
    if (desktop && desktop->getNativeModalCount() > 0)
        return application && application->handleKey(key);
    if (offerToWindowOfKind(desktop, 0, key, true))
        return true;
    // Behind the front document window its menu bar's shortcuts.
    if (menuBar_ && desktop && desktop->findWindowByType(0)) {
        // A shortcut may lead to setMenuBar(), which releases the old bar while its handleKey() is
        // still running.
        IPtr<UMenuBar> bar(menuBar_);
        if (bar->handleKey(key))
            return true;
    }
    if (offerToWindowOfKind(desktop, 4, key, true))
        return true;
    return application && application->handleKey(key);
}

bool UController::keyUp(const UKeyCode& key)
{
    // Cleared before the key is offered, so isEscapePressed() is already false for whoever handles
    // the release.
    lastKey_ = UKeyCode();
    if (InputHookRegistry* registry = InputHookRegistry::get(); registry && registry->keyUp(key))
        return true;
    const std::vector<IKeyboardHook*> hooks(keyHooks_);
    for (IKeyboardHook* hook : hooks) {
        if (std::find(keyHooks_.begin(), keyHooks_.end(), hook) != keyHooks_.end() && hook->onKeyUp(key))
            return true;
    }
    if (isModifierKeyOnly(key) && offerToViewUnderMouse(key, false))
        return true;
    UDesktop* desktop = UDesktop::peek();
    if (desktop) {
        if (UView* focus = desktop->getFocusView()) {
            IPtr<UView> holder(focus);
            if (focus->keyUp(key))
                return true;
        }
    }
    // A release takes a shorter way than a press: the menu bar, the windows of kind 4 and the
    // application are not offered it.
    return offerToWindowOfKind(desktop, 2, key, false) || offerToWindowOfKind(desktop, 3, key, false) ||
           offerToWindowOfKind(desktop, 0, key, false);
}

// ---- activation

namespace {

const ConstString kRestoreVisible("RestoreVisible");

// The floating windows (kind 1) leave the screen with the application and come back with it:
// the shown ones are hidden and marked, the marked ones shown again, except one that belongs
// to another document window than the active one.
void showFloatingWindows(bool active)
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    // Collected and held first, since hiding and showing windows may change the desktop's list or
    // drop a window.
    std::vector<IPtr<UWindow>> floating;
    for (UWindow* window : desktop->getWindows())
        if (window->getWindowKind() == 1 && window->isOpen())
            floating.emplace_back(window);
    UWindow* document = desktop->getActiveWindow();
    for (const IPtr<UWindow>& window : floating) {
        if (!active) {
            // Only windows on screen get the mark, so one that was hidden before stays hidden when
            // the application comes back.
            if (window->isVisible()) {
                window->hide();
                window->setInt(kRestoreVisible, 1);
            }
            continue;
        }
        FStringIDAttribute* mark = window->find(kRestoreVisible);
        if (window->isVisible() || !mark || mark->getInt() <= 0)
            continue;
        UWindow* owner = window->getOwner();
        // The skipped window keeps its mark, so a later activation with its own document window in
        // front can still show it.
        if (owner && owner->getWindowKind() == 0 && document && document->getWindowKind() == 0 && owner != document)
            continue;
        window->FAttributeList::remove(kRestoreVisible);
        window->show();
    }
}

} // namespace

void UController::setApplicationActive(bool active)
{
    UApplication* application = UApplication::getApplication();
    // A repeated notice changes nothing; running it twice would send the activation calls again.
    if (!application || active == applicationActive_)
        return;
    showFloatingWindows(active);
    applicationActive_ = active;
    if (!active) {
        modifiers_ = 0;
        // The release of a key held now may go to another program, so it is played here, or hooks
        // and views would go on taking the key as held.
        if (!lastKey_.isEmpty()) {
            // A copy is needed: keyUp() takes a reference and clears lastKey_ first, so passing
            // the member would offer an empty key.
            const UKeyCode held = lastKey_;
            keyUp(held);
        }
    }
    application->onActivate(active);
    if (UDesktop* desktop = UDesktop::peek())
        desktop->windowActivated(active);
}

} // namespace vorn
