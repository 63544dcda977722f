// Tests of the modal dialog driven by posted user input: Return, Escape, clicks and shortcut
// letters end or press as they should, the controller's vetoes hold, the standard layout, and
// nested modal runs.
#include "gui/shell/umodaldialog.h"

#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/os/osdisplay.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uhelpbutton.h"
#include "gui/dialogs/uonlinehelp.h"
#include "storage/fnpath.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/udocwindow.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

using shelltest::AnsweringController;
using shelltest::kVkEscape;
using shelltest::kVkReturn;
using shelltest::kVkTab;
using shelltest::ShellTest;

// Keys and clicks are posted before runModal, which returns only when the dialog has ended and
// handles the waiting input on its way. Each test keeps a reference of its own, so the dialog can
// still be questioned after it has closed and given up the window's reference.
class ModalDialogTest : public ShellTest
{
protected:
    // A dialog of 300 by 100 with the standard OK and Cancel buttons; the test holds a reference.
    IPtr<UModalDialog> makeDialog(int32_t cancelTag = UModalDialog::kCancelTag)
    {
        auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Dialog"));
        IPtr<UModalDialog> held(dialog);
        // Adds the buttons that Return, Escape and the clicks act on. Passing kNoCancelButton as
        // the cancel tag leaves only the action button.
        dialog->makeStandardLayout(UModalDialog::kActionTag, cancelTag, nullptr);
        return held;
    }
    UControl* buttonWithTag(UModalDialog* dialog, int32_t tag) { return dialog->findControlByTag(tag); }
};

// The two similar calls mean different things. isCancelled tells how the modal run ended and is
// false after OK; isCanceled tells that the window itself has been given up, which is true after
// any finished run here, accepted or not.
TEST_F(ModalDialogTest, ReturnPressesTheActionButtonAndAcceptsTheDialog)
{
    IPtr<UModalDialog> dialog = makeDialog();
    pressKey(kVkReturn);
    EXPECT_EQ(dialog->runModal(), UWindow::kModalAccepted);
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_TRUE(dialog->isCanceled());
    EXPECT_FALSE(UDesktop::instance()->containsWindow(dialog));
}

TEST_F(ModalDialogTest, EscapeClosesTheDialogAsCancelled)
{
    IPtr<UModalDialog> dialog = makeDialog();
    pressKey(kVkEscape);
    EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_FALSE(dialog->isOpen());
}

// Each row builds a new dialog, as a dialog that has ended is given up. The button's tag alone
// decides between accepted and cancelled.
TEST_F(ModalDialogTest, ClickingAButtonEndsTheDialogByItsTag)
{
    const struct
    {
        int32_t tag;
        int32_t result;
        bool cancelled;
    } cases[] = {{UModalDialog::kActionTag, UWindow::kModalAccepted, false},
                 {UModalDialog::kCancelTag, UWindow::kModalCancelled, true}};
    for (const auto& c : cases) {
        IPtr<UModalDialog> dialog = makeDialog();
        // Shown before the click, because the click needs the button's place on the screen.
        // runModal then carries on with the dialog that is already open.
        ASSERT_TRUE(dialog->show());
        UControl* button = buttonWithTag(dialog, c.tag);
        ASSERT_NE(button, nullptr) << c.tag;
        click(button);
        EXPECT_EQ(dialog->runModal(), c.result) << c.tag;
        EXPECT_EQ(dialog->isCancelled(), c.cancelled) << c.tag;
    }
}

