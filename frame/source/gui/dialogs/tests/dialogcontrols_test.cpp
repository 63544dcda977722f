// The framework's own dialog button, pressed and released as a user does, headless: a press
// whose window hid before the release does not count as a click later.
#include "gui/dialogs/dialogcontrols.h"

#include "gui/controls/tests/controltesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class DialogButtonTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ok = new UDialogButton(URect(100, 100, 180, 124), ConstString("OK"), [this] { ++clicks; });
        ok->addRef();
        show(ok);
    }
    void TearDown() override
    {
        ok->release();
        ControlTest::TearDown();
    }

    UDialogButton* ok = nullptr;
    int32_t clicks = 0;
};

TEST_F(DialogButtonTest, AClickRunsTheActionOnce)
{
    press(ok, UPoint(10, 10));
    EXPECT_EQ(clicks, 1);
}

TEST_F(DialogButtonTest, APressDraggedOffTheButtonAndBackClicksOnTheRelease)
{
    press(ok, UPoint(10, 10), {moveTo(ok, UPoint(-40, 10)), moveTo(ok, UPoint(10, 10))});
    EXPECT_EQ(clicks, 1);
}

TEST_F(DialogButtonTest, APressWhoseWindowHidBeforeTheReleaseIsNoClickLater)
{
    // The window hides while the button is held (the release goes elsewhere); shown again, a
    // press beside the button released over it is no click of the button.
    press(ok, UPoint(10, 10), {[this] { window_->hide(); }, button(false), [this] { window_->show(); }}, false);
    ASSERT_EQ(clicks, 0);
    press(ok, UPoint(-40, 10), {moveTo(ok, UPoint(10, 10))});
    EXPECT_EQ(clicks, 0);
    press(ok, UPoint(10, 10));
    EXPECT_EQ(clicks, 1) << "the next click clicks";
}

} // namespace
} // namespace vorn
