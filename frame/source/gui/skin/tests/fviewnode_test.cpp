// Tests of the common view attributes: reading, writing, the compiled record, the enclosing
// template, the bounds of view elements and the bare view kinds.
#include "gui/skin/fviewnode.h"

#include "gui/graphics/ufont.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/tests/controlnodetesting.h"
#include "gui/skin/tests/skinparsetesting.h"

#include <gtest/gtest.h>

#include <climits>

namespace vorn {
namespace {

using controlnodetest::compiledCopy;
using controlnodetest::compiledRecord;
using controlnodetest::readElement;
using controlnodetest::writtenValue;

// No translation of titles and tips while these tests read them.
constexpr uint32_t kPlainOptions = kDefaultSkinOptions & ~kSkinTranslateTexts;

// The size attribute holds left, top, width and height, while rect holds four edges. Both are
// given here: taken from rect, the width and the height would each be 2, so 100 and 30 can only
// come from size. A size made of plain numbers is applied while it is read and leaves no
// expression behind.
TEST(FViewNode, SizeGivesPositionAndSizeAndWinsOverRect)
{
    skintest::SkinOptionsScope options(kPlainOptions);
    auto view = readElement<FViewNode>("view", {{"size", "10,20,100,30"}, {"rect", "1,2,3,4"}});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getPosition(), Point(10, 20));
    EXPECT_EQ(view->getWidth(), 100);
    EXPECT_EQ(view->getHeight(), 30);
    EXPECT_TRUE(view->getSizeExpression().isEmpty());
}

// A star is accepted in place of a number. The position takes INT_MAX as it stands, and the width
// stays 10 although left plus width no longer fits in 32 bits.
TEST(FViewNode, StarInSizeStandsForTheLargestNumber)
{
    auto view = readElement<FViewNode>("view", {{"size", "*,0,10,10"}});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getPosition().x, INT_MAX);
    EXPECT_EQ(view->getWidth(), 10);
}

// A skin file may hold any number: edges beyond the 32-bit range stay at its limits.
TEST(FViewNode, EdgesBeyondTheNumberRangeStayAtItsLimits)
{
    // Right and bottom are left plus width and top plus height, held at the 32-bit limits. In the
    // second row 2147483600 + 100 stops at INT_MAX, while -5 + 2147483647 gives 2147483642. In the
    // rect row the width would be 4294967295 and is cut to INT_MAX, so the right edge becomes
    // INT_MIN + INT_MAX = -1.
    const struct
    {
        const char* attribute;
        const char* value;
        Rect rect;
        int32_t width;
    } cases[] = {
        {"size", "*,*,*,*", Rect(INT_MAX, INT_MAX, INT_MAX, INT_MAX), INT_MAX},
        {"size", "2147483600,-5,100,2147483647", Rect(2147483600, -5, INT_MAX, 2147483642), 100},
        {"rect", "-2147483648,-2147483648,2147483647,0", Rect(INT_MIN, INT_MIN, -1, -1), INT_MAX},
    };
    for (const auto& c : cases) {
        auto view = readElement<FViewNode>("view", {{c.attribute, c.value}});
        ASSERT_TRUE(view) << c.value;
        EXPECT_EQ(view->getRect(), c.rect) << c.value;
        // The width is not worked out again from the limited edges: in the second row they lie 47
        // apart, yet the view still answers 100.
        EXPECT_EQ(view->getWidth(), c.width) << c.value;
        // The geometry names have to give the same limited edges as the rectangle, because size
        // expressions read other views through these names.
        EXPECT_EQ(view->getGeometryValue("right"), c.rect.right) << c.value;
        EXPECT_EQ(view->getGeometryValue("bottom"), c.rect.bottom) << c.value;
    }
}