TEST_F(ModalDialogTest, RunModalTellsTheControllerAndRefusesADocumentWindow)
{
    IPtr<UModalDialog> dialog = makeDialog();
    pressKey(kVkEscape);
    IPtr<AnsweringController> recorderHeld = IPtr<AnsweringController>::adopt(new AnsweringController());
    AnsweringController& recorder = *recorderHeld;
    dialog->setController(static_cast<CmObject*>(&recorder));
    dialog->runModal();
    // Gives the position of the first message with this id, or the length of the list if there is
    // none. The counts are therefore checked before the positions are compared.
    const auto at = [&recorder](const char* id) {
        return std::find(recorder.ids.begin(), recorder.ids.end(), id) - recorder.ids.begin();
    };
    EXPECT_EQ(recorder.count("Window beginModal"), 1);
    EXPECT_EQ(recorder.count("MsgCloseRequest"), 1);
    EXPECT_EQ(recorder.count("Before Close"), 1);
    EXPECT_EQ(recorder.count("Window Canceled"), 0) << "the dialog was shown";
    EXPECT_LT(at("Window beginModal"), at("MsgCloseRequest"));
    EXPECT_LT(at("MsgCloseRequest"), at("Before Close"));

    auto* document = new UDocWindow(URect(), 0, ConstString("Doc"));
    // An empty rectangle makes the document window take a default frame.
    EXPECT_EQ(document->getFrameRect(), URect(50, 50, 500, 400));
    EXPECT_EQ(document->runModal(), UWindow::kModalRefused);
    EXPECT_FALSE(document->isOpen());
    // The refused run neither opened nor ended the window, so the test has to give it up itself.
    // There is no second reference here, so the pointer must not be used after this.
    document->cancel();
}

// An answer of -1 is a veto. Return is stopped at "modal apply", the first Escape at
// "MsgCloseRequest", and only the second Escape closes the dialog, which gives the counts 1 and 2.
TEST_F(ModalDialogTest, ControllerVetoesKeepTheDialogOpen)
{
    IPtr<UModalDialog> dialog = makeDialog();
    IPtr<AnsweringController> controllerHeld = IPtr<AnsweringController>::adopt(new AnsweringController());
    AnsweringController& controller = *controllerHeld;
    controller.answers["modal apply"] = -1;
    controller.answers["MsgCloseRequest"] = -1;
    dialog->setController(static_cast<CmObject*>(&controller));
    // Return and the first Escape are refused; the refusal is lifted before the second Escape.
    controller.reaction = [&controller](FMessage* message) {
        // The count already includes the message being handled, and the answer is looked up after
        // this reaction. The second request is therefore the one that gets 0 and goes through.
        if (message->isId("MsgCloseRequest") && controller.count("MsgCloseRequest") == 2)
            controller.answers["MsgCloseRequest"] = 0;
    };
    pressKey(kVkReturn);
    pressKey(kVkEscape);
    pressKey(kVkEscape);
    EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
    EXPECT_EQ(controller.count("modal apply"), 1);
    EXPECT_EQ(controller.count("MsgCloseRequest"), 2);
    EXPECT_TRUE(dialog->isCancelled());
}

// The given size of 300 by 100 is kept as the area for content, and the button bar is added below
// it: the buttons start one inset under 100 and the dialog ends one inset under the buttons. The
// expected places are computed from the scheme's metrics, so the test holds for other metrics too.
TEST_F(ModalDialogTest, StandardLayoutPlacesTheButtonsAndWidensANarrowDialog)
{
    IPtr<UModalDialog> wide = makeDialog();
    UScheme* scheme = wide->getScheme();
    ASSERT_EQ(scheme, UDelegatingScheme::getDialogScheme());
    UControl* ok = buttonWithTag(wide, UModalDialog::kActionTag);
    UControl* cancel = buttonWithTag(wide, UModalDialog::kCancelTag);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(wide->getWidth(), 300) << "a wide dialog keeps its width";
    EXPECT_EQ(wide->getFocusControl(), ok);
    EXPECT_LT(ok->getFrameRect().right, cancel->getFrameRect().left) << "OK left of Cancel";
    EXPECT_EQ(cancel->getFrameRect().right, 300 - scheme->getMetric(UScheme::kDialogButtonInsetH));
    EXPECT_EQ(ok->getFrameRect().top, 100 + scheme->getMetric(UScheme::kDialogButtonInsetV));
    EXPECT_EQ(wide->getHeight(), ok->getFrameRect().bottom + scheme->getMetric(UScheme::kDialogButtonInsetV));
    EXPECT_EQ(std::string(ok->getName().text8()), "OK");
    EXPECT_EQ(std::string(cancel->getName().text8()), "Cancel");

    auto* narrow = new UModalDialog(URect(0, 0, 60, 40), 0, ConstString("Narrow"));
    IPtr<UModalDialog> held(narrow);
    UPoint first;
    // The last argument receives the top left corner of the first button, so a caller can place
    // more controls beside it.
    narrow->makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kNoCancelButton, nullptr, &first);
    UControl* only = buttonWithTag(narrow, UModalDialog::kActionTag);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(buttonWithTag(narrow, UModalDialog::kCancelTag), nullptr);
    // What is left of the width after the inset on either side and the button itself. A dialog of
    // 60 is widened until this rest is exactly four margins.
    const int32_t freeSpace = narrow->getWidth() - 2 * scheme->getMetric(UScheme::kDialogButtonInsetH) - only->getWidth();
    EXPECT_EQ(freeSpace, 4 * scheme->getMetric(UScheme::kMargin));
    EXPECT_EQ(first, UPoint(only->getFrameRect().left, only->getFrameRect().top));
    narrow->cancel();
    wide->cancel();
}

