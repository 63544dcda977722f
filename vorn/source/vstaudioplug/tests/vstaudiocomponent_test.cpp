// Tests of the plug-in host's audio component: creation from the registry, activation passed on
// change only, buffers, silence flags and the flag queries.
#include "vstaudioplug/vstaudiocomponent.h"

#include "vstaudioplug/vstplugbuiltin.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "storage/fcomponentregistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

// Block length shared by the tests: it sizes the shared buffers, is the setup's maximum block and
// is the length of each processed block, so a block fits exactly. A second block of the tone
// starts at frame 32.
constexpr int32_t kFrames = 32;

// The adopted pointer takes over the reference that new created. Callers keep their own IPtr to
// the plug-in, so they can read its counters after the component has called it, and can wrap one
// plug-in several times.
IPtr<VstAudioComponent> wrap(VstPlugBuiltIn* plugin, const char* category = "")
{
    return IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin), category));
}

TEST(VstAudioComponent, RegisteredPluginsAreMadeByClassId)
{
    // The lookups and the creation by class id below depend on this registration, so a failure
    // ends the test here.
    ASSERT_TRUE(registerBuiltInPlugins());
    FComponentDescription* gain = FComponentRegistry::instance().findByID(VstPlugGain::classId());
    ASSERT_NE(gain, nullptr);
    EXPECT_STREQ(FComponentRegistry::instance().getClassNameByID(VstPlugGain::classId()), "Vorn Gain");
    // The tone generates its sound, so the component made from its class id must show no audio
    // input bus and one output bus.
    auto component = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(VstPlugTone::classId()));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    // An id that no class was registered under gives a null pointer, not a component without a
    // plug-in.
    EXPECT_EQ(VstAudioComponent::createFromRegistry(FUID::fromInts(1, 2, 3, 4)), nullptr);
}

TEST(VstAudioComponent, AnEmptyWrapperAnswersFalseAndZero)
{
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(nullptr));
    Vst::BusInfo info;
    ASpeakerArrangement arrangement;
    EffectProcessBlock block;
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 0);
    EXPECT_FALSE(component->getBusInfo(Vst::kAudio, Vst::kInput, 0, info));
    EXPECT_FALSE(component->getBusArrangement(Vst::kInput, 0, arrangement));
    // Null tables are not the reason for the false: BusValuesBeyondTheBoundsAreRefused passes the
    // same nulls with a plug-in present and gets true.
    EXPECT_FALSE(component->setBusBuffers(nullptr, nullptr));
    EXPECT_FALSE(component->setupProcessing(Vst::ProcessSetup()));
    EXPECT_FALSE(component->process(block));
    EXPECT_EQ(component->getLatencySamples(), 0);
}

TEST(VstAudioComponent, ActivationIsPassedOnOnlyWhenItChanges)
{
    auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain());
    auto component = wrap(plugin);
    component->setActive(true);
    // The repeated request must stop at the component, so the plug-in still counts one activation.
    component->setActive(true);
    EXPECT_EQ(plugin->countActivations(), 1);
    component->setActive(false);
    component->setActive(true);
    // The count goes from 1 to 2 across an off and an on, so the plug-in counts switching on and
    // not switching off.
    EXPECT_EQ(plugin->countActivations(), 2);
}

