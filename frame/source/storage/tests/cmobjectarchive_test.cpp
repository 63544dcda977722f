// Tests of the binary object archive: record layout, class parts, shared objects and cycles,
// versions, damaged and hostile archives, and the file helpers.
#include "storage/cmobjectarchive.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fmemorystream.h"
#include "storage/tests/settingssandbox.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/fattrlist.h"
#include "collect/fbinaryattributes.h"
#include "collect/fmessage.h"
#include "stackthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A registered node with a number and child objects. A node whose number is kRefusedValue
// refuses to read itself; one whose number is kFailingWrite refuses to write itself; one whose
// number is kHolding reads its children as a reader that keeps them.
class OaNode : public CmObject
{
public:
    // Declares the static metaClass that is defined below the class. The archive finds the class
    // by the name registered there when it meets that name in a record.
    VORN_DECLARE_CMCLASS(OaNode, CmObject)

    static constexpr int32_t kRefusedValue = -777;
    static constexpr int32_t kFailingWrite = -778;
    static constexpr int32_t kHolding = -779;

    // The count goes up here and down in the destructor. Tests note it at their start and compare
    // it at their end, which shows a leaked node or one freed too early.
    explicit OaNode(int32_t value = 0) : value(value) { ++alive; }

    // The data is the value, the number of children and then one object record for each child, so
    // a node without children takes 8 bytes. A null child is written as a null record and still
    // counts. The flag "shared" of this node decides how its children are written, not how the
    // node itself is: with false, a child met twice is written out twice.
    bool writeBinary(CmStreamContext& archive) const override
    {
        if (value == kFailingWrite || !archive.getStreamer().writeInt32(value)
            || !archive.getStreamer().writeInt32(int32_t(children.size())))
            return false;
        for (const IPtr<CmObject>& child : children) {
            if (!archive.writeObject(child.get(), shared))
                return false;
        }
        return true;
    }
    // The value has to be read first, because it decides whether the node refuses itself and which
    // call reads its children. A child that is refused or of an unknown class comes back null and
    // is kept as a null entry, so the later children keep their index. Just a failed stream ends
    // the loop with false, as there is then no known place to read on from.
    bool readBinary(CmStreamContext& archive) override
    {
        // Noted before any child is read, while the archive's version is surely the one of this
        // node's own class record.
        versionSeen = archive.getVersion();
        int32_t count = 0;
        if (!archive.getStreamer().readInt32(value) || value == kRefusedValue
            || !archive.getStreamer().readInt32(count))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            // Both calls hand the caller a reference of its own, which adopt takes over. The
            // difference shows for a back-reference to an object whose reading is not finished:
            // readObject gives it out, which makes cycles possible, and readHeldObject refuses it.
            children.push_back(IPtr<CmObject>::adopt(value == kHolding ? archive.readHeldObject(nullptr)
                                                                       : archive.readObject(nullptr)));
            if (archive.getResult() == CmStreamContext::kStreamFailed)
                return false;
        }
        return true;
    }

    // The index has to exist, as at() throws otherwise, and the child has to be an OaNode or null,
    // since the cast is not checked.
    OaNode* child(size_t i) const { return static_cast<OaNode*>(children.at(i).get()); }

    int32_t value;
    std::vector<IPtr<CmObject>> children;
    bool shared = true;
    // Stays -1 until readBinary runs, which tells a node that was never read from one read with
    // version 0.
    int16_t versionSeen = -1;
    static int32_t alive;

protected:
    // Being protected, the destructor keeps nodes off the stack: they are made with new and go
    // with their last reference.
    ~OaNode() override { --alive; }
};

int32_t OaNode::alive = 0;
constexpr int16_t kNodeVersion = 4;
// The factory casts to CmObject first, so the FUnknown pointer it returns is the one of the
// CmObject base. The last argument is the version that goes into the class record and that
// getVersion gives while a node is read.
MetaClass OaNode::metaClass("OaNode", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new OaNode)); },
                            nullptr, &CmObject::metaClass, kNodeVersion);

// A three-level class chain without data of its own.
class OaA : public CmObject
{
public:
    // None of the three classes writes data, so their records end with a size of 0 and the archive
    // bytes consist of class entries and references alone.
    VORN_DECLARE_CMCLASS(OaA, CmObject)
};
class OaB : public OaA
{
public:
    VORN_DECLARE_CMCLASS(OaB, OaA)
};
class OaC : public OaB
{
public:
    VORN_DECLARE_CMCLASS(OaC, OaB)
};
// The versions 1, 2 and 3 differ along the chain, so a check on a version also tells which class
// it was taken from.
MetaClass OaA::metaClass("OaA", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new OaA)); }, nullptr,
                         &CmObject::metaClass, 1);
MetaClass OaB::metaClass("OaB", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new OaB)); }, nullptr,
                         &OaA::metaClass, 2);
MetaClass OaC::metaClass("OaC", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new OaC)); }, nullptr,
                         &OaB::metaClass, 3);

// Writes 8 bytes and reads only 4 of them back.
class OaShortReader : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(OaShortReader, CmObject)
    bool writeBinary(CmStreamContext& archive) const override
    {
        // The second word is left unread by readBinary, which still answers true. The archive
        // therefore has to find the next record by the size in this one and not by where the
        // reader stopped.
        return archive.getStreamer().writeInt32(1) && archive.getStreamer().writeInt32(2);
    }
    bool readBinary(CmStreamContext& archive) override
    {
        int32_t first = 0;
        return archive.getStreamer().readInt32(first);
    }
};
MetaClass OaShortReader::metaClass("OaShortReader",
                                   [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new OaShortReader)); },
                                   nullptr, &CmObject::metaClass);

// A new node starts with one reference, which adopt takes over without adding another. Where a
// test puts a node into a child list, IPtr's constructor adds the list's own reference.
IPtr<OaNode> node(int32_t value) { return IPtr<OaNode>::adopt(new OaNode(value)); }

// Little-endian archive bytes built by hand.
struct Bytes
{
    // The shift is done on the unsigned value, so negative tags come out as their two's complement
    // bytes: -2 gives FE FF FF FF.
    Bytes& int32(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    Bytes& int16(int16_t value)
    {
        data.push_back(uint8_t(value));
        data.push_back(uint8_t(uint16_t(value) >> 8));
        return *this;
    }
    // The length counts the closing zero. "OaA" is written as the length 4, the three letters and
    // a zero byte, 8 bytes together.
    Bytes& string(const char* text)
    {
        int32(int32_t(std::strlen(text) + 1));
        data.insert(data.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    // A class entry: the tag -1 is for the class of the object that follows, -2 for one of its
    // base classes. An entry takes 11 bytes plus the length of the name, so "CmObject" takes 19
    // and "OaNode" 17. The positions the tests work out by hand rest on these sizes.
    Bytes& entry(int32_t tag, const char* name, int16_t version) { return int32(tag).string(name).int16(version); }
    Bytes& bytes(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    int32_t size() const { return int32_t(data.size()); }
    std::vector<uint8_t> data;
};

// The stream is rewound because writing leaves it at its end, while a reader begins at the
// position the stream has when the archive is made.
IPtr<FMemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // An empty vector may have no data pointer, so nothing is written for it and the stream stays
    // empty.
    if (!bytes.empty())
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

std::vector<uint8_t> bytesOf(const FMemoryStream& stream)
{
    // A stream nothing was written to may have no data; that gives an empty vector. The stream's
    // position plays no part.
    const uint8_t* data = stream.getData();
    return data ? std::vector<uint8_t>(data, data + stream.getSize()) : std::vector<uint8_t>();
}

// The bytes of the objects written one after another into a fresh archive.
std::vector<uint8_t> archiveOf(std::initializer_list<const CmObject*> objects)
{
    // One archive writes the whole list, so a later record can refer back to classes and objects
    // of an earlier one. A null in the list becomes a null record.
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive archive(*stream, true);
    for (const CmObject* object : objects)
        EXPECT_TRUE(archive.writeObject(object));
    return bytesOf(*stream);
}

// Keeps one name for each code, an empty one where no class is known, so that the same index in
// both lists belongs to the same error.
struct ErrorLog : IStreamErrorListener
{
    void onStreamError(int32_t code, const char* className) override
    {
        codes.push_back(code);
        names.push_back(className ? className : "");
    }
    std::vector<int32_t> codes;
    std::vector<std::string> names;
};

// A node with the data bytes of a node of that value without children.
Bytes leafData(int32_t value) { return Bytes().int32(value).int32(0); }

// Reads the first word of its record, notes how many bytes follow and passes over them.
class OaSkipper : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(OaSkipper, CmObject)

    bool readBinary(CmStreamContext& archive) override
    {
        // When readBinary is called the stream stands at the first data byte, behind the size, so
        // "consumed" later counts data bytes alone.
        const int64_t start = archive.getStream().tell();
        if (!archive.getStreamer().readInt32(first))
            return false;
        // The count has to be taken before the skip, which leaves nothing to count. With 12 data
        // bytes and one word read, 8 remain, and after the skip 12 are consumed.
        rest = archive.countRestOfRecord();
        skipped = archive.skipRestOfRecord();
        consumed = archive.getStream().tell() - start;
        return true;
    }

    int32_t first = 0;
    // Starts at -1, which is also what countRestOfRecord answers outside an object, so a count
    // that did not work cannot pass for a good one.
    int64_t rest = -1;
    bool skipped = false;
    int64_t consumed = 0;
};

MetaClass OaSkipper::metaClass("OaSkipper", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new OaSkipper)); },
                               nullptr, &CmObject::metaClass);

