// Tests of UFrame: its inner area per style and title, drawing in a window and into a snapshot,
// the swallowing styles, its background brush, copies, and setClientSize.
#include "gui/view/uframe.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/uscheme.h"
#include "gui/view/tests/viewtesting.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using viewtest::kBlue;
using viewtest::kGreen;
using viewtest::kRed;
using viewtest::kWhite;
using viewtest::ProbeView;

// Counts the presses that reach it.
class ClickCounter : public ProbeView
{
public:
    using ProbeView::ProbeView;
    // Replaces the inherited handling completely and reports the press as handled.
    bool mouseDown(const UPoint&) override
    {
        ++presses;
        return true;
    }
    int presses = 0;
};

class FrameTest : public controltest::ControlTest
{
protected:
    // A white background over the window, then the view on it; opens and paints the window.
    void showOnWhite(UView* view)
    {
        // The background starts at 0,0, so a frame placed on it has the same coordinates in the
        // window, and white marks each pixel the frame left alone.
        background_ = new ProbeView(URect(0, 0, 300, 200), kWhite);
        background_->addView(view);
        show(background_);
        window_->redraw();
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    // Measures with the scheme's label font, so the expected title heights hold for whatever font
    // the machine provides.
    static int32_t titleHeight(const UView& view, const char16_t* text)
    {
        URect measured;
        measureStringWithFont(view.getScheme()->getFont(UScheme::kLabelFont), text, measured);
        return measured.getHeight();
    }

    ProbeView* background_ = nullptr;
};

// The frame is not in a window and belongs to the returned pointer. At 100 x 60 pixels its inner
// area with a border of 2 is 2,2 to 98,58, the rectangle expected in many of the tests.
IPtr<UFrame> makeFrame(int32_t style, const char* name)
{
    return IPtr<UFrame>::adopt(new UFrame(URect(10, 20, 110, 80), style, ConstString(name)));
}

} // namespace

TEST_F(FrameTest, InnerAreaFollowsTheStyle)
{
    struct Case
    {
        int32_t style;
        URect inner;
    };
    // Two of the styles, -1 and -3, give the whole frame to the contents; the others in the list
    // take 2 pixels off each side.
    const Case cases[] = {
        {-1, URect(0, 0, 100, 60)}, {-3, URect(0, 0, 100, 60)}, {0, URect(2, 2, 98, 58)},
        {-4, URect(2, 2, 98, 58)},  {-5, URect(2, 2, 98, 58)},  {17, URect(2, 2, 98, 58)},
        {2, URect(2, 2, 98, 58)},   {3, URect(2, 2, 98, 58)}, // titled styles without a name
    };
    for (const Case& c : cases) {
        IPtr<UFrame> frame = makeFrame(c.style, "");
        EXPECT_TRUE(frame->getSizeRect().equals(c.inner)) << "style " << c.style;
        EXPECT_TRUE(frame->getFrameRect().equals(Rect(10, 20, 110, 80)));
    }
}

TEST_F(FrameTest, TitledFrameStartsBelowItsTitleUntilTheNameGoes)
{
    for (int32_t style : {2, 3}) {
        IPtr<UFrame> frame = makeFrame(style, "Output");
        const int32_t t = titleHeight(*frame, u"Output");
        // With a title height of 0 the titled and untitled areas would be equal and the checks
        // below would prove nothing.
        ASSERT_GT(t, 0);
        EXPECT_TRUE(frame->getSizeRect().equals(Rect(2, t + 2, 98, 58))) << "style " << style;
        // The inner area follows the name at once, in both directions: an empty name removes the
        // title's room and a new one brings it back.
        frame->setName(ConstString(""));
        EXPECT_TRUE(frame->getSizeRect().equals(Rect(2, 2, 98, 58))) << "style " << style;
        frame->setName(ConstString("Output"));
        EXPECT_EQ(frame->getSizeRect().top, t + 2);
    }
    // Other styles ignore the name.
    IPtr<UFrame> plain = makeFrame(0, "Output");
    EXPECT_EQ(plain->getSizeRect().top, 2);
}

