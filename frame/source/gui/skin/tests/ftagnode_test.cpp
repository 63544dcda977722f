// Tests of the description element base: the tag table, kind tests, tree operations with and
// without the sorted-lookup option, attribute lists, XML output and compiled strings.
#include "gui/skin/ftagnode.h"

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlparser.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/frowcolumnnode.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using skintest::AttributeList;
using skintest::SkinOptionsScope;
using skintest::toXml;

// Returns the element it was given, so creating, naming and adding fit in one call. The name must
// be set before addChild, because the sorted option places a child by its name at that moment.
FTagNode* named(FTagNode* element, const char* name)
{
    element->setName(ConstString(name));
    return element;
}

// Copies the names in child order, so that a whole order can be compared in one check.
std::vector<std::string> childNames(const FTagNode& parent)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < parent.countChildren(); ++i)
        names.emplace_back(parent.getChild(i)->getName().text8());
    return names;
}

// The codes are written as plain numbers on purpose of the check: a row moved or inserted in the
// table changes the numbers after it and fails here, where the named constants might move along
// with it.
TEST(FTagNode, TagTableHoldsTheKindsByCode)
{
    const struct {
        int32_t code;
        const char* tag;
    } cases[] = {
        {0, "unknown"},   {1, "comment"},      {2, "skin"},           {8, "bitmap"},    {17, "fontres"},
        {25, "brush"},    {26, "pen"},         {34, "templates"},     {39, "variant"},  {46, "view"},
        {47, "template"}, {83, "a"},           {90, "columns"},       {95, "dependentcontentview"},
        {101, "bitmaptextswitch"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(tagNameOfKind(c.code), c.tag) << c.code;
        EXPECT_EQ(kindOfTagName(c.tag), c.code) << c.tag;
    }
    // A row's index is its code, so the lookup by name must lead back to the same index. Two rows
    // with the same tag could not both pass.
    for (int32_t code = 0; code < kTagKindCount; ++code)
        EXPECT_EQ(kindOfTagName(kTagTable[code].tag), code) << kTagTable[code].tag;
}

// Upper case, a blank at the end and null all give -1, and creating an element by such a name
// gives null.
TEST(FTagNode, TagNamesCompareExactly)
{
    EXPECT_EQ(kindOfTagName("Bitmap"), -1);
    EXPECT_EQ(kindOfTagName("bitmap "), -1);
    EXPECT_EQ(kindOfTagName(nullptr), -1);
    // These names probe the edges of the search: the empty text, texts before and after the tags
    // in order, "bitmap" one letter short and one letter long, and a byte that is negative where
    // char is signed.
    for (const char* name : {"", "0", "aa", "bitma", "bitmaps", "zzz", "\xff"})
        EXPECT_EQ(kindOfTagName(name), -1) << name;
    AttributeList attributes;
    EXPECT_EQ(FTagNode::createByTag("Skin", *attributes), nullptr);
    EXPECT_EQ(FTagNode::createByTag("nosuchtag", *attributes), nullptr);
}

// These three tags have a code in the table but no element class, so a caller must expect null
// even for a tag that kindOfTagName knows.
TEST(FTagNode, KindsWithoutElementCreateNothing)
{
    AttributeList attributes;
    for (const char* tag : {"fontres", "brush", "pen"}) {
        EXPECT_GE(kindOfTagName(tag), 0) << tag;
        EXPECT_EQ(FTagNode::createByTag(tag, *attributes), nullptr) << tag;
        EXPECT_EQ(FTagNode::createByKind(kindOfTagName(tag)), nullptr) << tag;
    }
    // The codes just outside the table, below and above, are refused and not used as an index.
    EXPECT_EQ(FTagNode::createByKind(-1), nullptr);
    EXPECT_EQ(FTagNode::createByKind(kTagKindCount), nullptr);
}

// Walks the whole table, so a new kind is covered as soon as it has a row. The three kinds left
// out are those for which createByKind answers null.
TEST(FTagNode, EveryKindButThreeMakesAnElementOfItsKind)
{
    for (int32_t code = 0; code < kTagKindCount; ++code) {
        if (code == kTagFontRes || code == kTagBrush || code == kTagPen)
            continue;
        std::unique_ptr<FTagNode> element(FTagNode::createByKind(code));
        ASSERT_NE(element, nullptr) << tagNameOfKind(code);
        EXPECT_EQ(element->getKind(), code) << tagNameOfKind(code);
        // newInstance must make an element of the same kind; a derived class that inherits it
        // without its own version would answer its base's code.
        std::unique_ptr<FTagNode> other(element->newInstance());
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getKind(), code) << tagNameOfKind(code);
    }
}

TEST(FTagNode, CreatedElementsAnswerTheirKindAndNewInstance)
{
    const int32_t kinds[] = {kTagUnknown, kTagComment, kTagSkin,    kTagHeader,  kTagInfo,    kTagInclude,
                             kTagResources, kTagTranslations, kTagScripts, kTagScript, kTagDefinitions,
                             kTagDefine,  kTagTemplates, kTagVariant, kTagController, kTagProperty, kTagFor,
                             kTagSet,     kTagMutable, kTagFrame,   kTagRow,     kTagCol,     kTagColumns,
                             kTagColumn,  kTagCustomSettings, kTagCustomItem, kTagShape, kTagArea};
    for (int32_t code : kinds) {
        FTagNode* element = FTagNode::createByKind(code);
        ASSERT_NE(element, nullptr) << code;
        EXPECT_EQ(element->getKind(), code);
        EXPECT_TRUE(element->isKind(code));
        // Code 0 is the base of all kinds, so it works as "any kind" in the lookups that take a
        // kind.
        EXPECT_TRUE(element->isKind(kTagUnknown));
        EXPECT_STREQ(element->getTagName(), tagNameOfKind(code));
        FTagNode* other = element->newInstance();
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getKind(), code);
        delete other;
        delete element;
    }
}

