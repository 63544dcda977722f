// Tests of the channel splitters: sends that ramp in and out with their tails and start and stop
// their output patchers, level ramps, the tail length, meters and the volume ramp.
#include "vstprocessor/vstopchannelsplitter.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/watchedsplitter.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kFrames = 64;
constexpr int32_t kRamp = 32;

class Constant : public VstOperator
{
public:
    Constant()
    {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        setOutputArrangement(0, &mono);
        setInputBusCount(0);
    }
    bool process() override
    {
        std::fill(getOutputs(0)[0], getOutputs(0)[0] + blockFrames_, value);
        return true;
    }
    float value = 1.0f;
};

// Channel c of a stereo block holds (c + 1) x value.
class StereoConstant : public VstOperator
{
public:
    StereoConstant()
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setOutputArrangement(0, &stereo);
        setInputBusCount(0);
    }
    bool process() override
    {
        for (int32_t c = 0; c < 2; ++c)
            std::fill(getOutputs(0)[c], getOutputs(0)[c] + blockFrames_, static_cast<float>(c + 1) * value);
        return true;
    }
    float value = 1.0f;
};

class Sink : public VstOperator
{
public:
    Sink()
    {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        setInputArrangement(0, &mono);
        setOutputBusCount(0);
    }
};

// A sink that offers its own buffer for its input while offering is on in its current slot, so
// that a splitter feeding it writes there instead of into its own input.
class OfferingSink : public Sink
{
public:
    float* getInputBuffer(int32_t bus, int32_t speaker) override
    {
        return currentSlot_ < 2 && offers[currentSlot_] ? buffer.data() : nullptr;
    }
    bool offers[2] = {false, false};
    std::vector<float> buffer = std::vector<float>(kFrames, 0.0f);
};

template <class Splitter>
struct Rig
{
    IPtr<Constant> source;
    IPtr<Splitter> splitter;
    IPtr<Sink> sink;
    IPtr<VstOpBus> bus;
    IPtr<VstOpOutputPatcher> patcher;
    // The output patchers of sends 1 and up, all to the same bus.
    std::vector<IPtr<VstOpOutputPatcher>> more;
};

class ChannelSplitterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
    }
    void TearDown() override
    {
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    static void configure(VstOperator* op)
    {
        op->setBlockSize(kFrames, kRamp);
        op->setSampleRate(48000.0);
        op->setSlotCount(1);
    }

    // constant -> splitter (sends to a bus, one by default) -> sink.
    template <class Splitter>
    Rig<Splitter> build(bool withSend = true, int32_t sends = 1)
    {
        Rig<Splitter> rig;
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        const int32_t speaker = mono.getSpeakerType(0);
        rig.source = IPtr<Constant>::adopt(new Constant());
        rig.splitter = IPtr<Splitter>::adopt(new Splitter("splitter", sends));
        rig.sink = IPtr<Sink>::adopt(new Sink());
        rig.bus = IPtr<VstOpBus>::adopt(new VstOpBus("send bus"));
        rig.bus->setArrangements(&mono, &mono);
        rig.splitter->setArrangements(&mono, &mono);
        for (VstOperator* op : {static_cast<VstOperator*>(rig.source.get()), static_cast<VstOperator*>(rig.splitter.get()),
                                static_cast<VstOperator*>(rig.sink.get()), static_cast<VstOperator*>(rig.bus.get())})
            configure(op);
        if (withSend) {
            rig.patcher = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
            configure(rig.patcher);
            rig.splitter->setSend(0, rig.patcher, rig.bus);
            for (int32_t s = 1; s < sends; ++s) {
                rig.more.push_back(IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send")));
                configure(rig.more.back());
                rig.splitter->setSend(s, rig.more.back(), rig.bus);
            }
        }
        EXPECT_TRUE(rig.splitter->connectInput(rig.source, 0, speaker, 0, speaker));
        EXPECT_TRUE(rig.sink->connectInput(rig.splitter, 0, speaker, 0, speaker));
        rig.source->prepareBuffers(pool_);
        rig.splitter->prepareBuffers(pool_);
        rig.sink->prepareBuffers(pool_);
        rig.bus->prepareBuffers(pool_);
        rig.bus->start();
        rig.splitter->start();
        return rig;
    }

    // The block up to the splitter's: the send rings refreshed, the source's samples made.
    template <class Splitter>
    static void feed(Rig<Splitter>& rig)
    {
        if (rig.patcher)
            rig.patcher->refreshRing();
        for (const IPtr<VstOpOutputPatcher>& patcher : rig.more)
            patcher->refreshRing();
        rig.source->process();
    }

    template <class Splitter>
    static void block(Rig<Splitter>& rig)
    {
        feed(rig);
        rig.splitter->process();
    }

    IPtr<ABufferPool> pool_;
};

TEST_F(ChannelSplitterTest, SendRampsInRunsAndRampsOutOverItsTail)
{
    auto rig = build<VstOpChannelVuSplitter>();
    ASSERT_NE(rig.splitter->getSendPatcher(0), nullptr);
    EXPECT_EQ(rig.splitter->getSendBus(0), rig.bus.get());
    EXPECT_EQ(rig.splitter->getTailBlocks(), 2);
    EXPECT_TRUE(rig.splitter->isSendStopped(0));
    float* send = rig.splitter->getOutputs(1)[0];
    std::fill(send, send + kFrames, 9.0f);

    // Off and unchanged: nothing touches the send.
    block(rig);
    EXPECT_EQ(send[0], 9.0f);
    EXPECT_EQ(rig.sink->getInputs(0)[0][5], 1.0f);

    rig.splitter->setSendEnabled(0, true);
    EXPECT_TRUE(rig.splitter->isLastSendEnabled());
    block(rig);
    for (int32_t i = 0; i < kRamp; ++i)
        ASSERT_FLOAT_EQ(send[i], static_cast<float>(i + 1) / kRamp) << i;
    EXPECT_EQ(send[kFrames - 1], 1.0f);
    EXPECT_FALSE(rig.splitter->isSendStopped(0));
    EXPECT_EQ(rig.patcher->getWriteCount(), 1u);
    ASSERT_TRUE(rig.bus->process());
    EXPECT_EQ(rig.bus->getOutputs(0)[0][kFrames - 1], 1.0f);

    // A level change of a running send ramps within the next block.
    rig.splitter->setSendLevel(0, 0.5f);
    block(rig);
    EXPECT_FLOAT_EQ(send[0], 1.0f - 0.5f / kRamp);
    EXPECT_FLOAT_EQ(send[kFrames - 1], 0.5f);

    rig.splitter->setSendEnabled(0, false);
    block(rig);
    EXPECT_FLOAT_EQ(send[0], 0.5f - 0.5f / kRamp);
    EXPECT_EQ(send[kFrames - 1], 0.0f);
    EXPECT_EQ(rig.patcher->getWriteCount(), 3u);
    EXPECT_TRUE(rig.splitter->isSendStopped(0));
    EXPECT_EQ(rig.splitter->getSendTail(0), 0);
    send[0] = 9.0f;
    block(rig);
    EXPECT_EQ(send[0], 9.0f);
    EXPECT_EQ(rig.patcher->getWriteCount(), 3u);
}

// A send whose output patcher has an output delay runs the patcher's steps in its blocks, which
// a block of a patcher that only publishes leaves out: the bus hears the send one block later.
TEST_F(ChannelSplitterTest, ASendsOutputDelayRunsInItsBlocks)
{
    auto rig = build<VstOpChannelVuSplitter>();
    rig.patcher->setOutputDelay(kFrames);
    rig.splitter->prepareBuffers(pool_);
    rig.splitter->setSendEnabled(0, true);
    std::vector<float> heard;
    for (int32_t b = 0; b < 3; ++b) {
        block(rig);
        ASSERT_TRUE(rig.bus->process()) << b;
        heard.push_back(rig.bus->getOutputs(0)[0][kFrames - 1]);
    }
    EXPECT_EQ(heard[0], 0.0f) << "the delay holds the first block";
    EXPECT_FLOAT_EQ(heard[1], 1.0f);
    EXPECT_FLOAT_EQ(heard[2], 1.0f);
}

// Two sends into two busses, switched on and off and one taken down while the splitter runs:
// each block's list feeds every running send with its own gain, whether the channel's links
// cover every send and all are fed (the link table used as it is) or not (the list gathered).
template <class Splitter>
void checkTwoSendsReachTheirOwnBusses(ABufferPool* pool, const char* kind)
{
    SCOPED_TRACE(kind);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    const int32_t speaker = mono.getSpeakerType(0);
    auto source = IPtr<Constant>::adopt(new Constant());
    auto splitter = IPtr<Splitter>::adopt(new Splitter("splitter", 2));
    auto sink = IPtr<Sink>::adopt(new Sink());
    splitter->setArrangements(&mono, &mono);
    IPtr<VstOpBus> busses[2];
    IPtr<VstOpOutputPatcher> patchers[2];
    const auto configure = [](VstOperator* op) {
        op->setBlockSize(kFrames, kRamp);
        op->setSampleRate(48000.0);
        op->setSlotCount(1);
    };
    for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                            static_cast<VstOperator*>(sink.get())})
        configure(op);
    for (int32_t s = 0; s < 2; ++s) {
        busses[s] = IPtr<VstOpBus>::adopt(new VstOpBus("send bus"));
        busses[s]->setArrangements(&mono, &mono);
        configure(busses[s]);
        patchers[s] = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        configure(patchers[s]);
        splitter->setSend(s, patchers[s], busses[s]);
    }
    ASSERT_TRUE(splitter->connectInput(source, 0, speaker, 0, speaker));
    ASSERT_TRUE(sink->connectInput(splitter, 0, speaker, 0, speaker));
    const auto prepare = [&] {
        source->prepareBuffers(pool);
        splitter->prepareBuffers(pool);
        sink->prepareBuffers(pool);
        for (IPtr<VstOpBus>& bus : busses) {
            bus->prepareBuffers(pool);
            bus->start();
        }
    };
    prepare();
    splitter->start();
    // One block; answers the last sample each bus summed (-1 when none delivered).
    const auto run = [&] {
        for (IPtr<VstOpOutputPatcher>& patcher : patchers)
            patcher->refreshRing();
        source->process();
        splitter->process();
        std::vector<float> last;
        for (IPtr<VstOpBus>& bus : busses)
            last.push_back(bus->process() ? bus->getOutputs(0)[0][kFrames - 1] : -1.0f);
        EXPECT_EQ(sink->getInputs(0)[0][kFrames - 1], 1.0f) << "the main output keeps its signal";
        return last;
    };

    splitter->setSendLevel(0, 0.5f);
    splitter->setSendLevel(1, 0.25f);
    splitter->setSendEnabled(0, true);
    run();
    float* idle = splitter->getOutputs(2)[0];
    idle[0] = 9.0f;
    EXPECT_EQ(run(), (std::vector<float>{0.5f, -1.0f})) << "send 0 alone";
    EXPECT_EQ(idle[0], 9.0f) << "nothing touches the buffer of a send that is off";
    splitter->setSendEnabled(1, true);
    run();
    EXPECT_EQ(run(), (std::vector<float>{0.5f, 0.25f})) << "both sends";
    splitter->setSendEnabled(0, false);
    std::vector<float> last;
    for (int32_t b = 0; b < splitter->getTailBlocks() + 1; ++b)
        last = run();
    EXPECT_EQ(last, (std::vector<float>{-1.0f, 0.25f})) << "send 0 off after its tail";
    splitter->setSendEnabled(0, true);
    run();
    splitter->setSend(0, nullptr, nullptr);
    prepare();
    run();
    EXPECT_EQ(run(), (std::vector<float>{-1.0f, 0.25f})) << "send 0 taken down, send 1 linked alone";

    // Send 0 moved to a bus of other speakers while send 1 runs.
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    busses[0] = IPtr<VstOpBus>::adopt(new VstOpBus("stereo send bus"));
    busses[0]->setArrangements(&stereo, &stereo);
    configure(busses[0]);
    splitter->setSend(0, patchers[0], busses[0]);
    splitter->setSendEnabled(0, true);
    prepare();
    run();
    EXPECT_EQ(run()[1], 0.25f) << "send 1 keeps its own gain beside the moved send";
}

