// Tests of what a hosted plug-in sees of the transport: block by block the project position,
// tempo and cycle the transport plays, shifted by the operator's time offset, when the root
// renders offline and when the null device drives it in real time with the cycle looping.
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstprocessor/tests/graphtestunits.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "storage/fdefaultpool.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

using Context = Vst::ProcessContext;

// A gain plug-in that keeps the context of each call, in room made beforehand.
class ContextProbe : public VstPlugGain
{
public:
    ContextProbe() : VstPlugGain(1.0f) {}

    tresult process(Vst::ProcessData& data) override
    {
        const int32_t index = count.load(std::memory_order_relaxed);
        if (data.processContext && index < int32_t(seen.size())) {
            seen[size_t(index)] = *data.processContext;
            count.store(index + 1, std::memory_order_release);
        }
        return VstPlugGain::process(data);
    }

    std::array<Context, 4096> seen{};
    std::atomic<int32_t> count{0};
};

// A unit that runs one effect over the probe on buffers of its own.
class ProbeUnit : public testing::TestUnit
{
public:
    explicit ProbeUnit(VstProcessRoot* root) : testing::TestUnit("probe unit")
    {
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(probe.get())));
        effect->setAudioComponent(component);
        effect->setRoot(root);
        onProcess = [this](testing::TestUnit&) { effect->process(); };
    }

    // Sizes the effect for the root's rate and block and switches it on.
    bool prepare(int32_t frames, double rate, int32_t timeOffsetSamples)
    {
        effect->setBlockSize(frames, frames);
        effect->setSampleRate(rate);
        effect->setTimeOffset(timeOffsetSamples);
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        if (!effect->setArrangements(&stereo, &stereo))
            return false;
        effect->setSlotCount(1);
        effect->setEnabled(true);
        in.assign(2, std::vector<float>(size_t(frames), 0.0f));
        out.assign(2, std::vector<float>(size_t(frames), 0.0f));
        if (!effect->prepareBuffers(nullptr))
            return false;
        for (int32_t c = 0; c < 2; ++c) {
            effect->setInputBinding(0, c, in[size_t(c)].data(), 1);
            effect->setOutputBinding(0, c, out[size_t(c)].data(), 1);
        }
        effect->setCurrentSlot(0);
        return true;
    }

    IPtr<ContextProbe> probe = IPtr<ContextProbe>::adopt(new ContextProbe());
    IPtr<VstOpEffect> effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Probe"));
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
};

struct PluginClockTest : testing::TransportFixture
{
    static constexpr float kTempo = 100.0f;

    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        installOptAudioprimitives();
        auto tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(kTempo));
        auto signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(3, 4));
        ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    }
    void TearDown() override
    {
        transport->setState(kTransportOwnClock);
        releaseOptAudioprimitives();
        testing::TransportFixture::TearDown();
    }
    static double quarters(int64_t samples, double rate) { return double(samples) / rate * kTempo / 60.0; }
};

TEST_F(PluginClockTest, OfflineRenderShowsEachBlocksProjectPositionTempoAndCycle)
{
    constexpr int32_t kFrames = 256;
    constexpr double kRate = 48000.0;
    constexpr int32_t kOffset = 480;
    constexpr int64_t kStart = 96000;
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
    transport->setLocators(seconds(0.5), seconds(1.5));
    transport->setCycleOn(true);
    auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
    root->setSampleRate(kRate);
    root->setBlockSize(kFrames, 64);
    auto unit = IPtr<ProbeUnit>::adopt(new ProbeUnit(root.get()));
    ASSERT_TRUE(unit->prepare(kFrames, kRate, kOffset));
    root->addChild(unit.get());
    transport->setState(kTransportOffline);
    root->setOfflineMode(true);
    root->processPendingRestarts();
    // The root is made stopped; this ends that first stop.
    root->resumeProcessing();
    ASSERT_FALSE(root->isStopped());
    // The restart does not wait for the disk preloader: it fills the slices itself.
    EXPECT_TRUE(root->getProcessContext().hasSlices());
    root->setOfflinePosition(kStart);
    constexpr int32_t kBlocks = 40;
    for (int32_t i = 0; i < kBlocks; ++i)
        root->processOffline();
    ASSERT_EQ(unit->probe->count.load(), kBlocks);
    for (int32_t i = 0; i < kBlocks; ++i) {
        const Context& c = unit->probe->seen[size_t(i)];
        const int64_t position = kStart + int64_t(i) * kFrames + kOffset;
        EXPECT_EQ(c.projectTimeSamples, position) << i;
        EXPECT_NEAR(c.projectTimeMusic, quarters(position, kRate), 1e-9) << i;
        EXPECT_DOUBLE_EQ(c.tempo, kTempo) << i;
        EXPECT_EQ(c.sampleRate, kRate) << i;
        EXPECT_NE(c.state & Context::kPlaying, 0u) << i;
        // Offline the cycle does not loop; its locators still show.
        EXPECT_EQ(c.state & Context::kCycleActive, 0u) << i;
        EXPECT_NE(c.state & Context::kCycleValid, 0u) << i;
        EXPECT_NEAR(c.cycleStartMusic, 0.5 * kTempo / 60.0, 1e-9) << i;
        EXPECT_NEAR(c.cycleEndMusic, 1.5 * kTempo / 60.0, 1e-9) << i;
        EXPECT_EQ(c.timeSigNumerator, 3) << i;
    }
    root->setOfflineMode(false);
    root->removeChild(unit.get());
    VstProcessRoot::releaseSharedBuffers();
}

