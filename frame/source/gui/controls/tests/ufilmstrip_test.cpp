// Tests of the film strip: frame geometry, the frame for a value, the current frame as a bitmap
// and the pixels of drawn frames and portions.
#include "gui/controls/ufilmstrip.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace vorn {
namespace {

using controltest::ControlTest;

constexpr uint32_t kFrameColours[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};

// A 32-bit strip of four frames, each filled with its colour; side by side 75 x 20 frames, else
// stacked 20 x 10 frames.
IPtr<UDIBitmap> makeStrip(bool horizontal)
{
    const int32_t w = horizontal ? 300 : 20;
    const int32_t h = horizontal ? 20 : 40;
    auto strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(w, -h), 32));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t frame = horizontal ? x / 75 : y / 10;
            strip->setPixel(Point(x, y), 0xFF000000u | kFrameColours[frame]);
        }
    return strip;
}

// Draws whatever the function draws onto a plain view and reads the window's pixels.
class FilmStripDrawTest : public ControlTest
{
protected:
    class Canvas : public UView
    {
    public:
        Canvas(const URect& frame, std::function<void(UDrawPort&)> paint) : UView(frame, ConstString("")), paint_(paint) {}
        bool drawContent(const URect&) override
        {
            UDrawPort port(this);
            port.setBrush(UBrush(UColor(0xFFFFFFu)));
            port.fillRect(URect(0, 0, getWidth(), getHeight()));
            paint_(port);
            return true;
        }

    private:
        std::function<void(UDrawPort&)> paint_;
    };

    void paint(std::function<void(UDrawPort&)> fn)
    {
        show(new Canvas(URect(0, 0, 300, 100), fn));
        window_->redraw();
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
};

TEST(FilmStrip, FramesDivideTheStripAndDropTheRemainder)
{
    auto strip = makeStrip(true);
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(strip, 4, 1, 40, 0));
    EXPECT_EQ(film->getWidth(), 75);
    EXPECT_EQ(film->getHeight(), 20);
    EXPECT_EQ(film->frameRect(3), URect(225, 0, 300, 20));

    auto stacked = IPtr<UFilmStrip>::adopt(new UFilmStrip(makeStrip(false), 4, 0, 40, 0));
    EXPECT_EQ(stacked->getWidth(), 20);
    EXPECT_EQ(stacked->getHeight(), 10);
    EXPECT_EQ(stacked->frameRect(2), URect(0, 20, 20, 30));

    auto odd = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(100, -10), 32));
    auto thirds = IPtr<UFilmStrip>::adopt(new UFilmStrip(odd, 3, 1, 0, 0));
    EXPECT_EQ(thirds->getWidth(), 33);
    EXPECT_EQ(thirds->frameRect(2), URect(66, 0, 99, 10)) << "the last column is never shown";

    auto single = IPtr<UFilmStrip>::adopt(new UFilmStrip(strip, 0, 1, 0, 0));
    EXPECT_EQ(single->getFrameCount(), 1);
    EXPECT_EQ(single->frameRect(0), URect(0, 0, 300, 20));
}

// A frame far outside the strip, such as a skin's default frame, lies beyond the strip's ends,
// its edges held at the ends of the 32-bit range.
TEST(FilmStrip, AFrameFarOutsideTheStripLiesBeyondItsEnds)
{
    constexpr int32_t kFar = 1000000000;
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(makeStrip(true), 4, 1, 40, kFar));
    EXPECT_EQ(film->getCurrentFrame(), kFar);
    EXPECT_EQ(film->frameRect(kFar), URect(INT32_MAX, 0, INT32_MAX, 20));
    EXPECT_EQ(film->frameRect(-kFar), URect(INT32_MIN, 0, INT32_MIN, 20));
    auto stacked = IPtr<UFilmStrip>::adopt(new UFilmStrip(makeStrip(false), 4, 0, 40, -kFar));
    EXPECT_EQ(stacked->frameRect(-kFar), URect(0, INT32_MIN, 20, INT32_MIN));
    EXPECT_EQ(stacked->frameRect(3), URect(0, 30, 20, 40));
}

