// Tests of rows and columns: the arrangements their style chooses, the table alignment of child
// rows, the ancestor sizing and the reaction to size changes.
#include "gui/view/urowcolumn.h"

#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

using L = URowColumnLayout;

UView* box(int32_t width, int32_t height)
{
    return new UView(URect(0, 0, width, height), ConstString(""));
}

// Counts how often it is asked to size itself to its children.
class SizingProbe : public UView
{
public:
    explicit SizingProbe(const URect& frame) : UView(frame, ConstString("")) {}
    void sizeToSubViews(int32_t extraWidth, int32_t extraHeight) override
    {
        ++sizings;
        UView::sizeToSubViews(extraWidth, extraHeight);
    }
    int sizings = 0;
};

std::vector<URect> framesOf(const UView* view)
{
    std::vector<URect> frames;
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        frames.push_back(child->getFrameRect());
    return frames;
}

} // namespace

TEST(URowColumn, InLinePlacesChildrenAfterEachOtherAndFitsTheContainer)
{
    struct Case
    {
        int32_t style;
        int32_t fixedStep;
        URect first, second, container;
    };
    // Children 30x10 and 20x15; margins 4 and 2, spacing 5 and 3, offset (1, 1).
    const Case cases[] = {
        {L::kHorizontal, -1, URect(5, 3, 35, 13), URect(40, 3, 60, 18), URect(0, 0, 64, 20)},
        {0, -1, URect(5, 3, 35, 13), URect(5, 16, 25, 31), URect(0, 0, 39, 33)},
        {L::kHorizontal, 50, URect(5, 3, 35, 13), URect(60, 3, 80, 18), URect(0, 0, 84, 20)},
        {0, 40, URect(5, 3, 35, 13), URect(5, 46, 25, 61), URect(0, 0, 39, 63)},
    };
    for (const Case& c : cases) {
        URowColumn* row = new URowColumn(URect(0, 0, 200, 200), c.style);
        row->getLayout().fixedStep = c.fixedStep;
        row->getLayout().offset = Point(1, 1);
        row->getLayout().setSpacing(4, 2, 5, 3);
        ASSERT_TRUE(row->addView(box(30, 10)));
        ASSERT_TRUE(row->addView(box(20, 15)));
        const std::vector<URect> frames = framesOf(row);
        EXPECT_EQ(frames[0], c.first) << "style " << c.style << " step " << c.fixedStep;
        EXPECT_EQ(frames[1], c.second) << "style " << c.style << " step " << c.fixedStep;
        EXPECT_EQ(row->getFrameRect(), c.container) << "style " << c.style << " step " << c.fixedStep;
        row->release();
    }
}

TEST(URowColumn, InLineSkipsEmptyChildrenAndEqualSizeGivesTheLargestEdge)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 100), L::kHorizontal | L::kEqualSize);
    row->addView(box(10, 5));
    row->addView(box(0, 0));
    row->addView(box(10, 20));
    const std::vector<URect> frames = framesOf(row);
    EXPECT_EQ(frames[0], URect(0, 0, 10, 20));
    EXPECT_EQ(frames[1], URect(0, 0, 0, 0));
    EXPECT_EQ(frames[2], URect(10, 0, 20, 20));
    row->release();
}

TEST(URowColumn, ChildrenAreArrangedAgainWhenOneLeavesOrMovesItself)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 100), L::kHorizontal);
    UView* a = box(10, 10);
    UView* b = box(20, 10);
    row->addView(a);
    row->addView(b);
    ASSERT_EQ(b->getFrameRect(), URect(10, 0, 30, 10));
    row->setChildFrame(b, URect(70, 50, 90, 60), true);
    EXPECT_EQ(b->getFrameRect(), URect(10, 0, 30, 10));
    ASSERT_TRUE(row->removeView(a));
    EXPECT_EQ(b->getFrameRect(), URect(0, 0, 20, 10));
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 20, 10));
    a->release();
    row->release();
}

TEST(URowColumn, ChildlessContainerOutsideAWindowIsLeftAlone)
{
    URowColumn* row = new URowColumn(URect(0, 0, 80, 40), L::kHorizontal);
    EXPECT_FALSE(row->getLayout().arrange(row));
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 80, 40));
    row->release();
}

