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

// Starts at (0, 0) with only an extent, so a different position in a result was given by the
// layout.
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
        // Counts and then does the real work, so that the ancestors still take their new size and
        // the test can check both.
        ++sizings;
        UView::sizeToSubViews(extraWidth, extraHeight);
    }
    int sizings = 0;
};

// Follows the sibling order and includes hidden children, so an index in the result is the
// position in the container.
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
        int32_t cell;
        URect first, second, container;
    };
    // Children 30x10 and 20x15; margins 4 and 2, spacing 5 and 3, offset (1, 1). The container
    // is sized from the frames before the offset.
    const Case cases[] = {
        {L::kHorizontal, -1, URect(5, 3, 35, 13), URect(40, 3, 60, 18), URect(0, 0, 63, 19)},
        {0, -1, URect(5, 3, 35, 13), URect(5, 16, 25, 31), URect(0, 0, 38, 32)},
        {L::kHorizontal, 50, URect(5, 3, 35, 13), URect(60, 3, 80, 18), URect(0, 0, 83, 19)},
        {0, 40, URect(5, 3, 35, 13), URect(5, 46, 25, 61), URect(0, 0, 38, 62)},
    };
    // In the first case the second child starts at 4 + 30 + 5 = 39, moved to 40 by the offset. The
    // container ends at 39 + 20 + 4 = 63, without the offset. With a cell of 50 the step replaces
    // the width of 30: 4 + 50 + 5 = 59, moved to 60.
    for (const Case& c : cases) {
        URowColumn* row = new URowColumn(URect(0, 0, 200, 200), c.style);
        row->getLayout().cell = c.cell;
        row->getLayout().offset = Point(1, 1);
        // The layout is set up before the first child is added, because addView arranges at once
        // and setting the fields directly does not.
        row->getLayout().setSpacing(4, 2, 5, 3);
        ASSERT_TRUE(row->addView(box(30, 10)));
        ASSERT_TRUE(row->addView(box(20, 15)));
        const std::vector<URect> frames = framesOf(row);
        EXPECT_EQ(frames[0], c.first) << "style " << c.style << " cell " << c.cell;
        EXPECT_EQ(frames[1], c.second) << "style " << c.style << " cell " << c.cell;
        EXPECT_EQ(row->getFrameRect(), c.container) << "style " << c.style << " cell " << c.cell;
        // The row owns the children added to it, so releasing the row is enough.
        row->release();
    }
}

TEST(URowColumn, StackedSkipsEmptyChildrenAndEqualSizeGivesEveryChildTheLargestEdge)
{
    // Equal size works across the direction of the row: the heights become 20, the largest one,
    // while the widths stay. The empty child gets the height too but takes no place, so the third
    // child starts at 10, right after the first.
    URowColumn* row = new URowColumn(URect(0, 0, 100, 100), L::kHorizontal | L::kEqualSize);
    row->addView(box(10, 5));
    row->addView(box(0, 0));
    row->addView(box(10, 20));
    const std::vector<URect> frames = framesOf(row);
    EXPECT_EQ(frames[0], URect(0, 0, 10, 20));
    EXPECT_EQ(frames[1], URect(0, 0, 0, 20));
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
    // The row overrules a frame set through it: the child is put back to where the arrangement
    // wants it, directly behind the first at x = 10.
    row->setChildFrame(b, URect(70, 50, 90, 60), true);
    EXPECT_EQ(b->getFrameRect(), URect(10, 0, 30, 10));
    // With the first child gone the other moves up to 0, and the row shrinks from 30 to 20.
    ASSERT_TRUE(row->removeView(a));
    EXPECT_EQ(b->getFrameRect(), URect(0, 0, 20, 10));
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 20, 10));
    // A removed child belongs to the caller again and is no longer released with the row.
    a->release();
    row->release();
}

