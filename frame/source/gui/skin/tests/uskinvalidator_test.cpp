// Tests of the skin check at load: unknown elements, bitmaps and bitmap collections named but not
// defined and templates using each other in a cycle are refused with the file and the line, sound
// skins still load.
#include "gui/skin/uskinvalidator.h"

#include "gui/skin/ftagnode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Writes small skins to a temporary folder, loads them through UIWizard::loadSkin and checks what
// the validation answers. skinWith lays the text out so that the line of each element can be
// counted in advance. A refused skin has to leave its error text and a context naming file and
// line in the wizard, while sound skins, also those split over includes or with variables in their
// bitmap names, have to load. The last test works below the wizard: it parses directly and hands
// the description to USkinValidator::check.
constexpr uint32_t kOptions = kSkinIncludes | kSkinSortedLookup;

// A skin with the template section given, each of the lines below the first on a line of its own.
std::string skinWith(const std::string& resources, const std::string& templates)
{
    return "<skin>\n<resources>\n" + resources + "</resources>\n<templates>\n" + templates + "</templates>\n</skin>\n";
}

TEST(SkinValidation, FaultySkinsAreRefusedNamingTheFaultTheFileAndTheLine)
{
    skintest::SkinOptionsScope options(kOptions);
    // xml is a whole skin file, error the exact text the wizard has to give, and line the line,
    // counted from 1, that the context has to end with.
    struct Case
    {
        const char* what;
        std::string xml;
        const char* error;
        int line;
    };
    const std::string picture = "<bitmap name=\"knob\" path=\"knob.png\"/>\n";
    const Case cases[] = {
        {"unknown tag", skinWith(picture, "<template name=\"A\" size=\"0,0,9,9\">\n<sparkle size=\"1,1,2,2\"/>\n</template>\n"),
         "Unknown element 'sparkle'.", 7},
        {"kind without element", skinWith("<brush name=\"b\"/>\n", ""), "Unknown element 'brush'.", 3},
        {"unknown top-level tag", "<skin>\n<palette/>\n</skin>\n", "Unknown element 'palette'.", 2},
        {"image of a missing bitmap",
         skinWith(picture, "<template name=\"A\" size=\"0,0,9,9\">\n<image bitmap=\"knob\" size=\"0,0,1,1\"/>\n"
                           "<image bitmap=\"dial\" size=\"0,0,1,1\"/>\n</template>\n"),
         "Bitmap 'dial' is not defined.", 8},
        {"bitmap font of a missing bitmap", skinWith("<bitmapfont name=\"digits\" bitmap=\"figures\" chars=\"0123\"/>\n", ""),
         "Bitmap 'figures' is not defined.", 3},
        {"scroll bar of a missing collection",
         skinWith(picture, "<template name=\"A\" size=\"0,0,9,9\">\n<scrollbar name=\"x\" bitmaps=\"bars\" size=\"0,0,9,1\"/>\n</template>\n"),
         "Bitmap collection 'bars' is not defined.", 7},
        {"collection named like a bitmap",
         skinWith(picture, "<template name=\"A\" size=\"0,0,9,9\">\n<radiogroup name=\"x\" bitmaps=\"knob\"/>\n</template>\n"),
         "Bitmap collection 'knob' is not defined.", 7},
        {"slider of a missing handle",
         skinWith(picture, "<template name=\"A\" size=\"0,0,9,9\">\n<slider name=\"x\" handle=\"knob\" background=\"groove\"/>\n</template>\n"),
         "Bitmap 'groove' is not defined.", 7},
        {"knob of a missing handle",
         skinWith(picture, "<template name=\"A\" size=\"0,0,9,9\">\n<knob name=\"x\" background=\"knob\" handle=\"pointer\"/>\n</template>\n"),
         "Bitmap 'pointer' is not defined.", 7},
        {"control keeping a missing bitmap",
         skinWith(picture, "<template name=\"A\" size=\"0,0,9,9\">\n<control class=\"Panel\" name=\"x\" bitmap=\"lamp\"/>\n</template>\n"),
         "Bitmap 'lamp' is not defined.", 7},
        {"template using itself",
         skinWith("", "<template name=\"Loop\" size=\"0,0,9,9\">\n<view name=\"Loop\" size=\"0,0,1,1\"/>\n</template>\n"),
         "Templates use each other in a cycle: Loop > Loop.", 6},
        {"two templates using each other",
         skinWith("", "<template name=\"A\" size=\"0,0,9,9\">\n<view name=\"B\" size=\"0,0,1,1\"/>\n</template>\n"
                      "<template name=\"B\" size=\"0,0,9,9\">\n<view name=\"box\" size=\"0,0,5,5\">\n"
                      "<view name=\"A\" size=\"0,0,1,1\"/>\n</view>\n"
                      "</template>\n"),
         "Templates use each other in a cycle: A > B > A.", 10},
        {"template building itself through a mutable",
         skinWith("", "<template name=\"Loop\" size=\"0,0,9,9\">\n<mutable variable=\"$x\" setting=\"1\" child=\"Loop\"/>\n"
                      "</template>\n"),
         "Templates use each other in a cycle: Loop > Loop.", 6},
        {"mutable and view closing a cycle",
         skinWith("", "<template name=\"A\" size=\"0,0,9,9\">\n<mutable variable=\"$x\" setting=\"1\" child=\"B\"/>\n"
                      "</template>\n<template name=\"B\" size=\"0,0,9,9\">\n<view name=\"A\" size=\"0,0,1,1\"/>\n"
                      "</template>\n"),
         "Templates use each other in a cycle: A > B > A.", 9},
    };
    for (const Case& c : cases) {
        // Folder and wizard are new for each row, so an error text left by one row cannot satisfy
        // the next.
        TempFolder temp;
        // An empty file is enough, since the faults expected here are about names and elements and
        // not about pixels.
        temp.write("knob.png", "");
        temp.write("skin.xml", c.xml);
        auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
        // Taken before the load, so that the comparison below shows whether a refused skin was put
        // in place all the same.
        UIDescription* before = wizard->getDescription();
        EXPECT_FALSE(wizard->loadSkin(*temp.path("skin.xml"))) << c.what;
        EXPECT_EQ(wizard->getDescription(), before) << c.what;
        EXPECT_EQ(std::string(wizard->getErrorText().text8()), c.error) << c.what;
        const std::string context = wizard->getContextText().text8();
        EXPECT_NE(context.find("skin.xml"), std::string::npos) << c.what << ": " << context;
        const std::string line = ", Line " + std::to_string(c.line);
        EXPECT_EQ(context.rfind(line), context.size() - line.size()) << c.what << ": " << context;
        // The message is the fixed opening, the error and the context joined, with the context on
        // a line of its own.
        EXPECT_EQ(std::string(wizard->getValidationMessage().text8()),
                  std::string("Skin validation failed: ") + c.error + "\n" + context)
            << c.what;
    }
}

