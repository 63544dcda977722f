// Tests of the description parser: real skin text into typed element trees, sections, dropped
// elements, variants, the section mask, comments, script text, bad XML and the round trip.
#include "gui/skin/uidescriptionparser.h"

#include "collect/fmemorystream.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "storage/fxmldocument.h"
#include "storage/fxmlwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

using skintest::ParsedSkin;
using skintest::parseSkin;
using skintest::SkinOptionsScope;
using skintest::toXml;

// Several tests read this text and count on its details. Resources and templates are written out
// of name order so that sorting shows, and three elements are there to be dropped: the bitmap
// without a path, the area without a bitmap and the unknown tag. Adding an entry changes the child
// counts asserted below. The literal starts right after the opening parenthesis because an XML
// declaration must be the very first text.
const char* const kSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<skin name="Test Skin">
  <header>
    <info name="Skin-Name" value="Test"/>
    <include file="parts/more.xml" condition="Never"/>
  </header>
  <resources>
    <bitmap name="zeta" path="bitmaps/zeta.png"/>
    <bitmap name="alpha" path="bitmaps/alpha.png"/>
    <bitmap name="nopath"/>
    <shape name="window">
      <area bitmap="corner" offset="1,2"/>
      <area offset="5,5"/>
    </shape>
    <customsettings name="mixer" style="grouping">
      <customitem name="strip" style="fixed"/>
    </customsettings>
  </resources>
  <definitions>
    <define name="rowHeight" value="18"/>
    <define name="hex" value="#1F"/>
  </definitions>
  <scripts>
    <script name="start">run(1);
next();</script>
  </scripts>
  <templates>
    <template name="Main">
      <row name="r" style="horizontal|equalsize">
        <view name="inside"/>
        <unknowntag name="dropped"><view name="lost"/></unknowntag>
      </row>
    </template>
    <template name="Alpha"/>
  </templates>
</skin>
)";

// Gives null only for a missing description or whatever getRootSection itself returns as null. The
// tests dereference the result at once, so they assert skin.ok before they call this.
FTagNode* section(const ParsedSkin& skin, int32_t code)
{
    return skin.description ? skin.description->getRootSection(code) : nullptr;
}

// The script's text as its writer lays it out, less the layout: line ends as LF and no white
// space before the end tag.
std::string scriptText(const FTagNode& script)
{
    // A script without text, and a text without an 8-bit form, both count as the empty string, so
    // the loop below needs no check of its own.
    const String* text = script.getText();
    std::string lines;
    for (const char* p = text && text->text8() ? text->text8() : ""; *p; ++p) {
        // Drops a CR only when an LF follows, so "a\r\nb" becomes "a\nb" while a lone CR stays.
        // Looking at p[1] is within bounds because p[0] is not the terminator.
        if (!(p[0] == '\r' && p[1] == '\n'))
            lines.push_back(*p);
    }
    // For "go();\n\t" the last character kept is at index 4, so erasing starts at 5. If the text
    // is all white space the search gives npos, which wraps to 0 when one is added, and the whole
    // string is erased.
    lines.erase(lines.find_last_not_of(" \t\n") + 1);
    return lines;
}

