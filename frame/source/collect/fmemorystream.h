// FMemoryStream, a stream over a growable block of memory (its own or a caller's), and
// FBufferStream, a stream over somebody else's Buffer.
#pragma once

#include "collect/fstream.h"

namespace vorn {

class Buffer;
class CmStreamContext;
class FAttributes;

// Grows while it owns its block, to at least twice its capacity and in multiples of 4096 bytes;
// over a caller's block it never grows, and a write beyond that block fails and leaves the
// stream failed until detachData.
class FMemoryStream : public FStream
{
public:
    VORN_DECLARE_CMCLASS(FMemoryStream, FStream)

    // Empty and owning; nothing allocated.
    FMemoryStream() = default;
    // Over the caller's block, which the caller keeps alive and frees; a null block or a
    // negative size gives an empty stream.
    FMemoryStream(void* data, int32_t size);
    // An empty owning stream into which the other's bytes are written (position at the end).
    FMemoryStream(const FMemoryStream& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    CmObject* clone() const override { return new FMemoryStream(*this); }
    // An archive form: a signed 32-bit length, then the bytes. Reading refuses a length
    // beyond what the archive's stream still holds.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The binary attribute "Data" refers to the stream's block without copying it: the stream
    // must stay unchanged while the set is in use.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override { return restoreFrom("Data", attributes); }
    // Takes the size and bytes of the binary attribute of the name and rewinds; an absent or
    // empty attribute empties the stream and answers true. A value that is no binary value (also
    // a memory stream of more bytes than the 32-bit count holds) answers false, the stream as it
    // was.
    bool restoreFrom(const char* name, const FAttributes& attributes);

    int64_t readRaw(void* buffer, int64_t size) override;
    // Bytes between the old end and a position beyond it are cleared.
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // Mode 2 is clamped to the size; positions before the start are kept but read and write
    // nothing.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override { return position_; }

    void rewind() override { position_ = 0; }
    bool isOk() const override { return !failed_; }
    // From another memory stream the bytes go block to block and the size becomes the copy's
    // end. A memory stream holding fewer than n bytes gives those on top of what this stream
    // held, which keeps its size unless they reach beyond it, and the answer is false.
    bool copyFrom(FStream& source, int64_t n) override;
    bool writeTo(FStream& target) override;

    // Becomes an empty owning stream with the other's byte order and a copy of its bytes.
    void assign(const FMemoryStream& other);
    // Takes over the other's block and state; the other becomes an empty owning stream.
    void moveFrom(FMemoryStream& other);

    uint8_t* getData() const { return data_; }
    int64_t getSize() const { return size_; }
    int64_t getCapacity() const { return capacity_; }
    // Sets the used size, growing the block when n exceeds the capacity (new bytes are not
    // cleared); shrinking never reallocates; n of 0 or less empties the stream (a caller's
    // block is let go, not freed). Growth over a caller's block, or out of memory, marks the
    // stream failed and keeps its bytes, size and position. Answers whether the size is now n.
    bool setSize(int64_t n);
    // Cuts the block to the size; false when the block is the caller's.
    bool trimCapacity();
    // Cuts the size at the position (when the position lies within it), then trims.
    bool truncate();
    // Position and size 0; the block is kept.
    void clear();
    // Hands the block to the caller, who frees it with std::free; the size stays readable. The
    // block may be larger than the size: trimCapacity first where the caller keeps it long.
    uint8_t* detachData();

protected:
    ~FMemoryStream() override;

private:
    class Identity final : public IMemoryStream
    {
    public:
        explicit Identity(FMemoryStream& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }

    private:
        FMemoryStream& owner_;
    };

    static FUnknown* createIdentity();
    static MetaClass identityClass;

    void freeBlock();
    void becomeEmpty();

    Identity identity_{*this};
    uint8_t* data_ = nullptr;
    int64_t capacity_ = 0;
    int64_t size_ = 0;
    bool ownsMemory_ = true;
    bool failed_ = false;
    int64_t position_ = 0;
};

// The buffer's fill is the position and its allocated size the end. The buffer is not owned:
// it must outlive the stream.
class FBufferStream : public FStream
{
public:
    VORN_DECLARE_TYPE(FBufferStream, FStream)

    explicit FBufferStream(Buffer& buffer) : buffer_(buffer) {}
    // A second stream over the same buffer.
    CmObject* clone() const override { return new FBufferStream(*this); }

    // At the end the fill goes back to 0, so that the next read starts at the beginning.
    int64_t readRaw(void* buffer, int64_t size) override;
    // Appends at the fill, growing the buffer; 0 when it cannot grow.
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // Modes 0 and 1 grow the buffer to the new fill; mode 2 counts back from the size. A
    // position the buffer cannot take, or a growth the memory cannot supply, leaves the fill and
    // the bytes.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override;

    void rewind() override;

    Buffer& getBuffer() const { return buffer_; }

protected:
    ~FBufferStream() override = default;

private:
    FBufferStream(const FBufferStream& other) = default;

    Buffer& buffer_;
};

} // namespace vorn
