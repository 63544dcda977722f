// Tests of the compact object archive: the record layout, shared objects and class records,
// back-references, versions, and damaged, truncated, lying and hostile streams.
#include "collect/cmcompactarchive.h"

#include "attributetest.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "streamprobe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorn {
namespace {

using test::bytesOf;
using test::streamOf;

constexpr int32_t kFailingValue = -12345;

// A registered class with a number and one child object, written as an archive record. A
// node whose number is kFailingValue refuses to read itself.
class ArchiveNode : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(ArchiveNode, CmObject)

    explicit ArchiveNode(int32_t value = 0) : value(value) { ++alive; }

    // The number comes first and the child record follows directly, the order readBinary() relies
    // on. sharedChild decides whether a child met again becomes a back-reference or is written out
    // in full.
    bool writeBinary(CmStreamContext& archive) const override
    {
        return archive.getStreamer().writeInt32(value) && archive.writeObject(child, sharedChild);
    }
    bool readBinary(CmStreamContext& archive) override
    {
        // The archive reports the class record's version while the object is being read and 0
        // again once the outermost read is over, so it has to be picked up here.
        versionSeen = archive.getVersion();
        if (!archive.getStreamer().readInt32(value) || value == kFailingValue)
            return false;
        child = IPtr<CmObject>::adopt(archive.readObject(nullptr, true));
        // Only a failed stream makes the node fail. A child refused with kUnknownObject leaves the
        // node readable with a null child, and some tests below depend on that difference.
        return archive.getResult() != CmStreamContext::kStreamFailed;
    }

    int32_t value;
    IPtr<CmObject> child;
    bool sharedChild = true;
    int16_t versionSeen = -1;
    // Counts the nodes in existence across all tests and is not reset between them, so a node
    // leaked by one test also fails the tear-down of those that follow.
    static int32_t alive;

protected:
    // Protected, so test code cannot delete a node or put one on the stack; nodes end through
    // release(), as the archive's objects do.
    ~ArchiveNode() override { --alive; }
};

int32_t ArchiveNode::alive = 0;

FUnknown* createNode() { return static_cast<CmObject*>(new ArchiveNode); }

// Differs from both the -1 that versionSeen starts with and the 0 the archive reports outside an
// object, so a version that got lost on the way is noticed.
constexpr int16_t kNodeVersion = 3;
MetaClass ArchiveNode::metaClass("ArchiveNode", createNode, nullptr, &CmObject::metaClass, kNodeVersion);

IPtr<ArchiveNode> newNode(int32_t value) { return IPtr<ArchiveNode>::adopt(new ArchiveNode(value)); }

// Little-endian bytes of archive records, built by hand.
class Bytes
{
public:
    Bytes& int32(int32_t value)
    {
        // The conversion to unsigned keeps the shift well defined for negative numbers. 7 becomes
        // 07 00 00 00 and -1 becomes FF FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    Bytes& int16(int16_t value)
    {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(uint16_t(value) >> 8));
        return *this;
    }
    Bytes& name(const char* text)
    {
        // The length counts the terminating zero, which is stored as well: "ArchiveNode" has 11
        // letters, so 12 is written and 12 bytes follow.
        const auto n = int32_t(std::strlen(text) + 1);
        int32(n);
        bytes.insert(bytes.end(), text, text + n);
        return *this;
    }
    // A class record of ArchiveNode.
    Bytes& nodeClass() { return int32(-1).name("ArchiveNode").int16(kNodeVersion); }

    std::vector<uint8_t> bytes;
};

// Reads one number and, as most readers do, fails when the archive holds an error at its end.
class StrictNode : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(StrictNode, CmObject)
    bool readBinary(CmStreamContext& archive) override
    {
        // The second condition fails the object if an earlier refusal is still visible while it is
        // being read. The archive therefore has to present a clean result for the duration of the
        // read.
        return archive.getStreamer().readInt32(value) && archive.getResult() == 0;
    }
    int32_t value = 0;
};

MetaClass StrictNode::metaClass("StrictNode", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new StrictNode)); },
                                nullptr, &CmObject::metaClass);