// The order of choice is a numeric size, then rect, then the size text as an expression. An
// expression is therefore kept just when no rect can stand in for it.
TEST(FViewNode, SizeWithLettersFallsBackToRectThenToExpression)
{
    // The word "width" makes this size unusable as numbers. With a rect present the rect decides,
    // 50 by 20, and the text is dropped instead of waiting to be resolved.
    auto withRect = readElement<FViewNode>("view", {{"size", "0,0,width,20"}, {"rect", "0,0,50,20"}});
    ASSERT_TRUE(withRect);
    EXPECT_EQ(withRect->getWidth(), 50);
    EXPECT_EQ(withRect->getHeight(), 20);
    EXPECT_TRUE(withRect->getSizeExpression().isEmpty());

    auto rectOnly = readElement<FViewNode>("view", {{"rect", "5,6,15,26"}});
    ASSERT_TRUE(rectOnly);
    EXPECT_EQ(rectOnly->getRect(), Rect(5, 6, 15, 26));

    // Without a rect the text is kept word for word for resolveSize, and until that has run the
    // view has no width.
    auto expression = readElement<FViewNode>("view", {{"size", "0,0,other.width,20"}});
    ASSERT_TRUE(expression);
    EXPECT_STREQ(expression->getSizeExpression().text8(), "0,0,other.width,20");
    EXPECT_EQ(expression->getWidth(), 0);
}

// Arithmetic without names is an expression too: the last number of "0,0,100,20+4" is 24, not 20.
TEST(FViewNode, SizeWithArithmeticIsAnExpression)
{
    // The first two numbers are left and top, so the sum in the last place changes the height
    // alone. The last row has blanks around the comma and the operator, which must not change the
    // result.
    const struct
    {
        const char* size;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"0,0,100,20+4", 100, 24},
        {"0,0,100,20-4", 100, 16},
        {"0,0,100,20*2", 100, 40},
        {"0,0,100,20/2", 100, 10},
        {"0,0,100 ,20 + 4", 100, 24},
    };
    for (const auto& c : cases) {
        auto view = readElement<FViewNode>("view", {{"size", c.size}});
        ASSERT_TRUE(view) << c.size;
        // The expression is stored exactly as written, blanks included, and is evaluated later by
        // resolveSize.
        EXPECT_STREQ(view->getSizeExpression().text8(), c.size);
        // The argument is the depth reached so far, so a first call passes 0. No other view is
        // named in these rows, so arithmetic alone has to be enough to succeed.
        EXPECT_TRUE(view->resolveSize(0)) << c.size;
        EXPECT_EQ(view->getWidth(), c.width) << c.size;
        EXPECT_EQ(view->getHeight(), c.height) << c.size;
    }
}

// Names are matched with their case, so "ALL" and "Left" set nothing. Both a bar and a blank
// separate names. The two pairs add up to the full set: 0x500 for left and right, 0xA00 for top
// and bottom, 0xF00 for "all".
TEST(FViewNode, AttachReadsNamesAsWrittenAndAllExactly)
{
    struct Case
    {
        const char* text;
        uint32_t bits;
    };
    const Case cases[] = {
        {"all", 0xF00}, {"ALL", 0}, {"left|right", 0x500}, {"top bottom", 0xA00}, {"Left", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        auto view = readElement<FViewNode>("view", {{"attach", c.text}});
        ASSERT_TRUE(view);
        EXPECT_EQ(view->getAttach(), c.bits) << c.text;
    }
}

TEST(FViewNode, AttachIsWrittenAsNamesOrAll)
{
    FViewNode view;
    view.setAttach(0x500);
    EXPECT_EQ(writtenValue(view, "attach"), "left|right");
    view.setAttach(0xF00);
    EXPECT_EQ(writtenValue(view, "attach"), "all");
    view.setAttach(0);
    EXPECT_EQ(writtenValue(view, "attach"), "");
}

// One attribute feeds two separate flags, and each known word sets its own flag and leaves the
// other clear. Writing turns the flags back into the word, so both directions must agree.
TEST(FViewNode, FocusSetsNoFocusOrNoRemote)
{
    auto noRemote = readElement<FViewNode>("view", {{"focus", "noRemote"}});
    ASSERT_TRUE(noRemote);
    EXPECT_FALSE(noRemote->getNoFocus());
    EXPECT_EQ(noRemote->getNoRemote(), 1);
    EXPECT_EQ(writtenValue(*noRemote, "focus"), "noRemote");

    auto noFocus = readElement<FViewNode>("view", {{"focus", "no"}});
    ASSERT_TRUE(noFocus);
    EXPECT_TRUE(noFocus->getNoFocus());
    EXPECT_EQ(noFocus->getNoRemote(), 0);
    EXPECT_EQ(writtenValue(*noFocus, "focus"), "no");

    // A word other than the two known ones is not an error: both flags stay clear, and there is
    // then nothing to write back for focus.
    auto other = readElement<FViewNode>("view", {{"focus", "yes"}});
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->getNoFocus());
    EXPECT_EQ(other->getNoRemote(), 0);
    EXPECT_EQ(writtenValue(*other, "focus"), "<none>");
}