TEST(URowColumn, ChildlessContainerOutsideAWindowIsLeftAlone)
{
    URowColumn* row = new URowColumn(URect(0, 0, 80, 40), L::kHorizontal);
    // With no children and no window there is nothing to arrange, and false says so. In an open
    // window the same kind of container shrinks to its margins, as the last test of this file
    // shows.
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
    // Not a row, so its child of 90 must count neither for the width of the first column nor be
    // widened itself.
    UView* plain = new UView(URect(0, 50, 5, 60), ConstString(""));
    plain->addView(box(90, 9));
    table->addView(top);
    table->addView(bottom);
    table->addView(plain);
    URowColumnLayout layout(L::kTable);
    // The column widths are 25, the larger of 10 and 25, then 40, the larger of 40 and 30, and 15
    // from the bottom row alone. The second cell of the top row keeps its start at 10 and ends at
    // 50, so it overlaps the first.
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
    // Style 0 without the horizontal bit makes a column, so here the heights are aligned: 12 and
    // 30 both become 30.
    URowColumn* left = new URowColumn(URect(0, 0, 20, 300), 0);
    left->addView(box(8, 12));
    URowColumn* right = new URowColumn(URect(20, 0, 40, 300), 0);
    right->addView(box(8, 30));
    table->addView(left);
    table->addView(right);
    table->addView(box(7, 7));
    URowColumnLayout layout(L::kTable);
    // Goes through the general entry this time, which has to choose the table form from the style.
    // The plain 7 x 7 child of the table is neither moved nor resized.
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
    // Adding the child arranges the row, which fits itself to 30 x 10 and then sizes its ancestors
    // from the inside out. A count of 1 each shows that the size changes made on the way do not
    // start another round.
    row->addView(box(30, 10));
    EXPECT_EQ(middle->sizings, 1);
    EXPECT_EQ(outer->sizings, 1);
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 30, 10));
    EXPECT_EQ(middle->getFrameRect(), URect(0, 0, 30, 10));
    EXPECT_EQ(outer->getFrameRect(), URect(0, 0, 30, 10));
    // A suspended layout must not reach the ancestors either, so the count stays at 1 although a
    // child is added.
    row->getLayout().suspended = true;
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
    // Puts the child where no arrangement would place it. If the size change of the row arranged
    // anything, the child would be back at (0, 0).
    first->setFrame(URect(3, 3, 33, 13), false);
    // At 20 wide the row is far shorter than its 60 pixels of children, and yet the last one stays
    // visible because the style does not clip.
    row->setFrame(URect(0, 0, 20, 10), false);
    EXPECT_EQ(first->getFrameRect(), URect(3, 3, 33, 13));
    EXPECT_TRUE(row->getLastSubView()->isVisible());
    row->release();
}

TEST(URowColumn, ClipHidesChildrenPastTheEndAndShowsThemAgain)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20), L::kHorizontal | L::kClip);
    // The margin counts at the far end as well, which is why the children are measured against 98
    // and not 100.
    row->getLayout().setSpacing(2, 0, 0, 0);
    row->addView(box(40, 10));
    row->addView(box(40, 10));
    row->addView(box(40, 10));
    // Ends at 42, 82 and 122 against 100 - 2.
    std::vector<bool> shown;
    for (UView* child : {row->getFirstSubView(), row->getNextSubView(row->getFirstSubView()), row->getLastSubView()})
        shown.push_back(child->isVisible());
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
    // A clipping row keeps its own frame. If it fitted itself to its children there would be
    // nothing to clip.
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 100, 20));
    // Narrower: only the first stays, as it is never tested without "clipfirst".
    row->setFrame(URect(0, 0, 30, 20), false);
    EXPECT_TRUE(row->getFirstSubView()->isVisible());
    EXPECT_FALSE(row->getNextSubView(row->getFirstSubView())->isVisible());
    // Changing the style bits arranges nothing, so the clipping pass is called by hand. Its result
    // is true because it changed the visibility of a child.
    row->getLayout().style |= L::kClipFirst;
    EXPECT_TRUE(row->getLayout().clipChildren(row));
    EXPECT_FALSE(row->getFirstSubView()->isVisible());
    // Wide again: all come back.
    row->getLayout().style &= ~L::kClipFirst;
    // The limit is now 198 and the last child ends at 122, so the pass run by the size change
    // shows the hidden children again.
    row->setFrame(URect(0, 0, 200, 20), false);
    for (UView* child = row->getFirstSubView(); child; child = row->getNextSubView(child))
        EXPECT_TRUE(child->isVisible());
    // A pass that finds each child already as it should be changes nothing and returns false.
    EXPECT_FALSE(row->getLayout().clipChildren(row));
    row->release();
}

