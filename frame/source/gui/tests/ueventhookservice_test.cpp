// Tests of the event hook service: its class record, its place among the window layer's input
// hooks, window input handed to input handlers until one consumes it, and the broadcaster.
#include "gui/ueventhookservice.h"

#include "base/classfactory.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/tests/activityrecorder.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

// Writes down every call ("w" for the window's IWindow); answers 0 (consumed) to the consumable events when told to. Counted
// for real, so that the service's references can be checked.
class LoggingHandler : public FObject, public IInputHandler
{
public:
    explicit LoggingHandler(std::string name) : name_(std::move(name)) {}

    // Both bases declare these three methods. Forwarding them to FObject gives the handler one
    // reference count, whichever base a caller uses.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    tresult onMouseDown(IWindow* window, int32_t x, int32_t y, uint16_t buttons) override
    {
        return note("down", window, x, y, buttons);
    }
    tresult onMouseUp(IWindow* window, int32_t x, int32_t y, uint16_t buttons) override
    {
        return note("up", window, x, y, buttons);
    }
    // Passes 0 for the buttons, which makes note() leave the number out of the line.
    tresult onMouseMove(IWindow* window, int32_t x, int32_t y) override { return note("move", window, x, y, 0); }
    tresult onMouseWheel(IWindow* window, int32_t x, int32_t y, int32_t distance1, int32_t distance2) override
    {
        log->push_back(name_ + " wheel " + mark(window) + " " + std::to_string(x) + "," +
                       std::to_string(y) + " " + std::to_string(distance1) + "/" + std::to_string(distance2));
        return consumes ? kResultOk : kResultFalse;
    }
    // The outcome of note() is dropped on purpose: a move, a size change or a shown state is a
    // notification, so consumes has no influence on the answer.
    tresult onWindowMoved(IWindow* window, int32_t left, int32_t top) override
    {
        note("moved", window, left, top, 0);
        return kResultOk;
    }
    tresult onWindowSized(IWindow* window, int32_t width, int32_t height) override
    {
        note("sized", window, width, height, 0);
        return kResultOk;
    }
    tresult onWindowShown(IWindow* window, bool shown) override
    {
        log->push_back(name_ + (shown ? " shown " : " closed ") + mark(window));
        return kResultOk;
    }
    tresult onKeyDown(char16_t character, uint8_t key, uint8_t modifiers) override
    {
        // std::to_string turns the character into its decimal code, so u'a' is logged as 97.
        log->push_back(name_ + " key " + std::to_string(character) + "/" + std::to_string(key) + "/" +
                       std::to_string(modifiers));
        // The call is logged before the handler takes itself out of the service, so the test can
        // see that the key arrived and then examine the removal made in the middle of the
        // service's round.
        if (removeOnKey)
            UEventHookService::instance(false)->removeInputHandler(this);
        return consumes ? kResultOk : kResultFalse;
    }
    tresult onKeyUp(char16_t, uint8_t, uint8_t) override
    {
        // Only the name is written, without key data, so tests of releases can compare who was
        // asked but not what was passed.
        log->push_back(name_ + " keyup");
        return consumes ? kResultOk : kResultFalse;
    }

    // Points to the log of the fixture and is used without a check. A handler has to get it, as
    // make() does, before it is added to the service.
    std::vector<std::string>* log = nullptr;
    bool consumes = false;
    bool removeOnKey = false;

private:
    // Shared form of the mouse, move and size lines: name, event, window mark, two numbers, and
    // the buttons only when they are not 0. A press at 20, 30 with button 1 becomes "first down w
    // 20,30 1".
    tresult note(const char* what, IWindow* window, int32_t a, int32_t b, uint16_t buttons)
    {
        log->push_back(name_ + " " + what + " " + mark(window) + " " + std::to_string(a) + "," +
                       std::to_string(b) + (buttons ? " " + std::to_string(buttons) : std::string()));
        return consumes ? kResultOk : kResultFalse;
    }

    // "w" for a window's own IWindow, "null" for none, "?" for any other object.
    static std::string mark(IWindow* window)
    {
        if (!window)
            return "null";
        // The round trip through UWindow distinguishes the window's own interface from another
        // object that merely leads back to the same window; that one is marked "?".
        UWindow* behind = UWindow::fromInterface(window);
        return behind && behind->asWindowInterface() == window ? "w" : "?";
    }

    std::string name_;
};

