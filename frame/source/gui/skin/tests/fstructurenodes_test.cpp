// Tests of the structure, logic and layout setting elements: their readers, writers, defaults,
// compiled records and the root's section cache.
#include "gui/skin/fstructurenodes.h"

#include "collect/cmarray.h"
#include "collect/fmemorystream.h"
#include "gui/app/ukeycode.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <string>

namespace vorn {
namespace {

using skintest::AttributeList;
using skintest::SkinOptionsScope;

template <class Node>
std::unique_ptr<Node> make(const char* tag, const AttributeList& attributes)
{
    return std::unique_ptr<Node>(static_cast<Node*>(FTagNode::createByTag(tag, *attributes)));
}

std::string written(const FTagNode& element, const char* name)
{
    AttributeList out;
    element.writeAttributes(*out);
    const char* value = getAttribute(*out, name);
    return value ? value : "<missing>";
}

TEST(SkinStructureNodes, CommentKeepsItsTextInTheName)
{
    AttributeList in{{"comment", "hello"}};
    auto comment = make<FCommentNode>("comment", in);
    ASSERT_TRUE(comment);
    EXPECT_STREQ(comment->getName().text8(), "hello");
    EXPECT_EQ(written(*comment, "comment"), "hello");
    EXPECT_EQ(written(*comment, "name"), "<missing>");
}

TEST(SkinStructureNodes, IncludeHoldsBackslashesAndWritesThemBack)
{
    AttributeList in{{"file", "parts/mixer.xml"}, {"condition", "NOT Small"}};
    auto include = make<FIncludeNode>("include", in);
    ASSERT_TRUE(include);
    EXPECT_EQ(include->getFile().compare(ConstString(u"parts\\mixer.xml")), 0);
    EXPECT_STREQ(include->getCondition().text8(), "NOT Small");
    EXPECT_EQ(written(*include, "file"), "parts\\mixer.xml");
    EXPECT_EQ(written(*include, "condition"), "NOT Small");
    EXPECT_EQ(written(*include, "name"), "<missing>");

    auto translations = make<FTranslationsNode>("translations", in);
    ASSERT_TRUE(translations);
    EXPECT_TRUE(translations->isKind(kTagInclude));
    EXPECT_EQ(written(*translations, "file"), "parts\\mixer.xml");
}

TEST(SkinStructureNodes, DefineValuesUseTheIntegerForm)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {{"#10", 16}, {"12abc", 12}, {"", 0}, {"-3", -3}};
    for (const auto& c : cases) {
        AttributeList in{{"name", "h"}, {"value", c.text}};
        auto define = make<FDefineNode>("define", in);
        ASSERT_TRUE(define);
        EXPECT_EQ(define->getValue(), c.expected) << c.text;
    }
    AttributeList in{{"name", "h"}, {"value", "#10"}};
    auto define = make<FDefineNode>("define", in);
    EXPECT_EQ(written(*define, "value"), "16");
    EXPECT_EQ(written(*define, "name"), "h");
}

TEST(SkinStructureNodes, InfoKeepsNameDataAndValue)
{
    AttributeList in{{"name", "Skin-Name"}, {"value", "Dark"}};
    auto info = make<FInfoNode>("info", in);
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->getValue().text8(), "Dark");
    EXPECT_EQ(written(*info, "value"), "Dark");
    EXPECT_EQ(written(*info, "data"), "");
}

TEST(SkinStructureNodes, VariantAndSetKeepTheirConditionInTheName)
{
    for (const char* tag : {"variant", "set"}) {
        AttributeList in{{"condition", "A AND B"}, {"name", "ignored"}};
        auto node = make<FConditionNode>(tag, in);
        ASSERT_TRUE(node);
        EXPECT_STREQ(node->getName().text8(), "A AND B");
        EXPECT_EQ(written(*node, "condition"), "A AND B");
        EXPECT_EQ(written(*node, "name"), "<missing>");
    }
}

TEST(SkinStructureNodes, MutableReadsOnlyItsFiveTexts)
{
    AttributeList in{{"variable", "v"}, {"setting", "s"}, {"impose", "i"}, {"condition", "c"}, {"child", "k"},
                     {"name", "n"}};
    auto node = make<FMutableNode>("mutable", in);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->getName().isEmpty());
    EXPECT_STREQ(node->getImpose().text8(), "i");
    EXPECT_STREQ(node->getChildName().text8(), "k");
    AttributeList out;
    node->writeAttributes(*out);
    EXPECT_EQ(out->count(), 5);
    EXPECT_STREQ(getAttribute(*out, "setting"), "s");
}

