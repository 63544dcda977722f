// Tests of the pop-up slider built from the skin's templates: the template's slider and size, the
// fall-back to the scheme's slider, the pointer placed on a nested slider's handle, and the close
// control.
#include "gui/controls/upopupslider.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/controls/uslider.h"
#include "gui/os/osdisplay.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uframe.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

// The horizontal template nests its slider in a box; the vertical one has no "popupSlider".
const char* const kSkin = R"(<skin>
<templates>
  <template name="PopupSliderHorizontal" size="0,0,200,40">
    <view name="box" size="10,10,180,20">
      <slider name="popupSlider" size="5,0,160,20" style="horizontal"/>
    </view>
  </template>
  <template name="PopupSliderVertical" size="0,0,30,120">
    <slider name="other" size="0,0,20,100" style="vertical"/>
  </template>
</templates>
</skin>)";

// Puts the test skin on the global wizard and gives the wizard its description back afterwards.
class PopupSliderTemplateTest : public controllertest::ControllerTest
{
protected:
    void SetUp() override { ASSERT_TRUE(skin_.installed()); }

    GlobalSkin skin_{kSkin};

    IPtr<UIntValue> value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
};

} // namespace

TEST_F(PopupSliderTemplateTest, TheTemplatesSliderAndSizeAreUsed)
{
    auto* popup = new UPopupSlider(value_, UPopupSlider::kHorizontal);
    EXPECT_TRUE(popup->isFromTemplate());
    USlider* slider = popup->getSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(std::string(slider->getName().text8()), "popupSlider");
    EXPECT_EQ(slider->getValue(), static_cast<UValue*>(value_.get())) << "the template's value is the pop-up's";
    EXPECT_EQ(slider->getWindow(), popup);
    EXPECT_EQ(popup->getWidth(), 200);
    EXPECT_EQ(popup->getHeight(), 40);
    IController* controller = popup->getTemplateController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getValue("popupSlider"), static_cast<UValue*>(value_.get()));
    EXPECT_EQ(controller->getValue("other"), nullptr);
    popup->cancel();
}

TEST_F(PopupSliderTemplateTest, ATemplateWithoutPopupSliderGivesTheSchemesSlider)
{
    auto* popup = new UPopupSlider(value_, UPopupSlider::kVertical);
    EXPECT_FALSE(popup->isFromTemplate());
    USlider* slider = popup->getSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(popup->getWidth(), 20);
    EXPECT_EQ(popup->getHeight(), 150);
    EXPECT_EQ(slider->getFrameRect(), URect(3, 3, 17, 147));
    EXPECT_EQ(slider->getParent(), popup);
    ASSERT_EQ(popup->countSubViews(), 2) << "nothing of the template is kept";
    EXPECT_EQ(popup->getFirstSubView(), slider);
    // A titled-frame border lies over the whole window after the slider.
    UView* border = popup->getLastSubView();
    ASSERT_TRUE(border->isTypeOf("UFrame", false));
    EXPECT_EQ(static_cast<UFrame*>(border)->getFrameStyle(), 2);
    EXPECT_EQ(border->getFrameRect(), URect(0, 0, 20, 150));
    EXPECT_FALSE(border->mouseDown(UPoint(10, 75))) << "clicks pass the border on to the slider";
    popup->cancel();
}

TEST_F(PopupSliderTemplateTest, ThePointerGoesOntoTheHandleOfANestedSlider)
{
    value_->setValue(75);
    auto* popup = new UPopupSlider(value_, UPopupSlider::kHorizontal);
    ASSERT_TRUE(popup->isFromTemplate());
    popup->setFrame(URect(300, 200, 500, 240), false);
    ASSERT_TRUE(popup->show());
    const Point before(40, 50);
    OsDisplay::instance().warpPointer(before);
    popup->placeMouseOnHandle();
    USlider* slider = popup->getSlider();
    const int32_t handle = slider->getHandleSize();
    const int32_t pos = int32_t(float(160 - handle) * 0.75f);
    // In the box: slider left 5 + pos + handle / 2 - 1, slider top 0 + pop-up height / 2; the box
    // lies at (10, 10) of the pop-up.
    const Point client = popup->clientToScreen(Point(10 + 5 + pos + handle / 2 - 1, 10 + 0 + 20));
    EXPECT_EQ(OsDisplay::instance().mousePosition(), client);
    popup->cancel();
    EXPECT_EQ(OsDisplay::instance().mousePosition(), before) << "the pointer went back";
}

TEST_F(PopupSliderTemplateTest, ACloseControlOfTagOneCancelsThePopup)
{
    auto* popup = new UPopupSlider(value_, UPopupSlider::kHorizontal);
    IPtr<UPopupSlider> held(popup);
    ASSERT_TRUE(popup->show());
    IPtr<UIntValue> other = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    other->setController(popup, 2, false);
    other->setInt(1, true);
    EXPECT_FALSE(popup->isCanceled()) << "another tag does nothing";
    IPtr<UIntValue> close = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    close->setController(popup, 1, false);
    close->setInt(1, true);
    EXPECT_TRUE(popup->isCanceled());
    EXPECT_FALSE(popup->isOpen());
    close->setController(nullptr, 1, false);
    other->setController(nullptr, 2, false);
}

} // namespace vorn
