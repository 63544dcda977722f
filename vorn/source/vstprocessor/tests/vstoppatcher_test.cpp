// Tests of VstOpPatcher: routes through and around an operator, the aligned input delay,
// mergers and splitters, bypass, arrangement propagation, detaching and latency changes.
#include "vstprocessor/vstoppatcher.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstopgainvu.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace vorn {
namespace {

// The tests build a small graph of real operators and check it in two ways: by looking at the
// peers, helpers and route lists the patchers hold, and by the sample index at which an impulse
// reaches the sink. The fixture's chain() wires a source, two linked patchers and a sink; a test
// then usually gives the second patcher an operator or changes its routes. prepareAndRun() hands
// out the buffers and runs one block in signal order, after which impulses() reads the sink's
// inputs. The fixture owns the operators, so tests work with plain pointers.
constexpr int32_t kL = 1;
constexpr int32_t kR = 2;
constexpr int32_t kFrames = 128;

ASpeakerArrangement speakers(std::initializer_list<int32_t> types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

ASpeakerArrangement ofType(int32_t type)
{
    ASpeakerArrangement arrangement;
    arrangement.setArrangementType(type);
    return arrangement;
}

// An effect with fixed busses that delays its channels by its latency, in place if need be.
class FixedEffect : public VstOperator
{
public:
    FixedEffect(const ASpeakerArrangement& in, const ASpeakerArrangement& out, int32_t latency) : latency(latency)
    {
        setInputArrangement(0, &in);
        setOutputArrangement(0, &out);
    }
    int32_t getLatencySamples() override { return latency; }
    bool process() override
    {
        float* const* inputs = getInputs(0);
        float* const* outputs = getOutputs(0);
        // With one input and two outputs only the first output channel is written here; the second
        // is left as it is.
        const int32_t channels = std::min(getInputChannels(), getOutputChannels());
        // Only missing rings are added, so samples held from the previous block survive. Rings
        // already made keep their length, so latency has to be set before the first block runs.
        rings.resize(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(latency + 1), 0.0f));
        for (int32_t c = 0; c < channels; ++c) {
            std::vector<float>& ring = rings[static_cast<size_t>(c)];
            for (int32_t i = 0; i < blockFrames_; ++i) {
                // The sample is taken before the output is written, because both pointers may name
                // the same buffer.
                float in = inputs[c][i];
                ring[static_cast<size_t>((at + i) % (latency + 1))] = in;
                // The slot after the one just written is the oldest in a ring of latency + 1. With
                // latency 64, the impulse written to slot 0 at i = 0 is read again at i = 64,
                // since (64 + 1) % 65 is 0. With latency 0 the single slot returns the sample just
                // stored.
                outputs[c][i] = ring[static_cast<size_t>((at + i + 1) % (latency + 1))];
            }
        }
        // The position moves once, after the channel loop, so that all channels of a block start
        // at the same slot. After 128 frames at latency 64 it stands at 63.
        at = (at + blockFrames_) % (latency + 1);
        ++processed;
        return true;
    }
    int32_t latency;
    int32_t at = 0;
    int32_t processed = 0;
    std::vector<std::vector<float>> rings;
};

// Writes an impulse at the first sample of the first block into every channel.
class ImpulseSource : public VstOperator
{
public:
    explicit ImpulseSource(const ASpeakerArrangement& out)
    {
        setOutputArrangement(0, &out);
        setInputBusCount(0);
    }
    bool process() override
    {
        for (int32_t c = 0; c < getOutputChannels(); ++c) {
            std::fill(getOutputs(0)[c], getOutputs(0)[c] + blockFrames_, 0.0f);
            if (blocks == 0)
                getOutputs(0)[c][0] = 1.0f;
        }
        ++blocks;
        return true;
    }
    int32_t blocks = 0;
};

// Has no processing of its own: the tests read its input buffers directly once the operators
// before it have run.
class Sink : public VstOperator
{
public:
    explicit Sink(const ASpeakerArrangement& in)
    {
        setInputArrangement(0, &in);
        setOutputBusCount(0);
    }
};

class VstOpPatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        pool_ = IPtr<ABufferPool>::adopt(new ABufferPool());
    }
    void TearDown() override
    {
        // The fixture's members are destroyed after this returns, so the operators in ops_ outlive
        // the shared buffers released here.
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // Gives the operator the block size, rate and slot count shared by the whole graph and lets
    // ops_ hold it, so the returned pointer stays usable until the fixture is destroyed.
    template <class T>
    T* keep(T* op)
    {
        op->setBlockSize(kFrames, 32);
        op->setSampleRate(48000.0);
        op->setSlotCount(1);
        ops_.push_back(IPtr<VstOperator>::adopt(op));
        return op;
    }

    // source -> first link -> second link -> sink, all of the arrangement.
    void chain(const ASpeakerArrangement& arrangement)
    {
        source_ = keep(new ImpulseSource(arrangement));
        first_ = keep(new VstOpPatcher("first"));
        second_ = keep(new VstOpPatcher("second"));
        sink_ = keep(new Sink(arrangement));
        // The link is set from both ends, each patcher being told of its neighbour by its own
        // call.
        first_->setNext(second_);
        second_->setPrevious(first_);
        first_->setArrangement(&arrangement, false);
        second_->setArrangement(&arrangement, false);
        for (int32_t i = 0; i < arrangement.countSpeakers(); ++i) {
            int32_t s = arrangement.getSpeakerType(i);
            // A failed assertion leaves only this helper, not the test that called it, so the test
            // goes on with a half-wired chain.
            ASSERT_TRUE(first_->connectInput(source_, 0, s, 0, s));
            ASSERT_TRUE(sink_->connectInput(second_, 0, s, 0, s));
        }
    }

    void prepareAndRun()
    {
        // All buffers are handed out before anything runs, and processing then follows the signal,
        // so each operator reads what the one before it wrote in the same block.
        source_->prepareBuffers(pool_);
        first_->prepareBuffers(pool_);
        second_->prepareBuffers(pool_);
        sink_->prepareBuffers(pool_);
        source_->process();
        first_->process();
        // The fixture does not run the effect itself; the count of 1 expected in the stereo test
        // comes from the second patcher's process().
        if (second_->isEnabled())
            second_->process();
    }

    // The sample index of the impulse each sink channel received, -1 for none.
    std::vector<int32_t> impulses()
    {
        std::vector<int32_t> at;
        for (int32_t c = 0; c < sink_->getInputChannels(); ++c) {
            const float* in = sink_->getInputs(0)[c];
            // The comparison is exact, which works because the impulse is only copied or delayed.
            // An impulse that arrived twice and was summed to 2.0 would be reported as -1.
            auto found = std::find(in, in + kFrames, 1.0f);
            at.push_back(found == in + kFrames ? -1 : static_cast<int32_t>(found - in));
        }
        return at;
    }

    // Declared before ops_ and so destroyed after it: the operators let go first.
    IPtr<ABufferPool> pool_;
    std::vector<IPtr<VstOperator>> ops_;
    ImpulseSource* source_ = nullptr;
    VstOpPatcher* first_ = nullptr;
    VstOpPatcher* second_ = nullptr;
    Sink* sink_ = nullptr;
};

