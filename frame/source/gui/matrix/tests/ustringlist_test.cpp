// Tests of UStringList: the selection value and its range as rows come and go, mouse selection
// reported to the attached object, separator rows, the growing column, whole-row frames and the
// context menu's copy of the rows.
#include "gui/matrix/ustringlist.h"

#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/menus/contextmenu.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/osmenu.h"
#include "gui/skin/uscheme.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/tests/windowpixels.h"
#include "gui/view/clipboardshortcuts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::EditRecorder;

// Builds the list under test, drives it through injected mouse and keyboard input and reads its
// pixels back. Edits the list reports to its attached object collect in recorder_, which tests
// clear before the step they want to observe. A test that needs a second list must remove the old
// one from the window and release it first, because makeList simply overwrites list_.
class StringListTest : public controltest::ControlTest
{
protected:
    UStringList* makeList(uint64_t style = UMatrixView::kRowSelection | UMatrixView::kSingleSelection,
                          std::vector<const char16_t*> rows = {}, int32_t flags = 0)
    {
        list_ = new UStringList(URect(10, 10, 110, 118), style, flags, nullptr);
        show(list_);
        for (const char16_t* row : rows)
            list_->addRowString(row);
        // Attached after the rows are in, so that filling the list leaves no entries in the
        // recorder.
        list_->attachSelectionTarget(&recorder_, 0);
        controller().flushDeferred();
        return list_;
    }
    // Answers the middle of the row's cell in the client's own coordinates. These reach over the
    // whole list, so the point of a row that is scrolled out of view lies outside the visible
    // rectangle.
    UPoint rowPoint(int32_t row) const
    {
        URect cell;
        list_->getMatrixClient()->getCellRect(0, row, cell);
        return UPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }
    // Takes client coordinates and redraws the window on every call, so the pixel always shows the
    // present state. Loops over many pixels are slow for that reason.
    uint32_t pixelAt(int32_t x, int32_t y)
    {
        controller().flushDeferred();
        window_->redraw();
        UPoint at(x, y);
        list_->getMatrixClient()->localToWindow(at);
        return painttest::windowPixel(window_, at.x, at.y);
    }

    // Right-clicks the row and, in the context menu that opens, chooses its first item (the
    // list's own items come first); answers the titles the menu offered.
    std::vector<std::u16string> chooseFirstContextItem(int32_t row)
    {
        std::vector<std::u16string> titles;
        bool handled = false;
        // Builds the menu once just to read its titles. The menu that the right click opens
        // further down is a separate one and is worked by keys alone.
        IPtr<UMenu> offered = IPtr<UMenu>::adopt(buildContextMenu(list_->getMatrixClient(), nullptr, handled));
        for (int32_t i = 0; offered && i < offered->countItems(); ++i)
            if (!offered->getItem(i)->isSeparator()) {
                String title(offered->getItem(i)->getTitle());
                // An empty title may have no text pointer, and building a string from null is not
                // allowed.
                titles.push_back(title.text16() ? title.text16() : u"");
            }
        // The virtual keys Down and Return: Down moves to the first item and Return chooses it.
        const std::vector<uint8_t> keys{0x28, 0x0D};
        size_t next = 0;
        osSetMenuIdleHandler([&] {
            // Once the two keys are used up, Escape follows, so that a menu that is still open
            // gets closed and the test cannot hang in it.
            const uint8_t vk = next < keys.size() ? keys[next++] : uint8_t(0x1B);
            display().injectKey(vk, true);
            display().injectKey(vk, false);
        });
        UPoint at(rowPoint(row));
        // Injected mouse events take screen coordinates, while rowPoint answers client ones.
        list_->getMatrixClient()->localToScreen(at);
        display().injectMouseMove(Point(at.x, at.y));
        display().injectMouseButton(Point(at.x, at.y), OsButton::kRight, true);
        display().injectMouseButton(Point(at.x, at.y), OsButton::kRight, false);
        // The handler refers to keys and next, which end with this method, so it must not stay
        // installed.
        osSetMenuIdleHandler({});
        controller().flushDeferred();
        return titles;
    }

    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            // For letters and digits the virtual key is the code of the upper-case character: "a"
            // is sent as key 0x41 with the character "a" beside it. Punctuation has other key
            // codes, so texts for this helper should keep to letters and digits.
            const char upper = (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
            display().injectKey(uint8_t(upper), true, char32_t(*c));
            display().injectKey(uint8_t(upper), false, 0);
        }
        controller().flushDeferred();
    }
    void typeKey(uint8_t virtualKey)
    {
        display().injectKey(virtualKey, true);
        display().injectKey(virtualKey, false);
        controller().flushDeferred();
    }

    // Null until the first makeList, which the loops over cases use to tell their first turn.
    UStringList* list_ = nullptr;
    EditRecorder recorder_;
};

