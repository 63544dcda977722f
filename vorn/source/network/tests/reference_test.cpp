// Tests of Reference and TypeInfo: copies, the attribute form and the stream form.
#include "network/reference.h"

#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

const FUID kNode = FUID::fromInts(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00);
const FUID kObject = FUID::fromInts(0x0A0B0C0D, 0x01020304, 0x05060708, 0x090A0B0C);
const FUID kInterface = FUID::fromInts(0xFA36374D, 0x30D84D04, 0x8E455B89, 0x2F1D3905);

IPtr<Reference> makeReference(const char* name, TypeInfo* typeInfo = nullptr)
{
    return IPtr<Reference>::adopt(new Reference(kNode, kObject, name, typeInfo));
}

IPtr<FMemoryStream> streamOf(const Reference& reference)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->setByteOrder(FStreamer::kBigEndian);
    EXPECT_TRUE(reference.writeToStream(*stream));
    stream->rewind();
    return stream;
}

TEST(TypeInfo, InterfaceOutOfRangeIsAnEmptyIdNotNull)
{
    IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
    ASSERT_TRUE(info->addInterface(kInterface));
    EXPECT_EQ(info->countInterfaces(), 1);
    EXPECT_EQ(info->getInterface(0).getId(), kInterface);
    for (int32_t index : {-1, 1, 1000}) {
        EXPECT_FALSE(info->getInterface(index).getId().isValid()) << index;
    }
}

TEST(TypeInfo, AttributeFormRoundTripsEveryId)
{
    IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
    info->addInterface(kInterface);
    info->addInterface(kNode);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(info->store(*attributes));
    FAttributes* iids = attributes->getAttributes("iids");
    ASSERT_NE(iids, nullptr);
    EXPECT_EQ(iids->getIntValue("ownership"), 1);
    // Read back by another list and by the list itself, whose stored set refers to its live ids.
    IPtr<TypeInfo> other = IPtr<TypeInfo>::adopt(new TypeInfo);
    for (TypeInfo* read : {other.get(), info.get()}) {
        ASSERT_TRUE(read->restore(*attributes));
        ASSERT_EQ(read->countInterfaces(), 2);
        EXPECT_EQ(read->getInterface(0).getId(), kInterface);
        EXPECT_EQ(read->getInterface(1).getId(), kNode);
    }
}

TEST(TypeInfo, AnEntryThatCannotBeReadDropsOnlyItself)
{
    // As a peer's message arrives: the ids are stored copies, re-created when read. A reference
    // with zero ids cannot be made again, a text is of another class.
    IPtr<CmArray> ids = IPtr<CmArray>::adopt(new CmArray(0, 10));
    ids->setOwnership(CmContainer::kAddsReference);
    ids->add(IPtr<CmUID>::adopt(new CmUID(kInterface.data())));
    ids->add(IPtr<Reference>::adopt(new Reference(FUID(), FUID(), "unreadable", nullptr)));
    ids->add(IPtr<CmString>::adopt(new CmString("text")));
    ids->add(IPtr<CmUID>::adopt(new CmUID(kNode.data())));
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(attributes->storeObject("iids", *ids));
    ASSERT_TRUE(attributes->detachObjects());

    for (int round = 0; round < 2; ++round) {
        IPtr<TypeInfo> read = IPtr<TypeInfo>::adopt(new TypeInfo);
        ASSERT_TRUE(read->restore(*attributes)) << round;
        ASSERT_EQ(read->countInterfaces(), 2) << round;
        EXPECT_EQ(read->getInterface(0).getId(), kInterface) << round;
        EXPECT_EQ(read->getInterface(1).getId(), kNode) << round;
    }
}

TEST(Reference, CopyIsDeepAndAssignmentReleasesTheOldTypeInfo)
{
    IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
    info->addInterface(kInterface);
    IPtr<Reference> original = makeReference("RemoteFactory", info);
    EXPECT_EQ(info->getRefCount(), 2);

    IPtr<Reference> copy = IPtr<Reference>::adopt(new Reference(*original));
    EXPECT_NE(copy->getTypeInfo(), info.get());
    ASSERT_NE(copy->getTypeInfo(), nullptr);
    EXPECT_EQ(copy->getTypeInfo()->getInterface(0).getId(), kInterface);
    EXPECT_STREQ(copy->getName().text8(), "RemoteFactory");
    EXPECT_EQ(copy->getObjectId().getId(), kObject);

    IPtr<Reference> other = IPtr<Reference>::adopt(new Reference);
    IPtr<TypeInfo> held = IPtr<TypeInfo>::adopt(new TypeInfo);
    other->setTypeInfo(held);
    *other = *original;
    EXPECT_EQ(held->getRefCount(), 1);
    EXPECT_EQ(other->getNodeId().getId(), kNode);
    EXPECT_NE(other->getTypeInfo(), info.get());
    EXPECT_FALSE(original->isEqual(copy)); // identity, not ids
}