TEST(VstAudioComponent, UnboundChannelsReadSilenceAndWriteScratch)
{
    // The scratch buffer read further down belongs to these shared buffers, so they have to exist
    // before process and stay until the last check.
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
    // Two output busses, so that one whole bus can be left without host buffers.
    auto plugin = IPtr<VstPlugTone>::adopt(new VstPlugTone(2));
    auto component = wrap(plugin);
    Vst::ProcessSetup setup;
    setup.maxSamplesPerBlock = kFrames;
    setup.sampleRate = 48000.0;
    ASSERT_TRUE(component->setupProcessing(setup));
    std::vector<float> left(kFrames, 0.0f);
    // The outer level is the bus and the inner one the channel. One bus with one channel is given,
    // which leaves the right channel of bus 0 and all of bus 1 unbound.
    VstAudioComponent::ChannelTables outputs{{left.data()}};
    ASSERT_TRUE(component->setBusBuffers(nullptr, &outputs));
    EffectProcessBlock block;
    block.numSamples = kFrames;
    ASSERT_TRUE(component->process(block));
    EXPECT_EQ(block.outputSilenceFlags, 0);
    // The first argument of sampleAt is the bus, not the channel: the test of the bus records
    // below expects sampleAt(0, ...) in a right channel too. The scratch buffer therefore ends up
    // with the value of bus 1, which was written after the right channel of bus 0.
    EXPECT_EQ(left[3], VstPlugTone::sampleAt(0, 3));
    // The right channel and bus 1 went to the scratch buffer.
    EXPECT_EQ(VstProcessRoot::getScratchBuffer()[3], VstPlugTone::sampleAt(1, 3));
    // No audio is rendered by this call: every silence bit is set, and the plug-in's count of
    // process calls stays at 1 from the call before.
    ASSERT_TRUE(component->processParametersOnly(block, false));
    EXPECT_EQ(block.outputSilenceFlags, ~0);
    EXPECT_EQ(plugin->countProcessCalls(), 1);
    VstProcessRoot::releaseSharedBuffers();
}

// A tone plug-in that leaves each bus record it is handed with no
// channels and its own channel pointers, as a plug-in that writes fewer channels than it is given
// may, and keeps the channel counts and pointers of the records it was handed.
class RecordDamagingTone : public VstPlugTone
{
public:
    RecordDamagingTone() : VstPlugTone(1) {}
    tresult process(Vst::ProcessData& data) override
    {
        // The records are noted before the base class runs and before the damage below, so the
        // lists show what the component handed over.
        for (int32_t b = 0; b < data.numOutputs; ++b) {
            handedChannels.push_back(data.outputs[b].numChannels);
            handedPointers.push_back(data.outputs[b].channelBuffers32);
        }
        const tresult result = VstPlugTone::process(data);
        // The damage comes after rendering, so this call's audio is right. It can show only in the
        // next call, if the component hands out the same records without filling them in again.
        for (int32_t b = 0; b < data.numOutputs; ++b) {
            data.outputs[b].numChannels = 0;
            data.outputs[b].channelBuffers32 = own;
        }
        return result;
    }

    // Two null channel pointers. A component that kept this table would fail both the comparison
    // of the table pointers and the check for the right buffer in the second call.
    float* own[2] = {};
    std::vector<int32_t> handedChannels;
    std::vector<float**> handedPointers;
};

TEST(VstAudioComponent, EachCallHandsThePluginTheHostsOwnBusRecords)
{
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
    auto plugin = IPtr<RecordDamagingTone>::adopt(new RecordDamagingTone());
    auto component = wrap(plugin);
    Vst::ProcessSetup setup;
    setup.maxSamplesPerBlock = kFrames;
    setup.sampleRate = 48000.0;
    ASSERT_TRUE(component->setupProcessing(setup));
    std::vector<float> left(kFrames, 0.0f);
    std::vector<float> right(kFrames, 0.0f);
    VstAudioComponent::ChannelTables outputs{{left.data(), right.data()}};
    ASSERT_TRUE(component->setBusBuffers(nullptr, &outputs));
    // Each call adds one entry per list, since there is one output bus. Room for four means that
    // push_back does not allocate inside process.
    plugin->handedChannels.reserve(4);
    plugin->handedPointers.reserve(4);
    EffectProcessBlock block;
    block.numSamples = kFrames;
    // The first call leaves the damage behind and the second one reveals it.
    for (int32_t call = 0; call < 2; ++call)
        ASSERT_TRUE(component->process(block));
    ASSERT_EQ(plugin->handedChannels.size(), 2u);
    EXPECT_EQ(plugin->handedChannels[1], 2);
    ASSERT_NE(plugin->handedPointers[1], nullptr);
    // The component must put back its own channel table, the same one in both calls, not the
    // plug-in's.
    EXPECT_EQ(plugin->handedPointers[1], plugin->handedPointers[0]);
    EXPECT_EQ(plugin->handedPointers[1][1], right.data());
    // The second block continues the tone, so index 3 holds frame 32 + 3 = 35. Had the channel
    // count stayed 0, the buffer would still hold frame 3 of the first call.
    EXPECT_EQ(right[3], VstPlugTone::sampleAt(0, kFrames + 3)) << "the second call wrote both channels";
    VstProcessRoot::releaseSharedBuffers();
}

