// VSTChannelMeter: the meter passes that turn the peaks raised on the real-time thread into shown
// levels.
#include "vstmixer/vstchannelmeter.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace vorn {

int64_t VSTChannelMeter::clockNs()
{
    // The cast cuts off the fraction: 12.7 ms gives 12000000 ns.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<int64_t>(ms.count()) * 1000000;
}

// 0.99999994 is the largest float below 1.0. As deliver tests for strictly greater, a level of
// exactly 1.0 clips on an input channel but not on others.
VSTChannelMeter::VSTChannelMeter(bool inputChannel) : clipThreshold_(inputChannel ? 0.99999994f : 1.0f) {}

void VSTChannelMeter::setCount(int32_t count)
{
    states_.assign(std::clamp(count, 0, VSTPeakTap::kMaxChannels), State());
}

bool VSTChannelMeter::update(int64_t nowNs, bool hold, VSTPeakTap& tap, bool clearTap, double latencySeconds,
                             int64_t blockNs, bool stale)
{
    if (states_.empty())
        return false;
    int64_t dt = nowNs - lastUpdateNs_;
    // A time before the last pass counts as one shortest pass; a negative dt would make the factor
    // exceed 1 and levels grow.
    if (dt < 0)
        dt = kMinPassNs;
    // With blocks of 40 ms, a call after 30 ms is refused although 25 ms have passed.
    if (dt < kMinPassNs || dt < blockNs)
        return false;
    lastUpdateNs_ = nowNs;
    const int64_t due = nowNs + static_cast<int64_t>(latencySeconds * 1e9);
    // The fall is a share of the last level: at 2.0 per second, 25 ms gives 0.95, so 0.8 falls to
    // 0.76. From half a second on the factor is 0.
    const float factor = std::max(0.0f, 1.0f - fallOff_ * static_cast<float>(dt) * 1e-9f);
    for (int32_t i = 0; i < getCount(); ++i) {
        State& state = states_[i];
        float level = clearTap ? tap.take(i) : tap.peek(i);
        // An infinite sample would never fall off: it shows as just over full scale.
        if (level > std::numeric_limits<float>::max())
            level = kOverFullScale;
        const float fallen = state.last * factor;
        // Multiplying alone approaches 0 only slowly, so a fallen level below kSilence is set to
        // 0.
        if (level < fallen)
            level = fallen < kSilence ? 0.0f : fallen;
        state.last = level;
        state.queue.push_back({level, due});
    }
    deliver(nowNs, hold, stale);
    return true;
}

void VSTChannelMeter::deliver(int64_t nowNs, bool hold, bool stale)
{
    float loudest = 0.0f;
    for (State& state : states_) {
        // When several events are due, the newest of them wins. With none due, current keeps its
        // earlier level.
        while (!state.queue.empty() && state.queue.front().time <= nowNs) {
            state.current = state.queue.front().value;
            state.queue.pop_front();
        }
        // The due events are still taken off the queue, so old levels do not pile up while stale.
        if (stale)
            state.current = 0.0f;
        const float shown = state.current;
        if (shown != state.level) {
            if (!hold)
                state.maximum = 0.0f;
            else if (shown > state.maximum)
                state.maximum = shown;
            state.level = shown;
        } else if (!hold) {
            state.maximum = 0.0f;
        }
        loudest = std::max(loudest, shown);
        // The clip test sits inside the peak test, so during the hold-off neither changes. Once
        // set, clipped_ stays until reset.
        if (shown > peak_ && nowNs >= clipHoldOffNs_) {
            peak_ = shown;
            if (shown > clipThreshold_)
                clipped_ = true;
        }
    }
    if (loudest != allLevel_) {
        if (!hold)
            allMaximum_ = 0.0f;
        else if (loudest > allMaximum_)
            allMaximum_ = loudest;
        allLevel_ = loudest;
    }
}

void VSTChannelMeter::reset(bool clearLevels, bool clearPeakAndClip, int64_t nowNs)
{
    for (State& state : states_) {
        if (state.maximum > 0.0f)
            state.maximum = 0.0f;
        // current is kept, so the next deliver sees any level above 0 as a change and shows it
        // again.
        if (clearLevels)
            state.level = 0.0f;
    }
    if (allMaximum_ > 0.0f)
        allMaximum_ = 0.0f;
    if (clearPeakAndClip) {
        peak_ = 0.0f;
        clipped_ = false;
        // Queued levels from before the reset would otherwise bring the peak straight back.
        clipHoldOffNs_ = nowNs + kClipHoldOffNs;
    }
}

float VSTChannelMeter::getLevel(int32_t channel) const
{
    return channel >= 0 && channel < getCount() ? states_[channel].level : 0.0f;
}

float VSTChannelMeter::getMaximum(int32_t channel) const
{
    return channel >= 0 && channel < getCount() ? states_[channel].maximum : 0.0f;
}

} // namespace vorn