TEST(URowColumn, ClipWithAFixedStepTestsTheStepAndStretchHidesWhatLiesOutside)
{
    URowColumnLayout layout(L::kHorizontal | L::kStretchViews);
    // With a fixed step a child is tested by its start plus the step and not by its own right
    // edge. The second child ends at 60, past the view's 50, and still stays.
    layout.cell = 10;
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
    layout.suspended = true;
    // Shows by hand a child that the pass would hide. That it stays visible proves that a
    // suspended layout does not clip.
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
    // The edges are cut to whole pixels, not the widths: 5 + 13.33 gives 18, 5 + 26.67 gives 31,
    // and the last edge is 45. The widths are 13, 13 and 14, so no pixel is lost before the
    // margin.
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
    // The children must be in place before the first arrangement. Arranged one at a time, the
    // early ones would be stretched already and the factor would start from wrong widths.
    row->getLayout().suspended = true;
    row->addView(box(20, 10));
    row->addView(a);
    row->addView(b);
    row->getLayout().suspended = false;
    // S is 20 + 10 + 30 plus a spacing of 2 after each child, and T is the width of the two
    // attached ones. They become 18.5 and 55.5, cut to 18 and 55, which gives 22 to 40 and 42 to
    // 97.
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
    // No child is attached at the end, so there is nobody to take the 50 free pixels and no width
    // to divide by. They stay empty.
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
    // Attached at the top only, so the header keeps its height of 20. The children attached at
    // both ends share the rest: (110 - 10 - 20) / 2 = 40. Across the column each child is
    // stretched to 50 - 10 = 40.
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

TEST(URowColumn, WordWrapStartsANewRowWhereTheNextChildWouldPassTheEnd)
{
    URowColumn* row = new URowColumn(URect(0, 0, 70, 100), L::kWordWrap);
    // The line ends at 70 - 5 = 65. The second child would reach from 39 to 69 and starts a new
    // row, where the third fits with an end at 59. The last is wider than a whole line and gets a
    // row to itself, running past the end.
    row->getLayout().setSpacing(5, 5, 4, 3);
    row->addView(box(30, 10));
    row->addView(box(30, 12));
    row->addView(box(20, 10));
    row->addView(box(80, 10));
    // Every row is as high as the first child: a pitch of 10 + 3.
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(5, 5, 35, 15), URect(5, 18, 35, 30), URect(39, 18, 59, 28),
                                                 URect(5, 31, 85, 41)}));
    // Wider: the first two share a row.
    row->setFrame(URect(0, 0, 80, 100), false);
    // At 80 the line ends at 75, so the second child's end at 69 now fits.
    EXPECT_EQ(framesOf(row)[1], URect(39, 5, 69, 17));
    row->sizeToSubViews(0, 0);
    // The last row ends at 31 + 10 = 41 and the margin of 5 is added below. The width stays as it
    // was, since it decides where the lines break.
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 80, 46));
    row->release();
}

TEST(URowColumn, WrapWithClipAnswersTheClippingPass)
{
    URowColumn* row = new URowColumn(URect(0, 0, 50, 10), L::kWordWrap | L::kClip);
    row->getLayout().spacingY = 1;
    // Holds back the arranging done by addView, so that the explicit call below is the first pass
    // and has something to hide. Otherwise it would return false.
    row->getLayout().suspended = true;
    row->addView(box(30, 10));
    row->addView(box(30, 10));
    row->getLayout().suspended = false;
    // The second child wraps below the container's bottom and is hidden; a second pass changes nothing.
    EXPECT_TRUE(row->getLayout().arrange(row));
    // The two children need 60 of the 50 pixels, so the second goes to 10 + 1 = 11, below the
    // container's bottom at 10.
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
    // The margins count on both sides and the extra width once: 20 + 2 * 3 + 1 = 27 and 10 + 2 * 4
    // = 18. The row still has its 100 x 100 until then, because clipping keeps it from fitting
    // itself.
    row->sizeToSubViews(1, 0);
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 27, 18));
    row->release();
}

