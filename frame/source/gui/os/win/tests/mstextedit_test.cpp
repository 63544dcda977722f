// Tests of MsTextEdit: the in-place edit field made for a text edit, typed into with the keyboard
// and mouse as a user does, committed with Enter and cancelled with Escape by its text edit, its
// selection, deleting, keypad digits, clipboard, margins, alignment and colours.
#include "gui/os/win/mstextedit.h"

#include "gui/app/udesktop.h"
#include "gui/os/win/tests/nativecontroltesting.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

using nativetest::NativeControlTest;

// These are Windows virtual-key codes. typeKey takes the code and, separately, the character the
// key types, so a code given alone stands for a key that types nothing.
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBack = 0x08;
constexpr uint8_t kDelete = 0x2E;
constexpr uint8_t kLeft = 0x25;
constexpr uint8_t kRight = 0x27;
constexpr uint8_t kHome = 0x24;
constexpr uint8_t kEnd = 0x23;
constexpr uint8_t kShift = 0x10;
constexpr uint8_t kControl = 0x11;
// The code Windows sends for the keypad's 5 while NumLock is off; kNumpad5 below is the same key
// with NumLock on.
constexpr uint8_t kClear = 0x0C;
constexpr uint8_t kNumpad5 = 0x65;

// A text field that edits its value in place: Enter takes the field's text into the value,
// Escape drops it; both end the editing, releasing the field from inside its key handler.
class TestTextEdit : public UControl, public MsTextEditClient
{
public:
    // className is kept as a pointer and not copied, so it must outlive the edit; the tests pass
    // string literals.
    TestTextEdit(const URect& frame, UValue* value, uint32_t style, const char* className = "UTextEdit")
        : UControl(frame, ConstString("edit"), value, style), className_(className)
    {
        // Lets the view hold the desktop's focus; the first test expects getFocusView() to return
        // this edit once the native field has the focus.
        setWantsFocus(true);
    }

    const char* className() const override { return className_; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        // The name given to the constructor is tried first, then UControl is asked, so one class
        // can pose as a "UTextEdit" or a "UKeyCodeEdit".
        return classNameIs(name, className_) || UControl::isTypeOf(name, askBase);
    }

    // Opens the native field over the view and reports whether one was made. It fails when the
    // view sits in no window, in which case field stays null and edit() must not be dereferenced.
    bool beginEdit()
    {
        UPoint origin(0, 0);
        // Turns the view's own corner into window coordinates in place, because the field is a
        // child of the window. For the frame used by addEdit this gives (20, 30), and the
        // rectangle passed on is (20, 30, 220, 52).
        localToWindow(origin);
        // adopt takes over the reference that createFor returns, so setting field to null drops
        // the last one and the native window goes too, as the Enter test checks.
        field = IPtr<IPlatformTextEdit>::adopt(
            MsTextEdit::createFor(this, this, URect(origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight())));
        return field != nullptr;
    }
    // The cast holds because beginEdit is the one place that fills field, and it does so from
    // MsTextEdit. The pointer is borrowed: it dangles as soon as field is set to null, which Enter
    // and Escape do.
    MsTextEdit* edit() const { return static_cast<MsTextEdit*>(field.get()); }

    bool keyDown(const UKeyCode& key) override
    {
        // With no field open there is nothing to commit or cancel, and the Enter branch would call
        // getText through a null pointer.
        if (!field)
            return false;
        if (key.type == UKeyType::kReturn) {
            String text;
            // The text must be read and handed to the value before field is cleared below, since
            // the field holding it is gone afterwards.
            field->getText(text);
            getValue()->fromString(text.text16());
            field = nullptr;
            ++commits;
            return true;
        }
        if (key.type == UKeyType::kEscape) {
            field = nullptr;
            ++cancels;
            return true;
        }
        // False leaves the key untaken, which lets the characters and caret keys typed in these
        // tests act on the field.
        return false;
    }

    using UControl::isEditable;
    // The flag is a plain member read at every call, so a test can switch it while the field is
    // open; the keypad test does so between two key presses.
    bool isEditable() const override { return editable; }
    bool masksText() const override { return masked; }
    // Counts notifications from the field, so tests can tell an edit that changed the text from a
    // key that was swallowed.
    void textChanged() override { ++changes; }
    UFont getEditFont() const override { return font; }
    UColor getEditBackground() const override { return background; }

