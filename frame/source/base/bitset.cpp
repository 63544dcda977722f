// BitSet and IDSet.
#include "base/bitset.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Implements a growable bit set over an array of 32-bit words and, on top of it, an allocator that
// hands out the lowest free identifier. Changing a bit past the end grows the set through setSize,
// and the bits gained start at 0. The unused high bits of the last word are kept at 0, which lets
// counting, searching and comparing work on whole words. Memory is requested without exceptions,
// so success shows in a return value or in the state afterwards.
enum BitChange
{
    kSet,
    kClear,
    kToggle,
};

uint32_t wordsFor(uint32_t bitCount)
{
    // Rounds up: 32 bits need 1 word, 33 need 2. Subtracting first avoids the overflow that adding
    // 31 could cause near the top of the range.
    return bitCount == 0 ? 0 : (bitCount - 1) / 32 + 1;
}

} // namespace

BitSet::BitSet(uint32_t bitCount)
{
    setSize(bitCount);
}

BitSet::BitSet(const BitSet& other)
{
    if (other.wordCount_ == 0)
        return;
    // If this allocation fails, the copy stays an empty set; the counts are set only once the
    // words exist.
    words_ = new (std::nothrow) uint32_t[other.wordCount_];
    if (!words_)
        return;
    std::memcpy(words_, other.words_, other.wordCount_ * sizeof(uint32_t));
    wordCount_ = other.wordCount_;
    bitCount_ = other.bitCount_;
}

BitSet& BitSet::operator=(const BitSet& other)
{
    assign(other);
    return *this;
}

BitSet::~BitSet()
{
    delete[] words_;
}

void BitSet::freeWords()
{
    delete[] words_;
    words_ = nullptr;
    wordCount_ = 0;
    bitCount_ = 0;
}

bool BitSet::setSize(uint32_t bitCount)
{
    if (bitCount > kMaxBits)
        return false;
    if (bitCount == 0) {
        freeWords();
        return true;
    }
    uint32_t wordCount = wordsFor(bitCount);
    if (wordCount == wordCount_) {
        // Bits cut off within the same last word are cleared, or they would reappear when the set
        // grows again. This has to run before bitCount_ shrinks, since clearBit would otherwise
        // see an index past the end and grow the set.
        for (uint32_t i = bitCount; i < bitCount_; ++i)
            clearBit(i);
        bitCount_ = bitCount;
        return true;
    }
    // The parentheses zero the new words. On failure the old array and sizes are still untouched.
    uint32_t* words = new (std::nothrow) uint32_t[wordCount]();
    if (!words)
        return false;
    if (words_)
        std::memcpy(words, words_, std::min(wordCount, wordCount_) * sizeof(uint32_t));
    delete[] words_;
    words_ = words;
    wordCount_ = wordCount;
    bitCount_ = bitCount;
    maskLastWord();
    return true;
}

void BitSet::maskLastWord()
{
    uint32_t used = bitCount_ % 32;
    // For 40 bits, 8 are used in the last word and the mask is 0xFF. A remainder of 0 means a full
    // word and needs no mask.
    if (wordCount_ > 0 && used != 0)
        words_[wordCount_ - 1] &= (1u << used) - 1;
}

bool BitSet::getBit(uint32_t index) const
{
    if (index >= bitCount_ || !words_)
        return false;
    return (words_[index / 32] >> (index % 32)) & 1u;
}

void BitSet::changeBit(uint32_t index, int how)
{
    // An index past the end grows the set, even for a clear. At kMaxBits or beyond, or when memory
    // runs out, the call does nothing.
    if (index >= bitCount_ && (index >= kMaxBits || !setSize(index + 1)))
        return;
    uint32_t mask = 1u << (index % 32);
    uint32_t& word = words_[index / 32];
    switch (how) {
    case kSet:
        word |= mask;
        break;
    case kClear:
        word &= ~mask;
        break;
    default:
        word ^= mask;
        break;
    }
    bitsChanged();
}

void BitSet::setBit(uint32_t index)
{
    changeBit(index, kSet);
}

void BitSet::clearBit(uint32_t index)
{
    changeBit(index, kClear);
}

void BitSet::toggleBit(uint32_t index)
{
    changeBit(index, kToggle);
}

void BitSet::setAll()
{
    for (uint32_t w = 0; w < wordCount_; ++w)
        words_[w] = 0xFFFFFFFFu;
    maskLastWord();
    bitsChanged();
}

void BitSet::clearAll()
{
    for (uint32_t w = 0; w < wordCount_; ++w)
        words_[w] = 0;
    bitsChanged();
}

