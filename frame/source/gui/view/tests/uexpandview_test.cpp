// Tests of the expand view on a headless window: expanding and collapsing by value and click,
// the own extent following the expansion, the animation steps, the group with the modifier
// keys, and the expansion box's drawing and skin class.
#include "gui/view/uexpandview.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/controls/uexpansionbox.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uscrollview.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A window holds one group view, and the tests put expand views into it whose content is built by
// name from a small "Body" template in the global skin. Expansion is driven through setExpanded,
// through the shared value or through injected clicks, and the results are read from frames, the
// value and the messages the provider records. Animations are off by default; tests that switch
// them on play the animator themselves by calling setAnimatedValue. The expansion box tests reuse
// the same window and click helper, then read pixels.
class Provider : public FController
{
public:
    // The answer 0 leaves messages unhandled; the list of ids shows which ones an expand view sent
    // and, when empty, that it sent none.
    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        return 0;
    }
    std::vector<std::string> ids;
};

// A parent that tells the expand views below it that they form a group.
class GroupView : public UView
{
public:
    explicit GroupView(const URect& frame) : UView(frame, ConstString("group")) {}
    // Answering 1 to this one id is what makes findExpandGroup stop at this view; other messages
    // take the normal path.
    int64_t notify(FMessage* message) override { return message->isId("UExpandViewAware") ? 1 : UView::notify(message); }
};

class ExpandViewTest : public controllertest::ScriptedControllerTest
{
protected:
    void SetUp() override
    {
        // "Body" is 80 x 60, the source of most expected sizes: under a title of 20 it gives an
        // expanded height of 80. The description has to be in the global wizard before a view
        // expands, because the template is looked up by name at that point.
        skintest::parseSkin(R"(<skin><templates><template name="Body" size="0,0,80,60"/></templates></skin>)", skin_);
        ASSERT_TRUE(skin_.ok);
        UIWizard::getGlobal()->setDescription(skin_.description);
        window_ = new UWindow(URect(100, 200, 500, 600), ConstString("test"));
        group_ = new GroupView(URect(0, 0, 300, 400));
        window_->addView(group_);
        ASSERT_TRUE(window_->open());
        controller().setAnimationsEnabled(false);
    }
    void TearDown() override
    {
        // The window goes first, so its views end while the skin is still installed. The wizard's
        // description is then cleared, since skin_ goes away with the fixture.
        window_->release();
        UIWizard::getGlobal()->setDescription(nullptr);
    }
    // The group takes the view, so the returned pointer is for use while the view is attached. A
    // null value is allowed; such a view expands through setExpanded or its style alone.
    UExpandView* make(int32_t style, UValue* value, const URect& frame = URect(0, 0, 120, 20))
    {
        auto* view = new UExpandView(frame, style, ConstString("Section"), ConstString("Body"),
                                     static_cast<CmObject*>(provider_.get()), value, ConstString("second"));
        group_->addView(view);
        return view;
    }
    IPtr<UIntValue> makeValue()
    {
        auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        // Immediate delivery lets the tests check the view right after setInt, without running
        // deferred updates in between.
        value->setImmediate(true);
        return value;
    }
    void click(UView* view, const UPoint& local, uint32_t modifiers = 0)
    {
        // The modifiers are set both as held keys of the display and in the controller, so code
        // that asks either one sees the same state. Both are reset at the end, or the next plain
        // click would inherit them.
        controllertest::holdModifierKeys(display(), modifiers);
        controller().setModifiers(modifiers);
        UPoint p = local;
        view->localToScreen(p);
        const Point at(p.x, p.y);
        // A control tracking the press in a loop of its own hears the release from inside it.
        loop().script = [this, at](uint32_t) {
            // Without this release, a control that tracks the mouse in its own loop would not
            // return from the press. The button test keeps it to one release, and the same test
            // after the press covers views that start no loop.
            if (display().mouseButtons() != 0)
                display().injectMouseButton(at, OsButton::kLeft, false);
        };
        display().injectMouseMove(at);
        display().injectMouseButton(at, OsButton::kLeft, true);
        if (display().mouseButtons() != 0)
            display().injectMouseButton(at, OsButton::kLeft, false);
        loop().script = nullptr;
        controllertest::holdModifierKeys(display(), 0);
        controller().setModifiers(0);
    }

