// Tests of the text editor view in a shown window, driven as a user drives it: the buffer's text
// appears on attach, typed text reaches the buffer on focus loss or removal, the value reloads
// the editor, searching wraps and alerts, keys of the application's commands and the user's
// editing keys, the typing message, and what the editor draws.
#include "gui/controls/utexteditorview.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/mstexteditorview.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using shelltest::kVkReturn;
using shelltest::ShellTest;

// These are Windows virtual key codes, where the function keys count up from F1 = 0x70: F2 is 0x71
// and F9 is 0x78. They must name the same keys as the UKeyCode values of the command test, kF1 + 1
// and kF1 + 8.
constexpr uint8_t kVkControl = 0x11;
constexpr uint8_t kVkF2 = 0x71;
constexpr uint8_t kVkF9 = 0x78;

// An application that interprets every command, recording its category and name.
class RecordingApplication : public UApplication
{
public:
    // Answers 1 to a message that carries an action, whatever its id, but only "Interpret" is
    // recorded. A message without an action gets 0.
    int64_t notify(FMessage* message) override
    {
        // The cast is unchecked, so an object stored under "Action" has to be a GAction.
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!action)
            return 0;
        if (message->isId("Interpret"))
            interpreted.push_back(std::string(action->getCategory().text8()) + "/" + action->getName().text8());
        return 1;
    }
    // Entries read "category/name", for example "Edit/Find", in the order in which the commands
    // ran.
    std::vector<std::string> interpreted;
};

// Records the user edits of values it controls and the messages it gets.
class EditorController : public CmObject
{
public:
    // Counts a change whatever its source or message, so a test that expects one commit also
    // notices a second one.
    void onChanged(CmObject* changedObject, int32_t message) override { ++edits; }
    // Keeps the id of each message in order of arrival and answers 1. The sender of a typing
    // message is remembered so that a test can tell which view sent it.
    int64_t notify(FMessage* message) override
    {
        messages.push_back(message->getId().text8());
        if (message->isId("TextEditTyping"))
            typingView = message->getObject("View");
        return 1;
    }
    int edits = 0;
    std::vector<std::string> messages;
    // A plain pointer without a reference; it serves for comparison and must not be used after the
    // view is gone.
    CmObject* typingView = nullptr;
};

// A shown window at screen (100, 200), 400 x 300, and the user's mouse and keys.
class EditorViewTest : public ShellTest
{
protected:
    void SetUp() override
    {
        // The fixture holds the reference that new gives and drops it in TearDown, so a test must
        // not release the window itself.
        window = new UWindow(URect(100, 200, 500, 500), ConstString("notes"));
        ASSERT_TRUE(window->open());
    }
    void TearDown() override
    {
        // The flush comes after the release so that work deferred up to then, the release
        // included, runs here and not in the next test.
        window->release();
        controller().flushDeferred();
    }

    // An editor at (10, 10), 300 x 200 in the window; the window holds it.
    UTextEditorView* place(UTextEditorBuffer* buffer, uint32_t style, const URect& frame = URect(10, 10, 310, 210))
    {
        // The reference from new passes to the window. A test that removes the view again gets
        // that reference back and has to release it.
        auto* view = new UTextEditorView(frame, buffer, style);
        window->addView(view);
        return view;
    }
    void clickAt(Point client)
    {
        // Shifts client coordinates by the window's origin: a click at (50, 50) lands on screen at
        // (150, 250).
        const Point screen(client.x + 100, client.y + 200);
        // The pointer moves first, so the press and release happen where the window already knows
        // the mouse to be.
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, true);
        display().injectMouseButton(screen, OsButton::kLeft, false);
    }
    // The press carries the character and the release carries none. Keys that type nothing, such
    // as F9, leave the character at 0.
    void typeKey(uint8_t virtualKey, char32_t character = 0)
    {
        display().injectKey(virtualKey, true, character);
        display().injectKey(virtualKey, false, 0);
    }
    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            // A letter key's code is its capital's ASCII code, so 'h' (0x68) is sent as key 0x48
            // while the character stays 'h'.
            const char upper = (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
            typeKey(uint8_t(upper), char32_t(*c));
        }
    }
    // Reads the live text of the native editor, which can be ahead of the buffer until a commit.
    // An empty String becomes an empty u16string without asking it for its characters.
    static std::u16string shown(UTextEditorView* view)
    {
        String text;
        view->getText(text);
        return text.isEmpty() ? std::u16string() : std::u16string(text.text16());
    }
    // The bytes are read as UTF-16, so the buffer must be wide. The length comes from textLength()
    // and not from a terminator.
    static std::u16string bufferText(UTextEditorBuffer* buffer)
    {
        return std::u16string(reinterpret_cast<const char16_t*>(buffer->getData()), size_t(buffer->textLength()));
    }
    // Works only for an attached view, because a view outside a window has no platform control to
    // cast.
    static OsWindow* nativeOf(UTextEditorView* view)
    {
        return static_cast<MsControl*>(view->getPlatformControl())->getNativeWindow();
    }
    static uint32_t pixelOf(UTextEditorView* view, int32_t x, int32_t y)
    {
        OsWindow* native = nativeOf(view);
        // Pending painting has to reach the surface before the pixel is read, or the test would
        // see the state before its last change. The mask then drops the top byte, leaving
        // 0xRRGGBB.
        native->update();
        return native->surface().pixelAt(x, y) & 0xFFFFFFu;
    }
    // Makes a wide buffer and returns its first reference. Tests that pass the result straight to
    // place() lose this reference at the end of the statement, and the view's own hold keeps the
    // buffer from then on.
    static IPtr<UTextEditorBuffer> bufferOf(const char16_t* text)
    {
        IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(true));
        buffer->putText16(text);
        return buffer;
    }

    UWindow* window = nullptr;
};

