// Tests of the text stream viewer: its line index, the tokens of a line, keywords, sizing and
// finding.
#include "gui/dialogs/utextstreamviewer.h"

#include "collect/fmemorystream.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/view/uscrollview.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// Writing leaves the position at the end, so the stream is rewound for whoever reads it next. The
// length comes from the string's size, so a zero byte inside the text would not cut it short.
IPtr<FMemoryStream> streamOf(const std::string& text)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    stream->writeRaw(text.data(), int64_t(text.size()));
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

// The starts are returned by value, so they outlive the viewer and the stream, which are both
// released on return.
std::vector<int64_t> startsOf(const std::string& text)
{
    IPtr<FMemoryStream> stream = streamOf(text);
    IPtr<UTextStreamViewer> viewer = IPtr<UTextStreamViewer>::adopt(new UTextStreamViewer(URect(0, 0, 100, 100), stream.get()));
    return viewer->getLineStarts();
}

TEST(UTextStreamViewer, EveryKindOfLineBreakEndsOneLine)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        {"CR LF", "a\r\nb", {0, 3}},
        {"LF CR", "a\n\rb", {0, 3}},
        {"CR CR", "a\r\rb", {0, 2, 3}},
        {"LF LF", "a\n\nb", {0, 2, 3}},
        {"a lone CR", "a\rb", {0, 2}},
        {"a break at the end", "a\n", {0}},
        {"empty", "", {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startsOf(c.text), c.starts) << c.what;
    IPtr<UTextStreamViewer> none = IPtr<UTextStreamViewer>::adopt(new UTextStreamViewer(URect(0, 0, 10, 10), nullptr));
    EXPECT_TRUE(none->getLineStarts().empty());
}

TEST(UTextStreamViewer, ALongStreamIsIndexedAcrossTheReadBuffer)
{
    // The 3000 lines come to 31,890 bytes, so the index has to keep its offsets right over a long
    // read. The last CR LF opens no line, which is why 3000 starts are expected and not 3001.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    const std::vector<int64_t> starts = startsOf(text);
    ASSERT_EQ(starts.size(), 3000u);
    EXPECT_EQ(starts[2999], int64_t(text.rfind("line 2999")));
}

TEST(UTextStreamViewer, ALineSplitsIntoWordsOtherRunsAndAdvances)
{
    // Makes the items comparable as strings: a token stands as itself, and an item with an empty
    // token becomes its count of spaces in angle brackets.
    auto tokens = [](const std::string& bytes) {
        std::vector<std::string> out;
        for (const UTextStreamViewer::LineItem& item : UTextStreamViewer::scanLine(bytes))
            out.push_back(item.token.empty() ? "<" + std::to_string(item.spaces) + ">" : item.token);
        return out;
    };
    EXPECT_EQ(tokens("for(i"), (std::vector<std::string>{"for", "(", "i"}));
    EXPECT_EQ(tokens("caf\xE9!"), (std::vector<std::string>{"caf\xE9", "!"})) << "0xE9 is a letter";
    // The literal is split in two because b is a hex digit: written as one literal, the escape
    // would read as \x01b.
    EXPECT_EQ(tokens("a\x01" "b"), (std::vector<std::string>{"a", "b"})) << "control bytes end a token, no advance";
    // Seven spaces and a tab counted as 4 give 11. A tab stop at column 8 would have given 8.
    EXPECT_EQ(tokens("       \tx"), (std::vector<std::string>{"<11>", "x"})) << "a tab is 4 spaces, not a tab stop";
    // Scanning ends at the line break, so "cd" yields no token.
    EXPECT_EQ(tokens("ab\r\ncd"), (std::vector<std::string>{"ab"}));
}

