// Benchmarks of the audio previewer: the renderer's engine block of stereo frames pulled from the
// decoded range into the preview channel's two buffers, beside memcpy of the same frames; and the
// preview channel's scrubbed block read out of its time buffer at a steady speed, beside a plain
// loop that interpolates the same samples at that speed with the same formula.
#include "audio/primitives/optaudioprimitives.h"
#include "audio/resample/vsresamplepolynomial.h"
#include "audio/streams/audiostream.h"
#include "transport/tscrubclockprovider.h"
#include "transport/ttime.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstmixer/vstrenderer.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kChannels = 2;
constexpr int64_t kRangeFrames = 48000;

// Interleaved 32-bit float frames in memory.
class FloatSource : public AudioStream
{
public:
    explicit FloatSource(std::vector<float> samples) : samples_(std::move(samples)) {}

    int32_t getFrameSize() override { return 4 * kChannels; }
    int32_t getChannelCount() override { return kChannels; }
    float getSampleRate() override { return 48000.0f; }
    int64_t getFrameCount() override { return int64_t(samples_.size()) / kChannels; }
    int32_t getSampleFormat() override { return kSampleFloat; }
    int32_t getSampleSize() override { return 32; }
    bool isAvailable() override { return true; }
    AudioAccessStream* openAccess(int32_t mode) override { return new Cursor(*this); }

private:
    class Cursor : public AudioAccessStream
    {
    public:
        explicit Cursor(FloatSource& source) : source_(source) {}
        int32_t read(int32_t frames, void* buffer) override
        {
            const auto n = int32_t(std::clamp<int64_t>(source_.getFrameCount() - position_, 0, frames));
            std::memcpy(buffer, source_.samples_.data() + position_ * kChannels, size_t(n) * kChannels * sizeof(float));
            position_ += n;
            return n;
        }
        int32_t write(int32_t, const void*) override { return kStreamNotSupported; }
        int64_t setPosition(int64_t frame) override
        {
            position_ = std::clamp<int64_t>(frame, 0, source_.getFrameCount());
            return position_;
        }
        int64_t getPosition() override { return position_; }

    private:
        FloatSource& source_;
        int64_t position_ = 0;
    };

    std::vector<float> samples_;
};

