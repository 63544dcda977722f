// Tests of the time ruler view: its hook draws on it and may take clicks, a click moves the shown
// cursor and is announced, and the scale clamps its units per pixel.
#include "timeedit/ptimescaleview.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/upen.h"
#include "timeedit/itimescalehook.h"
#include "timeedit/ptimescale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Draws a red block at (10, 5) and records what it is told. Lets go of the ruler it hooks when
// it goes, also when a failed assertion ends the test early.
class RecordingHook : public ITimeScaleHook
{
public:
    RecordingHook() = default;
    RecordingHook(const RecordingHook&) = delete;
    RecordingHook& operator=(const RecordingHook&) = delete;
    ~RecordingHook()
    {
        // Going through setHook makes the ruler call hookDetached, which clears ruler_. If the
        // ruler has already let go, ruler_ is null and there is nothing to undo.
        if (ruler_)
            ruler_->setHook(nullptr);
    }

    void drawRulerContent(UDrawPort& port, PTimeScaleView& view) override
    {
        calls.push_back("draw");
        port.setBrush(UBrush(UColor(uint32_t(0xFF0000))));
        // The tests read (15, 10) inside this block and (100, 10) outside it.
        port.fillRect(URect(10, 5, 20, 15));
    }
    bool rulerMouseDown(PTimeScaleView& view, const UPoint& point) override
    {
        calls.push_back("down");
        return takeClicks;
    }
    void hookAttached(PTimeScaleView& view) override
    {
        ruler_ = &view;
        calls.push_back("attached");
    }
    void hookDetached(PTimeScaleView& view) override
    {
        ruler_ = nullptr;
        calls.push_back("detached");
    }

    std::vector<std::string> calls;
    // False lets a click pass on to the ruler's own cursor handling.
    bool takeClicks = false;

private:
    PTimeScaleView* ruler_ = nullptr;
};

// A dependent of the ruler, noting its messages, for as long as it lives.
class Watcher : public CmObject
{
public:
    explicit Watcher(PTimeScaleView* ruler) : ruler_(ruler)
    {
        // Registration lasts until the destructor body, which still has ruler_ to unregister from
        // because members are destroyed after it.
        FObject::addDependent(static_cast<CmObject*>(ruler_.get()), static_cast<CmObject*>(this));
    }
    ~Watcher() override { FObject::removeDependent(static_cast<CmObject*>(ruler_.get()), static_cast<CmObject*>(this)); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void onChanged(CmObject*, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;

private:
    IPtr<PTimeScaleView> ruler_;
};

// Shows a 200 by 30 ruler. Its background 0x102030, the white cursor line and the hook's red block
// all differ, so one pixel tells which layer painted it.
class PTimeScaleViewTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ruler_ = new PTimeScaleView(URect(0, 0, 200, 30));
        ruler_->setBackgroundBrush(UBrush(UColor(uint32_t(0x102030))));
        ruler_->setTextColor(UColor(uint32_t(0xFFFFFF)));
        show(ruler_);
    }

    PTimeScaleView* ruler_ = nullptr;
};

TEST_F(PTimeScaleViewTest, TheHookDrawsOverTheBackgroundAndHearsOfItsAttachment)
{
    RecordingHook hook;
    ruler_->setHook(&hook);
    // setHook does not invalidate, so the test asks for the repaint itself before reading pixels.
    ruler_->invalidate();
    EXPECT_EQ(pixelAt(ruler_, 15, 10), 0xFF0000u);
    EXPECT_EQ(pixelAt(ruler_, 100, 10), 0x102030u);
    ASSERT_GE(hook.calls.size(), 2u);
    // The attachment is reported from inside setHook, before any drawing with the hook can be
    // recorded.
    EXPECT_EQ(hook.calls.front(), "attached");
    ruler_->setHook(nullptr);
    EXPECT_EQ(hook.calls.back(), "detached");
    ruler_->invalidate();
    EXPECT_EQ(pixelAt(ruler_, 15, 10), 0x102030u) << "no hook, no drawing";
}

