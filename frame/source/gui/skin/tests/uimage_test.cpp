// Tests of the image views: the frame taken from the bitmap, the kind chosen by style, repeated,
// fitted and margin drawing by pixels, value binding and the mouse messages to the target.
#include "gui/skin/uimage.h"

#include "collect/fmessage.h"
#include "gui/graphics/udibitmap.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/values/ubitmapvalue.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A bitmap of one colour, with its first column in another when given.
IPtr<UDIBitmap> bitmapOf(int32_t width, int32_t height, uint32_t colour, uint32_t firstColumn = 0)
{
    // adopt takes over the reference that new gives, so the caller's IPtr holds the one reference.
    // Tests that check reference counts rely on this.
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    // Each pixel gets the alpha byte 0xFF on top of the given 0xRRGGBB colour. A firstColumn of 0
    // means that no separate column is wanted, so a black first column cannot be asked for.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->setPixel(Point(x, y), 0xFF000000u | (x == 0 && firstColumn ? firstColumn : colour));
    return bitmap;
}

// A square bitmap of the size: a 2-pixel red rim around a green centre.
IPtr<UDIBitmap> rimmedBitmap(int32_t size)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(size, size, 0x00FF00);
    // Each pass paints the pixel at (i, j) and its mirror at (j, i), so one loop covers two rows
    // and two columns on each side. For size 6 this leaves green at 2 and 3 only, a 2 x 2 centre;
    // for size 7 it leaves 2 to 4. The corners are painted twice in the same red.
    for (int32_t i = 0; i < size; ++i)
        for (int32_t j : {0, 1, size - 2, size - 1}) {
            bitmap->setPixel(Point(i, j), 0xFFFF0000u);
            bitmap->setPixel(Point(j, i), 0xFFFF0000u);
        }
    return bitmap;
}

// An image placed on a black canvas and drawn whole.
class ImageDrawing
{
public:
    ImageDrawing(UImage* image, int32_t width, int32_t height) : canvas(width, height), image_(image)
    {
        // The view tree takes over the image: tests hand in a plain new image and never release
        // it. image_ is therefore a bare pointer, good only as long as canvas lives.
        canvas.view->addView(image_);
        // The area to draw is in the image's own coordinates and so starts at 0, 0, wherever the
        // frame lies in the canvas.
        image_->drawContent(URect(0, 0, image_->getWidth(), image_->getHeight()));
    }
    DrawingCanvas canvas;

private:
    UImage* image_;
};

TEST(UImage, AnEmptySideTakesTheBitmapsSize)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(40, 20, 0xFFFFFF);
    // Both sides of this frame are empty, so width and height both come from the 40 x 20 bitmap,
    // while the position 5, 5 is the caller's.
    IPtr<UImage> fitted = IPtr<UImage>::adopt(new UImage(URect(5, 5, 5, 5), bitmap.get()));
    EXPECT_EQ(fitted->getWidth(), 40);
    EXPECT_EQ(fitted->getHeight(), 20);
    // Each side is decided by itself: the width of 10 is kept although the bitmap is 40 wide, and
    // only the empty height becomes 20.
    IPtr<UImage> given = IPtr<UImage>::adopt(new UImage(URect(0, 0, 10, 0), bitmap.get()));
    EXPECT_EQ(given->getWidth(), 10);
    EXPECT_EQ(given->getHeight(), 20);
    EXPECT_EQ(given->getCurrentBitmap(), bitmap.get());
}

TEST(UImage, AnEmptySideAtTheEndOfTheCoordinateRangeTakesWhatIsLeft)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(40, 20, 0xFFFFFF);
    // The bitmap's 40 x 20 would put the right and bottom edges past INT32_MAX. They are held
    // there instead, which leaves 10 pixels each way.
    const int32_t far = INT32_MAX - 10;
    IPtr<UImage> image = IPtr<UImage>::adopt(new UImage(URect(far, far, far, far), bitmap.get()));
    EXPECT_EQ(image->getFrameRect().right, INT32_MAX);
    EXPECT_EQ(image->getFrameRect().bottom, INT32_MAX);
    EXPECT_EQ(image->getWidth(), 10);
    EXPECT_EQ(image->getHeight(), 10);
}