TEST(UIDescriptionParser, ReadsASkinIntoTypedSections)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    ParsedSkin skin;
    parseSkin(kSkin, skin);
    ASSERT_TRUE(skin.ok) << skin.error;
    ASSERT_NE(skin.description, nullptr);
    FSkinNode* root = skin.description->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName().text8(), "Test Skin");
    // The root node leads back to the description that holds it.
    EXPECT_EQ(root->getDescription(), skin.description);

    FTagNode* header = section(skin, kTagHeader);
    // An ASSERT and not an EXPECT, because the two children are cast and dereferenced below and
    // the test must stop if they are not there.
    ASSERT_EQ(header->countChildren(), 2);
    // The static_cast checks nothing at run time, so the kind is asserted before any member that
    // belongs to the info node is called. The include node below follows the same pattern.
    auto* info = static_cast<FInfoNode*>(header->getChild(0));
    ASSERT_EQ(info->getKind(), kTagInfo);
    EXPECT_STREQ(info->getValue().text8(), "Test");
    auto* include = static_cast<FIncludeNode*>(header->getChild(1));
    ASSERT_EQ(include->getKind(), kTagInclude);
    // The skin text has "parts/more.xml"; the node gives the path with a backslash. The include
    // stays in the header as an element although it carries a condition.
    EXPECT_EQ(include->getFile().compare(ConstString(u"parts\\more.xml")), 0);

    FTagNode* definitions = section(skin, kTagDefinitions);
    int32_t value = 0;
    EXPECT_TRUE(skin.description->getInteger("rowHeight", value));
    EXPECT_EQ(value, 18);
    // A leading "#" marks a hexadecimal value: "#1F" is 1 * 16 + 15 = 31.
    EXPECT_TRUE(skin.description->getInteger("hex", value));
    EXPECT_EQ(value, 31);
    EXPECT_EQ(definitions->countChildren(), 2);

    FTagNode* script = section(skin, kTagScripts)->getChild(0);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->getKind(), kTagScript);
    ASSERT_NE(script->getText(), nullptr);
    // The line break inside the script stays a single LF, and no white space is added at either
    // end of the text.
    EXPECT_STREQ(script->getText()->text8(), "run(1);\nnext();");
}

TEST(UIDescriptionParser, SortsResourcesAndTemplatesAndDropsIncompleteElements)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    ParsedSkin skin;
    parseSkin(kSkin, skin);
    ASSERT_TRUE(skin.ok);
    FTagNode* resources = section(skin, kTagResources);
    // Five entries are written and four remain, since "nopath" lacks its path. They are ordered by
    // name across all kinds, so the custom settings "mixer" stand between two elements of other
    // kinds.
    ASSERT_EQ(resources->countChildren(), 4);
    EXPECT_STREQ(resources->getChild(0)->getName().text8(), "alpha");
    EXPECT_STREQ(resources->getChild(1)->getName().text8(), "mixer");
    EXPECT_STREQ(resources->getChild(2)->getName().text8(), "window");
    EXPECT_STREQ(resources->getChild(3)->getName().text8(), "zeta");
    EXPECT_EQ(resources->lookupChild("nopath", kTagUnknown), nullptr);

    FTagNode* shape = resources->lookupChild("window", kTagShape);
    ASSERT_NE(shape, nullptr);
    // The second area has an offset but no bitmap, so it is dropped while its shape and the area
    // before it stay.
    ASSERT_EQ(shape->countChildren(), 1);
    auto* area = static_cast<FAreaNode*>(shape->getChild(0));
    EXPECT_STREQ(area->getBitmapName().text8(), "corner");
    EXPECT_EQ(area->getOffset(), Point(1, 2));

    FTagNode* settings = resources->lookupChild("mixer", kTagCustomSettings);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->countChildren(), 1);
    EXPECT_EQ(settings->getChild(0)->getKind(), kTagCustomItem);

    FTagNode* templates = section(skin, kTagTemplates);
    // "Main" comes first in the text, but "Alpha" is child 0 here, so templates are sorted as
    // resources are.
    ASSERT_EQ(templates->countChildren(), 2);
    EXPECT_STREQ(templates->getChild(0)->getName().text8(), "Alpha");
    FTagNode* main = skin.description->findTemplate("Main");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->countChildren(), 1);
    auto* row = static_cast<FFrameNode*>(main->getChild(0));
    ASSERT_EQ(row->getKind(), kTagRow);
    // The attribute says "horizontal|equalsize", yet the style equals kEqualSize alone:
    // "horizontal" leaves no further bit in the style of a row.
    EXPECT_EQ(row->getStyle(), FFrameNode::kEqualSize);
    // An unknown tag goes together with all it holds. The view "lost" is not moved up into the
    // row, and the parse still succeeds.
    ASSERT_EQ(row->countChildren(), 1);
    EXPECT_STREQ(row->getChild(0)->getName().text8(), "inside");
    EXPECT_EQ(main->findViewByName("lost"), nullptr);
    // The search goes below the direct children: "inside" sits in the row, one level under the
    // template.
    EXPECT_EQ(main->findViewByName("inside"), row->getChild(0));
}