TEST(UTextStreamViewer, ACopyShowsTheSameStreamAfterTheOriginalGoes)
{
    IPtr<FMemoryStream> stream = streamOf("first\nsecond\n");
    auto* original = new UTextStreamViewer(URect(5, 6, 105, 106), stream.get());
    // A size of 20 is set so that the copy's font can be told from one that was never carried
    // over.
    original->setFont(UFont(3, 20, 0, 0, 0.f));
    // Counted while the original holds the stream. The clone must add one reference, and releasing
    // the original must bring the count back to this number, which leaves the copy holding its
    // own.
    const int32_t held = stream->getRefCount();
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(original->clone());
    // The type is asserted first because the cast below is unchecked.
    ASSERT_TRUE(copy && copy->isTypeOf("UTextStreamViewer")) << "a plain view would show nothing";
    auto* viewer = static_cast<UTextStreamViewer*>(copy.get());
    EXPECT_EQ(stream->getRefCount(), held + 1);
    original->release();
    EXPECT_EQ(stream->getRefCount(), held);
    EXPECT_EQ(viewer->getStream(), stream.get());
    // "first" and its break take bytes 0 to 5, so the second line starts at 6.
    EXPECT_EQ(viewer->getLineStarts(), (std::vector<int64_t>{0, 6}));
    EXPECT_EQ(viewer->readLine(1), "second");
    EXPECT_EQ(viewer->getFont().size, 20);
    EXPECT_EQ(viewer->getFrameRect(), URect(5, 6, 105, 106));
}

TEST(UKeywordList, WholeWordsWithCase)
{
    // The null pointer ends the list, since no count is passed with the array.
    const char* const words[] = {"for", "while", nullptr};
    IPtr<UKeywordList> list = IPtr<UKeywordList>::adopt(new UKeywordList(words));
    EXPECT_TRUE(list->contains(u"for"));
    EXPECT_FALSE(list->contains(u"For"));
    EXPECT_FALSE(list->contains(u"fo"));
    EXPECT_FALSE(list->contains(nullptr));
    EXPECT_EQ(list->getColor().getRGB(), 0x0000FFu);
}

class TextStreamViewerTest : public ControllerTest
{
protected:
    // The holder's height of 150 is the least height the sizing test expects of a viewer inside
    // it.
    void SetUp() override
    {
        window_ = new UWindow(URect(100, 100, 300, 300), ConstString("viewer"));
        holder_ = new UView(URect(0, 0, 100, 150), ConstString("holder"));
        window_->addView(holder_);
        ASSERT_TRUE(window_->open());
    }
    // Only the window is released here. The tests add the holder and the viewers with addView and
    // do not release them themselves.
    void TearDown() override
    {
        window_->close();
        window_->release();
    }
    UWindow* window_ = nullptr;
    UView* holder_ = nullptr;
};

TEST_F(TextStreamViewerTest, TheViewIsAtLeast2500WideAndAsHighAsItsLines)
{
    IPtr<FMemoryStream> stream = streamOf("one\ntwo\nthree\n");
    auto* viewer = new UTextStreamViewer(URect(0, 0, 10, 10), stream.get());
    holder_->addView(viewer);
    EXPECT_EQ(viewer->getFrameRect().getWidth(), UTextStreamViewer::kMinimumWidth);
    EXPECT_EQ(viewer->getFrameRect().getHeight(), 150) << "three lines are lower than the parent";

    std::string many;
    // 40 lines and one line more, at 14 pixels each, make 574, which is above the holder's 150, so
    // now the lines decide the height. Setting the stream is enough to resize the view.
    for (int i = 0; i < 40; ++i)
        many += "x\n";
    IPtr<FMemoryStream> tall = streamOf(many);
    viewer->setStream(tall.get());
    EXPECT_EQ(viewer->getFrameRect().getHeight(), 14 * 41);
    EXPECT_EQ(viewer->getStream(), tall.get());
}

// The view is shown as every view is: visible below shown parents, not merely in a window.
TEST_F(TextStreamViewerTest, InAHiddenParentTheViewIsNotShown)
{
    IPtr<FMemoryStream> stream = streamOf("one\n");
    auto* viewer = new UTextStreamViewer(URect(0, 0, 10, 10), stream.get());
    holder_->addView(viewer);
    // Asked through the base type, so this is the answer that code holding a plain view pointer
    // gets.
    const UView* view = viewer;
    EXPECT_TRUE(view->isShown());
    ASSERT_TRUE(holder_->hide());
    EXPECT_FALSE(holder_->isShown());
    EXPECT_FALSE(view->isShown());
}