TEST_F(ChannelSplitterTest, EachSendReachesItsOwnBusAsSendsGoOnOffAndAway)
{
    checkTwoSendsReachTheirOwnBusses<VstOpChannelVuSplitter>(pool_, "meter");
    checkTwoSendsReachTheirOwnBusses<VstOpChannelVolumeSplitter>(pool_, "volume");
    checkTwoSendsReachTheirOwnBusses<VstOpChannelVuVolumeSplitter>(pool_, "meter and volume");
}

// Two sends of a stereo splitter over two slots: every slot's channel feeds each send through a
// buffer of its own, with that send's level.
template <class Splitter>
void checkEverySlotAndChannelFeedsItsOwnSendBuffers(ABufferPool* pool, const char* kind)
{
    SCOPED_TRACE(kind);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    auto source = IPtr<StereoConstant>::adopt(new StereoConstant());
    auto splitter = IPtr<Splitter>::adopt(new Splitter("splitter", 2));
    auto sink = IPtr<VstOpBus>::adopt(new VstOpBus("main bus"));
    splitter->setArrangements(&stereo, &stereo);
    sink->setArrangements(&stereo, &stereo);
    IPtr<VstOpBus> busses[2];
    IPtr<VstOpOutputPatcher> patchers[2];
    std::vector<VstOperator*> all = {source.get(), splitter.get(), sink.get()};
    for (int32_t s = 0; s < 2; ++s) {
        busses[s] = IPtr<VstOpBus>::adopt(new VstOpBus("send bus"));
        busses[s]->setArrangements(&stereo, &stereo);
        patchers[s] = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        all.push_back(busses[s].get());
        all.push_back(patchers[s].get());
    }
    for (VstOperator* op : all) {
        op->setBlockSize(kFrames, kRamp);
        op->setSampleRate(48000.0);
        op->setSlotCount(2);
    }
    for (int32_t s = 0; s < 2; ++s)
        splitter->setSend(s, patchers[s], busses[s]);
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t speaker = stereo.getSpeakerType(c);
        ASSERT_TRUE(splitter->connectInput(source, 0, speaker, 0, speaker));
        ASSERT_TRUE(sink->connectInput(splitter, 0, speaker, 0, speaker));
    }
    const auto selectSlot = [&all](int32_t slot) {
        for (VstOperator* op : all)
            op->setCurrentSlot(slot);
    };
    for (int32_t slot = 1; slot >= 0; --slot) {
        selectSlot(slot);
        for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                                static_cast<VstOperator*>(sink.get()), static_cast<VstOperator*>(busses[0].get()),
                                static_cast<VstOperator*>(busses[1].get())})
            op->prepareBuffers(pool);
    }
    for (IPtr<VstOpBus>& bus : busses)
        bus->start();
    splitter->start();
    const float levels[2] = {0.5f, 0.25f};
    for (int32_t s = 0; s < 2; ++s) {
        splitter->setSendLevel(s, levels[s]);
        splitter->setSendEnabled(s, true);
    }
    const float values[2] = {1.0f, 10.0f};
    std::vector<const float*> buffers;
    for (int32_t b = 0; b < 4; ++b) {
        const int32_t slot = b & 1;
        selectSlot(slot);
        for (IPtr<VstOpOutputPatcher>& patcher : patchers)
            patcher->refreshRing();
        source->value = values[slot];
        source->process();
        splitter->process();
        for (int32_t s = 0; s < 2; ++s) {
            for (int32_t c = 0; c < 2; ++c) {
                const float* fed = splitter->getOutputs(s + 1)[c];
                EXPECT_EQ(fed[kFrames - 1], static_cast<float>(c + 1) * values[slot] * levels[s])
                    << "block " << b << ", send " << s << ", channel " << c;
                if (b < 2)
                    buffers.push_back(fed);
            }
        }
    }
    std::sort(buffers.begin(), buffers.end());
    EXPECT_EQ(std::adjacent_find(buffers.begin(), buffers.end()), buffers.end())
        << "each slot, send and channel has a buffer of its own";
}

