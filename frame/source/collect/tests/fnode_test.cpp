// Tests of tree nodes: unique sibling names, paths and path search, child lists, leaves,
// storing and restoring through attribute sets, and node identifier streams.
#include "collect/fnode.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fxmlattributearchive.h"
#include "collect/tests/attributetest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

IPtr<FNode> newNode(const char* name = nullptr)
{
    auto node = IPtr<FNode>::adopt(new FNode);
    if (name)
        node->setName(name);
    return node;
}

// Adds a new child of the name and answers it (the parent holds it).
FNode* addNamed(FNode& parent, const char* name)
{
    auto* child = new FNode;
    child->setName(name);
    EXPECT_TRUE(parent.addChild(child));
    return child;
}

std::vector<std::string> childNames(const FNode& node)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < node.countChildren(); ++i)
        names.emplace_back(node.childAt(i)->getName());
    return names;
}

std::string pathOf(const FNode& node, const FNode* stop = nullptr)
{
    String path;
    node.getPath(path, stop);
    return path.text8();
}

using Names = std::vector<std::string>;

// A node whose getName answers one fixed text, as derived device nodes do.
class FixedNameNode : public FNode
{
public:
    const char* getName() const override { return kFixed; }
    static constexpr const char* kFixed = "Port 1";
};

TEST(FNode, ChildrenOfOneNameGetNumbersWithABlank)
{
    auto root = newNode("root");
    for (int i = 0; i < 3; ++i)
        addNamed(*root, "N");
    EXPECT_EQ(childNames(*root), (Names{"N", "N 2", "N 3"}));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(root->childAt(i)->getParent(), root.get());
        EXPECT_EQ(root->childAt(i)->getIndex(), i);
    }
}

TEST(FNode, SetNameToATakenNameKeepsAFreeNumberTheNodeHolds)
{
    auto root = newNode();
    addNamed(*root, "N");
    FNode* second = addNamed(*root, "N");
    ASSERT_STREQ(second->getName(), "N 2");
    second->setName("N");
    EXPECT_STREQ(second->getName(), "N 2");

    FNode* other = addNamed(*root, "Other");
    other->setName("N");
    EXPECT_STREQ(other->getName(), "N 3");
    other->setName("Free");
    EXPECT_STREQ(other->getName(), "Free");
    other->setName(nullptr);
    EXPECT_STREQ(other->getName(), "");
}

TEST(FNode, RootIgnoresAnEmptyName)
{
    auto root = newNode("kept");
    root->setName("");
    EXPECT_STREQ(root->getName(), "kept");
    root->setName(nullptr);
    EXPECT_STREQ(root->getName(), "kept");
    root->setName("New");
    EXPECT_STREQ(root->getName(), "New");
}

TEST(FNode, ConstructorWithParentMakesTheNameUniqueWithoutJoining)
{
    auto root = newNode();
    addNamed(*root, "Bus");
    auto loose = IPtr<FNode>::adopt(new FNode("Bus", root.get()));
    EXPECT_STREQ(loose->getName(), "Bus 2");
    EXPECT_EQ(loose->getParent(), root.get());
    EXPECT_EQ(root->countChildren(), 1);
    EXPECT_EQ(loose->getIndex(), -1);
}

TEST(FNode, VeryLongDuplicateNameIsNumberedWhole)
{
    const std::string longName(6000, 'x');
    auto root = newNode();
    addNamed(*root, longName.c_str());
    FNode* second = addNamed(*root, longName.c_str());
    EXPECT_EQ(std::string(second->getName()), longName + " 2");
}

TEST(FNode, PathNamesTheNodesBelowTheRootOrTheStopNode)
{
    auto root = newNode("Root");
    FNode* a = addNamed(*root, "A");
    FNode* b = addNamed(*a, "B");
    FNode* c = addNamed(*b, "C");
    EXPECT_EQ(pathOf(*root), "");
    EXPECT_EQ(pathOf(*a), "A");
    EXPECT_EQ(pathOf(*b), "A\\B");
    EXPECT_EQ(pathOf(*c), "A\\B\\C");
    EXPECT_EQ(pathOf(*c, a), "B\\C");
    EXPECT_EQ(pathOf(*a, a), "");

    String prefixed("Prefix");
    b->getPath(prefixed);
    EXPECT_STREQ(prefixed.text8(), "Prefix\\A\\B");
}

