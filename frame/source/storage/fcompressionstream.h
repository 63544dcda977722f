// FCompressionStream, a stream that compresses what is written into an inner stream or
// decompresses what is read from it through a compression engine, its whole-stream helpers, and
// DecompressedCopy, the in-memory copy of a compressed stream of known size.
#pragma once

#include "base/buffer.h"
#include "collect/fstream.h"

#include <cstdint>

namespace vorn {

class FCompressionEngine;
class FMemoryStream;
class ICompressor;
class IDecompressor;
class FProgressHook;

// One direction per stream: begin compressing or decompressing before the first write or read.
// Positions count uncompressed bytes. Not synchronised: one thread at a time.
class FCompressionStream : public FStream
{
public:
    VORN_DECLARE_TYPE(FCompressionStream, FStream)

    // Retains the inner stream and the engine; a null engine means the default one (which may
    // be missing: then beginning fails).
    FCompressionStream(FStream* inner, FCompressionEngine* engine = nullptr);

    // The first engine of the category "Compression Engine" whose kind is 1, with one
    // reference for the caller; null when none is registered.
    static FCompressionEngine* newDefaultEngine();

    // level: 0 fastest to 1 smallest, negative for the engine's default. False without an
    // engine or when the compressor cannot start.
    bool beginCompress(float level);
    // expectedSize: the size of the decompressed data as recorded with it (-1: unknown), which
    // reading does not go past. False without an engine or when the decompressor cannot start
    // (an empty inner stream among the reasons).
    bool beginDecompress(int64_t expectedSize);

    // Fewer bytes than asked, down to 0, at the end of the data, at its expected size or when
    // it is corrupt. A read that ends before the proper end of the data leaves the stream
    // failed (isOk), and with a known expected size so do data that end before it and data
    // that go on past it.
    int64_t readRaw(void* buffer, int64_t size) override;
    // The count when the compressor took everything, else 0.
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // Decompressing only: forward by reading, backward by rewinding and reading again. Mode 2
    // (from the end) changes nothing. Answers the position.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override { return position_; }
    void rewind() override;
    // Pushes out what the compressor holds so far (a sync flush for zlib).
    void flush() override;
    // False once decompressing stopped before the proper end of the data (damaged or cut
    // short), the data proved shorter or longer than the expected size, or the decompressor
    // could not start again on a rewind; stays false.
    bool isOk() const override { return !failed_; }
    // A compressor or decompressor cannot be shared: there is no copy (null).
    CmObject* clone() const override { return nullptr; }

    int64_t getExpectedSize() const { return expectedSize_; }

    // Compresses all of source into target; false when a write comes up short, the source
    // could not be read to its end (a read answered below 0, or isOk is false afterwards) or the
    // hook cancels. A null engine means the default one.
    static bool compress(FStream& source, FStream& target, FCompressionEngine* engine, float level,
                         FProgressHook* progress);
    // Compressed bytes / bytes read for at most the first 8,192 bytes of the source (which is
    // left where the reading ended); 1 when nothing could be read or compression failed.
    static float estimateRatio(FStream& source, FCompressionEngine* engine, float level);
    // True once decompressing has reached the proper end of the compressed data.
    bool isDecompressionComplete() const;
    // Decompresses all of source into target in blocks (65,536 bytes when not positive);
    // false when the data is corrupt or truncated, a write comes up short or the hook cancels.
    static bool decompress(FStream& source, FStream& target, FCompressionEngine* engine, FProgressHook* progress,
                           int32_t blockSize);

protected:
    // Completes the compressed data in the inner stream (when compressing), then releases all.
    ~FCompressionStream() override;

private:
    bool startDecompressor();
    void endDecompressor();
    // At the expected size: fails the stream unless the data ends there.
    void checkEndAtExpectedSize();
    // Reads and drops up to n bytes; answers the count dropped.
    int64_t skipForward(int64_t n);

    IPtr<FStream> inner_;
    IPtr<FCompressionEngine> engine_;
    ICompressor* compressor_ = nullptr;
    IDecompressor* decompressor_ = nullptr;
    int64_t expectedSize_ = -1;
    int64_t position_ = 0;
    bool failed_ = false;
};

// Over a compression stream of positive expected size: its whole content read into memory.
// Over any other stream: nothing, getStream answers that stream. One thread at a time.
class DecompressedCopy
{
public:
    explicit DecompressedCopy(FStream* stream);
    ~DecompressedCopy();
    DecompressedCopy(const DecompressedCopy&) = delete;
    DecompressedCopy& operator=(const DecompressedCopy&) = delete;

    // The memory stream when there is one, else the stream given; not retained for the caller.
    // After a failed copy it holds what the stream delivered, or is the stream itself when that
    // was nothing.
    FStream* getStream() const;
    // False when the copy did not get the whole content: the stream failed (damaged data, or
    // data shorter or longer than its expected size) or memory ran out. Without a copy, false
    // once a compression stream read directly has failed (asked again after reading it); true
    // for any other stream.
    bool isOk() const;

private:
    FStream* stream_;
    // The stream given, when it is a compression stream.
    FCompressionStream* compressed_ = nullptr;
    FMemoryStream* memory_ = nullptr;
    Buffer buffer_;
    bool failed_ = false;
};

} // namespace vorn