// Wraps the cast in a plain function, so that a table can hold one function pointer for each
// class.
template <class Node>
bool madeAs(FTagNode* element)
{
    return dynamic_cast<Node*>(element) != nullptr;
}

// An element can answer the right code and still be an object of the wrong class, which would
// break a static_cast to its node class. The dynamic_cast checks the class itself, for created
// elements and for their new instances.
TEST(FTagNode, KindsMakeElementsOfTheirOwnClasses)
{
    const struct {
        int32_t code;
        bool (*check)(FTagNode*);
    } cases[] = {
        {kTagHeader, &madeAs<FHeaderNode>},
        {kTagResources, &madeAs<FResourcesNode>},
        {kTagScripts, &madeAs<FScriptsNode>},
        {kTagDefinitions, &madeAs<FDefinitionsNode>},
        {kTagTemplates, &madeAs<FTemplatesNode>},
        {kTagVariant, &madeAs<FVariantNode>},
        {kTagSet, &madeAs<FSetNode>},
        {kTagRow, &madeAs<FRowNode>},
        {kTagCol, &madeAs<FColNode>},
        {kTagFilmstrip, &madeAs<FFilmstripNode>},
        {kTagSection, &madeAs<FSectionNode>},
        {kTagRowCol, &madeAs<FRowColNode>},
        {kTagController, &madeAs<FControllerNode>},
    };
    for (const auto& c : cases) {
        FTagNode* element = FTagNode::createByKind(c.code);
        ASSERT_NE(element, nullptr) << c.code;
        EXPECT_TRUE(c.check(element)) << c.code;
        FTagNode* other = element->newInstance();
        ASSERT_NE(other, nullptr) << c.code;
        EXPECT_TRUE(c.check(other)) << c.code;
        delete other;
        delete element;
    }
    // Siblings never answer each other's kinds.
    FTagNode* variant = FTagNode::createByKind(kTagVariant);
    FTagNode* set = FTagNode::createByKind(kTagSet);
    EXPECT_FALSE(variant->isKind(kTagSet));
    EXPECT_FALSE(set->isKind(kTagVariant));
    delete variant;
    delete set;
}

// isKind follows the line of base kinds upwards only. A row answers 36, its own code, then 35 for
// frame and 0 for the base, but a frame does not answer 36. In the same way translations, 27, are
// a kind of include, 5, and not the reverse.
TEST(FTagNode, DerivedKindsAnswerTheirBaseKinds)
{
    const struct {
        int32_t code;
        std::vector<int32_t> yes;
        std::vector<int32_t> no;
    } cases[] = {
        {kTagUnknown, {0}, {1, 2, 46}},
        {kTagRow, {36, 35, 0}, {37, 46}},
        {kTagCol, {37, 35, 0}, {36}},
        {kTagFrame, {35, 0}, {36, 37}},
        {kTagTranslations, {27, 5, 0}, {4}},
        {kTagInclude, {5, 0}, {27}},
        {kTagScript, {29, 0}, {28}},
    };
    for (const auto& c : cases) {
        FTagNode* element = FTagNode::createByKind(c.code);
        ASSERT_NE(element, nullptr);
        for (int32_t yes : c.yes)
            EXPECT_TRUE(element->isKind(yes)) << c.code << " " << yes;
        for (int32_t no : c.no)
            EXPECT_FALSE(element->isKind(no)) << c.code << " " << no;
        delete element;
    }
}

// The base element keeps two attributes only. "other" is not stored, so the written list has 2
// entries and not 3.
TEST(FTagNode, BaseReadsAndWritesNameAndData)
{
    AttributeList in{{"name", "knob1"}, {"data", "reference temporary"}, {"other", "x"}};
    FTagNode* element = FTagNode::createByTag("unknown", *in);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->getName().text8(), "knob1");
    EXPECT_STREQ(element->getData().text8(), "reference temporary");
    AttributeList out;
    element->writeAttributes(*out);
    ASSERT_EQ(out->count(), 2);
    EXPECT_STREQ(getAttribute(*out, "name"), "knob1");
    EXPECT_STREQ(getAttribute(*out, "data"), "reference temporary");
    delete element;
}

// With the option on, addChild sorts by name: b, a, b becomes a, b, b. The second "b" goes behind
// the first, whatever its kind.
TEST(FTagNode, SortedOptionKeepsEqualNamesInArrivalOrder)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    FTagNode parent;
    FTagNode* firstB = named(new FTagNode, "b");
    parent.addChild(firstB);
    parent.addChild(named(new FTagNode, "a"));
    FTagNode* secondB = named(FDefineNode::create(), "b");
    parent.addChild(secondB);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(parent.getChild(1), firstB);
    EXPECT_EQ(parent.getChild(2), secondB);
    EXPECT_EQ(secondB->getParent(), &parent);

    // The name alone is not enough: the first "b" is not a define, so the lookup goes on to its
    // equal neighbour. Asked for kTagUnknown, which both answer, it gives the first.
    EXPECT_EQ(parent.lookupChild("b", kTagDefine), secondB);
    EXPECT_EQ(parent.lookupChild("b", kTagUnknown), firstB);
    EXPECT_EQ(parent.lookupChild("b", kTagScript), nullptr);
    EXPECT_EQ(parent.lookupChild("c", kTagUnknown), nullptr);
}

