// Tests of the drawing helpers: the sprite shown, hidden and moved (plain and buffered) over a
// patterned view, with the pixels it leaves behind; the rectangle batch; the separator's lines.
#include "gui/controls/usprite.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/urectbatch.h"
#include "gui/controls/useparator.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Full red and blue without green. PatternView's blue is 0x40 everywhere, so no pattern pixel can
// pass for the sprite's.
constexpr uint32_t kSpriteColour = 0xFF00FFu;

// A pattern in which neighbouring 3-pixel cells differ.
class PatternView : public UView
{
public:
    explicit PatternView(const URect& frame) : UView(frame, ConstString("")) {}
    // Red follows the column of the cell and green its row. Pixel (4, 7) is in column 1, row 2:
    // red 37, green 106, so 0x256A40. The tests compare against this function, so drawContent must
    // paint exactly what it returns.
    static uint32_t colourAt(int32_t x, int32_t y)
    {
        return (uint32_t((x / 3) * 37 % 200) << 16) | (uint32_t((y / 3) * 53 % 200) << 8) | 0x40u;
    }
    bool drawContent(const URect&) override
    {
        // The update rectangle is ignored and the whole view is painted, cell by cell from each
        // cell's top left pixel. With a height of 100 the last row of cells starts at 99 and
        // reaches to 102, past the view's edge.
        UDrawPort port(this);
        for (int32_t y = 0; y < getHeight(); y += 3)
            for (int32_t x = 0; x < getWidth(); x += 3) {
                port.setBrush(UBrush(UColor(colourAt(x, y))));
                port.fillRect(URect(x, y, x + 3, y + 3));
            }
        return true;
    }
};

