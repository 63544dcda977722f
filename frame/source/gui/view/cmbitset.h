// CmBitSet: the growable bit set as a catalogued object, with its archive and attribute forms.
#pragma once

#include "base/bitset.h"
#include "base/classfactory.h"

#include <cstdint>

namespace vorn {

class CmStreamContext;
class FAttributes;

// Every change of the bits announces change 1 to the dependents. GUI thread, as its dependents.
class CmBitSet : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmBitSet, CmObject)

    CmBitSet() = default;
    // Refused counts (above BitSet::kMaxBits) leave the set empty.
    explicit CmBitSet(uint32_t bitCount);
    CmBitSet(const CmBitSet& other);
    CmBitSet& operator=(const CmBitSet&) = delete;

    BitSet& getBits() { return bits_; }
    const BitSet& getBits() const { return bits_; }

    // The count in the archive's byte order, then the words in little-endian order whatever the
    // archive's; false for a negative or oversized count or a record that ends early (the set
    // unchanged then).
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Bitsize" and the binary "Bits" (each word least significant byte first); nothing for an
    // empty set.
    bool store(FAttributes& attributes) const override;
    // Resizes to "Bitsize" (0 when missing) and takes the words "Bits" holds, as many as it
    // holds; false for a negative or oversized "Bitsize" (the set unchanged then).
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new CmBitSet(*this); }

protected:
    ~CmBitSet() override = default;

private:
    // The bits with their change hook bound to the owning object.
    class Bits final : public BitSet
    {
    public:
        explicit Bits(CmBitSet& owner) : owner_(owner) {}
        Bits(CmBitSet& owner, const BitSet& bits) : BitSet(bits), owner_(owner) {}
        void bitsChanged() override { owner_.changed(kMsgChanged); }

    private:
        CmBitSet& owner_;
    };

    Bits bits_{*this};
};

} // namespace vorn
