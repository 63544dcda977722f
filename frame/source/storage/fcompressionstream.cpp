// FCompressionStream and DecompressedCopy: streaming through a compression engine.
#include "storage/fcompressionstream.h"

#include "collect/fmemorystream.h"
#include "storage/fcomponentregistry.h"
#include "storage/fcompressionengine.h"
#include "storage/fprogresshook.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace vorn {

namespace {

// Puts a stream interface over an engine's compressor or decompressor and builds whole-stream
// copying, a ratio estimate and an in-memory copy on top of it. A stream works in one direction,
// chosen by beginCompress or beginDecompress, and position_ counts uncompressed bytes. Reads pass
// through readRaw, which holds them to the expected size and sets failed_ when the data ends too
// early or goes on too long. Seeking without help from the decompressor means reading forward,
// after a restart if the goal lies behind. Compressed output is complete only once the
// compressor's finish has run.
constexpr int32_t kCopyBlockSize = 65536;
constexpr int32_t kEstimateBytes = 8192;

// Counts what is written and keeps nothing; for the ratio estimate.
class ByteCounter : public FStream
{
public:
    int64_t readRaw(void*, int64_t) override { return 0; }
    // Answers the full size, because a compressor takes a smaller count as a failed write.
    int64_t writeRaw(const void*, int64_t size) override
    {
        if (size > 0)
            count_ += size;
        return size > 0 ? size : 0;
    }
    int64_t seek(int64_t, int32_t) override { return count_; }
    int64_t tell() override { return count_; }
    void rewind() override {}
    CmObject* clone() const override { return nullptr; }
    int64_t count() const { return count_; }

protected:
    ~ByteCounter() override = default;

private:
    int64_t count_ = 0;
};

int32_t scaledValue(int64_t bytes, const FProgressHook& progress)
{
    // A scale below 1 is raised to 1, which rules out division by zero. The result is capped:
    // 3,000,000,000 bytes give 3,000,000 at scale 1000 but 2,147,483,647 at scale 1.
    const int64_t scale = std::max<int64_t>(1, progress.getScale());
    return int32_t(std::min<int64_t>(bytes / scale, std::numeric_limits<int32_t>::max()));
}

} // namespace

// Makes the registered components in turn and hands the first of engine kind 1 to the caller, who
// owns the reference; others are released at once. Null when none fits, and then beginCompress and
// beginDecompress answer false.
FCompressionEngine* FCompressionStream::newDefaultEngine()
{
    FComponentRegistry& registry = FComponentRegistry::instance();
    const int32_t count = registry.countComponents("Compression Engine");
    for (int32_t i = 0; i < count; ++i) {
        CmObject* made = registry.createComponentOfType("FCompressionEngine", nullptr, "Compression Engine", i);
        if (!made)
            continue;
        FCompressionEngine* engine = static_cast<FCompressionEngine*>(made);
        if (engine->getEngineKind() == 1)
            return engine;
        engine->release();
    }
    return nullptr;
}

FCompressionStream::FCompressionStream(FStream* inner, FCompressionEngine* engine) : inner_(inner), engine_(engine)
{
    if (!engine_)
        engine_ = IPtr<FCompressionEngine>::adopt(newDefaultEngine());
}

FCompressionStream::~FCompressionStream()
{
    // The inner stream must go last, since finish still writes the remaining compressed bytes to
    // it. The result of finish is lost here, so code that needs to know must finish the compressor
    // itself, as compress does.
    engine_.reset();
    if (compressor_) {
        compressor_->finish();
        delete compressor_;
        compressor_ = nullptr;
    }
    endDecompressor();
    inner_.reset();
}

bool FCompressionStream::beginCompress(float level)
{
    if (!engine_ || !inner_ || compressor_ || decompressor_)
        return false;
    compressor_ = engine_->createCompressor();
    if (compressor_ && compressor_->init(inner_, level))
        return true;
    delete compressor_;
    compressor_ = nullptr;
    return false;
}

bool FCompressionStream::beginDecompress(int64_t expectedSize)
{
    expectedSize_ = expectedSize;
    if (!engine_ || !inner_ || compressor_ || decompressor_)
        return false;
    return startDecompressor();
}

bool FCompressionStream::startDecompressor()
{
    decompressor_ = engine_->createDecompressor();
    if (decompressor_ && decompressor_->init(inner_))
        return true;
    delete decompressor_;
    decompressor_ = nullptr;
    return false;
}

void FCompressionStream::endDecompressor()
{
    if (decompressor_) {
        decompressor_->finish();
        delete decompressor_;
        decompressor_ = nullptr;
    }
}