TEST_F(VstOpPatcherTest, StereoOperatorTakesBothSpeakersWithoutHelpers)
{
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(lr);
    auto* effect = keep(new FixedEffect(lr, lr, 0));
    second_->setOperator(effect, false, true);
    EXPECT_EQ(second_->countMergers(), 0);
    EXPECT_EQ(first_->countSplitters(), 0);
    EXPECT_EQ(second_->getInputDelay(), nullptr);
    // The operator reads straight from the first patcher and the second patcher reads from the
    // operator, with no helper between them.
    EXPECT_EQ(effect->getInputConnection(0, kL)->getPeer(), first_);
    EXPECT_EQ(second_->getInputConnection(0, kR)->getPeer(), effect);
    prepareAndRun();
    EXPECT_EQ(effect->processed, 1);
    EXPECT_EQ(impulses(), (std::vector<int32_t>{0, 0}));
}

TEST_F(VstOpPatcherTest, SpeakersAroundALatentOperatorLeaveAligned)
{
    ASpeakerArrangement surround = ofType(ASpeakerArrangement::k51);
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(surround);
    auto* effect = keep(new FixedEffect(lr, lr, 64));
    second_->setOperator(effect, false, true);
    ASSERT_NE(second_->getInputDelay(), nullptr);
    // The blank at the end is part of the expected name.
    EXPECT_STREQ(second_->getInputDelay()->getName().text8(), "patcher input delay ");
    EXPECT_EQ(second_->getInputDelay()->getDelay(), 64);
    // Six speakers less the two the effect takes leaves four to delay.
    EXPECT_EQ(second_->getInputDelay()->getInputChannels(), 4);
    EXPECT_EQ(second_->getLatencySamples(), 64);
    prepareAndRun();
    // Four channels get their 64 samples from the input delay and two from the effect's own ring;
    // a difference between the paths would show as unequal entries.
    EXPECT_EQ(impulses(), (std::vector<int32_t>(6, 64)));

    // Bypassed: the first link feeds the sink's six speakers directly.
    second_->setEnabled(false);
    second_->rebuild();
    EXPECT_EQ(second_->getInputDelay(), nullptr);
    EXPECT_EQ(second_->getLatencySamples(), 0);
    // Arms the impulse again; without this the second block would be silent and each entry would
    // be -1.
    source_->blocks = 0;
    prepareAndRun();
    EXPECT_EQ(impulses(), (std::vector<int32_t>(6, 0)));
}