// "a", "c" and "m" each come twice in the names, which puts insertion next to equal names to the
// test in several places of the list.
TEST(FTagNode, SortedInsertionOrdersManyNames)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    FTagNode parent;
    const char* names[] = {"m", "c", "x", "a", "q", "c", "b", "z", "m", "d", "a"};
    for (const char* name : names)
        parent.addChild(named(new FTagNode, name));
    const std::vector<std::string> got = childNames(parent);
    ASSERT_EQ(got.size(), std::size(names));
    // Equal neighbours are allowed, so the check is "not greater" and not "less".
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_LE(got[i - 1], got[i]);
    for (const char* name : names) {
        FTagNode* found = parent.lookupChild(name, kTagUnknown);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_STREQ(found->getName().text8(), name);
    }
    // "e" would stand between "d" and "m", so this miss ends inside the list and not at one of its
    // ends.
    EXPECT_EQ(parent.lookupChild("e", kTagUnknown), nullptr);
}

// The final order is a, the define, five plain elements, the script, z, with seven of the nine
// named "k". A search by halves may land on any of the seven, so the one of the right kind can lie
// on either side of the hit.
TEST(FTagNode, SortedLookupSearchesBothNeighbourDirections)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    FTagNode parent;
    parent.addChild(named(new FTagNode, "a"));
    for (int32_t i = 0; i < 5; ++i)
        parent.addChild(named(new FTagNode, "k"));
    FTagNode* last = named(FScriptNode::create(), "k");
    parent.addChild(last);
    FTagNode* first = named(FDefineNode::create(), "k");
    // insertChild goes by index and does not sort. Index 1 puts the define in front of its equals,
    // where addChild would have put it behind them, and the list is still in order.
    parent.insertChild(first, 1);
    parent.addChild(named(new FTagNode, "z"));
    EXPECT_EQ(parent.lookupChild("k", kTagScript), last);
    EXPECT_EQ(parent.lookupChild("k", kTagDefine), first);
}

// Without the option, addChild appends. The lookup must then do without any order, and it still
// gives the first child in the list that has both the name and the kind.
TEST(FTagNode, WithoutSortedOptionChildrenKeepArrivalOrder)
{
    SkinOptionsScope options(kDefaultSkinOptions & ~kSkinSortedLookup);
    FTagNode parent;
    parent.addChild(named(new FTagNode, "b"));
    parent.addChild(named(new FTagNode, "a"));
    FTagNode* define = named(FDefineNode::create(), "b");
    parent.addChild(define);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(parent.lookupChild("b", kTagDefine), define);
    EXPECT_EQ(parent.lookupChild("b", kTagUnknown), parent.getChild(0));
}

// Both children have the name "x", and the kind decides: the plain element comes first and answers
// kTagUnknown, but it is passed over for kTagDefine.
TEST(FTagNode, SmallChildListsAreTestedInOrder)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    FTagNode parent;
    FTagNode* plain = named(new FTagNode, "x");
    FTagNode* define = named(FDefineNode::create(), "x");
    parent.addChild(plain);
    parent.addChild(define);
    EXPECT_EQ(parent.lookupChild("x", kTagUnknown), plain);
    EXPECT_EQ(parent.lookupChild("x", kTagDefine), define);
    EXPECT_EQ(parent.lookupChild("y", kTagUnknown), nullptr);
}

// appendChild and insertChild keep the place the caller asks for even while the sorted option is
// on, which is why "c" stands before "b" below.
TEST(FTagNode, InsertRemoveAndOwnership)
{
    SkinOptionsScope options(kDefaultSkinOptions);
    FTagNode parent;
    FTagNode* a = named(new FTagNode, "a");
    FTagNode* b = named(new FTagNode, "b");
    FTagNode* c = named(new FTagNode, "c");
    parent.appendChild(c);
    parent.insertChild(a, 0);
    // A negative index means the end of the list, and so does one beyond the last child, as 99
    // does next.
    parent.insertChild(b, -5);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "c", "b"}));
    parent.insertChild(named(new FTagNode, "d"), 99);
    EXPECT_EQ(childNames(parent).back(), "d");

    EXPECT_TRUE(parent.removeChild(c));
    // Removing the same child twice is harmless to the list: the second call finds nothing and
    // answers false.
    EXPECT_FALSE(parent.removeChild(c));
    EXPECT_EQ(parent.indexOfChild(c), -1);
    EXPECT_EQ(parent.countChildren(), 3);
    // A removed child belongs to the caller, who has to delete it.
    delete c;
}

