// Tests of the controller a template's new top view gets from the builder, and of its release
// when the window that shows the view closes, also when the controller holds the view.
#include "gui/skin/uiwizard.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/values/fcontroller.h"
#include "gui/view/ubaseview.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// A controller that can keep the view built for it, and tells when it is destroyed.
class HoldingController : public FController
{
public:
    // Keeps a reference to the caller's flag, not a copy, so the flag must outlive the controller.
    explicit HoldingController(bool& destroyed) : destroyed_(destroyed) {}
    void viewsCreated(UView* top, FTagNode*) override
    {
        // The hold taken here closes a cycle, since the view holds the controller too: neither
        // count reaches zero until one side lets go.
        if (holdsView)
            view = IPtr<UView>(top);
    }
    bool holdsView = true;
    IPtr<UView> view;

protected:
    // Protected, so a controller is made with new and ends through release(); the flag turns true
    // when the last reference goes.
    ~HoldingController() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

class WizardControllerTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        skintest::parseSkin(R"(<skin><templates>
            <template name="T" size="0,0,80,40"><view name="inner" size="5,5,20,20"/></template>
          </templates></skin>)",
                            skin_);
        ASSERT_TRUE(skin_.ok);
        wizard_ = IPtr<UIWizard>::adopt(new UIWizard);
        wizard_->setDescription(skin_.description);
    }

    skintest::ParsedSkin skin_;
    IPtr<UIWizard> wizard_;
};

} // namespace

TEST_F(WizardControllerTest, ANewTopViewGetsTheControllerAndAnExistingViewKeepsItsOwn)
{
    bool controllerGone = false;
    auto* controller = new HoldingController(controllerGone);
    // Turned off before the build, because viewsCreated would otherwise store the view, and
    // resetting top could then no longer free the controller.
    controller->holdsView = false;
    IPtr<UView> top = IPtr<UView>::adopt(wizard_->createView("T", controller->asController()));
    ASSERT_TRUE(top);
    ASSERT_TRUE(top->isTypeOf("UBaseView"));
    EXPECT_TRUE(sameObject(static_cast<UBaseView*>(top.get())->getController(), controller->asController()));

    IPtr<UBaseView> existing = IPtr<UBaseView>::adopt(new UBaseView(URect(0, 0, 10, 10), 0, ConstString()));
    ASSERT_EQ(wizard_->createView("T", controller->asController(), existing.get()), existing.get());
    EXPECT_EQ(existing->getController(), nullptr) << "a view the caller brings is not given the controller";
    // The view goes first and drops its hold on the controller; release() then gives up the
    // reference from new, which is the last one.
    top.reset();
    controller->release();
    EXPECT_TRUE(controllerGone);
}

TEST_F(WizardControllerTest, AControllerHoldingItsViewAndTheViewGoWhenTheWindowCloses)
{
    bool controllerGone = false;
    auto* controller = new HoldingController(controllerGone);
    UView* top = wizard_->createView("T", controller->asController());
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(controller->view.get(), top) << "the controller holds its view";
    // A second reference beside the creator's, so the view can still be asked for its count after
    // the window is gone.
    IPtr<UView> watch(top);
    // The rectangle gives edges, so it is 180 - 100 = 80 wide and 140 - 100 = 40 high, the size of
    // template T.
    auto* window = new UWindow(URect(100, 100, 180, 140), ConstString("held"));
    window->addView(top); // takes the creator's reference
    controller->release();
    ASSERT_FALSE(controllerGone) << "the view holds the controller while the window shows it";
    ASSERT_TRUE(window->open());
    window->close();
    EXPECT_TRUE(controllerGone) << "closing the window breaks the cycle";
    window->release();
    EXPECT_EQ(watch->getRefCount(), 1) << "only this test's hold keeps the view";
}

} // namespace vorn