int64_t FCompressionStream::readRaw(void* buffer, int64_t size)
{
    if (!decompressor_ || !buffer || size <= 0)
        return 0;
    // Nothing is inflated past the expected size, however much more the data would give.
    if (expectedSize_ >= 0)
        size = std::min(size, std::max<int64_t>(0, expectedSize_ - position_));
    int64_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < size) {
        const int32_t piece = int32_t(std::min<int64_t>(size - done, std::numeric_limits<int32_t>::max()));
        const int32_t got = decompressor_->read(bytes + done, piece);
        if (got <= 0) {
            // Reading ends the same way at the end of the data and at damaged or missing data;
            // data that ends before its expected size does not hold what it was stored with.
            failed_ = failed_ || !decompressor_->isComplete() ||
                      (expectedSize_ >= 0 && position_ + done < expectedSize_);
            break;
        }
        done += got;
        // A short read is not yet a failure. If the expected size was not reached, the next call
        // gets 0 bytes and sets failed_.
        if (got < piece)
            break;
    }
    position_ += done;
    // An unknown size is given as -1, which position_ never equals, so the end check is left out
    // for it.
    if (position_ == expectedSize_)
        checkEndAtExpectedSize();
    return done;
}

void FCompressionStream::checkEndAtExpectedSize()
{
    // A read that fills its buffer exactly can return before the decompressor has passed the
    // closing checksum, for instance when that lies in the next input block. Sound data may
    // therefore look incomplete here until one more read is tried.
    if (failed_ || decompressor_->isComplete())
        return;
    // One byte more tells whether the data goes on past its expected size; the byte is dropped,
    // as the stream is failed then.
    uint8_t beyond = 0;
    if (decompressor_->read(&beyond, 1) > 0 || !decompressor_->isComplete())
        failed_ = true;
}

int64_t FCompressionStream::writeRaw(const void* buffer, int64_t size)
{
    if (!compressor_ || !buffer || size <= 0)
        return 0;
    int64_t done = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (done < size) {
        // The compressor takes 32-bit counts, so 3,000,000,000 bytes go as 2,147,483,647 and then
        // 852,516,353. If a piece fails, the answer is 0 and position_ stays, even though earlier
        // pieces were taken.
        const int32_t piece = int32_t(std::min<int64_t>(size - done, std::numeric_limits<int32_t>::max()));
        if (!compressor_->write(bytes + done, piece))
            return 0;
        done += piece;
    }
    position_ += done;
    return done;
}

int64_t FCompressionStream::skipForward(int64_t n)
{
    uint8_t scratch[4096];
    int64_t skipped = 0;
    while (skipped < n) {
        // Goes through readRaw so that position_ and the expected size stay in force; 10000 bytes
        // are read as 4096, 4096 and 1808.
        const int64_t got = readRaw(scratch, std::min<int64_t>(n - skipped, sizeof(scratch)));
        if (got <= 0)
            break;
        skipped += got;
    }
    return skipped;
}

int64_t FCompressionStream::seek(int64_t position, int32_t mode)
{
    if (decompressor_ && decompressor_->canSeek()) {
        const int64_t reached = decompressor_->seek(position, mode);
        if (reached >= 0)
            position_ = reached;
        return position_;
    }
    if (!decompressor_)
        return position_;
    if (mode == kSeekCurrent) {
        if (position > 0)
            skipForward(position);
    } else if (mode == kSeekSet) {
        // Going back from 5000 to 2000 restarts at 0 and then decompresses 2000 bytes again.
        // position_ is compared anew below because rewind changed it. A goal past the end stops at
        // the end, so callers must use the returned position.
        if (position < position_)
            rewind();
        if (position > position_)
            skipForward(position - position_);
    }
    return position_;
}

void FCompressionStream::rewind()
{
    if (position_ == 0)
        return;
    if (decompressor_) {
        bool atStart = false;
        if (decompressor_->canSeek())
            atStart = decompressor_->seek(0, kSeekSet) == 0;
        if (!atStart) {
            endDecompressor();
            // The new decompressor starts reading at the inner stream's own beginning, so the
            // compressed data must begin there.
            inner_->rewind();
            if (!startDecompressor())
                failed_ = true;
        }
    }
    position_ = 0;
}

void FCompressionStream::flush()
{
    if (compressor_)
        compressor_->flush();
}

bool FCompressionStream::compress(FStream& source, FStream& target, FCompressionEngine* engine, float level,
                                  FProgressHook* progress)
{
    IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new (std::nothrow)
                                                                          FCompressionStream(&target, engine));
    if (!stream || !stream->beginCompress(level))
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyBlockSize]);
    if (!buffer)
        return false;
    int64_t total = 0;
    for (;;) {
        const int64_t got = source.readRaw(buffer.get(), kCopyBlockSize);
        // A failed read (a cancelled file read answers -1 and leaves the stream sound) is no
        // end of the source.
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (stream->writeRaw(buffer.get(), got) != got)
            return false;
        total += got;
        if (progress) {
            progress->setValue(scaledValue(total, *progress));
            // On leaving early, the stream's destructor still finishes the compressor. The target
            // may then hold a well-formed stream of only part of the source, and the false answer
            // is the only sign of it.
            if (progress->isCanceled())
                return false;
        }
    }
    // Finished here rather than on destruction, so that a failure to complete the data counts.
    const bool finished = stream->compressor_->finish();
    delete stream->compressor_;
    stream->compressor_ = nullptr;
    // A read that ended the loop as the end of the source does may have failed: the source
    // must be sound.
    return finished && source.isOk();
}

