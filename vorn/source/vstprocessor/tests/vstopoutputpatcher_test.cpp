// Tests of VstOpOutputPatcher and VstOpDownmixPatcher: the arrangement that follows the
// destination, the output delay the bus hears, and the downmix that keeps its arrangement.
#include "vstprocessor/vstopoutputpatcher.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using testing::TestRoot;

constexpr int32_t kFrames = 64;

ASpeakerArrangement ofType(int32_t type)
{
    ASpeakerArrangement arrangement;
    arrangement.setArrangementType(type);
    return arrangement;
}

// Writes the engine position of each sample, plus one, into its mono output.
class Ramp : public VstOperator
{
public:
    Ramp()
    {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        setOutputArrangement(0, &mono);
        setInputBusCount(0);
    }
    bool process() override
    {
        for (int32_t i = 0; i < blockFrames_; ++i)
            getOutputs(0)[0][i] = static_cast<float>(position + i + 1);
        return true;
    }
    int64_t position = 0;
};

class VstOpOutputPatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
    }
    void TearDown() override
    {
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    template <class T>
    T* keep(T* op)
    {
        op->setRoot(root_);
        op->setBlockSize(kFrames, 32);
        op->setSampleRate(48000.0);
        op->setSlotCount(1);
        ops_.push_back(IPtr<VstOperator>::adopt(op));
        return op;
    }

    IPtr<ABufferPool> pool_;
    IPtr<TestRoot> root_;
    std::vector<IPtr<VstOperator>> ops_;
};

TEST_F(VstOpOutputPatcherTest, ArrangementFollowsTheDestinationOrThePreviousLink)
{
    ASpeakerArrangement stereo = ofType(ASpeakerArrangement::kStereo);
    ASpeakerArrangement surround = ofType(ASpeakerArrangement::k51);
    auto* previous = keep(new VstOpPatcher("previous"));
    previous->setArrangement(&surround, false);
    auto* patcher = keep(new VstOpOutputPatcher("out"));
    patcher->setPrevious(previous);
    previous->setNext(patcher);
    auto* bus = keep(new VstOpBus("bus"));
    bus->setArrangements(&stereo, &stereo);
    patcher->setDestination(bus);
    EXPECT_TRUE(patcher->getArrangement().hasSameSpeakers(stereo));
    EXPECT_EQ(bus->getSources().size(), 1u);
    EXPECT_TRUE(patcher->setArrangement(&surround, true));
    EXPECT_TRUE(patcher->getArrangement().hasSameSpeakers(stereo));
    {
        // A copy is no source of the bus: it keeps no pointer the bus would not clear.
        auto copy = IPtr<VstOpOutputPatcher>::adopt(static_cast<VstOpOutputPatcher*>(patcher->clone()));
        EXPECT_EQ(copy->getDestination(), nullptr);
        EXPECT_EQ(bus->getSources().size(), 1u);
    }
    patcher->setDestination(nullptr);
    EXPECT_TRUE(patcher->getArrangement().hasSameSpeakers(surround));
    EXPECT_EQ(bus->getSources().size(), 0u);
    EXPECT_FALSE(patcher->isInputActive(0, 1));

    auto* downmix = keep(new VstOpDownmixPatcher("downmix"));
    downmix->VstOpPatcher::setArrangement(&stereo, false);
    EXPECT_TRUE(downmix->setArrangement(&surround, true));
    EXPECT_TRUE(downmix->getArrangement().hasSameSpeakers(stereo));
}