TEST(FTagNode, RemoveChildrenOfKindLeavesThemToTheCaller)
{
    FTagNode parent;
    parent.appendChild(FDefineNode::create());
    parent.appendChild(new FTagNode);
    parent.appendChild(FDefineNode::create());
    parent.appendChild(FRowNode::create());
    TArray<FTagNode*> defines;
    // Collecting comes before removing, because removeChildrenOfKind answers only a number.
    // Without these pointers the two removed elements could no longer be deleted.
    EXPECT_TRUE(parent.collectChildrenOfKind(defines, kTagDefine));
    EXPECT_EQ(defines.total(), 2);
    EXPECT_EQ(parent.removeChildrenOfKind(kTagDefine), 2);
    // Exactly the kind: a row is of kind frame but its code is not the frame's.
    EXPECT_EQ(parent.removeChildrenOfKind(kTagFrame), 0);
    EXPECT_EQ(parent.countChildren(), 2);
    for (FTagNode* define : defines)
        delete define;
    TArray<FTagNode*> none;
    // The return value tells whether anything was found.
    EXPECT_FALSE(parent.collectChildrenOfKind(none, kTagScript));
}

// "target" exists twice, once below "one" and once directly under the root. The flat search sees
// only the latter. The recursive search goes through everything below "one" before it reaches the
// next child of the root, so it gives the deeper one.
TEST(FTagNode, FindChildSearchesDepthFirstWhenRecursive)
{
    SkinOptionsScope options(kDefaultSkinOptions & ~kSkinSortedLookup);
    FTagNode root;
    FTagNode* first = named(new FTagNode, "one");
    FTagNode* deep = named(FDefineNode::create(), "target");
    first->appendChild(deep);
    root.appendChild(first);
    FTagNode* shallow = named(FDefineNode::create(), "target");
    root.appendChild(shallow);
    EXPECT_EQ(root.findChild("target", kTagDefine, false), shallow);
    EXPECT_EQ(root.findChild("target", kTagDefine, true), deep);
    EXPECT_EQ(root.findChild("target", kTagScript, true), nullptr);
    EXPECT_EQ(root.findChild("target", kTagUnknown, true), deep);
}

// The tree is one line: root, frame, row, leaf.
TEST(FTagNode, AncestorsAndRoot)
{
    FTagNode root;
    FTagNode* frame = FFrameNode::create();
    FTagNode* row = FRowNode::create();
    FTagNode* leaf = new FTagNode;
    root.appendChild(frame);
    frame->appendChild(row);
    row->appendChild(leaf);
    EXPECT_EQ(leaf->getRoot(), &root);
    EXPECT_EQ(root.getRoot(), &root);
    // The row lies nearer to the leaf and is of kind frame too, yet the frame is expected: the
    // search compares the exact code and does not ask isKind.
    EXPECT_EQ(leaf->findAncestorOfKind(kTagFrame), frame);
    EXPECT_EQ(leaf->findAncestorOfKind(kTagRow), row);
    EXPECT_EQ(leaf->findAncestorOfKind(kTagScript), nullptr);
    EXPECT_TRUE(root.isAncestorOf(leaf));
    EXPECT_TRUE(row->isAncestorOf(leaf));
    EXPECT_FALSE(leaf->isAncestorOf(row));
    // An element is not its own ancestor, and null has none.
    EXPECT_FALSE(leaf->isAncestorOf(leaf));
    EXPECT_FALSE(root.isAncestorOf(nullptr));
}

// The name of a variant is its condition, looked up among the names defined in the wizard. While
// it is not defined, the views below the variant are not found.
TEST(FTagNode, FindViewByNameSkipsVariantsWhoseConditionFails)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    FTagNode root;
    FTagNode* variant = FVariantNode::create();
    variant->setName(ConstString("TagNodeTestShown"));
    FTagNode* view = FTagNode::createByKind(kTagView);
    ASSERT_NE(view, nullptr);
    view->setName(ConstString("inner"));
    variant->appendChild(view);
    root.appendChild(variant);

    // The wizard is global, so the test first makes sure that the name is not defined, and it
    // takes the name away again after use.
    wizard->undefine("TagNodeTestShown");
    EXPECT_EQ(root.findViewByName("inner"), nullptr);
    wizard->define("TagNodeTestShown");
    // The tree has not changed since the failed search, so the condition is checked at each search
    // and not when the tree is built.
    EXPECT_EQ(root.findViewByName("inner"), view);
    wizard->undefine("TagNodeTestShown");

    // An element that is neither view nor variant does not hide the views below it.
    FTagNode* plain = new FTagNode;
    FTagNode* nested = FTagNode::createByKind(kTagView);
    nested->setName(ConstString("nested"));
    plain->appendChild(nested);
    root.appendChild(plain);
    EXPECT_EQ(root.findViewByName("nested"), nested);
    EXPECT_EQ(root.findViewByName("absent"), nullptr);
}

// Visiting stops at each view: the one below the first view is not handed over. The row is no
// view, so the visit goes through it and reaches its child.
TEST(FTagNode, VisitViewsHandsOverViewsAndLooksThroughTheRest)
{
    FTagNode root;
    FTagNode* a = FTagNode::createByKind(kTagView);
    ASSERT_NE(a, nullptr);
    FTagNode* row = FRowNode::create();
    FTagNode* b = FTagNode::createByKind(kTagView);
    row->appendChild(b);
    FTagNode* belowView = FTagNode::createByKind(kTagView);
    a->appendChild(belowView);
    root.appendChild(a);
    root.appendChild(row);
    std::vector<FTagNode*> seen;
    // The callback answers true to stop. Here it answers false each time, so both views are seen
    // and visitViews answers false as well.
    EXPECT_FALSE(root.visitViews([&](FTagNode* v) {
        seen.push_back(v);
        return false;
    }));
    EXPECT_EQ(seen, (std::vector<FTagNode*>{a, b}));
    // The callback accepts the second view, and its true becomes the result of the whole visit.
    EXPECT_TRUE(root.visitViews([&](FTagNode* v) { return v == b; }));
}

