// Tests of VstOpBus and VstOpChildBus: summing the stamped blocks of output patchers, child
// busses adding into their parent, arrangements, UIDs, the stored set-up, and summing across
// units spread over real-time workers.
#include "vstprocessor/vstopbus.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrealtimethread.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"
#include "collect/cmcompactarchive.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;
using testing::TestRoot;
using testing::TestUnit;

constexpr int32_t kL = 1;
constexpr int32_t kR = 2;
constexpr int32_t kC = 3;
constexpr int32_t kFrames = 64;

ASpeakerArrangement speakers(std::initializer_list<int32_t> types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

// Writes its value (plus the block number times step) into every output channel.
class Producer : public VstOperator
{
public:
    explicit Producer(const ASpeakerArrangement& arrangement)
    {
        setOutputArrangement(0, &arrangement);
        setInputBusCount(0);
    }

    bool process() override
    {
        float* const* outputs = getOutputs(0);
        for (int32_t k = 0; k < getOutputChannels(); ++k) {
            for (int32_t i = 0; i < blockFrames_; ++i)
                outputs[k][i] = value + static_cast<float>(blocks) * step + static_cast<float>(i) * 0.001f;
        }
        ++blocks;
        return true;
    }
    bool isOutputActive(int32_t bus, int32_t speaker) override
    {
        return getOutputArrangement(0)->indexOfSpeaker(speaker) != silentIndex;
    }

    float value = 0.0f;
    float step = 0.0f;
    int32_t blocks = 0;
    int32_t silentIndex = -1;
};

// One source: a producer feeding an output patcher that feeds the bus.
struct Source
{
    IPtr<Producer> producer;
    IPtr<VstOpOutputPatcher> patcher;
};

void configure(VstOperator* op, VstProcessNode* root)
{
    if (root)
        op->setRoot(root);
    op->setSampleRate(48000.0);
    op->setBlockSize(kFrames, 32);
    op->setSlotCount(1);
}

Source makeSource(VstOpBus* bus, float value, VstProcessNode* root)
{
    Source source;
    source.producer = IPtr<Producer>::adopt(new Producer(*bus->getInputArrangement(0)));
    source.producer->value = value;
    source.patcher = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("out"));
    source.patcher->setDestination(bus);
    configure(source.producer, root);
    configure(source.patcher, root);
    ASpeakerArrangement* arrangement = bus->getInputArrangement(0);
    for (int32_t i = 0; i < arrangement->countSpeakers(); ++i) {
        int32_t type = arrangement->getSpeakerType(i);
        EXPECT_TRUE(source.patcher->connectInput(source.producer, 0, type, 0, type));
    }
    return source;
}

void prepare(Source& source, ABufferPool* pool)
{
    source.producer->prepareBuffers(pool);
    source.patcher->prepareBuffers(pool);
}

// The unit of a source acknowledges the reader, then writes and publishes its block.
void run(Source& source)
{
    source.patcher->refreshRing();
    source.producer->process();
    source.patcher->process();
}

class VstOpBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
    }
    void TearDown() override
    {
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    IPtr<VstOpBus> stereoBus(VstProcessNode* root = nullptr)
    {
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("bus", kVstBusGroup));
        ASpeakerArrangement lr = speakers({kL, kR});
        bus->setArrangements(&lr, &lr);
        configure(bus, root);
        return bus;
    }

    IPtr<ABufferPool> pool_;
};

TEST_F(VstOpBusTest, WithoutSourcesOrChildrenAnswersFalseAndLeavesBuffersUntouched)
{
    IPtr<VstOpBus> bus = stereoBus();
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    float* left = bus->getOutputs(0)[0];
    left[5] = 7.0f;
    EXPECT_FALSE(bus->process());
    EXPECT_EQ(left[5], 7.0f);

    ASpeakerArrangement l = speakers({kL});
    ASSERT_NE(bus->createChildBus("child", &l), nullptr);
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    left = bus->getOutputs(0)[0];
    left[5] = 7.0f;
    EXPECT_FALSE(bus->process());
    EXPECT_EQ(left[5], 0.0f);
}

// Without a pool the bus's channels are left on the scratch buffer, which other operators
// write: its silence check reads them as silence, not as what another operator wrote there. A
// channel of its own is still looked at.
TEST_F(VstOpBusTest, ChannelsLeftOnTheScratchBufferCountAsSilentInTheSilenceCheck)
{
    IPtr<VstOpBus> bus = stereoBus();
    ASSERT_TRUE(bus->prepareBuffers(nullptr));
    float* scratch = VstProcessRoot::getScratchBuffer();
    ASSERT_EQ(bus->getOutputs(0)[0], scratch);
    ASSERT_EQ(bus->getOutputs(0)[1], scratch);
    std::fill(scratch, scratch + kFrames, 0.5f);
    EXPECT_FALSE(bus->hasSignalAbove(0.25f));

    ASSERT_TRUE(bus->prepareBuffers(pool_));
    float* left = bus->getOutputs(0)[0];
    ASSERT_NE(left, scratch);
    left[3] = 0.5f;
    EXPECT_TRUE(bus->hasSignalAbove(0.25f));
}

TEST_F(VstOpBusTest, TwoReadySourcesAreSummedPerChannelAndASilentChannelIsLeftOut)
{
    IPtr<VstOpBus> bus = stereoBus();
    Source a = makeSource(bus, 0.25f, nullptr);
    Source b = makeSource(bus, 0.5f, nullptr);
    b.producer->silentIndex = 1;
    prepare(a, pool_);
    prepare(b, pool_);
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    bus->start();
    run(a);
    run(b);
    ASSERT_TRUE(bus->process());
    float* const* out = bus->getOutputs(0);
    EXPECT_FLOAT_EQ(out[0][0], 0.75f);
    EXPECT_FLOAT_EQ(out[0][10], 0.25f + 0.5f + 0.02f);
    EXPECT_FLOAT_EQ(out[1][0], 0.25f);
    EXPECT_EQ(a.patcher->getReadCount(), 1u);
    EXPECT_EQ(b.patcher->getReadCount(), 1u);
    EXPECT_EQ(bus->countSources(), 2);
}

