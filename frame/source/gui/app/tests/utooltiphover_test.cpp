// Tests of the tool tips following the pointer over a window on the headless display.
#include "gui/app/utooltiphandler.h"

#include "gui/app/inputhookregistry.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// A view whose tooltip names the point it is asked at.
class PointTipView : public UView
{
public:
    explicit PointTipView(const URect& frame) : UView(frame, ConstString("p")) {}
    void getTooltip(String& out, const UPoint& where) const override
    {
        // The text is the asked point itself, so a test can read back which coordinates the
        // handler passed: UPoint(5, 20) gives "5,20".
        out = ConstString((std::to_string(where.x) + "," + std::to_string(where.y)).c_str());
    }
    bool hasTooltip() const override { return true; }
};

// A window at screen (100, 200) with a view of tip id "A" (known to the table), one of an id
// the table lacks but with a plain tooltip, one with a plain tooltip only and one without tips.
class ToolTipHover : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The table holds "A" alone, so the id "B" given to unknown_ below finds no entry and the
        // handler has to fall back on the plain tooltip.
        const char* xml = "<tipex><tip ID=\"A\"><title>Fader</title></tip></tipex>";
        String error;
        ASSERT_TRUE(handler_->readItems(xml, int32_t(std::strlen(xml)), error));
        window_ = new UWindow(URect(100, 200, 400, 400), ConstString("hover"));
        ASSERT_TRUE(window_->open());
        tipped_ = addView(URect(10, 10, 60, 60));
        tipped_->setTooltipExId(ConstString(u"A"));
        unknown_ = addView(URect(70, 10, 120, 60));
        unknown_->setTooltipExId(ConstString(u"B"));
        unknown_->setTooltip(ConstString(u"Pan"));
        plain_ = addView(URect(130, 10, 180, 60));
        plain_->setTooltip(ConstString(u"Drag [ctrl+click] fine"));
        bare_ = addView(URect(190, 10, 240, 60));
    }
    void TearDown() override
    {
        // Only the window's own reference is given back here. Views still inside it are left to
        // the window, and a test releases a view itself only after removeView.
        window_->close();
        window_->release();
    }

    UView* addView(const URect& frame)
    {
        // The reference that comes with new goes to the window in addView. The returned pointer is
        // borrowed and stays usable while the view is in the window.
        auto* view = new UView(frame, ConstString("v"));
        window_->addView(view);
        return view;
    }
    // Takes window coordinates and adds the window's screen origin, so moveTo(20, 20) injects the
    // screen point (120, 220), which lies in tipped_.
    void moveTo(int32_t x, int32_t y) { display().injectMouseMove(Point(100 + x, 200 + y)); }
    std::u16string currentText() const { return std::u16string(handler_->getCurrentText().text16()); }

    // adopt takes over the reference from new without adding another. As a fixture member the
    // handler is destroyed after TearDown has closed the window.
    IPtr<UToolTipHandler> handler_ = IPtr<UToolTipHandler>::adopt(new UToolTipHandler());
    UWindow* window_ = nullptr;
    UView* tipped_ = nullptr;
    UView* unknown_ = nullptr;
    UView* plain_ = nullptr;
    UView* bare_ = nullptr;
};

TEST_F(ToolTipHover, TheViewUnderThePointerBecomesCurrentWithItsItemOrItsPlainText)
{
    moveTo(20, 20);
    EXPECT_EQ(handler_->getCurrentView(), tipped_);
    ASSERT_NE(handler_->getCurrentItem(), nullptr);
    EXPECT_EQ(std::u16string(handler_->getCurrentItem()->getId().text16()), u"A");
    // With an item found the plain text stays empty, so a tip is either an item or a text.
    EXPECT_TRUE(currentText().empty());

    moveTo(80, 20);
    EXPECT_EQ(handler_->getCurrentView(), unknown_) << "an id without an entry shows the plain tooltip";
    EXPECT_EQ(handler_->getCurrentItem(), nullptr);
    EXPECT_EQ(currentText(), u"Pan");

    moveTo(140, 20);
    EXPECT_EQ(handler_->getCurrentView(), plain_);
    // The expected text goes through the same replacement as the handler's instead of being
    // spelled out, so the test does not depend on how the modifier words read.
    String expected(ConstString(u"Drag [ctrl+click] fine"));
    ASSERT_TRUE(UToolTipHandler::replaceModifierWords(expected));
    EXPECT_EQ(currentText(), std::u16string(expected.text16()));

    moveTo(200, 20);
    EXPECT_EQ(handler_->getCurrentView(), nullptr) << "a view without tips clears the tip";
    EXPECT_TRUE(currentText().empty());
}