TEST(FTagNode, AttributeListFirstNameWinsAndSetReplaces)
{
    AttributeList list;
    ASSERT_NE(list.get(), nullptr);
    EXPECT_EQ(getAttribute(*list, "x"), nullptr);
    EXPECT_TRUE(setAttribute(*list, "x", "1"));
    EXPECT_TRUE(setAttribute(*list, "y", "2"));
    // Setting a known name replaces its value in place: the count stays at 2, and "y" keeps index
    // 1.
    EXPECT_TRUE(setAttribute(*list, "x", "3"));
    EXPECT_EQ(list->count(), 2);
    EXPECT_STREQ(getAttribute(*list, "x"), "3");
    EXPECT_STREQ(getAttributeAt(*list, 1), "2");
    EXPECT_EQ(getAttributeAt(*list, 2), nullptr);
    EXPECT_EQ(getAttributeAt(*list, -1), nullptr);
    EXPECT_EQ(getAttribute(*list, "X"), nullptr);
    // A null name is refused, while a null value is stored as an empty text, so the attribute is
    // there afterwards.
    EXPECT_FALSE(setAttribute(*list, nullptr, "v"));
    EXPECT_TRUE(setAttribute(*list, "empty", nullptr));
    EXPECT_STREQ(getAttribute(*list, "empty"), "");

    CmArray* copy = copyAttributeList(*list);
    ASSERT_NE(copy, nullptr);
    // The original is changed after copying to show that the copy has its own attributes and keeps
    // "3".
    setAttribute(*list, "x", "changed");
    EXPECT_EQ(copy->count(), 3);
    EXPECT_STREQ(getAttribute(*copy, "x"), "3");
    // The copy belongs to the caller, who gives it up with release.
    copy->release();
}

using AttributePairs = std::vector<std::pair<std::string, std::string>>;

// The names and values of a list, in order.
AttributePairs attributePairs(const CmArray& list)
{
    AttributePairs pairs;
    for (int32_t i = 0; i < list.count(); ++i) {
        // The list stores untyped objects, so this cast holds only for lists filled with
        // FXmlAttribute.
        const auto* attribute = static_cast<const FXmlAttribute*>(list.at(i));
        pairs.emplace_back(attribute->getName().text8(), attribute->getValue().text8());
    }
    return pairs;
}

// A list holding the pairs as given, equal names included.
void fillList(CmArray& list, const AttributePairs& pairs)
{
    // Adds to the list directly, because setAttribute would merge equal names. The function
    // returns nothing, as GoogleTest's ASSERT macros require, and so the list comes in as a
    // parameter.
    for (const auto& [name, value] : pairs)
        ASSERT_TRUE(list.add(new FXmlAttribute(name.c_str(), value.c_str())));
}

// The number goes on both texts: a count of 2 with "option" and "value " gives option0 with "value
// 0" and option1 with "value 1".
AttributePairs numberedPairs(int count, const char* prefix, const char* value)
{
    AttributePairs pairs;
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(prefix + std::to_string(i), value + std::to_string(i));
    return pairs;
}

// setAttributes must leave the same list as one setAttribute call for each entry of the source, in
// order. Equal names in the source show it best: n=1 is appended, a=2 replaces, n=3 replaces the n
// just added, which leaves a=2, n=3.
TEST(FTagNode, SetAttributesActsAsSettingEachInTurn)
{
    // One case: the list before the call, the source set on it, and the list expected after it,
    // with equal names and order included.
    struct Case
    {
        const char* what;
        AttributePairs list;
        AttributePairs from;
        AttributePairs expected;
    };
    const Case cases[] = {
        {"into an empty list", {}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}},
        {"nothing to set", {{"a", "1"}}, {}, {{"a", "1"}}},
        {"a known name is replaced in place",
         {{"a", "1"}, {"b", "2"}},
         {{"b", "3"}, {"c", "4"}},
         {{"a", "1"}, {"b", "3"}, {"c", "4"}}},
        {"the first of equal names in the list takes the value",
         {{"x", "1"}, {"y", "2"}, {"x", "3"}},
         {{"x", "9"}},
         {{"x", "9"}, {"y", "2"}, {"x", "3"}}},
        {"equal names set keep the first place and the last value",
         {{"a", "1"}},
         {{"n", "1"}, {"a", "2"}, {"n", "3"}},
         {{"a", "2"}, {"n", "3"}}},
        {"names compare exactly", {{"Name", "1"}}, {{"name", "2"}, {"", "e"}}, {{"Name", "1"}, {"name", "2"}, {"", "e"}}},
    };
    for (const Case& c : cases) {
        AttributeList list;
        AttributeList from;
        fillList(*list, c.list);
        fillList(*from, c.from);
        EXPECT_TRUE(setAttributes(*list, *from)) << c.what;
        EXPECT_EQ(attributePairs(*list), c.expected) << c.what;
        // The source must come out unchanged, so its entries are copied and not moved.
        EXPECT_EQ(attributePairs(*from), c.from) << c.what;
    }
}