    // Holds the open field; null means that nothing is being edited. Tests that open several
    // fields in a row clear it themselves to close one before the next.
    IPtr<IPlatformTextEdit> field;
    bool editable = true;
    bool masked = false;
    int changes = 0;
    int commits = 0;
    int cancels = 0;
    UFont font;
    UColor background = UColor(0xFFFFFFu);

private:
    const char* className_;
};

class TextEditTest : public NativeControlTest
{
protected:
    // Puts an edit 200 wide and 22 high into the window. The clicks at y 40 and the sweeps from x
    // 21 to 219 in the tests below depend on this frame, so move them together.
    TestTextEdit* addEdit(const char* text, uint32_t style = MsTextEdit::kAlignLeft, const char* className = "UTextEdit")
    {
        auto* value = new UStringValue(text);
        value->setImmediate(true);
        // A borrowed pointer: the reference made by new is released below, after which the edit is
        // what keeps the value alive. Another call to addEdit replaces it, so valueText() speaks
        // for the edit added last.
        value_ = value;
        auto* edit = new TestTextEdit(URect(20, 30, 220, 52), value, style, className);
        value->release();
        window->addView(edit);
        return edit;
    }
    // Reads the value and not the field, so it shows what was committed and not what is being
    // typed.
    std::u16string valueText() const { return value_->getString().text16(); }

    UStringValue* value_ = nullptr;
};

TEST_F(TextEditTest, FieldOpensOverTheTextEditWithTheValueSelectedAndFocused)
{
    TestTextEdit* edit = addEdit("hello");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    EXPECT_STREQ(field->className(), "MsTextEdit");
    OsWindow* native = field->getNativeWindow();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->parent(), window->getNativeWindow());
    EXPECT_EQ(native->clientRect(), Rect(20, 30, 220, 52));
    EXPECT_TRUE(native->isVisible());
    EXPECT_EQ(display().focusWindow(), native);
    EXPECT_EQ(UDesktop::instance()->getFocusView(), edit) << "the text edit follows the native focus";
    // Starting from -1 makes the checks below fail if getSelection leaves its arguments alone, as
    // 0 would already match the expected start.
    int32_t start = -1;
    int32_t end = -1;
    ASSERT_TRUE(field->getSelection(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    String text;
    field->getText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"hello");
}

TEST_F(TextEditTest, TypingReplacesTheSelectionAndEnterCommits)
{
    TestTextEdit* edit = addEdit("old");
    ASSERT_TRUE(edit->beginEdit());
    // Kept as a plain number because the field object no longer exists after Enter and could not
    // be asked for its window then.
    const uintptr_t handle = edit->edit()->getNativeWindow()->nativeHandle();
    typeText("new text");
    EXPECT_EQ(valueText(), u"old") << "nothing reaches the value before Enter";
    // One change for each of the eight characters typed; the first replaces the selected "old" and
    // still counts once.
    EXPECT_EQ(edit->changes, 8);
    typeKey(kReturn, U'\r');
    EXPECT_EQ(edit->commits, 1);
    EXPECT_EQ(valueText(), u"new text");
    EXPECT_EQ(edit->field, nullptr);
    EXPECT_EQ(display().findWindow(handle), nullptr) << "the field went with the edit";
}

TEST_F(TextEditTest, EscapeCancelsAndKeepsTheValue)
{
    TestTextEdit* edit = addEdit("keep");
    ASSERT_TRUE(edit->beginEdit());
    typeText("gone");
    // By now the field holds "gone", but the Escape branch of keyDown never reads it, so the value
    // stays as it was.
    typeKey(kEscape, 0x1B);
    EXPECT_EQ(edit->cancels, 1);
    EXPECT_EQ(valueText(), u"keep");
    EXPECT_EQ(edit->field, nullptr);
}

