// CmRingBuffer, a bounded first-in, first-out byte queue over one block, and IRingBuffer, the
// interface it answers as a component.
#pragma once

#include "base/buffer.h"
#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// {EE4CA84A-A1E2-4609-80F9-A4991415CC26}, also the class identifier of CmRingBuffer.
class IRingBuffer : public FUnknown
{
public:
    static const FUID& iid();

    // Room for capacity bytes; the earlier contents are dropped. 0.
    virtual int32_t setSize(uint32_t capacity) = 0;
    virtual uint32_t getCapacity() = 0;
    virtual uint32_t getFreeSpace() = 0;
    virtual uint32_t getFillCount() = 0;
    // What fits of count bytes; 0 for null data or a full buffer.
    virtual uint32_t write(const void* data, uint32_t count) = 0;
    // What is there of count bytes, consumed; 0 for null data or an empty buffer.
    virtual uint32_t read(void* data, uint32_t count) = 0;
    virtual void clear() = 0;
};

// One byte of the block stays free, so that a full buffer differs from an empty one: the
// capacity is the block's size - 1. Nothing blocks or fails half: every call moves what fits and
// answers how much. Not thread-safe; one thread at a time.
class CmRingBuffer : public CmObject, public IRingBuffer
{
public:
    VORN_DECLARE_CMCLASS(CmRingBuffer, CmObject)

    // Without a capacity the buffer has no room until setSize.
    explicit CmRingBuffer(uint32_t capacity = 0);
    // The same contents and positions.
    CmRingBuffer(const CmRingBuffer& other);
    CmRingBuffer& operator=(const CmRingBuffer&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new CmRingBuffer(*this); }

    int32_t setSize(uint32_t capacity) override;
    uint32_t getCapacity() override;
    uint32_t getFreeSpace() override;
    uint32_t getFillCount() override;
    uint32_t write(const void* data, uint32_t count) override;
    uint32_t read(void* data, uint32_t count) override;
    void clear() override;

    // With overwrite, what does not fit drops the oldest bytes (the buffer ends full); answers
    // count then. Without, as write.
    uint32_t write(const void* data, uint32_t count, bool overwrite);
    // count copies of the byte, as much as fits.
    uint32_t fill(uint8_t byte, uint32_t count);
    // Copies, without consuming, up to count bytes from offset bytes after the read position.
    uint32_t peek(void* data, uint32_t offset, uint32_t count) const;

protected:
    ~CmRingBuffer() override = default;

private:
    uint32_t ringSize() const { return buffer_.getSize(); }
    uint32_t freeSpace() const;
    // Puts n bytes (from data, or n copies of byte when data is null) at the write position.
    void put(const uint8_t* data, uint8_t byte, uint32_t n);

    Buffer buffer_;
    uint32_t writePosition_ = 0;
    uint32_t readPosition_ = 0;
};

} // namespace vorn
