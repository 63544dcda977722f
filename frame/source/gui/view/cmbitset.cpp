// CmBitSet: the class record, and the bits read from and written to archives and attributes.
#include "gui/view/cmbitset.h"

#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

FUnknown* createBitSet() { return new CmBitSet; }

uint32_t wordsFor(uint32_t bitCount) { return bitCount / 32 + (bitCount % 32 != 0 ? 1 : 0); }

} // namespace

MetaClass CmBitSet::metaClass("CmBitSet", &createBitSet, nullptr, &CmObject::metaClass);

CmBitSet::CmBitSet(uint32_t bitCount) { bits_.setSize(bitCount); }

CmBitSet::CmBitSet(const CmBitSet& other) : CmObject(other), bits_(*this, other.bits_) {}

bool CmBitSet::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    if (!streamer.readInt32(count) || count < 0)
        return false;
    const uint32_t wordCount = wordsFor(uint32_t(count));
    // A damaged count is refused before its memory is taken.
    if (!archive.countFits(int32_t(wordCount), 4))
        return false;
    std::vector<uint32_t> words(wordCount);
    const int16_t order = streamer.getByteOrder();
    streamer.setByteOrder(FStreamer::kLittleEndian);
    bool complete = true;
    for (uint32_t i = 0; complete && i < wordCount; ++i)
        complete = streamer.readInt32u(words[i]);
    streamer.setByteOrder(order);
    if (!complete || !bits_.setSize(uint32_t(count)))
        return false;
    for (uint32_t i = 0; i < wordCount; ++i)
        bits_.setWord(i, words[i]);
    return true;
}

bool CmBitSet::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeInt32(int32_t(bits_.getSize())))
        return false;
    const int16_t order = streamer.getByteOrder();
    streamer.setByteOrder(FStreamer::kLittleEndian);
    bool written = true;
    for (uint32_t i = 0; written && i < bits_.getWordCount(); ++i)
        written = streamer.writeInt32u(bits_.getWord(i));
    streamer.setByteOrder(order);
    return written;
}

bool CmBitSet::store(FAttributes& attributes) const
{
    if (bits_.getSize() == 0)
        return true;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(bits_.getWordCount()) * 4);
    for (uint32_t i = 0; i < bits_.getWordCount(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(bits_.getWord(i) >> shift));
    return attributes.setInt("Bitsize", bits_.getSize())
           && attributes.setBinary("Bits", bytes.data(), int32_t(bytes.size()), true);
}

bool CmBitSet::restore(const FAttributes& attributes)
{
    int64_t count = 0;
    if (attributes.hasAttribute("Bitsize") && !attributes.getInt64("Bitsize", count))
        return false;
    if (count < 0 || count > int64_t(BitSet::kMaxBits))
        return false;
    const uint32_t size = attributes.getBinarySize("Bits");
    const auto* bytes = static_cast<const uint8_t*>(attributes.getBinaryData("Bits"));
    if (size > 0 && !bytes)
        return false;
    // Each word of the count must begin within "Bits": a damaged count is refused before its
    // memory is taken.
    if (wordsFor(uint32_t(count)) > size / 4 + (size % 4 != 0 ? 1 : 0))
        return false;
    if (!bits_.setSize(uint32_t(count)))
        return false;
    const uint32_t words = std::min(bits_.getWordCount(), size / 4);
    for (uint32_t i = 0; i < words; ++i) {
        const uint8_t* word = bytes + size_t(i) * 4;
        bits_.setWord(i, uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24);
    }
    return true;
}

} // namespace vorn