TEST_F(VstOpPatcherTest, OperatorOutputAndDirectSignalMeetInAMerger)
{
    ASpeakerArrangement lr = speakers({kL, kR});
    ASpeakerArrangement l = speakers({kL});
    chain(lr);
    // The effect takes only L but gives L and R. The first patcher's R therefore goes directly to
    // the second, where it meets the effect's R, while L has a single source: one merger in all.
    auto* effect = keep(new FixedEffect(l, lr, 0));
    second_->setOperator(effect, false, true);
    ASSERT_EQ(second_->countMergers(), 1);
    EXPECT_STREQ(second_->getMerger(0)->getName().text8(), "patcher merger");
    EXPECT_EQ(second_->getInputConnection(0, kR)->getPeer(), second_->getMerger(0));
    prepareAndRun();
    // The effect's R output carries nothing of its own here: the sum is the direct impulse.
    EXPECT_EQ(impulses(), (std::vector<int32_t>{0, 0}));
}

TEST_F(VstOpPatcherTest, RoutesLeavingOneSpeakerShareOneSplitter)
{
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(lr);
    auto* effect = keep(new FixedEffect(lr, lr, 0));
    second_->setOperator(effect, false, true);
    // A direct route has two ends, so it is entered in the first patcher's outputs and in the
    // second's inputs. L now leaves for the effect and for the second patcher, hence two splitter
    // channels.
    first_->addOutputRoute(kL, second_, 0, kL);
    second_->addInputRoute(kL, first_, 0, kL);
    second_->rebuild();
    ASSERT_EQ(first_->countSplitters(), 1);
    EXPECT_STREQ(first_->getSplitter(0)->getName().text8(), "patcher splitter");
    EXPECT_EQ(first_->getSplitter(0)->getOutputChannels(), 2);
    // This route ends at the effect, not at the second patcher, so no input route is added for it.
    // It widens the existing splitter to three channels instead of making another.
    first_->addOutputRoute(kL, effect, 0, kR);
    second_->rebuild();
    ASSERT_EQ(first_->countSplitters(), 1);
    EXPECT_EQ(first_->getSplitter(0)->getOutputChannels(), 3);
}