// The result is compared with a second list that gets the same names through setAttribute, one at
// a time.
TEST(FTagNode, SetAttributesOfManyNamesMatchesSettingEachInTurn)
{
    // Enough names that the positions collide and the table is sized beyond its first size; every
    // third name of the list is set again, and new names follow.
    AttributePairs start = numberedPairs(700, "attribute", "old ");
    // The set numbers 0 to 999 overlap the list's 0 to 699. After every third is renamed, 466 of
    // them still match a name in the list and replace its value in place.
    AttributePairs set = numberedPairs(1000, "attribute", "new ");
    for (size_t i = 0; i < set.size(); i += 3)
        set[i].first = "extra" + std::to_string(i);
    AttributeList list;
    AttributeList from;
    AttributeList oneByOne;
    fillList(*list, start);
    fillList(*oneByOne, start);
    fillList(*from, set);
    ASSERT_TRUE(setAttributes(*list, *from));
    for (const auto& [name, value] : set)
        ASSERT_TRUE(setAttribute(*oneByOne, name.c_str(), value.c_str()));
    EXPECT_EQ(attributePairs(*list), attributePairs(*oneByOne));
    // 334 new names and 200 numbered ones past the list's.
    EXPECT_EQ(list->count(), 700 + 334 + 200);
}

// In a list with equal names, getAttribute gives the first and getLastAttribute the last, which is
// what remains when the entries are set in turn: for "a" that is "3" and not "1". "A" is a name of
// its own.
TEST(FTagNode, LastAttributeOfANameIsTheOneSetAttributesLeaves)
{
    const AttributePairs pairs = {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"A", "4"}};
    AttributeList list;
    AttributeList set;
    fillList(*list, pairs);
    ASSERT_TRUE(setAttributes(*set, *list));
    for (const char* name : {"a", "b", "A"})
        EXPECT_STREQ(getLastAttribute(*list, name), getAttribute(*set, name)) << name;
    EXPECT_EQ(getLastAttribute(*list, "c"), nullptr);
    EXPECT_EQ(getLastAttribute(*list, nullptr), nullptr);
}

// The text an element's attribute list holds for the name, or "(none)".
std::string writtenOrNone(const char* text)
{
    // The quotes keep an empty value, written as two quotes, apart from an attribute that is not
    // there.
    return text ? std::string("\"") + text + "\"" : "(none)";
}

// getReferenceAttribute answers for one name without writing a whole list, so it has to follow
// every rule that writeAttributes has. A kind that changes one of the two must change the other.
TEST(FTagNode, EveryKindAnswersItsReferenceAttributesAsItWritesThem)
{
    // Each kind read from these lists, then asked for the attributes that name resources: the
    // answers must be what its writeAttributes sets. The lists give every reference, a kept
    // attribute twice, a column's bitmap type and a knob's handle without a bitmap.
    const AttributePairs lists[] = {
        {},
        {{"name", "n"}, {"class", "Panel"}, {"bitmap", "b"}, {"bitmaps", "c"}, {"handle", "h"}, {"background", "g"}},
        {{"class", "Panel"}, {"style", "bitmap"}, {"bitmap", "first"}, {"bitmap", "second"}, {"handle", "h1"},
         {"handle", "h2"}},
        {{"style", "bitmap|horizontal"}, {"handle", "h"}, {"background", "g"}, {"bitmaps", "c"}},
        {{"bitmap", ""}, {"background", "g"}},
    };
    const char* const references[] = {"bitmap", "bitmaps", "handle", "background"};
    int32_t checked = 0;
    for (int32_t code = 0; code < kTagKindCount; ++code) {
        // Kinds without a create function make no element that could be asked.
        if (!kTagTable[code].create)
            continue;
        for (const AttributePairs& pairs : lists) {
            AttributeList read;
            fillList(*read, pairs);
            std::unique_ptr<FTagNode> element(FTagNode::createByTag(tagNameOfKind(code), *read));
            ASSERT_NE(element, nullptr) << tagNameOfKind(code);
            AttributeList written;
            element->writeAttributes(*written);
            for (const char* name : references) {
                // Both sides pass through writtenOrNone, so a null on one side and an empty text
                // on the other count as different.
                EXPECT_EQ(writtenOrNone(element->getReferenceAttribute(name)), writtenOrNone(getAttribute(*written, name)))
                    << tagNameOfKind(code) << " " << name << " from " << pairs.size() << " attributes";
                ++checked;
            }
        }
    }
    // Makes sure that the loops compared something; with every kind skipped the test would
    // otherwise pass without a check.
    EXPECT_GT(checked, 0);
}

// A list made for two entries takes two and refuses the third. Replacing needs no new place, so
// setting "a" still works when the list is full.
TEST(FTagNode, ListsOfFixedSizeAreNotGrown)
{
    CmArray* list = new CmArray(2, 0);
    list->setOwnership(CmContainer::kTakesOver);
    EXPECT_TRUE(setAttribute(*list, "a", "1"));
    EXPECT_TRUE(setAttribute(*list, "b", "2"));
    EXPECT_FALSE(setAttribute(*list, "c", "3"));
    EXPECT_TRUE(setAttribute(*list, "a", "4"));
    AttributeList more{{"d", "5"}};
    // The set of several attributes reports the same failure, and the checks below show that the
    // list is left as it was.
    EXPECT_FALSE(setAttributes(*list, *more));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->total(), 2);
    EXPECT_EQ(attributePairs(*list), (AttributePairs{{"a", "4"}, {"b", "2"}}));
    list->release();
}