TEST_F(ChannelSplitterTest, EverySlotAndChannelFeedsItsOwnSendBuffers)
{
    checkEverySlotAndChannelFeedsItsOwnSendBuffers<VstOpChannelVuSplitter>(pool_, "meter");
    checkEverySlotAndChannelFeedsItsOwnSendBuffers<VstOpChannelVolumeSplitter>(pool_, "volume");
    checkEverySlotAndChannelFeedsItsOwnSendBuffers<VstOpChannelVuVolumeSplitter>(pool_, "meter and volume");
}

// Which of a stereo splitter's two sends each channel feeds, by the speakers of each send's
// bus and the sends switched on. A channel that feeds fewer than both sends, or a send that is
// off, takes its list gathered from its own row of links: the right channel's links differ
// from the left's in every case.
struct SendSpeakersCase
{
    const char* name;
    // Per send: the bus's speakers (L, R or LR for both; M for mono) and whether the send is on.
    const char* busSpeakers[2];
    bool on[2];
    // Per send and channel: whether the channel's samples reach the send's buffer.
    bool feeds[2][2];
};

template <class Splitter>
void checkEachChannelFeedsTheSendsItLinks(ABufferPool* pool, const SendSpeakersCase& test, const char* kind)
{
    SCOPED_TRACE(::testing::Message() << kind << ": " << test.name);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    auto source = IPtr<StereoConstant>::adopt(new StereoConstant());
    auto splitter = IPtr<Splitter>::adopt(new Splitter("splitter", 2));
    auto sink = IPtr<VstOpBus>::adopt(new VstOpBus("main bus"));
    splitter->setArrangements(&stereo, &stereo);
    sink->setArrangements(&stereo, &stereo);
    IPtr<VstOpBus> busses[2];
    IPtr<VstOpOutputPatcher> patchers[2];
    std::vector<VstOperator*> all = {source.get(), splitter.get(), sink.get()};
    for (int32_t s = 0; s < 2; ++s) {
        ASpeakerArrangement speakers(ASpeakerArrangement::kMono);
        if (std::string(test.busSpeakers[s]) != "M") {
            speakers.removeAllSpeakers();
            for (const char* side = test.busSpeakers[s]; *side; ++side)
                speakers.addSpeaker(stereo.getSpeakerType(*side == 'L' ? 0 : 1));
        }
        busses[s] = IPtr<VstOpBus>::adopt(new VstOpBus("send bus"));
        busses[s]->setArrangements(&speakers, &speakers);
        patchers[s] = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
        all.push_back(busses[s].get());
        all.push_back(patchers[s].get());
    }
    for (VstOperator* op : all) {
        op->setBlockSize(kFrames, kRamp);
        op->setSampleRate(48000.0);
        op->setSlotCount(1);
    }
    for (int32_t s = 0; s < 2; ++s)
        splitter->setSend(s, patchers[s], busses[s]);
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t speaker = stereo.getSpeakerType(c);
        ASSERT_TRUE(splitter->connectInput(source, 0, speaker, 0, speaker));
        ASSERT_TRUE(sink->connectInput(splitter, 0, speaker, 0, speaker));
    }
    for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                            static_cast<VstOperator*>(sink.get()), static_cast<VstOperator*>(busses[0].get()),
                            static_cast<VstOperator*>(busses[1].get())})
        op->prepareBuffers(pool);
    for (IPtr<VstOpBus>& bus : busses)
        bus->start();
    splitter->start();
    const float levels[2] = {0.5f, 0.25f};
    constexpr float kUntouched = 9.0f;
    for (int32_t s = 0; s < 2; ++s) {
        splitter->setSendLevel(s, levels[s]);
        splitter->setSendEnabled(s, test.on[s]);
        for (int32_t c = 0; c < 2; ++c)
            std::fill(splitter->getOutputs(s + 1)[c], splitter->getOutputs(s + 1)[c] + kFrames, kUntouched);
    }
    // Past the sends' ramps in.
    for (int32_t b = 0; b < 3; ++b) {
        for (IPtr<VstOpOutputPatcher>& patcher : patchers)
            patcher->refreshRing();
        source->process();
        splitter->process();
    }
    for (int32_t s = 0; s < 2; ++s) {
        for (int32_t c = 0; c < 2; ++c) {
            const float expected = test.feeds[s][c] ? static_cast<float>(c + 1) * levels[s] : kUntouched;
            EXPECT_EQ(splitter->getOutputs(s + 1)[c][kFrames - 1], expected) << "send " << s << ", channel " << c;
        }
    }
    EXPECT_EQ(splitter->getOutputs(0)[1][kFrames - 1], 2.0f) << "the main output keeps its signal";
}