TEST_F(VstOpPatcherTest, ArrangementTravelsDownTheChainAndDetachEmptiesALink)
{
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(lr);
    auto* third = keep(new VstOpPatcher("third"));
    second_->setNext(third);
    third->setPrevious(second_);
    third->setArrangement(&lr, false);
    ASpeakerArrangement surround = ofType(ASpeakerArrangement::k51);
    ASSERT_TRUE(first_->setArrangement(&surround, true));
    EXPECT_TRUE(second_->getArrangement().hasSameSpeakers(surround));
    EXPECT_TRUE(third->getArrangement().hasSameSpeakers(surround));
    // Speaker 3 is not in the stereo arrangement the patchers had before, so a route list for it
    // shows that the lists were made anew for the six speakers.
    ASSERT_NE(third->getInputRoutes(3), nullptr);
    EXPECT_EQ(third->getInputRoutes(3)->size(), 1u);
    EXPECT_EQ(second_->getOutputRoutes(3)->front()->getPeer(), third);

    auto* effect = keep(new FixedEffect(lr, lr, 0));
    second_->setOperator(effect, false, true);
    // Disabled first, so that the later check of isEnabled() shows detach() turning it on again.
    second_->setEnabled(false);
    second_->detach();
    EXPECT_EQ(second_->getOperator(), nullptr);
    EXPECT_EQ(second_->getPrevious(), nullptr);
    EXPECT_EQ(second_->getNext(), nullptr);
    EXPECT_EQ(second_->getArrangement().countSpeakers(), 0);
    EXPECT_TRUE(second_->isEnabled());
    EXPECT_EQ(second_->countChildren(), 0);
    // The effect is still held by the fixture, so its connection can be inspected after the detach
    // and must no longer point at a patcher.
    EXPECT_EQ(effect->getInputConnection(0, kL)->getPeer(), nullptr);
}

TEST_F(VstOpPatcherTest, LatencyChangeRebuildsTheThruDelayAtResume)
{
    ASpeakerArrangement surround = ofType(ASpeakerArrangement::k51);
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(surround);
    auto* effect = keep(new FixedEffect(lr, lr, 0));
    second_->setOperator(effect, false, true);
    EXPECT_EQ(second_->getInputDelay(), nullptr);
    // The field is changed without telling the patcher; resume() has to notice the new value and
    // build the delay that a latency of 0 did not need.
    effect->latency = 100;
    second_->resume();
    ASSERT_NE(second_->getInputDelay(), nullptr);
    EXPECT_EQ(second_->getInputDelay()->getDelay(), 100);
    auto copy = IPtr<VstOpPatcher>::adopt(static_cast<VstOpPatcher*>(second_->clone()));
    // The copy refers to the same operator and has as many routes for L, but no input delay of its
    // own.
    EXPECT_EQ(copy->getOperator(), effect);
    EXPECT_EQ(copy->getInputDelay(), nullptr);
    EXPECT_EQ(copy->getInputRoutes(kL)->size(), second_->getInputRoutes(kL)->size());
    // Destroying the copy leaves the original's wiring of the operator alone.
    copy = nullptr;
    // Both sides of the shared operator are checked, its input from the first patcher and its
    // output into the second.
    EXPECT_EQ(effect->getInputConnection(0, kL)->getPeer(), first_);
    EXPECT_EQ(second_->getInputConnection(0, kL)->getPeer(), effect);
}

// The routes of a list as (peer, bus, speaker) triples, for comparing route sets.
std::vector<std::tuple<VstOperator*, int32_t, int32_t>> triples(const VstOpPatcher::RouteList* routes)
{
    // The list must not be null. Routes keep their order, so comparing two results compares the
    // order as well as the content.
    std::vector<std::tuple<VstOperator*, int32_t, int32_t>> out;
    for (const IPtr<VstSpeakerConnection>& route : *routes)
        out.emplace_back(route->getPeer(), route->getPeerBus(), route->getPeerSpeakerType());
    return out;
}