TEST_F(VstOpBusTest, ManySourcesAreSummedAsTheyJoinAndLeaveARunningBus)
{
    // More sources than the bus reads ahead of the one it mixes, some silent on the right: each
    // block hears exactly the sources the bus has at that block.
    IPtr<VstOpBus> bus = stereoBus();
    std::vector<Source> sources;
    for (int32_t k = 0; k < 40; ++k) {
        sources.push_back(makeSource(bus, static_cast<float>(k + 1) / 64.0f, nullptr));
        sources.back().producer->silentIndex = k % 3 == 0 ? 1 : -1;
        prepare(sources.back(), pool_);
    }
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    bus->start();
    const auto expectBlock = [&](const char* when) {
        float left = 0.0f;
        float right = 0.0f;
        for (Source& source : sources) {
            run(source);
            if (source.patcher->getDestination() != bus.get())
                continue;
            left += source.producer->value;
            right += source.producer->silentIndex == 1 ? 0.0f : source.producer->value;
        }
        ASSERT_TRUE(bus->process()) << when;
        EXPECT_EQ(bus->getOutputs(0)[0][0], left) << when;
        EXPECT_EQ(bus->getOutputs(0)[1][0], right) << when;
    };
    expectBlock("every source");
    for (size_t k : {0, 17, 39})
        sources[k].patcher->setDestination(nullptr);
    ASSERT_EQ(bus->countSources(), 37);
    expectBlock("three sources gone");
    for (float value : {1.0f, 2.0f}) {
        sources.push_back(makeSource(bus, value, nullptr));
        prepare(sources.back(), pool_);
    }
    expectBlock("two sources joined");
    Source& back = sources[17];
    back.patcher->setDestination(bus);
    for (int32_t type : {kL, kR})
        ASSERT_TRUE(back.patcher->connectInput(back.producer, 0, type, 0, type));
    prepare(back, pool_);
    expectBlock("a source back");
}

// The sample a producer of the value writes at the frame of its block.
float producedSample(float value, float step, int32_t block, int32_t frame)
{
    return value + static_cast<float>(block) * step + static_cast<float>(frame) * 0.001f;
}

// Sources of values far apart in size, so that the order of their additions shows in the bits.
float scatteredValue(int32_t k)
{
    return static_cast<float>((k * 7919) % 1009) * (k % 5 == 0 ? 3.1f : 0.0137f);
}

// Per frame: the sources heard on the side summed in groups of the bus's group size in list
// order, then the groups' sums in turn (grouped), or all of them in one pass (plain).
struct SideSums
{
    std::vector<float> grouped;
    std::vector<float> plain;
};

SideSums sumSide(const std::vector<float>& values, const std::vector<bool>& heard, float step, int32_t block)
{
    SideSums sums{std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f)};
    for (int32_t i = 0; i < kFrames; ++i) {
        bool anyGroup = false;
        bool anyPlain = false;
        for (size_t first = 0; first < values.size(); first += VstOpBus::kSourceGroupSize) {
            bool any = false;
            float group = 0.0f;
            for (size_t k = first; k < std::min(values.size(), first + VstOpBus::kSourceGroupSize); ++k) {
                if (!heard[k])
                    continue;
                const float sample = producedSample(values[k], step, block, i);
                group = any ? group + sample : sample;
                sums.plain[i] = anyPlain ? sums.plain[i] + sample : sample;
                any = anyPlain = true;
            }
            if (any)
                sums.grouped[i] = anyGroup ? sums.grouped[i] + group : group;
            anyGroup = anyGroup || any;
        }
    }
    return sums;
}

TEST_F(VstOpBusTest, ManySourcesAreSummedGroupByGroupInTheirListOrder)
{
    // 70 sources: full groups and a last one of fewer. The second group is silent on the right,
    // and every seventh source on the left; a bus of at most a group's sources sums in one pass.
    for (const int32_t count : {70, VstOpBus::kSourceGroupSize}) {
        IPtr<VstOpBus> bus = stereoBus();
        std::vector<Source> sources;
        std::vector<float> values;
        std::vector<bool> left;
        std::vector<bool> right;
        for (int32_t k = 0; k < count; ++k) {
            values.push_back(scatteredValue(k));
            sources.push_back(makeSource(bus, values.back(), nullptr));
            const bool silentRight = k >= VstOpBus::kSourceGroupSize && k < 2 * VstOpBus::kSourceGroupSize;
            const bool silentLeft = !silentRight && k % 7 == 3;
            sources.back().producer->silentIndex = silentLeft ? 0 : silentRight ? 1 : -1;
            left.push_back(!silentLeft);
            right.push_back(!silentRight);
            prepare(sources.back(), pool_);
        }
        ASSERT_TRUE(bus->prepareBuffers(pool_));
        bus->start();
        const int32_t groups = (count + VstOpBus::kSourceGroupSize - 1) / VstOpBus::kSourceGroupSize;
        ASSERT_GT(70 % VstOpBus::kSourceGroupSize, 0);
        EXPECT_EQ(bus->countSourceGroups(), groups) << count;
        for (Source& source : sources)
            run(source);
        ASSERT_TRUE(bus->process()) << count;
        const SideSums leftSums = sumSide(values, left, 0.0f, 0);
        const SideSums rightSums = sumSide(values, right, 0.0f, 0);
        float* const* out = bus->getOutputs(0);
        const std::vector<float> heardLeft(out[0], out[0] + kFrames);
        const std::vector<float> heardRight(out[1], out[1] + kFrames);
        if (count > VstOpBus::kSourceGroupSize) {
            // Otherwise the test could not tell the two orders apart.
            ASSERT_NE(leftSums.grouped, leftSums.plain);
            EXPECT_EQ(heardLeft, leftSums.grouped);
            EXPECT_EQ(heardRight, rightSums.grouped);
        } else {
            EXPECT_EQ(heardLeft, leftSums.plain);
            EXPECT_EQ(heardRight, rightSums.plain);
        }
        for (const Source& source : sources)
            EXPECT_EQ(source.patcher->getReadCount(), 1u) << count;
        bus->stop();
    }
}

