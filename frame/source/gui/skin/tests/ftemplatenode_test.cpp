// Tests of the "template", "control", "keycommandmemo", "customview", "graphics" and "a"
// elements: their attributes, writers, compiled records, completeness and resolution.
#include "gui/skin/ftemplatenode.h"

#include "collect/fxmlparser.h"
#include "gui/skin/tests/controlnodetesting.h"
#include "gui/skin/tests/skinparsetesting.h"

#include <gtest/gtest.h>

#include <vector>

#include <set>
#include <string>

namespace vorn {
namespace {

using controlnodetest::compiledCopy;
using controlnodetest::makeList;
using controlnodetest::readElement;
using controlnodetest::written;
using controlnodetest::writtenValue;

// All default skin options stay set except the translate bit, so that translation plays no part in
// the tests that compare attribute texts under these options.
constexpr uint32_t kPlainOptions = kDefaultSkinOptions & ~kSkinTranslateTexts;

// The kind alone is 0x400F0 and "sizable" adds bit 0x1, which gives 0x400F1. The writer puts the
// kind's name first and then also names flags that the kind brought in, such as title and frame,
// so two names read become six names written.
TEST(FTemplateNode, StyleGivesWindowKindAndFlagsTogether)
{
    auto element = readElement<FTemplateNode>("template", {{"style", "dialogstyle|sizable"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getWindowKind(), 0x400F0u);
    EXPECT_EQ(element->getWindowStyle(), 0x400F1u);
    EXPECT_EQ(writtenValue(*element, "style"), "dialogstyle|sizable|closebutton|title|frame|menu");
}

TEST(FTemplateNode, FlagsWithoutKindAreWrittenAlone)
{
    // A space separates flag names as well as a bar does, and the writer settles on the bar. With
    // no kind name in the text the kind stays 0, and the window style holds just the two flag bits
    // 0x8000000 and 0x4.
    auto element = readElement<FTemplateNode>("template", {{"style", "maximize customlook"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getWindowKind(), 0u);
    EXPECT_EQ(element->getWindowStyle(), 0x8000004u);
    EXPECT_EQ(writtenValue(*element, "style"), "maximize|customlook");
}

TEST(FTemplateNode, ReadsItsOwnAttributes)
{
    auto element = readElement<FTemplateNode>("template", {{"background", "back"},
                                                           {"shape", "round"},
                                                           {"scheme", "dark"},
                                                           {"buttons", "ok|cancel-is-default"},
                                                           {"background-style", "hrepeat keepaspect"},
                                                           {"view-style", "focusController"},
                                                           {"help", "topic"}});
    ASSERT_TRUE(element);
    EXPECT_STREQ(element->getBackground().text8(), "back");
    EXPECT_STREQ(element->getShape().text8(), "round");
    EXPECT_STREQ(element->getScheme().text8(), "dark");
    // "cancel-is-default" is a flag of its own, not the cancel button: the sum is 0x80 + 0x1, and
    // bit 0x2, which "cancel" sets in the compiled record test, stays clear.
    EXPECT_EQ(element->getButtons(), 0x81);
    EXPECT_EQ(element->getBackgroundStyle(), 0x10002u);
    EXPECT_EQ(element->getViewStyle(), 1u);
    EXPECT_STREQ(element->getHelp().text8(), "topic");
    EXPECT_EQ(writtenValue(*element, "buttons"), "ok|cancel-is-default");
    EXPECT_EQ(writtenValue(*element, "background-style"), "hrepeat|keepaspect");
    EXPECT_EQ(writtenValue(*element, "view-style"), "focusController");
    EXPECT_EQ(writtenValue(*element, "help"), "topic");
}

// The limits use a Rect as four plain numbers, a pair of lower and a pair of upper limits, not as
// corners. Reading leaves -1 as it is. Only resolve() puts in the template's width 300 and height
// 200, and from then on the writer gives the replaced numbers, so the -1 is gone from the text.
TEST(FTemplateNode, SizeLimitOfMinusOneTakesTheTemplateSizeOnResolve)
{
    auto element = readElement<FTemplateNode>("template", {{"size", "0,0,300,200"}, {"sizelimit", "-1,-1,800,600"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getSizeLimits(), Rect(-1, -1, 800, 600));
    element->resolve();
    EXPECT_EQ(element->getSizeLimits(), Rect(300, 200, 800, 600));
    EXPECT_EQ(writtenValue(*element, "sizelimit"), "300,200,800,600");
}

// A star has two meanings here. Between two numbers it multiplies, with or without spaces, so
// 2*400 gives 800. As a whole field it stands for 2147483647, the largest int32_t, which amounts
// to no upper limit.
TEST(FTemplateNode, SizeLimitWithArithmeticIsAnExpressionAndAStarOfItsOwnTheLargestNumber)
{
    const struct {
        const char* text;
        Rect limits;
    } cases[] = {
        {"0,0,2*400,600", Rect(0, 0, 800, 600)},
        {"0,0,400 * 2,300*2", Rect(0, 0, 800, 600)},
        {"100,50,*,*", Rect(100, 50, 2147483647, 2147483647)},
    };
    for (const auto& c : cases) {
        auto element = readElement<FTemplateNode>("template", {{"size", "0,0,300,200"}, {"sizelimit", c.text}});
        ASSERT_TRUE(element);
        element->resolve();
        EXPECT_EQ(element->getSizeLimits(), c.limits) << c.text;
    }
}

// Text that is not four numbers is held as an expression until resolve(). If it gives no value
// then, the expression is still cleared and the limits stay at zero, so a failed text is not tried
// again or left behind.
TEST(FTemplateNode, SizeLimitThatIsNoNumbersIsDroppedOnResolve)
{
    auto element = readElement<FTemplateNode>("template", {{"sizelimit", "nonsense"}});
    ASSERT_TRUE(element);
    EXPECT_STREQ(element->getSizeLimitExpression().text8(), "nonsense");
    element->resolve();
    EXPECT_TRUE(element->getSizeLimitExpression().isEmpty());
    EXPECT_EQ(element->getSizeLimits(), Rect(0, 0, 0, 0));
}

// The "+1" makes the text an expression, so the numbers come out of resolve() through a rectangle
// of position and size. Its right end would be 2000000001 + 2000000000 = 4000000001, above
// 2147483647. Taking the left end off again must wrap back to 2000000000, or the third limit would
// be wrong.
TEST(FTemplateNode, SizeLimitExpressionNearTheRangeEndKeepsItsSizes)
{
    // The far ends of the expression's rectangle pass the coordinate range and wrap.
    auto element = readElement<FTemplateNode>(
        "template", {{"size", "0,0,300,200"}, {"sizelimit", "2000000000+1,-2000000000,2000000000,-2000000000"}});
    ASSERT_TRUE(element);
    element->resolve();
    EXPECT_EQ(element->getSizeLimits(), Rect(2000000001, -2000000000, 2000000000, -2000000000));
}

// Each attribute is given a value that differs from its default, so a zero in the copy shows that
// the record does not carry it. The window style 0xD1 is the panel kind 0xD0 plus 0x1 for sizable.
TEST(FTemplateNode, CompiledKeepsStyleAndButtonsButNotTheOtherStyles)
{
    auto element = readElement<FTemplateNode>("template", {{"name", "T"},
                                                           {"style", "panelstyle|sizable"},
                                                           {"buttons", "cancel"},
                                                           {"background", "b"},
                                                           {"background-style", "scale"},
                                                           {"view-style", "focusController"},
                                                           {"sizelimit", "1,2,3,4"},
                                                           {"help", "h"}});
    ASSERT_TRUE(element);
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getName().text8(), "T");
    EXPECT_EQ(copy->getWindowStyle(), 0xD1u);
    EXPECT_EQ(copy->getButtons(), 0x2);
    EXPECT_STREQ(copy->getBackground().text8(), "b");
    EXPECT_STREQ(copy->getHelp().text8(), "h");
    EXPECT_EQ(copy->getBackgroundStyle(), 0u);
    EXPECT_EQ(copy->getViewStyle(), 0u);
    EXPECT_EQ(copy->getSizeLimits(), Rect(0, 0, 0, 0));
}

// A template is the end point of a search for the enclosing template, so it must return its own
// address. It also answers to the view kind that it builds on.
TEST(FTemplateNode, AnswersItselfAsTemplate)
{
    FTemplateNode element;
    EXPECT_EQ(element.getTemplateNode(), &element);
    EXPECT_TRUE(element.isKind(kTagTemplate));
    EXPECT_TRUE(element.isKind(kTagView));
}

// A control keeps attributes it knows nothing about, such as "color" and "range", because they
// belong to the class it names. Looking up a missing one gives an empty text, not null, so callers
// can compare the result directly.
TEST(FControlNode, KeepsEveryAttributeAndWritesThemBackUnderTheCommonOnes)
{
    skintest::SkinOptionsScope options(kPlainOptions);
    auto element = readElement<FControlNode>(
        "control", {{"class", "Meter"}, {"color", "red"}, {"range", "0,10"}, {"size", "1,2,3,4"}});
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->isComplete());
    EXPECT_STREQ(element->getControlAttribute("color"), "red");
    EXPECT_STREQ(element->getControlAttribute("missing"), "");
    IPtr<CmArray> list = written(*element);
    EXPECT_STREQ(getAttribute(*list, "class"), "Meter");
    EXPECT_STREQ(getAttribute(*list, "color"), "red");
    EXPECT_STREQ(getAttribute(*list, "range"), "0,10");
    EXPECT_STREQ(getAttribute(*list, "size"), "1,2,3,4");
}

// The list holds "class" and 500 numbered options with distinct values, for example option3 = 21,
// so a lost, swapped or repeated entry shows up.
TEST(FControlNode, ManyKeptAttributesAreWrittenBackOnceEachInTheirOrder)
{
    skintest::SkinOptionsScope options(kPlainOptions);
    IPtr<CmArray> list = makeList({{"class", "Meter"}});
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(setAttribute(*list, ("option" + std::to_string(i)).c_str(), std::to_string(i * 7).c_str()));
    FControlNode element;
    element.readAttributes(*list);
    IPtr<CmArray> out = written(element);
    // The writer may add common attributes after the kept ones, so the output can be longer than
    // the input but not shorter. This must hold before the loop compares the two lists index by
    // index.
    ASSERT_GE(out->count(), list->count());
    std::set<std::string> names;
    for (int32_t i = 0; i < out->count(); ++i) {
        const auto* attribute = static_cast<const FXmlAttribute*>(out->at(i));
        // insert() reports false in its second member when the name is already in the set, which
        // is how a name written twice is caught, among the added attributes too.
        EXPECT_TRUE(names.insert(attribute->getName().text8()).second) << attribute->getName().text8();
        if (i < list->count()) {
            const auto* kept = static_cast<const FXmlAttribute*>(list->at(i));
            EXPECT_STREQ(attribute->getName().text8(), kept->getName().text8()) << i;
            EXPECT_STREQ(attribute->getValue().text8(), kept->getValue().text8()) << i;
        }
    }
}

// The kept list still holds "0,0,5,5" after setRect(), so the writer must replace that entry with
// the element's current rectangle. The Rect holds corners while the text holds position and size:
// from (1,1) to (2,2) is 1 wide and 1 high, hence "1,1,1,1".
TEST(FControlNode, CommonAttributesOverrideKeptOnes)
{
    FControlNode element;
    IPtr<CmArray> list = makeList({{"class", "X"}, {"size", "0,0,5,5"}});
    element.readAttributes(*list);
    element.setRect(Rect(1, 1, 2, 2));
    EXPECT_EQ(writtenValue(element, "size"), "1,1,1,1");
}

TEST(FControlNode, WithoutClassIsIncompleteAndWritesAnEmptyClass)
{
    FControlNode fresh;
    EXPECT_FALSE(fresh.isComplete());
    EXPECT_EQ(writtenValue(fresh, "class"), "");
    auto element = readElement<FControlNode>("control", {{"name", "x"}});
    ASSERT_TRUE(element);
    EXPECT_FALSE(element->isComplete());
}

TEST(FControlNode, CompiledRecordKeepsTheAttributeList)
{
    auto element = readElement<FControlNode>("control", {{"class", "Meter"}, {"color", "red"}});
    ASSERT_TRUE(element);
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isComplete());
    EXPECT_STREQ(copy->getControlAttribute("color"), "red");

    // A control without any attributes must still give a record that reads back. The copy exists
    // but stays incomplete, since the record brings it no class.
    FControlNode empty;
    auto emptyCopy = compiledCopy(empty);
    ASSERT_TRUE(emptyCopy);
    EXPECT_FALSE(emptyCopy->isComplete());
}

// Unlike a plain control, this kind needs no "class" attribute to be complete. It still answers to
// the control and view kinds, so code that asks for either of them finds it.
TEST(FKeyCommandMemoNode, IsAControlThatIsAlwaysComplete)
{
    FKeyCommandMemoNode element;
    EXPECT_TRUE(element.isComplete());
    EXPECT_TRUE(element.isKind(kTagKeyCommandMemo));
    EXPECT_TRUE(element.isKind(kTagControl));
    EXPECT_TRUE(element.isKind(kTagView));
}

TEST(FCustomViewNode, SpacingReadsFourNumbersAndWritesNothing)
{
    auto element = readElement<FCustomViewNode>("customview", {{"spacing", "1,2,3,4"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getSpacing()[0], 1);
    EXPECT_EQ(element->getSpacing()[3], 4);
    // There is no writer for spacing: the element reads it, but writing the element and reading it
    // back loses it.
    EXPECT_EQ(writtenValue(*element, "spacing"), "<none>");
}

// A name such as gap.width cannot be read as a number, so the text waits as an expression.
// resolve() clears it even for this element, which stands alone with no other view around it.
TEST(FCustomViewNode, SpacingExpressionIsClearedOnResolve)
{
    auto element = readElement<FCustomViewNode>("customview", {{"spacing", "gap.width,2"}});
    ASSERT_TRUE(element);
    EXPECT_FALSE(element->getSpacingExpression().isEmpty());
    element->resolve();
    EXPECT_TRUE(element->getSpacingExpression().isEmpty());
}

TEST(FCustomViewNode, SpacingExpressionNearTheRangeEndKeepsItsSizes)
{
    // The far ends of the expression's rectangle pass the coordinate range and wrap.
    auto element =
        readElement<FCustomViewNode>("customview", {{"spacing", "2000000000+1,-2000000000,2000000000,-2000000000"}});
    ASSERT_TRUE(element);
    element->resolve();
    // getSpacing() points at four numbers inside the element, so they are copied into a vector to
    // compare all four at once. As with the size limits, 2000000001 + 2000000000 passes the
    // int32_t range, and the size must survive the wrap.
    const int32_t* spacing = element->getSpacing();
    EXPECT_EQ(std::vector<int32_t>(spacing, spacing + 4),
              (std::vector<int32_t>{2000000001, -2000000000, 2000000000, -2000000000}));
}

// A name does not make a graphics element complete; a script does. The script is part of the
// compiled record as well as of the written attributes.
TEST(FGraphicsNode, NeedsAScript)
{
    EXPECT_FALSE(readElement<FGraphicsNode>("graphics", {{"name", "g"}})->isComplete());
    auto element = readElement<FGraphicsNode>("graphics", {{"script", "draw"}});
    ASSERT_TRUE(element);
    EXPECT_EQ(writtenValue(*element, "script"), "draw");
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getScript().text8(), "draw");
}

// Either "href" or "name" is enough, so an element can serve as a link or as a bare named anchor.
// A title alone is not enough.
TEST(FLinkNode, NeedsALinkOrAName)
{
    skintest::SkinOptionsScope options(kPlainOptions);
    EXPECT_FALSE(readElement<FLinkNode>("a", {{"title", "t"}})->isComplete());
    EXPECT_TRUE(readElement<FLinkNode>("a", {{"name", "n"}})->isComplete());
    auto element = readElement<FLinkNode>("a", {{"href", "http://x"}});
    ASSERT_TRUE(element);
    EXPECT_STREQ(String(element->getLink()).text8(), "http://x");
    EXPECT_EQ(writtenValue(*element, "href"), "http://x");
    auto copy = compiledCopy(*element);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(String(copy->getLink()).text8(), "http://x");
}

} // namespace
} // namespace vorn
