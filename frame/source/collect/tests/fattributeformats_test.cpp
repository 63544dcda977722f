// Tests of attribute lists, stored copies, the XML and binary attribute formats and keyed lists.
#include "collect/fattributes.h"
#include "collect/fbufferpool.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/cmassociation.h"
#include "collect/cmbuffer.h"
#include "collect/cmcompactarchive.h"
#include "collect/cmstring.h"
#include "collect/cmvariant.h"
#include "collect/fattributelist.h"
#include "collect/fattrlist.h"
#include "collect/fbinaryattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fnode.h"
#include "collect/fstreamcounter.h"
#include "collect/fstoredobject.h"
#include "collect/fxmlattributearchive.h"
#include "collect/fxmlparser.h"
#include "collect/tests/attributetest.h"
#include "addressspacelimit.h"
#include "freshprocess.h"
#include "stackthread.h"
#include "streamprobe.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// A registered class that stores two integers and, optionally, a partner object.
class TestPoint : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(TestPoint, CmObject)

    TestPoint(int64_t x = 0, int64_t y = 0) : x(x), y(y) { ++alive; }

    bool store(FAttributes& set) const override
    {
        if (failStore)
            return false;
        set.setInt("x", x);
        set.setInt("y", y);
        if (partner)
            set.setObject("partner", partner, false);
        return true;
    }
    bool restore(const FAttributes& set) override
    {
        set.getInt64("x", x);
        set.getInt64("y", y);
        return !failRestore;
    }

    int64_t x;
    int64_t y;
    CmObject* partner = nullptr;
    bool failStore = false;
    // Every point made from now on refuses its stored set.
    static bool failRestore;
    // Points in this process now.
    static int alive;

protected:
    ~TestPoint() override { --alive; }
};

int TestPoint::alive = 0;
bool TestPoint::failRestore = false;

FUnknown* createPoint() { return static_cast<CmObject*>(new TestPoint); }
MetaClass TestPoint::metaClass("TestPoint", &createPoint, nullptr, &CmObject::metaClass);

// A registered class that stores kCount sub-sets made for each store, as a clip stores one set
// per segment; it restores only when every sub-set holds the value it stored.
class TestSegments : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(TestSegments, CmObject)

    static constexpr int64_t kCount = 64;

    explicit TestSegments(int64_t base = -1) : base(base) {}

    bool store(FAttributes& set) const override
    {
        set.setInt("base", base);
        for (int64_t i = 0; i < kCount; ++i) {
            auto* sub = new FAttributes;
            sub->setInt("v", base * kCount + i);
            set.setObject(("s" + std::to_string(i)).c_str(), sub, true);
        }
        return true;
    }
    bool restore(const FAttributes& set) override
    {
        set.getInt64("base", base);
        for (int64_t i = 0; i < kCount; ++i) {
            const FAttributes* sub = set.getAttributes(("s" + std::to_string(i)).c_str());
            if (!sub || sub->getIntValue("v") != base * kCount + i)
                return false;
        }
        return true;
    }

    int64_t base;
};

FUnknown* createSegments() { return static_cast<CmObject*>(new TestSegments); }
MetaClass TestSegments::metaClass("TestSegments", &createSegments, nullptr, &CmObject::metaClass);

// A registered class that holds its partner, stores it and takes it back when restored, as an
// object with a pointer back to the one that holds it does.
class TestPartner : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(TestPartner, CmObject)

    explicit TestPartner(int64_t n = 0) : n(n) {}

    bool store(FAttributes& set) const override
    {
        set.setInt("n", n);
        if (partner)
            set.setObject("partner", partner.get(), false);
        return true;
    }
    bool restore(const FAttributes& set) override
    {
        set.getInt64("n", n);
        partner = IPtr<CmObject>::adopt(set.getObject("partner", "TestPartner"));
        return true;
    }

    int64_t n;
    IPtr<CmObject> partner;
};

FUnknown* createPartner() { return static_cast<CmObject*>(new TestPartner); }
MetaClass TestPartner::metaClass("TestPartner", &createPartner, nullptr, &CmObject::metaClass);

// A partner that points back at the object holding it without holding it, and keeps a copy of
// the set it was restored from, as an object does that writes back what it does not read.
class TestKeeper : public TestPartner
{
public:
    VORN_DECLARE_CMCLASS(TestKeeper, TestPartner)

    explicit TestKeeper(int64_t n = 0) : TestPartner(n) { ++alive; }

    bool store(FAttributes& set) const override
    {
        set.setInt("n", n);
        if (holder)
            set.setObject("partner", holder, false);
        return true;
    }
    bool restore(const FAttributes& set) override
    {
        set.getInt64("n", n);
        kept = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(set.clone()));
        CmObject* named = set.getObject("partner", "TestPartner");
        holder = named;
        if (named)
            named->release();
        return true;
    }

    CmObject* holder = nullptr;
    IPtr<FAttributes> kept;
    // Keepers in this process now.
    static int alive;

protected:
    ~TestKeeper() override { --alive; }
};

int TestKeeper::alive = 0;

FUnknown* createKeeper() { return static_cast<CmObject*>(new TestKeeper); }
MetaClass TestKeeper::metaClass("TestKeeper", &createKeeper, nullptr, &TestPartner::metaClass);

// A value that is not a set but holds one and clones it when cloned, as a column copies its list.
class TestSetHolder : public CmObject
{
public:
    explicit TestSetHolder(FAttributes* set) : set(set) {}

    CmObject* clone() const override
    {
        return new TestSetHolder(IPtr<FAttributes>::adopt(static_cast<FAttributes*>(set->clone())));
    }

    IPtr<FAttributes> set;
};

std::string contentOf(FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

IPtr<FMemoryStream> streamOf(const std::string& bytes)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

std::string writeXml(FAttributes& set, const char* root = "Settings")
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
    EXPECT_TRUE(archive.writeAttributes(root, set));
    return contentOf(*stream);
}

bool readXml(const std::string& text, FAttributes& set, const char* root = "Settings")
{
    auto stream = streamOf(text);
    FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
    return archive.readAttributes(root, set);
}

IPtr<FAttributes> newSet() { return IPtr<FAttributes>::adopt(new FAttributes); }

