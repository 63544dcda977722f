// AudioAccessor, the converting reader over an audio stream's access stream: it delivers the
// stream's frames in a requested output format.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <memory>

namespace vorn {

class ALSampleRateConverter;
class AudioAccessStream;
class AudioStream;

// The converting reader and writer as components see it.
class IAudioStreamAccessor : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool isOpen() const = 0;
    virtual void setFrameFormat(int32_t format) = 0;
    virtual void setSampleSize(int32_t bits) = 0;
    virtual void setSampleFormat(int32_t format) = 0;
    virtual void setChannelCount(int32_t count) = 0;
    virtual void setByteOrder(int32_t order) = 0;
    virtual int32_t getOutputFrameSize() const = 0;
    virtual int32_t read(int32_t frames, void* buffer) = 0;
    virtual int32_t write(int32_t frames, const void* buffer) = 0;
    virtual int64_t seek(int64_t frame) = 0;
    virtual int64_t tell() = 0;
};

// Reads integer (8-bit unsigned, 8, 16, 24 and 32-bit signed) and float (32 and 64-bit) frames in
// either byte order and delivers them as they are, in the other byte order, or converted (through
// floats) to any of these formats in either order. The output starts as the stream's format in
// native byte order (a big-endian stream is delivered swapped or converted unless its order is
// asked for). At an output rate other than the stream's, the frames are converted to it
// band-limited, and positions and the length count output frames. Conversions work in blocks of
// at most kBlockSamples samples of all the stream's channels, so that a stream of very many
// channels costs no more memory than a few blocks (at another rate, one whose rate conversion
// would need more is refused). One reader at a time; not for the real-time thread (a larger read
// or write grows the accessor's scratch block, the first read at another rate makes the rate
// converter).
class AudioAccessor : public FObject, public IAudioStreamAccessor
{
public:
    // Opens the stream's access stream with the mode; isOpen tells whether that worked. Holds a
    // reference to the stream.
    AudioAccessor(AudioStream* stream, int32_t mode);
    // Over an access stream already opened on the stream, which the accessor takes over (may be
    // null: the accessor is then not open).
    AudioAccessor(AudioStream* stream, AudioAccessStream* access);

    // A reader of the stream's frames as interleaved native 32-bit floats of all its channels,
    // positioned at start. One reference for the caller; null when the stream cannot be opened
    // or positioned there.
    static AudioAccessor* openFloatReader(AudioStream* stream, int64_t start);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    bool isOpen() const override { return access_ != nullptr; }
    // The stream's channel count.
    int32_t getChannelCount() const { return channels_; }

    void setFrameFormat(int32_t format) override { outputFrameFormat_ = format; }
    void setSampleSize(int32_t bits) override { outputSampleSize_ = bits; }
    void setSampleFormat(int32_t format) override { outputSampleFormat_ = format; }
    void setByteOrder(int32_t order) override { outputByteOrder_ = order; }
    // The output rate, the stream's at first; 0 or less stands for the stream's. A change takes
    // the position back to frame 0.
    void setSampleRate(float rate);
    // Converted output only: an output of a whole multiple of the stream's channels repeats each
    // of them (1 1 2 2), another wider one repeats the last; one of a whole fraction takes the
    // mean of as many consecutive channels (stereo to mono: the mean of both), another narrower
    // one keeps the first channels.
    void setChannelCount(int32_t count) override { outputChannels_ = count; }
    // Bytes per output frame.
    int32_t getOutputFrameSize() const override;

