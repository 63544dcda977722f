// Tests of the keyboard focus around text edits as a user drives it with keys on the headless
// display: Tab and Shift+Tab move the edit along the focus order, Return and Escape end it and
// give the focus back, the focus key commands move it, and a closed window forgets its edit.
#include "gui/controls/utextedit.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using controllertest::ControllerTest;

constexpr uint8_t kTabKey = 0x09;
constexpr uint8_t kShiftKey = 0x10;
constexpr uint8_t kControlKey = 0x11;
constexpr uint8_t kReturnKey = 0x0D;
constexpr uint8_t kEscapeKey = 0x1B;
// F6 and F7 are the same keys that the command test assigns as kF1 + 5 and kF1 + 6. The display
// takes virtual key codes while the key commands take key types, so both forms have to name the
// same key.
constexpr uint8_t kF6Key = 0x75;
constexpr uint8_t kF7Key = 0x76;

// A view that wants the focus and may take the keys its text edit child passes up.
class FocusBox : public UView
{
public:
    explicit FocusBox(const URect& frame) : UView(frame, ConstString("box")) { setWantsFocus(true); }
    // A true result marks the key as used, and the desktop then leaves the focus alone. With
    // takesTab off, Tab goes the normal way through UView.
    bool keyDown(const UKeyCode& key) override
    {
        if (takesTab && key.type == UKeyType::kTab) {
            ++tabsTaken;
            return true;
        }
        return UView::keyDown(key);
    }
    // Counts the message that the "Hit" focus command sends to the view with the focus. The 1
    // tells the sender that it was handled; a null message or another id goes on to UView.
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("FocusHit")) {
            ++hits;
            return 1;
        }
        return UView::notify(message);
    }
    bool takesTab = false;
    int tabsTaken = 0;
    int hits = 0;
};

// A shown window at screen (100, 200), 400 x 300, under a controller, with text edits on string
// values.
class TextEditFocusTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The previous focus is recorded only while the application is active, and the desktop
        // keeps what earlier tests left (a closed frame window deactivates the application).
        desktop().windowActivated(true);
        window = new UWindow(URect(100, 200, 500, 500), ConstString("edits"));
        ASSERT_TRUE(window->open());
    }
    void TearDown() override
    {
        // The window is closed while the fixture still holds the reference from new, which is
        // given up only afterwards.
        window->close();
        window->release();
    }

    // The cast holds only while the headless display is the installed instance. The inject calls
    // used below exist on that class.
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }
    UDesktop& desktop() { return *UDesktop::instance(); }

    // An edit in the parent (the window when null) at the row's height, on a value "row<n>".
    UTextEdit* addEdit(int32_t row, UView* parent = nullptr)
    {
        const std::string text = "row" + std::to_string(row);
        // Row 0 covers y 20 to 44, row 1 covers 60 to 84 and row 2 covers 100 to 124. The clicks
        // at y 32 and y 72 therefore hit rows 0 and 1, and a change of the spacing has to change
        // them too.
        const int32_t top = 20 + row * 40;
        auto* edit = new UTextEdit(URect(20, top, 220, top + 24), 0, text.c_str(), ConstString(""), -1);
        (parent ? parent : window)->addView(edit);
        return edit;
    }
    // Reads the committed value and not the open field, so a text that is still being typed does
    // not show up here.
    static std::u16string valueText(UTextEdit* edit)
    {
        String text;
        edit->getValue()->toString(text);
        return std::u16string(text.text16());
    }
    void clickAt(Point client)
    {
        // The offset is the window's origin from SetUp, so client (100, 32) becomes screen (200,
        // 232). If the window's rectangle moves, these two numbers must move with it.
        const Point screen(client.x + 100, client.y + 200);
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, true);
        display().injectMouseButton(screen, OsButton::kLeft, false);
    }
    // The character goes with the key press only, as the release carries 0. Keys such as Tab and
    // Return are sent without a character and act through their key code.
    void typeKey(uint8_t virtualKey, char32_t character = 0)
    {
        display().injectKey(virtualKey, true, character);
        display().injectKey(virtualKey, false, 0);
    }
    // The key with the modifier key held around it.
    void typeWith(uint8_t modifierKey, uint8_t virtualKey)
    {
        // The modifier goes down first and comes up last, so both strokes of the inner key happen
        // while it is held.
        display().injectKey(modifierKey, true, 0);
        typeKey(virtualKey);
        display().injectKey(modifierKey, false, 0);
    }
    void typeText(const char* text)
    {
        // Letter keys have the code of the capital while the character stays as written: 'a' is
        // sent as key 0x41 with character 'a'. Other characters use their own code as the key,
        // which fits digits and the space but not punctuation.
        for (const char* c = text; *c; ++c)
            typeKey(uint8_t(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c), char32_t(*c));
    }

    UWindow* window = nullptr;
};

