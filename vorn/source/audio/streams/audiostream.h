// IAudioStream, the format face of every audio stream; AudioAccessStream, the reading and
// writing cursor a stream hands out; and AudioStream, the base of every audio stream.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class ASpeakerArrangement;
class AudioStream;

// Sample-format codes of a stream.
enum AudioSampleFormat : int32_t
{
    kSampleUnsigned8 = 0, // 8-bit unsigned, silence is the byte 0x80
    kSampleSigned = 1,    // signed integer, the default
    kSampleFloat = 2,     // 32-bit float
};

// Error codes of the stream operations.
constexpr int32_t kStreamFailure = int32_t(0x80000000u);
constexpr int32_t kStreamNotSupported = int32_t(0x80000001u);
constexpr int32_t kStreamNotReachableNow = int32_t(0x80000003u);

class IAudioStream : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t getFrameFormat() = 0;
    // Bytes per frame.
    virtual int32_t getFrameSize() = 0;
    // 0 little-endian, else big-endian.
    virtual int32_t getByteOrder() = 0;
    virtual int32_t getChannelCount() = 0;
    virtual float getSampleRate() = 0;
    virtual int64_t getFrameCount() = 0;
    virtual int32_t getSampleFormat() = 0;
    // Bits per sample.
    virtual int32_t getSampleSize() = 0;
    virtual float getBitRate() = 0;
};

// A cursor on a stream's frames; owned by whoever opened it, ended with close and dispose. One
// thread at a time.
class AudioAccessStream
{
public:
    virtual ~AudioAccessStream() = default;

    // Frames delivered, or a negative error code.
    virtual int32_t read(int32_t frames, void* buffer) = 0;
    // Frames written, or an error code.
    virtual int32_t write(int32_t frames, const void* buffer) = 0;
    // The position reached, negative on failure.
    virtual int64_t setPosition(int64_t frame) = 0;
    virtual int64_t getPosition() = 0;
    virtual bool close() { return true; }
    // Deletes the access stream.
    virtual void dispose() { delete this; }
};

// The base of every audio stream. Reference counted; the format answers are the base's until a
// stream class answers its own.
class AudioStream : public CmObject, public IAudioStream
{
public:
    VORN_DECLARE_CMCLASS(AudioStream, CmObject)

    // Flag bits.
    static constexpr uint32_t kMarked = 1;
    static constexpr uint32_t kModified = 4;
    // Mode bit of openAccess that asks for writing.
    static constexpr int32_t kWriteMode = 2;
    // With kWriteMode: a failed write keeps the frames written before it, and closing puts them
    // in place (a recording keeps its take when the disk fills up).
    static constexpr int32_t kKeepWrittenMode = 0x10;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t getFrameFormat() override { return 0; }
    int32_t getFrameSize() override { return 2; }
    int32_t getByteOrder() override { return 0; }
    int32_t getChannelCount() override { return 1; }
    float getSampleRate() override { return 44100.0f; }
    int64_t getFrameCount() override { return 0; }
    int32_t getSampleFormat() override { return kSampleSigned; }
    int32_t getSampleSize() override;
    float getBitRate() override { return float(getFrameSize()) * getSampleRate() * 8.0f; }

    virtual bool isValid() { return true; }
    // An access stream for writing, owned by the caller; null when the stream cannot be written.
    virtual AudioAccessStream* openWriteAccess(int32_t mode) { return nullptr; }
    // An access stream, owned by the caller (close, then dispose); null on failure.
    virtual AudioAccessStream* openAccess(int32_t mode) = 0;
    virtual void setMarked(bool marked);
    virtual bool isMarked() { return (flags_ & kMarked) != 0; }
    virtual bool isAvailable() { return false; }
    virtual bool isModified() { return (flags_ & kModified) != 0; }
    // The layout of the channel count: Mono, Stereo, Quadro, 5.0, 5.1, 7.1 Cine for 1, 2, 4, 5,
    // 6, 8 channels, generic speakers for any other count; true.
    virtual bool getSpeakerArrangement(ASpeakerArrangement& arrangement);

    // Streams without paths are never equal and have no order.
    bool isEqual(const CmObject* other) const override { return false; }
    int32_t compare(const CmObject* other) const override { return 0; }
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override { return true; }
    bool store(FAttributes& attributes) const override { return true; }
    bool restore(const FAttributes& attributes) override { return true; }

protected:
    ~AudioStream() override = default;

    uint32_t flags_ = 0;
};

} // namespace vorn