TEST(SkinStructureNodes, ForDefaultsAndPairs)
{
    AttributeList bare{{"variable", "i"}, {"range", "4"}, {"style", "failspace"}};
    auto loop = make<FForNode>("for", bare);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->getStep(), 1);
    EXPECT_EQ(loop->getRangeStart(), 0);
    EXPECT_EQ(loop->getRangeEnd(), 0);
    EXPECT_EQ(loop->getStyle(), FForNode::kFailSpace);
    EXPECT_STREQ(loop->getVariable().text8(), "i");
    EXPECT_EQ(written(*loop, "style"), "<missing>");
    EXPECT_EQ(written(*loop, "range"), "0,0");

    AttributeList full{{"variable", "i"}, {"range", "1,8"}, {"offset", "-2,3"}, {"step", "2"}};
    loop = make<FForNode>("for", full);
    EXPECT_EQ(loop->getRangeEnd(), 8);
    EXPECT_EQ(loop->getOffsetStart(), -2);
    EXPECT_EQ(written(*loop, "range"), "1,8");
    EXPECT_EQ(written(*loop, "offset"), "-2,3");
    EXPECT_EQ(written(*loop, "step"), "2");
    EXPECT_EQ(written(*loop, "variable"), "i");
}

TEST(SkinStructureNodes, PropertyKeepsItsValueInTheData)
{
    AttributeList in{{"name", "x"}, {"value", "5"}, {"style", "embedded"}, {"condition", "c"}};
    auto property = make<FPropertyNode>("property", in);
    ASSERT_TRUE(property);
    EXPECT_STREQ(property->getData().text8(), "5");
    EXPECT_EQ(property->getStyle(), FPropertyNode::kEmbedded);
    EXPECT_EQ(written(*property, "value"), "5");
    EXPECT_EQ(written(*property, "style"), "embedded");
    FTagNode parent;
    parent.appendChild(property.release());
    EXPECT_STREQ(getDescriptionAttribute(parent, "x", 0), "5");
}

TEST(SkinStructureNodes, ScriptTextReplacesAndAppends)
{
    std::unique_ptr<FScriptNode> script(static_cast<FScriptNode*>(FScriptNode::create()));
    script->setText(ConstString("a"));
    script->appendText(ConstString("b"));
    ASSERT_NE(script->getText(), nullptr);
    EXPECT_STREQ(script->getText()->text8(), "ab");
    FTagNode plain;
    EXPECT_EQ(plain.getText(), nullptr);
    plain.setText(ConstString("ignored"));
    EXPECT_EQ(plain.getText(), nullptr);
}

TEST(SkinStructureNodes, CompiledRecordsRoundTrip)
{
    AttributeList in{{"name", "rows"}, {"data", "d"}, {"value", "#20"}};
    auto define = make<FDefineNode>("define", in);
    AttributeList infoIn{{"name", "Author"}, {"value", "Me"}};
    auto info = make<FInfoNode>("info", infoIn);
    std::unique_ptr<FScriptNode> script(static_cast<FScriptNode*>(FScriptNode::create()));
    script->setName(ConstString("s"));
    script->setText(ConstString("go();"));
    AttributeList includeIn{{"file", "a/b.xml"}, {"condition", "X"}};
    auto include = make<FIncludeNode>("include", includeIn);

    FMemoryStream* stream = new FMemoryStream;
    ASSERT_TRUE(define->writeCompiled(*stream));
    ASSERT_TRUE(info->writeCompiled(*stream));
    ASSERT_TRUE(script->writeCompiled(*stream));
    ASSERT_TRUE(include->writeCompiled(*stream));
    stream->rewind();
    std::unique_ptr<FDefineNode> define2(static_cast<FDefineNode*>(define->newInstance()));
    std::unique_ptr<FInfoNode> info2(static_cast<FInfoNode*>(info->newInstance()));
    std::unique_ptr<FScriptNode> script2(static_cast<FScriptNode*>(script->newInstance()));
    std::unique_ptr<FIncludeNode> include2(static_cast<FIncludeNode*>(include->newInstance()));
    ASSERT_TRUE(define2->readCompiled(*stream));
    ASSERT_TRUE(info2->readCompiled(*stream));
    ASSERT_TRUE(script2->readCompiled(*stream));
    ASSERT_TRUE(include2->readCompiled(*stream));
    EXPECT_EQ(define2->getValue(), 32);
    EXPECT_STREQ(define2->getData().text8(), "d");
    EXPECT_STREQ(info2->getValue().text8(), "Me");
    EXPECT_STREQ(script2->getText()->text8(), "go();");
    // A compiled include keeps its file but not its condition.
    EXPECT_EQ(include2->getFile().compare(ConstString(u"a\\b.xml")), 0);
    EXPECT_TRUE(include2->getCondition().isEmpty());
    EXPECT_FALSE(define2->readCompiled(*stream));
    stream->release();
}

