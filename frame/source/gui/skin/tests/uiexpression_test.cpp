// Tests of size expressions: numbers and operators, parts, geometry names, view references,
// scheme metrics and skin definitions; and of the attribute collector.
#include "gui/skin/uiexpression.h"

#include "base/rect.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiattributecollector.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vorn {
namespace {

// The caller owns the new view until it is appended to a tree. Null is passed on if no node could
// be made, so the name is set only on a real one.
FViewNode* makeView(const char* name)
{
    FViewNode* view = static_cast<FViewNode*>(FTagNode::createByKind(kTagView));
    if (view)
        view->setName(ConstString(name));
    return view;
}

// A template holding one view to evaluate in, with a "label" view beside it.
class SkinExpression : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The template is hung into a real skin root, because "def." names are looked up in the
        // definitions section of that root.
        root_.reset(static_cast<FSkinNode*>(FSkinNode::create()));
        FTagNode* templates = root_->getSection(kTagTemplates);
        ASSERT_NE(templates, nullptr);
        templateNode_ = static_cast<FViewNode*>(FTagNode::createByKind(kTagTemplate));
        ASSERT_NE(templateNode_, nullptr);
        templateNode_->setName(ConstString("T"));
        templates->appendChild(templateNode_);
        label_ = makeView("label");
        ASSERT_NE(label_, nullptr);
        // Left 5, top 10, right 105 and bottom 30 make the label 100 wide and 20 high; the
        // expected values below build on these numbers.
        label_->setRect(Rect(5, 10, 105, 30));
        templateNode_->appendChild(label_);
        context_ = makeView("self");
        // This view is 40 wide and 50 high, with its corner at 1,2.
        context_->setRect(Rect(1, 2, 41, 52));
        templateNode_->appendChild(context_);
    }

    Rect evaluate(const char* text)
    {
        // Starts from -1 so that a rectangle left untouched cannot be taken for a result of 0. The
        // depth of 0 is that of an outermost call.
        Rect rect(-1, -1, -1, -1);
        EXPECT_TRUE(evaluateViewExpression(*context_, text, rect, 0)) << text;
        return rect;
    }

    // Holds the whole tree. The raw pointers below point into it and are never deleted by the
    // tests.
    std::unique_ptr<FSkinNode> root_;
    FViewNode* templateNode_ = nullptr;
    FViewNode* label_ = nullptr;
    FViewNode* context_ = nullptr;
};

TEST_F(SkinExpression, NumbersAndOperatorsFromLeftToRight)
{
    // There is no precedence: "2+3*4" is (2 + 3) * 4 = 20. Division drops the fraction, dividing
    // by zero leaves the left value, and letters after a number are ignored. The rows "a+-3" and
    // "-3+5" pin how a minus sign is read: the first gives 3, and in the second the "+5" has no
    // effect.
    const struct {
        const char* text;
        int32_t x;
    } cases[] = {
        {"2+3*4", 20}, {"7/2", 3}, {"-7", -7}, {"10/0", 10}, {"12px", 12}, {"a+-3", 3}, {"8-2-1", 5}, {"-3+5", -3},
        {"2 * 5", 10}, {"+4", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.text).left, c.x) << c.text;
}

TEST_F(SkinExpression, PartsGiveXYWidthHeight)
{
    EXPECT_EQ(evaluate("0,0,100,20"), Rect(0, 0, 100, 20));
    // The third part is a width, so right is 10 + 30 = 40. The missing height counts as 0, which
    // puts bottom at top, -5.
    EXPECT_EQ(evaluate("10, -5 , 30"), Rect(10, -5, 40, -5));
    // An empty part is skipped and does not count as 0: the values are x 10, y 20 and width 30,
    // with no height.
    EXPECT_EQ(evaluate("10,,20,30"), Rect(10, 20, 40, 20));
    // The fifth part is ignored: right is 1 + 3 = 4 and bottom is 2 + 4 = 6.
    EXPECT_EQ(evaluate("1,2,3,4,5"), Rect(1, 2, 4, 6));
}

TEST_F(SkinExpression, FailuresLeaveTheRectangle)
{
    Rect rect(7, 7, 7, 7);
    EXPECT_FALSE(evaluateViewExpression(*context_, "", rect, 0));
    EXPECT_FALSE(evaluateViewExpression(*context_, nullptr, rect, 0));
    EXPECT_FALSE(evaluateViewExpression(*context_, "1,2,3,4", rect, 11));
    // Compared before the next call, which succeeds and overwrites the rectangle. Depth 10 is
    // still allowed and 11 is not.
    EXPECT_EQ(rect, Rect(7, 7, 7, 7));
    EXPECT_TRUE(evaluateViewExpression(*context_, "1,2,3,4", rect, 10));
}

TEST_F(SkinExpression, OwnGeometryNames)
{
    // The third and fourth parts are sizes even when they name edges: right is 41 and is added to
    // x 40, and bottom is 52 and is added to y 50.
    EXPECT_EQ(evaluate("width,height,right,bottom"), Rect(40, 50, 40 + 41, 50 + 52));
    EXPECT_EQ(evaluate("left+top,nosuch"), Rect(3, 0, 3, 0));
    // Names are case-sensitive; "Width" is unknown and, like "nosuch", counts as 0.
    EXPECT_EQ(evaluate("Width").left, 0);
}

TEST_F(SkinExpression, ReferencesToOtherViewsOfTheTemplate)
{
    EXPECT_EQ(evaluate("label.bottom+4").left, 34);
    EXPECT_EQ(evaluate("0,label.top,label.width,label.height"), Rect(0, 10, 100, 30));
    EXPECT_EQ(evaluate("self.width").left, 40);
    // A view that cannot be found counts as 0 and does not fail the expression, so 0 + 1 = 1.
    EXPECT_EQ(evaluate("nobody.width+1").left, 1);
}

