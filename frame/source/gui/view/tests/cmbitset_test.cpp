// Tests of CmBitSet: its change announcements, the attribute and archive forms and damaged input.
#include "gui/view/cmbitset.h"

#include "collect/fattributes.h"
#include "collect/tests/attributetest.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using test::TestArchive;

// Counts the changes the set announces.
class CountingBitSet : public CmBitSet
{
public:
    using CmBitSet::CmBitSet;
    // The base version is not called, so a test sees just the codes, in the order they came.
    void changed(int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// Copies the 32-bit words so that a failed comparison prints the whole content. The words do not
// tell the size, as 33 bits and 64 bits both take two of them, so tests compare the size
// separately.
std::vector<uint32_t> wordsOf(const CmBitSet& set)
{
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < set.getBits().getWordCount(); ++i)
        words.push_back(set.getBits().getWord(i));
    return words;
}

// The new set's first reference goes to the returned pointer. Callers pass indexes below size;
// size 0 with an empty list gives the empty set.
IPtr<CmBitSet> bitsAt(uint32_t size, std::initializer_list<uint32_t> indexes)
{
    IPtr<CmBitSet> set = IPtr<CmBitSet>::adopt(new CmBitSet(size));
    for (uint32_t index : indexes)
        set->getBits().setBit(index);
    return set;
}

TEST(CmBitSet, IsCataloguedAndEveryChangeIsAnnounced)
{
    // The factory hands out a plain FUnknown with a reference of its own, which the release
    // further down gives back.
    FUnknown* made = ClassFactory::instance()->createInstanceByName("CmBitSet");
    ASSERT_NE(made, nullptr);
    CmObject* object = toCmObject(made);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("CmBitSet"));
    EXPECT_TRUE(object->isTypeOf("FObject", true));
    EXPECT_EQ(static_cast<CmBitSet*>(object)->getBits().getSize(), 0u);
    object->release();

    IPtr<CountingBitSet> set = IPtr<CountingBitSet>::adopt(new CountingBitSet(8u));
    set->getBits().setBit(3);
    set->getBits().clearAll();
    // One message with code 1 for the setBit and one for the clearAll: a bulk edit announces once,
    // not once per bit.
    EXPECT_EQ(set->messages, (std::vector<int32_t>{1, 1}));

    IPtr<CmBitSet> source = bitsAt(40, {1, 39});
    // The clone arrives with its own reference and is adopted, so source and copy are freed
    // independently.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(source->clone());
    ASSERT_TRUE(copy->isTypeOf("CmBitSet"));
    EXPECT_EQ(wordsOf(*static_cast<CmBitSet*>(copy.get())), wordsOf(*source));
    EXPECT_EQ(static_cast<CmBitSet*>(copy.get())->getBits().getSize(), 40u);
}

TEST(CmBitSet, AttributesHoldTheCountAndTheWordsLeastSignificantByteFirst)
{
    // Bits 0 and 9 make word 0 equal to 0x0201, stored as 01 02 00 00; bit 32 is bit 0 of word 1,
    // stored as 01 00 00 00.
    IPtr<CmBitSet> set = bitsAt(33, {0, 9, 32});
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(set->store(*attributes));
    int64_t size = 0;
    ASSERT_TRUE(attributes->getInt64("Bitsize", size));
    EXPECT_EQ(size, 33);
    // 33 bits need two whole words, hence 8 bytes, although the second word uses a single bit.
    ASSERT_EQ(attributes->getBinarySize("Bits"), 8u);
    const auto* bytes = static_cast<const uint8_t*>(attributes->getBinaryData("Bits"));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0x01, 0x02, 0, 0, 0x01, 0, 0, 0}));

    // Starts with another size and another bit, so that equality afterwards proves the old content
    // was replaced and not merged.
    IPtr<CmBitSet> restored = bitsAt(5, {4});
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getBits().getSize(), 33u);
    EXPECT_FALSE(restored->getBits().notEquals(set->getBits()));

    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(bitsAt(0, {})->store(*empty));
    EXPECT_FALSE(empty->hasAttribute("Bitsize")) << "an empty set stores nothing";
    // A missing count is a success and not damage; otherwise an empty set, which stores nothing,
    // could not be read back.
    EXPECT_TRUE(restored->restore(*empty));
    EXPECT_EQ(restored->getBits().getSize(), 0u) << "no Bitsize empties the set";
}

TEST(CmBitSet, DamagedAttributesAreRefusedOrReadAsFarAsTheyGo)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    attributes->setInt("Bitsize", -1);
    IPtr<CmBitSet> set = bitsAt(4, {2});
    EXPECT_FALSE(set->restore(*attributes));
    // The sum is made in 64 bits, so one past the limit reaches restore as that number and does
    // not wrap.
    attributes->setInt("Bitsize", int64_t(BitSet::kMaxBits) + 1);
    EXPECT_FALSE(set->restore(*attributes));
    EXPECT_TRUE(set->getBits().getBit(2)) << "unchanged after a refusal";

    // The first four bytes give word 0 the value 0xFF. The fifth starts word 1 but three bytes are
    // lacking, so its 0x07 is dropped.
    const uint8_t shortBits[] = {0xFF, 0x00, 0x00, 0x00, 0x07};
    attributes->setInt("Bitsize", 64);
    attributes->setBinary("Bits", shortBits, int32_t(sizeof shortBits), true);
    ASSERT_TRUE(set->restore(*attributes));
    EXPECT_EQ(wordsOf(*set), (std::vector<uint32_t>{0xFF, 0})) << "a word with too few bytes stays clear";
}