TEST(CmObjectArchive, TheRestOfARecordIsCountedAndSkippedToTheInnermostObjectsEnd)
{
    // The record has 12 bytes of data: 7 is the word the object reads, 8 and 9 are what it passes
    // over.
    const Bytes skipper = Bytes().entry(-1, "OaSkipper", 0).int32(12).int32(7).int32(8).int32(9);
    struct Case { bool nested; };
    for (const Case c : {Case{false}, Case{true}}) {
        Bytes bytes;
        // The outer node's size covers its value and child count, 8 bytes, and the whole inner
        // record of 36: an entry of 20, the size field and 12 bytes of data.
        if (c.nested)
            bytes.entry(-1, "OaNode", kNodeVersion).int32(8 + int32_t(skipper.data.size())).int32(5).int32(1);
        // The null record behind it shows where reading ended: had the skip stopped short, the
        // words 8 or 9 would be taken for its tag, and the checks on the null result and the end
        // position would fail.
        bytes.bytes(skipper).int32(0);
        auto stream = streamOf(bytes.data);
        CmObjectArchive reader(*stream, false);
        EXPECT_FALSE(reader.skipRestOfRecord()) << "outside an object";
        EXPECT_EQ(reader.countRestOfRecord(), -1) << "outside an object";
        auto read = IPtr<CmObject>::adopt(reader.readObject(nullptr));
        ASSERT_NE(read, nullptr);
        CmObject* object = c.nested ? static_cast<OaNode*>(read.get())->children.at(0).get() : read.get();
        ASSERT_NE(object, nullptr);
        auto* found = static_cast<OaSkipper*>(object);
        ASSERT_TRUE(found->isTypeOf("OaSkipper"));
        EXPECT_EQ(found->first, 7);
        EXPECT_EQ(found->rest, 8) << c.nested;
        EXPECT_TRUE(found->skipped);
        EXPECT_EQ(found->consumed, 12) << c.nested;
        EXPECT_EQ(reader.readObject(nullptr), nullptr);
        EXPECT_EQ(reader.getResult(), 0);
        EXPECT_EQ(stream->tell(), int64_t(bytes.data.size()));
    }
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*out, true);
    // A writer is never inside a record being read, so it gives the same two answers as a reader
    // outside an object.
    EXPECT_FALSE(writer.skipRestOfRecord());
    EXPECT_EQ(writer.countRestOfRecord(), -1);
}

TEST(CmObjectArchive, NullObjectIsFourZeroBytes)
{
    const std::vector<uint8_t> bytes = archiveOf({nullptr});
    EXPECT_EQ(bytes, Bytes().int32(0).data);
    auto stream = streamOf(bytes);
    CmObjectArchive reader(*stream, false);
    EXPECT_EQ(reader.readObject(nullptr), nullptr);
    EXPECT_EQ(reader.getResult(), 0);
}

TEST(CmObjectArchive, NewObjectIsClassPartSizeAndData)
{
    auto leaf = node(42);
    // The base class entry stands ahead of the object's own. The size that follows covers the
    // object's data alone, here value and child count, and not the entries before it. Together
    // that is 19 + 17 + 4 + 8 = 48 bytes.
    const Bytes expected =
        Bytes().entry(-2, "CmObject", 0).entry(-1, "OaNode", kNodeVersion).int32(8).bytes(leafData(42));
    EXPECT_EQ(archiveOf({leaf.get()}), expected.data);
}

TEST(CmObjectArchive, ClassChainWritesBaseEntriesOnceThenClassReferences)
{
    auto c1 = IPtr<OaC>::adopt(new OaC);
    auto c2 = IPtr<OaC>::adopt(new OaC);
    auto b = IPtr<OaB>::adopt(new OaB);
    Bytes expected;
    // The base classes are written from the nearest to the root, and the object's own class last.
    // OaB and OaA take 14 bytes each and CmObject 19, so OaA stands at 14 and OaC at 47.
    expected.entry(-2, "OaB", 2);                      // position 0
    const int32_t aPosition = expected.size();
    expected.entry(-2, "OaA", 1);
    expected.entry(-2, "CmObject", 0);
    const int32_t cPosition = expected.size();
    expected.entry(-1, "OaC", 3).int32(0);
    // A class already written is named by the position of its entry with the top bit set, here
    // 0x8000002F for 47. The bit is also what tells a reference to the entry at position 0 from
    // the zero of a null object.
    expected.int32(int32_t(uint32_t(cPosition) | 0x80000000u)).int32(0);
    expected.int32(int32_t(0x80000000u)).int32(0);    // OaB's base entry at position 0
    EXPECT_EQ(archiveOf({c1.get(), c2.get(), b.get()}), expected.data);

    auto stream = streamOf(expected.data);
    CmObjectArchive reader(*stream, false);
    for (const char* name : {"OaC", "OaC", "OaB"}) {
        // The expected class may be a base of the stored one: each of the three objects is an OaA
        // by descent.
        auto object = IPtr<CmObject>::adopt(reader.readObject("OaA"));
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), name);
    }
    EXPECT_EQ(reader.getResult(), 0);
    EXPECT_EQ(reader.getClassVersion("OaC"), 3);
    // No plain OaA was read; its version is known from its base entry. A class the archive does
    // not mention gives 0.
    EXPECT_EQ(reader.getClassVersion("OaA"), 1);
    EXPECT_EQ(reader.getClassVersion("Missing"), 0);
    EXPECT_NE(aPosition, 0);
}

