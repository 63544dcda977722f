// Tests of the progress dialogs built from the skin's templates: the window style and size, the
// views the dialog takes from the template, its hidden Abort button, the value container as the
// template's controller, and the default layout for a template that is missing.
#include "gui/controls/uprogressdialog.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/ucustomprogressbar.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {

namespace {

// A progress bar for "control" elements of this class, on the controller's value of its name.
UView* createTemplateBar(FTagNode* element, IController* controller)
{
    // The element's name is the key into the dialog's values, so name="progress" in the skin
    // yields the object that getDialogValue(kProgressTag) also returns. Without a controller the
    // bar is made with no value.
    UValue* value = controller ? controller->getValue(element->getName().text8()) : nullptr;
    // The cast relies on being called for view elements of a template, which carry a rectangle.
    // The bar starts with style 0, so the flag word that the tests read back as its style is set
    // by the dialog afterwards.
    return new UCustomProgressBar(URect(static_cast<FViewNode*>(element)->getRect()), value, 0);
}

// Registration runs during static initialization, before any test starts. The name must equal the
// class attribute used in kSkin.
const bool kBarRegistered = registerControlClass("ProgressTemplateBar", createTemplateBar);

// The template names are the class names of the two dialogs. Their sizes, 300 x 90 and 320 x 120,
// differ from each other and from the default 400 x 140, so a width tells which layout was used.
// Only the first template has an "abort" button.
const char* const kSkin = R"(<skin>
<templates>
  <template name="UProgressDialog" size="0,0,300,90" style="dialogstyle|noerase">
    <text name="info" size="10,10,280,16"/>
    <control class="ProgressTemplateBar" name="progress" size="10,30,280,16"/>
    <button name="abort" title="Stop" size="200,60,90,22"/>
  </template>
  <template name="UMultiStepProgressDialog" size="0,0,320,120">
    <control class="ProgressTemplateBar" name="progress" size="10,30,300,16"/>
    <control class="ProgressTemplateBar" name="stepprogress" size="10,60,300,16"/>
  </template>
</templates>
</skin>)";

// This skin parses without error but has no template named after a dialog, so only the lookup by
// name comes up empty.
const char* const kOtherSkin = R"(<skin>
<templates>
  <template name="Unrelated" size="0,0,10,10"/>
</templates>
</skin>)";

// Puts a skin on the global wizard and gives the wizard its description back afterwards.
class ProgressTemplateTest : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kBarRegistered);
        UIWizard* wizard = UIWizard::getGlobal();
        ASSERT_NE(wizard, nullptr);
        previous_ = wizard->getDescription();
        // The reference is taken before useSkin replaces the description, so the old one outlives
        // its time off the wizard.
        if (previous_)
            previous_->addRef();
        useSkin(kSkin);
    }
    void TearDown() override
    {
        // The dialog is cancelled while the skin it was built from is still set. The pointer is
        // null when a test stopped before making one.
        if (dialog_)
            dialog_->cancel();
        if (UIWizard* wizard = UIWizard::getGlobal())
            wizard->setDescription(previous_);
        // The fixture's own reference goes last, after the wizard has the description again.
        if (previous_)
            previous_->release();
    }

    // A failed ASSERT returns from this helper alone. As the last call in SetUp it still keeps the
    // test body from running, because the fatal failure is recorded.
    void useSkin(const char* xml)
    {
        UIDescriptionParser parser(xml, int32_t(std::strlen(xml)));
        ASSERT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        ASSERT_NE(description, nullptr);
        UIWizard::getGlobal()->setDescription(description);
        // This gives up the reference that takeDescription handed over; the wizard's own keeps the
        // description alive for the test.
        description->release();
    }

    UProgressDialog* dialog_ = nullptr;
    UIDescription* previous_ = nullptr;
};

} // namespace