TEST_F(EditorViewTest, AttachShowsTheBufferWithItsCaret)
{
    IPtr<UTextEditorBuffer> buffer = bufferOf(u"first line\nsecond line");
    buffer->setCursor(11);
    UTextEditorView* view = place(buffer, 0);
    EXPECT_EQ(buffer->getEditorView(), view);
    ASSERT_NE(view->getPlatformControl(), nullptr);
    EXPECT_EQ(shown(view), u"first line\nsecond line");
    EXPECT_EQ(view->getCaret(), 11);
    EXPECT_EQ(view->lineFromChar(view->getCaret()), 1);
    view->selectCaretLine();
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(view->getSelection(start, end));
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 22);
}

TEST_F(EditorViewTest, Utf8BufferIsDecodedBeforeItIsShown)
{
    IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(false));
    // Nine bytes: three of byte order mark, two for "na", two for the one accented letter and two
    // for "ve". Five characters must remain, without the mark.
    buffer->putData("\xEF\xBB\xBFna\xC3\xAFve", 9);
    UTextEditorView* view = place(buffer, 0);
    EXPECT_TRUE(buffer->isWide());
    EXPECT_EQ(shown(view), u"na\u00EFve");
}

// Follows one edit from key to listener: the keystrokes stay in the editor, the click on the
// second editor takes the focus away, and that loss copies text and caret to the buffer.
TEST_F(EditorViewTest, TypedTextReachesTheBufferOnFocusLossAsAUserEdit)
{
    IPtr<UTextEditorBuffer> buffer = bufferOf(u"");
    IPtr<EditorController> listener = IPtr<EditorController>::adopt(new EditorController);
    UTextEditorView* view = place(buffer, UTextEditorView::kCommitOnFocusLoss);
    view->getValue()->setController(listener, 7, false);
    // The cast picks the constructor that takes a buffer, as a bare nullptr would not say which
    // pointer type is meant. This second editor is only there to receive the focus.
    auto* other = new UTextEditorView(URect(10, 220, 310, 290), static_cast<UTextEditorBuffer*>(nullptr), 0);
    window->addView(other);
    clickAt(Point(50, 50));
    ASSERT_EQ(UDesktop::instance()->getFocusView(), view);
    typeText("hello");
    EXPECT_EQ(bufferText(buffer), u"") << "no copy per keystroke";
    clickAt(Point(50, 250));
    EXPECT_EQ(UDesktop::instance()->getFocusView(), other);
    EXPECT_EQ(bufferText(buffer), u"hello");
    EXPECT_EQ(buffer->getCursor(), 5);
    // Five keystrokes make one edit, because the listener hears of the commit and not of the keys.
    EXPECT_EQ(listener->edits, 1);
    // The test's hold on the listener ends with the test body, before TearDown releases the view,
    // so the value is detached from it first.
    view->getValue()->setController(nullptr, 0, false);
}