TEST(CmObjectArchive, SharedObjectIsWrittenOnceThenAsItsSizePosition)
{
    auto shared = node(5);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    int32_t sizePosition = 0;
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(shared.get()));
        // An object is known by the position of its size field. The two class entries before it
        // take 19 + 17 bytes, so this one is at 36, and the second write is just the word 36. A
        // tag always comes before the size, so the position is never 0 and cannot be read as a
        // null object.
        sizePosition = writer.getWrittenPosition(shared.get());
        const int64_t before = stream->tell();
        ASSERT_TRUE(writer.writeObject(shared.get()));
        EXPECT_EQ(stream->tell() - before, 4);
        EXPECT_GE(writer.getWrittenPosition(&OaNode::metaClass), 0);
        // Classes have positions as well; -1 is the answer for one that was not written.
        EXPECT_EQ(writer.getWrittenPosition(&OaA::metaClass), -1);
    }
    const std::vector<uint8_t> bytes = bytesOf(*stream);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), Bytes().int32(sizePosition).data);

    auto input = streamOf(bytes);
    // Plain pointers, so that no IPtr adds to or takes from the counts being checked. Each
    // readObject gives a reference of its own, even when it returns the same object again, so both
    // are released by hand at the end.
    CmObject* first = nullptr;
    CmObject* second = nullptr;
    {
        CmObjectArchive reader(*input, false);
        first = reader.readObject("OaNode");
        second = reader.readObject("OaNode");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        EXPECT_EQ(static_cast<OaNode*>(first)->getRefCount(), 3); // two hand-outs and the archive's
    }
    EXPECT_EQ(first->getRefCount(), 2);
    first->release();
    second->release();
}

TEST(CmObjectArchive, UnsharedObjectIsWrittenAgain)
{
    auto leaf = node(9);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*stream, true);
    ASSERT_TRUE(writer.writeObject(leaf.get(), false));
    const int64_t first = stream->tell();
    ASSERT_TRUE(writer.writeObject(leaf.get(), false));
    // The second time the object is written in full, but its class is already in the archive and
    // takes just a 4-byte reference. An object written unshared is not entered either, so it has
    // no position to ask for.
    EXPECT_EQ(stream->tell() - first, 4 + 4 + 8); // class reference, size, data
    EXPECT_EQ(writer.getWrittenPosition(leaf.get()), -1);
}

TEST(CmObjectArchive, GraphWithSharedObjectsAndCyclesRoundTrips)
{
    const int32_t before = OaNode::alive;
    {
        auto root = node(1);
        auto left = node(2);
        auto right = node(3);
        auto common = node(4);
        left->children.push_back(IPtr<CmObject>(common.get()));
        right->children.push_back(IPtr<CmObject>(common.get()));
        right->children.push_back(IPtr<CmObject>(root.get())); // a cycle back to the root
        // The root's children cover four cases in order: two new objects, a null and the root
        // itself. Both left and right hold the common node, so the copy has to have it once as
        // well.
        root->children = {IPtr<CmObject>(left.get()), IPtr<CmObject>(right.get()), IPtr<CmObject>(),
                          IPtr<CmObject>(root.get())};
        const std::vector<uint8_t> bytes = archiveOf({root.get()});
        // Break the cycles of the originals.
        right->children.clear();
        // The root holds itself and right holds the root, so without clearing these lists the
        // originals would never be freed and the count at the end would be wrong.
        root->children.clear();

        auto stream = streamOf(bytes);
        IPtr<OaNode> copy;
        {
            // The reader ends with this block and gives up the references it holds, so what is
            // left afterwards is owned by the copy alone.
            CmObjectArchive reader(*stream, false);
            copy = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject("OaNode")));
            EXPECT_EQ(reader.getResult(), 0);
            EXPECT_EQ(stream->tell(), int64_t(bytes.size()));
        }
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->children.size(), 4u);
        EXPECT_EQ(copy->value, 1);
        EXPECT_EQ(copy->versionSeen, kNodeVersion);
        OaNode* l = copy->child(0);
        OaNode* r = copy->child(1);
        EXPECT_EQ(copy->children[2], nullptr);
        // The reference to the root is met while the root is still being read. readObject hands it
        // out all the same, which is how the cycle is rebuilt.
        EXPECT_EQ(copy->child(3), copy.get());
        EXPECT_EQ(l->value, 2);
        EXPECT_EQ(r->value, 3);
        ASSERT_EQ(l->children.size(), 1u);
        ASSERT_EQ(r->children.size(), 2u);
        EXPECT_EQ(l->child(0), r->child(0));
        EXPECT_EQ(l->child(0)->value, 4);
        EXPECT_EQ(r->child(1), copy.get());
        // Break the copies' cycles so that everything goes.
        r->children.clear();
        copy->children.clear();
    }
    EXPECT_EQ(OaNode::alive, before);
}

TEST(CmObjectArchive, ARecordReferringToItselfIsNeverHandedOutHalfRead)
{
    // Crafted records whose data refers back to their own record: attribute values holding an
    // object, and an interface through the wrapper that reads it, and an association whose
    // value is itself. Handed out, the reference would give the object half-read and make it
    // hold itself.
    struct Case
    {
        const char* className;
        Bytes before; // the data ahead of the reference
    };
    // The bytes bring each reader to the point where it expects an object: a 2-byte kind for an
    // attribute value, and for the association a complete first object, so that the reference
    // falls on its value.
    const Case cases[] = {
        {"FAttributeValue", Bytes().int16(int16_t(FAttributeValue::kObject))},
        {"FAttributeValue", Bytes().int16(int16_t(FAttributeValue::kInterface))},
        {"CmAssociation", Bytes().entry(-1, "OaA", 1).int32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className + std::to_string(c.before.size()));
        Bytes record = Bytes().entry(-1, c.className, 0);
        // An object is referred to by the position of its size field, which is the length of the
        // entry before it. For "FAttributeValue" that is 26: the data is then the 2-byte kind and
        // the word 26, a reference to the record it stands in.
        const int32_t sizePosition = record.size();
        const Bytes data = Bytes().bytes(c.before).int32(sizePosition);
        record.int32(data.size()).bytes(data);
        // A good record behind the damaged one shows that the archive goes on at the end given by
        // the size, wherever the failed reader stopped. It has no base entry; its own class entry
        // is enough to read it.
        const Bytes leaf = Bytes().entry(-1, "OaNode", kNodeVersion).int32(8).bytes(leafData(9));
        auto stream = streamOf(Bytes().bytes(record).bytes(leaf).data);
        ErrorLog log;
        IPtr<CmObject> read;
        IPtr<OaNode> next;
        {
            CmObjectArchive archive(*stream, false, &log);
            read = IPtr<CmObject>::adopt(archive.readObject(c.className));
            next = IPtr<OaNode>::adopt(static_cast<OaNode*>(archive.readObject("OaNode")));
        }
        EXPECT_EQ(read, nullptr) << "the object that would hold itself fails";
        ASSERT_FALSE(log.codes.empty()) << "and says so";
        EXPECT_EQ(log.codes[0], CmStreamContext::kBadObject);
        EXPECT_EQ(log.names[0], c.className);
        ASSERT_TRUE(next) << "the record after it is read in place";
        EXPECT_EQ(next->value, 9);
    }
}

