// The built-in standard panner plug-in: its gain laws, bus layouts, ramps and block processing.
#include "vstaudioplug/vstplugpanner.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/onetimeprocedure.h"
#include "storage/fcomponentregistry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <xmmintrin.h>

namespace vorn {

namespace {

// Pans mono or stereo input with ramped gains, and copies other layouts or mixes them down to
// mono. updateRouting picks the routing from the channel counts and the stereo mode, and has to
// run after either changes. process calls beginBlock, which takes the parameters and any pending
// restart, and then panBus, which moves from the gains the last block reached (current1_ and
// current2_) to those of the present positions. gainsRouting_ remembers which routing those gains
// belong to, so that a change of mode can be ramped too. setupProcessing sets the ramp's length.
const FUID kPannerId = FUID::fromInts(0x44E1149E, 0xDB3E4387, 0xBDD827FE, 0xA3A39EE7);

// The speaker bits of a layout request.
constexpr Vst::SpeakerArrangement kLeft = 0x1;
constexpr Vst::SpeakerArrangement kRight = 0x2;
constexpr Vst::SpeakerArrangement kCentre = 0x4;
constexpr Vst::SpeakerArrangement kLfe = 0x8;
constexpr uint64_t kAllSilent = 0x7FFFF;

int32_t channelsOf(Vst::SpeakerArrangement mask)
{
    return __builtin_popcountll(mask);
}

CmObject* createPanner(CmObject*, FComponentDescription*)
{
    return new VstPlugPanner();
}

bool startStandardPanner()
{
    registerStandardPanner();
    return true;
}

OneTimeProcedure gStart(true, &startStandardPanner, "VstPlugPanner", 50);

void zero(float* channel, int32_t frames)
{
    std::memset(channel, 0, sizeof(float) * size_t(frames));
}

// Buffers may be shared between input and output; then the samples are already in place, and
// memcpy must not be given overlapping memory.
void copy(const float* from, float* to, int32_t frames)
{
    if (from != to)
        std::memcpy(to, from, sizeof(float) * size_t(frames));
}

// The change per sample that covers the distance in one ramp, reciprocal being 1 / ramp length.
// From 0.5 to 1 over 440 samples it is about 0.00114. A reciprocal of 0 makes every step 0, which
// the callers take as no ramp.
float stepTowards(float target, float current, double reciprocal)
{
    return static_cast<float>((double(target) - double(current)) * reciprocal);
}

// The steady loops work on four samples at a time (the release build does not vectorise loops
// of unknown length) and read each group before they write it, so an output may be its input, as
// the channel graph passes them; each sample takes the same products and sum as one at a time.
// From frame `from` on: out = in * gain.
void scale(const float* in, float* out, int32_t from, int32_t frames, float gain)
{
    // Unaligned loads and stores are used below, since neither the buffers nor the start frame
    // promise 16-byte alignment.
    const __m128 g = _mm_set1_ps(gain);
    int32_t i = from;
    // Ten frames from 0 are done as 0 to 3 and 4 to 7 here, and 8 and 9 in the loop after it.
    for (; i + 4 <= frames; i += 4)
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(in + i), g));
    for (; i < frames; ++i)
        out[i] = in[i] * gain;
}

// From frame `from` on: left = mono * gains.left, right = mono * gains.right.
void monoToStereo(const float* mono, float* left, float* right, int32_t from, int32_t frames,
                  VstPlugPanner::Gains gains)
{
    const __m128 l = _mm_set1_ps(gains.left);
    const __m128 r = _mm_set1_ps(gains.right);
    int32_t i = from;
    for (; i + 4 <= frames; i += 4) {
        // Loaded once, before either store: left may be the mono buffer itself, and the right side
        // still needs the old samples.
        const __m128 x = _mm_loadu_ps(mono + i);
        _mm_storeu_ps(left + i, _mm_mul_ps(x, l));
        _mm_storeu_ps(right + i, _mm_mul_ps(x, r));
    }
    for (; i < frames; ++i) {
        const float x = mono[i];
        left[i] = x * gains.left;
        right[i] = x * gains.right;
    }
}