// Starts where an earlier test left the application inactive.
class TextEditFocusAfterDeactivationTest : public TextEditFocusTest
{
protected:
    void SetUp() override
    {
        // Deactivation must come before the base SetUp, which activates the application again. The
        // test then checks that the edit and the Tab order work after that change.
        UDesktop::instance()->windowActivated(false);
        TextEditFocusTest::SetUp();
    }
};

TEST_F(TextEditFocusAfterDeactivationTest, AClickStartsTheEditAndTabMovesItOn)
{
    UTextEdit* first = addEdit(0);
    UTextEdit* second = addEdit(1);
    clickAt(Point(100, 32));
    ASSERT_TRUE(first->isEditing());
    typeKey(kTabKey);
    EXPECT_EQ(desktop().getFocusView(), second);
    EXPECT_TRUE(second->isEditing());
}

TEST_F(TextEditFocusTest, TabAndShiftTabMoveTheEditAlongTheFocusOrder)
{
    // The edits are added from top to bottom, and Tab is expected to follow the same order.
    UTextEdit* edits[] = {addEdit(0), addEdit(1), addEdit(2)};
    clickAt(Point(100, 32));
    ASSERT_TRUE(edits[0]->isEditing());
    EXPECT_EQ(desktop().getInlineEdit(), edits[0]);
    // The click has selected the text, so "take" replaces "row0". It is still uncommitted when the
    // first Tab leaves the edit.
    typeText("take");
    // Each step: the key (Shift held or not) and the edit that has the focus afterwards.
    const struct
    {
        bool shift;
        int expected;
    } steps[] = {{false, 1}, {false, 2}, {false, 0}, {true, 2}, {true, 1}};
    // Focus, open field and the desktop's inline edit must agree after every step. The third step
    // wraps from the last edit to the first, and the fourth wraps back from the first to the last
    // with Shift.
    for (const auto& step : steps) {
        if (step.shift)
            typeWith(kShiftKey, kTabKey);
        else
            typeKey(kTabKey);
        UTextEdit* focused = edits[step.expected];
        EXPECT_EQ(desktop().getFocusView(), focused) << step.expected;
        EXPECT_TRUE(focused->isEditing()) << step.expected;
        EXPECT_EQ(desktop().getInlineEdit(), focused) << step.expected;
        for (UTextEdit* edit : edits) {
            if (edit != focused) {
                EXPECT_FALSE(edit->isEditing());
            }
        }
    }
    EXPECT_EQ(valueText(edits[0]), u"take") << "leaving by Tab committed the typed text";
    // The steps pass through this edit without typing, so its value must come out unchanged.
    EXPECT_EQ(valueText(edits[1]), u"row1");
}

TEST_F(TextEditFocusTest, TabWithControlHeldStaysInTheEdit)
{
    UTextEdit* first = addEdit(0);
    addEdit(1);
    clickAt(Point(100, 32));
    ASSERT_TRUE(first->isEditing());
    // Control is held, so this Tab does not count as a focus move: the edit keeps the focus and
    // its field stays open.
    typeWith(kControlKey, kTabKey);
    EXPECT_EQ(desktop().getFocusView(), first);
    EXPECT_TRUE(first->isEditing());
}

TEST_F(TextEditFocusTest, AParentThatTakesTabKeepsTheFocusWhereItIs)
{
    auto* box = new FocusBox(URect(0, 0, 300, 200));
    window->addView(box);
    // The box starts at the window's origin, so a child has the same coordinates as it would
    // directly in the window, and the usual click points still fit.
    UTextEdit* first = addEdit(0, box);
    addEdit(1, box);
    box->takesTab = true;
    clickAt(Point(100, 32));
    ASSERT_TRUE(first->isEditing());
    typeKey(kTabKey);
    // Exactly one call: the edit passes Tab to its parent once, and the parent's true answer keeps
    // the focus from moving to the second edit.
    EXPECT_EQ(box->tabsTaken, 1);
    EXPECT_EQ(desktop().getFocusView(), first);
}

