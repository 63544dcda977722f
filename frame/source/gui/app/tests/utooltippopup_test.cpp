// Tests of the extended tool-tip pop-up: its delay on the loop's clock, its placement, its
// lifetime, its templates and what hides it.
#include "gui/app/utooltiphandler.h"

#include "gui/app/inputhookregistry.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uexpansionbox.h"
#include "gui/controls/upopupwindow.h"
#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/utextview.h"
#include "gui/os/win/mswindow.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace vorn {
namespace {

using viewtest::findView;

using controllertest::ScriptedControllerTest;

// Each tip has a different make-up, and the tests rely on it: "A" has a brief text and so an
// expansion box, "B" is a bare title, "C" has a title with a link, and "L" is a link without a
// title, which is hidden sooner than the others.
constexpr const char* kTips = R"(<tipex>
  <tip ID="A"><title>Fader</title><brief>Sets the level.</brief></tip>
  <tip ID="B"><title>Pan</title></tip>
  <tip ID="C"><title>Mute</title><link>mute.html</link></tip>
  <link ID="L">only.html</link>
</tipex>)";


// The text a view shows: a control's value, a text view's text.
std::string valueText(UView* view)
{
    String text;
    // Searches pass views of different types in here, so the type is tested before any cast. A
    // text view's text is read from its name.
    if (view && view->isTypeOf("UTextView", true)) {
        text = String(view->getName());
        text.toMultiByte(65001);
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // one.
        return text.text8() ? text.text8() : "";
    }
    UValue* value = view && view->isTypeOf("UControl", true) ? static_cast<UControl*>(view)->getValue() : nullptr;
    if (value)
        value->toString(text);
    return text.text8();
}

// A window at screen (100, 200) with views of the tip ids "A", "B", "C" and "L" (all in the
// table), a plain-tooltip view and a view without tips; the loop's clock is the test's.
class ToolTipPopup : public ScriptedControllerTest
{
protected:
    void SetUp() override
    {
        // The process's own handler would open pop-ups of its own, which hide this one's tip.
        if (UToolTipHandler* global = UToolTipHandler::getInstance(false)) {
            // The handler is shared by the whole process, so its state is remembered and put back
            // in TearDown.
            globalWasEnabled_ = global->isEnabled();
            global->setEnabled(false);
        }
        String error;
        ASSERT_TRUE(handler_->readItems(kTips, int32_t(std::strlen(kTips)), error));
        window_ = new UWindow(URect(100, 200, 500, 500), ConstString("popup"));
        ASSERT_TRUE(window_->open());
        tallA_ = addView(URect(10, 10, 110, 110), u"A");
        // Only 20 pixels high, below the 30 at which the pop-up's placement changes; the other
        // views are 100 high.
        lowB_ = addView(URect(120, 10, 220, 30), u"B");
        linkC_ = addView(URect(120, 40, 220, 140), u"C");
        linkOnly_ = addView(URect(230, 10, 330, 110), u"L");
        plain_ = addView(URect(10, 150, 110, 250), nullptr);
        plain_->setTooltip(ConstString(u"Plain words"));
        bare_ = addView(URect(230, 150, 330, 250), nullptr);
    }
    void TearDown() override
    {
        // One test destroys the handler itself, hence the check. Otherwise the pop-up is closed
        // before its window goes.
        if (handler_)
            handler_->hideTip(true);
        window_->close();
        window_->release();
        if (UToolTipHandler* global = UToolTipHandler::getInstance(false))
            global->setEnabled(globalWasEnabled_);
    }