TEST_F(FrameTest, ConstructorsTakeTheirBrushes)
{
    IPtr<UFrame> standard = makeFrame(0, "");
    UScheme* scheme = standard->getScheme();
    ASSERT_NE(scheme, nullptr);
    // Without a brush argument the frame takes the scheme's window background.
    EXPECT_TRUE(standard->getBrush().isEqual(scheme->getBrush(UScheme::kWindowBack)));
    // The integer type picks the constructor: a signed number is an index into the scheme's
    // brushes, an unsigned one a colour. Dropping the cast here or in the coloured frame below
    // could change the meaning of the argument.
    IPtr<UFrame> indexed =
        IPtr<UFrame>::adopt(new UFrame(URect(0, 0, 10, 10), 0, int32_t(UScheme::kListSelect), ConstString("")));
    EXPECT_TRUE(indexed->getBrush().isEqual(scheme->getBrush(UScheme::kListSelect)));
    IPtr<UFrame> coloured = IPtr<UFrame>::adopt(new UFrame(URect(0, 0, 10, 10), 0, uint32_t(0x123456), ConstString("")));
    EXPECT_EQ(coloured->getBrush().getColor().getRGB(), 0x123456u);
    IPtr<UFrame> empty = IPtr<UFrame>::adopt(new UFrame());
    EXPECT_EQ(empty->getFrameStyle(), 0);
    EXPECT_TRUE(empty->getBrush().isEqual(UBrush()));
    EXPECT_TRUE(empty->isTypeOf("UFrame", false));
    // With true the base classes count as well, with false only the exact class, as the next check
    // shows.
    EXPECT_TRUE(empty->isTypeOf("UView", true));
    EXPECT_FALSE(empty->isTypeOf("UView", false));
    EXPECT_STREQ(empty->className(), "UFrame");
}

TEST_F(FrameTest, CloneKeepsStyleAndBrushButNoChildren)
{
    IPtr<UFrame> frame = IPtr<UFrame>::adopt(new UFrame(URect(0, 0, 50, 40), -1, uint32_t(kGreen), ConstString("f")));
    frame->addView(new UView(URect(0, 0, 5, 5), ConstString("child")));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(frame->clone());
    ASSERT_TRUE(copy->isTypeOf("UFrame", false));
    UFrame* other = static_cast<UFrame*>(copy.get());
    EXPECT_EQ(other->getFrameStyle(), -1);
    EXPECT_EQ(other->getBrush().getColor().getRGB(), kGreen);
    EXPECT_TRUE(other->getSizeRect().equals(Rect(0, 0, 50, 40)));
    // The original has one child by now, so this shows that children are left behind.
    EXPECT_EQ(other->countSubViews(), 0);
}

TEST_F(FrameTest, BackgroundIsTheParentsForPlainStylesAndTheOwnBrushOtherwise)
{
    IPtr<UView> parent = IPtr<UView>::adopt(new UView(URect(0, 0, 100, 100), ConstString("p")));
    UFrame* plain = new UFrame(URect(0, 0, 20, 20), 0, uint32_t(kRed), ConstString(""));
    UFrame* filled = new UFrame(URect(0, 0, 20, 20), -1, uint32_t(kRed), ConstString(""));
    IPtr<UFrame> loose = IPtr<UFrame>::adopt(new UFrame(URect(0, 0, 20, 20), 0, uint32_t(kRed), ConstString("")));
    parent->addView(plain);
    parent->addView(filled);
    // The addresses are compared, so the frame must hand on its parent's very brush and not an
    // equal copy. Red is set on all three frames to make clear that the style decides, and the
    // frame without a parent falls back to its own brush.
    EXPECT_EQ(&plain->getBackgroundBrush(), &parent->getBackgroundBrush());
    EXPECT_EQ(&filled->getBackgroundBrush(), &filled->getBrush());
    EXPECT_EQ(&loose->getBackgroundBrush(), &loose->getBrush());
}