TEST(Reference, AttributeFormRoundTripsAndLeavesOutAnEmptyName)
{
    IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
    info->addInterface(kInterface);
    for (const char* name : {"RemoteFactory", ""}) {
        IPtr<Reference> reference = makeReference(name, info);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(reference->store(*attributes));
        EXPECT_EQ(attributes->hasAttribute("name"), *name != 0) << name;
        ASSERT_NE(attributes->getAttributes("nodeID"), nullptr);
        String digits;
        ASSERT_TRUE(attributes->getAttributes("nodeID")->getString("GUID", digits));
        EXPECT_STREQ(digits.text8(), "112233445566778899AABBCCDDEEFF00");

        IPtr<Reference> read = IPtr<Reference>::adopt(new Reference(kInterface, kInterface, "old", nullptr));
        ASSERT_TRUE(read->restore(*attributes));
        EXPECT_EQ(read->getNodeId().getId(), kNode);
        EXPECT_EQ(read->getObjectId().getId(), kObject);
        EXPECT_STREQ(read->getName().text8(), name);
        EXPECT_EQ(read->getTypeInfo(), info.get()); // the set refers to the object
    }
}

TEST(Reference, RestoreFromItsOwnStoredSetKeepsItsTypeInfo)
{
    // The stored set refers to the reference's type info without holding it.
    IPtr<Reference> reference;
    {
        IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
        info->addInterface(kInterface);
        reference = makeReference("RemoteFactory", info);
    }
    TypeInfo* held = reference->getTypeInfo();
    ASSERT_EQ(held->getRefCount(), 1);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(reference->store(*attributes));
    ASSERT_TRUE(reference->restore(*attributes));
    ASSERT_EQ(reference->getTypeInfo(), held);
    EXPECT_EQ(held->getRefCount(), 1);
    ASSERT_EQ(held->countInterfaces(), 1);
    EXPECT_EQ(held->getInterface(0).getId(), kInterface);
    EXPECT_STREQ(reference->getName().text8(), "RemoteFactory");
}

TEST(Reference, SettingItsOwnNameAgainKeepsIt)
{
    // The text is the reference's own buffer: emptying the name first would free it.
    IPtr<Reference> reference = makeReference("RemoteFactory");
    reference->setName(reference->getName().text8());
    EXPECT_STREQ(reference->getName().text8(), "RemoteFactory");
    reference->setName(nullptr);
    EXPECT_TRUE(reference->getName().isEmpty());
}

TEST(Reference, RestoreFailsWithoutEitherIdAndIgnoresATypeInfoOfAnotherClass)
{
    IPtr<Reference> reference = makeReference("x");
    for (const char* missing : {"nodeID", "objectID"}) {
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(reference->store(*attributes));
        attributes->removeAttribute(missing);
        IPtr<Reference> read = IPtr<Reference>::adopt(new Reference);
        EXPECT_FALSE(read->restore(*attributes)) << missing;
    }
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(reference->store(*attributes));
    IPtr<CmString> stranger = IPtr<CmString>::adopt(new CmString);
    attributes->setObject("typeInfo", stranger, false);
    IPtr<Reference> read = IPtr<Reference>::adopt(new Reference);
    read->setTypeInfo(IPtr<TypeInfo>::adopt(new TypeInfo));
    ASSERT_TRUE(read->restore(*attributes));
    EXPECT_EQ(read->getTypeInfo(), nullptr);
}

TEST(Reference, RestoreRefusesAZeroIdAndLeavesTheReferenceAlone)
{
    const FUID zero;
    const FUID ids[][2] = {{zero, kObject}, {kNode, zero}, {zero, zero}};
    for (const auto& pair : ids) {
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(Reference(pair[0], pair[1], "peer", nullptr).store(*attributes));
        IPtr<Reference> read = IPtr<Reference>::adopt(new Reference(kInterface, kInterface, "old", nullptr));
        EXPECT_FALSE(read->restore(*attributes)) << pair[0].isValid() << pair[1].isValid();
        EXPECT_EQ(read->getNodeId().getId(), kInterface);
        EXPECT_EQ(read->getObjectId().getId(), kInterface);
        EXPECT_STREQ(read->getName().text8(), "old");

        IPtr<FMemoryStream> stream = streamOf(Reference(pair[0], pair[1], "peer", nullptr));
        EXPECT_FALSE(read->readFromStream(*stream)) << pair[0].isValid() << pair[1].isValid();
        EXPECT_EQ(read->getNodeId().getId(), kInterface);
        EXPECT_STREQ(read->getName().text8(), "old");
    }
}

