// deinterleaveToArrangement: the plain, widening, stereo-to-mono and speaker-mapping cases.
#include "vstprocessor/deinterleavetoarrangement.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "vstmixer/vstmixerdevice.h"

#include <algorithm>

namespace vorn {

namespace {

// Channel channel of every frame (stride samples apart) into out, scaled.
void takeChannel(int32_t frames, const float* source, int32_t stride, int32_t channel, float* out, float gain)
{
    // Starting at the channel's first sample, each step of stride lands on the same channel of the
    // next frame.
    const float* in = source + channel;
    if (gain == 1.0f) {
        // The index is widened before the multiplication, since frames times channels can exceed
        // 32 bits in a long block.
        for (int32_t i = 0; i < frames; ++i)
            out[i] = in[static_cast<int64_t>(i) * stride];
    } else {
        for (int32_t i = 0; i < frames; ++i)
            out[i] = in[static_cast<int64_t>(i) * stride] * gain;
    }
}

void silence(int32_t frames, float* out)
{
    std::fill(out, out + frames, 0.0f);
}

} // namespace

void deinterleaveToArrangement(int32_t frames, const float* source, const ASpeakerArrangement& sourceArrangement,
                               float* const* destination, const ASpeakerArrangement& destinationArrangement,
                               int32_t destinationOffset, float mixGain)
{
    if (frames <= 0 || !source || !destination)
        return;
    const int32_t sourceCount = sourceArrangement.countSpeakers();
    const int32_t destinationCount = destinationArrangement.countSpeakers();
    // The pointers are checked before the first write, so one missing channel leaves the whole
    // destination untouched instead of half filled.
    for (int32_t k = 0; k < destinationCount; ++k)
        if (!destination[k])
            return;
    const auto out = [&](int32_t k) { return destination[k] + destinationOffset; };

    // Only the counts are compared: two arrangements of the same size are copied by index even
    // where their speakers differ.
    if (sourceCount == destinationCount) {
        for (int32_t k = 0; k < destinationCount; ++k)
            takeChannel(frames, source, sourceCount, k, out(k), 1.0f);
        return;
    }
    if (sourceCount < destinationCount) {
        // A source without speakers also comes this way: nothing is copied and the silence starts
        // at channel 0.
        int32_t firstSilent = sourceCount;
        if (sourceCount == 1) {
            takeChannel(frames, source, 1, 0, out(0), mixGain);
            // Channel 1 exists, because the destination has more speakers than the one of the
            // source. The copy takes samples that are already scaled.
            std::copy(out(0), out(0) + frames, out(1));
            firstSilent = 2;
        } else {
            for (int32_t k = 0; k < sourceCount; ++k)
                takeChannel(frames, source, sourceCount, k, out(k), 1.0f);
        }
        for (int32_t k = firstSilent; k < destinationCount; ++k)
            silence(frames, out(k));
        return;
    }
    if (sourceCount == 2 && destinationCount == 1) {
        float* mono = out(0);
        // With a mixGain of 0.5, samples 0.4 and 0.2 give 0.3.
        for (int32_t i = 0; i < frames; ++i)
            mono[i] = (source[2 * static_cast<int64_t>(i)] + source[2 * static_cast<int64_t>(i) + 1]) * mixGain;
        return;
    }
    for (int32_t k = 0; k < destinationCount; ++k) {
        // The match goes by speaker type, so the channel order may differ between the two sides.
        // Source speakers the destination lacks are dropped, not mixed in.
        const int32_t from = sourceArrangement.indexOfSpeaker(destinationArrangement.getSpeakerType(k));
        if (from < 0)
            silence(frames, out(k));
        else
            takeChannel(frames, source, sourceCount, from, out(k), 1.0f);
    }
}

void deinterleaveToArrangement(int32_t frames, const float* source, const ASpeakerArrangement& sourceArrangement,
                               float* const* destination, const ASpeakerArrangement& destinationArrangement,
                               int32_t destinationOffset)
{
    const VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    // The gain is fetched once, before the loops, so one block is scaled evenly even if the pan
    // law changes meanwhile.
    const float mixGain = mixer ? mixer->panLawMixGain() : VSTMixerDevice::panLawMixGain(1);
    deinterleaveToArrangement(frames, source, sourceArrangement, destination, destinationArrangement,
                              destinationOffset, mixGain);
}

} // namespace vorn
