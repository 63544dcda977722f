// Tests of VstOpOutputPatcher and VstOpDownmixPatcher: the arrangement that follows the
// destination, the output delay the bus hears, the downmix that keeps its arrangement, and the
// tables the bus reads renewed while it runs.
#include "vstprocessor/vstopoutputpatcher.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstopgainvu.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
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

    // A ramp through a plain link into an output patcher that publishes to a bus, all mono.
    struct MonoChain
    {
        ASpeakerArrangement mono{ASpeakerArrangement::kMono};
        int32_t speaker = mono.getSpeakerType(0);
        VstOpBus* bus = nullptr;
        Ramp* ramp = nullptr;
        VstOpPatcher* previous = nullptr;
        VstOpOutputPatcher* patcher = nullptr;
    };
    // Builds the chain's parts, linked and the patcher rebuilt.
    void buildMonoChain(MonoChain& chain)
    {
        chain.bus = keep(new VstOpBus("bus"));
        chain.bus->setArrangements(&chain.mono, &chain.mono);
        chain.ramp = keep(new Ramp());
        chain.previous = keep(new VstOpPatcher("previous"));
        chain.previous->setArrangement(&chain.mono, false);
        ASSERT_TRUE(chain.previous->connectInput(chain.ramp, 0, chain.speaker, 0, chain.speaker));
        chain.patcher = keep(new VstOpOutputPatcher("out"));
        chain.patcher->setPrevious(chain.previous);
        chain.previous->setNext(chain.patcher);
        chain.patcher->setDestination(chain.bus);
        chain.patcher->rebuild();
    }
    // One block of the chain at the engine position: the ramp runs, the patcher publishes it,
    // and the bus plays; heard is the bus's output.
    void runBlock(MonoChain& chain, int64_t position, const float*& heard)
    {
        root_->setPosition(position);
        chain.ramp->position = position;
        chain.patcher->refreshRing();
        chain.ramp->process();
        chain.patcher->process();
        ASSERT_TRUE(chain.bus->process());
        heard = chain.bus->getOutputs(0)[0];
    }
    // Builds the chain ready to publish: its buffers prepared, the bus started and the ring
    // refreshed. The fixture's root stands at 640 and a second root, made into other, at 1280.
    void buildPublishingChain(MonoChain& chain, IPtr<TestRoot>& other)
    {
        ASSERT_NO_FATAL_FAILURE(buildMonoChain(chain));
        chain.ramp->prepareBuffers(pool_);
        chain.previous->prepareBuffers(pool_);
        chain.patcher->prepareBuffers(pool_);
        chain.bus->prepareBuffers(pool_);
        chain.bus->start();
        chain.patcher->refreshRing();
        other = IPtr<TestRoot>::adopt(new TestRoot());
        root_->setPosition(640);
        other->setPosition(1280);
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

// An output patcher that counts its automatic routings.
class RoutingCounter : public VstOpOutputPatcher
{
public:
    explicit RoutingCounter(const char* name) : VstOpOutputPatcher(name) {}
    void autoRoute(const ASpeakerArrangement* oldPreviousOutput, const ASpeakerArrangement* oldInput,
                   bool adaptTheOperator) override
    {
        ++routings;
        VstOpOutputPatcher::autoRoute(oldPreviousOutput, oldInput, adaptTheOperator);
    }
    int32_t routings = 0;
};

TEST_F(VstOpOutputPatcherTest, AnArrangementPassedDownTheChainRoutesThePatcherOnceOverEverySpeaker)
{
    struct Case
    {
        const char* name;
        int32_t from;
        int32_t to;
    };
    const Case cases[] = {
        {"wider", ASpeakerArrangement::kStereo, ASpeakerArrangement::k51},
        {"narrower", ASpeakerArrangement::k51, ASpeakerArrangement::kMono},
        {"the same speakers in another order", ASpeakerArrangement::kStereo, ASpeakerArrangement::kStereo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASpeakerArrangement from = ofType(c.from);
        ASpeakerArrangement to = ofType(c.to);
        if (c.from == c.to)
            to.moveSpeaker(to.getSpeakerType(1), 0);
        auto* previous = keep(new VstOpPatcher("previous"));
        auto* patcher = keep(new RoutingCounter("out"));
        previous->setArrangement(&from, false);
        patcher->setPrevious(previous);
        previous->setNext(patcher);
        patcher->setOwnArrangement(&from);
        patcher->routings = 0;
        ASSERT_TRUE(previous->setArrangement(&to, true));
        EXPECT_LE(patcher->routings, 1);
        ASSERT_TRUE(patcher->getArrangement().hasSameSpeakers(to));
        for (int32_t i = 0; i < to.countSpeakers(); ++i) {
            const int32_t speaker = to.getSpeakerType(i);
            VstOpPatcher::RouteList* in = patcher->getInputRoutes(speaker);
            VstOpPatcher::RouteList* out = previous->getOutputRoutes(speaker);
            ASSERT_TRUE(in && out) << speaker;
            ASSERT_EQ(in->size(), 1u) << speaker;
            ASSERT_EQ(out->size(), 1u) << speaker;
            EXPECT_EQ(in->front()->getPeer(), previous) << speaker;
            EXPECT_EQ(out->front()->getPeer(), patcher) << speaker;
        }
    }
}

TEST_F(VstOpOutputPatcherTest, TheBusHearsTheOutputDelayLater)
{
    MonoChain chain;
    ASSERT_NO_FATAL_FAILURE(buildMonoChain(chain));
    ASSERT_EQ(chain.patcher->getInputConnection(0, chain.speaker)->getPeer(), chain.previous);

    chain.patcher->setOutputDelay(0);
    EXPECT_EQ(chain.patcher->getOutputDelayOperator(), nullptr);
    chain.patcher->setOutputDelay(256);
    ASSERT_NE(chain.patcher->getOutputDelayOperator(), nullptr);
    EXPECT_STREQ(chain.patcher->getOutputDelayOperator()->getName().text8(), "patcher output delay");
    EXPECT_EQ(chain.patcher->getOutputDelay(), 256);
    EXPECT_EQ(chain.patcher->getOutputDelayOperator()->getInputConnection(0, chain.speaker)->getPeer(),
              chain.previous);

    chain.ramp->prepareBuffers(pool_);
    chain.previous->prepareBuffers(pool_);
    chain.patcher->prepareBuffers(pool_);
    chain.bus->prepareBuffers(pool_);
    chain.bus->start();
    for (int64_t position = 0; position < 8 * kFrames; position += kFrames) {
        const float* heard = nullptr;
        ASSERT_NO_FATAL_FAILURE(runBlock(chain, position, heard));
        for (int32_t i = 0; i < kFrames; ++i) {
            const int64_t source = position + i - 256;
            ASSERT_EQ(heard[i], source < 0 ? 0.0f : static_cast<float>(source + 1)) << position + i;
        }
    }

    chain.patcher->setOutputDelay(0);
    EXPECT_EQ(chain.patcher->getOutputDelayOperator(), nullptr);
    EXPECT_EQ(chain.patcher->getInputConnection(0, chain.speaker)->getPeer(), chain.previous);
}

// A block is stamped with the position of the root the patcher has at that block, and published
// only while the link has channels: a patcher given another root, or whose link loses its
// speakers and gets them back, publishes as it stands then.
TEST_F(VstOpOutputPatcherTest, APublicationFollowsThePatchersRootAndChannels)
{
    MonoChain chain;
    IPtr<TestRoot> other;
    ASSERT_NO_FATAL_FAILURE(buildPublishingChain(chain, other));

    chain.patcher->process();
    EXPECT_TRUE(chain.patcher->isReadyForStamp(640));
    chain.patcher->consumeBlock();
    chain.patcher->setRoot(other);
    chain.patcher->process();
    EXPECT_TRUE(chain.patcher->isReadyForStamp(1280)) << "the root it was given";
    chain.patcher->consumeBlock();

    const uint32_t written = chain.patcher->getWriteCount();
    ASpeakerArrangement none;
    chain.patcher->setInputArrangement(0, &none);
    chain.patcher->process();
    EXPECT_EQ(chain.patcher->getWriteCount(), written) << "a link without channels";
    chain.patcher->setInputArrangement(0, &chain.mono);
    chain.patcher->process();
    EXPECT_EQ(chain.patcher->getWriteCount(), written + 1) << "its channels back";
}

// The root reaches a patcher through the tree as well: a patcher put under a node that is not a
// root stamps 0, one whose node moves to another root stamps that root's position, and a copy
// stamps its original's root. Every change of the link's speakers, and a copy, decide whether a
// block is published.
TEST_F(VstOpOutputPatcherTest, APublicationFollowsTheRootThroughTheTreeTheSpeakersAndACopy)
{
    MonoChain chain;
    IPtr<TestRoot> other;
    ASSERT_NO_FATAL_FAILURE(buildPublishingChain(chain, other));
    auto holder = IPtr<VstProcessNode>::adopt(new VstProcessNode());
    VstOpOutputPatcher* patcher = chain.patcher;

    // The stamp of the next block, or -1 when it publishes none.
    auto stampOfNextBlock = [](VstOpOutputPatcher* out) -> int64_t {
        const uint32_t written = out->getWriteCount();
        out->publishBlock();
        if (out->getWriteCount() == written)
            return -1;
        for (int64_t stamp : {int64_t{0}, int64_t{640}, int64_t{1280}}) {
            if (out->isReadyForStamp(stamp)) {
                out->consumeBlock();
                return stamp;
            }
        }
        return -2;
    };
    struct Move
    {
        const char* what;
        std::function<void()> apply;
        int64_t stamp;
    };
    const Move moves[] = {
        {"under a node without root", [&] { holder->addChild(patcher); }, 0},
        {"its node under another root", [&] { other->addChild(holder); }, 1280},
        {"its node out of that root", [&] { other->removeChild(holder); }, 0},
        {"its node under the first root", [&] { root_->addChild(holder); }, 640},
    };
    for (const Move& move : moves) {
        move.apply();
        EXPECT_EQ(stampOfNextBlock(patcher), move.stamp) << move.what;
    }
    auto copy = IPtr<VstOpOutputPatcher>::adopt(static_cast<VstOpOutputPatcher*>(patcher->clone()));
    EXPECT_EQ(stampOfNextBlock(copy), 640) << "a copy";

    const Move speakers[] = {
        {"the link's bus cleared", [&] { patcher->clearInputBus(0); }, -1},
        {"a speaker added", [&] { patcher->addInputChannel(0); }, 640},
        {"no input bus", [&] { patcher->setInputBusCount(0); }, -1},
        {"an empty input bus", [&] { patcher->setInputBusCount(1); }, -1},
        {"a mono bus", [&] { patcher->setInputArrangement(0, &chain.mono); }, 640},
    };
    for (const Move& move : speakers) {
        move.apply();
        EXPECT_EQ(stampOfNextBlock(patcher), move.stamp) << move.what;
    }
    patcher->clearInputBus(0);
    auto silentCopy = IPtr<VstOpOutputPatcher>::adopt(static_cast<VstOpOutputPatcher*>(patcher->clone()));
    EXPECT_EQ(stampOfNextBlock(silentCopy), -1) << "a copy of a link without speakers";
    root_->removeChild(holder);
    holder->removeChild(patcher);
}

// Only a plain output patcher with nothing to run before its publication only publishes: not
// with an output delay, an operator, splitters in the link before it, or an output splitter.
TEST_F(VstOpOutputPatcherTest, OnlyAPatcherWithNothingBeforeItsPublicationOnlyPublishes)
{
    MonoChain chain;
    ASSERT_NO_FATAL_FAILURE(buildMonoChain(chain));
    EXPECT_TRUE(chain.patcher->onlyPublishes());
    chain.patcher->setOutputDelay(16);
    EXPECT_FALSE(chain.patcher->onlyPublishes()) << "output delay";
    chain.patcher->setOutputDelay(0);
    EXPECT_TRUE(chain.patcher->onlyPublishes());
    auto* gain = keep(new VstOpGainVu("gain"));
    gain->setArrangements(&chain.mono, &chain.mono);
    chain.patcher->setOperator(gain, false, true);
    EXPECT_FALSE(chain.patcher->onlyPublishes()) << "operator";
    chain.patcher->setOperator(nullptr, false, true);
    EXPECT_TRUE(chain.patcher->onlyPublishes());
    // A second route of the previous link's speaker splits it.
    chain.previous->addOutputRoute(chain.speaker, chain.patcher, 0, chain.speaker);
    chain.patcher->addInputRoute(chain.speaker, chain.previous, 0, chain.speaker);
    chain.patcher->rebuild();
    ASSERT_GT(chain.previous->countSplitters(), 0);
    EXPECT_FALSE(chain.patcher->onlyPublishes()) << "splitters before the patcher";
    auto* splitting = keep(new VstOpOutputSplitterPatcher("split out"));
    EXPECT_FALSE(splitting->onlyPublishes()) << "an output splitter runs before the publication";
}

// An operator with one mono input and one mono output.
class MonoOperator : public VstOperator
{
public:
    MonoOperator()
    {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        setInputArrangement(0, &mono);
        setOutputArrangement(0, &mono);
    }
};

// Negates its mono input: an operator for the link.
class Negate : public MonoOperator
{
public:
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override { return true; }
    bool process() override
    {
        for (int32_t i = 0; i < blockFrames_; ++i)
            getOutputs(0)[0][i] = -getInputs(0)[0][i];
        return true;
    }
};

// A link whose blocks only published the ramp runs what a change gives it to run before the
// publication from its first block after the preparation that follows the change.
TEST_F(VstOpOutputPatcherTest, ALinkThatOnlyPublishedRunsWhatAChangeGivesIt)
{
    struct Case
    {
        const char* name;
        std::function<void(VstOpOutputPatcher&)> change;
        // The sample the bus hears at the engine sample, from the first block after the change on.
        std::function<float(int64_t)> heard;
    };
    const Case cases[] = {
        {"output delay", [](VstOpOutputPatcher& patcher) { patcher.setOutputDelay(kFrames); },
         // The delay line starts empty with the first block after the change.
         [](int64_t sample) { return sample < 2 * kFrames ? 0.0f : static_cast<float>(sample - kFrames + 1); }},
        {"operator",
         [this](VstOpOutputPatcher& patcher) { patcher.setOperator(keep(new Negate()), false, true); },
         [](int64_t sample) { return -static_cast<float>(sample + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonoChain chain;
        ASSERT_NO_FATAL_FAILURE(buildMonoChain(chain));
        ASSERT_TRUE(chain.patcher->onlyPublishes());
        const auto prepare = [&] {
            chain.ramp->prepareBuffers(pool_);
            chain.previous->prepareBuffers(pool_);
            chain.patcher->prepareBuffers(pool_);
        };
        prepare();
        chain.bus->prepareBuffers(pool_);
        chain.bus->start();
        for (int64_t position = 0; position < 4 * kFrames; position += kFrames) {
            if (position == kFrames) {
                c.change(*chain.patcher);
                ASSERT_FALSE(chain.patcher->onlyPublishes());
                prepare();
            }
            const float* heard = nullptr;
            ASSERT_NO_FATAL_FAILURE(runBlock(chain, position, heard));
            for (int32_t i = 0; i < kFrames; ++i) {
                const int64_t sample = position + i;
                ASSERT_EQ(heard[i], position < kFrames ? static_cast<float>(sample + 1) : c.heard(sample)) << sample;
            }
        }
        chain.bus->stop();
    }
}

// An effect and a splitter that report latencies.
class LatentEffect : public MonoOperator
{
public:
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

// An output patcher that tells how many replaced table sets it still holds.
class CountingPatcher : public VstOpOutputPatcher
{
public:
    explicit CountingPatcher(const char* name) : VstOpOutputPatcher(name) {}
    size_t countRetired() const { return retired_.size(); }
    void renew() { renewTables(); }
    // Both ring counters at the count, as after that many blocks: no block is in the ring.
    void setCounts(uint32_t count)
    {
        handOver_.writeCount.store(count);
        handOver_.readCount.store(count);
    }
};

// Two ramps, either of which feeds a link and an output patcher into a mono bus, as an insert
// placed in a channel changes the producer its output patcher reads. Each ramp takes its buffer
// from a pool of its own, so that the two feed the patcher different buffers; the bus keeps its
// buffers while the patcher's side is prepared again.
class VstOpOutputPatcherRenewal : public VstOpOutputPatcherTest
{
protected:
    void SetUp() override
    {
        VstOpOutputPatcherTest::SetUp();
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        speaker_ = mono.getSpeakerType(0);
        bus_ = keep(new VstOpBus("bus"));
        bus_->setArrangements(&mono, &mono);
        ramps_[0] = keep(new Ramp());
        ramps_[1] = keep(new Ramp());
        previous_ = keep(new VstOpPatcher("previous"));
        previous_->setArrangement(&mono, false);
        patcher_ = keep(new CountingPatcher("out"));
        patcher_->setPrevious(previous_);
        previous_->setNext(patcher_);
        patcher_->setDestination(bus_);
        feed(0);
        patcher_->rebuild();
        prepareWriter();
        bus_->prepareBuffers(pool_);
        bus_->start();
    }

    void feed(int32_t ramp)
    {
        ASSERT_TRUE(previous_->connectInput(ramps_[ramp], 0, speaker_, 0, speaker_));
        fed_ = ramp;
    }
    // What the held unit's preparation does: every slot's buffers of the patcher's side again.
    void prepareWriter()
    {
        ABufferPool* pool = writerPools_[fed_];
        pool->recycle();
        ramps_[fed_]->prepareBuffers(pool);
        previous_->prepareBuffers(pool);
        for (int32_t s = 0; s < patcher_->getSlotCount(); ++s) {
            patcher_->setCurrentSlot(s);
            patcher_->prepareBuffers(pool);
        }
        patcher_->setCurrentSlot(0);
    }
    // The patcher's unit runs a block at the position.
    void writeBlock(int64_t position)
    {
        root_->setPosition(position);
        ramps_[fed_]->position = position;
        patcher_->refreshRing();
        ramps_[fed_]->process();
        patcher_->process();
    }
    const float* fedBuffer() const { return ramps_[fed_]->getOutputs(0)[0]; }

    IPtr<ABufferPool> writerPools_[2] = {IPtr<ABufferPool>::adopt(new ABufferPool()),
                                         IPtr<ABufferPool>::adopt(new ABufferPool())};
    int32_t speaker_ = 0;
    VstOpBus* bus_ = nullptr;
    Ramp* ramps_[2] = {};
    VstOpPatcher* previous_ = nullptr;
    CountingPatcher* patcher_ = nullptr;
    int32_t fed_ = 0;
};

TEST_F(VstOpOutputPatcherRenewal, ABusBlockReadsTheTablesItFoundWhileTheHeldUnitRenewsThem)
{
    struct RenewalCase
    {
        const char* name;
        std::function<void()> renew;
    };
    const RenewalCase cases[] = {
        {"another producer", [this] { feed(1 - fed_); }},
        {"another slot count", [this] { patcher_->setSlotCount(2); }},
        {"the buffers released and made again",
         [this] {
             patcher_->releaseBuffers();
             patcher_->allocateBuffers();
         }},
    };
    int64_t position = 0;
    for (const RenewalCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBlock(position);
        const float* written = fedBuffer();
        // The bus's block has found the entry; the patcher's unit is held and changed before
        // the bus mixes it.
        ASSERT_TRUE(patcher_->isReadyForStamp(position));
        float* const* found = patcher_->getFoundOutputs();
        ASSERT_NE(found, nullptr);
        c.renew();
        prepareWriter();
        EXPECT_EQ(patcher_->getFoundOutputs(), found);
        EXPECT_EQ(found[0], written) << "the block still reads the buffer its entry was written to";
        ASSERT_EQ(patcher_->getFoundChannels(), 1);
        EXPECT_EQ(patcher_->getFoundActivity()[0], 1);
        patcher_->consumeBlock();

        // The unit resumes: the next block is written and read with the renewed tables.
        position += kFrames;
        writeBlock(position);
        ASSERT_TRUE(bus_->process());
        const float* heard = bus_->getOutputs(0)[0];
        for (int32_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(heard[i], static_cast<float>(position + i + 1)) << i;
        EXPECT_EQ(patcher_->getFoundOutputs()[0], fedBuffer());
        position += kFrames;
    }
}

TEST_F(VstOpOutputPatcherRenewal, APreparationThatChangesNothingKeepsThePublishedTables)
{
    writeBlock(0);
    ASSERT_TRUE(bus_->process());
    float* const* before = patcher_->getFoundOutputs();
    prepareWriter();
    prepareWriter();
    writeBlock(kFrames);
    ASSERT_TRUE(bus_->process());
    EXPECT_EQ(patcher_->getFoundOutputs(), before);
    feed(1);
    prepareWriter();
    writeBlock(2 * kFrames);
    ASSERT_TRUE(bus_->process());
    EXPECT_NE(patcher_->getFoundOutputs(), before) << "a change is published";
}

TEST_F(VstOpOutputPatcherRenewal, TablesThatWouldNotChangeAreNotMade)
{
    writeBlock(0);
    ASSERT_TRUE(bus_->process());
    float* const* before = patcher_->getFoundOutputs();
    const size_t retired = patcher_->countRetired();
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        patcher_->renew();
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(patcher_->countRetired(), retired) << "no set was replaced";
    writeBlock(kFrames);
    ASSERT_TRUE(bus_->process());
    EXPECT_EQ(patcher_->getFoundOutputs(), before);
    const float* heard = bus_->getOutputs(0)[0];
    for (int32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(heard[i], static_cast<float>(kFrames + i + 1)) << i;
}

TEST_F(VstOpOutputPatcherRenewal, SetsReplacedWhileTheBusIsStoppedAreFreedAndItStartsFromTheCurrentOne)
{
    writeBlock(0);
    ASSERT_TRUE(patcher_->isReadyForStamp(0));
    patcher_->consumeBlock();
    // The running bus may still read the set its block found.
    feed(1);
    prepareWriter();
    EXPECT_EQ(patcher_->countRetired(), 1u);
    bus_->stop();
    EXPECT_EQ(patcher_->countRetired(), 0u);
    for (int32_t ramp : {0, 1}) {
        feed(ramp);
        prepareWriter();
        EXPECT_EQ(patcher_->countRetired(), 0u);
    }
    EXPECT_EQ(patcher_->getFoundOutputs()[0], fedBuffer());

    bus_->start();
    writeBlock(kFrames);
    ASSERT_TRUE(bus_->process());
    const float* heard = bus_->getOutputs(0)[0];
    for (int32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(heard[i], static_cast<float>(kFrames + i + 1)) << i;
    feed(0);
    prepareWriter();
    EXPECT_EQ(patcher_->countRetired(), 1u);
}

// The counters go up once a block for as long as the bus keeps its source: at 192 kHz in blocks
// of 32 frames they pass 2^31 after four days and 2^32 after eight. The bus hears every block
// in order across both.
TEST_F(VstOpOutputPatcherRenewal, BlocksAreHeardInOrderAcrossTheCountersWraps)
{
    for (const uint32_t start : {uint32_t{0x7FFFFFFE}, uint32_t{0xFFFFFFFE}}) {
        SCOPED_TRACE(start);
        patcher_->setCounts(start);
        for (int32_t block = 0; block < 4; ++block) {
            const int64_t position = int64_t{block} * kFrames;
            writeBlock(position);
            ASSERT_TRUE(bus_->process()) << block;
            const float* heard = bus_->getOutputs(0)[0];
            for (int32_t i = 0; i < kFrames; ++i)
                ASSERT_EQ(heard[i], static_cast<float>(position + i + 1)) << block << " " << i;
            EXPECT_EQ(patcher_->getReadCount(), patcher_->getWriteCount());
        }
        EXPECT_EQ(patcher_->getWriteCount(), start + 4u);
    }
}

// The bus runs on its own real-time thread, block after block, while this thread runs the
// patcher's unit and, between its blocks, holds it for a change as the channel's insert changes
// do: each held change waits until the bus has taken every block (as the hold does) and renews
// the tables. Every block the bus hears is the ramp of the block after the one before it.
TEST_F(VstOpOutputPatcherRenewal, BlocksHeardWhileTheTablesAreRenewedAreWholeAndInOrder)
{
    constexpr int32_t kRounds = 3000;
    std::atomic<bool> done{false};
    std::atomic<int64_t> heard{0};
    std::atomic<int64_t> wrong{0};
    testing::RealtimeAllocationGuard::reset();
    std::thread reader([&] {
        testing::RealtimeAllocationGuard guard;
        int64_t last = -kFrames;
        while (!done.load()) {
            if (!bus_->process())
                continue;
            const float* out = bus_->getOutputs(0)[0];
            const auto start = static_cast<int64_t>(out[0]) - 1;
            bool whole = start == last + kFrames;
            for (int32_t i = 1; i < kFrames; ++i)
                whole = whole && out[i] == static_cast<float>(start + i + 1);
            if (!whole)
                wrong.fetch_add(1);
            last = start;
            heard.fetch_add(1);
        }
    });
    const auto taken = [this] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (patcher_->getReadCount() != patcher_->getWriteCount()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
        return true;
    };
    bool allTaken = true;
    for (int32_t round = 0; round < kRounds && allTaken; ++round) {
        writeBlock(int64_t{round} * kFrames);
        allTaken = taken();
        feed(1 - fed_);
        if (round % 5 == 0)
            patcher_->setSlotCount(round % 10 == 0 ? 2 : 1);
        prepareWriter();
    }
    done.store(true);
    reader.join();
    ASSERT_TRUE(allTaken) << "the bus took every block";
    EXPECT_EQ(heard.load(), kRounds);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

} // namespace
} // namespace vorn