TEST_F(FrameTest, FilledFrameCoversItsWholeFrameAndChildrenDrawInside)
{
    UFrame* frame = new UFrame(URect(10, 10, 60, 60), -1, uint32_t(kRed), ConstString(""));
    // The child is placed relative to the frame, so it covers 30 to 39 in the window. That is why
    // 30,30 is blue and 40,40 already red again.
    frame->addView(new ProbeView(URect(20, 20, 30, 30), kBlue));
    showOnWhite(frame);
    EXPECT_EQ(pixel(9, 9), kWhite);
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(59, 59), kRed);
    // The right and bottom edges are exclusive: 59 is the last pixel of the frame and 60 belongs
    // to the background.
    EXPECT_EQ(pixel(60, 60), kWhite);
    EXPECT_EQ(pixel(30, 30), kBlue);
    EXPECT_EQ(pixel(40, 40), kRed);
}

TEST_F(FrameTest, ChildrenOfAnInsetFrameStayInsideTheBorder)
{
    UFrame* frame = new UFrame(URect(10, 10, 60, 60), 0, uint32_t(kRed), ConstString(""));
    // Larger than the frame on every side, so it would paint over the border if it were not
    // clipped to the inner area.
    frame->addView(new ProbeView(URect(-10, -10, 100, 100), kBlue));
    showOnWhite(frame);
    EXPECT_NE(pixel(10, 10), kBlue);
    EXPECT_NE(pixel(11, 11), kBlue);
    EXPECT_EQ(pixel(12, 12), kBlue);
    // The inner area ends 2 pixels before the frame does, at 58, so 57 is the last pixel a child
    // can reach.
    EXPECT_EQ(pixel(57, 57), kBlue);
    EXPECT_NE(pixel(58, 58), kBlue);
    // The sunken border is drawn in the scheme's frame pens, not in the brush.
    EXPECT_NE(pixel(10, 10), kWhite);
    EXPECT_NE(pixel(10, 10), kRed);
}

TEST_F(FrameTest, OutlineIsDrawnInTheBrushColourAndInvisibleDrawsNothing)
{
    UFrame* outline = new UFrame(URect(10, 10, 60, 60), -3, uint32_t(kGreen), ConstString(""));
    // Has both a colour and a name, so a border, a fill or a title drawn by mistake would show up
    // as pixels that are not white.
    UFrame* invisible = new UFrame(URect(100, 10, 150, 60), -4, uint32_t(kGreen), ConstString("title"));
    background_ = new ProbeView(URect(0, 0, 300, 200), kWhite);
    background_->addView(outline);
    background_->addView(invisible);
    show(background_);
    window_->redraw();
    EXPECT_EQ(pixel(10, 10), kGreen);
    EXPECT_EQ(pixel(59, 30), kGreen);
    EXPECT_EQ(pixel(30, 59), kGreen);
    // The outline style draws only the edge; the background still shows inside it.
    EXPECT_EQ(pixel(30, 30), kWhite);
    EXPECT_EQ(pixel(60, 60), kWhite);
    // Samples the top edge, where a border or a title would appear first.
    for (int32_t x : {100, 101, 125, 149})
        EXPECT_EQ(pixel(x, 10), kWhite) << x;
    EXPECT_EQ(pixel(125, 35), kWhite);
}

TEST_F(FrameTest, RoundedFrameIsFilledWithTheBrushAndLeavesItsCorners)
{
    UFrame* rounded = new UFrame(URect(10, 10, 110, 70), -2, uint32_t(kBlue), ConstString(""));
    showOnWhite(rounded);
    EXPECT_EQ(pixel(60, 40), kBlue);
    // The corner pixels lie inside the frame's rectangle but outside the rounded shape, so the
    // background must remain there.
    EXPECT_EQ(pixel(10, 10), kWhite);
    EXPECT_EQ(pixel(109, 69), kWhite);
    EXPECT_TRUE(rounded->getSizeRect().equals(Rect(2, 2, 98, 58)));
}