TEST(UIDescriptionParser, ElementsOutsideTheirSectionFailWithCodeFive)
{
    // Each case is well-formed XML with a known tag under a parent that does not take it. That is
    // an error for the whole parse, unlike an unknown tag, which is dropped while parsing goes on.
    const char* cases[] = {
        "<skin><templates><bitmap name=\"b\" path=\"b.png\"/></templates></skin>",
        "<skin><header><define name=\"d\" value=\"1\"/></header></skin>",
        "<skin><info name=\"i\"/></skin>",
        "<skin><scripts><define name=\"d\"/></scripts></skin>",
        "<skin><definitions><script name=\"s\"/></definitions></skin>",
        "<skin><templates><template name=\"t\"><define name=\"d\" value=\"1\"/></template></templates></skin>",
        "<skin><header><variant condition=\"x\"/></header></skin>",
    };
    for (const char* xml : cases) {
        ParsedSkin skin;
        parseSkin(xml, skin);
        EXPECT_FALSE(skin.ok) << xml;
        // Checking the exact code shows that the place of the tag was refused, and not that the
        // XML failed for another reason.
        EXPECT_EQ(skin.error, FXmlParser::kUnexpectedTagName) << xml;
    }
}

TEST(UIDescriptionParser, EveryLayoutStructureAndViewKindParsesInsideATemplate)
{
    // Attributes that make every kind complete; each kind reads only its own.
    const std::string attributes = R"( name="n" class="c" bitmap="b" template="t" source="s" script="s" link="l")"
                                   R"( fontNames="f" base="b" extension="e" style="left")";
    // Runs over the kind codes from kTagFrame to the end, so a new kind added there is tested
    // without a change here. This relies on the kinds allowed inside a template standing together
    // at the end of the table, and on the table being indexed by kind code.
    for (int32_t code = kTagFrame; code < kTagKindCount; ++code) {
        const std::string tag = kTagTable[code].tag;
        // A kind without a create function could not be built by the parser, so the test stops
        // here with the name of the tag.
        ASSERT_NE(kTagTable[code].create, nullptr) << tag;
        const std::string element = "<" + tag + attributes + "/>";
        // Puts the element in two places, directly in the template and inside a frame, because
        // both parents must take it. For kTagFrame itself this gives a frame within a frame.
        const std::string xml = "<skin><templates><template name=\"T\">" + element + "<frame>" + element
                                + "</frame></template></templates></skin>";
        ParsedSkin skin;
        parseSkin(xml.c_str(), skin);
        ASSERT_TRUE(skin.ok) << tag << ": error " << skin.error;
        FTagNode* t = skin.description->findTemplate("T");
        ASSERT_NE(t, nullptr) << tag;
        ASSERT_EQ(t->countChildren(), 2) << tag;
        EXPECT_EQ(t->getChild(0)->getKind(), code) << tag;
        FTagNode* frame = t->getChild(1);
        // The outer frame is the second child of the template. Its kind is checked first so that a
        // failure below points at the nested element and not at its parent.
        ASSERT_EQ(frame->getKind(), kTagFrame) << tag;
        ASSERT_EQ(frame->countChildren(), 1) << tag;
        EXPECT_EQ(frame->getChild(0)->getKind(), code) << tag;
    }
}

