// Tests of the wizard's loading from a pack stream and from XML text: built-in templates added
// to whatever skin is loaded, a template added for one use and taken out again, and failures.
#include "gui/skin/uiwizard.h"

#include "collect/rawresourceref.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/view/uview.h"
#include "storage/fnfilesystem.h"
#include "storage/fresourcearchive.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorn {
namespace {

const char* const kAlertTemplate =
    R"(<skin><templates><template name="Alert" size="0,0,30,20"/></templates></skin>)";

const char kResourceSkin[] = R"(<skin><templates><template name="Built" size="0,0,6,6"/></templates></skin>)";
const char kResourceExtra[] = R"(<skin><templates><template name="Extra" size="0,0,4,4"/></templates></skin>)";
const char kResourceBroken[] = "<skin>\n<templates>\n<oops";
// The length is the array size less one, which leaves the terminating zero out of the resource and
// hands the parser the text alone.
const RawResource skinResource("VORN-TEST-WIZARD-SKIN", kResourceSkin, int32_t(sizeof kResourceSkin - 1));
const RawResource extraResource("VORN-TEST-WIZARD-EXTRA", kResourceExtra, int32_t(sizeof kResourceExtra - 1));
const RawResource brokenResource("VORN-TEST-WIZARD-BROKEN", kResourceBroken, int32_t(sizeof kResourceBroken - 1));
// Its scheme section reads whole before the description breaks off.
const char kResourceRecoloring[] = R"(<skin><scheme><color name="text" value="#00FF00"/></scheme><templates>)";
// Reads whole, but holds no template.
const char kRecoloringOnly[] = R"(<skin><scheme><color name="text" value="#00FF00"/></scheme></skin>)";
// The tests never touch this object directly. They reach it by its name string through
// loadResource, with a null module.
const RawResource recoloringResource("VORN-TEST-WIZARD-RECOLORING", kResourceRecoloring,
                                     int32_t(sizeof kResourceRecoloring - 1));

// Gives each test a fresh wizard. The option scope and the temporary folder are members, so they
// are set up before SetUp makes the wizard and last until after TearDown has released it.
class UIWizardLoad : public ::testing::Test
{
protected:
    // The new wizard starts with one reference, held by the fixture and given back in TearDown.
    void SetUp() override { wizard_ = new UIWizard; }
    void TearDown() override { wizard_->release(); }

    // Tells whether a template of that name can be built right now. The tests use it to see which
    // skin the wizard holds without looking into the description.
    bool builds(const char* templateName)
    {
        UView* view = wizard_->createView(templateName, nullptr);
        if (!view)
            return false;
        // createView hands its view to the caller, so the probe must release it or each successful
        // check would leak a view.
        view->release();
        return true;
    }

    // kSkinResetScheme is left out here. The test that needs it opens a further scope of its own.
    skintest::SkinOptionsScope options_{kSkinIncludes | kSkinSortedLookup};
    TempFolder temp_;
    UIWizard* wizard_ = nullptr;
};

TEST_F(UIWizardLoad, TextWithoutASkinMakesADescriptionAndWithASkinAddsItsTemplate)
{
    // No description exists yet, so the text itself becomes the description.
    wizard_->loadText(kAlertTemplate);
    ASSERT_NE(wizard_->getDescription(), nullptr);
    EXPECT_TRUE(builds("Alert"));

    temp_.write("skin.xml", R"(<skin><templates><template name="Main" size="0,0,50,50"/></templates></skin>)");
    ASSERT_TRUE(wizard_->loadSkin(*temp_.path("skin.xml")));
    // loadSkin replaces the description, so the template added by the earlier text is gone with
    // it.
    EXPECT_FALSE(builds("Alert"));
    // Kept to show that the next loadText adds to this same description object and does not put a
    // new one in its place.
    UIDescription* loaded = wizard_->getDescription();
    wizard_->loadText(kAlertTemplate);
    EXPECT_EQ(wizard_->getDescription(), loaded);
    EXPECT_TRUE(builds("Main"));
    EXPECT_TRUE(builds("Alert"));
    EXPECT_TRUE(wizard_->getErrorText().isEmpty());
}

TEST_F(UIWizardLoad, TextThatDoesNotParseChangesNothingAndNamesTheLine)
{
    wizard_->loadText(kAlertTemplate);
    UIDescription* before = wizard_->getDescription();
    // The template tag is still open when </skin> arrives, so the text fails although the name
    // "Broken" has already been read.
    wizard_->loadText("<skin>\n<templates>\n<template name=\"Broken\">\n</skin>");
    EXPECT_EQ(wizard_->getDescription(), before);
    // A template met before the error must not stay behind in the description.
    EXPECT_FALSE(builds("Broken"));
    EXPECT_FALSE(wizard_->getErrorText().isEmpty());
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the line number open.
    EXPECT_EQ(std::string(wizard_->getContextText().text8()).rfind("Line ", 0), 0u)
        << wizard_->getContextText().text8();
}

TEST_F(UIWizardLoad, ATemplateAddedForOneUseIsTakenOutAgain)
{
    temp_.write("skin.xml", R"(<skin><templates><template name="Main" size="0,0,50,50"/></templates></skin>)");
    ASSERT_TRUE(wizard_->loadSkin(*temp_.path("skin.xml")));

    // Unlike loadText, parseText returns the template node it added. The caller needs that pointer
    // to take the template out again.
    FTagNode* added = wizard_->parseText(
        R"(<skin><templates><template name="Options" size="0,0,10,10"/></templates></skin>)");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->getName().text8(), "Options");
    EXPECT_TRUE(builds("Options"));

