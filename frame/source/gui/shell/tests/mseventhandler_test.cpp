// Tests of the platform event handler: native key messages reach the key dispatch, wheel turns
// reach the view under the pointer, the input state it reports, and the signals that end the
// session.
#include "gui/shell/mseventhandler.h"

#include "gui/app/uapplication.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/udocwindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace vorn {

namespace {

using shelltest::KeyRecorder;
using shelltest::ShellTest;

// A view that takes wheel turns: it keeps the distance of each "Wheel" message and answers 1, so a
// test can check both the answer and the amount.
class WheelTaker : public UView
{
public:
    explicit WheelTaker(const URect& frame) : UView(frame, ConstString("wheel")) {}
    int64_t notify(FMessage* message) override
    {
        // The null test comes first because isId is called through the pointer; a null message
        // goes to the base class with the other messages.
        if (!message || !message->isId("Wheel"))
            return UView::notify(message);
        distances.push_back(message->getFloat("Distance"));
        return 1;
    }
    std::vector<double> distances;
};

using EventHandlerTest = ShellTest;

TEST_F(EventHandlerTest, KeyMessagesGoToTheKeyDispatchAndOthersAreLeft)
{
    // The hook is a local object, so it is removed again below, before it goes out of scope and
    // leaves the controller a dangling pointer.
    KeyRecorder recorder;
    controller().addKeyboardHook(&recorder);
    MsEventHandler& handler = MsEventHandler::instance();
    const struct
    {
        uint32_t message;
        bool taken;
    } cases[] = {{MsEventHandler::kKeyDown, true}, {MsEventHandler::kKeyUp, true}, {MsEventHandler::kSysKeyDown, true},
                 {MsEventHandler::kSysKeyUp, true}, {0x0200, false}, {0x0102, false}};
    for (const auto& c : cases) {
        MsMessage message;
        message.message = c.message;
        message.wParam = 'A';
        EXPECT_EQ(handler.filterKeyMessage(message), c.taken) << c.message;
    }
    // Of the six messages, the plain and the system key down make the two downs, their key ups the
    // two ups, and the two messages left alone reach no hook.
    ASSERT_EQ(recorder.downs.size(), 2u);
    ASSERT_EQ(recorder.ups.size(), 2u);
    EXPECT_EQ(recorder.downs[0].character, u'a');
    MsMessage escape;
    escape.message = MsEventHandler::kKeyDown;
    escape.wParam = shelltest::kVkEscape;
    EXPECT_TRUE(handler.filterKeyMessage(escape));
    EXPECT_EQ(recorder.downs.back().type, UKeyType::kEscape);
    controller().removeKeyboardHook(&recorder);
    EXPECT_TRUE(handler.isTypeOf("MsEventHandler"));
    void* answer = nullptr;
    EXPECT_EQ(handler.queryInterface(MsEventHandler::iid().data(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<FUnknown*>(&handler));
}

TEST_F(EventHandlerTest, WheelTurnsReachTheViewUnderThePointerInWholeNotches)
{
    IPtr<UWindow> window(new UWindow(URect(100, 100, 300, 300), ConstString("w")));
    // The view fills the 200 x 200 window, so the point (50, 50) lies on it.
    auto* taker = new WheelTaker(URect(0, 0, 200, 200));
    window->addView(taker);
    ASSERT_TRUE(window->open());
    MsEventHandler& handler = MsEventHandler::instance();
    const Point inside = window->clientToScreen(Point(50, 50));
    // The handler sends a turn to the window the pointer was last moved over, so before the first
    // mouse move even two whole notches have no receiver.
    EXPECT_FALSE(handler.handleMouseWheel(240, UPoint(inside))) << "no hover window yet";
    display().injectMouseMove(inside);
    // A notch is 120 units and the fraction is cut: 250 gives 2, 100 gives none and no message,
    // -130 gives -1. Were the leftover 10 and 100 carried over, the -130 would come to -20 and no
    // notch.
    EXPECT_TRUE(handler.handleMouseWheel(250, UPoint(inside)));
    EXPECT_FALSE(handler.handleMouseWheel(100, UPoint(inside))) << "less than a notch";
    ASSERT_EQ(taker->distances.size(), 1u);
    EXPECT_DOUBLE_EQ(taker->distances[0], 2.0);
    EXPECT_TRUE(handler.handleMouseWheel(-130, UPoint(inside)));
    EXPECT_DOUBLE_EQ(taker->distances.back(), -1.0);
    window->cancel();
}

TEST_F(EventHandlerTest, InputStateAndActivationFollowThePlatform)
{
    MsEventHandler& handler = MsEventHandler::instance();
    EXPECT_EQ(handler.getModifiers(), 0u);
    display().injectKey(0x10, true);
    display().injectKey(0x11, true);
    EXPECT_EQ(handler.getModifiers(), 5u) << "Shift and Ctrl";
    display().injectKey(0x10, false);
    display().injectKey(0x11, false);
    EXPECT_FALSE(handler.isEscapePressed());
    display().injectKey(shelltest::kVkEscape, true);
    EXPECT_TRUE(handler.isEscapePressed());
    display().injectKey(shelltest::kVkEscape, false);

    struct Application : UApplication
    {
        void onActivate(bool active) override { told.push_back(active); }
        std::vector<bool> told;
    };
    // adopt takes over the reference that new gives, so the application ends with this scope.
    IPtr<Application> application = IPtr<Application>::adopt(new Application());
    handler.applicationActivated(false);
    EXPECT_FALSE(controller().isApplicationActive());
    handler.applicationActivated(true);
    EXPECT_TRUE(controller().isApplicationActive());
    EXPECT_EQ(application->told, (std::vector<bool>{false, true}));
}

} // namespace

// Deactivation hides each visible panel and marks it with "RestoreVisible"; activation shows the
// marked ones and removes the mark. The mark tells a panel the handler hid from one that was
// hidden already.
TEST_F(EventHandlerTest, FloatingWindowsHideWhileTheApplicationIsInactiveAndReturnAfter)
{
    struct Application : UApplication
    {
    };
    IPtr<Application> application = IPtr<Application>::adopt(new Application());
    MsEventHandler& handler = MsEventHandler::instance();
    // Starting from active makes the first deactivation below a real change, since a repeated
    // state does nothing.
    handler.applicationActivated(true);
    IPtr<UPanel> shown = IPtr<UPanel>::adopt(new UPanel(URect(10, 10, 110, 60), 0, ConstString("shown")));
    IPtr<UPanel> hidden = IPtr<UPanel>::adopt(new UPanel(URect(10, 100, 110, 150), 0, ConstString("hidden")));
    IPtr<UWindow> document = IPtr<UWindow>::adopt(new UWindow(URect(200, 10, 400, 200), ConstString("document")));
    ASSERT_TRUE(shown->open());
    ASSERT_TRUE(hidden->open());
    ASSERT_TRUE(document->open());
    hidden->hide();

    handler.applicationActivated(false);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_NE(shown->find(ConstString("RestoreVisible")), nullptr);
    EXPECT_EQ(hidden->find(ConstString("RestoreVisible")), nullptr) << "a panel hidden before stays unmarked";
    EXPECT_TRUE(document->isVisible()) << "only floating windows leave";
    // The panel is already invisible here, so its mark has to survive this call, or the activation
    // below would not bring it back.
    handler.applicationActivated(false);
    EXPECT_FALSE(shown->isVisible()) << "no change, nothing done";

    handler.applicationActivated(true);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->find(ConstString("RestoreVisible")), nullptr);
    EXPECT_FALSE(hidden->isVisible()) << "the user's hidden panel stays hidden";
    shown->close();
    hidden->close();
    document->close();
}

TEST_F(EventHandlerTest, WhileTheControllerQuitsActivationChangesNothing)
{
    struct Application : UApplication
    {
    };
    IPtr<Application> application = IPtr<Application>::adopt(new Application());
    MsEventHandler& handler = MsEventHandler::instance();
    handler.applicationActivated(true);
    // The quit has to be under way before the deactivation: the handler then leaves both the
    // controller's active state and the panels alone.
    ASSERT_TRUE(controller().requestQuit(false));
    // A panel that is still open while the program ends keeps its state for the layout saved last.
    IPtr<UPanel> panel = IPtr<UPanel>::adopt(new UPanel(URect(10, 10, 110, 60), 0, ConstString("panel")));
    ASSERT_TRUE(panel->open());
    handler.applicationActivated(false);
    EXPECT_TRUE(controller().isApplicationActive());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->find(ConstString("RestoreVisible")), nullptr);
    panel->close();
}