class EventHookService : public HeadlessTest
{
protected:
    // The service is a single object shared by the whole test program, so each test has to start
    // with an empty handler list. Otherwise the counts and logs below would include foreign
    // entries.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        service = UEventHookService::instance(true);
        ASSERT_NE(service, nullptr);
        ASSERT_EQ(service->countInputHandlers(), 0) << "no handler is left over by another test";
        first = make("first");
        second = make("second");
    }
    void TearDown() override
    {
        // A handler can be listed more than once, and each call removes one entry, so the loop
        // runs until the service no longer finds it. Without this the service would keep handlers
        // whose log pointer refers to a destroyed fixture.
        while (service->removeInputHandler(first) == kResultOk) {
        }
        while (service->removeInputHandler(second) == kResultOk) {
        }
        HeadlessTest::TearDown();
    }
    // All handlers made here write into the same log, so its order shows which handler was asked
    // first.
    IPtr<LoggingHandler> make(const char* name)
    {
        auto handler = IPtr<LoggingHandler>::adopt(new LoggingHandler(name));
        handler->log = &log;
        return handler;
    }

    // Not counted by the fixture; the pointer comes from instance() and is not released here.
    UEventHookService* service = nullptr;
    IPtr<LoggingHandler> first;
    IPtr<LoggingHandler> second;
    std::vector<std::string> log;
};

// A view that counts the presses it is given.
class PressView : public UView
{
public:
    explicit PressView(const URect& frame) : UView(frame, ConstString("press")) {}
    // Answers that the press was taken, and counts only presses that no input handler consumed
    // before they got to the views.
    bool mouseDown(const UPoint&) override
    {
        ++downs;
        return true;
    }
    int downs = 0;
};

} // namespace

TEST_F(EventHookService, ClassRecordAnswersTheOneServiceByItsIdentifier)
{
    // The interface identifier also serves as the class identifier. The factory hands out the
    // existing service rather than a new object, which the pointer comparisons below confirm for
    // both of its interfaces.
    FUnknown* made = ClassFactory::instance()->createInstance(IEventHookRegistry::iid().data());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, static_cast<IEventHookRegistry*>(service));
    auto broadcast = queryInterface<IActivityBroadcaster>(made);
    EXPECT_EQ(broadcast.get(), static_cast<IActivityBroadcaster*>(service));
    auto registry = queryInterface<IEventHookRegistry>(broadcast.get());
    EXPECT_EQ(registry.get(), static_cast<IEventHookRegistry*>(service));
    // Gives back the reference that came with createInstance. The service must outlive it, since
    // it does not belong to this caller.
    made->release();
    EXPECT_EQ(UEventHookService::instance(false), service) << "the caller's reference was an added one";
}

TEST_F(EventHookService, IsAnInputHookExactlyWhileItHasAnInputHandler)
{
    // Other parts of the program may hold hooks of their own.
    const int32_t others = InputHookRegistry::get() ? InputHookRegistry::get()->countHooks() : 0;
    // The count is taken as a base because the fixture's own pointer already holds a reference;
    // only the change by one matters.
    const int32_t count = first->getRefCount();
    EXPECT_EQ(service->addInputHandler(first), kResultOk);
    EXPECT_EQ(first->getRefCount(), count + 1) << "the entry holds a reference";
    ASSERT_NE(InputHookRegistry::get(), nullptr);
    EXPECT_EQ(InputHookRegistry::get()->countHooks(), others + 1);
    EXPECT_EQ(service->addInputHandler(second), kResultOk);
    // The service registers itself once, with its first handler. A second handler adds an entry to
    // the service's list but no further hook.
    EXPECT_EQ(InputHookRegistry::get()->countHooks(), others + 1);
    EXPECT_EQ(service->removeInputHandler(first), kResultOk);
    EXPECT_EQ(first->getRefCount(), count);
    ASSERT_NE(InputHookRegistry::get(), nullptr);
    // One handler is left, so the service must stay registered. It leaves the registry only with
    // the removal of the last one.
    EXPECT_EQ(InputHookRegistry::get()->countHooks(), others + 1);
    EXPECT_EQ(service->removeInputHandler(second), kResultOk);
    // get() answers null when there are no hooks, so the count can be read only if others remain.
    if (others == 0)
        EXPECT_EQ(InputHookRegistry::get(), nullptr) << "the service was the registry's only hook";
    else
        EXPECT_EQ(InputHookRegistry::get()->countHooks(), others);

    EXPECT_EQ(service->removeInputHandler(second), kInvalidArgument);
    EXPECT_EQ(service->addInputHandler(nullptr), kInvalidArgument);
    EXPECT_EQ(service->removeInputHandler(nullptr), kInvalidArgument);
    EXPECT_EQ(service->countInputHandlers(), 0);
}