TEST(FNode, FindNodeByPathWalksChildToChild)
{
    auto root = newNode("Root");
    FNode* a = addNamed(*root, "A");
    FNode* b = addNamed(*a, "B");
    FNode* empty = addNamed(*a, "");
    FNode* dots = addNamed(*root, "..");
    FNode* yen = addNamed(*b, "Y");

    struct Case
    {
        std::string path;
        bool emptyGivesSelf;
        const FNode* expected;
    };
    const std::string yenPath = std::string("A") + char(0xA5) + "B" + char(0xA5) + "Y";
    const std::string mixedPath = std::string("A\\B") + char(0xA5) + "Y";
    const Case cases[] = {
        {"A", false, a},
        {"A\\B", false, b},
        {"A\\B\\Y", false, yen},
        {yenPath, false, yen},
        {mixedPath, false, yen},
        {"A\\", false, nullptr},
        {"A\\", true, nullptr},
        {"", false, nullptr},
        {"", true, root.get()},
        {"\\A", false, nullptr},
        {"A\\\\B", false, nullptr},
        {"A\\", false, nullptr},
        {"..", false, dots},
        {"A\\..", false, nullptr},
        {"A\\..\\A", false, nullptr},
        {"a", false, nullptr},
        {"Missing\\B", false, nullptr},
        {"A\\B\\Y\\Z", false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->findNodeByPath(c.path.c_str(), c.emptyGivesSelf), c.expected) << c.path;
    EXPECT_EQ(root->findNodeByPath(nullptr, true), root.get());
    EXPECT_EQ(root->findNodeByPath(nullptr, false), nullptr);
    // An empty part names the child whose name is empty.
    addNamed(*empty, "E");
    EXPECT_EQ(root->findNodeByPath("A\\\\E"), empty->childAt(0));
}

TEST(FNode, HostilePathsFailCleanly)
{
    auto root = newNode("Root");
    FNode* node = root.get();
    for (int depth = 0; depth < 50; ++depth)
        node = addNamed(*node, "d");
    std::string deep;
    for (int depth = 0; depth < 50; ++depth)
        deep += depth ? "\\d" : "d";
    EXPECT_EQ(root->findNodeByPath(deep.c_str()), node);

    const std::string paths[] = {
        std::string(200000, '\\'),
        std::string(200000, char(0xA5)),
        std::string(200000, 'x'),
        deep + "\\" + std::string(100000, 'y'),
        deep + std::string(100000, '\\'),
        [] {
            std::string dots;
            for (int i = 0; i < 30000; ++i)
                dots += "..\\";
            return dots;
        }(),
    };
    for (const std::string& path : paths)
        EXPECT_EQ(root->findNodeByPath(path.c_str(), true), nullptr) << path.size();
}

TEST(FNode, AddingAChildAlreadyThereChangesNothing)
{
    auto root = newNode();
    FNode* child = addNamed(*root, "C");
    EXPECT_TRUE(root->addChild(child));
    EXPECT_EQ(root->countChildren(), 1);
    EXPECT_STREQ(child->getName(), "C");
    EXPECT_EQ(child->getRefCount(), 1);
    EXPECT_FALSE(root->addChild(nullptr));
}

TEST(FNode, CyclesAreRefused)
{
    auto root = newNode("R");
    FNode* a = addNamed(*root, "A");
    FNode* b = addNamed(*a, "B");
    EXPECT_FALSE(b->addChild(root.get()));
    EXPECT_FALSE(b->addChild(a));
    EXPECT_FALSE(b->insertChild(a, 0));
    EXPECT_FALSE(a->addChild(a));
    EXPECT_FALSE(a->insertChild(a, -1));
    EXPECT_EQ(b->countChildren(), 0);
    EXPECT_EQ(a->getParent(), root.get());
}

TEST(FNode, InsertChildPlacesAtTheIndexAndDeduplicates)
{
    auto root = newNode();
    addNamed(*root, "A");
    addNamed(*root, "B");
    auto* front = new FNode;
    front->setName("B");
    EXPECT_TRUE(root->insertChild(front, 0));
    auto* back = new FNode;
    back->setName("Z");
    EXPECT_TRUE(root->insertChild(back, -1));
    EXPECT_EQ(childNames(*root), (Names{"B 2", "A", "B", "Z"}));
    EXPECT_EQ(front->getParent(), root.get());

    auto outside = newNode("Out");
    EXPECT_FALSE(root->insertChild(outside.get(), 9));
    EXPECT_EQ(outside->getParent(), nullptr);
    EXPECT_FALSE(root->insertChild(nullptr, 0));
    EXPECT_EQ(root->countChildren(), 4);
}

TEST(FNode, RemoveChildHandsTheReferenceBack)
{
    auto root = newNode();
    FNode* child = addNamed(*root, "C");
    child->addRef();
    EXPECT_TRUE(root->removeChild(child));
    auto held = IPtr<FNode>::adopt(child);
    EXPECT_EQ(held->getParent(), nullptr);
    EXPECT_EQ(held->getRefCount(), 2);
    held->release();
    EXPECT_EQ(root->indexOfChild(held.get()), -1);
    EXPECT_FALSE(root->removeChild(held.get()));
    EXPECT_FALSE(root->removeChild(nullptr));

    // A node that belongs to another parent keeps its parent.
    auto other = newNode();
    FNode* foreign = addNamed(*other, "F");
    EXPECT_FALSE(root->removeChild(foreign));
    EXPECT_EQ(foreign->getParent(), other.get());

    auto bare = newNode();
    EXPECT_FALSE(bare->removeChild(foreign));
    EXPECT_EQ(bare->countChildren(), 0);
    EXPECT_EQ(bare->childAt(0), nullptr);
    EXPECT_EQ(bare->indexOfChild(foreign), -1);
}

TEST(FNode, RemoveAllChildrenReleasesThemAndUnlinksSurvivors)
{
    auto root = newNode();
    FNode* kept = addNamed(*root, "Kept");
    addNamed(*root, "Gone");
    kept->addRef();
    auto survivor = IPtr<FNode>::adopt(kept);
    root->removeAllChildren();
    EXPECT_EQ(root->countChildren(), 0);
    EXPECT_EQ(survivor->getParent(), nullptr);
    EXPECT_EQ(survivor->getRefCount(), 1);
    EXPECT_EQ(survivor->getIndex(), -1);
}

TEST(FNode, ChildOutlivingItsParentHasNoParent)
{
    IPtr<FNode> survivor;
    {
        auto root = newNode();
        FNode* child = addNamed(*root, "C");
        survivor = child;
    }
    EXPECT_EQ(survivor->getParent(), nullptr);
    String path;
    survivor->getPath(path);
    EXPECT_TRUE(path.isEmpty());
}

TEST(FNode, LeavesAreCountedBelowTheNode)
{
    auto never = newNode();
    EXPECT_EQ(never->countLeaves(), 1u);

    auto emptied = newNode();
    FNode* only = addNamed(*emptied, "Only");
    ASSERT_TRUE(emptied->removeChild(only));
    only->release();
    EXPECT_EQ(emptied->countLeaves(), 0u);

    auto root = newNode();
    FNode* a = addNamed(*root, "A");
    addNamed(*a, "A1");
    addNamed(*a, "A2");
    addNamed(*root, "B");
    EXPECT_EQ(root->countLeaves(), 3u);
}

TEST(FNode, CollectNodesPutsDescendantsBeforeEachChild)
{
    auto root = newNode("R");
    FNode* a = addNamed(*root, "A");
    addNamed(*a, "A1");
    FNode* a2 = addNamed(*a, "A2");
    addNamed(*a2, "A2x");
    addNamed(*root, "B");

    struct Case
    {
        bool recursive;
        bool includeSelf;
        Names expected;
    };
    const Case cases[] = {
        {false, false, {"A", "B"}},
        {false, true, {"R", "A", "B"}},
        {true, false, {"A1", "A2x", "A2", "A", "B"}},
        {true, true, {"R", "A1", "A2x", "A2", "A", "B"}},
    };
    for (const Case& c : cases) {
        auto collected = IPtr<CmArray>::adopt(new CmArray);
        root->collectNodes(*collected, c.recursive, c.includeSelf);
        Names names;
        for (int32_t i = 0; i < collected->count(); ++i)
            names.emplace_back(static_cast<FNode*>(collected->at(i))->getName());
        EXPECT_EQ(names, c.expected) << c.recursive << c.includeSelf;
    }
}

TEST(FNode, AncestorsAreFoundOnTheParentChain)
{
    auto root = newNode();
    FNode* a = addNamed(*root, "A");
    FNode* b = addNamed(*a, "B");
    FNode* side = addNamed(*root, "S");
    EXPECT_TRUE(root->isAncestorOf(b));
    EXPECT_TRUE(a->isAncestorOf(b));
    EXPECT_FALSE(b->isAncestorOf(a));
    EXPECT_FALSE(side->isAncestorOf(b));
    EXPECT_FALSE(b->isAncestorOf(b));
    EXPECT_FALSE(root->isAncestorOf(nullptr));
}

TEST(FNode, FindChildAndSameNameAreCaseSensitive)
{
    auto root = newNode();
    FNode* lower = addNamed(*root, "mix");
    FNode* upper = addNamed(*root, "MIX");
    EXPECT_EQ(root->findChild("mix"), lower);
    EXPECT_EQ(root->findChild("MIX"), upper);
    EXPECT_EQ(root->findChild("Mix"), nullptr);
    EXPECT_EQ(root->findChild(nullptr), nullptr);
    EXPECT_TRUE(root->hasChild("mix"));
    EXPECT_FALSE(root->hasChild("miX"));
    EXPECT_FALSE(lower->hasSameName(upper));
    auto twin = newNode("mix");
    EXPECT_TRUE(lower->hasSameName(twin.get()));
    EXPECT_FALSE(lower->hasSameName(nullptr));
}

TEST(FNode, MakeChildNamesUniqueRenamesChildrenSharingOneText)
{
    auto root = newNode();
    auto* first = new FixedNameNode;
    auto* second = new FixedNameNode;
    root->addChild(first);
    root->addChild(second);
    addNamed(*root, "Port");
    EXPECT_FALSE(root->makeChildNamesUnique());
    EXPECT_EQ(childNames(*root), (Names{"Port 1", "Port 1", "Port"}));

    auto plain = newNode();
    addNamed(*plain, "A");
    addNamed(*plain, "A");
    EXPECT_TRUE(plain->makeChildNamesUnique());
}

TEST(FNode, ClassRegistryMakesTreesNodesAndNodeIdentifiers)
{
    struct Case
    {
        const char* name;
        const char* base;
    };
    const Case cases[] = {{"FTree", "CmObject"}, {"FNode", "CmObject"}, {"FNodeID", "FMemoryStream"}};
    for (const Case& c : cases) {
        const MetaClass* record = ClassFactory::instance()->findByName(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        ASSERT_NE(record->base, nullptr);
        EXPECT_STREQ(record->base->className, c.base);
        auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName(c.name));
        CmObject* object = toCmObject(made.get());
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isTypeOf(c.name, false));
        EXPECT_TRUE(object->isTypeOf(c.base, true));
    }
    auto tree = IPtr<FTree>::adopt(new FTree);
    EXPECT_EQ(tree->getRootNode(), nullptr);
    auto id = IPtr<FNodeID>::adopt(new FNodeID);
    EXPECT_TRUE(id->isTypeOf("FStream"));
}