TEST(FViewNode, WritesTheCommonAttributes)
{
    // The options apply while the attributes are being read, so the scope has to be in place
    // before readElement runs.
    skintest::SkinOptionsScope options(kPlainOptions);
    auto view = readElement<FViewNode>("view", {{"name", "n"},
                                                {"data", "d"},
                                                {"size", "1,2,3,4"},
                                                {"titleNT", "Plain"},
                                                {"tip", "Tip"},
                                                {"command", "Edit|Undo"},
                                                {"cursor", "hand"}});
    ASSERT_TRUE(view);
    EXPECT_EQ(writtenValue(*view, "name"), "n");
    EXPECT_EQ(writtenValue(*view, "data"), "d");
    EXPECT_EQ(writtenValue(*view, "size"), "1,2,3,4");
    EXPECT_EQ(writtenValue(*view, "title"), "Plain");
    EXPECT_EQ(writtenValue(*view, "tip"), "Tip");
    EXPECT_EQ(writtenValue(*view, "tipexID"), "<none>");
    EXPECT_EQ(writtenValue(*view, "command"), "Edit|Undo");
    EXPECT_EQ(writtenValue(*view, "cursor"), "hand");
    EXPECT_EQ(writtenValue(*view, "rect"), "<none>");
}

// A view that was never given a rectangle writes an empty size, not "0,0,0,0".
TEST(FViewNode, ZeroRectangleWritesAnEmptySize)
{
    FViewNode view;
    EXPECT_EQ(writtenValue(view, "size"), "");
}

// Both attributes fill the same title, so one of them has to take precedence when an element
// carries both.
TEST(FViewNode, TitleWinsOverTitleNT)
{
    skintest::SkinOptionsScope options(kPlainOptions);
    auto view = readElement<FViewNode>("view", {{"title", "A"}, {"titleNT", "B"}});
    ASSERT_TRUE(view);
    EXPECT_STREQ(String(view->getTitle()).text8(), "A");
}

// The view is filled with more than the compiled record holds, then written and read back. Fields
// outside the record must come back as in a new view, so a skin that needs them cannot rely on the
// compiled form.
TEST(FViewNode, CompiledRecordKeepsTheRecordFieldsOnly)
{
    skintest::SkinOptionsScope options(kPlainOptions);
    auto view = readElement<FViewNode>("view", {{"name", "n"},
                                                {"data", "d"},
                                                {"size", "1,2,3,4"},
                                                {"attach", "all"},
                                                {"titleNT", "T"},
                                                {"tip", "P"},
                                                {"tipexID", "X"},
                                                {"command", "C|D"},
                                                {"cursor", "K"},
                                                {"focus", "no"}});
    ASSERT_TRUE(view);
    auto copy = compiledCopy(*view);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getName().text8(), "n");
    EXPECT_STREQ(copy->getData().text8(), "d");
    // The size 1,2,3,4 becomes edges: right is 1 + 3 = 4 and bottom is 2 + 4 = 6.
    EXPECT_EQ(copy->getRect(), Rect(1, 2, 4, 6));
    EXPECT_EQ(copy->getAttach(), 0xF00u);
    EXPECT_STREQ(String(copy->getTitle()).text8(), "T");
    EXPECT_STREQ(String(copy->getTip()).text8(), "P");
    EXPECT_STREQ(String(copy->getCommand()).text8(), "C|D");
    EXPECT_STREQ(String(copy->getCursor()).text8(), "K");
    // The extended tip and the focus setting were both read from the element above, but they are
    // not part of the record.
    EXPECT_TRUE(copy->getTipExId().isEmpty());
    EXPECT_FALSE(copy->getNoFocus());
}

