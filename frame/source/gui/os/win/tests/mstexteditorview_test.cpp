// Tests of MsTextEditorView: the multi-line editor of a text editor view, reached through its
// editor interface and typed into as a user does: text and line breaks, lines, selection, find
// with its single wrap, the commands, undo and redo, and the keys the view takes first.
#include "gui/os/win/mstexteditorview.h"

#include "base/buffer.h"
#include "gui/app/udesktop.h"
#include "gui/os/win/tests/nativecontroltesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

using nativetest::NamedControl;
using nativetest::NativeControlTest;

// Opens a 300 x 200 editor without wrapping at (10, 10). Tests go through face, the interface the
// view uses, or through editor for what the interface is not asked for here.
class TextEditorTest : public NativeControlTest
{
protected:
    void SetUp() override
    {
        NativeControlTest::SetUp();
        control = add("UTextEditorView", URect(10, 10, 310, 210), new UIntValue(0, 1), MsTextEditorView::kClientEdge);
        // control and editor are borrowed pointers; face is the one reference this fixture holds
        // itself.
        editor = control->wrapper<MsTextEditorView>();
        ASSERT_NE(editor, nullptr);
        // queryInterface hands out a reference of its own, which TearDown has to give back.
        ASSERT_EQ(editor->queryInterface(IPlatformTextEditor::iid().data(), reinterpret_cast<void**>(&face)),
                  kResultOk);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so face may still be null.
        // It is released before the base class takes down what it set up.
        if (face)
            face->release();
        NativeControlTest::TearDown();
    }
    std::u16string wideText()
    {
        Buffer buffer;
        face->getText(buffer, true);
        // An empty editor writes nothing into the buffer, which leaves this new one without data,
        // and a string must not be built from a null pointer.
        if (!buffer.getData())
            return std::u16string();
        // The fill size counts bytes, two for each UTF-16 unit.
        return std::u16string(reinterpret_cast<const char16_t*>(buffer.getData()), buffer.getFill() / 2);
    }

    NamedControl* control = nullptr;
    MsTextEditorView* editor = nullptr;
    IPlatformTextEditor* face = nullptr;
};

TEST_F(TextEditorTest, LineBreaksOfAnyKindReadBackAsLineFeeds)
{
    face->setText(u"one\r\ntwo\rthree\nfour", true);
    EXPECT_EQ(wideText(), u"one\ntwo\nthree\nfour");
    // 3 + 3 + 5 + 4 letters and three breaks: the "\r\n" counts as one.
    EXPECT_EQ(face->getLength(), 18);
    face->setText("caf\xE9", false);
    Buffer narrow;
    face->getText(narrow, false);
    ASSERT_EQ(narrow.getFill(), 4u);
    // Compares five bytes although the fill size is four: the terminating zero is written behind
    // the text but not counted.
    EXPECT_EQ(std::memcmp(narrow.getData(), "caf\xE9", 5), 0) << "system code page, terminated";
    face->setText(nullptr, true);
    Buffer untouched(3, 0x55);
    // A fill size set by hand makes any write visible, since getText would change the count.
    untouched.setFillSize(3);
    face->getText(untouched, true);
    EXPECT_EQ(untouched.getFill(), 3u) << "an empty editor leaves the buffer alone";
}

TEST_F(TextEditorTest, AppendingKeepsTheSelectionAndTakesLineBreaksOfAnyKind)
{
    face->setText(u"log", true);
    face->setSelection(1, 2);
    // The leading break ends the line "log", so no blank line appears between the old text and the
    // new.
    face->appendText(u"\r\nnext\rlast");
    // A null text appends nothing and leaves text and selection as they are.
    face->appendText(nullptr);
    EXPECT_EQ(wideText(), u"log\nnext\nlast");
    int32_t start = 0;
    int32_t end = 0;
    face->getSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
}