TEST(URowColumnLayout, DistributeSpaceSharesFreeRoomAsTheStretchBitsSay)
{
    struct Case
    {
        int32_t style, free, count;
        int32_t margin, spacing, view;
    };
    const Case cases[] = {
        {L::kStretchMargin | L::kStretchSpacing, 10, 3, 3, 2, 0},
        {L::kStretchViews, -7, 2, 0, 0, -3},
        {L::kStretchMargin | L::kStretchSpacing, -7, 2, 0, 0, 0},
        {L::kStretchSpacing, 5, 1, 0, 0, 0},
        {L::kStretchMargin | L::kStretchSpacing | L::kStretchViews, 10, 3, 2, 1, 1},
        {L::kStretchViews, 10, 3, 0, 0, 3},
        {L::kStretchMargin, 0, 3, 0, 0, 0},
    };
    // In the first case 10 pixels go to two margins and two gaps, 2 each; the gaps take 4 and the
    // margins halve the remaining 6, so 3 each. A shortage only shrinks children: -7 over two is
    // -3, cut towards zero. With one child there is no gap, so a free 5 for spacing goes nowhere.
    for (const Case& c : cases) {
        URowColumnLayout layout(c.style);
        // Starting from 0 makes the result independent of whether an unused share is written or
        // left alone.
        int32_t margin = 0;
        int32_t spacing = 0;
        int32_t view = 0;
        layout.distributeSpace(c.free, c.count, margin, spacing, view);
        EXPECT_EQ(margin, c.margin) << "style " << c.style << " free " << c.free << " count " << c.count;
        EXPECT_EQ(spacing, c.spacing) << "style " << c.style << " free " << c.free << " count " << c.count;
        EXPECT_EQ(view, c.view) << "style " << c.style << " free " << c.free << " count " << c.count;
    }
}

TEST(URowColumnLayout, ChildSizeLimitsIgnoreTheView)
{
    int32_t width = 0;
    int32_t height = 0;
    // The limits are constants that never look at the view, so null is a valid argument here. The
    // upper one is the largest signed 16-bit number.
    EXPECT_TRUE(URowColumnLayout::getMinChildSize(nullptr, width, height));
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    EXPECT_TRUE(URowColumnLayout::getMaxChildSize(nullptr, width, height));
    EXPECT_EQ(width, 32767);
    EXPECT_EQ(height, 32767);
}

TEST(URowColumn, StackedRowWithMarginsCellAndEqualSize)
{
    struct Case
    {
        int32_t style, cell;
        URect first, second, container;
    };
    const Case cases[] = {
        {L::kHorizontal, -1, URect(5, 5, 25, 15), URect(30, 5, 60, 20), URect(0, 0, 65, 25)},
        {L::kHorizontal, 40, URect(5, 5, 25, 15), URect(50, 5, 80, 20), URect(0, 0, 85, 25)},
        {L::kHorizontal | L::kEqualSize, -1, URect(5, 5, 25, 20), URect(30, 5, 60, 20), URect(0, 0, 65, 25)},
    };
    // The second child starts at 5 + 20 + 5 = 30, or with the cell at 5 + 40 + 5 = 50, and the row
    // adds the margin of 5 behind its end at 60 or 80. In the last case only the first child's
    // height changes, from 10 to 15.
    for (const Case& c : cases) {
        URowColumn* row = new URowColumn(URect(0, 0, 10, 10), c.style);
        row->getLayout().cell = c.cell;
        row->getLayout().setSpacing(5, 5, 5, 0);
        row->addView(box(20, 10));
        row->addView(box(30, 15));
        const std::vector<URect> frames = framesOf(row);
        EXPECT_EQ(frames[0], c.first) << "style " << c.style << " cell " << c.cell;
        EXPECT_EQ(frames[1], c.second) << "style " << c.style << " cell " << c.cell;
        EXPECT_EQ(row->getFrameRect(), c.container) << "style " << c.style << " cell " << c.cell;
        row->release();
    }
}