// The help buttons among the dialog's children.
std::vector<UHelpButton*> helpButtonsOf(const UModalDialog& dialog)
{
    // Looks at direct children only. The pointers are borrowed and are valid as long as the dialog
    // keeps its views.
    std::vector<UHelpButton*> found;
    for (UView* child = dialog.getFirstSubView(); child; child = dialog.getNextSubView(child))
        if (child->isTypeOf("UHelpButton", true))
            found.push_back(static_cast<UHelpButton*>(child));
    return found;
}

// The help is one instance shared by the whole program, so the test sets its state itself: first
// none, then loaded, then none again. The dialogs are laid out under one state or the other, and
// the button is decided at that moment.
TEST_F(ModalDialogTest, AHelpLocatorGetsAHelpButtonAtTheBarsLeftWhileTheHelpExists)
{
    // Drops an instance that an earlier test may have left, since the first part needs the help to
    // be missing.
    UOnlineHelp::releaseInstance();
    auto* without = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Without"));
    IPtr<UModalDialog> heldWithout(without);
    without->makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kCancelTag, u"mixer");
    EXPECT_TRUE(helpButtonsOf(*without).empty()) << "no help, no button";
    // The help id is kept even when no button is made for it.
    EXPECT_EQ(std::string(without->getHelpId().text8()), "mixer");

    // The folder needn't exist: loading from it is enough to create the instance, and the button
    // asks for no more than that.
    UOnlineHelp::loadHelpMap(FNPath(ConstString(u"/nonexistent-help-folder"), kFolder));
    ASSERT_NE(UOnlineHelp::getInstance(), nullptr);
    auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Dialog"));
    IPtr<UModalDialog> held(dialog);
    dialog->makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kCancelTag, u"mixer");
    const std::vector<UHelpButton*> helps = helpButtonsOf(*dialog);
    ASSERT_EQ(helps.size(), 1u);
    UScheme* scheme = dialog->getScheme();
    UControl* ok = buttonWithTag(dialog, UModalDialog::kActionTag);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(std::string(helps[0]->getHelpLocator().text8()), "mixer");
    EXPECT_EQ(helps[0]->getFrameRect().left, scheme->getMetric(UScheme::kDialogButtonInsetH));
    EXPECT_EQ(helps[0]->getFrameRect().top, ok->getFrameRect().top);
    // Attached to the left and bottom, so the help button stays with the button bar when the
    // dialog is resized.
    EXPECT_EQ(helps[0]->getAttachment(), uint32_t(UView::kAttachLeft | UView::kAttachBottom));
    EXPECT_LT(helps[0]->getFrameRect().right, ok->getFrameRect().left);
    auto* empty = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Empty"));
    IPtr<UModalDialog> heldEmpty(empty);
    empty->makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kCancelTag, u"");
    EXPECT_TRUE(helpButtonsOf(*empty).empty()) << "an empty locator gets none";

    auto* bare = new UModalDialog(URect(0, 0, 200, 120), 0, ConstString("Bare"));
    IPtr<UModalDialog> heldBare(bare);
    // Called without the standard layout, so there is no button bar to join. The button goes to
    // the lower left corner, one margin from either edge: in a dialog 120 high its bottom is at
    // 120 less the margin.
    bare->addHelpButton(u"pool");
    const std::vector<UHelpButton*> only = helpButtonsOf(*bare);
    ASSERT_EQ(only.size(), 1u);
    const int32_t margin = scheme->getMetric(UScheme::kMargin);
    EXPECT_EQ(only[0]->getFrameRect(), URect(margin, 120 - margin - scheme->getMetric(UScheme::kButtonHeight),
                                             margin + scheme->getMetric(UScheme::kButtonWidth), 120 - margin));
    // Also leaves the shared state empty for the tests that follow. The button made before stays,
    // which is why the count below is still 1 and not 0.
    UOnlineHelp::releaseInstance();
    bare->addHelpButton(u"pool");
    EXPECT_EQ(helpButtonsOf(*bare).size(), 1u) << "without the help nothing is added";
    without->cancel();
    dialog->cancel();
    empty->cancel();
    bare->cancel();
}

