// Tests of the layout view elements: their attributes, writers, compiled records and
// completeness.
#include "gui/skin/frowcolumnnode.h"

#include "gui/skin/tests/controlnodetesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controlnodetest::compiledCopy;
using controlnodetest::readElement;
using controlnodetest::writtenValue;

TEST(FRowColNode, StyleChoosesRowHeightOrColumnWidth)
{
    auto vertical = readElement<FRowColNode>("rowcol", {{"style", "vertical"}, {"rowheight", "20"}, {"colwidth", "50"}});
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->getItemSize(), 20);
    EXPECT_EQ(writtenValue(*vertical, "rowheight"), "20");
    EXPECT_EQ(writtenValue(*vertical, "colwidth"), "<none>");

    auto horizontal =
        readElement<FRowColNode>("rowcol", {{"style", "horizontal"}, {"rowheight", "20"}, {"colwidth", "50"}});
    ASSERT_TRUE(horizontal);
    EXPECT_EQ(horizontal->getItemSize(), 50);
    EXPECT_EQ(writtenValue(*horizontal, "colwidth"), "50");

    auto none = readElement<FRowColNode>("rowcol", {{"colwidth", ""}});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->getItemSize(), -1);
}

// Four plain numbers are stored at once, while a text with a name in it is kept as an expression
// until resolve turns it into numbers and clears it. The style words are written in a fixed order,
// so "equalsize|clip" returns as "clip|equalsize".
TEST(FRowColNode, SpacingIsFourNumbersOrAnExpressionClearedOnResolve)
{
    auto numbers = readElement<FRowColNode>("rowcol", {{"spacing", "1,2,3,4"}, {"style", "equalsize|clip"}});
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->getSpacing()[1], 2);
    EXPECT_EQ(numbers->getStyle(), 0x120);
    EXPECT_EQ(writtenValue(*numbers, "spacing"), "1,2,3,4");
    EXPECT_EQ(writtenValue(*numbers, "style"), "clip|equalsize");

    auto expression = readElement<FRowColNode>("rowcol", {{"spacing", "scheme.margin,2,3,4"}});
    ASSERT_TRUE(expression);
    EXPECT_FALSE(expression->getSpacingExpression().isEmpty());
    expression->resolve();
    EXPECT_TRUE(expression->getSpacingExpression().isEmpty());
    // Entries after the first are plain numbers, so they must come through resolve unchanged
    // whatever the named margin gives.
    EXPECT_EQ(expression->getSpacing()[1], 2);
    EXPECT_EQ(expression->getSpacing()[2], 3);
}

// The "+1" makes the text an expression, so the numbers pass through a rectangle. The right edge
// 2000000001 + 2000000000 wraps to -294967295, and subtracting the left edge wraps back to
// 2000000000. Holding the edge at the range end, as a section's size does, would lose the width.
TEST(FRowColNode, SpacingExpressionNearTheRangeEndKeepsItsSizes)
{
    // The far ends of the expression's rectangle pass the coordinate range and wrap.
    auto element = readElement<FRowColNode>("rowcol", {{"spacing", "2000000000+1,-2000000000,2000000000,-2000000000"}});
    ASSERT_TRUE(element);
    element->resolve();
    // The pointer leads into the element, so its four values are copied into a vector and compared
    // together.
    const int32_t* spacing = element->getSpacing();
    EXPECT_EQ(std::vector<int32_t>(spacing, spacing + 4),
              (std::vector<int32_t>{2000000001, -2000000000, 2000000000, -2000000000}));
}

// A rack is read here because it shares the row and column attributes and answers kTagRowCol.
// compiledCopy passes the element through its compiled record, so a field written and read in a
// different order would show up as a wrong value in the copy.
TEST(FRowColNode, CompiledRecordRoundTrips)
{
    auto element = readElement<FRackNode>("rack", {{"style", "vertical"}, {"spacing", "5,6,7,8"}, {"rowheight", "9"}});
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->isKind(kTagRowCol));
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getStyle(), 2);
    EXPECT_EQ(copy->getSpacing()[0], 5);
    EXPECT_EQ(copy->getSpacing()[3], 8);
    EXPECT_EQ(copy->getItemSize(), 9);
}