TEST_F(ChannelSplitterTest, EachChannelFeedsTheSendsItLinksWithTheirOwnLevels)
{
    const SendSpeakersCase cases[] = {
        {"right channel alone into send 1", {"LR", "R"}, {true, true}, {{true, true}, {false, true}}},
        {"left channel alone into send 0", {"L", "LR"}, {true, true}, {{true, false}, {true, true}}},
        {"each channel into a send of its own", {"L", "R"}, {true, true}, {{true, false}, {false, true}}},
        {"send 0 off, the right channel alone into send 1", {"LR", "R"}, {false, true}, {{false, false}, {false, true}}},
        {"send 1 off, the left channel alone into send 0", {"L", "LR"}, {true, false}, {{true, false}, {false, false}}},
        {"into a mono bus beside a stereo one, send 0 off", {"LR", "M"}, {false, true}, {{false, false}, {true, false}}},
    };
    for (const SendSpeakersCase& test : cases) {
        checkEachChannelFeedsTheSendsItLinks<VstOpChannelVuSplitter>(pool_, test, "meter");
        checkEachChannelFeedsTheSendsItLinks<VstOpChannelVolumeSplitter>(pool_, test, "volume");
        checkEachChannelFeedsTheSendsItLinks<VstOpChannelVuVolumeSplitter>(pool_, test, "meter and volume");
    }
}

TEST_F(ChannelSplitterTest, TailGrowsWithTheOutputDelayAndSendsWithoutPatchersStayOff)
{
    auto rig = build<VstOpChannelSplitter>();
    rig.patcher->setOutputDelay(96);
    rig.splitter->start();
    EXPECT_EQ(rig.splitter->getTailBlocks(), 4);
    EXPECT_EQ(rig.splitter->getExtraTailBlocks(), 2);
    EXPECT_EQ(rig.splitter->getSendOutputLatency(0), 96);

    auto bare = build<VstOpChannelSplitter>(false);
    bare.splitter->setSendEnabled(0, true);
    EXPECT_FALSE(bare.splitter->isLastSendEnabled());
    EXPECT_EQ(bare.splitter->getSendBus(0), nullptr);

    rig.splitter->setSend(0, nullptr, nullptr);
    EXPECT_EQ(rig.splitter->getSendPatcher(0), nullptr);
    EXPECT_EQ(rig.patcher->getDestination(), nullptr);
    EXPECT_EQ(rig.bus->getSources().size(), 0u);
}

TEST_F(ChannelSplitterTest, MeterHoldsThePeakAndTheVolumeRampsOverTheRamp)
{
    auto rig = build<VstOpChannelVuSplitter>(false);
    rig.splitter->setMetering(true);
    rig.source->value = -1.0f;
    block(rig);
    EXPECT_EQ(rig.splitter->getPeak(0), 1.0f);
    rig.splitter->setMetering(true);
    EXPECT_EQ(rig.splitter->getPeak(0), 0.0f);

    auto fader = build<VstOpChannelVolumeSplitter>(false);
    fader.splitter->targetVolume = 0.5f;
    float* out = fader.splitter->getOutputs(0)[0];
    block(fader);
    EXPECT_FLOAT_EQ(out[0], 1.0f - 0.5f / kRamp);
    EXPECT_FLOAT_EQ(out[kFrames - 1], 0.5f);
    EXPECT_EQ(fader.splitter->getCurrentVolume(), 0.5f);
    fader.splitter->muteRamp = true;
    block(fader);
    EXPECT_FLOAT_EQ(out[kRamp - 1], 0.0f);
    EXPECT_EQ(fader.splitter->getCurrentVolume(), 0.0f);

    auto both = build<VstOpChannelVuVolumeSplitter>(false);
    both.splitter->setMetering(true);
    both.splitter->targetVolume = 0.25f;
    both.source->value = 0.8f;
    block(both);
    // The meter reads the level before the fader.
    EXPECT_FLOAT_EQ(both.splitter->getPeak(0), 0.8f);
    EXPECT_FLOAT_EQ(both.splitter->getOutputs(0)[0][kFrames - 1], 0.2f);
}