TEST_F(VstOpBusTest, AGroupSummedAheadForTheBlockIsAddedAsIsAndOneSummedForAnotherIsSummedAgain)
{
    auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
    IPtr<VstOpBus> bus = stereoBus(root);
    std::vector<Source> sources;
    std::vector<float> values;
    for (int32_t k = 0; k < 70; ++k) {
        values.push_back(scatteredValue(k));
        sources.push_back(makeSource(bus, values.back(), root));
        sources.back().producer->step = 0.25f;
        prepare(sources.back(), pool_);
    }
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    bus->start();
    const std::vector<bool> heard(values.size(), true);
    const auto expectBlock = [&](int32_t block, const char* when) {
        ASSERT_TRUE(bus->process()) << when;
        const SideSums sums = sumSide(values, heard, 0.25f, block);
        float* const* out = bus->getOutputs(0);
        EXPECT_EQ(std::vector<float>(out[0], out[0] + kFrames), sums.grouped) << when;
        EXPECT_EQ(std::vector<float>(out[1], out[1] + kFrames), sums.grouped) << when;
    };
    // Block 0: the second group is summed ahead, as its unit would, and its entries taken then.
    for (Source& source : sources)
        run(source);
    bus->sumSourceGroup(1);
    EXPECT_EQ(sources[VstOpBus::kSourceGroupSize + 1].patcher->getReadCount(), 1u);
    EXPECT_EQ(sources[1].patcher->getReadCount(), 0u);
    expectBlock(0, "summed ahead");
    // Block 1 is summed ahead but the bus's block passed over; block 2 hears its own sources.
    root->setPosition(kFrames);
    for (Source& source : sources)
        run(source);
    bus->sumSourceGroup(2);
    root->setPosition(2 * kFrames);
    for (Source& source : sources)
        run(source);
    expectBlock(2, "summed ahead for another block");
    bus->stop();
}

TEST_F(VstOpBusTest, ABusWithoutBuffersStartsEveryBlockWithEmptyMixLists)
{
    // The bus never got its slot tables: each block's source is collected but cannot be mixed;
    // the next block must not pile its source on top of the last one's.
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("bus", kVstBusGroup));
    ASpeakerArrangement lr = speakers({kL, kR});
    bus->setArrangements(&lr, &lr);
    bus->setSampleRate(48000.0);
    bus->setBlockSize(kFrames, 32);
    ASSERT_EQ(bus->getOutputs(0), nullptr);
    Source a = makeSource(bus, 0.25f, nullptr);
    prepare(a, pool_);
    bus->start();
    for (int32_t block = 0; block < 4; ++block) {
        run(a);
        EXPECT_TRUE(bus->process());
        EXPECT_EQ(a.patcher->getReadCount(), static_cast<uint32_t>(block + 1));
    }
    bus->setSlotCount(1);
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    run(a);
    ASSERT_TRUE(bus->process());
    EXPECT_FLOAT_EQ(bus->getOutputs(0)[0][0], 0.25f);
}

TEST_F(VstOpBusTest, AStoppedBusGetsNothingPublishedAndDropsWhatWasLeft)
{
    IPtr<VstOpBus> bus = stereoBus();
    Source a = makeSource(bus, 0.25f, nullptr);
    prepare(a, pool_);
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    run(a);
    EXPECT_EQ(a.patcher->getWriteCount(), 0u);
    bus->start();
    run(a);
    EXPECT_EQ(a.patcher->getWriteCount(), 1u);
    bus->stop();
    EXPECT_EQ(a.patcher->getReaderRun() % 2, 0);
    EXPECT_FALSE(bus->process());
    EXPECT_TRUE(a.patcher->isRingDrained());
    EXPECT_EQ(a.patcher->getReadCount(), 1u);
}

TEST_F(VstOpBusTest, OlderEntriesAreDroppedAndNewerOnesKept)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    IPtr<VstOpBus> bus = stereoBus();
    Source a = makeSource(bus, 0.25f, root);
    a.patcher->setSlotCount(4);
    bus->start();
    a.patcher->refreshRing();
    for (int64_t stamp : {1000, 1512, 2024}) {
        root->setPosition(stamp);
        a.patcher->setCurrentSlot(static_cast<int32_t>(a.patcher->getWriteCount()));
        a.patcher->process();
    }
    EXPECT_FALSE(a.patcher->isReadyForStamp(500));
    EXPECT_EQ(a.patcher->getReadCount(), 0u);
    EXPECT_TRUE(a.patcher->isReadyForStamp(1512));
    EXPECT_EQ(a.patcher->getReadCount(), 1u);
    EXPECT_EQ(a.patcher->getFoundSlot(), 1);
    a.patcher->consumeBlock();
    EXPECT_FALSE(a.patcher->isReadyForStamp(1600));
    EXPECT_EQ(a.patcher->getReadCount(), 2u);
    EXPECT_TRUE(a.patcher->isReadyForStamp(2024));
}

TEST_F(VstOpBusTest, ARingOfSlotsThatIsNoPowerOfTwoHandsOverEveryBlockInTurn)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    IPtr<VstOpBus> bus = stereoBus();
    Source a = makeSource(bus, 0.25f, root);
    for (int32_t slots : {3, 5, 6}) {
        a.patcher->setSlotCount(slots);
        bus->start();
        a.patcher->refreshRing();
        // Several turns of the ring, two blocks published before the bus takes them.
        for (int32_t block = 0; block < 4 * slots; block += 2) {
            for (int32_t k = 0; k < 2; ++k) {
                root->setPosition(100 * (block + k));
                a.patcher->setCurrentSlot((block + k) % slots);
                a.patcher->process();
            }
            for (int32_t k = 0; k < 2; ++k) {
                ASSERT_TRUE(a.patcher->isReadyForStamp(100 * (block + k))) << slots << " slots, block " << block + k;
                EXPECT_EQ(a.patcher->getFoundSlot(), (block + k) % slots);
                a.patcher->consumeBlock();
            }
        }
        EXPECT_TRUE(a.patcher->isRingDrained());
        bus->stop();
        a.patcher->refreshRing();
    }
}

