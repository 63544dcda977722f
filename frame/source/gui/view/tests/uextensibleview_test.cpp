// Tests of the extensible view on a headless window: extending and collapsing by the value, the
// rectangles for each placement with and without growing, the separator and its reset, the
// provider's messages and the remembered rectangles.
#include "gui/view/uextensibleview.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/controls/ucontrol.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/tests/viewtesting.h"
#include "gui/view/useparatorview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Records the messages it is sent, with the objects they carry.
class Provider : public FController
{
public:
    // Records the id of each message in arrival order, so a test can check both which messages
    // came and how many. The objects of the two messages that matter are kept as plain pointers
    // without a reference, so after a collapse they are good for comparing addresses and nothing
    // more.
    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        if (message->isId("View Added")) {
            added = message->getObject("View");
            // The template name arrives as 16-bit text and has to be converted before the 8-bit
            // read below gives usable characters.
            String text(message->getString16("Template"));
            text.toMultiByte();
            // A std::string must not be built from a null pointer, so a missing text becomes an
            // empty name.
            templateName = text.text8() ? text.text8() : "";
        }
        if (message->isId("Reset State"))
            reset = message->getObject("Parent");
        return 0;
    }
    // A null name is turned into an empty one first, which then matches nothing. Only "open" finds
    // the value, the name the extensible elements in the test skin carry.
    UValue* getValue(const char* name) override { return std::string(name ? name : "") == "open" ? value : nullptr; }
    std::vector<std::string> ids;
    UValue* value = nullptr;
    CmObject* added = nullptr;
    CmObject* reset = nullptr;
    std::string templateName;
};

// Answers the provider it holds as its sub-controller "panel".
class Outer : public Provider
{
public:
    // Answers null both for other names and while no panel is set, so the check on the pointer has
    // to come before the conversion to a controller.
    IController* getSubController(const char* name) override
    {
        return std::string(name ? name : "") == "panel" && panel ? panel->asController() : nullptr;
    }
    Provider* panel = nullptr;
};

class ExtensibleViewTest : public viewtest::HeadlessTest
{
protected:
    // Prepares the skin, the window and the value in the order they depend on each other. The
    // templates must be registered before a view extends, because the extension is built from a
    // template looked up by name.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The sizes are chosen against the frames used below: "Ext" is 120 wide, more than the
        // usual 100-pixel view, and "Tall" is 70 high, more than its 50 pixels. Both therefore
        // overflow unless the view may grow.
        skintest::parseSkin(R"(<skin><templates>
            <template name="Ext" size="0,0,120,30"/>
            <template name="Tall" size="0,0,40,70"/>
            <template name="Base" size="0,0,60,30"/>
            <template name="Panel" size="0,0,200,100">
              <extensible name="open" size="5,5,60,30" base="Base" extension="Ext" style="right resize separator"/>
            </template>
            <template name="Knobs" size="0,0,60,30"><text name="open" size="0,0,60,30"/></template>
            <template name="Served" size="0,0,200,100">
              <extensible name="open" data="panel" size="5,5,60,30" base="Knobs" extension="Ext" style="right"/>
            </template>
          </templates></skin>)",
                            skin_);
        ASSERT_TRUE(skin_.ok);
        // The wizard is one global object shared by the whole process, so TearDown has to take
        // this description out again before the fixture that holds it goes.
        UIWizard::getGlobal()->setDescription(skin_.description);
        window_ = makeWindow(600, 400);
        holder_ = new UView(URect(0, 0, 300, 200), ConstString("holder"));
        window_->addView(holder_);
        ASSERT_TRUE(window_->open());
        // The range 0 to 1 makes this an on/off switch: 1 extends the views that watch it, 0
        // collapses them.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        // The tests look at the views on the line right after setInt, so a change has to reach
        // them within that call.
        value_->setImmediate(true);
    }
    // Undoes SetUp in reverse: the window goes first, and the views in it with it, while the skin
    // description and the base fixture are still in place.
    void TearDown() override
    {
        window_->release();
        UIWizard::getGlobal()->setDescription(nullptr);
        HeadlessTest::TearDown();
    }
    // Builds a view around a fresh base with an empty rectangle, so the base rectangle seen later
    // comes from the extensible view itself. If the value is already 1, the view extends during
    // this call. The holder takes the view over; a test that removes it again has to release it,
    // as the loops below do.
    UExtensibleView* make(int32_t style, const char* templateName = "Ext", const URect& frame = URect(0, 0, 100, 50))
    {
        auto* base = new UView(URect(), ConstString("base"));
        auto* view = new UExtensibleView(frame, value_.get(), style, base, static_cast<CmObject*>(provider_.get()),
                                         ConstString(templateName), -1, -1);
        holder_->addView(view);
        return view;
    }
    // Counts direct children only, by walking the sibling chain. A collapsed view has one child,
    // its base, and an extended one without a separator has two.
    static int32_t count(UView* view)
    {
        int32_t n = 0;
        for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
            ++n;
        return n;
    }

    skintest::ParsedSkin skin_;
    UWindow* window_ = nullptr;
    UView* holder_ = nullptr;
    IPtr<UIntValue> value_;
    IPtr<Provider> provider_ = IPtr<Provider>::adopt(new Provider());
};