// The fader and a running send ramp only in the block of a change and hold in every other one:
// block by block, each sample of the main output and the send is the source times the gain the
// ramp rule gives from the gain the block started at, and a held block is the source times that
// gain exactly, from its first sample on.
TEST_F(ChannelSplitterTest, FaderAndSendHoldBetweenChangesAndRampOnlyInTheBlockOfAChange)
{
    struct Block
    {
        float volume;
        float level;
    };
    // The send ramps in, both hold, the fader changes mid-stream, both hold, the send level
    // changes, both change together, both hold.
    const Block blocks[] = {{1.0f, 1.0f}, {1.0f, 1.0f}, {0.25f, 1.0f}, {0.25f, 1.0f},
                            {0.25f, 0.5f}, {0.25f, 0.5f}, {0.75f, 0.125f}, {0.75f, 0.125f}};
    auto rig = build<VstOpChannelVolumeSplitter>();
    rig.source->value = 0.7f;
    rig.splitter->setSendEnabled(0, true);
    const auto r = static_cast<float>(1.0 / kRamp);
    // The gain of sample i in a block from start towards target.
    const auto gainAt = [r](float start, float target, int32_t i) {
        const float step = (target - start) * r;
        return step == 0.0f ? start : start + float(std::min(i + 1, kRamp)) * step;
    };
    float volume = 1.0f;
    float level = 0.0f;
    for (size_t b = 0; b < std::size(blocks); ++b) {
        rig.splitter->targetVolume = blocks[b].volume;
        rig.splitter->setSendLevel(0, blocks[b].level);
        block(rig);
        const float* out = rig.splitter->getOutputs(0)[0];
        const float* send = rig.splitter->getOutputs(1)[0];
        for (int32_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(out[i], 0.7f * gainAt(volume, blocks[b].volume, i)) << "block " << b << " sample " << i;
            ASSERT_EQ(send[i], 0.7f * gainAt(level, blocks[b].level, i)) << "block " << b << " sample " << i;
        }
        // A change ramps within the block; the block after it starts at the target itself.
        const bool changes = volume != blocks[b].volume || level != blocks[b].level;
        EXPECT_EQ(out[0] != out[kFrames - 1] || send[0] != send[kFrames - 1], changes) << "block " << b;
        volume = blocks[b].volume;
        level = blocks[b].level;
        EXPECT_EQ(rig.splitter->getCurrentVolume(), volume);
        EXPECT_EQ(rig.splitter->getSendGain(0), level);
    }
}

// A fused block scales the fader's output by a second gain in its pass and meters the result;
// what the owner writes after the block was prepared (a fader move, a send switched off) waits
// for the next block, which ramps it as always.
TEST_F(ChannelSplitterTest, AFusedBlockHoldsWhatItWasPreparedWithAndTheNextBlockRampsTheChanges)
{
    auto rig = build<VstOpChannelVolumeSplitter>();
    rig.source->value = 0.7f;
    rig.splitter->setSendEnabled(0, true);
    // The send ramps in: no fused block while it does.
    rig.source->process();
    EXPECT_FALSE(rig.splitter->prepareFused());
    rig.splitter->process();
    block(rig);
    rig.source->process();
    ASSERT_TRUE(rig.splitter->prepareFused());
    EXPECT_EQ(rig.splitter->heldOutput(0, kFrames - 1), 0.7f);
    rig.splitter->targetVolume = 0.25f;
    rig.splitter->setSendEnabled(0, false);
    const float post[] = {0.5f};
    VSTPeakTap peaks;
    rig.splitter->runFused(post, &peaks);
    const float* out = rig.splitter->getOutputs(0)[0];
    const float* send = rig.splitter->getOutputs(1)[0];
    for (int32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(out[i], 0.7f * 1.0f * 0.5f) << i;
        ASSERT_EQ(send[i], 0.7f) << i;
    }
    EXPECT_EQ(peaks.peek(0), 0.35f);
    EXPECT_EQ(rig.splitter->getCurrentVolume(), 1.0f);
    // The changes land in the next block: the fader and the send ramp down in it.
    rig.source->process();
    EXPECT_FALSE(rig.splitter->prepareFused());
    rig.splitter->process();
    const auto r = static_cast<float>(1.0 / kRamp);
    for (int32_t i = 0; i < kFrames; ++i) {
        const float ramp = float(std::min(i + 1, kRamp));
        ASSERT_EQ(out[i], 0.7f * (1.0f + ramp * ((0.25f - 1.0f) * r))) << i;
        ASSERT_EQ(send[i], 0.7f * (1.0f + ramp * (-1.0f * r))) << i;
    }
    EXPECT_EQ(rig.splitter->getCurrentVolume(), 0.25f);
}

