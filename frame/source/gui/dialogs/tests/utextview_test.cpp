// Tests of the text view: fitting to its text with and without a wrapping width, following its
// value, the "Copy" item, editing in the text editor dialog and the height following the width.
#include "gui/dialogs/utextview.h"

#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/utexteditordialog.h"
#include "gui/menus/umenu.h"
#include "gui/skin/utextlayout.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/clipboardshortcuts.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using dialogtest::DialogTest;
using dialogtest::ScriptedDisplay;

// Has to measure wider than 200 pixels on one line, or the wrapping tests would prove nothing; the
// fitting test asserts this before it relies on it.
const char16_t* const kLongText = u"A text long enough to need several lines when it is wrapped at two hundred pixels.";

// The argument is const and toMultiByte changes the string it is called on, so the conversion to
// UTF-8 is done on a copy. A null result is returned as "".
std::string text8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

// Logs the messages it is sent.
class Listener : public CmObject
{
public:
    // The id is copied into a string, so the log does not depend on the message after the call.
    // The view is kept as a bare pointer without a reference, which is enough because the tests
    // only compare its address.
    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        if (CmObject* view = message->getObject("TextView"))
            views.push_back(view);
        return 1;
    }
    std::vector<std::string> ids;
    std::vector<CmObject*> views;
};

class TextViewTest : public DialogTest
{
protected:
    // The window is made but not opened, so tests that only measure text never show it.
    TextViewTest() : window_(new UWindow(URect(100, 100, 600, 500), ConstString("texts"))) {}
    ~TextViewTest() override
    {
        // Some tests never open the window, so closing depends on its state, while the release is
        // due either way.
        if (window_->isOpen())
            window_->close();
        window_->release();
    }
    // The dialog in front gets the text and its button of the tag is pressed.
    void editLater(const char16_t* text, int32_t tag)
    {
        // Captures the pointer and not the characters, so the text must live until the step runs.
        // The callers pass string literals, which do.
        then([text, tag] {
            auto* dialog = static_cast<UTextEditorDialog*>(ScriptedDisplay::frontModal());
            ASSERT_NE(dialog, nullptr);
            // The cast above is unchecked, so the type is asserted before the editor is used.
            ASSERT_TRUE(dialog->isTypeOf("UTextEditorDialog", true));
            // The text has to go in before the button is pressed, because the press ends the
            // dialog.
            dialog->getEditor()->setText(text);
            dialog->findControlByTag(tag)->getValue()->setInt(1, true);
        });
    }

    UWindow* window_;
};

TEST_F(TextViewTest, FittingTakesTheTextsSizeWrappedAtTheWidthButNeverLessThanTheRectangle)
{
    UPoint natural;
    auto wide = IPtr<UTextView>::adopt(new UTextView(URect(0, 0, 50, 10), ConstString(kLongText), 0, nullptr, 0));
    // Measured with the view's own font, so the expected size and the fitted size rest on the same
    // metrics. The text must be wider than 200 here, or the view limited to 200 below would have
    // nothing to wrap.
    ASSERT_TRUE(measureMultiLineText(kLongText, wide->getFont(), natural));
    ASSERT_GT(natural.x, 200);
    wide->fitToText();
    EXPECT_EQ(wide->getWidth(), natural.x) << "without a wrapping width as wide as the text";
    // The rectangle's own height of 10 is the lower bound, so the larger of the two is expected.
    EXPECT_EQ(wide->getHeight(), std::max(natural.y, 10));

    auto wrapped = IPtr<UTextView>::adopt(new UTextView(URect(5, 7, 55, 17), ConstString(kLongText), 0, nullptr, 200));
    wrapped->fitToText();
    EXPECT_LE(wrapped->getWidth(), 200);
    // The text holds no line break, so its natural height is that of one line, and two of them
    // prove that it wrapped.
    EXPECT_GE(wrapped->getHeight(), 2 * natural.y) << "wrapped over several lines";
    // Fitting moves the right and bottom edges only; the corner at 5, 7 stays where it was.
    EXPECT_EQ(wrapped->getFrameRect().left, 5);
    EXPECT_EQ(wrapped->getFrameRect().top, 7);

    auto small = IPtr<UTextView>::adopt(new UTextView(URect(0, 0, 300, 80), ConstString("Hi"), 0, nullptr, 0));
    small->fitToText();
    EXPECT_EQ(small->getFrameRect(), URect(0, 0, 300, 80)) << "never smaller than its rectangle";

    // Has the text, the wrapping width and the 50 by 10 starting size of the wrapped view, so both
    // must reach the same size. Here the constructor does the fitting, without a call to
    // fitToText.
    auto automatic = IPtr<UTextView>::adopt(
        new UTextView(URect(0, 0, 50, 10), ConstString(kLongText), UTextView::kAutoHeight, nullptr, 200));
    EXPECT_EQ(automatic->getFrameRect(), URect(0, 0, wrapped->getWidth(), wrapped->getHeight())) << "fitted at once";
}

