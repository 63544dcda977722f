// Tests of the insert-effect operator: processing set-up, activation, arrangement negotiation,
// side-chain busses, sample protection, slot buffers, suspension, cloning, and the built-in
// panner's direct path.
#include "vstprocessor/vstopeffect.h"

#include "vstaudioplug/vstctrlinternaleffect.h"
#include "vstaudioplug/vstparameterchanges.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstaudioplug/vstplugpanner.h"
#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// This is the block length of the fixture and of the shared buffers that SetUp allocates. Tests
// that need a longer block write it as a multiple of this, such as 2 * kFrames = 128 or 5 *
// kFrames / 2 = 160, so their expected piece lengths follow if it changes.
constexpr int32_t kFrames = 64;
constexpr double kRate = 48000.0;

using Block = std::vector<float>;

// A gain plug-in made for this system: it answers the on-demand flush interface.
class OnDemandGain : public VstPlugGain
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // A null obj skips this branch and is left to the base class. The identifier is compared
        // before the base sees the query, so the answer given here wins.
        if (obj && VstAudioComponent::onDemandFlushIid().equals(iid)) {
            // The reference is taken before the pointer is handed out, since a successful query
            // gives its caller a reference to release.
            addRef();
            *obj = static_cast<CmObject*>(this);
            return kResultOk;
        }
        return VstPlugGain::queryInterface(iid, obj);
    }
};

// A plug-in with the offline extension that doubles the length: every input sample twice.
class DoublingGain : public VstPlugGain, public Vst::IOfflineProcessor
{
public:
    // Unity gain lets the test compare doubled samples directly with the input values.
    DoublingGain() : VstPlugGain(1.0f) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<Vst::IOfflineProcessor>(this, iid, obj))
            return kResultOk;
        return VstPlugGain::queryInterface(iid, obj);
    }
    // Both bases declare the reference counting calls, so they are overridden here to forward to
    // the gain plug-in. A reference taken through the offline interface and one taken through the
    // plug-in then count on the same object.
    uint32_t addRef() override { return VstPlugGain::addRef(); }
    uint32_t release() override { return VstPlugGain::release(); }

    // The ratio is input length over output length: 8 samples consumed for 16 produced give 0.5.
    float getOfflineRatio() override { return 0.5f; }
    tresult setOfflineSampleCount(int32_t count) override { return count > 0 ? kResultOk : kResultFalse; }
    tresult processVariable(Vst::ProcessData& data, Vst::OfflineVariableRequest& request) override
    {
        // Each input sample needs two places in the output, so half the capacity limits what can
        // be taken. With 10 input samples and a capacity of 16 this is min(10, 8) = 8, which fills
        // all 16 places and leaves two inputs unconsumed.
        const int32_t consumed = std::min(request.inputSamples, request.outputCapacity / 2);
        for (int32_t c = 0; c < data.outputs[0].numChannels; ++c)
            for (int32_t i = 0; i < consumed; ++i)
                request.outputs[c][2 * i] = request.outputs[c][2 * i + 1] = request.inputs[c][i];
        request.consumed = consumed;
        // Only the reported number can be overridden. The samples written still follow from
        // consumed, so a test can make the plug-in claim more than it wrote without the plug-in
        // itself writing past the buffers.
        request.produced = reportedProduced >= 0 ? reportedProduced : consumed * 2;
        return kResultOk;
    }

    // A negative value means that the true count is reported. A value of zero or more is reported
    // in its place.
    int32_t reportedProduced = -1;
};

// A gain plug-in that, while keeping is set, answers every bus proposal with success and keeps the
// arrangements it has.
class KeepingGain : public VstPlugGain
{
public:
    tresult setBusArrangements(Vst::SpeakerArrangement* inputs, int32_t numIns, Vst::SpeakerArrangement* outputs,
                               int32_t numOuts) override
    {
        // Success is returned without calling the base, so nothing in the plug-in changes. A
        // caller can't tell this from a real acceptance by the result alone and has to read the
        // arrangements back.
        return keeping ? kResultOk : VstPlugGain::setBusArrangements(inputs, numIns, outputs, numOuts);
    }

    bool keeping = false;
};

// A gain plug-in that refuses a set-up of more than `most` samples per block and counts the most
// samples a call handed it.
class BoundedGain : public VstPlugGain
{
public:
    explicit BoundedGain(int32_t most) : VstPlugGain(1.0f), most_(most) {}

    tresult setupProcessing(const Vst::ProcessSetup& setup) override
    {
        // A refused set-up never reaches the base, so getSetup() still returns the last one that
        // was taken. The tests use this to see which block length the plug-in is bound to.
        return setup.maxSamplesPerBlock > most_ ? kResultFalse : VstPlugGain::setupProcessing(setup);
    }
    tresult process(Vst::ProcessData& data) override
    {
        // The largest length is kept over all calls, so one call that is too long shows even if
        // shorter ones follow. A value of 0 means that no call carried samples.
        handed = std::max(handed, data.numSamples);
        return VstPlugGain::process(data);
    }

    int32_t handed = 0;

private:
    int32_t most_;
};

// A bounded gain plug-in that notes every call: its samples, the project position of its context
// and the points of parameter kNoted it was handed; it reports kNoted changed at sample 1 of each
// call, to the call's number.
class NotingGain : public BoundedGain
{
public:
    static constexpr Vst::ParamID kNoted = 7;
    // One record is filled for each call that carries samples. The points keep the offsets as the
    // plug-in sees them, counted from the start of its own call.
    struct Call
    {
        int32_t samples;
        int64_t position;
        std::vector<std::pair<int32_t, float>> points;
    };

    // Room for the calls and their points made beforehand: a call allocates nothing.
    explicit NotingGain(int32_t most) : BoundedGain(most), calls(16)
    {
        // With the reserved room and the capacity test in noteIn, recording a point does not grow
        // the vector inside a guarded process call.
        for (Call& call : calls)
            call.points.reserve(8);
    }

    tresult process(Vst::ProcessData& data) override
    {
        // Calls without samples carry no audio piece and are not recorded. The size test also
        // protects music and bar, which have 16 entries just as calls does.
        if (data.numSamples > 0 && made < calls.size()) {
            // The counter moves on here, so the lines below reach the same entry as made - 1.
            Call& call = calls[made++];
            call.samples = data.numSamples;
            // A missing context is recorded as -1, which differs from the valid position 0 that
            // the first piece of a block may have.
            call.position = data.processContext ? data.processContext->projectTimeSamples : -1;
            music[made - 1] = data.processContext ? data.processContext->projectTimeMusic : -1.0;
            bar[made - 1] = data.processContext ? data.processContext->barPositionMusic : -1.0;
            noteIn(data.inputParameterChanges, call);
            int32_t index = 0;
            // The counter has already moved on, so the reported value starts at 1: the first call
            // reports 1.0 and the third 3.0. Offset 1 rather than 0 shows that the block's sample
            // is the piece's start plus the offset, and not the start alone.
            if (Vst::IParameterChanges* out = data.outputParameterChanges)
                if (Vst::IParamValueQueue* queue = out->addParameterData(kNoted, index))
                    queue->addPoint(1, double(made), index);
        }
        return BoundedGain::process(data);
    }

    std::vector<Call> calls;
    // The project position and the bar's start in quarters of each call's context.
    double music[16] = {};
    double bar[16] = {};
    size_t made = 0;

private:
    static void noteIn(Vst::IParameterChanges* changes, Call& call)
    {
        // A null record ends the loop before its first pass, so a call without parameter changes
        // is recorded with an empty list.
        for (int32_t q = 0; changes && q < changes->getParameterCount(); ++q) {
            Vst::IParamValueQueue* queue = changes->getParameterData(q);
            for (int32_t i = 0; queue && queue->getParameterId() == kNoted && i < queue->getPointCount(); ++i) {
                int32_t offset = 0;
                Vst::ParamValue value = 0.0;
                // Points beyond the reserved capacity are dropped, because appending them would
                // allocate.
                if (queue->getPoint(i, offset, value) == kResultOk && call.points.size() < call.points.capacity())
                    call.points.emplace_back(offset, float(value));
            }
        }
    }
};

// An effect whose calls carry parameter records of the test.
class RecordsEffect : public VstOpEffect
{
public:
    // The records are held as plain pointers and not owned, so they must outlive the last
    // process() call on this effect.
    RecordsEffect(Vst::IParameterChanges* in, Vst::IParameterChanges* out) : VstOpEffect("Gain"), in_(in), out_(out) {}
    bool process() override
    {
        // The records are put in before each block and ahead of the base call, which builds the
        // plug-in's calls from processBlock_. The test later checks that the block holds these
        // same pointers again after it was cut into pieces.
        processBlock_.inputParameterChanges = in_;
        processBlock_.outputParameterChanges = out_;
        return VstOpEffect::process();
    }

private:
    Vst::IParameterChanges* in_;
    Vst::IParameterChanges* out_;
};