std::vector<uint8_t> write(const std::vector<const CmObject*>& objects, bool shared = true)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The archive lives in its own block, so it has ended and let go of the objects it held
        // before the bytes are taken from the stream.
        CmCompactObjectArchive archive(*stream, CmStreamContext::kWriting);
        for (const CmObject* object : objects)
            EXPECT_TRUE(archive.writeObject(object, shared));
    }
    return bytesOf(*stream);
}

class CmCompactObjectArchiveTest : public ::testing::Test
{
protected:
    // Runs after the test body has returned, when its local pointers and archives are gone. A node
    // still counted here was leaked or is caught in a cycle.
    void TearDown() override { EXPECT_EQ(ArchiveNode::alive, 0) << "every node read or made is released"; }
};

TEST_F(CmCompactObjectArchiveTest, WritesTheSpecifiedRecords)
{
    IPtr<ArchiveNode> a = newNode(7);
    IPtr<ArchiveNode> b = newNode(8);
    // Records are numbered from 1 as they are written: the class is 1 and a is 2. A known class is
    // referred to by its number with the top bit set, so b starts with 0x80000001, while the
    // second a is just the number 2. A class met for the first time starts with -1, its name and
    // its version.
    const std::vector<uint8_t> bytes = write({a, nullptr, b, a});
    const std::vector<uint8_t> expected = Bytes()
                                              .nodeClass()
                                              .int32(7)
                                              .int32(0) // a's child
                                              .int32(0) // the null object
                                              .int32(int32_t(0x80000001u))
                                              .int32(8)
                                              .int32(0)
                                              .int32(2) // a again: its record number
                                              .bytes;
    EXPECT_EQ(bytes, expected);
}

TEST_F(CmCompactObjectArchiveTest, SharedObjectsComeBackAsOneObject)
{
    IPtr<ArchiveNode> a = newNode(7);
    IPtr<FMemoryStream> stream = streamOf(write({a, a}));
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<CmObject> first = IPtr<CmObject>::adopt(archive.readObject("ArchiveNode", true));
    // The second read returns the same object with a reference of its own, so both results are
    // adopted and both are released.
    IPtr<CmObject> second = IPtr<CmObject>::adopt(archive.readObject("ArchiveNode", true));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(static_cast<ArchiveNode*>(first.get())->value, 7);
    EXPECT_EQ(static_cast<ArchiveNode*>(first.get())->versionSeen, kNodeVersion);
    // The node saw version 3 during its read; outside a read the archive must be back at 0.
    EXPECT_EQ(archive.getVersion(), 0);
    EXPECT_EQ(archive.getResult(), 0);
}

TEST_F(CmCompactObjectArchiveTest, UnsharedObjectsAreWrittenEachTime)
{
    IPtr<ArchiveNode> a = newNode(5);
    // Without sharing, the object's data is repeated, but the class record is still written once:
    // the second copy starts with 0x80000001 and then gives 5 and the null child again.
    const std::vector<uint8_t> bytes = write({a, a}, false);
    const std::vector<uint8_t> expected =
        Bytes().nodeClass().int32(5).int32(0).int32(int32_t(0x80000001u)).int32(5).int32(0).bytes;
    EXPECT_EQ(bytes, expected);

    IPtr<FMemoryStream> stream = streamOf(bytes);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<CmObject> first = IPtr<CmObject>::adopt(archive.readObject(nullptr, false));
    IPtr<CmObject> second = IPtr<CmObject>::adopt(archive.readObject(nullptr, false));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
}

TEST_F(CmCompactObjectArchiveTest, GraphsWithSharedChildrenSurvive)
{
    IPtr<ArchiveNode> leaf = newNode(1);
    IPtr<ArchiveNode> left = newNode(2);
    IPtr<ArchiveNode> right = newNode(3);
    left->child = leaf.get();
    right->child = leaf.get();
    // Left brings the leaf along in full. When right is written the leaf is already known, so
    // right's child is a back-reference, and reading must give both parents one and the same leaf.
    IPtr<FMemoryStream> stream = streamOf(write({left, right}));

    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<ArchiveNode> l = IPtr<ArchiveNode>::adopt(static_cast<ArchiveNode*>(archive.readObject("ArchiveNode")));
    IPtr<ArchiveNode> r = IPtr<ArchiveNode>::adopt(static_cast<ArchiveNode*>(archive.readObject("ArchiveNode")));
    ASSERT_TRUE(l && r);
    ASSERT_TRUE(l->child);
    EXPECT_EQ(l->child.get(), r->child.get());
    EXPECT_EQ(static_cast<ArchiveNode*>(l->child.get())->value, 1);
}