TEST_F(ExtensibleViewTest, ValueExtendsBesideTheBaseWhichKeepsTenPixels)
{
    UExtensibleView* view = make(UExtensibleView::kRight);
    EXPECT_EQ(view->getBase()->getFrameRect(), URect(0, 0, 100, 50));
    EXPECT_FALSE(view->isExtended());
    value_->setInt(1);
    UView* extension = view->getExtension();
    ASSERT_NE(extension, nullptr);
    // The base keeps 10 of the 100 pixels and the extension gets the other 90, starting at x = 10.
    // The template's 30-pixel height gives way to the view's 50.
    EXPECT_EQ(extension->getFrameRect(), URect(10, 0, 100, 50)) << "a 120-pixel extension in a 100-pixel view";
    EXPECT_EQ(view->getBase()->getFrameRect(), URect(0, 0, 10, 50));
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 100, 50)) << "no growing without \"resize\"";
    // Comparing the whole list also proves that nothing else was sent while extending.
    EXPECT_EQ(provider_->ids, std::vector<std::string>{"View Added"});
    EXPECT_EQ(provider_->added, extension);
    EXPECT_EQ(provider_->templateName, "Ext");
    int32_t defSize = 0;
    EXPECT_TRUE(view->getRemembered().getInt32(ConstString("defSize"), defSize));
    // The remembered size is the width the extension really got, 100 - 10 = 90, and not the 120 of
    // its template.
    EXPECT_EQ(defSize, 90);

    view->extend();
    EXPECT_EQ(count(view), 2) << "extending twice does nothing the second time";
    EXPECT_EQ(provider_->ids.size(), 1u);

    value_->setInt(0);
    EXPECT_EQ(view->getExtension(), nullptr);
    EXPECT_EQ(count(view), 1);
    EXPECT_EQ(provider_->ids.back(), "Reset State");
    // The extension has been taken out of the view by now, so only its address is compared.
    EXPECT_EQ(provider_->reset, extension);
    EXPECT_EQ(view->getBase()->getFrameRect(), URect(0, 0, 100, 50));
    // Without the remember style a collapse also drops the stored size, so the lookup has to fail
    // here.
    EXPECT_FALSE(view->getRemembered().getInt32(ConstString("defSize"), defSize));
}

TEST_F(ExtensibleViewTest, PlacementsWithoutGrowingFitTheExtensionInside)
{
    struct Case
    {
        int32_t side;
        const char* templateName;
        URect extension;
        URect base;
    };
    // The extension gets what the base leaves along the stacking axis and the full extent across
    // it. On the right that is 100 - 10 = 90 wide and 50 high; at the bottom the 70-pixel "Tall"
    // is cut to 50 - 10 = 40 high and 100 wide. Left and top mirror this, with the base at the far
    // edge.
    const Case cases[] = {
        {UExtensibleView::kRight, "Ext", URect(10, 0, 100, 50), URect(0, 0, 10, 50)},
        {UExtensibleView::kLeft, "Ext", URect(0, 0, 90, 50), URect(90, 0, 100, 50)},
        {UExtensibleView::kBottom, "Tall", URect(0, 10, 100, 50), URect(0, 0, 100, 10)},
        {UExtensibleView::kTop, "Tall", URect(0, 0, 100, 40), URect(0, 40, 100, 50)},
    };
    for (const Case& c : cases) {
        // The value must be off before the view is made, or it would extend during construction
        // instead of at the change under test.
        value_->setInt(0);
        UExtensibleView* view = make(c.side, c.templateName);
        value_->setInt(1);
        ASSERT_NE(view->getExtension(), nullptr) << c.side;
        EXPECT_EQ(view->getExtension()->getFrameRect(), c.extension) << c.side;
        EXPECT_EQ(view->getBase()->getFrameRect(), c.base) << c.side;
        // Collapsing before the removal leaves the next round an off value and a view without an
        // extension.
        value_->setInt(0);
        holder_->removeView(view);
        view->release();
    }
}

