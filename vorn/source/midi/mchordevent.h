// MChordEvent, a chord symbol in the stream of a MIDI part: a note-like event that never sounds.
#pragma once

#include "midi/mmidievents.h"

namespace vorn {

// Made as a note of pitch 0 and velocity 0; its chord byte is kept in the binary form only.
class MChordEvent : public MMidiNote
{
public:
    VORN_DECLARE_CMCLASS(MChordEvent, MMidiNote)
    // A pseudo status of this program's own; never sent to a port as such.
    static constexpr int32_t kStatus = 0x70;

    MChordEvent() : MMidiNote(0, 0) {}
    MChordEvent(const MChordEvent& other) = default;

    CmObject* clone() const override { return new MChordEvent(*this); }
    int32_t getStatus() const override { return kStatus; }
    bool isAudible() const override { return false; }
    bool isPointEvent() const override { return true; }
    uint8_t getChordAttribute() const { return chord_; }
    void setChordAttribute(uint8_t value) { chord_ = value; }

    // The note's record, then the chord byte. False on a short or damaged stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MChordEvent() override = default;

private:
    uint8_t chord_ = 0;
};

} // namespace vorn
