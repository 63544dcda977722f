// Tests of the byte ring buffer: capacity and free space, wrapping writes and reads, peeking,
// overwriting the oldest bytes, copies, null data, and creation by its class identifier.
#include "collect/cmringbuffer.h"

#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

IPtr<CmRingBuffer> ring(uint32_t capacity) { return IPtr<CmRingBuffer>::adopt(new CmRingBuffer(capacity)); }

// Empties the buffer as it reads. The vector is sized by the fill count before the read, and a
// test that calls this starts its next step with an empty buffer.
std::vector<uint8_t> readAll(CmRingBuffer& buffer)
{
    std::vector<uint8_t> out(buffer.getFillCount());
    EXPECT_EQ(buffer.read(out.data(), uint32_t(out.size())), out.size());
    return out;
}

TEST(CmRingBuffer, HoldsItsCapacityAndNoMore)
{
    IPtr<CmRingBuffer> buffer = ring(4);
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(buffer->getCapacity(), 4u);
    // Five bytes are offered and four fit. The write stores the front part and answers how many it
    // took, so callers must check the count.
    EXPECT_EQ(buffer->write(bytes, 5), 4u);
    EXPECT_EQ(buffer->getFreeSpace(), 0u);
    EXPECT_EQ(buffer->getFillCount(), 4u);
    EXPECT_EQ(buffer->write(bytes, 1), 0u);
    EXPECT_EQ(readAll(*buffer), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(CmRingBuffer, WritesAndReadsWrapAroundTheEndInOrder)
{
    IPtr<CmRingBuffer> buffer = ring(4);
    const uint8_t first[] = {1, 2, 3};
    const uint8_t second[] = {4, 5, 6};
    ASSERT_EQ(buffer->write(first, 3), 3u);
    uint8_t two[2] = {};
    ASSERT_EQ(buffer->read(two, 2), 2u);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
    // One byte, 3, is left after the read, so three places are free. Byte 4 takes the last place
    // of the store, and 5 and 6 go round to its front.
    EXPECT_EQ(buffer->write(second, 3), 3u);
    uint8_t peeked[2] = {};
    // Five bytes are asked for from offset 2, but just two lie behind it, so the two-byte array is
    // enough. The full read below shows that peeking removed nothing.
    EXPECT_EQ(buffer->peek(peeked, 2, 5), 2u);
    EXPECT_EQ(peeked[0], 5);
    EXPECT_EQ(peeked[1], 6);
    EXPECT_EQ(buffer->peek(peeked, 4, 1), 0u) << "an offset at the fill count peeks nothing";
    EXPECT_EQ(readAll(*buffer), (std::vector<uint8_t>{3, 4, 5, 6}));
}

TEST(CmRingBuffer, OverwriteDropsTheOldestBytesAndLeavesItFull)
{
    IPtr<CmRingBuffer> buffer = ring(4);
    const uint8_t start[] = {1, 2, 3};
    const uint8_t more[] = {7, 8};
    buffer->write(start, 3);
    // One place is free for two bytes, so the oldest byte, 1, gives way.
    EXPECT_EQ(buffer->write(more, 2, true), 2u);
    EXPECT_EQ(buffer->getFreeSpace(), 0u);
    EXPECT_EQ(readAll(*buffer), (std::vector<uint8_t>{2, 3, 7, 8}));
    const uint8_t many[] = {10, 11, 12, 13, 14, 15};
    // The answer counts the six bytes offered, although the first two of them are gone again at
    // once.
    EXPECT_EQ(buffer->write(many, 6, true), 6u);
    EXPECT_EQ(readAll(*buffer), (std::vector<uint8_t>{12, 13, 14, 15})) << "the last capacity bytes";
    EXPECT_EQ(buffer->write(more, 2, false), 2u);
    // The two bytes written before leave two places, so a fill of ten stores two.
    EXPECT_EQ(buffer->fill(9, 10), 2u);
    EXPECT_EQ(readAll(*buffer), (std::vector<uint8_t>{7, 8, 9, 9}));
}

TEST(CmRingBuffer, SetSizeEmptiesAndCopiesKeepTheContents)
{
    IPtr<CmRingBuffer> buffer = ring(4);
    const uint8_t bytes[] = {1, 2, 3};
    buffer->write(bytes, 3);
    uint8_t one = 0;
    // Reading one byte first moves the start of the contents, so the copy has to take over the
    // read position or the order as well as the bytes.
    buffer->read(&one, 1);
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(buffer->clone());
    EXPECT_EQ(readAll(*static_cast<CmRingBuffer*>(copy.get())), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(buffer->getFillCount(), 2u) << "the copy reads its own bytes";
    // Zero means success here, and the two bytes still held are dropped by the new size.
    EXPECT_EQ(buffer->setSize(8), 0);
    EXPECT_EQ(buffer->getFillCount(), 0u);
    EXPECT_EQ(buffer->getCapacity(), 8u);
}

TEST(CmRingBuffer, NullDataAndEmptyBuffersMoveNothing)
{
    IPtr<CmRingBuffer> buffer = ring(4);
    uint8_t byte = 0;
    EXPECT_EQ(buffer->write(nullptr, 3), 0u);
    EXPECT_EQ(buffer->read(&byte, 1), 0u);
    EXPECT_EQ(buffer->read(nullptr, 1), 0u);
    IPtr<CmRingBuffer> unsized = ring(0);
    EXPECT_EQ(unsized->getCapacity(), 0u);
    EXPECT_EQ(unsized->write(&byte, 1), 0u);
    // With no capacity the overwriting write answers 0 and not the count offered, unlike on a
    // buffer that has room.
    EXPECT_EQ(unsized->write(&byte, 1, true), 0u);
    EXPECT_EQ(unsized->fill(1, 1), 0u);
    EXPECT_EQ(unsized->peek(&byte, 0, 1), 0u);
}

TEST(CmRingBuffer, ClassIdentifierMakesABufferThroughItsInterface)
{
    FUnknown* made = ClassFactory::instance()->createInstance(IRingBuffer::iid().data());
    ASSERT_NE(made, nullptr);
    // The plain cast is valid because the instance was asked for by the identifier of this same
    // interface.
    auto* ringInterface = static_cast<IRingBuffer*>(made);
    // A buffer made by the factory has no capacity, so setSize has to come before the first write.
    EXPECT_EQ(ringInterface->getCapacity(), 0u);
    ringInterface->setSize(2);
    const uint8_t bytes[] = {5, 6, 7};
    EXPECT_EQ(ringInterface->write(bytes, 3), 2u);
    IRingBuffer* asked = nullptr;
    IPtr<CmRingBuffer> buffer = ring(1);
    ASSERT_EQ(buffer->queryInterface(IRingBuffer::iid().data(), reinterpret_cast<void**>(&asked)), kResultOk);
    EXPECT_EQ(asked, static_cast<IRingBuffer*>(buffer.get()));
    // The query added a reference beyond the one the smart pointer holds, and it must be given
    // back by hand.
    asked->release();
    made->release();
}

} // namespace
} // namespace vorn