TEST_F(PTimeScaleViewTest, AClickMovesTheShownCursorAndIsAnnouncedUnlessTheHookTakesIt)
{
    Watcher watcher(ruler_);
    // The cursor starts hidden, so this click is refused: the pixel stays 0 and no message is
    // sent.
    press(ruler_, UPoint(50, 10));
    EXPECT_EQ(ruler_->getCursorPixel(), 0) << "a hidden cursor does not move";
    EXPECT_TRUE(watcher.messages.empty());

    ruler_->showCursor(true);
    press(ruler_, UPoint(50, 10));
    EXPECT_EQ(ruler_->getCursorPixel(), 50);
    // Exactly one message is expected, so the earlier click on the hidden cursor and showCursor
    // itself must have announced nothing.
    EXPECT_EQ(watcher.messages, std::vector<int32_t>{PTimeScaleView::kMsgCursorClicked});
    EXPECT_EQ(pixelAt(ruler_, 50, 20), 0xFFFFFFu) << "the cursor line in the text colour";

    // Declared after the watcher and so destroyed first; its destructor takes it off the ruler,
    // which outlives this scope's hook.
    RecordingHook hook;
    hook.takeClicks = true;
    ruler_->setHook(&hook);
    press(ruler_, UPoint(120, 10));
    // The hook returned true, so the ruler stopped before setting pixel 120 and the cursor keeps
    // the 50 of the click before.
    EXPECT_EQ(ruler_->getCursorPixel(), 50);
    EXPECT_EQ(hook.calls.back(), "down");
}

TEST_F(PTimeScaleViewTest, TheShownCursorMovesToTheEndsOfTheCoordinateRange)
{
    ruler_->showCursor(true);
    // The column reaches from one pixel before the cursor to two after it, so each of the four
    // extreme values would overflow 32 bits on one side without saturation. The closing 50 checks
    // the way back from an extreme.
    for (const int32_t pixel : {INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1, 50}) {
        ruler_->setCursorPixel(pixel, true);
        EXPECT_EQ(ruler_->getCursorPixel(), pixel);
    }
    ruler_->showCursor(false);
    // With the cursor hidden and redraw off, the position is just stored. The showCursor call that
    // follows then has to invalidate a column at the very end of the range.
    ruler_->setCursorPixel(INT32_MAX, false);
    ruler_->showCursor(true);
    EXPECT_EQ(ruler_->getCursorPixel(), INT32_MAX);
    ruler_->setCursorPixel(50, true);
    ruler_->invalidate();
    EXPECT_EQ(pixelAt(ruler_, 50, 20), 0xFFFFFFu) << "the cursor line is drawn back at its pixel";
}

TEST(PTimeScale, UnitsPerPixelAreClampedAndNotFiniteValuesIgnored)
{
    auto scale = IPtr<PTimeScale>::adopt(new PTimeScale);
    EXPECT_EQ(scale->getMinLabelSpacing(), PTimeScale::kDefaultLabelSpacing);
    EXPECT_TRUE(scale->getDisplayDomain().isSameUnit(TTimeDomain::secondsDomain()));
    scale->setUnitsPerPixel(0.5);
    EXPECT_DOUBLE_EQ(scale->getUnitsPerPixel(), 0.5);
    // Still 0.5 afterwards: NaN leaves the earlier value alone and is not moved to a limit.
    scale->setUnitsPerPixel(std::nan(""));
    EXPECT_DOUBLE_EQ(scale->getUnitsPerPixel(), 0.5);
    // Zero is finite, so it is clamped up to the lower limit of 1e-9, and 1e300 below comes down
    // to 1e12.
    scale->setUnitsPerPixel(0.0);
    EXPECT_DOUBLE_EQ(scale->getUnitsPerPixel(), PTimeScale::kMinUnitsPerPixel);
    scale->setUnitsPerPixel(1e300);
    EXPECT_DOUBLE_EQ(scale->getUnitsPerPixel(), PTimeScale::kMaxUnitsPerPixel);
}

} // namespace
} // namespace vorn
