// The compression engine: the compressor and decompressor interfaces, the engine base
// FCompressionEngine and the zlib engine ZLib::ZLibEngine with its compressor and decompressor.
#pragma once

#include "base/buffer.h"
#include "base/fobject.h"

#include <zlib.h>

#include <cstdint>

namespace vorn {

class FAttributes;
class FStream;

// Compresses what is written into a target stream. Owned and deleted by whoever asked the
// engine for it; one object serves one stream, from init to finish, on one thread at a time.
class ICompressor
{
public:
    virtual ~ICompressor() = default;
    // level: below 0 the default level, else 0 (stored) to 1 (best). The target is not owned
    // and must outlive the compressor.
    virtual bool init(FStream* target, float level) = 0;
    virtual bool write(const void* data, int32_t n) = 0;
    // Completes the compressed stream and ends it; true only when it is complete.
    virtual bool finish() = 0;
    // Pushes out everything compressed so far, so that a reader can decompress it.
    virtual bool flush() { return true; }
};

// Reads decompressed bytes from a source stream. Owned and deleted by whoever asked the engine
// for it; one object serves one stream, from init to finish, on one thread at a time.
class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    // The source is not owned and must outlive the decompressor.
    virtual bool init(FStream* source) = 0;
    // Answers the bytes produced; 0 at the end of the data and when it is corrupt or truncated.
    virtual int32_t read(void* buffer, int32_t n) = 0;
    // True once the compressed data has reached its proper end; false before that and after
    // corrupt or truncated data, which read cannot tell apart from the end.
    virtual bool isComplete() const = 0;
    virtual bool finish() = 0;
    virtual bool canSeek() { return false; }
    // Only called when canSeek answers true; -1 otherwise.
    virtual int64_t seek(int64_t position, int32_t mode) { return -1; }
};

// The base of compression engines; it makes neither compressors nor decompressors.
class FCompressionEngine : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FCompressionEngine, CmObject)

    // A new compressor owned by the caller, or null.
    virtual ICompressor* createCompressor() { return nullptr; }
    // A new decompressor owned by the caller, or null.
    virtual IDecompressor* createDecompressor() { return nullptr; }
    // Leaves the identifier as it is in the base.
    virtual void getClassID(FUID& classId) const {}
    virtual int32_t getEngineKind() const { return 1; }
    // The engine's settings, exchanged through an attribute list so that a copy of an archive
    // compresses as the original did; an engine without settings (zlib) leaves the list alone.
    virtual void getSettings(FAttributes& settings) const {}
    // Takes settings that getSettings of an engine of the same class wrote.
    virtual void setSettings(const FAttributes& settings) {}

protected:
    ~FCompressionEngine() override = default;
};

namespace ZLib {

// The class identifier of the zlib engine, through which it is asked for explicitly.
const FUID& zlibEngineClassId();

// Registers the engine in the component registry as "Zlib Compressor" of the category
// "Compression Engine", once however often it is called (also by the start-up procedure
// "ZLibCompressor"). GUI thread. True.
bool registerZLibEngine();

// The zlib format (RFC 1950) through zlib. Its class name and type tests are the base's.
class ZLibEngine : public FCompressionEngine
{
public:
    ICompressor* createCompressor() override;
    IDecompressor* createDecompressor() override;
    void getClassID(FUID& classId) const override { classId = zlibEngineClassId(); }
    CmObject* clone() const override { return new ZLibEngine; }

protected:
    ~ZLibEngine() override = default;
};

// Writes to the target only in blocks of kBlockSize bytes, plus the last partial block at flush
// and finish. A failure is final: the compressed output is incomplete and is to be abandoned.
class ZLibCompressor : public ICompressor
{
public:
    static constexpr uint32_t kBlockSize = 65536;

    ZLibCompressor();
    // Releases the buffer, and the zlib state when finish was not called.
    ~ZLibCompressor() override;
    ZLibCompressor(const ZLibCompressor&) = delete;
    ZLibCompressor& operator=(const ZLibCompressor&) = delete;

    bool init(FStream* target, float level) override;
    // False when zlib fails or the target takes fewer bytes than given.
    bool write(const void* data, int32_t n) override;
    bool finish() override;
    bool flush() override;

    // The zlib level for an engine level: -1 below 0, else the integer part of level x 9, 0..9.
    static int zlibLevel(float level);

private:
    // Writes the produced bytes to the target and resets the output area.
    bool drain();

    z_stream stream_{};
    Buffer output_;
    FStream* target_ = nullptr;
    bool started_ = false;
};

// Reads the source in blocks of up to kBlockSize bytes. A failure (corrupt or truncated data)
// is final: every later read answers 0.
class ZLibDecompressor : public IDecompressor
{
public:
    static constexpr uint32_t kBlockSize = 65536;

    ZLibDecompressor();
    // Releases the buffer, and the zlib state when finish was not called.
    ~ZLibDecompressor() override;
    ZLibDecompressor(const ZLibDecompressor&) = delete;
    ZLibDecompressor& operator=(const ZLibDecompressor&) = delete;

    // False when the source gives no byte or zlib cannot start.
    bool init(FStream* source) override;
    int32_t read(void* buffer, int32_t n) override;
    bool isComplete() const override { return ended_ && !failed_; }
    bool finish() override;

private:
    // Reads the next block of the source as input; false when it gives none.
    bool refill();

    z_stream stream_{};
    Buffer input_;
    FStream* source_ = nullptr;
    bool started_ = false;
    bool failed_ = false;
    bool ended_ = false;
};

} // namespace ZLib

} // namespace vorn