TEST_F(StringListTest, SelectionRangeFollowsTheRows)
{
    makeList();
    UIntValue* selection = list_->getSelectionValue();
    // With no rows the range is -1 to -1, so "nothing selected" is the one value possible.
    EXPECT_EQ(selection->getInt(), -1);
    EXPECT_EQ(selection->getMin(), -1);
    EXPECT_EQ(selection->getMax(), -1);
    for (const char16_t* row : {u"a", u"b", u"c"})
        list_->addRowString(row);
    // The maximum follows the last row, 3 - 1 = 2, while the value stays at -1: adding rows does
    // not select any.
    EXPECT_EQ(selection->getMax(), 2);
    EXPECT_EQ(selection->getInt(), -1);
    EXPECT_EQ(list_->countRows(), 3);
    // The list's own count of rows and the view's row count are kept apart and have to agree after
    // each change.
    EXPECT_EQ(list_->getRowCount(), 3);

    // Under the never-empty style the first row selects itself.
    window_->removeView(list_);
    list_->release();
    makeList(UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UMatrixView::kNeverEmpty);
    list_->addRowString(u"first");
    EXPECT_EQ(list_->getSelection(), 0);
}

TEST_F(StringListTest, MouseSelectionIsReportedAndRemovingTheRowClearsIt)
{
    makeList(UMatrixView::kRowSelection | UMatrixView::kSingleSelection, {u"a", u"b", u"c"});
    press(list_->getMatrixClient(), rowPoint(1));
    EXPECT_EQ(list_->getSelection(), 1);
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{1}));
    // The row that goes is the selected one, so the value drops to -1 and the attached object is
    // told, as it was told of the click.
    list_->removeRow(1);
    EXPECT_EQ(list_->getSelection(), -1);
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{1, -1}));
}

TEST_F(StringListTest, RemovingARowKeepsLowersOrClearsTheSelection)
{
    // The value is an index and does not follow its row. Removing row 0 of five leaves it at 2,
    // which now names the former row 3. With three rows the maximum falls to 1, so 2 is lowered to
    // 1 without a report. Removing the selected row clears and reports the selection, and an index
    // without a row changes nothing.
    const struct
    {
        int32_t rows;
        int32_t selected;
        int32_t removed;
        int32_t after;
        std::vector<int32_t> reported;
    } cases[] = {
        {5, 2, 0, 2, {}},
        {3, 2, 0, 1, {}},
        {3, 2, 2, -1, {-1}},
        {3, 1, 7, 1, {}},
    };
    for (const auto& c : cases) {
        if (list_) {
            window_->removeView(list_);
            list_->release();
        }
        makeList(UMatrixView::kRowSelection);
        for (int32_t i = 0; i < c.rows; ++i)
            list_->addRowString(u"row");
        list_->getSelectionValue()->setInt(c.selected);
        // Drops what setting the selection may have reported, so that the comparison covers the
        // removal alone.
        recorder_.edits.clear();
        list_->removeRow(c.removed);
        EXPECT_EQ(list_->getSelection(), c.after) << c.rows << " rows, " << c.removed << " removed";
        EXPECT_EQ(recorder_.edits, c.reported) << c.rows << " rows, " << c.removed << " removed";
        EXPECT_EQ(list_->getSelectionValue()->getMax(), list_->countRows() - 1);
    }
}

