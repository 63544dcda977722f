// Tests of the relative pointer capture through the headless display: what the readings answer,
// where the pointer is parked, and what begin and end save and give back; and of the list of
// mouse handlers that the windows tell of every move.
#include "gui/app/upointercapture.h"

#include "gui/app/udesktop.h"
#include "gui/controls/tests/controltesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// The test window lies at screen (100, 200) to (400, 400); the main monitor is chosen so that
// its centre (250, 300) lies over the view, away from its corner (50, 0).
class PointerCaptureTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        OsMonitor main;
        main.rect = Rect(50, 0, 551, 601);
        main.workArea = main.rect;
        main.primary = true;
        display().setMonitors({main});
        window_->setStyleFlags(window_->getStyleFlags() | UWindow::kNeverActivate);
        view_ = new UView(URect(0, 0, 300, 200), ConstString("scrubbed"));
        show(view_);
        other_ = IPtr<UWindow>::adopt(new UWindow(URect(600, 200, 700, 300), ConstString("other")));
        ASSERT_TRUE(other_->open());
        ASSERT_EQ(UDesktop::instance()->getActiveWindow(), other_.get());
    }
    void TearDown() override
    {
        other_->close();
        ControlTest::TearDown();
    }
    void moveBy(int32_t dx, int32_t dy)
    {
        const Point now = display().mousePosition();
        display().injectMouseMove(Point(now.x + dx, now.y + dy));
    }

    UView* view_ = nullptr;
    IPtr<UWindow> other_;
};

TEST_F(PointerCaptureTest, AMoveReadsAsItsOffsetAndThePointerIsParkedAtTheMonitorsCentre)
{
    display().injectMouseMove(Point(200, 250));
    UPointerCapture capture;
    EXPECT_EQ(capture.getParkPoint(), UPoint(400, 300)) << "the park point before a capture";
    capture.begin(view_);
    ASSERT_TRUE(capture.isActive());
    EXPECT_EQ(capture.getParkPoint(), UPoint(250, 300)) << "halves of the main monitor's size";
    UPoint offset(7, 7);
    EXPECT_FALSE(capture.readOffset(offset)) << "nothing moved since the start";
    EXPECT_EQ(offset, UPoint(0, 0));

    moveBy(30, 0);
    ASSERT_TRUE(capture.readOffset(offset));
    EXPECT_EQ(offset, UPoint(30, 0));
    EXPECT_EQ(display().mousePosition(), Point(250, 300)) << "the pointer is back at the park point";

    offset = UPoint(7, 7);
    EXPECT_FALSE(capture.readOffset(offset)) << "a second reading without a move";
    EXPECT_EQ(offset, UPoint(0, 0));

    // Later moves measure from the park point; the latest one counts.
    moveBy(-5, 2);
    moveBy(-7, 3);
    ASSERT_TRUE(capture.readOffset(offset));
    EXPECT_EQ(offset, UPoint(-12, 5));
    EXPECT_EQ(display().mousePosition(), Point(250, 300));
    capture.end();
    EXPECT_FALSE(capture.isActive());
    moveBy(10, 0);
    EXPECT_FALSE(capture.readOffset(offset)) << "an ended capture reads nothing";
    EXPECT_EQ(display().mousePosition(), Point(260, 300)) << "nor parks the pointer";
}

TEST_F(PointerCaptureTest, TheViewsWindowIsActiveAndMovesAreReportedUntilTheEndGivesTheStateBack)
{
    UDesktop* desktop = UDesktop::instance();
    controller().setSuspended(true);
    UPointerCapture capture;
    capture.begin(view_);
    EXPECT_EQ(desktop->getActiveWindow(), window_);
    EXPECT_FALSE(controller().isIdleSuspended()) << "the windows keep reporting moves";
    EXPECT_TRUE(UMouseHandlers::exists());
    capture.end();
    EXPECT_EQ(desktop->getActiveWindow(), other_.get()) << "the saved window is active again";
    EXPECT_TRUE(other_->isActive());
    EXPECT_TRUE(controller().isIdleSuspended()) << "the saved flag is back";
    EXPECT_FALSE(UMouseHandlers::exists()) << "the list goes with its last handler";
    controller().setSuspended(false);
}