// An operator of its own kind over an effect, whose block may do more than the plug-in's call.
class DerivedEffect : public VstOpEffect
{
public:
    // The class overrides nothing. What sets it apart from VstOpEffect is its own class
    // description, which is enough for the direct panner path to be denied to it.
    VORN_DECLARE_CMCLASS(DerivedEffect, VstOpEffect)
};

FUnknown* createDerivedEffect()
{
    return new DerivedEffect();
}

// Naming the effect's description as the base keeps this class a kind of VstOpEffect while its own
// identity differs.
MetaClass DerivedEffect::metaClass("DerivedEffect", &createDerivedEffect, nullptr, &VstOpEffect::metaClass);

// The fixture holds one effect with its plug-in, optional controller and test buffers. A test
// normally calls makeEffect(), then bind(), fills in_, and calls process(). A second makeEffect()
// in the same test replaces the earlier effect, plug-in and, where asked for, controller.
class VstOpEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared buffers include the silence buffer that unconnected inputs read, so they are
        // allocated before a test makes an effect.
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
    }
    void TearDown() override
    {
        // The effect goes first and the shared buffers last, in the reverse order of the set-up.
        // Nothing held by the fixture can then still refer to buffers that have been released.
        effect_ = nullptr;
        controller_ = nullptr;
        plugin_ = nullptr;
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
    }

    // An effect over a new gain plug-in, configured and negotiated to stereo, switched on; with
    // a controller, made by it.
    void makeEffect(float gain = 0.5f, int32_t latency = 0, bool sideChain = false, bool withController = false,
                    VstPlugGain* plugin = nullptr)
    {
        // A plug-in passed in is adopted, so the caller gives up its reference but may go on using
        // the raw pointer while plugin_ holds the object. In that case gain, latency and sideChain
        // are ignored, since the plug-in was already built with its own values.
        plugin_ = plugin ? IPtr<VstPlugGain>::adopt(plugin) : IPtr<VstPlugGain>::adopt(new VstPlugGain(gain, latency, sideChain));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin_.get())));
        if (withController) {
            controller_ = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
            // The parameter identifiers are given before the operator is instantiated, so the
            // controller already knows the gain when the first value is set or collected.
            controller_->setParameterIds({VstPlugGain::kGainParameter});
            effect_ = IPtr<VstOpEffect>::adopt(controller_->instantiate(component, "Gain"));
        } else {
            effect_ = IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain"));
            effect_->setAudioComponent(component);
        }
        // Block size and rate are set before the effect is switched on, because switching on sends
        // the pending set-up to the plug-in. In the other order the first set-up would not carry
        // these values.
        effect_->setBlockSize(kFrames, kFrames);
        effect_->setSampleRate(kRate);
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        ASSERT_TRUE(effect_->setArrangements(&stereo, &stereo));
        effect_->setSlotCount(1);
        effect_->setEnabled(true);
    }

    // Binds the operator's bus 0 to buffers of the test and hands them to the plug-in.
    void bind(int32_t frames = kFrames)
    {
        // Assigning may move the sample memory, so the bindings below are made after it and have
        // to be made again whenever the buffers are assigned anew. Both sides start at zero, and a
        // test fills the input after this call.
        in_.assign(2, Block(size_t(frames), 0.0f));
        out_.assign(2, Block(size_t(frames), 0.0f));
        ASSERT_TRUE(effect_->prepareBuffers(nullptr));
        for (int32_t c = 0; c < 2; ++c) {
            effect_->setInputBinding(0, c, in_[size_t(c)].data(), 1);
            effect_->setOutputBinding(0, c, out_[size_t(c)].data(), 1);
        }
        // Choosing the slot comes last, since the buffers bound above are passed on to the plug-in
        // through the current slot.
        effect_->setCurrentSlot(0);
    }

    IPtr<VstPlugGain> plugin_;
    IPtr<VstCtrlInternalEffect> controller_;
    IPtr<VstOpEffect> effect_;
    std::vector<Block> in_;
    std::vector<Block> out_;
};

TEST_F(VstOpEffectTest, NewEffectIsOffWithSetupPendingAndRegistered)
{
    auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect());
    EXPECT_FALSE(effect->isEnabled());
    EXPECT_TRUE(effect->isSetupPending());
    EXPECT_EQ(effect->getLatencySamples(), 0);
    EXPECT_EQ(effect->getTailSamples(), 0);
    // Without a component there is nothing to call, so both processing and its preparation report
    // false rather than fail in some harder way.
    EXPECT_FALSE(effect->process());
    EXPECT_FALSE(effect->prepareProcessing(true));
    EXPECT_FALSE(effect->isExternalEffect());
    ASSERT_NE(VstOpEffect::metaClass.base, nullptr);
    EXPECT_STREQ(VstOpEffect::metaClass.base->className, "VstOperator");
    EXPECT_STREQ(VstOpEffect::metaClass.className, "VstOpEffect");
}

TEST_F(VstOpEffectTest, SetupReplacesAZeroBlockAndRateAndFollowsOfflineMode)
{
    // A controller of the kind given (none for -1): an offline audio process's plug-in (kind 4)
    // renders offline while the engine runs in real time.
    struct Case
    {
        int32_t block;
        double rate;
        bool offline;
        int32_t controllerKind;
        int32_t expectedBlock;
        double expectedRate;
        int32_t expectedMode;
    };
    // The first case shows the substitutes: a block of 0 becomes 1024 and a rate of 0 becomes
    // 44100. The last two differ in the controller's kind alone, so the change from realtime to
    // offline mode can come from nothing else.
    const Case cases[] = {
        {0, 0.0, false, -1, 1024, 44100.0, Vst::kRealtime},
        {256, 96000.0, false, -1, 256, 96000.0, Vst::kRealtime},
        {128, 48000.0, true, -1, 128, 48000.0, Vst::kOffline},
        {128, 48000.0, false, 0, 128, 48000.0, Vst::kRealtime},
        {128, 48000.0, false, VstCtrlInternalEffect::kKindOfflineProcess, 128, 48000.0, Vst::kOffline},
    };
    for (const Case& c : cases) {
        auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
        auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain());
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain"));
        // The effect joins the root before the mode is set and before it is switched on, so the
        // set-up it sends can follow the root's offline mode.
        root->addChild(effect);
        root->setOfflineMode(c.offline);
        effect->setAudioComponent(component);
        IPtr<VstCtrlInternalEffect> controller;
        if (c.controllerKind >= 0) {
            controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect(c.controllerKind));
            effect->setController(controller);
        }
        effect->setBlockSize(c.block, 0);
        effect->setSampleRate(c.rate);
        // Switching on sends the set-up and then activates the plug-in, so the values read back
        // below are those of this case.
        effect->setEnabled(true);
        EXPECT_EQ(plugin->getSetup().maxSamplesPerBlock, c.expectedBlock);
        EXPECT_EQ(plugin->getSetup().sampleRate, c.expectedRate);
        EXPECT_EQ(plugin->getSetup().processMode, c.expectedMode) << "controller kind " << c.controllerKind;
        EXPECT_EQ(effect->getProcessBlock().numSamples, c.expectedBlock);
        EXPECT_TRUE(plugin->isActive());
        EXPECT_FALSE(effect->isSetupPending());
        // The offline mode is taken back before the effect leaves, so that the next case starts
        // from real time with a root of its own.
        root->setOfflineMode(false);
        root->removeChild(effect);
    }
}

TEST_F(VstOpEffectTest, OnlyAChangedBlockSizeOrRateAsksForANewSetup)
{
    makeEffect();
    EXPECT_FALSE(effect_->isSetupPending());
    // Only the second argument differs from what makeEffect() gave, and the rate is the same.
    // Neither reaches the plug-in's set-up, so none becomes pending; the change from 64 to 128
    // further down does ask for one.
    effect_->setBlockSize(kFrames, 16);
    effect_->setSampleRate(kRate);
    EXPECT_FALSE(effect_->isSetupPending());
    effect_->setBlockSize(128, 16);
    EXPECT_TRUE(effect_->isSetupPending());
    // Resuming sends the waiting set-up even though the effect was never suspended.
    effect_->resume();
    EXPECT_FALSE(effect_->isSetupPending());
    EXPECT_EQ(plugin_->getSetup().maxSamplesPerBlock, 128);
    // The plug-in was switched off and on around the set-up.
    EXPECT_TRUE(plugin_->isActive());
}

