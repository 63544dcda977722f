// Benchmarks of the recorder's capture of a block into its ring of pre-recorded audio (sample by
// sample, as relaxed atomics, since a take's reader may copy them meanwhile, and its capture
// history kept), against copying the same channels into a ring of the same length with memcpy.
#include "ratio.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/speakers/aspeakerarrangement.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kRingFrames = 48000;

// A recorder whose ring length is set directly, as the engine device's pre-record time sets it,
// and whose capture runs without the bus's own block.
class BenchRecorder : public VstOpRecorder
{
public:
    BenchRecorder() : VstOpRecorder("recorder bus", kVstBusRecorder, true) {}
    void setRingFrames(int32_t frames)
    {
        wantedFrames_ = frames;
        resizeRing();
    }
    void capture() { captureBlock(); }
};

// Stereo blocks of state.range(0) frames.
void BM_RecorderBlock(benchmark::State& state)
{
    const auto frames = static_cast<int32_t>(state.range(0));
    installOptAudioprimitives();
    VstProcessRoot::allocateSharedBuffers(frames);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    auto recorder = IPtr<BenchRecorder>::adopt(new BenchRecorder());
    recorder->setArrangements(&stereo, &stereo);
    recorder->setSampleRate(48000.0);
    recorder->setBlockSize(frames, frames);
    recorder->setSlotCount(1);
    recorder->setRingFrames(kRingFrames);
    recorder->prepareBuffers(pool);
    recorder->start();

    std::vector<float> source(size_t(2 * frames), 0.25f);
    std::vector<float> ring(size_t(2 * kRingFrames), 0.0f);
    int32_t at = 0;
    bench::compareSideBySide(
        state, 64, [&] { recorder->capture(); },
        [&] {
            for (int32_t c = 0; c < 2; ++c)
                std::memcpy(ring.data() + size_t(c) * kRingFrames + at, source.data() + size_t(c) * frames,
                            size_t(frames) * sizeof(float));
            at = at + 2 * frames > kRingFrames ? 0 : at + frames;
            benchmark::DoNotOptimize(ring.data());
        });
    recorder->stop();
    recorder = nullptr;
    VstProcessRoot::releaseSharedBuffers();
    releaseOptAudioprimitives();
}
BENCHMARK(BM_RecorderBlock)->Arg(32)->Arg(64)->Arg(512);

} // namespace
} // namespace vorn