TEST(CmObjectArchive, AHoldingReaderGetsEveryObjectButOnesStillBeingRead)
{
    // A node holding a holding node whose records are a new object, a reference to it, a
    // reference to the holder itself and one to the node around it.
    const Bytes nodeEntry = Bytes().entry(-1, "OaNode", kNodeVersion);
    const int32_t nodeSizeAt = nodeEntry.size();
    // Positions are those of the size fields. The outer entry takes 17 bytes, so the node is at
    // 17. Its size, its value and count and the 4-byte class reference lead to 33 for the holder;
    // the holder's size, its value and count and the 14-byte entry "OaA" lead to 59 for the leaf.
    const int32_t holderSizeAt = nodeSizeAt + 4 + 8 + 4;
    const Bytes leafEntry = Bytes().entry(-1, "OaA", 1);
    const int32_t leafSizeAt = holderSizeAt + 4 + 8 + leafEntry.size();
    // The four children are a new OaA without data, then references to 59, 33 and 17. Just the
    // object at 59 has been read to its end when its reference is met; the holder at 33 and the
    // node at 17 are both still open.
    const Bytes holderData = Bytes()
                                 .int32(OaNode::kHolding)
                                 .int32(4)
                                 .bytes(leafEntry)
                                 .int32(0)
                                 .int32(leafSizeAt)
                                 .int32(holderSizeAt)
                                 .int32(nodeSizeAt);
    const Bytes nodeData = Bytes()
                               .int32(5)
                               .int32(1)
                               .int32(int32_t(0x80000000u)) // the node class entry at position 0
                               .int32(holderData.size())
                               .bytes(holderData);
    auto stream = streamOf(Bytes().bytes(nodeEntry).int32(nodeData.size()).bytes(nodeData).data);

    ErrorLog log;
    IPtr<OaNode> read;
    {
        CmObjectArchive archive(*stream, false, &log);
        read = IPtr<OaNode>::adopt(static_cast<OaNode*>(archive.readObject("OaNode")));
    }
    ASSERT_TRUE(read);
    ASSERT_EQ(read->children.size(), 1u);
    const OaNode* holder = read->child(0);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->value, OaNode::kHolding);
    ASSERT_EQ(holder->children.size(), 4u);
    ASSERT_TRUE(holder->children[0]);
    EXPECT_TRUE(holder->children[0]->isTypeOf("OaA", true));
    EXPECT_EQ(holder->children[1], holder->children[0]) << "an object read to its end is shared";
    EXPECT_EQ(holder->children[2], nullptr) << "the holder would hold itself";
    EXPECT_EQ(holder->children[3], nullptr) << "the holder would hold the node that holds it";
    // One error for each of the two refused references, and none for the one to the finished leaf.
    EXPECT_EQ(log.codes, (std::vector<int32_t>{CmStreamContext::kBadObject, CmStreamContext::kBadObject}));
    EXPECT_EQ(log.names, (std::vector<std::string>{"OaNode", "OaNode"}));
}

TEST(CmObjectArchive, AnArrayOfPlainPointersReleasesTheItemsItRead)
{
    const int32_t aliveBefore = OaNode::alive;
    std::vector<uint8_t> bytes;
    {
        IPtr<CmArray> array = IPtr<CmArray>::adopt(new CmArray);
        // With plain pointers the array takes no reference to its items, so a and b have to stay
        // alive until the archive is written.
        ASSERT_EQ(array->getOwnership(), CmContainer::kHoldsPlain);
        IPtr<OaNode> a = node(1);
        IPtr<OaNode> b = node(2);
        array->add(a.get());
        array->add(b.get());
        bytes = archiveOf({array.get()});
    }
    ASSERT_EQ(OaNode::alive, aliveBefore);
    {
        IPtr<FMemoryStream> stream = streamOf(bytes);
        CmObjectArchive archive(*stream, false);
        IPtr<CmObject> read = IPtr<CmObject>::adopt(archive.readObject("CmArray"));
        ASSERT_TRUE(read);
        auto* copy = static_cast<CmArray*>(read.get());
        ASSERT_EQ(copy->count(), 2);
        EXPECT_EQ(static_cast<OaNode*>(copy->at(1))->value, 2);
        // Reading makes new nodes that nobody but the array owns. The count after this block shows
        // that they go with it, although a plain array made by a caller leaves its items alone.
        EXPECT_EQ(OaNode::alive, aliveBefore + 2);
    }
    EXPECT_EQ(OaNode::alive, aliveBefore);
}

TEST(CmObjectArchive, AnArrayListingItselfOrItsHolderIsRefusedAndFreed)
{
    // Plain pointers may list the array itself or the node that holds it; read back, every item
    // would hold a reference, so an item whose record is still being read is refused and the
    // array is read without it.
    const int32_t aliveBefore = OaNode::alive;
    std::vector<uint8_t> itself;
    std::vector<uint8_t> holder;
    {
        IPtr<CmArray> array = IPtr<CmArray>::adopt(new CmArray);
        // The array takes no reference here, so listing itself makes no cycle and it is freed at
        // the end of the block. On reading it would be a cycle, as the items are then held.
        array->add(array.get());
        itself = archiveOf({array.get()});
        IPtr<OaNode> outer = node(1);
        IPtr<CmArray> inner = IPtr<CmArray>::adopt(new CmArray);
        inner->add(outer.get());
        // The node holds the array and the array merely points back at the node, so again nothing
        // keeps itself alive while writing.
        outer->children.push_back(IPtr<CmObject>(inner.get()));
        holder = archiveOf({outer.get()});
    }
    ASSERT_EQ(OaNode::alive, aliveBefore);
    {
        IPtr<FMemoryStream> stream = streamOf(itself);
        ErrorLog log;
        CmObjectArchive archive(*stream, false, &log);
        IPtr<CmObject> read = IPtr<CmObject>::adopt(archive.readObject("CmArray"));
        ASSERT_TRUE(read);
        // The refused item leaves no null behind: the array is read as empty.
        EXPECT_EQ(static_cast<CmArray*>(read.get())->count(), 0);
        EXPECT_EQ(log.codes, std::vector<int32_t>{CmStreamContext::kBadObject});
    }
    {
        IPtr<FMemoryStream> stream = streamOf(holder);
        CmObjectArchive archive(*stream, false);
        IPtr<OaNode> read = IPtr<OaNode>::adopt(static_cast<OaNode*>(archive.readObject("OaNode")));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->children.size(), 1u);
        ASSERT_TRUE(read->children[0] && read->children[0]->isTypeOf("CmArray", true));
        EXPECT_EQ(static_cast<CmArray*>(read->children[0].get())->count(), 0);
    }
    EXPECT_EQ(OaNode::alive, aliveBefore);
}

TEST(CmObjectArchive, VersionIsTheClassRecordsWhileReadingAndZeroOutside)
{
    auto leaf = node(1);
    auto stream = streamOf(archiveOf({leaf.get()}));
    CmObjectArchive reader(*stream, false);
    auto copy = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject(nullptr)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->versionSeen, kNodeVersion);
    // The version belongs to the record being read and goes back to 0 once the object is complete,
    // so it has to be asked for inside readBinary.
    EXPECT_EQ(reader.getVersion(), 0);
}

TEST(CmObjectArchive, UnknownClassIsSkippedAndTheNextRecordRead)
{
    // The size, 12 here, is what lets the reader pass over data whose layout it cannot know and
    // find the next record.
    const Bytes unknownData = Bytes().int32(1).int32(2).int32(3);
    const Bytes bytes = Bytes()
                            .entry(-1, "NoSuchClass", 1)
                            .int32(unknownData.size())
                            .bytes(unknownData)
                            .entry(-2, "CmObject", 0)
                            .entry(-1, "OaNode", kNodeVersion)
                            .int32(8)
                            .bytes(leafData(77));
    auto stream = streamOf(bytes.data);
    ErrorLog log;
    CmObjectArchive reader(*stream, false, &log);
    EXPECT_EQ(reader.readObject(nullptr), nullptr);
    EXPECT_EQ(reader.getResult(), CmObjectArchive::kUnknownClass);
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes[0], CmObjectArchive::kUnknownClass);
    EXPECT_EQ(log.names[0], "NoSuchClass");
    auto next = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject(nullptr)));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->value, 77);
    // The good object in between does not clear the earlier error: the result stays until
    // clearResult, so a caller may read a whole list and ask once at the end.
    EXPECT_EQ(reader.getResult(), CmObjectArchive::kUnknownClass);
}

TEST(CmObjectArchive, ClassReferenceIntoASkippedObjectIsResolvedThere)
{
    // The unknown object holds the only OaNode class entry; a later record refers to it.
    Bytes inner;
    inner.entry(-2, "CmObject", 0);
    const int32_t innerClassOffset = inner.size();
    inner.entry(-1, "OaNode", kNodeVersion).int32(8).bytes(leafData(1));
    Bytes bytes;
    bytes.entry(-1, "NoSuchClass", 0).int32(inner.size());
    // The entry and size of the unknown object take 26 bytes and the base entry inside it 19, so
    // the OaNode entry is at 45. The later record names it as 0x8000002D, although the reader
    // passed over that place without looking at it.
    const int32_t nodeEntry = bytes.size() + innerClassOffset;
    bytes.bytes(inner);
    bytes.int32(int32_t(uint32_t(nodeEntry) | 0x80000000u)).int32(8).bytes(leafData(55));

    auto stream = streamOf(bytes.data);
    CmObjectArchive reader(*stream, false);
    EXPECT_EQ(reader.readObject(nullptr), nullptr);
    auto resolved = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject(nullptr)));
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->value, 55);
    EXPECT_EQ(resolved->versionSeen, kNodeVersion);
    // Looking up the entry leads back into the skipped data; the stream then has to return, as the
    // size and data of the object are read behind the reference.
    EXPECT_EQ(stream->tell(), bytes.size());
}