TEST(UImage, TheStyleChoosesTheKind)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(8, 8, 0xFFFFFF);
    struct Case
    {
        int32_t style;
        const char* className;
    };
    // The combined styles show which bit wins: 129 is 128 | 1 and turns the tiled margin image
    // into the scaled one, 65 is 64 | 1 and stays custom, and 3 is 1 | 2 and gives the plain
    // image. The added 0x10000 does not change the kind.
    const Case cases[] = {
        {0, "UImage"},           {3, "UImage"},
        {1, "UScaledImage"},     {1 | 0x10000, "UScaledImage"},
        {2, "URepeatedImage"},   {6, "URepeatedImage"},
        {8, "URepeatedHorizontalMarginImage"}, {16, "URepeatedVerticalMarginImage"},
        {128, "UTiledMarginImage"}, {129, "UScaledMarginImage"},
        {256, "UTiledBorderImage"}, {512, "UCachedScaledImage"},
        {1024, "UCachedScaledImage"}, {64, "UCustomImage"},
        {65, "UCustomImage"},
    };
    for (const Case& c : cases) {
        IPtr<UImage> image = IPtr<UImage>::adopt(UImage::createForStyle(URect(0, 0, 20, 20), bitmap.get(), c.style, Rect()));
        ASSERT_TRUE(image) << c.style;
        // className must be the exact class, while isTypeOf below must also accept the base
        // classes. A kind with the right name but a broken type chain would fail there.
        EXPECT_STREQ(image->className(), c.className) << c.style;
        EXPECT_TRUE(image->isTypeOf("UImage")) << c.style;
        EXPECT_TRUE(image->isTypeOf("UView")) << c.style;
    }
    // With an empty margin rectangle the two kinds differ: style 128 falls back to 18 on each
    // side, while style 8 keeps zero margins. The casts to UMarginImage rest on the kinds that
    // these styles gave in the table above.
    IPtr<UImage> tiled = IPtr<UImage>::adopt(UImage::createForStyle(URect(0, 0, 20, 20), bitmap.get(), 128, Rect()));
    EXPECT_EQ(static_cast<UMarginImage*>(tiled.get())->getMargins(), Rect(18, 18, 18, 18));
    IPtr<UImage> repeated = IPtr<UImage>::adopt(UImage::createForStyle(URect(0, 0, 20, 20), bitmap.get(), 8, Rect()));
    EXPECT_EQ(static_cast<UMarginImage*>(repeated.get())->getMargins(), Rect(0, 0, 0, 0));
}

TEST(UImage, AHorizontalRepeatDrawsWholeTilesAndARemainder)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(10, 4, 0x00FF00, 0xFF0000);
    // 25 pixels hold two whole tiles of 10, at 0 and 10, and a remainder of 5 at 20 to 24. The red
    // first column marks where each tile begins.
    auto* image = new URepeatedImage(URect(0, 0, 25, 4), bitmap.get(), UImage::kHRepeat);
    ImageDrawing drawing(image, 40, 10);
    for (int32_t x : {0, 10, 20})
        EXPECT_EQ(drawing.canvas.rgb(x, 1), 0xFF0000u) << x;
    EXPECT_EQ(drawing.canvas.rgb(24, 1), 0x00FF00u);
    EXPECT_EQ(drawing.canvas.rgb(25, 1), 0u) << "nothing past the view";
    EXPECT_EQ(drawing.canvas.rgb(5, 5), 0u);
}

TEST(UImage, TwoWayRepeatCoversTheView)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(4, 4, 0x0000FF);
    // 10 is not a multiple of 4, so each direction takes tiles of 4 and 4 and a cut one of 2. The
    // count of 100 shows that the cut tiles fill the corner too.
    auto* image = new URepeatedImage(URect(0, 0, 10, 10), bitmap.get(), UImage::kHRepeat | UImage::kVRepeat);
    ImageDrawing drawing(image, 20, 20);
    EXPECT_EQ(drawing.canvas.countColor(0x0000FF), 100);
}