    skintest::ParsedSkin skin_;
    UWindow* window_ = nullptr;
    UView* group_ = nullptr;
    IPtr<Provider> provider_ = IPtr<Provider>::adopt(new Provider());
};

TEST_F(ExpandViewTest, ExpandingShowsTheExpansionBelowAndTheValueFollows)
{
    IPtr<UIntValue> value = makeValue();
    UExpandView* view = make(UExpandView::kVertical, value.get());
    EXPECT_EQ(view->getCollapsedExtent(), 20);
    ASSERT_TRUE(view->setExpanded(true, true));
    ASSERT_NE(view->getExpansion(), nullptr);
    // The template's height of 60 is kept and its width stretched from 80 to the view's 120, so
    // the expansion spans 20 to 80.
    EXPECT_EQ(view->getExpansion()->getFrameRect(), URect(0, 20, 120, 80)) << "below, as wide as the view";
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 120, 80));
    EXPECT_EQ(value->getInt(), 1);

    view->getExpansion()->setFrame(URect(0, 20, 120, 50), false);
    group_->setChildFrame(view, view->getFrameRect(), false);
    // Resizing the expansion through its parent makes the view adapt: the title's 20 plus the new
    // 25 gives 45.
    view->setChildFrame(view->getExpansion(), URect(0, 20, 120, 45), false);
    EXPECT_EQ(view->getHeight(), 45) << "the own extent follows the expansion";

    value->setInt(0);
    EXPECT_FALSE(view->isExpanded());
    EXPECT_EQ(view->getExpansion(), nullptr) << "dropped without \"static-expand\"";
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 120, 20));
    // The message belongs to dropping the expansion on collapse. It is sent once here, and not at
    // all in the static case below, where the expansion is kept.
    EXPECT_EQ(provider_->ids, std::vector<std::string>{"Reset State"});
    EXPECT_TRUE(view->setExpanded(false, false)) << "already collapsed";
}

TEST_F(ExpandViewTest, HorizontalOverlapAndStaticExpansion)
{
    // Without kVertical the view expands sideways. With kOverlap the expansion starts at 0 instead
    // of beside the 30-pixel title, so the width becomes the template's 80 rather than 110.
    UExpandView* view = make(UExpandView::kOverlap | UExpandView::kStaticExpand, nullptr, URect(0, 0, 30, 50));
    ASSERT_TRUE(view->setExpanded(true, false));
    UView* expansion = view->getExpansion();
    ASSERT_NE(expansion, nullptr);
    EXPECT_EQ(expansion->getFrameRect(), URect(0, 0, 80, 50)) << "not moved beside, as high as the view";
    EXPECT_EQ(view->getWidth(), 80) << "the extent is the expansion's alone";
    ASSERT_TRUE(view->setExpanded(false, false));
    EXPECT_EQ(view->getExpansion(), expansion) << "kept with \"static-expand\"";
    // The kept expansion is taken out of the view but stays held by it, so the next expand puts
    // the same object back and any pointer to it remains good.
    EXPECT_EQ(expansion->getParent(), nullptr);
    EXPECT_TRUE(provider_->ids.empty());
    ASSERT_TRUE(view->setExpanded(true, false));
    EXPECT_EQ(view->getExpansion(), expansion) << "not rebuilt";
}

TEST_F(ExpandViewTest, WithoutAProviderNothingExpands)
{
    auto* view = new UExpandView(URect(0, 0, 100, 20), UExpandView::kVertical, ConstString(""), ConstString("Body"),
                                 nullptr, nullptr, ConstString(""));
    group_->addView(view);
    EXPECT_FALSE(view->setExpanded(true, false));
    // This view has a provider but names a template that the skin lacks. A failed build has to
    // leave the view collapsed and at its old height, not half expanded.
    UExpandView* missing = new UExpandView(URect(0, 0, 100, 20), UExpandView::kVertical, ConstString(""),
                                           ConstString("NoSuch"), static_cast<CmObject*>(provider_.get()), nullptr,
                                           ConstString(""));
    group_->addView(missing);
    EXPECT_FALSE(missing->setExpanded(true, false));
    EXPECT_FALSE(missing->isExpanded());
    EXPECT_EQ(missing->getHeight(), 20);
}