TEST(FAttributesLists, NextIntCyclesThroughTheEntriesAndRewinds)
{
    auto set = newSet();
    set->addInt("n", 1);
    set->addInt("n", 2);
    int64_t value = 0;
    EXPECT_TRUE(set->getNextInt64("n", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(set->getNextInt64("n", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(set->getNextInt64("n", value));
    EXPECT_TRUE(set->getNextInt64("n", value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(set->getListCount("n"), 2);
}

TEST(FAttributesLists, AppendingReplacesAValueOfAnotherKind)
{
    auto set = newSet();
    set->setString8("v", "text", true);
    EXPECT_TRUE(set->addInt("v", 7));
    EXPECT_EQ(set->getListCount("v"), 1);
    EXPECT_EQ(set->getString8("v"), nullptr);
}

TEST(FAttributesLists, CopyRulesOfStringAndObjectListsAreKept)
{
    auto set = newSet();
    EXPECT_TRUE(set->addString8("s", "a"));
    EXPECT_FALSE(set->addString16("s", u"b", false));
    EXPECT_TRUE(set->addString16("s", u"c", true));
    EXPECT_EQ(set->getListCount("s"), 2);

    auto* owned = new TestPoint(1, 2);
    EXPECT_TRUE(set->addObject("o", owned, true));
    auto plain = IPtr<TestPoint>::adopt(new TestPoint);
    EXPECT_FALSE(set->addObject("o", plain.get(), false));
}

TEST(FAttributesLists, NextObjectWithAnotherClassAnswersNullButMovesOn)
{
    auto set = newSet();
    set->addObject("o", new CmString("x"), true);
    set->addObject("o", new TestPoint(3, 4), true);
    EXPECT_EQ(set->getNextObject("o", "TestPoint"), nullptr);
    auto point = IPtr<CmObject>::adopt(set->getNextObject("o", "TestPoint"));
    ASSERT_TRUE(point);
    EXPECT_EQ(static_cast<TestPoint*>(point.get())->x, 3);
}

TEST(FAttributesLists, PathSearchFindsTheFirstSubSetDepthFirst)
{
    auto set = newSet();
    auto* a = new FAttributes;
    auto* inner = new FAttributes;
    inner->setInt("v", 5);
    a->setObject("target", inner, true);
    set->setObject("a", a, true);
    auto* b = new FAttributes;
    b->setInt("v", 9);
    set->setObject("b", b, true);
    EXPECT_EQ(set->findSubAttributes("target"), inner);
    EXPECT_EQ(set->findSubAttributes("b"), b);
    FVariant value;
    EXPECT_TRUE(set->findValue("b|v", value));
    EXPECT_EQ(value.getInt(), 9);
    EXPECT_TRUE(set->findValue("v", value));
    EXPECT_EQ(value.getInt(), 5);
    EXPECT_FALSE(set->findValue("missing", value));
}

// A stored copy whose set holds references back to it, as a caller can build one, makes the tree
// refer to itself: each search ends, and what lies behind a reference is still found, also when
// the set behind it was walked before under the whole path. The searches run on a thread of a
// fresh process, so that one that never ends fails this test and not the run.
TEST(FAttributesLists, PathSearchEndsOnSetsThatReferBackToThemselves)
{
    runInFreshProcess([] {
        // The copy "r" holds uses of itself as "a" and "b" and the integer "v" 7; the member "w"
        // holds one more use as "back".
        auto set = newSet();
        auto* stored = new FAttributes;
        auto* copy = new FXmlInstance(1, "X", stored);
        ASSERT_TRUE(set->setObject("r", copy, true));
        ASSERT_TRUE(stored->setObject("a", new FXmlReference(copy), true));
        ASSERT_TRUE(stored->setObject("b", new FXmlReference(copy), true));
        ASSERT_TRUE(stored->setInt("v", 7));
        auto* member = new FAttributes;
        ASSERT_TRUE(member->setObject("back", new FXmlReference(copy), true));
        ASSERT_TRUE(set->setObject("w", member, true));
        ASSERT_EQ(set->getStoredAttributes("r"), stored);
        ASSERT_EQ(stored->getStoredAttributes("b"), stored);

        struct Answers
        {
            bool missing = true;
            bool behind = false;
            FVariant behindValue;
            FAttributes* missingSet = nullptr;
            FAttributes* backSet = nullptr;
        } answers;
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        std::thread search([&] {
            FVariant value;
            answers.missing = set->findValue("missing", value);
            answers.behind = set->findValue("w|v", answers.behindValue);
            answers.missingSet = set->findSubAttributes("missing");
            answers.backSet = set->findSubAttributes("back");
            done.set_value();
        });
        if (ended.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            ADD_FAILURE() << "the path searches did not end";
            std::fflush(stdout);
            std::_Exit(1);
        }
        search.join();
        EXPECT_FALSE(answers.missing);
        EXPECT_TRUE(answers.behind);
        EXPECT_EQ(answers.behindValue.getInt(), 7);
        EXPECT_EQ(answers.missingSet, nullptr);
        EXPECT_EQ(answers.backSet, stored);
        // The uses inside the copy would keep it alive.
        stored->removeAll();
    });
}

TEST(IAttributes, InterfaceSetsAppendsAndTakesValues)
{
    auto set = newSet();
    auto face = queryInterface<IAttributes>(static_cast<CmObject*>(set.get()));
    ASSERT_TRUE(face);
    FVariant text;
    text.setString8("hello");
    EXPECT_EQ(face->append("list", text), kResultOk);
    EXPECT_EQ(face->countItems("list"), 1);
    FVariant out;
    EXPECT_EQ(face->takeNext("list", out), kResultOk);
    EXPECT_EQ(String(out.getString16()).compare(ConstString(u"hello")), 0);
    EXPECT_EQ(face->takeNext("list", out), kResultFalse);
    EXPECT_EQ(face->takeNext("list", out), kResultOk);

    auto* point = new TestPoint(1, 1);
    FVariant owned;
    owned.setObject(static_cast<CmObject*>(point), true);
    EXPECT_EQ(face->set("p", owned), kResultOk);
    EXPECT_FALSE(owned.isOwned());
    EXPECT_EQ(set->getAttributes("p"), nullptr);
    EXPECT_EQ(face->get("p", out), kResultOk);
    EXPECT_EQ(out.getObject(), static_cast<FUnknown*>(static_cast<CmObject*>(point)));

    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(IAttributes::iid().data()));
    EXPECT_TRUE(queryInterface<IAttributes>(made.get()));
}

TEST(IAttributes, TakeNextPassesOverAnObjectThatCannotBeMade)
{
    auto set = newSet();
    ASSERT_TRUE(test::addStoredTextsAroundAnUnknownClass(*set, "objects"));
    auto face = queryInterface<IAttributes>(static_cast<CmObject*>(set.get()));
    ASSERT_TRUE(face);
    std::vector<std::string> taken;
    FVariant out;
    while (face->takeNext("objects", out) == kResultOk)
        taken.emplace_back(out.getString8() ? out.getString8() : "<no text>");
    EXPECT_EQ(taken, (std::vector<std::string>{"first", "third"}));
    // The end rewound the list: the next walk starts with the first entry again.
    ASSERT_EQ(face->takeNext("objects", out), kResultOk);
    EXPECT_STREQ(out.getString8(), "first");
}

TEST(FAttributesDetach, SharedObjectBecomesOneCopyAndOneReference)
{
    auto point = IPtr<TestPoint>::adopt(new TestPoint(7, 8));
    auto set = newSet();
    set->setObject("first", point.get(), false);
    auto* sub = new FAttributes;
    sub->setObject("second", point.get(), false);
    set->setObject("sub", sub, true);
    uint8_t bytes[4] = {1, 2, 3, 4};
    set->setBinary("bin", bytes, 4, false);
    ASSERT_TRUE(set->detachObjects());
    CmObject* first = set->getAttributes("sub") ? set->find("first")->getObject() : nullptr;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isTypeOf("FXmlInstance"));
    CmObject* second = sub->find("second")->getObject();
    EXPECT_TRUE(second->isTypeOf("FXmlReference"));
    EXPECT_TRUE(first->isEqual(second));
    CmObject* live = static_cast<FXmlObject*>(first)->getObject();
    ASSERT_TRUE(live);
    EXPECT_EQ(live, static_cast<FXmlObject*>(second)->getObject());
    EXPECT_EQ(static_cast<TestPoint*>(live)->x, 7);
    std::memset(bytes, 0, sizeof(bytes));
    EXPECT_EQ(set->getBinarySize("bin"), 4u);
    EXPECT_EQ(static_cast<const uint8_t*>(set->getBinaryData("bin"))[3], 4);
}

TEST(FAttributesDetach, CyclicObjectsEndAndUnknownClassesKeepTheirSet)
{
    auto a = IPtr<TestPoint>::adopt(new TestPoint(1, 0));
    auto b = IPtr<TestPoint>::adopt(new TestPoint(2, 0));
    a->partner = b.get();
    b->partner = a.get();
    auto set = newSet();
    set->setObject("a", a.get(), false);
    EXPECT_TRUE(set->detachObjects());

    auto* instance = new FXmlInstance(5, ConstString("NoSuchClass"), new FAttributes);
    auto holder = IPtr<FXmlInstance>::adopt(instance);
    EXPECT_EQ(instance->getObject(), nullptr);
    EXPECT_NE(instance->getAttributes(), nullptr);

    auto failing = IPtr<TestPoint>::adopt(new TestPoint);
    failing->failStore = true;
    auto other = newSet();
    other->setObject("f", failing.get(), false);
    EXPECT_FALSE(other->detachObjects());
}

// A stored object is added detached only when the whole of it could be detached.
TEST(FAttributesDetach, AStoredObjectThatCannotBeDetachedIsNotAdded)
{
    auto failing = IPtr<TestPoint>::adopt(new TestPoint);
    failing->failStore = true;
    auto holder = IPtr<TestPoint>::adopt(new TestPoint(1, 2));
    holder->partner = failing.get();
    auto set = newSet();
    EXPECT_FALSE(set->addStoredObject("held", *holder, true));
    EXPECT_EQ(set->countAttributes(), 0);
    holder->partner = nullptr;
    EXPECT_TRUE(set->addStoredObject("held", *holder, true));
    EXPECT_EQ(set->countAttributes(), 1);
}

// The call's answer while the process may map only the headroom more (a few megabytes unless
// given): larger blocks fail.
template <typename Call>
bool withLittleMemory(Call call, uint64_t headroom = uint64_t(8) << 20)
{
    const testing::AddressSpaceLimit limit(headroom);
    EXPECT_TRUE(limit.isSet());
    return call();
}

// Headroom for the small blocks of many entries, not for the block of a list of them.
constexpr uint64_t kRoomForSmallBlocks = uint64_t(256) << 10;

// A detached set is a copy: bytes it cannot copy are dropped from it, so that it never points
// at the caller's memory, and the detach answers false. The caller's bytes stay as they were.
TEST(FAttributesDetach, BytesThatCannotBeCopiedFailTheDetachAndAreDroppedFromTheCopy)
{
    testing::runWhereMemoryCanRunOut([] {
        std::vector<uint8_t> bytes(size_t(32) << 20, 0x5a);
        const uint8_t small[3] = {1, 2, 3};
        auto set = newSet();
        ASSERT_TRUE(set->setBinary("bin", bytes.data(), int32_t(bytes.size()), false));
        ASSERT_TRUE(set->setBinary("small", small, 3, false));
        set->setInt("Count", 7);
        EXPECT_FALSE(withLittleMemory([&] { return set->detachObjects(); }));
        EXPECT_EQ(set->getBinaryData("bin"), nullptr);
        EXPECT_EQ(set->getBinarySize("bin"), 0u);
        ASSERT_EQ(set->getBinarySize("small"), 3u);
        EXPECT_NE(set->getBinaryData("small"), static_cast<const void*>(small));
        EXPECT_EQ(std::memcmp(set->getBinaryData("small"), small, 3), 0);
        EXPECT_EQ(set->getIntValue("Count"), 7);
        EXPECT_EQ(bytes.back(), 0x5a);
    });
}

// The same holds for a list of the caller's texts: one it cannot copy is dropped from the copy.
TEST(FAttributesDetach, TextListsThatCannotBeCopiedFailTheDetachAndAreDroppedFromTheCopy)
{
    testing::runWhereMemoryCanRunOut([] {
        const std::u16string large(size_t(16) << 20, u'x');
        const char16_t* small = u"abc";
        auto set = newSet();
        ASSERT_TRUE(set->addString16("large", large.c_str(), false));
        ASSERT_TRUE(set->addString16("small", small, false));
        set->setInt("Count", 7);
        EXPECT_FALSE(withLittleMemory([&] { return set->detachObjects(); }));
        EXPECT_EQ(set->getListCount("large"), 0);
        const FStringIDAttribute* kept = set->find("small");
        ASSERT_NE(kept, nullptr);
        ASSERT_TRUE(kept->getObject() && kept->getObject()->isTypeOf("FStringList", true));
        const auto* list = static_cast<const FStringList*>(kept->getObject());
        EXPECT_TRUE(list->ownsTexts());
        ASSERT_EQ(list->count(), 1);
        EXPECT_NE(list->at(0), small);
        EXPECT_EQ(ConstString(list->at(0)).compare(ConstString(small)), 0);
        EXPECT_EQ(set->getIntValue("Count"), 7);
        EXPECT_EQ(large.back(), u'x');
    });
}

// And for a single text of the caller's: one it cannot copy is dropped from the copy.
TEST(FAttributesDetach, TextsThatCannotBeCopiedFailTheDetachAndAreDroppedFromTheCopy)
{
    testing::runWhereMemoryCanRunOut([] {
        const std::u16string large(size_t(16) << 20, u'x');
        const char16_t* small = u"abc";
        auto set = newSet();
        ASSERT_TRUE(set->setString16("large", large.c_str(), false));
        ASSERT_TRUE(set->setString16("small", small, false));
        set->setInt("Count", 7);
        EXPECT_FALSE(withLittleMemory([&] { return set->detachObjects(); }));
        EXPECT_EQ(set->getString16("large"), nullptr);
        const char16_t* kept = set->getString16("small");
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(kept, small);
        EXPECT_EQ(ConstString(kept).compare(ConstString(small)), 0);
        EXPECT_EQ(set->getIntValue("Count"), 7);
        EXPECT_EQ(large.back(), u'x');
    });
}

TEST(FAttributesDetach, AMemberOfASubListThatCannotBeDetachedFailsTheDetachButNotTheWalk)
{
    testing::runWhereMemoryCanRunOut([] {
        std::vector<uint8_t> large(size_t(32) << 20, 0x5a);
        const uint8_t small[3] = {1, 2, 3};
        auto set = newSet();
        auto* first = new FAttributes;
        ASSERT_TRUE(first->setBinary("bin", large.data(), int32_t(large.size()), false));
        auto* second = new FAttributes;
        ASSERT_TRUE(second->setBinary("bin", small, 3, false));
        ASSERT_TRUE(set->addSubAttributes("members", first));
        ASSERT_TRUE(set->addSubAttributes("members", second));
        EXPECT_FALSE(withLittleMemory([&] { return set->detachObjects(); }));
        EXPECT_EQ(first->getBinaryData("bin"), nullptr);
        ASSERT_EQ(second->getBinarySize("bin"), 3u);
        EXPECT_NE(second->getBinaryData("bin"), static_cast<const void*>(small));
        EXPECT_EQ(std::memcmp(second->getBinaryData("bin"), small, 3), 0);
    });
}

TEST(FAttributesXml, WritesTheDocumentByteForByte)
{
    auto set = newSet();
    set->setInt("Count", 3);
    set->setString16("Title", u"A&B \u00e9", true);
    auto* window = new FAttributes;
    window->setInt("Left", 10);
    set->setObject("Window", window, true);
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                 "<Settings>\r\n"
                                 "   <int name=\"Count\" value=\"3\"/>\r\n"
                                 "   <string name=\"Title\" value=\"A&amp;B \xc3\xa9\" wide=\"true\"/>\r\n"
                                 "   <member name=\"Window\">\r\n"
                                 "      <int name=\"Left\" value=\"10\"/>\r\n"
                                 "   </member>\r\n"
                                 "</Settings>\r\n";
    EXPECT_EQ(writeXml(*set), expected);
}

// Names and texts longer than the line buffer's room make the line grow in the middle of an
// attribute; the lines after it start afresh.
// Lines of several kilobytes, each value as long as the reader takes, go out whole.
TEST(FAttributesXml, LinesLongerThanTheLineBufferAreWrittenWhole)
{
    const std::string name(size_t(FXmlParser::kMaxAttributeValue - 1), 'n');
    const std::string text(size_t(FXmlParser::kMaxAttributeValue - 1), 't');
    const std::u16string wide(2000, u'w');
    auto set = newSet();
    set->setString8(name.c_str(), text.c_str(), true);
    set->setString16("w", wide.c_str(), true);
    set->setInt("after", -7);
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n"
                                 "   <string name=\"" + name + "\" value=\"" + text + "\"/>\r\n"
                                 "   <string name=\"w\" value=\"" + std::string(2000, 'w') + "\" wide=\"true\"/>\r\n"
                                 "   <int name=\"after\" value=\"-7\"/>\r\n</Settings>\r\n";
    EXPECT_EQ(writeXml(*set), expected);
    auto read = newSet();
    ASSERT_TRUE(readXml(expected, *read));
    EXPECT_EQ(std::string(read->getString8(name.c_str())), text);
}

// The lines reach the stream in pieces of several kilobytes: a document many pieces long,
// binary lines among them, arrives whole and in order.
TEST(FAttributesXml, LongDocumentsArriveWholeAndInOrder)
{
    auto set = newSet();
    std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n";
    const uint8_t bytes[3] = {0xAB, 0x01, 0xFF};
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "v" + std::to_string(i);
        if (i % 500 == 250) {
            set->setBinary(name.c_str(), bytes, 3, true, FAttributeValue::kCreateAppend);
            expected += "   <bin name=\"" + name + "\">\r\n\t\tAB01FF\r\n   </bin>\r\n";
        } else {
            set->setInt(name.c_str(), i, FAttributeValue::kCreateAppend);
            expected += "   <int name=\"" + name + "\" value=\"" + std::to_string(i) + "\"/>\r\n";
        }
    }
    expected += "</Settings>\r\n";
    ASSERT_GT(expected.size(), 64u * 1024);
    EXPECT_EQ(writeXml(*set), expected);
}

TEST(FAttributesXml, WritesNumbersTextsListsAndBytesInTheirForms)
{
    auto set = newSet();
    set->setFloat("half", 0.5);
    set->setFloat("three", 3);
    set->setFloat("small", 0.00001);
    set->setString8("e", "caf\xe9 $<", true);
    set->addInt("empty", 1);
    set->resetList("empty");
    auto* emptyList = new FIntList;
    set->setObject("none", emptyList, true);
    uint8_t bytes[40];
    for (int i = 0; i < 40; ++i)
        bytes[i] = uint8_t(i);
    set->setBinary("b", bytes, 40, true);
    const std::string text = writeXml(*set);
    EXPECT_NE(text.find("<float name=\"half\" value=\"0.5\"/>"), std::string::npos);
    EXPECT_NE(text.find("<float name=\"three\" value=\"3\"/>"), std::string::npos);
    EXPECT_NE(text.find("value=\"1.0000000000000000818030539140313095458623138256371e-05\""), std::string::npos);
    EXPECT_NE(text.find("value=\"caf&#xe9; $&lt;\""), std::string::npos);
    EXPECT_EQ(text.find("\"none\""), std::string::npos);
    EXPECT_NE(text.find("   <bin name=\"b\">\r\n\t\t000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\n"
                        "\t\t2021222324252627\r\n   </bin>\r\n"),
              std::string::npos);
}

TEST(FAttributesXml, RoundTripKeepsValuesAndSharedObjects)
{
    const double doubles[] = {0.1, 1.0 / 3.0, -2.5e-300, 1e60, 123456789.125};
    auto set = newSet();
    for (int i = 0; i < 5; ++i)
        set->addFloat("d", doubles[i]);
    set->setInt("big", INT64_MIN);
    set->setString8("ascii", "plain", true);
    set->setString8("latin", "caf\xe9", true);
    set->setString16("wide", u"\u4e2d&\"<>'", true);
    set->addString16("names", u"x\u00e9", true);
    set->addString16("names", u"", true);
    auto* item = new FAttributes;
    item->setInt("k", 1);
    set->addSubAttributes("subs", item);
    auto point = IPtr<TestPoint>::adopt(new TestPoint(11, 12));
    set->setObject("p1", point.get(), false);
    set->setObject("p2", point.get(), false);
    set->addObject("objects", point.get(), false);
    uint8_t bytes[3] = {0xAB, 0x00, 0xFF};
    set->setBinary("bin", bytes, 3, true);

    const std::string text = writeXml(*set);
    EXPECT_EQ(text.find("<obj class=\"TestPoint\" name=\"p1\""), text.rfind("<obj class=\"TestPoint\""));

    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    for (int i = 0; i < 5; ++i) {
        double value = 0;
        ASSERT_TRUE(back->getNextDouble("d", value));
        EXPECT_EQ(value, doubles[i]);
    }
    EXPECT_EQ(back->getIntValue("big"), INT64_MIN);
    EXPECT_NE(back->getString8("ascii"), nullptr);
    EXPECT_FALSE(back->find("ascii")->isWideString());
    EXPECT_TRUE(back->find("latin")->isWideString());
    EXPECT_EQ(ConstString(back->getString16("latin")).compare(ConstString(u"caf\u00e9")), 0);
    EXPECT_EQ(ConstString(back->getString16("wide")).compare(ConstString(u"\u4e2d&\"<>'")), 0);
    String name;
    ASSERT_TRUE(back->getNextString("names", name));
    EXPECT_EQ(name.compare(ConstString(u"x\u00e9")), 0);
    ASSERT_TRUE(back->getNextString("names", name));
    EXPECT_TRUE(name.isEmpty());
    auto sub = IPtr<FAttributes>::adopt(back->getNextSubAttributes("subs"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getIntValue("k"), 1);
    // The set keeps the stored copies; getObject hands out the live object re-created from one.
    ASSERT_TRUE(back->find("p2")->getObject()->isTypeOf("FXmlObject"));
    auto live1 = IPtr<CmObject>::adopt(back->getObject("p1", "TestPoint"));
    auto live2 = IPtr<CmObject>::adopt(back->getObject("p2"));
    auto live3 = IPtr<CmObject>::adopt(back->getNextObject("objects", "TestPoint"));
    ASSERT_TRUE(live1);
    EXPECT_EQ(live1.get(), live2.get());
    EXPECT_EQ(live1.get(), live3.get());
    EXPECT_EQ(static_cast<TestPoint*>(live1.get())->y, 12);
    EXPECT_EQ(back->getObject("p1", "FXmlObject"), nullptr);
    ASSERT_EQ(back->getBinarySize("bin"), 3u);
    EXPECT_EQ(std::memcmp(back->getBinaryData("bin"), bytes, 3), 0);
}

TEST(FAttributesXml, VariantsAndPairsRestoreLiveObjects)
{
    auto point = IPtr<TestPoint>::adopt(new TestPoint(7, 8));
    auto key = IPtr<CmString>::adopt(new CmString("key"));
    const CmVariant variant(point.get());
    auto pair = IPtr<CmAssociation>::adopt(new CmAssociation(key.get(), point.get()));
    auto variantSet = newSet();
    auto pairSet = newSet();
    ASSERT_TRUE(variant.store(*variantSet));
    ASSERT_TRUE(pair->store(*pairSet));

    auto variantBack = newSet();
    auto pairBack = newSet();
    ASSERT_TRUE(readXml(writeXml(*variantSet), *variantBack));
    ASSERT_TRUE(readXml(writeXml(*pairSet), *pairBack));

    CmVariant restored;
    ASSERT_TRUE(restored.restore(*variantBack));
    const auto* restoredPoint = static_cast<const TestPoint*>(restored.getObject("TestPoint"));
    ASSERT_TRUE(restoredPoint);
    EXPECT_EQ(restoredPoint->y, 8);

    auto restoredPair = IPtr<CmAssociation>::adopt(new CmAssociation);
    ASSERT_TRUE(restoredPair->restore(*pairBack));
    // The pair's holder owns what restore handed over.
    IPtr<CmObject> pairKey = IPtr<CmObject>::adopt(restoredPair->getKey());
    IPtr<CmObject> pairValue = IPtr<CmObject>::adopt(restoredPair->getValue());
    ASSERT_TRUE(pairKey && pairValue);
    EXPECT_TRUE(pairKey->isTypeOf("CmString"));
    ASSERT_TRUE(pairValue->isTypeOf("TestPoint"));
    EXPECT_EQ(static_cast<TestPoint*>(pairValue.get())->x, 7);
}

TEST(FAttributesXml, AnArrayOfPlainPointersReleasesTheItemsItRead)
{
    const int aliveBefore = TestPoint::alive;
    std::string text;
    {
        auto array = IPtr<CmArray>::adopt(new CmArray);
        ASSERT_EQ(array->getOwnership(), CmContainer::kHoldsPlain);
        auto a = IPtr<TestPoint>::adopt(new TestPoint(1, 2));
        auto b = IPtr<TestPoint>::adopt(new TestPoint(3, 4));
        array->add(a.get());
        array->add(b.get());
        auto set = newSet();
        set->addObject("arrays", array.get(), false);
        text = writeXml(*set);
    }
    ASSERT_EQ(TestPoint::alive, aliveBefore);
    {
        auto back = newSet();
        ASSERT_TRUE(readXml(text, *back));
        auto read = IPtr<CmObject>::adopt(back->getNextObject("arrays", "CmArray"));
        ASSERT_TRUE(read);
        auto* copy = static_cast<CmArray*>(read.get());
        ASSERT_EQ(copy->count(), 2);
        EXPECT_EQ(static_cast<TestPoint*>(copy->at(1))->y, 4);
        EXPECT_EQ(TestPoint::alive, aliveBefore + 2);
    }
    EXPECT_EQ(TestPoint::alive, aliveBefore);
}

TEST(FAttributesXml, DeeplyNestedObjectsAreDefinedAfterTheRoot)
{
    auto point = IPtr<TestPoint>::adopt(new TestPoint(5, 6));
    auto set = newSet();
    FAttributes* level = set.get();
    for (int i = 0; i < 9; ++i) {
        auto* next = new FAttributes;
        level->setObject("m", next, true);
        level = next;
    }
    level->setObject("deep", point.get(), false);
    const std::string text = writeXml(*set);
    EXPECT_NE(text.find("<obj name=\"deep\" ID="), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n   <obj class=\"TestPoint\" ID="), std::string::npos);
    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    FAttributes* walk = back.get();
    for (int i = 0; i < 9 && walk; ++i)
        walk = walk->getAttributes("m");
    ASSERT_TRUE(walk);
    auto* deep = static_cast<FXmlObject*>(walk->find("deep")->getObject());
    ASSERT_TRUE(deep->getObject());
    EXPECT_EQ(static_cast<TestPoint*>(deep->getObject())->x, 5);
}

// The IDs only tie the uses of an object to its definition inside one document: they are
// numbered in the order written, so that the same content gives the same bytes wherever the
// allocator put its objects.
TEST(FAttributesXml, TheSameContentWritesTheSameDocumentWhereverItsObjectsLie)
{
    std::vector<IPtr<TestPoint>> keptAlive;
    std::vector<std::string> texts;
    for (int round = 0; round < 2; ++round) {
        auto a = IPtr<TestPoint>::adopt(new TestPoint(1, 2));
        auto b = IPtr<TestPoint>::adopt(new TestPoint(3, 4));
        a->partner = b.get();
        auto set = newSet();
        set->setObject("p1", a.get(), false);
        set->setObject("p2", a.get(), false);
        set->addObject("objects", b.get(), false);
        set->addObject("objects", a.get(), false);
        FAttributes* level = set.get();
        for (int i = 0; i < 9; ++i) {
            auto* next = new FAttributes;
            level->setObject("m", next, true);
            level = next;
        }
        auto deep = IPtr<TestPoint>::adopt(new TestPoint(5, 6));
        level->setObject("deep", deep.get(), false);
        level->setObject("again", b.get(), false);
        texts.push_back(writeXml(*set));
        // The objects of the first round stay, so that the second lies elsewhere.
        keptAlive.insert(keptAlive.end(), {a, b, deep});
    }
    EXPECT_EQ(texts[0], texts[1]);
    const std::string& text = texts[0];
    EXPECT_NE(text.find("<obj class=\"TestPoint\" name=\"p1\" ID=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<obj class=\"TestPoint\" name=\"partner\" ID=\"2\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<obj name=\"p2\" ID=\"1\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<item value=\"2\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<obj name=\"deep\" ID=\"3\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<obj name=\"again\" ID=\"2\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n   <obj class=\"TestPoint\" ID=\"3\">"), std::string::npos) << text;

    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    auto p1 = IPtr<CmObject>::adopt(back->getObject("p1", "TestPoint"));
    auto p2 = IPtr<CmObject>::adopt(back->getObject("p2", "TestPoint"));
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1.get(), p2.get());
    auto first = IPtr<CmObject>::adopt(back->getNextObject("objects", "TestPoint"));
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<TestPoint*>(first.get())->x, 3);
}

// Files written before held the objects' addresses as IDs: they read as they did, and are
// written again with IDs in the order written.
TEST(FAttributesXml, DocumentsWithAddressesAsIdsReadAndWriteAnew)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                             "<Settings>\r\n"
                             "   <obj class=\"TestPoint\" name=\"p1\" ID=\"140737488355344\">\r\n"
                             "      <int name=\"x\" value=\"7\"/>\r\n"
                             "      <obj class=\"TestPoint\" name=\"partner\" ID=\"94201365811216\">\r\n"
                             "         <int name=\"x\" value=\"8\"/>\r\n"
                             "      </obj>\r\n"
                             "   </obj>\r\n"
                             "   <obj name=\"p2\" ID=\"140737488355344\"/>\r\n"
                             "   <list name=\"objects\" type=\"obj\">\r\n"
                             "      <item value=\"94201365811216\"/>\r\n"
                             "   </list>\r\n"
                             "</Settings>\r\n";
    auto set = newSet();
    ASSERT_TRUE(readXml(text, *set));
    auto p1 = IPtr<CmObject>::adopt(set->getObject("p1", "TestPoint"));
    auto p2 = IPtr<CmObject>::adopt(set->getObject("p2", "TestPoint"));
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1.get(), p2.get());
    EXPECT_EQ(static_cast<TestPoint*>(p1.get())->x, 7);
    auto listed = IPtr<CmObject>::adopt(set->getNextObject("objects", "TestPoint"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(static_cast<TestPoint*>(listed.get())->x, 8);

    auto unread = newSet();
    ASSERT_TRUE(readXml(text, *unread));
    const std::string again = writeXml(*unread);
    EXPECT_NE(again.find("<obj class=\"TestPoint\" name=\"p1\" ID=\"1\">"), std::string::npos) << again;
    EXPECT_NE(again.find("<obj class=\"TestPoint\" name=\"partner\" ID=\"2\">"), std::string::npos) << again;
    EXPECT_NE(again.find("<obj name=\"p2\" ID=\"1\"/>"), std::string::npos) << again;
    EXPECT_NE(again.find("<item value=\"2\"/>"), std::string::npos) << again;
}

// Stored copies read from two documents (a preset kept inside a project, a track brought from
// another project) are written into one: each use still names the object of its own document.
TEST(FAttributesXml, StoredCopiesFromTwoDocumentsKeepTheirOwnUsesInOne)
{
    std::vector<IPtr<TestPoint>> points;
    std::vector<IPtr<FAttributes>> read;
    for (int64_t x : {1, 2}) {
        points.push_back(IPtr<TestPoint>::adopt(new TestPoint(x, 0)));
        auto set = newSet();
        set->setObject("p", points.back().get(), false);
        set->setObject("again", points.back().get(), false);
        read.push_back(newSet());
        ASSERT_TRUE(readXml(writeXml(*set), *read.back())) << x;
    }
    auto both = newSet();
    both->setObject("first", read[0].get(), false);
    both->setObject("second", read[1].get(), false);
    const std::string text = writeXml(*both);

    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    for (const auto& [name, x] : {std::pair<const char*, int64_t>{"first", 1}, {"second", 2}}) {
        auto member = IPtr<CmObject>::adopt(back->getObject(name, "FAttributes"));
        ASSERT_TRUE(member) << name;
        auto* set = static_cast<FAttributes*>(member.get());
        for (const char* use : {"p", "again"}) {
            auto point = IPtr<CmObject>::adopt(set->getObject(use, "TestPoint"));
            ASSERT_TRUE(point) << name << " " << use << "\n" << text;
            EXPECT_EQ(static_cast<TestPoint*>(point.get())->x, x) << name << " " << use << "\n" << text;
        }
    }
}

TEST(FAttributesXml, ReadsHandWrittenDocuments)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                             "<Settings>\r\n"
                             "   <member>\r\n"
                             "      <int name=\"lifted\" value=\"4\"/>\r\n"
                             "   </member>\r\n"
                             "   <member name=\"twice\"><int name=\"a\" value=\"1\"/></member>\r\n"
                             "   <member name=\"twice\"><int name=\"b\" value=\"2\"/></member>\r\n"
                             "   <int name=\"dup\" value=\"1\"/><int name=\"dup\" value=\"2\"/>\r\n"
                             "   <string name=\"w\" value=\"\xc3\xa9\" wide=\"1\"/>\r\n"
                             "   <bin name=\"odd\">\r\n\t\tA1 b\r\n\t\t2c</bin>\r\n"
                             "   <list name=\"unknown\" type=\"other\"></list>\r\n"
                             "</Settings>\r\n";
    auto set = newSet();
    ASSERT_TRUE(readXml(text, *set));
    EXPECT_EQ(set->getIntValue("lifted"), 4);
    ASSERT_TRUE(set->getAttributes("twice"));
    EXPECT_TRUE(set->getAttributes("twice")->hasAttribute("b"));
    EXPECT_FALSE(set->getAttributes("twice")->hasAttribute("a"));
    EXPECT_EQ(set->getIntValue("dup"), 1);
    EXPECT_EQ(ConstString(set->getString16("w")).compare(ConstString(u"\u00e9")), 0);
    ASSERT_EQ(set->getBinarySize("odd"), 2u);
    EXPECT_EQ(static_cast<const uint8_t*>(set->getBinaryData("odd"))[1], 0xB2);
    EXPECT_FALSE(set->hasAttribute("unknown"));
}

