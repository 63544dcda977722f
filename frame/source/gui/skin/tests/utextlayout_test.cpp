// Tests of the word-wrapped text layout and the multi-line drawing and measuring helpers.
#include "gui/skin/utextlayout.h"

#include "collect/cmstring.h"
#include "collect/uilanguagetable.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/tests/schemetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Lays out short texts and compares the lines, their height and the rectangles they are drawn in,
// then checks the helpers that draw and measure without a layout of the caller's. linesOf reads
// the lines back, and RecordingLayout catches what draw would paint. Line height and break rules
// depend on the interface language, so a LanguageScope stands before the layouts it is meant for.
// Expected sizes are measured with the same font at run time, so they hold for whatever font the
// platform supplies.
UFont testFont()
{
    return UFont(34, u"Microsoft Sans Serif", 11, 0, 0, 1.0f);
}

std::vector<std::u16string> linesOf(const UTextLayout& layout)
{
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < layout.countLines(); ++i)
        lines.emplace_back(layout.getLine(i)->text16());
    return lines;
}

// Records the lines handed to the port instead of drawing them.
class RecordingLayout : public UTextLayout
{
public:
    using UTextLayout::UTextLayout;
    // draw calls this once for each line that is not empty, in drawing order. The four lists grow
    // together, so entry i of each belongs to the same line.
    void drawLine(UDrawPort&, const char16_t* text, const URect& rect, uint32_t alignment, int32_t flags) override
    {
        texts.emplace_back(text);
        rects.push_back(rect);
        alignments.push_back(alignment);
        lineFlags.push_back(flags);
    }
    std::vector<std::u16string> texts;
    std::vector<URect> rects;
    std::vector<uint32_t> alignments;
    std::vector<int32_t> lineFlags;
};

// Sets the user's interface language for one test and puts the settings back afterwards.
class LanguageScope
{
public:
    // The initializer runs before the body, so saved_ holds the settings from before the change.
    explicit LanguageScope(int32_t index) : saved_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        UserInterfaceLanguageTable::setUserLanguageIndex(index);
    }
    // Writes the whole settings back, not just the index that was set.
    ~LanguageScope() { UserInterfaceLanguageTable::getLanguageSettings() = saved_; }
    // A copy would put the settings back a second time, at the end of its own life, so copying is
    // ruled out.
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    LanguageSettings saved_;
};

} // namespace

TEST(UTextLayout, LineBreakPairsCountOnceAndFurtherBreaksAddEmptyLines)
{
    LanguageScope english(0);
    struct Case
    {
        const char16_t* text;
        std::vector<std::u16string> lines;
    };
    // Two different break characters in a row are one break, in either order; two equal ones are
    // two. In the fourth text the first break ends "a" and the other two add an empty line each. A
    // break at the very start adds no line, and an empty text has none.
    const Case cases[] = {
        {u"a\r\n\r\nb", {u"a", u"", u"b"}},
        {u"a\n\rb", {u"a", u"b"}},
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"a\r\r\rb", {u"a", u"", u"", u"b"}},
        {u"\nb", {u"b"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        // The width of 1000 leaves room for the whole text, so only the break characters can split
        // it.
        UTextLayout layout(c.text, URect(0, 0, 1000, 10), testFont());
        EXPECT_EQ(linesOf(layout), c.lines);
    }
}

TEST(UTextLayout, WrapsAtSpacesWithinTheWidthAndKeepsAnOverWideWordWhole)
{
    LanguageScope english(0);
    const UFont font = testFont();
    // One pixel more than "alpha beta" needs, because a line has to be narrower than the rectangle
    // and not just as wide.
    const int32_t width = getStringWidthWithFont(font, u"alpha beta") + 1;
    const char16_t* text = u"alpha beta gamma extraordinarilylongword delta";
    UTextLayout layout(text, URect(0, 0, width, 10), font);
    const std::vector<std::u16string> lines = linesOf(layout);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"alpha beta");
    std::u16string joined;
    for (const std::u16string& line : lines) {
        // A single word wider than the rectangle is not split, so it alone is exempt from the
        // width check.
        if (line != u"extraordinarilylongword") {
            EXPECT_LT(getStringWidthWithFont(font, line.c_str()), width);
        }
        joined += (joined.empty() ? u"" : u" ") + line;
    }
    // The space at a break belongs to neither line. Joining the lines with one space each must
    // give the text back, which shows that no word is lost, doubled or moved.
    EXPECT_EQ(joined, text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"extraordinarilylongword"), lines.end());
}

