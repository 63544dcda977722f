// Tests of the scheme and background a view answers: its parent's, a top view's own, else the
// current default scheme (a scheme made current for a tree being built, else the application's).
#include "gui/view/ubaseview.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/skin/udelegatingscheme.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using ViewScheme = controllertest::ControllerTest;

} // namespace

TEST_F(ViewScheme, ViewWithoutParentAnswersTheCurrentDefaultScheme)
{
    // adopt takes over the reference that new gives, so the view goes when the pointer leaves
    // scope.
    IPtr<UView> view = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("v")));
    UScheme* standard = UDelegatingScheme::getDefaultScheme();
    // Checked first because two null answers would also compare equal on the next line.
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(view->getScheme(), standard);
    // A separate object in front of the same standard scheme, so the pointer comparisons can tell
    // which of the two the view answers.
    IPtr<UScheme> building = IPtr<UScheme>::adopt(new UDelegatingScheme(standard));
    {
        // The scope makes building current until the block closes. The view was created before it,
        // so its answer is looked up at each call and not kept from construction.
        USchemeScope scope(building.get());
        EXPECT_EQ(view->getScheme(), building.get());
    }
    EXPECT_EQ(view->getScheme(), standard);
}

TEST_F(ViewScheme, ChildrenAskTheirParentAndATopViewAnswersItsOwnScheme)
{
    IPtr<UBaseView> top = IPtr<UBaseView>::adopt(new UBaseView(URect(0, 0, 100, 100), 0, ConstString("top")));
    UView* middle = new UView(URect(0, 0, 50, 50), ConstString("middle"));
    UView* leaf = new UView(URect(0, 0, 10, 10), ConstString("leaf"));
    // addView takes over the reference of the raw pointer, so middle and leaf are not released
    // here and go with top.
    top->addView(middle);
    middle->addView(leaf);
    // The question climbs from leaf through middle to top. As top has no scheme set yet, the
    // default comes back down.
    EXPECT_EQ(leaf->getScheme(), UDelegatingScheme::getDefaultScheme());
    IPtr<UDelegatingScheme> own =
        IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(UDelegatingScheme::getDefaultScheme()));
    top->setScheme(own.get());
    EXPECT_EQ(top->getScheme(), own.get());
    EXPECT_EQ(leaf->getScheme(), own.get());
    // Null takes the view's own scheme away again, and the whole tree falls back to the default.
    top->setScheme(nullptr);
    EXPECT_EQ(leaf->getScheme(), UDelegatingScheme::getDefaultScheme());
}

TEST_F(ViewScheme, BackgroundWithoutParentIsTheWindowBrushOfTheScheme)
{
    IPtr<UView> view = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("v")));
    IPtr<UScheme> red = IPtr<UScheme>::adopt(new UScheme());
    red->setColor(UScheme::kWindowBack, UColor(uint32_t(0xFF0000)));
    IPtr<UScheme> blue = IPtr<UScheme>::adopt(new UScheme());
    blue->setColor(UScheme::kWindowBack, UColor(uint32_t(0x0000FF)));
    // red stays current to the end of the test, so the last check below has two candidates to
    // choose between.
    USchemeScope scope(red.get());
    EXPECT_EQ(view->getBackgroundBrush().getColor().getRGB(), 0xFF0000u);
    IPtr<UView> parent = IPtr<UView>::adopt(new UView(URect(0, 0, 20, 20), ConstString("p")));
    // The smart pointer and the parent will both release the view. Without this extra reference
    // the second release would hit a deleted object.
    view->addRef();
    parent->addView(view.get());
    EXPECT_EQ(view->getBackgroundBrush().getColor().getRGB(), 0xFF0000u) << "the parent's answer";
    IPtr<UBaseView> top = IPtr<UBaseView>::adopt(new UBaseView(URect(0, 0, 100, 100), 0, ConstString("top")));
    // The wrapper gets no colour of its own and passes the lookup on to blue. Blue winning while
    // red is still current shows that a top view's own scheme goes before the current default.
    IPtr<UDelegatingScheme> delegating = IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(blue.get()));
    top->setScheme(delegating.get());
    EXPECT_EQ(top->getBackgroundBrush().getColor().getRGB(), 0x0000FFu) << "the top view's own scheme";
}

TEST_F(ViewScheme, WindowOfATopViewTakesTheViewsScheme)
{
    IPtr<UDelegatingScheme> own =
        IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(UDelegatingScheme::getDefaultScheme()));
    // Held as a raw pointer because the view passes into the window made below, and the test
    // releases neither of them itself.
    UBaseView* top = new UBaseView(URect(10, 10, 110, 60), 0, ConstString("top"));
    top->setScheme(own.get());
    UWindow* window = top->setWindowType(UBaseView::kDocumentWindow, false, false, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getScheme(), own.get());
    EXPECT_EQ(top->getScheme(), own.get());
    window->cancel();
}

} // namespace vorn