TEST_F(CmCompactObjectArchiveTest, WritingACycleFails)
{
    IPtr<ArchiveNode> loop = newNode(4);
    // The shortest cycle, a node that is its own child. The pair below closes its cycle one level
    // further down, so checking an object against its direct parent alone would not be enough.
    loop->child = loop.get();
    IPtr<ArchiveNode> outer = newNode(5);
    IPtr<ArchiveNode> inner = newNode(6);
    outer->child = inner.get();
    inner->child = outer.get();
    for (const ArchiveNode* root : {loop.get(), outer.get()}) {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        CmCompactObjectArchive archive(*stream, CmStreamContext::kWriting);
        EXPECT_FALSE(archive.writeObject(root, true)) << root->value;
    }
    // Nodes in a cycle keep each other alive. Clearing one link in each cycle lets the local
    // pointers release the nodes; without this the tear-down would find three of them left.
    loop->child = nullptr;
    inner->child = nullptr;
}

TEST_F(CmCompactObjectArchiveTest, ABackReferenceToAnObjectStillBeingReadIsRefused)
{
    // Record 1 is the class, record 2 the object, whose data refers to record 2.
    IPtr<FMemoryStream> stream = streamOf(Bytes().nodeClass().int32(4).int32(2).bytes);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<ArchiveNode> node = IPtr<ArchiveNode>::adopt(static_cast<ArchiveNode*>(archive.readObject("ArchiveNode")));
    ASSERT_TRUE(node);
    // The node itself is still returned, because its readBinary() treats only a failed stream as
    // an error. The refused child shows up as null and as the archive's result.
    EXPECT_EQ(node->child.get(), nullptr);
    EXPECT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject);
    // Changes nothing when the checks above hold. If the node had been given itself as child, this
    // would break the cycle so that it can still be released.
    node->child = nullptr;
}

TEST_F(CmCompactObjectArchiveTest, AContainerCannotBeMadeToHoldItself)
{
    // A list in mode 2 whose one item is a reference back to the list.
    const std::vector<uint8_t> bytes =
        Bytes().int32(-1).name("CmLinkedList").int16(CmLinkedList::metaClass.version).int16(2).int32(1).int32(2).bytes;
    IPtr<FMemoryStream> stream = streamOf(bytes);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    // Kept as a plain pointer because a list that held itself would not go away by releasing this
    // one reference.
    CmObject* list = archive.readObject("CmLinkedList");
    EXPECT_EQ(list, nullptr);
    // Unlike the node in the test above, the list fails as a whole when its item is refused, so
    // the result is kStreamFailed and not kUnknownObject.
    EXPECT_EQ(archive.getResult(), CmStreamContext::kStreamFailed);
    // Entered only if the refusal did not happen: emptying the list first drops its reference to
    // itself, and then the release can destroy it.
    if (list) {
        static_cast<CmLinkedList*>(list)->removeAll();
        list->release();
    }
}

TEST_F(CmCompactObjectArchiveTest, ContainersOfStringsRoundTrip)
{
    IPtr<CmLinkedList> list = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    // Set before the strings are added, so that the list takes over the references that new
    // created; nothing else here releases them.
    list->setOwnership(CmContainer::kTakesOver);
    list->add(new CmString("one"));
    list->add(new CmString(u"zw\u00f6lf"));
    IPtr<FMemoryStream> stream = streamOf(write({list}));

    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<CmObject> read = IPtr<CmObject>::adopt(archive.readObject("CmLinkedList"));
    ASSERT_TRUE(read);
    auto* copy = static_cast<CmLinkedList*>(read.get());
    ASSERT_EQ(copy->count(), 2);
    // The second string contains a character outside ASCII, so this also shows that the text is
    // not narrowed on its way through the stream.
    EXPECT_EQ(static_cast<CmString*>(copy->at(1))->compare(ConstString(u"zw\u00f6lf")), 0);
}