// The bus reads a source's buffers, activity bytes and channels from the tables the patcher
// publishes: every change of the patcher's slots, tables or arrangement must renew them (stale
// tables hand over another slot's or freed buffers, which the sanitizers catch).
TEST_F(VstOpBusTest, TheHandOverFollowsEveryChangeOfThePatchersTables)
{
    // The found entry hands over the patcher's current buffers, activity bytes and channels.
    const auto expectCurrent = [](VstOpOutputPatcher* patcher, const std::string& what) {
        ASSERT_EQ(patcher->getFoundChannels(), patcher->getOutputChannels()) << what;
        float* const* found = patcher->getFoundOutputs();
        float* const* outputs = patcher->getOutputs(0);
        ASSERT_EQ(found == nullptr, outputs == nullptr) << what;
        for (int32_t k = 0; found && k < patcher->getOutputChannels(); ++k) {
            EXPECT_EQ(found[k], outputs[k]) << what << ", channel " << k;
            EXPECT_EQ(patcher->getFoundActivity()[k], patcher->getOutputActivity(0)[k]) << what << ", channel " << k;
        }
    };
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    IPtr<VstOpBus> bus = stereoBus(root);
    ASpeakerArrangement mono = speakers({kC});
    auto monoBus = IPtr<VstOpBus>::adopt(new VstOpBus("mono", kVstBusGroup));
    monoBus->setArrangements(&mono, &mono);
    configure(monoBus, root);
    Source a = makeSource(bus, 0.25f, root);
    int64_t stamp = 0;
    const auto prepareAndCheck = [&](VstOpBus* reader, const char* change) {
        VstOpOutputPatcher* patcher = a.patcher;
        const int32_t slots = patcher->getSlotCount();
        for (int32_t s = 0; s < slots; ++s) {
            patcher->setCurrentSlot(s);
            prepare(a, pool_);
        }
        reader->start();
        patcher->refreshRing();
        for (int32_t s = 0; s < slots; ++s) {
            patcher->setCurrentSlot(s);
            stamp += kFrames;
            root->setPosition(stamp);
            patcher->process();
            ASSERT_TRUE(patcher->isReadyForStamp(stamp)) << change << ", slot " << s;
            expectCurrent(patcher, std::string(change) + ", slot " + std::to_string(s));
            patcher->consumeBlock();
        }
        reader->stop();
        patcher->refreshRing();
    };
    prepareAndCheck(bus, "one slot");
    a.patcher->setSlotCount(3);
    prepareAndCheck(bus, "three slots");
    a.patcher->setDestination(monoBus);
    ASSERT_EQ(a.patcher->getOutputChannels(), 1);
    prepareAndCheck(monoBus, "a mono destination");
    a.patcher->releaseBuffers();
    // The bus's next block loads the released tables.
    monoBus->start();
    EXPECT_FALSE(a.patcher->isReadyForStamp(stamp));
    EXPECT_EQ(a.patcher->getFoundOutputs(), nullptr) << "released tables are handed over no more";
    a.patcher->setSlotCount(2);
    ASSERT_EQ(a.patcher->getFoundSlot(), 2);
    EXPECT_FALSE(a.patcher->isReadyForStamp(stamp));
    EXPECT_EQ(a.patcher->getFoundOutputs(), nullptr) << "a found slot the smaller ring lacks hands over nothing";
    monoBus->stop();
    prepareAndCheck(monoBus, "tables made again");
    a.patcher->setOutputArrangement(0, &mono);
    prepareAndCheck(monoBus, "output bus 0 set up again, its channel lists empty");
    a.patcher->setSlotCount(3);
    prepareAndCheck(monoBus, "three slots again");
    a.patcher->setDestination(bus);
    a.patcher->setSlotCount(1);
    prepareAndCheck(bus, "back to stereo and one slot");

    auto copy = IPtr<VstOpOutputPatcher>::adopt(static_cast<VstOpOutputPatcher*>(a.patcher->clone()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getFoundActivity(), a.patcher->getFoundActivity()) << "a copy hands over its own bytes";
    EXPECT_NE(copy->getFoundOutputs(), a.patcher->getFoundOutputs()) << "a copy hands over its own tables";
    expectCurrent(copy, "a copy");
}

TEST_F(VstOpBusTest, ChildBusAddsItsSourcesIntoTheParentsChannel)
{
    IPtr<VstOpBus> bus = stereoBus();
    ASpeakerArrangement rc = speakers({kR, kC});
    VstOpBus* child = bus->createChildBus("child", &rc);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getBusType(), kVstBusGroup);
    EXPECT_TRUE(child->getInputArrangement(0)->hasSameSpeakers(speakers({kR})));
    configure(child, nullptr);
    Source main = makeSource(bus, 0.25f, nullptr);
    Source side = makeSource(child, 0.125f, nullptr);
    prepare(main, pool_);
    prepare(side, pool_);
    ASSERT_TRUE(bus->prepareBuffers(pool_));
    EXPECT_EQ(child->getOutputs(0)[0], bus->getOutputs(0)[1]);
    bus->start();
    run(main);
    run(side);
    ASSERT_TRUE(bus->process());
    EXPECT_FLOAT_EQ(bus->getOutputs(0)[0][0], 0.25f);
    EXPECT_FLOAT_EQ(bus->getOutputs(0)[1][0], 0.375f);
    EXPECT_EQ(bus->countSources(), 2);
    EXPECT_EQ(bus->getSourceAt(1), side.patcher.get());
    EXPECT_EQ(bus->getSourceAt(2), nullptr);
    EXPECT_EQ(bus->getSourceAt(-1), nullptr);
    EXPECT_FALSE(child->process());
}