TEST_F(TextEditFocusTest, ReturnAndEscapeEndTheEditAndGiveTheFocusBackToTheEnclosingView)
{
    // Both keys end the edit and return the focus in the same way. They differ only in the value:
    // Return leaves "new", Escape leaves the "row0" from addEdit.
    const struct
    {
        uint8_t key;
        const char16_t* committed;
    } cases[] = {{kReturnKey, u"new"}, {kEscapeKey, u"row0"}};
    for (const auto& c : cases) {
        auto* box = new FocusBox(URect(0, 0, 300, 200));
        window->addView(box);
        UTextEdit* edit = addEdit(0, box);
        // The box has to hold the focus before the edit takes it, or the desktop would have no
        // enclosing view recorded to go back to.
        ASSERT_TRUE(box->takeFocus());
        ASSERT_TRUE(edit->takeFocus()) << "the enclosing view opens its inline edit";
        ASSERT_TRUE(edit->isEditing());
        EXPECT_EQ(desktop().getPreviousFocusView(), box);
        typeText("new");
        typeKey(c.key);
        EXPECT_FALSE(edit->isEditing()) << int(c.key);
        EXPECT_EQ(desktop().getFocusView(), box) << int(c.key);
        EXPECT_EQ(window->getFocusView(), box) << int(c.key);
        EXPECT_EQ(desktop().getInlineEdit(), nullptr) << int(c.key);
        EXPECT_EQ(valueText(edit), c.committed) << int(c.key);
        // Each key gets a new box and edit, so the focus and value left by the first round cannot
        // affect the second.
        window->removeView(box);
        box->release();
    }
}

TEST_F(TextEditFocusTest, ReturnForgetsAPreviousFocusThatDoesNotEncloseTheEdit)
{
    // The sibling spans x 250 to 350 and the edit x 20 to 220, and both are direct children of the
    // window. The sibling is recorded as the previous focus but does not enclose the edit.
    auto* sibling = new FocusBox(URect(250, 0, 350, 50));
    window->addView(sibling);
    UTextEdit* edit = addEdit(1);
    ASSERT_TRUE(sibling->takeFocus());
    clickAt(Point(100, 72));
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(desktop().getPreviousFocusView(), sibling);
    typeKey(kReturnKey);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(desktop().getFocusView(), nullptr) << "a sibling does not get the focus back";
    EXPECT_EQ(window->getFocusView(), nullptr);
    // Return must also drop the record, or a later restore could still move the focus to the
    // sibling.
    EXPECT_NE(desktop().getPreviousFocusView(), sibling);
}

TEST_F(TextEditFocusTest, ClickingFromOneEditIntoAnotherEndsTheFirstInlineEdit)
{
    UTextEdit* first = addEdit(0);
    UTextEdit* second = addEdit(1);
    // No view had the focus before this click, so the only candidate for a previous focus after
    // the second click is the first edit, whose inline edit has just ended.
    clickAt(Point(100, 32));
    typeText("kept");
    clickAt(Point(100, 72));
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(valueText(first), u"kept");
    ASSERT_TRUE(second->isEditing());
    EXPECT_EQ(desktop().getInlineEdit(), second);
    EXPECT_EQ(desktop().getPreviousFocusView(), nullptr) << "an ended inline edit is not returned to";
}

TEST_F(TextEditFocusTest, RestoreFocusGivesTheFocusBackAlsoWhileFocusHandlingIsSuspended)
{
    auto* box = new FocusBox(URect(0, 0, 300, 200));
    window->addView(box);
    UTextEdit* edit = addEdit(0, box);
    ASSERT_TRUE(box->takeFocus());
    ASSERT_TRUE(edit->takeFocus());
    desktop().setFocusSuspended(true);
    // The two calls differ under suspension: restorePreviousFocus leaves the focus on the edit,
    // while restoreFocus moves it to the box at once.
    desktop().restorePreviousFocus();
    EXPECT_EQ(desktop().getFocusView(), edit) << "the window's focus waits while suspended";
    desktop().restoreFocus();
    EXPECT_EQ(desktop().getFocusView(), box);
    // The desktop is shared by the tests, so a suspension left on would reach into the next one.
    desktop().setFocusSuspended(false);
}

TEST_F(TextEditFocusTest, AClosedWindowForgetsItsTextEdit)
{
    // A second window is used because TearDown closes the fixture's own. It lies to the right of
    // that one, with no overlap.
    auto* other = new UWindow(URect(600, 200, 900, 400), ConstString("other"));
    ASSERT_TRUE(other->open());
    auto* edit = new UTextEdit(URect(20, 20, 220, 44), 0, "left", ConstString(""), -1);
    other->addView(edit);
    // The extra reference keeps the edit alive after its window has closed, so isEditing() can
    // still be asked.
    IPtr<UTextEdit> holder(edit);
    ASSERT_TRUE(edit->takeFocus());
    ASSERT_EQ(desktop().getInlineEdit(), edit);
    ASSERT_TRUE(other->close());
    EXPECT_EQ(desktop().getInlineEdit(), nullptr);
    EXPECT_EQ(desktop().getFocusView(), nullptr);
    EXPECT_FALSE(edit->isEditing());
    other->release();
}

