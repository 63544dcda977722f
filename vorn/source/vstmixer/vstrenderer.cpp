// VSTRenderer: reading the range into memory, one channel after the other, and playing it to the
// preview channel.
#include "vstmixer/vstrenderer.h"

#include "audiofile/audioaccessor.h"
#include "base/classfactory.h"
#include "vstprocessor/deinterleavetoarrangement.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

constexpr int32_t kReadBlock = 4096;

// Frames [0, frames) of the accessor into the interleaved buffer; the frames read, fewer when
// the source reads short, and -1 when a read fails (a read error of the file is no end of it).
int64_t readInterleaved(AudioAccessor& accessor, int64_t frames, int32_t channels, float* samples)
{
    int64_t done = 0;
    while (done < frames) {
        const auto wanted = int32_t(std::min<int64_t>(kReadBlock, frames - done));
        const int32_t got = accessor.read(wanted, samples + done * channels);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

MetaClass VSTRenderer::metaClass("VSTRenderer", nullptr, nullptr, &AudioStreamPlayer::metaClass);

VSTRenderer::VSTRenderer(int32_t channels, int64_t start, int64_t length, float sampleRate)
    : AudioStreamPlayer(channels), start_(start), length_(length), sampleRate_(sampleRate)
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
    // The spreading reads as many samples a frame as the arrangement has speakers.
    ASpeakerArrangement sourceArrangement;
    if (!source->getSpeakerArrangement(sourceArrangement) || sourceArrangement.countSpeakers() != channels)
        return nullptr;
    const int64_t frames = length > 0 ? std::min(length, total - start) : total - start;
    // At another rate the range is read from the accessor's conversion of the whole source, so
    // that its frames are those the source has at the start offset on the output's timeline.
    IPtr<AudioAccessor> accessor = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(source, 0));
    if (!accessor)
        return nullptr;
    const double sourceRate = source->getSampleRate();
    if (rate > 0.0)
        accessor->setSampleRate(float(rate));
    start = AudioAccessor::framesAtRate(start, sourceRate, rate);
    const int64_t wanted = std::min(AudioAccessor::framesAtRate(frames, sourceRate, rate), accessor->getLength() - start);
    if (wanted < 1 || wanted > kMaxSamples / channels || accessor->seek(start) != start)
        return nullptr;
    std::unique_ptr<float[]> samples(new (std::nothrow) float[size_t(wanted * channels)]());
    if (!samples)
        return nullptr;
    const int64_t done = readInterleaved(*accessor, wanted, channels, samples.get());
    if (done <= 0)
        return nullptr;
    auto* renderer = new (std::nothrow) VSTRenderer(channels, start, done, float(rate > 0.0 ? rate : sourceRate));
    if (renderer) {
        renderer->samples_ = std::move(samples);
        renderer->sourceArrangement_.assign(sourceArrangement);
    }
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

void VSTRenderer::copyFrames(int64_t from, int32_t filled, int32_t frames, float* const* buffers) const
{
    deinterleaveToArrangement(frames, samples_.get() + from * channelCount_, sourceArrangement_, buffers, arrangement_,
                              filled);
}

bool VSTRenderer::pullAt(int64_t start, int64_t end, float* const* buffers) const
{
    const auto frames = int32_t(std::min<int64_t>(end - start, kMaxSamples));
    const int32_t outputs = arrangement_.countSpeakers();
    for (int32_t out = 0; out < outputs; ++out)
        std::fill(buffers[out], buffers[out] + frames, 0.0f);
    // The range's frames that the request covers, counted from the range's first frame.
    const int64_t first = std::max<int64_t>(start - start_, 0);
    const int64_t last = std::min<int64_t>(start - start_ + frames, length_);
    if (first < last)
        copyFrames(first, int32_t(first - (start - start_)), int32_t(last - first), buffers);
    return true;
}

bool VSTRenderer::pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers)
{
    const int64_t wanted = end - start;
    if (wanted <= 0 || !buffers || channelCount < 1)
        return true;
    const auto frames = int32_t(std::min<int64_t>(wanted, kMaxSamples));
    if (channelCount != arrangement_.countSpeakers()) {
        for (int32_t out = 0; out < channelCount; ++out)
            std::fill(buffers[out], buffers[out] + frames, 0.0f);
        // The range cannot be played onto these outputs: it ends, so that the preview does.
        if (!external_.load())
            finished_.store(true);
        return false;
    }
    if (external_.load())
        return pullAt(start, end, buffers);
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
            copyFrames(position, filled, run, buffers);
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
