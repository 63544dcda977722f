// Tests of the catalogued byte buffer: equality, cloning, binary form, class record.
#include "collect/cmbuffer.h"

#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// A buffer's binary form needs nothing but the streamer and the direction, which the inherited
// constructor takes. The object and class functions are stubs that report failure, so a buffer
// whose reading or writing depended on them would not get through these tests.
class TestContext : public CmStreamContext
{
public:
    using CmStreamContext::CmStreamContext;
    CmObject* readObject(const char*, bool) override { return nullptr; }
    bool writeObject(const CmObject*, bool) override { return false; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass(int32_t& tag, int16_t& version) override
    {
        tag = 0;
        version = 0;
        return nullptr;
    }
};

// The fill is set after construction because the constructor that takes bytes counts them all as
// filled. adopt() takes over the reference that new created, so the caller holds the sole one.
IPtr<CmBuffer> newBuffer(const char* bytes, uint32_t size, uint32_t fill)
{
    IPtr<CmBuffer> buffer = IPtr<CmBuffer>::adopt(new CmBuffer(bytes, size));
    buffer->setFillSize(fill);
    return buffer;
}

Bytes contentOf(const FMemoryStream& stream) { return Bytes(stream.getData(), stream.getData() + stream.getSize()); }

// Equality covers the size and the bytes: fills of 1 and 4 over the same "abcd" still compare
// equal. Null and an object of another class holding the same four bytes must both compare
// unequal.
TEST(CmBuffer, EqualBytesAreEqualWhateverTheFill)
{
    IPtr<CmBuffer> a = newBuffer("abcd", 4, 1);
    IPtr<CmBuffer> b = newBuffer("abcd", 4, 4);
    IPtr<CmBuffer> c = newBuffer("abce", 4, 4);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c));
    EXPECT_FALSE(a->isEqual(nullptr));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw("abcd", 4);
    EXPECT_FALSE(a->isEqual(stream.get()));
}

TEST(CmBuffer, ConstructorsBuildTheBufferPartWithOneReference)
{
    IPtr<CmBuffer> sized = IPtr<CmBuffer>::adopt(new CmBuffer(8));
    EXPECT_EQ(sized->getSize(), 8u);
    EXPECT_EQ(sized->getFill(), 0u);
    EXPECT_EQ(sized->getRefCount(), 1);
    IPtr<CmBuffer> filled = IPtr<CmBuffer>::adopt(new CmBuffer(3, 0x42));
    EXPECT_EQ(filled->byteAt(2), 0x42);
    IPtr<CmBuffer> empty = IPtr<CmBuffer>::adopt(new CmBuffer);
    EXPECT_EQ(empty->getSize(), 0u);
}

TEST(CmBuffer, CloneCopiesBytesFillAndStep)
{
    IPtr<CmBuffer> original = newBuffer("xyz", 3, 2);
    original->setGrowth(32);
    // The original has two references while it is cloned. A clone that copied the count along with
    // the other fields would fail the check for 1 below.
    original->addRef();
    IPtr<CmObject> clone = IPtr<CmObject>::adopt(original->clone());
    original->release();
    ASSERT_TRUE(clone->isTypeOf("CmBuffer"));
    const CmBuffer* copy = static_cast<const CmBuffer*>(clone.get());
    EXPECT_TRUE(copy->equals(*original));
    EXPECT_EQ(copy->getFill(), 2u);
    EXPECT_EQ(copy->getGrowth(), 32u);
    // Different addresses show that the clone has its own storage and does not share the
    // original's.
    EXPECT_NE(copy->getData(), original->getData());
    EXPECT_EQ(clone->getRefCount(), 1);
}

// Two 4-byte numbers come first, low byte first here, then every byte up to the size and not just
// up to the fill. With size 8 and fill 3 that makes 4 + 4 + 8 = 16 bytes.
TEST(CmBuffer, BinaryFormHoldsSizeFillAndAllBytes)
{
    IPtr<CmBuffer> original = newBuffer("01234567", 8, 3);
    IPtr<FMemoryStream> archive = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    TestContext writer(*archive, CmStreamContext::kWriting);
    ASSERT_TRUE(original->writeBinary(writer));
    EXPECT_EQ(contentOf(*archive), (Bytes{8, 0, 0, 0, 3, 0, 0, 0, '0', '1', '2', '3', '4', '5', '6', '7'}));

    archive->rewind();
    // The target starts with other bytes, size and fill, so the checks pass only if reading
    // replaces all three.
    IPtr<CmBuffer> copy = newBuffer("zz", 2, 2);
    TestContext reader(*archive, CmStreamContext::kReading);
    ASSERT_TRUE(copy->readBinary(reader));
    EXPECT_EQ(copy->getSize(), 8u);
    EXPECT_EQ(copy->getFill(), 3u);
    EXPECT_TRUE(copy->isEqual(original));
}