void BM_RendererBlockVsMemcpy(benchmark::State& state)
{
    const auto block = int32_t(state.range(0));
    std::vector<float> samples(size_t(kRangeFrames * kChannels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(0.01 * double(i)));
    auto source = IPtr<FloatSource>::adopt(new FloatSource(samples));
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(source.get(), 0, 0));
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer->setLoop(true);
    const auto frames = static_cast<size_t>(block);
    std::vector<float> left(frames), right(frames);
    float* outputs[kChannels] = {left.data(), right.data()};
    std::vector<float> copy(size_t(block) * kChannels);
    int64_t position = 0;
    bench::compareSideBySide(
        state, 64,
        [&] {
            renderer->pullSamples(0, block, kChannels, outputs);
            benchmark::DoNotOptimize(outputs[0]);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(copy.data(), samples.data() + position * kChannels, size_t(block) * kChannels * sizeof(float));
            position = (position + block) % (kRangeFrames - block);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_RendererBlockVsMemcpy)->Arg(256)->Arg(1024);

constexpr int64_t kScrubFrames = 441000;
// The scrub runs from kScrubFrom to kScrubTo and starts there again, a fraction of a frame in,
// so that every output is interpolated; the time buffer holds that stretch around kScrubCentre
// throughout.
constexpr int64_t kScrubFrom = 20000;
constexpr double kScrubStart = kScrubFrom + 0.375;
constexpr int64_t kScrubTo = 180000;
constexpr int64_t kScrubCentre = 100000;

// Two planar channels of a decoded file, with silence outside it.
class PlanarSource final : public IAudioPlaybackStream
{
public:
    PlanarSource()
    {
        for (int32_t c = 0; c < kChannels; ++c) {
            channels[c].resize(size_t(kScrubFrames));
            for (size_t i = 0; i < channels[c].size(); ++i)
                channels[c][i] = float(std::sin(0.01 * double(i) + c));
        }
    }
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override
    {
        for (int16_t c = 0; c < channelCount; ++c) {
            for (int64_t i = start; i < end; ++i)
                buffers[c][i - start] = i >= 0 && i < kScrubFrames ? channels[c % kChannels][size_t(i)] : 0.0f;
        }
        return true;
    }

    std::vector<float> channels[kChannels];
};

// The plain loop: each channel read from the fractional frame on at the speed, interpolated by
// the formula over its window of taps (the output at window start + centre + fraction), at the
// gain.
template <class Formula, int32_t Centre>
void plainScrub(const float* source, double x, double speed, float gain, int32_t count, float* out)
{
    for (int32_t k = 0; k < count; ++k) {
        const double whole = std::floor(x);
        const float* window = source + int64_t(whole) - Centre;
        out[k] = Formula::apply(window, 1, float(x - whole)) * gain;
        x += speed;
    }
}

// Arguments: the block in frames, the speed in hundredths, the scrub quality mode (0 the
// quadratic formula, 1 the six-point spline).
void BM_ScrubBlockVsPlainLoop(benchmark::State& state)
{
    const auto block = int32_t(state.range(0));
    const double speed = double(state.range(1)) / 100.0;
    const bool quality = state.range(2) != 0;
    // The time buffer copies with the engine's primitives, which the program installs at its
    // start.
    installOptAudioprimitives();
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    deck->setScrubQualityMode(quality ? 1 : 0);
    const double rate = deck->getSampleRate();
    const auto seconds = [rate](int64_t frame) { return double(frame) / rate; };
    VSTMixerDevice* mixer = new VSTMixerDevice();
    VSTPreviewAudioChannel* channel = mixer->getPreviewChannel();
    PlanarSource source;
    // The mixer and the primitives go on every way out, before the source the channel reads.
    struct Teardown
    {
        VSTMixerDevice* mixer;
        ~Teardown()
        {
            mixer->release();
            releaseOptAudioprimitives();
        }
    } teardown{mixer};
    if (!channel || !channel->getArrangement() || rate <= 0.0) {
        state.SkipWithError("no preview channel");
        return;
    }
    channel->prepareScrub();
    channel->setPreviewStream(&source);
    channel->setScrubbing(true);
    channel->startAt(kScrubFrom, nullptr);
    channel->loadScrubWindow(kScrubCentre);
    TScrubClockProvider* clock = channel->getScrubClock();
    // Requested long ago, so that the speed holds from the first block on.
    clock->start(seconds(kScrubFrom), true, speed, 1.0);
    const auto frames = static_cast<size_t>(block);
    std::vector<float> left(frames), right(frames);
    float* outputs[kChannels] = {left.data(), right.data()};
    const auto restart = [&] {
        if (clock->getPositionSamples() + 2.0 * block > double(kScrubTo))
            clock->locate(TTime(TTimeDomain::secondsDomain(), kScrubStart / rate), true);
    };
    // The fade in and the speed ramp, until the blocks read at the speed itself.
    for (int32_t b = 0; b < 64; ++b) {
        channel->pullSamples(0, block, kChannels, outputs);
        restart();
    }
    const auto gain = float(deck->getScrubVolume());
    std::vector<float> plainLeft(frames), plainRight(frames);
    const auto plain = quality ? &plainScrub<Tarvolund::SplineFormula<float>, 2>
                               : &plainScrub<Tarvolund::QuadraticFormula<float>, 0>;
    // Both sides compute the same block: the channel's, read from where its clock stands.
    const bool read = clock->getSpeed() == speed && channel->pullSamples(0, block, kChannels, outputs);
    plain(source.channels[0].data(), clock->getPositionSamples(), speed, gain, block, plainLeft.data());
    float difference = 0.0f;
    for (size_t k = 0; k < frames; ++k)
        difference = std::max(difference, std::fabs(left[k] - plainLeft[k]));
    if (!read || difference > 1e-5f) {
        state.SkipWithError("the scrub does not read the plain loop's block");
        return;
    }
    double x = kScrubStart;
    bench::compareSideBySide(
        state, 64,
        [&] {
            channel->pullSamples(0, block, kChannels, outputs);
            restart();
            benchmark::DoNotOptimize(outputs[0]);
            benchmark::ClobberMemory();
        },
        [&] {
            plain(source.channels[0].data(), x, speed, gain, block, plainLeft.data());
            plain(source.channels[1].data(), x, speed, gain, block, plainRight.data());
            x += block * speed;
            if (x + 2.0 * block > double(kScrubTo))
                x = kScrubStart;
            benchmark::DoNotOptimize(plainLeft.data());
            benchmark::DoNotOptimize(plainRight.data());
            benchmark::ClobberMemory();
        });
    channel->setScrubbing(false);
    channel->setPreviewStream(nullptr);
}
BENCHMARK(BM_ScrubBlockVsPlainLoop)
    ->Args({512, 100, 0})
    ->Args({512, 50, 0})
    ->Args({512, 73, 0})
    ->Args({512, 73, 1})
    ->Args({256, 73, 0});

} // namespace
} // namespace vorn
