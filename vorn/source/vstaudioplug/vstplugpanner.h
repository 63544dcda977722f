// VstPlugPanner, the built-in standard panner plug-in: pans a mono or stereo signal into a mono
// or stereo output under five pan laws and three stereo modes, ramping every gain change, and
// passes multichannel signals through; and the gains of a pan position that the mixer's panner
// shares with it.
#pragma once

#include "vstaudioplug/vstplugbuiltin.h"

#include <atomic>
#include <cstdint>

namespace vorn {

// Parameter ids: 0 pan position 1, 3 pan position 2, 13 pan law (normalized law / 4), 100 bypass,
// 101 stereo mode (normalized mode / 2). Set-up calls come from a control thread while the
// plug-in is not processed; process runs on one real-time thread and allocates nothing.
class VstPlugPanner : public VstPlugBuiltIn
{
public:
    VORN_DECLARE_TYPE(VstPlugPanner, VstPlugBuiltIn)

    static const FUID& classId();

    static constexpr Vst::ParamID kPanParameter = 0;
    static constexpr Vst::ParamID kPan2Parameter = 3;
    static constexpr Vst::ParamID kPanLawParameter = 13;
    static constexpr Vst::ParamID kBypassParameter = 100;
    static constexpr Vst::ParamID kStereoModeParameter = 101;

    // Routing codes: the stereo modes 0 dual, 1 combined, 2 balance; 3 idle (nothing written),
    // 4 mono to stereo, 6 mono copy, 7 multichannel copy, 8 stereo to mono, 9 downmix to mono.
    enum Routing : int32_t
    {
        kDual = 0,
        kCombined = 1,
        kBalance = 2,
        kIdle = 3,
        kMonoToStereo = 4,
        kMonoCopy = 6,
        kMultiCopy = 7,
        kStereoToMono = 8,
        kDownmixToMono = 9,
    };

    struct Gains
    {
        float left;
        float right;
    };
    // The left and right gains of a normalized position (0 hard left, 0.5 centre, 1 hard right)
    // under a routing code and a pan law (0 "-6dB", 1 "-3dB", 2 "0dB", 3 "-4.5dB", 4 equal
    // power); the balance routing and unknown laws take the 0 dB balance law. Any thread.
    static Gains positionGains(int32_t routing, int32_t panLaw, float position);
    // The routing code of the channel counts of input and output bus 0 under a stereo mode; a
    // stereo input and output under a mode outside 0 to 2 are idle.
    static int32_t routingFor(int32_t inputChannels, int32_t outputChannels, int32_t stereoMode);

    // The state the panner keeps: 20 bytes, little-endian, no header: position 1 and 2 (float),
    // pan law, stereo mode and bypass (int32).
    struct State
    {
        float position1 = 0.0f;
        float position2 = 0.0f;
        int32_t panLaw = 0;
        int32_t stereoMode = 0;
        int32_t bypass = 0;
    };
    static constexpr int32_t kStateSize = 20;
    // False when the stream took fewer than the 20 bytes.
    static bool writeState(IBStream& stream, const State& state);
    // A field the stream cannot supply reads as 0.
    static State readState(IBStream& stream);
    // Positions from 0 to 1, a pan law from 0 to 4, a stereo mode from 0 to 2, bypass 0 or 1: a
    // state that the panner can take as it is.
    static bool isUsableState(const State& state);

    // Stereo in and out; positions 0.5, law 1 (-3 dB), balance, not bypassed, a ramp of 440
    // samples, all gains 0.5.
    VstPlugPanner();

    // One bus each side. A mono input takes a centre or stereo output; any other output is cut
    // down to its centre (when it has one, other than centre with LFE) or its left and right
    // speakers, answering kResultFalse when that changed the request.
    tresult setBusArrangements(Vst::SpeakerArrangement* inputs, int32_t numIns, Vst::SpeakerArrangement* outputs,
                               int32_t numOuts) override;
    // The ramp: the block's length, at most 10 ms, in whole groups of four samples.
    tresult setupProcessing(const Vst::ProcessSetup& setup) override;
    // On: the next block starts at its target gains without a ramp.
    tresult setProcessing(bool state) override;
    // The gains jump to those of the positions (bypass is not considered).
    tresult setActive(bool state) override;
    // beginBlock with the call's changes, then panBus over bus 0 of each side.
    tresult process(Vst::ProcessData& data) override;

