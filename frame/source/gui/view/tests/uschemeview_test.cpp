// Tests of the scheme view: taking the wrapped view's place, frame and attachment, answering its
// own scheme or the default one, and wrapping a view without parent.
#include "gui/view/uschemeview.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class SchemeViewTest : public controllertest::ControllerTest
{
};

// The five attributes the wrapper takes over or hands on are checked from one fixture of a parent
// with two children.
TEST_F(SchemeViewTest, WrapTakesThePlaceFrameAndAttachmentOfTheView)
{
    auto parent = IPtr<UView>::adopt(new UView(URect(0, 0, 200, 100), ConstString("")));
    // Only a borrowed pointer once addView has run: the parent then holds the creation reference,
    // so the test never releases this view.
    auto* first = new UView(URect(10, 20, 60, 50), ConstString(""));
    first->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachTop));
    parent->addView(first);
    // A second child makes the order visible: the wrapper as last subview shows that it did not
    // take the old slot of the first view.
    parent->addView(new UView(URect(0, 0, 5, 5), ConstString("")));
    auto scheme = IPtr<UScheme>::adopt(new UScheme);
    auto wrapper = IPtr<USchemeView>::adopt(wrapInScheme(first, scheme));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getParent(), parent.get());
    EXPECT_EQ(parent->getLastSubView(), wrapper.get()) << "added at the end";
    EXPECT_EQ(first->getParent(), wrapper.get());
    EXPECT_EQ(wrapper->getFrameRect(), URect(10, 20, 60, 50));
    // The wrapper keeps the old frame, 50 wide and 30 high at (10, 20), so inside it the view
    // starts at the origin with the same size.
    EXPECT_EQ(first->getFrameRect(), URect(0, 0, 50, 30));
    EXPECT_EQ(wrapper->getAttachment(), uint32_t(UView::kAttachLeft | UView::kAttachTop));
    EXPECT_EQ(first->getAttachment(), uint32_t(UView::kAttachAll));
    EXPECT_EQ(first->getScheme(), scheme.get()) << "the wrapped view finds the scheme view's scheme";
    // One reference belongs to the parent, the other to the adopting pointer here.
    EXPECT_EQ(wrapper->getRefCount(), 2);
}

TEST_F(SchemeViewTest, WithoutASchemeTheDefaultIsAnsweredNotTheParents)
{
    auto parent = IPtr<UView>::adopt(new UView(URect(0, 0, 100, 100), ConstString("")));
    auto* child = new UView(URect(0, 0, 10, 10), ConstString(""));
    parent->addView(child);
    // The cast selects the overload that takes a scheme; the call further down passes a name
    // instead.
    auto wrapper = IPtr<USchemeView>::adopt(wrapInScheme(child, static_cast<UScheme*>(nullptr)));
    EXPECT_EQ(wrapper->getScheme(), UDelegatingScheme::getDefaultScheme());
    auto lone = IPtr<UView>::adopt(new UView(URect(5, 5, 15, 15), ConstString("")));
    // A name that finds no scheme ends at the default, just as a null scheme does.
    auto unparented = IPtr<USchemeView>::adopt(wrapInScheme(lone.get(), "no such scheme"));
    EXPECT_EQ(unparented->getParent(), nullptr);
    EXPECT_EQ(lone->getParent(), unparented.get());
    EXPECT_EQ(unparented->getScheme(), UDelegatingScheme::getDefaultScheme());
    // Without a view there is nothing to wrap, and no wrapper is made.
    EXPECT_EQ(wrapInScheme(nullptr, static_cast<UScheme*>(nullptr)), nullptr);
}

} // namespace
} // namespace vorn