TEST(SkinStructureNodes, CopiesGoThroughTheAttributeList)
{
    const struct {
        const char* tag;
        std::initializer_list<std::pair<const char*, const char*>> attributes;
    } cases[] = {
        {"for", {{"variable", "i"}, {"range", "1,4"}, {"offset", "2,3"}, {"step", "2"}, {"condition", "c"}}},
        {"property", {{"name", "p"}, {"value", "v"}, {"condition", "c"}, {"style", "embedded"}}},
        {"mutable", {{"variable", "a"}, {"setting", "b"}, {"impose", "c"}, {"condition", "d"}, {"child", "e"}}},
        {"column", {{"name", "c"}, {"just", "right"}, {"width", "30"}, {"style", "checkbox|doubleclick"}}},
        {"frame", {{"name", "f"}, {"margin", "3"}, {"spacing", "4"}, {"attach", "left|top"}, {"style", "clip"}}},
        {"area", {{"bitmap", "b"}, {"offset", "1,1"}, {"attach", "all"}}},
        {"customitem", {{"name", "i"}, {"style", "hidden"}, {"group", "1"}, {"command", "Edit|Copy"}}},
    };
    for (const auto& c : cases) {
        AttributeList in(c.attributes);
        std::unique_ptr<FTagNode> original(FTagNode::createByTag(c.tag, *in));
        ASSERT_TRUE(original) << c.tag;
        AttributeList first;
        original->writeAttributes(*first);
        std::unique_ptr<FTagNode> copy(original->newInstance());
        copy->readAttributes(*first);
        AttributeList second;
        copy->writeAttributes(*second);
        ASSERT_EQ(first->count(), second->count()) << c.tag;
        for (int32_t i = 0; i < first->count(); ++i)
            EXPECT_STREQ(getAttributeAt(*first, i), getAttributeAt(*second, i)) << c.tag << " " << i;
        for (const auto& attribute : c.attributes) {
            const char* value = getAttribute(*second, attribute.first);
            ASSERT_NE(value, nullptr) << c.tag << " " << attribute.first;
            EXPECT_STREQ(value, attribute.second) << c.tag << " " << attribute.first;
        }
    }
}

TEST(SkinStructureNodes, RootCachesAndReplacesSections)
{
    std::unique_ptr<FSkinNode> root(static_cast<FSkinNode*>(FSkinNode::create()));
    EXPECT_EQ(root->getDescription(), nullptr);
    EXPECT_EQ(root->getCachedSection(kTagHeader), nullptr);
    FTagNode* header = root->getSection(kTagHeader);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getKind(), kTagHeader);
    EXPECT_EQ(header->getParent(), root.get());
    EXPECT_EQ(root->getSection(kTagHeader), header);
    EXPECT_EQ(root->countChildren(), 1);
    EXPECT_EQ(root->getSection(kTagInfo), nullptr);

    FTagNode* replacement = FHeaderNode::create();
    EXPECT_TRUE(root->setSection(replacement));
    EXPECT_EQ(root->countChildren(), 1);
    EXPECT_EQ(root->getCachedSection(kTagHeader), replacement);
    FTagNode info;
    EXPECT_FALSE(root->setSection(&info));

    // A section found among the children is taken over by the cache.
    FTagNode* scripts = FScriptsNode::create();
    root->appendChild(scripts);
    EXPECT_EQ(root->getSection(kTagScripts), scripts);
    // A section removed from the tree is no longer answered.
    EXPECT_TRUE(root->removeChild(scripts));
    EXPECT_EQ(root->getCachedSection(kTagScripts), nullptr);
    delete scripts;
    FTagNode* fresh = root->getSection(kTagScripts);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(root->indexOfChild(fresh), 1);
}

TEST(SkinLayoutNodes, RowStyleDropsTheDirection)
{
    AttributeList in{{"style", "horizontal|equalsize"}, {"width", "20"}, {"attach", "all"}};
    std::unique_ptr<FFrameNode> row(static_cast<FFrameNode*>(FTagNode::createByTag("row", *in)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getStyle(), FFrameNode::kEqualSize);
    EXPECT_EQ(row->getWidth(), 20);
    EXPECT_EQ(row->getHeight(), 0);
    EXPECT_EQ(row->getAttachment(), 3840);
    EXPECT_EQ(written(*row, "style"), "equalsize");
    EXPECT_EQ(written(*row, "attach"), "all");
    EXPECT_EQ(written(*row, "width"), "20");
}

TEST(SkinLayoutNodes, FrameMarginDefaultsToTheSchemeMetric)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    AttributeList bare;
    std::unique_ptr<FFrameNode> frame(static_cast<FFrameNode*>(FTagNode::createByTag("frame", *bare)));
    EXPECT_EQ(frame->getMargin(), scheme->getMetric(0));
    EXPECT_EQ(frame->getSpacing(), scheme->getMetric(0));
    AttributeList zero{{"margin", "0"}, {"spacing", ""}};
    frame.reset(static_cast<FFrameNode*>(FTagNode::createByTag("col", *zero)));
    EXPECT_EQ(frame->getMargin(), 0);
    EXPECT_EQ(frame->getSpacing(), scheme->getMetric(0));
    EXPECT_TRUE(frame->isKind(kTagFrame));
}