// Binary content longer than the reader's 4096-byte token arrives in pieces; a byte whose two
// digits lie in two pieces is whole, whatever the digits before it.
TEST(FAttributesXml, BinaryContentLongerThanATokenReadsWhole)
{
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    std::string digits;
    for (const uint8_t b : bytes) {
        const char* hex = "0123456789ABCDEF";
        digits += hex[b >> 4];
        digits += hex[b & 15];
    }
    // The first piece holds 4095 bytes of content: 4095, 4094 and 4093 digits.
    for (const std::string before : {"", "x", "x "}) {
        const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings><bin name=\"big\">" + before +
                                 digits + "</bin></Settings>";
        auto set = newSet();
        ASSERT_TRUE(readXml(text, *set)) << "'" << before << "'";
        ASSERT_EQ(set->getBinarySize("big"), bytes.size()) << "'" << before << "'";
        EXPECT_EQ(std::memcmp(set->getBinaryData("big"), bytes.data(), bytes.size()), 0) << "'" << before << "'";
    }
}

constexpr int32_t kManyEntries = 1 << 17;
constexpr const char* kXmlStart = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings>";

// The values read into the set: the entries of the list or the bytes of the value named "l",
// else the set's own attributes.
int64_t entriesRead(FAttributes& set)
{
    const FStringIDAttribute* found = set.find("l");
    CmObject* value = found ? found->getObject() : nullptr;
    if (value && value->isTypeOf("FAttrList", true))
        return static_cast<FAttrList*>(value)->count();
    return value ? int64_t(set.getBinarySize("l")) : int64_t(set.countAttributes());
}

// A document of many entries of one value.
struct ManyEntries
{
    const char* name;
    // The document's start for the count of entries, one entry and the document's end.
    std::string (*head)(int32_t count);
    std::string entry;
    std::string tail;
    // The values one entry gives.
    int64_t values;
};

// Each document read with three entries holds them all. Read with many entries where only small
// blocks can be had, the read fails or holds every one: none is dropped while it answers true.
template <size_t n>
void expectNoEntryDropped(const ManyEntries (&cases)[n], bool (*read)(FStream& stream, FAttributes& set))
{
    testing::runWhereMemoryCanRunOut([&cases, read] {
        for (const ManyEntries& c : cases) {
            SCOPED_TRACE(c.name);
            auto document = [&c](int32_t count) {
                std::string text = c.head(count);
                for (int32_t k = 0; k < count; ++k)
                    text += c.entry;
                return text + c.tail;
            };
            auto few = newSet();
            ASSERT_TRUE(read(*streamOf(document(3)), *few));
            ASSERT_EQ(entriesRead(*few), 3 * c.values);
            auto many = streamOf(document(kManyEntries));
            auto set = newSet();
            if (withLittleMemory([&] { return read(*many, *set); }, kRoomForSmallBlocks)) {
                EXPECT_EQ(entriesRead(*set), kManyEntries * c.values);
            }
        }
    });
}

// A set, a list or a byte value that cannot grow for lack of memory fails the read.
TEST(FAttributesXml, ValuesThatCannotBeHeldFailTheRead)
{
    const ManyEntries cases[] = {
        {"set", [](int32_t) { return std::string(kXmlStart); }, "<int name=\"\" value=\"5\"/>", "</Settings>", 1},
        {"integer list", [](int32_t) { return std::string(kXmlStart) + "<list name=\"l\" type=\"int\">"; },
         "<item value=\"5\"/>", "</list></Settings>", 1},
        {"byte value", [](int32_t) { return std::string(kXmlStart) + "<bin name=\"l\">"; }, "A5A5A5A5A5A5A5A5",
         "</bin></Settings>", 8},
    };
    expectNoEntryDropped(cases, [](FStream& stream, FAttributes& set) {
        FAttributesXmlArchive archive(stream, FAttributesXmlArchive::kLoading);
        return archive.readAttributes("Settings", set);
    });
}

// Tags that share a first letter with the format's elements are unknown all the same, and a
// root element may have a name that starts like one of them.
TEST(FAttributesXml, NamesAreComparedWholeWhateverTheirFirstLetter)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    for (const char* tag : {"integer", "items", "roots", "rootObject", "i", "flo", "strings", "members", "binary",
                            "lists", "object", "in"}) {
        auto set = newSet();
        EXPECT_FALSE(readXml(head + "<Settings><" + tag + " name=\"a\" value=\"1\"/></Settings>", *set)) << tag;
    }
    for (const char* root : {"items", "roots", "index", "float2", "bins", "o", "listing", "members", "Settings"}) {
        auto set = newSet();
        const std::string text = head + "<" + root + "><int name=\"a\" value=\"7\"/></" + root + ">";
        ASSERT_TRUE(readXml(text, *set, root)) << root;
        EXPECT_EQ(set->getIntValue("a"), 7) << root;
        EXPECT_FALSE(readXml(text, *newSet(), "Other")) << root;
    }
}

// Asking for an object that cannot be made leaves its stored copy whole: the document is
// written again as if nobody had asked.
TEST(FAttributesXml, AnObjectThatCannotBeMadeIsWrittenBackAsItWasRead)
{
    const struct
    {
        const char* name;
        const char* className;
        bool failRestore;
    } cases[] = {{"unknown class", "NoSuchClass", false}, {"refused restore", "TestPoint", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n"
                                             "   <obj class=\"") +
                                 c.className +
                                 "\" name=\"thing\" ID=\"16\"><int name=\"x\" value=\"3\"/></obj>\r\n"
                                 "</Settings>\r\n";
        auto untouched = newSet();
        ASSERT_TRUE(readXml(text, *untouched));
        const std::string expected = writeXml(*untouched);
        ASSERT_NE(expected.find("<int name=\"x\" value=\"3\"/>"), std::string::npos);

        auto asked = newSet();
        ASSERT_TRUE(readXml(text, *asked));
        TestPoint::failRestore = c.failRestore;
        CmObject* object = asked->getObject("thing");
        TestPoint::failRestore = false;
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(writeXml(*asked), expected);
    }
}

// The reader refuses attribute values of FXmlParser::kMaxAttributeValue bytes or more: the writer
// writes no document holding one, and every document it writes reads back.
TEST(FAttributesXml, TextsTooLongForTheReaderFailTheWrite)
{
    const int32_t limit = FXmlParser::kMaxAttributeValue;
    std::string umlauts;
    for (int32_t i = 0; i < limit / 6; ++i)
        umlauts += "\xC3\xA4";
    const struct
    {
        const char* name;
        std::string text8;
        std::u16string text16;
        bool written;
    } cases[] = {
        {"8-bit text just short enough", std::string(size_t(limit - 1), 'a'), u"", true},
        {"8-bit text one byte too long", std::string(size_t(limit), 'a'), u"", false},
        {"references just short enough", umlauts, u"", true},
        {"references one character too long", umlauts + "\xC3\xA4", u"", false},
        {"UTF-8 of wide text just short enough", "", std::u16string(size_t(limit / 2 - 1), u'\u00e4'), true},
        {"UTF-8 of wide text too long", "", std::u16string(size_t(limit / 2), u'\u00e4'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = newSet();
        auto* member = new FAttributes;
        if (c.text16.empty())
            member->setString8("Text", c.text8.c_str(), true);
        else
            member->setString16("Text", c.text16.c_str(), true);
        set->setObject("Member", member, true);
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
            EXPECT_EQ(archive.writeAttributes("Settings", *set), c.written);
        }
        stream->rewind();
        auto read = newSet();
        FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
        EXPECT_EQ(reader.readAttributes("Settings", *read), c.written);
    }
}

// Names keep their characters through a document, also those the system code page lacks, and
// writing leaves the set's names as they were.
TEST(FAttributesXml, SixteenBitNamesReadBackWholeAndStayInTheSet)
{
    // The second name's last two characters are also the UTF-8 bytes of one character.
    const char16_t* const names[] = {u"\u65e5\u672c", u"Gr\u00f6\u00dfe \u20ac \u00c3\u00a4", u"\U0001F3B5 <&\">",
                                     u"\u30bb\u30c3\u30c8"};
    auto set = newSet();
    auto* member = new FAttributes;
    member->setInt(ConstString(names[0]), 1);
    set->setObject(ConstString(names[3]), member, true);
    for (const char16_t* name : {names[0], names[1], names[2]}) {
        set->addInt(ConstString(name), 2);
        set->setString16(ConstString(name), u"text", true, FAttributeValue::kCreateAppend);
    }
    const std::string text = writeXml(*set);
    EXPECT_NE(text.find("name=\"\xF0\x9F\x8E\xB5 &lt;&amp;&quot;&gt;\""), std::string::npos) << text;
    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    const struct
    {
        const FAttributes* set;
        int32_t index;
        const char16_t* name;
    } expected[] = {
        {set.get(), 0, names[3]}, {set.get(), 1, names[0]}, {set.get(), 4, names[1]},
        {set.get(), 6, names[2]}, {member, 0, names[0]},    {back.get(), 0, names[3]},
        {back.get(), 1, names[0]}, {back.get(), 4, names[1]}, {back.get(), 6, names[2]},
    };
    ASSERT_EQ(back->countAttributes(), 7) << text;
    ASSERT_NE(back->getAttributes(ConstString(names[3])), nullptr);
    EXPECT_EQ(back->getAttributes(ConstString(names[3]))->getIntValue(ConstString(names[0])), 1);
    for (const auto& e : expected) {
        const FString& name = e.set->attributeAt(e.index)->getName();
        EXPECT_TRUE(e.set == back.get() || name.isWide()) << e.index << ": the written set keeps its 16-bit names";
        EXPECT_EQ(name.compare(ConstString(e.name)), 0) << e.index;
    }
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(back->attributeAt(i)->getKind(), set->attributeAt(i)->getKind()) << i;
}

TEST(FAttributesXml, FloatValuesReadAsTheCLibraryReadsThem)
{
    const char* const texts[] = {"0.1",    "0.30000000000000004", "-2.5e-3", "  2.5", "+1.5", "0x1p3",  "1,5",
                                 "12abc",  "abc",                 "1e400",   "-0.0",  "4.9e-324", "1e-310", "inf",
                                 "-infinity", "+INF", "nan", "nan(123)", "-nan(0x7ff)",
                                 "123456789012345678901234567890"};
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n";
    for (size_t i = 0; i < std::size(texts); ++i)
        text += "   <float name=\"f" + std::to_string(i) + "\" value=\"" + texts[i] + "\"/>\r\n";
    text += "</Settings>\r\n";
    auto set = newSet();
    ASSERT_TRUE(readXml(text, *set));
    for (size_t i = 0; i < std::size(texts); ++i) {
        char* end = nullptr;
        const double parsed = std::strtod(texts[i], &end);
        const double expected = end == texts[i] ? 0 : parsed;
        double read = -1;
        ASSERT_TRUE(set->getDouble(ConstString(("f" + std::to_string(i)).c_str()), read)) << texts[i];
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof(double)), 0) << texts[i] << " read " << read;
    }
}

TEST(FAttributesXml, RootObjectsDocumentsRoundTrip)
{
    auto point = IPtr<TestPoint>::adopt(new TestPoint(21, 22));
    auto inlinePoint = IPtr<TestPoint>::adopt(new TestPoint(31, 32));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        archive.addRootReference("Main", point.get());
        archive.addRootObject("Inline", inlinePoint.get());
        ASSERT_TRUE(archive.writeRootObjects("Document"));
    }
    stream->rewind();
    FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
    ASSERT_TRUE(reader.readRootObjects("Document", "Main", false));
    auto main = IPtr<CmObject>::adopt(reader.getRootReference("Main", "TestPoint"));
    ASSERT_TRUE(main);
    EXPECT_EQ(static_cast<TestPoint*>(main.get())->x, 21);
    auto restored = IPtr<TestPoint>::adopt(new TestPoint);
    EXPECT_TRUE(reader.restoreRootObject("Inline", *restored));
    EXPECT_EQ(restored->y, 32);

    auto negative = streamOf("<D><rootObjects><root name=\"R\" ID=\"-1\"/></rootObjects></D>");
    FAttributesXmlArchive ids(*negative, FAttributesXmlArchive::kLoading);
    ASSERT_TRUE(ids.readRootObjects("D", nullptr, false));
}

TEST(FAttributesXml, ARootFilterReadsOnlyThatRootsDefinition)
{
    auto main = IPtr<TestPoint>::adopt(new TestPoint(21, 22));
    auto other = IPtr<TestPoint>::adopt(new TestPoint(41, 42));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        archive.addRootReference("Main", main.get());
        archive.addRootReference("Other", other.get());
        ASSERT_TRUE(archive.writeRootObjects("Document"));
    }
    struct Case
    {
        const char* filter;
        bool otherRead;
    };
    for (const Case c : {Case{"Main", false}, Case{nullptr, true}}) {
        SCOPED_TRACE(c.filter ? c.filter : "no filter");
        stream->rewind();
        FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
        ASSERT_TRUE(reader.readRootObjects("Document", c.filter, false));
        auto readMain = IPtr<CmObject>::adopt(reader.getRootReference("Main", "TestPoint"));
        ASSERT_TRUE(readMain);
        EXPECT_EQ(static_cast<TestPoint*>(readMain.get())->x, 21);
        auto readOther = IPtr<CmObject>::adopt(reader.getRootReference("Other", "TestPoint"));
        ASSERT_EQ(bool(readOther), c.otherRead);
        if (readOther) {
            EXPECT_EQ(static_cast<TestPoint*>(readOther.get())->x, 41);
        }
    }
}

TEST(FAttributesXml, ObjectsWithoutAnIdArePassedOver)
{
    // Without an ID nothing could refer to the object: it is no value, and what follows it reads.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings>"
                             "<obj class=\"TestPoint\" name=\"p\"><int name=\"x\" value=\"3\"/></obj>"
                             "<obj name=\"q\"/>"
                             "<int name=\"after\" value=\"5\"/></Settings>";
    auto set = newSet();
    ASSERT_TRUE(readXml(text, *set));
    EXPECT_FALSE(set->hasAttribute("p"));
    EXPECT_FALSE(set->hasAttribute("q"));
    EXPECT_FALSE(set->hasAttribute("x"));
    EXPECT_EQ(set->getIntValue("after"), 5);
    EXPECT_EQ(set->countAttributes(), 1);
}

// The text tests' member "m" was read and holds its one value, x = 1, and nothing of the text.
void expectMemberHoldingOnlyX(FAttributes& set)
{
    FAttributes* member = set.getAttributes("m");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->countAttributes(), 1);
    EXPECT_EQ(member->getIntValue("x"), 1);
}

TEST(FAttributesXml, TextOutsideByteValuesIsPassedOver)
{
    // Only a byte value's element holds text: hex digits behind the values of a member or of the
    // root are no bytes of anything.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings>"
                             "<member name=\"m\"><int name=\"x\" value=\"1\"/>12ab</member>"
                             "<bin name=\"b\">0102</bin>cd</Settings>";
    auto set = newSet();
    ASSERT_TRUE(readXml(text, *set));
    ASSERT_NO_FATAL_FAILURE(expectMemberHoldingOnlyX(*set));
    ASSERT_EQ(set->getBinarySize("b"), 2u);
    EXPECT_EQ(static_cast<const uint8_t*>(set->getBinaryData("b"))[1], 2);
    EXPECT_EQ(set->countAttributes(), 2);
}

TEST(FAttributesXml, ValuesBehindTextAreRead)
{
    // A file edited by hand may hold text before values; the values behind it are the set's.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings>note "
                             "<member name=\"m\">a note<int name=\"x\" value=\"1\"/></member>"
                             "more<int name=\"y\" value=\"2\"/></Settings>";
    auto set = newSet();
    ASSERT_TRUE(readXml(text, *set));
    ASSERT_NO_FATAL_FAILURE(expectMemberHoldingOnlyX(*set));
    EXPECT_EQ(set->getIntValue("y"), 2);
    EXPECT_EQ(set->countAttributes(), 2);
}

TEST(FAttributesXml, AMalformedDocumentGivesTheParsersMessageAndItsLine)
{
    auto stream = streamOf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n<int name=\"a\" value=\"1\">"
                           "\r\n</Settings>\r\n");
    FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
    auto set = newSet();
    ASSERT_FALSE(archive.readAttributes("Settings", *set));
    // The closing root tag on line 4 meets the integer element left open.
    EXPECT_EQ(std::string(archive.getErrorText().text8()), "Xml data malformed! Line 4");
}

TEST(FAttributesXml, RefusesWrongAndHostileDocuments)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings>";
    std::string deep = head;
    for (int i = 0; i < 300; ++i)
        deep += "<member name=\"m\">";
    const std::string cases[] = {
        "",
        "<Other></Other>",
        head + "<unknown/></Settings>",
        head + "<int name=\"a\" value=\"1\"/>",
        head + "<list name=\"l\" type=\"obj\"><item value=\"0\"/></list></Settings>",
        head + "<list name=\"l\" type=\"int\"><item value=\"1\"></item></list></Settings>",
        head + "<list name=\"l\" type=\"list\"><item/></list></Settings>",
        head + "<bin><bin/></bin></Settings>",
        head + "<member name=\"x\"></Settings>",
        head + "<string name=\"s\" value=\"&#xzz;\"</Settings>",
        deep,
        std::string("<list><int name=\"a\" value=\"1\"/></list>"),
    };
    for (const std::string& text : cases) {
        auto set = newSet();
        EXPECT_FALSE(readXml(text, *set, "Settings")) << text.substr(0, 80);
    }
    auto set = newSet();
    EXPECT_FALSE(readXml("<list><int name=\"a\" value=\"1\"/></list>", *set, "list"));
}

// A chain of nodes, each the only child of the one before, every node defined after the root
// and named by ID: the elements nest three deep whatever the chain's length, the restores as
// deep as the chain. Its re-created part ends at the nesting limit, the program's stack intact.
TEST(FAttributesXml, ObjectsReferringToOneAnotherInAChainAreReCreatedToTheNestingLimit)
{
    constexpr int32_t kLimit = FXmlInstance::kMaxNesting;
    for (int32_t length : {10, kLimit, kLimit + 1, 60000}) {
        SCOPED_TRACE(length);
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n"
                           "<list name=\"Children\" type=\"obj\"><item value=\"1\"/></list>\n";
        for (int32_t id = 1; id <= length; ++id) {
            text += "<obj class=\"FNode\" ID=\"" + std::to_string(id) + "\">";
            if (id < length)
                text += "<list name=\"Children\" type=\"obj\"><item value=\"" + std::to_string(id + 1) + "\"/></list>";
            text += "</obj>\n";
        }
        text += "</Settings>\n";
        auto set = newSet();
        ASSERT_TRUE(readXml(text, *set));
        // A clone has the chain too, once the set it was made from is gone.
        auto clone = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(set->clone()));
        ASSERT_TRUE(clone);
        set.reset();
        auto root = IPtr<FNode>::adopt(new FNode);
        ASSERT_TRUE(root->restore(*clone));
        int32_t depth = 0;
        for (const FNode* at = root.get(); at->countChildren() == 1; at = at->childAt(0))
            ++depth;
        EXPECT_EQ(depth, std::min(length, kLimit));
    }
}