TEST_F(CmCompactObjectArchiveTest, AnArrayOfPlainPointersReleasesTheItemsItRead)
{
    IPtr<CmArray> array = IPtr<CmArray>::adopt(new CmArray);
    // In this mode the array keeps bare pointers and takes no references. The test is about who
    // releases items that nobody but the archive and the array knows of, so the mode is checked
    // first.
    ASSERT_EQ(array->getOwnership(), CmContainer::kHoldsPlain);
    IPtr<ArchiveNode> a = newNode(1);
    IPtr<ArchiveNode> b = newNode(2);
    array->add(a.get());
    array->add(b.get());
    IPtr<FMemoryStream> stream = streamOf(write({array}));
    // The array goes before the nodes because it holds plain pointers to them. After the three
    // assignments the count must be 0, so any node found later was made by reading.
    array = nullptr;
    a = nullptr;
    b = nullptr;
    ASSERT_EQ(ArchiveNode::alive, 0);

    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<CmObject> read = IPtr<CmObject>::adopt(archive.readObject("CmArray"));
    ASSERT_TRUE(read);
    auto* copy = static_cast<CmArray*>(read.get());
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(static_cast<ArchiveNode*>(copy->at(1))->value, 2);
    // The fixture's tear-down finds no node left once the array and the archive are gone.
}

TEST_F(CmCompactObjectArchiveTest, UnknownClassesAndObjectsGiveMinus99)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* className;
    };
    const Case cases[] = {
        {Bytes().int32(-1).name("NoSuchClassAnywhere").int16(0).int32(1).bytes, nullptr},
        {Bytes().int32(5).bytes, nullptr},                              // no such record
        {Bytes().int32(int32_t(0x80000009u)).int32(1).bytes, nullptr},  // no such class record
        {Bytes().int32(int32_t(0x80000000u)).bytes, nullptr},           // entry 0 is no class
        {Bytes().nodeClass().int32(1).int32(0).int32(1).bytes, nullptr}, // 1 is a class record
        {Bytes().nodeClass().int32(1).int32(0).bytes, "CmString"},      // mismatching class
    };
    for (const Case& c : cases) {
        IPtr<FMemoryStream> stream = streamOf(c.bytes);
        CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
        // The object stays a plain pointer because the fifth case replaces it with the result of a
        // second read.
        CmObject* object = archive.readObject(c.className);
        if (!c.className && object) {
            // The fifth case reads a good node first, then the bad back-reference.
            object->release();
            object = archive.readObject(nullptr);
        }
        // The number in the message counts from 0, so the fifth case is reported as 4.
        EXPECT_EQ(object, nullptr) << int(&c - cases);
        EXPECT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject) << int(&c - cases);
        // Releases an object that was returned against expectation, so that the failure is not
        // reported a second time as a leak.
        if (object)
            object->release();
    }
}

TEST_F(CmCompactObjectArchiveTest, BackReferencesCheckTheClass)
{
    IPtr<ArchiveNode> a = newNode(1);
    IPtr<FMemoryStream> stream = streamOf(write({a, a, a}));
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<CmObject> first = IPtr<CmObject>::adopt(archive.readObject("ArchiveNode"));
    ASSERT_TRUE(first);
    // A back-reference is checked against the requested class just like a new object. The refused
    // number has been consumed all the same, so the next read finds the third record.
    EXPECT_EQ(archive.readObject("CmString"), nullptr);
    EXPECT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject);
    // A base class is accepted as the requested class: ArchiveNode derives from CmObject.
    IPtr<CmObject> third = IPtr<CmObject>::adopt(archive.readObject("CmObject"));
    EXPECT_EQ(third.get(), first.get());
    EXPECT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject); // the refusal stays
}