TEST_F(VstOpBusTest, ASourceAddedToARunningBusOrChildIsHeardFromItsFirstBlock)
{
    struct Case
    {
        const char* name;
        bool toChild;
    };
    const Case cases[] = {{"the bus", false}, {"a child bus", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<VstOpBus> bus = stereoBus();
        ASpeakerArrangement r = speakers({kR});
        VstOpBus* child = bus->createChildBus("child", &r);
        ASSERT_NE(child, nullptr);
        configure(child, nullptr);
        Source first = makeSource(bus, 0.25f, nullptr);
        prepare(first, pool_);
        ASSERT_TRUE(bus->prepareBuffers(pool_));
        bus->start();
        run(first);
        ASSERT_TRUE(bus->process());

        Source added = makeSource(c.toChild ? child : bus.get(), 0.125f, nullptr);
        prepare(added, pool_);
        ASSERT_TRUE(bus->prepareBuffers(pool_));
        EXPECT_EQ(added.patcher->getReaderRun() % 2, 1);
        run(first);
        run(added);
        ASSERT_TRUE(bus->process());
        EXPECT_EQ(added.patcher->getReadCount(), 1u);
        EXPECT_FLOAT_EQ(bus->getOutputs(0)[0][0], c.toChild ? 0.25f : 0.375f);
        EXPECT_FLOAT_EQ(bus->getOutputs(0)[1][0], 0.375f);

        // A source added after the bus stopped waits for its start, as the others do.
        bus->stop();
        Source late = makeSource(bus, 0.5f, nullptr);
        EXPECT_EQ(late.patcher->getReaderRun() % 2, 0);
        bus->start();
        EXPECT_EQ(late.patcher->getReaderRun() % 2, 1);
    }
}

TEST_F(VstOpBusTest, ArrangementsBecomeTheUnionAndAReorderChangesNothing)
{
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
    ASpeakerArrangement lr = speakers({kL, kR});
    ASpeakerArrangement c = speakers({kC});
    ASSERT_TRUE(bus->setArrangements(&lr, &c));
    EXPECT_TRUE(bus->getInputArrangement(0)->hasSameSpeakers(speakers({kL, kR, kC})));
    EXPECT_TRUE(bus->getOutputArrangement(0)->hasSameSpeakers(speakers({kL, kR, kC})));
    EXPECT_EQ(bus->getOutputArrangement(0)->getSpeakerType(2), kC);
    ASpeakerArrangement reordered = speakers({kC, kR, kL});
    ASSERT_TRUE(bus->setArrangements(&reordered, &reordered));
    EXPECT_EQ(bus->getOutputArrangement(0)->getSpeakerType(0), kL);

    ASpeakerArrangement lrc = speakers({kL, kR, kC});
    auto small = IPtr<VstOpBus>::adopt(new VstOpBus());
    small->setArrangements(&lr, &lr);
    VstOpBus* child = small->createChildBus("c", &lrc);
    EXPECT_TRUE(child->getInputArrangement(0)->hasSameSpeakers(lr));
    EXPECT_EQ(small->countChildBusses(), 1);
    EXPECT_EQ(small->getChildBus(1), nullptr);
    small->removeChildBus(child);
    EXPECT_EQ(small->countChildBusses(), 0);
}

TEST_F(VstOpBusTest, RestoredUidMovesTheCounterPastItsRemainder)
{
    struct Case
    {
        int32_t uid;
        int32_t counter;
    };
    for (Case c : {Case{4000007, 8}, Case{2, 5}, Case{7, 8}}) {
        VstOpBus::setUidCounter(4);
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
        EXPECT_EQ(bus->getBusUid(), 4);
        EXPECT_EQ(VstOpBus::getUidCounter(), 5);
        auto set = IPtr<FAttributes>::adopt(new FAttributes());
        set->setInt("Bus UID", c.uid);
        ASSERT_TRUE(bus->restore(*set));
        EXPECT_EQ(bus->getBusUid(), c.uid);
        EXPECT_EQ(VstOpBus::getUidCounter(), c.counter) << c.uid;
        EXPECT_EQ(bus->getBusType(), kVstBusDefault);
    }
}

TEST_F(VstOpBusTest, StoredSetUpRestoresNameTypeArrangementsAndChildren)
{
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("Group 1", kVstBusGroup));
    ASpeakerArrangement lrc = speakers({kL, kR, kC});
    bus->setArrangements(&lrc, &lrc);
    ASpeakerArrangement c = speakers({kC});
    ASpeakerArrangement lr = speakers({kL, kR});
    bus->createChildBus("centre", &c);
    bus->createChildBus("front", &lr);
    auto set = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(bus->store(*set));

    auto copy = IPtr<VstOpBus>::adopt(new VstOpBus());
    ASSERT_TRUE(copy->restore(*set));
    EXPECT_STREQ(copy->getName().text8(), "Group 1");
    EXPECT_EQ(copy->getBusUid(), bus->getBusUid());
    EXPECT_EQ(copy->getBusType(), kVstBusGroup);
    EXPECT_TRUE(copy->getInputArrangement(0)->hasSameSpeakers(lrc));
    ASSERT_EQ(copy->countChildBusses(), 2);
    EXPECT_STREQ(copy->getChildBus(1)->getName().text8(), "front");
    EXPECT_TRUE(copy->getChildBus(1)->getOutputArrangement(0)->hasSameSpeakers(lr));

    // The same set-up on a bus whose speakers lack the centre drops that child.
    set->storeObject("Input Arrangement", lr);
    set->storeObject("Output Arrangement", lr);
    ASSERT_TRUE(copy->restore(*set));
    ASSERT_EQ(copy->countChildBusses(), 1);
    EXPECT_STREQ(copy->getChildBus(0)->getName().text8(), "front");
}

TEST_F(VstOpBusTest, ClassRecordsAndClonesKeepTheIdentity)
{
    EXPECT_STREQ(VstOpBus::metaClass.base->className, "VstOperator");
    EXPECT_STREQ(VstOpChildBus::metaClass.base->className, "VstOpBus");
    IPtr<VstOpBus> bus = stereoBus();
    bus->setTag(9);
    bus->setFlags(0);
    ASpeakerArrangement l = speakers({kL});
    bus->createChildBus("c", &l);
    auto copy = IPtr<VstOpBus>::adopt(static_cast<VstOpBus*>(bus->clone()));
    EXPECT_EQ(copy->getBusUid(), bus->getBusUid());
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getFlags(), 0);
    EXPECT_EQ(copy->countChildBusses(), 0);
    EXPECT_EQ(copy->countChildren(), 0);
    auto child = IPtr<VstOpBus>::adopt(static_cast<VstOpBus*>(bus->getChildBus(0)->clone()));
    EXPECT_TRUE(child->isTypeOf("VstOpChildBus"));
    EXPECT_EQ(bus->negateBusUid(), -copy->getBusUid());
}

TEST_F(VstOpBusTest, ABusDestroyedBeforeItsSourceLeavesNoPointerBehind)
{
    IPtr<VstOpBus> bus = stereoBus();
    Source a = makeSource(bus, 0.25f, nullptr);
    bus = nullptr;
    EXPECT_EQ(a.patcher->getDestination(), nullptr);
    EXPECT_FALSE(a.patcher->isInputActive(0, kL));
}

// Writes one bus record of the older binary form up to its marker byte.
void writeRecordHead(FStreamer& out, int32_t uid, std::initializer_list<int32_t> types, const char* name)
{
    out.writeInt32(uid);
    out.writeInt32(kVstBusGroup);
    for (int32_t side = 0; side < 2; ++side) {
        out.writeInt32(static_cast<int32_t>(types.size()));
        for (int32_t type : types)
            out.writeInt32(type);
    }
    out.writeString8(name);
}