TEST_F(EventHookService, PressTakenByTheFirstHandlerReachesNeitherTheSecondNorTheViews)
{
    UWindow* window = makeWindow(200, 100);
    PressView* view = new PressView(URect(0, 0, 200, 100));
    window->addView(view);
    ASSERT_TRUE(window->open());
    // Added after the window was opened, so no "shown" line precedes the presses in the log.
    service->addInputHandler(first);
    service->addInputHandler(second);

    window->onMouseEvent(UWindow::kMouseDown, UPoint(20, 30), 1, 0);
    EXPECT_EQ(view->downs, 1) << "nobody consumed the press";
    EXPECT_EQ(log, (std::vector<std::string>{"first down w 20,30 1", "second down w 20,30 1"}));

    log.clear();
    first->consumes = true;
    // The release and the second press are both consumed by the first handler. Two log lines in
    // all therefore prove that the second handler heard neither.
    window->onMouseEvent(UWindow::kMouseUp, UPoint(20, 30), 0, 0);
    window->onMouseEvent(UWindow::kMouseDown, UPoint(40, 50), 4, 0);
    EXPECT_EQ(view->downs, 1) << "the window treats the consumed press as handled";
    ASSERT_EQ(log.size(), 2u);
    // Only the start of the line is compared, which leaves open whether a button number follows.
    EXPECT_EQ(log[0].rfind("first up w 20,30", 0), 0u) << log[0];
    EXPECT_EQ(log[1], "first down w 40,50 4");
    window->close();
    window->release();
}

TEST_F(EventHookService, WindowNotificationsReachEveryHandlerWithPositionAndSize)
{
    UWindow* window = makeWindow(200, 100);
    // Set to show that consuming does not matter here: the second entry still hears each
    // notification, unlike a press, which would stop at the first.
    first->consumes = true;
    // Added before the window opens so that the "shown" notification is caught too. Each event
    // goes to both entries before the next event follows.
    service->addInputHandler(first);
    service->addInputHandler(first);
    ASSERT_TRUE(window->open());
    window->setPosition(UPoint(150, 250));
    window->setSize(UPoint(300, 120));
    window->close();
    EXPECT_EQ(log, (std::vector<std::string>{"first shown w", "first shown w", "first moved w 150,250",
                                             "first moved w 150,250", "first sized w 300,120",
                                             "first sized w 300,120", "first closed w", "first closed w"}))
        << "a handler listed twice hears every notification twice";
    window->release();
}

TEST_F(EventHookService, MouseMovesCarryTheWindowsLastMousePositionOrZero)
{
    UWindow* window = makeWindow(200, 100);
    ASSERT_TRUE(window->open());
    service->addInputHandler(first);
    window->onMouseEvent(UWindow::kMouseMoved, UPoint(7, 9), 0, 0);
    ASSERT_FALSE(log.empty());
    // Only the last line is compared, so the test allows for additional moves before it.
    EXPECT_EQ(log.back(), "first move w 7,9");

    log.clear();
    EXPECT_FALSE(service->onMouseTrack(nullptr)) << "no window: nobody is asked";
    EXPECT_TRUE(log.empty());
    // This window was never opened and has had no mouse event, so it has no position to report.
    // The handler is still asked, with 0, 0.
    UWindow* fresh = makeWindow(50, 50);
    EXPECT_FALSE(service->onMouseTrack(fresh));
    EXPECT_EQ(log, std::vector<std::string>{"first move w 0,0"}) << "a window that cannot tell gives 0, 0";
    fresh->release();
    window->close();
    window->release();
}

TEST_F(EventHookService, KeysStopAtTheFirstHandlerThatConsumesThem)
{
    struct Case
    {
        bool firstConsumes;
        bool secondConsumes;
        bool taken;
        std::vector<std::string> heard;
    };
    // The three parts are character 0, the return key and modifiers 2, in the order in which
    // onKeyDown of the handler writes them.
    const std::string heard = " key 0/" + std::to_string(UKeyType::kReturn) + "/2";
    // The second row has the key taken by the last handler, after both have heard it. In the third
    // row the first handler takes it and the second is not asked.
    const Case cases[] = {
        {false, false, false, {"first" + heard, "second" + heard}},
        {false, true, true, {"first" + heard, "second" + heard}},
        {true, false, true, {"first" + heard}},
    };
    service->addInputHandler(first);
    service->addInputHandler(second);
    const UKeyCode key(0, UKeyType::kReturn, 2);
    for (const Case& c : cases) {
        log.clear();
        first->consumes = c.firstConsumes;
        second->consumes = c.secondConsumes;
        EXPECT_EQ(InputHookRegistry::get()->keyDown(key), c.taken);
        EXPECT_EQ(log, c.heard);
        log.clear();
        // A release is logged without key data, so the number of lines is compared: two when the
        // first handler lets it pass, one when it consumes it.
        EXPECT_EQ(service->onKeyUp(key), c.taken);
        EXPECT_EQ(log.size(), c.heard.size()) << "releases stop where presses do";
    }
}