TEST(FAttributesXml, TextsGoOutAsWholeCharactersThatStandardReadersRead)
{
    auto set = newSet();
    set->setString8("latin", "caf\xe9 \x80 $^`", true);
    set->setString16("wide", u"\u00e4\u2014<&>\"", true);
    set->setString8("caf\xe9", "n", true);
    set->setString8("lines", "a\tb\nc\rd", true);
    const std::string text = writeXml(*set);
    EXPECT_NE(text.find("<string name=\"latin\" value=\"caf&#xe9; &#x20ac; $^`\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<string name=\"wide\" value=\"\xc3\xa4\xe2\x80\x94&lt;&amp;&gt;&quot;\" wide=\"true\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<string name=\"caf&#xe9;\" value=\"n\"/>"), std::string::npos);
    EXPECT_NE(text.find("value=\"a&#x9;b&#xa;c&#xd;d\""), std::string::npos);
    EXPECT_EQ(text.find("&dollar;"), std::string::npos);

    // Expat, a standard reader, reads every value as it was set.
    XML_Parser expat = XML_ParserCreate(nullptr);
    std::vector<std::string> values;
    XML_SetUserData(expat, &values);
    XML_SetStartElementHandler(expat, [](void* data, const XML_Char* name, const XML_Char** attributes) {
        for (const XML_Char** a = attributes; *a; a += 2) {
            if (std::strcmp(name, "string") == 0 && std::strcmp(a[0], "value") == 0)
                static_cast<std::vector<std::string>*>(data)->push_back(a[1]);
        }
    });
    EXPECT_EQ(XML_Parse(expat, text.data(), int(text.size()), 1), XML_STATUS_OK);
    XML_ParserFree(expat);
    const std::vector<std::string> expected = {"caf\xc3\xa9 \xe2\x82\xac $^`", "\xc3\xa4\xe2\x80\x94<&>\"", "n",
                                               "a\tb\nc\rd"};
    EXPECT_EQ(values, expected);

    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    EXPECT_EQ(ConstString(back->getString16("latin")).compare(ConstString(u"caf\u00e9 \u20ac $^`")), 0);
    EXPECT_EQ(ConstString(back->getString16("wide")).compare(ConstString(u"\u00e4\u2014<&>\"")), 0);
    EXPECT_TRUE(back->hasAttribute("caf\xe9"));
    EXPECT_STREQ(back->getString8("lines"), "a\tb\nc\rd");
}

// 16-bit texts (an event's notepad in a project, for one) hold tabs and line breaks; raw in an
// attribute value a standard reader reads each of them as a space, so they go out as references,
// and the values written raw by earlier versions still read back as they were.
TEST(FAttributesXml, TabsAndLineBreaksOfSixteenBitTextsGoOutAsReferences)
{
    const std::u16string lines = u"\u00e4\tb\nc\r\nd";
    auto set = newSet();
    set->setString16("notes", lines.c_str(), true);
    set->addString16("items", lines.c_str(), true);
    const std::string text = writeXml(*set);
    EXPECT_NE(text.find("<string name=\"notes\" value=\"\xc3\xa4&#x9;b&#xa;c&#xd;&#xa;d\" wide=\"true\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<item value=\"\xc3\xa4&#x9;b&#xa;c&#xd;&#xa;d\"/>"), std::string::npos) << text;

    XML_Parser expat = XML_ParserCreate(nullptr);
    std::vector<std::string> values;
    XML_SetUserData(expat, &values);
    XML_SetStartElementHandler(expat, [](void* data, const XML_Char*, const XML_Char** attributes) {
        for (const XML_Char** a = attributes; *a; a += 2) {
            if (std::strcmp(a[0], "value") == 0)
                static_cast<std::vector<std::string>*>(data)->push_back(a[1]);
        }
    });
    EXPECT_EQ(XML_Parse(expat, text.data(), int(text.size()), 1), XML_STATUS_OK);
    XML_ParserFree(expat);
    EXPECT_EQ(values, std::vector<std::string>(2, "\xc3\xa4\tb\nc\r\nd"));

    // What earlier versions wrote: the same document with those characters raw.
    std::string earlier = text;
    for (const auto& [reference, raw] : {std::pair<std::string, char>{"&#x9;", '\t'}, {"&#xa;", '\n'}, {"&#xd;", '\r'}})
        for (size_t at = earlier.find(reference); at != std::string::npos; at = earlier.find(reference, at))
            earlier.replace(at, reference.size(), 1, raw);
    ASSERT_EQ(earlier.find("&#x"), std::string::npos);
    for (const std::string& document : {text, earlier}) {
        auto back = newSet();
        ASSERT_TRUE(readXml(document, *back)) << document;
        EXPECT_EQ(ConstString(back->getString16("notes")).compare(ConstString(lines.c_str())), 0) << document;
        String item;
        ASSERT_TRUE(back->getNextString("items", item)) << document;
        EXPECT_EQ(item.compare(ConstString(lines.c_str())), 0) << document;
    }
}

TEST(FAttributesXml, ReadsWhatEarlierFilesHold)
{
    // Byte references, the entities of the long table and UTF-8 bytes one reference each.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                             "<Settings>\r\n"
                             "   <string name=\"latin\" value=\"caf&#xe9; &#x80; &dollar;&circ;&nbsp;\"/>\r\n"
                             "   <string name=\"bytes\" value=\"&#xc3;&#xa4;\"/>\r\n"
                             "   <string name=\"wide\" value=\"\xc3\xa4\" wide=\"true\"/>\r\n"
                             "   <string name=\"lines\" value=\"a&nl;b&cr;\"/>\r\n"
                             "   <int name=\"caf&#xe9;\" value=\"5\"/>\r\n"
                             "</Settings>\r\n";
    auto set = newSet();
    ASSERT_TRUE(readXml(text, *set));
    EXPECT_EQ(ConstString(set->getString16("latin")).compare(ConstString(u"caf\u00e9 \u20ac $^\u00a0")), 0);
    EXPECT_EQ(ConstString(set->getString16("bytes")).compare(ConstString(u"\u00e4")), 0);
    EXPECT_EQ(ConstString(set->getString16("wide")).compare(ConstString(u"\u00e4")), 0);
    EXPECT_STREQ(set->getString8("lines"), "a\nb\r");
    EXPECT_EQ(set->getIntValue("caf\xe9"), 5);
}

TEST(FAttributesXml, MalformedInputTable)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings>";
    struct Case
    {
        const char* what;
        std::string input;
        bool read;
    };
    const Case cases[] = {
        {"truncated", head + "<int name=\"a\" value=\"1\"/>", false},
        {"mismatched tags", head + "<member name=\"m\"></Settings></member>", false},
        {"undeclared entity, kept as written", head + "<string name=\"s\" value=\"&bogus;\"/></Settings>", true},
        {"invalid UTF-8, each byte a replacement", head + "<string name=\"s\" value=\"\xc3\x28\"/></Settings>", true},
        {"duplicate attribute, the first one", head + "<int name=\"a\" name=\"b\" value=\"1\"/></Settings>", true},
        {"zero byte", head + "<int name=\"a\" value=\"1\"/>" + std::string(1, '\0') + "</Settings>", false},
    };
    for (const Case& c : cases) {
        auto set = newSet();
        EXPECT_EQ(readXml(c.input, *set), c.read) << c.what;
    }
    auto set = newSet();
    ASSERT_TRUE(readXml(head + "<string name=\"s\" value=\"&bogus;\"/><int name=\"a\" name=\"b\" value=\"1\"/>"
                               "<string name=\"u\" value=\"\xc3\x28\"/></Settings>",
                        *set));
    EXPECT_STREQ(set->getString8("s"), "&bogus;");
    EXPECT_EQ(set->getIntValue("a"), 1);
    EXPECT_FALSE(set->hasAttribute("b"));
    EXPECT_EQ(ConstString(set->getString16("u")).compare(ConstString(u"\ufffd(")), 0);
}

// Binary format.

std::string writeBinary(FAttributes& set)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
    EXPECT_TRUE(archive.writeAttributes(set));
    return contentOf(*stream);
}

bool readBinary(const std::string& bytes, FAttributes& set)
{
    auto stream = streamOf(bytes);
    FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
    return archive.readAttributes(set);
}

TEST(FAttributesBinary, WritesTheRecordsByteForByte)
{
    auto empty = newSet();
    EXPECT_EQ(writeBinary(*empty), std::string(4, '\0'));

    auto set = newSet();
    set->setInt(ConstString(u"a"), 0x0102);
    set->setString8("t", "", true);
    const std::string expected = std::string("\x02\x00\x00\x00", 4) +                   // two records
                                 std::string("\x05\x00\x00\x00" "a\x00\xef\xbb\xbf", 9) + // wide name
                                 std::string("\x01\x00", 2) + std::string("\x02\x01\0\0\0\0\0\0", 8) +
                                 std::string("\x02\x00\x00\x00" "t\x00", 6) + std::string("\x08\x00", 2) +
                                 std::string(4, '\0');
    EXPECT_EQ(writeBinary(*set), expected);
}

// The value's bytes in the byte order, appended.
template <typename T>
void appendOrdered(std::string& out, T value, bool bigEndian)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
}

void appendArchivedText(std::string& out, const std::string& text, bool bigEndian)
{
    appendOrdered(out, int32_t(text.size() + 1), bigEndian);
    out += text;
    out.push_back('\0');
}

TEST(FAttributesBinary, LargeTreesGoOutByteForByteInEitherByteOrder)
{
    // Several times what the writer gathers at once, and still short enough for the reader.
    const std::string longText(40000, 'x');
    auto set = newSet();
    for (int32_t k = 0; k < 6000; ++k) {
        const std::string name = "i" + std::to_string(k);
        if (k == 3000)
            set->setString8("long", longText.c_str(), true, FAttributeValue::kCreateAppend);
        set->setInt(ConstString(name.c_str()), int64_t(k) * 1000003, FAttributeValue::kCreateAppend);
    }
    for (const bool bigEndian : {false, true}) {
        std::string expected("head");
        appendOrdered(expected, int32_t(6001), bigEndian);
        for (int32_t k = 0; k < 6000; ++k) {
            if (k == 3000) {
                appendArchivedText(expected, "long", bigEndian);
                appendOrdered(expected, uint16_t(FAttributeValue::kString), bigEndian);
                appendArchivedText(expected, longText, bigEndian);
            }
            appendArchivedText(expected, "i" + std::to_string(k), bigEndian);
            appendOrdered(expected, uint16_t(FAttributeValue::kInteger), bigEndian);
            appendOrdered(expected, int64_t(k) * 1000003, bigEndian);
        }
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setByteOrder(bigEndian ? FStreamer::kBigEndian : FStreamer::kLittleEndian);
        stream->writeRaw("head", 4);
        FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        ASSERT_TRUE(archive.writeAttributes(*set));
        EXPECT_EQ(stream->tell(), int64_t(expected.size())) << bigEndian;
        EXPECT_TRUE(contentOf(*stream) == expected) << bigEndian;
    }
}

// Holds what is written to it. The one write that would pass the limit takes only the bytes up
// to it, as a full disk does; later writes are taken whole again, as after room was made.
class LimitedStreamer final : public FStreamer
{
public:
    explicit LimitedStreamer(size_t limit) : limit_(limit) {}

    int64_t readRaw(void*, int64_t) override { return 0; }
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        size_t taken = size_t(size);
        if (!refused_ && held.size() + taken > limit_) {
            taken = limit_ - held.size();
            refused_ = true;
        }
        held.append(static_cast<const char*>(buffer), taken);
        return int64_t(taken);
    }
    int64_t seek(int64_t, int32_t) override { return -1; }
    int64_t tell() override { return int64_t(held.size()); }

    std::string held;

private:
    size_t limit_;
    bool refused_ = false;
};

TEST(FAttributesBinary, AStreamThatStopsTakingBytesFailsTheWriteAndHoldsNoGap)
{
    // Many small records, then a text larger than the writer gathers at once, then more records.
    auto set = newSet();
    for (int32_t k = 0; k < 3000; ++k) {
        if (k == 1500)
            set->setString8("long", std::string(20000, 'x').c_str(), true, FAttributeValue::kCreateAppend);
        set->setInt(ConstString(("i" + std::to_string(k)).c_str()), k, FAttributeValue::kCreateAppend);
    }
    const std::string whole = writeBinary(*set);
    ASSERT_GT(whole.size(), size_t(60000));
    const size_t longAt = whole.find(std::string(20000, 'x'));
    ASSERT_NE(longAt, std::string::npos);
    // Within the first gathered block, just past it, inside the large text, past it, one byte
    // short of the end, and all of it.
    const size_t limits[] = {0, 100, 8193, longAt + 10, longAt + 30000, whole.size() - 1, whole.size()};
    for (const size_t limit : limits) {
        LimitedStreamer stream(limit);
        FAttributesBinaryArchive archive(stream, FAttributesBinaryArchive::kStandalone, nullptr);
        EXPECT_EQ(archive.writeAttributes(*set), limit >= whole.size()) << limit;
        EXPECT_LE(stream.held.size(), limit);
        EXPECT_TRUE(whole.compare(0, stream.held.size(), stream.held) == 0) << limit;
    }
}

