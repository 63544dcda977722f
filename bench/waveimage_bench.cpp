// Benchmarks of the waveform image: its peaks of ten seconds of mono 48 kHz floats beside
// std::minmax_element over each block of the same buffer, and its drawing into a port beside the
// same column peaks drawn as vertical lines with the port's plain line drawing.
#include "audio/paudioimage.h"
#include "audio/streams/audiostream.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/urect.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

// Measures PAudioImage twice against hand-written references, both on the same generated signal.
// The samples sit in a vector that an in-memory stream serves through cursors, so no disk access
// enters the timings. One benchmark creates the image anew in each run while its reference scans
// the vector block by block. The other creates the image once, fetches its column peaks beforehand
// and compares only the drawing.
constexpr int64_t kFrames = 480000;
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 128;

// Mono 32-bit floats in memory, read straight into the caller's buffer.
class FloatSource : public AudioStream
{
public:
    // Keeps a reference and not a copy, so the vector must outlive this stream and each cursor
    // opened from it.
    explicit FloatSource(const std::vector<float>& samples) : samples_(samples) {}

    // One channel of one 32-bit float makes 4 bytes; the format methods below and the
    // sizeof(float) copy in Cursor::read have to agree with this.
    int32_t getFrameSize() override { return 4; }
    int32_t getChannelCount() override { return 1; }
    float getSampleRate() override { return 48000.0f; }
    int64_t getFrameCount() override { return int64_t(samples_.size()); }
    int32_t getSampleFormat() override { return kSampleFloat; }
    int32_t getSampleSize() override { return 32; }
    bool isAvailable() override { return true; }
    // Each call gives a new cursor with its own position, starting at 0 whatever the mode.
    AudioAccessStream* openAccess(int32_t mode) override { return new Cursor(samples_); }

private:
    class Cursor : public AudioAccessStream
    {
    public:
        explicit Cursor(const std::vector<float>& samples) : samples_(samples) {}
        int32_t read(int32_t frames, void* buffer) override
        {
            // Limits the request to what is left: at position 479,900 of 480,000, asking for 256
            // frames gives 100. At the end n is 0 and nothing is copied.
            const auto n = int32_t(std::clamp<int64_t>(int64_t(samples_.size()) - position_, 0, frames));
            std::memcpy(buffer, samples_.data() + position_, size_t(n) * sizeof(float));
            position_ += n;
            return n;
        }
        int32_t write(int32_t, const void*) override { return kStreamNotSupported; }
        int64_t setPosition(int64_t frame) override
        {
            // Keeps position_ between 0 and the sample count, which the pointer arithmetic in read
            // relies on. The count itself is allowed and means the end.
            position_ = std::clamp<int64_t>(frame, 0, int64_t(samples_.size()));
            return position_;
        }
        int64_t getPosition() override { return position_; }

    private:
        const std::vector<float>& samples_;
        int64_t position_ = 0;
    };

    const std::vector<float>& samples_;
};

// A tone with a slow swell, so that the blocks' peaks differ.
std::vector<float> signal()
{
    std::vector<float> x(static_cast<size_t>(kFrames));
    // The swell factor runs from 0.2 to 0.9, so the samples stay within -1 and 1. The tone repeats
    // about every 126 samples, the swell about every 31,416.
    for (int64_t n = 0; n < kFrames; ++n)
        x[size_t(n)] = float(std::sin(0.05 * double(n)) * (0.2 + 0.7 * std::fabs(std::sin(1e-4 * double(n)))));
    return x;
}

void BM_PeaksVsMinMaxElement(benchmark::State& state)
{
    const std::vector<float> samples = signal();
    auto source = IPtr<FloatSource>::adopt(new FloatSource(samples));
    // Rounds up so that a shorter last block gets a pair too; the std::min below ends that block
    // at kFrames.
    const int64_t blocks = (kFrames + PAudioImage::kSamplesPerPeak - 1) / PAudioImage::kSamplesPerPeak;
    std::vector<float> pairs(size_t(blocks) * 2);
    bench::compareSideBySide(
        state, 1,
        [&] {
            auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(source.get()));
            benchmark::DoNotOptimize(image.get());
        },
        [&] {
            for (int64_t b = 0; b < blocks; ++b) {
                const auto first = samples.begin() + b * PAudioImage::kSamplesPerPeak;
                const auto last = samples.begin() + std::min<int64_t>(kFrames, (b + 1) * PAudioImage::kSamplesPerPeak);
                const auto [low, high] = std::minmax_element(first, last);
                // Stores two distances from zero, upward then downward: a block from -0.5 to 0.3
                // gives 0.3 and 0.5. The limit of 0 covers a block that stays on one side of zero.
                pairs[size_t(b) * 2] = std::max(*high, 0.0f);
                pairs[size_t(b) * 2 + 1] = std::max(-*low, 0.0f);
            }
            benchmark::DoNotOptimize(pairs.data());
            benchmark::ClobberMemory();
        });
    state.counters["framesPerSecond"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PeaksVsMinMaxElement)->Unit(benchmark::kMillisecond);

void BM_DrawVsLines(benchmark::State& state)
{
    const std::vector<float> samples = signal();
    auto source = IPtr<FloatSource>::adopt(new FloatSource(samples));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(source.get()));
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    // 480,000 frames over 1,024 columns make 468.75 per pixel; as an integer, the columns would
    // stop short of the last frames.
    const double framesPerPixel = double(kFrames) / kWidth;
    std::vector<float> columns(size_t(kWidth) * 2);
    // Done before the comparison, so the reference pays for drawing lines but not for finding
    // peaks.
    image->getPeaks(columns.data(), 0, kWidth, framesPerPixel);
    UDIBitmap* bitmap = new UDIBitmap(Point(kWidth, kHeight), 32);
    UOffscreen* offscreen = new UOffscreen(bitmap, nullptr);
    UView* root = new UView(URect(0, 0, kWidth, kHeight), ConstString("root"));
    root->setOwnedDrawDevice(offscreen);
    const URect rect(0, 0, kWidth, kHeight);
    const PWaveDrawStyle style;
    const double half = kHeight * 0.5;
    bench::compareSideBySide(
        state, 4,
        [&] {
            // Both sides build their own port, so its cost weighs on both alike.
            UDrawPort port(root);
            image->draw(port, rect, 0, framesPerPixel, style);
        },
        [&] {
            UDrawPort port(root);
            port.setPen(UPen(style.waveColor));
            for (int32_t x = 0; x < kWidth; ++x) {
                // With half at 64, an upward peak of 0.5 gives top 32 and a downward one of 0.25
                // gives bottom 80. Rounding outward includes partly covered rows.
                const auto top = int32_t(std::floor(half - columns[size_t(x) * 2] * half));
                const auto bottom = int32_t(std::ceil(half + columns[size_t(x) * 2 + 1] * half));
                port.moveTo(UPoint(x, top));
                port.lineTo(UPoint(x, bottom));
            }
        });
    root->release();
    offscreen->release();
    bitmap->release();
}
BENCHMARK(BM_DrawVsLines)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