TEST(URowColumn, TableGivesEveryColumnTheWidestCellOfAnyRow)
{
    UView* table = new UView(URect(0, 0, 300, 300), ConstString(""));
    URowColumn* top = new URowColumn(URect(0, 0, 300, 20), L::kHorizontal);
    top->addView(box(10, 8));
    top->addView(box(40, 8));
    URowColumn* bottom = new URowColumn(URect(0, 20, 300, 40), L::kHorizontal);
    bottom->addView(box(25, 8));
    bottom->addView(box(30, 8));
    bottom->addView(box(15, 8));
    UView* plain = new UView(URect(0, 50, 5, 60), ConstString(""));
    plain->addView(box(90, 9));
    table->addView(top);
    table->addView(bottom);
    table->addView(plain);
    URowColumnLayout layout(L::kTable);
    layout.arrangeAsTable(table);
    // Widths grow from the start edges; the rows are not arranged again.
    EXPECT_EQ(framesOf(top), (std::vector<URect>{URect(0, 0, 25, 8), URect(10, 0, 50, 8)}));
    EXPECT_EQ(framesOf(bottom), (std::vector<URect>{URect(0, 0, 25, 8), URect(25, 0, 65, 8), URect(55, 0, 70, 8)}));
    EXPECT_EQ(framesOf(plain), (std::vector<URect>{URect(0, 0, 90, 9)}));
    table->release();
}

TEST(URowColumn, TableOfColumnsAlignsHeightsAndIgnoresPlainChildren)
{
    UView* table = new UView(URect(0, 0, 300, 300), ConstString(""));
    URowColumn* left = new URowColumn(URect(0, 0, 20, 300), 0);
    left->addView(box(8, 12));
    URowColumn* right = new URowColumn(URect(20, 0, 40, 300), 0);
    right->addView(box(8, 30));
    table->addView(left);
    table->addView(right);
    table->addView(box(7, 7));
    URowColumnLayout layout(L::kTable);
    EXPECT_TRUE(layout.arrange(table));
    EXPECT_EQ(framesOf(left)[0], URect(0, 0, 8, 30));
    EXPECT_EQ(framesOf(right)[0], URect(0, 0, 8, 30));
    EXPECT_EQ(framesOf(table)[2], URect(0, 0, 7, 7));
    table->release();
}

TEST(URowColumn, SizeWindowSizesEachAncestorOnceAndDoesNotReenter)
{
    SizingProbe* outer = new SizingProbe(URect(0, 0, 500, 500));
    SizingProbe* middle = new SizingProbe(URect(0, 0, 400, 400));
    URowColumn* row = new URowColumn(URect(0, 0, 10, 10), L::kHorizontal | L::kSizeWindow);
    outer->addView(middle);
    middle->addView(row);
    row->addView(box(30, 10));
    EXPECT_EQ(middle->sizings, 1);
    EXPECT_EQ(outer->sizings, 1);
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 30, 10));
    EXPECT_EQ(middle->getFrameRect(), URect(0, 0, 30, 10));
    EXPECT_EQ(outer->getFrameRect(), URect(0, 0, 30, 10));
    row->getLayout().busy = true;
    row->addView(box(5, 5));
    EXPECT_EQ(middle->sizings, 1);
    outer->release();
}

TEST(URowColumn, RowWithoutClipOrStretchIgnoresSizeChanges)
{
    URowColumn* row = new URowColumn(URect(0, 0, 10, 10), L::kHorizontal);
    row->addView(box(30, 10));
    row->addView(box(30, 10));
    ASSERT_EQ(row->getFrameRect(), URect(0, 0, 60, 10));
    UView* first = row->getFirstSubView();
    first->setFrame(URect(3, 3, 33, 13), false);
    row->setFrame(URect(0, 0, 20, 10), false);
    EXPECT_EQ(first->getFrameRect(), URect(3, 3, 33, 13));
    EXPECT_TRUE(row->getLastSubView()->isVisible());
    row->release();
}

