// Tests of the freeze export bus and the freeze sink: the freeze point passes its input into the
// file and silences what follows; the render runs past the end until ten seconds of silence or
// the tail limit; the files are aligned with the project start and kept or deleted.
#include "vstprocessor/vstfreezeexporter.h"

#include "vstprocessor/tests/exporttesting.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;
using testing::TestUnit;

// The block size is used for the shared buffers, the root, the fixture's channel buffers and the
// render call alike, so the instrument fills exactly one block per call.
constexpr int32_t kFrames = 512;
constexpr double kRate = 44100.0;
// A power of two is exact in floating point, which lets the samples read back be compared for
// equality.
constexpr float kLoud = 0.25f;

void noPause(int32_t) {}

// Freezes the output of a unit at a freeze export bus, the way the instrument freeze does once
// its preconditions, folder and disk space are settled.
class UnitFreeze : public VstFreezeExporter
{
public:
    // The base gets an empty string; the target file is path_, which run() hands to openFile().
    explicit UnitFreeze(const std::string& path) : VstFreezeExporter(""), path_(path) {}

    // Hangs a freeze bus below the unit, renders into path_ and takes everything down again. The
    // return value reports the render alone, so it is true even when keep is false and the file is
    // dropped.
    bool run(TestRoot* root, TestUnit* unit, double start, double length, double tailEnd, bool keep)
    {
        setProcessRoot(root);
        setLimits(start, length, tailEnd, kRate);
        prepareEngine();
        const int64_t startSample = std::llround(start * kRate);
        // The 120 seconds behind the end leave room for the release and the silence after it. For
        // start 1 and length 3 the range ends at 124 * 44100 = 5468400.
        const auto lastSample = static_cast<int64_t>(std::ceil((start + length + 120.0) * kRate));
        auto* bus = new VstOpFreezeExporter("Frozen", this);
        bus->setRange(startSample, lastSample);
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        bus->setArrangements(&stereo, &stereo);
        unit->addChild(bus);
        bus->setSlotCount(1);
        bus->prepareBuffers(pool_);
        addBus(bus);
        // Gives up the reference from new; the bus is used further on, so it now lives through the
        // references taken when it was attached.
        bus->release();
        // From here on the unit's callback finds the bus and feeds it; while this is null the
        // callback returns at once.
        exporter = bus;
        bool result = openFile(bus, path_, 2, kRate, startSample);
        if (result)
            result = runExport(this, TTime(TTimeDomain::secondsDomain(), start),
                               TTime(TTimeDomain::secondsDomain(), start + length + 120.0), kFrames, kRate,
                               1.0 / kRate, false, false, {unit}, 120.0);
        // The file stays only if the render succeeded and the caller wants it; a failed openFile()
        // skips the render but still reaches this cleanup.
        closeFiles(result && keep);
        unit->removeChild(bus);
        releaseBusses();
        // The raw pointer must not outlast the bus, or a later process call of the unit would use
        // it.
        exporter = nullptr;
        restoreEngine();
        return result;
    }

    VstOpFreezeExporter* exporter = nullptr;

private:
    // Being private, it rules out stack objects and a direct delete; the freezer lives on the heap
    // and goes with its last reference.
    ~UnitFreeze() override = default;
    IPtr<ABufferPool> pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
    std::string path_;
};

std::vector<float> readWave(const std::string& path, SF_INFO& info)
{
    // libsndfile expects a cleared format field when opening a file for reading.
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    // Samples are interleaved, so the size is frames times channels, while the read call counts
    // frames.
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    return frames;
}

class VstFreezeExporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VstExporter::setPause(&noPause);
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
        root_->setSampleRate(kRate);
        root_->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, kRate));
        unit_ = IPtr<TestUnit>::adopt(new TestUnit("instrument"));
        root_->addChild(unit_);
        for (auto& buffer : input_)
            buffer.assign(kFrames, 0.0f);
        // Ones instead of zeros: the bus has to write the silence itself, as untouched buffers
        // would fail the check.
        for (auto& buffer : output_)
            buffer.assign(kFrames, 1.0f);
        // The instrument: loud up to the release end, then silent; it feeds the freeze point.
        unit_->onProcess = [this](TestUnit&) {
            VstOpFreezeExporter* bus = freeze_ ? freeze_->exporter : nullptr;
            if (!bus)
                return;
            const int64_t position = root_->getProjectSamplePosition(false);
            for (int32_t c = 0; c < 2; ++c) {
                // The cut is made per sample, not per block: with a release end of 220500, a block
                // at 220228 is loud for its first 272 samples. The right channel is the negated
                // left, so swapped channels show up.
                for (int32_t f = 0; f < kFrames; ++f)
                    input_[c][size_t(f)] = position + f < releaseEnd_ ? (c == 0 ? kLoud : -kLoud) : 0.0f;
                bus->setInputBinding(0, c, input_[c].data(), 1);
                bus->setOutputBinding(0, c, output_[c].data(), 1);
            }
            bus->process();
            for (const auto& buffer : output_)
                for (float sample : buffer)
                    outputSilent_ = outputSilent_ && sample == 0.0f;
        };
        // The test's name keeps the files of different tests apart.
        path_ = ::testing::TempDir() + "vstfreezeexporter_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
    }
    void TearDown() override
    {
        // The graph is stopped and dropped before the primitives and shared buffers that SetUp()
        // installed for it.
        root_->stopProcessing();
        root_->removeChild(unit_);
        unit_ = nullptr;
        root_ = nullptr;
        freeze_ = nullptr;
        std::remove(path_.c_str());
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
        VstExporter::setPause(nullptr);
    }

    // Each call builds a new freezer, so one test can freeze repeatedly, and settles pending
    // restarts before rendering.
    bool freeze(double start, double length, double tailEnd, bool keep = true)
    {
        freeze_ = IPtr<UnitFreeze>::adopt(new UnitFreeze(path_));
        root_->requestRestart();
        root_->processPendingRestarts();
        return freeze_->run(root_, unit_, start, length, tailEnd, keep);
    }

    IPtr<TestRoot> root_;
    IPtr<TestUnit> unit_;
    IPtr<UnitFreeze> freeze_;
    std::vector<float> input_[2];
    // The buffers behind the freeze point.
    std::vector<float> output_[2];
    // Project sample position at which the instrument falls silent.
    int64_t releaseEnd_ = 0;
    // Latches: a single nonzero sample behind the freeze point leaves it false for the rest of the
    // test.
    bool outputSilent_ = true;
    std::string path_;
};

