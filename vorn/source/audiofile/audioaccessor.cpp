// AudioAccessor: opening the access stream, and reading with the conversion to engine floats.
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofilehandler.h"

#include "audio/buffers/alsamplerateconverter.h"
#include "audio/primitives/intfloatconverter.h"
#include "audio/streams/audiostream.h"
#include "base/fuid.h"

#include <algorithm>
#include <cmath>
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

// At least count floats in the block of the given size; false when memory ran out.
bool growFloats(std::unique_ptr<float[]>& block, size_t& size, size_t count)
{
    if (size < count) {
        block.reset(new (std::nothrow) float[count]);
        size = block ? count : 0;
    }
    return block != nullptr || count == 0;
}

// Rates this close count as one (a rate without a value as the other's): a file keeps its rate
// as a whole number or close to it.
bool sameRate(double rate, double other)
{
    return rate <= 0.0 || other <= 0.0 || std::abs(other - rate) <= 1e-4 * rate;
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
    rate_ = stream_->getSampleRate();
    outputRate_ = rate_;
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

bool AudioAccessor::convertsRate() const
{
    return !sameRate(rate_, outputRate_);
}

int64_t AudioAccessor::framesAtRate(int64_t frames, double rate, double otherRate)
{
    return sameRate(rate, otherRate) ? frames : ALSampleRateConverter::outputFramesFor(frames, rate, otherRate);
}

int64_t AudioAccessor::getLength() const
{
    return access_ ? framesAtRate(stream_->getFrameCount(), rate_, outputRate_) : 0;
}

void AudioAccessor::setSampleRate(float rate)
{
    const float wanted = rate > 0.0f ? rate : rate_;
    if (wanted == outputRate_)
        return;
    outputRate_ = wanted;
    position_ = 0;
    running_ = false;
    if (access_)
        access_->setPosition(0);
}

bool AudioAccessor::deliversAsStored() const
{
    return !convertsRate() && outputSampleFormat_ == sampleFormat_ && outputSampleSize_ == sampleSize_ &&
           (outputByteOrder_ == byteOrder_ || sampleSize_ == 8) && outputChannels_ == channels_;
}

bool AudioAccessor::swapsOnly() const
{
    return !convertsRate() && outputSampleFormat_ == sampleFormat_ && outputSampleSize_ == sampleSize_ &&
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

bool AudioAccessor::readsStoredSamples() const
{
    const bool known = (sampleFormat_ == kSampleFloat && (sampleSize_ == 32 || sampleSize_ == 64)) ||
                       (sampleFormat_ == kSampleUnsigned8 && sampleSize_ == 8) ||
                       (sampleFormat_ == kSampleSigned &&
                        (sampleSize_ == 8 || sampleSize_ == 16 || sampleSize_ == 24 || sampleSize_ == 32));
    // A stream without channels has no samples to convert into the output's channels.
    return known && channels_ > 0 && frameSize_ == channels_ * (sampleSize_ / 8);
}

int32_t AudioAccessor::read(int32_t frames, void* buffer)
{
    if (!access_ || frames < 0)
        return kStreamFailure;
    if (frames == 0)
        return 0;
    if (convertsRate())
        return readAtOutputRate(frames, buffer);
    if (deliversAsStored())
        return access_->read(frames, buffer);
    const bool toFloat = outputSampleFormat_ == kSampleFloat && outputSampleSize_ == 32;
    const bool toInt16 = outputSampleFormat_ == kSampleSigned && outputSampleSize_ == 16;
    // The stored samples in the other byte order: swapped, which keeps them exact, unless they
    // are asked for as engine floats or 16 bits.
    if (!toFloat && !toInt16 && swapsOnly()) {
        const int32_t got = access_->read(frames, buffer);
        if (got > 0)
            swapSamples(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer), size_t(got) * size_t(channels_),
                        sampleSize_ / 8);
        return got;
    }
    if (!writesOutputFormat() || outputChannels_ <= 0 || !readsStoredSamples())
        return kStreamNotSupported;
    return readConverted(frames, buffer);
}

int32_t AudioAccessor::readConverted(int32_t frames, void* buffer)
{
    // In blocks, so that the samples held at a time stay within kBlockSamples however many
    // channels the stream has.
    const int64_t widest = std::max(channels_, outputChannels_);
    const auto block = int32_t(std::clamp<int64_t>(kBlockSamples / widest, 1, frames));
    if (!growScratch(size_t(block) * size_t(frameSize_)))
        return kStreamFailure;
    // Floats of the output's width and order: straight into the caller's buffer when that is all.
    const bool direct = outputSampleFormat_ == kSampleFloat && outputSampleSize_ == 32 && outputByteOrder_ == 0 &&
                        outputChannels_ == channels_;
    if (!direct && !growFloats(floats_, floatsSize_, size_t(block) * size_t(channels_)))
        return kStreamFailure;
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t size = size_t(getOutputFrameSize());
    int32_t done = 0;
    while (done < frames) {
        const int32_t n = std::min(block, frames - done);
        const int32_t got = access_->read(n, scratch_.get());
        if (got < 0)
            return done > 0 ? done : got;
        float* floats = direct ? reinterpret_cast<float*>(out + size_t(done) * size) : floats_.get();
        convert(scratch_.get(), floats, got * channels_);
        if (!direct && !deliver(floats, got, out + size_t(done) * size))
            return kStreamFailure;
        done += got;
        if (got < n)
            break;
    }
    return done;
}

bool AudioAccessor::writesOutputFormat() const
{
    switch (outputSampleFormat_ * 100 + outputSampleSize_) {
    case kSampleFloat * 100 + 32:
    case kSampleFloat * 100 + 64:
    case kSampleUnsigned8 * 100 + 8:
    case kSampleSigned * 100 + 8:
    case kSampleSigned * 100 + 16:
    case kSampleSigned * 100 + 24:
    case kSampleSigned * 100 + 32:
        return true;
    default:
        return false;
    }
}

bool AudioAccessor::deliver(float* frames, int32_t count, void* out)
{
    float* samples = frames;
    const size_t total = size_t(count) * size_t(outputChannels_);
    if (outputChannels_ != channels_) {
        if (!growFloats(wide_, wideSize_, total))
            return false;
        convertChannels(frames, channels_, wide_.get(), outputChannels_, count);
        samples = wide_.get();
    }
    IntFloatConverter& c = converter();
    const bool big = outputByteOrder_ != 0;
    const auto n = int32_t(total);
    switch (outputSampleFormat_ * 100 + outputSampleSize_) {
    case kSampleFloat * 100 + 32:
        big ? c.writeFloatBE(samples, out, n, 1.0f, 0.0f, -1.0f, false)
            : c.writeFloat(samples, out, n, 1.0f, 0.0f, -1.0f, false);
        return true;
    case kSampleFloat * 100 + 64: {
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < total; ++i) {
            const double value = samples[i];
            uint64_t bits = 0;
            std::memcpy(&bits, &value, 8);
            AudioFileHandler::put64(bytes + i * 8, bits, big);
        }
        return true;
    }
    case kSampleUnsigned8 * 100 + 8:
        c.writeUint8(samples, out, n, 1.0f, 0.0f, -1.0f, false);
        return true;
    case kSampleSigned * 100 + 8:
        c.writeInt8(samples, out, n, 1.0f, 0.0f, -1.0f, false);
        return true;
    case kSampleSigned * 100 + 16:
        big ? c.writeInt16BE(samples, out, n, 1.0f, 0.0f, -1.0f, false)
            : c.writeInt16(samples, out, n, 1.0f, 0.0f, -1.0f, false);
        return true;
    case kSampleSigned * 100 + 24:
        big ? c.writeInt24BE(samples, out, n, 1.0f, 0.0f, -1.0f, false)
            : c.writeInt24(samples, out, n, 1.0f, 0.0f, -1.0f, false);
        return true;
    case kSampleSigned * 100 + 32:
        big ? c.writeInt32BE(samples, out, n, 1.0f, 0.0f, -1.0f, false, 0)
            : c.writeInt32(samples, out, n, 1.0f, 0.0f, -1.0f, false, 0);
        return true;
    default:
        return false;
    }
}

