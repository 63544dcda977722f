// Tests of the tab view on a headless window: the tab widths, clicks on the tabs, the bound value
// both ways, and the drawn labels.
#include "gui/view/utabview.h"

#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorn {
namespace {

// Puts tab views into a headless window and checks how wide the tabs get, which pane a click or a
// bound value picks, and where the labels are painted. make() adds a view at the window's origin,
// so its tab rectangles also serve as window coordinates, and addPanes() gives it named panes,
// whose names are the labels. Selection and value work both ways: a click writes the index to the
// value, and a changed value selects the pane.
class TabViewTest : public viewtest::HeadlessTest
{
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        window_ = makeWindow(700, 200);
        ASSERT_TRUE(window_->open());
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the window is released while the base fixture is still up.
        window_->release();
        HeadlessTest::TearDown();
    }
    UTabView* make(int32_t width, int32_t style = 0)
    {
        auto* tabs = new UTabView(URect(0, 0, width, 100), style);
        window_->addView(tabs);
        return tabs;
    }
    static void addPanes(UTabView* tabs, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            tabs->addView(new UView(URect(0, 0, 10, 10), ConstString(name)));
    }
    // Measures text in the tab font with style 1. The widest label measured this way plus
    // kTabPadding is the natural tab width the tests expect.
    static int32_t boldWidth(const char16_t* text)
    {
        UFont font = UDelegatingScheme::getDefaultScheme()->getFont(UScheme::kTabFont);
        font.setStyle(1);
        return getStringWidthWithFont(font, text);
    }
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    UWindow* window_ = nullptr;
};

TEST_F(TabViewTest, TabsShareTheWidthOnlyWhenTheyWouldOverflow)
{
    const int32_t natural = boldWidth(u"Wide label") + UTabView::kTabPadding;
    ASSERT_GT(natural, 0);
    UTabView* roomy = make(natural * 5 + 50);
    addPanes(roomy, {"A", "Wide label", "B", "C", "D"});
    EXPECT_EQ(roomy->getTabWidth(), natural);
    UTabView* narrow = make(natural * 5 - 50);
    addPanes(narrow, {"A", "Wide label", "B", "C", "D"});
    // The five tabs lack 50 pixels together, so the view's width is divided evenly: with a natural
    // width of 80, 350 / 5 = 70.
    EXPECT_EQ(narrow->getTabWidth(), (natural * 5 - 50) / 5);
    EXPECT_EQ(narrow->getTabRect(2), URect(2 * narrow->getTabWidth(), 0, 3 * narrow->getTabWidth(),
                                           UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kTabHeight)));
    UTabView* fixed = make(100);
    fixed->setFixedTabWidth(60);
    addPanes(fixed, {"A", "B", "C"});
    EXPECT_EQ(fixed->getTabWidth(), 60) << "a fixed width is kept even when the tabs overflow";
    EXPECT_EQ(fixed->countPanes(), 3);
    EXPECT_EQ(fixed->getFirstSubView(), nullptr) << "panes never become children";
}

TEST_F(TabViewTest, TheTabsAreLaidOutAgainWhenTheViewIsResized)
{
    // A tab view laid out while squeezed to nothing (a window made as small as it goes) kept
    // tabs of no width, which nothing showed or hit once the view was wide again.
    const int32_t natural = boldWidth(u"Wide label") + UTabView::kTabPadding;
    ASSERT_GT(natural, 0);
    const int32_t height = UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kTabHeight);
    UTabView* tabs = make(0);
    addPanes(tabs, {"A", "Wide label", "B"});
    ASSERT_EQ(tabs->getTabWidth(), 0);
    struct SizeCase
    {
        int32_t width;
        int32_t tabWidth;
    };
    // Neighbouring cases expect different tab widths, so none can pass on a layout left by the one
    // before. At width 1 the share is 1 / 3 = 0; at natural * 3 - 30 it is natural - 10.
    const SizeCase cases[] = {
        {natural * 3 + 40, natural},
        {1, 0},
        {natural * 3 - 30, (natural * 3 - 30) / 3},
        {0, 0},
        {natural * 4, natural},
    };
    for (const SizeCase& c : cases) {
        tabs->setFrame(URect(0, 0, c.width, 100), true);
        EXPECT_EQ(tabs->getTabWidth(), c.tabWidth) << c.width;
        EXPECT_EQ(tabs->getTabBarRect(), URect(0, 0, c.width, height)) << c.width;
    }
    // After the last case tab 1 lies between natural and 2 * natural; hitting it shows that clicks
    // use the new layout too.
    const URect second = tabs->getTabRect(1);
    EXPECT_TRUE(tabs->mouseDown(UPoint((second.left + second.right) / 2, height / 2)));
    EXPECT_EQ(tabs->getActivePane(), 1);
}