// The format counts a value's bytes in 32 signed bits: a larger value fails the write rather than
// going out cut short. The bytes are never touched, so only their address space is taken.
TEST(FAttributesBinary, ByteValuesLargerThanTheFormatCountsFailTheWrite)
{
    struct Case
    {
        uint32_t size;
        bool written;
    };
    const Case cases[] = {{uint32_t(INT32_MAX), true}, {(uint32_t(1) << 31) + 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto* buffer = new CmBuffer(c.size);
        if (!buffer->getData()) {
            buffer->release();
            GTEST_SKIP() << "no address space for a byte value of " << c.size << " bytes";
        }
        auto set = newSet();
        ASSERT_TRUE(set->setObject("bin", buffer, true));
        auto counter = IPtr<FStreamCounter>::adopt(new FStreamCounter);
        FAttributesBinaryArchive archive(*counter, FAttributesBinaryArchive::kStandalone, nullptr);
        EXPECT_EQ(archive.writeAttributes(*set), c.written);
        // The count, the name, the kind, the sub-tag and the byte count come before the bytes.
        const int64_t head = 4 + 8 + 2 + 2 + 4;
        if (c.written)
            EXPECT_EQ(counter->getSize(), head + int64_t(c.size));
        else
            EXPECT_LE(counter->getSize(), head);
    }
}

// A memory stream can hold more bytes than a binary value's 32-bit count states: it reads as no
// binary value, and both formats fail the write rather than write it cut short (or, in the XML
// form, write hex without end). The bytes are never touched, so only their address space is taken.
TEST(FAttributesXml, AMemoryStreamLargerThanTheByteCountIsNoBinaryValueAndFailsBothWrites)
{
    auto* large = new FMemoryStream;
    if (!large->setSize((int64_t(1) << 32) + 16)) {
        large->release();
        GTEST_SKIP() << "no address space for a stream of 4 GiB";
    }
    auto set = newSet();
    ASSERT_TRUE(set->setObject("bin", large, true));
    const void* data = nullptr;
    uint32_t size = 0;
    ASSERT_FALSE(FAttributes::binaryOf(set->find("bin"), data, size)) << size;
    EXPECT_EQ(set->getBinaryData("bin"), nullptr);
    EXPECT_EQ(set->getBinarySize("bin"), 0u);
    uint8_t byte = 0x5a;
    EXPECT_FALSE(set->getBinary("bin", &byte, 1));
    EXPECT_EQ(byte, 0x5a);

    auto xml = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FAttributesXmlArchive archive(*xml, FAttributesXmlArchive::kSaving);
    EXPECT_FALSE(archive.writeAttributes("Settings", *set));
    EXPECT_EQ(contentOf(*xml).find("<bin"), std::string::npos);

    auto counter = IPtr<FStreamCounter>::adopt(new FStreamCounter);
    FAttributesBinaryArchive binary(*counter, FAttributesBinaryArchive::kStandalone, nullptr);
    EXPECT_FALSE(binary.writeAttributes(*set));
    // The count, the name, the kind and the sub-tag at most: no byte count.
    EXPECT_LE(counter->getSize(), 4 + 8 + 2 + 2);
}

// A 16-bit text's archived form: its UTF-8 bytes, a zero byte and the mark.
void appendArchivedUtf8(std::string& out, const std::string& utf8, bool bigEndian)
{
    appendOrdered(out, int32_t(utf8.size() + 4), bigEndian);
    out += utf8;
    out += std::string("\0\xef\xbb\xbf", 4);
}

TEST(FAttributesBinary, EveryRecordKindGoesOutByteForByteInEitherByteOrder)
{
    auto set = newSet();
    set->setInt("i", -2);
    set->setFloat("f", 0.25);
    set->setString8("s", "Bus & <main>", true);
    // Two- and three-byte forms, a pair of surrogates and a lone one (three bytes of U+FFFD).
    set->setString16("w", u"Gr\u00f6\u00df\u20ac \U0001F3B5 \xD800", true);
    set->setString16(ConstString(u"\u00e9"), u"\xDC00\xDC00", true);
    set->addInt("il", 7);
    set->addInt("il", -8);
    set->addFloat("fl", 1.5);
    set->addString16("sl", u"one", true);
    set->addString16("sl", u"\u00fc", true);
    auto* sub = new FAttributes;
    sub->setInt("x", 3);
    set->setObject("sub", sub, true);
    const uint8_t bytes[5] = {0, 1, 2, 0xfe, 0xff};
    set->setBinary("b", bytes, 5, true);

    for (const bool bigEndian : {false, true}) {
        std::string expected;
        appendOrdered(expected, int32_t(10), bigEndian);
        const auto record = [&](const char* name, uint16_t kind) {
            appendArchivedText(expected, name, bigEndian);
            appendOrdered(expected, kind, bigEndian);
        };
        record("i", FAttributeValue::kInteger);
        appendOrdered(expected, int64_t(-2), bigEndian);
        record("f", FAttributeValue::kFloat);
        appendOrdered(expected, 0.25, bigEndian);
        record("s", FAttributeValue::kString);
        appendArchivedText(expected, "Bus & <main>", bigEndian);
        record("w", FAttributeValue::kString);
        appendArchivedUtf8(expected, "Gr\xc3\xb6\xc3\x9f\xe2\x82\xac \xf0\x9f\x8e\xb5 \xef\xbf\xbd", bigEndian);
        appendArchivedUtf8(expected, "\xc3\xa9", bigEndian);
        appendOrdered(expected, uint16_t(FAttributeValue::kString), bigEndian);
        appendArchivedUtf8(expected, "\xef\xbf\xbd\xef\xbf\xbd", bigEndian);
        record("il", FAttributeValue::kObject);
        appendOrdered(expected, int16_t(2), bigEndian);
        appendOrdered(expected, int32_t(2), bigEndian);
        appendOrdered(expected, int64_t(7), bigEndian);
        appendOrdered(expected, int64_t(-8), bigEndian);
        record("fl", FAttributeValue::kObject);
        appendOrdered(expected, int16_t(3), bigEndian);
        appendOrdered(expected, int32_t(1), bigEndian);
        appendOrdered(expected, 1.5, bigEndian);
        record("sl", FAttributeValue::kObject);
        appendOrdered(expected, int16_t(4), bigEndian);
        appendOrdered(expected, int32_t(2), bigEndian);
        appendArchivedUtf8(expected, "one", bigEndian);
        appendArchivedUtf8(expected, "\xc3\xbc", bigEndian);
        record("sub", FAttributeValue::kObject);
        appendOrdered(expected, int16_t(6), bigEndian);
        appendOrdered(expected, int32_t(1), bigEndian);
        record("x", FAttributeValue::kInteger);
        appendOrdered(expected, int64_t(3), bigEndian);
        record("b", FAttributeValue::kObject);
        appendOrdered(expected, int16_t(7), bigEndian);
        appendOrdered(expected, int32_t(5), bigEndian);
        expected.append(reinterpret_cast<const char*>(bytes), 5);

        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setByteOrder(bigEndian ? FStreamer::kBigEndian : FStreamer::kLittleEndian);
        FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        ASSERT_TRUE(archive.writeAttributes(*set));
        EXPECT_EQ(stream->tell(), int64_t(expected.size())) << bigEndian;
        EXPECT_TRUE(contentOf(*stream) == expected) << bigEndian;

        // Read back in the same byte order, the values are the ones written.
        stream->rewind();
        auto back = newSet();
        FAttributesBinaryArchive reader(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        ASSERT_TRUE(reader.readAttributes(*back)) << bigEndian;
        EXPECT_EQ(back->countAttributes(), 10) << bigEndian;
        EXPECT_EQ(back->getIntValue("i"), -2) << bigEndian;
        EXPECT_EQ(back->getDoubleValue("f"), 0.25) << bigEndian;
        EXPECT_STREQ(back->getString8("s"), "Bus & <main>") << bigEndian;
        EXPECT_EQ(std::u16string(back->getString16("w")), u"Gr\u00f6\u00df\u20ac \U0001F3B5 \uFFFD") << bigEndian;
        EXPECT_EQ(back->getListCount("il"), 2) << bigEndian;
        ASSERT_NE(back->getAttributes("sub"), nullptr) << bigEndian;
        EXPECT_EQ(back->getAttributes("sub")->getIntValue("x"), 3) << bigEndian;
        EXPECT_EQ(back->getBinarySize("b"), 5u) << bigEndian;
    }
}

TEST(FAttributesBinary, SixteenBitNamesAndTextsOfEveryLengthReadBack)
{
    const std::u16string texts[] = {u"\u00e9" + std::u16string(300, u'x'), u"\u00e9", u"\u20ac\u00e4",
                                    std::u16string(5000, u'\u00fc'), u"\U0001F3B5"};
    auto set = newSet();
    for (const std::u16string& text : texts)
        set->setString16(ConstString(text.c_str()), text.c_str(), true, FAttributeValue::kCreateAppend);
    auto back = newSet();
    ASSERT_TRUE(readBinary(writeBinary(*set), *back));
    ASSERT_EQ(back->countAttributes(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(back->attributeAt(i)->getName().compare(ConstString(texts[i].c_str())), 0) << i;
        EXPECT_EQ(ConstString(back->getString16(ConstString(texts[i].c_str()))).compare(ConstString(texts[i].c_str())), 0)
            << i;
    }
}

// The reader refuses archived texts of more than kMaxArchivedStringBytes bytes, and a text value
// it cannot read fails the whole read: the writer writes no set holding one, and every set it
// writes reads back.
TEST(FAttributesBinary, TextsTooLongForTheReaderFailTheWrite)
{
    const size_t limit = size_t(kMaxArchivedStringBytes);
    enum Where
    {
        kName,
        kText,
        kListEntry,
    };
    const struct
    {
        const char* what;
        Where where;
        std::string text8;      // 8-bit: the count is the length and the terminator
        std::u16string text16;  // 16-bit: the count is the UTF-8 length and four bytes
        bool written;
    } cases[] = {
        {"8-bit text just short enough", kText, std::string(limit - 1, 'a'), u"", true},
        {"8-bit text one byte too long", kText, std::string(limit, 'a'), u"", false},
        {"16-bit text just short enough", kText, "", std::u16string(limit - 4, u'a'), true},
        {"16-bit text one byte too long", kText, "", std::u16string(limit - 3, u'a'), false},
        {"16-bit text too long once in UTF-8", kText, "", std::u16string(limit / 2, u'\u00e4'), false},
        {"8-bit name one byte too long", kName, std::string(limit, 'n'), u"", false},
        {"list entry just short enough", kListEntry, "", std::u16string(limit - 4, u'e'), true},
        {"list entry one byte too long", kListEntry, "", std::u16string(limit - 3, u'e'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* member = new FAttributes;
        switch (c.where) {
        case kName: member->setInt(c.text8.c_str(), 1); break;
        case kText:
            if (c.text16.empty())
                member->setString8("Text", c.text8.c_str(), true);
            else
                member->setString16("Text", c.text16.c_str(), true);
            break;
        case kListEntry: member->addString16("List", c.text16.c_str(), true); break;
        }
        auto set = newSet();
        set->setInt("Before", 7);
        set->setObject("Member", member, true);
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        FAttributesBinaryArchive writer(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        EXPECT_EQ(writer.writeAttributes(*set), c.written);
        if (!c.written)
            continue;
        auto back = newSet();
        ASSERT_TRUE(readBinary(contentOf(*stream), *back));
        EXPECT_EQ(back->getIntValue("Before"), 7);
        EXPECT_NE(back->getAttributes("Member"), nullptr);
    }
}

TEST(FAttributesXml, EightBitTextsWhoseCharactersLookLikeByteReferencesReadBackAsWritten)
{
    // An 8-bit text holding UTF-8 goes out as its characters. Characters of U+0080 to U+00FF in
    // a row that earlier writers' byte references of one UTF-8 character would give
    // ("&#xc3;&#xa4;" for one character) come back as themselves, not as that character.
    const struct
    {
        const char* text;
        const char16_t* characters;
    } cases[] = {
        {"In \xC3\x83\xC2\xA4", u"In \u00C3\u00A4"},
        {"\xC3\xA4\xC2\xA4\xC2\xA4 x", u"\u00E4\u00A4\u00A4 x"},
        {"\xC3\xB0\xC2\xA0\xC2\xA0\xC2\xA0", u"\u00F0\u00A0\u00A0\u00A0"},
        {"\xC3\x83\xC2\xA4\xC3\x83", u"\u00C3\u00A4\u00C3"},
        {"\xC3\xA4\xE2\x82\xAC", u"\u00E4\u20AC"},
    };
    for (const auto& c : cases) {
        auto set = newSet();
        ASSERT_TRUE(set->setString8("value", c.text, true));
        ASSERT_TRUE(set->setInt(ConstString(c.text), 7));
        const std::string document = writeXml(*set);
        auto back = newSet();
        ASSERT_TRUE(readXml(document, *back)) << document;
        EXPECT_EQ(ConstString(back->getString16("value")).compare(ConstString(c.characters)), 0) << document;
        ASSERT_EQ(back->countAttributes(), 2) << document;
        EXPECT_EQ(back->attributeAt(1)->getName().compare(ConstString(c.characters)), 0) << document;
    }
}

TEST(FAttributesXml, UtfEightNamesInEightBitTextsComeBackAsTheirBytes)
{
    // Names the system gives in UTF-8, held as 8-bit texts: the bytes in the set itself and after
    // each form, again after a second round; 16-bit texts give their UTF-8 form.
    const char* const names[] = {"plain", "Ger\xC3\xA4t \xE2\x82\xAC", "\xD0\x9A\xF0\x9F\x8E\xB9",
                                 "\xC3\x83\xC2\xA4"};
    for (const char* name : names) {
        auto set = newSet();
        ASSERT_TRUE(set->setString8("name", name, true));
        std::string out = "kept";
        ASSERT_TRUE(set->getStringUtf8("name", out));
        EXPECT_EQ(out, name);
        for (int trip = 1; trip <= 2; ++trip) {
            auto xml = newSet();
            ASSERT_TRUE(readXml(writeXml(*set), *xml));
            ASSERT_TRUE(xml->getStringUtf8("name", out)) << name;
            EXPECT_EQ(out, name) << "trip " << trip;
            auto binary = newSet();
            ASSERT_TRUE(readBinary(writeBinary(*set), *binary));
            ASSERT_TRUE(binary->getStringUtf8("name", out)) << name;
            EXPECT_EQ(out, name) << "trip " << trip;
            set = xml;
        }
    }
    auto set = newSet();
    ASSERT_TRUE(set->setString16("wide", u"Ger\u00E4t", true));
    ASSERT_TRUE(set->setInt("number", 5));
    std::string out = "kept";
    ASSERT_TRUE(set->getStringUtf8("wide", out));
    EXPECT_EQ(out, "Ger\xC3\xA4t");
    EXPECT_FALSE(set->getStringUtf8("number", out));
    EXPECT_FALSE(set->getStringUtf8("missing", out));
    EXPECT_EQ(out, "Ger\xC3\xA4t");
}

TEST(FAttributesBinary, RoundTripKeepsValuesListsAndSharing)
{
    auto point = IPtr<TestPoint>::adopt(new TestPoint(41, 42));
    auto set = newSet();
    set->setFloat("f", 0.1);
    set->setString16("w", u"\u00e9x", true);
    set->setString8("n", "eight", true);
    set->addInt("ints", -5);
    set->addFloat("floats", 2.5);
    set->addString8("strings", "s");
    set->setObject("empty", new FStringList(true), true);
    set->setObject("noInts", new FIntList, true);
    auto* sub = new FAttributes;
    sub->setInt("k", 3);
    set->setObject("sub", sub, true);
    set->setObject("one", point.get(), false);
    set->setObject("two", point.get(), false);
    set->addObject("list", point.get(), false);
    uint8_t bytes[5] = {9, 8, 7, 6, 5};
    set->setBinary("bin", bytes, 5, false);
    auto back = newSet();
    ASSERT_TRUE(readBinary(writeBinary(*set), *back));
    EXPECT_EQ(back->getDoubleValue("f"), 0.1);
    EXPECT_EQ(ConstString(back->getString16("w")).compare(ConstString(u"\u00e9x")), 0);
    EXPECT_STREQ(back->getString8("n"), "eight");
    EXPECT_EQ(back->getListCount("ints"), 1);
    EXPECT_EQ(back->getListCount("floats"), 1);
    EXPECT_EQ(back->getListCount("strings"), 1);
    EXPECT_TRUE(back->hasAttribute("empty"));
    EXPECT_FALSE(back->hasAttribute("noInts"));
    ASSERT_TRUE(back->getAttributes("sub"));
    EXPECT_EQ(back->getAttributes("sub")->getIntValue("k"), 3);
    auto* one = static_cast<FXmlObject*>(back->find("one")->getObject());
    auto* two = static_cast<FXmlObject*>(back->find("two")->getObject());
    EXPECT_TRUE(one->isTypeOf("FXmlInstance"));
    EXPECT_TRUE(two->isTypeOf("FXmlReference"));
    ASSERT_TRUE(one->getObject());
    EXPECT_EQ(one->getObject(), two->getObject());
    auto fromList = IPtr<CmObject>::adopt(back->getNextObject("list", "TestPoint"));
    EXPECT_EQ(fromList.get(), one->getObject());
    ASSERT_EQ(back->getBinarySize("bin"), 5u);
    EXPECT_EQ(static_cast<const uint8_t*>(back->getBinaryData("bin"))[4], 5);
}

// The stored copy a set holds under the name, the target of a reference standing for it.
FXmlObject* copyNamed(FAttributes& set, const char* name)
{
    const FStringIDAttribute* attribute = set.find(name);
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    if (!object || !object->isTypeOf("FXmlObject", true))
        return nullptr;
    if (object->isTypeOf("FXmlReference", true))
        return static_cast<FXmlReference*>(object)->getTarget();
    return static_cast<FXmlObject*>(object);
}

// The two forms an attribute tree is written in and read back from.
struct AttributeFormat
{
    const char* name;
    std::string (*write)(FAttributes& set);
    bool (*read)(const std::string& bytes, FAttributes& set);
};
const AttributeFormat kAttributeFormats[] = {
    {"XML", [](FAttributes& set) { return writeXml(set); },
     [](const std::string& text, FAttributes& set) { return readXml(text, set); }},
    {"binary", &writeBinary, &readBinary},
};

// Objects that hold themselves or one another are written once each, with their further uses by
// ID. Read back, a use met inside the copy it names stays a reference by that ID, so that no copy
// holds itself: the copies go with the set that read them, and the set writes the same document.
TEST(FAttributesFormats, CopiesThatReferToThemselvesGoWithTheSetThatReadThem)
{
    for (const bool pair : {false, true}) {
        auto a = IPtr<TestPoint>::adopt(new TestPoint(1, 0));
        auto b = IPtr<TestPoint>::adopt(new TestPoint(2, 0));
        a->partner = pair ? b.get() : a.get();
        b->partner = a.get();
        auto set = newSet();
        set->setObject("a", a.get(), false);
        for (const AttributeFormat& format : kAttributeFormats) {
            SCOPED_TRACE(std::string(format.name) + (pair ? " pair" : " alone"));
            const std::string written = format.write(*set);
            auto back = newSet();
            ASSERT_TRUE(format.read(written, *back));
            EXPECT_EQ(format.write(*back), written);
            IPtr<FXmlObject> copy(copyNamed(*back, "a"));
            ASSERT_TRUE(copy);
            back.reset();
            EXPECT_EQ(copy->getRefCount(), 1);
            ASSERT_TRUE(copy->getObject());
            EXPECT_EQ(static_cast<TestPoint*>(copy->getObject())->x, 1);
        }
    }
    // Two copies defined after the root, each naming the other: the first keeps the second, whose
    // use of the first stays a reference by its ID.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n"
                             "<obj name=\"a\" ID=\"1\"/>\n"
                             "<obj class=\"TestPoint\" ID=\"1\"><obj name=\"partner\" ID=\"2\"/></obj>\n"
                             "<obj class=\"TestPoint\" ID=\"2\"><obj name=\"partner\" ID=\"1\"/></obj>\n"
                             "</Settings>\n";
    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    IPtr<FXmlObject> first(copyNamed(*back, "a"));
    ASSERT_TRUE(first && first->getAttributes());
    IPtr<FXmlObject> second(copyNamed(*first->getAttributes(), "partner"));
    ASSERT_TRUE(second && second->getAttributes());
    EXPECT_EQ(second->getID(), 2u);
    const FStringIDAttribute* use = second->getAttributes()->find("partner");
    ASSERT_TRUE(use && use->getObject() && use->getObject()->isTypeOf("FXmlReference", true));
    EXPECT_EQ(static_cast<FXmlReference*>(use->getObject())->getID(), 1u);
    back.reset();
    EXPECT_EQ(first->getRefCount(), 1);
}

CmObject* partnerOf(CmObject* object) { return object ? static_cast<TestPartner*>(object)->partner.get() : nullptr; }

// The ways a set comes to hold stored copies of its objects: written in either form and read
// back, or detached.
const char* const kCopyWays[] = {kAttributeFormats[0].name, kAttributeFormats[1].name, "detached"};

// A set holding a, which holds b that holds a (a pair) or holds itself, as stored copies made in
// one of the ways; with twice, the set holds a under "again" as well. Null when a step fails.
IPtr<FAttributes> copiesOfPartners(bool pair, int way, bool twice = false)
{
    auto a = IPtr<TestPartner>::adopt(new TestPartner(1));
    auto b = IPtr<TestPartner>::adopt(new TestPartner(2));
    a->partner = pair ? static_cast<CmObject*>(b.get()) : a.get();
    b->partner = a.get();
    auto set = newSet();
    set->setObject("a", a.get(), false);
    if (twice)
        set->setObject("again", a.get(), false);
    IPtr<FAttributes> copies;
    if (way < 2) {
        copies = newSet();
        if (!kAttributeFormats[way].read(kAttributeFormats[way].write(*set), *copies))
            copies.reset();
    } else if (set->detachObjects()) {
        copies = set;
    }
    a->partner.reset();
    b->partner.reset();
    return copies;
}

// A document whose root holds the uses given of two copies defined after it, 1 and 2, each
// naming the other.
std::string partnersAfterTheRoot(const char* uses)
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n") + uses +
           "<obj class=\"TestPartner\" ID=\"1\"><int name=\"n\" value=\"1\"/>"
           "<obj name=\"partner\" ID=\"2\"/></obj>\n"
           "<obj class=\"TestPartner\" ID=\"2\"><int name=\"n\" value=\"2\"/>"
           "<obj name=\"partner\" ID=\"1\"/></obj>\n"
           "</Settings>\n";
}

// Objects that hold one another, written and read back or detached in memory, are made again
// holding one another: the use of a copy inside its own set names that copy (without holding it)
// while the copy lives.
TEST(FAttributesFormats, ObjectsThatHoldOneAnotherAreMadeAgainHoldingOneAnother)
{
    for (const bool pair : {false, true}) {
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(std::string(kCopyWays[way]) + (pair ? " pair" : " alone"));
            auto back = copiesOfPartners(pair, way);
            ASSERT_TRUE(back);
            // No copy holds itself: the set's is held by the set alone.
            ASSERT_TRUE(copyNamed(*back, "a"));
            EXPECT_EQ(copyNamed(*back, "a")->getRefCount(), 1);
            IPtr<CmObject> a = IPtr<CmObject>::adopt(back->getObject("a", "TestPartner"));
            ASSERT_TRUE(a);
            EXPECT_EQ(static_cast<TestPartner*>(a.get())->n, 1);
            CmObject* b = partnerOf(a.get());
            ASSERT_TRUE(b);
            EXPECT_EQ(static_cast<TestPartner*>(b)->n, pair ? 2 : 1);
            EXPECT_EQ(partnerOf(b), a.get());
            static_cast<TestPartner*>(b)->partner.reset();
            static_cast<TestPartner*>(a.get())->partner.reset();
            if (!pair)
                continue;
            // The copy inside, kept when the set goes, is made again without the copy it named.
            back = copiesOfPartners(pair, way);
            ASSERT_TRUE(back);
            FXmlObject* outer = copyNamed(*back, "a");
            ASSERT_TRUE(outer && outer->getAttributes());
            IPtr<FXmlObject> inner(copyNamed(*outer->getAttributes(), "partner"));
            ASSERT_TRUE(inner);
            back.reset();
            ASSERT_TRUE(inner->getObject());
            EXPECT_EQ(static_cast<TestPartner*>(inner->getObject())->n, 2);
            EXPECT_EQ(partnerOf(inner->getObject()), nullptr);
        }
    }
    // Two copies defined after the root, each naming the other, made again from the first.
    const std::string text = partnersAfterTheRoot("<obj name=\"a\" ID=\"1\"/>\n");
    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    IPtr<CmObject> a = IPtr<CmObject>::adopt(back->getObject("a", "TestPartner"));
    ASSERT_TRUE(a);
    CmObject* b = partnerOf(a.get());
    ASSERT_TRUE(b);
    EXPECT_EQ(static_cast<TestPartner*>(b)->n, 2);
    EXPECT_EQ(partnerOf(b), a.get());
    static_cast<TestPartner*>(b)->partner.reset();
    static_cast<TestPartner*>(a.get())->partner.reset();
}

// A clone of a set holding stored copies of objects that hold one another has copies of its own,
// whose uses inside name the clone's copies: once the set it was made from is gone, its objects
// are made again holding one another, and no copy holds itself.
TEST(FAttributesFormats, ACloneOfASetHoldingCopiesThatHoldOneAnotherKeepsItsOwn)
{
    for (const bool pair : {false, true}) {
        for (const bool twice : {false, true}) {
            for (int way = 0; way < 3; ++way) {
                SCOPED_TRACE(std::string(kCopyWays[way]) + (pair ? " pair" : " alone") + (twice ? " twice" : ""));
                auto back = copiesOfPartners(pair, way, twice);
                ASSERT_TRUE(back);
                auto clone = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(back->clone()));
                ASSERT_TRUE(clone);
                ASSERT_TRUE(copyNamed(*clone, "a"));
                EXPECT_NE(copyNamed(*clone, "a"), copyNamed(*back, "a"));
                EXPECT_EQ(copyNamed(*back, "a")->getRefCount(), twice ? 2 : 1);
                // It writes the document the set writes.
                for (int f = 0; f < 2; ++f)
                    EXPECT_EQ(kAttributeFormats[f].write(*clone), kAttributeFormats[f].write(*back));
                back.reset();
                // Held by the set, and by its use under "again".
                EXPECT_EQ(copyNamed(*clone, "a")->getRefCount(), twice ? 2 : 1);
                IPtr<CmObject> a = IPtr<CmObject>::adopt(clone->getObject("a", "TestPartner"));
                ASSERT_TRUE(a);
                CmObject* b = partnerOf(a.get());
                ASSERT_TRUE(b);
                EXPECT_EQ(static_cast<TestPartner*>(b)->n, pair ? 2 : 1);
                EXPECT_EQ(partnerOf(b), a.get());
                if (twice) {
                    IPtr<CmObject> again = IPtr<CmObject>::adopt(clone->getObject("again", "TestPartner"));
                    EXPECT_EQ(again.get(), a.get());
                }
                static_cast<TestPartner*>(b)->partner.reset();
                static_cast<TestPartner*>(a.get())->partner.reset();
            }
        }
    }
    // Copies defined after the root, which the set holds through uses alone; the copy of the one
    // named first is made before the copy its use inside names.
    const std::string text = partnersAfterTheRoot("<obj name=\"b\" ID=\"2\"/>\n<obj name=\"a\" ID=\"1\"/>\n");
    auto back = newSet();
    ASSERT_TRUE(readXml(text, *back));
    auto clone = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(back->clone()));
    ASSERT_TRUE(clone && copyNamed(*clone, "a"));
    EXPECT_NE(copyNamed(*clone, "a"), copyNamed(*back, "a"));
    IPtr<CmObject> first = IPtr<CmObject>::adopt(back->getObject("a", "TestPartner"));
    back.reset();
    EXPECT_EQ(copyNamed(*clone, "a")->getRefCount(), 1);
    IPtr<CmObject> b = IPtr<CmObject>::adopt(clone->getObject("b", "TestPartner"));
    IPtr<CmObject> a = IPtr<CmObject>::adopt(clone->getObject("a", "TestPartner"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), first.get());
    EXPECT_EQ(partnerOf(a.get()), b.get());
    EXPECT_EQ(static_cast<TestPartner*>(b.get())->n, 2);
    EXPECT_EQ(partnerOf(b.get()), a.get());
    static_cast<TestPartner*>(b.get())->partner.reset();
    static_cast<TestPartner*>(a.get())->partner.reset();
    ASSERT_TRUE(first && partnerOf(first.get()));
    static_cast<TestPartner*>(partnerOf(first.get()))->partner.reset();
    static_cast<TestPartner*>(first.get())->partner.reset();
}

// An object that keeps a copy of the set it was restored from, in which it names the object
// holding it, keeps no reference to that object's stored copy: the objects read go with the set
// that read them and the object made from it, however the copy of the set was made.
TEST(FAttributesFormats, ACopyOfASetNamingTheCopyAroundItKeepsNothingAlive)
{
    std::string written[2];
    {
        auto a = IPtr<TestPartner>::adopt(new TestPartner(1));
        auto b = IPtr<TestKeeper>::adopt(new TestKeeper(2));
        a->partner = b.get();
        b->holder = a.get();
        auto set = newSet();
        set->setObject("a", a.get(), false);
        for (int f = 0; f < 2; ++f)
            written[f] = kAttributeFormats[f].write(*set);
        a->partner.reset();
    }
    const int before = TestKeeper::alive;
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(kAttributeFormats[f].name);
        {
            auto back = newSet();
            ASSERT_TRUE(kAttributeFormats[f].read(written[f], *back));
            IPtr<CmObject> a = IPtr<CmObject>::adopt(back->getObject("a", "TestPartner"));
            ASSERT_TRUE(a);
            CmObject* b = static_cast<TestPartner*>(a.get())->partner.get();
            ASSERT_TRUE(b && b->isTypeOf("TestKeeper"));
            EXPECT_EQ(static_cast<TestKeeper*>(b)->n, 2);
            EXPECT_EQ(static_cast<TestKeeper*>(b)->holder, a.get());
            ASSERT_TRUE(static_cast<TestKeeper*>(b)->kept);
            EXPECT_EQ(TestKeeper::alive, before + 1);
        }
        EXPECT_EQ(TestKeeper::alive, before);
    }
}

// How each set of a chain holds the next: as a sub-set, as the member of a sub-list, as the set of
// an object record held as the value or in an object list.
enum class Nesting
{
    kSubSet,
    kSubList,
    kObjectValue,
    kObjectList,
};

// A chain of levels sets below the root, each holding the next as "next" (object records by the
// IDs 1, 2 and on); the innermost holds the integer "leaf" 7.
IPtr<FAttributes> nestedChain(Nesting nesting, int32_t levels)
{
    auto root = newSet();
    FAttributes* set = root.get();
    for (int32_t k = 0; k < levels; ++k) {
        auto* next = new FAttributes;
        switch (nesting) {
        case Nesting::kSubSet:
            set->setObject("next", next, true);
            break;
        case Nesting::kSubList: {
            auto* list = new FSubList;
            list->add(next);
            set->setObject("next", list, true);
            break;
        }
        case Nesting::kObjectValue:
            set->setObject("next", new FXmlInstance(uint64_t(k) + 1, "Link", next), true);
            break;
        case Nesting::kObjectList:
            set->addObject("next", new FXmlInstance(uint64_t(k) + 1, "Link", next), true);
            break;
        }
        set = next;
    }
    set->setInt("leaf", 7);
    return root;
}

// The set one level down the chain, as the reader gives it back.
FAttributes* nextInChain(FAttributes& set, Nesting nesting)
{
    FStringIDAttribute* attribute = set.find("next");
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    if (!object)
        return nullptr;
    switch (nesting) {
    case Nesting::kSubSet:
        return object->isTypeOf("FAttributes", true) ? static_cast<FAttributes*>(object) : nullptr;
    case Nesting::kSubList:
        return object->isTypeOf("FSubList", true) ? static_cast<FSubList*>(object)->at(0) : nullptr;
    case Nesting::kObjectValue:
        return object->isTypeOf("FXmlObject", true) ? static_cast<FXmlObject*>(object)->getAttributes() : nullptr;
    case Nesting::kObjectList:
        if (!object->isTypeOf("FObjectList", true))
            return nullptr;
        object = static_cast<FObjectList*>(object)->at(0);
        return object && object->isTypeOf("FXmlObject", true) ? static_cast<FXmlObject*>(object)->getAttributes()
                                                               : nullptr;
    }
    return nullptr;
}

struct NestingCase
{
    const char* name;
    Nesting nesting;
    int32_t levels;
};

// Each case's chain reads back through the round trip down to its leaf, and a chain one level
// deeper fails the write.
template <class RoundTrip, class Write>
void expectChainsToTheLimit(const std::vector<NestingCase>& cases, RoundTrip roundTrip, Write write)
{
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto deepest = nestedChain(c.nesting, c.levels);
        auto back = newSet();
        ASSERT_TRUE(roundTrip(*deepest, *back));
        FAttributes* set = back.get();
        for (int32_t level = 0; set && level < c.levels; ++level)
            set = nextInChain(*set, c.nesting);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->getIntValue("leaf"), 7);
        EXPECT_FALSE(write(*nestedChain(c.nesting, c.levels + 1)));
    }
}

