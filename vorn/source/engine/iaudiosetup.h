// IAudioSetup, a project's audio set-up as the engine and the project model ask for it.
#pragma once

#include <cstdint>

namespace vorn {

// Implemented by the project document; GUI thread.
class IAudioSetup
{
public:
    // The project's sample rate with its pull factor applied.
    virtual double getSampleRate() const = 0;
    // The project's sample rate as set, without the pull factor.
    virtual double getNominalSampleRate() const = 0;
    // Bits per recorded sample: 16, 24 or 32 (floating point).
    virtual int32_t getSampleSize() const = 0;

protected:
    ~IAudioSetup() = default;
};

} // namespace vorn