TEST_F(CmCompactObjectArchiveTest, ARefusedObjectStaysTheResultWhileTheObjectsAfterItAreRead)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* className;
    };
    // Each refused record ends where the next record starts.
    const Case cases[] = {
        {"back-reference to nothing", Bytes().int32(5).bytes, nullptr},
        {"class reference to nothing", Bytes().int32(int32_t(0x80000009u)).bytes, nullptr},
        {"unknown class without data", Bytes().int32(-1).name("NoSuchClassAnywhere").int16(0).bytes, nullptr},
        {"object of another class", Bytes().nodeClass().int32(1).int32(0).bytes, "CmString"},
    };
    // Carries its class record in full, and so does the second copy below. It therefore refers to
    // no record number, and the same bytes fit after each refused record, however many records
    // that one has added.
    const std::vector<uint8_t> strict = Bytes().int32(-1).name("StrictNode").int16(0).int32(31).bytes;
    // An object's data has no length in the stream, so an unknown class cannot be skipped over.
    // That is why that case stops after the version, which lets the next record start where the
    // reader stands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refused record, then twice a good object and a null record.
        std::vector<uint8_t> bytes = c.bytes;
        for (int i = 0; i < 2; ++i) {
            bytes.insert(bytes.end(), strict.begin(), strict.end());
            bytes.insert(bytes.end(), {0, 0, 0, 0});
        }
        IPtr<FMemoryStream> stream = streamOf(bytes);
        ErrorLog log;
        CmCompactObjectArchive archive(*stream, CmStreamContext::kReading, &log);
        EXPECT_EQ(archive.readObject(c.className), nullptr);
        ASSERT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject);
        // The refusal is reported to the listener once, when it happens. The later check for the
        // same size shows that bringing the result back after a good object is not reported as a
        // new error.
        ASSERT_EQ(log.codes.size(), 1u);
        // The good object is read against a clean result; the refusal before it is the result
        // after it, and after a null record too, and the listener is not told of it again.
        IPtr<CmObject> second = IPtr<CmObject>::adopt(archive.readObject("StrictNode"));
        ASSERT_TRUE(second);
        EXPECT_EQ(static_cast<StrictNode*>(second.get())->value, 31);
        EXPECT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject);
        EXPECT_EQ(archive.readObject(nullptr), nullptr);
        EXPECT_EQ(archive.getResult(), CmCompactObjectArchive::kUnknownObject);
        EXPECT_EQ(log.codes.size(), 1u);
        // A reader that recovers from the refusal clears it, and the next good object leaves no error.
        archive.clearResult();
        IPtr<CmObject> third = IPtr<CmObject>::adopt(archive.readObject("StrictNode"));
        EXPECT_TRUE(third);
        EXPECT_EQ(archive.getResult(), 0);
        EXPECT_EQ(archive.readObject(nullptr), nullptr);
        EXPECT_EQ(archive.getResult(), 0);
        // Ending exactly at the end of the stream shows that the refused record and the four after
        // it were consumed to the byte.
        EXPECT_EQ(stream->tell(), stream->getSize());
    }
}

TEST_F(CmCompactObjectArchiveTest, BackReferencesReachObjectsTheFirstReaderLetGo)
{
    IPtr<ArchiveNode> a = newNode(6);
    IPtr<FMemoryStream> stream = streamOf(write({a, a}));
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    CmObject* first = archive.readObject("ArchiveNode");
    ASSERT_NE(first, nullptr);
    // Gives up the reader's only reference. The node must survive in the archive, which keeps a
    // reference to what it has read, or the back-reference below would lead to a destroyed object.
    first->release();
    IPtr<CmObject> second = IPtr<CmObject>::adopt(archive.readObject("ArchiveNode"));
    ASSERT_TRUE(second);
    EXPECT_EQ(static_cast<ArchiveNode*>(second.get())->value, 6);
}