TEST(FAttributesBinary, SetsNestedToTheDepthLimitWriteAndReadBackAndDeeperOnesFailTheWrite)
{
    // An object record is a level of its own above the set it holds.
    constexpr int32_t kDeepest = FAttributesBinaryArchive::kMaxDepth;
    expectChainsToTheLimit(
        {
            {"sub-sets", Nesting::kSubSet, kDeepest},
            {"sub-lists", Nesting::kSubList, kDeepest},
            {"object values", Nesting::kObjectValue, kDeepest / 2},
            {"object lists", Nesting::kObjectList, kDeepest / 2},
        },
        [](FAttributes& set, FAttributes& back) { return readBinary(writeBinary(set), back); },
        [](FAttributes& set) {
            auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
            return archive.writeAttributes(set);
        });
}

TEST(FAttributesXml, SetsNestedToTheLevelLimitWriteAndReadBackAndDeeperOnesFailTheWrite)
{
    // The root's records are on level 1; a sub-list, and an object list, is a level of its own
    // above the sets it holds.
    constexpr int32_t kDeepest = FAttributesXmlArchive::kMaxLevel;
    expectChainsToTheLimit(
        {
            {"sub-sets", Nesting::kSubSet, kDeepest - 1},
            {"sub-lists", Nesting::kSubList, (kDeepest - 1) / 2},
            {"object lists", Nesting::kObjectList, (kDeepest - 1) / 2},
        },
        [](FAttributes& set, FAttributes& back) { return readXml(writeXml(set), back); },
        [](FAttributes& set) {
            auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
            return archive.writeAttributes("Settings", set);
        });
}

// As in the XML form, the IDs only tie the uses of an object to its record inside one write:
// they are numbered in the order written, so that the same content gives the same bytes
// wherever the allocator put its objects.
TEST(FAttributesBinary, TheSameContentWritesTheSameBytesWhereverItsObjectsLie)
{
    std::vector<IPtr<TestPoint>> keptAlive;
    std::vector<std::string> writes;
    for (int round = 0; round < 2; ++round) {
        auto a = IPtr<TestPoint>::adopt(new TestPoint(1, 2));
        auto b = IPtr<TestPoint>::adopt(new TestPoint(3, 4));
        a->partner = b.get();
        auto set = newSet();
        set->setObject("p1", a.get(), false);
        set->setObject("p2", a.get(), false);
        set->addObject("objects", b.get(), false);
        set->addObject("objects", a.get(), false);
        writes.push_back(writeBinary(*set));
        // The objects of the first round stay, so that the second lies elsewhere.
        keptAlive.insert(keptAlive.end(), {a, b});
    }
    EXPECT_TRUE(writes[0] == writes[1]);

    // "p1" is record 1 with "partner" as record 2 inside it; "p2" and both list entries refer
    // to them.
    const bool bigEndian = false;
    const auto record = [&](std::string& out, const char* name, uint16_t kind) {
        appendArchivedText(out, name, bigEndian);
        appendOrdered(out, kind, bigEndian);
    };
    const auto pointStart = [&](std::string& out, uint64_t id, int32_t count, int64_t x, int64_t y) {
        appendArchivedText(out, "TestPoint", bigEndian);
        appendOrdered(out, id, bigEndian);
        appendOrdered(out, count, bigEndian);
        record(out, "x", FAttributeValue::kInteger);
        appendOrdered(out, x, bigEndian);
        record(out, "y", FAttributeValue::kInteger);
        appendOrdered(out, y, bigEndian);
    };
    constexpr int16_t kRecord = 20;
    constexpr int16_t kReference = 21;
    std::string expected;
    appendOrdered(expected, int32_t(3), bigEndian);
    record(expected, "p1", FAttributeValue::kObject);
    appendOrdered(expected, kRecord, bigEndian);
    pointStart(expected, 1, 3, 1, 2);
    record(expected, "partner", FAttributeValue::kObject);
    appendOrdered(expected, kRecord, bigEndian);
    pointStart(expected, 2, 2, 3, 4);
    record(expected, "p2", FAttributeValue::kObject);
    appendOrdered(expected, kReference, bigEndian);
    appendOrdered(expected, uint64_t(1), bigEndian);
    record(expected, "objects", FAttributeValue::kObject);
    appendOrdered(expected, int16_t(201), bigEndian);
    appendOrdered(expected, int32_t(2), bigEndian);
    appendOrdered(expected, kReference, bigEndian);
    appendOrdered(expected, uint64_t(2), bigEndian);
    appendOrdered(expected, kReference, bigEndian);
    appendOrdered(expected, uint64_t(1), bigEndian);
    EXPECT_TRUE(writes[0] == expected);

    auto back = newSet();
    ASSERT_TRUE(readBinary(writes[0], *back));
    auto p1 = IPtr<CmObject>::adopt(back->getObject("p1", "TestPoint"));
    auto p2 = IPtr<CmObject>::adopt(back->getObject("p2", "TestPoint"));
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1.get(), p2.get());
    EXPECT_EQ(static_cast<TestPoint*>(p1.get())->x, 1);
    auto first = IPtr<CmObject>::adopt(back->getNextObject("objects", "TestPoint"));
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<TestPoint*>(first.get())->x, 3);

    // What was read writes the same bytes again.
    auto reread = newSet();
    ASSERT_TRUE(readBinary(writes[0], *reread));
    EXPECT_TRUE(writeBinary(*reread) == writes[0]);
}