TEST(SkinLayoutNodes, ColumnJustificationStyleAndBitmap)
{
    AttributeList plain{{"name", "c1"}};
    std::unique_ptr<FColumnNode> column(static_cast<FColumnNode*>(FTagNode::createByTag("column", *plain)));
    EXPECT_EQ(column->getJustification(), 1);
    EXPECT_EQ(written(*column, "just"), "");
    AttributeList centred{{"just", "center"}, {"style", "bitmap|edit"}, {"bitmap", "icons"}, {"disable", "size"}};
    column.reset(static_cast<FColumnNode*>(FTagNode::createByTag("column", *centred)));
    EXPECT_EQ(column->getJustification(), 0);
    EXPECT_EQ(column->getStyle(), 16 | 65536);
    EXPECT_STREQ(column->getData().text8(), "icons");
    EXPECT_EQ(column->getDisabled(), FColumnsNode::kSize);
    EXPECT_EQ(written(*column, "just"), "center");
    EXPECT_EQ(written(*column, "style"), "bitmap|edit");
    EXPECT_EQ(written(*column, "bitmap"), "icons");
    EXPECT_EQ(written(*column, "disable"), "size");
    AttributeList text{{"style", "text"}, {"bitmap", "ignored"}};
    column.reset(static_cast<FColumnNode*>(FTagNode::createByTag("column", *text)));
    EXPECT_EQ(written(*column, "bitmap"), "<missing>");
}

TEST(SkinLayoutNodes, ColumnsWriteAutosaveOnlyWhenSet)
{
    AttributeList bare{{"style", "sort|hideable"}};
    std::unique_ptr<FColumnsNode> columns(static_cast<FColumnsNode*>(FTagNode::createByTag("columns", *bare)));
    EXPECT_EQ(columns->getStyle(), 8 | 16);
    EXPECT_EQ(written(*columns, "autosave"), "<missing>");
    AttributeList saved{{"autosave", "TrackList"}};
    columns.reset(static_cast<FColumnsNode*>(FTagNode::createByTag("columns", *saved)));
    EXPECT_EQ(written(*columns, "autosave"), "TrackList");
}

TEST(SkinLayoutNodes, CustomItemReadsItsTextsAndShortcut)
{
    AttributeList in{{"name", "item"}, {"style", "variant|floating"}, {"group", "2"}, {"family", "f"},
                     {"shortcut", "Ctrl+F5"}, {"titleNT", "Item"}};
    std::unique_ptr<FCustomItemNode> item(static_cast<FCustomItemNode*>(FTagNode::createByTag("customitem", *in)));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getStyle(), 8 | 32);
    EXPECT_STREQ(item->getFamily().text8(), "f");
    EXPECT_FALSE(item->getShortcut().isEmpty());
    EXPECT_EQ(item->getShortcut().modifiers, UModifier::kCtrl);
    EXPECT_EQ(written(*item, "shortcut"), "Ctrl+F5");
    EXPECT_EQ(written(*item, "style"), "variant|floating");
    EXPECT_EQ(written(*item, "title"), "Item");

    AttributeList settingsIn{{"style", "grouping|vertical"}, {"category", "Mixer"}};
    std::unique_ptr<FCustomSettingsNode> settings(
        static_cast<FCustomSettingsNode*>(FTagNode::createByTag("customsettings", *settingsIn)));
    EXPECT_EQ(settings->getStyle(), 1 | 32);
    EXPECT_EQ(written(*settings, "category"), "Mixer");
}

TEST(SkinLayoutNodes, AreaNeedsABitmap)
{
    AttributeList bare{{"offset", "3,4"}};
    std::unique_ptr<FAreaNode> area(static_cast<FAreaNode*>(FTagNode::createByTag("area", *bare)));
    ASSERT_TRUE(area);
    EXPECT_FALSE(area->isComplete());
    AttributeList full{{"bitmap", "corner"}, {"offset", "3,4"}, {"attach", "right|bottom"}};
    area.reset(static_cast<FAreaNode*>(FTagNode::createByTag("area", *full)));
    EXPECT_TRUE(area->isComplete());
    EXPECT_EQ(area->getOffset(), Point(3, 4));
    EXPECT_EQ(area->getAttachment(), 1024 | 2048);
    EXPECT_EQ(written(*area, "offset"), "3,4");
    EXPECT_EQ(written(*area, "attach"), "right|bottom");
}

} // namespace
} // namespace vorn