TEST(UIDescriptionParser, FalseVariantsDropEverythingInside)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    // The inner variant around "deeper" has a true condition but stands inside a false one. It
    // must not switch its content back on, so "deeper" has to vanish with "gone" and "deep".
    const char* xml = R"(<skin>
  <resources>
    <variant condition="ParserTestOn">
      <bitmap name="kept" path="k.png"/>
    </variant>
    <variant condition="NOT ParserTestOn">
      <bitmap name="gone" path="g.png"/>
      <bitmapcollection name="deep"><variant condition="ParserTestOn"><bitmap name="deeper" path="d.png"/></variant></bitmapcollection>
    </variant>
  </resources>
  <definitions>
    <variant condition="ParserTestOn"><define name="on" value="1"/></variant>
    <variant condition="ParserTestOff"><define name="off" value="1"/></variant>
  </definitions>
</skin>)";
    // The name must be defined before the parse, since variants in these sections are decided
    // while the text is read.
    wizard->define("ParserTestOn");
    ParsedSkin skin;
    parseSkin(xml, skin);
    // The wizard is global, so the name is removed before the first ASSERT. A failing ASSERT
    // returns from the test and would otherwise leave the name defined for the tests that follow.
    wizard->undefine("ParserTestOn");
    ASSERT_TRUE(skin.ok) << skin.error;
    FTagNode* resources = section(skin, kTagResources);
    // The true variant leaves no node of its own: "kept" is a direct child of the resources, so
    // the count is 1.
    ASSERT_EQ(resources->countChildren(), 1);
    EXPECT_STREQ(resources->getChild(0)->getName().text8(), "kept");
    int32_t value = 0;
    EXPECT_TRUE(skin.description->getInteger("on", value));
    EXPECT_FALSE(skin.description->getInteger("off", value));
}

TEST(UIDescriptionParser, VariantsInsideTemplatesStayInTheTree)
{
    // The condition is not defined, so in a resources section this content would be dropped during
    // the parse. Inside a template the variant is kept as a node, and its condition is looked at
    // later.
    const char* xml = R"(<skin><templates><template name="T">
  <variant condition="ParserTestNever"><view name="v"/></variant>
</template></templates></skin>)";
    ParsedSkin skin;
    parseSkin(xml, skin);
    ASSERT_TRUE(skin.ok);
    FTagNode* t = skin.description->findTemplate("T");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->countChildren(), 1);
    EXPECT_EQ(t->getChild(0)->getKind(), kTagVariant);
    // The view is in the tree, but the search by name does not go into a variant whose condition
    // is false.
    EXPECT_EQ(t->findViewByName("v"), nullptr);
}

TEST(UIDescriptionParser, SectionMaskWithoutTemplatesDropsThem)
{
    ParsedSkin skin;
    // Clears one bit of the full mask. The section left out still exists and is empty, so it can
    // be asked for its child count without a null check.
    parseSkin(kSkin, skin, UIDescriptionParser::kAllSections & ~UIDescriptionParser::kTemplateSection);
    ASSERT_TRUE(skin.ok) << skin.error;
    EXPECT_EQ(section(skin, kTagTemplates)->countChildren(), 0);
    EXPECT_EQ(section(skin, kTagResources)->countChildren(), 4);

    // The same with the resources left out, which shows that each bit works on its own section and
    // leaves the templates at their two entries.
    ParsedSkin noResources;
    parseSkin(kSkin, noResources, UIDescriptionParser::kAllSections & ~UIDescriptionParser::kResourcesSection);
    ASSERT_TRUE(noResources.ok);
    EXPECT_EQ(section(noResources, kTagResources)->countChildren(), 0);
    EXPECT_EQ(section(noResources, kTagTemplates)->countChildren(), 2);
}