bool AudioAccessor::prepareRateConversion()
{
    if (!resampler_) {
        resampler_ = IPtr<ALSampleRateConverter>::adopt(
            new ALSampleRateConverter(channels_, rate_, outputRate_, ALSampleRateConverter::kHighestQuality));
        resampledRate_ = outputRate_;
    } else if (resampledRate_ != outputRate_) {
        resampler_->setSampleRates(rate_, outputRate_);
        resampledRate_ = outputRate_;
        held_.reset();
    }
    // A ratio the converter refuses sizes nothing: the held block grows with the ratio, past any
    // memory for a rate such as a damaged header's.
    if (!resampler_->isUsable())
        return false;
    if (!held_) {
        feedFrames_ = feedFrames();
        if (feedFrames_ == 0)
            return false;
        input_.reset(new (std::nothrow) float[size_t(feedFrames_) * size_t(channels_)]);
        held_.reset(new (std::nothrow) float[size_t(ALSampleRateConverter::maxOutputFrames(feedFrames_, rate_,
                                                                                           outputRate_, true)) *
                                             size_t(channels_)]);
    }
    return input_ && held_;
}

int32_t AudioAccessor::feedFrames() const
{
    const int64_t room = kBlockSamples / channels_;
    for (int32_t frames = std::min(kFeedFrames, resampler_->getCapacity()); frames > 0; frames /= 2)
        if (frames <= room && ALSampleRateConverter::maxOutputFrames(frames, rate_, outputRate_, true) <= room)
            return frames;
    return 0;
}

