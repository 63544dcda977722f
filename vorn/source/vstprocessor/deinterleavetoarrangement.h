// deinterleaveToArrangement: interleaved samples of one speaker arrangement spread onto the
// channel buffers of another.
#pragma once

#include <cstdint>

namespace vorn {

class ASpeakerArrangement;

// Writes frames samples from destinationOffset into each of the destination's channels (one
// pointer per destination speaker, in its order) and nothing else. Equal speaker counts copy
// channel k to channel k; a narrower source fills the first channels (mono scaled by mixGain into
// channels 0 and 1) and silences the others; stereo into mono sums both scaled by mixGain; any
// other wider source gives each destination speaker the source speaker at the same position, or
// silence. mixGain is the mixer's pan-law mixdown gain. Real-time safe: no allocation, lock or
// per-sample virtual call; null sample pointers and counts of 0 or less write nothing.
void deinterleaveToArrangement(int32_t frames, const float* source, const ASpeakerArrangement& sourceArrangement,
                               float* const* destination, const ASpeakerArrangement& destinationArrangement,
                               int32_t destinationOffset, float mixGain);
// The same with the mixdown gain of the process-wide mixer's pan law, read once per call (that
// of the initial mode 1 while there is no mixer).
void deinterleaveToArrangement(int32_t frames, const float* source, const ASpeakerArrangement& sourceArrangement,
                               float* const* destination, const ASpeakerArrangement& destinationArrangement,
                               int32_t destinationOffset);

} // namespace vorn