class SpriteTest : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as show and window_ belong to it. The view starts at (0,
        // 0), so its coordinates are also the window coordinates that pixel reads. The redraw puts
        // the pattern on the surface before a sprite saves pixels from it.
        ControlTest::SetUp();
        view_ = new PatternView(URect(0, 0, 120, 100));
        show(view_);
        window_->redraw();
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    // The window's pixels where the sprite is not (the rectangle) show the pattern, and those in
    // it the sprite's colour (with drawn) or the pattern.
    void expectPatternExcept(const URect& sprite, bool drawn)
    {
        // Mismatches are counted over all 12000 pixels and checked once, so a wrong picture gives
        // one failure with its size instead of thousands.
        int32_t wrong = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 120; ++x) {
                // Without drawn the rectangle has no effect and the whole view must show the
                // pattern.
                const bool inside = drawn && sprite.pointInside(Point(x, y));
                const uint32_t expected = inside ? kSpriteColour : PatternView::colourAt(x, y);
                wrong += pixel(x, y) != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
    // The draw function handed to each sprite of makeSprite. It reads the rectangle from the
    // sprite at the time of the call, so it stays right after a move.
    static void fillSprite(UDrawPort& port, USprite& sprite)
    {
        port.setBrush(UBrush(UColor(kSpriteColour)));
        port.fillRect(sprite.getRect());
    }
    // The hotspot of (0, 0) makes a position the offset from the first rectangle: position (3, 4)
    // puts the default sprite at 13, 14.
    IPtr<USprite> makeSprite(uint32_t flags, const URect& rect = URect(10, 10, 20, 20))
    {
        return IPtr<USprite>::adopt(new USprite(rect, flags, fillSprite, UPoint(0, 0), nullptr));
    }

    PatternView* view_ = nullptr;
};

TEST_F(SpriteTest, ShowDrawsAndHidePutsThePixelsBack)
{
    IPtr<USprite> sprite = makeSprite(0);
    // Hiding depends on the saved pixels, so a sprite without a buffer for them ends the test
    // here.
    ASSERT_NE(sprite->getSaveUnder(), nullptr);
    UDrawPort port(view_);
    sprite->show(port, URect(0, 0, 120, 100));
    EXPECT_TRUE(sprite->isVisible());
    expectPatternExcept(sprite->getRect(), true);
    sprite->hide(port);
    EXPECT_FALSE(sprite->isVisible());
    expectPatternExcept(sprite->getRect(), false);
}

TEST_F(SpriteTest, MovesLeaveThePatternBehindPlainAndBuffered)
{
    // Both ways of drawing must leave identical pixels, so one set of expectations serves them.
    for (const uint32_t flags : {0u, uint32_t(USprite::kDoubleBuffered)}) {
        IPtr<USprite> sprite = makeSprite(flags);
        UDrawPort port(view_);
        sprite->show(port, URect(0, 0, 120, 100));
        // Positions are offsets of the first place (hotspot (0, 0)); overlapping moves in all
        // four diagonal directions, then one far away.
        const UPoint steps[] = {UPoint(3, 4), UPoint(7, 1), UPoint(2, 9), UPoint(-1, 5), UPoint(60, 50)};
        // Each step is an absolute position, not a distance: after (3, 4) the step to (7, 1) gives
        // a left edge of 17, not 20. That move goes from 13..23 to 17..27 across, so old and new
        // places share pixels that must not be saved as background.
        for (const UPoint& to : steps) {
            sprite->moveTo(port, to);
            EXPECT_TRUE(sprite->getRect().equals(Rect(10 + to.x, 10 + to.y, 20 + to.x, 20 + to.y))) << flags;
            expectPatternExcept(sprite->getRect(), true);
        }
        sprite->hide(port);
        expectPatternExcept(sprite->getRect(), false);
    }
}

TEST_F(SpriteTest, HiddenOrUnmovedSpritesDrawNothing)
{
    // The sprite is never shown, so moves may change its rectangle but must leave the pixels
    // alone.
    IPtr<USprite> sprite = makeSprite(USprite::kDoubleBuffered, URect(40, 40, 50, 50));
    UDrawPort port(view_);
    sprite->moveTo(port, UPoint(0, 0));
    EXPECT_TRUE(sprite->getRect().equals(Rect(40, 40, 50, 50))) << "the position starts at (0, 0)";
    sprite->moveTo(port, UPoint(5, 5));
    EXPECT_TRUE(sprite->getRect().equals(Rect(45, 45, 55, 55)));
    EXPECT_FALSE(sprite->isVisible());
    expectPatternExcept(sprite->getRect(), false);
}

TEST_F(SpriteTest, ShowOutsideTheClipSavesNothingButCountsAsVisible)
{
    IPtr<USprite> sprite = makeSprite(0);
    UDrawPort port(view_);
    // The clip of 60..70 does not meet the sprite at 10..20: the visible state is set although no
    // pixel changes.
    sprite->show(port, URect(60, 60, 70, 70));
    EXPECT_TRUE(sprite->isVisible());
    expectPatternExcept(sprite->getRect(), false);
}

TEST_F(SpriteTest, HotspotFollowsThePositionAndSetSizeMakesNewBuffers)
{
    // The hotspot is the centre of the rectangle. Moving it from 15 to 50 shifts the edges by 35,
    // from 10..20 to 45..55. No draw function is needed, as the sprite is never shown.
    auto sprite = IPtr<USprite>::adopt(new USprite(URect(10, 10, 20, 20), 0, nullptr, UPoint(15, 15), nullptr));
    sprite->setPosition(UPoint(50, 50));
    EXPECT_TRUE(sprite->getRect().equals(Rect(45, 45, 55, 55)));
    UBitmap* before = sprite->getSaveUnder();
    sprite->setSize(UPoint(10, 10));
    EXPECT_EQ(sprite->getSaveUnder(), before) << "the same size keeps the buffers";
    // A new size keeps the top left corner: 45 + 4 = 49 and 45 + 6 = 51.
    sprite->setSize(UPoint(4, 6));
    EXPECT_TRUE(sprite->getRect().equals(Rect(45, 45, 49, 51)));
    ASSERT_NE(sprite->getSaveUnder(), nullptr);
    EXPECT_EQ(sprite->getSaveUnder()->getWidth(), 4);
    EXPECT_EQ(sprite->getSaveUnder()->getHeight(), 6);
    // A clone must have a save-under bitmap of its own, or two sprites would overwrite each
    // other's background.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(sprite->clone());
    EXPECT_NE(static_cast<USprite*>(copy.get())->getSaveUnder(), sprite->getSaveUnder());
}

TEST_F(SpriteTest, RectBatchFillsEverythingInOneFlushAndKeepsItsRoom)
{
    UDrawPort port(view_);
    // A brush unlike the batch's, so that a flush which set its own brush would be noticed.
    port.setBrush(UBrush(UColor(0x0000FFu)));
    {
        URectBatch batch(port, UBrush(UColor(kSpriteColour)));
        batch.flush();
        EXPECT_EQ(port.getBrush().getColor().getRGB(), 0x0000FFu) << "an empty flush sets no brush";
        // One-pixel squares: 0 to 99 fill row 60, and 100 to 149 fill columns 0 to 49 of row 62.
        // Hence (49, 62) is the last one filled and (50, 62) still shows the pattern.
        for (int32_t i = 0; i < 150; ++i)
            batch.add(URect(i % 100, 60 + (i / 100) * 2, i % 100 + 1, 61 + (i / 100) * 2));
        // A flush empties the batch but keeps the allocated room, so refilling it needs no new
        // memory.
        const size_t room = batch.capacity();
        EXPECT_GE(room, 150u);
        batch.flush();
        EXPECT_EQ(batch.count(), 0);
        EXPECT_EQ(batch.capacity(), room);
        // Left pending on purpose: the end of the block destroys the batch, which must draw it.
        batch.add(URect(110, 90, 112, 92));
    }
    EXPECT_EQ(pixel(0, 60), kSpriteColour);
    EXPECT_EQ(pixel(49, 62), kSpriteColour);
    EXPECT_EQ(pixel(50, 62), PatternView::colourAt(50, 62));
    EXPECT_EQ(pixel(111, 91), kSpriteColour) << "the destructor flushes";
    {
        // Made with a pen, the batch draws outlines: (10, 15) lies on the left edge, (15, 15)
        // inside.
        URectBatch frames(port, UPen(UColor(kSpriteColour)));
        frames.add(URect(10, 10, 20, 20));
    }
    EXPECT_EQ(pixel(10, 15), kSpriteColour);
    EXPECT_EQ(pixel(15, 15), PatternView::colourAt(15, 15)) << "frames are not filled";
}

class SeparatorTest : public ControlTest
{
protected:
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
};

TEST_F(SeparatorTest, NarrowSeparatorDrawsTwoVerticalLinesAndASquareOneHorizontalLines)
{
    // A width of 2 against a height of 40 gives vertical lines in columns 10 and 11. The 40 x 40
    // one gets its lines in rows 10 and 11.
    auto* vertical = new USeparator(URect(10, 10, 12, 50));
    auto* square = new USeparator(URect(50, 10, 90, 50));
    show(vertical);
    show(square);
    UScheme& scheme = getControlScheme(vertical);
    const uint32_t first = scheme.getPen(UScheme::kFrameTop).color.getRGB();
    const uint32_t second = scheme.getPen(UScheme::kFrameBottom).color.getRGB();
    // With equal colours the checks below could not tell the order of the two lines.
    ASSERT_NE(first, second);
    window_->redraw();
    EXPECT_EQ(pixel(10, 30), first);
    EXPECT_EQ(pixel(11, 30), second);
    EXPECT_EQ(pixel(70, 10), first);
    EXPECT_EQ(pixel(70, 11), second);
    EXPECT_NE(pixel(50, 30), first) << "no vertical line in the square one";
}

} // namespace
} // namespace vorn