// A list record goes into the list its set holds under the name, or replaces a value of another
// kind there, as appending does: records of one name in a row fill one list, an empty record
// changes nothing, and a list behind many other values gets every entry.
TEST(FAttributesBinary, ListRecordsFillTheListOfTheirNameAsAppendingDoes)
{
    constexpr int32_t kAppendValue = FAttributeValue::kCreateAppend;
    auto intList = [](std::initializer_list<int64_t> values) {
        auto* list = new FIntList;
        for (int64_t v : values)
            list->add(v);
        return list;
    };
    auto floatList = [](std::initializer_list<double> values) {
        auto* list = new FFloatList;
        for (double v : values)
            list->add(v);
        return list;
    };
    struct Case
    {
        const char* what;
        std::function<void(FAttributes&)> fill;
        const char* kind; // of the value read back under "v"
        std::vector<double> entries;
        int32_t attributes;
    };
    const Case cases[] = {
        {"an int list after an int", [&](FAttributes& s) { s.setInt("v", 1); s.setObject("v", intList({2, 3}), true, kAppendValue); },
         "FIntList", {2, 3}, 1},
        {"two int lists", [&](FAttributes& s) { s.setObject("v", intList({1, 2}), true); s.setObject("v", intList({3}), true, kAppendValue); },
         "FIntList", {1, 2, 3}, 1},
        {"an int list after a float list", [&](FAttributes& s) { s.setObject("v", floatList({0.5}), true); s.setObject("v", intList({4}), true, kAppendValue); },
         "FIntList", {4}, 1},
        {"a float list after an int list", [&](FAttributes& s) { s.setObject("v", intList({4}), true); s.setObject("v", floatList({0.5, 1.5}), true, kAppendValue); },
         "FFloatList", {0.5, 1.5}, 1},
        {"an empty int list after a float", [&](FAttributes& s) { s.setFloat("v", 2.5); s.setObject("v", new FIntList, true, kAppendValue); },
         "", {2.5}, 1},
        {"a long float list behind many values", [&](FAttributes& s) {
             for (int32_t i = 0; i < 300; ++i)
                 s.setInt(ConstString(("a" + std::to_string(i)).c_str()), i);
             auto* list = new FFloatList;
             for (int32_t i = 0; i < 1000; ++i)
                 list->add(i * 0.25);
             s.setObject("v", list, true);
         },
         "FFloatList", {}, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = newSet();
        c.fill(*set);
        auto back = newSet();
        ASSERT_TRUE(readBinary(writeBinary(*set), *back));
        EXPECT_EQ(back->countAttributes(), c.attributes);
        std::vector<double> expected = c.entries;
        if (expected.empty())
            for (int32_t i = 0; i < 1000; ++i)
                expected.push_back(i * 0.25);
        if (*c.kind == 0) {
            EXPECT_EQ(back->getDoubleValue("v"), expected[0]);
            continue;
        }
        CmObject* value = back->find("v") ? back->find("v")->getObject() : nullptr;
        ASSERT_TRUE(value && value->isTypeOf(c.kind, true));
        ASSERT_EQ(back->getListCount("v"), int32_t(expected.size()));
        const bool ints = std::strcmp(c.kind, "FIntList") == 0;
        for (double entry : expected) {
            int64_t integer = 0;
            double read = 0;
            EXPECT_TRUE(ints ? back->getNextInt64("v", integer) : back->getNextDouble("v", read));
            EXPECT_EQ(ints ? double(integer) : read, entry);
        }
    }
}

// A binary value read from either format is kept no larger than its bytes, however its stream
// grew while they arrived.
TEST(FAttributesBinary, ReadBinaryValuesKeepNoMoreThanTheirBytes)
{
    std::vector<uint8_t> bytes(100000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    auto set = newSet();
    set->setBinary("bin", bytes.data(), int32_t(bytes.size()), false);
    const struct
    {
        const char* format;
        bool (*read)(const std::string&, FAttributes&);
        std::string text;
    } cases[] = {
        {"binary", readBinary, writeBinary(*set)},
        {"xml", [](const std::string& text, FAttributes& into) { return readXml(text, into); }, writeXml(*set)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto back = newSet();
        ASSERT_TRUE(c.read(c.text, *back));
        ASSERT_NE(back->find("bin"), nullptr);
        CmObject* object = back->find("bin")->getObject();
        ASSERT_TRUE(object && object->isTypeOf("FMemoryStream", true));
        const auto* stream = static_cast<FMemoryStream*>(object);
        ASSERT_EQ(stream->getSize(), int64_t(bytes.size()));
        EXPECT_EQ(stream->getCapacity(), stream->getSize());
        EXPECT_EQ(std::memcmp(stream->getData(), bytes.data(), bytes.size()), 0);
    }
}

std::string fromHex(const char* hex)
{
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(char(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

// Bytes the writer wrote before the sets kept names and texts in the blocks of their attributes:
// every record kind of the standalone form, names and texts in both widths.
const char* const kEarlierWrite =
    "0e00000006000000636f756e740001002a00000000000000070000006c6f7765"
    "73740001000000000000000080050000006761696e000400000000000000e0bf"
    "060000007468697264000400555555555555d53f050000006e616d650008000c"
    "000000436166e920427573203031000b0000005370757220c3a900efbbbf0800"
    "140000004772c3bcc39f6520e282ac20f09f8eb500efbbbf06000000656d7074"
    "7900080000000000070000006c6576656c730002000200030000000100000000"
    "000000feffffffffffffff030000000000000008000000776569676874730002"
    "00030001000000000000000000d03f070000006c6162656c7300020004000200"
    "0000070000006f6e6500efbbbf0a0000007a77c3b66c6600efbbbf0600000054"
    "7261636b00020006000200000006000000696e64657800010003000000000000"
    "00060000006c6162656c000800050000004c6561640006000000536c6f747300"
    "02000500020000000100000005000000736c6f74000100000000000000000001"
    "00000005000000736c6f74000100010000000000000005000000626c6f620002"
    "0007000500000000017ffeff0500000068656c64000200140009000000436d53"
    "7472696e6700f0a503f3455600000100000002000000730008000a0000006865"
    "6c64207465787400";

TEST(FAttributesBinary, ReadsEarlierWritesValueForValue)
{
    auto set = newSet();
    ASSERT_TRUE(readBinary(fromHex(kEarlierWrite), *set));
    // The empty text has no value to read: its record is passed over.
    EXPECT_EQ(set->countAttributes(), 13);
    EXPECT_FALSE(set->hasAttribute("empty"));
    EXPECT_EQ(set->getIntValue("count"), 42);
    EXPECT_EQ(set->getIntValue("lowest"), INT64_MIN);
    EXPECT_EQ(set->getDoubleValue("gain"), -0.5);
    EXPECT_EQ(set->getDoubleValue("third"), 1.0 / 3.0);
    EXPECT_FALSE(set->find("name")->isWideString());
    EXPECT_STREQ(set->getString8("name"), "Caf\xe9 Bus 01");
    const ConstString wideName(u"Spur \u00e9");
    ASSERT_TRUE(set->find(wideName));
    EXPECT_TRUE(set->attributeAt(5)->getName().isWide());
    EXPECT_EQ(std::u16string(set->getString16(wideName)), u"Gr\u00fc\u00dfe \u20ac \U0001F3B5");
    const int64_t levels[] = {1, -2, 3};
    ASSERT_EQ(set->getListCount("levels"), 3);
    for (const int64_t expected : levels) {
        int64_t level = 0;
        EXPECT_TRUE(set->getNextInt64("levels", level));
        EXPECT_EQ(level, expected);
    }
    double weight = 0;
    ASSERT_EQ(set->getListCount("weights"), 1);
    EXPECT_TRUE(set->getNextDouble("weights", weight));
    EXPECT_EQ(weight, 0.25);
    const std::u16string labels[] = {u"one", u"zw\u00f6lf"};
    ASSERT_EQ(set->getListCount("labels"), 2);
    for (const std::u16string& expected : labels) {
        String label;
        EXPECT_TRUE(set->getNextString("labels", label));
        EXPECT_EQ(std::u16string(label.text16()), expected);
    }
    FAttributes* track = set->getAttributes("Track");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->countAttributes(), 2);
    EXPECT_EQ(track->getIntValue("index"), 3);
    EXPECT_STREQ(track->getString8("label"), "Lead");
    ASSERT_EQ(set->getListCount("Slots"), 2);
    for (int64_t slot = 0; slot < 2; ++slot) {
        auto member = IPtr<FAttributes>::adopt(set->getNextSubAttributes("Slots"));
        ASSERT_TRUE(member);
        EXPECT_EQ(member->getIntValue("slot"), slot);
    }
    const uint8_t blob[5] = {0, 1, 0x7f, 0xfe, 0xff};
    ASSERT_EQ(set->getBinarySize("blob"), 5u);
    EXPECT_EQ(std::memcmp(set->getBinaryData("blob"), blob, 5), 0);
    FAttributes* held = set->getStoredAttributes("held");
    ASSERT_TRUE(held);
    EXPECT_STREQ(held->getString8("s"), "held text");
    const ConstString order[] = {"count",   "lowest", "gain",  "third", "name",  wideName, "levels",
                                 "weights", "labels", "Track", "Slots", "blob", "held"};
    for (int32_t i = 0; i < 13; ++i)
        EXPECT_TRUE(set->attributeAt(i)->hasName(order[i])) << i;
}

TEST(FAttributesBinary, UnknownSubTagsEndTheirRecordAndReadingGoesOn)
{
    const std::string bytes = std::string("\x02\x00\x00\x00", 4) + std::string("\x02\x00\x00\x00" "a\x00", 6) +
                              std::string("\x02\x00\x09\x00", 4) + std::string("\x02\x00\x00\x00" "b\x00", 6) +
                              std::string("\x01\x00", 2) + std::string("\x07\0\0\0\0\0\0\0", 8);
    auto set = newSet();
    ASSERT_TRUE(readBinary(bytes, *set));
    EXPECT_FALSE(set->hasAttribute("a"));
    EXPECT_EQ(set->getIntValue("b"), 7);
}

TEST(FAttributesBinary, DamagedDataFailsCleanly)
{
    auto set = newSet();
    set->setInt("i", 1);
    set->setString8("s", "text", true);
    set->addInt("l", 2);
    auto* sub = new FAttributes;
    sub->setFloat("f", 1.5);
    set->setObject("sub", sub, true);
    const std::string good = writeBinary(*set);
    // Every truncation of a valid stream is refused.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        auto back = newSet();
        EXPECT_FALSE(readBinary(good.substr(0, cut), *back)) << cut;
    }
    const std::string hostile[] = {
        std::string("\x01\x00\x00\x00" "\x51\xc3\x00\x00", 8),                                      // a 50001-byte name
        std::string("\x01\x00\x00\x00" "\x02\x00\x00\x00" "a\x00" "\x02\x00\x07\x00" "\xff\xff\xff\x7f", 18),
        std::string("\x01\x00\x00\x00" "\x02\x00\x00\x00" "a\x00" "\x02\x00\x05\x00" "\xff\xff\xff\x7f", 18),
        std::string("\x01\x00\x00\x00" "\x02\x00\x00\x00" "a\x00" "\x02\x00\x07\x00" "\x00\x00\x00\x80", 18),
        std::string("\x01\x00\x00\x00" "\x02\x00\x00\x00" "a\x00" "\x02\x00\x08\x00", 14),
    };
    for (const std::string& bytes : hostile) {
        auto back = newSet();
        EXPECT_FALSE(readBinary(bytes, *back));
    }
    std::string deep;
    for (int i = 0; i < 400; ++i)
        deep += std::string("\x01\x00\x00\x00" "\x02\x00\x00\x00" "m\x00" "\x02\x00\x05\x00" "\x01\x00\x00\x00", 18);
    auto back = newSet();
    EXPECT_FALSE(readBinary(deep, *back));
}

// An earlier list of objects by class name (sub-tag 101): one of an unknown class, then a point
// holding x 3.
std::string objectsByClassName()
{
    std::string bytes;
    appendOrdered(bytes, int32_t(1), false);
    appendArchivedText(bytes, "points", false);
    appendOrdered(bytes, int16_t(FAttributeValue::kObject), false);
    appendOrdered(bytes, int16_t(101), false);
    appendOrdered(bytes, int32_t(2), false);
    appendArchivedText(bytes, "NoSuchClass", false);
    appendOrdered(bytes, int32_t(0), false);
    appendArchivedText(bytes, "TestPoint", false);
    appendOrdered(bytes, int32_t(1), false);
    appendArchivedText(bytes, "x", false);
    appendOrdered(bytes, int16_t(FAttributeValue::kInteger), false);
    appendOrdered(bytes, int64_t(3), false);
    return bytes;
}

TEST(FAttributesBinary, ObjectsByClassNameKeepTheirPlacesWhenOneCannotBeMade)
{
    auto set = newSet();
    ASSERT_TRUE(readBinary(objectsByClassName(), *set));
    ASSERT_TRUE(set->find("points"));
    CmObject* value = set->find("points")->getObject();
    ASSERT_TRUE(value && value->isTypeOf("FObjectList", true));
    auto* list = static_cast<FObjectList*>(value);
    ASSERT_EQ(list->count(), 2);
    CmObject* missing = list->at(0);
    ASSERT_TRUE(missing && missing->isTypeOf("FXmlObject", true));
    EXPECT_EQ(static_cast<FXmlObject*>(missing)->getObject(), nullptr);
    CmObject* point = list->at(1);
    ASSERT_TRUE(point && point->isTypeOf("TestPoint", true));
    EXPECT_EQ(static_cast<TestPoint*>(point)->x, 3);
    // A reader of the list meets nothing first and the point second.
    EXPECT_EQ(set->getNextObject("points"), nullptr);
    auto second = IPtr<CmObject>::adopt(set->getNextObject("points", "TestPoint"));
    EXPECT_EQ(second.get(), point);
}

TEST(FAttributesBinary, EveryTruncationOfEveryRecordKindFailsTheRead)
{
    // Each record last in its set, so that a reader going on past a record it could not finish
    // would end the set as if it were whole.
    auto point = IPtr<TestPoint>::adopt(new TestPoint(5, 6));
    const auto lastOf = [](const char* name, const std::function<void(FAttributes&)>& fill) {
        auto set = newSet();
        set->setInt("first", 1);
        fill(*set);
        return std::make_pair(std::string(name), writeBinary(*set));
    };
    const std::pair<std::string, std::string> streams[] = {
        lastOf("float", [](FAttributes& set) { set.setFloat("f", 0.5); }),
        lastOf("16-bit text", [](FAttributes& set) { set.setString16("w", u"\u00e9t\u00e9", true); }),
        lastOf("float list", [](FAttributes& set) { set.addFloat("fl", 1.5); }),
        lastOf("text list", [](FAttributes& set) { set.addString16("sl", u"one", true); }),
        lastOf("bytes", [](FAttributes& set) {
            const uint8_t bytes[3] = {1, 2, 3};
            set.setBinary("b", bytes, 3, true);
        }),
        lastOf("sub-list", [](FAttributes& set) {
            auto* member = new FAttributes;
            member->setInt("m", 2);
            auto* list = new FSubList;
            list->add(member);
            set.setObject("subs", list, true);
        }),
        lastOf("object value", [&](FAttributes& set) { set.setObject("point", point.get(), false); }),
        lastOf("object list", [&](FAttributes& set) {
            set.addObject("points", point.get(), false);
            set.addObject("points", point.get(), false);
        }),
        {"objects by class name", objectsByClassName()},
        {"an earlier write", fromHex(kEarlierWrite)},
    };
    for (const auto& [name, good] : streams) {
        SCOPED_TRACE(name);
        auto whole = newSet();
        ASSERT_TRUE(readBinary(good, *whole));
        for (size_t cut = 0; cut < good.size(); ++cut) {
            auto back = newSet();
            EXPECT_FALSE(readBinary(good.substr(0, cut), *back)) << cut;
        }
    }
}

TEST(FAttributesBinary, BytesThatCannotBeHeldFailTheRead)
{
    testing::runWhereMemoryCanRunOut([] {
        struct Case
        {
            int32_t size;
            bool reads;
        };
        const Case cases[] = {{3 * 4096 + 5, true}, {int32_t(32) << 20, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.size);
            std::string head;
            appendOrdered(head, int32_t(1), false);
            appendArchivedText(head, "bin", false);
            appendOrdered(head, int16_t(FAttributeValue::kObject), false);
            appendOrdered(head, int16_t(7), false);
            appendOrdered(head, c.size, false);
            auto stream = streamOf(head);
            const std::vector<uint8_t> bytes(size_t(c.size), 0xa5);
            stream->seek(0, FStreamer::kSeekEnd);
            ASSERT_EQ(stream->writeRaw(bytes.data(), c.size), c.size);
            stream->rewind();
            FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
            auto set = newSet();
            EXPECT_EQ(withLittleMemory([&] { return archive.readAttributes(*set); }), c.reads);
            if (c.reads) {
                ASSERT_EQ(set->getBinarySize("bin"), uint32_t(c.size));
                EXPECT_EQ(std::memcmp(set->getBinaryData("bin"), bytes.data(), bytes.size()), 0);
            }
        }
    });
}

// The head of a set of one object value named "l" with the sub-tag and the count of entries.
std::string listHead(int16_t subTag, int32_t count)
{
    std::string head;
    appendOrdered(head, int32_t(1), false);
    appendArchivedText(head, "l", false);
    appendOrdered(head, int16_t(FAttributeValue::kObject), false);
    appendOrdered(head, subTag, false);
    appendOrdered(head, count, false);
    return head;
}

// A set, a list of integers or a list of objects by class name that cannot grow for lack of
// memory fails the read.
TEST(FAttributesBinary, EntriesThatCannotBeHeldFailTheRead)
{
    std::string integer;
    appendArchivedText(integer, "", false);
    appendOrdered(integer, int16_t(FAttributeValue::kInteger), false);
    appendOrdered(integer, int64_t(5), false);
    std::string unnamedObject;
    appendArchivedText(unnamedObject, "", false);
    appendOrdered(unnamedObject, int32_t(0), false);
    const ManyEntries cases[] = {
        {"set",
         [](int32_t count) {
             std::string head;
             appendOrdered(head, count, false);
             return head;
         },
         integer, "", 1},
        {"integer list", [](int32_t count) { return listHead(2, count); }, std::string(8, '\x05'), "", 1},
        {"objects by class name", [](int32_t count) { return listHead(101, count); }, unnamedObject, "", 1},
    };
    expectNoEntryDropped(cases, [](FStream& stream, FAttributes& set) {
        FAttributesBinaryArchive archive(stream, FAttributesBinaryArchive::kStandalone, nullptr);
        return archive.readAttributes(set);
    });
}

// The head of a set of one object record with an empty name and the sub-tag.
void appendObjectRecordHead(std::string& out, int16_t subTag)
{
    appendOrdered(out, int32_t(1), false);
    appendOrdered(out, int32_t(0), false);
    appendOrdered(out, int16_t(FAttributeValue::kObject), false);
    appendOrdered(out, subTag, false);
}

// A compact archive of attribute sets nested through the earlier record of an object of the
// object archive (sub-tag 8): set k holds depths[k] sub-sets one in another, the innermost of
// which holds set k + 1; the innermost sub-set of the last holds the integer "leaf" 7.
std::string setsNestedThroughTheArchive(const std::vector<int32_t>& depths)
{
    std::string out;
    for (size_t k = 0; k < depths.size(); ++k) {
        if (k == 0) {
            appendOrdered(out, int32_t(-1), false);
            appendArchivedText(out, "FAttributes", false);
            appendOrdered(out, int16_t(0), false);
        } else {
            appendOrdered(out, int32_t(0x80000001u), false); // the class record read first
        }
        for (int32_t level = 0; level < depths[k]; ++level)
            appendObjectRecordHead(out, 6);
        if (k + 1 < depths.size())
            appendObjectRecordHead(out, 8);
    }
    appendOrdered(out, int32_t(1), false);
    appendArchivedText(out, "leaf", false);
    appendOrdered(out, int16_t(FAttributeValue::kInteger), false);
    appendOrdered(out, int64_t(7), false);
    return out;
}

TEST(FAttributesBinary, SetsNestedThroughTheObjectArchiveShareOneDepthLimit)
{
    // Every object read counts one level of the archive's nesting, and every set open around a
    // nested object one more; the sets of the innermost object have the set reader's own limit.
    // Read on the smallest stack a thread of the program has, the deepest that reads fits.
    constexpr int32_t kLimit = CmCompactObjectArchive::kMaxNesting;
    constexpr int32_t kDeepest = FAttributesBinaryArchive::kMaxDepth;
    const int32_t filling = kLimit - 1 - (3 + 201 + 201 + 1);
    struct Case
    {
        const char* name;
        std::vector<int32_t> depths;
        bool reads;
    };
    std::vector<int32_t> chained(size_t(kLimit / 2), 0);
    chained.back() = kDeepest;
    std::vector<int32_t> overChained(size_t(kLimit / 2) + 1, 0);
    const Case cases[] = {
        {"the last object at the limit", {200, 200, filling, 0}, true},
        {"objects only, the last with the deepest sets", chained, true},
        {"the last object one past the limit", {200, 200, filling + 1, 0}, false},
        {"objects only, one past the limit", overChained, false},
        {"deep sets in many objects", std::vector<int32_t>(600, 250), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = setsNestedThroughTheArchive(c.depths);
        IPtr<CmObject> read;
        int32_t result = 0;
        testing::runOnStackOf(testing::kSmallestProgramStack, [&] {
            auto stream = streamOf(bytes);
            CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
            read = IPtr<CmObject>::adopt(archive.readObject("FAttributes"));
            result = archive.getResult();
        });
        if (!c.reads) {
            EXPECT_FALSE(read);
            EXPECT_EQ(result, CmStreamContext::kStreamFailed);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(result, 0);
        auto* set = static_cast<FAttributes*>(read.get());
        for (size_t k = 0; k < c.depths.size(); ++k) {
            for (int32_t level = 0; level < c.depths[k] + (k + 1 < c.depths.size() ? 1 : 0); ++level) {
                ASSERT_EQ(set->countAttributes(), 1);
                CmObject* inner = set->attributeAt(0)->getObject();
                ASSERT_TRUE(inner && inner->isTypeOf("FAttributes", true)) << k << " " << level;
                set = static_cast<FAttributes*>(inner);
            }
        }
        EXPECT_EQ(set->getIntValue("leaf"), 7);
    }
}

// A compact archive of one attribute set holding objects in the archive's own records, all in
// one list (sub-tag 1) or each on its own (sub-tag 8): for "g" a set holding the integer "k" 5,
// for "r" a back-reference to nothing, which the archive refuses.
std::string setOfArchivedObjects(const std::string& objects, bool inOneList)
{
    std::string out;
    appendOrdered(out, int32_t(-1), false);
    appendArchivedText(out, "FAttributes", false);
    appendOrdered(out, int16_t(0), false);
    appendOrdered(out, int32_t(inOneList ? 1 : objects.size()), false);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!inOneList || i == 0) {
            appendArchivedText(out, "o" + std::to_string(i), false);
            appendOrdered(out, int16_t(FAttributeValue::kObject), false);
            appendOrdered(out, int16_t(inOneList ? 1 : 8), false);
            if (inOneList)
                appendOrdered(out, int32_t(objects.size()), false);
        }
        if (objects[i] == 'r') {
            appendOrdered(out, int32_t(99), false);
            continue;
        }
        appendOrdered(out, int32_t(0x80000001u), false); // the class record read first
        appendOrdered(out, int32_t(1), false);
        appendArchivedText(out, "k", false);
        appendOrdered(out, int16_t(FAttributeValue::kInteger), false);
        appendOrdered(out, int64_t(5), false);
    }
    return out;
}

TEST(FAttributesBinary, AnArchivedObjectThatIsRefusedIsPassedOverAndStaysTheArchivesResult)
{
    struct Case
    {
        const char* objects;
        bool inOneList;
    };
    const Case cases[] = {{"rg", true}, {"gr", true}, {"grg", true}, {"rg", false}, {"gr", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.objects) + (c.inOneList ? " in one list" : " each on its own"));
        auto stream = streamOf(setOfArchivedObjects(c.objects, c.inOneList));
        ErrorLog log;
        CmCompactObjectArchive archive(*stream, CmStreamContext::kReading, &log);
        auto read = IPtr<CmObject>::adopt(archive.readObject("FAttributes"));
        // The set is read whole without the refused object...
        ASSERT_TRUE(read);
        EXPECT_EQ(stream->tell(), stream->getSize());
        auto isGood = [](CmObject* object) {
            return object && object->isTypeOf("FAttributes", true)
                   && static_cast<FAttributes*>(object)->getIntValue("k") == 5;
        };
        const auto expectedGood = int32_t(std::count(c.objects, c.objects + std::strlen(c.objects), 'g'));
        auto* set = static_cast<FAttributes*>(read.get());
        int32_t good = 0;
        for (int32_t i = 0; i < set->countAttributes(); ++i) {
            CmObject* value = set->attributeAt(i)->getObject();
            if (value && value->isTypeOf("FObjectList", true)) {
                auto* list = static_cast<FObjectList*>(value);
                EXPECT_EQ(list->count(), expectedGood);
                for (int32_t k = 0; k < list->count(); ++k)
                    good += isGood(list->at(k)) ? 1 : 0;
            } else {
                good += isGood(value) ? 1 : 0;
            }
        }
        EXPECT_EQ(good, expectedGood);
        // ...and, wherever the refused object stood, the refusal is the archive's result at the
        // end, told once, for a caller that takes nothing from a damaged record.
        EXPECT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject);
        EXPECT_EQ(log.codes, std::vector<int32_t>{CmCompactObjectArchive::kUnknownObject});
    }
}

// Counts how often a walk over the sets that hold it asks whether it is a list.
class WalkProbe : public CmObject
{
public:
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        if (std::strcmp(name, "FAttrList") == 0)
            ++asked;
        return CmObject::isTypeOf(name, askBase);
    }
    mutable int64_t asked = 0;
};

// A compact archive of depth attribute sets in the archive's own records (sub-tag 8), each
// holding the next as "a" and again as "b", the second time through a back-reference to the
// first; the last holds the integer "leaf" 7. Set k is the archive's object k + 2.
std::string setsHeldTwice(int32_t depth)
{
    std::string out;
    for (int32_t k = 0; k <= depth; ++k) {
        if (k == 0) {
            appendOrdered(out, int32_t(-1), false);
            appendArchivedText(out, "FAttributes", false);
            appendOrdered(out, int16_t(0), false);
        } else {
            appendOrdered(out, int32_t(0x80000001u), false); // the class record read first
        }
        appendOrdered(out, int32_t(k < depth ? 2 : 1), false);
        if (k == depth) {
            appendArchivedText(out, "leaf", false);
            appendOrdered(out, int16_t(FAttributeValue::kInteger), false);
            appendOrdered(out, int64_t(7), false);
            break;
        }
        appendArchivedText(out, "a", false);
        appendOrdered(out, int16_t(FAttributeValue::kObject), false);
        appendOrdered(out, int16_t(8), false);
    }
    for (int32_t k = depth - 1; k >= 0; --k) {
        appendArchivedText(out, "b", false);
        appendOrdered(out, int16_t(FAttributeValue::kObject), false);
        appendOrdered(out, int16_t(8), false);
        appendOrdered(out, int32_t(k + 3), false);
    }
    return out;
}

TEST(FAttributesReset, SetsHeldUnderSeveralNamesAreWalkedOncePerReset)
{
    // A walk that entered a set once per name would meet the innermost set 2^depth times.
    for (int32_t depth : {1, 24, 64}) {
        SCOPED_TRACE(depth);
        auto stream = streamOf(setsHeldTwice(depth));
        CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
        auto read = IPtr<CmObject>::adopt(archive.readObject("FAttributes"));
        ASSERT_TRUE(read);
        ASSERT_EQ(archive.getResult(), 0);
        auto* set = static_cast<FAttributes*>(read.get());
        for (int32_t level = 0; level < depth; ++level) {
            FAttributes* next = set->getAttributes("a");
            ASSERT_TRUE(next) << level;
            ASSERT_EQ(set->getAttributes("b"), next) << level;
            set = next;
        }
        ASSERT_EQ(set->getIntValue("leaf"), 7);
        auto* probe = new WalkProbe;
        ASSERT_TRUE(set->setObject("probe", probe, true));
        ASSERT_TRUE(set->addInt("n", 1) && set->addInt("n", 2));
        int64_t value = 0;
        ASSERT_TRUE(set->getNextInt64("n", value));
        // A set that holds itself is walked once too.
        ASSERT_TRUE(set->setObject("self", set, false));

        probe->asked = 0;
        static_cast<FAttributes*>(read.get())->resetReadPositions();
        EXPECT_EQ(probe->asked, 1);
        ASSERT_TRUE(set->getNextInt64("n", value));
        EXPECT_EQ(value, 1);
        // A second reset walks the shared sets again.
        ASSERT_TRUE(set->getNextInt64("n", value));
        static_cast<FAttributes*>(read.get())->resetReadPositions();
        EXPECT_EQ(probe->asked, 2);
        ASSERT_TRUE(set->getNextInt64("n", value));
        EXPECT_EQ(value, 1);
        set->removeAttribute("self");
    }
}

// A set holding the integer "n" 1 and itself as "self" and as "again", both owned. The compact
// archive refuses a record that refers back to an object still being read, so only program code
// makes such a set.
IPtr<FAttributes> setHoldingItself()
{
    auto set = newSet();
    set->setInt("n", 1);
    for (const char* name : {"self", "again"}) {
        set->addRef();
        set->setObject(name, set.get(), true);
    }
    return set;
}

IPtr<FAttributes> readArchivedSet(const std::string& bytes)
{
    auto stream = streamOf(bytes);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    auto set = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(archive.readObject("FAttributes")));
    EXPECT_EQ(archive.getResult(), 0);
    return set;
}