TEST_F(VstOpPatcherTest, DirectRoutesToggleOnBothSidesAndResetRestoresTheAutomaticOnes)
{
    ASpeakerArrangement surround = ofType(ASpeakerArrangement::k51);
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(surround);
    auto* effect = keep(new FixedEffect(lr, lr, 0));
    second_->setOperator(effect, false, true);
    constexpr int32_t kC = 3;
    ASSERT_TRUE(second_->isDirectlyRouted(kC));
    // The result is true both when the route is removed and when it is put back; it is false for L
    // below, which runs through the operator and gets no direct route.
    EXPECT_TRUE(second_->toggleDirectRoute(kC));
    EXPECT_FALSE(second_->isDirectlyRouted(kC));
    EXPECT_TRUE(first_->getOutputRoutes(kC)->empty());
    EXPECT_TRUE(second_->getInputRoutes(kC)->empty());
    EXPECT_TRUE(second_->toggleDirectRoute(kC));
    EXPECT_TRUE(second_->isDirectlyRouted(kC));
    EXPECT_EQ(first_->getOutputRoutes(kC)->size(), 1u);
    EXPECT_TRUE(second_->isRoutedThroughOperator(kL));
    EXPECT_FALSE(second_->toggleDirectRoute(kL));
    EXPECT_FALSE(second_->isDirectlyRouted(kL));

    second_->toggleDirectRoute(kC);
    second_->toggleDirectRoute(4);
    second_->resetRouting();
    EXPECT_TRUE(second_->isDirectlyRouted(kC));
    EXPECT_TRUE(second_->isDirectlyRouted(4));
    // A reset must replace the routes rather than add to them, so exactly one is expected.
    EXPECT_EQ(second_->getInputRoutes(kC)->size(), 1u);
}

TEST_F(VstOpPatcherTest, RotatingMovesTheFreeSpeakersRoutesOnePositionLeft)
{
    constexpr int32_t kC = 3;
    ASpeakerArrangement lrc = speakers({kL, kR, kC});
    chain(lrc);
    second_->resetRouting();
    // With L switched off, the routes before the rotation are none, R to R and C to C.
    ASSERT_TRUE(second_->toggleDirectRoute(kL));
    EXPECT_FALSE(second_->isDirectlyRouted(kL));
    ASSERT_TRUE(second_->rotateRouting(-1, -1));
    // Positions 1 and 2 (direct) moved to 0 and 1; position 2 receives the direct route that
    // arrives at the end.
    for (int32_t speaker : {kL, kR, kC}) {
        EXPECT_TRUE(second_->isDirectlyRouted(speaker)) << speaker;
        ASSERT_EQ(first_->getOutputRoutes(speaker)->size(), 1u) << speaker;
        // Both ends of a route move together: the one that was R to R is now L to L, not L to R.
        EXPECT_EQ(first_->getOutputRoutes(speaker)->front()->getPeerSpeakerType(), speaker);
        EXPECT_EQ(second_->getInputRoutes(speaker)->size(), 1u) << speaker;
    }

    auto* lonely = keep(new VstOpPatcher("mono"));
    ASpeakerArrangement mono = speakers({kL});
    lonely->setArrangement(&mono, false);
    // Two refusals: a patcher with a single speaker and no neighbours, and a shift of 0 on both
    // sides.
    EXPECT_FALSE(lonely->rotateRouting(-1, -1));
    EXPECT_FALSE(second_->rotateRouting(0, 0));
}