TEST_F(VstOpBusTest, BinaryRecordMarkerStepAndChildren)
{
    struct Case
    {
        std::vector<uint8_t> marker;  // the marker byte and what follows before the child count
        int32_t children;             // also the child count written
        bool ok;
    };
    // Marker 0 then 5: the 5 is the child count's first byte, not a flag. Marker 0 then 1: the 1
    // is the flag and an ignored int32 follows. Marker 2 with flag 0. A child record cut short.
    const Case cases[] = {
        {{0}, 5, true},
        {{0, 1, 9, 0, 0, 0}, 1, true},
        {{2, 0}, 2, true},
        {{2, 0}, -1, false},
    };
    for (const Case& c : cases) {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        writeRecordHead(*stream, 3000012, {kL, kR}, "Old Bus");
        for (uint8_t byte : c.marker)
            stream->writeInt8u(byte);
        int32_t count = c.children < 0 ? 1 : c.children;
        stream->writeInt32(count);
        if (c.children < 0) {
            stream->writeInt32(5);
        } else {
            for (int32_t i = 0; i < count; ++i) {
                writeRecordHead(*stream, 20 + i, i == 1 ? std::initializer_list<int32_t>{kC} : std::initializer_list<int32_t>{kL}, "child");
                stream->writeInt8u(2);
                stream->writeInt8u(0);
                stream->writeInt32(0);
            }
        }
        int64_t size = stream->tell();
        stream->rewind();
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
        CmObjectArchive reader(*stream, false);
        EXPECT_EQ(bus->readBinary(reader), c.ok) << c.children;
        if (!c.ok) {
            EXPECT_EQ(bus->countChildBusses(), 0);
            continue;
        }
        EXPECT_EQ(stream->tell(), size) << c.children;
        EXPECT_STREQ(bus->getName().text8(), "Old Bus");
        EXPECT_EQ(bus->getBusUid(), 3000012);
        EXPECT_GE(VstOpBus::getUidCounter(), 13);
        EXPECT_EQ(bus->getBusType(), kVstBusGroup);
        EXPECT_TRUE(bus->getOutputArrangement(0)->hasSameSpeakers(speakers({kL, kR})));
        // The child on the centre speaker lies outside the bus and is removed.
        EXPECT_EQ(bus->countChildBusses(), c.children >= 2 ? c.children - 1 : c.children) << c.children;
        EXPECT_EQ(bus->getChildBus(0)->getBusUid(), 20);
    }
}

// A bus value reads the id 10000 as a route refused as a feedback loop: a bus restored with it,
// from the attribute tree or a binary record of a project written before new busses passed over
// that id, takes a fresh id instead, so that the routes the mixer gives it name it. The routes
// are given by the bus, not by the stored id.
TEST_F(VstOpBusTest, ABusRestoredWithTheRefusedRouteMarkAsItsIdTakesAFreshOne)
{
    constexpr int32_t kRefusedRouteMark = 10000;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary record" : "attribute tree");
        VstOpBus::setUidCounter(4);
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
        if (binary) {
            auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            writeRecordHead(*stream, kRefusedRouteMark, {kL, kR}, "Old Bus");
            stream->writeInt8u(2);
            stream->writeInt8u(0);
            stream->writeInt32(0);
            stream->rewind();
            CmObjectArchive reader(*stream, false);
            ASSERT_TRUE(bus->readBinary(reader));
        } else {
            auto set = IPtr<FAttributes>::adopt(new FAttributes());
            set->setString8("Name", "Old Bus", true);
            set->setInt("Bus UID", kRefusedRouteMark);
            ASSERT_TRUE(bus->restore(*set));
        }
        EXPECT_STREQ(bus->getName().text8(), "Old Bus");
        EXPECT_NE(bus->getBusUid(), kRefusedRouteMark);
        EXPECT_GT(bus->getBusUid(), kRefusedRouteMark) << "the counter moved past the stored id first";
        EXPECT_GT(VstOpBus::getUidCounter(), bus->getBusUid());
        auto next = IPtr<VstOpBus>::adopt(new VstOpBus());
        EXPECT_NE(next->getBusUid(), bus->getBusUid());
    }
}

// The depth of the chain of first children below the bus.
int32_t childChainDepth(VstOpBus* bus)
{
    int32_t depth = 0;
    for (VstOpBus* child = bus->getChildBus(0); child; child = child->getChildBus(0))
        ++depth;
    return depth;
}

// A record chain as a damaged file could hold it: every record but the last holds one child,
// the next record. Records nested past the limit are refused before they are read, however deep
// the chain goes (one of 100000 records ran the reader out of stack).
TEST_F(VstOpBusTest, BinaryRecordsNestingPastTheChildDepthAreRefused)
{
    struct Case
    {
        int32_t records;
        bool ok;
    };
    const Case cases[] = {
        {VstOpBus::kMaxChildDepth + 1, true},
        {VstOpBus::kMaxChildDepth + 2, false},
        {100000, false},
    };
    for (const Case& c : cases) {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        for (int32_t i = 0; i < c.records; ++i) {
            writeRecordHead(*stream, 50 + i, {kL}, "nested");
            stream->writeInt8u(2);
            stream->writeInt8u(0);
            stream->writeInt32(i + 1 < c.records ? 1 : 0);
        }
        const int64_t size = stream->tell();
        stream->rewind();
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
        CmObjectArchive reader(*stream, false);
        EXPECT_EQ(bus->readBinary(reader), c.ok) << c.records;
        // A child whose record fails is removed, at every level of the chain.
        EXPECT_EQ(childChainDepth(bus), c.ok ? VstOpBus::kMaxChildDepth : 0) << c.records;
        if (c.ok) {
            EXPECT_EQ(stream->tell(), size);
        }
    }
}