TEST(UTextLayout, TabsBecomeFiveSpaces)
{
    LanguageScope english(0);
    UTextLayout layout(u"a\tb", URect(0, 0, 1000, 10), testFont());
    EXPECT_EQ(linesOf(layout), std::vector<std::u16string>{u"a     b"});
}

TEST(UTextLayout, LineHeightIsTheBoxOfWpPlusOneAndOneMoreInAsianLanguages)
{
    const UFont font = testFont();
    URect box;
    // The line height comes from this box and not from the text laid out, so a layout of a lone
    // "x" has to have it too.
    measureStringWithFont(font, u"Wp", box);
    {
        LanguageScope english(0);
        UTextLayout layout(u"x", URect(0, 0, 100, 10), font);
        EXPECT_EQ(layout.getLineHeight(), box.getHeight() + 1);
    }
    for (int32_t asian : {UserInterfaceLanguageTable::kJapanese, UserInterfaceLanguageTable::kChinese,
                          UserInterfaceLanguageTable::kKorean}) {
        LanguageScope scope(asian);
        UTextLayout layout(u"x", URect(0, 0, 100, 10), font);
        EXPECT_EQ(layout.getLineHeight(), box.getHeight() + 2);
    }
}

TEST(UTextLayout, AsianLanguagesBreakBetweenAnyCharacters)
{
    LanguageScope japanese(UserInterfaceLanguageTable::kJapanese);
    const UFont font = testFont();
    const int32_t width = getStringWidthWithFont(font, u"abcd") + 1;
    UTextLayout layout(u"abcdefgh", URect(0, 0, width, 10), font);
    const std::vector<std::u16string> lines = linesOf(layout);
    ASSERT_GE(lines.size(), 2u);
    // Only the first break is known exactly: "efgh" may be wider than "abcd", so the rest is
    // checked by joining the lines.
    EXPECT_EQ(lines[0], u"abcd");
    std::u16string joined;
    for (const std::u16string& line : lines)
        joined += line;
    EXPECT_EQ(joined, u"abcdefgh");
}

TEST(UTextLayout, ANarrowRectangleStillEndsEveryLoop)
{
    LanguageScope japanese(UserInterfaceLanguageTable::kJapanese);
    UTextLayout layout(u"ab cd", URect(0, 0, 0, 10), testFont());
    // With a width of 0 no character fits, yet each line has to take at least one or the loop
    // would never move on. The space gets no line of its own, which leaves four lines.
    EXPECT_EQ(linesOf(layout), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
}

TEST(UTextLayout, LinesAreCentredTopDownOrStackedFromTheBottom)
{
    LanguageScope english(0);
    const URect rect(5, 10, 200, 70);
    {
        RecordingLayout layout(u"one\ntwo\nthree", rect, testFont());
        const int32_t h = layout.getLineHeight();
        // Three lines have to fit into the 60 pixels between 10 and 70, or the centring below
        // would have no room to share out.
        ASSERT_LT(3 * h, 60);
        DrawingCanvas canvas(10, 10);
        UDrawPort port(canvas.view);
        layout.draw(port, 2);
        ASSERT_EQ(layout.rects.size(), 3u);
        // The space left over is halved above and below. With a line height of 14, three lines
        // take 42, 18 remain, and the first line starts at 10 + 9 = 19.
        const int32_t top = 10 + (60 - 3 * h) / 2;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(layout.rects[size_t(i)], URect(5, top + i * h, 200, top + (i + 1) * h));
            EXPECT_EQ(layout.alignments[size_t(i)], 2u);
            EXPECT_EQ(layout.lineFlags[size_t(i)], 1);
        }
        EXPECT_EQ(layout.texts[0], u"one");
    }
    {
        RecordingLayout layout(u"one\ntwo\nthree", rect, testFont());
        const int32_t h = layout.getLineHeight();
        DrawingCanvas canvas(10, 10);
        UDrawPort port(canvas.view);
        layout.draw(port, 0x20 | 1);
        // With 0x20 the last line is drawn first, at the bottom edge, and the others go up from
        // there. With a line height of 14 "three" covers 56 to 70 and "one" 28 to 42.
        ASSERT_EQ(layout.texts, (std::vector<std::u16string>{u"three", u"two", u"one"}));
        EXPECT_EQ(layout.rects[0], URect(5, 70 - h, 200, 70));
        EXPECT_EQ(layout.rects[2], URect(5, 70 - 3 * h, 200, 70 - 2 * h));
    }
    {
        // A flag beyond the alignment bits keeps the lines at the top.
        RecordingLayout layout(u"one", rect, testFont());
        DrawingCanvas canvas(10, 10);
        UDrawPort port(canvas.view);
        layout.draw(port, 0x10);
        ASSERT_EQ(layout.rects.size(), 1u);
        EXPECT_EQ(layout.rects[0].top, 10);
    }
}