    UView* addView(const URect& frame, const char16_t* id)
    {
        auto* view = new UView(frame, ConstString("v"));
        // A null id leaves the view without an entry in the table, for the plain-tooltip view and
        // the one without tips.
        if (id)
            view->setTooltipExId(ConstString(id));
        window_->addView(view);
        return view;
    }
    // Moves the pointer to the window's client point (x, y).
    void moveTo(int32_t x, int32_t y)
    {
        // The loop's pointer position and the injected event are kept in step. mouseExit carries
        // no position, so tests that call it set loop().mouse themselves when the distance to the
        // pop-up matters.
        loop().mouse = Point(100 + x, 200 + y);
        display().injectMouseMove(loop().mouse);
    }
    // Lets the clock run and runs an idle pass.
    void pass(uint32_t milliseconds)
    {
        // The clock moves before the idle pass, because that pass is where an elapsed delay or
        // lifetime takes effect.
        loop().now += milliseconds;
        controller().idle(false);
    }
    // The pointer rests on the window point until the pop-up opens.
    UPopupWindow* restOn(int32_t x, int32_t y)
    {
        // The move starts the delay and a single pass ends it exactly. The result is null if
        // nothing opened, and it is a borrowed pointer: a test that looks at the pop-up after it
        // closes must hold a reference of its own.
        moveTo(x, y);
        pass(uint32_t(UToolTipHandler::kDefaultDelay));
        return handler_->getPopup();
    }
    // Needs an open pop-up, since the handler's pointer is used unchecked.
    Point popupOrigin() const { return handler_->getPopup()->clientToScreen(Point(0, 0)); }

    IPtr<UToolTipHandler> handler_ = IPtr<UToolTipHandler>::adopt(new UToolTipHandler());
    UWindow* window_ = nullptr;
    UView* tallA_ = nullptr;
    UView* lowB_ = nullptr;
    UView* linkC_ = nullptr;
    UView* linkOnly_ = nullptr;
    UView* plain_ = nullptr;
    UView* bare_ = nullptr;
    bool globalWasEnabled_ = true;
};

TEST_F(ToolTipPopup, ThePopupOpensOnceThePointerHasRestedForTheDelay)
{
    moveTo(20, 20);
    ASSERT_EQ(handler_->getCurrentView(), tallA_);
    EXPECT_TRUE(handler_->isDelayPending());
    pass(uint32_t(UToolTipHandler::kDefaultDelay) - 1);
    EXPECT_EQ(handler_->getPopup(), nullptr) << "one millisecond early";
    EXPECT_TRUE(handler_->isDelayPending());
    // This completes the delay exactly, so the pop-up is due when the elapsed time equals the
    // delay, not only when it exceeds it.
    pass(1);
    ASSERT_NE(handler_->getPopup(), nullptr);
    EXPECT_TRUE(handler_->getPopup()->isOpen());
    EXPECT_FALSE(handler_->isDelayPending());
    EXPECT_EQ(handler_->getPopup()->getWindowKind(), 3);
    EXPECT_TRUE(handler_->getPopup()->getStyleFlags() & UWindow::kCloseKeys);
    EXPECT_TRUE(handler_->getPopup()->getStyleFlags() & UWindow::kNeverActivate);
}

TEST_F(ToolTipPopup, MovingOnBeforeTheDelayShowsNothing)
{
    moveTo(20, 20);
    // 300 ms is short of the delay, so the tip is still waiting when the pointer moves on to
    // bare_.
    pass(300);
    moveTo(240, 200);
    EXPECT_EQ(handler_->getCurrentView(), nullptr);
    EXPECT_FALSE(handler_->isDelayPending());
    // More than a whole delay passes, which shows that the wait was dropped and not merely put
    // off.
    pass(1000);
    EXPECT_EQ(handler_->getPopup(), nullptr);
}

TEST_F(ToolTipPopup, ANonPositiveDelayOpensThePopupAtOnce)
{
    for (int32_t delay : {0, -5}) {
        // The pop-up of the round before has to go first; with one still open, the next tip would
        // appear at once whatever the delay.
        handler_->hideTip(true);
        handler_->setDelay(delay);
        // The points are (20, 20) and then (20, 15): both lie in tallA_, and the second differs
        // from the first, so each round has a real move. No idle pass follows, so the pop-up must
        // come from the move itself.
        moveTo(20, 20 + delay);
        EXPECT_NE(handler_->getPopup(), nullptr) << delay;
        EXPECT_FALSE(handler_->isDelayPending()) << delay;
    }
}

