// UMeterFeed: a single-producer, single-consumer ring of meter readings drained at GUI idle.
#include "gui/controls/umeterfeed.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/values/unumericvalue.h"

#include <cmath>

namespace vorn {

// Carries level and peak readings from a producer thread to two values without locking. push fills
// a slot and then publishes it by advancing write_; deliver, which notify runs on an idle message,
// reads up to write_, hands the slots back by advancing read_ and sets the values last. Both
// counters run freely and are reduced modulo the capacity only to index a slot.
UMeterFeed::UMeterFeed(UFloatValue* level, UFloatValue* peak) : level_(level), peak_(peak)
{
    if (level_)
        level_->addRef();
    if (peak_)
        peak_->addRef();
    if (UController* controller = UController::instance()) {
        controller->addIdleClient(this);
        registered_ = true;
    }
}

UMeterFeed::~UMeterFeed()
{
    if (registered_)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
    if (level_)
        level_->release();
    if (peak_)
        peak_->release();
}

bool UMeterFeed::push(float level, float peak)
{
    const uint32_t write = write_.load(std::memory_order_relaxed);
    // The unsigned difference is the number of queued readings, also after a counter wraps: write
    // 300 and read 44 give 256, a full ring. The acquire pairs with the release in deliver, so a
    // slot is overwritten only after it was read.
    if (write - read_.load(std::memory_order_acquire) >= uint32_t(kCapacity)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ring_[write % kCapacity] = Reading{level, peak};
    write_.store(write + 1, std::memory_order_release);
    return true;
}

int32_t UMeterFeed::deliver()
{
    const uint32_t read = read_.load(std::memory_order_relaxed);
    const uint32_t write = write_.load(std::memory_order_acquire);
    if (write == read)
        return 0;
    // Readings that are not numbers are passed over: a first peak of NaN would otherwise win
    // every comparison and hide the batch's real peak.
    float level = 0.0f;
    float peak = 0.0f;
    bool haveLevel = false;
    bool havePeak = false;
    for (uint32_t i = read; i != write; ++i) {
        const Reading& reading = ring_[i % kCapacity];
        if (!std::isnan(reading.level)) {
            level = reading.level;
            haveLevel = true;
        }
        if (!std::isnan(reading.peak) && (!havePeak || reading.peak > peak)) {
            peak = reading.peak;
            havePeak = true;
        }
    }
    // Frees the slots before the values are set, so the producer has room again while handlers of
    // the values run.
    read_.store(write, std::memory_order_release);
    if (level_ && haveLevel)
        level_->setFloat(level);
    if (peak_ && havePeak)
        peak_->setFloat(peak);
    return int32_t(write - read);
}

int64_t UMeterFeed::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    deliver();
    return 1;
}

} // namespace vorn