TEST_F(TextViewTest, TheViewShowsItsValuesText)
{
    auto value = IPtr<UStringValue>::adopt(new UStringValue("first"));
    // Makes the value pass on its changes at once, so that the view already has the new text when
    // the next line reads it.
    value->setImmediate(true);
    auto view = IPtr<UTextView>::adopt(new UTextView(URect(0, 0, 100, 20), ConstString("ignored"), 0, value, 0));
    EXPECT_EQ(text8(view->getName()), "first");
    value->setString(ConstString("second"));
    EXPECT_EQ(text8(view->getName()), "second");
    // Cloned before the value changes once more: a copy that had merely taken over the text would
    // still say "second".
    auto copy = IPtr<UTextView>::adopt(static_cast<UTextView*>(view->clone()));
    value->setString(ConstString("third"));
    EXPECT_EQ(text8(copy->getName()), "third") << "a copy follows the same value";
}

TEST_F(TextViewTest, OnlyAnEditableViewOffersCopyWhichPutsTheTextOnTheClipboard)
{
    auto plain = IPtr<UTextView>::adopt(new UTextView(URect(0, 0, 100, 20), ConstString("Plain"), 0, nullptr, 0));
    auto editable = IPtr<UTextView>::adopt(
        new UTextView(URect(0, 0, 100, 20), ConstString("Take this"), UTextView::kEditable, nullptr, 0));
    auto menu = IPtr<UMenu>::adopt(new UMenu(ConstString("")));
    FMessage context("ContextMenu");
    // The view adds its item to the menu it finds under this name, so the test can inspect the
    // menu without opening one.
    context.setObject("Menu", menu.get(), false);
    EXPECT_EQ(plain->notify(&context), 0);
    EXPECT_EQ(menu->countItems(), 0);
    // The two kinds answer differently: the plain view returns 0 and leaves the menu empty, the
    // editable one adds its item and returns 2.
    EXPECT_EQ(editable->notify(&context), 2);
    ASSERT_EQ(menu->countItems(), 1);
    EXPECT_EQ(text8(menu->getItem(0)->getTitle()), "Copy");
    EXPECT_EQ(menu->getItem(0)->getTag(), 1);
    EXPECT_EQ(menu->getItem(0)->getTarget(), editable.get());

    // Stands for the user choosing the item. The tag is the one the item was given above, and the
    // plain view must refuse it even when it is sent there directly.
    FMessage select("MenuSelect");
    select.setInt("Tag", 1);
    EXPECT_EQ(plain->notify(&select), 0);
    EXPECT_EQ(editable->notify(&select), 1);
    // The clipboard object is asked for by class name, which is what makes the cast below valid.
    CmObject* copied = getClipboardObject("CmString");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(text8(ConstString(static_cast<CmString*>(copied)->text16())), "Take this");
}