TEST_F(VstOpPatcherTest, BinaryRouteRecordIsReadAndTheStreamContinuesBehindItsBlock)
{
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(lr);
    second_->resetRouting();
    struct Case
    {
        // In the good case the first five words give L leaving to R and the last five give R
        // arriving from L, as the checks below confirm. The last case announces three routes and
        // ends after one more word.
        std::vector<int32_t> block;
        bool ok;
    };
    // One crossed direct route each side; an empty block; a block cut inside a route.
    const Case cases[] = {
        {{1, kL, 1, -2, kR, 1, kR, 1, -2, kL}, true},
        {{}, false},
        {{1, kL, 3, -2}, false},
    };
    // The order of the cases matters: the good record comes first, and the two bad ones are
    // checked against the routes it left behind.
    for (const Case& c : cases) {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeInt32(7);
        // The block's length is in bytes, four for each word: 40, 0 and 16 for the three cases.
        stream->writeInt32(static_cast<int32_t>(c.block.size() * 4));
        for (int32_t word : c.block)
            stream->writeInt32(word);
        stream->writeInt32(0x51515151);
        stream->rewind();
        CmObjectArchive reader(*stream, false);
        EXPECT_EQ(second_->readBinary(reader), c.ok) << c.block.size();
        int32_t marker = 0;
        // Read from the stream itself, at the place where the reader stopped. The marker is found
        // only if the reader went exactly to the block's end, also when it refused the record.
        ASSERT_TRUE(stream->readInt32(marker));
        EXPECT_EQ(marker, 0x51515151) << c.block.size();
        if (c.ok) {
            ASSERT_EQ(first_->getOutputRoutes(kL)->size(), 1u);
            EXPECT_EQ(first_->getOutputRoutes(kL)->front()->getPeerSpeakerType(), kR);
            EXPECT_EQ(second_->getInputRoutes(kR)->front()->getPeerSpeakerType(), kL);
            // Lists the record does not name keep their routes.
            EXPECT_EQ(first_->getOutputRoutes(kR)->size(), 1u);
        } else {
            // A damaged record changes nothing: the routes read before stay.
            ASSERT_EQ(first_->getOutputRoutes(kL)->size(), 1u);
            EXPECT_EQ(first_->getOutputRoutes(kL)->front()->getPeerSpeakerType(), kR);
        }
    }
}

TEST_F(VstOpPatcherTest, StoredRoutesComeBackAndShortOnesAreNotApplied)
{
    ASpeakerArrangement surround = ofType(ASpeakerArrangement::k51);
    ASpeakerArrangement lr = speakers({kL, kR});
    chain(surround);
    auto* effect = keep(new FixedEffect(lr, lr, 0));
    second_->setOperator(effect, false, true);
    // Makes the routing differ from the automatic one, so that a restore which merely reset the
    // routes would fail.
    second_->toggleDirectRoute(3);
    // A route to a peer that is neither neighbour nor operator is written as "ID" -1 and skipped.
    auto* stranger = keep(new VstOpPatcher("stranger"));
    second_->addInputRoute(4, stranger, 0, 4);
    auto set = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(second_->store(*set));
    // One list is stored for each speaker, the emptied one of speaker 3 included.
    EXPECT_EQ(set->getListCount("Prev Output Connections"), 6);
    EXPECT_EQ(set->getListCount("Input Connections"), 6);

    std::vector<std::vector<std::tuple<VstOperator*, int32_t, int32_t>>> before;
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t s = surround.getSpeakerType(i);
        // Each speaker adds two entries: the first patcher's outputs at 2 * i and the second's
        // inputs at 2 * i + 1.
        before.push_back(triples(first_->getOutputRoutes(s)));
        auto in = triples(second_->getInputRoutes(s));
        // The route to the stranger is not expected back, so it is taken out of the comparison.
        in.erase(std::remove_if(in.begin(), in.end(), [stranger](const auto& t) { return std::get<0>(t) == stranger; }),
                 in.end());
        before.push_back(in);
    }
    // Puts the automatic routes back, so that the stored ones have to come from restore().
    second_->resetRouting();
    ASSERT_TRUE(second_->restore(*set));
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t s = surround.getSpeakerType(i);
        EXPECT_EQ(triples(first_->getOutputRoutes(s)), before[static_cast<size_t>(2 * i)]) << s;
        EXPECT_EQ(triples(second_->getInputRoutes(s)), before[static_cast<size_t>(2 * i + 1)]) << s;
    }

    auto shortSet = IPtr<FAttributes>::adopt(new FAttributes());
    for (int32_t i = 0; i < 2; ++i) {
        shortSet->addSubAttributes("Prev Output Connections", new FAttributes());
        shortSet->addSubAttributes("Input Connections", new FAttributes());
    }
    // Two lists a side do not cover six speakers. The call still succeeds, but the routes stay as
    // they were.
    EXPECT_TRUE(second_->restore(*shortSet));
    // Entry 1 holds the inputs of the speaker at position 0, so this relies on L being the first
    // speaker of the arrangement.
    EXPECT_EQ(triples(second_->getInputRoutes(kL)), before[1]);
}

} // namespace
} // namespace vorn