// The terminal closing ends the session as the session manager and Control+C do; an end signal
// the starter ignored (a hang-up under "nohup", an interrupt in a script's background job)
// stays ignored, also once a first end signal was taken.
TEST_F(EventHandlerTest, EndSignalsAreCaughtAndOnesIgnoredAtTheStartStayIgnored)
{
    const struct
    {
        int signal;
        bool ignoredBefore;
        bool caught;
    } cases[] = {
        {SIGTERM, false, true},
        {SIGINT, false, true},
        {SIGHUP, false, true},
        {SIGHUP, true, false},
        {SIGINT, true, false},
        {SIGTERM, true, false},
    };
    // With a null new action sigaction just reads the current one, so asking does not change what
    // is tested.
    auto disposition = [](int signal) {
        struct sigaction current{};
        ::sigaction(signal, nullptr, &current);
        return current.sa_handler;
    };
    auto isCaught = [&](int signal) { return disposition(signal) != SIG_DFL && disposition(signal) != SIG_IGN; };
    auto isIgnored = [&](int signal) { return disposition(signal) == SIG_IGN; };
    MsEventHandler& handler = MsEventHandler::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        // The disposition the test run had is kept and put back at the end of the row, so that
        // later tests find it unchanged.
        struct sigaction before{};
        ::sigaction(c.signal, nullptr, &before);
        // This stands for what the starter left. It must come before catchEndSignals, which
        // decides by it whether to catch the signal.
        std::signal(c.signal, c.ignoredBefore ? SIG_IGN : SIG_DFL);
        handler.catchEndSignals();
        EXPECT_EQ(isCaught(c.signal), c.caught);
        EXPECT_EQ(isIgnored(c.signal), !c.caught);
        // A first end signal leaves the next one to end the process, and an ignored one ignored.
        std::raise(SIGTERM);
        // In the row with SIGHUP ignored, the raised SIGTERM is the first end signal and SIGHUP
        // must still be ignored after it. Putting every end signal back to its default at that
        // point would fail here.
        EXPECT_EQ(isIgnored(c.signal), !c.caught);
        handler.releaseEndSignals();
        EXPECT_EQ(isIgnored(c.signal), c.ignoredBefore) << "the disposition before is back";
        ::sigaction(c.signal, &before, nullptr);
    }
}

} // namespace vorn
