// The compression engine base and the zlib engine.
#include "storage/fcompressionengine.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fstream.h"
#include "storage/fcomponentregistry.h"

#include <cstdlib>

namespace vorn {

// Registers a zlib-backed engine with the component registry and wraps zlib's deflate and inflate
// in objects that work on an FStream. The engine only makes these objects; each holds one z_stream
// and one 64 KB block standing between zlib and the stream. Compressing fills the block and drains
// it to the target, decompressing refills it from the source. Calls run from init through writes
// or reads to finish, and started_ records whether zlib state exists that must be ended.
MetaClass FCompressionEngine::metaClass("FCompressionEngine", nullptr, nullptr, &CmObject::metaClass);

namespace ZLib {

namespace {

// The version text given to zlib's initialisation; zlib checks only its major digit.
constexpr const char* kZLibVersionText = "1.1.3";

voidpf allocateItems(voidpf, uInt items, uInt size)
{
    // The division catches a product that would wrap where size_t has 32 bits: 65536 items of
    // 65536 bytes would come out as 0. There SIZE_MAX / size is 65535, so the request is refused,
    // and zlib reports lack of memory on null.
    if (size != 0 && items > SIZE_MAX / size)
        return Z_NULL;
    return std::malloc(size_t(items) * size);
}

void freeItems(voidpf, voidpf address) { std::free(address); }

void prepareStream(z_stream& stream, void* owner)
{
    // zlib needs the allocator fields set before its init call. The owner arrives as the first
    // argument of both allocator functions, which ignore it.
    stream = z_stream{};
    stream.zalloc = &allocateItems;
    stream.zfree = &freeItems;
    stream.opaque = owner;
}

CmObject* createEngine(CmObject*, FComponentDescription*) { return new ZLibEngine; }

OneTimeProcedure registration(true, &registerZLibEngine, "ZLibCompressor", 0);

} // namespace

bool registerZLibEngine()
{
    return FComponentRegistry::instance().registerClassOnce("Compression Engine", "Zlib Compressor", 0x7FFFFFFF,
                                                            &createEngine, &zlibEngineClassId());
}

const FUID& zlibEngineClassId()
{
    static const FUID id = FUID::fromInts(0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE);
    return id;
}

ICompressor* ZLibEngine::createCompressor() { return new ZLibCompressor; }

IDecompressor* ZLibEngine::createDecompressor() { return new ZLibDecompressor; }

ZLibCompressor::ZLibCompressor() : output_(kBlockSize) { prepareStream(stream_, this); }

ZLibCompressor::~ZLibCompressor()
{
    if (started_)
        deflateEnd(&stream_);
}

int ZLibCompressor::zlibLevel(float level)
{
    if (level < 0)
        return Z_DEFAULT_COMPRESSION;
    // The cast cuts off the fraction: 0.5 gives 4.5 and so level 4, while 0.1 gives 0, which only
    // stores. The negated comparison also sends NaN to 9, since casting it to int would be
    // undefined.
    float scaled = level * 9.0f;
    if (!(scaled < 9.0f))
        return 9;
    return int(scaled);
}

bool ZLibCompressor::init(FStream* target, float level)
{
    if (!target || started_ || output_.getSize() != kBlockSize)
        return false;
    target_ = target;
    stream_.next_out = output_.getData();
    stream_.avail_out = kBlockSize;
    int result = deflateInit2_(&stream_, zlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY, kZLibVersionText,
                               int(sizeof(z_stream)));
    started_ = result == Z_OK;
    return started_;
}

bool ZLibCompressor::drain()
{
    uint32_t produced = kBlockSize - stream_.avail_out;
    stream_.next_out = output_.getData();
    stream_.avail_out = kBlockSize;
    if (produced == 0)
        return true;
    return target_->writeRaw(output_.getData(), produced) == int64_t(produced);
}

bool ZLibCompressor::write(const void* data, int32_t n)
{
    if (!started_ || n < 0 || (!data && n > 0))
        return false;
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream_.avail_in = uInt(n);
    while (stream_.avail_in > 0) {
        if (deflate(&stream_, Z_NO_FLUSH) != Z_OK)
            return false;
        // Draining as soon as the block is full means deflate starts each time with room, so while
        // input is left a result other than Z_OK is a real failure.
        if (stream_.avail_out == 0 && !drain())
            return false;
    }
    return true;
}

bool ZLibCompressor::flush()
{
    if (!started_)
        return false;
    stream_.next_in = Z_NULL;
    stream_.avail_in = 0;
    for (;;) {
        int result = deflate(&stream_, Z_SYNC_FLUSH);
        // No progress possible means everything was flushed already.
        if (result != Z_OK && result != Z_BUF_ERROR)
            return false;
        // A full block may hide more pending output, so flushing goes on until a call leaves room.
        // The test comes before drain, which resets avail_out.
        bool full = stream_.avail_out == 0;
        if (!drain())
            return false;
        if (!full)
            return true;
    }
}

bool ZLibCompressor::finish()
{
    if (!started_)
        return false;
    stream_.next_in = Z_NULL;
    stream_.avail_in = 0;
    int result = Z_OK;
    bool written = true;
    for (;;) {
        result = deflate(&stream_, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        // A failed write ends the loop but still reaches deflateEnd, so zlib's memory is released
        // on this path too.
        if (!drain())
            written = false;
        if (result == Z_STREAM_END || !written)
            break;
    }
    deflateEnd(&stream_);
    started_ = false;
    return result == Z_STREAM_END && written;
}

ZLibDecompressor::ZLibDecompressor() : input_(kBlockSize) { prepareStream(stream_, this); }

ZLibDecompressor::~ZLibDecompressor()
{
    if (started_)
        inflateEnd(&stream_);
}

bool ZLibDecompressor::refill()
{
    // Called only when avail_in is 0, since the block is overwritten. It may take bytes beyond the
    // end of the compressed data, so the source's position afterwards does not mark that end.
    int64_t got = source_->readRaw(input_.getData(), kBlockSize);
    if (got <= 0)
        return false;
    stream_.next_in = input_.getData();
    stream_.avail_in = uInt(got);
    return true;
}

bool ZLibDecompressor::init(FStream* source)
{
    if (!source || started_ || input_.getSize() != kBlockSize)
        return false;
    source_ = source;
    if (!refill())
        return false;
    started_ = inflateInit2_(&stream_, 15, kZLibVersionText, int(sizeof(z_stream))) == Z_OK;
    return started_;
}

int32_t ZLibDecompressor::read(void* buffer, int32_t n)
{
    if (!started_ || failed_ || !buffer || n <= 0)
        return 0;
    stream_.next_out = static_cast<Bytef*>(buffer);
    stream_.avail_out = uInt(n);
    while (stream_.avail_out > 0) {
        int result = inflate(&stream_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        // Only progress, or a stall for want of input, lets the read go on. Anything else
        // (a preset dictionary asked for, damaged data, no memory, or a stall with input left)
        // would never change on a retry.
        bool needsInput = result == Z_BUF_ERROR && stream_.avail_in == 0;
        if (result != Z_OK && !needsInput) {
            failed_ = true;
            return 0;
        }
        if (stream_.avail_in > 0)
            continue;
        // The source ending before the stream's end means the data was cut short.
        if (!refill()) {
            failed_ = true;
            return 0;
        }
    }
    return n - int32_t(stream_.avail_out);
}

bool ZLibDecompressor::finish()
{
    if (!started_)
        return false;
    // ended_ and failed_ are kept, so isComplete still answers after finish; the result here tells
    // only about releasing zlib's state, not about the data.
    started_ = false;
    return inflateEnd(&stream_) == Z_OK;
}

} // namespace ZLib

} // namespace vorn