TEST(UIDescriptionParser, CommentsBecomeElementsWhenTheOptionIsOn)
{
    const char* xml = "<skin><definitions><!-- sizes --><define name=\"a\" value=\"1\"/></definitions></skin>";
    {
        // The inner block ends this scope before the second one below is made, so the two sets of
        // options do not overlap.
        SkinOptionsScope options(kDefaultSkinOptions | kSkinComments);
        ParsedSkin skin;
        parseSkin(xml, skin);
        ASSERT_TRUE(skin.ok);
        FTagNode* definitions = section(skin, kTagDefinitions);
        ASSERT_EQ(definitions->countChildren(), 2);
        EXPECT_EQ(definitions->getChild(0)->getKind(), kTagComment);
        // The text between the comment marks becomes the name of the node, with its spaces kept.
        // This lets the writer give back the same "<!-- sizes -->".
        EXPECT_STREQ(definitions->getChild(0)->getName().text8(), " sizes ");
        // Pins the layout of the writer: CRLF line ends, one tab for each level, and the name and
        // data attributes written even when they are empty.
        EXPECT_EQ(toXml(*definitions), "<definitions name=\"\" data=\"\">\r\n"
                                       "\t<!-- sizes -->\r\n"
                                       "\t<define name=\"a\" data=\"\" value=\"1\"/>\r\n"
                                       "</definitions>\r\n");
    }
    SkinOptionsScope options(kDefaultSkinOptions);
    ParsedSkin skin;
    parseSkin(xml, skin);
    ASSERT_TRUE(skin.ok);
    EXPECT_EQ(section(skin, kTagDefinitions)->countChildren(), 1);
}

TEST(UIDescriptionParser, BadXmlFailsWithoutCrashing)
{
    // In order: elements left open, an end tag that skips the open "define", an attribute value
    // without its closing quote, an end tag that matches no open element, and text that stops in
    // the middle of a tag.
    const char* cases[] = {
        "<skin><resources>",
        "<skin><definitions><define name=\"a\" value=\"1\"></definitions></skin>",
        "<skin><definitions><define name=\"a value=\"1\"/></definitions></skin>",
        "<skin></resources></skin>",
        "<skin><definitions><define name=",
    };
    for (const char* xml : cases) {
        ParsedSkin skin;
        parseSkin(xml, skin);
        EXPECT_FALSE(skin.ok) << xml;
        EXPECT_NE(skin.error, FXmlParser::kNoError) << xml;
        // A description is there even after a failed parse, so a non-null pointer says nothing
        // about success; ok has to be asked.
        EXPECT_NE(skin.description, nullptr);
        // Parses the same text once more with the parser itself, because errorText is read from
        // the parser. The length passed leaves out the terminating zero.
        UIDescriptionParser parser(xml, int32_t(std::strlen(xml)));
        EXPECT_FALSE(parser.parseDescription());
        ASSERT_NE(parser.errorText(), nullptr);
        // The message must hold at least one character; a pointer to an empty text would not do.
        EXPECT_NE(parser.errorText()[0], u'\0') << xml;
    }
    // A null text of length 0 counts as an empty skin and not as an error: the parse succeeds and
    // still gives a description.
    UIDescriptionParser empty(nullptr, 0);
    EXPECT_TRUE(empty.parseDescription());
    UIDescription* description = empty.takeDescription(false);
    ASSERT_NE(description, nullptr);
    // The first call handed the description over, so the parser has none left to give. The caller
    // now holds the reference and has to release it.
    EXPECT_EQ(empty.takeDescription(false), nullptr);
    description->release();
}

TEST(UIDescriptionParser, TopLevelEntriesWithoutSectionTags)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    wizard->define("ParserTestTop");
    // There is no "skin" root and no section tag around the templates and custom settings, and
    // several elements stand side by side at the top. The parser has to sort each into its
    // section, and the variants around templates are decided at once here, unlike those inside a
    // template.
    const char* xml = R"(<template name="B"/>