// The stored set-up nests in the same way: a child at the limit takes no children of its own.
TEST_F(VstOpBusTest, StoredSetUpNestingPastTheChildDepthIsDropped)
{
    const ASpeakerArrangement l = speakers({kL});
    for (int32_t levels : {VstOpBus::kMaxChildDepth, VstOpBus::kMaxChildDepth + 3}) {
        auto* innermost = new FAttributes();
        innermost->setString8("Name", "innermost", true);
        innermost->storeObject("Input Arrangement", l);
        innermost->storeObject("Output Arrangement", l);
        IPtr<FAttributes> set = IPtr<FAttributes>::adopt(innermost);
        for (int32_t i = 0; i < levels; ++i) {
            auto outer = IPtr<FAttributes>::adopt(new FAttributes());
            outer->setString8("Name", "outer", true);
            outer->storeObject("Input Arrangement", l);
            outer->storeObject("Output Arrangement", l);
            outer->addSubAttributes("Child Bus", set.detach());
            set = outer;
        }
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
        EXPECT_TRUE(bus->restore(*set));
        EXPECT_EQ(childChainDepth(bus), VstOpBus::kMaxChildDepth) << levels;
        VstOpBus* deepest = bus;
        while (VstOpBus* child = deepest->getChildBus(0))
            deepest = child;
        EXPECT_STREQ(deepest->getName().text8(), levels == VstOpBus::kMaxChildDepth ? "innermost" : "outer");
    }
}

// Writes the record of an object whose class no registry knows: its recorded data size, then
// four bytes of data.
void writeUnknownObject(FStreamer& out, int32_t size)
{
    static const char name[] = "NoSuchClassAnywhere";
    out.writeInt32(-1);
    out.writeInt32(static_cast<int32_t>(sizeof(name)));
    out.writeRaw(name, sizeof(name));
    out.writeInt16(0);
    out.writeInt32(size);
    out.writeInt32(9);
}

TEST_F(VstOpBusTest, TheObjectOfTheMarkerStepIsDroppedAndOneTheArchiveRefusesIsPassedOver)
{
    struct Case
    {
        const char* what;
        void (*write)(CmObjectArchive& writer);
        int32_t told;  // the error the archive meets on the object, 0 for none
        bool ok;
    };
    const Case cases[] = {
        {"null object", [](CmObjectArchive& w) { w.writeObject(nullptr); }, 0, true},
        {"speaker arrangement",
         [](CmObjectArchive& w) {
             auto arrangement = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement(speakers({kL, kR})));
             w.writeObject(arrangement.get());
         },
         0, true},
        {"unknown class", [](CmObjectArchive& w) { writeUnknownObject(w.getStreamer(), 4); },
         CmObjectArchive::kUnknownClass, true},
        {"back-reference to nothing", [](CmObjectArchive& w) { w.getStreamer().writeInt32(1234); },
         CmObjectArchive::kBadObject, true},
        {"unknown class larger than the stream", [](CmObjectArchive& w) { writeUnknownObject(w.getStreamer(), 0x7FFFFFF0); },
         CmStreamContext::kStreamFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            CmObjectArchive writer(*stream, true);
            FStreamer& out = writer.getStreamer();
            writeRecordHead(out, 3000040, {kL, kR}, "Old Bus");
            out.writeInt8u(1);
            c.write(writer);
            out.writeInt32(1);
            writeRecordHead(out, 41, {kL}, "child");
            out.writeInt8u(2);
            out.writeInt8u(0);
            out.writeInt32(0);
        }
        const int64_t size = stream->tell();
        stream->rewind();
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
        CmObjectArchive reader(*stream, false);
        ASSERT_EQ(bus->readBinary(reader), c.ok);
        const TArray<int32_t>& codes = reader.getErrorCodes();
        EXPECT_EQ(std::find(codes.begin(), codes.end(), c.told) != codes.end(), c.told != 0);
        if (!c.ok) {
            EXPECT_EQ(reader.getResult(), c.told);
            continue;
        }
        // The record is read whole and leaves no error for the records that hold it.
        EXPECT_EQ(reader.getResult(), 0);
        EXPECT_EQ(stream->tell(), size);
        ASSERT_EQ(bus->countChildBusses(), 1);
        EXPECT_EQ(bus->getChildBus(0)->getBusUid(), 41);
        EXPECT_STREQ(bus->getName().text8(), "Old Bus");
    }
}

// The compact archive keeps no record sizes: an object of a class it does not know leaves the
// stream inside that object's data, which the bus must not read as its child count.
TEST_F(VstOpBusTest, AnObjectTheCompactArchiveRefusesFailsTheRecord)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmCompactObjectArchive writer(*stream, CmStreamContext::kWriting);
        FStreamer& out = writer.getStreamer();
        writeRecordHead(out, 3000040, {kL, kR}, "Old Bus");
        out.writeInt8u(1);
        out.writeInt32(-1);
        out.writeString8("NoSuchClassAnywhere");
        out.writeInt16(0);
        // The dropped object's data, which reads as a child count of none.
        out.writeInt32(0);
        out.writeInt32(1);
        writeRecordHead(out, 41, {kL}, "child");
        out.writeInt8u(2);
        out.writeInt8u(0);
        out.writeInt32(0);
    }
    stream->rewind();
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus());
    CmCompactObjectArchive reader(*stream, CmStreamContext::kReading);
    EXPECT_FALSE(bus->readBinary(reader));
    EXPECT_EQ(reader.getResult(), CmCompactObjectArchive::kUnknownObject);
}

// Units of the threaded test: each source unit runs its producer and patcher; the bus unit sums.
class SourceUnit : public TestUnit
{
public:
    bool process() override
    {
        run(source);
        return TestUnit::process();
    }
    Source source;
};

class BusUnit : public TestUnit
{
public:
    bool process() override
    {
        delivered = bus->process();
        return TestUnit::process();
    }
    IPtr<VstOpBus> bus;
    bool delivered = false;
};

// Block b of the root with real-time allocations counted, once every worker is back: both sides
// of the bus's output, left first.
std::vector<float> renderGuardedBlock(VstProcessRoot& root, VstOpBus& bus, int32_t b)
{
    {
        RealtimeAllocationGuard guard;
        root.processBuffer(0, int64_t(b) * kFrames);
    }
    for (int32_t w = 0; w < root.countWorkers(); ++w) {
        while (root.getWorker(w)->getSlot() != root.getRingSlot())
            std::this_thread::yield();
    }
    float* const* out = bus.getOutputs(0);
    std::vector<float> block(out[0], out[0] + kFrames);
    block.insert(block.end(), out[1], out[1] + kFrames);
    return block;
}