TEST_F(EditorViewTest, CommitOnRemovalOnlyWithItsStyle)
{
    for (uint32_t style : {UTextEditorView::kCommitOnRemove, 0u}) {
        IPtr<UTextEditorBuffer> buffer = bufferOf(u"old");
        UTextEditorView* view = place(buffer, style);
        // The point lies inside the editor, which ends at (310, 210), but beyond the short text.
        // The caret therefore goes to the end and "er" turns "old" into "older".
        clickAt(Point(300, 200));
        typeText("er");
        ASSERT_EQ(shown(view), u"older");
        window->removeView(view);
        EXPECT_EQ(bufferText(buffer), style ? u"older" : u"old") << style;
        // removeView handed the window's reference back, so this release destroys the view. The
        // buffer outlives it and must no longer point to it.
        view->release();
        EXPECT_EQ(buffer->getEditorView(), nullptr) << "a gone view is forgotten";
    }
}

TEST_F(EditorViewTest, ValueTextReloadsTheEditorAndAppendingScrollsToTheEnd)
{
    // Even without a buffer of the caller's, the view has a UTextEditorValue that can load and
    // return text.
    UTextEditorView* view = place(nullptr, 0);
    auto* value = static_cast<UTextEditorValue*>(view->getValue());
    value->fromString(u"from the value");
    EXPECT_EQ(shown(view), u"from the value");
    // The caret starts away from the end, so finding it at the end afterwards shows that the
    // append moved it.
    view->setCaret(2);
    value->appendText(u"\nand more", true);
    EXPECT_EQ(shown(view), u"from the value\nand more");
    EXPECT_EQ(view->getCaret(), view->getLength());
    String text;
    value->toString(text);
    EXPECT_EQ(std::u16string(text.text16()), u"from the value\nand more");
}

// The view has no commit style and keeps the focus, so storing itself has to fetch the editor's
// text and caret. "draft" and " two" give 5 + 4 = 9 for the cursor.
TEST_F(EditorViewTest, StoringTheBufferTakesWhatTheUserSees)
{
    IPtr<UTextEditorBuffer> buffer = bufferOf(u"draft");
    place(buffer, 0);
    clickAt(Point(300, 200));
    typeText(" two");
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(buffer->store(*attributes));
    String stored;
    ASSERT_TRUE(attributes->getString(ConstString("Text"), stored));
    EXPECT_EQ(std::u16string(stored.text16()), u"draft two");
    EXPECT_EQ(attributes->getIntValue(ConstString("Cursor")), 9);
}

TEST_F(EditorViewTest, SetBufferShowsTheNewBufferAndCommitsTheOld)
{
    IPtr<UTextEditorBuffer> first = bufferOf(u"first");
    IPtr<UTextEditorBuffer> second = bufferOf(u"second");
    // Style 0 commits neither on focus loss nor on removal, so the "!" can reach the first buffer
    // only through the true passed to setBuffer.
    UTextEditorView* view = place(first, 0);
    clickAt(Point(300, 200));
    typeText("!");
    ASSERT_TRUE(view->setBuffer(second, true));
    EXPECT_EQ(bufferText(first), u"first!");
    EXPECT_EQ(first->getEditorView(), nullptr);
    EXPECT_EQ(second->getEditorView(), view);
    EXPECT_EQ(view->getBuffer(), second.get());
    EXPECT_EQ(shown(view), u"second");
    EXPECT_FALSE(view->setBuffer(nullptr, false));

    auto* plain = new UTextEditorView(URect(10, 220, 310, 290), new UStringValue(u"plain"), 0);
    // The view keeps its own reference to the value, so the one from new is dropped here.
    plain->getValue()->release();
    window->addView(plain);
    EXPECT_EQ(shown(plain), u"plain") << "another value shows its text";
    EXPECT_EQ(plain->getBuffer(), nullptr);
    // A view over another kind of value refuses a buffer, and the refused buffer stays linked to
    // the view that already shows it.
    EXPECT_FALSE(plain->setBuffer(second, false));
    EXPECT_EQ(second->getEditorView(), view);
}