// The dialog asks its controller for a button's name, and the controller answers by writing into
// the message itself. Only the action button gets an answer here, so it reads "Save" while the
// other keeps its usual "Cancel".
TEST_F(ModalDialogTest, ControllerNamesTheButtonsAndLendsTheirValues)
{
    auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Named"));
    IPtr<UModalDialog> held(dialog);
    IPtr<AnsweringController> controllerHeld = IPtr<AnsweringController>::adopt(new AnsweringController());
    AnsweringController& controller = *controllerHeld;
    // The message counts as answered through this return value; the name itself travels in the
    // message's "ActionButtonName" string, which the reaction fills in.
    controller.answers["EnquireActionButtonName"] = 1;
    controller.reaction = [](FMessage* message) {
        if (message->isId("EnquireActionButtonName"))
            message->setString("ActionButtonName", u"Save");
    };
    // Must come before the layout, because the names are asked for while the buttons are being
    // made.
    dialog->setController(static_cast<CmObject*>(&controller));
    dialog->makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kCancelTag, nullptr);
    ASSERT_NE(dialog->getFocusControl(), nullptr);
    EXPECT_EQ(std::string(dialog->getFocusControl()->getName().text8()), "Save");
    UControl* cancel = dialog->findControlByTag(UModalDialog::kCancelTag);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(std::string(cancel->getName().text8()), "Cancel");
    dialog->cancel();
}

// A button of a dialog's own, titled as given.
UControl* addButton(UModalDialog* dialog, const char16_t* title, const URect& frame)
{
    // No value is passed in. The button then has one of its own, which the tests reach through
    // getValue.
    UControl* button = dialog->createButton(nullptr, title);
    button->setFrame(frame, false);
    dialog->addView(button);
    return button;
}

// A press that never gets its release must not stay pending in the button. If it did, the later
// release over the button would count as a click, although that press began beside it.
TEST_F(ModalDialogTest, ItsOwnButtonEndsAPressWhoseDialogHidBeforeTheReleaseUnclicked)
{
    // A scheme that makes no text button, so that the dialog makes its own.
    class ButtonlessScheme : public UScheme
    {
    public:
        UControl* createControl(int32_t kind, const URect& frame, int32_t style, UValue* value,
                                const char16_t* title) override
        {
            // Refuses only the text button and leaves the other kinds to the base class. The
            // refusal makes createButton fall back to the dialog's own button, which is the one
            // under test.
            return kind == kTextButtonControl ? nullptr : UScheme::createControl(kind, frame, style, value, title);
        }
    };
    auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Press"));
    IPtr<UModalDialog> held(dialog);
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new ButtonlessScheme());
    // Has to precede createButton, which asks the dialog's scheme for the control.
    dialog->setScheme(scheme.get());
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    UControl* button = dialog->createButton(value.get(), u"Go");
    ASSERT_STRNE(button->className(), "UTextButton");
    button->setFrame(URect(100, 40, 180, 60), false);
    dialog->addView(button);
    ASSERT_TRUE(dialog->show());
    // Turns a point of the button into a point on the screen, by way of the window. localToWindow
    // changes the point in place.
    auto screenOf = [&](int32_t x, int32_t y) {
        UPoint p(x, y);
        button->localToWindow(p);
        return dialog->clientToScreen(Point(p.x, p.y));
    };
    // The dialog hides while the button is held, so that the release goes elsewhere.
    display().injectMouseMove(screenOf(10, 10));
    display().injectMouseButton(screenOf(10, 10), OsButton::kLeft, true);
    // Hides the dialog between press and release, so the button sees the press but not its end.
    ASSERT_TRUE(dialog->hide());
    display().injectMouseButton(screenOf(10, 10), OsButton::kLeft, false);
    ASSERT_TRUE(dialog->show());
    // Shown again: a press beside the button released over it is no click of the button.
    display().injectMouseMove(screenOf(-40, 10));
    // The button starts at x 100 in the dialog, so -40 from its edge is x 60, clearly beside it.
    display().injectMouseButton(screenOf(-40, 10), OsButton::kLeft, true);
    display().injectMouseMove(screenOf(10, 10));
    display().injectMouseButton(screenOf(10, 10), OsButton::kLeft, false);
    // The value must still be 0. No event loop is run in this test, so the injected input has been
    // handled by the time this is read.
    EXPECT_EQ(value->getInt(), 0);
    display().injectMouseButton(screenOf(10, 10), OsButton::kLeft, true);
    display().injectMouseButton(screenOf(10, 10), OsButton::kLeft, false);
    EXPECT_EQ(value->getInt(), 1) << "the next click clicks";
    dialog->cancel();
}