TEST_F(ToolTipPopup, MovingToAnotherTippedViewWhileThePopupIsOpenShowsItAtOnce)
{
    ASSERT_NE(restOn(20, 20), nullptr);
    moveTo(150, 80);
    ASSERT_EQ(handler_->getCurrentView(), linkC_);
    EXPECT_FALSE(handler_->isDelayPending());
    ASSERT_NE(handler_->getPopup(), nullptr) << "no 500 ms wait for the second tip";
    // Looking for the second item's title tells a new pop-up from the first one simply staying
    // open.
    UView* title = findView(handler_->getPopup(), [](UView* v) { return valueText(v) == "Mute"; });
    EXPECT_NE(title, nullptr) << "the pop-up shows the second item";
}

TEST_F(ToolTipPopup, ThePopupClosesItselfAfterThirtySeconds)
{
    UPopupWindow* popup = restOn(20, 20);
    ASSERT_NE(popup, nullptr);
    // Without this reference the pop-up could be gone by the time isOpen is asked after the close.
    IPtr<UPopupWindow> held(popup);
    // The clock has not moved since the pop-up opened, so the lifetime is counted from here: one
    // millisecond short of it, then exactly on it.
    pass(uint32_t(UToolTipHandler::kPopupLifetime) - 1);
    EXPECT_EQ(handler_->getPopup(), popup);
    EXPECT_TRUE(popup->isOpen());
    pass(1);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(handler_->getPopup(), nullptr) << "the handler forgets the closed pop-up";
    EXPECT_EQ(handler_->getCurrentView(), tallA_) << "the tip stays current, so it does not come back";
}

TEST_F(ToolTipPopup, APressInTheWindowClosesThePopupAndTheTipDoesNotComeBackOnThatView)
{
    UPopupWindow* popup = restOn(20, 20);
    ASSERT_NE(popup, nullptr);
    // The press lies within 20 pixels of the pop-up: it closes all the same.
    const Point near(popupOrigin().x - 5, popupOrigin().y - 5);
    // The pop-up opened at screen (130, 230), so the press is at (125, 225). That point must lie
    // in the window for the press to count as one beside the pop-up.
    ASSERT_TRUE(window_->getFrameRect().pointInside(near));
    display().injectMouseButton(near, 1, true);
    display().injectMouseButton(near, 1, false);
    EXPECT_EQ(handler_->getPopup(), nullptr);
    EXPECT_EQ(handler_->getCurrentView(), tallA_);

    // Still on tallA_, and the 2000 ms that follow are well over the delay, so it is the press
    // that keeps the tip away.
    moveTo(30, 30);
    pass(2000);
    EXPECT_EQ(handler_->getPopup(), nullptr) << "the same tip stays away on the same view";
    // The block is tied to the view: linkC_ gets its tip after the usual delay, as no pop-up is
    // open any more.
    moveTo(150, 80);
    pass(uint32_t(UToolTipHandler::kDefaultDelay));
    EXPECT_NE(handler_->getPopup(), nullptr) << "another view shows its tip again";
}

TEST_F(ToolTipPopup, ThePointerNearThePopupKeepsIt)
{
    ASSERT_NE(restOn(20, 20), nullptr);
    const Point origin = popupOrigin();
    // The subtraction turns screen into window coordinates: from (130, 230) it gives (15, 35),
    // which is still in tallA_ and 15 pixels left of the pop-up.
    moveTo(origin.x - 100 - 15, origin.y - 200 + 5);
    EXPECT_EQ(handler_->getCurrentView(), tallA_);
    EXPECT_NE(handler_->getPopup(), nullptr) << "moving within 20 pixels of the pop-up";

    // The pointer has not moved since, so it is still 15 pixels away when the window reports the
    // exit.
    InputHookRegistry::instance().mouseExit(window_);
    EXPECT_NE(handler_->getPopup(), nullptr) << "leaving the window near the pop-up";

    // Only the position changes here, without a move event. At 30 pixels off in both directions
    // the pointer is beyond the 20-pixel margin.
    loop().mouse = Point(origin.x - 30, origin.y - 30);
    InputHookRegistry::instance().mouseExit(window_);
    EXPECT_EQ(handler_->getPopup(), nullptr) << "leaving it farther away";
    EXPECT_EQ(handler_->getCurrentView(), nullptr);
}