    // The host's direct path runs the panner in its own block program without a processing
    // call, by the same steps process takes; all three run on the processing thread. The
    // block's parameter changes (or none) apply, and a pending restart lands the gains.
    void beginBlock(Vst::IParameterChanges* changes);
    // After beginBlock: true for a stereo balance block that would not ramp, with the two gains
    // panBus would scale its sides by; false for any other block, which panBus runs.
    bool heldBalance(Gains& gains) const;
    // Such a block, scaled by the caller itself, is taken as panBus would take it: the gains
    // land and the call counts.
    void takeHeldBalance(const Gains& gains)
    {
        countProcessCall();
        current1_ = gains;
    }
    // Counted up (release) by every change of what heldBalance reads: a parameter change a
    // block applied, a restart, and the set-up, bus, activation and state calls. A caller that
    // read the same count (acquire) before two blocks, with the gains held between them, gets
    // the same answer from heldBalance for both. Any thread.
    uint32_t countChanges() const { return changes_.load(std::memory_order_acquire); }
    // The first and the last of the fields a block reads (the positions, the gains, the change
    // count), for a caller that asks for their lines ahead of the block.
    const void* firstBlockField() const { return &position1_; }
    const void* lastBlockField() const { return &changes_; }
    // After beginBlock: frames samples of the input channels (inSilence nonzero: silent) panned
    // into the output channels; answers the output's silence flags. src and dst may be the
    // same buffers.
    uint64_t panBus(float* const* src, int32_t inChannels, uint64_t inSilence, float* const* dst, int32_t outChannels,
                    int32_t frames);
    // Null answers kInvalidArgument. setState recomputes the routing and leaves the gains to the
    // next block or activation.
    tresult getState(IBStream* stream) override;
    tresult setState(IBStream* stream) override;

    int32_t getRouting() const { return routing_; }
    int32_t getRampLength() const { return rampLength_; }
    float getPosition() const { return position1_; }
    float getPosition2() const { return position2_; }
    int32_t getPanLaw() const { return panLaw_; }
    int32_t getStereoMode() const { return stereoMode_; }
    bool isBypassed() const { return bypass_ > 0; }

protected:
    ~VstPlugPanner() override = default;

private:
    void updateRouting();
    void noteChange() { changes_.fetch_add(1, std::memory_order_release); }
    void applyParameters(Vst::IParameterChanges* changes);
    // Both inputs into both sides (src and dst two channels each), the four gains ramped from
    // the current ones to the targets; current2_ lands on target2, current1_ is the caller's.
    void mixRamped(float* const* src, float* const* dst, int32_t frames, Gains target1, Gains target2);
    // The target gains of a position under the present routing and law.
    Gains gainsOf(float position) const { return positionGains(routing_, panLaw_, position); }

    float position1_ = 0.5f;
    float position2_ = 0.5f;
    int32_t panLaw_ = 1;
    int32_t stereoMode_ = kBalance;
    int32_t bypass_ = 0;
    int32_t routing_ = kBalance;
    int32_t rampLength_ = 440;
    double rampReciprocal_ = 1.0 / 440.0;
    Gains current1_ = {0.5f, 0.5f};
    Gains current2_ = {0.5f, 0.5f};
    // The routing the current gains were reached under: the balance law keeps one gain per side
    // in current1_, the split modes the two sides each input feeds in current1_ and current2_.
    int32_t gainsRouting_ = kBalance;
    bool restart_ = false;
    std::atomic<uint32_t> changes_{0};
};

// Registers the panner under "Audio Module Class" as "Standard Panner" in the program's component
// registry; the start procedure "VstPlugPanner" (priority 50) calls it. False when refused.
bool registerStandardPanner();

} // namespace vorn