TEST_F(ProgressTemplateTest, TheTemplateGivesStyleSizeAndTheProgressControl)
{
    dialog_ = new UProgressDialog(nullptr, nullptr, UProgressDialog::kNoPercentage);
    ASSERT_NE(dialog_->getTemplateView(), nullptr);
    EXPECT_EQ(dialog_->getStyleFlags() & 0x200u, 0x200u) << "the template's window style";
    EXPECT_EQ(dialog_->getWidth(), 300);
    EXPECT_EQ(dialog_->getHeight(), 90);
    UControl* bar = dialog_->getProgressControl();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(std::string(bar->getName().text8()), "progress");
    // The bar found its value by name through the controller, the dialog finds it by tag, and both
    // must reach one object. That is why setProgress(4) below can be read from the bar.
    EXPECT_EQ(bar->getValue(), dialog_->getDialogValue(UProgressDialog::kProgressTag));
    EXPECT_EQ(bar->getStyle(), uint32_t(UProgressDialog::kNoPercentage)) << "the flag word as its style";
    dialog_->setProgressRange(10);
    dialog_->setProgress(4);
    EXPECT_EQ(bar->getValue()->getInt(), 4);

    UView* abort = dialog_->getCancelButton();
    ASSERT_NE(abort, nullptr);
    EXPECT_FALSE(abort->isVisible()) << "hidden without a cancel flag";
    EXPECT_EQ(dialog_->getAbortButton(), nullptr);
    EXPECT_FALSE(dialog_->getValues()->testCondition("canCancel"));
    bool flag = true;
    dialog_->setCancelFlag(&flag);
    EXPECT_TRUE(abort->isVisible());
    EXPECT_EQ(dialog_->getAbortButton(), nullptr) << "no default button beside the template's";
    EXPECT_TRUE(dialog_->getValues()->testCondition("canCancel"));
}

TEST_F(ProgressTemplateTest, TheTemplatesAbortButtonCancels)
{
    // The flag starts as true so that the next check proves the constructor clears it.
    bool flag = true;
    dialog_ = new UProgressDialog(nullptr, &flag, 0);
    EXPECT_FALSE(flag);
    UView* abort = dialog_->getCancelButton();
    ASSERT_NE(abort, nullptr);
    EXPECT_TRUE(abort->isVisible()) << "a cancel flag from the start shows it";
    ASSERT_TRUE(abort->isTypeOf("UControl", true));
    UValue* value = static_cast<UControl*>(abort)->getValue();
    ASSERT_EQ(value, dialog_->getDialogValue(UProgressDialog::kAbortTag));
    // Setting the button's value takes the place of a click. No deferred flush follows, so the
    // cancel must take effect within this call.
    value->setInt(1, true);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(dialog_->isCanceled());
}

TEST_F(ProgressTemplateTest, TheMultiStepTemplateGivesTheStepBar)
{
    // The base pointer lets TearDown cancel the dialog, while the derived one below reaches the
    // step bar.
    dialog_ = new UMultiStepProgressDialog(nullptr, nullptr, UProgressDialog::kFramed);
    auto* multi = static_cast<UMultiStepProgressDialog*>(dialog_);
    ASSERT_NE(multi->getTemplateView(), nullptr);
    EXPECT_EQ(multi->getWidth(), 320);
    UControl* step = multi->getStepProgressControl();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(std::string(step->getName().text8()), "stepprogress");
    EXPECT_EQ(step->getValue(), multi->getDialogValue(UProgressDialog::kStepProgressTag));
    EXPECT_EQ(step->getStyle(), uint32_t(UProgressDialog::kFramed));
    EXPECT_EQ(multi->getCancelButton(), nullptr);
    bool flag = false;
    // With no "abort" view in the template, the dialog has no cancel button until a flag gives it
    // something to cancel.
    multi->setCancelFlag(&flag);
    EXPECT_NE(multi->getAbortButton(), nullptr) << "a template without \"abort\" gets the default button";
}

TEST_F(ProgressTemplateTest, WithoutItsTemplateTheDefaultLayoutIsBuilt)
{
    // The skin is changed before the dialog is made, since the constructor picks the layout.
    // SetUp's saved description is untouched, so TearDown still restores the one found at the
    // start.
    useSkin(kOtherSkin);
    dialog_ = new UProgressDialog(nullptr, nullptr, 0);
    EXPECT_EQ(dialog_->getTemplateView(), nullptr);
    EXPECT_EQ(dialog_->getWidth(), 400);
    EXPECT_EQ(dialog_->getHeight(), 140);
    EXPECT_EQ(dialog_->getStyleFlags() & UProgressDialog::kWindowStyle, UProgressDialog::kWindowStyle);
    ASSERT_NE(dialog_->getProgressControl(), nullptr);
    EXPECT_EQ(dialog_->getProgressControl()->getParent(), dialog_);
}

} // namespace vorn
