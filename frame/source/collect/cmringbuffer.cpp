// CmRingBuffer: writing, reading, peeking and overwriting around the end of the block.
#include "collect/cmringbuffer.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

FUnknown* createRingBuffer() { return static_cast<CmObject*>(new CmRingBuffer); }

// Component requests by the class identifier get a buffer without room through its interface.
FUnknown* createRingBufferInterface() { return static_cast<IRingBuffer*>(new CmRingBuffer); }

} // namespace

const FUID& IRingBuffer::iid()
{
    static const FUID id = FUID::fromInts(0xEE4CA84A, 0xA1E24609, 0x80F9A499, 0x1415CC26);
    return id;
}

MetaClass CmRingBuffer::metaClass("CmRingBuffer", &createRingBuffer, nullptr, &CmObject::metaClass);

namespace {

MetaClass gRingBufferById(nullptr, &createRingBufferInterface, IRingBuffer::iid().data(), nullptr);

} // namespace

CmRingBuffer::CmRingBuffer(uint32_t capacity)
{
    if (capacity != 0)
        setSize(capacity);
}

CmRingBuffer::CmRingBuffer(const CmRingBuffer& other)
    : CmObject(other), buffer_(other.buffer_), writePosition_(other.writePosition_), readPosition_(other.readPosition_)
{
    // A copy that could not get its block is an empty buffer.
    if (buffer_.getSize() != other.buffer_.getSize())
        writePosition_ = readPosition_ = 0;
}

tresult CmRingBuffer::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IRingBuffer::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IRingBuffer*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

int32_t CmRingBuffer::setSize(uint32_t capacity)
{
    // A capacity at the top of the range has no room for the spare byte: the largest block.
    buffer_.setSize(capacity == UINT32_MAX ? capacity : capacity + 1);
    clear();
    return 0;
}

uint32_t CmRingBuffer::getCapacity() { return ringSize() > 0 ? ringSize() - 1 : 0; }

uint32_t CmRingBuffer::freeSpace() const
{
    if (ringSize() == 0)
        return 0;
    int64_t space = int64_t(readPosition_) - int64_t(writePosition_) - 1;
    if (space < 0)
        space += ringSize();
    return uint32_t(space);
}

uint32_t CmRingBuffer::getFreeSpace() { return freeSpace(); }

uint32_t CmRingBuffer::getFillCount() { return getCapacity() - freeSpace(); }

void CmRingBuffer::clear()
{
    writePosition_ = 0;
    readPosition_ = 0;
}

void CmRingBuffer::put(const uint8_t* data, uint8_t byte, uint32_t n)
{
    uint8_t* block = buffer_.getData();
    while (n > 0) {
        const uint32_t run = std::min(n, ringSize() - writePosition_);
        if (data) {
            std::memcpy(block + writePosition_, data, run);
            data += run;
        } else {
            std::memset(block + writePosition_, byte, run);
        }
        writePosition_ += run;
        if (writePosition_ == ringSize())
            writePosition_ = 0;
        n -= run;
    }
}

uint32_t CmRingBuffer::write(const void* data, uint32_t count)
{
    if (!data)
        return 0;
    const uint32_t n = std::min(count, freeSpace());
    put(static_cast<const uint8_t*>(data), 0, n);
    return n;
}

uint32_t CmRingBuffer::write(const void* data, uint32_t count, bool overwrite)
{
    if (!overwrite || count <= freeSpace() || !data || ringSize() == 0)
        return write(data, count);
    const uint32_t capacity = getCapacity();
    if (count >= capacity) {
        clear();
        put(static_cast<const uint8_t*>(data) + (count - capacity), 0, capacity);
        return count;
    }
    put(static_cast<const uint8_t*>(data), 0, count);
    readPosition_ = writePosition_ + 1 == ringSize() ? 0 : writePosition_ + 1;
    return count;
}

uint32_t CmRingBuffer::fill(uint8_t byte, uint32_t count)
{
    const uint32_t n = std::min(count, freeSpace());
    put(nullptr, byte, n);
    return n;
}

uint32_t CmRingBuffer::read(void* data, uint32_t count)
{
    if (!data)
        return 0;
    const uint32_t n = peek(data, 0, count);
    if (n > 0)
        readPosition_ = uint32_t((uint64_t(readPosition_) + n) % ringSize());
    return n;
}

uint32_t CmRingBuffer::peek(void* data, uint32_t offset, uint32_t count) const
{
    const uint32_t filled = (ringSize() > 0 ? ringSize() - 1 : 0) - freeSpace();
    if (!data || offset >= filled)
        return 0;
    const uint32_t n = std::min(count, filled - offset);
    const uint8_t* block = buffer_.getData();
    auto* out = static_cast<uint8_t*>(data);
    uint32_t at = uint32_t((uint64_t(readPosition_) + offset) % ringSize());
    uint32_t left = n;
    while (left > 0) {
        const uint32_t run = std::min(left, ringSize() - at);
        std::memcpy(out, block + at, run);
        out += run;
        left -= run;
        at = at + run == ringSize() ? 0 : at + run;
    }
    return n;
}

} // namespace vorn