TEST_F(VstFreezeExporterTest, RenderStopsAfterTenSecondsOfSilenceBehindTheReleaseLongBeforeTheLimit)
{
    constexpr double kStart = 1.0;
    constexpr double kLength = 3.0;
    const auto endSample = int64_t(4.0 * kRate);
    releaseEnd_ = endSample + int64_t(kRate);
    // The tail end of 1 s lies before the end at 4 s, so the tail limit is -1 and only silence
    // stops the render.
    ASSERT_TRUE(freeze(kStart, kLength, kStart));
    EXPECT_EQ(freeze_->getTailLimit(), -1);
    EXPECT_EQ(freeze_->getEndSample(), endSample);
    EXPECT_EQ(freeze_->getSilenceLimit(), 441000);
    SF_INFO info;
    const std::vector<float> frames = readWave(path_, info);
    ASSERT_EQ(info.channels, 2);
    // Ten seconds of silence behind the release, give or take the ring's quarter.
    const int64_t expected = releaseEnd_ + 441000;
    EXPECT_GE(int64_t(info.frames), expected);
    EXPECT_LT(int64_t(info.frames), expected + int64_t(kRate));
    const auto startSample = size_t(kStart * kRate);
    // The file index is the project position: the 44100 frames before the start are silent, then
    // sound lasts up to frame 220500.
    for (size_t f = 0; f < size_t(info.frames); ++f) {
        const float left = f >= startSample && int64_t(f) < releaseEnd_ ? kLoud : 0.0f;
        ASSERT_EQ(frames[f * 2], left) << "frame " << f;
        ASSERT_EQ(frames[f * 2 + 1], -left) << "frame " << f;
    }
    // Nothing behind the freeze point sounded.
    EXPECT_TRUE(outputSilent_);
}

TEST_F(VstFreezeExporterTest, TailLimitEndsAnEndlessSoundAndAFailedFreezeKeepsNoFile)
{
    // No position reaches this value, so silence can never end the render and the tail limit must.
    releaseEnd_ = INT64_MAX;
    ASSERT_TRUE(freeze(0.0, 2.0, 4.0));
    EXPECT_EQ(freeze_->getTailLimit(), int64_t(2.0 * kRate));
    SF_INFO info;
    readWave(path_, info);
    const auto endSample = int64_t(2.0 * kRate);
    // The end is at 88200 and the tail limit adds 88200, so the file must be longer than 176400
    // frames but shorter than 220500.
    EXPECT_GT(int64_t(info.frames), endSample + int64_t(2.0 * kRate));
    EXPECT_LT(int64_t(info.frames), endSample + int64_t(3.0 * kRate));

    // Without this, the first freeze's file could be mistaken for one left by the second.
    std::remove(path_.c_str());
    ASSERT_TRUE(freeze(0.0, 2.0, 4.0, false));
    EXPECT_FALSE(std::ifstream(path_).good());
    EXPECT_EQ(testing::filesBeside(path_), 0) << "nothing left beside the file either";
}

TEST(VstOpFreezeExporter, TakesNoPartInDelayCompensationAndRegistersItsClass)
{
    EXPECT_STREQ(VstOpFreezeExporter::metaClass.base->className, "VstOpExportBus");
    auto bus = IPtr<VstOpFreezeExporter>::adopt(new VstOpFreezeExporter("Frozen", nullptr));
    VstLatencyPassContext context;
    // A nonzero offset, so that the zero latency and delay below are not just the input passed on.
    context.startOffset = 300;
    bus->compensateDelay(context);
    EXPECT_EQ(bus->getInputLatency(), 0);
    EXPECT_EQ(bus->getDelayValue(), 0);
    EXPECT_EQ(bus->getBusType(), kVstBusDefault);
    // The static cast proves nothing about the clone's type; the class name check does.
    auto copy = IPtr<VstOpFreezeExporter>::adopt(static_cast<VstOpFreezeExporter*>(bus->clone()));
    EXPECT_TRUE(copy->isTypeOf("VstOpFreezeExporter"));
}

} // namespace
} // namespace vorn
