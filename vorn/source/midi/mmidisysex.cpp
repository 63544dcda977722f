// PSysexChunk and MMidiSysex: the bytes, their stored forms and the event around them.
#include "midi/mmidisysex.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "midi/psysexevent.h"
#include "storage/cmobjectarchive.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {
FUnknown* createChunk() { return new PSysexChunk; }
FUnknown* createSysex() { return static_cast<MEvent*>(new MMidiSysex); }

// Read in blocks, so that a damaged count fails at the stream's end before it allocates much.
constexpr int32_t kReadBlock = 4096;
// Past it a block's index character would not fit in a byte.
constexpr int32_t kLastBlockIndex = 256 - '0';

// The bytes chunks gave up while played events held them. Never destroyed: a chunk may go
// after the function-local statics, with the singletons at exit.
template <class Bytes>
struct Retired
{
    std::mutex lock;
    std::vector<IPtr<Bytes>> kept;
};

template <class Bytes>
Retired<Bytes>& retiredBytes()
{
    static auto* retired = new Retired<Bytes>;
    return *retired;
}
} // namespace

MetaClass PSysexChunk::metaClass("PSysexChunk", &createChunk, nullptr, &CmObject::metaClass, 0);
MetaClass MMidiSysex::metaClass("MMidiSysex", &createSysex, nullptr, &MMidiEvent::metaClass, 0);

const FUID& IMidiSysex::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x5D41C2E7, 0x90A34B1C, 0x9E6F2B48, 0x13C7D0A5));
    return id;
}

tresult MMidiSysex::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IMidiSysex>(this, iid, obj))
        return kResultOk;
    return MMidiEvent::queryInterface(iid, obj);
}

uint8_t PSysexChunk::getByte(int32_t index) const
{
    return index >= 0 && index < getLength() ? bytes_->data[size_t(index)] : 0;
}

PSysexChunk::~PSysexChunk()
{
    retire(std::move(bytes_));
}

void PSysexChunk::retire(IPtr<Bytes> bytes)
{
    Retired<Bytes>& retired = retiredBytes<Bytes>();
    std::lock_guard<std::mutex> guard(retired.lock);
    // Held by nothing else, none can be shared again: the player shares only a chunk's own.
    std::erase_if(retired.kept, [](const IPtr<Bytes>& held) { return held->getRefCount() == 1; });
    if (!bytes || bytes->getRefCount() == 1)
        return;
    // Bytes a copy of the chunk shares are given up by each of the two: kept once, they are
    // held by nothing but the list once the played events and the other chunk let them go.
    if (std::any_of(retired.kept.begin(), retired.kept.end(),
                    [&bytes](const IPtr<Bytes>& held) { return held.get() == bytes.get(); }))
        return;
    try {
        retired.kept.push_back(std::move(bytes));
    } catch (const std::bad_alloc&) {
        // Without room to keep them the last holder frees them, wherever it runs.
    }
}

int32_t PSysexChunk::countRetired()
{
    Retired<Bytes>& retired = retiredBytes<Bytes>();
    std::lock_guard<std::mutex> guard(retired.lock);
    return int32_t(retired.kept.size());
}