TEST_F(ExtensibleViewTest, ResizeGrowsTheViewAndItsAncestorsAndShrinksThemBack)
{
    UExtensibleView* view = make(UExtensibleView::kRight | UExtensibleView::kResize);
    EXPECT_TRUE(view->isResizing());
    value_->setInt(1);
    ASSERT_NE(view->getExtension(), nullptr);
    // With growing allowed the extension keeps its full 120 pixels and sits behind the untouched
    // base: 100 + 120 = 220. Only the height follows the view.
    EXPECT_EQ(view->getExtension()->getFrameRect(), URect(100, 0, 220, 50));
    EXPECT_EQ(view->getBase()->getFrameRect(), URect(0, 0, 100, 50));
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 220, 50));
    // The holder starts at 300 and gains the same 120 pixels as the view.
    EXPECT_EQ(holder_->getWidth(), 420) << "the parent grows by the same";
    EXPECT_EQ(holder_->getParent(), window_) << "and is put back";
    EXPECT_EQ(holder_->getFirstSubView(), view);

    // Widens the extension from 120 to 160 behind the view's back. Subtracting the current
    // extension on collapse would leave 220 - 160 = 60 pixels, so the 100 expected below shows
    // that the remembered base size is used.
    view->getExtension()->setFrame(URect(100, 0, 260, 50), false);
    value_->setInt(0);
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 100, 50)) << "back to the remembered base size";
    EXPECT_EQ(view->getBase()->getFrameRect(), URect(0, 0, 100, 50));
    EXPECT_EQ(holder_->getWidth(), 300);
}

TEST_F(ExtensibleViewTest, BottomGrowsDownwardsWithTheWiderWidth)
{
    UExtensibleView* view = make(UExtensibleView::kBottom | UExtensibleView::kResize);
    value_->setInt(1);
    ASSERT_NE(view->getExtension(), nullptr);
    // The two are stacked, so heights add up, 50 + 30 = 80, while the width becomes the larger of
    // 100 and 120. The base is widened to 120 as well, so both fill the view.
    EXPECT_EQ(view->getExtension()->getFrameRect(), URect(0, 50, 120, 80));
    EXPECT_EQ(view->getBase()->getFrameRect(), URect(0, 0, 120, 50));
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 120, 80));
}

TEST_F(ExtensibleViewTest, SeparatorResetBringsTheExtensionBackToItsFirstSize)
{
    const int32_t sides[] = {UExtensibleView::kRight, UExtensibleView::kLeft, UExtensibleView::kBottom,
                             UExtensibleView::kTop};
    for (int32_t side : sides) {
        value_->setInt(0);
        // Vertical means that the views are stacked, so the extension's size is its height. It
        // selects the tall template, the side of the rectangle to measure and the expected
        // direction of the separator.
        const bool vertical = side == UExtensibleView::kBottom || side == UExtensibleView::kTop;
        UExtensibleView* view = make(side | UExtensibleView::kSeparator | UExtensibleView::kResize,
                                     vertical ? "Tall" : "Ext", URect(0, 0, 150, 120));
        value_->setInt(1);
        USeparatorView* separator = view->getSeparator();
        UView* extension = view->getExtension();
        ASSERT_TRUE(separator && extension) << side;
        EXPECT_EQ(separator->isVertical(), vertical) << side;
        // Reads the frame anew at each call, so the same expression gives the size before the
        // drag, after it and after the reset.
        auto extent = [&] {
            const URect& r = extension->getFrameRect();
            return vertical ? r.getHeight() : r.getWidth();
        };
        int32_t defSize = 0;
        ASSERT_TRUE(view->getRemembered().getInt32(ConstString("defSize"), defSize));
        // The size remembered when extending is the reference for the reset, so it has to equal
        // the real extent before anything is moved.
        EXPECT_EQ(defSize, extent()) << side;
        separator->moveBy(12, true);
        // This has to stop the test: if the drag changed nothing, a reset that does nothing would
        // pass the check below.
        ASSERT_NE(extent(), defSize) << side << ": the drag changed the extension";
        FMessage reset("Reset Position");
        // The message names the separator that asks for the reset, and the view answers 1 when it
        // has carried it out.
        reset.setObject("Separator", separator, false);
        EXPECT_EQ(view->notify(&reset), 1) << side;
        EXPECT_EQ(extent(), defSize) << side;
        value_->setInt(0);
        EXPECT_EQ(view->getSeparator(), nullptr) << side;
        // The provider is shared by all four rounds, so its list keeps growing. Equal counts after
        // each collapse mean one reset per added extension.
        EXPECT_EQ(std::count(provider_->ids.begin(), provider_->ids.end(), "Reset State"),
                  std::count(provider_->ids.begin(), provider_->ids.end(), "View Added"))
            << "the separator is removed without a message";
        holder_->removeView(view);
        view->release();
    }
}