TEST_F(VstOpEffectTest, ABlockSizeChangeReachesThePluginBeforeItProcesses)
{
    makeEffect(1.0f);
    // A zero block makes the effect send its substitute of 1024 samples. Switching off and on is
    // what carries it to the plug-in, which gives the test a set-up larger than the buffers it
    // binds later.
    effect_->setBlockSize(0, 0);
    effect_->setEnabled(false);
    effect_->setEnabled(true);
    ASSERT_EQ(plugin_->getSetup().maxSamplesPerBlock, 1024);
    // The engine's block shrinks after the set-up was sent: the plug-in must not be handed the
    // old 1024 samples for buffers of 64.
    effect_->setBlockSize(kFrames, kFrames);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    // Preparing the buffers sends the waiting set-up, so the shrink from 1024 to 64 arrives before
    // any block is processed.
    ASSERT_TRUE(effect_->prepareBuffers(pool));
    EXPECT_EQ(plugin_->getSetup().maxSamplesPerBlock, kFrames);
    bind();
    for (int32_t i = 0; i < kFrames; ++i)
        in_[0][size_t(i)] = 0.75f;
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(effect_->getProcessBlock().numSamples, kFrames);
    EXPECT_EQ(out_[0][kFrames - 1], 0.75f);
}

TEST_F(VstOpEffectTest, APluginThatRefusesALargerBlockIsHandedNoMoreThanItTook)
{
    // The bound equals the block of makeEffect(), so the first set-up is taken and only the later
    // one of 128 samples is refused.
    auto* plugin = new BoundedGain(kFrames);
    makeEffect(1.0f, 0, false, false, plugin);
    ASSERT_EQ(plugin->getSetup().maxSamplesPerBlock, kFrames);
    // The engine's block grows past what the plug-in takes: it refuses the set-up, and its calls
    // carry no more samples than the set-up it took allows.
    effect_->setBlockSize(2 * kFrames, kFrames);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASSERT_TRUE(effect_->prepareBuffers(pool));
    EXPECT_EQ(plugin->getSetup().maxSamplesPerBlock, kFrames);
    bind(2 * kFrames);
    for (int32_t i = 0; i < 2 * kFrames; ++i)
        in_[0][size_t(i)] = 0.75f;
    // The block of 128 samples is still processed in full, by calls of at most 64 samples each.
    // That is why the largest length handed over stays at 64 while process() reports success.
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(plugin->handed, kFrames);
    EXPECT_EQ(out_[0][kFrames - 1], 0.75f);
    EXPECT_TRUE(effect_->isEnabled());
}

// A plug-in that took no set-up is handed no samples: its outputs are silent, not what the
// buffers held.
TEST_F(VstOpEffectTest, TheSamplesAPluginIsNotHandedAreSilentNotWhatTheBuffersHeld)
{
    // The bound of 32 is below the 64 samples that makeEffect() asks for, so already the first
    // set-up is refused, and the one for 128 samples after it too. The plug-in therefore has no
    // accepted block length at all.
    auto* plugin = new BoundedGain(kFrames / 2);
    makeEffect(1.0f, 0, false, false, plugin);
    effect_->setBlockSize(2 * kFrames, kFrames);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASSERT_TRUE(effect_->prepareBuffers(pool));
    bind(2 * kFrames);
    for (int32_t ch = 0; ch < 2; ++ch) {
        std::fill(in_[size_t(ch)].begin(), in_[size_t(ch)].end(), 0.75f);
        // What an earlier block or another user of the buffer left in it.
        std::fill(out_[size_t(ch)].begin(), out_[size_t(ch)].end(), 0.25f);
    }
    // The block counts as processed although the plug-in got no samples. The effect has to clear
    // the outputs itself, since otherwise the 0.25 left in them would be heard as sound.
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(plugin->handed, 0);
    for (int32_t ch = 0; ch < 2; ++ch)
        for (int32_t i = 0; i < 2 * kFrames; ++i)
            ASSERT_EQ(out_[size_t(ch)][size_t(i)], 0.0f) << "channel " << ch << ", sample " << i;
}

// A plug-in that refused a set-up of the engine's larger block is handed the block in pieces of
// the size it took: every sample is its output, and each piece carries the parameter points and
// the project position of its own samples, counted from its start; what the plug-in reports in a
// piece lands at the block's sample. Without a sample allocated.
TEST_F(VstOpEffectTest, APluginBoundToAShorterSetUpIsHandedTheWholeBlockInPieces)
{
    // The block is 160 samples long, which gives two pieces of 64 and a shorter last one of 32.
    // The uneven end shows that the last piece is cut to what remains.
    constexpr int32_t kBlock = 5 * kFrames / 2;
    VstParameterChanges in(4);
    VstParameterChanges out(4);
    int32_t index = 0;
    Vst::IParamValueQueue* noted = in.addParameterData(NotingGain::kNoted, index);
    ASSERT_NE(noted, nullptr);
    // The points are chosen around the piece borders. The one at 64 belongs to the second piece at
    // offset 0, not to the end of the first; 100 becomes 36 in the second piece, and 150 becomes
    // 22 in the third.
    const std::pair<int32_t, float> points[] = {{0, 0.1f}, {10, 0.2f}, {kFrames, 0.3f}, {100, 0.4f}, {150, 0.5f}};
    for (const auto& [offset, value] : points)
        noted->addPoint(offset, value, index);
    auto* plugin = new NotingGain(kFrames);
    plugin_ = IPtr<VstPlugGain>::adopt(plugin);
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin)));
    // The effect is built by hand because makeEffect() would make a plain one, and the test's
    // records can only be put in by the derived class.
    effect_ = IPtr<VstOpEffect>::adopt(new RecordsEffect(&in, &out));
    effect_->setAudioComponent(component);
    effect_->setBlockSize(kFrames, kFrames);
    effect_->setSampleRate(kRate);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASSERT_TRUE(effect_->setArrangements(&stereo, &stereo));
    effect_->setSlotCount(1);
    effect_->setEnabled(true);
    // The first set-up of 64 samples was taken when the effect was switched on. Only now is the
    // larger one asked for, so the plug-in has an accepted length to fall back on.
    effect_->setBlockSize(kBlock, kFrames);
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    ASSERT_TRUE(effect_->prepareBuffers(pool));
    ASSERT_EQ(plugin->getSetup().maxSamplesPerBlock, kFrames) << "the larger set-up is refused";
    bind(kBlock);
    // Each sample gets its own value: channel 0 runs from 1 to 160 and channel 1 from 1001 to
    // 1160, both divided by 4096. A repeated, skipped or swapped piece would show, the values are
    // exact in a float, and none is zero, so the protection of silent inputs leaves them
    // unchanged.
    for (int32_t ch = 0; ch < 2; ++ch)
        for (int32_t i = 0; i < kBlock; ++i)
            in_[size_t(ch)][size_t(i)] = float(i + 1 + 1000 * ch) / 4096.0f;
    // The counter is set to zero first so that allocations counted by earlier tests are not
    // charged to this block. The guard's scope holds nothing but the process call, because the
    // vectors used by the checks do allocate.
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        EXPECT_TRUE(effect_->process());
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    for (int32_t ch = 0; ch < 2; ++ch)
        for (int32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(out_[size_t(ch)][size_t(i)], in_[size_t(ch)][size_t(i)]) << "channel " << ch << ", sample " << i;
    // The count is asserted, not just expected, because the loop below reads one recorded call for
    // each expected piece.
    ASSERT_EQ(plugin->made, 3u);
    using Points = std::vector<std::pair<int32_t, float>>;
    // Each entry holds length, position and points. The positions 0, 64 and 128 are the starts of
    // the pieces, and the points' offsets are given relative to those starts.
    const NotingGain::Call expected[] = {
        {kFrames, 0, Points{{0, 0.1f}, {10, 0.2f}}},
        {kFrames, kFrames, Points{{0, 0.3f}, {100 - kFrames, 0.4f}}},
        {kBlock - 2 * kFrames, 2 * kFrames, Points{{150 - 2 * kFrames, 0.5f}}},
    };
    for (size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(plugin->calls[k].samples, expected[k].samples) << "piece " << k;
        EXPECT_EQ(plugin->calls[k].position, expected[k].position) << "piece " << k;
        EXPECT_EQ(plugin->calls[k].points, expected[k].points) << "piece " << k;
    }
    Points reported;
    for (int32_t q = 0; q < out.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = out.getParameterData(q);
        for (int32_t i = 0; i < queue->getPointCount(); ++i) {
            int32_t offset = 0;
            Vst::ParamValue value = 0.0;
            ASSERT_EQ(queue->getPoint(i, offset, value), kResultOk);
            reported.emplace_back(offset, float(value));
        }
    }
    // Each call reported its number at its own sample 1, so the pieces starting at 0, 64 and 128
    // give the block's samples 1, 65 and 129. Points left at the piece's offset would all lie at
    // sample 1.
    EXPECT_EQ(reported, (Points{{1, 1.0f}, {kFrames + 1, 2.0f}, {2 * kFrames + 1, 3.0f}}));
    // The records are the block's again after it.
    EXPECT_EQ(effect_->getProcessBlock().inputParameterChanges, &in);
    EXPECT_EQ(effect_->getProcessBlock().outputParameterChanges, &out);
}

