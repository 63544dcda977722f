// UMeterFeed, the hand-over of meter levels from a producing thread (the audio engine's) to the
// values a bar scale shows.
#pragma once

#include "base/fobject.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vorn {

class UFloatValue;

// push belongs to exactly one producer thread and never allocates, locks or waits: a full queue
// drops the reading (counted). Everything else belongs to the GUI thread: the feed is an idle
// client of the controller, and every idle pass (or deliver) hands the queued readings to the
// values: the level value takes the newest level, the peak value the highest peak of the batch;
// readings that are not numbers are passed over.
// The values are referenced; the owner stops the producer before it releases the feed.
class UMeterFeed : public CmObject
{
public:
    VORN_DECLARE_TYPE(UMeterFeed, CmObject)

    static constexpr int32_t kCapacity = 256;

    // Either value may be null. Registers with the controller when there is one.
    UMeterFeed(UFloatValue* level, UFloatValue* peak);
    UMeterFeed(const UMeterFeed&) = delete;
    UMeterFeed& operator=(const UMeterFeed&) = delete;

    // Producer thread. False (dropped) when the queue is full.
    bool push(float level, float peak);
    // GUI thread: sets the values from what is queued; answers how many readings were taken.
    int32_t deliver();
    // "Idle": deliver; 1. Other messages 0.
    int64_t notify(FMessage* message) override;

    // Readings refused because the queue was full.
    uint32_t getDropped() const { return dropped_.load(std::memory_order_relaxed); }

protected:
    ~UMeterFeed() override;

private:
    struct Reading
    {
        float level;
        float peak;
    };

    std::array<Reading, kCapacity> ring_{};
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::atomic<uint32_t> dropped_{0};
    UFloatValue* level_;
    UFloatValue* peak_;
    bool registered_ = false;
};

} // namespace vorn