TEST_F(TextStreamViewerTest, DrawingALongerLineWidensTheView)
{
    // 600 characters pass the minimum width of 2500 as soon as a character is wider than about 4.2
    // pixels.
    IPtr<FMemoryStream> stream = streamOf("for (i = 0; i < n; ++i)\n" + std::string(600, 'x') + "\n");
    auto* viewer = new UTextStreamViewer(URect(0, 0, 10, 10), stream.get());
    const char* const words[] = {"for", nullptr};
    IPtr<UKeywordList> keywords = IPtr<UKeywordList>::adopt(new UKeywordList(words));
    viewer->setKeywords(keywords.get());
    holder_->addView(viewer);
    // Attaching the view does not measure its lines: the width is still the minimum here and grows
    // only once the long line has been drawn.
    ASSERT_EQ(viewer->getFrameRect().getWidth(), UTextStreamViewer::kMinimumWidth);
    viewer->drawContent(URect(0, 0, 100, 100));
    EXPECT_GT(viewer->getFrameRect().getWidth(), UTextStreamViewer::kMinimumWidth);
    EXPECT_EQ(viewer->getFrameRect().left, 0);
}

TEST_F(TextStreamViewerTest, LinesPastTheCoordinateRangeHoldSizeScrollAndDrawingAtItsEnd)
{
    // 300,000 lines of a 10,000-pixel font reach past the 32-bit coordinates.
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "x\n";
    IPtr<FMemoryStream> stream = streamOf(text);
    auto* viewer = new UTextStreamViewer(URect(0, 0, 100, 100), stream.get());
    auto* scroll = new UScrollView(URect(0, 0, 100, 150), 147, viewer, 0);
    holder_->addView(scroll);
    viewer->setFont(UFont(3, 10000, 0, 0, 0.f));
    EXPECT_EQ(viewer->getFrameRect().bottom, std::numeric_limits<int32_t>::max());
    // The height would turn negative if the sum of the lines wrapped round.
    EXPECT_GT(viewer->getFrameRect().getHeight(), 0);
    EXPECT_TRUE(viewer->findLine(ConstString(u"x"), 250000));
    EXPECT_GT(scroll->getVerticalPosition(), 0) << "the line lies below the top, not above it";
    const int32_t bottom = std::numeric_limits<int32_t>::max();
    // Draws the last 100 pixels of the coordinate range, where a line's lower edge would pass the
    // limit.
    EXPECT_TRUE(viewer->drawContent(URect(0, bottom - 100, 100, bottom)));
}

TEST_F(TextStreamViewerTest, FindScrollsToTheFirstLineHoldingTheText)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += (i == 30 ? "needle here\n" : "hay " + std::to_string(i) + "\n");
    IPtr<FMemoryStream> stream = streamOf(text);
    auto* viewer = new UTextStreamViewer(URect(0, 0, 100, 100), stream.get());
    auto* scroll = new UScrollView(URect(0, 0, 100, 150), 147, viewer, 0);
    holder_->addView(scroll);
    EXPECT_TRUE(viewer->findLine(ConstString(u"needle"), 0));
    // The found line goes to the top of the view: 30 lines of 14 pixels lie above it, 420 in all.
    EXPECT_EQ(scroll->getVerticalPosition(), 30 * 14);
    EXPECT_FALSE(viewer->findLine(ConstString(u"needle"), 31));
    EXPECT_FALSE(viewer->findLine(ConstString(u"Needle"), 0)) << "with case";
    EXPECT_EQ(viewer->readLine(30), "needle here");
    EXPECT_TRUE(viewer->mouseDown(UPoint(1, 1)));
}

} // namespace
} // namespace vorn
