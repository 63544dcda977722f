// BitSet, a growable set of bits with a change hook, and IDSet, which hands out small integer ids.
#pragma once

#include <cstdint>

namespace vorn {

// Bit i is bit (i mod 32) of word (i div 32). Bits of the last word at or above the bit count
// are kept clear, so that growing the set never brings back bits that lay beyond it and equal
// sets have equal words. Not thread-safe.
class BitSet
{
public:
    // The largest bit count; sizes beyond it are refused.
    static constexpr uint32_t kMaxBits = 0x7FFFFFFFu;

    BitSet() = default;
    explicit BitSet(uint32_t bitCount);
    BitSet(const BitSet& other);
    BitSet& operator=(const BitSet& other);
    virtual ~BitSet();

    // Called after every changing operation; does nothing here.
    virtual void bitsChanged() {}

    // 0 frees the words. Shrinking within the same word count clears the dropped bits one by one
    // through clearBit (one hook call each). False (set unchanged) for a count above kMaxBits or
    // when memory runs out.
    bool setSize(uint32_t bitCount);
    uint32_t getSize() const { return bitCount_; }
    uint32_t getWordCount() const { return wordCount_; }

    // False at or above the bit count.
    bool getBit(uint32_t index) const;
    // These grow the set to index + 1 bits first when needed; they do nothing when it cannot grow.
    void setBit(uint32_t index);
    void clearBit(uint32_t index);
    void toggleBit(uint32_t index);
    void setAll();
    void clearAll();

    // Set bits among bits 0 .. count-1 below the bit count; -1 means the whole set.
    uint32_t countSet(int64_t count = -1) const;
    bool isEmpty() const;
    // Index of the lowest / highest set bit; -1 when none is set, -2 when the set has no bits.
    int32_t findFirstSet() const;
    int32_t findLastSet() const;
    // Index of the lowest clear bit; -1 when every bit is set, -2 when the set has no bits.
    int32_t findFirstClear() const;

    // Out of range answers 0 / does nothing.
    uint32_t getWord(uint32_t wordIndex) const;
    void setWord(uint32_t wordIndex, uint32_t value);

    bool notEquals(const BitSet& other) const;
    // Takes the other set's size and bits (hook calls only through setSize).
    void assign(const BitSet& other);

private:
    void freeWords();
    void changeBit(uint32_t index, int how);
    // Clears the bits of the last word that lie at or above the bit count.
    void maskLastWord();

    uint32_t bitCount_ = 0;
    uint32_t wordCount_ = 0;
    uint32_t* words_ = nullptr;
};

// Hands out identifiers first, first + 1, ... as the lowest free bit plus the first identifier.
class IDSet : public BitSet
{
public:
    // The set starts with initialSize bits and grows by that many when full.
    IDSet(int32_t firstId, uint32_t initialSize);

    // The lowest free identifier, now taken; firstId - 1 when the set cannot grow further or
    // the identifier would lie past INT32_MAX.
    int32_t allocateId();
    // Gives an identifier back; identifiers outside the set are ignored.
    void freeId(int32_t id);

private:
    int32_t firstId_;
    int32_t growthStep_;
};

} // namespace vorn