TEST_F(TextEditTest, CaretKeysBackspaceAndDeleteEditInPlace)
{
    TestTextEdit* edit = addEdit("abcdef");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    // Home also drops the selection the field opened with; without that the first deleting key
    // would remove the whole text.
    typeKey(kHome);
    EXPECT_EQ(field->getCaret(), 0);
    typeKey(kRight);
    typeKey(kRight);
    // The caret is at 2, so Backspace takes the "b" and leaves the caret at 1. Delete then takes
    // the "c" after it, and the "X" goes in at 1.
    typeKey(kBack);
    EXPECT_EQ(field->getTextValue(), u"acdef");
    typeKey(kDelete);
    EXPECT_EQ(field->getTextValue(), u"adef");
    typeText("X");
    EXPECT_EQ(field->getTextValue(), u"aXdef");
    typeKey(kEnd);
    // From the end of "aXdef", at 5, Left goes to 4, which puts the "Y" before the "f".
    typeKey(kLeft);
    typeText("Y");
    EXPECT_EQ(field->getTextValue(), u"aXdeYf");
    typeKey(kReturn, U'\r');
    EXPECT_EQ(valueText(), u"aXdeYf");
}

TEST_F(TextEditTest, ShiftArrowsSelectAndTypingReplacesTheSelection)
{
    TestTextEdit* edit = addEdit("12345");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    typeKey(kHome);
    // Shift is held as a key of its own around the arrows, and let go before typing so that it
    // does not affect what follows.
    display().injectKey(kShift, true);
    typeKey(kRight);
    typeKey(kRight);
    display().injectKey(kShift, false);
    int32_t start = 0;
    int32_t end = 0;
    field->getSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    // The selection covers "12", so a single "9" takes the place of both and leaves "9345".
    typeText("9");
    EXPECT_EQ(field->getTextValue(), u"9345");
}

// What a key or an input method types goes in whole: a character beyond the 16-bit range as its
// two units; control characters, halves of a pair and what is no character put nothing in.
TEST_F(TextEditTest, TypedCharactersBeyondSixteenBitsGoInWhole)
{
    struct Case
    {
        char32_t typed;
        std::u16string text;
    };
    // The boundary values are U+10000, the first code point that needs two units, and 0x110000,
    // one past the last code point there is. 0xD83C is the first half of a pair without its
    // second.
    const Case cases[] = {
        {U'\U0001F3B8', u"a\U0001F3B8"}, {U'\U00010000', u"a\U00010000"}, {U'\U0010FFFD', u"a\U0010FFFD"},
        {U'\u00E9', u"a\u00E9"},         {char32_t(0x1B), u"a"},          {char32_t(0xD83C), u"a"},
        {char32_t(0x110000), u"a"},      {char32_t(0x7F), u"a"},
    };
    for (const Case& one : cases) {
        TestTextEdit* edit = addEdit("a");
        ASSERT_TRUE(edit->beginEdit());
        // Moves the caret behind the "a" and drops the opening selection; otherwise the typed
        // character would replace the "a".
        typeKey(kEnd);
        // The key code is the same for each case, so the character alone decides what goes in.
        typeKey(0xE7, one.typed);
        // Committing takes the text through the String and the value as well, so a pair has to
        // survive that path too. It also closes the field before the next case.
        typeKey(kReturn, U'\r');
        EXPECT_EQ(valueText(), one.text) << uint32_t(one.typed);
    }
}

// A character beyond the 16-bit range is two units of the text: the caret keys, deleting and a
// click take both, so that no half of it is left behind in the text.
TEST_F(TextEditTest, CaretAndDeletingTakeACharacterBeyondSixteenBitsWhole)
{
    const std::u16string note = u"\U0001F3B5";
    const std::u16string text = u"a" + note + u"b" + note;
    TestTextEdit* edit = addEdit("");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    // addEdit takes a char string, so the UTF-16 text is put in through the open field instead.
    field->setText(text.c_str());
    typeKey(kHome);
    // The units are "a" at 0, the note at 1 and 2, "b" at 3 and the second note at 4 and 5.
    // Offsets 2 and 5 lie inside a pair and must not be reached.
    const int32_t stops[] = {0, 1, 3, 4, 6};
    for (size_t k = 1; k < std::size(stops); ++k) {
        typeKey(kRight);
        EXPECT_EQ(field->getCaret(), stops[k]) << "right " << k;
    }
    // The test comes before the decrement, so the unsigned index runs from 3 down to 0 and the
    // body never sees it wrap. The caret starts at 6, and the first Left is expected at stops[3],
    // which is 4.
    for (size_t k = std::size(stops) - 1; k-- > 0;) {
        typeKey(kLeft);
        EXPECT_EQ(field->getCaret(), stops[k]) << "left " << k;
    }
    typeKey(kRight);
    display().injectKey(kShift, true);
    typeKey(kRight);
    display().injectKey(kShift, false);
    int32_t start = 0;
    int32_t end = 0;
    field->getSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    typeKey(kEnd);
    typeKey(kBack);
    EXPECT_EQ(field->getTextValue(), u"a" + note + u"b");
    typeKey(kHome);
    typeKey(kRight);
    typeKey(kDelete);
    EXPECT_EQ(field->getTextValue(), u"ab");

    // The deletions above left "ab", so the text with both notes has to be set again before the
    // clicks.
    field->setText(text.c_str());
    // Tries every pixel column inside the field, because a wrong hit test might show at just a few
    // positions over a wide character.
    for (int32_t x = 21; x < 220; ++x) {
        clickAt(Point(x, 40));
        const int32_t caret = field->getCaret();
        EXPECT_TRUE(caret != 2 && caret != 5) << "a click at " << x << " placed the caret at " << caret;
    }
}