TEST(CmObjectArchive, ShortReadObjectIsReturnedAndTheStreamGoesOnAfterIt)
{
    auto shortReader = IPtr<OaShortReader>::adopt(new OaShortReader);
    auto leaf = node(8);
    // The short reader leaves the word 2 unread. Taken as the next tag it would be a
    // back-reference to position 2, and the node behind it would be lost.
    auto stream = streamOf(archiveOf({shortReader.get(), leaf.get()}));
    CmObjectArchive reader(*stream, false);
    auto first = IPtr<CmObject>::adopt(reader.readObject(nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->className(), "OaShortReader");
    auto second = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject("OaNode")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 8);
}

TEST(CmObjectArchive, ObjectOfAnotherClassIsRefusedAndSkipped)
{
    auto a = IPtr<OaA>::adopt(new OaA);
    auto leaf = node(3);
    // Four records: a node, an OaA, a reference back to the first node, and a new node. The
    // temporary node(4) lives until archiveOf has returned, which is long enough, as just its
    // bytes are kept.
    auto stream = streamOf(archiveOf({leaf.get(), a.get(), leaf.get(), node(4).get()}));
    ErrorLog log;
    CmObjectArchive reader(*stream, false, &log);
    EXPECT_EQ(reader.readObject("OaA"), nullptr);
    EXPECT_EQ(reader.getResult(), CmObjectArchive::kBadObject);
    EXPECT_EQ(log.names.back(), "OaNode");
    auto second = IPtr<CmObject>::adopt(reader.readObject("OaA"));
    EXPECT_NE(second, nullptr);
    // The OaA was read well; the code is still the one of the refused node before it.
    EXPECT_EQ(reader.getResult(), CmObjectArchive::kBadObject);
    // The refused object was never entered, so its back-reference leads nowhere.
    reader.clearResult();
    EXPECT_EQ(reader.readObject(nullptr), nullptr);
    EXPECT_EQ(reader.getResult(), CmObjectArchive::kBadObject);
    auto fourth = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject("OaNode")));
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->value, 4);
}

TEST(CmObjectArchive, FailedReadIsSkippedAndLeavesNoEntry)
{
    const int32_t before = OaNode::alive;
    auto refused = node(OaNode::kRefusedValue);
    auto good = node(6);
    auto stream = streamOf(archiveOf({refused.get(), good.get()}));
    // The originals are let go first, so that the count below tells about the nodes the reader
    // made: back at "before", the refused one has been freed.
    refused = nullptr;
    good = nullptr;
    {
        CmObjectArchive reader(*stream, false);
        EXPECT_EQ(reader.readObject(nullptr), nullptr);
        EXPECT_EQ(reader.getResult(), CmObjectArchive::kBadObject);
        EXPECT_EQ(OaNode::alive, before);
        auto next = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject(nullptr)));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->value, 6);
    }
    EXPECT_EQ(OaNode::alive, before);
}

TEST(CmObjectArchive, FailedWriteAnswersFalseAndStopsTheArchive)
{
    auto failing = node(OaNode::kFailingWrite);
    auto parent = node(1);
    // The failure is one level down: the child's false makes the parent's writeBinary answer false
    // too, and so it reaches the caller of writeObject.
    parent->children.push_back(IPtr<CmObject>(failing.get()));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ErrorLog log;
    CmObjectArchive writer(*stream, true, &log);
    EXPECT_FALSE(writer.writeObject(parent.get()));
    EXPECT_EQ(writer.getResult(), CmStreamContext::kStreamFailed);
    EXPECT_EQ(log.names.front(), "OaNode");
    // After a failed write the archive takes nothing more, not even a null object, since what is
    // in the stream already is incomplete.
    EXPECT_FALSE(writer.writeObject(nullptr));
}

TEST(CmObjectArchive, DirectionsRefuseEachOther)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*stream, true);
    EXPECT_EQ(writer.readObject(nullptr), nullptr);
    int32_t tag = 5;
    int16_t version = 5;
    EXPECT_EQ(writer.readClass(tag, version), nullptr);
    auto input = streamOf(Bytes().int32(0).data);
    CmObjectArchive reader(*input, false);
    EXPECT_FALSE(reader.writeObject(nullptr));
    EXPECT_FALSE(reader.writeClass(&OaNode::metaClass));
}

TEST(CmObjectArchive, ClassOnlyRecordsRoundTrip)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeClassOnly(&OaC::metaClass));
        // The class is known by now, so this record is a reference to the first. Both have to give
        // the same class.
        ASSERT_TRUE(writer.writeClassOnly(&OaC::metaClass));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    EXPECT_EQ(reader.readClassOnly(), &OaC::metaClass);
    // Unlike after readObject, the version stays set, because with a class alone there is no
    // readBinary in which it could be asked for.
    EXPECT_EQ(reader.getVersion(), 3);
    EXPECT_EQ(reader.readClassOnly(), &OaC::metaClass);
    EXPECT_EQ(stream->tell(), stream->getSize());
}

TEST(CmObjectArchive, HeldReferencesAreReleasedWithTheArchive)
{
    auto stream = streamOf(archiveOf({node(1).get()}));
    CmObject* object = nullptr;
    {
        CmObjectArchive reader(*stream, false);
        object = reader.readObject(nullptr);
        ASSERT_NE(object, nullptr);
        // The three references are the caller's, the one the archive keeps for back-references,
        // and the one added here. The archive gives up its two when it ends, which leaves 1.
        EXPECT_TRUE(reader.holdReference(object));
        EXPECT_EQ(static_cast<OaNode*>(object)->getRefCount(), 3);
        auto stranger = node(2);
        // The archive holds references just for objects it has read itself; another object is
        // refused and its count left alone.
        EXPECT_FALSE(reader.holdReference(stranger.get()));
    }
    EXPECT_EQ(static_cast<OaNode*>(object)->getRefCount(), 1);
    object->release();
}

// A damaged archive and the result reading its first record must give.
struct Corruption
{
    const char* what;
    Bytes bytes;
    int32_t result;
};

TEST(CmObjectArchive, DamagedRecordsFailCleanly)
{
    const Bytes nodeClass = Bytes().entry(-2, "CmObject", 0).entry(-1, "OaNode", kNodeVersion);
    // The code tells whether reading could go on. Where a length or size does not fit the stream,
    // the end of the record is unknown and the stream fails. A reference to nothing is a complete
    // record, so it gives a bad object or an unknown class. The reference 0x80000000 at position 0
    // points at itself, where no class entry stands. A negative size has a code of its own after a
    // class reference that leads nowhere, while after a good class entry it fails the stream.
    const Corruption cases[] = {
        {"class name longer than the stream", Bytes().int32(-1).int32(0x7FFFFFF0).int32(0),
         CmStreamContext::kStreamFailed},
        {"class name length negative", Bytes().int32(-1).int32(-5), CmStreamContext::kStreamFailed},
        {"base entry cut short", Bytes().int32(-2).string("OaA"), CmStreamContext::kStreamFailed},
        {"size beyond the stream", Bytes().bytes(nodeClass).int32(1000).bytes(leafData(1)),
         CmStreamContext::kStreamFailed},
        {"negative object size", Bytes().bytes(nodeClass).int32(-8).bytes(leafData(1)), CmStreamContext::kStreamFailed},
        {"unknown class with a size beyond the stream", Bytes().entry(-1, "NoSuchClass", 0).int32(99),
         CmStreamContext::kStreamFailed},
        {"object back-reference to nothing", Bytes().int32(1234), CmObjectArchive::kBadObject},
        {"class reference to nothing", Bytes().int32(int32_t(0x80000000u | 500)).int32(0),
         CmObjectArchive::kUnknownClass},
        {"class reference to itself", Bytes().int32(int32_t(0x80000000u)).int32(0), CmObjectArchive::kUnknownClass},
        {"class reference with negative size", Bytes().int32(int32_t(0x80000000u)).int32(-1),
         CmObjectArchive::kNegativeSize},
        {"empty stream", Bytes(), CmStreamContext::kStreamFailed},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = streamOf(c.bytes.data);
        CmObjectArchive reader(*stream, false);
        EXPECT_EQ(reader.readObject(nullptr), nullptr);
        EXPECT_EQ(reader.getResult(), c.result);
    }
}