TEST_F(StringListTest, RemovingAllRowsReportsOnlyAClearedSelection)
{
    makeList(UMatrixView::kRowSelection, {u"a", u"b"});
    list_->removeAllRows();
    // Nothing was selected, so emptying the list changes no selection and reports nothing.
    EXPECT_TRUE(recorder_.edits.empty());
    list_->addRowString(u"c");
    list_->addRowString(u"d");
    list_->selectRow(1);
    recorder_.edits.clear();
    list_->removeAllRows();
    // However many rows go, the cleared selection is reported once.
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{-1}));
    EXPECT_EQ(list_->countRows(), 0);
    EXPECT_EQ(list_->getRowCount(), 0);
}

TEST_F(StringListTest, RowOperationsKeepOrderAndIgnoreIndexesWithoutRow)
{
    makeList(UMatrixView::kRowSelection, {u"b", u"d"});
    list_->insertRow(0, u"a");
    // The list holds a, b and d here, so 3 is its count and still a permitted place: the row goes
    // to the end. Index 9 is past that, and the call is ignored.
    list_->insertRow(3, u"e");
    list_->insertRow(9, u"x");
    // The rows are a, b, d and e by now, and the new one finds its place between b and d.
    list_->addRowSorted(u"c");
    list_->setRowText(7, u"y");
    std::u16string texts;
    for (int32_t i = 0; i < list_->countRows(); ++i)
        texts += list_->getRowText(i);
    EXPECT_EQ(texts, u"abcde");
    // A row that does not exist gives an empty text and not null, which a string could not be
    // built from.
    EXPECT_EQ(std::u16string(list_->getRowText(5)), u"");
    list_->setRowText(4, u"z");
    EXPECT_EQ(std::u16string(list_->getRowText(4)), u"z");

    auto strings = IPtr<CmArray>::adopt(new CmArray(0, 4));
    // The array owns the strings created for it, so they need no release here.
    strings->setOwnership(CmContainer::kTakesOver);
    strings->add(new CmString(u"one"));
    strings->add(new CmString(u"two"));
    // Replaces the five rows present, as the count of 2 shows; the new ones are not added to them.
    list_->setRows(*strings);
    EXPECT_EQ(list_->countRows(), 2);
    EXPECT_EQ(std::u16string(list_->getRowText(1)), u"two");
}

TEST_F(StringListTest, SeparatorRowDrawsALineAndNearlyTheSameTextDrawsText)
{
    // The second text differs from the separator by its final space alone, so it must be drawn as
    // ordinary text.
    makeList(UMatrixView::kRowSelection, {u"~-~", u"~-~ "});
    // Taken near the corner of the first row, away from the separator's line in the middle.
    const uint32_t background = pixelAt(2, 2);
    // Counts the pixels unlike the background along the row's middle, at the 90 places from x = 5
    // to 94. A line marks nearly all of them, the strokes of a short text just a few.
    auto markedAcrossTheMiddle = [&](int32_t row) {
        const int32_t middle = rowPoint(row).y;
        int32_t marked = 0;
        for (int32_t x = 5; x < 95; ++x)
            if (pixelAt(x, middle) != background)
                ++marked;
        return marked;
    };
    EXPECT_GT(markedAcrossTheMiddle(0), 85) << "a line across the cell";
    const int32_t textMarks = markedAcrossTheMiddle(1);
    EXPECT_LT(textMarks, 40) << "text, not a line";
}