TEST_F(ExpandViewTest, AnimationStepsMoveTheExtentAndTheLastCollapseStepFinishes)
{
    controller().setAnimationsEnabled(true);
    IPtr<UIntValue> value = makeValue();
    UExpandView* view = make(UExpandView::kVertical, value.get());
    ASSERT_TRUE(view->setExpanded(true, true));
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->getHeight(), 20) << "the expansion starts at 0";
    // The value changes when the animation starts, not when it ends, although the height is still
    // the title's 20.
    EXPECT_EQ(value->getInt(), 1);
    value->setInt(0);
    EXPECT_TRUE(view->isExpanded()) << "a value change while animating is ignored";
    // The ignored change left value and view apart; this brings them together again before the
    // steps go on.
    value->setInt(1);
    // A step gives the extent of the expansion, not of the view: 30 makes 20 + 30 = 50, and 60,
    // the full height of "Body", makes 80 and ends the animation.
    EXPECT_TRUE(view->setAnimatedValue(UExpandView::kExpandAnimation, 30.0));
    EXPECT_EQ(view->getHeight(), 50);
    EXPECT_TRUE(view->setAnimatedValue(UExpandView::kExpandAnimation, 60.0));
    EXPECT_FALSE(view->isAnimating()) << "the end value ends the animation";
    EXPECT_EQ(view->getHeight(), 80);

    ASSERT_TRUE(view->setExpanded(false, true));
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_TRUE(view->setAnimatedValue(UExpandView::kCollapseAnimation, 25.0));
    EXPECT_EQ(view->getHeight(), 45);
    // While a collapse runs, the same call means the opposite: it turns back to expanded, and the
    // value returns from 0 to 1.
    ASSERT_TRUE(view->setExpanded(false, true)) << "a second click reverses";
    EXPECT_TRUE(view->isExpanded());
    EXPECT_EQ(value->getInt(), 1) << "the value follows the reversal";
    // A collapse step of 0 still completes the collapse, even after the reversal: the expansion is
    // dropped, so the expand step that follows has nothing to size and returns false.
    EXPECT_TRUE(view->setAnimatedValue(UExpandView::kCollapseAnimation, 0.0));
    EXPECT_FALSE(view->isExpanded());
    EXPECT_EQ(view->getHeight(), 20);
    EXPECT_FALSE(view->setAnimatedValue(UExpandView::kExpandAnimation, 10.0)) << "no expansion left";
}

// A section near the bottom of a scrolled panel would open out of sight: it grows at once, without
// the animation, and the panel scrolls to show it; one that fits still animates.
TEST_F(ExpandViewTest, ExpandingWhereTheScrollViewWouldClipGrowsAtOnceAndScrollsIntoSight)
{
    controller().setAnimationsEnabled(true);
    auto* content = new UView(URect(0, 0, 120, 1000), ConstString("content"));
    // The visible part is 100 high. The section at 70 grows to 70 + 20 + 60 = 150, so the panel
    // has to scroll by 150 - 100 = 50 to show its bottom.
    auto* scroll = new UScrollView(URect(0, 0, 150, 100), 0, content, 0);
    group_->addView(scroll);
    IPtr<UIntValue> value = makeValue();
    auto* low = new UExpandView(URect(0, 70, 120, 90), UExpandView::kVertical, ConstString(""), ConstString("Body"),
                                static_cast<CmObject*>(provider_.get()), value.get(), ConstString(""));
    content->addView(low);
    ASSERT_TRUE(low->setExpanded(true, true));
    EXPECT_FALSE(low->isAnimating()) << "no animation out of sight";
    EXPECT_EQ(low->getFrameRect(), URect(0, 70, 120, 150)) << "grown at once";
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_EQ(scroll->getVerticalPosition(), 50) << "scrolled so that the section's bottom shows";
    // Pending updates from the first section are run here, so that they cannot mix with the second
    // one.
    UpdateHandler::instance()->triggerDeferedUpdates();

    // With the panel at 50 the visible range is 50 to 150. This section would end at 60 + 80 =
    // 140, so it fits, animates and leaves the scroll position alone.
    auto* high = new UExpandView(URect(0, 60, 120, 80), UExpandView::kVertical, ConstString(""), ConstString("Body"),
                                 static_cast<CmObject*>(provider_.get()), nullptr, ConstString(""));
    content->addView(high);
    ASSERT_TRUE(high->setExpanded(true, true));
    EXPECT_TRUE(high->isAnimating()) << "inside the visible area it animates";
    EXPECT_EQ(scroll->getVerticalPosition(), 50);
}