TEST_F(CmCompactObjectArchiveTest, WrittenSharedObjectsAreHeldUntilTheArchiveGoes)
{
    IPtr<ArchiveNode> a = newNode(1);
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmCompactObjectArchive archive(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(archive.writeObject(a, true));
        // One reference is the test's and one is the archive's. Writing the same node unshared
        // afterwards must not add another, and the archive's reference goes when the block ends.
        EXPECT_EQ(a->getRefCount(), 2);
        ASSERT_TRUE(archive.writeObject(a, false));
        EXPECT_EQ(a->getRefCount(), 2);
    }
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(CmCompactObjectArchiveTest, NullRecordsReadAsNullWithoutError)
{
    IPtr<FMemoryStream> stream = streamOf(Bytes().int32(0).bytes);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    // A null return alone does not tell a null record from a failure; the result does, so callers
    // have to look at it.
    EXPECT_EQ(archive.getResult(), 0);
}

TEST_F(CmCompactObjectArchiveTest, EveryTruncationFailsCleanly)
{
    IPtr<ArchiveNode> root = newNode(1);
    IPtr<ArchiveNode> middle = newNode(2);
    // Three levels and two classes put cuts into class names, versions, numbers, back-references
    // to a class and string data.
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString("leaf text"));
    root->child = middle.get();
    middle->child = text.get();
    const std::vector<uint8_t> whole = write({root});

    // Starts at 0, an empty stream, and stops one byte short of the whole. Wherever the cut falls,
    // the failure has to pass up through every enclosing object, and the objects already made on
    // the way must be released.
    for (size_t n = 0; n < whole.size(); ++n) {
        IPtr<FMemoryStream> stream = streamOf(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(n)));
        CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
        CmObject* object = archive.readObject("ArchiveNode");
        EXPECT_EQ(object, nullptr) << n;
        EXPECT_EQ(archive.getResult(), CmStreamContext::kStreamFailed) << n;
        if (object)
            object->release();
        // -100 stays for the rest of the archive's life.
        EXPECT_EQ(archive.readObject(nullptr), nullptr);
        EXPECT_EQ(archive.getResult(), CmStreamContext::kStreamFailed);
    }

    // The same bytes uncut must read without error, which shows that the failures above come from
    // the cuts.
    IPtr<FMemoryStream> stream = streamOf(whole);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    IPtr<CmObject> object = IPtr<CmObject>::adopt(archive.readObject("ArchiveNode"));
    ASSERT_TRUE(object);
    EXPECT_EQ(archive.getResult(), 0);
}

TEST_F(CmCompactObjectArchiveTest, LyingNameLengthsAreRefused)
{
    // A length far beyond the data, a negative one and zero. Zero cannot be right because the
    // length includes the terminator, so even an empty name would have 1.
    const std::vector<uint8_t> cases[] = {
        Bytes().int32(-1).int32(0x7FFFFFFF).bytes,
        Bytes().int32(-1).int32(-5).bytes,
        Bytes().int32(-1).int32(0).bytes,
    };
    for (const auto& bytes : cases) {
        IPtr<FMemoryStream> stream = streamOf(bytes);
        CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
        EXPECT_EQ(archive.readObject(nullptr), nullptr);
        EXPECT_EQ(archive.getResult(), CmStreamContext::kStreamFailed);
    }
}

TEST_F(CmCompactObjectArchiveTest, ObjectsThatFailToReadAreDestroyedAndUnreachable)
{
    IPtr<FMemoryStream> stream = streamOf(Bytes().nodeClass().int32(kFailingValue).int32(0).bytes);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(archive.getResult(), CmStreamContext::kStreamFailed);
    // Checked while the archive still exists, so the archive must not have kept a reference to the
    // object that failed.
    EXPECT_EQ(ArchiveNode::alive, 0);
}

