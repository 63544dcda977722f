// Tests of the size handle driven as a user drags it: live resizing within the window's limits,
// Escape, and the handles that do nothing.
#include "gui/view/usizehandle.h"

#include "gui/controls/tests/controltesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

using SizeHandle = controltest::ControlTest;

// Drags a size handle and compares the window's frame during the drag with the one afterwards. The
// last two constructor arguments choose the edges: 1, 1 moves the right and bottom edges, -1, 0
// the left edge alone and 0, 0 none. Frames are recorded between the mouse steps, since after
// press() just the final one is left.
TEST_F(SizeHandle, BottomRightHandleResizesWithinTheLimits)
{
    auto* handle = new USizeHandle(URect(280, 180, 300, 200), 1, 1);
    show(handle);
    // Left and top serve as the smallest width and height. The zeros set no maximum: the first
    // step still grows the window by 50 x 30.
    window_->setSizeLimits(URect(200, 100, 0, 0));
    const URect start(window_->getFrameRect());
    std::vector<URect> frames;
    auto record = [&] { frames.push_back(window_->getFrameRect()); };
    press(handle, UPoint(5, 5), {moveTo(handle, UPoint(55, 35)), record, moveTo(handle, UPoint(-300, -300)), record});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], URect(start.left, start.top, start.right + 50, start.bottom + 30));
    EXPECT_EQ(frames[1], URect(start.left, start.top, start.left + 200, start.top + 100)) << "never below 200 x 100";
    EXPECT_EQ(window_->getFrameRect(), frames[1]);
    EXPECT_FALSE(window_->getState() & UWindow::kSizing);
}

TEST_F(SizeHandle, EscapePutsTheStartingFrameBack)
{
    auto* handle = new USizeHandle(URect(0, 0, 20, 20), -1, 0);
    show(handle);
    const URect start(window_->getFrameRect());
    std::vector<URect> frames;
    // The frame is recorded before Escape goes down and up, which proves that the window had
    // changed before it went back.
    press(handle, UPoint(5, 5),
          {moveTo(handle, UPoint(-35, 40)), [&] { frames.push_back(window_->getFrameRect()); },
           [&] { display().injectKey(0x1B, true); }, [&] { display().injectKey(0x1B, false); }});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], URect(start.left - 40, start.top, start.right, start.bottom)) << "only the left edge moves";
    EXPECT_EQ(window_->getFrameRect(), start);
}

TEST_F(SizeHandle, HandlesWithoutEdgesOrInAMaximisedWindowDoNothing)
{
    auto* still = new USizeHandle(URect(0, 0, 20, 20), 0, 0);
    auto* corner = new USizeHandle(URect(40, 0, 60, 20), 1, -1);
    show(still);
    show(corner);
    EXPECT_FALSE(still->adjustCursor());
    EXPECT_FALSE(still->mouseDown(UPoint(5, 5)));
    // The corner reacts while the window is normal, so the refusals below come from the maximised
    // state.
    EXPECT_TRUE(corner->adjustCursor());
    window_->setSizeState(UWindow::kMaximized);
    EXPECT_FALSE(corner->adjustCursor());
    EXPECT_FALSE(corner->mouseDown(UPoint(5, 5)));
}

} // namespace vorn