TEST(UImage, KeepAspectFitsOrCentres)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(100, 50, 0xFFFFFF);
    {
        // The width limits the scale to one half, so the bitmap becomes 50 x 25. The 25 spare rows
        // are split as 12 above and 13 below, which puts the picture in rows 12 to 36.
        auto* image = new UScaledImage(URect(0, 0, 50, 50), bitmap.get(), UImage::kKeepAspect);
        ImageDrawing drawing(image, 60, 60);
        EXPECT_EQ(drawing.canvas.countPainted(Rect(0, 12, 50, 37)), 50 * 25);
        EXPECT_EQ(drawing.canvas.countPainted(Rect(0, 0, 50, 12)), 0);
        EXPECT_EQ(drawing.canvas.countPainted(Rect(0, 37, 50, 50)), 0);
    }
    {
        // A view larger than the bitmap does not enlarge it. The 100 x 50 picture is centred at
        // its own size, with (200 - 100) / 2 = 50 at the left and (100 - 50) / 2 = 25 above.
        auto* image = new UScaledImage(URect(0, 0, 200, 100), bitmap.get(), UImage::kKeepAspect);
        ImageDrawing drawing(image, 200, 100);
        EXPECT_EQ(drawing.canvas.countPainted(Rect(50, 25, 150, 75)), 100 * 50);
        EXPECT_EQ(drawing.canvas.countPainted(Rect(0, 0, 200, 100)), 100 * 50);
    }
}

TEST(UImage, KeepAspectOverAViewAsWideAsTheRangeCentresTheScaledBitmap)
{
    // 2,147,483,640 wide and 10 high: the bitmap scales to 20 x 10 at the view's middle, which
    // this frame puts at the canvas's origin.
    IPtr<UDIBitmap> bitmap = bitmapOf(100, 50, 0xFFFFFF);
    // The place inside the view is (2147483640 - 20) / 2 = 1073741810, and adding the frame's left
    // of -1073741810 gives canvas column 0. A product of such a width and the bitmap's size does
    // not fit 32 bits.
    auto* image = new UScaledImage(URect(-1073741810, 0, 1073741830, 10), bitmap.get(), UImage::kKeepAspect);
    DrawingCanvas canvas(40, 10);
    canvas.view->addView(image);
    image->drawContent(URect(0, 0, image->getWidth(), image->getHeight()));
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 10)), 20 * 10);
    // The same count over the wider area shows that nothing was painted beside the 20 x 10
    // picture.
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 40, 10)), 20 * 10);
}

TEST(UImage, TiledMarginsKeepTheCornersAndFillTheMiddle)
{
    // 6 x 6: a 2-pixel red rim around a green centre.
    IPtr<UDIBitmap> bitmap = rimmedBitmap(6);
    // Margins of 2 on each side of a 20 x 20 view leave an inner area of 16 x 16, which is 256
    // green pixels. The other 144 are the red rim, tiled along the edges with its corners in
    // place.
    auto* tiled = new UMarginImage(URect(0, 0, 20, 20), bitmap.get(), 128, Rect(2, 2, 2, 2), UMarginImage::kTiled);
    ImageDrawing drawing(tiled, 20, 20);
    EXPECT_EQ(drawing.canvas.countColor(0x00FF00), 16 * 16) << "the centre repeated over the inner area";
    EXPECT_EQ(drawing.canvas.countColor(0xFF0000), 400 - 256);

    // The same bitmap and margins with the border kind paint the same 144 red pixels but leave the
    // inner area black.
    auto* border = new UMarginImage(URect(0, 0, 20, 20), bitmap.get(), 256, Rect(2, 2, 2, 2), UMarginImage::kTiledBorder);
    ImageDrawing bordered(border, 20, 20);
    EXPECT_EQ(bordered.canvas.countColor(0x00FF00), 0) << "a border has no centre";
    EXPECT_EQ(bordered.canvas.countColor(0xFF0000), 400 - 256);
}