TEST_F(TextEditorTest, LinesAreFoundAndSelected)
{
    face->setText(u"alpha\nbeta\n\ngamma", true);
    EXPECT_EQ(face->lineFromChar(0), 0);
    EXPECT_EQ(face->lineFromChar(6), 1);
    EXPECT_EQ(face->lineFromChar(12), 3);
    int32_t start = 0;
    int32_t end = 0;
    face->selectLine(1);
    face->getSelection(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 11) << "with its line break";
    face->selectLine(2);
    face->getSelection(start, end);
    EXPECT_EQ(end - start, 1) << "an empty line still selects one character";
    Buffer selected;
    EXPECT_TRUE(face->getSelectedText(selected, true));
    face->setCaret(3);
    EXPECT_EQ(face->getCaret(), 3);
    // With just a caret there is no selected text, and the result says so, whatever the buffer
    // still holds from the call before.
    EXPECT_FALSE(face->getSelectedText(selected, true));
}

TEST_F(TextEditorTest, FindWrapsOnceFromTheMiddleButNotFromTheStart)
{
    face->setText(u"Cat dog cat", true);
    face->setSelection(5, 5);
    // Options 0 ignore case. From 5 the search meets the "cat" at 8 first; the next call starts at
    // 11, finds nothing and goes round to the "Cat" at 0.
    ASSERT_TRUE(face->find(u"cat", 0));
    int32_t start = 0;
    int32_t end = 0;
    face->getSelection(start, end);
    EXPECT_EQ(start, 8);
    ASSERT_TRUE(face->find(u"cat", 0)) << "from the end of the last match: wraps to the start";
    face->getSelection(start, end);
    EXPECT_EQ(start, 0);
    face->setSelection(4, 4);
    // Option 1 matches case, so the "cat" at 8 does not count and the search has to wrap to 0.
    ASSERT_TRUE(face->find(u"Cat", 1)) << "match case: the only match lies before, found by wrapping";
    face->getSelection(start, end);
    EXPECT_EQ(start, 0);
    face->setSelection(0, 0);
    // A search from the very start has covered the whole text already, so a miss is final.
    EXPECT_FALSE(face->find(u"bird", 0));
    face->setText(u"category cat", true);
    // Option 2 takes whole words: the first three letters of "category" are passed over, and the
    // match is the word behind the blank, at 9.
    ASSERT_TRUE(face->find(u"cat", 2));
    face->getSelection(start, end);
    EXPECT_EQ(start, 9) << "whole words only";
}

// A match ends and begins between whole characters: "cafe" is not found in the "Cafe" of a "Café"
// written with a combining accent, nor the first half of an emoji and its skin tone.
TEST_F(TextEditorTest, FindTakesNoPartOfACharacter)
{
    // The accented word takes units 0 to 4, the emoji with its skin tone 6 to 9, the plain "cafe"
    // 11 to 14 and the plain emoji 16 and 17.
    face->setText(u"Cafe\u0301 \U0001F44D\U0001F3FD cafe \U0001F44D", true);
    const struct
    {
        const char16_t* needle;
        int32_t start;
    } cases[] = {
        {u"cafe", 11},
        {u"\U0001F44D", 16},
        {u"cafe\u0301", 0},
    };
    for (const auto& c : cases) {
        // Every search starts at 0, so an expected match cannot be owed to where the last one
        // ended.
        face->setSelection(0, 0);
        ASSERT_TRUE(face->find(c.needle, 0)) << c.start;
        int32_t start = 0;
        int32_t end = 0;
        face->getSelection(start, end);
        EXPECT_EQ(start, c.start);
        // Length is counted in units: the accented needle has five, so its match runs from 0 to 5.
        EXPECT_EQ(end, c.start + int32_t(std::u16string(c.needle).size()));
    }
}