// A channel's fused pass feeds as many sends as it takes and no more: a block with more steady
// sends than that is played by the splitter's own block.
TEST_F(ChannelSplitterTest, AFusedBlockFeedsNoMoreSendsThanItsPassTakes)
{
    constexpr int32_t limit = OptChannelSplitter::kMaxHeldDestinations;
    for (int32_t sends : {limit, limit + 1}) {
        auto rig = build<VstOpChannelVolumeSplitter>(true, sends);
        rig.source->value = 0.7f;
        for (int32_t s = 0; s < sends; ++s)
            rig.splitter->setSendEnabled(s, true);
        block(rig);
        block(rig);
        feed(rig);
        ASSERT_EQ(rig.splitter->prepareFused(), sends <= limit) << sends;
        if (sends > limit)
            continue;
        const float post[] = {0.5f};
        rig.splitter->runFused(post, nullptr);
        for (int32_t s = 0; s < sends; ++s)
            EXPECT_EQ(rig.splitter->getOutputs(s + 1)[0][kFrames - 1], 0.7f) << "send " << s;
        EXPECT_EQ(rig.splitter->getOutputs(0)[0][kFrames - 1], 0.7f * 0.5f);
    }
}

// A fused block whose consumer offers a buffer of its own writes the scaled samples there and
// leaves its input as it was.
TEST_F(ChannelSplitterTest, AFusedBlockWritesAnOutputApartFromItsInput)
{
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    const int32_t speaker = mono.getSpeakerType(0);
    auto source = IPtr<Constant>::adopt(new Constant());
    auto fader = IPtr<VstOpChannelVolumeSplitter>::adopt(new VstOpChannelVolumeSplitter("fader", 0));
    auto sink = IPtr<OfferingSink>::adopt(new OfferingSink());
    sink->offers[0] = true;
    fader->setArrangements(&mono, &mono);
    for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(fader.get()),
                            static_cast<VstOperator*>(sink.get())})
        configure(op);
    ASSERT_TRUE(fader->connectInput(source, 0, speaker, 0, speaker));
    ASSERT_TRUE(sink->connectInput(fader, 0, speaker, 0, speaker));
    for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(fader.get()),
                            static_cast<VstOperator*>(sink.get())})
        op->prepareBuffers(pool_);
    fader->targetVolume = 0.5f;
    fader->start();
    source->value = 0.5f;
    source->process();
    ASSERT_EQ(fader->getOutputs(0)[0], sink->buffer.data());
    ASSERT_TRUE(fader->prepareFused());
    EXPECT_EQ(fader->heldOutput(0, kFrames - 1), 0.25f);
    const float post[] = {0.5f};
    VSTPeakTap peaks;
    fader->runFused(post, &peaks);
    for (int32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(sink->buffer[size_t(i)], 0.5f * 0.5f * 0.5f) << i;
        ASSERT_EQ(fader->getInputs(0)[0][i], 0.5f) << i;
    }
    EXPECT_EQ(peaks.peek(0), 0.125f);
}