    // Frames delivered in the output format, or the access stream's negative code; 0x80000001
    // for an output format this accessor cannot deliver, 0x80000000 for a negative frame count
    // or when memory ran out.
    int32_t read(int32_t frames, void* buffer) override;
    // Frames written in the stored format, or in it but for the byte order, which is then
    // swapped on the way (another output format: 0x80000001); the access stream's answer.
    int32_t write(int32_t frames, const void* buffer) override;
    // The position reached, negative on failure.
    int64_t seek(int64_t frame) override;
    int64_t tell() override;
    // The stream's frames counted at the output rate; 0 when not open.
    int64_t getLength() const;
    // Frames of a stream at one rate counted at another: as many when the rates are the same (to
    // a ten-thousandth), else the frames a rate conversion makes of them.
    static int64_t framesAtRate(int64_t frames, double rate, double otherRate);
    // Closes and disposes the access stream; the accessor is not open afterwards. The close's
    // answer: false when a writer's file could not be put in place; true when none was open.
    bool closeAccess();

protected:
    // Closes and disposes the access stream and releases the stream.
    ~AudioAccessor() override;

private:
    // Rate conversion: input blocks of at most this many frames.
    static constexpr int32_t kFeedFrames = 4096;
    // The samples of all channels a conversion block holds at most.
    static constexpr int64_t kBlockSamples = int64_t(1) << 22;

    bool convertsRate() const;
    bool deliversAsStored() const;
    // Whether the output is the stored format but for the byte order of its samples.
    bool swapsOnly() const;
    // At least the bytes in the scratch block; false when memory ran out.
    bool growScratch(size_t bytes);
    void takeFormat();
    // Whether the stream's samples are of a format the conversions read.
    bool readsStoredSamples() const;
    void convert(const void* in, float* out, int32_t samples);
    // At the stream's rate: frames read in blocks and delivered converted.
    int32_t readConverted(int32_t frames, void* buffer);
    // Whether deliver writes the output's sample format and size.
    bool writesOutputFormat() const;
    // Floats of the stream's channels as frames of the output format; false for a format that
    // cannot be written or when memory ran out.
    bool deliver(float* frames, int32_t count, void* out);
    int32_t readAtOutputRate(int32_t frames, void* buffer);
    // The converter at the present rates with its blocks; false when it cannot convert them.
    bool prepareRateConversion();
    // The input block: kFeedFrames, halved until the converter takes it whole and neither it nor
    // its outputs hold more than kBlockSamples samples; 0 when not even one frame fits.
    int32_t feedFrames() const;
    // Starts the conversion early enough before the output frame that the wing is filled with
    // the frames before it, at the phase the conversion from the stream's start has there.
    void restartAt(int64_t frame);
    // Converts the next input block into the held output frames; a negative code on failure.
    int32_t feed();

    AudioStream* stream_;
    AudioAccessStream* access_ = nullptr;
    int32_t channels_ = 0;
    int32_t sampleFormat_ = 0;
    int32_t sampleSize_ = 0;
    int32_t byteOrder_ = 0;
    int32_t frameSize_ = 0;
    int32_t outputFrameFormat_ = 0;
    int32_t outputSampleFormat_ = 0;
    int32_t outputSampleSize_ = 0;
    int32_t outputByteOrder_ = 0;
    int32_t outputChannels_ = 0;
    std::unique_ptr<uint8_t[]> scratch_;
    size_t scratchSize_ = 0;
    std::unique_ptr<float[]> floats_;
    size_t floatsSize_ = 0;
    std::unique_ptr<float[]> wide_;
    size_t wideSize_ = 0;

    float rate_ = 0.0f;
    float outputRate_ = 0.0f;
    // At another rate: the position in output frames, the converter (made on first need, at the
    // rates it was made for), its input block of feedFrames_ and the output frames it made that
    // are not yet delivered: heldCount_ frames from heldStart_, the first being output frame
    // heldFrom_.
    int64_t position_ = 0;
    IPtr<ALSampleRateConverter> resampler_;
    float resampledRate_ = 0.0f;
    std::unique_ptr<float[]> input_;
    std::unique_ptr<float[]> held_;
    int32_t feedFrames_ = 0;
    int64_t heldFrom_ = 0;
    int32_t heldStart_ = 0;
    int32_t heldCount_ = 0;
    // The next stream frame to convert; whether the stream's last block went in; whether the
    // conversion runs (else the next read starts it at the position).
    int64_t next_ = 0;
    bool drained_ = false;
    bool running_ = false;
};

} // namespace vorn