<variant condition="ParserTestTop"><template name="A"><view name="v"/></template></variant>
<variant condition="NOT ParserTestTop"><template name="C"/></variant>
<customsettings name="cs"><customitem name="i1"/><customitem name="i2"/></customsettings>
<resources><customitem name="stray"/><area bitmap="x"/></resources>)";
    ParsedSkin skin;
    parseSkin(xml, skin);
    // Undefined before the first ASSERT after the parse, so an early return cannot leave the name
    // set in the global wizard.
    wizard->undefine("ParserTestTop");
    ASSERT_TRUE(skin.ok) << skin.error;
    FTagNode* templates = section(skin, kTagTemplates);
    // "A" comes out of its true variant as a plain template and sorts before "B", although "B" is
    // written first. "C" is dropped with its false variant.
    ASSERT_EQ(templates->countChildren(), 2);
    EXPECT_STREQ(templates->getChild(0)->getName().text8(), "A");
    EXPECT_STREQ(templates->getChild(1)->getName().text8(), "B");
    ASSERT_NE(skin.description->findTemplate("A"), nullptr);
    EXPECT_EQ(skin.description->findTemplate("A")->countChildren(), 1);
    EXPECT_EQ(skin.description->findTemplate("C"), nullptr);
    FTagNode* resources = section(skin, kTagResources);
    // The stray custom item has no "customsettings" around it and is dropped; the area goes to
    // the resources that stand as its parent.
    ASSERT_EQ(resources->countChildren(), 2);
    FTagNode* settings = resources->lookupChild("cs", kTagCustomSettings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->countChildren(), 2);
    EXPECT_EQ(resources->findChild("stray", kTagUnknown, true), nullptr);
}

TEST(UIDescriptionParser, StreamConstructorRecordsTheFileSystem)
{
    const char* xml = "<skin><definitions><define name=\"a\" value=\"3\"/></definitions></skin>";
    // The vector gives the stream constructor a writable pointer, which the string literal could
    // not, and it lives until the end of the test, past the last read.
    std::vector<char> bytes(xml, xml + std::strlen(xml));
    FMemoryStream* stream = new FMemoryStream(bytes.data(), int32_t(bytes.size()));
    UIDescriptionParser parser(stream, nullptr);
    // The test gives up its own reference before parsing, so the parser must not depend on the
    // caller to keep the stream alive.
    stream->release();
    ASSERT_TRUE(parser.parseDescription());
    UIDescription* description = parser.takeDescription(true);
    ASSERT_NE(description, nullptr);
    // The parser was made with a null file system, and the description has to report the same.
    EXPECT_EQ(description->getFileSystem(), nullptr);
    int32_t value = 0;
    EXPECT_TRUE(description->getInteger("a", value));
    EXPECT_EQ(value, 3);
    // takeDescription passed the reference to the test, so it is released here.
    description->release();
}

TEST(UIDescriptionParser, DeepNestingIsRefused)
{
    std::string xml = "<skin><templates><template name=\"t\">";
    for (int i = 0; i < 400; ++i)
        xml += "<view>";
    ParsedSkin skin;
    parseSkin(xml.c_str(), skin);
    EXPECT_FALSE(skin.ok);
}