TEST(FNode, CloneCopiesNameAttributesParentLinkAndChildren)
{
    auto root = newNode("Root");
    FNode* a = addNamed(*root, "A");
    a->setInt("gain", 7);
    addNamed(*a, "A1");
    addNamed(*a, "A2");

    auto copy = IPtr<FNode>::adopt(static_cast<FNode*>(a->clone()));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getName(), "A");
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->getIndex(), -1);
    ASSERT_NE(copy->find("gain"), nullptr);
    EXPECT_EQ(copy->find("gain")->getInt(), 7);
    EXPECT_EQ(childNames(*copy), (Names{"A1", "A2"}));
    EXPECT_NE(copy->childAt(0), a->childAt(0));
    EXPECT_EQ(copy->childAt(0)->getParent(), copy.get());
    root.reset();
    EXPECT_EQ(childNames(*copy), (Names{"A1", "A2"}));
}

TEST(FNode, StoresItselfAndRestoresFromACopyOfTheSet)
{
    auto root = newNode("Root");
    FNode* a = addNamed(*root, "A");
    addNamed(*a, "A1");
    addNamed(*root, "B");

    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(root->store(*set));
    EXPECT_STREQ(set->getString8("IDString"), "Root");
    EXPECT_EQ(set->getListCount("Children"), 2);

    // The copy holds copies of the children; its name still points at the stored node's text.
    auto copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(set->clone()));
    auto restored = newNode();
    ASSERT_TRUE(restored->restore(*copy));
    copy.reset();
    set.reset();
    root.reset();
    EXPECT_STREQ(restored->getName(), "Root");
    EXPECT_EQ(childNames(*restored), (Names{"A", "B"}));
    EXPECT_EQ(childNames(*restored->childAt(0)), (Names{"A1"}));
    EXPECT_EQ(restored->childAt(0)->getParent(), restored.get());
    EXPECT_EQ(restored->findNodeByPath("A\\A1")->getParent(), restored->childAt(0));
}