TEST_F(PluginClockTest, NullDeviceShowsTheCycleTheTransportLoopsBlockByBlock)
{
    FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
    FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", 0);
    constexpr double kLeft = 0.1;
    constexpr double kRight = 0.3;
    transport->setLocators(seconds(kLeft), seconds(kRight));
    transport->setCycleOn(true);
    ASSERT_TRUE(transport->isCycleActive());
    {
        testing::VelkorComponent component;
        auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
        auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        auto unit = IPtr<ProbeUnit>::adopt(new ProbeUnit(root.get()));
        root->addChild(unit.get());
        auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
        // The engine device hands the root's context to the disk preloader.
        ASSERT_NE(VSTRecorder::instance(), nullptr);
        EXPECT_EQ(VSTRecorder::instance()->getProcessContext(), &root->getProcessContext());
        EXPECT_TRUE(VSTRecorder::instance()->isPreloadThreadRunning());
        manager->activate();
        const int32_t frames = manager->getBlockSize();
        const double rate = manager->getSampleRate();
        ASSERT_GT(frames, 0);
        ASSERT_TRUE(unit->prepare(frames, rate, 0));
        // The clock starts at project time 0 with the next buffer, from a stopped clock (an earlier
        // run leaves it running).
        VstProcessTimer::getInstance()->reset();
        VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
        ASSERT_TRUE(deck->activate());
        // Four loops of the cycle and the way into it.
        const int32_t wanted = int32_t((kRight + 4 * (kRight - kLeft)) * rate / frames) + 2;
        ASSERT_TRUE(testing::deliverUntil([&] { return unit->probe->count.load(std::memory_order_acquire) >= wanted; },
                                          std::chrono::milliseconds(8000)));
        deck->deactivate();
        manager->deactivate();
        root->removeChild(unit.get());
        // The clock this test set running stops with it.
        VstProcessTimer::getInstance()->reset();

        const int32_t count = std::min(unit->probe->count.load(std::memory_order_acquire), int32_t(unit->probe->seen.size()));
        const auto loop = int64_t((kRight - kLeft) * rate);
        int32_t wraps = 0;
        int32_t playing = 0;
        const Context* previous = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            const Context& c = unit->probe->seen[size_t(i)];
            if ((c.state & Context::kPlaying) == 0)
                continue;
            ++playing;
            EXPECT_NE(c.state & Context::kCycleActive, 0u) << i;
            EXPECT_DOUBLE_EQ(c.tempo, kTempo) << i;
            // The sample position is truncated; the musical one is not.
            EXPECT_NEAR(c.projectTimeMusic, quarters(c.projectTimeSamples, rate), quarters(2, rate)) << i;
            EXPECT_NEAR(c.cycleStartMusic, kLeft * kTempo / 60.0, 1e-9) << i;
            EXPECT_NEAR(c.cycleEndMusic, kRight * kTempo / 60.0, 1e-9) << i;
            // The project position never reaches past the right locator.
            EXPECT_LE(c.projectTimeSamples, int64_t(kRight * rate) + 1) << i;
            if (previous) {
                const int64_t step = c.projectTimeSamples - previous->projectTimeSamples;
                if (step < 0) {
                    ++wraps;
                    EXPECT_NEAR(double(step), double(frames - loop), 1.0) << i;
                } else {
                    EXPECT_NEAR(double(step), double(frames), 1.0) << i;
                }
            }
            previous = &c;
        }
        EXPECT_GE(playing, wanted - 4);
        EXPECT_GE(wraps, 3);
    }
    FDefaultPool::instance().removeSection("VELKOR", 0);
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

} // namespace
} // namespace vorn