TEST_F(ExpandViewTest, TitleClickTogglesAndModifiersReachTheGroup)
{
    std::vector<UExpandView*> views;
    std::vector<IPtr<UIntValue>> values;
    for (int32_t i = 0; i < 3; ++i) {
        values.push_back(makeValue());
        // The sections are 100 apart and at most 80 high when open, so an expanded one does not
        // cover the next title and the clicks hit the view they name.
        views.push_back(make(UExpandView::kVertical | UExpandView::kTitleExpand, values.back().get(),
                             URect(0, i * 100, 120, i * 100 + 20)));
    }
    EXPECT_TRUE(views[0]->hasExpandSiblings());
    EXPECT_EQ(views[1]->findExpandGroup(), group_);
    auto states = [&] {
        return std::vector<bool>{views[0]->isExpanded(), views[1]->isExpanded(), views[2]->isExpanded()};
    };
    click(views[1], UPoint(60, 5), 0x2);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true})) << "Alt expands all";
    // The clicked section decides for the group: it is open now, so the same click that opened the
    // three closes them.
    click(views[1], UPoint(60, 5), 0x2);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false})) << "Alt collapses all";
    click(views[2], UPoint(60, 5));
    // Opening the first section closes the third, which the click before had opened.
    click(views[0], UPoint(60, 5));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false})) << "a plain click expands one alone";
    click(views[1], UPoint(60, 5), 0x4);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false})) << "Ctrl leaves the others";
    // Closing with a plain click touches only the clicked section; the first one stays open.
    click(views[1], UPoint(60, 5));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false})) << "a plain click collapses";
    // The point at 50 lies in the expansion, which spans 20 to 80, and not in the title's 0 to 20.
    click(views[0], UPoint(60, 50));
    EXPECT_TRUE(views[0]->isExpanded()) << "a click below the collapsed area does not toggle";
    EXPECT_EQ(values[0]->getInt(), 1);
}

TEST_F(ExpandViewTest, StartExpandAndAnAttachSyncToTheValue)
{
    UExpandView* started = make(UExpandView::kVertical | UExpandView::kStartExpand, nullptr);
    EXPECT_TRUE(started->isExpanded());
    EXPECT_FALSE(started->isAnimating());

    IPtr<UIntValue> value = makeValue();
    IPtr<UExpandView> detached = IPtr<UExpandView>::adopt(
        new UExpandView(URect(0, 0, 120, 20), UExpandView::kVertical, ConstString(""), ConstString("Body"),
                        static_cast<CmObject*>(provider_.get()), value.get(), ConstString("")));
    // The value changes while the view has no parent; the view catches up when it is attached.
    value->setInt(1);
    // addView takes over a reference, so one is added for it and detached keeps its own. After
    // removeView that extra reference is released by hand, and the view lives on for the second
    // attach.
    detached->addRef();
    group_->addView(detached.get());
    EXPECT_TRUE(detached->isExpanded()) << "synced when attached";
    group_->removeView(detached.get());
    detached->release();
    EXPECT_TRUE(value->isEditing()) << "an expanded section marks its value while detached";
    detached->addRef();
    group_->addView(detached.get());
    // Attaching again ends the edit state that marked the value while the open section was out of
    // the window.
    EXPECT_FALSE(value->isEditing());
}