std::vector<std::vector<float>> renderBus(const std::vector<int32_t>& workers, int32_t blocks, int64_t* allocations)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, 48000.0));
    auto busUnit = IPtr<BusUnit>::adopt(new BusUnit());
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("sum"));
    ASpeakerArrangement lr = speakers({kL, kR});
    bus->setArrangements(&lr, &lr);
    configure(bus, root);
    busUnit->bus = bus;
    root->addChild(busUnit);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    std::vector<IPtr<SourceUnit>> units;
    for (int32_t s = 0; s < 24; ++s) {
        units.push_back(IPtr<SourceUnit>::adopt(new SourceUnit()));
        units.back()->source = makeSource(bus, 0.01f * static_cast<float>(s + 1), root);
        units.back()->source.producer->step = 0.001f * static_cast<float>(s);
        prepare(units.back()->source, pool);
        root->addChild(units.back());
        busUnit->feedFrom(units.back());
    }
    bus->prepareBuffers(pool);
    bus->start();
    root->createWorkers(workers);
    root->requestRestart();
    root->processPendingRestarts();

    std::vector<std::vector<float>> rendered;
    rendered.reserve(static_cast<size_t>(blocks));
    RealtimeAllocationGuard::reset();
    for (int32_t b = 0; b < blocks; ++b) {
        rendered.push_back(renderGuardedBlock(*root, *bus, b));
        EXPECT_TRUE(busUnit->delivered) << b;
    }
    root->stopProcessing();
    bus->stop();
    *allocations = RealtimeAllocationGuard::count();
    return rendered;
}

TEST_F(VstOpBusTest, SummingAcrossWorkersGivesTheSameBitsAsOneThread)
{
    constexpr int32_t kBlocks = 40;
    int64_t singleAllocations = -1;
    int64_t spreadAllocations = -1;
    auto single = renderBus({}, kBlocks, &singleAllocations);
    auto spread = renderBus({1, 2, 3}, kBlocks, &spreadAllocations);
    ASSERT_EQ(single.size(), spread.size());
    for (size_t b = 0; b < single.size(); ++b)
        ASSERT_EQ(single[b], spread[b]) << "block " << b;
    // 24 sources of 0.01 .. 0.24 plus their block steps.
    EXPECT_NEAR(single[0][0], 3.0f, 1e-5);
    EXPECT_NEAR(single[2][kFrames], 3.0f + 2.0f * 0.276f, 1e-4);
    EXPECT_EQ(singleAllocations, 0);
    EXPECT_EQ(spreadAllocations, 0);
}

// A source unit that holds its producer and patcher, so that a bus unit finds it as the owner of
// the patcher.
class OwningSourceUnit : public TestUnit
{
public:
    bool process() override
    {
        run(source);
        return TestUnit::process();
    }
    Source source;
};

struct GroupedRender
{
    std::vector<std::vector<float>> blocks;
    int64_t allocations = -1;
    int32_t partialSums = -1;
    bool partialSumOnWorker = false;
};

// 80 sources of a bus unit, several groups, over the workers; with workers the groups are
// summed by partial-sum units.
GroupedRender renderGroupedBus(const std::vector<int32_t>& workers, int32_t blocks)
{
    auto root = IPtr<TestRoot>::adopt(new TestRoot());
    root->setSampleRate(48000.0);
    root->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, 48000.0));
    auto busUnit = IPtr<VstProcessBus>::adopt(new VstProcessBus("sum"));
    auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("sum"));
    ASpeakerArrangement lr = speakers({kL, kR});
    bus->setArrangements(&lr, &lr);
    configure(bus, root);
    busUnit->setOperator(bus);
    root->addChild(busUnit);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    std::vector<IPtr<OwningSourceUnit>> units;
    for (int32_t s = 0; s < 80; ++s) {
        units.push_back(IPtr<OwningSourceUnit>::adopt(new OwningSourceUnit()));
        Source& source = units.back()->source;
        source = makeSource(bus, scatteredValue(s), root);
        source.producer->step = 0.125f;
        units.back()->addChild(source.producer);
        units.back()->addChild(source.patcher);
        root->addChild(units.back());
        prepare(source, pool);
    }
    root->createWorkers(workers);
    root->requestRestart();
    root->processPendingRestarts();

    GroupedRender render;
    render.blocks.reserve(static_cast<size_t>(blocks));
    RealtimeAllocationGuard::reset();
    // A unit keeps the index of the thread that ran it last; the driver thread may steal every
    // group of one block on a loaded machine, so each block is looked at.
    for (int32_t b = 0; b < blocks; ++b) {
        render.blocks.push_back(renderGuardedBlock(*root, *bus, b));
        for (int32_t g = 0; g < busUnit->countPartialSums(); ++g)
            render.partialSumOnWorker = render.partialSumOnWorker || busUnit->getPartialSum(g)->getThreadIndex() != 0;
    }
    root->stopProcessing();
    render.allocations = RealtimeAllocationGuard::count();
    render.partialSums = busUnit->countPartialSums();
    for (const IPtr<OwningSourceUnit>& unit : units)
        root->removeChild(unit);
    root->removeChild(busUnit);
    return render;
}

TEST_F(VstOpBusTest, GroupsSummedByTheirUnitsOnWorkersGiveTheSameBitsAsOneThread)
{
    constexpr int32_t kBlocks = 40;
    const GroupedRender single = renderGroupedBus({}, kBlocks);
    const GroupedRender spread = renderGroupedBus({1, 2, 3}, kBlocks);
    ASSERT_EQ(single.blocks.size(), static_cast<size_t>(kBlocks));
    ASSERT_EQ(spread.blocks.size(), single.blocks.size());
    for (size_t b = 0; b < single.blocks.size(); ++b)
        ASSERT_EQ(single.blocks[b], spread.blocks[b]) << "block " << b;
    std::vector<float> values;
    for (int32_t s = 0; s < 80; ++s)
        values.push_back(scatteredValue(s));
    for (int32_t b : {0, 1, 39}) {
        std::vector<float> expected = sumSide(values, std::vector<bool>(values.size(), true), 0.125f, b).grouped;
        expected.insert(expected.end(), expected.begin(), expected.end());
        EXPECT_EQ(single.blocks[static_cast<size_t>(b)], expected) << "block " << b;
    }
    EXPECT_EQ(single.partialSums, 0);
    EXPECT_EQ(spread.partialSums, (80 + VstOpBus::kSourceGroupSize - 1) / VstOpBus::kSourceGroupSize);
    EXPECT_TRUE(spread.partialSumOnWorker);
    EXPECT_EQ(single.allocations, 0);
    EXPECT_EQ(spread.allocations, 0);
}

} // namespace
} // namespace vorn
