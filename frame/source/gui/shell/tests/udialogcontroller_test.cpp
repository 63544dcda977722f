// Tests of the dialog controller: the control that gets the focus by the controller's focus tag
// and the template's buttons, the controller's scheme on the running dialog, and the template's
// content built without a dialog.
#include "gui/shell/udialogcontroller.h"

#include "gui/controls/ucontrol.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using dialogtest::DialogTest;
using dialogtest::ScriptedDisplay;
namespace key = dialogtest::key;

// The three templates hold the same two edits and differ only in their buttons, so a difference in
// focus between them comes from the buttons. The edit names must match the value names the
// controller adds, or the controls would have no tag to be found by.
const char* const kSkin = R"(<skin>
<templates>
  <template name="Tagged" size="0,0,200,80">
    <edit name="second" size="10,10,80,18"/>
    <edit name="third" size="10,40,80,18"/>
  </template>
  <template name="TaggedOk" size="0,0,200,80" buttons="ok|cancel">
    <edit name="second" size="10,10,80,18"/>
    <edit name="third" size="10,40,80,18"/>
  </template>
  <template name="TaggedCancelFirst" size="0,0,200,80" buttons="ok|cancel|cancel-is-default">
    <edit name="second" size="10,10,80,18"/>
    <edit name="third" size="10,40,80,18"/>
  </template>
</templates>
</skin>)";

// Answers the values "second" (tag 2) and "third" (tag 3) and the focus tag it is given.
class TaggedController : public UDialogController
{
public:
    TaggedController(const char* templateName, int32_t focusTag, UScheme* scheme = nullptr)
        : UDialogController(templateName, scheme), focusTag_(focusTag)
    {
        // The tags 2 and 3 are what the tests compare with the tag of the focused control.
        for (auto [name, tag] : {std::pair<const char*, int32_t>{"second", 2}, {"third", 3}})
            addValue(new UStringValue(u""), this, tag, name);
    }
    // Replaces the base class's answer, which is 1.
    int32_t getFocusTag() const override { return focusTag_; }

private:
    int32_t focusTag_;
};

// Answers 0 when there is no dialog, no focus view, a focus view that is no control, or a control
// without a value. The deep type check has to come before the cast.
int32_t focusTagOf(UWindow* dialog)
{
    UView* focus = dialog ? dialog->getFocusView() : nullptr;
    if (!focus || !focus->isTypeOf("UControl", true))
        return 0;
    UValue* value = static_cast<UControl*>(focus)->getValue();
    return value ? value->getTag() : 0;
}

class DialogControllerTest : public DialogTest
{
protected:
    void SetUp() override { ASSERT_TRUE(skin_.installed()); }

    // Runs the controller's dialog and answers the tag of the focus control while it ran.
    int32_t focusWhileRunning(UDialogController& controller)
    {
        // A tag that no case expects and that focusTagOf doesn't use for a missing control, so a
        // step that never ran can't pass for a result.
        int32_t seen = -100;
        then([&] {
            // The tag must be read before Escape is typed, since the dialog and its focus are gone
            // afterwards.
            seen = focusTagOf(ScriptedDisplay::frontModal());
            display().typeKey(key::kEscape);
        });
        controller.runDialog(0, nullptr);
        EXPECT_FALSE(display().exhausted);
        return seen;
    }

    GlobalSkin skin_{kSkin};
};

} // namespace

// Without buttons, or with plain OK and Cancel, the focus tag decides: 3 gives the control with
// tag 3. With cancel-is-default the same focus tag 3 is passed over and the focused control has
// the tag -1.
TEST_F(DialogControllerTest, TheFocusTagPicksTheControlUnlessTheButtonsDecide)
{
    struct Case
    {
        const char* templateName;
        int32_t focusTag;
        int32_t expected;
    };
    const Case cases[] = {
        {"Tagged", 3, 3},
        {"Tagged", 2, 2},
        {"TaggedOk", 3, 3},
        {"TaggedCancelFirst", 3, -1},
    };
    for (const Case& c : cases) {
        IPtr<TaggedController> controller =
            IPtr<TaggedController>::adopt(new TaggedController(c.templateName, c.focusTag));
        EXPECT_EQ(focusWhileRunning(*controller), c.expected) << c.templateName << " " << c.focusTag;
        // The controller outlives its dialog and must not keep a pointer to it after the run.
        EXPECT_EQ(controller->getDialog(), nullptr);
    }
}

// Runs the same template with the focus tags -1 and 1 and compares the two results instead of
// naming a control. The default of 1 thus has to behave like a tag that picks nothing.
TEST_F(DialogControllerTest, TheDefaultFocusTagLeavesTheStandardButtonsTheirOwnFocus)
{
    IPtr<TaggedController> withButtons = IPtr<TaggedController>::adopt(new TaggedController("TaggedOk", 1));
    IPtr<TaggedController> withoutOne = IPtr<TaggedController>::adopt(new TaggedController("TaggedOk", -1));
    const int32_t standard = focusWhileRunning(*withoutOne);
    EXPECT_EQ(focusWhileRunning(*withButtons), standard);
    IPtr<UDialogController> plain = IPtr<UDialogController>::adopt(new UDialogController("TaggedOk"));
    EXPECT_EQ(plain->getFocusTag(), 1);
}

TEST_F(DialogControllerTest, TheControllersSchemeIsTheRunningDialogs)
{
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme());
    IPtr<TaggedController> controller = IPtr<TaggedController>::adopt(new TaggedController("Tagged", 3, scheme));
    EXPECT_EQ(controller->getScheme(), scheme.get());
    UScheme* seen = nullptr;
    then([&] {
        // Escape is typed even if no dialog was found, so that the script still ends the run. The
        // missing scheme then shows in the comparison after it.
        if (UWindow* dialog = ScriptedDisplay::frontModal())
            seen = dialog->getScheme();
        display().typeKey(key::kEscape);
    });
    controller->runDialog(0, nullptr);
    EXPECT_EQ(seen, scheme.get());
    // A clone must carry the same scheme object, not merely an equal one. The clone comes with a
    // reference for the caller, which adopt takes over.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(controller->clone());
    EXPECT_EQ(static_cast<UDialogController*>(copy.get())->getScheme(), scheme.get());
}

TEST_F(DialogControllerTest, TheContentIsBuiltWithoutADialog)
{
    IPtr<TaggedController> controller = IPtr<TaggedController>::adopt(new TaggedController("Tagged", 3));
    EXPECT_NE(controller->getTemplate(), nullptr);
    // The caller owns the content view, as no dialog is there to take it.
    IPtr<UView> content = IPtr<UView>::adopt(controller->createContentView());
    ASSERT_NE(content, nullptr);
    // The width of 200 and the two subviews come straight from the "Tagged" template: its size and
    // its two edits.
    EXPECT_EQ(content->getWidth(), 200);
    EXPECT_EQ(content->countSubViews(), 2);

    IPtr<UDialogController> missing = IPtr<UDialogController>::adopt(new UDialogController("NoSuchTemplate"));
    EXPECT_EQ(missing->getTemplate(), nullptr);
    EXPECT_EQ(missing->createContentView(), nullptr);
    // No step is queued for this call. With an unknown template it has to fail at once instead of
    // entering a modal run.
    EXPECT_FALSE(missing->runDialog(0, nullptr));
}

} // namespace vorn
