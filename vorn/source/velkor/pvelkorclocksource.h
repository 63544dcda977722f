// PVelkorClockSource, the reference clock of the audio hardware that the driver front end can
// hand to the engine clock.
#pragma once

#include <cstdint>

namespace vorn {

// Asked from the driver's callback thread on every clock advance; must not block.
class PVelkorClockSource
{
public:
    static constexpr int32_t kPositionAvailable = 0;
    static constexpr int32_t kPositionNotAvailable = 2;

    virtual ~PVelkorClockSource() = default;

    // The engine position that belongs to the driver sample position: kPositionAvailable with
    // the position stored, kPositionNotAvailable, or another value while the source is not ready.
    virtual int32_t getEnginePosition(int64_t driverSamplePosition, int64_t& enginePosition) = 0;
    // True when the values of an advance break the source's continuity.
    virtual bool isDiscontinuity(int64_t systemTimeNs, int64_t driverSamplePosition, int32_t frames) = 0;
    virtual bool getState() = 0;
};

} // namespace vorn