TEST(FNode, TreeTravelsThroughAnXmlAttributeDocument)
{
    auto root = newNode("Studio");
    FNode* inputs = addNamed(*root, "Inputs");
    addNamed(*inputs, "In");
    addNamed(*inputs, "In");
    addNamed(*root, "Outputs");

    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(root->store(*set));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
        ASSERT_TRUE(writer.writeAttributes("Tree", *set));
    }
    stream->rewind();
    auto read = IPtr<FAttributes>::adopt(new FAttributes);
    {
        FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
        ASSERT_TRUE(reader.readAttributes("Tree", *read)) << reader.getErrorText().text8();
    }
    auto restored = newNode();
    ASSERT_TRUE(restored->restore(*read));
    EXPECT_STREQ(restored->getName(), "Studio");
    EXPECT_EQ(childNames(*restored), (Names{"Inputs", "Outputs"}));
    ASSERT_NE(restored->findNodeByPath("Inputs\\In 2"), nullptr);
    EXPECT_EQ(restored->findNodeByPath("Inputs\\In 2")->getParent(), restored->childAt(0));
}

TEST(FNode, RestoreSkipsForeignObjectsAndNumbersDuplicates)
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    for (const char* name : {"Dup", "Dup"}) {
        auto* child = new FNode;
        child->setName(name);
        set->addObject("Children", child, true);
    }
    set->addObject("Children", new CmString("not a node"), true);
    set->setString8("IDString", "Tail", true);

    auto node = newNode();
    node->setName("Head ");
    ASSERT_TRUE(node->restore(*set));
    EXPECT_STREQ(node->getName(), "Head Tail");
    EXPECT_EQ(childNames(*node), (Names{"Dup", "Dup 2"}));

    auto empty = IPtr<FAttributes>::adopt(new FAttributes);
    auto untouched = newNode("Same");
    EXPECT_TRUE(untouched->restore(*empty));
    EXPECT_STREQ(untouched->getName(), "Same");
    EXPECT_EQ(untouched->countChildren(), 0);
}