    // Order matters: removeTemplate detaches the node but does not delete it, so the caller does
    // that next. Deleting first would leave the description pointing at freed memory.
    wizard_->removeTemplate(added);
    delete added;
    EXPECT_FALSE(builds("Options"));
    EXPECT_TRUE(builds("Main"));
}

TEST_F(UIWizardLoad, TextWithoutTemplatesIsNotUsed)
{
    temp_.write("skin.xml", R"(<skin><templates><template name="Main" size="0,0,50,50"/></templates></skin>)");
    ASSERT_TRUE(wizard_->loadSkin(*temp_.path("skin.xml")));
    UIDescription* description = wizard_->getDescription();
    // The text is well formed but has no template to return, so the answer is null.
    EXPECT_EQ(wizard_->parseText(R"(<skin><definitions><define name="Gap" value="4"/></definitions></skin>)"),
              nullptr);
    int32_t gap = 0;
    // The definition must not have slipped in either: a text that is turned down leaves none of
    // its content in the current description.
    EXPECT_FALSE(description->getInteger("Gap", gap));
    EXPECT_EQ(wizard_->parseText("<skin><templates>"), nullptr);
    EXPECT_EQ(wizard_->parseText(nullptr), nullptr);
    EXPECT_EQ(wizard_->getDescription(), description);

    // Nothing to take out of: no crash, nothing changes.
    UIWizard* empty = new UIWizard;
    // This wizard has loaded nothing, so both the description and the node are absent.
    empty->removeTemplate(nullptr);
    empty->release();
}

TEST_F(UIWizardLoad, APackStreamLoadsItsSkinAndAnythingElseKeepsTheCurrentOne)
{
    temp_.makeFolder("src");
    temp_.write("src/skin.xml", R"(<skin><templates><template name="Packed" size="0,0,8,8"/></templates></skin>)");
    {
        // The inner block ends the packer's life before the pack is opened for reading below.
        auto packer = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp_.path("pack.trf")));
        ASSERT_TRUE(packer->createFromFolder(temp_.folder("src"), FResourceArchive::kRecursive, nullptr, nullptr));
    }
    temp_.write("plain.bin", "no archive at all");
    FNFileSystem& files = FNFileSystem::instance();

    struct Case
    {
        const char* file;
        bool loads;
        // A failed load keeps what was loaded before.
        bool packedAfter;
    };
    // The order of the rows is part of the test, since one wizard goes through them in turn. The
    // first failure has nothing to keep, the second row loads the pack, and the third failure must
    // leave "Packed" in place.
    for (const Case& c :
         {Case{"plain.bin", false, false}, Case{"pack.trf", true, true}, Case{"plain.bin", false, true}}) {
        FStream* stream = files.openStream(temp_.path(c.file), kStreamRead, nullptr);
        ASSERT_NE(stream, nullptr) << c.file;
        EXPECT_EQ(wizard_->loadPack(stream), c.loads) << c.file;
        // The stream stays the caller's to close. The template is built after this, so it must not
        // depend on the open stream.
        files.closeStream(stream);
        // The second row also shows that a successful load clears the error text left by the
        // first.
        EXPECT_EQ(wizard_->getErrorText().isEmpty(), c.loads) << c.file;
        EXPECT_EQ(builds("Packed"), c.packedAfter) << c.file;
    }
    EXPECT_FALSE(wizard_->loadPack(nullptr));
    EXPECT_TRUE(builds("Packed"));
}

