// TMtcPosition, the catalogued object that reads MIDI timecode messages (quarter frames in either
// direction, full frames and time-code responses) into a time value for display.
#pragma once

#include "transport/ttimefields.h"

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class PMidiEvent;
class TTimeValue;

// GUI thread. The time value is made in the global transport's timecode kind (25 fps without a
// transport), relative; a clone shares it.
class TMtcPosition : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(TMtcPosition, CmObject)

    TMtcPosition();
    TMtcPosition(const TMtcPosition& other);
    CmObject* clone() const override { return new TMtcPosition(*this); }

    // Takes a quarter frame or a full frame or time-code response (a universal real-time
    // message of at least ten bytes, sub-ids 01 01 or 07 01); a completed time sets the value. False when the event completed nothing.
    bool parseEvent(const PMidiEvent& event);
    // The value takes the time of the hours, minutes, seconds and frames.
    void setFromFields(const TTimeFields& fields);
    // Owned by the position (shared with its clones); not counted for the caller.
    TTimeValue* getTimeValue() const { return time_; }
    const TTimeFields& getFields() const { return fields_; }

protected:
    ~TMtcPosition() override;

private:
    bool parseQuarterFrame(uint8_t data);

    TTimeValue* time_;
    TTimeFields fields_;
    int32_t previousPiece_ = -1;
    uint8_t lowNibble_ = 0;
    uint8_t highNibble_ = 0;
};

} // namespace vorn