// A letter with its combining marks, an emoji with its skin tone or variation selector and one
// joined to another are each one character however many units they hold: the caret keys,
// deleting and a click take each whole, so that no mark is left on another letter.
TEST_F(TextEditTest, CaretAndDeletingTakeACharacterOfSeveralCodePointsWhole)
{
    const nativetest::ClusterText clusters = nativetest::clusterText();
    const std::u16string& text = clusters.text;
    // stops holds the offsets between characters: character k runs from stops[k] to stops[k + 1],
    // so there is one more stop than there are characters.
    const std::vector<int32_t>& stops = clusters.stops;
    TestTextEdit* edit = addEdit("");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    field->setText(text.c_str());
    typeKey(kHome);
    for (size_t k = 1; k < stops.size(); ++k) {
        typeKey(kRight);
        EXPECT_EQ(field->getCaret(), stops[k]) << "right " << k;
    }
    for (size_t k = stops.size() - 1; k-- > 0;) {
        typeKey(kLeft);
        EXPECT_EQ(field->getCaret(), stops[k]) << "left " << k;
    }
    // Takes the characters off from the last to the first. After removing character k the text
    // must end exactly at stops[k]; a mark or joiner left over would make it longer.
    for (size_t k = clusters.characters(); k-- > 0;) {
        typeKey(kEnd);
        typeKey(kBack);
        EXPECT_EQ(field->getTextValue(), text.substr(0, size_t(stops[k]))) << "backspace " << k;
    }
    field->setText(text.c_str());
    // The text shrinks from the front with each pass, so what remains after deleting character k
    // is the part of the original from stops[k + 1] on.
    for (size_t k = 0; k < clusters.characters(); ++k) {
        typeKey(kHome);
        typeKey(kDelete);
        EXPECT_EQ(field->getTextValue(), text.substr(size_t(stops[k + 1]))) << "delete " << k;
    }
    field->setText(text.c_str());
    for (int32_t x = 21; x < 220; ++x) {
        clickAt(Point(x, 40));
        const int32_t caret = field->getCaret();
        EXPECT_NE(std::find(stops.begin(), stops.end(), caret), stops.end())
            << "a click at " << x << " placed the caret at " << caret;
    }
}