TEST_F(VstOpOutputPatcherTest, TheBusHearsTheOutputDelayLater)
{
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    auto* bus = keep(new VstOpBus("bus"));
    bus->setArrangements(&mono, &mono);
    auto* ramp = keep(new Ramp());
    const int32_t speaker = mono.getSpeakerType(0);
    auto* previous = keep(new VstOpPatcher("previous"));
    previous->setArrangement(&mono, false);
    ASSERT_TRUE(previous->connectInput(ramp, 0, speaker, 0, speaker));
    auto* patcher = keep(new VstOpOutputPatcher("out"));
    patcher->setPrevious(previous);
    previous->setNext(patcher);
    patcher->setDestination(bus);
    patcher->rebuild();
    ASSERT_EQ(patcher->getInputConnection(0, speaker)->getPeer(), previous);

    patcher->setOutputDelay(0);
    EXPECT_EQ(patcher->getOutputDelayOperator(), nullptr);
    patcher->setOutputDelay(256);
    ASSERT_NE(patcher->getOutputDelayOperator(), nullptr);
    EXPECT_STREQ(patcher->getOutputDelayOperator()->getName().text8(), "patcher output delay");
    EXPECT_EQ(patcher->getOutputDelay(), 256);
    EXPECT_EQ(patcher->getOutputDelayOperator()->getInputConnection(0, speaker)->getPeer(), previous);

    ramp->prepareBuffers(pool_);
    previous->prepareBuffers(pool_);
    patcher->prepareBuffers(pool_);
    bus->prepareBuffers(pool_);
    bus->start();
    for (int64_t position = 0; position < 8 * kFrames; position += kFrames) {
        root_->setPosition(position);
        ramp->position = position;
        patcher->refreshRing();
        ramp->process();
        patcher->process();
        ASSERT_TRUE(bus->process());
        const float* heard = bus->getOutputs(0)[0];
        for (int32_t i = 0; i < kFrames; ++i) {
            const int64_t source = position + i - 256;
            ASSERT_EQ(heard[i], source < 0 ? 0.0f : static_cast<float>(source + 1)) << position + i;
        }
    }

    patcher->setOutputDelay(0);
    EXPECT_EQ(patcher->getOutputDelayOperator(), nullptr);
    EXPECT_EQ(patcher->getInputConnection(0, speaker)->getPeer(), previous);
}

// An effect and a splitter that report latencies.
class LatentEffect : public VstOperator
{
public:
    LatentEffect()
    {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        setInputArrangement(0, &mono);
        setOutputArrangement(0, &mono);
    }
    int32_t getLatencySamples() override { return 30; }
};

class LatentSplitter : public VstOpChannelSplitter
{
public:
    LatentSplitter() : VstOpChannelSplitter("splitter", 0) {}
    int32_t getLatencySamples() override { return 5; }
};

TEST_F(VstOpOutputPatcherTest, OutputSplitterSitsBetweenTheProducersAndTheOutputDelay)
{
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    const int32_t speaker = mono.getSpeakerType(0);
    auto* bus = keep(new VstOpBus("bus"));
    bus->setArrangements(&mono, &mono);
    auto* previous = keep(new VstOpPatcher("previous"));
    previous->setArrangement(&mono, false);
    auto* patcher = keep(new VstOpOutputSplitterPatcher("out"));
    patcher->setPrevious(previous);
    previous->setNext(patcher);
    patcher->setDestination(bus);
    auto* effect = keep(new LatentEffect());
    patcher->setOperator(effect, false, true);
    auto splitter = IPtr<LatentSplitter>::adopt(new LatentSplitter());
    patcher->attachSplitter(splitter);
    patcher->setOutputDelay(10);

    EXPECT_EQ(patcher->getLatencySamples(), 35);
    VstOperator* delay = patcher->getOutputDelayOperator();
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(patcher->getInputConnection(0, speaker)->getPeer(), delay);
    EXPECT_EQ(delay->getInputConnection(0, speaker)->getPeer(), splitter.get());
    EXPECT_EQ(splitter->getInputConnection(0, speaker)->getPeer(), effect);

    patcher->setTimeOffset(100);
    EXPECT_EQ(splitter->getTimeOffsetSamples(), 130);
    EXPECT_EQ(patcher->getTimeOffsetSamples(), 100);

    patcher->detach();
    EXPECT_EQ(patcher->getSplitter(), nullptr);
    EXPECT_EQ(patcher->getDestination(), nullptr);
}

} // namespace
} // namespace vorn
