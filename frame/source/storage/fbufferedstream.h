// FBufferedStream, the block-buffered stream for large sequential reading and writing, and
// FBlockStreamReader, a read-only stream that reads its inner stream in blocks.
#pragma once

#include "collect/fstream.h"

#include <cstdint>
#include <memory>

namespace vorn {

class FProgressHook;

// Moves blocks (a multiple of 4,096 bytes) between its buffer and the inner stream, which it
// holds a reference to, never past the logical length. A block changed in the buffer reaches
// the inner stream on flush, on every change of block and at destruction. An inner write that
// takes fewer bytes than given, and a block written into that could not be read back first,
// mark the stream failed for good. One thread at a time.
class FBufferedStream : public FStream
{
public:
    VORN_DECLARE_TYPE(FBufferedStream, FStream)

    // The block size is rounded up to a multiple of 4,096 bytes (4,096 for 0 or less). Without
    // memory for the block the stream reports itself failed and moves nothing.
    FBufferedStream(FStream* inner, int32_t blockSize, bool writable);
    // A writable buffered stream (count 1, the caller's), null for a null inner stream. Over a
    // file stream with a sector size, a size not a multiple of it becomes the sector size.
    static FBufferedStream* create(FStream* inner, int32_t requestedSize);

    // A second buffered stream over the same inner stream with a copy of buffer and positions.
    CmObject* clone() const override;

    // Bytes copied out, 0 at the end; -1 when the hook reports cancellation. A block that cannot
    // be read whole within the length (the inner stream was cut short or failed) marks the
    // stream failed for good; what it did give is still copied out.
    int64_t readRaw(void* buffer, int64_t size) override;
    // Bytes taken; -1 when cancelled or not writable. Whole aligned blocks go straight through.
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // A read-only stream stops at its length; a writable one may go past it.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override { return position_; }
    void rewind() override { seek(0, kSeekSet); }
    // Writes a changed block back and empties the buffer.
    void flush() override;
    // Writes the buffered block up to the size, sets the length to it and cuts an inner file or
    // memory stream there; any other inner stream must end there already. False when it could
    // not, when not writable and for a negative size.
    bool truncate(int64_t size);
    // False without a block or inner stream, after an inner write fell short and after a block
    // could not be read whole.
    bool isOk() const override { return buffer_ != nullptr && inner_ && (flags_ & kFailed) == 0; }

    // The hook is not owned; its position follows the stream's in steps above granularity.
    void setProgress(FProgressHook* hook, int32_t granularity);
    // Releases the previous inner stream and takes the new one's byte order, position, length.
    void attach(FStream* inner);

    bool isWritable() const { return (flags_ & kWritable) != 0; }
    void setWritable(bool writable);
    int32_t getBlockSize() const { return blockSize_; }
    int32_t getFill() const { return fill_; }
    bool isDirty() const { return (flags_ & kDirty) != 0; }
    void setDirty(bool dirty);
    int64_t getLength() const { return length_; }

protected:
    ~FBufferedStream() override;

private:
    static constexpr uint16_t kWritable = 0x01;
    static constexpr uint16_t kDirty = 0x02;
    static constexpr uint16_t kFailed = 0x04;

    FBufferedStream(const FBufferedStream& other);
    // Reads the current block into the buffer; false when its bytes within the length could not
    // all be read.
    bool loadBlock();

    IPtr<FStream> inner_;
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t blockSize_ = 0;
    int32_t fill_ = 0;
    int64_t blockIndex_ = 0;
    int64_t position_ = 0;
    int64_t length_ = 0;
    int32_t granularity_ = 0;
    uint16_t flags_ = 0;
    FProgressHook* progress_ = nullptr;
};

// Reads large requests straight into the caller's memory and buffers only the rest of a
// block; it never writes. Holds a reference to the inner stream. One thread at a time.
class FBlockStreamReader : public FStream
{
public:
    VORN_DECLARE_TYPE(FBlockStreamReader, FStream)

    // The block size is at least 1; its position is the inner stream's.
    FBlockStreamReader(FStream* inner, int32_t blockSize);

    // A reader over the same inner stream with a copy of the buffered bytes and the position.
    CmObject* clone() const override;

    int64_t readRaw(void* buffer, int64_t size) override;
    // Always 0.
    int64_t writeRaw(const void* buffer, int64_t size) override { return 0; }
    // Within the buffered bytes the inner stream is not touched; from the end: -1.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override { return position_; }
    void rewind() override { seek(0, kSeekSet); }
    // Flushes the inner stream, drops the buffered bytes and takes the inner position.
    void flush() override;
    bool isOk() const override { return buffer_ != nullptr && inner_; }

protected:
    ~FBlockStreamReader() override = default;

private:
    FBlockStreamReader(const FBlockStreamReader& other);

    IPtr<FStream> inner_;
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t blockSize_ = 0;
    int64_t position_ = 0;
    uint32_t bufferOffset_ = 0;
    uint32_t bufferRemainder_ = 0;
};

} // namespace vorn