// A record that ends early must be reported as a failure at whatever point it breaks off, even
// when a single byte is missing.
TEST(FViewNode, TruncatedCompiledRecordFails)
{
    FViewNode view;
    view.setRect(Rect(1, 2, 3, 4));
    IPtr<FMemoryStream> full = compiledRecord(view);
    const int64_t size = full->getSize();
    // A record longer than 8 bytes keeps the three cuts below apart: nothing, half of it, and all
    // but the last byte.
    ASSERT_GT(size, 8);
    for (int64_t cut : {int64_t(0), size / 2, size - 1}) {
        IPtr<FMemoryStream> part = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        part->writeRaw(full->getData(), cut);
        // Writing leaves the stream at its end. Without the rewind the reader would find no data
        // for any cut, and the test would pass without checking the longer ones.
        part->rewind();
        IBStreamer reader(part->getIBStream());
        FViewNode copy;
        EXPECT_FALSE(copy.readCompiled(reader)) << cut;
    }
}

// Each kind is made through the factory by its code and must answer for itself, for the view base
// and for the general tag base, but not for a template, which is a different branch.
TEST(FViewNode, KindsAnswerTheirCodesAndTheViewBase)
{
    struct Case
    {
        const char* tag;
        int32_t code;
    };
    const Case cases[] = {
        {"view", kTagView},
        {"radiobutton", kTagRadioButton},
        {"bitmapradiobutton", kTagBitmapRadioButton},
        {"sizehandle", kTagSizeHandle},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FTagNode> element(FTagNode::createByKind(c.code));
        ASSERT_TRUE(element) << c.tag;
        EXPECT_EQ(element->getKind(), c.code);
        EXPECT_TRUE(element->isKind(c.code));
        EXPECT_TRUE(element->isKind(kTagView));
        EXPECT_TRUE(element->isKind(kTagUnknown));
        EXPECT_FALSE(element->isKind(kTagTemplate));
        EXPECT_STREQ(element->getTagName(), c.tag);
        // A new instance made from an element keeps that element's kind. A kind without its own
        // answer here would turn into its base when it is duplicated.
        std::unique_ptr<FTagNode> fresh(element->newInstance());
        EXPECT_EQ(fresh->getKind(), c.code);
    }
}

// The search climbs through parents of any kind, so the plain group between the template and the
// views does not stop it. The nodes made with new are not deleted here; they are left to the tree
// they join.
TEST(FViewNode, TemplateNodeIsTheNearestEnclosingTemplate)
{
    FTemplateNode outer;
    auto* group = new FTagNode;
    auto* inner = new FViewNode;
    auto* leaf = new FViewNode;
    outer.appendChild(group);
    group->appendChild(inner);
    inner->appendChild(leaf);
    EXPECT_EQ(leaf->getTemplateNode(), &outer);
    EXPECT_EQ(inner->getTemplateNode(), &outer);
    // The search begins at the node itself, so a template is its own answer.
    EXPECT_EQ(outer.getTemplateNode(), &outer);

    // Without a template above it a view answers null, which callers have to expect.
    FViewNode lonely;
    EXPECT_EQ(lonely.getTemplateNode(), nullptr);
}

// A view whose own rectangle is empty takes the union of the views below it, including those that
// sit under nodes which are not views. The smallest left and top are 0 and 10, the largest right
// and bottom are 20 and 40.
TEST(FViewNode, EmptyBoundsUniteTheViewChildrenThroughOtherNodes)
{
    FViewNode parent;
    auto* first = new FViewNode;
    first->setRect(Rect(10, 10, 20, 20));
    auto* group = new FTagNode;
    auto* second = new FViewNode;
    second->setRect(Rect(0, 30, 5, 40));
    parent.appendChild(first);
    parent.appendChild(group);
    group->appendChild(second);

    Rect bounds;
    parent.getViewBounds(bounds);
    EXPECT_EQ(bounds, Rect(0, 10, 20, 40));

    // Once the view has a rectangle of its own, that one is returned unchanged, although the
    // children reach far beyond it.
    parent.setRect(Rect(1, 1, 2, 2));
    parent.getViewBounds(bounds);
    EXPECT_EQ(bounds, Rect(1, 1, 2, 2));
}