TEST_F(UIWizardLoad, AResourceReplacesTheSkinOrMergesIntoIt)
{
    // Merging with no description yet makes the resource's the description.
    ASSERT_TRUE(wizard_->loadResource(nullptr, "VORN-TEST-WIZARD-EXTRA", true));
    EXPECT_TRUE(builds("Extra"));

    // The name is given in small letters although the resource was registered in capitals, so the
    // look-up ignores case. With merging off, the skin made from the extra resource is replaced.
    ASSERT_TRUE(wizard_->loadResource(nullptr, "vorn-test-wizard-skin", false));
    EXPECT_TRUE(builds("Built"));
    EXPECT_FALSE(builds("Extra"));
    UIDescription* loaded = wizard_->getDescription();

    ASSERT_TRUE(wizard_->loadResource(nullptr, "VORN-TEST-WIZARD-EXTRA", true));
    // Merging keeps the description object and adds to it, so pointers taken earlier still hold.
    EXPECT_EQ(wizard_->getDescription(), loaded);
    EXPECT_TRUE(builds("Built"));
    EXPECT_TRUE(builds("Extra"));
    EXPECT_TRUE(wizard_->getErrorText().isEmpty());
}

TEST_F(UIWizardLoad, AMissingOrBrokenResourceKeepsTheSkin)
{
    ASSERT_TRUE(wizard_->loadResource(nullptr, "VORN-TEST-WIZARD-SKIN", false));
    UIDescription* loaded = wizard_->getDescription();
    // Its address stands for a module that owns no resource. The name in that row does exist under
    // the null module, so the module alone makes the load fail.
    int marker = 0;
    struct Case
    {
        void* module;
        const char* name;
        bool merge;
    };
    // The broken resource comes last because the checks after the loop read the error and the line
    // number left by the final load.
    for (const Case& c : {Case{nullptr, "VORN-TEST-WIZARD-NONE", false}, Case{&marker, "VORN-TEST-WIZARD-EXTRA", true},
                          Case{nullptr, nullptr, false}, Case{nullptr, "VORN-TEST-WIZARD-BROKEN", false},
                          Case{nullptr, "VORN-TEST-WIZARD-BROKEN", true}}) {
        EXPECT_FALSE(wizard_->loadResource(c.module, c.name, c.merge)) << (c.name ? c.name : "(null)");
        EXPECT_EQ(wizard_->getDescription(), loaded);
        EXPECT_TRUE(builds("Built"));
        EXPECT_FALSE(builds("Extra"));
    }
    EXPECT_FALSE(wizard_->getErrorText().isEmpty());
    EXPECT_EQ(std::string(wizard_->getContextText().text8()), "Line 3");
}