TEST_F(TextEditorTest, CommandsByExactName)
{
    face->setText(u"some text", true);
    EXPECT_TRUE(face->doCommand("Select All"));
    int32_t start = 0;
    int32_t end = 0;
    face->getSelection(start, end);
    EXPECT_EQ(end - start, 9);
    EXPECT_TRUE(face->doCommand("Select None"));
    face->getSelection(start, end);
    EXPECT_EQ(start, end);
    // Names are compared with case, so a lower-case spelling is refused just as an unknown name or
    // null is.
    EXPECT_FALSE(face->doCommand("select all"));
    EXPECT_FALSE(face->doCommand("Frobnicate"));
    EXPECT_FALSE(face->doCommand(nullptr));

    face->setSelection(0, 4);
    EXPECT_TRUE(face->doCommand("Cut"));
    EXPECT_EQ(wideText(), u" text");
    // Offset 5 is the end of " text", so the pasted "some" lands behind it.
    face->setCaret(5);
    EXPECT_TRUE(face->doCommand("Paste"));
    EXPECT_EQ(wideText(), u" textsome");
    // Paste and Cut are one undo step each: the first Undo takes out the pasted word, the second
    // brings back the cut one, and Redo cuts it again.
    EXPECT_TRUE(face->doCommand("Undo"));
    EXPECT_EQ(wideText(), u" text");
    EXPECT_TRUE(face->doCommand("Undo"));
    EXPECT_EQ(wideText(), u"some text");
    EXPECT_TRUE(face->doCommand("Redo"));
    EXPECT_EQ(wideText(), u" text");
}

TEST_F(TextEditorTest, TypingEditsTheTextWithLinesAndCaretKeys)
{
    clickAt(Point(100, 100));
    EXPECT_EQ(UDesktop::instance()->getFocusView(), control) << "a click gives the view the focus";
    typeText("ab");
    // The Enter key types a carriage return, yet the content holds a line feed, as it does for
    // text set from outside.
    typeKey(0x0D, U'\r');
    typeText("cd");
    EXPECT_EQ(editor->getContent(), u"ab\ncd");
    // 0x26 is Up and 0x23 is End, so the "X" goes behind "ab".
    typeKey(0x26);
    typeKey(0x23);
    typeText("X");
    EXPECT_EQ(editor->getContent(), u"abX\ncd");
    // Down starts from column 3, but "cd" ends at column 2, so the caret stops there and Backspace
    // takes the "d".
    typeKey(0x28);
    typeKey(0x08);
    EXPECT_EQ(editor->getContent(), u"abX\nc") << "down keeps the column as far as the line goes";
}

// What a key or an input method types goes in whole: a character beyond the 16-bit range as its
// two units; control characters, halves of a pair and what is no character put nothing in.
TEST_F(TextEditorTest, TypedCharactersBeyondSixteenBitsGoInWhole)
{
    struct Case
    {
        char32_t typed;
        std::u16string content;
    };
    const Case cases[] = {
        {U'\U0001F3B8', u"a\U0001F3B8"}, {U'\U00010000', u"a\U00010000"}, {U'\U0010FFFD', u"a\U0010FFFD"},
        {U'\u00E9', u"a\u00E9"},         {char32_t(0x1B), u"a"},          {char32_t(0xD83C), u"a"},
        {char32_t(0x110000), u"a"},      {char32_t(0x7F), u"a"},
    };
    // Typing goes to the focused window, and no click gives the editor the focus here.
    editor->setFocus();
    for (const Case& one : cases) {
        face->setText(u"a", true);
        // Places the caret behind the "a", so that the typed character follows it whatever setText
        // did with the caret.
        face->setCaret(1);
        typeKey(0xE7, one.typed);
        EXPECT_EQ(editor->getContent(), one.content) << uint32_t(one.typed);
    }
}

