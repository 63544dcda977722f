// AudioAccessor: opening the access stream, and reading with the conversion to engine floats.
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofilehandler.h"

#include "audio/primitives/intfloatconverter.h"
#include "audio/streams/audiostream.h"
#include "base/fuid.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace vorn {

namespace {

// The process-wide converter once the engine has started, else a scalar one of the file layer's
// own (the converters hold no state).
IntFloatConverter& converter()
{
    static IntFloatConverterGeneric fallback;
    return gIntFloatConverter ? *gIntFloatConverter : static_cast<IntFloatConverter&>(fallback);
}

// 64-bit float samples in the byte order as engine floats; values beyond the float range are
// limited to it.
void readFloat64(const void* in, float* out, int32_t samples, bool bigEndian)
{
    const auto* bytes = static_cast<const uint8_t*>(in);
    for (int32_t i = 0; i < samples; ++i) {
        const uint64_t bits = AudioFileHandler::get64(bytes + size_t(i) * 8, bigEndian);
        double value = 0.0;
        std::memcpy(&value, &bits, 8);
        const double limit = std::numeric_limits<float>::max();
        out[i] = float(std::clamp(value, -limit, limit));
    }
}

// Frames of n channels as frames of m channels (m differing from n): a whole multiple of the
// channels repeats each (mono becomes left and right alike, two channels 1 1 2 2), other wider
// outputs repeat the last channel; a whole fraction gives each output channel the mean of as many
// consecutive channels (stereo to mono the mean of both), other narrower outputs keep the first.
void convertChannels(const float* in, int32_t n, float* out, int32_t m, int32_t frames)
{
    for (int32_t f = 0; f < frames; ++f) {
        const float* from = in + size_t(f) * size_t(n);
        float* to = out + size_t(f) * size_t(m);
        if (m >= n) {
            const int32_t repeats = m % n == 0 ? m / n : 0;
            for (int32_t c = 0; c < m; ++c)
                to[c] = from[repeats > 0 ? c / repeats : std::min(c, n - 1)];
        } else if (n % m == 0) {
            const int32_t group = n / m;
            for (int32_t c = 0; c < m; ++c) {
                double sum = 0.0;
                for (int32_t k = 0; k < group; ++k)
                    sum += from[c * group + k];
                to[c] = float(sum / group);
            }
        } else {
            std::copy(from, from + m, to);
        }
    }
}

// Reverses the bytes of each of the samples of the given width, from in to out (may be the same).
void swapSamples(const uint8_t* in, uint8_t* out, size_t samples, int32_t bytes)
{
    for (size_t i = 0; i < samples; ++i) {
        uint8_t sample[8];
        std::memcpy(sample, in + i * size_t(bytes), size_t(bytes));
        std::reverse(sample, sample + bytes);
        std::memcpy(out + i * size_t(bytes), sample, size_t(bytes));
    }
}

} // namespace

const FUID& IAudioStreamAccessor::iid()
{
    static const FUID id = FUID::fromInts(0x9A0B7E0E, 0x2ADE4D20, 0x86B7D5AA, 0x6F370451);
    return id;
}

tresult AudioAccessor::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioStreamAccessor>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

AudioAccessor* AudioAccessor::openFloatReader(AudioStream* stream, int64_t start)
{
    if (!stream)
        return nullptr;
    IPtr<AudioAccessor> accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(stream, 0));
    if (!accessor->isOpen())
        return nullptr;
    accessor->setByteOrder(0);
    accessor->setFrameFormat(0);
    accessor->setSampleFormat(kSampleFloat);
    accessor->setSampleSize(32);
    accessor->setChannelCount(stream->getChannelCount());
    return accessor->seek(start) == start ? accessor.detach() : nullptr;
}

AudioAccessor::AudioAccessor(AudioStream* stream, int32_t mode) : stream_(stream)
{
    if (!stream_)
        return;
    stream_->addRef();
    takeFormat();
    if (channels_ > 0 && frameSize_ > 0)
        access_ = stream_->openAccess(mode);
}

AudioAccessor::AudioAccessor(AudioStream* stream, AudioAccessStream* access) : stream_(stream), access_(access)
{
    if (!stream_)
        return;
    stream_->addRef();
    takeFormat();
}

void AudioAccessor::takeFormat()
{
    channels_ = stream_->getChannelCount();
    sampleFormat_ = stream_->getSampleFormat();
    sampleSize_ = stream_->getSampleSize();
    byteOrder_ = stream_->getByteOrder();
    frameSize_ = stream_->getFrameSize();
    outputFrameFormat_ = stream_->getFrameFormat();
    outputSampleFormat_ = sampleFormat_;
    outputSampleSize_ = sampleSize_;
    // Native order whatever the stream's: a reader that asks only for floats gets them from a
    // big-endian file too, not the stored bytes or a refusal.
    outputByteOrder_ = 0;
    outputChannels_ = channels_;
}

AudioAccessor::~AudioAccessor()
{
    closeAccess();
    if (stream_)
        stream_->release();
}

bool AudioAccessor::closeAccess()
{
    if (!access_)
        return true;
    const bool closed = access_->close();
    access_->dispose();
    access_ = nullptr;
    return closed;
}

int32_t AudioAccessor::getOutputFrameSize() const
{
    return outputChannels_ * (outputSampleSize_ / 8);
}

bool AudioAccessor::deliversAsStored() const
{
    return outputSampleFormat_ == sampleFormat_ && outputSampleSize_ == sampleSize_ &&
           (outputByteOrder_ == byteOrder_ || sampleSize_ == 8) && outputChannels_ == channels_;
}