TEST_F(ExtensibleViewTest, SeparatorResetRefusesARememberedSizeBeyondTheCoordinates)
{
    // Each size is harmful in its own way if cut to 32 bits. The first turns negative, INT64_MAX
    // becomes -1, and 2^32 + 100 becomes 100, which looks like a perfectly good width. The check
    // therefore has to be made on the 64-bit value.
    const int64_t sizes[] = {int64_t(INT32_MAX) + 1, (int64_t(1) << 32) + 100, INT64_MAX};
    const int32_t sides[] = {UExtensibleView::kRight, UExtensibleView::kLeft};
    for (int32_t side : sides) {
        value_->setInt(0);
        UExtensibleView* view = make(side | UExtensibleView::kSeparator | UExtensibleView::kResize, "Ext",
                                     URect(0, 0, 150, 120));
        value_->setInt(1);
        USeparatorView* separator = view->getSeparator();
        UView* extension = view->getExtension();
        ASSERT_TRUE(separator && extension) << side;
        // A copy and not a reference, so that it keeps the old rectangle even if the view's frame
        // changes.
        const URect before = extension->getFrameRect();
        for (int64_t size : sizes) {
            // Overwrites the size the view stored when it extended, as a damaged saved state
            // could.
            view->getRemembered().setInt(ConstString("defSize"), size);
            FMessage reset("Reset Position");
            reset.setObject("Separator", separator, false);
            // A refused reset answers 0 and leaves the extension exactly where it was, rather than
            // clamping the size.
            EXPECT_EQ(view->notify(&reset), 0) << side << " " << size;
            EXPECT_EQ(extension->getFrameRect(), before) << side << " " << size;
        }
        value_->setInt(0);
        holder_->removeView(view);
        view->release();
    }
}

TEST_F(ExtensibleViewTest, RememberedRectanglesComeBackOnTheNextExtendAndThroughStorage)
{
    UExtensibleView* view = make(UExtensibleView::kRight | UExtensibleView::kResize | UExtensibleView::kRememberExtension);
    value_->setInt(1);
    ASSERT_NE(view->getExtension(), nullptr);
    // Narrows the extension from the template's 120 pixels to 80. A second extend that went back
    // to the template would give 100 to 220 and fail below.
    view->getExtension()->setFrame(URect(100, 0, 180, 50), false);
    value_->setInt(0);
    value_->setInt(1);
    ASSERT_NE(view->getExtension(), nullptr);
    EXPECT_EQ(view->getExtension()->getFrameRect(), URect(100, 0, 180, 50)) << "the rectangle as the user left it";

    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(view->store(*stored));
    // Storing while extended puts exactly one value under this key.
    EXPECT_EQ(stored->getListCount(ConstString("AddedMembers")), 1);

    value_->setInt(0);
    auto* base = new UView(URect(), ConstString("base"));
    // The second view has a switch of its own that is already on, so it is extended by its
    // constructor and has an extension before restore is called.
    IPtr<UIntValue> other = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    other->setInt(1);
    auto* again = new UExtensibleView(URect(0, 0, 100, 50), other.get(), UExtensibleView::kRight | UExtensibleView::kRememberExtension,
                                      base, static_cast<CmObject*>(provider_.get()), ConstString("Ext"), -1, -1);
    holder_->addView(again);
    ASSERT_NE(again->getExtension(), nullptr);
    ASSERT_TRUE(again->restore(*stored));
    // This view may not grow, so on its own it would fit the extension into 10 to 100, as in the
    // first test. The rectangle from 100 to 180 can only come from the stored state, and the base
    // gets its full 100 pixels back with it.
    EXPECT_EQ(again->getExtension()->getFrameRect(), URect(100, 0, 180, 50));
    EXPECT_EQ(again->getBase()->getFrameRect(), URect(0, 0, 100, 50));
}

