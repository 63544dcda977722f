// Benchmark of the audio previewer's renderer: one engine block of 256 stereo frames pulled from
// the decoded range into the preview channel's two buffers, beside memcpy of the same frames.
#include "audio/streams/audiostream.h"
#include "vstmixer/vstrenderer.h"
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

} // namespace
} // namespace vorn
