// Tests of Escape and Return in a skin-template dialog driven as a user would: click the text
// field, type, press the keys, and see the dialog's answer and the field's value.
#include "gui/shell/udialogcontroller.h"

#include "gui/controls/utextedit.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using dialogtest::DialogTest;
using dialogtest::ScriptedDisplay;
namespace key = dialogtest::key;

const char* const kSkin = R"(<skin>
<templates>
  <template name="AskName" size="0,0,220,60" buttons="ok|cancel">
    <edit name="name" size="10,10,120,18"/>
  </template>
</templates>
</skin>)";

// Answers the value "name", which starts as "Old".
class NameController : public UDialogController
{
public:
    NameController() : UDialogController("AskName") { addValue(new UStringValue(u"Old"), this, 2, "name"); }

    std::string name()
    {
        String text;
        getValue("name")->toString(text);
        return text.text8();
    }
};

// The text edit of the front dialog, null when there is none.
UTextEdit* frontField()
{
    UWindow* dialog = ScriptedDisplay::frontModal();
    if (!dialog)
        return nullptr;
    CmArray found;
    dialog->collectSubViewsOfType("UTextEdit", found, true);
    return found.count() == 1 ? static_cast<UTextEdit*>(found.at(0)) : nullptr;
}

class TemplateDialogKeysTest : public DialogTest
{
protected:
    void SetUp() override { ASSERT_TRUE(skin_.installed()); }

    // Clicks into the dialog's field and types the text.
    void clickFieldAndType(const std::string& text)
    {
        then([this] {
            UTextEdit* field = frontField();
            ASSERT_NE(field, nullptr);
            UPoint centre(field->getWidth() / 2, field->getHeight() / 2);
            field->localToWindow(centre);
            display().clickAt(field->getWindow(), Point(centre.x, centre.y));
        });
        then([this, text] {
            UTextEdit* field = frontField();
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->isEditing()) << "the click opened the field";
            display().typeText(text);
        });
    }
    // Presses the key while the dialog is still open; records whether it was.
    void pressWhileOpen(uint8_t virtualKey, bool& open)
    {
        then([this, virtualKey, &open] {
            open = ScriptedDisplay::frontModal() != nullptr;
            if (open)
                display().typeKey(virtualKey);
        });
    }

    GlobalSkin skin_{kSkin};
    IPtr<NameController> controller_ = IPtr<NameController>::adopt(new NameController);
};

} // namespace

TEST_F(TemplateDialogKeysTest, EscapeEndsTheEditThenASecondEscapeCancelsTheDialog)
{
    bool openForFirst = false;
    bool openForSecond = false;
    bool editingAfterFirst = true;
    clickFieldAndType("New");
    pressWhileOpen(key::kEscape, openForFirst);
    then([&editingAfterFirst] {
        UTextEdit* field = frontField();
        editingAfterFirst = field && field->isEditing();
    });
    pressWhileOpen(key::kEscape, openForSecond);
    EXPECT_FALSE(controller_->runDialog(0, nullptr)) << "Escape cancels";
    EXPECT_TRUE(openForFirst);
    EXPECT_FALSE(editingAfterFirst) << "the first Escape ended the edit";
    EXPECT_TRUE(openForSecond) << "the first Escape only ended the edit";
    EXPECT_EQ(controller_->name(), "Old") << "Escape commits nothing";
    EXPECT_FALSE(display().exhausted) << "the second Escape closed the dialog";
}

TEST_F(TemplateDialogKeysTest, ReturnCommitsTheFieldAndConfirmsTheDialog)
{
    // The template's own style: the first Return ends the edit, the second presses OK. A style
    // that passes Return on to the dialog confirms it with the first.
    const struct
    {
        uint32_t style;
        int returns;
    } cases[] = {{0, 2}, {UModalDialog::kPassReturnToDialog, 1}};
    for (const auto& c : cases) {
        IPtr<NameController> controller = IPtr<NameController>::adopt(new NameController);
        bool openForFirst = false;
        bool openForSecond = false;
        std::string committedBeforeSecond;
        clickFieldAndType("New");
        pressWhileOpen(key::kReturn, openForFirst);
        then([&] {
            committedBeforeSecond = controller->name();
            openForSecond = ScriptedDisplay::frontModal() != nullptr;
            if (openForSecond)
                display().typeKey(key::kReturn);
        });
        EXPECT_TRUE(controller->runDialog(c.style, nullptr)) << "Return confirms, style " << c.style;
        EXPECT_TRUE(openForFirst) << c.style;
        EXPECT_EQ(openForSecond, c.returns == 2) << c.style;
        if (c.returns == 2) {
            EXPECT_EQ(committedBeforeSecond, "New") << "the first Return committed the typed text";
        }
        EXPECT_EQ(controller->name(), "New") << c.style;
        EXPECT_FALSE(display().exhausted) << c.style;
        display().steps.clear();
        display().exhausted = false;
    }
}

} // namespace vorn