TEST(URowColumn, ClipHidesChildrenPastTheEndAndShowsThemAgain)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20), L::kHorizontal | L::kClip);
    row->getLayout().setSpacing(2, 0, 0, 0);
    row->addView(box(40, 10));
    row->addView(box(40, 10));
    row->addView(box(40, 10));
    // Ends at 42, 82 and 122 against 100 - 2.
    std::vector<bool> shown;
    for (UView* child : {row->getFirstSubView(), row->getNextSubView(row->getFirstSubView()), row->getLastSubView()})
        shown.push_back(child->isVisible());
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 100, 20));
    // Narrower: only the first stays, as it is never tested without "clipfirst".
    row->setFrame(URect(0, 0, 30, 20), false);
    EXPECT_TRUE(row->getFirstSubView()->isVisible());
    EXPECT_FALSE(row->getNextSubView(row->getFirstSubView())->isVisible());
    row->getLayout().style |= L::kClipFirst;
    EXPECT_TRUE(row->getLayout().clipChildren(row));
    EXPECT_FALSE(row->getFirstSubView()->isVisible());
    // Wide again: all come back.
    row->getLayout().style &= ~L::kClipFirst;
    row->setFrame(URect(0, 0, 200, 20), false);
    for (UView* child = row->getFirstSubView(); child; child = row->getNextSubView(child))
        EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(row->getLayout().clipChildren(row));
    row->release();
}

TEST(URowColumn, ClipWithAFixedStepTestsTheStepAndStretchHidesWhatLiesOutside)
{
    URowColumnLayout layout(L::kHorizontal | L::kStretchViews);
    layout.fixedStep = 10;
    UView* view = new UView(URect(0, 0, 50, 20), ConstString(""));
    view->addView(new UView(URect(0, 0, 5, 10), ConstString("")));
    view->addView(new UView(URect(35, 0, 60, 10), ConstString("")));
    view->addView(new UView(URect(45, 0, 49, 10), ConstString("")));
    view->addView(new UView(URect(20, 30, 25, 40), ConstString("")));
    EXPECT_TRUE(layout.clipChildren(view));
    std::vector<bool> shown;
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        shown.push_back(child->isVisible());
    // 35 + 10 stays within 50; 45 + 10 passes it; the last lies below the view.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false}));
    layout.busy = true;
    view->getLastSubView()->show();
    EXPECT_FALSE(layout.clipChildren(view));
    EXPECT_TRUE(view->getLastSubView()->isVisible());
    view->release();
}

TEST(URowColumn, EqualSizeAttachedSharesTheLengthAndFollowsSizeChanges)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 30), L::kHorizontal | L::kEqualSizeAttached);
    row->getLayout().setSpacing(5, 2, 0, 0);
    row->addView(box(1, 1));
    row->addView(box(1, 1));
    row->addView(box(1, 1));
    // (100 - 10) / 3 = 30.
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(5, 2, 35, 28), URect(35, 2, 65, 28), URect(65, 2, 95, 28)}));
    row->setFrame(URect(0, 0, 50, 30), false);
    // (50 - 10) / 3 = 13.33...
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(5, 2, 18, 28), URect(18, 2, 31, 28), URect(31, 2, 45, 28)}));
    row->release();
}

TEST(URowColumn, FitInParentGivesTheEndAttachedChildrenWhatIsLeft)
{
    UView* parent = new UView(URect(0, 0, 300, 300), ConstString(""));
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20), L::kHorizontal | L::kFitInParent);
    row->getLayout().spacingX = 2;
    parent->addView(row);
    UView* a = box(10, 10);
    UView* b = box(30, 10);
    a->setAttachment(UView::kAttachRight);
    b->setAttachment(UView::kAttachRight);
    row->getLayout().busy = true;
    row->addView(box(20, 10));
    row->addView(a);
    row->addView(b);
    row->getLayout().busy = false;
    EXPECT_TRUE(row->getLayout().arrange(row));
    // S = 66, T = 40: the factor is (100 + 40 - 66) / 40 = 1.85.
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(0, 0, 20, 10), URect(22, 0, 40, 10), URect(42, 0, 97, 10)}));
    parent->release();
}

TEST(URowColumn, FitInParentWithoutAttachedChildrenKeepsTheExtents)
{
    UView* parent = new UView(URect(0, 0, 300, 300), ConstString(""));
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20), L::kHorizontal | L::kFitInParent);
    parent->addView(row);
    row->addView(box(20, 10));
    row->addView(box(30, 10));
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(0, 0, 20, 10), URect(20, 0, 50, 10)}));
    parent->release();
}

