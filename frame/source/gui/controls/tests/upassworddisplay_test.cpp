// Tests of the password display: drawn masked, read unmasked, the password style, and the
// "password" control class of skins.
#include "gui/controls/upassworddisplay.h"

#include "gui/os/win/udrawport.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

// The pixels a text edit draws for its text.
std::vector<uint32_t> drawnPixels(UTextEdit& edit)
{
    DrawingCanvas canvas(edit.getWidth(), edit.getHeight());
    // White, so that the dark text shows.
    canvas.bitmap->fill(UColor(uint32_t(0xFFFFFF)));
    {
        UDrawPort port(canvas.view);
        edit.drawText(port, URect(0, 0, edit.getWidth(), edit.getHeight()));
    }
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < edit.getHeight(); ++y)
        for (int32_t x = 0; x < edit.getWidth(); ++x)
            pixels.push_back(canvas.rgb(x, y));
    return pixels;
}

TEST(UPasswordDisplay, DrawsOneAsteriskPerCharacterAndAnswersTheRealText)
{
    IPtr<UPasswordDisplay> secret =
        IPtr<UPasswordDisplay>::adopt(new UPasswordDisplay(URect(0, 0, 80, 20), 0, "abc", ConstString(""), 0));
    IPtr<UTextEdit> stars = IPtr<UTextEdit>::adopt(new UTextEdit(URect(0, 0, 80, 20), 0, "***", ConstString(""), 0));
    IPtr<UTextEdit> plain = IPtr<UTextEdit>::adopt(new UTextEdit(URect(0, 0, 80, 20), 0, "abc", ConstString(""), 0));
    const std::vector<uint32_t> masked = drawnPixels(*secret);
    ASSERT_NE(std::count(masked.begin(), masked.end(), 0xFFFFFFu), int64_t(masked.size())) << "something is drawn";
    EXPECT_EQ(masked, drawnPixels(*stars));
    EXPECT_NE(masked, drawnPixels(*plain));

    String text;
    secret->getText(text);
    text.toMultiByte();
    EXPECT_STREQ(text.text8(), "abc") << "outside drawing the text is as typed";
    EXPECT_TRUE(secret->masksText());
    EXPECT_TRUE(secret->getStyle() & UPasswordDisplay::kPasswordStyle);
    EXPECT_TRUE(secret->isTypeOf("UTextEdit"));
    EXPECT_STREQ(secret->className(), "UPasswordDisplay");

    IPtr<UPasswordDisplay> empty =
        IPtr<UPasswordDisplay>::adopt(new UPasswordDisplay(URect(0, 0, 80, 20), 0, "", ConstString(""), 0));
    IPtr<UTextEdit> blank = IPtr<UTextEdit>::adopt(new UTextEdit(URect(0, 0, 80, 20), 0, "", ConstString(""), 0));
    EXPECT_EQ(drawnPixels(*empty), drawnPixels(*blank));
}

// A character of several units (an emoji's surrogate pair, a letter with its combining accent, an
// emoji with its skin tone, a flag) is one character, drawn as one asterisk; a regional indicator
// left over after a flag is one of its own.
TEST(UPasswordDisplay, DrawsOneAsteriskForACharacterOfSeveralUnits)
{
    const struct
    {
        std::u16string text;
        const char* stars;
    } cases[] = {
        {u"a\U0001F511", "**"},
        {u"e\u0301x", "**"},
        {u"\U0001F44D\U0001F3FDab", "***"},
        {u"\U0001F1E9\U0001F1EA\U0001F1EBx", "***"},
    };
    for (const auto& c : cases) {
        auto* value = new UStringValue(c.text.c_str());
        IPtr<UPasswordDisplay> secret =
            IPtr<UPasswordDisplay>::adopt(new UPasswordDisplay(URect(0, 0, 80, 20), 0, value, ConstString(""), 0));
        value->release();
        IPtr<UTextEdit> stars =
            IPtr<UTextEdit>::adopt(new UTextEdit(URect(0, 0, 80, 20), 0, c.stars, ConstString(""), 0));
        EXPECT_EQ(drawnPixels(*secret), drawnPixels(*stars)) << c.stars;
    }
}

// Hands out one value under "secret".
class SecretController : public FController
{
public:
    explicit SecretController(UValue* value) : value_(value) {}
    UValue* getValue(const char* name) override { return std::string(name ? name : "") == "secret" ? value_ : nullptr; }

private:
    UValue* value_;
};

TEST(UPasswordDisplay, SkinsMakeItAsTheControlClassPasswordButNotAsAViewNamedPassword)
{
    ASSERT_NE(findControlClass("password"), nullptr);
    // A "view" element looks among the view classes only: of that name it gets a plain view.
    const struct
    {
        const char* element;
        bool display;
    } cases[] = {
        {R"(<control class="password" name="secret" size="10,10,120,20" displaywidth="90"/>)", true},
        {R"(<view name="password" size="10,10,120,20"/>)", false},
    };
    for (const auto& row : cases) {
        skintest::ParsedSkin skin;
        const std::string xml = std::string(R"(<skin><templates><template name="Login" size="0,0,200,40">)") +
                                row.element + "</template></templates></skin>";
        skintest::parseSkin(xml.c_str(), skin);
        ASSERT_TRUE(skin.ok);
        UIWizard* global = UIWizard::getGlobal();
        ASSERT_NE(global, nullptr);
        global->setDescription(skin.description);
        IPtr<UStringValue> value = IPtr<UStringValue>::adopt(new UStringValue("hidden"));
        IPtr<SecretController> controller = IPtr<SecretController>::adopt(new SecretController(value.get()));
        IPtr<UView> top = IPtr<UView>::adopt(global->createView("Login", controller->asController()));
        ASSERT_TRUE(top);
        UView* built = top->getFirstSubView();
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->getFrameRect(), Rect(10, 10, 130, 30)) << row.element;
        ASSERT_EQ(built->isTypeOf("UPasswordDisplay"), row.display) << built->className();
        if (row.display) {
            auto* display = static_cast<UPasswordDisplay*>(built);
            EXPECT_EQ(display->getStyle() & 0xFFFFFF, UPasswordDisplay::kPasswordStyle);
            EXPECT_EQ(display->getValue(), value.get());
        }
        top.reset();
        global->setDescription(nullptr);
    }
}

} // namespace
} // namespace vorn
