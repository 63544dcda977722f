// IAudioPlaybackStream, the stream from which a track's source operator pulls its playback
// samples once per engine block.
#pragma once

#include <cstdint>

namespace vorn {

// A plain interface: the track source holds it without counting. Called on the real-time thread
// that processes the track's unit: the implementation must not allocate, lock or do I/O.
class IAudioPlaybackStream
{
public:
    // Fills channelCount buffers with the samples [start, end); false when it cannot.
    virtual bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) = 0;

protected:
    ~IAudioPlaybackStream() = default;
};

} // namespace vorn