TEST_F(TabViewTest, HugeFixedTabWidthHoldsTheTabsAtTheCoordinateLimit)
{
    UTabView* tabs = make(300);
    // Tab 1 would end at 2 * 2^30 = 2^31, one past INT32_MAX, and is held there; tab 2 then starts
    // and ends at the limit with no width.
    tabs->setFixedTabWidth(1 << 30);
    addPanes(tabs, {"A", "B", "C"});
    const int32_t height = UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kTabHeight);
    EXPECT_EQ(tabs->getTabRect(0), URect(0, 0, 1 << 30, height));
    EXPECT_EQ(tabs->getTabRect(1), URect(1 << 30, 0, INT32_MAX, height));
    EXPECT_EQ(tabs->getTabRect(2), URect(INT32_MAX, 0, INT32_MAX, height));
    EXPECT_FALSE(tabs->mouseDown(UPoint(5, 90))) << "below the strip";
    // Pane 0 is active already, so it is the return value that shows the hit.
    EXPECT_TRUE(tabs->mouseDown(UPoint(5, 1)));
    EXPECT_EQ(tabs->getActivePane(), 0);
}

TEST_F(TabViewTest, WithoutPanesOrNamesNoTabCanBeHit)
{
    UTabView* empty = make(300);
    EXPECT_EQ(empty->getTabWidth(), 0);
    EXPECT_FALSE(empty->mouseDown(UPoint(5, 5)));
    // With empty names the width is zero and not the bare padding, so even (0, 0) lies in no tab.
    UTabView* unnamed = make(300);
    addPanes(unnamed, {"", ""});
    EXPECT_EQ(unnamed->getTabWidth(), 0);
    EXPECT_FALSE(unnamed->mouseDown(UPoint(0, 0)));
}

TEST_F(TabViewTest, ClicksSelectTheTabAndSetTheValue)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 2));
    value->setImmediate(true);
    UTabView* tabs = make(400);
    // The value is bound before the panes exist, so its maximum has to rise from 2 as they are
    // added.
    tabs->setValue(value.get());
    addPanes(tabs, {"One", "Two", "Three", "Four"});
    EXPECT_EQ(value->getMax(), 3) << "raised to the last pane";
    const URect third = tabs->getTabRect(2);
    UPoint at((third.left + third.right) / 2, (third.top + third.bottom) / 2);
    // localToScreen() changes the point in place. The events then go through the display, as a
    // user's click does, rather than straight into mouseDown().
    tabs->localToScreen(at);
    display().injectMouseMove(Point(at.x, at.y));
    display().injectMouseButton(Point(at.x, at.y), OsButton::kLeft, true);
    display().injectMouseButton(Point(at.x, at.y), OsButton::kLeft, false);
    EXPECT_EQ(tabs->getActivePane(), 2);
    EXPECT_EQ(value->getInt(), 2);
    EXPECT_FALSE(tabs->mouseDown(UPoint(5, 90))) << "below the strip";

    value->setInt(1);
    EXPECT_EQ(tabs->getActivePane(), 1) << "the value selects the tab";
    UView* removed = tabs->getPane(3);
    // The removed pane's reference is left to the caller, hence the release.
    EXPECT_TRUE(tabs->removeView(removed));
    removed->release();
    EXPECT_EQ(tabs->countPanes(), 3);
    EXPECT_EQ(value->getMax(), 3) << "never lowered";

    value->enable(false);
    // The click is on tab 0 while pane 1 is active, so a click that got through would change the
    // selection.
    EXPECT_TRUE(tabs->mouseDown(tabs->getTabRect(0).left == 0 ? UPoint(1, 1) : UPoint(0, 0)));
    EXPECT_EQ(tabs->getActivePane(), 1) << "a disabled value swallows the click";
}