TEST_F(StringListTest, AScrolledListDrawsEachShownRowsOwnText)
{
    std::vector<const char16_t*> rows;
    // Rows 0, 3, 6 and so on are separators. The others hold a narrow "i", which marks few pixels
    // along the middle and cannot pass for a line.
    for (int32_t i = 0; i < 40; ++i)
        rows.push_back(i % 3 == 0 ? u"~-~" : u"i");
    makeList(UMatrixView::kRowSelection, rows);
    const uint32_t background = pixelAt(2, 2);
    list_->scrollCellIntoView(0, 30);
    // Called for its flush and redraw, not for the pixel, so that the scrolling has taken effect
    // before the visible part is read.
    pixelAt(2, 2);
    URect visible;
    ASSERT_TRUE(list_->getMatrixClient()->getVisibleRect(visible));
    int32_t checked = 0;
    for (int32_t row = 0; row < 40; ++row) {
        const UPoint middle = rowPoint(row);
        // Rows outside the visible part have no pixels in the window and are passed over.
        if (!visible.pointInside(middle))
            continue;
        int32_t marked = 0;
        for (int32_t x = 5; x < 95; ++x)
            if (pixelAt(x, middle.y) != background)
                ++marked;
        // The pattern ties the drawing to the row's index. A list that drew its rows from the top
        // after scrolling, or was off by one, would show lines in the wrong places.
        EXPECT_EQ(marked > 85, row % 3 == 0) << "row " << row;
        ++checked;
    }
    // Keeps the loop from passing without having looked at anything. Four rows in succession also
    // cover both kinds, since the pattern repeats after three.
    EXPECT_GE(checked, 4);
    EXPECT_TRUE(visible.pointInside(rowPoint(30))) << "the list is scrolled far down";
}

TEST_F(StringListTest, MarkedRowDrawsBold)
{
    makeList(UMatrixView::kRowSelection, {u"Marked Text", u"Marked Text"});
    const uint32_t background = pixelAt(2, 2);
    // Counts the pixels of the row's whole cell that differ from the background, as a measure of
    // how heavy the text is.
    auto inkOf = [&](int32_t row) {
        URect cell;
        list_->getMatrixClient()->getCellRect(0, row, cell);
        int32_t ink = 0;
        for (int32_t y = cell.top; y < cell.bottom; ++y)
            for (int32_t x = cell.left; x < cell.right; ++x)
                if (pixelAt(x, y) != background)
                    ++ink;
        return ink;
    };
    const int32_t plain = inkOf(0);
    // Both rows hold the same text and are compared before marking, so the later difference can
    // come only from the mark.
    EXPECT_EQ(inkOf(1), plain) << "the same text draws the same";
    list_->setMarkedRow(1);
    EXPECT_EQ(list_->getMarkedRow(), 1);
    EXPECT_GT(inkOf(1), plain) << "bold strokes cover more pixels";
    // The other row is measured again to show that bold does not spill over to rows without the
    // mark.
    EXPECT_EQ(inkOf(0), plain);
}

TEST_F(StringListTest, GrowingColumnFitsTheWidestTextPlusSix)
{
    makeList(UMatrixView::kRowSelection | 0x1);
    UColumnList* columns = list_->getColumnList();
    ASSERT_NE(columns, nullptr);
    const int32_t number = columns->columnNumberOfVisible(0);
    // The minimum is lowered first, so that it cannot hold the column above the 40 set next.
    columns->setMinWidth(number, 10);
    columns->setColumnWidth(number, 40);
    ASSERT_EQ(columns->totalVisibleWidth(), 40);
    const char16_t* narrow = u"ab";
    const char16_t* wide = u"a much wider row text";
    URect narrowSize;
    URect wideSize;
    measureStringWithFont(list_->getFont(), narrow, narrowSize);
    measureStringWithFont(list_->getFont(), wide, wideSize);
    // The test depends on the font: the short text plus 6 must fit in 40 and the long one must
    // not. These two assertions check that before the growth is judged.
    ASSERT_LT(narrowSize.getWidth() + 6, 40);
    ASSERT_GT(wideSize.getWidth() + 6, 40);
    list_->addRowString(narrow);
    // A text that already fits leaves the width alone; the column is not drawn in to match it.
    EXPECT_EQ(columns->totalVisibleWidth(), 40);
    list_->addRowString(wide);
    EXPECT_EQ(columns->totalVisibleWidth(), wideSize.getWidth() + 6);
}