// From frame `from` on: left = a * one.left + b * two.left, right = a * one.right + b * two.right.
void mixStereo(const float* a, const float* b, float* left, float* right, int32_t from, int32_t frames,
               VstPlugPanner::Gains one, VstPlugPanner::Gains two)
{
    const __m128 l1 = _mm_set1_ps(one.left);
    const __m128 r1 = _mm_set1_ps(one.right);
    const __m128 l2 = _mm_set1_ps(two.left);
    const __m128 r2 = _mm_set1_ps(two.right);
    int32_t i = from;
    for (; i + 4 <= frames; i += 4) {
        // Both inputs are loaded before the first store, because left and right may be the very
        // buffers a and b.
        const __m128 x = _mm_loadu_ps(a + i);
        const __m128 y = _mm_loadu_ps(b + i);
        _mm_storeu_ps(left + i, _mm_add_ps(_mm_mul_ps(x, l1), _mm_mul_ps(y, l2)));
        _mm_storeu_ps(right + i, _mm_add_ps(_mm_mul_ps(x, r1), _mm_mul_ps(y, r2)));
    }
    for (; i < frames; ++i) {
        const float x = a[i];
        const float y = b[i];
        left[i] = x * one.left + y * two.left;
        right[i] = x * one.right + y * two.right;
    }
}

// From frame `from` on: mono = left * gains.left + right * gains.right.
void stereoToMono(const float* left, const float* right, float* mono, int32_t from, int32_t frames,
                  VstPlugPanner::Gains gains)
{
    const __m128 l = _mm_set1_ps(gains.left);
    const __m128 r = _mm_set1_ps(gains.right);
    int32_t i = from;
    for (; i + 4 <= frames; i += 4) {
        const __m128 x = _mm_loadu_ps(left + i);
        const __m128 y = _mm_loadu_ps(right + i);
        _mm_storeu_ps(mono + i, _mm_add_ps(_mm_mul_ps(x, l), _mm_mul_ps(y, r)));
    }
    for (; i < frames; ++i)
        mono[i] = left[i] * gains.left + right[i] * gains.right;
}

// out = in times a gain that moves by step per sample over the ramp, then holds the target.
void rampedGain(const float* in, float* out, int32_t frames, int32_t ramp, float gain, float step, float target)
{
    int32_t i = 0;
    // The added steps gather rounding error, so the frames after the ramp use the exact target and
    // not the sum reached here. With a ramp of 0 the whole block goes straight to the target.
    for (; i < ramp; ++i) {
        out[i] = in[i] * gain;
        gain += step;
    }
    scale(in, out, i, frames, target);
}

// The integer part of x for a code from 0 to last; an x far beyond the codes, or no number, is
// held just outside them (-1 or last + 1), where it keeps its meaning and fits an int32.
int32_t codeOf(double x, int32_t last)
{
    // Negated so that NaN is caught too. Values between -1 and 0 pass and are cut to 0 by the
    // cast, so -0.3 is still code 0.
    if (!(x > -1.0))
        return -1;
    // Tested before the cast, since converting a double too large for an int32 is undefined. With
    // last 4, 4.5 gives 4, while 5 and anything above give 5.
    if (x >= double(last) + 1.0)
        return last + 1;
    return static_cast<int32_t>(x);
}

// The four bytes of a 32-bit word, least significant first, whatever the machine's order.
void putWord(uint8_t* bytes, uint32_t word)
{
    for (int32_t i = 0; i < 4; ++i)
        bytes[i] = uint8_t(word >> (8 * i));
}