// The effect's tests with the global transport, at 120 bpm, its process timer started at 0.
struct VstOpEffectTransportTest : testing::TransportFixtureOn<VstOpEffectTest>
{
    void SetUp() override
    {
        // The effect fixture is set up before the transport and taken down after it, so the shared
        // buffers exist for as long as the transport does.
        VstOpEffectTest::SetUp();
        testing::TransportFixtureOn<VstOpEffectTest>::SetUp();
        auto tempoTrack = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
        auto signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
        ASSERT_TRUE(transport->setTracks(tempoTrack.get(), signature.get()));
        // The timer gets the rate of the effects and starts from 0, so a position left by another
        // test can't shift the results.
        VstProcessTimer::getInstance()->setSampleRate(kRate);
        VstProcessTimer::getInstance()->stopAt(0);
    }
    void TearDown() override
    {
        testing::TransportFixtureOn<VstOpEffectTest>::TearDown();
        VstOpEffectTest::TearDown();
    }
};

// A playing block in pieces over a bar line (4/4 at 120 bpm: a bar every 2 s) and over the end of
// the cycle: a piece that starts past the bar line is in the next bar, and one past the cycle's
// end is where the engine plays it, that far past the cycle's start, as the block after the end
// would be, not past the end where nothing plays.
TEST_F(VstOpEffectTransportTest, APieceOfAPlayingBlockIsWhereTheEnginePlaysIt)
{
    const auto samples = [](double s) { return int64_t(s * kRate); };
    // The block starts 32 samples before the boundary and the second piece 64 samples later, so
    // that piece begins 32 samples past it, which is 32 / 48000 of a second.
    const double past = double(kFrames / 2) / kRate;
    // At 120 bpm a second holds two quarters. Without the cycle the second piece is at sample
    // 96032, just past quarter 4, where the second bar starts. With the cycle it is 32 samples
    // past the start at one second: sample 48032, just past quarter 2, still in the bar that
    // starts at 0.
    const struct
    {
        bool cycle;
        int64_t position;
        double music;
        double bar;
    } cases[] = {
        {false, samples(2.0) + kFrames / 2, 4.0 + 2.0 * past, 4.0},
        {true, samples(1.0) + kFrames / 2, 2.0 + 2.0 * past, 0.0},
    };
    transport->setLocators(seconds(1.0), seconds(2.0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycle);
        transport->setCycleOn(c.cycle);
        auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
        auto* plugin = new NotingGain(kFrames);
        makeEffect(1.0f, 0, false, false, plugin);
        // The effect becomes a child of the root so that its calls take their position from the
        // root's process context, which is updated below.
        root->addChild(effect_);
        // The plug-in took 64 samples when it was switched on and refuses 128, so the block is
        // handed over in two pieces.
        effect_->setBlockSize(2 * kFrames, kFrames);
        auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
        ASSERT_TRUE(effect_->prepareBuffers(pool));
        bind(2 * kFrames);
        // The boundary at two seconds is sample 96000, so the block begins at 95968 and the
        // boundary falls in the middle of the first piece. Pieces follow the accepted block length
        // and are not cut at the bar line or the cycle's end.
        const int64_t blockStart = samples(2.0) - kFrames / 2;
        ASSERT_TRUE(root->getProcessContext().update(kRate, 1.0 / kRate, true, 0, blockStart));
        // This checks the test's own premise: the context must agree with the case about the
        // cycle, or the expected positions would mean nothing.
        ASSERT_EQ((root->getProcessContext().get().state & Vst::ProcessContext::kCycleActive) != 0, c.cycle);
        EXPECT_TRUE(effect_->process());
        ASSERT_EQ(plugin->made, 2u);
        EXPECT_EQ(plugin->calls[0].position, blockStart);
        EXPECT_EQ(plugin->bar[0], 0.0);
        EXPECT_EQ(plugin->calls[1].position, c.position);
        // The quarters come from a division by the sample rate and are compared with a tolerance.
        // The sample positions are whole numbers, and the bar starts are compared exactly.
        EXPECT_NEAR(plugin->music[1], c.music, 1e-9);
        EXPECT_EQ(plugin->bar[1], c.bar);
        root->removeChild(effect_);
    }
}

TEST_F(VstOpEffectTest, TheSameArrangementsLeaveThePluginAloneUntilAResetIsPending)
{
    makeEffect();
    // The activation count shows whether the plug-in was left alone, since a real renegotiation
    // switches it off and on and adds one.
    const int32_t activations = plugin_->countActivations();
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    EXPECT_TRUE(effect_->setArrangements(&stereo, &stereo));
    EXPECT_EQ(plugin_->countActivations(), activations);

    // While the reset is pending the bus is still there but has no speakers. The next proposal of
    // stereo therefore counts as a change, although it is what the plug-in already has, and it
    // ends the pending state.
    effect_->setArrangementResetPending(true);
    ASSERT_NE(effect_->getInputArrangement(0), nullptr);
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 0);
    EXPECT_TRUE(effect_->setArrangements(&stereo, &stereo));
    EXPECT_FALSE(effect_->isArrangementResetPending());
    EXPECT_EQ(plugin_->countActivations(), activations + 1);
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 2);
}

TEST_F(VstOpEffectTest, APluginThatRefusesKeepsItsOwnArrangements)
{
    makeEffect();
    plugin_->setRefusing(true);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    // The call succeeds although the plug-in refused, because the operator then takes over what
    // the plug-in has. Callers have to read the arrangement back to learn whether they got mono.
    EXPECT_TRUE(effect_->setArrangements(&mono, &mono));
    ASSERT_NE(effect_->getInputArrangement(0), nullptr);
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 2);
    EXPECT_EQ(effect_->getOutputArrangement(0)->countSpeakers(), 2);

    plugin_->setRefusing(false);
    // After the refusal the operator holds stereo, not the mono that was asked for. The same
    // proposal is thus still a change and reaches the plug-in again.
    EXPECT_TRUE(effect_->setArrangements(&mono, &mono));
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 1);
    EXPECT_TRUE(plugin_->isBusActive(Vst::kInput, 0));
    EXPECT_TRUE(plugin_->isBusActive(Vst::kOutput, 0));
}

TEST_F(VstOpEffectTest, APluginThatAcceptsButKeepsItsBussesIsTakenAsItIs)
{
    auto* plugin = new KeepingGain();
    makeEffect(1.0f, 0, false, false, plugin);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    // Both sides are brought to mono while the plug-in still follows proposals. From here on the
    // stereo proposals differ from what it keeps.
    ASSERT_TRUE(effect_->setArrangements(&mono, &mono));
    ASSERT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 1);
    plugin->keeping = true;
    // Each form of proposal: the operator's busses are the plug-in's mono busses, so that no
    // channel of the operator is left that the plug-in neither reads nor writes.
    EXPECT_TRUE(effect_->setArrangements(&stereo, &stereo));
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 1);
    EXPECT_EQ(effect_->getOutputArrangement(0)->countSpeakers(), 1);
    EXPECT_TRUE(effect_->setBusArrangements({&stereo}, {&stereo}));
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 1);
    EXPECT_EQ(effect_->getOutputArrangement(0)->countSpeakers(), 1);
    EXPECT_TRUE(effect_->isEnabled());
}

TEST_F(VstOpEffectTest, SuppressedChangesAreRefusedAndChangeNothing)
{
    makeEffect();
    effect_->setSuppressArrangementChanges(true);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    // Both forms of proposal obey the switch. They return false, which differs from a refusal by
    // the plug-in, where setArrangements() returns true.
    EXPECT_FALSE(effect_->setArrangements(&mono, &mono));
    EXPECT_FALSE(effect_->setBusArrangements({&mono}, {&mono}));
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 2);
}

TEST_F(VstOpEffectTest, RenegotiationTakesThePluginsCurrentBusses)
{
    makeEffect(0.5f, 0, true);
    EXPECT_EQ(effect_->countInputBusses(), 2);
    // With these arguments the two input busses are replaced by a single one without speakers,
    // while the output stays stereo.
    EXPECT_TRUE(effect_->renegotiateArrangements(true, false));
    EXPECT_EQ(effect_->countInputBusses(), 1);
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 0);
    EXPECT_EQ(effect_->getOutputArrangement(0)->countSpeakers(), 2);
    // Without a component there are no busses to take over, so the call reports false.
    auto bare = IPtr<VstOpEffect>::adopt(new VstOpEffect());
    EXPECT_FALSE(bare->renegotiateArrangements(false, true));
}

