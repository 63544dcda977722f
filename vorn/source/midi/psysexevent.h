// PSysexEvent, a system-exclusive MIDI message with its bytes.
#pragma once

#include "midi/pmidievent.h"

#include <algorithm>
#include <vector>

namespace vorn {

class PSysexEvent : public PMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(PSysexEvent, PMidiEvent)

    PSysexEvent() = default;
    // Copies the bytes; a negative length copies nothing. The status reads the first byte.
    PSysexEvent(const uint8_t* data, int32_t length, double time = -1.0);
    PSysexEvent(const PSysexEvent& other) = default;
    CmObject* clone() const override { return new PSysexEvent(*this); }

    // The length of the message at the data, up to and including its end byte F7, looking at no
    // more than the bytes available; -1 when no F7 lies within them.
    static int32_t lengthToEnd(const uint8_t* data, int32_t available);

    // Replaces the bytes (the status reads the first); allocates only beyond the reserved room.
    void setBytes(const uint8_t* data, int32_t length);
    // Room for that many bytes, so that setBytes within it never allocates.
    void reserve(int32_t length) { bytes_.reserve(static_cast<size_t>(std::max(0, length))); }

    const uint8_t* getBytes() const { return bytes_.data(); }
    int32_t getByteCount() const { return static_cast<int32_t>(bytes_.size()); }

protected:
    ~PSysexEvent() override = default;

private:
    std::vector<uint8_t> bytes_;
};

} // namespace vorn