TEST_F(ToolTipPopup, ALinkOnlyTipGoesWhenThePointerLeavesOrEntersThePopup)
{
    UPopupWindow* popup = restOn(240, 20);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(handler_->getCurrentView(), linkOnly_);
    const Point origin = popupOrigin();
    // At 5 pixels an ordinary tip would stay, so the result shows the special rule for tips that
    // are only a link.
    loop().mouse = Point(origin.x - 5, origin.y - 5);
    InputHookRegistry::instance().mouseExit(window_);
    EXPECT_EQ(handler_->getPopup(), nullptr) << "near the pop-up does not keep a link-only tip";

    ASSERT_NE(restOn(250, 30), nullptr);
    // Tracking reported for the pop-up's own window stands for the pointer entering it.
    InputHookRegistry::instance().mouseTrack(handler_->getPopup());
    EXPECT_EQ(handler_->getPopup(), nullptr) << "entering the pop-up hides a link-only tip";
    EXPECT_EQ(handler_->getCurrentView(), nullptr);
}

TEST_F(ToolTipPopup, ThePopupItselfMovingOrShowingKeepsTheTip)
{
    UPopupWindow* popup = restOn(20, 20);
    ASSERT_NE(popup, nullptr);
    // Moving, showing or pressing in a window hides the tip, so the handler has to tell events of
    // its own pop-up from those of other windows.
    InputHookRegistry::instance().windowMoved(popup, 3, 3);
    InputHookRegistry::instance().windowShown(popup, true);
    InputHookRegistry::instance().mouseDown(popup, UPoint(1, 1), 1);
    EXPECT_EQ(handler_->getPopup(), popup);
    InputHookRegistry::instance().windowMoved(window_, 3, 3);
    EXPECT_EQ(handler_->getPopup(), nullptr) << "another window moving hides it";
    EXPECT_EQ(handler_->getCurrentView(), nullptr);
}

TEST_F(ToolTipPopup, ThePopupSitsBelowAndRightOfThePointerWithinTheView)
{
    struct Case
    {
        const char* what;
        int32_t x, y;
        Point expected; // screen
    };
    // Worked through: (20, 20) plus 10 is (30, 30), on screen (130, 230). At x 105 the sum 115
    // passes the right edge 110, so 100 is used. At y 105 the sum passes the bottom, so the bottom
    // 110 is used. In lowB_, 20 pixels high, y is its bottom 30 whatever the pointer's height,
    // while x still follows the pointer.
    const Case cases[] = {
        {"tall view: 10 below and right of the pointer", 20, 20, Point(130, 230)},
        {"near the right edge: 10 inside it", 105, 20, Point(100 + 110 - 10, 230)},
        {"near the bottom: at the bottom", 20, 105, Point(130, 200 + 110)},
        {"a view lower than 30 pixels: at its bottom", 130, 15, Point(240, 200 + 30)},
    };
    for (const Case& c : cases) {
        // The first three cases rest on the same view. hideTip(true) lets its tip open again,
        // unlike a press, after which it stays away.
        handler_->hideTip(true);
        ASSERT_NE(restOn(c.x, c.y), nullptr) << c.what;
        EXPECT_EQ(popupOrigin().x, c.expected.x) << c.what;
        EXPECT_EQ(popupOrigin().y, c.expected.y) << c.what;
    }
}

TEST_F(ToolTipPopup, ATitleOnlyTipShowsTheTitleCentredWithoutExpansionBox)
{
    UPopupWindow* popup = restOn(130, 15);
    ASSERT_NE(popup, nullptr);
    UView* title = findView(popup, [](UView* v) { return v->isTypeOf("UTextView", true); });
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(valueText(title), "Pan");
    // Centred means that neither alignment bit is set, so both are masked together.
    EXPECT_EQ(static_cast<UTextView*>(title)->getTextStyle() & (UTextDisplay::kAlignLeft | UTextDisplay::kAlignRight), 0)
        << "centred";
    EXPECT_EQ(findView(popup, [](UView* v) { return v->isTypeOf("UExpansionBox", true); }), nullptr);
}