TEST_F(VstOpEffectTest, BlocksCarryTheGainAndTheLatencyIsThePlugins)
{
    // Gain and latency are both unusual values, so a result with the wrong shift or the wrong
    // level can't look right by chance.
    makeEffect(0.25f, 7);
    bind();
    EXPECT_EQ(effect_->getLatencySamples(), 7);
    for (int32_t i = 0; i < kFrames; ++i) {
        in_[0][size_t(i)] = float(i + 1);
        in_[1][size_t(i)] = -float(i + 1);
    }
    effect_->start();
    EXPECT_TRUE(plugin_->isProcessing());
    {
        testing::RealtimeAllocationGuard guard;
        EXPECT_TRUE(effect_->process());
    }
    for (int32_t i = 0; i < kFrames; ++i) {
        // A latency of 7 leaves the first seven samples zero. Sample 7 then carries the first
        // input value: (7 - 6) * 0.25 = 0.25. The second channel holds the negated input, so
        // exchanged channels would show as well.
        const float expected = i < 7 ? 0.0f : float(i - 6) * 0.25f;
        EXPECT_EQ(out_[0][size_t(i)], expected) << i;
        EXPECT_EQ(out_[1][size_t(i)], -expected) << i;
    }
    effect_->stop();
    EXPECT_FALSE(plugin_->isProcessing());
}