void AudioAccessor::restartAt(int64_t frame)
{
    const double ratio = resampler_->getRatio();
    // The outputs before the frame whose wing reaches the frames before the first one read.
    const auto lead = int64_t(std::ceil(double(resampler_->getTaps()) / ratio)) + 1;
    const int64_t first = std::max<int64_t>(0, frame - lead);
    const double time = double(first) * ratio;
    next_ = int64_t(std::floor(time));
    resampler_->resetToPhase(time - double(next_));
    heldFrom_ = first;
    heldStart_ = 0;
    heldCount_ = 0;
    drained_ = false;
    running_ = true;
}

int32_t AudioAccessor::feed()
{
    if (access_->getPosition() != next_) {
        const int64_t reached = access_->setPosition(next_);
        if (reached != next_)
            return reached == kStreamNotReachableNow ? kStreamNotReachableNow : kStreamFailure;
    }
    if (!growScratch(size_t(feedFrames_) * size_t(frameSize_)))
        return kStreamFailure;
    const int32_t got = access_->read(feedFrames_, scratch_.get());
    if (got < 0)
        return got;
    next_ += got;
    drained_ = got < feedFrames_ || next_ >= stream_->getFrameCount();
    convert(scratch_.get(), input_.get(), got * channels_);
    heldFrom_ += heldStart_ + heldCount_;
    heldStart_ = 0;
    heldCount_ = resampler_->processFloat(input_.get(), held_.get(), got, channels_, drained_);
    return 0;
}

int32_t AudioAccessor::readAtOutputRate(int32_t frames, void* buffer)
{
    // Every format read goes through floats, so every one of them can be delivered.
    const int32_t size = getOutputFrameSize();
    if (outputChannels_ <= 0 || size <= 0 || !writesOutputFormat() || !readsStoredSamples())
        return kStreamNotSupported;
    if (!prepareRateConversion())
        return kStreamNotSupported;
    const int64_t wanted = std::clamp<int64_t>(getLength() - position_, 0, frames);
    if (wanted == 0)
        return 0;
    // Going on from the output frames held, else from the position anew.
    const int64_t held = heldFrom_ + heldStart_;
    if (!running_ || position_ < held || position_ > held + heldCount_)
        restartAt(position_);
    const int64_t began = position_;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t delivered = 0;
    while (delivered < wanted) {
        // Outputs before the position: the lead after a restart.
        const auto skipped = int32_t(std::min<int64_t>(position_ - (heldFrom_ + heldStart_), heldCount_));
        heldStart_ += skipped;
        heldCount_ -= skipped;
        if (heldCount_ > 0) {
            const auto n = int32_t(std::min<int64_t>(heldCount_, wanted - delivered));
            if (!deliver(held_.get() + size_t(heldStart_) * size_t(channels_), n, out + delivered * size)) {
                position_ = began;
                running_ = false;
                return kStreamNotSupported;
            }
            heldStart_ += n;
            heldCount_ -= n;
            delivered += n;
            position_ += n;
            continue;
        }
        if (drained_)
            break;
        if (const int32_t failed = feed(); failed < 0) {
            // Nothing of the read counts: a caller may try the same read again.
            position_ = began;
            running_ = false;
            return failed;
        }
    }
    return int32_t(delivered);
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
    if (!access_)
        return -1;
    if (!convertsRate())
        return access_->setPosition(frame);
    // Kept in output frames: the next read converts from there, continuing the conversion when it
    // goes on where the last read ended.
    if (frame < 0)
        return -1;
    position_ = frame;
    return position_;
}

int64_t AudioAccessor::tell()
{
    if (!access_)
        return 0;
    return convertsRate() ? position_ : access_->getPosition();
}

} // namespace vorn
