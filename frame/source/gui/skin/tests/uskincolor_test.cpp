// Tests of USkinColor: its look-up order (skin colour, colour text, fallback), following a skin
// change, and its registration with the wizard.
#include "gui/skin/uskincolor.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// Gives the global wizard its description back after each test.
class SkinColorTest : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        wizard_ = UIWizard::getGlobal();
        ASSERT_NE(wizard_, nullptr);
        // An extra reference is taken if there is a description, which keeps it alive while the
        // tests install their own.
        previous_ = wizard_->getDescription();
        if (previous_)
            previous_->addRef();
    }
    void TearDown() override
    {
        // Put back before the fixture gives up its reference, so the description is still alive
        // when the wizard receives it.
        wizard_->setDescription(previous_);
        if (previous_)
            previous_->release();
    }
    // Loads a skin whose scheme has one colour of that name and tells the dependents.
    void loadSkinWith(const char* name, uint32_t packed)
    {
        UIDescription* description = new UIDescription();
        description->setColor(name, UColor(packed));
        wizard_->setDescription(description);
        // The wizard holds the description from here on, so the local reference can go.
        description->release();
        // Colours that already exist read the new skin when they are told, so this must come after
        // setDescription.
        wizard_->notifySkinDependents();
    }

    UIWizard* wizard_ = nullptr;
    // Null if the wizard had no description; TearDown then restores null and releases nothing.
    UIDescription* previous_ = nullptr;
};

} // namespace

TEST_F(SkinColorTest, MissingNameTakesTheFallbackUntilASkinDefinesIt)
{
    // Installs a skin that lacks the name under test, so the first look-up is sure to miss.
    loadSkinWith("otherColour", 0x010203);
    USkinColor colour("panelAccent", UColor(uint32_t(0x123456)));
    EXPECT_EQ(colour.getRGB(), 0x123456u);
    loadSkinWith("panelAccent", 0xABCDEF);
    EXPECT_EQ(colour.getRGB(), 0xABCDEFu);
    loadSkinWith("otherColour", 0x010203);
    EXPECT_EQ(colour.getRGB(), 0x123456u) << "a skin without the name brings the fallback back";
}

TEST_F(SkinColorTest, NameThatIsAColourTextIsParsedWhenTheSkinLacksIt)
{
    loadSkinWith("otherColour", 0x010203);
    USkinColor text("#102030", UColor(uint32_t(0xFFFFFF)));
    EXPECT_EQ(text.getRGB(), 0x102030u);
    // This skin has a colour whose name is the text itself, so both sources could answer.
    loadSkinWith("#102030", 0x405060);
    EXPECT_EQ(text.getRGB(), 0x405060u) << "the skin's colour comes first";
}

TEST_F(SkinColorTest, StandardColourFallbackAndClassName)
{
    loadSkinWith("otherColour", 0x010203);
    // A signed index selects the constructor with a standard colour as fallback, not a packed
    // value.
    for (int32_t index : {0, 4, 12}) {
        USkinColor colour("noSuchColour", index);
        EXPECT_EQ(colour.getRGB(), UColor(index).getRGB()) << index;
        EXPECT_EQ(colour.getFallback(), UColor(index).getRGB());
    }
    USkinColor colour("noSuchColour", 0);
    // It reports the class name of its base, so code that goes by the name treats it as a plain
    // UColor.
    EXPECT_STREQ(colour.className(), "UColor");
    EXPECT_TRUE(colour.isTypeOf("UColor", false));
}

TEST_F(SkinColorTest, RegistersWhileItLivesAndCopiesFollowTheSkinToo)
{
    loadSkinWith("otherColour", 0x010203);
    const int32_t before = wizard_->countSkinDependents();
    {
        USkinColor colour("accent", UColor(uint32_t(0x111111)));
        EXPECT_EQ(wizard_->countSkinDependents(), before + 1);
        // The clone registers itself too, which is what lets it follow the skin change below on
        // its own.
        IPtr<CmObject> copy = IPtr<CmObject>::adopt(colour.clone());
        EXPECT_EQ(wizard_->countSkinDependents(), before + 2);
        loadSkinWith("accent", 0x222222);
        EXPECT_EQ(static_cast<UColor*>(copy.get())->getRGB(), 0x222222u);
        EXPECT_EQ(colour.getRGB(), 0x222222u);
    }
    // Both the colour and its copy have unregistered by the end of the block.
    EXPECT_EQ(wizard_->countSkinDependents(), before);
}

} // namespace vorn