TEST(UTextLayout, EmptyLinesTakeTheirHeightButAreNotDrawn)
{
    LanguageScope english(0);
    RecordingLayout layout(u"a\n\nb", URect(0, 0, 100, 10), testFont());
    const int32_t h = layout.getLineHeight();
    DrawingCanvas canvas(10, 10);
    UDrawPort port(canvas.view);
    layout.draw(port, 0x10);
    ASSERT_EQ(layout.texts, (std::vector<std::u16string>{u"a", u"b"}));
    // The second recorded rectangle is that of "b". The empty line never reached drawLine but
    // still moved "b" down, so the two are two line heights apart.
    EXPECT_EQ(layout.rects[1].top - layout.rects[0].top, 2 * h);
}

TEST(UTextLayout, RemoveLinesFromKeepsTheFirstLines)
{
    LanguageScope english(0);
    UTextLayout layout(u"a\nb\nc\nd", URect(0, 0, 100, 10), testFont());
    ASSERT_EQ(layout.countLines(), 4);
    layout.removeLinesFrom(2);
    EXPECT_EQ(linesOf(layout), (std::vector<std::u16string>{u"a", u"b"}));
    layout.removeLinesFrom(5);
    EXPECT_EQ(layout.countLines(), 2);
    layout.removeLinesFrom(-1);
    EXPECT_EQ(layout.countLines(), 0);
}

TEST(MultiLineText, DrawingPaintsTheLinesAndAnswersTheirHeight)
{
    LanguageScope english(0);
    DrawingCanvas canvas(200, 80);
    UDrawPort port(canvas.view);
    UFont font = testFont();
    font.setColor(UColor(0xFFFFFFu));
    const int32_t height = drawMultiLineText(port, u"first\nsecond", URect(0, 0, 200, 80), font, 1);
    // Made only to learn the line height, which the drawing helper does not give separately.
    UTextLayout layout(u"first\nsecond", URect(0, 0, 200, 80), font);
    EXPECT_EQ(height, 2 * layout.getLineHeight());
    // The helper centres the block as well: with lines of 14 the height is 28 and the top 26. The
    // strip above has to stay unpainted, which shows that the text did not start at the upper
    // edge.
    const int32_t top = (80 - height) / 2;
    EXPECT_GT(canvas.countPainted(Rect(0, top, 200, top + layout.getLineHeight())), 0);
    EXPECT_GT(canvas.countPainted(Rect(0, top + layout.getLineHeight(), 200, top + height)), 0);
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 200, top)), 0);
}

TEST(MultiLineText, MeasuringAnswersTheWidestLineAndTheLinesHeight)
{
    LanguageScope english(0);
    const UFont font = testFont();
    UPoint size;
    ASSERT_TRUE(measureMultiLineText(u"wide line here\nshort", font, size));
    UTextLayout layout(u"x", URect(0, 0, 10, 10), font);
    // The answer is one pixel more than the widest line, the same margin a layout needs to keep
    // that line whole.
    EXPECT_EQ(size.x, getStringWidthWithFont(font, u"wide line here") + 1);
    EXPECT_EQ(size.y, 2 * layout.getLineHeight());
    // An empty text answers false and also sets the height to 0, so the value of the call before
    // does not stay in size.
    EXPECT_FALSE(measureMultiLineText(u"", font, size));
    EXPECT_EQ(size.y, 0);

    const int32_t narrow = getStringWidthWithFont(font, u"wide") + 1;
    // The width has room for "wide" but not for a second word beside it, so each of the three
    // words gets a line.
    EXPECT_EQ(measureMultiLineHeight(u"wide line here", narrow, font), 3 * layout.getLineHeight());
}

} // namespace vorn