// A count whose words "Bits" does not hold is damage: a few bytes claiming two thousand million
// bits must not take the memory of their words.
TEST(CmBitSet, AttributesClaimingWordsTheBitsDoNotHoldAreRefused)
{
    const uint8_t oneWord[] = {0x0F, 0x00, 0x00, 0x00};
    // 65 bits need three words where four bytes hold one; 33 bits need two where there are none.
    const struct
    {
        int64_t count;
        int32_t bytes;
    } claims[] = {
        {int64_t(BitSet::kMaxBits), 0},
        {int64_t(BitSet::kMaxBits), 4},
        {65, 4},
        {33, 0},
    };
    for (const auto& claim : claims) {
        SCOPED_TRACE(claim.count);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        attributes->setInt("Bitsize", claim.count);
        // With no bytes the attribute is left out altogether, so absent data is covered as well as
        // short data.
        if (claim.bytes > 0)
            attributes->setBinary("Bits", oneWord, claim.bytes, true);
        IPtr<CmBitSet> set = bitsAt(4, {2});
        EXPECT_FALSE(set->restore(*attributes));
        EXPECT_EQ(set->getBits().getSize(), 4u) << "unchanged after a refusal";
        EXPECT_TRUE(set->getBits().getBit(2));
    }
}

TEST(CmBitSet, ArchiveSwapsTheCountButNeverTheWords)
{
    for (int16_t order : {int16_t(FStreamer::kLittleEndian), int16_t(FStreamer::kBigEndian)}) {
        SCOPED_TRACE(order);
        // Bits 0 and 8 give word 0 the value 0x0101, and bit 33 is bit 1 of word 1, value 2.
        IPtr<CmBitSet> set = bitsAt(40, {0, 8, 33});
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            TestArchive writer(*stream, CmStreamContext::kWriting);
            writer.getStreamer().setByteOrder(order);
            ASSERT_TRUE(set->writeBinary(writer));
            EXPECT_EQ(writer.getStreamer().getByteOrder(), order) << "the archive's order is restored";
        }
        // Four bytes of count and two words of four bytes, with no room for a mark of the byte
        // order.
        ASSERT_EQ(stream->getSize(), 12);
        const uint8_t* bytes = stream->getData();
        const std::vector<uint8_t> count = order == FStreamer::kBigEndian ? std::vector<uint8_t>{0, 0, 0, 40}
                                                                          : std::vector<uint8_t>{40, 0, 0, 0};
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), count);
        EXPECT_EQ(std::vector<uint8_t>(bytes + 4, bytes + 12), (std::vector<uint8_t>{0x01, 0x01, 0, 0, 0x02, 0, 0, 0}));

        stream->rewind();
        TestArchive reader(*stream, CmStreamContext::kReading);
        // The stream does not record its order, so the reader must be given the one used for
        // writing.
        reader.getStreamer().setByteOrder(order);
        IPtr<CmBitSet> back = IPtr<CmBitSet>::adopt(new CmBitSet);
        ASSERT_TRUE(back->readBinary(reader));
        EXPECT_FALSE(back->getBits().notEquals(set->getBits()));
    }
}

TEST(CmBitSet, DamagedArchiveRecordsAreRefusedAndLeaveTheSet)
{
    // The counts are least significant byte first: 0x40 is 64 bits, which need eight bytes of
    // words where four follow, and F0 FF FF 7F is 2147483632.
    const std::vector<std::vector<uint8_t>> records = {
        {0x40, 0, 0, 0, 0x01, 0, 0, 0},             // 64 bits, one word of two
        {0xFF, 0xFF, 0xFF, 0xFF},                    // a negative count
        {0xF0, 0xFF, 0xFF, 0x7F},                    // two thousand million bits, no words
        {0x08, 0},                                   // the count itself cut short
    };
    for (const std::vector<uint8_t>& record : records) {
        SCOPED_TRACE(record.size());
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(record.data(), int64_t(record.size()));
        stream->rewind();
        TestArchive reader(*stream, CmStreamContext::kReading);
        // A small set with one known bit, so that a partly applied record would show in the size
        // or in bit 1.
        IPtr<CmBitSet> set = bitsAt(3, {1});
        EXPECT_FALSE(set->readBinary(reader));
        EXPECT_EQ(set->getBits().getSize(), 3u);
        EXPECT_TRUE(set->getBits().getBit(1));
    }
}

} // namespace
} // namespace vorn