TEST(UImage, TiledMarginsOfAViewAsWideAsTheRangeDrawOnlyWhatIsUpdated)
{
    // 7 x 7: a 2-pixel red rim around a green centre of 3 x 3.
    IPtr<UDIBitmap> bitmap = rimmedBitmap(7);
    // The canvas shows columns 0 to 19: two of the left margin and 18 of the middle, over the 16
    // rows between the top and bottom margins. The right margin lies near INT32_MAX and is not
    // seen.
    auto* wide = new UMarginImage(URect(0, 0, INT32_MAX, 20), bitmap.get(), 128, Rect(2, 2, 2, 2), UMarginImage::kTiled);
    DrawingCanvas canvas(20, 20);
    canvas.view->addView(wide);
    // Only the 20 x 20 area is asked for. Walking the middle tile by tile over the whole width
    // would take some 700 million steps of 3 pixels.
    wide->drawContent(URect(0, 0, 20, 20));
    EXPECT_EQ(canvas.countColor(0x00FF00), 18 * 16) << "the centre tiled up to the canvas edge";
    EXPECT_EQ(canvas.countColor(0xFF0000), 400 - 18 * 16);
}

// An image placed on a black 20 x 20 canvas, of which only the canvas is drawn.
class CanvasDrawing
{
public:
    explicit CanvasDrawing(UImage* image) : canvas(20, 20)
    {
        canvas.view->addView(image);
        // Unlike ImageDrawing, the area is fixed to the canvas size, so an image that is as long
        // as the coordinate range is asked for its first 20 pixels only.
        image->drawContent(URect(0, 0, 20, 20));
    }
    DrawingCanvas canvas;
};

// A bitmap of one colour with its first row or column red and, when given, its last one blue.
IPtr<UDIBitmap> cappedBitmap(int32_t width, int32_t height, bool vertical, bool lastBlue)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(width, height, 0x00FF00);
    // along is the direction in which the caps lie and the image will repeat, and across is the
    // length of each cap line. Swapping the point's coordinates serves both directions with one
    // loop.
    const int32_t across = vertical ? width : height;
    const int32_t along = vertical ? height : width;
    for (int32_t i = 0; i < across; ++i) {
        bitmap->setPixel(vertical ? Point(i, 0) : Point(0, i), 0xFFFF0000u);
        if (lastBlue)
            bitmap->setPixel(vertical ? Point(i, along - 1) : Point(along - 1, i), 0xFF0000FFu);
    }
    return bitmap;
}

TEST(UImage, RepeatedAndMarginImagesAsLongAsTheRangeDrawOnlyWhatIsUpdated)
{
    // Each image runs to the end of the coordinate range; a 20 x 20 canvas shows its start. The
    // repetitions were walked along the whole length, and a margin image's last one overflowed.
    for (bool vertical : {false, true}) {
        // The short side matches the canvas, so the counts below are whole columns or rows of 20
        // pixels, and the same numbers hold for both directions.
        const URect frame = vertical ? URect(0, 0, 20, INT32_MAX) : URect(0, 0, INT32_MAX, 20);
        const int32_t flag = vertical ? URepeatedImage::kVRepeat : URepeatedImage::kHRepeat;
        // Tiles of 3: red at 0, 3, ... 18, seven of them across the canvas.
        IPtr<UDIBitmap> tile = cappedBitmap(vertical ? 20 : 3, vertical ? 3 : 20, vertical, false);
        // The seventh tile starts at 18 and is cut after two pixels, so there are 7 red lines and
        // 20 - 7 = 13 green ones.
        CanvasDrawing repeated(new URepeatedImage(frame, tile.get(), flag));
        EXPECT_EQ(repeated.canvas.countColor(0xFF0000), 7 * 20) << vertical;
        EXPECT_EQ(repeated.canvas.countColor(0x00FF00), 13 * 20) << vertical;

        // A red cap of 1 and a middle of 4 repeated to the end of the canvas.
        IPtr<UDIBitmap> capped = cappedBitmap(vertical ? 20 : 6, vertical ? 6 : 20, vertical, true);
        // The caps sit at the top and bottom for a vertical image and at the left and right for a
        // horizontal one, so the two 1s move to the other pair of sides.
        const Rect margins = vertical ? Rect(0, 1, 0, 1) : Rect(1, 0, 1, 0);
        const auto kind = vertical ? UMarginImage::kRepeatedVertical : UMarginImage::kRepeatedHorizontal;
        // The style argument is 8 in both directions; the kind passed last is what picks the
        // direction.
        CanvasDrawing margined(new UMarginImage(frame, capped.get(), 8, margins, kind));
        EXPECT_EQ(margined.canvas.countColor(0xFF0000), 20) << vertical;
        EXPECT_EQ(margined.canvas.countColor(0x00FF00), 19 * 20) << vertical;
    }
}