TEST(UIDescriptionParser, EveryViewKindKeepsTheViewsNestedInIt)
{
    // One element of each view kind, with the attributes its kind needs, holding one named view.
    const char* const elements[] = {
        R"(<scrollview name="outer">)",       R"(<listbox name="outer">)",
        R"(<matrix name="outer">)",           R"(<image name="outer" bitmap="b">)",
        R"(<decor name="outer">)",            R"(<texture name="outer" bitmap="b" style="tiled">)",
        R"(<render name="outer" template="t">)", R"(<dragpad name="outer" source="s">)",
        R"(<progressbar name="outer">)",      R"(<scrolldisplay name="outer">)",
        R"(<scrollbar name="outer">)",        R"(<bitmapdisplay name="outer" bitmap="b">)",
        R"(<bitmapscale name="outer">)",
    };
    for (const char* element : elements) {
        const std::string open(element);
        // Takes the text between "<" and the first space: in the listbox entry the space is at
        // index 8, so substr(1, 7) gives "listbox". Each entry above therefore needs an attribute
        // after its tag name.
        const std::string tag = open.substr(1, open.find(' ') - 1);
        // The closing tag is built from the name just cut out, so the element and its end always
        // match.
        const std::string xml = "<skin><templates><template name=\"T\">" + open
                                + "<view name=\"inner\" size=\"1,2,3,4\"/></" + tag + "></template></templates></skin>";
        ParsedSkin skin;
        parseSkin(xml.c_str(), skin);
        ASSERT_TRUE(skin.ok) << tag;
        FTagNode* t = skin.description->findTemplate("T");
        ASSERT_NE(t, nullptr) << tag;
        ASSERT_EQ(t->countChildren(), 1) << tag;
        FTagNode* outer = t->getChild(0);
        EXPECT_STREQ(outer->getTagName(), tag.c_str());
        ASSERT_EQ(outer->countChildren(), 1) << tag;
        EXPECT_STREQ(outer->getChild(0)->getName().text8(), "inner") << tag;
        // The search by name has to pass through the outer view and find the very same node, not
        // one that merely has the same name.
        EXPECT_EQ(t->findViewByName("inner"), outer->getChild(0)) << tag;
        // Checks the writer as well: a kind that read its nested views but did not write them
        // would lose them on saving.
        EXPECT_NE(toXml(*t).find("inner"), std::string::npos) << tag;
    }
}

TEST(UIDescriptionParser, AWrittenDescriptionReadsBackTheSame)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    ParsedSkin first;
    parseSkin(kSkin, first);
    ASSERT_TRUE(first.ok);
    // The writing mode is static and so shared by all descriptions. It is saved here and put back
    // right after the write, before any ASSERT can leave the test.
    const int32_t mode = UIDescription::getWritingMode();
    UIDescription::setWritingMode(2);
    FMemoryStream* stream = new FMemoryStream;
    FXmlWriter* writer = new FXmlWriter(stream);
    const bool written = first.description->writeXml(*writer, nullptr);
    UIDescription::setWritingMode(mode);
    // Copied with an explicit size, since the bytes in the stream need not end in a zero, and
    // taken before the stream is released below.
    const std::string text(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    writer->release();
    stream->release();
    ASSERT_TRUE(written);
    ParsedSkin second;
    parseSkin(text.c_str(), second);
    ASSERT_TRUE(second.ok) << text;
    // Compares the written form of one section at a time, so that a failure names the section that
    // differs.
    for (int32_t code : {kTagHeader, kTagResources, kTagDefinitions, kTagScripts, kTagTemplates})
        EXPECT_EQ(toXml(*section(second, code)), toXml(*section(first, code))) << tagNameOfKind(code);
}

TEST(UIDescriptionParser, WrittenDefinitionsReadBackTheSame)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    const char* xml = R"(<skin><definitions>
  <define name="a" data="x" value="#10"/>
  <define name="b" value="-4"/>
</definitions>
<scripts><script name="s">go();</script></scripts></skin>)";
    ParsedSkin first;
    parseSkin(xml, first);
    ASSERT_TRUE(first.ok);
    const std::string definitions = toXml(*section(first, kTagDefinitions));
    const std::string scripts = toXml(*section(first, kTagScripts));
    // toXml gives each section with its own start and end tags, so a "skin" element around them is
    // enough to make a whole skin again.
    const std::string again = "<skin>" + definitions + scripts + "</skin>";
    ParsedSkin second;
    parseSkin(again.c_str(), second);
    ASSERT_TRUE(second.ok) << again;
    EXPECT_EQ(toXml(*section(second, kTagDefinitions)), definitions);
    EXPECT_EQ(toXml(*section(second, kTagScripts)), scripts);
    int32_t value = 0;
    EXPECT_TRUE(second.description->getInteger("a", value));
    // "#10" is 1 * 16 + 0 = 16. The number has to survive the writing and the second reading,
    // whatever form the writer gives it.
    EXPECT_EQ(value, 16);
}