TEST_F(TextEditFocusTest, TheDesktopForgetsAnEditRecordOfAWindowThatCloses)
{
    auto* other = new UWindow(URect(600, 200, 900, 400), ConstString("other"));
    ASSERT_TRUE(other->open());
    auto* view = new FocusBox(URect(0, 0, 50, 50));
    other->addView(view);
    // The view is no text edit and is entered in the record by hand. No edit is there to end
    // itself and clear the record, so the desktop has to do it when the window closes.
    desktop().setTextEditFocus(view);
    ASSERT_TRUE(view->takeFocus());
    ASSERT_TRUE(other->close());
    EXPECT_EQ(desktop().getInlineEdit(), nullptr);
    EXPECT_EQ(desktop().getFocusView(), nullptr);
    other->release();
}

TEST_F(TextEditFocusTest, FocusKeyCommandsMoveTheEditForwardsAndBackwards)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    manager->assignKey("Focus", "Fore", UKeyCode{0, uint8_t(UKeyType::kF1 + 5), 0});
    manager->assignKey("Focus", "Back", UKeyCode{0, uint8_t(UKeyType::kF1 + 6), 0});
    UTextEdit* edits[] = {addEdit(0), addEdit(1), addEdit(2)};
    clickAt(Point(100, 32));
    ASSERT_TRUE(edits[0]->isEditing());
    // One step forward leads from edit 0 to edit 1. The two steps back then lead to edit 0 and, by
    // wrapping, to edit 2.
    typeKey(kF6Key);
    EXPECT_EQ(desktop().getFocusView(), edits[1]);
    EXPECT_TRUE(edits[1]->isEditing());
    typeKey(kF7Key);
    typeKey(kF7Key);
    EXPECT_EQ(desktop().getFocusView(), edits[2]) << "backwards from the first wraps to the last";
}

// An application that counts the keys that reach its key handling.
class CountingKeyApplication : public UApplication
{
public:
    // Answers true for each key, so a counted key is also a used one. Making the object is enough
    // to receive keys, as the test never hooks it up anywhere.
    bool handleKey(const UKeyCode& key) override
    {
        ++keys;
        return true;
    }
    int keys = 0;

protected:
    // Protected, so that the object goes away through its reference count and not by a direct
    // delete or on the stack.
    ~CountingKeyApplication() override = default;
};

TEST_F(TextEditFocusTest, LettersTypedIntoAnEditReachNoKeyCommand)
{
    IPtr<CountingKeyApplication> application = IPtr<CountingKeyApplication>::adopt(new CountingKeyApplication());
    UTextEdit* edit = addEdit(0);
    // This first letter proves that the counter works. Without it, the unchanged count after "abc"
    // would also pass if no key ever reached the application.
    typeText("c");
    ASSERT_EQ(application->keys, 1) << "outside an edit the key reaches the key commands";
    clickAt(Point(100, 32));
    ASSERT_TRUE(edit->isEditing());
    typeText("abc");
    EXPECT_EQ(application->keys, 1);
    typeKey(kReturnKey);
    EXPECT_EQ(valueText(edit), u"abc");
}

TEST_F(TextEditFocusTest, FocusCommandsInterpretedByTheWindowMoveAndHitTheFocus)
{
    // The box is added before the edit and so comes first in the focus order. Fore leads from it
    // to the edit, and Back returns to it.
    auto* box = new FocusBox(URect(250, 0, 350, 50));
    window->addView(box);
    UTextEdit* edit = addEdit(0);
    IPtr<GAction> fore = IPtr<GAction>::adopt(new GAction("Focus", "Fore"));
    IPtr<GAction> back = IPtr<GAction>::adopt(new GAction("Focus", "Back"));
    IPtr<GAction> hit = IPtr<GAction>::adopt(new GAction("Focus", "Hit"));
    IPtr<GAction> other = IPtr<GAction>::adopt(new GAction("Focus", "Other"));
    // Hands the action straight to the window's notify, without any key. The result tells whether
    // the window knew the command: 1 for Fore, Back and Hit, 0 for a name it does not handle.
    auto interpret = [this](GAction* command) {
        FMessage message("Interpret");
        message.setObject("Action", command, false);
        return window->notify(&message);
    };
    ASSERT_TRUE(box->takeFocus());
    EXPECT_EQ(interpret(hit.get()), 1);
    EXPECT_EQ(box->hits, 1);
    EXPECT_EQ(interpret(fore.get()), 1);
    EXPECT_EQ(desktop().getFocusView(), edit) << "the edit follows the box in the focus order";
    EXPECT_EQ(interpret(back.get()), 1);
    EXPECT_EQ(desktop().getFocusView(), box);
    EXPECT_EQ(interpret(other.get()), 0);
}

} // namespace
} // namespace vorn
