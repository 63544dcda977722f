// Tests of BitSet and IDSet: growth, the change hook, searches and id hand-out.
#include "base/bitset.h"

#include <gtest/gtest.h>

#include <utility>

namespace vorn {
namespace {

// Pins down BitSet by exact sizes, 32-bit word values and search results, so a change of storage
// layout fails here as well as a change of behaviour. The subclass counts calls of the change
// hook, and tests that care about notification compare that count after a known series of
// operations. The IDSet tests hand out and free identifiers and read the set's size and bits to
// see when it grew. Each test builds its own sets, so none depends on another having run.
class CountingBitSet : public BitSet
{
public:
    using BitSet::BitSet;
    void bitsChanged() override { ++hookCalls; }
    int hookCalls = 0;
};

TEST(BitSet, SettingBeyondTheSizeGrowsAndCallsTheHookOnce)
{
    CountingBitSet bits(40);
    EXPECT_EQ(bits.getWordCount(), 2u);
    // Bit 100 needs 101 bits, which take four 32-bit words; growing and setting the bit together
    // count as one change.
    bits.setBit(100);
    EXPECT_EQ(bits.getSize(), 101u);
    EXPECT_EQ(bits.getWordCount(), 4u);
    EXPECT_EQ(bits.hookCalls, 1);
    EXPECT_TRUE(bits.getBit(100));
    EXPECT_FALSE(bits.getBit(99));
    EXPECT_FALSE(bits.getBit(101));
    // The highest index is read too: a bounds check that computed index + 1 in 32 bits would wrap
    // to 0 and let it pass.
    EXPECT_FALSE(bits.getBit(0xFFFFFFFFu));
}

TEST(BitSet, ChangeOperationsFlipTheRightBits)
{
    CountingBitSet bits(64);
    bits.setBit(0);
    bits.setBit(33);
    bits.toggleBit(63);
    bits.toggleBit(0);
    bits.clearBit(33);
    bits.setBit(33);
    EXPECT_EQ(bits.getWord(0), 0u);
    // Bit 33 is bit 1 of word 1 and bit 63 is its bit 31, hence 0x80000002.
    EXPECT_EQ(bits.getWord(1), 0x80000002u);
    EXPECT_EQ(bits.getWord(2), 0u);
    // One hook call for each of the six operations above; setAll and clearAll add one each, which
    // makes 8 below.
    EXPECT_EQ(bits.hookCalls, 6);
    bits.setAll();
    EXPECT_EQ(bits.countSet(), 64u);
    bits.clearAll();
    EXPECT_TRUE(bits.isEmpty());
    EXPECT_EQ(bits.hookCalls, 8);
}

TEST(BitSet, ShrinkingWithinTheWordsClearsBitsOneByOne)
{
    CountingBitSet bits(64);
    bits.setAll();
    bits.hookCalls = 0;
    bits.setSize(33);
    EXPECT_EQ(bits.getWordCount(), 2u);
    // Bits 33 to 63 are dropped, 31 in number, with one hook call for each. Only bit 32 is left in
    // word 1.
    EXPECT_EQ(bits.hookCalls, 31);
    EXPECT_EQ(bits.getWord(1), 1u);
    EXPECT_EQ(bits.countSet(), 33u);
}

TEST(BitSet, BitsBeyondTheSizeNeverComeBack)
{
    BitSet bits(40);
    bits.setAll();
    // Of word 1 only bits 32 to 39 belong to a set of 40, so setAll must leave the other 24 clear,
    // or growing to 64 would bring them up as set.
    EXPECT_EQ(bits.getWord(1), 0xFFu);
    bits.setSize(64);
    EXPECT_EQ(bits.countSet(), 40u);

    BitSet shrunk(64);
    shrunk.setAll();
    shrunk.setSize(20);
    shrunk.setSize(64);
    EXPECT_EQ(shrunk.countSet(), 20u);
    EXPECT_EQ(shrunk.findFirstClear(), 20);

    BitSet words(40);
    // A whole-word write is masked to the size in the same way, and a write to a word outside the
    // set is dropped.
    words.setWord(1, 0xFFFFFFFFu);
    EXPECT_EQ(words.getWord(1), 0xFFu);
    words.setWord(7, 1);
    EXPECT_EQ(words.getWord(7), 0u);
}

TEST(BitSet, SearchesAnswerMinusTwoWithoutBitsAndMinusOneWithoutMatch)
{
    BitSet none;
    EXPECT_EQ(none.findFirstSet(), -2);
    EXPECT_EQ(none.findLastSet(), -2);
    EXPECT_EQ(none.findFirstClear(), -2);
    EXPECT_TRUE(none.isEmpty());

    BitSet clear(10);
    EXPECT_EQ(clear.findFirstSet(), -1);
    EXPECT_EQ(clear.findLastSet(), -1);
    EXPECT_EQ(clear.findFirstClear(), 0);

    BitSet full(37);
    full.setAll();
    // The last word has 27 spare clear bits behind bit 36; the search must not report one of them.
    EXPECT_EQ(full.findFirstClear(), -1);
    EXPECT_EQ(full.findFirstSet(), 0);
    EXPECT_EQ(full.findLastSet(), 36);

    BitSet some(100);
    some.setBit(5);
    some.setBit(70);
    EXPECT_EQ(some.findFirstSet(), 5);
    EXPECT_EQ(some.findLastSet(), 70);
    some.setAll();
    some.clearBit(64);
    EXPECT_EQ(some.findFirstClear(), 64);
}

TEST(BitSet, CountSetIsLimitedToTheSize)
{
    BitSet bits(50);
    for (uint32_t i : {0u, 10u, 31u, 32u, 49u})
        bits.setBit(i);
    struct Case
    {
        int64_t count;
        uint32_t expected;
    } cases[] = {{-1, 5}, {0, 0}, {1, 1}, {11, 2}, {32, 3}, {33, 4}, {49, 4}, {50, 5}, {1000, 5}};
    // The count covers the bits below the limit: 49 stops before bit 49 and gives 4, 50 includes
    // it. A limit of -1 or one past the size counts the whole set.
    for (const Case& c : cases)
        EXPECT_EQ(bits.countSet(c.count), c.expected) << c.count;
}

TEST(BitSet, CopyAssignAndCompare)
{
    BitSet a(70);
    a.setBit(3);
    a.setBit(69);
    BitSet b(a);
    EXPECT_FALSE(a.notEquals(b));
    b.clearBit(69);
    EXPECT_TRUE(a.notEquals(b));
    // Sets of different size differ whatever their bits are.
    EXPECT_TRUE(a.notEquals(BitSet(71)));

    BitSet c(5);
    c.assign(a);
    EXPECT_EQ(c.getSize(), 70u);
    EXPECT_FALSE(c.notEquals(a));
    c = BitSet(3);
    EXPECT_EQ(c.getSize(), 3u);
    EXPECT_TRUE(c.isEmpty());
    // Self-assignment must keep the set; as_const passes it as a const reference.
    c = std::as_const(c);
    EXPECT_EQ(c.getSize(), 3u);

    // Equal bits give equal sets however they were set.
    BitSet viaAll(40);
    viaAll.setAll();
    BitSet viaBits(40);
    for (uint32_t i = 0; i < 40; ++i)
        viaBits.setBit(i);
    EXPECT_FALSE(viaAll.notEquals(viaBits));
}

TEST(BitSet, SizesBeyondTheLimitAreRefused)
{
    CountingBitSet bits(8);
    EXPECT_FALSE(bits.setSize(BitSet::kMaxBits + 1));
    bits.setBit(0xFFFFFFFFu);
    // Setting index kMaxBits would need kMaxBits + 1 bits, one more than allowed, so the call
    // changes nothing and stays silent.
    bits.toggleBit(BitSet::kMaxBits);
    EXPECT_EQ(bits.getSize(), 8u);
    EXPECT_EQ(bits.hookCalls, 0);
    EXPECT_TRUE(bits.setSize(0));
    EXPECT_EQ(bits.getWordCount(), 0u);
    EXPECT_FALSE(bits.getBit(0));
}

TEST(IDSet, HandsOutLowestFreeIdAndGrowsByTheStep)
{
    IDSet ids(1000, 4);
    for (int32_t expected = 1000; expected < 1004; ++expected)
        EXPECT_EQ(ids.allocateId(), expected);
    EXPECT_EQ(ids.getSize(), 4u);
    // The four identifiers 1000 to 1003 fill the first step, so this call grows the set by another
    // four.
    EXPECT_EQ(ids.allocateId(), 1004);
    EXPECT_EQ(ids.getSize(), 8u);
    ids.freeId(1001);
    // The freed 1001 is lower than the unused 1005, so it goes out first.
    EXPECT_EQ(ids.allocateId(), 1001);
    EXPECT_EQ(ids.allocateId(), 1005);
}

TEST(IDSet, IgnoresIdsOutsideTheSet)
{
    IDSet ids(100, 4);
    EXPECT_EQ(ids.allocateId(), 100);
    ids.freeId(99);
    ids.freeId(104);
    // INT32_MIN minus the base of 100 does not fit in 32 bits; the offset must not wrap to a place
    // inside the set.
    ids.freeId(INT32_MIN);
    EXPECT_EQ(ids.getSize(), 4u);
    EXPECT_EQ(ids.allocateId(), 101);
}

// Identifiers end at INT32_MAX: past it the set answers the failure value and takes no bit.
TEST(IDSet, IdentifiersStopAtTheLargestInteger)
{
    IDSet ids(INT32_MAX - 2, 4);
    EXPECT_EQ(ids.allocateId(), INT32_MAX - 2);
    EXPECT_EQ(ids.allocateId(), INT32_MAX - 1);
    EXPECT_EQ(ids.allocateId(), INT32_MAX);
    // Offset 3 would be INT32_MAX + 1. The answer is the failure value, one below the first
    // identifier, and repeated calls give it again.
    EXPECT_EQ(ids.allocateId(), INT32_MAX - 3);
    EXPECT_EQ(ids.allocateId(), INT32_MAX - 3);
    EXPECT_FALSE(ids.getBit(3));
    EXPECT_EQ(ids.countSet(), 3u);
    ids.freeId(INT32_MAX - 1);
    EXPECT_EQ(ids.allocateId(), INT32_MAX - 1);
}

TEST(IDSet, ZeroStepStillGrowsOneAtATime)
{
    IDSet ids(-3, 0);
    EXPECT_EQ(ids.allocateId(), -3);
    EXPECT_EQ(ids.allocateId(), -2);
    EXPECT_EQ(ids.allocateId(), -1);
    EXPECT_EQ(ids.getSize(), 3u);
}

} // namespace
} // namespace vorn