using ExpansionBoxTest = ExpandViewTest;

TEST_F(ExpansionBoxTest, DrawsMinusWhenExpandedAndPlusOtherwise)
{
    IPtr<UIntValue> value = makeValue();
    value->setImmediate(true);
    auto* box = new UExpansionBox(URect(10, 10, 25, 25), value.get(), UExpansionBox::kFilled, 0);
    box->setBackgroundColor(UColor(uint32_t(0xFFFFFF)));
    box->setPenColor(UColor(uint32_t(0x0000FF)));
    group_->addView(box);
    // The view is 15 x 15, so the margin is (15 - 9) / 2 = 3 and the box spans 3 to 12. Its centre
    // is 7, the line on which the upright and the bar are probed below.
    EXPECT_EQ(box->getBoxRect(), URect(3, 3, 12, 12)) << "9 x 9, centred";
    // Coordinates are relative to the box at (10, 10), and the window is redrawn for each probe so
    // that a changed value shows.
    auto pixel = [&](int32_t x, int32_t y) {
        window_->redraw();
        return painttest::windowPixel(window_, 10 + x, 10 + y);
    };
    EXPECT_FALSE(box->showsMinus());
    EXPECT_EQ(pixel(7, 5), 0x0000FFu) << "the plus's upright";
    EXPECT_EQ(pixel(5, 7), 0x0000FFu) << "the bar";
    EXPECT_EQ(pixel(3, 7), 0x0000FFu) << "the frame";
    EXPECT_EQ(pixel(4, 4), 0xFFFFFFu) << "the filled ground";
    click(box, UPoint(7, 7));
    EXPECT_EQ(value->getInt(), 1) << "a click toggles";
    EXPECT_TRUE(box->showsMinus());
    EXPECT_EQ(pixel(7, 5), 0xFFFFFFu) << "no upright in the minus";
    EXPECT_EQ(pixel(5, 7), 0x0000FFu);
    click(box, UPoint(7, 7));
    EXPECT_EQ(value->getInt(), 0);

    auto* plus = new UExpansionBox(URect(40, 10, 55, 25), value.get(), UExpansionBox::kAlwaysPlus | UExpansionBox::kFilled, 0);
    group_->addView(plus);
    // The value is 1, which would give a minus in the first box; kAlwaysPlus overrides it.
    value->setInt(1);
    EXPECT_FALSE(plus->showsMinus());
}

TEST(UExpansionBoxSkin, ViewClassReadsTheBoxStyle)
{
    ASSERT_NE(findControlClass("ExpansionBox"), nullptr);
    skintest::ParsedSkin skin;
    skintest::parseSkin(R"(<skin><templates><template name="T" size="0,0,50,50">
      <control class="ExpansionBox" name="x" size="1,1,12,12" boxStyle="transparent plus" penCol="#FF0000"/>
    </template></templates></skin>)",
                        skin);
    ASSERT_TRUE(skin.ok);
    UIWizard* global = UIWizard::getGlobal();
    global->setDescription(skin.description);
    IPtr<FController> controller = IPtr<FController>::adopt(new FController());
    IPtr<UView> top = IPtr<UView>::adopt(global->createView("T", controller->asController()));
    // The description is cleared before the assertions, so a failed one cannot leave the global
    // wizard pointing at this test's local skin.
    global->setDescription(nullptr);
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    // The type is checked by name before the unchecked cast below.
    ASSERT_TRUE(built && built->isTypeOf("UExpansionBox"));
    auto* box = static_cast<UExpansionBox*>(built);
    EXPECT_EQ(box->getBoxStyle(), UExpansionBox::kTransparent | UExpansionBox::kAlwaysPlus);
    // The skin text does not ask for immediate, so the style has to come from the way the view
    // class builds the box.
    EXPECT_TRUE(box->getStyle() & USwitchBase::kImmediate);
}

} // namespace
} // namespace vorn