TEST_F(TabViewTest, RespectValueTakesTheIndexFromTheValue)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 5));
    value->setInt(2);
    UTabView* tabs = make(400, UTabView::kRespectValue);
    EXPECT_TRUE(tabs->isRespectValue());
    addPanes(tabs, {"One", "Two", "Three"});
    // The value already holds 2, and binding leaves it alone and selects pane 2. Without the
    // style, binding goes the other way: the 4 below is overwritten with 0.
    tabs->setValue(value.get());
    EXPECT_EQ(tabs->getActivePane(), 2);
    addPanes(tabs, {"Four"});
    EXPECT_EQ(tabs->getActivePane(), 2) << "adding keeps the selection";

    UTabView* plain = make(400);
    addPanes(plain, {"One", "Two"});
    plain->setActivePane(1);
    addPanes(plain, {"Three"});
    EXPECT_EQ(plain->getActivePane(), 0) << "without it every added pane selects the first tab";
    auto other = IPtr<UIntValue>::adopt(new UIntValue(0, 5));
    other->setInt(4);
    plain->setValue(other.get());
    EXPECT_EQ(other->getInt(), 0) << "the value takes the active index";
}

TEST_F(TabViewTest, LabelsFitOrAreShortened)
{
    UTabView* tabs = make(300);
    tabs->setFixedTabWidth(40);
    addPanes(tabs, {"A label much too long for its tab", "B"});
    window_->redraw();
    // Counts the pixels whose lowest byte is under 0x60, which the checks below take for label
    // ink.
    auto darkIn = [&](const URect& r) {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if ((pixel(window_, x, y) & 0xFF) < 0x60)
                    ++n;
        return n;
    };
    const URect first = tabs->getTabRect(0);
    EXPECT_GT(darkIn(URect(first.left + 2, first.top, first.left + 8, first.bottom)), 0)
        << "the shortened label starts at the left";
    // Tab 1 covers 40 to 80: nothing dark from 42 to 52, ink between 54 and 66. A label starting
    // at the left, like the first one, would fail here.
    const URect second = tabs->getTabRect(1);
    EXPECT_EQ(darkIn(URect(second.left + 2, second.top + 2, second.left + 12, second.bottom - 2)), 0)
        << "a label that fits is centred";
    EXPECT_GT(darkIn(URect(second.left + 14, second.top + 2, second.right - 14, second.bottom - 2)), 0);
}

// Hands out one value under "page".
class PageController : public FController
{
public:
    // Takes no reference, so the value has to outlive the controller.
    explicit PageController(UValue* value) : value_(value) {}
    // A null name becomes an empty string first, as building a std::string from null is undefined.
    UValue* getValue(const char* name) override { return std::string(name ? name : "") == "page" ? value_ : nullptr; }

private:
    UValue* value_;
};

TEST_F(TabViewTest, SkinMultiPaneIsATabViewWithHideFrameAndAMultiPaneOtherwise)
{
    skintest::ParsedSkin skin;
    skintest::parseSkin(R"(<skin><templates><template name="Pages" size="0,0,400,100">
      <multipane size="0,0,400,100" style="hideFrame respectValue" tabwidth="70" data="page">
        <view name="First" size="0,0,10,10"/>
        <view name="Second" size="0,0,10,10"/>
      </multipane>
      <multipane size="0,0,400,100" style="tabsTop" data="page"/>
    </template></templates></skin>)",
                        skin);
    ASSERT_TRUE(skin.ok);
    UIWizard* global = UIWizard::getGlobal();
    // The wizard is global while skin is local to this test, so the description is set just for
    // createView() and cleared before the next assertion can end the test.
    global->setDescription(skin.description);
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 0));
    IPtr<PageController> controller = IPtr<PageController>::adopt(new PageController(value.get()));
    IPtr<UView> top = IPtr<UView>::adopt(global->createView("Pages", controller->asController()));
    global->setDescription(nullptr);
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_TRUE(built && built->isTypeOf("UTabView")) << (built ? built->className() : "none");
    auto* tabs = static_cast<UTabView*>(built);
    EXPECT_EQ(tabs->getValue(), value.get());
    EXPECT_TRUE(tabs->isRespectValue());
    ASSERT_EQ(tabs->countPanes(), 2) << "the children are the panes";
    String name(tabs->getPane(1)->getName());
    name.toMultiByte();
    EXPECT_STREQ(name.text8(), "Second");
    // The range began as 0 to 0; two panes raise the maximum to 1.
    EXPECT_EQ(value->getMax(), 1);
    UView* framed = top->getNextSubView(built);
    ASSERT_TRUE(framed && framed->isTypeOf("UMultiPane")) << "other multi-pane styles build a multi-pane view";
    EXPECT_EQ(static_cast<UTabView*>(framed)->getValue(), value.get());
    window_->addView(top.get());
    // The window and the smart pointer each give up a reference in the end, so a second one is
    // needed.
    top->addRef();
    EXPECT_EQ(tabs->getTabWidth(), 70) << "the fixed tab width once shown";
}

} // namespace
} // namespace vorn