TEST_F(TextViewTest, AClickEditsTheTextInTheDialogAndTellsTheListenerUnlessCancelled)
{
    auto* view = new UTextView(URect(10, 10, 210, 40), ConstString("Old words"), UTextView::kEditable, nullptr, 0);
    window_->addView(view);
    ASSERT_TRUE(window_->open());
    Listener listener;
    view->setEditListener(&listener);

    // The step has to be queued before the click, because mouseDown runs the dialog and returns
    // only after it has ended.
    editLater(u"Kept words", UModalDialog::kCancelTag);
    EXPECT_TRUE(view->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(text8(view->getName()), "Old words");
    // The editor's text was changed before Cancel, so this shows that the changed text is dropped
    // and no message goes out.
    EXPECT_TRUE(listener.ids.empty());

    editLater(u"New words", UModalDialog::kActionTag);
    EXPECT_TRUE(view->mouseDown(UPoint(5, 5)));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(text8(view->getName()), "New words");
    EXPECT_EQ(listener.ids, std::vector<std::string>{"Text Edit"});
    EXPECT_EQ(listener.views, std::vector<CmObject*>{view});

    auto* plain = new UTextView(URect(10, 50, 210, 80), ConstString("Plain"), 0, nullptr, 0);
    window_->addView(plain);
    // No step is queued, since a plain view must return without running a dialog.
    plain->mouseDown(UPoint(5, 5));
    EXPECT_EQ(ScriptedDisplay::frontModal(), nullptr) << "a plain view opens no dialog";
}

TEST_F(TextViewTest, TheEditorRectangleSizesTheDialogAndAnEmptyOneStandsForTheView)
{
    auto* view = new UTextView(URect(10, 10, 210, 40), ConstString("Script"), UTextView::kEditable, nullptr, 0);
    window_->addView(view);
    ASSERT_TRUE(window_->open());
    std::vector<std::pair<int32_t, int32_t>> dialogs;
    // Records the size of the dialog in front and cancels it, so the view's text stays as it was
    // for the next round. The list is captured by reference and outlives both clicks.
    const auto measureAndCancel = [this, &dialogs] {
        then([&dialogs] {
            auto* dialog = static_cast<UTextEditorDialog*>(ScriptedDisplay::frontModal());
            ASSERT_NE(dialog, nullptr);
            dialogs.emplace_back(dialog->getWidth(), dialog->getHeight());
            dialog->findControlByTag(UModalDialog::kCancelTag)->getValue()->setInt(1, true);
        });
    };
    // The dialog remembers the size the user gave it; each edit here starts from none.
    const auto forgetSize = [] {
        // The probe dialog is never run; it serves only to reach the settings section that the
        // dialogs share, so its size does not matter. The section may be null when nothing has
        // been stored yet.
        IPtr<UTextEditorDialog> probe =
            IPtr<UTextEditorDialog>::adopt(new UTextEditorDialog(URect(0, 0, 10, 10), ConstString(u"Edit"), 0));
        if (FDefaults* section = probe->getDefaultsSection(false))
            section->removeKey("Size");
    };
    EXPECT_TRUE(view->getEditorRect().isEmpty());
    forgetSize();
    measureAndCancel();
    view->mouseDown(UPoint(5, 5));
    view->setEditorRect(URect(0, 0, 600, 400));
    // Cloned after the rectangle was set, to show that a copy carries it along.
    IPtr<UTextView> copy = IPtr<UTextView>::adopt(static_cast<UTextView*>(view->clone()));
    EXPECT_TRUE(copy->getEditorRect().equals(Rect(0, 0, 600, 400)));
    // Needed a second time, because the first dialog may have left its size behind, and a
    // remembered size would hide the effect of the rectangle.
    forgetSize();
    measureAndCancel();
    view->mouseDown(UPoint(5, 5));
    EXPECT_FALSE(display().exhausted);
    ASSERT_EQ(dialogs.size(), 2u);
    // The view is only 200 wide and 30 high, so with an empty rectangle the dialog may need more
    // than that, but it must stay below the 600 set later.
    EXPECT_LT(dialogs[0].first, 600) << "over the view's 200";
    EXPECT_EQ(dialogs[1].first, 600) << "the editor rectangle's width";
    EXPECT_GT(dialogs[1].second, 400) << "the rectangle's height and the buttons below";
    EXPECT_GT(dialogs[1].second, dialogs[0].second);
    EXPECT_EQ(text8(view->getName()), "Script");
}

TEST_F(TextViewTest, AFollowingHeightIsLaidOutAgainWhenTheWidthChanges)
{
    auto view = IPtr<UTextView>::adopt(
        new UTextView(URect(0, 0, 400, 10), ConstString(kLongText), UTextView::kAutoHeight, nullptr, 0));
    const int32_t oneLine = view->getHeight();
    // The height passed in is the old one on purpose. The view must replace it with the height of
    // the text wrapped at 120, although its wrapping width is 0.
    view->setFrame(URect(0, 0, 120, oneLine), false);
    EXPECT_EQ(view->getHeight(), measureMultiLineHeight(kLongText, 120, view->getFont()));
    EXPECT_GT(view->getHeight(), oneLine);
}

} // namespace
} // namespace vorn