TEST_F(VstOpEffectTest, InvalidAndDenormalOutputsAndSilentInputsAreProtected)
{
    makeEffect(1.0f);
    bind();
    for (int32_t i = 0; i < kFrames; ++i)
        in_[0][size_t(i)] = in_[1][size_t(i)] = 0.5f;
    // A single zero at the very end is enough to start the protection of the whole channel.
    // Channel 0 ends in 0.5 and stays as it is.
    in_[1][kFrames - 1] = 0.0f;

    // One invalid value in the last sample silences the whole channel, so the 63 good samples
    // before it are expected to be zero too.
    plugin_->setLastSampleOverride(true, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(effect_->process());
    for (int32_t i = 0; i < kFrames; ++i)
        EXPECT_EQ(out_[0][size_t(i)], 0.0f) << i;
    // Input channel 1 ended in an exact zero: the plug-in saw the alternating offset on it,
    // and the untouched channel 0 passed unchanged.
    EXPECT_FLOAT_EQ(in_[1][kFrames - 1], -1e-10f);
    EXPECT_EQ(out_[1][kFrames - 2], in_[1][kFrames - 2]);

    // A denormal is treated more gently than an invalid value: the small alternating offset is
    // added and the audio is kept. At 0.5 an offset of 1e-10 is far below half the spacing of
    // neighbouring floats, so those samples keep their exact value.
    plugin_->setLastSampleOverride(true, std::numeric_limits<float>::denorm_min());
    for (int32_t i = 0; i < kFrames; ++i)
        in_[0][size_t(i)] = 0.5f;
    EXPECT_TRUE(effect_->process());
    // The last sample (odd) took the negative half of the pattern; the rest stayed.
    EXPECT_FLOAT_EQ(out_[0][kFrames - 1], -1e-10f);
    EXPECT_EQ(out_[0][kFrames - 2], 0.5f);
}

TEST_F(VstOpEffectTest, AnUnconnectedInputLeavesTheSharedSilenceBufferZero)
{
    makeEffect(1.0f);
    effect_->setSlotCount(1);
    ASSERT_TRUE(effect_->prepareBuffers(nullptr));
    // The silence buffer ends in zero, which on an ordinary input would bring the alternating
    // offset. Other readers share this memory, so the effect must not write the offset into it.
    effect_->setInputBinding(0, 0, VstProcessRoot::getSilenceBuffer(), 0);
    effect_->setInputBinding(0, 1, VstProcessRoot::getSilenceBuffer(), 0);
    effect_->setCurrentSlot(0);
    EXPECT_TRUE(effect_->process());
    const float* silence = VstProcessRoot::getSilenceBuffer();
    for (int32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(silence[i], 0.0f) << i;
}

TEST_F(VstOpEffectTest, ThePluginWritesTheBuffersOfTheCurrentSlot)
{
    makeEffect(2.0f);
    effect_->setSlotCount(2);
    ASSERT_TRUE(effect_->prepareBuffers(nullptr));
    std::vector<Block> in(2, Block(kFrames, 1.0f));
    // Two slots with two channels each give four output blocks, indexed by slot * 2 + c: blocks 0
    // and 1 belong to slot 0, blocks 2 and 3 to slot 1. The inputs are shared by both slots.
    std::vector<Block> out(4, Block(kFrames, 0.0f));
    for (int32_t slot = 0; slot < 2; ++slot) {
        // Bindings go to the slot that is current at the time, so the slot is chosen before its
        // buffers are bound.
        effect_->setCurrentSlot(slot);
        for (int32_t c = 0; c < 2; ++c) {
            effect_->setInputBinding(0, c, in[size_t(c)].data(), 1);
            effect_->setOutputBinding(0, c, out[size_t(slot * 2 + c)].data(), 1);
        }
    }
    // The loop leaves slot 1 current, so slot 0 is chosen again. The zero in block 2 then proves
    // that only the current slot was written.
    effect_->setCurrentSlot(0);
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(out[0][5], 2.0f);
    EXPECT_EQ(out[2][5], 0.0f);
    effect_->setCurrentSlot(1);
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(out[2][5], 2.0f);
    EXPECT_EQ(out[3][5], 2.0f);
}

TEST_F(VstOpEffectTest, OfflineProcessingRunsAnyLengthOutsideTheGraphWithProtection)
{
    makeEffect(0.5f);
    // The length of 100 is more than the 64 samples of the set-up and no multiple of it, and the
    // buffers are passed in directly instead of being bound to a slot.
    constexpr int32_t kCount = 100;
    std::vector<Block> in(2, Block(kCount, 0.0f));
    // The outputs start at 9, a value that none of the checks expects, so a sample left unwritten
    // is not mistaken for a result.
    std::vector<Block> out(2, Block(kCount, 9.0f));
    for (int32_t i = 0; i < kCount; ++i)
        in[0][size_t(i)] = float(i);
    float* inputs[] = {in[0].data(), in[1].data()};
    float* outputs[] = {out[0].data(), out[1].data()};
    ASSERT_TRUE(effect_->processOffline(inputs, outputs, kCount, nullptr, 0));
    EXPECT_EQ(out[0][10], 5.0f);
    EXPECT_EQ(out[0][kCount - 1], 0.5f * float(kCount - 1));
    // Channel 1 ended in an exact zero: the plug-in got the alternating offset.
    EXPECT_FLOAT_EQ(out[1][kCount - 1], -0.5e-10f);

    plugin_->setLastSampleOverride(true, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(effect_->processOffline(inputs, outputs, kCount, nullptr, 0));
    for (int32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(out[0][size_t(i)], 0.0f) << i;
    // A length of 0 and an effect without a component are both refused with false.
    EXPECT_FALSE(effect_->processOffline(inputs, outputs, 0, nullptr, 0));
    auto bare = IPtr<VstOpEffect>::adopt(new VstOpEffect());
    EXPECT_FALSE(bare->processOffline(inputs, outputs, kCount, nullptr, 0));
}

TEST_F(VstOpEffectTest, ALengthChangingPluginRunsThroughTheOfflineExtension)
{
    makeEffect(1.0f);
    // The plain gain plug-in has no offline extension. The effect reports this as a ratio of -1
    // and answers false to the other two calls.
    EXPECT_EQ(effect_->getOfflineRatio(), -1.0f);
    EXPECT_FALSE(effect_->setOfflineSampleCount(100));
    Vst::OfflineVariableRequest none;
    EXPECT_FALSE(effect_->processOfflineVariable(none, nullptr, 0));

    auto* doubling = new DoublingGain();
    makeEffect(1.0f, 0, false, false, doubling);
    EXPECT_EQ(effect_->getOfflineRatio(), 0.5f);
    EXPECT_TRUE(effect_->setOfflineSampleCount(10));
    EXPECT_FALSE(effect_->setOfflineSampleCount(0));
    std::vector<Block> in(2, Block(10, 0.0f));
    // The outputs hold exactly the 16 samples given as the capacity, less than the 20 that ten
    // doubled inputs would need. The plug-in has to stop early and report what it consumed.
    std::vector<Block> out(2, Block(16, 7.0f));
    for (int32_t i = 0; i < 10; ++i)
        in[0][size_t(i)] = in[1][size_t(i)] = float(i + 1);
    float* inputs[] = {in[0].data(), in[1].data()};
    float* outputs[] = {out[0].data(), out[1].data()};
    Vst::OfflineVariableRequest request;
    request.inputs = inputs;
    request.outputs = outputs;
    request.inputSamples = 10;
    request.outputCapacity = 16;
    ASSERT_TRUE(effect_->processOfflineVariable(request, nullptr, 0));
    EXPECT_EQ(request.consumed, 8);
    EXPECT_EQ(request.produced, 16);
    EXPECT_EQ(out[0][0], 1.0f);
    EXPECT_EQ(out[0][1], 1.0f);
    // The last output sample is the second copy of input sample 7, whose value is 8.
    EXPECT_EQ(out[1][15], 8.0f);
    // A plug-in that claims more than the capacity gets its protection over the capacity only.
    doubling->reportedProduced = 1000;
    // The buffers hold 16 samples and the plug-in claims 1000. The protection reads and writes the
    // output after the call, so going by the claim would take it far beyond the end of the
    // buffers.
    EXPECT_TRUE(effect_->processOfflineVariable(request, nullptr, 0));
}

TEST_F(VstOpEffectTest, ControllerChangesReachTheNextBlockAndComeBackAsOutput)
{
    makeEffect(1.0f, 0, false, true);
    // Instantiating through the controller links the two in both directions, which is how a value
    // set on the controller reaches the effect's next block.
    EXPECT_EQ(controller_->getOperator(), effect_.get());
    EXPECT_EQ(effect_->getController(), controller_.get());
    EXPECT_STREQ(effect_->getName().text8(), "Gain");
    EXPECT_FALSE(effect_->isExternalEffect());
    EXPECT_FALSE(effect_->isAlwaysProcessWanted());
    bind();
    for (int32_t i = 0; i < kFrames; ++i)
        in_[0][size_t(i)] = 1.0f;
    // The value is set before the block and outside the guard. The guarded call covers collecting
    // the change, handing it to the plug-in and taking back its output value.
    ASSERT_TRUE(controller_->setParameter(VstPlugGain::kGainParameter, 0.125));
    {
        testing::RealtimeAllocationGuard guard;
        EXPECT_TRUE(effect_->process());
    }
    EXPECT_EQ(out_[0][7], 0.125f);
    Vst::ParamValue reported = 0.0;
    ASSERT_TRUE(controller_->getOutputValue(VstPlugGain::kGainParameter, reported));
    EXPECT_EQ(reported, 0.125);
    // The change was delivered once: the next block brings none.
    EXPECT_EQ(controller_->collectParameterChanges(-1, -1, false)->getParameterCount(), 0);
}

TEST_F(VstOpEffectTest, AChangeAfterIdleBlocksReachesThePluginInItsBlockAndComesBackOnce)
{
    makeEffect(1.0f, 0, false, true);
    bind();
    for (int32_t i = 0; i < kFrames; ++i)
        in_[0][size_t(i)] = 1.0f;
    // Each block, in order: the change set before it (negative: none), the gain it applies, the
    // changes the plug-in is handed, the output value reported after it.
    struct Step
    {
        double change;
        float gain;
        int32_t handed;
        double reported;
    };
    // Changes come at blocks 0, 4, 6 and 7. That covers a change at once, one after three idle
    // blocks, one after a single idle block, and two in successive blocks. In the idle blocks the
    // gain stays and nothing is handed over.
    const Step steps[] = {{0.5, 0.5f, 1, 0.5},    {-1.0, 0.5f, 0, 0.5},    {-1.0, 0.5f, 0, 0.5},
                          {-1.0, 0.5f, 0, 0.5},   {0.25, 0.25f, 1, 0.25},  {-1.0, 0.25f, 0, 0.25},
                          {0.75, 0.75f, 1, 0.75}, {0.125, 0.125f, 1, 0.125}, {-1.0, 0.125f, 0, 0.125}};
    for (size_t k = 0; k < std::size(steps); ++k) {
        const Step& step = steps[k];
        if (step.change >= 0.0) {
            ASSERT_TRUE(controller_->setParameter(VstPlugGain::kGainParameter, step.change));
        }
        {
            testing::RealtimeAllocationGuard guard;
            ASSERT_TRUE(effect_->process());
        }
        // The last sample is compared, so the new gain must have been reached by the end of the
        // very block that carries the change.
        EXPECT_EQ(out_[0][kFrames - 1], step.gain) << "block " << k;
        EXPECT_EQ(effect_->getProcessBlock().inputParameterChanges->getParameterCount(), step.handed) << "block " << k;
        Vst::ParamValue reported = -1.0;
        // The last reported value remains readable in the idle blocks, while the queue it arrived
        // in is empty after each block. The same report is thus not taken twice.
        ASSERT_TRUE(controller_->getOutputValue(VstPlugGain::kGainParameter, reported)) << "block " << k;
        EXPECT_EQ(reported, step.reported) << "block " << k;
        EXPECT_EQ(controller_->getOutputParameterQueue()->getParameterCount(), 0) << "block " << k;
    }
}

TEST_F(VstOpEffectTest, AnUnprocessedEffectGetsItsParametersFromEveryFlush)
{
    makeEffect(1.0f, 0, false, true);
    EXPECT_FALSE(effect_->isFlushOnRequestOnly());
    ASSERT_TRUE(controller_->setParameter(VstPlugGain::kGainParameter, 0.25));
    // Three flushes give two calls, because the first one only prepares. The gain of 0.25 must
    // arrive all the same, so the change has to survive the flush that made no call.
    effect_->flushParameters();
    effect_->flushParameters();
    effect_->flushParameters();
    EXPECT_EQ(plugin_->getGain(), 0.25f);
    // The first flush sets up the next; from then on every flush makes its call.
    EXPECT_EQ(plugin_->countParameterCalls(), 2);
    // A flush call carries parameters and no audio, so it leaves the output reported silent and
    // the count of processing calls at 0.
    EXPECT_TRUE(effect_->checkSilent(0));
    EXPECT_EQ(plugin_->countProcessCalls(), 0);
}

TEST_F(VstOpEffectTest, WithTheOnDemandInterfaceOnlyARequestFlushesAndABlockServesIt)
{
    makeEffect(1.0f, 0, false, true, new OnDemandGain());
    ASSERT_TRUE(effect_->isFlushOnRequestOnly());
    bind();
    // The plug-in answers the on-demand interface, so a flush without a request makes no call at
    // all.
    effect_->flushParameters();
    EXPECT_EQ(plugin_->countParameterCalls(), 0);
    // Two requests before a flush count as one. The first flush makes the call and the second
    // finds nothing left to do.
    controller_->requestFlush();
    controller_->requestFlush();
    effect_->flushParameters();
    effect_->flushParameters();
    EXPECT_EQ(plugin_->countParameterCalls(), 1);
    controller_->requestFlush();
    // A block hands over the parameters anyway, so it clears the request, and the flush after it
    // makes no further call.
    EXPECT_TRUE(effect_->process());
    effect_->flushParameters();
    EXPECT_EQ(plugin_->countParameterCalls(), 1) << "the block's call served the request";
}

// Records whether arrangement proposals were refused while the change was announced.
class ChangeWatcher : public FObject
{
public:
    explicit ChangeWatcher(VstOpEffect* effect) : effect_(effect) {}
    void update(FUnknown*, int32_t message) override
    {
        messages.push_back(message);
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        // The proposal is made from inside the announcement, at the moment when a listener would
        // be tempted to react to the new busses. It has to be refused there, because the effect is
        // still taking over the plug-in's busses.
        if (message == VstCtrlInternalEffect::kMsgBussesChanged)
            refusedDuringChange = !effect_->setArrangements(&stereo, &stereo);
    }
    std::vector<int32_t> messages;
    bool refusedDuringChange = false;

private:
    // The effect is not kept alive by the watcher, so the watcher must be removed from the
    // controller before the effect goes away.
    VstOpEffect* effect_;
};

TEST_F(VstOpEffectTest, ARestartWithChangedBussesTakesThePluginsBusses)
{
    makeEffect(1.0f, 0, false, true);
    Vst::SpeakerArrangement mono = ASpeakerArrangement(ASpeakerArrangement::kMono).getSpeakerMask();
    // The plug-in is changed directly, behind the effect's back. The effect still believes in
    // stereo until the restart makes it look again.
    ASSERT_EQ(plugin_->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    UpdateHandler::instance(true);
    auto watcher = IPtr<ChangeWatcher>::adopt(new ChangeWatcher(effect_));
    FObject::addDependent(controller_.get(), watcher);
    controller_->restartWithChangedBusses();
    FObject::removeDependent(controller_.get(), watcher);
    // The order matters as well as the content: the warning comes before the change, and each is
    // sent once.
    EXPECT_EQ(watcher->messages,
              (std::vector<int32_t>{VstCtrlInternalEffect::kMsgBussesChanging, VstCtrlInternalEffect::kMsgBussesChanged}));
    EXPECT_TRUE(watcher->refusedDuringChange);
    EXPECT_EQ(effect_->getInputArrangement(0)->countSpeakers(), 1);
    EXPECT_EQ(effect_->getOutputArrangement(0)->countSpeakers(), 1);
    EXPECT_TRUE(effect_->isEnabled());
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    EXPECT_TRUE(effect_->setArrangements(&stereo, &stereo)) << "proposals are taken again after the change";
}

TEST_F(VstOpEffectTest, SilenceFlagsReachThePluginAndTheOutputFlagsComeBack)
{
    makeEffect(1.0f);
    bind();
    // Arming marks the next block's input as silent, and that block uses the mark up. The buffers
    // hold zeros in both blocks, yet the second one reports no silence, so the flags come from the
    // arming and not from looking at the samples.
    effect_->armSilenceCheck(0);
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(plugin_->getSeenInputSilence(0), ~uint64_t(0));
    EXPECT_EQ(effect_->getPendingInputSilence(), 0);
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(plugin_->getSeenInputSilence(0), 0u);
    EXPECT_FALSE(effect_->checkSilent(0));
}

TEST_F(VstOpEffectTest, SideChainBusIsMadeOnlyForAnAuxiliaryInput)
{
    makeEffect();
    EXPECT_EQ(effect_->createSideChainBusses(), 0);
    EXPECT_EQ(effect_->countSideChains(), 0);
    // Without an auxiliary input there is no side chain to switch on, so the answer is false even
    // though true was asked for.
    EXPECT_FALSE(effect_->setSideChainActive(true));
    EXPECT_FALSE(effect_->removeSideChainBus());

    makeEffect(1.0f, 0, true);
    ASSERT_EQ(effect_->createSideChainBusses(), 1);
    ASSERT_EQ(effect_->countSideChains(), 1);
    // One side chain exists, and an index of 5 still returns it. Callers can't use a null result
    // to find the end of the list and should go by the count.
    VstOpBus* bus = effect_->getSideChain(5);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->getBusType(), kVstBusSideChain);
    EXPECT_GE(bus->getBusUid(), 4000000);
    EXPECT_STREQ(bus->getName().text8(), "Gain");
    EXPECT_TRUE(effect_->hasChild(bus));
    // The bus can't be routed to until the side chain is active; switching it on sets the flag and
    // connects the bus to the effect's input 1.
    EXPECT_EQ(bus->getFlags() & VstOpBus::kFlagRoutable, 0);

    EXPECT_TRUE(effect_->setSideChainActive(true));
    EXPECT_TRUE(plugin_->isBusActive(Vst::kInput, 1));
    EXPECT_NE(bus->getFlags() & VstOpBus::kFlagRoutable, 0);
    VstSpeakerConnection* connection = effect_->getInputConnection(1, effect_->getInputArrangement(1)->getSpeakerType(0));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->getPeer(), bus);

    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    // The arrangement is changed first because the bus name is built from it when the effect is
    // renamed: "Comp" becomes "Comp [Mono]".
    bus->setArrangements(&mono, &mono);
    effect_->setName("Comp");
    EXPECT_STREQ(bus->getName().text8(), "Comp [Mono]");
    // Names hold UTF-8: one outside ASCII names the side chain with the same characters.
    effect_->setName("Kl\xC3\xA4nge \xE9\x8D\xB5");
    EXPECT_EQ(std::u16string(bus->getName().text16()), u"Kl\u00E4nge \u9375 [Mono]");
    EXPECT_EQ(std::u16string(effect_->getName().text16()), u"Kl\u00E4nge \u9375");

    // The result tells whether the side chain is active afterwards, so false is the expected
    // answer to switching it off and not a sign of failure. The connection itself stays and only
    // loses its peer.
    EXPECT_FALSE(effect_->setSideChainActive(false));
    EXPECT_EQ(effect_->getInputConnection(1, effect_->getInputArrangement(1)->getSpeakerType(0))->getPeer(), nullptr);
    EXPECT_TRUE(effect_->removeSideChainBus());
    EXPECT_EQ(effect_->countSideChains(), 0);
}

TEST_F(VstOpEffectTest, ASilentSideChainIsClearedAndReportedSilent)
{
    makeEffect(1.0f, 0, true);
    ASSERT_EQ(effect_->createSideChainBusses(), 1);
    ASSERT_TRUE(effect_->setSideChainActive(true));
    auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    effect_->setSlotCount(1);
    ASSERT_TRUE(effect_->prepareBuffers(pool));
    bind();
    // Nothing feeds the side chain, so its bus is marked silent in full. The main input holds
    // zeros as well but is not marked, since nobody armed its silence check.
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(plugin_->getSeenInputSilence(1), ~uint64_t(0));
    EXPECT_EQ(plugin_->getSeenInputSilence(0), 0u);
}

TEST_F(VstOpEffectTest, SuspensionSwitchesThePluginOffOnlyWhenAsked)
{
    makeEffect();
    // By default suspending leaves the plug-in active, which spares it an activation when the
    // effect resumes.
    effect_->suspend();
    EXPECT_TRUE(plugin_->isActive());
    effect_->resume();
    EXPECT_TRUE(plugin_->isActive());

    effect_->setDeactivateOnSuspend(true);
    effect_->suspend();
    EXPECT_FALSE(plugin_->isActive());
    // While suspended this way the effect also reads as switched off. Resuming brings back both
    // states without a call to setEnabled().
    EXPECT_FALSE(effect_->isEnabled());
    effect_->resume();
    EXPECT_TRUE(plugin_->isActive());
    EXPECT_TRUE(effect_->isEnabled());
}

TEST_F(VstOpEffectTest, ResetSwitchesAnEnabledPluginOffAndOn)
{
    makeEffect();
    const int32_t activations = plugin_->countActivations();
    effect_->reset();
    EXPECT_EQ(plugin_->countActivations(), activations + 1);
    effect_->setEnabled(false);
    // On a switched-off effect the reset must not activate the plug-in, so the count stays where
    // it was.
    effect_->reset();
    EXPECT_EQ(plugin_->countActivations(), activations + 1);
    EXPECT_FALSE(plugin_->isActive());
}

TEST_F(VstOpEffectTest, ACloneSharesTheComponentAndOutlivesNothing)
{
    makeEffect(0.5f, 0, true);
    ASSERT_EQ(effect_->createSideChainBusses(), 1);
    {
        // The clone is a new object that the caller owns, and it is released at the end of this
        // scope. The checks after the scope show that releasing it leaves the original's side
        // chain and the shared component working.
        auto copy = IPtr<CmObject>::adopt(effect_->clone());
        // The class is asserted before the cast below, which itself checks nothing.
        ASSERT_TRUE(VstOpEffect::isEffect(copy));
        auto* clone = static_cast<VstOpEffect*>(copy.get());
        EXPECT_EQ(clone->getAudioComponent(), effect_->getAudioComponent());
        EXPECT_EQ(clone->countSideChains(), 0);
        EXPECT_FALSE(clone->hasChild(effect_->getSideChain(0)));
    }
    EXPECT_EQ(effect_->countSideChains(), 1);
    bind();
    for (int32_t i = 0; i < kFrames; ++i)
        in_[0][size_t(i)] = 1.0f;
    EXPECT_TRUE(effect_->process());
    EXPECT_EQ(out_[0][3], 0.5f);
}

// An effect over the built-in panner with its controller, stereo, switched on, bound to buffers
// of its own: in place (one buffer per channel, as a channel's chain passes them) or apart.
struct PannerEffect
{
    IPtr<VstPlugPanner> plugin;
    IPtr<VstCtrlInternalEffect> controller;
    IPtr<VstOpEffect> effect;
    std::vector<Block> in;
    std::vector<Block> out;

    void make(bool inPlace)
    {
        plugin = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
        controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
        controller->setParameterIds({VstPlugPanner::kPanParameter, VstPlugPanner::kPan2Parameter,
                                     VstPlugPanner::kPanLawParameter, VstPlugPanner::kBypassParameter,
                                     VstPlugPanner::kStereoModeParameter});
        effect = IPtr<VstOpEffect>::adopt(controller->instantiate(component, "Panner"));
        effect->setBlockSize(kFrames, kFrames);
        effect->setSampleRate(kRate);
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        ASSERT_TRUE(effect->setArrangements(&stereo, &stereo));
        effect->setSlotCount(1);
        effect->setEnabled(true);
        in.assign(2, Block(kFrames, 0.0f));
        out.assign(2, Block(kFrames, 0.0f));
        ASSERT_TRUE(effect->prepareBuffers(nullptr));
        for (int32_t c = 0; c < 2; ++c) {
            effect->setInputBinding(0, c, in[size_t(c)].data(), 1);
            // In place, the outputs are bound to the input buffers and out is not used, so the
            // result has to be read from in. Processing then overwrites the input, and a test must
            // fill it again before each block.
            effect->setOutputBinding(0, c, (inPlace ? in : out)[size_t(c)].data(), 1);
        }
        effect->setCurrentSlot(0);
    }
};

TEST_F(VstOpEffectTest, OnlyTheBuiltInPannerWithItsOwnBussesIsRunDirectly)
{
    PannerEffect panner;
    // A failed assertion inside make() only returns from make(). This wrapper ends the test as
    // well, so it doesn't go on with an effect that was set up halfway.
    ASSERT_NO_FATAL_FAILURE(panner.make(true));
    EXPECT_EQ(panner.effect->getDirectPanner(), panner.plugin.get());
    // A new component is not run directly before the buffers are prepared for it.
    auto other = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    panner.effect->setAudioComponent(
        IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(other.get()))));
    EXPECT_EQ(panner.effect->getDirectPanner(), nullptr);
    // Preparing the buffers is what decides on the direct path. Between a change of component and
    // this call the effect has no direct panner, so a pointer to the old plug-in can't be used.
    ASSERT_TRUE(panner.effect->prepareBuffers(nullptr));
    EXPECT_EQ(panner.effect->getDirectPanner(), other.get());
    // A mono operator over the stereo panner does not match its busses.
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    // The arrangements are set on the operator alone, which leaves it at mono in while the panner
    // has stereo. The next preparation has to notice the difference and deny the direct path.
    panner.effect->applyBusArrangements({&mono}, {&stereo});
    ASSERT_TRUE(panner.effect->prepareBuffers(nullptr));
    EXPECT_EQ(panner.effect->getDirectPanner(), nullptr);
    // Any other plug-in takes the processing call.
    makeEffect(0.5f);
    ASSERT_TRUE(effect_->prepareBuffers(nullptr));
    EXPECT_EQ(effect_->getDirectPanner(), nullptr);
    // So does an operator derived from the effect, over the built-in panner with its busses.
    auto derived = IPtr<DerivedEffect>::adopt(new DerivedEffect());
    auto own = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    derived->setAudioComponent(
        IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(own.get()))));
    derived->setBlockSize(kFrames, kFrames);
    derived->setSampleRate(kRate);
    ASSERT_TRUE(derived->setArrangements(&stereo, &stereo));
    derived->setSlotCount(1);
    derived->setEnabled(true);
    ASSERT_TRUE(derived->prepareBuffers(nullptr));
    EXPECT_EQ(derived->getDirectPanner(), nullptr);
}