// A gain plug-in that marks every input bus it is handed silent, and keeps the input silence
// flags of the records it was handed.
class SilenceMarkingGain : public VstPlugGain
{
public:
    tresult process(Vst::ProcessData& data) override
    {
        // Noted before the marking below, so an entry holds the flags as the component set them
        // for this call.
        for (int32_t b = 0; b < data.numInputs; ++b)
            handedFlags.push_back(data.inputs[b].silenceFlags);
        const tresult result = VstPlugGain::process(data);
        // Sets all 64 bits after the base class has processed, which leaves this call's audio
        // unaffected and can mislead only a later call.
        for (int32_t b = 0; b < data.numInputs; ++b)
            data.inputs[b].silenceFlags = ~uint64_t(0);
        return result;
    }

    std::vector<uint64_t> handedFlags;
};

TEST(VstAudioComponent, EachCallHandsThePluginTheHostsInputSilence)
{
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
    auto plugin = IPtr<SilenceMarkingGain>::adopt(new SilenceMarkingGain());
    auto component = wrap(plugin);
    Vst::ProcessSetup setup;
    setup.maxSamplesPerBlock = kFrames;
    setup.sampleRate = 48000.0;
    ASSERT_TRUE(component->setupProcessing(setup));
    std::vector<float> in(kFrames, 0.5f);
    std::vector<float> out(kFrames, 0.0f);
    // Both channels may share one buffer, here and for the output, because the test checks the
    // flags and not the samples.
    VstAudioComponent::ChannelTables inputs{{in.data(), in.data()}};
    VstAudioComponent::ChannelTables outputs{{out.data(), out.data()}};
    ASSERT_TRUE(component->setBusBuffers(&inputs, &outputs));
    plugin->handedFlags.reserve(4);
    EffectProcessBlock block;
    block.numSamples = kFrames;
    // The caller declares its input not silent once, and the same block serves both calls. The
    // flags must come from here each time.
    block.inputSilenceFlags = 0;
    for (int32_t call = 0; call < 2; ++call)
        ASSERT_TRUE(component->process(block));
    ASSERT_EQ(plugin->handedFlags.size(), 2u);
    EXPECT_EQ(plugin->handedFlags[0], 0u);
    // A component that reused the record as the plug-in left it would hand over all bits set here
    // instead of 0.
    EXPECT_EQ(plugin->handedFlags[1], 0u) << "the second call's input is not silent";
    VstProcessRoot::releaseSharedBuffers();
}

TEST(VstAudioComponent, ExternalEffectsAreKnownByTheirCategory)
{
    struct Case
    {
        const char* category;
        bool external;
    };
    // One ordinary category and three that mark an external effect. The last has no "Fx|" in
    // front, so the mark must be found without that prefix too.
    const Case cases[] = {{"Fx|Dynamics", false}, {"Fx|External", true}, {"Fx|OnlyRT", true}, {"DSPBased", true}};
    for (const Case& c : cases) {
        auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain());
        EXPECT_EQ(wrap(plugin, c.category)->queryFlag("isExternalEffect"), c.external) << c.category;
        // An unknown flag name answers false even for the categories that count as external.
        EXPECT_FALSE(wrap(plugin, c.category)->queryFlag("somethingElse"));
    }
}

