// What the tests of the audio driver front end and the engine share: the component module
// loaded as the framework loads component modules, an engine stand-in that records the messages
// it hears, a processor that writes a known signal, and bounded waits.
#pragma once

#include "velkor/ivelkor.h"

#include "base/fobject.h"
#include "devices/pdevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn {

class FModule;

namespace testing {

// The module from the build; the device manager made by its factory (one reference), or null.
class VelkorComponent
{
public:
    VelkorComponent();
    ~VelkorComponent();
    IVelkorDeviceManager* get() const { return manager_; }

private:
    FModule* module_ = nullptr;
    IVelkorDeviceManager* manager_ = nullptr;
};

// Records the identifiers of the messages it is told.
class RecordingEngine : public PDevice
{
public:
    RecordingEngine() : PDevice("Recording Engine") {}
    int64_t notify(FMessage* message) override;
    int32_t count(const char* id) const;
    std::vector<std::string> heard;
};

// Delivers posted messages until the condition holds or the time is over; the condition's
// answer.
bool deliverUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// The test signal of a channel at a sample position: distinct for every frame and channel.
inline float testSample(int64_t position, int32_t channel)
{
    const float value = float(position % 10007) * 1e-4f;
    return channel == 0 ? value : -value;
}

// Writes the test signal into the buffers it is given, once per buffer of frames.
class SignalProcessor final : public IVelkorProcessor
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t process(int64_t systemTimeNs, int64_t samplePosition) override;

    float* buffers[2] = {};
    int32_t frames = 0;
    // Buffers written before the processor leaves them alone; negative: all.
    int64_t writtenCalls = -1;
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> lastPosition{-1};
};

} // namespace testing
} // namespace vorn
