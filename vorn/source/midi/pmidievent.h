// PMidiEvent, the playback event of a MIDI message: its status and data bytes in the payload.
#pragma once

#include "engine/pevent.h"

namespace vorn {

class PMidiEvent : public PEvent
{
public:
    VORN_DECLARE_CMCLASS(PMidiEvent, PEvent)

    static constexpr uint8_t kNoteOn = 0x90;

    PMidiEvent() = default;
    PMidiEvent(const PMidiEvent& other) = default;
    CmObject* clone() const override { return new PMidiEvent(*this); }

    uint8_t getStatus() const { return getPayload(0); }
    uint8_t getData1() const { return getPayload(1); }
    uint8_t getData2() const { return getPayload(2); }
    void setMessage(uint8_t status, uint8_t data1, uint8_t data2)
    {
        setPayload(0, status);
        setPayload(1, data1);
        setPayload(2, data2);
    }

protected:
    ~PMidiEvent() override = default;
};

} // namespace vorn