TEST(SkinValidation, AFaultInAnIncludedFileNamesThatFile)
{
    skintest::SkinOptionsScope options(kOptions);
    TempFolder temp;
    temp.makeFolder("parts");
    // The main skin has no fault of its own, so a refusal can only come from the include.
    temp.write("skin.xml", "<skin>\n<header>\n<include file=\"parts/more.xml\"/>\n</header>\n"
                           "<templates><template name=\"Main\" size=\"0,0,9,9\"/></templates>\n</skin>\n");
    temp.write("parts/more.xml", skinWith("", "<template name=\"More\" size=\"0,0,9,9\">\n"
                                              "<image bitmap=\"absent\" size=\"0,0,1,1\"/>\n</template>\n"));
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    EXPECT_FALSE(wizard->loadSkin(*temp.path("skin.xml")));
    EXPECT_EQ(std::string(wizard->getErrorText().text8()), "Bitmap 'absent' is not defined.");
    const std::string context = wizard->getContextText().text8();
    EXPECT_NE(context.find("more.xml"), std::string::npos) << context;
    EXPECT_NE(context.find("Line 6"), std::string::npos) << context;

    // The same for an unknown element of the included file.
    temp.write("parts/more.xml", "<skin>\n\n<gadget/>\n</skin>\n");
    // The same wizard loads the rewritten file, so the include has to be read anew and the error
    // and context of the first load have to be replaced.
    EXPECT_FALSE(wizard->loadSkin(*temp.path("skin.xml")));
    EXPECT_EQ(std::string(wizard->getErrorText().text8()), "Unknown element 'gadget'.");
    const std::string unknown = wizard->getContextText().text8();
    EXPECT_NE(unknown.find("more.xml"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("Line 3"), std::string::npos) << unknown;
}

TEST(SkinValidation, SoundSkinsLoadAcrossIncludes)
{
    skintest::SkinOptionsScope options(kOptions);
    TempFolder temp;
    // The include lies in a subfolder and is named by a path relative to the main skin. The insert
    // below puts the header at position 7, the length of the skin tag and its newline, so it
    // becomes the second line of the file.
    temp.makeFolder("parts");
    // A bitmap defined in an include and used in the main file; templates sharing one template
    // (each used twice along different ways) form no cycle.
    temp.write("skin.xml", skinWith("", "<template name=\"Top\" size=\"0,0,9,9\">\n<view name=\"Left\"/>\n"
                                        "<view name=\"Right\"/>\n<image bitmap=\"knob\" size=\"0,0,1,1\"/>\n"
                                        "<view name=\"plain\" size=\"0,0,1,1\"/>\n</template>\n"
                                        "<template name=\"Left\"><view name=\"Leaf\"/></template>\n"
                                        "<template name=\"Right\"><view name=\"Leaf\"/></template>\n"
                                        "<template name=\"Leaf\" size=\"0,0,2,2\"/>\n")
                               .insert(7, "<header><include file=\"parts/pictures.xml\"/></header>\n"));
    // This test writes no knob.png: for the load to succeed the names only have to be defined. The
    // bar collection is defined and used within the include, while knob is used from both files.
    temp.write("parts/pictures.xml", skinWith("<bitmap name=\"knob\" path=\"knob.png\"/>\n"
                                              "<bitmapcollection name=\"bars\"><bitmap name=\"up\" path=\"knob.png\"/>"
                                              "</bitmapcollection>\n",
                                              "<template name=\"Bars\" size=\"0,0,9,9\">\n"
                                              "<scrollbar name=\"x\" bitmaps=\"bars\" size=\"0,0,9,1\"/>\n"
                                              "<slider name=\"y\" handle=\"knob\" background=\"knob\"/>\n"
                                              "</template>\n"));
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    ASSERT_TRUE(wizard->loadSkin(*temp.path("skin.xml"))) << wizard->getValidationMessage().text8();
    EXPECT_NE(wizard->getDescription()->findTemplate("Top"), nullptr);
    // A successful load leaves no error text behind, so an empty text can be read as success.
    EXPECT_TRUE(wizard->getErrorText().isEmpty());
}

TEST(SkinValidation, BitmapNamesBuiltFromSkinVariablesAreNotCheckedAsWritten)
{
    // The builder looks these names up with the loop's and the mutable's variables replaced, so
    // "led$i" is led1 to led3 and "dial$m" is dial7; a variable name that nothing in the skin
    // declares is a plain name and still has to be defined.
    skintest::SkinOptionsScope options(kOptions);
    const std::string pictures = "<bitmap name=\"led1\" path=\"p.png\"/>\n<bitmap name=\"led2\" path=\"p.png\"/>\n"
                                 "<bitmap name=\"led3\" path=\"p.png\"/>\n<bitmap name=\"dial7\" path=\"p.png\"/>\n";
    // The variable $m is set by the mutable in A but read in Dial, so a name cannot be judged by
    // the variables of its own template alone.
    const std::string templates = "<template name=\"A\" size=\"0,0,9,9\">\n<for variable=\"$i\" range=\"1,3\">\n"
                                  "<switch name=\"s$i\" bitmap=\"led$i\" size=\"0,0,1,1\"/>\n</for>\n"
                                  "<mutable variable=\"$m\" setting=\"7\" child=\"Dial\"/>\n</template>\n"
                                  "<template name=\"Dial\" size=\"0,0,9,9\">\n<image bitmap=\"dial$m\" size=\"0,0,1,1\"/>\n"
                                  "</template>\n";
    TempFolder temp;
    temp.write("p.png", "");
    temp.write("skin.xml", skinWith(pictures, templates));
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    EXPECT_TRUE(wizard->loadSkin(*temp.path("skin.xml"))) << wizard->getValidationMessage().text8();

    // The second skin adds only template B. No element declares $k, so led$k is looked up as it
    // stands and reported with the dollar sign still in it.
    temp.write("skin.xml", skinWith(pictures, templates + "<template name=\"B\" size=\"0,0,9,9\">\n"
                                                          "<image bitmap=\"led$k\" size=\"0,0,1,1\"/>\n</template>\n"));
    EXPECT_FALSE(wizard->loadSkin(*temp.path("skin.xml")));
    EXPECT_EQ(std::string(wizard->getErrorText().text8()), "Bitmap 'led$k' is not defined.");
}

TEST(SkinValidation, ElementsKeepTheLineTheyWereReadFrom)
{
    skintest::ParsedSkin parsed;
    skintest::parseSkin("<skin>\n<templates>\n<template name=\"A\"\n size=\"0,0,9,9\">\n\n<view name=\"v\"/>\n"
                        "</template>\n</templates>\n<mystery/>\n</skin>",
                        parsed);
    // Parsing does not refuse the unknown element. It succeeds and records mystery in the
    // description, and the refusal comes only from the check at the end of the test.
    ASSERT_TRUE(parsed.ok);
    UIDescription* description = parsed.description;
    ASSERT_NE(description, nullptr);
    FTagNode* templateNode = description->findTemplate("A");
    ASSERT_NE(templateNode, nullptr);
    // A start tag over several lines counts the line it ends on.
    EXPECT_EQ(templateNode->getSourceLine(), 4);
    ASSERT_EQ(templateNode->countChildren(), 1);
    EXPECT_EQ(templateNode->getChild(0)->getSourceLine(), 6);
    // Asserted and not just expected, because the next lines index the first entry.
    ASSERT_EQ(description->getUnknownElements().size(), 1u);
    EXPECT_EQ(description->getUnknownElements()[0].tag, "mystery");
    EXPECT_EQ(description->getUnknownElements()[0].line, 9);
    UIDescription::LoadFailure failure;
    EXPECT_FALSE(USkinValidator::check(*description, failure));
    // The failure carries the line as finished text, not as a number.
    EXPECT_EQ(std::string(failure.line.text8()), "Line 9");
}

} // namespace
} // namespace vorn