TEST_F(FrameTest, LooseFrameSnapshotHoldsItsDrawing)
{
    // This frame is never put into a window, so the snapshot has to do all the drawing itself.
    IPtr<UFrame> frame = IPtr<UFrame>::adopt(new UFrame(URect(5, 5, 45, 35), -1, uint32_t(kBlue), ConstString("")));
    UBitmap* shot = frame->createSnapshot(true, 1, 1);
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(shot->isTypeOf("UDIBitmap", true));
    EXPECT_EQ(shot->getWidth(), 40);
    EXPECT_EQ(shot->getHeight(), 30);
    UDIBitmap* dib = static_cast<UDIBitmap*>(shot);
    // The first, the last and the middle pixel of the 40 x 30 image. They count from the frame's
    // own corner, not from its position at 5,5.
    for (Point p : {Point(0, 0), Point(39, 29), Point(20, 15)}) {
        uint32_t value = 0;
        ASSERT_TRUE(dib->getPixel(p, value));
        // The top byte is masked off because only the colour is compared.
        EXPECT_EQ(value & 0xFFFFFFu, kBlue) << p.x << "," << p.y;
    }
    // The caller owns the bitmap that createSnapshot returns.
    shot->release();
}

TEST_F(FrameTest, ClickSwallowingFrameKeepsClicksFromItsChildren)
{
    struct Case
    {
        int32_t style;
        int presses;
    };
    // The same press is made on both styles. The ordinary frame shows that it would reach the
    // child, so the 0 for style -5 is the work of the style.
    for (const Case& c : {Case{-5, 0}, Case{0, 1}}) {
        UFrame* frame = new UFrame(URect(10, 10, 110, 110), c.style, uint32_t(kRed), ConstString(""));
        ClickCounter* child = new ClickCounter(URect(10, 10, 50, 50), kBlue);
        frame->addView(child);
        // The extra reference keeps the child alive beyond the frame, which releases its own when
        // it goes. It is given back at the end of the round.
        child->addRef();
        show(frame);
        press(child, UPoint(5, 5));
        EXPECT_EQ(child->presses, c.presses) << "style " << c.style;
        // The next round puts its frame in the same place, so this one has to leave the window
        // first. Removing it does not release it.
        window_->removeView(frame);
        frame->release();
        child->release();
    }
}

TEST_F(FrameTest, WheelIsSwallowedOnlyByItsStyle)
{
    FMessage wheel("Wheel");
    FMessage other("Other");
    IPtr<UFrame> swallowing = makeFrame(-6, "");
    IPtr<UFrame> plain = makeFrame(0, "");
    EXPECT_EQ(swallowing->notify(&wheel), 1);
    // The style takes the wheel message and nothing else. A null message has no id to ask for and
    // is answered with 0 as well.
    EXPECT_EQ(swallowing->notify(&other), 0);
    EXPECT_EQ(plain->notify(&wheel), 0);
    EXPECT_EQ(swallowing->notify(nullptr), 0);
}

TEST_F(FrameTest, SetClientSizeGivesTheInnerAreaTheSize)
{
    IPtr<UFrame> frame = makeFrame(0, "");
    // Only the size of the rectangle counts, 100 x 50, and its position is ignored. With 2 pixels
    // of border on each side the frame becomes 104 x 54 and stays at 10,20, ending at 114,74.
    setClientSize(frame.get(), URect(50, 50, 150, 100), false);
    EXPECT_TRUE(frame->getFrameRect().equals(Rect(10, 20, 114, 74)));
    EXPECT_TRUE(frame->getSizeRect().equals(Rect(2, 2, 102, 52)));
    IPtr<UFrame> filled = makeFrame(-1, "");
    // This style has no border, so the frame becomes exactly 40 x 30.
    setClientSize(filled.get(), URect(0, 0, 40, 30), false);
    EXPECT_TRUE(filled->getFrameRect().equals(Rect(10, 20, 50, 50)));
    EXPECT_TRUE(filled->getSizeRect().equals(Rect(0, 0, 40, 30)));
    // The same size leaves the frame alone.
    setClientSize(filled.get(), URect(7, 7, 47, 37), false);
    EXPECT_TRUE(filled->getFrameRect().equals(Rect(10, 20, 50, 50)));
    // A null view has to be accepted and ignored; the test only needs the call to return.
    setClientSize(nullptr, URect(0, 0, 1, 1), false);
}

} // namespace vorn