// The set a tree of setsHeldTwice would be without sharing: each level holds two copies.
IPtr<FAttributes> unsharedTree(int32_t depth)
{
    auto set = newSet();
    if (depth == 0) {
        set->setInt("leaf", 7);
        return set;
    }
    for (const char* name : {"a", "b"})
        set->setObject(name, unsharedTree(depth - 1).detach(), true);
    return set;
}

// Follows "a" down depth levels, expecting "b" to be the same set at each.
FAttributes* innermostOfSharedChain(FAttributes* set, int32_t depth)
{
    for (int32_t level = 0; set && level < depth; ++level) {
        FAttributes* next = set->getAttributes("a");
        EXPECT_EQ(set->getAttributes("b"), next) << level;
        set = next;
    }
    return set;
}

TEST(FAttributesSharing, SetsHoldingThemselvesOrSharedOnEveryLevelEndEachWalk)
{
    // Before, each walk went through the 64-deep chain as 2^64 sets (never ending); clone went
    // into a set holding itself until the stack ran out, the writers until their depth limit.
    constexpr int32_t kDepth = 64;
    struct Tree
    {
        const char* name;
        bool holdsItself;
    };
    const Tree trees[] = {{"holds itself", true}, {"shared chain", false}};
    struct Walk
    {
        const char* name;
        void (*check)(FAttributes& root, bool holdsItself);
    };
    const Walk walks[] = {
        {"binary",
         [](FAttributes& root, bool) {
             auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
             FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
             EXPECT_FALSE(archive.writeAttributes(root));
             EXPECT_LT(stream->getSize(), int64_t(4) << 20);
         }},
        {"xml",
         [](FAttributes& root, bool) {
             auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
             FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
             EXPECT_FALSE(archive.writeAttributes("Settings", root));
             EXPECT_LT(stream->getSize(), int64_t(4) << 20);
         }},
        {"clone",
         [](FAttributes& root, bool holdsItself) {
             auto copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(root.clone()));
             ASSERT_TRUE(copy);
             ASSERT_NE(copy.get(), &root);
             if (holdsItself) {
                 // The copy holds one copy of the set one level down, in whose copy an empty
                 // set stands in for the set.
                 EXPECT_EQ(copy->getIntValue("n"), 1);
                 FAttributes* inner = copy->getAttributes("self");
                 ASSERT_TRUE(inner);
                 EXPECT_EQ(copy->getAttributes("again"), inner);
                 EXPECT_NE(inner, copy.get());
                 EXPECT_NE(inner, &root);
                 EXPECT_EQ(inner->getIntValue("n"), 1);
                 for (const char* name : {"self", "again"}) {
                     FAttributes* standIn = inner->getAttributes(name);
                     ASSERT_TRUE(standIn) << name;
                     EXPECT_NE(standIn, &root) << name;
                     EXPECT_EQ(standIn->countAttributes(), 0) << name;
                 }
                 return;
             }
             FAttributes* innermost = innermostOfSharedChain(copy.get(), kDepth);
             ASSERT_TRUE(innermost);
             EXPECT_NE(innermost, innermostOfSharedChain(&root, kDepth));
             EXPECT_EQ(innermost->getIntValue("leaf"), 7);
         }},
    };
    for (const Tree& tree : trees) {
        auto root = tree.holdsItself ? setHoldingItself() : readArchivedSet(setsHeldTwice(kDepth));
        ASSERT_TRUE(root) << tree.name;
        if (tree.holdsItself) {
            ASSERT_EQ(root->getAttributes("self"), root.get());
        }
        for (const Walk& walk : walks) {
            SCOPED_TRACE(std::string(tree.name) + ", " + walk.name);
            walk.check(*root, tree.holdsItself);
        }
        // The set's references to itself would keep it alive.
        root->removeAttribute("self");
        root->removeAttribute("again");
    }
}

TEST(FAttributesSharing, SetsSharedAFewTimesAreWrittenOncePerNameAsBefore)
{
    // A chain shared on 4 levels, and one set held under 200 names, go out as the same trees
    // without sharing; the clone keeps the sharing.
    auto chain = readArchivedSet(setsHeldTwice(4));
    ASSERT_TRUE(chain);
    auto plainChain = unsharedTree(4);
    auto held = newSet();
    auto plainHeld = newSet();
    auto shared = newSet();
    ASSERT_TRUE(shared->setInt("x", 3));
    for (int32_t i = 0; i < 200; ++i) {
        const std::string name = "m" + std::to_string(i);
        shared->addRef();
        ASSERT_TRUE(held->setObject(name.c_str(), shared.get(), true));
        auto own = newSet();
        ASSERT_TRUE(own->setInt("x", 3));
        ASSERT_TRUE(plainHeld->setObject(name.c_str(), own.detach(), true));
    }
    struct Case
    {
        FAttributes* sharing;
        FAttributes* plain;
    };
    for (const Case& c : {Case{chain.get(), plainChain.get()}, Case{held.get(), plainHeld.get()}}) {
        EXPECT_EQ(writeBinary(*c.sharing), writeBinary(*c.plain));
        EXPECT_EQ(writeXml(*c.sharing), writeXml(*c.plain));
    }
    auto chainCopy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(chain->clone()));
    FAttributes* innermost = innermostOfSharedChain(chainCopy.get(), 4);
    ASSERT_TRUE(innermost);
    EXPECT_EQ(innermost->getIntValue("leaf"), 7);
    auto heldCopy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(held->clone()));
    FAttributes* first = heldCopy->getAttributes("m0");
    ASSERT_TRUE(first);
    EXPECT_NE(first, shared.get());
    EXPECT_EQ(heldCopy->getAttributes("m199"), first);
    EXPECT_EQ(first->getIntValue("x"), 3);
}

TEST(FAttributesSharing, ObjectsStoringManySubSetsEachAreWrittenWhole)
{
    // The sets an object stores into are released once its record is written. The next object's
    // sets could then take the same addresses and, counted as sets met before, made the write
    // fail past its bound though nothing was shared.
    constexpr int64_t kObjects = 64;
    auto set = newSet();
    for (int64_t k = 0; k < kObjects; ++k)
        ASSERT_TRUE(set->addObject("objects", new TestSegments(k), true));
    struct Format
    {
        const char* name;
        std::string (*write)(FAttributes& set);
        bool (*read)(const std::string& written, FAttributes& set);
    };
    const Format formats[] = {
        {"binary", &writeBinary, &readBinary},
        {"xml", [](FAttributes& set) { return writeXml(set); },
         [](const std::string& written, FAttributes& set) { return readXml(written, set); }},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        auto back = newSet();
        ASSERT_TRUE(format.read(format.write(*set), *back));
        for (int64_t k = 0; k < kObjects; ++k) {
            auto object = IPtr<CmObject>::adopt(back->getNextObject("objects", "TestSegments"));
            ASSERT_TRUE(object) << k;
            EXPECT_EQ(static_cast<TestSegments*>(object.get())->base, k);
        }
    }
}

TEST(FAttributesSharing, AValueClonedInsideASetCloneCopiesItsOwnSets)
{
    // The value's clone of a set the tree also holds got the tree's copy of it, shared with the
    // tree instead of its own.
    // The sets inside the value's copy are its own as well.
    auto shared = newSet();
    ASSERT_TRUE(shared->setInt("x", 5));
    auto inner = newSet();
    ASSERT_TRUE(inner->setInt("y", 6));
    ASSERT_TRUE(shared->setObject("inner", inner.detach(), true));
    auto root = newSet();
    shared->addRef();
    ASSERT_TRUE(root->setObject("set", shared.get(), true));
    ASSERT_TRUE(root->setObject("value", new TestSetHolder(shared.get()), true));
    auto copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(root->clone()));
    ASSERT_TRUE(copy);
    FAttributes* treeCopy = copy->getAttributes("set");
    ASSERT_TRUE(treeCopy);
    auto* holder = static_cast<TestSetHolder*>(copy->find("value")->getObject());
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->set);
    EXPECT_NE(holder->set.get(), shared.get());
    EXPECT_NE(holder->set.get(), treeCopy);
    EXPECT_EQ(holder->set->getIntValue("x"), 5);
    EXPECT_EQ(treeCopy->getIntValue("x"), 5);
    FAttributes* treeInner = treeCopy->getAttributes("inner");
    FAttributes* valueInner = holder->set->getAttributes("inner");
    ASSERT_TRUE(treeInner && valueInner);
    EXPECT_NE(treeInner, valueInner);
    EXPECT_NE(valueInner, shared->getAttributes("inner"));
    EXPECT_EQ(valueInner->getIntValue("y"), 6);
}

TEST(FAttributesSharing, ASetHeldBothAsAnAttributeAndInAnObjectListOnEveryLevelIsCopiedOnce)
{
    // The set copy and the object lists' copies kept tables of their own: each level's set was
    // copied once for the attribute and once for the list, and each entry of a list started a
    // fresh copy of the tree below it.
    constexpr int32_t kDepth = 20;
    auto root = newSet();
    std::vector<FAttributes*> originals{root.get()};
    for (int32_t k = 0; k < kDepth; ++k) {
        auto below = newSet();
        ASSERT_TRUE(below->setInt("level", k + 1));
        // One reference for the attribute and one for the entry of the owning list.
        below->addRef();
        below->addRef();
        ASSERT_TRUE(originals.back()->setObject("set", below.get(), true));
        ASSERT_TRUE(originals.back()->addObject("sets", below.get(), true));
        originals.push_back(below.get());
    }

    auto copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(root->clone()));
    ASSERT_TRUE(copy);
    // Every set reachable from the copy, through either holder.
    std::set<const FAttributes*> reached;
    std::vector<const FAttributes*> pending{copy.get()};
    while (!pending.empty()) {
        const FAttributes* set = pending.back();
        pending.pop_back();
        if (!reached.insert(set).second)
            continue;
        if (FAttributes* held = set->getAttributes("set"))
            pending.push_back(held);
        const FStringIDAttribute* sets = set->find("sets");
        if (sets && sets->getObject() && sets->getObject()->isTypeOf("FObjectList", true)) {
            auto* list = static_cast<FObjectList*>(sets->getObject());
            for (int32_t i = 0; i < list->count(); ++i)
                pending.push_back(static_cast<const FAttributes*>(list->at(i)));
        }
    }
    EXPECT_EQ(reached.size(), size_t(kDepth + 1));

    const FAttributes* copied = copy.get();
    for (int32_t k = 0; k < kDepth; ++k) {
        FAttributes* held = copied->getAttributes("set");
        ASSERT_TRUE(held) << k;
        const FStringIDAttribute* sets = copied->find("sets");
        ASSERT_TRUE(sets && sets->getObject() && sets->getObject()->isTypeOf("FObjectList", true)) << k;
        auto* list = static_cast<FObjectList*>(sets->getObject());
        ASSERT_EQ(list->count(), 1) << k;
        EXPECT_EQ(list->at(0), held) << k;
        EXPECT_NE(held, originals[size_t(k) + 1]) << k;
        EXPECT_EQ(held->getIntValue("level"), k + 1) << k;
        copied = held;
    }
}

TEST(FAttributesSharing, SetsHeldTwiceInObjectListsOnEveryLevelAreCopiedOnce)
{
    // Each set in an object list was copied apart from the tree, once per entry: a chain of
    // lists holding the set below twice, as old object lists read back, doubled the copies on
    // every level (2^depth, never ending for a deep file). A value in such a list that is not a
    // set still copies its own sets.
    constexpr int32_t kDepth = 16;
    auto shared = newSet();
    ASSERT_TRUE(shared->setInt("x", 5));
    auto root = newSet();
    FAttributes* level = root.get();
    for (int32_t k = 0; k < kDepth; ++k) {
        auto below = newSet();
        // One reference for each entry of the owning list.
        below->addRef();
        below->addRef();
        ASSERT_TRUE(level->addObject("sets", below.get(), true) && level->addObject("sets", below.get(), true));
        level = below.get();
    }
    ASSERT_TRUE(level->setInt("leaf", 7));
    shared->addRef();
    ASSERT_TRUE(root->setObject("set", shared.get(), true));
    ASSERT_TRUE(root->addObject("values", new TestSetHolder(shared.get()), true));

    auto copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(root->clone()));
    ASSERT_TRUE(copy);
    FAttributes* copied = copy.get();
    for (int32_t k = 0; k < kDepth; ++k) {
        const FStringIDAttribute* sets = copied->find("sets");
        ASSERT_TRUE(sets && sets->getObject() && sets->getObject()->isTypeOf("FObjectList", true)) << k;
        auto* list = static_cast<FObjectList*>(sets->getObject());
        ASSERT_EQ(list->count(), 2) << k;
        ASSERT_TRUE(list->at(0)->isTypeOf("FAttributes", true)) << k;
        EXPECT_EQ(list->at(0), list->at(1)) << k;
        copied = static_cast<FAttributes*>(list->at(0));
    }
    EXPECT_EQ(copied->getIntValue("leaf"), 7);
    EXPECT_NE(copied, level);

    FAttributes* treeCopy = copy->getAttributes("set");
    ASSERT_TRUE(treeCopy);
    const FStringIDAttribute* values = copy->find("values");
    ASSERT_TRUE(values && values->getObject());
    auto* holder = static_cast<TestSetHolder*>(static_cast<FObjectList*>(values->getObject())->at(0));
    ASSERT_TRUE(holder && holder->set);
    EXPECT_NE(holder->set.get(), shared.get());
    EXPECT_NE(holder->set.get(), treeCopy);
    EXPECT_EQ(holder->set->getIntValue("x"), 5);
}

TEST(FAttributesReset, EveryListOfTheTreeIsRewoundButEntriesOfObjectListsAreNot)
{
    auto root = newSet();
    auto sub = newSet();
    auto first = newSet();
    auto second = newSet();
    auto listed = newSet();
    ASSERT_TRUE(root->addInt("ints", 1) && root->addInt("ints", 2));
    ASSERT_TRUE(sub->addFloat("floats", 1.5) && sub->addFloat("floats", 2.5));
    ASSERT_TRUE(first->addString16("texts", u"one", true) && first->addString16("texts", u"two", true));
    ASSERT_TRUE(second->addInt("ints", 3) && second->addInt("ints", 4));
    ASSERT_TRUE(listed->addInt("ints", 5) && listed->addInt("ints", 6));
    ASSERT_TRUE(root->setObject("sub", sub.get(), false));
    ASSERT_TRUE(root->addSubAttributes("members", first.get()) && root->addSubAttributes("members", second.get()));
    first->addRef();
    second->addRef();
    ASSERT_TRUE(root->addObject("objects", listed.get(), true));
    listed->addRef();

    int64_t integer = 0;
    double real = 0;
    String text;
    ASSERT_TRUE(root->getNextInt64("ints", integer));
    ASSERT_TRUE(sub->getNextDouble("floats", real));
    ASSERT_TRUE(first->getNextString("texts", text));
    ASSERT_TRUE(second->getNextInt64("ints", integer));
    ASSERT_TRUE(listed->getNextInt64("ints", integer));
    IPtr<FAttributes> taken = IPtr<FAttributes>::adopt(root->getNextSubAttributes("members"));
    ASSERT_EQ(taken.get(), first.get());

    root->resetReadPositions();
    ASSERT_TRUE(root->getNextInt64("ints", integer));
    EXPECT_EQ(integer, 1);
    ASSERT_TRUE(sub->getNextDouble("floats", real));
    EXPECT_EQ(real, 1.5);
    String again;
    ASSERT_TRUE(first->getNextString("texts", again));
    EXPECT_EQ(again.compare(ConstString(u"one")), 0);
    ASSERT_TRUE(second->getNextInt64("ints", integer));
    EXPECT_EQ(integer, 3);
    taken = IPtr<FAttributes>::adopt(root->getNextSubAttributes("members"));
    EXPECT_EQ(taken.get(), first.get());
    ASSERT_TRUE(listed->getNextInt64("ints", integer));
    EXPECT_EQ(integer, 6);
}

// Keyed lists.

TEST(FAttributeList, SectionsStoreAndRestoreNameKeyedValues)
{
    FAttributeList list;
    list.setInt("b", 2);
    list.setString8("a", "text", true);
    list.setFloat("transient", 1, FAttributeValue::kCreateTransient);
    auto set = newSet();
    EXPECT_TRUE(set->storeAttributeList(list, nullptr));
    FAttributes* section = set->getAttributes("Additional Attributes");
    ASSERT_TRUE(section);
    EXPECT_EQ(section->countAttributes(), 2);
    EXPECT_FALSE(section->hasAttribute("transient"));

    FAttributeList kept;
    kept.setInt("b", 99);
    EXPECT_TRUE(set->restoreAttributeList(kept, nullptr, true));
    EXPECT_EQ(kept.find("b")->getInt(), 99);
    EXPECT_STREQ(kept.find("a")->getString8(), "text");
    FAttributeList none;
    EXPECT_FALSE(set->restoreAttributeList(none, "Missing", false));
}

TEST(FAttributeList, IdentifierKeysAreFourCharacterCodesOrDecimal)
{
    FAttributeList list;
    const uint32_t code = uint32_t('A') | uint32_t('B') << 8 | uint32_t('C') << 16 | uint32_t('D') << 24;
    const uint32_t high = 0x80000001u;
    list.setIntByID(code, 1);
    list.setIntByID(high, 2);
    list.setIntByID('A', 3);
    auto set = newSet();
    set->storeIntKeyedList(list, "S");
    FAttributes* section = set->getAttributes("S");
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getIntValue("ABCD"), 1);
    EXPECT_EQ(section->getIntValue("IntID:2147483649"), 2);
    EXPECT_EQ(section->getIntValue("A"), 3);
    FAttributeList back;
    EXPECT_TRUE(set->restoreIntKeyedList(back, "S", false));
    ASSERT_TRUE(back.findByID(code));
    EXPECT_EQ(back.findByID(code)->getInt(), 1);
    ASSERT_TRUE(back.findByID(high));
    EXPECT_EQ(back.findByID(high)->getInt(), 2);
    ASSERT_TRUE(back.findByID('A'));
    EXPECT_EQ(back.findByID('A')->getInt(), 3);
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

TEST(FAttributesXmlArchive, LineBuffersComeFromThePoolAndTheArchiveEmptiesIt)
{
    FBufferPool::global().trim(0);
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("Count", 3);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        ASSERT_TRUE(archive.writeAttributes("Settings", *set));
        EXPECT_EQ(FBufferPool::global().total(), 1) << "the line buffer went back to the pool";
        ASSERT_TRUE(archive.writeAttributes("Settings", *set));
        EXPECT_EQ(FBufferPool::global().total(), 1) << "and was taken from it again";
    }
    EXPECT_EQ(FBufferPool::global().total(), 0);
}

} // namespace
} // namespace vorn