// A plug-in whose bus values are as damaged as the test makes them: its busses answer no
// arrangement, so their channel counts come from the bus information.
class DamagedBusses final : public VstPlugGain
{
public:
    DamagedBusses(int32_t busses, int32_t channels) : busses_(busses), channels_(channels) {}

    // The direction is ignored, so inputs and outputs have the same count. Other media types have
    // no busses, which keeps the damage to the audio side.
    int32_t getBusCount(int32_t mediaType, int32_t) override { return mediaType == Vst::kAudio ? busses_ : 0; }
    tresult getBusInfo(int32_t, int32_t direction, int32_t, Vst::BusInfo& info) override
    {
        info.direction = direction;
        info.channelCount = channels_;
        return kResultOk;
    }
    tresult getBusArrangement(int32_t, int32_t, Vst::SpeakerArrangement&) override { return kResultFalse; }
    // Notes the counts without calling the base class and without touching a sample, so the cases
    // need neither a processing setup nor allocated shared buffers.
    tresult process(Vst::ProcessData& data) override
    {
        seenInputs = data.numInputs;
        seenOutputs = data.numOutputs;
        return kResultOk;
    }

    // The -1 tells a plug-in that was not called from one called with 0 busses, which is what the
    // refused cases expect.
    int32_t seenInputs = -1;
    int32_t seenOutputs = -1;

private:
    int32_t busses_;
    int32_t channels_;
};

// Bus and channel counts beyond what a plug-in can have are refused instead of sized into
// tables; the plug-in is then called with no busses at all.
TEST(VstAudioComponent, BusValuesBeyondTheBoundsAreRefused)
{
    // Each limit itself is taken and one more is refused. The INT32_MAX cases guard the arithmetic
    // as well: two busses of 2147483647 channels make 4294967294, more than an int32 holds.
    const struct
    {
        int32_t busses;
        int32_t channels;
        bool taken;
    } cases[] = {{2, 2, true},
                 {VstAudioComponent::kMaxBusses, 1, true},
                 {1, VstAudioComponent::kMaxBusChannels, true},
                 {VstAudioComponent::kMaxBusses + 1, 1, false},
                 {INT32_MAX, 2, false},
                 {1, VstAudioComponent::kMaxBusChannels + 1, false},
                 {2, INT32_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.busses << " busses of " << c.channels);
        auto plugin = IPtr<DamagedBusses>::adopt(new DamagedBusses(c.busses, c.channels));
        auto component = wrap(plugin);
        // Too many busses read as none, while too many channels leave the bus count as it is: one
        // bus of kMaxBusChannels + 1 channels still counts as 1, although its buffers are refused
        // below.
        EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput),
                  c.busses <= VstAudioComponent::kMaxBusses ? c.busses : 0);
        EXPECT_EQ(component->setBusBuffers(nullptr, nullptr), c.taken);
        EffectProcessBlock block;
        block.numSamples = kFrames;
        // Processing goes on after a refusal: the call succeeds and reaches the plug-in with no
        // busses.
        ASSERT_TRUE(component->process(block));
        EXPECT_EQ(plugin->seenInputs, c.taken ? c.busses : 0);
        EXPECT_EQ(plugin->seenOutputs, c.taken ? c.busses : 0);
    }
}

// A plug-in that answers the latency and tail the test gives it.
class ReportedLengths final : public VstPlugGain
{
public:
    explicit ReportedLengths(uint32_t samples) : samples_(samples) {}

    uint32_t getLatencySamples() override { return samples_; }
    uint32_t getTailSamples() override { return samples_; }

private:
    uint32_t samples_;
};