// ----------------------------------------------------------------------------------------------

// Writes the names as a node identifier does, in the given byte order.
IPtr<FNodeID> identifierOf(const std::vector<const char*>& names, int16_t byteOrder)
{
    auto id = IPtr<FNodeID>::adopt(new FNodeID);
    id->setByteOrder(byteOrder);
    for (const char* name : names) {
        id->writeInt32(FNodeID::kTag);
        writeArchivedString(*id, name);
    }
    id->setByteOrder(FStreamer::kLittleEndian);
    return id;
}

TEST(FNodeID, TagIsWrittenLittleEndianAsTNOC)
{
    auto id = identifierOf({"R"}, FStreamer::kLittleEndian);
    ASSERT_GE(id->getSize(), 4);
    const std::vector<uint8_t> bytes = test::bytesOf(*id);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t>{0x54, 0x4E, 0x4F, 0x43}));
}

TEST(FNodeID, PathIsReadInEitherByteOrder)
{
    for (int16_t order : {int16_t(FStreamer::kLittleEndian), int16_t(FStreamer::kBigEndian)}) {
        auto id = identifierOf({"Root", "Devices", "Port"}, order);
        String withRoot;
        ASSERT_TRUE(id->getPath(withRoot, true)) << order;
        EXPECT_STREQ(withRoot.text8(), "Root\\Devices\\Port");
        String withoutRoot;
        ASSERT_TRUE(id->getPath(withoutRoot, false));
        EXPECT_STREQ(withoutRoot.text8(), "Devices\\Port");
        String continued("Prefix");
        ASSERT_TRUE(id->getPath(continued, false));
        EXPECT_STREQ(continued.text8(), "Prefix\\Devices\\Port");
        EXPECT_EQ(id->getByteOrder(), FStreamer::kLittleEndian);
    }
}