TEST_F(UIWizardLoad, AResourceThatDoesNotParseKeepsTheSchemeThatAGoodOneResets)
{
    // Adds the reset option to those of the fixture, so a load that replaces the skin also puts
    // the default scheme back to its defaults.
    skintest::SkinOptionsScope reset(kSkinResetScheme | kSkinIncludes | kSkinSortedLookup);
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_TRUE(scheme);
    // The default scheme is shared by the whole process, so the test starts from known values here
    // and restores them at its end.
    scheme->resetToDefaults();
    // The channels have 16 bits. The later checks compare one channel apiece, blue for the skin
    // colour and green for the text colour.
    const UColor glow(0x1200, 0x3400, 0x5600);
    scheme->setSkinColor("MeterGlow", glow);
    scheme->setColor(UScheme::kText, glow);
    scheme->setCustomized(true);

    // The reset must wait until the description has parsed, or this failure would already have
    // wiped the three changes made above.
    EXPECT_FALSE(wizard_->loadResource(nullptr, "VORN-TEST-WIZARD-BROKEN", false));
    UColor colour;
    EXPECT_TRUE(scheme->getSkinColor("MeterGlow", colour));
    EXPECT_EQ(colour.blue, glow.blue);
    EXPECT_EQ(scheme->getColor(UScheme::kText).green, glow.green);
    EXPECT_TRUE(scheme->isCustomized());

    ASSERT_TRUE(wizard_->loadResource(nullptr, "VORN-TEST-WIZARD-SKIN", false));
    // The good resource has no scheme section, so the changes disappear through the reset and not
    // by being overwritten.
    EXPECT_FALSE(scheme->getSkinColor("MeterGlow", colour));
    EXPECT_NE(scheme->getColor(UScheme::kText).green, glow.green);
    EXPECT_FALSE(scheme->isCustomized());
    scheme->resetToDefaults();
}

TEST_F(UIWizardLoad, ALoadThatFailsOrIsUnusedAfterItsSchemeKeepsTheDefaultSchemeWithoutTheResetOption)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_TRUE(scheme);
    temp_.write("skin.xml", kResourceRecoloring);
    struct Case
    {
        const char* name;
        // Answers whether the load was accepted, which lets one loop drive entry points with
        // different kinds of result.
        std::function<bool()> load;
    };
    const Case cases[] = {
        {"pack file", [&] { return wizard_->loadSkin(*temp_.path("skin.xml")); }},
        {"resource", [&] { return wizard_->loadResource(nullptr, "VORN-TEST-WIZARD-RECOLORING", false); }},
        {"merged resource", [&] { return wizard_->loadResource(nullptr, "VORN-TEST-WIZARD-RECOLORING", true); }},
        {"text", [&] {
             const UIDescription* before = wizard_->getDescription();
             wizard_->loadText(kResourceRecoloring);
             // loadText returns nothing, so its outcome is read from what it leaves: a new
             // description or an empty error text would count as success.
             return wizard_->getDescription() != before || wizard_->getErrorText().isEmpty();
         }},
        {"text for a template", [&] { return wizard_->parseText(kResourceRecoloring) != nullptr; }},
        {"text without a template", [&] { return wizard_->parseText(kRecoloringOnly) != nullptr; }},
    };
    for (const Case& c : cases) {
        // Set to red again before each case. The texts set the colour to green, so red afterwards
        // means that the change made while reading was undone.
        scheme->setColor(UScheme::kText, UColor(0xFF0000u));
        EXPECT_FALSE(c.load()) << c.name;
        EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), 0xFF0000u) << c.name;
    }
    scheme->resetToDefaults();
}

TEST_F(UIWizardLoad, TextReadInsideAnotherSchemesScopeGoesToTheDefaultSchemeAndAFailurePutsItBack)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_TRUE(scheme);
    USchemeResetScope restore(scheme, false);
    const struct
    {
        const char* text;
        // A text that reads whole turns the default scheme green. One that breaks off must leave
        // the red that was set before it.
        uint32_t defaultText;
    } cases[] = {
        {kRecoloringOnly, 0x00FF00u},
        {kResourceRecoloring, 0xFF0000u},
    };
    for (const auto& c : cases) {
        scheme->setColor(UScheme::kText, UColor(0xFF0000u));
        // A separate copy with its own blue. With red in the default scheme and green in the text,
        // the final colours show which scheme was written to.
        auto other = IPtr<UScheme>::adopt(new UScheme(*scheme));
        other->setColor(UScheme::kText, UColor(0x0000FFu));
        {
            USchemeScope scope(other.get());
            wizard_->loadText(c.text);
            // Reading must leave the current scheme as it was, whether the text was accepted or
            // not.
            EXPECT_EQ(UDelegatingScheme::getCurrentScheme(), other.get()) << c.text;
        }
        EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), c.defaultText) << c.text;
        EXPECT_EQ(other->getColor(UScheme::kText).getRGB(), 0x0000FFu) << c.text;
    }
}

} // namespace
} // namespace vorn