// A latency or tail beyond what an int32 holds is the most it holds, not its low 31 bits.
TEST(VstAudioComponent, LatenciesAndTailsBeyondAnInt32AreHeldToItsLargest)
{
    // INT32_MAX is the largest value passed on unchanged. Keeping the low 31 bits would turn
    // 0x80000000 into 0 and 0x80000005 into 5, so these two cases tell limiting from masking.
    // UINT32_MAX alone would not, as both give INT32_MAX.
    const struct
    {
        uint32_t reported;
        int32_t held;
    } cases[] = {{0, 0},
                 {5, 5},
                 {INT32_MAX, INT32_MAX},
                 {0x80000000u, INT32_MAX},
                 {0x80000005u, INT32_MAX},
                 {UINT32_MAX, INT32_MAX}};
    for (const auto& c : cases) {
        auto plugin = IPtr<ReportedLengths>::adopt(new ReportedLengths(c.reported));
        auto component = wrap(plugin);
        EXPECT_EQ(component->getLatencySamples(), c.held) << c.reported;
        EXPECT_EQ(component->getTailSamples(), c.held) << c.reported;
    }
}

// A plug-in with the offline extension that reports the counts the test gives it.
class CountingOffline final : public VstPlugGain, public Vst::IOfflineProcessor
{
public:
    // The offline interface is answered here first and everything else is left to the gain
    // plug-in. A null obj also goes to the base class, which keeps one place for that answer.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<Vst::IOfflineProcessor>(this, iid, obj))
            return kResultOk;
        return VstPlugGain::queryInterface(iid, obj);
    }
    // Both base classes declare addRef and release. Forwarding them to the gain plug-in gives the
    // object a single reference count, whichever interface pointer it is held by.
    uint32_t addRef() override { return VstPlugGain::addRef(); }
    uint32_t release() override { return VstPlugGain::release(); }

    float getOfflineRatio() override { return 1.0f; }
    tresult setOfflineSampleCount(int32_t) override { return kResultOk; }
    // Passes the counts on unchecked and leaves the buffers alone, so any limit seen by the caller
    // was applied by the component.
    tresult processVariable(Vst::ProcessData&, Vst::OfflineVariableRequest& request) override
    {
        request.consumed = consumed;
        request.produced = produced;
        return kResultOk;
    }

    int32_t consumed = 0;
    int32_t produced = 0;
};

// The counts of a variable-length call are the plug-in's answer: the caller gets them within
// what it fed (16 samples) and the room it gave (24 samples).
TEST(VstAudioComponent, OfflineCountsStayWithinTheCall)
{
    // Counts within the call pass unchanged, up to exactly 16 and 24. One above is cut back, 17 to
    // 16 and 25 to 24, and negative counts become 0.
    const struct
    {
        int32_t consumed, produced, heldConsumed, heldProduced;
    } cases[] = {{3, 5, 3, 5},   {16, 24, 16, 24}, {17, 25, 16, 24}, {INT32_MAX, INT32_MAX, 16, 24},
                 {-1, -7, 0, 0}, {INT32_MIN, INT32_MIN, 0, 0}};
    std::vector<float> input(16, 0.0f);
    std::vector<float> output(24, 0.0f);
    float* inputs[] = {input.data()};
    float* outputs[] = {output.data()};
    for (const auto& c : cases) {
        auto plugin = IPtr<CountingOffline>::adopt(new CountingOffline());
        plugin->consumed = c.consumed;
        plugin->produced = c.produced;
        auto component = wrap(plugin);
        Vst::OfflineVariableRequest request;
        request.inputs = inputs;
        request.outputs = outputs;
        // These two values are the limits the answer is held to, and they match the sizes of the
        // input and output vectors.
        request.inputSamples = 16;
        request.outputCapacity = 24;
        EffectProcessBlock block;
        ASSERT_TRUE(component->processOfflineVariable(request, 1, 1, block));
        // The counts are read from the request the caller passed in, so the component has to
        // correct them there and not in a copy.
        EXPECT_EQ(request.consumed, c.heldConsumed) << c.consumed;
        EXPECT_EQ(request.produced, c.heldProduced) << c.produced;
    }
}

} // namespace
} // namespace vorn