TEST_F(ToolTipHover, AViewTakenOutOfItsWindowTakesItsTipAlong)
{
    moveTo(20, 20);
    ASSERT_EQ(handler_->getCurrentView(), tipped_);
    ASSERT_TRUE(window_->removeView(plain_));
    // removeView hands the view's reference back to the test, which has to release it.
    plain_->release();
    EXPECT_EQ(handler_->getCurrentView(), tipped_) << "another view leaving keeps the tip";

    ASSERT_TRUE(window_->removeView(tipped_));
    EXPECT_EQ(handler_->getCurrentView(), nullptr);
    EXPECT_EQ(handler_->getCurrentItem(), nullptr);
    // The one reference left is the test's own. It must be counted before the release below, after
    // which the view may be gone.
    EXPECT_EQ(tipped_->getRefCount(), 1) << "the handler let go of it";
    tipped_->release();
    moveTo(200, 20);
    EXPECT_EQ(handler_->getCurrentView(), nullptr);
}

TEST_F(ToolTipHover, LeavingMovingShowingAndDeactivatingClearTheTip)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the window comes
        // in as the argument.
        void (*event)(UWindow*);
    };
    const Case cases[] = {
        {"leave", [](UWindow* w) { InputHookRegistry::instance().mouseExit(w); }},
        {"move", [](UWindow* w) { InputHookRegistry::instance().windowMoved(w, 5, 5); }},
        {"show", [](UWindow* w) { InputHookRegistry::instance().windowShown(w, true); }},
        {"hide", [](UWindow* w) { InputHookRegistry::instance().windowShown(w, false); }},
        {"deactivate", [](UWindow*) { InputHookRegistry::instance().applicationActivated(false); }},
    };
    for (const Case& c : cases) {
        // Each round starts without a tip and gains one by the move. The assertion on tipped_
        // matters: without it, a tip that was never set would pass as cleared.
        handler_->clearTip();
        moveTo(20, 20);
        ASSERT_EQ(handler_->getCurrentView(), tipped_) << c.what;
        c.event(window_);
        EXPECT_EQ(handler_->getCurrentView(), nullptr) << c.what;
        EXPECT_EQ(handler_->getCurrentItem(), nullptr) << c.what;
    }
    // Activation expects the opposite result, so it stands outside the table.
    moveTo(20, 20);
    InputHookRegistry::instance().applicationActivated(true);
    EXPECT_EQ(handler_->getCurrentView(), tipped_) << "activation keeps the tip";
}

TEST_F(ToolTipHover, ADisabledHandlerOrWindowTracksNothing)
{
    handler_->setEnabled(false);
    moveTo(20, 20);
    EXPECT_EQ(handler_->getCurrentView(), nullptr);

    handler_->setEnabled(true);
    moveTo(25, 25);
    EXPECT_EQ(handler_->getCurrentView(), tipped_);
    EXPECT_TRUE(handler_->isEnabled());

    handler_->setEnabled(false);
    EXPECT_FALSE(handler_->isEnabled());
    EXPECT_EQ(handler_->getCurrentView(), nullptr) << "switching off clears the tip";
    // The handler is switched on again so that the next check depends on the disabled window
    // alone.
    handler_->setEnabled(true);

    window_->setEnabled(false);
    moveTo(20, 20);
    EXPECT_EQ(handler_->getCurrentView(), nullptr);
}

TEST_F(ToolTipHover, ThePlainTextIsAskedAtThePointerInTheViewsCoordinates)
{
    auto* view = new PointTipView(URect(10, 100, 110, 150));
    window_->addView(view);
    moveTo(15, 120);
    ASSERT_EQ(handler_->getCurrentView(), view);
    // The view's corner is at (10, 100), so the window point (15, 120) lies 5 to the right of it
    // and 20 below. windowToLocal converts the point in place.
    UPoint expected(15, 120);
    view->windowToLocal(expected);
    EXPECT_EQ(std::string(handler_->getCurrentText().text8()),
              std::to_string(expected.x) + "," + std::to_string(expected.y));
    // For a view in the window's corner both coordinate systems would agree, and the comparison
    // above would pass even with an unconverted point.
    EXPECT_NE(expected, UPoint(15, 120)) << "the view lies away from the window's corner";
}

} // namespace
} // namespace vorn
