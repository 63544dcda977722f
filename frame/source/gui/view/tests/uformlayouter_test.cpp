// Tests of the form layouter: the cursor, the placement of items by alignment, the bottom rows
// and the views it creates from the parent's scheme.
#include "gui/view/uformlayouter.h"

#include "gui/controls/ucontrol.h"
#include "gui/controls/useparator.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ustringlist.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uframe.h"
#include "gui/view/ulabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

namespace {

using F = UFormLayouter;

// A parent whose scheme the test sets: margin 8, button 20 x 80, text rows 19.
class FormParent : public UView
{
public:
    // Fixed metrics make the expected rectangles independent of the default scheme. A row step is
    // the text row plus the margin, 19 + 8 = 27, and recurs in most of the numbers below.
    explicit FormParent(const URect& frame) : UView(frame, ConstString("form"))
    {
        scheme_->setMetric(UScheme::kMargin, 8);
        scheme_->setMetric(UScheme::kButtonHeight, 20);
        scheme_->setMetric(UScheme::kButtonWidth, 80);
        scheme_->setMetric(UScheme::kDataFieldHeight, 19);
    }
    UScheme* getScheme() const override { return scheme_.get(); }

private:
    IPtr<UScheme> scheme_ = IPtr<UScheme>::adopt(new UScheme);
};

} // namespace

TEST(UFormLayouter, ItemsFollowTheAlignment)
{
    struct Case
    {
        int16_t alignment;
        int32_t width;
        URect first, second;
        int32_t x;
    };
    // Left: 8 to 88, then 88 + 8 = 96, with the cursor ending at 176 + 8 = 184. Right runs the
    // other way: 392 - 80 = 312, then 304 - 80 = 224, cursor 216. The centred cases put half the
    // width on each side of 200, and 81 / 2 rounds down to 40, so the item is only 80 wide. Their
    // cursor stays in the middle, so a second item lands on the first.
    const Case cases[] = {
        {F::kLeft, 80, URect(8, 8, 88, 27), URect(96, 8, 176, 27), 184},
        {F::kRight, 80, URect(312, 8, 392, 27), URect(224, 8, 304, 27), 216},
        {F::kCentred, 81, URect(160, 8, 240, 27), URect(160, 8, 240, 27), 200},
        {F::kDistributed, 81, URect(160, 8, 240, 27), URect(160, 8, 240, 27), 200},
    };
    for (const Case& c : cases) {
        FormParent* parent = new FormParent(URect(0, 0, 400, 300));
        UFormLayouter form(parent);
        form.setAlignment(c.alignment);
        URect first, second;
        form.placeItem(c.width, first);
        form.placeItem(c.width, second);
        EXPECT_EQ(first, c.first) << "alignment " << c.alignment;
        EXPECT_EQ(second, c.second) << "alignment " << c.alignment;
        EXPECT_EQ(form.getX(), c.x) << "alignment " << c.alignment;
        parent->release();
    }
}

TEST(UFormLayouter, PlaceItemsInGroups)
{
    struct Case
    {
        int16_t alignment;
        std::vector<int32_t> lefts;
        // What placeItems returns depends on the alignment: the gap between items when they are
        // distributed, otherwise the step from one item to the next, 100 + 8 = 108.
        int32_t answer;
    };
    // Three items 100 wide in an area 0..400 with margin 8.
    const Case cases[] = {
        {F::kDistributed, {25, 150, 275}, 25},
        {F::kLeft, {8, 116, 224}, 108},
        {F::kRight, {292, 184, 76}, 108},
        {F::kCentred, {42, 150, 258}, 108},
    };
    // Distributed shares the 100 free pixels among four gaps of 25. Left starts at the margin and
    // right at 392 - 100 = 292, stepping backwards. Centred takes the group as a whole: 3 * 100 +
    // 2 * 8 = 316, so it starts at (400 - 316) / 2 = 42.
    for (const Case& c : cases) {
        FormParent* parent = new FormParent(URect(0, 0, 400, 300));
        UFormLayouter form(parent);
        form.setAlignment(c.alignment);
        std::vector<URect> items(3);
        EXPECT_EQ(form.placeItems(100, items), c.answer) << "alignment " << c.alignment;
        std::vector<int32_t> lefts;
        for (const URect& item : items) {
            EXPECT_EQ(item.getWidth(), 100);
            EXPECT_EQ(item.top, 8);
            lefts.push_back(item.left);
        }
        EXPECT_EQ(lefts, c.lefts) << "alignment " << c.alignment;
        parent->release();
    }
}