// A send level and a fader target the owner writes while a block runs: the block plays the send
// and the fader at the level and target it read to its end and stays there, so that the next
// block ramps from there to the new ones, on every splitter's block and on the fused one.
TEST_F(ChannelSplitterTest, AWriteDuringABlockIsRampedByTheNextBlockFromWhereThisOneEnded)
{
    enum Path { kProcess, kFused };
    const auto r = static_cast<float>(1.0 / kRamp);
    const auto check = [&](auto rig, Path path, const char* what) {
        using Splitter = std::remove_pointer_t<decltype(rig.splitter.get())>;
        constexpr bool faded = !std::is_same_v<Splitter, VstOpChannelVuSplitter>;
        rig.source->value = 0.7f;
        rig.splitter->setSendEnabled(0, true);
        block(rig);
        block(rig);
        ASSERT_EQ(rig.splitter->getSendGain(0), 1.0f) << what;
        auto* writing = new testing::WatchedSplitter(gOptChannelSplitter);
        OptChannelSplitter* installed = gOptChannelSplitter;
        gOptChannelSplitter = writing;
        writing->write = [&rig] {
            rig.splitter->setSendLevel(0, 0.25f);
            if constexpr (!std::is_same_v<Splitter, VstOpChannelVuSplitter>)
                rig.splitter->targetVolume = 0.5f;
        };
        feed(rig);
        if constexpr (std::is_same_v<Splitter, VstOpChannelVolumeSplitter>) {
            if (path == kFused) {
                ASSERT_TRUE(rig.splitter->prepareFused()) << what;
                const float post[] = {1.0f};
                rig.splitter->runFused(post, nullptr);
            } else {
                rig.splitter->process();
            }
        } else {
            rig.splitter->process();
        }
        gOptChannelSplitter = installed;
        writing->release();
        const float* out = rig.splitter->getOutputs(0)[0];
        const float* send = rig.splitter->getOutputs(1)[0];
        EXPECT_EQ(send[kFrames - 1], 0.7f) << what;
        EXPECT_EQ(rig.splitter->getSendGain(0), 1.0f) << what;
        if constexpr (faded) {
            EXPECT_EQ(out[kFrames - 1], 0.7f) << what;
            EXPECT_EQ(rig.splitter->getCurrentVolume(), 1.0f) << what;
        }
        // The next block ramps both from where the block left them.
        block(rig);
        EXPECT_EQ(send[0], 0.7f * (1.0f + (0.25f - 1.0f) * r)) << what;
        EXPECT_EQ(send[kFrames - 1], 0.7f * 0.25f) << what;
        EXPECT_EQ(rig.splitter->getSendGain(0), 0.25f) << what;
        if constexpr (faded) {
            EXPECT_EQ(out[0], 0.7f * (1.0f + (0.5f - 1.0f) * r)) << what;
            EXPECT_EQ(out[kFrames - 1], 0.7f * 0.5f) << what;
            EXPECT_EQ(rig.splitter->getCurrentVolume(), 0.5f) << what;
        }
    };
    check(build<VstOpChannelVolumeSplitter>(), kProcess, "fader");
    check(build<VstOpChannelVolumeSplitter>(), kFused, "fused fader");
    check(build<VstOpChannelVuSplitter>(), kProcess, "meter");
    check(build<VstOpChannelVuVolumeSplitter>(), kProcess, "meter and volume");
}

// A splitter left with nothing to do passes its input on without touching the tables, but only
// while its output is its input: once a consumer offers a buffer of its own, after a new
// preparation or in another slot, the block copies or scales the input there.
TEST_F(ChannelSplitterTest, AnIdleSplitterWritesTheOutputOnceItIsNoLongerItsInput)
{
    auto check = [this](auto splitter) {
        ASpeakerArrangement mono(ASpeakerArrangement::kMono);
        const int32_t speaker = mono.getSpeakerType(0);
        auto source = IPtr<Constant>::adopt(new Constant());
        auto sink = IPtr<OfferingSink>::adopt(new OfferingSink());
        splitter->setArrangements(&mono, &mono);
        for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                                static_cast<VstOperator*>(sink.get())}) {
            op->setBlockSize(kFrames, kRamp);
            op->setSampleRate(48000.0);
            op->setSlotCount(2);
        }
        ASSERT_TRUE(splitter->connectInput(source, 0, speaker, 0, speaker));
        ASSERT_TRUE(sink->connectInput(splitter, 0, speaker, 0, speaker));
        auto prepare = [&] {
            for (int32_t slot = 1; slot >= 0; --slot) {
                for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                                        static_cast<VstOperator*>(sink.get())})
                    op->setCurrentSlot(slot);
                for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                                        static_cast<VstOperator*>(sink.get())})
                    op->prepareBuffers(pool_);
            }
        };
        auto run = [&](float value) {
            source->value = value;
            source->process();
            splitter->process();
        };
        prepare();
        splitter->start();
        run(0.5f);
        ASSERT_EQ(splitter->getOutputs(0)[0], splitter->getInputs(0)[0]);
        EXPECT_EQ(splitter->getOutputs(0)[0][kFrames - 1], 0.5f);

        sink->offers[0] = true;
        prepare();
        ASSERT_EQ(splitter->getOutputs(0)[0], sink->buffer.data());
        run(0.25f);
        EXPECT_EQ(sink->buffer[0], 0.25f);
        EXPECT_EQ(sink->buffer[kFrames - 1], 0.25f);

        sink->offers[0] = false;
        sink->offers[1] = true;
        prepare();
        std::fill(sink->buffer.begin(), sink->buffer.end(), 0.0f);
        run(0.75f);
        EXPECT_EQ(sink->buffer[kFrames - 1], 0.0f);
        for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                                static_cast<VstOperator*>(sink.get())})
            op->setCurrentSlot(1);
        ASSERT_EQ(splitter->getOutputs(0)[0], sink->buffer.data());
        run(0.125f);
        EXPECT_EQ(sink->buffer[0], 0.125f);
        EXPECT_EQ(sink->buffer[kFrames - 1], 0.125f);
    };
    check(IPtr<VstOpChannelVuSplitter>::adopt(new VstOpChannelVuSplitter("post splitter", 1)));
    check(IPtr<VstOpChannelVuVolumeSplitter>::adopt(new VstOpChannelVuVolumeSplitter("input splitter", 0)));
}

} // namespace
} // namespace vorn