// A direct block without pending changes serves the flush request as a processing call does (a
// flush that calls the plug-in for its parameters leaves the output reported silent); a flush
// with no block since calls it, and a change waiting for the next block reaches it there.
TEST_F(VstOpEffectTest, ADirectBlockServesTheFlushAndTakesAWaitingChange)
{
    PannerEffect panner;
    ASSERT_NO_FATAL_FAILURE(panner.make(true));
    ASSERT_NE(panner.effect->getDirectPanner(), nullptr);
    for (int32_t block = 0; block < 3; ++block) {
        // The panner works in place here, so each block replaces its own input, and the buffers
        // are filled again.
        for (Block& channel : panner.in)
            std::fill(channel.begin(), channel.end(), 0.5f);
        panner.effect->processDirect();
        panner.effect->flushParameters();
        EXPECT_FALSE(panner.effect->checkSilent(0)) << "block " << block << " served its flush";
    }
    // The last block's request was already served inside the loop. This flush finds no new block,
    // so it calls the plug-in itself, and the output reads as silent afterwards.
    panner.effect->flushParameters();
    EXPECT_TRUE(panner.effect->checkSilent(0)) << "no block since the last flush";
    ASSERT_EQ(panner.plugin->getRouting(), VstPlugPanner::kBalance);
    // The change is made after the last flush, so it is still waiting when the direct block
    // starts. The routing can only leave kBalance if that block hands it over.
    ASSERT_TRUE(panner.controller->setParameter(VstPlugPanner::kStereoModeParameter, 0.0));
    panner.effect->processDirect();
    EXPECT_NE(panner.plugin->getRouting(), VstPlugPanner::kBalance) << "the block took the change";
}