TEST(URowColumn, SuspendedLayoutChangesNothing)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 100), L::kHorizontal);
    row->getLayout().setUniformSpacing(5, 5);
    row->getLayout().suspended = true;
    ASSERT_TRUE(row->getLayout().isSuspended());
    row->addView(box(20, 10));
    row->addView(box(20, 10));
    // Even a direct call does nothing while the layout is suspended, and says so with false. The
    // children lie on top of each other at (0, 0) as they were created.
    EXPECT_FALSE(row->getLayout().arrange(row));
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(0, 0, 20, 10), URect(0, 0, 20, 10)}));
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 100, 100));
    row->getLayout().suspended = false;
    // Lifting the suspension does not catch up on the missed work, so the row has to be arranged
    // explicitly. The second child then starts at 5 + 20 + 5 = 30.
    EXPECT_TRUE(row->getLayout().arrange(row));
    EXPECT_EQ(framesOf(row)[1], URect(30, 5, 50, 15));
    row->release();
}

TEST(URowColumnLayout, EqualCellsShareTheRowWithoutGaps)
{
    UView* view = new UView(URect(0, 0, 100, 20), ConstString(""));
    for (int i = 0; i < 3; ++i)
        view->addView(box(1, 1));
    URowColumnLayout layout(L::kHorizontal | L::kEqualSizeAttached);
    // Works on a plain view, as the layout needs only a parent with children. The edges lie at
    // 33.33 and 66.67, cut to 33 and 66, and the last cell takes the remaining pixel with a width
    // of 34.
    layout.layoutEqualCells(view);
    EXPECT_EQ(framesOf(view), (std::vector<URect>{URect(0, 0, 33, 20), URect(33, 0, 66, 20), URect(66, 0, 100, 20)}));
    view->release();
}

TEST(URowColumnLayout, FitAttachedGivesChildrenAtBothEdgesEqualShares)
{
    struct Case
    {
        int32_t innerWidth;
        std::vector<URect> frames;
    };
    // A attached at the left only and 20 wide, B and C at both edges; the share never goes below 0.
    const Case cases[] = {
        {100, {URect(0, 0, 20, 30), URect(20, 0, 60, 30), URect(60, 0, 100, 30)}},
        {10, {URect(0, 0, 20, 30), URect(20, 0, 20, 30), URect(20, 0, 20, 30)}},
    };
    // With 100 the two stretching children share 100 - 20 = 80, so 40 each. With 10 the fixed
    // child alone is too wide; the share would be -5, is held at 0, and both end up empty at x =
    // 20.
    for (const Case& c : cases) {
        UView* view = new UView(URect(0, 0, c.innerWidth, 30), ConstString(""));
        UView* a = box(20, 5);
        a->setAttachment(UView::kAttachLeft);
        view->addView(a);
        for (int i = 0; i < 2; ++i) {
            UView* stretching = box(5, 5);
            stretching->setAttachment(UView::kAttachLeft | UView::kAttachRight);
            view->addView(stretching);
        }
        URowColumnLayout layout(L::kHorizontal | L::kFitInParentAttached);
        layout.layoutFitAttached(view);
        EXPECT_EQ(framesOf(view), c.frames) << "inner width " << c.innerWidth;
        view->release();
    }
}

TEST(URowColumnLayout, FitProportionalGrowsTheEndAttachedChild)
{
    UView* view = new UView(URect(0, 0, 200, 20), ConstString(""));
    UView* stretching = box(50, 10);
    stretching->setAttachment(UView::kAttachRight);
    view->addView(stretching);
    view->addView(box(50, 10));
    URowColumnLayout layout(L::kHorizontal | L::kFitInParent);
    // The children take 100 of the 200 pixels, 50 of them attached at the end. The factor is (200
    // + 50 - 100) / 50 = 3, so the first child grows to 150 and pushes the second along.
    layout.layoutFitProportional(view);
    EXPECT_EQ(framesOf(view), (std::vector<URect>{URect(0, 0, 150, 10), URect(150, 0, 200, 10)}));
    view->release();
}