// A character beyond the 16-bit range is two units of the text: the caret keys, deleting and a
// click take both, so that no half of it is left behind in the text.
TEST_F(TextEditorTest, CaretAndDeletingTakeACharacterBeyondSixteenBitsWhole)
{
    const std::u16string note = u"\U0001F3B5";
    editor->setFocus();
    face->setText((u"a" + note + u"b\n" + note + note + u"x").c_str(), true);
    face->setCaret(0);
    // The first line has "a" at 0, the note at 1 and 2, "b" at 3 and its break at 4. The second
    // has notes at 5 and 7 and "x" at 9. Missing from the list are 2, 6 and 8, the middles of
    // pairs.
    const int32_t stops[] = {0, 1, 3, 4, 5, 7, 9, 10};
    for (size_t k = 1; k < std::size(stops); ++k) {
        typeKey(0x27);
        EXPECT_EQ(face->getCaret(), stops[k]) << "right " << k;
    }
    for (size_t k = std::size(stops) - 1; k-- > 0;) {
        typeKey(0x25);
        EXPECT_EQ(face->getCaret(), stops[k]) << "left " << k;
    }
    // Column 2 of the second line, as 7 - 5. The same column above is offset 2, the middle of the
    // note that starts at 1.
    face->setCaret(7);
    typeKey(0x26);
    EXPECT_EQ(face->getCaret(), 1) << "up to the column inside the character above: before it";
    // Column 3 of the first line. Below that is 5 + 3 = 8, the middle of the note that starts at
    // 7.
    face->setCaret(3);
    typeKey(0x28);
    EXPECT_EQ(face->getCaret(), 7) << "down to the column inside the character below: before it";
    face->setCaret(9);
    typeKey(0x08);
    EXPECT_EQ(editor->getContent(), u"a" + note + u"b\n" + note + u"x");
    face->setCaret(5);
    typeKey(0x2E);
    EXPECT_EQ(editor->getContent(), u"a" + note + u"b\nx");

    // At y 12 the clicks hit the first row, where offset 2 is the one place inside a character.
    for (int32_t x = 11; x < 310; ++x) {
        clickAt(Point(x, 12));
        EXPECT_NE(face->getCaret(), 2) << "a click at " << x << " placed the caret inside the character";
    }
}

// A letter with its combining marks and an emoji with its skin tone or joined to another are each
// one character: the caret keys, deleting, the row above and below and a click take each whole.
TEST_F(TextEditorTest, CaretAndDeletingTakeACharacterOfSeveralCodePointsWhole)
{
    const nativetest::ClusterText clusters = nativetest::clusterText();
    const std::u16string& text = clusters.text;
    // Character k lies between stops[k] and stops[k + 1], so each stop is a place where the caret
    // may rest.
    const std::vector<int32_t>& stops = clusters.stops;
    editor->setFocus();
    face->setText(text.c_str(), true);
    face->setCaret(0);
    for (size_t k = 1; k < stops.size(); ++k) {
        typeKey(0x27);
        EXPECT_EQ(face->getCaret(), stops[k]) << "right " << k;
    }
    for (size_t k = stops.size() - 1; k-- > 0;) {
        typeKey(0x25);
        EXPECT_EQ(face->getCaret(), stops[k]) << "left " << k;
    }
    // Below the text goes a line with one "x" for each unit, so that every column of the first
    // line, also those inside a character, can be approached from below.
    face->setText((text + u"\n" + std::u16string(text.size(), u'x')).c_str(), true);
    for (int32_t column = 0; column <= int32_t(text.size()); ++column) {
        // The second line starts one past the break, at text.size() + 1.
        face->setCaret(int32_t(text.size()) + 1 + column);
        typeKey(0x26);
        EXPECT_NE(std::find(stops.begin(), stops.end(), face->getCaret()), stops.end()) << "up from " << column;
    }
    face->setText(text.c_str(), true);
    for (size_t k = clusters.characters(); k-- > 0;) {
        // After each Backspace the text ends where the previous character does, so the caret is
        // put at that end, stops[k + 1], for the next one.
        face->setCaret(stops[k + 1]);
        typeKey(0x08);
        EXPECT_EQ(editor->getContent(), text.substr(0, size_t(stops[k]))) << "backspace " << k;
    }
    face->setText(text.c_str(), true);
    for (size_t k = 0; k < clusters.characters(); ++k) {
        face->setCaret(0);
        typeKey(0x2E);
        // Deleting from the front leaves the rest of the original text, beginning at the next
        // stop.
        EXPECT_EQ(editor->getContent(), text.substr(size_t(stops[k + 1]))) << "delete " << k;
    }
    face->setText(text.c_str(), true);
    for (int32_t x = 11; x < 310; ++x) {
        clickAt(Point(x, 12));
        EXPECT_NE(std::find(stops.begin(), stops.end(), face->getCaret()), stops.end())
            << "a click at " << x << " placed the caret at " << face->getCaret();
    }
}

