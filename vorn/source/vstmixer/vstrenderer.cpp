// VSTRenderer: reading the range into memory, one channel after the other, and playing it to the
// preview channel.
#include "vstmixer/vstrenderer.h"

#include "audio/buffers/alsamplerateconverter.h"
#include "audiofile/audioaccessor.h"
#include "base/classfactory.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vorn {

namespace {

constexpr int32_t kReadBlock = 4096;
constexpr int32_t kConvertBlock = 65536;

// Frames [0, frames) of the accessor spread into the planar buffer (channel c from c * stride);
// the frames read, fewer when the source reads short.
int64_t readPlanar(AudioAccessor& accessor, int64_t frames, int32_t channels, float* planar, int64_t stride)
{
    std::vector<float> block(size_t(kReadBlock) * size_t(channels));
    int64_t done = 0;
    while (done < frames) {
        const auto wanted = int32_t(std::min<int64_t>(kReadBlock, frames - done));
        const int32_t got = accessor.read(wanted, block.data());
        if (got <= 0)
            break;
        for (int32_t c = 0; c < channels; ++c) {
            float* to = planar + c * stride + done;
            for (int32_t i = 0; i < got; ++i)
                to[i] = block[size_t(i) * size_t(channels) + size_t(c)];
        }
        done += got;
    }
    return done;
}

// The planar frames converted from one rate to the other, channel by channel, into a planar
// buffer of stride frames a channel; empty when a converter gave nothing or the channels came out
// of different lengths.
std::unique_ptr<float[]> convertRate(const float* samples, int64_t frames, int64_t inStride, int32_t channels,
                                     double from, double to, int64_t& converted, int64_t& stride)
{
    converted = 0;
    stride = ALSampleRateConverter::maxOutputFrames(frames, from, to, true);
    if (stride < 1 || stride > VSTRenderer::kMaxSamples / channels)
        return nullptr;
    std::unique_ptr<float[]> out(new (std::nothrow) float[size_t(stride * channels)]());
    if (!out)
        return nullptr;
    std::vector<float> block(size_t(ALSampleRateConverter::maxOutputFrames(kConvertBlock, from, to, true)));
    for (int32_t c = 0; c < channels; ++c) {
        auto converter = IPtr<ALSampleRateConverter>::adopt(
            new ALSampleRateConverter(1, from, to, ALSampleRateConverter::kHighestQuality));
        const float* in = samples + c * inStride;
        float* channel = out.get() + c * stride;
        int64_t made = 0;
        for (int64_t done = 0; done < frames;) {
            const auto run = int32_t(std::min<int64_t>(kConvertBlock, frames - done));
            const bool last = done + run == frames;
            const int32_t got = converter->processFloat(in + done, block.data(), run, 1, last);
            if (got < 0 || made + got > stride)
                return nullptr;
            std::copy(block.begin(), block.begin() + got, channel + made);
            made += got;
            done += run;
        }
        if (c > 0 && made != converted)
            return nullptr;
        converted = made;
    }
    return converted > 0 ? std::move(out) : nullptr;
}

} // namespace

MetaClass VSTRenderer::metaClass("VSTRenderer", nullptr, nullptr, &AudioStreamPlayer::metaClass);

VSTRenderer::VSTRenderer(int32_t channels, int64_t start, int64_t length, int64_t stride, float sampleRate)
    : AudioStreamPlayer(channels), start_(start), length_(length), stride_(stride), sampleRate_(sampleRate)
{
}

VSTRenderer* VSTRenderer::create(AudioStream* source, int64_t start, int64_t length, double rate)
{
    if (!source || !source->isAvailable())
        return nullptr;
    const int32_t channels = source->getChannelCount();
    const int64_t total = source->getFrameCount();
    if (channels < 1 || start < 0 || start >= total)
        return nullptr;
    const int64_t frames = length > 0 ? std::min(length, total - start) : total - start;
    if (frames > kMaxSamples / channels)
        return nullptr;
    IPtr<AudioAccessor> accessor = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(source, start));
    if (!accessor)
        return nullptr;
    std::unique_ptr<float[]> samples(new (std::nothrow) float[size_t(frames * channels)]());
    if (!samples)
        return nullptr;
    int64_t stride = frames;
    int64_t done = readPlanar(*accessor, frames, channels, samples.get(), stride);
    if (done == 0)
        return nullptr;
    const double sourceRate = source->getSampleRate();
    if (rate > 0.0 && sourceRate > 0.0 && rate != sourceRate) {
        int64_t converted = 0;
        int64_t convertedStride = 0;
        samples = convertRate(samples.get(), done, stride, channels, sourceRate, rate, converted, convertedStride);
        if (!samples)
            return nullptr;
        stride = convertedStride;
        start = int64_t(double(start) * rate / sourceRate);
        done = converted;
    }
    auto* renderer =
        new (std::nothrow) VSTRenderer(channels, start, done, stride, float(rate > 0.0 ? rate : sourceRate));
    if (renderer)
        renderer->samples_ = std::move(samples);
    return renderer;
}

void VSTRenderer::setReadPosition(int64_t frame)
{
    if (external_.load())
        return;
    readPosition_.store(std::clamp<int64_t>(frame, 0, length_));
    played_.store(readPosition_.load());
    finished_.store(false);
}

void VSTRenderer::copyFrames(int64_t from, int32_t filled, int32_t frames, int16_t channelCount,
                             float* const* buffers) const
{
    for (int32_t out = 0; out < channelCount; ++out) {
        const float* source = samples_.get() + std::min<int32_t>(out, channelCount_ - 1) * stride_ + from;
        std::copy(source, source + frames, buffers[out] + filled);
    }
}

bool VSTRenderer::pullAt(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) const
{
    const auto frames = int32_t(std::min<int64_t>(end - start, kMaxSamples));
    for (int32_t out = 0; out < channelCount; ++out)
        std::fill(buffers[out], buffers[out] + frames, 0.0f);
    // The range's frames that the request covers, counted from the range's first frame.
    const int64_t first = std::max<int64_t>(start - start_, 0);
    const int64_t last = std::min<int64_t>(start - start_ + frames, length_);
    if (first < last)
        copyFrames(first, int32_t(first - (start - start_)), int32_t(last - first), channelCount, buffers);
    return true;
}

bool VSTRenderer::pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers)
{
    const int64_t wanted = end - start;
    if (wanted <= 0 || !buffers || channelCount < 1)
        return true;
    if (external_.load())
        return pullAt(start, end, channelCount, buffers);
    const auto frames = int32_t(std::min<int64_t>(wanted, kMaxSamples));
    int32_t filled = 0;
    if (!paused_.load() && !finished_.load() && !stopped_.load()) {
        int64_t loaded = readPosition_.load();
        int64_t position = loaded;
        while (filled < frames) {
            if (position >= length_) {
                if (!loop_.load() || length_ == 0) {
                    finished_.store(true);
                    break;
                }
                position = 0;
            }
            const auto run = int32_t(std::min<int64_t>(frames - filled, length_ - position));
            copyFrames(position, filled, run, channelCount, buffers);
            filled += run;
            position += run;
        }
        // A position set meanwhile by the GUI thread wins.
        readPosition_.compare_exchange_strong(loaded, position);
        played_.fetch_add(filled);
        framesConsumed_.fetch_add(filled);
    }
    for (int32_t out = 0; out < channelCount; ++out)
        std::fill(buffers[out] + filled, buffers[out] + frames, 0.0f);
    return true;
}

} // namespace vorn