TEST(URowColumnLayout, WrappedFlowFillsRowsOrColumns)
{
    struct Case
    {
        int32_t style;
        int32_t width, height;
        std::vector<Point> corners;
    };
    // Five children of 30 x 20; without "horizontal" rows fill left to right, with it columns
    // fill top to bottom. A child that reaches the far edge exactly stays in its line.
    const Case cases[] = {
        {L::kWordWrap, 100, 200, {Point(0, 0), Point(30, 0), Point(60, 0), Point(0, 20), Point(30, 20)}},
        {L::kWordWrap | L::kHorizontal, 200, 50, {Point(0, 0), Point(0, 20), Point(30, 0), Point(30, 20), Point(60, 0)}},
        {L::kWordWrap, 90, 200, {Point(0, 0), Point(30, 0), Point(60, 0), Point(0, 20), Point(30, 20)}},
        {L::kWordWrap, 89, 200, {Point(0, 0), Point(30, 0), Point(0, 20), Point(30, 20), Point(0, 40)}},
    };
    // The last two cases are one pixel apart: three children need exactly 90, so at 90 they share
    // a row and at 89 the third moves to the next. With columns in a height of 50, two children
    // take 40 and a third would reach 60.
    for (const Case& c : cases) {
        UView* view = new UView(URect(0, 0, c.width, c.height), ConstString(""));
        for (int i = 0; i < 5; ++i)
            view->addView(box(30, 20));
        URowColumnLayout layout(c.style);
        layout.layoutWrapped(view);
        std::vector<Point> corners;
        for (const URect& frame : framesOf(view)) {
            EXPECT_EQ(frame.getWidth(), 30);
            corners.push_back(Point(frame.left, frame.top));
        }
        EXPECT_EQ(corners, c.corners) << "style " << c.style << " size " << c.width << "x" << c.height;
        view->release();
    }
}

TEST(URowColumnLayout, WrapKeepingTheAspectPutsTheSmallestCountPerLineThatKeepsTheLines)
{
    struct Case
    {
        int count;
        std::vector<int> perLine;
    };
    // 10 x 10 children in a 100 x 100 area: ten would fit per line.
    const Case cases[] = {{9, {3, 3, 3}}, {10, {4, 4, 2}}, {2, {2}}};
    // The area is square, and in these cases the lines come out no more numerous than the children
    // in a full line. Ten children at three per line would need four lines, so four per line are
    // taken, giving 4, 4 and 2.
    for (const Case& c : cases) {
        UView* view = new UView(URect(0, 0, 100, 100), ConstString(""));
        for (int i = 0; i < c.count; ++i)
            view->addView(box(10, 10));
        URowColumnLayout layout(L::kWordWrap | L::kWrapKeepsAspect);
        layout.layoutWrapped(view);
        std::vector<int> perLine;
        // No frame has this top, so the first child always opens a line and back() is never called
        // on an empty vector.
        int32_t lineTop = INT32_MIN;
        for (const URect& frame : framesOf(view)) {
            if (frame.top != lineTop)
                perLine.push_back(0);
            lineTop = frame.top;
            ++perLine.back();
            // Without spacing each line lies 10 below the one before, so this catches lines that
            // overlap or leave a gap.
            EXPECT_EQ(frame.top, 10 * int32_t(perLine.size() - 1));
        }
        EXPECT_EQ(perLine, c.perLine) << c.count << " children";
        view->release();
    }
}

TEST(URowColumnLayout, WrappedStretchSpreadsTheLinesAndTheChildrenOfEachLine)
{
    UView* view = new UView(URect(0, 0, 100, 100), ConstString(""));
    for (int i = 0; i < 4; ++i)
        view->addView(box(30, 20));
    URowColumnLayout layout(L::kWordWrap | L::kStretchSpacing);
    // The free height is 100 - 2 * 20 = 60, which puts the second row at 20 + 60 = 80. In the
    // first row 100 - 90 = 10 makes two gaps of 5, hence 35 and 70. Without the margin bit the
    // outer edges stay at 0.
    layout.layoutWrapped(view);
    // Two rows share the 60 free pixels below them as their gap; the first row's 10 free
    // pixels go to its two gaps; the second row, one child, has no gap to grow.
    EXPECT_EQ(framesOf(view),
              (std::vector<URect>{URect(0, 0, 30, 20), URect(35, 0, 65, 20), URect(70, 0, 100, 20), URect(0, 80, 30, 100)}));
    view->release();
}