// Each title gets its first letter that is still free: "Save" takes s, "Set" finds s taken and
// gets e, and "123" has no letter to give. The focus goes to "123" at (10, 60), which is in the
// lower row with "Set" at (100, 60) but further left.
TEST_F(ModalDialogTest, ShowGivesShortcutsAndTheLowestLeftmostFocusControl)
{
    auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Keys"));
    IPtr<UModalDialog> held(dialog);
    UControl* save = addButton(dialog, u"Save", URect(10, 10, 90, 30));
    UControl* set = addButton(dialog, u"Set", URect(100, 60, 180, 80));
    UControl* digits = addButton(dialog, u"123", URect(10, 60, 90, 80));
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(dialog->getFocusControl(), digits) << "lowest, then leftmost";
    EXPECT_TRUE(digits->hasDefaultLook());
    UKeyCode key;
    ASSERT_TRUE(save->getShortcutKey(key));
    EXPECT_EQ(key.character, u's');
    ASSERT_TRUE(set->getShortcutKey(key));
    EXPECT_EQ(key.character, u'e');
    EXPECT_FALSE(digits->getShortcutKey(key)) << "a title of digits only gets no letter";
    EXPECT_EQ(UDesktop::instance()->getFocusView(), digits);

    // The shortcut presses the control momentarily.
    std::vector<int32_t> edits;
    IPtr<AnsweringController> targetHeld = IPtr<AnsweringController>::adopt(new AnsweringController());
    AnsweringController& target = *targetHeld;
    // Records the value at the moment of each reported change, so a press that came and went is
    // visible although the value is back at 0 afterwards.
    target.changed = [&edits](CmObject* object) { edits.push_back(static_cast<UValue*>(object)->getInt()); };
    set->getValue()->setController(&target, 7, false);
    EXPECT_TRUE(dialog->keyDown(UKeyCode(u'e', UKeyType::kNone, 0)));
    // Exactly one entry, the maximum: the press is reported, and the return to 0 is not.
    EXPECT_EQ(edits, std::vector<int32_t>{set->getValue()->getMax()});
    EXPECT_EQ(set->getValue()->getInt(), 0);
    dialog->cancel();
}

// By position "Bottom" would get the focus, so the mark is what makes the difference. Showing the
// dialog uses the mark up, so it serves for one choice of focus only.
TEST_F(ModalDialogTest, MarkedDefaultControlWinsTheFocusAndLosesTheMark)
{
    auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Marked"));
    IPtr<UModalDialog> held(dialog);
    UControl* top = addButton(dialog, u"Top", URect(10, 10, 90, 30));
    addButton(dialog, u"Bottom", URect(10, 60, 90, 80));
    top->setDefaultControl(true);
    ASSERT_TRUE(top->isDefaultControl());
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(dialog->getFocusControl(), top);
    EXPECT_FALSE(top->isDefaultControl());
    dialog->cancel();
}