// Reads one word and, as most readers do, fails when the archive holds an error at its end.
class OaStrictReader : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(OaStrictReader, CmObject)
    bool readBinary(CmStreamContext& archive) override
    {
        // The second condition makes this reader fail on an error that was there before it began.
        // It can succeed after a damaged record just because the archive gives every object a
        // clean result to start with.
        return archive.getStreamer().readInt32(value) && archive.getResult() == 0;
    }
    int32_t value = 0;
};
MetaClass OaStrictReader::metaClass("OaStrictReader",
                                    [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new OaStrictReader)); },
                                    nullptr, &CmObject::metaClass);

TEST(CmObjectArchive, ADamagedObjectStaysTheResultWhileTheObjectsAfterItAreRead)
{
    // Each of these leaves the stream at the start of the next record, which is what the test
    // needs; a failed stream could not be read on.
    const Corruption firsts[] = {
        {"back-reference to nothing", Bytes().int32(1234), CmObjectArchive::kBadObject},
        {"object that fails its own read",
         Bytes().entry(-2, "CmObject", 0).entry(-1, "OaNode", kNodeVersion).int32(8).bytes(
             leafData(OaNode::kRefusedValue)),
         CmObjectArchive::kBadObject},
        {"unknown class", Bytes().entry(-1, "NoSuchClass", 0).int32(4).int32(9), CmObjectArchive::kUnknownClass},
        {"class reference to nothing", Bytes().int32(int32_t(0x80000000u | 500)).int32(0),
         CmObjectArchive::kUnknownClass},
    };
    // The record brings its own class entries, so it does not depend on what came before it. It is
    // put in twice, and the second time the entries simply repeat classes the archive knows.
    const Bytes strict = Bytes().entry(-2, "CmObject", 0).entry(-1, "OaStrictReader", 0).int32(4).int32(31);
    for (const Corruption& c : firsts) {
        SCOPED_TRACE(c.what);
        auto stream = streamOf(Bytes().bytes(c.bytes).bytes(strict).bytes(strict).data);
        ErrorLog log;
        CmObjectArchive reader(*stream, false, &log);
        EXPECT_EQ(reader.readObject(nullptr), nullptr);
        ASSERT_EQ(reader.getResult(), c.result);
        // Putting the earlier error back after a good object is no new error, so the listener must
        // not hear of it a second time.
        const size_t told = log.codes.size();
        // The good object is read against a clean result; the damage before it is the result after it.
        auto second = IPtr<OaStrictReader>::adopt(static_cast<OaStrictReader*>(reader.readObject("OaStrictReader")));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->value, 31);
        EXPECT_EQ(reader.getResult(), c.result);
        EXPECT_EQ(log.codes.size(), told);
        // A reader that recovers from the damage clears it, and the next good object leaves no error.
        reader.clearResult();
        auto third = IPtr<CmObject>::adopt(reader.readObject("OaStrictReader"));
        EXPECT_NE(third, nullptr);
        EXPECT_EQ(reader.getResult(), 0);
        EXPECT_EQ(stream->tell(), stream->getSize());
    }
}

TEST(CmObjectArchive, InnerSizeCannotReachPastItsParent)
{
    // The child claims 4 bytes more than the parent's data still holds, which the stream
    // itself would have (the trailing record).
    Bytes bytes;
    bytes.entry(-2, "CmObject", 0);
    const uint32_t nodeEntry = uint32_t(bytes.size());
    Bytes childData = leafData(2);
    Bytes parentData;
    // The parent's data has 24 bytes: value, child count, class reference to 19, the child's size
    // and its 8 bytes. The child claims 12, which ends 4 bytes past the parent. Those 4 bytes
    // exist as the null record behind it, so a check against the stream's length alone would let
    // them through.
    parentData.int32(1).int32(1).int32(int32_t(0x80000000u | nodeEntry)).int32(childData.size() + 4).bytes(childData);
    bytes.entry(-1, "OaNode", kNodeVersion).int32(parentData.size()).bytes(parentData).int32(0);
    auto stream = streamOf(bytes.data);
    CmObjectArchive reader(*stream, false);
    // The child's failure is a failed stream, on which OaNode stops reading, so the parent is lost
    // as well and not returned with a null child.
    EXPECT_EQ(reader.readObject(nullptr), nullptr);
    EXPECT_EQ(reader.getResult(), CmStreamContext::kStreamFailed);
}

TEST(CmObjectArchive, EveryTruncationFailsCleanly)
{
    auto root = node(1);
    auto shared = node(2);
    // A new object, a reference back to it and another new object, so that the cuts fall into each
    // kind of record.
    root->children = {IPtr<CmObject>(shared.get()), IPtr<CmObject>(shared.get()), IPtr<CmObject>(node(3).get())};
    const std::vector<uint8_t> full = archiveOf({root.get()});
    // From the empty stream to one that lacks just its last byte. Even that one fails, because the
    // root's size then reaches past the end.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        auto stream = streamOf(std::vector<uint8_t>(full.begin(), full.begin() + int64_t(n)));
        CmObjectArchive reader(*stream, false);
        EXPECT_EQ(reader.readObject(nullptr), nullptr);
        EXPECT_NE(reader.getResult(), 0);
    }
}

TEST(CmObjectArchive, DeepNestingIsCutOffWithoutExhaustingTheStack)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*stream, true);
    IPtr<OaNode> chain = node(0);
    // Makes a chain of kMaxNesting + 10 nodes, each the only child of the next, built from the
    // innermost out so that the last one made is the root.
    for (int32_t i = 1; i < CmObjectArchive::kMaxNesting + 10; ++i) {
        IPtr<OaNode> parent = node(i);
        parent->children.push_back(IPtr<CmObject>(chain.get()));
        chain = parent;
    }
    EXPECT_FALSE(writer.writeObject(chain.get()));

    // The same depth built by hand: every level is a node with one child.
    const int32_t depth = CmObjectArchive::kMaxNesting + 10;
    const uint32_t nodeEntry = uint32_t(Bytes().entry(-2, "CmObject", 0).size());
    Bytes data = leafData(0);
    for (int32_t i = 1; i < depth; ++i) {
        // Built from the inside out too, as each level needs the size of the one in it. A level
        // adds 16 bytes: value, child count, class reference and size. The reference is to the
        // node entry at 19, behind the base entry.
        Bytes level = Bytes().int32(i).int32(1).int32(int32_t(0x80000000u | nodeEntry)).int32(data.size()).bytes(data);
        data = level;
    }
    const Bytes bytes = Bytes().entry(-2, "CmObject", 0).entry(-1, "OaNode", 0).int32(data.size()).bytes(data);
    auto input = streamOf(bytes.data);
    ErrorLog log;
    CmObjectArchive reader(*input, false, &log);
    auto top = IPtr<OaNode>::adopt(static_cast<OaNode*>(reader.readObject(nullptr)));
    ASSERT_NE(top, nullptr); // the refused deepest level reads as a null child
    // Just one error: the first object past the limit is refused and passed over by its size, so
    // the levels inside it are never tried.
    EXPECT_EQ(log.codes, std::vector<int32_t>{CmObjectArchive::kBadObject});
    EXPECT_EQ(input->tell(), bytes.size());
}