TEST_F(ToolTipPopup, ATipWithABriefTextHasAnExpansionBoxBesideItsTitle)
{
    UPopupWindow* popup = restOn(20, 20);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(findView(popup, [](UView* v) { return v->isTypeOf("UExpansionBox", true); }), nullptr);
    // Found by its text and not by its type, because this tip also has a brief text to show.
    UView* title = findView(popup, [](UView* v) { return valueText(v) == "Fader"; });
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->isTypeOf("UTextView", true));
    EXPECT_TRUE(static_cast<UTextView*>(title)->getTextStyle() & UTextDisplay::kAlignLeft) << "left beside the box";
}

TEST_F(ToolTipPopup, TheSkinsTemplateReplacesTheBuiltInOne)
{
    skintest::ParsedSkin skin;
    // The odd size 77 by 33 identifies the template in the pop-up, and it has a title but no
    // expansion box.
    skintest::parseSkin(R"(<skin><templates><template name="TipExView" size="0,0,77,33">
        <textview name="title" size="0,0,70,20"/></template></templates></skin>)",
                        skin);
    ASSERT_TRUE(skin.ok);
    UIWizard* global = UIWizard::getGlobal();
    // The wizard is global, so its description is held by a reference of the test's own and put
    // back at the end.
    IPtr<UIDescription> previous(global->getDescription());
    global->setDescription(skin.description);
    UPopupWindow* popup = restOn(20, 20);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getWidth(), 77);
    EXPECT_EQ(popup->getHeight(), 33);
    // Tip "A" has a brief text and would get the box from the built-in template.
    EXPECT_EQ(findView(popup, [](UView* v) { return v->isTypeOf("UExpansionBox", true); }), nullptr);
    // The pop-up made from the skin's template is closed before the earlier description returns.
    handler_->hideTip(true);
    global->setDescription(previous.get());
}

TEST_F(ToolTipPopup, APlainTooltipGoesToTheWindowsTooltipAtOnceAndIsWithdrawn)
{
    auto* platform = static_cast<MsWindow*>(window_->getPlatformWindow());
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->getTooltip(), nullptr);
    // Finds the tool registered for a view, or null. It is asked again after each move, because
    // the handler adds and withdraws tools.
    auto toolOf = [&](UView* view) -> const MsTooltip::Tool* {
        for (const MsTooltip::Tool& tool : platform->getTooltip()->getTools())
            if (tool.view == view)
                return &tool;
        return nullptr;
    };
    moveTo(20, 160);
    const MsTooltip::Tool* tool = toolOf(plain_);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(std::string(tool->text.text8()), "Plain words");
    EXPECT_EQ(handler_->getPopup(), nullptr);
    EXPECT_FALSE(handler_->isDelayPending());
    moveTo(240, 200);
    EXPECT_EQ(toolOf(plain_), nullptr) << "withdrawn when the tip goes";
}

TEST_F(ToolTipPopup, DisablingOrDestroyingTheHandlerClosesThePopup)
{
    UPopupWindow* popup = restOn(20, 20);
    ASSERT_NE(popup, nullptr);
    IPtr<UPopupWindow> held(popup);
    handler_->setEnabled(false);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(handler_->getPopup(), nullptr);
    // The second half needs a working handler again, this time to destroy it with a pop-up open.
    handler_->setEnabled(true);

    popup = restOn(25, 25);
    ASSERT_NE(popup, nullptr);
    IPtr<UPopupWindow> second(popup);
    moveTo(20, 20);
    // Drops the fixture's reference, and the handler closes its pop-up as it goes; second keeps
    // that pop-up alive for the check.
    handler_.reset();
    EXPECT_FALSE(popup->isOpen());
    // An idle pass without the handler: the controller must no longer call into it.
    pass(1000);
}

} // namespace
} // namespace vorn