// The focus messages are sent by hand, so the marks can be followed without moving the real
// keyboard focus. The mark goes from OK to Cancel, leaves Cancel when it loses the focus, and
// returns to OK.
TEST_F(ModalDialogTest, FocusMarksFollowTheKeyboardFocus)
{
    IPtr<UModalDialog> dialog = makeDialog();
    UControl* ok = buttonWithTag(dialog, UModalDialog::kActionTag);
    UControl* cancel = buttonWithTag(dialog, UModalDialog::kCancelTag);
    ASSERT_TRUE(ok->hasDefaultLook());
    FMessage take("OnViewTakeFocus");
    take.setObject("View", cancel, false);
    EXPECT_EQ(dialog->notify(&take), 1);
    EXPECT_FALSE(ok->hasDefaultLook());
    EXPECT_TRUE(cancel->hasDefaultLook());
    FMessage lose("OnViewLooseFocus");
    lose.setObject("View", cancel, false);
    EXPECT_EQ(dialog->notify(&lose), 1);
    EXPECT_FALSE(cancel->hasDefaultLook());
    // This message carries no "View", so no control claims the focus. The dialog then falls back
    // on its focus control, which stayed OK all along.
    FMessage other("OnViewTakeFocus");
    EXPECT_EQ(dialog->notify(&other), 1);
    EXPECT_TRUE(ok->hasDefaultLook()) << "the focus control gets the mark back";
    EXPECT_EQ(dialog->getFocusControl(), ok);
    dialog->cancel();
}

// A control that carries the dialog-focus mark through the mark operations alone and logs each
// change as "title on" or "title off".
class MarkedControl : public UControl
{
public:
    MarkedControl(const URect& frame, const char* title, std::vector<std::string>& log)
        : UControl(frame, ConstString(title), nullptr, 0), title_(title), log_(log)
    {
        // Without this the control would be left out when Tab looks for the next one.
        setWantsFocus(true);
    }
    void setDialogFocus(bool on) override
    {
        mark_ = on;
        // Writes one entry for every call, so the log shows the order of the calls and would also
        // show a repeated one.
        log_.push_back(title_ + (on ? " on" : " off"));
    }
    bool hasDialogFocus() const override { return mark_; }
    bool acceptsDialogFocus() const override { return true; }

private:
    std::string title_;
    // Only a reference, so the log must outlive the control. The test declares it before the
    // dialog, which makes it the last to be destroyed.
    std::vector<std::string>& log_;
    bool mark_ = false;
};

// Opening marks "Low", and Tab takes the mark from it before giving it to "Top", so two controls
// are never marked at once.
TEST_F(ModalDialogTest, TabMovesTheDialogFocusMarkWithTheKeyboardFocus)
{
    std::vector<std::string> log;
    auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Marks"));
    IPtr<UModalDialog> held(dialog);
    auto* top = new MarkedControl(URect(10, 10, 90, 30), "Top", log);
    auto* low = new MarkedControl(URect(10, 60, 90, 80), "Low", log);
    dialog->addView(top);
    dialog->addView(low);
    pressKey(kVkTab);
    pressKey(kVkEscape);
    EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
    // Tab moved the mark and the keyboard focus, but the dialog's focus control is still the one
    // chosen on opening.
    EXPECT_EQ(dialog->getFocusControl(), low) << "the lowest control is the focus control";
    // Makes sure that three entries exist before they are copied out. Only these are compared, as
    // closing the dialog may add more.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
              (std::vector<std::string>{"Low on", "Low off", "Top on"}))
        << "the focus control is marked, then the mark follows Tab to the other control";
}

// Sends the two messages to a dialog that was never opened, to show that they only record the
// outcome. Closing is a separate step, and the later message overwrites the earlier one.
TEST_F(ModalDialogTest, ModalResultFlagFollowsModalOkAndCancel)
{
    IPtr<UModalDialog> dialog = makeDialog();
    FMessage ok("modal ok");
    FMessage cancel("modal cancel");
    EXPECT_EQ(dialog->notify(&ok), 1);
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_EQ(dialog->notify(&cancel), 1);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_FALSE(dialog->isOpen()) << "the messages do not close it";
    dialog->cancel();
}