// The inverse of putWord. Each byte is widened to unsigned first, so that shifting the top one by
// 24 cannot run into a sign bit.
uint32_t wordAt(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

bool registerStandardPanner()
{
    FComponentRegistry& registry = FComponentRegistry::instance();
    if (registry.findByID(kPannerId))
        return true;
    return registry.registerClass(Vst::kAudioModuleClass, "Standard Panner", kManyInstances, &createPanner, &kPannerId);
}

const FUID& VstPlugPanner::classId()
{
    return kPannerId;
}

VstPlugPanner::Gains VstPlugPanner::positionGains(int32_t routing, int32_t panLaw, float position)
{
    // Law 4 takes a cosine and sine pair, whose squares add up to 1: both gains are about 0.7071
    // at 0.5. The balance routing does not use it and goes on to the linear gains below.
    if (panLaw == 4 && routing != kBalance) {
        const auto angle = static_cast<float>(static_cast<double>(position) * std::numbers::pi / 2.0);
        return {std::cos(angle), std::sin(angle)};
    }
    // A narrow band around 0.5 counts as the exact centre, so a position a rounding error away
    // still gets the centre gains. NaN fails both tests and is treated as the centre as well.
    const bool below = position < 0.4999f;
    const bool above = position > 0.5001f;
    // The centre gain g, 2g, 2(1 - g) and 2g - 1, as 32-bit constants.
    struct Law
    {
        float centre, twice, twiceRest, twiceLessOne;
    };
    // The row is the pan law. At 0.5 both linear pieces meet the centre gain: in row 1, 1 - 0.5858
    // * 0.5 and 1.4142 * 0.5 are both 0.7071.
    static constexpr Law kLaws[] = {
        {0.5f, 1.0f, 1.0f, 0.0f},
        {0.70710677f, 1.4142135f, 0.5857864f, 0.41421354f},
        {1.0f, 2.0f, 0.0f, 1.0f},
        {0.59460354f, 1.1892071f, 0.8107929f, 0.18920708f},
    };
    // Balance keeps one side at full gain and lowers the other: position 0.25 gives 1 and 0.5. Law
    // 2 has the same gains, and a law outside 0 to 4 falls back to them, so the table is not
    // indexed out of range.
    if (routing == kBalance || panLaw < 0 || panLaw > 3 || panLaw == 2) {
        if (below)
            return {1.0f, 2.0f * position};
        if (above)
            return {2.0f * (1.0f - position), 1.0f};
        return {1.0f, 1.0f};
    }
    const Law& law = kLaws[panLaw];
    // In law 0, position 0.25 gives 0.75 and 0.25; position 0 gives 1 and 0 in every row.
    if (below)
        return {1.0f - law.twiceRest * position, law.twice * position};
    if (above)
        return {law.twice * (1.0f - position), law.twiceLessOne + law.twiceRest * position};
    return {law.centre, law.centre};
}

// The stereo mode matters only for two channels into two; every other pair is settled by the
// counts alone. A side without channels gives kIdle, for which panBus writes nothing.
int32_t VstPlugPanner::routingFor(int32_t inputChannels, int32_t outputChannels, int32_t stereoMode)
{
    if (inputChannels < 1 || outputChannels < 1)
        return kIdle;
    if (inputChannels == 1)
        return outputChannels == 1 ? kMonoCopy : outputChannels == 2 ? kMonoToStereo : kMultiCopy;
    // A mode that names no stereo panner writes nothing.
    if (inputChannels == 2 && outputChannels == 2)
        return stereoMode >= kDual && stereoMode <= kBalance ? stereoMode : kIdle;
    if (inputChannels == 2)
        return outputChannels == 1 ? kStereoToMono : kMultiCopy;
    return outputChannels == 1 ? kDownmixToMono : kMultiCopy;
}

// Stores five words in a fixed byte order, the positions as the bit patterns of their floats, so
// they read back exactly. A stream that takes fewer bytes counts as a failure.
bool VstPlugPanner::writeState(IBStream& stream, const State& state)
{
    uint8_t bytes[kStateSize];
    putWord(bytes, std::bit_cast<uint32_t>(state.position1));
    putWord(bytes + 4, std::bit_cast<uint32_t>(state.position2));
    putWord(bytes + 8, uint32_t(state.panLaw));
    putWord(bytes + 12, uint32_t(state.stereoMode));
    putWord(bytes + 16, uint32_t(state.bypass));
    int32_t written = 0;
    return stream.write(bytes, kStateSize, &written) == kResultOk && written == kStateSize;
}

// Gives a state even when the stream is short: eight bytes yield both positions and 0 for the law,
// the mode and the bypass. Judging the values is left to isUsableState.
VstPlugPanner::State VstPlugPanner::readState(IBStream& stream)
{
    // Bytes past what the stream holds stay 0.
    uint8_t bytes[kStateSize] = {};
    stream.read(bytes, kStateSize, nullptr);
    State state;
    state.position1 = std::bit_cast<float>(wordAt(bytes));
    state.position2 = std::bit_cast<float>(wordAt(bytes + 4));
    state.panLaw = int32_t(wordAt(bytes + 8));
    state.stereoMode = int32_t(wordAt(bytes + 12));
    state.bypass = int32_t(wordAt(bytes + 16));
    return state;
}

bool VstPlugPanner::isUsableState(const State& state)
{
    // Written so that a NaN position fails.
    const auto isPosition = [](float x) { return x >= 0.0f && x <= 1.0f; };
    // The codes codeOf returns for values out of range, such as -1 or 5 for the law, fail here.
    return isPosition(state.position1) && isPosition(state.position2) && state.panLaw >= 0 && state.panLaw <= 4 &&
           state.stereoMode >= kDual && state.stereoMode <= kBalance && (state.bypass == 0 || state.bypass == 1);
}

tresult VstPlugPanner::getState(IBStream* stream)
{
    if (!stream)
        return kInvalidArgument;
    return writeState(*stream, {position1_, position2_, panLaw_, stereoMode_, bypass_}) ? kResultOk : kResultFalse;
}

tresult VstPlugPanner::setState(IBStream* stream)
{
    if (!stream)
        return kInvalidArgument;
    const State state = readState(*stream);
    position1_ = state.position1;
    position2_ = state.position2;
    panLaw_ = state.panLaw;
    stereoMode_ = state.stereoMode;
    bypass_ = state.bypass;
    // Has to follow the new stereo mode, which the routing depends on. The current gains stay as
    // they were, so the next block starts from them.
    updateRouting();
    return kResultOk;
}

VstPlugPanner::VstPlugPanner()
{
    inputs_.push_back({kLeft | kRight, Vst::kMain, true});
    outputs_.push_back({kLeft | kRight, Vst::kMain, true});
    updateRouting();
}

// Derives routing_ from the first bus on each side; an arrangement of 0 has no channels and gives
// kIdle. panBus works by routing_ alone and does not look at the arrangements.
void VstPlugPanner::updateRouting()
{
    const int32_t in = inputs_.empty() ? 0 : channelsOf(inputs_[0].arrangement);
    const int32_t out = outputs_.empty() ? 0 : channelsOf(outputs_[0].arrangement);
    routing_ = routingFor(in, out, stereoMode_);
    noteChange();
}

tresult VstPlugPanner::setBusArrangements(Vst::SpeakerArrangement* inputs, int32_t numIns,
                                          Vst::SpeakerArrangement* outputs, int32_t numOuts)
{
    // Refuses before touching anything. An absent bus is allowed and becomes an empty arrangement
    // below.
    if (numIns > 1 || numOuts > 1 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kResultFalse;
    tresult answer = kResultOk;
    Vst::SpeakerArrangement input = numIns > 0 ? inputs[0] : 0;
    Vst::SpeakerArrangement output = numOuts > 0 ? outputs[0] : 0;
    // A mono input narrows the output it is asked for. Centre, left and right, or centre and LFE
    // stay as they are. Any other layout with a centre becomes the centre alone, so 0x3F turns
    // into 0x4. One without a centre keeps only its left and right bits, so 0x33 turns into 0x3;
    // if it has neither, it stays unchanged.
    if (numIns == 1 && numOuts == 1 && channelsOf(input) == 1) {
        if (output == kCentre || output == (kLeft | kRight)) {
        } else if ((output & kCentre) && output != (kCentre | kLfe)) {
            output = kCentre;
            answer = kResultFalse;
        } else if (output != (kCentre | kLfe)) {
            const Vst::SpeakerArrangement sides = output & (kLeft | kRight);
            if (sides != 0) {
                answer = sides != output ? kResultFalse : kResultOk;
                output = sides;
            }
        }
        // Written back so that the caller can read what was chosen. With kResultFalse from here
        // on, the narrowed layout is still the one in force.
        outputs[0] = output;
    }
    inputs_[0].arrangement = input;
    outputs_[0].arrangement = output;
    updateRouting();
    return answer;
}

tresult VstPlugPanner::setupProcessing(const Vst::ProcessSetup& setup)
{
    if (setup.sampleRate > 0.0) {
        // The ramp lasts as long as the largest block, but at most 10 ms, cut down to a multiple
        // of four samples. At 44100 Hz with blocks of 512 (about 11.6 ms) the cap gives 441, and
        // the mask makes it 440. A sample rate of 0 keeps the earlier ramp.
        const double blockMs = double(setup.maxSamplesPerBlock) * 1000.0 / setup.sampleRate;
        const auto length = static_cast<int32_t>(setup.sampleRate * std::min(blockMs, 10.0) / 1000.0);
        rampLength_ = std::max(length, 0) & ~3;
        // A block shorter than four samples has no ramp: the gains land at once.
        rampReciprocal_ = rampLength_ > 0 ? 1.0 / double(rampLength_) : 0.0;
        noteChange();
    }
    return VstPlugBuiltIn::setupProcessing(setup);
}

tresult VstPlugPanner::setProcessing(bool state)
{
    if (state) {
        // Only a flag is set here; the gains are reset by beginBlock at the start of the next
        // block, once that block's parameters are in.
        restart_ = true;
        noteChange();
    }
    return VstPlugBuiltIn::setProcessing(state);
}

// Sets the gains to those of the positions at once, whether switched on or off, and marks them as
// belonging to the present routing, so no ramp from older gains or an older mode follows.
// beginBlock uses it for the restart.
tresult VstPlugPanner::setActive(bool state)
{
    current1_ = gainsOf(position1_);
    current2_ = gainsOf(position2_);
    gainsRouting_ = routing_;
    noteChange();
    return VstPlugBuiltIn::setActive(state);
}

void VstPlugPanner::applyParameters(Vst::IParameterChanges* changes)
{
    const int32_t count = changes ? changes->getParameterCount() : 0;
    for (int32_t q = 0; q < count; ++q) {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        int32_t offset = 0;
        Vst::ParamValue value = 0.0;
        // The last point stands for the whole block, and the ramp smooths the change. An empty
        // queue asks for point -1, which VstParamValueQueue refuses, and the queue is skipped.
        if (!queue || queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
            continue;
        switch (queue->getParameterId()) {
        case kPanParameter:
            position1_ = static_cast<float>(value);
            break;
        case kPan2Parameter:
            position2_ = static_cast<float>(value);
            break;
        case kPanLawParameter:
            // Rounds to the nearest of five laws: 0.5 becomes 2.5 and so law 2, and 1 becomes 4.5
            // and so law 4.
            panLaw_ = codeOf(value * 4.0 + 0.5, 4);
            break;
        case kBypassParameter:
            // Not rounded, unlike the other codes: 0.7 is still 0, and the bypass is on only from
            // 1.
            bypass_ = codeOf(value, 1);
            break;
        case kStereoModeParameter:
            stereoMode_ = codeOf(value * 2.0 + 0.5, kBalance);
            // The mode is part of the routing choice. A code that names no mode leads to kIdle for
            // stereo into stereo.
            updateRouting();
            break;
        default:
            break;
        }
    }
    if (count > 0)
        noteChange();
}

tresult VstPlugPanner::process(Vst::ProcessData& data)
{
    // Runs even when there are no samples or busses, so that parameters sent alone are not lost.
    beginBlock(data.inputParameterChanges);
    if (data.numSamples > 0 && data.numInputs >= 1 && data.numOutputs >= 1 && data.inputs && data.outputs) {
        const Vst::AudioBusBuffers& in = data.inputs[0];
        Vst::AudioBusBuffers& out = data.outputs[0];
        out.silenceFlags = panBus(in.channelBuffers32, in.numChannels, in.silenceFlags, out.channelBuffers32,
                                  out.numChannels, data.numSamples);
    }
    return kResultOk;
}

void VstPlugPanner::beginBlock(Vst::IParameterChanges* changes)
{
    // The direct path hands none in the usual block.
    if (changes)
        applyParameters(changes);
    // After the parameters on purpose: the first block then starts at the new positions, with no
    // ramp from the old ones.
    if (restart_) {
        setActive(true);
        restart_ = false;
    }
}

bool VstPlugPanner::heldBalance(Gains& gains) const
{
    // gainsRouting_ has to agree as well: after a switch from a split mode panBus still has to
    // ramp four gains, which a single pair cannot describe. The caller's gains are written only
    // when the answer is true.
    if (routing_ != kBalance || gainsRouting_ != kBalance || inputs_[0].arrangement != (kLeft | kRight) ||
        outputs_[0].arrangement != (kLeft | kRight))
        return false;
    // What panBus would reach and ramp from: a block whose steps are both 0 scales by its
    // targets alone.
    const Gains target = gainsOf(bypass_ > 0 ? 0.5f : position1_);
    if (stepTowards(target.left, current1_.left, rampReciprocal_) != 0.0f ||
        stepTowards(target.right, current1_.right, rampReciprocal_) != 0.0f)
        return false;
    gains = target;
    return true;
}

uint64_t VstPlugPanner::panBus(float* const* src, int32_t inChannels, uint64_t inSilence, float* const* dst,
                               int32_t outChannels, int32_t frames)
{
    countProcessCall();
    const bool silent = inSilence != 0;
    switch (routing_) {
    case kMonoCopy:
        if (inChannels > 0 && outChannels > 0 && dst[0] != src[0])
            (inSilence & 1) ? zero(dst[0], frames) : copy(src[0], dst[0], frames);
        return inSilence;
    case kMultiCopy:
        for (int32_t c = 0; c < outChannels; ++c) {
            if (c >= inChannels)
                zero(dst[c], frames);
            else if (dst[c] != src[c])
                silent ? zero(dst[c], frames) : copy(src[c], dst[c], frames);
        }
        return silent ? kAllSilent : 0;
    case kDownmixToMono: {
        if (outChannels < 1)
            return 0;
        // The silence flags are one 64-bit word, and shifting it by 64 or more would be undefined.
        const int32_t count = std::min(inChannels, 64);
        bool sound = false;
        // One channel whose flag is clear is enough to mix: with three channels, flags 0x3 still
        // leave channel 2 to be heard.
        for (int32_t c = 0; c < count; ++c)
            sound = sound || ((inSilence >> c) & 1) == 0;
        if (!sound || count < 1) {
            zero(dst[0], frames);
            return kAllSilent;
        }
        // The result is the average, so four channels are each scaled by 0.25. The sum is complete
        // before the store, as dst[0] may be src[0].
        const float scale = 1.0f / float(count);
        for (int32_t i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (int32_t c = 0; c < count; ++c)
                sum += src[c][i];
            dst[0][i] = sum * scale;
        }
        return 0;
    }
    case kDual:
    case kCombined:
    case kBalance:
    case kMonoToStereo:
    case kStereoToMono:
        break;
    // kIdle ends here: the output buffers are left as they are and no channel is reported silent.
    default:
        return 0;
    }
    const bool splitStereo = routing_ == kDual || routing_ == kCombined;
    // Read before gainsRouting_ is overwritten below, as the balance case needs to know which mode
    // the last gains came from.
    const bool splitGains = gainsRouting_ == kDual || gainsRouting_ == kCombined;
    // A switch from the balance law to a split mode: the sides' gains are what each input fed
    // its own side, and neither fed the other.
    if (splitStereo && gainsRouting_ == kBalance) {
        // current2_ has to take the right gain before it is cleared. Balance gains of 1 and 0.5
        // become 1 and 0 for the first input, 0 and 0.5 for the second, which sounds the same as
        // before.
        current2_ = {0.0f, current1_.right};
        current1_.right = 0.0f;
    }
    gainsRouting_ = routing_;
    // Bypass is a target like any other, so it is ramped in and out. In a split mode the first
    // input goes to position 0 and the second, further down, to 1, so each feeds its own side; the
    // other routings go to the centre.
    const Gains target1 = gainsOf(bypass_ > 0 ? (splitStereo ? 0.0f : 0.5f) : position1_);
    const float stepL1 = stepTowards(target1.left, current1_.left, rampReciprocal_);
    const float stepR1 = stepTowards(target1.right, current1_.right, rampReciprocal_);
    const uint64_t outSilence = silent ? kAllSilent : 0;
    const int32_t ramp = std::min(rampLength_, frames);
    const int32_t needIn = routing_ == kMonoToStereo ? 1 : 2;
    const int32_t needOut = routing_ == kStereoToMono ? 1 : 2;
    // Too few buffers for the routing: nothing is written, but the first pair of gains still moves
    // on to its target.
    if (inChannels < needIn || outChannels < needOut) {
        current1_ = target1;
        return outSilence;
    }
    switch (routing_) {
    case kMonoToStereo: {
        if (silent) {
            zero(dst[0], frames);
            zero(dst[1], frames);
            break;
        }
        float left = current1_.left;
        float right = current1_.right;
        int32_t i = 0;
        if (stepL1 != 0.0f || stepR1 != 0.0f) {
            for (; i < ramp; ++i) {
                const float x = src[0][i];
                dst[0][i] = x * left;
                dst[1][i] = x * right;
                left += stepL1;
                right += stepR1;
            }
        }
        // Continues where the ramp stopped, or from frame 0 when neither gain moves.
        monoToStereo(src[0], dst[0], dst[1], i, frames, target1);
        break;
    }
    case kStereoToMono: {
        if (silent) {
            zero(dst[0], frames);
            break;
        }
        float left = current1_.left;
        float right = current1_.right;
        int32_t i = 0;
        if (stepL1 != 0.0f || stepR1 != 0.0f) {
            for (; i < ramp; ++i) {
                dst[0][i] = src[0][i] * left + src[1][i] * right;
                left += stepL1;
                right += stepR1;
            }
        }
        stereoToMono(src[0], src[1], dst[0], i, frames, target1);
        break;
    }
    case kBalance:
        if (silent) {
            zero(dst[0], frames);
            zero(dst[1], frames);
            break;
        }
        // A switch from a split mode: this block ramps the four gains the last one played to
        // the balance law's, in which each input feeds its own side alone.
        if (splitGains) {
            // Balance written as four gains: the first input feeds only the left, the second only
            // the right.
            mixRamped(src, dst, frames, {target1.left, 0.0f}, {0.0f, target1.right});
            break;
        }
        // Skipped only when the gain is a steady 1 and the buffer is shared, as the samples are
        // then already right. With separate buffers a gain of 1 still has to run, since it does
        // the copying.
        if (target1.left != 1.0f || stepL1 != 0.0f || src[0] != dst[0])
            rampedGain(src[0], dst[0], frames, stepL1 != 0.0f ? ramp : 0, current1_.left, stepL1, target1.left);
        if (target1.right != 1.0f || stepR1 != 0.0f || src[1] != dst[1])
            rampedGain(src[1], dst[1], frames, stepR1 != 0.0f ? ramp : 0, current1_.right, stepR1, target1.right);
        break;
    default: {
        if (silent) {
            zero(dst[0], frames);
            zero(dst[1], frames);
            break;
        }
        mixRamped(src, dst, frames, target1, gainsOf(bypass_ > 0 ? 1.0f : position2_));
        break;
    }
    }
    // The next block ramps from here. It has to come last, since the cases above and mixRamped
    // still read the old gains.
    current1_ = target1;
    return outSilence;
}

// Ramps the gains of both inputs and stores current2_ itself, but leaves current1_ to panBus,
// which sets it afterwards.
void VstPlugPanner::mixRamped(float* const* src, float* const* dst, int32_t frames, Gains target1, Gains target2)
{
    const float stepL1 = stepTowards(target1.left, current1_.left, rampReciprocal_);
    const float stepR1 = stepTowards(target1.right, current1_.right, rampReciprocal_);
    const float stepL2 = stepTowards(target2.left, current2_.left, rampReciprocal_);
    const float stepR2 = stepTowards(target2.right, current2_.right, rampReciprocal_);
    float l1 = current1_.left;
    float r1 = current1_.right;
    float l2 = current2_.left;
    float r2 = current2_.right;
    int32_t i = 0;
    // One moving gain is enough to ramp all four; those with a step of 0 simply hold their value.
    if (stepL1 != 0.0f || stepR1 != 0.0f || stepL2 != 0.0f || stepR2 != 0.0f) {
        for (const int32_t ramp = std::min(rampLength_, frames); i < ramp; ++i) {
            // Both inputs are read before either output is written, since the outputs may be the
            // same buffers.
            const float a = src[0][i];
            const float b = src[1][i];
            dst[0][i] = a * l1 + b * l2;
            dst[1][i] = a * r1 + b * r2;
            l1 += stepL1;
            r1 += stepR1;
            l2 += stepL2;
            r2 += stepR2;
        }
    }
    mixStereo(src[0], src[1], dst[0], dst[1], i, frames, target1, target2);
    current2_ = target2;
}

} // namespace vorn