TEST(UImage, RepeatedDrawingAtTheStartOfTheRangeStaysInIt)
{
    // An area at the lowest coordinates narrower than the bitmap: its last full tile's place
    // R.right - w lies below the range.
    IPtr<UDIBitmap> bitmap = bitmapOf(10, 10, 0x00FF00);
    DrawingCanvas canvas(20, 20);
    UDrawPort port(canvas.view);
    // The area is 5 wide and the bitmap 10, so INT32_MIN + 5 - 10 cannot be held in 32 bits. The
    // area is far off the canvas, hence nothing is painted; the point is that both calls return.
    const Rect area(INT32_MIN, INT32_MIN, INT32_MIN + 5, INT32_MIN + 5);
    drawBitmapRepeatedH(port, bitmap.get(), area, area);
    drawBitmapRepeatedV(port, bitmap.get(), area, area);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 20, 20)), 0);
    // The same narrow shape, now on the canvas: no whole tile fits, so the 25 pixels come from the
    // cut tile alone.
    const Rect near(0, 0, 5, 5);
    drawBitmapRepeatedH(port, bitmap.get(), near, near);
    EXPECT_EQ(canvas.countColor(0x00FF00), 25) << "the remainder of a narrow area is drawn";
}

TEST(UImage, HorizontalMarginsRepeatTheMiddleBetweenTheCaps)
{
    // 6 x 2: a red left cap column, two green middle columns... and a blue right cap.
    IPtr<UDIBitmap> bitmap = bitmapOf(6, 2, 0x00FF00);
    for (int32_t y = 0; y < 2; ++y) {
        bitmap->setPixel(Point(0, y), 0xFFFF0000u);
        bitmap->setPixel(Point(5, y), 0xFF0000FFu);
    }
    // The view is 15 wide and each cap takes 1, so the middle has 13 columns. The bitmap's four
    // green columns fill them as three whole tiles and a cut one of 1.
    auto* image = new UMarginImage(URect(0, 0, 15, 2), bitmap.get(), 8, Rect(1, 0, 1, 0), UMarginImage::kRepeatedHorizontal);
    ImageDrawing drawing(image, 20, 4);
    EXPECT_EQ(drawing.canvas.rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(drawing.canvas.rgb(14, 0), 0x0000FFu);
    EXPECT_EQ(drawing.canvas.countColor(0x00FF00), 13 * 2);
}

TEST(UImage, AnIntegerValueSelectsABitmapAndABitmapValueReplacesThem)
{
    IPtr<UDIBitmap> a = bitmapOf(2, 2, 1), b = bitmapOf(2, 2, 2), c = bitmapOf(2, 2, 3);
    IPtr<UImage> image = IPtr<UImage>::adopt(new UImage(URect(0, 0, 2, 2), a.get()));
    image->addBitmap(b.get());
    image->addBitmap(c.get());
    EXPECT_EQ(image->getCurrentBitmap(), a.get());
    IPtr<UIntValue> index = IPtr<UIntValue>::adopt(new UIntValue(0, 2));
    // The checks below read the image straight after setValue, so the change has to reach it
    // within that call.
    index->setImmediate(true);
    image->setValue(index.get());
    // The value is an index into the bitmaps in the order they were added, with the constructor's
    // one at 0: 2 picks c and 1 picks b.
    index->setValue(2);
    EXPECT_EQ(image->getCurrentBitmap(), c.get());
    index->setValue(1);
    EXPECT_EQ(image->getCurrentBitmap(), b.get());

    IPtr<UDIBitmap> other = bitmapOf(3, 3, 4);
    IPtr<UBitmapValue> picture = IPtr<UBitmapValue>::adopt(new UBitmapValue(other.get()));
    // Binding a bitmap value drops the three bitmaps held so far, so the count falls to 1 and the
    // value's picture is the current one.
    image->setValue(picture.get());
    EXPECT_EQ(image->countBitmaps(), 1);
    EXPECT_EQ(image->getCurrentBitmap(), other.get());
    // The image is unbound from the value before both go out of scope.
    image->setValue(nullptr);
}

// The image may hold the only reference to its current bitmap: setting that bitmap again must
// not free it first.
TEST(UImage, SettingItsCurrentBitmapAgainKeepsIt)
{
    IPtr<UDIBitmap> b = bitmapOf(2, 2, 2);
    // The temporary IPtr from bitmapOf ends with this statement, so the image is left with the
    // sole reference. The assertion on the count below makes sure of that, since otherwise the
    // test would prove nothing.
    IPtr<UImage> image = IPtr<UImage>::adopt(new UImage(URect(0, 0, 2, 2), bitmapOf(2, 2, 1).get()));
    image->addBitmap(b.get());
    UBitmap* current = image->getCurrentBitmap();
    ASSERT_EQ(current->getRefCount(), 1);
    // The call must succeed without adding a second entry. Releasing the old bitmap before taking
    // the new one would free the very object passed in.
    EXPECT_TRUE(image->setBitmap(current));
    EXPECT_EQ(image->countBitmaps(), 2);
    EXPECT_EQ(image->getCurrentBitmap(), current);
    EXPECT_EQ(current->getRefCount(), 1);
    // Reading the width touches the object itself, which would be freed memory if the reference
    // had been dropped.
    EXPECT_EQ(current->getWidth(), 2);
}

// Records the messages it is told.
class MessageLog : public CmObject
{
public:
    // A message without a "Where" adds an id but no point, so points lines up with ids only while
    // each message carries one. The cast to UPoint trusts the sender to put that type under the
    // name. The answer 1 says that the message was handled.
    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        if (auto* where = static_cast<UPoint*>(message->getObject("Where")))
            points.push_back(Point(where->x, where->y));
        views.push_back(message->getObject("View"));
        return 1;
    }
    std::vector<std::string> ids;
    std::vector<Point> points;
    std::vector<CmObject*> views;

protected:
    ~MessageLog() override = default;
};