TEST(URowColumnLayout, SizeToWrappedChildrenFollowsTheLinesAndShowsEveryChild)
{
    URowColumn* row = new URowColumn(URect(0, 10, 100, 30), L::kWordWrap);
    // Keeps the frames given by hand, so the two children stand for two lines at 0 and 20 without
    // a wrapping pass.
    row->getLayout().suspended = true;
    row->addView(new UView(URect(0, 0, 30, 20), ConstString("")));
    UView* lower = new UView(URect(0, 20, 30, 40), ConstString(""));
    row->addView(lower);
    lower->hide();
    // While suspended this neither changes the size nor shows the hidden child, as the two checks
    // after it confirm.
    row->sizeToSubViews(0, 0);
    EXPECT_EQ(row->getFrameRect(), URect(0, 10, 100, 30));
    EXPECT_FALSE(lower->isVisible());
    row->getLayout().suspended = false;
    row->getLayout().marginY = 5;
    // The lowest child ends at 40 and the margin of 5 is added, so the height becomes 45 and the
    // bottom 10 + 45 = 55. The hidden child is counted and shown again, and the width stays.
    row->getLayout().sizeToWrappedChildren(row);
    EXPECT_EQ(row->getFrameRect(), URect(0, 10, 100, 55));
    EXPECT_TRUE(lower->isVisible());
    row->release();
}

TEST(URowColumnLayout, ClipHidesWhatPassesTheFarMarginAndTestsLineStartsOnlyWithClipFirst)
{
    UView* view = new UView(URect(0, 0, 100, 50), ConstString(""));
    view->addView(new UView(URect(0, 0, 50, 10), ConstString("")));
    view->addView(new UView(URect(50, 0, 95, 10), ConstString("")));
    view->addView(new UView(URect(90, 0, 96, 10), ConstString("")));
    // A second line begins at the first child's left edge and passes the end.
    view->addView(new UView(URect(0, 20, 120, 30), ConstString("")));
    URowColumnLayout layout(L::kHorizontal | L::kClip);
    layout.marginX = 5;
    // The limit is 100 - 5 = 95. The second child ends exactly there and stays, while the third
    // ends at 96 and is hidden.
    EXPECT_TRUE(layout.clipChildren(view));
    // Reads the visibility anew on each call, so the same check serves before and after the style
    // changes.
    const auto shown = [view] {
        std::vector<bool> result;
        for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
            result.push_back(child->isVisible());
        return result;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, true}));
    layout.style |= L::kClipFirst;
    EXPECT_TRUE(layout.clipChildren(view));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false}));
    layout.suspended = true;
    // Undoes the hiding by hand, so that a suspended pass which still clipped would be noticed.
    view->getLastSubView()->show();
    EXPECT_FALSE(layout.clipChildren(view));
    EXPECT_TRUE(view->getLastSubView()->isVisible());
    view->release();
}

TEST(URowColumn, ClippedRowStretchGivesTheFreeRoomToMarginsAndGaps)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20),
                                     L::kHorizontal | L::kClip | L::kStretchMargin | L::kStretchSpacing);
    row->addView(box(20, 20));
    row->addView(box(20, 20));
    // 60 free pixels: 20 to the outer margins each and 20 to the gap.
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(20, 0, 40, 20), URect(60, 0, 80, 20)}));
    // The row keeps its width of 100 instead of fitting itself to the 40 pixels of its children,
    // since the free room is measured against it.
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 100, 20));
    row->release();
}