// The font comes from an enclosing font element, found by climbing over nodes that carry none.
TEST(FViewNode, FindFontUsesTheNearestEnclosingFontElement)
{
    std::unique_ptr<FTagNode> outer(FTagNode::createByKind(kTagFont));
    ASSERT_TRUE(outer);
    outer->readAttributes(*controlnodetest::makeList({{"face", "Courier New"}, {"size", "17"}}));
    auto* group = new FTagNode;
    auto* view = new FViewNode;
    outer->appendChild(group);
    group->appendChild(view);
    UFont font;
    ASSERT_TRUE(view->findFont(font));
    EXPECT_EQ(font.size, 17);

    // When nothing is found the caller's font is left as it was, so a default can be set before
    // the call.
    FViewNode lonely;
    UFont untouched;
    untouched.size = 5;
    EXPECT_FALSE(lonely.findFont(untouched));
    EXPECT_EQ(untouched.size, 5);
}

// The names are matched with their case. An unknown name and a null name both answer 0, which
// cannot be told apart from a real zero.
TEST(FViewNode, GeometryNamesReadTheFields)
{
    FViewNode view;
    view.setRect(Rect(3, 4, 13, 24));
    EXPECT_EQ(view.getGeometryValue("left"), 3);
    EXPECT_EQ(view.getGeometryValue("top"), 4);
    EXPECT_EQ(view.getGeometryValue("right"), 13);
    EXPECT_EQ(view.getGeometryValue("bottom"), 24);
    EXPECT_EQ(view.getGeometryValue("width"), 10);
    EXPECT_EQ(view.getGeometryValue("height"), 20);
    EXPECT_EQ(view.getGeometryValue("Width"), 0);
    EXPECT_EQ(view.getGeometryValue(nullptr), 0);
}

// With no expression there is nothing to resolve, so the call succeeds at any depth. With one, the
// depth is checked before the text is looked at: even plain numbers are refused, and the text is
// kept.
TEST(FViewNode, ResolveSizeRefusesBeyondTheDepthLimit)
{
    FViewNode view;
    EXPECT_TRUE(view.resolveSize(FViewNode::kMaxResolveDepth + 1));
    view.setSizeExpression("0,0,10,10");
    EXPECT_FALSE(view.resolveSize(FViewNode::kMaxResolveDepth + 1));
    EXPECT_STREQ(view.getSizeExpression().text8(), "0,0,10,10");
}

// View b resolves to left 40, top 1, width 40 * 2 = 80 and height 10, which gives the edges 40, 1,
// 120 and 11. The template's own limits use a as well, so 40 and 10 become the minimum.
TEST(FViewNode, SizeExpressionsResolveAgainstOtherViewsOfTheTemplate)
{
    const char* xml = R"(<skin><templates>
      <template name="T" size="0,0,100,100" sizelimit="a.width,a.height,300,200">
        <view name="a" size="0,0,40,10"/>
        <view name="b" size="a.right,1,a.width*2,a.height"/>
        <view name="p" size="q.left,0,1,1"/>
        <view name="q" size="p.left,0,1,1"/>
      </template></templates></skin>)";
    skintest::ParsedSkin skin;
    skintest::parseSkin(xml, skin);
    ASSERT_TRUE(skin.description);
    // Parsing leaves the expressions as text. They can be resolved only when the whole template is
    // there, since a size may name a view that comes later, as p names q.
    skin.description->resolveTemplates();
    FTagNode* found = skin.description->findTemplate("T");
    ASSERT_TRUE(found);
    auto* b = static_cast<FViewNode*>(found->findViewByName("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getRect(), Rect(40, 1, 120, 11));
    EXPECT_TRUE(b->getSizeExpression().isEmpty());
    // Views whose sizes name each other give up at the depth limit and keep their expressions.
    auto* p = static_cast<FViewNode*>(found->findViewByName("p"));
    auto* q = static_cast<FViewNode*>(found->findViewByName("q"));
    ASSERT_TRUE(p && q);
    EXPECT_FALSE(p->getSizeExpression().isEmpty());
    EXPECT_FALSE(q->getSizeExpression().isEmpty());
    // A failed resolve writes no part of the result: width and height were plain ones, yet the
    // rectangle stays empty.
    EXPECT_EQ(p->getRect(), Rect(0, 0, 0, 0));
    // The size-limit expression gives minimum (left, top) and the other two as width, height.
    EXPECT_EQ(static_cast<FTemplateNode*>(found)->getSizeLimits(), Rect(40, 10, 300, 200));
}

} // namespace
} // namespace vorn