// A password field shows one asterisk for each character, also for one of several units: the field
// of a text with an emoji and an accented letter looks as that of as many plain letters.
TEST_F(TextEditTest, APasswordFieldShowsOneAsteriskForACharacterOfSeveralUnits)
{
    // Returns every pixel of a masked field showing the text, row by row, or nothing if no field
    // opened. Two texts with the same number of characters must give equal pictures.
    const auto painted = [&](const char16_t* text) {
        TestTextEdit* edit = addEdit("");
        edit->masked = true;
        // EXPECT and not ASSERT, since ASSERT_TRUE returns without a value and this lambda returns
        // a vector. The null check below ends the run instead.
        EXPECT_TRUE(edit->beginEdit());
        MsTextEdit* field = edit->edit();
        std::vector<uint32_t> pixels;
        if (!field)
            return pixels;
        field->setText(text);
        // Puts the caret behind the last asterisk with nothing selected, so that the pictures
        // compared are in the same state.
        typeKey(kEnd);
        OsWindow* native = field->getNativeWindow();
        // Paints what is still pending, so that the surface read below shows the text just set.
        native->update();
        for (int32_t y = 0; y < native->clientRect().getHeight(); ++y)
            for (int32_t x = 0; x < native->clientRect().getWidth(); ++x)
                pixels.push_back(native->surface().pixelAt(x, y));
        edit->field = nullptr;
        return pixels;
    };
    const std::vector<uint32_t> plain = painted(u"abc");
    ASSERT_FALSE(plain.empty());
    // Shows that a different number of asterisks does change the picture; without it the equal
    // results below would prove little.
    EXPECT_NE(painted(u"ab"), plain);
    // Five units but three characters: "a", an emoji of two units, and "e" with its accent. The
    // next line has six units, four of them in one emoji with its skin tone.
    EXPECT_EQ(painted(u"a\U0001F511e\u0301"), plain);
    EXPECT_EQ(painted(u"\U0001F44D\U0001F3FDxy"), plain);
}

TEST_F(TextEditTest, ReadOnlyEditSwallowsTypingAndDeleting)
{
    TestTextEdit* edit = addEdit("fixed");
    edit->editable = false;
    ASSERT_TRUE(edit->beginEdit());
    typeText("x");
    typeKey(kBack);
    typeKey(kDelete);
    EXPECT_EQ(edit->edit()->getTextValue(), u"fixed");
    EXPECT_EQ(edit->changes, 0);
    // The field opened with everything selected, so Left goes to the start of the selection, 0,
    // rather than one step back from the end.
    typeKey(kLeft);
    EXPECT_EQ(edit->edit()->getCaret(), 0) << "moving the caret still works";
}

TEST_F(TextEditTest, TheKeypadsDeleteWithNumLockOffDeletesAsTheOtherOneOnlyWhereTheFieldCanBeEdited)
{
    TestTextEdit* edit = addEdit("abc");
    edit->editable = false;
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    OsWindow* native = field->getNativeWindow();
    ASSERT_NE(native, nullptr);
    // The event is built by hand and given to the window's listener, because it needs the keypad
    // flag, which the typeKey calls here do not pass.
    OsKeyEvent keypadDelete;
    keypadDelete.virtualKey = kDelete;
    keypadDelete.keypad = true;
    field->setSelection(0, 0);
    native->listener()->onKey(*native, keypadDelete);
    EXPECT_EQ(field->getTextValue(), u"abc") << "a field that cannot be edited";
    EXPECT_EQ(edit->changes, 0);
    // Switched while the same field stays open: the field has to ask its client at the key press
    // and not rely on an answer from when it was made.
    edit->editable = true;
    native->listener()->onKey(*native, keypadDelete);
    EXPECT_EQ(field->getTextValue(), u"bc");
    EXPECT_EQ(edit->changes, 1);
}

TEST_F(TextEditTest, KeyCodeEditTakesNoCharacters)
{
    // The class name is what differs from the other tests; the style is the default, spelled out
    // to reach the third argument.
    TestTextEdit* edit = addEdit("", MsTextEdit::kAlignLeft, "UKeyCodeEdit");
    ASSERT_TRUE(edit->beginEdit());
    typeText("q");
    EXPECT_EQ(edit->edit()->getTextValue(), u"");
}

TEST_F(TextEditTest, KeypadDigitsWithNumLockOffStillTypeTheirDigit)
{
    TestTextEdit* edit = addEdit("");
    ASSERT_TRUE(edit->beginEdit());
    // No character comes with this key, so the "5" must be derived from the key code.
    typeKey(kClear);
    EXPECT_EQ(edit->edit()->getTextValue(), u"5") << "the keypad's 5 with NumLock off";
    typeKey(kNumpad5, U'5');
    EXPECT_EQ(edit->edit()->getTextValue(), u"55") << "with NumLock on the key types itself, once";
    // 0x67 is the keypad's 7, 0x60 plus the digit. It too is sent without a character, and the
    // field must supply the digit.
    typeKey(0x67);
    EXPECT_EQ(edit->edit()->getTextValue(), u"557");
}