TEST_F(ExtensibleViewTest, WithoutAProviderOrATemplateNothingIsBuilt)
{
    auto* base = new UView(URect(), ConstString("base"));
    // No controller at all, although the template exists; the view made next has a controller but
    // a template name the skin lacks. One value switches both.
    auto* bare = new UExtensibleView(URect(0, 0, 100, 50), value_.get(), UExtensibleView::kRight, base, nullptr,
                                     ConstString("Ext"), -1, -1);
    holder_->addView(bare);
    UExtensibleView* missing = make(UExtensibleView::kRight, "NoSuchTemplate");
    value_->setInt(1);
    EXPECT_EQ(bare->getExtension(), nullptr);
    EXPECT_EQ(missing->getExtension(), nullptr);
    // The second view does have the provider, so the empty list shows that a failed build is not
    // announced.
    EXPECT_TRUE(provider_->ids.empty());
}

TEST_F(ExtensibleViewTest, ValueAlreadyOnExtendsAtConstructionAndACopyStartsCollapsed)
{
    // Set before the view exists, so there is no later change that could trigger the extension.
    value_->setInt(1);
    UExtensibleView* view = make(UExtensibleView::kLeft);
    ASSERT_NE(view->getExtension(), nullptr);
    IPtr<UExtensibleView> copy = IPtr<UExtensibleView>::adopt(static_cast<UExtensibleView*>(view->clone()));
    ASSERT_TRUE(copy);
    // The copy is collapsed although the original is extended and its value still stands at 1.
    EXPECT_FALSE(copy->isExtended());
    ASSERT_NE(copy->getBase(), nullptr);
    // The base is copied too. Sharing it would put one view under two parents.
    EXPECT_NE(copy->getBase(), view->getBase());
    EXPECT_EQ(copy->getStyle(), view->getStyle());
}

TEST_F(ExtensibleViewTest, SkinElementBuildsTheBaseAndExtendsByItsValue)
{
    // The element's name "open" is looked up in the controller while the view is being created, so
    // the value has to be in place first.
    provider_->value = value_.get();
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("Panel", provider_->asController()));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    // The type is checked before the static_cast below, which would accept a wrong class without a
    // word.
    ASSERT_TRUE(built && built->isTypeOf("UExtensibleView")) << (built ? built->className() : "none");
    auto* view = static_cast<UExtensibleView*>(built);
    EXPECT_EQ(view->getStyle(), UExtensibleView::kRight | UExtensibleView::kResize | UExtensibleView::kSeparator);
    ASSERT_NE(view->getBase(), nullptr);
    // The element sits at 5,5 in its panel, but the base is placed in the view's own coordinates
    // and so starts at 0,0.
    EXPECT_EQ(view->getBase()->getFrameRect(), URect(0, 0, 60, 30));
    value_->setInt(1);
    ASSERT_NE(view->getExtension(), nullptr);
    EXPECT_NE(view->getSeparator(), nullptr);
    EXPECT_EQ(provider_->templateName, "Ext");
    // 60 pixels of base plus 120 of extension make 180; the separator adds nothing to the width.
    EXPECT_EQ(view->getWidth(), 180) << "grown by the extension";
    value_->setInt(0);
    provider_->value = nullptr;
}

TEST_F(ExtensibleViewTest, SkinElementServesItsBaseAndExtensionFromTheSubControllerItsDataNames)
{
    // The outer controller's "open" switches the view; the panel's "open" is what its base shows.
    IPtr<Outer> outer = IPtr<Outer>::adopt(new Outer());
    IPtr<Provider> panel = IPtr<Provider>::adopt(new Provider());
    // A second value, distinct from the one that switches the view, so the test can tell which
    // controller the base was served from.
    IPtr<UIntValue> shown = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    outer->value = value_.get();
    outer->panel = panel.get();
    panel->value = shown.get();
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("Served", outer->asController()));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_TRUE(built && built->isTypeOf("UExtensibleView")) << (built ? built->className() : "none");
    auto* view = static_cast<UExtensibleView*>(built);
    ASSERT_NE(view->getBase(), nullptr);
    // The base is built from "Knobs", whose only element is the text control that is also named
    // "open".
    UView* display = view->getBase()->getFirstSubView();
    ASSERT_TRUE(display && display->isTypeOf("UControl")) << (display ? display->className() : "none");
    EXPECT_EQ(static_cast<UControl*>(display)->getValue(), shown.get());
    value_->setInt(1);
    ASSERT_NE(view->getExtension(), nullptr);
    EXPECT_EQ(panel->templateName, "Ext") << "the panel provides the extension";
    // The outer controller supplies the switch but is not told about the extension.
    EXPECT_TRUE(outer->templateName.empty());
    value_->setInt(0);
    outer->value = nullptr;
    panel->value = nullptr;
}

} // namespace
} // namespace vorn