uint32_t BitSet::countSet(int64_t count) const
{
    // A negative count means all bits, and a larger one than the set holds is cut to its size.
    uint32_t limit = count < 0 ? bitCount_ : uint32_t(std::min<int64_t>(count, bitCount_));
    uint32_t total = 0;
    uint32_t fullWords = limit / 32;
    for (uint32_t w = 0; w < fullWords; ++w)
        total += std::popcount(words_[w]);
    // A limit of 40 counts word 0 whole and the low 8 bits of word 1. With a remainder of 0 there
    // may be no further word to read, hence the test.
    if (limit % 32 != 0)
        total += std::popcount(words_[fullWords] & ((1u << (limit % 32)) - 1));
    return total;
}

bool BitSet::isEmpty() const
{
    return countSet() == 0;
}

int32_t BitSet::findFirstSet() const
{
    // An empty set gives -2, to tell it from -1, a set with no bit that matches; the other
    // searches do the same.
    if (bitCount_ == 0)
        return -2;
    for (uint32_t w = 0; w < wordCount_; ++w)
        if (words_[w] != 0)
            return int32_t(w * 32 + std::countr_zero(words_[w]));
    return -1;
}

int32_t BitSet::findLastSet() const
{
    if (bitCount_ == 0)
        return -2;
    // Word 1 holding 5 has 29 leading zeros, which gives 32 + 31 - 29 = 34.
    for (uint32_t w = wordCount_; w-- > 0;)
        if (words_[w] != 0)
            return int32_t(w * 32 + 31 - std::countl_zero(words_[w]));
    return -1;
}

int32_t BitSet::findFirstClear() const
{
    if (bitCount_ == 0)
        return -2;
    for (uint32_t w = 0; w < wordCount_; ++w) {
        if (words_[w] != 0xFFFFFFFFu) {
            uint32_t index = w * 32 + std::countr_zero(~words_[w]);
            // The unused bits are 0 and look clear: with 40 bits all set, the search lands on 40,
            // which is outside the set.
            return index < bitCount_ ? int32_t(index) : -1;
        }
    }
    return -1;
}

uint32_t BitSet::getWord(uint32_t wordIndex) const
{
    return wordIndex < wordCount_ ? words_[wordIndex] : 0;
}

void BitSet::setWord(uint32_t wordIndex, uint32_t value)
{
    if (wordIndex >= wordCount_)
        return;
    words_[wordIndex] = value;
    if (wordIndex == wordCount_ - 1)
        maskLastWord();
}

bool BitSet::notEquals(const BitSet& other) const
{
    if (bitCount_ != other.bitCount_)
        return true;
    for (uint32_t w = 0; w < wordCount_; ++w)
        if (words_[w] != other.words_[w])
            return true;
    return false;
}

void BitSet::assign(const BitSet& other)
{
    if (this == &other)
        return;
    // Dropping the old words first spares setSize from copying contents that are overwritten
    // below. If the new allocation then fails, this set is left empty.
    if (wordCount_ != other.wordCount_)
        freeWords();
    if (!setSize(other.bitCount_))
        return;
    if (wordCount_ > 0)
        std::memcpy(words_, other.words_, wordCount_ * sizeof(uint32_t));
}

IDSet::IDSet(int32_t firstId, uint32_t initialSize)
    : BitSet(initialSize), firstId_(firstId), growthStep_(int32_t(std::min(initialSize, kMaxBits)))
{
}

int32_t IDSet::allocateId()
{
    // One below the first identifier signals failure.
    const int32_t failed = static_cast<int32_t>(int64_t(firstId_) - 1);
    int32_t found = findFirstClear();
    uint32_t index = found >= 0 ? uint32_t(found) : getSize();
    // An index whose identifier lies past INT32_MAX is never taken: the sum would wrap.
    if (int64_t(firstId_) + index > INT32_MAX)
        return failed;
    // With first identifier 100 and 4 initial bits, the fifth call finds no clear bit, grows the
    // set to 8 and returns 104. With a growth step of 0, setBit below adds the single bit needed.
    if (found < 0)
        setSize(uint32_t(std::min<int64_t>(int64_t(index) + growthStep_, kMaxBits)));
    setBit(index);
    // setBit returns nothing, so reading the bit back is how a failed growth is noticed.
    if (!getBit(index))
        return failed;
    return static_cast<int32_t>(int64_t(firstId_) + index);
}

void IDSet::freeId(int32_t id)
{
    // The difference is taken in 64 bits so that it cannot overflow. The range test ignores
    // foreign identifiers, for which clearBit might grow the set.
    int64_t index = int64_t(id) - firstId_;
    if (index < 0 || index >= int64_t(getSize()))
        return;
    clearBit(uint32_t(index));
}

} // namespace vorn