TEST_F(EventHookService, WheelTurnsArriveInWholeStepsHorizontalFirst)
{
    struct Case
    {
        double horizontal;
        double vertical;
        const char* heard;
    };
    // Fractions are cut towards zero, so 1.9 becomes 1 and -2.7 becomes -2. A turn of half a step
    // still arrives, as 0/0. A value beyond the integer range is limited: 1e12 arrives as
    // 2147483647.
    const Case cases[] = {
        {1.9, -2.7, "first wheel w 3,4 1/-2"},
        {-0.5, 0.5, "first wheel w 3,4 0/0"},
        {0.0, 1e12, "first wheel w 3,4 0/2147483647"},
    };
    UWindow* window = makeWindow(100, 100);
    service->addInputHandler(first);
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(InputHookRegistry::get()->wheel(window, 3, 4, c.horizontal, c.vertical));
        EXPECT_EQ(log, std::vector<std::string>{c.heard});
    }
    log.clear();
    first->consumes = true;
    // A wheel turn without a window is passed on with null, whereas a mouse move without one is
    // not passed on at all.
    EXPECT_TRUE(service->onWheel(nullptr, 1, 2, 1, 1));
    service->onWindowShown(nullptr, true);
    EXPECT_EQ(log, (std::vector<std::string>{"first wheel null 1,2 1/1", "first shown null"}));
    window->release();
}

TEST_F(EventHookService, HandlerRemovingItselfDuringAKeyStaysAliveForItsCall)
{
    auto leaving = make("leaving");
    leaving->removeOnKey = true;
    service->addInputHandler(leaving);
    service->addInputHandler(second);
    // Taken after the handler was added, so it includes the reference of the service's entry; that
    // is the one missing after the call.
    const int32_t count = leaving->getRefCount();
    leaving->removeOnKey = true;
    // The list shrinks while the service is going through it. The second handler must neither be
    // skipped nor called twice.
    service->onKeyDown(UKeyCode(u'a', 0, 0));
    EXPECT_EQ(leaving->getRefCount(), count - 1);
    EXPECT_EQ(service->countInputHandlers(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"leaving key 97/0/0", "second key 97/0/0"}))
        << "the handler after the leaving one still hears the key";
}

TEST_F(EventHookService, BroadcasterExistsWhileObserversListenAndReachesEach)
{
    ASSERT_EQ(UEventHookService::broadcaster, nullptr) << "no observer is left over by another test";
    {
        // The recorder adds itself as an observer when it is built, which makes the static
        // broadcaster pointer non-null. Code that reports activity has to check this pointer
        // first.
        hooktest::ActivityRecorder one;
        ASSERT_NE(UEventHookService::broadcaster, nullptr);
        {
            hooktest::ActivityRecorder two;
            UEventHookService::broadcaster->commandExecuted("Edit", "Cut", u"Cut");
            UEventHookService::broadcaster->triggerEvent("remoteTrigger", 42);
            EXPECT_EQ(two.heard, (std::vector<std::string>{"command:Edit/Cut/Cut", "trigger:remoteTrigger/42"}));
        }
        EXPECT_NE(UEventHookService::broadcaster, nullptr);
        // The inner recorder is gone by now, and the remaining one keeps the pointer set. It has
        // heard the two earlier events as well as this one.
        UEventHookService::broadcaster->actionRecorded("Edit", "Set", u"Set", u"cell");
        EXPECT_EQ(one.heard, (std::vector<std::string>{"command:Edit/Cut/Cut", "trigger:remoteTrigger/42",
                                                       "action:Edit/Set/Set/cell"}));
    }
    EXPECT_EQ(UEventHookService::broadcaster, nullptr) << "the last observer left";
    hooktest::ActivityRecorder notListed;
    // The recorder was listed by its own constructor, so the first removal succeeds and the second
    // finds no entry.
    EXPECT_EQ(service->removeActivityObserver(&notListed), kResultOk);
    EXPECT_EQ(service->removeActivityObserver(&notListed), kInvalidArgument);
    EXPECT_EQ(service->addActivityObserver(nullptr), kInvalidArgument);
    EXPECT_EQ(UEventHookService::broadcaster, nullptr);
}

TEST(EventHookServiceExit, RequestsAfterTheSingletonsWereReleasedAnswerNull)
{
    // The statement runs in a child process, so releasing the singletons there cannot disturb the
    // other tests. Its verdict comes back as the exit code, 0 for success.
    EXPECT_EXIT(
        {
            const MetaClass* record = ClassFactory::instance()->findById(IEventHookRegistry::iid().data());
            hooktest::ActivityRecorder* observer = new hooktest::ActivityRecorder;
            destroySingletons();
            const bool gone = record && UEventHookService::instance(false) == nullptr &&
                              UEventHookService::instance(true) == nullptr && record->create() == nullptr &&
                              UEventHookService::broadcaster == nullptr;
            delete observer;
            std::_Exit(gone ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace vorn