TEST(FTagNode, XmlOutputWritesTagsTextAndComments)
{
    FTagNode* definitions = FTagNode::createByKind(kTagDefinitions);
    FTagNode* define = FDefineNode::create();
    define->setName(ConstString("rowHeight"));
    // The cast is needed because the pointer is of the base type, which is what the create
    // functions are used through here.
    static_cast<FDefineNode*>(define)->setValue(18);
    definitions->appendChild(define);
    FTagNode* comment = FCommentNode::create();
    comment->setName(ConstString(" sizes "));
    definitions->appendChild(comment);
    // Each level is indented by one tab and each line ends with CR LF. An element without children
    // closes itself with "/>", and a comment writes its name as the comment text.
    EXPECT_EQ(toXml(*definitions), "<definitions name=\"\" data=\"\">\r\n"
                                   "\t<define name=\"rowHeight\" data=\"\" value=\"18\"/>\r\n"
                                   "\t<!-- sizes -->\r\n"
                                   "</definitions>\r\n");
    delete definitions;

    FScriptNode* script = static_cast<FScriptNode*>(FScriptNode::create());
    script->setName(ConstString("start"));
    // The text of a script stands on lines of its own between the tags, without indentation.
    script->setText(ConstString("run();"));
    EXPECT_EQ(toXml(*script), "<script name=\"start\" data=\"\">\r\nrun();\r\n</script>\r\n");
    // The text ends in a line break and a tab, which are not written a second time before the
    // closing tag. The empty line in the middle comes out as a single space, and the two blanks
    // before "b" are kept.
    script->setText(ConstString("a();\r\n\r\n  b();\r\n\t"));
    EXPECT_EQ(toXml(*script), "<script name=\"start\" data=\"\">\r\na();\r\n \r\n  b();\r\n</script>\r\n");
    delete script;
}

// Three texts follow each other in the stream: 8-bit, empty and 16-bit. Each read must take
// exactly the bytes of its own text, or the next one would start at the wrong place.
TEST(FTagNode, CompiledStringsRoundTrip)
{
    FMemoryStream* stream = new FMemoryStream;
    String wide(u"Gr\u00fc\u00dfe \u4e2d");
    ASSERT_TRUE(writeCompiledString(*stream, ConstString("plain")));
    ASSERT_TRUE(writeCompiledString(*stream, ConstString("")));
    ASSERT_TRUE(writeCompiledString(*stream, wide));
    stream->rewind();
    int32_t n = 0;
    ASSERT_TRUE(stream->readInt32(n));
    // The count in front includes the terminator: five letters and one more make 6.
    EXPECT_EQ(n, 6);
    // The count was only looked at, so the stream goes back to the start for the real reads.
    stream->rewind();
    String text;
    ASSERT_TRUE(readCompiledString(*stream, text));
    EXPECT_STREQ(text.text8(), "plain");
    ASSERT_TRUE(readCompiledString(*stream, text));
    EXPECT_TRUE(text.isEmpty());
    ASSERT_TRUE(readCompiledString(*stream, text));
    EXPECT_EQ(text.compare(wide), 0);
    // The stream is used up, and reading on answers false.
    EXPECT_FALSE(readCompiledString(*stream, text));
    stream->release();
}

TEST(FTagNode, CompiledStringsOfManyLengthsRoundTrip)
{
    // Around the length that the reader takes on the stack, for the 8-bit texts (one byte a
    // character and the terminator) and the 16-bit ones (two bytes a character as UTF-8, the
    // terminator and the end mark).
    for (const size_t length : {size_t(1), size_t(125), size_t(126), size_t(127), size_t(254), size_t(255),
                                size_t(256), size_t(4000)}) {
        // The same length is tried in both forms: 255 letters and the terminator make 256 bytes,
        // while 127 of the accented letters already take 254 bytes before the terminator and the
        // mark.
        const std::string plain(length, 'p');
        const String wide(std::u16string(length, u'\u00e9').c_str());
        FMemoryStream* stream = new FMemoryStream;
        ASSERT_TRUE(writeCompiledString(*stream, ConstString(plain.c_str())));
        ASSERT_TRUE(writeCompiledString(*stream, wide));
        stream->rewind();
        String text;
        ASSERT_TRUE(readCompiledString(*stream, text)) << length;
        EXPECT_EQ(std::string(text.text8()), plain) << length;
        ASSERT_TRUE(readCompiledString(*stream, text)) << length;
        EXPECT_EQ(text.compare(wide), 0) << length;
        // The length counts characters, not the bytes they took in the stream.
        EXPECT_EQ(text.length(), int32_t(length));
        stream->release();
    }
}

// A count is checked before its text is accepted. The refused read also empties the text, so "old"
// does not remain.
TEST(FTagNode, CompiledStringRefusesOversizedCounts)
{
    FMemoryStream* stream = new FMemoryStream;
    stream->writeInt32(50001);
    const std::string filler(60, 'x');
    stream->writeRaw(filler.data(), int64_t(filler.size()));
    stream->rewind();
    String text("old");
    EXPECT_FALSE(readCompiledString(*stream, text));
    EXPECT_TRUE(text.isEmpty());
    stream->release();

    FMemoryStream* truncated = new FMemoryStream;
    // The count promises 20 bytes but only 3 follow, so the read must fail and not hand over a
    // partial text.
    truncated->writeInt32(20);
    truncated->writeRaw("abc", 3);
    truncated->rewind();
    EXPECT_FALSE(readCompiledString(*truncated, text));
    truncated->release();
}

