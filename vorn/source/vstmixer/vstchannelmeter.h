// VSTChannelMeter, a channel's meter values with fall-off, display delay, held maxima, the peak
// and the clip indicator, fed from a VSTPeakTap.
#pragma once

#include "vstprocessor/vstpeaktap.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

namespace vorn {

// The meter values of one mixer channel, updated by passes from the GUI thread's idle time at
// most every 25 ms and once per processing block. Times are nanoseconds of the system tick.
// GUI thread only.
class VSTChannelMeter
{
public:
    static constexpr int64_t kMinPassNs = 25000000;
    static constexpr int64_t kClipHoldOffNs = 250000000;
    static constexpr float kSilence = 1e-7f;
    // What an infinite level shows: the smallest level above full scale, which clips on every
    // channel.
    static constexpr float kOverFullScale = 1.0f + std::numeric_limits<float>::epsilon();

    // Input channels clip at full scale, the others above it.
    explicit VSTChannelMeter(bool inputChannel = false);

    // The system tick in nanoseconds, counted in whole milliseconds as the meters expect.
    static int64_t clockNs();

    // The number of meter channels, at most VSTPeakTap::kMaxChannels; the states start again.
    void setCount(int32_t count);
    int32_t getCount() const { return static_cast<int32_t>(states_.size()); }
    // How far a level falls per second when nothing louder comes (2.0 initially).
    void setFallOff(float perSecond) { fallOff_ = perSecond; }
    float getFallOff() const { return fallOff_; }

    // One meter pass at now: takes the tap's peaks (clearing them with clearTap), lets the
    // levels fall off, queues them to be shown latencySeconds later and shows what is due.
    // False, changing nothing, within 25 ms or one block (blockNs) of the last pass.
    bool update(int64_t nowNs, bool hold, VSTPeakTap& tap, bool clearTap, double latencySeconds, int64_t blockNs,
                bool stale);
    // Shows the queued levels that are due at now: the levels, the maxima (only rising with
    // hold, else cleared on every change), the combined level, the peak and the clip value.
    // When what was measured is stale (the engine lags its timer or the timer stopped) every
    // level shows 0.
    void deliver(int64_t nowNs, bool hold, bool stale);
    // Clears the maxima (and the levels with clearLevels: the next pass falls off from the last
    // measured level, and the queued levels still arrive); clearPeakAndClip also clears the peak
    // and the clip value and keeps the peak at 0 for the next 250 ms.
    void reset(bool clearLevels, bool clearPeakAndClip, int64_t nowNs);

    // 0 outside the channels.
    float getLevel(int32_t channel) const;
    float getMaximum(int32_t channel) const;
    float getAllLevel() const { return allLevel_; }
    float getAllMaximum() const { return allMaximum_; }
    float getPeak() const { return peak_; }
    bool isClipped() const { return clipped_; }

private:
    struct Event
    {
        float value;
        int64_t time;
    };
    struct State
    {
        std::deque<Event> queue;
        float current = 0.0f;
        float last = 0.0f;
        float level = 0.0f;
        float maximum = 0.0f;
    };

    std::vector<State> states_;
    float clipThreshold_;
    float fallOff_ = 2.0f;
    int64_t lastUpdateNs_ = 0;
    int64_t clipHoldOffNs_ = 0;
    float allLevel_ = 0.0f;
    float allMaximum_ = 0.0f;
    float peak_ = 0.0f;
    bool clipped_ = false;
};

} // namespace vorn