TEST_F(EditorViewTest, FindWrapsOnceAndAlertsWhenNothingIsFound)
{
    UTextEditorView* view = place(bufferOf(u"cat dog bird"), 0);
    // Position 5 is inside "dog", past the only "cat". The search has to wrap to reach it, and
    // flag 0 lets "CAT" match the small letters.
    view->setSelection(5, 5);
    ASSERT_TRUE(view->findText(ConstString(u"CAT"), 0)) << "the only match lies before: found from the start";
    int32_t start = 0;
    int32_t end = 0;
    view->getSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    // The alert waits for the user, so the Return that closes it is queued before the search
    // starts. An empty event queue afterwards shows that an alert did come up and took the key.
    pressKey(kVkReturn);
    EXPECT_FALSE(view->findText(ConstString(u"CAT"), 1)) << "match case";
    EXPECT_EQ(display().countPendingEvents(), 0) << "the alert took the key";

    view->setCaret(0);
    pressKey(kVkReturn);
    EXPECT_FALSE(view->findText(ConstString(u"fish"), 0));
    EXPECT_EQ(display().countPendingEvents(), 0) << "the alert took the key";
    EXPECT_EQ(std::u16string(view->getFindText().text16()), u"fish");
    // No key is queued this time, since no alert is expected. The call still stores its flags, as
    // the next check shows.
    EXPECT_FALSE(view->findText(ConstString(u""), 2)) << "an empty text searches nothing";
    EXPECT_EQ(view->getFindFlags(), 2);
}

TEST_F(EditorViewTest, ApplicationCommandKeysRunTheCommandAndNeverReachTheEditor)
{
    auto* application = new RecordingApplication();
    // A key belongs to one command: keys that other tests gave to their commands are freed first.
    GCommandManager* manager = GCommandManager::instance();
    // The same F9, F2 and Ctrl+K that the test injects below, written as the command manager's key
    // codes.
    const UKeyCode find(0, UKeyType::kF1 + 8, 0);
    const UKeyCode undo(0, UKeyType::kF1 + 1, 0);
    const UKeyCode start(u'k', 0, UModifier::kCtrl);
    for (const UKeyCode& key : {find, undo, start})
        manager->unassignKey(key);
    ASSERT_TRUE(manager->assignKey("Edit", "Find", find));
    ASSERT_TRUE(manager->assignKey("Edit", "Undo", undo));
    // Transport/Start is no editing command, so it is registered as one whose key the editor
    // passes on to the application.
    UTextEditorView::addPassThroughCommand("Transport", "Start");
    ASSERT_TRUE(manager->assignKey("Transport", "Start", start));
    UTextEditorView* view = place(bufferOf(u""), 0);
    clickAt(Point(50, 50));
    typeText("abc");
    typeKey(kVkF9);
    EXPECT_EQ(application->interpreted, std::vector<std::string>{"Edit/Find"});
    // Control stays down around the K, so the key arrives as Ctrl+K. It still carries the
    // character 'k', and the unchanged "abc" below shows that none of it was typed.
    display().injectKey(kVkControl, true);
    typeKey('K', U'k');
    display().injectKey(kVkControl, false);
    EXPECT_EQ(application->interpreted, (std::vector<std::string>{"Edit/Find", "Transport/Start"}));
    EXPECT_EQ(shown(view), u"abc");
    // F2 is assigned to Edit/Undo, which the editor carries out itself: it takes back the "c", and
    // the application's list stays at two entries.
    typeKey(kVkF2);
    EXPECT_EQ(shown(view), u"ab") << "the user's undo key makes the editor undo";
    EXPECT_EQ(application->interpreted.size(), 2u);
    application->release();
}

TEST_F(EditorViewTest, TypingMessageGoesToTheControllerOnlyWithItsStyle)
{
    for (uint32_t style : {UTextEditorView::kTypingMessages, 0u}) {
        IPtr<EditorController> listener = IPtr<EditorController>::adopt(new EditorController);
        UTextEditorView* view = place(bufferOf(u""), style);
        view->getValue()->setController(listener, 1, false);
        clickAt(Point(50, 50));
        typeText("xy");
        // One message for each of the two keys typed, and none without the style.
        EXPECT_EQ(listener->messages.size(), style ? 2u : 0u);
        if (style) {
            EXPECT_EQ(listener->messages[0], "TextEditTyping");
            EXPECT_EQ(listener->typingView, view);
        }
        // The listener answered 1 to the typing messages, and that answer does not keep the keys
        // from the editor.
        EXPECT_EQ(shown(view), u"xy") << "the keys still edit";
        view->getValue()->setController(nullptr, 0, false);
        // The next round places its view at the same spot, so this one has to leave the window
        // first; the release drops the reference that removal gave back.
        window->removeView(view);
        view->release();
    }
}