TEST(UFormLayouter, CursorMovesByRowsAndHalfRows)
{
    FormParent* parent = new FormParent(URect(0, 0, 400, 300));
    UFormLayouter form(parent);
    // The positions below are worked out from this step, so the test stops if the metrics give
    // another one.
    ASSERT_EQ(form.getMargin() + form.getRowHeight(), 27);
    form.newLine();
    EXPECT_EQ(form.getY(), 35);
    // Half of 27 rounds down to 13, so 35 becomes 22. The half step down adds the same 13, so a
    // pair of them returns exactly to 35 without drifting.
    form.halfLineUp();
    EXPECT_EQ(form.getY(), 22);
    form.halfLineDown();
    form.lineUp();
    EXPECT_EQ(form.getY(), 8);
    form.moveDown(5);
    form.moveUp(2);
    EXPECT_EQ(form.getY(), 11);
    EXPECT_EQ(form.getX(), 8);
    parent->release();
}

TEST(UFormLayouter, BottomRowsLeaveTheRoomBetweenForTheRemainingRect)
{
    FormParent* parent = new FormParent(URect(0, 0, 400, 300));
    UFormLayouter form(parent);
    form.newLine();
    URect remaining;
    form.getRemainingRect(remaining);
    // The area starts at the cursor's row and keeps the margin on the other three sides: 400 - 8 =
    // 392 and 300 - 8 = 292.
    EXPECT_EQ(remaining, URect(8, 35, 392, 292));
    // The bottom row starts at 300 - 20 - 8 = 272. The layouter keeps the place the upper rows had
    // reached, so the remaining area still begins at 35 and now ends a margin above the bottom
    // row, at 264.
    form.startBottomRows(20);
    EXPECT_EQ(form.getY(), 272);
    form.getRemainingRect(remaining);
    EXPECT_EQ(remaining, URect(8, 35, 392, 264));
    // A negative height stands for the normal text row of 19.
    form.startBottomRows(-1);
    EXPECT_EQ(form.getY(), 300 - 19 - 8);
    // Starting over also forgets the bottom rows, so the remaining area reaches down to 292 again.
    EXPECT_TRUE(form.restartAtTop());
    EXPECT_EQ(form.getY(), 8);
    form.getRemainingRect(remaining);
    EXPECT_EQ(remaining, URect(8, 8, 392, 292));
    parent->release();
}

TEST(UFormLayouter, RestOfRowAndFullWidthItems)
{
    FormParent* parent = new FormParent(URect(0, 0, 400, 300));
    UFormLayouter form(parent);
    URect item;
    form.placeItem(50, item);
    URect rest;
    // The item covers 8 to 58 and leaves the cursor at 66, where the rest begins. Taking the rest
    // does not move on to the next row, as the tops further down are still 8.
    form.placeRestOfRow(rest);
    EXPECT_EQ(rest, URect(66, 8, 392, 27));
    // Changing the alignment also moves the cursor to the right margin. The next item takes 342 to
    // 392, and the rest ends a margin before it, at 334.
    form.setAlignment(F::kRight);
    form.placeItem(50, item);
    form.placeRestOfRow(rest);
    EXPECT_EQ(rest, URect(8, 8, 334, 27));
    // Takes the whole width whatever the alignment or the cursor's x, and moves on by its own
    // height plus the margin: 8 + 40 + 8 = 56.
    form.placeFullWidthItem(40, item);
    EXPECT_EQ(item, URect(8, 8, 392, 48));
    EXPECT_EQ(form.getY(), 56);
    parent->release();
}