TEST_F(TextEditTest, CopyAndPasteGoThroughTheClipboard)
{
    TestTextEdit* edit = addEdit("copy me");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    field->setSelection(0, 4);
    display().injectKey(kControl, true);
    typeKey('C');
    // Control is let go before End and the blank, so that these arrive as plain keys and not as
    // shortcuts.
    display().injectKey(kControl, false);
    typeKey(kEnd);
    typeText(" ");
    display().injectKey(kControl, true);
    typeKey('V');
    display().injectKey(kControl, false);
    EXPECT_EQ(field->getTextValue(), u"copy me copy");
    display().injectKey(kControl, true);
    typeKey('A');
    // Cutting empties the field and puts all twelve characters on the clipboard in place of
    // "copy", which the last paste shows.
    typeKey('X');
    display().injectKey(kControl, false);
    EXPECT_EQ(field->getTextValue(), u"");
    display().injectKey(kControl, true);
    typeKey('V');
    display().injectKey(kControl, false);
    EXPECT_EQ(field->getTextValue(), u"copy me copy");
}

TEST_F(TextEditTest, SelectionCanBeSetAndRemoved)
{
    TestTextEdit* edit = addEdit("abcdef");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    int32_t start = 0;
    int32_t end = 0;
    // A range given backwards comes back in order, as 2 to 4.
    field->setSelection(4, 2);
    field->getSelection(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
    field->setSelection(1, 100);
    field->getSelection(start, end);
    EXPECT_EQ(end, 6) << "clamped to the text";
    // A pair of -1 takes the selection away, whatever caret position is left.
    field->setSelection(-1, -1);
    field->getSelection(start, end);
    EXPECT_EQ(start, end);
    field->setText(nullptr);
    // Filled beforehand, so that the check fails unless getText overwrites its argument even when
    // the field is empty.
    String text("stale");
    field->getText(text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(TextEditTest, ClickPlacesTheCaretAndDragSelects)
{
    TestTextEdit* edit = addEdit("mmmmmmmmmm");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    // One pixel inside the field's left edge at 20. The click also drops the opening selection.
    clickAt(Point(21, 40));
    EXPECT_EQ(field->getCaret(), 0) << "left of the text";
    pressAt(Point(21, 40));
    // One pixel inside the right edge at 220 and beyond the ten letters, so the drag has to reach
    // offset 10.
    moveTo(Point(219, 40));
    releaseAt(Point(219, 40));
    int32_t start = 0;
    int32_t end = 0;
    field->getSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 10);
}

TEST_F(TextEditTest, APressWhoseWindowHidBeforeTheReleaseSelectsNoMore)
{
    TestTextEdit* edit = addEdit("mmmmmmmmmm");
    ASSERT_TRUE(edit->beginEdit());
    MsTextEdit* field = edit->edit();
    pressAt(Point(21, 40));
    // The window hides while the button is held: the capture ends and the release goes elsewhere.
    ASSERT_TRUE(window->hide());
    releaseAt(Point(21, 40));
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(edit->edit());
    // If the field still took the button for pressed, this move would extend the selection from
    // the start to the end of the text.
    moveTo(Point(219, 40));
    int32_t start = -1;
    int32_t end = -1;
    field->getSelection(start, end);
    EXPECT_EQ(start, end) << "a move with no button held selects nothing";
}

TEST_F(TextEditTest, MarginStyleWidensTheFieldByTwoOnEachSide)
{
    TestTextEdit* plain = addEdit("a");
    ASSERT_TRUE(plain->beginEdit());
    EXPECT_EQ(plain->edit()->getMargin(), 0);
    EXPECT_EQ(plain->edit()->getNativeWindow()->clientRect(), Rect(20, 30, 220, 52));
    plain->field = nullptr;

    TestTextEdit* framed = addEdit("a", MsTextEdit::kMarginStyle);
    ASSERT_TRUE(framed->beginEdit());
    EXPECT_EQ(framed->edit()->getMargin(), 2);
    // The left edge goes from 20 to 18 and the right from 220 to 222; top and bottom stay.
    EXPECT_EQ(framed->edit()->getNativeWindow()->clientRect(), Rect(18, 30, 222, 52));
}

TEST_F(TextEditTest, AlignmentPlacesTheText)
{
    struct Case
    {
        uint32_t style;
        int32_t minimum;
        int32_t maximum;
    };
    // The field is 200 pixels wide; a "W" is about 11.
    const Case cases[] = {{MsTextEdit::kAlignLeft, 0, 3}, {MsTextEdit::kAlignRight, 180, 195}, {0, 85, 100}};
    for (const Case& c : cases) {
        TestTextEdit* edit = addEdit("W", c.style);
        ASSERT_TRUE(edit->beginEdit());
        // Removes the opening selection, whose highlight could otherwise be taken for ink.
        edit->edit()->setSelection(0, 0);
        OsWindow* native = edit->edit()->getNativeWindow();
        native->update();
        int32_t firstInk = -1;
        // The inner break leaves just the row loop; the test of firstInk ends the column loop. If
        // no dark pixel is found, -1 remains and fails the minimum.
        for (int32_t x = 0; x < 200 && firstInk < 0; ++x)
            for (int32_t y = 0; y < 22; ++y) {
                const uint32_t p = native->surface().pixelAt(x, y) & 0xFFFFFFu;
                // Dark means that the three channels add up to less than 384, an average below
                // 128.
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 0x180) {
                    firstInk = x;
                    break;
                }
            }
        EXPECT_GE(firstInk, c.minimum) << c.style;
        EXPECT_LE(firstInk, c.maximum) << c.style;
        edit->field = nullptr;
    }
}

TEST_F(TextEditTest, BackgroundAsLightAsTheTextTurnsDark)
{
    struct Case
    {
        uint32_t background;
        uint32_t text;
    };
    // In each pair both colours are light or both are dark, so the background has to move to the
    // other side of one half.
    const Case cases[] = {{0xFFFFFFu, 0xF0F0F0u}, {0xC8C8C8u, 0xFFFFFFu}, {0x000000u, 0x202020u}};
    for (const Case& c : cases) {
        TestTextEdit* edit = addEdit("same side");
        edit->font.setColor(UColor(c.text));
        edit->background = UColor(c.background);
        ASSERT_TRUE(edit->beginEdit());
        const OsColorRef native = edit->edit()->getBackgroundColor();
        // The native colour has red in its lowest byte, while UColor takes channels of 16 bits, so
        // each byte is picked out and moved up by eight: 0xC8 becomes 0xC800.
        const UColor shown(uint16_t((native & 0xFF) << 8), uint16_t(((native >> 8) & 0xFF) << 8),
                           uint16_t(((native >> 16) & 0xFF) << 8));
        EXPECT_NE(shown.isBrighterThan(0.5f), UColor(c.text).isBrighterThan(0.5f)) << std::hex << c.background;
        // Column 199 is the last of the field and row 1 is near its top, away from the
        // left-aligned text, so this pixel is plain background.
        EXPECT_EQ(pixelOf(edit->edit()->getNativeWindow(), 199, 1), shown.getRGB()) << "painted with it";
        edit->field = nullptr;
    }
    // Works out the expected colour with the same shift on a copy, so the test does not depend on
    // the exact grey it gives.
    UColor shifted(0xC8C8C8u);
    shifted.makeContrasting(1.0f);
    TestTextEdit* grey = addEdit("grey");
    grey->font.setColor(UColor(0xFFFFFFu));
    grey->background = UColor(0xC8C8C8u);
    ASSERT_TRUE(grey->beginEdit());
    EXPECT_EQ(grey->edit()->getBackgroundColor(), shifted.toNativeColor()) << "the lightness shift where it suffices";

    TestTextEdit* normal = addEdit("dark on light");
    ASSERT_TRUE(normal->beginEdit());
    EXPECT_EQ(normal->edit()->getBackgroundColor(), 0xFFFFFFu) << "contrasting colours stay";
}

TEST_F(TextEditTest, NoFieldWithoutAWindow)
{
    // Never added to a window, so createFor has no parent for the field; for the same reason the
    // test releases the edit itself at the end.
    auto* loose = new TestTextEdit(URect(0, 0, 10, 10), nullptr, 0);
    EXPECT_FALSE(loose->beginEdit());
    EXPECT_EQ(MsTextEdit::createFor(nullptr, nullptr, URect(0, 0, 1, 1)), nullptr);
    loose->release();
}

} // namespace

} // namespace vorn