// All three keys are queued up front, and the innermost running dialog takes the next one. The
// first Return presses Open, the second is used up by the inner dialog, and Escape is left for the
// runner once the inner run is over.
TEST_F(ModalDialogTest, NestedModalRunsEndInnermostFirst)
{
    IPtr<UModalDialog> outer = makeDialog();
    IPtr<UModalDialog> inner = makeDialog();
    std::vector<std::string> order;
    // The outer dialog's single button runs the inner dialog.
    auto* runner = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Runner"));
    IPtr<UModalDialog> runnerHeld(runner);
    IPtr<AnsweringController> openerHeld = IPtr<AnsweringController>::adopt(new AnsweringController());
    AnsweringController& opener = *openerHeld;
    UControl* open = runner->createButton(nullptr, u"Open");
    // Pressing Open changes the button's value, and that change is what calls the opener below.
    open->getValue()->setController(&opener, 5, false);
    runner->addView(open);
    opener.changed = [&](CmObject*) {
        order.push_back("inner starts");
        // Runs inside the runner's own event loop: this call doesn't return until the inner dialog
        // has ended, and the runner handles no input of its own until then.
        int32_t result = inner->runModal();
        order.push_back(result == UWindow::kModalAccepted ? "inner accepted" : "inner cancelled");
    };
    pressKey(kVkReturn); // presses Open: the inner run starts
    pressKey(kVkReturn); // accepts the inner dialog
    pressKey(kVkEscape); // cancels the runner
    int32_t result = runner->runModal();
    order.push_back(result == UWindow::kModalCancelled ? "runner cancelled" : "runner accepted");
    EXPECT_EQ(order, (std::vector<std::string>{"inner starts", "inner accepted", "runner cancelled"}));
    // Both counts must be back at 0. A run that forgot to undo its part would leave the rest of
    // the program believing a modal dialog is still up.
    EXPECT_EQ(UDesktop::instance()->getNativeModalCount(), 0);
    EXPECT_EQ(UEventLoop::instance().countLocalLoops(), 0);
    // This dialog was built but never run, so it has to be given up by hand. The other two were
    // given up when their runs ended.
    outer->cancel();
}

// When a modal run ends, the keyboard focus goes back to the window that had it before, as the
// window system would give it to the dialog's owner: a display without a window manager
// leaves it nowhere when the dialog goes, and keys would reach no window until a click.
TEST_F(ModalDialogTest, TheFocusGoesBackToTheWindowThatHadItWhenTheRunEnds)
{
    auto* document = new UDocWindow(URect(0, 0, 400, 300), 0, ConstString("Doc"));
    IPtr<UDocWindow> documentHeld(document);
    ASSERT_TRUE(document->show());
    document->activate();
    OsWindow* native = document->getNativeWindow();
    ASSERT_NE(native, nullptr);
    // A precondition, asserted so that the checks after the run mean that the focus came back and
    // not that it had been somewhere else all the time.
    ASSERT_EQ(display().focusWindow(), native);
    // Cancelling and accepting are both tried, as the focus must come back whichever way the run
    // ends.
    const uint8_t endings[] = {kVkEscape, kVkReturn};
    for (const uint8_t key : endings) {
        SCOPED_TRACE(int(key));
        IPtr<UModalDialog> dialog = makeDialog();
        pressKey(key);
        dialog->runModal();
        EXPECT_EQ(display().focusWindow(), native);
        // The display's view and the program's own view are both compared, as the two are kept
        // separately and could disagree after a run.
        EXPECT_EQ(display().activeWindow(), native);
        EXPECT_TRUE(document->isActive());
        EXPECT_EQ(UDesktop::instance()->getActiveWindow(), document);
    }
    document->cancel();
}

// The close is only posted, so the dialog is still open when runModal starts. The run then meets
// the waiting request and ends as cancelled, just as with Escape.
TEST_F(ModalDialogTest, PostedCloseEndsTheRun)
{
    IPtr<UModalDialog> dialog = makeDialog();
    ASSERT_TRUE(dialog->show());
    EXPECT_TRUE(dialog->postClose());
    EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
    EXPECT_FALSE(dialog->isOpen());
}