TEST(UFormLayouter, CreatorsAddTheirViewsToTheParentInTheirRows)
{
    FormParent* parent = new FormParent(URect(0, 0, 400, 300));
    UFormLayouter form(parent);
    ULabel* label = form.addLabel(100, u"Missing files", UView::kAttachLeft | UView::kAttachTop);
    ASSERT_NE(label, nullptr);
    URect text;
    // The text width depends on the installed font, so it is measured here with the label's own
    // font instead of being written down.
    measureStringWithFont(label->getFont(), u"Missing files", text);
    // Only a text narrower than the 100 pixels offered can show that the label shrinks to fit it.
    ASSERT_LT(text.getWidth(), 100);
    EXPECT_EQ(label->getFrameRect(), URect(8, 8, 8 + text.getWidth(), 27)) << "left-aligned, as wide as its text";
    EXPECT_EQ(label->getAttachment(), uint32_t(UView::kAttachLeft | UView::kAttachTop));
    form.newLine();
    UStringList* list = form.addStringListLine(100);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getFrameRect().left, 8);
    EXPECT_EQ(list->getFrameRect().top, 35);
    EXPECT_EQ(form.getY(), 35 + 100 + 8);
    USeparator* separator = form.addSeparator();
    ASSERT_NE(separator, nullptr);
    // Unlike the items, the separator ignores the side margins. From the cursor at 143 it leaves 4
    // pixels, is 4 high, and a margin of 8 follows, which gives 159 for the next row.
    EXPECT_EQ(separator->getFrameRect(), URect(0, 147, 400, 151));
    EXPECT_EQ(form.getY(), 147 + 12);
    UFrame* frame = form.addFrameLine(30, 3, u"Options");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameRect(), URect(8, 159, 392, 189));
    form.startBottomRows(20);
    form.setAlignment(F::kRight);
    // With right alignment the first button gets the outermost place, so Cancel has to be added
    // before OK to stand to its right.
    UControl* cancel = form.addStandardButton(u"Cancel", UView::kAttachRight | UView::kAttachBottom, -1);
    UControl* ok = form.addStandardButton(u"OK", UView::kAttachRight | UView::kAttachBottom, 1);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(cancel->getFrameRect(), URect(312, 272, 392, 292));
    EXPECT_EQ(ok->getFrameRect(), URect(224, 272, 304, 292));
    EXPECT_EQ(ok->getTag(), 1);
    EXPECT_EQ(cancel->getTag(), -1);
    std::vector<UView*> children;
    for (UView* child = parent->getFirstSubView(); child; child = parent->getNextSubView(child))
        children.push_back(child);
    // The children keep the order of the calls.
    EXPECT_EQ(children, (std::vector<UView*>{label, list, separator, frame, cancel, ok}));
    parent->release();
}

TEST(UFormLayouter, TextEditsTakeTheirRowAndMoveToTheNext)
{
    FormParent* parent = new FormParent(URect(0, 0, 400, 300));
    UFormLayouter form(parent);
    UTextEdit* edit = form.addTextEditLine(0, u"Name", "first", 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getFrameRect().left, 8);
    EXPECT_EQ(edit->getFrameRect().top, 8);
    EXPECT_EQ(edit->getParent(), parent);
    // The edit takes one normal row, so the cursor goes from 8 to 8 + 27 = 35 without a separate
    // newLine.
    EXPECT_EQ(form.getY(), 35);
    parent->release();
}

TEST(UFormLayouter, EqualizeWidthsGivesTheLargestWidthAndAnswersTheRightEdge)
{
    FormParent* parent = new FormParent(URect(0, 0, 400, 300));
    std::vector<UView*> views{new UView(URect(10, 0, 40, 10), ConstString("")),
                              new UView(URect(100, 0, 150, 10), ConstString(""))};
    // The views are 30 and 50 wide and the minimum of 20 is below both, so both become 50. The
    // answer is the right edge of the last one, 100 + 50 = 150. Passing a parent also adds the
    // views to it.
    EXPECT_EQ(UFormLayouter::equalizeWidths(views, 20, parent), 150);
    EXPECT_EQ(views[0]->getFrameRect(), URect(10, 0, 60, 10));
    EXPECT_EQ(views[0]->getParent(), parent);
    // Now the minimum of 70 beats the largest width, so the edge moves to 100 + 70 = 170. A null
    // parent means only that nothing is added.
    EXPECT_EQ(UFormLayouter::equalizeWidths(views, 70, nullptr), 170);
    EXPECT_EQ(views[1]->getFrameRect(), URect(100, 0, 170, 10));
    // An empty list has no right edge and answers 0, without the minimum coming into it.
    EXPECT_EQ(UFormLayouter::equalizeWidths({}, 70, nullptr), 0);
    parent->release();
}

} // namespace vorn