TEST(UImage, MouseActionsReachTheTargetOnlyWhenOneIsSet)
{
    IPtr<UDIBitmap> bitmap = bitmapOf(10, 10, 5);
    IPtr<UImage> image = IPtr<UImage>::adopt(new UImage(URect(0, 0, 10, 10), bitmap.get()));
    // With no target set, the image reports that it does not want the mouse.
    EXPECT_FALSE(image->mouseEntered(UPoint(1, 1)));
    IPtr<MessageLog> log = IPtr<MessageLog>::adopt(new MessageLog);
    // The log exists but is not connected yet, so this press must leave it empty and not turn up
    // later among the recorded messages.
    image->mouseDown(UPoint(1, 2));
    EXPECT_TRUE(log->ids.empty());
    image->setMessageTarget(log.get());
    EXPECT_TRUE(image->mouseEntered(UPoint(1, 1)));
    image->mouseDown(UPoint(3, 4));
    image->mouseMoved(UPoint(5, 6));
    image->mouseUp(UPoint(7, 8));
    // Three ids, although the mouse also entered: mouseEntered changes its answer when there is a
    // target but sends no message.
    ASSERT_EQ(log->ids, (std::vector<std::string>{"MouseDown", "MouseMove", "MouseUp"}));
    // Entry 1 is the move, whose point differs from those of the press and the release, so a
    // mix-up of positions would show.
    EXPECT_EQ(log->points[1], Point(5, 6));
    EXPECT_EQ(log->views[0], image.get());
}

TEST(UImage, WithoutABitmapNothingIsDrawn)
{
    IPtr<UImage> image = IPtr<UImage>::adopt(new UImage(URect(0, 0, 10, 10), nullptr));
    EXPECT_FALSE(image->drawContent(URect(0, 0, 10, 10)));
    EXPECT_FALSE(image->addBitmap(nullptr));
    // The cached kind is checked by itself. It must be made even without a bitmap and then refuse
    // to draw, like the plain image above.
    IPtr<UImage> cached = IPtr<UImage>::adopt(UImage::createForStyle(URect(0, 0, 10, 10), nullptr, 512, Rect()));
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->drawContent(URect(0, 0, 10, 10)));
}

} // namespace
} // namespace vorn
