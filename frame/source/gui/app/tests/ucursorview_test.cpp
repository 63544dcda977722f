// Tests of the cursor view: the pointer moving over it makes its cursor the desktop's current
// one, its answers, its type tests and the cursor reference it holds.
#include "gui/app/ucursorview.h"

#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

class CursorViewTest : public viewtest::HeadlessTest
{
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The desktop is shared by the whole process, so a cursor left over from an earlier test
        // would make the checks for a null cursor fail.
        UDesktop::instance()->setCursor(nullptr, nullptr);
    }
    void TearDown() override
    {
        UDesktop::instance()->setCursor(nullptr, nullptr);
        // The pointer stays null in a test that doesn't call open(), and then there is nothing to
        // close.
        if (window) {
            window->close(false);
            window->release();
        }
        HeadlessTest::TearDown();
    }

    // A window with a red view at (10, 10, 110, 60) and a cursor view of the cursor over it.
    void open(UCursor* cursor)
    {
        window = makeWindow(300, 200);
        window->addView(new viewtest::ProbeView(URect(10, 10, 110, 60), 0xFF0000));
        cursorView = new UCursorView(URect(10, 10, 110, 60), cursor, ConstString("cursor"));
        // Added after the red view with the same frame, so it lies on top and is the view found
        // under the mouse.
        window->addView(cursorView);
        // A failed ASSERT returns from this helper but not from the test that called it, so the
        // test goes on with a window that was not shown.
        ASSERT_TRUE(window->open());
        window->show();
    }
    void moveTo(int32_t x, int32_t y)
    {
        // The display expects screen coordinates, while the tests think in client coordinates. The
        // unchecked cast relies on the headless display being the installed one.
        static_cast<HeadlessDisplay&>(OsDisplay::instance()).injectMouseMove(window->clientToScreen(Point(x, y)));
    }

    UWindow* window = nullptr;
    UCursorView* cursorView = nullptr;
};

} // namespace

TEST_F(CursorViewTest, MovingOverACursorViewMakesItsCursorTheCurrentOne)
{
    UCursor* beam = UCursor::getNamed("beam");
    ASSERT_NE(beam, nullptr);
    open(beam);
    UDesktop* desktop = UDesktop::instance();

    moveTo(5, 5);
    EXPECT_EQ(desktop->getCurrentCursor(), nullptr) << "the window itself sets no cursor";

    moveTo(50, 30);
    EXPECT_EQ(desktop->getCurrentCursor(), beam);
    EXPECT_EQ(desktop->getCursorOwner(), cursorView);
    EXPECT_EQ(UCursor::getApplied(), beam);

    // Leaving the cursor view does not take the cursor back: the view under the mouse decides.
    desktop->setCursor(nullptr, nullptr);
    // The reset above is needed: without it the beam would still be current here and the null
    // check would fail.
    moveTo(200, 150);
    EXPECT_EQ(desktop->getCurrentCursor(), nullptr);
    moveTo(109, 59);
    EXPECT_EQ(desktop->getCurrentCursor(), beam) << "the frame's last pixel is inside";
}

TEST_F(CursorViewTest, TheViewUnderThePointIsAsked)
{
    UCursor* cross = UCursor::getNamed("cross");
    ASSERT_NE(cross, nullptr);
    open(cross);
    EXPECT_FALSE(window->adjustCursorAt(UPoint(5, 5)));
    EXPECT_EQ(UDesktop::instance()->getCurrentCursor(), nullptr);
    EXPECT_TRUE(window->adjustCursorAt(UPoint(20, 20)));
    EXPECT_EQ(UDesktop::instance()->getCurrentCursor(), cross);
    EXPECT_TRUE(cursorView->adjustCursor()) << "already current";
    // The frame covers x from 10 to 109 and y from 10 to 59, so (110, 60) is just outside. The
    // answer is false although the cross is still current.
    EXPECT_FALSE(window->adjustCursorAt(UPoint(110, 60))) << "frames are half-open";
}

TEST_F(CursorViewTest, WithoutACursorItSetsNone)
{
    open(nullptr);
    moveTo(50, 30);
    EXPECT_FALSE(cursorView->adjustCursor());
    EXPECT_EQ(UDesktop::instance()->getCurrentCursor(), nullptr);
}

TEST_F(CursorViewTest, TypeTestsAndTheCursorReference)
{
    // adopt() takes over the reference that new created, so the count read next is the baseline
    // without any view.
    IPtr<UCursor> cursor = IPtr<UCursor>::adopt(new UCursor(static_cast<IPlatformCursor*>(nullptr)));
    const int32_t alone = cursor->getRefCount();
    auto* view = new UCursorView(URect(0, 0, 10, 10), cursor, ConstString("c"));
    EXPECT_EQ(cursor->getRefCount(), alone + 1);
    EXPECT_TRUE(view->isTypeOf("UCursorView"));
    EXPECT_TRUE(view->isTypeOf("UView"));
    EXPECT_TRUE(view->isTypeOf("CmObject"));
    // With false as second argument only the class itself matches, not its bases.
    EXPECT_FALSE(view->isTypeOf("UView", false));
    EXPECT_STREQ(view->className(), "UCursorView");

    // The clone shares the cursor and holds its own reference: two above the baseline with both
    // views, one after the first release, none after the second.
    auto* copy = static_cast<UCursorView*>(view->clone());
    EXPECT_EQ(copy->getCursor(), cursor.get());
    EXPECT_EQ(cursor->getRefCount(), alone + 2);
    view->release();
    EXPECT_EQ(cursor->getRefCount(), alone + 1);
    copy->release();
    EXPECT_EQ(cursor->getRefCount(), alone);
}

} // namespace vorn