TEST(UIDescriptionParser, ScriptTextWithMarkupCharactersReadsBackTheSame)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    // The script mixes plain quotes with the entity for a quote. After reading both are the same
    // character, which is why the expected text below has two quotes on each side of x.
    const char* xml = "<skin><scripts><script name=\"s\">if (a &lt; b &amp;&amp; c &gt; 0)\n"
                      "  say(\"&quot;x&quot;\");</script></scripts></skin>";
    const char* text = "if (a < b && c > 0)\n  say(\"\"x\"\");";
    ParsedSkin first;
    parseSkin(xml, first);
    ASSERT_TRUE(first.ok);
    FTagNode* script = section(first, kTagScripts)->getChild(0);
    ASSERT_NE(script->getText(), nullptr);
    ASSERT_STREQ(script->getText()->text8(), text);
    const std::string scripts = toXml(*section(first, kTagScripts));
    // On the way out the markup characters and both sorts of quotes become entities, the LF
    // becomes CRLF, and a line end follows the text.
    EXPECT_NE(scripts.find("if (a &lt; b &amp;&amp; c &gt; 0)\r\n  say(&quot;&quot;x&quot;&quot;);\r\n"),
              std::string::npos)
        << scripts;
    const std::string written = "<skin>" + scripts + "</skin>";
    ParsedSkin second;
    parseSkin(written.c_str(), second);
    ASSERT_TRUE(second.ok) << written;
    // The line end added by the writer comes back as part of the text, so scriptText takes the
    // layout off before the comparison.
    EXPECT_EQ(scriptText(*section(second, kTagScripts)->getChild(0)), text) << written;
    // The second writing equals the first, so the added line ends do not pile up when a skin is
    // read and saved again and again.
    EXPECT_EQ(toXml(*section(second, kTagScripts)), scripts);
}

TEST(UIDescriptionParser, ScriptTextsSetInCodeReadBackAsSet)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    // Texts that look like markup: something like a tag, a comment start, a CDATA start and even
    // the end tag of the script itself. The one with "&amp;" must come back with all five
    // characters, so its ampersand has to be escaped too.
    const char* const texts[] = {"x = a<b;",     "if (a<b && c>d) go();\nstop();", "s = \"&amp;\" + '<!--';",
                                 "a = b <c> d;", "t = \"<![CDATA[\";",             "u = \"</script>\";"};
    for (const char* text : texts) {
        ParsedSkin first;
        // The text "x" only serves to get a script node out of the parser; setText replaces it
        // below.
        parseSkin("<skin><scripts><script name=\"s\">x</script></scripts></skin>", first);
        ASSERT_TRUE(first.ok);
        auto* script = static_cast<FScriptNode*>(section(first, kTagScripts)->getChild(0));
        script->setText(ConstString(text));
        const std::string scripts = toXml(*section(first, kTagScripts));
        const std::string written = "<skin>" + scripts + "</skin>";
        ParsedSkin second;
        parseSkin(written.c_str(), second);
        ASSERT_TRUE(second.ok) << written;
        FTagNode* again = section(second, kTagScripts)->getChild(0);
        ASSERT_NE(again, nullptr) << written;
        EXPECT_EQ(scriptText(*again), text) << written;
        EXPECT_EQ(toXml(*section(second, kTagScripts)), scripts);
        // A conforming reader takes the file too.
        auto document = IPtr<Xml::Document>::adopt(new Xml::Document);
        FMemoryStream* stream = new FMemoryStream;
        stream->writeRaw(written.data(), int64_t(written.size()));
        // Writing leaves the position at the end, so without the rewind the document would find
        // nothing to read.
        stream->rewind();
        EXPECT_TRUE(document->load(stream->getIBStream())) << written;
        stream->release();
    }
}

} // namespace
} // namespace vorn
