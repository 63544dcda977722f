// Tests of the scroll view, list box, matrix, scroll display and scroll bar elements: their style
// tables, the 64-bit list style, the defaults and the compiled records.
#include "gui/skin/fscrollnodes.h"

#include "gui/skin/tests/controlnodetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace controlnodetest;

TEST(FScrollViewNode, ReadsWritesAndStoresItsFields)
{
    // Flags may be parted by a bar or a space when read but are written with bars alone, so the
    // written text differs from this one even though the style is equal.
    auto view = readElement<FScrollViewNode>("scrollview", {{"name", "lanes"},
                                                            {"style", "vscroll|border autohidevertical"},
                                                            {"horizontal-value", "hpos"},
                                                            {"vertical-value", "vpos"},
                                                            {"child", "LaneList"},
                                                            {"bgcolor", "#102030"}});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getStyle(), kScrollVertical | kScrollBorder | kScrollAutoHideVertical);
    EXPECT_STREQ(view->getHorizontalValue().text8(), "hpos");
    EXPECT_STREQ(view->getVerticalValue().text8(), "vpos");
    EXPECT_STREQ(view->getChildTemplate().text8(), "LaneList");
    EXPECT_STREQ(view->getBackgroundColor().text8(), "#102030");
    EXPECT_EQ(writtenValue(*view, "style"), "vscroll|border|autohidevertical");
    // The element is written, read again and written once more; equal attributes mean that the
    // text form loses nothing on the way.
    EXPECT_TRUE(sameAttributes(*written(*view), *written(*rewritten(*view))));

    // The compiled record has rules of its own: name, style, both values and the child template
    // survive it, while the background colour comes back empty.
    std::unique_ptr<FScrollViewNode> restored = compiledCopy(*view);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getName().text8(), "lanes");
    EXPECT_EQ(restored->getStyle(), view->getStyle());
    EXPECT_STREQ(restored->getHorizontalValue().text8(), "hpos");
    EXPECT_STREQ(restored->getVerticalValue().text8(), "vpos");
    EXPECT_STREQ(restored->getChildTemplate().text8(), "LaneList");
    EXPECT_TRUE(restored->getBackgroundColor().isEmpty()) << "the colour is not part of the record";
}

TEST(FListBoxNode, ListFlagAboveBit31IsKeptInTheTextButNotInTheRecord)
{
    auto list = readElement<FListBoxNode>("listbox", {{"style", "vscroll|select|extLastCol"}});
    ASSERT_NE(list, nullptr);
    // The scroll flag is widened before it is joined, since extLastCol lies above bit 31 and the
    // result needs 64 bits.
    const int64_t expected = int64_t(kScrollVertical) | FListBoxNode::kSelect | FListBoxNode::kExtendLastColumn;
    EXPECT_EQ(list->getStyle(), expected);
    EXPECT_EQ(writtenValue(*list, "style"), "vscroll|select|extLastCol");
    EXPECT_EQ(rewritten(*list)->getStyle(), expected);

    std::unique_ptr<FListBoxNode> restored = compiledCopy(*list);
    ASSERT_NE(restored, nullptr);
    // The record does not carry the part of the style above bit 31, so extLastCol is gone while
    // vscroll and select remain.
    EXPECT_EQ(restored->getStyle(), int64_t(kScrollVertical) | FListBoxNode::kSelect);
}

TEST(FListBoxNode, ListFlagsAreWrittenInTableOrderAfterTheScrollFlags)
{
    struct Case
    {
        const char* style;
        const char* written;
    };
    // The order in the input does not matter. The first case names its flags back to front and
    // gets them in table order; in the second, hscroll comes before vlines and exclusive because
    // scroll flags are written first.
    const Case cases[] = {
        {"keyselection close editMultiSelection hlines", "hlines|editMultiSelection|close|keyselection"},
        {"exclusive|hscroll|vlines", "hscroll|vlines|exclusive"},
        {"selectAlways", "selectAlways"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto list = readElement<FListBoxNode>("listbox", {{"style", c.style}});
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(writtenValue(*list, "style"), c.written) << c.style;
        // Different text may still mean the same style, so the value is compared here and not the
        // spelling.
        EXPECT_EQ(rewritten(*list)->getStyle(), list->getStyle()) << c.style;
    }
}

TEST(FMatrixNode, IsAListBoxOfItsOwnKind)
{
    auto matrix = readElement<FMatrixNode>("matrix", {{"style", "hlines|extLastCol"}});
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->getKind(), kTagMatrix);
    // A matrix also answers to the kinds of list box and view, so code that asks for a list box
    // accepts it. The plain list box below does not answer to matrix.
    EXPECT_TRUE(matrix->isKind(kTagListBox));
    EXPECT_TRUE(matrix->isKind(kTagView));
    EXPECT_EQ(matrix->getStyle(), FListBoxNode::kHorizontalLines | FListBoxNode::kExtendLastColumn);
    std::unique_ptr<FTagNode> list(FTagNode::createByKind(kTagListBox));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isKind(kTagMatrix));
}