TEST(Reference, StreamFormIsTagIdWordsAndTerminatedName)
{
    IPtr<Reference> reference = makeReference("Hub");
    IPtr<FMemoryStream> stream = streamOf(*reference);
    ASSERT_EQ(stream->getSize(), 4 + 16 + 16 + 4);
    const uint8_t* bytes = stream->getData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "RRef");
    // The first word of the node id: its first 8 digits, most significant byte first.
    EXPECT_EQ(bytes[4], 0x11);
    EXPECT_EQ(bytes[7], 0x44);
    EXPECT_EQ(bytes[4 + 12], 0xDD);
    EXPECT_EQ(bytes[20], 0x0A);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 36)), "Hub");

    IPtr<Reference> read = IPtr<Reference>::adopt(new Reference);
    ASSERT_TRUE(read->readFromStream(*stream));
    EXPECT_EQ(read->getNodeId().getId(), kNode);
    EXPECT_EQ(read->getObjectId().getId(), kObject);
    EXPECT_STREQ(read->getName().text8(), "Hub");
}

TEST(Reference, TruncatedOrCorruptStreamFailsAndChangesNothing)
{
    IPtr<FMemoryStream> full = streamOf(*makeReference("Hub"));
    const int64_t size = full->getSize();
    for (int64_t length = 0; length < size; ++length) {
        IPtr<FMemoryStream> cut = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        cut->setByteOrder(FStreamer::kBigEndian);
        cut->writeRaw(full->getData(), length);
        cut->rewind();
        IPtr<Reference> read = IPtr<Reference>::adopt(new Reference(kInterface, kInterface, "old", nullptr));
        EXPECT_FALSE(read->readFromStream(*cut)) << length;
        EXPECT_EQ(read->getNodeId().getId(), kInterface) << length;
        EXPECT_STREQ(read->getName().text8(), "old") << length;
    }
    IPtr<FMemoryStream> corrupt = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    corrupt->setByteOrder(FStreamer::kBigEndian);
    corrupt->writeRaw(full->getData(), size);
    corrupt->getData()[1] = 'X';
    corrupt->rewind();
    IPtr<Reference> read = IPtr<Reference>::adopt(new Reference);
    EXPECT_FALSE(read->readFromStream(*corrupt));
    EXPECT_FALSE(read->getNodeId().getId().isValid());
}

TEST(Reference, StreamNameEndsAtALineFeedOrAfter1023Bytes)
{
    struct Case
    {
        std::string written;
        std::string read;
    };
    const Case cases[] = {
        {"first\nsecond", "first"},
        {"first\r\nsecond", "first"},
        {"carriage\r", "carriage\r"},
        {std::string(1500, 'n'), std::string(1023, 'n')},
    };
    for (const Case& c : cases) {
        IPtr<FMemoryStream> stream = streamOf(*makeReference(c.written.c_str()));
        IPtr<Reference> read = IPtr<Reference>::adopt(new Reference);
        ASSERT_TRUE(read->readFromStream(*stream)) << c.written.size();
        EXPECT_EQ(std::string(read->getName().text8()), c.read) << c.written.size();
    }
}

// The handshake's reader takes what follows the name from the same stream: a name the reader
// cuts (at a line feed, after 1,023 bytes) must leave the stream at the next value.
TEST(Reference, StreamAfterANameTheReaderCutsGoesOnAtTheNextValue)
{
    constexpr uint32_t kNext = 0xC0FFEE01;
    for (const std::string& name :
         {std::string("first\nsecond"), std::string("first\r\nsecond"), std::string("end\n"),
          std::string(1023, 'n'), std::string(1024, 'n'), std::string(1500, 'n')}) {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setByteOrder(FStreamer::kBigEndian);
        ASSERT_TRUE(makeReference(name.c_str())->writeToStream(*stream)) << name.size();
        ASSERT_TRUE(stream->writeInt32u(kNext));
        stream->rewind();
        IPtr<Reference> read = IPtr<Reference>::adopt(new Reference);
        ASSERT_TRUE(read->readFromStream(*stream)) << name.size();
        uint32_t next = 0;
        EXPECT_TRUE(stream->readInt32u(next)) << name.size();
        EXPECT_EQ(next, kNext) << name.size();
    }
}

} // namespace
} // namespace vorn