// respectValue is a high bit added to the row and column style: 0x80000 + 2 for vertical. Its word
// follows theirs when written. The item height is not part of the compiled record, so the copy has
// -1 although the element had 14.
TEST(FRadioGroupNode, RespectValueIsAppendedAndItemHeightIsNotCompiled)
{
    auto element = readElement<FRadioGroupNode>(
        "radiogroup", {{"style", "vertical respectValue"}, {"itemheight", "14"}, {"bitmaps", "dots"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getStyle(), 0x80002);
    EXPECT_EQ(element->getItemHeight(), 14);
    EXPECT_EQ(writtenValue(*element, "style"), "vertical|respectValue");
    EXPECT_EQ(writtenValue(*element, "itemheight"), "14");
    EXPECT_EQ(writtenValue(*element, "bitmaps"), "dots");
    EXPECT_TRUE(element->isKind(kTagRowCol));
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getItemHeight(), -1);
    EXPECT_STREQ(copy->getBitmaps().text8(), "dots");
}

// A style that is missing and one made of unknown words both end as 0, which is replaced by 3. A
// style with a known word is not zero and stays as read, such as 8 for bottom or 0x801 for the
// last row.
TEST(FAlignNode, StyleOfZeroMeansCentred)
{
    struct Case
    {
        const char* style;
        int32_t value;
    };
    const Case cases[] = {{"bottom", 8}, {nullptr, 3}, {"nothing known", 3}, {"hcenter|resizeToChild", 0x801}};
    for (const Case& c : cases) {
        auto element = c.style ? readElement<FAlignNode>("align", {{"style", c.style}, {"group", "g"}})
                               : readElement<FAlignNode>("align", {{"group", "g"}});
        ASSERT_TRUE(element);
        EXPECT_EQ(element->getStyle(), c.value) << (c.style ? c.style : "none");
        EXPECT_STREQ(element->getGroup().text8(), "g");
    }
}

// The word "horizontal" sets no bit, so the style holds just simple and multiple, 0x180 together,
// and the writer has nothing from which to restore the third word. Both minimum sizes start at 35
// when their attributes are absent.
TEST(FSeparatedNode, DefaultsAndHorizontalIsNeverWritten)
{
    auto element = readElement<FSeparatedNode>("separated", {{"style", "horizontal|simple|multiple"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getMinTopLeft(), 35);
    EXPECT_EQ(element->getMinBottomRight(), 35);
    EXPECT_EQ(element->getStyle(), 0x180);
    EXPECT_EQ(writtenValue(*element, "style"), "simple|multiple");
    EXPECT_TRUE(element->isKind(kTagSeparated));
    EXPECT_TRUE(element->isKind(kTagView));
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getStyle(), 0x180);
    EXPECT_EQ(copy->getMinTopLeft(), 35);
}

// The minimum sizes are -1 when not given. They are not carried by the compiled record either: the
// copy has -1 where the element had 7, while the extension name does come through.
TEST(FExtensibleNode, StyleWritesTheSideThenTheFlags)
{
    auto element = readElement<FExtensibleNode>(
        "extensible", {{"style", "left|separator"}, {"base", "B"}, {"extension", "E"}, {"min-topleft", "7"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getStyle(), 0x21);
    EXPECT_EQ(writtenValue(*element, "style"), "left|separator");
    EXPECT_EQ(element->getMinTopLeft(), 7);
    EXPECT_EQ(element->getMinBottomRight(), -1);
    EXPECT_TRUE(element->isComplete());
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getMinTopLeft(), -1);
    EXPECT_STREQ(copy->getExtension().text8(), "E");

    // Base and extension are not enough without a style, because the side of the extension would
    // be unknown.
    auto noStyle = readElement<FExtensibleNode>("extensible", {{"base", "B"}, {"extension", "E"}});
    ASSERT_TRUE(noStyle);
    EXPECT_FALSE(noStyle->isComplete());
}

// An element without a template is incomplete, yet compiling it must still work: the empty text is
// stored with a length of zero and read back as empty, without disturbing the rest of the record.
TEST(FDependentContentNode, TemplateIsRequiredAndCompiledAsCountedText)
{
    auto element = readElement<FDependentContentNode>("dependentcontentview", {{"template", "Page"}, {"style", "sizechild"}});
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->isComplete());
    EXPECT_EQ(writtenValue(*element, "style"), "sizechild");
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getTemplate().text8(), "Page");
    EXPECT_EQ(copy->getStyle(), 2);

    FDependentContentNode empty;
    EXPECT_FALSE(empty.isComplete());
    auto emptyCopy = compiledCopy(empty);
    ASSERT_TRUE(emptyCopy);
    EXPECT_TRUE(emptyCopy->getTemplate().isEmpty());
}

// The starting style of 2 lasts only until attributes are read: a list without a style sets it to
// 0. An element built in code and one read from a description can therefore differ. An unset tab
// width is written as "-1" and not left out.
TEST(FMultiPaneNode, NewElementHasStyleTwoAndAReadWithoutStyleZero)
{
    FMultiPaneNode fresh;
    EXPECT_EQ(fresh.getStyle(), 2);
    auto withoutStyle = readElement<FMultiPaneNode>("multipane", {{"tabwidth", "80"}});
    ASSERT_TRUE(withoutStyle);
    EXPECT_EQ(withoutStyle->getStyle(), 0);
    EXPECT_EQ(withoutStyle->getTabWidth(), 80);
    auto element = readElement<FMultiPaneNode>("multipane", {{"style", "tabsBottom|hideFrame"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(writtenValue(*element, "style"), "tabsBottom|hideFrame");
    EXPECT_EQ(writtenValue(*element, "tabwidth"), "-1");
}

// The three words are separate bits that sum to 0xB, so the order in which they were read is not
// kept. The writer follows its own order and puts vertical first.
TEST(FExpandableNode, StyleIsWrittenInItsOwnOrder)
{
    auto element = readElement<FExpandableNode>(
        "expandable", {{"style", "start-expand title vertical"}, {"expandtemplate", "More"}, {"id", "x"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getStyle(), 0xB);
    EXPECT_EQ(writtenValue(*element, "style"), "vertical|title|start-expand");
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getExpandTemplate().text8(), "More");
    EXPECT_STREQ(copy->getIdentifier().text8(), "x");
}

// The two words give two bits, 0x50 in all, and the copy must hold the same value after the
// compiled record has been written and read.
TEST(FAlternativeNode, ReadsAndCompilesItsStyle)
{
    auto element = readElement<FAlternativeNode>("alternative", {{"style", "resize-sets-value limitLast"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getStyle(), 0x50);
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getStyle(), 0x50);
}

} // namespace
} // namespace vorn