float FCompressionStream::estimateRatio(FStream& source, FCompressionEngine* engine, float level)
{
    IPtr<ByteCounter> counter = IPtr<ByteCounter>::adopt(new (std::nothrow) ByteCounter);
    if (!counter)
        return 1.0f;
    int64_t read = 0;
    bool compressed = false;
    {
        // The stream lives in an inner scope so that its destructor finishes the compressor before
        // the count is read. The zlib compressor writes only full 64 KB blocks until then, so a
        // sample of 8192 bytes would otherwise count as 0.
        IPtr<FCompressionStream> stream =
            IPtr<FCompressionStream>::adopt(new (std::nothrow) FCompressionStream(counter, engine));
        if (!stream || !stream->beginCompress(level))
            return 1.0f;
        uint8_t buffer[kEstimateBytes];
        compressed = true;
        while (read < kEstimateBytes) {
            // This moves the source on by up to 8192 bytes and nothing here moves it back.
            const int64_t got = source.readRaw(buffer, kEstimateBytes);
            if (got <= 0)
                break;
            if (stream->writeRaw(buffer, got) != got) {
                compressed = false;
                break;
            }
            read += got;
            if (got < kEstimateBytes)
                break;
        }
    }
    if (read == 0 || !compressed)
        return 1.0f;
    // 8192 bytes read and 2048 counted give 0.25; the 1.0 returned elsewhere stands for no
    // estimate.
    return float(counter->count()) / float(read);
}

bool FCompressionStream::isDecompressionComplete() const
{
    return decompressor_ && decompressor_->isComplete();
}

bool FCompressionStream::decompress(FStream& source, FStream& target, FCompressionEngine* engine,
                                    FProgressHook* progress, int32_t blockSize)
{
    IPtr<FCompressionStream> stream = IPtr<FCompressionStream>::adopt(new (std::nothrow)
                                                                          FCompressionStream(&source, engine));
    if (!stream || !stream->beginDecompress(-1))
        return false;
    const int32_t size = blockSize > 0 ? blockSize : kCopyBlockSize;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(size)]);
    if (!buffer)
        return false;
    int64_t total = 0;
    for (;;) {
        const int64_t got = stream->readRaw(buffer.get(), size);
        if (got <= 0)
            break;
        if (target.writeRaw(buffer.get(), got) != got)
            return false;
        total += got;
        if (progress) {
            progress->setValue(scaledValue(total, *progress));
            if (progress->isCanceled())
                return false;
        }
    }
    // Reading ends the same way at the end of the data and at corrupt or truncated data.
    return stream->isDecompressionComplete();
}

DecompressedCopy::DecompressedCopy(FStream* stream) : stream_(stream)
{
    if (!stream || !stream->isTypeOf("FCompressionStream", true))
        return;
    compressed_ = static_cast<FCompressionStream*>(stream);
    FCompressionStream& compressed = *compressed_;
    const int64_t expected = compressed.getExpectedSize();
    // Without a usable size no copy is made and getStream hands out the compressed stream itself.
    // The upper bound also keeps fill within the int32_t cast below.
    if (expected <= 0 || expected > std::numeric_limits<int32_t>::max())
        return;
    // Taken as failed until the whole copy is proven, so that each early exit below leaves the
    // right state.
    failed_ = true;
    // Grown as the data comes, so that a false size in a damaged file costs no more memory
    // than the data really holds.
    uint32_t fill = 0;
    while (int64_t(fill) < expected) {
        const uint32_t piece = uint32_t(std::min<int64_t>(expected - fill, kCopyBlockSize));
        // An expected size of 150000 grows the buffer to 65536, 131072 and 150000. The data
        // pointer is fetched after each resize, as growing may move the block.
        if (!buffer_.setSize(fill + piece))
            break;
        const int64_t got = compressed.readRaw(buffer_.getData() + fill, piece);
        if (got <= 0)
            break;
        fill += uint32_t(got);
        if (got < piece)
            break;
    }
    if (fill == 0)
        return;
    memory_ = new (std::nothrow) FMemoryStream(buffer_.getData(), int32_t(fill));
    // The stream also fails when its data goes on past the expected size.
    failed_ = !memory_ || int64_t(fill) != expected || !compressed.isOk();
}

DecompressedCopy::~DecompressedCopy()
{
    // Runs before the members are destroyed, so this reference is given up while buffer_ still
    // exists.
    if (memory_)
        memory_->release();
}

FStream* DecompressedCopy::getStream() const { return memory_ ? static_cast<FStream*>(memory_) : stream_; }

bool DecompressedCopy::isOk() const
{
    if (failed_)
        return false;
    // A finished copy or a plain stream counts as sound. A compressed stream handed out directly
    // answers for itself, and its answer can still change as it is read.
    return memory_ || !compressed_ || compressed_->isOk();
}

} // namespace vorn