TEST_F(TextEditorTest, KeysTheViewTakesDoNotReachTheEditor)
{
    // Returning true takes the key, so of "pqr" only the "q" is kept from the editor.
    control->onKey = [](const UKeyCode& key) { return key.character == u'q'; };
    editor->setFocus();
    typeText("pqr");
    EXPECT_EQ(editor->getContent(), u"pr");
}

TEST_F(TextEditorTest, ClickPlacesTheCaretOnTheLineUnderTheMouse)
{
    face->setText(u"first\nsecond\nthird", true);
    clickAt(Point(13, 12));
    EXPECT_EQ(face->getCaret(), 0);
    pressAt(Point(13, 12));
    // Still within the view, which ends at 310 and 210, but below the three lines; the end of the
    // text is 5 + 1 + 6 + 1 + 5 = 18.
    moveTo(Point(300, 205));
    releaseAt(Point(300, 205));
    int32_t start = 0;
    int32_t end = 0;
    face->getSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 18) << "dragged below the last line: to its end";
}

TEST_F(TextEditorTest, APressWhoseWindowHidBeforeTheReleaseSelectsNoMore)
{
    face->setText(u"first\nsecond\nthird", true);
    pressAt(Point(13, 12));
    // The window hides while the button is held: the capture ends and the release goes elsewhere.
    ASSERT_TRUE(window->hide());
    releaseAt(Point(13, 12));
    ASSERT_TRUE(window->show());
    // Were the press still in force, this move would select up to the end of the text, as the drag
    // in the test before does.
    moveTo(Point(300, 205));
    int32_t start = -1;
    int32_t end = -1;
    face->getSelection(start, end);
    EXPECT_EQ(start, end) << "a move with no button held selects nothing";
}

TEST_F(TextEditorTest, TheWheelScrollsThreeLinesANotchAlsoInAFineWheelsSmallTurns)
{
    std::u16string lines;
    // Enough lines to overfill the view's 200 pixels, so that the top line can move as far as the
    // cases ask.
    for (int i = 0; i < 40; ++i)
        lines += u"line\n";
    face->setText(lines.c_str(), true);
    editor->setFocus();
    struct Case
    {
        int32_t delta;
        int turns;
        int32_t scrolled;
    };
    // A notch towards the user, then an eighth of a notch at a time each way.
    const Case cases[] = {{-120, 1, 3}, {-15, 8, 3}, {15, 8, -3}, {-40, 2, 2}};
    for (const Case& c : cases) {
        // The cases follow on from each other, with the top line going 3, 6, 3 and 5, so each is
        // measured from where the last one stopped.
        const int32_t before = editor->getTopLine();
        for (int i = 0; i < c.turns; ++i)
            display().injectWheel(Point(150, 300), c.delta);
        EXPECT_EQ(editor->getTopLine(), before + c.scrolled) << c.turns << " turns of " << c.delta;
    }
}

// An editor with wrapped lines at (10, 220), 120 x 70 in the window.
class WrappingEditorTest : public NativeControlTest
{
protected:
    // Takes no reference through queryInterface, so this fixture has nothing to release and needs
    // no TearDown.
    void SetUp() override
    {
        NativeControlTest::SetUp();
        control = add("UTextEditorView", URect(10, 220, 130, 290), new UIntValue(0, 1), MsTextEditorView::kWrap);
        editor = control->wrapper<MsTextEditorView>();
        ASSERT_NE(editor, nullptr);
    }

    NamedControl* control = nullptr;
    MsTextEditorView* editor = nullptr;
};