// A window without a brush of its own takes the background from its scheme, and one set explicitly
// wins over it. Panels and dialogs are checked side by side because they ask different schemes for
// different brushes.
TEST_F(ModalDialogTest, PanelsAndDialogsDrawWithTheirSchemeBrushUnlessGivenOne)
{
    auto* panel = new UPanel(URect(0, 0, 100, 100), 0, ConstString("Panel"));
    IPtr<UPanel> panelHeld(panel);
    EXPECT_EQ(panel->getWindowKind(), 1);
    UScheme* panelScheme = UDelegatingScheme::getPanelScheme();
    // A panel scheme may not be set, in which case the panel has to use the default scheme.
    EXPECT_EQ(panel->getScheme(), panelScheme ? panelScheme : UDelegatingScheme::getDefaultScheme());
    EXPECT_TRUE(panel->getBackgroundBrush().getColor().equals(panel->getScheme()->getBrush(UScheme::kPanelBack).getColor()));
    IPtr<UModalDialog> dialog = makeDialog();
    EXPECT_EQ(dialog->getWindowKind(), 2);
    // Masks the flags first, so further style bits on the dialog don't matter as long as the whole
    // dialog style is there.
    EXPECT_EQ(dialog->getStyleFlags() & UModalDialog::kDialogStyle, UModalDialog::kDialogStyle);
    EXPECT_TRUE(dialog->getBackgroundBrush().getColor().equals(dialog->getScheme()->getBrush(UScheme::kDialogBack).getColor()));
    const UColor own(uint32_t(0x123456));
    dialog->setBackgroundBrush(UBrush(own));
    panel->setBackgroundBrush(UBrush(own));
    EXPECT_TRUE(dialog->getBackgroundBrush().getColor().equals(own));
    EXPECT_TRUE(panel->getBackgroundBrush().getColor().equals(own));
    dialog->cancel();
    panel->cancel();
}

// The controller answers 7 and 9 so that each result shows where it came from. "Command" gives 0
// without an owner and 7 with one, while "ContextMenu" gives 0 and never the 9 that the owner's
// controller has ready.
TEST_F(ModalDialogTest, NonModalDialogForwardsUnhandledMessagesToItsOwnerButNeverContextMenu)
{
    IPtr<AnsweringController> ownerControllerHeld = IPtr<AnsweringController>::adopt(new AnsweringController());
    AnsweringController& ownerController = *ownerControllerHeld;
    ownerController.answers["Command"] = 7;
    ownerController.answers["ContextMenu"] = 9;
    auto* owner = new UDocWindow(URect(0, 0, 100, 100), 0, ConstString("Owner"));
    owner->setController(static_cast<CmObject*>(&ownerController));
    auto* dialog = new UDialog(URect(0, 0, 100, 100), 0, ConstString("Dialog"));
    IPtr<UDialog> held(dialog);
    EXPECT_EQ(dialog->getStyleFlags(), UDialog::kDialogStyle);
    EXPECT_EQ(dialog->getScheme(), UDelegatingScheme::getDialogScheme());
    FMessage command("Command");
    EXPECT_EQ(dialog->notify(&command), 0) << "no owner yet";
    // Makes the document window the dialog's owner. From here on, messages the dialog doesn't
    // handle go there, and the dialog is cancelled along with it.
    owner->addChildWindow(dialog);
    EXPECT_EQ(dialog->getParentWindow(), owner);
    EXPECT_EQ(dialog->notify(&command), 7);
    FMessage context("ContextMenu");
    EXPECT_EQ(dialog->notify(&context), 0);
    // A plain UDialog refuses a modal run just as the document window does, so the call returns at
    // once without a key being queued.
    EXPECT_EQ(dialog->runModal(), UWindow::kModalRefused);
    // The owner must not be used after this, as the test holds no reference to it. The dialog can
    // still be asked because the test holds one to that.
    owner->cancel();
    EXPECT_TRUE(dialog->isCanceled()) << "cancelling a window cancels its children";
}

} // namespace

} // namespace vorn