TEST_F(StringListTest, WidenToFitGrowsToTheWidestTextWithinTheMaximumAndNeverShrinks)
{
    makeList(UMatrixView::kRowSelection, {u"short", u"a considerably longer row of text"});
    URect wideSize;
    measureStringWithFont(list_->getFont(), u"a considerably longer row of text", wideSize);
    // Widening must move the right edge alone, so the left one is noted for comparison.
    const int32_t left = list_->getFrameRect().left;
    // The cases run on one list, each starting from the width the one before left. The first asks
    // for text width minus text width, which is 0, and the list stays at 100. The second is cut
    // off at its maximum of 200, the third gets the text width plus 150, and the fourth asks for
    // less and changes nothing.
    const struct
    {
        int32_t extra;
        int32_t maximum;
        int32_t width;
    } cases[] = {
        {-wideSize.getWidth(), 1000, 100},
        {150, 200, 200},
        {150, 1000, wideSize.getWidth() + 150},
        {0, 1000, wideSize.getWidth() + 150},
    };
    for (const auto& c : cases) {
        list_->widenToFit(c.extra, c.maximum);
        EXPECT_EQ(list_->getWidth(), c.width) << c.extra << " " << c.maximum;
        EXPECT_EQ(list_->getFrameRect().left, left);
    }
}

TEST_F(StringListTest, RenameFlagsChooseWhichClickOpensTheEditAndReturnRenamesTheRow)
{
    const struct
    {
        int32_t flags;
        bool singleOpens;
    } cases[] = {
        {UStringList::kRenameOnClick, true},
        {UStringList::kRenameOnDoubleClick, false},
        {0, false},
    };
    for (const auto& c : cases) {
        if (list_) {
            window_->removeView(list_);
            list_->release();
        }
        makeList(UMatrixView::kRowSelection | UMatrixView::kSingleSelection, {u"first", u"second"}, c.flags);
        press(list_->getMatrixClient(), rowPoint(1));
        // After one click the edit is open just for the click flag. With the double-click flag, or
        // with none, the click only selects.
        EXPECT_EQ(list_->getEditControl() != nullptr, c.singleOpens) << c.flags;
    }

    // Under the double-click flag the second press of a double click opens it.
    window_->removeView(list_);
    list_->release();
    makeList(UMatrixView::kRowSelection | UMatrixView::kSingleSelection, {u"first", u"second"},
             UStringList::kRenameOnDoubleClick);
    // The controller's double-click test reads the loop's pointer; the second press comes while
    // it waits.
    loop().now += 1000;
    // Screen coordinates of the row, so that the waiting double-click test finds the pointer on
    // the pressed spot.
    loop().mouse = toScreen(list_->getMatrixClient(), rowPoint(1));
    // The steps run while the first press is being handled: the button goes up and then down again
    // at the same position, which makes the second press of a double click.
    press(list_->getMatrixClient(), rowPoint(1),
          {[&] { display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false); },
           [&] { display().injectMouseButton(display().mousePosition(), OsButton::kLeft, true); }});
    ASSERT_NE(list_->getEditControl(), nullptr);
    // Selecting row 1 was reported as 1 too. Without clearing, that entry would be mixed up with
    // the one for the renaming.
    recorder_.edits.clear();
    // The typed text ends up as the whole name, with nothing left of "second", so typing replaces
    // the old text.
    typeText("renamed");
    // Return closes the edit and takes over its text.
    typeKey(0x0D);
    EXPECT_EQ(std::u16string(list_->getRowText(1)), u"renamed");
    EXPECT_EQ(std::u16string(list_->getRowText(0)), u"first");
    EXPECT_EQ(recorder_.edits, (std::vector<int32_t>{1})) << "the owner hears that the row changed";
}

