// IAudioPort, the interface of the driver front end's device ports: the current driver buffer,
// the latency and the speaker role of a port.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class FUID;

// Answered by queryInterface of the ports the audio driver front end hands out, and by the
// alias ports that stand in for them while they are missing (no buffer then). The buffer keeps
// its address between the driver's callbacks; the engine reads it in control threads when it
// binds its busses and uses the memory in the real-time threads.
class IAudioPort : public FUnknown
{
public:
    static constexpr int32_t kNoSpeaker = 2147483647;

    static const FUID& iid();

    // The port's sample buffer of the current driver buffer; null when the device is closed.
    virtual float* getBuffer() = 0;
    // The device's input or output latency in samples, by the port's direction.
    virtual int32_t getLatency() = 0;
    // The speaker type the engine carries on the port (stored by the port as "Role").
    virtual void setSpeaker(int32_t speakerType) = 0;
    // kNoSpeaker when none was set.
    virtual int32_t getSpeaker() = 0;
    // Null when the port has no speaker name of its own.
    virtual const char16_t* getSpeakerName() = 0;
};

} // namespace vorn