TEST_F(VstOpEffectTest, TheDirectPannerGivesTheBitsOfTheProcessingCall)
{
    for (bool inPlace : {true, false}) {
        // Two complete effects run side by side, the first through process() and the second
        // through processDirect(). Each has its own plug-in and controller, so ramps and other
        // inner state develop separately and must still agree after every block.
        PannerEffect sides[2];
        ASSERT_NO_FATAL_FAILURE(sides[0].make(inPlace));
        ASSERT_NO_FATAL_FAILURE(sides[1].make(inPlace));
        for (int32_t block = 0; block < 16; ++block) {
            for (PannerEffect& side : sides) {
                // The phase runs on from block to block, and the channels are one radian apart.
                // The signal has no jumps at the block borders, and exchanged channels would give
                // different bits.
                for (int32_t c = 0; c < 2; ++c)
                    for (int32_t i = 0; i < kFrames; ++i)
                        side.in[size_t(c)][size_t(i)] = std::sin(0.05f * float(block * kFrames + i) + float(c));
                // An exact zero at the end of an input, a denormal and an invalid output, each
                // repaired or offset by the protections.
                if (block == 2)
                    side.in[1][kFrames - 1] = 0.0f;
                // Four times the smallest denormal is still a denormal, so the whole channel stays
                // in the range where the protection has to act.
                if (block == 10)
                    for (int32_t i = 0; i < kFrames; ++i)
                        side.in[0][size_t(i)] = std::numeric_limits<float>::denorm_min() * 4.0f;
                if (block == 11)
                    side.in[1][kFrames - 1] = std::numeric_limits<float>::infinity();
                if (block == 4)
                    side.effect->armSilenceCheck(0);
                // Moves of the pan, the second pan, the stereo mode and the bypass, which ramp.
                if (block == 5)
                    side.controller->setParameter(VstPlugPanner::kPanParameter, 0.0);
                if (block == 7)
                    side.controller->setParameter(VstPlugPanner::kStereoModeParameter, 0.0);
                if (block == 8)
                    side.controller->setParameter(VstPlugPanner::kPan2Parameter, 0.25);
                if (block == 12)
                    side.controller->setParameter(VstPlugPanner::kStereoModeParameter, 1.0);
                if (block == 13)
                    side.controller->setParameter(VstPlugPanner::kPanParameter, 0.8);
                if (block == 14)
                    side.controller->setParameter(VstPlugPanner::kBypassParameter, 1.0);
            }
            EXPECT_TRUE(sides[0].effect->process());
            {
                testing::RealtimeAllocationGuard guard;
                sides[1].effect->processDirect();
            }
            for (int32_t c = 0; c < 2; ++c) {
                // The bytes are compared, since a float comparison would take 0.0 and -0.0 as
                // equal. With separate buffers this also checks that both paths left the same
                // offsets in their inputs.
                EXPECT_EQ(std::memcmp(sides[0].in[size_t(c)].data(), sides[1].in[size_t(c)].data(),
                                      sizeof(float) * kFrames),
                          0)
                    << "input " << c << " block " << block << " in place " << inPlace;
                EXPECT_EQ(std::memcmp(sides[0].out[size_t(c)].data(), sides[1].out[size_t(c)].data(),
                                      sizeof(float) * kFrames),
                          0)
                    << "output " << c << " block " << block << " in place " << inPlace;
            }
            EXPECT_EQ(sides[0].effect->checkSilent(0), sides[1].effect->checkSilent(0)) << block;
            EXPECT_EQ(sides[0].plugin->getRouting(), sides[1].plugin->getRouting()) << block;
            // The flush comes after the comparisons and on both sides, so their flush states stay
            // in step for the next block.
            for (PannerEffect& side : sides)
                side.effect->flushParameters();
        }
        // Direct blocks are counted as processing calls, one for each of the 16 blocks, and the
        // flushes in between add none.
        EXPECT_EQ(sides[1].plugin->countProcessCalls(), 16);
        EXPECT_TRUE(sides[1].plugin->isBypassed());
    }
}

} // namespace
} // namespace vorn