TEST_F(StringListTest, EscapeLeavesTheRowUnrenamed)
{
    makeList(UMatrixView::kRowSelection | UMatrixView::kSingleSelection, {u"first", u"second"},
             UStringList::kRenameOnClick);
    press(list_->getMatrixClient(), rowPoint(0));
    ASSERT_NE(list_->getEditControl(), nullptr);
    // The click that opened the edit also selected row 0, and that report is dropped so that the
    // recorder is empty before typing.
    recorder_.edits.clear();
    typeText("gone");
    // Escape closes the edit and drops the typed text. The row is unchanged, so nothing is
    // reported.
    typeKey(0x1B);
    EXPECT_EQ(std::u16string(list_->getRowText(0)), u"first");
    EXPECT_TRUE(recorder_.edits.empty());
}

TEST_F(StringListTest, CopyToClipboardInTheContextMenuCopiesEveryRow)
{
    struct Case
    {
        int32_t flags;
        std::vector<const char16_t*> rows;
        int32_t selected; // -1 none
        bool offered;
        std::u16string copied;
    };
    // Every row is copied and followed by a line break, the last one included, and a selected row
    // does not narrow the copy. Without the flag the item is not offered, and the clipboard keeps
    // the text put there beforehand.
    const Case cases[] = {
        {UStringList::kCopyToClipboard, {u"a", u"b"}, -1, true, u"a\nb\n"},
        {UStringList::kCopyToClipboard, {u"a", u"b", u"c"}, 1, true, u"a\nb\nc\n"},
        {UStringList::kCopyToClipboard | UStringList::kTranslateRows, {u"Cut", u"Paste"}, 0, true, u"Cut\nPaste\n"},
        {0, {u"a", u"b"}, 0, false, u"untouched"},
    };
    for (const Case& c : cases) {
        // The index comes from the distance of c to the start of the array, which works because c
        // is a reference into it and not a copy.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // The list is released only when the window really gave it up.
        if (list_ && window_->removeView(list_))
            list_->release();
        makeList(UMatrixView::kRowSelection | UMatrixView::kSingleSelection, c.rows, c.flags);
        if (c.selected >= 0)
            press(list_->getMatrixClient(), rowPoint(c.selected));
        // Fills the clipboard with a known text, so that the copy of the case before cannot pass
        // for this one's result.
        IPtr<CmString> before = IPtr<CmString>::adopt(new CmString(u"untouched"));
        copyObjectToClipboard(before.get());

        const std::vector<std::u16string> titles = chooseFirstContextItem(0);
        const bool offered = std::find(titles.begin(), titles.end(), u"Copy To Clipboard") != titles.end();
        EXPECT_EQ(offered, c.offered);
        // The clipboard is asked by class name, which is what allows the cast.
        auto* copied = static_cast<CmString*>(getClipboardObject("CmString"));
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(std::u16string(copied->text16()), c.copied);
        EXPECT_EQ(list_->countRows(), int32_t(c.rows.size())) << "copying leaves the rows";
    }
}

TEST_F(StringListTest, FrameShowsWholeRows)
{
    makeList();
    const int32_t rowHeight = list_->getScheme()->getMetric(7);
    ASSERT_GT(rowHeight, 0);
    // The height of 108 asked for is cut down to a multiple of the row height. With rows of 16,
    // for instance, 108 % 16 = 12 would go and 96 remain, six whole rows.
    EXPECT_EQ(list_->getHeight(), 108 - 108 % rowHeight);
    EXPECT_EQ(list_->getRowHeight(), rowHeight);
    // One vertical scroll step moves by exactly one row, so whole rows stay aligned with the frame
    // while scrolling.
    EXPECT_EQ(list_->getVerticalStep(), rowHeight);
}

} // namespace
} // namespace vorn