TEST(FTagNode, CompiledAttributeListsRoundTrip)
{
    AttributeList list{{"name", "a"}, {"style", "border|led"}};
    FMemoryStream* stream = new FMemoryStream;
    ASSERT_TRUE(writeCompiledAttributes(*stream, list.get()));
    // A null list is written like an empty one, so that the reader finds a count of 0 in its
    // place.
    ASSERT_TRUE(writeCompiledAttributes(*stream, nullptr));
    stream->rewind();
    AttributeList back;
    ASSERT_TRUE(readCompiledAttributes(*stream, *back));
    EXPECT_EQ(back->count(), 2);
    EXPECT_STREQ(getAttribute(*back, "style"), "border|led");
    AttributeList empty;
    ASSERT_TRUE(readCompiledAttributes(*stream, *empty));
    EXPECT_EQ(empty->count(), 0);
    stream->release();
}

// The stream is written by hand to get 16-bit texts into an attribute list. The form is a count,
// then a name and a value for each attribute.
TEST(FTagNode, CompiledAttributesOf16BitAndEmptyTextsReadAs8BitTexts)
{
    const String wide(u"caf\u00e9 \u2014 Gr\u00f6\u00dfe");
    FMemoryStream* stream = new FMemoryStream;
    FStreamer& writer = *stream;
    ASSERT_TRUE(writer.writeInt32(3));
    // The same wide text is written twice, as name and as value of the first attribute.
    for (const ConstString* text : {static_cast<const ConstString*>(&wide), static_cast<const ConstString*>(&wide)})
        ASSERT_TRUE(writeCompiledString(writer, *text));
    ASSERT_TRUE(writeCompiledString(writer, String("empty")));
    ASSERT_TRUE(writeCompiledString(writer, String("")));
    ASSERT_TRUE(writeCompiledString(writer, String("plain")));
    ASSERT_TRUE(writeCompiledString(writer, String("text")));
    stream->rewind();
    AttributeList back;
    ASSERT_TRUE(readCompiledAttributes(*stream, *back));
    ASSERT_EQ(back->count(), 3);
    // The expected text comes from the same conversion, made on a copy, so the test does not
    // depend on how the accented letters and the dash look in 8 bits.
    String narrowed(wide);
    const std::string expected = narrowed.text8();
    const std::string names[] = {expected, "empty", "plain"};
    const std::string values[] = {expected, "", "text"};
    for (int32_t i = 0; i < 3; ++i) {
        const auto* attribute = static_cast<const FXmlAttribute*>(back->at(i));
        ASSERT_NE(attribute, nullptr);
        // Reading a list must leave 8-bit texts only, also where the stream held 16-bit ones.
        EXPECT_FALSE(attribute->getName().isWide()) << i;
        EXPECT_FALSE(attribute->getValue().isWide()) << i;
        EXPECT_EQ(std::string(attribute->getName().text8()), names[i]) << i;
        EXPECT_EQ(std::string(attribute->getValue().text8()), values[i]) << i;
    }
    stream->release();
}

TEST(FTagNode, CompiledListsOfManyAttributesKeepTheirOrder)
{
    const AttributePairs pairs = numberedPairs(3000, "option", "value ");
    AttributeList list;
    fillList(*list, pairs);
    FMemoryStream* stream = new FMemoryStream;
    ASSERT_TRUE(writeCompiledAttributes(*stream, list.get()));
    stream->rewind();
    // The list is not empty before the read. Reading adds behind what is there, so "first" must
    // stay in front of the 3000 entries.
    AttributeList back{{"first", "kept"}};
    ASSERT_TRUE(readCompiledAttributes(*stream, *back));
    AttributePairs expected{{"first", "kept"}};
    expected.insert(expected.end(), pairs.begin(), pairs.end());
    EXPECT_EQ(attributePairs(*back), expected);
    // Copying such a long list must keep the order as well.
    CmArray* copy = copyAttributeList(*back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(attributePairs(*copy), expected);
    copy->release();
    stream->release();
}

// The options are bits in one word: 29 is 16 + 8 + 4 + 1. Switching off the translation of texts
// leaves 13, so that option is the 16.
TEST(FTagNode, SkinOptionsStartWithEverythingButComments)
{
    EXPECT_EQ(kDefaultSkinOptions, 29u);
    SkinOptionsScope options(kDefaultSkinOptions);
    EXPECT_TRUE(isSkinOptionSet(kSkinSortedLookup));
    EXPECT_FALSE(isSkinOptionSet(kSkinComments));
    // The change answers the whole word from before, which can be handed to setSkinOptions to undo
    // it.
    const uint32_t previous = changeSkinOption(kSkinTranslateTexts, false);
    EXPECT_EQ(previous, 29u);
    EXPECT_EQ(getSkinOptions(), 13u);
    setSkinOptions(previous);
    EXPECT_TRUE(isSkinOptionSet(kSkinTranslateTexts));
}

} // namespace
} // namespace vorn