TEST(URowColumn, FitInParentAttachedSharesTheFreeLengthAmongStretchingChildren)
{
    UView* parent = new UView(URect(0, 0, 300, 300), ConstString(""));
    URowColumn* column = new URowColumn(URect(0, 0, 50, 110), L::kFitInParentAttached);
    column->getLayout().setSpacing(5, 5, 0, 0);
    parent->addView(column);
    UView* header = box(10, 20);
    header->setAttachment(UView::kAttachTop);
    UView* a = box(10, 10);
    UView* b = box(10, 10);
    a->setAttachment(UView::kAttachTop | UView::kAttachBottom);
    b->setAttachment(UView::kAttachTop | UView::kAttachBottom);
    column->addView(header);
    column->addView(a);
    column->addView(b);
    // Inner 100 high; 20 taken by the header, 40 each for the two others.
    EXPECT_EQ(framesOf(column), (std::vector<URect>{URect(5, 5, 45, 25), URect(5, 25, 45, 65), URect(5, 65, 45, 105)}));
    EXPECT_EQ(column->getFrameRect(), URect(0, 0, 50, 110));
    parent->release();
}

TEST(URowColumn, WordWrapStartsANewLineWhereTheNextChildWouldPassTheEnd)
{
    URowColumn* row = new URowColumn(URect(0, 0, 70, 100), L::kHorizontal | L::kWordWrap);
    row->getLayout().setSpacing(5, 5, 4, 3);
    row->addView(box(30, 10));
    row->addView(box(30, 12));
    row->addView(box(20, 10));
    row->addView(box(80, 10));
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(5, 5, 35, 15), URect(5, 18, 35, 30), URect(39, 18, 59, 28),
                                                 URect(5, 33, 85, 43)}));
    // Wider: the first two share a line.
    row->setFrame(URect(0, 0, 80, 100), false);
    EXPECT_EQ(framesOf(row)[1], URect(39, 5, 69, 17));
    row->sizeToSubViews(0, 0);
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 80, 48));
    row->release();
}

TEST(URowColumn, WrapWithClipAnswersTheClippingPass)
{
    URowColumn* row = new URowColumn(URect(0, 0, 50, 10), L::kHorizontal | L::kWordWrap | L::kClip | L::kStretchViews);
    row->getLayout().spacingY = 1;
    row->getLayout().busy = true;
    row->addView(box(30, 10));
    row->addView(box(30, 10));
    row->getLayout().busy = false;
    // The second child wraps below the row's bottom and is hidden; a second pass changes nothing.
    EXPECT_TRUE(row->getLayout().arrange(row));
    EXPECT_EQ(row->getLastSubView()->getFrameRect(), URect(0, 11, 30, 21));
    EXPECT_FALSE(row->getLastSubView()->isVisible());
    EXPECT_TRUE(row->getFirstSubView()->isVisible());
    EXPECT_FALSE(row->getLayout().arrange(row));
    row->release();
}

TEST(URowColumn, SizeToSubViewsAddsTheMargins)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 100), L::kHorizontal | L::kClip);
    row->getLayout().setSpacing(3, 4, 0, 0);
    row->addView(box(20, 10));
    row->sizeToSubViews(1, 0);
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 27, 18));
    row->release();
}

class URowColumnWindow : public HeadlessTest
{
};

TEST_F(URowColumnWindow, RowArrangesWhenItEntersAWindow)
{
    UWindow* window = makeWindow(200, 100);
    URowColumn* row = new URowColumn(URect(0, 0, 10, 10), L::kHorizontal);
    row->getLayout().busy = true;
    row->addView(box(20, 10));
    row->addView(box(20, 10));
    ASSERT_EQ(framesOf(row)[1], URect(0, 0, 20, 10));
    row->getLayout().busy = false;
    window->addView(row);
    ASSERT_TRUE(window->open());
    EXPECT_EQ(framesOf(row)[1], URect(20, 0, 40, 10));
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 40, 10));
    window->close();
    window->release();
}

} // namespace vorn
