// VSTPeakTap, the lock-free hand-over of peak levels from the real-time thread to the GUI.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorn {

// One peak per meter channel. feed and raise belong to the real-time thread, one block at a
// time (the blocks of a cell follow each other): they neither allocate nor lock, and a raise is
// a load and at most a plain store. take, peek and clear belong to the GUI thread. Channels outside 0 to
// kMaxChannels - 1 are ignored (peek and take answer 0 for them).
class VSTPeakTap
{
public:
    static constexpr int32_t kMaxChannels = 32;

    VSTPeakTap();

    // Raises the channel's peak to the largest magnitude among the samples; NaN samples count
    // as silence.
    void feed(int32_t channel, const float* samples, int32_t frames);
    // Raises the channel's peak to the level; a NaN level is ignored. Inline: a channel's block
    // raises every metered channel's cell.
    void raise(int32_t channel, float level)
    {
        if (channel < 0 || channel >= kMaxChannels)
            return;
        // One block raises a cell at a time, and the GUI only ever takes or clears it to 0: a
        // plain store of a higher level loses nothing. A take between the load and the store
        // leaves the level to the next take; one before the load was the cell's whole peak up
        // to it.
        std::atomic<float>& peak = peaks_[channel];
        if (level > peak.load(std::memory_order_relaxed))
            peak.store(level, std::memory_order_relaxed);
    }
    // The peak since the last take, which starts the next one at 0.
    float take(int32_t channel);
    float peek(int32_t channel) const;
    // Every channel's peak starts again at 0.
    void clear();

private:
    std::atomic<float> peaks_[kMaxChannels];
};

} // namespace vorn