// The head of an attribute set of one object record with an empty name and the sub-tag.
Bytes setHead(int16_t subTag) { return Bytes().int32(1).int32(0).int16(2).int16(subTag); }

// An archive of attribute sets nested through the object records of the archive (the sets'
// earlier record of an object, sub-tag 8): set k holds depths[k] sub-sets one in another, the
// innermost of which holds set k + 1; the innermost sub-set of the last holds the integer
// "leaf" 7.
Bytes setsNestedThroughTheArchive(const std::vector<int32_t>& depths)
{
    // The class entry of the outermost set follows this base entry, so its position is the length
    // of the base, 19, and the sets inside refer to it there.
    const Bytes base = Bytes().entry(-2, "CmObject", 0);
    Bytes data;
    // Goes from the last set to the first, because the record of a nested set needs the size of
    // its finished data. The test for k > 0 comes before the decrement, so index 0 is still
    // handled and an unsigned k does not wrap into the loop.
    for (size_t k = depths.size(); k-- > 0;) {
        Bytes level;
        for (int32_t i = 0; i < depths[k]; ++i)
            level.bytes(setHead(6));
        if (k + 1 == depths.size())
            level.int32(1).string("leaf").int16(1).int32(7).int32(0);
        else
            level.bytes(setHead(8)).int32(int32_t(0x80000000u | uint32_t(base.size()))).int32(data.size()).bytes(data);
        data = level;
    }
    return Bytes().bytes(base).entry(-1, "FAttributes", 0).int32(data.size()).bytes(data);
}

TEST(CmObjectArchive, SetsNestedThroughTheArchiveShareItsNestingLimit)
{
    // Every object read counts one level of nesting, and every set open around a nested object
    // one more: an object past the limit is refused and passed over. Read on the smallest stack
    // a thread of the program has, the deepest that reads fits.
    const int32_t filling = CmObjectArchive::kMaxNesting - 1 - (3 + 201 + 201 + 1);
    struct Case
    {
        const char* name;
        std::vector<int32_t> depths;
        bool complete;
    };
    // With no sub-sets each object costs two levels, itself and its set, so half of kMaxNesting
    // objects stay just within the limit. The last one then adds the deepest sub-sets an attribute
    // archive allows, which makes this the case that needs much stack.
    std::vector<int32_t> chained(size_t(CmObjectArchive::kMaxNesting / 2), 0);
    chained.back() = FAttributesBinaryArchive::kMaxDepth;
    const Case cases[] = {
        {"the last object at the limit", {200, 200, filling, 0}, true},
        {"objects only, the last with the deepest sets", chained, true},
        {"the last object one past the limit", {200, 200, filling + 1, 0}, false},
        {"deep sets in many objects", std::vector<int32_t>(100, 250), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = setsNestedThroughTheArchive(c.depths);
        IPtr<CmObject> read;
        ErrorLog log;
        int64_t end = 0;
        // Only the reading runs on the small stack. What the checks need is kept outside, and the
        // end position is taken inside because the stream goes with the block.
        testing::runOnStackOf(testing::kSmallestProgramStack, [&] {
            auto input = streamOf(bytes.data);
            CmObjectArchive reader(*input, false, &log);
            read = IPtr<CmObject>::adopt(reader.readObject("FAttributes"));
            end = input->tell();
        });
        ASSERT_TRUE(read);
        // The end is the same for a refused object, since its size leads over it.
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(log.codes, c.complete ? std::vector<int32_t>{} : std::vector<int32_t>{CmObjectArchive::kBadObject});
        // Down the chain to the innermost set read: its object record passed over when refused.
        auto* set = static_cast<FAttributes*>(read.get());
        // Each step goes into the single object of a set. Where the object was refused its set has
        // no such attribute, so the walk ends there and "leaf" reads as 0.
        while (set->countAttributes() == 1 && set->attributeAt(0)->getObject()
               && set->attributeAt(0)->getObject()->isTypeOf("FAttributes", true))
            set = static_cast<FAttributes*>(set->attributeAt(0)->getObject());
        EXPECT_EQ(set->getIntValue("leaf"), c.complete ? 7 : 0);
    }
}

// An archive of one attribute set holding objects in the archive's own records, all in one list
// (sub-tag 1) or each on its own (sub-tag 8): for "g" a node of value 9, for "r" a
// back-reference to nothing, which the archive refuses.
Bytes setOfArchivedObjects(const std::string& objects, bool inOneList)
{
    // As one list the set has a single attribute whose value starts with the number of items;
    // otherwise each object is an attribute of its own. For "rg" in one list that is the count 1,
    // the name "o0", the type 2, the sub-tag 1, the item count 2, the word 1234 and the node
    // record.
    Bytes data = Bytes().int32(inOneList ? 1 : int32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!inOneList || i == 0) {
            data.string(("o" + std::to_string(i)).c_str()).int16(2).int16(inOneList ? 1 : 8);
            if (inOneList)
                data.int32(int32_t(objects.size()));
        }
        if (objects[i] == 'r')
            data.int32(1234);
        else
            data.entry(-1, "OaNode", kNodeVersion).int32(8).bytes(leafData(9));
    }
    return Bytes().entry(-2, "CmObject", 0).entry(-1, "FAttributes", 0).int32(data.size()).bytes(data);
}

TEST(CmObjectArchive, AnObjectRefusedInsideAnAttributeSetIsPassedOverAndStaysTheResult)
{
    struct Case
    {
        const char* objects; // one good node at most: each is the class's first record
        bool inOneList;
    };
    const Case cases[] = {{"rg", true}, {"gr", true}, {"rgr", true}, {"rg", false}, {"gr", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.objects) + (c.inOneList ? " in one list" : " each on its own"));
        const Bytes bytes = setOfArchivedObjects(c.objects, c.inOneList);
        auto input = streamOf(bytes.data);
        ErrorLog log;
        CmObjectArchive reader(*input, false, &log);
        auto read = IPtr<CmObject>::adopt(reader.readObject("FAttributes"));
        // The set is read whole without the refused objects...
        ASSERT_TRUE(read);
        EXPECT_EQ(input->tell(), bytes.size());
        auto* set = static_cast<FAttributes*>(read.get());
        // Brings both forms to one flat list, the items of an object list or the attribute's
        // object itself, so the same checks serve for each case.
        std::vector<CmObject*> values;
        for (int32_t i = 0; i < set->countAttributes(); ++i) {
            CmObject* value = set->attributeAt(i)->getObject();
            if (value && value->isTypeOf("FObjectList", true)) {
                auto* list = static_cast<FObjectList*>(value);
                for (int32_t k = 0; k < list->count(); ++k)
                    values.push_back(list->at(k));
            } else {
                values.push_back(value);
            }
        }
        ASSERT_EQ(values.size(), 1u);
        ASSERT_TRUE(values[0] && values[0]->isTypeOf("OaNode", true));
        EXPECT_EQ(static_cast<OaNode*>(values[0])->value, 9);
        // ...and, wherever a refused object stood, the refusal is the archive's result at the
        // end, told once for each refused object, for a caller that takes nothing from a
        // damaged record.
        EXPECT_EQ(reader.getResult(), CmObjectArchive::kBadObject);
        // The expected number of errors is the number of "r" in the text: two for "rgr", one for
        // the others.
        EXPECT_EQ(log.codes, std::vector<int32_t>(size_t(std::count(c.objects, c.objects + std::strlen(c.objects), 'r')),
                                                  CmObjectArchive::kBadObject));
    }
}