TEST(CmBuffer, EmptyBufferWritesTwoZeroSizes)
{
    IPtr<CmBuffer> empty = IPtr<CmBuffer>::adopt(new CmBuffer);
    IPtr<FMemoryStream> archive = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // Zero has the same bytes in either order, so the eight expected zeros hold for a big-endian
    // stream too.
    archive->setByteOrder(FStreamer::kBigEndian);
    TestContext writer(*archive, CmStreamContext::kWriting);
    ASSERT_TRUE(empty->writeBinary(writer));
    EXPECT_EQ(contentOf(*archive), (Bytes(8, 0)));

    archive->rewind();
    IPtr<CmBuffer> target = newBuffer("abc", 3, 3);
    TestContext reader(*archive, CmStreamContext::kReading);
    ASSERT_TRUE(target->readBinary(reader));
    EXPECT_EQ(target->getSize(), 0u);
    // Reading a size of 0 must also drop the three bytes the target held, leaving a null data
    // pointer.
    EXPECT_EQ(target->getData(), nullptr);
}

TEST(CmBuffer, DamagedBinaryFormsAreRefused)
{
    const struct
    {
        const char* name;
        Bytes input;
    } cases[] = {
        {"no fill", {4, 0, 0, 0, 1, 0}},
        {"short bytes", {4, 0, 0, 0, 1, 0, 0, 0, 'a', 'b'}},
        {"fill beyond the size", {2, 0, 0, 0, 3, 0, 0, 0, 'a', 'b'}},
        {"huge size", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'a', 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<FMemoryStream> archive = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        archive->writeRaw(c.input.data(), int64_t(c.input.size()));
        archive->rewind();
        IPtr<CmBuffer> target = IPtr<CmBuffer>::adopt(new CmBuffer);
        TestContext reader(*archive, CmStreamContext::kReading);
        EXPECT_FALSE(target->readBinary(reader));
        // A refused read may leave something in the target, but within bounds. A claimed size of
        // 0xFFFFFFFF backed by two bytes must not lead to a buffer of that size, and the fill must
        // not pass the size.
        EXPECT_LE(target->getSize(), 64u * 1024u);
        EXPECT_LE(target->getFill(), target->getSize());
    }
}

// 300000 bytes is well over the 64 KiB bound checked for damaged input, so a limit on what is
// reserved up front must not become a limit on what can be read.
TEST(CmBuffer, LargeBinaryFormReadsBack)
{
    std::vector<char> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    IPtr<CmBuffer> original = IPtr<CmBuffer>::adopt(new CmBuffer(bytes.data(), uint32_t(bytes.size())));
    IPtr<FMemoryStream> archive = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    TestContext writer(*archive, CmStreamContext::kWriting);
    ASSERT_TRUE(original->writeBinary(writer));
    archive->rewind();
    IPtr<CmBuffer> copy = IPtr<CmBuffer>::adopt(new CmBuffer);
    TestContext reader(*archive, CmStreamContext::kReading);
    ASSERT_TRUE(copy->readBinary(reader));
    EXPECT_TRUE(copy->isEqual(original));
    EXPECT_EQ(copy->getFill(), uint32_t(bytes.size()));
}

TEST(CmBuffer, IsCataloguedWithAnEmptyCreation)
{
    const MetaClass* record = ClassFactory::instance()->findByName("CmBuffer");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isDerivedFrom("CmObject"));
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(record->create());
    CmObject* object = toCmObject(made);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isTypeOf("CmBuffer"));
    EXPECT_EQ(static_cast<CmBuffer*>(object)->getSize(), 0u);
    for (const char* name : {"CmBuffer", "CmObject", "FObject"})
        EXPECT_TRUE(object->isTypeOf(name)) << name;
    // The object must lead back to the very record the catalogue returned, so addresses are
    // compared and not names.
    EXPECT_EQ(object->getMetaClass(), record);
}

// CmBuffer has two bases at different addresses. A pointer to either one must be converted with
// static_cast, which adjusts it; going through void* from one base to the other would give a wrong
// address.
TEST(CmBuffer, BufferAndObjectViewsAreTheSameObject)
{
    IPtr<CmBuffer> buffer = newBuffer("ab", 2, 2);
    Buffer* asBuffer = buffer.get();
    CmObject* asObject = buffer.get();
    EXPECT_NE(static_cast<void*>(asBuffer), static_cast<void*>(asObject));
    EXPECT_EQ(static_cast<CmBuffer*>(asBuffer), static_cast<CmBuffer*>(asObject));
}

} // namespace
} // namespace vorn
