// A driver port with a buffer of its own, for the tests of the device busses.
#pragma once

#include "devices/pport.h"
#include "velkor/iaudioport.h"

#include <cstdint>
#include <vector>

namespace vorn::testing {

// The port of a device node; a sink port is a device input (fed by an output bus).
class DevicePort : public PPort, public IAudioPort
{
public:
    DevicePort(FNode* owner, const char* name, int32_t speaker, bool sink, int32_t frames = 64)
        : PPort(owner, name), buffer(static_cast<size_t>(frames), 0.0f), speaker_(speaker)
    {
        setFlag(kSink, sink);
    }

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IAudioPort>(this, iid, obj))
            return kResultOk;
        return PPort::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return PPort::addRef(); }
    uint32_t release() override { return PPort::release(); }
    const char* getType() const override { return "audio"; }

    float* getBuffer() override { return buffer.data(); }
    int32_t getLatency() override { return latency; }
    void setSpeaker(int32_t speakerType) override { role = speakerType; }
    int32_t getSpeaker() override { return speaker_; }
    const char16_t* getSpeakerName() override { return nullptr; }

    std::vector<float> buffer;
    int32_t latency = 0;
    int32_t role = kNoSpeaker;

private:
    int32_t speaker_;
};

} // namespace vorn::testing