TEST_F(PointerCaptureTest, ASecondBeginKeepsTheFirstSavedState)
{
    UDesktop* desktop = UDesktop::instance();
    controller().setSuspended(true);
    display().injectMouseMove(Point(150, 220));
    UPointerCapture capture;
    capture.begin(view_);
    ASSERT_EQ(desktop->getActiveWindow(), window_);
    display().injectMouseMove(Point(200, 250));
    capture.begin(view_);
    moveBy(30, 0);
    UPoint offset;
    ASSERT_TRUE(capture.readOffset(offset));
    EXPECT_EQ(offset, UPoint(80, 30)) << "measured from where the first begin found the pointer";
    capture.end();
    EXPECT_EQ(desktop->getActiveWindow(), other_.get()) << "the window saved by the first begin";
    EXPECT_TRUE(controller().isIdleSuspended()) << "the flag saved by the first begin";
    controller().setSuspended(false);
}

TEST_F(PointerCaptureTest, EndWithoutBeginAndBeginWithoutAViewChangeNothing)
{
    UDesktop* desktop = UDesktop::instance();
    controller().setSuspended(true);
    UPointerCapture capture;
    capture.end();
    EXPECT_EQ(desktop->getActiveWindow(), other_.get());
    EXPECT_TRUE(controller().isIdleSuspended());
    auto notAView = IPtr<CmObject>::adopt(new CmObject);
    for (CmObject* object : {notAView.get(), static_cast<CmObject*>(nullptr)}) {
        capture.begin(object);
        EXPECT_FALSE(capture.isActive());
        EXPECT_FALSE(UMouseHandlers::exists());
        EXPECT_EQ(desktop->getActiveWindow(), other_.get());
        EXPECT_TRUE(controller().isIdleSuspended());
    }
    EXPECT_FALSE(capture.onMouseMove(view_)) << "an inactive capture takes no move";
    controller().setSuspended(false);
}

TEST_F(PointerCaptureTest, DestroyingAnActiveCaptureEndsIt)
{
    {
        UPointerCapture capture;
        capture.begin(view_);
        ASSERT_TRUE(UMouseHandlers::exists());
    }
    EXPECT_FALSE(UMouseHandlers::exists());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), other_.get());
}

// Records the views it is told of; may leave the list when told.
class RecordingHandler : public IMouseMoveHandler
{
public:
    bool onMouseMove(UView* view) override
    {
        views.push_back(view);
        if (leaves)
            UMouseHandlers::leave(leaves);
        return true;
    }
    std::vector<UView*> views;
    IMouseMoveHandler* leaves = nullptr;
};

TEST_F(PointerCaptureTest, EveryHandlerHearsTheInnermostViewUnderThePointer)
{
    auto* inner = new UView(URect(20, 30, 60, 70), ConstString("inner"));
    view_->addView(inner);
    RecordingHandler first;
    RecordingHandler second;
    UMouseHandlers::join(&first);
    UMouseHandlers::join(&second);
    UMouseHandlers::join(&first);
    display().injectMouseMove(Point(100 + 30, 200 + 40));
    display().injectMouseMove(Point(100 + 200, 200 + 150));
    EXPECT_EQ(first.views, (std::vector<UView*>{inner, view_})) << "told once per move though joined twice";
    EXPECT_EQ(second.views, first.views);

    // A handler that makes a later one leave: that one is not told any more.
    first.leaves = &second;
    display().injectMouseMove(Point(100 + 30, 200 + 40));
    EXPECT_EQ(first.views.size(), 3u);
    EXPECT_EQ(second.views.size(), 2u);
    UMouseHandlers::leave(&first);
    EXPECT_FALSE(UMouseHandlers::exists());
    display().injectMouseMove(Point(100 + 200, 200 + 150));
    EXPECT_EQ(first.views.size(), 3u);
}

} // namespace
} // namespace vorn