TEST_F(EditorViewTest, DrawsTheBackgroundTheTextAndTheSelection)
{
    UTextEditorView* view = place(bufferOf(u"WWWW"), 0);
    view->setBackgroundColor(UColor(uint32_t(0x00FF00)));
    UFont font = view->getFont();
    font.color = UColor(uint32_t(0xFF0000));
    view->setFont(font);
    // The point (200, 150) is inside the 300 x 200 editor and far from the four letters at its top
    // left.
    EXPECT_EQ(pixelOf(view, 200, 150), 0x00FF00u) << "background";
    // Accepts strong red with little green and blue instead of exactly 0xFF0000, since the edges
    // of smoothed glyphs blend with the background.
    auto reddish = [](uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40; };
    bool red = false;
    for (int32_t x = 2; x < 40 && !red; ++x)
        for (int32_t y = 0; y < 14 && !red; ++y)
            red = reddish(pixelOf(view, x, y));
    EXPECT_TRUE(red) << "the text in the font's colour";
    // An end of -1 selects up to the end of the text.
    view->setSelection(0, -1);
    bool selected = false;
    for (int32_t x = 2; x < 40 && !selected; ++x)
        selected = pixelOf(view, x, 2) == 0x0078D7u;
    EXPECT_TRUE(selected) << "the selection is filled";
}

// The view is never added to a window, so it has no native editor. Queries must give neutral
// answers (empty text, 0 or false) and commands must fail without a crash.
TEST(UTextEditorView, WithoutANativeEditorNothingHappens)
{
    IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(true));
    buffer->putText16(u"kept");
    IPtr<UTextEditorView> view = IPtr<UTextEditorView>::adopt(new UTextEditorView(URect(0, 0, 100, 100), buffer, 0));
    view->setText(u"lost");
    EXPECT_TRUE([&] {
        String text;
        view->getText(text);
        return text.isEmpty();
    }());
    int32_t start = 0;
    int32_t end = 0;
    EXPECT_FALSE(view->getSelection(start, end));
    EXPECT_EQ(view->getCaret(), 0);
    EXPECT_EQ(view->lineFromChar(3), 0);
    EXPECT_EQ(view->getLength(), 0);
    EXPECT_FALSE(view->doCommand("Undo"));
    EXPECT_FALSE(view->findText(ConstString(u"kept"), 0));
    // The missing editor reads as empty text, so a commit that copied it would wipe the four
    // characters of "kept".
    view->commitToValue();
    EXPECT_EQ(buffer->textLength(), 4) << "a commit without an editor changes nothing";
    EXPECT_TRUE(view->wantsFocus());
}

// Storing asks an attached editor for its text, as the test with "draft two" shows. Without an
// editor the buffer's own text and cursor have to be stored, not the empty text such a view
// reports.
TEST(UTextEditorView, AViewNotShownLeavesTheStoredBufferAsItIs)
{
    IPtr<UTextEditorBuffer> buffer = IPtr<UTextEditorBuffer>::adopt(new UTextEditorBuffer(true));
    buffer->putText16(u"notes");
    buffer->setCursor(3);
    IPtr<UTextEditorView> view = IPtr<UTextEditorView>::adopt(new UTextEditorView(URect(0, 0, 100, 100), buffer, 0));
    // The precondition of this test: with a native editor it would take the other path.
    ASSERT_FALSE(view->hasPlatformEditor());
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(buffer->store(*attributes));
    String stored;
    ASSERT_TRUE(attributes->getString(ConstString("Text"), stored));
    EXPECT_EQ(std::u16string(stored.text16()), u"notes");
    EXPECT_EQ(attributes->getIntValue(ConstString("Cursor")), 3);
    EXPECT_EQ(buffer->textLength(), 5);
}

TEST(UTextEditorView, SetFontOfFirstChildOnlyForAnEditor)
{
    IPtr<UView> holder = IPtr<UView>::adopt(new UView(URect(0, 0, 200, 200), ConstString("holder")));
    auto* editor = new UTextEditorView(URect(0, 0, 100, 100), 0);
    holder->addView(editor);
    // getFont gives a copy here; changing its size does nothing to the editor until the font is
    // set.
    UFont font = editor->getFont();
    font.setSize(20);
    UTextEditorView::setFontOfFirstChild(holder, font);
    EXPECT_EQ(editor->getFont().size, 20);
    // A new editor still starts at size 12, so the font set on the first one has not leaked into a
    // default that others share.
    IPtr<UTextEditorView> fresh = IPtr<UTextEditorView>::adopt(new UTextEditorView(URect(), 0));
    EXPECT_EQ(fresh->getFont().size, 12);
}

} // namespace

} // namespace vorn