TEST(URowColumn, AddViewBeforePutsTheChildInFrontOfTheOtherAndArranges)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20), L::kHorizontal);
    UView* a = box(10, 10);
    UView* b = box(20, 10);
    row->addView(a);
    // The new child takes the first place at 0 to 20, and the older one is moved to 20 without a
    // further call.
    ASSERT_TRUE(row->addViewBefore(b, a));
    EXPECT_EQ(row->getFirstSubView(), b);
    EXPECT_EQ(a->getFrameRect(), URect(20, 0, 30, 10));
    UView* stranger = box(5, 5);
    UView* c = box(5, 10);
    // The reference view is not a child of this row, so there is no place in front of it. The new
    // child is still accepted and goes to the end, at 20 + 10 = 30.
    ASSERT_TRUE(row->addViewBefore(c, stranger));
    EXPECT_EQ(row->getLastSubView(), c);
    EXPECT_EQ(c->getFrameRect(), URect(30, 0, 35, 10));
    // Never added to a parent, so the test still owns it.
    stranger->release();
    row->release();
}

TEST(URowColumn, MarginsAndSpacingSettersArrangeAgain)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20), L::kHorizontal);
    row->addView(box(10, 10));
    row->addView(box(10, 10));
    // The first number serves as horizontal margin and as gap, the second as vertical margin: the
    // second child starts at 3 + 10 + 3 = 16 and both lie at y = 2.
    row->setMarginsAndSpacing(3, 2);
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(3, 2, 13, 12), URect(16, 2, 26, 12)}));
    // Takes margins and gaps separately. The horizontal gap is 0, so the second child starts at 6
    // + 10 = 16; the vertical gap of 3 has no effect in a single row.
    row->setMargins(6, 6, 0, 3);
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(6, 6, 16, 16), URect(16, 6, 26, 16)}));
    row->release();
}

TEST(URowColumn, LayoutLockedSizeChangeDoesNotArrange)
{
    URowColumn* row = new URowColumn(URect(0, 0, 100, 20), L::kHorizontal | L::kEqualSizeAttached);
    row->addView(box(1, 1));
    row->addView(box(1, 1));
    ASSERT_EQ(framesOf(row)[1], URect(50, 0, 100, 20));
    row->setLayoutLocked(true, false);
    // While locked the row takes its new frame, but the children keep the halves of the old width,
    // 50 to 100, although the row now ends at 60.
    row->setFrame(URect(0, 0, 60, 20), false);
    EXPECT_EQ(framesOf(row)[1], URect(50, 0, 100, 20));
    row->setLayoutLocked(false, false);
    // A new size after unlocking is what arranges the children again: half of 40 is 20.
    row->setFrame(URect(0, 0, 40, 20), false);
    EXPECT_EQ(framesOf(row)[1], URect(20, 0, 40, 20));
    row->release();
}

class URowColumnWindow : public HeadlessTest
{
};

TEST_F(URowColumnWindow, RowArrangesWhenItEntersAWindow)
{
    UWindow* window = makeWindow(200, 100);
    URowColumn* row = new URowColumn(URect(0, 0, 10, 10), L::kHorizontal);
    // Keeps the children piled up at (0, 0) until the row is in the window, so that the
    // arrangement seen at the end can come only from there.
    row->getLayout().suspended = true;
    row->addView(box(20, 10));
    row->addView(box(20, 10));
    ASSERT_EQ(framesOf(row)[1], URect(0, 0, 20, 10));
    // Clearing the flag moves nothing by itself. The row has to be free before it enters the
    // window, as a suspended layout would ignore the event.
    row->getLayout().suspended = false;
    window->addView(row);
    ASSERT_TRUE(window->open());
    EXPECT_EQ(framesOf(row)[1], URect(20, 0, 40, 10));
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 40, 10));
    window->close();
    window->release();
}

TEST_F(URowColumnWindow, ChildlessStackedContainerInAWindowShrinksToItsMargins)
{
    UWindow* window = makeWindow(200, 100);
    URowColumn* row = new URowColumn(URect(10, 10, 90, 60), L::kHorizontal);
    row->getLayout().setSpacing(7, 4, 0, 0);
    window->addView(row);
    ASSERT_TRUE(window->open());
    // Each margin counts once, as there is no child to have a far side: the size becomes 7 x 4 and
    // the position stays at (10, 10), which gives 17 and 14.
    EXPECT_EQ(row->getFrameRect(), URect(10, 10, 17, 14));
    window->close();
    window->release();
}

} // namespace vorn