TEST_F(CmCompactObjectArchiveTest, DeepNestingFailsWithoutExhaustingTheStack)
{
    // Each node's child is the next node, 100000 deep: a few bytes per level.
    Bytes bytes;
    // Class record and first node; what follows stands in the place of that node's child. Each
    // further level adds eight bytes, a class reference and a number, so 100000 levels take about
    // 800 KB.
    bytes.nodeClass().int32(0);
    for (int32_t i = 1; i < 100000; ++i)
        bytes.int32(int32_t(0x80000001u)).int32(i);
    // The null child of the innermost node, which closes the whole chain.
    bytes.int32(0);
    IPtr<FMemoryStream> stream = streamOf(bytes.bytes);
    CmCompactObjectArchive archive(*stream, CmStreamContext::kReading);
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(archive.getResult(), CmStreamContext::kStreamFailed);

    Bytes shallow;
    shallow.nodeClass().int32(0);
    // Together with the first node this makes exactly kMaxNesting levels, the deepest chain that
    // must still be read.
    for (int32_t i = 1; i < CmCompactObjectArchive::kMaxNesting; ++i)
        shallow.int32(int32_t(0x80000001u)).int32(i);
    shallow.int32(0);
    IPtr<FMemoryStream> fits = streamOf(shallow.bytes);
    CmCompactObjectArchive reader(*fits, CmStreamContext::kReading);
    IPtr<CmObject> root = IPtr<CmObject>::adopt(reader.readObject(nullptr));
    EXPECT_TRUE(root);
    EXPECT_EQ(reader.getResult(), 0);
}

TEST_F(CmCompactObjectArchiveTest, WritingRefusesChainsTooDeep)
{
    std::vector<IPtr<ArchiveNode>> chain;
    // The limit is included, so the chain has kMaxNesting + 1 nodes: one too many when written
    // from the front and just enough from the second node on.
    for (int32_t i = 0; i <= CmCompactObjectArchive::kMaxNesting; ++i) {
        chain.push_back(newNode(i));
        if (i > 0)
            chain[size_t(i) - 1]->child = chain.back().get();
    }
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmCompactObjectArchive archive(*stream, CmStreamContext::kWriting);
        EXPECT_FALSE(archive.writeObject(chain.front(), true));
    }
    // A fresh archive, so nothing recorded during the failed attempt affects this one. Only the
    // return value matters here; the bytes are not read back.
    CmCompactObjectArchive archive(*stream, CmStreamContext::kWriting);
    EXPECT_TRUE(archive.writeObject(chain[1], true)); // exactly kMaxNesting deep
    // With the links cut, each node goes with its own entry in the vector. Otherwise, depending on
    // the order in which the entries are destroyed, one release could run recursively down the
    // whole chain.
    for (IPtr<ArchiveNode>& node : chain)
        node->child = nullptr;
}

TEST_F(CmCompactObjectArchiveTest, WrongDirectionAndNullClassFail)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmCompactObjectArchive reader(*stream, CmStreamContext::kReading);
    IPtr<ArchiveNode> node = newNode(1);
    // Using an archive against its direction is answered with false or null, in both directions,
    // and so is a null class when writing.
    EXPECT_FALSE(reader.writeObject(node, true));
    EXPECT_FALSE(reader.writeClass(&ArchiveNode::metaClass));
    CmCompactObjectArchive writer(*stream, CmStreamContext::kWriting);
    EXPECT_FALSE(writer.writeClass(nullptr));
    EXPECT_EQ(writer.readObject(nullptr), nullptr);
}

TEST(FPointer, OrdersByAddress)
{
    // Two elements of one array, because the language guarantees the order of their addresses; for
    // separate variables the expected -1 and 1 would be a matter of chance.
    int32_t values[2] = {};
    const FPointer low(&values[0]);
    const FPointer high(&values[1]);
    const FPointer same(&values[0]);
    EXPECT_EQ(low.compare(&high), -1);
    EXPECT_EQ(high.compare(&low), 1);
    EXPECT_EQ(low.compare(&same), 0);
    EXPECT_TRUE(low.isTypeOf("FPointer"));
    // The pointers above are local variables and are never released, but the clone comes with a
    // reference that must be given back. It equals the original because it holds the same address.
    CmObject* copy = low.clone();
    EXPECT_EQ(low.compare(copy), 0);
    copy->release();

    IPtr<FIndex> index = IPtr<FIndex>::adopt(new FIndex(42));
    IPtr<CmObject> indexCopy = IPtr<CmObject>::adopt(index->clone());
    EXPECT_EQ(static_cast<FIndex*>(indexCopy.get())->getIndex(), 42);
    EXPECT_TRUE(index->isTypeOf("FIndex"));
}

} // namespace
} // namespace vorn