bool AudioAccessor::swapsOnly() const
{
    return outputSampleFormat_ == sampleFormat_ && outputSampleSize_ == sampleSize_ &&
           outputChannels_ == channels_ && outputByteOrder_ != byteOrder_ &&
           (sampleSize_ == 16 || sampleSize_ == 24 || sampleSize_ == 32 || sampleSize_ == 64) &&
           frameSize_ == channels_ * (sampleSize_ / 8);
}

bool AudioAccessor::growScratch(size_t bytes)
{
    if (scratchSize_ < bytes) {
        scratch_.reset(new (std::nothrow) uint8_t[bytes]);
        scratchSize_ = scratch_ ? bytes : 0;
    }
    return scratch_ != nullptr || bytes == 0;
}

int32_t AudioAccessor::read(int32_t frames, void* buffer)
{
    if (!access_ || frames < 0)
        return kStreamFailure;
    if (frames == 0)
        return 0;
    if (deliversAsStored())
        return access_->read(frames, buffer);
    const bool toFloat = outputSampleFormat_ == kSampleFloat && outputSampleSize_ == 32;
    const bool toInt16 = outputSampleFormat_ == kSampleSigned && outputSampleSize_ == 16;
    // The stored samples in the other byte order, where no conversion delivers them.
    if (!toFloat && !toInt16 && swapsOnly()) {
        const int32_t got = access_->read(frames, buffer);
        if (got > 0)
            swapSamples(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer), size_t(got) * size_t(channels_),
                        sampleSize_ / 8);
        return got;
    }
    if ((!toFloat && !toInt16) || outputByteOrder_ != 0 || outputChannels_ <= 0)
        return kStreamNotSupported;
    const bool known = (sampleFormat_ == kSampleFloat && (sampleSize_ == 32 || sampleSize_ == 64)) ||
                       (sampleFormat_ == kSampleUnsigned8 && sampleSize_ == 8) ||
                       (sampleFormat_ == kSampleSigned &&
                        (sampleSize_ == 8 || sampleSize_ == 16 || sampleSize_ == 24 || sampleSize_ == 32));
    // A stream without channels has no samples to convert into the output's channels.
    if (!known || channels_ <= 0 || frameSize_ != channels_ * (sampleSize_ / 8))
        return kStreamNotSupported;
    if (!growScratch(size_t(frames) * size_t(frameSize_)))
        return kStreamFailure;
    const int32_t got = access_->read(frames, scratch_.get());
    if (got <= 0)
        return got;
    // Floats of the output's width: straight into the caller's buffer when that is all.
    const size_t samples = size_t(got) * size_t(channels_);
    const bool direct = toFloat && outputChannels_ == channels_;
    const size_t needed = direct ? 0 : samples + size_t(got) * size_t(outputChannels_);
    if (floatsSize_ < needed) {
        floats_.reset(new (std::nothrow) float[needed]);
        floatsSize_ = floats_ ? needed : 0;
        if (!floats_)
            return kStreamFailure;
    }
    if (needed == 0) {
        convert(scratch_.get(), static_cast<float*>(buffer), int32_t(samples));
        return got;
    }
    float* stored = floats_.get();
    float* wide = toFloat ? static_cast<float*>(buffer) : floats_.get() + samples;
    convert(scratch_.get(), stored, int32_t(samples));
    convertChannels(stored, channels_, wide, outputChannels_, got);
    if (toInt16)
        converter().writeInt16(wide, buffer, got * outputChannels_, 1.0f, 0.0f, -1.0f, false);
    return got;
}

void AudioAccessor::convert(const void* in, float* out, int32_t samples)
{
    IntFloatConverter& c = converter();
    const bool big = byteOrder_ != 0;
    if (sampleFormat_ == kSampleFloat && sampleSize_ == 64)
        readFloat64(in, out, samples, big);
    else if (sampleFormat_ == kSampleFloat)
        big ? c.readFloatBE(in, out, samples, 1.0f) : c.readFloat(in, out, samples, 1.0f);
    else if (sampleFormat_ == kSampleUnsigned8)
        c.readUint8(in, out, samples, 1.0f);
    else if (sampleSize_ == 8)
        c.readInt8(in, out, samples, 1.0f);
    else if (sampleSize_ == 16)
        big ? c.readInt16BE(in, out, samples, 1.0f) : c.readInt16(in, out, samples, 1.0f);
    else if (sampleSize_ == 24)
        big ? c.readInt24BE(in, out, samples, 1.0f) : c.readInt24(in, out, samples, 1.0f);
    else
        big ? c.readInt32BE(in, out, samples, 1.0f, 0) : c.readInt32(in, out, samples, 1.0f, 0);
}

int32_t AudioAccessor::write(int32_t frames, const void* buffer)
{
    if (!access_)
        return kStreamFailure;
    if (deliversAsStored())
        return access_->write(frames, buffer);
    if (!swapsOnly() || !buffer)
        return kStreamNotSupported;
    if (frames <= 0)
        return access_->write(frames, buffer);
    // The caller's frames stay as they are: the swapped copy is written.
    const size_t samples = size_t(frames) * size_t(channels_);
    if (!growScratch(samples * size_t(sampleSize_ / 8)))
        return kStreamFailure;
    swapSamples(static_cast<const uint8_t*>(buffer), scratch_.get(), samples, sampleSize_ / 8);
    return access_->write(frames, scratch_.get());
}

int64_t AudioAccessor::seek(int64_t frame)
{
    return access_ ? access_->setPosition(frame) : -1;
}

int64_t AudioAccessor::tell()
{
    return access_ ? access_->getPosition() : 0;
}

} // namespace vorn