TEST_F(WrappingEditorTest, LongLineTypedByTheUserWrapsAtBlanks)
{
    clickAt(Point(50, 240));
    typeText("the quick brown fox jumps over the lazy dog");
    ASSERT_EQ(editor->getContent(), u"the quick brown fox jumps over the lazy dog");
    const int32_t rows = editor->getRowCount();
    EXPECT_GT(rows, 2) << "one line of text takes several rows";
    EXPECT_EQ(editor->lineFromChar(0), 0);
    // Lines are counted here as rows on screen: the text has no break, yet its end lies in the
    // last row.
    EXPECT_EQ(editor->lineFromChar(int32_t(editor->getContent().size())), rows - 1);
    // Every row but the last ends after a blank: no word is split.
    for (int32_t row = 1; row < rows; ++row) {
        // Selects the row before the one counted, so the loop checks all rows but the last, which
        // ends with "dog" and no blank.
        editor->selectLine(row - 1);
        int32_t start = 0;
        int32_t end = 0;
        editor->getSelection(start, end);
        EXPECT_EQ(editor->getContent()[size_t(end) - 1], u' ') << row;
    }
}

TEST_F(WrappingEditorTest, DownArrowMovesToTheNextRowOfTheSameLine)
{
    clickAt(Point(50, 240));
    typeText("alpha beta gamma delta epsilon");
    // Starting at the beginning of the row leaves no doubt which row the caret is counted in when
    // Up and Down are checked.
    typeKey(0x24); // Home of the last row
    const int32_t lastRow = editor->lineFromChar(editor->getCaret());
    ASSERT_GT(lastRow, 0);
    typeKey(0x26); // Up
    EXPECT_EQ(editor->lineFromChar(editor->getCaret()), lastRow - 1);
    typeKey(0x28); // Down
    EXPECT_EQ(editor->lineFromChar(editor->getCaret()), lastRow);
}

TEST_F(WrappingEditorTest, WordWiderThanTheEditorIsBrokenAndLinesWithoutWrapStayWhole)
{
    // A plain conversion to the interface adds no reference, so there is nothing to release here.
    IPlatformTextEditor* face = editor;
    face->setText(u"Supercalifragilisticexpialidocious", true);
    // The word has no blank to wrap at, so more than one row means that it was split between
    // letters.
    EXPECT_GT(editor->getRowCount(), 1);
    auto* plainValue = new UIntValue(0, 1);
    NamedControl* plain = add("UTextEditorView", URect(150, 220, 270, 290), plainValue, 0);
    MsTextEditorView* unwrapped = plain->wrapper<MsTextEditorView>();
    static_cast<IPlatformTextEditor*>(unwrapped)->setText(u"the quick brown fox jumps over the lazy dog", true);
    // Style 0 lacks kWrap, so the same sentence that wraps above stays in one row at the same
    // width.
    EXPECT_EQ(unwrapped->getRowCount(), 1);
    EXPECT_EQ(unwrapped->lineFromChar(40), 0);
}

TEST_F(WrappingEditorTest, ARunWithoutBlanksIsNotBrokenInsideACharacterBeyondSixteenBits)
{
    // This face has the bold capitals beyond 16 bits but no replacement character, so a lone
    // half measures as its narrower missing glyph.
    editor->setFont(UFont(0, u"DejaVu Math TeX Gyre", 13, 0, 0, 0.0f));
    const char16_t* const characters[] = {u"\U0001D416", u"\U0001D40C", u"\U0001D4B2", u"\U0001D7CE"};
    for (const char16_t* character : characters) {
        std::u16string run;
        // Forty characters of two units each with no blank between them, so every row break is
        // forced by the width.
        for (int32_t i = 0; i < 40; ++i)
            run += character;
        static_cast<IPlatformTextEditor*>(editor)->setText(run.c_str(), true);
        const int32_t rows = editor->getRowCount();
        // With a single row there would be no break to look at, and the checks below would pass
        // without testing anything.
        ASSERT_GT(rows, 1);
        for (int32_t row = 0; row < rows; ++row) {
            editor->selectLine(row);
            int32_t start = 0;
            int32_t end = 0;
            editor->getSelection(start, end);
            // Since each character takes two units, whole characters begin and end at even
            // offsets; an odd one would mean a row broken inside a pair. The second unit is
            // printed to tell which character failed.
            EXPECT_EQ(start % 2, 0) << row << " " << int(character[1]);
            EXPECT_EQ(end % 2, 0) << row << " " << int(character[1]);
        }
    }
}

} // namespace

} // namespace vorn