TEST(FNodeID, WrittenPathOfANodeReadsBack)
{
    auto root = newNode("Root");
    FNode* a = addNamed(*root, "A");
    FNode* b = addNamed(*a, "B");
    auto id = IPtr<FNodeID>::adopt(new FNodeID);
    id->writeInt32(12345);
    ASSERT_TRUE(id->writePath(*b));
    String path;
    ASSERT_TRUE(id->getPath(path, false));
    EXPECT_EQ(std::string(path.text8()), pathOf(*b));
    EXPECT_EQ(root->findNodeByPath(path.text8()), b);

    auto again = IPtr<FNodeID>::adopt(new FNodeID);
    again->writePath(*b);
    EXPECT_TRUE(id->equals(*again));
    auto copy = IPtr<FNodeID>::adopt(static_cast<FNodeID*>(id->clone()));
    EXPECT_TRUE(copy->equals(*id));
    auto other = IPtr<FNodeID>::adopt(new FNodeID);
    other->writePath(*a);
    EXPECT_FALSE(other->equals(*id));
    auto emptyA = IPtr<FNodeID>::adopt(new FNodeID);
    auto emptyB = IPtr<FNodeID>::adopt(new FNodeID);
    EXPECT_TRUE(emptyA->equals(*emptyB));
}

TEST(FNodeID, DamagedIdentifiersAnswerFalse)
{
    auto whole = identifierOf({"Root", "Child"}, FStreamer::kLittleEndian);
    const std::vector<uint8_t> bytes = test::bytesOf(*whole);
    // Every cut inside the first tag or the first name, and inside the second name, is damage;
    // a cut right after the first name, or inside the second tag, ends the path there.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto id = IPtr<FNodeID>::adopt(new FNodeID);
        if (n)
            id->writeRaw(bytes.data(), int64_t(n));
        String path;
        const bool read = id->getPath(path, true);
        const size_t firstEnd = 4 + 4 + 5;
        const bool expected = n >= firstEnd && n < firstEnd + 4;
        EXPECT_EQ(read, expected) << n;
        if (read) {
            EXPECT_STREQ(path.text8(), "Root");
        }
    }
    auto wrongTag = IPtr<FNodeID>::adopt(new FNodeID);
    wrongTag->writeInt32(0x12345678);
    writeArchivedString(*wrongTag, "Root");
    String path;
    EXPECT_FALSE(wrongTag->getPath(path, true));

    auto huge = IPtr<FNodeID>::adopt(new FNodeID);
    huge->writeInt32(FNodeID::kTag);
    huge->writeInt32(0x7FFFFFFF);
    EXPECT_FALSE(huge->getPath(path, true));
}

} // namespace
} // namespace vorn