TEST(FilmStrip, ValuesChooseTheNearestFrameWithinRange)
{
    auto strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(50, -10), 32));
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(strip, 5, 1, 0, 0));
    const struct
    {
        float x;
        int32_t frame;
    } cases[] = {{0.0f, 0}, {0.5f, 2}, {0.374f, 1}, {0.376f, 2}, {1.0f, 4}, {1.3f, 4}, {-0.5f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(film->frameIndexForValue(c.x), c.frame) << c.x;
        EXPECT_EQ(film->frameRectForValue(c.x), film->frameRect(c.frame)) << c.x;
    }
    EXPECT_EQ(film->portionRect(0.5f), URect(0, 0, 20, 10)) << "int(5 * 0.5) = 2 frames";
}

// A strip of nearly as many frames as int32 counts gives its last frame for the full value, and
// a value that is not a number gives the first.
TEST(FilmStrip, ValuesOfAHugeFrameCountStayWithinTheFrames)
{
    const struct
    {
        int32_t frames;
        float x;
        int32_t frame;
    } cases[] = {{INT32_MAX, 1.0f, INT32_MAX - 1}, {INT32_MAX - 1, 1.0f, INT32_MAX - 2}, {INT32_MAX, 0.0f, 0},
                 {INT32_MAX, std::nanf(""), 0},   {5, std::nanf(""), 0}};
    for (const auto& c : cases) {
        auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(nullptr, c.frames, 1, 0, 0));
        EXPECT_EQ(film->frameIndexForValue(c.x), c.frame) << c.frames << " " << c.x;
    }
}

TEST(FilmStrip, ACopySharesTheStripWithItsOwnReference)
{
    auto strip = makeStrip(true);
    const int32_t before = strip->getRefCount();
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(strip, 4, 1, 40, 2));
    auto copy = IPtr<UFilmStrip>::adopt(static_cast<UFilmStrip*>(film->clone()));
    EXPECT_EQ(strip->getRefCount(), before + 2);
    EXPECT_EQ(copy->getCurrentFrame(), 2);
    EXPECT_EQ(copy->getInterval(), 40);
    film = nullptr;
    copy = nullptr;
    EXPECT_EQ(strip->getRefCount(), before);
}

TEST_F(FilmStripDrawTest, DrawsTheChosenFrameAndTheCurrentFrameAsABitmap)
{
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(makeStrip(true), 4, 1, 0, 0));
    film->setFrame(2);
    paint([&film](UDrawPort& port) {
        film->drawFrame(port, UPoint(0, 0), 1, 4);
        film->drawFrameForValue(port, UPoint(100, 0), 1.0f, 4);
        // As a bitmap the strip is its current frame.
        port.drawBitmap(film, URect(0, 0, 75, 20), URect(0, 50, 75, 70), 4);
    });
    EXPECT_EQ(pixel(0, 0), kFrameColours[1]);
    EXPECT_EQ(pixel(74, 19), kFrameColours[1]);
    EXPECT_EQ(pixel(75, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(100, 0), kFrameColours[3]);
    EXPECT_EQ(pixel(174, 10), kFrameColours[3]);
    EXPECT_EQ(pixel(10, 60), kFrameColours[2]);
}

// As a bitmap, a strip whose current frame lies far outside it draws nothing of the strip.
TEST_F(FilmStripDrawTest, ACurrentFrameFarOutsideTheStripDrawsNothing)
{
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(makeStrip(true), 4, 1, 0, 1000000000));
    paint([&film](UDrawPort& port) { port.drawBitmap(film, URect(0, 0, 75, 20), URect(0, 0, 75, 20), 4); });
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(74, 19), 0xFFFFFFu);
}

TEST_F(FilmStripDrawTest, PortionDrawsTheLeadingFrames)
{
    auto film = IPtr<UFilmStrip>::adopt(new UFilmStrip(makeStrip(true), 4, 1, 0, 0));
    paint([&film](UDrawPort& port) { film->drawPortion(port, UPoint(0, 0), 0.6f); });
    EXPECT_EQ(pixel(10, 10), kFrameColours[0]);
    EXPECT_EQ(pixel(140, 10), kFrameColours[1]);
    EXPECT_EQ(pixel(150, 10), 0xFFFFFFu) << "int(4 * 0.6) = 2 frames";
}

} // namespace
} // namespace vorn