TEST(FScrollDisplayNode, NewElementRatesAt150AReadWithoutRateIsZero)
{
    // createByKind hands over a raw base pointer, so the cast rests on the kind passed in, and the
    // unique_ptr sees to the deletion.
    std::unique_ptr<FScrollDisplayNode> fresh(
        static_cast<FScrollDisplayNode*>(FTagNode::createByKind(kTagScrollDisplay)));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getRate(), 150);
    EXPECT_EQ(fresh->getStep(), 1);

    auto read = readElement<FScrollDisplayNode>("scrolldisplay", {});
    ASSERT_NE(read, nullptr);
    // Reading without the attribute replaces the 150 of a new element with 0, while a missing step
    // leaves 1.
    EXPECT_EQ(read->getRate(), 0);
    EXPECT_EQ(read->getStep(), 1);
    EXPECT_EQ(read->getDistance(), 0);
}

TEST(FScrollDisplayNode, ReadsNumbersAsSkinIntegersAndStoresItsRecord)
{
    auto display = readElement<FScrollDisplayNode>("scrolldisplay", {{"style", "nodrag|scroll-on-hover"},
                                                                     {"bitmapfont", "lcd"},
                                                                     {"step", "#1F"},
                                                                     {"distance", "12"},
                                                                     {"modeval", "scrollMode"},
                                                                     {"rate", "40"}});
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getStyle(), FScrollDisplayNode::kNoDrag | FScrollDisplayNode::kScrollOnHover);
    EXPECT_STREQ(display->getBitmapFont().text8(), "lcd");
    // A leading # marks a hexadecimal number: #1F is 1 * 16 + 15 = 31. It is written in decimal,
    // so reading it again starts from a plain 31.
    EXPECT_EQ(display->getStep(), 0x1F);
    EXPECT_EQ(display->getDistance(), 12);
    EXPECT_EQ(display->getRate(), 40);
    EXPECT_EQ(writtenValue(*display, "step"), "31");
    EXPECT_EQ(writtenValue(*display, "style"), "nodrag|scroll-on-hover");
    EXPECT_TRUE(sameAttributes(*written(*display), *written(*rewritten(*display))));

    std::unique_ptr<FScrollDisplayNode> restored = compiledCopy(*display);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStep(), 31);
    EXPECT_EQ(restored->getDistance(), 12);
    EXPECT_EQ(restored->getRate(), 40);
    EXPECT_STREQ(restored->getModeValue().text8(), "scrollMode");
    // The bitmap font and the style are not part of this record and come back empty and 0, while
    // step, distance, rate and mode value are kept.
    EXPECT_TRUE(restored->getBitmapFont().isEmpty());
    EXPECT_EQ(restored->getStyle(), 0);
}

TEST(FScrollBarNode, OrientationIsAChoiceWhoseZeroIsWritten)
{
    auto vertical = readElement<FScrollBarNode>("scrollbar", {{"style", "vertical"}, {"bitmaps", "bars"}});
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->getStyle(), 1);
    EXPECT_EQ(writtenValue(*vertical, "style"), "vertical");
    auto horizontal = readElement<FScrollBarNode>("scrollbar", {{"style", "horizontal"}});
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(horizontal->getStyle(), 0);
    // Orientation is one choice of two and not a set of flags, so 0 has a word of its own; a list
    // box style of 0 is written as empty text instead.
    EXPECT_EQ(writtenValue(*horizontal, "style"), "horizontal");

    std::unique_ptr<FScrollBarNode> restored = compiledCopy(*vertical);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStyle(), 1);
    EXPECT_STREQ(restored->getBitmaps().text8(), "bars");
}

} // namespace
} // namespace vorn