TEST(CmObjectArchive, AMessageArgumentWhoseObjectIsRefusedIsLeftOutAndTheOthersRead)
{
    auto message = IPtr<FMessage>::adopt(new FMessage("Carried"));
    message->setInt("a", 1);
    // This value makes a node fail when it is read and not when it is written, so the message is
    // archived whole and the damage shows up on the reading side.
    message->setObject("b", new OaNode(OaNode::kRefusedValue), true);
    message->setInt("c", 3);
    const std::vector<uint8_t> bytes = archiveOf({message.get()});

    auto input = streamOf(bytes);
    CmObjectArchive reader(*input, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("FMessage"));
    ASSERT_TRUE(read);
    EXPECT_EQ(input->tell(), int64_t(bytes.size()));
    auto* back = static_cast<FMessage*>(read.get());
    EXPECT_TRUE(back->isId("Carried"));
    EXPECT_EQ(back->getInt("a"), 1);
    // The argument is left out altogether and not kept with a null object, so two arguments
    // remain.
    EXPECT_FALSE(back->hasAttribute("b"));
    EXPECT_EQ(back->getInt("c"), 3);
    EXPECT_EQ(back->getArguments().count(), 2);
}

TEST(CmObjectArchive, AContainerPassesOverAnItemTheArchiveCannotMakeAndKeepsTheOthers)
{
    // The middle item is a node that refuses to read itself, or an object whose class is not
    // known on the reading side (written as OaA, its class name then changed to one nobody
    // registered, as a plug-in's class on a machine without the plug-in).
    struct Case
    {
        const char* name;
        bool unknownClass;
        bool array;
        int32_t code;
    };
    const Case cases[] = {
        {"refused item in a list", false, false, CmStreamContext::kBadObject},
        {"unknown class in a list", true, false, CmObjectArchive::kUnknownClass},
        {"refused item in an array", false, true, CmStreamContext::kBadObject},
        {"unknown class in an array", true, true, CmObjectArchive::kUnknownClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        {
            auto container = IPtr<CmContainer>::adopt(c.array ? static_cast<CmContainer*>(new CmArray)
                                                                : static_cast<CmContainer*>(new CmLinkedList));
            // The container has to hold references of its own, because the items' own pointers end
            // with this block. The setting is part of what is archived and is checked on the copy.
            container->setOwnership(CmContainer::kAddsReference);
            IPtr<CmObject> middle = c.unknownClass ? IPtr<CmObject>::adopt(new OaA)
                                                   : IPtr<CmObject>(node(OaNode::kRefusedValue).get());
            IPtr<OaNode> first = node(1);
            IPtr<OaNode> last = node(3);
            ASSERT_TRUE(container->add(first.get()) && container->add(middle.get()) && container->add(last.get()));
            bytes = archiveOf({container.get()});
        }
        if (c.unknownClass) {
            // The search includes the closing zero, so it finds the complete name. Changing one
            // letter to make "OaZ" keeps its length, and so every size and position in the archive
            // stays right.
            const uint8_t name[] = {'O', 'a', 'A', 0};
            auto at = std::search(bytes.begin(), bytes.end(), std::begin(name), std::end(name));
            ASSERT_NE(at, bytes.end());
            at[2] = 'Z';
        }

        auto input = streamOf(bytes);
        ErrorLog log;
        CmObjectArchive reader(*input, false, &log);
        auto read = IPtr<CmObject>::adopt(reader.readObject("CmContainer"));
        ASSERT_TRUE(read);
        EXPECT_EQ(input->tell(), int64_t(bytes.size()));
        auto* container = static_cast<CmContainer*>(read.get());
        EXPECT_EQ(container->getOwnership(), CmContainer::kAddsReference);
        ASSERT_EQ(container->count(), 2);
        EXPECT_EQ(static_cast<OaNode*>(container->at(0))->value, 1);
        // The last node has moved up to index 1: the item that could not be made leaves no gap.
        EXPECT_EQ(static_cast<OaNode*>(container->at(1))->value, 3);
        ASSERT_FALSE(log.codes.empty());
        // Every code told has to be the expected one, however often it is told; one with another
        // code would mean that the items after it were harmed as well.
        EXPECT_EQ(std::count(log.codes.begin(), log.codes.end(), c.code), std::ptrdiff_t(log.codes.size()))
            << "only the middle item's refusal is told";
        EXPECT_EQ(reader.getResult(), c.code) << "for a caller that takes nothing from a damaged record";

        // Cut short inside its last item, the container has no place to read on from: refused.
        bytes.resize(bytes.size() - 2);
        auto cut = streamOf(bytes);
        CmObjectArchive cutReader(*cut, false);
        EXPECT_FALSE(IPtr<CmObject>::adopt(cutReader.readObject("CmContainer")));
    }
}

TEST(CmObjectArchive, ArchiveStartsAtTheStreamPosition)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeInt32(0x11223344);
    auto shared = node(1);
    {
        CmObjectArchive writer(*stream, true);
        // The archive takes the stream's position at its making as its start, here behind the 4
        // bytes of other data.
        EXPECT_EQ(writer.getStart(), 4);
        ASSERT_TRUE(writer.writeObject(shared.get()));
        ASSERT_TRUE(writer.writeObject(shared.get()));
    }
    // The reader has to be made with the stream at the same place. From 0 it would take 0x11223344
    // for the tag of its first record.
    stream->seek(4, FStreamer::kSeekSet);
    CmObjectArchive reader(*stream, false);
    auto first = IPtr<CmObject>::adopt(reader.readObject(nullptr));
    auto second = IPtr<CmObject>::adopt(reader.readObject(nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}

TEST(CmObjectArchive, FileHelpersRoundTripAndAFailedSaveKeepsTheOldFile)
{
    SettingsSandbox sandbox;
    auto original = node(10);
    original->children.push_back(IPtr<CmObject>(node(11).get()));
    ASSERT_TRUE(CmObjectArchive::saveObjectToFile(ConstString("objects"), *original));
    EXPECT_TRUE(CmObjectArchive::fileExists(ConstString("objects.bin")));
    // The name works with and without its ending: ".bin" is added where it is missing, so both
    // calls mean the same file.
    EXPECT_TRUE(CmObjectArchive::fileExists(ConstString("objects")));

    auto loaded = node(0);
    // Loading fills an object the caller already has, which therefore has to be of the class that
    // was saved.
    ASSERT_TRUE(CmObjectArchive::loadObjectFromFile(ConstString("objects"), *loaded));
    EXPECT_EQ(loaded->value, 10);
    ASSERT_EQ(loaded->children.size(), 1u);
    EXPECT_EQ(loaded->child(0)->value, 11);

    auto failing = node(1);
    // The child fails after its parent has begun to write, so a save straight into the old file
    // would have damaged it by then. The reading below shows the first contents still in place.
    failing->children.push_back(IPtr<CmObject>(node(OaNode::kFailingWrite).get()));
    EXPECT_FALSE(CmObjectArchive::saveObjectToFile(ConstString("objects"), *failing));
    auto again = node(0);
    ASSERT_TRUE(CmObjectArchive::loadObjectFromFile(ConstString("objects.bin"), *again));
    EXPECT_EQ(again->value, 10);

    EXPECT_TRUE(CmObjectArchive::renameFile(ConstString("objects"), ConstString("moved")));
    EXPECT_FALSE(CmObjectArchive::fileExists(ConstString("objects")));
    EXPECT_TRUE(CmObjectArchive::fileExists(ConstString("moved")));
    EXPECT_TRUE(CmObjectArchive::removeFile(ConstString("moved")));
    EXPECT_FALSE(CmObjectArchive::fileExists(ConstString("moved")));
    auto missing = node(0);
    // Loading a file that is gone just answers false.
    EXPECT_FALSE(CmObjectArchive::loadObjectFromFile(ConstString("moved"), *missing));
}

} // namespace
} // namespace vorn