TEST_F(SkinExpression, ReferencedViewsAreResolvedFirst)
{
    label_->setSizeExpression(ConstString("0,4,50,10"));
    context_->setSizeExpression(ConstString("label.bottom+4,0,label.width,1"));
    // Resolving this view first resolves the label it refers to: bottom is 4 + 10 = 14, so left is
    // 18, and right is 18 + 50 = 68. With the old label rectangle left would have been 34. Both
    // expressions are cleared once they are worked out.
    ASSERT_TRUE(context_->resolveSize(0));
    EXPECT_TRUE(label_->getSizeExpression().isEmpty());
    EXPECT_EQ(label_->getRect(), Rect(0, 4, 50, 14));
    EXPECT_TRUE(context_->getSizeExpression().isEmpty());
    EXPECT_EQ(context_->getRect(), Rect(18, 0, 68, 1));
}

TEST_F(SkinExpression, DepthAboveTheLimitFailsTheReference)
{
    FViewNode* far = makeView("far");
    templateNode_->appendChild(far);
    far->setSizeExpression(ConstString("0,0,7,7"));
    Rect rect(3, 3, 3, 3);
    // The expression itself may run at depth 10, but resolving "far" goes one level deeper and
    // passes the limit. This fails the whole evaluation, and "far" keeps its expression for a
    // later try, which works from depth 9.
    EXPECT_FALSE(evaluateViewExpression(*context_, "far.width", rect, 10));
    EXPECT_EQ(rect, Rect(3, 3, 3, 3));
    EXPECT_FALSE(far->getSizeExpression().isEmpty());
    EXPECT_TRUE(evaluateViewExpression(*context_, "far.width", rect, 9));
    EXPECT_EQ(rect.left, 7);
}

TEST_F(SkinExpression, ViewsInsideFalseVariantsAreNotFound)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    FTagNode* variant = FVariantNode::create();
    variant->setName(ConstString("ExpressionTestShown"));
    FViewNode* hidden = makeView("hidden");
    hidden->setRect(Rect(0, 0, 25, 25));
    variant->appendChild(hidden);
    templateNode_->appendChild(variant);
    // Undefined first, so the result does not depend on what ran before. The same tree is then
    // evaluated with the name defined, which shows that the condition is checked at each lookup.
    wizard->undefine("ExpressionTestShown");
    EXPECT_EQ(evaluate("hidden.width").left, 0);
    wizard->define("ExpressionTestShown");
    EXPECT_EQ(evaluate("hidden.width").left, 25);
    wizard->undefine("ExpressionTestShown");
}

TEST_F(SkinExpression, SchemeMetricsAndDefinitions)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    // Takes the name from the scheme's own table and compares with the live metric, so the test
    // holds for any default scheme.
    const char* metric = UScheme::sizeName(0);
    ASSERT_NE(metric, nullptr);
    const std::string schemeText = std::string("scheme.") + metric + "*2";
    EXPECT_EQ(evaluate(schemeText.c_str()).left, scheme->getMetric(0) * 2);
    EXPECT_EQ(evaluate("scheme.nosuchmetric").left, 0);

    FTagNode* definitions = root_->getSection(kTagDefinitions);
    FDefineNode* define = static_cast<FDefineNode*>(FDefineNode::create());
    define->setName(ConstString("rowHeight"));
    define->setValue(18);
    definitions->appendChild(define);
    EXPECT_EQ(evaluate("def.rowHeight+2").left, 20);
    EXPECT_EQ(evaluate("def.missing").left, 0);

    // This view has no parent, so neither the definitions nor the label can be reached from it.
    // Both count as 0 and the evaluation still succeeds.
    FViewNode* loose = makeView("loose");
    Rect rect;
    ASSERT_TRUE(evaluateViewExpression(*loose, "def.rowHeight,label.width", rect, 0));
    EXPECT_EQ(rect, Rect(0, 0, 0, 0));
    // Never appended to a tree, so it has to be deleted by hand.
    delete loose;
}

TEST(UIAttributeCollector, GathersTheAttributeOfOneTag)
{
    // Expected are the titles of "string" elements in document order, including the nested one.
    // The title of another tag and the "string" without a title add nothing.
    const char* xml = "<skin><mutations><string title=\"one\"/><other title=\"no\"/>"
                      "<string title=\"two\"><string title=\"three\"/></string><string/></mutations></skin>";
    std::vector<char> bytes(xml, xml + std::strlen(xml));
    FMemoryStream* stream = new FMemoryStream(bytes.data(), int32_t(bytes.size()));
    {
        UIAttributeCollector collector(stream, "string", "title");
        ASSERT_TRUE(collector.collect());
        CmArray* values = collector.getValues();
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->count(), 3);
        const char* expected[] = {"one", "two", "three"};
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_STREQ(static_cast<CmString*>(values->at(i))->text8(), expected[i]);
    }
    stream->release();

    // The elements are never closed, so collect has to report failure.
    const char* bad = "<skin><string title=\"x\">";
    std::vector<char> badBytes(bad, bad + std::strlen(bad));
    FMemoryStream* badStream = new FMemoryStream(badBytes.data(), int32_t(badBytes.size()));
    {
        UIAttributeCollector collector(badStream, "string", "title");
        EXPECT_FALSE(collector.collect());
    }
    badStream->release();
    // A null stream is accepted by the constructor, and the failure shows only in collect.
    UIAttributeCollector none(nullptr, "string", "title");
    EXPECT_FALSE(none.collect());
}

} // namespace
} // namespace vorn