std::vector<uint8_t>* PSysexChunk::ownBytes(bool keep)
{
    // A share is taken only while the player reads the model, never during a change; one given
    // up meanwhile (a played event released on another thread) at worst costs a copy.
    if (bytes_->getRefCount() == 1) {
        // What the last other holder read of the bytes comes before their change.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!keep)
            bytes_->data.clear();
        return &bytes_->data;
    }
    try {
        IPtr<Bytes> own = IPtr<Bytes>::adopt(new Bytes);
        if (keep)
            own->data = bytes_->data;
        std::swap(bytes_, own);
        retire(std::move(own));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &bytes_->data;
}

bool PSysexChunk::appendMessage(const uint8_t* bytes, int32_t length, int32_t available)
{
    if (length <= 0)
        length = PSysexEvent::lengthToEnd(bytes, available);
    return length > 0 && appendBytes(bytes, length);
}

bool PSysexChunk::appendBytes(const uint8_t* bytes, int32_t length)
{
    if (length < 0 || (length > 0 && !bytes))
        return false;
    if (length == 0)
        return true;
    std::vector<uint8_t>* own = ownBytes(true);
    if (!own)
        return false;
    try {
        own->insert(own->end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool PSysexChunk::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    const int32_t count = getLength();
    return s.writeInt32(count) && s.writeInt32(count) && s.writeRaw(getBytes(), count) == count;
}

bool PSysexChunk::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    if (!clear())
        return false;
    int32_t count = 0;
    int32_t again = 0;
    if (!s.readInt32(count) || !s.readInt32(again) || count < 0)
        return false;
    uint8_t block[kReadBlock];
    for (int32_t left = count; left > 0;) {
        const int32_t n = left < kReadBlock ? left : kReadBlock;
        if (s.readRaw(block, n) != n || !appendBytes(block, n)) {
            clear();
            return false;
        }
        left -= n;
    }
    return true;
}

MMidiSysex::MMidiSysex() : chunk_(IPtr<PSysexChunk>::adopt(new PSysexChunk))
{
    setChannelByte(kStatus);
}

MMidiSysex::MMidiSysex(const uint8_t* bytes, int32_t length, int32_t available) : MMidiSysex()
{
    chunk_->appendMessage(bytes, length, available);
}

MMidiSysex::MMidiSysex(PSysexChunk* chunk) : chunk_(chunk)
{
    setChannelByte(kStatus);
}

MMidiSysex::MMidiSysex(const MMidiSysex& other) : MMidiEvent(other), chunk_(other.chunk_) {}

PSysexChunk& MMidiSysex::ensureChunk()
{
    if (!chunk_)
        chunk_ = IPtr<PSysexChunk>::adopt(new PSysexChunk);
    return *chunk_;
}

bool MMidiSysex::store(FAttributes& attributes) const
{
    if (!MMidiEvent::store(attributes))
        return false;
    const int32_t count = getDataLength();
    attributes.setInt("ChunkSize0", count);
    return !chunk_ || attributes.setBinary("Chunk0", chunk_->getBytes(), count, true);
}

bool MMidiSysex::restore(const FAttributes& attributes)
{
    if (!MMidiEvent::restore(attributes))
        return false;
    setChannelByte(kStatus);
    PSysexChunk& chunk = ensureChunk();
    int32_t blocks = 1;
    attributes.getInt32("ChunkCounter", blocks);
    // A block's index is one character from '0' on; a block stored under neither name ends
    // what was stored.
    for (int32_t i = 0; i < blocks && i < kLastBlockIndex; ++i) {
        const char index = char('0' + i);
        const std::string sizeName = std::string("ChunkSize") + index;
        const std::string dataName = std::string("Chunk") + index;
        if (!attributes.hasAttribute(sizeName.c_str()) && !attributes.hasAttribute(dataName.c_str()))
            break;
        const uint32_t held = attributes.getBinarySize(dataName.c_str());
        int32_t size = int32_t(held);
        attributes.getInt32(sizeName.c_str(), size);
        if (size < 0 || uint32_t(size) != held)
            return false;
        if (size > 0 && !chunk.appendBytes(static_cast<const uint8_t*>(attributes.getBinaryData(dataName.c_str())), size))
            return false;
    }
    return true;
}

bool MMidiSysex::writeBinary(CmStreamContext& archive) const
{
    if (!MMidiEvent::writeBinary(archive))
        return false;
    if (chunk_)
        return chunk_->writeBinary(archive) && archive.getResult() == 0;
    FStreamer& s = archive.getStreamer();
    return s.writeInt32(0) && s.writeInt32(0) && archive.getResult() == 0;
}

bool MMidiSysex::readBinary(CmStreamContext& archive)
{
    if (!MMidiEvent::readBinary(archive))
        return false;
    setChannelByte(kStatus);
    return ensureChunk().readBinary(archive) && archive.getResult() == 0;
}

} // namespace vorn
